#include "scan/key_order.h"

#include <algorithm>
#include <cstdint>

namespace veskaro::scan {
namespace {

// Reads one comparison unit at text[i] and advances i.
std::uint32_t NextUnit(std::string_view text, std::size_t& i, platform::CodePage page) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (page == platform::CodePage::kShiftJis) {
    if (platform::IsLeadByte(b, page) && i + 1 < text.size()) {
      std::uint32_t unit = (static_cast<std::uint32_t>(b) << 8) | static_cast<unsigned char>(text[i + 1]);
      i += 2;
      if (unit >= 0x8260 && unit <= 0x8279) unit += 0x21;  // full-width A-Z to a-z
      return unit;
    }
    ++i;
    return (b >= 'A' && b <= 'Z') ? b + 0x20u : b;
  }
  // UTF-8: whole characters compare by code point (the order of the bytes), full-width
  // Ａ-Ｚ folded to ａ-ｚ; a byte that opens no valid character is a unit of its own.
  std::size_t n = b < 0x80 ? 1 : b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
  if (n == 1) {
    ++i;
    return (b >= 'A' && b <= 'Z') ? b + 0x20u : b;
  }
  std::uint32_t cp = n == 0 ? 0 : b & (0x7F >> n);
  bool valid = n != 0 && i + n <= text.size();
  for (std::size_t k = 1; valid && k < n; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    valid = (c & 0xC0) == 0x80;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (!valid) {
    ++i;
    return 0x200000u + b;
  }
  i += n;
  if (cp >= 0xFF21 && cp <= 0xFF3A) cp += 0x20;
  return cp;
}

}  // namespace

int CompareKeyText(std::string_view a, std::string_view b, platform::CodePage page) {
  a = a.substr(0, std::min(a.size(), kKeyLimitBytes));
  b = b.substr(0, std::min(b.size(), kKeyLimitBytes));
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // ASCII is one unit in every code page: the common case needs no decoding.
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (ca < 0x80 && cb < 0x80) {
      const unsigned fa = (ca >= 'A' && ca <= 'Z') ? ca + 0x20u : ca;
      const unsigned fb = (cb >= 'A' && cb <= 'Z') ? cb + 0x20u : cb;
      if (fa != fb) return fa < fb ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    const std::uint32_t ua = NextUnit(a, i, page);
    const std::uint32_t ub = NextUnit(b, j, page);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

NameKeys SplitNameKeys(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, "."};
  return {name.substr(0, dot), name.substr(dot)};
}

int CompareEntryNames(std::string_view a, std::string_view b, platform::CodePage page) {
  const NameKeys ka = SplitNameKeys(a);
  const NameKeys kb = SplitNameKeys(b);
  if (int c = CompareKeyText(ka.first, kb.first, page)) return c;
  return CompareKeyText(ka.second, kb.second, page);
}

}  // namespace veskaro::scan
