// Run control with a recording window side, the real scan worker and writer seams.
#include "app/run_control.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "output/list_writer.h"
#include "support/temp_dir.h"

namespace veskaro::app {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using test::TempDir;

// Records the calls of run control as short texts.
class RecordingView : public RunView, public scan::WorkerEvents {
 public:
  // view_ is also passed as the worker's events, so calls may arrive from the worker thread; every
  // record goes through the mutex.
  void ShowMessage(const std::string& text) override {
    std::lock_guard lock(mutex_);
    calls.push_back("message:" + text);
  }
  // Only the diff-gave-up command is kept, as a flag; posted commands never enter calls, so the
  // expected call lists do not contain them.
  void PostCommand(int command) override {
    std::lock_guard lock(mutex_);
    if (command == scan::kCommandDiffGaveUp) gaveUp = true;
  }
  void RestoreTitle() override { Add("title"); }
  void EnterBusy() override { Add("busy"); }
  void EnterIdle() override { Add("idle"); }
  void DisableStopButton() override { Add("stop-disabled"); }
  void Minimise() override { Add("minimise"); }
  void ShowNormal() override { Add("normal"); }
  // Records the countdown with a diff marker, keeps the summary for field checks, and returns
  // resultOk; a test sets it to false to act as if the countdown ran out.
  bool ShowResult(const RunSummary& summary) override {
    Add("result:" + std::to_string(summary.countdown) + (summary.hasDiff ? ":diff" : ""));
    results.push_back(summary);
    return resultOk;
  }
  void CloseProgram() override { Add("close"); }
  void StartTimer(int id, int) override { Add("timer+" + std::to_string(id)); }
  void StopTimer(int id) override { Add("timer-" + std::to_string(id)); }

  // Returns a copy taken under the lock, so a test can read it while the worker may still be
  // adding calls.
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return calls;
  }

  std::vector<RunSummary> results;
  bool resultOk = true;
  bool gaveUp = false;

 private:
  void Add(const std::string& call) {
    std::lock_guard lock(mutex_);
    calls.push_back(call);
  }
  std::mutex mutex_;
  std::vector<std::string> calls;
};

// A writer that stands in for a full disk: it names a file and reports failure.
class FailingWriter : public scan::ListFileWriter {
 public:
  // Stores a file name and the write-failed flag, then returns false. Run control thus sees a
  // failed scan that still has a path to record.
  bool WriteListFile(const std::string& folder, scan::EntryTree&, scan::ScanContext& context) override {
    context.state.sCSVFile = folder + "full.csv";
    context.state.bListWriteFailed.store(true);
    return false;
  }
};

// A writer that holds the worker until released, so a stop finds it still running.
class HeldWriter : public scan::ListFileWriter {
 public:
  // Spins after the list path is set and keeps the worker inside the write step until released is
  // set; entered tells the test that point has been reached.
  bool WriteListFile(const std::string& folder, scan::EntryTree&, scan::ScanContext& context) override {
    context.state.sCSVFile = folder + "partial.csv";
    entered.store(true);
    while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
  }
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
};

class RunControlTest : public ::testing::Test {
 protected:
  // tree/ holds a.txt (1 byte) and sub/b.txt (2 bytes), which is where the 1 folder and 2 files of
  // the first test come from; the output goes to the chosen out/ folder.
  RunControlTest() : ini_(dir_ / "veskaro.ini", platform::CodePage::kUtf8) {
    test::MakeFolder(dir_ / "tree/sub");
    test::MakeFolder(dir_ / "out");
    test::WriteFile(dir_ / "tree/a.txt", "a");
    test::WriteFile(dir_ / "tree/sub/b.txt", "bb");
    settings_.SearchFolder = dir_ / "tree/";
    settings_.iOutFolderRadio = config::kOutFolderChosen;
    settings_.sOutputFolder = dir_ / "out/";
    settings_.CodePage = platform::CodePage::kUtf8;
  }

  std::unique_ptr<RunControl> MakeControl(scan::ListFileWriter& writer) {
    RunControlOptions options;
    options.exeFolder = dir_ / "bin/";
    // now always returns the same calendar seconds, so no run depends on the wall clock.
    options.now = [] { return std::int64_t{1709596800}; };
    // view_ serves as both the window side and the worker's events.
    return std::make_unique<RunControl>(settings_, ini_, view_, view_, writer, options);
  }

  // Polls as the timers would, until the run is over.
  static void RunToEnd(RunControl& control) {
    // Ticks about every 5 ms for at most 2000 rounds, at least ten seconds, and fails if the phase
    // never returns to idle. While comparing it waits one more millisecond before each tick.
    for (int i = 0; i < 2000 && control.phase() != RunPhase::kIdle; ++i) {
      if (control.phase() == RunPhase::kComparing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      control.Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(control.phase(), RunPhase::kIdle);
  }

  TempDir dir_;
  config::IniStore ini_;
  config::AppSettings settings_;
  RecordingView view_;
};

TEST_F(RunControlTest, FinishedRunWithAutomaticStartAndExit) {
  settings_.AutoStart = 1;
  settings_.AutoExit = 1;
  settings_.AutoExitTime = 5;
  view_.resultOk = false;  // the countdown ran out
  output::ListWriter writer;
  auto control = MakeControl(writer);
  // Expected order: minimise and busy at start with auto start on, timer 116 started and then
  // stopped once the worker ends, title restored, window shown, and the result with countdown 5.
  // The close comes after ShowResult returns false.
  ASSERT_TRUE(control->Execute());
  RunToEnd(*control);
  EXPECT_EQ(control->outcome(), RunOutcome::kListWritten);
  EXPECT_THAT(view_.Calls(), ElementsAre("minimise", "busy", "timer+116", "timer-116", "title", "normal", "result:5",
                                         "close"));
  ASSERT_EQ(view_.results.size(), 1u);
  EXPECT_EQ(view_.results[0].folders, 1u);
  EXPECT_EQ(view_.results[0].files, 2u);
  EXPECT_EQ(view_.results[0].folder, dir_ / "tree/");
  // The test sets no list name, so the path ends in Kelmora.csv; it is saved under
  // OutFile/sLastWriteCSVFile.
  EXPECT_EQ(ini_.ReadString("OutFile", "sLastWriteCSVFile", ""), dir_ / "out/Kelmora.csv");
}

TEST_F(RunControlTest, ProbeFailureAndInvalidChoiceStartNothing) {
  output::ListWriter writer;
  // An output folder below a regular file fails the write probe. Execute returns false, shows one
  // message naming the probed path and leaves that path in the state.
  test::WriteFile(dir_ / "plain", "x");
  settings_.sOutputFolder = dir_ / "plain/";
  auto control = MakeControl(writer);
  EXPECT_FALSE(control->Execute());
  EXPECT_EQ(control->outcome(), RunOutcome::kProbeFailed);
  EXPECT_EQ(control->state().sCSVFile, dir_ / "plain/Kelmora.csv");
  EXPECT_THAT(view_.Calls(), ElementsAre("message:" + ProbeFailedMessage(dir_ / "plain/Kelmora.csv")));

  // A choice of 0 starts nothing and shows nothing, and sCSVFile keeps the earlier probe's path.
  settings_.iOutFolderRadio = 0;
  EXPECT_FALSE(control->Execute());
  EXPECT_EQ(control->outcome(), RunOutcome::kNotStarted);
  EXPECT_EQ(view_.Calls().size(), 1u);  // not a word more
  EXPECT_EQ(control->state().sCSVFile, dir_ / "plain/Kelmora.csv");
}

TEST_F(RunControlTest, DifferenceFileForcesTheSelfDescribingLines) {
  settings_.bDifferenceFile = 1;
  // All four line switches start at 0. Execute turns them on in settings_ itself, so their sum is
  // 4 right after it returns.
  settings_.FolderInfo = settings_.FolderLine = settings_.FileLine = settings_.FileExtAdd = 0;
  output::ListWriter writer;
  auto control = MakeControl(writer);
  ASSERT_TRUE(control->Execute());
  EXPECT_EQ(settings_.FolderInfo + settings_.FolderLine + settings_.FileLine + settings_.FileExtAdd, 4);
  RunToEnd(*control);
  // First comparison: the list is recorded, the result has no countdown and no difference.
  EXPECT_EQ(control->outcome(), RunOutcome::kFirstComparison);
  // With no older list recorded, the first comparison only stores the new list under
  // Log/LastWriteCSVFile.
  EXPECT_EQ(ini_.ReadString("Log", "LastWriteCSVFile", ""), dir_ / "out/Kelmora.csv");
  EXPECT_THAT(view_.Calls(), Contains("result:0"));
}

TEST_F(RunControlTest, FailedListWriteIsNeverCompared) {
  settings_.bDifferenceFile = 1;
  FailingWriter writer;
  auto control = MakeControl(writer);
  ASSERT_TRUE(control->Execute());
  RunToEnd(*control);
  // The path is saved under OutFile but not under Log, and no message appears. The writer reports
  // its own failures, so run control adds none.
  EXPECT_EQ(control->outcome(), RunOutcome::kScanFailed);
  EXPECT_EQ(ini_.ReadString("OutFile", "sLastWriteCSVFile", ""), dir_ / "out/full.csv");
  EXPECT_EQ(ini_.ReadString("Log", "LastWriteCSVFile", "none"), "none");
  for (const auto& call : view_.Calls()) EXPECT_THAT(call, Not(HasSubstr("message:")));
}

TEST_F(RunControlTest, StopRecordsTheListOnceTheWorkerHasEnded) {
  settings_.AutoStart = 1;
  HeldWriter writer;
  auto control = MakeControl(writer);
  ASSERT_TRUE(control->Execute());
  while (!writer.entered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));

  // Stop returns true and updates the window at once, but the list path is recorded only after a
  // Tick finds the worker gone.
  ASSERT_TRUE(control->Stop());
  EXPECT_EQ(control->outcome(), RunOutcome::kStopped);
  EXPECT_EQ(control->state().bStop.load(), 1);
  EXPECT_THAT(view_.Calls(), ElementsAre("minimise", "busy", "timer+116", "timer-116", "stop-disabled", "title", "idle",
                                         std::string("message:") + kMessageStopped, "normal"));
  // The worker still runs: no new run, and its path is not read yet.
  EXPECT_TRUE(control->WorkerAlive());
  // A new Execute is refused while the old worker is still alive.
  EXPECT_FALSE(control->Execute());
  EXPECT_EQ(ini_.ReadString("OutFile", "sLastWriteCSVFile", "none"), "none");

  writer.released.store(true);
  for (int i = 0; i < 1000 && control->WorkerAlive(); ++i) {
    control->Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(control->WorkerAlive());
  EXPECT_EQ(ini_.ReadString("OutFile", "sLastWriteCSVFile", ""), dir_ / "out/partial.csv");
  EXPECT_EQ(control->state().bStop.load(), 0);  // reset by the worker at its end
  EXPECT_FALSE(control->Stop());                // idle: the caller closes the program
}

TEST_F(RunControlTest, ComparisonEndsWithTotalsAndTheComparedOlderName) {
  settings_.bDifferenceFile = 1;
  settings_.bDiffTimeFile = 0;
  output::ListWriter writer;
  // A first list to choose as the older file.
  auto control = MakeControl(writer);
  // The control holds settings_ by reference, so changing bDifferenceFile between runs changes
  // what the same control does.
  settings_.bDifferenceFile = 0;
  ASSERT_TRUE(control->Execute());
  RunToEnd(*control);
  const std::string chosen = dir_ / "chosen.csv";
  // The first list is moved out of out/ and Log points elsewhere, so the result must name the
  // chosen file and not the recorded one.
  ASSERT_EQ(std::rename((dir_ / "out/Kelmora.csv").c_str(), chosen.c_str()), 0);
  ini_.WriteString("Log", "LastWriteCSVFile", dir_ / "some/other.csv");

  test::WriteFile(dir_ / "tree/sub/new.txt", "n");
  settings_.bDifferenceFile = 1;
  settings_.sSelectedDiffFile = chosen;
  ASSERT_TRUE(control->Execute());
  RunToEnd(*control);
  ASSERT_EQ(control->outcome(), RunOutcome::kCompared);
  const RunSummary& s = view_.results.back();
  EXPECT_TRUE(s.hasDiff);
  // Three files: a.txt, b.txt and the new new.txt; nMakeFiles counts new.txt as the one made.
  EXPECT_EQ(s.files, 3u);
  EXPECT_EQ(s.oldFileName, "chosen.csv");
  EXPECT_EQ(s.newFileName, "Kelmora.csv");
  EXPECT_EQ(s.totals.nMakeFiles, 1u);
  EXPECT_EQ(ini_.ReadString("Log", "LastWriteCSVFile", ""), dir_ / "out/Kelmora.csv");
}

}  // namespace
}  // namespace veskaro::app
