#pragma once
// Runs the built veskaro-cli as a user would: its own folder, its own settings file.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace veskaro::test {

struct CliResult {
  int status = -1;  // exit status, or 128 + signal
  bool signaled = false;  // ended by a signal, not by exit
  std::string out;
  std::string err;
  // stdout's Key=Value lines, and their keys in order.
  std::map<std::string, std::string> keys;
  std::vector<std::string> order;
};

std::string CliPath();

// A started program whose end is collected by Wait.
struct CliProcess {
  pid_t pid = -1;
  std::string outPath;
  std::string errPath;
};

// Starts veskaro-cli with args in folder cwd; stdout and stderr go to files in cwd.
CliProcess StartCli(const std::vector<std::string>& args, const std::string& cwd);
CliResult WaitCli(const CliProcess& process);
// Waits (up to a few seconds) until the program has installed a handler for signal.
bool WaitForHandler(const CliProcess& process, int signal);
CliResult RunCli(const std::vector<std::string>& args, const std::string& cwd);

// Lines of a CR LF file, without their ends.
std::vector<std::string> CrLfLines(const std::string& bytes);

}  // namespace veskaro::test
