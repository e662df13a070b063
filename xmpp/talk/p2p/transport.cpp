// The ICE transport of a session on the worker thread: the named channels
// (one ICE stream each), the "transport-info" elements that describe them,
// the framing of their bytes and the send and receive buffers. The agent's
// events come in on the GLib thread and are posted here.

#include "talk/p2p/transport.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/p2p/channel_frames.h"
#include "talk/p2p/ice_agent.h"
#include "talk/p2p/session.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmlelement.h"

namespace cricket {

// ---------------------------------------------------------------- frames

void AppendDataFrames(const char* data, size_t len, std::string* out) {
  // Empty input writes nothing, which matters because FrameReader takes a data frame of size 0 as
  // broken. Longer input is cut into frames of at most kFrameMaxPayload bytes, and that limit has
  // to fit the two length bytes: a payload of 300 bytes goes out as the type, 0x01, 0x2c and then
  // the bytes.
  while (len > 0) {
    const size_t n = std::min(len, kFrameMaxPayload);
    out->push_back(static_cast<char>(kFrameData));
    out->push_back(static_cast<char>((n >> 8) & 0xff));
    out->push_back(static_cast<char>(n & 0xff));
    out->append(data, n);
    data += n;
    len -= n;
  }
}

void AppendCloseFrame(std::string* out) {
  out->push_back(static_cast<char>(kFrameClose));
  out->push_back('\0');
  out->push_back('\0');
}

// The count is in payload bytes, not frames, and goes out as four bytes with the highest first:
// 16384 becomes 00 00 40 00. FrameReader refuses 0 and anything above kFrameWindow, so a caller
// must keep the count between those.
void AppendAckFrame(uint32_t count, std::string* out) {
  out->push_back(static_cast<char>(kFrameAck));
  out->push_back('\0');
  out->push_back('\4');
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((count >> shift) & 0xff));
}

// Input may break off anywhere, even inside a header, so the place is kept in members between
// calls: inside an ack's count, inside a payload, or collecting a header. Both outputs are added
// to and not reset, so the caller starts the ack sum at 0. A result other than kMore sticks: later
// calls read nothing and return it again, and bytes behind a close frame are dropped.
FrameReader::Result FrameReader::Feed(const char* data, size_t len, std::string* payload, uint64_t* acked) {
  while (len > 0 && done_ == kMore) {
    if (in_ack_) {
      ack_[ack_have_++] = static_cast<uint8_t>(*data++);
      --len;
      if (ack_have_ < sizeof(ack_)) continue;
      in_ack_ = false;
      ack_have_ = 0;
      const uint32_t count = (static_cast<uint32_t>(ack_[0]) << 24) | (static_cast<uint32_t>(ack_[1]) << 16) |
                             (static_cast<uint32_t>(ack_[2]) << 8) | ack_[3];
      if (count == 0 || count > kFrameWindow) {
        done_ = kBroken;
      } else {
        *acked += count;
      }
      continue;
    }
    // Payload is handed on as it comes, without waiting for the whole frame. Of a 1000-byte frame
    // that arrives as 600 and 400 bytes, the first call appends 600 and leaves payload_left_ at
    // 400.
    if (payload_left_ > 0) {
      const size_t n = std::min(len, payload_left_);
      payload->append(data, n);
      data += n;
      len -= n;
      payload_left_ -= n;
      continue;
    }
    header_[header_have_++] = static_cast<uint8_t>(*data++);
    --len;
    if (header_have_ < kFrameHeader) continue;
    header_have_ = 0;
    const size_t size = (static_cast<size_t>(header_[1]) << 8) | header_[2];
    // Type and size have to agree. Anything else ends the reading for good, because the stream has
    // no marker from which the next header could be found again.
    if (header_[0] == kFrameData && size > 0) {
      payload_left_ = size;
    } else if (header_[0] == kFrameClose && size == 0) {
      done_ = kClosed;
    } else if (header_[0] == kFrameAck && size == sizeof(ack_)) {
      in_ack_ = true;
    } else {
      done_ = kBroken;
    }
  }
  return done_;
}

// ---------------------------------------------------------------- transport-info

namespace transport_cpp {

constexpr size_t kMaxChannels = 8;        // per session
constexpr size_t kMaxLingering = 8;       // closed channels waiting for the peer's close
constexpr size_t kMaxCandidates = 16;     // per transport-info
// Send keeps its data frames within this limit, headers included. Ack and close frames are
// appended without asking for room, so the buffer can run slightly over it.
constexpr size_t kSendWindow = 256 * 1024;  // framed bytes waiting for the agent
constexpr int kLingerMs = 5000;

enum : uint32_t { MSG_READ = 1, MSG_STATE, MSG_GATHERED, MSG_WRITABLE, MSG_REAP };

const buzz::QName QN_TRANSPORT(NS_QUORVAN_P2P_TRANSPORT, "transport");
const buzz::QName QN_CANDIDATE(NS_QUORVAN_P2P_TRANSPORT, "candidate");
const buzz::QName QN_T_NAME("", "name");
const buzz::QName QN_T_UFRAG("", "ufrag");
const buzz::QName QN_T_PWD("", "pwd");
const buzz::QName QN_T_FOUNDATION("", "foundation");
const buzz::QName QN_T_PRIORITY("", "priority");
const buzz::QName QN_T_IP("", "ip");
const buzz::QName QN_T_PORT("", "port");
const buzz::QName QN_T_TYPE("", "type");

bool CharsIn(const std::string& text, size_t min, size_t max, bool (*ok)(char)) {
  if (text.size() < min || text.size() > max) return false;
  return std::all_of(text.begin(), text.end(), ok);
}
// The cast is needed because isalnum is undefined for negative values, which a plain char can hold
// for bytes above 0x7f.
bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'; }
bool IceChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// The digit limit comes before the arithmetic, so v cannot wrap: ten digits stay far below the
// range of 64 bits. "4294967296" passes the digit check for a priority but fails against
// 0xffffffff. The output is written only on success.
bool ReadNumber(const std::string& text, size_t max_digits, uint64_t max, uint64_t* out) {
  if (!CharsIn(text, 1, max_digits, Digit)) return false;
  uint64_t v = 0;
  for (char c : text) v = v * 10 + static_cast<uint64_t>(c - '0');
  if (v > max) return false;
  *out = v;
  return true;
}

// The shortest address that reads is "::" and the longest IPv6 text has 45 characters. inet_pton
// takes numeric addresses only, so a host name in a candidate is refused and not looked up.
bool ReadIp(const std::string& text) {
  if (text.size() < 2 || text.size() > 45) return false;
  unsigned char buffer[16];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

struct RemoteInfo {
  std::string name, ufrag, pwd;
  std::vector<IceCandidate> candidates;
};

// One bad candidate refuses the whole element, and so does a seventeenth. On false, info may be
// partly filled, so the caller must drop it. An element without candidates reads fine, since the
// name and credentials are enough.
bool ReadTransportInfo(const buzz::XmlElement* e, RemoteInfo* info) {
  if (e == nullptr || e->Name() != QN_TRANSPORT) return false;
  info->name = e->Attr(QN_T_NAME);
  info->ufrag = e->Attr(QN_T_UFRAG);
  info->pwd = e->Attr(QN_T_PWD);
  if (!CharsIn(info->name, 1, 64, NameChar) || !CharsIn(info->ufrag, 4, 256, IceChar) ||
      !CharsIn(info->pwd, 22, 256, IceChar)) {
    return false;
  }
  for (const buzz::XmlElement* c = e->FirstNamed(QN_CANDIDATE); c != nullptr; c = c->NextNamed(QN_CANDIDATE)) {
    if (info->candidates.size() == kMaxCandidates) return false;
    IceCandidate cand;
    uint64_t priority = 0, port = 0;
    cand.foundation = c->Attr(QN_T_FOUNDATION);
    cand.ip = c->Attr(QN_T_IP);
    cand.type = c->Attr(QN_T_TYPE);
    // Port 0 fits the numeric range but names no endpoint, so it is refused on its own. The four
    // type names are the ones the agent can map back to a candidate type.
    if (!CharsIn(cand.foundation, 1, 32, IceChar) || !ReadNumber(c->Attr(QN_T_PRIORITY), 10, 0xffffffffu, &priority) ||
        !ReadNumber(c->Attr(QN_T_PORT), 5, 65535, &port) || port == 0 || !ReadIp(cand.ip) ||
        (cand.type != "host" && cand.type != "srflx" && cand.type != "prflx" && cand.type != "relay")) {
      return false;
    }
    cand.priority = static_cast<uint32_t>(priority);
    cand.port = static_cast<uint16_t>(port);
    info->candidates.push_back(std::move(cand));
  }
  return true;
}

}  // namespace transport_cpp

using namespace transport_cpp;

// ---------------------------------------------------------------- channel

// Bytes the GLib thread received for one stream, until the worker takes them.
struct ReceiveQueue {
  // Guards both fields below. The flag has to change under the same lock as the bytes: otherwise
  // the worker could empty the queue just as the GLib thread decides that a read is already
  // posted, and those bytes would wait for the next arrival.
  std::mutex mu;
  std::string bytes;
  bool posted = false;
};

struct TransportChannel::Impl {
  unsigned stream_id = 0;
  bool gathered = false;
  bool local_sent = false;
  bool have_remote = false;
  RemoteInfo remote;
  std::string send_buffer;  // framed bytes not yet taken by the agent
  std::string received;     // payload not yet read
  // Start of the unread payload in received. Receive moves it forward and TakeReceived cuts off
  // the read part later, so small reads do not shift the whole buffer each time.
  size_t received_offset = 0;
  FrameReader reader;
  bool want_send = false;   // a Send came short: SignalReadyToSend owed
  // Send lowers the credit by what it frames and the peer's acks raise it again. It must not
  // exceed kFrameWindow; an ack that would lift it higher covers bytes that were not sent, and the
  // channel fails.
  size_t credit = kFrameWindow;  // payload bytes the peer has room for
  // Counterpart of credit for the other direction. Unread payload plus this count is what the peer
  // has sent without an ack, so the sum may not pass kFrameWindow.
  size_t consumed = 0;           // payload bytes read here and not yet acknowledged
  bool peer_closed = false;
  bool detached = false;    // destroyed here, waiting for the peer's close
  // Set once a MSG_REAP is on its way, so that MaybeReap, which several events call, posts one
  // only.
  bool reap_posted = false;
  // Shared with the Link's map, which the GLib thread searches, so either side can let go of the
  // queue first.
  std::shared_ptr<ReceiveQueue> queue = std::make_shared<ReceiveQueue>();
};

TransportChannel::TransportChannel(Transport* transport, const std::string& name)
    : transport_(transport), name_(name), impl_(std::make_unique<Impl>()) {}

TransportChannel::~TransportChannel() = default;

// ---------------------------------------------------------------- transport

struct Transport::Impl : public talk_base::MessageHandler {
  // What the GLib side reaches: cleared (under the lock) when the transport goes.
  struct Link : public IceEvents {
    // Guards the fields below against the GLib thread. Where both locks are needed, this one is
    // taken before the queue's; TakeReceived holds only the queue's and Reap only this one.
    std::mutex mu;
    Impl* impl = nullptr;
    talk_base::Thread* worker = nullptr;
    std::map<unsigned, std::shared_ptr<ReceiveQueue>> queues;

    // The message is posted with the lock held. Once the transport has cleared impl under that
    // lock, no further message for it can be added, and clearing the worker's queue afterwards
    // leaves none behind.
    void Post(uint32_t id, unsigned stream, int value = 0) {
      std::lock_guard<std::mutex> lock(mu);
      if (impl == nullptr) return;
      worker->Post(impl, id, new talk_base::TypedMessageData<std::pair<unsigned, int>>({stream, value}));
    }
    void OnGatheringDone(unsigned stream_id) override { Post(MSG_GATHERED, stream_id); }
    void OnComponentState(unsigned stream_id, IceComponentState state) override {
      Post(MSG_STATE, stream_id, state);
    }
    void OnWritable(unsigned stream_id) override { Post(MSG_WRITABLE, stream_id); }
    void OnReceived(unsigned stream_id, const char* data, size_t len) override {
      std::lock_guard<std::mutex> lock(mu);
      if (impl == nullptr) return;
      auto it = queues.find(stream_id);
      if (it == queues.end()) return;
      ReceiveQueue& q = *it->second;
      std::lock_guard<std::mutex> qlock(q.mu);
      // What the worker has not taken yet stays bounded: a peer that keeps to
      // the window never comes near the limit; past it the frames break off
      // and the worker closes the channel.
      if (q.bytes.size() <= 2 * kFrameWindow) q.bytes.append(data, len);
      // One MSG_READ covers whatever gathers until the worker takes it. Ten arrivals before the
      // worker runs make one message and one Feed over the joined bytes.
      if (!q.posted) {
        q.posted = true;
        worker->Post(impl, MSG_READ, new talk_base::TypedMessageData<std::pair<unsigned, int>>({stream_id, 0}));
      }
    }
  };

  explicit Impl(Transport* t) : owner(t), link(std::make_shared<Link>()) {}
  ~Impl() override {
    std::lock_guard<std::mutex> lock(link->mu);
    link->impl = nullptr;
    link->queues.clear();
  }
  void OnMessage(talk_base::Message* msg) override;
  TransportChannel* ByStream(unsigned stream, bool* lingering);
  bool EnsureAgent();
  void SendLocalInfo(TransportChannel* channel);
  void ApplyRemote(TransportChannel* channel);
  void Flush(TransportChannel* channel, bool raise);
  void TakeReceived(TransportChannel* channel);
  void Fail(TransportChannel* channel);
  void Detach(std::unique_ptr<TransportChannel> channel);
  void MaybeReap(TransportChannel* channel);
  void Reap(unsigned stream);
  void CheckWritable();

  Transport* owner;
  // Chosen from the session's role before the agent is made, since the agent takes it at creation.
  bool controlling = false;
  const PortAllocatorSettings* settings = nullptr;
  std::shared_ptr<Link> link;
  std::unique_ptr<IceAgent> agent;
  std::map<unsigned, std::unique_ptr<TransportChannel>> lingering;  // by stream id
  bool last_has = false;
  bool last_writable = false;
};

Transport::Transport(Session* session, talk_base::Thread* worker, const PortAllocatorSettings& settings)
    : session_(session), worker_(worker), impl_(std::make_unique<Impl>(this)) {
  // Without a session the transport takes the controlled role.
  impl_->controlling = session != nullptr && session->initiator();
  // Only the address is kept, and EnsureAgent reads it when the first channel is made. The
  // settings must therefore outlive the transport, or at least stay valid until then.
  impl_->settings = &settings;
  impl_->link->impl = impl_.get();
  impl_->link->worker = worker;
}

// The order matters. Cutting the link first stops new messages, then those already queued for
// impl_ are cleared, and only then do the channels and the agent go. The agent finishes its
// release on the GLib thread and may still call the Link meanwhile; the shared pointer keeps that
// object alive and the null impl makes the calls do nothing.
Transport::~Transport() {
  {
    std::lock_guard<std::mutex> lock(impl_->link->mu);
    impl_->link->impl = nullptr;
    impl_->link->queues.clear();
  }
  worker_->Clear(impl_.get());
  channels_.clear();
  impl_->lingering.clear();
  impl_->agent.reset();
}

bool Transport::Impl::EnsureAgent() {
  if (!agent) agent = IceAgent::Create(controlling, *settings, link);
  return agent != nullptr;
}

// An existing name returns its channel, so both the session and a peer's element may ask for the
// same one. Null means a bad name, a full transport, no agent or no stream. Lingering channels do
// not count towards kMaxChannels.
TransportChannel* Transport::CreateChannel(const std::string& name) {
  if (TransportChannel* existing = GetChannel(name)) return existing;
  if (name.empty() || name.size() > 64 || channels_.size() >= kMaxChannels || !impl_->EnsureAgent()) return nullptr;
  auto channel = std::unique_ptr<TransportChannel>(new TransportChannel(this, name));
  TransportChannel* c = channel.get();
  channels_[name] = std::move(channel);
  // The agent may report the end of gathering from inside this call. That is only posted to the
  // worker, so the stream id is stored below before the message is handled.
  const unsigned stream = impl_->agent->AddStream();
  if (stream == 0) {
    channels_.erase(name);
    return nullptr;
  }
  c->impl_->stream_id = stream;
  {
    std::lock_guard<std::mutex> lock(impl_->link->mu);
    impl_->link->queues[stream] = c->impl_->queue;
  }
  // The new channel is not writable yet, so a transport that was writable stops being so here.
  impl_->CheckWritable();
  return c;
}

TransportChannel* Transport::GetChannel(const std::string& name) {
  auto it = channels_.find(name);
  return it == channels_.end() ? nullptr : it->second.get();
}

void Transport::DestroyChannel(const std::string& name) {
  auto it = channels_.find(name);
  if (it == channels_.end()) return;
  // The channel leaves the map first, so GetChannel no longer finds it while Detach sends the
  // close frame and parks the object among the lingering ones.
  std::unique_ptr<TransportChannel> channel = std::move(it->second);
  channels_.erase(it);
  impl_->Detach(std::move(channel));
  impl_->CheckWritable();
}

bool Transport::writable() const {
  // all_of over an empty map would be true, so this case is answered separately.
  if (channels_.empty()) return false;
  return std::all_of(channels_.begin(), channels_.end(), [](const auto& c) { return c.second->writable(); });
}

// Returns true also where the element is ignored, as for a channel already closed here. False is
// kept for elements that do not read and for channels that cannot be made.
bool Transport::OnRemoteTransportInfo(const buzz::XmlElement* transport) {
  RemoteInfo info;
  if (!ReadTransportInfo(transport, &info)) return false;
  TransportChannel* channel = GetChannel(info.name);
  if (channel == nullptr) {
    // Without this check a late element for a channel just destroyed here would create it anew
    // under the same name.
    for (const auto& l : impl_->lingering) {
      if (l.second->name() == info.name) return true;  // a channel closed here: nothing to do
    }
    channel = CreateChannel(info.name);
    if (channel == nullptr) return false;
  }
  if (channel->closed()) return true;
  channel->impl_->remote = std::move(info);
  channel->impl_->have_remote = true;
  // Before gathering is done the remote side is only stored, and MSG_GATHERED applies it.
  // Whichever comes second, the element or the end of gathering, triggers ApplyRemote.
  if (channel->impl_->gathered) impl_->ApplyRemote(channel);
  return true;
}

// ---------------------------------------------------------------- worker side of the agent

TransportChannel* Transport::Impl::ByStream(unsigned stream, bool* is_lingering) {
  *is_lingering = false;
  // No live stream has id 0, as AddStream returns it for failure, so a message without data finds
  // no channel once creation is over.
  for (auto& c : owner->channels_) {
    if (c.second->impl_->stream_id == stream) return c.second.get();
  }
  auto it = lingering.find(stream);
  if (it == lingering.end()) return nullptr;
  *is_lingering = true;
  return it->second.get();
}

void Transport::Impl::OnMessage(talk_base::Message* msg) {
  auto* data = static_cast<talk_base::TypedMessageData<std::pair<unsigned, int>>*>(msg->pdata);
  const unsigned stream = data != nullptr ? data->data().first : 0;
  const int value = data != nullptr ? data->data().second : 0;
  delete data;
  msg->pdata = nullptr;
  // Handled before the lookup, because Reap works on the stream id alone and accepts one that is
  // already gone.
  if (msg->message_id == MSG_REAP) {
    Reap(stream);
    return;
  }
  bool is_lingering = false;
  TransportChannel* channel = ByStream(stream, &is_lingering);
  if (channel == nullptr) return;
  switch (msg->message_id) {
    case MSG_GATHERED:
      // The end of gathering counts once, so a repeated report does not send a second
      // "transport-info".
      if (is_lingering || channel->impl_->gathered) return;
      channel->impl_->gathered = true;
      SendLocalInfo(channel);
      if (channel->impl_->have_remote) ApplyRemote(channel);
      break;
    case MSG_STATE:
      if (value == ICE_READY && !channel->closed_) {
        if (channel->writable_) return;
        channel->writable_ = true;
        // A channel destroyed before it became writable still holds its data and close frame; they
        // can go out now.
        if (is_lingering) {
          Flush(channel, false);
          MaybeReap(channel);
          return;
        }
        channel->SignalWritableState(channel);
        CheckWritable();
        // What was written before is on its way; a writer that was told to
        // wait hears that it may go on.
        Flush(channel, true);
      } else if (value == ICE_FAILED) {
        if (is_lingering) {
          Reap(stream);
          return;
        }
        Fail(channel);
      }
      break;
    case MSG_WRITABLE:
      Flush(channel, !is_lingering);
      if (is_lingering) MaybeReap(channel);
      break;
    case MSG_READ:
      TakeReceived(channel);
      break;
    default:
      break;
  }
}

void Transport::Impl::SendLocalInfo(TransportChannel* channel) {
  std::string ufrag, pwd;
  std::vector<IceCandidate> candidates;
  if (!agent || !agent->GetLocal(channel->impl_->stream_id, &ufrag, &pwd, &candidates)) return;
  buzz::XmlElement e(QN_TRANSPORT);
  e.SetAttr(QN_T_NAME, channel->name());
  e.SetAttr(QN_T_UFRAG, ufrag);
  e.SetAttr(QN_T_PWD, pwd);
  size_t n = 0;
  for (const IceCandidate& c : candidates) {
    if (++n > kMaxCandidates) break;
    auto* ce = new buzz::XmlElement(QN_CANDIDATE);
    ce->SetAttr(QN_T_FOUNDATION, c.foundation);
    ce->SetAttr(QN_T_PRIORITY, std::to_string(c.priority));
    ce->SetAttr(QN_T_IP, c.ip);
    ce->SetAttr(QN_T_PORT, std::to_string(c.port));
    ce->SetAttr(QN_T_TYPE, c.type);
    e.AddElement(ce);
  }
  channel->impl_->local_sent = true;
  XmppLog(XLOG_P2P, 254, "[Transport] channel %s: %zu local candidates\n", channel->name().c_str(),
          std::min(candidates.size(), kMaxCandidates));
  owner->SignalTransportInfo(owner, &e);
}

void Transport::Impl::ApplyRemote(TransportChannel* channel) {
  TransportChannel::Impl& c = *channel->impl_;
  if (!agent || !c.have_remote) return;
  agent->SetRemote(c.stream_id, c.remote.ufrag, c.remote.pwd, c.remote.candidates);
  c.remote.candidates.clear();
}

// Hands the buffer to the agent until it takes no more. If 5000 bytes wait and the agent takes
// 3000 and then 0, 2000 stay for MSG_WRITABLE. The raise flag is false inside Send, Receive and
// the closing paths, so that no SignalReadyToSend comes from within them.
void Transport::Impl::Flush(TransportChannel* channel, bool raise) {
  TransportChannel::Impl& c = *channel->impl_;
  if (!channel->writable_ || !agent) return;
  size_t off = 0;
  while (off < c.send_buffer.size()) {
    const size_t n = agent->Send(c.stream_id, c.send_buffer.data() + off, c.send_buffer.size() - off);
    if (n == 0) break;
    off += n;
  }
  c.send_buffer.erase(0, off);
  // A writer hears only once the buffer is below half the window, here 128 KiB, and the peer has
  // room. Waiting for half avoids waking it for a few bytes at a time.
  if (raise && c.want_send && c.send_buffer.size() < kSendWindow / 2 && c.credit > 0 && !channel->closed_) {
    // Cleared before the signal, because the slot may call Send, come short again and set it anew.
    c.want_send = false;
    channel->SignalReadyToSend(channel);
  }
}

void Transport::Impl::TakeReceived(TransportChannel* channel) {
  TransportChannel::Impl& c = *channel->impl_;
  std::string bytes;
  {
    std::lock_guard<std::mutex> lock(c.queue->mu);
    bytes.swap(c.queue->bytes);
    c.queue->posted = false;
  }
  // After the peer's close or a failure, bytes that still arrive are taken from the queue and
  // dropped.
  if (c.peer_closed || bytes.empty()) return;
  uint64_t acked = 0;
  if (c.detached) {
    // Only the peer's close matters now.
    std::string ignored;
    if (c.reader.Feed(bytes.data(), bytes.size(), &ignored, &acked) != FrameReader::kMore) {
      c.peer_closed = true;
      MaybeReap(channel);
    }
    return;
  }
  // The read part is cut off only when it is at least half the buffer, so the move copies no more
  // than was read. With 5000 bytes held and 3000 read, 2000 are moved to the front; with 1000 read
  // nothing is moved.
  if (c.received_offset > 0 && c.received_offset * 2 >= c.received.size()) {
    c.received.erase(0, c.received_offset);
    c.received_offset = 0;
  }
  const size_t before = c.received.size() - c.received_offset;
  const FrameReader::Result r = c.reader.Feed(bytes.data(), bytes.size(), &c.received, &acked);
  const size_t after = c.received.size() - c.received_offset;
  // A peer of this system never has more than the window unacknowledged.
  if (r == FrameReader::kBroken || after + c.consumed > kFrameWindow || c.credit + acked > kFrameWindow) {
    XmppLog(XLOG_P2P, 1, "[Transport] channel %s: bytes that do not read, closed\n", channel->name().c_str());
    Fail(channel);
    return;
  }
  if (acked > 0) {
    c.credit += static_cast<size_t>(acked);
    Flush(channel, true);
    // The slot of SignalReadyToSend may destroy the channel. The object is then still alive among
    // the lingering ones, but must raise nothing more.
    if (channel->closed_ || c.detached) return;
  }
  if (after > before) channel->SignalReadPacket(channel);
  if (c.detached) {
    // Let go inside the signal: only the peer's close still counts.
    if (r == FrameReader::kClosed) {
      c.peer_closed = true;
      MaybeReap(channel);
    }
    return;
  }
  // By now the payload ahead of the close has been announced. It stays readable, since Receive
  // does not look at closed_, and error_ stays 0, which tells this end from a failure.
  if (r == FrameReader::kClosed && !c.peer_closed) {
    c.peer_closed = true;
    // The close is answered with ours, so that the peer can drop its stream.
    AppendCloseFrame(&c.send_buffer);
    Flush(channel, false);
    if (!channel->closed_) {
      channel->closed_ = true;
      channel->SignalClosed(channel);
    }
  }
}

// Moves the channel from the transport's map to the lingering ones and marks it as finished with
// the peer, so no close frame is sent or awaited. State and error are set before SignalClosed, so
// a slot already sees closed() and ECONNRESET. SignalChannelGone comes last, when the map no
// longer holds the name and it can be created again.
void Transport::Impl::Fail(TransportChannel* channel) {
  if (channel->impl_->detached) return;
  const std::string name = channel->name();
  auto it = owner->channels_.find(name);
  if (it == owner->channels_.end() || it->second.get() != channel) return;
  // The channel leaves the transport at once and is deleted later, never
  // inside its own signal.
  std::unique_ptr<TransportChannel> gone = std::move(it->second);
  owner->channels_.erase(it);
  const unsigned stream = gone->impl_->stream_id;
  gone->impl_->detached = true;
  gone->impl_->peer_closed = true;
  // Room is made before the insertion, so the map stays within kMaxLingering and the new entry is
  // not the one dropped. The lowest stream id goes first.
  if (lingering.size() >= kMaxLingering) Reap(lingering.begin()->first);
  lingering[stream] = std::move(gone);
  const bool was_closed = channel->closed_;
  channel->closed_ = true;
  channel->writable_ = false;
  channel->error_ = ECONNRESET;
  channel->impl_->reap_posted = true;
  owner->worker_->Post(this, MSG_REAP, new talk_base::TypedMessageData<std::pair<unsigned, int>>({stream, 0}));
  // A channel that the peer had closed in order has raised this already, so a later failure does
  // not repeat it.
  if (!was_closed) channel->SignalClosed(channel);
  channel->SignalWritableState.disconnect_all();
  channel->SignalReadPacket.disconnect_all();
  channel->SignalReadyToSend.disconnect_all();
  channel->SignalClosed.disconnect_all();
  CheckWritable();
  owner->SignalChannelGone(owner, name);
}

void Transport::Impl::Detach(std::unique_ptr<TransportChannel> channel) {
  TransportChannel::Impl& c = *channel->impl_;
  c.detached = true;
  channel->SignalWritableState.disconnect_all();
  channel->SignalReadPacket.disconnect_all();
  channel->SignalReadyToSend.disconnect_all();
  channel->SignalClosed.disconnect_all();
  const unsigned stream = c.stream_id;
  // If the peer closed first, TakeReceived has already queued our close frame, and a second one is
  // not wanted.
  if (!c.peer_closed) {
    AppendCloseFrame(&c.send_buffer);
    Flush(channel.get(), false);
  }
  if (lingering.size() >= kMaxLingering) Reap(lingering.begin()->first);
  TransportChannel* raw = channel.get();
  lingering[stream] = std::move(channel);
  MaybeReap(raw);
}

// Called whenever something it waits for may have changed. With the peer's close seen and the
// buffer empty, the stream goes after kLingerMs. With bytes left on a channel that is not
// writable, it goes at the next turn of the worker. In the remaining cases it stays until another
// event.
void Transport::Impl::MaybeReap(TransportChannel* channel) {
  TransportChannel::Impl& c = *channel->impl_;
  // Our close must have reached the agent, and the peer must be done with
  // the stream; the stream then stays a little while for the agent to
  // deliver what it holds.
  if (c.reap_posted || !c.peer_closed || !c.send_buffer.empty()) {
    if (!channel->writable_ && c.peer_closed && !c.reap_posted) {
      // Nothing can go out any more.
      c.reap_posted = true;
      owner->worker_->Post(this, MSG_REAP, new talk_base::TypedMessageData<std::pair<unsigned, int>>({c.stream_id, 0}));
    }
    return;
  }
  c.reap_posted = true;
  owner->worker_->PostDelayed(kLingerMs, this, MSG_REAP,
                              new talk_base::TypedMessageData<std::pair<unsigned, int>>({c.stream_id, 0}));
}

// A stream may have been dropped early to make room while its delayed message was still on the
// way, so an unknown id is ignored. The queue leaves the Link first, so the GLib thread finds
// nowhere to put bytes for a stream being removed.
void Transport::Impl::Reap(unsigned stream) {
  auto it = lingering.find(stream);
  if (it == lingering.end()) return;
  {
    std::lock_guard<std::mutex> lock(link->mu);
    link->queues.erase(stream);
  }
  if (agent) agent->RemoveStream(stream);
  lingering.erase(it);
}

void Transport::Impl::CheckWritable() {
  const bool has = owner->HasChannels();
  const bool writable = owner->writable();
  // The number of channels is looked at too, because writable() is false both without channels and
  // with one still connecting. Creating the first channel thus raises the signal although
  // writable() stays false.
  if (has == last_has && writable == last_writable) return;
  last_has = has;
  last_writable = writable;
  owner->SignalWritableState(owner);
}

// ---------------------------------------------------------------- channel I/O

int TransportChannel::Send(const void* data, size_t len) {
  if (closed_ || impl_->detached) return -1;
  const size_t room = impl_->send_buffer.size() < kSendWindow ? kSendWindow - impl_->send_buffer.size() : 0;
  // Frame headers take room too.
  const size_t frames = room / (kFrameMaxPayload + kFrameHeader) + 1;
  const size_t usable = room > frames * kFrameHeader ? room - frames * kFrameHeader : 0;
  const size_t take = std::min({len, usable, impl_->credit});
  if (take > 0) AppendDataFrames(static_cast<const char*>(data), take, &impl_->send_buffer);
  impl_->credit -= take;
  if (take < len) impl_->want_send = true;
  transport_->impl_->Flush(this, false);
  return static_cast<int>(std::min<size_t>(take, 0x7fffffff));
}

size_t TransportChannel::Receive(void* buffer, size_t len) {
  const size_t have = impl_->received.size() - impl_->received_offset;
  const size_t n = std::min(len, have);
  if (n == 0) return 0;
  std::memcpy(buffer, impl_->received.data() + impl_->received_offset, n);
  impl_->received_offset += n;
  if (impl_->received_offset == impl_->received.size()) {
    impl_->received.clear();
    impl_->received_offset = 0;
  }
  // The peer gets its room back a quarter window at a time.
  impl_->consumed += n;
  // Acks are saved up so that small reads do not each cost a frame. The count stays within the
  // range the peer's reader accepts, as TakeReceived keeps unread plus consumed bytes within
  // kFrameWindow. Appending here cannot split a data frame, because Send puts only whole frames in
  // the buffer.
  if (impl_->consumed >= kFrameWindow / 4 && !closed_ && !impl_->detached) {
    AppendAckFrame(static_cast<uint32_t>(impl_->consumed), &impl_->send_buffer);
    impl_->consumed = 0;
    transport_->impl_->Flush(this, false);
  }
  return n;
}

size_t TransportChannel::Readable() const { return impl_->received.size() - impl_->received_offset; }

}  // namespace cricket
