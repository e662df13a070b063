// The JSON side of the envelope on jsoncpp: header keys, compact writing,
// the guarded parse of received text, and the field conversion rules.

#include "wire_json.h"

#include <sys/socket.h>
#include <json/writer.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

#include "jsonread/json_read.h"
#include "rtc_log.h"
#include "zur/os.h"

namespace {

// The lookups below pass this key as a begin and end pair and write its length as 4, without the
// NUL. RtcBuildMessage and RtcBuildEmptyMessage spell the key out themselves, so a change has to
// be made in all these places.
constexpr char kDataKey[] = "data";  // the body member of every message

std::unique_ptr<Json::StreamWriter> WireNewCompactWriter() {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["commentStyle"] = "None";
  builder["enableYAMLCompatibility"] = false;
  builder["dropNullPlaceholders"] = false;
  builder["emitUTF8"] = false;
  return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
}

bool WireAsIntegerInt32(const Json::Value& v, int32_t& out) {
  // Tested before asInt, which throws on a value it cannot convert. 5 and 5.0 pass; 5.5, "5" and
  // 2147483648 are refused and leave out as it was.
  if (!v.isInt()) return false;  // integers and integral reals within int32 only
  out = v.asInt();
  return true;
}

}  // namespace

// ---------------------------------------------------------------- envelope

void RtcEncodeHeader(const TMsgHeader& header, Json::Value& root) {
  root["callid"] = header.m_strGuid;
  root["msgid"] = header.m_strMsgId;
  root["from"] = header.m_strFrom;
  root["to"] = header.m_strTo;
  // The four members above are written even when empty; these three are left out when empty or not
  // positive, so a cseq of 0 gives no "cseq" key. RtcBuildEmptyMessage repeats these conditions
  // and has to change with them.
  if (!header.m_strBranch.empty()) root["branch"] = header.m_strBranch;
  if (header.m_nTsxVer > 0) root["tsxver"] = header.m_nTsxVer;
  if (header.m_nCseq > 0) root["cseq"] = header.m_nCseq;
}

// Writes one message as a single line with its closing newline. The writer and stream belong to
// the calling thread, so no lock is needed, and the result is a copy that the next call does not
// touch.
std::string RtcWriteCompact(const Json::Value& root) {
  // Every message is written (a keep-alive every few seconds per call, the
  // transactions in between): the writer and its stream are made once per
  // thread and only emptied for the next message. A writer keeps nothing of
  // one message for the next.
  thread_local const std::unique_ptr<Json::StreamWriter> writer = WireNewCompactWriter();
  thread_local std::ostringstream os;
  os.str(std::string());
  // Emptying the text does not reset the stream's error flags; without this, one failed write
  // would silence the later messages of the thread.
  os.clear();
  writer->write(root, &os);
  os << '\n';
  return os.str();
}

void RtcBuildMessage(const TMsgHeader& header, const std::function<void(Json::Value& data)>& encodeData,
                     std::string& out) {
  Json::Value root(Json::objectValue);
  RtcEncodeHeader(header, root);
  // Indexing creates the member as null, so a message without an encoder, or whose encoder adds
  // nothing, still carries "data":null. The encoder gets only this member and cannot reach the
  // header keys.
  Json::Value& data = root["data"];
  if (encodeData) encodeData(data);
  out = RtcWriteCompact(root);
}

namespace {

// A text the compact writer puts out unchanged between its quotes.
bool WirePlainText(const std::string& text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Refuses what the writer may escape: control characters, bytes above 0x7e, quotes and
    // backslashes. An empty text passes.
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  }
  return true;
}

// Appends without escaping, so the text must have passed WirePlainText first. Separating commas
// are left to the caller.
void WireAppendMember(std::string& out, const char* key, const std::string& text) {
  out += '"';
  out += key;
  out += "\":\"";
  out += text;
  out += '"';
}

void WireAppendMember(std::string& out, const char* key, int32_t value) {
  // The longest int32, -2147483648, takes 11 characters, so the conversion cannot run out of room
  // and its error code is not looked at. to_chars writes no NUL, so the digits are appended by
  // range.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out += '"';
  out += key;
  out += "\":";
  out.append(digits, end);
}

}  // namespace

// Shortcut for a message without a body that must give the same bytes as RtcBuildMessage with no
// encoder. With callid a1, cseq 3, from f, msgid m and to t, and neither branch nor tsxver, it
// writes {"callid":"a1","cseq":3,"data":null,"from":"f","msgid":"m","to":"t"} and a newline.
void RtcBuildEmptyMessage(const TMsgHeader& header, std::string& out) {
  // One text that needs escaping sends the whole message down the general path, as the appends
  // below copy texts as they are.
  if (!WirePlainText(header.m_strGuid) || !WirePlainText(header.m_strMsgId) || !WirePlainText(header.m_strFrom) ||
      !WirePlainText(header.m_strTo) || !WirePlainText(header.m_strBranch)) {
    RtcBuildMessage(header, nullptr, out);
    return;
  }
  // The members in the writer's order (keys in byte order).
  out.clear();
  // Only a capacity hint that spares reallocations; a longer message still fits.
  out.reserve(96 + header.m_strGuid.size() + header.m_strMsgId.size() + header.m_strFrom.size() +
              header.m_strTo.size() + header.m_strBranch.size());
  out += '{';
  if (!header.m_strBranch.empty()) {
    WireAppendMember(out, "branch", header.m_strBranch);
    out += ',';
  }
  WireAppendMember(out, "callid", header.m_strGuid);
  out += ',';
  if (header.m_nCseq > 0) {
    WireAppendMember(out, "cseq", header.m_nCseq);
    out += ',';
  }
  out += "\"data\":null,";
  WireAppendMember(out, "from", header.m_strFrom);
  out += ',';
  WireAppendMember(out, "msgid", header.m_strMsgId);
  out += ',';
  WireAppendMember(out, "to", header.m_strTo);
  // As the last key in byte order this one brings its comma in front, while the optional members
  // above put theirs behind.
  if (header.m_nTsxVer > 0) {
    out += ',';
    WireAppendMember(out, "tsxver", header.m_nTsxVer);
  }
  out += "}\n";
}

bool RtcParseJson(const char* text, size_t length, Json::Value& root) {
  if (text == nullptr) return false;
  // Checked before the parser runs, so an oversized text costs no parsing. A text of exactly
  // kRtcMaxMsgLen bytes is still accepted.
  if (length > kRtcMaxMsgLen) {
    RtcLog(LOG_EXP, "[RtcParseJson] text of %zu bytes exceeds %zu, dropped\n", length, kRtcMaxMsgLen);
    return false;
  }
  TJsonReadError error;
  // Parsing goes into a local value, so root keeps its old content on failure and changes only at
  // the swap.
  Json::Value parsed;
  if (!JsonReadText(std::string_view(text, length), parsed, {}, &error)) {
    // Also text nested deeper than the reader's limit.
    RtcLog(LOG_EXP, "[RtcParseJson] not JSON, dropped: %.200s\n", error.text.c_str());
    return false;
  }
  root.swap(parsed);
  return true;
}

bool RtcParseMessage(const char* text, size_t length, Json::Value& root, const Json::Value** data) {
  // Cleared first, so that every failing return leaves the caller with a null body pointer. data
  // itself may be null when the caller wants only the root.
  if (data != nullptr) *data = nullptr;
  Json::Value parsed;
  if (!RtcParseJson(text, length, parsed)) return false;
  if (!parsed.isObject()) {
    RtcLog(LOG_EXP, "[RtcParseMessage] root is not an object (type %d), dropped\n", static_cast<int>(parsed.type()));
    return false;
  }
  const Json::Value* body = parsed.find(kDataKey, kDataKey + 4);
  // A missing or null body is valid, since messages without a body are sent with "data":null. An
  // array, text or number drops the whole message.
  if (body != nullptr && !body->isObject() && !body->isNull()) {
    RtcLog(LOG_EXP, "[RtcParseMessage] \"data\" is not an object (type %d), dropped\n", static_cast<int>(body->type()));
    return false;
  }
  root.swap(parsed);
  if (data != nullptr) {
    static const Json::Value kNull;
    // Looked up again in root, as the pointer handed out must lead into the caller's tree; it
    // holds only while root is alive and unchanged. A missing member yields the shared null value,
    // so after success the pointer can be used without a check.
    const Json::Value* member = root.find(kDataKey, kDataKey + 4);
    *data = member != nullptr ? member : &kNull;
  }
  return true;
}

// ---------------------------------------------------------------- members

namespace {
// The innermost RtcJsonTypeWarnings object alive on this thread, or null when there is none and
// type mismatches go unlogged.
thread_local RtcJsonTypeWarnings* g_wireTypeWarnings = nullptr;

// Notes a member that is there with another JSON type than its reader's.
void WireNoteType(const Json::Value* v, const char* key, bool (Json::Value::*is)() const, const char* kind) {
  // Absent and null members count as not given and stay silent. Only the JSON kind is tested: 1.5
  // for an integer field is numeric, so its reader refuses it without a note.
  if (v != nullptr && !v->isNull() && !(v->*is)()) RtcJsonTypeWarnings::Note(key, kind);
}
}  // namespace

// Objects nest: each remembers the one before it and puts it back when destroyed. They must
// therefore end in reverse order on the thread that made them, as local variables do.
RtcJsonTypeWarnings::RtcJsonTypeWarnings() : outer_(g_wireTypeWarnings) { g_wireTypeWarnings = this; }
RtcJsonTypeWarnings::~RtcJsonTypeWarnings() { g_wireTypeWarnings = outer_; }

void RtcJsonTypeWarnings::Note(const char* key, const char* kind) {
  RtcJsonTypeWarnings* warnings = g_wireTypeWarnings;
  if (warnings == nullptr) return;
  RtcLog(LOG_INFO, "[RtcParseBody] WARN member \"%s\" is not %s: its field keeps its value\n",
         key != nullptr && *key != '\0' ? key : "?", kind != nullptr ? kind : "of its type");
}

// The object test comes first because jsoncpp's find raises an error on an array or a scalar. The
// result points into obj and a null member is returned as such, not as nullptr.
const Json::Value* RtcJsonMember(const Json::Value& obj, const char* key) {
  if (!obj.isObject() || key == nullptr) return nullptr;
  return obj.find(key, key + std::strlen(key));
}

// Absent, null and differently typed members all give nullptr, and unlike the RtcJsonGet readers
// this leaves no type note.
const Json::Value* RtcJsonObject(const Json::Value& obj, const char* key) {
  const Json::Value* v = RtcJsonMember(obj, key);
  return v != nullptr && v->isObject() ? v : nullptr;
}

const Json::Value* RtcJsonArray(const Json::Value& obj, const char* key) {
  const Json::Value* v = RtcJsonMember(obj, key);
  return v != nullptr && v->isArray() ? v : nullptr;
}

bool RtcJsonAsU32(const Json::Value& v, uint32_t& out) {
  if (!v.isUInt()) return false;  // integers (and integral reals) in 0..2^32-1
  out = v.asUInt();
  return true;
}

bool RtcJsonAsU16(const Json::Value& v, uint16_t& out) {
  int32_t n = 0;
  if (!WireAsIntegerInt32(v, n) || n < 0) return false;
  // Negative numbers are refused above; larger ones keep their low 16 bits, so 65537 gives 1.
  out = static_cast<uint16_t>(n);
  return true;
}

bool RtcJsonAsS32(const Json::Value& v, int32_t& out) { return WireAsIntegerInt32(v, out); }

bool RtcJsonAsText(const Json::Value& v, char* out, size_t size) {
  // Refusing size 0 also keeps size - 1 below from wrapping round to a huge limit.
  if (!v.isString() || out == nullptr || size == 0) return false;
  const char* begin = nullptr;
  const char* end = nullptr;
  v.getString(&begin, &end);
  size_t n = static_cast<size_t>(end - begin);
  // Too long a text is cut to leave room for the NUL and still counts as read: "abcdef" into 4
  // bytes gives "abc".
  if (n > size - 1) n = size - 1;
  if (n > 0) std::memcpy(out, begin, n);
  out[n] = '\0';
  return true;
}

bool RtcJsonGetU8(const Json::Value& obj, const char* key, uint8_t& out) {
  const Json::Value* v = RtcJsonMember(obj, key);
  WireNoteType(v, key, &Json::Value::isNumeric, "a number");
  int32_t n = 0;
  if (v == nullptr || !WireAsIntegerInt32(*v, n) || n < 0) return false;
  // Keeps the low 8 bits, so 255 stays 255 and 256 gives 0.
  out = static_cast<uint8_t>(n);
  return true;
}

bool RtcJsonGetU16(const Json::Value& obj, const char* key, uint16_t& out) {
  const Json::Value* v = RtcJsonMember(obj, key);
  WireNoteType(v, key, &Json::Value::isNumeric, "a number");
  return v != nullptr && RtcJsonAsU16(*v, out);
}

bool RtcJsonGetU32(const Json::Value& obj, const char* key, uint32_t& out) {
  const Json::Value* v = RtcJsonMember(obj, key);
  WireNoteType(v, key, &Json::Value::isNumeric, "a number");
  return v != nullptr && RtcJsonAsU32(*v, out);
}

bool RtcJsonGetS32(const Json::Value& obj, const char* key, int32_t& out) {
  const Json::Value* v = RtcJsonMember(obj, key);
  WireNoteType(v, key, &Json::Value::isNumeric, "a number");
  return v != nullptr && RtcJsonAsS32(*v, out);
}

bool RtcJsonGetBool(const Json::Value& obj, const char* key, int32_t& out) {
  const Json::Value* v = RtcJsonMember(obj, key);
  WireNoteType(v, key, &Json::Value::isBool, "a boolean");
  // Only true and false count. A number such as 1 is noted as a wrong type and leaves out
  // unchanged.
  if (v == nullptr || !v->isBool()) return false;
  out = v->asBool() ? 1 : 0;
  return true;
}

bool RtcJsonGetText(const Json::Value& obj, const char* key, char* out, size_t size) {
  const Json::Value* v = RtcJsonMember(obj, key);
  WireNoteType(v, key, &Json::Value::isString, "a text");
  return v != nullptr && RtcJsonAsText(*v, out, size);
}

bool RtcJsonGetString(const Json::Value& obj, const char* key, std::string& out) {
  const Json::Value* v = RtcJsonMember(obj, key);
  WireNoteType(v, key, &Json::Value::isString, "a text");
  if (v == nullptr || !v->isString()) return false;
  out = v->asString();
  return true;
}

Json::Value RtcJsonText(const char* text, size_t size) {
  if (text == nullptr) return Json::Value("");
  // strnlen stops at size, so a fixed array filled to its last byte without a NUL is not read past
  // its end.
  return Json::Value(text, text + strnlen(text, size));
}

uint32_t RtcJsonArrayCount(const Json::Value& obj, const char* key, uint32_t capacity) {
  const Json::Value* v = RtcJsonArray(obj, key);
  if (v == nullptr) return 0;
  const uint32_t n = v->size();
  // Limits the count to what the caller's array holds: 10 received elements with a capacity of 8
  // give 8, and the rest are ignored.
  return n < capacity ? n : capacity;
}

// ---------------------------------------------------------------- shared sub-records

Json::Value RtcJsonAddr(const tagPFC_IPADDR& addr) {
  Json::Value out(Json::objectValue);
  // Stays empty for a family that is neither V4 nor V6, which then writes "ip":"" beside the port.
  char text[64] = {};
  if (addr.nFamily == kRtcAddrFamilyV4) {
    ZurInetNtop(AF_INET, addr.abyAddr, text, sizeof text);
  } else if (addr.nFamily == kRtcAddrFamilyV6) {
    ZurInetNtop(AF_INET6, addr.abyAddr, text, sizeof text);
  }
  out["ip"] = text;
  // The port goes out as stored, without a byte-order conversion, and RtcJsonAsAddr reads it back
  // the same way.
  out["port"] = Json::UInt(addr.wPort);
  return out;
}

bool RtcJsonAsAddr(const Json::Value& value, tagPFC_IPADDR& addr) {
  if (!value.isObject()) return false;
  std::string ip;
  if (RtcJsonGetString(value, "ip", ip)) {
    // The text is converted into this scratch buffer first, so one that does not parse leaves the
    // address bytes in addr alone.
    uint8_t bytes[16] = {};
    // A colon occurs in every IPv6 text and in no dotted IPv4 one, so it decides the family.
    if (ip.find(':') != std::string::npos) {
      addr.nFamily = kRtcAddrFamilyV6;
      if (ZurInetPton(AF_INET6, ip.c_str(), bytes)) std::memcpy(addr.abyAddr, bytes, 16);
    } else {
      addr.nFamily = kRtcAddrFamilyV4;
      if (ZurInetPton(AF_INET, ip.c_str(), bytes)) {
        // An IPv4 address fills only the first 4 bytes; clearing the rest removes what an earlier
        // IPv6 address left there.
        std::memset(addr.abyAddr, 0, sizeof addr.abyAddr);
        std::memcpy(addr.abyAddr, bytes, 4);
      }
    }
  }
  // Read whether or not "ip" was there. A missing port keeps its value, so an empty object changes
  // nothing and still returns true.
  RtcJsonGetU16(value, "port", addr.wPort);
  return true;
}

bool RtcJsonGetAddr(const Json::Value& obj, const char* key, tagPFC_IPADDR& addr) {
  const Json::Value* v = RtcJsonObject(obj, key);
  return v != nullptr && RtcJsonAsAddr(*v, addr);
}

Json::Value RtcJsonNameObject(const char* name, size_t size) {
  Json::Value out(Json::objectValue);
  out["name"] = RtcJsonText(name, size);
  return out;
}

bool RtcJsonAsNameObject(const Json::Value& value, char* out, size_t size) {
  if (!value.isObject()) return false;
  // The result is ignored on purpose of the return rule: true means value was an object, and
  // without a "name" text out keeps its content.
  RtcJsonGetText(value, "name", out, size);
  return true;
}

Json::Value RtcJsonVendor(const TRtcVendorData& vendor) {
  Json::Value out(Json::objectValue);
  out["product"] = RtcJsonText(vendor.m_achProduct);
  out["version"] = RtcJsonText(vendor.m_achVersion);
  return out;
}

// Each member is optional: one that is missing or no text leaves its field alone, so defaults set
// before the call survive.
bool RtcJsonAsVendor(const Json::Value& value, TRtcVendorData& vendor) {
  if (!value.isObject()) return false;
  RtcJsonGetText(value, "product", vendor.m_achProduct);
  RtcJsonGetText(value, "version", vendor.m_achVersion);
  return true;
}

Json::Value RtcJsonLabel(const TRtcLabel& label) {
  Json::Value out(Json::objectValue);
  out["mcu"] = Json::UInt(label.m_wMcuNo);
  out["mt"] = Json::UInt(label.m_wMtNo);
  return out;
}

Json::Value RtcJsonCustomItem(const TRtcCustomItem& item) {
  Json::Value out(Json::objectValue);
  out["type"] = RtcJsonText(item.m_achType);
  out["value"] = RtcJsonText(item.m_achValue);
  return out;
}

// Returns false only for a value that is no object, which lets a caller walking an array tell a
// bad element from one with missing members.
bool RtcJsonAsCustomItem(const Json::Value& value, TRtcCustomItem& item) {
  if (!value.isObject()) return false;
  RtcJsonGetText(value, "type", item.m_achType);
  RtcJsonGetText(value, "value", item.m_achValue);
  return true;
}

Json::Value RtcJsonStrBody(const std::string& text) {
  Json::Value out(Json::objectValue);
  out["str"] = text;
  return out;
}
