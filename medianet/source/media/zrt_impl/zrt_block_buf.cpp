#include "source/media/zrt_impl/zrt_block_buf.h"

#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"

namespace zrt {

namespace zrt_block_buf {
constexpr u32 kHeadSize = static_cast<u32>(sizeof(TBlockNode));
constexpr u32 kAlign = static_cast<u32>(alignof(TBlockNode));
}  // namespace zrt_block_buf

CListBuffMgr::~CListBuffMgr() {
  free(m_pMemory);
  m_pMemory = nullptr;
  m_pFreeHead = nullptr;
  m_dwBlockSize = 0;
  m_dwFreeBlockNum = 0;
  m_dwAllocSize = 0;
}

u32 CListBuffMgr::Stride(u32 size) {
  using namespace zrt_block_buf;
  // Blocks lie back to back: the stride is kept a multiple of the head's
  // alignment so that every head is aligned whatever the block size.
  return (size + kHeadSize + kAlign - 1) / kAlign * kAlign;
}

u8* CListBuffMgr::GetBlockData(TBlockNode* block) {
  return block == nullptr ? nullptr : reinterpret_cast<u8*>(block) + zrt_block_buf::kHeadSize;
}

const u8* CListBuffMgr::GetBlockData(const TBlockNode* block) {
  return block == nullptr ? nullptr : reinterpret_cast<const u8*>(block) + zrt_block_buf::kHeadSize;
}

void CListBuffMgr::LinkAll() {
  const u32 stride = Stride(m_dwBlockSize);
  m_pFreeHead = nullptr;
  TBlockNode* prev = nullptr;
  for (u32 i = 0; i < m_dwTotalBlockNum; ++i) {
    auto* node = reinterpret_cast<TBlockNode*>(m_pMemory + static_cast<size_t>(i) * stride);
    node->m_pNext = nullptr;
    node->m_dwUsedLen = 0;
    if (prev == nullptr) {
      m_pFreeHead = node;
    } else {
      prev->m_pNext = node;
    }
    prev = node;
  }
  m_dwFreeBlockNum = m_dwTotalBlockNum;
  m_dwMinFreeBlockNum = m_dwTotalBlockNum;
}

void CListBuffMgr::NoteFree() {
  if (m_dwFreeBlockNum < m_dwMinFreeBlockNum) m_dwMinFreeBlockNum = m_dwFreeBlockNum;
}

bool CListBuffMgr::Create(u32 size, u32 count) {
  if (size == 0 || count == 0) return false;
  const u64 needed = static_cast<u64>(count) * Stride(size);
  if (needed > 0xFFFFFFFFull) {
    mnet_printf("Medianet Malloc Buff failed, size=%d\n", -1);
    free(m_pMemory);
    m_pMemory = nullptr;
    m_pFreeHead = nullptr;
    m_dwAllocSize = m_dwFreeBlockNum = m_dwTotalBlockNum = m_dwMinFreeBlockNum = 0;
    return false;
  }
  m_dwBlockSize = size;
  if (needed > m_dwAllocSize) {
    free(m_pMemory);
    m_pMemory = static_cast<u8*>(malloc(static_cast<size_t>(needed)));
    if (m_pMemory == nullptr) {
      mnet_printf("Medianet Malloc Buff failed, size=%d\n", static_cast<s32>(needed));
      m_pFreeHead = nullptr;
      m_dwAllocSize = m_dwFreeBlockNum = m_dwTotalBlockNum = m_dwMinFreeBlockNum = 0;
      return false;
    }
    m_dwAllocSize = static_cast<u32>(needed);
  }
  m_dwTotalBlockNum = count;
  LinkAll();
  return true;
}

bool CListBuffMgr::ReBuild(u32 size) {
  if (size == 0 || m_pMemory == nullptr) return false;
  u64 used = static_cast<u64>(m_dwTotalBlockNum) * Stride(m_dwBlockSize);
  if (used > m_dwAllocSize) {
    mnet_printf("CListBuffMgr::ReBuild Error. BuffSize=%d dwUsedSize=%d\n", static_cast<s32>(m_dwAllocSize),
                static_cast<s32>(used));
    used = m_dwAllocSize;
  }
  m_dwBlockSize = size;
  m_dwTotalBlockNum = static_cast<u32>(used / Stride(size));
  LinkAll();
  return true;
}

TBlockNode* CListBuffMgr::AllocOneBlock() {
  if (m_pFreeHead == nullptr || m_dwFreeBlockNum == 0) return nullptr;
  TBlockNode* node = m_pFreeHead;
  m_pFreeHead = node->m_pNext;
  node->m_pNext = nullptr;
  node->m_dwUsedLen = 0;
  --m_dwFreeBlockNum;
  NoteFree();
  return node;
}

TBlockNode* CListBuffMgr::AllocBuff(const u8* source, u32 length) {
  if (source == nullptr || length == 0 || m_pFreeHead == nullptr || length > ZRT_BLOCK_MAX_CHAIN_BYTES) return nullptr;
  const u32 blocks = (length + m_dwBlockSize - 1) / m_dwBlockSize;
  if (m_dwFreeBlockNum < blocks) return nullptr;
  TBlockNode* first = m_pFreeHead;
  TBlockNode* node = first;
  TBlockNode* last = nullptr;
  u32 walked = 0;
  u32 offset = 0;
  while (walked < blocks) {
    if (node == nullptr) {
      // The free count disagrees with the list: trust the list from now on.
      mnet_printf("CListBuffMgr: FreeBlockNum error! Free Num=%d But block ptr=NULL\n",
                  static_cast<s32>(m_dwFreeBlockNum - walked));
      m_dwFreeBlockNum = 0;
      m_pFreeHead = nullptr;
      // The blocks walked were already unlinked from nothing: give them back.
      if (last != nullptr) {
        last->m_pNext = nullptr;
        m_pFreeHead = first;
        m_dwFreeBlockNum = walked;
      }
      NoteFree();
      return nullptr;
    }
    const u32 take = (walked + 1 < blocks) ? m_dwBlockSize : length - offset;
    memcpy(GetBlockData(node), source + offset, take);
    node->m_dwUsedLen = take;
    offset += take;
    last = node;
    node = node->m_pNext;
    ++walked;
  }
  m_pFreeHead = node;
  last->m_pNext = nullptr;
  m_dwFreeBlockNum -= blocks;
  NoteFree();
  return first;
}

u32 CListBuffMgr::FreeBuff(TBlockNode* chain) {
  if (chain == nullptr) return 0;
  u32 count = 1;
  TBlockNode* last = chain;
  while (last->m_pNext != nullptr) {
    last = last->m_pNext;
    ++count;
  }
  last->m_pNext = m_pFreeHead;
  m_pFreeHead = chain;
  m_dwFreeBlockNum += count;
  if (m_dwFreeBlockNum > m_dwTotalBlockNum) {
    mnet_printf("CListBuffMgr::FreeBuff Total Block num=%d, but Free Block num=%d\n",
                static_cast<s32>(m_dwTotalBlockNum), static_cast<s32>(m_dwFreeBlockNum));
    m_dwFreeBlockNum = m_dwTotalBlockNum;
  }
  return count;
}

u32 CListBuffMgr::GetBuffLen(const TBlockNode* chain) const {
  u32 sum = 0;
  for (const TBlockNode* node = chain; node != nullptr; node = node->m_pNext) sum += node->m_dwUsedLen;
  return sum;
}

u32 CListBuffMgr::ReadBuff(const TBlockNode* chain, u8* destination) const {
  if (destination == nullptr) return 0;
  u32 sum = 0;
  for (const TBlockNode* node = chain; node != nullptr; node = node->m_pNext) {
    memcpy(destination + sum, GetBlockData(node), node->m_dwUsedLen);
    sum += node->m_dwUsedLen;
  }
  return sum;
}

}  // namespace zrt
