// The message object: header fields, owned bodies, and the envelope's wire
// form (mt.TMessage).
//
// The envelope is written and read here directly in protobuf's binary form,
// field by field, instead of through a temporary TMessage: the bytes are the
// same as TMessage's serialization (fields in number order, the four single
// header fields always present, one req_path entry per hop, each body with
// name and content), but no body is serialized into an intermediate string
// on encode and no body content is copied on decode.

#include "mtmsg/mtmsg.h"

#include <cstring>
#include <functional>
#include <unordered_map>

#include <google/protobuf/arena.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message.h>
#include <google/protobuf/wire_format_lite.h>

#include "mtpbstruct/mtpbstruct.h"

namespace {

namespace pb = google::protobuf;
using WFL = pb::internal::WireFormatLite;
using CodedIn = pb::io::CodedInputStream;
using CodedOut = pb::io::CodedOutputStream;

// Field numbers of the envelope (message.proto).
enum : int {
  kMessageHeader = 1,
  kMessageBody = 2,
  kHeaderMsgId = 1,
  kHeaderSessionId = 2,
  kHeaderSeqId = 3,
  kHeaderUserData = 4,
  kHeaderReqPath = 5,
  kBodyName = 1,
  kBodyContent = 2,
};

constexpr uint32_t Tag(int field, WFL::WireType type) {
  return static_cast<uint32_t>(field << 3) | static_cast<uint32_t>(type);
}
constexpr uint32_t kLenTag(int field) { return Tag(field, WFL::WIRETYPE_LENGTH_DELIMITED); }

// Size of one length-delimited field: tag, length varint, payload.
size_t LenFieldSize(int field, size_t payload) {
  return CodedOut::VarintSize32(kLenTag(field)) + CodedOut::VarintSize64(payload) + payload;
}

uint8_t* WriteLenHead(int field, size_t payload, uint8_t* p) {
  p = CodedOut::WriteVarint32ToArray(kLenTag(field), p);
  return CodedOut::WriteVarint64ToArray(payload, p);
}

uint8_t* WriteString(int field, const std::string& s, uint8_t* p) {
  p = WriteLenHead(field, s.size(), p);
  if (!s.empty()) std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// Prototype of a body type by full name. Each task keeps the names it has
// met (prototypes are immutable and live as long as the process), so the
// descriptor pool and the factory's lock are visited once per type and task.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
const pb::Message* PrototypeOf(std::string_view name) {
  thread_local std::unordered_map<std::string, const pb::Message*, NameHash, std::equal_to<>> cache;
  const auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  const pb::Message* prototype = MtMsgPrototypeByTypeName(name);
  if (prototype != nullptr) cache.emplace(std::string(name), prototype);  // unknown names are not kept
  return prototype;
}

std::string_view BodyTypeName(const pb::Message& body) {
  const std::string& name = body.GetDescriptor()->full_name();
  return name;
}

}  // namespace

// ---------------------------------------------------------------- object

CMtMsg::CMtMsg() = default;
CMtMsg::~CMtMsg() { Clear(); }
CMtMsg::CMtMsg(CMtMsg&&) noexcept = default;
CMtMsg& CMtMsg::operator=(CMtMsg&&) noexcept = default;

void CMtMsg::BodyDelete::operator()(google::protobuf::Message* body) const {
  if (owned) delete body;
}

void CMtMsg::PushReqPath(std::string_view hop) {
  if (!hop.empty()) {
    m_vecReqPath.emplace_back(hop);
  } else if (!m_strSessionId.empty()) {
    m_vecReqPath.push_back(m_strSessionId);
  }
}

std::string CMtMsg::PopReqPath() {
  if (m_vecReqPath.empty()) return {};
  std::string hop = std::move(m_vecReqPath.back());
  m_vecReqPath.pop_back();
  return hop;
}

void CMtMsg::AddBody(const google::protobuf::Message& body) {
  Body copy(body.New());
  copy->CopyFrom(body);
  m_vecBodies.push_back(std::move(copy));
}

google::protobuf::Message* CMtMsg::AddNewBody(const google::protobuf::Message& type) {
  m_vecBodies.push_back(Body(type.New()));
  return m_vecBodies.back().get();
}

CMtMsg MtMakeMsg(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies)
    if (body != nullptr) msg.AddBody(*body);
  return msg;
}

bool CMtMsg::InsertBody(const google::protobuf::Message& body, uint32_t index) {
  if (index >= m_vecBodies.size()) return false;
  Body copy(body.New());
  copy->CopyFrom(body);
  m_vecBodies.insert(m_vecBodies.begin() + index, std::move(copy));
  return true;
}

const google::protobuf::Message* CMtMsg::GetBody(uint32_t index) const {
  return index < m_vecBodies.size() ? m_vecBodies[index].get() : nullptr;
}

google::protobuf::Message* CMtMsg::GetBody(uint32_t index) {
  return index < m_vecBodies.size() ? m_vecBodies[index].get() : nullptr;
}

std::string_view CMtMsg::GetBodyTypeName(uint32_t index) const {
  const pb::Message* body = GetBody(index);
  return body != nullptr ? BodyTypeName(*body) : std::string_view{};
}

bool CMtMsg::IsBodyOfType(uint32_t index, const google::protobuf::Descriptor* type) const {
  const pb::Message* body = GetBody(index);
  return body != nullptr && type != nullptr && body->GetDescriptor() == type;
}

void CMtMsg::Clear() {
  m_dwSeqId = 0;
  m_strMsgId.clear();
  m_strSessionId.clear();
  m_strUserData.clear();
  m_vecReqPath.clear();
  m_vecBodies.clear();
  m_arena.reset();
}

// ---------------------------------------------------------------- encode

namespace {

size_t HeaderSize(const std::string& msgId, const std::string& sessionId, uint32_t seqId,
                  const std::string& userData, const std::vector<std::string>& path) {
  size_t n = LenFieldSize(kHeaderMsgId, msgId.size()) +
             LenFieldSize(kHeaderSessionId, sessionId.size()) +
             CodedOut::VarintSize32(Tag(kHeaderSeqId, WFL::WIRETYPE_VARINT)) +
             CodedOut::VarintSize32(seqId) + LenFieldSize(kHeaderUserData, userData.size());
  for (const std::string& hop : path) n += LenFieldSize(kHeaderReqPath, hop.size());
  return n;
}

size_t BodyEntrySize(const pb::Message& body, size_t contentSize) {
  return LenFieldSize(kBodyName, BodyTypeName(body).size()) + LenFieldSize(kBodyContent, contentSize);
}

}  // namespace

size_t CMtMsg::EncodedSize() const {
  size_t n = LenFieldSize(kMessageHeader,
                          HeaderSize(m_strMsgId, m_strSessionId, m_dwSeqId, m_strUserData, m_vecReqPath));
  for (const auto& body : m_vecBodies) {
    // ByteSizeLong also caches the size for the writer below.
    n += LenFieldSize(kMessageBody, BodyEntrySize(*body, body->ByteSizeLong()));
  }
  return n;
}

namespace {

// Writes the envelope of exactly `size` bytes (from EncodedSize, whose
// cached body sizes it reuses) into p.
template <class Bodies>
void WriteEnvelope(const std::string& msgId, const std::string& sessionId, uint32_t seqId,
                   const std::string& userData, const std::vector<std::string>& path, const Bodies& bodies,
                   uint8_t* p) {
  p = WriteLenHead(kMessageHeader, HeaderSize(msgId, sessionId, seqId, userData, path), p);
  p = WriteString(kHeaderMsgId, msgId, p);
  p = WriteString(kHeaderSessionId, sessionId, p);
  p = CodedOut::WriteVarint32ToArray(Tag(kHeaderSeqId, WFL::WIRETYPE_VARINT), p);
  p = CodedOut::WriteVarint32ToArray(seqId, p);
  p = WriteString(kHeaderUserData, userData, p);
  for (const std::string& hop : path) p = WriteString(kHeaderReqPath, hop, p);
  for (const auto& body : bodies) {
    const size_t content = static_cast<size_t>(body->GetCachedSize());
    const std::string_view name = BodyTypeName(*body);
    p = WriteLenHead(kMessageBody, BodyEntrySize(*body, content), p);
    p = WriteLenHead(kBodyName, name.size(), p);
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    p = WriteLenHead(kBodyContent, content, p);
    p = body->SerializeWithCachedSizesToArray(p);
  }
}

}  // namespace

bool CMtMsg::Encode(std::string& out) const {
  const size_t size = EncodedSize();
  out.resize(size);
  WriteEnvelope(m_strMsgId, m_strSessionId, m_dwSeqId, m_strUserData, m_vecReqPath, m_vecBodies,
                reinterpret_cast<uint8_t*>(out.data()));
  return true;
}

bool CMtMsg::Encode(void* buf, uint16_t& length) const {
  if (buf == nullptr) return false;
  const size_t size = EncodedSize();
  if (size > length) return false;
  WriteEnvelope(m_strMsgId, m_strSessionId, m_dwSeqId, m_strUserData, m_vecReqPath, m_vecBodies,
                static_cast<uint8_t*>(buf));
  length = static_cast<uint16_t>(size);
  return true;
}

// ---------------------------------------------------------------- decode

namespace {

// Reads one length-delimited payload as a view into the input; false when
// the input ends first.
bool ReadView(CodedIn& in, const uint8_t* base, std::string_view& out) {
  uint32_t len = 0;
  if (!in.ReadVarint32(&len)) return false;
  const int pos = in.CurrentPosition();
  if (!in.Skip(static_cast<int>(len))) return false;
  out = std::string_view(reinterpret_cast<const char*>(base) + pos, len);
  return true;
}

// Reads the header's fields into the object's; a malformed header keeps
// what was read before the fault. False on a fault.
bool ReadHeader(std::string_view bytes, std::string& msgId, std::string& sessionId,
                uint32_t& seqId, std::string& userData, std::vector<std::string>& path) {
  const auto* base = reinterpret_cast<const uint8_t*>(bytes.data());
  CodedIn in(base, static_cast<int>(bytes.size()));
  while (uint32_t tag = in.ReadTag()) {
    std::string_view v;
    switch (tag) {
      case kLenTag(kHeaderMsgId):
        if (!ReadView(in, base, v)) return false;
        msgId.assign(v);
        break;
      case kLenTag(kHeaderSessionId):
        if (!ReadView(in, base, v)) return false;
        sessionId.assign(v);
        break;
      case Tag(kHeaderSeqId, WFL::WIRETYPE_VARINT):
        if (!in.ReadVarint32(&seqId)) return false;
        break;
      case kLenTag(kHeaderUserData):
        if (!ReadView(in, base, v)) return false;
        userData.assign(v);
        break;
      case kLenTag(kHeaderReqPath):
        if (!ReadView(in, base, v)) return false;
        path.emplace_back(v);
        break;
      default:
        if (!WFL::SkipField(&in, tag)) return false;
        break;
    }
  }
  return in.ConsumedEntireMessage();
}

// Reads one TMsgBody into its name and content; false on a fault.
bool ReadBodyEntry(std::string_view bytes, std::string_view& name, std::string_view& content) {
  const auto* base = reinterpret_cast<const uint8_t*>(bytes.data());
  CodedIn in(base, static_cast<int>(bytes.size()));
  while (uint32_t tag = in.ReadTag()) {
    switch (tag) {
      case kLenTag(kBodyName):
        if (!ReadView(in, base, name)) return false;
        break;
      case kLenTag(kBodyContent):
        if (!ReadView(in, base, content)) return false;
        break;
      default:
        if (!WFL::SkipField(&in, tag)) return false;
        break;
    }
  }
  return in.ConsumedEntireMessage();
}

}  // namespace

bool CMtMsg::Decode(const void* data, uint16_t length) {
  Clear();
  return DecodeBodies(data, length, nullptr);
}

bool CMtMsg::DecodeOnArena(const void* data, uint16_t length) {
  Clear();
  m_arena = std::make_unique<pb::Arena>();
  return DecodeBodies(data, length, m_arena.get());
}

bool CMtMsg::DecodeBodies(const void* data, uint16_t length, google::protobuf::Arena* arena) {
  if (data == nullptr) return false;
  const auto* base = static_cast<const uint8_t*>(data);
  CodedIn in(base, length);
  // A malformed envelope ends the reading; what was read stays (the
  // receivers take the message as it is).
  while (uint32_t tag = in.ReadTag()) {
    std::string_view v;
    if (tag == kLenTag(kMessageHeader)) {
      if (!ReadView(in, base, v)) break;
      if (!ReadHeader(v, m_strMsgId, m_strSessionId, m_dwSeqId, m_strUserData, m_vecReqPath)) break;
    } else if (tag == kLenTag(kMessageBody)) {
      if (!ReadView(in, base, v)) break;
      std::string_view name;
      std::string_view content;
      const bool whole = ReadBodyEntry(v, name, content);
      const pb::Message* prototype = PrototypeOf(name);
      if (prototype == nullptr) return false;  // unknown type: stop, keep the bodies before
      Body body(prototype->New(arena), BodyDelete{arena == nullptr});
      body->ParsePartialFromArray(content.data(), static_cast<int>(content.size()));
      m_vecBodies.push_back(std::move(body));
      if (!whole) break;
    } else if (!WFL::SkipField(&in, tag)) {
      break;
    }
  }
  return true;
}

// ---------------------------------------------------------------- kinds

namespace {

bool EndsWith3(std::string_view name, std::string_view suffix) {
  return name.size() >= 3 && name.substr(name.size() - 3) == suffix;
}

}  // namespace

bool IsCmdMsg(std::string_view name) { return EndsWith3(name, "Cmd"); }
bool IsNtfMsg(std::string_view name) { return EndsWith3(name, "Ntf"); }
bool IsReqMsg(std::string_view name) { return EndsWith3(name, "Req"); }
bool IsRspMsg(std::string_view name) { return EndsWith3(name, "Rsp"); }
