// The object model's shared parts: the session part (addressing, key, posts
// to the bus and to the observer), the root's reference count, packages and
// function sets.

#include "mtapi/mtapi_imtobject.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtapi_app.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtcrypto.h"
#include "mtutils/mterrcode.h"
#include "mtutils/mtutils.h"
#include "structcommon.pb.h"
#include "zur/post.h"

namespace {

constexpr uint32_t kBadIID = 0xFFFB;  // the platform's "no instance"
constexpr uint32_t kEnvelopeMax = 65535;
constexpr size_t kSmallEnvelope = 512;  // encoded on the stack up to this size

// Enciphers or deciphers with the key type's cipher: AES-256-CBC for type 2,
// SM4-ECB for every other type. The key buffer always holds 65 bytes, so the
// 32 bytes AES reads are there even for a shorter key (zero filled).
int SessionCipher(uint32_t keyType, const uint8_t* key, const uint8_t* in, uint32_t inLen, uint8_t* out,
                  uint32_t* outLen, int direction) {
  if (keyType == kMtKeyAes) return mtAesCbcCode(key, in, inLen, out, outLen, direction);
  return encrypt::mtGenSM4Code(key, in, inLen, out, outLen, direction);
}

}  // namespace

// ---- IMtObject ---------------------------------------------------------------

IMtObject::~IMtObject() {
  // The key leaves no copy behind in freed memory.
  mtWipeBytes(m_abySessionKey, sizeof m_abySessionKey);
}

void IMtObject::SetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID, const uint8_t* key,
                               const uint16_t* keyLen, uint32_t keyType) {
  // The key may be this object's own buffer (a set passing its key on):
  // take it before the buffer is cleared.
  uint8_t taken[sizeof m_abySessionKey] = {};
  uint16_t stored = 0;
  if (key != nullptr && keyLen != nullptr && *keyLen != 0) {
    stored = std::min<uint16_t>(*keyLen, sizeof m_abySessionKey);
    std::memcpy(taken, key, stored);
  }
  {
    std::lock_guard<std::mutex> g(m_bindingLock);
    m_dwSessionTag = tag;
    m_dwSrcIID = srcIID;
    m_dwDstNode = dstNode;
    m_dwDstIID = dstIID;
    std::memcpy(m_abySessionKey, taken, sizeof m_abySessionKey);
    m_wKeyLen = stored;
    m_dwKeyType = keyType;
  }
  mtWipeBytes(taken, sizeof taken);
}

uint32_t IMtObject::GetSessionKey(uint8_t* buffer, uint16_t* size, uint32_t* type) const {
  std::lock_guard<std::mutex> g(m_bindingLock);
  if (m_wKeyLen != 0) {
    if (buffer == nullptr || size == nullptr || *size == 0) {
      mtPrintf("SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!\n",
               unsigned(reinterpret_cast<uintptr_t>(buffer)), size != nullptr ? int(*size) : 0,
               unsigned(reinterpret_cast<uintptr_t>(m_abySessionKey)), int(m_wKeyLen), __FILE__, __LINE__);
    } else {
      std::memcpy(buffer, m_abySessionKey, std::min<uint16_t>(*size, m_wKeyLen));
    }
  }
  if (size != nullptr) *size = m_wKeyLen;
  if (type != nullptr) *type = m_dwKeyType;
  return m_dwKeyType;
}

int IMtObject::DecryptMsg(const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen) const {
  if (in == nullptr || out == nullptr || outLen == nullptr) return 0;
  Binding b;
  CopyBinding(&b);
  return SessionCipher(b.keyType, b.key, in, inLen, out, outLen, 0);
}

IMtObject::Binding::~Binding() { mtWipeBytes(key, sizeof key); }

void IMtObject::CopyBinding(Binding* b) const {
  std::lock_guard<std::mutex> g(m_bindingLock);
  b->srcIID = m_dwSrcIID;
  b->dstNode = m_dwDstNode;
  b->dstIID = m_dwDstIID;
  std::memcpy(b->key, m_abySessionKey, sizeof b->key);
  b->keyLen = m_wKeyLen;
  b->keyType = m_dwKeyType;
}

uint32_t IMtObject::PostBodies(const char* name, const google::protobuf::Message* b0,
                               const google::protobuf::Message* b1) const {
  CMtMsg msg;
  msg.SetMsgId(name);
  if (b0) msg.AddBody(*b0);
  if (b1) msg.AddBody(*b1);
  return PostMsgToDispatch(msg);
}

uint32_t IMtObject::PostMsgToDispatch(CMtMsg& msg) const {
  // One binding for the whole post: a login may rewrite it meanwhile.
  Binding b;
  CopyBinding(&b);
  if (b.dstIID == kBadIID || b.srcIID == kBadIID || b.srcIID == 0) {
    mtLogError(m_strModule.c_str(), "PostMsgToDispatch() Check Failed  DstNode=%d, DstIID=%d, MsgID=%s \n",
               int(b.dstNode), int(b.dstIID), msg.GetMsgId().c_str());
    return 1;
  }
  // Each call encodes into buffers of its own: commands post from many
  // threads at once. A small message (every setter's) goes on the stack, a
  // larger one into a buffer of its size. Both are wiped when the post is
  // done (bodies may carry secrets: an account's password, a digest).
  uint8_t small[kSmallEnvelope];
  size_t smallLen = 0;
  std::string plain;
  struct WipePlain {
    uint8_t* small;
    const size_t& smallLen;
    std::string& text;
    ~WipePlain() {
      mtWipeBytes(small, smallLen);
      mtWipeString(&text);
    }
  } wipePlain{small, smallLen, plain};
  // Encode sizes the envelope itself and writes nothing when it does not fit.
  const uint8_t* content = nullptr;
  if (uint16_t len = sizeof small; msg.Encode(small, len)) {
    smallLen = len;
    content = small;
  } else {
    msg.Encode(plain);
    content = reinterpret_cast<const uint8_t*>(plain.data());
  }
  const size_t encoded = content == small ? smallLen : plain.size();
  if (encoded > kEnvelopeMax) {
    mtLogError(m_strModule.c_str(), "PostMsgToDispatch() Encode Failed, MsgID=%s (%zu bytes, over %u)",
               msg.GetMsgId().c_str(), encoded, unsigned(kEnvelopeMax));
    return 1;
  }
  const uint16_t msgLen = uint16_t(encoded);
  uint16_t length = msgLen;
  uint16_t event = kEvMtApiPlain;
  std::vector<uint8_t> sealed;
  uint32_t encLen = 0;
  if (b.keyLen != 0 && b.keyType != kMtKeyNone) {
    if (b.keyType != kMtKeyAes && b.keyType != kMtKeySm4) {
      // No cipher is defined for other key types: refuse rather than send
      // a message marked protected that no peer can read.
      mtLogError(m_strModule.c_str(), "PostMsgToDispatch() key type %u has no cipher, MsgID=%s not sent",
                 unsigned(b.keyType), msg.GetMsgId().c_str());
      return 1;
    }
    sealed.resize(size_t(msgLen) + 32);  // room for the padding block
    encLen = uint32_t(sealed.size());
    if (SessionCipher(b.keyType, b.key, content, msgLen, sealed.data(), &encLen, 1) != 1 ||
        encLen > kEnvelopeMax) {
      // Padding can take an envelope past what a platform message carries:
      // refused whole, never cut.
      mtLogError(m_strModule.c_str(), "PostMsgToDispatch() Encrypt Failed, MsgID=%s wMsgLen=%d, wEncMsgLen=%u",
                 msg.GetMsgId().c_str(), int(msgLen), unsigned(encLen));
      return 1;
    }
    content = sealed.data();
    length = uint16_t(encLen);
    event = kEvMtApiSecure;
  }
  if (ZurPost(b.dstIID, event, content, length, b.dstNode, b.srcIID, 0, 2000) != 0) {
    // The protected length of an envelope that went plain reads 65535.
    mtLogError(m_strModule.c_str(),
               "PostMsgToDispatch() Send msg Failed , MsgID=%s DstIID=%d DstNode=%d SrcIID=%d,wMsgLen=%d, "
               "wEncMsgLen=%d",
               msg.GetMsgId().c_str(), int(b.dstIID), int(b.dstNode), int(b.srcIID), int(msgLen),
               event == kEvMtApiSecure ? int(encLen) : 65535);
    return GetErrCode(10);
  }
  return 0;
}

uint32_t IMtObject::PostMsgToObserver(uint32_t eventId, const void* param1, const void* param2, uint32_t len1,
                                      uint32_t len2) const {
  if (m_cbNotify == nullptr) {
    mtLogError(m_strModule.c_str(), "PostMsgToObserver() Post Failed, m_cbNotify Is NULL, SessionID=%d, EventID=%d\n",
               int(SessionId()), int(eventId));
    return 1;
  }
  uint32_t ret = m_cbNotify(eventId, param1, param2, len1, len2, SessionId());
  mtLogDebug(m_strModule.c_str(), "PostMsgToObserver() Post Result, SessionID=%d, EventID=%d,  dwRet=%d\n",
             int(SessionId()), int(eventId), int(ret));
  return ret;
}

uint32_t IMtObject::PostMsgToObserver(uint32_t eventId, const TMtApiMsgBuf& buf) const {
  uint16_t len = std::min<uint16_t>(buf.wLen, uint16_t(kMtApiMsgBufSize));
  return PostMsgToObserver(eventId, len != 0 ? buf.abyData : nullptr, nullptr, len, 0);
}

uint32_t IMtObject::GetErrCode(uint32_t number) const {
  if (m_byErrModule == 0) return 1;
  return mtMakeErrCode(1, m_byErrModule, number, 0);
}

// ---- IMtApiIF ----------------------------------------------------------------

IMtApiIF::~IMtApiIF() = default;

// The result carries no count: it is always 0 (Release gives the count).
int32_t IMtApiIF::AddRef() {
  std::lock_guard<std::mutex> g(m_refLock);
  ++m_nRef;
  return 0;
}

int32_t IMtApiIF::Release() {
  int32_t n;
  {
    std::lock_guard<std::mutex> g(m_refLock);
    n = --m_nRef;
  }
  if (n == 0) delete this;
  return n;
}

void IMtApiIF::InitFunctionObject(uint8_t errModule, const char* logModule) {
  SetErrModule(errModule);
  m_strModule = logModule;
}

uint32_t IMtApiIF::QueryOwnInterface(const TMtApiGuid& own, const TMtApiGuid& iid, void** out) {
  if (out == nullptr) return 1;
  if (iid == own || iid == IID_IMtApiIF) {
    AddRef();
    *out = this;
    return 0;
  }
  *out = nullptr;
  return 1;
}

// ---- IMtApi ------------------------------------------------------------------

namespace {

// The package objects alive, in creation order. Package objects are made and
// dropped with the API lock held (package start and stop), and the
// application's deliveries hold it too; the mutex guards the list itself.
std::mutex g_packagesLock;
std::vector<IMtApi*> g_packages;

}  // namespace

IMtApi::IMtApi() {
  std::lock_guard<std::mutex> g(g_packagesLock);
  g_packages.push_back(this);
}

IMtApi::~IMtApi() {
  {
    std::lock_guard<std::mutex> g(g_packagesLock);
    g_packages.erase(std::remove(g_packages.begin(), g_packages.end(), this), g_packages.end());
  }
  IMtApi::DestroyAllSessions();
}

int IMtApi::DispatchZurMsg(CMessage* msg, uint32_t sessionId) {
  if (msg == nullptr) return 0;
  auto it = m_mapFSet.find(sessionId);
  if (it == m_mapFSet.end() || it->second == nullptr) return 0;
  return it->second->HandleZurMsg(msg);
}

int MtApiDispatchZurMsgToPackages(CMessage* msg, uint32_t sessionId) {
  std::vector<IMtApi*> packages;
  {
    std::lock_guard<std::mutex> g(g_packagesLock);
    packages = g_packages;
  }
  int taken = 0;
  for (IMtApi* api : packages) {
    {
      // A handler may have stopped a package meanwhile.
      std::lock_guard<std::mutex> g(g_packagesLock);
      if (std::find(g_packages.begin(), g_packages.end(), api) == g_packages.end()) continue;
    }
    if (api->DispatchZurMsg(msg, sessionId) != 0) taken = 1;
  }
  return taken;
}

uint32_t IMtApi::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) {
  if (out == nullptr) return 1;
  if (iid == IID_IMtFSet) {
    auto it = m_mapFSet.find(sessionId);
    if (it == m_mapFSet.end() || it->second == nullptr) return 1;
    it->second->AddRef();
    *out = it->second;
    return 0;
  }
  return QueryOwnInterface(IID_IMtApi, iid, out);
}

uint32_t IMtApi::SetFSetSessionInfo(uint32_t sessionId, uint32_t tag, uint32_t srcIID, uint32_t dstNode,
                                    uint32_t dstIID, const uint8_t* key, uint16_t keyLen, uint32_t keyType) {
  auto it = m_mapFSet.find(sessionId);
  if (it == m_mapFSet.end() || it->second == nullptr) return 0;
  it->second->SetFSetSessionInfo(tag, srcIID, dstNode, dstIID, key, keyLen, keyType);
  return 1;
}

void IMtApi::SetNotifyCallback(MtApiNotifyCallback cb) {
  IMtObject::SetNotifyCallback(cb);
  for (auto& [id, set] : m_mapFSet)
    if (set != nullptr) set->SetNotifyCallback(cb);
}

uint32_t IMtApi::CreateSession(uint32_t) { return 1; }

uint32_t IMtApi::DestroySession(uint32_t sessionId) {
  auto it = m_mapFSet.find(sessionId);
  if (it == m_mapFSet.end()) return 1;
  IMtFSet* set = it->second;
  m_mapFSet.erase(it);
  if (set == nullptr) return 1;
  set->Release();
  return 0;
}

uint32_t IMtApi::DestroyAllSessions() {
  bool held = false;
  auto sets = std::move(m_mapFSet);
  m_mapFSet.clear();
  for (auto& [id, set] : sets) {
    if (set != nullptr) {
      held = true;
      set->Release();
    }
  }
  return held ? 0 : 1;
}

uint32_t IMtApi::DispatchMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId) {
  if (msg == nullptr) return 1;
  auto it = m_mapFSet.find(sessionId);
  if (it == m_mapFSet.end() || it->second == nullptr) return 1;
  it->second->HandleMsg(msg, srcId, srcNode);
  return 0;
}

// ---- IMtFSet -----------------------------------------------------------------

IMtFSet::IMtFSet() : m_ptSubs(new mt::TSubsMsgID) {}

IMtFSet::~IMtFSet() {
  ReleaseObjects();
  delete m_ptSubs;
}

// The walks read the list's length again after each member: a member call
// may shorten it.
uint32_t IMtFSet::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  uint32_t own = CAbstractMsgHandler::HandleMsg(msg, srcId, srcNode);
  for (size_t i = 0; i < m_vecMembers.size(); ++i)
    if (IMtApiIF* m = m_vecMembers[i].object) m->HandleMsg(msg, srcId, srcNode);
  return own;
}

int IMtFSet::HandleZurMsg(CMessage* msg) {
  int taken = CAbstractMsgHandler::HandleMsg(msg) != 0 ? 1 : 0;
  for (size_t i = 0; i < m_vecMembers.size(); ++i)
    if (IMtApiIF* m = m_vecMembers[i].object; m != nullptr && m->HandleMsg(msg) != 0) taken = 1;
  return taken;
}

uint32_t IMtFSet::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  if (out == nullptr) return 1;
  if (IMtApiIF* found = FindObject(iid)) {
    *out = found;
    return 0;
  }
  return QueryOwnInterface(OwnSetIID(), iid, out);
}

void IMtFSet::SetFSetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID,
                                 const uint8_t* key, uint16_t keyLen, uint32_t keyType) {
  SetSessionInfo(tag, srcIID, dstNode, dstIID, key, &keyLen, keyType);
  for (size_t i = 0; i < m_vecMembers.size(); ++i)
    if (IMtApiIF* m = m_vecMembers[i].object) m->SetSessionInfo(tag, srcIID, dstNode, dstIID, key, &keyLen, keyType);
}

void IMtFSet::SetNotifyCallback(MtApiNotifyCallback cb) {
  IMtObject::SetNotifyCallback(cb);
  for (size_t i = 0; i < m_vecMembers.size(); ++i)
    if (IMtApiIF* m = m_vecMembers[i].object) m->SetNotifyCallback(cb);
}

IMtApiIF* IMtFSet::FindObject(const TMtApiGuid& iid) {
  for (size_t i = 0; i < m_vecMembers.size(); ++i) {
    const Member& e = m_vecMembers[i];
    if (e.iid == iid) {
      if (e.object == nullptr) return nullptr;
      e.object->AddRef();
      return e.object;
    }
    if (e.object != nullptr) {
      void* p = nullptr;
      if (e.object->QueryInterface(iid, &p, 0) == 0 && p != nullptr) return static_cast<IMtApiIF*>(p);
    }
  }
  return nullptr;
}

void IMtFSet::ReleaseObjects() {
  for (size_t i = 0; i < m_vecMembers.size(); ++i) {
    if (IMtApiIF* m = m_vecMembers[i].object) {
      m_vecMembers[i].object = nullptr;
      m->Release();
    }
  }
}
