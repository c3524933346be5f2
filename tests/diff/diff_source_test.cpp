/*
 * Tests PrepareDiffSource, which picks the older list and the difference file path before a
 * comparison. By default the older list is the path recorded in the ini store under Log,
 * LastWriteCSVFile. With bDiffTimeFile set to 0, it is settings.sSelectedDiffFile instead. Each
 * test builds a DiffSourceContext from settings, run state, recording events and an IniStore in
 * the temporary folder. It then checks the outcome, the messages, the paths placed in the state,
 * and the recorded entry. LatestModeDiffPath and ChosenModeDiffPath are also checked on their own.
 */
#include "diff/diff_source.h"

#include <gtest/gtest.h>

#include "support/recording_events.h"
#include "support/temp_dir.h"

namespace veskaro::diff {
namespace {

class DiffSourceTest : public ::testing::Test {
 protected:
  DiffSourceTest() {
    // Sets the newest list path; the list file itself is never written.
    state.sCSVFile = dir / "list/20240301_090000.csv";
    test::MakeFolder(dir / "list");
    test::MakeFolder(dir / "out");
    settings.sOutputFolder = dir / "out/";
  }
  DiffSourceOutcome Prepare() {
    DiffSourceContext context{settings, state, events, ini};
    return PrepareDiffSource(context);
  }
  std::string Recorded() const { return ini.ReadString("Log", "LastWriteCSVFile", "<none>"); }

  test::TempDir dir;
  config::AppSettings settings;
  scan::RunState state;
  test::RecordingEvents events;
  config::IniStore ini{dir / "veskaro.ini", platform::CodePage::kShiftJis};
};

TEST_F(DiffSourceTest, LatestModeWithoutRecordedFile) {
  // With nothing recorded, the current list is recorded so that a later run has an older list to
  // compare against.
  ASSERT_EQ(Prepare(), DiffSourceOutcome::kNoOlderFile);
  EXPECT_EQ(events.messages, std::vector<std::string>{"20240301_090000.csv\nを差分を取得する「古い方」のファイルにします。"});
  EXPECT_EQ(Recorded(), state.sCSVFile);
  EXPECT_TRUE(state.sDiffFile.empty());
}

TEST_F(DiffSourceTest, LatestModeWithUnreadableRecordedFile) {
  // The recorded path lies in a folder that does not exist, so it cannot be opened.
  ini.WriteString("Log", "LastWriteCSVFile", dir / "old/古い.csv");
  ASSERT_EQ(Prepare(), DiffSourceOutcome::kOlderUnreadable);
  EXPECT_EQ(events.messages, std::vector<std::string>{
                                 "差分を取得するための「古い方」のファイル...\n古い.csv\nを開くことができません。\n"
                                 "20240301_090000.csv\nを次回差分実行時の「古い方」のファイルに設定します。"});
  EXPECT_EQ(Recorded(), state.sCSVFile);
}

// The difference file lies beside the older list, whatever the output folder says.
TEST_F(DiffSourceTest, LatestModeStartsTheComparison) {
  test::MakeFolder(dir / "old");
  const std::string older = dir / "old/20240130_090000.csv";
  test::WriteFile(older, "x");
  // A stale difference file must be truncated when the comparison starts.
  test::WriteFile(dir / "old/Diff_20240130_090000.csv", "stale");
  ini.WriteString("Log", "LastWriteCSVFile", older);
  ASSERT_EQ(Prepare(), DiffSourceOutcome::kStart);
  EXPECT_TRUE(events.messages.empty());
  EXPECT_EQ(state.sOldCSVFile, older);
  EXPECT_EQ(state.sNewCSVFile, state.sCSVFile);
  EXPECT_EQ(state.sDiffFile, dir / "old/Diff_20240130_090000.csv");
  EXPECT_EQ(test::ReadFile(state.sDiffFile), "");  // created empty
  EXPECT_EQ(Recorded(), older);                    // recorded again only after the comparison
}

TEST_F(DiffSourceTest, ChosenModeNamesTheDifferenceFile) {
  settings.bDiffTimeFile = 0;
  const std::pair<const char*, const char*> names[] = {
      {"old.list.csv", "Diff_old.list.csv"}, {"oldlist", "Diff_oldlist.csv"}, {"古い.txt", "Diff_古い.csv"}};
  for (const auto& [chosen, diffName] : names) {
    settings.sSelectedDiffFile = dir / chosen;
    test::WriteFile(settings.sSelectedDiffFile, "x");
    ASSERT_EQ(Prepare(), DiffSourceOutcome::kStart) << chosen;
    EXPECT_EQ(state.sOldCSVFile, settings.sSelectedDiffFile);
    EXPECT_EQ(state.sDiffFile, dir / "out/" + diffName);
    EXPECT_EQ(test::ReadFile(state.sDiffFile), "");
  }
  // This mode never writes the ini entry.
  EXPECT_EQ(Recorded(), "<none>");
  EXPECT_TRUE(events.messages.empty());
}

TEST_F(DiffSourceTest, ChosenModeWithMissingFile) {
  settings.bDiffTimeFile = 0;
  settings.sSelectedDiffFile = dir / "gone.csv";
  state.sDiffFile = "previous";
  ASSERT_EQ(Prepare(), DiffSourceOutcome::kChosenMissing);
  EXPECT_EQ(events.messages, std::vector<std::string>{"選択した差分ファイルが存在しません。"});
  // On failure the state keeps its previous difference path.
  EXPECT_EQ(state.sDiffFile, "previous");
  EXPECT_EQ(Recorded(), "<none>");
}

TEST_F(DiffSourceTest, DifferenceFileCannotBeCreated) {
  settings.bDiffTimeFile = 0;
  settings.sSelectedDiffFile = dir / "old.csv";
  test::WriteFile(settings.sSelectedDiffFile, "x");
  test::WriteFile(dir / "blocker", "");
  settings.sOutputFolder = dir / "blocker/";  // its parent is a regular file
  state.sDiffFile = "previous";
  ASSERT_EQ(Prepare(), DiffSourceOutcome::kDiffFileNotCreated);
  EXPECT_EQ(events.messages, std::vector<std::string>{dir / "blocker/Diff_old.csv\nファイルを開くことができません。\n"});
  EXPECT_EQ(state.sDiffFile, "previous");
  EXPECT_TRUE(state.sOldCSVFile.empty());
}

TEST(DiffFileNames, BothModes) {
  EXPECT_EQ(LatestModeDiffPath("/out/20240130_090000.csv"), "/out/Diff_20240130_090000.csv");
  EXPECT_EQ(ChosenModeDiffPath("/o/", "/x/a.b.txt"), "/o/Diff_a.b.csv");
  // The dot in the folder "/x.y/" is not taken as an extension.
  EXPECT_EQ(ChosenModeDiffPath("/o/", "/x.y/name"), "/o/Diff_name.csv");
}

}  // namespace
}  // namespace veskaro::diff
