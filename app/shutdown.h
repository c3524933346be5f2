#pragma once
// The shutdown sequence of the main window, without the windows: the instance lock, the save
// of the settings (with the follow-up launch inside it) and the recent folders. The desktop
// program destroys its splash window around this call.
#include <string>
#include <vector>

#include "config/app_settings.h"
#include "config/ini_store.h"
#include "config/settings_file.h"

namespace veskaro::app {

struct ShutdownOptions {
  std::string executablePath;                            // names the instance lock
  const config::PlacementWindow* window = nullptr;       // null: no placement keys
  config::MessageSink* messages = nullptr;               // "INIファイルに書きこめません。"
  const std::vector<std::string>* recentFolders = nullptr;
  // Opens the follow-up program; empty: LaunchFollowUp (tests put a recorder here).
  std::function<void(const std::string&)> launchFollowUp;
};

// Runs the sequence; false when the settings file could not be written (the message was shown,
// nothing after it was written or launched).
bool RunShutdownSequence(config::IniStore& store, config::AppSettings& settings, const ShutdownOptions& options);

}  // namespace veskaro::app
