// A named transport channel of a session as an asynchronous stream. The
// stream owns the channel object; deleting it (or Close) destroys the
// session's transport channel, whose close then reaches the peer.

#include "talk/p2p/pseudotcpchannel.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "talk/p2p/session.h"
#include "talk/p2p/transport.h"
#include "xmppengine/stream.h"
#include "xmppengine/thread.h"

namespace cricket {

namespace pseudotcpchannel_cpp {

enum : uint32_t { MSG_JOINED = 1 };

class ChannelStream;

// What the stream reads of its channel object.
struct ChannelState {
  // The part of Impl that ChannelStream works with, so the stream class needs no knowledge of Impl
  // itself.
  virtual ~ChannelState() = default;
  virtual void Release() = 0;
  TransportChannel* channel = nullptr;
  // Null until GetStream and again once the stream is being destroyed; Raise drops events while it
  // is null.
  ChannelStream* stream = nullptr;
  bool opened = false;
  bool closed = false;
  // Set when Write could not place all bytes and cleared by OnReadyToSend, so SE_WRITE comes only
  // after a write that fell short.
  bool write_blocked = false;
  int error = 0;
  std::string left;  // received bytes kept after the channel went
  // Read position in left: reading advances it and leaves the bytes in place.
  size_t left_offset = 0;
};

}  // namespace pseudotcpchannel_cpp

using namespace pseudotcpchannel_cpp;

struct PseudoTcpChannel::Impl : public ChannelState, public talk_base::MessageHandler, public sigslot::has_slots<> {
  Impl(talk_base::Thread* w, Session* s) : worker(w), session(s) {
    if (session != nullptr) session->SignalState.connect(this, &Impl::OnSessionState);
  }
  ~Impl() override {
    // Drops a MSG_JOINED still queued for this object, which would otherwise be delivered after it
    // is gone.
    worker->Clear(this);
    Release();
  }

  // Gives the transport channel back to the session (it tells the peer).
  void Release() override {
    // Signals are cut before DestroyChannel, so the closing of the channel does not come back into
    // OnClosed. The released flag keeps a second call, such as Close followed by deletion, from
    // destroying a later channel of the same name.
    if (channel != nullptr) disconnect_all_channel();
    channel = nullptr;
    if (session != nullptr && !name.empty() && session->GetChannel(name) != nullptr && !released) {
      released = true;
      session->DestroyChannel(name);
    }
  }
  void disconnect_all_channel() {
    channel->SignalWritableState.disconnect(this);
    channel->SignalReadPacket.disconnect(this);
    channel->SignalReadyToSend.disconnect(this);
    channel->SignalClosed.disconnect(this);
  }

  void Raise(int events, int error = 0);
  void OnWritable(TransportChannel* c) {
    if (c->writable() && !opened) {
      opened = true;
      Raise(talk_base::SE_OPEN);
    }
  }
  void OnRead(TransportChannel*) { Raise(talk_base::SE_READ); }
  void OnReadyToSend(TransportChannel*) {
    if (!write_blocked) return;
    write_blocked = false;
    Raise(talk_base::SE_WRITE);
  }
  // The peer closed or the channel failed: what was received stays readable here.
  void OnClosed(TransportChannel* c) {
    const size_t n = c->Readable();
    if (n > 0) {
      const size_t old = left.size();
      left.resize(old + n);
      // Trims the buffer to what Receive really gave: with 500 bytes announced and 480 received,
      // left grows by 480.
      left.resize(old + c->Receive(&left[old], n));
    }
    error = c->error();
    disconnect_all_channel();
    channel = nullptr;
    Close(error);
  }
  void OnSessionState(Session* s, Session::State state) {
    if (state != Session::STATE_DEINIT) return;
    // Cleared first, so that a Release triggered by the close event no longer calls into the
    // session.
    session = nullptr;  // its transport goes with it
    if (channel != nullptr) {
      OnClosed(channel);  // may be the last thing done with this object
      return;
    }
    Close(0);
  }
  // Raises SE_CLOSE at most once. The flag is set before the event, so a handler asking for the
  // state already sees SS_CLOSED.
  void Close(int error_code) {
    if (closed) return;
    closed = true;
    Raise(talk_base::SE_CLOSE, error_code);
  }
  void OnMessage(talk_base::Message* msg) override {
    delete msg->pdata;
    msg->pdata = nullptr;
    // The channel may have closed between the post and this delivery; then there is nothing left
    // to announce.
    if (msg->message_id != MSG_JOINED || channel == nullptr) return;
    OnWritable(channel);
    // Bytes that arrived before Connect hooked up the signals raised no event here, so they are
    // announced now.
    if (channel != nullptr && channel->Readable() > 0) Raise(talk_base::SE_READ);
  }

  talk_base::Thread* worker;
  Session* session;
  // Set by a successful Connect and never cleared, which limits the object to one connection.
  std::string name;
  bool stream_given = false;
  bool released = false;
};

namespace pseudotcpchannel_cpp {

class ChannelStream : public talk_base::StreamInterface {
 public:
  ChannelStream(PseudoTcpChannel* owner, ChannelState* impl) : owner_(owner), impl_(impl) {}
  // Deleting the stream deletes the PseudoTcpChannel, whose Impl then releases the transport
  // channel. After GetStream the owner must therefore not be deleted separately. The pointer is
  // cleared first so that no event reaches a stream under destruction.
  ~ChannelStream() override {
    impl_->stream = nullptr;
    delete owner_;
  }

  talk_base::StreamState GetState() const override {
    if (impl_->closed) return talk_base::SS_CLOSED;
    return impl_->opened ? talk_base::SS_OPEN : talk_base::SS_OPENING;
  }

  talk_base::StreamResult Read(void* buffer, size_t len, size_t* read, int* error) override {
    if (read != nullptr) *read = 0;
    if (len == 0) return talk_base::SR_SUCCESS;
    size_t n = 0;
    // Kept bytes come before the end of the stream: with 10 left, reads of 4 return 4, 4 and 2,
    // and the next one reports the error or SR_EOS.
    if (impl_->left_offset < impl_->left.size()) {
      n = std::min(len, impl_->left.size() - impl_->left_offset);
      std::memcpy(buffer, impl_->left.data() + impl_->left_offset, n);
      impl_->left_offset += n;
    } else if (impl_->channel != nullptr) {
      n = impl_->channel->Receive(buffer, len);
    }
    if (n > 0) {
      if (read != nullptr) *read = n;
      return talk_base::SR_SUCCESS;
    }
    if (impl_->closed) {
      if (impl_->error != 0) {
        if (error != nullptr) *error = impl_->error;
        return talk_base::SR_ERROR;
      }
      return talk_base::SR_EOS;
    }
    return talk_base::SR_BLOCK;
  }

  talk_base::StreamResult Write(const void* data, size_t len, size_t* written, int* error) override {
    if (written != nullptr) *written = 0;
    if (impl_->closed || impl_->channel == nullptr) {
      if (error != nullptr) *error = impl_->error != 0 ? impl_->error : EPIPE;
      return talk_base::SR_ERROR;
    }
    if (len == 0) return talk_base::SR_SUCCESS;
    const int n = impl_->channel->Send(data, len);
    if (n < 0) {
      if (error != nullptr) *error = EPIPE;
      return talk_base::SR_ERROR;
    }
    if (n == 0) {
      impl_->write_blocked = true;
      return talk_base::SR_BLOCK;
    }
    // A partial write is still a success: if 600 of 1000 bytes are taken, written is 600 and the
    // caller offers the other 400 after SE_WRITE.
    if (static_cast<size_t>(n) < len) impl_->write_blocked = true;
    if (written != nullptr) *written = static_cast<size_t>(n);
    return talk_base::SR_SUCCESS;
  }

  void Close() override {
    // Set directly instead of through Impl::Close, so the side that closes gets no SE_CLOSE event.
    impl_->closed = true;
    impl_->Release();
  }

 private:
  PseudoTcpChannel* owner_;
  ChannelState* impl_;
};

}  // namespace pseudotcpchannel_cpp

// Defined down here because it needs the complete ChannelStream type.
void PseudoTcpChannel::Impl::Raise(int events, int error_code) {
  if (stream != nullptr) stream->SignalEvent(stream, events, error_code);
}

PseudoTcpChannel::PseudoTcpChannel(talk_base::Thread* worker, Session* session) : impl_(new Impl(worker, session)) {}

PseudoTcpChannel::~PseudoTcpChannel() { delete impl_; }

// Joins the session's channel of that name or creates it. Name and channel are stored only after
// the checks, so a failed attempt leaves the object free for another.
bool PseudoTcpChannel::Connect(const std::string& channel_name) {
  if (impl_->session == nullptr || impl_->channel != nullptr || !impl_->name.empty()) return false;
  TransportChannel* channel = impl_->session->GetChannel(channel_name);
  const bool joined = channel != nullptr;
  if (channel == nullptr) channel = impl_->session->CreateChannel(channel_name);
  if (channel == nullptr || channel->closed()) return false;
  impl_->name = channel_name;
  impl_->channel = channel;
  channel->SignalWritableState.connect(impl_, &Impl::OnWritable);
  channel->SignalReadPacket.connect(impl_, &Impl::OnRead);
  channel->SignalReadyToSend.connect(impl_, &Impl::OnReadyToSend);
  channel->SignalClosed.connect(impl_, &Impl::OnClosed);
  // A channel joined open: its owner hears of it once it holds the stream.
  if (joined) impl_->worker->Post(impl_, MSG_JOINED);
  return true;
}

talk_base::StreamInterface* PseudoTcpChannel::GetStream() {
  if (impl_->stream_given) return nullptr;
  impl_->stream_given = true;
  impl_->stream = new ChannelStream(this, impl_);
  return impl_->stream;
}

namespace {

// The stream travels in the message: whoever deletes the message's data
// (the handler, or a queue that is cleared) deletes the stream.
struct DisposeData : public talk_base::MessageData {
  explicit DisposeData(talk_base::StreamInterface* s) : stream(s) {}
  ~DisposeData() override { delete stream; }
  talk_base::StreamInterface* stream;
};

struct Disposer : public talk_base::MessageHandler {
  void OnMessage(talk_base::Message* msg) override {
    delete msg->pdata;
    msg->pdata = nullptr;
  }
};

}  // namespace

// Defers the deletion to a later message of the worker, so a handler can dispose of a stream whose
// own SignalEvent is still running. The caller must not use the stream afterwards.
void DisposeLater(talk_base::Thread* worker, talk_base::StreamInterface* stream) {
  static Disposer* disposer = new Disposer;  // lives as long as the process
  if (stream == nullptr) return;
  worker->Post(disposer, 0, new DisposeData(stream));
}

}  // namespace cricket
