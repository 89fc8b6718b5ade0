/*
 * Runs one chooser question at a time on a worker thread and hands its answer to the owner's
 * thread. Run asks the portal, and a chooser program only when the portal is Unavailable. It
 * stores the answer under mMutex and only then raises mDone. Poll acts on mDone alone. Abandon
 * raises mAbandon, which both askers watch, then joins and clears all state.
 */
#include "FileChooser.h"

#include "ChooserPrograms.h"
#include "PortalFileChooser.h"
#include "ProgramSearch.h"

namespace iplug::desktop {

DesktopSession DesktopSession::OfProcess() {
  DesktopSession session;
  session.busAddress = SessionBusAddress();
  session.searchPath = ProcessSearchPath();
  return session;
}

bool DesktopSession::MayOfferChooser() const { return !busAddress.empty() || HasChooserProgram(searchPath); }

FileChooser::FileChooser(DesktopSession session) : mSession(std::move(session)) {}

FileChooser::~FileChooser() { Abandon(); }

void FileChooser::Abandon() {
  if (!mWorker.joinable()) return;
  mAbandon = true;
  mWorker.join();
  // These are reset after the join so that the next question does not start abandoned, and so that
  // an answer stored but never polled cannot reach a later Poll.
  mAbandon = false;
  mDone = false;
  mAnswerFunc = nullptr;
  mNoChooserFunc = nullptr;
}

bool FileChooser::Ask(FileChooserRequest request, AnswerFunc answer, NoChooserFunc noChooser) {
  Abandon();
  if (!mSession.MayOfferChooser()) return false;
  mAnswerFunc = std::move(answer);
  mNoChooserFunc = std::move(noChooser);
  // The session is copied into the thread, so SetSession during a question does not change the
  // question being asked.
  mWorker = std::thread([this, session = mSession, request = std::move(request)] { Run(session, request); });
  return true;
}

void FileChooser::Run(const DesktopSession& session, const FileChooserRequest& request) {
  ChooserAnswer answer = AskPortal(session.busAddress, request, mAbandon);
  if (answer.kind == ChooserAnswer::Kind::Unavailable)
    answer = AskChooserProgram(session.searchPath, request, mAbandon);
  {
    const std::lock_guard lock(mMutex);
    mAnswer = std::move(answer);
  }
  // Raised last, so when Poll sees it the answer is already stored and the join in Poll returns at
  // once.
  mDone = true;
}

void FileChooser::Poll() {
  if (!mDone.load()) return;
  mWorker.join();
  mDone = false;
  ChooserAnswer answer;
  {
    const std::lock_guard lock(mMutex);
    answer = std::move(mAnswer);
  }
  // Taken out first: what they do may ask again.
  AnswerFunc answerFunc = std::move(mAnswerFunc);
  NoChooserFunc noChooser = std::move(mNoChooserFunc);
  mAnswerFunc = nullptr;
  mNoChooserFunc = nullptr;
  switch (answer.kind) {
    case ChooserAnswer::Kind::Chosen:
      if (answerFunc) answerFunc(answer.path);
      break;
    case ChooserAnswer::Kind::Cancelled:
    case ChooserAnswer::Kind::Failed:
      if (answerFunc) answerFunc(std::string());
      break;
    case ChooserAnswer::Kind::Unavailable:
      if (noChooser) noChooser();
      break;
    case ChooserAnswer::Kind::Abandoned: break;
  }
}

} // namespace iplug::desktop
