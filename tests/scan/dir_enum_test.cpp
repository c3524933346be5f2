/*
 * Runs the directory reader on real files in a temporary folder and checks how each kind of file
 * becomes attribute bits, sizes and times. It also checks how a name that vanishes between listing
 * and reading is handled, and when opening a folder or reading its own record fails or succeeds.
 */
#include "platform/dir_enum.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "scan_fixture.h"
#include "support/temp_dir.h"

namespace veskaro::platform {
namespace {

using veskaro::test::TempDir;
using veskaro::test::WriteFile;

// Keyed by name, so records come back in name order and the test can look each one up by name.
std::map<std::string, DirRecord> ReadAll(const std::string& folder) {
  std::map<std::string, DirRecord> out;
  DirReader reader;
  EXPECT_TRUE(reader.Open(folder));
  DirRecord record;
  while (reader.Next(record)) {
    const std::string name(record.cFileName);
    out[name] = record;
  }
  return out;
}

TEST(DirReader, RecordsCarryAttributesTimesAndSizes) {
  TempDir dir;
  WriteFile(dir / "plain.txt", "12345");
  WriteFile(dir / ".hidden", "");
  WriteFile(dir / "locked", "x");
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0444), 0);
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  // The link's target text, "sub", is three bytes: the size expected for the link's own record.
  ASSERT_EQ(::symlink("sub", (dir / "link").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  ASSERT_TRUE(scan::test::SetWriteTime(dir / "plain.txt", 1'200'000'000));

  const auto records = ReadAll(dir.path());
  EXPECT_EQ(records.size(), 6u) << "no . or ..";
  EXPECT_EQ(records.at("plain.txt").dwFileAttributes, kFileAttrArchive);
  EXPECT_EQ(records.at("plain.txt").nFileSize, 5u);
  EXPECT_EQ(records.at("plain.txt").ftLastWriteTime, FileTimeFromUnix(1'200'000'000, 0));
  EXPECT_EQ(records.at(".hidden").dwFileAttributes, kFileAttrArchive | kFileAttrHidden);
  EXPECT_EQ(records.at("locked").dwFileAttributes, kFileAttrArchive | kFileAttrReadOnly);
  EXPECT_EQ(records.at("sub").dwFileAttributes, kFileAttrDirectory);
  EXPECT_EQ(records.at("sub").nFileSize, 0u) << "folders have no size";
  EXPECT_EQ(records.at("link").dwFileAttributes, 0u) << "a link is its own file-like record";
  EXPECT_EQ(records.at("link").nFileSize, 3u) << "the link's own size, not its target's";
  EXPECT_EQ(records.at("pipe").dwFileAttributes, kFileAttrSystem);
}

TEST(DirReader, NameThatVanishesBeforeItsRecordIsSkipped) {
  TempDir dir;
  for (const char* name : {"a", "b", "c", "d"}) WriteFile(dir / name, "");
  DirReader reader;
  ASSERT_TRUE(reader.Open(dir.path()));
  DirRecord record;
  // All names are read at the first Next while each record is read per call, so once the other
  // three are deleted Next finds no further record and ends.
  ASSERT_TRUE(reader.Next(record));  // the names are read now; the others vanish
  const std::string kept(record.cFileName);
  for (const char* name : {"a", "b", "c", "d"}) {
    if (kept == name) continue;
    ASSERT_EQ(::unlink((dir / name).c_str()), 0);
  }
  EXPECT_FALSE(reader.Next(record));
}

TEST(DirReader, FolderThatCannotBeListedFailsToOpen) {
  TempDir dir;
  DirReader reader;
  // Paths to open end in a slash; a missing folder and a regular file used as a folder must both
  // fail.
  EXPECT_FALSE(reader.Open(dir / "missing/"));
  WriteFile(dir / "file", "");
  EXPECT_FALSE(reader.Open(dir / "file/"));
}

TEST(DirReader, OwnRecordOfAFolderAndOfTheFileSystemRoot) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / ".secret").c_str(), 0755), 0);
  DirRecord record;
  ASSERT_TRUE(ReadOwnRecord(dir / ".secret/", record));
  EXPECT_EQ(record.dwFileAttributes, kFileAttrDirectory | kFileAttrHidden);
  // The file system root is read the same way: it must come back as a directory with a nonzero
  // write time.
  ASSERT_TRUE(ReadOwnRecord("/", record));
  EXPECT_TRUE(record.IsDirectory());
  EXPECT_NE(record.ftLastWriteTime, 0u);
}

}  // namespace
}  // namespace veskaro::platform
