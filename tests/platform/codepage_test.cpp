#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace veskaro::platform {
namespace {

struct ConversionCase {
  const char* utf8;
  const char* cp932;
};

TEST(CodePage, ShiftJisBytesOfJapaneseFullWidthAndUnmappable) {
  const ConversionCase cases[] = {
      {"abc,\"x\"", "abc,\"x\""},
      {"日本", "\x93\xFA\x96\x7B"},
      {"ｱ", "\xB1"},                      // half-width katakana: one byte
      {"Ａ", "\x82\x60"},                  // full-width A
      {"～", "\x81\x60"},                  // CP932 maps U+FF5E here
      {"①", "\x87\x40"},                  // NEC special character
      {"é", "?"},                          // not in CP932
      {"a😀b", "a?b"},                    // outside the BMP
      {"x\xFFy", "x?y"},                  // invalid UTF-8 byte
      {"ソ", "\x83\x5C"},                  // trail byte equals ASCII backslash
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToCodePage(c.utf8, CodePage::kShiftJis), c.cp932) << c.utf8;
  }
}

TEST(CodePage, ShiftJisRoundTripAndInvalidBytes) {
  EXPECT_EQ(FromCodePage("\x93\xFA\x96\x7B", CodePage::kShiftJis), "日本");
  EXPECT_EQ(FromCodePage("a\x81", CodePage::kShiftJis), "a?");   // lead byte at the end
  EXPECT_EQ(FromCodePage("\xA0z", CodePage::kShiftJis), "?z");   // byte with no meaning
}

TEST(CodePage, Utf8KeepsValidTextAndReplacesInvalidBytes) {
  EXPECT_EQ(ToCodePage("日本é😀", CodePage::kUtf8), "日本é😀");
  EXPECT_EQ(ToCodePage("a\xC3", CodePage::kUtf8), "a?");
  EXPECT_EQ(ToCodePage("\xEF\xBF\xBD", CodePage::kUtf8), "\xEF\xBF\xBD");
}

TEST(CodePage, LeadBytesAndWidths) {
  EXPECT_TRUE(IsLeadByte(0x81, CodePage::kShiftJis));
  EXPECT_TRUE(IsLeadByte(0xFC, CodePage::kShiftJis));
  EXPECT_FALSE(IsLeadByte(0xA0, CodePage::kShiftJis));
  EXPECT_FALSE(IsLeadByte(0x81, CodePage::kUtf8));
  EXPECT_EQ(DisplayWidth("日本a", CodePage::kUtf8), 5u);
  EXPECT_EQ(DisplayWidth("\x93\xFA\x96\x7B" "a", CodePage::kShiftJis), 5u);
  EXPECT_EQ(CodePageFromNumber(65001), CodePage::kUtf8);
  EXPECT_EQ(CodePageFromNumber(1252), CodePage::kShiftJis);
}

}  // namespace
}  // namespace veskaro::platform
