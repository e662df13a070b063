// The remote data share's hand-written handlers and getters of the account,
// audio and video, conference and call settings:
// - the audio-out volume group: two bodies (the volume and the soft flag),
//   one of two volume items written, two payloads posted;
// - the SIP keep-alive interval: an information line with the stored value;
// - the H.323 calling port: a 16-bit item posted with 2 bytes;
// - GetAudOutVolCfg (the flag picks the software or the speaker volume) and
//   GetSipKeepAliveIntervalCfg (logs what it returns).
// Every read and write of the cache holds ObjectLock(); nothing is logged or
// posted while it is held.

#include <cstdint>
#include <mutex>

#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtrmtdatashare.h"
#include "mtrmtdatashare_rows.h"
#include "structbase.pb.h"

namespace {

constexpr const char* kRmtAvMdl = "MDL_MTAPI_BS";

}  // namespace

// Body 0 the volume (TU32), body 1 the soft flag (TBOOL32); a missing body or
// one of another type changes nothing. The flag says which volume the value
// is: the software volume when set, else the speaker volume; the other keeps
// its value.
uint32_t CMtRmtDataShare::OnAudVolOutCfg_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const auto* volume = msg->GetBody<mt::TU32>(0);
  const auto* soft = msg->GetBody<mt::TBOOL32>(1);
  if (volume == nullptr || soft == nullptr) return 0;
  const uint32_t value = volume->value();
  const BOOL32 isSoft = soft->value() ? 1 : 0;
  MT_LOG_INFO(kRmtAvMdl, "[CMtRmtDataShare::OnAudVolOutCfg_Ntf] volume=%d, bSoft=%d", static_cast<int>(value), isSoft);
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_ptCache->emMt_Cfg_AudVolOutIsSoft = isSoft;
    if (isSoft) {
      m_ptCache->emMt_Cfg_AudVolOutSoft = value;
    } else {
      m_ptCache->emMt_Cfg_AudVolOut = value;
    }
  }
  uint32_t event = 0;
  if (!RmtEventOf(kRmtCacheRows[kRmtRow_OnAudVolOutCfg_Ntf], *msg, &event)) return 1;
  // The payloads are what was just stored: the volume item written and the flag.
  return PostMsgToObserver(event, &value, &isSoft, sizeof value, sizeof isSoft);
}

// The interval is logged after the lock is given back, for both names and
// also when the name matches neither.
uint32_t CMtRmtDataShare::OnSipKeepAliveItrvlCfg_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const auto* body = msg->GetBody<mt::TU32>(0);
  if (body == nullptr) return 0;
  const uint32_t interval = body->value();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_ptCache->emMt_Cfg_SipKeepAliveItrvl = interval;
  }
  MT_LOG_INFO(kRmtAvMdl, "[CMtRmtDataShare::OnSipKeepAliveItrvlCfg_Ntf] m_dwSipKeepAliveItv = %d\n",
              static_cast<int>(interval));
  return RmtPostNamed(*this, kRmtCacheRows[kRmtRow_OnSipKeepAliveItrvlCfg_Ntf], *msg, &interval, sizeof interval);
}

// The port's record is a TU16; the notification may also carry it as a TU32
// (the message table lists that form), so both are read; any other body
// counts as none. The item keeps the value's low 16 bits.
uint32_t CMtRmtDataShare::OnH323CallingPortRt_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  uint32_t value = 0;
  if (const auto* narrow = msg->GetBody<mt::TU16>(0)) {
    value = narrow->value();
  } else if (const auto* wide = msg->GetBody<mt::TU32>(0)) {
    value = wide->value();
  } else {
    return 0;
  }
  const auto port = static_cast<uint16_t>(value & 0xFFFFu);
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_ptCache->emMt_Rt_H323CallingPort = port;
  }
  return RmtPostNamed(*this, kRmtCacheRows[kRmtRow_OnH323CallingPortRt_Ntf], *msg, &port, sizeof port);
}

uint32_t CMtRmtDataShare::GetAudOutVolCfg(BOOL32 bSoft) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return bSoft ? m_ptCache->emMt_Cfg_AudVolOutSoft : m_ptCache->emMt_Cfg_AudVolOut;
}

// The value is copied under the lock and logged after it is given back.
uint32_t CMtRmtDataShare::GetSipKeepAliveIntervalCfg() {
  uint32_t interval = 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    interval = m_ptCache->emMt_Cfg_SipKeepAliveItrvl;
  }
  MT_LOG_INFO(kRmtAvMdl, "[CMtRmtDataShare::GetSipKeepAliveIntervalCfg] m_dwSipKeepAliveItv = %d\n ",
              static_cast<int>(interval));
  return interval;
}
