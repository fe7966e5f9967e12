#pragma once
// TPrePrintForm: the print options dialog of the main window and the viewer.
#include <QDialog>

#include "settings/PrintOptions.h"

class QCheckBox;
class QSpinBox;

namespace qvx {

class TPrePrintForm : public QDialog {
  Q_OBJECT
 public:
  explicit TPrePrintForm(QWidget* parent = nullptr);

  QSpinBox* FromPage;
  QSpinBox* ToPage;
  QCheckBox* PrintMultiPage;
  QCheckBox* StretchToFit;
  QCheckBox* PrintHeader;
  QCheckBox* PrintFooter;

  // The page fields: first and last, the page count their maximum.
  void SetPageRange(int first, int last, int pageCount);
  // The four check boxes from the print settings, and back (multi-page only
  // while its box is enabled).
  void SetCheckBoxes(const TPrintOptions& options);
  void ReadCheckBoxes(TPrintOptions& options) const;

  // "Ok": closes with OK unless the last page is below the first while
  // ToPage is enabled (then it beeps and stays open).
  void accept() override;
};

}  // namespace qvx
