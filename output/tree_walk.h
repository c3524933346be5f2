#pragma once
// The walk of the tree in list order, with the drawn tree of the formatted layout: each folder,
// then the entries of its chain, then its subfolders in list order. Iterative: an explicit stack
// holds one slot per level of depth, so neither siblings nor depth cost native stack.
#include <string>
#include <string_view>
#include <vector>

#include "scan/entry_node.h"

namespace veskaro::output {

// A tree name is `prefix` (indent and marker, ASCII) followed by `text` (UTF-8): for a folder
// its path relative to its parent's, ending with the separator (empty for the top folder); for
// an entry its sName.
//
// The visitor provides, each returning false to end the walk:
//   bool Folder(NodeRef folder, std::string_view prefix, std::string_view text);
//   bool Entry(NodeRef entry, std::string_view prefix, std::string_view text);
//   bool AfterChain(NodeRef folder);       // once the folder's entries are done
//   bool BeforeSubfolder(NodeRef folder);  // before each folder below the top one
//   bool AfterSubfolders();                // once a folder below the top and its subtree are done
// Returns false when the visitor ended the walk.
template <typename Visitor>
bool WalkTree(const scan::EntryTree& tree, scan::NodeRef top, bool withEntries, Visitor& visitor) {
  std::string prefix;
  std::vector<scan::NodeRef> pending;  // per level: the next subfolder to visit

  auto enter = [&](scan::NodeRef folder, bool hasSibling) -> bool {
    std::string_view text;
    if (folder != top) {
      const std::string_view path = tree.Path(folder);
      const std::size_t parentLength = tree.Path(tree[folder].pParent).size();
      text = path.substr(std::min(parentLength, path.size()));
    }
    prefix += '+';
    if (!visitor.Folder(folder, prefix, text)) return false;
    prefix.back() = hasSibling ? '|' : ' ';
    prefix += ' ';
    if (withEntries) {
      prefix += '-';
      for (scan::NodeRef e = tree[folder].pNext; e != scan::kNoNode; e = tree[e].pNext)
        if (!visitor.Entry(e, prefix, tree.Name(e))) return false;
      prefix.pop_back();
    }
    if (!visitor.AfterChain(folder)) return false;
    pending.push_back(tree.Child(folder));
    return true;
  };

  if (!enter(top, false)) return false;
  while (!pending.empty()) {
    const scan::NodeRef folder = pending.back();
    if (folder == scan::kNoNode) {
      pending.pop_back();
      prefix.resize(prefix.size() - 2);
      if (!pending.empty() && !visitor.AfterSubfolders()) return false;
      continue;
    }
    const scan::NodeRef sibling = tree.Sibling(folder);
    pending.back() = sibling;
    if (!visitor.BeforeSubfolder(folder)) return false;
    if (!enter(folder, sibling != scan::kNoNode)) return false;
  }
  return true;
}

}  // namespace veskaro::output
