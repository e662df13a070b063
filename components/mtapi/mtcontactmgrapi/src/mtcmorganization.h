#pragma once
// IMtOrganazation: the organization-directory object of a session's
// contact-manager function set (CMtCmFSet): department versions and trees,
// department users, the shared address book, user domains, public groups,
// user searches, portraits, a user's brief, the authentication mode and user
// counts, all over the terminal's REST bridge.
//
// Its requests (table-driven ones from tables/cm/commands_org.tsv) and its
// message map (tables/cm/handlers_org.tsv) are declared by
// gen_CMtOrganization.inc; the frame (Init, Exit, QueryInterface) is the
// package's member frame. The object keeps no state between a request and
// its answer: a portrait answer carries its request's token back by itself.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtcm_ids.h"
#include "mtcm_traits.h"
#include "mtpackage_member.h"

class CMtMsg;

class IMtOrganazation : public IMtApiIF {
 public:
#include "mtapi/gen_CMtOrganization.inc"

  // ---- written by hand (mtcmorganization*.cpp) ---------------------------------------
  // ---- end of the hand-written block -------------------------------------------------
};

class CMtOrganization final
    : public mtpkg::CMtPackageMember<IMtOrganazation, CmObjectTraits, IID_IMtOrganazation> {};
