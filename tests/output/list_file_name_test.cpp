/*
 * Checks how the list file's path is built from the settings and a moment in time. OutputFolderFor
 * chooses the folder from the output-folder choice, and ListFilePath adds the name: an optional
 * last-folder prefix from FolderNamePrefix and an optional DateTimeName stamp, or else the default
 * "Kelmora". The preview text for the settings dialog is built from the same choices.
 */
#include "output/list_file_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace veskaro::output {
namespace {

class ListFileNameTest : public ::testing::Test {
 protected:
  // The fixture fixes the time zone so date stamps are Tokyo local time, and gives the search and
  // chosen folders distinct paths.
  void SetUp() override {
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    settings.SearchFolder = "/Data/";
    settings.sOutputFolder = "/Out/";
  }
  config::AppSettings settings;
  // 2024-03-05 07:08:09 in Tokyo.
  static constexpr std::int64_t kMoment = 1709590089;
};

TEST_F(ListFileNameTest, FolderChoices) {
  struct Case {
    std::int32_t radio;
    const char* expected;
  } cases[] = {
      {config::kOutFolderProgram, "/opt/veskaro/Kelmora.csv"},
      {config::kOutFolderSearch, "/Data/Kelmora.csv"},
      {config::kOutFolderChosen, "/Out/Kelmora.csv"},
  };
  for (const auto& c : cases) {
    settings.iOutFolderRadio = c.radio;
    // The program folder is passed in, so the first choice yields the folder given here.
    auto path = ListFilePath(settings, "/opt/veskaro/", kMoment, ListPathForm::kFinal);
    ASSERT_TRUE(path) << c.radio;
    EXPECT_EQ(*path, c.expected);
  }
  // Any other choice value gives no path and no folder.
  for (std::int32_t invalid : {0, 1075, 1079}) {
    settings.iOutFolderRadio = invalid;
    EXPECT_FALSE(ListFilePath(settings, "/opt/veskaro/", kMoment, ListPathForm::kProbe)) << invalid;
    EXPECT_FALSE(OutputFolderFor(settings, "/opt/veskaro/")) << invalid;
  }
}

TEST_F(ListFileNameTest, PrefixDateNameAndForms) {
  settings.iOutFolderRadio = config::kOutFolderChosen;
  settings.iFolderNameCheck = 1;
  settings.DateName = 1;
  // The prefix is the search folder's last name, "Data", and the date stamp follows it directly.
  EXPECT_EQ(*ListFilePath(settings, "", kMoment, ListPathForm::kFinal), "/Out/Data20240305_070809.csv");
  settings.iOutputType = 1;
  // Output type 1 gives ".txt" in the final form, while the probe form keeps ".csv".
  EXPECT_EQ(*ListFilePath(settings, "", kMoment, ListPathForm::kFinal), "/Out/Data20240305_070809.txt");
  EXPECT_EQ(*ListFilePath(settings, "", kMoment, ListPathForm::kProbe), "/Out/Data20240305_070809.csv");
  settings.iFolderNameCheck = 0;
  settings.DateName = 0;
  EXPECT_EQ(*ListFilePath(settings, "", kMoment, ListPathForm::kProbe), "/Out/Kelmora.csv");
  EXPECT_EQ(*ListFilePath(settings, "", kMoment, ListPathForm::kFinal), "/Out/Kelmora.txt");
  settings.iFolderNameCheck = 1;
  settings.SearchFolder = "/";
  // The root folder has no last name, so the prefix is empty and the default name comes back even
  // with the prefix turned on.
  EXPECT_EQ(*ListFilePath(settings, "", kMoment, ListPathForm::kFinal), "/Out/Kelmora.txt");
}

TEST_F(ListFileNameTest, FolderNamePrefix) {
  // The last folder name is returned without slashes; multibyte names are kept whole.
  EXPECT_EQ(FolderNamePrefix("/"), "");
  EXPECT_EQ(FolderNamePrefix("/data/"), "data");
  EXPECT_EQ(FolderNamePrefix("/a/"), "a");
  EXPECT_EQ(FolderNamePrefix("/data/photo/"), "photo");
  EXPECT_EQ(FolderNamePrefix("/データ/写真/"), "写真");
}

TEST_F(ListFileNameTest, DateTimeNameAtMidnight) {
  // 2024-02-01 00:05:09 in Tokyo.
  EXPECT_EQ(DateTimeName(1706713509), "20240201_000509");
  // 2008-04-01 00:00:05.
  EXPECT_EQ(DateTimeName(1206975605), "20080401_000005");
}

TEST_F(ListFileNameTest, NamePreview) {
  NamePreviewChoices choices;
  EXPECT_EQ(NamePreviewText(choices, kMoment), "出力ファイル名：Kelmora.csv");
  choices.folderName = true;
  choices.folderPrefix = "data";
  choices.dateName = true;
  choices.formattedText = true;
  // The preview joins the prefix, the date stamp and ".txt" when the formatted text style is
  // chosen.
  EXPECT_EQ(NamePreviewText(choices, kMoment), "出力ファイル名：data20240305_070809.txt");
  choices.folderPrefix = "";
  choices.dateName = false;
  choices.formattedText = false;
  // An empty prefix with the date stamp off falls back to the default name, even with folderName
  // on.
  EXPECT_EQ(NamePreviewText(choices, kMoment), "出力ファイル名：Kelmora.csv");
}

}  // namespace
}  // namespace veskaro::output
