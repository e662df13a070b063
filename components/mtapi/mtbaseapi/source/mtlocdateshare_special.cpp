// The local data share's hand-written getters: those that log, read one of
// two keys, preset fields, fill a buffer or the caller's struct, look up a
// list entry, fill their struct field by field, or answer a constant. Their
// keys and records are their rows of kLocGetRows.
//
// Structs filled field by field are written at the offsets of their
// documented layouts (natural alignment); each layout's size is asserted.

#include <cstddef>
#include <cstring>
#include <string>

#include "mtapi/mtapi_cfgget.h"
#include "mtapi/mtapi_structs.h"
#include "mtlocdateshare.h"
#include "mtlocdateshare_rows.h"
#include "zur/log.h"

namespace {

constexpr const char* kLocMdl = "MDL_MTAPI_BS";

const TLocGetRow& LocRow(ELocGetRow row) { return kLocGetRows[row]; }

void LocPut32(void* s, size_t offset, uint32_t v) { std::memcpy(static_cast<uint8_t*>(s) + offset, &v, 4); }
void LocPut16(void* s, size_t offset, uint16_t v) { std::memcpy(static_cast<uint8_t*>(s) + offset, &v, 2); }
uint32_t LocGet32(const void* s, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(s) + offset, 4);
  return v;
}
// A text cut to width - 1 bytes and zero-terminated.
void LocPutText(void* s, size_t offset, size_t width, const std::string& text) {
  const size_t n = text.size() < width - 1 ? text.size() : width - 1;
  auto* d = static_cast<char*>(s) + offset;
  std::memcpy(d, text.data(), n);
  d[n] = '\0';
}

// A struct of the given type, zeroed (the result of every failed read).
template <class T>
T LocZero() {
  T r;
  std::memset(&r, 0, sizeof r);
  return r;
}

}  // namespace

// ---- getters that log --------------------------------------------------------

// The record's text form is logged without its password.
TMtXMPPInfo_Api CMtLocDataShare::GetXMPPCfg() {
  auto r = LocZero<TMtXMPPInfo_Api>();
  const TLocGetRow& row = LocRow(kLocRow_GetXMPPCfg);
  CLocRecord rec(row.record);
  if (rec.Read(row.key) == 0) {
    (void)row.conv(rec.Get(), &r);
  }
  mtLogInfo(__FILE__, __LINE__, kLocMdl, "[CMtLocDataShare::GetXMPPCfg] %s", rec.Describe("password").c_str());
  return r;
}

uint32_t CMtLocDataShare::GetAudInVolCfg() {
  uint32_t ret = 0;
  const auto vol = uint32_t(LocGetValue(LocRow(kLocRow_GetAudInVolCfg), nullptr, &ret));
  mtLogInfo(__FILE__, __LINE__, kLocMdl, "[IMtDataShare::GetAudInVolCfg] dwAudInVol=%d, dwRet=%d", int(vol), int(ret));
  return vol;
}

uint32_t CMtLocDataShare::GetSipKeepAliveIntervalCfg() {
  const auto itv = uint32_t(LocGetValue(LocRow(kLocRow_GetSipKeepAliveIntervalCfg)));
  mtLogInfo(__FILE__, __LINE__, kLocMdl, "[CMtLocDataShare::GetSipKeepAliveIntervalCfg] dwSipKeepAliveItv = %d\n",
            int(itv));
  return itv;
}

// Layout: enable flag, server address, port, number, password.
TMtH323PxyCfg_Api CMtLocDataShare::GetH323PxyCfg() {
  TMtH323PxyCfg_Api r;
  (void)LocGetStruct(LocRow(kLocRow_GetH323PxyCfg), &r);
  const uint32_t ip = LocGet32(&r, 4);
  mtLogInfo(__FILE__, __LINE__, kLocMdl,
            "[MtLocDataShare::GetH323PxyCfg]tCfg:bEnable=%d, dwSrvIp=%d.%d.%d.%d, dwSrvPort=%d", int(LocGet32(&r, 0)),
            int(ip & 0xFF), int((ip >> 8) & 0xFF), int((ip >> 16) & 0xFF), int(ip >> 24), int(LocGet32(&r, 8)));
  return r;
}

TDCSSrvState_Api CMtLocDataShare::GetDCSServerStateRt() {
  auto r = LocZero<TDCSSrvState_Api>();
  const TLocGetRow& row = LocRow(kLocRow_GetDCSServerStateRt);
  CLocRecord rec(row.record);
  const uint32_t ret = rec.Read(row.key);
  mtLogInfo(__FILE__, __LINE__, kLocMdl, "[CMtLocDataShare::GetDCSServerStateRt]dwRet[%d] str[%s]", int(ret),
            rec.Describe().c_str());
  if (ret == 0) {
    (void)row.conv(rec.Get(), &r);
  }
  return r;
}

// ---- two keys ------------------------------------------------------------------

// The soft volume's key when bSoft is non-zero, else the normal one.
uint32_t CMtLocDataShare::GetAudOutVolCfg(BOOL32 bSoft) {
  const TLocGetRow& row = LocRow(kLocRow_GetAudOutVolCfg);
  uint32_t ret = 0;
  const auto vol = uint32_t(LocGetValue(row, bSoft != 0 ? row.key : row.key2, &ret));
  mtLogInfo(__FILE__, __LINE__, kLocMdl, "[IMtDataShare::GetAudOutVolCfg] dwAudOutVol=%d, bSoft=%d, dwRet=%d",
            int(vol), int(bSoft), int(ret));
  return vol;
}

// ---- preset fields ---------------------------------------------------------------
// The presets stay when the read fails; a stored record replaces them all.

// Enable flag, four time spans, send-buffer span, smooth-send flag.
TPrsParam_Api CMtLocDataShare::GetLostPktResendCfg() {
  static_assert(sizeof(TPrsParam_Api) == 28);
  auto r = LocZero<TPrsParam_Api>();
  const uint32_t preset[7] = {0, 40, 2000, 0, 0, 1000, 0};
  std::memcpy(&r, preset, sizeof preset);
  (void)LocGetStructOver(LocRow(kLocRow_GetLostPktResendCfg), &r, nullptr);
  return r;
}

TMTMcRSParam_Api CMtLocDataShare::GetMCResendParamCfg() {
  static_assert(sizeof(TMTMcRSParam_Api) == 16);
  auto r = LocZero<TMTMcRSParam_Api>();
  const uint32_t preset[4] = {40, 2000, 0, 0};
  std::memcpy(&r, preset, sizeof preset);
  (void)LocGetStructOver(LocRow(kLocRow_GetMCResendParamCfg), &r, nullptr);
  return r;
}

// http_port, https_port.
TServerLoginPort_Api CMtLocDataShare::GetServerLoginPortCfg() {
  static_assert(sizeof(TServerLoginPort_Api) == 8);
  auto r = LocZero<TServerLoginPort_Api>();
  LocPut32(&r, 0, 60080);
  LocPut32(&r, 4, 60090);
  (void)LocGetStructOver(LocRow(kLocRow_GetServerLoginPortCfg), &r, nullptr);
  return r;
}

// Audio and video capability and the instant flag (the 2nd to 4th of the six
// flags before the trailing 64-byte IPv6 text) start as 1.
TImUserLogin_Api CMtLocDataShare::GetLoginIMParamCfg() {
  static_assert(sizeof(TImUserLogin_Api) == 3480);
  constexpr size_t kFlags = sizeof(TImUserLogin_Api) - 64 - 6 * 4;
  auto r = LocZero<TImUserLogin_Api>();
  for (size_t i = 1; i <= 3; ++i) {
    LocPut32(&r, kFlags + 4 * i, 1);
  }
  (void)LocGetStructOver(LocRow(kLocRow_GetLoginIMParamCfg), &r, nullptr);
  return r;
}

// timeout (offset 80) starts as 5 and algosuite (offset 160, 16 bits) as 1;
// the enable flag leads the struct.
TMtQtAddr_Api CMtLocDataShare::GetQtSettingCfg() {
  static_assert(sizeof(TMtQtAddr_Api) == 228);
  auto r = LocZero<TMtQtAddr_Api>();
  LocPut32(&r, 80, 5);
  LocPut16(&r, 160, 1);
  ZurPrintf(1, 0, "get emMt_Cfg_QtSetting start\n ");
  if (LocGetStructOver(LocRow(kLocRow_GetQtSettingCfg), &r, nullptr) != 0) {
    ZurPrintf(1, 0, "get emMt_Cfg_QtSetting error........\n ");
  }
  ZurPrintf(1, 0, "get emMt_Cfg_QtSetting = %d\n ", int(LocGet32(&r, 0)));
  return r;
}

// ---- buffer and caller's struct --------------------------------------------------------

// 0 and the text with its terminator copied; 1, buffer untouched, when the
// key does not read or the text and its terminator do not fit byLen bytes.
uint32_t CMtLocDataShare::GetEmailCfg(char* pchBuf, uint8_t byLen) {
  const TLocGetRow& row = LocRow(kLocRow_GetEmailCfg);
  CLocRecord rec(row.record);
  if (rec.Read(row.key) != 0) {
    return 1;
  }
  const std::string text = rec.Text("value");
  if (pchBuf == nullptr || text.size() + 1 > byLen) {
    return 1;
  }
  std::memcpy(pchBuf, text.c_str(), text.size() + 1);
  return 0;
}

// Converts straight into the caller's struct (never cleared); 1 and the
// struct untouched when the key does not read.
uint32_t CMtLocDataShare::GetHDMtcBannerInfoCfg(TMTBannerInfoList_Api* ptCfg) {
  if (ptCfg == nullptr) {
    return 1;
  }
  return LocGetStructOver(LocRow(kLocRow_GetHDMtcBannerInfoCfg), ptCfg, nullptr);
}

// ---- list lookups ----------------------------------------------------------------------

// The first icon of the type, in stored order; zeros when none (a failed
// read leaves the list empty).
TMtFunctionIcon_Api CMtLocDataShare::GetFunctionIconCfg(uint32_t emIconType) {
  auto r = LocZero<TMtFunctionIcon_Api>();
  const TLocGetRow& row = LocRow(kLocRow_GetFunctionIconCfg);
  CLocRecord rec(row.record);
  (void)rec.Read(row.key);
  const int n = rec.Count("function_icon");
  for (int i = 0; i < n; ++i) {
    if (rec.IntOfRecordAt("function_icon", i, "icon_type") == int64_t(emIconType)) {
      (void)row.conv(rec.RecordAt("function_icon", i), &r);
      break;
    }
  }
  return r;
}

// The flag at emEvt; FALSE when the key does not read or emEvt is not an
// entry.
BOOL32 CMtLocDataShare::GetCommEnableCfg(int32_t emEvt) {
  const TLocGetRow& row = LocRow(kLocRow_GetCommEnableCfg);
  CLocRecord rec(row.record);
  if (rec.Read(row.key) != 0 || emEvt < 0 || emEvt >= rec.Count("values")) {
    return 0;
  }
  return rec.IntAt("values", emEvt) != 0 ? 1 : 0;
}

// ---- structs filled field by field (only after a successful read) ---------------------

// Flag, TCP and UDP base ports cut to 16 bits.
TTcpUdpBasePortCfg_Api CMtLocDataShare::GetPortCfg() {
  static_assert(sizeof(TTcpUdpBasePortCfg_Api) == 8);
  auto r = LocZero<TTcpUdpBasePortCfg_Api>();
  const TLocGetRow& row = LocRow(kLocRow_GetPortCfg);
  CLocRecord rec(row.record);
  if (rec.Read(row.key) == 0) {
    LocPut32(&r, 0, rec.Int("is_used") != 0 ? 1 : 0);
    LocPut16(&r, 4, uint16_t(rec.Int("tcp_base_port")));
    LocPut16(&r, 6, uint16_t(rec.Int("udp_base_port")));
  }
  return r;
}

// Font size, font colour, background colour (0 after a failed read, though
// the record's default background is 7).
TMTShortMsgCfg_Api CMtLocDataShare::GetHDShortMsgCfg() {
  static_assert(sizeof(TMTShortMsgCfg_Api) == 12);
  auto r = LocZero<TMTShortMsgCfg_Api>();
  const TLocGetRow& row = LocRow(kLocRow_GetHDShortMsgCfg);
  CLocRecord rec(row.record);
  if (rec.Read(row.key) == 0) {
    LocPut32(&r, 0, uint32_t(rec.Int("font_size_index")));
    LocPut32(&r, 4, uint32_t(rec.Int("font_color_index")));
    LocPut32(&r, 8, uint32_t(rec.Int("background_color_index")));
  }
  return r;
}

TMTVgaImageOutAdjustCfg_Api CMtLocDataShare::GetHDVGAImageOutAdjustCfg() {
  static_assert(sizeof(TMTVgaImageOutAdjustCfg_Api) == 8);
  auto r = LocZero<TMTVgaImageOutAdjustCfg_Api>();
  const TLocGetRow& row = LocRow(kLocRow_GetHDVGAImageOutAdjustCfg);
  CLocRecord rec(row.record);
  if (rec.Read(row.key) == 0) {
    LocPut32(&r, 0, uint32_t(rec.Int("vga1_imageout_offset")));
    LocPut32(&r, 4, uint32_t(rec.Int("vga2_imageout_offset")));
  }
  return r;
}

// Standard, then the name in char[129].
TMtCameraVidStd_Api CMtLocDataShare::GetHDCameraVidStdCfg() {
  static_assert(sizeof(TMtCameraVidStd_Api) == 136);
  auto r = LocZero<TMtCameraVidStd_Api>();
  const TLocGetRow& row = LocRow(kLocRow_GetHDCameraVidStdCfg);
  CLocRecord rec(row.record);
  if (rec.Read(row.key) == 0) {
    LocPut32(&r, 0, uint32_t(rec.Int("camera_vid_std")));
    LocPutText(&r, 4, 129, rec.Text("vid_std_name"));
  }
  return r;
}

TMtCameraLastPos_Api CMtLocDataShare::GetHDCameraLastPosCfgCfg() {
  static_assert(sizeof(TMtCameraLastPos_Api) == 16);
  auto r = LocZero<TMtCameraLastPos_Api>();
  const TLocGetRow& row = LocRow(kLocRow_GetHDCameraLastPosCfgCfg);
  CLocRecord rec(row.record);
  if (rec.Read(row.key) == 0) {
    LocPut32(&r, 0, rec.Int("b_use") != 0 ? 1 : 0);
    LocPut32(&r, 4, uint32_t(rec.Int("pos_x")));
    LocPut32(&r, 8, uint32_t(rec.Int("pos_y")));
    LocPut32(&r, 12, uint32_t(rec.Int("type")));
  }
  return r;
}

// Address type 0, the address and the port; no name text, no domain, no TLS
// port. Layout: type, address, char[129] name, port.
TNetAddr_Api CMtLocDataShare::GetCsvRt() {
  static_assert(sizeof(TNetAddr_Api) == 144);
  auto r = LocZero<TNetAddr_Api>();
  const TLocGetRow& row = LocRow(kLocRow_GetCsvRt);
  CLocRecord rec(row.record);
  if (rec.Read(row.key) == 0) {
    LocPut32(&r, 4, uint32_t(rec.Int("ip")));
    LocPut32(&r, 140, uint32_t(rec.Int("port")));
  }
  return r;
}

TMtForceSetH323Stack_Api CMtLocDataShare::GetTForceSet323StackCfg() {
  static_assert(sizeof(TMtForceSetH323Stack_Api) == 8);
  auto r = LocZero<TMtForceSetH323Stack_Api>();
  const TLocGetRow& row = LocRow(kLocRow_GetTForceSet323StackCfg);
  CLocRecord rec(row.record);
  if (rec.Read(row.key) == 0) {
    LocPut32(&r, 0, rec.Int("enable") != 0 ? 1 : 0);
    LocPut32(&r, 4, rec.Int("bstand") != 0 ? 1 : 0);
  }
  return r;
}

// Count byte and 129 order bytes. The count is the stored count's low 8 bits,
// but never more bytes than are stored or fit: the count then says how many
// were copied.
TMTOrder_Api CMtLocDataShare::GetDRUXCtrlOsdFuncCfg() {
  static_assert(sizeof(TMTOrder_Api) == 130);
  auto r = LocZero<TMTOrder_Api>();
  const TLocGetRow& row = LocRow(kLocRow_GetDRUXCtrlOsdFuncCfg);
  CLocRecord rec(row.record);
  if (rec.Read(row.key) == 0) {
    const std::string order = rec.Text("order");
    size_t n = size_t(uint8_t(rec.Int("count")));
    n = n < order.size() ? n : order.size();
    n = n < 129 ? n : 129;
    auto* bytes = reinterpret_cast<uint8_t*>(&r);
    bytes[0] = uint8_t(n);
    std::memcpy(bytes + 1, order.data(), n);
  }
  return r;
}

// Socket path in char[129], the result flag, a second 32-bit field left 0.
TMtSecAdateCreatRes_Api CMtLocDataShare::GetSecKeyAdapterCreateResRt() {
  static_assert(sizeof(TMtSecAdateCreatRes_Api) == 140);
  auto r = LocZero<TMtSecAdateCreatRes_Api>();
  const TLocGetRow& row = LocRow(kLocRow_GetSecKeyAdapterCreateResRt);
  CLocRecord rec(row.record);
  if (rec.Read(row.key) == 0) {
    LocPutText(&r, 0, 129, rec.Text("server_sock_path"));
    LocPut32(&r, 132, rec.Int("res") != 0 ? 1 : 0);
  }
  return r;
}

// ---- constants -----------------------------------------------------------------------

uint32_t CMtLocDataShare::GetVidDecTypeModeCfg() { return uint32_t(LocRow(kLocRow_GetVidDecTypeModeCfg).fail); }

BOOL32 CMtLocDataShare::GetIsBusiSecMtRt() { return BOOL32(LocRow(kLocRow_GetIsBusiSecMtRt).fail); }

TMTVideoEncoderParamCfg_Api CMtLocDataShare::GetVidEncParamCfg() { return LocZero<TMTVideoEncoderParamCfg_Api>(); }

TMTVideoDecoderParamCfg_Api CMtLocDataShare::GetVidDecParamCfg() { return LocZero<TMTVideoDecoderParamCfg_Api>(); }
