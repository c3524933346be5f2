/*
 * Tests ScanWorker end to end on a real temporary folder. The worker checks the search folder,
 * enumerates it and fills the counts in RunState. It then posts kCommandWritingBegins and hands
 * the tree to a ListFileWriter for the chosen output folder. RecordingEvents and RecordingWriter
 * take the place of the window and the writer, capturing messages, commands and a snapshot of the
 * tree at write time. WorkerTest::Run sets pScanThread before each run and checks that the worker
 * has cleared it on return.
 */
#include "scan/scan_worker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan_fixture.h"
#include "support/temp_dir.h"

namespace veskaro::scan {
namespace {

using veskaro::test::MakeFolder;
using veskaro::test::TempDir;
using veskaro::test::WriteFile;

struct RecordingEvents : WorkerEvents {
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void PostCommand(int command) override {
    commands.push_back(command);
    // Reads nFileTotal at the moment of the post, so state must be set before the worker runs, as
    // Run does.
    fileTotalAtCommand = state->nFileTotal.load();
  }
  RunState* state = nullptr;
  std::vector<std::string> messages;
  std::vector<int> commands;
  std::uint32_t fileTotalAtCommand = 0;
};

// Stands in for the list-file writer: records what it was given.
struct RecordingWriter : ListFileWriter {
  // Takes the dump and counts inside the call, so they show the tree as the writer received it.
  // stillRunning shows pScanThread is still set during writing and cleared only afterwards.
  bool WriteListFile(const std::string& outputFolder, EntryTree& tree, ScanContext& context) override {
    ++calls;
    folder = outputFolder;
    lines = test::Dump(tree);
    const NodeRef root = tree.root();
    rootIsFolderLine = tree.HasDirectoryBit(root);
    rootFiles = tree.Folder(root).nFiles;
    rootDisk = tree.DiskSize(root);
    stillRunning = context.state.pScanThread.load();
    return true;
  }
  int calls = 0;
  std::string folder;
  std::vector<std::string> lines;
  bool rootIsFolderLine = false;
  std::uint32_t rootFiles = 0;
  std::uint64_t rootDisk = 0;
  bool stillRunning = false;
};

class WorkerTest : public ::testing::Test {
 protected:
  void Run() {
    events.state = &state;
    state.pScanThread = true;
    // The context gets the program folder "/opt/veskaro/" and a clock that always returns
    // 1,700,000,000 seconds, so nothing depends on the real time.
    ScanContext context{settings, state, events, "/opt/veskaro/", [] { return std::int64_t{1'700'000'000}; }};
    ScanWorker(context, writer);
    EXPECT_FALSE(state.pScanThread.load()) << "the marker is cleared on every path";
  }

  TempDir dir;
  config::AppSettings settings;
  RunState state;
  RecordingEvents events;
  RecordingWriter writer;
};

// "one" (1 byte) and "two" (5000 bytes) take at least one and two 4096-byte clusters, hence the
// 4096 + 8192 bound. rootFiles counts both files of the whole tree. The total of 3 at the post
// adds the subfolder.
TEST_F(WorkerTest, CompleteJobSumsCountsAndHandsTheTreeToTheWriter) {
  MakeFolder(dir / "sub");
  WriteFile(dir / "one", "x");
  WriteFile(dir / "sub/two", std::string(5000, 'y'));
  settings.SearchFolder = dir.path();
  settings.iOutFolderRadio = config::kOutFolderSearch;
  Run();
  ASSERT_EQ(writer.calls, 1);
  EXPECT_EQ(writer.folder, dir.path());
  EXPECT_EQ(writer.lines, (std::vector<std::string>{"D ", "F one", "D sub/", "F two"}));
  EXPECT_TRUE(writer.rootIsFolderLine) << "the root's own record is read";
  EXPECT_EQ(writer.rootFiles, 2u);
  EXPECT_EQ(writer.rootDisk % 4096, 0u);
  EXPECT_GE(writer.rootDisk, 4096u + 8192u);
  EXPECT_TRUE(writer.stillRunning);
  EXPECT_EQ(events.commands, (std::vector<int>{kCommandWritingBegins}));
  EXPECT_EQ(events.fileTotalAtCommand, 3u) << "files and the subfolder found in phase 1";
  EXPECT_TRUE(events.messages.empty());
}

TEST_F(WorkerTest, OutputFolderFollowsTheRadioChoice) {
  settings.SearchFolder = dir.path();
  settings.sOutputFolder = "/chosen/";
  const struct {
    std::int32_t radio;
    const char* folder;
  } cases[] = {{config::kOutFolderProgram, "/opt/veskaro/"}, {config::kOutFolderChosen, "/chosen/"}, {1234, ""}};
  for (const auto& c : cases) {
    // The writer is reset for each case, while state and events carry over between runs.
    writer = {};
    settings.iOutFolderRadio = c.radio;
    Run();
    EXPECT_EQ(writer.calls, *c.folder ? 1 : 0) << c.radio;
    EXPECT_EQ(writer.folder, c.folder);
    EXPECT_TRUE(events.messages.empty());
  }
}

TEST_F(WorkerTest, HiddenSearchFolderNeedsHiddenFolders) {
  MakeFolder(dir / ".hidden");
  // A name starting with '.' counts as hidden; setting FolderAttributes to 1 lets the same folder
  // be scanned.
  settings.SearchFolder = dir / ".hidden/";
  Run();
  EXPECT_EQ(events.messages, (std::vector<std::string>{"エラー：\n" + settings.SearchFolder +
                                                       "\nは隠しフォルダーです。情報を取得することはできません。"}));
  EXPECT_EQ(writer.calls, 0);

  events.messages.clear();
  settings.FolderAttributes = 1;
  Run();
  EXPECT_TRUE(events.messages.empty());
  EXPECT_EQ(writer.calls, 1);
}

TEST_F(WorkerTest, SearchFolderThatCannotBeListed) {
  // A folder that cannot be listed shows its message before any command is posted.
  settings.SearchFolder = dir / "missing/";
  Run();
  EXPECT_EQ(events.messages, (std::vector<std::string>{"エラー：\n" + settings.SearchFolder + "\nは扱えないフォルダーです。"}));
  EXPECT_EQ(writer.calls, 0);
  EXPECT_TRUE(events.commands.empty());
}

TEST_F(WorkerTest, StopDuringEnumerationWritesNothingAndResetsTheFlag) {
  for (const char* name : {"a", "b", "c"}) WriteFile(dir / name, "");
  MakeFolder(dir / "sub");
  settings.SearchFolder = dir.path();
  // The stop request is set before the run: nothing is written or posted, and the worker puts
  // bStop back to 0.
  state.bStop = 1;  // read first after the first record
  Run();
  EXPECT_EQ(writer.calls, 0);
  EXPECT_TRUE(events.messages.empty());
  EXPECT_TRUE(events.commands.empty());
  EXPECT_EQ(state.bStop.load(), 0);
}

TEST_F(WorkerTest, EmptySearchFolder) {
  settings.SearchFolder = dir.path();
  Run();
  // An empty folder is still written, as the root line alone, and every count stays zero.
  ASSERT_EQ(writer.calls, 1);
  EXPECT_EQ(writer.lines, (std::vector<std::string>{"D "}));
  EXPECT_EQ(events.fileTotalAtCommand, 0u);
  EXPECT_EQ(state.nFileCount.load(), 0u);
  EXPECT_EQ(state.nFolderCount.load(), 0u);
}

}  // namespace
}  // namespace veskaro::scan
