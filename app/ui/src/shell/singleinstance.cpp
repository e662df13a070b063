// The single-instance socket (see singleinstance.h).

#include "shell/singleinstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include "shell/shelllog.h"
#include "orb/modelqueue.h"

namespace orbui {

namespace singleinstance_impl {

void InstanceLog(const QString& text) { shellLog(text.toStdString()); }

// A folder of ours with no access for anybody else, made (0700) when
// missing. Links are not followed.
bool PrivateFolder(const std::string& path, QString* why) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = QStringLiteral("cannot make %1: %2").arg(QString::fromStdString(path), QString::fromUtf8(std::strerror(errno)));
    return false;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    *why = QStringLiteral("cannot read %1: %2").arg(QString::fromStdString(path), QString::fromUtf8(std::strerror(errno)));
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
    *why = QStringLiteral("%1 is not a folder of this user").arg(QString::fromStdString(path));
    return false;
  }
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) {
    *why = QStringLiteral("%1 is open to others").arg(QString::fromStdString(path));
    return false;
  }
  return true;
}

// What the running program is told for each message.
constexpr int kReplyWaitSteps = 8;

}  // namespace singleinstance_impl

using namespace singleinstance_impl;

QString SingleInstance::socketFolder(QString* why) {
  QString ignored;
  if (why == nullptr) why = &ignored;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder;
  if (runtime != nullptr && runtime[0] == '/') {
    folder = std::string(runtime) + "/orb";
  } else {
    folder = "/tmp/orb-" + std::to_string(getuid());
  }
  if (!PrivateFolder(folder, why)) return {};
  return QString::fromStdString(folder);
}

QString SingleInstance::defaultSocketPath(QString* why) {
  const QString folder = socketFolder(why);
  return folder.isEmpty() ? QString() : folder + QStringLiteral("/instance");
}

std::optional<uid_t> SingleInstance::peerUidOf(qintptr fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) {
    return std::nullopt;
  }
  return cred.uid;
}

bool SingleInstance::peerMayTalk(qintptr fd, const PeerUidSource& source, uid_t self) {
  const std::optional<uid_t> uid = source ? source(fd) : peerUidOf(fd);
  return uid.has_value() && *uid == self;
}

SingleInstance::SingleInstance(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

SingleInstance::~SingleInstance() {
  if (server_ != nullptr) server_->close();
}

QLocalServer* SingleInstance::server() const { return server_; }

SingleInstance::HandOver SingleInstance::handOver(const QString& path, const InstanceMessage& message, int timeoutMs,
                                                  std::string* reply, std::string* why) {
  const auto refused = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return HandOver::kRefused;
  };
  if (path.isEmpty()) return HandOver::kNobodyListens;
  const std::optional<std::string> bytes = encodeInstanceMessage(message);
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeoutMs)) return HandOver::kNobodyListens;
  if (!bytes.has_value()) {
    // Nothing that may be sent: the running program is there all the same,
    // and this start ends without its link.
    socket.disconnectFromServer();
    return refused(instanceMessageProblem(message));
  }
  socket.write(bytes->data(), static_cast<qint64>(bytes->size()));
  if (!socket.waitForBytesWritten(timeoutMs)) return refused("the running program did not take the message");
  QByteArray answer;
  for (int i = 0; i < kReplyWaitSteps && !answer.contains('\n'); ++i) {
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs / kReplyWaitSteps + 1)) {
      if (socket.state() != QLocalSocket::ConnectedState) break;
      continue;
    }
    answer += socket.read(64);
    if (answer.size() > 64) break;
  }
  if (reply != nullptr) *reply = answer.toStdString();
  socket.disconnectFromServer();
  if (answer.toStdString() != kInstanceReplyOk) {
    return refused(answer.isEmpty() ? "the running program gave no answer" : "the running program refused the message");
  }
  return HandOver::kTaken;
}

SingleInstance::Claim SingleInstance::claim(const InstanceMessage& message, std::string* why) {
  std::string reply;
  std::string reason;
  switch (handOver(path_, message, kHandOverWaitMs, &reply, &reason)) {
    case HandOver::kTaken:
      InstanceLog(QStringLiteral("orb runs already: message handed over"));
      return Claim::kHandedOver;
    case HandOver::kRefused:
      InstanceLog(QStringLiteral("orb runs already, but the message was not handed over: %1")
                      .arg(QString::fromStdString(reason)));
      if (why != nullptr) *why = reason;
      return Claim::kRefused;
    case HandOver::kNobodyListens:
      break;
  }
  QString failure;
  if (listen(&failure)) return Claim::kPrimary;
  InstanceLog(QStringLiteral("single instance off: %1").arg(failure));
  return Claim::kAlone;
}

bool SingleInstance::listen(QString* why) {
  if (path_.isEmpty()) {
    *why = QStringLiteral("no private folder for the socket");
    return false;
  }
  // A socket file nobody answers on is left from a run that ended.
  QLocalServer::removeServer(path_);
  delete server_;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->setMaxPendingConnections(8);
  if (!server_->listen(path_)) {
    *why = QStringLiteral("cannot listen on %1: %2").arg(path_, server_->errorString());
    delete server_;
    server_ = nullptr;
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
  return true;
}

bool SingleInstance::listening() const { return server_ != nullptr && server_->isListening(); }

void SingleInstance::refuse(QLocalSocket* socket, const QString& why) {
  InstanceLog(QStringLiteral("single instance: connection refused: %1").arg(why));
  if (socket->state() == QLocalSocket::ConnectedState) {
    socket->write(kInstanceReplyRefused.data(), static_cast<qint64>(kInstanceReplyRefused.size()));
    socket->flush();
  }
  socket->disconnectFromServer();
  socket->deleteLater();
  emit connectionRefused(why);
}

void SingleInstance::onNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!peerMayTalk(socket->socketDescriptor(), peerUid_, getuid())) {
      socket->abort();
      socket->deleteLater();
      InstanceLog(QStringLiteral("single instance: connection refused: peer of another user"));
      emit connectionRefused(QStringLiteral("peer of another user"));
      continue;
    }
    QPointer<QLocalSocket> weak(socket);
    // Dropped when it stays silent; the handle lives as long as the socket.
    QPointer<SingleInstance> self(this);
    auto idle = orb::MainTimer::once(std::chrono::milliseconds(kIdleMs), [self, weak] {
      if (self != nullptr && weak != nullptr && !weak->property("orbMessageDone").toBool()) {
        self->refuse(weak, QStringLiteral("no message within %1 ms").arg(kIdleMs));
      }
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, socket, [idle] { idle->cancel(); });
    if (socket->bytesAvailable() > 0) onReadyRead(socket);
  }
}

void SingleInstance::onReadyRead(QLocalSocket* socket) {
  if (socket->property("orbMessageDone").toBool()) {
    socket->readAll();
    return;
  }
  QByteArray buffer = socket->property("orbBuffer").toByteArray();
  const qint64 room = static_cast<qint64>(kMaxInstanceMessageBytes) + 1 - buffer.size();
  buffer += socket->read(room);
  if (buffer.size() > static_cast<qsizetype>(kMaxInstanceMessageBytes)) {
    socket->setProperty("orbMessageDone", true);
    refuse(socket, QStringLiteral("message longer than 4096 bytes"));
    return;
  }
  const qsizetype newline = buffer.indexOf('\n');
  if (newline < 0) {
    socket->setProperty("orbBuffer", buffer);
    return;
  }
  socket->setProperty("orbMessageDone", true);
  socket->setProperty("orbBuffer", QByteArray());
  if (newline != buffer.size() - 1 || socket->bytesAvailable() > 0) {
    refuse(socket, QStringLiteral("more than one message"));
    return;
  }
  const std::optional<InstanceMessage> message =
      parseInstanceMessage(std::string_view(buffer.constData(), static_cast<size_t>(buffer.size())));
  if (!message.has_value()) {
    refuse(socket, QStringLiteral("not a message of this program"));
    return;
  }
  socket->write(kInstanceReplyOk.data(), static_cast<qint64>(kInstanceReplyOk.size()));
  socket->flush();
  socket->disconnectFromServer();
  if (message->kind == InstanceMessage::Kind::kOpen) {
    emit openLinkRequested(QString::fromStdString(message->link));
  } else {
    emit reopenRequested();
  }
}

}  // namespace orbui

#include "moc_singleinstance.cpp"
