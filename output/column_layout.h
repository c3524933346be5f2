#pragma once
// The formatted layout: ten column widths common to the whole file and the tree names of the
// name column. Widths count display columns of the code-page text (bytes in Shift-JIS).
// Tree names are not stored: they are made again, in writing order, while the file is written.
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/codepage.h"
#include "scan/entry_node.h"

namespace veskaro::output {

struct ColumnWidths {
  std::uint32_t name = 20;  // "Folder and File Name"
  std::uint32_t fileSize = 8;
  std::uint32_t diskSize = 8;
  std::uint32_t includeFolders = 14;
  std::uint32_t includeFiles = 12;
  std::uint32_t fileType = 8;
  std::uint32_t lastWriteTime = 19;
  std::uint32_t creationTime = 19;
  std::uint32_t attributes = 10;
  std::uint32_t linkTo = 6;

  bool operator==(const ColumnWidths&) const = default;
};

// Receives each tree name (code-page text, unpadded) in writing order.
using TreeNameSink = std::function<void(scan::NodeRef node, std::string_view treeName)>;

// Makes the tree names of top and everything below it; returns the display width of the
// longest. sink may be empty.
std::uint32_t BuildTreeNames(const scan::EntryTree& tree, scan::NodeRef top, platform::CodePage page,
                             const TreeNameSink& sink = {});

// All ten widths for the finished tree (after pruning, sizes and counts).
ColumnWidths ComputeColumnWidths(const scan::EntryTree& tree, platform::CodePage page);

}  // namespace veskaro::output
