#pragma once
// "Rebuild Indexes": a small modal window that runs the rebuild job when it
// is first shown, shows each step's text, then closes itself.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;

namespace qvx {

class TRebuildInd : public QDialog {
  Q_OBJECT
 public:
  // The job reports each step's text through the callback it is given.
  using Job = std::function<void(const std::function<void(const std::string&)>& step)>;

  explicit TRebuildInd(Job job, QWidget* parent = nullptr);

  QLabel* stepLabel() const { return step_; }
  // Every step text shown, in order.
  const QStringList& steps() const { return steps_; }
  // The job's error text when it ended early, else empty.
  const QString& error() const { return error_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void runJob();

  Job job_;
  QLabel* step_;
  QStringList steps_;
  QString error_;
  bool started_ = false;
};

}  // namespace qvx
