/*
 * Detects outgoing or received tables whose indexes lack the rebuild tag set, and runs the Rebuild
 * Indexes job over all four tables. In each table's turn the index file is deleted, the table is
 * packed, the rebuild tags are created and the first is made active. Progress texts go to an
 * optional callback. The first exception from any turn ends the job, with its message in
 * RebuildResult.error.
 */
#include "faxlog/RebuildIndexes.h"

namespace qvx::faxlog {
namespace fs = std::filesystem;

bool needsReindex(const FaxLogTable& outgoing, const FaxLogTable& received) {
  return !outgoing.hasTag(kRebuiltMarkTag) || !received.hasTag(kRebuiltMarkTag);
}

namespace {

// One table's turn: drop the index file, pack, make the rebuild tags.
void rebuildOne(FaxLogTable& log, const std::function<void(const std::string&)>& step) {
  const LogTableLayout& layout = log.layout();
  xbase::Table& table = log.table();
  (void)table.indexOrd();
  fs::path cdx = log.cdxPath();
  bool outgoing = layout.which == LogTable::Outgoing;
  // The outgoing table reports its removing text before the index is dropped, and the others
  // report it after. In both cases it comes before the pack.
  if (outgoing) step(layout.removingText);
  // Closing the indexes first means the file is not in use by the table when it is removed.
  table.closeIndexes();
  // A missing file is not an error. A failed removal throws, which ends the whole job in
  // rebuildIndexes.
  fs::remove(cdx);
  if (!outgoing) step(layout.removingText);
  try {
    table.pack();
  } catch (const std::exception&) {
    try {
      table.pack();
    } catch (const std::exception&) {
      // A second failure is passed over: the records stay, the tags are still made.
    }
  }
  step(layout.rebuildingText);
  // Each tag carries the ".not. deleted()" condition.
  for (const TagLayout& tag : layout.rebuildTags) table.indexTag(tag.name, tag.keyExpression, tag.descending, kTagCondition);
  table.setOrder(layout.rebuildTags.front().name);
}

}  // namespace

RebuildResult rebuildIndexes(FaxLogTable& outgoing, FaxLogTable& received, const fs::path& directory,
                             const std::function<void(const std::string&)>& step) {
  RebuildResult result;
  auto report = [&](const std::string& text) {
    // step may be empty, and this guard lets rebuildOne call report without checking.
    if (step) step(text);
  };
  try {
    rebuildOne(outgoing, report);
    rebuildOne(received, report);
    {
      // The inner scope destroys the phone book table before the cover table is opened.
      FaxLogTable phone(LogTable::PhoneBook, directory);
      if (phone.open()) {
        rebuildOne(phone, report);
        phone.close();
      }
    }
    FaxLogTable cover(LogTable::Cover, directory);
    if (!cover.open()) {
      result.error = "the cover sheet table cannot be opened: " + cover.lastError();
      return result;
    }
    rebuildOne(cover, report);
    cover.close();
    result.completed = true;
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

}  // namespace qvx::faxlog
