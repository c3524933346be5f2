#pragma once
// The key order: the one comparison of names, shared by the tree's sort and the comparison of
// list files. Byte-wise on the code-page form; in Shift-JIS a lead byte and its trail byte form
// one 16-bit unit (lead byte high); ASCII A-Z and full-width Ａ-Ｚ are folded to small letters
// (so "_" sorts before letters); only the first 260 bytes count; a key that is a prefix of the
// other sorts first.
#include <cstddef>
#include <string_view>

#include "platform/codepage.h"

namespace veskaro::scan {

inline constexpr std::size_t kKeyLimitBytes = 260;

// <0, 0 or >0 as a sorts before, with or after b. Both texts are in the code page `page`.
int CompareKeyText(std::string_view a, std::string_view b, platform::CodePage page);

// Entry-chain keys of a name (code-page form): the first key is the text before the last ".",
// the second the text from that "." on; a name without "." has the whole name and ".".
struct NameKeys {
  std::string_view first;
  std::string_view second;
};
NameKeys SplitNameKeys(std::string_view name);

// Compares two names of one folder's chain: by first key, then by second key.
int CompareEntryNames(std::string_view a, std::string_view b, platform::CodePage page);

}  // namespace veskaro::scan
