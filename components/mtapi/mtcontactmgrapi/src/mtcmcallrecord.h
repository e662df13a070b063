#pragma once
// The call-record object of a session's contact-manager function set
// (CMtCmFSet): the record component's call records.
//
// CMtCallRecordBase holds the generated half (gen_CMtCallRecord.inc:
// tables/cm/*_record.tsv); the frame (Init, Exit, QueryInterface) is the
// package's member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtcm_ids.h"
#include "mtcm_traits.h"
#include "mtpackage_member.h"

class CMtMsg;

class CMtCallRecordBase : public IMtApiIF {
 public:
#include "mtapi/gen_CMtCallRecord.inc"
};

class CMtCallRecord final
    : public mtpkg::CMtPackageMember<CMtCallRecordBase, CmObjectTraits, IID_IMtCallRecord> {};
