// Progress texts, the instance lock and the follow-up launch.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/process_launch.h"
#include "platform/instance_lock.h"
#include "app/progress_text.h"
#include "support/temp_dir.h"

namespace veskaro::app {
namespace {

using test::TempDir;

// ScanStatusText picks its text by the second count: 0 gives the listing text with one number, any
// other value gives the writing text with both numbers. Grouping reaches the largest 32-bit value.
TEST(ProgressTextTest, GroupsByThreeDigits) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {4294967295u, "4,294,967,295"}};
  for (auto [n, text] : cases) EXPECT_EQ(GroupDigits(n), text);
  EXPECT_EQ(ScanStatusText(1234, 0), "ﾌｧｲﾙ情報取得中。ﾌｧｲﾙ数: 1,234");
  EXPECT_EQ(ScanStatusText(12, 1234567), "CSVﾌｧｲﾙに書き込み中。ﾌｧｲﾙ数: 12/1,234,567");
  EXPECT_EQ(DiffStatusText(0, 1000), "新旧ﾌｧｲﾙ比較中。ﾌｧｲﾙ数: 0/1,000");
  EXPECT_EQ(MinimisedTitleText(1000), "ﾌｧｲﾙ数: 1,000");
}

TEST(InstanceLockTest, DistinctPathsGiveDistinctLocks) {
  // The executable path is percent-encoded into the file name, which lies under the runtime
  // folder, or under /tmp when that folder is empty.
  EXPECT_EQ(platform::InstanceLockPath("/opt/v/veskaro", "/run/user/0"), "/run/user/0/veskaro-%2Fopt%2Fv%2Fveskaro.lock");
  EXPECT_EQ(platform::InstanceLockPath("/a/b", ""), "/tmp/veskaro-%2Fa%2Fb.lock");
  // "/" and "%2F" in a name must not meet in one lock.
  EXPECT_NE(platform::InstanceLockPath("/a%2Fb", "/r"), platform::InstanceLockPath("/a/b", "/r"));
  // A 301-character path gives a name shorter than 60 characters, and one more character gives a
  // different name, so long paths are shortened without colliding here.
  const std::string longPath = "/" + std::string(300, 'x');
  const std::string hashed = platform::InstanceLockPath(longPath, "/r");
  EXPECT_LT(hashed.size(), 60u);
  EXPECT_NE(hashed, platform::InstanceLockPath(longPath + "y", "/r"));
}

TEST(InstanceLockTest, HeldUntilTheProcessEnds) {
  TempDir dir;
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  const std::string exe = dir / "bin/veskaro";
  // The lock stays held after HoldInstanceLock returns.
  ASSERT_TRUE(platform::HoldInstanceLock(exe));
  const std::string lockPath = platform::InstanceLockPath(exe, dir.path());
  // Another open file description sees the lock taken.
  int fd = open(lockPath.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  unsetenv("XDG_RUNTIME_DIR");
}

// Polls every 10 ms for up to 500 rounds, about five seconds, because the detached program runs on
// its own schedule.
bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(FollowUpTest, StartsAnExecutableDirectlyWithoutAShell) {
  TempDir dir;
  // A name full of shell syntax: started as it stands, never interpreted.
  const std::string script = dir / "run; touch INJECTED $(id).sh";
  test::WriteFile(script, "#!/bin/sh\ntouch \"$(dirname \"$0\")/launched\"\n");
  chmod(script.c_str(), 0755);
  platform::OpenDetached(script);
  EXPECT_TRUE(WaitForFile(dir / "launched"));
  // INJECTED would appear in the temporary folder or in the current folder only if the name had
  // passed through a shell.
  EXPECT_NE(access((dir / "INJECTED").c_str(), F_OK), 0);
  EXPECT_NE(access("INJECTED", F_OK), 0);
}

}  // namespace
}  // namespace veskaro::app
