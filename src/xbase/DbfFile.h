#pragma once
// The table file: header, field descriptors and fixed-length records, each
// starting with the deletion mark (' ' or '*'). Opening reads the header;
// records are read through a read-only mapping of the file, so a table of
// any size opens at once and costs memory only for the records used.
// Changes are written through to the file at once.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/CodePage.h"
#include "xbase/FieldDef.h"
#include "xbase/FileIo.h"

namespace qvx::xbase {

class DbfFile {
 public:
  // Header flag: the table has a structural compound index.
  static constexpr uint8_t kFlagStructuralIndex = 0x01;

  // Writes an empty table file (fails when it exists). The version byte is
  // 0xF5 (with memo file) or 0x03; the code page byte is codePageMark.
  static void create(const std::filesystem::path& path, std::vector<FieldDef> fields, uint8_t codePageMark);

  // Opens, locks exclusively and reads the header; DamagedFileError when
  // the header or size do not add up.
  explicit DbfFile(const std::filesystem::path& path);
  ~DbfFile();
  DbfFile(const DbfFile&) = delete;
  DbfFile& operator=(const DbfFile&) = delete;

  const std::filesystem::path& path() const { return file_.path(); }
  const std::vector<FieldDef>& fields() const { return fields_; }
  bool hasMemo() const;
  uint32_t recCount() const { return count_; }
  uint16_t recordLength() const { return recordLength_; }
  uint8_t codePageMark() const { return static_cast<uint8_t>(header_[29]); }
  const CodePage& codePage() const { return *codePage_; }
  bool structuralIndex() const { return (header_[28] & kFlagStructuralIndex) != 0; }
  void setStructuralIndex(bool on);
  // The header as read (field descriptors included), for a packed copy.
  const std::string& header() const { return header_; }

  // Record bytes (recordLength long), recno from 1 to recCount(). The view
  // stays valid until the next append.
  std::string_view record(uint32_t recno) const;
  bool isDeleted(uint32_t recno) const { return record(recno)[0] == '*'; }
  void writeRecord(uint32_t recno, std::string_view bytes);
  uint32_t appendRecord(std::string_view bytes);
  // A new record: blank fields, no deletion mark.
  std::string blankRecord() const;

  void close();

 private:
  void map(uint64_t length);
  void writeHeaderCounts(uint32_t count);

  File file_;
  std::string header_;
  uint32_t count_ = 0;
  uint16_t headerLength_ = 0;
  uint16_t recordLength_ = 0;
  std::vector<FieldDef> fields_;
  const CodePage* codePage_ = nullptr;
  const char* map_ = nullptr;
  uint64_t mapLength_ = 0;
};

// Writes a new table file record by record with the header of an existing
// one (for pack): the record count and date are set at finish().
class DbfCopy {
 public:
  DbfCopy(const std::filesystem::path& path, const DbfFile& like);
  void add(std::string_view record);
  uint32_t count() const { return count_; }
  // Writes what is left, the header and the end mark, and flushes the file
  // to the disk.
  void finish(bool structuralIndex);

 private:
  File file_;
  std::string header_;
  std::string buffer_;
  uint64_t written_ = 0;
  uint32_t count_ = 0;
};

// Encodes a field header and validates field definitions (names, widths).
std::vector<FieldDef> normalizedFields(std::vector<FieldDef> fields);

}  // namespace qvx::xbase
