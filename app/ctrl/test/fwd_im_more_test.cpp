// The IM adapter's file-transfer settings and chat queries on the real
// client API, started by the owner as the desktop starts it (session 1
// logged in at the fake gateway): a row per request with the message it
// posts from session 1 (name, bodies) and the result it returns; the
// temporary folder's path alone, whatever the handle; the server time and
// the screened rooms, both taking the handle only, reaching two different
// entries; every request once session 1 is gone (1) or the package is
// stopped (the package's code), nothing posted.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_im.h"
#include "mtapitesting/api_records.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"

namespace fwd_im_more_test {

using mtapitesting::Put;
using mtapitesting::Zeroed;
using mtbustest::Body;

constexpr uint32_t kHandle = 7;
constexpr uint32_t kOtherHandle = 0x55aa;

// A picture into a group chat, as the chat model fills it.
struct Records {
  Records() {
    Put(share->achFilepath, "/home/a/Pictures/cat.png");
    share->dwSessionid = 12;
    share->dwFiletype = 1;
    share->dwFilesize = 4096;
    share->dwContextid = 31;
    Put(share->achPicsessionid, "pic-s-1");
    Put(share->tRoomid, "r1@conference.localhost");
  }
  std::unique_ptr<TImGroupChatFileShareReq_Api> share = Zeroed<TImGroupChatFileShareReq_Api>();
};

// One request as a model makes it and the message it posts (every body).
struct Req {
  const char* what;
  std::function<uint32_t(CImCtrl&, Records&)> call;
  const char* posts;
  std::vector<Body> bodies;
};

const Body kHandleBody{"mt.TU32", "value: 7"};

std::vector<Req> Requests() {
  using C = CImCtrl;
  using R = Records;
  return {
      {"save folder: handle, path",
       [](C& c, R&) { return c.ImSetFileSavePathReq(kHandle, "/home/a/.local/share/orb/pictures"); },
       ev::Ev_MT_BLL_ImSetFileSavePath_Req, {kHandleBody, {"mt.TString", "value: '/home/a/.local/share/orb/pictures'"}}},
      {"a file into a group chat: handle, record", [](C& c, R& r) { return c.ImSendGroupChatFileReq(kHandle, r.share.get()); },
       ev::Ev_MT_BLL_ImSendGroupChatFile_Req,
       {kHandleBody,
        {"mt.TImGroupChatFileShareReq", "sessionid: 12 filetype: 1 filepath: '/home/a/Pictures/cat.png' filesize: 4096 "
                                        "contextid: 31 picsessionid: 'pic-s-1' "
                                        "roomid { roomid: 'r1@conference.localhost' }"}}},
      {"temporary folder: the path alone", [](C& c, R&) { return c.ImIosSetTempPathCmd(kHandle, "/tmp/orb"); },
       ev::Ev_MT_BLL_ImIosSetTempPath_Cmd, {{"mt.TString", "value: '/tmp/orb'"}}},
      {"temporary folder with another handle: the path alone",
       [](C& c, R&) { return c.ImIosSetTempPathCmd(kOtherHandle, "/tmp/orb"); }, ev::Ev_MT_BLL_ImIosSetTempPath_Cmd,
       {{"mt.TString", "value: '/tmp/orb'"}}},
      {"transfer bit rate", [](C& c, R&) { return c.ImSetFileTransferBitRateReq(2048); },
       ev::Ev_MT_BLL_ImSetFileTransferBitRate_Req, {{"mt.TU32", "value: 2048"}}},
      {"server time", [](C& c, R&) { return c.ImGetServerTimeReq(kHandle); }, ev::Ev_MT_BLL_ImGetServerTime_Req,
       {kHandleBody}},
      {"screened rooms", [](C& c, R&) { return c.ImGetScreenedChatromsReq(kHandle); },
       ev::Ev_MT_BLL_ImGetScreenedChatroms_Req, {kHandleBody}},
      {"persistent rooms held", [](C& c, R&) { return c.ImGetHoldPersistentRoomReq(kHandle); },
       ev::Ev_MT_BLL_ImGetHoldPersistentRoom_Req, {kHandleBody}},
  };
}

class FwdImMoreTest : public ctrltest::CtrlApiTest {
 protected:
  CImCtrl& Im() { return *MtEntityPtr()->GetImCtrl(); }
  void ExpectEveryRequestRefused(uint32_t result) {
    Records r;
    ExpectEachAnswersAndPostsNothing(Im(), r, Requests(), result);
  }
};

TEST_F(FwdImMoreTest, EveryRequestPostsFromSessionOneAndAnswersTheEntrysResult) {
  Records r;
  for (const Req& q : Requests()) {
    SCOPED_TRACE(q.what);
    EXPECT_EQ(q.call(Im(), r), 0u);
    EXPECT_TRUE(ExpectPosted(q.posts, q.bodies, static_cast<int>(q.bodies.size())));
    ExpectNothingPosted();
  }
  EXPECT_STREQ(r.share->achFilepath, "/home/a/Pictures/cat.png") << "the caller's record as it was";
}

// Both take the handle alone; each reaches its own entry (its own request).
TEST_F(FwdImMoreTest, ServerTimeAndScreenedRoomsReachTwoEntries) {
  ASSERT_EQ(Im().ImGetServerTimeReq(kHandle), 0u);
  ASSERT_EQ(Im().ImGetScreenedChatromsReq(kHandle), 0u);
  ASSERT_EQ(Im().ImGetServerTimeReq(kHandle), 0u);
  EXPECT_EQ(PostedNames(), (std::vector<std::string>{ev::Ev_MT_BLL_ImGetServerTime_Req,
                                                     ev::Ev_MT_BLL_ImGetScreenedChatroms_Req,
                                                     ev::Ev_MT_BLL_ImGetServerTime_Req}));
  ClearPosted();
}

TEST_F(FwdImMoreTest, TheAPIsRefusalsComeBackAsTheyAre) {
  EXPECT_EQ(Im().ImSendGroupChatFileReq(kHandle, nullptr), 1u) << "no record";
  EXPECT_EQ(Im().ImSetFileSavePathReq(kHandle, nullptr), 1u) << "no folder";
  EXPECT_EQ(Im().ImIosSetTempPathCmd(kHandle, nullptr), 1u) << "no folder";
  ExpectNothingPosted();
}

TEST_F(FwdImMoreTest, WithoutSessionOneEveryRequestAnswersOneAndPostsNothing) {
  ASSERT_TRUE(CallThenClearPosted([] { return ZrtMt_DestroySession(1); }));
  ExpectEveryRequestRefused(1);
}

TEST_F(FwdImMoreTest, WithThePackageStoppedEveryRequestAnswersThePackagesCode) {
  ASSERT_TRUE(CallThenClearPosted([] { return ZrtMt_IMUninit(); }));
  ExpectEveryRequestRefused(ERR_MTAPI_IM_NOT_INITED);
}

}  // namespace fwd_im_more_test
