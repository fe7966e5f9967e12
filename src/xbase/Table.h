#pragma once
// An open xBase table: the DBF file, its FPT memo file and its structural
// CDX compound index, opened exclusively (flock). Records are numbered from
// 1. Navigation follows the current order (a tag, or natural order) and
// skips hidden records: those failing the query and, while deleted records
// are hidden, those with the deletion mark.
//
// Editing: append() or edit() start a change of the current record, the
// set* calls change fields (starting edit() when needed), post() writes it
// (record, memos, index keys), cancel() drops it. Moving to another record
// posts a pending change first. deleteRecord()/recall() set or clear the
// mark at once. close() drops a change that was not posted.
// Pack and reindex write new files and rename them into place.
//
// Text goes in and out as UTF-8 and is stored in the table's code page
// (CodePage.h); characters it cannot hold are stored as '?'.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/Expression.h"
#include "xbase/FieldDef.h"
#include "xbase/Value.h"
#include "xbase/XbaseError.h"

namespace qvx::xbase {

class TableImpl;

// What storing a text did to it, so that a window can tell the user.
struct StoredText {
  bool replaced = false;  // characters the table's code page cannot hold were stored as '?'
  bool cut = false;       // the text was longer than the field: its end is lost
};

// A tag of the compound index, as created by indexTag().
struct TagInfo {
  std::string name;        // upper case, up to 10 characters
  std::string keyExpression;
  std::string forExpression;  // empty when the tag has no condition
  bool descending = false;
};

class Table {
 public:
  // Creates a new table file (and its memo file when a field is a memo);
  // fails when the file exists. No index file is made.
  static void create(const std::filesystem::path& dbfPath, const std::vector<FieldDef>& fields);

  // Opens a table exclusively, reading only headers: of the table, its memo
  // file and its index (when present). An index left in the middle of a
  // change (a crash) is rebuilt here (see indexRepair()). Throws
  // TableInUseError when another process holds the table, IndexDamagedError
  // when the index is damaged or does not fit the table (the table is sound:
  // set the index aside and open again), DamagedFileError for a damaged
  // table or memo file, XbaseError otherwise.
  static std::unique_ptr<Table> open(const std::filesystem::path& dbfPath);

  ~Table();
  // Writes pending index changes and releases the files. Idempotent.
  void close();

  const std::filesystem::path& path() const;
  std::filesystem::path indexPath() const;  // the .CDX beside the table
  std::filesystem::path memoPath() const;   // the .FPT beside the table

  // ---- structure
  const std::vector<FieldDef>& fields() const;
  const CodePage& codePage() const;
  int fieldIndex(std::string_view name) const;  // any case; -1 when missing
  const FieldDef& field(std::string_view name) const;  // throws when missing

  // ---- counts and position
  uint32_t recCount() const;        // records in the file, deleted ones too
  uint32_t queryRecCount() const;   // records visible now (query and deleted setting)
  uint32_t recNo() const;           // current record, 0 when there is none
  bool eof() const;                 // moved past the last visible record (or none)
  bool bof() const;                 // moved before the first visible record (or none)
  bool isEmpty() const;             // no visible record

  // ---- navigation in the current order over visible records
  bool first();
  bool last();
  bool next();   // false (and eof) when there is no further record
  bool prior();  // false (and bof) when there is no earlier record
  // Makes recno current (even when it is hidden); throws for a bad number.
  void go(uint32_t recno);
  // The visible records in the current order, without moving (for views
  // that address rows by index).
  std::vector<uint32_t> visibleRecords() const;
  // Seeks the first visible record whose key in the current tag starts with
  // (or equals) key; false when none.
  bool seek(std::string_view key);

  // ---- fields of the current record (or of the pending change)
  Value value(std::string_view field) const;
  std::string text(std::string_view field) const;     // C: trailing blanks removed; L: "T"/"F"; D: "YYYYMMDD" or ""; N: digits; M: memo text
  std::string memo(std::string_view field) const;     // whole memo text
  bool logical(std::string_view field) const;
  std::string date(std::string_view field) const;     // "YYYYMMDD" or ""
  double number(std::string_view field) const;
  bool deleted() const;                              // deletion mark of the current record

  // ---- fields of any record as stored, without moving (for views that
  // paint rows); recno from 1 to recCount().
  Value value(uint32_t recno, std::string_view field) const;
  std::string text(uint32_t recno, std::string_view field) const;  // as text() above
  bool deleted(uint32_t recno) const;

  // ---- editing
  void append();   // new blank record, pending until post()
  void edit();     // starts changing the current record
  bool editing() const;
  StoredText setText(std::string_view field, std::string_view text);  // C (padded/cut to width), M, and D/N/L as text
  void setLogical(std::string_view field, bool value);
  void setDate(std::string_view field, std::string_view yyyymmdd);  // "" empties it
  void setNumber(std::string_view field, double value);
  StoredText setMemo(std::string_view field, std::string_view text);
  void post();
  void cancel();
  void deleteRecord();  // marks the current record deleted
  void recall();        // clears the mark

  // Memo to file and file to memo: the stored bytes, unconverted.
  void memoToFile(std::string_view field, const std::filesystem::path& file) const;
  void fileToMemo(std::string_view field, const std::filesystem::path& file);

  // ---- index tags (the structural compound index)
  // Creates (or replaces) a tag over all records, after the tags there are;
  // it becomes the active order.
  void indexTag(const std::string& name, const std::string& keyExpression, bool descending,
                const std::string& forExpression);
  std::vector<TagInfo> tags() const;   // in creation order (the order other programs number them)
  int tagArea(std::string_view name) const;  // 1-based position, 0 when missing
  int indexOrd() const;                      // active tag position, 0 = natural order
  std::string orderTagName() const;          // "" in natural order
  void setOrder(int position);               // 0 selects natural order
  void setOrder(std::string_view tagName);   // "" selects natural order
  bool hasIndexFile() const;
  // Drops all tags from memory and closes the index file (it may then be deleted).
  void closeIndexes();
  // Rebuilds every tag from the records, written as a new file.
  void reindex();
  // Why open() rebuilt the index; empty when it did not.
  const std::string& indexRepair() const;

  // ---- filtering
  void setQuery(const std::string& expression);  // "" removes the query
  const std::string& query() const;
  void setDeletedHidden(bool hidden);  // the environment's deleted setting
  bool deletedHidden() const;
  // Evaluates an expression on the current record.
  Value evaluate(const std::string& expression) const;
  // Parses an expression against this table's fields once, for evaluating
  // it on many records.
  Expression compile(const std::string& expression) const;
  Value evaluate(const Expression& expression) const;

  // ---- maintenance
  // Removes records carrying the deletion mark; the others keep their order.
  void pack();
  // Writes pending index changes now.
  void flush();
  // While bulk mode is on, changed index pages are kept in memory (and the
  // index stays marked as changing) until flush() or close() (for large
  // imports); otherwise they are written after every change.
  void setBulkMode(bool on);
  // Verifies every tag of the index against the records: its tree, and that
  // it holds exactly the records its condition selects, each with its key.
  // Returns the problems found (empty when all is well).
  std::vector<std::string> verifyIndex() const;
  // verifyIndex() plus every record's deletion mark and memos.
  std::vector<std::string> check() const;

 private:
  explicit Table(std::unique_ptr<TableImpl> impl);
  std::unique_ptr<TableImpl> impl_;
};

}  // namespace qvx::xbase
