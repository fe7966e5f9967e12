#pragma once
// TPrePrintForm: the print options dialog of the main window and the viewer.
#include <QDialog>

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

  // "Ok": closes with OK unless the last page is below the first while
  // ToPage is enabled (then it beeps and stays open).
  void accept() override;
};

}  // namespace qvx
