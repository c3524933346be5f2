/*
 * Turns a finished scan tree into the list file. WriteListFile names and creates the file through
 * ListOutput, writes the preamble and header, then walks the tree with FolderWriter, which asks
 * LineFormatter for each line. LineFormatter picks CSV or padded text once from iOutputType and
 * caches the current folder's text and each type name's converted text, so a run of entries
 * converts nothing again. The header's column order must stay the order AppendColumns writes.
 */
#include "output/list_writer.h"

#include <algorithm>
#include <cstring>

#include "output/field_format.h"
#include "output/list_file_name.h"
#include "output/tree_walk.h"
#include "platform/path_rules.h"
#include "scan/link_target.h"

namespace veskaro::output {
namespace {

constexpr std::string_view kNameHeader = "Folder and File Name";

// Left padding of width - textWidth spaces, none when the text is as wide or wider, so an overlong
// value just pushes the line right.
void AppendSpaces(std::string& out, std::uint32_t width, std::size_t textWidth) {
  if (width > textWidth) out.append(width - textWidth, ' ');
}

// Code-page form of utf8 with every double quote doubled (the text goes between quotes).
void AppendQuotable(std::string& out, std::string_view utf8, platform::CodePage page) {
  const std::size_t start = out.size();
  platform::AppendToCodePage(out, utf8, page);
  // Shift-JIS never uses 0x22 as a second byte, so a plain byte search is safe in both pages.
  if (std::memchr(out.data() + start, '"', out.size() - start) == nullptr) return;
  // Only when a quote is present is the converted part copied out and rebuilt with each quote
  // doubled: a"b becomes a""b.
  std::string converted = out.substr(start);
  out.resize(start);
  for (char c : converted) {
    out += c;
    if (c == '"') out += '"';
  }
}

void AppendRightNumber(std::string& out, std::uint64_t value, std::uint32_t width) {
  AppendSpaces(out, width, DecimalDigits(value));
  AppendDecimal(out, value);
}

// A column that does not apply to the line: padded as for the digit "0", a space in its place.
void AppendBlankNumber(std::string& out, std::uint32_t width) {
  AppendSpaces(out, width, 1);
  out += ' ';
}

// Climbs pParent to the first folder node; kNoNode when no ancestor is one.
scan::NodeRef OwningFolder(const scan::EntryTree& tree, scan::NodeRef node) {
  while (node != scan::kNoNode && !tree.IsFolderNode(node)) node = tree[node].pParent;
  return node;
}

}  // namespace

std::string CannotCreateMessage(const std::string& path) {
  return "出力ファイル\n" + path + "\nを作成できません。";
}

std::string WriteFailedMessage(const std::string& path) {
  return "出力ファイル\n" + path + "\nへの書き込みに失敗しました。";
}

LineFormatter::LineFormatter(const scan::EntryTree& tree, const config::AppSettings& settings,
                             const ColumnWidths& widths)
    : tree_(tree),
      settings_(settings),
      widths_(widths),
      page_(settings.CodePage),
      formatted_(settings.iOutputType != 0) {}

void LineFormatter::AppendHeader(std::string& out) const {
  struct Column {
    std::int32_t on;
    std::string_view name;
    std::uint32_t width;
  };
  // Same order as AppendColumns; a column appears only when its setting is non-zero.
  const Column columns[] = {
      {settings_.FileSize, "FileSize", widths_.fileSize},
      {settings_.DiskSize, "DiskSize", widths_.diskSize},
      {settings_.IncludeFolders, "IncludeFolders", widths_.includeFolders},
      {settings_.IncludeFiles, "IncludeFiles", widths_.includeFiles},
      {settings_.FileType, "FileType", widths_.fileType},
      {settings_.LastWriteTime, "LastWriteTime", widths_.lastWriteTime},
      {settings_.CreationTime, "CreationTime", widths_.creationTime},
      {settings_.Attributes, "Attributes", widths_.attributes},
      {settings_.bLinkTo, "LinkTo", widths_.linkTo},
  };
  // The name header is right-aligned to the name column; CSV has two plain names for its two name
  // fields.
  if (formatted_) {
    AppendSpaces(out, widths_.name, kNameHeader.size());
    out += kNameHeader;
  } else {
    out += "FolderName,FileName";
  }
  for (const Column& c : columns) {
    if (c.on == 0) continue;
    out += ',';
    if (formatted_) AppendSpaces(out, c.width, c.name.size());
    out += c.name;
  }
}

void LineFormatter::SetFolder(scan::NodeRef folder) {
  // Reusing folderText_ for the same folder is what spares a run of entries from converting the
  // path again.
  if (folder == folder_) return;
  folder_ = folder;
  folderText_.clear();
  // folder_ is still recorded in formatted style and for kNoNode, but the text stays empty because
  // only CSV lines print it.
  if (formatted_ || folder == scan::kNoNode) return;
  std::string_view path = tree_.Path(folder);
  // The min keeps a path shorter than kRootPrefixLength from underflowing.
  if (settings_.DriveName == 0) path.remove_prefix(std::min(path.size(), platform::kRootPrefixLength));
  AppendQuotable(folderText_, path, page_);
}

std::string_view LineFormatter::TypeText(scan::NodeRef node) {
  const std::uint16_t index = tree_[node].typeName;
  if (index == 0) return {};
  // The three caches grow together to index + 1; the returned view points into typeTexts_, so it
  // holds only until a later call grows them.
  if (typeTexts_.size() <= index) {
    typeTexts_.resize(index + 1u);
    typeWidths_.resize(index + 1u);
    typeDone_.resize(index + 1u);
  }
  if (!typeDone_[index]) {
    const std::string_view type = tree_.TypeName(node);
    if (formatted_) {
      typeTexts_[index] = platform::ToCodePage(type, page_);
    } else {
      AppendQuotable(typeTexts_[index], type, page_);
    }
    // Measured on the unquoted converted text, the form the formatted style prints.
    typeWidths_[index] = static_cast<std::uint32_t>(platform::DisplayWidth(platform::ToCodePage(type, page_), page_));
    typeDone_[index] = true;
  }
  return typeTexts_[index];
}

void LineFormatter::AppendCsvNames(std::string& out, scan::NodeRef node, bool folderLine) {
  out += '"';
  if (folderLine) {
    SetFolder(node);
    out += folderText_;
    // A folder line is "path","": the folder text, then an empty file-name field.
    out += "\",\"\"";
    return;
  }
  // An entry's folder field is filled only when FolderInfo is on, otherwise it stays "".
  if (settings_.FolderInfo != 0) {
    SetFolder(OwningFolder(tree_, node));
    out += folderText_;
  }
  out += "\",\"";
  std::string_view name = tree_.Name(node);
  // Everything from the last dot is cut: report.tar.gz becomes report.tar, and .profile becomes
  // empty.
  if (settings_.FileExtAdd == 0) {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
  }
  AppendQuotable(out, name, page_);
  out += '"';
}

void LineFormatter::AppendTreeName(std::string& out, scan::NodeRef node, std::string_view treeName) const {
  const std::size_t start = out.size();
  // The top folder's name is all spaces to the name column's width; other names are left-aligned
  // and padded after.
  if (node == tree_.root()) {
    out.append(widths_.name, ' ');
  } else {
    out += treeName;
    AppendSpaces(out, widths_.name, platform::DisplayWidth(treeName, page_));
  }
  // Erases the same leading byte count from every line's name field, the top folder's spaces
  // included.
  if (settings_.DriveName == 0)
    out.erase(start, std::min(out.size() - start, platform::kRootPrefixLength));
}

void LineFormatter::AppendColumns(std::string& out, scan::NodeRef node, bool folderLine) {
  const scan::EntryNode& n = tree_[node];
  // The directory bit picks which columns are filled; folder data decides whether counts exist, so
  // a directory-bit node without it shows 0 and 0.
  const bool hasFolderData = tree_.IsFolderNode(node);
  const ColumnWidths& w = widths_;

  if (settings_.FileSize != 0) {
    out += ',';
    // File size goes only on entry lines; a folder line leaves it empty in CSV and blank-padded in
    // formatted text.
    if (!folderLine)
      formatted_ ? AppendRightNumber(out, n.nFileSize, w.fileSize) : AppendDecimal(out, n.nFileSize);
    else if (formatted_)
      AppendBlankNumber(out, w.fileSize);
  }
  if (settings_.DiskSize != 0) {
    out += ',';
    const std::uint64_t size = tree_.DiskSize(node);
    formatted_ ? AppendRightNumber(out, size, w.diskSize) : AppendDecimal(out, size);
  }
  const std::uint32_t nFolders = hasFolderData ? tree_.Folder(node).nFolders : 0;
  const std::uint32_t nFiles = hasFolderData ? tree_.Folder(node).nFiles : 0;
  if (settings_.IncludeFolders != 0) {
    out += ',';
    if (folderLine)
      formatted_ ? AppendRightNumber(out, nFolders, w.includeFolders) : AppendDecimal(out, nFolders);
    else if (formatted_)
      AppendBlankNumber(out, w.includeFolders);
  }
  if (settings_.IncludeFiles != 0) {
    out += ',';
    if (folderLine)
      formatted_ ? AppendRightNumber(out, nFiles, w.includeFiles) : AppendDecimal(out, nFiles);
    else if (formatted_)
      AppendBlankNumber(out, w.includeFiles);
  }
  if (settings_.FileType != 0) {
    out += ',';
    const std::string_view type = TypeText(node);
    if (formatted_) {
      // Pads by the cached display width, not the byte count, so wide characters align.
      AppendSpaces(out, w.fileType, type.empty() ? 0 : typeWidths_[n.typeName]);
      out += type;
    } else {
      // CSV always quotes the type, giving "" when there is none.
      out += '"';
      out += type;
      out += '"';
    }
  }
  if (settings_.LastWriteTime != 0) {
    out += ',';
    AppendEntryTime(out, n.ftLastWriteTime, formatted_);
  }
  if (settings_.CreationTime != 0) {
    out += ',';
    AppendEntryTime(out, n.ftCreationTime, formatted_);
  }
  if (settings_.Attributes != 0) {
    out += ',';
    scratch_.clear();
    AppendAttributeText(scratch_, n);
    if (formatted_) {
      AppendSpaces(out, w.attributes, scratch_.size());
      out += scratch_;
    } else if (!scratch_.empty()) {
      out += '"';
      out += scratch_;
      out += '"';
    }
  }
  if (settings_.bLinkTo != 0) {
    out += ',';
    // Link targets go only on entry lines, unpadded and unquoted in both styles.
    if (!folderLine) platform::AppendToCodePage(out, scan::LinkTargetText(tree_, node, settings_), page_);
  }
}

void LineFormatter::AppendEntryLine(std::string& out, scan::NodeRef node, std::string_view treeName) {
  const bool folderLine = tree_.HasDirectoryBit(node);
  if (formatted_)
    AppendTreeName(out, node, treeName);
  else
    AppendCsvNames(out, node, folderLine);
  AppendColumns(out, node, folderLine);
}

std::string FormatEntryLine(const scan::EntryTree& tree, scan::NodeRef node, const config::AppSettings& settings,
                            const ColumnWidths& widths, std::string_view treeName) {
  // A fresh formatter per call, so no folder or type cache carries over between calls.
  LineFormatter formatter(tree, settings, widths);
  std::string line;
  formatter.AppendEntryLine(line, node, treeName);
  return line;
}

namespace {

// Writes the lines of the walk, advances the counters and honours the stop request.
class FolderWriter {
 public:
  FolderWriter(LineFormatter& formatter, ListOutput& output, const config::AppSettings& settings,
               scan::RunState& state)
      : formatter_(formatter), output_(output), settings_(settings), state_(state) {}

  bool Folder(scan::NodeRef node, std::string_view prefix, std::string_view text) {
    // Folder lines are skipped but the walk still goes into the folder.
    if (settings_.FolderLine == 0) return true;
    return Write(node, prefix, text);
  }
  bool Entry(scan::NodeRef node, std::string_view prefix, std::string_view text) {
    if (!Write(node, prefix, text)) return false;
    // nFileCount rises only after a successful write; a stop request is seen after each entry.
    state_.nFileCount.fetch_add(1, std::memory_order_relaxed);
    return !state_.StopRequested();
  }
  bool AfterChain(scan::NodeRef) { return !state_.StopRequested(); }
  // Counts each folder below the top one before it is entered.
  bool BeforeSubfolder(scan::NodeRef) {
    state_.nFolderCount.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  bool AfterSubfolders() { return !state_.StopRequested(); }

 private:
  bool Write(scan::NodeRef node, std::string_view prefix, std::string_view text) {
    line_.clear();
    // The prefix is ASCII and copied as is; the text is converted. In CSV treeName_ stays empty
    // and is ignored.
    if (formatter_.formatted()) {
      treeName_.assign(prefix);
      platform::AppendToCodePage(treeName_, text, settings_.CodePage);
    }
    formatter_.AppendEntryLine(line_, node, treeName_);
    return output_.WriteLine(line_);
  }

  LineFormatter& formatter_;
  ListOutput& output_;
  const config::AppSettings& settings_;
  scan::RunState& state_;
  std::string line_;
  std::string treeName_;
};

// The lines of folder and everything below it, in list order. False when stopped or failed.
bool WriteFolder(const scan::EntryTree& tree, scan::NodeRef folder, FolderWriter& writer, bool withEntries) {
  return WalkTree(tree, folder, withEntries, writer);
}

}  // namespace

bool ListWriter::WriteListFile(const std::string& outputFolder, scan::EntryTree& tree, scan::ScanContext& context) {
  const config::AppSettings& settings = context.settings;
  scan::RunState& state = context.state;
  // One moment names the file and fills the Time line, so both agree.
  const std::int64_t moment = context.now ? context.now() : platform::CurrentCalendarTime();
  const std::string path = ListFilePathIn(outputFolder, settings, moment, ListPathForm::kFinal);
  // Stored before Create so the path is known even when creation fails.
  state.sCSVFile = path;

  ListOutput output(write_, bufferBytes_);
  if (!output.Create(path)) {
    state.bListWriteFailed.store(true);
    context.events.ShowMessage(CannotCreateMessage(path));
    return false;
  }

  const bool formatted = settings.iOutputType != 0;
  // Widths need a pass over the whole tree, so only formatted text computes them; CSV uses zero
  // widths.
  const ColumnWidths widths = formatted ? ComputeColumnWidths(tree, settings.CodePage) : ColumnWidths{};
  LineFormatter formatter(tree, settings, widths);

  std::string line;
  if (settings.bComment != 0) {
    platform::AppendToCodePage(line, settings.sComment, settings.CodePage);
    // Preamble writes are not checked one by one: a failure sets failed(), which skips the walk
    // below and makes Close report it.
    output.WriteLine(line);
  }
  if (settings.bExecTime != 0) {
    line.assign("Time:");
    AppendTime(line, moment, TimeForm::kLong);
    output.WriteLine(line);
  }
  line.clear();
  formatter.AppendHeader(line);
  output.WriteLine(line);
  if (formatted) {
    line.clear();
    platform::AppendToCodePage(line, tree.Path(tree.root()), settings.CodePage);
    output.WriteLine(line);
  }

  bool complete = false;
  // An empty tree or an earlier failure skips the walk, leaving complete false, so the result is
  // false even when Close succeeds.
  if (!output.failed() && tree.root() != scan::kNoNode) {
    FolderWriter writer(formatter, output, settings, state);
    complete = WriteFolder(tree, tree.root(), writer, settings.FileLine != 0);
  }
  // Close runs in every case; a write failure found here is reported ahead of a stopped walk.
  if (!output.Close()) {
    state.bListWriteFailed.store(true);
    context.events.ShowMessage(WriteFailedMessage(path));
    return false;
  }
  return complete;
}

}  // namespace veskaro::output
