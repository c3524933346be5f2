/*
 * Checks the list writer end to end: ListWriter::WriteListFile turns an entry tree into CSV or
 * padded text, named by the settings and placed in a temporary folder. The fixture builds a
 * ScanContext around shared RunState and recorded events, with a fixed clock, and reads the
 * written bytes back from the path the writer left in state.sCSVFile. The tests cover the line
 * layout, quoting, stopping early, failed writes that keep only whole lines, a file that cannot be
 * created or is locked, golden files of every column, and a real scan of a folder on disk.
 */
#include "output/list_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "lnk_builder.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"
#include "tree_builder.h"

namespace veskaro::output {
namespace {

using test::Record;
using test::TreeBuilder;
using test::WriteFile;
using test::ReadFile;
using platform::CodePage;

// The fixed clock that every context returns, so the "Time:" line and date stamps do not change
// between runs.
constexpr std::int64_t kMoment = 1709590089;  // 2024-03-05 07:08:09 in Tokyo
constexpr std::uint8_t kDir = scan::kAttrDirectory;
constexpr std::uint8_t kArc = scan::kAttrArchive;

using test::RecordingEvents;

// Clears the two columns that would otherwise appear, so the header holds only FolderName and
// FileName, as the CsvVariants test shows.
config::AppSettings NoColumns() {
  config::AppSettings s;
  s.FileSize = 0;
  s.LastWriteTime = 0;
  return s;
}

class ListWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
  }

  // Writes the list file of tree into the temporary folder; returns its bytes.
  std::string Write(scan::EntryTree& tree, const config::AppSettings& settings, WriteCall call = {},
                    std::size_t buffer = ListOutput::kDefaultCapacity) {
    // The program folder "/nowhere/" is never used here, because the settings default to another
    // folder choice; the result is kept for the tests to check.
    scan::ScanContext context{settings, state, events, "/nowhere/", [] { return kMoment; }};
    ListWriter writer(std::move(call), buffer);
    result = writer.WriteListFile(dir.path(), tree, context);
    // Reads back whatever path the writer recorded, so a test also sees where the file went.
    return ReadFile(state.sCSVFile);
  }

  // The example of a search folder /Data/ with a.txt and Sub/b.doc.
  void BuildExample(scan::EntryTree& tree) {
    TreeBuilder b(tree, "/Data/", Record(kDir));
    b.File(b.root(), "a.txt", Record(kArc, 10));
    const auto sub = b.Folder(b.root(), "Sub", Record(kDir));
    b.File(sub, "b.doc", Record(kArc, 5000));
    b.Finish();
  }

  // DriveName 0 drops the leading "/", which is why folders print as "Data/".
  config::AppSettings ExampleSettings() {
    config::AppSettings s = NoColumns();
    s.FileSize = s.DiskSize = s.IncludeFiles = s.Attributes = s.bExecTime = 1;
    s.FolderInfo = s.FolderLine = s.FileLine = s.FileExtAdd = 1;
    s.DriveName = 0;
    return s;
  }

  test::TempDir dir;
  scan::RunState state;
  RecordingEvents events;
  bool result = false;
};

TEST_F(ListWriterTest, CsvExample) {
  scan::EntryTree tree;
  BuildExample(tree);
  const std::string bytes = Write(tree, ExampleSettings());
  EXPECT_TRUE(result);
  EXPECT_EQ(state.sCSVFile, dir / "Kelmora.csv");
  // Disk sizes round up to 4096-byte units: 10 → 4096 and 5000 → 8192, and a folder line sums
  // everything below it: 4096 + 8192 = 12288, with IncludeFiles counting files in subfolders too.
  EXPECT_EQ(bytes,
            "Time:2024/03/05_07:08:09\r\n"
            "FolderName,FileName,FileSize,DiskSize,IncludeFiles,Attributes\r\n"
            "\"Data/\",\"\",,12288,2,\"____D\"\r\n"
            "\"Data/\",\"a.txt\",10,4096,,\"__A__\"\r\n"
            "\"Data/Sub/\",\"\",,8192,1,\"____D\"\r\n"
            "\"Data/Sub/\",\"b.doc\",5000,8192,,\"__A__\"\r\n");
  // The root folder is not counted, so only Sub counts as a folder.
  EXPECT_EQ(state.nFileCount, 2u);
  EXPECT_EQ(state.nFolderCount, 1u);
  EXPECT_TRUE(events.messages.empty());
  EXPECT_FALSE(state.bListWriteFailed);
}

TEST_F(ListWriterTest, TreeNameExampleAndPadding) {
  scan::EntryTree tree;
  TreeBuilder b(tree, "/Data/", Record(kDir));
  b.File(b.root(), "a.txt", Record(kArc, 1));
  const auto sub1 = b.Folder(b.root(), "Sub1", Record(kDir));
  b.File(sub1, "b.txt", Record(kArc, 1));
  const auto deep = b.Folder(sub1, "Deep", Record(kDir));
  b.File(deep, "c.txt", Record(kArc, 1));
  const auto sub2 = b.Folder(b.root(), "Sub2", Record(kDir));
  b.File(sub2, "d.txt", Record(kArc, 1));
  b.Finish();
  config::AppSettings s = NoColumns();
  s.iOutputType = 1;
  s.FileSize = 1;
  // In the text style each name is padded to the 20-column name width, and FileSize is
  // right-aligned to the 8 columns of its header.
  EXPECT_EQ(Write(tree, s),
            "Folder and File Name,FileSize\r\n"
            "/Data/\r\n"
            "                    ,        \r\n"
            "  -a.txt            ,       1\r\n"
            "  +Sub1/            ,        \r\n"
            "  | -b.txt          ,       1\r\n"
            "  | +Deep/          ,        \r\n"
            "  |   -c.txt        ,       1\r\n"
            "  +Sub2/            ,        \r\n"
            "    -d.txt          ,       1\r\n");
  EXPECT_EQ(state.sCSVFile, dir / "Kelmora.txt");
  // Without the root prefix every name loses its first character; the root path line stays.
  s.DriveName = 0;
  s.FolderLine = 0;
  EXPECT_EQ(Write(tree, s),
            "Folder and File Name,FileSize\r\n"
            "/Data/\r\n"
            " -a.txt            ,       1\r\n"
            " | -b.txt          ,       1\r\n"
            " |   -c.txt        ,       1\r\n"
            "   -d.txt          ,       1\r\n");
}

TEST_F(ListWriterTest, CsvVariants) {
  scan::EntryTree tree;
  TreeBuilder b(tree, "/", Record(kDir));
  b.File(b.root(), "report.final.doc", Record(kArc, 1));
  b.File(b.root(), "Makefile", Record(kArc, 1));
  b.File(b.root(), ".profile", Record(kArc, 1));
  b.Finish();
  config::AppSettings s = NoColumns();
  s.FolderInfo = 1;
  // FileExtAdd is on by default here, so every name keeps its extension.
  EXPECT_EQ(Write(tree, s),
            "FolderName,FileName\r\n\"/\",\"\"\r\n\"/\",\"report.final.doc\"\r\n\"/\",\"Makefile\"\r\n"
            "\"/\",\".profile\"\r\n");
  s.FileExtAdd = 0;
  s.DriveName = 0;
  s.bComment = 1;
  s.sComment = "note, \"quoted\"";
  s.bExecTime = 1;
  // Without the extension only the last one is cut: "report.final.doc" becomes "report.final" and
  // ".profile" becomes empty; the comment line is written as it is, without quoting.
  EXPECT_EQ(Write(tree, s),
            "note, \"quoted\"\r\nTime:2024/03/05_07:08:09\r\nFolderName,FileName\r\n\"\",\"\"\r\n"
            "\"\",\"report.final\"\r\n\"\",\"Makefile\"\r\n\"\",\"\"\r\n");
  s.sComment.clear();
  s.bExecTime = 0;
  s.FolderInfo = 0;
  s.FolderLine = 0;
  s.FileLine = 0;
  // The counter is shared across the writes above, so it is reset before checking that a write
  // with no lines counts nothing.
  state.nFileCount = 0;
  // With an empty comment the comment line is still written, as a bare line end before the header.
  EXPECT_EQ(Write(tree, s), "\r\nFolderName,FileName\r\n");
  EXPECT_EQ(state.nFileCount, 0u);
}

TEST_F(ListWriterTest, QuotesInsideQuotedTextsAreDoubled) {
  scan::EntryTree tree;
  TreeBuilder b(tree, "/a\"b/", Record(kDir));
  b.File(b.root(), "say \"hi\".txt", Record(kArc, 1), "type \"x\"");
  b.Finish();
  config::AppSettings s = NoColumns();
  s.FolderInfo = 1;
  s.FileType = 1;
  // A quote inside any quoted field, folder, name or type alike, is written twice.
  EXPECT_EQ(Write(tree, s),
            "FolderName,FileName,FileType\r\n\"/a\"\"b/\",\"\",\"\"\r\n"
            "\"/a\"\"b/\",\"say \"\"hi\"\".txt\",\"type \"\"x\"\"\"\r\n");
}

TEST_F(ListWriterTest, StopEndsAfterTheCurrentLine) {
  scan::EntryTree tree;
  BuildExample(tree);
  // The stop flag is set before writing starts.
  state.bStop = 1;
  const std::string bytes = Write(tree, ExampleSettings());
  EXPECT_FALSE(result);
  // The root line and the first file line are still written before the writer stops and returns
  // false.
  EXPECT_EQ(bytes,
            "Time:2024/03/05_07:08:09\r\n"
            "FolderName,FileName,FileSize,DiskSize,IncludeFiles,Attributes\r\n"
            "\"Data/\",\"\",,12288,2,\"____D\"\r\n"
            "\"Data/\",\"a.txt\",10,4096,,\"__A__\"\r\n");
  EXPECT_EQ(state.nFileCount, 1u);
  EXPECT_EQ(state.nFolderCount, 0u);
  EXPECT_TRUE(events.messages.empty());
  // Stopping is neither a write failure nor a reason for a message.
  EXPECT_FALSE(state.bListWriteFailed);
}

TEST_F(ListWriterTest, FailedWriteKeepsWholeLinesAndIsReported) {
  scan::EntryTree tree;
  BuildExample(tree);
  const std::string full = Write(tree, ExampleSettings());
  // Budgets from nothing to one byte short of the full output; at the last one only the final line
  // is lost.
  for (std::size_t allowed : {std::size_t{0}, std::size_t{7}, std::size_t{64}, std::size_t{100}, full.size() - 1}) {
    state.bListWriteFailed = false;
    events.messages.clear();
    std::size_t written = 0;
    // A disk that fills up: a short write, then ENOSPC.
    WriteCall diskFull = [&](int fd, const void* data, std::size_t size) -> ssize_t {
      // Once the budget is used up every call fails as a full disk would.
      if (written >= allowed) {
        errno = ENOSPC;
        return -1;
      }
      // Writes are cut short to the bytes left, so the writer must cope with partial writes before
      // the failure.
      const std::size_t n = std::min(size, allowed - written);
      written += n;
      return ::write(fd, data, n);
    };
    // The 48-byte buffer forces many flushes, so failures fall in the middle of lines.
    const std::string bytes = Write(tree, ExampleSettings(), diskFull, 48);
    EXPECT_FALSE(result) << allowed;
    EXPECT_TRUE(state.bListWriteFailed) << allowed;
    ASSERT_EQ(events.messages.size(), 1u) << allowed;
    EXPECT_EQ(events.messages[0], "出力ファイル\n" + dir / "Kelmora.csv" + "\nへの書き込みに失敗しました。");
    EXPECT_LE(bytes.size(), allowed);
    // What reaches disk is always a prefix of the full output that ends at a line end.
    EXPECT_EQ(full.substr(0, bytes.size()), bytes) << allowed;
    EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n")) << allowed;
    // The loss is at most the line in progress, which is shorter than 80 bytes in this output.
    EXPECT_GT(bytes.size() + 80, allowed) << "only the line in progress is lost";
  }
}

TEST_F(ListWriterTest, FileThatCannotBeCreated) {
  scan::EntryTree tree;
  BuildExample(tree);
  // A plain file stands where the folder should be, so creating a file under it must fail.
  WriteFile(dir / "plain", "x");
  const config::AppSettings s = ExampleSettings();
  scan::ScanContext context{s, state, events, "", [] { return kMoment; }};
  ListWriter writer;
  EXPECT_FALSE(writer.WriteListFile(dir / "plain/", tree, context));
  // The path is recorded in state even when the file cannot be created.
  EXPECT_EQ(state.sCSVFile, dir / "plain/Kelmora.csv");
  ASSERT_EQ(events.messages.size(), 1u);
  EXPECT_EQ(events.messages[0], "出力ファイル\n" + dir / "plain/Kelmora.csv" + "\nを作成できません。");
  EXPECT_TRUE(state.bListWriteFailed);

  // A list file held by another writer is not truncated under it.
  WriteFile(dir / "Kelmora.csv", "held\r\n");
  const int fd = open((dir / "Kelmora.csv").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  events.messages.clear();
  // The same writer and state are reused; the failure flag is already set from the step above.
  EXPECT_FALSE(writer.WriteListFile(dir.path(), tree, context));
  EXPECT_EQ(ReadFile(dir / "Kelmora.csv"), "held\r\n");
  EXPECT_EQ(events.messages.size(), 1u);
  close(fd);
}

// The fixture of the golden files: every kind of line, shortcuts made on disk.
class GoldenTest : public ListWriterTest {
 protected:
  // The variable holds the temporary folder's path, so the shortcut whose target starts with
  // %VESKARO_GOLDEN_DIR% expands to a file that exists; the other shortcuts point to missing or
  // non-ASCII targets, and the two symbolic links are one live and one dangling.
  void SetUp() override {
    ListWriterTest::SetUp();
    setenv("VESKARO_GOLDEN_DIR", dir.path().c_str(), 1);
    WriteFile(dir / "app.exe", "x");
    WriteFile(dir / "args.lnk", test::BuildLnk({dir / "app.exe", "-v --name=\"a b\"", ""}));
    WriteFile(dir / "env.lnk", test::BuildLnk({"C:\\ignored.exe", "", "%VESKARO_GOLDEN_DIR%app.exe"}));
    WriteFile(dir / "missing.lnk", test::BuildLnk({"C:\\Tools\\app.exe", "-v", ""}));
    WriteFile(dir / "日本語.lnk", test::BuildLnk({"C:\\データ\\報告.txt", "引数", ""}));
    WriteFile(dir / "site.url", "[InternetShortcut]\r\nURL=https://example.com/?q=1,2\r\n");
    ASSERT_EQ(symlink("app.exe", (dir / "link-to-app").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.txt", (dir / "dangling").c_str()), 0);
  }
  // The variable is removed so it does not reach the tests that follow.
  void TearDown() override { unsetenv("VESKARO_GOLDEN_DIR"); }

  // Some entries get a zero creation or write time so "(unknown)" appears; the two streams, one EA
  // and one alternate data, add stream lines.
  void Build(scan::EntryTree& tree) {
    const platform::FileTime written = platform::FileTimeFromUnix(1709590089, 0);
    const platform::FileTime made = platform::FileTimeFromUnix(1206975605, 0);
    TreeBuilder b(tree, dir.path(), Record(kDir, 0, written, made));
    tree[b.root()].typeName = tree.InternTypeName("Folder");
    const auto root = b.root();
    b.Stream(root, root, ":t", scan::kStreamEaData, 3);
    b.File(root, ".hidden", Record(scan::kAttrHidden | kArc, 1, written, made));
    const auto a = b.File(root, "a.txt", Record(kArc, 10, written, made), "テキスト ドキュメント");
    b.Stream(root, a, "a.txt:Zone.Identifier", scan::kStreamAlternateData, 26);
    b.File(root, "app.exe", Record(scan::kAttrReadOnly | kArc, 1, written, made), "Application");
    b.File(root, "args.lnk", Record(kArc, 120, written, made), "Shortcut");
    b.File(root, "dangling", Record(kArc, 11, written, made));
    b.File(root, "env.lnk", Record(kArc, 900, written, made), "Shortcut");
    b.File(root, "link-to-app", Record(kArc, 7, written, made));
    b.File(root, "missing.lnk", Record(kArc, 110, written, made), "Shortcut");
    b.File(root, "say \"hi\".txt", Record(kArc, 0, written, 0), "テキスト ドキュメント");
    b.File(root, "site.url", Record(kArc, 50, written, made), "Internet Shortcut");
    b.File(root, "日本語.lnk", Record(kArc, 130, written, made), "Shortcut");
    b.File(root, "ＡＢＣ報告書.doc", Record(kArc, 5000, written, made), "Word 文書");
    const auto cache = b.Folder(root, ".cache", Record(scan::kAttrHidden | kDir, 0, written, made), "Folder");
    b.File(cache, "x.bin", Record(scan::kAttrSystem | kArc, 4096, written, made));
    const auto sub = b.Folder(root, "サブ", Record(kDir, 0, written, 0), "Folder");
    b.File(sub, "b.doc", Record(kArc, 5000, 0, made), "Word 文書");
    const auto deep = b.Folder(sub, "深い階層", Record(kDir, 0, written, made), "Folder");
    b.File(deep, "c.txt", Record(kArc, 4294967296ULL, written, made), "テキスト ドキュメント");
    b.Finish();
  }

  // Turns on every column and every kind of line, with a comment that needs quoting.
  config::AppSettings AllColumns(int outputType, CodePage page) {
    config::AppSettings s;
    s.FileSize = s.DiskSize = s.IncludeFolders = s.IncludeFiles = s.FileType = 1;
    s.LastWriteTime = s.CreationTime = s.Attributes = s.bLinkTo = 1;
    s.bComment = 1;
    s.sComment = "Golden list, \"every\" column";
    s.bExecTime = 1;
    s.FolderInfo = s.FileExtAdd = s.FolderLine = s.FileLine = s.DriveName = 1;
    s.iOutputType = outputType;
    s.CodePage = page;
    return s;
  }

  void Compare(const std::string& goldenName, std::string bytes) {
    // The temporary folder's path is the only text that changes from run to run.
    for (std::size_t at; (at = bytes.find(dir.path())) != std::string::npos;)
      bytes.replace(at, dir.path().size(), "/golden/");
    const std::string golden = std::string(VESKARO_SOURCE_DIR) + "/tests/output/golden/" + goldenName;
    // With VESKARO_UPDATE_GOLDEN set, the golden file is rewritten from this run before the
    // comparison, so the test then passes.
    if (std::getenv("VESKARO_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << bytes;
    EXPECT_EQ(bytes, ReadFile(golden)) << goldenName;
  }
};

TEST_F(GoldenTest, BothStylesInBothCodePages) {
  struct Case {
    int outputType;
    CodePage page;
    const char* golden;
  } cases[] = {
      {0, CodePage::kShiftJis, "all_columns_932.csv"},
      {1, CodePage::kShiftJis, "all_columns_932.txt"},
      {0, CodePage::kUtf8, "all_columns_65001.csv"},
      {1, CodePage::kUtf8, "all_columns_65001.txt"},
  };
  for (const Case& c : cases) {
    scan::EntryTree tree;
    Build(tree);
    Compare(c.golden, Write(tree, AllColumns(c.outputType, c.page)));
    EXPECT_TRUE(result) << c.golden;
    // 15 files plus the two streams count as 17; the three subfolders are counted, but the root is
    // not.
    EXPECT_EQ(state.nFileCount, 17u) << c.golden;
    EXPECT_EQ(state.nFolderCount, 3u) << c.golden;
    // The counters live in the fixture's shared state and would add up across cases.
    state.nFileCount = 0;
    state.nFolderCount = 0;
  }
}

}  // namespace
}  // namespace veskaro::output

namespace veskaro::output {
namespace {

// The whole way: the scan worker enumerates a real folder and this writer writes its list.
TEST_F(ListWriterTest, ThroughTheRealScan) {
  const std::string top = dir / "scan/";
  test::MakeFolder(top + "sub");
  WriteFile(top + "a.txt", "0123456789");
  WriteFile(top + "sub/b.doc", std::string(5000, 'x'));
  // The 3-byte extended attribute shows up as the stream "a.txt:s" of size 3.
  ASSERT_EQ(setxattr((top + "a.txt").c_str(), "user.s", "abc", 3, 0), 0);
  ASSERT_EQ(symlink("a.txt", (top + "link").c_str()), 0);
  const timespec when[2] = {{1709590089, 0}, {1709590089, 0}};
  // The times are fixed so the write times printed for the files are known in advance.
  for (const char* name : {"a.txt", "sub/b.doc"}) ASSERT_EQ(utimensat(AT_FDCWD, (top + name).c_str(), when, 0), 0);
  // AT_SYMLINK_NOFOLLOW sets the link's own time, not that of a.txt.
  ASSERT_EQ(utimensat(AT_FDCWD, (top + "link").c_str(), when, AT_SYMLINK_NOFOLLOW), 0);

  config::AppSettings s = NoColumns();
  s.SearchFolder = top;
  s.iOutFolderRadio = config::kOutFolderChosen;
  s.sOutputFolder = dir.path();
  s.FileSize = s.LastWriteTime = s.Attributes = s.bStream = s.bLinkTo = s.FolderInfo = 1;
  // With FolderLine off, no line is written for a folder itself.
  s.FolderLine = 0;
  state.pScanThread = true;
  scan::ScanContext context{s, state, events, "", [] { return kMoment; }};
  ListWriter writer;
  scan::ScanWorker(context, writer);
  // The link's size is the length of its target "a.txt", 5 bytes, and entries that are not links
  // show "(nodata)" in LinkTo.
  EXPECT_EQ(ReadFile(dir / "Kelmora.csv"),
            "FolderName,FileName,FileSize,LastWriteTime,Attributes,LinkTo\r\n"
            "\"" + top + "\",\"a.txt\",10,2024/03/05_07:08:09,\"__A__\",(nodata)\r\n"
            "\"" + top + "\",\"a.txt:s\",3,(unknown),\"ALTERNATE_DATA\",(nodata)\r\n"
            "\"" + top + "\",\"link\",5,2024/03/05_07:08:09,\"_____\",,a.txt \r\n"
            "\"" + top + "sub/\",\"b.doc\",5000,2024/03/05_07:08:09,\"__A__\",(nodata)\r\n");
  // a.txt, its stream, the link and b.doc make four files; sub is the one folder counted.
  EXPECT_EQ(state.nFileCount, 4u);
  EXPECT_EQ(state.nFolderCount, 1u);
  EXPECT_TRUE(events.messages.empty());
}

}  // namespace
}  // namespace veskaro::output
