/*
 * Builds list-file names and paths from the settings. The output folder comes from the radio
 * choice. ComposeName then adds the optional search-folder prefix, either the short date-time or
 * kFixedBaseName, and the extension. ListFilePath gives nullopt for an unknown radio value.
 * NamePreviewText shows the same composition behind a fixed label, fed from the passed choices
 * instead of stored settings.
 */
#include "output/list_file_name.h"

#include "output/field_format.h"
#include "platform/path_rules.h"

namespace veskaro::output {

std::optional<std::string> OutputFolderFor(const config::AppSettings& settings, std::string_view exeFolder) {
  switch (settings.iOutFolderRadio) {
    case config::kOutFolderProgram: return std::string(exeFolder);
    case config::kOutFolderSearch: return settings.SearchFolder;
    case config::kOutFolderChosen: return settings.sOutputFolder;
    default: return std::nullopt;
  }
}

std::string FolderNamePrefix(std::string_view searchFolder) {
  // The root (the drive on Windows, "/" here) has no name of its own.
  if (searchFolder.size() <= platform::kRootPrefixLength) return {};
  // Drops the final character, the trailing separator of a stored folder, so that the folder's own
  // name comes last.
  searchFolder.remove_suffix(1);
  return std::string(platform::FileNamePart(searchFolder));
}

std::string DateTimeName(std::int64_t moment) { return FormatTime(moment, TimeForm::kShort); }

namespace {

// Nothing is placed between the parts: prefix "work" with a date name gives
// work20240305_070809.csv.
std::string ComposeName(bool folderName, std::string_view prefix, bool dateName, bool textStyle,
                        std::int64_t moment) {
  std::string name;
  if (folderName) name += prefix;
  if (dateName)
    AppendTime(name, moment, TimeForm::kShort);
  else
    name += kFixedBaseName;
  name += textStyle ? ".txt" : ".csv";
  return name;
}

}  // namespace

std::string ListFileName(const config::AppSettings& settings, std::int64_t moment, ListPathForm form) {
  // The .txt extension needs both the final form and a nonzero iOutputType; every other
  // combination gives .csv.
  const bool textStyle = form == ListPathForm::kFinal && settings.iOutputType != 0;
  const bool folderName = settings.iFolderNameCheck != 0;
  return ComposeName(folderName, folderName ? FolderNamePrefix(settings.SearchFolder) : std::string(),
                     settings.DateName != 0, textStyle, moment);
}

std::string ListFilePathIn(std::string_view outputFolder, const config::AppSettings& settings,
                           std::int64_t moment, ListPathForm form) {
  // The folder is used as stored and no separator is added, so it must already end in one.
  std::string path(outputFolder);
  path += ListFileName(settings, moment, form);
  return path;
}

std::optional<std::string> ListFilePath(const config::AppSettings& settings, std::string_view exeFolder,
                                        std::int64_t moment, ListPathForm form) {
  auto folder = OutputFolderFor(settings, exeFolder);
  if (!folder) return std::nullopt;
  return ListFilePathIn(*folder, settings, moment, form);
}

std::string NamePreviewText(const NamePreviewChoices& choices, std::int64_t moment) {
  std::string text = "出力ファイル名：";
  text += ComposeName(choices.folderName, choices.folderPrefix, choices.dateName, choices.formattedText,
                      moment);
  return text;
}

}  // namespace veskaro::output
