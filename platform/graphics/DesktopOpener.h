#pragma once
// Opens web addresses and files with the desktop's opener (xdg-open), started directly with an
// argument vector: no shell ever sees the text. The opener's own exit status is followed without
// blocking, so that an opener that can open nothing is reported rather than taken as success.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace iplug::igraphics {

// True for an https address or an absolute path that exists; both free of control characters.
bool IsOpenableTarget(const std::string& target);

class DesktopOpenings {
public:
  // An opener still running this long after it started is taken to show the target (xdg-open
  // waits for a browser it started itself); how it ends later is not reported.
  static constexpr std::chrono::seconds kReportWindow{30};

  DesktopOpenings() = default;
  ~DesktopOpenings();
  DesktopOpenings(const DesktopOpenings&) = delete;
  DesktopOpenings& operator=(const DesktopOpenings&) = delete;

  // Starts the opener for an openable target without waiting for it; false when refused or when
  // no opener could be started. `onFailure` runs in a later Poll when the opener ends with a
  // failure within the report window; never once this object is gone.
  bool Open(const std::string& target, std::function<void()> onFailure);
  // Looks, without waiting, at the openers started; the main thread's periodic tick calls it.
  void Poll();
  // Openers still followed.
  size_t NumFollowed() const { return mFollowed.size(); }

private:
  struct Followed {
    int statusFd;
    std::chrono::steady_clock::time_point started;
    std::function<void()> onFailure;
  };
  std::vector<Followed> mFollowed;
};

} // namespace iplug::igraphics
