// Fuzzes the list-file reader and the merge: one input is cut into an older and a newer list
// file; the comparison must end in a message or in a difference file whose records agree with
// its totals.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "diff/diff_engine.h"

namespace {

// Counts messages; any command other than the give-up one aborts the run.
class QuietEvents : public veskaro::scan::WorkerEvents {
 public:
  void ShowMessage(const std::string&) override { ++messages; }
  void PostCommand(int command) override {
    if (command != veskaro::scan::kCommandDiffGaveUp) abort();
    ++commands;
  }
  int messages = 0;
  int commands = 0;
};

// One folder per process, tried in /dev/shm first and in /tmp when that fails.
const std::string& Folder() {
  static const std::string folder = [] {
    char shm[] = "/dev/shm/fuzz-diff-XXXXXX";  // memory-backed where there is one
    char tmp[] = "/tmp/fuzz-diff-XXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    if (!made) abort();
    return std::string(made) + "/";
  }();
  return folder;
}

void Write(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A file that cannot be opened reads as empty text.
std::string Read(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

// A final line without a line feed counts too; the prefix is tested only at each line start.
std::uint32_t CountLines(std::string_view text, std::string_view prefix) {
  std::uint32_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lf = text.find('\n', at);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    if (text.substr(at, end - at).starts_with(prefix)) ++count;
    at = end;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Byte 0: settings; bytes 1-2: where the newer file begins.
  const std::uint8_t flags = data[0];
  // split ranges over 0 to size-3, the whole rest, so either list file may be empty; for size 10
  // with bytes 1 and 4 it is 260 % 8 = 4.
  const std::size_t split = (static_cast<std::size_t>(data[1]) << 8 | data[2]) % (size - 2);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::string older = Folder() + "old.csv", newer = Folder() + "new.csv", diff = Folder() + "Diff_old.csv";
  Write(older, rest.substr(0, split));
  Write(newer, rest.substr(split));
  // The difference file exists and is empty before the worker runs, as the difference source
  // leaves it.
  Write(diff, "");
  // Registered once through the static initializer; removes the three files and the folder at
  // process exit.
  static const int cleanup = atexit([] {
    for (const char* name : {"old.csv", "new.csv", "Diff_old.csv"}) unlink((Folder() + name).c_str());
    rmdir(Folder().c_str());
  });
  (void)cleanup;

  veskaro::config::AppSettings settings;
  // Bit 0 sets bExecTime, bit 1 sets bComment, bit 2 picks UTF-8 instead of Shift-JIS, and bit 3
  // sets a pending stop.
  settings.bExecTime = flags & 1;
  settings.bComment = (flags >> 1) & 1;
  settings.CodePage = (flags & 4) ? veskaro::platform::CodePage::kUtf8 : veskaro::platform::CodePage::kShiftJis;
  veskaro::scan::RunState state;
  state.sOldCSVFile = older;
  state.sNewCSVFile = newer;
  state.sDiffFile = diff;
  // Marks the worker as running; success must clear the flag and failure must leave it set.
  state.pDiffThread = true;
  state.bStop = (flags & 8) ? 1 : 0;
  QuietEvents events;
  veskaro::diff::DiffContext context{settings, state, events};
  const veskaro::diff::DiffEnd end = veskaro::diff::DiffWorker(context);

  if (end == veskaro::diff::DiffEnd::kFailed) {
    // A failure must show exactly one message and post exactly one command.
    if (events.messages != 1 || events.commands != 1 || !state.pDiffThread) abort();
    return 0;
  }
  if (events.messages != 0 || events.commands != 0 || state.pDiffThread || state.bStop != 0) abort();
  const std::string text = Read(diff);
  const auto totals = veskaro::diff::StoredTotals(state);
  // Each Make or Delete line stands for one counted folder or file.
  if (CountLines(text, "Make,") != totals.nMakeFolders + totals.nMakeFiles) abort();
  if (CountLines(text, "Delete,") != totals.nDeleteFolders + totals.nDeleteFiles) abort();
  // Updated files appear as Old and New line pairs, with at least as many Old lines as counted
  // updates.
  if (CountLines(text, "Old,") < totals.nUpdateFiles) abort();
  if (CountLines(text, "Old,") != CountLines(text, "New,")) abort();
  // The file must end with the update total line, closed by CR LF.
  const std::string last = "UpdateFiles=," + std::to_string(totals.nUpdateFiles) + "\r\n";
  if (!text.ends_with(last)) abort();
  return 0;
}
