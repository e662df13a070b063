// The payload lengths of the meeting-control object's result rows (the
// routine behind them is the packages' shared one, common/mtresult_rows.cpp).

#include <cstddef>

#include "mtapi/mtapi_structs.h"
#include "mtapi_result_rows.h"

// The payload lengths the desktop's meeting-management adapter reads.
static_assert(sizeof(TRestErrorInfo_Api) == 292);
// The 292 bytes of the error plus a 4-byte key. A field added to either struct stops the build
// here, before the adapter can read a payload of another length.
static_assert(sizeof(TMgErrKeyPair_Api) == 296);
static_assert(sizeof(TGetNotifyById_Api) == 456);
static_assert(sizeof(TMTCommonTemplatesList_Api) == 1428);
static_assert(sizeof(TMTCommonTemplate_Api) == 952);
static_assert(sizeof(RestConfInfo_Api) == 66);
static_assert(sizeof(TMTAPIVersionInfo_Api) == 56);
static_assert(sizeof(TMTVConfResult_Api) == 140);
static_assert(sizeof(TMTInstantConferenceList_Api) == 3320);
static_assert(sizeof(TMTConfInfoById_Api) == 8900024);
// Close to 9 MB, which is why such structs are allocated on the heap by the handlers and not
// declared as locals.
static_assert(sizeof(TMTPerTemplateInfo_Api) == 8956716);
static_assert(sizeof(TMTBookConferenceInfo_Api) == 1306728);
static_assert(sizeof(TMTPeronalTemplate_Api) == 1419068);
static_assert(sizeof(TMTGetPerVMPInfo_Api) == 1184192);
static_assert(sizeof(TMTVConfList_Api) == 260904);
static_assert(sizeof(TMTConferenceInfo_Api) == 262776);
static_assert(sizeof(TMTMeetingLists_Api) == 222008);
static_assert(sizeof(TCreateAliConfRst_Api) == 80);
static_assert(sizeof(CreateTerFeedbackResult_Api) == 8);
static_assert(sizeof(TConfE164TemplateId) == 162);
static_assert(sizeof(TMTTemplateList_Api) == 4904);
static_assert(sizeof(TMTTemplateInfo_Api) == 11368);
static_assert(sizeof(TMTRoomIDs_Api) == 4004);
// The size check alone would not notice the key moved in front of the error, since the total would
// still be 296; this one fixes its place.
static_assert(offsetof(TMgErrKeyPair_Api, dwKey) == 292, "the key follows the error");
