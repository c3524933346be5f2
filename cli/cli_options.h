#pragma once
// The command line of veskaro-cli:
//   veskaro-cli [--ini FILE] [--codepage 932|65001] [FOLDER]
//   veskaro-cli [--ini FILE] [--codepage 932|65001] --compare OLD NEW DIFF
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace veskaro::cli {

struct CompareFiles {
  std::string oldFile;
  std::string newFile;
  std::string diffFile;
};

struct CliOptions {
  bool help = false;
  std::string iniFile;                          // empty: veskaro.ini beside the program
  std::optional<platform::CodePage> codePage;   // overrides CodePage for this run
  std::optional<std::string> folder;            // as written on the command line
  std::optional<CompareFiles> compare;
};

struct ParseResult {
  CliOptions options;
  std::string error;  // non-empty: bad usage
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The usage lines; the longer help adds the options and the settings file.
std::string UsageText();
std::string HelpText();

// FOLDER made absolute (lexically, links kept as written) with one "/" at its end; nullopt
// when it does not name a folder.
std::optional<std::string> ResolveFolderArgument(const std::string& argument);

// "引数に指定した\n" + argument + "\nはフォルダーではありません。"
std::string NotAFolderMessage(const std::string& argument);

}  // namespace veskaro::cli
