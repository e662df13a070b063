// Handlers of the configuration service's bus messages.

#include "cfg_handler.h"

#include <google/protobuf/message.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cfg_db.h"
#include "cfg_instance.h"
#include "cfg_keytable.h"
#include "cfg_secret_fields.h"
#include "default_cfg.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtblock/mtblock.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

constexpr auto& kRestoreCmd = ev::Ev_MT_RestoreDefaultCfg_Cmd;
constexpr auto& kRestoreNtf = ev::Ev_MT_RestoreDefaultCfg_Ntf;
constexpr auto& kExportCfgReq = ev::Ev_MT_ExportMtcfg_Req;
constexpr auto& kImportCfgReq = ev::Ev_MT_ImportMtcfg_Req;
constexpr auto& kExportDbgReq = ev::Ev_MT_ExportMtDbgcfg_Req;
constexpr auto& kImportDbgReq = ev::Ev_MT_ImportMtDbgcfg_Req;

constexpr uint32_t kDbFile = 1;   // /conf/mtcfg.db
constexpr uint32_t kDbgFile = 2;  // /conf/mtdbgcfg.json
constexpr char kModelKey[] = "emMt_Cfg_MtModel";
constexpr uint32_t kModelReadMax = 8192;

std::string FilePath(uint32_t type) {
  char path[256] = {};
  if (MtGetSysFilePath(type, path, sizeof path, 0) != 1) return {};
  return path;
}

// Body i as a TString; null when absent or of another type.
const mt::TString* PathBody(const CMtMsg& msg, uint32_t index) { return msg.GetBody<mt::TString>(index); }

void AddS32(CMtMsg& msg, int32_t value) {
  mt::TS32 rec;
  rec.set_value(value);
  msg.AddBody(rec);
}

}  // namespace

// The fixed names; every set command of the command index is bound to
// OnSetCommand in Init.
const TMtMsgRoute<CCfgMsgHandler> kCfgRoutes[] = {
    {kRestoreCmd, &CCfgMsgHandler::OnRestoreDefaults},
    {kExportCfgReq, &CCfgMsgHandler::OnExportCfgFile},
    {kImportCfgReq, &CCfgMsgHandler::OnImportMtcfgFile},
    {kExportDbgReq, &CCfgMsgHandler::OnExportCfgFile},
    {kImportDbgReq, &CCfgMsgHandler::OnImportMtdbgcfgFile},
};

CCfgMsgHandler::CCfgMsgHandler(CMtConfigServiceIns* ins) : CAbstractMsgHandler(ins), ins_(ins) {}

void CCfgMsgHandler::Init() {
  RegRoutes(kCfgRoutes);
  std::vector<std::string> setCmds;
  setCmds.reserve(CfgCmdTable().size());
  for (const auto& [setCmd, entry] : CfgCmdTable()) setCmds.push_back(setCmd);
  RegMsgHandlers(setCmds, &CCfgMsgHandler::OnSetCommand);
  InitDumpTable();
  std::vector<std::string> names;
  names.reserve(setCmds.size() + 5);
  names.emplace_back(kRestoreCmd);
  names.insert(names.end(), setCmds.begin(), setCmds.end());
  for (const char* name : {kExportCfgReq, kImportCfgReq, kExportDbgReq, kImportDbgReq}) names.emplace_back(name);
  // One subscription in the service's own order (not the map's): the
  // restore, the set commands in index order, then the file requests.
  MT_LOG_INFO(kCfgSrvModule, "[CMtConfigServiceIns::SubscribeMsg]nSize->%d\n", static_cast<int>(names.size()));
  if (SubscribeMsgs(names) != 1) {
    MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::SubscribeMsg]subscribe failed\n");
  }
}

void CCfgMsgHandler::Exit() { ExitRoutes(); }

uint32_t CCfgMsgHandler::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 0;
  if (!IsMsgRegistered(msg->GetMsgId())) {
    MT_LOG_INFO(kCfgSrvModule, "[CMtConfigServiceIns::MessageProc]not find the msg related to strMsgId->%s\n",
                msg->GetMsgId().c_str());
    return 0;
  }
  return CAbstractMsgHandler::HandleMsg(msg, srcId, srcNode);
}

// ---- set commands ------------------------------------------------------------------

uint32_t CCfgMsgHandler::OnSetCommand(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const CfgCmdEntry* entry = FindCfgCmd(msg->GetMsgId());
  if (entry == nullptr) return 0;
  return OnCfgMsg(*entry, msg);
}

uint32_t CCfgMsgHandler::OnCfgMsg(const CfgCmdEntry& entry, CMtMsg* msg) {
  if (msg == nullptr) return 0;
  MT_LOG_DEBUG(kCfgSrvModule, "[CMtConfigServiceIns::OnCfgMsg]strSetCmdMsg->%s", entry.strSetCmd.c_str());

  std::vector<uint8_t> current(kCfgSrvBufSize);
  std::string stored;
  const uint32_t keyCount = entry.dwKeyCount < kCfgCmdMaxKeys ? entry.dwKeyCount : kCfgCmdMaxKeys;
  for (uint32_t i = 0; i < keyCount; ++i) {
    const std::string& key = entry.astrKey[i];
    uint32_t curLen = kCfgSrvBufSize;
    const uint32_t getRet = mtDscGet(key, current.data(), &curLen);
    if (getRet != 0) {
      MT_LOG_WARN(kCfgSrvModule, "[CMtConfigServiceIns::OnCfgMsg]key(%s) get cfg data failed(ret:%d, Len:%d)\n",
                  key.c_str(), static_cast<int>(getRet), static_cast<int>(curLen));
      continue;
    }
    // What goes into the database: the value itself, or for a key with
    // secret fields the record with those emptied (the data store keeps
    // them). A value that is not the key's record is not stored at all.
    const uint8_t* storeData = current.data();
    uint32_t storeLen = curLen;
    std::string cleared;
    if (CfgKeyHasSecrets(key)) {
      if (!CfgStoredForm(key, current.data(), curLen, cleared)) {
        MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::OnCfgMsg]key(%s) value is not its record, not stored\n",
                     key.c_str());
        continue;
      }
      storeData = reinterpret_cast<const uint8_t*>(cleared.data());
      storeLen = static_cast<uint32_t>(cleared.size());
    }
    // A key without a row (no default, or a database imported without it)
    // and a key whose row holds an empty record are stored like any other
    // change; only a database that cannot be read (closed, failing) skips
    // the key.
    const CMtCfgSrvSqliteDB::ReadResult read = ins_->LiveDb().ReadKV(key, stored);
    if (read == CMtCfgSrvSqliteDB::ReadResult::kFailed) {
      MT_LOG_WARN(kCfgSrvModule, "[CMtConfigServiceIns::OnCfgMsg]GetKV failed!\n");
      continue;
    }
    if (read != CMtCfgSrvSqliteDB::ReadResult::kAbsent && storeLen == stored.size() &&
        std::equal(storeData, storeData + storeLen, reinterpret_cast<const uint8_t*>(stored.data()))) {
      MT_LOG_DEBUG(kCfgSrvModule, "[CMtConfigServiceIns::OnCfgMsg]the data is same as last! dwLen->%d",
                   static_cast<int>(storeLen));
      continue;
    }
    const int setRet = ins_->LiveDb().UpdateKV(key, storeData, storeLen);
    if (setRet != 0) {
      MT_LOG_WARN(kCfgSrvModule,
                  "[CMtConfigServiceIns::OnCfgMsg]update KV to db failed get cfg data failed(key:%s, ret:%d, Len:%d)\n",
                  key.c_str(), setRet, static_cast<int>(curLen));
    }
  }

  // Intended: the change is announced even when a database write above
  // failed; the data store holds the new value, and subscribers follow it.
  if (!entry.strNtf.empty()) {
    // A deep copy of the command under the notification's name: bodies,
    // sequence id, user data and route list travel on; the session does not.
    std::string bytes;
    CMtMsg ntf;
    if (!msg->Encode(bytes) || bytes.size() > kCfgSrvBufSize ||
        !ntf.Decode(bytes.data(), static_cast<uint16_t>(bytes.size()))) {
      MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::OnCfgMsg]copy of %s failed\n", msg->GetMsgId().c_str());
      return 1;
    }
    ntf.SetSessionId("");
    ntf.SetMsgId(entry.strNtf);
    ins_->PostToDispatch(ntf);
  }
  return 1;
}

// ---- restore -----------------------------------------------------------------------

uint32_t CCfgMsgHandler::OnRestoreDefaults(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  const auto* info = msg->GetBody<mt::TMTRestoreDefaultCfgInfo>(0);
  if (info == nullptr) return 1;
  MT_LOG_INFO(kCfgSrvModule, "[CMtConfigServiceIns::OnRestoreDefaults]nCount->%d\n", info->key_list_size());
  for (int i = 0; i < info->key_list_size(); ++i) {
    const std::string& key = info->key_list(i);
    MT_LOG_INFO(kCfgSrvModule, "[CMtConfigServiceIns::OnRestoreDefaults]i->%d, strKey->%s\n", i, key.c_str());
    const std::unique_ptr<google::protobuf::Message> def = CDefaultCfgMgr::NewDefaultCfg(key);
    if (def == nullptr) continue;
    // Only persistent keys belong in the database: a key with a default but
    // without change messages (a run-time key) is neither stored nor
    // announced.
    const TCfgKeyMsgNames* names = FindCfgKeyMsg(key);
    if (names == nullptr) {
      MT_LOG_INFO(kCfgSrvModule, "[CMtConfigServiceIns::OnRestoreDefaults]%s is not a persistent key\n", key.c_str());
      continue;
    }
    // Intended: the default is announced even when storing it failed (logged
    // by SaveCfgToDB). The data store gets the default too, so that the
    // components reading the key see what the announcement says.
    ins_->SaveCfgToDB(key, def.get());
    if (mtDscSetData(key, def.get()) != 0) {
      MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::OnRestoreDefaults]set %s in the data store failed",
                   key.c_str());
    }
    CMtMsg ntf;
    ntf.SetMsgId(names->strNtf);
    ntf.AddBody(*def);
    ins_->PostToDispatch(ntf);
  }
  CMtMsg done;
  done.SetMsgId(kRestoreNtf);
  ins_->PostToDispatch(done);
  return 1;
}

// ---- export and import -----------------------------------------------------------------

int CCfgMsgHandler::CopyCfgFile(const std::string& source, const std::string& destination) {
  return CfgCopyFile(source.c_str(), destination.c_str());
}

uint32_t CCfgMsgHandler::OnExportCfgFile(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const mt::TString* dest = PathBody(*msg, 0);
  if (dest == nullptr) return 0;
  uint32_t type = 0;
  const char* rspName = nullptr;
  if (msg->GetMsgId() == kExportCfgReq) {
    type = kDbFile;
    rspName = ev::Ev_MT_ExportMtcfg_Rsp;
  } else if (msg->GetMsgId() == kExportDbgReq) {
    type = kDbgFile;
    rspName = ev::Ev_MT_ExportMtDbgcfg_Rsp;
  } else {
    return 0;
  }
  // The database is copied as it lies on disk: every write is its own
  // committed transaction, so the file is whole between messages. The copy
  // is a new owner-only file put in the destination's place: an existing
  // file there would otherwise lend its (perhaps world-readable) mode to
  // the password-bearing copy, and a link there would be written through.
  const int result = CfgReplaceFile(FilePath(type).c_str(), dest->value().c_str());
  CMtMsg rsp;
  rsp.SetMsgId(rspName);
  rsp.SetReqPath(msg->GetReqPath());
  AddS32(rsp, result);
  ins_->PostToDispatch(rsp);
  return 1;
}

bool CfgImportFileModel(CMtCfgSrvSqliteDB& check, const std::string& path, int32_t* fileModel) {
  // Read only: a file that is merely checked is never written, whatever it
  // turns out to be.
  if (check.OpenDBReadOnly(path.c_str()) != 1) {
    MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::IsCurMtModelCfg]open import mtcfg.db at path: %s  failed",
                 path.c_str());
    return false;
  }
  std::vector<uint8_t> buf(kModelReadMax);
  uint32_t len = kModelReadMax;
  if (check.GetKV(kModelKey, buf.data(), len) != 1) {
    check.Close();
    MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::IsCurMtModelCfg] get key of emMt_Cfg_MtModel failed");
    return false;
  }
  mt::TU32 model;
  const bool parsed = model.ParseFromArray(buf.data(), static_cast<int>(len));
  check.Close();
  // Bytes that are not a model record may still set the field before they
  // break off: such a row names no model.
  if (!parsed) {
    MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::IsCurMtModelCfg] emMt_Cfg_MtModel is not a model record");
    return false;
  }
  if (fileModel != nullptr) *fileModel = static_cast<int32_t>(model.value());
  return true;
}

int CCfgMsgHandler::IsCurMtModelCfg(const std::string& path, int32_t& fileModel) {
  if (!CfgImportFileModel(ins_->CheckDb(), path, &fileModel)) return 0;
  return static_cast<uint32_t>(fileModel) == MtGetCurModel() ? 1 : 0;
}

uint32_t CCfgMsgHandler::OnImportMtcfgFile(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const mt::TString* source = PathBody(*msg, 0);
  const google::protobuf::Message* echo = msg->GetBody(1);
  if (source == nullptr || echo == nullptr) return 0;

  const int32_t curModel = static_cast<int32_t>(MtGetCurModel());
  int32_t fileModel = 0;
  int result = kCfgFileDone;
  const std::string& src = source->value();
  if (mtIsFileExist(src.c_str()) == 1 && IsCurMtModelCfg(src, fileModel) == 1) {
    const std::string dbPath = FilePath(kDbFile);
    if (mtIsFileExist(dbPath.c_str()) == 1) {
      // One rename puts the imported copy in the database's place: a kill
      // at any point leaves the old database or the new one, whole, at the
      // path the next start reads. The copy is made beside it first (owner
      // only, synced); a failure leaves the old database as it was.
      ins_->LiveDb().Close();
      result = CfgReplaceFile(src.c_str(), dbPath.c_str());
      if (result != kCfgFileDone) {
        MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::OnImportMtcfgFile]replace file %s failed", dbPath.c_str());
      }
      CfgStepForTest("replaced");
      // The service keeps storing changes: the live database is opened
      // again on whatever now lies at the database path (the imported
      // file, or the old one when it could not be replaced). The imported
      // values reach the data store at the next start.
      ins_->ReopenLiveDb();
    } else {
      result = CopyCfgFile(src, dbPath);
      // Whatever the live database had open is gone from the path: from
      // now on changes go to the file that lies there.
      ins_->ReopenLiveDb();
    }
  } else {
    result = mtIsFileExist(src.c_str()) == 1 ? kCfgFileOtherModel : kCfgFileNoSource;
  }

  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_ImportMtcfg_Rsp);
  rsp.SetReqPath(msg->GetReqPath());
  AddS32(rsp, result);
  rsp.AddBody(*echo);
  AddS32(rsp, fileModel);
  AddS32(rsp, curModel);
  ins_->PostToDispatch(rsp);
  return 1;
}

uint32_t CCfgMsgHandler::OnImportMtdbgcfgFile(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const mt::TString* source = PathBody(*msg, 0);
  const google::protobuf::Message* echo = msg->GetBody(1);
  if (source == nullptr || echo == nullptr) return 0;

  // One rename puts the imported copy in the file's place, as for the
  // database: a kill at any point leaves the old file (or none) or the new
  // one, whole, at the path the next start reads. The copy is made beside it
  // first (owner only, synced); a failure leaves the old file as it was.
  const std::string dbgPath = FilePath(kDbgFile);
  const int result = CfgReplaceFile(source->value().c_str(), dbgPath.c_str());
  if (result != kCfgFileDone && result != kCfgFileNoSource) {
    MT_LOG_ERROR(kCfgSrvModule, "[CMtConfigServiceIns::OnImportMtdbgcfgFile]replace file %s failed, emErrCode=%d",
                 dbgPath.c_str(), result);
  }
  CfgStepForTest("replaced");

  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_ImportMtDbgcfg_Rsp);
  rsp.SetReqPath(msg->GetReqPath());
  AddS32(rsp, result);
  rsp.AddBody(*echo);
  ins_->PostToDispatch(rsp);
  return 1;
}
