/*
 * Builds a modal, fixed-size about dialog. A logo painted at run time sits on the left, with the
 * name, version text and a fixed label stacked beside it, and an Ok button that accepts the
 * dialog.
 */
#include "app/AboutBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Version.h"

namespace qvx {

namespace {

// The product logo: a sheet of paper leaving a fax machine, drawn at run time.
QPixmap productLogo() {
  // The transparent fill leaves the corners outside the drawn shapes showing the dialog
  // background.
  QPixmap logo(96, 96);
  logo.fill(Qt::transparent);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(30, 60, 120), 2));
  p.setBrush(QColor(245, 245, 250));
  // The sheet spans x 28 to 68 and y 6 to 56. The machine drawn later starts at y 48 and covers
  // its lower edge, so the sheet seems to come out of the slot.
  p.drawRect(28, 6, 40, 50);  // the sheet
  p.setPen(QPen(QColor(120, 120, 140), 2));
  // Draws five ruled lines, at y 16, 23, 30, 37 and 44.
  for (int y = 16; y <= 44; y += 7) p.drawLine(34, y, 62, y);
  p.setPen(QPen(QColor(30, 60, 120), 2));
  p.setBrush(QColor(40, 90, 170));
  p.drawRoundedRect(8, 48, 80, 40, 6, 6);  // the machine
  p.setBrush(QColor(20, 40, 80));
  // The slot runs from y 52 to 57, inside the machine body that spans y 48 to 88.
  p.drawRect(24, 52, 48, 5);  // the slot
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(18);
  p.setFont(f);
  // The text is centred in a box from y 58 to 86, below the slot.
  p.drawText(QRect(8, 58, 80, 28), Qt::AlignCenter, "QVX");
  return logo;
}

}  // namespace

TSplashform::TSplashform(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About Quorvex");
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);

  auto* logo = new QLabel(this);
  logo->setPixmap(productLogo());
  auto* name = new QLabel("<b><big>Quorvex</big></b>", this);
  auto* version = new QLabel(QString("Version ") + kVersionText, this);
  auto* bits = new QLabel("32-bit version", this);
  auto* ok = new QPushButton("Ok", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* texts = new QVBoxLayout;
  texts->addWidget(name);
  texts->addWidget(version);
  texts->addWidget(bits);
  texts->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(logo);
  top->addSpacing(12);
  top->addLayout(texts);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  // SetFixedSize pins the dialog to its layout's size hint, matching the fixed-size window hint.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace qvx
