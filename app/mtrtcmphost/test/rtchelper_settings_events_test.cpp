// The facade's reading of the bridge's messages for the settings pages: the
// device test meter's reading, the answer to a started settings camera with
// its preview's handle, and what is refused whole (an unknown kind, a
// reading without its level, a preview that is no video or has no id).
//
// UPDATE_CORPUS=DIR writes each message read here, encoded, into DIR (the
// fuzz target's corpus: app/mtrtcmphost/fuzz/corpus/rtchelper_events).

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rtchelper_events.h"
#include "rtcui_event_message.h"
#include "structbase.pb.h"
#include "structrtcui.pb.h"

namespace rtchelpersettingseventstest {

using mtrtcmphost::DecodeRtcUiEvent;
using mtrtcmphost::RtcUiEvent;

CMtMsg SetMessage(const char* name, std::initializer_list<const google::protobuf::Message*> bodies,
                  const char* corpusName = nullptr) {
  return rtcuieventmessage::CrossedMessage(name, bodies, corpusName);
}

// A meter reading: the type, then the level.
CMtMsg SetPower(int32_t type, uint32_t level, const char* corpusName = nullptr) {
  mt::TS32 kind;
  kind.set_value(type);
  mt::TU32 value;
  value.set_value(level);
  return SetMessage(ev::Ev_MtRtcUi_AudioPower_Ntf, {&kind, &value}, corpusName);
}

TEST(RtcHelperSettingsEvents, TheMeterReadingIsReadWithItsType) {
  auto e = DecodeRtcUiEvent(SetPower(1, 128, "audio_power.bin"), nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, RtcUiEvent::Kind::kAudioPower);
  EXPECT_EQ(e->power, 128.0);
  EXPECT_EQ(e->number, 1);
  e = DecodeRtcUiEvent(SetPower(0, 0), nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->power, 0.0);
  EXPECT_EQ(e->number, 0);

  // A type of neither kind, a reading without its level, bodies of other
  // types: refused whole.
  mt::TS32 kind;
  kind.set_value(0);
  mt::TString text;
  text.set_value("128");
  const CMtMsg refused[] = {SetPower(2, 5, "audio_power_bad_type.bin"), SetPower(-1, 5),
                            SetMessage(ev::Ev_MtRtcUi_AudioPower_Ntf, {&kind}, "audio_power_no_level.bin"),
                            SetMessage(ev::Ev_MtRtcUi_AudioPower_Ntf, {&kind, &text}),
                            SetMessage(ev::Ev_MtRtcUi_AudioPower_Ntf, {&text, &kind})};
  for (const CMtMsg& msg : refused) {
    std::string why;
    EXPECT_FALSE(DecodeRtcUiEvent(msg, &why));
    EXPECT_FALSE(why.empty());
  }
}

TEST(RtcHelperSettingsEvents, TheAnswerToTheSettingsCameraCarriesItsPreviewOfVideoOnly) {
  mt::TRtcUiDeviceAnswer answer;
  answer.set_seq(7);
  answer.set_ok(true);
  mt::TRtcUiTrack preview;
  preview.set_track_id("setting-camera-preview");
  preview.set_kind(1);
  auto e = DecodeRtcUiEvent(
      SetMessage(ev::Ev_MtRtcUi_DeviceCall_Rsp, {&answer, &preview}, "device_answer_preview.bin"), nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, RtcUiEvent::Kind::kDeviceAnswer);
  EXPECT_EQ(e->seq, 7u);
  EXPECT_TRUE(e->flag);
  ASSERT_TRUE(e->hasTrack);
  EXPECT_EQ(e->track.trackId, "setting-camera-preview");
  EXPECT_EQ(e->track.kind, mtrtcmphost::RtcTrack::Kind::kVideo);

  // Without a preview: none.
  e = DecodeRtcUiEvent(SetMessage(ev::Ev_MtRtcUi_DeviceCall_Rsp, {&answer}), nullptr);
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->hasTrack);

  // A preview of audio, one without an id, one with an id above 128 bytes,
  // a second body that is no track.
  struct Bad {
    std::string id;
    int32_t kind;
    const char* corpus;
  };
  const Bad bad[] = {{"setting-camera-preview", 0, "device_answer_audio_preview.bin"},
                     {"", 1, nullptr},
                     {std::string(129, 'p'), 1, nullptr}};
  for (const Bad& b : bad) {
    preview.set_track_id(b.id);
    preview.set_kind(b.kind);
    std::string why;
    EXPECT_FALSE(DecodeRtcUiEvent(SetMessage(ev::Ev_MtRtcUi_DeviceCall_Rsp, {&answer, &preview}, b.corpus), &why))
        << b.id.size() << " " << b.kind;
    EXPECT_FALSE(why.empty());
  }
  mt::TS32 other;
  std::string why;
  EXPECT_FALSE(DecodeRtcUiEvent(SetMessage(ev::Ev_MtRtcUi_DeviceCall_Rsp, {&answer, &other}), &why));
  EXPECT_EQ(why, "a preview that is no track");
}

}  // namespace rtchelpersettingseventstest
