/*
 * Builds the LinkTo text of a file-like entry. A stream entry gets "(nodata)". Otherwise the full
 * path is tried as a shell shortcut, either a symbolic link read directly or a regular file read
 * by ReadShellLink, both formatted by TargetText. When that yields no text, the path is tried as
 * an Internet shortcut read as an INI file. "(nodata)" remains when both give empty text.
 */
#include "scan/link_target.h"

#include <string_view>

#include "config/ini_store.h"
#include "platform/link_files.h"
#include "platform/shell_link.h"

namespace veskaro::scan {
namespace {

constexpr std::string_view kNoData = "(nodata)";
constexpr std::string_view kLinkError = "LINK ERROR : ";
constexpr std::string_view kUnresolvable = "LINK ERROR : (no data)";

// The last four characters of name, upper-cased, equal suffix (".LNK", ".URL").
bool HasSuffixIgnoringCase(std::string_view name, std::string_view suffix) {
  // Only the tail is compared, with a-z raised, so ".lnk" matches; suffix must already be upper
  // case.
  if (name.size() < suffix.size()) return false;
  name = name.substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != suffix[i]) return false;
  }
  return true;
}

std::string TargetText(bool exists, std::string_view target, std::string_view arguments) {
  // Example: target "/a/b" with arguments "-x" gives ",/a/b -x" when it exists and ",LINK ERROR :
  // /a/b -x" when not; the space is added even when arguments are empty.
  std::string text = ",";
  if (!exists) text += kLinkError;
  text += target;
  text += ' ';
  text += arguments;
  return text;
}

std::string ResolveSymbolicLink(const std::string& path) {
  auto target = platform::ReadSymbolicLink(path);
  // An unreadable link yields empty text, so LinkTargetText goes on to the .URL test.
  if (!target) return {};
  // stat on the link itself follows it, so a relative target is taken from the link's folder.
  return TargetText(platform::TargetExists(path), *target, {});
}

}  // namespace

std::string ResolveShellLink(const std::string& path) {
  switch (platform::QueryLinkFileKind(path)) {
    case platform::LinkFileKind::kSymbolicLink: return ResolveSymbolicLink(path);
    case platform::LinkFileKind::kRegular: break;
    // Kinds other than symbolic link or regular file give empty text.
    default: return {};
  }
  platform::ShellLinkData link;
  switch (platform::ReadShellLink(path, link)) {
    case platform::ShellLinkStatus::kNotALink:
    case platform::ShellLinkStatus::kNoPath: return {};
    // This text has no leading ",", unlike TargetText's.
    case platform::ShellLinkStatus::kUnresolvable: return std::string(kUnresolvable);
    case platform::ShellLinkStatus::kOk: break;
  }
  const std::string target = platform::ExpandEnvironmentStrings(link.targetPath);
  const std::string arguments = platform::ExpandEnvironmentStrings(link.arguments);
  return TargetText(platform::TargetExists(target), target, arguments);
}

std::string ResolveInternetShortcut(const std::string& path, platform::CodePage page) {
  std::uint64_t size = 0;
  if (platform::QueryLinkFileKind(path, &size) != platform::LinkFileKind::kRegular) return {};
  // Empty or oversized files are skipped before the INI reader opens them.
  if (size == 0 || size > kMaxInternetShortcutBytes) return {};
  config::IniStore file(path, page);
  return file.ReadString("InternetShortcut", "URL", "");
}

std::string LinkTargetText(const EntryTree& tree, NodeRef entry, const config::AppSettings& settings) {
  // A stream entry is no file of its own here: its name is no path that could be opened.
  if (tree[entry].dwStreamId != 0) return std::string(kNoData);
  const std::string_view name = tree.Name(entry);
  std::string path(tree.Path(entry));
  path += name;

  std::string text;
  // With bOnlyLNK at 0 every file is tried as a shell shortcut.
  if (settings.bOnlyLNK == 0 || HasSuffixIgnoringCase(name, ".LNK")) {
    text = ResolveShellLink(path);
  } else if (platform::QueryLinkFileKind(path) == platform::LinkFileKind::kSymbolicLink) {
    // A symbolic link is always a shell shortcut, whatever its name.
    text = ResolveShellLink(path);
  }
  // Also reached when the shell-link attempt gave empty text.
  if (text.empty() && (settings.bOnlyURL == 0 || HasSuffixIgnoringCase(name, ".URL")))
    text = ResolveInternetShortcut(path, settings.CodePage);
  if (text.empty()) text = kNoData;
  return text;
}

}  // namespace veskaro::scan
