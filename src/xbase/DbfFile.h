#pragma once
// The table file: header, field descriptors and fixed-length records, each
// starting with the deletion mark (' ' or '*'). Records are kept in memory
// and written through to the file at once.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/FieldDef.h"
#include "xbase/FileIo.h"

namespace qvx::xbase {

class DbfFile {
 public:
  // Header flag: the table has a structural compound index.
  static constexpr uint8_t kFlagStructuralIndex = 0x01;

  // Writes an empty table file (fails when it exists). The version byte is
  // 0xF5 (with memo file) or 0x03.
  static void create(const std::filesystem::path& path, std::vector<FieldDef> fields);
  // Writes a complete table file with the given records (each recordLength bytes).
  static void write(const std::filesystem::path& path, const DbfFile& layout, const std::string& records, uint32_t count, bool structuralIndex);

  // Opens, locks exclusively and reads the whole file; DamagedFileError
  // when the header or size do not add up.
  explicit DbfFile(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return file_.path(); }
  const std::vector<FieldDef>& fields() const { return fields_; }
  bool hasMemo() const;
  uint32_t recCount() const { return count_; }
  uint16_t recordLength() const { return recordLength_; }
  bool structuralIndex() const { return (flags_ & kFlagStructuralIndex) != 0; }
  void setStructuralIndex(bool on);

  // Record bytes (recordLength long), recno from 1.
  std::string_view record(uint32_t recno) const;
  // The deletion mark alone, kept apart so that scans stay within the cache.
  bool isDeleted(uint32_t recno) const { return marks_[recno - 1] == '*'; }
  const std::string& allRecords() const { return data_; }
  void writeRecord(uint32_t recno, std::string_view bytes);
  uint32_t appendRecord(std::string_view bytes);
  // A new record: blank fields, no deletion mark.
  std::string blankRecord() const;

  void close() { file_.close(); }

 private:
  void writeHeaderCounts();

  File file_;
  uint8_t version_ = 0x03;
  uint8_t flags_ = 0;
  uint32_t count_ = 0;
  uint16_t headerLength_ = 0;
  uint16_t recordLength_ = 0;
  std::vector<FieldDef> fields_;
  std::string headerBytes_;
  std::string data_;
  std::string marks_;
};

// Encodes a field header and validates field definitions (names, widths).
std::vector<FieldDef> normalizedFields(std::vector<FieldDef> fields);

}  // namespace qvx::xbase
