// The registrar end to end: our adapter in registrar mode in a program of
// its own, which challenges (MD5 or SM3), checks answers with
// zrtAuthServerVerify or its token, and prints what goes up; its terminals
// are the real client adapter of this process and a python3-websockets
// terminal that computes the digests with hashlib.

#include <gtest/gtest.h>

#include "registrar_e2e_fixture.h"

namespace registrar_e2e {
namespace {

using e2e::AdapterLog;
using e2e::UpCalls;

// The index of the first line that starts with prefix and holds the parts
// (the lines' count when none does).
size_t IndexOf(const std::vector<std::string>& lines, const std::string& prefix,
               const std::vector<std::string>& parts) {
  for (size_t i = 0; i < lines.size(); ++i) {
    bool all = lines[i].rfind(prefix, 0) == 0;
    for (const std::string& part : parts) all = all && lines[i].find(part) != std::string::npos;
    if (all) return i;
  }
  return lines.size();
}

TEST_F(RegistrarE2eTest, TheClientAdapterRegistersAsTheRegistrarDecides) {
  struct Case {
    const char* name;
    bool tls;
    const char* algorithm;
    const char* password;  // the client's; the registrar's is s3cr3t-pw
    const char* token;     // the client's token (token scheme); the registrar's is tok-3141
    int32_t result;
  };
  const Case cases[] = {
      {"md5 over ws", false, "md5", "s3cr3t-pw", "", emRtcAuthSuccess},
      {"sm3 over ws", false, "sm3", "s3cr3t-pw", "", emRtcAuthSuccess},
      {"md5 over wss", true, "md5", "s3cr3t-pw", "", emRtcAuthSuccess},
      {"sm3 over wss", true, "sm3", "s3cr3t-pw", "", emRtcAuthSuccess},
      {"wrong password", false, "md5", "not-the-pw", "", emRtcAuthFailed},
      {"wrong password, sm3 over wss", true, "sm3", "not-the-pw", "", emRtcAuthFailed},
      {"token", false, "md5", "", "tok-3141", emRtcAuthSuccess},
      {"token over wss", true, "md5", "", "tok-3141", emRtcAuthSuccess},
      {"wrong token", false, "md5", "", "tok-2718", emRtcAuthFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegistrarOptions options;
    options.tls = c.tls;
    options.algorithm = c.algorithm;
    options.token = "tok-3141";
    if (c.tls) options.key_password = "k3y-pa55";
    ASSERT_TRUE(registrar_.Start(options));
    InitClient(c.tls);
    const std::string callid = std::string("reg-") + std::to_string(&c - cases);
    int hReg = -1;
    EXPECT_EQ(ClientRegister(callid, "1001", c.password, c.token, &hReg), c.result);

    // What the registrar got and decided, in order.
    PeerLines& lines = registrar_.lines();
    const bool token = c.token[0] != '\0';
    const std::optional<std::string> first = lines.WaitFor("REG req ", {"callid=" + callid + " "});
    ASSERT_TRUE(first);
    EXPECT_EQ(LineValue(*first, "user"), "1001");
    EXPECT_EQ(LineValue(*first, "name"), "1001");
    EXPECT_EQ(LineValue(*first, "scheme"), token ? "token" : "digest");
    EXPECT_EQ(LineValue(*first, "credential"), "0") << "the first request carries no credential";
    EXPECT_EQ(LineValue(*first, "peer").rfind("127.0.0.1:", 0), 0u) << *first;
    const std::optional<std::string> challenge = lines.WaitFor("REG challenge ", {"callid=" + callid + " "});
    ASSERT_TRUE(challenge);
    EXPECT_EQ(LineValue(*challenge, "rc"), "0");
    const std::optional<std::string> answer = lines.WaitFor("REG req ", {"callid=" + callid + " "});
    ASSERT_TRUE(answer);
    EXPECT_EQ(LineValue(*answer, "scheme"), token ? "token" : "digest");
    const std::optional<std::string> check = lines.WaitFor(token ? "REG token " : "REG verify ", {"callid=" + callid});
    ASSERT_TRUE(check);
    EXPECT_EQ(LineValue(*check, "ok"), c.result == emRtcAuthSuccess ? "1" : "0");
    const std::optional<std::string> decided = lines.WaitFor("REG result ", {"callid=" + callid + " "});
    ASSERT_TRUE(decided);
    EXPECT_EQ(LineValue(*decided, "result"), std::to_string(c.result));
    EXPECT_EQ(LineValue(*decided, "rc"), "0");

    if (c.result == emRtcAuthSuccess) {
      EXPECT_TRUE(ClientUnregister(hReg, callid));
      ASSERT_TRUE(lines.WaitFor("REG unreg_req ", {"callid=" + callid + " "}));
      const std::optional<std::string> unreg = lines.WaitFor("REG unreg_rsp ", {"callid=" + callid + " "});
      ASSERT_TRUE(unreg);
      EXPECT_EQ(LineValue(*unreg, "rc"), "0");
    }
    int hApp = -1;
    EXPECT_EQ(zrtRegGetAppHandle(hReg, &hApp), -1) << "the client's registration has ended";

    // Neither side logs a password, a token or the key's password.
    ASSERT_TRUE(registrar_.Sync());
    for (const std::string& line : lines.All()) {
      for (const char* secret : {"s3cr3t-pw", "not-the-pw", "tok-3141", "tok-2718", "k3y-pa55"}) {
        EXPECT_EQ(line.find(secret), std::string::npos) << "the registrar printed " << secret << ": " << line;
      }
    }
    for (const char* secret : {"s3cr3t-pw", "not-the-pw", "tok-3141", "tok-2718"}) {
      EXPECT_EQ(AdapterLog::Count(secret), 0u) << "the client logged " << secret;
    }
    zrtDestroyRtcAdapter();
    EXPECT_TRUE(registrar_.Quit());
    lines.Forget();
    UpCalls::Get().Take();
    AdapterLog::Clear();
  }
}

// The terminal's digests are those the fake RTC server checks (its own
// hashlib code, checked against RFC 2617's example and GB/T 32905's SM3
// vectors): the registrar below is checked against a standard answer, not
// against a copy of its own arithmetic.
TEST_F(RegistrarE2eTest, TheTerminalsDigestsPassTheFakeServersCheck) {
  for (const char* algorithm : {"md5", "sm3"}) {
    SCOPED_TRACE(algorithm);
    rtcadaptertest::FakeRtcServer fake;
    ASSERT_TRUE(fake.Start({"--algorithm", algorithm, "--user", "1001", "--password", "s3cr3t-pw"},
                           rtcadaptertest::Plain()));
    ASSERT_TRUE(terminal_.Start(fake.port(), false));
    ASSERT_TRUE(terminal_.Open("a"));
    EXPECT_EQ(terminal_.Register("a", "fake-reg", "user=1001 password=s3cr3t-pw"), emRtcAuthSuccess);
    EXPECT_EQ(terminal_.Register("a", "fake-bad", "user=1001 password=guessed"), emRtcAuthFailed);
    terminal_.Stop();
    terminal_.lines().Forget();
  }
}

TEST_F(RegistrarE2eTest, ThePythonTerminalRegistersWithMd5AndSm3) {
  struct Case {
    const char* algorithm;
    bool tls;
    bool ipv6;  // to the registrar's IPv6 server on ::1
  };
  for (const Case& c : {Case{"md5", false, false}, Case{"sm3", false, false}, Case{"md5", true, false},
                        Case{"sm3", true, false}, Case{"sm3", false, true}}) {
    SCOPED_TRACE(std::string(c.algorithm) + (c.tls ? " over wss" : " over ws") + (c.ipv6 ? " on ::1" : ""));
    RegistrarOptions options;
    options.tls = c.tls;
    options.algorithm = c.algorithm;
    options.ipv6 = c.ipv6;
    ASSERT_TRUE(registrar_.Start(options));
    ASSERT_TRUE(c.ipv6 ? terminal_.Start(registrar_.port6(), c.tls, "::1") : terminal_.Start(registrar_.port(), c.tls));
    ASSERT_TRUE(terminal_.Open("a"));
    EXPECT_EQ(terminal_.Register("a", "py-reg", "user=1001 password=s3cr3t-pw"), emRtcAuthSuccess);
    const std::optional<std::string> challenge = terminal_.lines().WaitFor("CHALLENGE a ", {"callid=py-reg "});
    ASSERT_TRUE(challenge);
    EXPECT_EQ(LineValue(*challenge, "algorithm"), c.algorithm);
    EXPECT_EQ(LineValue(*challenge, "realm"), "registrar.test");
    // The challenge's nonce and opaque come from the adapter: 16 hex digits
    // for MD5, 32 for SM3.
    const std::optional<std::string> raw =
        terminal_.lines().WaitFor("RECV a register_rsp ", {"callid=py-reg ", "reason=Need_Auth"});
    ASSERT_TRUE(raw);
    const Json::Value msg = e2e::ParseJson(raw->substr(raw->find("text=") + 5));
    const size_t digits = std::string(c.algorithm) == "md5" ? 16 : 32;
    EXPECT_EQ(msg["data"]["auth"]["nonce"].asString().size(), digits) << *raw;
    EXPECT_EQ(msg["data"]["auth"]["opaque"].asString().size(), digits) << *raw;
    EXPECT_EQ(msg["data"]["auth"]["qop"], "auth");

    const std::optional<std::string> req = registrar_.lines().WaitFor("REG req ", {"callid=py-reg "});
    ASSERT_TRUE(req);
    EXPECT_EQ(LineValue(*req, "peer").rfind(c.ipv6 ? "[::1]:" : "127.0.0.1:", 0), 0u) << *req;
    const std::optional<std::string> verify = registrar_.lines().WaitFor("REG verify ", {"callid=py-reg "});
    ASSERT_TRUE(verify);
    EXPECT_EQ(LineValue(*verify, "ok"), "1");

    // A registered terminal unregisters.
    ASSERT_TRUE(terminal_.Command("unregister a py-reg"));
    const std::optional<std::string> unreg = terminal_.lines().WaitFor("UNREGISTER_RSP a ", {"callid=py-reg "});
    ASSERT_TRUE(unreg);
    EXPECT_EQ(LineValue(*unreg, "reason"), "Success");
    EXPECT_TRUE(registrar_.lines().WaitFor("REG unreg_rsp ", {"callid=py-reg ", "rc=0"}));

    // The registrar's log shows neither the nonce it issued nor the answer.
    const std::optional<std::string> sent = terminal_.lines().WaitFor("send conn=a ", {"\"response\":"});
    ASSERT_TRUE(sent);
    const Json::Value answer = e2e::ParseJson(sent->substr(sent->find('{')));
    const std::string nonce = msg["data"]["auth"]["nonce"].asString();
    const std::string response = answer["data"]["auth"]["response"].asString();
    ASSERT_FALSE(nonce.empty());
    ASSERT_FALSE(response.empty());
    ASSERT_TRUE(registrar_.Sync());
    EXPECT_NE(IndexOf(registrar_.lines().All(), "LOG ", {"register_req", "\"response\":"}),
              registrar_.lines().All().size())
        << "the registrar's log of the received answer is read";
    for (const std::string& line : registrar_.lines().All()) {
      EXPECT_EQ(line.find(nonce), std::string::npos) << line;
      EXPECT_EQ(line.find(response), std::string::npos) << line;
      EXPECT_EQ(line.find("s3cr3t-pw"), std::string::npos) << line;
    }
    EXPECT_TRUE(registrar_.Quit());
    terminal_.Stop();
    terminal_.lines().Forget();
    registrar_.lines().Forget();
  }
}

TEST_F(RegistrarE2eTest, AReconnectMovesTheRegistrationOnlyOnceTheNewConnectionPassedTheCheck) {
  ASSERT_TRUE(registrar_.Start(RegistrarOptions{}));
  ASSERT_TRUE(terminal_.Start(registrar_.port(), false));
  PeerLines& term = terminal_.lines();
  ASSERT_TRUE(terminal_.Open("a"));
  ASSERT_EQ(terminal_.Register("a", "moving", "password=s3cr3t-pw"), emRtcAuthSuccess);
  ASSERT_TRUE(terminal_.Sync());
  term.Forget();  // what "a" got for its own registration

  // Someone who knows the call id, on a new connection with a wrong
  // password: refused there, and the registration stays on "a".
  ASSERT_TRUE(terminal_.Open("b"));
  EXPECT_EQ(terminal_.Register("b", "moving", "password=guessed"), emRtcAuthFailed);
  ASSERT_TRUE(term.WaitFor("CHALLENGE b ", {"callid=moving "})) << "the challenge went to the new connection";
  const std::optional<std::string> refused = registrar_.lines().WaitFor("REG verify ", {"callid=moving ", "ok=0"});
  ASSERT_TRUE(refused);
  ASSERT_TRUE(registrar_.Command("state " + LineValue(*refused, "hReg")));
  const std::optional<std::string> state = registrar_.lines().WaitFor("STATE ");
  ASSERT_TRUE(state);
  EXPECT_EQ(LineValue(*state, "used"), "1") << "the registration lives on";
  ASSERT_TRUE(terminal_.Sync());
  EXPECT_TRUE(term.Pending("RECV a ").empty()) << "nothing reached the registered connection";
  EXPECT_TRUE(term.Pending("CLOSED a ").empty()) << "the registered connection stays";
  // Still registered on "a": its call set-up goes up.
  ASSERT_TRUE(terminal_.Command("setup a call-a caller=1001 callee=2002"));
  const std::optional<std::string> call = registrar_.lines().WaitFor("CALL incoming ", {"callid=call-a "});
  ASSERT_TRUE(call) << "a set-up from the registered connection goes up";

  // The terminal itself on a third connection, with the password: the
  // challenge and the answer go there, and only then does the old
  // connection hear Duplicated and close.
  ASSERT_TRUE(terminal_.Open("c"));
  ASSERT_TRUE(terminal_.Command("register c moving password=s3cr3t-pw"));
  ASSERT_TRUE(term.WaitFor("RECV c register_rsp ", {"callid=moving ", "reason=Need_Auth"}));
  const std::optional<std::string> duplicated = term.WaitFor("RECV a register_rsp ", {"callid=moving "});
  ASSERT_TRUE(duplicated);
  EXPECT_EQ(LineValue(*duplicated, "reason"), "Duplicated");
  const std::optional<std::string> moved = term.WaitFor("REGISTER_RSP c ", {"callid=moving "});
  ASSERT_TRUE(moved);
  EXPECT_EQ(LineValue(*moved, "result"), "1");
  EXPECT_TRUE(term.WaitFor("CLOSED a ")) << "the old connection is closed";
  // Duplicated came only after the new connection's challenge (whose answer
  // the registrar checked): the terminal printed them in that order.
  EXPECT_LT(IndexOf(term.All(), "RECV c register_rsp ", {"reason=Need_Auth"}),
            IndexOf(term.All(), "RECV a register_rsp ", {"reason=Duplicated"}));
  ASSERT_TRUE(registrar_.lines().WaitFor("REG verify ", {"callid=moving ", "ok=1"}));
  ASSERT_TRUE(registrar_.lines().WaitFor("REG result ", {"callid=moving ", "result=1"}));

  // The registration lives on the new connection: its set-up goes up.
  ASSERT_TRUE(terminal_.Command("setup c call-c caller=1001 callee=2002"));
  EXPECT_TRUE(registrar_.lines().WaitFor("CALL incoming ", {"callid=call-c "}));
  ASSERT_TRUE(terminal_.Sync());
  EXPECT_TRUE(term.Pending("CLOSED c ").empty());
  // A move is no loss: the application was not told the transport went.
  ASSERT_TRUE(registrar_.Sync());
  EXPECT_TRUE(registrar_.lines().Pending("REG lost ").empty());
}

TEST_F(RegistrarE2eTest, ACallSetUpGoesUpOnlyFromARegisteredConnection) {
  ASSERT_TRUE(registrar_.Start(RegistrarOptions{}));
  ASSERT_TRUE(terminal_.Start(registrar_.port(), false));
  PeerLines& term = terminal_.lines();

  // A connection that never registered: its set-up is dropped and the
  // connection closed.
  ASSERT_TRUE(terminal_.Open("stranger"));
  ASSERT_TRUE(terminal_.Command("setup stranger call-x caller=1001 callee=2002"));
  ASSERT_TRUE(term.WaitFor("CLOSED stranger ")) << "the unregistered connection is closed";

  // A connection whose registration was refused: dropped as well.
  ASSERT_TRUE(terminal_.Open("refused"));
  EXPECT_EQ(terminal_.Register("refused", "reg-refused", "password=guessed"), emRtcAuthFailed);
  const std::optional<std::string> refused = registrar_.lines().WaitFor("REG result ", {"callid=reg-refused "});
  ASSERT_TRUE(refused);
  ASSERT_TRUE(registrar_.Command("state " + LineValue(*refused, "hReg")));
  const std::optional<std::string> state = registrar_.lines().WaitFor("STATE ");
  ASSERT_TRUE(state);
  EXPECT_EQ(LineValue(*state, "used"), "0") << "a refused new registration is dropped";
  ASSERT_TRUE(terminal_.Command("setup refused call-y caller=1001 callee=2002"));

  // A registered terminal's set-up goes up, with its parties.
  ASSERT_TRUE(terminal_.Open("member"));
  ASSERT_EQ(terminal_.Register("member", "reg-member", "password=s3cr3t-pw"), emRtcAuthSuccess);
  ASSERT_TRUE(terminal_.Command("setup member call-z caller=1001 callee=2002"));
  const std::optional<std::string> call = registrar_.lines().WaitFor("CALL incoming ", {"callid=call-z "});
  ASSERT_TRUE(call);
  EXPECT_EQ(LineValue(*call, "caller"), "1001");
  EXPECT_EQ(LineValue(*call, "callee"), "2002");
  EXPECT_EQ(LineValue(*call, "from"), "1001");
  EXPECT_EQ(LineValue(*call, "to"), "2002");

  // The set-up of call-z was handled after the two dropped ones (one
  // terminal, one registrar thread): none of them went up.
  ASSERT_TRUE(registrar_.Sync());
  EXPECT_TRUE(registrar_.lines().Pending("CALL ", {"callid=call-x "}).empty());
  EXPECT_TRUE(registrar_.lines().Pending("CALL ", {"callid=call-y "}).empty());
  EXPECT_TRUE(registrar_.lines().Pending("CALL ").empty());

  // Someone who knows the call's id, on a connection without a registered
  // terminal: dropped, and the call stays where it is (no bye to it).
  ASSERT_TRUE(terminal_.Open("intruder"));
  ASSERT_TRUE(terminal_.Command("setup intruder call-z caller=1001 callee=2002"));
  ASSERT_TRUE(term.WaitFor("CLOSED intruder "));
  ASSERT_TRUE(terminal_.Sync());
  EXPECT_TRUE(term.Pending("RECV member bye ").empty()) << "the call did not move";
  ASSERT_TRUE(registrar_.Sync());
  EXPECT_TRUE(registrar_.lines().Pending("CALL ").empty());

  // A registered terminal's connection takes the call over: the old
  // connection hears ElseWhereConf.
  ASSERT_TRUE(terminal_.Open("other"));
  ASSERT_EQ(terminal_.Register("other", "reg-other", "password=s3cr3t-pw"), emRtcAuthSuccess);
  ASSERT_TRUE(terminal_.Command("setup other call-z caller=1001 callee=2002"));
  const std::optional<std::string> bye = term.WaitFor("RECV member bye ", {"callid=call-z "});
  ASSERT_TRUE(bye) << "the call's old connection is told";
  EXPECT_EQ(LineValue(*bye, "reason"), "ElseWhereConf");
}

}  // namespace
}  // namespace registrar_e2e
