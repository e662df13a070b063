#pragma once
// An API session of the access gateway: an instance of the platform
// application `mtapi5.0` (110), instance id 0x6E0000 + its number, in the
// gateway's process (node 0) or in another process over a TCP node.
//
//   ApiSessionOptions opt;                 // in-process: gatewayNode 0
//   opt.wrapSessionKey = true;             // an API in a process of its own
//   opt.password = "...";                  // digest_pwd for the login
//   ApiSession s(opt);
//   s.HandShake();                         // Ev_MT_BLL_HandShake_Req, plain
//   mt::TMtcLoginRet ret;
//   s.Login(&ret);                         // nonce echoed, 16-byte cnonce,
//                                          // enc_key = key wrapped with pk
//   s.Subscribe({ev::Ev_MT_Foo_Ntf});
//   s.Send(ev::Ev_MT_Foo_Req, body);       // 29305 once a key was sent
//   auto rsp = s.WaitFor(ev::Ev_MT_Foo_Rsp); // deciphered with the key
//
// The session's messages arrive on the platform's task of `mtapi5.0`: under
// the bus harness's pump, waiting runs the bus; otherwise it waits in real
// time (bounded). The last session to go ends the application.
// Every frame that reached the session or that it posted is kept (event and
// content bytes) for checks of what travelled.
//
// The login request itself travels plain; the session key is in force for
// both directions from the moment it is posted (the reply may already be
// enciphered).

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/mtmsg.h"

namespace google::protobuf {
class Message;
}
namespace mt {
class THandShakeParam;
class TMtcLoginRet;
}  // namespace mt

namespace mtapitest {

inline constexpr uint16_t kApiAppId = kMtApiApp;
inline constexpr uint32_t kGatewayIid = MtAppInsId(kMtAccessApp);

struct ApiSessionOptions {
  uint16_t sessionNo = 1;     // instance number (1..30)
  uint32_t gatewayNode = 0;   // 0: the gateway is in this process
  uint32_t appType = 7;       // EmClientAppType (7: emClientAppOrbIOS)
  uint32_t authType = 1;      // EmAuthType (1: inner password)
  std::string userName;
  // Empty: no digest_pwd (the desktop client's login). Otherwise the digest
  // of this password bound to the nonces, as the gateway verifies it.
  std::string password;
  // Send a 32-byte random session key wrapped with the hand-shake's public
  // key, then encipher every message with it.
  bool wrapSessionKey = false;
};

// One frame as it travelled (content bytes as posted).
struct Frame {
  uint16_t event = 0;
  std::vector<uint8_t> bytes;
};

class ApiSession {
 public:
  explicit ApiSession(const ApiSessionOptions& options);
  // Leaves the application (the last session ends it).
  ~ApiSession();
  ApiSession(const ApiSession&) = delete;
  ApiSession& operator=(const ApiSession&) = delete;

  // A node to a gateway listening on 127.0.0.1:port (platform started when
  // needed); 0 on failure.
  static uint32_t ConnectGateway(uint16_t port);

  uint32_t InsId() const;

  // Ev_MT_BLL_HandShake_Req, then waits for the response.
  bool HandShake(std::chrono::milliseconds limit = std::chrono::milliseconds(20000));
  const mt::THandShakeParam* HandShakeParam() const;
  // Ev_MT_BLL_NewMtcLogin_Req built from the hand-shake; waits for the
  // response. True when it came with result true.
  bool Login(mt::TMtcLoginRet* ret = nullptr, std::chrono::milliseconds limit = std::chrono::milliseconds(20000));

  void Subscribe(std::initializer_list<std::string_view> names);
  void Unsubscribe(std::initializer_list<std::string_view> names);
  // To the gateway: plain before a key was sent, enciphered after.
  void Send(std::string_view name);
  void Send(std::string_view name, const google::protobuf::Message& body);
  void Send(const CMtMsg& msg);
  // Raw content to the gateway with any event (malformed input tests).
  int PostRaw(uint16_t event, const void* content, uint16_t len);

  // The oldest received message of that name (others stay queued), running
  // the bus (with the pump) or waiting up to `limit`; nullopt when none came.
  std::optional<CMtMsg> WaitFor(std::string_view name,
                                std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
  // The checks of the bus harness's fake peers (mtbustest::Inbox): Expect,
  // Allow and Prepone run the bus until idle first (with the pump); Await
  // for a message that crosses a TCP node or a library's thread.
  mtbustest::Expectation Expect(std::string_view name);
  bool Allow(std::string_view name);
  mtbustest::Expectation Prepone(std::string_view name);
  mtbustest::Expectation Await(std::string_view name,
                               std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
  void ExpectNone(std::string_view name);
  void ExpectNothingElse();
  // The names of every message still queued, after running the bus until
  // idle (under a harness).
  std::vector<std::string> PendingNames();
  void Clear();

  bool HasSessionKey() const;
  // Frames received (any event) and posted by this session, oldest first.
  std::vector<Frame> Received() const;
  std::vector<Frame> Sent() const;
  // Frames of event 29305 that the session could not decipher or decode.
  size_t Undecodable() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Session-key cipher of the gateway's protocol (encType 2: AES-256-CBC with a
// zero IV; 4: SM4-ECB; PKCS#7). Empty on failure or another cipher.
std::vector<uint8_t> SessionCipher(uint32_t encType, const std::vector<uint8_t>& key, const uint8_t* in,
                                   size_t len, bool encipher);

}  // namespace mtapitest
