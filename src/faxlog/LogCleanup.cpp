/*
 * Marks matching log records deleted in one pass over the table, and removes received fax files
 * along with them. It leaves the table's order, its hidden-deleted setting and its position as
 * they were.
 */
#include "faxlog/LogCleanup.h"

#include "faxlog/FaxRecords.h"
#include "xbase/Table.h"

namespace qvx::faxlog {

TDeleteWhereResult DeleteWhere(xbase::Table& table, const std::string& expression, bool received,
                               const std::filesystem::path& receiveDirectory) {
  TDeleteWhereResult result;
  const uint32_t current = table.recNo();
  const std::string order = table.orderTagName();
  const bool hidden = table.deletedHidden();
  // With no order and deleted records visible, the walk visits every physical record once in
  // natural order. Marking a record then does not take it out of the walk, as a tag with the
  // ".not. deleted()" condition would.
  table.setOrder(0);
  table.setDeletedHidden(false);
  try {
    for (bool ok = table.first(); ok && !table.eof(); ok = table.next()) {
      const xbase::Value v = table.evaluate(expression);
      if (v.type != xbase::ValueType::Logical)
        throw xbase::XbaseError("The condition " + expression + " is not true or false");
      // Skipping records that are already marked keeps the count to new marks only and avoids a
      // second file removal.
      if (v.logical && !table.deleted()) {
        DeleteFaxRecord(table, received, receiveDirectory);
        ++result.deleted;
      }
    }
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  try {
    table.setDeletedHidden(hidden);
    table.setOrder(order);
    // A saved record number of 0 is not restored.
    if (current > 0) table.go(current);
  } catch (const std::exception&) {
  }
  return result;
}

}  // namespace qvx::faxlog
