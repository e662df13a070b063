#pragma once
// Class and interface ids of the IM package, in the factory's order of
// comparison. IID_IMtApiIF, IID_IMtApi and IID_IMtFSet are the shared ones of
// the object model (mtapi/mtapi_imtobject.h). The package's own ids are
// written down in their stored-bytes form (the 16 bytes as they lie in
// memory); kImIds names each in both text forms (mtpackage_ids.h), checked
// against the constant at compile time.

#include <iterator>

#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_ids.h"

inline constexpr TMtApiGuid CLSID_CMtImApi = mtpkg::MtGuidStored("9f9d52e9-d0ea-7343-b3cc-519ea7b6a98f");
inline constexpr TMtApiGuid CLSID_CMtImFSet = mtpkg::MtGuidStored("e727d486-afad-004c-a7c3-c87515b8a0f7");
inline constexpr TMtApiGuid CLSID_CMtChat = mtpkg::MtGuidStored("54a190f1-29c5-d248-95de-bc58dd5a1319");
inline constexpr TMtApiGuid IID_IMtChat = mtpkg::MtGuidStored("d76c3923-85d1-2046-b270-07c953863a4d");
inline constexpr TMtApiGuid CLSID_CMtFileTransfer = mtpkg::MtGuidStored("f48db231-03be-8e4c-808a-a81c56f635e0");
inline constexpr TMtApiGuid IID_IMtFileTransfer = mtpkg::MtGuidStored("b47704fe-b10a-a04a-80d1-a6ad3a4405e4");

// Every id the package uses, with its two texts.
inline constexpr mtpkg::MtIdRow kImIds[] = {
    MTPKG_MODEL_ID_ROWS,
    {"CLSID_CMtImApi", &CLSID_CMtImApi, "e9529d9f-ead0-4373-b3cc-519ea7b6a98f", "9f9d52e9-d0ea-7343-b3cc-519ea7b6a98f"},
    {"CLSID_CMtImFSet", &CLSID_CMtImFSet, "86d427e7-adaf-4c00-a7c3-c87515b8a0f7", "e727d486-afad-004c-a7c3-c87515b8a0f7"},
    {"CLSID_CMtChat", &CLSID_CMtChat, "f190a154-c529-48d2-95de-bc58dd5a1319", "54a190f1-29c5-d248-95de-bc58dd5a1319"},
    {"IID_IMtChat", &IID_IMtChat, "23396cd7-d185-4620-b270-07c953863a4d", "d76c3923-85d1-2046-b270-07c953863a4d"},
    {"CLSID_CMtFileTransfer", &CLSID_CMtFileTransfer, "31b28df4-be03-4c8e-808a-a81c56f635e0", "f48db231-03be-8e4c-808a-a81c56f635e0"},
    {"IID_IMtFileTransfer", &IID_IMtFileTransfer, "fe0477b4-0ab1-4aa0-80d1-a6ad3a4405e4", "b47704fe-b10a-a04a-80d1-a6ad3a4405e4"},
};
inline constexpr size_t kImIdCount = std::size(kImIds);
static_assert(mtpkg::MtIdRowsHold(kImIds), "every id of kImIds names its constant in both texts");

// The standard form of the package class is another id altogether.
static_assert(!mtpkg::MtGuidSame(mtpkg::MtGuidText("9f9d52e9-d0ea-7343-b3cc-519ea7b6a98f"), CLSID_CMtImApi));
