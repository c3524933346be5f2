/*
 * Compares an older and a newer list file, both sorted in the same key order, and merges them
 * record by record into the difference file. Run first opens both files, checks that their headers
 * and root folders match, and writes the file's opening lines. Merge then walks both readers in
 * step and emits Delete, Make or Old/New lines. WriteTails drains whichever file is left, and
 * WriteTotals appends the five counts. A failure is kept in failure_ and ends the run through
 * Fail, which shows the message and posts the give-up command instead of storing totals.
 */
#include "diff/diff_engine.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "diff/diff_file_writer.h"
#include "diff/list_record.h"
#include "platform/codepage.h"
#include "platform/path_rules.h"
#include "scan/key_order.h"

namespace veskaro::diff {
namespace {

using platform::CodePage;

constexpr std::string_view kNoValidData = "入力ファイルに有効なデータがありません。";
constexpr std::string_view kNoFolderInfo = "フォルダー情報がありません。";
constexpr std::string_view kNoFolderLine = "フォルダー情報行がありません。";
constexpr std::string_view kSearchError = "_Error_DiffSearch";

std::string CannotOpenMessage(const std::string& path) { return "入力ファイル\n" + path + "\nを開けません。"; }
std::string NoDataMessage(const std::string& path) { return path + "\nにデータがありません。"; }
std::string CannotCreateMessage(const std::string& path) { return "出力ファイル\n" + path + "\nを作成できません。"; }
std::string WriteFailedMessage(const std::string& path) {
  return "出力ファイル\n" + path + "\nへの書き込みに失敗しました。";
}

// A uint32 has at most ten decimal digits, so sixteen characters always leave to_chars enough
// room.
void AppendNumber(std::string& out, std::uint32_t n) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// One comparison from the opening of the list files to the totals.
class Comparison {
 public:
  // The paths are copied here, so later changes to the run state do not reach this comparison.
  // skipLines_ is 0, 1 or 2: one for each of bExecTime and bComment that is set.
  explicit Comparison(DiffContext& context)
      : context_(context),
        state_(context.state),
        page_(context.settings.CodePage),
        skipLines_((context.settings.bExecTime ? 1 : 0) + (context.settings.bComment ? 1 : 0)),
        oldPath_(state_.sOldCSVFile),
        newPath_(state_.sNewCSVFile),
        diffPath_(state_.sDiffFile) {}

  DiffEnd Run() {
    if (auto failure = OpenAndValidate()) return Fail(*failure);
    const bool stopped = Merge();
    if (failure_) return Fail(*failure_);
    // On a stop the tails are skipped, so the totals written and stored cover only what the merge
    // reached.
    if (!stopped) WriteTails();
    if (failure_) return Fail(*failure_);
    WriteTotals();
    // A flush or close failure here still ends as kFailed, with no totals stored.
    if (!writer_.Close()) return Fail(WriteFailedMessage(diffPath_));
    // The totals and bStop are set before the release store of pDiffThread, so a thread that sees
    // it cleared with an acquire load also sees these values.
    state_.nMakeFolders = totals_.nMakeFolders;
    state_.nDeleteFolders = totals_.nDeleteFolders;
    state_.nMakeFiles = totals_.nMakeFiles;
    state_.nDeleteFiles = totals_.nDeleteFiles;
    state_.nUpdateFiles = totals_.nUpdateFiles;
    state_.bStop.store(0, std::memory_order_relaxed);
    state_.pDiffThread.store(false, std::memory_order_release);
    return stopped ? DiffEnd::kStopped : DiffEnd::kFinished;
  }

 private:
  // Steps 1 to 8: the headers, the difference file's first lines and the root records.
  std::optional<std::string> OpenAndValidate() {
    std::string oldHeader, newHeader;
    if (!older_.lines().Open(oldPath_)) return CannotOpenMessage(oldPath_);
    if (!ReadHeader(older_.lines(), oldHeader)) return NoDataMessage(oldPath_);
    if (!newer_.lines().Open(newPath_)) return CannotOpenMessage(newPath_);
    if (!ReadHeader(newer_.lines(), newHeader)) return NoDataMessage(newPath_);
    // The headers are compared byte for byte in the files' code page; they are converted only for
    // display in the message.
    if (oldHeader != newHeader) {
      return std::string(platform::FileNamePart(oldPath_)) + "\n" + FromPage(oldHeader) + "と\n" +
             std::string(platform::FileNamePart(newPath_)) + "\n" + FromPage(newHeader) + "は\n" +
             "情報が異なるため、比較できません。";
    }
    // The difference file is truncated only after both headers match; an earlier failure leaves it
    // as the difference-source step made it.
    if (!writer_.Create(diffPath_)) return CannotCreateMessage(diffPath_);
    // The first line is Comparison,Old=<older name>,New=<newer name>, with the names converted to
    // the code page; the second repeats the shared header after Status,.
    writer_.Append("Comparison,Old=");
    writer_.Append(platform::ToCodePage(platform::FileNamePart(oldPath_), page_));
    writer_.Append(",New=");
    writer_.Append(platform::ToCodePage(platform::FileNamePart(newPath_), page_));
    writer_.EndLine();
    writer_.Append("Status,");
    writer_.Append(oldHeader);
    writer_.EndLine();

    std::string_view oldRoot, newRoot;
    if (!older_.lines().ReadLine(oldRoot) || !newer_.lines().ReadLine(newRoot)) return std::string(kNoValidData);
    std::string_view oldRest = oldRoot, newRest = newRoot;
    // The root record's first field is the scanned folder. Both files must name the same folder
    // and have an empty second field.
    const std::string_view oldFolder = TakeField(oldRest);
    const std::string_view newFolder = TakeField(newRest);
    if (oldFolder.empty()) return std::string(kNoFolderInfo);
    if (oldFolder != newFolder) {
      return "古いファイル情報＝" + FromPage(oldFolder) + "\n新しいファイル情報＝" + FromPage(newFolder) +
             "\nフォルダーが異なります。\n" + std::string(platform::FileNamePart(newPath_)) +
             "\nを次回差分実行時の「古い方」のファイル情報に設定します。";
    }
    if (!TakeField(oldRest).empty() || !TakeField(newRest).empty()) return std::string(kNoFolderLine);
    // The roots become the current records, so CompareColumns can report column changes of the
    // root itself before the merge; the blank line separates the opening lines from the records.
    older_.SetRecord(oldRoot);
    newer_.SetRecord(newRoot);
    writer_.EndLine();
    CompareColumns();  // the root counts toward nothing
    if (writer_.failed()) return WriteFailedMessage(diffPath_);
    return std::nullopt;
  }

  // Skips the comment and time lines and reads the header; false when the file ends first.
  bool ReadHeader(LineReader& lines, std::string& header) {
    // With bExecTime and bComment both on, skipLines_ is 2 and the header is the third line; a
    // file of only two lines gives false.
    std::string_view line;
    for (int i = 0; i < skipLines_; ++i) {
      if (!lines.ReadLine(line)) return false;
    }
    if (!lines.ReadLine(line)) return false;
    header.assign(line);
    return true;
  }

  // The merge in the writer's order. Returns true when it ended on a stop request.
  bool Merge() {
    // Each reader is first moved past the root record set in OpenAndValidate.
    older_.Next();
    newer_.Next();
    while (!older_.ended() && !newer_.ended()) {
      // Keys compare by folder first, then by name. The counters are progress values published
      // with relaxed stores, and folderCount_ grows on every step where the folders differ, not
      // once per distinct folder.
      if (older_.folder() != newer_.folder()) {
        state_.nFolderCount.store(++folderCount_, std::memory_order_relaxed);
        // An empty folder or name field in a data record ends the merge with the search error
        // text; returning false makes Run treat it as a failure, not a stop.
        if (older_.folder().empty() || newer_.folder().empty()) return SearchError();
        Decide(CompareFolderTexts(FieldText(older_.folder(), oldScratch_), FieldText(newer_.folder(), newScratch_),
                                  page_));
      } else if (older_.name() != newer_.name()) {
        if (older_.name().empty() || newer_.name().empty()) return SearchError();
        Decide(scan::CompareEntryNames(FieldText(older_.name(), oldScratch_), FieldText(newer_.name(), newScratch_),
                                       page_));
      } else {
        const bool isFolder = older_.isFolder();
        if (isFolder) {
          state_.nFolderCount.store(++folderCount_, std::memory_order_relaxed);
        } else {
          state_.nFileCount.store(++fileCount_, std::memory_order_relaxed);
        }
        // On the same key, only files count as updates, though a folder's changed columns are
        // still written.
        if (CompareColumns() && !isFolder) ++totals_.nUpdateFiles;
        older_.Next();
        newer_.Next();
      }
      // The write failure is checked before the stop request, so a failed write is reported even
      // when a stop was also asked for.
      if (writer_.failed()) {
        failure_ = WriteFailedMessage(diffPath_);
        return false;
      }
      if (state_.StopRequested()) return true;
    }
    return false;
  }

  bool SearchError() {
    failure_ = std::string(kSearchError);
    return false;
  }

  // Between two unmatched records: the older one goes first only when the newer sorts after it.
  void Decide(int order) {
    // An order of 0, where the texts compare equal though the raw fields differ, goes the Make
    // way. Example: older folder A and newer folder B give a negative order, so A is written as
    // Delete and only the older reader advances.
    if (order < 0) {
      WriteRecord("Delete,", older_);
      ++(older_.isFolder() ? totals_.nDeleteFolders : totals_.nDeleteFiles);
      older_.Next();
    } else {
      WriteRecord("Make,", newer_);
      ++(newer_.isFolder() ? totals_.nMakeFolders : totals_.nMakeFiles);
      newer_.Next();
    }
  }

  void WriteTails() {
    // Merge ended because one reader ran out, so at most one of these loops writes. Remaining
    // older records become Delete and newer ones Make, and the loops stop at the first write
    // failure.
    for (; !older_.ended() && !writer_.failed(); older_.Next()) {
      WriteRecord("Delete,", older_);
      ++(older_.isFolder() ? totals_.nDeleteFolders : totals_.nDeleteFiles);
    }
    for (; !newer_.ended() && !writer_.failed(); newer_.Next()) {
      WriteRecord("Make,", newer_);
      ++(newer_.isFolder() ? totals_.nMakeFolders : totals_.nMakeFiles);
    }
    if (writer_.failed()) failure_ = WriteFailedMessage(diffPath_);
  }

  void WriteRecord(std::string_view kind, const ListRecordReader& record) {
    line_.assign(kind);
    line_ += record.folder();
    line_ += ',';
    line_ += record.name();
    line_ += ',';
    line_ += record.columns();
    // Each record line is followed by a blank line, hence two CR LF pairs.
    line_ += "\r\n\r\n";
    writer_.Append(line_);
  }

  // Compares the columns of two records with the same key; writes the Old/New pair when any
  // column differs and returns whether it did. Every column of the older record counts; a
  // newer record that runs out of columns gives empty values.
  bool CompareColumns() {
    std::string_view oldRest = older_.columns();
    std::string_view newRest = newer_.columns();
    // Identical column text needs no field-by-field pass. Both lines carry the older record's key,
    // which equals the newer's here. Example: old columns 10,20 and new 10,25 give
    // Old,<folder>,<name>,,20 and New,<folder>,<name>,,25, so an unchanged column keeps its comma
    // but no value.
    if (oldRest == newRest) return false;
    oldLine_.assign("Old,");
    oldLine_ += older_.folder();
    oldLine_ += ',';
    oldLine_ += older_.name();
    newLine_.assign("New,");
    newLine_ += older_.folder();
    newLine_ += ',';
    newLine_ += older_.name();
    bool changed = false;
    while (!oldRest.empty()) {
      oldLine_ += ',';
      newLine_ += ',';
      const std::string_view oldValue = TakeField(oldRest);
      const std::string_view newValue = TakeField(newRest);
      if (oldValue != newValue) {
        oldLine_ += oldValue;
        newLine_ += newValue;
        changed = true;
      }
    }
    // Columns the newer record has beyond the older's count are never visited, so a difference
    // only there returns false with nothing written.
    if (!changed) return false;
    oldLine_ += "\r\n";
    // The Old line ends with one CR LF and the New line with two, leaving a blank line after the
    // pair.
    newLine_ += "\r\n\r\n";
    writer_.Append(oldLine_);
    writer_.Append(newLine_);
    return true;
  }

  void WriteTotals() {
    const std::pair<std::string_view, std::uint32_t> lines[] = {
        {"MakeFolders=,", totals_.nMakeFolders}, {"DeleteFolders=,", totals_.nDeleteFolders},
        {"MakeFiles=,", totals_.nMakeFiles},     {"DeleteFiles=,", totals_.nDeleteFiles},
        {"UpdateFiles=,", totals_.nUpdateFiles},
    };
    // Each total becomes a line such as MakeFiles=,3 followed by CR LF.
    for (const auto& [label, count] : lines) {
      line_.assign(label);
      AppendNumber(line_, count);
      line_ += "\r\n";
      writer_.Append(line_);
    }
  }

  std::string FromPage(std::string_view text) const { return platform::FromCodePage(text, page_); }

  DiffEnd Fail(const std::string& message) {
    // pDiffThread is left set here because the handler of the posted command clears it.
    writer_.Close();  // what was written so far stays
    older_.lines().Close();
    newer_.lines().Close();
    context_.events.ShowMessage(message);
    context_.events.PostCommand(scan::kCommandDiffGaveUp);
    return DiffEnd::kFailed;
  }

  DiffContext& context_;
  scan::RunState& state_;
  // The code page of the list files, used to convert names for the first line and the messages and
  // to order keys.
  const CodePage page_;
  const int skipLines_;
  const std::string oldPath_, newPath_, diffPath_;

  ListRecordReader older_, newer_;
  DiffFileWriter writer_;
  DiffTotals totals_;
  std::uint32_t folderCount_ = 0, fileCount_ = 0;
  std::optional<std::string> failure_;
  std::string line_, oldLine_, newLine_, oldScratch_, newScratch_;
};

}  // namespace

// Reads the five totals back from the run state in DiffTotals field order.
DiffTotals StoredTotals(const scan::RunState& state) {
  return {state.nMakeFolders, state.nDeleteFolders, state.nMakeFiles, state.nDeleteFiles, state.nUpdateFiles};
}

DiffEnd DiffWorker(DiffContext& context) {
  Comparison comparison(context);
  return comparison.Run();
}

}  // namespace veskaro::diff
