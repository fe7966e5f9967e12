/*
 * Presents the configuration report as read-only monospaced text with OK, copy and save buttons.
 * ShowConfigurationInfo gathers the report from the current screen and print options, then builds
 * the dialog from the report's lines. The dialog keeps its own copy of those lines, so saving
 * writes them as given, while copying takes the text shown in the editor.
 */
#include "setup/ConfigurationInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/ProgramDirectory.h"
#include "diag/ConfigurationReport.h"
#include "setup/SetupWindows.h"
#include "ui/Prompts.h"

namespace qvx {

namespace {
const char* const kCaption = "Configuration Information";
}

TConfigurationInfo::TConfigurationInfo(const std::vector<std::string>& lines, QWidget* parent)
    : QDialog(parent), lines_(lines), Memo1(new QPlainTextEdit(this)) {
  setObjectName("TConfigurationInfo");
  setWindowTitle(kCaption);
  MakeFixedDialog(this);
  auto* note = WrappedLabel(
      "This information helps technical support when you write to them about a problem. Click \"Copy to "
      "Clipboard\" to put it on the clipboard, then paste it into your e-mail program.",
      this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont fixed("Monospace");
  fixed.setStyleHint(QFont::TypeWriter);
  Memo1->setFont(fixed);
  // Tab stops fall every eight space widths, so tab-aligned columns in the report line up in the
  // fixed-width font.
  Memo1->setTabStopDistance(Memo1->fontMetrics().horizontalAdvance(' ') * 8);
  QStringList text;
  for (const std::string& line : lines_) text << QString::fromStdString(line);
  // Lines are joined with bare newlines for display; CR LF endings are applied only when saving.
  Memo1->setPlainText(text.join('\n'));

  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  auto* copy = new QPushButton("Copy to Clipboard", this);
  auto* save = new QPushButton("Save As...", this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(copy, &QPushButton::clicked, this, &TConfigurationInfo::CopyToClipboardClick);
  connect(save, &QPushButton::clicked, this, &TConfigurationInfo::SaveAsClick);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(copy);
  buttons->addWidget(save);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addWidget(Memo1, 1);
  layout->addLayout(buttons);
  resize(720, 540);
}

void TConfigurationInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each showing moves the cursor to the first line of the report and scrolls it into view.
  Memo1->moveCursor(QTextCursor::Start);
  Memo1->ensureCursorVisible();
}

void TConfigurationInfo::CopyToClipboardClick() {
  QApplication::clipboard()->setText(Memo1->toPlainText());
  InformationBox(kCaption, "Information copied to Windows clipboard", this);
}

void TConfigurationInfo::SaveAsClick() {
  QFileDialog dialog(this, "Save As", QString::fromStdString((programDirectory() / "ConfigInfo.txt").string()),
                     "Text files (*.TXT *.txt)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("TXT");
  // Cancelling, or a dialog that returns no file, writes nothing; the default suffix adds TXT only
  // when the typed name has no suffix.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveTo(dialog.selectedFiles().front());
}

void TConfigurationInfo::SaveTo(const QString& file) {
  // An empty error string means the lines were written; anything else is the reason shown to the
  // user.
  const std::string error = SaveLinesCrLf(lines_, file.toStdString());
  if (!error.empty()) {
    InformationBox(kCaption, "The information could not be saved as: " + file + "\r" + QString::fromStdString(error),
                   this);
    return;
  }
  InformationBox(kCaption, "Information was saved as: " + file, this);
}

void ShowConfigurationInfo(QWidget* parent) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TScreenFacts screen;
  // Without a primary screen the facts keep their defaults and the report is still built.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    screen.width = s->size().width();
    screen.height = s->size().height();
    screen.depth = s->depth();
    screen.dpi = qRound(s->logicalDotsPerInch());
  }
  std::vector<std::string> lines;
  try {
    lines = BuildConfigurationReport(CurrentReportInputs(screen, CurrentPrintOptions()));
  } catch (const std::exception& e) {
    // The wait cursor is an application-wide override, so each way out restores it before a modal
    // message or the dialog runs.
    QApplication::restoreOverrideCursor();
    ShowMessage(QString("The configuration information could not be gathered:\r%1").arg(e.what()), parent);
    return;
  }
  TConfigurationInfo window(lines, parent);
  CentreDialog(&window);
  QApplication::restoreOverrideCursor();
  window.exec();
}

}  // namespace qvx
