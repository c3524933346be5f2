#pragma once
// Path conventions of the host system. Folder paths always end with the separator; the
// "drive name" is the root prefix, which DriveName off removes from folder texts.
#include <string>
#include <string_view>

namespace veskaro::platform {

inline constexpr char kSeparator = '/';
inline constexpr std::size_t kRootPrefixLength = 1;  // "/" on POSIX; "C:\" would be 3

// Full path of the running executable (empty when it cannot be read).
std::string ExecutablePath();
// The executable's folder, ending with the separator.
std::string ExecutableFolder();

// Text up to and including the last separator ("" when there is none).
std::string_view FolderPart(std::string_view path);
// Text after the last separator.
std::string_view FileNamePart(std::string_view path);
// path with one separator at its end.
std::string WithTrailingSeparator(std::string_view path);
// path without the separator at its end (a lone root stays as it is).
std::string_view WithoutTrailingSeparator(std::string_view path);
// The root prefix of a path ("/" for an absolute POSIX path).
std::string_view RootPrefix(std::string_view path);
// A file name without its extension (the text before the last "."), as used for the
// settings file name; a name without "." is returned whole.
std::string_view StemOf(std::string_view fileName);

}  // namespace veskaro::platform
