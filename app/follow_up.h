#pragma once
// The follow-up program: a program or data file opened just before the program exits.
#include <string>

namespace veskaro::app {

// The check of sBackExeFile: false when the file system reports nothing at the path, or when
// the text after its first two characters holds a ":".
bool FollowUpPathIsValid(const std::string& path);

// Opens path without waiting: an executable regular file is started directly, anything else
// through xdg-open. No shell is involved, so no path can act as a command. The launched program
// is detached (its own session, not our child). The result is not reported.
void LaunchFollowUp(const std::string& path);

}  // namespace veskaro::app
