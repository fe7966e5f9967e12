#pragma once
// One fax log table as the main window uses it: open (creating the table and
// its first-open tag when missing), the ".not. deleted()" query with deleted
// records hidden, close and reopen keeping the record, and the calculated
// fields "SentYesNo" and "ISDELETED". Everything else (navigation, fields,
// editing, deletion, orders) goes through table().
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "faxlog/LogTables.h"
#include "xbase/Table.h"

namespace qvx::faxlog {

// What open() did about a damaged index, so that the window can tell the
// user once.
struct IndexRepair {
  std::string problem;             // what was wrong, naming the index file
  std::filesystem::path setAside;  // the damaged file, kept as "*.CDX.bad"; empty when none was kept
};

class FaxLogTable {
 public:
  // The table in directory (normally the program directory).
  FaxLogTable(LogTable which, std::filesystem::path directory);
  ~FaxLogTable();

  LogTable which() const { return layout_.which; }
  const LogTableLayout& layout() const { return layout_; }
  std::filesystem::path dbfPath() const;
  std::filesystem::path cdxPath() const;

  // Creates the table file with its fields; true when it exists afterwards.
  bool make();
  // Opens (making the table first when missing); creates the first-open tags
  // when the index file is missing; outgoing: goes to the first record;
  // cover and phone book: their tag becomes the order; then applies the
  // query. An index that cannot be opened or fails its check against the
  // records is set aside as "*.CDX.bad" and made again from the table (the
  // same tags when they could be read, else the rebuild tags); indexRepair()
  // then says so. False when the table cannot be created or opened (a
  // damaged table or memo file: lastError() tells why, naming the file,
  // which stays untouched); errors after the table is open are swallowed.
  bool open();
  void close();
  bool isOpen() const { return table_ != nullptr; }
  // Closes and reopens, keeping the current record number (the index this
  // program has just written is not checked again).
  void closeAndOpen();
  const std::string& lastError() const { return lastError_; }
  // Set by open() when it repaired the index; empty otherwise.
  const std::optional<IndexRepair>& indexRepair() const { return indexRepair_; }

  // The open table; throws XbaseError when it is not open.
  xbase::Table& table();
  const xbase::Table& table() const;

  // A field's text for display, including the calculated fields:
  // "SentYesNo" ("Yes"/"No ") and "ISDELETED" ("Yes"/"No ").
  std::string displayText(std::string_view field) const;
  // The same for record recno, without moving the current record (for
  // views that paint rows).
  std::string displayText(uint32_t recno, std::string_view field) const;
  // True when name is a calculated field of this table.
  bool isCalculated(std::string_view field) const;

  bool hasTag(std::string_view name) const;

 private:
  bool openTable(bool checkIndex);
  void setIndexAside(const std::string& problem);

  const LogTableLayout& layout_;
  std::filesystem::path directory_;
  std::unique_ptr<xbase::Table> table_;
  std::string lastError_;
  std::optional<IndexRepair> indexRepair_;
};

}  // namespace qvx::faxlog
