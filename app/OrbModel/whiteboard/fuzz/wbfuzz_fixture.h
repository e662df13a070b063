/*
 * Feeds hand-made structs to the model by the route adapter events take, and stands in for its
 * outgoing side. A struct is zero-filled, its texts are written with PutText, Set boxes its bytes
 * under a key, and Post sends the box under the event's number, where a model's registered
 * handlers pick it up. The forwarders complete no request by themselves, so an answer exists only
 * when a target posts one. SetHome and SignInToMeeting change process-wide state, and the targets
 * call both before they create their model.
 */
#pragma once
// What the whiteboard model's fuzz targets share: forwarders that send
// nothing (a target overrides the requests it checks), the adapter's boxed
// events as a peer's notice reaches the model, and the process a model runs
// in (a temporary HOME and XDG folders, a signed-in user, an ongoing
// meeting).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/orbmodel.h"
#include "orb/whiteboard/dcsforwarders.h"

namespace wbfuzz {

// The signed-in user and the meeting of every target.
inline constexpr char kSelfE164[] = "0512110000001";
// picturenames_fuzz.cpp repeats these digits, and those of kSelfE164, as literals in its report
// headers. Change them together, or its reports name another meeting and none of them comes from
// the signed-in user.
inline constexpr char kMeetingE164[] = "0512119990001";

// Every request answered 0 and sent nowhere.
class NullForwarders : public orb::DcsForwarders {
 public:
  // With override, a parameter list that drifts from orb::DcsForwarders fails to compile instead
  // of becoming an unrelated overload. The arguments are unnamed and never read, so a null pointer
  // does no harm here.
  uint32_t DCSLoginSrvReq(const TDCSRegInfo_Api*) override { return 0; }
  uint32_t DCSLogoutReq() override { return 0; }
  uint32_t DCSCreateConfReq(const TDCSCreateConf_Api*) override { return 0; }
  uint32_t DCSQuitConfReq(const char*, uint32_t) override { return 0; }
  uint32_t DCSReleaseConfReq(const char*) override { return 0; }
  uint32_t DCSAddMemberReq(const TDCSMemberInfo_Api*) override { return 0; }
  uint32_t DCSDelMemberReq(const TDCSMemberInfo_Api*) override { return 0; }
  uint32_t DCSSetConfInfoReq(const TDCSConfInfo_Api*) override { return 0; }
  uint32_t DCSAddOperatorReq(const TDCSOperator_Api*) override { return 0; }
  uint32_t DCSDelOperatorReq(const TDCSOperator_Api*) override { return 0; }
  uint32_t DCSApplyOperReq(const char*) override { return 0; }
  uint32_t DCSCancelOperReq(const char*) override { return 0; }
  uint32_t DCSGetUserListReq(const char*) override { return 0; }
  uint32_t DCSNewWhiteBoardReq(const TDCSNewWhiteBoard_Api*) override { return 0; }
  uint32_t DCSDelWhiteBoardReq(const char*, const char*) override { return 0; }
  uint32_t DCSDelAllWhiteBoardReq(const char*) override { return 0; }
  uint32_t DCSGetAllWhiteBoardReq(const char*) override { return 0; }
  uint32_t DCSGetWhiteBoardReq(const char*, const char*) override { return 0; }
  uint32_t DCSSwitchReq(const TDCSSwitchReq_Api*) override { return 0; }
  uint32_t DCSOperLineOperInfoCmd(const TDCSOperReq_Api*, const TDCSWbLineOperInfo_Api*) override { return 0; }
  uint32_t DCSOperCircleOperInfoCmd(const TDCSOperReq_Api*, const TDCSWbCircleOperInfo_Api*) override { return 0; }
  uint32_t DCSOperRectangleOperInfoCmd(const TDCSOperReq_Api*, const TDCSWbRectangleOperInfo_Api*) override {
    return 0;
  }
  uint32_t DCSOperPencilOperInfoCmd(const TDCSOperReq_Api*, const TDCSWbPencilOperInfo_Api*) override { return 0; }
  uint32_t DCSOperColorPenOperInfoCmd(const TDCSOperReq_Api*, const TDCSWbColorPenOperInfo_Api*) override { return 0; }
  uint32_t DCSOperImageOperInfoCmd(const TDCSOperReq_Api*, const TDCSWbImageOperInfo_Api*) override { return 0; }
  uint32_t DCSOperAddSubPageInfoCmd(const TDCSOperReq_Api*, const TDCSWbAddSubPageInfo_Api*) override { return 0; }
  uint32_t DCSOperEraseOperInfoCmd(const TDCSOperReq_Api*, const TDCSWbEraseOperInfo_Api*) override { return 0; }
  uint32_t DCSOperZoomInfoCmd(const TDCSOperReq_Api*, const TDCSWbZoomInfo_Api*) override { return 0; }
  uint32_t DCSOperUndoCmd(const TDCSOperReq_Api*, const TDCSWbTabPageIdInfo_Api*) override { return 0; }
  uint32_t DCSOperRedoCmd(const TDCSOperReq_Api*, const TDCSWbTabPageIdInfo_Api*) override { return 0; }
  uint32_t DCSOperRotateLeftCmd(const TDCSOperReq_Api*) override { return 0; }
  uint32_t DCSOperRotateRightCmd(const TDCSOperReq_Api*) override { return 0; }
  uint32_t DCSOperClearScreenCmd(const TDCSOperReq_Api*) override { return 0; }
  uint32_t DCSOperScrollScreenCmd(const TDCSOperReq_Api*, const TDCSScrollScreenInfo_Api*) override { return 0; }
  uint32_t DCSOperFullScreenCmd(const TDCSOperReq_Api*, const TDCSWbDisPlayInfo_Api*) override { return 0; }
  uint32_t DCSOper100ProportionScreenCmd(const TDCSOperReq_Api*) override { return 0; }
  uint32_t DCSOperReginEraseCmd(const TDCSOperReq_Api*, const TDCSWbReginEraseOperInfo_Api*) override { return 0; }
  uint32_t DCSOperInsertPicCmd(const TDCSOperReq_Api*, const TDCSWbInsertPicOperInfo_Api*) override { return 0; }
  uint32_t DCSOperPitchPicZoomCmd(const TDCSOperReq_Api*, const TDCSWbPitchPicOperInfo_Api*) override { return 0; }
  uint32_t DCSOperPitchPicRotateCmd(const TDCSOperReq_Api*, const TDCSWbPitchPicOperInfo_Api*) override { return 0; }
  uint32_t DCSOperPitchPicDragCmd(const TDCSOperReq_Api*, const TDCSWbPitchPicOperInfo_Api*) override { return 0; }
  uint32_t DCSOperPitchPicDelCmd(const TDCSOperReq_Api*, const TDCSWbDelPicOperInfo_Api*) override { return 0; }
  uint32_t DCSDownloadImageReq(const TDCSImageUrl_Api*) override { return 0; }
  uint32_t DCSUploadImageReq(const TDCSImageUrl_Api*) override { return 0; }
  uint32_t DCSUploadFileCmd(const char*, const TDCSFileInfo_Api*) override { return 0; }
  // One request serves two kinds of file. CheckingForwarders tells them apart by
  // bElementcachefile: nonzero must come with a path ending in /element.json, zero with a
  // picture's path in the data folder. No file appears after the 0; the end of a transfer is event
  // 8122, which a target posts itself.
  uint32_t DCSDownloadFileReq(const char*, const TDCSFileInfo_Api*) override { return 0; }
  uint32_t DCSRejectOperatorCmd(const TDCSOperator_Api*) override { return 0; }
};

// A notice as the adapter posts it: the event's number, its boxed structs.
inline void Post(uint32_t event, std::shared_ptr<mtc::platform::UserInfo> info) {
  // The name is the number in decimal, so 8114 is posted as "8114". The caller's info is moved
  // from and must not be used afterwards.
  mtc::platform::NotificationCenter::defaultCenter().post(std::to_string(event), std::move(info));
}

// T has to be a flat struct passed by reference: sizeof counts its own bytes, padding included,
// and a pointer given as record would box the pointer instead of the struct.
template <class T>
void Set(mtc::platform::UserInfo& info, const char* key, const T& record) {
  info.set(key, mtc::platform::Box::copy(&record, sizeof record, ""));
}

// N is deduced from the array, so the bound follows the field's declared width and a plain char
// pointer does not compile.
template <size_t N>
void PutText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  // strncpy adds no terminator when the text fills its limit; the last byte is the zero left by
  // memset. In a 65-byte field, a text of 70 characters is cut to 64 and still ends in zero.
  std::strncpy(field, text, N - 1);
}

// A board notice (list entry, current board, ...) of that tab id.
inline void Board(uint32_t event, const char* tab) {
  TDCSBoardInfo_Api b;
  // The whole struct is boxed, so without this the fields other than the tab id would carry stack
  // leftovers and the same input could run differently twice.
  std::memset(&b, 0, sizeof b);
  PutText(b.achTabid, tab);
  auto info = std::make_shared<mtc::platform::UserInfo>();
  Set(*info, "TDCSBoardInfo_Api", b);
  Post(event, std::move(info));
}

// HOME and the XDG folders at `folder` (the model's data folder lives there).
inline void SetHome(const std::string& folder) {
  // An XDG variable already set takes precedence over the default under HOME, so all five are
  // overwritten. Changing the environment is not thread-safe; do it before other threads start.
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
    ::setenv(var, folder.c_str(), 1);
  }
}

// The signed-in user and the ongoing meeting.
inline void SignInToMeeting() {
  TMTUserInfoFromAps_Api aps;
  std::memset(&aps, 0, sizeof aps);
  PutText(aps.achE164, kSelfE164);
  orb::OrbModel::setLoginUserInfoFromAps(aps);
  orb::OrbModel::getOngoingMeetingDetailData()->setE164(std::string(kMeetingE164));
}

}  // namespace wbfuzz
