/*
 * Tests loading and saving the program's settings through an IniStore. Load turns the file plus
 * LoadOptions into a LoadResult, and Save writes AppSettings back under SaveOptions. The fakes
 * record what is done to the window and which messages are shown. The fixture's launcher records
 * each launched file with the settings file's contents at that moment. Tests cover exact
 * first-save bytes, a full-field round trip, and the rules for defaults, schedule times,
 * placement, follow-up files and failed writes.
 */
#include "config/settings_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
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

// Stands for the executable's folder. A load with no stored value puts it into SearchFolder,
// sOutputFolder and the recent list.
constexpr const char* kExeFolder = "/opt/veskaro/";
const VersionRecord kVersion{"1.2.3", "(C) Test"};

// Hands out current as the window's placement and keeps every placement applied, so a test can see
// whether Load applied one.
class FakeWindow : public PlacementWindow {
 public:
  WindowPlacement current;
  std::vector<WindowPlacement> applied;
  WindowPlacement CurrentPlacement() const override { return current; }
  void ApplyPlacement(const WindowPlacement& p) override { applied.push_back(p); }
};

// Keeps every message Save shows, in order.
class RecordedMessages : public MessageSink {
 public:
  std::vector<std::string> shown;
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
};

// What Load gives for a missing or empty file: the plain defaults with both folders set to the
// executable folder.
AppSettings DefaultsLoaded() {
  AppSettings s;
  s.SearchFolder = kExeFolder;
  s.sOutputFolder = kExeFolder;
  return s;
}

class SettingsFileTest : public ::testing::Test {
 protected:
  // The schedule rules compare local times of day, so the zone is fixed to give the same results
  // on any host.
  void SetUp() override {
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
  }

  LoadResult LoadFile(std::string argFolder = "", PlacementWindow* window = nullptr) {
    // A new store on each call, so every load reads what is on disk at that moment.
    IniStore store(path_, CodePage::kShiftJis);
    LoadOptions options;
    options.argFolder = std::move(argFolder);
    options.executableFolder = kExeFolder;
    options.window = window;
    return Load(store, options);
  }

  bool SaveFile(AppSettings& s, const std::vector<std::string>* recent = nullptr,
                const PlacementWindow* window = nullptr) {
    IniStore store(path_, CodePage::kShiftJis);
    SaveOptions options;
    options.version = kVersion;
    options.window = window;
    options.messages = &messages_;
    options.recentFolders = recent;
    // Also copies the file at launch time, so a test can see which keys were written before the
    // follow-up ran.
    options.launchFollowUp = [this](const std::string& file) {
      launched_.push_back(file);
      fileAtLaunch_ = ReadFile(path_);
    };
    return Save(store, s, options);
  }

  TempDir dir_;
  std::string path_ = dir_ / "veskaro.ini";
  RecordedMessages messages_;
  std::vector<std::string> launched_;
  std::string fileAtLaunch_;
};

TEST(SettingsFilePath, ExecutableFolderAndNameWithIni) {
  // The program name's extension is replaced by .ini, or .ini is added when there is none. A dot
  // in a folder name is not an extension.
  EXPECT_EQ(SettingsFilePathFor("/usr/local/bin/veskaro"), "/usr/local/bin/veskaro.ini");
  EXPECT_EQ(SettingsFilePathFor("/opt/Tools/Veskaro.exe"), "/opt/Tools/Veskaro.ini");
  EXPECT_EQ(SettingsFilePathFor("/opt/my.tools/veskaro-cli"), "/opt/my.tools/veskaro-cli.ini");
  const std::string own = SettingsFilePath();
  // The running test binary's own name gives the settings file name.
  EXPECT_EQ(own.substr(own.rfind('/')), "/test_config.ini");
}

TEST_F(SettingsFileTest, NoFileGivesTheDefaults) {
  FakeWindow window;
  window.current = {0, 1, 0, 0, 0, 0, 0, 0, 640, 480};
  const LoadResult r = LoadFile("", &window);
  EXPECT_EQ(r.settings, DefaultsLoaded());
  EXPECT_FALSE(r.recentFoldersRead);
  EXPECT_EQ(r.recentFolders, std::vector<std::string>{kExeFolder});
  EXPECT_EQ(r.sCSVFile, "");
  EXPECT_TRUE(window.applied.empty());  // stored showCmd 0: the window is centred instead
}

TEST_F(SettingsFileTest, FirstSaveWritesTheWholeFileInOrder) {
  // Saving with no file present writes every section in a fixed order. The expected bytes below
  // fix that order, the default values and the encoded form of the non-ASCII strings.
  AppSettings s = LoadFile().settings;
  s.SearchFolder = "/データ/";
  s.sComment = "日本語";
  FakeWindow window;
  window.current = {0, 1, -1, -1, -1, -1, 100, 50, 740, 530};
  // The empty middle entry is skipped, so /tmp/ is saved as Folder2.
  const std::vector<std::string> recent = {"/データ/", "", "/tmp/"};
  ASSERT_TRUE(SaveFile(s, &recent, &window));

  const std::string expected =
      "[This]\r\nThis=Veskaro 1.2.3\r\nCopyright=(C) Test\r\nbShowLogo=1\r\nCodePage=932\r\n"
      "[Folder]\r\nSearchFolder=/\x83\x66\x81\x5b\x83\x5e/\r\n"
      "[SearchCondition]\r\nFileAttributes=0\r\nbFileCreateTime=0\r\nFileCreateTime=0\r\n"
      "bFileLastWriteTime=0\r\nFileLastWriteTime=0\r\nbFileExtension=0\r\nFileExtension=\r\n"
      "FolderAttributes=0\r\nbFolderCreateTime=0\r\nFolderCreateTime=0\r\nAllFolderInfo=1\r\n"
      "[WINDOWPLACEMENT]\r\nshowCmd=1\r\nflags=0\r\nrcNormalPositionTop=50\r\nrcNormalPositionLeft=100\r\n"
      "rcNormalPositionBottom=530\r\nrcNormalPositionRight=740\r\nptMinPositionX=-1\r\nptMinPositionY=-1\r\n"
      "[Log]\r\nAutoStart=0\r\nbEveryTime=1\r\nAutoExit=0\r\nAutoExitTime=5\r\nDateName=0\r\n"
      "tAutoStartDoneHigh=0\r\ntAutoStartDoneLow=0\r\nbDifferenceFile=0\r\nbDiffTimeFile=1\r\n"
      "sSelectedDiffFile=\r\n"
      "[OutInfo]\r\nFileSize=1\r\nDiskSize=0\r\nIncludeFolders=0\r\nIncludeFiles=0\r\nFileType=0\r\n"
      "LastWriteTime=1\r\nCreationTime=0\r\nAttributes=0\r\nbLinkTo=0\r\nbStream=0\r\nbComment=0\r\n"
      "sComment=\x93\xfa\x96\x7b\x8c\xea\r\nbExecTime=0\r\nFileLine=1\r\nFolderInfo=0\r\nFileExtAdd=1\r\n"
      "FolderLine=1\r\nDriveName=1\r\nbOnlyLNK=1\r\nbOnlyURL=1\r\n"
      "[OutFile]\r\niOutputType=0\r\niOutFolderRadio=1076\r\nsOutputFolder=/opt/veskaro/\r\n"
      "iFolderNameCheck=0\r\n"
      "[AutoExec]\r\niBackExec=0\r\nsBackExeFile=\r\n"
      "[MostRecentlyUsed]\r\nFolder1=/\x83\x66\x81\x5b\x83\x5e/\r\nFolder2=/tmp/\r\n";
  EXPECT_EQ(ReadFile(path_), expected);
  EXPECT_TRUE(messages_.shown.empty());
  // No temporary or backup file is left beside the settings file.
  EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"veskaro.ini"});
}

TEST_F(SettingsFileTest, WithoutVersionRecordTheFileBeginsWithLowerCaseThis) {
  AppSettings s = LoadFile().settings;
  IniStore store(path_, CodePage::kShiftJis);
  SaveOptions options;
  options.version.reset();
  ASSERT_TRUE(Save(store, s, options));
  EXPECT_EQ(ReadFile(path_).substr(0, 30), "[this]\r\nbShowLogo=1\r\nCodePage=");
  // The program's own version record has a non-empty product version.
  EXPECT_EQ(ProgramVersion().productVersion.empty(), false);
}

TEST_F(SettingsFileTest, EveryFieldSurvivesSaveAndLoad) {
  // sBackExeFile must name an existing file, or loading would clear it.
  WriteFile(dir_ / "run.sh", "#!/bin/sh\n");
  AppSettings s;
  s.SearchFolder = "/srv/共有/";
  s.FolderAttributes = 1;
  s.bFolderCreateTime = 1;
  s.FolderCreateTime = PackDate(2009, 5, 17) | kBeforeBit;
  s.AllFolderInfo = 0;
  s.FileAttributes = 1;
  s.bFileCreateTime = 1;
  s.FileCreateTime = PackDate(2037, 2, 31);
  s.bFileLastWriteTime = 1;
  s.FileLastWriteTime = PackDate(1970, 1, 1) | kBeforeBit;
  s.bFileExtension = 1;
  s.FileExtension = "TXT;ＤＯＣ";
  s.FileSize = 0;
  s.DiskSize = 1;
  s.IncludeFolders = 1;
  s.IncludeFiles = 1;
  s.FileType = 1;
  s.LastWriteTime = 0;
  s.CreationTime = 1;
  s.Attributes = 1;
  s.bLinkTo = 1;
  s.bStream = 1;
  s.bComment = 1;
  s.sComment = "コメント, with comma";
  s.bExecTime = 1;
  s.FileLine = 0;
  s.FolderInfo = 1;
  s.FileExtAdd = 0;
  s.FolderLine = 0;
  s.DriveName = 0;
  s.bOnlyLNK = 0;
  s.bOnlyURL = 0;
  s.iOutputType = 1;
  s.iOutFolderRadio = kOutFolderChosen;
  s.sOutputFolder = "/var/出力/";
  s.iFolderNameCheck = 1;
  s.AutoStart = 1;
  s.bEveryTime = 0;
  s.tAutoStart = 3000000000;  // low half written as a negative number
  s.tAutoStartDone = -86400;  // high half -1
  s.AutoExit = 1;
  s.AutoExitTime = 60;
  s.DateName = 1;
  s.bDifferenceFile = 1;
  s.bDiffTimeFile = 0;
  s.sSelectedDiffFile = "/var/出力/old.csv";
  s.iBackExec = 1;
  s.sBackExeFile = dir_ / "run.sh";
  s.bShowLogo = 0;

  // From no file the schedule counts as changed, so tAutoStartDone is reset; keep it for the
  // second save, which finds the same time of day in the file.
  AppSettings first = s;
  ASSERT_TRUE(SaveFile(first));
  EXPECT_EQ(first.tAutoStartDone, 0);
  ASSERT_TRUE(SaveFile(s));
  // 3000000000 minus 2^32 is -1294967296, the low half. -86400 needs a high half of -1 and keeps
  // -86400 as its low half.
  EXPECT_NE(ReadFile(path_).find("tAutoStartLow=-1294967296\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(path_).find("tAutoStartDoneHigh=-1\r\ntAutoStartDoneLow=-86400\r\n"), std::string::npos);
  // Loading after the second save must give back every field unchanged.
  EXPECT_EQ(LoadFile().settings, s);
}

TEST_F(SettingsFileTest, Utf8CodePageIsReadBeforeTheStrings) {
  // CodePage is read from [this] before any strings, so the folder's UTF-8 bytes are decoded in
  // the right page.
  WriteFile(path_, "[this]\r\nCodePage=65001\r\n[Folder]\r\nSearchFolder=/データ/\r\n");
  AppSettings s = LoadFile().settings;
  EXPECT_EQ(s.CodePage, CodePage::kUtf8);
  EXPECT_EQ(s.SearchFolder, "/データ/");
  s.sComment = "😀";
  ASSERT_TRUE(SaveFile(s));
  // Under UTF-8, a character that Shift-JIS cannot hold is kept rather than turned into ?.
  EXPECT_NE(ReadFile(path_).find("sComment=😀\r\n"), std::string::npos);
  EXPECT_EQ(LoadFile().settings.sComment, "😀");

  // An unknown number gives the default page.
  WriteFile(path_, "[this]\r\nCodePage=1252\r\n[Folder]\r\nSearchFolder=/\x83\x66/\r\n");
  s = LoadFile().settings;
  EXPECT_EQ(s.CodePage, CodePage::kShiftJis);
  EXPECT_EQ(s.SearchFolder, "/デ/");
}

TEST_F(SettingsFileTest, HandWrittenFileInOtherLetterCase) {
  // Names match in any case, and the blanks around '=' are dropped. Only the single-byte letters
  // of FileExtension are upper-cased; the wide characters are not. Recent folders are placed by
  // their number, not by line order, and padded with empty entries to six.
  WriteFile(path_,
            "[LOG]\r\nautostart=1\r\nAUTOEXITTIME=30\r\n[searchcondition]\r\nfileextension = txt;Log;\x82\x94\x82\x98\x82\x94\r\n"
            "[FOLDER]\r\nsearchfolder=/data/\r\n[mostRECENTLYused]\r\nfolder2=/b/\r\nFOLDER1=/a/\r\n");
  const LoadResult r = LoadFile();
  EXPECT_EQ(r.settings.AutoStart, 1);
  EXPECT_EQ(r.settings.AutoExitTime, 30);
  EXPECT_EQ(r.settings.FileExtension, "TXT;LOG;ｔｘｔ");
  EXPECT_EQ(r.settings.SearchFolder, "/data/");
  EXPECT_TRUE(r.recentFoldersRead);
  EXPECT_EQ(r.recentFolders, (std::vector<std::string>{"/a/", "/b/", "", "", "", ""}));
}

TEST_F(SettingsFileTest, FollowUpFileRules) {
  WriteFile(dir_ / "tool", "x");
  WriteFile(dir_ / "a:b", "x");
  // Each case gives a stored iBackExec and sBackExeFile and what Load should leave of them.
  struct Case {
    const char* name;
    std::string iBackExec;
    std::string file;
    std::int32_t expectedExec;
    std::string expectedFile;
  };
  // 7 and -1 both read as 1, and text reads as 0. The file name is cleared when the file is
  // missing, when a colon comes after the first two characters, or when it is a URL.
  const std::vector<Case> cases = {
      {"7 is on", "7", dir_ / "tool", 1, dir_ / "tool"},
      {"-1 is on", "-1", dir_ / "tool", 1, dir_ / "tool"},
      {"not a number is off", "x", dir_ / "tool", 0, dir_ / "tool"},
      {"missing file is cleared", "1", dir_ / "gone", 1, ""},
      {"colon after the first two characters", "1", dir_ / "a:b", 1, ""},
      {"URL", "1", "http://example.com/", 1, ""},
      {"empty stays empty", "1", "", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path_, "[AutoExec]\r\niBackExec=" + c.iBackExec + "\r\nsBackExeFile=" + c.file + "\r\n");
    const AppSettings s = LoadFile().settings;
    EXPECT_EQ(s.iBackExec, c.expectedExec);
    EXPECT_EQ(s.sBackExeFile, c.expectedFile);
  }
  // An empty name validates to an empty name.
  EXPECT_EQ(ValidatedBackExeFile(""), "");
}

TEST_F(SettingsFileTest, FollowUpLaunchAtSave) {
  WriteFile(dir_ / "tool", "x");
  AppSettings s = DefaultsLoaded();
  s.iBackExec = 1;
  s.sBackExeFile = dir_ / "tool";
  ASSERT_TRUE(SaveFile(s));
  // With iBackExec on and an existing file, the launcher is called exactly once, with that file.
  ASSERT_EQ(launched_, std::vector<std::string>{dir_ / "tool"});
  // Launched after the other settings are written and before the follow-up keys.
  EXPECT_NE(fileAtLaunch_.find("sSelectedDiffFile="), std::string::npos);
  EXPECT_EQ(fileAtLaunch_.find("[AutoExec]"), std::string::npos);

  launched_.clear();
  // With iBackExec off, nothing is launched.
  s.iBackExec = 0;
  ASSERT_TRUE(SaveFile(s));
  EXPECT_TRUE(launched_.empty());

  // A file that disappeared is not launched and is saved empty.
  s.iBackExec = 1;
  unlink((dir_ / "tool").c_str());
  ASSERT_TRUE(SaveFile(s));
  EXPECT_TRUE(launched_.empty());
  // Save clears the missing name in the settings object as well as in the file.
  EXPECT_EQ(s.sBackExeFile, "");
  EXPECT_NE(ReadFile(path_).find("[AutoExec]\r\niBackExec=1\r\nsBackExeFile=\r\n"), std::string::npos);
}

TEST_F(SettingsFileTest, ListFileRestoredFromTheRunResultKeys) {
  struct Case {
    std::string file;
    std::string expected;
  };
  // [Log] LastWriteCSVFile is used when it is not empty. Otherwise [OutFile] sLastWriteCSVFile is
  // used, and both empty give an empty name.
  const std::vector<Case> cases = {
      {"[Log]\r\nLastWriteCSVFile=/x/new.csv\r\n[OutFile]\r\nsLastWriteCSVFile=/x/last.csv\r\n", "/x/new.csv"},
      {"[Log]\r\nLastWriteCSVFile=\r\n[OutFile]\r\nsLastWriteCSVFile=/x/last.csv\r\n", "/x/last.csv"},
      {"[OutFile]\r\nsLastWriteCSVFile=/x/last.csv\r\n", "/x/last.csv"},
      {"[Log]\r\nLastWriteCSVFile=\r\n[OutFile]\r\nsLastWriteCSVFile=\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(path_, c.file);
    EXPECT_EQ(LoadFile().sCSVFile, c.expected);
  }
}

TEST_F(SettingsFileTest, FolderArgumentWinsAndSkipsTheRecentList) {
  const std::string file =
      "[Folder]\r\nSearchFolder=/stored/\r\n[Log]\r\nAutoStart=0\r\n"
      "[MostRecentlyUsed]\r\nFolder1=/stored/\r\nFolder2=/older/\r\n";
  WriteFile(path_, file);
  // The argument gets a trailing slash, forces AutoStart to 1 over the stored 0, and becomes the
  // whole recent list on its own.
  LoadResult r = LoadFile("/from/argument");
  EXPECT_EQ(r.settings.SearchFolder, "/from/argument/");
  EXPECT_EQ(r.settings.AutoStart, 1);
  EXPECT_FALSE(r.recentFoldersRead);
  EXPECT_EQ(r.recentFolders, std::vector<std::string>{"/from/argument/"});

  // Saving that list replaces the stored one, and the section moves to the end.
  ASSERT_TRUE(SaveFile(r.settings, &r.recentFolders));
  const std::string saved = ReadFile(path_);
  EXPECT_NE(saved.find("AutoStart=1\r\n"), std::string::npos);
  // The section is removed and written anew, so it ends up last and holds only the one folder.
  EXPECT_EQ(saved.substr(saved.find("[MostRecentlyUsed]")), "[MostRecentlyUsed]\r\nFolder1=/from/argument/\r\n");

  // Without the argument the stored list is read; with an empty SearchFolder it is not.
  WriteFile(path_, file);
  r = LoadFile();
  EXPECT_EQ(r.settings.SearchFolder, "/stored/");
  EXPECT_EQ(r.settings.AutoStart, 0);
  EXPECT_EQ(r.recentFolders, (std::vector<std::string>{"/stored/", "/older/", "", "", "", ""}));
  // An empty stored SearchFolder falls back to the executable folder, and the stored recent list
  // is then not read.
  WriteFile(path_, "[Folder]\r\nSearchFolder=\r\n[MostRecentlyUsed]\r\nFolder1=/stored/\r\n");
  r = LoadFile();
  EXPECT_EQ(r.settings.SearchFolder, kExeFolder);
  EXPECT_FALSE(r.recentFoldersRead);
  EXPECT_EQ(r.recentFolders, std::vector<std::string>{kExeFolder});
}

TEST_F(SettingsFileTest, ScheduleKeysKeptOrRewritten) {
  // 10:30 on 2024-03-05 in Tokyo; the done time is a later day.
  const std::string stored =
      "[Log]\r\ntAutoStartHigh=0\r\ntAutoStartLow=1709602200\r\n"
      "tAutoStartDoneHigh=0\r\ntAutoStartDoneLow=1717300000\r\n";
  struct Case {
    const char* name;
    std::int64_t tAutoStart;
    bool rewritten;
  };
  // 1717205417 lies 88 days and 17 seconds after the stored start, at the same hour and minute, so
  // nothing is rewritten. 1709604000 is 1800 s later and the third case 3600 s later, so both are
  // written and the done time is reset to 0.
  const std::vector<Case> cases = {
      {"same time of day on another date and second", 1717205417, false},
      {"11:00 instead of 10:30", 1709604000, true},
      {"same minute, other hour", 1709602200 + 3600, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path_, stored);
    AppSettings s = LoadFile().settings;
    // The high and low halves in the file are joined back into the full times on load.
    EXPECT_EQ(s.tAutoStart, 1709602200);
    EXPECT_EQ(s.tAutoStartDone, 1717300000);
    s.tAutoStart = c.tAutoStart;
    ASSERT_TRUE(SaveFile(s));
    const std::string file = ReadFile(path_);
    const AppSettings back = LoadFile().settings;
    if (c.rewritten) {
      EXPECT_EQ(back.tAutoStart, c.tAutoStart);
      EXPECT_EQ(back.tAutoStartDone, 0);
      EXPECT_NE(file.find("tAutoStartDoneHigh=0\r\ntAutoStartDoneLow=0\r\n"), std::string::npos);
    } else {
      // When the schedule is kept, the stored start stays in the file, not the new value.
      EXPECT_NE(file.find("tAutoStartLow=1709602200\r\n"), std::string::npos);
      EXPECT_EQ(back.tAutoStart, 1709602200);
      EXPECT_EQ(back.tAutoStartDone, 1717300000);
    }
  }
  // With no file and tAutoStart 0 the schedule keys are not created.
  unlink(path_.c_str());
  AppSettings s = DefaultsLoaded();
  ASSERT_TRUE(SaveFile(s));
  // With no tAutoStartHigh in the file, the schedule keys were left out altogether.
  EXPECT_EQ(ReadFile(path_).find("tAutoStartHigh"), std::string::npos);
}

TEST_F(SettingsFileTest, NegativeLowHalfReadsBackToTheSameTime) {
  // A low half of -1294967296 with a high half of 0 stands for 3000000000, which is 2^32 -
  // 1294967296. It must load and save again unchanged.
  WriteFile(path_, "[Log]\r\ntAutoStartHigh=0\r\ntAutoStartLow=-1294967296\r\n");
  AppSettings s = LoadFile().settings;
  EXPECT_EQ(s.tAutoStart, 3000000000);
  ASSERT_TRUE(SaveFile(s));
  EXPECT_NE(ReadFile(path_).find("tAutoStartLow=-1294967296\r\n"), std::string::npos);
  EXPECT_EQ(LoadFile().settings.tAutoStart, 3000000000);
}

TEST_F(SettingsFileTest, WindowPlacementAppliedOnlyWithAStoredShowCmd) {
  FakeWindow window;
  window.current = {0, 1, -1, -1, -1, -1, 0, 0, 640, 480};
  WriteFile(path_,
            "[WINDOWPLACEMENT]\r\nshowCmd=3\r\nflags=2\r\nrcNormalPositionTop=50\r\nrcNormalPositionLeft=100\r\n"
            "rcNormalPositionBottom=9999\r\nrcNormalPositionRight=9999\r\nptMinPositionX=-32000\r\nptMinPositionY=7\r\n");
  LoadFile("", &window);
  ASSERT_EQ(window.applied.size(), 1u);
  // The position comes from the file and the size from the current window: right is 100 + 640 =
  // 740 and bottom is 50 + 480 = 530. The stored 9999 values are not used.
  const WindowPlacement expected{2, 3, -32000, 7, -1, -1, 100, 50, 740, 530};
  EXPECT_EQ(window.applied[0], expected);

  window.applied.clear();
  // A stored showCmd of 0 means no placement is applied.
  WriteFile(path_, "[WINDOWPLACEMENT]\r\nshowCmd=0\r\nrcNormalPositionTop=50\r\n");
  LoadFile("", &window);
  EXPECT_TRUE(window.applied.empty());

  // Coordinates near the 32-bit limit wrap as on the platform instead of overflowing.
  WriteFile(path_, "[WINDOWPLACEMENT]\r\nshowCmd=1\r\nrcNormalPositionTop=2147483647\r\n");
  LoadFile("", &window);
  ASSERT_EQ(window.applied.size(), 1u);
  // 2147483647 plus the height of 480 wraps to a negative 32-bit bottom.
  EXPECT_EQ(window.applied[0].rcNormalPositionBottom, static_cast<std::int32_t>(2147483647u + 480u));
}

TEST_F(SettingsFileTest, UnwritableFolderShowsTheMessageAndWritesNothing) {
  WriteFile(dir_ / "plain", "a file, not a folder");
  WriteFile(dir_ / "tool", "x");
  // The path lies under a regular file, so no settings file can be created there.
  IniStore store(dir_ / "plain/veskaro.ini", CodePage::kShiftJis);
  AppSettings s = DefaultsLoaded();
  s.iBackExec = 1;
  s.sBackExeFile = dir_ / "tool";
  SaveOptions options;
  options.version = kVersion;
  options.messages = &messages_;
  options.launchFollowUp = [this](const std::string& file) { launched_.push_back(file); };
  // Save fails, shows the fixed message once and does not launch the follow-up.
  EXPECT_FALSE(Save(store, s, options));
  EXPECT_EQ(messages_.shown, std::vector<std::string>{"INIファイルに書きこめません。"});
  EXPECT_TRUE(launched_.empty());
}

TEST_F(SettingsFileTest, FailedFirstWriteLeavesTheOldFile) {
  const std::string old = "[Log]\r\nAutoStart=1\r\n[MostRecentlyUsed]\r\nFolder1=/old/\r\n";
  WriteFile(path_, old);
  WriteFile(dir_ / "tool", "x");
  AppSettings s = LoadFile().settings;
  s.AutoStart = 0;
  s.iBackExec = 1;
  s.sBackExeFile = dir_ / "tool";
  const std::vector<std::string> recent = {"/new/"};

  // The disk is full as far as this process is concerned: no file may grow beyond the old one.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // No file may grow past the old one's size, so the larger new settings cannot be written.
  small.rlim_cur = old.size();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = SaveFile(s, &recent);
  // The limits are restored before the expectations, so a failure cannot carry them into later
  // tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(ok);
  EXPECT_EQ(messages_.shown, std::vector<std::string>{"INIファイルに書きこめません。"});
  EXPECT_TRUE(launched_.empty());
  // The old bytes stay, and apart from the tool file created above, no other file is left.
  EXPECT_EQ(ReadFile(path_), old);
  std::vector<std::string> names = FolderEntries(dir_.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"tool", "veskaro.ini"}));
}

TEST_F(SettingsFileTest, DamagedFilesLoadWithDefaultsWhereNothingValidStands) {
  std::string junk;
  // Taking the top byte of i times a fixed number gives the same 8192 bytes on every run.
  for (int i = 0; i < 8192; ++i) junk += static_cast<char>((i * 2654435761u) >> 24);
  const std::string utf8File = "[OutInfo]\r\nsComment=日本語\r\nFileSize=0\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    AppSettings expected;
  };
  std::vector<Case> cases = {
      {"binary junk", junk, DefaultsLoaded()},
      {"NUL bytes", std::string("\0[Log]\0\r\n\0AutoExit=1\r\n", 22), DefaultsLoaded()},
      {"megabyte line", "[OutInfo]\r\nsComment=" + std::string(2 << 20, 'x'), DefaultsLoaded()},
      {"no final line end", "[Log]\r\nAutoExitTime=9", DefaultsLoaded()},
      {"duplicated sections and keys", "[Log]\r\nAutoExitTime=9\r\nAutoExitTime=8\r\n[LOG]\r\nAutoExitTime=7\r\n",
       DefaultsLoaded()},
      {"numbers that are not numbers", "[Log]\r\nAutoExitTime=five\r\nbEveryTime=\r\n[OutFile]\r\niOutFolderRadio=x1077\r\n",
       DefaultsLoaded()},
      {"file in the other code page", utf8File, DefaultsLoaded()},
  };
  // These fix-ups go by index, so they must match the order of the cases above. The 2 MiB comment
  // is cut to 4095 bytes, and the first AutoExitTime wins. Text in a number key reads as 0, even
  // where the default is not 0.
  cases[2].expected.sComment = std::string(4095, 'x');
  cases[3].expected.AutoExitTime = 9;
  cases[4].expected.AutoExitTime = 9;
  cases[5].expected.AutoExitTime = 0;
  cases[5].expected.bEveryTime = 0;
  cases[5].expected.iOutFolderRadio = 0;
  cases[6].expected.FileSize = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path_, c.bytes);
    AppSettings loaded = LoadFile().settings;
    // The code-page case is picked out by its bytes. Its comment is checked separately and then
    // set to the expected one, so the full comparison still holds.
    if (c.bytes == utf8File) {
      // UTF-8 bytes read as Shift-JIS give other characters, never a failure.
      EXPECT_FALSE(loaded.sComment.empty());
      EXPECT_NE(loaded.sComment, "日本語");
      loaded.sComment = c.expected.sComment;
    }
    EXPECT_EQ(loaded, c.expected);
    AppSettings s = loaded;
    // Every damaged file must still take a complete save.
    EXPECT_TRUE(SaveFile(s));
  }
}

}  // namespace
}  // namespace veskaro::config
