// The package frame's parts that do not depend on the package (the template
// is in mtpackage.h).

#include "mtpackage.h"

#include <mutex>
#include <set>
#include <string>

#include "mtbaseapi.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structcommon.pb.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace mtpkg {

SessionBinding::~SessionBinding() { mtWipeBytes(key, sizeof key); }

uint32_t CreateFromTable(std::span<const FactoryRow> rows, const TMtApiGuid& clsid, IMtApiIF** out, void* context) {
  if (out == nullptr) return 1;
  *out = nullptr;
  for (const FactoryRow& row : rows) {
    if (!(*row.clsid == clsid)) continue;
    IMtApiIF* obj = row.make(context);
    if (obj == nullptr) return 1;
    (void)obj->Init(context);
    void* p = nullptr;
    const uint32_t ret = obj->QueryInterface(*row.iid, &p, 0);
    if (ret != 0 || p == nullptr) {
      delete obj;  // nothing holds it
      return ret != 0 ? ret : 1;
    }
    *out = static_cast<IMtApiIF*>(p);
    return 0;
  }
  return 1;
}

bool ReadBaseBinding(uint32_t sessionId, SessionBinding* out) {
  void* p = nullptr;
  if (QueryBsSessionIF(sessionId, IID_IMtBaseFSet, &p) != 0 || p == nullptr) return false;
  auto* set = static_cast<IMtApiIF*>(p);
  const IMtObject& s = *set;
  out->tag = s.GetSessionTag();
  out->srcIID = s.GetSrcIID();
  out->dstNode = s.GetDstNode();
  out->dstIID = s.GetDstIID();
  out->keyLen = sizeof out->key;
  (void)s.GetSessionKey(out->key, &out->keyLen, &out->keyType);
  set->Release();
  return true;
}

std::vector<uint32_t> BaseSessionIds() {
  std::vector<uint32_t> ids;
  IMtBaseApi* base = MtBsApiObject();
  if (base == nullptr) return ids;
  for (const auto& [id, set] : static_cast<CMtBaseApi*>(base)->Sessions())
    if (set != nullptr) ids.push_back(id);
  return ids;
}

bool RegWithBaseApi(const TMtApiGuid& clsid, PackageCallback cb) {
  IMtBaseApi* base = MtBsApiObject();
  if (base == nullptr) return false;
  (void)base->RegPackage(clsid, cb);
  return true;
}

bool UnRegWithBaseApi(const TMtApiGuid& clsid) {
  IMtBaseApi* base = MtBsApiObject();
  if (base == nullptr) return false;
  (void)base->UnRegPackage(clsid);
  return true;
}

MtApiNotifyCallback BaseNotifyCallback() {
  IMtBaseApi* base = MtBsApiObject();
  return base != nullptr ? base->GetNotifyCallback() : nullptr;
}

uint32_t PostSubscription(const IMtObject& from, mt::TSubsMsgID* record, std::span<const char* const> names) {
  if (record == nullptr) return 1;
  record->Clear();
  for (const char* name : names) record->add_msgid(name);
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  cmd.AddBody(*record);
  return from.PostMsgToDispatch(cmd);  // a failure is logged there
}

bool IsLoginAccepted(CMtMsg* msg) {
  const auto* r = msg != nullptr ? msg->GetBody<mt::TMtcLoginRet>(0) : nullptr;
  return r != nullptr && r->result();
}

const char* LoginRspName() { return ev::Ev_MT_BLL_NewMtcLogin_Rsp; }

void RegModule(const char* logModule, const char* logShort, const char* cmd, int (*print)()) {
  (void)mtLogRegModule(logModule, logShort, 0);
  // A command registered twice would only add an entry that never wins.
  static std::mutex lock;
  static std::set<std::string> done;
  std::lock_guard<std::mutex> g(lock);
  if (done.insert(cmd).second) ZurRegCommand(cmd, ZUR_CMD_FN(print), "");
}

// The format is the package's own constant (its traits), never outside text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
void PrintVersionLine(const char* format, const char* version, const char* buildText) {
  ZurPrintf(1, 0, format, version, __DATE__, __TIME__, buildText);
}
#pragma GCC diagnostic pop

}  // namespace mtpkg
