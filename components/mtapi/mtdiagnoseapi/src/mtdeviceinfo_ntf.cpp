// IMtDeviceInfo's message map: the handlers of the terminal's answers and
// notifications (routes in tables/dgns/handlers_device.tsv, registration
// order). Each takes the bodies its name carries; a missing body, or a
// checked body of another record, posts nothing and leaves every kept value
// as it was (result 0). A kept value is written under ObjectLock(), the
// lock given back, then the value is posted.
//
// Some answers carry a scalar of whichever record the terminal chose (TU32,
// TS32, TU8, TBOOL32): those bodies are read through their one "value"
// field; a body without such a field counts as missing. Record bodies are
// always checked: a body of another record is never read as this one.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "mtdeviceinfo.h"
#include "mtdeviceinfo_util.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structdevice.pb.h"
#include "structmp.pb.h"

using devinfo::Sc;
using devinfo::kDevModule;
using devinfo::kDevSource;

namespace {

// The observer events of the map.
enum : uint32_t {
  // The number is all an observer has to tell one post from another, so a value here is fixed once
  // observers use it. The gaps are partly taken: 7100 to 7113, 7126 to 7137 and 7140 to 7143 stand
  // as plain numbers further down, in the image-settings table and the two camera handlers after
  // it. Check those places before giving a new event a number.
  kDevEvAudOutPower = 7037,
  kDevEvAudInPower = 7038,
  kDevEvRibbonTest = 7039,
  kDevEvAutoAudioDelay = 7040,
  kDevEvLocalSingleLoop = 7041,
  kDevEvLocalLoop = 7042,
  kDevEvConfRemoteLoop = 7043,
  kDevEvAudInVolume = 7044,
  kDevEvMicVolumeDetect = 7045,
  kDevEvAudInputState = 7046,
  kDevEvAudOutputState = 7047,
  // The order within a pair of answer and notification is not uniform: here the notification has
  // the lower number, while for the video source status below the answer has it. Neither number
  // can be worked out from the other.
  kDevEvVidInPortCapNtf = 7048,
  kDevEvVidInPortCapRsp = 7049,
  kDevEvSdiInOut = 7050,
  kDevEvCpuAndMem = 7051,
  kDevEvLocalLoopState = 7052,
  kDevEvVidSrcStatusRsp = 7053,
  kDevEvVidSrcStatusNtf = 7054,
  kDevEvRibbonTestStatus = 7055,
  kDevEvPathStructure = 7058,
  kDevEvVidInPortResRsp = 7059,
  kDevEvVidInPortResNtf = 7060,
  kDevEvPldVersion = 7061,
  kDevEvFpgaVersion = 7062,
  kDevEvHDMtStartSucessRsp = 7063,
  kDevEvHDMtStartSucessNtf = 7064,
  kDevEvFileExistCheck = 7065,
  kDevEvAddrBookExport = 7066,
  kDevEvAddrBookExportProgress = 7067,
  kDevEvAddrBookImport = 7068,
  kDevEvAddrBookImportProgress = 7069,
  kDevEvRemoteLoopState = 7070,
  kDevEvMicConnectStatusRsp = 7071,
  kDevEvMicConnectStatusNtf = 7072,
  kDevEvMicBatteryLevelRsp = 7073,
  kDevEvMicBatteryLevelNtf = 7074,
  kDevEvMicVersionStatusRsp = 7075,
  kDevEvMicVersionStatusNtf = 7076,
  kDevEvMicUpgradeNtf = 7077,
  kDevEvOpenHotspot = 7078,
  kDevEvHotspotState = 7079,
  kDevEvRfMatchStateList = 7080,
  kDevEvOsdTransparent = 7081,
  kDevEvWirelessMicBatteryLow = 7084,
  kDevEvMicInfoRsp = 7086,
  kDevEvMicInfoNtf = 7087,
  kDevEvMicStateRsp = 7090,
  kDevEvMicStateNtf = 7091,
  kDevEvMicUpload = 7092,
  kDevEvMicUpgradeFileImport = 7093,
  kDevEvMicUpgradeFileImportProgress = 7094,
  kDevEvExportAllLogFile = 7095,
  kDevEvAllLogFileExportProgress = 7096,
  kDevEvE1ModuleNum = 7097,
  kDevEvFpgaVersionList = 7098,
  kDevEvCameraList = 7099,
  kDevEvXdNoiseNtf = 7118,
  kDevEvXdNoiseRsp = 7119,
  kDevEvSharpnessV2Ntf = 7120,
  kDevEvSharpnessV2Rsp = 7121,
  kDevEvExposureGainNtf = 7122,
  kDevEvExposureGainRsp = 7123,
  kDevEvWBGainNtf = 7124,
  kDevEvWBGainRsp = 7125,
  kDevEvOsdOpen = 7138,
  kDevEvOsdClose = 7139,
  kDevEvSceneModeNtf = 7144,
  kDevEvSceneModeRsp = 7145,
  kDevEvCameraUpgradePack = 7146,
  kDevEvSetSubAudExpansion = 7147,
  kDevEvGetSubAudExpansion = 7148,
  kDevEvAudRmtLoopState = 7149,
  kDevEvQkState = 7152,
  kDevEvSetIspParam = 7154,
  kDevEvGetIspParam = 7155,
  kDevEvSetAiCamera = 7159,
  kDevEvPeopleCounting = 7160,
  kDevEvFaceCheckIn = 7161,
};

// The longest camera upgrade package name (its buffer holds a zero more).
constexpr size_t kDevPackNameMax = 64;

// Posts an event (no second datum unless given): 1, the handler posted.
uint32_t DevNotify(const IMtObject& o, uint32_t event, const void* d1, uint32_t l1, const void* d2 = nullptr,
              uint32_t l2 = 0) {
  (void)o.PostMsgToObserver(event, l1 ? d1 : nullptr, l2 ? d2 : nullptr, l1, l2);
  // The result of the post is dropped, so 1 says that the handler got as far as posting, not that
  // an observer took the event. A datum of length 0 goes out as a null pointer whatever pointer
  // was given.
  return 1;
}

// The event of a name between two (0: neither).
uint32_t DevEventOf(const CMtMsg* msg, std::string_view a, uint32_t ea, std::string_view b, uint32_t eb) {
  // The whole name is compared, not a prefix. The 0 at the end can stand for "neither" because no
  // event has that number; callers test for it before they touch a kept value.
  if (msg->GetMsgId() == a) return ea;
  if (msg->GetMsgId() == b) return eb;
  return 0;
}

// A record body converted into a zeroed API struct on the heap (null when
// the body is missing or of another record).
template <class Rec, class Api>
std::unique_ptr<Api> DevConvert(const CMtMsg* msg, uint32_t i, int (*conv)(const Rec*, Api*)) {
  // This is the one test that leads to null. It also covers a null message, so a caller that gets
  // a struct back knows that the message and this body exist.
  const Rec* rec = msg ? msg->GetBody<Rec>(i) : nullptr;
  if (!rec) return nullptr;
  auto api = std::make_unique<Api>();
  // Callers post the struct as sizeof raw bytes, so each byte is cleared first, padding included.
  // Fields the converter does not set then read as 0.
  std::memset(static_cast<void*>(api.get()), 0, sizeof(Api));
  (void)conv(rec, api.get());
  // The converter's own result is not looked at: null tells of the body, not of how the conversion
  // went.
  return api;
}

// A record body converted into a kept struct (zeroed first) under the lock;
// the copy posted. false without such a body.
template <class Rec, class Api>
bool DevKeepRecord(const IMtObject& o, const CMtMsg* msg, int (*conv)(const Rec*, Api*), Api* kept, Api* copy) {
  // The body is looked up before the lock and before the clearing, so a message without it leaves
  // the kept struct untouched.
  const Rec* rec = msg ? msg->GetBody<Rec>(0) : nullptr;
  if (!rec) return false;
  // The lock spans the clearing, the conversion and the copy, so another thread that takes it
  // cannot see the struct half filled. It ends with this function, and the caller posts its own
  // copy without it. Posting under it would block for good if an observer called back into code
  // that takes the same lock, as a std::mutex cannot be taken twice by one thread.
  std::lock_guard<std::mutex> lock(o.ObjectLock());
  // Without this, whatever the converter does not write would stay from the answer before: after a
  // list of three entries, a list of one could still show the old second and third.
  std::memset(static_cast<void*>(kept), 0, sizeof(Api));
  (void)conv(rec, kept);
  *copy = *kept;
  return true;
}

// One value body read as `kind`, kept under the lock and posted as 4 bytes
// under the event picked by name; the info line (when given) after the
// write. 0 without the body or for a name of neither event.
uint32_t DevKeepValue(const IMtObject& o, const CMtMsg* msg, Sc kind, uint32_t* kept, uint32_t event, const char* log) {
  // The value is read into a local first, so a failed read cannot disturb the kept one.
  uint32_t v = 0;
  // An event of 0 comes from DevEventOf when the name is neither of the pair. It is refused here,
  // before the write, so a message under a foreign name changes nothing even if its body is
  // readable.
  if (!msg || !event || !devinfo::Read(msg, 0, kind, &v)) return 0;
  {
    // The inner block ends the lock before the log line and the post, so neither runs while it is
    // held.
    std::lock_guard<std::mutex> lock(o.ObjectLock());
    *kept = v;
  }
  // The format must hold exactly one int conversion, as one int is passed. A value above
  // 2147483647 shows as negative in the log, while the post carries the bits unchanged.
  if (log) mtLogInfo(kDevSource, __LINE__, kDevModule, log, int(v));
  // The local is posted, not the kept field: another thread may have written the field since the
  // lock was given back, and this event must carry the value of its own message. The local ends
  // with this call, so the post has to be done with the pointer when it returns.
  return DevNotify(o, event, &v, sizeof v);
}

// One value body read as `kind` and posted as 4 bytes, nothing kept.
uint32_t DevPostValue(const IMtObject& o, const CMtMsg* msg, Sc kind, uint32_t event) {
  // The observer gets 4 bytes whatever the kind, also for a flag or an 8-bit value. Handlers that
  // must post a single byte do not go through here.
  uint32_t v = 0;
  if (!msg || !devinfo::Read(msg, 0, kind, &v)) return 0;
  return DevNotify(o, event, &v, sizeof v);
}

// A microphone list (TMTMicInfo) posted whole, nothing kept.
uint32_t DevPostMicInfo(const IMtObject& o, const CMtMsg* msg, uint32_t event) {
  // The microphone and hotspot handlers that come here differ in nothing but the event, so a
  // change of this record or its converter reaches all of them at once.
  auto api = DevConvert<mt::TMTMicInfo, TMTMicInfo_Api>(msg, 0, &Pb2Api_DiagItem);
  if (!api) return 0;
  return DevNotify(o, event, api.get(), sizeof *api);
}

}  // namespace

// ---- loops, power and ribbon-cable tests ------------------------------------------

// Three names: the two state answers by name, any other the conference's
// far-end loop notification.
uint32_t IMtDeviceInfo::OnRemoteLoop_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  // The three bodies are read straight into the struct that is posted. The reads stop at the first
  // one that fails; the struct is then part filled, but it is a local and is thrown away.
  TMtLoopResult_Api r{};
  if (!msg || !devinfo::Read(msg, 0, Sc::kAny32, &r.dwCompType) || !devinfo::Read(msg, 1, Sc::kAny32, &r.dwCompIdx) ||
      !devinfo::Read(msg, 2, Sc::kAny8, &r.bResult))
    return 0;
  // No name is refused here, unlike in the handlers that use DevEventOf: a further route to this
  // handler would post as kDevEvConfRemoteLoop unless it gets its own branch.
  const std::string& name = msg->GetMsgId();
  const uint32_t event = name == ev::Ev_MT_BLL_GetAudRmtLoopState_Rsp   ? kDevEvAudRmtLoopState
                         : name == ev::Ev_MT_BLL_GetRemoteLoopState_Rsp ? kDevEvRemoteLoopState
                                                                        : kDevEvConfRemoteLoop;
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnRemoteLoop_Ntf] emCompType=%d, emComIdx=%d, bResult=%d, msg=%s",
            int(r.dwCompType), int(r.dwCompIdx), int(r.bResult), name.c_str());
  return DevNotify(*this, event, &r, sizeof r);
}

namespace {
// The three values of a power notification, kept whole (all three or none).
bool DevKeepPower(const IMtObject& o, const CMtMsg* msg, TAudPowerTestResult_Api* kept, TAudPowerTestResult_Api* copy) {
  // All three values are gathered in a local before the lock is taken. If bodies 0 and 1 can be
  // read and body 2 cannot, the kept result still holds the three values of the earlier
  // notification, not a mix.
  TAudPowerTestResult_Api r{};
  if (!msg || !devinfo::Read(msg, 0, Sc::kAny32, &r.dwParam0) || !devinfo::Read(msg, 1, Sc::kAny32, &r.dwParam1) ||
      !devinfo::Read(msg, 2, Sc::kAny32, &r.dwPower))
    return false;
  // Kept result and copy are set under one lock, and the caller logs and posts from the copy after
  // it has been given back.
  std::lock_guard<std::mutex> lock(o.ObjectLock());
  *kept = r;
  *copy = r;
  return true;
}
}  // namespace

uint32_t IMtDeviceInfo::OnAudioOutPowerTestNtf(CMtMsg* msg, uint32_t, uint32_t) {
  // This differs from the input test below in the member and the event alone. The log shows one of
  // the three values, the post carries the whole struct.
  TAudPowerTestResult_Api r{};
  if (!DevKeepPower(*this, msg, &m_tAudOutPowerTest, &r)) return 0;
  mtLogDebug(kDevModule, "[CMtDeviceInfo::OnAudioOutPowerTestNtf]power=%d", int(r.dwPower));
  return DevNotify(*this, kDevEvAudOutPower, &r, sizeof r);
}

uint32_t IMtDeviceInfo::OnAudioInPowerTestNtf(CMtMsg* msg, uint32_t, uint32_t) {
  TAudPowerTestResult_Api r{};
  if (!DevKeepPower(*this, msg, &m_tAudInPowerTest, &r)) return 0;
  mtLogDebug(kDevModule, "[CMtDeviceInfo::OnAudioInPowerTestNtf]power=%d", int(r.dwPower));
  return DevNotify(*this, kDevEvAudInPower, &r, sizeof r);
}

uint32_t IMtDeviceInfo::OnCodecRibbonTestNtf(CMtMsg* msg, uint32_t, uint32_t) {
  // The 8-bit value is widened, so both the kept field and the post are 4 bytes. The event is a
  // constant, so the refusal of event 0 cannot apply here.
  return DevKeepValue(*this, msg, Sc::kAny8, &m_bRibbonTestResult, kDevEvRibbonTest, nullptr);
}

uint32_t IMtDeviceInfo::OnAutoAudioDelayCheckNtf(CMtMsg* msg, uint32_t, uint32_t) {
  uint32_t v0 = 0, v1 = 0;
  // Both bodies are needed. They go out as two separate data of 4 bytes, body 0 first, not as one
  // block of 8.
  if (!msg || !devinfo::Read(msg, 0, Sc::kAny32, &v0) || !devinfo::Read(msg, 1, Sc::kAny32, &v1)) return 0;
  return DevNotify(*this, kDevEvAutoAudioDelay, &v0, sizeof v0, &v1, sizeof v1);
}

uint32_t IMtDeviceInfo::OnLocalLoopNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostValue(*this, msg, Sc::kAny8, kDevEvLocalLoop);
}

uint32_t IMtDeviceInfo::OnLocalSingleLoopNtf(CMtMsg* msg, uint32_t, uint32_t) {
  // Here the three values are one datum of 12 bytes in body order. The third is read as 8 bits but
  // fills a whole element, so it sits at offset 8 and takes 4 bytes.
  uint32_t v[3] = {};
  if (!msg || !devinfo::Read(msg, 0, Sc::kAny32, &v[0]) || !devinfo::Read(msg, 1, Sc::kAny32, &v[1]) ||
      !devinfo::Read(msg, 2, Sc::kAny8, &v[2]))
    return 0;
  return DevNotify(*this, kDevEvLocalSingleLoop, v, sizeof v);
}

// ---- audio and video ports ------------------------------------------------------------

uint32_t IMtDeviceInfo::OnMtmpAudioInVolumeRsp(CMtMsg* msg, uint32_t, uint32_t) {
  // DevKeepValue does not fit: the kept field is a byte, and the observer gets 1 byte, not 4.
  uint32_t v = 0;
  if (!msg || !devinfo::Read(msg, 0, Sc::kAny8, &v)) return 0;
  uint8_t kept = 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_byAudInVolume = uint8_t(v);
    // The copy is taken while the lock is still held, so the post needs no second look at the
    // field.
    kept = m_byAudInVolume;
  }
  return DevNotify(*this, kDevEvAudInVolume, &kept, sizeof kept);
}

uint32_t IMtDeviceInfo::OnMtmpMicVolumeDetectRsp(CMtMsg* msg, uint32_t, uint32_t) {
  uint32_t v0 = 0, v1 = 0;
  if (!msg || !devinfo::Read(msg, 0, Sc::kAny32, &v0) || !devinfo::Read(msg, 1, Sc::kAny8, &v1)) return 0;
  // The second datum is posted with length 1, so it needs a real byte variable. Pointing at the
  // 4-byte v1 with that length would give the low byte on a little-endian machine only.
  const uint8_t b1 = uint8_t(v1);
  return DevNotify(*this, kDevEvMicVolumeDetect, &v0, sizeof v0, &b1, sizeof b1);
}

uint32_t IMtDeviceInfo::OnMtmpAudioInputStateRsp(CMtMsg* msg, uint32_t, uint32_t) {
  // Record and struct types are deduced from the converter's signature, so converter, member and
  // copy must agree or the call does not compile.
  TMultiAudInputState_Api copy{};
  if (!DevKeepRecord(*this, msg, &Pb2Api_TMultiAudInputState, &m_tAudInputState, &copy)) return 0;
  return DevNotify(*this, kDevEvAudInputState, &copy, sizeof copy);
}

uint32_t IMtDeviceInfo::OnMtmpAudioOutputStateRsp(CMtMsg* msg, uint32_t, uint32_t) {
  TMultiAudOutputState_Api copy{};
  if (!DevKeepRecord(*this, msg, &Pb2Api_TMultiAudOutputState, &m_tAudOutputState, &copy)) return 0;
  return DevNotify(*this, kDevEvAudOutputState, &copy, sizeof copy);
}

uint32_t IMtDeviceInfo::OnMtmpVideoInPortCapNtf(CMtMsg* msg, uint32_t, uint32_t) {
  // The name is settled before the record is kept. A message under any other name therefore cannot
  // replace the port list, even when its body is of the right record.
  const uint32_t event = msg ? DevEventOf(msg, ev::Ev_MT_BLL_MtmpVideoInPortCap_Ntf, kDevEvVidInPortCapNtf,
                                       ev::Ev_MT_BLL_MtmpVideoInPortCap_Rsp, kDevEvVidInPortCapRsp)
                             : 0;
  if (!event) return 0;
  TMTHDVidInPortCapList_Api copy{};
  // Answer and notification fill the same kept list, so it holds whichever came last; the event
  // tells the observer which of the two it was.
  if (!DevKeepRecord(*this, msg, &Pb2Api_TMTHDVidInPortCapList, &m_tVidInPortCapList, &copy)) return 0;
  return DevNotify(*this, event, &copy, sizeof copy);
}

uint32_t IMtDeviceInfo::OnMtmpGetSdiInOutRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return DevKeepValue(*this, msg, Sc::kAny32, &m_dwSdiInOut, kDevEvSdiInOut, nullptr);
}

uint32_t IMtDeviceInfo::OnDeviceDetectCpuAndMemRsp(CMtMsg* msg, uint32_t, uint32_t) {
  // The copy is what goes out; the member may already hold a newer answer by the time of the post.
  TMTCpuAndMemState_Api copy{};
  if (!DevKeepRecord(*this, msg, &Pb2Api_TMTCpuAndMemState, &m_tCpuAndMemState, &copy)) return 0;
  return DevNotify(*this, kDevEvCpuAndMem, &copy, sizeof copy);
}

uint32_t IMtDeviceInfo::OnLocalLoopStateRsp(CMtMsg* msg, uint32_t, uint32_t) {
  uint32_t v = 0;
  // The same steps as DevPostValue, written out because this handler also logs the value. The log
  // line comes after the post.
  if (!msg || !devinfo::Read(msg, 0, Sc::kAny8, &v)) return 0;
  (void)DevNotify(*this, kDevEvLocalLoopState, &v, sizeof v);
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnLocalLoopStateRsp]bStart_Api=%d", int(v));
  return 1;
}

uint32_t IMtDeviceInfo::OnMtmpVidSrcStatusNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const uint32_t event = msg ? DevEventOf(msg, ev::Ev_MT_BLL_MtmpVidSrcStatus_Rsp, kDevEvVidSrcStatusRsp,
                                       ev::Ev_MT_BLL_MtmpVidSrcStatus_Ntf, kDevEvVidSrcStatusNtf)
                             : 0;
  if (!event) return 0;
  // Nothing is kept for the video sources: the struct lives until the end of this function, and an
  // observer that needs it later has to hold its own copy.
  auto api = DevConvert<mt::TMtVidSrcInfoList, TMtVidSrcInfoList_Api>(msg, 0, &Pb2Api_TMtVidSrcInfoList);
  if (!api) return 0;
  return DevNotify(*this, event, api.get(), sizeof *api);
}

uint32_t IMtDeviceInfo::OnCodecRibbonTestStatusRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostValue(*this, msg, Sc::kAny8, kDevEvRibbonTestStatus);
}

// The path asked for (with its zero) and the tree: 69,636 bytes, on the heap.
uint32_t IMtDeviceInfo::OnInquirePathStructureRsp(CMtMsg* msg, uint32_t, uint32_t) {
  // The path is body 0 and the tree is body 1. Without either of them nothing is posted, so an
  // observer does not get a path without its tree.
  const mt::TString* path = msg ? msg->GetBody<mt::TString>(0) : nullptr;
  if (!path) return 0;
  auto tree = DevConvert<mt::TMTPathStructureDetail, TMTPathStructureDetail_Api>(msg, 1, &Pb2Api_TMTPathStructureDetail);
  if (!tree) return 0;
  // A protobuf string may hold zero bytes inside. Building the text from c_str() cuts it at the
  // first one, so the length posted below matches what a reader of C strings sees.
  const std::string text(path->value().c_str());  // up to its first zero
  // The length counts the ending zero: a path "/a" goes out as 3 bytes. An empty path still has
  // length 1, so the first datum is a pointer to a zero byte and not null.
  return DevNotify(*this, kDevEvPathStructure, text.c_str(), uint32_t(text.size() + 1), tree.get(), sizeof *tree);
}

uint32_t IMtDeviceInfo::OnMtmpVidInPortResNtf(CMtMsg* msg, uint32_t, uint32_t) {
  // For this pair the answer is listed first and has the lower number, 7059, against 7060 for the
  // notification. Names and events are passed side by side, so swapping one without the other
  // would mix them up.
  const uint32_t event = msg ? DevEventOf(msg, ev::Ev_MT_BLL_MtmpVidInPortRes_Rsp, kDevEvVidInPortResRsp,
                                       ev::Ev_MT_BLL_MtmpVidInPortRes_Ntf, kDevEvVidInPortResNtf)
                             : 0;
  if (!event) return 0;
  auto api = DevConvert<mt::TMtVidInPortResInfoList, TMtVidInPortResInfoList_Api>(msg, 0, &Pb2Api_TMtVidInPortResInfoList);
  if (!api) return 0;
  return DevNotify(*this, event, api.get(), sizeof *api);
}

// ---- versions and the terminal's start ------------------------------------------------

uint32_t IMtDeviceInfo::OnPldVersionRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return DevKeepValue(*this, msg, Sc::kU32, &m_dwPldVersion, kDevEvPldVersion, nullptr);
}

uint32_t IMtDeviceInfo::OnFpgaVersionRsp(CMtMsg* msg, uint32_t, uint32_t) {
  uint32_t v[2] = {};
  // Both versions are read before either is stored, so a message with just the first body leaves
  // the old pair whole.
  if (!msg || !devinfo::Read(msg, 0, Sc::kU32, &v[0]) || !devinfo::Read(msg, 1, Sc::kU32, &v[1])) return 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    // The two halves are written under one lock; a reader that takes it gets both from the same
    // answer.
    m_adwFpgaVersion[0] = v[0];
    m_adwFpgaVersion[1] = v[1];
  }
  return DevNotify(*this, kDevEvFpgaVersion, &v[0], sizeof v[0], &v[1], sizeof v[1]);
}

uint32_t IMtDeviceInfo::OnNewFpgaVersionRsp(CMtMsg* msg, uint32_t, uint32_t) {
  TFpgaVersionList_Api copy{};
  // The body is known to exist once this call has returned true. The log line below relies on that
  // when it dereferences body 0 without a test.
  if (!DevKeepRecord(*this, msg, &Pb2Api_TFpgaVersionList, &m_tFpgaVersionList, &copy)) return 0;
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnNewFpgaVersionRsp] FpgaVesionList = %s",
            DescribeRecord(*msg->GetBody(0), {.single_line = true}).c_str());
  return DevNotify(*this, kDevEvFpgaVersionList, &copy, sizeof copy);
}

uint32_t IMtDeviceInfo::OnInquireHDMtStartSucessRsp(CMtMsg* msg, uint32_t, uint32_t) {
  // The flag is posted as 4 bytes, and nothing about the start is kept.
  return DevPostValue(*this, msg, Sc::kBool, kDevEvHDMtStartSucessRsp);
}

uint32_t IMtDeviceInfo::OnHDMtStartSucessNtf(CMtMsg*, uint32_t, uint32_t) {
  // The message is not looked at, so this handler posts and returns 1 even for a null message.
  // Length 0 makes both data null: the event itself is the whole news.
  return DevNotify(*this, kDevEvHDMtStartSucessNtf, nullptr, 0);
}

// ---- files and the address book ---------------------------------------------------

uint32_t IMtDeviceInfo::OnFileExistCheckRsp(CMtMsg* msg, uint32_t, uint32_t) {
  // The bodies are not in the order of the struct's use: 0 is the flag, 1 the path, 2 the further
  // value. All three must be there before the path is copied.
  const mt::TString* path = msg ? msg->GetBody<mt::TString>(1) : nullptr;
  TFileExistCheck_Api r{};
  if (!path || !devinfo::Read(msg, 0, Sc::kBool, &r.bExist) || !devinfo::Read(msg, 2, Sc::kU32, &r.dwValue)) return 0;
  // The copy is bounded by the whole size of the field, so a path longer than the field cannot run
  // past it. The struct starts zeroed, which leaves the rest of the field clear after a short
  // path.
  devinfo::CopyText(path->value(), r.achPath, sizeof r.achPath);
  return DevNotify(*this, kDevEvFileExistCheck, &r, sizeof r);
}

uint32_t IMtDeviceInfo::OnAddrBookExportRsp(CMtMsg* msg, uint32_t, uint32_t) {
  // The export and import answers are read as signed, their progress as unsigned. Both reach the
  // observer as 4 bare bytes, so it must pick the signedness by the event.
  return DevPostValue(*this, msg, Sc::kS32, kDevEvAddrBookExport);
}
uint32_t IMtDeviceInfo::OnAddrBookExportProgressNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostValue(*this, msg, Sc::kU32, kDevEvAddrBookExportProgress);
}
uint32_t IMtDeviceInfo::OnAddrBookImportRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostValue(*this, msg, Sc::kS32, kDevEvAddrBookImport);
}
uint32_t IMtDeviceInfo::OnAddrBookImportProgressNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostValue(*this, msg, Sc::kU32, kDevEvAddrBookImportProgress);
}

// ---- microphones ----------------------------------------------------------------

uint32_t IMtDeviceInfo::OnMicrophoneConnectStatusRsp(CMtMsg* msg, uint32_t, uint32_t) {
  // Each answer and each notification has its own route and its own handler here, so the name of
  // the message is not compared. The routes alone decide which event goes out.
  return DevPostMicInfo(*this, msg, kDevEvMicConnectStatusRsp);
}
uint32_t IMtDeviceInfo::OnMicrophoneConnectStatusNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostMicInfo(*this, msg, kDevEvMicConnectStatusNtf);
}
uint32_t IMtDeviceInfo::OnMicrophoneBatteryLevelRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostMicInfo(*this, msg, kDevEvMicBatteryLevelRsp);
}
uint32_t IMtDeviceInfo::OnMicrophoneBatteryLevelNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostMicInfo(*this, msg, kDevEvMicBatteryLevelNtf);
}
uint32_t IMtDeviceInfo::OnMicrophoneVersionStatusRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostMicInfo(*this, msg, kDevEvMicVersionStatusRsp);
}
uint32_t IMtDeviceInfo::OnMicrophoneVersionStatusNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostMicInfo(*this, msg, kDevEvMicVersionStatusNtf);
}
uint32_t IMtDeviceInfo::OnMicrophoneUpgradeNtf(CMtMsg* msg, uint32_t, uint32_t) {
  // The upgrade notification uses the same list record as the connection, battery and version
  // messages, so an observer can read these events with one struct.
  return DevPostMicInfo(*this, msg, kDevEvMicUpgradeNtf);
}
uint32_t IMtDeviceInfo::OnOpenHotspotRsp(CMtMsg* msg, uint32_t, uint32_t) {
  // The hotspot messages also carry the microphone list record and not a plain result value, hence
  // the shared helper.
  return DevPostMicInfo(*this, msg, kDevEvOpenHotspot);
}
uint32_t IMtDeviceInfo::OnHotspotStateRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostMicInfo(*this, msg, kDevEvHotspotState);
}

uint32_t IMtDeviceInfo::OnSetRfMatchStateListCfgNtf(CMtMsg* msg, uint32_t, uint32_t) {
  // The list goes out from the heap copy and is not kept, so a later query cannot be served from
  // this object.
  auto api = DevConvert<mt::TMTRfMatchStateList, TMTRfMatchStateList_Api>(msg, 0, &Pb2Api_RfMatchStateListCfg);
  if (!api) return 0;
  return DevNotify(*this, kDevEvRfMatchStateList, api.get(), sizeof *api);
}

uint32_t IMtDeviceInfo::OnSetOsdTransparentRsp(CMtMsg* msg, uint32_t, uint32_t) {
  uint32_t v0 = 0, v1 = 0;
  // The flag and the signed value go out as two data of 4 bytes each; with either body missing
  // there is no post.
  if (!msg || !devinfo::Read(msg, 0, Sc::kBool, &v0) || !devinfo::Read(msg, 1, Sc::kS32, &v1)) return 0;
  return DevNotify(*this, kDevEvOsdTransparent, &v0, sizeof v0, &v1, sizeof v1);
}

uint32_t IMtDeviceInfo::OnWirelessMicrophoneBatteryLowNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostValue(*this, msg, Sc::kBool, kDevEvWirelessMicBatteryLow);
}

uint32_t IMtDeviceInfo::OnMicrophoneInfoNtf(CMtMsg* msg, uint32_t, uint32_t) {
  auto api = DevConvert<mt::TMicVersionList, TMicVersionList_Api>(msg, 0, &Pb2Api_TMicVersionList);
  if (!api) return 0;
  // The message needs no null test here, since the struct above exists only when the message does.
  // Any name other than the answer's counts as the notification, which is looser than DevEventOf,
  // where a foreign name gives 0.
  const uint32_t event = msg->GetMsgId() == ev::Ev_MT_BLL_MicrophoneInfo_Rsp ? kDevEvMicInfoRsp : kDevEvMicInfoNtf;
  return DevNotify(*this, event, api.get(), sizeof *api);
}

uint32_t IMtDeviceInfo::OnMicrophoneStateNtf(CMtMsg* msg, uint32_t, uint32_t) {
  auto api = DevConvert<mt::TMicUpgradeStateList, TMicUpgradeStateList_Api>(msg, 0, &Pb2Api_TMicUpgradeStateList);
  if (!api) return 0;
  // The same choice as for the microphone info: the test names the answer, and everything else
  // goes out as kDevEvMicStateNtf.
  const uint32_t event = msg->GetMsgId() == ev::Ev_MT_BLL_MicrophoneState_Rsp ? kDevEvMicStateRsp : kDevEvMicStateNtf;
  return DevNotify(*this, event, api.get(), sizeof *api);
}

uint32_t IMtDeviceInfo::OnMicrophoneUploadNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostValue(*this, msg, Sc::kU32, kDevEvMicUpload);
}
uint32_t IMtDeviceInfo::OnMicUpgradeFileImportRsp(CMtMsg* msg, uint32_t, uint32_t) {
  // As with the address book, the import answer is read as signed and its progress, in the next
  // handler, as unsigned.
  return DevPostValue(*this, msg, Sc::kS32, kDevEvMicUpgradeFileImport);
}
uint32_t IMtDeviceInfo::OnMicUpgradeFileImportProgressNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostValue(*this, msg, Sc::kU32, kDevEvMicUpgradeFileImportProgress);
}
uint32_t IMtDeviceInfo::OnExportAllLogFileRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostValue(*this, msg, Sc::kS32, kDevEvExportAllLogFile);
}
uint32_t IMtDeviceInfo::OnAllLogFileExportProgressNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostValue(*this, msg, Sc::kU32, kDevEvAllLogFileExportProgress);
}
uint32_t IMtDeviceInfo::OnGetE1ModuleNumRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return DevPostValue(*this, msg, Sc::kU32, kDevEvE1ModuleNum);
}

uint32_t IMtDeviceInfo::OnGetCameraListCfgNtf(CMtMsg* msg, uint32_t, uint32_t) {
  // The camera list is converted and posted but not kept.
  auto api = DevConvert<mt::TMTHDCameraList, TMTHDCameraList_Api>(msg, 0, &Pb2Api_TMTHDCameraList);
  if (!api) return 0;
  return DevNotify(*this, kDevEvCameraList, api.get(), sizeof *api);
}

// ---- the camera's image settings: a kept value per pair of names -----------------------

#define MT_DEVINFO_ISP_PAIR(Handler, Stem, kind, member, ntfEvent, rspEvent, text)                              \
  uint32_t IMtDeviceInfo::Handler(CMtMsg* msg, uint32_t, uint32_t) {                                            \
    const uint32_t event = msg ? DevEventOf(msg, ev::Ev_MT_BLL_IspImgInf_##Stem##_Ntf, ntfEvent,                   \
                                         ev::Ev_MT_BLL_IspImgInf_##Stem##_Rsp, rspEvent)                        \
                               : 0;                                                                             \
    return DevKeepValue(*this, msg, kind, &member, event, "[CMtDeviceInfo::" #Handler "] " text);                  \
  }

// Each row makes one handler: the stem is pasted into the _Ntf and _Rsp names, the handler's name
// into the log text. The notification's event comes before the answer's: a Sharpness _Ntf posts
// 7101, its _Rsp 7100. In the first seven rows the notification has the odd number, in the other
// six the even one, so copy a row with care. The member must be a uint32_t, as its address goes to
// DevKeepValue, and the text must hold one %d.
MT_DEVINFO_ISP_PAIR(OnIspImgInfSharpnessRsp, Sharpness, Sc::kU32, m_emGeneralLevel, 7101, 7100, "m_emGeneralLevel= %d\n")
MT_DEVINFO_ISP_PAIR(OnIspImgInfWhiteBalanceRsp, WhiteBalance, Sc::kU32, m_emWBAMode, 7113, 7112, "m_emWBAMode= %d\n")
MT_DEVINFO_ISP_PAIR(OnIspImgInfShutterRsp, Shutter, Sc::kU32, m_emShutterLevel, 7111, 7110, "m_emShutterLevel= %d\n")
MT_DEVINFO_ISP_PAIR(OnIspImgInfNoiseRsp, Noise, Sc::kU32, m_emNFMode, 7103, 7102, "m_emNFMode= %d\n")
MT_DEVINFO_ISP_PAIR(OnIspImgInfISORsp, ISO, Sc::kU32, m_emISO, 7105, 7104, "m_emISO= %d\n")
MT_DEVINFO_ISP_PAIR(OnIspImgInfApertureRsp, Aperture, Sc::kU32, m_emAperture, 7109, 7108, "m_emAperture= %d\n")
MT_DEVINFO_ISP_PAIR(OnIspImgInfExposureModeRsp, ExposureMode, Sc::kU32, m_emExposureMode, 7107, 7106, "m_emExposureMode= %d\n")
MT_DEVINFO_ISP_PAIR(OnGetIspImgBackLightSwitchRsp, BackLightSwitch, Sc::kBool, m_bBackLightOn, 7134, 7135, "m_bBackLightOn: %d ")
MT_DEVINFO_ISP_PAIR(OnGetIspImgBackLightLevelRsp, BackLightLevel, Sc::kU32, m_dwBackLightLevel, 7136, 7137, "m_dwBackLightLevel: %d ")
MT_DEVINFO_ISP_PAIR(OnGetIspImgDigDynSwitchRsp, DigDynSwitch, Sc::kBool, m_bDigDynOn, 7130, 7131, "m_bDigDynOn: %d ")
MT_DEVINFO_ISP_PAIR(OnGetIspImgDigDynLevelRsp, DigDynLevel, Sc::kU32, m_dwDigDynLevel, 7132, 7133, "m_dwDigDynLevel: %d ")
MT_DEVINFO_ISP_PAIR(OnGetIspImgGammaRsp, Gamma, Sc::kU32, m_dwIspGamma, 7126, 7127, "m_dwIspGamma: %d ")
MT_DEVINFO_ISP_PAIR(OnGetIspImgDefogRsp, Defog, Sc::kU32, m_dwIspDefog, 7128, 7129, "m_dwIspDefog: %d ")

#undef MT_DEVINFO_ISP_PAIR

// The noise of one type: type 0 into entry A, any other into entry B.
uint32_t IMtDeviceInfo::OnGetIspImgxdNoiseRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const uint32_t event = msg ? DevEventOf(msg, ev::Ev_MT_BLL_IspImgInf_xdNoise_Ntf, kDevEvXdNoiseNtf,
                                       ev::Ev_MT_BLL_IspImgInf_xdNoise_Rsp, kDevEvXdNoiseRsp)
                             : 0;
  uint32_t type = 0, value = 0;
  // The event is tested first on purpose: it is 0 for a null message, so the reads after it always
  // have a message to work on.
  if (!event || !devinfo::Read(msg, 0, Sc::kU32, &type) || !devinfo::Read(msg, 1, Sc::kU32, &value)) return 0;
  TIspNoise_Api r{};
  r.emType = type;
  // The low 8 bits are what is kept, logged and posted: 300 would become 44.
  r.byValue = uint8_t(value);
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    // Type 0 goes to index 0; types 1 and 5 would both go to index 1, where the later one wins.
    // The entry holds its own emType, so a reader can tell which type was stored last.
    m_atIspNoise[type == 0 ? 0 : 1] = r;
  }
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnGetIspImgxdNoiseRsp] emType: %d, byValue: %d ",
            int(r.emType), int(r.byValue));
  return DevNotify(*this, event, &r, sizeof r);
}

uint32_t IMtDeviceInfo::OnGetIspImgSharpnessV2Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const uint32_t event = msg ? DevEventOf(msg, ev::Ev_MT_BLL_IspImgInf_SharpnessV2_Ntf, kDevEvSharpnessV2Ntf,
                                       ev::Ev_MT_BLL_IspImgInf_SharpnessV2_Rsp, kDevEvSharpnessV2Rsp)
                             : 0;
  uint32_t v = 0;
  if (!event || !devinfo::Read(msg, 0, Sc::kU32, &v)) return 0;
  // The setting is kept and posted as 1 byte, which is why this pair is not a row of the table
  // above: a row would write 4 bytes to the member.
  uint8_t kept = 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_byIspSharpness = uint8_t(v);
    kept = m_byIspSharpness;
  }
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnGetIspImgSharpnessV2Rsp] byValue: %d ", int(kept));
  return DevNotify(*this, event, &kept, sizeof kept);
}

namespace {
// A gain of one type, kept in entry A for `typeA`, else in entry B.
uint32_t DevKeepGain(const IMtObject& o, const CMtMsg* msg, uint32_t event, uint32_t typeA, TIspGain_Api* entries,
                  const char* log) {
  TIspGain_Api r{};
  // The message is not tested by itself. Callers must pass an event of 0 when it is null, as both
  // do; a caller with a constant event would have to test the message first.
  if (!event || !devinfo::Read(msg, 0, Sc::kU32, &r.emType) || !devinfo::Read(msg, 1, Sc::kU32, &r.emGain)) return 0;
  {
    // The lock is that of `o`, so `entries` has to be an array of the same object. Both callers
    // pass themselves and their own member.
    std::lock_guard<std::mutex> lock(o.ObjectLock());
    // With typeA 1, type 1 goes to index 0 and types 0 and 2 to index 1. With typeA 0, type 0 goes
    // to index 0 and type 1 to index 1. Code that reads the arrays must use the same rule.
    entries[r.emType == typeA ? 0 : 1] = r;
  }
  // Two ints are passed, so the caller's format needs exactly two int conversions, the type first.
  mtLogInfo(kDevSource, __LINE__, kDevModule, log, int(r.emType), int(r.emGain));
  return DevNotify(o, event, &r, sizeof r);
}
}  // namespace

uint32_t IMtDeviceInfo::OnGetExposureGainRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const uint32_t event = msg ? DevEventOf(msg, ev::Ev_MT_BLL_IspImgInf_ExposureGain_Ntf, kDevEvExposureGainNtf,
                                       ev::Ev_MT_BLL_IspImgInf_ExposureGain_Rsp, kDevEvExposureGainRsp)
                             : 0;
  // Type 1 owns index 0 here, the reverse of the white balance gain below, which gives it to type
  // 0. The two arrays cannot share one index rule.
  return DevKeepGain(*this, msg, event, 1, m_atExposureGain,
                  "[CMtDeviceInfo::OnGetExposureGainRsp] emType: %d, emGain: %d ");
}

uint32_t IMtDeviceInfo::OnGetWhiteBalanceGainRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const uint32_t event = msg ? DevEventOf(msg, ev::Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Ntf, kDevEvWBGainNtf,
                                       ev::Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Rsp, kDevEvWBGainRsp)
                             : 0;
  return DevKeepGain(*this, msg, event, 0, m_atWBGain, "[CMtDeviceInfo::OnGetWhiteBalanceGainRsp] emType: %d, dwGain: %d ");
}

// ---- on-screen display, image mode, framing, scene modes ------------------------------

uint32_t IMtDeviceInfo::OnSetOsdDisplayNtf(CMtMsg* msg, uint32_t, uint32_t) {
  // Opening and closing share this handler and carry the same flag. Which of them was meant shows
  // in the event alone, so a name that is neither is dropped.
  const uint32_t event =
      msg ? DevEventOf(msg, ev::Ev_MT_BLL_CodecSetOsdOpen_Ntf, kDevEvOsdOpen, ev::Ev_MT_BLL_CodecSetOsdClose_Ntf, kDevEvOsdClose)
          : 0;
  uint32_t v = 0;
  if (!event || !devinfo::Read(msg, 0, Sc::kBool, &v)) return 0;
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnSetOsdDisplayNtf] bSuccess: %d ", int(v));
  return DevNotify(*this, event, &v, sizeof v);
}

uint32_t IMtDeviceInfo::OnGetCameraImgModeRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const uint32_t event = msg ? DevEventOf(msg, ev::Ev_MT_BLL_HD_SetCameraImgModeCfg_Ntf, 7140,
                                       ev::Ev_MT_BLL_HD_GetCameraImgModeCfg_Rsp, 7141)
                             : 0;
  // One field of the kept camera struct is written; its other fields stay as they are. The
  // notification of a change and the answer to a query update the same field, so it holds the
  // latest of either.
  return DevKeepValue(*this, msg, Sc::kU32, &m_tCameraImgInfo.emImgMode, event,
                   "[CMtDeviceInfo::OnGetCameraImgModeRsp] m_tCameraImgInfo.emImgMode: %d ");
}

uint32_t IMtDeviceInfo::OnGetCameraPersonFirstRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const uint32_t event = msg ? DevEventOf(msg, ev::Ev_MT_BLL_HD_SetCameraPersonFirstCfg_Ntf, 7142,
                                       ev::Ev_MT_BLL_HD_GetCameraPersonFirstCfg_Rsp, 7143)
                             : 0;
  // The set notification posts 7142 and the get answer 7143; both write the same kept flag.
  return DevKeepValue(*this, msg, Sc::kBool, &m_bCamPersonFirst, event,
                   "[CMtDeviceInfo::OnGetCameraPersonFirstRsp] m_bCamPersonFirst: %d ");
}

uint32_t IMtDeviceInfo::OnSetCameraSceneModeNtf(CMtMsg* msg, uint32_t, uint32_t) {
  // Three fields of 4 bytes leave no padding, so the observer gets 12 bytes in this order. The
  // order of the fields is thus part of the event's format and must not change.
  struct {
    uint32_t dwVidIdx, emSceneMode, dwRet;
  } r{};
  if (!msg || !devinfo::Read(msg, 0, Sc::kU32, &r.dwVidIdx) || !devinfo::Read(msg, 1, Sc::kU32, &r.emSceneMode) ||
      !devinfo::Read(msg, 2, Sc::kU32, &r.dwRet))
    return 0;
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnSetCameraSceneModeNtf] dwVidIdx=%d, emSceneMode=%d, dwRet=%d ",
            int(r.dwVidIdx), int(r.emSceneMode), int(r.dwRet));
  return DevNotify(*this, kDevEvSceneModeNtf, &r, sizeof r);
}

// The video index and at most 16 scene modes, each its low 8 bits.
uint32_t IMtDeviceInfo::OnGetCameraSceneModeRsp(CMtMsg* msg, uint32_t, uint32_t) {
  // The list is body 1, the video index body 0. A list without its index is not posted, as nobody
  // could tell which input it describes.
  const mt::TCameraSceneModeCapList* list = msg ? msg->GetBody<mt::TCameraSceneModeCapList>(1) : nullptr;
  TCameraSceneModeCaps_Api r{};
  if (!list || !devinfo::Read(msg, 0, Sc::kU32, &r.dwVidIdx)) return 0;
  // The bound is taken from the array itself: a list of 20 modes gives 16, one of 3 gives 3. An
  // empty list gives 0 and is still posted.
  const int n = std::min<int>(list->scenemodecap_size(), int(std::size(r.abySceneMode)));
  for (int i = 0; i < n; ++i) r.abySceneMode[i] = uint8_t(list->scenemodecap(i));
  // Unused slots stay 0, and 0 may be a mode too, so a reader must go by this count and not by the
  // first zero.
  r.byCount = uint8_t(n);
  // The log describes the whole list as received, also the modes beyond those copied.
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnGetCameraSceneModeRsp] SceneCapList: %s ",
            DescribeRecord(*list, {.single_line = true}).c_str());
  return DevNotify(*this, kDevEvSceneModeRsp, &r, sizeof r);
}

// The video port, then the package name in a 65-byte buffer (at most 64
// characters and a zero; the buffer's length passed with it).
uint32_t IMtDeviceInfo::OnGetCameraUpgradePackRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TString* name = msg ? msg->GetBody<mt::TString>(1) : nullptr;
  uint32_t port = 0;
  if (!name || !devinfo::Read(msg, 0, Sc::kU32, &port)) return 0;
  // The buffer is zeroed because all 65 bytes are posted, not just the name.
  char pack[kDevPackNameMax + 1] = {};
  // An empty name does not stop the event: a line is printed, the buffer stays all zeros, and the
  // observer gets the port with an empty name. The pointers in that line are cut to 32 bits to fit
  // the format.
  if (name->value().empty()) {
    mtPrintf("SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!",
             unsigned(reinterpret_cast<uintptr_t>(pack)), int(kDevPackNameMax),
             unsigned(reinterpret_cast<uintptr_t>(name->value().c_str())), 0, kDevSource, __LINE__);
  } else {
    devinfo::CopyText(name->value(), pack, sizeof pack);
  }
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnGetCameraUpgradePackRsp] emVidPort: %d, achPackName: %s ",
            int(port), pack);
  return DevNotify(*this, kDevEvCameraUpgradePack, &port, sizeof port, pack, sizeof pack);
}

// ---- second audio, QK, ISP parameters, AI cameras ----------------------------------------

uint32_t IMtDeviceInfo::OnSetSubAudExpansionNtf(CMtMsg* msg, uint32_t, uint32_t) {
  uint32_t open = 0, ret = 0;
  // The switch and the result go out as two data. Just the switch is kept, in the member that the
  // answer to the query below also writes.
  if (!msg || !devinfo::Read(msg, 0, Sc::kBool, &open) || !devinfo::Read(msg, 1, Sc::kU32, &ret)) return 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_bSubAudExpansion = open;
  }
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnSetSubAudExpansionNtf] bOpen: %d, dwRet: %d ", int(open),
            int(ret));
  return DevNotify(*this, kDevEvSetSubAudExpansion, &open, sizeof open, &ret, sizeof ret);
}

uint32_t IMtDeviceInfo::OnGetSubAudExpansionRsp(CMtMsg* msg, uint32_t, uint32_t) {
  // This shares m_bSubAudExpansion with the set notification above, but posts one datum and not
  // two.
  return DevKeepValue(*this, msg, Sc::kBool, &m_bSubAudExpansion, kDevEvGetSubAudExpansion,
                   "[CMtDeviceInfo::OnGetSubAudExpansionRsp] bOpen: %d ");
}

uint32_t IMtDeviceInfo::OnGetMtQkStateNtf(CMtMsg* msg, uint32_t, uint32_t) {
  auto api = DevConvert<mt::TMtQkState, TMtQkState_Api>(msg, 0, &Pb2Api_TMtQkState);
  if (!api) return 0;
  // Body 0 can be dereferenced here because the conversion above succeeded on that same body. The
  // log describes the record as received, while the post carries the converted struct.
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnGetMtQkStateNtf] ptState: %s ",
            DescribeRecord(*msg->GetBody(0), {.single_line = true}).c_str());
  return DevNotify(*this, kDevEvQkState, api.get(), sizeof *api);
}

// Four values in the buffer form (16 bytes, body 0 first).
uint32_t IMtDeviceInfo::OnSetIspParamNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const uint32_t event =
      msg ? DevEventOf(msg, ev::Ev_MT_BLL_SetIspParam_Ntf, kDevEvSetIspParam, ev::Ev_MT_BLL_GetIspParam_Rsp, kDevEvGetIspParam) : 0;
  uint32_t v[4] = {};
  if (!event) return 0;
  // All four values are read before the buffer is built, so a message with three of them posts
  // nothing.
  for (uint32_t i = 0; i < 4; ++i)
    if (!devinfo::Read(msg, i, Sc::kAny32, &v[i])) return 0;
  auto buf = std::make_unique<TMtApiMsgBuf>();
  std::memset(buf.get(), 0, sizeof *buf);
  // The values land at offsets 0, 4, 8 and 12 in the machine's own byte order. The rest of the
  // buffer stays zero from the clearing above.
  std::memcpy(buf->abyData, v, sizeof v);
  // The length says how much of the buffer counts: 16. It must follow the size of `v` if a value
  // is added.
  buf->wLen = uint16_t(sizeof v);
  (void)PostMsgToObserver(event, *buf);
  // By now the event is one of the two, so a single comparison tells them apart.
  mtLogInfo(kDevSource, __LINE__, kDevModule, "%s",
            event == kDevEvSetIspParam ? "[CMtDeviceInfo::OnSetIspParamNtf] SetIspParam_Ntf "
                                    : "[CMtDeviceInfo::OnSetIspParamNtf] GetIspParam_Rsp ");
  return 1;
}

uint32_t IMtDeviceInfo::OnSetAiCameraNtf(CMtMsg*, uint32_t, uint32_t) {
  // No body is read: the event goes out with null data whatever the message holds, even for a null
  // message.
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnSetAiCameraNtf] start...\n");
  (void)DevNotify(*this, kDevEvSetAiCamera, nullptr, 0);
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnSetAiCameraNtf] end...\n");
  return 1;
}

// ---- people counting and face check-in: posted with zeros when the bodies are not there

uint32_t IMtDeviceInfo::OnPeopleCountingResultNtf(CMtMsg* msg, uint32_t, uint32_t) {
  // A null message is the one case without a post. Once past this, the event goes out whatever the
  // bodies are.
  if (!msg) return 0;
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnPeopleCountingResultNtf] start...\n");
  struct {
    uint32_t dwVideoIndex, dwPeopleNum;
  } r{};
  // The pair stands or falls together. If index 2 was read but the number of people was not, the
  // index is cleared again and the observer gets 0 and 0, not an index with a made-up count. The
  // observer cannot tell this from a true count of 0 at index 0.
  if (!devinfo::Read(msg, 0, Sc::kU32, &r.dwVideoIndex) || !devinfo::Read(msg, 1, Sc::kU32, &r.dwPeopleNum)) r = {};
  mtLogInfo(kDevSource, __LINE__, kDevModule,
            "[CMtDeviceInfo::OnPeopleCountingResultNtf] dwVideoIndex = %d, dwPeopleNum = %d\n", int(r.dwVideoIndex),
            int(r.dwPeopleNum));
  (void)DevNotify(*this, kDevEvPeopleCounting, &r, sizeof r);
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnPeopleCountingResultNtf] end...\n");
  return 1;
}

// 10,668 bytes: on the heap.
uint32_t IMtDeviceInfo::OnFaceCheckInInfoNtf(CMtMsg* msg, uint32_t, uint32_t) {
  if (!msg) return 0;
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnFaceCheckInInfoNtf] start...\n");
  uint32_t first = 0;
  // The outcome is remembered and not acted on at once, because a missing body must still lead to
  // a post here.
  const bool hasFirst = devinfo::Read(msg, 0, Sc::kU32, &first);
  const mt::TMTFaceCheckInList* list = msg->GetBody<mt::TMTFaceCheckInList>(1);
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnFaceCheckInInfoNtf] start...\n");
  auto api = std::make_unique<TMTFaceCheckInList_Api>();
  // These zeros are what the observer gets when either body is missing, so the clearing is part of
  // the result and not just a precaution.
  std::memset(api.get(), 0, sizeof *api);
  // Both bodies are needed to fill anything: a list without the first value is left out whole, and
  // so is a first value without its list.
  if (hasFirst && list) {
    mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnFaceCheckInInfoNtf] [%s]\n",
              DescribeRecord(*list, {.single_line = true}).c_str());
    (void)Pb2Api_FaceCheckInInfoNtf(list, api.get());
    // The first body's value travels in this field. It is set after the conversion, so nothing the
    // converter writes can replace it.
    api->dwReserved = first;
  }
  (void)DevNotify(*this, kDevEvFaceCheckIn, api.get(), sizeof *api);
  mtLogInfo(kDevSource, __LINE__, kDevModule, "[CMtDeviceInfo::OnFaceCheckInInfoNtf] end...\n");
  // The result is 1 for the filled and for the zeroed struct alike; it does not tell the caller
  // which was posted.
  return 1;
}
