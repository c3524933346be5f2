#pragma once
// The list file writer: CSV (iOutputType 0) or formatted text (any other value), one line per
// folder, file and stream entry, in the code page of the CodePage setting, with CR LF.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_settings.h"
#include "output/column_layout.h"
#include "output/list_output.h"
#include "scan/entry_node.h"
#include "scan/scan_worker.h"

namespace veskaro::output {

// Formats header and entry lines into a caller's buffer, in the code page. Holds the
// converted type names and the current folder's text so each is converted once.
class LineFormatter {
 public:
  LineFormatter(const scan::EntryTree& tree, const config::AppSettings& settings, const ColumnWidths& widths);

  bool formatted() const { return formatted_; }
  const ColumnWidths& widths() const { return widths_; }

  // "FolderName,FileName,..." or the right-aligned formatted header.
  void AppendHeader(std::string& out) const;
  // The folder whose entries follow (CSV folder texts).
  void SetFolder(scan::NodeRef folder);
  // One line without its end. treeName: the node's tree name in the code page, unpadded
  // (formatted style only); the top folder's is written as spaces.
  void AppendEntryLine(std::string& out, scan::NodeRef node, std::string_view treeName = {});

 private:
  void AppendCsvNames(std::string& out, scan::NodeRef node, bool folderLine);
  void AppendTreeName(std::string& out, scan::NodeRef node, std::string_view treeName) const;
  void AppendColumns(std::string& out, scan::NodeRef node, bool folderLine);
  std::string_view TypeText(scan::NodeRef node);

  const scan::EntryTree& tree_;
  const config::AppSettings& settings_;
  ColumnWidths widths_;
  platform::CodePage page_;
  bool formatted_;
  scan::NodeRef folder_ = scan::kNoNode;
  std::string folderText_;  // CSV: the current folder's quoted-text contents
  std::vector<std::string> typeTexts_;
  std::vector<std::uint32_t> typeWidths_;
  std::vector<bool> typeDone_;
  std::string scratch_;
};

// One entry's line (code page, no line end): for tests and callers that want a single line.
std::string FormatEntryLine(const scan::EntryTree& tree, scan::NodeRef node, const config::AppSettings& settings,
                            const ColumnWidths& widths, std::string_view treeName = {});

// The writer the scan worker calls when its tree is final.
class ListWriter : public scan::ListFileWriter {
 public:
  explicit ListWriter(WriteCall write = {}, std::size_t bufferBytes = ListOutput::kDefaultCapacity)
      : write_(std::move(write)), bufferBytes_(bufferBytes) {}

  // Composes the name in outputFolder, stores it in state.sCSVFile, computes the formatted
  // layout when needed and writes the file. False when the file cannot be created, a write
  // failed (both shown to the user; the run then counts as failed) or the walk was stopped.
  bool WriteListFile(const std::string& outputFolder, scan::EntryTree& tree, scan::ScanContext& context) override;

 private:
  WriteCall write_;
  std::size_t bufferBytes_;
};

// Messages of the writer (UTF-8).
std::string CannotCreateMessage(const std::string& path);
std::string WriteFailedMessage(const std::string& path);

}  // namespace veskaro::output
