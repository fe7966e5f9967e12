#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>
#include <unistd.h>

namespace qvx {

namespace {
constexpr char kRaiseRequest[] = "raise\n";
}

QString TJustOne::keyFor(const QString& dataDirectory) {
  const QString canonical = QDir(dataDirectory).canonicalPath().isEmpty()
                                ? QDir(dataDirectory).absolutePath()
                                : QDir(dataDirectory).canonicalPath();
  const QByteArray hash =
      QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  return QString("quorvex-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

TJustOne::TJustOne(const QString& dataDirectory) : key_(keyFor(dataDirectory)) {
  lock_ = std::make_unique<QLockFile>(QDir::temp().filePath(key_ + ".lock"));
  lock_->setStaleLockTime(0);  // only a lock of a dead process is stale
  // A lock that cannot be taken for another reason than a live owner counts
  // as the first instance, so a broken temp directory never stops the program.
  if (!lock_->tryLock(0)) second_ = lock_->error() == QLockFile::LockFailedError;
}

TJustOne::~TJustOne() {
  if (server_) server_->close();
  if (!second_) lock_->unlock();
}

bool TJustOne::raiseFirstInstance(int timeoutMs) {
  // The first instance may still be starting: retry until it listens.
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(key_);
    if (socket.waitForConnected(200)) {
      socket.write(kRaiseRequest);
      bool sent = socket.waitForBytesWritten(1000);
      socket.waitForReadyRead(1000);  // the first answers once it has raised
      socket.disconnectFromServer();
      return sent;
    }
    QThread::msleep(100);
  }
  return false;
}

void TJustOne::listen(QWidget* window) {
  if (second_ || server_) return;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(key_);  // a socket left by a crashed first instance
  server_->listen(key_);
  connect(server_, &QLocalServer::newConnection, this, [this, window] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket, window] {
        if (!socket->readAll().contains("raise")) return;
        RaiseWindow(window);
        emit raiseRequested();
        socket->write("ok\n");
      });
    }
  });
}

void RaiseWindow(QWidget* window) {
  if (!window) return;
  if (window->isMinimized())
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace qvx
