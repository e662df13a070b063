// The thread layer over POSIX threads.
//
// Locks inside the layer itself (the thread table, the error records) are
// bare pthread mutexes: a failure inside them must be able to record an
// error without coming back through this layer's own mutexes.

#include "common/mnet_os.h"

#include <errno.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mnet_os {

enum ArgKind : u32 { kArgInt = 1, kArgDouble = 2, kArgPtr = 3, kArgText = 4 };

// One stored argument of an error text; kind tells which member of v is in use. A %s argument is
// kept as a copy in text, outside the union, so the caller's string may change or be freed before
// the error is formatted.
struct ErrArg {
  u32 kind;
  union {
    int i;
    double f;
    void* p;
  } v;
  char text[MNET_OS_ERR_TEXT_MAX + 1];
};

// An error is kept unformatted: the format plus its arguments, turned into text by FormatError
// when somebody reads it. While set is 0 the other fields are stale and count as absent.
struct ErrBuf {
  u32 set;
  char fmt[MNET_OS_ERR_TEXT_MAX + 1];
  u32 argc;
  ErrArg args[MNET_OS_ERR_MAX_ARGS];
};

}  // namespace mnet_os

// The id stays 0 from calloc until ThreadEntry fills it in. The record has to outlive the thread,
// because FindErrBuf hands the running thread a pointer to its errbuf; mnet_os_thread_wait frees
// it after the join.
struct mnet_os_thread_t {
  u32 id;
  pthread_t handle;
  s32 status;
  mnet_os::ErrBuf errbuf;
  u32 stack_size;
};

// The owner is written only by a thread that holds the mutex, after locking and before unlocking.
struct mnet_os_mutex_t {
  pthread_mutex_t mutex;
  pthread_t owner;
};

struct mnet_os_rwlock_t {
  pthread_rwlock_t lock;
};

struct mnet_os_cond_t {
  pthread_cond_t cond;
};

// Both counters change only under the mutex. A waiter counts itself in waiters before it blocks,
// which lets a post skip the signal when nobody waits and lets destroy see when the last one has
// left.
struct mnet_os_sem_t {
  u32 value;
  u32 waiters;
  mnet_os_mutex_t* mutex;
  mnet_os_cond_t* cond;
};

namespace mnet_os {

// The thread table. g_table_ready tells whether the table (its mutex) exists;
// g_table_guard serialises its creation and removal.
pthread_mutex_t g_table_guard = PTHREAD_MUTEX_INITIALIZER;
// Valid only while g_table_ready is true; it guards the array, its count and the ids in the
// records. It is never held together with g_table_guard or g_process_err_mutex, so these locks
// cannot deadlock on each other; keep it that way.
pthread_mutex_t g_table_mutex;
bool g_table_ready = false;
mnet_os_thread_t** g_threads = nullptr;
u32 g_thread_count = 0;
u32 g_thread_capacity = 0;
constexpr u32 kTableGrowth = 32;

// The record of threads not made here (and of every thread while the table
// does not exist), with its lock; the lock also guards the formatted text.
pthread_mutex_t g_process_err_mutex = PTHREAD_MUTEX_INITIALIZER;
// Static storage starts zeroed, so the record reads as "no error" until the first SetErrorV.
ErrBuf g_process_err;
char g_error_text[MNET_OS_ERR_BUF_SIZE];

// The start handshake from mnet_os_thread_create to ThreadEntry. The creator allocates and frees
// it, and the started semaphore tells when the new thread has finished reading it.
struct StartArgs {
  mnet_os_thread_fn fn;
  void* data;
  mnet_os_thread_t* thread;
  mnet_os_sem_t* started;
};

// Keeps the low 32 bits of the pthread handle. FindErrBuf compares these values, so ids must be
// taken through this function on both sides.
u32 SelfId() { return static_cast<u32>(reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(pthread_self()))); }

bool TableReady() {
  pthread_mutex_lock(&g_table_guard);
  const bool ready = g_table_ready;
  pthread_mutex_unlock(&g_table_guard);
  return ready;
}

// Can be called any number of times: the flag is tested and set under the guard, so two threads
// arriving together still initialise the mutex once.
void EnsureTable() {
  pthread_mutex_lock(&g_table_guard);
  if (!g_table_ready) {
    pthread_mutex_init(&g_table_mutex, nullptr);
    g_table_ready = true;
  }
  pthread_mutex_unlock(&g_table_guard);
}

bool TableAdd(mnet_os_thread_t* thread) {
  EnsureTable();
  pthread_mutex_lock(&g_table_mutex);
  // The array grows in steps of 32 pointers: the first thread allocates 32 slots, and a 33rd live
  // one makes it 64.
  if (g_thread_count == g_thread_capacity) {
    const u32 capacity = g_thread_capacity + kTableGrowth;
    void* grown = std::realloc(g_threads, capacity * sizeof(mnet_os_thread_t*));
    // A failed realloc leaves the old array valid, so the table is unchanged and the caller only
    // has to drop its new record.
    if (grown == nullptr) {
      pthread_mutex_unlock(&g_table_mutex);
      return false;
    }
    g_threads = static_cast<mnet_os_thread_t**>(grown);
    g_thread_capacity = capacity;
  }
  g_threads[g_thread_count++] = thread;
  pthread_mutex_unlock(&g_table_mutex);
  return true;
}

void TableRemove(mnet_os_thread_t* thread) {
  if (!TableReady()) return;
  pthread_mutex_lock(&g_table_mutex);
  for (u32 i = 0; i < g_thread_count; ++i) {
    if (g_threads[i] != thread) continue;
    --g_thread_count;
    // The last removal gives the array back. The capacity must return to 0 with it, so that the
    // next TableAdd takes the growth path, where realloc of a null pointer allocates afresh.
    if (g_thread_count == 0) {
      std::free(g_threads);
      g_threads = nullptr;
      g_thread_capacity = 0;
    } else {
      // The count is already lowered here, so it equals the index of the old last entry. Removing
      // index 1 of 4 leaves count 3 and moves 3 - 1 = 2 pointers down.
      std::memmove(&g_threads[i], &g_threads[i + 1], (g_thread_count - i) * sizeof(mnet_os_thread_t*));
    }
    break;
  }
  pthread_mutex_unlock(&g_table_mutex);
}

// The calling thread's error record; *shared tells that it is the process-wide
// one, which the caller then holds under g_process_err_mutex.
ErrBuf* FindErrBuf(bool* shared) {
  ErrBuf* found = nullptr;
  if (TableReady()) {
    const u32 self = SelfId();
    pthread_mutex_lock(&g_table_mutex);
    for (u32 i = 0; i < g_thread_count; ++i) {
      if (g_threads[i]->id == self) {
        found = &g_threads[i]->errbuf;
        break;
      }
    }
    // The pointer found stays usable after the unlock, because it belongs to the calling thread
    // itself and its record is not freed before that thread has been joined.
    pthread_mutex_unlock(&g_table_mutex);
  }
  *shared = found == nullptr;
  return found != nullptr ? found : &g_process_err;
}

// Holds the calling thread's record for the scope.
class ErrAccess {
 public:
  // A thread's own record needs no lock, since only that thread reaches it through here. The
  // shared record is locked for the life of the object, and that mutex is not recursive, so no
  // second ErrAccess or direct lock of it may occur inside the scope.
  ErrAccess() : buf_(FindErrBuf(&shared_)) {
    if (shared_) pthread_mutex_lock(&g_process_err_mutex);
  }
  ~ErrAccess() {
    if (shared_) pthread_mutex_unlock(&g_process_err_mutex);
  }
  ErrAccess(const ErrAccess&) = delete;
  ErrAccess& operator=(const ErrAccess&) = delete;
  ErrBuf* buf() const { return buf_; }

 private:
  // Must stay declared before buf_: members are initialised in declaration order, and FindErrBuf
  // writes shared_ while buf_ is being initialised. In the other order the initialiser would reset
  // the flag to false and the lock would be skipped.
  bool shared_ = false;
  ErrBuf* buf_;
};

// The destination must hold MNET_OS_ERR_TEXT_MAX + 1 characters. strncpy writes no terminator when
// the source fills the limit, hence the explicit zero.
void CopyText(char* dst, const char* src) {
  std::strncpy(dst, src, MNET_OS_ERR_TEXT_MAX);
  dst[MNET_OS_ERR_TEXT_MAX] = '\0';
}

bool IsSpecChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// Walks the format to learn the type of each variable argument and stores up to 5 of them. With
// "set stacksize fail %u" and 1024 it keeps the format and one kArgInt of 1024. The conversions
// accepted here must match those in FormatError, which pairs arguments with conversions by order
// alone.
void SetErrorV(const char* fmt, va_list args) {
  ErrAccess access;
  ErrBuf* e = access.buf();
  e->set = 1;
  CopyText(e->fmt, fmt != nullptr ? fmt : "");
  e->argc = 0;
  // Scans the shortened copy and not the caller's format, so a conversion cut off at 127
  // characters takes no argument, and FormatError later sees exactly the same conversions.
  for (const char* p = e->fmt; *p != '\0' && e->argc < MNET_OS_ERR_MAX_ARGS; ++p) {
    if (*p != '%') continue;
    ++p;
    while (IsSpecChar(*p)) ++p;
    if (*p == '\0') break;
    ErrArg& arg = e->args[e->argc];
    switch (*p) {
      case 'c': case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        arg.kind = kArgInt;
        arg.v.i = va_arg(args, int);
        ++e->argc;
        break;
      case 'f':
        arg.kind = kArgDouble;
        arg.v.f = va_arg(args, double);
        ++e->argc;
        break;
      case 'p':
        arg.kind = kArgPtr;
        arg.v.p = va_arg(args, void*);
        ++e->argc;
        break;
      case 's': {
        const char* text = va_arg(args, const char*);
        arg.kind = kArgText;
        CopyText(arg.text, text != nullptr ? text : "(null)");
        ++e->argc;
        break;
      }
      // Nothing is stored or taken from args. This covers "%%", whose second character is consumed
      // here so that it does not start a conversion of its own.
      default:
        break;
    }
  }
}

// Appends up to the room left (size - 1 characters in all).
void Append(char* buf, size_t size, size_t* len, const char* text) {
  while (*text != '\0' && *len + 1 < size) buf[(*len)++] = *text++;
}

// Rebuilds the text from the stored format, one conversion at a time, and always terminates a
// non-empty buffer. Output that does not fit is cut at size - 1 characters; a record that is not
// set gives an empty text.
void FormatError(const ErrBuf* e, char* buf, size_t size) {
  if (buf == nullptr || size == 0) return;
  size_t len = 0;
  buf[0] = '\0';
  if (e->set == 0) return;
  u32 next = 0;
  for (const char* p = e->fmt; *p != '\0' && len + 1 < size; ++p) {
    if (*p != '%') {
      buf[len++] = *p;
      continue;
    }
    if (p[1] == '%') {
      buf[len++] = '%';
      ++p;
      continue;
    }
    // The conversion: "%", its digits and "." characters (at most 29), the
    // conversion character.
    char spec[32];
    size_t n = 0;
    spec[n++] = '%';
    ++p;
    while (IsSpecChar(*p)) {
      if (n < 30) spec[n++] = *p;
      ++p;
    }
    if (*p == '\0') break;
    const char conv = *p;
    u32 kind = 0;
    switch (conv) {
      case 'c': case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': kind = kArgInt; break;
      case 'f': kind = kArgDouble; break;
      case 'p': kind = kArgPtr; break;
      case 's': kind = kArgText; break;
      default: break;
    }
    if (kind == 0) continue;  // a conversion character that stores nothing
    if (next >= e->argc) continue;  // beyond the stored arguments
    // Each recognised conversion uses up one stored argument, in the order in which SetErrorV
    // stored them.
    const ErrArg& arg = e->args[next++];
    if (arg.kind != kind) continue;
    // At most 30 characters are in spec by now, so the conversion character lands at index 30 at
    // the latest and the terminator at 31, the last place in the array.
    spec[n++] = conv;
    spec[n] = '\0';
    char piece[256];
    switch (kind) {
      // Each piece is limited to 255 characters, whatever width the format asks for, and Append
      // then limits it again to the room left.
      case kArgInt: std::snprintf(piece, sizeof piece, spec, arg.v.i); break;
      case kArgDouble: std::snprintf(piece, sizeof piece, spec, arg.v.f); break;
      case kArgPtr: std::snprintf(piece, sizeof piece, spec, arg.v.p); break;
      default: std::snprintf(piece, sizeof piece, spec, arg.text); break;
    }
    Append(buf, size, &len, piece);
  }
  buf[len] = '\0';
}

void SetError(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  SetErrorV(fmt, args);
  va_end(args);
}

// Runs first in each new thread: sets up signals and cancellation, publishes the id, releases the
// creator and then calls the caller's function.
void* ThreadEntry(void* raw) {
  // Signals the process handles elsewhere; numbers above 32 are skipped.
  static const int kBlocked[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM,
                                 SIGCHLD, SIGWINCH, SIGVTALRM, SIGPROF, 0};
  sigset_t mask;
  sigemptyset(&mask);
  for (const int* sig = kBlocked; *sig != 0; ++sig) {
    if (*sig <= 32) sigaddset(&mask, *sig);
  }
  // With these signals blocked here, the system delivers process-directed ones to some other
  // thread that accepts them. A write to a closed pipe or socket fails with EPIPE in this thread
  // and does not end the process.
  pthread_sigmask(SIG_BLOCK, &mask, nullptr);
  // Lets mnet_os_thread_kill end a function that never reaches a cancellation point, such as a
  // pure computing loop.
  pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);

  StartArgs* args = static_cast<StartArgs*>(raw);
  mnet_os_thread_t* thread = args->thread;
  // Under the table mutex: error lookups of other threads read the ids.
  pthread_mutex_lock(&g_table_mutex);
  thread->id = SelfId();
  pthread_mutex_unlock(&g_table_mutex);
  // The function and its data are copied out before the post, because the creator frees args as
  // soon as its wait returns.
  const mnet_os_thread_fn fn = args->fn;
  void* data = args->data;
  mnet_os_sem_post(args->started);  // args belong to the creator from here on

  const s32 status = fn(data);
  // Reached only when the function returns; a cancelled thread, or one that leaves through
  // pthread_exit, keeps the status -1 set at creation.
  __atomic_store_n(&thread->status, status, __ATOMIC_RELEASE);
  return nullptr;
}

}  // namespace mnet_os

// ---- threads ----------------------------------------------------------------

void mnet_os_threads_init() { mnet_os::EnsureTable(); }

// No thread may be using the table mutex at this point. Afterwards TableReady is false, so error
// lookups go to the process-wide record until EnsureTable makes the mutex again.
void mnet_os_threads_quit() {
  pthread_mutex_lock(&mnet_os::g_table_guard);
  if (mnet_os::g_table_ready) {
    pthread_mutex_destroy(&mnet_os::g_table_mutex);
    mnet_os::g_table_ready = false;
  }
  pthread_mutex_unlock(&mnet_os::g_table_guard);
}

u32 mnet_os_thread_count() {
  if (!mnet_os::TableReady()) return 0;
  pthread_mutex_lock(&mnet_os::g_table_mutex);
  const u32 count = mnet_os::g_thread_count;
  pthread_mutex_unlock(&mnet_os::g_table_mutex);
  return count;
}

// Returns only after the new thread has stored its id, so mnet_os_thread_id is valid at once.
// Every failure is recorded for the calling thread, gives null and undoes the earlier steps. A
// thread obtained here must be ended with one mnet_os_thread_wait or mnet_os_thread_kill, which
// frees it.
mnet_os_thread_t* mnet_os_thread_create(mnet_os_thread_fn fn, void* data, u32 stack_size) {
  auto* thread = static_cast<mnet_os_thread_t*>(std::calloc(1, sizeof(mnet_os_thread_t)));
  if (thread == nullptr) {
    mnet_os_error(0);
    return nullptr;
  }
  thread->status = -1;
  if (stack_size > 0) thread->stack_size = stack_size;

  auto* args = static_cast<mnet_os::StartArgs*>(std::calloc(1, sizeof(mnet_os::StartArgs)));
  if (args == nullptr) {
    mnet_os_error(0);
    std::free(thread);
    return nullptr;
  }
  args->fn = fn;
  args->data = data;
  args->thread = thread;
  args->started = mnet_os_sem_create(0);
  if (args->started == nullptr) {
    std::free(args);
    std::free(thread);
    return nullptr;
  }
  // The record enters the table before the thread exists. This also guarantees that the table
  // mutex is there when ThreadEntry locks it.
  if (!mnet_os::TableAdd(thread)) {
    mnet_os_error(0);
    mnet_os_sem_destroy(args->started);
    std::free(args);
    std::free(thread);
    return nullptr;
  }

  bool started = false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    mnet_os::SetError("Couldn't initialize pthread attributes");
  } else {
    const u32 size = thread->stack_size != 0 ? thread->stack_size : MNET_OS_DEFAULT_STACK;
    // The system refuses sizes below its minimum; the thread is then not created, and the refused
    // size goes into the error text.
    if (pthread_attr_setstacksize(&attr, size) != 0) {
      mnet_os::SetError("set stacksize fail %u", size);
    } else {
      pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
      if (pthread_create(&thread->handle, &attr, &mnet_os::ThreadEntry, args) != 0) {
        mnet_os::SetError("Not enough resources to create thread");
      } else {
        started = true;
      }
    }
    pthread_attr_destroy(&attr);
  }
  if (!started) {
    mnet_os::TableRemove(thread);
    mnet_os_sem_destroy(args->started);
    std::free(args);
    std::free(thread);
    return nullptr;
  }
  // Args and the semaphore may go only after this wait, since the new thread reads both until its
  // post.
  mnet_os_sem_wait(args->started);
  mnet_os_sem_destroy(args->started);
  std::free(args);
  return thread;
}

// Blocks until the thread ends, then frees its record, so the pointer is dead afterwards and a
// second wait on it is not allowed. The table entry is removed after the join, which lets the
// thread find its own error record up to its end.
void mnet_os_thread_wait(mnet_os_thread_t* thread, s32* status) {
  if (thread == nullptr) return;
  pthread_join(thread->handle, nullptr);
  if (status != nullptr) *status = __atomic_load_n(&thread->status, __ATOMIC_ACQUIRE);
  mnet_os::TableRemove(thread);
  std::free(thread);
}

void mnet_os_thread_kill(mnet_os_thread_t* thread) {
  if (thread == nullptr) return;
  // Cancellation is only a request; the wait that follows joins the thread and releases the
  // record.
  pthread_cancel(thread->handle);
  mnet_os_thread_wait(thread, nullptr);
}

u32 mnet_os_thread_id(const mnet_os_thread_t* thread) {
  return thread != nullptr ? thread->id : mnet_os::SelfId();
}

pthread_t mnet_os_thread_self() { return pthread_self(); }

BOOL32 mnet_os_env_flag(const char* name) {
  if (name == nullptr) return FALSE;
  const char* value = std::getenv(name);
  if (value == nullptr) return FALSE;
  // Base 10 parsing stops at the first character that does not fit: "1x" gives TRUE, while "yes"
  // and "0x10" both read as 0 and give FALSE.
  return std::strtol(value, nullptr, 10) != 0 ? TRUE : FALSE;
}

// ---- mutexes ------------------------------------------------------------------

mnet_os_mutex_t* mnet_os_mutex_create() {
  auto* m = static_cast<mnet_os_mutex_t*>(std::calloc(1, sizeof(mnet_os_mutex_t)));
  if (m == nullptr) {
    mnet_os_error(0);
    return nullptr;
  }
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // The same thread may lock again without blocking, and must then unlock as many times as it
  // locked.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  const int rc = pthread_mutex_init(&m->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  if (rc != 0) {
    mnet_os::SetError("pthread_mutex_init() failed");
    std::free(m);
    return nullptr;
  }
  return m;
}

void mnet_os_mutex_destroy(mnet_os_mutex_t* m) {
  if (m == nullptr) return;
  pthread_mutex_destroy(&m->mutex);
  std::free(m);
}

s32 mnet_os_mutex_lock(mnet_os_mutex_t* m) {
  if (m == nullptr) {
    mnet_os::SetError("Passed a NULL mutex");
    return -1;
  }
  if (pthread_mutex_lock(&m->mutex) != 0) {
    mnet_os::SetError("pthread_mutex_lock() failed");
    return -1;
  }
  m->owner = pthread_self();
  return 0;
}

s32 mnet_os_mutex_unlock(mnet_os_mutex_t* m) {
  if (m == nullptr) {
    mnet_os::SetError("Passed a NULL mutex");
    return -1;
  }
  // Cleared while the mutex is still held. After the unlock another thread may already have stored
  // itself as owner, and a late write would wipe that out.
  m->owner = pthread_t{};
  if (pthread_mutex_unlock(&m->mutex) != 0) {
    mnet_os::SetError("pthread_mutex_unlock() failed");
    return -1;
  }
  return 0;
}

// ---- read-write locks -------------------------------------------------------

mnet_os_rwlock_t* mnet_os_rwlock_create() {
  auto* l = static_cast<mnet_os_rwlock_t*>(std::calloc(1, sizeof(mnet_os_rwlock_t)));
  if (l == nullptr) {
    mnet_os_error(0);
    return nullptr;
  }
  if (pthread_rwlock_init(&l->lock, nullptr) != 0) {
    mnet_os::SetError("pthread_rwlock_init failed");
    std::free(l);
    return nullptr;
  }
  return l;
}

void mnet_os_rwlock_destroy(mnet_os_rwlock_t* l) {
  if (l == nullptr) return;
  pthread_rwlock_destroy(&l->lock);
  std::free(l);
}

namespace mnet_os {

// The operation is a template argument, so that each lock function calls
// its pthread function directly (a function pointer cost the packetizer's
// receive path an indirect call on every lock and unlock).
template <int (*Op)(pthread_rwlock_t*)>
inline s32 RwOp(mnet_os_rwlock_t* l, const char* failure) {
  if (l == nullptr) {
    SetError("Null param");
    return -1;
  }
  // The pthread error number is passed on unchanged, so a try variant on a busy lock returns
  // EBUSY. That ordinary outcome also replaces the calling thread's last error.
  const int rc = Op(&l->lock);
  if (rc != 0) SetError(failure);
  return rc;
}

}  // namespace mnet_os

s32 mnet_os_rwlock_rdlock(mnet_os_rwlock_t* l) {
  return mnet_os::RwOp<pthread_rwlock_rdlock>(l, "pthread_rwlock_rdlock failed");
}
s32 mnet_os_rwlock_wrlock(mnet_os_rwlock_t* l) {
  return mnet_os::RwOp<pthread_rwlock_wrlock>(l, "pthread_rwlock_wrlock failed");
}
s32 mnet_os_rwlock_tryrdlock(mnet_os_rwlock_t* l) {
  return mnet_os::RwOp<pthread_rwlock_tryrdlock>(l, "pthread_rwlock_tryrdlock failed");
}
s32 mnet_os_rwlock_trywrlock(mnet_os_rwlock_t* l) {
  return mnet_os::RwOp<pthread_rwlock_trywrlock>(l, "pthread_rwlock_trywrlock failed");
}
s32 mnet_os_rwlock_unlock(mnet_os_rwlock_t* l) {
  return mnet_os::RwOp<pthread_rwlock_unlock>(l, "pthread_rwlock_unlock failed");
}

// ---- conditions ---------------------------------------------------------------

mnet_os_cond_t* mnet_os_cond_create() {
  auto* c = static_cast<mnet_os_cond_t*>(std::calloc(1, sizeof(mnet_os_cond_t)));
  if (c == nullptr) {
    mnet_os_error(0);
    return nullptr;
  }
  if (pthread_cond_init(&c->cond, nullptr) != 0) {
    mnet_os::SetError("pthread_cond_init() failed");
    std::free(c);
    return nullptr;
  }
  return c;
}

void mnet_os_cond_destroy(mnet_os_cond_t* c) {
  if (c == nullptr) return;
  pthread_cond_destroy(&c->cond);
  std::free(c);
}

s32 mnet_os_cond_signal(mnet_os_cond_t* c) {
  if (c == nullptr) {
    mnet_os::SetError("Passed a NULL condition variable");
    return -1;
  }
  if (pthread_cond_signal(&c->cond) != 0) {
    mnet_os::SetError("pthread_cond_signal() failed");
    return -1;
  }
  return 0;
}

s32 mnet_os_cond_broadcast(mnet_os_cond_t* c) {
  if (c == nullptr) {
    mnet_os::SetError("Passed a NULL condition variable");
    return -1;
  }
  if (pthread_cond_broadcast(&c->cond) != 0) {
    mnet_os::SetError("pthread_cond_broadcast() failed");
    return -1;
  }
  return 0;
}

// The caller must hold the mutex, locked once: the wait releases a single level, so a nested lock
// would keep other threads out. Wakeups without a signal are possible, so callers test their
// condition in a loop.
s32 mnet_os_cond_wait(mnet_os_cond_t* c, mnet_os_mutex_t* m) {
  if (c == nullptr) {
    mnet_os::SetError("Passed a NULL condition variable");
    return -1;
  }
  if (m == nullptr) {
    mnet_os::SetError("Passed a NULL mutex");
    return -1;
  }
  m->owner = pthread_t{};
  const int rc = pthread_cond_wait(&c->cond, &m->mutex);
  // The wait returns with the mutex held again, so the owner is restored before the result is
  // looked at.
  m->owner = pthread_self();
  if (rc != 0) {
    mnet_os::SetError("pthread_cond_wait() failed");
    return -1;
  }
  return 0;
}

timespec mnet_os_cond_deadline(long now_sec, long now_usec, u32 ms) {
  timespec deadline{};
  deadline.tv_sec = now_sec + static_cast<long>(ms / 1000);
  long nsec = static_cast<long>(ms % 1000) * 1000000L + now_usec * 1000L;
  // One carry is enough, as the sum is at most 999000000 + 999999000, below two seconds. Example:
  // 100 s and 900000 us plus 1250 ms gives 101 s and 1150000000 ns, which becomes 102 s and
  // 150000000 ns.
  if (nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    nsec -= 1000000000L;
  }
  deadline.tv_nsec = nsec;
  return deadline;
}

s32 mnet_os_cond_wait_timeout(mnet_os_cond_t* c, mnet_os_mutex_t* m, u32 ms) {
  if (c == nullptr) {
    mnet_os::SetError("Passed a NULL condition variable");
    return -1;
  }
  if (m == nullptr) {
    mnet_os::SetError("Passed a NULL mutex");
    return -1;
  }
  timeval now{};
  gettimeofday(&now, nullptr);
  // The deadline is absolute and computed once, so a repeat after EINTR does not lengthen the
  // wait. It uses the wall clock because conditions made with default attributes measure against
  // that clock; setting the system time therefore shifts the end of the wait.
  const timespec deadline = mnet_os_cond_deadline(now.tv_sec, now.tv_usec, ms);
  m->owner = pthread_t{};
  int rc;
  do {
    rc = pthread_cond_timedwait(&c->cond, &m->mutex, &deadline);
  } while (rc == EINTR);
  m->owner = pthread_self();
  if (rc == ETIMEDOUT) return MNET_OS_TIMEDOUT;
  if (rc != 0) {
    mnet_os::SetError("pthread_cond_timedwait() failed");
    return -1;
  }
  return 0;
}

// ---- semaphores -----------------------------------------------------------------

mnet_os_sem_t* mnet_os_sem_create(u32 initial) {
  auto* s = static_cast<mnet_os_sem_t*>(std::calloc(1, sizeof(mnet_os_sem_t)));
  if (s == nullptr) {
    mnet_os_error(0);
    return nullptr;
  }
  s->value = initial;
  s->waiters = 0;
  s->mutex = mnet_os_mutex_create();
  s->cond = mnet_os_cond_create();
  // Either part may be missing here; both destroy functions accept null, so one path cleans up
  // every case.
  if (s->mutex == nullptr || s->cond == nullptr) {
    mnet_os_cond_destroy(s->cond);
    mnet_os_mutex_destroy(s->mutex);
    std::free(s);
    return nullptr;
  }
  return s;
}

void mnet_os_sem_destroy(mnet_os_sem_t* s) {
  if (s == nullptr) return;
  // Lets every waiter take a count and leave before the parts go.
  mnet_os_mutex_lock(s->mutex);
  // With the largest count every waiter finds value above 0 and leaves with success, as if a post
  // had reached it.
  s->value = 0xFFFFFFFFu;
  while (s->waiters > 0) {
    // One waiter is signalled per round. The mutex is released during the 10 ms sleep, since a
    // woken waiter needs it to lower waiters.
    mnet_os_cond_signal(s->cond);
    mnet_os_mutex_unlock(s->mutex);
    usleep(10000);
    mnet_os_mutex_lock(s->mutex);
  }
  mnet_os_mutex_unlock(s->mutex);
  mnet_os_cond_destroy(s->cond);
  mnet_os_mutex_lock(s->mutex);
  mnet_os_mutex_unlock(s->mutex);
  mnet_os_mutex_destroy(s->mutex);
  std::free(s);
}

s32 mnet_os_sem_trywait(mnet_os_sem_t* s) {
  if (s == nullptr) {
    mnet_os::SetError("Passed a NULL semaphore");
    return -1;
  }
  // 1 is also the value of MNET_OS_TIMEDOUT, so a wait of 0 ms on an empty semaphore reports the
  // same result as one whose time ran out.
  s32 result = 1;
  mnet_os_mutex_lock(s->mutex);
  if (s->value > 0) {
    --s->value;
    result = 0;
  }
  mnet_os_mutex_unlock(s->mutex);
  return result;
}

s32 mnet_os_sem_wait_timeout(mnet_os_sem_t* s, u32 ms) {
  if (s == nullptr) {
    mnet_os::SetError("Passed a NULL semaphore");
    return -1;
  }
  if (ms == 0) return mnet_os_sem_trywait(s);
  mnet_os_mutex_lock(s->mutex);
  ++s->waiters;
  s32 result = 0;
  // A wakeup does not reserve a count: another thread may take it before this one has the mutex
  // back, so value is tested again.
  while (s->value == 0 && result == 0) {
    result = mnet_os_cond_wait_timeout(s->cond, s->mutex, ms);
  }
  --s->waiters;
  // Result 0 means that the loop ended with value above 0, so the count cannot go below zero.
  // After a timeout or an error no count is taken.
  if (result == 0) --s->value;
  mnet_os_mutex_unlock(s->mutex);
  return result;
}

// Uses the largest u32 time, 4294967295 ms or about 49.7 days, and shares the waiter accounting of
// the timed wait.
s32 mnet_os_sem_wait(mnet_os_sem_t* s) { return mnet_os_sem_wait_timeout(s, 0xFFFFFFFFu); }

s32 mnet_os_sem_post(mnet_os_sem_t* s) {
  if (s == nullptr) {
    mnet_os::SetError("Passed a NULL semaphore");
    return -1;
  }
  mnet_os_mutex_lock(s->mutex);
  // Signalling before raising the count is harmless, because the woken waiter cannot test value
  // until the mutex is released below.
  if (s->waiters > 0) mnet_os_cond_signal(s->cond);
  ++s->value;
  mnet_os_mutex_unlock(s->mutex);
  return 0;
}

u32 mnet_os_sem_value(mnet_os_sem_t* s) {
  if (s == nullptr) return 0;
  mnet_os_mutex_lock(s->mutex);
  const u32 value = s->value;
  mnet_os_mutex_unlock(s->mutex);
  return value;
}

u32 mnet_os_sem_waiters(mnet_os_sem_t* s) {
  if (s == nullptr) return 0;
  mnet_os_mutex_lock(s->mutex);
  const u32 waiters = s->waiters;
  mnet_os_mutex_unlock(s->mutex);
  return waiters;
}

// ---- the last-error record ------------------------------------------------------

void mnet_os_set_error(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  mnet_os::SetErrorV(fmt, args);
  va_end(args);
}

const char* mnet_os_get_error() {
  // The text lives in one process-wide buffer; the caller reads it as it is.
  char text[MNET_OS_ERR_BUF_SIZE];
  {
    // The inner scope ends before the lock below: for a thread using the shared record, ErrAccess
    // already holds g_process_err_mutex, and locking it twice would hang.
    mnet_os::ErrAccess access;
    mnet_os::FormatError(access.buf(), text, sizeof text);
  }
  pthread_mutex_lock(&mnet_os::g_process_err_mutex);
  std::memcpy(mnet_os::g_error_text, text, sizeof text);
  pthread_mutex_unlock(&mnet_os::g_process_err_mutex);
  return mnet_os::g_error_text;
}

// Formats straight into the caller's buffer, so the text cannot be replaced by another thread's
// mnet_os_get_error call.
void mnet_os_get_error_msg(char* buf, size_t size) {
  mnet_os::ErrAccess access;
  mnet_os::FormatError(access.buf(), buf, size);
}

void mnet_os_clear_error() {
  mnet_os::ErrAccess access;
  // Only the flag is cleared; that is enough for readers to see an empty text and an argument
  // count of 0.
  access.buf()->set = 0;
}

// Code 0 means out of memory, and other codes leave the record untouched. Recording allocates
// nothing, so it works right after a failed calloc.
void mnet_os_error(s32 code) {
  if (code == 0) mnet_os::SetError("Out of memory");
}

u32 mnet_os_error_arg_count() {
  mnet_os::ErrAccess access;
  return access.buf()->set != 0 ? access.buf()->argc : 0;
}
