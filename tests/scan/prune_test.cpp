/*
 * Tests PruneByFolderDate, which applies the folder creation-time condition (bFolderCreateTime
 * with the packed date 2008-04-01) to a tree built by hand. PruneTest links folders through pChild
 * and pSibling and files through each folder's pNext chain, straight into the Scanned tree. The
 * results are then checked through test::Dump and the nFolders counts. SetUp fixes the time zone
 * to Tokyo so date comparisons do not depend on the machine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/entry_details.h"
#include "scan/enumeration.h"
#include "scan_fixture.h"

namespace veskaro::scan {
namespace {

using Lines = std::vector<std::string>;

// A tree built by hand: folders with chosen creation times, one file each.
class PruneTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseTokyoTime(); }

  static platform::FileTime Created(int year) {
    // Leap days are ignored, so for 2000 the value is 10950 + 200 days after 1970, about a week
    // short of day 200 but still mid-year, well clear of the 2008-04-01 limit.
    return platform::FileTimeFromUnix((year - 1970) * 365LL * 86400 + 200 * 86400, 0);
  }

  // A subfolder of parent named name, appended to its list, holding one file named file.
  NodeRef AddFolder(NodeRef parent, const std::string& name, platform::FileTime created, const std::string& file) {
    FindData record;
    record.dwFileAttributes = kAttrDirectory;
    record.ftCreationTime = created;
    // The folder's path is its parent's path plus name plus "/", which Dump shows relative to the
    // root, as "A/B/".
    const NodeRef folder = s.tree.NewFolder(std::string(s.tree.Path(parent)) + name + "/", parent, record);
    // Walks to the end of the sibling list so folders keep the order they were added in: A, C, E
    // under the root.
    NodeRef* link = &s.tree.Folder(parent).pChild;
    while (*link != kNoNode) link = &s.tree.Folder(*link).pSibling;
    *link = folder;
    AddFile(folder, file, 100);
    return folder;
  }
  void AddFile(NodeRef folder, const std::string& name, std::uint64_t size) {
    FindData record;
    record.nFileSize = size;
    const NodeRef file = s.tree.NewEntry(name, folder, record);
    // Pushes the file onto the front of the folder's pNext chain, so of several files the last
    // added is listed first.
    s.tree[file].pNext = s.tree[folder].pNext;
    s.tree[folder].pNext = file;
  }
  // The example tree: root (2010) with r1; A (2000) with a1 and B (2010) with b1 below it;
  // C (2000) with c1 and D (2000) with d1 below it; E (creation time unset) with e1.
  void BuildExample(platform::FileTime rootCreated) {
    const NodeRef root = s.tree.root();
    s.tree[root].dwFileAttributes = kAttrDirectory;
    s.tree[root].ftCreationTime = rootCreated;
    AddFile(root, "r1", 1);
    a = AddFolder(root, "A", Created(2000), "a1");
    b = AddFolder(a, "B", Created(2010), "b1");
    const NodeRef c = AddFolder(root, "C", Created(2000), "c1");
    AddFolder(c, "D", Created(2000), "d1");
    AddFolder(root, "E", 0, "e1");
  }
  config::AppSettings Condition() {
    config::AppSettings settings;
    settings.bFolderCreateTime = 1;
    settings.FolderCreateTime = config::PackDate(2008, 4, 1);
    return settings;
  }

  // The Scanned constructor creates the root "/data/"; the condition settings are fixed before the
  // job is built.
  test::Scanned s{Condition(), "/data/"};
  NodeRef a = kNoNode;
  NodeRef b = kNoNode;
};

// Root and B (2010) pass; A, C, D (2000) and E (unset) fail. A stays as a folder line only because
// B below it passes, and it loses a1; C, D and E vanish with their files. The call returns 1 here
// and 0 when no folder below the root passes.
TEST_F(PruneTest, FailingFoldersLoseTheirFilesAndStayOnlyAbovePassingOnes) {
  BuildExample(Created(2010));
  EXPECT_EQ(PruneByFolderDate(s.job, s.tree.root(), s.tree.root()), 1);
  EXPECT_EQ(test::Dump(s.tree), (Lines{"D ", "F r1", "D A/", "D A/B/", "F b1"}));
  // nFolders counts only passing folders below, so the root and A each count just B.
  EXPECT_EQ(s.tree.Folder(s.tree.root()).nFolders, 1u) << "A failed: only B counts";
  EXPECT_EQ(s.tree.Folder(a).nFolders, 1u);
  EXPECT_EQ(s.tree.Folder(b).nFolders, 0u);
  EXPECT_EQ(CountFiles(s.tree, s.tree.Child(s.tree.root())), 1u);
  // b1 alone is left below the root: its 100 bytes round up to one 4096-byte cluster.
  EXPECT_EQ(SumDiskSizes(s.tree, s.tree.Child(s.tree.root()), 4096), 4096u) << "removed entries add nothing";
}

TEST_F(PruneTest, FailingRootLosesItsOwnFilesButStays) {
  // r1 goes with the failing root, but the root's own line stays as the top of the list.
  BuildExample(Created(2000));
  EXPECT_EQ(PruneByFolderDate(s.job, s.tree.root(), s.tree.root()), 1);
  EXPECT_EQ(test::Dump(s.tree), (Lines{"D ", "D A/", "D A/B/", "F b1"}));
}

TEST_F(PruneTest, RootWithoutPassingFoldersReportsNothingKept) {
  const NodeRef root = s.tree.root();
  // The root's creation time stays unset, so it fails like "old".
  s.tree[root].dwFileAttributes = kAttrDirectory;  // creation time unset
  AddFile(root, "r1", 1);
  AddFolder(root, "old", Created(2000), "o1");
  EXPECT_EQ(PruneByFolderDate(s.job, root, root), 0);
  EXPECT_EQ(test::Dump(s.tree), (Lines{"D "}));
}

TEST_F(PruneTest, FileLineOffEmptiesNamesOfPassingFoldersButKeepsTheirCounts) {
  // With FileLine 0 the files of passing folders stay in the list with empty names and still
  // count.
  s.settings.FileLine = 0;
  BuildExample(Created(2010));
  PruneByFolderDate(s.job, s.tree.root(), s.tree.root());
  EXPECT_EQ(test::Dump(s.tree), (Lines{"D ", "F ", "D A/", "D A/B/", "F "}));
  EXPECT_EQ(CountFiles(s.tree, s.tree.Child(s.tree.root())), 1u);
}

TEST_F(PruneTest, WithoutTheConditionEveryFolderStaysAndCounts) {
  s.settings.bFolderCreateTime = 0;
  BuildExample(0);
  PruneByFolderDate(s.job, s.tree.root(), s.tree.root());
  EXPECT_EQ(test::Dump(s.tree), (Lines{"D ", "F r1", "D A/", "F a1", "D A/B/", "F b1", "D C/", "F c1", "D C/D/",
                                       "F d1", "D E/", "F e1"}));
  // A, B, C, D and E all count; CountFiles from the root's first child sees a1 to e1, five files,
  // and not r1.
  EXPECT_EQ(s.tree.Folder(s.tree.root()).nFolders, 5u);
  EXPECT_EQ(CountFiles(s.tree, s.tree.Child(s.tree.root())), 5u);
}

}  // namespace
}  // namespace veskaro::scan
