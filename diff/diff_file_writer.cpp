/*
 * Buffers the difference file in a 1 MiB block and writes it with POSIX write calls. The block is
 * allocated by the first Create and released by Close. Append fills it and calls Flush when it is
 * full. Once any write fails, failed_ stays set, Append does nothing more and Close reports false.
 */
#include "diff/diff_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veskaro::diff {
namespace {

constexpr std::size_t kBufferBytes = 1u << 20;

}  // namespace

DiffFileWriter::~DiffFileWriter() { Close(); }

bool DiffFileWriter::Create(const std::string& path) {
  Close();
  // Mode 0666 is reduced by the process umask; O_TRUNC empties an existing file.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  if (!buffer_) buffer_.reset(new char[kBufferBytes]);
  used_ = 0;
  failed_ = false;
  return true;
}

void DiffFileWriter::Append(std::string_view text) {
  if (fd_ < 0 || failed_) return;
  while (!text.empty()) {
    if (used_ == kBufferBytes) {
      Flush();
      if (failed_) return;
    }
    const std::size_t n = std::min(text.size(), kBufferBytes - used_);
    std::memcpy(buffer_.get() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void DiffFileWriter::Flush() {
  std::size_t done = 0;
  // A partial write continues from where it stopped, and EINTR retries; a zero return counts as
  // failure. The buffer is emptied even after a failure.
  while (done < used_ && !failed_) {
    const ssize_t n = ::write(fd_, buffer_.get() + done, used_ - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      failed_ = true;
    }
  }
  used_ = 0;
}

bool DiffFileWriter::Close() {
  if (fd_ < 0) return !failed_;
  if (!failed_) Flush();
  if (::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  buffer_.reset();
  return !failed_;
}

}  // namespace veskaro::diff
