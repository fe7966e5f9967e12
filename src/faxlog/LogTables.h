#pragma once
// The four fax log tables: their files, fields in file order, index tags
// (first-open and rebuild sets) and the texts of the Rebuild Indexes job.
#include <string>
#include <vector>

#include "xbase/FieldDef.h"

namespace qvx::faxlog {

enum class LogTable { Outgoing, Received, PhoneBook, Cover };

struct TagLayout {
  std::string name;
  std::string keyExpression;
  bool descending = false;
};

struct LogTableLayout {
  LogTable which;
  std::string fileName;                   // "QVX.DBF", ...
  std::vector<xbase::FieldDef> fields;    // in file order
  std::vector<TagLayout> firstOpenTags;     // made when the .CDX is missing
  std::vector<TagLayout> rebuildTags;       // made by Rebuild Indexes, in order
  std::string dateTag;                    // active order: "DATESENT", "DATETIME", "NAME", "DESCRIPT"
  std::string removingText;               // Rebuild Indexes step texts
  std::string rebuildingText;
};

// Every tag carries this condition.
inline constexpr const char* kTagCondition = ".not. deleted()";
// The query applied after every open.
inline constexpr const char* kViewQuery = ".not. deleted()";
// The tag whose presence marks rebuilt indexes.
inline constexpr const char* kRebuiltMarkTag = "DATEND";

const LogTableLayout& logTableLayout(LogTable which);

}  // namespace qvx::faxlog
