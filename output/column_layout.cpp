/*
 * Measures the formatted layout in one walk of the tree. TreeNameMeter is the walker's visitor:
 * for each folder and entry it builds the tree name in one reused buffer, as the walker's prefix
 * followed by the name converted to the code page. It tracks the widest name and passes each one
 * to the optional sink. WidthMeter adds the largest file size, the widest type name and the widest
 * stream kind on the same walk. ComputeColumnWidths then widens the default widths from these
 * measures and from the root folder's totals; columns it does not measure keep their defaults.
 */
#include "output/column_layout.h"

#include <algorithm>
#include <string>
#include <vector>

#include "output/field_format.h"
#include "output/tree_walk.h"

namespace veskaro::output {
namespace {

// Builds each tree name into one reusable buffer and measures it.
class TreeNameMeter {
 public:
  TreeNameMeter(platform::CodePage page, const TreeNameSink& sink) : page_(page), sink_(sink) {}

  bool Folder(scan::NodeRef node, std::string_view prefix, std::string_view text) {
    Measure(node, prefix, text);
    return true;
  }
  bool Entry(scan::NodeRef node, std::string_view prefix, std::string_view text) {
    Measure(node, prefix, text);
    return true;
  }
  bool AfterChain(scan::NodeRef) { return true; }
  bool BeforeSubfolder(scan::NodeRef) { return true; }
  bool AfterSubfolders() { return true; }

  std::uint32_t longest() const { return longest_; }

 private:
  // The prefix counts one column per byte, and only the converted name goes through DisplayWidth.
  // name_ is overwritten for every node, so a sink must copy the view it receives.
  void Measure(scan::NodeRef node, std::string_view prefix, std::string_view text) {
    name_.assign(prefix);
    platform::AppendToCodePage(name_, text, page_);
    const auto width = static_cast<std::uint32_t>(prefix.size() +
                                                  platform::DisplayWidth(std::string_view(name_).substr(prefix.size()), page_));
    longest_ = std::max(longest_, width);
    if (sink_) sink_(node, name_);
  }

  platform::CodePage page_;
  const TreeNameSink& sink_;
  std::string name_;
  std::uint32_t longest_ = 0;
};

// The tree-name walk plus the measures of the other columns, in one pass.
class WidthMeter : public TreeNameMeter {
 public:
  WidthMeter(const scan::EntryTree& tree, platform::CodePage page, const TreeNameSink& sink)
      : TreeNameMeter(page, sink), tree_(tree), page_(page) {}

  bool Folder(scan::NodeRef node, std::string_view prefix, std::string_view text) {
    TypeName(node);
    return TreeNameMeter::Folder(node, prefix, text);
  }
  bool Entry(scan::NodeRef node, std::string_view prefix, std::string_view text) {
    TypeName(node);
    const scan::EntryNode& n = tree_[node];
    largestSize_ = std::max<std::uint64_t>(largestSize_, n.nFileSize);
    // Only stream entries have a kind name; an unknown identifier yields an empty name of width 0.
    if (n.dwStreamId != 0) longestKind_ = std::max(longestKind_, StreamKindName(n.dwStreamId).size());
    return TreeNameMeter::Entry(node, prefix, text);
  }

  std::uint64_t largestSize() const { return largestSize_; }
  std::size_t longestKind() const { return longestKind_; }
  std::size_t longestType() const { return longestType_; }

 private:
  void TypeName(scan::NodeRef node) {
    const std::uint16_t index = tree_[node].typeName;
    if (index == 0) return;
    // typeWidths_ caches one width per type index, with -1 meaning not yet measured. Index 5 seen
    // first grows the cache to six slots, and its text is converted and measured only once; index
    // 0 has no type and adds nothing.
    if (typeWidths_.size() <= index) typeWidths_.resize(index + 1u, -1);
    if (typeWidths_[index] < 0) {
      const std::string text = platform::ToCodePage(tree_.TypeName(node), page_);
      typeWidths_[index] = static_cast<int>(platform::DisplayWidth(text, page_));
    }
    longestType_ = std::max(longestType_, static_cast<std::size_t>(typeWidths_[index]));
  }

  const scan::EntryTree& tree_;
  platform::CodePage page_;
  std::vector<int> typeWidths_;
  std::uint64_t largestSize_ = 0;
  std::size_t longestKind_ = 0;
  std::size_t longestType_ = 0;
};

// Never narrows a column: fileSize stays 8 for a largest size of 123 and becomes 12 for
// 123456789012.
void Widen(std::uint32_t& width, std::size_t measured) {
  width = std::max<std::uint32_t>(width, static_cast<std::uint32_t>(measured));
}

}  // namespace

std::uint32_t BuildTreeNames(const scan::EntryTree& tree, scan::NodeRef top, platform::CodePage page,
                             const TreeNameSink& sink) {
  TreeNameMeter meter(page, sink);
  WalkTree(tree, top, true, meter);
  return meter.longest();
}

ColumnWidths ComputeColumnWidths(const scan::EntryTree& tree, platform::CodePage page) {
  ColumnWidths widths;
  const scan::NodeRef root = tree.root();
  // With no root, every width stays at its default.
  if (root == scan::kNoNode) return widths;
  const TreeNameSink none;
  WidthMeter meter(tree, page, none);
  WalkTree(tree, root, true, meter);
  Widen(widths.name, meter.longest());
  Widen(widths.fileSize, DecimalDigits(meter.largestSize()));
  // Disk size and the folder and file counts come from the root's totals alone, not from each row.
  const scan::FolderData& top = tree.Folder(root);
  Widen(widths.diskSize, DecimalDigits(top.nDiskSize));
  Widen(widths.includeFolders, DecimalDigits(top.nFolders));
  Widen(widths.includeFiles, DecimalDigits(top.nFiles));
  Widen(widths.fileType, meter.longestType());
  Widen(widths.attributes, meter.longestKind());
  return widths;
}

}  // namespace veskaro::output
