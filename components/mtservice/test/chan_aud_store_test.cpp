// An audio channel's row of the channel-information store: what it shows,
// and that it shows no key.

#include <string>

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "chan_base_fixture.h"
#include "chan_fixture.h"
#include "conf/mtaudchan.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"

namespace chanaudstore {

using chanbasetest::Aud;
using chanbasetest::AudioParam;
using chanbasetest::BaseFixture;
using chanbasetest::Bool;
using chanbasetest::StoredRow;
using chanbasetest::WithKey;
using chantest::ChanAddr;
using chantest::ChanFixture;
using google::protobuf::util::MessageDifferencer;

// Connects one send channel, compares its stored row with a record built by hand, then disconnects
// it and checks that row and channel are both reset. The key is a distinctive text, so that a
// search through the bytes of the whole store can show it did not slip into some other field.
constexpr char kAudKey[] = "aud-key-secret-1";

TEST(ChanAudStore, ConnectedRowHoldsTheChannelButNoKeyAndIdleRowOnlyItsState) {
  BaseFixture f;
  mt::TAudChanParam used = WithKey(Aud(mt::emAG722, 9), kAudKey);
  used.set_bg7221_reverse(true);
  f.Connect(mt::emChanSendAudio, 0, 7, ChanAddr(), AudioParam({used}));

  mt::TOneChanDSInfo want;
  want.set_chan_state(mt::emChanConnected);
  // Equals tells a field set to its default from an unset one where presence is tracked, so false
  // and the label 0 are set explicitly.
  want.set_bactive(false);
  *want.mutable_chan_addr() = ChanAddr();
  want.set_chanbitrate(8192);
  *want.mutable_conf_handle() = chantest::Handle(mt::emChanSendAudio, 0, 7);
  want.set_aud_label(static_cast<mt::EmMtAudLabel>(0));
  want.set_aud_format(mt::emAG722);
  want.set_aac_chnl_num(used.aac_chnl_num());
  want.set_bg7221_reverse(true);
  want.set_payload(9);
  const mt::TOneChanDSInfo row = StoredRow(mt::emChanSendAudio, 0);
  EXPECT_TRUE(MessageDifferencer::Equals(row, want)) << DescribeRecord(row);
  EXPECT_FALSE(row.has_encry_key());
  std::string bytes;
  mt::TMutiChanDsInfo all;
  // An assert, because a failed read would leave the record empty and the search below would pass
  // without proving anything.
  ASSERT_TRUE(svctest::ReadKey("emMt_Rt_ChanInfo", &all));
  all.SerializeToString(&bytes);
  EXPECT_EQ(bytes.find(kAudKey), std::string::npos) << "the key is nowhere in the stored record";
  // The other channels keep their empty rows.
  EXPECT_EQ(StoredRow(mt::emChanRecvAudio, 0).ByteSizeLong(), 0u);

  // The peer's receive activity shows at the next write of the row.
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_ChanRecvState_Ntf, chantest::Handle(mt::emChanSendAudio, 0, 7), Bool(true)));
  f.Bus().RunUntilIdle();
  auto& chan = ChanFixture::Chan<CMtAudChan>(mt::emChanSendAudio, 0);
  EXPECT_EQ(chan.m_bActive, 1u);
  // The notice changes the channel's flag but does not write the row, so the two differ until the
  // next write.
  EXPECT_FALSE(StoredRow(mt::emChanSendAudio, 0).bactive());

  f.Disconnect(mt::emChanSendAudio, 0, 7);
  mt::TOneChanDSInfo idle;
  idle.set_chan_state(mt::emChanIdle);
  EXPECT_TRUE(MessageDifferencer::Equals(StoredRow(mt::emChanSendAudio, 0), idle))
      << DescribeRecord(StoredRow(mt::emChanSendAudio, 0));
  // And the channel is back to its values after construction.
  EXPECT_EQ(chan.m_bActive, 0u);
  EXPECT_EQ(chan.m_wCurBitrate, 8192);
  // The handle is cleared in part: the channel number given by the connect goes, the channel's own
  // identity remains.
  EXPECT_FALSE(chan.GetConfHandler()->has_chan());
  EXPECT_TRUE(chan.GetConfHandler()->has_app_chan()) << "app_chan stays";
  // A size of 0 means that no field is left, so the key handed over with the parameters is gone
  // from these records too.
  EXPECT_EQ(chan.m_tAudChanParam.ByteSizeLong(), 0u);
  EXPECT_EQ(chan.m_tCurAudChanParam.ByteSizeLong(), 0u);
  EXPECT_EQ(chan.m_tChanAddr.ByteSizeLong(), 0u);
}

}  // namespace chanaudstore
