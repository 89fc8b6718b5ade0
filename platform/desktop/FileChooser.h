#pragma once
// The desktop's file chooser, asked without blocking the thread that asks: the XDG desktop
// portal where one answers on the session bus, else zenity or kdialog where installed. The
// question runs on a worker thread; its answer is handed over when the owner polls (the editor's
// timer tick), so it is always applied on the owner's thread. Destroying the chooser abandons a
// question still open: the portal's dialog is closed or the program ended, and no answer is
// delivered.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "FileChooserTypes.h"

namespace iplug::desktop {

// Where choosers are looked for.
struct DesktopSession {
  // The session bus; empty: no portal is asked.
  std::string busAddress;
  // PATH-style folders searched for chooser programs; empty: none is looked for.
  std::string searchPath;

  // The session of this process (DBUS_SESSION_BUS_ADDRESS, else the bus socket in
  // XDG_RUNTIME_DIR; PATH).
  static DesktopSession OfProcess();
  // False when no chooser can possibly answer, known without asking anyone.
  bool MayOfferChooser() const;
};

class FileChooser {
public:
  // Gets the chosen path, or the empty path when the chooser was cancelled or failed.
  using AnswerFunc = std::function<void(const std::string& path)>;
  // Runs when it turns out that no chooser answers at all.
  using NoChooserFunc = std::function<void()>;

  explicit FileChooser(DesktopSession session);
  ~FileChooser();
  FileChooser(const FileChooser&) = delete;
  FileChooser& operator=(const FileChooser&) = delete;

  void SetSession(DesktopSession session) { mSession = std::move(session); }
  const DesktopSession& Session() const { return mSession; }
  // Starts the question; a question still open is abandoned first. False, and nothing started,
  // when the session offers no chooser.
  bool Ask(FileChooserRequest request, AnswerFunc answer, NoChooserFunc noChooser);
  // On the owner's thread: hands over a finished answer, if any.
  void Poll();
  bool IsAsking() const { return mWorker.joinable(); }
  // True once the open question has its answer, to be handed over at the next Poll.
  bool HasAnswer() const { return mDone.load(); }
  // Ends the open question without an answer.
  void Abandon();

private:
  // On the worker thread.
  void Run(const DesktopSession& session, const FileChooserRequest& request);

  DesktopSession mSession;
  std::thread mWorker;
  std::atomic<bool> mAbandon{false};
  std::atomic<bool> mDone{false};
  std::mutex mMutex;
  ChooserAnswer mAnswer; // guarded by mMutex
  AnswerFunc mAnswerFunc;
  NoChooserFunc mNoChooserFunc;
};

} // namespace iplug::desktop
