/*
 * Implements the engine's default payload cipher as a fixed, keyless transform: the bytes are
 * inverted and a two-byte trailer is added, and the way back strips the trailer and inverts again.
 * The four cipher methods ignore their channel argument and forward to two shared helpers, so RTP
 * and RTCP are treated alike. No state is kept between calls, and the caller's length variable
 * carries the room in and the written size out.
 */
#include "mnet_engine/mnet_engine_types.h"

namespace webrtc {

namespace mnet_engine_types {

constexpr uint8_t kTrailer[2] = {0x61, 0x62};  // "ab"

// Inverts in_length bytes and appends "ab"; the room is checked first.
int32_t Wrap(const uint8_t* in, uint8_t* out, int32_t in_length, int32_t* out_length) {
  if ((in == nullptr && in_length > 0) || out == nullptr || out_length == nullptr || in_length < 0) return -1;
  // The trailer needs two bytes of room: 3 input bytes are refused unless *out_length is at least
  // 5.
  if (*out_length < in_length + 2) return -1;
  // The complement is computed as int, so the cast keeps the low byte: 0x0F becomes 0xF0.
  for (int32_t i = 0; i < in_length; ++i) out[i] = static_cast<uint8_t>(~in[i]);
  out[in_length] = kTrailer[0];
  out[in_length + 1] = kTrailer[1];
  *out_length = in_length + 2;
  return *out_length;
}

// Inverts all but the last two bytes.
int32_t Unwrap(const uint8_t* in, uint8_t* out, int32_t in_length, int32_t* out_length) {
  // A length of exactly 2 is a bare trailer and yields an empty result with return value 0.
  if (in == nullptr || out == nullptr || out_length == nullptr || in_length < 2) return -1;
  if (*out_length < in_length - 2) return -1;
  for (int32_t i = 0; i < in_length - 2; ++i) out[i] = static_cast<uint8_t>(~in[i]);
  *out_length = in_length - 2;
  return *out_length;
}

}  // namespace mnet_engine_types

int32_t MnetDefaultCipher::Encrypt(int32_t, const uint8_t* in, uint8_t* out, int32_t in_length,
                                   int32_t* out_length) {
  return mnet_engine_types::Wrap(in, out, in_length, out_length);
}

int32_t MnetDefaultCipher::Decrypt(int32_t, const uint8_t* in, uint8_t* out, int32_t in_length,
                                   int32_t* out_length) {
  return mnet_engine_types::Unwrap(in, out, in_length, out_length);
}

int32_t MnetDefaultCipher::EncryptRtcp(int32_t, const uint8_t* in, uint8_t* out, int32_t in_length,
                                       int32_t* out_length) {
  return mnet_engine_types::Wrap(in, out, in_length, out_length);
}

int32_t MnetDefaultCipher::DecryptRtcp(int32_t, const uint8_t* in, uint8_t* out, int32_t in_length,
                                       int32_t* out_length) {
  return mnet_engine_types::Unwrap(in, out, in_length, out_length);
}

}  // namespace webrtc
