// The events of the device adapters (CCameraCtrl, CAudioCtrl, CMonitorCtrl,
// CCallInfoCtrl) fed through the owner's callback as the client API
// delivers them: the call-information events' notifications with their
// keys, encodings and bytes; the camera and audio events taken and dropped;
// the monitor adapter's empty map.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structmp.h"
#include "mtapitesting/api_records.h"
#include "mtc/ctrl/audioctrl.h"
#include "mtc/ctrl/callinfoctrl.h"
#include "mtc/ctrl/cameractrl.h"
#include "mtc/ctrl/monitorctrl.h"
#include "mtc/ctrl/mtentityctrl.h"

namespace devices_events_test {

using ctrltest::BytesOf;
using ctrltest::Note;
using ctrltest::NotProcessed;
using mtapitesting::Zeroed;

// The two payloads' encodings as the desktop's models read them.
constexpr char kUsedPortEnc[] =
    "{tagTMTTotalUsedPort_Api=[13{tagTMTUsedPortList_Api=i[30{tagTMTUsedPort_Api=I[65c]}]C}]C}";
constexpr char kStatisticEnc[] =
    "{tagTMtCodecStatistic_Api=[3{tagTMtAudEncStatistic_Api=iIiiiiQQ}]C[1{tagTMtAudEncStatistic_Api=iIiiiiQQ}]C"
    "[8{tagTMtAudDecStatistic_Api=iIIIIIiiiii[129c]{tagTMtId_Api=II}}]C[1{tagTMtAudDecStatistic_Api=iIIIIIiiiii["
    "129c]{tagTMtId_Api=II}}]C[3{tagTMtVidEncStatistic_Api=iIIIIiiiiQQ}]C[1{tagTMtVidEncStatistic_Api=iIIIIiiiiQQ}"
    "]C[8{tagTMtVidDecStatistic_Api=iIIIIIIIIiiii[129c]}]C[1{tagTMtVidDecStatistic_Api=iIIIIIIIIiiii[129c]}]C[1{"
    "tagTMtAudMixStatistic_Api=i[129c]}]C[1{tagTMtAudMixStatistic_Api=i[129c]}]C[1{tagTMtVidMixStatistic_Api=i}]C["
    "1{tagTMtVidMixStatistic_Api=i}]C}";

// The camera's events in the order the adapter installs them.
constexpr uint32_t kCameraEvents[] = {2179, 2180, 2198, 2204, 2212, 2205, 2197};

std::unique_ptr<TMTTotalUsedPort_Api> UsedPorts() {
  auto p = Zeroed<TMTTotalUsedPort_Api>();
  p->byListCount = 13;
  for (int l = 0; l < 13; ++l) {
    TMTUsedPortList_Api& list = p->atList[l];
    list.emType = l % 3;
    list.byListCount = 30;
    for (int n = 0; n < 30; ++n) {
      list.atList[n].dwPort = uint32_t(60000 + l * 100 + n);
      std::snprintf(list.atList[n].achName, sizeof list.atList[n].achName, "port-%d-%d", l, n);
    }
  }
  // The last place's name uses every byte but the terminator.
  std::memset(p->atList[12].atList[29].achName, 'z', 64);
  return p;
}

std::unique_ptr<TMtCodecStatistic_Api> Statistics() {
  auto s = Zeroed<TMtCodecStatistic_Api>();
  s->byMainAudEncStaticNum = 3;
  s->atMainAudEncStatic[0].dwEncBitrate = 64;
  s->atMainAudEncStatic[2].Roundtriptime = 0x1122334455667788ull;
  s->byMainAudDecStaticNum = 8;
  std::strcpy(s->atMainAudDecStatic[7].achStreamId, "aud-dec-7");
  s->atMainAudDecStatic[7].tMtid = {1, 9};
  s->byMainVidDecStaticNum = 8;
  s->atMainVidDecStatic[0].dwVidWidth = 1920;
  s->atMainVidDecStatic[0].dwVidHeight = 1080;
  s->byAssVidMixStaticNum = 1;
  s->atAssVidMixStatic[0].emVidMixId = 4;
  return s;
}

class DevicesEventsTest : public ctrltest::CtrlTest {
 protected:
  // The one notification of the event, its only key and that key's box.
  mtc::platform::Box OnlyBox(uint32_t event, const std::string& key) {
    const std::vector<Note> notes = NotesOf(event);
    EXPECT_EQ(notes.size(), 1u) << event;
    if (notes.size() != 1) return {};
    EXPECT_EQ(notes[0].name, std::to_string(event));
    EXPECT_EQ(Keys(notes[0]), std::vector<std::string>{key});
    return BoxOf(notes[0], key);
  }
};

// The encodings the generator makes from the structs table are the ones the
// models were written against, and the records have the models' sizes.
TEST_F(DevicesEventsTest, ThePayloadEncodingsAreTheModelsOnes) {
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TMTTotalUsedPort_Api"), kUsedPortEnc);
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TMtCodecStatistic_Api"), kStatisticEnc);
  EXPECT_EQ(mtc::ctrl::TypeSize("TMTTotalUsedPort_Api"), sizeof(TMTTotalUsedPort_Api));
  EXPECT_EQ(mtc::ctrl::TypeSize("TMtCodecStatistic_Api"), sizeof(TMtCodecStatistic_Api));
  EXPECT_EQ(sizeof(TMTTotalUsedPort_Api), 28188u);
  EXPECT_EQ(sizeof(TMtCodecStatistic_Api), 4040u);
}

// 7033 and 7034: one notification each, from a queue, holding the whole
// record under its type name, byte for byte (the lists full to capacity).
TEST_F(DevicesEventsTest, PortUsageAndStatisticsArePostedWhole) {
  Observe({7033, 7034});
  const auto ports = UsedPorts();
  const auto stats = Statistics();
  const struct {
    uint32_t event;
    const char* key;
    const char* encoding;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {7033, "TMTTotalUsedPort_Api", kUsedPortEnc, BytesOf(*ports)},
      {7034, "TMtCodecStatistic_Api", kStatisticEnc, BytesOf(*stats)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.event);
    ClearNotes();
    ctrltest::FeedBytes(row.event, row.bytes);
    EXPECT_TRUE(Notes().empty()) << "posted from a queue, not on the delivering thread";
    EXPECT_GE(Drain(), 1u);
    const mtc::platform::Box box = OnlyBox(row.event, row.key);
    EXPECT_EQ(box.encoding(), row.encoding);
    ASSERT_EQ(box.size(), row.bytes.size());
    EXPECT_EQ(BytesOf(box), row.bytes);
  }
  EXPECT_EQ(print_.CountContaining("is not processed"), 0u);
}

// The API's record may change or go once the callback returns: the
// notification keeps what was delivered.
TEST_F(DevicesEventsTest, TheStatisticsNotificationHoldsACopy) {
  Observe({7034});
  auto stats = Statistics();
  const std::vector<uint8_t> delivered = BytesOf(*stats);
  Feed(7034, *stats);
  std::memset(stats.get(), 0xEE, sizeof *stats);
  (void)Drain();
  EXPECT_EQ(BytesOf(OnlyBox(7034, "TMtCodecStatistic_Api")), delivered);
}

// Statistics raised again (PostCallStatistics) arrive once more: two
// notifications for two events, in either order.
TEST_F(DevicesEventsTest, StatisticsRaisedTwiceGiveTwoNotifications) {
  Observe({7034});
  auto first = Statistics();
  auto second = Statistics();
  second->atMainAudEncStatic[0].dwEncBitrate = 128;
  Feed(7034, *first);
  Feed(7034, *second);
  (void)Drain();
  const std::vector<Note> notes = NotesOf(7034);
  ASSERT_EQ(notes.size(), 2u);
  uint32_t rates = 0;
  for (const Note& n : notes) {
    rates += ValueOf<TMtCodecStatistic_Api>(n, "TMtCodecStatistic_Api").atMainAudEncStatic[0].dwEncBitrate;
  }
  EXPECT_EQ(rates, 64u + 128u);
}

// A record shorter than the type (a client API that sends less): the rest
// is zero and the box keeps the type's size.
TEST_F(DevicesEventsTest, AShortPortRecordIsPaddedWithZeros) {
  Observe({7033});
  const auto ports = UsedPorts();
  std::vector<uint8_t> part = BytesOf(*ports);
  part.resize(100);
  ctrltest::FeedBytes(7033, part);
  (void)Drain();
  const mtc::platform::Box box = OnlyBox(7033, "TMTTotalUsedPort_Api");
  ASSERT_EQ(box.size(), sizeof(TMTTotalUsedPort_Api));
  std::vector<uint8_t> expected = part;
  expected.resize(sizeof(TMTTotalUsedPort_Api), 0);
  EXPECT_EQ(BytesOf(box), expected);
}

// The camera's seven answers: taken (no not-processed line), nothing
// posted, no line but the handler's own.
TEST_F(DevicesEventsTest, TheCameraEventsAreTakenAndDropped) {
  CCameraCtrl* camera = Owner()->GetCameraCtrl();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->MsgHandlerCount(), std::size(kCameraEvents)) << "installed by the constructor";
  for (uint32_t event : kCameraEvents) {
    SCOPED_TRACE(event);
    Observe({event});
    EXPECT_TRUE(camera->HasMsgHandler(event));
    const uint32_t value = 2;
    const MtApiEvent ev{event, &value, nullptr, sizeof value, 0, 1};
    EXPECT_EQ(camera->HandleMsg(ev), 1u);
    Feed(event, value);
    (void)Drain();
    EXPECT_TRUE(NotesOf(event).empty());
    EXPECT_EQ(print_.Count(NotProcessed(event)), 0u);
    EXPECT_EQ(print_.Count("HandleMsg:" + std::to_string(event) + "\n"), 2u) << "the direct call and the owner's";
  }
  // No other line: a dropped event logs nothing.
  EXPECT_EQ(print_.Lines().size(), 2 * std::size(kCameraEvents));
  // The camera's other numbers reach no adapter.
  for (uint32_t event : {2181u, 2206u, 2254u}) EXPECT_FALSE(camera->HasMsgHandler(event)) << event;
}

// 2160 and 2161: the audio adapter takes them (first in the owner's list)
// and drops them; the one notification is the conference adapter's.
TEST_F(DevicesEventsTest, TheAudioAdapterDropsMuteAndQuietTheConferenceAdapterPostsThem) {
  CAudioCtrl* audio = Owner()->GetAudioCtrl();
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->MsgHandlerNumbers(), (std::vector<uint32_t>{2160, 2161}));
  Observe({2160, 2161});
  for (uint32_t event : {2160u, 2161u}) {
    SCOPED_TRACE(event);
    const int32_t flag = 1;
    const MtApiEvent ev{event, &flag, nullptr, sizeof flag, 0, 1};
    EXPECT_EQ(audio->HandleMsg(ev), 1u);
    (void)Drain();
    EXPECT_TRUE(NotesOf(event).empty()) << "the audio adapter posts nothing";
    Feed(event, flag);
    (void)Drain();
    const std::vector<Note> notes = NotesOf(event);
    ASSERT_EQ(notes.size(), 1u) << "exactly one, the conference adapter's";
    EXPECT_EQ(Keys(notes[0]), std::vector<std::string>{"int"});
    EXPECT_EQ(ValueOf<int32_t>(notes[0], "int"), 1);
  }
}

// The monitor adapter maps nothing: its stream events reach the conference
// adapter only (one notification each).
TEST_F(DevicesEventsTest, TheMonitorAdapterMapsNoEvents) {
  CMonitorCtrl* monitor = Owner()->GetMonitorCtrl();
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->MsgHandlerCount(), 0u);
  Observe({2157});
  const int32_t lost = 1;
  Feed(2157, lost);
  (void)Drain();
  ASSERT_EQ(NotesOf(2157).size(), 1u);
  EXPECT_EQ(ValueOf<int32_t>(NotesOf(2157)[0], "BOOL32"), 1);
  EXPECT_EQ(print_.Count("HandleMsg:2157\n"), 1u) << "the conference adapter's only";
}

// The call-information adapter maps exactly its two numbers.
TEST_F(DevicesEventsTest, TheCallInformationAdapterMapsItsTwoNumbers) {
  CCallInfoCtrl* info = Owner()->GetCallInfoCtrl();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->MsgHandlerNumbers(), (std::vector<uint32_t>{7033, 7034}));
  Observe({7032, 7035});
  const uint32_t value = 1;
  Feed(7032, value);
  Feed(7035, value);
  (void)Drain();
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(print_.Count(NotProcessed(7032)), 1u);
  EXPECT_EQ(print_.Count(NotProcessed(7035)), 1u);
}

}  // namespace devices_events_test
