#include "app/shutdown.h"

#include "app/follow_up.h"
#include "app/instance_lock.h"

namespace veskaro::app {

bool RunShutdownSequence(config::IniStore& store, config::AppSettings& settings, const ShutdownOptions& options) {
  // Taken before anything is saved, so a program waiting for our end waits for the save too.
  HoldInstanceLock(options.executablePath);
  config::SaveOptions save;
  save.window = options.window;
  save.messages = options.messages;
  save.recentFolders = options.recentFolders;
  save.launchFollowUp = options.launchFollowUp ? options.launchFollowUp : LaunchFollowUp;
  return config::Save(store, settings, save);
}

}  // namespace veskaro::app
