#include "diff/list_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskaro::diff {
namespace {

using platform::CodePage;

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  while (!line.empty()) fields.emplace_back(TakeField(line));
  return fields;
}

using Strings = std::vector<std::string>;

TEST(TakeField, SplitsAsWritten) {
  struct Case {
    std::string_view line;
    Strings fields;
  };
  const Case cases[] = {
      {R"("/d/","a.txt",10,"__A__")", {R"("/d/")", R"("a.txt")", "10", R"("__A__")"}},
      {R"("/d/","",,8192)", {R"("/d/")", "", "", "8192"}},          // "" is empty
      {"a,b,", {"a", "b"}},                                          // no empty field after a last comma
      {"a,,b", {"a", "", "b"}},
      {R"("/d/","a,b.txt",10)", {R"("/d/")", R"("a,b.txt")", "10"}},  // comma inside quotes
      {R"("say ""hi"", x",5)", {R"("say ""hi"", x")", "5"}},          // doubled quotes inside
      {R"("open,never closed)", {R"("open,never closed)"}},            // unclosed quote runs to the end
      {R"("a"b,c)", {R"("a"b)", "c"}},                                 // text after the closing quote
      {R"(x"y,z)", {R"(x"y)", "z"}},                                   // a quote inside a bare field
      {R"(""",x)", {R"(""",x)"}},                                      // opening quote, then a doubled one
  };
  for (const Case& c : cases) EXPECT_EQ(Fields(c.line), c.fields) << c.line;
}

TEST(FieldText, UnquotesAndUndoubles) {
  std::string scratch;
  EXPECT_EQ(FieldText(R"("a.txt")", scratch), "a.txt");
  EXPECT_EQ(FieldText(R"("say ""hi""")", scratch), R"(say "hi")");
  EXPECT_EQ(FieldText("bare", scratch), "bare");
  EXPECT_EQ(FieldText(R"(")", scratch), R"(")");
}

TEST(CompareFolderTexts, FollowsTheWritersOrder) {
  struct Case {
    std::string_view a, b;
    int sign;
  };
  const Case cases[] = {
      {"/r/B/", "/r/B-1/", -1},       // B before B-1, although "-" sorts before "/"
      {"/r/B/x/", "/r/B-1/", -1},     // everything below B comes before B-1
      {"/r/", "/r/a/", -1},           // a folder before its subfolders
      {"/r/_x/", "/r/a/", -1},        // "_" before letters
      {"/r/Sub/", "/r/sub/", 0},      // letter case does not count
      {"/r/b/", "/r/A/z/", 1},
      {"r/a/", "r/a/", 0},
  };
  for (const Case& c : cases) {
    for (CodePage page : {CodePage::kShiftJis, CodePage::kUtf8}) {
      const int got = CompareFolderTexts(c.a, c.b, page);
      EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
      const int back = CompareFolderTexts(c.b, c.a, page);
      EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
  }
}

// Lines spanning the reader's refills, CR LF and lone CR, a last line without a line end.
TEST(LineReader, SplitsLinesAcrossRefills) {
  std::string text;
  Strings expected;
  for (int i = 0; text.size() < 5 * kMaxLineBytes; ++i) {
    std::string line(static_cast<std::size_t>((i * 7919) % 70000), static_cast<char>('a' + i % 26));
    if (i % 5 == 0) line += "\rx";  // a lone CR is text
    expected.push_back(line);
    text += line + (i % 2 ? "\r\n" : "\n");
  }
  text += "last";
  expected.push_back("last");
  LineReader reader;
  reader.OpenText(text);
  Strings got;
  std::string_view line;
  while (reader.ReadLine(line)) got.emplace_back(line);
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST(LineReader, EmptyLinesAndEmptyText) {
  LineReader reader;
  reader.OpenText("");
  std::string_view line;
  EXPECT_FALSE(reader.ReadLine(line));
  reader.OpenText("\r\n\n");
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(reader.ReadLine(line));
}

// An over-long line keeps its first kMaxLineBytes bytes; the next line is read normally.
TEST(LineReader, CutsOverLongLines) {
  for (std::size_t length : {kMaxLineBytes, kMaxLineBytes + 1, std::size_t{10} << 20}) {
    std::string text(length, 'x');
    text[0] = 'A';
    text += "\r\nnext\r\n";
    LineReader reader;
    reader.OpenText(text);
    std::string_view line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line.size(), std::min(length, kMaxLineBytes));
    EXPECT_EQ(line.front(), 'A');
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "next");
    EXPECT_FALSE(reader.ReadLine(line));
  }
}

TEST(ListRecordReader, CarriesTheFolderOver) {
  ListRecordReader reader;
  reader.lines().OpenText("\"/d/\",\"\",,1\r\n\"\",\"a.txt\",10\r\n\"/d/s/\",\"b\",\r\n");
  ASSERT_TRUE(reader.Next());
  EXPECT_TRUE(reader.isFolder());
  EXPECT_EQ(reader.columns(), ",1");
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(reader.folder(), "\"/d/\"");
  EXPECT_EQ(reader.name(), "\"a.txt\"");
  EXPECT_EQ(reader.columns(), "10");
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(reader.folder(), "\"/d/s/\"");
  EXPECT_EQ(reader.columns(), "");
  EXPECT_FALSE(reader.Next());
  EXPECT_TRUE(reader.ended());
}

}  // namespace
}  // namespace veskaro::diff
