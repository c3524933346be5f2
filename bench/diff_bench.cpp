// Compares two generated list files with the difference engine and, side by side in the same
// run, with `LC_ALL=C comm -3 OLD NEW > /dev/null`; prints wall times and peak memory.
//
//   diff_bench [LINES] [FOLDER]
//
// LINES (default 1000000) lines per list file, about 90 bytes each, 1% of them different
// (grown, retimed, deleted and new files), in the writer's CSV form and order. A second,
// ten times smaller pair shows that the engine's memory does not grow with the files' length.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "diff/diff_engine.h"

// The process environment, which Spawn appends after any extra entries so children also inherit
// the parent's variables.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Each folder gets one folder row followed by up to this many file rows, so a folder block holds
// at most 100 lines.
constexpr int kFilesPerFolder = 99;
constexpr const char* kHeader = "FolderName,FileName,FileSize,DiskSize,LastWriteTime,Attributes";

// Events for the child-mode comparison: messages go to standard error, since the child's standard
// output is sent to /dev/null; commands are ignored.
class SilentEvents : public veskaro::scan::WorkerEvents {
 public:
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void PostCommand(int) override {}
};

// Appends one file row. The disk size is the size rounded up to a multiple of 4096, so 5000 gives
// 8192, and the number in the name is zero-padded to seven digits.
void AppendFile(std::string& out, const char* folder, long file, long size, const char* time) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, "\"%s\",\"file_%07ld.dat\",%ld,%ld,%s,\"__A__\"\r\n", folder,
                              file, size, (size + 4095) / 4096 * 4096, time);
  out.append(line, static_cast<std::size_t>(n));
}

// Writes the older and the newer list file: the same folders and files, except that every
// 100th file is grown, retimed, deleted, or joined by a new file behind it.
void Generate(const std::string& olderPath, const std::string& newerPath, long lines) {
  FILE* older = std::fopen(olderPath.c_str(), "wb");
  FILE* newer = std::fopen(newerPath.c_str(), "wb");
  if (!older || !newer) {
    std::perror("create");
    std::exit(1);
  }
  std::string a, b;
  const char* root = "/srv/data/";
  a = b = std::string(kHeader) + "\r\n\"" + root + "\",\"\",,0,2024/03/05_07:08:09,\"____D\"\r\n";
  // Counts the older file's rows after the header; the root folder row is the first.
  long written = 1;
  long file = 0;
  for (long d = 0; written < lines; ++d) {
    char folder[128];
    std::snprintf(folder, sizeof folder, "%sdept_%05ld/", root, d);
    char line[256];
    const int n = std::snprintf(line, sizeof line, "\"%s\",\"\",,409600,2024/03/05_07:08:09,\"____D\"\r\n", folder);
    a.append(line, static_cast<std::size_t>(n));
    b.append(line, static_cast<std::size_t>(n));
    ++written;
    // Older file numbers are file*2, which leaves the odd number file*2+1 free for a new file that
    // then falls between its neighbours in name order.
    for (int f = 0; f < kFilesPerFolder && written < lines; ++f, ++file, ++written) {
      const long size = 1000 + (file * 7919) % 900000;
      AppendFile(a, folder, file * 2, size, "2024/03/05_07:08:09");
      // Only files with file % 100 == 50 differ, and (file / 100) % 4 picks the kind: file 50 is
      // grown, 150 retimed, 250 deleted, and 350 gains a new file. Every other file gets -1 and is
      // copied unchanged.
      switch (file % 100 == 50 ? (file / 100) % 4 : -1) {
        case 0: AppendFile(b, folder, file * 2, size + 1, "2024/03/05_07:08:09"); break;
        case 1: AppendFile(b, folder, file * 2, size, "2024/03/06_11:00:00"); break;
        case 2: break;  // deleted
        case 3:
          AppendFile(b, folder, file * 2, size, "2024/03/05_07:08:09");
          AppendFile(b, folder, file * 2 + 1, 77, "2024/03/06_11:00:00");
          break;
        default: AppendFile(b, folder, file * 2, size, "2024/03/05_07:08:09");
      }
      // Both buffers are flushed once the older one passes 1 MiB, so generation memory stays
      // bounded whatever LINES is.
      if (a.size() > (1u << 20)) {
        std::fwrite(a.data(), 1, a.size(), older);
        std::fwrite(b.data(), 1, b.size(), newer);
        a.clear();
        b.clear();
      }
    }
  }
  std::fwrite(a.data(), 1, a.size(), older);
  std::fwrite(b.data(), 1, b.size(), newer);
  // fclose reports buffered write errors, so a failed write ends the program here instead of
  // leaving a short list file.
  if (std::fclose(older) != 0 || std::fclose(newer) != 0) {
    std::perror("write");
    std::exit(1);
  }
}

struct Measure {
  double seconds;
  long peakKiB;
  int status;
};

// Runs args in a child with standard output opened on stdoutPath. The time runs from just before
// the spawn until wait4 returns, and the peak resident size is the child's own, as ru_maxrss
// reports it.
Measure Spawn(std::vector<std::string> args, std::vector<std::string> env, const char* stdoutPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutPath, O_WRONLY, 0);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    std::perror("spawn");
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return {seconds, usage.ru_maxrss, status};
}

// Child mode: one comparison in a fresh process, so its peak memory is its own.
int CompareOnce(const char* older, const char* newer, const char* diff, bool showTotals) {
  veskaro::config::AppSettings settings;
  veskaro::scan::RunState state;
  SilentEvents events;
  state.sOldCSVFile = older;
  state.sNewCSVFile = newer;
  state.sDiffFile = diff;
  // Marked as running, as StartDiffWorker does before its worker starts.
  state.pDiffThread = true;
  veskaro::diff::DiffContext context{settings, state, events};
  const auto end = veskaro::diff::DiffWorker(context);
  const auto t = veskaro::diff::StoredTotals(state);
  if (showTotals)
    std::fprintf(stderr, "  totals: make folders %u, delete folders %u, make files %u, delete files %u, update files %u\n",
               t.nMakeFolders, t.nDeleteFolders, t.nMakeFiles, t.nDeleteFiles, t.nUpdateFiles);
  // The exit status tells the parent whether the comparison finished.
  return end == veskaro::diff::DiffEnd::kFinished ? 0 : 1;
}

long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

Measure Best(const std::vector<Measure>& runs) {
  // The memory and status reported come from the fastest run, not from the highest of all runs.
  Measure best = runs.front();
  for (const Measure& m : runs)
    if (m.seconds < best.seconds) best = m;
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // Child mode is --compare OLD NEW DIFF FLAG, where FLAG 1 prints the totals; Spawn calls the
  // program this way.
  if (argc == 6 && std::strcmp(argv[1], "--compare") == 0)
    return CompareOnce(argv[2], argv[3], argv[4], argv[5][0] == '1');
  const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string folder = argc > 2 ? argv[2] : "";
  // Without a folder argument a temporary folder is made, and because argc is then at most 2, it
  // is removed at the end.
  if (folder.empty()) {
    char pattern[] = "/tmp/diff-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    folder = pattern;
  }
  folder += "/";
  // The program's own path, so the children run this same executable in child mode.
  const std::string self = "/proc/self/exe";
  char exe[4096];
  const ssize_t n = readlink(self.c_str(), exe, sizeof exe - 1);
  if (n <= 0) return 1;
  exe[n] = 0;

  // The ten times smaller pair runs first, then the full one; with the default that is 100000 and
  // then 1000000 lines.
  for (const long count : {lines / 10, lines}) {
    const std::string older = folder + "old_" + std::to_string(count) + ".csv";
    const std::string newer = folder + "new_" + std::to_string(count) + ".csv";
    const std::string diff = folder + "Diff_" + std::to_string(count) + ".csv";
    Generate(older, newer, count);
    std::printf("%ld lines per file: older %.1f MB, newer %.1f MB\n", count, FileSize(older) / 1e6,
                FileSize(newer) / 1e6);
    std::vector<Measure> engine, comm;
    for (int round = 0; round < 3; ++round) {  // alternate, so both see the same cache state
      std::fflush(stdout);
      // Totals are printed only in the first round.
      engine.push_back(Spawn({exe, "--compare", older, newer, diff, round == 0 ? "1" : "0"}, {}, "/dev/null"));
      comm.push_back(Spawn({"comm", "-3", older, newer}, {"LC_ALL=C"}, "/dev/null"));
    }
    const Measure e = Best(engine), c = Best(comm);
    std::printf("  difference engine: %.3f s (best of 3), peak RSS %ld KiB, status %d, difference file %.2f MB\n",
                e.seconds, e.peakKiB, e.status, FileSize(diff) / 1e6);
    std::printf("  LC_ALL=C comm -3:  %.3f s (best of 3), peak RSS %ld KiB, status %d\n", c.seconds, c.peakKiB,
                c.status);
    std::printf("  ratio engine / comm: %.2f\n", e.seconds / c.seconds);
    std::fflush(stdout);
    // Each pair's files are removed before the next pair is generated.
    unlink(older.c_str());
    unlink(newer.c_str());
    unlink(diff.c_str());
  }
  if (argc <= 2) rmdir(folder.c_str());
  return 0;
}
