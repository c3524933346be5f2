#pragma once
// Starting programs and opening files without waiting for them (the follow-up program).
#include <string>

namespace veskaro::platform {

// Opens path without waiting: an executable regular file is started directly, anything else
// through xdg-open. No shell is involved, so no path can act as a command. The launched program
// is detached (its own session, not our child). The result is not reported.
void OpenDetached(const std::string& path);

}  // namespace veskaro::platform
