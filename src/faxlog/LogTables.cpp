/*
 * Defines the four log table layouts once, as a function-local static array filled by one builder
 * per table, and hands them out by reference. The array's order must match the LogTable
 * enumerators, because logTableLayout indexes it with the enum's integer value. Each builder sets
 * the file name, the fields in file order, the tags made on first open and by Rebuild Indexes, the
 * tag used as the active order, and the step texts.
 */
#include "faxlog/LogTables.h"

namespace qvx::faxlog {
namespace {

using xbase::FieldDef;
using xbase::FieldType;

// Builds a Character field of the given width, with the last two FieldDef members left 0.
FieldDef c(const char* name, int width) { return {name, FieldType::Character, width, 0, 0}; }
FieldDef typed(const char* name, FieldType type, int width) { return {name, type, width, 0, 0}; }

LogTableLayout outgoing() {
  LogTableLayout s;
  s.which = LogTable::Outgoing;
  s.fileName = "QVX.DBF";
  s.fields = {c("SUBJECT", 50),
              typed("SENT", FieldType::Logical, 1),
              typed("DATESENT", FieldType::Date, 8),
              c("TIMESENT", 5),
              c("RECIPIENT", 35),
              c("PHONE", 25),
              typed("PAGES", FieldType::Numeric, 2),
              c("LASTRESULT", 100),
              typed("RTFCOVER", FieldType::Memo, 10),
              typed("RTFDOC", FieldType::Memo, 10)};
  // DTOS gives an 8-digit yyyymmdd string and TIMESENT adds "hh:mm". The key therefore sorts by
  // date, then time, and the true flag makes the order descending.
  s.firstOpenTags = {{"DATESENT", "DTOS(DATESENT)+TIMESENT", true}};
  // Only this rebuild set has DATEND, which is kRebuiltMarkTag. needsReindex looks for that tag,
  // so a table with only the first-open tags is reported as needing a rebuild.
  s.rebuildTags = {{"DATESENT", "datesent", true},
                   {"DATEND", "DTOS(DATESENT)+TIMESENT", false},
                   {"SUBJECT", "UPPER(SUBJECT)", false},
                   {"RECIPIENT", "UPPER(RECIPIENT)", false}};
  s.dateTag = "DATESENT";
  s.removingText = "Removing FAX file records marked for deletion";
  s.rebuildingText = "Rebuilding FAX file indexes";
  return s;
}

LogTableLayout received() {
  LogTableLayout s;
  s.which = LogTable::Received;
  s.fileName = "QVXREC.DBF";
  s.fields = {typed("DATEREC", FieldType::Date, 8), c("TIMEREC", 5), c("FROM", 20),
              typed("PAGES", FieldType::Numeric, 2), c("FAXFILE", 12), c("NOTES", 60)};
  s.firstOpenTags = {{"DATETIME", "DTOS(DATEREC)+TIMEREC", true}};
  s.rebuildTags = {{"DATETIME", "DTOS(DATEREC)+TIMEREC", true},
                   {"DATEND", "DTOS(DATEREC)+TIMEREC", false},
                   {"FROM", "UPPER(FROM)", true}};
  s.dateTag = "DATETIME";
  s.removingText = "Removing Received FAX records marked for deletion";
  s.rebuildingText = "Rebuilding Received FAX indexes";
  return s;
}

LogTableLayout phoneBook() {
  LogTableLayout s;
  s.which = LogTable::PhoneBook;
  s.fileName = "QVXPB.DBF";
  s.fields = {c("NAME", 35), c("PHONE", 25)};
  s.firstOpenTags = {{"NAME", "UPPER(NAME)", false}};
  // The phone book and cover tables rebuild exactly their first-open tags, so they never gain
  // DATEND. needsReindex checks only the outgoing and received tables.
  s.rebuildTags = s.firstOpenTags;
  s.dateTag = "NAME";
  s.removingText = "Removing PHONE file records marked for deletion";
  s.rebuildingText = "Rebuilding PHONE file indexes";
  return s;
}

LogTableLayout cover() {
  LogTableLayout s;
  s.which = LogTable::Cover;
  s.fileName = "QVXCOV.DBF";
  s.fields = {c("DESCRIPT", 35), typed("COVER", FieldType::Memo, 10)};
  s.firstOpenTags = {{"DESCRIPT", "DESCRIPT", false}};
  s.rebuildTags = s.firstOpenTags;
  s.dateTag = "DESCRIPT";
  s.removingText = "Removing COVER file records marked for deletion";
  s.rebuildingText = "Rebuilding COVER file indexes";
  return s;
}

}  // namespace

const LogTableLayout& logTableLayout(LogTable which) {
  // Indexed by the enumerator's value, Outgoing 0 through Cover 3, so only those four values are
  // valid.
  static const LogTableLayout layouts[] = {outgoing(), received(), phoneBook(), cover()};
  return layouts[static_cast<int>(which)];
}

}  // namespace qvx::faxlog
