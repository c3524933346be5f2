/*
 * Runs enumeration over real temporary trees and compares the resulting entry tree, mostly through
 * its text dump, with what each setting should give. The checks cover sort order, hidden and
 * extension filters, date conditions, stopping, unreadable and very deep folders, cluster-rounded
 * disk sizes, user attributes as stream entries and type names. They also confirm that the tree is
 * the same with or without a helper thread. The condition functions are also checked alone against
 * tables.
 */
#include "scan/enumeration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "scan/entry_details.h"
#include "scan_fixture.h"

namespace veskaro::scan {
namespace {

using veskaro::test::MakeFolder;
using veskaro::test::TempDir;
using veskaro::test::WriteFile;
using Lines = std::vector<std::string>;
using test::Dump;
using test::Scanned;

// Sets user.name on path; false when the file system has no user attributes.
bool SetUserAttribute(const std::string& path, const std::string& name, const std::string& value) {
  // lsetxattr acts on the path itself without following a link, and the name needs the user.
  // namespace prefix.
  if (::lsetxattr(path.c_str(), ("user." + name).c_str(), value.data(), value.size(), 0) == 0) return true;
  // These errors mean the file system refuses user attributes, so callers skip; any other errno
  // fails the test.
  if (errno == ENOTSUP || errno == EPERM) return false;
  ADD_FAILURE() << "setxattr " << path << ": " << errno;
  return false;
}

TEST(Enumerate, EachLevelIsSortedByBaseNameThenExtension) {
  TempDir dir;
  for (const char* name : {"ab", "a.b.c", "a", "a.txt", "AB_", "A_1"}) WriteFile(dir / name, "");
  for (const char* name : {"Zeta/", "alpha/", "alpha.x/", "Beta/"}) MakeFolder(dir / name);
  Scanned s({}, dir.path());
  ASSERT_TRUE(s.Enumerate());
  // Files precede subfolders at each level and letters compare without case: a and a.txt share
  // base name a and come before a.b.c, whose base is a.b, and A_1 precedes ab since '_' sorts
  // before 'b'.
  EXPECT_EQ(Dump(s.tree), (Lines{"D ", "F a", "F a.txt", "F a.b.c", "F A_1", "F ab", "F AB_", "D alpha/",
                                 "D alpha.x/", "D Beta/", "D Zeta/"}));
  // Folders count here too: six files and four folders give 10.
  EXPECT_EQ(s.state.nFileCount.load(), 10u);
  EXPECT_EQ(s.state.nFolderCount.load(), 4u);
}

TEST(Enumerate, NamesThatNeedQuotingOrAreNotUtf8ScanUnharmed) {
  TempDir dir;
  const std::vector<std::string> names = {"new\nline", "quote\"d", "com,ma", std::string("bad\xff\xfe", 5),
                                          std::string(255, 'n')};
  for (const auto& name : names) WriteFile(dir / name, "x");
  Scanned s({}, dir.path());
  ASSERT_TRUE(s.Enumerate());
  for (const auto& name : names) {
    const NodeRef e = test::FindEntry(s.tree, s.tree.root(), name);
    ASSERT_NE(e, kNoNode) << name;
    EXPECT_EQ(s.tree[e].nFileSize, 1u);
    // A file entry's Path is its folder's path, here the scanned root.
    EXPECT_EQ(s.tree.Path(e), dir.path());
  }
}

TEST(Enumerate, HiddenFilesAndFoldersFollowTheirSettings) {
  TempDir dir;
  WriteFile(dir / ".dotfile", "");
  WriteFile(dir / "shown", "");
  MakeFolder(dir / ".git/objects");
  WriteFile(dir / ".git/objects/pack", "");
  for (int files : {0, 1}) {
    for (int folders : {0, 1}) {
      config::AppSettings settings;
      settings.FileAttributes = files;
      settings.FolderAttributes = folders;
      Scanned s(settings, dir.path());
      ASSERT_TRUE(s.Enumerate());
      Lines expected{"D "};
      if (files) expected.push_back("F .dotfile");
      expected.push_back("F shown");
      // pack has no leading dot, so it shows whenever the hidden folders are scanned, even with
      // hidden files left out.
      if (folders) expected.insert(expected.end(), {"D .git/", "D .git/objects/", "F pack"});
      EXPECT_EQ(Dump(s.tree), expected) << files << folders;
    }
  }
}

TEST(Enumerate, ExtensionListKeepsSuffixMatches) {
  TempDir dir;
  for (const char* name : {"a.TXT", "b.doc", "c.atxt", "d.tx", "e"}) WriteFile(dir / name, "");
  config::AppSettings settings;
  settings.bFileExtension = 1;
  settings.FileExtension = "txt;doc";
  Scanned s(settings, dir.path());
  ASSERT_TRUE(s.Enumerate());
  EXPECT_EQ(Dump(s.tree), (Lines{"D ", "F a.TXT", "F b.doc", "F c.atxt"}));
}

TEST(Conditions, ExtensionTokens) {
  struct Case {
    const char* name;
    const char* list;
    bool passes;
  };
  // Tokens match the end of the extension without regard to case, so xt admits a.txt and txt
  // admits c.atxt, but b.txt never matches a.b.txt and a leading space is kept, so ' txt' fails.
  // Empty tokens decide names like e and .profile, and their place matters: ';txt' and 'txt;;doc'
  // admit e, 'txt;' does not.
  const Case cases[] = {
      {"a.TXT", "txt;doc", true},   {"b.doc", "txt;doc", true},   {"c.atxt", "txt;doc", true},
      {"d.tx", "txt;doc", false},   {"e", "txt;doc", false},      {"e", ";txt", true},
      {"a.txt", ";txt", true},      {"d.tx", ";txt", false},      {"e", "", true},
      {"a.txt", "", false},         {".profile", "", false},      {".profile", ";", true},
      {".profile", "profile", false}, {"a.txt", "xt", true},      {"a.txt", "TXT;", true},
      {"e", "txt;", false},         {"e", "txt;;doc", true},      {"a.doc", "txt;;doc", true},
      {"a.txt", " txt", false},     {"a.b.txt", "b.txt", false},  {"x.t", "txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PassesExtensionList(c.name, c.list), c.passes) << c.name << " / " << c.list;
}

TEST(Conditions, PackedDatesAndUnsetTimes) {
  test::UseTokyoTime();
  // Local midnight in Tokyo (UTC+9) of 2008-04-01 and the second before it.
  const platform::FileTime april1 = platform::FileTimeFromUnix(1206975600, 0);
  const platform::FileTime march31 = platform::FileTimeFromUnix(1206975600 - 1, 0);
  // Year sits above bit 16, month and day in the two low bytes; kBeforeBit turns on-or-after into
  // on-or-before.
  const config::PackedDate onOrAfter = (2008 << 16) | (4 << 8) | 1;
  const config::PackedDate onOrBefore = onOrAfter | config::kBeforeBit;
  struct Case {
    platform::FileTime time;
    config::PackedDate condition;
    bool passes;
  };
  // On-or-before admits the whole named local day but not the next midnight; an unset time of 0
  // and a time with its top bit set both fail. Each case is checked once as a creation-time and
  // once as a last-write condition.
  const Case cases[] = {
      {april1, onOrAfter, true},       {march31, onOrAfter, false},
      {april1, onOrBefore, true},      {march31, onOrBefore, true},
      {april1 + 86400ull * platform::kTicksPerSecond, onOrBefore, false},
      {0, onOrBefore, false},          {0x80000000'00000001ull, onOrBefore, false},
  };
  for (const Case& c : cases) {
    platform::DirRecord record;
    record.cFileName = "f";
    record.ftCreationTime = c.time;
    record.ftLastWriteTime = c.time;
    config::AppSettings created;
    created.bFileCreateTime = 1;
    created.FileCreateTime = c.condition;
    EXPECT_EQ(PassesFileConditions(created, record), c.passes) << c.time << " " << c.condition;
    config::AppSettings written;
    written.bFileLastWriteTime = 1;
    written.FileLastWriteTime = c.condition;
    EXPECT_EQ(PassesFileConditions(written, record), c.passes) << c.time << " " << c.condition;
  }
}

TEST(Enumerate, LastWriteDateOfRealFiles) {
  test::UseTokyoTime();
  TempDir dir;
  WriteFile(dir / "new", "");
  WriteFile(dir / "old", "");
  ASSERT_TRUE(test::SetWriteTime(dir / "new", 1206975600));      // 2008-04-01 00:00 JST
  ASSERT_TRUE(test::SetWriteTime(dir / "old", 1206975600 - 1));  // 2008-03-31 23:59:59 JST
  config::AppSettings settings;
  settings.bFileLastWriteTime = 1;
  settings.FileLastWriteTime = config::PackDate(2008, 4, 1);
  Scanned s(settings, dir.path());
  ASSERT_TRUE(s.Enumerate());
  EXPECT_EQ(Dump(s.tree), (Lines{"D ", "F new"}));
}

TEST(Enumerate, StopEndsAfterTheCurrentRecordWithoutSortingOrDescending) {
  TempDir dir;
  for (const char* name : {"a", "b", "c"}) WriteFile(dir / name, "");
  MakeFolder(dir / "sub/deeper");
  Scanned s({}, dir.path());
  s.state.bStop = 1;
  ASSERT_TRUE(s.Enumerate());
  EXPECT_EQ(s.tree.nodeCount(), 2u) << "the root and one record";
  EXPECT_EQ(s.state.nFolderCount.load(), 0u);
}

TEST(Enumerate, FolderThatCannotBeListedIsEmpty) {
  TempDir dir;
  Scanned missing({}, dir / "gone/");
  // A folder that cannot be listed is not an error: Enumerate returns true and the tree holds only
  // the root. A locked subfolder below still appears, just empty.
  EXPECT_TRUE(missing.Enumerate());
  EXPECT_EQ(Dump(missing.tree), (Lines{"D "}));

  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root; the missing folder covers the path";
  MakeFolder(dir / "locked");
  WriteFile(dir / "locked/inside", "");
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
  Scanned s({}, dir.path());
  EXPECT_TRUE(s.Enumerate());
  EXPECT_EQ(Dump(s.tree), (Lines{"D ", "D locked/"}));
}

TEST(Enumerate, ChainOfAThousandNestedFoldersBeyondThePathLimit) {
  TempDir dir;
  std::string path = dir.path();
  const std::string name = "nested_folder_level";  // 19 bytes: the whole path passes 4096 bytes
  // Each level is made by chdir and a relative mkdir, since a thousand 20-byte steps, about 20000
  // bytes, are too long for one absolute path. The chdir to / afterwards leaves the process
  // outside the tree.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(::mkdir(name.c_str(), 0755), 0) << i;
    ASSERT_EQ(::chdir(name.c_str()), 0);
  }
  WriteFile("leaf", "12");
  ASSERT_EQ(::chdir("/"), 0);
  Scanned s({}, dir.path());
  ASSERT_TRUE(s.Enumerate());
  EXPECT_EQ(s.state.nFolderCount.load(), 1000u);
  NodeRef folder = s.tree.root();
  for (int i = 0; i < 1000; ++i) folder = s.tree.Child(folder);
  ASSERT_NE(folder, kNoNode);
  EXPECT_EQ(s.tree.Name(s.tree[folder].pNext), "leaf");
  // CountFiles counts files only, so the first nested folder's subtree holds one: the two-byte
  // leaf, which rounds up to a single 4096-byte cluster.
  EXPECT_EQ(CountFiles(s.tree, s.tree.Child(s.tree.root())), 1u);
  EXPECT_EQ(SumDiskSizes(s.tree, s.tree.Child(s.tree.root()), 4096), 4096u);
  // Removing so deep a tree needs relative steps too.
  ASSERT_EQ(::system(("rm -rf '" + dir.path() + name + "'").c_str()), 0);
}

TEST(DiskSizes, RoundUpToClustersAndSumOverFolders) {
  TempDir dir;
  MakeFolder(dir / "sub/deeper");
  WriteFile(dir / "sub/one", "x");
  WriteFile(dir / "sub/exact", std::string(8192, 'e'));
  WriteFile(dir / "sub/empty", "");
  WriteFile(dir / "sub/deeper/more", "yy");
  Scanned s({}, dir.path());
  ASSERT_TRUE(s.Enumerate());
  const NodeRef sub = s.tree.Child(s.tree.root());
  // With 4096-byte clusters one byte takes 4096, 8192 bytes fill exactly two clusters, an empty
  // file takes none and deeper's two bytes add 4096, 16384 in all.
  EXPECT_EQ(SumDiskSizes(s.tree, sub, 4096), 4096u + 8192u + 0u + 4096u);
  EXPECT_EQ(s.tree.DiskSize(test::FindEntry(s.tree, sub, "one")), 4096u);
  EXPECT_EQ(s.tree.DiskSize(test::FindEntry(s.tree, sub, "exact")), 8192u);
  EXPECT_EQ(s.tree.DiskSize(test::FindEntry(s.tree, sub, "empty")), 0u);
  EXPECT_EQ(s.tree.DiskSize(s.tree.Child(sub)), 4096u);
  EXPECT_EQ(s.tree.DiskSize(sub), 16384u);
  EXPECT_EQ(CountFiles(s.tree, sub), 4u);
  EXPECT_EQ(s.tree.Folder(sub).nFiles, 4u);
  EXPECT_EQ(s.tree.Folder(s.tree.Child(sub)).nFiles, 1u);
  EXPECT_GT(GetClusterSize(dir.path()), 0u);
}

TEST(Streams, UserAttributesBecomeStreamEntries) {
  TempDir dir;
  WriteFile(dir / "a.txt", "");
  WriteFile(dir / "a.txt2", "");  // ".txt2" sorts before ".txt:s"
  WriteFile(dir / "a.txu", "");
  if (!SetUserAttribute(dir / "a.txt", "s", "hello") || !SetUserAttribute(dir.path(), "t", "123456"))
    GTEST_SKIP() << "the temporary file system has no user attributes";
  for (int fileSize : {0, 1}) {
    config::AppSettings settings;
    settings.bStream = 1;
    settings.FileSize = fileSize;
    Scanned s(settings, dir.path());
    // The root's own attributes are collected by this separate call first; Enumerate then adds
    // those of the entries it finds.
    ASSERT_TRUE(CollectStreams(s.job, s.tree.root()));  // as the worker does for the root
    ASSERT_TRUE(s.Enumerate());
    // The folder's attribute t becomes a stream named :t ahead of the files, and a.txt's attribute
    // s becomes an entry a.txt:s sorted among the files by name.
    EXPECT_EQ(Dump(s.tree), (Lines{"D ", "S :t", "F a.txt", "F a.txt2", "S a.txt:s", "F a.txu"}));
    const NodeRef stream = test::FindEntry(s.tree, s.tree.root(), "a.txt:s");
    EXPECT_EQ(s.tree[stream].dwStreamId, 4u);
    EXPECT_EQ(s.tree[stream].nFileSize, fileSize ? 5u : 0u);
    EXPECT_EQ(s.tree[stream].ftLastWriteTime, 0u);
    EXPECT_EQ(s.tree.Path(stream), dir.path());
    // With sizes kept, the 5-byte and 6-byte values each take one 4096-byte cluster, 8192 in all;
    // with FileSize 0 both sizes are 0. The file count of 4 is the three files plus a.txt:s.
    EXPECT_EQ(SumDiskSizes(s.tree, s.tree.root(), 4096), fileSize ? 8192u : 0u);
    EXPECT_EQ(s.state.nFileCount.load(), 4u) << "a folder's own streams are not counted";
  }
}

TEST(Streams, EntryWhoseAttributesCannotBeReadHasNone) {
  Scanned s([] {
    config::AppSettings settings;
    settings.bStream = 1;
    return settings;
  }(), "/nonexistent-folder/");
  EXPECT_TRUE(CollectStreams(s.job, s.tree.root()));
  EXPECT_EQ(s.tree[s.tree.root()].pNext, kNoNode);
}

TEST(TypeNames, SameExtensionSameTextAndFoldersTheirOwn) {
  TempDir dir;
  WriteFile(dir / "one.txt", "");
  WriteFile(dir / "CMakeLists.txt", "");
  MakeFolder(dir / "sub");
  config::AppSettings settings;
  settings.FileType = 1;
  Scanned s(settings, dir.path());
  ASSERT_TRUE(s.Enumerate());
  const NodeRef root = s.tree.root();
  EXPECT_EQ(s.tree.TypeName(test::FindEntry(s.tree, root, "one.txt")),
            s.tree.TypeName(test::FindEntry(s.tree, root, "CMakeLists.txt")));
  // x.txt need not exist: the scan must store exactly the text QueryTypeName gives for any .txt
  // path.
  EXPECT_EQ(s.tree.TypeName(test::FindEntry(s.tree, root, "one.txt")), QueryTypeName(dir / "x.txt"));
  EXPECT_EQ(s.tree.TypeName(s.tree.Child(root)), QueryTypeName(dir / "sub/"));
  EXPECT_FALSE(QueryTypeName(dir / "sub/").empty());
}

}  // namespace
}  // namespace veskaro::scan

namespace veskaro::scan {
namespace {

TEST(Enumerate, HelperThreadChangesNothing) {
  veskaro::test::TempDir dir;
  // Folders of several widths and depths, files in each.
  std::vector<std::string> folders{dir.path()};
  for (int i = 1; i < 120; ++i) {
    // Folder i goes under folder (i-1)/4, so each has at most four subfolders, and the i%7 prefix
    // makes name order differ from creation order: folder 5 lands under folder 1 as d5_5/.
    folders.push_back(folders[(i - 1) / 4] + "d" + std::to_string(i % 7) + "_" + std::to_string(i) + "/");
    veskaro::test::MakeFolder(folders.back());
  }
  for (int i = 0; i < 600; ++i)
    veskaro::test::WriteFile(folders[i % folders.size()] + "f" + std::to_string(i % 13) + "." + std::to_string(i), "z");
  std::vector<std::string> dumps[2];
  for (bool helper : {false, true}) {
    test::Scanned s({}, dir.path());
    s.job.helperThread = helper;
    ASSERT_TRUE(s.Enumerate());
    dumps[helper] = test::Dump(s.tree);
    EXPECT_EQ(s.state.nFolderCount.load(), 119u);
    // 719 is the 600 files plus the 119 folders; the dump adds the root line to reach 720.
    EXPECT_EQ(s.state.nFileCount.load(), 719u);
  }
  EXPECT_EQ(dumps[0], dumps[1]);
  EXPECT_EQ(dumps[0].size(), 720u);
}

}  // namespace
}  // namespace veskaro::scan

namespace veskaro::scan {
namespace {

TEST(Enumerate, StopFromAnotherThreadWhileTheHelperReads) {
  veskaro::test::TempDir dir;
  std::vector<std::string> folders{dir.path()};
  for (int i = 1; i < 400; ++i) {
    // Builds an eight-way tree of 399 folders, each with one empty file, for the stopper to cut
    // short after 20 have been counted.
    folders.push_back(folders[(i - 1) / 8] + "d" + std::to_string(i) + "/");
    veskaro::test::MakeFolder(folders.back());
    veskaro::test::WriteFile(folders.back() + "f", "");
  }
  test::Scanned s({}, dir.path());
  std::thread stopper([&] {
    while (s.state.nFolderCount.load() < 20) std::this_thread::yield();
    s.state.bStop = 1;
  });
  EXPECT_TRUE(s.Enumerate());  // the tree then dies with s; the sanitizer build checks for leaks
  s.state.bStop = 1;  // releases the stopper should the walk end before it looked
  // Raising the count past 20 ends the stopper's wait loop whatever the walk counted, so join
  // cannot block.
  s.state.nFolderCount = 1000;
  stopper.join();
}

}  // namespace
}  // namespace veskaro::scan
