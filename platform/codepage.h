#pragma once
// The program's file code page. Inside the program every text is UTF-8 (the file system's own
// bytes); list, difference and settings files are written in the code page chosen by the
// `CodePage` setting, converted only at the file boundary.
#include <cstdint>
#include <string>
#include <string_view>

namespace veskaro::platform {

enum class CodePage : std::int32_t { kShiftJis = 932, kUtf8 = 65001 };

inline constexpr CodePage kDefaultCodePage = CodePage::kShiftJis;

// 932 and 65001 are known; any other number gives the default.
CodePage CodePageFromNumber(std::int64_t number);

// UTF-8 text to the code page. A character the code page lacks, and a byte that is not valid
// UTF-8, becomes "?", as the Windows ANSI interface does. UTF-8 passes through unchanged.
std::string ToCodePage(std::string_view utf8, CodePage page);
// Appends the converted text to out (no allocation when out has room).
void AppendToCodePage(std::string& out, std::string_view utf8, CodePage page);

// Code-page bytes to UTF-8. A byte sequence that is not valid in the code page becomes "?".
std::string FromCodePage(std::string_view bytes, CodePage page);

// True when b opens a double-byte character of the code page (Shift-JIS lead bytes
// 0x81-0x9F and 0xE0-0xFC). UTF-8 has no lead bytes in this sense.
bool IsLeadByte(unsigned char b, CodePage page);

// Display columns of code-page text: Shift-JIS counts bytes (a double-byte character is two
// columns, as it is drawn); UTF-8 counts characters, East Asian wide ones as two.
std::size_t DisplayWidth(std::string_view text, CodePage page);

}  // namespace veskaro::platform
