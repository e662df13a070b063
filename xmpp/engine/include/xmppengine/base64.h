#pragma once
// Base64 of RFC 4648 (standard alphabet, with padding), shared by the SASL
// exchange and the client core's payloads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace talk_base {

// The Base64 text of len bytes (padded to a multiple of four characters).
std::string Base64Encode(const uint8_t* data, size_t len);
inline std::string Base64Encode(const std::string& data) {
  return Base64Encode(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

// Strict decoding: false (and *out empty) for anything but canonical Base64 —
// a length that is not a multiple of four, a character outside the alphabet
// (white space included), data after padding, or non-zero unused bits in the
// last group. "" decodes to no bytes.
bool Base64Decode(const std::string& text, std::vector<uint8_t>* out);

}  // namespace talk_base
