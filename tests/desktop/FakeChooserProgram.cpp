#include "FakeChooserProgram.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ferrolith_test {

FakeChooserProgram::FakeChooserProgram(const std::string& name, const std::string& answer) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ferrolith-chooser-XXXXXX").string();
  // On failure mFolder stays empty and the destructor deletes nothing.
  if (!mkdtemp(pattern.data())) return;
  mFolder = pattern;
  const std::string script = mFolder + "/" + name;
  // Arguments go to a temporary file that is then renamed, so a reader never sees a half-written
  // "args".
  std::ofstream(script) << "#!/bin/sh\n"
                        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << mFolder << "/args.tmp'\n"
                        << "mv '" << mFolder << "/args.tmp' '" << mFolder << "/args'\n"
                        << "echo $$ > '" << mFolder << "/pid'\n"
                        << answer << "\n";
  // Mode 0755 makes the script executable for a search-path lookup.
  chmod(script.c_str(), 0755);
}

FakeChooserProgram::~FakeChooserProgram() {
  std::error_code ignored;
  if (!mFolder.empty()) std::filesystem::remove_all(mFolder, ignored);
}

std::vector<std::string> FakeChooserProgram::Arguments() const {
  std::ifstream in(mFolder + "/args");
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  return args;
}

int FakeChooserProgram::ProcessId() const {
  std::ifstream in(mFolder + "/pid");
  // Stays 0 when the file is missing or empty, because the extraction then fails.
  int pid = 0;
  in >> pid;
  return pid;
}

} // namespace ferrolith_test
