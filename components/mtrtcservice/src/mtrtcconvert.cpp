// Conversions of the RTC service: code tables, labels and addresses, stream
// and terminal entries, the call and register records, and the JSON texts of
// "custom_msg". Plain functions without state, run on the service's task.

#include "mtrtcconvert.h"

#include <arpa/inet.h>
#include <json/json.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "enum.pb.h"
#include "jsonread/json_read.h"
#include "enum1.pb.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtrtccommon.h"
#include "mtutils/mtcrypto.h"
#include "mtutils/mtutils.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

// ---------------------------------------------------------------- small helpers

// The member key of an object, or null (missing key or not an object).
const Json::Value* ConvertMember(const Json::Value& obj, const char* key) {
  // JsonCpp's find accepts only objects and null values, so other types are turned away first.
  // That lets callers look up a key in a value of unknown type, such as a "label" that turns out
  // to be a string.
  if (!obj.isObject()) return nullptr;
  // The result points into obj, so it is valid only while obj lives and the member is not removed.
  return obj.find(key, key + std::strlen(key));
}

// JsonCpp judges by value and range, not by spelling: 5.0 counts as an integer, 4294967295 only as
// an unsigned one, 4294967296 as neither. Booleans do not count.
bool ConvertIsInteger(const Json::Value& v) { return v.isInt() || v.isUInt(); }

// An integer member as 32 bits (a negative value wraps as the C cast does).
bool ConvertGetU32(const Json::Value& obj, const char* key, uint32_t& out) {
  const Json::Value* v = ConvertMember(obj, key);
  // On a miss out keeps its value. Callers rely on this: they preset a default or carry the last
  // value on, and then ignore the result.
  if (v == nullptr || !ConvertIsInteger(*v)) return false;
  // The unsigned test comes first so that 2147483648 to 4294967295 keep their value; only negative
  // numbers reach the cast, where -1 becomes 4294967295.
  out = v->isUInt() ? v->asUInt() : static_cast<uint32_t>(v->asInt());
  return true;
}

bool ConvertGetString(const Json::Value& obj, const char* key, std::string& out) {
  const Json::Value* v = ConvertMember(obj, key);
  // An empty string is a hit and overwrites out; a missing key or another type leaves out as it
  // was.
  if (v == nullptr || !v->isString()) return false;
  out = v->asString();
  return true;
}

bool ConvertGetBool(const Json::Value& obj, const char* key, bool& out) {
  const Json::Value* v = ConvertMember(obj, key);
  // Only JSON true and false are taken; the numbers 1 and 0 are a miss and leave out unchanged.
  if (v == nullptr || !v->isBool()) return false;
  out = v->asBool();
  return true;
}

// Writes the object into the record (kind and text). False, with the text
// left empty, when the text does not stay below the record's field size.
bool ConvertWriteRecord(TRtcTypeValue& rec, uint32_t kind, const Json::Value& root) {
  // The kind is written before the length is known, so it stays in the record even when the text
  // is refused below.
  RtcSetField(rec.m_achType, RtcCustomKindName(kind));
  // StyledWriter indents and breaks lines, and this white space counts towards the field size
  // checked next.
  Json::StyledWriter writer;
  const std::string text = writer.write(root);
  // A text exactly as long as the field is refused too, because the terminating zero needs one
  // byte.
  if (text.size() >= sizeof(rec.m_achValue)) {
    std::memset(rec.m_achValue, 0, sizeof(rec.m_achValue));
    MT_LOG_ERROR(kMdlMtRtcSer, "[RtcBuildCustomMsg] json text too long: len=%zu, max=%zu", text.size(),
                 sizeof(rec.m_achValue) - 1);
    return false;
  }
  RtcSetField(rec.m_achValue, text);
  return true;
}

// "type", "id" 1 and "conf_164" of a request.
Json::Value ConvertRequestHead(uint32_t reqCode, const std::string& e164) {
  Json::Value root(Json::objectValue);
  // A request code without a row in kConvertRequestNames gives an empty "type"; the head is built
  // all the same.
  root["type"] = RtcCustomReqName(reqCode);
  root["id"] = Json::Int(1);
  root["conf_164"] = e164;
  return root;
}

// The 4 or 16 address bytes of an IPv4 or IPv6 text (family 1 or 5, port
// 0). False, the record untouched, for any other text.
bool ConvertParseIpText(const std::string& text, tagPFC_IPADDR& out) {
  // Parsing goes into a zeroed scratch record: a failed parse cannot disturb out, and an IPv4
  // address, which fills 4 of the 16 bytes, leaves the other 12 zero.
  tagPFC_IPADDR addr{};
  if (inet_pton(AF_INET, text.c_str(), addr.abyAddr) == 1) {
    addr.nFamily = kRtcAddrFamilyV4;
  } else if (inet_pton(AF_INET6, text.c_str(), addr.abyAddr) == 1) {
    addr.nFamily = kRtcAddrFamilyV6;
  } else {
    return false;
  }
  out = addr;
  return true;
}

std::string ConvertIpv6Text(const uint8_t (&bytes)[16]) {
  // INET6_ADDRSTRLEN already includes the terminating zero. If inet_ntop fails, the caller gets an
  // empty string.
  char text[INET6_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET6, bytes, text, sizeof text) == nullptr) return {};
  return text;
}

uint32_t ConvertIpv4Value(const uint8_t (&bytes)[16]) {
  uint32_t ip = 0;  // network order: the address bytes in memory order
  std::memcpy(&ip, bytes, sizeof ip);
  return ip;
}

// The first alias of a type in the list ("" when there is none).
std::string ConvertAliasOf(const mt::TRpMtAlias& list, mt::EmMtAliasType type) {
  // Later aliases of the same type are ignored, so the order of the list decides which one ends up
  // in a record.
  for (const auto& a : list.alias())
    if (a.type() == type) return a.alias();
  return {};
}

// The vendor block of the records this service sends: vendor 2, the product
// id of the terminal model and the terminal's software version.
void ConvertOwnVendor(TRtcVendorData& vendor) {
  vendor.m_emVendorId = emRtcVendorQuor;
  std::string product;
  std::string versionId;
  GetProductIdAndVersionId(product, versionId);
  RtcSetField(vendor.m_achProduct, product);
  mt::TTerminalInfo info;
  // When the terminal information cannot be read, the version field stays as the caller left it.
  // Both callers reset their record first, so nothing from an earlier use shows through.
  if (mtDscGetData("emMt_Rt_TerlInfo", &info) == 0) RtcSetField(vendor.m_achVersion, info.software_ver());
}

// ---------------------------------------------------------------- tables

struct ConvertTextCode {
  const char* text;
  uint32_t code;
};

// Searched in both directions, by code for sending and by text for receiving, so texts and codes
// must each stay unique.
constexpr ConvertTextCode kConvertCustomKinds[] = {
    {"Transparent_channel_msg", kRtcCustomTransparent},
    {"confinfo_subscribe", kRtcCustomConfInfoSub},
};

constexpr ConvertTextCode kConvertRequestNames[] = {
    {"ModWatermarkReq", kRtcReqModWatermark},
    {"ModConfMutReq", kRtcReqModConfMut},
    {"ConfStatusReq", kRtcReqConfStatus},
    {"GetRangeTerlistReq", kRtcReqGetRangeTer},
    {"GetMtlistStatusReq", kRtcReqGetMtlistStatus},
};

// Two texts share kRtcRspModConfMut, so a pushed "PushSubscribeDate" is handled like the answer
// "ModConfMutRsp". This works because the table is searched by text only; a search by code would
// find just the first of the two.
constexpr ConvertTextCode kConvertReceivedTypes[] = {
    {"ModWatermarkRsp", kRtcRspModWatermark},
    {"ErrorSubscribe", kRtcRspErrorSubscribe},
    {"ModConfMutRsp", kRtcRspModConfMut},
    {"PushSubscribeDate", kRtcRspModConfMut},
    {"ConfStatusRsp", kRtcRspConfStatus},
    {"GetRangeTerlistRsp", kRtcRspGetRangeTer},
    {"GetMtlistStatusRsp", kRtcRspGetMtlistStatus},
};

template <size_t N>
const char* ConvertTextOf(const ConvertTextCode (&rows)[N], uint32_t code) {
  // The first row with the code wins. The result is a string constant, or "" for an unknown code,
  // so callers need no null check and never free it.
  for (const auto& r : rows)
    if (r.code == code) return r.text;
  return "";
}

template <size_t N>
bool ConvertCodeOf(const ConvertTextCode (&rows)[N], std::string_view text, uint32_t& code) {
  // The comparison is exact, including upper and lower case. Without a match code is not written,
  // so the caller's preset stands.
  for (const auto& r : rows) {
    if (text == r.text) {
      code = r.code;
      return true;
    }
  }
  return false;
}

// Adapter resolution code of EmMtResolution 0..59, in enumerator order.
constexpr uint8_t kConvertResToCode[] = {
    12, 1,  2,  3,  4,  5,  6,  7,  45, 8,   // 0-9
    9,  10, 11, 24, 45, 45, 14, 15, 16, 17,  // 10-19
    18, 18, 19, 22, 23, 45, 45, 45, 45, 45,  // 20-29
    45, 45, 45, 45, 45, 45, 45, 45, 21, 45,  // 30-39
    45, 45, 45, 20, 25, 45, 26, 45, 45, 45,  // 40-49
    45, 33, 34, 35, 36, 43, 41, 42, 40, 44,  // 50-59
};
// RtcResToCode uses the enumerator value as the index, so a missing or extra entry would shift the
// codes after it. The check catches a wrong count, not a wrong order.
static_assert(std::size(kConvertResToCode) == 60);
// Also fills the table's unused places. Code 45 lies outside kConvertCodeToRes, so a resolution
// sent as 45 comes back as no resolution.
constexpr uint32_t kConvertResCodeOther = 45;

// EmMtResolution of the adapter's resolution code 1..44, in code order; 100
// is no resolution.
constexpr uint8_t kConvertCodeToRes[] = {
    1,   2,   3,   4,   5,   6,   7,   9,   10,  11,   // 1-10
    12,  0,   100, 16,  17,  18,  19,  21,  22,  43,   // 11-20
    38,  23,  24,  13,  44,  46,  100, 100, 100, 100,  // 21-30
    100, 100, 51,  52,  53,  54,  100, 100, 100, 58,   // 31-40
    56,  57,  55,  59,                                 // 41-44
};
// The index is the code less one: code 12 reads entry 11, which is resolution 0. The two tables
// are not exact inverses, as resolutions 20 and 21 both become code 18, and 18 comes back as 21.
static_assert(std::size(kConvertCodeToRes) == 44);
// The 100 in the table has to equal this enumerator, because RtcStreamDescToStream recognises an
// unmapped code by comparing with this constant.
constexpr uint32_t kConvertNoRes = mt::emMtVResEnd;

// EmMtType of a terminal entry's subtype 0..7: 0, 10, 10, 0, 3, 4, 1, 2.
constexpr uint8_t kConvertSubtypeToType[] = {
    mt::EmMt_Type_Mt,   mt::EmMt_Type_Other, mt::EmMt_Type_Other, mt::EmMt_Type_Mt,
    mt::EmMt_Type_MMCU, mt::EmMt_Type_SMCU,  mt::EmMt_Type_PHONE, mt::EmMt_Type_SATD,
};

// Terminal model codes of the status records and the models they stand for.
struct ConvertModelRow {
  uint32_t code;
  mt::EmMtModel model;
};
// Searched by code and by model, and the first match wins, so a second row for the same code or
// model would be ignored in that direction.
constexpr ConvertModelRow kConvertModels[] = {
    {160, mt::emOrbRtcAndroid},
    {161, mt::emOrbRtcIos},
    {162, mt::emOrbRtcMacOs},
    {163, mt::emOrbRtcWindows},
    {164, mt::emOrbSinOs},
    {165, mt::emOrbWindows},
    {166, mt::emLumalinkRtcAndroid},
    {167, mt::emLumalinkRtcIos},
    {168, mt::emLumalinkRtcMacOs},
    {169, mt::emLumalinkRtcWindows},
    {170, mt::emOrbRtcSinoOs},
    {171, mt::emCvForRtcAndroidMobile},
    {172, mt::emCvForRtcIosMobile},
    {173, mt::emCvForRtcMacOS_pc},
    {174, mt::emCvforRtcWindows_pc},
    {175, mt::emOrbRtcSinoOs_x86},
    {176, mt::emOrbRtcSinoOs_arm},
};
// This is also the code of emOrbWindows, so a model without a row is read back as emOrbWindows by
// RtcModelCodeToModel.
constexpr uint32_t kConvertModelCodeOther = 165;

// Adapter disconnect reasons and the EmMtCallDisReason each stands for.
struct ConvertReasonRow {
  uint32_t adapter;
  mt::EmMtCallDisReason reason;
};
// Several adapter codes may share one reason, for example 4, 9, 10, 13, 116 and 117 for
// unreachable. The table is searched by adapter code only; the way back has its own table,
// kConvertDisToAdpReason.
constexpr ConvertReasonRow kConvertDisReasons[] = {
    {1, mt::emDisconnect_Busy},
    {2, mt::emDisconnect_Normal},
    {8, mt::emDisconnect_Normal},
    {3, mt::emDisconnect_Rejected},
    {17, mt::emDisconnect_Rejected},
    {4, mt::emDisconnect_Unreachable},
    {9, mt::emDisconnect_Unreachable},
    {10, mt::emDisconnect_Unreachable},
    {13, mt::emDisconnect_Unreachable},
    {116, mt::emDisconnect_Unreachable},
    {117, mt::emDisconnect_Unreachable},
    {5, mt::emDisconnect_Local},
    {7, mt::emDisconnect_Local},
    {14, mt::emDisconnect_Local},
    {11, mt::emDisconnect_ConfRelease},
    {12, mt::emDisconnect_ElseWhereConf},
    {19, mt::emDisconnect_ElseWhereConf},
    {15, mt::emDisConnect_CallNumExceed},
    {18, mt::emDisconnect_Nomediaresource},
    {20, mt::emDisconnect_MultiDeviceJoinConf},
    {21, mt::emDisconnect_ConfOpenModeClose},
    {22, mt::emDisconnect_ConfNotExist},
    {23, mt::emDisconnect_RoleChange},
    {24, mt::emDisconnect_PriorConfForceCall},
    {25, mt::emDisConnect_ChannelNoAuth},
    {26, mt::emDisconnect_CallProNotMatchConf},
    {31, mt::emDisconnect_NotSupportQuantum},
    {32, mt::emDisconnect_PrivateMeetingNotStarted},
    {100, mt::emDisconnect_REASON_REMOTERECONNECT},
    {101, mt::emDisconnect_EncrypeErr},
    {102, mt::emDisconnect_AdaptiveBusy},
    {103, mt::emDisconnect_MccDrop},
    {104, mt::emDisconnect_ChairDrop},
    {105, mt::emDisconnect_MMcuDrop},
    {106, mt::emDisconnect_ConfAutoRelease},
    {107, mt::emDisconnect_ConfAutoRelease},
    {108, mt::emDisconnect_ConfAutoRelease},
    {111, mt::emDisconnect_PeerNoDisturb},
    {112, mt::emDisConnect_SecLoadCertFailed},
    {113, mt::emDisConnect_AuthenticationErr},
};
// Serves as the fallback for adapter reasons and for invitation reasons alike.
constexpr uint32_t kConvertDisReasonOther = mt::emDisconnect_Unknown;

// Adapter hang-up reason of EmMtCallDisReason 0..66, in enumerator order.
constexpr uint8_t kConvertDisToAdpReason[] = {
    1,   2,  3,   4,   5,   6,   6,   102, 6,   6,    // 0-9
    6,   6,  6,   6,   6,   6,   6,   6,   6,   6,    // 10-19
    4,   4,  109, 6,   6,   101, 30,  103, 104, 105,  // 20-29
    11,  6,  111, 6,   6,   6,   6,   6,   100, 15,   // 30-39
    27,  6,  6,   6,   6,   6,   112, 6,   113, 6,    // 40-49
    6,   6,  6,   6,   6,   25,  6,   29,  6,   6,    // 50-59
    6,   6,  6,   6,   24,  26,  28,                  // 60-66
};
// The entries are found by position, so a change to the numbering of EmMtCallDisReason has to be
// followed in the table; this check sees only the count.
static_assert(std::size(kConvertDisToAdpReason) == 67);
// Also the table's filler. Code 6 has no row in kConvertDisReasons, so a reason sent as 6 is read
// back as emDisconnect_Unknown.
constexpr uint32_t kConvertAdpReasonOther = 6;

// EmMtCallDisReason of the invitation failure reasons 1..36, in order.
constexpr uint8_t kConvertInviteReasons[] = {
    3,  3,  0,  1,  4,  3,  4,  5,  5,  5,   // 1-10
    5,  5,  5,  20, 5,  22, 23, 24, 25, 23,  // 11-20
    25, 27, 28, 29, 30, 32, 33, 7,  5,  5,   // 21-30
    5,  36, 36, 5,  40, 31,                  // 31-36
};
// The entries are plain numbers of EmMtCallDisReason, not enumerator names, so renumbering that
// enum would change their meaning without a compile error.
static_assert(std::size(kConvertInviteReasons) == 36);

// Registration results and the EmRegFailedReason each stands for.
struct ConvertRegResultRow {
  uint32_t result;
  mt::EmRegFailedReason reason;
};
constexpr ConvertRegResultRow kConvertRegResults[] = {
    {2, mt::emRtcRegistrarUnReachable},
    {3, mt::emRtcNetworkBroken},
    {101, mt::emRtcNeedAuth},
    {102, mt::emRtcAuthTypeError},
    {103, mt::emRtcAuthFailed},
    {104, mt::emRtcDuplicated},
    {105, mt::emRtcNotAllowed},
};

// Flags of a stream entry by media type 1..7.
enum class ConvertLayers { kNone, kVideo, kDual };
struct ConvertStreamFlags {
  // The key of the row; RtcStreamDescToStream compares it with the entry's m_emMediaType.
  int32_t mediaType;
  bool isAudio;
  bool isAss;
  bool isMix;
  bool isMt;
  bool isConfVmp;
  // Chooses the capability array that supplies the simcast layers: kVideo takes m_atVideo, kDual
  // takes m_atDualVideo, and kNone adds no layers.
  ConvertLayers layers;
};
constexpr ConvertStreamFlags kConvertStreamFlags[] = {
    {emRtcMediaAudio, true, false, false, true, false, ConvertLayers::kNone},
    {emRtcMediaVideo, false, false, false, true, false, ConvertLayers::kVideo},
    {emRtcMediaMixAudio, true, false, true, true, false, ConvertLayers::kNone},
    {emRtcMediaDualVideo, false, true, false, true, false, ConvertLayers::kDual},
    {emRtcMediaConfAudio, true, false, false, false, false, ConvertLayers::kNone},
    {emRtcMediaConfVideo, false, false, false, false, false, ConvertLayers::kVideo},
    {emRtcMediaConfVmp, false, false, false, false, true, ConvertLayers::kVideo},
};

// ---------------------------------------------------------------- compressed terminal lists

constexpr size_t kConvertListBufSize = 24577;                 // decoded bytes and inflated text, each
constexpr size_t kConvertInflateMax = kConvertListBufSize - 1;  // the text keeps its terminating zero

// The bytes that mtBase64Decode writes for a text: every 4 alphabet
// characters give 3 bytes, a final group of 2 or 3 gives 1 or 2.
size_t ConvertBase64DecodedSize(const std::string& text) {
  size_t chars = 0;
  for (char c : text)
    if (mtIsBase64Char(c) != 0) ++chars;
  // Multiplying before dividing keeps the partial group: 6 characters give 18 / 4 = 4 bytes (3 +
  // 1) and 7 give 21 / 4 = 5 (3 + 2). Dividing first would give 3 for both, and the size check
  // built on this would come out too low.
  return chars * 3 / 4;
}

// One item of "terminfo" into a terminal entry.
void ConvertReadTermItem(const Json::Value& item, TRtcTermInfo& entry) {
  // Each field of the entry is written only when its key is present with the right type, so the
  // entry must arrive in its reset state; RtcReadCompressedTerLists clears both lists before it
  // fills them.
  if (const Json::Value* label = ConvertMember(item, "label"); label != nullptr) {
    uint32_t v = 0;
    // Numbers are cut to 16 bits, so 65537 becomes 1.
    if (ConvertGetU32(*label, "mcu", v)) entry.m_tLabel.m_wMcuNo = static_cast<uint16_t>(v);
    if (ConvertGetU32(*label, "mt", v)) entry.m_tLabel.m_wMtNo = static_cast<uint16_t>(v);
  }
  std::string text;
  if (ConvertGetString(item, "displayname", text)) RtcSetField(entry.m_achAlias, text);
  if (ConvertGetString(item, "e164", text)) RtcSetField(entry.m_achE164, text);
  (void)ConvertGetU32(item, "ssrc", entry.m_dwSSRC);
  // "mtcsrc" comes after "ssrc" so that it can override it. An empty text is passed over without a
  // warning.
  if (ConvertGetString(item, "mtcsrc", text) && !text.empty()) {
    // Only a whole decimal number that fits 32 bits replaces "ssrc".
    errno = 0;
    char* end = nullptr;
    // strtoull also accepts leading blanks and a sign, and would turn "-1" into a huge number. The
    // digits test below excludes those forms.
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    const bool digits = text.find_first_not_of("0123456789") == std::string::npos;
    // errno catches numbers beyond 64 bits and the last comparison those beyond 32: "4294967295"
    // is taken, "4294967296" leaves the "ssrc" value in place.
    if (digits && errno == 0 && end != nullptr && *end == '\0' && value <= UINT32_MAX) {
      entry.m_dwSSRC = static_cast<uint32_t>(value);
    } else {
      MT_LOG_WARN(kMdlMtRtcSer, "[RtcReadCompressedTerLists] mtcsrc is not a number, ssrc=%u kept", entry.m_dwSSRC);
    }
  }
  if (const Json::Value* addr = ConvertMember(item, "addr"); addr != nullptr) {
    // An unreadable text leaves the address in its reset state, because ConvertParseIpText writes
    // only on success.
    if (ConvertGetString(*addr, "ip", text) && ConvertParseIpText(text, entry.m_tAddr)) entry.m_tAddr.wPort = 0;
  }
  uint32_t value = 0;
  // The sign is tested here instead of using ConvertGetU32, which would wrap -1 to 4294967295 and
  // so switch the flag on. Zero and negative numbers give 0, and a JSON boolean is ignored.
  if (const Json::Value* v = ConvertMember(item, "audio_joinconf"); v != nullptr && ConvertIsInteger(*v))
    entry.m_bAudioJoinConf = (v->isUInt() ? v->asUInt() > 0 : v->asInt() > 0) ? 1 : 0;
  // A negative subtype wraps to unsigned and the cast brings it back, so -1 is stored as -1.
  if (ConvertGetU32(item, "subtype", value)) entry.m_emSubType = static_cast<int32_t>(value);
}

}  // namespace

// ---------------------------------------------------------------- custom messages

const char* RtcCustomKindName(uint32_t kind) { return ConvertTextOf(kConvertCustomKinds, kind); }

void RtcCustomKindCode(const char* text, uint32_t& code) {
  // A string_view must not be built from a null pointer, hence the test. For null or unknown text
  // code keeps the caller's value.
  if (text != nullptr) (void)ConvertCodeOf(kConvertCustomKinds, text, code);
}

const char* RtcCustomReqName(uint32_t reqCode) { return ConvertTextOf(kConvertRequestNames, reqCode); }

void RtcCustomTypeCode(const std::string& type, uint32_t& code) {
  (void)ConvertCodeOf(kConvertReceivedTypes, type, code);
}

bool RtcBuildStatusReq(TRtcTypeValue& rec, uint32_t kind, uint32_t reqCode, const std::string& e164) {
  // This request consists of the head alone; no "body" member is written.
  return ConvertWriteRecord(rec, kind, ConvertRequestHead(reqCode, e164));
}

bool RtcBuildRangeReq(TRtcTypeValue& rec, uint32_t kind, uint32_t reqCode, const std::string& e164, uint32_t status,
                      uint32_t start, uint32_t end) {
  Json::Value root = ConvertRequestHead(reqCode, e164);
  // Looking up the missing key inserts a null member, which becomes an object with the first
  // assignment below. The reference writes straight into root, so nothing has to be copied back.
  Json::Value& body = root["body"];
  body["status"] = Json::UInt(status);
  body["start"] = Json::UInt(start);
  body["end"] = Json::UInt(end);
  return ConvertWriteRecord(rec, kind, root);
}

bool RtcBuildTerStatusReq(TRtcTypeValue& rec, uint32_t kind, uint32_t reqCode, const std::string& e164,
                          const mt::TRtcGetMtStatusParam& param) {
  Json::Value root = ConvertRequestHead(reqCode, e164);
  Json::Value& body = root["body"];
  // With no ids the key is left out altogether, rather than sent as an empty array.
  if (param.dwassignmtid_size() > 0) {
    Json::Value& ids = body["assign_mtids"];
    ids = Json::Value(Json::arrayValue);
    for (uint32_t id : param.dwassignmtid()) ids.append(Json::UInt(id));
  }
  body["status"] = Json::UInt(param.dwstatus());
  body["start"] = Json::UInt(param.dwstart());
  body["end"] = Json::UInt(param.dwend());
  return ConvertWriteRecord(rec, kind, root);
}

bool RtcBuildSubscription(TRtcTypeValue& rec, uint32_t kind, uint32_t mode, uint32_t dataType) {
  Json::Value root(Json::objectValue);
  // A subscription has no request head, so neither "id" nor "conf_164" is sent. A mode other than
  // 1 and 2 still builds the record, with an empty "type", and the return value tells only whether
  // the text fitted.
  root["type"] = mode == 1 ? "Subscribe" : (mode == 2 ? "CancelSubscribe" : "");
  root["datatype"] = Json::UInt(dataType);
  return ConvertWriteRecord(rec, kind, root);
}

// flag1 and flag2: "conf_mute" and "isbanmtcancelmute" of "ModConfMutReq";
// flag3: "watermark" of "ModWatermarkReq".
bool RtcBuildConfChange(TRtcTypeValue& rec, uint32_t kind, uint32_t reqCode, const std::string& e164, bool flag1,
                        bool flag2, bool flag3) {
  Json::Value root = ConvertRequestHead(reqCode, e164);
  // The member is created before the request code is looked at, so any code other than the two
  // below sends "body" as null.
  Json::Value& body = root["body"];
  if (reqCode == kRtcReqModWatermark) {
    // The flags go out as the numbers 1 and 0, not as JSON booleans. RtcReadConfMute expects the
    // same form, since ConvertGetU32 does not take booleans.
    body["watermark"] = Json::Int(flag3 ? 1 : 0);
  } else if (reqCode == kRtcReqModConfMut) {
    body["conf_mute"] = Json::Int(flag1 ? 1 : 0);
    body["isbanmtcancelmute"] = Json::Int(flag2 ? 1 : 0);
  }
  return ConvertWriteRecord(rec, kind, root);
}

void RtcReadTypeCode(const Json::Value& msg, uint32_t& code) {
  std::string type;
  // For a missing or unknown "type" the code keeps the value the caller passed in.
  if (ConvertGetString(msg, "type", type)) RtcCustomTypeCode(type, code);
}

uint32_t RtcReadResult(const Json::Value& msg) {
  // 0 is also what comes back when "body" or "result" is missing, or when the result is negative
  // or not an integer.
  uint32_t result = 0;
  if (const Json::Value* body = ConvertMember(msg, "body"); body != nullptr) {
    const Json::Value* v = ConvertMember(*body, "result");
    if (v != nullptr && v->isUInt()) result = v->asUInt();
  }
  return result;
}

void RtcReadParticipantsCount(const Json::Value& obj, mt::TConfParticipantsCount& out) {
  std::string e164;
  // The keys are read from obj itself, not from a "body" below it, so the caller has to pass the
  // object that holds them. Absent keys leave their fields in out unchanged.
  if (ConvertGetString(obj, "conf_164", e164)) out.set_strconfe164(e164);
  uint32_t v = 0;
  if (ConvertGetU32(obj, "online_mt_num", v)) out.set_dwspeakingcount(v);
  if (ConvertGetU32(obj, "online_audience_num", v)) out.set_dwaudiencecount(v);
}

void RtcReadTerStatusList(const Json::Value& msg, mt::TTerStatusList& out) {
  const Json::Value* body = ConvertMember(msg, "body");
  // Entries are appended and out is not cleared, so a message without a usable body leaves it as
  // it was, and several messages can be collected in one list.
  if (body == nullptr || !body->isObject()) return;
  bool end = false;
  if (ConvertGetBool(*body, "bEnd", end)) out.set_bend(end);
  const Json::Value* list = ConvertMember(*body, "terminfo");
  if (list == nullptr || !list->isArray()) return;
  for (const Json::Value& item : *list) {
    if (!item.isObject()) continue;
    // These start at 0 for every item, so a missing "status" means 0 here.
    // RtcReadCompressedTerLists differs: there the item takes over the status of the one before
    // it.
    uint32_t status = 0, mute = 0, silence = 0, mcu = 0, mt = 0;
    (void)ConvertGetU32(item, "status", status);
    (void)ConvertGetU32(item, "mute", mute);
    (void)ConvertGetU32(item, "silence", silence);
    if (const Json::Value* label = ConvertMember(item, "label"); label != nullptr) {
      (void)ConvertGetU32(*label, "mcu", mcu);
      (void)ConvertGetU32(*label, "mt", mt);
    }
    // The local variable mt does not get in the way of this type name: a name in front of :: is
    // looked up among namespaces and types only.
    mt::TTerminalStatus* s = out.add_terstatuslist();
    s->set_dwstatus(status);
    s->set_dwmute(mute);
    s->set_dwsilence(silence);
    s->mutable_mtid()->set_mcu_id(mcu);
    s->mutable_mtid()->set_ter_id(mt);
  }
}

void RtcReadConfMute(const Json::Value& msg, mt::TMtConfInfo& out) {
  const Json::Value* body = ConvertMember(msg, "body");
  if (body == nullptr || !body->isObject()) return;
  uint32_t v = 0;
  // Only a key that is present changes its field, so a partial message updates an existing record.
  // For the three switches 1 means on and any other integer, such as 2, means off.
  if (ConvertGetU32(*body, "conf_mute", v)) out.set_is_all_init_dumb(v == 1);
  if (ConvertGetU32(*body, "isbanmtcancelmute", v)) out.set_is_banmtcancelmute(v == 1);
  if (ConvertGetU32(*body, "watermark", v)) out.set_is_watermark(v == 1);
  if (ConvertGetU32(*body, "audience_num", v)) out.set_audience_num(v);
}

// The body passes through base64, zlib and the JSON reader, and its items are then split over the
// two lists by status. False means that the text could not be recovered and both lists are
// untouched; true means that both were reset, even if the JSON turned out unusable and they stayed
// empty.
bool RtcReadCompressedTerLists(const Json::Value& msg, TRtcTerminalList& online, TRtcTerminalList& offline) {
  std::string text;
  if (!ConvertGetString(msg, "body", text)) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[RtcReadCompressedTerLists] body is not a string");
    return false;
  }
  // mtBase64Decode is not told how large its output buffer is, so the size has to be worked out
  // and checked before the call.
  const size_t decodedMax = ConvertBase64DecodedSize(text);
  // The buffer may be filled completely: 32770 characters decode to 98310 / 4 = 24577 bytes and
  // pass, while 32771 give 24578 and are refused.
  if (decodedMax > kConvertListBufSize) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[RtcReadCompressedTerLists] body too long: bodybuflen=%zu, decoded=%zu, max=%zu",
                 text.size(), decodedMax, kConvertListBufSize);
    return false;
  }
  auto raw = std::make_unique<uint8_t[]>(kConvertListBufSize);  // zeroed
  const uint32_t rawLen = mtBase64Decode(text.data(), static_cast<uint32_t>(text.size()), raw.get());
  MT_LOG_INFO(kMdlMtRtcSer, " mtBase64Decode length=%d  bodybuflen = %d \n", static_cast<int>(rawLen),
              static_cast<int>(text.size()));
  if (rawLen == 0) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[RtcReadCompressedTerLists] body decodes to nothing");
    return false;
  }
  auto json = std::make_unique<char[]>(kConvertListBufSize);  // zeroed; keeps a terminating zero
  // On entry this is the room zlib may use, on return the length it wrote. Offering one byte less
  // than the buffer keeps the last byte zero, which the %s in the log line below depends on.
  uLongf jsonLen = kConvertInflateMax;
  // uncompress expects a complete zlib stream. Text longer than the room offered is reported as an
  // error, so a list that is too large is refused as a whole instead of being cut in the middle of
  // the JSON.
  const int zret = uncompress(reinterpret_cast<Bytef*>(json.get()), &jsonLen, raw.get(), rawLen);
  if (zret != Z_OK) {
    MT_LOG_ERROR(kMdlMtRtcSer, " uncompress err ..........   result = %d \n", zret);
    return false;
  }
  MT_LOG_INFO(kMdlMtRtcSer, " JsonLen = %d,  achJsonBuf =%s\n", static_cast<int>(jsonLen), json.get());

  // The reset waits until the text has been inflated, so that the failures above leave the
  // caller's lists alone. It also clears the counts and entries that the loop below builds on.
  online = TRtcTerminalList{};
  offline = TRtcTerminalList{};
  online.m_emStatus = emRtcMemberConnected;
  offline.m_emStatus = emRtcMemberDisconnected;

  Json::Value root;
  // Also text nested past the reader's limit: the lists stay empty.
  if (!JsonReadText(std::string_view(json.get(), jsonLen), root) || !root.isObject()) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[RtcReadCompressedTerLists] inflated text is not a JSON object");
    // Still true, as the lists have already been reset; the caller sees two empty lists.
    return true;
  }
  bool end = false;
  (void)ConvertGetBool(root, "bEnd", end);
  // One end flag covers the whole message, so both lists carry it, including one that received no
  // items.
  online.m_bEnd = offline.m_bEnd = end ? 1 : 0;

  const Json::Value* items = ConvertMember(root, "terminfo");
  if (items == nullptr || !items->isArray()) return true;
  // Set outside the loop so that it carries over: items with status 0, none, 1, none go to
  // offline, offline, online, online. A first item without a status counts as online.
  uint32_t status = 1;  // an item without "status" follows the one before it
  bool droppedLogged = false;
  for (const Json::Value& item : *items) {
    if (!item.isObject()) continue;
    (void)ConvertGetU32(item, "status", status);
    // Only 0 means offline; any other number, also a negative one after wrapping, means online.
    TRtcTerminalList& list = status == 0 ? offline : online;
    // The limit holds for each list by itself. A full list skips the item instead of ending the
    // loop, because later items may belong to the other list.
    if (list.m_wListCount >= kRtcMaxTermInfoNum) {
      // One warning per message is enough; without the flag each dropped item would log a line.
      if (!droppedLogged) {
        MT_LOG_WARN(kMdlMtRtcSer, "[RtcReadCompressedTerLists] more than %d terminals in a list, the rest dropped",
                    kRtcMaxTermInfoNum);
        droppedLogged = true;
      }
      continue;
    }
    // The count is also the index of the next free entry, so it is raised only after the entry has
    // been filled.
    ConvertReadTermItem(item, list.m_atTermInfo[list.m_wListCount]);
    ++list.m_wListCount;
  }
  return true;
}

// ---------------------------------------------------------------- labels, addresses, codes

void RtcLabelToMtId(const TRtcLabel& label, mt::TMtId& out) {
  out.set_mcu_id(label.m_wMcuNo);
  out.set_ter_id(label.m_wMtNo);
}

mt::TMtId RtcMtIdOf(const TRtcLabel& label) {
  mt::TMtId id;
  RtcLabelToMtId(label, id);
  return id;
}

TRtcLabel RtcMtIdToLabel(const mt::TMtId& id) {
  TRtcLabel label;
  // The ids are 32 bits wide in the message and 16 in the label, so 65537 becomes 1; ids up to
  // 65535 survive the way there and back.
  label.m_wMcuNo = static_cast<uint16_t>(id.mcu_id());
  label.m_wMtNo = static_cast<uint16_t>(id.ter_id());
  return label;
}

void RtcAddrToNetAddr(const tagPFC_IPADDR& addr, mt::TNetAddr& out) {
  // Any family other than 5 is treated as IPv4, an unset one included. Only the field of the
  // chosen form is written, so readers have to go by ip_type, as RtcNetAddrToAddr does.
  if (addr.nFamily == kRtcAddrFamilyV6) {
    out.set_ip_type(mt::emIpV6);
    out.set_ip_v6(ConvertIpv6Text(addr.abyAddr));
  } else {
    out.set_ip_type(mt::emIpV4);
    out.set_ip(ConvertIpv4Value(addr.abyAddr));
  }
  out.set_port(addr.wPort);
}

void RtcNetAddrToAddr(const mt::TNetAddr& addr, tagPFC_IPADDR& out) {
  // Starting from a zeroed record matters for IPv4, which writes only the first 4 of the 16 bytes.
  out = tagPFC_IPADDR{};
  if (addr.ip_type() == mt::emIpV6) {
    out.nFamily = kRtcAddrFamilyV6;
    // An empty text is accepted as "no address" and stays all zero without a log line; only text
    // that cannot be parsed is reported.
    if (!addr.ip_v6().empty() && inet_pton(AF_INET6, addr.ip_v6().c_str(), out.abyAddr) != 1) {
      std::memset(out.abyAddr, 0, sizeof out.abyAddr);
      MT_LOG_ERROR(kMdlMtRtcSer, "[RtcNetAddrToAddr] not an IPv6 address: %s", addr.ip_v6().c_str());
    }
  } else {
    out.nFamily = kRtcAddrFamilyV4;
    const uint32_t ip = addr.ip();
    std::memcpy(out.abyAddr, &ip, sizeof ip);
  }
  out.wPort = static_cast<uint16_t>(addr.port());
}

uint32_t RtcResToCode(uint32_t emMtResolution) {
  // Resolution 17 gives code 15, and 20 and 21 both give 18. Values past the end of the table, and
  // resolutions the adapter has no code for, give 45.
  return emMtResolution < std::size(kConvertResToCode) ? kConvertResToCode[emMtResolution] : kConvertResCodeOther;
}

uint32_t RtcCodeToRes(uint32_t code) {
  // The lower bound is needed because the table starts at code 1: code 0 would otherwise wrap to a
  // huge index.
  return code >= 1 && code <= std::size(kConvertCodeToRes) ? kConvertCodeToRes[code - 1] : kConvertNoRes;
}

const char* RtcResolutionName(uint32_t emMtResolution) {
  if (!mt::EmMtResolution_IsValid(static_cast<int>(emMtResolution))) return "unknown";
  // The pointer stays valid after the return because protobuf keeps enumerator names in static
  // strings; a name built in a local string could not be returned this way.
  return mt::EmMtResolution_Name(static_cast<mt::EmMtResolution>(emMtResolution)).c_str();
}

uint32_t RtcPayloadToVidFormat(uint32_t payloadType) {
  // Everything that is not H.265 counts as H.264, and RtcVidFormatToPayload makes the same choice
  // on the way back.
  return payloadType == emRtcPayloadH265 ? mt::emVH265 : mt::emVH264;
}

uint32_t RtcVidFormatToPayload(uint32_t vidFormat) {
  return vidFormat == mt::emVH265 ? emRtcPayloadH265 : emRtcPayloadH264;
}

uint32_t RtcSubtypeToMtType(uint32_t subtype) {
  // Callers cast a signed subtype to unsigned, so a negative one becomes a large number and ends
  // up as EmMt_Type_Other.
  return subtype < std::size(kConvertSubtypeToType) ? kConvertSubtypeToType[subtype]
                                                    : static_cast<uint32_t>(mt::EmMt_Type_Other);
}

uint32_t RtcModelCodeToModel(uint32_t code) {
  for (const auto& r : kConvertModels)
    if (r.code == code) return r.model;
  return mt::emModelBegin;
}

uint32_t RtcModelToModelCode(uint32_t model) {
  for (const auto& r : kConvertModels)
    if (static_cast<uint32_t>(r.model) == model) return r.code;
  return kConvertModelCodeOther;
}

// ---------------------------------------------------------------- records

void RtcTermInfoToMtInfo(const TRtcTermInfo& entry, mt::TMtInfo& out) {
  RtcLabelToMtId(entry.m_tLabel, *out.mutable_label());
  out.set_alias(RtcFieldText(entry.m_achAlias));
  out.set_e164(RtcFieldText(entry.m_achE164));
  out.set_audssrc(entry.m_dwSSRC);
  out.set_type(static_cast<mt::EmMtType>(RtcSubtypeToMtType(static_cast<uint32_t>(entry.m_emSubType))));
  out.set_is_only_aud(entry.m_bAudioJoinConf != 0);
  // Both address fields are written in either case, the unused one as 0 or empty, so that a reused
  // out does not show an old address beside the new one.
  if (entry.m_tAddr.nFamily == kRtcAddrFamilyV6) {
    out.set_ip(0);
    out.set_ip_v6(ConvertIpv6Text(entry.m_tAddr.abyAddr));  // the text form, as in TNetAddr
  } else {
    out.set_ip(ConvertIpv4Value(entry.m_tAddr.abyAddr));
    out.set_ip_v6(std::string());
  }
}

void RtcStreamDescToStream(const TRtcStreamDesc& entry, mt::TRtcStream& out) {
  out.set_streamid(RtcFieldText(entry.m_achStreamId));
  RtcLabelToMtId(entry.m_tLabel, *out.mutable_mtid());
  const ConvertStreamFlags* flags = nullptr;
  for (const auto& row : kConvertStreamFlags)
    if (row.mediaType == entry.m_emMediaType) flags = &row;
  // The stream id and owner are already set here, so a stream of an unknown media type can still
  // be identified, while its flags and layers stay untouched.
  if (flags == nullptr) return;
  out.set_is_audio(flags->isAudio);
  out.set_is_ass(flags->isAss);
  out.set_is_mix(flags->isMix);
  out.set_is_mt(flags->isMt);
  out.set_is_confvmp(flags->isConfVmp);
  const TRtcMediaCapSet& cap = entry.m_tMediaCap;
  const TRtcVideoMediaCap* layers = nullptr;
  int count = 0;
  if (flags->layers == ConvertLayers::kVideo) {
    layers = cap.m_atVideo;
    // The count comes from the record, so it is limited to the size of the array before the loop
    // indexes with it.
    count = std::min<int>(cap.m_byVideoNum, kRtcMaxVideoCapNum);
  } else if (flags->layers == ConvertLayers::kDual) {
    layers = cap.m_atDualVideo;
    count = std::min<int>(cap.m_byDualVideoNum, kRtcMaxVideoCapNum);
  }
  for (int i = 0; i < count; ++i) {
    const uint32_t res = RtcCodeToRes(static_cast<uint32_t>(layers[i].m_tCap.m_emResolution));
    // A layer whose code has no resolution is left out, so out can get fewer layers than the
    // record counts. Layers are appended, which means that out should arrive without any.
    if (res == kConvertNoRes) continue;
    mt::TVidDes* des = out.add_simcast();
    des->set_res(static_cast<mt::EmMtResolution>(res));
    des->set_mpi(layers[i].m_tCap.m_byMaxFps);
    des->set_max_bitrate(layers[i].m_tCap.m_dwMaxBitrate);
    des->set_vid_format(
        static_cast<mt::EmVidFormat>(RtcPayloadToVidFormat(static_cast<uint32_t>(layers[i].m_emPayloadType))));
  }
}

void RtcPlayItemToSubStream(const mt::TRtcPlayItem& item, TRtcSubStream& out) {
  RtcSetField(out.m_achStreamId, item.streamid());
  // A play item asks for a single resolution, so only layer 0 is filled.
  out.m_byLayerNum = 1;
  out.m_atLayer[0].m_emResolution = static_cast<int32_t>(RtcResToCode(item.res()));
  // Limiting before the cast matters: 300 becomes 255, whereas the cast alone would give 44.
  out.m_atLayer[0].m_byMaxFps = static_cast<uint8_t>(std::min<uint32_t>(item.mpi(), UINT8_MAX));
  // is_ass wins when both flags are set. With neither flag the priority stays as the caller left
  // it, so out has to be initialised beforehand.
  if (item.is_ass()) {
    out.m_emPriority = emRtcPriorityHigh;
  } else if (item.is_sub_big_stream()) {
    out.m_emPriority = emRtcPriorityMiddle;
  }
  out.m_emPayloadType = static_cast<int32_t>(RtcVidFormatToPayload(item.vid_format()));
}

void RtcPubMediaToRids(const mt::TRtcMedialist& list, std::vector<TRtcStreamRids>& out) {
  out.clear();
  for (const auto& media : list.media()) {
    TRtcStreamRids rec{};
    RtcSetField(rec.m_achMid, media.mid());
    // Layers beyond kRtcMaxRidNum are dropped. A medium without any layer still gives a record,
    // with a count of 0.
    const int count = std::min(media.ridlist_size(), kRtcMaxRidNum);
    rec.m_byRidCount = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) {
      const mt::TRtcRid& rid = media.ridlist(i);
      TRtcRidItem& layer = rec.m_atRid[i];
      layer.m_emResolution = static_cast<int32_t>(RtcResToCode(rid.emres()));
      // The frame rate depends on the number of layers only: a single layer gets 10, each of
      // several gets 30.
      layer.m_nMaxFps = count == 1 ? 10 : 30;
      // Integer division drops the remainder: 2500999 becomes 2500, and anything below 1000
      // becomes 0.
      layer.m_nMaxBr = static_cast<int32_t>(rid.bitrate() / 1000);
      layer.m_nProfile = emRtcProfileH264Baseline;
    }
    out.push_back(rec);
  }
}

void RtcAnswerMediaToRids(const mt::TRtcMedialist& list, std::vector<TRtcStreamRids>& out) {
  out.clear();
  for (const auto& media : list.media()) {
    // An answer carries only the two ids; the layer count and the layers stay zeroed.
    TRtcStreamRids rec{};
    RtcSetField(rec.m_achMid, media.mid());
    RtcSetField(rec.m_achStreamId, media.streamid());
    out.push_back(rec);
  }
}

void RtcRidsToMediaList(const std::vector<TRtcStreamRids>& rids, mt::TRtcMedialist& out) {
  // The list is replaced, not extended. Only the ids are carried over, so layers held in the
  // records do not reach the media list.
  out.clear_media();
  for (const auto& rec : rids) {
    mt::TRtcMedia* media = out.add_media();
    media->set_mid(RtcFieldText(rec.m_achMid));
    media->set_streamid(RtcFieldText(rec.m_achStreamId));
  }
}

// ---------------------------------------------------------------- reasons

uint32_t RtcAdpReasonToDisReason(uint32_t adapterReason) {
  for (const auto& r : kConvertDisReasons)
    if (r.adapter == adapterReason) return r.reason;
  return kConvertDisReasonOther;
}

uint32_t RtcDisReasonToAdpReason(uint32_t disReason) {
  // The table is indexed directly from 0, so 66 is the last reason it covers; 67 and above give 6.
  return disReason < std::size(kConvertDisToAdpReason) ? kConvertDisToAdpReason[disReason] : kConvertAdpReasonOther;
}

uint32_t RtcRegResultToReason(uint32_t result) {
  for (const auto& r : kConvertRegResults)
    if (r.result == result) return r.reason;
  return mt::emRtcUnknownReason;
}

uint32_t RtcInviteReasonToDisReason(uint32_t reason) {
  // The reasons start at 1: reason 1 reads entry 0 and gives 3, reason 36 reads the last entry and
  // gives 31, while 0 and 37 give the unknown reason.
  return reason >= 1 && reason <= std::size(kConvertInviteReasons) ? kConvertInviteReasons[reason - 1]
                                                                   : kConvertDisReasonOther;
}

// ---------------------------------------------------------------- call record

void RtcDefaultCallRecord(TRtcCallParam& out) { out = TRtcCallParam{}; }

void RtcCallParamToRecord(const mt::TMtCallParam& param, TRtcCallParam& out) {
  // The reset comes first because the code below sets only part of the record.
  RtcDefaultCallRecord(out);
  if (!param.callid().empty()) {
    RtcSetField(out.m_achCallId, param.callid());
  } else {
    // Room for 32 characters and the terminating zero; mtGenGuidStr is not told the size of the
    // buffer.
    char guid[33] = {};
    mtGenGuidStr(guid);
    RtcSetField(out.m_achCallId, RtcFieldText(guid));
  }
  RtcNetAddrToAddr(param.calling_addr(), out.m_tCallerAddr);
  RtcNetAddrToAddr(param.called_addr(), out.m_tCalleeAddr);
  // The names come from the aliases of type emAlias and the user fields from those of type emE164.
  // RtcCallRecordCallingE164 and RtcCallRecordCalledE164 read the user fields back.
  RtcSetField(out.m_achCaller, ConvertAliasOf(param.calling_alias(), mt::emAlias));
  RtcSetField(out.m_achCallee, ConvertAliasOf(param.called_alias(), mt::emAlias));
  RtcSetField(out.m_achCallerUser, ConvertAliasOf(param.calling_alias(), mt::emE164));
  RtcSetField(out.m_achCalleeUser, ConvertAliasOf(param.called_alias(), mt::emE164));
  ConvertOwnVendor(out.m_tVendor);

  // The rate only decides between video and audio: 499 gives an audio call, 500 a video call. It
  // is not stored, and the bit rates below are fixed.
  const bool withVideo = param.call_rate() >= 500;
  TRtcConfDesc& conf = out.m_tConfDesc;
  conf.m_bMediaCapPresent = 1;
  TRtcMediaCapSet& cap = conf.m_tMediaCap;
  cap.m_tAudio.m_emPayloadType = emRtcPayloadOpus;
  // The dual-video entry; the main-video entry has the same form at 1280x720.
  TRtcVideoMediaCap& dual = cap.m_atDualVideo[0];
  dual.m_emPayloadType = emRtcPayloadH264;
  dual.m_tCap.m_emResolution = 18;  // 1920x1080
  dual.m_tCap.m_byMaxFps = 30;
  dual.m_tCap.m_dwMaxBitrate = 8192;
  dual.m_tCap.m_emProfile = emRtcProfileH264Baseline;
  // The dual-video capability is offered in an audio call too; only the main video depends on the
  // rate.
  cap.m_byDualVideoNum = 1;
  if (withVideo) {
    // The copy has to follow the filling of dual, since it takes over payload type, frame rate,
    // bit rate and profile; just the resolution is changed afterwards.
    cap.m_atVideo[0] = dual;
    cap.m_atVideo[0].m_tCap.m_emResolution = 15;  // 1280x720
    cap.m_byVideoNum = 1;
  }
  out.m_tTermSet.m_bAudioJoinConf = withVideo ? 0 : 1;
  out.m_tTermSet.m_wScreenNum = 1;
  // The caller's address was converted above, so this line must stay behind that conversion.
  out.m_tLocalAddr = out.m_tCallerAddr;
}

void RtcRecordToCallParam(const TRtcCallParam& rec, mt::TMtCallParam& out) {
  out.Clear();
  out.set_conf_protocol(mt::emrtc);
  out.set_endpoint_type(mt::emEndpointTypeMCU);
  const uint32_t rate = rec.m_tConfDesc.m_tMediaCap.m_atVideo[0].m_tCap.m_dwMaxBitrate;
  // A record without a video bit rate is given the rate 64. One built with video by
  // RtcCallParamToRecord gives 8192, whatever rate the call was asked with.
  out.set_call_rate(rate == 0 ? 64 : rate);
  RtcAddrToNetAddr(rec.m_tCallerAddr, *out.mutable_calling_addr());
  RtcAddrToNetAddr(rec.m_tCalleeAddr, *out.mutable_called_addr());
  out.set_callid(RtcFieldText(rec.m_achCallId));
  out.set_peer_vender_id(static_cast<uint32_t>(rec.m_tVendor.m_emVendorId));
  out.set_peer_product_id(RtcFieldText(rec.m_tVendor.m_achProduct));
  out.set_peer_version_id(RtcFieldText(rec.m_tVendor.m_achVersion));
  std::string confId = RtcCallRecordMainConfE164(rec);
  // Without a main conference id, the caller's E.164 number serves as the conference id.
  if (confId.empty()) confId = RtcCallRecordCallingE164(rec);
  out.mutable_conf_base_info()->set_conf_id(confId);
  const auto addAlias = [](mt::TRpMtAlias& list, mt::EmMtAliasType type, const std::string& text) {
    // Empty texts add no alias, so a list holds only aliases with content and may stay empty.
    if (text.empty()) return;
    mt::TMtAlias* a = list.add_alias();
    a->set_type(type);
    a->set_alias(text);
  };
  addAlias(*out.mutable_calling_alias(), mt::emAlias, RtcFieldText(rec.m_achCaller));
  addAlias(*out.mutable_calling_alias(), mt::emE164, RtcFieldText(rec.m_achCallerUser));
  addAlias(*out.mutable_called_alias(), mt::emAlias, RtcFieldText(rec.m_achCallee));
  addAlias(*out.mutable_called_alias(), mt::emE164, RtcFieldText(rec.m_achCalleeUser));
  out.set_is_peer_support_confsub(true);
}

uint32_t RtcCallRecordResCode(const TRtcCallParam& rec) {
  // This is the adapter's code, not an EmMtResolution; RtcCodeToRes translates it.
  // RtcSetCallRecordResCode writes the same field, that of the first main-video entry.
  return static_cast<uint32_t>(rec.m_tConfDesc.m_tMediaCap.m_atVideo[0].m_tCap.m_emResolution);
}

void RtcSetCallRecordResCode(TRtcCallParam& rec, uint32_t code) {
  rec.m_tConfDesc.m_tMediaCap.m_atVideo[0].m_tCap.m_emResolution = static_cast<int32_t>(code);
}

bool RtcCallRecordMix(const TRtcCallParam& rec) { return rec.m_tConfDesc.m_bMix != 0; }

uint32_t RtcCallRecordMeetingType(const TRtcCallParam& rec) {
  // Only the audience type is singled out; any other value in the record counts as a speaking
  // meeting.
  return rec.m_tConfDesc.m_emMeetingType == emRtcMeetingAudience ? mt::emAudienceMeeting : mt::emSpeakingMeeting;
}

std::string RtcCallRecordMainConfE164(const TRtcCallParam& rec) {
  return RtcFieldText(rec.m_tConfDesc.m_achMainConfId);
}

std::string RtcCallRecordCallingE164(const TRtcCallParam& rec) { return RtcFieldText(rec.m_achCallerUser); }

std::string RtcCallRecordCalledE164(const TRtcCallParam& rec) { return RtcFieldText(rec.m_achCalleeUser); }

// ---------------------------------------------------------------- registration record

void RtcDefaultRegReq(TRtcRegReq& out) {
  out = TRtcRegReq{};
  out.m_wRegNameNum = 1;
  out.m_wRegAddrNum = 1;
  out.m_tRegAddr.nFamily = kRtcAddrFamilyV4;
  out.m_tServerAddr.nFamily = kRtcAddrFamilyV4;
  // RtcRegReqFromParam replaces the whole server address, port included, so this port holds only
  // for a record used as set here.
  out.m_tServerAddr.wPort = 7961;
  out.m_tRecvAddrs.tLocalAddr.nFamily = kRtcAddrFamilyV4;
  out.m_tRecvAddrs.tPeerAddr.nFamily = kRtcAddrFamilyV4;
}

void RtcRegReqFromParam(const mt::TMtRegistReq& param, TRtcRegReq& out) {
  RtcDefaultRegReq(out);
  char guid[33] = {};
  mtGenGuidStr(guid);
  // Each conversion draws a new id, so two records made from the same parameters differ in their
  // call id.
  RtcSetField(out.m_achCallId, RtcFieldText(guid));
  out.m_wRegNameNum = 1;
  RtcSetField(out.m_achRegName, ConvertAliasOf(param.alias(), mt::emE164));
  out.m_wRegAddrNum = 1;
  RtcNetAddrToAddr(param.local_addr(), out.m_tRegAddr);
  RtcNetAddrToAddr(param.rtc_addr(), out.m_tServerAddr);
  out.m_nExpires = static_cast<int32_t>(param.time_live());
  ConvertOwnVendor(out.m_tVendor);
  // Without a password the scheme, user id and credential stay as the reset left them.
  if (!param.password().empty()) {
    out.m_emScheme = emRtcAuthSchemeDigest;
    RtcSetField(out.m_achUserId, param.username().alias());
    RtcSetField(out.m_achCredential, param.password());
  }
}

std::string RtcAddrToText(const tagPFC_IPADDR& addr) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.nFamily == kRtcAddrFamilyV4) {
    if (inet_ntop(AF_INET, addr.abyAddr, text, sizeof text) == nullptr) return {};
    return std::string(text) + ":" + std::to_string(addr.wPort);
  }
  if (addr.nFamily == kRtcAddrFamilyV6) {
    if (inet_ntop(AF_INET6, addr.abyAddr, text, sizeof text) == nullptr) return {};
    return "[" + std::string(text) + "]:" + std::to_string(addr.wPort);
  }
  // An unknown family gives an empty text here, while RtcAddrToNetAddr would read it as IPv4.
  return {};
}

// ---------------------------------------------------------------------------
// Conference information: short information, dual mode, conference information

void RtcSimpleConfInfoToSimp(const TRtcSimpleConfInfo& rec, mt::TMtSimpConfInfo& out) {
  RtcLabelToMtId(rec.m_tBasic.m_tSpeak, *out.mutable_speaker());
  RtcLabelToMtId(rec.m_tBasic.m_tChair, *out.mutable_chairman());
  // The record holds plain integers, so each is checked against the enum before the cast; an
  // unknown mix or layout mode is shown as none.
  out.set_discuss_mode(mt::EmMtMixType_IsValid(rec.m_nMixMod) ? static_cast<mt::EmMtMixType>(rec.m_nMixMod)
                                                               : mt::emMcuNoMix);
  out.set_vmp_mode(mt::EmMtVmpMode_IsValid(rec.m_nVmpMod) ? static_cast<mt::EmMtVmpMode>(rec.m_nVmpMod)
                                                           : mt::emMt_VMP_MODE_NONE);
  out.set_speak_streamid(RtcFieldText(rec.m_atStreamId[0].m_achStreamId));
}

bool RtcDualModeOf(int32_t mode, uint32_t& out) {
  // Other modes return false and leave out alone, so the caller can tell them from a real 0.
  if (mode != mt::MT_DUAL_MODE_SPEAKER && mode != mt::MT_DUAL_MODE_EVERYONE) return false;
  out = static_cast<uint32_t>(mode);
  return true;
}

bool RtcConfInfoToMtConfInfo(const TRtcConfInfo& rec, mt::TMtConfInfo& out) {
  // The modes are checked before the first write, so a refused record leaves out unchanged and the
  // casts below get known values only.
  if (!mt::EmMtOpenMode_IsValid(rec.m_nOpenMode) || !mt::EmMtDualMode_IsValid(rec.m_nDualMode) ||
      !mt::EmMtMixType_IsValid(rec.m_tMixParam.m_nMixMod)) {
    return false;
  }
  mt::TMTTime& start = *out.mutable_start_time();
  start.set_year(rec.m_tStartTime.m_dwYear);
  start.set_month(rec.m_tStartTime.m_dwMonth);
  start.set_day(rec.m_tStartTime.m_dwDay);
  start.set_hour(rec.m_tStartTime.m_dwHour);
  start.set_minute(rec.m_tStartTime.m_dwMinute);
  start.set_second(rec.m_tStartTime.m_dwSecond);
  out.set_duration(rec.m_dwDuration);
  out.set_bitrate(rec.m_dwConfBitrate);
  out.set_conf_name(RtcFieldText(rec.m_achConfName));
  out.set_conf_e164(RtcFieldText(rec.m_achConfE164));
  out.set_conf_pwd(RtcFieldText(rec.m_achConfPwd));
  out.set_open_mode(static_cast<mt::EmMtOpenMode>(rec.m_nOpenMode));
  uint32_t dual = 0;
  // A dual mode can be valid in the enum without being one of the two that RtcDualModeOf passes;
  // dual_mode then keeps its previous value.
  if (RtcDualModeOf(rec.m_nDualMode, dual)) out.set_dual_mode(static_cast<mt::EmMtDualMode>(dual));
  // EmRestMeetingSafeType: the record's 2, 3 and 4 are 1, 2 and 3.
  const int32_t type = rec.m_nConfType;
  // Type 4, for example, becomes 3. Values outside 2 to 4 become the public type instead of making
  // the conversion fail.
  out.set_conf_type(type >= 2 && type <= 4 ? static_cast<mt::EmRestMeetingSafeType>(type - 1)
                                           : mt::emRestMeetingType_Public);
  out.set_is_all_init_dumb(rec.m_bConfDumb != 0);
  out.set_is_conf_no_disturb(rec.m_bConfClosed != 0);
  out.set_is_force_broadcast(rec.m_bBroadcast != 0);
  out.set_record_mode(static_cast<uint32_t>(rec.m_nRecordMode));
  mt::TMtMixParam& mix = *out.mutable_mix_param();
  // The members are appended below, so without this a reused out would keep those of the previous
  // call.
  mix.Clear();
  mix.set_discuss_mode(static_cast<mt::EmMtMixType>(rec.m_tMixParam.m_nMixMod));
  mt::TRpMtId& items = *mix.mutable_mix_item();
  const int members = std::min<int>(rec.m_tMixParam.m_wMemberNum, kRtcMaxMixMemberNum);
  for (int i = 0; i < members; ++i) RtcLabelToMtId(rec.m_tMixParam.m_atMember[i], *items.add_mt_id());
  // The conference scale: up to 192 speaking terminals, above that an
  // audience conference; other values say nothing.
  const uint16_t scale = rec.m_wConfScale;
  // 192 switches the audience off and 193 switches it on; 0 and anything above 3000 leave the
  // field as it was.
  if (scale >= 1 && scale <= 192) {
    out.set_is_enable_audience(false);
  } else if (scale >= 193 && scale <= 3000) {
    out.set_is_enable_audience(true);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Terminal status

void RtcTerStatusToMt(const TRtcTerStatus& in, mt::TTerStatus& out) {
  // The label of the record is not carried over, and a board code without a row becomes
  // emModelBegin.
  out.set_mt_model(static_cast<mt::EmMtModel>(RtcModelCodeToModel(static_cast<uint32_t>(in.m_emBoardType))));
  out.set_enc_vol(in.m_dwEncVol);
  out.set_dec_vol(in.m_dwDecVol);
  out.set_bmute(in.m_bMute != 0);
  out.set_bquiet(in.m_bQuiet != 0);
}

void RtcMtToTerStatus(const mt::TTerStatus& in, TRtcTerStatus& out) {
  // The label is cleared, not taken from in, so a caller that needs one has to set it after this
  // call.
  out.m_tLabel = TRtcLabel{};
  out.m_emBoardType = static_cast<int32_t>(RtcModelToModelCode(static_cast<uint32_t>(in.mt_model())));
  out.m_dwEncVol = in.enc_vol();
  out.m_dwDecVol = in.dec_vol();
  out.m_bMute = in.bmute() ? 1 : 0;
  out.m_bQuiet = in.bquiet() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Short messages and far-end camera control

namespace {

// Message types of a short message record ("msgtype").
constexpr int32_t kConvertSmsPageTitle = 1;
// Camera actions and the field of TMtFeccMsg their argument comes from.
constexpr uint32_t kConvertFeccFirstRequest = 1;
constexpr uint32_t kConvertFeccLastRequest = 3;
constexpr uint32_t kConvertFeccFirstSource = 4;
constexpr uint32_t kConvertFeccLastSource = 5;
constexpr uint32_t kConvertFeccFirstPreset = 6;
constexpr uint32_t kConvertFeccLastPreset = 7;
constexpr uint32_t kConvertFeccMaxPreset = 15;

// Keeps the low byte only, so 300 becomes 44.
uint8_t ConvertFeccLow8(uint32_t value) { return static_cast<uint8_t>(value & 0xFFu); }

}  // namespace

void RtcSimpleMsgToShortMsg(const TRtcSimpleMsg& rec, mt::TShortMsg& out) {
  out.Clear();
  // Applies to type 1 and to every type the switch does not list.
  mt::EmSMSType type = mt::emSMSSingleLine;
  switch (rec.m_nMsgType) {
    case 2:
      type = mt::emSMSPageTitle;
      break;
    case 3:
      type = mt::emSMSRollTitle;
      break;
    case 4:
      type = mt::emSMSStaticTitle;
      break;
    default:
      break;
  }
  // Has to follow the switch, whose result it overrides: type 1 with speed 0 becomes a static
  // title, with any other speed it stays a single line.
  if (rec.m_nMsgType == kConvertSmsPageTitle && rec.m_nMsgSpeed == 0) type = mt::emSMSStaticTitle;
  out.set_sms_type(type);
  out.set_roll_speed(mt::EmRollMsgSpeed_IsValid(rec.m_nMsgSpeed) ? static_cast<mt::EmRollMsgSpeed>(rec.m_nMsgSpeed)
                                                                  : mt::emROLL_SPEED_1);
  out.set_roll_times(rec.m_wRollTimes);
  // A text without its NUL is cut to the field less one character.
  out.set_text(std::string(rec.m_achSimpleMsg, strnlen(rec.m_achSimpleMsg, sizeof(rec.m_achSimpleMsg) - 1)));
  RtcLabelToMtId(rec.m_tSrcLabel, *out.mutable_mt_src());
  // The record names one destination, and since out was cleared above, the list ends up with
  // exactly that one.
  RtcLabelToMtId(rec.m_tDstLabel, *out.add_mt_dst());
}

void RtcFeccMsgToCmd(const mt::TMtFeccMsg& msg, TRtcFeccCmd& out) {
  out = TRtcFeccCmd{};
  out.m_bCmeMsg = static_cast<int32_t>(msg.is_cme_msg());
  out.m_byCmeType = ConvertFeccLow8(static_cast<uint32_t>(msg.cme_msg_type()));
  out.m_byAction = ConvertFeccLow8(msg.action());
  out.m_byTimeout = ConvertFeccLow8(msg.timeout());
  const uint32_t action = msg.action();
  uint32_t argument = 0;
  // The action decides which field supplies the single argument byte: 1 to 3 take the request, 4
  // and 5 the source, 6 and 7 the preset. Other actions send 0. The full 32-bit action is tested,
  // not the byte stored above.
  if (action >= kConvertFeccFirstRequest && action <= kConvertFeccLastRequest) {
    argument = msg.request();
  } else if (action >= kConvertFeccFirstSource && action <= kConvertFeccLastSource) {
    argument = msg.sourceno();
  } else if (action >= kConvertFeccFirstPreset && action <= kConvertFeccLastPreset) {
    // Limited before it is cut to a byte, so preset 20 is sent as 15, and 256 also as 15 rather
    // than 0.
    argument = std::min(msg.presetno(), kConvertFeccMaxPreset);
  }
  out.m_byArgument = ConvertFeccLow8(argument);
}

void RtcFeccCmdToMsg(const TRtcFeccCmd& cmd, mt::TMtFeccMsg& out) {
  out.Clear();
  out.set_action(cmd.m_byAction);
  out.set_timeout(cmd.m_byTimeout);
  out.set_is_cme_msg(static_cast<uint32_t>(cmd.m_bCmeMsg));
  // The command has one argument byte and does not say which field it came from, so all three get
  // it and the reader picks by action. Action 4 with source 2 comes back with request, source and
  // preset all 2.
  out.set_request(cmd.m_byArgument);
  out.set_sourceno(cmd.m_byArgument);
  out.set_presetno(cmd.m_byArgument);
  out.set_cme_msg_type(mt::EmFeccCMEMsgType_IsValid(cmd.m_byCmeType) ? static_cast<mt::EmFeccCMEMsgType>(cmd.m_byCmeType)
                                                                       : mt::emFeccCMEInvalid);
}

