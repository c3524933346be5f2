#pragma once
// File-system helpers for shortcut resolution: symbolic links (the native shortcut), the
// existence check of a target, and %VAR% expansion.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veskaro::platform {

enum class LinkFileKind { kMissing, kRegular, kSymbolicLink, kOther };

// What path itself is (links not followed), with the size of a regular file.
LinkFileKind QueryLinkFileKind(const std::string& path, std::uint64_t* size = nullptr);

// The stored target of a symbolic link, as readlink gives it; nullopt when path is none.
std::optional<std::string> ReadSymbolicLink(const std::string& path);

// True when a file or folder exists at path (links followed, as the file-status query does).
bool TargetExists(const std::string& path);

// Expands every %NAME% whose NAME is set in the environment; other text, unknown names and
// lone "%" stay as they are. Values are inserted literally, never rescanned or run. When the
// result would exceed maxBytes the text is returned unexpanded.
inline constexpr std::size_t kMaxExpandedBytes = 32767;
std::string ExpandEnvironmentStrings(std::string_view text, std::size_t maxBytes = kMaxExpandedBytes);

}  // namespace veskaro::platform
