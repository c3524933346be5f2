/*
 * Runs the built command-line program in a child process with stdout and stderr sent to files in
 * its working folder, then collects how it ended and what it wrote. StartCli and WaitCli are
 * separate so a test can act on the running child, for example once WaitForHandler reports a
 * caught signal. RunCli does both steps in one call.
 */
#include "cli_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace veskaro::test {

std::string CliPath() { return std::string(VESKARO_BINARY_DIR) + "/veskaro-cli"; }

// argv is built before fork, so the child only changes folder, opens files, duplicates descriptors
// and execs. Exit 126 means the folder or the output files failed, and 127 means execv failed.
CliProcess StartCli(const std::vector<std::string>& args, const std::string& cwd) {
  CliProcess process;
  process.outPath = cwd + "/cli.stdout";
  process.errPath = cwd + "/cli.stderr";
  const std::string program = CliPath();
  std::vector<std::string> owned(args);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  process.pid = fork();
  if (process.pid < 0) throw std::runtime_error("fork failed");
  if (process.pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    int out = open(process.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(process.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return process;
}

CliResult WaitCli(const CliProcess& process) {
  CliResult result;
  int status = 0;
  waitpid(process.pid, &status, 0);
  // An end by signal is mapped to 128 plus its number, so signal 15 gives 143.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.signaled = WIFSIGNALED(status);
  result.out = ReadFile(process.outPath);
  result.err = ReadFile(process.errPath);
  std::size_t start = 0;
  while (start < result.out.size()) {
    std::size_t end = result.out.find('\n', start);
    if (end == std::string::npos) end = result.out.size();
    std::string line = result.out.substr(start, end - start);
    auto eq = line.find('=');
    if (eq != std::string::npos) {
      // Each line is split at its first '=', so a=b=c gives key a and value b=c. A repeated key
      // keeps its last value in keys but is listed twice in order.
      result.keys[line.substr(0, eq)] = line.substr(eq + 1);
      result.order.push_back(line.substr(0, eq));
    }
    start = end + 1;
  }
  return result;
}

bool WaitForHandler(const CliProcess& process, int signal) {
  const std::string statusPath = "/proc/" + std::to_string(process.pid) + "/status";
  for (int i = 0; i < 1000; ++i) {
    const std::string text = ReadFile(statusPath);
    auto pos = text.find("SigCgt:");
    if (pos != std::string::npos) {
      // SigCgt is a hex mask whose bit signal-1 is set while that signal is caught, so signal 2
      // tests 0x2. The loop polls up to 1000 times, 2 ms apart.
      const unsigned long long caught = std::stoull(text.substr(pos + 7), nullptr, 16);
      if (caught & (1ull << (signal - 1))) return true;
    }
    usleep(2000);
  }
  return false;
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& cwd) {
  return WaitCli(StartCli(args, cwd));
}

// "a\r\nb" gives {a, b}, while "a\r\n" gives only {a}: a final CR LF adds no empty line.
std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace veskaro::test
