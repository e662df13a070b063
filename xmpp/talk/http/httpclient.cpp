// The HTTP client: one GET at a time over a stream from its pool, the answer
// parsed by libhttp-parser and its body written into the response document.
//
// A request runs as a Run: the parser and what it learnt of the answer. A
// reset (or a new start) cancels the Run; code on the stack that still holds
// it sees the flag and stops without touching the client, so that a slot of
// the document's signals may reset, restart or delete the client.

#include <http_parser.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "talk/http/http.h"
#include "talk/http/httpcommon.h"
#include "xmppengine/stream.h"
#include "xmppengine/thread.h"

namespace talk_base {

namespace httpclient_cpp {

constexpr uint32_t kMsgComplete = 1;  // data: the HttpError
constexpr uint32_t kMsgRead = 2;      // read what the connection holds

// Writes all of `data` into the document; false when it fails (an error, the
// end of the stream, a block or a write that takes nothing).
bool WriteAll(StreamInterface* document, const char* data, size_t len) {
  size_t done = 0;
  while (done < len) {
    size_t n = 0;
    int error = 0;
    const StreamResult r = document->Write(data + done, len - done, &n, &error);
    if (r != SR_SUCCESS || n == 0 || n > len - done) return false;
    done += n;
  }
  return true;
}

}  // namespace httpclient_cpp

struct HttpClient::Impl : public MessageHandler, public sigslot::has_slots<> {
  // One request on its connection.
  struct Run {
    Impl* impl = nullptr;
    bool cancelled = false;
    http_parser parser{};
    bool headers_done = false;
    bool message_done = false;
    bool has_length = false;   // the answer carried Content-Length
    bool keep_alive = false;   // the connection may take another request
    bool head_request = false;
    size_t head_bytes = 0;     // bytes of the head parsed so far
    int callback_error = HE_NONE;
  };

  enum Phase { kIdle, kOpening, kActive, kDone };

  Impl(HttpClient* o, const std::string& a, StreamPool* p) : owner(o), agent(a), pool(p) {
    http_parser_settings_init(&settings);
    settings.on_headers_complete = &Impl::OnHeadersComplete;
    settings.on_body = &Impl::OnBody;
    settings.on_message_complete = &Impl::OnMessageComplete;
  }
  ~Impl() override { Stop(); }

  // ---- parser callbacks

  static int OnHeadersComplete(http_parser* p) {
    Run* run = static_cast<Run*>(p->data);
    run->headers_done = true;
    run->has_length = (p->flags & F_CONTENTLENGTH) != 0;
    run->impl->status = static_cast<int>(p->status_code);
    return run->head_request ? 1 : 0;  // an answer to HEAD has no body
  }
  static int OnBody(http_parser* p, const char* at, size_t length) {
    Run* run = static_cast<Run*>(p->data);
    Impl* impl = run->impl;
    // Only the body of a 200 is the document's; any other is dropped.
    if (impl->status != 200 || !impl->document) return 0;
    const bool ok = httpclient_cpp::WriteAll(impl->document.get(), at, length);
    // The document's signals may have reset or deleted the client.
    if (run->cancelled) return 1;
    if (!ok) {
      run->callback_error = HE_STREAM;
      return 1;
    }
    return 0;
  }
  static int OnMessageComplete(http_parser* p) {
    Run* run = static_cast<Run*>(p->data);
    run->message_done = true;
    run->keep_alive = http_should_keep_alive(p) != 0;
    // Stop right after the message: what follows is no part of it.
    http_parser_pause(p, 1);
    return 0;
  }

  // ---- the request

  void Start() {
    Stop();
    if (Thread* current = Thread::Current()) thread = current;
    status = 0;
    sent_all = false;
    auto r = std::make_shared<Run>();
    r->impl = this;
    http_parser_init(&r->parser, HTTP_RESPONSE);
    r->parser.data = r.get();
    r->head_request = method == "HEAD";
    run = r;
    phase = kActive;

    using http_common::IsHeadValue;
    using http_common::IsRequestToken;
    if (!IsRequestToken(method) || !IsRequestToken(path) || !IsHeadValue(host) || !IsHeadValue(agent)) {
      Finish(HE_PROTOCOL);
      return;
    }
    out = method + " " + path + " HTTP/1.1\r\nHost: " + host;
    if (port != 0) out += ":" + std::to_string(port);
    out += "\r\nUser-Agent: " + agent + "\r\n\r\n";
    out_pos = 0;

    int error = 0;
    StreamInterface* s = pool ? pool->RequestConnectedStream(host + ":" + std::to_string(port), &error) : nullptr;
    if (s == nullptr) {
      Finish(HE_CONNECT_FAILED);
      return;
    }
    stream = s;
    stream->SignalEvent.connect(this, &Impl::OnStreamEvent);
    switch (stream->GetState()) {
      case SS_CLOSED:
        Finish(HE_CONNECT_FAILED);
        return;
      case SS_OPENING:
        phase = kOpening;  // SE_OPEN goes on
        return;
      case SS_OPEN:
        break;
    }
    Send();
    // What the connection already holds is read from the loop, so that no
    // part of the answer reaches the document inside start().
    if (phase == kActive && thread != nullptr) thread->Post(this, httpclient_cpp::kMsgRead);
  }

  // Ends a running request without a completion; its stream goes back.
  void Stop() {
    if (run) run->cancelled = true;
    run.reset();
    if (thread != nullptr) thread->Clear(this);
    StreamInterface* s = stream;
    stream = nullptr;
    phase = kIdle;
    if (s != nullptr) {
      s->SignalEvent.disconnect(this);
      s->Close();  // mid-answer: not to be reused
      if (pool) pool->ReturnConnectedStream(s);
    }
  }

  // The request is over: the stream goes back (kept open only when another
  // request may follow on it) and the completion is posted.
  void Finish(int error) {
    if (phase != kActive && phase != kOpening) return;
    const bool reusable =
        error == HE_NONE && run && run->has_length && run->keep_alive && sent_all && !run->head_request;
    if (run) run->cancelled = true;
    run.reset();
    phase = kDone;
    StreamInterface* s = stream;
    stream = nullptr;
    if (s != nullptr) {
      s->SignalEvent.disconnect(this);
      if (!reusable) s->Close();
      if (pool) pool->ReturnConnectedStream(s);
    }
    if (thread != nullptr) {
      thread->Post(this, httpclient_cpp::kMsgComplete, new TypedMessageData<int>(error));
    } else {
      // No loop to post to: the caller gets the completion at once.
      phase = kIdle;
      owner->SignalHttpClientComplete(owner, error);
    }
  }

  void OnMessage(Message* msg) override {
    if (msg->message_id == httpclient_cpp::kMsgRead) {
      if (phase == kActive) Receive(false);
      return;
    }
    if (msg->message_id != httpclient_cpp::kMsgComplete) return;
    auto* data = static_cast<TypedMessageData<int>*>(msg->pdata);
    const int error = data ? data->data() : HE_NONE;
    delete data;
    msg->pdata = nullptr;
    phase = kIdle;
    owner->SignalHttpClientComplete(owner, error);  // the client may be gone after this
  }

  void OnStreamEvent(StreamInterface* s, int events, int /*error*/) {
    if (s != stream) return;
    std::shared_ptr<Run> r = run;
    if (phase == kOpening) {
      if (events & SE_OPEN) {
        phase = kActive;
      } else if (events & SE_CLOSE) {
        Finish(HE_CONNECT_FAILED);
        return;
      } else {
        return;
      }
      Send();
      if (r->cancelled) return;
      events |= SE_READ;
    }
    if (phase != kActive) return;
    if (events & SE_WRITE) {
      Send();
      if (r->cancelled) return;
    }
    if (events & (SE_READ | SE_CLOSE)) Receive((events & SE_CLOSE) != 0);
  }

  // Writes what is left of the request.
  void Send() {
    while (phase == kActive && out_pos < out.size()) {
      size_t n = 0;
      int error = 0;
      const StreamResult r = stream->Write(out.data() + out_pos, out.size() - out_pos, &n, &error);
      if (r == SR_BLOCK) return;  // SE_WRITE goes on
      if (r == SR_EOS) return Finish(HE_DISCONNECTED);
      if (r != SR_SUCCESS || n == 0 || n > out.size() - out_pos) return Finish(HE_SOCKET_ERROR);
      out_pos += n;
    }
    if (out_pos >= out.size()) sent_all = true;
  }

  // Reads the connection until it blocks, the answer is whole or it fails.
  void Receive(bool closed) {
    std::shared_ptr<Run> r = run;
    char buffer[http_common::kBlockSize];
    while (r && !r->cancelled && phase == kActive) {
      size_t n = 0;
      int error = 0;
      const StreamResult res = stream->Read(buffer, sizeof buffer, &n, &error);
      if (res == SR_SUCCESS) {
        if (n == 0 || n > sizeof buffer) return Finish(HE_SOCKET_ERROR);
        Feed(r, buffer, n);
        continue;
      }
      if (res == SR_BLOCK) {
        // A closed stream that still says "block" has nothing more to give.
        if (closed || stream->GetState() == SS_CLOSED) EndOfInput(r);
        return;
      }
      if (res == SR_EOS) return EndOfInput(r);
      return Finish(HE_SOCKET_ERROR);
    }
  }

  void Feed(const std::shared_ptr<Run>& r, const char* data, size_t len) {
    size_t offset = 0;
    while (offset < len) {
      size_t chunk = len - offset;
      // The head may not grow past its bound, whatever a read brings.
      if (!r->headers_done) chunk = std::min(chunk, http_common::kMaxHeadSize - r->head_bytes);
      const size_t used = http_parser_execute(&r->parser, &settings, data + offset, chunk);
      if (r->cancelled) return;  // reset, restarted or deleted by a slot of the document
      if (r->callback_error != HE_NONE) return Finish(r->callback_error);
      if (r->message_done) {
        if (offset + used < len) return Finish(HE_PROTOCOL);  // bytes beyond the answer
        return CheckNothingFollows(r);
      }
      if (HTTP_PARSER_ERRNO(&r->parser) != HPE_OK || r->parser.upgrade || used != chunk) {
        return Finish(HE_PROTOCOL);
      }
      if (!r->headers_done) {
        r->head_bytes += used;
        if (r->head_bytes >= http_common::kMaxHeadSize) return Finish(HE_PROTOCOL);
      }
      offset += used;
    }
  }

  // The answer is whole at the end of a read: one more read tells whether
  // the peer sent more than the answer.
  void CheckNothingFollows(const std::shared_ptr<Run>& r) {
    char byte = 0;
    size_t n = 0;
    int error = 0;
    const StreamResult res = stream->Read(&byte, 1, &n, &error);
    if (r->cancelled) return;
    if (res == SR_SUCCESS && n > 0) return Finish(HE_PROTOCOL);
    if (res != SR_BLOCK) r->keep_alive = false;  // ended or failed: not to be reused
    Finish(HE_NONE);
  }

  // The connection ended: whole only when the answer's body ran to the end.
  void EndOfInput(const std::shared_ptr<Run>& r) {
    http_parser_execute(&r->parser, &settings, nullptr, 0);
    if (r->cancelled) return;
    if (r->callback_error != HE_NONE) return Finish(r->callback_error);
    if (r->message_done) {
      r->keep_alive = false;
      return Finish(HE_NONE);
    }
    Finish(HE_DISCONNECTED);
  }

  HttpClient* owner;
  std::string agent;
  StreamPool* pool;
  http_parser_settings settings{};
  std::string host;
  int port = 0;
  std::string method;
  std::string path;
  std::unique_ptr<StreamInterface> document;
  int status = 0;

  Thread* thread = nullptr;  // where the completion is posted
  Phase phase = kIdle;
  std::shared_ptr<Run> run;
  StreamInterface* stream = nullptr;
  std::string out;  // the request
  size_t out_pos = 0;
  bool sent_all = false;
};

HttpClient::HttpClient(const std::string& agent, StreamPool* pool)
    : impl_(std::make_unique<Impl>(this, agent, pool)) {
  impl_->thread = Thread::Current();
}

HttpClient::~HttpClient() = default;

void HttpClient::reset() {
  impl_->Stop();
  impl_->method.clear();
  impl_->path.clear();
  impl_->status = 0;
}

void HttpClient::set_server(const std::string& host, int port) {
  impl_->host = host;
  impl_->port = port;
}

void HttpClient::set_request(const std::string& method, const std::string& path) {
  impl_->method = method;
  impl_->path = path;
}

void HttpClient::set_response_document(StreamInterface* document) { impl_->document.reset(document); }

StreamInterface* HttpClient::response_document() const { return impl_->document.get(); }

void HttpClient::reset_response_document() {
  if (impl_->document) impl_->document->Close();
  impl_->document.reset();
}

void HttpClient::start() { impl_->Start(); }

int HttpClient::response_status() const { return impl_->status; }

}  // namespace talk_base
