/*
 * Tests writing and reading clip-response files and scanning a folder for them, each test in its
 * own temporary folder. A write must produce exactly the encoded text, leave no other file behind,
 * replace a symbolic link rather than follow it and keep the old file when it fails. A read must
 * reject any file that is not exactly one record. A scan keeps regular, visible files whose names
 * contain the extension and keeps the chosen index across rescans.
 */
#include "ClipResponseFileIO.h"
#include "ClipResponseFileList.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TempFolder.h"

using namespace ferrolith;

namespace {

const ClipResponseValues kSample = {3, 1, 0, 19.3, 12.2, 70.7, 61.0, 32.1, 100.0, 61.6, 44.2, 23.7, 47.0};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

size_t FileCount(const std::string& folder) {
  size_t count = 0;
  // Every entry counts, files and folders alike, so any extra file left beside the target raises
  // the count.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

// Limits how large a file this process may write, for the length of a test.
class ScopedFileSizeLimit {
public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    // The old limits are saved first so the destructor can put them back exactly.
    getrlimit(RLIMIT_FSIZE, &mOld);
    mOldHandler = std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG
    rlimit limited = mOld;
    // Only the soft limit is lowered and the hard limit is left as it was, so raising it again in
    // the destructor is allowed.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~ScopedFileSizeLimit() {
    // The limit is restored before the handler so a large write cannot raise SIGXFSZ while the
    // signal is still ignored or restored.
    setrlimit(RLIMIT_FSIZE, &mOld);
    std::signal(SIGXFSZ, mOldHandler);
  }

private:
  rlimit mOld{};
  void (*mOldHandler)(int);
};

} // namespace

TEST(ClipResponseFileIO, SavedFileIsExactlyTheRecordText) {
  TempFolder temp;
  const std::string path = temp / "warm.clp";
  ASSERT_TRUE(WriteClipResponseFile(path, kSample));
  const std::string text = ReadText(path);
  // 232 is the length of the encoded sample record, which the size-limit test relies on.
  EXPECT_EQ(text.size(), 232u);
  EXPECT_EQ(text, EncodeClipResponseFile(kSample));
  EXPECT_EQ(FileCount(temp.Path()), 1u); // no temporary file left behind
  EXPECT_EQ(ReadClipResponseFile(path), kSample);
}

TEST(ClipResponseFileIO, SaveReplacesASymbolicLinkInsteadOfFollowingIt) {
  TempFolder temp;
  const std::string elsewhere = temp / "elsewhere.txt";
  WriteText(elsewhere, "someone else's file");
  const std::string path = temp / "link.clp";
  // The link points at a file that must come through the save untouched.
  ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);

  ASSERT_TRUE(WriteClipResponseFile(path, kSample));

  EXPECT_EQ(ReadText(elsewhere), "someone else's file");
  struct stat info {};
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  // lstat looks at the link path itself, so a regular file here shows the link was replaced.
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(ReadClipResponseFile(path), kSample);
}

TEST(ClipResponseFileIO, FailedWriteLeavesTheOldFileIntact) {
  TempFolder temp;
  const std::string path = temp / "old.clp";
  WriteText(path, "old contents");
  {
    // 100 bytes is less than the 232 the record needs, so the write stops partway.
    ScopedFileSizeLimit limit(100); // the 232-character text cannot be written whole
    EXPECT_FALSE(WriteClipResponseFile(path, kSample));
  }
  EXPECT_EQ(ReadText(path), "old contents");
  // Only the old file remains, so nothing partial is left beside it.
  EXPECT_EQ(FileCount(temp.Path()), 1u);
}

TEST(ClipResponseFileIO, SaveFailsWhereNoFileCanBeMade) {
  TempFolder temp;
  std::filesystem::create_directory(temp / "folder.clp");
  // A directory at the target path and a path inside a missing folder both fail, and the directory
  // is neither removed nor replaced.
  EXPECT_FALSE(WriteClipResponseFile(temp / "folder.clp", kSample));
  EXPECT_TRUE(std::filesystem::is_directory(temp / "folder.clp"));
  EXPECT_FALSE(WriteClipResponseFile(temp / "missing/x.clp", kSample));
  // The one entry left is folder.clp itself.
  EXPECT_EQ(FileCount(temp.Path()), 1u);
}

TEST(ClipResponseFileIO, BadFilesGiveNothing) {
  TempFolder temp;
  // Each bad file differs from a valid record in one way: a trailing line feed, 10000 extra
  // characters, text too short, a directory, or a FIFO.
  WriteText(temp / "newline.clp", EncodeClipResponseFile(kSample) + "\n");
  WriteText(temp / "long.clp", EncodeClipResponseFile(kSample) + std::string(10000, '0'));
  WriteText(temp / "garbage.clp", "hello");
  std::filesystem::create_directory(temp / "folder.clp");
  // Opening a FIFO for reading waits for a writer, so this test finishes only if the read turns
  // the pipe down.
  ASSERT_EQ(mkfifo((temp / "pipe.clp").c_str(), 0600), 0);

  for (const char* name : {"missing.clp", "newline.clp", "long.clp", "garbage.clp", "folder.clp", "pipe.clp"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ReadClipResponseFile(temp / name));
  }
}

TEST(ClipResponseFileList, ListsRegularFilesContainingTheExtension) {
  TempFolder temp;
  for (const char* name : {"b.CLP", "clp.txt", "a.clp", "x.y.clp", "notes.txt", ".hidden.clp"})
    WriteText(temp / name, "x");
  std::filesystem::create_directory(temp / "folder.clp");

  ClipResponseFileList list;
  list.Scan(temp.Path(), "clp");

  // b.CLP differs in case, .hidden.clp is hidden, folder.clp is not a regular file and notes.txt
  // lacks the extension, which leaves a.clp, clp.txt and x.y.clp.
  ASSERT_EQ(list.Entries().size(), 3u);
  EXPECT_EQ(list.Entries()[0].path, temp / "a.clp");
  EXPECT_EQ(list.Entries()[0].displayName, "a");
  // clp.txt counts because its name contains the extension, and its display name is the part
  // before .txt.
  EXPECT_EQ(list.Entries()[1].displayName, "clp");
  EXPECT_EQ(list.Entries()[2].displayName, "x.y");
}

TEST(ClipResponseFileList, ChosenEntrySurvivesARescan) {
  TempFolder temp;
  WriteText(temp / "a.clp", "x");
  WriteText(temp / "b.clp", "x");
  ClipResponseFileList list;
  EXPECT_EQ(list.ChosenIndex(), -1);
  EXPECT_EQ(list.ChosenPath(), "");

  list.Scan(temp.Path(), "clp");
  // Index 1 is b.clp, which the rescan finds again.
  list.SetChosenIndex(1);
  list.Scan(temp.Path(), "clp");
  EXPECT_EQ(list.ChosenPath(), temp / "b.clp");

  std::filesystem::remove(temp / "b.clp");
  list.Scan(temp.Path(), "clp");
  // After b.clp is removed only one entry is left, so index 1 points past the end; the index is
  // kept, but ChosenPath gives an empty path.
  EXPECT_EQ(list.ChosenIndex(), 1);
  EXPECT_EQ(list.ChosenPath(), ""); // a stale choice loads nothing
}

TEST(ClipResponseFileList, UnreadableFolderGivesAnEmptyList) {
  TempFolder temp;
  WriteText(temp / "a.clp", "x");
  ClipResponseFileList list;
  list.Scan(temp.Path(), "clp");
  // A missing folder clears the entries from the earlier scan rather than keeping them, and an
  // empty path does the same.
  list.Scan(temp / "missing", "clp");
  EXPECT_TRUE(list.Entries().empty());
  list.Scan("", "clp");
  EXPECT_TRUE(list.Entries().empty());
}

TEST(ClipResponseFileList, EmptyExtensionTakesEveryVisibleFile) {
  TempFolder temp;
  WriteText(temp / "a.clp", "x");
  WriteText(temp / "readme", "x");
  ClipResponseFileList list;
  // With an empty extension, a file without any extension is listed as well.
  list.Scan(temp.Path(), "");
  EXPECT_EQ(list.Entries().size(), 2u);
}

TEST(ClipResponseFileList, DisplayNames) {
  EXPECT_EQ(ClipFileDisplayName("/f/a.clp"), "a");
  // Only the last extension is dropped: a bare name stays whole, and a dot in a folder name does
  // not count.
  EXPECT_EQ(ClipFileDisplayName("/f/clp"), "clp");
  EXPECT_EQ(ClipFileDisplayName("/f.d/clp"), "clp");
  EXPECT_EQ(ClipFileDisplayName("/f/x.y.clp"), "x.y");
}
