#pragma once
// Small pieces the setup windows share.
#include <QString>
#include <memory>

class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qvx {

class TQvxComPort;

// The program's main window when it shows, else null.
QWidget* MainWindow();
// Centres a dialog over the main window (or the screen) before it shows.
void CentreDialog(QWidget* dialog);
// A fixed-size dialog with a title bar and no border icons.
void MakeFixedDialog(QDialog* dialog);
// F1 opens the window's help page.
void AddHelpKey(QWidget* window, int helpContext);
// The large bold number in front of a numbered question ("1.").
QLabel* QuestionNumber(const QString& number, QWidget* parent);
// A bold heading label.
QLabel* BoldLabel(const QString& text, QWidget* parent);
// The "Ok" of the modem windows (object name "OkButton"), centred at the
// bottom of the layout and hidden until their work has ended.
QPushButton* AddHiddenOkButton(QDialog* dialog, QVBoxLayout* layout);
// A word-wrapped label.
QLabel* WrappedLabel(const QString& text, QWidget* parent);
// The program's texts break lines with CR (and CR LF); Qt's labels with LF.
QString Lines(const std::string& text);
// A serial port for the modem windows, set up as the send window's: opened
// and closed by the windows themselves.
std::unique_ptr<TQvxComPort> MakeSetupPort(int portNumber);

}  // namespace qvx
