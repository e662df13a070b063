// The block registry: tasks announce the calls they are about to block in,
// so that a debug command or the service manager's scan can show which
// tasks are stuck where. Also the library's start and debug commands.

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "mtblock/mtblock.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/shell.h"

namespace {

// The process-wide registry, created on first use or by mtUtilsInit.
std::mutex g_registry_mu;  // guards the pointer only
// Nothing here deletes or replaces the registry once it is set, which is why callers may go on
// using the pointer after the lock is released.
CBlockManage* g_registry = nullptr;

// With create false, the result is null until some other call has made the registry. Check and
// creation share one lock, so two threads cannot each make one.
CBlockManage* Registry(bool create) {
  std::lock_guard lock(g_registry_mu);
  if (g_registry == nullptr && create) g_registry = new CBlockManage();
  return g_registry;
}

// dst must have room for max_chars + 1 bytes, as the terminator comes on top. A null src gives an
// empty string, and src needs no terminator if it is at least max_chars long.
void CopyCut(char* dst, size_t max_chars, const char* src) {
  const size_t n = src != nullptr ? strnlen(src, max_chars) : 0;
  if (n > 0) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

}  // namespace

// ---------------------------------------------------------------- CBlockManage

CBlockManage::CBlockManage(MtPrintFunc print) : print_(print) {
  // A constructor has no result to return, so a failed creation leaves a null pointer that Take()
  // and Give() recognise and report on each use.
  if (ZurSemBCreate(&m_semBlockInfo) != 1) {
    m_semBlockInfo = nullptr;
    ZurPrintf(1, 0, "[CBlockManage::CBlockManage]error, m_semBlockInfo create failed!\n");
  }
  if (ZurSemBCreate(&m_semTskIdName) != 1) {
    m_semTskIdName = nullptr;
    ZurPrintf(1, 0, "[CBlockManage::CBlockManage]error, m_semTskIdName create failed!\n");
  }
}

CBlockManage::~CBlockManage() {
  if (m_semBlockInfo == nullptr || ZurSemDelete(m_semBlockInfo) != 1) {
    ZurPrintf(1, 0, "[CBlockManage::~CBlockManage]error, m_semBlockInfo delete failed!\n");
  }
  if (m_semTskIdName == nullptr || ZurSemDelete(m_semTskIdName) != 1) {
    ZurPrintf(1, 0, "[CBlockManage::~CBlockManage]error, m_semTskIdName delete failed!\n");
  }
}

// A failed take or give is reported and the operation carries on.
void CBlockManage::Take(ZurSem* sem, const char* op) {
  // Null is tested first and so never reaches ZurSemTake. op is just the caller's name for the
  // message.
  if (sem == nullptr || ZurSemTake(sem) != 1) ZurPrintf(1, 0, "[CBlockManage::%s]error ZurSemTake failed!\n", op);
}

void CBlockManage::Give(ZurSem* sem, const char* op) {
  if (sem == nullptr || ZurSemGive(sem) != 1) ZurPrintf(1, 0, "[CBlockManage::%s]error ZurSemGive failed!\n", op);
}

// Takes the lowest free index, so freed slots are reused first. The index is the only handle to
// the entry: the caller must keep it for UnRegBlockInfo(), since the same task may hold several
// slots.
int CBlockManage::RegBlockInfo(uint32_t taskId, const char* description) {
  Take(m_semBlockInfo, "RegBlockInfo");
  int index = -1;
  for (int i = 0; i < kMtBlockSlotNum; ++i) {
    if (!slots_[i].inUse) {
      slots_[i].inUse = 1;
      slots_[i].taskId = taskId;
      CopyCut(slots_[i].desc, kMtBlockDescMax, description);
      index = i;
      break;
    }
  }
  Give(m_semBlockInfo, "RegBlockInfo");
  // Logged after the semaphore is given back, so a slow print does not hold up other tasks that
  // register or unregister.
  if (index < 0) ZurPrintf(1, 0, "[CBlockManage::RegBlockInfo]no free node, reg failed!\n");
  return index;
}

// The index is checked before the semaphore is taken, so -1 from a failed registration is turned
// away here. Freeing a slot that is already free also returns 1.
int CBlockManage::UnRegBlockInfo(int index) {
  if (index < 0 || index >= kMtBlockSlotNum) {
    ZurPrintf(1, 0, "[CBlockManage::UnRegBlockInfo]dataID is invalid, unreg failed!\n");
    return 0;
  }
  Take(m_semBlockInfo, "UnRegBlockInfo");
  slots_[index].inUse = 0;
  slots_[index].taskId = 0;
  slots_[index].desc[0] = '\0';
  Give(m_semBlockInfo, "UnRegBlockInfo");
  return 1;
}

namespace {

// The lines of the slots in use, each at most 1023 characters. The slots are
// copied under their semaphore and the names looked up afterwards, so no
// operation holds both semaphores.
struct SlotCopy {
  uint32_t taskId;
  // Owns its text, because the slot may be freed and filled by another task as soon as the
  // semaphore is given back.
  std::string desc;
};

std::vector<std::string> BlockLines(CBlockManage* self, const std::vector<SlotCopy>& slots) {
  std::vector<std::string> lines;
  for (const SlotCopy& s : slots) {
    char line[1024];
    // The buffer is ample: 16 characters for the id line, at most 74 for the name line with a
    // 64-character name, and at most 271 for a 256-character description make 361. An id with no
    // registered name prints an empty one.
    std::snprintf(line, sizeof line, "TaskID:%08X\nTaskName:%s\nDescription->%s\n\n", s.taskId,
                  self->GetTskNameById(s.taskId).c_str(), s.desc.c_str());
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace

void CBlockManage::ShowBlockInfo() {
  std::vector<SlotCopy> copies;
  Take(m_semBlockInfo, "ShowBlockInfo");
  for (const Slot& s : slots_) {
    if (s.inUse) copies.push_back({s.taskId, s.desc});
  }
  Give(m_semBlockInfo, "ShowBlockInfo");
  // print_ is called with no semaphore held, so a print function that itself uses the registry
  // does not block on it.
  if (print_ == nullptr) return;
  for (const std::string& line : BlockLines(this, copies)) print_("%s", line.c_str());
}

// Example with size 100, 40 characters already in text and two lines of 80: the first gets 100 -
// 40 - 1 = 59 characters, the second none, and the result is min(160, 100) = 100. The 40
// characters already there are not counted in it.
int CBlockManage::ShowBlockInfo(char* text, int size) {
  if (text == nullptr || size <= 0) return 0;
  std::vector<SlotCopy> copies;
  Take(m_semBlockInfo, "ShowBlockInfo");
  for (const Slot& s : slots_) {
    if (s.inUse) copies.push_back({s.taskId, s.desc});
  }
  Give(m_semBlockInfo, "ShowBlockInfo");
  int total = 0;
  for (const std::string& line : BlockLines(this, copies)) {
    // Measured again for each line, as the text grows. If there is no terminator within size, used
    // equals size and nothing is written.
    const size_t used = strnlen(text, static_cast<size_t>(size));
    if (used + 1 < static_cast<size_t>(size)) {
      const size_t room = static_cast<size_t>(size) - used - 1;
      const size_t n = std::min(room, line.size());
      std::memcpy(text + used, line.data(), n);
      text[used + n] = '\0';
    }
    // Adds the full length even when the line was cut or skipped, so a result equal to size can
    // mean that text was lost.
    total += static_cast<int>(line.size());
  }
  return std::min(total, size);
}

int CBlockManage::RegTskIdName(uint32_t taskId, const char* name) {
  Take(m_semTskIdName, "RegTskIdName");
  int ok = 0;
  // Searching first keeps each id in the table once, within names_[0..nameCount_). Entries are not
  // removed, but a known id can still be renamed when the table is full.
  for (int i = 0; i < nameCount_; ++i) {
    if (names_[i].taskId == taskId) {
      CopyCut(names_[i].name, kMtTskNameMax, name);
      ok = 1;
      break;
    }
  }
  if (!ok && nameCount_ < kMtTskNameNum) {
    names_[nameCount_].taskId = taskId;
    CopyCut(names_[nameCount_].name, kMtTskNameMax, name);
    ++nameCount_;
    ok = 1;
  }
  Give(m_semTskIdName, "RegTskIdName");
  return ok;
}

// Returns a copy, so a later rename does not affect the caller. An unknown id and an empty name
// both give "".
std::string CBlockManage::GetTskNameById(uint32_t taskId) {
  Take(m_semTskIdName, "GetTskNameById");
  std::string name;
  for (int i = 0; i < nameCount_; ++i) {
    if (names_[i].taskId == taskId) {
      name = names_[i].name;
      break;
    }
  }
  Give(m_semTskIdName, "GetTskNameById");
  return name;
}

void CBlockManage::ShowAllTskIdName() {
  Take(m_semTskIdName, "ShowAllTskIdName");
  // Only the filled part is copied, and printing works from that snapshot, so the print function
  // runs without the semaphore.
  std::vector<TskName> copy(names_, names_ + nameCount_);
  Give(m_semTskIdName, "ShowAllTskIdName");
  if (print_ == nullptr) return;
  print_("Num of Items:%d\n", static_cast<int>(copy.size()));
  for (size_t i = 0; i < copy.size(); ++i) {
    print_("Item%d\n    tskId:%08X\n    tskName:%s\n", static_cast<int>(i), copy[i].taskId, copy[i].name);
  }
}

// ---------------------------------------------------------------- flat functions

void mtShowBlock() {
  // Passes false so that merely looking does not create a registry; with none there is nothing to
  // print.
  if (CBlockManage* r = Registry(false)) r->ShowBlockInfo();
}

int mtGetBlockInfo(char* text, int size, int* outCount) {
  CBlockManage* r = Registry(false);
  if (r == nullptr) return 1;
  // A null text or a size of 0 or less still counts as success here, with a count of 0.
  const int n = r->ShowBlockInfo(text, size);
  if (outCount != nullptr) *outCount = n;
  return 0;
}

void mtSetBlockPrint(MtPrintFunc print) { Registry(true)->SetPrint(print); }

// Turns the registry's 1 for success into the 0 that this flat function promises.
int mtRegTskIdName(uint32_t taskId, const char* name) { return Registry(true)->RegTskIdName(taskId, name) ? 0 : 1; }

std::string mtGetTskNameById(uint32_t taskId) { return Registry(true)->GetTskNameById(taskId); }

void mtShowAllTskIdName() { Registry(true)->ShowAllTskIdName(); }

void mtBlockGuardInit(TMtBlockGuard* guard) {
  if (guard == nullptr) return;
  guard->nIndex = -1;
  guard->nFailed = 0;
}

int mtBlockGuardReg(TMtBlockGuard* guard, const char* format, ...) {
  if (guard == nullptr || format == nullptr) return 1;
  // Once the registry was full, further calls with this guard return at once and do not log the
  // failure again, until mtBlockGuardUnReg() clears the latch.
  if (guard->nFailed) return 0;
  char desc[kMtBlockDescMax + 1];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 256 characters plus the terminator, the same limit the slot has.
  std::vsnprintf(desc, sizeof desc, format, args);
  va_end(args);
  // The slot is filed under the calling thread's kernel id, so a name shows up beside it only if
  // it was registered under the value of mtGetTid().
  guard->nIndex = Registry(true)->RegBlockInfo(mtGetTid(), desc);
  if (guard->nIndex < 0) {
    guard->nFailed = 1;
    return 0;
  }
  return 1;
}

int mtBlockGuardUnReg(TMtBlockGuard* guard) {
  if (guard == nullptr) return 1;
  // Resetting nIndex after success keeps a second call from freeing a slot that another task may
  // have taken meanwhile.
  if (Registry(true)->UnRegBlockInfo(guard->nIndex) == 1) {
    guard->nIndex = -1;
    return 0;
  }
  // Reached with nIndex -1, for example after a failed registration. With the latch cleared, the
  // next mtBlockGuardReg() tries the registry again.
  guard->nFailed = 0;
  return 1;
}

void mtBlockGuardRelease(TMtBlockGuard* guard) {
  if (guard != nullptr && guard->nFailed) mtBlockGuardUnReg(guard);
}

// The kernel's thread id, not a pthread handle; in a process's main thread it equals mtGetPid().
uint32_t mtGetTid() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

int mtGetPid() { return static_cast<int>(getpid()); }

// ---------------------------------------------------------------- library start

namespace {

std::mutex g_init_mu;  // the library's start lock, made when the program loads
// Read and written only under g_init_mu.
bool g_inited = false;

// The shell prints a command's integer result.
int ShowBlockCommand() {
  mtShowBlock();
  return 0;
}

}  // namespace

int mtUtilsInit(MtPrintFunc print) {
  std::lock_guard lock(g_init_mu);
  // A later call leaves the print function as it is, even when given another one;
  // mtSetBlockPrint() is the way to change it.
  if (g_inited) return 1;
  g_inited = true;
  // A registry that an earlier call already created is kept with its slots and names, and only its
  // print function is replaced. g_registry_mu is taken here while g_init_mu is held, so code
  // holding g_registry_mu must not call mtUtilsInit().
  Registry(true)->SetPrint(print);
  ZurRegCommand("mtutilshelp", ZUR_CMD_FN(&mtutilshelp), "");
  ZurRegCommand("mtshowblock", ZUR_CMD_FN(&ShowBlockCommand), "");
  ZurRegCommand("mtutilsver", ZUR_CMD_FN(&mtutilsver), "");
  return 1;
}

// Goes through ZurPrintf rather than the registry's print function, so it works even when that one
// is null.
int mtutilshelp() {
  ZurPrintf(1, 0, "mtshowblock():print block info\n");
  ZurPrintf(1, 0, "mtutilsver():print version of mtutils\n");
  return 0;
}

int mtutilsver() {
  // Date and time are those of compiling this source file, so they do not change when only other
  // files are rebuilt.
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", "mtutils-1.1.20140513", __DATE__, __TIME__);
  return 0;
}
