#pragma once
// The clip files found in the data folder, for the clip file menus, and the entry last chosen
// in one of them. Rescanning keeps the chosen index; a stale index simply finds no entry.

#include <string>
#include <vector>

namespace ferrolith {

struct ClipResponseFileEntry {
  std::string path;        // full path
  std::string displayName; // file name without its folder and without the part from its last point
};

class ClipResponseFileList {
public:
  // Rebuilds the list from `folder`: every regular file whose name contains `extension`
  // anywhere (case-sensitive; an empty extension takes every file), in byte-wise alphabetical
  // order. Hidden files (names beginning with a point) are left out. A folder that cannot be
  // listed gives an empty list.
  void Scan(const std::string& folder, const std::string& extension);

  const std::vector<ClipResponseFileEntry>& Entries() const { return mEntries; }
  void SetChosenIndex(int index) { mChosenIndex = index; }
  int ChosenIndex() const { return mChosenIndex; }
  // The path of the chosen entry; empty when no valid entry is chosen.
  std::string ChosenPath() const;

private:
  std::vector<ClipResponseFileEntry> mEntries;
  int mChosenIndex = -1;
};

// "a.clp" -> "a", "clp" -> "clp", "x.y.clp" -> "x.y".
std::string ClipFileDisplayName(const std::string& path);

} // namespace ferrolith
