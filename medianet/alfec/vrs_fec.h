#pragma once
// The block erasure code under the application-layer FEC: from k source
// symbols, m repair symbols such that any k of the k + m give back every
// source. A systematic Reed-Solomon code over GF(2^8) (x^8 + x^4 + x^3 +
// x^2 + 1) whose generator is a Vandermonde matrix times the inverse of its
// top k rows; repair packets cross the network, so the output is fixed to
// the bit. Symbols are byte strings of unequal lengths: a shorter one counts
// as zero-padded.
//
// Results: 0 done, -1 not enough symbols or a singular matrix, -2 encode
// before init, -3 bad arguments or counts other than the codec's, -4 out of
// memory, -6 encode on a decoder. A failure leaves the codec usable.

#include <memory>

#include "common/mnet_types.h"

struct fec_symbol_t {
  u8* data;      // the caller's buffer
  s32 data_len;  // bytes
  s32 status;    // 0 available, 1 lost, 2 rebuilt by decode (encode reads none)
};

struct fec_param_t {
  s32 k;  // source symbols
  s32 m;  // repair symbols
};

inline constexpr s32 kFecSymbolAvailable = 0;
inline constexpr s32 kFecSymbolLost = 1;
inline constexpr s32 kFecSymbolRebuilt = 2;
inline constexpr s32 kFecTypeVrs = 2;
inline constexpr s32 kFecRoleEncoder = 1;
inline constexpr s32 kFecRoleDecoder = 2;

class zrtfec {
 public:
  virtual ~zrtfec() = default;
  virtual s32 init(const fec_param_t* param) = 0;
  // repairs[i] ^= sum over j of G[k + i][j] * sources[j]: repairs come in
  // zero-filled, each at least as long as the longest source.
  virtual s32 encode(fec_symbol_t* sources, s32 k, fec_symbol_t* repairs, s32 m) = 0;
  // Rebuilds every source of status 1 (handed in zero-filled, data_len the
  // length to rebuild) from the available sources and repairs.
  virtual s32 decode(fec_symbol_t* sources, s32 k, fec_symbol_t* repairs, s32 m) = 0;
  // The longest data_len among the symbols that are not lost (0: none).
  virtual s32 get_max_source_len(const fec_symbol_t* symbols, s32 count) = 0;
  virtual s32 get_max_repair_len(const fec_symbol_t* symbols, s32 count) = 0;
};

class vrs_fec : public zrtfec {
 public:
  explicit vrs_fec(bool is_encoder) : is_encoder_(is_encoder) {}
  s32 init(const fec_param_t* param) override;
  s32 encode(fec_symbol_t* sources, s32 k, fec_symbol_t* repairs, s32 m) override;
  s32 decode(fec_symbol_t* sources, s32 k, fec_symbol_t* repairs, s32 m) override;
  s32 get_max_source_len(const fec_symbol_t* symbols, s32 count) override;
  s32 get_max_repair_len(const fec_symbol_t* symbols, s32 count) override;

  s32 type() const { return type_; }
  bool is_encoder() const { return is_encoder_; }
  // Row-major (k + m) x k generator (null before init): its first k rows
  // are the identity.
  const u8* enc_matrix() const { return enc_matrix_.get(); }

 private:
  bool is_encoder_;
  s32 type_ = kFecTypeVrs;
  s32 k_ = 0;
  s32 m_ = 0;
  std::unique_ptr<u8[]> enc_matrix_;
  std::unique_ptr<u8[]> dec_matrix_;
};

// GF(2^8) as the codec computes it (built on first use, then read-only).
namespace alfec_gf {
u8 Mul(u8 a, u8 b);
u8 Inv(u8 a);
// The field's exponent table: 510 bytes, alpha^i twice over.
const u8* ExpTable();
// The ways the codec multiplies a run of bytes, narrowest first: a byte at a
// time, 32 bytes a step through nibble tables, 128 bytes a step through
// nibble tables, 128 bytes a step by GFNI's affine step. All give the same
// bytes.
inline constexpr s32 kPathBytewise = 0;
inline constexpr s32 kPathAvx2 = 1;
inline constexpr s32 kPathAvx512 = 2;
inline constexpr s32 kPathAvx512Gfni = 3;
// The widest path this processor has.
s32 MachinePath();
// The codec takes no path wider than `widest` (at most the machine's) from
// now on; returns the limit before. For tests of each path.
s32 LimitPath(s32 widest);
// The path in force: the machine's widest, or the limit.
s32 Path();
// The codec's sums for other codes over the same field (the legacy stack's
// RS parity): dsts[r] ^= sum over j of coef[r * nin + j] * srcs[j] for
// r < nout, j < nin (nin at most 255), each pair over the shorter of its two
// lengths, on the path in force. Destinations and sources must not overlap.
void MulAddRows(u8* const* dsts, const s32* dst_lens, s32 nout, const u8* const* srcs, const s32* src_lens,
                s32 nin, const u8* coef);
}  // namespace alfec_gf

// The factory: a vrs_fec for type 2 (an encoder for role 1), else null.
zrtfec* alfec_create(s32 type, s32 role);
s32 alfec_init(zrtfec* fec, const fec_param_t* param);
s32 alfec_encode(zrtfec* fec, fec_symbol_t* sources, s32 k, fec_symbol_t* repairs, s32 m);
s32 alfec_decode(zrtfec* fec, fec_symbol_t* sources, s32 k, fec_symbol_t* repairs, s32 m);
s32 alfec_get_max_source_len(zrtfec* fec, const fec_symbol_t* symbols, s32 count);
s32 alfec_get_max_repair_len(zrtfec* fec, const fec_symbol_t* symbols, s32 count);
// Deletes the codec (null: nothing); returns null.
zrtfec* alfec_destroy(zrtfec* fec);
