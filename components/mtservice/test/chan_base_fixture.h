#pragma once
// Records and checks of the channel base and audio channel tests: audio
// parameters as the protocol side negotiates them, the two codec bodies, the
// addresses the media side gets, the store row of a channel.
//
//   chanbasetest::BaseFixture f;                       // ChanFixture in a call, the sides subscribed
//   f.Connect(mt::emChanSendAudio, 0, 7, chantest::ChanAddr(), AudioParam({G711u(0)}));
//   f.Media().Expect(ev::Ev_MT_CodecChanStart_Cmd).With(S32(2)).With(S32(0));

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "chan_fixture.h"
#include "conf/mtaudchan.h"
#include "conf/mtchan.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "service_test_util.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace chanbasetest {

using mtpbtest::Bool;
using mtpbtest::U16;
using mtpbtest::U32;

using mtpbtest::S32;

// One negotiated audio parameter.
inline mt::TAudChanParam Aud(uint32_t format, uint32_t payload, bool telephoneEvent = false) {
  mt::TAudChanParam p;
  p.set_audio_format(static_cast<mt::EmAudFormat>(format));
  p.set_payload(payload);
  if (telephoneEvent) p.set_is_tlp_event(true);
  return p;
}
inline mt::TAudChanParam WithKey(mt::TAudChanParam p, const std::string& key) {
  p.mutable_encry_key()->set_key(key);
  return p;
}

// The audio part of a channel notice: the list and the SRTP setting.
inline mt::TMtAVChanParam AudioParam(std::initializer_list<mt::TAudChanParam> list,
                                     const mt::TSrtpParamSetting& srtp = {}) {
  mt::TMtAVChanParam av;
  for (const auto& p : list) *av.mutable_aud_chan_param()->add_aud_param() = p;
  if (srtp.ByteSizeLong() != 0) *av.mutable_aud_chan_param()->mutable_srtp_param() = srtp;
  return av;
}

inline mt::TSrtpParamSetting Srtp(bool on, std::initializer_list<mt::TSrtpCrypto> crypto = {}) {
  mt::TSrtpParamSetting s;
  s.set_is_srtp_enable(on);
  for (const auto& c : crypto) *s.add_srtp_crypto_param() = c;
  return s;
}
inline mt::TSrtpCrypto Crypto(uint32_t type, const std::string& key) {
  mt::TSrtpCrypto c;
  c.set_srtp_crypto_type(static_cast<mt::EmSrtpCryptoType>(type));
  c.set_crypto_key(key);
  return c;
}

// A payload list of (remote, real) pairs.
inline mt::TRpDynamicPayload Payloads(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
  mt::TRpDynamicPayload list;
  for (const auto& [remote, real] : pairs) {
    auto* e = list.add_payload_list();
    e->set_mtkeyrmtactivept(remote);
    e->set_mtkeyrealpt(real);
  }
  return list;
}

inline mt::TEncryptKey Key(const std::string& key) {
  mt::TEncryptKey k;
  if (!key.empty()) k.set_key(key);
  return k;
}

// A local address as the media side gets it: the port, the address left 0.
inline mt::TNetAddr Local(uint32_t port) {
  mt::TNetAddr a;
  a.set_ip(0);
  a.set_port(port);
  return a;
}

inline mt::TAudEncDecParam AudCodec(uint32_t format) {
  mt::TAudEncDecParam p;
  p.set_aud_format(static_cast<mt::EmAudFormat>(format));
  return p;
}

// The channel manager's record under emMt_Rt_ChanInfo, row [type][index]
// (an empty row when the record holds none).
inline mt::TOneChanDSInfo StoredRow(uint32_t type, uint32_t index) {
  mt::TMutiChanDsInfo all;
  EXPECT_TRUE(svctest::ReadKey("emMt_Rt_ChanInfo", &all));
  if (static_cast<int>(type) >= all.chan_info_size()) return {};
  const auto& rows = all.chan_info(static_cast<int>(type));
  if (static_cast<int>(index) >= rows.one_chan_info_size()) return {};
  return rows.one_chan_info(static_cast<int>(index));
}

// One message a side gets: its name and bodies; `codec` puts the two codec
// bodies of the channel first.
struct Step {
  std::string name;
  std::vector<std::shared_ptr<const google::protobuf::Message>> bodies;
  bool codec = true;
};
template <class T>
std::shared_ptr<const google::protobuf::Message> B(const T& record) {
  return std::make_shared<T>(record);
}

// The steps arrived at `peer` in this order, each with exactly its bodies.
inline void ExpectSteps(mtbustest::FakePeer& peer, int32_t comp, int32_t index, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    auto got = peer.Expect(step.name);
    if (step.codec) got.With(S32(comp)).With(S32(index));
    for (const auto& body : step.bodies) got.With(*body);
    got.WithBodyCount(static_cast<uint32_t>(step.bodies.size()) + (step.codec ? 2 : 0));
  }
}

inline const mt::TNetAddr kEmpty;

// The address and NAT commands of a send or receive channel at `a`.
inline std::vector<Step> AddrSteps(bool send, const mt::TMtChanAddr& a = chantest::ChanAddr()) {
  if (send) {
    return {
        {ev::Ev_MT_CodecSetChanSndAddr_Cmd, {B(Local(60000)), B(Local(60001)), B(a.peer_rtp()), B(kEmpty)}},
        {ev::Ev_MT_CodecIsNatTraversal_Cmd, {B(Bool(false)), B(kEmpty), B(Local(60001)), B(kEmpty), B(a.peer_rtcp())}}};
  }
  return {
      {ev::Ev_MT_CodecSetChanRcvAddr_Cmd, {B(Local(60000)), B(Local(60001)), B(kEmpty), B(a.peer_rtcp())}},
      {ev::Ev_MT_CodecIsNatTraversal_Cmd, {B(Bool(false)), B(Local(60000)), B(kEmpty), B(a.peer_rtp()), B(kEmpty)}}};
}

// The steps of `a`, then those of `b`.
inline std::vector<Step> Join(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The names the media side, the desktop side and the protocol side get from
// the channels of these tests.
inline void SubscribeChannelSides(chantest::ChanFixture& f) {
  f.Media().Subscribe({ev::Ev_MT_CodecSetChanSndAddr_Cmd, ev::Ev_MT_CodecSetChanRcvAddr_Cmd,
                       ev::Ev_MT_CodecIsNatTraversal_Cmd, ev::Ev_MT_Codec_RemoteLoop_Ntf,
                       ev::Ev_MT_Codec_EnableFec, ev::Ev_MT_CodecSetSrtpCrypto_Cmd, ev::Ev_MT_CodecChanStop_Cmd,
                       ev::Ev_MT_CodecSetEncryptKey_Cmd, ev::Ev_MT_CodecSetRtcpStatus_Cmd,
                       ev::Ev_MT_CodecSetDynamicPayload_Cmd, ev::Ev_MT_CodecSetRecvDynamicPayload_Cmd,
                       ev::Ev_MT_CodecSetAudEncParam_Cmd, ev::Ev_MT_CodecSetAudDecParam_Cmd,
                       ev::Ev_MT_CodecSetReverseG7221_Cmd, ev::Ev_MT_CodecChanStart_Cmd,
                       ev::Ev_MT_EnablePreparedKey_Cmd});
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_RemoteLoop_Ntf, ev::Ev_MT_BLL_GetRemoteLoopState_Rsp,
                    ev::Ev_MT_BLL_GetAudRmtLoopState_Rsp, ev::Ev_MT_BLL_Conf_SetBitrate_Ntf,
                    ev::Ev_MT_BLL_Conf_PcAssStream_SetBitrate_Ntf, ev::Ev_MT_BLL_Conf_StartEnc_Ntf,
                    ev::Ev_MT_BLL_Conf_StopEnc_Ntf, ev::Ev_MT_BLL_Conf_IsNatTraver_Ntf,
                    ev::Ev_MT_BLL_Conf_AudEncChanParam_Ntf, ev::Ev_MT_BLL_ChannelState_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_RemoteLoop_Cmd, ev::Ev_Mtpa_FlowControlIndition_Cmd, ev::Ev_Mtpa_FlowControl_Cmd});
}

// A call with the channel sides subscribed and every inbox empty.
class BaseFixture : public chantest::ChanFixture {
 public:
  explicit BaseFixture(uint32_t vendor = 2, bool peerAfter5p0 = true) {
    SubscribeChannelSides(*this);
    InCall(mt::emsip, vendor, peerAfter5p0);
  }
};

}  // namespace chanbasetest
