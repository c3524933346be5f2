#include "app/run_control.h"

#include <thread>
#include <utility>

#include "app/progress_text.h"
#include "config/settings_file.h"
#include "diff/diff_source.h"
#include "output/list_file_name.h"
#include "platform/file_status.h"
#include "platform/path_rules.h"

namespace veskaro::app {
namespace {

// Creates (or truncates) the file and removes it again: can the list file be written there?
bool CanCreateFile(const std::string& path) {
  if (!platform::CreateEmptyFile(path)) return false;
  platform::RemoveFile(path);
  return true;
}

// Passes the writer through and notes whether it was reached and how it ended, so that a scan
// that wrote nothing is not taken for a finished one.
class RecordingWriter : public scan::ListFileWriter {
 public:
  explicit RecordingWriter(scan::ListFileWriter& inner) : inner_(inner) {}
  bool WriteListFile(const std::string& outputFolder, scan::EntryTree& tree, scan::ScanContext& context) override {
    const bool ok = inner_.WriteListFile(outputFolder, tree, context);
    succeeded_.store(ok, std::memory_order_release);
    return ok;
  }
  bool Succeeded() const { return succeeded_.load(std::memory_order_acquire); }

 private:
  scan::ListFileWriter& inner_;
  std::atomic<bool> succeeded_{false};
};

}  // namespace

std::string ProbeFailedMessage(const std::string& path) {
  return "出力先CSVファイル：\n" + path + "\nへの書き込みに失敗しました" +
         "他のアプリケーションで使っている場合は閉じて下さい。";
}

// One worker thread with the settings it reads: a copy taken at its start, so that changes on
// the controlling side (the folder box) never reach a running worker.
struct RunControl::Job {
  Job(const config::AppSettings& s, scan::ListFileWriter& inner) : settings(s), writer(inner) {}
  ~Job() {
    if (thread.joinable()) thread.join();
  }

  config::AppSettings settings;
  RecordingWriter writer;
  std::thread thread;
  std::atomic<bool> ended{false};  // the thread procedure has returned
  bool isDiff = false;
  diff::DiffEnd diffEnd = diff::DiffEnd::kFailed;  // valid once ended
};

// Messages of the steps that run on the controlling thread (the difference source).
class RunControl::ViewEvents : public scan::WorkerEvents {
 public:
  explicit ViewEvents(RunView& view) : view_(view) {}
  void ShowMessage(const std::string& text) override { view_.ShowMessage(text); }
  void PostCommand(int) override {}

 private:
  RunView& view_;
};

RunControl::RunControl(config::AppSettings& settings, config::IniStore& ini, RunView& view,
                       scan::WorkerEvents& workerEvents, scan::ListFileWriter& writer, RunControlOptions options)
    : settings_(settings),
      ini_(ini),
      view_(view),
      workerEvents_(workerEvents),
      writer_(writer),
      options_(std::move(options)),
      viewEvents_(std::make_unique<ViewEvents>(view)) {
  if (!options_.now) options_.now = [] { return static_cast<std::int64_t>(::time(nullptr)); };
}

RunControl::~RunControl() {
  if (job_) state_.bStop.store(1);
  WaitForWorkers();
}

bool RunControl::WorkerAlive() const { return job_ != nullptr; }

bool RunControl::Execute() {
  ReapFinishedJob();
  if (phase_ != RunPhase::kIdle || job_) {
    outcome_ = RunOutcome::kNotStarted;
    return false;
  }
  auto probe = output::ListFilePath(settings_, options_.exeFolder, options_.now(), output::ListPathForm::kProbe);
  if (!probe) {
    outcome_ = RunOutcome::kNotStarted;
    return false;
  }
  state_.sCSVFile = *probe;
  if (!CanCreateFile(state_.sCSVFile)) {
    outcome_ = RunOutcome::kProbeFailed;
    view_.ShowMessage(ProbeFailedMessage(state_.sCSVFile));
    return false;
  }
  if (settings_.AutoStart != 0) view_.Minimise();
  if (settings_.bDifferenceFile == 1) {
    settings_.FolderInfo = 1;
    settings_.FolderLine = 1;
    settings_.FileLine = 1;
    settings_.FileExtAdd = 1;
  }
  state_.nFolderCount.store(0);
  state_.nFileCount.store(0);
  state_.nFileTotal.store(0);
  state_.bListWriteFailed.store(false);
  state_.bStop.store(0);
  view_.EnterBusy();
  outcome_ = RunOutcome::kNone;
  summary_ = RunSummary{};
  runFolder_ = settings_.SearchFolder;
  StartScanWorker();
  phase_ = RunPhase::kScanning;
  view_.StartTimer(kTimerScan, kPollMilliseconds);
  return true;
}

void RunControl::StartScanWorker() {
  job_ = std::make_unique<Job>(settings_, writer_);
  Job* job = job_.get();
  // Marked as running before the thread exists, so a job that ends at once is never missed.
  state_.pScanThread.store(true, std::memory_order_release);
  job->thread = std::thread([this, job] {
    scan::ScanContext context{job->settings, state_, workerEvents_, options_.exeFolder, options_.now};
    scan::ScanWorker(context, job->writer);
    job->ended.store(true, std::memory_order_release);
  });
}

void RunControl::StartDiffWorker() {
  job_ = std::make_unique<Job>(settings_, writer_);
  Job* job = job_.get();
  job->isDiff = true;
  state_.pDiffThread.store(true, std::memory_order_release);
  job->thread = std::thread([this, job] {
    diff::DiffContext context{job->settings, state_, workerEvents_};
    job->diffEnd = diff::DiffWorker(context);
    job->ended.store(true, std::memory_order_release);
  });
}

void RunControl::Tick() {
  switch (phase_) {
    case RunPhase::kIdle:
      ReapFinishedJob();
      return;
    case RunPhase::kScanning:
      if (!state_.pScanThread.load(std::memory_order_acquire)) {
        view_.StopTimer(kTimerScan);
        ScanEnd(false);
        return;
      }
      view_.ShowProgress(ScanStatusText(state_.nFileCount.load(), state_.nFileTotal.load()),
                         state_.nFileCount.load());
      return;
    case RunPhase::kComparing:
      if (!state_.pDiffThread.load(std::memory_order_acquire)) {
        view_.StopTimer(kTimerDiff);
        DiffEnd(false);
        return;
      }
      if (job_ && job_->ended.load(std::memory_order_acquire)) {
        // The worker gave up; its command may still be on the way.
        OnCommand(scan::kCommandDiffGaveUp);
        return;
      }
      view_.ShowProgress(DiffStatusText(state_.nFileCount.load(), state_.nFileTotal.load()),
                         state_.nFileCount.load());
      return;
  }
}

bool RunControl::Stop() {
  switch (phase_) {
    case RunPhase::kScanning:
      view_.StopTimer(kTimerScan);
      state_.bStop.store(1);
      view_.DisableStopButton();
      ScanEnd(true);
      return true;
    case RunPhase::kComparing:
      view_.StopTimer(kTimerDiff);
      state_.pDiffThread.store(false);
      diff::RequestDiffStop(state_);
      view_.DisableStopButton();
      DiffEnd(true);
      return true;
    case RunPhase::kIdle:
      break;
  }
  return false;
}

void RunControl::OnCommand(int command) {
  if (command == scan::kCommandWritingBegins && phase_ == RunPhase::kScanning) {
    view_.ShowProgress(ScanStatusText(state_.nFileCount.load(), state_.nFileTotal.load()),
                       state_.nFileCount.load());
  } else if (command == scan::kCommandDiffGaveUp && phase_ == RunPhase::kComparing) {
    // Only while comparing: a late command must not be taken for the user's exit.
    diffGaveUp_ = true;
    Stop();
  }
}

void RunControl::ScanEnd(bool stopped) {
  phase_ = RunPhase::kIdle;
  if (stopped) {
    // A stopped worker may still be writing sCSVFile; its path is recorded once it has ended.
    ReapFinishedJob();
    if (job_) {
      lastListPending_ = true;
    } else {
      RecordLastList();
    }
  } else {
    // The marker is cleared after the writer's last word, so its result and sCSVFile are final
    // now; the thread itself may still be showing a message and is reaped later.
    lastScanWroteList_ = job_ && job_->writer.Succeeded();
    RecordLastList();
    ReapFinishedJob();
  }
  view_.RestoreTitle();
  view_.SetStatusLine(kStatusEnded);

  if (stopped) {
    outcome_ = RunOutcome::kStopped;
    view_.EnterIdle();
    view_.ShowMessage(kMessageStopped);
    if (settings_.AutoStart != 0) view_.ShowNormal();
    return;
  }

  const bool listWritten = lastScanWroteList_ && !state_.bListWriteFailed.load();
  if (!listWritten) {
    // Nothing complete to compare: a failed run never takes part in a comparison.
    outcome_ = RunOutcome::kScanFailed;
  } else if (settings_.bDifferenceFile != 0) {
    summary_ = ScanSummary(0);
    HandOverToDiffSource();
    return;
  } else {
    outcome_ = RunOutcome::kListWritten;
  }
  view_.ShowNormal();
  ShowResultAndMaybeExit(ScanSummary(Countdown()));
}

void RunControl::HandOverToDiffSource() {
  diff::DiffSourceContext context{settings_, state_, *viewEvents_, ini_};
  switch (diff::PrepareDiffSource(context)) {
    case diff::DiffSourceOutcome::kStart:
      state_.bStop.store(0);
      view_.EnterBusy();
      state_.sNewCSVFile = state_.sCSVFile;
      view_.SetStatusLine(kStatusDiffStarting);
      state_.nScanFolders = state_.nFolderCount.load();
      state_.nScanFiles = state_.nFileCount.load();
      state_.nFileCount.store(0);
      state_.nFolderCount.store(0);
      diffGaveUp_ = false;
      StartDiffWorker();
      phase_ = RunPhase::kComparing;
      view_.StartTimer(kTimerDiff, kPollMilliseconds);
      return;
    case diff::DiffSourceOutcome::kDiffFileNotCreated:
      outcome_ = RunOutcome::kDiffFailed;
      if (settings_.AutoStart != 0) view_.ShowNormal();
      view_.EnterIdle();
      return;
    case diff::DiffSourceOutcome::kChosenMissing:
      outcome_ = RunOutcome::kDiffFailed;
      view_.EnterIdle();
      return;
    case diff::DiffSourceOutcome::kNoOlderFile:
      outcome_ = RunOutcome::kFirstComparison;
      break;
    case diff::DiffSourceOutcome::kOlderUnreadable:
      outcome_ = RunOutcome::kDiffFailed;
      break;
  }
  // No comparison this time: the result without countdown and without difference information.
  if (settings_.AutoStart != 0) view_.ShowNormal();
  summary_ = ScanSummary(0);
  view_.ShowResult(summary_);
  view_.EnterIdle();
}

void RunControl::DiffEnd(bool stopped) {
  phase_ = RunPhase::kIdle;
  ReapFinishedJob();
  view_.RestoreTitle();
  view_.SetStatusLine(kStatusEnded);
  view_.ShowNormal();
  ini_.WriteString(config::kSectionLog, config::kKeyLastWriteCSVFile, state_.sCSVFile);

  RunSummary summary;
  summary.countdown = Countdown();
  summary.hasDiff = !stopped;
  summary.folders = state_.nScanFolders;
  summary.files = state_.nScanFiles;
  summary.folder = runFolder_;
  // The older file shown is the one that was compared (in the chosen-file mode the recorded
  // latest list file is another file).
  summary.oldFileName = std::string(platform::FileNamePart(state_.sOldCSVFile));
  summary.newFileName = std::string(platform::FileNamePart(state_.sCSVFile));
  if (!stopped) summary.totals = diff::StoredTotals(state_);
  outcome_ = stopped ? (diffGaveUp_ ? RunOutcome::kDiffFailed : RunOutcome::kStopped) : RunOutcome::kCompared;
  ShowResultAndMaybeExit(summary);
}

void RunControl::ShowResultAndMaybeExit(const RunSummary& summary) {
  summary_ = summary;
  const bool ok = view_.ShowResult(summary);
  if (summary.countdown != 0 && !ok) {
    view_.CloseProgram();
    return;
  }
  view_.EnterIdle();
}

RunSummary RunControl::ScanSummary(std::int32_t countdown) const {
  RunSummary summary;
  summary.countdown = countdown;
  summary.folders = state_.nFolderCount.load();
  summary.files = state_.nFileCount.load();
  summary.folder = runFolder_;
  return summary;
}

std::int32_t RunControl::Countdown() const { return settings_.AutoExit == 1 ? settings_.AutoExitTime : 0; }

void RunControl::RecordLastList() {
  ini_.WriteString(config::kSectionOutFile, config::kKeySLastWriteCSVFile, state_.sCSVFile);
}

void RunControl::ReapFinishedJob() {
  if (job_ && job_->ended.load(std::memory_order_acquire)) WaitForWorkers();
}

void RunControl::WaitForWorkers() {
  if (!job_) return;
  if (job_->thread.joinable()) job_->thread.join();
  job_.reset();
  if (lastListPending_) {
    lastListPending_ = false;
    RecordLastList();
  }
}

}  // namespace veskaro::app
