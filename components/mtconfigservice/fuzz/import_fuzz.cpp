// A configuration database given for import ("mtcfg.db", any bytes the user
// points the import at): the model check of the import (CfgImportFileModel,
// the file opened read-only), then the rows the next start's load takes
// apart itself, those of the keys with secret fields (CfgStoredForm), read
// as the load reads them.
//
// The bytes go to one file made once in LLVMFuzzerInitialize and rewritten
// per input.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cfg_db.h"
#include "cfg_handler.h"
#include "cfg_instance.h"
#include "cfg_secret_fields.h"
#include "default_cfg.h"
#include "mtlog/mtlog.h"
#include "zurtest/quiet_output.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "cfgsrv" application
// runs the import.
MT_FUZZ_TASK_STACK(MtAppRow(kMtCfgSrvApp).stackSize);

namespace {

// What the target needs could not be brought up: no input would mean anything.
[[noreturn]] void SetUpFailed(const char* what) {
  std::fprintf(stderr, "%s: %s\n", "import_fuzz", what);
  std::abort();
}

std::string g_dir;
std::string g_path;
CMtCfgSrvSqliteDB* g_check = nullptr;

// The input file and its folder go at the end of the run.
void RemoveInput() {
  (void)::unlink(g_path.c_str());
  (void)::rmdir(g_dir.c_str());
}

bool WriteInput(const uint8_t* data, size_t size) {
  const int fd = ::open(g_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return done == size;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // ERROR and WARN lines go to standard output: none per input.
  zurtest::SendStandardOutputAway();
  mtLogRegModule(kCfgSrvModule, "cfgsrv", 0);
  // Nor the protobuf library's notes (a text that is not UTF-8) on standard error.
  google::protobuf::SetLogHandler(nullptr);
  char dir[] = "/tmp/mtcfg_import_fuzz.XXXXXX";
  if (::mkdtemp(dir) == nullptr) SetUpFailed("no temporary directory");
  g_dir = dir;
  g_path = g_dir + "/mtcfg.db";
  const int fd = ::open(g_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) SetUpFailed("no input file");
  ::close(fd);
  (void)std::atexit(&RemoveInput);
  // The record types of the keys (their defaults).
  CDefaultCfgMgr::LoadAll();
  g_check = new CMtCfgSrvSqliteDB(kCfgSrvTableName);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_check == nullptr || !WriteInput(data, size)) return 0;
  int32_t model = 0;
  if (!CfgImportFileModel(*g_check, g_path, &model)) return 0;
  // The rows the load takes apart: read whole, then stored without secrets.
  CMtCfgSrvSqliteDB live(kCfgSrvTableName);
  if (live.OpenDBReadOnly(g_path.c_str()) != 1) return 0;
  std::string value;
  std::string stored;
  for (const TCfgSecretField& row : CfgSecretFields()) {
    const CMtCfgSrvSqliteDB::ReadResult read = live.ReadKV(row.key, value);
    if (read != CMtCfgSrvSqliteDB::ReadResult::kValue && read != CMtCfgSrvSqliteDB::ReadResult::kEmpty) continue;
    (void)CfgStoredForm(row.key, reinterpret_cast<const uint8_t*>(value.data()), static_cast<uint32_t>(value.size()),
                        stored);
  }
  return 0;
}
