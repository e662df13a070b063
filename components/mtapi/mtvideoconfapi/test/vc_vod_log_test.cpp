// The video-on-demand object's secrets: the login's password and the
// recording server's token reach the peer and the observer only, never a
// log line; the live rooms' list is logged with its room passwords masked;
// the login's copies leave neither text behind in freed memory. And the
// lines the requests and handlers write.
//
// This program's operator new and delete are replaced here: while a thread
// watches, every block it frees is searched for the watched text.

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/mtapi_vc.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtvc_objref.h"
#include "mtvod.h"
#include "obj_fixture.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "vc_fixture.h"

namespace vc_vod_log_test {

// The text the freeing thread watches for (empty: none) and the blocks
// found holding it.
thread_local std::string_view t_watched;
std::atomic<int> g_freedWithWatched{0};

void CheckFreed(void* p) {
  if (p == nullptr || t_watched.empty()) return;
  const std::string_view block(static_cast<const char*>(p), malloc_usable_size(p));
  if (block.find(t_watched) != std::string_view::npos) g_freedWithWatched.fetch_add(1);
}

// Watches the frees of this thread while it lives.
class WatchFrees {
 public:
  explicit WatchFrees(std::string_view text) {
    g_freedWithWatched = 0;
    t_watched = text;
  }
  ~WatchFrees() { t_watched = {}; }
  int Found() const { return g_freedWithWatched.load(); }
};

}  // namespace vc_vod_log_test

void* operator new(size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  vc_vod_log_test::CheckFreed(p);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  vc_vod_log_test::CheckFreed(p);
  std::free(p);
}
void operator delete[](void* p) noexcept {
  vc_vod_log_test::CheckFreed(p);
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  vc_vod_log_test::CheckFreed(p);
  std::free(p);
}
#pragma GCC diagnostic pop

namespace vc_vod_log_test {

using mtbustest::Body;

constexpr char kPassword[] = "Pw-Vod-7f3a9c1e2b4d6081";
constexpr char kToken[] = "Tk-Vod-c0ffee1234567890abcdef";
// The wiping test's own texts: a freed block may still hold what another
// test left in it.
constexpr char kWipedPassword[] = "Pw-Wipe-5e1d0a7c93b2f468";
constexpr char kWipedToken[] = "Tk-Wipe-0badf00d13572468ace";

class VcVodLogTest : public vctest::VcApiTest {};

TEST_F(VcVodLogTest, ThePasswordAndTheTokenReachNoLogLine) {
  TVrsLoginInfo_Api login{};
  login.dwIp = 0x0A00000A;
  std::strcpy(login.achUsername, "vodUser");
  std::strcpy(login.achPassword, kPassword);
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_vod_secret_log.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  ASSERT_EQ(ZrtMt_VrsLoginCmd(&login, 1), 0u);
  Deliver(ev::Ev_MT_BLL_VrsLogin_Ntf,
          {{"mt.TU32", "value: 0"},
           {"mt.TMtVrsUserInfo", std::string("rightmask: 1 token: \"") + kToken + "\" userniid: \"u1\""}});
  log.Stop();
  // The peer has the password, the observer the token.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_VrsLogin_Cmd,
                           {{"mt.TVrsLoginInfo", std::string("username: \"vodUser\" password: \"") + kPassword + "\""}}, 1));
  const auto user = EventsOf(2256);
  ASSERT_EQ(user.size(), 1u);
  EXPECT_EQ(std::string(objtest::As<TMTVrsUserInfo_Api>(user[0].data1)->achToken), kToken);
  const std::string text = log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtVod::VrsLoginCmd] ...")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtVod::OnVrsLogin_Ntf] ...")) << text;
  EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
  EXPECT_EQ(text.find(kToken), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

// The list's text form in the log line masks every room's password; the
// observer gets the numbers.
TEST_F(VcVodLogTest, TheLiveRoomsLineMasksTheRoomPasswords) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_vod_rooms_log.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  Deliver(ev::Ev_MT_BLL_VrsGetRoomListInfo_Ntf,
          {{"mt.TU32", "value: 0"},
           {"mt.TVrsRoomsState", R"(roomstate { roomid: 1 roomname: "hall" liveroompwd: 864209 }
                                   roomstate { roomid: 2 roomname: "lab" liveroompwd: 975310 })"}});
  log.Stop();
  const auto e = EventsOf(2139);
  ASSERT_EQ(e.size(), 1u);
  auto rooms = objtest::As<TVrsRoomsState_Api>(e[0].data2);
  EXPECT_EQ(rooms->atRoomstate[1].dwLiveroompwd, 975310u);
  const std::string text = log.Text();
  const size_t line = text.find("[CMtVod::OnVrsGetRoomListInfo_Ntf] ptVrsRoomsState is ");
  ASSERT_NE(line, std::string::npos) << text;
  const std::string logged = text.substr(line, text.find('\n', line) - line);
  EXPECT_NE(logged.find("roomname: \"lab\""), std::string::npos) << logged;
  EXPECT_NE(logged.find("liveroompwd: ******"), std::string::npos) << logged;
  EXPECT_EQ(text.find("864209"), std::string::npos) << text;
  EXPECT_EQ(text.find("975310"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

// Whatever the login request and the login result free on their thread
// holds the password or the token no more.
TEST_F(VcVodLogTest, TheLoginsCopiesAreWipedBeforeTheyAreFreed) {
  TVrsLoginInfo_Api login{};
  std::strcpy(login.achUsername, "vodUser");
  std::strcpy(login.achPassword, kWipedPassword);
  {
    WatchFrees watch(kWipedPassword);
    ASSERT_EQ(ZrtMt_VrsLoginCmd(&login, 1), 0u);
    EXPECT_EQ(watch.Found(), 0);
  }
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_VrsLogin_Cmd, {{"mt.TVrsLoginInfo", "username: \"vodUser\""}}, 1));

  // The result is handled on the API task: its object is called directly
  // here, on the watching thread.
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_VrsLogin_Ntf);
  {
    mt::TU32 result;
    result.set_value(0);
    msg.AddBody(result);
    mt::TMtVrsUserInfo user;
    user.set_token(kWipedToken);
    msg.AddBody(user);
    MtWipeRecordTexts(user, /*secret_only=*/false);
  }
  MtVcObjRef<IMtVod> vod(1, IID_IMtVod);
  ASSERT_TRUE(vod);
  {
    WatchFrees watch(kWipedToken);
    (void)vod->HandleMsg(&msg, 0, 0);
    EXPECT_EQ(watch.Found(), 0);
  }
  ASSERT_EQ(EventsOf(2256).size(), 1u);
  MtWipeRecordTexts(*msg.GetBody(1), /*secret_only=*/false);
}

// The lines the requests and handlers write, as the terminal's log readers
// know them.
TEST_F(VcVodLogTest, RequestsAndHandlersWriteTheirLines) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_vod_lines_log.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  ASSERT_EQ(ZrtMt_GetVodInfoReq(5, 1), 0u);
  ASSERT_EQ(ZrtMt_ChangeVodProcessCmd(5, 60, 1), 0u);
  ASSERT_EQ(ZrtMt_StartPlayVodStreamCmd(5, 2, 1), 0u);
  ASSERT_EQ(ZrtMt_NewStartPlayVodCmd("rtsp://v", 1, 1), 0u);
  ASSERT_EQ(ZrtMt_VrsNewGetResRoomInfoCmd(TVrsGetReserveRoomListReq_Api{}, 1), 0u);
  Deliver(ev::Ev_MT_BLL_VrsLogin_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TString", R"(value: "x")"}});
  Deliver(ev::Ev_MT_BLL_VrsLogin_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TU32", "value: 4"}});
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {"[CMtVod::GetVodInfoReq] dwVodId =5", "[CMtVod::ChangeVodProcessCmd] dwVodId =5 ,dwTime=60",
                           "[CMtVod::StartPlayVodStreamCmd] dwVodId =5,byStremId= 2 ",
                           "[CMtVod::StartPlayVodCmd] ...... bFalg = 1\n ",
                           "[CMtVod::VrsGetReserveRoomListInfoCmd] ...",
                           "[CMtVod::OnVrsLogin_Ntf] cannot find a correct 2ndBody typename, so return "})
    EXPECT_TRUE(objtest::HasLogRecord(text, line)) << line << "\n" << text;
  // A user record of empty texts: each copy not made is told.
  EXPECT_NE(text.find("SAFE_MEMCPY Invalid Param("), std::string::npos) << text;
  EXPECT_NE(text.find("dwDstSize:64,"), std::string::npos) << text;
  EXPECT_NE(text.find("dwDstSize:32,"), std::string::npos) << text;
  EXPECT_NE(text.find("(mtvod:("), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace vc_vod_log_test
