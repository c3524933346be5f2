#pragma once
// Reader of Windows shell-link (.LNK) files over liblnk.
#include <string>

namespace veskaro::platform {

enum class ShellLinkStatus {
  kNotALink,      // cannot be opened or read as a shell link
  kUnresolvable,  // a shell link whose data cannot be read consistently
  kNoPath,        // a shell link that names no file-system path
  kOk,
};

struct ShellLinkData {
  // The raw target: the environment-string target when there is one, else the local path;
  // environment variables unexpanded. UTF-8.
  std::string targetPath;
  std::string arguments;  // command-line arguments, UTF-8; empty when there are none
};

// Reads the link at path (a regular file; callers check that first, so no FIFO is opened).
// Narrow strings of the link are taken as code page 932.
ShellLinkStatus ReadShellLink(const std::string& path, ShellLinkData& out);

}  // namespace veskaro::platform
