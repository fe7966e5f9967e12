#pragma once
// One fax log table as the main window uses it: open (creating the table and
// its first-open tag when missing), the ".not. deleted()" query with deleted
// records hidden, close and reopen keeping the record, and the calculated
// fields "SentYesNo" and "ISDELETED". Everything else (navigation, fields,
// editing, deletion, orders) goes through table().
#include <filesystem>
#include <memory>
#include <string>

#include "faxlog/LogTables.h"
#include "xbase/Table.h"

namespace qvx::faxlog {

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
  // query. False when the table cannot be created or opened (lastError()
  // tells why); errors after the table is open are swallowed.
  bool open();
  void close();
  bool isOpen() const { return table_ != nullptr; }
  // Closes and reopens, keeping the current record number.
  void closeAndOpen();
  const std::string& lastError() const { return lastError_; }

  // The open table; throws XbaseError when it is not open.
  xbase::Table& table();
  const xbase::Table& table() const;

  // A field's text for display, including the calculated fields:
  // "SentYesNo" ("Yes"/"No ") and "ISDELETED" ("Yes"/"No ").
  std::string displayText(std::string_view field) const;
  // True when name is a calculated field of this table.
  bool isCalculated(std::string_view field) const;

  bool hasTag(std::string_view name) const;

 private:
  const LogTableLayout& layout_;
  std::filesystem::path directory_;
  std::unique_ptr<xbase::Table> table_;
  std::string lastError_;
};

}  // namespace qvx::faxlog
