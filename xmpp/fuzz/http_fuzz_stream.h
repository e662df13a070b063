#pragma once
// The peer's side of a connection for the HTTP fuzz targets: the input's
// bytes come as reads of a fixed size; with `blocking`, every read after a
// chunk blocks first and SE_READ follows on the loop, as on a network
// channel. Writes are taken (and only counted). After the last byte the
// stream ends (SR_EOS, SE_CLOSE).

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "xmppengine/stream.h"
#include "xmppengine/thread.h"

namespace http_fuzz {

class ScriptStream : public talk_base::StreamInterface, public talk_base::MessageHandler {
 public:
  ScriptStream(talk_base::Thread* thread, std::string bytes, size_t chunk, bool blocking)
      : thread_(thread), bytes_(std::move(bytes)), chunk_(std::max<size_t>(chunk, 1)), blocking_(blocking) {}

  talk_base::StreamState GetState() const override {
    return closed_ || (pos_ >= bytes_.size() && ended_) ? talk_base::SS_CLOSED : talk_base::SS_OPEN;
  }
  talk_base::StreamResult Read(void* buffer, size_t len, size_t* read, int* error) override {
    if (read) *read = 0;
    if (closed_) {
      if (error) *error = 9;
      return talk_base::SR_ERROR;
    }
    if (pos_ >= bytes_.size()) {
      if (!ended_) {
        ended_ = true;
        if (blocking_) {
          thread_->Post(this, talk_base::SE_CLOSE);
          return talk_base::SR_BLOCK;
        }
      }
      return talk_base::SR_EOS;
    }
    if (blocking_ && due_) {
      due_ = false;
      thread_->Post(this, talk_base::SE_READ);
      return talk_base::SR_BLOCK;
    }
    const size_t n = std::min({len, chunk_, bytes_.size() - pos_});
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    due_ = true;
    if (read) *read = n;
    return talk_base::SR_SUCCESS;
  }
  talk_base::StreamResult Write(const void*, size_t len, size_t* written, int*) override {
    if (closed_) return talk_base::SR_ERROR;
    written_ += len;
    if (written) *written = len;
    return talk_base::SR_SUCCESS;
  }
  void Close() override { closed_ = true; }
  void OnMessage(talk_base::Message* msg) override {
    if (!closed_) SignalEvent(this, static_cast<int>(msg->message_id), 0);
  }

  size_t written() const { return written_; }

 private:
  talk_base::Thread* thread_;
  std::string bytes_;
  size_t chunk_;
  bool blocking_;
  size_t pos_ = 0;
  bool due_ = false;
  bool ended_ = false;
  bool closed_ = false;
  size_t written_ = 0;
};

// A document that counts what is written and keeps nothing; with
// `fail_after`, writes past that many bytes fail.
class SinkDocument : public talk_base::StreamInterface {
 public:
  explicit SinkDocument(size_t fail_after) : fail_after_(fail_after) {}
  talk_base::StreamState GetState() const override { return talk_base::SS_OPEN; }
  talk_base::StreamResult Read(void*, size_t, size_t*, int*) override { return talk_base::SR_EOS; }
  talk_base::StreamResult Write(const void*, size_t len, size_t* written, int*) override {
    if (count_ + len > fail_after_) return talk_base::SR_ERROR;
    count_ += len;
    if (written) *written = len;
    return talk_base::SR_SUCCESS;
  }
  void Close() override {}
  size_t count() const { return count_; }

 private:
  size_t fail_after_;
  size_t count_ = 0;
};

}  // namespace http_fuzz
