#include "diff/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veskaro::diff {
namespace {

// Large enough that a line up to the limit always fits after the unread rest is moved down.
constexpr std::size_t kBufferBytes = 2 * kMaxLineBytes;

}  // namespace

LineReader::~LineReader() { Close(); }

bool LineReader::Open(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  if (!buffer_) buffer_.reset(new char[kBufferBytes]);
  return true;
}

void LineReader::OpenText(std::string_view text) {
  Close();
  text_ = text;
  fromText_ = true;
  if (!buffer_) buffer_.reset(new char[kBufferBytes]);
}

void LineReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  fromText_ = false;
  text_ = {};
  begin_ = end_ = 0;
  eof_ = false;
}

bool LineReader::Fill() {
  if (eof_) return false;
  if (begin_ > 0) {  // move the unread rest to the front
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const std::size_t room = kBufferBytes - end_;
  if (room == 0) return false;
  std::size_t got = 0;
  if (fromText_) {
    got = std::min(room, text_.size());
    std::memcpy(buffer_.get() + end_, text_.data(), got);
    text_.remove_prefix(got);
  } else {
    ssize_t n;
    do {
      n = ::read(fd_, buffer_.get() + end_, room);
    } while (n < 0 && errno == EINTR);
    got = n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  if (got == 0) {
    eof_ = true;
    return false;
  }
  end_ += got;
  return true;
}

std::string_view LineReader::Finish(std::size_t from, std::size_t to) {
  std::size_t length = to - from;
  if (length > 0 && buffer_[from + length - 1] == '\r') --length;  // CR LF is one line end
  if (length > kMaxLineBytes) length = kMaxLineBytes;
  return std::string_view(buffer_.get() + from, length);
}

bool LineReader::ReadLine(std::string_view& line) {
  if (fd_ < 0 && !fromText_) return false;
  std::size_t scanned = begin_;  // bytes before this are known to hold no LF
  for (;;) {
    const char* base = buffer_.get();
    if (const void* lf = std::memchr(base + scanned, '\n', end_ - scanned)) {
      const std::size_t at = static_cast<const char*>(lf) - base;
      line = Finish(begin_, at);
      begin_ = at + 1;
      return true;
    }
    if (end_ - begin_ >= kMaxLineBytes) break;  // over-long: keep the first part only
    scanned = end_ - begin_;
    if (!Fill()) {
      if (begin_ == end_) return false;
      line = std::string_view(buffer_.get() + begin_, end_ - begin_);  // last line, no line end
      begin_ = end_;
      return true;
    }
  }
  // Keep the first kMaxLineBytes bytes; drop the rest of the line up to its line feed.
  longLine_.assign(buffer_.get() + begin_, kMaxLineBytes);
  begin_ += kMaxLineBytes;
  for (;;) {
    if (const void* lf = std::memchr(buffer_.get() + begin_, '\n', end_ - begin_)) {
      begin_ = static_cast<const char*>(lf) - buffer_.get() + 1;
      break;
    }
    begin_ = end_;
    if (!Fill()) break;
  }
  line = longLine_;
  return true;
}

}  // namespace veskaro::diff
