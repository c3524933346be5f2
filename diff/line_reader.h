#pragma once
// Reads a text file line by line through one large buffer, holding at most one line at a time.
#include <cstddef>
#include <string>
#include <string_view>
#include <memory>

namespace veskaro::diff {

// Longest line kept whole. A longer line keeps its first kMaxLineBytes bytes; the rest up to
// its line feed is skipped. No list line comes near it (a path and a name are a few KiB).
inline constexpr std::size_t kMaxLineBytes = 1u << 20;

class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens a file for reading; false when it cannot be opened or is a folder.
  bool Open(const std::string& path);
  // Reads from in-memory text instead of a file (tests, fuzzing).
  void OpenText(std::string_view text);
  void Close();

  // The next line without its line end (LF, or CR LF; a lone CR is text). False at the end of
  // the file, when a read yields nothing. A read error counts as the end. The view stays valid
  // until the next call.
  bool ReadLine(std::string_view& line);

 private:
  // Reads more bytes behind end_; false when nothing more comes.
  bool Fill();
  std::string_view Finish(std::size_t from, std::size_t to);

  int fd_ = -1;
  std::string_view text_;  // in-memory source, when no file is open
  bool fromText_ = false;
  std::unique_ptr<char[]> buffer_;  // kBufferBytes, allocated on open, not cleared
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // end of the bytes in the buffer
  bool eof_ = false;
  std::string longLine_;  // the kept part of an over-long line
};

}  // namespace veskaro::diff
