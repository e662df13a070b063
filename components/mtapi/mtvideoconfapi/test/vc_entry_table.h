#pragma once
// The package's entry functions as tables: a row names an entry, holds its
// address and calls it with the session id given; the checks every object's
// table takes (each entry linked once and listed in the package's entry
// table; for a session without a set, before the package's start or after
// its stop every entry answers 1, posts nothing, reaches no observer and
// leaves the caller's out memory alone).
//
//   std::vector<vctest::EntryRow> Entries() {
//     return {MT_ENTRY(ZrtMt_AcceptCmd, s), MT_ENTRY(ZrtMt_IsInConf, Out(), s)};
//   }
//   class MyEntryTest : public vctest::VcEntryTableTest {};
//   TEST_F(MyEntryTest, Refused) { ExpectEveryEntryRefused(Entries(), 2, out); }

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "obj_fixture.h"
#include "vc_fixture.h"

namespace vctest {

struct EntryRow {
  const char* name;
  const void* address;
  std::function<uint32_t(uint32_t)> call;  // with the session id
};

// The row of entry function `fn` called with these arguments (`s` is the
// session id).
#define MT_ENTRY(fn, ...)                                                                                \
  ::vctest::EntryRow {                                                                                   \
    #fn, reinterpret_cast<const void*>(&fn), [](uint32_t s) { return fn(__VA_ARGS__); }                  \
  }

// The table holds `count` rows, each entry non-null, once, and listed in
// the package's entry table.
void ExpectLinkedOnceAndListed(std::span<const EntryRow> rows, size_t count);

// Every entry called for `session` as the fixture's command rows: each
// answers 1 and posts nothing.
std::vector<objtest::CmdRow> RefusedRows(std::span<const EntryRow> rows, uint32_t session);

// Memory of `bytes` bytes on the heap, every byte `fill`, published through
// `slot` (the global the table's rows read) while it lives.
template <class T>
class HeldMemory {
 public:
  explicit HeldMemory(T*& slot, size_t bytes = sizeof(T), uint8_t fill = 0xAB)
      : slot_(slot), bytes_(bytes), fill_(fill),
        words_(std::make_unique<std::max_align_t[]>((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t))) {
    std::memset(words_.get(), fill, bytes);
    slot_ = reinterpret_cast<T*>(words_.get());
  }
  ~HeldMemory() { slot_ = nullptr; }
  HeldMemory(const HeldMemory&) = delete;
  HeldMemory& operator=(const HeldMemory&) = delete;

  // Every byte still the fill.
  bool Untouched() const {
    const auto* p = reinterpret_cast<const uint8_t*>(words_.get());
    return std::all_of(p, p + bytes_, [this](uint8_t b) { return b == fill_; });
  }
  const T& get() const { return *reinterpret_cast<const T*>(words_.get()); }

 private:
  T*& slot_;
  size_t bytes_;
  uint8_t fill_;
  std::unique_ptr<std::max_align_t[]> words_;
};

// A fixture with the refusal check of a table.
template <class Fixture>
class WithEntryTable : public Fixture {
 protected:
  // Every entry of `rows` for `session` answers 1 and posts nothing; no
  // event reached the observer and `out` keeps its fill.
  template <class Memory>
  void ExpectEveryEntryRefused(std::span<const EntryRow> rows, uint32_t session, const Memory& out) {
    this->RunCmdRows(RefusedRows(rows, session));
    EXPECT_TRUE(out.Untouched());
    EXPECT_TRUE(this->Events().empty());
  }
};

// The package started (session 1 has its set).
using VcEntryTableTest = WithEntryTable<VcApiTest>;
// The package not started: the base package's fixture alone.
using VcBeforeStartEntryTableTest = WithEntryTable<objtest::ObjApiTest>;

}  // namespace vctest
