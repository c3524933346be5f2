#pragma once
// Every user setting, each field named by its key in the settings file.
// Strings are UTF-8 inside the program; folder paths end with the separator.
#include <cstdint>
#include <string>

#include "config/packed_date.h"
#include "platform/codepage.h"

namespace veskaro::config {

// Radio buttons of the output folder choice, stored as their resource numbers.
inline constexpr std::int32_t kOutFolderProgram = 1076;
inline constexpr std::int32_t kOutFolderSearch = 1077;
inline constexpr std::int32_t kOutFolderChosen = 1078;

struct AppSettings {
  // Section Folder. Default: the executable's folder (filled in by Load).
  std::string SearchFolder;

  // Section SearchCondition.
  std::int32_t FolderAttributes = 0;
  std::int32_t bFolderCreateTime = 0;
  PackedDate FolderCreateTime = 0;
  std::int32_t AllFolderInfo = 1;
  std::int32_t FileAttributes = 0;
  std::int32_t bFileCreateTime = 0;
  PackedDate FileCreateTime = 0;
  std::int32_t bFileLastWriteTime = 0;
  PackedDate FileLastWriteTime = 0;
  std::int32_t bFileExtension = 0;
  std::string FileExtension;

  // Section OutInfo.
  std::int32_t FileSize = 1;
  std::int32_t DiskSize = 0;
  std::int32_t IncludeFolders = 0;
  std::int32_t IncludeFiles = 0;
  std::int32_t FileType = 0;
  std::int32_t LastWriteTime = 1;
  std::int32_t CreationTime = 0;
  std::int32_t Attributes = 0;
  std::int32_t bLinkTo = 0;
  std::int32_t bStream = 0;
  std::int32_t bComment = 0;
  std::string sComment;
  std::int32_t bExecTime = 0;
  std::int32_t FileLine = 1;
  std::int32_t FolderInfo = 0;
  std::int32_t FileExtAdd = 1;
  std::int32_t FolderLine = 1;
  std::int32_t DriveName = 1;
  std::int32_t bOnlyLNK = 1;
  std::int32_t bOnlyURL = 1;

  // Section OutFile. sOutputFolder default: the executable's folder (filled in by Load).
  std::int32_t iOutputType = 0;
  std::int32_t iOutFolderRadio = kOutFolderProgram;
  std::string sOutputFolder;
  std::int32_t iFolderNameCheck = 0;

  // Section Log.
  std::int32_t AutoStart = 0;
  std::int32_t bEveryTime = 1;
  std::int64_t tAutoStart = 0;      // seconds since 1970; only its local hour and minute count
  std::int64_t tAutoStartDone = 0;  // start of the last once-a-day run; 0: none yet
  std::int32_t AutoExit = 0;
  std::int32_t AutoExitTime = 5;
  std::int32_t DateName = 0;
  std::int32_t bDifferenceFile = 0;
  std::int32_t bDiffTimeFile = 1;
  std::string sSelectedDiffFile;

  // Section AutoExec.
  std::int32_t iBackExec = 0;
  std::string sBackExeFile;

  // Section this.
  std::int32_t bShowLogo = 1;
  // Code page of the list, difference and settings files (932 or 65001).
  platform::CodePage CodePage = platform::kDefaultCodePage;

  bool operator==(const AppSettings&) const = default;
};

}  // namespace veskaro::config
