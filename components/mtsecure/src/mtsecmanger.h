#pragma once
// The security service "mtsec" (137): its instance CMtSecIns and its one
// message handler CMtSecManger, which turns the bus requests of the terminal
// service's security module into calls of the security library (zrtsecbiz)
// and answers them. Everything runs on the mtsec task; the debug commands
// only post to it (mtsecsetsip writes the data store directly).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mtabstractinstance/mtabstractinstance.h"
#include "zrtsecbiz/zrtsecbiz.h"

namespace mt {
class TS32;
class TGmAndRandomNumTest;
class TAllSelfTestResult;
class TMtSecCertDistinctName;
class TMtSecCertInfo;
}  // namespace mt

inline constexpr char kMdlMtSec[] = "MDL_MTSEC";
// Source names of the log records.
inline constexpr char kMtSecureSource[] = "mtsecure/source/mtsecure";
inline constexpr char kMtSecMangerSource[] = "mtsecure/source/mtsecmanger";
inline constexpr char kMtSecVersion[] = "mtsecure-1.1.20170411";

inline constexpr uint32_t kMtSecInsId = MtAppInsId(kMtSecApp, 1);  // 0x890001
inline constexpr uint32_t kMtSecSelfSrcId = 0xFFFB;                // no sending instance

// Every file a handler reads or writes passes through this many bytes.
inline constexpr uint32_t kMtSecFileMax = 8192;
// The strong-authentication documents' areas.
inline constexpr uint32_t kMtSecAuthXmlSize = 1025;
inline constexpr uint32_t kMtSecAuthResultXmlSize = 4097;
// Certificate ids: SHA-1 of the certificate.
inline constexpr uint32_t kMtSecCertIdLen = 20;

// Import kinds of Ev_MT_ImportSecCert_Ntf.
enum EmMtSecImportKind : int32_t {
  emMtSecImportCa = 0,
  emMtSecImportDevice = 1,
  emMtSecImportDeviceWithKey = 2,
  emMtSecImportEncPem = 3,
  emMtSecImportEncWithKey = 4,
  emMtSecImportSign = 5,
  emMtSecImportEnc = 6,
  emMtSecImportKeyPair = 7,
};

// The dynamic-password document for a log line: the content of every
// <Password ...><![CDATA[...]]></Password> replaced by "***".
std::string MtSecMaskPasswordXml(std::string_view xml);

class CMtSecManger : public CAbstractMsgHandler {
 public:
  // The process-wide manager, made on first use and never deleted.
  static CMtSecManger* GetInstance();

  // The start-up on the mtsec task: settings, library, secure key,
  // certificate configuration, then the routes and the subscription.
  void Init();
  // ZrtSecBizFinish; the routes are dropped so that a later start that
  // stops early stays silent.
  void Exit();

  // Encodes into the service's static buffer and posts to the bus. 1 / 0
  // (both failures logged).
  static int PostMsgToDispatch(const CMtMsg& msg);
  // Posts to mtsec's own instance (debug commands; any task).
  static void PostMsgToSelf(const CMtMsg& msg);
  // "wb": 1 written, 0 for a null argument or a file that cannot be opened.
  static int WriteContentToFile(const char* path, const void* data, uint32_t length);
  // "rb", at most *length bytes; *length becomes the bytes read. A file
  // that cannot be opened is logged and leaves *length alone.
  static void ReadContentFromFile(const char* path, void* buffer, uint32_t* length);
  // The SIP security configuration straight into the data store.
  static void SetSipSecureCfg(uint32_t connectType, uint32_t encType, uint32_t strongAuth);

  void RegMsgHandlers();
  void SubscribeMsg();
  int32_t OnSecAddCACert(const char* path);
  static void NotifyImportSecCert(int32_t kind, int32_t result);

  // For tests and dumps (read while the mtsec task is idle).
  const TSecCertConfig& CertConfig() const { return m_tCertConfig; }
  bool Serving() const { return m_bServing; }

  // ---- handlers (the route table opens mtsecmanger_handlers.cpp)
  uint32_t OnImportCACert(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnExportAllCACertReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImportDeviceCert(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnExportDeviceCertReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCreatetDeviceCertReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryCACertInfoReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryDeviceCertInfoReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetDynPwdInfo_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnParseSecInfo_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetCACertIDListReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnExportCACertByIDReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDeleteCACertByIDCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImportDeviceCertWithKey(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImportSignCert(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImportEncPEMCert(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImportEncCertWithKey(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnExportSignCertReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnExportEncCertReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCreatetSignCertReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetPeerAuthXML_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetCancelAuthXML_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnResumeQuorCaCert_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSecbizTest_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImportEncCertCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImportKeyPairCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGmAndRandomNumSelfTestCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetGmAndRandomNumSelfTestReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnKeyPairConsistencySelfTestCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetKeyPairConsistencySelfTestReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

 private:
  CMtSecManger();
  ~CMtSecManger() override;

  // The start-up steps; false where the service stays silent.
  bool InitLibrary(bool busiSec);
  // Fills m_tCertConfig from the system files (with the zone-2 files on a
  // business-security terminal) and hands it to the library.
  int32_t FillAndSetCertConfig(bool busiSec);
  // One file import (rows 3, 13-16, 24, 25): see the handlers.
  struct ImportRow;
  uint32_t ImportFromFile(CMtMsg* msg, const ImportRow& row);
  // One export to a file (rows 4, 17, 18).
  uint32_t ExportDeviceCert(CMtMsg* msg, const char* handler, const char* rspName, uint32_t zone, int32_t isSign);
  uint32_t CreateCertRequest(CMtMsg* msg, bool sign);
  // The record read, changed and written back through m_tAllSelfTestResult.
  void UpdateAllSelfTest(int32_t signResult, int32_t encResult, bool sign, bool enc);

  TSecCertConfig m_tCertConfig{};
  std::unique_ptr<mt::TS32> m_tKeyPairTest;  // the logs call it m_dwKeyPairTest
  std::unique_ptr<mt::TGmAndRandomNumTest> m_tGmAndRandomNumTest;
  std::unique_ptr<mt::TAllSelfTestResult> m_tAllSelfTestResult;
  bool m_bServing = false;  // Init completed: routes and subscription made
};

// The instance of "mtsec": hands its entries to the manager.
class CMtSecIns : public CAbstractIns {
 public:
  ~CMtSecIns() override = default;
  uint32_t InsInit(uint32_t initParam) override;
  void InsExit() override;
  using CAbstractIns::MessageProc;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
};

// Record conversions between the bus and the library.
void MtDistinctNameToSec(const mt::TMtSecCertDistinctName& in, TSecDistinctName* out);
void SecCertInfoToMt(const TSecCertInfo& in, mt::TMtSecCertInfo* out);
// Upper-case hex of the id bytes (40 characters for a certificate id).
std::string SecBytesToHexStr(const void* bytes, size_t length);
