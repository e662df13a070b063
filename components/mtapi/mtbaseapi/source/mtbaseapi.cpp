// CMtBaseApi: sessions (ids, addresses, connection, handshake), packages and
// the observer of every session.

#include "mtbaseapi.h"

#include <arpa/inet.h>

#include "mtabstractinstance/mtapps.h"
#include "mtapi_app.h"
#include "mtapi_factory.h"
#include "mtbasefset.h"
#include "mtlog/mtlog.h"
#include "zur/app.h"
#include "zur/node.h"

namespace {

constexpr const char* kMdlBaseApi = "MDL_MTAPI_BS";
constexpr uint16_t kDefaultMtPort = 60001;

// FindOwnSet compares the low 16 bits of this address with its instance number, so the session id
// has to come through there unchanged.
uint32_t SessionSrcIID(uint32_t sessionId) { return kMtApiInsBase + uint16_t(sessionId); }

// Dotted IPv4 in network order; 0 when it is not one.
uint32_t ParseIPv4(const char* text) {
  in_addr a{};
  // inet_pton accepts only the four-part dotted form and answers 1 for it; a host name or an empty
  // text ends as 0. The all-zero address also gives 0, so callers treat it like unreadable text.
  if (text == nullptr || inet_pton(AF_INET, text, &a) != 1) return 0;
  return a.s_addr;
}

}  // namespace

IMtApiIF* NewMtBaseApi(void* context) { return new CMtBaseApi(context); }

CMtBaseApi::CMtBaseApi(void*) {}

// The sets are released by the base functions (destroy, uninitialise), not
// here.
CMtBaseApi::~CMtBaseApi() = default;

uint32_t CMtBaseApi::Init(void*) {
  m_nAppType = 0;
  m_mapSession.clear();
  m_vecPackages.clear();
  InitFunctionObject(1, kMdlBaseApi);
  return 0;
}

uint32_t CMtBaseApi::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtBaseApi::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) {
  if (out == nullptr) return 1;
  // For this id sessionId picks the map entry, and the caller gets that session's set instead of
  // this object.
  if (iid == IID_IMtBaseFSet) {
    auto it = m_mapSession.find(sessionId);
    if (it == m_mapSession.end() || it->second == nullptr) return 1;  // *out untouched
    // The caller owns this reference and must release it. It keeps the set alive when the session
    // is erased from the map while one of its messages is being handled.
    it->second->AddRef();
    *out = static_cast<IMtApiIF*>(it->second);
    return 0;
  }
  return QueryOwnInterface(IID_IMtBaseApi, iid, out);
}

// With ids 1, 2 and 4 in the map the result is 3, so the id of a destroyed session is handed out
// again. Nothing is reserved: the id stays free until the caller stores a set under it.
uint32_t CMtBaseApi::AllocSessionId() const {
  const uint32_t max = uint32_t(GetMaxSessionNum());
  for (uint32_t id = 1; id <= max; ++id) {
    auto it = m_mapSession.find(id);
    if (it == m_mapSession.end() || it->second == nullptr) return id;
  }
  return 0;
}

// On success the caller holds two references to the new set, the factory's and the query's. It
// either releases both or leaves the query's one in the map.
uint32_t CMtBaseApi::NewSessionSet(IMtApiIF** factoryRef, IMtBaseFSet** set) {
  *factoryRef = nullptr;
  *set = nullptr;
  // The set picks its data share from the application type: remote for a
  // nonzero type, local for 0.
  uint32_t ret = CreateBaseObject(CLSID_CMtBaseFSet, factoryRef, &m_nAppType);
  // Success with a null pointer is turned into 1, so callers need to test only the return value.
  if (ret != 0 || *factoryRef == nullptr) return ret != 0 ? ret : 1;
  void* p = nullptr;
  ret = (*factoryRef)->QueryInterface(IID_IMtBaseFSet, &p, 0);
  if (ret != 0 || p == nullptr) {
    (*factoryRef)->Release();
    *factoryRef = nullptr;
    return ret != 0 ? ret : 1;
  }
  *set = static_cast<IMtBaseFSet*>(static_cast<IMtApiIF*>(p));
  return 0;
}

uint32_t CMtBaseApi::CreateSession(uint32_t* sessionId, const TMtCreateSessionParam_Api* param) {
  if (sessionId == nullptr || param == nullptr) return 1;
  const int count = GetSessionNum();
  const int max = GetMaxSessionNum();
  // Application type 0 has a maximum of 1, so a second session is refused while the first is in
  // the map.
  if (count >= max) {
    PrintError("nCnt(%d)>nMaxCnt(%d)\n", count, max);
    return GetErrCode(3);
  }
  if (m_nAppType == 1 && param->achMtIp[0] == '\0') return GetErrCode(11);

  IMtApiIF* created = nullptr;
  IMtBaseFSet* set = nullptr;
  if (uint32_t ret = NewSessionSet(&created, &set); ret != 0) {
    PrintError("[CMtBaseApi::CreateSession] CreateBaseObject failed(%u)\n", unsigned(ret));
    return ret;
  }
  const uint32_t id = AllocSessionId();  // a free id exists: count < max
  // Addresses and login parameters go in before the handshake: HandShakeReq posts from and to
  // these addresses, and OnHandShake_Rsp logs in with the parameters.
  set->SetSrcIID(SessionSrcIID(id));
  set->SetDstIID(kMtApiAccessIID);
  set->SetLoginParam(*param);
  mtLogInfo(__FILE__, __LINE__, kMdlBaseApi, "[CMtBaseApi::CreateSession]dwSessionId = %d,Srciid = %d", int(id),
            int(SessionSrcIID(id)));

  if (m_nAppType == 1) {
    const uint32_t ret = set->ConnectMt(*param);
    if (ret != 0) {
      // This set never entered the map, so both references are given up here. The connect error is
      // only printed; the caller gets 1.
      set->Release();
      *sessionId = 0;
      PrintError("ConnectMt failed(%d)\n", int(ret));
      created->Release();
      return 1;
    }
    m_mapSession[id] = set;
    *sessionId = id;
    set->SubscribeMsg();
  } else {
    m_mapSession[id] = set;
    *sessionId = id;
  }
  set->SetNotifyCallback(GetNotifyCallback());
  // The set must be in the map by now, because the handshake's answer finds it through
  // QueryInterface with the session id.
  set->HandShakeReq();
  set->SubscribeMsg();
  created->Release();  // the map's entry holds the one remaining reference
  mtLogInfo(__FILE__, __LINE__, kMdlBaseApi, "CreateSession success\n");
  return 0;
}

// A remote request occupies a session id of its own. The entry stays in the map after the return,
// since the answer is delivered through it; OnGetMTVersionInfo_Rsp then closes the node.
uint32_t CMtBaseApi::GetMtVersionInfoReq(const char* mtIp) {
  if (m_nAppType == 1 && (mtIp == nullptr || mtIp[0] == '\0')) return GetErrCode(11);
  IMtApiIF* created = nullptr;
  IMtBaseFSet* set = nullptr;
  if (uint32_t ret = NewSessionSet(&created, &set); ret != 0) {
    PrintError("[CMtBaseApi::GetMtVersionInfoReq] failed(%u) ", unsigned(ret));
    return 0;
  }
  bool inMap = false;
  if (m_nAppType == 1) {
    const uint32_t id = AllocSessionId();
    if (id == 0) {
      // Every id is taken: the request would need a session of its own.
      set->Release();
      created->Release();
      PrintError("nCnt(%d)>nMaxCnt(%d)\n", int(GetSessionNum()), GetMaxSessionNum());
      return GetErrCode(3);
    }
    set->SetSrcIID(SessionSrcIID(id));
    set->SetDstIID(kMtApiAccessIID);
    // An address that is no dotted IPv4 reaches no terminal (0.0.0.0 would
    // mean this host).
    const uint32_t ip = ParseIPv4(mtIp);
    const uint32_t node = ip != 0 ? ZurConnectTcpNode(ip, kDefaultMtPort, 10, 3, 5000, nullptr, 0) : 0;
    if (node == 0) {
      set->Release();
      created->Release();
      PrintError(" [CMtBaseApi::GetMtVersionInfoReq] connect mt %s failed, nNode: %d ", mtIp, 0);
      return GetErrCode(5);
    }
    set->SetDstNode(node);
    (void)ZurNodeDiscCBRegQ(node, kMtAccessApp, uint16_t(id));
    (void)ZurNodeDiscCBRegQ(node, kMtApiApp, uint16_t(id));
    m_mapSession[id] = set;
    inMap = true;
  } else {
    set->SetSrcIID(SessionSrcIID(1));
    set->SetDstIID(kMtApiAccessIID);
    auto it = m_mapSession.find(1);
    if (it == m_mapSession.end() || it->second == nullptr) {
      m_mapSession[1] = set;
      inMap = true;
    }
    // Otherwise session 1 takes the answer; this set only posts the request.
  }
  (void)set->GetMTInfoReq();
  set->SetNotifyCallback(GetNotifyCallback());
  // A set outside the map loses its query reference here and the factory's on the next line; one
  // in the map lives on through its entry.
  if (!inMap) set->Release();
  created->Release();
  return 0;
}

uint32_t CMtBaseApi::DestroySession(uint32_t sessionId) {
  auto it = m_mapSession.find(sessionId);
  if (it == m_mapSession.end() || it->second == nullptr) return 1;
  IMtBaseFSet* set = it->second;
  // The argument 0 skips the idle check, so a session without a connection can be destroyed too.
  const uint32_t ret = set->DisConnectMt(0);
  if (ret != 0) return ret;
  // The disconnect raised event 1026; the observer may have changed the map.
  it = m_mapSession.find(sessionId);
  // The pointer is compared as well as the id: if the observer released this session, or another
  // set now has the id, a release here would be one too many.
  if (it != m_mapSession.end() && it->second == set) {
    m_mapSession.erase(it);
    set->Release();
  }
  return 0;
}

uint32_t CMtBaseApi::ReleaseSession(uint32_t sessionId) {
  auto it = m_mapSession.find(sessionId);
  if (it != m_mapSession.end() && it->second != nullptr) {
    IMtBaseFSet* set = it->second;
    // Erased before the release, so the map never holds a pointer whose last reference may be
    // gone.
    m_mapSession.erase(it);
    set->Release();
  }
  return 0;
}

int CMtBaseApi::RegPackage(const TMtApiGuid& clsid, MtApiPackageCallback cb) {
  for (const Package& p : m_vecPackages)
    if (p.clsid == clsid) return 0;
  m_vecPackages.push_back({clsid, cb});
  return 1;
}

int CMtBaseApi::UnRegPackage(const TMtApiGuid& clsid) {
  for (auto it = m_vecPackages.begin(); it != m_vecPackages.end(); ++it) {
    if (it->clsid == clsid) {
      m_vecPackages.erase(it);
      return 1;
    }
  }
  return 0;
}

int CMtBaseApi::DispatchToPackages(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId) {
  if (m_vecPackages.empty()) return 0;
  int all = 1;
  // A callback may unregister packages: the length is read again each time.
  for (size_t i = 0; i < m_vecPackages.size(); ++i) {
    // Copied out first, because the callback may change the vector and move or remove this
    // element.
    const MtApiPackageCallback cb = m_vecPackages[i].cb;
    // Only the lowest bit counts: 1 & 3 stays 1, while 1 & 2 gives 0 and turns the final result
    // into 1. The remaining packages are still called, and a null callback changes nothing.
    if (cb != nullptr) all &= cb(msg, srcId, srcNode, sessionId);
  }
  return all == 1 ? 0 : 1;
}

void CMtBaseApi::SetNotifyCallback(MtApiNotifyCallback cb) {
  // The base class keeps the observer too, so CreateSession can give it to sessions made later.
  IMtObject::SetNotifyCallback(cb);
  for (auto& [id, set] : m_mapSession)
    if (set != nullptr) set->SetNotifyCallback(cb);
}
