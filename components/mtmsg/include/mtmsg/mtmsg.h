#pragma once
// The message object: the in-memory form of a bus message (the envelope
// mt.TMessage: a header and an ordered list of body records).
//
// A sender builds a CMtMsg on its stack, adds copies of its body records,
// encodes it into a buffer of at most 65,535 bytes and posts the buffer as
// platform event 29302 (see mtabstractinstance). A receiver decodes the buffer
// into a CMtMsg of its own; each body is recreated from its full schema type
// name ("mt.TU32"), so the receiver need not know the message in advance.
//
//   CMtMsg msg;
//   msg.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
//   mt::TSubsMsgID names;            // from "structcommon.pb.h"
//   names.add_msgid(ev::Ev_MT_Foo_Ntf);
//   msg.AddBody(names);              // a copy; `names` stays the caller's
//   char buf[kMtMsgMaxLen];
//   uint16_t len = sizeof(buf);
//   if (!msg.Encode(buf, len)) { /* too large: log and drop */ }
//
//   CMtMsg in;
//   in.Decode(buf, len);
//   if (const auto* b = in.GetBody<mt::TSubsMsgID>(0)) { ... }  // null: absent or other type
//
// Only the record types a caller names need their generated header; this
// header needs none of protobuf.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace google::protobuf {
class Arena;
class Message;
class Descriptor;
}  // namespace google::protobuf

// Largest encoded envelope: its length travels as a u16.
inline constexpr uint32_t kMtMsgMaxLen = 65535;

class CMtMsg {
 public:
  CMtMsg();
  ~CMtMsg();
  CMtMsg(CMtMsg&&) noexcept;
  CMtMsg& operator=(CMtMsg&&) noexcept;
  CMtMsg(const CMtMsg&) = delete;  // bodies are owned; copy explicitly if ever needed
  CMtMsg& operator=(const CMtMsg&) = delete;

  // ---- header
  void SetMsgId(std::string_view name) { m_strMsgId.assign(name); }
  const std::string& GetMsgId() const { return m_strMsgId; }
  void SetSessionId(std::string_view id) { m_strSessionId.assign(id); }
  const std::string& GetSessionId() const { return m_strSessionId; }
  void SetSeqId(uint32_t seq) { m_dwSeqId = seq; }
  uint32_t GetSeqId() const { return m_dwSeqId; }
  void SetUserData(std::string_view data) { m_strUserData.assign(data); }
  const std::string& GetUserData() const { return m_strUserData; }

  // ---- request path (a stack of hops in session-id form, first hop first)
  std::vector<std::string>& GetReqPath() { return m_vecReqPath; }
  const std::vector<std::string>& GetReqPath() const { return m_vecReqPath; }
  void SetReqPath(const std::vector<std::string>& path) { m_vecReqPath = path; }
  // Appends hop; an empty hop appends the session id instead, or nothing
  // when the session id is empty too.
  void PushReqPath(std::string_view hop = {});
  // Removes and returns the last hop; "" when the path is empty.
  std::string PopReqPath();

  // ---- bodies (owned by the message)
  // Appends a copy of the record (a new record of the same type).
  void AddBody(const google::protobuf::Message& body);
  // Appends a new empty record of type's type (type itself is not read) and
  // returns it, still owned by the message: a body filled in place, with no
  // copy of a default record.
  google::protobuf::Message* AddNewBody(const google::protobuf::Message& type);
  // Inserts a copy before body `index` when index < GetBodyCount(); otherwise
  // adds nothing and returns false (appending is AddBody's job).
  bool InsertBody(const google::protobuf::Message& body, uint32_t index);
  uint32_t GetBodyCount() const { return static_cast<uint32_t>(m_vecBodies.size()); }
  // The body itself (still owned by the message); null when index is out of range.
  const google::protobuf::Message* GetBody(uint32_t index) const;
  google::protobuf::Message* GetBody(uint32_t index);
  // The body's full type name ("mt.TU32"); "" when index is out of range.
  std::string_view GetBodyTypeName(uint32_t index) const;
  // True when body `index` exists and is of the type described by `type`.
  bool IsBodyOfType(uint32_t index, const google::protobuf::Descriptor* type) const;
  // Body `index` as record type T, or null when it is missing or of another
  // type. T is a generated schema class (include its "<file>.pb.h").
  template <class T>
  const T* GetBody(uint32_t index) const {
    return IsBodyOfType(index, T::descriptor()) ? static_cast<const T*>(GetBody(index)) : nullptr;
  }
  template <class T>
  T* GetMutableBody(uint32_t index) {
    return IsBodyOfType(index, T::descriptor()) ? static_cast<T*>(GetBody(index)) : nullptr;
  }

  // Header emptied, sequence id 0, path emptied, every body deleted.
  void Clear();

  // ---- wire form
  // Serialized envelope into out (replacing its content); always true.
  bool Encode(std::string& out) const;
  // When the encoded envelope is at most `length` bytes: writes it into buf,
  // sets length to its size and returns true. Otherwise returns false and
  // leaves buf and length untouched. A null buf fails.
  bool Encode(void* buf, uint16_t& length) const;
  // Encoded size of the envelope (may exceed kMtMsgMaxLen).
  size_t EncodedSize() const;
  // Clears, then reads an envelope of exactly `length` bytes. Each body is
  // created by its type name; at an unknown name decoding stops and returns
  // false, keeping the header and the bodies before it. A null data pointer
  // returns false. A malformed envelope or body is not reported (whatever was
  // read is kept), as the bus expects.
  bool Decode(const void* data, uint16_t length);
  // As Decode, with the bodies parsed onto an arena the message owns: one
  // list of blocks for every record instead of an allocation per record, so
  // the records of a large body lie side by side for whoever reads them all
  // (the client API's receive road: a whiteboard operation carries up to
  // some 400,000 point records). The bodies live until the next Clear or
  // Decode, or the message's end, as with Decode.
  bool DecodeOnArena(const void* data, uint16_t length);

 private:
  // A body is deleted with the message unless its arena owns it (the arena
  // goes after the bodies, and the body itself is not read then).
  struct BodyDelete {
    bool owned = true;
    void operator()(google::protobuf::Message* body) const;
  };
  using Body = std::unique_ptr<google::protobuf::Message, BodyDelete>;

  bool DecodeBodies(const void* data, uint16_t length, google::protobuf::Arena* arena);

  std::string m_strMsgId;
  std::string m_strSessionId;
  uint32_t m_dwSeqId = 0;
  std::string m_strUserData;
  std::vector<std::string> m_vecReqPath;
  std::unique_ptr<google::protobuf::Arena> m_arena;  // declared before the bodies: destroyed after them
  std::vector<Body> m_vecBodies;
};

// A message named `name` with copies of the bodies, in order (null entries
// are skipped).
//   CMtMsg msg = MtMakeMsg(ev::Ev_Mtpa_Hangup_Cmd, {&reason, &protocol});
CMtMsg MtMakeMsg(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies = {});

// ---- message kinds by name suffix (case-sensitive, name of 3+ characters)
bool IsCmdMsg(std::string_view name);
bool IsNtfMsg(std::string_view name);
bool IsReqMsg(std::string_view name);
bool IsRspMsg(std::string_view name);

// ---- module
// First call: checks the protobuf library and the schema registration and
// registers the shell commands mtmsghelp, mtmsgver, mtstream. Later calls do
// nothing. 1.
int MtMsgLibInit();
// Clears the initialised flag. 1. (The protobuf library is not shut down:
// records and descriptors stay in use by every task until the process ends.)
int MtMsgLibQuit();

// Shell commands (0).
int mtmsghelp();
int mtmsgver();
int mtstream();

// Record creation by full type name is MtMsgCreateByTypeName in
// <mtpbstruct/mtpbstruct.h>.
