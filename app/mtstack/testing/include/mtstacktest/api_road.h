// What the roads through the client API share: the text fields of the API's
// structs, a component started through the service control's entry
// function, as the desktop starts them, the logins at the address server and
// the platform's web API as the fakes' user, and the fake web API's record.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtapi/mtapi_features.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"

namespace mtstacktest {

// The start result of a component (a flag, then its keep-alive record).
inline constexpr uint32_t kEvSrvStartResult = 1175;
// The address server's login result (TMtApsLoginErrcode_Api, then
// TPlatformInfo_Api).
inline constexpr uint32_t kEvApsLoginResult = 1379;
// The platform web API's login result (TRestErrorInfo_Api, then the user).
inline constexpr uint32_t kEvPlatformApiLogin = 1406;
// The registration's event of a package (the protocol, then the reason).
inline constexpr uint32_t kEvRegResult = 2115;
// The end of a multipoint conference: the reason.
inline constexpr uint32_t kEvConfEnded = 2028;
// In a multipoint conference: TMtCallLinkSate_Api.
inline constexpr uint32_t kEvConfStarted = 2033;
// The RTC protocol (emrtc) and the reason of a registration that succeeded,
// as the registration's event names them.
inline constexpr uint32_t kRtcProtocol = 5;
inline constexpr uint32_t kRegistered = 100;
// The normal reason of a hang-up (emDisconnect_Normal).
inline constexpr uint32_t kReasonNormal = 1;
// The error id of a REST answer that succeeded.
inline constexpr uint32_t kRestSuccess = 1000;

// A text field of an API struct, up to its NUL.
template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

// The 32-bit flag an event carries first, or 99 when it carries none.
inline uint32_t Flag(const std::optional<ApiEvent>& e) {
  uint32_t v = 99;
  if (!e || !e->First(&v)) return 99;
  return v;
}

// The alias a start result names (its keep-alive record, second payload).
inline std::string StartedAlias(const ApiEvent& e) {
  TSrvKeepLiveInfo_Api info{};
  return e.Second(&info) ? Text(info.achSysalias) : std::string();
}

// Starts a component through the service control's entry function and
// waits for its start result: true when it came, with success, naming it,
// laid out as the observer receives it.
inline bool StartComponent(WholeStack& stack, const char* alias) {
  if (ZrtMt_SrvStartCmd(alias, kApiSession) != 0) {
    ADD_FAILURE() << "the start of " << alias << " was not posted";
    return false;
  }
  const std::optional<ApiEvent> started =
      stack.AwaitEvent(kEvSrvStartResult, [&](const ApiEvent& e) { return StartedAlias(e) == alias; });
  if (!started) {
    ADD_FAILURE() << "no start result of " << alias;
    return false;
  }
  uint32_t ok = 0;
  EXPECT_TRUE(started->First(&ok)) << alias;
  EXPECT_EQ(ok, 1u) << alias;
  EXPECT_EQ(started->len1, sizeof(uint32_t));
  EXPECT_EQ(started->len2, sizeof(TSrvKeepLiveInfo_Api));
  EXPECT_EQ(started->session, kApiSession);
  return ok == 1;
}

// The address server's login record of the fake's user, the terminal named
// `model` (the caller wipes it once it is posted: it holds the password).
inline TMtApsLoginParam_Api FakeApsLogin(const char* model = "OrbDesk") {
  TMtApsLoginParam_Api login{};
  SetText(login.achUsername, apstest::kFakeUser);
  SetText(login.achPassword, apstest::kFakePassword);
  SetText(login.achSoftwareVer, "7.0.0.1");
  SetText(login.achModelName, model);
  return login;
}

// Logs in at the address server as the fake's user, the terminal named
// `model`: the result event (1379), or none, with a failure added, when the
// login was not posted or no result came. The login's password is wiped
// once posted.
inline std::optional<ApiEvent> LogInAtAddressServer(WholeStack& stack, const char* model = "OrbDesk") {
  TMtApsLoginParam_Api login = FakeApsLogin(model);
  const uint32_t posted = ZrtMt_LoginApsSvrCmd(kApiSession, login);
  std::memset(&login, 0, sizeof login);
  EXPECT_EQ(posted, 0u) << "the address server's login was not posted";
  if (posted != 0) return std::nullopt;
  std::optional<ApiEvent> aps = stack.AwaitEvent(kEvApsLoginResult);
  EXPECT_TRUE(aps.has_value()) << "the address server's login result";
  return aps;
}

// As LogInAtAddressServer: true when the result came and says success.
inline bool LoggedInAtAddressServer(WholeStack& stack, const char* model = "OrbDesk") {
  const std::optional<ApiEvent> aps = LogInAtAddressServer(stack, model);
  if (!aps) return false;
  TMtApsLoginErrcode_Api code{};
  const bool read = aps->First(&code);
  EXPECT_TRUE(read) << "the address server's login result";
  EXPECT_EQ(code.bIsSucess, 1) << "the address server's login result";
  return read && code.bIsSucess == 1;
}

// Logs in at the platform's web API as the fake's user: the result event
// (1406), or none, with a failure added, when the login was not posted or no
// result came. The login's password is wiped once posted.
inline std::optional<ApiEvent> LogInToPlatformApi(WholeStack& stack) {
  TMTWeiboLogin_Api web{};
  SetText(web.achUsername, apstest::kFakeUser);
  SetText(web.achPassword, apstest::kFakePassword);
  const uint32_t posted = ZrtMt_LoginPlatformAPIReq(&web, kApiSession);
  std::memset(&web, 0, sizeof web);
  EXPECT_EQ(posted, 0u) << "the platform login was not posted";
  if (posted != 0) return std::nullopt;
  std::optional<ApiEvent> platform = stack.AwaitEvent(kEvPlatformApiLogin);
  EXPECT_TRUE(platform.has_value()) << "the platform login's result";
  return platform;
}

// As LogInToPlatformApi: true when the result came with the error id of
// success.
inline bool LoggedInToPlatformApi(WholeStack& stack) {
  const std::optional<ApiEvent> platform = LogInToPlatformApi(stack);
  if (!platform) return false;
  TRestErrorInfo_Api error{};
  const bool read = platform->First(&error);
  EXPECT_TRUE(read) << "the platform login's result";
  EXPECT_EQ(error.dwErrorid, kRestSuccess) << "the platform login's result";
  return read && error.dwErrorid == kRestSuccess;
}

// The RTC registration a login brings: the package's registration event
// (2115) on the API's session names RTC and reason 100, and the data store
// holds the registration. Failures are fatal (call it under
// ASSERT_NO_FATAL_FAILURE).
inline void ExpectRtcRegistered(WholeStack& stack) {
  const std::optional<ApiEvent> reg = stack.AwaitEvent(kEvRegResult);
  ASSERT_TRUE(reg.has_value()) << "the registration's event; the RTC server: " << stack.Rtc().Log();
  uint32_t protocol = 0;
  uint32_t reason = 0;
  ASSERT_TRUE(reg->First(&protocol));
  ASSERT_TRUE(reg->Second(&reason));
  ASSERT_EQ(protocol, kRtcProtocol);
  ASSERT_EQ(reason, kRegistered);
  EXPECT_EQ(reg->session, kApiSession);
  ASSERT_TRUE(stack.PumpUntil(RtcRegistered)) << "the RTC registration in the data store";
}

// The components a road through the client API needs ("rest",
// "mtrtcservice"), the login at the address server and the RTC
// registration it brings (ExpectRtcRegistered). Failures are fatal (call it
// under ASSERT_NO_FATAL_FAILURE).
inline void LogInAndRegisterThroughApi(WholeStack& stack) {
  ASSERT_TRUE(StartComponent(stack, "rest"));
  ASSERT_TRUE(StartComponent(stack, "mtrtcservice"));
  ASSERT_TRUE(LoggedInAtAddressServer(stack));
  ASSERT_NO_FATAL_FAILURE(ExpectRtcRegistered(stack));
}

// After a hang-up with the normal reason: the end of the conference (2028)
// names it and the RTC server receives the bye. No end is fatal (call it
// under ASSERT_NO_FATAL_FAILURE).
inline void ExpectEndedNormally(WholeStack& stack) {
  const std::optional<ApiEvent> ended = stack.AwaitEvent(kEvConfEnded);
  ASSERT_TRUE(ended.has_value()) << stack.Rtc().Log();
  uint32_t reason = 0;
  ASSERT_TRUE(ended->First(&reason));
  EXPECT_EQ(reason, kReasonNormal);
  EXPECT_TRUE(stack.WaitFrames("bye", 1)) << stack.Rtc().Log();
}

// Media both ways with the second peer, as for a dialled meeting: the
// subscription's answer reached the RTC server (fatal when it did not: call
// it under ASSERT_NO_FATAL_FAILURE), the peer decodes and hears the stack,
// and the bridge receives the peer's audio.
inline void ExpectMediaBothWays(WholeStack& stack) {
  ASSERT_TRUE(stack.WaitFrames("sdp_subanswer", 1)) << stack.Rtc().Log();
  Json::Value peer;
  EXPECT_TRUE(stack.PeerDecodesAndHears(&peer)) << "the second peer: " << peer;
  EXPECT_TRUE(stack.PumpUntil([&] { return stack.BridgeAudioPackets() > 0; }, std::chrono::seconds(10),
                              std::chrono::milliseconds(200)))
      << "audio packets the bridge received from the second peer";
}

// The requests of `method` and `path` the fake web API has received.
inline std::vector<webapitest::FakeRequest> WebRequests(WholeStack& stack, const std::string& method,
                                                        const std::string& path) {
  std::vector<webapitest::FakeRequest> out;
  for (const webapitest::FakeRequest& r : stack.Web().Requests()) {
    if (r.method == method && r.path == path) out.push_back(r);
  }
  return out;
}

// The names the roads use unqualified: `using namespace mtstacktest::road;`
// in a road's own namespace.
namespace road {
using mtstacktest::ApiEvent;
using mtstacktest::kApiSession;
using mtstacktest::kEvConfEnded;
using mtstacktest::kEvConfStarted;
using mtstacktest::kEvRegResult;
using mtstacktest::kRestSuccess;
using mtstacktest::kRtcProtocol;
using mtstacktest::SetText;
using mtstacktest::StartComponent;
using mtstacktest::Text;
using mtstacktest::WholeStack;
}  // namespace road

}  // namespace mtstacktest
