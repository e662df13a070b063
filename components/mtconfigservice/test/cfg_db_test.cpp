// The configuration database on real SQLite files, checked with the sqlite3
// command-line tool as a second, independent reader and writer.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cfg_db.h"
#include "cfg_test_util.h"
#include "mtlog/mtlog.h"

namespace {

namespace fs = std::filesystem;

// Quotes a text for the shell.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Runs one SQL text through the sqlite3 tool and returns what it printed.
std::string Sql(const std::string& db, const std::string& sql) {
  const std::string cmd = "sqlite3 -batch " + Quote(db) + " " + Quote(sql) + " 2>&1";
  std::FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return "<popen failed>";
  std::string out;
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

uint32_t ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0xFFFFFFFF;
  return st.st_mode & 0777;
}

// A second connection held open by the sqlite3 tool: it takes an exclusive
// lock on the database until it is told to commit.
class LockingPeer {
 public:
  LockingPeer(const std::string& db, const std::string& outFile) : out_(outFile) {
    const std::string cmd = "sqlite3 -batch " + Quote(db) + " > " + Quote(outFile) + " 2>&1";
    pipe_ = popen(cmd.c_str(), "w");
  }
  ~LockingPeer() { Release(); }
  // Sends the statements and waits (at most 10 s) until the tool confirms.
  bool Lock() {
    if (pipe_ == nullptr) return false;
    std::fputs("BEGIN EXCLUSIVE;\nSELECT 'locked';\n", pipe_);
    std::fflush(pipe_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(out_);
      std::stringstream text;
      text << in.rdbuf();
      if (text.str().find("locked") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void Release() {
    if (pipe_ == nullptr) return;
    std::fputs("COMMIT;\n.quit\n", pipe_);
    pclose(pipe_);
    pipe_ = nullptr;
  }

 private:
  std::string out_;
  std::FILE* pipe_ = nullptr;
};

class CfgDb : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (fs::path(dir_.path()) / name).string(); }
  cfg_test::TempDir dir_;
};

TEST_F(CfgDb, StatementTextsCarryTheTableName) {
  CMtCfgSrvSqliteDB db("mtcfg");
  EXPECT_STREQ(db.CreateSql(), "CREATE TABLE IF NOT EXISTS mtcfg(k VARCHAR PRIMARY KEY UNIQUE, v BLOB);");
  EXPECT_STREQ(db.DropSql(), "DROP TABLE mtcfg;");
  EXPECT_STREQ(db.InsertSql(), "INSERT INTO mtcfg VALUES(?, ?);");
  EXPECT_STREQ(db.SelectSql(), "SELECT * FROM mtcfg WHERE k = ?;");
  EXPECT_STREQ(db.ReplaceSql(), "REPLACE INTO mtcfg VALUES(?, ?);");

  const std::string longName(150, 't');
  CMtCfgSrvSqliteDB longDb(longName.c_str());
  EXPECT_EQ(std::strlen(longDb.CreateSql()), 127u);
  EXPECT_EQ(std::string(longDb.CreateSql()), ("CREATE TABLE IF NOT EXISTS " + longName).substr(0, 127));
}

TEST_F(CfgDb, OpeningANewPathCreatesAPrivateFileWithTheTable) {
  const std::string path = Path("mtcfg.db");
  CMtCfgSrvSqliteDB db("mtcfg");
  ASSERT_EQ(db.OpenDBByPath(path.c_str()), 1);
  EXPECT_TRUE(db.IsOpen());
  EXPECT_EQ(db.LastOpenFailure(), CMtCfgSrvSqliteDB::OpenFailure::kNone);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(Sql(path, "PRAGMA page_size;"), "4096");
  EXPECT_EQ(Sql(path, ".schema mtcfg"), "CREATE TABLE mtcfg(k VARCHAR PRIMARY KEY UNIQUE, v BLOB);");
  EXPECT_EQ(Sql(path, "SELECT count(*) FROM mtcfg;"), "0");

  // A second opening meets the table (the create step fails and is ignored).
  ASSERT_EQ(db.SetKV("emMt_Cfg_H323", "\x08\x01", 2), 0);
  ASSERT_EQ(db.OpenDBByPath(path.c_str()), 1);
  std::string value;
  EXPECT_EQ(db.GetKV("emMt_Cfg_H323", value), 1);
  EXPECT_EQ(value, std::string("\x08\x01", 2));
  // Journals of our writes never outlive the write, and the file stays private.
  EXPECT_FALSE(fs::exists(path + "-journal"));
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(CfgDb, ValuesRoundTripWithTheSqliteTool) {
  const std::string path = Path("mtcfg.db");
  CMtCfgSrvSqliteDB db("mtcfg");
  ASSERT_EQ(db.OpenDBByPath(path.c_str()), 1);
  using std::string_literals::operator""s;
  const std::string bytes = "\x00\x01\xFF'; DROP TABLE mtcfg; --"s;  // leading NUL kept, nothing read past the end
  ASSERT_EQ(bytes.size(), 26u);
  const std::string key = "emMt_Cfg_IPQoS' OR '1'='1";
  ASSERT_EQ(db.SetKV(key, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
  // Stored as given: the quotes and the SQL inside key and value are data.
  EXPECT_EQ(Sql(path, "SELECT count(*) FROM mtcfg;"), "1");
  EXPECT_EQ(Sql(path, "SELECT hex(v) FROM mtcfg WHERE k = '" + std::string("emMt_Cfg_IPQoS'' OR ''1''=''1") + "';"),
            Hex(bytes));

  // A row written by the tool reads back byte for byte.
  ASSERT_EQ(Sql(path, "INSERT INTO mtcfg VALUES('emMt_Cfg_MTU', X'08DC0B');"), "");
  uint8_t buffer[16];
  uint32_t len = sizeof buffer;
  ASSERT_EQ(db.GetKV("emMt_Cfg_MTU", buffer, len), 1);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), len), std::string("\x08\xDC\x0B"));
  for (uint32_t i = len; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0) << i;  // zeroed behind the value
}

TEST_F(CfgDb, ReadsByBufferSize) {
  const std::string path = Path("mtcfg.db");
  CMtCfgSrvSqliteDB db("mtcfg");
  ASSERT_EQ(db.OpenDBByPath(path.c_str()), 1);
  const std::string value8192(8192, 'a');
  const std::string value8193(8193, 'b');
  ASSERT_EQ(db.SetKV("exact", value8192.data(), 8192), 0);
  ASSERT_EQ(db.SetKV("longer", value8193.data(), 8193), 0);
  ASSERT_EQ(db.SetKV("empty", "", 0), 0);

  struct Case {
    const char* key;
    int result;
    uint32_t lenAfter;
  };
  const Case cases[] = {
      {"exact", 1, 8192},    // exactly as long as the buffer
      {"longer", 0, 8192},   // one byte longer: refused, length untouched
      {"empty", 0, 0},       // a stored empty value reads as "no value"
      {"absent", 0, 8192},   // no row: length untouched
  };
  std::vector<uint8_t> buffer(8192);
  for (const Case& c : cases) {
    uint32_t len = 8192;
    EXPECT_EQ(db.GetKV(c.key, buffer.data(), len), c.result) << c.key;
    EXPECT_EQ(len, c.lenAfter) << c.key;
  }
  // The whole-value read takes any length, so a long value is not lost.
  std::string value;
  EXPECT_EQ(db.GetKV("longer", value), 1);
  EXPECT_EQ(value, value8193);
  EXPECT_EQ(db.GetKV("empty", value), 0);
  EXPECT_EQ(db.GetKV("absent", value), 0);
  EXPECT_TRUE(value.empty());
}

// The whole-value read tells a row holding no value from a missing row, and
// both from a store it cannot read.
TEST_F(CfgDb, ReadTellsAnEmptyRowFromAMissingOne) {
  using Read = CMtCfgSrvSqliteDB::ReadResult;
  const std::string path = Path("mtcfg.db");
  CMtCfgSrvSqliteDB db("mtcfg");
  std::string value = "stale";
  EXPECT_EQ(db.ReadKV("k", value), Read::kFailed);  // nothing open
  EXPECT_TRUE(value.empty());

  ASSERT_EQ(db.OpenDBByPath(path.c_str()), 1);
  ASSERT_EQ(db.SetKV("value", "ab", 2), 0);
  ASSERT_EQ(db.SetKV("empty", "", 0), 0);
  ASSERT_EQ(Sql(path, "INSERT INTO mtcfg VALUES('null', NULL);"), "");
  struct Case {
    const char* key;
    Read result;
    const char* value;
  };
  const Case cases[] = {
      {"value", Read::kValue, "ab"},
      {"empty", Read::kEmpty, ""},
      {"null", Read::kEmpty, ""},
      {"absent", Read::kAbsent, ""},
  };
  for (const Case& c : cases) {
    value = "stale";
    EXPECT_EQ(db.ReadKV(c.key, value), c.result) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
  db.Close();
  EXPECT_EQ(db.ReadKV("value", value), Read::kFailed);
}

// A file opened for reading only keeps its bytes, whatever it holds, and
// nothing is made beside it.
TEST_F(CfgDb, ReadOnlyOpeningChangesNothing) {
  const std::string ours = Path("ours/mtcfg.db");
  const std::string oddName = Path("odd ?#%41 dir/mtcfg.db");  // characters that mean something in a URI
  for (const std::string& path : {ours, oddName}) {
    fs::create_directory(fs::path(path).parent_path());
    CMtCfgSrvSqliteDB writer("mtcfg");
    ASSERT_EQ(writer.OpenDBByPath(path.c_str()), 1);
    ASSERT_EQ(writer.SetKV("emMt_Cfg_MtModel", "\x08\x01", 2), 0);
  }
  // A database in write-ahead-log mode: a reader would normally make its
  // shared-memory and log files beside it.
  fs::create_directory(Path("wal"));
  ASSERT_EQ(Sql(Path("wal/import.db"),
                "PRAGMA journal_mode=WAL; CREATE TABLE mtcfg(k VARCHAR PRIMARY KEY UNIQUE, v BLOB);"
                "INSERT INTO mtcfg VALUES('emMt_Cfg_MtModel', X'0801');"),
            "wal");
  fs::create_directory(Path("empty"));
  std::ofstream(Path("empty/import.db")).close();
  fs::create_directory(Path("foreign"));
  ASSERT_EQ(Sql(Path("foreign/import.db"), "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('x');"), "");
  fs::create_directory(Path("text"));
  {
    std::ofstream out(Path("text/import.db"), std::ios::binary);
    out << std::string(5000, 'n');
  }

  struct Case {
    std::string path;
    int model;  // GetKV of the model key: 1 read, 0 not
  };
  const Case cases[] = {{ours, 1},
                        {oddName, 1},
                        {Path("wal/import.db"), 1},
                        {Path("empty/import.db"), 0},
                        {Path("foreign/import.db"), 0},
                        {Path("text/import.db"), 0}};
  CMtCfgSrvSqliteDB db("mtcfg");
  for (const Case& c : cases) {
    std::ifstream in(c.path, std::ios::binary);
    std::stringstream before;
    before << in.rdbuf();
    in.close();

    ASSERT_EQ(db.OpenDBReadOnly(c.path.c_str()), 1) << c.path;
    uint8_t buf[16];
    uint32_t len = sizeof buf;
    EXPECT_EQ(db.GetKV("emMt_Cfg_MtModel", buf, len), c.model) << c.path;
    EXPECT_EQ(db.SetKV("emMt_Cfg_MtModel", "\x08\x02", 2), 1) << c.path;  // never written
    db.Close();

    std::ifstream again(c.path, std::ios::binary);
    std::stringstream after;
    after << again.rdbuf();
    EXPECT_TRUE(after.str() == before.str()) << c.path << ": the file changed";
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(fs::path(c.path).parent_path())) ++entries;
    EXPECT_EQ(entries, 1u) << c.path;
  }
  EXPECT_EQ(Sql(Path("foreign/import.db"), ".tables"), "notes");

  // A missing file is not created.
  EXPECT_EQ(db.OpenDBReadOnly(Path("missing.db").c_str()), 0);
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(fs::exists(Path("missing.db")));
  EXPECT_EQ(db.OpenDBReadOnly(nullptr), 0);
  EXPECT_EQ(db.OpenDBReadOnly(""), 0);
}

TEST_F(CfgDb, KeysOfAnyFormAndReplacement) {
  const std::string path = Path("mtcfg.db");
  CMtCfgSrvSqliteDB db("mtcfg");
  ASSERT_EQ(db.OpenDBByPath(path.c_str()), 1);
  const std::string longKey(100, 'k');
  const std::string spaced = "a key with spaces";
  ASSERT_EQ(db.SetKV(longKey, "1", 1), 0);
  ASSERT_EQ(db.SetKV(spaced, "2", 1), 0);
  std::string value;
  EXPECT_EQ(db.GetKV(longKey, value), 1);
  EXPECT_EQ(value, "1");
  EXPECT_EQ(db.GetKV(spaced, value), 1);
  EXPECT_EQ(value, "2");

  // The key text ends at its first NUL.
  ASSERT_EQ(db.SetKV(std::string("cut\0tail", 8), "3", 1), 0);
  EXPECT_EQ(Sql(path, "SELECT v FROM mtcfg WHERE k = 'cut';"), "3");

  // A second write replaces the row.
  ASSERT_EQ(db.SetKV(spaced, "second", 6), 0);
  EXPECT_EQ(Sql(path, "SELECT count(*), v FROM mtcfg WHERE k = 'a key with spaces';"), "1|second");

  // Insert refuses an existing key and adds a new one.
  EXPECT_NE(db.InsertKV(spaced, "x", 1), 0);
  EXPECT_EQ(db.InsertKV("fresh", "y", 1), 0);
  EXPECT_EQ(Sql(path, "SELECT v FROM mtcfg WHERE k IN ('a key with spaces', 'fresh') ORDER BY k;"), "second\ny");

  db.DropTable();
  EXPECT_EQ(Sql(path, "SELECT count(*) FROM sqlite_master WHERE name = 'mtcfg';"), "0");
}

TEST_F(CfgDb, ClosedStoreRefusesQuietly) {
  CMtCfgSrvSqliteDB db("mtcfg");
  uint8_t buffer[4];
  uint32_t len = sizeof buffer;
  EXPECT_EQ(db.GetKV("k", buffer, len), 0);
  EXPECT_EQ(len, 4u);
  EXPECT_EQ(db.SetKV("k", "v", 1), 1);
  db.Close();
  db.Close();
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(db.OpenDBByPath(nullptr), 0);
  EXPECT_EQ(db.LastOpenFailure(), CMtCfgSrvSqliteDB::OpenFailure::kNoPath);

  // Closing an open store ends reads and writes.
  const std::string path = Path("mtcfg.db");
  ASSERT_EQ(db.OpenDBByPath(path.c_str()), 1);
  db.Close();
  EXPECT_EQ(db.SetKV("k", "v", 1), 1);
  EXPECT_EQ(Sql(path, "SELECT count(*) FROM mtcfg;"), "0");
}

// A write that does not reach the file is reported as not stored.
TEST_F(CfgDb, FailedWriteIsReportedAsNotStored) {
  const std::string path = Path("mtcfg.db");
  CMtCfgSrvSqliteDB db("mtcfg");
  ASSERT_EQ(db.OpenDBByPath(path.c_str()), 1);
  ASSERT_EQ(db.SetKV("emMt_Cfg_Aec", "old", 3), 0);

  LockingPeer peer(path, Path("peer.out"));
  ASSERT_TRUE(peer.Lock());
  EXPECT_EQ(db.SetKV("emMt_Cfg_Aec", "new", 3), 1);
  peer.Release();

  EXPECT_EQ(Sql(path, "SELECT v FROM mtcfg WHERE k = 'emMt_Cfg_Aec';"), "old");
  // Once the lock is gone the store writes again.
  EXPECT_EQ(db.SetKV("emMt_Cfg_Aec", "new", 3), 0);
  EXPECT_EQ(Sql(path, "SELECT v FROM mtcfg WHERE k = 'emMt_Cfg_Aec';"), "new");
}

// Only a file SQLite reads as damaged counts as damaged; a lock or a path
// that cannot be opened leave the file's content in doubt.
TEST_F(CfgDb, OpenFailuresTellDamageFromUnavailability) {
  CMtCfgSrvSqliteDB db("mtcfg");

  const std::string garbage = Path("garbage.db");
  {
    std::ofstream out(garbage, std::ios::binary);
    for (int i = 0; i < 5000; ++i) out.put(static_cast<char>((i * 7919) & 0xFF));
  }
  EXPECT_EQ(db.OpenDBByPath(garbage.c_str()), 0);
  EXPECT_EQ(db.LastOpenFailure(), CMtCfgSrvSqliteDB::OpenFailure::kDamaged);
  EXPECT_TRUE(db.LastOpenFoundCorrupt());
  EXPECT_FALSE(db.IsOpen());

  const std::string headerOnly = Path("header.db");
  {
    std::ofstream out(headerOnly, std::ios::binary);
    out << std::string("SQLite format 3\0", 16) << std::string(200, 'x') << std::string(8192, '\0');
  }
  EXPECT_EQ(db.OpenDBByPath(headerOnly.c_str()), 0);
  EXPECT_TRUE(db.LastOpenFoundCorrupt());

  // A good database locked by another connection.
  const std::string good = Path("good.db");
  ASSERT_EQ(db.OpenDBByPath(good.c_str()), 1);
  ASSERT_EQ(db.SetKV("emMt_Cfg_MtModel", "\x08\x10", 2), 0);
  db.Close();
  {
    LockingPeer peer(good, Path("peer.out"));
    ASSERT_TRUE(peer.Lock());
    EXPECT_EQ(db.OpenDBByPath(good.c_str()), 0);
    EXPECT_EQ(db.LastOpenFailure(), CMtCfgSrvSqliteDB::OpenFailure::kUnavailable);
    EXPECT_FALSE(db.LastOpenFoundCorrupt());
  }
  ASSERT_EQ(db.OpenDBByPath(good.c_str()), 1);
  std::string value;
  EXPECT_EQ(db.GetKV("emMt_Cfg_MtModel", value), 1);

  // A directory where the file should be, and a missing directory.
  const std::string dir = Path("adir");
  fs::create_directory(dir);
  EXPECT_EQ(db.OpenDBByPath(dir.c_str()), 0);
  EXPECT_EQ(db.LastOpenFailure(), CMtCfgSrvSqliteDB::OpenFailure::kUnavailable);
  const std::string missing = Path("no/such/dir/mtcfg.db");
  EXPECT_EQ(db.OpenDBByPath(missing.c_str()), 0);
  EXPECT_EQ(db.LastOpenFailure(), CMtCfgSrvSqliteDB::OpenFailure::kUnavailable);
  EXPECT_FALSE(fs::exists(missing));
}

// ---- file copies ----------------------------------------------------------------------

TEST_F(CfgDb, CopyMakesAPrivateIdenticalFile) {
  const std::string src = Path("src.bin");
  std::string content;
  for (int i = 0; i < 3 * 8192 + 17; ++i) content += static_cast<char>(i * 31);
  {
    std::ofstream out(src, std::ios::binary);
    out << content;
  }
  const std::string dst = Path("copy.bin");
  ASSERT_EQ(CfgCopyFile(src.c_str(), dst.c_str()), kCfgCopyOk);
  EXPECT_EQ(ModeOf(dst), 0600u);
  std::ifstream in(dst, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), content);

  // An existing destination is truncated and keeps its own mode.
  const std::string existing = Path("existing.bin");
  {
    std::ofstream out(existing, std::ios::binary);
    out << std::string(100000, 'z');
  }
  ::chmod(existing.c_str(), 0640);
  ASSERT_EQ(CfgCopyFile(src.c_str(), existing.c_str()), kCfgCopyOk);
  EXPECT_EQ(fs::file_size(existing), content.size());
  EXPECT_EQ(ModeOf(existing), 0640u);

  // An empty source gives an empty copy.
  const std::string empty = Path("empty.bin");
  std::ofstream(empty).close();
  ASSERT_EQ(CfgCopyFile(empty.c_str(), Path("empty.copy").c_str()), kCfgCopyOk);
  EXPECT_EQ(fs::file_size(Path("empty.copy")), 0u);
}

TEST_F(CfgDb, CopyFailuresHaveTheirCodes) {
  const std::string src = Path("src.bin");
  {
    std::ofstream out(src, std::ios::binary);
    out << std::string(20000, 'q');
  }
  EXPECT_EQ(CfgCopyFile(Path("absent").c_str(), Path("x").c_str()), kCfgCopyNoSource);
  EXPECT_FALSE(fs::exists(Path("x")));
  EXPECT_EQ(CfgCopyFile(src.c_str(), Path("no/dir/x").c_str()), kCfgCopyNoDest);
  // A device that refuses every write: the failure shows, never a success.
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(CfgCopyFile(src.c_str(), "/dev/full"), kCfgCopyWriteFailed);
  }
}

// The replacing copy is a new owner-only file put in the destination's
// place; on failure the destination stays and nothing is left behind.
TEST_F(CfgDb, ReplacingCopyTakesTheDestinationsPlace) {
  const std::string src = Path("src.bin");
  std::string content;
  for (int i = 0; i < 2 * 8192 + 5; ++i) content += static_cast<char>(i * 13);
  {
    std::ofstream out(src, std::ios::binary);
    out << content;
  }
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string out = Path("out");
  fs::create_directory(out);

  // New, over a 0644 file, over a link (its target untouched).
  const std::string fresh = out + "/fresh.bin";
  const std::string wide = out + "/wide.bin";
  const std::string link = out + "/link.bin";
  const std::string target = Path("target.bin");
  {
    std::ofstream(wide, std::ios::binary) << std::string(100000, 'w');
    std::ofstream(target, std::ios::binary) << "target";
  }
  ::chmod(wide.c_str(), 0644);
  ::chmod(target.c_str(), 0644);
  fs::create_symlink(target, link);
  for (const std::string& dest : {fresh, wide, link}) {
    ASSERT_EQ(CfgReplaceFile(src.c_str(), dest.c_str()), kCfgCopyOk) << dest;
    EXPECT_FALSE(fs::is_symlink(dest)) << dest;
    EXPECT_EQ(ModeOf(dest), 0600u) << dest;
    EXPECT_EQ(read(dest), content) << dest;
  }
  EXPECT_EQ(read(target), "target");
  EXPECT_EQ(ModeOf(target), 0644u);

  // Failures: no source, no directory, a directory in the destination's place.
  const std::string dirDest = out + "/adir";
  fs::create_directory(dirDest);
  EXPECT_EQ(CfgReplaceFile(Path("absent").c_str(), wide.c_str()), kCfgCopyNoSource);
  EXPECT_EQ(CfgReplaceFile(src.c_str(), Path("no/dir/x").c_str()), kCfgCopyNoDest);
  EXPECT_EQ(CfgReplaceFile(src.c_str(), dirDest.c_str()), kCfgCopyNoDest);
  EXPECT_TRUE(fs::is_directory(dirDest));
  EXPECT_EQ(read(wide), content);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++entries;
  EXPECT_EQ(entries, 4u);  // fresh, wide, link, adir: no partial copy left

  // The source itself under another spelling stays the very same file, so an
  // open database keeps its name.
  const std::string dbPath = Path("mtcfg.db");
  CMtCfgSrvSqliteDB db("mtcfg");
  ASSERT_EQ(db.OpenDBByPath(dbPath.c_str()), 1);
  ASSERT_EQ(db.SetKV("emMt_Cfg_MtModel", "\x08\x10", 2), 0);
  struct stat before {};
  ASSERT_EQ(::stat(dbPath.c_str(), &before), 0);
  EXPECT_EQ(CfgReplaceFile(dbPath.c_str(), (dir_.path() + "/./mtcfg.db").c_str()), kCfgCopyOk);
  struct stat after {};
  ASSERT_EQ(::stat(dbPath.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(db.SetKV("emMt_Cfg_MtModel", "\x08\x11", 2), 0);
  EXPECT_EQ(Sql(dbPath, "SELECT hex(v) FROM mtcfg;"), "0811");
}

// The live database file can be copied while it is open, and the copy is a
// database the tool reads.
TEST_F(CfgDb, OpenDatabaseCopiesAsADatabase) {
  const std::string path = Path("mtcfg.db");
  CMtCfgSrvSqliteDB db("mtcfg");
  ASSERT_EQ(db.OpenDBByPath(path.c_str()), 1);
  ASSERT_EQ(db.SetKV("emMt_Cfg_MtModel", "\x08\x10", 2), 0);
  const std::string copy = Path("export.db");
  ASSERT_EQ(CfgCopyFile(path.c_str(), copy.c_str()), kCfgCopyOk);
  EXPECT_EQ(ModeOf(copy), 0600u);
  EXPECT_EQ(Sql(copy, "SELECT k, hex(v) FROM mtcfg;"), "emMt_Cfg_MtModel|0810");

  // An export onto the live file itself (under another spelling) leaves it whole.
  const std::string sameFile = dir_.path() + "/./mtcfg.db";
  EXPECT_EQ(CfgCopyFile(path.c_str(), sameFile.c_str()), kCfgCopyOk);
  EXPECT_EQ(Sql(path, "SELECT k, hex(v) FROM mtcfg;"), "emMt_Cfg_MtModel|0810");
  EXPECT_EQ(db.SetKV("emMt_Cfg_MtModel", "\x08\x11", 2), 0);
}

// The log lines of the store, read from the log file of the logging client.
TEST_F(CfgDb, LogsWhatTheStoreMeets) {
  using cfg_test::LogSince;
  auto logSize = cfg_test::LogSize;
  auto logged = cfg_test::Logged;

  const std::string path = Path("mtcfg.db");
  CMtCfgSrvSqliteDB db("mtcfg");
  uintmax_t mark = logSize();
  ASSERT_EQ(db.OpenDBByPath(path.c_str()), 1);
  EXPECT_TRUE(logged(mark, "CMtCfgSrvSqliteDB::OpenDBByPath writeable"));

  mark = logSize();
  ASSERT_EQ(db.OpenDBByPath(path.c_str()), 1);  // the table exists: kept, and no error
  MT_LOG_WARN("MDL_CFG", "reopen-marker\n");
  ASSERT_TRUE(logged(mark, "reopen-marker"));
  EXPECT_EQ(cfg_test::LogSince(mark).find("already exists"), std::string::npos);
  EXPECT_EQ(cfg_test::LogSince(mark).find(" ERROR "), std::string::npos) << cfg_test::LogSince(mark);

  ASSERT_EQ(db.SetKV("two", "ab", 2), 0);
  ASSERT_EQ(db.SetKV("empty", "", 0), 0);
  mark = logSize();
  uint8_t buf[1];
  uint32_t len = sizeof buf;
  EXPECT_EQ(db.GetKV("absent", buf, len), 0);
  EXPECT_EQ(db.GetKV("two", buf, len), 0);
  EXPECT_EQ(db.GetKV("empty", buf, len), 0);
  EXPECT_TRUE(logged(mark, "[CMtCfgSrvSqliteDB::GetKV]not find the key absent"));
  EXPECT_TRUE(logged(mark, "[CMtCfgSrvSqliteDB::GetKV]buffer too small, dwLen->1, dwDataLen->2"));
  EXPECT_TRUE(logged(mark, "[CMtCfgSrvSqliteDB::GetKV]the key empty has no value!"));

  mark = logSize();
  EXPECT_EQ(db.OpenDBByPath(Path("no/dir/mtcfg.db").c_str()), 0);
  EXPECT_TRUE(logged(mark, "CMtCfgSrvSqliteDB::OpenDBByPath readonly"));
  EXPECT_TRUE(logged(mark, "[CMtCfgSrvSqliteDB::OpenDBByPath]Init failed!"));

  // A closed store refuses without a word (the marker line comes right after).
  mark = logSize();
  len = sizeof buf;
  EXPECT_EQ(db.GetKV("two", buf, len), 0);
  EXPECT_EQ(db.SetKV("two", "x", 1), 1);
  db.Close();
  MT_LOG_ERROR("MDL_CFG", "closed-store-marker\n");
  EXPECT_TRUE(logged(mark, "closed-store-marker"));
  const std::string quiet = LogSince(mark);
  EXPECT_EQ(quiet.find("CMtCfgSrvSqliteDB"), std::string::npos) << quiet;
}

}  // namespace
