// The store file of the open account, the connections of the threads and
// the migration of a file to this build's schema.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "orb/configfile.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/store/orboperation.h"
#include "orb/store/query.h"
#include "orb/store/storehub.h"
#include "store_internal.h"

namespace orb::store {

// The schema version this build writes (user_version).
constexpr int kSchemaVersion = 2;
constexpr int kBusyTimeoutMs = 10'000;
// How long an open waits, in all, for another connection's write to end
// before the account goes without a store (the file is kept as it is).
constexpr auto kBusyOpenBound = std::chrono::seconds(60);
// How long a thread that wants a connection waits for the open to end.
constexpr auto kOpenWaitBound = kBusyOpenBound + std::chrono::seconds(30);
constexpr size_t kStatementCacheSize = 96;

// One account's store file. It is current from the moment the account is
// opened; the open and the migration may still run on the open queue, and
// the threads that want a connection wait for their end (bounded).
class StoreFile {
 public:
  StoreFile(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }

  // The open and migration ended: usable or not.
  void finish(bool usable) {
    {
      std::lock_guard g(lock_);
      state_ = usable ? State::Usable : State::Unusable;
    }
    changed_.notify_all();
  }
  // Waits until the open ended (at most `bound`); true when the file is usable.
  bool waitOpened(std::chrono::milliseconds bound) const {
    std::unique_lock g(lock_);
    changed_.wait_for(g, bound, [&] { return state_ != State::Opening; });
    return state_ == State::Usable;
  }
  bool unusable() const {
    std::lock_guard g(lock_);
    return state_ == State::Unusable;
  }

 private:
  enum class State { Opening, Usable, Unusable };
  std::string name_, path_;
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  State state_ = State::Opening;
};

// ---- logging ------------------------------------------------------------------------

namespace {
std::mutex g_storeLogSinkLock;
std::function<void(std::string_view)> g_storeLogSink;
}  // namespace

void Log(std::string_view text) {
  ConsoleLog(text);
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard g(g_storeLogSinkLock);
    sink = g_storeLogSink;
  }
  if (sink) sink(text);
}

void SetLogSinkForTest(std::function<void(std::string_view)> sink) {
  std::lock_guard g(g_storeLogSinkLock);
  g_storeLogSink = std::move(sink);
}

// ---- connections --------------------------------------------------------------------

Context::Impl::~Impl() {
  for (auto& [sql, c] : cache) sqlite3_finalize(c.stmt);
  if (db != nullptr) sqlite3_close_v2(db);
}

void Context::Impl::fail() {
  lastError = db != nullptr ? sqlite3_errmsg(db) : "no database";
  lastCode = db != nullptr ? sqlite3_extended_errcode(db) : 0;
}

Context::Context(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Context::~Context() = default;
const std::string& Context::lastError() const { return impl_->lastError; }
const std::string& Context::storeName() const { return impl_->name; }
const std::string& Context::path() const { return impl_->path; }

Stmt::Stmt(Context::Impl& c, const std::string& sql) : c_(c) {
  auto it = c.cache.find(sql);
  if (it != c.cache.end() && !it->second.busy) {
    cached_ = &it->second;
    cached_->busy = true;
    stmt_ = cached_->stmt;
    return;
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(c.db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
          SQLITE_OK ||
      s == nullptr) {
    c.fail();
    sqlite3_finalize(s);
    return;
  }
  stmt_ = s;
  if (it != c.cache.end()) return;  // the cached one is in use: this one is apart
  if (c.cache.size() >= kStatementCacheSize) {
    for (auto i = c.cache.begin(); i != c.cache.end();) {
      if (i->second.busy) {
        ++i;
      } else {
        sqlite3_finalize(i->second.stmt);
        i = c.cache.erase(i);
      }
    }
  }
  cached_ = &c.cache.emplace(sql, Context::Impl::Cached{s, true}).first->second;
}

Stmt::~Stmt() {
  if (stmt_ == nullptr) return;
  if (cached_ != nullptr) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    cached_->busy = false;
  } else {
    sqlite3_finalize(stmt_);
  }
}

bool Stmt::bind(int index, const Value& v, bool copy) {
  const sqlite3_destructor_type keep = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
  int rc = SQLITE_OK;
  if (const auto* i = std::get_if<int64_t>(&v)) rc = sqlite3_bind_int64(stmt_, index, *i);
  else if (const auto* d = std::get_if<double>(&v)) rc = sqlite3_bind_double(stmt_, index, *d);
  else if (const auto* s = std::get_if<std::string>(&v))
    rc = sqlite3_bind_text(stmt_, index, s->data(), static_cast<int>(s->size()), keep);
  else if (const auto* b = std::get_if<Bytes>(&v))
    rc = sqlite3_bind_blob(stmt_, index, b->empty() ? "" : static_cast<const void*>(b->data()),
                           static_cast<int>(b->size()), keep);
  else rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) c_.fail();
  return rc == SQLITE_OK;
}

int Stmt::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) c_.fail();
  return rc;
}

bool Exec(Context::Impl& c, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(c.db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    c.fail(err != nullptr ? std::string(err) : std::string(sqlite3_errmsg(c.db)));
    sqlite3_free(err);
    return false;
  }
  return true;
}

std::unique_ptr<Context::Impl> OpenConnection(const std::string& path, const std::string& name, std::string* error,
                                              int* code) {
  auto c = std::make_unique<Context::Impl>();
  c->name = name;
  c->path = path;
  const int rc = sqlite3_open_v2(path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    *error = c->db != nullptr ? sqlite3_errmsg(c->db) : sqlite3_errstr(rc);
    if (code != nullptr) *code = c->db != nullptr ? sqlite3_extended_errcode(c->db) : rc;
    return nullptr;
  }
  sqlite3_extended_result_codes(c->db, 1);
  sqlite3_busy_timeout(c->db, kBusyTimeoutMs);
  if (!RegisterFunctions(c->db) ||
      !Exec(*c, "PRAGMA synchronous=NORMAL; PRAGMA case_sensitive_like=ON; PRAGMA foreign_keys=OFF;")) {
    *error = c->lastError.empty() ? std::string(sqlite3_errmsg(c->db)) : c->lastError;
    if (code != nullptr) *code = c->lastCode != 0 ? c->lastCode : sqlite3_extended_errcode(c->db);
    return nullptr;
  }
  return c;
}

// ---- the schema ---------------------------------------------------------------------

namespace {

const char* ColumnTypeSql(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Text: return "TEXT";
    case ColumnKind::Number: return "INTEGER";
    case ColumnKind::Bytes: return "BLOB";
    case ColumnKind::Bool:
    case ColumnKind::Int: return "INTEGER NOT NULL DEFAULT 0";
  }
  return "TEXT";
}


}  // namespace

bool Migrate(Context::Impl& c) {
  if (!Exec(c, "PRAGMA journal_mode=WAL")) return false;
  // Reads the header: a file that is no database fails here.
  int version = 0;
  {
    Stmt s(c, "PRAGMA user_version");
    if (!s || s.step() != SQLITE_ROW) return false;
    version = sqlite3_column_int(s.get(), 0);
  }
  if (!Exec(c, "BEGIN IMMEDIATE")) return false;
  bool ok = true;
  for (const EntityBase* e : AllEntities()) {
    std::string create = "CREATE TABLE IF NOT EXISTS " + Quoted(e->name) + " (";
    for (size_t i = 0; i < e->columns.size(); ++i) {
      const Column& col = e->columns[i];
      if (i > 0) create += ", ";
      create += Quoted(col.name) + " " + ColumnTypeSql(col.kind);
      if (col.folded) create += ", " + Quoted(std::string(col.name) + "_fold") + " TEXT";
    }
    create += ")";
    if (!(ok = Exec(c, create.c_str()))) break;
    // Columns a file of an earlier build lacks.
    std::vector<std::string> have;
    {
      Stmt s(c, "SELECT name FROM pragma_table_info(?)");
      if (!(ok = static_cast<bool>(s) && s.bind(1, std::string(e->name), true))) break;
      int rc;
      while ((rc = s.step()) == SQLITE_ROW) have.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
      if (!(ok = rc == SQLITE_DONE)) break;
    }
    auto has = [&](const std::string& n) { return std::find(have.begin(), have.end(), n) != have.end(); };
    for (const Column& col : e->columns) {
      const std::string name(col.name);
      if (!has(name)) {
        const std::string add = "ALTER TABLE " + Quoted(e->name) + " ADD COLUMN " + Quoted(name) + " " + ColumnTypeSql(col.kind);
        if (!(ok = Exec(c, add.c_str()))) break;
      }
      if (col.folded && !has(name + "_fold")) {
        const std::string add = "ALTER TABLE " + Quoted(e->name) + " ADD COLUMN " + Quoted(name + "_fold") + " TEXT";
        const std::string fill = "UPDATE " + Quoted(e->name) + " SET " + Quoted(name + "_fold") + " = orb_fold(" +
                                 Quoted(name) + ")";
        if (!(ok = Exec(c, add.c_str()) && Exec(c, fill.c_str()))) break;
      }
    }
    if (!ok) break;
    for (const auto& index : e->indexes) {
      std::string iname = std::string(e->name);
      std::string cols;
      for (std::string_view col : index) {
        iname += "_" + std::string(col);
        cols += (cols.empty() ? "" : ", ") + Quoted(col);
      }
      const std::string sql = "CREATE INDEX IF NOT EXISTS " + Quoted(iname) + " ON " + Quoted(e->name) + " (" + cols + ")";
      if (!(ok = Exec(c, sql.c_str()))) break;
    }
    if (!ok) break;
  }
  if (ok && version < kSchemaVersion) {
    const std::string sql = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
    ok = Exec(c, sql.c_str());
  }
  if (ok) ok = Exec(c, "COMMIT");
  if (!ok) {
    const std::string why = c.lastError;
    const int code = c.lastCode;
    (void)sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    c.lastError = why;
    c.lastCode = code;
  }
  return ok;
}

// ---- the hub ------------------------------------------------------------------------

namespace {

std::string StoreHexName(std::string_view name) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(name.size() * 2);
  for (const char ch : name) {
    const auto b = static_cast<unsigned char>(ch);
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

std::string BrokenStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
  return buf;
}

bool StoreFileExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The database file made (0600) before SQLite opens it: its -wal and -shm
// take the same mode.
bool PrepareStoreFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  (void)::fchmod(fd, 0600);
  ::close(fd);
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string side = path + suffix;
    if (StoreFileExists(side)) (void)::chmod(side.c_str(), 0600);
  }
  return true;
}

// Moves a file that cannot be used aside with its -wal and -shm.
void MoveStoreAside(const std::string& path) {
  std::string target = path + ".broken-" + BrokenStamp();
  for (int n = 1; StoreFileExists(target); ++n) target = path + ".broken-" + BrokenStamp() + "-" + std::to_string(n);
  (void)std::rename(path.c_str(), target.c_str());
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string side = path + suffix;
    if (StoreFileExists(side)) (void)std::rename(side.c_str(), (target + suffix).c_str());
  }
}

// The largest chat id the file holds (0 when none; kept to the counter's
// range).
uint32_t LargestChatContextId(Context::Impl& c) {
  Stmt s(c, "SELECT MAX(" + Quoted("nContextID") + ") FROM " + Quoted(kChat.name));
  if (!s || s.step() != SQLITE_ROW || sqlite3_column_type(s.get(), 0) == SQLITE_NULL) return 0;
  const int64_t largest = sqlite3_column_int64(s.get(), 0);
  return static_cast<uint32_t>(std::clamp<int64_t>(largest, 0, UINT32_MAX));
}

enum class OpenOutcome { Opened, Busy, Unusable, Failed };

// What a failed step's code says of the file: another connection's lock
// (wait and retry), a file that is no store of ours (corrupt, not a
// database, a schema that cannot be migrated: moved aside), or a condition
// of the system (no room, no rights, I/O: the file is kept).
OpenOutcome OutcomeOf(int code) {
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return OpenOutcome::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:
    case SQLITE_MISMATCH:
    case SQLITE_CONSTRAINT: return OpenOutcome::Unusable;
    default: return OpenOutcome::Failed;
  }
}

// The open's busy handler: waits in short steps until the lock goes or the
// open's deadline passes; says once that it waits.
struct BusyWait {
  std::chrono::steady_clock::time_point deadline;
  const std::string* path = nullptr;
  bool told = false;
};

int WaitWhileBusy(void* arg, int /*count*/) {
  auto* wait = static_cast<BusyWait*>(arg);
  if (!wait->told) {
    wait->told = true;
    Log("store file " + *wait->path + " is busy (another connection writes): the open waits");
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wait->deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  sqlite3_sleep(static_cast<int>(std::min<int64_t>(left.count(), 20)));
  return 1;
}

// Opens and migrates; the error text otherwise. A lock of another
// connection is waited for until `deadline`.
OpenOutcome TryOpenStore(const std::string& path, const std::string& name, std::string* error, uint32_t* largestChatId,
                         BusyWait* wait) {
  if (!PrepareStoreFile(path)) {
    *error = "cannot create " + path;
    return OpenOutcome::Failed;
  }
  int code = 0;
  std::unique_ptr<Context::Impl> c = OpenConnection(path, name, error, &code);
  if (!c) return OutcomeOf(code);
  sqlite3_busy_handler(c->db, &WaitWhileBusy, wait);
  if (!Migrate(*c)) {
    *error = c->lastError;
    return OutcomeOf(c->lastCode);
  }
  *largestChatId = LargestChatContextId(*c);
  return OpenOutcome::Opened;
}

// Opens (and migrates) the file; a busy file is waited for and retried
// until the bound, never moved aside; an unusable one is moved aside and a
// new one made. True when the file can be used.
bool OpenStoreFile(const StoreFile& file, bool switching, uint32_t* largestChatId) {
  const std::string& path = file.path();
  BusyWait wait;
  wait.deadline = std::chrono::steady_clock::now() + kBusyOpenBound;
  wait.path = &path;
  std::string error;
  OpenOutcome outcome = TryOpenStore(path, file.name(), &error, largestChatId, &wait);
  // SQLite answers some lock conflicts without its busy handler: retried
  // here until the same deadline.
  while (outcome == OpenOutcome::Busy && std::chrono::steady_clock::now() < wait.deadline) {
    sqlite3_sleep(20);
    outcome = TryOpenStore(path, file.name(), &error, largestChatId, &wait);
  }
  if (outcome == OpenOutcome::Opened) {
    if (wait.told) Log("store file " + path + ": opened after the other connection's write");
    return true;
  }
  Log(switching ? "There was an error creating or loading the application's saved data. "
                  "resetPersistentStoreCoordinator"
                : "There was an error creating or loading the application's saved data.");
  Log("store file " + path + ": " + error);
  if (outcome == OpenOutcome::Busy) {
    Log("store file " + path + ": still busy after " + std::to_string(kBusyOpenBound.count()) +
        " s; the account has no store (the file is kept)");
    return false;
  }
  if (outcome == OpenOutcome::Failed) {
    Log("store file " + path + ": the account has no store (the file is kept)");
    return false;
  }
  MoveStoreAside(path);
  wait.deadline = std::chrono::steady_clock::now() + kBusyOpenBound;
  outcome = TryOpenStore(path, file.name(), &error, largestChatId, &wait);
  if (outcome != OpenOutcome::Opened) Log("store file " + path + ": " + error + "; the account has no store");
  return outcome == OpenOutcome::Opened;
}

// The queue the application's opens run on (in the order they were asked).
const std::shared_ptr<mtc::platform::DispatchQueue>& StoreOpenQueue() {
  static const auto* q = new std::shared_ptr<mtc::platform::DispatchQueue>(
      mtc::platform::DispatchQueue::serial("com.quorvan.orb.StoreOpenQueue"));
  return *q;
}

// The threads' own connections.
struct StoreThreadConnections {
  struct Entry {
    std::weak_ptr<StoreFile> file;
    const StoreFile* key;
    ContextPtr ctx;
  };
  std::vector<Entry> entries;
  // The store of the innermost PinScope (null: none) while pinDepth > 0.
  StoreRef pinned;
  int pinDepth = 0;
  // Closes the connections to files nobody holds any more.
  void prune() {
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return e.file.expired(); }),
                  entries.end());
  }
};
thread_local StoreThreadConnections t_storeConnections;

}  // namespace

StoreHub& StoreHub::shared() {
  static StoreHub* hub = new StoreHub;  // never destroyed: workers may use it until exit
  return *hub;
}

StoreRef StoreHub::begin(std::string_view name, bool* switching) {
  const std::string path =
      name.empty() ? std::string() : ConfigFileController::getCoreDataPath() + "/" + StoreHexName(name) + ".sqlite";
  std::lock_guard g(lock_);
  if (name == name_) return nullptr;
  *switching = !name_.empty();
  name_ = std::string(name);
  current_.reset();
  if (name.empty()) return nullptr;
  current_ = std::make_shared<StoreFile>(std::string(name), path);
  return current_;
}

void StoreHub::finishOpen(const StoreRef& file, bool switching) {
  const std::string dir = ConfigFileController::getCoreDataPath();
  (void)::chmod(dir.c_str(), 0700);
  uint32_t largestChatId = 0;
  const bool ok = OpenStoreFile(*file, switching, &largestChatId);
  // New messages must not take the ids of stored ones (updates find a
  // record by its id), whatever became of the saved counter.
  OrbModel::raiseChatContextID(file->name(), largestChatId);
  if (!ok) {
    std::lock_guard g(lock_);
    if (current_ == file) current_.reset();
  }
  file->finish(ok);
}

void StoreHub::open(std::string_view name) {
  bool switching = false;
  if (StoreRef file = begin(name, &switching)) finishOpen(file, switching);
}

void StoreHub::openInBackground(std::string_view name) {
  bool switching = false;
  StoreRef file = begin(name, &switching);
  if (!file) return;
  StoreOpenQueue()->async([this, file, switching] { finishOpen(file, switching); });
}

bool StoreHub::waitOpened(std::chrono::milliseconds bound) const {
  const StoreRef file = current();
  return file != nullptr && file->waitOpened(bound);
}

std::string StoreHub::name() const {
  std::lock_guard g(lock_);
  return name_;
}

bool StoreHub::isOpen() const {
  std::lock_guard g(lock_);
  return current_ != nullptr && !current_->unusable();
}

StoreRef StoreHub::current() const {
  std::lock_guard g(lock_);
  return current_;
}

void StoreHub::closeForTest() {
  std::lock_guard g(lock_);
  name_.clear();
  current_.reset();
  t_storeConnections.entries.clear();
}

ContextPtr StoreHub::threadContext(std::string_view label) {
  if (mtc::platform::MainQueue::isMainThread()) {
    Log(std::string(label.empty() ? "threadContext" : label) + ": the main thread has no store connection");
    return nullptr;
  }
  StoreThreadConnections& t = t_storeConnections;
  StoreRef file = t.pinDepth > 0 ? t.pinned : current();
  if (!file) return nullptr;
  // A file still being opened (or migrated) is waited for.
  if (!file->waitOpened(kOpenWaitBound)) {
    Log(std::string(label.empty() ? "threadContext" : label) + ": the store of " + file->name() + " could not be opened");
    return nullptr;
  }
  // Connections to files nobody holds any more are closed only where no
  // caller on this thread can still be using one (see PinScope), never here.
  for (const auto& e : t.entries)
    if (e.key == file.get() && !e.file.expired()) return e.ctx;
  std::string error;
  std::unique_ptr<Context::Impl> impl = OpenConnection(file->path(), file->name(), &error);
  if (!impl) {
    Log(std::string(label.empty() ? "threadContext" : label) + ": " + error);
    return nullptr;
  }
  ContextPtr ctx(new Context(std::move(impl)));
  t.entries.push_back({file, file.get(), ctx});
  return ctx;
}

StoreHub::PinScope::PinScope(StoreRef store)
    : previous_(std::move(t_storeConnections.pinned)) {
  t_storeConnections.pinned = std::move(store);
  ++t_storeConnections.pinDepth;
}

StoreHub::PinScope::~PinScope() {
  StoreThreadConnections& t = t_storeConnections;
  t.pinned = std::move(previous_);
  // The outermost piece of store work on this thread ended: no connection
  // it resolved is in use any more.
  if (--t.pinDepth == 0) t.prune();
}

const std::shared_ptr<mtc::platform::DispatchQueue>& StoreHub::readQueue() {
  static const auto* q = new std::shared_ptr<mtc::platform::DispatchQueue>(
      mtc::platform::DispatchQueue::concurrent("com.quorvan.orb.StoreReadQueue"));
  return *q;
}

Context* Resolve(Context* given, std::string_view label) {
  if (given != nullptr) return given;
  // The thread's connection lives in the thread's list while its file is open.
  return StoreHub::shared().threadContext(label).get();
}

// ---- operations ---------------------------------------------------------------------

}  // namespace orb::store

namespace orb {

void OrbOperation::setCompletionBlock(std::function<void()> block) {
  std::lock_guard g(lock_);
  completion_ = std::move(block);
}

store::ContextPtr OrbOperation::getManagedObjectContext() {
  return store::StoreHub::shared().threadContext("getManagedObjectContext");
}

std::shared_ptr<mtc::platform::DispatchQueue> OrbOperation::operationQueue(std::string_view label) {
  static std::mutex lock;
  static auto* queues = new std::vector<std::shared_ptr<mtc::platform::DispatchQueue>>;
  std::lock_guard g(lock);
  for (const auto& q : *queues)
    if (q->label() == label) return q;
  queues->push_back(mtc::platform::DispatchQueue::serial(std::string(label)));
  return queues->back();
}

void OrbOperation::enqueueOn(const std::shared_ptr<mtc::platform::DispatchQueue>& q) {
  auto self = shared_from_this();
  store::StoreRef store = store::StoreHub::shared().current();
  q->async([self = std::move(self), store = std::move(store)] {
    {
      store::StoreHub::PinScope pin(store);
      self->main();
    }
    std::function<void()> done;
    {
      std::lock_guard g(self->lock_);
      done = std::move(self->completion_);
      self->completion_ = nullptr;
    }
    if (done) mtc::platform::MainQueue::async(std::move(done));
  });
}

}  // namespace orb
