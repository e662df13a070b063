// Fuzz target: the server's side of an XMPP stream as it reaches the client.
//
// The first byte picks the features of a canned stream start (bit 0: PLAIN
// only, with PLAIN allowed in the clear; bit 1: STARTTLS offered); the rest
// is the server's bytes, cut into reads at NUL bytes. Before each read these
// placeholders are replaced, so that inputs can follow the client's random
// values:
//   @ID@     the id of the last iq the client sent (binding, session)
//   @SCRAM@  a Base64 SCRAM server-first message that extends the client's nonce
// and a read that is exactly "@TLS@" completes the client's TLS start.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xmppengine/cryptstring.h"
#include "xmppengine/task.h"
#include "xmppengine/xmppengine.h"
#include "xmppsasl.h"
#include "zurtest/task_stack.h"

namespace client_stream_fuzz {

class Runner : public talk_base::TaskRunner {
 public:
  void WakeTasks() override { woken = true; }
  int64_t CurrentTime() override { return 0; }
  bool woken = false;
};

class FakeSocket : public buzz::AsyncSocket {
 public:
  State state() override { return state_; }
  Error error() override { return ERROR_NONE; }
  int GetError() override { return EAGAIN; }
  bool Connect(const talk_base::SocketAddress&) override { return true; }
  bool Read(char* data, size_t len, size_t* len_read) override {
    if (pending.empty()) return false;
    const size_t n = pending.size() < len ? pending.size() : len;
    pending.copy(data, n);
    pending.erase(0, n);
    *len_read = n;
    return true;
  }
  bool Write(const char* data, size_t len) override {
    written.append(data, len);
    return true;
  }
  bool Close() override {
    state_ = STATE_CLOSED;
    return true;
  }
  bool StartTls(const std::string&) override {
    state_ = STATE_TLS_CONNECTING;
    return true;
  }

  std::string pending;
  std::string written;
  State state_ = STATE_OPEN;
};

// The value of the last id='...' of an <iq in what the client wrote.
std::string LastIqId(const std::string& written) {
  const size_t iq = written.rfind("<iq");
  if (iq == std::string::npos) return "none";
  size_t at = written.find("id=\"", iq);
  char quote = '"';
  const size_t single = written.find("id='", iq);
  if (at == std::string::npos || (single != std::string::npos && single < at)) {
    at = single;
    quote = '\'';
  }
  if (at == std::string::npos) return "none";
  const size_t end = written.find(quote, at + 4);
  return end == std::string::npos ? "none" : written.substr(at + 4, end - at - 4);
}

// The client's SCRAM nonce from its <auth> payload.
std::string ClientNonce(const std::string& written) {
  const size_t auth = written.rfind("mechanism='SCRAM-SHA-1'>");
  if (auth == std::string::npos) return "";
  const size_t start = auth + 24;
  const size_t end = written.find('<', start);
  std::string first;
  if (end == std::string::npos || !buzz::sasl::Base64Decode(written.substr(start, end - start), &first)) return "";
  const size_t r = first.find(",r=");
  return r == std::string::npos ? "" : first.substr(r + 3);
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

}  // namespace client_stream_fuzz

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace client_stream_fuzz;
  if (size == 0) return 0;
  const bool plain_only = (data[0] & 1) != 0;
  const bool offer_tls = (data[0] & 2) != 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

  Runner runner;
  auto* client = new buzz::XmppClient(&runner);
  auto* socket = new FakeSocket;
  buzz::XmppClientSettings settings;
  settings.set_user("fuzz");
  settings.set_host("localhost");
  settings.set_resource("r");
  talk_base::InsecureCryptStringImpl secret;
  secret.password() = "pencil";
  settings.set_pass(talk_base::CryptString(secret));
  settings.set_allow_plain(plain_only);
  client->Connect(settings, "", socket, nullptr);
  client->Start();
  runner.RunTasks();
  socket->SignalConnected();

  std::string start =
      "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
      "id='fuzz' from='localhost' version='1.0' xml:lang='en'><stream:features>";
  if (offer_tls) start += "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>";
  start += plain_only ? "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>PLAIN</mechanism></mechanisms>"
                      : "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>SCRAM-SHA-1</mechanism>"
                        "<mechanism>PLAIN</mechanism></mechanisms>";
  start += "</stream:features>";
  socket->pending = start;
  socket->SignalRead();

  size_t at = 0;
  while (at <= input.size() && client->GetState() != buzz::XmppEngine::STATE_CLOSED) {
    size_t end = input.find('\0', at);
    if (end == std::string::npos) end = input.size();
    std::string chunk = input.substr(at, end - at);
    at = end + 1;
    if (chunk == "@TLS@") {
      socket->state_ = buzz::AsyncSocket::STATE_TLS_OPEN;
      socket->SignalSSLConnected();
      continue;
    }
    ReplaceAll(&chunk, "@ID@", LastIqId(socket->written));
    const std::string nonce = ClientNonce(socket->written);
    ReplaceAll(&chunk, "@SCRAM@", buzz::sasl::Base64Encode("r=" + nonce + "srv,s=QSXCR+Q6sek8bf92,i=4096"));
    // "@NONCE@" is the client's nonce; "@B64{...}@" is sent in Base64, so
    // that fuzzed server-first messages reach the SCRAM parser.
    ReplaceAll(&chunk, "@NONCE@", nonce);
    for (size_t open = chunk.find("@B64{"); open != std::string::npos; open = chunk.find("@B64{", open)) {
      const size_t close = chunk.find("}@", open + 5);
      if (close == std::string::npos) break;
      const std::string encoded = buzz::sasl::Base64Encode(chunk.substr(open + 5, close - open - 5));
      chunk.replace(open, close + 2 - open, encoded);
      open += encoded.size();
    }
    socket->pending = chunk;
    socket->SignalRead();
    socket->written.erase(0, socket->written.size() > (1 << 16) ? socket->written.size() - 4096 : 0);
  }
  client->Disconnect();
  runner.RunTasks();  // the client ends and is deleted; the runner deletes what is left
  return 0;
}
