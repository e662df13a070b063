/*
 * Fixes the 128-bit ids by which the package's classes and interfaces are asked for, and ties each
 * one to two written spellings. The constants are passed on by address or reference: the factory
 * and member tables in mtvcapi.cpp point at them, and an entry function hands an interface id to
 * MtVcObjRef to pick one object out of a session's set. Being inline, each constant has a single
 * address in the whole program, so pointers to it agree between source files. An id is part of the
 * binary contract with callers, so a change of value here has to reach everyone who holds the old
 * one.
 */
#pragma once
// Class and interface ids of the video-conference package, in the factory's
// order of comparison. IID_IMtApi and IID_IMtFSet are the shared ones of the
// object model (mtapi/mtapi_imtobject.h). kVcIds names each id in its
// standard text form and in its stored-bytes form (mtpackage_ids.h); both
// are checked against the constant at compile time.

#include <iterator>

#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_ids.h"

// The arguments are the five groups of the usual text, the last one 48 bits wide. In the
// stored-bytes text the first three groups are byte-reversed and the last two are not: 0x1E2DCEE7
// becomes e7ce2d1e and 0x3E91 becomes 913e, while 91f4 stays as it is.
inline constexpr TMtApiGuid CLSID_CMtVcApi = MtGuid(0x1E2DCEE7, 0x3E91, 0x4F91, 0x91F4, 0x54B09018C21B);
// Like CLSID_CMtVcApi, this class has no interface id of its own here; the factory table pairs the
// two with IID_IMtFSet and IID_IMtApi.
inline constexpr TMtApiGuid CLSID_CMtVcFSet = MtGuid(0xCCCA270C, 0xEBD5, 0x4EE6, 0xABCB, 0xB2C49C58791D);
// From here on ids come in pairs, a class id to create the object by and an interface id to reach
// it by.
inline constexpr TMtApiGuid CLSID_CMtCamera = MtGuid(0xD7D8CEC5, 0x0BE7, 0x4874, 0xBB37, 0x4683E92D2A9C);
// The last group begins with a zero digit, and both texts in kVcIds keep it: 0ed99f7392d9, twelve
// digits.
inline constexpr TMtApiGuid IID_IMtCamera = MtGuid(0xA8839B65, 0xE333, 0x455F, 0x95F3, 0x0ED99F7392D9);
inline constexpr TMtApiGuid CLSID_CMtMonitor = MtGuid(0x35C7A5F9, 0x1EF5, 0x4CA3, 0x8C87, 0x1E62770E3620);
inline constexpr TMtApiGuid IID_IMtMonitor = MtGuid(0x847F45B7, 0x96DB, 0x49FE, 0xB466, 0x3F6E4DC87775);
inline constexpr TMtApiGuid CLSID_CMtAudio = MtGuid(0x3061DC77, 0x3930, 0x4C48, 0x9F48, 0xBF9760966ED4);
inline constexpr TMtApiGuid IID_IMtAudio = MtGuid(0xBD925922, 0xF546, 0x4137, 0xAA39, 0x2EA105487B9C);
inline constexpr TMtApiGuid CLSID_CMtConf = MtGuid(0x7AE84AAD, 0xEF26, 0x4B40, 0x9EDC, 0x8C4A205706A8);
inline constexpr TMtApiGuid IID_IMtConf = MtGuid(0x83B0E538, 0xC08E, 0x4BF5, 0x97F0, 0x376E6A0D858E);
inline constexpr TMtApiGuid CLSID_CMtRemoteCtrl = MtGuid(0xE222463F, 0xED36, 0x4439, 0x92C4, 0x75A6BFC69098);
inline constexpr TMtApiGuid IID_IMtRemoteCtrl = MtGuid(0x317C50CC, 0x30EC, 0x4392, 0xAE8F, 0xDA93879F8C76);
inline constexpr TMtApiGuid CLSID_CMtVod = MtGuid(0x4C5857F7, 0x1C04, 0x4FF0, 0x85CB, 0xACD5C29988BA);
inline constexpr TMtApiGuid IID_IMtVod = MtGuid(0x2ADADCE5, 0x5508, 0x4BE4, 0x840A, 0x2960C79EA0B5);
inline constexpr TMtApiGuid CLSID_CMtMC = MtGuid(0x855C7F76, 0xF717, 0x4BAD, 0xAE7E, 0xEED1591FAFBD);
inline constexpr TMtApiGuid IID_IMtMc = MtGuid(0x3572FDAF, 0x8F1D, 0x4825, 0x9B50, 0x8718E6F930D8);
inline constexpr TMtApiGuid CLSID_CMtSnapShot = MtGuid(0x8E1DF17E, 0xA2EE, 0x4B51, 0x8E40, 0x185F2075C9FF);
inline constexpr TMtApiGuid IID_IMtSnapShot = MtGuid(0x692101F9, 0x9D5D, 0x41CA, 0xB342, 0xAE2F14C99C64);

// Every id the package uses, with its two texts.
inline constexpr mtpkg::MtIdRow kVcIds[] = {
    MTPKG_MODEL_ID_ROWS,
    {"CLSID_CMtVcApi", &CLSID_CMtVcApi, "1e2dcee7-3e91-4f91-91f4-54b09018c21b", "e7ce2d1e-913e-914f-91f4-54b09018c21b"},
    {"CLSID_CMtVcFSet", &CLSID_CMtVcFSet, "ccca270c-ebd5-4ee6-abcb-b2c49c58791d", "0c27cacc-d5eb-e64e-abcb-b2c49c58791d"},
    {"CLSID_CMtCamera", &CLSID_CMtCamera, "d7d8cec5-0be7-4874-bb37-4683e92d2a9c", "c5ced8d7-e70b-7448-bb37-4683e92d2a9c"},
    {"IID_IMtCamera", &IID_IMtCamera, "a8839b65-e333-455f-95f3-0ed99f7392d9", "659b83a8-33e3-5f45-95f3-0ed99f7392d9"},
    {"CLSID_CMtMonitor", &CLSID_CMtMonitor, "35c7a5f9-1ef5-4ca3-8c87-1e62770e3620", "f9a5c735-f51e-a34c-8c87-1e62770e3620"},
    {"IID_IMtMonitor", &IID_IMtMonitor, "847f45b7-96db-49fe-b466-3f6e4dc87775", "b7457f84-db96-fe49-b466-3f6e4dc87775"},
    {"CLSID_CMtAudio", &CLSID_CMtAudio, "3061dc77-3930-4c48-9f48-bf9760966ed4", "77dc6130-3039-484c-9f48-bf9760966ed4"},
    {"IID_IMtAudio", &IID_IMtAudio, "bd925922-f546-4137-aa39-2ea105487b9c", "225992bd-46f5-3741-aa39-2ea105487b9c"},
    {"CLSID_CMtConf", &CLSID_CMtConf, "7ae84aad-ef26-4b40-9edc-8c4a205706a8", "ad4ae87a-26ef-404b-9edc-8c4a205706a8"},
    {"IID_IMtConf", &IID_IMtConf, "83b0e538-c08e-4bf5-97f0-376e6a0d858e", "38e5b083-8ec0-f54b-97f0-376e6a0d858e"},
    {"CLSID_CMtRemoteCtrl", &CLSID_CMtRemoteCtrl, "e222463f-ed36-4439-92c4-75a6bfc69098", "3f4622e2-36ed-3944-92c4-75a6bfc69098"},
    {"IID_IMtRemoteCtrl", &IID_IMtRemoteCtrl, "317c50cc-30ec-4392-ae8f-da93879f8c76", "cc507c31-ec30-9243-ae8f-da93879f8c76"},
    {"CLSID_CMtVod", &CLSID_CMtVod, "4c5857f7-1c04-4ff0-85cb-acd5c29988ba", "f757584c-041c-f04f-85cb-acd5c29988ba"},
    {"IID_IMtVod", &IID_IMtVod, "2adadce5-5508-4be4-840a-2960c79ea0b5", "e5dcda2a-0855-e44b-840a-2960c79ea0b5"},
    {"CLSID_CMtMC", &CLSID_CMtMC, "855c7f76-f717-4bad-ae7e-eed1591fafbd", "767f5c85-17f7-ad4b-ae7e-eed1591fafbd"},
    {"IID_IMtMc", &IID_IMtMc, "3572fdaf-8f1d-4825-9b50-8718e6f930d8", "affd7235-1d8f-2548-9b50-8718e6f930d8"},
    {"CLSID_CMtSnapShot", &CLSID_CMtSnapShot, "8e1df17e-a2ee-4b51-8e40-185f2075c9ff", "7ef11d8e-eea2-514b-8e40-185f2075c9ff"},
    {"IID_IMtSnapShot", &IID_IMtSnapShot, "692101f9-9d5d-41ca-b342-ae2f14c99c64", "f9012169-5d9d-ca41-b342-ae2f14c99c64"},
};
// Counts the rows brought in by MTPKG_MODEL_ID_ROWS as well as the 18 written out above, so it is
// larger than the number of constants in this header.
inline constexpr size_t kVcIdCount = std::size(kVcIds);
// A digit altered in the constant or in just one of its texts stops the build here. Only ids that
// have a row are compared, so a new constant needs its row to be covered.
static_assert(mtpkg::MtIdRowsHold(kVcIds), "every id of kVcIds names its constant in both texts");
