#pragma once
// IMtCommon: the member of a session's base function set for system
// notifications, AI functions, configuration files, certificates and self
// tests.
//
// Every bus name the object handles becomes one observer event (1407 to
// 1696). A few of the records that arrive are kept for the synchronous
// getters: the handlers write them and the getters copy them out, both under
// ObjectLock(); the handlers run on the API task only, so a handler may read
// back what it has just written without the lock.

#include <cstdint>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structnet.h"
#include "mtapi/mtapi_imtobject.h"

class CMtMsg;

// The device certificate of the last query: the certificate type that the
// security service echoes, then the certificate.
struct TMtCommonDevCertInfo {
  uint32_t dwCertType;
  TMtSecCertInfo_Api tCertInfo;
};

class IMtCommon : public IMtApiIF {
 public:
  // Reports the network in use to the terminal service
  // (Ev_MT_BLL_NetInfo_Ntf with one TNetUsedInfo): the post's result.
  virtual uint32_t SendUsedNetInfoNtf(const TNetUsedInfo_Api* info);

#include "mtapi/gen_CMtCommon.inc"

#include "mtcommon_cmd.inc"

  // ---- kept records (zero at construction; see Init for the ones it clears)
  TMtCommonDevCertInfo m_tDevCertInfo{};
  TMtSecCertInfo_Api m_tCaCertInfo{};
  GmAndRandomNumTest_Api m_tGmAndRandomNumTest{};
  uint32_t m_tKeyPairTest = 0;  // an EmSecErrorCode_Api value
  TKisServerInfo_Api m_tKisServerInfo{};
  TAiMtFeatureList_Api m_tAiFuncCfgList{};
  TAiMtFuncStatusList_Api m_tAiFuncStatusList{};

 protected:
  // Init's reset: the self-test record, the KIS server and the two AI lists
  // (the certificates and the key-pair result keep their values).
  void ClearInitRecords();
};

class CMtCommon final : public IMtCommon {
 public:
  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
};
