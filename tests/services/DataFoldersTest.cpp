/*
 * Checks where and how IMPlugPaths::CreateDataFolders makes a Ferrolith folder with a VST3
 * subfolder. It uses XDG_DATA_HOME and falls back to HOME/.local/share when that is unset, empty
 * or relative. It creates missing parents and follows the process umask without changing it, yet
 * never grants others write access. Existing folders and their files are reused, and a plain file
 * in the way is left alone. ScopedEnv and ScopedUmask restore the process-wide environment and
 * mask when each test ends, so no setting leaks into later tests.
 */
#include "DataFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "TempFolder.h"

using namespace ferrolith;

namespace {

// Sets or clears an environment variable for the scope of a test.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : mName(name) {
    // The old value is copied before setenv runs, because setenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) mOld = old;
    // A null value means the variable is removed for the scope rather than set.
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (mOld) setenv(mName, mOld->c_str(), 1);
    else unsetenv(mName);
  }

private:
  // Only the pointer is kept, so the caller's name string must outlive this object.
  const char* mName;
  std::optional<std::string> mOld;
};

class ScopedUmask {
public:
  // umask returns the previous mask, which the destructor puts back.
  explicit ScopedUmask(mode_t mask) : mOld(umask(mask)) {}
  ~ScopedUmask() { umask(mOld); }

private:
  mode_t mOld;
};

mode_t CurrentUmask() {
  // umask can only be read by setting it, so the old mask is restored straight away.
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

std::optional<mode_t> FolderMode(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  // 07777 keeps the permission bits plus the setuid, setgid and sticky bits, and drops the
  // file-type bits.
  return info.st_mode & 07777;
}

} // namespace

TEST(DataFolders, CreatesBothFoldersWithParentsInXdgDataHome) {
  TempFolder temp;
  const std::string dataHome = temp / "deep/nested/share";
  ScopedEnv xdg("XDG_DATA_HOME", dataHome.c_str());
  // With mask 022 the expected mode of every created folder is 0755.
  ScopedUmask mask(022);

  IMPlugPaths paths;
  paths.CreateDataFolders();

  EXPECT_EQ(paths.DataFolderPath(), dataHome + "/Ferrolith");
  EXPECT_EQ(paths.VST3FolderPath(), dataHome + "/Ferrolith/VST3");
  EXPECT_EQ(FolderMode(paths.DataFolderPath()), mode_t{0755});
  EXPECT_EQ(FolderMode(paths.VST3FolderPath()), mode_t{0755});
  // A missing parent such as "deep" is created too and gets the same mode.
  EXPECT_EQ(FolderMode(temp / "deep"), mode_t{0755});
}

TEST(DataFolders, FollowsTheProcessUmaskAndLeavesItAlone) {
  TempFolder temp;
  ScopedEnv xdg("XDG_DATA_HOME", temp.Path().c_str());
  ScopedUmask mask(077);

  IMPlugPaths paths;
  paths.CreateDataFolders();

  EXPECT_EQ(CurrentUmask(), mode_t{077});
  // Mask 077 strips group and other access, which leaves 0700.
  EXPECT_EQ(FolderMode(paths.DataFolderPath()), mode_t{0700});
  EXPECT_EQ(FolderMode(paths.VST3FolderPath()), mode_t{0700});
}

TEST(DataFolders, NeverGivesOthersWriteAccess) {
  TempFolder temp;
  ScopedEnv xdg("XDG_DATA_HOME", temp.Path().c_str());
  // Mask 0 would permit group and other write, yet the expected mode stays 0755.
  ScopedUmask mask(0);

  IMPlugPaths paths;
  paths.CreateDataFolders();

  EXPECT_EQ(FolderMode(paths.DataFolderPath()), mode_t{0755});
  EXPECT_EQ(FolderMode(paths.VST3FolderPath()), mode_t{0755});
}

TEST(DataFolders, FallsBackToLocalShareInHome) {
  TempFolder temp;
  ScopedEnv home("HOME", temp.Path().c_str());
  // Unset, empty and relative values must all fall back to HOME.
  for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "relative/share"}) {
    SCOPED_TRACE(xdgValue ? xdgValue : "(unset)");
    ScopedEnv xdg("XDG_DATA_HOME", xdgValue);
    IMPlugPaths paths;
    paths.CreateDataFolders();
    EXPECT_EQ(paths.DataFolderPath(), temp / ".local/share/Ferrolith");
    EXPECT_TRUE(FolderMode(paths.VST3FolderPath()).has_value());
  }
}

TEST(DataFolders, SecondInstanceFindsTheSameFolders) {
  TempFolder temp;
  ScopedEnv xdg("XDG_DATA_HOME", temp.Path().c_str());
  IMPlugPaths first;
  first.CreateDataFolders();
  // A file written here shows whether a second instance keeps the folder's contents or wipes them.
  std::ofstream(first.VST3FolderPath() + "/default.ovs") << "kept";

  IMPlugPaths second;
  second.CreateDataFolders();

  EXPECT_EQ(second.DataFolderPath(), first.DataFolderPath());
  EXPECT_EQ(second.VST3FolderPath(), first.VST3FolderPath());
  std::ifstream kept(second.VST3FolderPath() + "/default.ovs");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "kept");
}

TEST(DataFolders, PlainFileInThePlaceOfTheDataFolderIsLeftAlone) {
  TempFolder temp;
  ScopedEnv xdg("XDG_DATA_HOME", temp.Path().c_str());
  // A plain file takes the data folder's name, so neither folder can be created.
  std::ofstream(temp / "Ferrolith") << "not a folder";

  IMPlugPaths paths;
  paths.CreateDataFolders();

  // The paths are still reported as usual, even though the VST3 folder cannot exist under a plain
  // file.
  EXPECT_EQ(paths.DataFolderPath(), temp / "Ferrolith");
  EXPECT_EQ(paths.VST3FolderPath(), temp / "Ferrolith/VST3");
  struct stat info {};
  ASSERT_EQ(stat(paths.DataFolderPath().c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_FALSE(FolderMode(paths.VST3FolderPath()).has_value());
}
