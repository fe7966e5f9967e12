#pragma once
// One running Quorvex per data directory: a lock file marks the first
// instance, and a local socket lets a second start ask it to come to the front.
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QWidget;

namespace qvx {

class TJustOne : public QObject {
  Q_OBJECT
 public:
  // Takes the lock for the given data directory (no window exists yet).
  explicit TJustOne(const QString& dataDirectory);
  ~TJustOne() override;

  bool isSecondInstance() const { return second_; }
  // Second instance: asks the first to raise its window. Returns true when
  // the first one answered.
  bool raiseFirstInstance(int timeoutMs = 3000);
  // First instance: raise the window whenever a later start asks for it.
  void listen(QWidget* window);

  // The name of the lock and of the local server, derived from the directory.
  static QString keyFor(const QString& dataDirectory);

 signals:
  void raiseRequested();

 private:
  QString key_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
  bool second_ = false;
};

// Restores a minimised window and brings it to the front.
void RaiseWindow(QWidget* window);

}  // namespace qvx
