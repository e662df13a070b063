#include "mtservicectrl.h"

#include <cstring>
#include <string>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi_factory.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

constexpr const char* kSvcCtrlMdl = "MDL_MTAPI_BS";
constexpr uint32_t kSvcCtrlListCap = 64;  // places of TMutiTServiceDefInfo_Api

// The entries of a list to convert: the count, clipped to the places.
uint32_t SvcCtrlCount(const TMutiTServiceDefInfo_Api& list, const char* op) {
  const uint32_t count = list.wServiceDefInfoNum;
  if (count <= kSvcCtrlListCap) return count;
  MT_LOG_WARN(kSvcCtrlMdl, "[CMtserviceCtrl::%s] count %u over %u, the first %u are sent", op, count,
              kSvcCtrlListCap, kSvcCtrlListCap);
  return kSvcCtrlListCap;
}

// One definition per entry of the list (a definition's start mode is 1,
// a process, or anything else, a library).
uint32_t SvcCtrlPostDefs(const IMtObject& obj, const TMutiTServiceDefInfo_Api* list, const char* op,
                         const char* name) {
  if (list == nullptr) {
    MT_LOG_WARN(kSvcCtrlMdl, "[CMtserviceCtrl::%s] no list, nothing sent", op);
    return 1;
  }
  mt::TMutiTServiceDefInfo rec;
  const uint32_t count = SvcCtrlCount(*list, op);
  for (uint32_t i = 0; i < count; ++i) (void)Api2Pb_TServiceDefInfo(&list->atServiceDefInfo[i], rec.add_tservicedefinfo());
  return obj.PostBodies(name, &rec);
}

}  // namespace

uint32_t CMtserviceCtrl::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  return 0;
}

uint32_t CMtserviceCtrl::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtserviceCtrl::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtserviceCtrl, iid, out);
}

IMtApiIF* NewMtServiceCtrl(void*) { return new CMtserviceCtrl; }

// ---- commands written by hand ----------------------------------------------------
// Library paths and function names go to the service manager as they are:
// it loads only from its own load directory.

uint32_t IMtserviceCtrl::SrvAddSrvDefListCmd(const TMutiTServiceDefInfo_Api* a0) {
  return SvcCtrlPostDefs(*this, a0, "SrvAddSrvDefListCmd", ev::Ev_MT_BLL_SrvAddSrvDefListCmd);
}

uint32_t IMtserviceCtrl::SrvModifySrvDefListCmd(const TMutiTServiceDefInfo_Api* a0) {
  return SvcCtrlPostDefs(*this, a0, "SrvModifySrvDefListCmd", ev::Ev_MT_BLL_SrvModifySrvDefListCmd);
}

// One component to bind per entry; the record takes the start modes of its
// enumeration only: an entry with any other (or its end marker) is left out.
uint32_t IMtserviceCtrl::SrvBindCmd(const TMutiTServiceDefInfo_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kSvcCtrlMdl, "[CMtserviceCtrl::SrvBindCmd] no list, nothing sent");
    return 1;
  }
  mt::TMutiTServiceInfo rec;
  const uint32_t count = SvcCtrlCount(*a0, "SrvBindCmd");
  for (uint32_t i = 0; i < count; ++i) {
    const TServiceDefInfo_Api& e = a0->atServiceDefInfo[i];
    if (!mt::EmMtSysStartModFromUI_IsValid(e.dwStartmod) || e.dwStartmod == mt::emSysStart_End) {
      MT_LOG_WARN(kSvcCtrlMdl, "[CMtserviceCtrl::SrvBindCmd] entry %u: start mode %d is none, left out", i,
                  int(e.dwStartmod));
      continue;
    }
    (void)Api2Pb_TServiceInfoFromUI(&e, rec.add_tserviceinfo());
  }
  return PostBodies(ev::Ev_MT_BLL_SrvBind_Cmd, &rec);
}

uint32_t IMtserviceCtrl::SrvUnBindCmd(const char (*a0)[64], uint16_t a1) {
  if (a0 == nullptr) return 1;
  mt::TMultiStr rec;
  for (uint32_t i = 0; i < a1; ++i) rec.add_str(std::string(a0[i], strnlen(a0[i], sizeof a0[i])));
  return PostBodies(ev::Ev_MT_BLL_SrvUnBind_Cmd, &rec);
}
