// The configuration service instance: tables and load at start, start
// report, keep-alive and the way out to the bus.

#include "cfg_instance.h"

#include <google/protobuf/message.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cfg_commands.h"
#include "cfg_db.h"
#include "cfg_handler.h"
#include "cfg_keytable.h"
#include "cfg_secret_fields.h"
#include "default_cfg.h"
#include "key_display.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"
#include "mtblock/mtblock.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "zur/log.h"
#include "zur/zur.h"

const TMtComponentRow kCfgSrvRow = {
    kMtCfgSrvApp, kCfgSrvModule, {"ConfigService", kCfgSrvKeepAliveMs, "ConfigServiceVer:", kCfgSrvKeepAliveMs, false,
                                  kCfgSrvKeepAliveTimer}};

CMtConfigServiceIns* g_pcMtConfigServiceIns = nullptr;

namespace {

// System files (EmMtFile) of the service.
constexpr uint32_t kCfgSrvDbFile = 1;       // /conf/mtcfg.db
constexpr uint32_t kCfgSrvCorruptFile = 7;  // /conf/mtcfg.corrupt
constexpr uint32_t kCfgSrvPathMax = 256;

constexpr char kCameraListKey[] = "emHD_Cfg_CameraList";

std::string SysFilePath(uint32_t type) {
  char path[kCfgSrvPathMax] = {};
  if (MtGetSysFilePath(type, path, sizeof path, 0) != 1) return {};
  return path;
}

// The key's default written into the data store; false when it has none.
bool SetDefaultInDataStore(const std::string& key, const google::protobuf::Message& record) {
  if (mtDscSetData(key, &record) != 0) {
    MT_LOG_INFO(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg] get DefaultCfg success,set %s error", key.c_str());
    return false;
  }
  return true;
}

// An import of an older build removed the database before it renamed its
// copy ("mtcfg_bak.db", complete by then) into place: killed in between, the
// copy is all that is left. It takes the database's place before the start
// opens it.
void RecoverImportCopy(const std::string& dbPath) {
  if (dbPath.empty() || mtIsFileExist(dbPath.c_str()) == 1) return;
  const size_t slash = dbPath.rfind('/');
  const std::string copy = (slash == std::string::npos ? std::string() : dbPath.substr(0, slash + 1)) + "mtcfg_bak.db";
  if (mtIsFileExist(copy.c_str()) != 1) return;
  if (mtRenameFile(copy.c_str(), dbPath.c_str()) == 0) {
    MT_LOG_WARN(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg] %s missing: the import copy %s takes its place\n",
                dbPath.c_str(), copy.c_str());
  } else {
    MT_LOG_WARN(kCfgSrvModule,
                "[CMtConfigServiceIns::LoadCfg] %s missing: the import copy %s cannot take its place\n",
                dbPath.c_str(), copy.c_str());
  }
}

}  // namespace

CMtConfigServiceIns::CMtConfigServiceIns()
    : m_pcLiveDb(std::make_unique<CMtCfgSrvSqliteDB>(kCfgSrvTableName)),
      m_pcCheckDb(std::make_unique<CMtCfgSrvSqliteDB>(kCfgSrvTableName)),
      m_pcHandler(std::make_unique<CCfgMsgHandler>(this)) {
  g_pcMtConfigServiceIns = this;
}

CMtConfigServiceIns::~CMtConfigServiceIns() {
  if (g_pcMtConfigServiceIns == this) {
    ClearCfgTables();
    g_pcMtConfigServiceIns = nullptr;
  }
  m_pcCheckDb->Close();
  m_pcLiveDb->Close();
}

// ---- start --------------------------------------------------------------------------

void ConfigServicePrepare(CMtConfigServiceIns* ins) {
  if (ins == nullptr) return;
  BuildCfgKeyMsgTable();
  CFuncShowKey::RegisterShowFunc();
  ins->LoadCfg();
  BuildCfgCmdTable();
}

void CMtConfigServiceIns::LoadCfg() {
  CDefaultCfgMgr::LoadAll();
  const std::string path = SysFilePath(kCfgSrvDbFile);
  MT_LOG_INFO(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg]LoadCfg at path: %s, bRet=%d", path.c_str(),
              mtIsUtf8Str(path.c_str()) == 1 ? 1 : 0);

  RecoverImportCopy(path);
  bool open = m_pcLiveDb->OpenDBByPath(path.c_str()) == 1;
  if (!open) {
    MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg]LoadCfg at path: %s  failed", path.c_str());
    // Only a file that is not a readable database is moved aside; one we
    // merely cannot open now (a lock, an access right) may be a good
    // database and stays where it is, untouched for this run.
    if (m_pcLiveDb->LastOpenFailure() == CMtCfgSrvSqliteDB::OpenFailure::kDamaged) {
      const std::string corrupt = SysFilePath(kCfgSrvCorruptFile);
      mtRemoveFile(corrupt.c_str());
      if (mtRenameFile(path.c_str(), corrupt.c_str()) != 0) {
        MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg]move %s aside failed", path.c_str());
      } else {
        open = m_pcLiveDb->OpenDBByPath(path.c_str()) == 1;
      }
    }
  }

  if (!open) {
    MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg]OpenDBByPath again failed\n");
    for (const auto& [key, names] : CfgKeyMsgTable()) {
      const std::unique_ptr<google::protobuf::Message> def = CDefaultCfgMgr::NewDefaultCfg(key);
      if (def == nullptr) {
        MT_LOG_INFO(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg]  not get the ket %s DefaultCfg", key.c_str());
        continue;
      }
      SetDefaultInDataStore(key, *def);
    }
    return;
  }

  for (const std::string& problem : CfgSecretFieldProblems()) {
    MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg]secret field %s", problem.c_str());
  }
  MT_LOG_INFO(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg]222");
  // A first start stores every default: one commit for all of them, not a
  // synchronous commit per key.
  const bool batch = m_pcLiveDb->BeginBatch();
  std::string value;
  for (const auto& [key, names] : CfgKeyMsgTable()) {
    // The whole stored value, whatever its length: a value the service
    // stored is never replaced by its default because it is long. A row
    // holding an empty value is a stored record with no field set (several
    // defaults are such records): it is loaded as it is, not rewritten at
    // every start.
    const CMtCfgSrvSqliteDB::ReadResult read = m_pcLiveDb->ReadKV(key, value);
    if (read == CMtCfgSrvSqliteDB::ReadResult::kValue || read == CMtCfgSrvSqliteDB::ReadResult::kEmpty) {
      if (mtDscSet(key, reinterpret_cast<const uint8_t*>(value.data()), static_cast<int>(value.size())) != 0) {
        MT_LOG_INFO(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg] GetKV success,set %s error", key.c_str());
      }
      ClearStoredSecrets(key, value);
      continue;
    }
    const std::unique_ptr<google::protobuf::Message> def = CDefaultCfgMgr::NewDefaultCfg(key);
    if (def == nullptr) {
      MT_LOG_INFO(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg] not get the ket %s DefaultCfg", key.c_str());
      continue;
    }
    SaveCfgToDB(key, def.get());
    SetDefaultInDataStore(key, *def);
    if (key == kCameraListKey) {
      MT_LOG_INFO(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg] Default:\n%s", DescribeRecord(*def).c_str());
    }
  }
  if (batch && !m_pcLiveDb->EndBatch()) {
    MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg]storing the defaults in %s failed", path.c_str());
  }
}

bool CMtConfigServiceIns::SaveCfgToDB(const std::string& key, const google::protobuf::Message* record) {
  if (record == nullptr) return false;
  if (CfgKeyHasSecrets(key)) {
    // The database keeps the record without its secrets.
    std::unique_ptr<google::protobuf::Message> cleared(record->New());
    cleared->CopyFrom(*record);
    CfgClearSecretFields(key, *cleared);
    return SaveRecordToDB(key, *cleared);
  }
  return SaveRecordToDB(key, *record);
}

bool CMtConfigServiceIns::SaveRecordToDB(const std::string& key, const google::protobuf::Message& record) {
  const size_t size = record.ByteSizeLong();
  if (size > kCfgSrvBufSize) {
    MT_LOG_ERROR(kCfgSrvModule, "update KV failed (key:%s, ret:%d, Len:%d)", key.c_str(), 1, static_cast<int>(size));
    return false;
  }
  std::vector<uint8_t> buf(kCfgSrvBufSize, 0);
  if (!record.SerializeToArray(buf.data(), static_cast<int>(size))) return false;
  const int ret = m_pcLiveDb->UpdateKV(key, buf.data(), static_cast<uint32_t>(size));
  if (ret != 0) {
    MT_LOG_ERROR(kCfgSrvModule, "update KV failed (key:%s, ret:%d, Len:%d)", key.c_str(), ret, static_cast<int>(size));
    return false;
  }
  return true;
}

void CMtConfigServiceIns::ClearStoredSecrets(const std::string& key, const std::string& value) {
  if (!CfgKeyHasSecrets(key)) return;
  // A database written before secrets were kept out of it (or one that was
  // imported) may hold them: the data store has taken the whole value for
  // this run, the row keeps it without them.
  std::string cleared;
  if (!CfgStoredForm(key, reinterpret_cast<const uint8_t*>(value.data()), static_cast<uint32_t>(value.size()),
                     cleared)) {
    MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg]%s row is not its record, not rewritten", key.c_str());
    return;
  }
  if (cleared == value) return;
  if (m_pcLiveDb->UpdateKV(key, cleared.data(), static_cast<uint32_t>(cleared.size())) != 0) {
    MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::LoadCfg]clearing the secrets of %s failed", key.c_str());
  }
}

bool CMtConfigServiceIns::ReopenLiveDb() {
  const std::string path = SysFilePath(kCfgSrvDbFile);
  if (m_pcLiveDb->OpenDBByPath(path.c_str()) == 1) return true;
  MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::ReopenLiveDb]open %s failed", path.c_str());
  return false;
}

// ---- running --------------------------------------------------------------------------

uint32_t CMtConfigServiceIns::StartIns(uint32_t /*initParam*/) {
  m_pcHandler->Init();  // the one subscription
  return 1;
}

void CMtConfigServiceIns::StopIns() { m_pcHandler->Exit(); }

uint32_t CMtConfigServiceIns::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 0;
  return m_pcHandler->HandleMsg(msg, srcId, srcNode);
}

uint32_t CMtConfigServiceIns::EventProc(CMessage* msg) {
  m_pcHandler->HandleMsg(msg);  // the shell's dumps; other events are ignored
  return 1;
}

bool CMtConfigServiceIns::WriteProbe(uint32_t probe) {
  mt::TU32 record;
  record.set_value(probe);
  bool writable = SaveCfgToDB(kCfgSrvWriteProbeKey, &record);
  if (writable) {
    std::string back;
    mt::TU32 read;
    writable = m_pcLiveDb->GetKV(kCfgSrvWriteProbeKey, back) == 1 && read.ParseFromString(back) &&
               read.value() == probe;
  }
  ZurPrintf(1, 0, "[mtcfgisreadonly]probe %u: configuration database is %s\n", probe,
            writable ? "writable" : "read-only");
  return writable;
}

void CMtConfigServiceIns::PostReport(const CMtMsg& msg, EmMtReport /*kind*/) {
  PostToDispatch(msg);
}

int CMtConfigServiceIns::PostToDispatch(const CMtMsg& msg) {
  if (msg.EncodedSize() > kCfgSrvBufSize) {
    MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::PostToDispatch]cMsg.Encode failed!\n");
    return 0;
  }
  return MtPostMsgToDispatch(msg, kCfgSrvInsId);
}
