#pragma once
// The problem dialog shown for modem trouble by the send and receive paths:
// the message, "Ok", an optional "Continue", "Technical Help", and an optional
// 30-second automatic close for unattended use.
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace qvx {

class TShowErrorForm : public QDialog {
  Q_OBJECT
 public:
  // The dialog's own result when it closed through "Continue".
  static constexpr int ContinueResult = 2;
  static constexpr int AutoCloseMs = 30000;

  TShowErrorForm(const QString& title, const QString& message, bool withContinue,
                 bool autoClose, QWidget* parent = nullptr);
  ~TShowErrorForm() override;

  // The one dialog open at the moment, or null.
  static TShowErrorForm* current();

  QPlainTextEdit* text() const { return text_; }
  QPushButton* continueButton() const { return continueButton_; }
  QPushButton* helpButton() const { return helpButton_; }
  QTimer* autoCloseTimer() const { return timer_; }
  // True when "Technical Help" closed the dialog and the help is due after it.
  bool helpRequested() const { return helpRequested_; }

  void done(int result) override;

 private:
  void TechHelpClick();

  QPlainTextEdit* text_;
  QPushButton* continueButton_;
  QPushButton* helpButton_;
  QTimer* timer_;
  bool withContinue_ = false;
  bool helpRequested_ = false;
};

// Shows the problem dialog modally, centred; returns true only when the user
// chose "Continue". A request while another problem dialog is open is ignored
// (returns false at once).
bool ShowProblemDialog(const QString& title, const QString& message, bool withContinue,
                       bool autoClose);

}  // namespace qvx
