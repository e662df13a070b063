#pragma once
// The local address book object of a session's contact-manager function set
// (CMtCmFSet): groups and contacts of the record component's address book.
//
// CMtLocalContactBase holds the generated half (gen_CMtLocalContact.inc:
// tables/cm/*_local.tsv); the frame (Init, Exit, QueryInterface) is the
// package's member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtcm_ids.h"
#include "mtcm_traits.h"
#include "mtpackage_member.h"

class CMtMsg;

class CMtLocalContactBase : public IMtApiIF {
 public:
#include "mtapi/gen_CMtLocalContact.inc"
};

class CMtLocalContact final
    : public mtpkg::CMtPackageMember<CMtLocalContactBase, CmObjectTraits, IID_IMtLocalContact> {};
