// A client program for the gateway tests: an API session in a process of its
// own, connected to the gateway over a TCP node on the loopback address.
//
//   api_peer <port> <password> [<session no>]
//
// It hand-shakes, logs in with a wrapped session key (no login when the
// password is "-") and subscribes
// Ev_MT_AccTest_Ntf, printing one line per step, then obeys lines on its
// standard input (each answer line starts with "@@ "):
//   req <text>   Ev_MT_AccTest_Echo_Req with <text>; prints "RSP <answer>"
//   send <text>  the same request without waiting for an answer; prints "SENT"
//   ntf          waits for Ev_MT_AccTest_Ntf; prints "NTF <text>"
//   mark         Ev_MT_BLL_GetMTInfo_Req, which the gateway answers itself at
//                once, even before a login; prints "MARK" with the answer.
//                The node keeps the order both ways: whatever the gateway
//                sent before it has arrived by then
//   quiet        prints "PENDING <n>": messages that came without being asked
//                (not waiting: a mark first makes it exact)
//   quit         ends
// A step that fails prints "FAIL <what>".

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "mtapitest/api_session.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "zur/zur.h"

namespace {

// Protocol lines start with "@@ " (the platform prints to the same output).
void Say(const std::string& line) {
  std::cout << "@@ " << line << std::endl;  // flushed: the test reads line by line
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <port> <password> [<session no>]\n", argv[0]);
    return 2;
  }
  const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
  const uint32_t node = mtapitest::ApiSession::ConnectGateway(port);
  if (node == 0) {
    Say("FAIL connect");
    return 1;
  }
  Say("NODE " + std::to_string(node));
  int rc = 0;
  {
    mtapitest::ApiSessionOptions o;
    o.sessionNo = argc > 3 ? static_cast<uint16_t>(std::atoi(argv[3])) : 1;
    o.gatewayNode = node;
    o.appType = 9;
    o.authType = 1;
    o.password = argv[2];
    o.wrapSessionKey = true;
    mtapitest::ApiSession s(o);
    if (!s.HandShake()) {
      Say("FAIL handshake");
      return 1;
    }
    const auto* hs = s.HandShakeParam();
    Say("HS " + std::to_string(hs->pubpri_type()) + " " + std::to_string(hs->enc_type()));
    if (o.password == "-") {
      Say("LOGIN skipped");
    } else {
      mt::TMtcLoginRet ret;
      const bool ok = s.Login(&ret);
      Say(std::string("LOGIN ") + (ok ? "1" : "0"));
    }
    s.Subscribe({ev::Ev_MT_AccTest_Ntf});
    Say("SUB");
    std::string line;
    while (std::getline(std::cin, line)) {
      const bool sendOnly = line.rfind("send ", 0) == 0;
      if (sendOnly || line.rfind("req ", 0) == 0) {
        mt::TString t;
        t.set_value(line.substr(sendOnly ? 5 : 4));
        s.Send(ev::Ev_MT_AccTest_Echo_Req, t);
        if (sendOnly) {
          Say("SENT");
          continue;
        }
        auto rsp = s.WaitFor(ev::Ev_MT_AccTest_Echo_Rsp, std::chrono::milliseconds(15000));
        const auto* v = rsp ? rsp->GetBody<mt::TString>(0) : nullptr;
        Say(v ? "RSP " + v->value() : "FAIL rsp");
      } else if (line == "mark") {
        s.Send(ev::Ev_MT_BLL_GetMTInfo_Req);
        Say(s.WaitFor(ev::Ev_MT_BLL_GetMTInfo_Rsp, std::chrono::milliseconds(15000)) ? "MARK" : "FAIL mark");
      } else if (line == "ntf") {
        auto ntf = s.WaitFor(ev::Ev_MT_AccTest_Ntf, std::chrono::milliseconds(15000));
        const auto* v = ntf ? ntf->GetBody<mt::TString>(0) : nullptr;
        Say(v ? "NTF " + v->value() : "FAIL ntf");
      } else if (line == "quiet") {
        Say("PENDING " + std::to_string(s.PendingNames().size()));
      } else if (line == "quit") {
        break;
      }
    }
    if (s.Undecodable() != 0) rc = 3;
  }
  ZurQuit();
  return rc;
}
