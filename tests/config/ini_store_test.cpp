/*
 * Tests IniStore, which reads and writes one settings file of bracketed sections and key=value
 * lines in a chosen code page. Each test writes raw bytes with WriteFile and builds a store on
 * that path. It then checks the values read back, or the exact bytes left on disk through
 * ReadFile. The cases fix the lookup rules, the 4095-byte value limit and where writes land. They
 * also check that a failed write leaves the old file and no temporary files.
 */
#include "config/ini_store.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace veskaro::config {
namespace {

using platform::CodePage;
using test::ReadFile;
using test::FolderEntries;
using test::TempDir;
using test::WriteFile;

class IniStoreTest : public ::testing::Test {
 protected:
  // Writes the bytes first, so the store is built on an existing file; the code page is Shift-JIS
  // unless a test asks for another.
  IniStore StoreWith(std::string_view bytes, CodePage page = CodePage::kShiftJis) {
    WriteFile(path_, bytes);
    return IniStore(path_, page);
  }
  TempDir dir_;
  // Declared after dir_, so dir_ is already constructed when this initializer uses it.
  std::string path_ = dir_ / "veskaro.ini";
};

struct StringCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  std::string expected;
};

TEST_F(IniStoreTest, ReadsStringsAsTheProfileFunctionsDo) {
  // These cases fix the lookup rules. Names match in any letter case, and blanks around names and
  // values are dropped. One pair of matching quotes is removed. The first copy of a key or section
  // wins, and a key found only in a later duplicate section is not seen. Lines before any heading,
  // lines without '=' and a heading without ']' are skipped, and NUL bytes stay inside a value. A
  // byte that follows a lead byte is never case-folded.
  const std::vector<StringCase> cases = {
      {"other letter case", "[LOG]\r\nautostart=abc\r\n", "Log", "AutoStart", "abc"},
      {"missing key gives the default", "[Log]\r\nOther=1\r\n", "Log", "AutoStart", "<default>"},
      {"missing section gives the default", "[Log]\r\nAutoStart=1\r\n", "OutInfo", "AutoStart", "<default>"},
      {"blanks around name and value", "  [ Log ]  \r\n  AutoStart  =   a b  \t\r\n", "Log", "AutoStart", "a b"},
      {"double quotes", "[s]\r\nk=  \"  quoted  \"  \r\n", "s", "k", "  quoted  "},
      {"single quotes", "[s]\r\nk='x'\r\n", "s", "k", "x"},
      {"only one pair of quotes", "[s]\r\nk=\"\"x\"\"\r\n", "s", "k", "\"x\""},
      {"unmatched quotes stay", "[s]\r\nk=\"x'\r\n", "s", "k", "\"x'"},
      {"a lone quote stays", "[s]\r\nk=\"\r\n", "s", "k", "\""},
      {"empty value", "[s]\r\nk=\r\n", "s", "k", ""},
      {"value holds an equals sign", "[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
      {"first of duplicated keys", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1"},
      {"first of duplicated sections", "[s]\r\nk=1\r\n[S]\r\nk=2\r\nonly=3\r\n", "s", "k", "1"},
      {"key only in a duplicated section is not seen", "[s]\r\nk=1\r\n[S]\r\nonly=3\r\n", "s", "only",
       "<default>"},
      {"key before any section is ignored", "k=1\r\n[s]\r\n", "s", "k", "<default>"},
      {"no final line end", "[s]\r\nk=last", "s", "k", "last"},
      {"LF line ends", "[s]\nk=v\n", "s", "k", "v"},
      {"heading without closing bracket is no heading", "[s]\r\n[t\r\nk=v\r\n", "s", "k", "v"},
      {"line without equals sign is ignored", "[s]\r\njunk\r\nk=v\r\n", "s", "k", "v"},
      {"NUL bytes inside a value", std::string("[s]\r\nk=a\0b\r\n", 11), "s", "k", std::string("a\0b", 3)},
      {"Shift-JIS value", "[s]\r\nk=\x93\xfa\x96\x7b\r\n", "s", "k", "日本"},
      {"Shift-JIS trail byte is not folded", "[s]\r\n\x83\x61=x\r\n", "s", "ア", "<default>"},
      {"Shift-JIS names", "[\x93\xfa]\r\n\x83\x41=x\r\n", "日", "ア", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IniStore store = StoreWith(c.file);
    EXPECT_EQ(store.ReadString(c.section, c.key, "<default>"), c.expected);
  }
}

struct IntCase {
  const char* value;
  std::int32_t expected;
};

TEST_F(IniStoreTest, ReadsTheLeadingDecimalNumber) {
  // A value reads as an optional minus sign plus its leading digits, after trimming and unquoting.
  // A plus sign or no digit gives 0, not the default. Digits past 32 bits wrap: 3000000000 keeps
  // its bits and reads as -1294967296.
  const std::vector<IntCase> cases = {
      {"42", 42},       {"-7", -7},          {"  13  ", 13},         {"12abc", 12},
      {"abc", 0},       {"", 0},             {"+5", 0},              {"-", 0},
      {"\"9\"", 9},     {"1.5", 1},          {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
      // Beyond 32 bits the digits wrap, so an unsigned low half keeps its bits.
      {"4294967295", -1}, {"3000000000", static_cast<std::int32_t>(3000000000u)},
      {"99999999999999999999", static_cast<std::int32_t>(1661992959u)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    IniStore store = StoreWith(std::string("[s]\r\nk=") + c.value + "\r\n");
    // The names are asked in upper case against a lower-case file, which also checks lookup in any
    // case.
    EXPECT_EQ(store.ReadInt("S", "K", 77), c.expected);
  }
  // Only a missing key or a missing file gives the default, here 77 or -3.
  IniStore store = StoreWith("[s]\r\n");
  EXPECT_EQ(store.ReadInt("s", "k", 77), 77);
  EXPECT_EQ(IniStore(dir_ / "missing.ini", CodePage::kShiftJis).ReadInt("s", "k", -3), -3);
}

TEST_F(IniStoreTest, CutsLongValuesAt4095BytesOfTheFile) {
  // The cut is counted in file bytes: 5000 letters come back as 4095.
  IniStore store = StoreWith("[s]\r\nk=" + std::string(5000, 'a') + "\r\n");
  EXPECT_EQ(store.ReadString("s", "k", ""), std::string(4095, 'a'));

  // A double-byte character across the limit is not split into a stray lead byte.
  std::string value(4094, 'a');
  // After 4094 letters, the 4095th byte would be a lead byte on its own, so the result stops at
  // 4094. With one more letter in front, 4095 letters fit and every pair lies past the limit.
  for (int i = 0; i < 10; ++i) value += "\x93\xfa";
  store = StoreWith("[s]\r\nk=" + value + "\r\n");
  EXPECT_EQ(store.ReadString("s", "k", ""), std::string(4094, 'a'));
  store = StoreWith("[s]\r\nk=a" + value + "\r\n");
  EXPECT_EQ(store.ReadString("s", "k", ""), "a" + std::string(4094, 'a'));

  // In UTF-8 the three-byte character would take bytes 4095 to 4097, so it is dropped whole and
  // 4094 letters remain.
  std::string utf8(4094, 'a');
  utf8 += "日本";
  store = StoreWith("[s]\r\nk=" + utf8 + "\r\n", CodePage::kUtf8);
  EXPECT_EQ(store.ReadString("s", "k", ""), std::string(4094, 'a'));
}

struct WriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

TEST_F(IniStoreTest, WritesInPlaceOrAppends) {
  // A replaced line is rewritten as name=value without blanks, keeping the file's spelling of the
  // names. A new key goes after the last key of the first matching section, before any blank
  // lines. A new section goes at the end, with a CR LF added first if the file lacks one. New
  // lines end in CR LF, but a replaced last line keeps its missing line end. CR, LF and unmappable
  // characters each become ?.
  const std::vector<WriteCase> cases = {
      {"missing file is created", "", "Log", "AutoStart", "1", "[Log]\r\nAutoStart=1\r\n"},
      {"replaced in place, spelling of the file kept", "[log]\r\nautostart=0\r\nX=1\r\n", "Log", "AutoStart",
       "1", "[log]\r\nautostart=1\r\nX=1\r\n"},
      {"blanks of a replaced line go", "[s]\r\n  k = old  \r\nx=1\r\n", "s", "k", "new", "[s]\r\nk=new\r\nx=1\r\n"},
      {"new key at the end of its section", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", "A", "z", "3",
       "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
      {"new key in an empty section", "[a]\r\n[b]\r\n", "a", "z", "3", "[a]\r\nz=3\r\n[b]\r\n"},
      {"new key in the first of duplicated sections", "[a]\r\nx=1\r\n[A]\r\ny=2\r\n", "a", "z", "3",
       "[a]\r\nx=1\r\nz=3\r\n[A]\r\ny=2\r\n"},
      {"new section at the end of the file", "[a]\r\nx=1\r\n", "b", "y", "2", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
      {"no final line end before a new section", "[a]\r\nx=1", "b", "y", "2", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
      {"no final line end before a new key", "[a]\r\nx=1", "a", "y", "2", "[a]\r\nx=1\r\ny=2\r\n"},
      {"no final line end on a replaced key", "[a]\r\nx=1", "a", "x", "2", "[a]\r\nx=2"},
      {"LF lines are kept", "[a]\nx=1\n", "a", "y", "2", "[a]\nx=1\ny=2\r\n"},
      {"a value is written as it is", "", "s", "sComment", "  \"quoted\"  ", "[s]\r\nsComment=  \"quoted\"  \r\n"},
      {"a line end in a value cannot open a line", "", "s", "k", "a\r\n[AutoExec]\nb", "[s]\r\nk=a??[AutoExec]?b\r\n"},
      {"Shift-JIS in the file", "", "s", "k", "日本語", "[s]\r\nk=\x93\xfa\x96\x7b\x8c\xea\r\n"},
      {"unmappable character becomes ?", "", "s", "k", "a😀b", "[s]\r\nk=a?b\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed on every pass, so an empty before means no file at all.
    unlink(path_.c_str());
    if (!c.before.empty()) WriteFile(path_, c.before);
    IniStore store(path_, CodePage::kShiftJis);
    ASSERT_TRUE(store.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(ReadFile(path_), c.after);
  }
}

TEST_F(IniStoreTest, WritesIntegersAndReadsBackWhatItWrote) {
  IniStore store(path_, CodePage::kShiftJis);
  ASSERT_TRUE(store.WriteInt("Log", "tAutoStartLow", -1234567890));
  // A number wider than 32 bits is written with all of its digits.
  ASSERT_TRUE(store.WriteInt("Log", "Big", 5000000000));
  ASSERT_TRUE(store.WriteString("Folder", "SearchFolder", "/データ/"));
  EXPECT_EQ(store.ReadInt("log", "TAUTOSTARTLOW", 0), -1234567890);
  EXPECT_EQ(store.ReadString("folder", "searchfolder", ""), "/データ/");
  EXPECT_EQ(ReadFile(path_),
            "[Log]\r\ntAutoStartLow=-1234567890\r\nBig=5000000000\r\n[Folder]\r\nSearchFolder=/\x83\x66\x81\x5b\x83\x5e/\r\n");
}

TEST_F(IniStoreTest, Utf8CodePageKeepsTheBytes) {
  IniStore store(path_, CodePage::kUtf8);
  ASSERT_TRUE(store.WriteString("s", "k", "日本😀"));
  EXPECT_EQ(ReadFile(path_), "[s]\r\nk=日本😀\r\n");
  EXPECT_EQ(store.ReadString("s", "k", ""), "日本😀");
  // The same file read as Shift-JIS gives other characters but no failure.
  IniStore other(path_, CodePage::kShiftJis);
  // Only checks that reading in the wrong code page still returns something.
  EXPECT_NE(other.ReadString("s", "k", ""), "");
}

TEST_F(IniStoreTest, DeletesEveryCopyOfASection) {
  // Both copies of the section are removed, in either letter case, together with the blank line
  // after the first copy.
  IniStore store = StoreWith("[a]\r\nx=1\r\n[MostRecentlyUsed]\r\nFolder1=/x/\r\n\r\n[b]\r\ny=2\r\n"
                             "[mostrecentlyused]\r\nFolder1=/old/\r\n");
  ASSERT_TRUE(store.DeleteSection("MostRecentlyUsed"));
  EXPECT_EQ(ReadFile(path_), "[a]\r\nx=1\r\n[b]\r\ny=2\r\n");
  EXPECT_EQ(store.ReadString("MostRecentlyUsed", "Folder1", "none"), "none");
  // Deleting a section that is not there still succeeds and leaves the bytes unchanged.
  ASSERT_TRUE(store.DeleteSection("nothing"));
  EXPECT_EQ(ReadFile(path_), "[a]\r\nx=1\r\n[b]\r\ny=2\r\n");
  // A section written after its deletion is appended at the end, not put back where it was.
  ASSERT_TRUE(store.WriteString("MostRecentlyUsed", "Folder1", "/y/"));
  EXPECT_EQ(ReadFile(path_), "[a]\r\nx=1\r\n[b]\r\ny=2\r\n[MostRecentlyUsed]\r\nFolder1=/y/\r\n");
}

TEST_F(IniStoreTest, SeesChangesMadeByOthers) {
  IniStore store = StoreWith("[s]\r\nk=1\r\n");
  EXPECT_EQ(store.ReadInt("s", "k", 0), 1);
  IniStore other(path_, CodePage::kShiftJis);
  ASSERT_TRUE(other.WriteString("s", "k", "2"));
  // store sees the write made through other, so each read goes to the file.
  EXPECT_EQ(store.ReadInt("s", "k", 0), 2);
  ASSERT_TRUE(store.WriteString("s", "j", "3"));
  EXPECT_EQ(ReadFile(path_), "[s]\r\nk=2\r\nj=3\r\n");
}

TEST_F(IniStoreTest, ReplacesTheFileWithoutLeavingTemporaryFiles) {
  IniStore store(path_, CodePage::kShiftJis);
  // Twenty writes spread over five keys, plus a delete, each replace the file, and only
  // veskaro.ini may remain afterwards.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(store.WriteInt("s", "k" + std::to_string(i % 5), i));
  ASSERT_TRUE(store.DeleteSection("s"));
  EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"veskaro.ini"});
}

TEST_F(IniStoreTest, FailedWriteKeepsTheOldFile) {
  const std::string old = "[s]\r\nk=old\r\n";
  IniStore store = StoreWith(old);
  // A full disk, as far as this process is concerned: files may not grow beyond 16 bytes.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // The old file is 12 bytes; the new one, with 100 x's, is well over 16.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = store.WriteString("s", "k", std::string(100, 'x'));
  // Both limits are restored before any expectation, so a failure cannot leave them set for later
  // tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(path_), old);
  EXPECT_EQ(store.ReadString("s", "k", ""), "old");
  EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"veskaro.ini"});
}

TEST_F(IniStoreTest, WriteFailsWhereNoFileCanBeCreated) {
  // Three paths where no file can be created: under a regular file, in a missing folder, and on a
  // folder itself. Reads there give the default.
  WriteFile(dir_ / "plain", "not a folder");
  IniStore underFile(dir_ / "plain/veskaro.ini", CodePage::kShiftJis);
  EXPECT_FALSE(underFile.WriteString("s", "k", "v"));
  EXPECT_EQ(underFile.ReadString("s", "k", "default"), "default");
  IniStore noFolder(dir_ / "missing/veskaro.ini", CodePage::kShiftJis);
  EXPECT_FALSE(noFolder.WriteInt("s", "k", 1));
  test::MakeFolder(dir_ / "folder.ini");
  IniStore folder(dir_ / "folder.ini", CodePage::kShiftJis);
  EXPECT_FALSE(folder.WriteInt("s", "k", 1));
  EXPECT_EQ(folder.ReadInt("s", "k", 5), 5);
}

TEST_F(IniStoreTest, ReadOnlyFileIsNotReplaced) {
  const std::string old = "[s]\r\nk=1\r\n";
  IniStore store = StoreWith(old);
  // While the file is 0444, both the write and the section delete must fail and the bytes must
  // stay as they were.
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  EXPECT_FALSE(store.WriteInt("s", "k", 2));
  EXPECT_FALSE(store.DeleteSection("s"));
  EXPECT_EQ(ReadFile(path_), old);
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  ASSERT_TRUE(store.WriteInt("s", "k", 2));
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the replacement keeps the file's permissions
}

TEST_F(IniStoreTest, WritesThroughASymbolicLink) {
  WriteFile(dir_ / "real.ini", "[s]\r\nk=1\r\n");
  // The link target is relative, so it resolves inside dir_.
  ASSERT_EQ(symlink("real.ini", path_.c_str()), 0);
  IniStore store(path_, CodePage::kShiftJis);
  ASSERT_TRUE(store.WriteInt("s", "k", 2));
  EXPECT_EQ(ReadFile(dir_ / "real.ini"), "[s]\r\nk=2\r\n");
  // One byte is kept free so the buffer stays NUL-terminated for EXPECT_STREQ.
  char target[64] = {};
  EXPECT_GT(readlink(path_.c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "real.ini");
}

TEST_F(IniStoreTest, DamagedFilesLoadAndStayWritable) {
  std::string junk;
  // Keeping the low byte of i times a fixed number gives the same 4096 bytes on every run.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) & 0xFF);
  // The megabyte line and heading exceed the read limit, the heading is never closed, and one file
  // ends on a lone lead byte.
  const std::vector<std::pair<const char*, std::string>> files = {
      {"binary junk", junk},
      {"NUL bytes", std::string("\0\0[s]\0\r\nk=\0\r\n\0", 14)},
      {"megabyte line", "[s]\r\nk=" + std::string(3 << 20, 'x')},
      {"megabyte heading", "[" + std::string(1 << 20, 's')},
      {"lone lead byte at the end", "[s]\r\nk=\x93"},
      {"only line ends", std::string(1000, '\n')},
      {"only CRs", std::string(1000, '\r')},
      {"brackets only", "[]\r\n[\r\n]\r\n=\r\n[[]]\r\n"},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    IniStore store = StoreWith(bytes);
    (void)store.ReadString("s", "k", "");
    (void)store.ReadInt("s", "k", 0);
    // The read results are not checked here. Each damaged file must then accept a write, return
    // it, and drop the section again.
    ASSERT_TRUE(store.WriteString("Log", "AutoStart", "1"));
    EXPECT_EQ(store.ReadInt("Log", "AutoStart", 0), 1);
    ASSERT_TRUE(store.DeleteSection("Log"));
    EXPECT_EQ(store.ReadInt("Log", "AutoStart", 5), 5);
  }
}

}  // namespace
}  // namespace veskaro::config
