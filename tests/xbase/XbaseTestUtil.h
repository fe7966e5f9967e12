#pragma once
// Shared by the table engine tests: the foreign fixture tables copied into
// a writable directory, and a small outgoing-fax style table.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "xbase/Table.h"

namespace qvx::test {

// Copies the foreign fixture files (QVX*.DBF/CDX/FPT) into dir, writable.
void copyForeignTables(const std::filesystem::path& dir);
std::filesystem::path foreignFixtureDir();

// The outgoing fax fields (SUBJECT ... RTFDOC).
std::vector<xbase::FieldDef> faxFields();

// Record numbers in the order the table visits them now.
std::vector<uint32_t> walk(xbase::Table& table);

}  // namespace qvx::test
