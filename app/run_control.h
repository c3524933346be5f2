#pragma once
// Run control without windows: one run from Execute through the scan worker, the scan-end step,
// the difference source and the difference worker to the difference-end step. The desktop
// program adds its windows, timers and dialogs through RunView; the command-line program drives
// the same steps from a plain loop.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "config/app_settings.h"
#include "config/ini_store.h"
#include "diff/diff_engine.h"
#include "scan/run_state.h"
#include "scan/scan_worker.h"

namespace veskaro::app {

// Timers of the main window that run control starts and stops.
inline constexpr int kTimerScan = 116;  // 1000 ms, follows the scan worker
inline constexpr int kTimerDiff = 121;  // 1000 ms, follows the difference worker
inline constexpr int kPollMilliseconds = 1000;

inline constexpr const char* kMessageStopped = "作業を途中で中止しました。";

// "出力先CSVファイル：\n" + path + "\nへの書き込みに失敗しました他のアプリケーションで…"
std::string ProbeFailedMessage(const std::string& path);

// What the result dialog shows at the end of a run.
struct RunSummary {
  std::int32_t countdown = 0;  // seconds before the automatic exit; 0: no countdown
  bool hasDiff = false;        // the difference block is shown
  std::uint32_t folders = 0;
  std::uint32_t files = 0;
  std::string folder;       // the searched folder
  std::string oldFileName;  // name (no folder) of the older list file, with hasDiff
  std::string newFileName;  // name of the newer list file, with hasDiff
  diff::DiffTotals totals;  // with hasDiff
};

// The window side of run control. Every call comes on the controlling thread.
class RunView {
 public:
  virtual ~RunView() = default;
  // An OK message; returns once the user has taken note of it.
  virtual void ShowMessage(const std::string& text) = 0;
  // Called on every poll while a worker runs: the status line text, and the file count for the
  // title of a minimised window.
  virtual void ShowProgress(const std::string& /*statusLine*/, std::uint32_t /*fileCount*/) {}
  virtual void SetStatusLine(const std::string& /*text*/) {}
  // Title back to the application title, arrow cursor.
  virtual void RestoreTitle() {}
  virtual void EnterBusy() {}
  virtual void EnterIdle() {}
  virtual void DisableStopButton() {}
  virtual void Minimise() {}
  virtual void ShowNormal() {}
  // Shows the result modally; true when it was closed through its own button (OK result).
  // False (a countdown ran out, Esc, close box) ends the program when a countdown was given.
  virtual bool ShowResult(const RunSummary& /*summary*/) { return true; }
  // The automatic exit: close the main window; the program ends.
  virtual void CloseProgram() {}
  virtual void StartTimer(int /*id*/, int /*milliseconds*/) {}
  virtual void StopTimer(int /*id*/) {}
};

enum class RunPhase { kIdle, kScanning, kComparing };

// How the latest run ended, as far as a caller needs to tell success from failure.
enum class RunOutcome {
  kNone,             // no run yet, or one is under way
  kNotStarted,       // invalid output folder choice, or a worker of the last run still runs
  kProbeFailed,      // the list file cannot be created at its path (message shown)
  kListWritten,      // the list file was written completely; no comparison wanted
  kFirstComparison,  // list written; no older file was recorded yet, it is now
  kCompared,         // list and difference file written
  kStopped,          // stopped by request
  kScanFailed,       // the worker reported an error or the list file was not written completely
  kDiffFailed,       // a comparison was wanted and could not run or gave up
};

struct RunControlOptions {
  std::string exeFolder;                  // the program's folder, ending with "/"
  std::function<std::int64_t()> now;      // calendar seconds
};

class RunControl {
 public:
  // settings: the program's settings (rule 1's forcing changes them; the workers get a copy).
  // ini: the settings file, for the run-result keys. view: the window side. workerEvents: how
  // the workers, on their own threads, show messages and post commands. writer: the list-file
  // writer the scan worker uses.
  RunControl(config::AppSettings& settings, config::IniStore& ini, RunView& view,
             scan::WorkerEvents& workerEvents, scan::ListFileWriter& writer, RunControlOptions options);
  // Asks a running worker to stop and waits for it.
  ~RunControl();
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  // Starts a run; false when none started (see outcome()).
  bool Execute();
  // The poll of timers 116 and 121; also reaps a worker that ended after a stop.
  void Tick();
  // The stop request of a run. False when idle: the caller then closes the program.
  bool Stop();
  // A command from a worker (110 writing begins, 114 the difference worker gave up).
  void OnCommand(int command);
  // Waits for a worker still finishing after a stop and records its list file.
  void WaitForWorkers();

  RunPhase phase() const { return phase_; }
  RunOutcome outcome() const { return outcome_; }
  // A worker thread (of a finished or stopped run) has not yet been reaped.
  bool WorkerAlive() const;
  // The summary of the latest result shown (valid after a run ended with a list file).
  const RunSummary& summary() const { return summary_; }
  scan::RunState& state() { return state_; }
  const scan::RunState& state() const { return state_; }

 private:
  struct Job;
  class ViewEvents;

  void StartScanWorker();
  void StartDiffWorker();
  void ScanEnd(bool stopped);
  void DiffEnd(bool stopped);
  void HandOverToDiffSource();
  void ShowResultAndMaybeExit(const RunSummary& summary);
  RunSummary ScanSummary(std::int32_t countdown) const;
  std::int32_t Countdown() const;
  void ReapFinishedJob();
  void RecordLastList();

  config::AppSettings& settings_;
  config::IniStore& ini_;
  RunView& view_;
  scan::WorkerEvents& workerEvents_;
  scan::ListFileWriter& writer_;
  RunControlOptions options_;
  scan::RunState state_;
  std::unique_ptr<ViewEvents> viewEvents_;

  RunPhase phase_ = RunPhase::kIdle;
  RunOutcome outcome_ = RunOutcome::kNone;
  RunSummary summary_;
  std::unique_ptr<Job> job_;
  bool lastListPending_ = false;  // a stopped scan's list file is recorded when its worker ends
  bool lastScanWroteList_ = false;  // the writer of the latest scan reported success
  bool diffGaveUp_ = false;         // the difference worker reported a failure
  std::string runFolder_;           // the folder the latest run scans
};

}  // namespace veskaro::app
