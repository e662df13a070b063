// The facade's reading of the bridge's event messages: what each one gives,
// and what is refused whole (ids above 128 bytes, unknown kinds, lists that
// do not pair up, a map without its number).

#include "rtchelper_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structrtcui.pb.h"

namespace rtchelpereventstest {

using mtrtcmphost::DecodeRtcUiEvent;
using mtrtcmphost::RtcTrack;
using mtrtcmphost::RtcUiEvent;

// Puts a single body under the given name. The checks inside are EXPECT, since a function that
// returns a value can't use ASSERT; a failed encode or decode is therefore recorded while the
// caller carries on with whatever was read.
CMtMsg Message(const char* name, const google::protobuf::Message& body) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(body);
  // As it crosses the node: encoded and read again.
  std::string bytes;
  EXPECT_TRUE(msg.Encode(bytes));
  CMtMsg read;
  // The length is cut to 16 bits, so a message must stay within 65535 bytes: one of 65540 would be
  // read as 4 bytes.
  EXPECT_TRUE(read.Decode(bytes.data(), static_cast<uint16_t>(bytes.size())));
  return read;
}

// The kind is a plain number so that a test can also build a track with a kind the reader refuses,
// such as 2.
mt::TRtcUiTrack EventTrack(const std::string& id, int32_t kind, const std::string& stream) {
  mt::TRtcUiTrack t;
  t.set_track_id(id);
  t.set_kind(kind);
  t.set_stream_id(stream);
  return t;
}

TEST(RtcHelperEvents, EachEventOfTheBridgeIsReadWithItsValues) {
  {
    auto e = DecodeRtcUiEvent(Message(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, EventTrack("v1", 1, "s1")), nullptr);
    // ASSERT ends the test here when nothing was read, so the lines below never dereference an
    // empty result.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, RtcUiEvent::Kind::kDidReceiveRemoteTrack);
    EXPECT_EQ(e->track.trackId, "v1");
    EXPECT_EQ(e->track.kind, RtcTrack::Kind::kVideo);
    EXPECT_EQ(e->track.streamId, "s1");
  }
  {
    mt::TRtcUiFlagMap heard;
    auto* f = heard.add_entries();
    f->set_track_id("a1");
    f->set_value(true);
    // Whether there is a list is said apart from its items, because a repeated field can't tell an
    // empty list from none. Items without this mark are refused, as the table in the next test
    // shows.
    heard.set_has_list(true);
    heard.add_list("a1");
    heard.set_is_local(true);
    auto e = DecodeRtcUiEvent(Message(ev::Ev_MtRtcUi_AudioTrackCanBeHeard_Ntf, heard), nullptr);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->flags, (std::map<std::string, bool>{{"a1", true}}));
    EXPECT_TRUE(e->hasList);
    EXPECT_EQ(e->list, std::vector<std::string>{"a1"});
    // The message's is_local arrives in the general flag field, which also carries need_rtc_play
    // for the mixed-audio map below.
    EXPECT_TRUE(e->flag);
  }
  {
    mt::TRtcUiMixAudioMap map;
    map.set_seq(7);
    auto* c = map.add_entries();
    c->set_track_id("m1");
    // Above 2147483647, the largest signed 32-bit value, so a reader that passed the CSRC through
    // a signed integer would not give it back unchanged in a wider comparison.
    c->set_csrc(4000000000u);
    map.set_need_rtc_play(true);
    auto e = DecodeRtcUiEvent(Message(ev::Ev_MtRtcUi_MixAudioMap_Ntf, map), nullptr);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->seq, 7u);
    EXPECT_EQ(e->csrcMap, (std::map<std::string, uint32_t>{{"m1", 4000000000u}}));
    EXPECT_TRUE(e->flag);
  }
  {
    mt::TRtcUiStatistics stats;
    stats.set_data_type(1);
    stats.set_has_rows(true);
    auto* row = stats.add_rows();
    row->set_track_id("v1");
    row->set_media_type(1);
    row->set_frame_height(720);
    auto e = DecodeRtcUiEvent(Message(ev::Ev_MtRtcUi_Statistic_Ntf, stats), nullptr);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->rows.size(), 1u);
    EXPECT_EQ(e->rows[0].trackId, "v1");
    EXPECT_EQ(e->rows[0].frameHeigth, 720u);
    // The row sets only its id, media type and height. A measurement left unset reads as -1, which
    // keeps it apart from a measured 0.
    EXPECT_EQ(e->rows[0].jitter, -1.0) << "not measured";
    EXPECT_EQ(e->rows[0].packageLost, -1);
  }
}

// The message is held as a function so that it is built inside the loop, where the trace names the
// case if encoding fails.
struct Refusal {
  const char* name;
  std::function<CMtMsg()> message;
};

TEST(RtcHelperEvents, AMessageThatFailsACheckIsRefusedWhole) {
  // One byte above the limit; the lambdas hold it by reference, so it must outlive the table.
  const std::string longId(129, 'x');
  const Refusal cases[] = {
      {"a track id of 129 bytes",
       [&] { return Message(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, EventTrack(longId, 1, "s")); }},
      {"a stream id of 129 bytes",
       [&] { return Message(ev::Ev_MtRtcUi_DidRemoveRemoteTrack_Ntf, EventTrack("v", 1, longId)); }},
      {"a track without an id",
       [] { return Message(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, EventTrack("", 1, "s")); }},
      {"a track of kind 2", [] { return Message(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, EventTrack("v", 2, "s")); }},
      {"a heard key of 129 bytes",
       [&] {
         mt::TRtcUiFlagMap m;
         m.add_entries()->set_track_id(longId);
         return Message(ev::Ev_MtRtcUi_AudioTrackCanBeHeard_Ntf, m);
       }},
      {"a heard list that is said to be none",
       [] {
         mt::TRtcUiFlagMap m;
         // has_list stays false while the list holds one item, and that contradiction is what gets
         // refused.
         m.add_list("a");
         return Message(ev::Ev_MtRtcUi_AudioTrackCanBeHeard_Ntf, m);
       }},
      {"mixed-audio ids and CSRCs that do not pair up",
       [] {
         mt::TRtcUiMixAudio m;
         // One id against no CSRCs at all.
         m.add_track_ids("a");
         return Message(ev::Ev_MtRtcUi_MixAudioArray_Ntf, m);
       }},
      {"a mixed-audio map without its number",
       [] {
         mt::TRtcUiMixAudioMap m;
         return Message(ev::Ev_MtRtcUi_MixAudioMap_Ntf, m);
       }},
      {"a statistics row of an id of 129 bytes",
       [&] {
         mt::TRtcUiStatistics s;
         // Rows are declared present, so the long id is left as the reason for refusal.
         s.set_has_rows(true);
         s.add_rows()->set_track_id(longId);
         return Message(ev::Ev_MtRtcUi_Statistic_Ntf, s);
       }},
      {"a status that is no number",
       [] {
         mt::TBOOL32 b;
         return Message(ev::Ev_MtRtcUi_Status_Ntf, b);
       }},
      {"a preview that is an audio track",
       [] {
         mt::TRtcUiCapturer c;
         c.set_running(true);
         *c.mutable_preview() = EventTrack("p", 0, "");
         return Message(ev::Ev_MtRtcUi_CameraCapturer_Ntf, c);
       }},
      {"a call of the facade", [] { return Message(ev::Ev_MtRtcUi_TurnOnCamera_Cmd, mt::TBOOL32()); }},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so a reason left by an earlier refusal can't satisfy the check below.
    std::string why;
    EXPECT_FALSE(DecodeRtcUiEvent(c.message(), &why));
    EXPECT_FALSE(why.empty());
  }
  // 128 bytes are taken.
  EXPECT_TRUE(DecodeRtcUiEvent(
      Message(ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf, EventTrack(std::string(128, 'x'), 1, "s")), nullptr));
}

}  // namespace rtchelpereventstest
