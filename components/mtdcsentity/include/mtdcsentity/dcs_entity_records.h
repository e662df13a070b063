#pragma once
// The readers of one operation object (the JSON of a drawn entity on the
// conference session, or of one element of a board's element file) into the
// operation's schema record, one per record type.
//
// Members that are missing, null or do not convert (a text where a number is
// read, a number outside the 32-bit range, a negative "rgb", an object where
// a list is) read as their defaults: 0, the empty text, false, no entries.
// Unsigned members other than "rgb" are read as signed 32-bit numbers (a
// value of 2^31 or more reads as 0). Lists keep every entry present; the
// client API's records clip them when they convert.

#include "mtdcsentity/dcs_entity.h"

namespace mt {
class TString;
class TDCSWbLineOperInfo;
class TDCSWbCircleOperInfo;
class TDCSWbRectangleOperInfo;
class TDCSWbPencilOperInfo;
class TDCSWbColorPenOperInfo;
class TDCSWbImageOperInfo;
class TDCSWbAddSubPageInfo;
class TDCSWbEraseOperInfo;
class TDCSWbZoomInfo;
class TDCSWbTabPageIdInfo;
class TDCSScrollScreenInfo;
class TDCSWbDisPlayInfo;
class TDCSWbReginEraseOperInfo;
class TDCSWbInsertPicOperInfo;
class TDCSWbPitchPicOperInfo;
class TDCSWbDelPicOperInfo;
}  // namespace mt

namespace mtdcsentity {

// Most matrix values a record is read with (the client API's records hold 10).
inline constexpr int kEntityMaxMatrixSlots = 10;

void ReadLineOperInfo(const Json::Value& entity, mt::TDCSWbLineOperInfo* info);            // 0
void ReadCircleOperInfo(const Json::Value& entity, mt::TDCSWbCircleOperInfo* info);        // 1
void ReadRectangleOperInfo(const Json::Value& entity, mt::TDCSWbRectangleOperInfo* info);  // 2
void ReadPencilOperInfo(const Json::Value& entity, mt::TDCSWbPencilOperInfo* info);        // 3
void ReadColorPenOperInfo(const Json::Value& entity, mt::TDCSWbColorPenOperInfo* info);    // 4
// 5; an image state outside 0..6 reads as emImageStateInit.
void ReadImageOperInfo(const Json::Value& entity, mt::TDCSWbImageOperInfo* info);
void ReadAddSubPageInfo(const Json::Value& entity, mt::TDCSWbAddSubPageInfo* info);  // 6
void ReadEraseOperInfo(const Json::Value& entity, mt::TDCSWbEraseOperInfo* info);    // 7
void ReadZoomInfo(const Json::Value& entity, mt::TDCSWbZoomInfo* info);              // 8
void ReadTabPageIdInfo(const Json::Value& entity, mt::TDCSWbTabPageIdInfo* info);    // 9, 10
void ReadRotateTabId(const Json::Value& entity, mt::TString* tabId);                 // 11, 12: "tabid"
void ReadScrollScreenInfo(const Json::Value& entity, mt::TDCSScrollScreenInfo* info);  // 14
// 15, 16: rules.matrixSlots values (clamped to 0..kEntityMaxMatrixSlots),
// entries 0.. of "matrixvalue", a missing one empty.
void ReadDisPlayInfo(const Json::Value& entity, const EntityReadRules& rules, mt::TDCSWbDisPlayInfo* info);
// 17. The created graphs' from-flag is "fromKelto", or "fromQ4R7" when the
// entity header has no "fromKelto".
void ReadReginEraseOperInfo(const Json::Value& entity, mt::TDCSWbReginEraseOperInfo* info);
void ReadInsertPicOperInfo(const Json::Value& entity, const EntityReadRules& rules,
                           mt::TDCSWbInsertPicOperInfo* info);  // 18
// 19, 20, 21: one graph per entry of "graphsarray" ("graphscount" is not read).
void ReadPitchPicOperInfo(const Json::Value& entity, const EntityReadRules& rules, mt::TDCSWbPitchPicOperInfo* info);
// 22: the ids of "graphsarray" as rules.delIdsPresentOnly says.
void ReadDelPicOperInfo(const Json::Value& entity, const EntityReadRules& rules, mt::TDCSWbDelPicOperInfo* info);

}  // namespace mtdcsentity
