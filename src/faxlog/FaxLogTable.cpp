/*
 * Wraps one xBase log table, a DBF and its CDX index in a given directory, with a layout chosen by
 * LogTable. Opening creates a missing DBF and sets a damaged or inconsistent index aside. It then
 * rebuilds that index's tags and applies the order, deleted-record hiding and the view query. Most
 * failures are caught and kept in `lastError_`; table() throws when the table is closed.
 * displayText adds the calculated fields ISDELETED and SENTYESNO.
 */
#include "faxlog/FaxLogTable.h"

#include "xbase/Expression.h"

namespace qvx::faxlog {
namespace fs = std::filesystem;
using xbase::Table;
using xbase::XbaseError;

FaxLogTable::FaxLogTable(LogTable which, fs::path directory)
    : layout_(logTableLayout(which)), directory_(std::move(directory)) {}

FaxLogTable::~FaxLogTable() { close(); }

fs::path FaxLogTable::dbfPath() const { return directory_ / layout_.fileName; }
fs::path FaxLogTable::cdxPath() const {
  std::string name = layout_.fileName;
  // The index name is the DBF name with its last three characters replaced by "CDX", for example
  // "FAX.DBF" gives "FAX.CDX".
  return directory_ / (name.substr(0, name.size() - 3) + "CDX");
}

bool FaxLogTable::make() {
  try {
    Table::create(dbfPath(), layout_.fields);
  } catch (const std::exception& e) {
    lastError_ = e.what();
  }
  // Success is judged by the file's existence, so `lastError_` may be set even when this returns
  // true.
  return fs::exists(dbfPath());
}

bool FaxLogTable::open() { return openTable(true); }

void FaxLogTable::setIndexAside(const std::string& problem) {
  // The index is renamed to its own name plus ".bad". If the rename fails, it is deleted instead.
  // The repair notes the problem and the kept path, which is empty when the file was deleted.
  fs::path bad(cdxPath().string() + ".bad");
  std::error_code ec;
  fs::rename(cdxPath(), bad, ec);
  bool kept = !ec;
  if (!kept) fs::remove(cdxPath(), ec);  // it must not stand in the way of the new one
  indexRepair_ = IndexRepair{problem, kept ? bad : fs::path()};
}

bool FaxLogTable::openTable(bool checkIndex) {
  close();
  lastError_.clear();
  indexRepair_.reset();
  if (!fs::exists(dbfPath()) && !make()) return false;
  // The index is derived data: a damaged one is set aside and made again.
  std::vector<xbase::TagInfo> remake;
  try {
    table_ = Table::open(dbfPath());
  } catch (const xbase::IndexDamagedError& e) {
    setIndexAside(e.what());
    // The tags to rebuild come from the layout's rebuildTags, each with kTagCondition.
    for (const TagLayout& tag : layout_.rebuildTags) remake.push_back({tag.name, tag.keyExpression, kTagCondition, tag.descending});
    try {
      // Retried with the damaged index moved away; a second failure ends the open.
      table_ = Table::open(dbfPath());
    } catch (const std::exception& again) {
      lastError_ = again.what();
      return false;
    }
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return false;
  }
  // A repair the table reports itself replaces any note set above.
  if (!table_->indexRepair().empty()) indexRepair_ = IndexRepair{table_->indexRepair(), {}};
  // From here on the table is open; later failures do not undo that.
  try {
    // Verification runs only when asked and when the index was not already set aside; closeAndOpen
    // skips it.
    if (checkIndex && remake.empty()) {
      std::vector<std::string> problems = table_->verifyIndex();
      if (!problems.empty()) {
        // The tag definitions are copied before the indexes close, so the rebuild uses the same
        // keys and conditions.
        remake = table_->tags();
        table_->closeIndexes();
        setIndexAside(problems.front());
      }
    }
    for (const xbase::TagInfo& tag : remake) table_->indexTag(tag.name, tag.keyExpression, tag.descending, tag.forExpression);
    if (!remake.empty() && table_->tagArea(layout_.dateTag)) table_->setOrder(layout_.dateTag);
    // With no tags or no CDX file, the layout's first-open tags are created.
    if (table_->tags().empty() || !fs::exists(cdxPath())) {
      for (const TagLayout& tag : layout_.firstOpenTags) table_->indexTag(tag.name, tag.keyExpression, tag.descending, kTagCondition);
    }
    if (layout_.which == LogTable::Cover || layout_.which == LogTable::PhoneBook) table_->setOrder(layout_.dateTag);
    table_->setDeletedHidden(true);
    table_->setQuery(kViewQuery);
    table_->first();
  } catch (const std::exception& e) {
    lastError_ = e.what();
  }
  // Returns true once the table is open, even when a later step failed and left its message in
  // `lastError_`.
  return true;
}

void FaxLogTable::close() {
  if (!table_) return;
  try {
    table_->close();
  } catch (const std::exception& e) {
    lastError_ = e.what();
  }
  table_.reset();
}

void FaxLogTable::closeAndOpen() {
  // The record and order are remembered before closing; 0 and an empty name mean there was no open
  // table.
  uint32_t recno = table_ ? table_->recNo() : 0;
  std::string order = table_ ? table_->orderTagName() : std::string();
  close();
  if (!openTable(false)) return;
  try {
    if (!order.empty() && table_->tagArea(order)) table_->setOrder(order);
    if (recno) table_->go(recno);
  } catch (const std::exception&) {
    // The remembered record may be gone; the table stays at its first record.
  }
}

Table& FaxLogTable::table() {
  if (!table_) throw XbaseError("the table " + layout_.fileName + " is not open");
  return *table_;
}

const Table& FaxLogTable::table() const {
  if (!table_) throw XbaseError("the table " + layout_.fileName + " is not open");
  return *table_;
}

bool FaxLogTable::isCalculated(std::string_view field) const {
  std::string upper = xbase::upperAscii(field);
  // ISDELETED is calculated only for Outgoing and Received, and SENTYESNO only for Outgoing.
  if (upper == "ISDELETED") return layout_.which == LogTable::Outgoing || layout_.which == LogTable::Received;
  return upper == "SENTYESNO" && layout_.which == LogTable::Outgoing;
}

std::string FaxLogTable::displayText(std::string_view field) const { return displayText(table().recNo(), field); }

std::string FaxLogTable::displayText(uint32_t recno, std::string_view field) const {
  const Table& t = table();
  std::string upper = xbase::upperAscii(field);
  if (isCalculated(upper)) {
    bool yes = upper == "SENTYESNO" ? t.value(recno, "SENT").logical : t.deleted(recno);
    // "No " is padded to three characters like "Yes".
    return yes ? "Yes" : "No ";
  }
  return t.text(recno, field);
}

// False when the table is closed.
bool FaxLogTable::hasTag(std::string_view name) const { return table_ && table_->tagArea(name) != 0; }

}  // namespace qvx::faxlog
