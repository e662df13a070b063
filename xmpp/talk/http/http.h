#pragma once
// HTTP/1.1 over the engine's streams, as the file transfer uses it: a GET
// client that writes the response body into a document stream, a server
// that answers each request with a status and a document, and the stream
// pool through which the client gets its connections (a session's channels).
//
// Framing: requests are "GET path HTTP/1.1" with Host and User-Agent;
// answers carry Content-Length when the document's size is known, otherwise
// "Connection: close" and the body ends with the connection. 200 and 404 are
// the statuses served. Parsing (both ways) is libhttp-parser's; a message
// that does not parse, a head over 16 KiB or a body beyond its
// Content-Length fails the request (HE_PROTOCOL).
//
// Everything runs on the thread the objects are made on; the streams may be
// asynchronous (SignalEvent) or plain (files).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "xmppengine/sigslot.h"

namespace talk_base {

class StreamInterface;
class Thread;

// Errors of a request (SignalHttpClientComplete, SignalHttpRequestComplete).
enum HttpError {
  HE_NONE = 0,
  HE_PROTOCOL = 1,        // bytes that are no HTTP, or too many
  HE_DISCONNECTED = 2,    // the connection ended before the message did
  HE_CONNECT_FAILED = 3,  // no stream from the pool
  HE_SOCKET_ERROR = 4,    // a read or write of the connection failed
  HE_STREAM = 5,          // a read or write of the document failed
  HE_OPERATION_CANCELLED = 6,
};

// Where an HTTP client gets connections. RequestConnectedStream gives a
// stream to `remote` (connected or still opening), or null with `*error` set;
// a stream given back is the pool's again.
class StreamPool {
 public:
  virtual ~StreamPool() = default;
  virtual StreamInterface* RequestConnectedStream(const std::string& remote, int* error) = 0;
  virtual void ReturnConnectedStream(StreamInterface* stream) = 0;
};

// A pool in front of another that keeps connections given back open, and
// hands an idle one to the next request for the same remote.
class StreamCache : public StreamPool, public sigslot::has_slots<> {
 public:
  explicit StreamCache(StreamPool* pool);
  ~StreamCache() override;  // gives every cached connection back to the pool
  StreamInterface* RequestConnectedStream(const std::string& remote, int* error) override;
  void ReturnConnectedStream(StreamInterface* stream) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One request as the server sees it, and its answer.
struct HttpTransaction {
  int connection_id = 0;
  std::string method;
  std::string path;  // as sent (with any "?query")
  std::map<std::string, std::string> headers;  // names in lower case
  // The answer, set by the SignalHttpRequest slot before Respond.
  int status = 404;
  std::string content_type;
  std::unique_ptr<StreamInterface> document;  // none for an empty body
};

class HttpServer : public sigslot::has_slots<> {
 public:
  explicit HttpServer(Thread* worker);
  ~HttpServer() override;  // closes every connection (each handed back first)

  // Serves requests on the stream (owned until SignalConnectionClosed hands
  // it back); the connection's id.
  int HandleConnection(StreamInterface* stream);
  // Sends the answer of a transaction that SignalHttpRequest raised (in the
  // slot or later).
  void Respond(HttpTransaction* transaction);
  // Ends every connection (their streams handed back).
  void CloseAll();
  // Called before each 16384-byte block of a body goes out: the milliseconds
  // to wait first (0 for none). Unset: no pacing.
  void SetPacing(std::function<uint32_t()> delay_before_block_ms);

  // A request came (answer it with Respond).
  sigslot::signal2<HttpServer*, HttpTransaction*> SignalHttpRequest;
  // The answer went out whole (HE_NONE) or the request failed.
  sigslot::signal3<HttpServer*, int, int> SignalHttpRequestComplete;  // connection id, HttpError
  // A connection ended: its stream, the caller's again.
  sigslot::signal2<HttpServer*, StreamInterface*> SignalConnectionClosed;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class HttpClient : public sigslot::has_slots<> {
 public:
  HttpClient(const std::string& agent, StreamPool* pool);
  ~HttpClient() override;

  // Stops a running request (its connection given back) and clears the
  // request and the response (the document is kept).
  void reset();
  void set_server(const std::string& host, int port);
  void set_request(const std::string& method, const std::string& path);
  // The body of the answer goes into the document (owned; replaces and
  // deletes an earlier one).
  void set_response_document(StreamInterface* document);
  StreamInterface* response_document() const;
  // Deletes the document (closing it).
  void reset_response_document();
  // Sends the request; SignalHttpClientComplete ends it.
  void start();
  // The answer's status (0 before one arrived).
  int response_status() const;

  sigslot::signal2<HttpClient*, int> SignalHttpClientComplete;  // HttpError

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talk_base
