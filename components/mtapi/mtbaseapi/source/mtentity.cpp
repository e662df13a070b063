// The entity object: frame, the kept states and the hand-written handlers
// (the table-driven ones are generated from tables/handlers.tsv).

#include "mtentity.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "mtapi/mtapi_features.h"
#include "mtapi_factory.h"
#include "mtapi_objref.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

constexpr char kEntityMdl[] = "MDL_MTAPI_BS";
constexpr uint32_t kEntityEvCodecSleepState = 1037;
constexpr uint32_t kEntityEvSleepCountDown = 1046;
constexpr uint32_t kEntityEvCheckUpgradeResult = 1038;
constexpr uint32_t kEntityEvUpgradeVersionInfo = 1039;
constexpr uint32_t kEntityEvAutoLoadUpgradeFileOk = 1040;
constexpr uint32_t kEntityEvResetSystem = 1601;
constexpr uint32_t kEntityErrNoFileName = 12;
constexpr uint16_t kEntitySleepCountDownStart = 10;

}  // namespace

// ---- frame -------------------------------------------------------------------

void IMtEntity::ResetEntityState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  m_dwCodecSleepState = 0;
  m_wSleepCountDown = kEntitySleepCountDownStart;
  m_dwCheckUpgradeResult = 0;
  std::memset(&m_tUpgradeVersionList, 0, sizeof m_tUpgradeVersionList);
}

uint32_t CMtEntity::Init(void*) {
  InitFunctionObject();
  // The state is reset before the routes exist, so that a notification
  // handled right after registration is not wiped.
  ResetEntityState();
  RegMsgHandlers();
  return 0;
}

uint32_t CMtEntity::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtEntity::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtEntity, iid, out);
}

IMtApiIF* NewMtEntity(void*) { return new CMtEntity; }

// ---- operations and getters ----------------------------------------------------

uint32_t IMtEntity::StartDownloadUpgradeFileCmd(const char* fileName, uint32_t value) {
  if (fileName == nullptr || *fileName == '\0') {
    MT_LOG_WARN(kEntityMdl, "[CMtEntity::StartDownloadUpgradeFileCmd] no file name, nothing sent");
    return GetErrCode(kEntityErrNoFileName);
  }
  mt::TString name;
  name.set_value(fileName);
  mt::TU32 arg;
  arg.set_value(value);
  return PostBodies(ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd, &name, &arg);
}

uint32_t IMtEntity::GetCodecSleepState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_dwCodecSleepState;
}

uint16_t IMtEntity::GetSleepCountDown() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_wSleepCountDown;
}

uint32_t IMtEntity::GetCheckUpgradeResult() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_dwCheckUpgradeResult;
}

void IMtEntity::GetUpgradeVersionList(TMTUpgradeVersionInfoList_Api* out) {
  if (out == nullptr) return;
  std::lock_guard<std::mutex> lock(ObjectLock());
  std::memcpy(out, &m_tUpgradeVersionList, sizeof *out);
}

// ---- handlers --------------------------------------------------------------------

uint32_t IMtEntity::OnCodecSleepStateNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* flag = msg != nullptr ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (flag == nullptr) return 0;
  uint32_t state = flag->value() ? 1 : 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_dwCodecSleepState = state;
  }
  (void)PostMsgToObserver(kEntityEvCodecSleepState, &state, nullptr, sizeof state, 0);
  return 1;
}

uint32_t IMtEntity::OnSleepCountDownNtf(CMtMsg* msg, uint32_t, uint32_t) {
  // The count-down is a 16-bit word: the low 16 bits of the value are kept.
  const auto* count = msg != nullptr ? msg->GetBody<mt::TU32>(0) : nullptr;
  if (count == nullptr) return 0;
  uint16_t kept = uint16_t(count->value() & 0xFFFF);
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_wSleepCountDown = kept;
  }
  (void)PostMsgToObserver(kEntityEvSleepCountDown, &kept, nullptr, sizeof kept, 0);
  return 1;
}

uint32_t IMtEntity::OnCheckUpgradeResultNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* result = msg != nullptr ? msg->GetBody<mt::TU32>(0) : nullptr;
  if (result == nullptr) return 0;
  uint32_t kept = result->value();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_dwCheckUpgradeResult = kept;
  }
  (void)PostMsgToObserver(kEntityEvCheckUpgradeResult, &kept, nullptr, sizeof kept, 0);
  return 1;
}

uint32_t IMtEntity::OnUpgradeVersionInfoNtf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  uint32_t event;
  if (msg->GetMsgId() == ev::Ev_MT_BLL_UpgradeVersionInfo_Ntf) {
    event = kEntityEvUpgradeVersionInfo;
  } else if (msg->GetMsgId() == ev::Ev_MT_BLL_AutoLoadUpgradeFileOk_Ntf) {
    event = kEntityEvAutoLoadUpgradeFileOk;
  } else {
    return 0;  // not one of the two names: nothing converted, nothing posted
  }
  const auto* in = msg->GetBody<mt::TMTUpgradeVersionInfoList>(0);
  if (in == nullptr) return 0;
  // The list is some 42 KB: converted on the heap, kept under the lock and
  // posted from the local copy.
  auto list = std::make_unique<TMTUpgradeVersionInfoList_Api>();  // zeroed
  (void)Pb2Api_BsItem(in, list.get());
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memcpy(&m_tUpgradeVersionList, list.get(), sizeof m_tUpgradeVersionList);
  }
  (void)PostMsgToObserver(event, list.get(), nullptr, sizeof *list, 0);
  return 1;
}

uint32_t IMtEntity::OnResetSystem_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  // Without a body the configuration files are kept.
  const auto* del = msg->GetBody<mt::TBOOL32>(0);
  uint32_t delCfgFile = del != nullptr && del->value() ? 1 : 0;
  (void)PostMsgToObserver(kEntityEvResetSystem, &delCfgFile, nullptr, sizeof delCfgFile, 0);
  MT_LOG_INFO(kEntityMdl, "[CMtEntity::OnResetSystem_Ntf] bDelCfgFile: %d ", int(delCfgFile));
  return 1;
}

// ---- the two getting entry functions -------------------------------------------------

uint32_t ZrtMt_GetCodecSleepState(uint32_t* a0, uint32_t dwSessionId) {
  MtObjRef<IMtEntity> o(dwSessionId, IID_IMtEntity);
  if (!o || a0 == nullptr) return 1;
  *a0 = o->GetCodecSleepState();
  return 0;
}

uint32_t ZrtMt_GetSleepCountDown(uint16_t* a0, uint32_t dwSessionId) {
  MtObjRef<IMtEntity> o(dwSessionId, IID_IMtEntity);
  if (!o || a0 == nullptr) return 1;
  *a0 = o->GetSleepCountDown();
  return 0;
}
