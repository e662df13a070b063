// The debug configuration reader: JSON sections -> data-store keys.

#include "debug_cfg.h"

#include <json/json.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "enum.pb.h"
#include "jsonread/json_read.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

const char kMtDbgCfgDefaultQtLoginUser[] = "mtqtlogin@qkd.local";
const char kMtDbgCfgDefaultQtPeerUser[] = "mtqtpeer@qkd.local";

namespace {
namespace dbgcfg {

constexpr char kModule[] = "MDL_CFG";
constexpr uint32_t kDbgCfgFileType = 2;  // system file "/conf/mtdbgcfg.json"
constexpr long kMaxFileSize = 4096;
constexpr uint32_t kPathSize = 256;

// The parsed document; null until the loader runs, kept afterwards.
Json::Value g_jsonMtDbgCfg;

using RecordPtr = std::unique_ptr<google::protobuf::Message>;

// ---- member conversions ----------------------------------------------------------------
// Each gives false for a member whose JSON type does not convert to the
// wanted type (text for a number, a negative number for an unsigned one...);
// the section then keeps its default. The library's own conversions would
// throw there.

bool ToBool(const Json::Value& v, bool& out) {
  if (v.isString() || v.isArray() || v.isObject() || !v.isConvertibleTo(Json::booleanValue)) return false;
  out = v.asBool();
  return true;
}
bool ToU32(const Json::Value& v, uint32_t& out) {
  if (v.isString() || v.isArray() || v.isObject() || !v.isConvertibleTo(Json::uintValue)) return false;
  out = v.asUInt();
  return true;
}
bool ToS32(const Json::Value& v, int32_t& out) {
  if (v.isString() || v.isArray() || v.isObject() || !v.isConvertibleTo(Json::intValue)) return false;
  out = v.asInt();
  return true;
}
bool ToText(const Json::Value& v, std::string& out) {
  if (!v.isString()) return false;
  out = v.asString();
  return true;
}

// ---- sections ------------------------------------------------------------------------------
// A reader fills rec from a present section (an object) and gives false on a
// member of the wrong type; rec starts at the section's default.

enum class Kind { kBool, kU32, kText, kSpecial };

using SpecialDefault = RecordPtr (*)();
using SpecialRead = bool (*)(const Json::Value& section, google::protobuf::Message& rec);

struct Section {
  const char* name;
  const char* member;  // kBool, kU32, kText: the one member
  Kind kind;
  const char* key;
  uint32_t defValue;  // kBool (0/1), kU32
  const char* defText;
  SpecialDefault makeDefault;  // kSpecial
  SpecialRead read;            // kSpecial
};

// Both payload types start at 0 (set, unlike the unset policy below).
RecordPtr DefPayload() {
  auto rec = std::make_unique<mt::TDynamicPayload>();
  rec->set_mtkeyrmtactivept(0);
  rec->set_mtkeyrealpt(0);
  return rec;
}
bool ReadPayload(const Json::Value& s, google::protobuf::Message& m) {
  auto& rec = static_cast<mt::TDynamicPayload&>(m);
  uint32_t v = 0;
  if (s.isMember("mtKeyRmtActivePT")) {
    if (!ToU32(s["mtKeyRmtActivePT"], v)) return false;
    rec.set_mtkeyrmtactivept(v);
  }
  if (s.isMember("mtKeyRealPT")) {
    if (!ToU32(s["mtKeyRealPT"], v)) return false;
    rec.set_mtkeyrealpt(v);
  }
  return true;
}

// [enable flag, audio formats...]; the flag stays 0 without "bEnable".
RecordPtr DefRemoveAudFormats() {
  auto rec = std::make_unique<mt::TMultiU32>();
  rec->add_values(0);
  return rec;
}
bool ReadRemoveAudFormats(const Json::Value& s, google::protobuf::Message& m) {
  auto& rec = static_cast<mt::TMultiU32&>(m);
  if (s.isMember("bEnable")) {
    bool on = false;
    if (!ToBool(s["bEnable"], on)) return false;
    rec.set_values(0, on ? 1 : 0);
  }
  if (s.isMember("emAuds")) {
    const Json::Value& list = s["emAuds"];
    if (!list.isArray()) return false;
    for (const Json::Value& item : list) {
      uint32_t v = 0;
      if (!ToU32(item, v)) return false;
      rec.add_values(v);
    }
  }
  return true;
}

RecordPtr DefAudioEncParam() { return std::make_unique<mt::TAudioEncParamList>(); }
bool ReadAudioEncParam(const Json::Value& s, google::protobuf::Message& m) {
  auto& rec = static_cast<mt::TAudioEncParamList&>(m);
  bool on = false;
  if (!s.isMember("bEnable")) return true;
  if (!ToBool(s["bEnable"], on)) return false;
  if (!on || !s.isMember("emAudParamList")) return true;
  const Json::Value& list = s["emAudParamList"];
  if (!list.isArray()) return false;
  for (const Json::Value& item : list) {
    if (!item.isObject()) return false;
    mt::TAudioEncParam param;
    uint32_t v = 0;
    if (item.isMember("emAud")) {
      if (!ToU32(item["emAud"], v)) return false;
      if (!mt::EmAudFormat_IsValid(static_cast<int>(v))) {
        // No such audio format: the entry would apply to another format.
        MT_LOG_WARN(kModule, "[LoadMtDbgCfg]TEnableAudioEncParam: unknown emAud %u, entry skipped\n", v);
        continue;
      }
      param.set_aud_format(static_cast<mt::EmAudFormat>(v));
    }
    if (item.isMember("dwRate")) {
      if (!ToU32(item["dwRate"], v)) return false;
      param.set_aud_rate(v);
    }
    if (item.isMember("wHeadFlag")) {
      if (!ToU32(item["wHeadFlag"], v)) return false;
      param.set_head_flag(v);
    }
    if (item.isMember("wDuration")) {
      if (!ToU32(item["wDuration"], v)) return false;
      param.set_aud_duration(v);
    }
    *rec.add_aud_enc_param() = param;
  }
  return true;
}

// The registration time-out lies between 5 and 20 seconds; a number outside
// the u32 range is limited the same way (a negative one is below 5).
constexpr uint32_t kRegTimeoutMin = 5;
constexpr uint32_t kRegTimeoutMax = 20;
uint32_t LimitRegTimeout(double seconds) {
  if (seconds > kRegTimeoutMax) return kRegTimeoutMax;
  if (seconds <= 4) return kRegTimeoutMin;
  return static_cast<uint32_t>(seconds);
}
RecordPtr DefRegTimeout() {
  auto rec = std::make_unique<mt::TU32>();
  rec->set_value(LimitRegTimeout(3));
  return rec;
}
bool ReadRegTimeout(const Json::Value& s, google::protobuf::Message& m) {
  auto& rec = static_cast<mt::TU32&>(m);
  if (!s.isMember("wTimeOut")) return true;
  const Json::Value& v = s["wTimeOut"];
  if (v.isNumeric()) {
    rec.set_value(LimitRegTimeout(v.asDouble()));
    return true;
  }
  uint32_t value = 0;
  if (!ToU32(v, value)) return false;
  rec.set_value(LimitRegTimeout(value));
  return true;
}

// [call port, TLS port], each only when given; a present section starts empty.
RecordPtr DefSipCallPort() {
  auto rec = std::make_unique<mt::TMultiU32>();
  rec->add_values(5060);
  return rec;
}
bool ReadSipCallPort(const Json::Value& s, google::protobuf::Message& m) {
  auto& rec = static_cast<mt::TMultiU32&>(m);
  rec.clear_values();
  for (const char* member : {"callport", "tlsport"}) {
    if (!s.isMember(member)) continue;
    uint32_t v = 0;
    if (!ToU32(s[member], v)) return false;
    rec.add_values(v);
  }
  return true;
}

// [RRQ authentication algorithm, facility reason] as 32-bit patterns.
RecordPtr DefT323Additional() {
  auto rec = std::make_unique<mt::TMultiU32>();
  rec->add_values(0);
  rec->add_values(5);
  return rec;
}
bool ReadT323Additional(const Json::Value& s, google::protobuf::Message& m) {
  auto& rec = static_cast<mt::TMultiU32&>(m);
  rec.clear_values();
  for (const char* member : {"emRrqAuthAlgType", "emFacilityReason"}) {
    if (!s.isMember(member)) continue;
    int32_t v = 0;
    if (!ToS32(s[member], v)) return false;
    rec.add_values(static_cast<uint32_t>(v));
  }
  return true;
}

// Written with no field set when the file does not give the policy.
RecordPtr DefIgnoreMultiCap() { return std::make_unique<mt::TU32>(); }
bool ReadIgnoreMultiCap(const Json::Value& s, google::protobuf::Message& m) {
  auto& rec = static_cast<mt::TU32&>(m);
  if (!s.isMember("dwPolicy")) return true;
  uint32_t v = 0;
  if (!ToU32(s["dwPolicy"], v)) return false;
  rec.set_value(v);
  return true;
}

// In the order the loader handles them.
const Section kSections[] = {
    {"TAudioRemoveG719", "bRemove", Kind::kBool, "emMt_Cfg_TAudioRemoveG719", 0, nullptr, nullptr, nullptr},
    {"mtSecVidDecDynamicPayload", nullptr, Kind::kSpecial, "emMt_Cfg_VidDecDynamicPayload", 0, nullptr, &DefPayload,
     &ReadPayload},
    {"TForceRtpExStrip", "bEnable", Kind::kBool, "emMt_Cfg_TForceRtpExStrip", 0, nullptr, nullptr, nullptr},
    {"TAudioRemoveLCLD", "bRemove", Kind::kBool, "emMt_Cfg_TAudioRemoveLCLD", 0, nullptr, nullptr, nullptr},
    {"TEnableVidBitRateCtrl", "bEnable", Kind::kBool, "emMt_Cfg_TEnableVidBitRateCtrl", 1, nullptr, nullptr, nullptr},
    {"TVideoSliceCount", "wSliceCount", Kind::kU32, "emMt_Cfg_TVideoSliceCount", 0, nullptr, nullptr, nullptr},
    {"TG711AudioDuration", "wDuration", Kind::kU32, "emMt_Cfg_TG711AudioDuration", 30, nullptr, nullptr, nullptr},
    {"TAudioRemoveOPUS", "bRemove", Kind::kBool, "emMt_Cfg_TAudioRemoveOPUS", 0, nullptr, nullptr, nullptr},
    {"TEnalbeRemoveMulAudFormats", nullptr, Kind::kSpecial, "emMt_Cfg_TRemoveMultAudFormats", 0, nullptr,
     &DefRemoveAudFormats, &ReadRemoveAudFormats},
    {"TEnableBfcpTwice", "bEnable", Kind::kBool, "emMt_Cfg_TEnableBfcpTwice", 0, nullptr, nullptr, nullptr},
    {"TEnableAudioEncParam", nullptr, Kind::kSpecial, "emMt_Cfg_TEnableAudioEncParam", 0, nullptr, &DefAudioEncParam,
     &ReadAudioEncParam},
    {"TEnableQuorAacSampFreq32K", "bEnable", Kind::kBool, "emMt_Cfg_QuorAacSampFreq32K", 1, nullptr, nullptr,
     nullptr},
    {"TSetRoundTripType", "dwRoundTripType", Kind::kU32, "emMt_Cfg_TSetRoundTripType", 0, nullptr, nullptr, nullptr},
    {"TSetQtLoginUser", "tQtName", Kind::kText, "emMt_Cfg_TSetQtLoginUser", 0, kMtDbgCfgDefaultQtLoginUser, nullptr,
     nullptr},
    {"TSetQtPeerUser", "tPeerName", Kind::kText, "emMt_Cfg_TSetQtPeerUser", 0, kMtDbgCfgDefaultQtPeerUser, nullptr,
     nullptr},
    {"TRegTimeout", nullptr, Kind::kSpecial, "emMt_Cfg_TRegTimeout", 0, nullptr, &DefRegTimeout, &ReadRegTimeout},
    {"TAutoRas", "bEnable", Kind::kBool, "emMt_Cfg_AutoRas", 0, nullptr, nullptr, nullptr},
    {"TSipCallPort", nullptr, Kind::kSpecial, "emMt_Cfg_SipCallPort", 0, nullptr, &DefSipCallPort, &ReadSipCallPort},
    {"mtAudDecDynamicPayload", nullptr, Kind::kSpecial, "emMt_Cfg_AudDecDynamicPayload", 0, nullptr, &DefPayload,
     &ReadPayload},
    {"TIsIgnoreSetBitrateZero", "bIgnore", Kind::kBool, "emMt_Cfg_TIgnoreBitrateZero", 1, nullptr, nullptr, nullptr},
    {"T323AdditionalConfig", nullptr, Kind::kSpecial, "emMt_Cfg_T323AdditionalConfig", 0, nullptr,
     &DefT323Additional, &ReadT323Additional},
    {"TAdaptiveVideo", "bAdapt", Kind::kBool, "emMt_Cfg_LoadAdaptiveVideo", 0, nullptr, nullptr, nullptr},
    {"TIgnoreMultiCap", nullptr, Kind::kSpecial, "emMt_Cfg_TIgnoreMultiCap", 0, nullptr, &DefIgnoreMultiCap,
     &ReadIgnoreMultiCap},
};
constexpr size_t kSectionCount = sizeof kSections / sizeof kSections[0];
static_assert(kSectionCount == 23);

constexpr const char* kKeys[] = {
    "emMt_Cfg_TAudioRemoveG719",     "emMt_Cfg_VidDecDynamicPayload",  "emMt_Cfg_TForceRtpExStrip",
    "emMt_Cfg_TAudioRemoveLCLD",     "emMt_Cfg_TEnableVidBitRateCtrl", "emMt_Cfg_TVideoSliceCount",
    "emMt_Cfg_TG711AudioDuration",   "emMt_Cfg_TAudioRemoveOPUS",      "emMt_Cfg_TRemoveMultAudFormats",
    "emMt_Cfg_TEnableBfcpTwice",     "emMt_Cfg_TEnableAudioEncParam",  "emMt_Cfg_QuorAacSampFreq32K",
    "emMt_Cfg_TSetRoundTripType",    "emMt_Cfg_TSetQtLoginUser",       "emMt_Cfg_TSetQtPeerUser",
    "emMt_Cfg_TRegTimeout",          "emMt_Cfg_AutoRas",               "emMt_Cfg_SipCallPort",
    "emMt_Cfg_AudDecDynamicPayload", "emMt_Cfg_TIgnoreBitrateZero",    "emMt_Cfg_T323AdditionalConfig",
    "emMt_Cfg_LoadAdaptiveVideo",    "emMt_Cfg_TIgnoreMultiCap",
};
static_assert(sizeof kKeys / sizeof kKeys[0] == kSectionCount);

RecordPtr MakeDefault(const Section& s) {
  switch (s.kind) {
    case Kind::kBool: {
      auto rec = std::make_unique<mt::TBOOL32>();
      rec->set_value(s.defValue != 0);
      return rec;
    }
    case Kind::kU32: {
      auto rec = std::make_unique<mt::TU32>();
      rec->set_value(s.defValue);
      return rec;
    }
    case Kind::kText: {
      auto rec = std::make_unique<mt::TString>();
      rec->set_value(s.defText);
      return rec;
    }
    case Kind::kSpecial:
      break;
  }
  return s.makeDefault();
}

// Fills rec from a present section; false on a member of the wrong type.
bool ReadSection(const Section& s, const Json::Value& section, google::protobuf::Message& rec) {
  if (!section.isObject()) return false;
  switch (s.kind) {
    case Kind::kBool: {
      if (!section.isMember(s.member)) return true;
      bool v = false;
      if (!ToBool(section[s.member], v)) return false;
      static_cast<mt::TBOOL32&>(rec).set_value(v);
      return true;
    }
    case Kind::kU32: {
      if (!section.isMember(s.member)) return true;
      uint32_t v = 0;
      if (!ToU32(section[s.member], v)) return false;
      static_cast<mt::TU32&>(rec).set_value(v);
      return true;
    }
    case Kind::kText: {
      if (!section.isMember(s.member)) return true;
      std::string v;
      if (!ToText(section[s.member], v)) return false;
      static_cast<mt::TString&>(rec).set_value(v);
      return true;
    }
    case Kind::kSpecial:
      break;
  }
  return s.read(section, rec);
}

// The section's record from the document: the default unless the document
// gives the section with members of the right types.
RecordPtr SectionRecord(const Section& s, const Json::Value& doc) {
  RecordPtr rec = MakeDefault(s);
  if (doc.isObject() && doc.isMember(s.name)) {
    const Json::Value section = doc[s.name];  // a copy: the reader never touches the document
    RecordPtr read = MakeDefault(s);
    bool ok = false;
    try {
      ok = ReadSection(s, section, *read);
    } catch (const std::exception&) {
      ok = false;
    }
    if (ok) {
      rec = std::move(read);
    } else {
      MT_LOG_WARN(kModule, "[LoadMtDbgCfg]section %s has a value of the wrong type, its default is kept\n", s.name);
    }
  }
  return rec;
}

void ApplySection(const Section& s, const Json::Value& doc) {
  const RecordPtr rec = SectionRecord(s, doc);
  if (mtDscSetData(s.key, rec.get()) != 0) {
    // A record with no field set (such as the defaults of two sections)
    // encodes to no bytes, which the data store takes only over a value it
    // holds already: a key it does not hold reads as that same empty
    // record, so there is nothing to report, as in the configuration load.
    if (rec->ByteSizeLong() == 0) {
      MT_LOG_DEBUG(kModule, "[LoadMtDbgCfg]%s is empty and not in the data store\n", s.key);
    } else {
      MT_LOG_ERROR(kModule, "[LoadMtDbgCfg]set %s failed\n", s.key);
    }
  }
}

// Parses text into doc. After a syntax error the document keeps the
// sections read completely before the error; the section in which the
// error lies is dropped (its default stays), the rest never arrived.
void Parse(const std::string& text, Json::Value& doc) {
  // Comments allowed, any root, text after the value ignored, a byte-order
  // mark not skipped: jsoncpp's reader of old.
  TJsonReadRules rules;
  rules.skipBom = false;
  TJsonReadError error;
  if (JsonReadText(text, doc, rules, &error)) return;
  // Unknown past the reader's nesting limit.
  const bool errorKnown = error.offset != std::string_view::npos;
  const size_t errorAt = errorKnown ? error.offset : text.size();
  MT_LOG_WARN(kModule, "[LoadMtDbgCfg]the debug configuration does not parse; sections before the error are kept\n");
  if (!doc.isObject()) {
    doc = Json::Value();
    return;
  }
  // The member being read when the error came is the last one the reader added.
  const Json::Value::Members names = doc.getMemberNames();
  std::string last;
  ptrdiff_t lastStart = -1;
  for (const std::string& name : names) {
    if (doc[name].getOffsetStart() > lastStart) {
      lastStart = doc[name].getOffsetStart();
      last = name;
    }
  }
  if (lastStart >= 0 && (!errorKnown || static_cast<size_t>(doc[last].getOffsetLimit()) > errorAt)) {
    doc.removeMember(last);
  }
}

// The document of a file's bytes (at most kMaxFileSize): the text ends at
// the first NUL byte, if any.
void ParseFileText(std::string_view bytes, Json::Value& doc) {
  const size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  Parse(std::string(bytes), doc);
}

}  // namespace dbgcfg
}  // namespace

std::span<const char* const> MtDbgCfgKeys() { return dbgcfg::kKeys; }

std::vector<std::unique_ptr<google::protobuf::Message>> MtDbgCfgRecords(std::string_view fileBytes) {
  using namespace dbgcfg;
  Json::Value doc;
  if (fileBytes.size() <= static_cast<size_t>(kMaxFileSize)) ParseFileText(fileBytes, doc);
  std::vector<std::unique_ptr<google::protobuf::Message>> records;
  records.reserve(kSectionCount);
  for (const Section& s : kSections) records.push_back(SectionRecord(s, doc));
  return records;
}

void LoadMtDbgCfg() {
  using namespace dbgcfg;
  char path[kPathSize] = {};
  MtGetSysFilePath(kDbgCfgFileType, path, sizeof path, 0);

  // A missing, oversized or unreadable file gives every key its default, also
  // when an earlier start of the service in this process read a file.
  std::FILE* file = std::fopen(path, "rbe");
  if (file == nullptr) {
    g_jsonMtDbgCfg = Json::Value();
    MT_LOG_WARN(kModule, "the file %s dose not exist!\n", path);
  } else {
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (size < 0) {
      MT_LOG_WARN(kModule, "the file %s cannot be read!\n", path);
      g_jsonMtDbgCfg = Json::Value();
      std::fclose(file);
    } else if (size > kMaxFileSize) {
      MT_LOG_WARN(kModule, "the file %s contents is too large!\n", path);
      g_jsonMtDbgCfg = Json::Value();
      std::fclose(file);
    } else {
      char buffer[kMaxFileSize] = {};
      const size_t got = std::fread(buffer, 1, sizeof buffer, file);
      std::fclose(file);
      Json::Value doc;
      ParseFileText(std::string_view(buffer, got), doc);
      g_jsonMtDbgCfg = std::move(doc);
    }
  }
  if (!g_jsonMtDbgCfg.isNull() && !g_jsonMtDbgCfg.isObject()) {
    MT_LOG_WARN(kModule, "[LoadMtDbgCfg]the debug configuration is not a JSON object; defaults kept\n");
  }
  for (const Section& s : kSections) ApplySection(s, g_jsonMtDbgCfg);
}
