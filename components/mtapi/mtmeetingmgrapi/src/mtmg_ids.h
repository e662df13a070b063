#pragma once
// Class and interface ids of the meeting-manager package, in the factory's
// order of comparison. IID_IMtApi and IID_IMtFSet are the shared ones of the
// object model (mtapi/mtapi_imtobject.h). kMgIds names each id in its
// standard text form and in its stored-bytes form (mtpackage_ids.h); both
// are checked against the constant at compile time.

#include <iterator>

#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_ids.h"

inline constexpr TMtApiGuid CLSID_CMtMgApi = MtGuid(0x56560D5A, 0xC239, 0x4383, 0xBEF0, 0x91C62200A13D);
inline constexpr TMtApiGuid CLSID_CMtMgFSet = MtGuid(0xCE192EFA, 0x4E8F, 0x4452, 0xABC4, 0x6A07B5A3ECED);
inline constexpr TMtApiGuid CLSID_CMtMeetingCtrl = MtGuid(0x616DD671, 0xBC5C, 0x48A6, 0x8D94, 0xBD90FBEFF76C);
inline constexpr TMtApiGuid IID_IMtMeetingCtrl = MtGuid(0xDF651724, 0x31FA, 0x4B1B, 0x9C20, 0x3C0BFFF7551D);

// Every id the package uses, with its two texts.
inline constexpr mtpkg::MtIdRow kMgIds[] = {
    MTPKG_MODEL_ID_ROWS,
    {"CLSID_CMtMgApi", &CLSID_CMtMgApi, "56560d5a-c239-4383-bef0-91c62200a13d", "5a0d5656-39c2-8343-bef0-91c62200a13d"},
    {"CLSID_CMtMgFSet", &CLSID_CMtMgFSet, "ce192efa-4e8f-4452-abc4-6a07b5a3eced", "fa2e19ce-8f4e-5244-abc4-6a07b5a3eced"},
    {"CLSID_CMtMeetingCtrl", &CLSID_CMtMeetingCtrl, "616dd671-bc5c-48a6-8d94-bd90fbeff76c", "71d66d61-5cbc-a648-8d94-bd90fbeff76c"},
    {"IID_IMtMeetingCtrl", &IID_IMtMeetingCtrl, "df651724-31fa-4b1b-9c20-3c0bfff7551d", "241765df-fa31-1b4b-9c20-3c0bfff7551d"},
};
inline constexpr size_t kMgIdCount = std::size(kMgIds);
static_assert(mtpkg::MtIdRowsHold(kMgIds), "every id of kMgIds names its constant in both texts");
