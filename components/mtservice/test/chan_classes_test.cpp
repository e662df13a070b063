// The channel objects of a call: one per channel the capabilities count, of
// the class of its type, bound to its type and index.

#include <gtest/gtest.h>

#include "chan_fixture.h"
#include "conf/mtassvidchan.h"
#include "conf/mtaudchan.h"
#include "conf/mtfeccchan.h"
#include "conf/mtvidchan.h"

namespace {

using chantest::ChanFixture;

TEST(ChanClasses, EveryCountedChannelHasAnObjectOfItsTypesClass) {
  ChanFixture f;
  f.InCall(mt::emsip);
  const struct {
    uint32_t type;
    bool (*isClass)(CMtChan*);
  } rows[] = {
      {mt::emChanSendAudio, [](CMtChan* c) { return dynamic_cast<CMtAudChan*>(c) != nullptr; }},
      {mt::emChanRecvAudio, [](CMtChan* c) { return dynamic_cast<CMtAudChan*>(c) != nullptr; }},
      {mt::emChanSendVideo, [](CMtChan* c) { return dynamic_cast<CMtVidChan*>(c) != nullptr; }},
      {mt::emChanRecvVideo, [](CMtChan* c) { return dynamic_cast<CMtVidChan*>(c) != nullptr; }},
      {mt::emChanSendAssVideo, [](CMtChan* c) { return dynamic_cast<CMtAssVidChan*>(c) != nullptr; }},
      {mt::emChanRecvAssVideo, [](CMtChan* c) { return dynamic_cast<CMtAssVidChan*>(c) != nullptr; }},
      {mt::emChanSendFecc, [](CMtChan* c) { return dynamic_cast<CMtFeccChan*>(c) != nullptr; }},
      {mt::emChanRecvFecc, [](CMtChan* c) { return dynamic_cast<CMtFeccChan*>(c) != nullptr; }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    CMtChan* chan = ChanFixture::Mgr().GetChan(r.type, 0);
    ASSERT_NE(chan, nullptr);
    EXPECT_TRUE(r.isClass(chan));
    EXPECT_EQ(chan->GetChanType(), r.type);
    EXPECT_EQ(chan->GetChanIndex(), 0u);
    EXPECT_EQ(chan->GetConfHandler()->app_chan(), r.type);
    EXPECT_EQ(chan->m_emChanState, static_cast<uint32_t>(mt::emChanIdle));
    EXPECT_EQ(ChanFixture::Mgr().GetChan(r.type, 1), nullptr) << "one channel of each type";
  }
  EXPECT_EQ(ChanFixture::Mgr().GetChan(mt::emChanSendAssAudio, 0), nullptr) << "no second audio is counted";
}

}  // namespace
