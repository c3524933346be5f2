/*
 * Tests DiffWorker, which merges an older and a newer list file into one difference file. Each
 * test writes both lists into a temporary folder, empties the difference file, and runs DiffWorker
 * through a DiffContext built from the fixture's settings, run state and recording events. It then
 * checks the returned DiffEnd, the difference file text, the totals stored in the state, and the
 * recorded messages and commands. Successful and stopped runs clear pDiffThread. Failed runs leave
 * pDiffThread set and post kCommandDiffGaveUp. The helpers build list lines and the expected frame
 * of the output.
 */
#include "diff/diff_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "diff/line_reader.h"
#include "support/recording_events.h"
#include "support/temp_dir.h"

namespace veskaro::diff {
namespace {

using test::CrLf;

// The column header that both lists share; the output's Status line repeats it after "Status,".
constexpr std::string_view kHeader = "FolderName,FileName,FileSize,LastWriteTime,Attributes";
// The root folder line that every List starts with. An empty quoted name and a "____D" attribute
// make it a folder line, and both lists must name the same root folder.
constexpr std::string_view kRoot = R"("/d/","",,2024/01/01_00:00:00,"____D")";
// Every line built by F and D carries this one time, so only sizes, attributes and presence differ
// between lists.
constexpr std::string_view kT = "2024/01/01_00:00:00";

// Renders the five closing count lines in a fixed order: made folders, deleted folders, made
// files, deleted files, updated files. For example, {1, 0, 2, 0, 0} gives "MakeFolders=,1" first
// and "UpdateFiles=,0" last, each ending in CRLF.
std::string Totals(DiffTotals t) {
  return CrLf({"MakeFolders=," + std::to_string(t.nMakeFolders), "DeleteFolders=," + std::to_string(t.nDeleteFolders),
               "MakeFiles=," + std::to_string(t.nMakeFiles), "DeleteFiles=," + std::to_string(t.nDeleteFiles),
               "UpdateFiles=," + std::to_string(t.nUpdateFiles)});
}

// Renders the first two output lines. The names old.csv and new.csv are the base names of the
// fixture's paths. Callers add one more "\r\n" for the blank line that precedes the records.
std::string Head(std::string_view header = kHeader) {
  return CrLf({"Comparison,Old=old.csv,New=new.csv", "Status," + std::string(header)});
}

// A list file: header, root line, then the entry lines.
std::string List(std::initializer_list<std::string_view> entries) {
  std::string text = CrLf({kHeader, kRoot});
  for (std::string_view e : entries) text += std::string(e) + "\r\n";
  return text;
}

// Builds a file line with a quoted folder, a quoted name, a bare size, kT and a quoted attribute.
// For example, F("/d/", "a.txt", "10") gives "/d/","a.txt",10,2024/01/01_00:00:00,"__A__".
std::string F(std::string_view folder, std::string_view name, std::string_view size, std::string_view attr = "__A__") {
  return "\"" + std::string(folder) + "\",\"" + std::string(name) + "\"," + std::string(size) + "," + std::string(kT) +
         ",\"" + std::string(attr) + "\"";
}
// Builds a folder line as the list writer gives it: an empty quoted name and no size.
std::string D(std::string_view folder, std::string_view attr = "____D") {
  return "\"" + std::string(folder) + "\",\"\",," + std::string(kT) + ",\"" + std::string(attr) + "\"";
}
// A folder record as the difference file shows it: the empty name field is empty, not "".
std::string DRecord(std::string_view folder) { return "\"" + std::string(folder) + "\",,," + std::string(kT) + ",\"____D\""; }

class DiffEngineTest : public ::testing::Test {
 protected:
  // Empties the difference file before every run, so cases that share one fixture in a loop see no
  // text left by the previous case.
  DiffEnd Compare(std::string_view older, std::string_view newer) {
    test::WriteFile(oldPath, older);
    test::WriteFile(newPath, newer);
    test::WriteFile(diffPath, "");  // the difference source leaves it empty
    return CompareFiles();
  }
  // Reads the path members at call time, so tests that reassign oldPath, newPath or diffPath and
  // call this again run against the new paths. pDiffThread is set as a started worker would find
  // it, so the tests can see whether DiffWorker clears it.
  DiffEnd CompareFiles() {
    state.sOldCSVFile = oldPath;
    state.sNewCSVFile = newPath;
    state.sDiffFile = diffPath;
    state.pDiffThread = true;
    DiffContext context{settings, state, events};
    return DiffWorker(context);
  }
  std::string DiffText() const { return test::ReadFile(diffPath); }

  // dir must stay declared before the paths, because members are initialized in declaration order
  // and each path is built from dir.
  test::TempDir dir;
  std::string oldPath = dir / "old.csv";
  std::string newPath = dir / "new.csv";
  std::string diffPath = dir / "Diff_old.csv";
  config::AppSettings settings;
  scan::RunState state;
  test::RecordingEvents events;
};

// One successful comparison: the two list texts, the expected record text and the expected totals.
struct MergeCase {
  const char* what;
  std::string older, newer;
  std::string body;  // the record groups between line 3 and the totals
  DiffTotals totals;
};

TEST_F(DiffEngineTest, RecordGroupsAndTotals) {
  const std::string a = F("/d/", "a.txt", "10");
  // Rules the cases pin down. A changed entry is written as an Old and New pair in which columns
  // equal on both sides stay empty. Made and deleted records are full lines, each followed by a
  // blank line. A letter-case rename is made before it is deleted. An empty folder field inherits
  // the previous folder. Folder changes are written but counted nowhere. The merge follows the
  // writer's key order (_x.txt, a.txt, B.txt; B before B-1; a.txt, a.b.c, ab); otherwise matching
  // entries would come out as made and deleted.
  const MergeCase cases[] = {
      {"identical lists", List({a}), List({a}), "", {}},
      {"a folder only in the newer list, with its files",
       List({a}), List({a, D("/d/n/"), F("/d/n/", "x.txt", "1"), F("/d/n/", "y.txt", "2")}),
       CrLf({"Make," + DRecord("/d/n/"), "", "Make," + F("/d/n/", "x.txt", "1"), "",
             "Make," + F("/d/n/", "y.txt", "2"), ""}),
       {1, 0, 2, 0, 0}},
      {"a grown file", List({a}), List({F("/d/", "a.txt", "11")}),
       CrLf({R"(Old,"/d/","a.txt",10,,)", R"(New,"/d/","a.txt",11,,)", ""}), {0, 0, 0, 0, 1}},
      {"a changed folder counts nowhere", List({D("/d/s/")}), List({D("/d/s/", "R___D")}),
       CrLf({R"(Old,"/d/s/",,,,"____D")", R"(New,"/d/s/",,,,"R___D")", ""}), {}},
      {"the root's last column", List({a}),
       CrLf({kHeader, R"("/d/","",,2024/01/01_00:00:00,"R___D")", a}),
       CrLf({R"(Old,"/d/",,,,"____D")", R"(New,"/d/",,,,"R___D")", ""}), {}},
      {"a letter-case rename: made before deleted", List({a}), List({F("/d/", "A.txt", "10")}),
       CrLf({"Make," + F("/d/", "A.txt", "10"), "", "Delete," + a, ""}), {0, 0, 1, 1, 0}},
      {"an empty folder field takes the previous folder",
       List({D("/d/s/"), R"("","b.txt",5,2024/01/01_00:00:00,"__A__")"}), List({D("/d/s/")}),
       CrLf({"Delete," + F("/d/s/", "b.txt", "5"), ""}), {0, 0, 0, 1, 0}},
      {"a newer record with fewer fields", List({a}), List({R"("/d/","a.txt",10)"}),
       CrLf({R"(Old,"/d/","a.txt",,2024/01/01_00:00:00,"__A__")", R"(New,"/d/","a.txt",,,)", ""}), {0, 0, 0, 0, 1}},
      {"B before B-1, as the writer lists them",
       List({D("/d/B/"), F("/d/B/", "f.txt", "1"), D("/d/B-1/"), F("/d/B-1/", "g.txt", "1")}),
       List({D("/d/B/"), F("/d/B/", "f.txt", "1"), F("/d/B/", "h.txt", "1"), D("/d/B-1/"),
             F("/d/B-1/", "g.txt", "2")}),
       CrLf({"Make," + F("/d/B/", "h.txt", "1"), "", R"(Old,"/d/B-1/","g.txt",1,,)", R"(New,"/d/B-1/","g.txt",2,,)",
             ""}),
       {0, 0, 1, 0, 1}},
      {"a.txt before a.b.c, as the writer lists them",
       List({F("/d/", "a.txt", "1"), F("/d/", "a.b.c", "1")}),
       List({F("/d/", "a.txt", "2"), F("/d/", "a.b.c", "1"), F("/d/", "ab", "1")}),
       CrLf({R"(Old,"/d/","a.txt",1,,)", R"(New,"/d/","a.txt",2,,)", "", "Make," + F("/d/", "ab", "1"), ""}),
       {0, 0, 1, 0, 1}},
      {"a comma and doubled quotes inside quoted names",
       List({F("/d/", "a,b.txt", "1"), F("/d/", "say \"\"hi\"\".txt", "1"), F("/d/", "z.txt", "1")}),
       List({F("/d/", "a,b.txt", "2"), F("/d/", "say \"\"hi\"\".txt", "1"), F("/d/", "z.txt", "1")}),
       CrLf({R"(Old,"/d/","a,b.txt",1,,)", R"(New,"/d/","a,b.txt",2,,)", ""}), {0, 0, 0, 0, 1}},
      {"names in key order, not byte order",
       List({F("/d/", "_x.txt", "1"), F("/d/", "a.txt", "1"), F("/d/", "B.txt", "1")}),
       List({F("/d/", "_x.txt", "1"), F("/d/", "B.txt", "1")}), CrLf({"Delete," + F("/d/", "a.txt", "1"), ""}),
       {0, 0, 0, 1, 0}},
      {"the tails: older records first, then newer ones",
       List({a, D("/d/q/"), F("/d/q/", "q.txt", "1")}), List({D("/d/r/")}),
       CrLf({"Delete," + a, "", "Delete," + DRecord("/d/q/"), "", "Delete," + F("/d/q/", "q.txt", "1"), "",
             "Make," + DRecord("/d/r/"), ""}),
       {1, 1, 0, 2, 0}},
      {"a record without columns ends with a comma", List({R"("/d/","x")"}), List({}),
       CrLf({R"(Delete,"/d/","x",)", ""}), {0, 0, 0, 1, 0}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is shared by all cases, so the events recorded by the previous case are dropped
    // first.
    events = {};
    ASSERT_EQ(Compare(c.older, c.newer), DiffEnd::kFinished);
    // The expected text is the header lines, the blank line, the case's records, then the totals.
    EXPECT_EQ(DiffText(), Head() + "\r\n" + c.body + Totals(c.totals));
    // The totals stored in the state must match the ones written to the file.
    EXPECT_EQ(StoredTotals(state), c.totals);
    EXPECT_TRUE(events.messages.empty());
    EXPECT_TRUE(events.commands.empty());
    EXPECT_FALSE(state.pDiffThread);
  }
}

TEST_F(DiffEngineTest, CountsProgress) {
  // File b of /d/s/ meets the newer folder /d/t/ and is deleted rather than matched, which is why
  // only a is counted.
  ASSERT_EQ(Compare(List({D("/d/s/"), F("/d/s/", "a", "1"), F("/d/s/", "b", "1")}),
                    List({D("/d/s/"), F("/d/s/", "a", "1"), D("/d/t/")})),
            DiffEnd::kFinished);
  EXPECT_EQ(state.nFileCount, 1u);    // a
  EXPECT_EQ(state.nFolderCount, 2u);  // /d/s/ matched, then /d/s/ against /d/t/
}

// The folder text keeps the writer's quotes; the header line is copied unchanged.
TEST_F(DiffEngineTest, FolderRecordsKeepTheirText) {
  const std::string older = List({D("/d/s/")});
  ASSERT_EQ(Compare(older, List({})), DiffEnd::kFinished);
  EXPECT_EQ(DiffText(), Head() + "\r\n" + CrLf({R"(Delete,"/d/s/",,,2024/01/01_00:00:00,"____D")", ""}) +
                            Totals({0, 1, 0, 0, 0}));
}

TEST_F(DiffEngineTest, SkipsTheCommentAndTimeLines) {
  // With both settings on, the worker skips a comment line and a time line before each header. The
  // comma and quotes in the comment show that the skipped line is not parsed as fields.
  settings.bComment = 1;
  settings.bExecTime = 1;
  const std::string prefix = CrLf({"my comment, \"quoted\"", "Time:2024/01/01_00:00:00"});
  ASSERT_EQ(Compare(prefix + List({F("/d/", "a", "1")}), prefix + List({})), DiffEnd::kFinished);
  EXPECT_EQ(DiffText(), Head() + "\r\n" + CrLf({"Delete," + F("/d/", "a", "1"), ""}) + Totals({0, 0, 0, 1, 0}));
}

TEST_F(DiffEngineTest, FileNamesAreWrittenInTheCodePage) {
  // A non-ASCII base name must appear in the Comparison line as code-page bytes, not UTF-8. Only
  // the first line is checked.
  oldPath = dir / "古い.csv";
  ASSERT_EQ(Compare(List({}), List({})), DiffEnd::kFinished);
  const std::string text = DiffText();
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "Comparison,Old=\x8c\xc3\x82\xa2.csv,New=new.csv");
}

// One failing comparison: the two list texts, the single message expected, and the difference file
// text afterwards.
struct FailureCase {
  const char* what;
  std::string older, newer;
  std::string message;
  std::string diff;  // the difference file afterwards
};

// The difference file is left empty when the failure is found before the header is written (an
// empty list or differing headers). It holds the header when the failure is found at the root
// line, and the header plus a blank line when the failure occurs during the merge.
TEST_F(DiffEngineTest, FailuresShowTheirMessageAndPostTheStop) {
  const std::string head = Head();
  const FailureCase cases[] = {
      {"older list empty", "", List({}), oldPath + "\nにデータがありません。", ""},
      {"newer list empty", List({}), "", newPath + "\nにデータがありません。", ""},
      {"headers differ", List({}), CrLf({"FolderName,FileName,FileSize", kRoot}),
       "old.csv\nFolderName,FileName,FileSize,LastWriteTime,Attributesと\nnew.csv\nFolderName,FileName,FileSizeは\n"
       "情報が異なるため、比較できません。",
       ""},
      {"no line after the newer header", List({}), CrLf({kHeader}), "入力ファイルに有効なデータがありません。", head},
      {"older root folder empty", CrLf({kHeader, R"("","",,x)"}), List({}), "フォルダー情報がありません。", head},
      {"root folders differ", List({}), CrLf({kHeader, R"("/e/","",,x)"}),
       "古いファイル情報＝\"/d/\"\n新しいファイル情報＝\"/e/\"\nフォルダーが異なります。\nnew.csv\n"
       "を次回差分実行時の「古い方」のファイル情報に設定します。",
       head},
      {"a root line with a file name", List({}), CrLf({kHeader, R"("/d/","a.txt",1)"}),
       "フォルダー情報行がありません。", head},
      {"a folder record meets a file record of the same folder", List({D("/d/s/"), F("/d/s/", "a", "1")}),
       List({F("/d/s/", "a", "1")}), "_Error_DiffSearch", head + "\r\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    events = {};
    // A sentinel value: a failed run must not overwrite the stored totals, so 77 must survive.
    state.nMakeFiles = 77;
    ASSERT_EQ(Compare(c.older, c.newer), DiffEnd::kFailed);
    EXPECT_EQ(events.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(events.commands, std::vector<int>{scan::kCommandDiffGaveUp});
    EXPECT_EQ(DiffText(), c.diff);
    EXPECT_TRUE(state.pDiffThread);  // cleared by the handling of the stop command
    EXPECT_EQ(state.nMakeFiles, 77u);
  }
}

// Three open failures are run one after another on the same fixture: a missing older list, a
// folder given as the newer list, and a difference file whose parent is a regular file. Each run
// shows the path it could not open or create.
TEST_F(DiffEngineTest, FilesThatCannotBeOpened) {
  test::WriteFile(newPath, List({}));
  oldPath = dir / "missing.csv";
  ASSERT_EQ(CompareFiles(), DiffEnd::kFailed);
  EXPECT_EQ(events.messages.at(0), "入力ファイル\n" + oldPath + "\nを開けません。");

  events = {};
  // The older path now names a written list, so the run gets as far as opening the newer file.
  oldPath = newPath;
  newPath = dir.path();  // a folder
  ASSERT_EQ(CompareFiles(), DiffEnd::kFailed);
  EXPECT_EQ(events.messages.at(0), "入力ファイル\n" + newPath + "\nを開けません。");

  events = {};
  // Both lists are valid here, so only the output path can fail.
  newPath = oldPath;
  diffPath = newPath + "/Diff.csv";  // parent is a regular file
  ASSERT_EQ(CompareFiles(), DiffEnd::kFailed);
  EXPECT_EQ(events.messages.at(0), "出力ファイル\n" + diffPath + "\nを作成できません。");
  EXPECT_EQ(events.commands, std::vector<int>{scan::kCommandDiffGaveUp});
}

// The time line on and the comment off in the older list, both on now: one line too many is
// skipped, so the headers differ and the difference file stays empty.
TEST_F(DiffEngineTest, OlderListWrittenWithOtherLeadingLines) {
  settings.bComment = 1;
  settings.bExecTime = 1;
  ASSERT_EQ(Compare("Time:2024/01/01_00:00:00\r\n" + List({}), CrLf({"c", "Time:x"}) + List({})), DiffEnd::kFailed);
  EXPECT_NE(events.messages.at(0).find("情報が異なるため、比較できません。"), std::string::npos);
  EXPECT_EQ(DiffText(), "");
}

TEST_F(DiffEngineTest, FailedWriteIsReported) {
  // On Linux, /dev/full opens normally but every write to it fails, which exercises the
  // write-error path after a successful open.
  diffPath = "/dev/full";
  state.sDiffFile = diffPath;
  // The lists are written directly and CompareFiles is called, so the fixture never writes to
  // /dev/full before the run.
  test::WriteFile(oldPath, List({F("/d/", "a", "1")}));
  test::WriteFile(newPath, List({}));
  ASSERT_EQ(CompareFiles(), DiffEnd::kFailed);
  EXPECT_EQ(events.messages, std::vector<std::string>{"出力ファイル\n/dev/full\nへの書き込みに失敗しました。"});
  EXPECT_EQ(events.commands, std::vector<int>{scan::kCommandDiffGaveUp});
  // As with other failures, pDiffThread stays set.
  EXPECT_TRUE(state.pDiffThread);
}

// A stop request is seen after the first merge step: nothing more is reported, the totals of
// what was counted are written and stored, and the worker ends as on success.
TEST_F(DiffEngineTest, StopWritesTheTotalsSoFar) {
  // The stop flag is set before the run. The first merge step compares a with b and deletes a,
  // which gives the totals {0, 0, 0, 1, 0}.
  state.bStop = 1;
  ASSERT_EQ(Compare(List({F("/d/", "a", "1"), F("/d/", "b", "1")}), List({F("/d/", "b", "2"), F("/d/", "c", "1")})),
            DiffEnd::kStopped);
  EXPECT_EQ(DiffText(), Head() + "\r\n" + CrLf({"Delete," + F("/d/", "a", "1"), ""}) + Totals({0, 0, 0, 1, 0}));
  EXPECT_EQ(StoredTotals(state), (DiffTotals{0, 0, 0, 1, 0}));
  // The worker resets the stop flag, and unlike a failure it posts no command.
  EXPECT_EQ(state.bStop, 0);
  EXPECT_FALSE(state.pDiffThread);
  EXPECT_TRUE(events.commands.empty());
}

// Damaged list files end in a message or a difference file, never in a crash or a hang.
TEST_F(DiffEngineTest, BadInputEndsCleanly) {
  // A valid list with a root file, a subfolder and a file inside it, paired with each bad input.
  const std::string good = List({F("/d/", "a", "1"), D("/d/s/"), F("/d/s/", "b", "2")});
  std::string junk;
  // Because 131 is odd, (i * 131 + 7) % 256 runs through all 256 byte values in every 256 steps,
  // so the junk includes NUL, CR, LF, quotes and commas.
  for (int i = 0; i < 5000; ++i) junk.push_back(static_cast<char>((i * 131 + 7) % 256));
  // One name of 10u << 20 = 10,485,760 bytes makes a single very long line.
  const std::string longLine = CrLf({kHeader, kRoot}) + "\"/d/\",\"" + std::string(10u << 20, 'x') + "\",1\r\n";
  // The NUL case passes an explicit length of 17, because constructing the string from the literal
  // alone would stop at the first NUL.
  const std::pair<const char*, std::string> inputs[] = {
      {"binary junk", junk},
      {"NUL bytes", CrLf({kHeader, kRoot}) + std::string("\"/d/\",\"a\0b\",1\r\n\0\0\0", 17)},
      {"a 10 MB line", longLine},
      {"no header", CrLf({kRoot, F("/d/", "a", "1")})},
      {"missing fields", CrLf({kHeader, kRoot, "\"/d/\"", "", ",", "\"/d/s/\""})},
      {"stray quotes", CrLf({kHeader, kRoot, "\"/d/\",\"a,1", "\"/d/s/,\"\",\"", "\"\"\"\",\"\"\"\""})},
      {"unsorted lines", List({F("/d/", "z", "1"), D("/d/b/"), D("/d/a/"), F("/d/", "a", "1")})},
      {"CR without LF", std::string(kHeader) + "\r" + std::string(kRoot) + "\r" + F("/d/", "a", "1") + "\r"},
      {"no line end at the end", List({F("/d/", "a", "1")}) + F("/d/s/", "z", "1")},
      {"empty", ""},
  };
  for (const auto& [what, bad] : inputs) {
    // Each bad input is tried once as the older list and once as the newer list.
    for (bool badIsOld : {true, false}) {
      SCOPED_TRACE(std::string(what) + (badIsOld ? " (older)" : " (newer)"));
      events = {};
      const DiffEnd end = badIsOld ? Compare(bad, good) : Compare(good, bad);
      // A failure must show exactly one message and post the stop command.
      if (end == DiffEnd::kFailed) {
        EXPECT_EQ(events.messages.size(), 1u);
        EXPECT_EQ(events.commands, std::vector<int>{scan::kCommandDiffGaveUp});
      } else {
        EXPECT_EQ(end, DiffEnd::kFinished);
        const std::string text = DiffText();
        EXPECT_NE(text.find("\r\nUpdateFiles=,"), std::string::npos);
        // The output is bounded by two maximum-length lines plus a multiple of the good list's
        // size, so junk or a long line cannot inflate the difference file.
        EXPECT_LT(text.size(), 2 * kMaxLineBytes + 8 * good.size() + 1000);
      }
    }
  }
}

// A last line without a line end is a line like any other.
TEST_F(DiffEngineTest, LastLineWithoutLineEnd) {
  std::string older = List({F("/d/", "a", "1")});
  // Drops the final CRLF, so the last file line ends at end of file.
  older.resize(older.size() - 2);
  ASSERT_EQ(Compare(older, List({F("/d/", "a", "2")})), DiffEnd::kFinished);
  // The cut line is still read and compared, which gives one updated file.
  EXPECT_EQ(StoredTotals(state), (DiffTotals{0, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace veskaro::diff
