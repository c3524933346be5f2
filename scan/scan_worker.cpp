#include "scan/scan_worker.h"

#include <new>

#include "platform/dir_enum.h"
#include "scan/entry_details.h"
#include "scan/enumeration.h"
#include "scan/scan_job.h"

namespace veskaro::scan {
namespace {

// The root's own record. A folder whose record cannot be read keeps zeros.
void ReadRootRecord(EntryTree& tree, NodeRef root, const std::string& searchFolder) {
  platform::DirRecord record;
  if (!platform::ReadOwnRecord(searchFolder, record)) return;
  EntryNode& node = tree[root];
  node.ftCreationTime = record.ftCreationTime;
  node.ftLastWriteTime = record.ftLastWriteTime;
  node.nFileSize = record.nFileSize;
  node.dwFileAttributes = static_cast<std::uint8_t>(record.dwFileAttributes);
}

bool CanList(ScanJob& job, const std::string& folder) {
  const bool ok = job.reader.Open(folder);
  job.reader.Close();
  return ok;
}

// Disk sizes and file counts of the pruned tree; the root's chain is summed here.
void SumsAndCounts(EntryTree& tree, NodeRef root, std::uint64_t clusterSize) {
  tree.setClusterSize(clusterSize);
  std::uint64_t disk = 0;
  std::uint32_t files = 0;
  for (NodeRef e = tree[root].pNext; e != kNoNode; e = tree[e].pNext) {
    disk += tree.DiskSize(e);
    ++files;
  }
  const NodeRef child = tree.Child(root);
  if (child != kNoNode) {
    disk += SumDiskSizes(tree, child, clusterSize);
    files += CountFiles(tree, child);
  }
  tree.Folder(root).nDiskSize = disk;
  tree.Folder(root).nFiles = files;
}

// The folder the list file goes to; false for an unknown choice.
bool OutputFolder(const ScanContext& context, std::string& folder) {
  switch (context.settings.iOutFolderRadio) {
    case config::kOutFolderProgram: folder = context.exeFolder; return true;
    case config::kOutFolderSearch: folder = context.settings.SearchFolder; return true;
    case config::kOutFolderChosen: folder = context.settings.sOutputFolder; return true;
    default: return false;
  }
}

// Phase 1 and 2 of a job whose root was accepted. The tree dies with the caller's scope.
void EnumerateAndWrite(ScanContext& context, ListFileWriter& writer, ScanJob& job) {
  EntryTree& tree = job.tree;
  RunState& state = context.state;
  const NodeRef root = tree.root();
  if (!EnumerateFolder(job, root)) {
    context.events.ShowMessage("エラーが発生しました。");
    return;
  }
  if (state.StopRequested()) return;

  state.nFileTotal.store(state.nFileCount.load());
  state.nFileCount.store(0);
  state.nFolderCount.store(0);
  context.events.PostCommand(kCommandWritingBegins);

  PruneByFolderDate(job, root, root);
  SumsAndCounts(tree, root, GetClusterSize(context.settings.SearchFolder));

  std::string outputFolder;
  if (!OutputFolder(context, outputFolder)) return;
  writer.WriteListFile(outputFolder, tree, context);
}

void RunJob(ScanContext& context, ListFileWriter& writer) {
  const config::AppSettings& settings = context.settings;
  const std::string& searchFolder = settings.SearchFolder;
  EntryTree tree;
  const NodeRef root = tree.CreateRoot(searchFolder);
  ReadRootRecord(tree, root, searchFolder);
  if ((tree[root].dwFileAttributes & kAttrHidden) != 0 && settings.FolderAttributes == 0) {
    context.events.ShowMessage("エラー：\n" + searchFolder +
                               "\nは隠しフォルダーです。情報を取得することはできません。");
    return;
  }
  ScanJob job(settings, context.state, tree);
  if (settings.FileType != 0) tree[root].typeName = job.typeNames.ForFolder(tree);
  if (settings.bStream == 1) CollectStreams(job, root);
  if (!CanList(job, searchFolder)) {
    context.events.ShowMessage("エラー：\n" + searchFolder + "\nは扱えないフォルダーです。");
    return;
  }
  EnumerateAndWrite(context, writer, job);
  context.state.bStop.store(0);
}

}  // namespace

void ScanWorker(ScanContext& context, ListFileWriter& writer) {
  try {
    RunJob(context, writer);
  } catch (const std::bad_alloc&) {
    context.events.ShowMessage("エラーが発生しました。");
    context.state.bStop.store(0);
  }
  // The last act: from here on the job may be taken as ended.
  context.state.pScanThread.store(false, std::memory_order_release);
}

}  // namespace veskaro::scan
