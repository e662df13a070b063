#pragma once
// The local address book object of a session's contact-manager function set
// (CMtCmFSet): groups and contacts of the record component's address book.
//
// IMtLocalContact (mtapi/mtapi_cm_local.h) is what clients see;
// CMtLocalContactBase holds the generated half (gen_CMtLocalContact.inc:
// tables/cm/commands_local.tsv and handlers_local.tsv): the requests, the
// table-driven handlers and RegMsgHandlers. The two search handlers are
// written by hand (mtcmlocalcontact.cpp); the frame (Init, Exit,
// QueryInterface) is the package's member frame. The object keeps no
// address-book data: every event is made from its own message's bodies.

#include <cstdint>

#include "mtapi/mtapi_cm_local.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtcm_ids.h"
#include "mtcm_traits.h"
#include "mtpackage_member.h"

class CMtMsg;

class CMtLocalContactBase : public IMtLocalContact {
 public:
#include "mtapi/gen_CMtLocalContact.inc"

  // The keyword of the search events: the answer's text cut to this many
  // bytes, then its zero.
  static constexpr uint32_t kKeywordMax = 64;
};

class CMtLocalContact final
    : public mtpkg::CMtPackageMember<CMtLocalContactBase, CmObjectTraits, IID_IMtLocalContact> {};

static_assert(mtpkg::MtGuidSame(IID_IMtLocalContact, kIID_IMtLocalContact), "the public id is the package's");
