#pragma once
// The port manager: ports by key from fixed slices of two ranges (fixed
// mode) or fresh random runs from the pool (random mode), and the record of
// the last answer per key. One lock around each operation: requests come
// from the RPC server's task, dumps from the debug shell's.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "port_pool.h"

namespace mt::port {
class TPort;
}

class CPortMgr {
 public:
  // The process's manager, made on first use.
  static CPortMgr& GetInstance();

  CPortMgr();
  ~CPortMgr();
  CPortMgr(const CPortMgr&) = delete;
  CPortMgr& operator=(const CPortMgr&) = delete;

  // Takes the mode (random when bRandom is non-zero) and the bases and
  // (re)builds the key table; the pool and the record stay. 1.
  int Init(int bRandom, uint16_t tcpBase, uint16_t udpBase);
  // 1 with *out the key's ports of the family (IPv4 when bV4 is non-zero);
  // 0 with *out unchanged for an unknown key, a fixed range beyond 65535 or
  // random draws run out.
  int GetPort(const std::string& key, mt::port::TPort* out, int bV4);
  // The last answer for the key in the record of random (bRandom non-zero)
  // or fixed mode: true with a copy in *out.
  bool FindRecord(const std::string& key, int bRandom, mt::port::TPort* out) const;
  // Stores a copy of the answer under the key (for random mode with the
  // family its ports were taken from).
  void SaveRecord(const std::string& key, const mt::port::TPort& answer, int bRandom, int bV4 = 1);
  // Prints the mode and the bases, then DumpRecord of the current mode.
  void ShowRecord() const;
  // Prints every recorded answer of the mode, in key order.
  void DumpRecord(int bRandom) const;
  // CPortPool::ShowPool on a copy of the pool taken under the lock, so the
  // slow listing does not hold up requests.
  void ShowPool() const;

  // Runs f(pool) under the lock (tests read and prepare the pool with it).
  template <class F>
  auto WithPool(F f) {
    std::lock_guard<std::mutex> lock(mu_);
    return f(pool_);
  }

  // The entry of a key in the table (see AddPortKey), false when unknown.
  bool FindKey(const std::string& key, uint64_t* entry) const;

 private:
  struct Record;
  using RecordMap = std::map<std::string, Record>;

  void InitPortTable();
  // Inserts or overwrites the key's entry with the running offsets (TCP
  // offset bits 0-15, TCP count 16-31, UDP offset 32-47, UDP count 48-63),
  // then adds the counts to the offsets.
  void AddPortKey(const char* key, uint16_t tcpCount, uint16_t udpCount);
  const Record* FindRecordLocked(const std::string& key, int bRandom) const;
  void SaveRecordLocked(const std::string& key, const mt::port::TPort& answer, int bRandom, int bV4);
  void DumpRecordLocked(int bRandom) const;

  mutable std::mutex mu_;
  uint32_t random_ = 0;
  uint16_t tcpBase_ = 0;
  uint16_t udpBase_ = 0;
  uint16_t tcpOffset_ = 0;
  uint16_t udpOffset_ = 0;
  std::map<std::string, uint64_t> table_;
  CPortPool pool_;
  std::unique_ptr<RecordMap> randomRecord_;
  std::unique_ptr<RecordMap> fixedRecord_;
};
