#pragma once
// The instance lock: a lock file held with flock from the shutdown sequence until the process
// ends, so that other programs (the follow-up program, for one) can see or wait for the end.
#include <string>

namespace veskaro::platform {

// The lock file for an executable: in runtimeFolder (or /tmp when empty), named after the
// executable's full path with "%" and "/" escaped, so different paths never share a lock.
// An over-long name is replaced by a hash of the path.
std::string InstanceLockPath(const std::string& executablePath, const std::string& runtimeFolder);

// Creates the lock file in $XDG_RUNTIME_DIR (else /tmp) and takes the lock without waiting. The
// descriptor is never closed (and not inherited by launched programs), so the lock lasts until
// the process ends. False when the file cannot be opened or another process holds the lock.
bool HoldInstanceLock(const std::string& executablePath);

}  // namespace veskaro::platform
