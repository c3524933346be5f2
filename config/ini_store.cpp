#include "config/ini_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace veskaro::config {
namespace {

constexpr std::size_t kMaxValueBytes = 4095;
constexpr std::string_view kLineEnd = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Names compare without regard to ASCII case; the second byte of a Shift-JIS character is
// never folded, since it may fall in the range of ASCII letters.
std::string FoldName(std::string_view name, platform::CodePage page) {
  std::string out(name);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (platform::IsLeadByte(b, page)) {
      ++i;
    } else if (b >= 'A' && b <= 'Z') {
      out[i] = static_cast<char>(b - 'A' + 'a');
    }
  }
  return out;
}

// Folded section and key, one lookup string.
std::string KeyIndexName(std::string_view foldedSection, std::string_view foldedKey) {
  std::string s;
  s.reserve(foldedSection.size() + 1 + foldedKey.size());
  s.append(foldedSection).append(1, '\n').append(foldedKey);
  return s;
}

// The longest prefix of at most `limit` bytes that does not split a character.
std::string_view CutAtCharacter(std::string_view s, std::size_t limit, platform::CodePage page) {
  if (s.size() <= limit) return s;
  std::size_t end = 0;
  if (page == platform::CodePage::kShiftJis) {
    while (end < limit) {
      const std::size_t n = platform::IsLeadByte(static_cast<unsigned char>(s[end]), page) ? 2 : 1;
      if (end + n > limit) break;
      end += n;
    }
  } else {
    end = limit;
    for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80; ++back)
      --end;
  }
  return s.substr(0, end);
}

// Values are single lines: a line end inside one would open a line of its own.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = '?';
  return text;
}

struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtimeSeconds = 0;
  long mtimeNanoseconds = 0;

  static FileIdentity Of(const struct stat& st) {
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOfPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  return FileIdentity::Of(st);
}

// Reads the whole file; an unreadable or missing file reads as empty.
std::string ReadAll(const std::string& path, FileIdentity& identity) {
  identity = {};
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    identity = FileIdentity::Of(st);
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  return bytes;
}

bool WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Creates a new file beside `target` that no one else uses.
int CreateTemporaryBeside(const std::string& target, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes bytes to a temporary file in the target's folder, flushes it to the disk and
// renames it over the target; the target is either the old file or the new one, never a
// mixture. On failure the target is untouched.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, FileIdentity& identity) {
  // A settings file reached through a symbolic link stays a link: replace its target.
  std::string target = path;
  struct stat old;
  const bool hadOld = lstat(path.c_str(), &old) == 0;
  if (hadOld && S_ISLNK(old.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
      if (stat(target.c_str(), &old) != 0) return false;
    }
  }
  // A settings file marked read-only (no write permission for its owner) is kept as it is,
  // even for root, as a read-only file is on other systems.
  if (hadOld && S_ISREG(old.st_mode) && (old.st_mode & S_IWUSR) == 0) return false;
  std::string tempPath;
  const int fd = CreateTemporaryBeside(target, tempPath);
  if (fd < 0) return false;
  bool ok = WriteFully(fd, bytes);
  if (ok && hadOld && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);
  ok = ok && fsync(fd) == 0;
  struct stat st;
  ok = ok && fstat(fd, &st) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tempPath.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(tempPath.c_str());
    return false;
  }
  identity = FileIdentity::Of(st);
  // Make the rename itself durable; the file is already complete, so a failure here does
  // not make the write fail.
  const std::string folder = target.substr(0, target.rfind('/') + 1);
  const int dirFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}

}  // namespace

struct IniStore::View {
  struct Line {
    std::size_t begin;  // first byte
    std::size_t end;    // end of the text, before CR LF
    std::size_t next;   // first byte of the next line
  };
  struct Section {
    std::string folded;
    std::size_t heading;      // line index of the heading
    std::size_t lastContent;  // last non-blank line of the section (the heading when none)
    std::size_t end;          // line index of the next heading, or the number of lines
  };
  struct Key {
    std::size_t line;
    std::string_view name;   // as spelled in the file
    std::string_view value;  // raw text after "="
  };

  std::string bytes;
  platform::CodePage page = platform::kDefaultCodePage;
  FileIdentity identity;
  std::vector<Line> lines;
  std::vector<Section> sections;
  // Only the first section of a name counts, and the first key of a name within it.
  std::unordered_map<std::string, std::size_t> firstSection;
  std::unordered_map<std::string, Key> keys;

  View(std::string fileBytes, platform::CodePage codePage, FileIdentity id)
      : bytes(std::move(fileBytes)), page(codePage), identity(id) {
    SplitLines();
    Parse();
  }
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  std::string_view Text(const Line& line) const {
    return std::string_view(bytes).substr(line.begin, line.end - line.begin);
  }

  const Key* FindKey(std::string_view section, std::string_view key) const {
    auto it = keys.find(KeyIndexName(FoldName(section, page), FoldName(key, page)));
    return it == keys.end() ? nullptr : &it->second;
  }
  const Section* FindSection(std::string_view section) const {
    auto it = firstSection.find(FoldName(section, page));
    return it == firstSection.end() ? nullptr : &sections[it->second];
  }

 private:
  void SplitLines() {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      std::size_t nl = bytes.find('\n', pos);
      const std::size_t next = nl == std::string::npos ? bytes.size() : nl + 1;
      std::size_t end = nl == std::string::npos ? bytes.size() : nl;
      if (end > pos && bytes[end - 1] == '\r') --end;
      lines.push_back({pos, end, next});
      pos = next;
    }
  }

  void Parse() {
    bool inFirstOfName = false;
    std::string foldedSection;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string_view text = Trim(Text(lines[i]));
      if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.rfind(']');
        if (close != std::string_view::npos) {
          if (!sections.empty()) sections.back().end = i;
          foldedSection = FoldName(Trim(text.substr(1, close - 1)), page);
          inFirstOfName = firstSection.try_emplace(foldedSection, sections.size()).second;
          sections.push_back({foldedSection, i, i, lines.size()});
          continue;
        }
      }
      if (sections.empty() || text.empty()) continue;
      sections.back().lastContent = i;
      const std::size_t eq = text.find('=');
      if (eq == std::string_view::npos || !inFirstOfName) continue;
      const std::string_view name = Trim(text.substr(0, eq));
      keys.try_emplace(KeyIndexName(foldedSection, FoldName(name, page)),
                       Key{i, name, text.substr(eq + 1)});
    }
  }
};

IniStore::IniStore(std::string path, platform::CodePage page) : path_(std::move(path)), page_(page) {}

std::shared_ptr<const IniStore::View> IniStore::CurrentView() const {
  const FileIdentity now = IdentityOfPath(path_);
  if (view_ && view_->page == page_ && view_->identity == now) return view_;
  FileIdentity identity;
  std::string bytes = ReadAll(path_, identity);
  view_ = std::make_shared<const View>(std::move(bytes), page_, identity);
  return view_;
}

bool IniStore::Store(std::string bytes) {
  FileIdentity identity;
  if (!ReplaceFileAtomically(path_, bytes, identity)) return false;
  view_ = std::make_shared<const View>(std::move(bytes), page_, identity);
  return true;
}

std::int32_t IniStore::ReadInt(std::string_view section, std::string_view key,
                               std::int32_t fallback) const {
  const auto view = CurrentView();
  const View::Key* found = view->FindKey(ToCodePage(section, page_), ToCodePage(key, page_));
  if (!found) return fallback;
  std::string_view value = Trim(found->value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  const bool negative = !value.empty() && value.front() == '-';
  if (negative) value.remove_prefix(1);
  // Digits beyond 32 bits wrap around, so a low half written unsigned keeps its bits.
  std::uint32_t magnitude = 0;
  for (char c : value) {
    if (c < '0' || c > '9') break;
    magnitude = magnitude * 10u + static_cast<std::uint32_t>(c - '0');
  }
  if (negative) magnitude = 0u - magnitude;
  return static_cast<std::int32_t>(magnitude);
}

std::string IniStore::ReadString(std::string_view section, std::string_view key,
                                 std::string_view fallback) const {
  const auto view = CurrentView();
  const View::Key* found = view->FindKey(ToCodePage(section, page_), ToCodePage(key, page_));
  if (!found) return std::string(fallback);
  std::string_view value = Trim(found->value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return platform::FromCodePage(CutAtCharacter(value, kMaxValueBytes, page_), page_);
}

bool IniStore::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const auto view = CurrentView();
  const std::string fileSection = OneLine(ToCodePage(section, page_));
  const std::string fileKey = OneLine(ToCodePage(key, page_));
  const std::string fileValue = OneLine(ToCodePage(value, page_));
  const std::string_view old = view->bytes;
  std::string out;

  if (const View::Key* found = view->FindKey(fileSection, fileKey)) {
    // In place: the line keeps its key name as spelled in the file.
    const View::Line& line = view->lines[found->line];
    out.reserve(old.size() + fileValue.size());
    out.append(old.substr(0, line.begin)).append(found->name).append(1, '=').append(fileValue);
    out.append(old.substr(line.end));
    return Store(std::move(out));
  }

  const std::string keyLine = fileKey + "=" + fileValue;
  if (const View::Section* sec = view->FindSection(fileSection)) {
    // At the end of the section, after its last non-blank line.
    const View::Line& line = view->lines[sec->lastContent];
    const bool hasLineEnd = line.next > line.end;
    out.reserve(old.size() + keyLine.size() + 4);
    out.append(old.substr(0, line.next));
    if (!hasLineEnd) out.append(kLineEnd);
    out.append(keyLine).append(kLineEnd).append(old.substr(line.next));
    return Store(std::move(out));
  }

  out.reserve(old.size() + fileSection.size() + keyLine.size() + 8);
  out.append(old);
  if (!old.empty() && old.back() != '\n') out.append(kLineEnd);
  out.append(1, '[').append(fileSection).append(1, ']').append(kLineEnd);
  out.append(keyLine).append(kLineEnd);
  return Store(std::move(out));
}

bool IniStore::WriteInt(std::string_view section, std::string_view key, std::int64_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniStore::DeleteSection(std::string_view section) {
  const auto view = CurrentView();
  const std::string folded = FoldName(ToCodePage(section, page_), page_);
  const std::string_view old = view->bytes;
  std::string out;
  out.reserve(old.size());
  std::size_t copied = 0;  // bytes of old already handled
  bool removed = false;
  // Every section of the name goes, so a stale duplicate cannot take its place.
  for (const View::Section& sec : view->sections) {
    if (sec.folded != folded) continue;
    const std::size_t from = view->lines[sec.heading].begin;
    const std::size_t to = sec.end < view->lines.size() ? view->lines[sec.end].begin : old.size();
    out.append(old.substr(copied, from - copied));
    copied = to;
    removed = true;
  }
  if (!removed) return true;  // nothing to delete; the file stays as it is
  out.append(old.substr(copied));
  return Store(std::move(out));
}

}  // namespace veskaro::config
