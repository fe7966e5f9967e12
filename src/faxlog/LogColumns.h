#pragma once
// The columns of the fax log lists: title, field and display width in
// characters (0: the field's own width), and a cell's text. The main window's
// grids, the cleanup utility's grids and `qvxfax log` show these columns.
#include <string>
#include <vector>

namespace qvx::faxlog {

class FaxLogTable;

struct TGridColumn {
  const char* title;
  const char* field;  // a field of the table or a calculated field
  int width;
};

// FaxGrid of the main window (outgoing faxes).
const std::vector<TGridColumn>& FaxGridColumns();
// RecFaxGrid of the main window (received faxes).
const std::vector<TGridColumn>& RecFaxGridColumns();
// The cleanup utility's SendGrid and RecGrid.
const std::vector<TGridColumn>& CleanupSendGridColumns();
const std::vector<TGridColumn>& CleanupRecGridColumns();

}  // namespace qvx::faxlog
