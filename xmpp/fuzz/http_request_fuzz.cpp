// Fuzz target: a peer's bytes as the HTTP server reads them on a connection.
// The first byte picks the reads (bits 0-5: their size, 1 + 97 * n bytes;
// bit 6: each read blocks first, SE_READ on the loop) and bit 7 answers
// without a size (close-delimited) where the others carry Content-Length.
// Every request is answered (200 with a small document, or 404 for a path
// that ends in "x"); the connection must end, handed back once, with every
// request completed once, its texts within the head's bound.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "http_fuzz_stream.h"
#include "talk/http/http.h"
#include "xmppengine/thread.h"
#include "zurtest/task_stack.h"

namespace http_request_fuzz {

class Document : public talk_base::StreamInterface {
 public:
  Document(size_t size, bool sized) : size_(size), sized_(sized) {}
  talk_base::StreamState GetState() const override { return talk_base::SS_OPEN; }
  talk_base::StreamResult Read(void* buffer, size_t len, size_t* read, int*) override {
    const size_t n = len < size_ - pos_ ? len : size_ - pos_;
    if (n == 0) return talk_base::SR_EOS;
    std::memset(buffer, 'd', n);
    pos_ += n;
    *read = n;
    return talk_base::SR_SUCCESS;
  }
  talk_base::StreamResult Write(const void*, size_t, size_t*, int*) override { return talk_base::SR_ERROR; }
  void Close() override {}
  bool GetSize(size_t* size) const override {
    if (!sized_) return false;
    *size = size_;
    return true;
  }

 private:
  size_t size_;
  bool sized_;
  size_t pos_ = 0;
};

class Listener : public sigslot::has_slots<> {
 public:
  void OnRequest(talk_base::HttpServer* server, talk_base::HttpTransaction* t) {
    ++requests;
    if (t->path.size() > 16384 || t->method.empty()) __builtin_trap();
    for (const auto& header : t->headers) {
      for (char c : header.first) {
        if (c >= 'A' && c <= 'Z') __builtin_trap();
      }
    }
    if (!t->path.empty() && t->path.back() == 'x') {
      t->status = 404;
    } else {
      t->status = 200;
      t->content_type = "application/octet-stream";
      t->document = std::make_unique<Document>(20000, sized);
    }
    server->Respond(t);
  }
  void OnComplete(talk_base::HttpServer*, int, int) { ++completions; }
  void OnClosed(talk_base::HttpServer*, talk_base::StreamInterface*) { ++closed; }

  bool sized = true;
  int requests = 0;
  int completions = 0;
  int closed = 0;
};

}  // namespace http_request_fuzz

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace http_request_fuzz;
  if (size == 0) return 0;
  static talk_base::Thread* thread = new talk_base::Thread();
  const uint8_t mode = data[0];
  auto stream = std::make_unique<http_fuzz::ScriptStream>(
      thread, std::string(reinterpret_cast<const char*>(data + 1), size - 1), 1 + 97 * (mode & 0x3F),
      (mode & 0x40) != 0);
  Listener listener;
  listener.sized = (mode & 0x80) == 0;
  {
    talk_base::HttpServer server(thread);
    server.SignalHttpRequest.connect(&listener, &Listener::OnRequest);
    server.SignalHttpRequestComplete.connect(&listener, &Listener::OnComplete);
    server.SignalConnectionClosed.connect(&listener, &Listener::OnClosed);
    server.HandleConnection(stream.get());
    // Each request costs a few rounds and its answer a few more per block.
    const size_t rounds = 8 * size + 64;
    for (size_t i = 0; i < rounds && listener.closed == 0; ++i) thread->ProcessMessages(0);
    if (listener.closed != 1) __builtin_trap();
    if (listener.completions != listener.requests) __builtin_trap();
  }
  if (listener.closed != 1) __builtin_trap();
  thread->Clear(nullptr);
  return 0;
}
