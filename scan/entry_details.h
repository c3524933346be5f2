#pragma once
// Details of an entry beyond its directory record: the shell type name, the stream entries
// (the "user." extended attributes) and the space occupied on disk.
#include <cstdint>
#include <string>

#include "scan/entry_node.h"
#include "scan/scan_job.h"

namespace veskaro::scan {

// The shell type name of the file or folder at path (a folder path ends with "/"). It
// depends only on the name's extension; "" when none is known.
std::string QueryTypeName(const std::string& path);

// Attaches owner's stream entries (a file or folder) behind it in its chain, one per user
// extended attribute, dwStreamId 4, named owner's sName + ":" + the attribute's name, with
// the value's length as size when FileSize is 1. An owner whose attributes cannot be read
// gets none. False only when memory ran out.
bool CollectStreams(ScanJob& job, NodeRef owner);

// Cluster size of the volume holding path; 4096 when the volume cannot be asked.
std::uint64_t GetClusterSize(const std::string& path);

// Sets the tree's cluster size and stores the disk-size sums of every folder of the list
// that starts at first (following pSibling) and of all folders below; returns the sum over
// the list.
std::uint64_t SumDiskSizes(EntryTree& tree, NodeRef first, std::uint64_t clusterSize);

}  // namespace veskaro::scan
