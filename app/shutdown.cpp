#include "app/shutdown.h"

#include "platform/instance_lock.h"
#include "platform/process_launch.h"

namespace veskaro::app {

bool RunShutdownSequence(config::IniStore& store, config::AppSettings& settings, const ShutdownOptions& options) {
  // Taken before anything is saved, so a program waiting for our end waits for the save too.
  platform::HoldInstanceLock(options.executablePath);
  config::SaveOptions save;
  save.window = options.window;
  save.messages = options.messages;
  save.recentFolders = options.recentFolders;
  save.launchFollowUp = options.launchFollowUp ? options.launchFollowUp : platform::OpenDetached;
  return config::Save(store, settings, save);
}

}  // namespace veskaro::app
