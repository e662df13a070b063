// The configuration adapter's events from the real data share of session 1
// (the owner started as the desktop starts it): the set notification the
// gateway delivers is converted by the local data share and posted as the
// adapter's notification, with the keys and bytes the desktop's models read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtmsg/msgnames.h"

namespace cfgev_road_test {

using ctrltest::BytesOf;
using ctrltest::CtrlTest;
using ctrltest::Note;

class CfgEventsRoadTest : public ctrltest::CtrlApiTest {
 protected:
  Note Only(uint32_t event) const {
    const std::vector<Note> notes = NotesOf(event);
    EXPECT_EQ(notes.size(), 1u) << event;
    return notes.empty() ? Note{} : notes[0];
  }
};

TEST_F(CfgEventsRoadTest, TheMtuArrivesAsItsValue) {
  Observe({1061});
  Deliver(ev::Ev_MT_BLL_SetMTUCfg_Ntf, {{"mt.TU32", "value: 1400"}});
  (void)Drain();
  const Note note = Only(1061);
  EXPECT_EQ(CtrlTest::Keys(note), (std::vector<std::string>{"u32"}));
  EXPECT_EQ(CtrlTest::ValueOf<uint32_t>(note, "u32"), 1400u);
  EXPECT_EQ(CtrlTest::BoxOf(note, "u32").encoding(), "I");
}

// Both output-volume notifications post 1117 with the volume alone.
TEST_F(CfgEventsRoadTest, TheOutputVolumesArriveWithoutTheSoftFlag) {
  Observe({1117});
  Deliver(ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, {{"mt.TU32", "value: 60"}, {"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf, {{"mt.TU32", "value: 35"}, {"mt.TBOOL32", "value: false"}});
  (void)Drain();
  const std::vector<Note> notes = NotesOf(1117);
  ASSERT_EQ(notes.size(), 2u);
  std::vector<uint32_t> volumes;
  for (const Note& note : notes) {
    EXPECT_EQ(CtrlTest::Keys(note), (std::vector<std::string>{"u32"}));
    volumes.push_back(CtrlTest::ValueOf<uint32_t>(note, "u32"));
  }
  // Two new queues: either order.
  std::sort(volumes.begin(), volumes.end());
  EXPECT_EQ(volumes, (std::vector<uint32_t>{35, 60}));
}

// An address of more than 50 bytes is cut by the data share at its 50th
// byte, here inside "é": the bytes arrive as they are.
TEST_F(CfgEventsRoadTest, AnAddressCutInsideACharacterArrivesAsItsBytes) {
  Observe({1346});
  const std::string local(49, 'a');
  Deliver(ev::Ev_MT_BLL_SetEmailCfg_Ntf, {{"mt.TString", "value: \"" + local + "\\303\\251@example.cn\""}});
  (void)Drain();
  const Note note = Only(1346);
  EXPECT_EQ(CtrlTest::Keys(note), (std::vector<std::string>{"achEmail"}));
  const mtc::platform::Box box = CtrlTest::BoxOf(note, "achEmail");
  EXPECT_EQ(box.encoding(), "[50c]");
  std::vector<uint8_t> want(local.begin(), local.end());
  want.push_back(0xC3);
  EXPECT_EQ(BytesOf(box), want);
}

// The main-video priority list: the first entry; an empty list a zero one.
TEST_F(CfgEventsRoadTest, ThePriorityListArrivesAsItsFirstEntry) {
  Observe({1125});
  Deliver(ev::Ev_MT_BLL_SetPriVidPriorCfg_Ntf,
          {{"mt.TMTMainVideoPriorCfg",
            "video_prior_param { video_format: emVH264 video_res: emMtHD1080p1920x1080 } "
            "video_prior_param { video_format: emVH265 video_res: emMtHD720p1280x720 }"}});
  (void)Drain();
  const auto first = CtrlTest::ValueOf<TVidPriorParam_Api>(Only(1125), "TVidPriorParam_Api");
  EXPECT_EQ(static_cast<int>(first.emVideoFormat), 4);  // emVH264
  EXPECT_EQ(static_cast<int>(first.emVideoRes), 21);    // emMtHD1080p1920x1080
  ClearNotes();
  Deliver(ev::Ev_MT_BLL_SetPriVidPriorCfg_Ntf, {{"mt.TMTMainVideoPriorCfg", ""}});
  (void)Drain();
  const auto zero = CtrlTest::ValueOf<TVidPriorParam_Api>(Only(1125), "TVidPriorParam_Api");
  EXPECT_EQ(BytesOf(zero), std::vector<uint8_t>(sizeof zero, 0));
}

// The data-conference server's set notification posts 1320, which no
// adapter takes.
TEST_F(CfgEventsRoadTest, TheDataConferenceAddressIsNotTaken) {
  Observe({1320, 1321});
  Deliver(ev::Ev_MT_BLL_SetDCSCfg_Ntf, {{"mt.TMtDCSSvrAddr", ""}});
  (void)Drain();
  EXPECT_TRUE(NotesOf(1320).empty());
  EXPECT_TRUE(NotesOf(1321).empty());
  EXPECT_EQ(print_.Count(ctrltest::NotProcessed(1320)), 1u);
}

}  // namespace cfgev_road_test
