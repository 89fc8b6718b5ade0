// The desktop's file chooser through each route: a portal on a private session bus, a chooser
// program found on the search path, and none at all. Answers arrive only when the owner polls;
// an abandoned question ends the dialog and answers nobody.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>

#include "ChooserPrograms.h"
#include "FakeChooserProgram.h"
#include "FakePortal.h"
#include "FileChooser.h"
#include "Waiting.h"

using namespace iplug::desktop;
using namespace ferrolith_test;

namespace {

FileChooserRequest PresetRequest(bool save) {
  FileChooserRequest request;
  request.save = save;
  request.title = save ? "Save Ferrolith preset" : "Load Ferrolith preset";
  request.folder = "/home/me/Ferrolith data";
  request.extension = "ovs";
  request.typeName = "Ferrolith preset";
  request.parentWindow = "x11:2a0000b";
  return request;
}

// What a question ended in, as the owner sees it.
struct Outcome {
  std::optional<std::string> answer; // set when the answer function ran
  bool noChooser = false;
};

struct Asking {
  FileChooser chooser;
  Outcome outcome;

  explicit Asking(DesktopSession session) : chooser(std::move(session)) {}
  bool Ask(const FileChooserRequest& request) {
    return chooser.Ask(
        request, [this](const std::string& path) { outcome.answer = path; }, [this] { outcome.noChooser = true; });
  }
  // Polls as the editor's tick would until the answer is handed over.
  bool Finish() {
    const bool answered = WaitUntil([this] { return chooser.HasAnswer(); });
    chooser.Poll();
    return answered && !chooser.IsAsking();
  }
};

bool ProcessGone(int pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

} // namespace

TEST(ChooserPrograms, AskForTheFolderAndTheFileTypeInArgumentVectors) {
  EXPECT_EQ(ZenityArguments("/usr/bin/zenity", PresetRequest(false)),
            (std::vector<std::string>{"/usr/bin/zenity", "--file-selection", "--title=Load Ferrolith preset",
                                      "--filename=/home/me/Ferrolith data/",
                                      "--file-filter=Ferrolith preset (*.ovs) | *.ovs",
                                      "--file-filter=All files | *"}));
  const auto save = ZenityArguments("/usr/bin/zenity", PresetRequest(true));
  EXPECT_NE(std::find(save.begin(), save.end(), "--save"), save.end());
  EXPECT_NE(std::find(save.begin(), save.end(), "--confirm-overwrite"), save.end());
  EXPECT_EQ(KdialogArguments("/usr/bin/kdialog", PresetRequest(true)),
            (std::vector<std::string>{"/usr/bin/kdialog", "--title", "Save Ferrolith preset", "--getsavefilename",
                                      "/home/me/Ferrolith data", "*.ovs|Ferrolith preset"}));
  // A folder that is not absolute could read as an option: it is not passed.
  FileChooserRequest odd = PresetRequest(false);
  odd.folder = "--help";
  for (const std::string& arg : ZenityArguments("/usr/bin/zenity", odd))
    EXPECT_EQ(arg.find("--help"), std::string::npos);
  EXPECT_EQ(KdialogArguments("/usr/bin/kdialog", odd)[4], ".");
}

TEST(FileChooser, WithNoBusAndNoProgramNothingIsAsked) {
  Asking none(DesktopSession{});
  EXPECT_FALSE(none.Ask(PresetRequest(false)));
  EXPECT_FALSE(none.chooser.IsAsking());
  // A bus that is not there and a search path without chooser programs: known only by asking.
  const FakeChooserProgram unrelated("xdg-open", "exit 0");
  DesktopSession session;
  session.busAddress = "unix:path=/nonexistent/ferrolith-bus";
  session.searchPath = unrelated.Folder();
  Asking absent(session);
  ASSERT_TRUE(absent.Ask(PresetRequest(false)));
  ASSERT_TRUE(absent.Finish());
  EXPECT_TRUE(absent.outcome.noChooser);
  EXPECT_FALSE(absent.outcome.answer.has_value());
}

TEST(FileChooser, AChooserProgramAnswersWithItsPathOrNothingWhenCancelledOrBroken) {
  const struct {
    const char* program;
    const char* answer;
    const char* expected;
  } cases[] = {
      {"zenity", "echo '/home/me/Ferrolith data/Loud one.ovs'", "/home/me/Ferrolith data/Loud one.ovs"},
      {"kdialog", "echo /tmp/k.ovs", "/tmp/k.ovs"},
      {"zenity", "exit 1", ""},                    // cancelled
      {"zenity", "echo oops; exit 5", ""},         // failed
      {"zenity", "echo relative.ovs; exit 0", ""}, // not a usable path
  };
  for (const auto& c : cases) {
    const FakeChooserProgram program(c.program, c.answer);
    DesktopSession session;
    session.searchPath = program.Folder();
    Asking asking(session);
    ASSERT_TRUE(asking.Ask(PresetRequest(false)));
    // Nothing is handed over until the owner polls.
    ASSERT_TRUE(WaitUntil([&] { return asking.chooser.HasAnswer(); }));
    EXPECT_FALSE(asking.outcome.answer.has_value());
    ASSERT_TRUE(asking.Finish());
    EXPECT_EQ(asking.outcome.answer.value_or("<none>"), c.expected) << c.program << ": " << c.answer;
    // Started by its absolute path with the arguments as they were built: no shell re-splits them.
    const std::vector<std::string> expected = std::string(c.program) == "zenity"
                                                  ? ZenityArguments("", PresetRequest(false))
                                                  : KdialogArguments("", PresetRequest(false));
    EXPECT_EQ(program.Arguments(), std::vector<std::string>(expected.begin() + 1, expected.end()));
  }
}

TEST(FileChooser, AnAbandonedProgramIsEndedAndAnswersNobody) {
  const FakeChooserProgram program("zenity", "exec sleep 30");
  DesktopSession session;
  session.searchPath = program.Folder();
  int pid = 0;
  {
    Asking asking(session);
    ASSERT_TRUE(asking.Ask(PresetRequest(true)));
    ASSERT_TRUE(WaitUntil([&] { return program.ProcessId() != 0; }));
    pid = program.ProcessId();
    EXPECT_FALSE(ProcessGone(pid));
    // A newer question replaces it.
    ASSERT_TRUE(asking.Ask(PresetRequest(false)));
    EXPECT_TRUE(ProcessGone(pid));
    const int first = pid;
    ASSERT_TRUE(WaitUntil([&] {
      pid = program.ProcessId();
      return pid != first && pid != 0;
    }));
    asking.chooser.Poll();
    EXPECT_FALSE(asking.outcome.answer.has_value());
  } // the owner goes while the dialog is open
  // Ended at once; its exit may take a moment to be collected on a loaded machine.
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(pid); }));
}

// The hexadecimal signal set of one line ("SigBlk:", "SigIgn:") of a process's status.
unsigned long long SignalSet(int pid, const std::string& line) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string text; std::getline(status, text);)
    if (text.rfind(line, 0) == 0) return std::stoull(text.substr(line.size()), nullptr, 16);
  return ~0ull;
}

TEST(FileChooser, AProgramStartedFromAHostThreadThatBlocksOrIgnoresSignalsCanStillBeEnded) {
  const FakeChooserProgram program("zenity", "exec sleep 30");
  DesktopSession session;
  session.searchPath = program.Folder();
  // A host may block the end signals on its threads and ignore others in the whole process.
  sigset_t blocked, before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &previous), 0);
  int pid = 0;
  {
    Asking asking(session);
    ASSERT_TRUE(asking.Ask(PresetRequest(true)));
    ASSERT_TRUE(WaitUntil([&] { return program.ProcessId() != 0; }));
    pid = program.ProcessId();
    EXPECT_EQ(SignalSet(pid, "SigBlk:"), 0u);
    EXPECT_EQ(SignalSet(pid, "SigIgn:") & (1ull << (SIGHUP - 1)), 0u);
  }
  EXPECT_TRUE(ProcessGone(pid));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGHUP, &previous, nullptr);
}

struct PortalChooser : ::testing::Test {
  std::unique_ptr<PrivateBus> bus;
  void SetUp() override {
    bus = PrivateBus::Start();
    if (!bus) GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup installs it)";
  }
  DesktopSession Session(const std::string& searchPath = {}) const {
    DesktopSession session;
    session.busAddress = bus->Address();
    session.searchPath = searchPath;
    return session;
  }
};

TEST_F(PortalChooser, AsksThePortalWithTheFolderAndFilterAndGivesTheChosenPath) {
  FakePortal portal(bus->Address(), FakePortal::Reply::Choose, "file:///home/me/Ferrolith%20data/Loud%20one.ovs");
  ASSERT_TRUE(WaitUntil([&] { return portal.Ready(); }));
  // A chooser program on the path is not needed while a portal answers.
  const FakeChooserProgram zenity("zenity", "echo /wrong.ovs");
  for (const bool save : {false, true}) {
    Asking asking(Session(zenity.Folder()));
    ASSERT_TRUE(asking.Ask(PresetRequest(save)));
    ASSERT_TRUE(asking.Finish());
    EXPECT_EQ(asking.outcome.answer.value_or("<none>"), "/home/me/Ferrolith data/Loud one.ovs");
    const FakePortal::Call call = portal.LastCall();
    EXPECT_EQ(call.method, save ? "SaveFile" : "OpenFile");
    EXPECT_EQ(call.parentWindow, "x11:2a0000b");
    EXPECT_EQ(call.title, save ? "Save Ferrolith preset" : "Load Ferrolith preset");
    EXPECT_EQ(call.folder, "/home/me/Ferrolith data");
    EXPECT_EQ(call.filterName, "Ferrolith preset (*.ovs)");
    EXPECT_EQ(call.filterGlob, "*.ovs");
    EXPECT_TRUE(call.modal);
  }
  EXPECT_TRUE(zenity.Arguments().empty());
}

TEST_F(PortalChooser, ACancelledPortalAnswersNothingAndNoPortalFallsToTheProgram) {
  {
    FakePortal portal(bus->Address(), FakePortal::Reply::Cancel);
    ASSERT_TRUE(WaitUntil([&] { return portal.Ready(); }));
    Asking asking(Session());
    ASSERT_TRUE(asking.Ask(PresetRequest(false)));
    ASSERT_TRUE(asking.Finish());
    EXPECT_EQ(asking.outcome.answer.value_or("<none>"), "");
  }
  // The bus answers, but no portal is on it.
  const FakeChooserProgram zenity("zenity", "echo /tmp/from-zenity.ovs");
  Asking asking(Session(zenity.Folder()));
  ASSERT_TRUE(asking.Ask(PresetRequest(false)));
  ASSERT_TRUE(asking.Finish());
  EXPECT_EQ(asking.outcome.answer.value_or("<none>"), "/tmp/from-zenity.ovs");
}

TEST_F(PortalChooser, AnAbandonedQuestionClosesThePortalsDialogAndAnswersNobody) {
  FakePortal portal(bus->Address(), FakePortal::Reply::Hold);
  ASSERT_TRUE(WaitUntil([&] { return portal.Ready(); }));
  {
    Asking asking(Session());
    ASSERT_TRUE(asking.Ask(PresetRequest(false)));
    ASSERT_TRUE(WaitUntil([&] { return portal.Calls() == 1; }));
    asking.chooser.Poll();
    EXPECT_TRUE(asking.chooser.IsAsking());
    asking.chooser.Abandon();
    asking.chooser.Poll();
    EXPECT_FALSE(asking.outcome.answer.has_value());
    EXPECT_FALSE(asking.outcome.noChooser);
  }
  EXPECT_TRUE(WaitUntil([&] { return portal.RequestClosed(); }));
}
