#pragma once
// Key/value store of the configuration service over one SQLite file.
//
// One object owns one connection: it opens a file, makes sure the key/value
// table exists (column k: the key text, primary key; column v: the value
// bytes), prepares its statements once and then reads and writes values by
// key. It knows nothing of configuration records: a key is a text and a
// value a byte string. Keys and values only ever travel as bound statement
// parameters; the table name comes from our own code, never from outside.
//
// A database file this class creates is readable and writable by the owner
// only (0600); SQLite gives its journal the rights of the database file.
//
// Not thread-safe: the service uses its stores from one task at a time.
// No operation throws. Every SQLite failure is logged under "MDL_CFG".

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

class CMtCfgSrvSqliteDB {
 public:
  // Why the last OpenDBByPath failed.
  enum class OpenFailure {
    kNone,         // the last opening succeeded (or none was tried)
    kNoPath,       // a null path
    kDamaged,      // the file is not a database SQLite can read (damaged, or
                   // some other kind of file): moving it aside is safe
    kUnavailable,  // a lock held by someone else, no access right, a missing
                   // directory, out of memory...: the file itself may be a
                   // good database and must be left where it is
  };

  // tableName: kept by pointer (not copied), must outlive the object. The
  // five statement texts are formatted at once, each cut at 127 characters.
  explicit CMtCfgSrvSqliteDB(const char* tableName);
  ~CMtCfgSrvSqliteDB();  // Close()
  CMtCfgSrvSqliteDB(const CMtCfgSrvSqliteDB&) = delete;
  CMtCfgSrvSqliteDB& operator=(const CMtCfgSrvSqliteDB&) = delete;

  // Closes what is open, then opens (creating it 0600 when missing) the file,
  // sets 4096-byte pages and full synchronous writes, creates the table when
  // it does not exist and prepares the statements. 1 when open, else 0;
  // LastOpenFailure() then tells whether the file looked damaged.
  int OpenDBByPath(const char* path);
  // Closes what is open, then opens an existing file for reading only: no
  // file, table or setting is created or changed, whatever the file holds.
  // Only GetKV works on such a store. 1 when open, else 0.
  int OpenDBReadOnly(const char* path);
  OpenFailure LastOpenFailure() const { return m_emOpenFailure; }
  // After a failed opening: true only when the file is really damaged.
  bool LastOpenFoundCorrupt() const { return m_emOpenFailure == OpenFailure::kDamaged; }
  bool IsOpen() const { return m_pDb != nullptr; }

  // Reads the key's value into buffer. len: in, the buffer's size; out, the
  // value's length. 1 when copied (the buffer is zeroed over its whole size
  // first). 0 otherwise: no row or nothing open (len untouched), a NULL or
  // empty value (len set to 0), a value longer than the buffer (len
  // untouched; use the overload below to read values of any length).
  int GetKV(const std::string& key, void* buffer, uint32_t& len);
  // Reads the key's whole value, whatever its length. 1 when the key has a
  // non-empty value; 0 otherwise (value cleared).
  int GetKV(const std::string& key, std::string& value);

  // What a whole-value read found.
  enum class ReadResult {
    kValue,   // a non-empty value
    kEmpty,   // a row whose value is NULL or empty
    kAbsent,  // no row for the key
    kFailed,  // nothing open, or the read itself failed
  };
  // Reads the key's whole value, whatever its length; the value is cleared
  // unless the result is kValue.
  ReadResult ReadKV(const std::string& key, std::string& value);

  // Inserts or replaces the key's row. 0 when the row is stored; 1 when it
  // is not: nothing open, or the write failed (locked, read-only file, full
  // disk...). A failed write is never reported as stored.
  [[nodiscard]] int SetKV(const std::string& key, const void* data, uint32_t len);
  // The same operation under the name the instance uses.
  [[nodiscard]] int UpdateKV(const std::string& key, const void* data, uint32_t len) { return SetKV(key, data, len); }
  // Inserts a new row; an existing key fails (1).
  [[nodiscard]] int InsertKV(const std::string& key, const void* data, uint32_t len);

  // Groups the writes that follow into one transaction, so that a run of
  // writes costs one synchronous commit instead of one each. BeginBatch is
  // false when no transaction could be opened (the writes then commit one by
  // one, as without it). EndBatch commits; what cannot be committed is rolled
  // back and the result is false.
  bool BeginBatch();
  bool EndBatch();

  void DropTable();
  // Releases the statements and the connection; nothing when closed.
  void Close();

  // The five statement texts, as formatted at construction.
  const char* CreateSql() const { return m_szCreateSql; }
  const char* DropSql() const { return m_szDropSql; }
  const char* InsertSql() const { return m_szInsertSql; }
  const char* SelectSql() const { return m_szSelectSql; }
  const char* ReplaceSql() const { return m_szReplaceSql; }

 private:
  static constexpr int kSqlLen = 128;

  bool SetPragma();
  void CreateTable();
  bool ExecSql(const char* sql);
  void PrepareStmt(const char* sql, sqlite3_stmt** stmt);
  int WriteKV(sqlite3_stmt* stmt, const std::string& key, const void* data, uint32_t len, bool keyFirst);
  void CheckResult() const;
  void ClassifyOpenFailure(int code);

  sqlite3* m_pDb = nullptr;
  int m_nRet = 0;
  const char* m_szErrMsg = nullptr;  // last exec error text (owned while set) or parse end
  const char* m_pszCurSql = nullptr;
  sqlite3_stmt* m_pInsertStmt = nullptr;
  sqlite3_stmt* m_pSelectStmt = nullptr;
  sqlite3_stmt* m_pReplaceStmt = nullptr;
  [[maybe_unused]] const char* m_pszTableName = nullptr;
  char m_szCreateSql[kSqlLen] = {};
  char m_szDropSql[kSqlLen] = {};
  char m_szInsertSql[kSqlLen] = {};
  char m_szSelectSql[kSqlLen] = {};
  char m_szReplaceSql[kSqlLen] = {};
  char* m_pExecErr = nullptr;  // sqlite3_malloc'ed error text of the last exec
  OpenFailure m_emOpenFailure = OpenFailure::kNone;
};

// Result codes of CfgCopyFile (the import and export replies carry them).
enum : int {
  kCfgCopyOk = 0,           // done
  kCfgCopyWriteFailed = 1,  // a read or write failed part way
  kCfgCopyNoSource = 2,     // the source cannot be opened
  kCfgCopyNoDest = 3,       // the destination cannot be created
};

// Copies a file byte for byte (8192-byte blocks). A destination that does
// not exist is created readable and writable by the owner only (0600); an
// existing one is truncated and keeps its mode. Failures are logged (warn)
// with the path. A failed read, write, flush or close gives 1, never 0. A
// destination that is the source itself (same file) is left as it is: 0.
[[nodiscard]] int CfgCopyFile(const char* source, const char* destination);

// Copies a file into a new file beside the destination, readable and
// writable by the owner only (0600), and renames it over the destination:
// whatever lay there before (a file of any mode, a symbolic link) is
// replaced, and the target of a link is never written. A failure leaves the
// destination as it was and no partial copy behind. Results as CfgCopyFile
// (3 also when the copy cannot take the destination's place); a destination
// that is the source itself (same directory entry or hard link) is left as
// it is: 0.
[[nodiscard]] int CfgReplaceFile(const char* source, const char* destination);

// Tests: a function called at each step of a file replacement that a kill
// may fall between ("copied": the new file lies whole beside the
// destination, before the rename; "replaced": an import's replacement is
// done, before it goes on: the database import opens the database again, both
// answer). Null: none (the default).
void CfgSetStepHookForTest(void (*hook)(const char* step));
void CfgStepForTest(const char* step);
