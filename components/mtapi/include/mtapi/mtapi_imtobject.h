#pragma once
// The client API's object model, shared by every API package.
//
// Every object of the client API derives from IMtApiIF: a bus message
// handler (CAbstractMsgHandler: the session's messages reach it by name)
// joined with the session part IMtObject (the session's addressing and key,
// posts to the bus, events to the observer). Objects are made by a factory
// from a 128-bit class id (CreateBaseObject), found by a 128-bit interface id
// (QueryInterface) and kept alive by reference counts (AddRef / Release).
//
//   IMtApiIF* p = nullptr;
//   CreateBaseObject(CLSID_CMtBaseApi, &p, &appType);   // count 1
//   IMtBaseApi* api = nullptr;
//   p->QueryInterface(IID_IMtBaseApi, (void**)&api, 0); // count 2
//   ...
//   api->Release(); p->Release();                       // deleted at 0
//
// Threads: entry functions run on the caller's thread; bus messages reach
// the objects on the task of the API application "mtapi5.0". State that an
// object keeps for a synchronous getter is guarded by its object lock
// (ObjectLock()), never held across an observer call.

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"

class CMtMsg;
namespace google::protobuf {
class Message;
}
namespace mt {
class TSubsMsgID;
}

using BOOL32 = int32_t;

// ---- ids -------------------------------------------------------------------

// A class or interface id: GUID layout (a 32-bit, two 16-bit and eight 8-bit
// fields; the multi-byte fields little-endian in memory), compared as 16 raw
// bytes. Not the utility library's TMtGuid, whose first field is a long (24
// bytes here).
struct TMtApiGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(TMtApiGuid) == 16);
inline bool operator==(const TMtApiGuid& a, const TMtApiGuid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// "28175898-4447-4453-8259-1E22EF9E8832" as a constant.
constexpr TMtApiGuid MtGuid(uint32_t d1, uint16_t d2, uint16_t d3, uint16_t d4, uint64_t d5) {
  return TMtApiGuid{d1, d2, d3,
                 {uint8_t(d4 >> 8), uint8_t(d4), uint8_t(d5 >> 40), uint8_t(d5 >> 32), uint8_t(d5 >> 24),
                  uint8_t(d5 >> 16), uint8_t(d5 >> 8), uint8_t(d5)}};
}

inline constexpr TMtApiGuid IID_IMtApiIF = MtGuid(0x28175898, 0x4447, 0x4453, 0x8259, 0x1E22EF9E8832);
inline constexpr TMtApiGuid IID_IMtApi = MtGuid(0xF6E0184C, 0x800B, 0x4B93, 0x8119, 0x7544EFC9FF54);
inline constexpr TMtApiGuid IID_IMtFSet = MtGuid(0x5CF43261, 0x0CA4, 0x4EF5, 0xB7A0, 0x827AF3B15973);

// The eleven classes of the base package, in the factory's order.
inline constexpr TMtApiGuid CLSID_CMtBaseApi = MtGuid(0x8C22471B, 0x3D90, 0x49AF, 0x93CD, 0xA03A2419B912);
inline constexpr TMtApiGuid IID_IMtBaseApi = MtGuid(0xDB99BDF3, 0x8A41, 0x46E1, 0x9741, 0x356A8D15272A);
inline constexpr TMtApiGuid CLSID_CMtBaseFSet = MtGuid(0x6066EECB, 0xF5C4, 0x47AD, 0xBCF0, 0x57E73A52F2E1);
inline constexpr TMtApiGuid IID_IMtBaseFSet = MtGuid(0xEA006618, 0xFBD1, 0x4985, 0x8B45, 0x652106119098);
inline constexpr TMtApiGuid CLSID_CMtUser = MtGuid(0xEC936D50, 0xE330, 0x4BA9, 0x8696, 0xBB1872D36E7E);
inline constexpr TMtApiGuid IID_IMtUser = MtGuid(0x242AE735, 0x340B, 0x454E, 0xA0DB, 0xC713AF5C226D);
inline constexpr TMtApiGuid CLSID_CMtEntity = MtGuid(0x14B6A9BE, 0x5B20, 0x4F22, 0x90B9, 0x9BB9961AC8B2);
inline constexpr TMtApiGuid IID_IMtEntity = MtGuid(0x9C2F66B3, 0x0227, 0x4234, 0x9BFD, 0x526D84C63AB2);
inline constexpr TMtApiGuid CLSID_CMtLocDataShare = MtGuid(0xD460F247, 0x385E, 0x484D, 0x854A, 0xDA1454A67C3A);
inline constexpr TMtApiGuid IID_IMtDataShare = MtGuid(0xE92D17A4, 0x947E, 0x4297, 0x9476, 0x1B898FA2BA95);
inline constexpr TMtApiGuid CLSID_CMtRmtDataShare = MtGuid(0xAB1B98D4, 0xB0D5, 0x4133, 0xA377, 0x4E57B2BD8040);
inline constexpr TMtApiGuid IID_IMtRmtDataShare = MtGuid(0x938BAAC3, 0xD5EF, 0x4ECA, 0xAD47, 0x7FED0556969D);
inline constexpr TMtApiGuid CLSID_CMtserviceCtrl = MtGuid(0x53E85A7A, 0x7D8B, 0x4C5F, 0xA20B, 0xE59DD1859CEC);
inline constexpr TMtApiGuid IID_IMtserviceCtrl = MtGuid(0xAB95E420, 0xFB0F, 0x491B, 0x890C, 0x4CF290AEFCE7);
inline constexpr TMtApiGuid CLSID_CMtServerLogin = MtGuid(0x62C037B1, 0x915E, 0x4BA2, 0xA6A2, 0xA8E5EB2BBC7F);
inline constexpr TMtApiGuid IID_IMtServerLogin = MtGuid(0x26EAF336, 0xA0DF, 0x41CB, 0x9EE1, 0x4FC77D122AD3);
inline constexpr TMtApiGuid CLSID_CMtCommon = MtGuid(0x95EC784C, 0xC9BD, 0x4034, 0xA992, 0x1D7459DA6D10);
inline constexpr TMtApiGuid IID_IMtCommon = MtGuid(0x5B17F1CF, 0xEA02, 0x477F, 0xBCF9, 0x3D8023405811);
inline constexpr TMtApiGuid CLSID_CMtNetwork = MtGuid(0x5E36291C, 0xFE6C, 0x4203, 0xB4BF, 0x5CB4E5100F3D);
inline constexpr TMtApiGuid IID_IMtNetwork = MtGuid(0xDC934FCE, 0x0DA3, 0x44C3, 0x93F5, 0xE606C40F4774);
inline constexpr TMtApiGuid CLSID_CMtAgent = MtGuid(0x506B8FA3, 0xC335, 0x48F4, 0x85C7, 0x79014AE42549);
inline constexpr TMtApiGuid IID_IMtAgent = MtGuid(0x1B5A657A, 0x796E, 0x4405, 0x8A08, 0xB9613A8F1C89);

// ---- the observer ----------------------------------------------------------

// (event id, first payload, second payload, first length, second length,
// session id): one callback for every session and package. Payloads live
// only during the call.
using MtApiNotifyCallback = uint32_t (*)(uint32_t eventId, const void* param1, const void* param2, uint32_t len1,
                                         uint32_t len2, uint16_t sessionId);

// The buffer form of an event: 24,576 data bytes, the number of bytes used
// and the read position (a reader takes its fields from there and advances
// it; a poster leaves it 0).
inline constexpr uint32_t kMtApiMsgBufSize = 24576;
struct TMtApiMsgBuf {
  uint8_t abyData[kMtApiMsgBufSize];
  uint16_t wLen;
  uint16_t wPos;
};

// Bus events of a session (platform event numbers).
inline constexpr uint16_t kEvMtApiPlain = 29302;   // encoded envelope
inline constexpr uint16_t kEvMtApiSecure = 29305;  // the envelope enciphered with the session key
inline constexpr uint32_t kMtApiKeyMax = 64;       // session key bytes (65 with the terminator)

// Key types (EmEncryptArithmetic): none, AES-256-CBC, SM4-ECB.
enum : uint32_t { kMtKeyNone = 0, kMtKeyAes = 2, kMtKeySm4 = 4 };

// ---- the session part ------------------------------------------------------

class IMtObject : public MTLOG::CMtLog {
 public:
  IMtObject() = default;
  virtual ~IMtObject();
  IMtObject(const IMtObject&) = delete;
  IMtObject& operator=(const IMtObject&) = delete;

  // Stores the addressing and the key: no key or length 0 clears the 65 key
  // bytes, otherwise the first min(length, 65) bytes are kept.
  virtual void SetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID, const uint8_t* key,
                              const uint16_t* keyLen, uint32_t keyType);
  // The binding's parts, each read or written under the binding lock.
  virtual uint32_t GetSessionTag() const { return Bound(m_dwSessionTag); }
  virtual void SetSessionTag(uint32_t tag) { Bind(m_dwSessionTag, tag); }
  virtual void SetSrcIID(uint32_t iid) { Bind(m_dwSrcIID, iid); }
  virtual uint32_t GetSrcIID() const { return Bound(m_dwSrcIID); }
  virtual uint32_t GetDstNode() const { return Bound(m_dwDstNode); }
  virtual void SetDstNode(uint32_t node) { Bind(m_dwDstNode, node); }
  virtual void SetDstIID(uint32_t iid) { Bind(m_dwDstIID, iid); }
  virtual uint32_t GetDstIID() const { return Bound(m_dwDstIID); }
  // Copies min(*size, key length) key bytes; writes the key length into
  // *size and the type into *type; returns the type.
  virtual uint32_t GetSessionKey(uint8_t* buffer, uint16_t* size, uint32_t* type) const;
  virtual bool HasSessionKey() const {
    std::lock_guard<std::mutex> g(m_bindingLock);
    return m_wKeyLen != 0 && m_dwKeyType != kMtKeyNone;
  }
  // Deciphers with the session key (AES-256-CBC for type 2, SM4-ECB else).
  // 1 on success.
  virtual int DecryptMsg(const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen) const;
  // Encodes (and, with a key, enciphers) msg and posts it from SrcIID to
  // DstIID on DstNode: 0 posted; 1 bad addressing or a message that cannot
  // be sent; GetErrCode(10) when the platform refused the post.
  virtual uint32_t PostMsgToDispatch(CMtMsg& msg) const;
  // A message of the name with the bodies given (null: none), posted as
  // PostMsgToDispatch posts it.
  uint32_t PostBodies(const char* name, const google::protobuf::Message* b0 = nullptr,
                      const google::protobuf::Message* b1 = nullptr) const;
  // Calls the observer on this thread: its result, or 1 without one.
  virtual uint32_t PostMsgToObserver(uint32_t eventId, const void* param1, const void* param2, uint32_t len1,
                                     uint32_t len2) const;
  virtual uint32_t PostMsgToObserver(uint32_t eventId, const TMtApiMsgBuf& buf) const;
  virtual void SetNotifyCallback(MtApiNotifyCallback cb) { m_cbNotify = cb; }
  virtual MtApiNotifyCallback GetNotifyCallback() const { return m_cbNotify; }
  virtual void SetErrModule(uint8_t module) { m_byErrModule = module; }
  // 1 without an error module, else 10,000,000 + 100,000 * module + number.
  virtual uint32_t GetErrCode(uint32_t number) const;

  uint16_t SessionId() const { return uint16_t(Bound(m_dwSrcIID) & 0xFFFF); }
  // The object lock: guards what a feature object keeps for its getters.
  std::mutex& ObjectLock() const { return m_objectLock; }

 protected:
  // The session binding (tag, ids, node, key, key length and type): written
  // on the API task at a login or a session's creation while callers' threads
  // post with it, so every access takes the binding lock, and a post copies
  // the whole binding at its start (one consistent binding per post). Held
  // only for the copy, never across a post or a call out; a lock of its own,
  // apart from the object lock.
  uint32_t Bound(const uint32_t& field) const {
    std::lock_guard<std::mutex> g(m_bindingLock);
    return field;
  }
  void Bind(uint32_t& field, uint32_t value) {
    std::lock_guard<std::mutex> g(m_bindingLock);
    field = value;
  }
  // A copy of the binding (the key wiped when it goes).
  struct Binding {
    uint32_t srcIID = 0;
    uint32_t dstNode = 0;
    uint32_t dstIID = 0;
    uint8_t key[kMtApiKeyMax + 1] = {};
    uint16_t keyLen = 0;
    uint32_t keyType = kMtKeyNone;
    Binding() = default;
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    ~Binding();
  };
  void CopyBinding(Binding* out) const;

  mutable std::mutex m_bindingLock;
  uint32_t m_dwSessionTag = 0;
  uint32_t m_dwSrcIID = 0;
  uint32_t m_dwDstNode = 0;
  uint32_t m_dwDstIID = 0;
  uint8_t m_byErrModule = 0;
  mutable std::mutex m_objectLock;
  MtApiNotifyCallback m_cbNotify = nullptr;
  uint8_t m_abySessionKey[kMtApiKeyMax + 1] = {};
  uint16_t m_wKeyLen = 0;
  uint32_t m_dwKeyType = kMtKeyNone;
};

// ---- the root interface ----------------------------------------------------

class IMtApiIF : public CAbstractMsgHandler, public IMtObject {
 public:
  IMtApiIF() = default;
  ~IMtApiIF() override;
  using CAbstractMsgHandler::HandleMsg;

  virtual uint32_t Init(void* context) = 0;
  virtual uint32_t Exit() = 0;
  // 0 and a referenced object, or 1 (and, as a rule, null).
  virtual uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) = 0;
  // Raises the count; 0 (the result carries no count).
  virtual int32_t AddRef();
  // The new count; the object deletes itself at 0.
  virtual int32_t Release();

 protected:
  // The common frame of a function object: error module 1 and log module
  // "MDL_MTAPI_BS"; the object's Init then binds its map (RegMsgHandlers).
  void InitFunctionObject(uint8_t errModule = 1, const char* logModule = "MDL_MTAPI_BS");
  // Own id or the root id: this with a reference and 0; else null and 1.
  uint32_t QueryOwnInterface(const TMtApiGuid& own, const TMtApiGuid& iid, void** out);

 private:
  std::mutex m_refLock;
  int32_t m_nRef = 0;
};

// ---- packages and function sets --------------------------------------------

class IMtFSet;

// A package: the function set of every session of that package.
class IMtApi : public IMtApiIF {
 public:
  // Every package object is known to the API application while it lives, so
  // that a platform event of a session's instance (a timer a member armed
  // there with MtApiSetSessionTimer) reaches the package's set of that
  // session (MtApiDispatchZurMsgToPackages).
  IMtApi();
  ~IMtApi() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
  virtual void SetAppType(int type) { m_nAppType = type; }
  // 1 when the session has a set (the information passed on), 0 otherwise.
  virtual uint32_t SetFSetSessionInfo(uint32_t sessionId, uint32_t tag, uint32_t srcIID, uint32_t dstNode,
                                      uint32_t dstIID, const uint8_t* key, uint16_t keyLen, uint32_t keyType);
  void SetNotifyCallback(MtApiNotifyCallback cb) override;
  // A new set for the session (the packages' own; 1 here).
  virtual uint32_t CreateSession(uint32_t sessionId);
  // Removes the session's set from the map and releases it: 0; 1 when the
  // session has none.
  virtual uint32_t DestroySession(uint32_t sessionId);
  // Releases every set: 1 when none was held, else 0.
  virtual uint32_t DestroyAllSessions();
  // 1 for a null message or a session without a set, else 0 after the set's
  // HandleMsg.
  virtual uint32_t DispatchMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId);
  // A platform event of the session's instance: the session's set's
  // HandleZurMsg; 0 when the session has no set or nothing took it.
  virtual int DispatchZurMsg(CMessage* msg, uint32_t sessionId);

 protected:
  std::map<uint32_t, IMtFSet*> m_mapFSet;  // one reference per entry
  int m_nAppType = 0;
};

// The function set of one session in one package.
class IMtFSet : public IMtApiIF {
 public:
  struct Member {
    TMtApiGuid clsid;
    TMtApiGuid iid;
    IMtApiIF* object;  // may be null
  };
  IMtFSet();
  ~IMtFSet() override;

  // Its own map first, then every member in list order; its own result.
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  // A platform event (timer id) for a package's set: its own timer map
  // first, then every member's in list order; 1 when one of them took it,
  // else 0. (HandleMsg(CMessage*) stays the set's own map.)
  int HandleZurMsg(CMessage* msg);
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
  // Stores the information and passes it to every member.
  virtual void SetFSetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID,
                                  const uint8_t* key, uint16_t keyLen, uint32_t keyType);
  void SetNotifyCallback(MtApiNotifyCallback cb) override;
  virtual uint32_t SubscribeMsg() = 0;
  // The member answering iid (directly or through its QueryInterface), with
  // a reference; null when none does.
  IMtApiIF* FindObject(const TMtApiGuid& iid);
  void ReleaseObjects();

 protected:
  // Same id as QueryInterface answers for the set itself (the base set
  // answers its own id in place of IMtFSet's).
  virtual const TMtApiGuid& OwnSetIID() const { return IID_IMtFSet; }
  std::vector<Member> m_vecMembers;
  mt::TSubsMsgID* m_ptSubs = nullptr;  // names of SubscribeMsg (owned)
};

// ---- the base package's factory --------------------------------------------

// context: pointer to the application type (int; 0 in-process). 0 and a
// referenced object, or 1 and null for an unknown class id.
uint32_t CreateBaseObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context);

// ---- the sessions' objects ------------------------------------------------

// Steps 1 to 3 of every entry function of a feature object: the session's
// base function set asked for iid. 0 and a referenced object in *out (the
// caller releases it); CheckBsSession's 1 or 10100001, or 1 when the set has
// no such object. The table stays read-locked until the object holds its
// reference, so a node loss cannot free it in between.
uint32_t QueryBsSessionIF(uint32_t sessionId, const TMtApiGuid& iid, void** out);
