#pragma once
// The data store's values: a key map over six fixed pools of memory nodes.
// All value memory is allocated once at creation; storing a value moves a
// node between a pool's free and used lists in constant time.
//
// Thread safety: every public method takes the store's mutex, so the server
// task and the debug commands (telnet task) may call concurrently.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mtdss {

class CNodeSet;

// One slot of a pool.
struct TNode {
  TNode* pPrev = nullptr;
  TNode* pNext = nullptr;
  CNodeSet* pOwner = nullptr;
  uint32_t dwInUse = 0;    // 1 on the used list, 0 on the free list
  uint32_t dwUsedLen = 0;  // bytes of the current value
  uint8_t* pData = nullptr;
  uint32_t dwCapacity = 0;
};

// One pool: NodeNum nodes of DataSize bytes each.
class CNodeSet {
 public:
  CNodeSet(uint16_t nodeNum, uint32_t dataSize);
  CNodeSet(const CNodeSet&) = delete;
  CNodeSet& operator=(const CNodeSet&) = delete;

  uint16_t NodeNum() const { return wNodeNum_; }
  uint32_t DataSize() const { return dwDataSize_; }
  bool HasFree() const { return pFreeHead_ != nullptr; }
  // Head of the free list moved to the head of the used list; null if none.
  TNode* Take();
  // Back to the head of the free list.
  void Release(TNode* node);
  uint32_t CountUsed() const;
  uint32_t CountFree() const;

 private:
  static void Unlink(TNode*& head, TNode* node);
  static void PushFront(TNode*& head, TNode* node);

  uint16_t wNodeNum_;
  uint32_t dwDataSize_;
  TNode* pUsedHead_ = nullptr;
  TNode* pFreeHead_ = nullptr;
  std::unique_ptr<uint8_t[]> data_;
  std::unique_ptr<TNode[]> nodes_;
};

// The six pools in table order.
class CNodeSetMgr {
 public:
  struct PoolSpec {
    uint16_t wNodeNum;
    uint32_t dwDataSize;
  };
  static const PoolSpec kPools[6];

  CNodeSetMgr();
  // The smallest pool with a free node whose data size is strictly greater
  // than n (earlier pool on equal sizes); null for n == 0, n > 16384 or when
  // no such pool has a free node.
  TNode* GetNode(uint32_t n);
  uint32_t MaxDataSize() const;
  const std::vector<std::unique_ptr<CNodeSet>>& Sets() const { return sets_; }

 private:
  std::vector<std::unique_ptr<CNodeSet>> sets_;
};

// Result codes of the XML-RPC methods.
enum : int {
  kDssOk = 0,
  kDssNoKey = 1,         // GetData: no such key
  kDssBufTooSmall = 2,   // GetData: the value is longer than the buffer
  kDssNoNode = 3,        // SetData: no free node for the value
  kDssTooLarge = 4,      // SetData: value longer than the largest pool
};

inline constexpr uint32_t kDssSetBufLen = 20480;   // SetData's copy buffer
inline constexpr uint32_t kDssGetBufLen = 16384;   // GetData's read buffer
inline constexpr uint32_t kDssMaxPlaceable = 16384;

class CDssValueStore {
 public:
  // kDssOk, kDssNoNode or kDssTooLarge; an old value stays on failure.
  int Set(const std::string& key, const uint8_t* data, uint32_t n);
  // kDssOk with *len bytes copied to dst (at most capacity), kDssNoKey, or
  // kDssBufTooSmall with *len the value's length when it exceeds capacity.
  int Get(const std::string& key, uint8_t* dst, uint32_t capacity, uint32_t* len);
  // Always kDssOk.
  int Del(const std::string& key);

  // Inspection (tests, debug commands).
  bool Contains(const std::string& key);
  // Data size of the pool holding the key's node; 0 when absent.
  uint32_t PoolSizeOf(const std::string& key);
  // Address of the key's node (identity only); null when absent.
  const void* NodeOf(const std::string& key);
  // Copy of the value; false when absent.
  bool Value(const std::string& key, std::vector<uint8_t>* out);
  struct PoolInfo {
    const void* address;
    uint32_t nodeNum, used, free, dataSize;
  };
  std::vector<PoolInfo> Pools();

 private:
  std::mutex mu_;
  CNodeSetMgr mgr_;
  std::map<std::string, TNode*> map_;
};

}  // namespace mtdss
