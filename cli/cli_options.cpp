/*
 * Turns the argument list into CliOptions in one pass and supplies the usage and help texts, the
 * resolution of a FOLDER argument and the not-a-folder message. ParseCommandLine keeps positional
 * words aside and stops at the first error. Only after the loop does it check the number of
 * FOLDERs and whether they clash with --compare. ResolveFolderArgument is a separate call, so the
 * caller decides when the disk is looked at.
 */
#include "cli/cli_options.h"

#include <filesystem>
#include <system_error>

#include "platform/file_status.h"
#include "platform/path_rules.h"

namespace veskaro::cli {
namespace {

// Takes the value of an option written as "--name VALUE" or "--name=VALUE".
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name, std::string& value,
               std::string& error) {
  const std::string& arg = args[i];
  // The "=" form needs the name followed directly by '='. For example, name "--ini" with arg
  // "--ini=a.ini" gives "a.ini". "--ini=" passes the size check (6 > 5) and gives an empty value,
  // which the caller must reject itself.
  if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
    value = arg.substr(name.size() + 1);
    return true;
  }
  // Otherwise the next word is the value, and i moves past it even when that word starts with '-'.
  if (i + 1 >= args.size()) {
    error = name + " needs a value";
    return false;
  }
  value = args[++i];
  return true;
}

bool IsOption(const std::string& arg, const std::string& name) {
  // rfind at position 0 is a prefix test, so "--ini" and "--ini=x" match but "--inifile" does not.
  return arg == name || arg.rfind(name + "=", 0) == 0;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  CliOptions& options = result.options;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  // The loop ends at the first error, so later words are never looked at.
  for (std::size_t i = 0; i < args.size() && result.error.empty(); ++i) {
    const std::string& arg = args[i];
    // Empty words, words without a leading '-' and a lone "-" are positional; after "--" every
    // word is.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (IsOption(arg, "--ini")) {
      TakeValue(args, i, "--ini", options.iniFile, result.error);
      // Catches "--ini=" and "--ini ''", which TakeValue accepts with an empty value.
      if (result.error.empty() && options.iniFile.empty()) result.error = "--ini needs a file name";
    } else if (IsOption(arg, "--codepage")) {
      std::string value;
      if (TakeValue(args, i, "--codepage", value, result.error)) {
        // Only these exact spellings are accepted; "0932" or "utf-8" are errors.
        if (value == "932") {
          options.codePage = platform::CodePage::kShiftJis;
        } else if (value == "65001") {
          options.codePage = platform::CodePage::kUtf8;
        } else {
          result.error = "--codepage takes 932 or 65001, not " + value;
        }
      }
    } else if (arg == "--compare") {
      // --compare has no "=" form and takes the next three words whatever they look like, so
      // "--compare a b c" needs i + 3 to be a valid index.
      if (i + 3 >= args.size()) {
        result.error = "--compare needs OLD NEW DIFF";
      } else {
        options.compare = CompareFiles{args[i + 1], args[i + 2], args[i + 3]};
        i += 3;
      }
    } else {
      result.error = "unknown option " + arg;
    }
  }
  // Help wins over the FOLDER checks, and a parse error is returned as it stands.
  if (!result.error.empty() || options.help) return result;
  // For example, "--compare a b c d" leaves "d" positional, which is an error here.
  if (options.compare && !positional.empty()) {
    result.error = "--compare takes no FOLDER";
  } else if (positional.size() > 1) {
    result.error = "only one FOLDER can be given";
  } else if (positional.size() == 1) {
    options.folder = positional.front();
  }
  return result;
}

std::string UsageText() {
  return "usage: veskaro-cli [--ini FILE] [--codepage 932|65001] [FOLDER]\n"
         "       veskaro-cli [--ini FILE] [--codepage 932|65001] --compare OLD NEW DIFF\n";
}

std::string HelpText() {
  return UsageText() +
         "\n"
         "Lists FOLDER (default: SearchFolder of the settings file) into a list file and, when\n"
         "bDifferenceFile is 1, compares it with an older list into a difference file.\n"
         "  --ini FILE         settings file (default: veskaro.ini beside the program, shared with\n"
         "                     the desktop program); only the run-result keys are written to it\n"
         "  --codepage N       code page of the list and difference files for this run:\n"
         "                     932 (Shift-JIS, default) or 65001 (UTF-8)\n"
         "  --compare O N D    compare list files O (older) and N (newer) into D\n"
         "Result on standard output as Key=Value lines, messages on standard error.\n"
         "Exit status: 0 done, 1 failed, 2 bad usage, 130 stopped by Ctrl-C.\n";
}

std::optional<std::string> ResolveFolderArgument(const std::string& argument) {
  // The folder test runs on the argument as written, relative to the current directory, before it
  // is made absolute.
  if (argument.empty() || !platform::IsFolder(argument)) return std::nullopt;
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(argument, error);
  if (error) return std::nullopt;
  // lexically_normal drops "." and ".." without following links: "a/./b/../c" run from /home/u
  // becomes "/home/u/a/c/".
  return platform::WithTrailingSeparator(full.lexically_normal().string());
}

std::string NotAFolderMessage(const std::string& argument) {
  return "引数に指定した\n" + argument + "\nはフォルダーではありません。";
}

}  // namespace veskaro::cli
