#pragma once
// Class and interface ids of the contact-manager package, in the factory's
// order of comparison. IID_IMtApiIF, IID_IMtApi and IID_IMtFSet are the
// shared ones of the object model (mtapi/mtapi_imtobject.h). The package's
// ids are written down in the standard GUID text form; kCmIds names each in
// both text forms (mtpackage_ids.h), checked against the constant at compile
// time.

#include <iterator>

#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_ids.h"

inline constexpr TMtApiGuid CLSID_CMtCmApi = mtpkg::MtGuidText("4fa0cb63-e570-4703-9d8a-c68f8f80885f");
inline constexpr TMtApiGuid CLSID_CMtCmFSet = mtpkg::MtGuidText("3e7a6e42-4681-498e-9099-b1b766718bd9");
inline constexpr TMtApiGuid CLSID_CMtLocalContact = mtpkg::MtGuidText("9ff6d778-4eb4-44cc-bce9-c6668a0c79d6");
inline constexpr TMtApiGuid IID_IMtLocalContact = mtpkg::MtGuidText("13caab30-b600-44d9-91c4-b4719ca253ea");
inline constexpr TMtApiGuid CLSID_CMtCallRecord = mtpkg::MtGuidText("2978880b-f703-41bb-b7dc-00a92b1c4172");
inline constexpr TMtApiGuid IID_IMtCallRecord = mtpkg::MtGuidText("0e1afb34-c172-4ec3-96e9-e49f4a222500");
inline constexpr TMtApiGuid CLSID_CMtOrganization = mtpkg::MtGuidText("0f6d92ee-bac8-4285-b9a8-5b6746399733");
inline constexpr TMtApiGuid IID_IMtOrganazation = mtpkg::MtGuidText("1b4777ad-62fe-46c4-ac34-24978e083953");
inline constexpr TMtApiGuid CLSID_CMtOtherContact = mtpkg::MtGuidText("888635e6-1949-42b5-8ec3-41dcee8e96e5");
inline constexpr TMtApiGuid IID_IMtOtherContact = mtpkg::MtGuidText("9d483a2a-3ca5-42ab-a248-0f954bc1e29c");

// The generated halves of the local-contact and call-record objects
// (CMtLocalContactBase, CMtCallRecordBase) are reached by the interface ids
// of their public interfaces.
inline constexpr const TMtApiGuid& IID_CMtLocalContactBase = IID_IMtLocalContact;
inline constexpr const TMtApiGuid& IID_CMtCallRecordBase = IID_IMtCallRecord;

// Every id the package uses, with its two texts.
inline constexpr mtpkg::MtIdRow kCmIds[] = {
    MTPKG_MODEL_ID_ROWS,
    {"CLSID_CMtCmApi", &CLSID_CMtCmApi, "4fa0cb63-e570-4703-9d8a-c68f8f80885f", "63cba04f-70e5-0347-9d8a-c68f8f80885f"},
    {"CLSID_CMtCmFSet", &CLSID_CMtCmFSet, "3e7a6e42-4681-498e-9099-b1b766718bd9", "426e7a3e-8146-8e49-9099-b1b766718bd9"},
    {"CLSID_CMtLocalContact", &CLSID_CMtLocalContact, "9ff6d778-4eb4-44cc-bce9-c6668a0c79d6",
     "78d7f69f-b44e-cc44-bce9-c6668a0c79d6"},
    {"IID_IMtLocalContact", &IID_IMtLocalContact, "13caab30-b600-44d9-91c4-b4719ca253ea",
     "30abca13-00b6-d944-91c4-b4719ca253ea"},
    {"CLSID_CMtCallRecord", &CLSID_CMtCallRecord, "2978880b-f703-41bb-b7dc-00a92b1c4172",
     "0b887829-03f7-bb41-b7dc-00a92b1c4172"},
    {"IID_IMtCallRecord", &IID_IMtCallRecord, "0e1afb34-c172-4ec3-96e9-e49f4a222500",
     "34fb1a0e-72c1-c34e-96e9-e49f4a222500"},
    {"CLSID_CMtOrganization", &CLSID_CMtOrganization, "0f6d92ee-bac8-4285-b9a8-5b6746399733",
     "ee926d0f-c8ba-8542-b9a8-5b6746399733"},
    {"IID_IMtOrganazation", &IID_IMtOrganazation, "1b4777ad-62fe-46c4-ac34-24978e083953",
     "ad77471b-fe62-c446-ac34-24978e083953"},
    {"CLSID_CMtOtherContact", &CLSID_CMtOtherContact, "888635e6-1949-42b5-8ec3-41dcee8e96e5",
     "e6358688-4919-b542-8ec3-41dcee8e96e5"},
    {"IID_IMtOtherContact", &IID_IMtOtherContact, "9d483a2a-3ca5-42ab-a248-0f954bc1e29c",
     "2a3a489d-a53c-ab42-a248-0f954bc1e29c"},
};
inline constexpr size_t kCmIdCount = std::size(kCmIds);
static_assert(mtpkg::MtIdRowsHold(kCmIds), "every id of kCmIds names its constant in both texts");
