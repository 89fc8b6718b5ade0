#pragma once
// A private session bus (a dbus-daemon of our own, on a socket in a temporary folder) and a
// small desktop portal on it that answers FileChooser calls as the test says and records what
// it was asked.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ferrolith_test {

class PrivateBus {
public:
  // Nullptr when dbus-daemon is not installed or does not start.
  static std::unique_ptr<PrivateBus> Start();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  const std::string& Address() const { return mAddress; }

private:
  PrivateBus() = default;
  int mPid = 0;
  std::string mFolder, mAddress;
};

class FakePortal {
public:
  enum class Reply {
    Choose, // answers with the URI given
    Cancel, // answers "cancelled by the user"
    Hold,   // never answers: the dialog stays open until the request is closed
  };
  struct Call {
    std::string method, parentWindow, title, token, folder, filterName, filterGlob;
    bool modal = false;
  };

  FakePortal(const std::string& busAddress, Reply reply, std::string uri = {});
  ~FakePortal();
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;

  // True once the portal owns its name on the bus.
  bool Ready() const { return mReady.load(); }
  int Calls() const { return mCalls.load(); }
  // True once a caller closed the request it was answering.
  bool RequestClosed() const { return mClosed.load(); }
  Call LastCall() const;

private:
  void Serve(const std::string& busAddress);

  Reply mReply;
  std::string mUri;
  std::atomic<bool> mStop{false}, mReady{false}, mClosed{false};
  std::atomic<int> mCalls{0};
  mutable std::mutex mMutex;
  Call mLast;
  std::thread mThread;
};

} // namespace ferrolith_test
