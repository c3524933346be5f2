// List-file writing benchmark: write_bench [--entries N] [--tree DIR] [--work DIR]
//
// 1. Builds a tree of N entries (default 1,000,000: 1,000 folders of 1,000 files) in memory and
//    writes its list file in both styles and both code pages, printing seconds per million lines.
// 2. Scans a folder on disk through the scan worker (DIR, or a tree of 200,000 files in 20,000
//    folders made with make_tree beside this program) and times its enumeration and its
//    writing in the same run, per million lines.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/app_settings.h"
#include "output/list_writer.h"
#include "platform/path_rules.h"
#include "scan/entry_node.h"
#include "scan/run_state.h"
#include "scan/scan_worker.h"

namespace {

using namespace veskaro;
using Clock = std::chrono::steady_clock;

// Steady-clock seconds since start.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Messages go to stderr. PostCommand only stamps the time, which ThroughScan takes as the end of
// enumeration; if several commands are posted, the last one wins.
class QuietEvents : public scan::WorkerEvents {
 public:
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "write_bench: %s\n", text.c_str()); }
  void PostCommand(int) override { writingBegins = Clock::now(); }
  Clock::time_point writingBegins;
};

// Builds a tree by hand, as a scan would: root, folders of up to 1,000 files each linked as
// siblings, files linked by pNext, and size sums filled in. For example, 2,500 entries give three
// folders holding 1,000, 1,000 and 500 files.
void BuildTree(scan::EntryTree& tree, std::uint32_t entries) {
  const std::uint32_t perFolder = 1000;
  const scan::NodeRef root = tree.CreateRoot("/bench/root/");
  tree[root].dwFileAttributes = scan::kAttrDirectory;
  const std::uint16_t textType = tree.InternTypeName("Text Document");
  // lastFolder is the end of root's child and sibling list, so each new folder is appended without
  // walking the list.
  scan::NodeRef lastFolder = scan::kNoNode;
  std::uint64_t total = 0;
  std::uint32_t made = 0, folders = 0;
  while (made < entries) {
    char name[64];
    // The same 64-byte buffer holds the folder path and then each file name; both formats fit.
    std::snprintf(name, sizeof name, "/bench/root/folder_%07u_k3f9/", folders);
    scan::FindData record;
    record.dwFileAttributes = scan::kAttrDirectory;
    // Each folder and file gets a distinct write time, offset from the same base by its counter.
    record.ftLastWriteTime = platform::FileTimeFromUnix(1709590089 + folders, 0);
    const scan::NodeRef folder = tree.NewFolder(name, root, record);
    if (lastFolder == scan::kNoNode)
      tree.Folder(root).pChild = folder;
    else
      tree.Folder(lastFolder).pSibling = folder;
    lastFolder = folder;
    ++folders;
    scan::NodeRef last = scan::kNoNode;
    std::uint64_t sum = 0;
    // Stops at perFolder files or at the total, so only the last folder can be partial.
    for (std::uint32_t i = 0; i < perFolder && made < entries; ++i, ++made) {
      std::snprintf(name, sizeof name, "file_%07u_abcdefgh.txt", made);
      scan::FindData file;
      file.dwFileAttributes = scan::kAttrArchive;
      file.nFileSize = 1000 + made % 100000;
      file.ftLastWriteTime = platform::FileTimeFromUnix(1709590089 + made, 0);
      file.ftCreationTime = file.ftLastWriteTime;
      const scan::NodeRef e = tree.NewEntry(name, folder, file);
      tree[e].typeName = textType;
      // The folder's first file hangs from its pNext; each later file follows the previous one.
      if (last == scan::kNoNode) tree[folder].pNext = e; else tree[last].pNext = e;
      last = e;
      sum += tree.DiskSize(e);
    }
    tree.Folder(folder).nDiskSize = sum;
    tree.Folder(folder).nFiles = perFolder;
    total += sum;
  }
  // The root's totals are the sum of the folder sums, all files made and the folder count.
  tree.Folder(root).nDiskSize = total;
  tree.Folder(root).nFiles = made;
  tree.Folder(root).nFolders = folders;
}

// Turns on every listed column and folder info, with output in work. outputType 0 prints as CSV
// and 1 as formatted.
config::AppSettings BenchSettings(int outputType, platform::CodePage page, const std::string& work) {
  config::AppSettings s;
  s.FileSize = s.DiskSize = s.LastWriteTime = s.Attributes = s.FileType = s.IncludeFiles = 1;
  s.FolderInfo = 1;
  s.iOutputType = outputType;
  s.CodePage = page;
  s.iOutFolderRadio = config::kOutFolderChosen;
  s.sOutputFolder = work;
  return s;
}

// Builds the tree once and writes it four times, two styles times two code pages, timing only
// WriteListFile.
void InMemory(std::uint32_t entries, const std::string& work) {
  scan::EntryTree tree;
  const auto start = Clock::now();
  BuildTree(tree, entries);
  std::printf("in-memory tree: %u entries built in %.2f s\n", tree.nodeCount(), Seconds(start));
  const double lines = tree.nodeCount();
  for (int style : {0, 1}) {
    for (platform::CodePage page : {platform::CodePage::kShiftJis, platform::CodePage::kUtf8}) {
      const config::AppSettings s = BenchSettings(style, page, work);
      scan::RunState state;
      QuietEvents events;
      // The clock callback returns a fixed Unix time, so every run writes the same times.
      scan::ScanContext context{s, state, events, work, [] { return std::int64_t{1709590089}; }};
      output::ListWriter writer;
      const auto t = Clock::now();
      writer.WriteListFile(work, tree, context);
      const double seconds = Seconds(t);
      // stat reads the size of the file the writer reported; if stat fails, st stays zeroed and
      // 0.0 MB is printed.
      struct stat st {};
      stat(state.sCSVFile.c_str(), &st);
      std::printf("write %-9s %-5s: %.3f s, %.3f s per million lines, %.1f MB\n", style ? "formatted" : "CSV",
                  page == platform::CodePage::kUtf8 ? "UTF-8" : "CP932", seconds, seconds * 1e6 / lines,
                  st.st_size / 1e6);
      // Each list file is deleted before the next write, so work holds at most one at a time.
      unlink(state.sCSVFile.c_str());
    }
  }
}

// Times the two phases of one scan of folder through the scan worker.
class TimingWriter : public scan::ListFileWriter {
 public:
  // Passes the call through to ListWriter and records the node count and the time the write took.
  bool WriteListFile(const std::string& folder, scan::EntryTree& tree, scan::ScanContext& context) override {
    lines = tree.nodeCount();
    const auto t = Clock::now();
    const bool ok = inner.WriteListFile(folder, tree, context);
    writeSeconds = Seconds(t);
    return ok;
  }
  output::ListWriter inner;
  double writeSeconds = 0;
  double lines = 0;
};

void ThroughScan(const std::string& folder, const std::string& work) {
  for (int style : {0, 1}) {
    config::AppSettings s = BenchSettings(style, platform::CodePage::kShiftJis, work);
    // With FileType off, both styles are timed on the bare enumeration.
    s.FileType = 0;  // type names dominate a scan; compare the plain enumeration
    s.SearchFolder = platform::WithTrailingSeparator(folder);
    scan::RunState state;
    state.pScanThread = true;
    QuietEvents events;
    scan::ScanContext context{s, state, events, work, [] { return std::int64_t{1709590089}; }};
    TimingWriter writer;
    const auto start = Clock::now();
    // Runs synchronously on this thread and calls writer when the listing is ready.
    scan::ScanWorker(context, writer);
    // Enumeration runs from start to the time PostCommand stamped.
    const double enumeration = std::chrono::duration<double>(events.writingBegins - start).count();
    std::printf("scan of %s (%s): %.0f lines; enumeration %.3f s (%.3f s per million), writing %.3f s "
                "(%.3f s per million)\n",
                folder.c_str(), style ? "formatted" : "CSV", writer.lines, enumeration,
                enumeration * 1e6 / writer.lines, writer.writeSeconds, writer.writeSeconds * 1e6 / writer.lines);
    unlink(state.sCSVFile.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t entries = 1000000;
  std::string tree, work;
  for (int i = 1; i < argc; ++i) {
    // A count that does not parse becomes 0, leaving only the root in the in-memory tree.
    if (!std::strcmp(argv[i], "--entries") && i + 1 < argc) entries = std::strtoul(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--tree") && i + 1 < argc) tree = argv[++i];
    else if (!std::strcmp(argv[i], "--work") && i + 1 < argc) work = argv[++i];
    else {
      std::fprintf(stderr, "usage: write_bench [--entries N] [--tree DIR] [--work DIR]\n");
      return 2;
    }
  }
  // Only a work folder made here is deleted at the end; one given with --work is left.
  bool madeWork = false;
  if (work.empty()) {
    char pattern[] = "/tmp/veskaro-write-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    work = pattern;
    madeWork = true;
  }
  work = platform::WithTrailingSeparator(work);
  InMemory(entries, work);
  bool madeTree = false;
  if (tree.empty()) {
    tree = work + "tree";
    const std::string maker = std::string(platform::ExecutableFolder()) + "make_tree";
    // The same make_tree call as scan_bench's 200,000-file tree.
    const std::string command = "'" + maker + "' '" + tree + "' 200000 20000";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "write_bench: could not run %s\n", command.c_str());
      return 1;
    }
    madeTree = true;
  }
  ThroughScan(tree, work);
  // A tree given with --tree is never removed.
  if (madeTree) std::filesystem::remove_all(tree);
  if (madeWork) std::filesystem::remove_all(work);
  return 0;
}
