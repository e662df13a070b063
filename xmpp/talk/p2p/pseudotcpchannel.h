#pragma once
// A named channel of a session as a stream: Connect opens (or joins) the
// transport channel of that name, GetStream gives the stream over it.
//
//   auto* channel = new cricket::PseudoTcpChannel(worker, session);
//   channel->Connect("private-1");
//   talk_base::StreamInterface* stream = channel->GetStream();  // owns the channel
//
// The stream is SS_OPENING until the channel is writable (SE_OPEN), blocks
// on Read until bytes arrive (SE_READ) and on Write while the pseudo-TCP
// window is full (SE_WRITE); the channel's failure or the peer's close ends
// it (SE_CLOSE; Read then gives SR_EOS once the bytes received are taken).
// Deleting the stream closes the channel and destroys the session's
// transport channel; a session that goes away first leaves the stream
// closed. Everything runs on the worker thread.

#include <string>

namespace talk_base {
class Thread;
class StreamInterface;
}  // namespace talk_base

namespace cricket {

class Session;

class PseudoTcpChannel {
 public:
  PseudoTcpChannel(talk_base::Thread* worker, Session* session);
  ~PseudoTcpChannel();
  PseudoTcpChannel(const PseudoTcpChannel&) = delete;
  PseudoTcpChannel& operator=(const PseudoTcpChannel&) = delete;

  bool Connect(const std::string& channel_name);
  // The stream (once; it owns this channel from then on).
  talk_base::StreamInterface* GetStream();

 private:
  struct Impl;
  Impl* impl_;
};

// Deletes the stream later on the worker thread (never inside the signal
// that hands it back).
void DisposeLater(talk_base::Thread* worker, talk_base::StreamInterface* stream);

}  // namespace cricket
