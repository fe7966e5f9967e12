#pragma once
// The columns of the fax log grids: title, field and display width in
// characters (0: the field's own width).
#include <QString>
#include <vector>

namespace qvx {

struct TGridColumn {
  QString title;
  const char* field;
  int width;
};

// FaxGrid of the main window (outgoing faxes).
const std::vector<TGridColumn>& FaxGridColumns();
// RecFaxGrid of the main window (received faxes).
const std::vector<TGridColumn>& RecFaxGridColumns();
// The cleanup utility's SendGrid and RecGrid.
const std::vector<TGridColumn>& CleanupSendGridColumns();
const std::vector<TGridColumn>& CleanupRecGridColumns();

}  // namespace qvx
