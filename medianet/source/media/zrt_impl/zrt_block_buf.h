#pragma once
// The legacy receiver's block store: one allocation cut into equal blocks,
// the free ones kept on a singly linked list, handed out as chains. After
// Create nothing here calls the heap, so taking and returning payload space
// on packet intake is list work only.
//
// Each block starts with its TBlockNode head (next pointer, used length)
// followed by the block's data bytes. A chain is a run of blocks linked by
// next, the last one with a null next; its data is the used bytes of its
// blocks in order. Whoever takes a chain owns it until FreeBuff; Create and
// ReBuild re-cut the memory and forfeit every chain given out before.
//
// Not thread-safe: the receiver calls it under its own lock.

#include "common/mnet_types.h"

namespace zrt {

// The largest chain AllocBuff hands out.
#define ZRT_BLOCK_MAX_CHAIN_BYTES 524288u

struct TBlockNode {
  TBlockNode* m_pNext;
  u32 m_dwUsedLen;
};

class CListBuffMgr {
 public:
  CListBuffMgr() = default;
  ~CListBuffMgr();
  CListBuffMgr(const CListBuffMgr&) = delete;
  CListBuffMgr& operator=(const CListBuffMgr&) = delete;

  // Cuts count blocks of size data bytes; the allocation only ever grows (a
  // later Create that fits reuses it). False for a size or count of 0 or
  // when the memory cannot be had (the store is then empty).
  bool Create(u32 size, u32 count);
  // Re-cuts the same memory into blocks of the new size; every chain given
  // out before is forfeit. False for a size of 0 or a store without memory.
  bool ReBuild(u32 size);

  // One block with next and used length cleared, or null when none is free.
  TBlockNode* AllocOneBlock();
  // A chain holding a copy of length bytes: every block full but the last.
  // Null for null bytes, a length of 0 or above ZRT_BLOCK_MAX_CHAIN_BYTES, or
  // too few free blocks.
  TBlockNode* AllocBuff(const u8* source, u32 length);
  // Hands a chain back: the number of blocks returned (0 for null).
  u32 FreeBuff(TBlockNode* chain);
  // Sum of the used lengths of a chain.
  u32 GetBuffLen(const TBlockNode* chain) const;
  // Copies the chain's data into destination: the bytes copied (0 for a null
  // destination). The destination must hold GetBuffLen(chain) bytes.
  u32 ReadBuff(const TBlockNode* chain, u8* destination) const;

  u32 GetBlockSize() const { return m_dwBlockSize; }
  u32 GetBlockNum() const { return m_dwTotalBlockNum; }
  u32 GetFreeBlockNum() const { return m_dwFreeBlockNum; }
  u32 GetMinFreeBlockNum() const { return m_dwMinFreeBlockNum; }
  u32 GetAllocatedSize() const { return m_dwAllocSize; }
  static u8* GetBlockData(TBlockNode* block);
  static const u8* GetBlockData(const TBlockNode* block);
  // Bytes a block takes in the allocation beyond its data: its head, with
  // the block stride kept a multiple of the head's alignment.
  static u32 Stride(u32 size);

 private:
  void LinkAll();
  void NoteFree();

  u32 m_dwBlockSize = 0;
  u8* m_pMemory = nullptr;
  u32 m_dwFreeBlockNum = 0;
  TBlockNode* m_pFreeHead = nullptr;
  u32 m_dwMinFreeBlockNum = 0;
  u32 m_dwAllocSize = 0;
  u32 m_dwTotalBlockNum = 0;
};

}  // namespace zrt
