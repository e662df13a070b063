// The remote data share's hand-written handlers and getters of the terminal,
// login and service settings and of the display settings: the terminal
// information (logged), the e-mail address (a plain text item), the APS login
// parameters (the password is checked byte by byte and cleared when a byte is
// refused), the video image parameters (relayed, never kept), and the getters
// that log, fill a caller's buffer or record, or read an item under a key of
// their own. Names, events and items are the rows of kRmtCacheRows.
//
// Every write and read of the cache happens under ObjectLock(), which is
// given back before anything is logged or posted to the observer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "mtapi/mtapi_structs.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"
#include "mtrmtdatashare.h"
#include "mtrmtdatashare_rows.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

constexpr const char* kRmtTermMdl = "MDL_MTAPI_BS";

// The password of the APS login parameters: letters, digits, '.' and '_'.
bool RmtTermPasswordByteAllowed(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_';
}

// The index of the first refused byte before the terminator (the whole
// array when there is none), or -1 when every byte is allowed.
int RmtTermRefusedPasswordByte(const char* password, size_t width) {
  for (size_t i = 0; i < width && password[i] != '\0'; ++i) {
    if (!RmtTermPasswordByteAllowed(password[i])) return int(i);
  }
  return -1;
}

// A text cut to its array: at most width - 1 bytes, the rest zero.
template <size_t N>
void RmtTermPutText(char (&dst)[N], const std::string& text) {
  std::memset(dst, 0, N);
  std::memcpy(dst, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

// A zero-terminated text of an array that may lack its terminator.
template <size_t N>
std::string RmtTermText(const char (&src)[N]) {
  return std::string(src, strnlen(src, N));
}

}  // namespace

// ---- handlers -----------------------------------------------------------------

uint32_t CMtRmtDataShare::OnTerminalInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* rec = msg != nullptr ? msg->GetBody<mt::TTerminalInfo>(0) : nullptr;
  if (rec == nullptr) return 0;
  TTerminalInfo_Api& item = m_ptCache->emMt_Rt_TerlInfo;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    (void)Pb2Api_TTerminalInfo(rec, &item);
  }
  // The received record, logged for either name (and for none).
  mtLogInfo(__FILE__, __LINE__, kRmtTermMdl, "[CMtRmtDataShare::OnTerminalInfo_Ntf] m_tTerminalInfoCfg = %s\n ",
            DescribeRecord(*rec, {.single_line = true}).c_str());
  return RmtPostNamed(*this, kRmtCacheRows[kRmtRow_OnTerminalInfo_Ntf], *msg, &item, sizeof item);
}

uint32_t CMtRmtDataShare::OnEmailCfg(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* rec = msg != nullptr ? msg->GetBody<mt::TString>(0) : nullptr;
  if (rec == nullptr) return 0;
  auto& item = m_ptCache->emMt_Cfg_Email;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    RmtTermPutText(item, rec->value());
  }
  return RmtPostNamed(*this, kRmtCacheRows[kRmtRow_OnEmailCfg], *msg, item, sizeof item);
}

// The password is never logged: the error line names the refused byte's
// index only. A refused password is cleared whole before the lock is given
// back, so neither a getter nor the event ever carries it.
uint32_t CMtRmtDataShare::OnApsLoginParam_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(__FILE__, __LINE__, kRmtTermMdl, "[CMtRmtDataShare::OnApsLoginParam_Rsp] ");
  const auto* rec = msg != nullptr ? msg->GetBody<mt::TMtApsLoginParam>(0) : nullptr;
  if (rec == nullptr) return 0;
  TMtApsLoginParam_Api& item = m_ptCache->emMt_Cfg_ApsLoginParam;
  int refused = -1;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    (void)Pb2Api_TMtApsLoginParam(rec, &item);
    refused = RmtTermRefusedPasswordByte(item.achPassword, sizeof item.achPassword);
    if (refused >= 0) std::memset(item.achPassword, 0, sizeof item.achPassword);
  }
  if (refused >= 0) {
    mtLogError(kRmtTermMdl,
               "[CMtRmtDataShare::OnApsLoginParam_Rsp] m_tApsLoginParam.achPassword includes illegal character! "
               "byIdx[%d]",
               refused);
  }
  return RmtPostNamed(*this, kRmtCacheRows[kRmtRow_OnApsLoginParam_Rsp], *msg, &item, sizeof item);
}

// Four signed words relayed in the event buffer; nothing is kept.
uint32_t CMtRmtDataShare::OnVidImgParam(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  constexpr uint32_t kWords = 4;
  const mt::TS32* words[kWords] = {};
  for (uint32_t i = 0; i < kWords; ++i) {
    words[i] = msg->GetBody<mt::TS32>(i);
    if (words[i] == nullptr) return 0;
  }
  uint32_t event = 0;
  if (!RmtEventOf(kRmtCacheRows[kRmtRow_OnVidImgParam], *msg, &event)) return 1;
  auto buf = std::make_unique<TMtApiMsgBuf>();  // zeroed; too large for the API task's stack
  for (const mt::TS32* word : words) {
    if (kMtApiMsgBufSize - buf->wLen < sizeof(int32_t)) break;
    const int32_t v = word->value();
    std::memcpy(buf->abyData + buf->wLen, &v, sizeof v);
    buf->wLen = uint16_t(buf->wLen + sizeof v);
  }
  return PostMsgToObserver(event, *buf);
}

// ---- getters ------------------------------------------------------------------

// The infrared version is logged from the copy, once the lock is given back.
TTerminalInfo_Api CMtRmtDataShare::GetTerlInfoRt() {
  TTerminalInfo_Api r;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    r = m_ptCache->emMt_Rt_TerlInfo;
  }
  mtLogInfo(__FILE__, __LINE__, kRmtTermMdl, "[CMtRmtDataShare::OnTerminalInfo_Ntf] achInfraredVer = %s\n ",
            RmtTermText(r.achInfraredVer).c_str());
  return r;
}

// A buffer shorter than the item (or none) is left alone: 1. Otherwise the
// first 50 bytes of the buffer take the text and zeros, byte 49 always zero.
uint32_t CMtRmtDataShare::GetEmailCfg(char* pchBuf, uint8_t byLen) {
  const auto& item = m_ptCache->emMt_Cfg_Email;
  if (pchBuf == nullptr || byLen < sizeof item) return 1;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    const size_t n = strnlen(item, sizeof item);
    std::memcpy(pchBuf, item, n);
    std::memset(pchBuf + n, 0, sizeof item - n);
  }
  pchBuf[sizeof item - 1] = '\0';
  return 0;
}

// The telnet switch of its own messages (not the telnet debug server's).
BOOL32 CMtRmtDataShare::GetUseTelnetCfg() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_ptCache->emMt_Cfg_UseTelnet;
}

// The banner list into the caller's record (no copy on the stack): 0; no
// record: 1.
uint32_t CMtRmtDataShare::GetHDMtcBannerInfoCfg(TMTBannerInfoList_Api* ptCfg) {
  if (ptCfg == nullptr) return 1;
  std::lock_guard<std::mutex> lock(ObjectLock());
  std::memcpy(ptCfg, &m_ptCache->emHD_Cfg_MtcBannerInfo, sizeof *ptCfg);
  return 0;
}
