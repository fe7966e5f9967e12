/*
 * A modal dialog that runs a supplied job once, after it first appears. showEvent schedules runJob
 * through a zero-delay timer. runJob calls the job with a callback that shows and records each
 * step text and lets events run. A std::exception becomes the error text, and the dialog is then
 * accepted so exec returns.
 */
#include "app/RebuildIndexesForm.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace qvx {

TRebuildInd::TRebuildInd(Job job, QWidget* parent)
    : QDialog(parent), job_(std::move(job)), step_(new QLabel(this)) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);
  setWindowTitle("Rebuild Indexes");
  setModal(true);
  auto* wait = new QLabel("Please wait...", this);
  QFont bold = wait->font();
  bold.setBold(true);
  wait->setFont(bold);
  step_->setVisible(false);
  // The width is set from that step text plus 20 pixels, so the fixed-size window keeps its width
  // as the step texts change.
  step_->setMinimumWidth(QFontMetrics(step_->font())
                             .horizontalAdvance("Removing Received FAX records marked for deletion") +
                         20);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 18);
  layout->addWidget(wait);
  layout->addWidget(step_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TRebuildInd::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // started_ keeps a later show from running the job a second time.
  if (started_) return;
  started_ = true;
  // Run once the window is on screen, then close whatever happened.
  QTimer::singleShot(0, this, &TRebuildInd::runJob);
}

void TRebuildInd::runJob() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    job_([this](const std::string& text) {
      step_->setVisible(true);
      step_->setText(QString::fromStdString(text));
      steps_ << step_->text();
      QCoreApplication::processEvents();
    });
  } catch (const std::exception& e) {
    error_ = QString::fromLocal8Bit(e.what());
  }
  QApplication::restoreOverrideCursor();
  // The dialog is accepted even when the job threw; callers read error() to tell the cases apart.
  accept();
}

}  // namespace qvx
