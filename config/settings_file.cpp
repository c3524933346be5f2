/*
 * Loads and saves every AppSettings field through an IniStore, one section at a time. Load reads
 * the code page first and hands it to the store before any string is read. It then takes the
 * search folder from the argument, the file or the executable's folder, and reads window
 * placement, search conditions, output info, log and output-file keys, the follow-up program and
 * the last list file. Save writes the program title first and, when a version is given, stops if
 * that first write fails. Tables of member pointers give OutInfo's load and save one key order,
 * and 64-bit times are stored as two signed 32-bit halves.
 */
#include "config/settings_file.h"

#include "platform/file_status.h"
#include "platform/filetime.h"
#include "platform/path_rules.h"
#include "version_info.h"

namespace veskaro::config {
namespace {

constexpr std::string_view kSectionThisUpper = "This";
constexpr std::string_view kSectionThis = "this";
constexpr std::string_view kSectionFolder = "Folder";
constexpr std::string_view kSectionSearch = "SearchCondition";
constexpr std::string_view kSectionPlacement = "WINDOWPLACEMENT";
constexpr std::string_view kSectionOutInfo = "OutInfo";
constexpr std::string_view kSectionAutoExec = "AutoExec";

// A number field and its key.
struct IntKey {
  std::string_view key;
  // A pointer to member lets a single loop read or write any of the int32 fields named in the
  // tables below.
  std::int32_t AppSettings::*field;
};

// The twenty OutInfo keys in the order of the file: eleven numbers, sComment, eight numbers.
constexpr IntKey kOutInfoBeforeComment[] = {
    {"FileSize", &AppSettings::FileSize},
    {"DiskSize", &AppSettings::DiskSize},
    {"IncludeFolders", &AppSettings::IncludeFolders},
    {"IncludeFiles", &AppSettings::IncludeFiles},
    {"FileType", &AppSettings::FileType},
    {"LastWriteTime", &AppSettings::LastWriteTime},
    {"CreationTime", &AppSettings::CreationTime},
    {"Attributes", &AppSettings::Attributes},
    {"bLinkTo", &AppSettings::bLinkTo},
    {"bStream", &AppSettings::bStream},
    {"bComment", &AppSettings::bComment},
};
constexpr IntKey kOutInfoAfterComment[] = {
    {"bExecTime", &AppSettings::bExecTime},
    {"FileLine", &AppSettings::FileLine},
    {"FolderInfo", &AppSettings::FolderInfo},
    {"FileExtAdd", &AppSettings::FileExtAdd},
    {"FolderLine", &AppSettings::FolderLine},
    {"DriveName", &AppSettings::DriveName},
    {"bOnlyLNK", &AppSettings::bOnlyLNK},
    {"bOnlyURL", &AppSettings::bOnlyURL},
};

// Each half is read as a signed 32-bit value and reinterpreted as unsigned, so a half written
// negative keeps its bits: a low half of 0xFFFFFFFF is stored as -1 and reads back as 4294967295.
std::int64_t ReadTime(const IniStore& store, std::string_view section, std::string_view highKey,
                      std::string_view lowKey) {
  const auto high = static_cast<std::uint32_t>(store.ReadInt(section, highKey, 0));
  const auto low = static_cast<std::uint32_t>(store.ReadInt(section, lowKey, 0));
  return static_cast<std::int64_t>(platform::FromHalves(high, low));
}

// Each half is its own WriteInt, so the file is replaced once per half.
void WriteTime(IniStore& store, std::string_view section, std::string_view highKey,
               std::string_view lowKey, std::int64_t t) {
  const auto bits = static_cast<std::uint64_t>(t);
  store.WriteInt(section, highKey, static_cast<std::int32_t>(platform::HighHalf(bits)));
  store.WriteInt(section, lowKey, static_cast<std::int32_t>(platform::LowHalf(bits)));
}

// A date with the before bit set goes out negative: PackDate(2020,1,1) | kBeforeBit = 0x87E40101
// is written as -2015100671. ReadInt turns that back into 0x87E40101, because it negates in
// unsigned arithmetic.
void WriteDate(IniStore& store, std::string_view section, std::string_view key, PackedDate d) {
  store.WriteInt(section, key, static_cast<std::int32_t>(d));
}

// A missing key reads as 0, whatever the field held before.
PackedDate ReadDate(const IniStore& store, std::string_view section, std::string_view key) {
  return static_cast<PackedDate>(store.ReadInt(section, key, 0));
}

// Only the local hour and minute are compared, so the same time of day on different dates counts
// as the same. Two times that both fail conversion also count as the same, while a failure on one
// side alone counts as a change.
bool SameHourAndMinute(std::int64_t a, std::int64_t b) {
  platform::LocalFields fa, fb;
  const bool okA = platform::CalendarToLocalFields(a, fa);
  const bool okB = platform::CalendarToLocalFields(b, fb);
  if (okA != okB) return false;
  return !okA || (fa.hour == fb.hour && fa.minute == fb.minute);
}

// 32-bit window coordinates add up as the platform does, wrapping instead of overflowing.
std::int32_t AddWrapping(std::int32_t a, std::int32_t b) {
  // Example: 2147483647 + 1 gives -2147483648 instead of overflowing.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Starts from the window's current placement, so the fields that are not stored keep the window's
// own values. A showCmd of 0, which is what a missing key reads as, leaves the window untouched.
void LoadPlacement(const IniStore& store, PlacementWindow& window) {
  WindowPlacement wp = window.CurrentPlacement();
  wp.showCmd = store.ReadInt(kSectionPlacement, "showCmd", 0);
  wp.flags = store.ReadInt(kSectionPlacement, "flags", 0);
  const std::int32_t top = store.ReadInt(kSectionPlacement, "rcNormalPositionTop", 0);
  const std::int32_t left = store.ReadInt(kSectionPlacement, "rcNormalPositionLeft", 0);
  // The window still stands at the origin with its template's size: moving the rectangle by
  // the stored corner keeps that size.
  wp.rcNormalPositionTop = top;
  wp.rcNormalPositionLeft = left;
  // Example: a current rectangle with right 300 and bottom 200, and a stored top of 50 and left of
  // 80, gives bottom 250 and right 380.
  wp.rcNormalPositionBottom = AddWrapping(wp.rcNormalPositionBottom, top);
  wp.rcNormalPositionRight = AddWrapping(wp.rcNormalPositionRight, left);
  wp.ptMinPositionX = store.ReadInt(kSectionPlacement, "ptMinPositionX", 0);
  wp.ptMinPositionY = store.ReadInt(kSectionPlacement, "ptMinPositionY", 0);
  if (wp.showCmd != 0) window.ApplyPlacement(wp);
}

void SavePlacement(IniStore& store, const WindowPlacement& wp) {
  store.WriteInt(kSectionPlacement, "showCmd", wp.showCmd);
  store.WriteInt(kSectionPlacement, "flags", wp.flags);
  store.WriteInt(kSectionPlacement, "rcNormalPositionTop", wp.rcNormalPositionTop);
  store.WriteInt(kSectionPlacement, "rcNormalPositionLeft", wp.rcNormalPositionLeft);
  store.WriteInt(kSectionPlacement, "rcNormalPositionBottom", wp.rcNormalPositionBottom);
  store.WriteInt(kSectionPlacement, "rcNormalPositionRight", wp.rcNormalPositionRight);
  store.WriteInt(kSectionPlacement, "ptMinPositionX", wp.ptMinPositionX);
  store.WriteInt(kSectionPlacement, "ptMinPositionY", wp.ptMinPositionY);
}

// Missing integer keys keep the defaults already in s. Missing dates become 0.
void LoadSearchCondition(const IniStore& store, AppSettings& s) {
  s.FileAttributes = store.ReadInt(kSectionSearch, "FileAttributes", s.FileAttributes);
  s.bFileCreateTime = store.ReadInt(kSectionSearch, "bFileCreateTime", s.bFileCreateTime);
  s.FileCreateTime = ReadDate(store, kSectionSearch, "FileCreateTime");
  s.bFileLastWriteTime = store.ReadInt(kSectionSearch, "bFileLastWriteTime", s.bFileLastWriteTime);
  s.FileLastWriteTime = ReadDate(store, kSectionSearch, "FileLastWriteTime");
  s.bFileExtension = store.ReadInt(kSectionSearch, "bFileExtension", s.bFileExtension);
  // Extensions are upper-cased on load only; Save writes the field as it holds it.
  s.FileExtension = UpperCaseExtensions(store.ReadString(kSectionSearch, "FileExtension", ""));
  s.FolderAttributes = store.ReadInt(kSectionSearch, "FolderAttributes", s.FolderAttributes);
  s.bFolderCreateTime = store.ReadInt(kSectionSearch, "bFolderCreateTime", s.bFolderCreateTime);
  s.FolderCreateTime = ReadDate(store, kSectionSearch, "FolderCreateTime");
  s.AllFolderInfo = store.ReadInt(kSectionSearch, "AllFolderInfo", s.AllFolderInfo);
}

void SaveSearchCondition(IniStore& store, const AppSettings& s) {
  store.WriteInt(kSectionSearch, "FileAttributes", s.FileAttributes);
  store.WriteInt(kSectionSearch, "bFileCreateTime", s.bFileCreateTime);
  WriteDate(store, kSectionSearch, "FileCreateTime", s.FileCreateTime);
  store.WriteInt(kSectionSearch, "bFileLastWriteTime", s.bFileLastWriteTime);
  WriteDate(store, kSectionSearch, "FileLastWriteTime", s.FileLastWriteTime);
  store.WriteInt(kSectionSearch, "bFileExtension", s.bFileExtension);
  store.WriteString(kSectionSearch, "FileExtension", s.FileExtension);
  store.WriteInt(kSectionSearch, "FolderAttributes", s.FolderAttributes);
  store.WriteInt(kSectionSearch, "bFolderCreateTime", s.bFolderCreateTime);
  WriteDate(store, kSectionSearch, "FolderCreateTime", s.FolderCreateTime);
  store.WriteInt(kSectionSearch, "AllFolderInfo", s.AllFolderInfo);
}

void LoadOutInfo(const IniStore& store, AppSettings& s) {
  for (const IntKey& k : kOutInfoBeforeComment) s.*k.field = store.ReadInt(kSectionOutInfo, k.key, s.*k.field);
  s.sComment = store.ReadString(kSectionOutInfo, "sComment", "");
  for (const IntKey& k : kOutInfoAfterComment) s.*k.field = store.ReadInt(kSectionOutInfo, k.key, s.*k.field);
}

// A key missing from the file is appended at the end of its section, so on a fresh file the keys
// appear in table order, with sComment between the two tables.
void SaveOutInfo(IniStore& store, const AppSettings& s) {
  for (const IntKey& k : kOutInfoBeforeComment) store.WriteInt(kSectionOutInfo, k.key, s.*k.field);
  store.WriteString(kSectionOutInfo, "sComment", s.sComment);
  for (const IntKey& k : kOutInfoAfterComment) store.WriteInt(kSectionOutInfo, k.key, s.*k.field);
}

void LoadLogAndOutFile(const IniStore& store, AppSettings& s, bool forcedAutoStart,
                       const std::string& executableFolder) {
  // A folder given on the command line forces AutoStart to 1 without reading the stored value.
  s.AutoStart = forcedAutoStart ? 1 : store.ReadInt(kSectionLog, "AutoStart", s.AutoStart);
  s.bEveryTime = store.ReadInt(kSectionLog, "bEveryTime", s.bEveryTime);
  s.tAutoStart = ReadTime(store, kSectionLog, "tAutoStartHigh", "tAutoStartLow");
  s.tAutoStartDone = ReadTime(store, kSectionLog, "tAutoStartDoneHigh", "tAutoStartDoneLow");
  s.AutoExit = store.ReadInt(kSectionLog, "AutoExit", s.AutoExit);
  s.AutoExitTime = store.ReadInt(kSectionLog, "AutoExitTime", s.AutoExitTime);
  s.DateName = store.ReadInt(kSectionLog, "DateName", s.DateName);
  s.bDifferenceFile = store.ReadInt(kSectionLog, "bDifferenceFile", s.bDifferenceFile);
  s.bDiffTimeFile = store.ReadInt(kSectionLog, "bDiffTimeFile", s.bDiffTimeFile);
  s.sSelectedDiffFile = store.ReadString(kSectionLog, "sSelectedDiffFile", "");

  s.iOutputType = store.ReadInt(kSectionOutFile, "iOutputType", s.iOutputType);
  s.iOutFolderRadio = store.ReadInt(kSectionOutFile, "iOutFolderRadio", s.iOutFolderRadio);
  // With no stored value, the output folder defaults to the executable's folder, which already
  // ends with the separator.
  s.sOutputFolder = store.ReadString(kSectionOutFile, "sOutputFolder", executableFolder);
  s.iFolderNameCheck = store.ReadInt(kSectionOutFile, "iFolderNameCheck", s.iFolderNameCheck);
}

void LoadAutoExec(const IniStore& store, AppSettings& s) {
  // Any non-zero stored value becomes 1.
  s.iBackExec = store.ReadInt(kSectionAutoExec, "iBackExec", 0) != 0 ? 1 : 0;
  const std::string file = store.ReadString(kSectionAutoExec, "sBackExeFile", "");
  // An empty path skips the check; a stored path that fails the check is dropped.
  s.sBackExeFile = file.empty() ? file : ValidatedBackExeFile(file);
}

// Looks under Log first and falls back to the OutFile section only when that value is empty.
std::string RestoredListFile(const IniStore& store) {
  std::string path = store.ReadString(kSectionLog, kKeyLastWriteCSVFile, "");
  if (path.empty()) path = store.ReadString(kSectionOutFile, kKeySLastWriteCSVFile, "");
  return path;
}

}  // namespace

// The settings file sits beside the executable and takes the executable's stem with ".ini".
std::string SettingsFilePathFor(std::string_view executablePath) {
  std::string path(platform::FolderPart(executablePath));
  path += platform::StemOf(platform::FileNamePart(executablePath));
  path += ".ini";
  return path;
}

std::string SettingsFilePath() { return SettingsFilePathFor(platform::ExecutablePath()); }

// Always returns exactly kRecentFolderCount entries, read from keys numbered from 1. A missing key
// gives an empty string.
std::vector<std::string> ReadRecentFolders(const IniStore& store) {
  std::vector<std::string> folders;
  folders.reserve(kRecentFolderCount);
  for (std::size_t i = 1; i <= kRecentFolderCount; ++i)
    folders.push_back(store.ReadString(kSectionRecentFolders, "Folder" + std::to_string(i), ""));
  return folders;
}

void WriteRecentFolders(IniStore& store, const std::vector<std::string>& folders) {
  // The section is deleted first, so stale entries beyond the new list do not survive.
  store.DeleteSection(kSectionRecentFolders);
  std::size_t number = 0;
  for (const std::string& folder : folders) {
    // Empty entries are skipped without using up a number, so {"a", "", "b"} becomes Folder1=a and
    // Folder2=b. At most kRecentFolderCount entries are written.
    if (folder.empty()) continue;
    if (number == kRecentFolderCount) break;
    store.WriteString(kSectionRecentFolders, "Folder" + std::to_string(++number), folder);
  }
}

std::string ValidatedBackExeFile(const std::string& path) {
  if (!platform::HasFileAttributes(path)) return {};
  // A colon at index 1, as in "C:\x", is accepted; any colon from index 2 on, as in "C:\x:s",
  // empties the path.
  if (path.size() > 2 && path.find(':', 2) != std::string::npos) return {};
  return path;
}

// Only the bytes a to z change, so the bytes of multi-byte UTF-8 characters, all at or above 0x80,
// pass through unchanged.
std::string UpperCaseExtensions(std::string_view extensions) {
  std::string out(extensions);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

LoadResult Load(IniStore& store, const LoadOptions& options) {
  LoadResult result;
  AppSettings& s = result.settings;
  const std::string executableFolder = platform::WithTrailingSeparator(
      options.executableFolder.empty() ? platform::ExecutableFolder() : options.executableFolder);

  // The code page first: it says how every string of the file is to be read.
  s.CodePage = platform::CodePageFromNumber(
      store.ReadInt(kSectionThis, "CodePage", static_cast<std::int32_t>(platform::kDefaultCodePage)));
  // Set before any string is read, because ReadString decodes through the store's code page. The
  // CodePage key itself is a plain number and is safe to read first.
  store.setCodePage(s.CodePage);
  s.bShowLogo = store.ReadInt(kSectionThis, "bShowLogo", s.bShowLogo);

  const bool hasArgFolder = !options.argFolder.empty();
  if (hasArgFolder) {
    s.SearchFolder = platform::WithTrailingSeparator(options.argFolder);
  } else {
    s.SearchFolder = store.ReadString(kSectionFolder, "SearchFolder", "");
    // The recent list is read only when no argument folder was given and the file names a search
    // folder. In every other case the list holds just the search folder.
    if (!s.SearchFolder.empty()) {
      result.recentFoldersRead = true;
      result.recentFolders = ReadRecentFolders(store);
    } else {
      s.SearchFolder = executableFolder;
    }
  }
  if (!result.recentFoldersRead) result.recentFolders = {s.SearchFolder};

  if (options.window) LoadPlacement(store, *options.window);

  LoadSearchCondition(store, s);
  LoadOutInfo(store, s);
  LoadLogAndOutFile(store, s, hasArgFolder, executableFolder);
  LoadAutoExec(store, s);
  result.sCSVFile = RestoredListFile(store);
  return result;
}

VersionRecord ProgramVersion() { return {platform::kProductVersion, platform::kLegalCopyright}; }

// s is changed as well as saved: tAutoStartDone may be reset and sBackExeFile is replaced by its
// validated form.
bool Save(IniStore& store, AppSettings& s, const SaveOptions& options) {
  store.setCodePage(s.CodePage);
  // The schedule as it stands in the file, before anything is written.
  const std::int64_t storedStart = ReadTime(store, kSectionLog, "tAutoStartHigh", "tAutoStartLow");

  if (options.version) {
    const std::string title = std::string(platform::kProductName) + " " + options.version->productVersion;
    // This first write doubles as the check that the file can be written, for example that it is
    // not read-only. The results of the later writes are not checked.
    if (!store.WriteString(kSectionThisUpper, "This", title)) {
      if (options.messages) options.messages->ShowMessage(std::string(kCannotWriteSettingsMessage));
      return false;
    }
    store.WriteString(kSectionThisUpper, "Copyright", options.version->legalCopyright);
  }

  store.WriteInt(kSectionThis, "bShowLogo", s.bShowLogo);
  store.WriteInt(kSectionThis, "CodePage", static_cast<std::int32_t>(s.CodePage));
  store.WriteString(kSectionFolder, "SearchFolder", s.SearchFolder);
  SaveSearchCondition(store, s);

  if (options.window) SavePlacement(store, options.window->CurrentPlacement());

  store.WriteInt(kSectionLog, "AutoStart", s.AutoStart);
  store.WriteInt(kSectionLog, "bEveryTime", s.bEveryTime);
  // A changed time of day makes the once-a-day run due again; otherwise the stored keys stay.
  if (!SameHourAndMinute(storedStart, s.tAutoStart)) {
    s.tAutoStartDone = 0;
    WriteTime(store, kSectionLog, "tAutoStartHigh", "tAutoStartLow", s.tAutoStart);
  }
  store.WriteInt(kSectionLog, "AutoExit", s.AutoExit);
  store.WriteInt(kSectionLog, "AutoExitTime", s.AutoExitTime);
  store.WriteInt(kSectionLog, "DateName", s.DateName);
  // Written after the possible reset, so a changed schedule stores 0 here.
  WriteTime(store, kSectionLog, "tAutoStartDoneHigh", "tAutoStartDoneLow", s.tAutoStartDone);

  SaveOutInfo(store, s);
  store.WriteInt(kSectionOutFile, "iOutputType", s.iOutputType);
  store.WriteInt(kSectionOutFile, "iOutFolderRadio", s.iOutFolderRadio);
  store.WriteString(kSectionOutFile, "sOutputFolder", s.sOutputFolder);
  store.WriteInt(kSectionOutFile, "iFolderNameCheck", s.iFolderNameCheck);
  store.WriteInt(kSectionLog, "bDifferenceFile", s.bDifferenceFile);
  store.WriteInt(kSectionLog, "bDiffTimeFile", s.bDiffTimeFile);
  store.WriteString(kSectionLog, "sSelectedDiffFile", s.sSelectedDiffFile);

  // Validated before the launch, so launchFollowUp only ever gets a path that passed
  // ValidatedBackExeFile. It runs in the middle of Save, before the AutoExec and recent-folder
  // keys are written.
  s.sBackExeFile = ValidatedBackExeFile(s.sBackExeFile);
  if (s.iBackExec != 0 && !s.sBackExeFile.empty() && options.launchFollowUp)
    options.launchFollowUp(s.sBackExeFile);
  store.WriteInt(kSectionAutoExec, "iBackExec", s.iBackExec);
  store.WriteString(kSectionAutoExec, "sBackExeFile", s.sBackExeFile);

  if (options.recentFolders) WriteRecentFolders(store, *options.recentFolders);
  return true;
}

}  // namespace veskaro::config
