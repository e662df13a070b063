// The XOR FEC calculations of the legacy RTP stack.
#include "source/media/zrt_impl/zrt_xor_fec.h"

#include <immintrin.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "alfec/vrs_fec.h"
#include "common/mnet_log.h"

namespace zrt_xor_fec {

// Both calc entries run this first. The cap of 20 keeps the data units below the parity entries,
// which start at 20, and the length cap keeps a unit inside its entry's buffer.
BOOL32 PreconditionsHold(const TFecGroup* group, u32 version, u32 num, u32 length) {
  return group != nullptr && version > 0 && num > 0 && num <= ZRT_FEC_MAX_DATA && length > 0 &&
         length <= MAX_FEC_PAYLOAD_LEN && length % sizeof(u32) == 0;
}

BOOL32 Present(const TFecUnit& unit) { return unit.tHdr.data_len != 0; }

void SetParityHeader(TFecPackHdr* hdr, u32 version, u32 mode, u32 position, u32 length) {
  // The count is read before the next statement wipes the whole header; taken afterwards it would
  // be 0.
  const u32 total = hdr->group_size;
  *hdr = TFecPackHdr{};
  hdr->header_len = 8;
  hdr->parity = 1;
  hdr->version = version;
  hdr->fec_mode = mode;
  hdr->position = position;
  // The length is nonzero by the preconditions, so Present holds for a finished parity entry.
  hdr->data_len = length;
  hdr->group_size = mode == 2 ? total : 0;  // mode 2 keeps the entry's count
}

// Moves whole entries: out[a] = in[map(a)] for the positions 1..3k-1, where
// map(a) = a / 3 + (a % 3) * k is the interleave (a transpose of the three
// thirds). Units behind the thirds stay where they are.
void Interleave(TFecGroup* group, u32 k, BOOL32 undo) {
  // With fewer than three data units k is 0 and there is nothing to move. The largest k is 20 / 3
  // = 6, so at most 18 entries are covered and the copy has room for them.
  if (k == 0) return;
  TFecUnit copy[ZRT_FEC_MAX_DATA];
  const u32 covered = 3 * k;
  for (u32 a = 0; a < covered; ++a) copy[a] = group->atUnit[a];
  for (u32 a = 1; a + 1 < covered; ++a) {
    // For k = 2 the positions 0..5 take the units 0, 2, 4, 1, 3, 5. Any three neighbours come from
    // three different thirds, so a burst of three losses costs each parity block one unit, which
    // it can rebuild. The first and last positions map to themselves, so the loop leaves them out.
    const u32 m = a / 3 + (a % 3) * k;
    if (undo) {
      group->atUnit[m] = copy[a];
    } else {
      group->atUnit[a] = copy[m];
    }
  }
}

// dst = XOR of the n sources, 64 bytes at a time across all of them.
__attribute__((target("avx512f,avx512bw"))) void XorManyAvx512(u8* dst, const u8* const* src, u32 n, u32 len) {
  // Must run only on a CPU with these instructions; XorMany makes that choice. Every source is
  // read at an offset before dst is written there, which is why dst may itself be a source.
  u32 k = 0;
  for (; k + 64 <= len; k += 64) {
    __m512i v = _mm512_loadu_si512(src[0] + k);
    for (u32 i = 1; i < n; ++i) v = _mm512_xor_si512(v, _mm512_loadu_si512(src[i] + k));
    _mm512_storeu_si512(dst + k, v);
  }
  // The tail of 1 to 63 bytes goes through a byte mask, so nothing past len is read or written.
  // With len = 100, 36 bytes remain, the shift is 28 and the low 36 mask bits are set. Without
  // this test an exact multiple of 64 would shift by 64, which is undefined.
  if (k < len) {
    const __mmask64 mask = ~0ull >> (64u - (len - k));
    __m512i v = _mm512_maskz_loadu_epi8(mask, src[0] + k);
    for (u32 i = 1; i < n; ++i) v = _mm512_xor_si512(v, _mm512_maskz_loadu_epi8(mask, src[i] + k));
    _mm512_mask_storeu_epi8(dst + k, mask, v);
  }
}

// The same with 256-bit registers, two a step (64 bytes across all
// sources); what is left of the last step goes 8 bytes, then 1, at a time.
__attribute__((target("avx2"))) void XorManyAvx2(u8* dst, const u8* const* src, u32 n, u32 len) {
  u32 k = 0;
  for (; k + 64 <= len; k += 64) {
    __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[0] + k));
    __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[0] + k + 32));
    for (u32 i = 1; i < n; ++i) {
      v0 = _mm256_xor_si256(v0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[i] + k)));
      v1 = _mm256_xor_si256(v1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[i] + k + 32)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), v0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k + 32), v1);
  }
  // One 32-byte step at most fits here, leaving up to 31 bytes. For len = 988 the main loop covers
  // 960, this step is skipped, three 8-byte steps follow and the last 4 bytes go singly.
  if (k + 32 <= len) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[0] + k));
    for (u32 i = 1; i < n; ++i) v = _mm256_xor_si256(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[i] + k)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), v);
    k += 32;
  }
  for (; k + 8 <= len; k += 8) {
    uint64_t v;
    std::memcpy(&v, src[0] + k, 8);
    for (u32 i = 1; i < n; ++i) {
      uint64_t w;
      std::memcpy(&w, src[i] + k, 8);
      v ^= w;
    }
    std::memcpy(dst + k, &v, 8);
  }
  for (; k < len; ++k) {
    u8 v = src[0][k];
    for (u32 i = 1; i < n; ++i) v ^= src[i][k];
    dst[k] = v;
  }
}

// dst = XOR of the n sources (dst may be one of them), on the path the
// packetizers' codec has in force: 64-bit words on the bytewise path.
void XorMany(u8* dst, const u8* const* src, u32 n, u32 len) {
  // The paths below read src[0] unconditionally, so an empty list has to end here. It arises in
  // mode 2 when a third holds no units.
  if (n == 0) {
    std::memset(dst, 0, len);
    return;
  }
  // The widest path is tested first, since the comparison also accepts higher path values.
  const s32 path = alfec_gf::Path();
  if (path >= alfec_gf::kPathAvx512) {
    XorManyAvx512(dst, src, n, len);
    return;
  }
  if (path >= alfec_gf::kPathAvx2) {
    XorManyAvx2(dst, src, n, len);
    return;
  }
  u32 k = 0;
  for (; k + 32 <= len; k += 32) {
    uint64_t v[4];
    // memcpy lets the words be loaded from any alignment.
    std::memcpy(v, src[0] + k, 32);
    for (u32 i = 1; i < n; ++i) {
      uint64_t w[4];
      std::memcpy(w, src[i] + k, 32);
      for (int j = 0; j < 4; ++j) v[j] ^= w[j];
    }
    std::memcpy(dst + k, v, 32);
  }
  for (; k < len; ++k) {
    u8 v = src[0][k];
    for (u32 i = 1; i < n; ++i) v ^= src[i][k];
    dst[k] = v;
  }
}

// dst = start (when given) XOR units first..first+count-1 except skip.
void Combine(TFecGroup* group, u8* dst, const u8* start, u32 first, u32 count, u32 skip, u32 length) {
  // One slot more than the group has entries, for the optional start block.
  const u8* src[ZRT_FEC_ENTRIES + 1];
  u32 n = 0;
  if (start != nullptr) src[n++] = start;
  for (u32 i = first; i < first + count; ++i) {
    // To leave nothing out, callers pass an index just past the range as skip.
    if (i != skip) src[n++] = group->atUnit[i].pbyPayload;
  }
  XorMany(dst, src, n, length);
}

// Scans units first..first+count-1: -1 when a unit is invalid or a second
// one is absent, else the index of the absent unit or count+first when all
// are present.
s32 ScanThird(const TFecGroup* group, u32 first, u32 count, u32 version, u32 mode, u32 num,
              u32* lost) {
  *lost = first + count;
  // The return value is only 0 or -1; the index goes out through lost, where first + count stands
  // for no loss and so cannot collide with a real entry.
  for (u32 i = first; i < first + count; ++i) {
    const TFecUnit& unit = group->atUnit[i];
    if (!Present(unit)) {
      // One XOR block can restore a single unit, so a second gap ends the scan.
      if (*lost != first + count) return -1;
      *lost = i;
      continue;
    }
    // num is the count of the whole group, because a unit's position may lie anywhere in it and
    // not just in this third.
    if (data_packet_is_valid(&unit.tHdr, version, mode, num) != 0) return -1;
  }
  return 0;
}

// An absent unit still needs an attached buffer, as the rebuilt bytes are written there.
BOOL32 CanRepair(const TFecGroup* group, u32 lost) {
  return group->atUnit[lost].pbyPayload != nullptr;
}

}  // namespace zrt_xor_fec

void zrt_xor_into(u8* dst, const u8* src, u32 len) {
  // Listing dst as the first source turns the many-source sum into an in-place one.
  const u8* both[2] = {dst, src};
  zrt_xor_fec::XorMany(dst, both, 2, len);
}

void zrt_xor_many(u8* dst, const u8* const* src, u32 n, u32 len) { zrt_xor_fec::XorMany(dst, src, n, len); }

void zrt_fec_unit_attach(TFecUnit* unit, u8* buffer) {
  if (unit == nullptr) return;
  unit->pbyBuf = buffer;
  // Returning early matters, since adding the offset to null would give a payload pointer that
  // looks usable.
  if (buffer == nullptr) {
    unit->pbyPayload = nullptr;
    return;
  }
  // The payload starts 40 to 43 bytes into the buffer. A buffer at address 1001 gives 1041,
  // rounded up to 1044, so offset 43; even then 1400 payload bytes end at 1443, within the 1500 of
  // an entry.
  const uintptr_t at = reinterpret_cast<uintptr_t>(buffer) + ZRT_FEC_PAYLOAD_OFFSET;
  unit->pbyPayload = buffer + ((at + 3u) & ~uintptr_t{3}) - reinterpret_cast<uintptr_t>(buffer);
}

s32 sender_fec_calc(ptFecGroup group, u32 dwVersion, u32 mode, u32 dwNum, u32 dwLength) {
  using namespace zrt_xor_fec;
  if (!PreconditionsHold(group, dwVersion, dwNum, dwLength)) return -1;
  // All pointers are checked before anything is written, so a -1 leaves the group as it was.
  for (u32 i = 0; i < dwNum; ++i) {
    if (group->atUnit[i].pbyPayload == nullptr) return -1;
  }
  if (mode == 0) {
    TFecUnit& parity = group->atUnit[ZRT_FEC_PARITY_BASE];
    if (parity.pbyPayload == nullptr) return -1;
    Combine(group, parity.pbyPayload, nullptr, 0, dwNum, dwNum, dwLength);
    SetParityHeader(&parity.tHdr, dwVersion, 0, 0, dwLength);
    group->byParityNum = 1;
  } else if (mode == 1) {
    return -1;
  } else if (mode == 2) {
    if (dwNum % 3 != 0) mnet_printf("##fec recv pack num not valid\n");
    const u32 k = dwNum / 3;
    for (u32 i = 0; i < 3; ++i) {
      if (group->atUnit[ZRT_FEC_PARITY_BASE + i].pbyPayload == nullptr) return -1;
    }
    // With dwNum = 9, k is 3 and the entries 20, 21 and 22 cover the units 0..2, 3..5 and 6..8.
    for (u32 i = 0; i < 3; ++i) {
      TFecUnit& parity = group->atUnit[ZRT_FEC_PARITY_BASE + i];
      Combine(group, parity.pbyPayload, nullptr, i * k, k, i * k + k, dwLength);
      SetParityHeader(&parity.tHdr, dwVersion, 2, i, dwLength);
    }
    group->byParityNum = 3;
    // This has to come last, because the sums above rely on each third being contiguous. It
    // reorders the caller's entries, so a second call on the same group would combine different
    // units.
    Interleave(group, k, 0);
  } else {
    mnet_printf("Can not recognize the algorithm!\n");
    return 0;
  }
  return 0;
}

s32 receiver_fec_calc(ptFecGroup group, u32 dwVersion, u32 mode, u32 dwNum, u32 dwLength) {
  using namespace zrt_xor_fec;
  if (!PreconditionsHold(group, dwVersion, dwNum, dwLength)) return -1;
  if (mode == 0) {
    u32 lost = 0;
    if (ScanThird(group, 0, dwNum, dwVersion, 0, dwNum, &lost) != 0) return -1;
    // With no gap the parity block is not looked at, so its loss does not matter.
    if (lost == dwNum) return 0;
    const TFecUnit& parity = group->atUnit[ZRT_FEC_PARITY_BASE];
    if (!Present(parity) || parity.pbyPayload == nullptr) return -2;
    if (crc_packet_is_valid(&parity.tHdr, dwVersion, 0, dwNum + 1) != 0) return -3;
    if (!CanRepair(group, lost)) return -1;
    // Since P = A ^ B ^ C, a lost B is P ^ A ^ C: the parity block starts the sum and the lost
    // entry is skipped.
    Combine(group, group->atUnit[lost].pbyPayload, parity.pbyPayload, 0, dwNum, lost, dwLength);
    // Only the payload is rebuilt. The header keeps data_len 0, so Present stays false and this
    // flag is what marks the unit as usable; nothing here resets it.
    group->atUnit[lost].dwRecovered = 1;
    return 0;
  }
  if (mode == 1) return -1;
  if (mode != 2) {
    mnet_printf("Can not recognize the algorithm!\n");
    return 0;
  }
  if (dwNum % 3 != 0) mnet_printf("##fec recv pack num not valid\n");
  const u32 k = dwNum / 3;
  // The order is restored before any check, so the entries have moved even when the answer is -1.
  // Each call moves them again, so a received group should pass through once.
  Interleave(group, k, 1);
  s32 answer = 0;
  for (u32 g = 0; g < 3 && k > 0; ++g) {
    u32 lost = 0;
    if (ScanThird(group, g * k, k, dwVersion, 2, dwNum, &lost) != 0) {
      // The failure is remembered while the other thirds still get their repair.
      answer = -1;
      continue;
    }
    if (lost == g * k + k) continue;
    const TFecUnit& parity = group->atUnit[ZRT_FEC_PARITY_BASE + g];
    // A third without usable parity is passed over and the answer stays unchanged, so dwRecovered
    // has to be consulted to learn which gaps were filled.
    if (!Present(parity) || parity.pbyPayload == nullptr) continue;
    if (crc_packet_is_valid(&parity.tHdr, dwVersion, 2, dwNum + 3) != 0) continue;
    if (!CanRepair(group, lost)) continue;
    Combine(group, group->atUnit[lost].pbyPayload, parity.pbyPayload, g * k, k, lost, dwLength);
    group->atUnit[lost].dwRecovered = 1;
  }
  return answer;
}

s32 data_packet_is_valid(const TFecPackHdr* hdr, u32 dwVersion, u32 mode, u32 dwNum) {
  if (hdr == nullptr) return -1;
  // The dwNum > 0 test guards the unsigned dwNum - 1, which would wrap for 0 and accept every
  // position.
  const BOOL32 ok = hdr->header_len == 8 && hdr->parity == 0 && hdr->version == dwVersion &&
                    hdr->fec_mode == mode && hdr->reserved1 == 0 && hdr->reserved2 == 0 &&
                    dwNum > 0 && hdr->position <= dwNum - 1 && hdr->reserved3 == 0;
  return ok ? 0 : -1;
}

s32 crc_packet_is_valid(const TFecPackHdr* hdr, u32 dwVersion, u32 mode, u32 limit) {
  if (hdr == nullptr) return -1;
  // Mode 1 alone tolerates a 1 in reserved1; the calculations here ask for modes 0 and 2, where it
  // must be 0.
  const u32 max_check = mode == 1 ? 1u : 0u;
  const BOOL32 ok = hdr->header_len == 8 && hdr->parity == 1 && hdr->version == dwVersion &&
                    hdr->fec_mode == mode && hdr->reserved1 <= max_check && hdr->reserved2 == 0 &&
                    limit > 0 && hdr->position <= limit - 1 && hdr->reserved3 == 0;
  return ok ? 0 : -1;
}

s32 fec_get_version(char* text, u32 size) {
  if (text == nullptr || size == 0) return -1;
  // snprintf cuts a long text to fit and still ends it with NUL, and the result is 0 in that case
  // too.
  std::snprintf(text, size, "FEC version: %s\t, Compiled at: %s %s\n", ZRT_FEC_VERSION_TEXT, __DATE__,
                __TIME__);
  return 0;
}
