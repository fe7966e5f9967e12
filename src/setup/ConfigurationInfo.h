#pragma once
// The configuration report window: the report's lines (diag/
// ConfigurationReport.h) in a read-only text, "Copy to Clipboard" and
// "Save As..." (CR LF line ends).
#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace qvx {

class TConfigurationInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TConfigurationInfo(const std::vector<std::string>& lines, QWidget* parent = nullptr);

  QPlainTextEdit* memo() const { return Memo1; }
  void CopyToClipboardClick();
  // Asks for a file name in the program directory, then saves there.
  void SaveAsClick();
  // Writes the report to the file and says so (or why it could not).
  void SaveTo(const QString& file);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::vector<std::string> lines_;
  QPlainTextEdit* Memo1;
};

// Builds the report for this process and shows it modally (the main
// window's "Configuration Information").
void ShowConfigurationInfo(QWidget* parent);

}  // namespace qvx
