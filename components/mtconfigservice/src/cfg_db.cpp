// Key/value store of the configuration service over SQLite.

#include "cfg_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "mtlog/mtlog.h"

namespace {
namespace cfgdb {

constexpr char kModule[] = "MDL_CFG";

constexpr char kCreateFmt[] = "CREATE TABLE IF NOT EXISTS %s(k VARCHAR PRIMARY KEY UNIQUE, v BLOB);";
constexpr char kDropFmt[] = "DROP TABLE %s;";
constexpr char kInsertFmt[] = "INSERT INTO %s VALUES(?, ?);";
constexpr char kSelectFmt[] = "SELECT * FROM %s WHERE k = ?;";
constexpr char kReplaceFmt[] = "REPLACE INTO %s VALUES(?, ?);";
// Page size (effective on a new file) and full synchronous writes; no other
// setting, and every write is its own autocommit transaction.
constexpr char kPragmaSql[] = "PRAGMA page_size = 4096;PRAGMA synchronous = 2;";

// Stored before the exec-based steps; stays when there is no connection.
constexpr int kNoConnection = SQLITE_ERROR;

// Creates the file when missing, readable and writable by the owner only, so
// that the database never exists with wider rights even for a moment. The
// result only picks the log line.
bool ProbeWritable(const char* path) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool IsOkCode(int code) { return code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE; }

// The path as a read-only, immutable SQLite URI. In the path, "%", "?" and
// "#" are escaped so that they stay part of the name; an absolute path gets
// the empty authority, so that one starting with "//" is not read as a host.
std::string ImmutableUri(const char* path) {
  std::string uri = path[0] == '/' ? "file://" : "file:";
  for (const char* c = path; *c != '\0'; ++c) {
    switch (*c) {
      case '%':
        uri += "%25";
        break;
      case '?':
        uri += "%3F";
        break;
      case '#':
        uri += "%23";
        break;
      default:
        uri += *c;
        break;
    }
  }
  return uri + "?mode=ro&immutable=1";
}

}  // namespace cfgdb
}  // namespace

CMtCfgSrvSqliteDB::CMtCfgSrvSqliteDB(const char* tableName) : m_pszTableName(tableName) {
  const char* table = tableName != nullptr ? tableName : "";
  // Our own constant table names only: the text is formatted into the SQL.
  std::snprintf(m_szCreateSql, sizeof m_szCreateSql, cfgdb::kCreateFmt, table);
  std::snprintf(m_szDropSql, sizeof m_szDropSql, cfgdb::kDropFmt, table);
  std::snprintf(m_szInsertSql, sizeof m_szInsertSql, cfgdb::kInsertFmt, table);
  std::snprintf(m_szSelectSql, sizeof m_szSelectSql, cfgdb::kSelectFmt, table);
  std::snprintf(m_szReplaceSql, sizeof m_szReplaceSql, cfgdb::kReplaceFmt, table);
}

CMtCfgSrvSqliteDB::~CMtCfgSrvSqliteDB() { Close(); }

void CMtCfgSrvSqliteDB::CheckResult() const {
  if (cfgdb::IsOkCode(m_nRet)) return;
  if (m_nRet == SQLITE_BUSY || m_nRet == SQLITE_MISUSE) {
    MT_LOG_INFO(cfgdb::kModule, "(SQLITE_BUSY||SQLITE_MISUSE) SQLite Error Msg: %s.\n",
                m_pDb != nullptr ? sqlite3_errmsg(m_pDb) : "");
    return;
  }
  if (m_pDb != nullptr && m_szErrMsg != nullptr) {
    MT_LOG_ERROR(cfgdb::kModule, "Code: %d, m_szErrMsg: %s, SQLite Error Msg: %s.\n", m_nRet, m_szErrMsg,
                 sqlite3_errmsg(m_pDb));
  }
}

void CMtCfgSrvSqliteDB::ClassifyOpenFailure(int code) {
  // Only a file SQLite positively reads as damaged (or as no database at
  // all) may be moved aside; a lock, a missing right or a full disk says
  // nothing about the file's content.
  switch (code & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      m_emOpenFailure = OpenFailure::kDamaged;
      break;
    default:
      m_emOpenFailure = OpenFailure::kUnavailable;
      break;
  }
}

bool CMtCfgSrvSqliteDB::SetPragma() {
  m_nRet = cfgdb::kNoConnection;
  if (m_pDb == nullptr) return false;
  sqlite3_free(m_pExecErr);
  m_pExecErr = nullptr;
  m_nRet = sqlite3_exec(m_pDb, cfgdb::kPragmaSql, nullptr, nullptr, &m_pExecErr);
  m_szErrMsg = m_pExecErr;
  CheckResult();
  return cfgdb::IsOkCode(m_nRet);
}

// Runs one statement without results; m_nRet and the error text tell how it
// went. False without a connection (nothing run).
bool CMtCfgSrvSqliteDB::ExecSql(const char* sql) {
  m_nRet = cfgdb::kNoConnection;
  if (m_pDb == nullptr) return false;
  m_pszCurSql = sql;
  sqlite3_free(m_pExecErr);
  m_pExecErr = nullptr;
  m_nRet = sqlite3_exec(m_pDb, m_pszCurSql, nullptr, nullptr, &m_pExecErr);
  m_szErrMsg = m_pExecErr;
  return true;
}

void CMtCfgSrvSqliteDB::CreateTable() {
  // An existing table is kept as it is: opening an existing database is
  // the ordinary start, not an error.
  if (!ExecSql(m_szCreateSql)) return;
  CheckResult();
}

void CMtCfgSrvSqliteDB::PrepareStmt(const char* sql, sqlite3_stmt** stmt) {
  const char* tail = nullptr;
  m_nRet = sqlite3_prepare_v2(m_pDb, sql, -1, stmt, &tail);
  m_szErrMsg = tail;
  CheckResult();
  if (m_nRet != SQLITE_OK) *stmt = nullptr;
}

int CMtCfgSrvSqliteDB::OpenDBByPath(const char* path) {
  m_emOpenFailure = OpenFailure::kNone;
  if (path != nullptr) {
    if (cfgdb::ProbeWritable(path)) {
      MT_LOG_INFO(cfgdb::kModule, "CMtCfgSrvSqliteDB::OpenDBByPath writeable ");
    } else {
      MT_LOG_INFO(cfgdb::kModule, "CMtCfgSrvSqliteDB::OpenDBByPath readonly ");
    }
  }
  Close();
  if (path == nullptr) {
    m_emOpenFailure = OpenFailure::kNoPath;
    return 0;
  }

  m_nRet = sqlite3_open_v2(path, &m_pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  const int openCode = m_nRet;
  if (m_pDb == nullptr) {
    MT_LOG_ERROR(cfgdb::kModule, "Fail to open DB : %s\n", path);
    m_emOpenFailure = OpenFailure::kUnavailable;
    return 0;
  }
  // Extended codes tell a locked file from a damaged one.
  sqlite3_extended_result_codes(m_pDb, 1);

  if (!SetPragma()) {
    MT_LOG_ERROR(cfgdb::kModule, "[CMtCfgSrvSqliteDB::OpenDBByPath]Init failed!\n");
    ClassifyOpenFailure(openCode != SQLITE_OK ? openCode : m_nRet);
    Close();
    return 0;
  }
  CreateTable();
  PrepareStmt(m_szInsertSql, &m_pInsertStmt);
  PrepareStmt(m_szSelectSql, &m_pSelectStmt);
  PrepareStmt(m_szReplaceSql, &m_pReplaceStmt);
  if (m_pSelectStmt == nullptr && m_pReplaceStmt == nullptr) {
    // Neither statement compiles when SQLite cannot read the schema: the
    // settings step passes on some damaged files (it reads no page), so the
    // damage shows here. The file is unusable; report it like a failed
    // settings step.
    const int code = sqlite3_extended_errcode(m_pDb);
    if ((code & 0xFF) == SQLITE_NOTADB || (code & 0xFF) == SQLITE_CORRUPT) {
      MT_LOG_ERROR(cfgdb::kModule, "[CMtCfgSrvSqliteDB::OpenDBByPath]Init failed!\n");
      ClassifyOpenFailure(code);
      Close();
      return 0;
    }
  }
  CheckResult();
  return 1;
}

int CMtCfgSrvSqliteDB::OpenDBReadOnly(const char* path) {
  m_emOpenFailure = OpenFailure::kNone;
  Close();
  if (path == nullptr || *path == '\0') {  // an empty name would open a private temporary database
    m_emOpenFailure = OpenFailure::kNoPath;
    return 0;
  }
  // No probe, no settings, no table: a file that is checked is only read,
  // so that it stays byte for byte what it was (whatever kind of file it
  // is). Read-only alone would still make the shared-memory and log files
  // of a database in write-ahead-log mode beside it; an immutable file is
  // read without them (and without locks: the check is one short read).
  m_nRet = sqlite3_open_v2(cfgdb::ImmutableUri(path).c_str(), &m_pDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (m_pDb == nullptr || m_nRet != SQLITE_OK) {
    MT_LOG_ERROR(cfgdb::kModule, "Fail to open DB : %s\n", path);
    ClassifyOpenFailure(m_nRet);
    Close();
    return 0;
  }
  sqlite3_extended_result_codes(m_pDb, 1);
  PrepareStmt(m_szSelectSql, &m_pSelectStmt);
  return 1;
}

int CMtCfgSrvSqliteDB::GetKV(const std::string& key, void* buffer, uint32_t& len) {
  if (m_pSelectStmt == nullptr) return 0;
  int result = 0;
  m_nRet = sqlite3_bind_text(m_pSelectStmt, 1, key.c_str(), -1, SQLITE_STATIC);
  CheckResult();
  m_nRet = sqlite3_step(m_pSelectStmt);
  CheckResult();
  if (m_nRet == SQLITE_ROW) {
    const void* blob = sqlite3_column_blob(m_pSelectStmt, 1);
    if (blob == nullptr) {
      MT_LOG_INFO(cfgdb::kModule, "[CMtCfgSrvSqliteDB::GetKV]the key %s has no value!\n", key.c_str());
      len = 0;
    } else {
      const uint32_t dataLen = static_cast<uint32_t>(sqlite3_column_bytes(m_pSelectStmt, 1));
      if (dataLen > len || buffer == nullptr) {
        MT_LOG_ERROR(cfgdb::kModule, "[CMtCfgSrvSqliteDB::GetKV]buffer too small, dwLen->%d, dwDataLen->%d\n",
                     static_cast<int>(len), static_cast<int>(dataLen));
      } else {
        std::memset(buffer, 0, len);
        std::memcpy(buffer, blob, dataLen);
        len = dataLen;
        result = 1;
      }
    }
  } else {
    MT_LOG_INFO(cfgdb::kModule, "[CMtCfgSrvSqliteDB::GetKV]not find the key %s\n", key.c_str());
  }
  m_nRet = sqlite3_reset(m_pSelectStmt);
  CheckResult();
  m_nRet = sqlite3_clear_bindings(m_pSelectStmt);
  CheckResult();
  return result;
}

int CMtCfgSrvSqliteDB::GetKV(const std::string& key, std::string& value) {
  return ReadKV(key, value) == ReadResult::kValue ? 1 : 0;
}

CMtCfgSrvSqliteDB::ReadResult CMtCfgSrvSqliteDB::ReadKV(const std::string& key, std::string& value) {
  value.clear();
  if (m_pSelectStmt == nullptr) return ReadResult::kFailed;
  ReadResult result = ReadResult::kFailed;
  m_nRet = sqlite3_bind_text(m_pSelectStmt, 1, key.c_str(), -1, SQLITE_STATIC);
  CheckResult();
  m_nRet = sqlite3_step(m_pSelectStmt);
  CheckResult();
  if (m_nRet == SQLITE_ROW) {
    const void* blob = sqlite3_column_blob(m_pSelectStmt, 1);
    if (blob == nullptr) {
      MT_LOG_INFO(cfgdb::kModule, "[CMtCfgSrvSqliteDB::GetKV]the key %s has no value!\n", key.c_str());
      result = ReadResult::kEmpty;
    } else {
      const int dataLen = sqlite3_column_bytes(m_pSelectStmt, 1);
      value.assign(static_cast<const char*>(blob), static_cast<size_t>(dataLen));
      result = ReadResult::kValue;
    }
  } else {
    MT_LOG_INFO(cfgdb::kModule, "[CMtCfgSrvSqliteDB::GetKV]not find the key %s\n", key.c_str());
    // Only a statement that ran to its end tells that there is no row.
    if (m_nRet == SQLITE_DONE) result = ReadResult::kAbsent;
  }
  m_nRet = sqlite3_reset(m_pSelectStmt);
  CheckResult();
  m_nRet = sqlite3_clear_bindings(m_pSelectStmt);
  CheckResult();
  return result;
}

int CMtCfgSrvSqliteDB::WriteKV(sqlite3_stmt* stmt, const std::string& key, const void* data, uint32_t len,
                               bool keyFirst) {
  if (stmt == nullptr) return 1;
  if (len > static_cast<uint32_t>(INT32_MAX)) return 1;
  bool bound = true;
  auto bindKey = [&] {
    m_nRet = sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_STATIC);
    CheckResult();
    bound = bound && m_nRet == SQLITE_OK;
  };
  auto bindValue = [&] {
    // A zero-length value is stored as an empty blob (read back as "no value").
    static const char kEmpty = 0;
    m_nRet = sqlite3_bind_blob(stmt, 2, data != nullptr ? data : &kEmpty, static_cast<int>(len), SQLITE_STATIC);
    CheckResult();
    bound = bound && m_nRet == SQLITE_OK;
  };
  if (keyFirst) {
    bindKey();
    bindValue();
  } else {
    bindValue();
    bindKey();
  }
  int step = SQLITE_MISUSE;
  if (bound) {
    step = sqlite3_step(stmt);
    m_nRet = step;
    CheckResult();
  }
  m_nRet = sqlite3_reset(stmt);
  CheckResult();
  m_nRet = sqlite3_clear_bindings(stmt);
  CheckResult();
  // The row is stored only when the statement ran to its end: a busy, read-
  // only or full database must not be reported as written.
  return step == SQLITE_DONE ? 0 : 1;
}

int CMtCfgSrvSqliteDB::SetKV(const std::string& key, const void* data, uint32_t len) {
  return WriteKV(m_pReplaceStmt, key, data, len, /*keyFirst=*/false);
}

int CMtCfgSrvSqliteDB::InsertKV(const std::string& key, const void* data, uint32_t len) {
  return WriteKV(m_pInsertStmt, key, data, len, /*keyFirst=*/true);
}

bool CMtCfgSrvSqliteDB::BeginBatch() {
  if (!ExecSql("BEGIN IMMEDIATE") || !cfgdb::IsOkCode(m_nRet)) {
    CheckResult();
    return false;
  }
  return true;
}

bool CMtCfgSrvSqliteDB::EndBatch() {
  if (m_pDb == nullptr || sqlite3_get_autocommit(m_pDb) != 0) return false;
  if (ExecSql("COMMIT") && cfgdb::IsOkCode(m_nRet)) return true;
  CheckResult();
  ExecSql("ROLLBACK");
  return false;
}

void CMtCfgSrvSqliteDB::DropTable() {
  if (!ExecSql(m_szDropSql)) return;
  CheckResult();
}

void CMtCfgSrvSqliteDB::Close() {
  for (sqlite3_stmt** stmt : {&m_pInsertStmt, &m_pSelectStmt, &m_pReplaceStmt}) {
    if (*stmt != nullptr) {
      sqlite3_finalize(*stmt);
      *stmt = nullptr;
    }
  }
  if (m_pDb != nullptr) {
    m_nRet = sqlite3_close(m_pDb);
    m_pDb = nullptr;
    CheckResult();
  }
  m_szErrMsg = nullptr;
  sqlite3_free(m_pExecErr);
  m_pExecErr = nullptr;
}

namespace {
namespace cfgcopy {

constexpr char kModule[] = "MDL_CFG";

// Copies what is left of in to out in 8192-byte blocks: 0 done, 1 a read or
// write failed (logged).
int CopyBlocks(std::FILE* in, std::FILE* out, const char* source, const char* destination) {
  char block[8192];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, in);
    if (got > 0 && std::fwrite(block, 1, got, out) != got) {
      MT_LOG_WARN(kModule, "writing new file %s is failed! \n", destination);
      return kCfgCopyWriteFailed;
    }
    if (got < sizeof block) {
      if (std::ferror(in) != 0) {
        MT_LOG_WARN(kModule, "reading file %s is failed! \n", source);
        return kCfgCopyWriteFailed;
      }
      return kCfgCopyOk;
    }
  }
}

// Flushes (and, when asked, syncs) and closes out; a copy cut short is never
// reported as done: a full disk shows at the flush or the close.
int FinishCopy(std::FILE* out, const char* destination, bool sync, int result) {
  if (std::fflush(out) != 0 && result == kCfgCopyOk) {
    MT_LOG_WARN(kModule, "writing new file %s is failed! \n", destination);
    result = kCfgCopyWriteFailed;
  }
  if (sync && result == kCfgCopyOk && ::fsync(::fileno(out)) != 0) {
    MT_LOG_WARN(kModule, "writing new file %s is failed! \n", destination);
    result = kCfgCopyWriteFailed;
  }
  if (std::fclose(out) != 0 && result == kCfgCopyOk) {
    MT_LOG_WARN(kModule, "writing new file %s is failed! \n", destination);
    result = kCfgCopyWriteFailed;
  }
  return result;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens the source of a copy into *in. Without a source: kCfgCopyNoSource and
// *in null. When the destination already is the source (its entry itself with
// destinationEntry, else the file it names): kCfgCopyOk and *in null, nothing
// to copy. Otherwise *in is open (the caller closes it).
int OpenCopySource(const char* source, const char* destination, bool destinationEntry, std::FILE** in) {
  *in = nullptr;
  if (source == nullptr || destination == nullptr) return kCfgCopyNoSource;
  std::FILE* file = std::fopen(source, "rbe");
  if (file == nullptr) {
    MT_LOG_WARN(kModule, "the file %s dose not exist! \n", source);
    return kCfgCopyNoSource;
  }
  struct stat srcStat {};
  struct stat dstStat {};
  const int found = destinationEntry ? ::lstat(destination, &dstStat) : ::stat(destination, &dstStat);
  if (::fstat(::fileno(file), &srcStat) == 0 && found == 0 && SameFile(srcStat, dstStat)) {
    std::fclose(file);
    return kCfgCopyOk;
  }
  *in = file;
  return kCfgCopyOk;
}

}  // namespace cfgcopy
}  // namespace

namespace {
std::atomic<void (*)(const char*)> g_stepHook{nullptr};
}  // namespace

void CfgSetStepHookForTest(void (*hook)(const char* step)) { g_stepHook.store(hook); }

void CfgStepForTest(const char* step) {
  if (void (*hook)(const char*) = g_stepHook.load()) hook(step);
}

int CfgCopyFile(const char* source, const char* destination) {
  using namespace cfgcopy;
  // A copy onto the source itself (the same file under any name) would
  // truncate it before reading it: the destination already holds the bytes.
  std::FILE* in = nullptr;
  if (const int opened = OpenCopySource(source, destination, /*destinationEntry=*/false, &in); in == nullptr) {
    return opened;
  }
  // A new copy is private to the owner from its first byte; an existing
  // destination keeps its own rights.
  const int fd = ::open(destination, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (out == nullptr) {
    if (fd >= 0) ::close(fd);
    std::fclose(in);
    MT_LOG_WARN(kModule, "build new file %s is failed! \n", destination);
    return kCfgCopyNoDest;
  }
  const int result = CopyBlocks(in, out, source, destination);
  std::fclose(in);
  return FinishCopy(out, destination, /*sync=*/false, result);
}

int CfgReplaceFile(const char* source, const char* destination) {
  using namespace cfgcopy;
  // The destination entry itself (not what a link points to) being the
  // source: replacing it would take the open database's name away from it,
  // and it holds the bytes already.
  std::FILE* in = nullptr;
  if (const int opened = OpenCopySource(source, destination, /*destinationEntry=*/true, &in); in == nullptr) {
    return opened;
  }
  // A new file of our own beside the destination (same file system, so the
  // rename is atomic), created 0600 whatever the destination's mode was.
  std::string temp = std::string(destination) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (out == nullptr) {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(temp.c_str());
    }
    std::fclose(in);
    MT_LOG_WARN(kModule, "build new file %s is failed! \n", destination);
    return kCfgCopyNoDest;
  }
  int result = CopyBlocks(in, out, source, destination);
  std::fclose(in);
  result = FinishCopy(out, destination, /*sync=*/true, result);
  if (result != kCfgCopyOk) {
    ::unlink(temp.c_str());
    return result;
  }
  CfgStepForTest("copied");
  if (::rename(temp.c_str(), destination) != 0) {
    MT_LOG_WARN(kModule, "build new file %s is failed! \n", destination);
    ::unlink(temp.c_str());
    return kCfgCopyNoDest;
  }
  return kCfgCopyOk;
}
