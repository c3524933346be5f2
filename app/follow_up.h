#pragma once
// The follow-up program: a program or data file opened just before the program exits.
#include <string>

namespace veskaro::app {

// Opens path without waiting: an executable regular file is started directly, anything else
// through xdg-open. No shell is involved, so no path can act as a command. The launched program
// is detached (its own session, not our child). The result is not reported.
void LaunchFollowUp(const std::string& path);

}  // namespace veskaro::app
