#pragma once
// The settings file: where it lives, and Load and Save of AppSettings through an IniStore.
// What belongs to windows (the window placement, showing a message, the follow-up launch)
// comes in through the small interfaces below, so the desktop program, the command-line
// program and the tests share this code.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_settings.h"
#include "config/ini_store.h"

namespace veskaro::config {

// Section and key names that other steps read and write directly in the settings file.
inline constexpr std::string_view kSectionLog = "Log";
inline constexpr std::string_view kSectionOutFile = "OutFile";
inline constexpr std::string_view kKeyLastWriteCSVFile = "LastWriteCSVFile";    // in Log
inline constexpr std::string_view kKeySLastWriteCSVFile = "sLastWriteCSVFile";  // in OutFile
inline constexpr std::string_view kSectionRecentFolders = "MostRecentlyUsed";
inline constexpr std::size_t kRecentFolderCount = 6;

inline constexpr std::string_view kCannotWriteSettingsMessage = "INIファイルに書きこめません。";

// The executable's folder + its name without extension + ".ini".
std::string SettingsFilePathFor(std::string_view executablePath);
// The settings file of the running executable.
std::string SettingsFilePath();

// The platform's window placement record of the main window.
struct WindowPlacement {
  std::int32_t flags = 0;
  std::int32_t showCmd = 0;
  std::int32_t ptMinPositionX = 0;
  std::int32_t ptMinPositionY = 0;
  std::int32_t ptMaxPositionX = 0;
  std::int32_t ptMaxPositionY = 0;
  std::int32_t rcNormalPositionLeft = 0;
  std::int32_t rcNormalPositionTop = 0;
  std::int32_t rcNormalPositionRight = 0;
  std::int32_t rcNormalPositionBottom = 0;
  bool operator==(const WindowPlacement&) const = default;
};

// The main window's side of the placement record.
class PlacementWindow {
 public:
  virtual ~PlacementWindow() = default;
  virtual WindowPlacement CurrentPlacement() const = 0;
  virtual void ApplyPlacement(const WindowPlacement& placement) = 0;
};

// How the settings code reaches the user. Its one member has the signature of
// scan::WorkerEvents::ShowMessage, so one object can serve both.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows text (UTF-8) and returns once the user has taken note of it.
  virtual void ShowMessage(const std::string& text) = 0;
};

// The recent folders, most recent first: Folder1 to Folder6 (a missing entry reads as "").
std::vector<std::string> ReadRecentFolders(const IniStore& store);
// Replaces the section with one key per non-empty entry, numbered from Folder1.
void WriteRecentFolders(IniStore& store, const std::vector<std::string>& folders);

// The sBackExeFile check: empty when the path has no attributes or carries a colon after its
// first two characters.
std::string ValidatedBackExeFile(const std::string& path);
// FileExtension is held in upper case (ASCII letters; other characters stay).
std::string UpperCaseExtensions(std::string_view extensions);

struct LoadOptions {
  // Folder given on the command line (sArgFolder): becomes SearchFolder, forces AutoStart 1
  // and keeps the recent list from being read. Empty: none.
  std::string argFolder;
  // Default of SearchFolder and sOutputFolder; empty: the running executable's folder.
  std::string executableFolder;
  // The main window; null where there is none (the placement is then neither read nor applied).
  PlacementWindow* window = nullptr;
};

struct LoadResult {
  AppSettings settings;
  // The path of the current list file, restored from the run-result keys.
  std::string sCSVFile;
  // True when the recent list was read from the file; recentFolders then holds the six
  // entries read. Otherwise the list starts with only the folder in use, SearchFolder.
  bool recentFoldersRead = false;
  std::vector<std::string> recentFolders;
};

// Fills the record from the store, with the defaults where nothing valid stands. The store's
// code page is set to the file's `CodePage` before any string is read.
LoadResult Load(IniStore& store, const LoadOptions& options);

struct VersionRecord {
  std::string productVersion;
  std::string legalCopyright;
};
// The version record compiled into the program.
VersionRecord ProgramVersion();

struct SaveOptions {
  // Written to section This when present; without it the save starts unchecked at bShowLogo.
  std::optional<VersionRecord> version = ProgramVersion();
  // The main window; null: the placement keys are not written.
  const PlacementWindow* window = nullptr;
  // Receives the failure message of the first write; may be null.
  MessageSink* messages = nullptr;
  // Opens the follow-up program or file; called only when iBackExec is on and the checked
  // sBackExeFile is not empty, after the other settings are written. May be empty.
  std::function<void(const std::string& file)> launchFollowUp;
  // Null: the recent-folder section is left as it is.
  const std::vector<std::string>* recentFolders = nullptr;
};

// Writes the record in the file's order. Updates settings as written: tAutoStartDone becomes 0
// when the schedule's hour or minute changed, sBackExeFile is emptied when it fails its check.
// False when the first write failed: the message is shown, nothing else is written or launched,
// and the file keeps its previous content.
bool Save(IniStore& store, AppSettings& settings, const SaveOptions& options);

}  // namespace veskaro::config
