#include "platform/process_launch.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veskaro::platform {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Runs argv detached: the intermediate child starts a new session, forks the program and ends
// at once, so the program is adopted by init and never left as our zombie.
void SpawnDetached(const char* file, char* const argv[], bool searchPath) {
  pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    setsid();
    if (fork() == 0) {
      int null = open("/dev/null", O_RDONLY);
      if (null >= 0) dup2(null, STDIN_FILENO);
      if (searchPath) {
        execvp(file, argv);
      } else {
        execv(file, argv);
      }
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void OpenDetached(const std::string& path) {
  if (path.empty()) return;
  if (IsExecutableFile(path)) {
    std::string program = path;
    char* argv[] = {program.data(), nullptr};
    SpawnDetached(program.c_str(), argv, false);
    return;
  }
  // A relative name beginning with "-" would read as an option of xdg-open.
  std::string target = path.front() == '-' ? "./" + path : path;
  std::string opener = "xdg-open";
  char* argv[] = {opener.data(), target.data(), nullptr};
  SpawnDetached(opener.c_str(), argv, true);
}

}  // namespace veskaro::platform
