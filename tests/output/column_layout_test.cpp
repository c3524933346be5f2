/*
 * Checks how the tree column is drawn and how wide each list column must be for an entry tree
 * built in memory. BuildTreeNames walks the tree in writing order, hands each node's drawn name to
 * a callback and returns the longest drawn width. ComputeColumnWidths measures every column text
 * in display columns of the chosen code page and never goes below the widths of an empty tree. The
 * trees come from TreeBuilder, and Finish is called before any measuring.
 */
#include "output/column_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree_builder.h"

namespace veskaro::output {
namespace {

using test::Record;
using test::TreeBuilder;
using platform::CodePage;

// Collects the drawn names in the order the callback receives them, so tests can compare the
// drawing line by line.
std::vector<std::string> TreeNames(const scan::EntryTree& tree, CodePage page) {
  std::vector<std::string> names;
  BuildTreeNames(tree, tree.root(), page, [&](scan::NodeRef, std::string_view name) { names.emplace_back(name); });
  return names;
}

TEST(ColumnLayout, TreeNamesInWritingOrder) {
  scan::EntryTree tree;
  TreeBuilder b(tree, "/Data/", Record(scan::kAttrDirectory));
  b.File(b.root(), "a.txt", Record(scan::kAttrArchive));
  const auto sub1 = b.Folder(b.root(), "Sub1", Record(scan::kAttrDirectory));
  b.File(sub1, "b.txt", Record(scan::kAttrArchive));
  const auto deep = b.Folder(sub1, "Deep", Record(scan::kAttrDirectory));
  b.File(deep, "c.txt", Record(scan::kAttrArchive));
  const auto sub2 = b.Folder(b.root(), "Sub2", Record(scan::kAttrDirectory));
  b.File(sub2, "d.txt", Record(scan::kAttrArchive));
  b.Finish();
  // Children are drawn two columns deeper per level; "| " continues a parent that still has later
  // siblings, and blanks follow the last sibling.
  const std::vector<std::string> expected = {"+",          "  -a.txt",     "  +Sub1/", "  | -b.txt",
                                             "  | +Deep/", "  |   -c.txt", "  +Sub2/", "    -d.txt"};
  EXPECT_EQ(TreeNames(tree, CodePage::kShiftJis), expected);
  // Without a callback only the longest drawn width comes back: "  |   -c.txt" is 2 + 1 + 3 + 6 =
  // 12 columns.
  EXPECT_EQ(BuildTreeNames(tree, tree.root(), CodePage::kShiftJis), 12u);
  // 12 columns is below the minimum name width, so the width stays at 20.
  EXPECT_EQ(ComputeColumnWidths(tree, CodePage::kShiftJis).name, 20u);
}

// A tree holding only its root gives exactly the default widths, so the defaults act as the
// minimums.
TEST(ColumnLayout, EmptyFolderKeepsTheMinimums) {
  scan::EntryTree tree;
  TreeBuilder b(tree, "/Empty/", Record(scan::kAttrDirectory));
  b.Finish();
  EXPECT_EQ(ComputeColumnWidths(tree, CodePage::kShiftJis), ColumnWidths{});
}

TEST(ColumnLayout, WidthsFollowTheMeasuredTexts) {
  scan::EntryTree tree;
  TreeBuilder b(tree, "/D/", Record(scan::kAttrDirectory));
  // "  -" and 32 more characters: 35 in all.
  b.File(b.root(), std::string(28, 'n') + ".txt", Record(scan::kAttrArchive, 4294967296ULL), "Text Document");
  b.Stream(b.root(), b.root(), ":s", scan::kStreamAlternateData, 3);
  b.Finish();
  const ColumnWidths w = ComputeColumnWidths(tree, CodePage::kShiftJis);
  // The name column takes the longest drawn name: 3 + 28 + 4 = 35.
  EXPECT_EQ(w.name, 35u);
  // 4294967296 prints as ten digits.
  EXPECT_EQ(w.fileSize, 10u);
  EXPECT_EQ(w.diskSize, 10u);  // 4294967296 rounds to 4294967296, plus 4096: still ten digits
  // "Text Document" is 13 characters long.
  EXPECT_EQ(w.fileType, 13u);
  // The alternate data stream's text "ALTERNATE_DATA" is 14 characters long, wider than the
  // attribute minimum of 10.
  EXPECT_EQ(w.attributes, 14u);
  EXPECT_EQ(w.includeFolders, 14u);
  EXPECT_EQ(w.includeFiles, 12u);
  EXPECT_EQ(w.lastWriteTime, 19u);
  EXPECT_EQ(w.creationTime, 19u);
  EXPECT_EQ(w.linkTo, 6u);
}

TEST(ColumnLayout, ExtendedAttributeStreamsKeepTheAttributeWidth) {
  scan::EntryTree tree;
  TreeBuilder b(tree, "/D/", Record(scan::kAttrDirectory));
  const auto f = b.File(b.root(), "a", Record(scan::kAttrArchive));
  b.Stream(b.root(), f, "a:e", scan::kStreamEaData, 1);
  b.Finish();
  // The EA stream adds nothing beyond the minimum attribute width of 10.
  EXPECT_EQ(ComputeColumnWidths(tree, CodePage::kShiftJis).attributes, 10u);
}

TEST(ColumnLayout, WidthsCountDisplayColumnsOfTheCodePage) {
  scan::EntryTree tree;
  TreeBuilder b(tree, "/D/", Record(scan::kAttrDirectory));
  // 3 + 19 wide characters: 41 columns in both pages (60 bytes in UTF-8).
  b.File(b.root(), "日本語のとても長いファイル名です。。。", Record(scan::kAttrArchive), "テキスト ドキュメント");
  b.Finish();
  for (CodePage page : {CodePage::kShiftJis, CodePage::kUtf8}) {
    const ColumnWidths w = ComputeColumnWidths(tree, page);
    // Wide characters count two columns each, so 3 + 19 × 2 = 41 columns, even though UTF-8 uses
    // more bytes.
    EXPECT_EQ(w.name, 41u) << int(page);
    // Ten wide characters and one space: 10 × 2 + 1 = 21 columns.
    EXPECT_EQ(w.fileType, 21u) << int(page);
  }
  // A character CP932 lacks is one "?" there.
  scan::EntryTree other;
  TreeBuilder c(other, "/D/", Record(scan::kAttrDirectory));
  c.File(c.root(), std::string(17, 'x') + "\xF0\x9F\x98\x80", Record(scan::kAttrArchive));  // an emoji
  c.Finish();
  // In Shift-JIS the emoji becomes one "?", so 3 + 17 + 1 = 21 columns; in UTF-8 it counts as two,
  // giving 22.
  EXPECT_EQ(ComputeColumnWidths(other, CodePage::kShiftJis).name, 21u);
  EXPECT_EQ(ComputeColumnWidths(other, CodePage::kUtf8).name, 22u);
}

// A name cleared after it was added still draws its tree prefix, and its own length no longer
// counts toward the width.
TEST(ColumnLayout, EmptiedNamesDrawOnlyTheTree) {
  scan::EntryTree tree;
  TreeBuilder b(tree, "/D/", Record(scan::kAttrDirectory));
  const auto f = b.File(b.root(), std::string(40, 'x'), Record(scan::kAttrArchive));
  tree.ClearName(f);  // FileLine off
  b.Finish();
  EXPECT_EQ(TreeNames(tree, CodePage::kShiftJis), (std::vector<std::string>{"+", "  -"}));
  // Only "  -" is measured, so the 40-character name leaves the width at the minimum of 20.
  EXPECT_EQ(ComputeColumnWidths(tree, CodePage::kShiftJis).name, 20u);
}

// The walk must cope with 100000 siblings and a 20000-level chain without losing nodes.
TEST(ColumnLayout, LongSiblingListsAndDeepNesting) {
  scan::EntryTree tree;
  TreeBuilder b(tree, "/D/", Record(scan::kAttrDirectory));
  for (int i = 0; i < 100000; ++i) b.Folder(b.root(), "f" + std::to_string(i), Record(scan::kAttrDirectory));
  // A chain of nested folders whose paths are kept short; only the drawing depth matters.
  scan::NodeRef parent = tree.Child(b.root());
  for (int i = 0; i < 20000; ++i) {
    const scan::NodeRef f = tree.NewFolder("/D/x/", parent, Record(scan::kAttrDirectory));
    // Each new folder becomes the only child of the one before it, building the chain one level
    // deeper each pass.
    tree.Folder(parent).pChild = f;
    parent = f;
  }
  std::size_t count = 0;
  const std::uint32_t longest =
      BuildTreeNames(tree, tree.root(), CodePage::kShiftJis, [&](scan::NodeRef, std::string_view) { ++count; });
  // The root, every sibling and every folder in the chain reach the callback once each.
  EXPECT_EQ(count, 1u + 100000u + 20000u);
  // Each nesting level adds at least two columns, so the deepest name must be wider than two
  // columns per level.
  EXPECT_GT(longest, 2u * 19999u);
}

}  // namespace
}  // namespace veskaro::output
