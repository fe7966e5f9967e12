#pragma once
// "About Quorvex": logo, version and an Ok button.
#include <QDialog>

namespace qvx {

class TSplashform : public QDialog {
  Q_OBJECT
 public:
  explicit TSplashform(QWidget* parent = nullptr);
};

}  // namespace qvx
