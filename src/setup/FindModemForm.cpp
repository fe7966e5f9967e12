/*
 * Runs the modem search in a progress window and applies its outcome to setup. On first show, the
 * form hands FindModem a view whose callbacks rewrite one of six port lines or add a line per
 * serial device; then it shows advice and OK. FindModemPort runs that form and restores the
 * caller's port. It then asks whether to switch COM number or to map a responding device behind it
 * through TPendingPortDevice. That choice is applied to the in-memory mapping at once and later
 * saved or dropped.
 */
#include "setup/FindModemForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/PortDevices.h"
#include "help/HelpContexts.h"
#include "settings/Settings.h"
#include "setup/SetupWindows.h"
#include "ui/Prompts.h"

namespace qvx {

TFindModemForm::TFindModemForm(TQvxComPort& port, TSystemRoots roots, QWidget* parent)
    : QDialog(parent), port_(port), roots_(std::move(roots)) {
  setObjectName("TFindModemForm");
  setWindowTitle("Finding Modem...Please wait");
  MakeFixedDialog(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BoldLabel("Communications Ports:", this));
  for (int i = 0; i < 6; ++i) {
    labels_[i] = new QLabel(QString("Com %1:").arg(i + 1), this);
    labels_[i]->setObjectName(QString("Label%1").arg(i + 1));
    labels_[i]->setIndent(16);
    layout->addWidget(labels_[i]);
  }
  devicesTitle_ = BoldLabel("Serial devices of this computer:", this);
  devicesTitle_->hide();
  layout->addWidget(devicesTitle_);
  devicesBox_ = new QVBoxLayout;
  layout->addLayout(devicesBox_);
  Label7 = new QLabel("Testing Communications ports...please wait.", this);
  Label7->setObjectName("Label7");
  Label7->setWordWrap(true);
  Label7->setMinimumWidth(420);
  layout->addSpacing(8);
  layout->addWidget(Label7);
  OkButton = AddHiddenOkButton(this, layout);
  AddHelpKey(this, kHelpFindModem);
}

QLabel* TFindModemForm::deviceLabel(const std::string& device) const {
  for (const auto& [name, label] : deviceLabels_)
    if (name == device) return label;
  return nullptr;
}

void TFindModemForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A zero-delay timer lets the window paint before the blocking search; searched_ stops repeats
  // on later shows.
  if (!searched_) QTimer::singleShot(0, this, &TFindModemForm::FindModem);
}

void TFindModemForm::FindModem() {
  if (searched_) return;
  searched_ = true;
  OkButton->hide();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TFindModemView view;
  view.portCaption = [this](int port, const std::string& caption) {
    // Port numbers reported by the search are 1-based: port 1 writes labels_[0].
    labels_[port - 1]->setText(QString::fromStdString(caption));
    QCoreApplication::processEvents();
  };
  view.deviceResult = [this](const TSerialDevice& d, const std::string& text) {
    QLabel* label = deviceLabel(d.device);
    // The first result for a device creates its line and reveals the devices heading; later
    // results for the same device name rewrite that line.
    if (!label) {
      label = new QLabel(this);
      label->setIndent(16);
      label->setWordWrap(true);
      devicesBox_->addWidget(label);
      deviceLabels_.emplace_back(d.device, label);
      devicesTitle_->show();
    }
    label->setText(QString::fromStdString(d.description() + ": " + text));
    QCoreApplication::processEvents();
  };
  result_ = qvx::FindModem(port_, FindSerialDevices(roots_), view);
  QApplication::restoreOverrideCursor();
  Label7->setText(QString::fromStdString(FindModemAdvice(result_)));
  OkButton->show();
  OkButton->setFocus();
  setWindowTitle("Find Modem");
  adjustSize();
  Beep();
}

void TPendingPortDevice::Set(int portNumber, const std::string& device) {
  choice_ = {portNumber, device};
  std::map<int, std::string> devices = portDevices();
  // Overwrites any device already mapped to that number; other numbers keep their entries.
  devices[portNumber] = device;
  setPortDevices(std::move(devices));
}

void TPendingPortDevice::Save() {
  if (choice_) SavePortDevice(choice_->first, choice_->second);
  choice_.reset();
}

void TPendingPortDevice::Discard() {
  // A reload is needed only when Set has altered the live mapping.
  if (choice_) ReloadPortDevices();
  choice_.reset();
}

int FindModemPort(QWidget* parent, TQvxComPort& port, int selected, TPendingPortDevice& pending,
                  const TSystemRoots& roots) {
  TFindModemResult result;
  {
    TFindModemForm form(port, roots, parent);
    CentreDialog(&form);
    form.exec();
    result = form.result();
  }
  // An item index of -1 (nothing selected) is treated as Com 1; otherwise item 2 means Com 3.
  const int own = selected >= 0 ? selected + 1 : 1;
  // The search moved the port across numbers and devices, so it is put back on the caller's COM
  // number with no device.
  port.SetDevice({});
  port.SetComNumber(own);
  if (result.found != -1) {
    if (result.found != own &&
        AskYesNo("Com Port", QString("Set Com Port to Com %1").arg(result.found), parent))
      return result.found - 1;
    return selected;
  }
  if (const TSerialDevice* d = result.foundDevice()) {
    const QString question =
        QString("A modem answered on %1.\rUse it as Com %2?\r\r(Quorvex keeps this in the [Ports] section of "
                "QVX.INI as COM%2=%3)")
            .arg(QString::fromStdString(d->description()))
            .arg(own)
            .arg(QString::fromStdString(d->stableName()));
    if (AskYesNo("Com Port", question, parent)) {
      pending.Set(own, d->stableName());
      // Returns the item for the caller's own number, item 0 when nothing was selected.
      return own - 1;
    }
  }
  return selected;
}

}  // namespace qvx
