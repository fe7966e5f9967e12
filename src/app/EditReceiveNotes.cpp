/*
 * A fixed-size notes editor for one received fax: the caller fills the Descript label and the
 * Notes line, runs the dialog, and reads Notes back after Accept.
 */
#include "app/EditReceiveNotes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvx {

TEditReceiveNotes::TEditReceiveNotes(QWidget* parent)
    : QDialog(parent), descript_(new QLabel(this)), notes_(new QLineEdit(this)) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);
  setWindowTitle("Received Fax Notes");
  // Caps typed input at kMaxNotes characters, so the text always fits the stored field.
  notes_->setMaxLength(kMaxNotes);
  // Wide enough for about 36 'M' characters in the edit's own font.
  notes_->setMinimumWidth(QFontMetrics(notes_->font()).horizontalAdvance('M') * 36);

  auto* label = new QLabel("Notes", this);
  label->setBuddy(notes_);
  // The & marks give Alt+A for Accept and Alt+L for Cancel.
  auto* accept = new QPushButton("&Accept", this);
  accept->setDefault(true);
  accept->setToolTip("Accept changes made and exit");
  connect(accept, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton("Cance&l", this);
  cancel->setToolTip("Cancel changes made and exit");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(accept);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(descript_);
  layout->addSpacing(6);
  layout->addWidget(label);
  layout->addWidget(notes_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace qvx
