#pragma once
// Where the list file goes and what it is called: output folder + folder-name prefix +
// date-time name or "Kelmora" + extension.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/app_settings.h"

namespace veskaro::output {

// The probe form is tested by Execute before the scan and always ends in ".csv"; the final
// form is created by the writer and ends in ".csv" or ".txt" by the output style.
enum class ListPathForm { kProbe, kFinal };

inline constexpr std::string_view kFixedBaseName = "Kelmora";

// The folder of the output choice (iOutFolderRadio 1076 program, 1077 searched folder, 1078
// sOutputFolder), used as stored; nullopt for any other choice.
std::optional<std::string> OutputFolderFor(const config::AppSettings& settings, std::string_view exeFolder);

// The searched folder's own name ("photo" for /data/photo/); empty for the root.
std::string FolderNamePrefix(std::string_view searchFolder);

// The moment's local time in the short form, such as 20240131_090507.
std::string DateTimeName(std::int64_t moment);

// The file name without folder: prefix (iFolderNameCheck), base name (DateName), extension.
std::string ListFileName(const config::AppSettings& settings, std::int64_t moment, ListPathForm form);

// The full list path in outputFolder.
std::string ListFilePathIn(std::string_view outputFolder, const config::AppSettings& settings,
                           std::int64_t moment, ListPathForm form);

// The full list path for the settings' folder choice; nullopt when the choice is invalid.
std::optional<std::string> ListFilePath(const config::AppSettings& settings, std::string_view exeFolder,
                                        std::int64_t moment, ListPathForm form);

// The choices of the output-format page that the preview shows.
struct NamePreviewChoices {
  bool folderName = false;     // the folder-name box
  std::string folderPrefix;    // FolderNamePrefix(SearchFolder), taken when the sheet opens
  bool dateName = false;       // the date-time box
  bool formattedText = false;  // the formatted-text choice
};

// "出力ファイル名：" followed by the name the choices give at `moment` (UTF-8).
std::string NamePreviewText(const NamePreviewChoices& choices, std::int64_t moment);

}  // namespace veskaro::output
