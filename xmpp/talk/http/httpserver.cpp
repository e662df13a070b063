// The HTTP server: requests parsed by libhttp-parser on each connection,
// answered one at a time with a status and a document sent in blocks.
//
// A connection reads only while it waits for a request; what arrives past a
// request (a pipelined one) is kept until the answer is out. Every step that
// may run a slot (a signal, the pacing hook, a document's byte count) is
// followed by a look at the connection's `closed` flag and at the server's
// life, so that a slot may close connections or delete the server.

#include <http_parser.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "talk/http/http.h"
#include "talk/http/httpcommon.h"
#include "xmppengine/stream.h"
#include "xmppengine/thread.h"

namespace talk_base {

namespace httpserver_cpp {

constexpr uint32_t kMsgRead = 1;   // data: the connection id
constexpr uint32_t kMsgSend = 2;   // data: the connection id
constexpr uint32_t kMsgPaced = 3;  // data: the connection id; the pacing wait is over

const char* ReasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    default: {
      const char* text = http_status_str(static_cast<http_status>(status));
      return text != nullptr && text[0] != '<' ? text : "Unknown";
    }
  }
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace httpserver_cpp

struct HttpServer::Impl : public MessageHandler, public sigslot::has_slots<> {
  struct Connection {
    enum State { kReading, kAwaitRespond, kSending, kEnding };

    int id = 0;
    StreamInterface* stream = nullptr;
    State state = kReading;
    bool closed = false;
    http_parser parser{};

    // The request being read.
    size_t head_bytes = 0;
    bool headers_done = false;
    bool message_done = false;
    bool keep_alive = true;
    std::string url;
    std::string field;
    std::string value;
    bool in_value = false;
    std::unique_ptr<HttpTransaction> transaction;
    std::string pending;  // bytes past the request, for the next one

    // The answer being sent.
    std::string out;
    size_t out_pos = 0;
    bool has_length = false;
    size_t remaining = 0;  // body bytes still to send (has_length)
    bool body_done = false;
    bool pacing_wait = false;
  };
  using ConnectionPtr = std::shared_ptr<Connection>;

  Impl(HttpServer* o, Thread* w) : owner(o), worker(w) {
    http_parser_settings_init(&settings);
    settings.on_url = &Impl::OnUrl;
    settings.on_header_field = &Impl::OnHeaderField;
    settings.on_header_value = &Impl::OnHeaderValue;
    settings.on_headers_complete = &Impl::OnHeadersComplete;
    settings.on_message_complete = &Impl::OnMessageComplete;
  }

  // ---- parser callbacks (no slot runs inside them)

  static void TakeHeader(Connection* c) {
    if (!c->in_value) return;
    std::string name = httpserver_cpp::Lower(c->field);
    auto& headers = c->transaction->headers;
    auto it = headers.find(name);
    if (it == headers.end()) {
      headers.emplace(std::move(name), c->value);
    } else {
      it->second += ", " + c->value;  // a repeated header: its values joined
    }
    c->field.clear();
    c->value.clear();
    c->in_value = false;
  }
  static int OnUrl(http_parser* p, const char* at, size_t length) {
    static_cast<Connection*>(p->data)->url.append(at, length);
    return 0;
  }
  static int OnHeaderField(http_parser* p, const char* at, size_t length) {
    auto* c = static_cast<Connection*>(p->data);
    TakeHeader(c);
    c->field.append(at, length);
    return 0;
  }
  static int OnHeaderValue(http_parser* p, const char* at, size_t length) {
    auto* c = static_cast<Connection*>(p->data);
    c->value.append(at, length);
    c->in_value = true;
    return 0;
  }
  static int OnHeadersComplete(http_parser* p) {
    auto* c = static_cast<Connection*>(p->data);
    TakeHeader(c);
    c->headers_done = true;
    c->transaction->method = http_method_str(static_cast<http_method>(p->method));
    c->transaction->path = c->url;
    return 0;
  }
  static int OnMessageComplete(http_parser* p) {
    auto* c = static_cast<Connection*>(p->data);
    c->message_done = true;
    c->keep_alive = http_should_keep_alive(p) != 0;
    http_parser_pause(p, 1);  // one request at a time
    return 0;
  }

  // ---- connections

  ConnectionPtr Find(int id) const {
    auto it = connections.find(id);
    return it != connections.end() ? it->second : nullptr;
  }
  ConnectionPtr FindStream(StreamInterface* stream) const {
    for (const auto& entry : connections) {
      if (entry.second->stream == stream) return entry.second;
    }
    return nullptr;
  }
  void PostFor(uint32_t message, int id, int delay_ms = 0) {
    if (delay_ms > 0) {
      worker->PostDelayed(delay_ms, this, message, new TypedMessageData<int>(id));
    } else {
      worker->Post(this, message, new TypedMessageData<int>(id));
    }
  }

  int Handle(StreamInterface* stream) {
    if (stream == nullptr) return 0;
    auto c = std::make_shared<Connection>();
    c->id = next_id++;
    c->stream = stream;
    NewRequest(c.get());
    connections.emplace(c->id, c);
    stream->SignalEvent.connect(this, &Impl::OnStreamEvent);
    // Bytes that came before the stream was handed over raise no event (and
    // a stream closed already ends at its first read); an opening one waits
    // for SE_OPEN.
    if (stream->GetState() != SS_OPENING) PostFor(httpserver_cpp::kMsgRead, c->id);
    return c->id;
  }

  void NewRequest(Connection* c) {
    http_parser_init(&c->parser, HTTP_REQUEST);
    c->parser.data = c;
    c->state = Connection::kReading;
    c->head_bytes = 0;
    c->headers_done = false;
    c->message_done = false;
    c->keep_alive = true;
    c->url.clear();
    c->field.clear();
    c->value.clear();
    c->in_value = false;
    c->transaction = std::make_unique<HttpTransaction>();
    c->transaction->connection_id = c->id;
    c->out.clear();
    c->out_pos = 0;
    c->has_length = false;
    c->remaining = 0;
    c->body_done = false;
    c->pacing_wait = false;
  }

  // Ends the connection: the stream is closed and handed back. A request
  // that waits for its answer keeps its transaction alive for a late Respond.
  void Close(const ConnectionPtr& c) {
    if (c->closed) return;
    c->closed = true;
    connections.erase(c->id);
    StreamInterface* stream = c->stream;
    stream->SignalEvent.disconnect(this);
    stream->Close();
    if (c->state == Connection::kAwaitRespond && c->transaction) orphans.push_back(std::move(c->transaction));
    c->transaction.reset();
    owner->SignalConnectionClosed(owner, stream);
  }

  // The request in flight failed: reported, then the connection ends.
  void Fail(const ConnectionPtr& c, int error) {
    if (c->closed) return;
    std::weak_ptr<bool> alive = life;
    const int id = c->id;
    const bool reported = c->state == Connection::kAwaitRespond || c->state == Connection::kSending;
    if (c->state == Connection::kSending) c->state = Connection::kEnding;
    if (reported) {
      owner->SignalHttpRequestComplete(owner, id, error);
      if (alive.expired()) return;
    }
    Close(c);
  }

  void CloseAll() {
    std::weak_ptr<bool> alive = life;
    std::vector<int> ids;
    for (const auto& entry : connections) ids.push_back(entry.first);
    for (int id : ids) {
      ConnectionPtr c = Find(id);
      if (!c) continue;
      Fail(c, HE_OPERATION_CANCELLED);
      if (alive.expired()) return;
    }
  }

  // ---- reading requests

  void Read(const ConnectionPtr& c, bool closed_event) {
    std::weak_ptr<bool> alive = life;
    char buffer[http_common::kBlockSize];
    while (!c->closed && c->state == Connection::kReading) {
      if (!c->pending.empty()) {
        std::string bytes;
        bytes.swap(c->pending);
        Parse(c, bytes.data(), bytes.size());
        if (alive.expired()) return;
        continue;
      }
      size_t n = 0;
      int error = 0;
      const StreamResult r = c->stream->Read(buffer, sizeof buffer, &n, &error);
      if (r == SR_SUCCESS) {
        if (n == 0 || n > sizeof buffer) return Close(c);
        Parse(c, buffer, n);
        if (alive.expired()) return;
        continue;
      }
      if (r == SR_BLOCK) {
        if (closed_event || c->stream->GetState() == SS_CLOSED) Close(c);
        return;
      }
      return Close(c);  // the peer's end, or a failed read: no request is open
    }
  }

  // Parses bytes of a request; a whole one is raised (the bytes after it
  // kept), a bad one ends the connection.
  void Parse(const ConnectionPtr& c, const char* data, size_t len) {
    size_t offset = 0;
    while (offset < len) {
      size_t chunk = len - offset;
      if (!c->headers_done) chunk = std::min(chunk, http_common::kMaxHeadSize - c->head_bytes);
      const size_t used = http_parser_execute(&c->parser, &settings, data + offset, chunk);
      if (c->message_done) {
        if (c->parser.upgrade) return Close(c);
        c->pending.assign(data + offset + used, len - offset - used);
        return Raise(c);
      }
      if (HTTP_PARSER_ERRNO(&c->parser) != HPE_OK || c->parser.upgrade || used != chunk) return Close(c);
      if (!c->headers_done) {
        c->head_bytes += used;
        if (c->head_bytes >= http_common::kMaxHeadSize) return Close(c);
      }
      offset += used;
    }
  }

  void Raise(const ConnectionPtr& c) {
    c->state = Connection::kAwaitRespond;
    owner->SignalHttpRequest(owner, c->transaction.get());
  }

  // ---- answers

  void Respond(HttpTransaction* transaction) {
    if (transaction == nullptr) return;
    for (auto it = orphans.begin(); it != orphans.end(); ++it) {
      if (it->get() == transaction) {  // its connection is gone
        orphans.erase(it);
        return;
      }
    }
    ConnectionPtr c = Find(transaction->connection_id);
    if (!c || c->state != Connection::kAwaitRespond || c->transaction.get() != transaction) return;

    int status = transaction->status;
    if (status < 100 || status > 999) status = 500;
    size_t size = 0;
    c->has_length = !transaction->document || transaction->document->GetSize(&size);
    c->remaining = transaction->document ? size : 0;
    const bool head_only = transaction->method == "HEAD";
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + httpserver_cpp::ReasonOf(status) + "\r\n";
    if (!transaction->content_type.empty() && http_common::IsHeadValue(transaction->content_type)) {
      head += "Content-Type: " + transaction->content_type + "\r\n";
    }
    if (c->has_length) {
      head += "Content-Length: " + std::to_string(c->remaining) + "\r\n";
      if (!c->keep_alive) head += "Connection: close\r\n";
    } else {
      head += "Connection: close\r\n";  // the body ends with the connection
    }
    head += "\r\n";
    c->out = std::move(head);
    c->out_pos = 0;
    c->body_done = head_only || !transaction->document || (c->has_length && c->remaining == 0);
    c->state = Connection::kSending;
    PostFor(httpserver_cpp::kMsgSend, c->id);
  }

  // Sends what is due: the head, then the body block by block, each block
  // after the pacing hook's wait.
  void Send(const ConnectionPtr& c) {
    std::weak_ptr<bool> alive = life;
    while (!c->closed && c->state == Connection::kSending && !c->pacing_wait) {
      if (c->out_pos < c->out.size()) {
        size_t n = 0;
        int error = 0;
        const StreamResult r = c->stream->Write(c->out.data() + c->out_pos, c->out.size() - c->out_pos, &n, &error);
        if (r == SR_BLOCK) return;  // SE_WRITE goes on
        if (r == SR_EOS) return Fail(c, HE_DISCONNECTED);
        if (r != SR_SUCCESS || n == 0 || n > c->out.size() - c->out_pos) return Fail(c, HE_SOCKET_ERROR);
        c->out_pos += n;
        continue;
      }
      if (c->body_done) return Complete(c);
      if (!FillBlock(c)) return;
      if (alive.expired() || c->closed) return;
      if (c->out.empty()) continue;  // the body ended at a block's edge
      if (pacing) {
        const uint32_t delay = pacing();
        if (alive.expired() || c->closed) return;
        if (delay > 0) {
          c->pacing_wait = true;
          PostFor(httpserver_cpp::kMsgPaced, c->id, static_cast<int>(std::min<uint32_t>(delay, 0x7FFFFFFF)));
          return;
        }
      }
    }
  }

  // Reads the next block of the document into the output; false when the
  // connection failed (and is closed).
  bool FillBlock(const ConnectionPtr& c) {
    std::weak_ptr<bool> alive = life;
    StreamInterface* document = c->transaction->document.get();
    size_t want = http_common::kBlockSize;
    if (c->has_length) want = std::min(want, c->remaining);
    c->out.assign(want, '\0');
    c->out_pos = 0;
    size_t got = 0;
    bool ended = false;
    while (got < want) {
      size_t n = 0;
      int error = 0;
      const StreamResult r = document->Read(&c->out[got], want - got, &n, &error);
      // The document's byte count may have run slots.
      if (alive.expired()) return false;
      if (c->closed) return false;
      if (r == SR_EOS || (r == SR_SUCCESS && n == 0)) {
        ended = true;
        break;
      }
      if (r != SR_SUCCESS || n > want - got) {
        c->out.clear();
        Fail(c, HE_STREAM);
        return false;
      }
      got += n;
    }
    c->out.resize(got);
    if (c->has_length) {
      c->remaining -= got;
      // A document shorter than it said: the answer cannot be whole.
      if (ended && c->remaining > 0) {
        c->out.clear();
        Fail(c, HE_STREAM);
        return false;
      }
      c->body_done = c->remaining == 0;
    } else {
      c->body_done = ended;
    }
    return true;
  }

  void Complete(const ConnectionPtr& c) {
    std::weak_ptr<bool> alive = life;
    const bool close_after = !c->has_length || !c->keep_alive;
    c->state = Connection::kEnding;
    owner->SignalHttpRequestComplete(owner, c->id, HE_NONE);
    if (alive.expired() || c->closed) return;
    c->transaction.reset();
    if (close_after) return Close(c);
    NewRequest(c.get());
    PostFor(httpserver_cpp::kMsgRead, c->id);
  }

  // ---- events

  void OnMessage(Message* msg) override {
    auto* data = static_cast<TypedMessageData<int>*>(msg->pdata);
    const int id = data ? data->data() : 0;
    delete data;
    msg->pdata = nullptr;
    ConnectionPtr c = Find(id);
    if (!c) return;
    switch (msg->message_id) {
      case httpserver_cpp::kMsgRead:
        if (c->state == Connection::kReading) Read(c, false);
        break;
      case httpserver_cpp::kMsgPaced:
        c->pacing_wait = false;
        [[fallthrough]];
      case httpserver_cpp::kMsgSend:
        if (c->state == Connection::kSending) Send(c);
        break;
      default:
        break;
    }
  }

  void OnStreamEvent(StreamInterface* stream, int events, int /*error*/) {
    std::weak_ptr<bool> alive = life;
    ConnectionPtr c = FindStream(stream);
    if (!c) return;
    if ((events & SE_WRITE) && c->state == Connection::kSending) {
      Send(c);
      if (alive.expired() || c->closed) return;
    }
    if ((events & (SE_OPEN | SE_READ)) && c->state == Connection::kReading) {
      Read(c, false);
      if (alive.expired() || c->closed) return;
    }
    if (events & SE_CLOSE) {
      if (c->state == Connection::kReading) {
        Read(c, true);  // what came before the close, then the end
        if (alive.expired() || c->closed) return;
      }
      if (c->state == Connection::kReading || c->state == Connection::kEnding) return Close(c);
      Fail(c, HE_DISCONNECTED);
    }
  }

  HttpServer* owner;
  Thread* worker;
  http_parser_settings settings{};
  std::map<int, ConnectionPtr> connections;
  // Transactions whose connection ended before Respond.
  std::vector<std::unique_ptr<HttpTransaction>> orphans;
  int next_id = 1;
  std::function<uint32_t()> pacing;
  // Expires with the server: code that ran a slot looks at it first.
  std::shared_ptr<bool> life = std::make_shared<bool>(true);
};

HttpServer::HttpServer(Thread* worker) : impl_(std::make_unique<Impl>(this, worker)) {}

HttpServer::~HttpServer() {
  impl_->CloseAll();
  impl_->life.reset();
}

int HttpServer::HandleConnection(StreamInterface* stream) { return impl_->Handle(stream); }

void HttpServer::Respond(HttpTransaction* transaction) { impl_->Respond(transaction); }

void HttpServer::CloseAll() { impl_->CloseAll(); }

void HttpServer::SetPacing(std::function<uint32_t()> delay_before_block_ms) {
  impl_->pacing = std::move(delay_before_block_ms);
}

}  // namespace talk_base
