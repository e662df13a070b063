// The HTTP client and server over asynchronous streams: whole transfers
// end to end (in-memory pair and TCP on loopback) into files, the exact
// bytes each end sends, a peer's broken answers and requests, keep-alive
// through the stream cache, pacing on the platform clock, reset and the
// failures of documents and connections.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "http_streams.h"
#include "talk/http/http.h"
#include "xmppengine/stream.h"
#include "xmppengine/thread.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"

namespace http_transfer_test {

using namespace http_test;
using talk_base::HttpClient;
using talk_base::HttpServer;
using talk_base::HttpTransaction;

// Drives an HTTP client and an HTTP server against each other, or one of them against a peer
// scripted by hand, on one thread that the test itself pumps. Rig joins both ends through a
// connection pool and stores what their signals report in vectors, so a test acts, pumps until a
// vector has grown, then compares. To script one side, a test takes the server away from the pool
// and uses the pool's far end, or skips the client and writes through RawPeer. Bodies come from a
// fixed xorshift sequence, so one size gives the same bytes each time and lost or shifted data
// shows as a mismatch.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  uint32_t x = 2463534242u;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

// A path that cannot be opened gives the empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the serving side offers under a path.
struct Item {
  int status = 200;
  std::string bytes;
  // False makes the document report no size; the server then sends no Content-Length and ends the
  // body by closing the connection.
  bool sized = true;
  bool has_document = true;
  std::string content_type = "application/octet-stream";
  // The default is the largest size_t, a count no body here reaches, so reads fail only where a
  // test sets a limit.
  size_t fail_read_after = static_cast<size_t>(-1);
};

// A server with its site, a pool that hands the server the other end of
// each connection, the stream cache in front of the pool, and a client.
class Rig : public sigslot::has_slots<> {
 public:
  Rig(talk_base::Thread* thread, PairPool::Kind kind = PairPool::kMemory) : thread_(thread), pool(thread, kind) {
    pool.server = &server;
    server.SignalHttpRequest.connect(this, &Rig::OnRequest);
    server.SignalHttpRequestComplete.connect(this, &Rig::OnRequestComplete);
    server.SignalConnectionClosed.connect(this, &Rig::OnConnectionClosed);
    client.SignalHttpClientComplete.connect(this, &Rig::OnClientComplete);
  }

  // Starts a GET of `path` into `document` on the loop.
  void Get(const std::string& path, StreamInterface* document) {
    // start() runs on the loop, and started_inside is taken in the same call before anything else
    // can run, so it shows whether a completion was raised from within start().
    RunOnLoop(thread_, [&] {
      // Clears the former request, so one Rig can run several Gets in turn.
      client.reset();
      client.set_server("bob@localhost/My Desk", 0);
      client.set_request("GET", path);
      client.set_response_document(document);
      client.start();
      // completions grows over the Rig's whole life, so the flag says something about start() only
      // for the first Get.
      started_inside = !completions.empty();
    });
  }
  // n counts completions since the Rig was built, not since the last Get: after a second Get, a
  // test has to wait for 2, as 1 would be met at once.
  bool WaitDone(size_t n = 1) {
    return PumpUntil(thread_, [&] { return completions.size() >= n; });
  }

  void OnRequest(HttpServer*, HttpTransaction* t) {
    // Copied, because tests look at the request after the transaction has been answered.
    requests.push_back({t->connection_id, t->method, t->path, t->headers});
    // A held transaction stays unanswered until the test itself passes it to Respond.
    if (hold) {
      held.push_back(t);
      return;
    }
    // The lookup takes the path as it came, with its escapes and query, so a site key has to be
    // spelled exactly like the request.
    auto it = site.find(t->path);
    if (it == site.end()) {
      t->status = 404;
    } else {
      const Item& item = it->second;
      t->status = item.status;
      t->content_type = item.content_type;
      if (item.has_document) {
        // Each request gets a document of its own, so reading starts at the first byte and the
        // failure limit counts afresh.
        auto doc = std::make_unique<MemoryDocument>(item.bytes, item.sized);
        doc->fail_read_after = item.fail_read_after;
        t->document = std::move(doc);
      }
    }
    server.Respond(t);
  }
  void OnRequestComplete(HttpServer*, int id, int error) { served.push_back({id, error}); }
  // Takes ownership but deletes nothing here: the server is still inside its signal call, and the
  // stream lives on until the Rig goes.
  void OnConnectionClosed(HttpServer*, StreamInterface* stream) { closed.emplace_back(stream); }
  void OnClientComplete(HttpClient* c, int error) {
    completions.push_back(error);
    // Read inside the signal, because the next reset() sets the client's status back to 0.
    statuses.push_back(c->response_status());
  }

  struct Request {
    int connection_id;
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;
  };

  // Has to stand before server, whose initialiser reads it; members are built in the order of
  // their declaration.
  talk_base::Thread* thread_;
  // Stands before the pool, the cache and both ends and so is destroyed after them; a stream
  // handed back while they are torn down still finds a live vector.
  std::vector<std::unique_ptr<StreamInterface>> closed;  // handed back by the server
  PairPool pool;
  // Built after the pool it draws on and before the client that uses it, so on destruction the
  // client goes first, then the cache, then the pool.
  talk_base::StreamCache cache{&pool};
  HttpServer server{thread_};
  HttpClient client{"test-agent/1.0", &cache};
  std::map<std::string, Item> site;
  bool hold = false;
  std::vector<HttpTransaction*> held;
  std::vector<Request> requests;
  std::vector<std::pair<int, int>> served;
  std::vector<int> completions;
  std::vector<int> statuses;
  bool started_inside = false;
};

// Writes raw bytes into a connection and reads everything the server sends
// back until it closes.
class RawPeer {
 public:
  RawPeer(talk_base::Thread* thread, Rig* rig) : thread_(thread) {
    auto pair = MakePair(thread, 1 << 20);
    mine_ = std::move(pair.first);
    // The server takes ownership of the far end and gives it back through SignalConnectionClosed
    // into Rig::closed. The id is the one it later reports in requests and served.
    id = rig->server.HandleConnection(pair.second.release());
  }
  // The whole text must go in with one write. The longest text here is a little over 17000 bytes,
  // far below the 1 << 20 given to MakePair. A failed ASSERT leaves only this method; the calling
  // test runs on.
  void Send(const std::string& bytes) {
    size_t n = 0;
    int err = 0;
    ASSERT_EQ(mine_->Write(bytes.data(), bytes.size(), &n, &err), talk_base::SR_SUCCESS);
    ASSERT_EQ(n, bytes.size());
  }
  // Reads what came; true once the server closed.
  bool Drain() {
    char buf[4096];
    size_t n = 0;
    int err = 0;
    for (;;) {
      const talk_base::StreamResult r = mine_->Read(buf, sizeof buf, &n, &err);
      if (r == talk_base::SR_SUCCESS) {
        received.append(buf, n);
        continue;
      }
      // Any result other than success stops the loop, and an error counts as "not closed" just
      // like a stream with nothing to read yet; only the end of the stream gives true.
      return r == talk_base::SR_EOS;
    }
  }
  bool WaitClosed() {
    // Each poll reads what has come, so once this returns true, received holds everything sent
    // before the close.
    return PumpUntil(thread_, [&] { return Drain(); });
  }
  StreamInterface* stream() { return mine_.get(); }

  int id = 0;
  std::string received;

 private:
  talk_base::Thread* thread_;
  std::unique_ptr<StreamInterface> mine_;
};

class HttpTransferTest : public ::testing::Test {
 protected:
  // Declared before the thread, so it is in place when the thread is built and outlives it. Paced
  // blocks move only when a test calls Advance.
  ZurManualClock clock_;
  talk_base::Thread thread_;
  zurtest::TempDir dir_{"http_transfer"};
};

TEST_F(HttpTransferTest, TransfersIntoFilesOverMemoryAndTcp) {
  struct Case {
    const char* name;
    Item item;
    int status;
    bool kept;  // the connection went back open, for the next request
  };
  // 5242880 bytes, which takes many blocks and so many rounds of blocking and resuming on both
  // ends.
  Item sized{200, Pattern(5 * 1024 * 1024)};
  Item unsized{200, Pattern(100000), false};
  Item missing;
  missing.status = 404;
  missing.has_document = false;
  const Case cases[] = {{"five MiB with Content-Length", sized, 200, true},
                        {"body ended by the close", unsized, 200, false},
                        {"not found", missing, 404, true}};
  for (PairPool::Kind kind : {PairPool::kMemory, PairPool::kTcp}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kind == PairPool::kTcp ? " over TCP" : " in memory"));
      Rig rig(&thread_, kind);
      rig.site["/temporary/0a1b/item.bin"] = c.item;
      // The suffix keeps the files of the two kinds apart; all six runs share one directory.
      const std::string path = dir_.path() + "/" + c.name + (kind == PairPool::kTcp ? ".tcp" : ".mem");
      auto file = std::make_unique<talk_base::FileStream>();
      ASSERT_TRUE(file->Open(path, "wb"));
      // The client owns the file from here on, so the test reads the result by path.
      rig.Get("/temporary/0a1b/item.bin", file.release());
      EXPECT_FALSE(rig.started_inside);
      ASSERT_TRUE(rig.WaitDone());
      EXPECT_EQ(rig.completions[0], talk_base::HE_NONE);
      EXPECT_EQ(rig.statuses[0], c.status);
      // The client still holds the file and it may have buffered bytes; it has to be let go before
      // the path is read.
      rig.client.reset_response_document();
      const std::string got = ReadFile(path);
      // A 404 must leave the file empty. The conditional makes a temporary string, and the
      // reference keeps it alive to the end of the round.
      const std::string& want = c.status == 200 ? c.item.bytes : std::string();
      EXPECT_EQ(got.size(), want.size());
      // Compared as a bool, so that a mismatch doesn't print megabytes of binary data; the size
      // check before it gives the first hint.
      EXPECT_TRUE(got == want);
      // The two ends finish separately: the client's completion doesn't mean that the server has
      // reported its own yet.
      ASSERT_TRUE(PumpUntil(&thread_, [&] { return rig.served.size() == 1; }));
      EXPECT_EQ(rig.served[0].second, talk_base::HE_NONE);
      EXPECT_EQ(rig.pool.requests, 1);
      // The remote is the text given to set_server with the port, 0, after a colon; the space in
      // it stays as it is.
      EXPECT_EQ(rig.pool.remotes[0], "bob@localhost/My Desk:0");
      // Kept connections wait in the cache; the others went back closed.
      EXPECT_EQ(rig.pool.returned.size(), c.kept ? 0u : 1u);
      if (!c.kept) {
        ASSERT_TRUE(PumpUntil(&thread_, [&] { return rig.closed.size() == 1; }));
      }
    }
  }
}

TEST_F(HttpTransferTest, FolderTravelsAsATarStreamThroughAByteCounter) {
  const std::string src = dir_.path() + "/src/album";
  const std::string dst = dir_.path() + "/dst";
  ASSERT_TRUE(talk_base::Filesystem::CreateFolder(src + "/inner"));
  // 49157 bytes: three times 16384 and 5 more, so the data ends neither on a block nor on tar's
  // 512-byte record, and the archive has to pad it.
  const std::string big = Pattern(3 * 16384 + 5);
  std::ofstream(src + "/a.txt", std::ios::binary) << "alpha";
  std::ofstream(src + "/inner/big.bin", std::ios::binary) << big;
  ASSERT_TRUE(talk_base::Filesystem::CreateFolder(dst));

  class Serve : public sigslot::has_slots<> {
   public:
    explicit Serve(std::string folder) : folder_(std::move(folder)) {}
    void OnRequest(HttpServer* server, HttpTransaction* t) {
      auto tar = std::make_unique<talk_base::TarStream>();
      // True opens the stream for packing this folder; the receiving side below passes false to
      // unpack into its folder.
      if (tar->Open(folder_, true)) {
        t->status = 200;
        t->content_type = "application/x-tar";
        t->document = std::move(tar);
      }
      server->Respond(t);
    }
    std::string folder_;
  } serve(src);
  Rig rig(&thread_);
  // The Rig's own slot has to go first, or both slots would answer the same transaction.
  rig.server.SignalHttpRequest.disconnect(&rig);
  rig.server.SignalHttpRequest.connect(&serve, &Serve::OnRequest);

  auto unpack = std::make_unique<talk_base::TarStream>();
  ASSERT_TRUE(unpack->Open(dst, false));
  // The counter owns the tar stream and the client will own the counter, so both raw pointers are
  // good only until reset_response_document() below.
  talk_base::TarStream* tar = unpack.get();
  auto* counter = new talk_base::StreamCounter(unpack.release());
  rig.Get("/temporary/0a1b/album", counter);
  ASSERT_TRUE(rig.WaitDone());
  EXPECT_EQ(rig.completions[0], talk_base::HE_NONE);
  EXPECT_EQ(rig.statuses[0], 200);
  // The archive carries headers and padding besides the file data, so the count must exceed the
  // 49157 bytes of the big file alone.
  EXPECT_GT(counter->GetByteCount(), big.size());
  tar->Close();  // waits for the unpacking
  EXPECT_EQ(tar->GetError(), 0);
  rig.client.reset_response_document();
  EXPECT_EQ(ReadFile(dst + "/album/a.txt"), "alpha");
  EXPECT_TRUE(ReadFile(dst + "/album/inner/big.bin") == big);
  // No size: the answer ran to the connection's end.
  ASSERT_EQ(rig.pool.returned.size(), 1u);
  EXPECT_FALSE(rig.pool.returned_open[0]);
}

TEST_F(HttpTransferTest, RequestAndAnswerBytesAreExact) {
  // Escapes as the sender made them, and UTF-8 bytes left as they are.
  const std::string path = "/temporary/0a1b/na%20me%25%3f\xe5\x90\x8d.txt?x=1";
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: bob@localhost/My Desk\r\nUser-Agent: test-agent/1.0\r\n\r\n";
  {
    SCOPED_TRACE("the client's request");
    Rig rig(&thread_);
    // Without a server the pool keeps the far end in peers, where the test can read the client's
    // raw bytes.
    rig.pool.server = nullptr;
    rig.Get(path, new MemoryDocument());
    ASSERT_EQ(rig.pool.peers.size(), 1u);
    StreamInterface* peer = rig.pool.peers[0].get();
    std::string sent;
    ASSERT_TRUE(PumpUntil(&thread_, [&] {
      char buf[256];
      size_t n = 0;
      int err = 0;
      while (peer->Read(buf, sizeof buf, &n, &err) == talk_base::SR_SUCCESS) sent.append(buf, n);
      // Waits for at least the expected length, not for equality: surplus bytes then end the wait
      // and fail the comparison, which prints them, instead of running into a timeout.
      return sent.size() >= request.size();
    }));
    EXPECT_EQ(sent, request);
  }
  {
    SCOPED_TRACE("the server's view and answer");
    Rig rig(&thread_);
    rig.site[path] = Item{200, "hello", true, true, "text/plain"};
    RawPeer peer(&thread_, &rig);
    peer.Send(request);
    const std::string want = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello";
    ASSERT_TRUE(PumpUntil(&thread_, [&] {
      // The result is ignored because a sized answer leaves the connection open; the length
      // decides when to stop.
      peer.Drain();
      return peer.received.size() >= want.size();
    }));
    EXPECT_EQ(peer.received, want);
    ASSERT_EQ(rig.requests.size(), 1u);
    const Rig::Request& r = rig.requests[0];
    EXPECT_EQ(r.connection_id, peer.id);
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, path);  // passed through as sent
    // Header names arrive in lower case while their values keep their spelling: "Host" becomes
    // "host", but "My Desk" stays.
    EXPECT_EQ(r.headers, (std::map<std::string, std::string>{{"host", "bob@localhost/My Desk"},
                                                              {"user-agent", "test-agent/1.0"}}));
    ASSERT_TRUE(PumpUntil(&thread_, [&] { return rig.served.size() == 1; }));
    EXPECT_TRUE(rig.closed.empty());  // kept for another request
  }
}

TEST_F(HttpTransferTest, BrokenAnswersOfThePeer) {
  struct Case {
    const char* name;
    std::string answer;
    bool close_after;
    int error;
    // 0 if no valid head was read. A failure in the body keeps the status already parsed: 10 bytes
    // promised and 5 delivered gives HE_DISCONNECTED with 200.
    int status;
    // What must be in the file even after a failure, since body bytes are written as they come and
    // not taken back.
    std::string file;
  };
  // 17000 is above 16 * 1024 = 16384, so this one header value alone takes the head over the
  // limit.
  const std::string pad(17000, 'a');
  const Case cases[] = {
      {"whole", "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 5\r\n\r\nhello",
       false, talk_base::HE_NONE, 200, "hello"},
      {"ended by the close", "HTTP/1.1 200 OK\r\nContent-Type: application/x-tar\r\nConnection: close\r\n\r\nabc",
       true, talk_base::HE_NONE, 200, "abc"},
      {"not found with a body", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc", false,
       talk_base::HE_NONE, 404, ""},
      {"garbage for a status line", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, talk_base::HE_PROTOCOL, 0, ""},
      {"body beyond Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello world", false,
       talk_base::HE_PROTOCOL, 200, "hello"},
      {"closed mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", true, talk_base::HE_DISCONNECTED,
       200, "hello"},
      {"closed before an answer", "", true, talk_base::HE_DISCONNECTED, 0, ""},
      {"head over 16 KiB", "HTTP/1.1 200 OK\r\nX-Pad: " + pad + "\r\n\r\n", false, talk_base::HE_PROTOCOL, 0, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(&thread_);
    // The far end goes to the test instead of a server, and the test plays the answering side.
    rig.pool.server = nullptr;
    rig.pool.window = 1 << 20;  // the whole answer is there at once
    const std::string path = dir_.path() + "/answer" + std::to_string(n++);
    auto file = std::make_unique<talk_base::FileStream>();
    ASSERT_TRUE(file->Open(path, "wb"));
    rig.Get("/x", file.release());
    ASSERT_EQ(rig.pool.peers.size(), 1u);
    StreamInterface* peer = rig.pool.peers[0].get();
    size_t written = 0;
    int err = 0;
    if (!c.answer.empty()) {
      ASSERT_EQ(peer->Write(c.answer.data(), c.answer.size(), &written, &err), talk_base::SR_SUCCESS);
      ASSERT_EQ(written, c.answer.size());
    }
    // Closing after the write must not cost the client what was already sent: it reads the 5 bytes
    // of "hello" first and meets the end after them.
    if (c.close_after) peer->Close();
    ASSERT_TRUE(rig.WaitDone());
    // With Content-Length 5 and "hello world", the first 5 bytes belong to the body and the 6 left
    // over turn the result into HE_PROTOCOL.
    EXPECT_EQ(rig.completions[0], c.error);
    EXPECT_EQ(rig.statuses[0], c.status);
    rig.client.reset_response_document();
    EXPECT_EQ(ReadFile(path), c.file);
    // A failed request's connection goes back closed.
    if (c.error != talk_base::HE_NONE) {
      ASSERT_EQ(rig.pool.returned.size(), 1u);
      EXPECT_FALSE(rig.pool.returned_open[0]);
    }
    // Leftover bytes or a late close could raise a second completion; running the loop dry shows
    // that a request completes once.
    PumpIdle(&thread_);
    EXPECT_EQ(rig.completions.size(), 1u);
  }
}

TEST_F(HttpTransferTest, NoStreamFromThePoolFailsAfterStart) {
  Rig rig(&thread_);
  // The pool hands out no stream at all, so the client has to fail without ever having had a
  // connection.
  rig.pool.refuse = true;
  rig.Get("/x", new MemoryDocument());
  EXPECT_FALSE(rig.started_inside);  // posted, never raised inside start()
  ASSERT_TRUE(rig.WaitDone());
  EXPECT_EQ(rig.completions, std::vector<int>{talk_base::HE_CONNECT_FAILED});
  EXPECT_EQ(rig.statuses[0], 0);
  PumpIdle(&thread_);
  EXPECT_EQ(rig.completions.size(), 1u);
}

TEST_F(HttpTransferTest, WaitsForAnOpeningStream) {
  Rig rig(&thread_);
  // The pool hands out a stream that is still opening; the test opens it by hand further down.
  rig.pool.opening = true;
  rig.site["/x"] = Item{200, "abc"};
  rig.Get("/x", new MemoryDocument());
  PumpIdle(&thread_);
  // While the stream is opening, the client may neither send its request nor give up.
  EXPECT_TRUE(rig.requests.empty());
  EXPECT_TRUE(rig.completions.empty());
  rig.pool.last_client_end->Open();
  ASSERT_TRUE(rig.WaitDone());
  EXPECT_EQ(rig.completions[0], talk_base::HE_NONE);
  EXPECT_EQ(static_cast<MemoryDocument*>(rig.client.response_document())->bytes(), "abc");
}

TEST_F(HttpTransferTest, SecondItemReusesAKeptConnectionOnly) {
  struct Case {
    const char* name;
    bool first_sized;
    int pool_requests;
  };
  const Case cases[] = {{"Content-Length: the cached connection", true, 1},
                        {"close-delimited: a fresh connection", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(&thread_);
    rig.site["/one"] = Item{200, Pattern(40000), c.first_sized};
    rig.site["/two"] = Item{200, Pattern(30000)};
    rig.Get("/one", new MemoryDocument());
    ASSERT_TRUE(rig.WaitDone(1));
    // Has to be checked before the second Get, which gives the client another document.
    EXPECT_EQ(static_cast<MemoryDocument*>(rig.client.response_document())->bytes(), rig.site["/one"].bytes);
    rig.Get("/two", new MemoryDocument());
    ASSERT_TRUE(rig.WaitDone(2));
    EXPECT_EQ(rig.completions, (std::vector<int>{talk_base::HE_NONE, talk_base::HE_NONE}));
    EXPECT_EQ(static_cast<MemoryDocument*>(rig.client.response_document())->bytes(), rig.site["/two"].bytes);
    EXPECT_EQ(rig.pool.requests, c.pool_requests);
    ASSERT_EQ(rig.requests.size(), 2u);
    // The connection ids must be equal exactly when the pool was asked once; this confirms reuse
    // from the server's side too.
    EXPECT_EQ(rig.requests[0].connection_id == rig.requests[1].connection_id, c.pool_requests == 1);
  }
}

TEST_F(HttpTransferTest, PacingHoldsEachBlockOnThePlatformClock) {
  Rig rig(&thread_);
  int asked = 0;
  // The server asks before each block and holds that block back for the returned number of
  // milliseconds.
  rig.server.SetPacing([&] {
    ++asked;
    return 100u;
  });
  rig.site["/x"] = Item{200, Pattern(3 * 16384)};
  auto document = std::make_unique<MemoryDocument>();
  MemoryDocument* doc = document.get();
  rig.Get("/x", document.release());
  PumpIdle(&thread_);
  // The first block has been asked for but not sent: the delay comes before the data, not after
  // it.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(doc->bytes().size(), 0u);
  clock_.Advance(99);
  PumpIdle(&thread_);
  EXPECT_EQ(doc->bytes().size(), 0u);
  for (size_t block = 1; block <= 3; ++block) {
    // 99 ms have already passed, so 1 more releases the first block at 100; the next two take a
    // full 100 each and come at 200 and 300.
    clock_.Advance(block == 1 ? 1 : 100);
    ASSERT_TRUE(PumpUntil(&thread_, [&] { return doc->bytes().size() == block * 16384; }));
    // Runs the loop dry to show that the next block doesn't slip out before its own delay has
    // passed.
    PumpIdle(&thread_);
    EXPECT_EQ(doc->bytes().size(), block * 16384);
  }
  ASSERT_TRUE(rig.WaitDone());
  EXPECT_EQ(rig.completions[0], talk_base::HE_NONE);
  // 3 * 16384 bytes make three blocks and three questions; finding the end of the document costs
  // no further one.
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(doc->bytes(), rig.site["/x"].bytes);
}

TEST_F(HttpTransferTest, ResetMidTransferGivesTheStreamBackWithoutCompletion) {
  Rig rig(&thread_);
  rig.server.SetPacing([] { return 100u; });
  rig.site["/x"] = Item{200, Pattern(3 * 16384)};
  auto document = std::make_unique<MemoryDocument>();
  MemoryDocument* doc = document.get();
  rig.Get("/x", document.release());
  clock_.Advance(100);
  ASSERT_TRUE(PumpUntil(&thread_, [&] { return doc->bytes().size() == 16384; }));
  rig.client.reset();
  // Checked without pumping: the stream is back in the pool by the time reset() returns.
  ASSERT_EQ(rig.pool.returned.size(), 1u);
  // The rest of the answer was still due on this connection, so it can't serve another request.
  EXPECT_FALSE(rig.pool.returned_open[0]);
  EXPECT_EQ(rig.client.response_document(), doc);  // kept
  EXPECT_EQ(rig.client.response_status(), 0);
  // Far more than the 200 ms the two remaining blocks would need, so any late data would have
  // arrived by now.
  clock_.Advance(1000);
  PumpIdle(&thread_);
  EXPECT_TRUE(rig.completions.empty());
  EXPECT_EQ(doc->bytes().size(), 16384u);
  // The serving side saw the connection go.
  ASSERT_TRUE(PumpUntil(&thread_, [&] { return rig.served.size() == 1 && rig.closed.size() == 1; }));
  EXPECT_EQ(rig.served[0].second, talk_base::HE_DISCONNECTED);
}

TEST_F(HttpTransferTest, SlotsMayStopTheEndsTheyListenTo) {
  {
    SCOPED_TRACE("the client reset by its document's byte count");
    Rig rig(&thread_);
    rig.site["/x"] = Item{200, Pattern(200000)};
    auto* counter = new talk_base::StreamCounter(new MemoryDocument());
    // has_slots disconnects in its destructor, so this local may go before the signal it listens
    // to.
    struct Stopper : sigslot::has_slots<> {
      HttpClient* client = nullptr;
      int resets = 0;
      void OnCount(size_t total) {
        // The count rises from inside the client's own write to its document, so reset() runs in
        // the middle of that write. The resets check keeps it to one call.
        if (total >= 50000 && resets == 0) {
          ++resets;
          client->reset();
        }
      }
    } stopper;
    stopper.client = &rig.client;
    counter->SignalUpdateByteCount.connect(&stopper, &Stopper::OnCount);
    rig.Get("/x", counter);
    ASSERT_TRUE(PumpUntil(&thread_, [&] { return stopper.resets == 1 && rig.served.size() == 1; }));
    PumpIdle(&thread_);
    EXPECT_TRUE(rig.completions.empty());
    EXPECT_LT(counter->GetByteCount(), 200000u);
    ASSERT_EQ(rig.pool.returned.size(), 1u);
    EXPECT_FALSE(rig.pool.returned_open[0]);
  }
  {
    SCOPED_TRACE("the server closed by its request slot");
    Rig rig(&thread_);
    struct Closer : sigslot::has_slots<> {
      // Closes the connection from inside the server's own request signal and leaves the
      // transaction unanswered.
      void OnRequest(HttpServer* server, HttpTransaction*) { server->CloseAll(); }
    } closer;
    rig.server.SignalHttpRequest.disconnect(&rig);
    rig.server.SignalHttpRequest.connect(&closer, &Closer::OnRequest);
    RawPeer peer(&thread_, &rig);
    // Both requests arrive in one write, so the second is already there when the slot closes the
    // server; it must not be raised any more.
    peer.Send("GET /a HTTP/1.1\r\nHost: h\r\n\r\nGET /b HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(peer.WaitClosed());
    EXPECT_EQ(peer.received, "");
    EXPECT_EQ(rig.served, (std::vector<std::pair<int, int>>{{peer.id, talk_base::HE_OPERATION_CANCELLED}}));
    EXPECT_EQ(rig.closed.size(), 1u);
  }
}

TEST_F(HttpTransferTest, DocumentWriteFailureFailsTheRequest) {
  Rig rig(&thread_);
  rig.site["/x"] = Item{200, Pattern(50000)};
  auto document = std::make_unique<MemoryDocument>();
  // The document takes 20000 of the 50000 bytes and then fails, so the error falls in the middle
  // of the body.
  document->fail_write_after = 20000;
  MemoryDocument* doc = document.get();
  rig.Get("/x", document.release());
  ASSERT_TRUE(rig.WaitDone());
  EXPECT_EQ(rig.completions[0], talk_base::HE_STREAM);
  EXPECT_EQ(doc->bytes().size(), 20000u);
  ASSERT_EQ(rig.pool.returned.size(), 1u);
  EXPECT_FALSE(rig.pool.returned_open[0]);
  ASSERT_TRUE(PumpUntil(&thread_, [&] { return rig.served.size() == 1; }));
  // The exact error isn't fixed here, only that the server doesn't report the cut transfer as a
  // success.
  EXPECT_NE(rig.served[0].second, talk_base::HE_NONE);
}

TEST_F(HttpTransferTest, ServerAnswersPipelinedRequestsInOrder) {
  Rig rig(&thread_);
  rig.site["/a"] = Item{200, "AA", true, true, "text/plain"};
  // Without a size the answer must end with the close, so /never, queued behind it, isn't raised.
  rig.site["/b"] = Item{200, "BBB", false, true, ""};
  RawPeer peer(&thread_, &rig);
  peer.Send(
      "GET /a HTTP/1.1\r\nHost: h\r\n\r\n"
      "GET /missing HTTP/1.1\r\nHost: h\r\n\r\n"
      "GET /b HTTP/1.1\r\nHost: h\r\n\r\n"
      "GET /never HTTP/1.1\r\nHost: h\r\n\r\n");
  ASSERT_TRUE(peer.WaitClosed());
  EXPECT_EQ(peer.received,
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nAA"
            "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"
            "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nBBB");
  ASSERT_EQ(rig.requests.size(), 3u);  // the close-delimited answer ended the connection
  EXPECT_EQ(rig.requests[2].path, "/b");
  // The 404 counts as served without error too: these codes tell how the transfer went, not which
  // status it carried.
  EXPECT_EQ(rig.served, (std::vector<std::pair<int, int>>{{peer.id, 0}, {peer.id, 0}, {peer.id, 0}}));
  ASSERT_EQ(rig.closed.size(), 1u);
}

TEST_F(HttpTransferTest, ServerEndsConnectionsOnBadRequests) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The first case gives its length, 11, because the bytes contain zeros at which a plain C string
  // would end.
  const Case cases[] = {
      {"TLS hello", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11)},
      {"head over 16 KiB", "GET /" + std::string(17000, 'a') + " HTTP/1.1\r\n\r\n"},
      {"header over 16 KiB", "GET / HTTP/1.1\r\nX: " + std::string(17000, 'a') + "\r\n\r\n"},
      {"upgrade", "GET / HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(&thread_);
    RawPeer peer(&thread_, &rig);
    peer.Send(c.bytes);
    ASSERT_TRUE(peer.WaitClosed());
    // The server closes without an error answer, and since no request was raised, it reports no
    // completion either.
    EXPECT_EQ(peer.received, "");
    EXPECT_TRUE(rig.requests.empty());
    EXPECT_TRUE(rig.served.empty());
    EXPECT_EQ(rig.closed.size(), 1u);
  }
}

TEST_F(HttpTransferTest, ServerDocumentReadFailureEndsTheConnection) {
  // In the form without a size, a close is also how a good answer ends, so only the server's own
  // HE_STREAM tells the failure apart.
  for (bool sized : {true, false}) {
    SCOPED_TRACE(sized ? "sized" : "close-delimited");
    Rig rig(&thread_);
    Item item{200, Pattern(50000), sized};
    item.fail_read_after = 20000;
    rig.site["/x"] = item;
    RawPeer peer(&thread_, &rig);
    peer.Send("GET /x HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(peer.WaitClosed());
    EXPECT_EQ(rig.served, (std::vector<std::pair<int, int>>{{peer.id, talk_base::HE_STREAM}}));
    EXPECT_EQ(rig.closed.size(), 1u);
    // What went out is the head and the whole blocks before the failure.
    EXPECT_LT(peer.received.size(), 20000u + 200u);
  }
}

TEST_F(HttpTransferTest, ServerRequestWhoseConnectionEndsBeforeTheAnswer) {
  Rig rig(&thread_);
  rig.hold = true;
  RawPeer peer(&thread_, &rig);
  peer.Send("GET /x HTTP/1.1\r\nHost: h\r\n\r\n");
  ASSERT_TRUE(PumpUntil(&thread_, [&] { return rig.held.size() == 1; }));
  peer.stream()->Close();
  ASSERT_TRUE(PumpUntil(&thread_, [&] { return rig.closed.size() == 1; }));
  EXPECT_EQ(rig.served, (std::vector<std::pair<int, int>>{{peer.id, talk_base::HE_DISCONNECTED}}));
  // A late answer to it is taken and dropped.
  rig.held[0]->status = 200;
  // The transaction outlives its connection, so a slot that answers late can still fill it in and
  // pass it to Respond.
  rig.held[0]->document = std::make_unique<MemoryDocument>("late");
  rig.server.Respond(rig.held[0]);
  PumpIdle(&thread_);
  EXPECT_EQ(rig.served.size(), 1u);
}

TEST_F(HttpTransferTest, CloseAllHandsEveryStreamBack) {
  Rig rig(&thread_);
  rig.hold = true;
  RawPeer waiting(&thread_, &rig);
  RawPeer idle(&thread_, &rig);
  waiting.Send("GET /x HTTP/1.1\r\nHost: h\r\n\r\n");
  ASSERT_TRUE(PumpUntil(&thread_, [&] { return rig.held.size() == 1; }));
  rig.server.CloseAll();
  // Checked without pumping: both streams come back before CloseAll returns.
  EXPECT_EQ(rig.closed.size(), 2u);
  // Only the connection with an open request reports a completion; the idle one had nothing to
  // cancel.
  EXPECT_EQ(rig.served, (std::vector<std::pair<int, int>>{{waiting.id, talk_base::HE_OPERATION_CANCELLED}}));
  EXPECT_TRUE(waiting.WaitClosed());
  EXPECT_TRUE(idle.WaitClosed());
  rig.server.Respond(rig.held[0]);  // too late: dropped
  PumpIdle(&thread_);
}

}  // namespace http_transfer_test
