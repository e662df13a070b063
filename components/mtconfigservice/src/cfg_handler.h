#pragma once
// The message side of the configuration service: set commands (store the
// data store's value when it changed, then re-post the command under the
// key's notification name), the restore of defaults, and the import and
// export of the configuration database and the debug configuration.
//
// Runs on the service instance's task only; keeps no state between messages.

#include <cstdint>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"

class CMtConfigServiceIns;
class CMtCfgSrvSqliteDB;
struct CfgCmdEntry;

// Result codes of the file operations (replies carry them as TS32).
enum : int32_t {
  kCfgFileDone = 0,
  kCfgFileWriteFailed = 1,   // a read or write failed part way
  kCfgFileNoSource = 2,      // the source file does not exist
  kCfgFileNoDest = 3,        // the destination cannot be created
  kCfgFileOtherModel = 4,    // not a configuration database of the current model
};

// The terminal model that a configuration database given for import
// carries (its emMt_Cfg_MtModel row), read through `check`, which is opened
// read-only on the file and closed again. False when the file does not open
// as a database or has no readable model row (*fileModel is then left as it
// is).
bool CfgImportFileModel(CMtCfgSrvSqliteDB& check, const std::string& path, int32_t* fileModel);

class CCfgMsgHandler : public CAbstractMsgHandler {
 public:
  explicit CCfgMsgHandler(CMtConfigServiceIns* ins);

  // Binds the fixed names and every set command of the command index, and
  // subscribes all names in one message: the restore, the set commands in
  // index order, then the four file requests.
  void Init();
  void Exit();

  // Bus messages: 0 for a null message or a name that is not ours.
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  using CAbstractMsgHandler::HandleMsg;  // platform events: the timer and dump maps

  uint32_t OnCfgMsg(const CfgCmdEntry& entry, CMtMsg* msg);
  uint32_t OnSetCommand(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRestoreDefaults(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnExportCfgFile(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImportMtcfgFile(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImportMtdbgcfgFile(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // Dumps of the shell commands, run on the service's task.
  enum : uint32_t {
    kDumpShowKey = 1,  // mtconfigshowkey: text = key; arg1 = 1 for no key at all
    kDumpShowAllKey,   // mtconfigshowallkey
    kDumpWriteProbe,   // mtcfgisreadonly: arg1 = probe number
  };
  void DumpShowKey(const TMtDumpReq& req);
  void DumpShowAllKey(const TMtDumpReq& req);
  void DumpWriteProbe(const TMtDumpReq& req);
  // Binds the dumps above (defined beside the commands).
  void InitDumpTable();

  // 1 when the file is a configuration database whose model key equals the
  // current terminal model; fileModel receives the stored model (0 when it
  // could not be read).
  int IsCurMtModelCfg(const std::string& path, int32_t& fileModel);
  // Copies source to destination (created 0600 when new): 0 to 3 above.
  static int CopyCfgFile(const std::string& source, const std::string& destination);

 private:
  CMtConfigServiceIns* ins_;
};
