#include "ChooserPrograms.h"

#include "ChildProcess.h"
#include "ProgramSearch.h"

namespace iplug::desktop {

namespace {

constexpr const char* kZenity = "zenity";
constexpr const char* kKdialog = "kdialog";
// zenity and kdialog both exit with 1 when the user cancels.
constexpr int kExitCancelled = 1;

std::string Pattern(const FileChooserRequest& request) {
  return request.extension.empty() ? "*" : "*." + request.extension;
}

// A folder given to a program must not be mistaken for an option: only absolute ones are passed.
bool UsableFolder(const std::string& folder) { return !folder.empty() && folder[0] == '/'; }

} // namespace

std::vector<std::string> ZenityArguments(const std::string& program, const FileChooserRequest& request) {
  std::vector<std::string> args = {program, "--file-selection", "--title=" + request.title};
  if (request.save) {
    args.emplace_back("--save");
    args.emplace_back("--confirm-overwrite");
  }
  // A trailing slash makes zenity open the folder instead of proposing a file named after it.
  if (UsableFolder(request.folder)) args.push_back("--filename=" + request.folder + "/");
  args.push_back("--file-filter=" + request.typeName + " (" + Pattern(request) + ") | " + Pattern(request));
  args.emplace_back("--file-filter=All files | *");
  return args;
}

std::vector<std::string> KdialogArguments(const std::string& program, const FileChooserRequest& request) {
  return {program,
          "--title",
          request.title,
          request.save ? "--getsavefilename" : "--getopenfilename",
          UsableFolder(request.folder) ? request.folder : std::string("."),
          Pattern(request) + "|" + request.typeName};
}

bool HasChooserProgram(const std::string& searchPath) {
  return !FindProgramOnPath(kZenity, searchPath).empty() || !FindProgramOnPath(kKdialog, searchPath).empty();
}

ChooserAnswer AskChooserProgram(const std::string& searchPath, const FileChooserRequest& request,
                                const std::atomic<bool>& abandon) {
  using Builder = std::vector<std::string> (*)(const std::string&, const FileChooserRequest&);
  const std::pair<const char*, Builder> programs[] = {{kZenity, ZenityArguments}, {kKdialog, KdialogArguments}};
  for (const auto& [name, arguments] : programs) {
    const std::string program = FindProgramOnPath(name, searchPath);
    if (program.empty()) continue;
    const ProgramRun run = RunProgramForOutput(arguments(program, request), abandon);
    ChooserAnswer answer;
    switch (run.status) {
      case ProgramRun::Status::NotStarted: continue;
      case ProgramRun::Status::Abandoned: answer.kind = ChooserAnswer::Kind::Abandoned; return answer;
      case ProgramRun::Status::Exited: break;
    }
    std::string path = run.output.substr(0, run.output.find('\n'));
    // The exit code is unknown when the host reaped the program itself: the output tells.
    const bool chosen = run.exitCode == 0 || (run.exitCode == -1 && !path.empty());
    if (chosen && !path.empty() && path[0] == '/') {
      answer.kind = ChooserAnswer::Kind::Chosen;
      answer.path = std::move(path);
    } else {
      answer.kind = run.exitCode == kExitCancelled || (run.exitCode == -1 && path.empty())
                        ? ChooserAnswer::Kind::Cancelled
                        : ChooserAnswer::Kind::Failed;
    }
    return answer;
  }
  return {};
}

} // namespace iplug::desktop
