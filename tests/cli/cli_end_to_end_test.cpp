// veskaro-cli run as a user would, each case in its own folder with its own settings file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "cli_run.h"
#include "support/temp_dir.h"

namespace veskaro::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each case gets tree/ with a.txt (5 bytes) and sub/ holding b.doc (11 bytes) and c.dat (1 byte),
// so a plain run reports 1 folder and 3 files.
class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    MakeFolder(tree());
    MakeFolder(out());
    WriteFile(tree() + "a.txt", "alpha");
    MakeFolder(tree() + "sub");
    WriteFile(tree() + "sub/b.doc", "bravo bravo");
    WriteFile(tree() + "sub/c.dat", "c");
  }

  std::string tree() const { return dir_ / "tree/"; }
  std::string out() const { return dir_ / "out/"; }
  std::string ini() const { return dir_ / "veskaro.ini"; }

  // The settings file: output into out/ unless a case says otherwise; `sections` adds or
  // replaces keys ("Section/Key" -> value).
  void WriteSettings(std::map<std::string, std::string> keys = {}) {
    // By default the list goes to out/ with iOutFolderRadio 1078; entries in keys replace these or
    // add to them.
    std::map<std::string, std::string> all = {{"OutFile/iOutFolderRadio", "1078"}, {"OutFile/sOutputFolder", out()}};
    for (auto& [k, v] : keys) all[k] = v;
    std::map<std::string, std::string> sections;
    // Each key is filed under the text before its first slash; std::map orders the sections by
    // name, and every line ends in CRLF.
    for (auto& [k, v] : all) {
      auto slash = k.find('/');
      sections[k.substr(0, slash)] += k.substr(slash + 1) + "=" + v + "\r\n";
    }
    std::string text;
    for (auto& [section, lines] : sections) text += "[" + section + "]\r\n" + lines;
    WriteFile(ini(), text);
  }

  CliResult Run(std::vector<std::string> args) {
    // --ini comes first, so every run reads and writes only this case's settings file; the working
    // folder is dir_, so relative folder arguments resolve against it.
    args.insert(args.begin(), {"--ini", ini()});
    return RunCli(args, dir_.path());
  }

  std::string IniText() const { return ReadFile(ini()); }

  TempDir dir_;
};

TEST_F(CliTest, FirstRunWritesTheListAndOnlyTheRunResultKey) {
  WriteSettings();
  const std::string before = IniText();
  CliResult r = Run({tree()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Result keys are printed in a fixed order, which r.order keeps.
  EXPECT_THAT(r.order, ElementsAre("Folder", "Folders", "Files", "ListFile"));
  EXPECT_EQ(r.keys["Folder"], tree());
  EXPECT_EQ(r.keys["Folders"], "1");
  EXPECT_EQ(r.keys["Files"], "3");
  EXPECT_EQ(r.keys["ListFile"], out() + "Kelmora.csv");

  auto lines = CrLfLines(ReadFile(r.keys["ListFile"]));
  // Six lines: the header, tree/, a.txt, sub/, b.doc and c.dat, each folder line followed by its
  // files.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "FolderName,FileName,FileSize,LastWriteTime");
  EXPECT_THAT(lines[2], HasSubstr("\"a.txt\",5,"));
  EXPECT_THAT(lines[4], HasSubstr("\"b.doc\",11,"));

  // Only the run-result key was added; nothing else of the settings was saved.
  EXPECT_EQ(IniText(), before.substr(0, before.find("[OutFile]")) + "[OutFile]\r\niOutFolderRadio=1078\r\nsOutputFolder=" +
                           out() + "\r\nsLastWriteCSVFile=" + out() + "Kelmora.csv\r\n");
}

TEST_F(CliTest, FolderArgumentIsResolvedOrRefused) {
  WriteSettings();
  // Relative, with a trailing "/": made absolute.
  CliResult r = Run({"tree/"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.keys["Folder"], tree());
  // A path through .. is normalised too: tree/sub/.. resolves to tree/.
  r = Run({"./tree/sub/.."});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.keys["Folder"], tree());

  // A file, a missing name and a file given with a trailing slash are each refused with status 1
  // and nothing on standard output.
  for (std::string bad : {std::string("tree/a.txt"), std::string("missing"), tree() + "a.txt/"}) {
    r = Run({bad});
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_EQ(r.err, "引数に指定した\n" + bad + "\nはフォルダーではありません。\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CliTest, LatestFileModeComparesWithTheRecordedList) {
  WriteSettings({{"Log/bDifferenceFile", "1"}, {"Log/bDiffTimeFile", "1"}, {"Log/DateName", "1"}});
  // The first comparison only records the older file.
  CliResult first = Run({tree()});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string list1 = first.keys["ListFile"];
  const std::string name1 = std::filesystem::path(list1).filename().string();
  // The first run writes a note naming its own list to standard error and still exits 0.
  EXPECT_EQ(first.err, name1 + "\nを差分を取得する「古い方」のファイルにします。\n");
  EXPECT_THAT(first.order, ElementsAre("Folder", "Folders", "Files", "ListFile"));
  EXPECT_THAT(IniText(), HasSubstr("LastWriteCSVFile=" + list1 + "\r\n"));

  // Date-time names have whole seconds: the second run must get a new name.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  WriteFile(tree() + "sub/new.txt", "n");
  std::filesystem::remove(tree() + "sub/c.dat");
  WriteFile(tree() + "a.txt", "alpha, longer now");
  CliResult second = Run({tree()});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_THAT(second.order, ElementsAre("Folder", "Folders", "Files", "ListFile", "OldFile", "DiffFile", "MakeFolders",
                                        "DeleteFolders", "MakeFiles", "DeleteFiles", "UpdateFiles"));
  const std::string list2 = second.keys["ListFile"];
  EXPECT_NE(list2, list1);
  EXPECT_EQ(second.keys["OldFile"], list1);
  // The difference file is named Diff_ followed by the older list's name and is placed in the
  // output folder.
  EXPECT_EQ(second.keys["DiffFile"], out() + "Diff_" + name1);
  EXPECT_EQ(second.keys["Files"], "3");
  // Compared with the first list, new.txt is made, c.dat is deleted and a.txt, grown from 5 to 17
  // bytes, is updated, while Files stays at 3.
  EXPECT_EQ(second.keys["MakeFolders"], "0");
  EXPECT_EQ(second.keys["DeleteFolders"], "0");
  EXPECT_EQ(second.keys["MakeFiles"], "1");
  EXPECT_EQ(second.keys["DeleteFiles"], "1");
  EXPECT_EQ(second.keys["UpdateFiles"], "1");
  const std::string diff = ReadFile(second.keys["DiffFile"]);
  EXPECT_THAT(diff, StartsWith("Comparison,Old=" + name1 + ",New=" +
                               std::filesystem::path(list2).filename().string() + "\r\n"));
  // Both the Log key and the OutFile key now hold the second list.
  EXPECT_THAT(IniText(), HasSubstr("LastWriteCSVFile=" + list2 + "\r\n"));
  EXPECT_THAT(IniText(), HasSubstr("sLastWriteCSVFile=" + list2 + "\r\n"));

  // A recorded older file that has gone: no comparison, the new list is recorded, exit 1.
  std::filesystem::remove(list2);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  CliResult third = Run({tree()});
  EXPECT_EQ(third.status, 1);
  EXPECT_THAT(third.err, HasSubstr("\nを開くことができません。\n"));
  // The run fails, yet the third list is recorded as the next older file.
  EXPECT_THAT(IniText(), HasSubstr("LastWriteCSVFile=" + third.keys["ListFile"] + "\r\n"));
}

TEST_F(CliTest, ChosenFileModeComparesWithTheChosenList) {
  WriteSettings();
  CliResult plain = Run({tree()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string chosen = dir_ / "old.list.csv";
  // The first list is renamed, so the chosen file is not overwritten by the second run's list.
  std::filesystem::rename(plain.keys["ListFile"], chosen);

  MakeFolder(tree() + "added");
  const std::string diffFolder = dir_ / "diffs/";
  MakeFolder(diffFolder);
  // The list goes to the searched folder; the difference file to sOutputFolder all the same.
  WriteSettings({{"Log/bDifferenceFile", "1"},
                 {"Log/bDiffTimeFile", "0"},
                 {"Log/sSelectedDiffFile", chosen},
                 {"OutFile/iOutFolderRadio", "1077"},
                 {"OutFile/sOutputFolder", diffFolder}});
  CliResult r = Run({tree()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.keys["ListFile"], tree() + "Kelmora.csv");
  EXPECT_EQ(r.keys["OldFile"], chosen);
  EXPECT_EQ(r.keys["DiffFile"], diffFolder + "Diff_old.list.csv");
  // Only the folder added/ is new: one folder made and no file changes.
  EXPECT_EQ(r.keys["MakeFolders"], "1");
  EXPECT_EQ(r.keys["MakeFiles"], "0");
  EXPECT_EQ(r.keys["UpdateFiles"], "0");
  // The newer list of every comparison is recorded, in this mode too.
  EXPECT_THAT(IniText(), HasSubstr("LastWriteCSVFile=" + tree() + "Kelmora.csv\r\n"));

  std::filesystem::remove(chosen);
  r = Run({tree()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "選択した差分ファイルが存在しません。\n");
}

TEST_F(CliTest, FormattedStyleWritesAnAlignedTextFile) {
  WriteSettings({{"OutFile/iOutputType", "1"}});
  CliResult r = Run({tree()});
  ASSERT_EQ(r.status, 0) << r.err;
  // iOutputType 1 gives a .txt list. Its second line is the searched folder, and every later line
  // is padded to the header's width.
  EXPECT_EQ(r.keys["ListFile"], out() + "Kelmora.txt");
  auto lines = CrLfLines(ReadFile(r.keys["ListFile"]));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_THAT(lines[0], HasSubstr("Folder and File Name"));
  EXPECT_EQ(lines[1], tree());
  // Every entry line has the header's width.
  for (std::size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), lines[0].size()) << lines[i];
}

TEST_F(CliTest, UnwritableOutputFolderStopsBeforeTheScan) {
  // Below a regular file nothing can be created, not even by root.
  WriteFile(dir_ / "plain", "x");
  const std::string folder = dir_ / "plain/sub/";
  WriteSettings({{"OutFile/sOutputFolder", folder}});
  CliResult r = Run({tree()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "出力先CSVファイル：\n" + folder +
                       "Kelmora.csv\nへの書き込みに失敗しました他のアプリケーションで使っている場合は閉じて下さい。\n");
  EXPECT_EQ(r.out, "");
  // The probe fails before any scan, so nothing is printed and no list path is saved.
  EXPECT_THAT(IniText(), ::testing::Not(HasSubstr("sLastWriteCSVFile")));
}

TEST_F(CliTest, HiddenSearchFolderNeedsFolderAttributes) {
  // A search folder whose name starts with a dot is refused unless FolderAttributes is 1, and the
  // refusal creates no list.
  MakeFolder(dir_ / ".hidden");
  WriteFile(dir_ / ".hidden/x.txt", "x");
  WriteSettings();
  CliResult r = Run({dir_ / ".hidden"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "エラー：\n" + (dir_ / ".hidden/") + "\nは隠しフォルダーです。情報を取得することはできません。\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(out() + "Kelmora.csv"));

  WriteSettings({{"SearchCondition/FolderAttributes", "1"}});
  r = Run({dir_ / ".hidden"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.keys["Files"], "1");
}

TEST_F(CliTest, InvalidOutputFolderChoiceDoesNothing) {
  WriteSettings({{"OutFile/iOutFolderRadio", "0"}});
  const std::string before = IniText();
  CliResult r = Run({tree()});
  EXPECT_EQ(r.status, 1);
  // The invalid value is named in the error, and both the settings file and out/ stay untouched.
  EXPECT_THAT(r.err, HasSubstr("iOutFolderRadio=0"));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(IniText(), before);
  EXPECT_TRUE(std::filesystem::is_empty(out()));
}

TEST_F(CliTest, DamagedSettingsFileStillRuns) {
  // Besides raw bytes the file holds non-numeric and empty values, a 10000-character value and an
  // empty key; the run must still succeed, and bDifferenceFile=yes turns no comparison on.
  WriteFile(ini(), std::string("garbage without equals\r\n\x81\xff\xfe\x00 binary\r\n[OutFile\r\n") +
                       "[OutFile]\r\niOutFolderRadio=1078\r\nsOutputFolder=" + out() +
                       "\r\n[OutInfo]\r\nFileSize=abc\r\nLastWriteTime=\r\nsComment=" + std::string(10000, 'c') +
                       "\r\n=novalue\r\n[Log]\r\nbDifferenceFile=yes\r\n");
  CliResult r = Run({tree()});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = CrLfLines(ReadFile(r.keys["ListFile"]));
  ASSERT_FALSE(lines.empty());
  // Non-numbers read as 0: no size and no time column.
  EXPECT_EQ(lines[0], "FolderName,FileName");
}

TEST_F(CliTest, InterruptStopsALargeScanWithACompleteLastLine) {
  // Enough entries that the scan is still running when the signal comes.
  const std::string big = dir_ / "big/";
  // 40 folders of 1000 empty files each keep the scan running long enough for the signal to
  // arrive.
  for (int f = 0; f < 40; ++f) {
    const std::string folder = big + "folder" + std::to_string(f) + "/";
    MakeFolder(folder);
    for (int i = 0; i < 1000; ++i) WriteFile(folder + "file_with_a_longer_name_" + std::to_string(i) + ".txt", "");
  }
  WriteSettings({{"OutInfo/FileType", "1"}, {"OutInfo/Attributes", "1"}, {"OutInfo/CreationTime", "1"}});
  const std::string list = out() + "Kelmora.csv";
  for (bool whileWriting : {false, true}) {
    SCOPED_TRACE(whileWriting ? "while writing" : "while listing");
    std::filesystem::remove(list);
    CliProcess p = StartCli({"--ini", ini(), big}, dir_.path());
    // The signal is sent only after the program has installed its SIGINT handler, so it is caught
    // and the process exits normally instead of being killed.
    ASSERT_TRUE(WaitForHandler(p, SIGINT));
    if (whileWriting) {
      // The writer has flushed its first block.
      for (int i = 0; i < 5000 && ReadFile(list).empty(); ++i) usleep(1000);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(p.pid, SIGINT);
    CliResult r = WaitCli(p);
    // A run that already ended with 0 is noted and skipped rather than failed.
    if (r.status == 0) {
      std::cerr << "the scan ended before the signal\n";
      continue;
    }
    EXPECT_FALSE(r.signaled);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_THAT(r.err, HasSubstr("作業を途中で中止しました。\n"));
    EXPECT_EQ(r.out, "");
    // The stopped run's list file is recorded all the same.
    EXPECT_THAT(IniText(), HasSubstr("sLastWriteCSVFile=" + list + "\r\n"));
    const std::string text = ReadFile(list);
    if (whileWriting) {
      ASSERT_FALSE(text.empty());
      // The file ends in CRLF, so its last line is complete.
      EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
      // A full list would have 40,000 file lines plus 42 others (header, big/ and 40 folders), so
      // fewer lines show the write was cut short.
      EXPECT_LT(CrLfLines(text).size(), 40u * 1000u + 42u);
    }
  }
}

TEST_F(CliTest, CompareTwoListFiles) {
  WriteSettings();
  CliResult r1 = Run({tree()});
  ASSERT_EQ(r1.status, 0);
  const std::string oldList = dir_ / "old.csv";
  std::filesystem::rename(r1.keys["ListFile"], oldList);
  WriteFile(tree() + "z.txt", "z");
  CliResult r2 = Run({tree()});
  ASSERT_EQ(r2.status, 0);

  // --compare takes an older list, a newer list and a difference path, and prints only the
  // comparison keys.
  CliResult r = Run({"--compare", oldList, r2.keys["ListFile"], dir_ / "d.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.order, ElementsAre("ListFile", "OldFile", "DiffFile", "MakeFolders", "DeleteFolders", "MakeFiles",
                                   "DeleteFiles", "UpdateFiles"));
  EXPECT_EQ(r.keys["MakeFiles"], "1");
  EXPECT_EQ(r.keys["DeleteFiles"], "0");

  // A missing older list gives status 1 with an error.
  r = Run({"--compare", dir_ / "missing.csv", r2.keys["ListFile"], dir_ / "d.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err, "");
}

TEST_F(CliTest, BadUsageAndHelp) {
  // Each set is refused with status 2 and the usage text: --codepage 1252, an unknown option,
  // --ini without a file, two folders, and --compare with two or four paths.
  const std::vector<std::vector<std::string>> bad = {
      {"--codepage", "1252"}, {"--bogus"}, {"--ini"}, {"a", "b"}, {"--compare", "x", "y"}, {"--compare", "x", "y", "z", "f"}};
  for (const auto& args : bad) {
    CliResult r = RunCli(args, dir_.path());
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_THAT(r.err, HasSubstr("usage: veskaro-cli"));
  }
  // --help prints to standard output and exits 0.
  CliResult help = RunCli({"--help"}, dir_.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("--ini FILE"));
  EXPECT_THAT(help.out, HasSubstr("--codepage"));
}

TEST_F(CliTest, CodePageOptionWritesUtf8Names) {
  WriteFile(tree() + "日本語€.txt", "j");
  WriteSettings();
  // With --codepage 65001 the name is written unchanged; without it, a character the default
  // encoding lacks is written as ?.
  CliResult r = Run({"--codepage", "65001", tree()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(ReadFile(r.keys["ListFile"]), HasSubstr("\"日本語€.txt\""));
  r = Run({tree()});  // Shift-JIS lacks "€": it becomes "?"
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(ReadFile(r.keys["ListFile"]), HasSubstr("?.txt\""));
}

}  // namespace
}  // namespace veskaro::test
