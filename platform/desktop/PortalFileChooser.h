#pragma once
// The XDG desktop portal's file chooser (org.freedesktop.portal.FileChooser) over the session
// bus: the desktop's own dialog, also from inside a sandbox.

#include <atomic>
#include <string>

#include "FileChooserTypes.h"

namespace iplug::desktop {

// Asks the portal on the bus at `busAddress` and waits for its answer, giving up when `abandon`
// is set (the portal's request is then closed). Unavailable when there is no bus or no portal.
ChooserAnswer AskPortal(const std::string& busAddress, const FileChooserRequest& request,
                        const std::atomic<bool>& abandon);
// The address of this process's session bus: DBUS_SESSION_BUS_ADDRESS, else the bus socket in
// XDG_RUNTIME_DIR when there is one; empty otherwise (no bus is ever launched for us).
std::string SessionBusAddress();

} // namespace iplug::desktop
