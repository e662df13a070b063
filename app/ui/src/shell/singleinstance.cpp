// The single-instance socket (see singleinstance.h).

#include "shell/singleinstance.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <QByteArray>
#include <QPointer>
#include <QSocketNotifier>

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

// The reply is waited for in this many steps of the hand-over's bound.
constexpr int kReplyWaitSteps = 8;
// New connections the kernel queues before the event loop takes them.
constexpr int kListenBacklog = 50;

// The socket's address for a path; none when the path does not fit.
std::optional<sockaddr_un> SocketAddress(const QString& path) {
  const QByteArray bytes = path.toLocal8Bit();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
  return address;
}

timeval TimevalOf(int ms) {
  if (ms < 1) ms = 1;
  return timeval{ms / 1000, (ms % 1000) * 1000};
}

// A descriptor closed when it goes.
struct Fd {
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

// Every byte written within timeoutMs in all (0: what the socket takes at
// once).
bool SendAll(int fd, std::string_view bytes, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
  }
  return true;
}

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

// One connection on the listening socket: its descriptor, watched for
// bytes, the message read so far, and the timer that drops it when it stays
// silent. A child of the instance; it closes its descriptor when it goes.
class SingleInstance::Connection : public QObject {
 public:
  Connection(int fd, QObject* parent) : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read, this) {}
  ~Connection() override { close(); }

  int fd() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  QSocketNotifier& notifier() { return notifier_; }
  QByteArray buffer;
  bool done = false;
  std::shared_ptr<orb::MainTimer> idle;

  // The reply, as far as the socket takes it at once (a few bytes, on a
  // socket nobody has written to): the peer waits for it.
  void reply(std::string_view text) {
    if (fd_ >= 0) (void)SendAll(fd_, text, 0);
  }
  // Bytes that are there to be read now.
  int pending() const {
    int n = 0;
    return fd_ >= 0 && ::ioctl(fd_, FIONREAD, &n) == 0 ? n : 0;
  }
  void close() {
    notifier_.setEnabled(false);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closed, then gone once the event loop comes back.
  void end() {
    close();
    idle.reset();
    deleteLater();
  }

 private:
  int fd_;
  QSocketNotifier notifier_;
};

SingleInstance::SingleInstance(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

SingleInstance::~SingleInstance() { close(); }

int SingleInstance::connectionCount() const {
  int n = 0;
  for (const QObject* child : children()) {
    const auto* c = dynamic_cast<const Connection*>(child);
    n += c != nullptr && c->open() ? 1 : 0;
  }
  return n;
}

SingleInstance::HandOver SingleInstance::handOver(const QString& path, const InstanceMessage& message, int timeoutMs,
                                                  std::string* reply, std::string* why) {
  const auto refused = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return HandOver::kRefused;
  };
  if (path.isEmpty()) return HandOver::kNobodyListens;
  const std::optional<std::string> bytes = encodeInstanceMessage(message);
  const std::optional<sockaddr_un> address = SocketAddress(path);
  if (!address.has_value()) return HandOver::kNobodyListens;
  const Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.fd < 0) return HandOver::kNobodyListens;
  // The connect waits (bounded) while the running program's queue of new
  // connections is full; a path nobody listens on is refused at once.
  const timeval bound = TimevalOf(timeoutMs);
  (void)::setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  int rc;
  do {
    rc = ::connect(socket.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return HandOver::kNobodyListens;
  if (!bytes.has_value()) {
    // Nothing that may be sent: the running program is there all the same,
    // and this start ends without its link.
    return refused(instanceMessageProblem(message));
  }
  if (!SendAll(socket.fd, *bytes, timeoutMs)) return refused("the running program did not take the message");
  std::string answer;
  for (int i = 0; i < kReplyWaitSteps && answer.find('\n') == std::string::npos; ++i) {
    pollfd p{socket.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs / kReplyWaitSteps + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char chunk[64];
    const ssize_t n = ::recv(socket.fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // The running program closed its end (or the socket failed).
    if (n <= 0) break;
    answer.append(chunk, static_cast<size_t>(n));
    if (answer.size() > 64) break;
  }
  if (reply != nullptr) *reply = answer;
  if (answer != kInstanceReplyOk) {
    return refused(answer.empty() ? "the running program gave no answer" : "the running program refused the message");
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

void SingleInstance::close() {
  delete acceptNotifier_;
  acceptNotifier_ = nullptr;
  if (serverFd_ < 0) return;
  ::close(serverFd_);
  serverFd_ = -1;
  // The socket file goes with the listening socket.
  (void)::unlink(path_.toStdString().c_str());
}

bool SingleInstance::listen(QString* why) {
  if (path_.isEmpty()) {
    *why = QStringLiteral("no private folder for the socket");
    return false;
  }
  close();
  const std::optional<sockaddr_un> address = SocketAddress(path_);
  if (!address.has_value()) {
    *why = QStringLiteral("cannot listen on %1: the path is too long for a local socket").arg(path_);
    return false;
  }
  const std::string file = path_.toStdString();
  // A socket file nobody answers on is left from a run that ended.
  (void)::unlink(file.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const auto failed = [&](const char* step) {
    *why = QStringLiteral("cannot listen on %1: %2 failed: %3")
               .arg(path_, QString::fromLatin1(step), QString::fromUtf8(std::strerror(errno)));
    if (fd >= 0) ::close(fd);
    return false;
  };
  if (fd < 0) return failed("socket");
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return failed("bind");
  // For this user only (the folder is already ours alone).
  if (::chmod(file.c_str(), S_IRUSR | S_IWUSR) != 0) {
    const bool closed = failed("chmod");
    (void)::unlink(file.c_str());
    return closed;
  }
  if (::listen(fd, kListenBacklog) != 0) {
    const bool closed = failed("listen");
    (void)::unlink(file.c_str());
    return closed;
  }
  serverFd_ = fd;
  acceptNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(acceptNotifier_, &QSocketNotifier::activated, this, &SingleInstance::onNewConnection);
  return true;
}

bool SingleInstance::listening() const { return serverFd_ >= 0; }

void SingleInstance::refuse(Connection* connection, const QString& why) {
  InstanceLog(QStringLiteral("single instance: connection refused: %1").arg(why));
  connection->reply(kInstanceReplyRefused);
  connection->end();
  emit connectionRefused(why);
}

void SingleInstance::onNewConnection() {
  while (serverFd_ >= 0) {
    const int fd = ::accept4(serverFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // EAGAIN: none left; any other failure is the next round's.
      return;
    }
    if (!peerMayTalk(fd, peerUid_, getuid())) {
      ::close(fd);
      InstanceLog(QStringLiteral("single instance: connection refused: peer of another user"));
      emit connectionRefused(QStringLiteral("peer of another user"));
      continue;
    }
    auto* connection = new Connection(fd, this);
    // Dropped when it stays silent; the timer goes with the connection.
    QPointer<SingleInstance> self(this);
    QPointer<Connection> weak(connection);
    connection->idle = orb::MainTimer::once(std::chrono::milliseconds(kIdleMs), [self, weak] {
      if (self != nullptr && weak != nullptr && weak->open() && !weak->done) {
        self->refuse(weak, QStringLiteral("no message within %1 ms").arg(kIdleMs));
      }
    });
    connect(&connection->notifier(), &QSocketNotifier::activated, this,
            [this, weak] {
              if (weak != nullptr) onReadyRead(weak);
            });
    if (connection->pending() > 0) onReadyRead(connection);
  }
}

void SingleInstance::onReadyRead(Connection* connection) {
  if (!connection->open()) return;
  char chunk[kMaxInstanceMessageBytes + 1];
  if (connection->done) {
    // Whatever comes after the message is not read.
    const ssize_t n = ::recv(connection->fd(), chunk, sizeof chunk, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) connection->end();
    return;
  }
  const size_t room = kMaxInstanceMessageBytes + 1 - static_cast<size_t>(connection->buffer.size());
  const ssize_t n = ::recv(connection->fd(), chunk, room, 0);
  if (n < 0) {
    if (errno != EAGAIN && errno != EINTR) connection->end();
    return;
  }
  if (n == 0) {
    // The peer went without a whole message.
    connection->end();
    return;
  }
  QByteArray& buffer = connection->buffer;
  buffer.append(chunk, static_cast<qsizetype>(n));
  if (buffer.size() > static_cast<qsizetype>(kMaxInstanceMessageBytes)) {
    connection->done = true;
    refuse(connection, QStringLiteral("message longer than 4096 bytes"));
    return;
  }
  const qsizetype newline = buffer.indexOf('\n');
  if (newline < 0) return;
  connection->done = true;
  const QByteArray line = std::exchange(buffer, QByteArray());
  if (newline != line.size() - 1 || connection->pending() > 0) {
    refuse(connection, QStringLiteral("more than one message"));
    return;
  }
  const std::optional<InstanceMessage> message =
      parseInstanceMessage(std::string_view(line.constData(), static_cast<size_t>(line.size())));
  if (!message.has_value()) {
    refuse(connection, QStringLiteral("not a message of this program"));
    return;
  }
  connection->reply(kInstanceReplyOk);
  connection->end();
  if (message->kind == InstanceMessage::Kind::kOpen) {
    emit openLinkRequested(QString::fromStdString(message->link));
  } else {
    emit reopenRequested();
  }
}

}  // namespace orbui

#include "moc_singleinstance.cpp"
