/*
 * Tests how link targets become text. ResolveShellLink turns a .lnk file or a symbolic link into
 * ",target arguments", or ",LINK ERROR : target arguments" when the target is absent.
 * ResolveInternetShortcut returns the URL= value of a .URL file, and LinkTargetText chooses
 * between them by settings and entry. ExpandEnvironmentStrings replaces %NAME% references. The
 * fixture points VESKARO_LINK_DIR at a fresh temporary folder that holds app.exe, so links with an
 * environment reference resolve to a real file.
 */
#include "scan/link_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "output/lnk_builder.h"
#include "platform/link_files.h"
#include "support/temp_dir.h"

namespace veskaro::scan {
namespace {

using test::BuildLnk;
using test::LnkSpec;
using test::WriteFile;

class LinkTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 1 overwrites any value left in the environment; TearDown removes it so
    // later tests do not see it.
    setenv("VESKARO_LINK_DIR", dir.path().c_str(), 1);
    WriteFile(dir / "app.exe", "x");
  }
  void TearDown() override { unsetenv("VESKARO_LINK_DIR"); }

  // Writes the built shortcut bytes into the fixture folder and returns the file's path.
  std::string Lnk(const std::string& name, const LnkSpec& spec) {
    WriteFile(dir / name, BuildLnk(spec));
    return dir / name;
  }

  test::TempDir dir;
};

// The third LnkSpec field, when set, takes the place of the first, and it and the arguments are
// expanded: "%VESKARO_LINK_DIR%x" becomes the folder path plus "x". Empty arguments still leave
// the space after the target; an unknown variable stays as written and gives an error; with no
// target at all the text is empty.
TEST_F(LinkTargetTest, ShellLinkTexts) {
  const std::string app = dir / "app.exe";
  struct Case {
    const char* name;
    LnkSpec spec;
    std::string expected;
  } cases[] = {
      {"args.lnk", {app, "-v", ""}, "," + app + " -v"},
      {"noargs.lnk", {app, "", ""}, "," + app + " "},
      {"missing.lnk", {"C:\\Tools\\app.exe", "-v", ""}, ",LINK ERROR : C:\\Tools\\app.exe -v"},
      {"env.lnk", {"C:\\ignored.exe", "%VESKARO_LINK_DIR%x", "%VESKARO_LINK_DIR%app.exe"},
       "," + app + " " + dir.path() + "x"},
      {"日本語.lnk", {"C:\\データ\\報告.txt", "引数 あ", ""}, ",LINK ERROR : C:\\データ\\報告.txt 引数 あ"},
      {"unknownvar.lnk", {"", "", "%VESKARO_NO_SUCH_VAR%\\a.exe"}, ",LINK ERROR : %VESKARO_NO_SUCH_VAR%\\a.exe "},
      {"nopath.lnk", {"", "-v", ""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveShellLink(Lnk(c.name, c.spec)), c.expected) << c.name;

  // The same shortcut once its target is gone.
  const std::string link = Lnk("gone.lnk", {app, "-v", ""});
  // The link bytes are unchanged, so the error shows the target's existence is checked when the
  // link is resolved, not when it was built.
  ASSERT_EQ(unlink(app.c_str()), 0);
  EXPECT_EQ(ResolveShellLink(link), ",LINK ERROR : " + app + " -v");
}

// A symbolic link gives its stored target as written, even a relative one such as "no-such-file",
// followed by a space for the empty arguments.
TEST_F(LinkTargetTest, SymbolicLinksAreShellShortcuts) {
  ASSERT_EQ(symlink((dir / "app.exe").c_str(), (dir / "good").c_str()), 0);
  ASSERT_EQ(symlink("no-such-file", (dir / "dangling.txt").c_str()), 0);
  EXPECT_EQ(ResolveShellLink(dir / "good"), "," + (dir / "app.exe") + " ");
  EXPECT_EQ(ResolveShellLink(dir / "dangling.txt"), ",LINK ERROR : no-such-file ");
  // A link to a .URL file is still a shell shortcut, never read as the file it points to.
  WriteFile(dir / "site.url", "[InternetShortcut]\r\nURL=http://example.com/\r\n");
  ASSERT_EQ(symlink("site.url", (dir / "alias.url").c_str()), 0);
  // The link points at a valid .URL file, yet the internet-shortcut reader returns nothing for it.
  EXPECT_EQ(ResolveInternetShortcut(dir / "alias.url"), "");
}

// Each damaged input must give an empty text, "LINK ERROR : (no data)" or a text starting with a
// comma. The noise comes from a fixed seed, 42, so every run sees the same bytes.
TEST_F(LinkTargetTest, BadShellLinkFilesGiveATextAndNoCrash) {
  const std::string valid = BuildLnk({dir / "app.exe", "-v", "%VESKARO_LINK_DIR%app.exe"});
  std::mt19937 random(42);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string corrupt = valid;
  corrupt[0x4C] = '\xFF';  // LinkInfo size far beyond the file
  corrupt[0x4D] = '\xFF';
  // A header whose LinkInfo declares about 4 GiB: once made liblnk allocate that much.
  const std::string oversized("\x4c\x00\x00\x00\x01\x14\x02\x00\x00\x00\x00\x00\xc0\x00\x00\x00\x00\x00\x00\x46\x82\x00\x00\x00\x1e\x00\x00\x00\x00\x00\x00\x00\x20\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x43\x3a\x5c\x54\x6f\x6f\x00\x01\x14\x02\x00\x00\x00\x00\x00\xc0\x00\x00\x00\x00\x00\x00", 175);
  const std::string cases[] = {"", "L", oversized, valid.substr(0, 40), valid.substr(0, 0x4C), valid.substr(0, 100),
                               valid.substr(0, valid.size() - 300), noise, valid.substr(0, 20) + noise, corrupt};
  int i = 0;
  for (const std::string& bytes : cases) {
    const std::string path = dir / ("bad" + std::to_string(i++) + ".lnk");
    WriteFile(path, bytes);
    const std::string text = ResolveShellLink(path);
    // i has already been incremented, so the index in the failure message is one-based.
    EXPECT_TRUE(text.empty() || text == "LINK ERROR : (no data)" || text[0] == ',') << i << ": " << text;
  }
  // Neither a folder nor a FIFO is opened (a FIFO would block).
  ASSERT_EQ(mkfifo((dir / "pipe.lnk").c_str(), 0600), 0);
  // A FIFO gives an empty text from both readers.
  EXPECT_EQ(ResolveShellLink(dir / "pipe.lnk"), "");
  EXPECT_EQ(ResolveInternetShortcut(dir / "pipe.lnk"), "");
  test::MakeFolder(dir / "folder.lnk");
  EXPECT_EQ(ResolveShellLink(dir / "folder.lnk"), "");
  // A file that does not exist also gives an empty text.
  EXPECT_EQ(ResolveShellLink(dir / "absent.lnk"), "");
}

// The URL value is taken whole, commas included; the [InternetShortcut] section is found after
// another section; a section without URL= gives "".
TEST_F(LinkTargetTest, InternetShortcuts) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"plain.url", "[InternetShortcut]\r\nURL=https://example.com/a?b=1,2\r\n", "https://example.com/a?b=1,2"},
      {"other.url", "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,2\r\n[InternetShortcut]\r\nIconIndex=0\r\nURL=file:///x\r\n",
       "file:///x"},
      {"nourl.url", "[InternetShortcut]\r\nIconIndex=0\r\n", ""},
      {"empty.url", "", ""},
      {"noise.url", std::string("\x00\xff\x81[\n=", 6), ""},
      {"日本語.url", "[InternetShortcut]\r\nURL=http://example.jp/\x83\x66\x81\x5B\x83\x5E\r\n",  // "データ" in CP932
       "http://example.jp/データ"},
  };
  for (const Case& c : cases) {
    WriteFile(dir / c.name, c.bytes);
    EXPECT_EQ(ResolveInternetShortcut(dir / c.name), c.expected) << c.name;
  }
  // A huge file is not read at all.
  const std::string huge = dir / "huge.url";
  WriteFile(huge, "[InternetShortcut]\r\nURL=http://x/\r\n");
  // Extends the file to one byte past kMaxInternetShortcutBytes while the valid text stays at its
  // start, so the empty result shows the size is checked before anything is read.
  ASSERT_EQ(truncate(huge.c_str(), kMaxInternetShortcutBytes + 1), 0);
  EXPECT_EQ(ResolveInternetShortcut(huge), "");
}

TEST_F(LinkTargetTest, SelectionBySettings) {
  EntryTree tree;
  const NodeRef root = tree.CreateRoot(dir.path());
  Lnk("lower.lnk", {dir / "app.exe", "", ""});
  Lnk("shortcut.bin", {dir / "app.exe", "", ""});
  WriteFile(dir / "site.URL", "[InternetShortcut]\r\nURL=http://example.com/\r\n");
  WriteFile(dir / "notes.txt", "hello");
  ASSERT_EQ(symlink("app.exe", (dir / "plain-link").c_str()), 0);
  const std::string app = dir / "app.exe";
  // Each entry is made under the root with an empty FindData; a nonzero streamId marks it as a
  // stream entry.
  auto entry = [&](std::string_view name, std::uint8_t streamId = 0) {
    const NodeRef ref = tree.NewEntry(name, root, FindData{});
    tree[ref].dwStreamId = streamId;
    return ref;
  };
  config::AppSettings only;  // bOnlyLNK 1, bOnlyURL 1
  config::AppSettings every = only;
  every.bOnlyLNK = 0;
  every.bOnlyURL = 0;
  struct Case {
    const config::AppSettings& settings;
    NodeRef entry;
    std::string expected;
  } cases[] = {
      {only, entry("notes.txt"), "(nodata)"},
      {only, entry("lower.lnk"), "," + app + " "},
      {only, entry("shortcut.bin"), "(nodata)"},
      {every, entry("shortcut.bin"), "," + app + " "},
      {only, entry("site.URL"), "http://example.com/"},
      {every, entry("site.URL"), "http://example.com/"},
      {every, entry("notes.txt"), "(nodata)"},
      {only, entry("plain-link"), ",app.exe "},
      {only, entry("lower.lnk:s", kStreamAlternateData), "(nodata)"},
      {every, entry("lower.lnk:s.lnk", kStreamAlternateData), "(nodata)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinkTargetText(tree, c.entry, c.settings), c.expected) << tree.Name(c.entry);
}

// Unknown names keep their percent signs and a lone or doubled '%' stays. The expansion is one
// pass, so a value holding "%VESKARO_A%" is not expanded again. Shell syntax in a value is copied
// as text.
TEST(ExpandEnvironmentStrings, ExpandsKnownNamesOnly) {
  setenv("VESKARO_A", "alpha", 1);
  setenv("VESKARO_NESTED", "%VESKARO_A%", 1);
  setenv("VESKARO_SHELL", "$(touch /tmp/veskaro-never)`id`", 1);
  setenv("VESKARO_BIG", std::string(20000, 'x').c_str(), 1);
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {
      {"%VESKARO_A%\\bin", "alpha\\bin"},
      {"a%VESKARO_A%b%VESKARO_A%c", "aalphabalphac"},
      {"%VESKARO_UNSET%x%VESKARO_A%", "%VESKARO_UNSET%xalpha"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"%VESKARO_NESTED%", "%VESKARO_A%"},
      {"%VESKARO_SHELL%", "$(touch /tmp/veskaro-never)`id`"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ExpandEnvironmentStrings(c.text), c.expected) << c.text;
  // A result beyond the limit leaves the text as it was.
  EXPECT_EQ(platform::ExpandEnvironmentStrings("%VESKARO_BIG%%VESKARO_BIG%"), "%VESKARO_BIG%%VESKARO_BIG%");
  // The second argument is a limit: "alpha" is 5 bytes, more than 4, so the text stays unexpanded.
  EXPECT_EQ(platform::ExpandEnvironmentStrings("%VESKARO_A%", 4), "%VESKARO_A%");
  // The marker file does not exist, showing the shell text in VESKARO_SHELL was never run.
  EXPECT_EQ(access("/tmp/veskaro-never", F_OK), -1);
}

}  // namespace
}  // namespace veskaro::scan
