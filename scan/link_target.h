#pragma once
// The LinkTo text of a file line: the target of a shell shortcut (.LNK, or a symbolic link,
// the native shortcut), the address of an Internet shortcut (.URL), or a placeholder.
#include <cstdint>
#include <string>

#include "config/app_settings.h"
#include "platform/codepage.h"
#include "scan/entry_node.h"

namespace veskaro::scan {

// .URL files larger than this are no Internet shortcuts and are not read.
inline constexpr std::uint64_t kMaxInternetShortcutBytes = 1u << 20;

// The LinkTo text of a file-like entry (file or stream entry), never empty.
std::string LinkTargetText(const EntryTree& tree, NodeRef entry, const config::AppSettings& settings);

// For a shell shortcut at path: "," then "LINK ERROR : " when the target is missing, the target,
// " " and the arguments; "LINK ERROR : (no data)" for a shortcut that cannot be resolved; empty
// when path is no readable shortcut or names no path.
std::string ResolveShellLink(const std::string& path);

// The address of an Internet shortcut at path ([InternetShortcut] URL=), or empty.
std::string ResolveInternetShortcut(const std::string& path,
                                    platform::CodePage page = platform::kDefaultCodePage);

}  // namespace veskaro::scan
