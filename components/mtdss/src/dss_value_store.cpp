// The data store's values: key map over six fixed pools.

#include "dss_value_store.h"

#include <cstdint>
#include <cstring>

#include "mtlog/mtlog.h"

namespace mtdss {

namespace {

// Guarded node copy: copies min(capacity, n) bytes; a missing buffer or a
// zero capacity is skipped with the console print. An empty value copies
// nothing.
void NodeCopy(uint8_t* dst, uint32_t capacity, const uint8_t* src, uint32_t n, int line) {
  if (n == 0) return;
  if (dst == nullptr || src == nullptr || capacity == 0) {
    mtPrintf("SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(dst)), static_cast<int>(capacity),
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(src)), static_cast<int>(n), __FILE__, line);
    return;
  }
  std::memcpy(dst, src, n < capacity ? n : capacity);
}

}  // namespace

// ---- CNodeSet -----------------------------------------------------------------

CNodeSet::CNodeSet(uint16_t nodeNum, uint32_t dataSize)
    : wNodeNum_(nodeNum),
      dwDataSize_(dataSize),
      data_(new uint8_t[static_cast<size_t>(nodeNum) * dataSize]()),
      nodes_(new TNode[nodeNum]) {
  // Every node on the free list in array order.
  for (uint32_t i = 0; i < nodeNum; ++i) {
    TNode& node = nodes_[i];
    node.pOwner = this;
    node.pData = data_.get() + static_cast<size_t>(i) * dataSize;
    node.dwCapacity = dataSize;
    node.pPrev = i > 0 ? &nodes_[i - 1] : nullptr;
    node.pNext = i + 1 < nodeNum ? &nodes_[i + 1] : nullptr;
  }
  pFreeHead_ = nodeNum > 0 ? &nodes_[0] : nullptr;
}

void CNodeSet::Unlink(TNode*& head, TNode* node) {
  if (node->pPrev) node->pPrev->pNext = node->pNext;
  else head = node->pNext;
  if (node->pNext) node->pNext->pPrev = node->pPrev;
  node->pPrev = node->pNext = nullptr;
}

void CNodeSet::PushFront(TNode*& head, TNode* node) {
  node->pPrev = nullptr;
  node->pNext = head;
  if (head) head->pPrev = node;
  head = node;
}

TNode* CNodeSet::Take() {
  TNode* node = pFreeHead_;
  if (!node) return nullptr;
  Unlink(pFreeHead_, node);
  PushFront(pUsedHead_, node);
  node->dwInUse = 1;
  return node;
}

void CNodeSet::Release(TNode* node) {
  if (!node || node->pOwner != this || !node->dwInUse) return;
  Unlink(pUsedHead_, node);
  PushFront(pFreeHead_, node);
  node->dwInUse = 0;
}

uint32_t CNodeSet::CountUsed() const {
  uint32_t n = 0;
  for (const TNode* p = pUsedHead_; p; p = p->pNext) ++n;
  return n;
}

uint32_t CNodeSet::CountFree() const {
  uint32_t n = 0;
  for (const TNode* p = pFreeHead_; p; p = p->pNext) ++n;
  return n;
}

// ---- CNodeSetMgr --------------------------------------------------------------

const CNodeSetMgr::PoolSpec CNodeSetMgr::kPools[6] = {
    {1000, 1024},
    {100, 2048},
    {100, 4096},
    {50, 8192},
    {50, 16384},
    {5, 20480},
};

CNodeSetMgr::CNodeSetMgr() {
  for (const PoolSpec& spec : kPools) sets_.push_back(std::make_unique<CNodeSet>(spec.wNodeNum, spec.dwDataSize));
}

TNode* CNodeSetMgr::GetNode(uint32_t n) {
  if (n == 0 || n > kDssMaxPlaceable) return nullptr;
  CNodeSet* best = nullptr;
  for (const auto& set : sets_) {
    if (!set->HasFree() || set->DataSize() <= n) continue;
    if (!best || set->DataSize() < best->DataSize()) best = set.get();
  }
  return best ? best->Take() : nullptr;
}

uint32_t CNodeSetMgr::MaxDataSize() const {
  uint32_t max = 0;
  for (const auto& set : sets_) max = set->DataSize() > max ? set->DataSize() : max;
  return max;
}

// ---- CDssValueStore -----------------------------------------------------------

int CDssValueStore::Set(const std::string& key, const uint8_t* data, uint32_t n) {
  if (n > kDssSetBufLen) return kDssTooLarge;
  std::lock_guard<std::mutex> lock(mu_);
  auto it = map_.find(key);
  if (it != map_.end() && it->second->pOwner->DataSize() >= n) {
    TNode* node = it->second;
    NodeCopy(node->pData, node->dwCapacity, data, n, __LINE__);
    node->dwUsedLen = n;
    return kDssOk;
  }
  if (n > mgr_.MaxDataSize()) return kDssTooLarge;
  TNode* node = mgr_.GetNode(n);
  if (!node) return kDssNoNode;
  NodeCopy(node->pData, node->dwCapacity, data, n, __LINE__);
  node->dwUsedLen = n;
  if (it != map_.end()) {
    TNode* old = it->second;
    it->second = node;
    old->pOwner->Release(old);
  } else {
    map_.emplace(key, node);
  }
  return kDssOk;
}

int CDssValueStore::Get(const std::string& key, uint8_t* dst, uint32_t capacity, uint32_t* len) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = map_.find(key);
  if (it == map_.end()) return kDssNoKey;
  const TNode* node = it->second;
  *len = node->dwUsedLen;
  if (node->dwUsedLen > capacity) return kDssBufTooSmall;
  NodeCopy(dst, capacity, node->pData, node->dwUsedLen < node->dwCapacity ? node->dwUsedLen : node->dwCapacity,
           __LINE__);
  return kDssOk;
}

int CDssValueStore::Del(const std::string& key) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = map_.find(key);
  if (it != map_.end()) {
    it->second->pOwner->Release(it->second);
    map_.erase(it);
  }
  return kDssOk;
}

bool CDssValueStore::Contains(const std::string& key) {
  std::lock_guard<std::mutex> lock(mu_);
  return map_.count(key) != 0;
}

uint32_t CDssValueStore::PoolSizeOf(const std::string& key) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = map_.find(key);
  return it == map_.end() ? 0 : it->second->pOwner->DataSize();
}

const void* CDssValueStore::NodeOf(const std::string& key) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = map_.find(key);
  return it == map_.end() ? nullptr : it->second;
}

bool CDssValueStore::Value(const std::string& key, std::vector<uint8_t>* out) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = map_.find(key);
  if (it == map_.end()) return false;
  const TNode* node = it->second;
  out->assign(node->pData, node->pData + (node->dwUsedLen < node->dwCapacity ? node->dwUsedLen : node->dwCapacity));
  return true;
}

std::vector<CDssValueStore::PoolInfo> CDssValueStore::Pools() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<PoolInfo> out;
  for (const auto& set : mgr_.Sets())
    out.push_back({set.get(), set->NodeNum(), set->CountUsed(), set->CountFree(), set->DataSize()});
  return out;
}

}  // namespace mtdss
