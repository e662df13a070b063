#pragma once
// IMtOtherContact: the other-contact object of a session's contact-manager
// function set (CMtCmFSet): the signed-in user's own account (read, change,
// password change, password by mail), the other system's terminals and
// groups, the monitors, and the platform session's end notifications, all
// over the terminal's REST bridge.
//
// Its requests (table-driven ones from tables/cm/commands_other.tsv) and its
// message map (tables/cm/handlers_other.tsv) are declared by
// gen_CMtOtherContact.inc; the frame (Init, Exit, QueryInterface) is the
// package's member frame. The object keeps no state.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtcm_ids.h"
#include "mtcm_traits.h"
#include "mtpackage_member.h"

class CMtMsg;

class IMtOtherContact : public IMtApiIF {
 public:
#include "mtapi/gen_CMtOtherContact.inc"

  // ---- written by hand (mtcmothercontact*.cpp) ---------------------------------------
  // ---- end of the hand-written block -------------------------------------------------
};

class CMtOtherContact final
    : public mtpkg::CMtPackageMember<IMtOtherContact, CmObjectTraits, IID_IMtOtherContact> {};
