// The XMPP client against prosody and the fake server on loopback: login,
// STARTTLS, SASL choices, stream errors and refused XML; and the SASL pieces
// against the RFC test vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "xmpp_client_fixture.h"
#include "xmppengine/ssladapter.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmppengine.h"
#include "xmppsasl.h"
#include "xmpptest/prosody.h"
#include "zurtest/peer_process.h"
#include "zurtest/test_ca.h"

namespace xmpp_client_test {

using buzz::XmppEngine;
using xmpptest::ClientHarness;
using xmpptest::LoginOptions;
using xmpptest::StateChange;

constexpr const char* kPassword = "s3cret-Pw!";

// ---- SASL pieces ----------------------------------------------------------------

TEST(Sasl, Base64RoundTripsAndRefusesNonCanonicalText) {
  struct Case {
    std::string raw;
    std::string text;
  };
  // The rows cover the three padding shapes: one raw byte ends in two '=', two bytes in one, three
  // bytes in none. The last raw value is given an explicit length of 2, because a string built
  // from the bare literal would stop at its leading NUL byte.
  const std::vector<Case> cases = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff", 2), "AP8="}};
  for (const Case& c : cases) {
    EXPECT_EQ(buzz::sasl::Base64Encode(c.raw), c.text);
    std::string back;
    ASSERT_TRUE(buzz::sasl::Base64Decode(c.text, &back)) << c.text;
    EXPECT_EQ(back, c.raw);
  }
  // Canonical means that one byte string has exactly one accepted text. "Zg" and "Zg=" lack
  // padding, "Z===" holds only 6 bits, and "Zg==Zg==" and "=Zg=" have padding before the end.
  // "Zh==" and "Zm9=" look well formed but carry set bits that belong to no byte: 'g' is 32
  // (100000) and leaves the four spare bits zero, while 'h' is 33 (100001) and does not.
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zh==", "Zm9=", "Zm 9", "Zg==Zg==", "=Zg="}) {
    std::string out;
    EXPECT_FALSE(buzz::sasl::Base64Decode(bad, &out)) << bad;
  }
}

// One recorded exchange. The client's nonce is part of the record, since the proof and the
// server's signature both depend on it: with a random nonce, neither final message could be
// compared with a fixed text.
struct ScramVector {
  buzz::sasl::ScramHash hash;
  const char* nonce;
  const char* server_first;
  const char* client_final;
  const char* server_final;
};

TEST(Sasl, ScramMatchesTheRfcVectors) {
  const std::vector<ScramVector> vectors = {
      // RFC 5802, section 5
      {buzz::sasl::ScramHash::kSha1, "fyko+d2lbbFgONRv9qkxdawL",
       "r=fyko+d2lbbFgONRv9qkxdawL3rfcNHYJY1ZVvWVs7j,s=QSXCR+Q6sek8bf92,i=4096",
       "c=biws,r=fyko+d2lbbFgONRv9qkxdawL3rfcNHYJY1ZVvWVs7j,p=v0X8v3Bz2T0CJGbJQyF0X+HI4Ts=",
       "v=rmF9pqV8S7suAoZWja4dJRkFsKQ="},
      // RFC 7677, section 3
      {buzz::sasl::ScramHash::kSha256, "rOprNGfwEbeRWgbNEkqO",
       "r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096",
       "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=",
       "v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4="},
  };
  for (const ScramVector& v : vectors) {
    buzz::sasl::ScramClient scram(v.hash, "user", v.nonce);
    // The leading "n,," is SCRAM's header for a client that uses no channel binding and names no
    // separate authorization identity.
    EXPECT_EQ(scram.ClientFirst(), std::string("n,,n=user,r=") + v.nonce);
    std::string final_message;
    std::string why;
    // The password goes in as pointer and length, so 6 must stay the length of "pencil". This call
    // has to come before VerifyServerFinal, because the salt and the iteration count in the
    // server's first message are needed to derive the signature that the final one is compared
    // with.
    ASSERT_TRUE(scram.HandleServerFirst(v.server_first, "pencil", 6, &final_message, &why)) << why;
    EXPECT_EQ(final_message, v.client_final);
    EXPECT_TRUE(scram.VerifyServerFinal(v.server_final));
    std::string wrong = v.server_final;
    // Index 5 is the fourth character after "v=", inside the signature. Swapping it for 'A', or
    // for 'B' if it already is 'A', ensures a change while length and padding stay as they were,
    // so the refusal has to come from the comparison and not from the Base64 check. It also shows
    // that an earlier success does not carry over to later calls.
    wrong[5] = wrong[5] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(scram.VerifyServerFinal(wrong));
    // "e=" is the form in which a SCRAM server reports failure; it must not count as a proof that
    // the server knows the password.
    EXPECT_FALSE(scram.VerifyServerFinal("e=invalid-proof"));
  }
}

TEST(Sasl, ScramRefusesABadServerFirstMessage) {
  // Unless a row is about the nonce, it uses r=abcdef, which properly extends the client's nonce
  // "abc". That leaves one defect per row, so a refusal can be put down to the part named beside
  // it.
  const std::vector<std::string> bad = {
      "",
      "r=othernonce123,s=QSXCR+Q6sek8bf92,i=4096",       // does not extend our nonce
      "r=abc,s=QSXCR+Q6sek8bf92,i=4096",                 // our nonce itself, nothing added
      "r=abcdef,s=QSXCR+Q6sek8bf92",                     // no iteration count
      "r=abcdef,s=QSXCR+Q6sek8bf92,i=0",
      "r=abcdef,s=QSXCR+Q6sek8bf92,i=1",                 // below the floor of 4096: cheap offline guessing
      "r=abcdef,s=QSXCR+Q6sek8bf92,i=4095",
      "r=abcdef,s=QSXCR+Q6sek8bf92,i=99999999",          // beyond the bound: no minutes of hashing
      "r=abcdef,s=QSXCR+Q6sek8bf92,i=-1",
      "r=abcdef,s=!!!,i=4096",                           // salt not Base64
      "r=abcdef,i=4096",                                 // no salt
      "m=ext,r=abcdef,s=QSXCR+Q6sek8bf92,i=4096",        // mandatory extension
      "e=server-error",
      "garbage",
  };
  for (const std::string& message : bad) {
    // A new client for each message, so that a refusal cannot be left over from the row before.
    buzz::sasl::ScramClient scram(buzz::sasl::ScramHash::kSha1, "user", "abc");
    std::string final_message;
    std::string why;
    EXPECT_FALSE(scram.HandleServerFirst(message, "pencil", 6, &final_message, &why)) << message;
    // The text is the genuine server signature of the SHA-1 vector above, so its form is fine. It
    // is refused because a client that rejected the first message has derived no signature to
    // compare it with.
    EXPECT_FALSE(scram.VerifyServerFinal("v=rmF9pqV8S7suAoZWja4dJRkFsKQ=")) << message;
  }
}

TEST(Sasl, ScramEscapesTheUserName) {
  buzz::sasl::ScramClient scram(buzz::sasl::ScramHash::kSha1, "a=b,c", "n0nce");
  // A comma separates SCRAM attributes, so in a name it becomes "=2C". The '=' must be escaped as
  // well, to "=3D", or a name that literally contains "=2C" could not be told from one with a
  // comma. Here "a=b,c" turns into "a=3Db=2Cc".
  EXPECT_EQ(scram.ClientFirst(), "n,,n=a=3Db=2Cc,r=n0nce");
}

TEST(Sasl, MechanismChoice) {
  struct Case {
    std::vector<std::string> offered;
    bool encrypted;
    bool allow_plain;
    std::string chosen;
  };
  // SCRAM-SHA-1 wins even where PLAIN is listed first, so the server's order does not decide.
  // PLAIN alone is taken if the stream is encrypted or the caller allows it, and refused if
  // neither holds. An empty result means that no offered mechanism is usable. SCRAM-SHA-256 gives
  // that result too, although ScramClient can compute with that hash.
  const std::vector<Case> cases = {
      {{"PLAIN", "SCRAM-SHA-1"}, false, false, "SCRAM-SHA-1"},
      {{"PLAIN", "SCRAM-SHA-1"}, true, true, "SCRAM-SHA-1"},
      {{"PLAIN"}, true, false, "PLAIN"},
      {{"PLAIN"}, false, false, ""},
      {{"PLAIN"}, false, true, "PLAIN"},
      {{"SCRAM-SHA-256", "DIGEST-MD5"}, true, true, ""},
      {{}, true, true, ""},
  };
  buzz::XmppAuth auth;
  for (const Case& c : cases) {
    EXPECT_EQ(auth.ChooseBestSaslMechanism(c.offered, c.encrypted, c.allow_plain), c.chosen);
  }
}

// ---- helpers -------------------------------------------------------------------

// The SASL payloads the client wrote (the text of auth and response).
std::vector<std::string> SaslPayloads(const xmpptest::SocketRecord& record) {
  // Works on the bytes the client handed to Write, which are recorded before encryption, so
  // payloads can be read here even for a login inside TLS. For a write of "<auth
  // mechanism='X'>abc</auth>", open_end is the first '>' and close the following "</", which
  // yields "abc".
  std::vector<std::string> out;
  for (const auto& sent : record.sent) {
    for (const char* element : {"<auth ", "<response "}) {
      const size_t start = sent.bytes.find(element);
      if (start == std::string::npos) continue;
      const size_t open_end = sent.bytes.find('>', start);
      const size_t close = sent.bytes.find("</", open_end);
      // Elements without text are left out. This matters to ExpectNoSecretsLogged: searching a log
      // for an empty string succeeds at position 0, so an empty payload would be reported as
      // leaked on every login.
      if (open_end != std::string::npos && close != std::string::npos && close > open_end + 1) {
        out.push_back(sent.bytes.substr(open_end + 1, close - open_end - 1));
      }
    }
  }
  return out;
}

// Compares the harness's logs with the raw record of the socket. The payload loop is needed
// besides the password search because SASL sends the password or the proof in Base64, where a
// search for the plain password would find nothing.
void ExpectNoSecretsLogged(const ClientHarness& h, const std::string& password) {
  EXPECT_EQ(h.log_out().find(password), std::string::npos);
  EXPECT_EQ(h.log_in().find(password), std::string::npos);
  for (const std::string& payload : SaslPayloads(h.record())) {
    EXPECT_EQ(h.log_out().find(payload), std::string::npos) << payload;
  }
  // SCRAM's server messages in Base64 begin with "r=" / "v=".
  EXPECT_EQ(h.log_in().find(">cj1"), std::string::npos);
  EXPECT_EQ(h.log_in().find(">dj1"), std::string::npos);
}

// Looks inside one write at a time, so `text` has to be something the client hands over in a
// single Write; a text spread over two writes is not found.
bool SentAny(const xmpptest::SocketRecord& record, const std::string& text) {
  for (const auto& sent : record.sent) {
    if (sent.bytes.find(text) != std::string::npos) return true;
  }
  return false;
}

// Nothing but <starttls/> went out in the clear once the server offered TLS.
void ExpectNothingClearAfterStartTls(const xmpptest::SocketRecord& record) {
  // The flag is set after the check, so the write that carries <starttls/> may itself be in the
  // clear and the rule starts with the next one. The last expectation keeps the helper from
  // passing on a login that never asked for TLS.
  bool asked = false;
  for (const auto& sent : record.sent) {
    if (asked) {
      EXPECT_TRUE(sent.tls) << "sent in the clear after STARTTLS: " << sent.bytes;
    }
    if (sent.bytes.find("<starttls") != std::string::npos) asked = true;
  }
  EXPECT_TRUE(asked);
}

// Leaves the other options at their defaults: domain "localhost", resource "engine", TLS not
// required, PLAIN not allowed, and the system's certificate store. A test that needs TLS against a
// test CA must therefore set ca_file itself.
LoginOptions Account(uint16_t port, const std::string& user, const std::string& password = kPassword) {
  LoginOptions o;
  o.user = user;
  o.password = password;
  o.port = port;
  return o;
}

// ---- prosody -------------------------------------------------------------------

TEST(XmppClientProsody, ScramLoginOpensAndBindsTheResource) {
  // The server is shared between tests, so each test registers a user name of its own. Two tests
  // with the same name and the default resource could push each other's streams out with a
  // conflict.
  xmpptest::Prosody& server = xmpptest::SharedProsody();
  ASSERT_TRUE(server.AddUser("scram1", kPassword));
  ClientHarness h;
  h.Login(Account(server.Port(), "scram1"));
  ASSERT_TRUE(h.WaitOpen()) << h.close().error;
  EXPECT_EQ(h.client()->jid().Str(), "scram1@localhost/engine");
  EXPECT_EQ(h.changes().front().state, XmppEngine::STATE_START);
  // The whole change is compared, not just its state: error and subcode have to be 0 as well.
  EXPECT_EQ(h.changes().back(), (StateChange{XmppEngine::STATE_OPEN, 0, 0}));
  EXPECT_TRUE(SentAny(h.record(), "mechanism='SCRAM-SHA-1'"));
  EXPECT_FALSE(SentAny(h.record(), "mechanism='PLAIN'"));
  ExpectNoSecretsLogged(h, kPassword);

  // Disconnect: the stream's end goes out, the state closes with no error,
  // and the client task ends (the runner deletes it).
  EXPECT_EQ(h.client()->Disconnect(), XmppEngine::ERROR_NONE);
  // Read directly after Disconnect, without running the thread in between: the closed state is
  // reported from within the call. Only the deletion of the client waits for the thread.
  EXPECT_EQ(h.close(), (StateChange{XmppEngine::STATE_CLOSED, 0, 0}));
  EXPECT_EQ(h.record().sent.back().bytes, "</stream:stream>");
  EXPECT_TRUE(h.RunUntil([&] { return h.destroyed(); }));
  // Counted after the client is gone, so a second closed report made during its destruction would
  // show up here. From that point h.client() is null, because the harness clears its pointer when
  // the client is destroyed.
  int closes = 0;
  for (const StateChange& c : h.changes()) closes += c.state == XmppEngine::STATE_CLOSED;
  EXPECT_EQ(closes, 1);
}

TEST(XmppClientProsody, WrongPasswordIsUnauthorized) {
  xmpptest::Prosody& server = xmpptest::SharedProsody();
  ASSERT_TRUE(server.AddUser("wrongpw", kPassword));
  ClientHarness h;
  h.Login(Account(server.Port(), "wrongpw", "not-the-password"));
  ASSERT_TRUE(h.WaitClosed());
  // ERROR_UNAUTHORIZED stands for the server turning the credentials down. A login that the client
  // itself gives up, for want of a usable mechanism or over a bad server signature, ends with
  // ERROR_AUTH in the tests below.
  EXPECT_EQ(h.close(), (StateChange{XmppEngine::STATE_CLOSED, XmppEngine::ERROR_UNAUTHORIZED, 0}));
  ExpectNoSecretsLogged(h, "not-the-password");
}

TEST(XmppClientProsody, SecondLoginWithTheSameResourceEndsTheFirstWithConflict) {
  xmpptest::Prosody& server = xmpptest::SharedProsody();
  ASSERT_TRUE(server.AddUser("twice", kPassword));
  ClientHarness first;
  first.Login(Account(server.Port(), "twice"));
  // The first stream has to be open before the second login starts; otherwise it would not be
  // settled which of the two is displaced.
  ASSERT_TRUE(first.WaitOpen());
  ClientHarness second;
  second.Login(Account(server.Port(), "twice"));
  // Neither harness has a thread of its own, so the first client learns of the conflict only while
  // its thread is being run. Waiting on the second alone would leave that news unread. State 3 is
  // STATE_OPEN.
  ASSERT_TRUE(ClientHarness::RunAll({&first, &second}, [&] { return first.closed() && second.state() == 3; }));
  // Subcode 100 is what tells a conflict from other stream errors: a server shutdown also ends
  // with ERROR_STREAM, but with subcode 0.
  EXPECT_EQ(first.close(), (StateChange{XmppEngine::STATE_CLOSED, XmppEngine::ERROR_STREAM, 100}));
  EXPECT_EQ(second.state(), XmppEngine::STATE_OPEN);
}

TEST(XmppClientProsody, RequireTlsRefusesAServerWithout) {
  xmpptest::Prosody& server = xmpptest::SharedProsody();
  ASSERT_TRUE(server.AddUser("needtls", kPassword));
  LoginOptions o = Account(server.Port(), "needtls");
  o.require_tls = true;
  ClientHarness h;
  h.Login(o);
  ASSERT_TRUE(h.WaitClosed());
  EXPECT_EQ(h.close(), (StateChange{XmppEngine::STATE_CLOSED, XmppEngine::ERROR_TLS, 0}));
  // The login has to stop before authentication, not merely fail at some point: no <auth> may have
  // been written to a server that offers no TLS.
  EXPECT_FALSE(SentAny(h.record(), "<auth"));
}

TEST(XmppClientProsody, ServerShutdownEndsTheStream) {
  // A server of its own, because this test stops it; stopping the shared one would break the tests
  // that run after it.
  xmpptest::Prosody server;
  ASSERT_TRUE(server.AddUser("down", kPassword));
  ASSERT_TRUE(server.Start());
  ClientHarness h;
  h.Login(Account(server.Port(), "down"));
  ASSERT_TRUE(h.WaitOpen());
  server.Stop();
  ASSERT_TRUE(h.WaitClosed());
  // prosody ends its streams with <system-shutdown/> (not a conflict).
  EXPECT_EQ(h.close(), (StateChange{XmppEngine::STATE_CLOSED, XmppEngine::ERROR_STREAM, 0}));
}

class XmppClientProsodyTls : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share one server process with TLS. The pointer is static
  // because GoogleTest builds a new fixture object for each test. It stays set even if Start
  // fails, which leaves the deletion to the teardown.
  static void SetUpTestSuite() {
    xmpptest::ProsodyOptions options;
    options.tls = true;
    server_ = new xmpptest::Prosody(options);
    server_->AddUser("tlsuser", kPassword);
    if (!server_->Start()) ADD_FAILURE() << "prosody with TLS did not start";
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static xmpptest::Prosody* server_;
};
xmpptest::Prosody* XmppClientProsodyTls::server_ = nullptr;

TEST_F(XmppClientProsodyTls, StartTlsWithTheTestCaOpens) {
  LoginOptions o = Account(server_->Port(), "tlsuser");
  // Without this the socket would trust only the system's store and refuse the server's
  // certificate, as the test of the unknown CA shows.
  o.ca_file = server_->CaFile();
  ClientHarness h;
  h.Login(o);
  ASSERT_TRUE(h.WaitOpen()) << h.record().verify_result;
  EXPECT_TRUE(h.record().tls_open);
  ExpectNothingClearAfterStartTls(h.record());
  EXPECT_TRUE(SentAny(h.record(), "mechanism='SCRAM-SHA-1'"));  // SCRAM still comes first
  ExpectNoSecretsLogged(h, kPassword);
}

TEST_F(XmppClientProsodyTls, StartTlsIsTakenEvenWhenNotRequired) {
  LoginOptions o = Account(server_->Port(), "tlsuser");
  o.ca_file = server_->CaFile();
  o.require_tls = false;
  // Both settings would permit a login in the clear, PLAIN included. TLS must still be up at the
  // end, because the server's offer alone is enough for the client to take it.
  o.allow_plain = true;
  ClientHarness h;
  h.Login(o);
  ASSERT_TRUE(h.WaitOpen());
  EXPECT_TRUE(h.record().tls_open);
}

TEST_F(XmppClientProsodyTls, AnUnknownCaEndsTheLoginWithNothingInTheClear) {
  struct Case {
    const char* name;
    std::string ca_file;
  };
  const zurtest::FaultCerts& faults = zurtest::FaultCerts::Get();
  ASSERT_TRUE(faults.ok());
  // Two ways of not knowing the issuer: a CA file that holds a different CA, and the system's
  // store, which does not hold the test CA. Both must end in the same way.
  for (const Case& c : {Case{"fault CA", faults.ca_file()}, Case{"system store", ""}}) {
    SCOPED_TRACE(c.name);
    LoginOptions o = Account(server_->Port(), "tlsuser");
    o.ca_file = c.ca_file;
    ClientHarness h;
    h.Login(o);
    ASSERT_TRUE(h.WaitClosed());
    EXPECT_EQ(h.close(), (StateChange{XmppEngine::STATE_CLOSED, XmppEngine::ERROR_TLS, talk_base::kSslErrorVerify}));
    // This is OpenSSL's wording for a certificate whose issuer is not in the trust store. Checking
    // it ensures that the handshake failed for the intended reason and not, say, over a wrong host
    // name.
    EXPECT_NE(h.record().verify_result.find("unable to get local issuer certificate"), std::string::npos)
        << h.record().verify_result;
    EXPECT_FALSE(h.record().tls_open);
    // Position 0 means that the last write starts with <starttls. After the failed handshake not
    // even the closing </stream:stream> goes out, unlike after an ordinary Disconnect.
    EXPECT_EQ(h.record().sent.back().bytes.find("<starttls"), 0u) << "the last bytes sent: " << h.record().sent.back().bytes;
    EXPECT_FALSE(SentAny(h.record(), "<auth"));
  }
}

TEST_F(XmppClientProsodyTls, ASocketThatCannotStartTlsDoesNotFallBack) {
  LoginOptions o = Account(server_->Port(), "tlsuser");
  o.ca_file = server_->CaFile();
  ClientHarness h;
  // The server offers TLS, but this socket's StartTls returns false. Although require_tls is left
  // false, the login ends with ERROR_TLS: once TLS is offered, failing to start it is final.
  h.Login(o, /*tls_allowed=*/false);
  ASSERT_TRUE(h.WaitClosed());
  EXPECT_EQ(h.close().error, XmppEngine::ERROR_TLS);
  EXPECT_FALSE(SentAny(h.record(), "<auth"));
}

// ---- the fake server -------------------------------------------------------------

struct FakeServer {
  zurtest::PeerProcess peer;
  bool Start(std::vector<std::string> args) {
    // The account is fixed to match Account(port, "alice"), and the caller's arguments follow it.
    // Tests that pass no mechanisms or mode get the script's defaults.
    std::vector<std::string> argv = {zurtest::kPeerPython, std::string(XMPPTEST_PEERS_DIR) + "/fake_xmpp_server.py",
                                     "--user", "alice", "--password", kPassword};
    argv.insert(argv.end(), args.begin(), args.end());
    return peer.Start(argv);
  }
};

TEST(XmppClientFake, PlainOnlyInTheClearNeedsAllowPlain) {
  FakeServer fake;
  ASSERT_TRUE(fake.Start({"--mechanisms", "PLAIN"}));
  {
    ClientHarness h;
    h.Login(Account(fake.peer.Port(), "alice"));
    ASSERT_TRUE(h.WaitClosed());
    // With PLAIN as the only offer, no TLS and no permission, the choice of mechanism comes out
    // empty. The login ends with ERROR_AUTH before any <auth> is written.
    EXPECT_EQ(h.close(), (StateChange{XmppEngine::STATE_CLOSED, XmppEngine::ERROR_AUTH, 0}));
    EXPECT_FALSE(SentAny(h.record(), "<auth"));
  }
  {
    LoginOptions o = Account(fake.peer.Port(), "alice");
    o.allow_plain = true;
    ClientHarness h;
    h.Login(o);
    ASSERT_TRUE(h.WaitOpen());
    EXPECT_TRUE(SentAny(h.record(), "mechanism='PLAIN'"));
    EXPECT_EQ(h.client()->jid().Str(), "alice@localhost/engine");
    ExpectNoSecretsLogged(h, kPassword);
    // The log keeps the element and its mechanism and masks only the payload, so it still tells
    // which way the client logged in.
    EXPECT_NE(h.log_out().find("mechanism='PLAIN'>***</auth>"), std::string::npos) << h.log_out();
  }
}

TEST(XmppClientFake, PlainInsideTlsIsUsed) {
  const zurtest::TestCa& ca = zurtest::TestCa::Get();
  ASSERT_TRUE(ca.ok());
  FakeServer fake;
  ASSERT_TRUE(fake.Start({"--mechanisms", "PLAIN", "--tls-cert", ca.cert_file(), "--tls-key", ca.key_file()}));
  LoginOptions o = Account(fake.peer.Port(), "alice");
  o.ca_file = ca.ca_file();
  ClientHarness h;
  h.Login(o);
  // allow_plain was left false, so it is the encryption alone that makes PLAIN acceptable here, as
  // in the third row of the mechanism table.
  ASSERT_TRUE(h.WaitOpen()) << h.record().verify_result;
  EXPECT_TRUE(h.record().tls_open);
  ExpectNothingClearAfterStartTls(h.record());
  ExpectNoSecretsLogged(h, kPassword);
}

TEST(XmppClientFake, ClearTextBehindProceedIsDropped) {
  const zurtest::TestCa& ca = zurtest::TestCa::Get();
  ASSERT_TRUE(ca.ok());
  FakeServer fake;
  // The features offered inside TLS list only SCRAM-SHA-1, while the injected ones list only
  // PLAIN. The mechanism the client sends therefore shows which of the two it read.
  ASSERT_TRUE(fake.Start({"--mode", "inject-after-proceed", "--mechanisms", "SCRAM-SHA-1", "--tls-cert", ca.cert_file(),
                          "--tls-key", ca.key_file()}));
  LoginOptions o = Account(fake.peer.Port(), "alice");
  o.ca_file = ca.ca_file();
  // PLAIN is permitted on purpose. With it forbidden, its absence below could be due to this
  // option and would not show that the injected text was dropped.
  o.allow_plain = true;
  ClientHarness h;
  h.Login(o);
  ASSERT_TRUE(h.WaitOpen());
  ExpectNothingClearAfterStartTls(h.record());
  // The injected features (PLAIN only) were never acted on.
  EXPECT_FALSE(SentAny(h.record(), "mechanism='PLAIN'"));
  EXPECT_TRUE(SentAny(h.record(), "mechanism='SCRAM-SHA-1'"));
}

TEST(XmppClientFake, SessionIsEstablishedWhenRequired) {
  for (const char* session : {"required", "optional", "none"}) {
    SCOPED_TRACE(session);
    FakeServer fake;
    ASSERT_TRUE(fake.Start({"--session", session}));
    ClientHarness h;
    h.Login(Account(fake.peer.Port(), "alice"));
    ASSERT_TRUE(h.WaitOpen());
    // The stream opens in all three cases; what differs is whether the client sends a session
    // request. It does so only when the server marks the session as required, so "optional" is
    // handled like "none".
    EXPECT_EQ(SentAny(h.record(), "urn:ietf:params:xml:ns:xmpp-session"), std::string(session) == "required");
  }
}

struct ModeCase {
  const char* mode;
  bool opens_first;  // state 3 comes before the fault
  StateChange close;
};

TEST(XmppClientFake, FaultsOfTheServerEndTheStream) {
  // State 4 is STATE_CLOSED. "bad-signature" gives ERROR_AUTH because it is the client that
  // rejects the server's final SCRAM message. "close" ends the connection without a stream error,
  // hence ERROR_CONNECTION_CLOSED; its subcode is 0, whereas a refused connection carries an errno
  // value.
  const std::vector<ModeCase> cases = {
      {"conflict", true, {4, XmppEngine::ERROR_STREAM, 100}},
      {"system-shutdown", true, {4, XmppEngine::ERROR_STREAM, 0}},
      {"malformed", true, {4, XmppEngine::ERROR_XML, 0}},
      {"oversized", true, {4, XmppEngine::ERROR_XML, 0}},
      {"doctype", false, {4, XmppEngine::ERROR_XML, 0}},
      {"bad-signature", false, {4, XmppEngine::ERROR_AUTH, 0}},
      {"close", true, {4, XmppEngine::ERROR_CONNECTION_CLOSED, 0}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    FakeServer fake;
    ASSERT_TRUE(fake.Start({"--mode", c.mode}));
    ClientHarness h;
    h.Login(Account(fake.peer.Port(), "alice"));
    ASSERT_TRUE(h.WaitClosed());
    EXPECT_EQ(h.close(), c.close);
    // The stream has closed by now, so the current state no longer tells whether it was ever open;
    // the recorded changes do.
    bool opened = false;
    for (const StateChange& s : h.changes()) opened = opened || s.state == XmppEngine::STATE_OPEN;
    EXPECT_EQ(opened, c.opens_first);
    EXPECT_TRUE(h.RunUntil([&] { return h.destroyed(); }));
  }
}

// Input the client refuses ends the stream with a stream error naming why,
// which the server receives before the stream's end.
TEST(XmppClientFake, RefusedInputIsAnsweredWithAStreamError) {
  // These three modes all end in ERROR_XML, so the client's own error code cannot tell them apart.
  // The condition sent to the server is what does.
  const struct {
    const char* mode;
    const char* condition;
  } cases[] = {
      {"malformed", "not-well-formed"},
      {"oversized", "policy-violation"},
      {"doctype", "restricted-xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    FakeServer fake;
    ASSERT_TRUE(fake.Start({"--mode", c.mode}));
    ClientHarness h;
    h.Login(Account(fake.peer.Port(), "alice"));
    ASSERT_TRUE(h.WaitClosed());
    EXPECT_EQ(h.close().error, XmppEngine::ERROR_XML);
    const std::string sent = std::string("<stream:error><") + c.condition +
                             " xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error></stream:stream>";
    // The expected text is one piece from the stream error to the end of the stream, so nothing
    // may come between them. The harness's log is searched because it joins all output, however it
    // was divided into writes.
    EXPECT_NE(h.log_out().find(sent), std::string::npos) << h.log_out();
    // The fake logs what it parsed, in ElementTree's form.
    const std::string seen = std::string("<ns0:error xmlns:ns0=\"http://etherx.jabber.org/streams\" "
                                         "xmlns:ns1=\"urn:ietf:params:xml:ns:xmpp-streams\"><ns1:") +
                             c.condition + " /></ns0:error>";
    // The client's log alone would not prove delivery. Waiting through RunUntil keeps the client's
    // thread running, so bytes still waiting in the socket can go out while the other process is
    // being watched.
    EXPECT_TRUE(h.RunUntil([&] { return fake.peer.Log().find(seen) != std::string::npos; })) << fake.peer.Log();
  }
}

TEST(XmppClientFake, ASilentServerLeavesTheStreamOpen) {
  // The client itself has no time-out: the worker's pings end such a stream.
  FakeServer fake;
  ASSERT_TRUE(fake.Start({"--mode", "silent"}));
  ClientHarness h;
  h.Login(Account(fake.peer.Port(), "alice"));
  ASSERT_TRUE(h.WaitOpen());
  // The wait below depends on the length of this stanza: 23 bytes for the opening iq, 29 for the
  // ping and 5 for </iq> make 57. Whoever edits the text has to change the number too.
  EXPECT_EQ(h.client()->SendRaw("<iq type='get' id='p1'><ping xmlns='urn:xmpp:ping'/></iq>"), XmppEngine::ERROR_NONE);
  // The server has read the ping (its 57 bytes) and answers nothing: one
  // more loop round shows the stream still open.
  ASSERT_TRUE(h.RunUntil([&] { return fake.peer.Log().find("IN (ignored) 57 bytes") != std::string::npos; }))
      << fake.peer.Log();
  h.RunUntil([] { return true; });
  EXPECT_EQ(h.state(), XmppEngine::STATE_OPEN);
}

TEST(XmppClient, ARefusedConnectionCloses) {
  // A port that was just found free has no listener, so the connection attempt is refused at once
  // and does not run into a time-out.
  const uint16_t port = zurtest::PickFreeLoopbackPort();
  ASSERT_NE(port, 0);
  ClientHarness h;
  h.Login(Account(port, "nobody"));
  ASSERT_TRUE(h.WaitClosed());
  EXPECT_EQ(h.close().error, XmppEngine::ERROR_CONNECTION_CLOSED);
  // For a connection that fails at socket level, the subcode carries the system's errno value.
  EXPECT_EQ(h.close().subcode, ECONNREFUSED);
}

TEST(XmppClient, NoUserNameEndsTheLogin) {
  ClientHarness h;
  h.Login(Account(zurtest::PickFreeLoopbackPort(), ""));
  ASSERT_TRUE(h.WaitClosed());
  EXPECT_EQ(h.close().error, XmppEngine::ERROR_MISSING_USERNAME);
  // The missing name is noticed before anything is written; not even a stream header goes out.
  EXPECT_TRUE(h.record().sent.empty());
}

TEST(XmppClient, SendingBeforeTheStreamIsOpenIsRefused) {
  // The harness creates its client in the constructor, so there is one to call even though Login
  // was never used.
  ClientHarness h;
  EXPECT_EQ(h.client()->SendRaw("<presence/>"), XmppEngine::ERROR_CONNECTION_CLOSED);
  EXPECT_NE(h.client()->NextId(), h.client()->NextId());
  EXPECT_EQ(h.client()->NextId().size(), 16u);
}

// ---- reading in turns ------------------------------------------------------------

// A socket whose peer has written everything at once: Read hands the bytes
// out of memory, and no poll ever reports more (as with the rest of a read
// that sits inside the TLS adapter).
class MemorySocket : public buzz::AsyncSocket {
 public:
  explicit MemorySocket(std::string input) : input_(std::move(input)) {}
  State state() override { return state_; }
  Error error() override { return ERROR_NONE; }
  // Read returns false once the input is used up, and this code marks that as "nothing for now". A
  // client that sees it must go on waiting and not take the stream as ended.
  int GetError() override { return EWOULDBLOCK; }
  bool Connect(const talk_base::SocketAddress&) override {
    // Only the state changes here; no signal is raised. The test fires SignalConnected itself,
    // which lets it decide when the login goes on.
    state_ = STATE_OPEN;
    return true;
  }
  bool Read(char* data, size_t len, size_t* len_read) override {
    if (taken_ == input_.size()) return false;
    const size_t n = std::min(len, input_.size() - taken_);
    std::memcpy(data, input_.data() + taken_, n);
    taken_ += n;
    *len_read = n;
    return true;
  }
  bool Write(const char*, size_t) override { return true; }
  bool Close() override {
    state_ = STATE_CLOSED;
    return true;
  }
  bool StartTls(const std::string&) override { return false; }

  size_t taken() const { return taken_; }
  size_t size() const { return input_.size(); }

 private:
  std::string input_;
  size_t taken_ = 0;
  State state_ = STATE_CLOSED;
};

struct States : sigslot::has_slots<> {
  void On(int state, int, int) { seen.push_back(state); }
  std::vector<int> seen;
};

// Lets a lambda be posted to a thread. Post is given a plain pointer, so the object has to live
// until the message has been processed.
class Call : public talk_base::MessageHandler {
 public:
  explicit Call(std::function<void()> f) : f_(std::move(f)) {}
  void OnMessage(talk_base::Message*) override { f_(); }

 private:
  std::function<void()> f_;
};

// A server that keeps the socket full (here: all of it at once) does not
// hold the client's thread in one read: a message queued before the read
// event runs after one turn of reading, and the rest is read after it
// without another read event.
TEST(XmppClient, AFullSocketIsReadInTurnsBehindTheQueuedMessages) {
  // The stream element is never closed, so the input stays a valid, unfinished stream. Each
  // presence takes 32 bytes plus the digits of its number, which makes about 729,000 bytes in all,
  // far more than one turn of reading should take.
  std::string input =
      "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>";
  for (int i = 0; i < 20000; ++i) input += "<presence from='p" + std::to_string(i) + "@localhost/r'/>";
  talk_base::Thread thread;
  // Declared after the thread, so it is destroyed before it; the client is a child of this runner
  // and goes with it. The socket in turn belongs to the client, and the raw pointers below are
  // valid only as long as both live.
  xmpptest::ThreadTaskRunner runner(&thread);
  auto* client = new buzz::XmppClient(&runner);
  auto* socket = new MemorySocket(input);
  States states;
  client->SignalStateChange.connect(&states, &States::On);
  buzz::XmppClientSettings settings;
  settings.set_user("alice");
  settings.set_host("localhost");
  settings.set_server(talk_base::SocketAddress("127.0.0.1", 5222));
  client->Connect(settings, "", socket, new buzz::XmppAuth);
  client->Start();
  // The runner's wake-ups are messages on this thread, so the started client task gets its turn
  // here, before the socket reports that it is connected.
  thread.ProcessMessages(0);
  socket->SignalConnected();  // the stream header goes out; the server's features are awaited
  ASSERT_FALSE(states.seen.empty());
  ASSERT_EQ(states.seen.back(), XmppEngine::STATE_OPENING);

  size_t taken_when_queued_ran = 0;
  Call read([&] { socket->SignalRead(); });
  Call queued([&] { taken_when_queued_ran = socket->taken(); });
  // The order of posting is the point: `read` runs first and `queued` right behind it. If one read
  // event emptied the socket, `queued` would find all bytes taken.
  thread.Post(&read, 0);
  thread.Post(&queued, 0);
  thread.ProcessMessages(0);
  EXPECT_GT(taken_when_queued_ran, 0u);
  // More than 0 shows that the read event came first and took something; less than a quarter,
  // about 182,000 bytes, shows that its turn was limited. The quarter leaves room to change the
  // size of a turn without touching this test.
  EXPECT_LT(taken_when_queued_ran, socket->size() / 4) << "of " << socket->size() << " bytes";
  // MemorySocket raises no signals of its own and the test fired SignalRead once, so the remaining
  // bytes can only have been read because the client arranged its own further turns.
  EXPECT_EQ(socket->taken(), socket->size());
  EXPECT_EQ(states.seen.back(), XmppEngine::STATE_OPENING);  // presences before the features: ignored
}

}  // namespace xmpp_client_test
