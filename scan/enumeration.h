#pragma once
// Building the entry tree: search conditions, the walk over the file system, the sort of
// each level, the folder-date pruning, the file counts and the freeing of parts of the tree.
// None of them recurses once per sibling; walks in depth use explicit stacks.
#include <cstdint>
#include <string_view>
#include <vector>

#include "config/app_settings.h"
#include "platform/dir_enum.h"
#include "scan/entry_node.h"
#include "scan/scan_job.h"

namespace veskaro::scan {

// A new entry for record below parent (a folder), with its type name and streams as the
// settings ask; counts it in nFileCount. kNoNode when memory ran out.
NodeRef CreateEntry(ScanJob& job, const platform::DirRecord& record, NodeRef parent);

// True when a file record meets every file search condition (hidden, creation date,
// last-write date, extension).
bool PassesFileConditions(const config::AppSettings& settings, const platform::DirRecord& record);
// The extension test alone: name against the FileExtension list.
bool PassesExtensionList(std::string_view name, std::string_view list);
// The local date of t packed as PackedDate; false when t is unset or cannot be converted.
bool PackedLocalDate(platform::FileTime t, config::PackedDate& out);

// Fills folder's chain and subfolder list and walks every subfolder below it, one open
// folder at a time, each level sorted. A folder that cannot be listed stays empty. A stop
// request ends the walk at once with success. False when memory ran out.
bool EnumerateFolder(ScanJob& job, NodeRef folder);

// The sorted chain or list; kNoNode when memory ran out (the links are then unchanged).
NodeRef SortEntryChain(ScanJob& job, NodeRef first);
NodeRef SortFolderList(ScanJob& job, NodeRef first);

// The folder date condition over the tree, called as PruneByFolderDate(job, root, root).
// Returns 1 when node stays in the tree.
int PruneByFolderDate(ScanJob& job, NodeRef node, NodeRef prev);

// Entries (files and stream entries) in the subtrees of folder and of the folders after it
// in its sibling list; sets nFiles of each of those folders.
std::uint32_t CountFiles(EntryTree& tree, NodeRef folder);

// Every folder reachable from the list that starts at first (following pSibling and pChild),
// each before the folders below it.
std::vector<NodeRef> FoldersInPreOrder(const EntryTree& tree, NodeRef first);

// Frees a chain of file-like entries / a folder with its chain and subfolders. Nodes live in
// the tree's pools: they are unlinked here and their memory returns with the tree.
void FreeEntryChain(EntryTree& tree, NodeRef first);
void FreeFolderTree(EntryTree& tree, NodeRef folder);

}  // namespace veskaro::scan
