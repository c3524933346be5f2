/*
 * Tests the ordering used for entry names. CompareEntryNames orders whole names by base and then
 * extension. CompareKeyText compares key text with case folded under a code page. SortedNames runs
 * std::sort with the comparison, so each test states the expected order as a plain list. The
 * name-order expectations are checked under both Shift JIS and UTF-8.
 */
#include "scan/key_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace veskaro::scan {
namespace {

using platform::CodePage;

// Takes the names by value and returns the sorted copy; only a negative result counts as "less",
// which gives std::sort the strict ordering it needs.
std::vector<std::string> SortedNames(std::vector<std::string> names, CodePage page) {
  std::sort(names.begin(), names.end(), [page](const std::string& a, const std::string& b) {
    return CompareEntryNames(a, b, page) < 0;
  });
  return names;
}

// "a.b.c" after "a.txt" only holds if the base ends at the last dot, so the bases "a" and "a.b"
// are compared; "A_1" before "AB" holds when letters are compared as lower case, since '_' is
// below 'b'.
TEST(KeyOrder, NamesSortByBaseThenExtension) {
  for (CodePage page : {CodePage::kShiftJis, CodePage::kUtf8}) {
    EXPECT_EQ(SortedNames({"ab", "a.b.c", "a.txt", "a"}, page),
              (std::vector<std::string>{"a", "a.txt", "a.b.c", "ab"}));
    EXPECT_EQ(SortedNames({"AB", "A_1"}, page), (std::vector<std::string>{"A_1", "AB"}));
    EXPECT_EQ(SortedNames({"readme.txt", "README"}, page),
              (std::vector<std::string>{"README", "readme.txt"}));
  }
}

TEST(KeyOrder, CaseFoldingAndPrefixes) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case shiftJis[] = {
      {"ABC", "abc", 0},
      {"ab", "abc", -1},
      {"\x82\x60", "\x82\x81", 0},       // full-width A equals full-width a
      {"\x82\x60", "b", 1},              // a double-byte unit sorts after every single byte
      {"\xB1", "\x82\x60", -1},          // half-width katakana (one byte) before double bytes
      {"\x83\x5C", "\x83\x5D", -1},
  };
  for (const auto& c : shiftJis) {
    const int r = CompareKeyText(c.a, c.b, CodePage::kShiftJis);
    // Only the sign of the result is specified, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(CompareKeyText("Ａ", "ａ", CodePage::kUtf8), 0);
  EXPECT_LT(CompareKeyText("z", "Ａ", CodePage::kUtf8), 0);
}

// Only 260 bytes are compared: a difference at byte 261 counts as equal, while 259 'x' plus "a" is
// less than 260 'x' because 'a' is below 'x' at the last counted byte.
TEST(KeyOrder, OnlyTheFirst260BytesCount) {
  const std::string base(260, 'x');
  EXPECT_EQ(CompareKeyText(base + "a", base + "b", CodePage::kShiftJis), 0);
  EXPECT_LT(CompareKeyText(std::string(259, 'x') + "a", base, CodePage::kShiftJis), 0);
}

}  // namespace
}  // namespace veskaro::scan
