// The registry of the configuration defaults.

#include "default_cfg.h"

#include <google/protobuf/message.h>

#include <utility>

namespace {

// The registry, created on first use and deliberately never destroyed: the
// default objects register from static initialisers and lookups may come
// from any later point of the process, so its lifetime must not depend on
// the order of static constructors or destructors.
CDefaultCfgMgr* g_pDefaultCfgMgr = nullptr;
// Set once every default record has been built; never cleared.
bool g_bDefaultCfgLoaded = false;

}  // namespace

CDefaultCfgMgr* CDefaultCfgMgr::GetInstance() {
  if (g_pDefaultCfgMgr == nullptr) g_pDefaultCfgMgr = new CDefaultCfgMgr();
  return g_pDefaultCfgMgr;
}

CDefaultCfgMgr* CDefaultCfgMgr::Existing() { return g_pDefaultCfgMgr; }

CDefaultCfgMgr::~CDefaultCfgMgr() = default;  // the table owns its records; the objects are not ours

CDefaultCfgFunc* CDefaultCfgMgr::RegisterFunc(CDefaultCfgFunc* func) {
  if (func == nullptr) return nullptr;
  GetInstance()->m_vecFunc.push_back(func);
  return func;
}

void CDefaultCfgMgr::LoadAll() {
  if (g_bDefaultCfgLoaded) return;
  // The objects register at program load; this call also keeps the
  // generated objects linked into every program that loads defaults.
  (void)RegisterDefaultCfgObjects();
  MakeAll();
  g_bDefaultCfgLoaded = true;
}

void CDefaultCfgMgr::MakeAll() {
  CDefaultCfgMgr* mgr = GetInstance();
  // By index: an object may not register further objects, but the list is
  // read afresh on every step all the same.
  for (size_t i = 0; i < mgr->m_vecFunc.size(); ++i) mgr->m_vecFunc[i]->MakeDefaultCfg();
}

bool CDefaultCfgMgr::IsLoaded() { return g_bDefaultCfgLoaded; }

void CDefaultCfgMgr::SetDefaultCfg(const std::string& key, const google::protobuf::Message& record) {
  CDefaultCfgMgr* mgr = Existing();
  if (mgr == nullptr) return;
  if (mgr->m_mapDefault.count(key) != 0) return;  // the first record stored under a key stays
  std::unique_ptr<google::protobuf::Message> copy(record.New());
  if (copy == nullptr) return;
  copy->CopyFrom(record);
  mgr->m_mapDefault.emplace(key, std::move(copy));
}

bool CDefaultCfgMgr::NewDefaultCfg(const std::string& key, google::protobuf::Message*& out) {
  std::unique_ptr<google::protobuf::Message> copy = NewDefaultCfg(key);
  if (copy == nullptr) return false;
  out = copy.release();
  return true;
}

std::unique_ptr<google::protobuf::Message> CDefaultCfgMgr::NewDefaultCfg(const std::string& key) {
  const google::protobuf::Message* stored = FindDefaultCfg(key);
  if (stored == nullptr) return nullptr;
  std::unique_ptr<google::protobuf::Message> copy(stored->New());
  if (copy == nullptr) return nullptr;
  copy->CopyFrom(*stored);
  return copy;
}

bool CDefaultCfgMgr::GetDefaultCfg(const std::string& key, google::protobuf::Message* record) {
  if (record == nullptr) return false;
  const google::protobuf::Message* stored = FindDefaultCfg(key);
  if (stored == nullptr) return false;
  // CopyFrom of another type would abort; a record of the wrong type is a
  // caller error, reported as a miss rather than a crash.
  if (record->GetDescriptor() != stored->GetDescriptor()) return false;
  record->CopyFrom(*stored);
  return true;
}

const google::protobuf::Message* CDefaultCfgMgr::FindDefaultCfg(const std::string& key) {
  const CDefaultCfgMgr* mgr = GetInstance();
  auto it = mgr->m_mapDefault.find(key);
  return it == mgr->m_mapDefault.end() ? nullptr : it->second.get();
}

std::vector<std::string> CDefaultCfgMgr::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(m_mapDefault.size());
  for (const auto& entry : m_mapDefault) keys.push_back(entry.first);
  return keys;
}
