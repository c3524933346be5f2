#pragma once
// Builds shell-link (.LNK) files from the public description of the format: header, LinkInfo
// with a local base path, the arguments string and an environment-variable data block.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace veskaro::test {

struct LnkSpec {
  std::string localPath;         // UTF-8; stored as code page 932 text in LinkInfo; empty: none
  std::string arguments;         // UTF-8; stored as UTF-16; empty: none
  std::string environmentTarget; // UTF-8; empty: no environment block
};

namespace lnk_detail {

inline void U16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void U32(std::string& out, std::uint32_t v) {
  U16(out, v & 0xFFFF);
  U16(out, v >> 16);
}

inline std::u16string Utf16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    std::size_t n;
    if (b < 0x80) { cp = b; n = 1; }
    else if (b < 0xE0) { cp = b & 0x1F; n = 2; }
    else if (b < 0xF0) { cp = b & 0x0F; n = 3; }
    else { cp = b & 0x07; n = 4; }
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

}  // namespace lnk_detail

inline std::string BuildLnk(const LnkSpec& spec) {
  using namespace lnk_detail;
  constexpr std::uint32_t kHasLinkInfo = 0x02, kHasArguments = 0x20, kIsUnicode = 0x80, kHasExpString = 0x200;
  std::uint32_t flags = kIsUnicode;
  if (!spec.localPath.empty()) flags |= kHasLinkInfo;
  if (!spec.arguments.empty()) flags |= kHasArguments;
  if (!spec.environmentTarget.empty()) flags |= kHasExpString;

  std::string out;
  U32(out, 0x4C);
  out.append("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  U32(out, flags);
  U32(out, 0x20);                          // FileAttributes: archive
  out.append(24, '\0');                    // creation, access, write times
  U32(out, 0);                             // FileSize
  U32(out, 0);                             // IconIndex
  U32(out, 1);                             // ShowCommand: normal
  U16(out, 0);                             // HotKey
  out.append(10, '\0');                    // reserved

  if (!spec.localPath.empty()) {
    const std::string base = platform::ToCodePage(spec.localPath, platform::CodePage::kShiftJis);
    constexpr std::uint32_t kHeader = 0x1C, kVolumeSize = 0x11;
    const std::uint32_t baseOffset = kHeader + kVolumeSize;
    const std::uint32_t suffixOffset = baseOffset + static_cast<std::uint32_t>(base.size()) + 1;
    const std::uint32_t size = suffixOffset + 1;
    U32(out, size);
    U32(out, kHeader);
    U32(out, 1);  // VolumeIDAndLocalBasePath
    U32(out, kHeader);
    U32(out, baseOffset);
    U32(out, 0);  // no network part
    U32(out, suffixOffset);
    U32(out, kVolumeSize);
    U32(out, 3);  // fixed drive
    U32(out, 0x1234ABCD);
    U32(out, 0x10);  // label offset
    out += '\0';     // empty label
    out += base;
    out += '\0';
    out += '\0';  // empty common path suffix
  }
  if (!spec.arguments.empty()) {
    const std::u16string args = Utf16(spec.arguments);
    U16(out, static_cast<std::uint32_t>(args.size()));
    for (char16_t c : args) U16(out, c);
  }
  if (!spec.environmentTarget.empty()) {
    U32(out, 0x314);
    U32(out, 0xA0000001);
    std::string ansi = platform::ToCodePage(spec.environmentTarget, platform::CodePage::kShiftJis);
    ansi.resize(260, '\0');
    out += ansi;
    std::u16string wide = Utf16(spec.environmentTarget);
    wide.resize(260, u'\0');
    for (char16_t c : wide) U16(out, c);
  }
  U32(out, 0);  // terminal block
  return out;
}

}  // namespace veskaro::test
