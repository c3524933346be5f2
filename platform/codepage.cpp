/*
 * Converts text between the program's UTF-8 and the file code page, and measures display width.
 * UTF-8 output is checked character by character; Shift-JIS output passes pure ASCII as is and
 * sends anything else through a per-thread iconv converter. Unconvertible input becomes "?".
 */
#include "platform/codepage.h"

#include <cerrno>
#include <iconv.h>

#include <memory>

namespace veskaro::platform {
namespace {

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Length of the UTF-8 sequence opened by b, 1 for a byte that opens none.
std::size_t Utf8SequenceLength(unsigned char b) {
  // 0xF0-0xF4 open four bytes, 0xE0-0xEF three, 0xC2-0xDF two; continuation bytes, 0xC0, 0xC1 and
  // 0xF5 upward open none.
  if (b >= 0xF0 && b <= 0xF4) return 4;
  if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
  if (b >= 0xC2) return 2;
  return 1;
}

// One converter per thread and direction; iconv descriptors are not thread-safe.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts input, appending to out; an unconvertible sequence of `skip(bytes)` bytes
  // becomes "?".
  template <typename Skip>
  void Append(std::string& out, std::string_view input, Skip skip) {
    // Without a converter each input byte becomes '?'.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      out.append(input.size(), '?');
      return;
    }
    // Resets the shift state, so each call starts clean whatever the last one left.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      std::size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, outPtr - buffer);
      if (rc != static_cast<std::size_t>(-1)) continue;
      // E2BIG only means the 1024-byte buffer filled; its bytes are already appended, so the loop
      // goes on.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: replace the offending character and go on after it.
      std::size_t n = std::min(inLeft, skip(static_cast<unsigned char>(*in), inLeft));
      out += '?';
      in += n;
      inLeft -= n;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
  }

 private:
  iconv_t cd_;
};

Converter& ToShiftJis() {
  // thread_local gives each thread its own descriptor, opened on first use and closed when the
  // thread ends.
  thread_local Converter converter("CP932", "UTF-8");
  return converter;
}

Converter& FromShiftJis() {
  thread_local Converter converter("UTF-8", "CP932");
  return converter;
}

std::size_t SkipUtf8(unsigned char b, std::size_t) { return Utf8SequenceLength(b); }

std::size_t SkipShiftJis(unsigned char b, std::size_t left) {
  // A lead byte takes its trail byte along only when one remains; a lone lead at the end is
  // skipped alone.
  return IsLeadByte(b, CodePage::kShiftJis) && left >= 2 ? 2 : 1;
}

// Decodes one UTF-8 character at text[i]; returns its code point and advances i
// (an invalid byte yields U+FFFD and advances by one).
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  unsigned char b = text[i];
  std::size_t n = Utf8SequenceLength(b);
  if (n == 1 || i + n > text.size()) {
    ++i;
    return b < 0x80 ? b : 0xFFFD;
  }
  // 0x7F >> n keeps the lead's payload bits: 0x1F, 0x0F or 0x07. Example: E3 81 82 gives 3, then
  // 0xC1, then 0x3042.
  char32_t cp = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    unsigned char c = text[i + k];
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += n;
  return cp;
}

bool IsWide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
         (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

CodePage CodePageFromNumber(std::int64_t number) {
  // Only 65001 selects UTF-8; 932 and every other number give the default.
  return number == 65001 ? CodePage::kUtf8 : kDefaultCodePage;
}

void AppendToCodePage(std::string& out, std::string_view utf8, CodePage page) {
  if (page == CodePage::kUtf8 || IsAscii(utf8)) {
    if (page == CodePage::kUtf8) {
      // Keep valid UTF-8; an invalid byte becomes "?" so the file stays valid UTF-8.
      std::size_t i = 0;
      while (i < utf8.size()) {
        std::size_t start = i;
        char32_t cp = DecodeUtf8(utf8, i);
        // A real U+FFFD, encoded EF BF BD, is kept; any other U+FFFD result marks an invalid byte
        // and becomes '?'.
        if (cp == 0xFFFD && !(i - start == 3 && utf8.substr(start, 3) == "\xEF\xBF\xBD"))
          out += '?';
        else
          out.append(utf8.substr(start, i - start));
      }
      return;
    }
    out.append(utf8);
    return;
  }
  ToShiftJis().Append(out, utf8, SkipUtf8);
}

std::string ToCodePage(std::string_view utf8, CodePage page) {
  std::string out;
  out.reserve(utf8.size());
  AppendToCodePage(out, utf8, page);
  return out;
}

std::string FromCodePage(std::string_view bytes, CodePage page) {
  if (page == CodePage::kUtf8) return ToCodePage(bytes, CodePage::kUtf8);
  if (IsAscii(bytes)) return std::string(bytes);
  std::string out;
  // A two-byte Shift-JIS kanji becomes three UTF-8 bytes, hence one and a half times the input.
  out.reserve(bytes.size() * 3 / 2);
  FromShiftJis().Append(out, bytes, SkipShiftJis);
  return out;
}

bool IsLeadByte(unsigned char b, CodePage page) {
  return page == CodePage::kShiftJis && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
}

std::size_t DisplayWidth(std::string_view text, CodePage page) {
  // Each byte is one column, so a double-byte character counts two.
  if (page == CodePage::kShiftJis) return text.size();
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    // An invalid byte decodes as U+FFFD and counts one column.
    char32_t cp = DecodeUtf8(text, i);
    width += IsWide(cp) ? 2 : 1;
  }
  return width;
}

}  // namespace veskaro::platform
