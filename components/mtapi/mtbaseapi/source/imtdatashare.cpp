// The generic routines behind the data share's setters and notification
// handlers (see imtdatashare_rows.h). The only source of the data share that
// sees protobuf: records are filled and read through reflection by field
// name, so no schema header is needed here either.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "imtdatashare_rows.h"
#include "share_record.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"
#include "mtpbstruct/mtpbstruct.h"
#include "mtutils/mtcrypto.h"
#include "mtutils/mtutils.h"

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

constexpr char kShareSource[] = "imtdatashare";
// GetErrCode number of a missing (null) parameter.
constexpr uint32_t kShareNoParameter = 12;

// The field a row names in a record. The rows' names are constants and the
// records' descriptors live as long as the process, so each thread keeps
// what the schema answered by the pair (record type, name's address) in a
// small table where a newer pair takes an older one's slot: the same name
// in records of different types (every row's "value") is a separate entry,
// and a field the type lacks is kept as such (null).
const FieldDescriptor* ShareFieldOf(const Message& rec, const char* name) {
  if (!name) return nullptr;
  struct Known {
    const google::protobuf::Descriptor* type = nullptr;
    const char* name = nullptr;
    const FieldDescriptor* field = nullptr;
  };
  constexpr size_t kSlots = 256;
  thread_local Known known[kSlots];
  const google::protobuf::Descriptor* type = rec.GetDescriptor();
  const uintptr_t key = reinterpret_cast<uintptr_t>(type) ^ (reinterpret_cast<uintptr_t>(name) * 31u);
  Known& slot = known[(key ^ (key >> 9)) % kSlots];
  if (slot.type != type || slot.name != name) slot = {type, name, type->FindFieldByName(name)};
  return slot.field;
}

// The prototype of a row's record. The rows' names are constants, so each
// thread keeps what it found by the name's address (prototypes live as long
// as the process) and asks the schema's pool once per record and thread.
const Message* SharePrototype(const char* record) {
  thread_local std::unordered_map<const char*, const Message*> known;
  const auto it = known.find(record);
  if (it != known.end()) return it->second;
  const Message* prototype = MtMsgPrototypeByTypeName(record);
  if (prototype) known.emplace(record, prototype);  // an unknown name is not kept
  return prototype;
}

// ---- log lines -------------------------------------------------------------

std::string ShareNumber(const Message& rec, const FieldDescriptor* f) {
  const Reflection* r = rec.GetReflection();
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_UINT32: return std::to_string(r->GetUInt32(rec, f));
    case FieldDescriptor::CPPTYPE_INT32: return std::to_string(r->GetInt32(rec, f));
    case FieldDescriptor::CPPTYPE_BOOL: return r->GetBool(rec, f) ? "1" : "0";
    case FieldDescriptor::CPPTYPE_ENUM: return std::to_string(r->GetEnumValue(rec, f));
    case FieldDescriptor::CPPTYPE_STRING: return r->GetString(rec, f);
    case FieldDescriptor::CPPTYPE_UINT64: return std::to_string(r->GetUInt64(rec, f));
    case FieldDescriptor::CPPTYPE_INT64: return std::to_string(r->GetInt64(rec, f));
    default: return "0";
  }
}

// The values of one log line, each as text.
using ShareBodies = std::vector<const Message*>;

void ShareLogValues(const ShareLogLine& line, const ShareBodies& bodies,
                    const uint8_t* payload, uint32_t payloadSize, const void* const* args, std::vector<std::string>& out) {
  for (uint8_t i = 0; i < line.nArgs; ++i) {
    const ShareLogArg& a = line.args[i];
    if (a.kind == ShareLa::kArgText) {
      const char* text = args ? static_cast<const char*>(args[a.body]) + a.offset : "";
      out.emplace_back(text, strnlen(text, a.size));
      continue;
    }
    if (a.kind == ShareLa::kPayload) {
      uint32_t v = 0;
      if (payload && (a.body + 1u) * 4u <= payloadSize) std::memcpy(&v, payload + a.body * 4u, 4);
      out.push_back(std::to_string(v));
      continue;
    }
    const Message* rec = a.body < bodies.size() ? bodies[a.body] : nullptr;
    if (!rec) {
      out.emplace_back("0");
      continue;
    }
    if (a.kind == ShareLa::kText) {
      out.push_back(DescribeRecord(*rec, {.single_line = true}));
      continue;
    }
    const FieldDescriptor* f = ShareFieldOf(*rec, a.field);
    if (!f) {
      out.emplace_back("0");
    } else if (a.kind == ShareLa::kLength) {
      out.push_back(std::to_string(f->cpp_type() == FieldDescriptor::CPPTYPE_STRING && !f->is_repeated()
                                       ? rec->GetReflection()->GetStringReference(*rec, f, nullptr).size()
                                       : 0));
    } else if (a.kind == ShareLa::kCount) {
      out.push_back(std::to_string(f->is_repeated() ? rec->GetReflection()->FieldSize(*rec, f) : 0));
    } else if (a.kind == ShareLa::kIp4) {
      const uint32_t ip = f->cpp_type() == FieldDescriptor::CPPTYPE_UINT32 ? rec->GetReflection()->GetUInt32(*rec, f) : 0;
      for (int k = 0; k < 4; ++k) out.push_back(std::to_string((ip >> (8 * k)) & 0xFF));
    } else if (f->is_repeated()) {
      out.emplace_back("0");
    } else {
      out.push_back(ShareNumber(*rec, f));
    }
  }
}

// Fills the conversions of the line's text with the values in order and
// logs the result; the text is never used as a format itself.
void ShareLogWrite(const char* module, const char* text, const std::vector<std::string>& values) {
  std::string line;
  size_t next = 0;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') {
      line += *p;
      continue;
    }
    if (p[1] == '%') {
      line += '%';
      ++p;
      continue;
    }
    const char* q = p + 1;
    while (*q && std::strchr("0123456789.-+ #l", *q)) ++q;
    if (!*q) break;
    line += next < values.size() ? values[next] : std::string();
    ++next;
    p = q;
  }
  mtLogInfo(kShareSource, __LINE__, module, "%s", line.c_str());
}

void ShareLog(const ShareLogLine* lines, uint8_t n, ShareLw when, const ShareBodies& bodies,
              const uint8_t* payload = nullptr, uint32_t payloadSize = 0, const void* const* args = nullptr) {
  for (uint8_t i = 0; i < n; ++i) {
    if (lines[i].when != when) continue;
    std::vector<std::string> values;
    ShareLogValues(lines[i], bodies, payload, payloadSize, args, values);
    ShareLogWrite(lines[i].module, lines[i].text, values);
  }
}

// ---- setters ---------------------------------------------------------------

uint32_t ShareReadNumber(const uint8_t* p, ShareFt t) {
  switch (t) {
    case ShareFt::kU8: return p[0];
    case ShareFt::kU16: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    default: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

// Sets a number field; false when an enumeration field is given a value
// outside its enumeration.
bool ShareSetNumber(Message& rec, const FieldDescriptor* f, uint32_t v, ShareFt t) {
  const Reflection* r = rec.GetReflection();
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_UINT32: r->SetUInt32(&rec, f, v); return true;
    case FieldDescriptor::CPPTYPE_INT32: r->SetInt32(&rec, f, int32_t(v)); return true;
    case FieldDescriptor::CPPTYPE_BOOL: r->SetBool(&rec, f, v != 0); return true;
    case FieldDescriptor::CPPTYPE_UINT64: r->SetUInt64(&rec, f, v); return true;
    case FieldDescriptor::CPPTYPE_INT64: r->SetInt64(&rec, f, t == ShareFt::kS32 ? int64_t(int32_t(v)) : int64_t(v)); return true;
    case FieldDescriptor::CPPTYPE_ENUM:
      if (!f->enum_type()->FindValueByNumber(int(v))) return false;
      r->SetEnumValue(&rec, f, int(v));
      return true;
    default: return true;
  }
}

void ShareSetText(Message& rec, const FieldDescriptor* f, std::string text) {
  if (f->cpp_type() == FieldDescriptor::CPPTYPE_STRING) rec.GetReflection()->SetString(&rec, f, std::move(text));
}

// Base64 of a char[size] text into a bytes field; every buffer wiped.
void ShareSetBase64(Message& rec, const FieldDescriptor* f, const char* src, uint16_t size) {
  char text[1025] = {};
  const uint32_t n = uint32_t(strnlen(src, size ? size - 1 : 0));
  const uint32_t len = mtBase64Encode(reinterpret_cast<const uint8_t*>(src), n, text);
  std::string value(text, len);
  mtWipeBytes(text, sizeof text);
  ShareSetText(rec, f, std::move(value));
}

}  // namespace

uint32_t ShareSetPost(const IMtObject& obj, const ShareSetRow& row, const void* const* args) {
  const char* const owner = row.owner ? row.owner : "IMtDataShare";
  // An account's password travels as Base64, which protects nothing: it
  // goes to another node only under the session key, never plain (to the
  // terminal's own bus it goes as every setter's post does).
  for (uint8_t i = 0; i < row.nFields; ++i) {
    if (row.fields[i].type == ShareFt::kB64 && obj.GetDstNode() != 0 && !obj.HasSessionKey()) {
      mtLogWarn("MDL_MTAPI_BS", "[%s::%s] the account is not sent plain to node %u", owner, row.op,
                obj.GetDstNode());
      return 1;
    }
  }
  // Every pointer or text argument a field reads must be there: a null one
  // is the caller's missing parameter, nothing is sent.
  for (uint8_t i = 0; i < row.nFields; ++i) {
    const ShareField& fd = row.fields[i];
    if (fd.type == ShareFt::kSkip) continue;
    if (!args || !args[fd.arg]) {
      mtLogWarn("MDL_MTAPI_BS", "[%s::%s] argument %u is null, not sent", owner, row.op, unsigned(fd.arg));
      return obj.GetErrCode(kShareNoParameter);
    }
  }
  // The records are made in the message itself and filled there: the
  // message posted is the one filled, with no copy between.
  CMtMsg msg;
  msg.SetMsgId(row.command);
  for (uint8_t b = 0; b < row.nBodies; ++b) {
    const Message* prototype = SharePrototype(row.records[b]);
    if (!prototype) {
      mtLogError("MDL_MTAPI_BS", "[%s::%s] no record %s", owner, row.op, row.records[b]);
      return row.fail ? row.fail : 1;
    }
    (void)msg.AddNewBody(*prototype);  // filled below; an empty record needs no copy
  }
  bool secret = false;
  uint32_t lastNumber = 0;
  const FieldDescriptor* lastNumberField = nullptr;
  for (uint8_t i = 0; i < row.nFields; ++i) {
    const ShareField& fd = row.fields[i];
    const uint8_t* arg = static_cast<const uint8_t*>(args[fd.arg]);
    Message& rec = *msg.GetBody(fd.body);
    const FieldDescriptor* f = ShareFieldOf(rec, fd.name);
    switch (fd.type) {
      case ShareFt::kConv:
        if (row.conv) (void)row.conv(arg, &rec);  // the converter's result is not looked at
        break;
      case ShareFt::kListCheck: {
        const uint8_t count = arg[fd.offset];
        if (count == 0) {
          mtLogError("MDL_MTAPI_BS", "[%s::%s] tCfg is empty! ", owner, row.op);
          return row.fail;
        }
        for (uint32_t k = 0; k < count && k < fd.size; ++k) {
          uint32_t vf, res;
          std::memcpy(&vf, arg + 8 * k, 4);
          std::memcpy(&res, arg + 8 * k + 4, 4);
          mtLogInfo(kShareSource, __LINE__, "MDL_MTAPI_BS", "[%s::%s]Vid%u, VF=%u, res=%u", owner, row.op, k, vf, res);
        }
        break;
      }
      case ShareFt::kStr:
        if (f) ShareSetText(rec, f, std::string(reinterpret_cast<const char*>(arg + fd.offset), strnlen(reinterpret_cast<const char*>(arg + fd.offset), fd.size)));
        break;
      case ShareFt::kCStr:
        if (f) ShareSetText(rec, f, std::string(reinterpret_cast<const char*>(arg)));
        break;
      case ShareFt::kB64:
        secret = true;
        if (f) ShareSetBase64(rec, f, reinterpret_cast<const char*>(arg + fd.offset), fd.size);
        break;
      case ShareFt::kBytes: {
        // The count is the number before; never more than the place holds.
        const uint32_t n = std::min<uint32_t>(lastNumber, fd.size);
        if (n != lastNumber && lastNumberField) (void)ShareSetNumber(rec, lastNumberField, n, ShareFt::kU32);
        if (f) ShareSetText(rec, f, std::string(reinterpret_cast<const char*>(arg + fd.offset), n));
        break;
      }
      case ShareFt::kSkip: break;
      default: {
        const uint32_t v = ShareReadNumber(arg + fd.offset, fd.type);
        lastNumber = v;
        lastNumberField = f;
        if (f && !ShareSetNumber(rec, f, v, fd.type)) {
          mtLogWarn("MDL_MTAPI_BS", "[%s::%s] %u is no value of %s, not sent", owner, row.op, v,
                     std::string(f->enum_type()->full_name()).c_str());
          return row.fail ? row.fail : 1;
        }
        break;
      }
    }
  }
  if (row.nLogs) {
    ShareBodies filled;
    for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) filled.push_back(msg.GetBody(i));
    ShareLog(row.logs, row.nLogs, ShareLw::kBefore, filled, nullptr, 0, args);
  }
  const uint32_t ret = obj.PostMsgToDispatch(msg);
  // The posted message is the dispatcher's copy; the routine's records leave
  // no secret text behind, whatever the row (a password field of a
  // converted struct as much as a Base64 account).
  for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) MtWipeRecordTexts(*msg.GetBody(i), /*secret_only=*/!secret);
  if (secret) {
    // The texts came in the setter's own copy of its argument (by value).
    for (uint8_t i = 0; i < row.nFields; ++i) {
      const ShareField& fd = row.fields[i];
      if (fd.type == ShareFt::kB64) mtWipeBytes(const_cast<uint8_t*>(static_cast<const uint8_t*>(args[fd.arg])) + fd.offset, fd.size);
    }
  }
  return ret;
}

// ---- notifications ---------------------------------------------------------

namespace {

bool ShareBodyIs(const Message* body, const char* record) {
  return body && (!record || !*record || body->GetDescriptor()->full_name() == record);
}

// A payload buffer: on the stack for small items, on the heap for large.
class SharePayload {
 public:
  explicit SharePayload(uint32_t size) : size_(size) {
    if (size > sizeof(small_)) {
      heap_ = std::make_unique<uint8_t[]>(size);  // zeroed
    } else {
      std::memset(small_, 0, size);
    }
  }
  uint8_t* data() { return heap_ ? heap_.get() : small_; }
  uint32_t size() const { return size_; }

 private:
  alignas(8) uint8_t small_[kShareStackPayloadMax];  // the first size_ bytes zeroed
  std::unique_ptr<uint8_t[]> heap_;
  uint32_t size_;
};

// Writes a text into a char[size] place: at most size-1 characters.
void SharePutText(uint8_t* dst, uint16_t size, const std::string& text) {
  if (!size) return;
  const size_t n = std::min<size_t>(text.size(), size - 1u);
  std::memcpy(dst, text.data(), n);
  dst[n] = 0;
}

void SharePutNumber(uint8_t* dst, ShareFt t, uint32_t v) {
  switch (t) {
    case ShareFt::kU8: dst[0] = uint8_t(v); break;
    case ShareFt::kU16: {
      const uint16_t w = uint16_t(v);
      std::memcpy(dst, &w, 2);
      break;
    }
    case ShareFt::kB32:
    case ShareFt::kNz32:
    case ShareFt::kSoftB32: {
      const uint32_t b = v != 0;
      std::memcpy(dst, &b, 4);
      break;
    }
    default: std::memcpy(dst, &v, 4); break;
  }
}

// Lays the fields of the bodies out in the payload; false when a body is
// missing or of the wrong record.
bool ShareFillFields(const ShareNtfRow& row, CMtMsg* msg, uint8_t* out, TMtApiMsgBuf* buf) {
  uint32_t lastNumber = 0;
  uint8_t* lastNumberAt = nullptr;
  ShareFt lastNumberType = ShareFt::kU32;
  for (uint8_t i = 0; i < row.nFields; ++i) {
    const ShareField& fd = row.fields[i];
    const Message* body = msg->GetBody(fd.body);
    if (fd.type == ShareFt::kSoftB32 && !body) {
      // The stack sends the volume alone; the name tells the soft volume.
      const uint32_t soft = msg->GetMsgId().find("Soft") != std::string::npos;
      SharePutNumber(out + fd.offset, fd.type, soft);
      continue;
    }
    if (fd.type == ShareFt::kSkip) continue;
    if (!body) return false;
    const FieldDescriptor* f = ShareFieldOf(*body, fd.name);
    if (fd.type == ShareFt::kConv) {
      const bool second = fd.arg == 1;
      // A converter reads only its own record.
      if (!ShareBodyIs(body, second ? row.convRecord2 : row.convRecord)) return false;
      const ShareConvFn conv = second ? row.conv2 : row.conv;
      if (conv) (void)conv(body, out + fd.offset);
      continue;
    }
    if (fd.type == ShareFt::kStr) {
      SharePutText(out + fd.offset, fd.size, f && f->cpp_type() == FieldDescriptor::CPPTYPE_STRING ? body->GetReflection()->GetString(*body, f) : std::string());
      continue;
    }
    if (fd.type == ShareFt::kBytes) {
      const std::string data = f && f->cpp_type() == FieldDescriptor::CPPTYPE_STRING ? body->GetReflection()->GetString(*body, f) : std::string();
      // The count is cut to the place and to what the record holds.
      const uint32_t n = std::min<uint32_t>({lastNumber, fd.size, uint32_t(data.size())});
      std::memcpy(out + fd.offset, data.data(), n);
      if (lastNumberAt) SharePutNumber(lastNumberAt, lastNumberType, n);
      continue;
    }
    const uint32_t v = f && !f->is_repeated() ? uint32_t(ShareRecordScalar(*body, f)) : 0;
    lastNumber = v;
    if (buf) {
      if (buf->wLen + 4u <= kMtApiMsgBufSize) {
        std::memcpy(buf->abyData + buf->wLen, &v, 4);
        buf->wLen = uint16_t(buf->wLen + 4);
      }
      continue;
    }
    lastNumberAt = out + fd.offset;
    lastNumberType = fd.type;
    SharePutNumber(out + fd.offset, fd.type, v);
  }
  return true;
}

// The message's bodies as the log lines read them (none when the row logs
// no record).
ShareBodies ShareBodiesOf(const CMtMsg* msg, bool want) {
  ShareBodies v;
  if (!want || !msg) return v;
  for (uint32_t i = 0; i < msg->GetBodyCount(); ++i) v.push_back(msg->GetBody(i));
  return v;
}

bool ShareRowLogsBodies(const ShareNtfRow& row) {
  for (uint8_t i = 0; i < row.nLogs; ++i)
    for (uint8_t k = 0; k < row.logs[i].nArgs; ++k)
      if (row.logs[i].args[k].kind != ShareLa::kPayload) return true;
  return false;
}

}  // namespace

uint32_t ShareNtfPost(const IMtObject& obj, const ShareNtfRow& row, CMtMsg* msg) {
  static const ShareBodies kNoBodies;
  ShareLog(row.logs, row.nLogs, ShareLw::kEntry, kNoBodies);
  if (!msg) return 0;
  for (uint8_t b = 0; b < row.nBodies; ++b) {
    const Message* body = msg->GetBody(b);
    const bool mayBeAbsent = row.payload != SharePk::kRecord && b > 0 && row.fields && [&] {
      for (uint8_t i = 0; i < row.nFields; ++i)
        if (row.fields[i].body == b) return row.fields[i].type == ShareFt::kSoftB32;
      return false;
    }();
    if (!body && mayBeAbsent) continue;
    if (!ShareBodyIs(body, row.records ? row.records[b] : nullptr)) return 0;
  }
  uint32_t event = row.event;
  if (row.altName) {
    if (msg->GetMsgId() == row.altName) {
      event = row.altEvent;
    } else if (msg->GetMsgId() != row.name) {
      return 1;  // a shared handler reached by another name posts nothing
    }
  }
  const ShareBodies bodies = ShareBodiesOf(msg, ShareRowLogsBodies(row));
  if (row.payload == SharePk::kBuffer) {
    TMtApiMsgBuf buf;
    std::memset(&buf, 0, sizeof buf);
    if (!ShareFillFields(row, msg, nullptr, &buf)) return 0;
    return obj.PostMsgToObserver(event, buf);
  }
  SharePayload payload(row.payloadSize);
  if (row.payload == SharePk::kRecord) {
    const Message* body = msg->GetBody(0);
    // A converter reads only its own record: any other body is refused.
    if (!body || !ShareBodyIs(body, row.convRecord)) return 0;
    ShareLog(row.logs, row.nLogs, ShareLw::kBefore, bodies);
    if (row.conv) (void)row.conv(body, payload.data());
  } else if (!ShareFillFields(row, msg, payload.data(), nullptr)) {
    return 0;
  }
  ShareLog(row.logs, row.nLogs, ShareLw::kPre, bodies, payload.data(), payload.size());
  if (row.payload == SharePk::kTwo && row.nFields > 1) {
    const uint32_t cut = row.cut ? row.cut : row.fields[1].offset;
    (void)obj.PostMsgToObserver(event, payload.data(), payload.data() + cut, cut, payload.size() - cut);
  } else {
    // An event without data has both buffers absent.
    (void)obj.PostMsgToObserver(event, payload.size() ? payload.data() : nullptr, nullptr, payload.size(), 0);
  }
  ShareLog(row.logs, row.nLogs, ShareLw::kPost, bodies, payload.data(), payload.size());
  return 1;
}

uint32_t ShareNtfAccount(const IMtObject& obj, const ShareNtfRow& row, CMtMsg* msg) {
  if (!msg) return 0;
  struct {
    char user[33];
    char pwd[33];
  } account{};
  static_assert(sizeof account == 66);
  const Message* b0 = msg->GetBody(0);
  const Message* b1 = msg->GetBody(1);
  const FieldDescriptor* fu = b0 ? ShareFieldOf(*b0, "username") : nullptr;
  std::string received;
  if (b0 && b0->GetDescriptor()->full_name() == "mt.TMTFtpTelnetAccountInfo" && fu) {
    // The stack's form: one account record with both texts plain.
    const FieldDescriptor* fp = ShareFieldOf(*b0, "password");
    received = b0->GetReflection()->GetString(*b0, fu);
    SharePutText(reinterpret_cast<uint8_t*>(account.user), 33, received);
    std::string pwd = fp ? b0->GetReflection()->GetString(*b0, fp) : std::string();
    SharePutText(reinterpret_cast<uint8_t*>(account.pwd), 33, pwd);
    mtWipeBytes(pwd.data(), pwd.size());
  } else {
    // Two Base64 texts, the user name and the password.
    if (!b0 || !b1) return 0;
    const FieldDescriptor* f0 = ShareFieldOf(*b0, "value");
    const FieldDescriptor* f1 = ShareFieldOf(*b1, "value");
    if (!f0 || !f1 || f0->cpp_type() != FieldDescriptor::CPPTYPE_STRING || f1->cpp_type() != FieldDescriptor::CPPTYPE_STRING) return 0;
    char* places[2] = {account.user, account.pwd};
    const Message* texts[2] = {b0, b1};
    const FieldDescriptor* fields[2] = {f0, f1};
    for (int k = 0; k < 2; ++k) {
      char text[1025] = {};
      uint8_t decoded[1025] = {};
      const std::string& in = texts[k]->GetReflection()->GetStringReference(*texts[k], fields[k], nullptr);
      const size_t n = std::min<size_t>(in.size(), 1024);
      std::memcpy(text, in.data(), n);
      if (char* eq = std::strchr(text, '=')) *eq = 0;  // text after the first "=" is ignored
      const uint32_t len = mtBase64Decode(text, uint32_t(strlen(text)), decoded);
      const size_t cut = std::min<size_t>(strnlen(reinterpret_cast<char*>(decoded), std::min<uint32_t>(len, 1024)), 32);
      if (cut == 0) {
        mtPrintf("SAFE_MEMCPY Invalid Param(pDst:%0lx,dwDstSize:%d,pSrc:%0lx,dwSrcSize:%d)(%s:(%d))!",
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(places[k])), 33,
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(decoded)), 0, kShareSource, __LINE__);
      }
      std::memcpy(places[k], decoded, cut);
      if (k == 0) received = in;
      mtWipeBytes(text, sizeof text);
      mtWipeBytes(decoded, sizeof decoded);
    }
  }
  mtLogInfo(kShareSource, __LINE__, "MDL_MTAPI_BS", "[IMtDataShare::OnSetTelnetFtpUserInfoCfg_Ntf] received user=%s, user=%s",
            received.c_str(), account.user);
  (void)obj.PostMsgToObserver(row.event, &account, nullptr, sizeof account, 0);
  mtWipeBytes(&account, sizeof account);
  return 1;
}
