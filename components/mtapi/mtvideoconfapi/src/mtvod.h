#pragma once
// IMtVod: the video-on-demand object: the recording server's programmes and their play.
//
// A member of a session's video-conference function set (CMtVcFSet). Its
// requests (the login, the folder, programme and room lists, play, stop,
// pause, speed and position of a programme and of its streams) go to the
// terminal service as Ev_MT_BLL_Vrs* / Ev_MT_BLL_VOD* messages; its message
// map turns the answers into events 2131-2155, 2229, 2231, 2232 and 2256,
// each list page as it comes. It keeps the current play information and
// the running-programme list for the two cache readers: the handlers write
// them and the readers copy them out under ObjectLock(), never held across
// an observer call. The operations and handlers are declared by
// gen_CMtVod.inc (tables/vc/*_vod.tsv); the frame (Init, Exit,
// QueryInterface) is the package's member frame.

#include <cstdint>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtapi/mtapi_vc_vod.h"
#include "mtpackage_member.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

class CMtMsg;

class IMtVod : public IMtApiIF {
 public:
#include "mtapi/gen_CMtVod.inc"

  // The second forms of two operations, under the names callers know.
  uint32_t StartPlayVodCmd(const char* url, uint32_t bFalg) { return NewStartPlayVodCmd(url, bFalg); }
  uint32_t VrsGetReserveRoomListInfoCmd(TVodGetReserveRoomListReq_Api req) {
    return VrsNewGetResRoomInfoCmd(req);
  }

  // Copies of the current play information and of the running-programme
  // list (all zero before the first status and after a programme's end).
  virtual TVodPlayInfo_Api GetVodPlayInfo();
  virtual TMultiVodPlayInfo_Api GetMultiVodPlayInfo();
  // The running-programme list under the name its entry function carries.
  TMultiVodPlayInfo_Api GetRunVodInfo() { return GetMultiVodPlayInfo(); }
  // Init's reset (the member frame calls it): both cache entries zeroed.
  void ResetMemberState();

 protected:
  // Body n's value when it is a TU32; false otherwise.
  static bool ValueOf(const CMtMsg* msg, uint32_t n, uint32_t* value);
  // A page and its echoed request in the buffer form (2136, 2137).
  uint32_t OnPrgsPage(CMtMsg* msg, uint32_t event, bool detail, const char* handler);

  TVodPlayInfo_Api m_tVodPlayInfo{};
  TMultiVodPlayInfo_Api m_tMultiVodPlayInfo{};
};

class CMtVod final : public mtpkg::CMtPackageMember<IMtVod, VcObjectTraits, IID_IMtVod> {};
