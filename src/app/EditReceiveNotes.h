#pragma once
// "Received Fax Notes": edits the notes of one received fax.
#include <QDialog>

class QLabel;
class QLineEdit;

namespace qvx {

class TEditReceiveNotes : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxNotes = 60;  // width of the NOTES field
  explicit TEditReceiveNotes(QWidget* parent = nullptr);
  QLabel* Descript() const { return descript_; }
  QLineEdit* Notes() const { return notes_; }

 private:
  QLabel* descript_;
  QLineEdit* notes_;
};

}  // namespace qvx
