#pragma once
// The configuration service instance CMtConfigServiceIns (application
// "cfgsrv", 126): the live and check databases, the load of every persistent
// key into the data store at start, the start report, the keep-alive and the
// one way out to the bus. The message side lives in CCfgMsgHandler.

#include <cstdint>
#include <memory>
#include <string>

#include "mtabstractinstance/mtlifecycle.h"

namespace google::protobuf {
class Message;
}
class CMtMsg;
class CMtCfgSrvSqliteDB;
class CCfgMsgHandler;

inline constexpr char kCfgSrvModule[] = "MDL_CFG";
inline constexpr uint16_t kCfgSrvAppId = kMtCfgSrvApp;
inline constexpr uint32_t kCfgSrvInsId = ZurMakeIID(kCfgSrvAppId, 1);  // 0x7E0001
inline constexpr uint32_t kCfgSrvKeepAliveTimer = 29412;
inline constexpr uint32_t kCfgSrvKeepAliveMs = 15000;
// Largest message or value the service handles (its post buffer).
inline constexpr uint32_t kCfgSrvBufSize = 24576;
inline constexpr char kCfgSrvTableName[] = "mtcfg";

class CMtConfigServiceIns : public CMtReportingIns {
 public:
  CMtConfigServiceIns();
  ~CMtConfigServiceIns() override;

  using CMtReportingIns::MessageProc;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;

  // Fills the data store from the live database and the default records.
  void LoadCfg();
  // Writes one record into the live database; false when it was not stored
  // (logged).
  // Secret fields of the record (cfg_secret_fields.h) are stored empty.
  bool SaveCfgToDB(const std::string& key, const google::protobuf::Message* record);
  // Encodes (at most kCfgSrvBufSize bytes) and posts to the bus; 1 posted, 0 not.
  int PostToDispatch(const CMtMsg& msg);

  CMtCfgSrvSqliteDB& LiveDb() { return *m_pcLiveDb; }
  CMtCfgSrvSqliteDB& CheckDb() { return *m_pcCheckDb; }
  // Reopens the live database on the configuration database path (after an
  // import replaced the file); false when it could not be opened.
  bool ReopenLiveDb();
  // Stores the probe number under the probe row of the live database, reads
  // it back and prints the outcome; true when the database took it.
  bool WriteProbe(uint32_t probe);

 protected:
  uint32_t StartIns(uint32_t initParam) override;
  void StopIns() override;
  uint32_t EventProc(CMessage* msg) override;
  // Reports go the way of every other message of the service.
  void PostReport(const CMtMsg& msg, EmMtReport kind) override;

 private:
  bool SaveRecordToDB(const std::string& key, const google::protobuf::Message& record);
  // Rewrites a loaded row that still holds secrets without them.
  void ClearStoredSecrets(const std::string& key, const std::string& value);

  std::unique_ptr<CMtCfgSrvSqliteDB> m_pcLiveDb;
  std::unique_ptr<CMtCfgSrvSqliteDB> m_pcCheckDb;
  std::unique_ptr<CCfgMsgHandler> m_pcHandler;
};

// The service's application and what it reports: start result (alias
// "ConfigService", version "ConfigServiceVer:") and a keep-alive every
// 15 s, no end report.
extern const TMtComponentRow kCfgSrvRow;

// The instance that does the work (instance 1); set by every constructor.
extern CMtConfigServiceIns* g_pcMtConfigServiceIns;

// The start step, run by ConfigServiceStart before the application exists:
// builds the change-message table, the key-display map, loads every key and
// builds the command index.
void ConfigServicePrepare(CMtConfigServiceIns* ins);
