// The handle table of the platform log (CZurInLogMgr): 8 handles, each with
// up to 8 modules and one destination mask per level.

#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "log_internal.h"
#include "log_strbuf.h"
#include "zur/log.h"

namespace zurlog {
namespace {

constexpr int kLevels = 4;  // DEBUG, INFOR, WARN, ERROR

// name_len holds the length of name without its zero, so a lookup can reject most entries before
// comparing bytes. dst is indexed by bit position of the level: level value 4 is bit 2, so its
// mask is dst[2].
struct ModuleEntry {
  char name[kNameMax + 1];
  uint32_t name_len;
  uint8_t dst[kLevels];
};

// Modules fill from the front and are not removed one by one, so the first entry_count entries are
// the valid ones.
struct HandleSlot {
  char name[kNameMax + 1];
  ModuleEntry modules[kMaxModules];
  uint32_t entry_count;
  uint32_t in_use;
};

struct DefaultRow {
  uint32_t handle;
  const char* handle_name;
  const char* module;
  uint8_t dst[kLevels];
};

constexpr uint8_t F = ZUR_LOG_DST_FILE;
constexpr uint8_t T = ZUR_LOG_DST_TELE;
constexpr uint8_t M = ZUR_LOG_DST_MEM;

// The inner handles.
constexpr DefaultRow kDefaultTable[] = {
    {1, "OLD", "S", {0, T, 0, 0}},
    {1, "OLD", "F", {0, F, 0, 0}},
    {1, "OLD", "FS", {0, F | T, 0, 0}},
    {1, "OLD", "FRC", {0, T, 0, 0}},
    {2, "ZUR", "CON", {0, F | T | M, F | T | M, F | T | M}},
    {2, "ZUR", "MSG", {0, F | T | M, F | T | M, F | T | M}},
    {2, "ZUR", "HINT", {0, F | T | M, F | T | M, F | T | M}},
    {3, "PROTOCOL", "PRTCL", {0, T, 0, 0}},
};
// Must equal the highest handle in kDefaultTable. WriteDefaults clears just these slots before
// appending rows, so a row for a handle beyond them would be appended again at every restore.
constexpr uint32_t kDefaultHandles = 3;

// CZurInLogMgr. Changes are made under the exclusive lock; the lookup of
// every log call takes it shared, so filters may change while others log.
class CZurInLogMgr {
 public:
  CZurInLogMgr() { Reset(); }

  // Unlike RestoreDefaults, this also drops the user handles, so the next new handle is 4 again.
  void Reset() {
    std::unique_lock lock(mu_);
    handle_count_ = 0;
    std::memset(slots_, 0, sizeof slots_);
    WriteDefaults();
    handle_count_ = kDefaultHandles;
  }

  // Handle 3 may have been renamed or extended by a user; those changes are lost here, while
  // handles 4 to 8 stay as they are.
  void RestoreDefaults() {
    std::unique_lock lock(mu_);
    WriteDefaults();
  }

  int GetDst(uint32_t handle, const char* module, uint32_t level, uint8_t* dst, char* handle_name,
             char* module_name) {
    if (level == 0) return ZUR_LOG_ERR_LEVEL;
    // Reading stops after 16 characters, so a longer name is recognised as too long without being
    // scanned to its end.
    size_t len = strnlen(module, kNameMax + 1);
    if (len == 0) return ZUR_LOG_ERR_EMPTY_NAME;
    if (len > kNameMax) return ZUR_LOG_ERR_NAME_TOO_LONG;
    std::shared_lock lock(mu_);
    HandleSlot& slot = slots_[handle - 1];
    // Passing false keeps the lookup from adding a module, which the shared lock would not allow.
    int index = FindModule(slot, module, static_cast<uint32_t>(len), false);
    if (index < 0) return index;
    const ModuleEntry& entry = slot.modules[index];
    // The lowest set level bit decides: level 6 has bits 1 and 2 and takes dst[1]. A level with
    // none of the four low bits, such as 16, succeeds with an empty mask.
    uint8_t mask = 0;
    for (int i = 0; i < kLevels; ++i) {
      if (level & (1u << i)) {
        mask = entry.dst[i];
        break;
      }
    }
    *dst = mask;
    // The whole 16-byte field is copied, zero included, so both output buffers need kNameMax + 1
    // bytes.
    if (handle_name != nullptr) std::memcpy(handle_name, slot.name, kNameMax + 1);
    if (module_name != nullptr) std::memcpy(module_name, entry.name, kNameMax + 1);
    return 0;
  }

  // Returns the handle on success, which is how a caller passing 0 learns the number it was given.
  // The arguments are checked before the lock is taken, so a rejected one changes nothing.
  int SetModule(uint32_t handle, const char* module, uint32_t level_mask, uint32_t dst, bool from_api,
                bool create) {
    if (level_mask > ZUR_LOG_ALL) return ZUR_LOG_ERR_LEVEL;
    // API callers may use masks up to 3, which leaves out the memory bit 4, and may not touch
    // handles 1 and 2. Handle 3 is open to them.
    if (from_api) {
      if (dst > 3) return ZUR_LOG_ERR_DST;
      if (handle > ZUR_LOG_MAX_HANDLES || handle == 1 || handle == 2) return ZUR_LOG_ERR_HANDLE;
    } else {
      if (dst > 7) return ZUR_LOG_ERR_DST;
      if (handle > ZUR_LOG_MAX_HANDLES) return ZUR_LOG_ERR_HANDLE;
    }
    if (module == nullptr) return ZUR_LOG_ERR_NULL_NAME;
    size_t len = strnlen(module, kNameMax + 1);
    if (len > kNameMax) return ZUR_LOG_ERR_NAME_TOO_LONG;
    if (len == 0) return ZUR_LOG_ERR_EMPTY_NAME;

    std::unique_lock lock(mu_);
    // Handle 0 asks for a new one and takes the lowest free slot. After a reset that is 4, so five
    // user handles fit before the table is full.
    if (handle == 0) {
      for (uint32_t h = 1; h <= ZUR_LOG_MAX_HANDLES; ++h) {
        if (!slots_[h - 1].in_use) {
          handle = h;
          break;
        }
      }
      if (handle == 0) return ZUR_LOG_ERR_NO_FREE_HANDLE;
      slots_[handle - 1].in_use = 1;
      ++handle_count_;
    } else if (!slots_[handle - 1].in_use) {
      return ZUR_LOG_ERR_HANDLE;
    }
    HandleSlot& slot = slots_[handle - 1];
    int index = FindModule(slot, module, static_cast<uint32_t>(len), create);
    if (index < 0) return index;  // a handle taken above stays taken
    // Only the selected levels change. With level_mask 6 and dst 1, dst[1] and dst[2] become 1
    // while dst[0] and dst[3] keep their masks.
    for (int i = 0; i < kLevels; ++i) {
      if (level_mask & (1u << i)) slot.modules[index].dst[i] = static_cast<uint8_t>(dst);
    }
    return static_cast<int>(handle);
  }

  int SetHandleName(uint32_t handle, const char* name) {
    if (handle < 3 || handle > ZUR_LOG_MAX_HANDLES) return ZUR_LOG_ERR_HANDLE;
    if (name == nullptr) return ZUR_LOG_ERR_NULL_NAME;
    size_t len = strnlen(name, kNameMax + 1);
    if (len > kNameMax) return ZUR_LOG_ERR_NAME_TOO_LONG;
    if (len == 0) return ZUR_LOG_ERR_EMPTY_NAME;
    std::unique_lock lock(mu_);
    HandleSlot& slot = slots_[handle - 1];
    if (!slot.in_use) return ZUR_LOG_ERR_HANDLE;
    // Clearing first removes the tail of a longer old name and supplies the terminating zero,
    // since memcpy copies just len characters.
    std::memset(slot.name, 0, sizeof slot.name);
    std::memcpy(slot.name, name, len);
    return 0;
  }

  // Append results are not checked: once a piece does not fit, the buffer refuses the rest, so a
  // dump in a small buffer ends after the last piece that fitted.
  void Show(CZurStrBuf& buf) {
    std::shared_lock lock(mu_);
    buf.Append("TERM: F(ILE)[%d]  T(ELE)[%d]  M(EMORY)[%d]\n", 1, 2, 4);
    buf.Append("LEVEL: NONE(%d) DEBUG(%d) INFOR(%d)  WARN(%d) ERROR(%d) ALL(%d)\n", 0, 1, 2, 4, 8, 15);
    // New handles take the lowest free slot and are not given back singly, so the used slots are 1
    // to handle_count_.
    for (uint32_t h = 1; h <= handle_count_ && h <= ZUR_LOG_MAX_HANDLES; ++h) {
      const HandleSlot& slot = slots_[h - 1];
      if (!slot.in_use) {
        buf.Append("slot[%02d] : empty\n", h);
        continue;
      }
      buf.Append("slot[%02d] : %s\n", h, slot.name);
      buf.Append("           module  DEBUG  INFOR  WARN   ERROR\n");
      for (uint32_t m = 0; m < slot.entry_count; ++m) {
        const ModuleEntry& entry = slot.modules[m];
        buf.Append(" %16.16s ", entry.name);
        for (int i = 0; i < kLevels; ++i) {
          uint8_t mask = entry.dst[i];
          if (mask == 0) {
            buf.Append(" NONE  ");
            continue;
          }
          // Room for three letters and the zero. A mask of file and memory gives "FM", padded to
          // three columns by the format below.
          char letters[4];
          int n = 0;
          if (mask & F) letters[n++] = 'F';
          if (mask & T) letters[n++] = 'T';
          if (mask & M) letters[n++] = 'M';
          letters[n] = '\0';
          buf.Append("  %3.3s  ", letters);
        }
        buf.Append("\n");
      }
    }
  }

 private:
  // Caller holds the lock (exclusively when add is true).
  int FindModule(HandleSlot& slot, const char* name, uint32_t len, bool add) {
    for (uint32_t i = 0; i < slot.entry_count && i < kMaxModules; ++i) {
      const ModuleEntry& entry = slot.modules[i];
      // Comparing the lengths first keeps "F" from matching the stored "FS".
      if (entry.name_len == len && std::memcmp(entry.name, name, len) == 0) return static_cast<int>(i);
    }
    if (!add) return ZUR_LOG_ERR_NO_MODULE;
    if (slot.entry_count >= kMaxModules) return ZUR_LOG_ERR_MODULES_FULL;
    ModuleEntry& entry = slot.modules[slot.entry_count];
    std::memset(&entry, 0, sizeof entry);
    std::memcpy(entry.name, name, len);
    entry.name_len = len;
    // Returns the index of the new entry and then counts it: the first module gets index 0 and
    // entry_count becomes 1. Callers tell an index from an error by its sign.
    return static_cast<int>(slot.entry_count++);
  }

  // Rewrites the default handles completely (names, modules, masks); user
  // handles and the count of handles keep their values.
  void WriteDefaults() {
    for (uint32_t h = 1; h <= kDefaultHandles; ++h) {
      HandleSlot& slot = slots_[h - 1];
      std::memset(&slot, 0, sizeof slot);
      slot.in_use = 1;
    }
    for (const DefaultRow& row : kDefaultTable) {
      HandleSlot& slot = slots_[row.handle - 1];
      // Copies at most 15 characters; the 16th byte is still zero from the memset above, so the
      // name stays terminated.
      std::strncpy(slot.name, row.handle_name, kNameMax);
      ModuleEntry& entry = slot.modules[slot.entry_count++];
      std::strncpy(entry.name, row.module, kNameMax);
      entry.name_len = static_cast<uint32_t>(std::strlen(entry.name));
      std::memcpy(entry.dst, row.dst, sizeof entry.dst);
    }
  }

  std::shared_mutex mu_;
  uint32_t handle_count_ = 0;
  HandleSlot slots_[ZUR_LOG_MAX_HANDLES];
};

// Built on first use, so the default handles are in place before any caller reaches the table.
CZurInLogMgr& Mgr() {
  static CZurInLogMgr mgr;
  return mgr;
}

}  // namespace

int TableGetDst(uint32_t handle, const char* module, uint32_t level, uint8_t* dst, char* handle_name,
                char* module_name) {
  return Mgr().GetDst(handle, module, level, dst, handle_name, module_name);
}

int TableSetModule(uint32_t handle, const char* module, uint32_t level_mask, uint32_t dst, bool from_api,
                   bool create) {
  return Mgr().SetModule(handle, module, level_mask, dst, from_api, create);
}

int TableShow(CZurStrBuf& buf) {
  if (!ZurLogIsRunning()) return ZUR_LOG_ERR_NOT_STARTED;
  Mgr().Show(buf);
  return 0;
}

void TableReset() { Mgr().Reset(); }

char LevelLetter(uint32_t level) {
  // The index is the level value itself. The single-bit levels 1, 2, 4 and 8 give D, I, W and E; 0
  // and combinations such as 3 give a question mark.
  static const char kLetters[] = "?DI?W???E???????";
  return level < 16 ? kLetters[level] : '?';
}

}  // namespace zurlog

int ZurLogSetModule(uint32_t handle, const char* module, uint32_t levelMask, uint32_t dst) {
  if (!ZurLogIsRunning()) return ZUR_LOG_ERR_NOT_STARTED;
  // The first true applies the API limits on handle and mask; the second lets an unknown module
  // name be added.
  return zurlog::TableSetModule(handle, module, levelMask, dst, true, true);
}

int ZurLogSetHandleName(uint32_t handle, const char* name) { return zurlog::Mgr().SetHandleName(handle, name); }

int ZurLogRI() {
  zurlog::Mgr().RestoreDefaults();
  return 0;
}
