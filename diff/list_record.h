#pragma once
// Records of a CSV list file: field splitting, the folder carried over from the previous
// record, and the order in which the list-file writer emits entries.
#include <string>
#include <string_view>

#include "diff/line_reader.h"
#include "platform/codepage.h"

namespace veskaro::diff {

// Takes the next field off the front of remainder and returns it as written (quotes kept).
// Splits at the first comma, except that a field opening with a double quote runs to its
// closing quote ("" inside is a quote) and then to the next comma; an unclosed quote runs to
// the end of the line. With no comma left the whole remainder is the field. A field that is
// exactly two double quotes is empty. A remainder ending in a comma ends after it.
std::string_view TakeField(std::string_view& remainder);

// The text a field stands for: enclosing double quotes removed and "" made one quote. Points
// into field, or into scratch when quotes had to be undoubled.
std::string_view FieldText(std::string_view field, std::string& scratch);

// The writer's order of two folder texts: name by name along the path with the key order, a
// folder before everything below it. <0, 0 (equal ignoring letter case) or >0.
int CompareFolderTexts(std::string_view a, std::string_view b, platform::CodePage page);

// One list file read record by record.
class ListRecordReader {
 public:
  LineReader& lines() { return lines_; }

  // Reads the next line as a record. Returns false and sets ended() at the end of the file.
  bool Next();
  bool ended() const { return ended_; }

  // Sets the record from a line already read (the root line).
  void SetRecord(std::string_view line);

  // Current folder after carry-over, file name ("" on a folder record) and the columns not
  // yet split, all as written in the file. Valid until the next read.
  const std::string& folder() const { return folder_; }
  std::string_view name() const { return name_; }
  std::string_view columns() const { return columns_; }
  bool isFolder() const { return name_.empty(); }

 private:
  LineReader lines_;
  std::string folder_;
  std::string_view name_;
  std::string_view columns_;
  bool ended_ = false;
};

}  // namespace veskaro::diff
