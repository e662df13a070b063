// The remote data share's hand-written handlers of the video input, image,
// port and network settings and of the network, wireless and server state:
// the ones that log beyond one record line or relay a value without keeping
// it. Their names, events and items are their rows of kRmtCacheRows
// (tables/rmtcache.tsv); every other handler of these subjects is a
// generated row.
//
// Every body is read as the row's record: a body of another type counts as
// no body (0, nothing changed, nothing posted). Items are written under the
// cache lock, which is given back before the observer is called; the large
// items (the video-matrix schemes) are posted from the cache itself.

#include <cstdint>
#include <mutex>
#include <string>

#include "mtapi/apistruct_structcfg.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrmtdatashare.h"
#include "mtrmtdatashare_rows.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

constexpr const char* kRmtPortMdl = "MDL_MTAPI_BS";

// Body 0 as record type Rec; null when the message, the body or its type is
// not there.
template <class Rec>
const Rec* RmtPortBody(const CMtMsg* msg) {
  return msg ? msg->GetBody<Rec>(0) : nullptr;
}

std::string RmtPortText(const google::protobuf::Message& rec) { return DescribeRecord(rec, {.single_line = true}); }

// The single value of a scalar record: a boolean as 0 or 1, a number as it is.
uint32_t RmtPortValueOf(const mt::TBOOL32& rec) { return rec.value() ? 1u : 0u; }
uint32_t RmtPortValueOf(const mt::TU32& rec) { return rec.value(); }

// A run-time value relayed to the observer from a local variable: nothing
// cached, no lock.
template <class Rec>
uint32_t RmtPortRelay(const IMtObject& obj, ERmtCacheRow row, const CMtMsg* msg) {
  const Rec* body = RmtPortBody<Rec>(msg);
  if (!body) return 0;
  const uint32_t value = RmtPortValueOf(*body);
  return RmtPostNamed(obj, kRmtCacheRows[row], *msg, &value, sizeof value);
}

// Stores the record's value into a 32-bit item under the cache lock; false
// when there is no body of the record's type. `stored` gets the value.
template <class Rec, class Item>
bool RmtPortStore(const IMtObject& obj, const CMtMsg* msg, Item& item, uint32_t* stored) {
  const Rec* body = RmtPortBody<Rec>(msg);
  if (!body) return false;
  std::lock_guard<std::mutex> lock(obj.ObjectLock());
  item = Item(RmtPortValueOf(*body));
  *stored = uint32_t(item);
  return true;
}

// The most entries a video output tag list holds (its converter clips to it).
constexpr size_t kRmtPortOutTagMax = sizeof(TMTVideoOutTagList_Api::atVideoTagList) /
                                     sizeof(TMTVideoOutTagList_Api::atVideoTagList[0]);

}  // namespace

// ---- video input, image and port settings -----------------------------------

uint32_t CMtRmtDataShare::OnHDVideoMatrixSchemeCfg_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = RmtPortBody<mt::TMTAllVideoMatrixScheme>(msg);
  if (!body) return 0;
  mtLogInfo(__FILE__, __LINE__, kRmtPortMdl, "[CMtRmtDataShare::OnHDVideoMatrixSchemeCfg_Ntf] tMTAllVideoMatrixScheme =%s\n",
            RmtPortText(*body).c_str());
  TMTAllVideoMatrixScheme_Api& item = m_ptCache->emHD_Cfg_VideoMatrixScheme;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    (void)Pb2Api_TMTAllVideoMatrixScheme(body, &item);
  }
  // Only this task writes the cache: the item itself is the payload.
  return RmtPostNamed(*this, kRmtCacheRows[kRmtRow_OnHDVideoMatrixSchemeCfg_Ntf], *msg, &item, sizeof item);
}

uint32_t CMtRmtDataShare::OnHDSerialListCfg_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = RmtPortBody<mt::TMTHDSerialList>(msg);
  if (!body) return 0;
  mtLogDebug(kRmtPortMdl, " SerialList  %s", RmtPortText(*body).c_str());
  TMTHDSerialList_Api& item = m_ptCache->emHD_Cfg_SerialList;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    (void)Pb2Api_TMTHDSerialList(body, &item);
  }
  uint32_t event = 0;
  if (!RmtEventOf(kRmtCacheRows[kRmtRow_OnHDSerialListCfg_Ntf], *msg, &event)) return 1;
  mtLogDebug(kRmtPortMdl, "%s ....", msg->GetMsgId().c_str());
  return PostMsgToObserver(event, &item, nullptr, sizeof item, 0);
}

uint32_t CMtRmtDataShare::OnHDVideoOutTagCfg_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = RmtPortBody<mt::TMTVideoOutTagList>(msg);
  if (!body) return 0;
  mtLogInfo(__FILE__, __LINE__, kRmtPortMdl, "get out  %s", RmtPortText(*body).c_str());
  TMTVideoOutTagList_Api& item = m_ptCache->emHD_Cfg_VideoOutTag;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    (void)Pb2Api_TMTVideoOutTagList(body, &item);
  }
  uint32_t event = 0;
  if (!RmtEventOf(kRmtCacheRows[kRmtRow_OnHDVideoOutTagCfg_Ntf], *msg, &event)) return 1;
  if (msg->GetMsgId() == ev::Ev_MT_BLL_HD_GetVideoOutTagCfg_Rsp) {
    // The item is read after the lock is given back: only this task writes
    // it. The loop never reads past the array, whatever the count says.
    size_t count = item.byVideoTagListCount;
    mtLogInfo(__FILE__, __LINE__, kRmtPortMdl, "get req  %d", int(count));
    if (count > kRmtPortOutTagMax) count = kRmtPortOutTagMax;
    for (size_t i = 0; i < count; ++i) {
      const TMTVideoOutTag_Api& tag = item.atVideoTagList[i];
      mtLogInfo(__FILE__, __LINE__, kRmtPortMdl, "get req  %d", int(tag.emVideoPortId));
      mtLogInfo(__FILE__, __LINE__, kRmtPortMdl, "get req  %.*s", int(sizeof tag.achVideoPortTag),
                tag.achVideoPortTag);
    }
  } else {
    mtLogInfo(__FILE__, __LINE__, kRmtPortMdl, "%s ....", msg->GetMsgId().c_str());
  }
  return PostMsgToObserver(event, &item, nullptr, sizeof item, 0);
}

uint32_t CMtRmtDataShare::OnHDSDIOneInOneOutOrTwoInCfg_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  uint32_t& item = m_ptCache->emHD_Cfg_SDIOneInOneOutOrTwoIn;
  uint32_t value = 0;
  if (!RmtPortStore<mt::TU32>(*this, msg, item, &value)) return 0;
  uint32_t event = 0;
  if (!RmtEventOf(kRmtCacheRows[kRmtRow_OnHDSDIOneInOneOutOrTwoInCfg_Ntf], *msg, &event)) return 1;
  mtLogInfo(__FILE__, __LINE__, kRmtPortMdl, "%s ....", msg->GetMsgId().c_str());
  return PostMsgToObserver(event, &item, nullptr, sizeof item, 0);
}

// ---- network, wireless and server state ------------------------------------

uint32_t CMtRmtDataShare::OnGetIsSipRigistedRt_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return RmtPortRelay<mt::TBOOL32>(*this, kRmtRow_OnGetIsSipRigistedRt_Rsp, msg);
}

uint32_t CMtRmtDataShare::OnGetIsGkRigistedRt_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return RmtPortRelay<mt::TBOOL32>(*this, kRmtRow_OnGetIsGkRigistedRt_Rsp, msg);
}

uint32_t CMtRmtDataShare::OnGetIsDcsRigistedRt_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return RmtPortRelay<mt::TBOOL32>(*this, kRmtRow_OnGetIsDcsRigistedRt_Rsp, msg);
}

uint32_t CMtRmtDataShare::OnGetIMHandleRt_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return RmtPortRelay<mt::TU32>(*this, kRmtRow_OnGetIMHandleRt_Rsp, msg);
}

uint32_t CMtRmtDataShare::OnSipConnectCfg_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  uint32_t& item = m_ptCache->emMt_Cfg_SipConnection;
  uint32_t value = 0;
  if (!RmtPortStore<mt::TU32>(*this, msg, item, &value)) return 0;
  uint32_t event = 0;
  if (!RmtEventOf(kRmtCacheRows[kRmtRow_OnSipConnectCfg_Rsp], *msg, &event)) return 1;
  mtLogInfo(__FILE__, __LINE__, kRmtPortMdl, "[OnSipConnectCfg_Rsp: %s]  ........\n", msg->GetMsgId().c_str());
  return PostMsgToObserver(event, &item, nullptr, sizeof item, 0);
}

uint32_t CMtRmtDataShare::OnGetIsSupportWirelessRt_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mtLogInfo(__FILE__, __LINE__, kRmtPortMdl, "[CMtRmtDataShare::OnGetIsSupportWirelessRt_Rsp] ...");
  BOOL32& item = m_ptCache->emHD_Rt_IsSupportWireless;
  uint32_t value = 0;
  if (!RmtPortStore<mt::TBOOL32>(*this, msg, item, &value)) return 0;
  mtLogInfo(__FILE__, __LINE__, kRmtPortMdl, "[CMtRmtDataShare::OnGetIsSupportWirelessRt_Rsp] m_bIsSupportWire: %d ",
            int(value));
  return RmtPostNamed(*this, kRmtCacheRows[kRmtRow_OnGetIsSupportWirelessRt_Rsp], *msg, &item, sizeof item);
}

uint32_t CMtRmtDataShare::OnGetNetCapExportingRt_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  BOOL32& item = m_ptCache->emHD_Rt_NetCapExporting;
  uint32_t value = 0;
  if (!RmtPortStore<mt::TBOOL32>(*this, msg, item, &value)) return 0;
  mtLogInfo(__FILE__, __LINE__, kRmtPortMdl, "[CMtRmtDataShare::OnGetNetCapExportingRt_Rsp] bExportingNetCap: %d ",
            int(value));
  return RmtPostNamed(*this, kRmtCacheRows[kRmtRow_OnGetNetCapExportingRt_Rsp], *msg, &item, sizeof item);
}

// ---- getters ------------------------------------------------------------------

// The local share reads no key for it; here it is the cached answer of
// ev::Ev_MT_BLL_GetIsBusiSecMtRt_Rsp.
BOOL32 CMtRmtDataShare::GetIsBusiSecMtRt() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_ptCache->emMt_Rt_IsBusiSecMt;
}
