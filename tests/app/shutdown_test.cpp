/*
 * Runs RunShutdownSequence against a temporary settings file and checks its steps: taking the
 * instance lock, saving the settings, handing the follow-up program to the launch callback, and
 * writing the recent folders. Messages and launches are captured in vectors instead of being shown
 * or started.
 */
#include "app/shutdown.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/instance_lock.h"
#include "support/temp_dir.h"

namespace veskaro::app {
namespace {

using test::TempDir;

class Messages : public config::MessageSink {
 public:
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// Bundles one store, the settings and the recorders; Run hands them over through ShutdownOptions,
// so each test sees only what the sequence did to them.
struct Shutdown {
  explicit Shutdown(const std::string& iniPath) : store(iniPath, platform::CodePage::kUtf8) {}
  bool Run(const std::string& exe) {
    ShutdownOptions options;
    options.executablePath = exe;
    options.messages = &messages;
    options.recentFolders = &recent;
    options.launchFollowUp = [this](const std::string& file) { launched.push_back(file); };
    return RunShutdownSequence(store, settings, options);
  }
  config::IniStore store;
  config::AppSettings settings;
  Messages messages;
  std::vector<std::string> recent;
  std::vector<std::string> launched;
};

// Tries a non-blocking exclusive flock through a new open file description; a refusal means the
// sequence still holds the lock. A missing lock file gives false.
bool LockTaken(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  const bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return taken;
}

TEST(ShutdownTest, LocksSavesLaunchesAndWritesRecentFolders) {
  TempDir dir;
  // XDG_RUNTIME_DIR decides where the lock file goes, so it points at the temporary folder and is
  // removed at the end.
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  const std::string program = dir / "tool.sh";
  test::WriteFile(program, "#!/bin/sh\n");
  Shutdown s(dir / "veskaro.ini");
  s.settings.iBackExec = 1;
  s.settings.sBackExeFile = program;
  s.recent = {dir / "a/", dir / "b/"};
  ASSERT_TRUE(s.Run(dir / "bin/veskaro"));
  EXPECT_TRUE(LockTaken(platform::InstanceLockPath(dir / "bin/veskaro", dir.path())));
  EXPECT_EQ(s.launched, std::vector<std::string>{program});
  EXPECT_TRUE(s.messages.shown.empty());
  EXPECT_EQ(s.store.ReadString("AutoExec", "sBackExeFile", ""), program);
  // The second recent folder is stored as Folder2.
  EXPECT_EQ(s.store.ReadString("MostRecentlyUsed", "Folder2", ""), dir / "b/");

  // A follow-up program that has gone is cleared and not launched.
  Shutdown gone(dir / "veskaro.ini");
  gone.settings.iBackExec = 1;
  gone.settings.sBackExeFile = dir / "missing.sh";
  ASSERT_TRUE(gone.Run(dir / "bin/veskaro"));
  EXPECT_TRUE(gone.launched.empty());
  EXPECT_EQ(gone.store.ReadString("AutoExec", "sBackExeFile", "x"), "");
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(ShutdownTest, UnwritableSettingsFileStopsBeforeTheLaunch) {
  TempDir dir;
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  test::WriteFile(dir / "plain", "x");
  const std::string program = dir / "tool.sh";
  test::WriteFile(program, "#!/bin/sh\n");
  // The settings path lies below a regular file, so the save fails; the sequence then returns
  // false, shows exactly one message and launches nothing.
  Shutdown s(dir / "plain/veskaro.ini");
  s.settings.iBackExec = 1;
  s.settings.sBackExeFile = program;
  EXPECT_FALSE(s.Run(dir / "bin/veskaro"));
  EXPECT_EQ(s.messages.shown, std::vector<std::string>{"INIファイルに書きこめません。"});
  EXPECT_TRUE(s.launched.empty());
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace veskaro::app
