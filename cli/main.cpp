// veskaro-cli: one run of the list and the comparison without windows.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "app/run_control.h"
#include "cli/cli_options.h"
#include "cli/console_view.h"
#include "config/ini_store.h"
#include "config/settings_file.h"
#include "diff/diff_engine.h"
#include "output/list_writer.h"
#include "platform/file_status.h"
#include "platform/path_rules.h"

namespace {

using namespace veskaro;

// The exit codes match the help text; 130 is the shell convention of 128 plus SIGINT (2).
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// The loop looks at the workers this often; progress is still shown once a second.
constexpr auto kLoopPeriod = std::chrono::milliseconds(10);

// Set only by the signal handler and polled by both runs.
std::atomic<int> g_interrupted{0};
// The stop flag of a comparison run on the main thread (--compare), set from the handler.
std::atomic<std::atomic<std::int32_t>*> g_stopFlag{nullptr};

// Only lock-free atomics may be stored from a signal handler, so both types must be lock-free.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::int32_t>::is_always_lock_free);

// Sets the flags and puts SIGINT back to its default, so the next Ctrl-C ends the process.
extern "C" void OnInterrupt(int) {
  g_interrupted.store(1);
  if (auto* stop = g_stopFlag.load()) stop->store(1);
  // A second Ctrl-C ends the program at once.
  signal(SIGINT, SIG_DFL);
}

// sa_flags stays zero, so the handler remains installed until it resets SIGINT itself.
void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void PrintKey(const char* key, const std::string& value) { std::printf("%s=%s\n", key, value.c_str()); }
void PrintKey(const char* key, std::uint32_t value) { std::printf("%s=%u\n", key, value); }

void PrintTotals(const diff::DiffTotals& totals) {
  PrintKey("MakeFolders", totals.nMakeFolders);
  PrintKey("DeleteFolders", totals.nDeleteFolders);
  PrintKey("MakeFiles", totals.nMakeFiles);
  PrintKey("DeleteFiles", totals.nDeleteFiles);
  PrintKey("UpdateFiles", totals.nUpdateFiles);
}

std::string SettingsPath(const cli::CliOptions& options) {
  if (!options.iniFile.empty()) return options.iniFile;
  // One settings file for the desktop program and this one.
  return platform::ExecutableFolder() + "veskaro.ini";
}

// A --codepage value overrides the file's code page for this run only.
config::AppSettings LoadSettings(config::IniStore& store, const cli::CliOptions& options) {
  config::LoadOptions load;
  config::AppSettings settings = config::Load(store, load).settings;
  if (options.codePage) settings.CodePage = *options.codePage;
  return settings;
}

int RunCompare(const cli::CompareFiles& files, config::IniStore& store, const cli::CliOptions& options,
               cli::ConsoleView& view) {
  config::AppSettings settings = LoadSettings(store, options);
  // The difference file is created empty first; if that fails the run ends with status 1 before
  // the worker starts.
  if (!platform::CreateEmptyFile(files.diffFile)) {
    view.ShowMessage(files.diffFile + "\nファイルを開くことができません。\n");
    return kExitFailed;
  }

  scan::RunState state;
  state.sOldCSVFile = files.oldFile;
  state.sNewCSVFile = files.newFile;
  state.sDiffFile = files.diffFile;
  state.pDiffThread.store(true);
  // The flag is published before g_interrupted is checked. A Ctrl-C that came earlier, when the
  // handler had no flag to set, is still seen this way.
  g_stopFlag.store(&state.bStop);
  if (g_interrupted.load()) state.bStop.store(1);
  diff::DiffContext context{settings, state, view};
  const diff::DiffEnd end = diff::DiffWorker(context);
  // Cleared once the worker returns, so the handler never touches state after it is gone.
  g_stopFlag.store(nullptr);

  // A failure gives 1 even after Ctrl-C; a stop gives 130 with no result keys printed.
  if (end == diff::DiffEnd::kFailed) return kExitFailed;
  if (end == diff::DiffEnd::kStopped || g_interrupted.load()) return kExitInterrupted;
  PrintKey("ListFile", files.newFile);
  PrintKey("OldFile", files.oldFile);
  PrintKey("DiffFile", files.diffFile);
  PrintTotals(diff::StoredTotals(state));
  return kExitOk;
}

int ExitStatusOf(app::RunOutcome outcome) {
  switch (outcome) {
    case app::RunOutcome::kListWritten:
    case app::RunOutcome::kFirstComparison:
    case app::RunOutcome::kCompared:
      return kExitOk;
    case app::RunOutcome::kStopped:
      // A stop without Ctrl-C counts as failure.
      return g_interrupted.load() ? kExitInterrupted : kExitFailed;
    default:
      return kExitFailed;
  }
}

void PrintRunResult(const app::RunControl& control, const config::AppSettings& settings) {
  const app::RunOutcome outcome = control.outcome();
  // The list counts as written even when the comparison failed, so its keys still print; the
  // comparison keys print only for kCompared.
  const bool listWritten = outcome == app::RunOutcome::kListWritten || outcome == app::RunOutcome::kFirstComparison ||
                           outcome == app::RunOutcome::kCompared || outcome == app::RunOutcome::kDiffFailed;
  if (!listWritten) return;
  const app::RunSummary& summary = control.summary();
  const scan::RunState& state = control.state();
  PrintKey("Folder", settings.SearchFolder);
  PrintKey("Folders", summary.folders);
  PrintKey("Files", summary.files);
  PrintKey("ListFile", state.sCSVFile);
  if (outcome != app::RunOutcome::kCompared) return;
  PrintKey("OldFile", state.sOldCSVFile);
  PrintKey("DiffFile", state.sDiffFile);
  PrintTotals(summary.totals);
}

int RunScan(config::IniStore& store, const cli::CliOptions& options, cli::ConsoleView& view) {
  std::string folder;
  // A bad FOLDER is reported and ends the run before settings are loaded.
  if (options.folder) {
    auto resolved = cli::ResolveFolderArgument(*options.folder);
    if (!resolved) {
      view.ShowMessage(cli::NotAFolderMessage(*options.folder));
      return kExitFailed;
    }
    folder = *resolved;
  }
  config::AppSettings settings = LoadSettings(store, options);
  if (!folder.empty()) settings.SearchFolder = folder;
  // A SearchFolder taken from the settings file also gets its trailing separator.
  settings.SearchFolder = platform::WithTrailingSeparator(settings.SearchFolder);

  output::ListWriter writer;
  app::RunControlOptions runOptions;
  runOptions.exeFolder = platform::ExecutableFolder();
  runOptions.now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
  app::RunControl control(settings, store, view, view, writer, runOptions);

  if (!control.Execute()) {
    // Only a run that never started is reported as a bad iOutFolderRadio; other failures print
    // nothing here.
    if (control.outcome() == app::RunOutcome::kNotStarted) {
      view.ShowMessage("出力先フォルダーの指定 iOutFolderRadio=" + std::to_string(settings.iOutFolderRadio) +
                       " が正しくありません。");
    }
    return kExitFailed;
  }
  bool stopRequested = false;
  // Polls every 10 ms until the run is idle, passing on a pending diff command and calling Tick.
  while (control.phase() != app::RunPhase::kIdle) {
    // Stop is requested once and the loop is left; WaitForWorkers below waits for the workers to
    // finish.
    if (g_interrupted.load() && !stopRequested) {
      stopRequested = true;
      control.Stop();
      break;
    }
    // ConsoleView's PostCommand only sets an atomic flag; the command reaches control from this
    // thread.
    if (view.TakeDiffGaveUp()) control.OnCommand(scan::kCommandDiffGaveUp);
    control.Tick();
    std::this_thread::sleep_for(kLoopPeriod);
  }
  // A stopped worker finishes its current line before the program ends.
  control.WaitForWorkers();
  // Ends the progress line on stderr before the result keys go to stdout.
  view.FinishProgress();
  PrintRunResult(control, settings);
  return ExitStatusOf(control.outcome());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const cli::ParseResult parsed = cli::ParseCommandLine(args);
  if (!parsed.error.empty()) {
    // Usage errors exit with 2 before any settings, signals or time zone are touched.
    std::fprintf(stderr, "veskaro-cli: %s\n%s", parsed.error.c_str(), cli::UsageText().c_str());
    return kExitUsage;
  }
  const cli::CliOptions& options = parsed.options;
  if (options.help) {
    std::fputs(cli::HelpText().c_str(), stdout);
    return kExitOk;
  }
  // With TZ unset, glibc looks at /etc/localtime again on every local-time conversion (one
  // stat per listed entry); naming the same zone file once keeps it loaded for the run.
  setenv("TZ", ":/etc/localtime", 0);
  tzset();
  // The handler is installed before either run starts, so Ctrl-C is always caught.
  CatchInterrupt();
  cli::ConsoleView view(STDERR_FILENO);
  config::IniStore store(SettingsPath(options), platform::kDefaultCodePage);
  const int status = options.compare ? RunCompare(*options.compare, store, options, view)
                                     : RunScan(store, options, view);
  std::fflush(stdout);
  return status;
}
