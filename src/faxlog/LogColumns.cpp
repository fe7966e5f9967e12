/*
 * Holds the column lists of the fax log grids. Each list is built once, on first call, as a
 * function-local static and returned by reference, so callers may keep the reference. Titles and
 * fields are string literals, so the const char* members stay valid for the whole program. A width
 * of 0 means the field's own width; for example, DATESENT shows at its 8 characters.
 */
#include "faxlog/LogColumns.h"

namespace qvx::faxlog {

const std::vector<TGridColumn>& FaxGridColumns() {
  static const std::vector<TGridColumn> columns = {
      {"Sent", "SentYesNo", 3},      {"Date Sent", "DATESENT", 0}, {"Time Sent", "TIMESENT", 5},
      {"Recipient", "RECIPIENT", 20}, {"Phone", "PHONE", 15},       {"Pages", "PAGES", 5},
      {"Subject", "SUBJECT", 20},     {"Last Attempt", "LASTRESULT", 35},
  };
  return columns;
}

const std::vector<TGridColumn>& RecFaxGridColumns() {
  static const std::vector<TGridColumn> columns = {
      {"Date Rec'd", "DATEREC", 0}, {"Time Rec'd", "TIMEREC", 5}, {"From", "FROM", 20},
      {"Pages", "PAGES", 0},        {"Notes", "NOTES", 20},       {"Fax File", "FAXFILE", 12},
  };
  return columns;
}

const std::vector<TGridColumn>& CleanupSendGridColumns() {
  static const std::vector<TGridColumn> columns = {
      {"Deleted?", "ISDELETED", 3},   {"Date Sent", "DATESENT", 0}, {"Time Sent", "TIMESENT", 5},
      {"Recipient", "RECIPIENT", 20}, {"Subject", "SUBJECT", 20},   {"Phone", "PHONE", 15},
      {"Last Attempt", "LASTRESULT", 35},
  };
  return columns;
}

const std::vector<TGridColumn>& CleanupRecGridColumns() {
  static const std::vector<TGridColumn> columns = {
      {"Deleted?", "ISDELETED", 3}, {"Date Rec'd", "DATEREC", 0}, {"Time Rec'd", "TIMEREC", 5},
      {"From", "FROM", 20},         {"Pages", "PAGES", 0},        {"Fax File", "FAXFILE", 12},
      {"Notes", "NOTES", 20},
  };
  return columns;
}

}  // namespace qvx::faxlog
