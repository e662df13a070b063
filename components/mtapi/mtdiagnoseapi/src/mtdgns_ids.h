#pragma once
// The diagnose package's ids, in the factory's order of comparison, each
// named in its standard text form and in its stored-bytes form
// (mtpackage_ids.h); both are checked against the constant at compile time.
// IID_IMtApiIF, IID_IMtApi and IID_IMtFSet are the shared ones of the object
// model (mtapi/mtapi_imtobject.h).

#include <iterator>

#include "mtapi/mtapi_diagnose_ids.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_ids.h"

inline constexpr mtpkg::MtIdRow kDgnsIds[] = {
    MTPKG_MODEL_ID_ROWS,
    {"CLSID_CMtDiagnoseApi", &CLSID_CMtDiagnoseApi, "1743dd81-8884-4806-9b0c-79d34f935baa", "81dd4317-8488-0648-9b0c-79d34f935baa"},
    {"CLSID_CMtDiagnoseFSet", &CLSID_CMtDiagnoseFSet, "f734f71c-77dc-4d18-8111-21ef72efa369", "1cf734f7-dc77-184d-8111-21ef72efa369"},
    {"CLSID_CMtCallInfo", &CLSID_CMtCallInfo, "e498554a-653a-405d-b10c-67ee8944b656", "4a5598e4-3a65-5d40-b10c-67ee8944b656"},
    {"IID_IMtCallInfo", &IID_IMtCallInfo, "4ef14fb1-d791-41db-a486-fc7babef9e4e", "b14ff14e-91d7-db41-a486-fc7babef9e4e"},
    {"CLSID_CMtDeviceInfo", &CLSID_CMtDeviceInfo, "21c2c6c0-2ddf-4323-9fe5-637eea0ce146", "c0c6c221-df2d-2343-9fe5-637eea0ce146"},
    {"IID_IMtDeviceInfo", &IID_IMtDeviceInfo, "770da0a5-0d9c-4093-ac5c-12ac6b37e2a1", "a5a00d77-9c0d-9340-ac5c-12ac6b37e2a1"},
    {"CLSID_CMtServerInfo", &CLSID_CMtServerInfo, "aa4eefb2-0bf9-4380-b356-8ac12c8ee569", "b2ef4eaa-f90b-8043-b356-8ac12c8ee569"},
    {"IID_IMtServerInfo", &IID_IMtServerInfo, "7f33777f-fb06-4839-ac9b-3affdb7ecd91", "7f77337f-06fb-3948-ac9b-3affdb7ecd91"},
    {"CLSID_CMtTerminalInfo", &CLSID_CMtTerminalInfo, "fc28a6dc-aac7-4f62-b0a1-8940e6b29267", "dca628fc-c7aa-624f-b0a1-8940e6b29267"},
    {"IID_IMtTerminalInfo", &IID_IMtTerminalInfo, "3d9e00fd-82a4-4b7b-bbe7-eb466489e6e1", "fd009e3d-a482-7b4b-bbe7-eb466489e6e1"},
    {"CLSID_CMtDetect", &CLSID_CMtDetect, "f6687c2f-6afe-462b-a8c8-a9e8a0c5935d", "2f7c68f6-fe6a-2b46-a8c8-a9e8a0c5935d"},
    {"IID_IMtDetect", &IID_IMtDetect, "88d44735-d580-42fd-bf62-7324a2d8544d", "3547d488-80d5-fd42-bf62-7324a2d8544d"},
};
inline constexpr size_t kDgnsIdCount = std::size(kDgnsIds);
static_assert(mtpkg::MtIdRowsHold(kDgnsIds), "every id of kDgnsIds names its constant in both texts");
