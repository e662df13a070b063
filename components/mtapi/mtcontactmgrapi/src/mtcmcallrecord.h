#pragma once
// The call-record object of a session's contact-manager function set
// (CMtCmFSet): the record component's call records.
//
// IMtCallRecord (mtapi/mtapi_cm_record.h) is what clients see;
// CMtCallRecordBase holds the generated half (gen_CMtCallRecord.inc:
// tables/cm/commands_record.tsv, handlers_record.tsv, entries_record.tsv):
// the requests, the table-driven handlers and RegMsgHandlers. Written by
// hand (mtcmcallrecord.cpp): the three requests that carry a call record
// (refused when an enumerated field lies outside its enumeration), the
// key-word answers (6036 and 6037, told apart by name) and the search
// answers (6064, 6065: the key cut to 128 characters).

#include <cstdint>

#include "mtapi/mtapi_cm_record.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtcm_ids.h"
#include "mtcm_traits.h"
#include "mtpackage_member.h"

class CMtMsg;

class CMtCallRecordBase : public IMtCallRecord {
 public:
#include "mtapi/gen_CMtCallRecord.inc"

  // The search key of events 6064 and 6065: the answer's text cut to this
  // many bytes, then its zero.
  static constexpr uint32_t kSearchKeyMax = 128;
};

class CMtCallRecord final
    : public mtpkg::CMtPackageMember<CMtCallRecordBase, CmObjectTraits, IID_IMtCallRecord> {};

static_assert(mtpkg::MtGuidSame(IID_IMtCallRecord, kIID_IMtCallRecord), "the public id is the package's");
