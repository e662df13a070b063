#pragma once
// Class and interface ids of the data-conference package, in the factory's
// order of comparison. IID_IMtApi and IID_IMtFSet are the shared ones of the
// object model (mtapi/mtapi_imtobject.h). kDcsIds names each id in its
// standard text form and in its stored-bytes form (mtpackage_ids.h); both
// are checked against the constant at compile time.

#include <iterator>

#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_ids.h"

inline constexpr TMtApiGuid CLSID_CMtDcsApi = MtGuid(0x6DF3A26F, 0x4CFF, 0x46F2, 0x8E14, 0x78A3991B7918);
inline constexpr TMtApiGuid CLSID_CMtDcsFSet = MtGuid(0x7051723F, 0xB9F0, 0x4BFD, 0xB013, 0x08B2665CA986);
inline constexpr TMtApiGuid CLSID_CMtDcsCtrl = MtGuid(0x1CDA1D09, 0x1B06, 0x4F6E, 0x9FB4, 0xA124B2465073);
inline constexpr TMtApiGuid IID_IMtDcsCtrl = MtGuid(0xA055CF50, 0x0250, 0x4FE7, 0x8AAB, 0x5AFEB72C910E);

// Every id the package uses, with its two texts.
inline constexpr mtpkg::MtIdRow kDcsIds[] = {
    MTPKG_MODEL_ID_ROWS,
    {"CLSID_CMtDcsApi", &CLSID_CMtDcsApi, "6df3a26f-4cff-46f2-8e14-78a3991b7918", "6fa2f36d-ff4c-f246-8e14-78a3991b7918"},
    {"CLSID_CMtDcsFSet", &CLSID_CMtDcsFSet, "7051723f-b9f0-4bfd-b013-08b2665ca986", "3f725170-f0b9-fd4b-b013-08b2665ca986"},
    {"CLSID_CMtDcsCtrl", &CLSID_CMtDcsCtrl, "1cda1d09-1b06-4f6e-9fb4-a124b2465073", "091dda1c-061b-6e4f-9fb4-a124b2465073"},
    {"IID_IMtDcsCtrl", &IID_IMtDcsCtrl, "a055cf50-0250-4fe7-8aab-5afeb72c910e", "50cf55a0-5002-e74f-8aab-5afeb72c910e"},
};
inline constexpr size_t kDcsIdCount = std::size(kDcsIds);
static_assert(mtpkg::MtIdRowsHold(kDcsIds), "every id of kDcsIds names its constant in both texts");
