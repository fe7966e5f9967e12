#pragma once
// The bulk deletion behind the fax log cleanup utility, plain C++ over a table.
#include <filesystem>
#include <string>

namespace qvx::xbase {
class Table;
}

namespace qvx::faxlog {

struct TDeleteWhereResult {
  int deleted = 0;
  std::string error;  // the engine's complaint when it stopped early
};

// Marks deleted every record (in natural order, deleted ones included in the
// walk) for which the expression is true and that is not yet marked; a
// received record loses its fax file too. Restores the deleted setting, the
// order and the current record afterwards (errors there are ignored).
// Records deleted before an expression error stay deleted.
TDeleteWhereResult DeleteWhere(xbase::Table& table, const std::string& expression, bool received,
                               const std::filesystem::path& receiveDirectory);

}  // namespace qvx::faxlog
