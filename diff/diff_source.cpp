/*
 * Prepares a comparison before the worker runs: it chooses the older list file, creates the empty
 * difference file and fills the run-state paths. bDiffTimeFile 1 takes the older file recorded
 * under LastWriteCSVFile in section Log; any other value takes sSelectedDiffFile. In both modes
 * the newer file is the current list sCSVFile.
 */
#include "diff/diff_source.h"

#include "config/settings_file.h"
#include "platform/file_status.h"
#include "platform/path_rules.h"

namespace veskaro::diff {
namespace {

std::string NameOf(std::string_view path) { return std::string(platform::FileNamePart(path)); }

// The common end of both modes: the empty difference file, then the run-state paths.
DiffSourceOutcome PrepareDiffFile(DiffSourceContext& context, const std::string& olderPath,
                                  const std::string& diffPath) {
  // The file is created before the run state is touched, so the previous paths stay in place when
  // creation fails.
  if (!platform::CreateEmptyFile(diffPath)) {
    context.events.ShowMessage(diffPath + "\nファイルを開くことができません。\n");
    return DiffSourceOutcome::kDiffFileNotCreated;
  }
  scan::RunState& state = context.state;
  state.sOldCSVFile = olderPath;
  state.sDiffFile = diffPath;
  state.sNewCSVFile = state.sCSVFile;
  return DiffSourceOutcome::kStart;
}

DiffSourceOutcome LatestFileMode(DiffSourceContext& context) {
  const std::string& newList = context.state.sCSVFile;
  const std::string recorded = context.ini.ReadString(config::kSectionLog, config::kKeyLastWriteCSVFile, "");
  // With no record yet, the current list is recorded as the older file for the next run and this
  // run stops. An unreadable record is replaced the same way before its message.
  if (recorded.empty()) {
    context.events.ShowMessage(NameOf(newList) + "\nを差分を取得する「古い方」のファイルにします。");
    context.ini.WriteString(config::kSectionLog, config::kKeyLastWriteCSVFile, newList);
    return DiffSourceOutcome::kNoOlderFile;
  }
  if (!platform::CanOpenForReading(recorded)) {
    context.ini.WriteString(config::kSectionLog, config::kKeyLastWriteCSVFile, newList);
    context.events.ShowMessage("差分を取得するための「古い方」のファイル...\n" + NameOf(recorded) +
                               "\nを開くことができません。\n" + NameOf(newList) +
                               "\nを次回差分実行時の「古い方」のファイルに設定します。");
    return DiffSourceOutcome::kOlderUnreadable;
  }
  return PrepareDiffFile(context, recorded, LatestModeDiffPath(recorded));
}

DiffSourceOutcome ChosenFileMode(DiffSourceContext& context) {
  const std::string& chosen = context.settings.sSelectedDiffFile;
  if (!platform::CanOpenForReading(chosen)) {
    context.events.ShowMessage("選択した差分ファイルが存在しません。");
    return DiffSourceOutcome::kChosenMissing;
  }
  return PrepareDiffFile(context, chosen, ChosenModeDiffPath(context.settings.sOutputFolder, chosen));
}

}  // namespace

// Keeps the older file's folder and its full name, with Diff_ in front, so list.csv gives
// Diff_list.csv beside it.
std::string LatestModeDiffPath(std::string_view olderPath) {
  std::string path(platform::FolderPart(olderPath));
  path += "Diff_";
  path += platform::FileNamePart(olderPath);
  return path;
}

std::string ChosenModeDiffPath(std::string_view outputFolder, std::string_view olderPath) {
  std::string_view name = platform::FileNamePart(olderPath);
  // Only the last extension is dropped and .csv is added, so a.b.txt gives Diff_a.b.csv. The
  // output folder is joined as given, with no separator added.
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  std::string path(outputFolder);
  path += "Diff_";
  path += name;
  path += ".csv";
  return path;
}

DiffSourceOutcome PrepareDiffSource(DiffSourceContext& context) {
  return context.settings.bDiffTimeFile == 1 ? LatestFileMode(context) : ChosenFileMode(context);
}

}  // namespace veskaro::diff
