#pragma once
// A stand-in for a chooser program (zenity, kdialog) in a folder of its own, to be the only
// thing a search path finds: a small shell script that records its arguments and process id,
// then answers as the test says.

#include <string>
#include <vector>

namespace ferrolith_test {

class FakeChooserProgram {
public:
  // `answer`: shell lines run after the recording, e.g. "echo /tmp/a.ovs", "exit 1" or
  // "exec sleep 30".
  FakeChooserProgram(const std::string& name, const std::string& answer);
  ~FakeChooserProgram();
  FakeChooserProgram(const FakeChooserProgram&) = delete;
  FakeChooserProgram& operator=(const FakeChooserProgram&) = delete;

  // The folder to use as the search path.
  const std::string& Folder() const { return mFolder; }
  // The arguments of the last run, one per entry; empty before any run.
  std::vector<std::string> Arguments() const;
  // The process id of the last run; 0 before any, and while a run has its file open but not yet
  // written (the shell writes it with its own echo, starting no process of its own).
  int ProcessId() const;

private:
  std::string mFolder;
};

} // namespace ferrolith_test
