#pragma once
// IMtCamera: the camera member of a session's video-conference function set.
//
// It sends the terminal's camera commands (local cameras by video index, and
// far-end camera control of a participant, the "Fecc" commands), turns the
// camera answers and notifications into observer events 2179-2271, and
// keeps two values the desktop reads without asking the terminal: the
// camera type capability set (the last one received) and the control site
// (the last one set, notified or answered). Both are read and written under
// ObjectLock(), which is never held across an observer call.

#include <cstdint>

#include "mtapi/apistruct_structdevice.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_member.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

class CMtMsg;

class IMtCamera : public IMtApiIF {
 public:
#include "mtapi/gen_CMtCamera.inc"

  // A copy of the kept camera type capability set (zero before the first).
  virtual TMTCameraTypeList_Api GetCameraTypeCapset();
  // The kept control site (0 after Init).
  virtual uint32_t GetCameraSite();
  // Init's reset of the kept state (the member frame calls it): the
  // control site 0; the capability set keeps what it holds.
  void ResetMemberState();

 protected:
  // The two capability handlers: the list kept, then posted as `event`.
  uint32_t OnCameraTypeCapset(CMtMsg* msg, uint32_t event, const char* handler);
  // A far-end camera command: the com index, the participant ({0, 0} for a
  // null one), then the further bodies.
  uint32_t PostFecc(const char* name, int32_t comIndex, const struct TMtId_Api* mt,
                    const google::protobuf::Message* b2, const google::protobuf::Message* b3 = nullptr) const;

  TMTCameraTypeList_Api m_tCameraTypeList{};
  uint32_t m_dwCameraSite = 0;
};

class CMtCamera final : public mtpkg::CMtPackageMember<IMtCamera, VcObjectTraits, IID_IMtCamera> {};
