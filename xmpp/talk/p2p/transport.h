#pragma once
// The ICE transport of one session: every named channel is an ICE stream of
// its own (one component, libnice's reliable pseudo-TCP mode), negotiated
// with "transport-info" session messages that carry the channel's user
// fragment, password and candidates. Gathering uses the local addresses and
// the STUN server of the manager's settings.
//
// libnice's GLib main context runs on one thread for the whole process; what
// it reports (candidates gathered, component states, bytes received, room to
// write) is posted to the session's worker thread, where every signal below
// is raised.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "xmppengine/sigslot.h"

namespace buzz {
class XmlElement;
}
namespace talk_base {
class Thread;
class StreamInterface;
}  // namespace talk_base

namespace cricket {

class Session;
struct PortAllocatorSettings;
class Transport;

// One reliable byte channel of a transport (one ICE stream). Bytes written
// before the channel is writable wait in its send buffer.
class TransportChannel : public sigslot::has_slots<> {
 public:
  ~TransportChannel() override;
  const std::string& name() const { return name_; }
  bool writable() const { return writable_; }
  // Queues bytes; returns the count taken (short or 0 when the pseudo-TCP
  // window is full: SignalReadyToSend follows), or -1 once failed.
  int Send(const void* data, size_t len);
  // The bytes received so far, taken out (at most `len`); 0 when none.
  size_t Receive(void* buffer, size_t len);
  size_t Readable() const;
  // The channel failed or the peer closed it: no more bytes either way.
  bool closed() const { return closed_; }
  // 0 while open and after the peer's orderly close; ECONNRESET once failed.
  int error() const { return error_; }

  sigslot::signal1<TransportChannel*> SignalWritableState;
  sigslot::signal1<TransportChannel*> SignalReadPacket;
  sigslot::signal1<TransportChannel*> SignalReadyToSend;
  sigslot::signal1<TransportChannel*> SignalClosed;

 private:
  friend class Transport;
  TransportChannel(Transport* transport, const std::string& name);
  struct Impl;
  Transport* transport_;
  std::string name_;
  bool writable_ = false;
  bool closed_ = false;
  int error_ = 0;
  std::unique_ptr<Impl> impl_;
};

class Transport : public sigslot::has_slots<> {
 public:
  Transport(Session* session, talk_base::Thread* worker, const PortAllocatorSettings& settings);
  ~Transport() override;  // destroys its channels (each raising nothing)

  TransportChannel* CreateChannel(const std::string& name);
  TransportChannel* GetChannel(const std::string& name);
  void DestroyChannel(const std::string& name);
  bool HasChannels() const { return !channels_.empty(); }
  // Every channel is writable (false without channels).
  bool writable() const;

  // The peer's "transport-info" element (NS_QUORVAN_P2P_TRANSPORT
  // `transport`) for one of the channels; a channel the peer names first is
  // made here. False for an element that does not read.
  bool OnRemoteTransportInfo(const buzz::XmlElement* transport);

  // A `transport` element for the session to send as "transport-info"
  // (owned by the slot's caller for the call only).
  sigslot::signal2<Transport*, const buzz::XmlElement*> SignalTransportInfo;
  // Raised whenever writable() may have changed.
  sigslot::signal1<Transport*> SignalWritableState;
  // A channel the transport destroyed by itself (failed).
  sigslot::signal2<Transport*, const std::string&> SignalChannelGone;

 private:
  friend class TransportChannel;
  struct Impl;
  Session* session_;
  talk_base::Thread* worker_;
  std::map<std::string, std::unique_ptr<TransportChannel>> channels_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cricket
