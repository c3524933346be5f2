// Scans a tree, changes it, scans again and compares the two list files.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "diff/diff_engine.h"
#include "support/recording_events.h"
#include "output/field_format.h"
#include "output/list_writer.h"
#include "platform/codepage.h"
#include "scan/scan_worker.h"
#include "support/temp_dir.h"

namespace veskaro::diff {
namespace {

namespace fs = std::filesystem;

// Two fixed file times. kT1 differs from kT0 only so that retime.txt shows a time change.
constexpr std::int64_t kT0 = 1600000000;
constexpr std::int64_t kT1 = 1650000000;

// Writes size bytes of 'x', so every size change is one the test chose.
void Put(const std::string& path, std::size_t size) { test::WriteFile(path, std::string(size, 'x')); }

void SetTime(const std::string& path, std::int64_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  // Sets both access and modification time; AT_SYMLINK_NOFOLLOW changes a link itself rather than
  // its target.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Every folder and file gets the same time, so only the changes made on purpose show.
void SetAllTimes(const std::string& root) {
  // The recursive iterator does not yield the root itself, so the root is set separately
  // afterwards.
  for (const auto& entry : fs::recursive_directory_iterator(root)) SetTime(entry.path().string(), kT0);
  SetTime(root, kT0);
}

class DiffEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // With TZ set to UTC, the times the scanner writes and the times FormatTime gives for the
    // expected text agree on any host.
    setenv("TZ", "UTC", 1);
    tzset();
    test::MakeFolder(root);
    test::MakeFolder(out);
    settings.SearchFolder = root;
    settings.iOutFolderRadio = config::kOutFolderChosen;
    settings.sOutputFolder = out;
    settings.DateName = 1;
    // What the run control forces on when a difference file is wanted.
    settings.FolderInfo = settings.FolderLine = settings.FileLine = settings.FileExtAdd = 1;
    settings.iOutputType = 0;
  }

  // Runs ScanWorker with a clock fixed at moment, so the two scans get distinct list file names.
  // It returns the path of the list written and requires the scan to end without messages and with
  // pScanThread cleared.
  std::string Scan(std::int64_t moment) {
    scan::RunState state;
    state.pScanThread = true;
    scan::ScanContext context{settings, state, events, out, [moment] { return moment; }};
    output::ListWriter writer;
    scan::ScanWorker(context, writer);
    EXPECT_TRUE(events.messages.empty());
    EXPECT_FALSE(state.pScanThread);
    return state.sCSVFile;
  }

  test::TempDir dir;
  std::string root = dir / "t/";
  std::string out = dir / "out/";
  config::AppSettings settings;
  test::RecordingEvents events;
};

TEST_F(DiffEndToEnd, FindsExactlyTheChanges) {
  // The names exercise the engine's key order and escaping: a leading underscore, dots, letter
  // case, a comma and a quote, and a non-ASCII name.
  for (const char* name : {"_under.txt", "a.txt", "a.b.c", "Case.txt", "gone.txt", "grow.txt", "old_name.txt",
                           "q\"u,ote.txt", "retime.txt", "日本.txt"})
    Put(root + name, 5);
  for (const char* folder : {"B", "B-1", "Dold", "Ren"}) test::MakeFolder(root + folder);
  Put(root + "B/x.txt", 1);
  Put(root + "B-1/y.txt", 1);
  Put(root + "Dold/d.txt", 1);
  Put(root + "Ren/r.txt", 1);
  SetAllTimes(root);
  const std::string older = Scan(1700000000);

  fs::remove(root + "gone.txt");
  Put(root + "grow.txt", 50);
  Put(root + "a.b.c", 6);
  Put(root + "q\"u,ote.txt", 7);
  fs::rename(root + "old_name.txt", root + "new_name.txt");
  // A rename that changes only letter case.
  fs::rename(root + "Case.txt", root + "case.txt");
  Put(root + "new.txt", 2);
  Put(root + "B/z.txt", 1);
  Put(root + "B-1/y.txt", 2);
  fs::remove_all(root + "Dold");
  test::MakeFolder(root + "Nf");
  Put(root + "Nf/n.txt", 1);
  fs::rename(root + "Ren", root + "Ren2");
  // Times are reset after the changes so that only the intended edits differ, and retime.txt alone
  // gets a new time.
  SetAllTimes(root);
  SetTime(root + "retime.txt", kT1);
  const std::string newer = Scan(1700000100);
  ASSERT_NE(older, newer);

  scan::RunState state;
  state.sOldCSVFile = older;
  state.sNewCSVFile = newer;
  state.sDiffFile = out + "Diff.csv";
  state.pDiffThread = true;
  DiffContext context{settings, state, events};
  ASSERT_EQ(DiffWorker(context), DiffEnd::kFinished);
  EXPECT_TRUE(events.messages.empty());

  const std::string t0 = output::FormatTime(kT0, output::TimeForm::kLong);
  const std::string t1 = output::FormatTime(kT1, output::TimeForm::kLong);
  const std::string p = "\"" + root;
  // Builds a full record: the kind, the quoted path under root, the quoted name, the size and t0.
  auto file = [&](std::string_view kind, std::string_view folder, std::string_view name, std::string_view size) {
    return std::string(kind) + p + std::string(folder) + "\",\"" + std::string(name) + "\"," + std::string(size) +
           "," + t0;
  };
  auto folder = [&](std::string_view kind, std::string_view name) {
    return std::string(kind) + p + std::string(name) + "/\",,," + t0;
  };
  // Builds an Old and New pair whose key columns are shared; only the columns after the key
  // differ, as the engine writes them.
  auto changed = [&](std::string_view folder, std::string_view name, std::string_view oldColumns,
                     std::string_view newColumns) {
    const std::string key = p + std::string(folder) + "\",\"" + std::string(name) + "\",";
    return test::CrLf({"Old," + key + std::string(oldColumns), "New," + key + std::string(newColumns), ""});
  };
  // The records follow the writer's key order. The quote inside q"u,ote.txt appears doubled in the
  // output.
  const std::string body =
      changed("", "a.b.c", "5,", "6,") +                                   //
      test::CrLf({file("Make,", "", "case.txt", "5"), ""}) +               // a letter-case rename:
      test::CrLf({file("Delete,", "", "Case.txt", "5"), ""}) +             // made, then deleted
      test::CrLf({file("Delete,", "", "gone.txt", "5"), ""}) +             //
      changed("", "grow.txt", "5,", "50,") +                               //
      test::CrLf({file("Make,", "", "new.txt", "2"), ""}) +                // a renamed file
      test::CrLf({file("Make,", "", "new_name.txt", "5"), ""}) +           //
      test::CrLf({file("Delete,", "", "old_name.txt", "5"), ""}) +         //
      changed("", "q\"\"u,ote.txt", "5,", "7,") +                          // comma and quote inside
      changed("", "retime.txt", "," + t0, "," + t1) +                      //
      test::CrLf({file("Make,", "B/", "z.txt", "1"), ""}) +                // B/ before B-1/
      changed("B-1/", "y.txt", "1,", "2,") +                               //
      test::CrLf({folder("Delete,", "Dold"), "", file("Delete,", "Dold/", "d.txt", "1"), ""}) +
      test::CrLf({folder("Make,", "Nf"), "", file("Make,", "Nf/", "n.txt", "1"), ""}) +
      test::CrLf({folder("Delete,", "Ren"), "", file("Delete,", "Ren/", "r.txt", "1"), ""}) +
      test::CrLf({folder("Make,", "Ren2"), "", file("Make,", "Ren2/", "r.txt", "1"), ""});
  // With these settings the header has no Attributes column.
  const std::string header = "FolderName,FileName,FileSize,LastWriteTime";
  const std::string expected =
      platform::ToCodePage(test::CrLf({"Comparison,Old=" + older.substr(out.size()) +
                                           ",New=" + newer.substr(out.size()),
                                       "Status," + header, ""}) +
                               body +
                               test::CrLf({"MakeFolders=,2", "DeleteFolders=,2", "MakeFiles=,6", "DeleteFiles=,5",
                                           "UpdateFiles=,5"}),
                           platform::CodePage::kShiftJis);
  EXPECT_EQ(test::ReadFile(state.sDiffFile), expected);
  // Folders made: Nf and Ren2. Folders deleted: Dold and Ren. Files made: case.txt, new.txt,
  // new_name.txt, B/z.txt, Nf/n.txt and Ren2/r.txt, which is 6. Files deleted: Case.txt, gone.txt,
  // old_name.txt, Dold/d.txt and Ren/r.txt, which is 5. Files updated: a.b.c, grow.txt,
  // q"u,ote.txt, retime.txt and B-1/y.txt, which is 5.
  EXPECT_EQ(StoredTotals(state), (DiffTotals{2, 2, 6, 5, 5}));
}

}  // namespace
}  // namespace veskaro::diff
