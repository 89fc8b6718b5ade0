#pragma once
// The per-user folders where the plug-in keeps its files: the data folder (user presets, clip
// files) and its "VST3" subfolder (the default preset). Every instance computes the same paths
// and creates missing folders once, while it is constructed, before any file is touched.

#include <string>

namespace ferrolith {

class IMPlugPaths {
public:
  // Sets both paths from the user's data folder and creates each missing folder with its
  // parents. Creation failures are not reported: the paths stay set and later file operations
  // simply find or write nothing there.
  void CreateDataFolders();

  // Empty until CreateDataFolders ran, or when the user's data folder cannot be determined.
  const std::string& DataFolderPath() const { return mDataFolderPath; }
  const std::string& VST3FolderPath() const { return mVST3FolderPath; }

private:
  std::string mDataFolderPath;
  std::string mVST3FolderPath;
};

// The user's data folder following the XDG rules: $XDG_DATA_HOME when it is an absolute path,
// else <home>/.local/share, where home is $HOME or, when that is unset, the account's home from
// the password database. Empty when neither gives an absolute path.
std::string UserDataFolder();

// Creates `path` and any missing parents with mode 0755, filtered by the process's own umask
// (which is left alone). Any existing object at a path counts as present. True when `path`
// exists as a folder afterwards.
bool CreateFolderWithParents(const std::string& path);

} // namespace ferrolith
