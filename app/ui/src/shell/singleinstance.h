#pragma once
// One running program per user: the first start listens on a local socket in
// a private folder ($XDG_RUNTIME_DIR/orb, else /tmp/orb-<uid>, mode 0700 and
// ours); a later start hands its one message (a link, or the reopen request)
// to it and ends.
//
//   SingleInstance instance(SingleInstance::defaultSocketPath(&why));
//   switch (instance.claim(message)) { case Claim::kHandedOver: return 0; ... }
//   connect(&instance, &SingleInstance::openLinkRequested, ...);
//
// The listening side talks only to peers of its own user (the socket's
// SO_PEERCRED), reads one message of at most 4 KiB per connection and drops
// a connection that sends nothing within kIdleMs (a UI timer, so tests move
// it with the manual clock).
//
// Plain AF_UNIX stream sockets, watched on the event loop with
// QSocketNotifier: the check runs before the first window, and Qt's network
// module (with Kerberos and the proxy library behind it) would have to be
// loaded at every start for it.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "shell/instancemessage.h"

class QSocketNotifier;

namespace orbui {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // Where the peer's user id comes from: the socket descriptor's credentials
  // by default; tests give another source.
  using PeerUidSource = std::function<std::optional<uid_t>(qintptr fd)>;
  static constexpr int kIdleMs = 5000;
  static constexpr int kHandOverWaitMs = 3000;

  // The private folder, made when missing; empty (with the reason) when it
  // cannot be made or is not a 0700 folder of ours.
  static QString socketFolder(QString* why);
  // socketFolder() + "/instance"; empty when there is no folder.
  static QString defaultSocketPath(QString* why);
  // The user id on the other end of a connected local socket.
  static std::optional<uid_t> peerUidOf(qintptr fd);
  // Whether the peer on `fd` (as `source` tells) is user `self`.
  static bool peerMayTalk(qintptr fd, const PeerUidSource& source, uid_t self);

  explicit SingleInstance(QString path, QObject* parent = nullptr);
  ~SingleInstance() override;

  enum class Claim {
    kPrimary,     // nobody answered: this one listens now
    kHandedOver,  // a running program took the message: end this one
    kRefused,     // a running program is there but did not take the message: end this one, failed
    kAlone,       // nobody answered and listening failed: run without the socket
  };
  // With kRefused, the reason goes to *why.
  Claim claim(const InstanceMessage& message, std::string* why = nullptr);

  enum class HandOver {
    kNobodyListens,  // no program listens on the path
    kTaken,          // the running program answered "ok"
    kRefused,        // the message could not be sent, or the running program did not take it
  };
  // The sending side alone: connects, sends, waits for the reply (each step
  // bounded by timeoutMs). The reply line, when one came, goes to *reply;
  // with kRefused the reason goes to *why.
  static HandOver handOver(const QString& path, const InstanceMessage& message, int timeoutMs, std::string* reply,
                           std::string* why = nullptr);

  // The listening side alone (claim() calls it); false with the reason.
  bool listen(QString* why);
  bool listening() const;
  const QString& path() const { return path_; }
  // The connections open on the listening socket (each waits for its one
  // message, or for its end).
  int connectionCount() const;
  void setPeerUidSource(PeerUidSource source) { peerUid_ = std::move(source); }

 signals:
  void openLinkRequested(const QString& link);
  void reopenRequested();
  // A connection that was dropped, and why (also logged).
  void connectionRefused(const QString& why);

 private:
  class Connection;
  void close();
  void onNewConnection();
  void onReadyRead(Connection* connection);
  void refuse(Connection* connection, const QString& why);

  QString path_;
  int serverFd_ = -1;
  QSocketNotifier* acceptNotifier_ = nullptr;  // a child of this object
  PeerUidSource peerUid_;
};

}  // namespace orbui
