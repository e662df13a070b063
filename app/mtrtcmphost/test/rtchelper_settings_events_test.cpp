// The facade's reading of the bridge's messages for the settings pages: the
// device test meter's reading, the answer to a started settings camera with
// its preview's handle, and what is refused whole (an unknown kind, a level
// that is no number, a preview that is no video or has no id).
//
// UPDATE_CORPUS=DIR writes each message read here, encoded, into DIR (the
// fuzz target's corpus: app/mtrtcmphost/fuzz/corpus/rtchelper_events).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rtchelper_events.h"
#include "structbase.pb.h"
#include "structrtcui.pb.h"

namespace rtchelpersettingseventstest {

using mtrtcmphost::DecodeRtcUiEvent;
using mtrtcmphost::RtcUiEvent;

CMtMsg SetMessage(const char* name, const google::protobuf::Message& body, const char* corpusName = nullptr) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(body);
  std::string bytes;
  EXPECT_TRUE(msg.Encode(bytes));
  const char* dir = std::getenv("UPDATE_CORPUS");
  if (dir != nullptr && corpusName != nullptr) {
    std::ofstream out(std::string(dir) + "/" + corpusName, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  CMtMsg read;
  EXPECT_TRUE(read.Decode(bytes.data(), static_cast<uint16_t>(bytes.size())));
  return read;
}

mt::TRtcUiAudioPower SetPower(double power, int32_t type) {
  mt::TRtcUiAudioPower p;
  p.set_power(power);
  p.set_type(type);
  return p;
}

TEST(RtcHelperSettingsEvents, TheMeterReadingIsReadWithItsType) {
  auto e = DecodeRtcUiEvent(SetMessage(ev::Ev_MtRtcUi_AudioPower_Ntf, SetPower(128.0, 1), "audio_power.bin"), nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, RtcUiEvent::Kind::kAudioPower);
  EXPECT_EQ(e->power, 128.0);
  EXPECT_EQ(e->number, 1);

  // A negative level is the page's to clamp: it is read as it came.
  e = DecodeRtcUiEvent(SetMessage(ev::Ev_MtRtcUi_AudioPower_Ntf, SetPower(-3.5, 0)), nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->power, -3.5);
  EXPECT_EQ(e->number, 0);

  struct Refused {
    double power;
    int32_t type;
    const char* corpus;
  };
  const Refused refused[] = {{1.0, 2, "audio_power_bad_type.bin"},
                             {std::numeric_limits<double>::quiet_NaN(), 0, "audio_power_nan.bin"},
                             {std::numeric_limits<double>::infinity(), 1, nullptr}};
  for (const Refused& r : refused) {
    std::string why;
    EXPECT_FALSE(DecodeRtcUiEvent(SetMessage(ev::Ev_MtRtcUi_AudioPower_Ntf, SetPower(r.power, r.type), r.corpus),
                                  &why))
        << r.power << " " << r.type;
    EXPECT_FALSE(why.empty());
  }
  std::string why;
  EXPECT_FALSE(DecodeRtcUiEvent(SetMessage(ev::Ev_MtRtcUi_AudioPower_Ntf, mt::TS32()), &why));
  EXPECT_EQ(why, "its body is missing or of another type");
}

TEST(RtcHelperSettingsEvents, TheAnswerToTheSettingsCameraCarriesItsPreviewOfVideoOnly) {
  mt::TRtcUiDeviceAnswer answer;
  answer.set_seq(7);
  answer.set_ok(true);
  answer.mutable_preview()->set_track_id("setting-camera-preview");
  answer.mutable_preview()->set_kind(1);
  auto e = DecodeRtcUiEvent(SetMessage(ev::Ev_MtRtcUi_DeviceCall_Rsp, answer, "device_answer_preview.bin"), nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, RtcUiEvent::Kind::kDeviceAnswer);
  EXPECT_EQ(e->seq, 7u);
  EXPECT_TRUE(e->flag);
  ASSERT_TRUE(e->hasTrack);
  EXPECT_EQ(e->track.trackId, "setting-camera-preview");
  EXPECT_EQ(e->track.kind, mtrtcmphost::RtcTrack::Kind::kVideo);

  // Without a preview: none.
  answer.clear_preview();
  e = DecodeRtcUiEvent(SetMessage(ev::Ev_MtRtcUi_DeviceCall_Rsp, answer), nullptr);
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->hasTrack);

  // A preview of audio, one without an id, one with an id above 128 bytes.
  const struct {
    std::string id;
    int32_t kind;
  } bad[] = {{"setting-camera-preview", 0}, {"", 1}, {std::string(129, 'p'), 1}};
  for (const auto& b : bad) {
    answer.mutable_preview()->set_track_id(b.id);
    answer.mutable_preview()->set_kind(b.kind);
    std::string why;
    EXPECT_FALSE(DecodeRtcUiEvent(SetMessage(ev::Ev_MtRtcUi_DeviceCall_Rsp, answer, b.kind == 0 ? "device_answer_audio_preview.bin" : nullptr), &why))
        << b.id.size() << " " << b.kind;
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace rtchelpersettingseventstest
