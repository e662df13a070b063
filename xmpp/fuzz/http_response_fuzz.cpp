// Fuzz target: the serving peer's bytes as the HTTP client reads them after
// its GET. The first byte picks the reads (bits 0-5: their size, 1 + 97 * n
// bytes; bit 6: each read blocks first, SE_READ on the loop) and bit 7 a
// document that fails after 4096 bytes; the rest is the peer's answer.
// Checked: exactly one completion, never inside start(); a body in the
// document only for a 200, never more bytes than the peer sent.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "http_fuzz_stream.h"
#include "talk/http/http.h"
#include "xmppengine/thread.h"
#include "zurtest/task_stack.h"

namespace http_response_fuzz {

class Pool : public talk_base::StreamPool {
 public:
  talk_base::StreamInterface* RequestConnectedStream(const std::string&, int* error) override {
    *error = 0;
    return stream.get();
  }
  void ReturnConnectedStream(talk_base::StreamInterface*) override { ++returned; }
  std::unique_ptr<http_fuzz::ScriptStream> stream;
  int returned = 0;
};

class Listener : public sigslot::has_slots<> {
 public:
  void OnComplete(talk_base::HttpClient* client, int error) {
    ++completions;
    last_error = error;
    status = client->response_status();
  }
  int completions = 0;
  int last_error = -1;
  int status = 0;
};

class Start : public talk_base::MessageHandler {
 public:
  explicit Start(talk_base::HttpClient* c, Listener* l) : client(c), listener(l) {}
  void OnMessage(talk_base::Message*) override {
    client->start();
    if (listener->completions != 0) __builtin_trap();  // raised inside start()
  }
  talk_base::HttpClient* client;
  Listener* listener;
};

}  // namespace http_response_fuzz

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace http_response_fuzz;
  if (size == 0) return 0;
  static talk_base::Thread* thread = new talk_base::Thread();
  const uint8_t mode = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  Pool pool;
  pool.stream = std::make_unique<http_fuzz::ScriptStream>(thread, bytes, 1 + 97 * (mode & 0x3F), (mode & 0x40) != 0);
  Listener listener;
  {
    talk_base::HttpClient client("fuzz/1.0", &pool);
    client.SignalHttpClientComplete.connect(&listener, &Listener::OnComplete);
    auto* document = new http_fuzz::SinkDocument((mode & 0x80) ? 4096 : static_cast<size_t>(-1));
    client.set_server("peer@example.net/res", 0);
    client.set_request("GET", "/temporary/0123456789abcdef0123456789abcdef/item.bin");
    client.set_response_document(document);
    Start start(&client, &listener);
    thread->Post(&start);
    // Every round takes at least one read; a few more rounds than reads.
    const size_t rounds = 2 * size + 16;
    for (size_t i = 0; i < rounds && listener.completions == 0; ++i) thread->ProcessMessages(0);
    if (listener.completions != 1) __builtin_trap();
    if (pool.returned != 1) __builtin_trap();
    if (listener.status < 0 || listener.status > 999) __builtin_trap();
    if (document->count() > bytes.size()) __builtin_trap();
    if (listener.status != 200 && document->count() != 0) __builtin_trap();
    for (int i = 0; i < 4; ++i) thread->ProcessMessages(0);
    if (listener.completions != 1) __builtin_trap();
  }
  thread->Clear(nullptr);
  return 0;
}
