// Scan benchmark: scan_bench [--work DIR] [--quick] | --scan TREE
//
// On a generated tree of 200,000 files in 20,000 folders (warm cache) it times the scan's
// enumeration, sorting, pruning and sums against
//   find T -printf '%h,%f,%s,%T@\n' | LC_ALL=C sort > /dev/null
// in the same run, and the scan with FileType on. Then it measures the tree's memory per
// entry at 1,000,000 entries and scans one folder of 500,000 files (both skipped by --quick).
// Trees are made with make_tree (beside this program) below DIR (default: a new folder in
// /tmp), and removed afterwards.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/app_settings.h"
#include "platform/path_rules.h"
#include "scan/entry_details.h"
#include "scan/enumeration.h"
#include "scan/entry_node.h"
#include "scan/run_state.h"
#include "scan/scan_job.h"

namespace {

using veskaro::scan::NodeRef;
using Clock = std::chrono::steady_clock;

// Steady-clock seconds since start, so changes to the system clock do not skew timings.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Any non-zero status from std::system, whether from the shell or the command, is reported on
// stderr and counted as failure.
bool Run(const std::string& command) {
  const int rc = std::system(command.c_str());
  if (rc != 0) std::fprintf(stderr, "scan_bench: failed (%d): %s\n", rc, command.c_str());
  return rc == 0;
}

// make_tree is looked for in this program's own folder; the paths are single-quoted so that spaces
// survive the shell.
bool MakeTree(const std::string& folder, long files, long folders) {
  const std::string tool = veskaro::platform::ExecutableFolder() + "make_tree";
  return Run("'" + tool + "' '" + folder + "' " + std::to_string(files) + " " + std::to_string(folders));
}

// entries is the tree's node count; files is counted separately by walking the tree.
struct ScanResult {
  double seconds = 0;
  std::uint32_t entries = 0;
  std::size_t memoryBytes = 0;
  std::uint32_t files = 0;
};

// Enumeration, sorting, pruning, sums and counts, and the freeing of the tree.
ScanResult Scan(const std::string& folder, const veskaro::config::AppSettings& settings, bool helper = true) {
  ScanResult result;
  const auto start = Clock::now();
  {
    // These objects live in the inner block so that destroying the tree falls inside the measured
    // seconds.
    veskaro::scan::RunState state;
    veskaro::scan::EntryTree tree;
    const NodeRef root = tree.CreateRoot(folder);
    veskaro::scan::ScanJob job(settings, state, tree);
    job.helperThread = helper;
    if (!veskaro::scan::EnumerateFolder(job, root)) std::fprintf(stderr, "scan_bench: scan failed\n");
    veskaro::scan::PruneByFolderDate(job, root, root);
    // The cluster size comes from the scanned folder and is set on the tree before disk sizes are
    // summed.
    const std::uint64_t cluster = veskaro::scan::GetClusterSize(folder);
    const NodeRef child = tree.Child(root);
    tree.setClusterSize(cluster);
    std::uint32_t files = 0;
    // Files directly below the root are counted along root's pNext chain. Deeper files are counted
    // by CountFiles from the first child folder. In a flat tree (FOLDERS 0) there is no child, so
    // only this walk counts.
    for (NodeRef e = tree[root].pNext; e != veskaro::scan::kNoNode; e = tree[e].pNext) ++files;
    if (child != veskaro::scan::kNoNode) {
      veskaro::scan::SumDiskSizes(tree, child, cluster);
      files += veskaro::scan::CountFiles(tree, child);
    }
    // Read before the block closes, because the tree is gone afterwards.
    result.entries = tree.nodeCount();
    result.memoryBytes = tree.MemoryBytes();
    result.files = files;
  }
  result.seconds = Seconds(start);
  return result;
}

// Keeps the fastest of runs calls to once: runs of 1.2, 1.0 and 1.1 s give 1.0. With runs 0 the
// result is 1e30.
double Best(int runs, auto&& once) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) best = std::min(best, once());
  return best;
}

double TimeFindSort(const std::string& folder) {
  const auto start = Clock::now();
  // The reference pipeline; a failure is reported, but its time is still returned.
  Run("find '" + folder + "' -printf '%h,%f,%s,%T@\\n' | LC_ALL=C sort > /dev/null");
  return Seconds(start);
}

double CpuSeconds(int who) {
  struct rusage usage;
  getrusage(who, &usage);
  // User plus system CPU time for RUSAGE_SELF (whole process) or RUSAGE_THREAD (calling thread);
  // both microsecond parts are added before dividing.
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// On Linux ru_maxrss is in kibibytes, hence the division by 1024 for MB and the multiplication by
// 1024 for bytes when printing.
long PeakRssKiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Scans in a child process, so that the peak resident size is this scan's alone.
void MeasureMemory(const std::string& folder, const veskaro::config::AppSettings& settings) {
  // Flushed before fork so that buffered text is not printed by both processes.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    // The peak before the scan is printed too, so the scan's own growth can be told apart from the
    // starting size.
    const long before = PeakRssKiB();
    const ScanResult r = Scan(folder, settings);
    const long peak = PeakRssKiB();
    std::printf("memory at %u entries: tree %.1f bytes/entry (%.1f MB); peak RSS %.1f MB, %.1f bytes/entry "
                "(%.1f MB before the scan); scan %.3f s\n",
                r.entries, static_cast<double>(r.memoryBytes) / r.entries, r.memoryBytes / 1e6, peak / 1024.0,
                peak * 1024.0 / r.entries, before / 1024.0, r.seconds);
    std::fflush(stdout);
    // _exit skips exit handlers and stdio flushing in the child; stdout was flushed just above.
    _exit(0);
  }
  int status = 0;
  // The parent waits, so that later phases never overlap this measurement.
  waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Line-buffered, so each result line appears at once even when output is piped.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string work;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--work") == 0 && i + 1 < argc)
      work = argv[++i];
    else if (std::strcmp(argv[i], "--scan") == 0 && i + 1 < argc) {
      // Scans an existing tree once (for strace and perf).
      const std::string tree = veskaro::platform::WithTrailingSeparator(argv[++i]);
      // Scans twice, first on one thread and then with the helper. Process CPU minus the calling
      // thread's CPU shows how much work the helper took.
      for (bool helper : {false, true}) {
        const double processBefore = CpuSeconds(RUSAGE_SELF), threadBefore = CpuSeconds(RUSAGE_THREAD);
        const ScanResult r = Scan(tree, veskaro::config::AppSettings{}, helper);
        std::printf("%u entries, %s: %.3f s (CPU: process %.3f s, walk's thread %.3f s)\n", r.entries,
                    helper ? "with the helper" : "one thread", r.seconds, CpuSeconds(RUSAGE_SELF) - processBefore,
                    CpuSeconds(RUSAGE_THREAD) - threadBefore);
      }
      // --scan ends the program after its two scans; any words after it are ignored.
      return 0;
    }
    else if (std::strcmp(argv[i], "--quick") == 0)
      quick = true;
    else {
      std::fprintf(stderr, "usage: scan_bench [--work DIR] [--quick] | --scan TREE\n");
      return 2;
    }
  }
  if (work.empty()) {
    // mkdtemp fills in the XXXXXX in place, so pattern becomes the new folder's path.
    char pattern[] = "/tmp/veskaro-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    work = pattern;
  }
  work = veskaro::platform::WithTrailingSeparator(work);

  veskaro::config::AppSettings settings;  // the defaults
  veskaro::config::AppSettings withTypes = settings;
  // withTypes differs from the defaults only in FileType.
  withTypes.FileType = 1;

  const std::string tree = work + "t200k/";
  std::printf("making 200,000 files in 20,000 folders...\n");
  if (!MakeTree(tree, 200000, 20000)) return 1;
  // This first, untimed run only warms the cache.
  TimeFindSort(tree);  // warm the cache
  Scan(tree, withTypes);  // and GIO's database

  constexpr int kRuns = 3;
  // Order: find, scan, scan with types and single-thread scan, each the best of kRuns.
  const double find = Best(kRuns, [&] { return TimeFindSort(tree); });
  ScanResult plain;
  const double scan = Best(kRuns, [&] {
    // plain keeps the last run's result for the counts printed below; the tree does not change
    // between runs.
    plain = Scan(tree, settings);
    return plain.seconds;
  });
  const double typed = Best(kRuns, [&] { return Scan(tree, withTypes).seconds; });
  const double single = Best(kRuns, [&] { return Scan(tree, settings, false).seconds; });
  std::printf("entries %u (files %u)\n", plain.entries, plain.files);
  std::printf("find | sort      %.3f s\n", find);
  // The targets are only printed; the exit status does not depend on them.
  std::printf("scan             %.3f s   ratio %.2f (target <= 0.60)\n", scan, scan / find);
  std::printf("scan, FileType   %.3f s   factor %.2f (target <= 1.50)\n", typed, typed / scan);
  std::printf("scan, one thread %.3f s   ratio %.2f\n", single, single / find);
  // Removed before the larger trees are made, to free the disk space.
  std::filesystem::remove_all(tree);

  if (!quick) {
    const std::string million = work + "t1m/";
    // 909,091 files plus 90,909 folders make 1,000,000 entries below the root.
    std::printf("making 909,091 files in 90,909 folders...\n");
    if (!MakeTree(million, 909091, 90909)) return 1;
    // An untimed scan warms the cache before the memory is measured in the child.
    Scan(million, settings);
    MeasureMemory(million, settings);
    std::filesystem::remove_all(million);

    const std::string flat = work + "flat/";
    std::printf("making 500,000 files in one folder...\n");
    // FOLDERS 0 puts every file directly in the root, so only the root's pNext walk counts them.
    if (!MakeTree(flat, 500000, 0)) return 1;
    // Warm-up scan first; then find and the scan are each timed once.
    Scan(flat, settings);
    const double flatFind = TimeFindSort(flat);
    const ScanResult r = Scan(flat, settings);
    std::printf("one folder of %u entries: scan %.3f s, find | sort %.3f s\n", r.entries, r.seconds, flatFind);
    std::filesystem::remove_all(flat);
  }
  // Only the work folder itself is left by now; each tree was removed after its phase.
  std::filesystem::remove(work);
  return 0;
}
