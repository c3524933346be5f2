/*
 * Buffers whole CR LF lines and writes them to a locked file through the replaceable write call.
 * Create comes first, WriteLine flushes whenever the buffer reaches capacity, and Close writes the
 * rest and releases the file. fileEnd_ counts the bytes known to be in the file, so a failed flush
 * can cut the file back to a line end; after that every call returns false.
 */
#include "output/list_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace veskaro::output {

ListOutput::ListOutput(WriteCall write, std::size_t capacity)
    : write_(std::move(write)), capacity_(capacity == 0 ? kDefaultCapacity : capacity) {
  // An empty write call falls back to the system write.
  if (!write_) write_ = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); };
}

ListOutput::~ListOutput() { Close(); }

bool ListOutput::Create(const std::string& path) {
  Close();
  failed_ = false;
  fileEnd_ = 0;
  buffer_.clear();
  // Truncate only once the lock is held, so a file another writer holds is left alone.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd_, 0) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  buffer_.reserve(capacity_);
  return true;
}

bool ListOutput::WriteLine(std::string_view line) {
  if (failed_ || fd_ < 0) return false;
  // Flushes first when the line would overflow a non-empty buffer; a line longer than the capacity
  // still goes into an empty buffer and is flushed whole just after.
  if (buffer_.size() + line.size() + 2 > capacity_ && !buffer_.empty() && !Flush()) return false;
  buffer_.append(line);
  buffer_.append("\r\n", 2);
  if (buffer_.size() >= capacity_) return Flush();
  return true;
}

bool ListOutput::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = write_(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Keep only complete lines: cut back to the last line end that reached the file.
      const std::size_t lastEnd = std::string_view(buffer_.data(), done).rfind('\n');
      // Example: fileEnd_ 100, buffer "ab\r\ncd\r\n", 5 bytes written; the last '\n' among them is
      // at 3, so the file is cut to 104.
      const off_t keep = fileEnd_ + static_cast<off_t>(lastEnd == std::string_view::npos ? 0 : lastEnd + 1);
      if (::ftruncate(fd_, keep) == 0) fileEnd_ = keep;
      buffer_.clear();
      failed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  fileEnd_ += static_cast<off_t>(buffer_.size());
  buffer_.clear();
  return true;
}

bool ListOutput::Close() {
  if (fd_ < 0) return !failed_;
  // A failure inside this flush sets failed_, which the return value below reports.
  if (!failed_) Flush();
  ::close(fd_);  // also releases the lock
  fd_ = -1;
  std::string().swap(buffer_);
  return !failed_;
}

}  // namespace veskaro::output
