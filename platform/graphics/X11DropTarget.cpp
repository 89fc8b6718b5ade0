/*
 * Implements the receiving side of the XDND drag-and-drop protocol for one window. The constructor
 * interns the protocol's atoms and advertises the version on the window. After that, HandleEvent
 * routes each drag message. An enter records the source and whether it offers a URI list. Each
 * position is converted to editor points and answered with acceptance. A drop either calls the
 * drop function at once with no path, or requests the selection, whose SelectionNotify reaches
 * Deliver. Both routes end in SendFinished, which clears the drag state.
 */
#include "X11DropTarget.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <utility>

#include "FileUri.h"

namespace iplug::igraphics {

namespace {

constexpr long kVersion = 5;
// Dropped lists longer than this are not read (a file list of a few paths is far shorter).
constexpr long kMaxListLongs = 64 * 1024;

} // namespace

X11DropTarget::X11DropTarget(Display* display, unsigned long window, DropFunc drop)
    : mDisplay(display), mWindow(window), mDrop(std::move(drop)) {
  const char* names[] = {"XdndAware",    "XdndEnter",      "XdndPosition",  "XdndStatus",
                         "XdndLeave",    "XdndDrop",       "XdndFinished",  "XdndSelection",
                         "XdndTypeList", "XdndActionCopy", "text/uri-list", "FERROLITH_DROP"};
  Atom atoms[12];
  XInternAtoms(mDisplay, const_cast<char**>(names), 12, False, atoms);
  mAtoms = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4],  atoms[5],
            atoms[6], atoms[7], atoms[8], atoms[9], atoms[10], atoms[11]};
  // Format 32 property data is read as C longs, so the version is passed in an Atom-sized
  // variable.
  const Atom version = kVersion;
  XChangeProperty(mDisplay, mWindow, mAtoms.aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
}

bool X11DropTarget::HandleEvent(const XEvent& e, float pointScale) {
  if (e.type == SelectionNotify) {
    // Only the reply to this target's own request counts; any other SelectionNotify goes back
    // unhandled.
    if (!mAwaitingData || e.xselection.selection != mAtoms.selection) return false;
    Deliver(e);
    return true;
  }
  if (e.type != ClientMessage || e.xclient.format != 32) return false;
  const XClientMessageEvent& m = e.xclient;
  // Every XDND message carries the source window in data.l[0]; position, leave and drop from any
  // other source are ignored.
  const auto source = static_cast<unsigned long>(m.data.l[0]);
  if (m.message_type == mAtoms.enter) {
    mSource = source;
    mAwaitingData = false;
    ReadOfferedTypes(e);
  } else if (m.message_type == mAtoms.position && source == mSource) {
    // The root coordinates are packed with x in the high 16 bits: 0x00C80064 gives rootX 200,
    // rootY 100.
    const int rootX = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF), rootY = static_cast<int>(m.data.l[2] & 0xFFFF);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(mDisplay, DefaultRootWindow(mDisplay), mWindow, rootX, rootY, &x, &y, &child);
    // With 2 pixels per point, window pixel 200 becomes point 100.
    mX = static_cast<float>(x) / pointScale;
    mY = static_cast<float>(y) / pointScale;
    SendStatus(true);
  } else if (m.message_type == mAtoms.leave && source == mSource) {
    mSource = 0;
    mAwaitingData = false;
  } else if (m.message_type == mAtoms.drop && source == mSource) {
    // With no URI list offered, there is nothing to fetch, so the source is answered immediately.
    if (!mOffersFiles) {
      SendFinished(mDrop(mX, mY, nullptr));
      return true;
    }
    // data.l[2] holds the drop's timestamp, which is passed on with the selection request.
    const auto time = static_cast<Time>(m.data.l[2]);
    XDeleteProperty(mDisplay, mWindow, mAtoms.property);
    XConvertSelection(mDisplay, mAtoms.selection, mAtoms.uriList, mAtoms.property, mWindow, time);
    XFlush(mDisplay);
    mAwaitingData = true;
  } else {
    // Messages from a stale source are still claimed as drag events without acting on them; every
    // other message returns false.
    return m.message_type == mAtoms.position || m.message_type == mAtoms.leave || m.message_type == mAtoms.drop;
  }
  return true;
}

void X11DropTarget::ReadOfferedTypes(const XEvent& enter) {
  const XClientMessageEvent& m = enter.xclient;
  mOffersFiles = false;
  if ((m.data.l[1] & 1) == 0) {
    // With bit 0 clear, the source sends at most three types, in data.l[2] to data.l[4].
    for (int i = 2; i <= 4; ++i) mOffersFiles |= static_cast<unsigned long>(m.data.l[i]) == mAtoms.uriList;
    return;
  }
  // More than three types: the source lists them on its window.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The source's XdndTypeList is read from offset 0, up to kMaxListLongs atoms; if the read fails,
  // no files are assumed.
  if (XGetWindowProperty(mDisplay, mSource, mAtoms.typeList, 0, kMaxListLongs, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    const auto* types = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) mOffersFiles |= types[i] == mAtoms.uriList;
  }
  if (data) XFree(data);
}

void X11DropTarget::SendStatus(bool accept) const {
  XEvent reply{};
  XClientMessageEvent& m = reply.xclient;
  m.type = ClientMessage;
  m.display = mDisplay;
  m.window = mSource;
  m.message_type = mAtoms.status;
  m.format = 32;
  m.data.l[0] = static_cast<long>(mWindow);
  // Bit 1: keep sending positions, the answer may depend on the point.
  m.data.l[1] = (accept ? 1 : 0) | 2;
  // data.l[4] names the accepted action, and is None for a refusal.
  m.data.l[4] = accept ? static_cast<long>(mAtoms.actionCopy) : None;
  XSendEvent(mDisplay, mSource, False, NoEventMask, &reply);
  XFlush(mDisplay);
}

void X11DropTarget::SendFinished(bool taken) {
  XEvent reply{};
  XClientMessageEvent& m = reply.xclient;
  m.type = ClientMessage;
  m.display = mDisplay;
  m.window = mSource;
  m.message_type = mAtoms.finished;
  m.format = 32;
  m.data.l[0] = static_cast<long>(mWindow);
  m.data.l[1] = taken ? 1 : 0;
  m.data.l[2] = taken ? static_cast<long>(mAtoms.actionCopy) : None;
  XSendEvent(mDisplay, mSource, False, NoEventMask, &reply);
  XFlush(mDisplay);
  // Clearing the source ends the drag, so its later messages are ignored until a new enter.
  mSource = 0;
  mAwaitingData = false;
}

void X11DropTarget::Deliver(const XEvent& selection) {
  std::string list;
  // A property of None means the source refused the conversion, and the list stays empty.
  if (selection.xselection.property != None) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The bytes are read and the property is deleted in the same call; only 8-bit data is taken.
    if (XGetWindowProperty(mDisplay, mWindow, mAtoms.property, 0, kMaxListLongs, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8)
      list.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
  }
  // An empty list, or one with no file path, passes null to the drop function.
  const auto path = desktop::FirstPathInUriList(list);
  SendFinished(mDrop(mX, mY, path ? path->c_str() : nullptr));
}

} // namespace iplug::igraphics
