// Base64, hex, CRCs and string hashes.
#include <array>
#include <cstdio>
#include <cstring>

#include "mtutils/mtcrypto.h"
#include "mtutils/mterrcode.h"
#include "util_log.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexLower[] = "0123456789abcdef";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Resumable Base64 encoder: input may arrive in pieces; Finish writes the
// last character and the padding.
struct Base64Encoder {
  int step = 0;          // bytes of the current group of three seen so far
  uint32_t pending = 0;  // bits not yet written

  uint32_t Feed(const uint8_t* bytes, uint32_t length, char* out) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < length; ++i) {
      const uint32_t b = bytes[i];
      switch (step) {
        case 0:
          out[n++] = kAlphabet[b >> 2];
          pending = (b & 0x03) << 4;
          step = 1;
          break;
        case 1:
          out[n++] = kAlphabet[pending | (b >> 4)];
          pending = (b & 0x0F) << 2;
          step = 2;
          break;
        default:
          out[n++] = kAlphabet[pending | (b >> 6)];
          out[n++] = kAlphabet[b & 0x3F];
          pending = 0;
          step = 0;
          break;
      }
    }
    return n;
  }

  uint32_t Finish(char* out) {
    uint32_t n = 0;
    if (step == 1) {
      out[n++] = kAlphabet[pending];
      out[n++] = '=';
      out[n++] = '=';
    } else if (step == 2) {
      out[n++] = kAlphabet[pending];
      out[n++] = '=';
    }
    step = 0;
    pending = 0;
    return n;
  }
};

// Resumable Base64 decoder: characters outside the alphabet are skipped.
struct Base64Decoder {
  int step = 0;
  uint32_t pending = 0;

  uint32_t Feed(const char* text, uint32_t length, uint8_t* out) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < length; ++i) {
      const int v = Base64Value(text[i]);
      if (v < 0) continue;
      switch (step) {
        case 0:
          pending = static_cast<uint32_t>(v) << 2;
          step = 1;
          break;
        case 1:
          out[n++] = static_cast<uint8_t>(pending | (static_cast<uint32_t>(v) >> 4));
          pending = (static_cast<uint32_t>(v) & 0x0F) << 4;
          step = 2;
          break;
        case 2:
          out[n++] = static_cast<uint8_t>(pending | (static_cast<uint32_t>(v) >> 2));
          pending = (static_cast<uint32_t>(v) & 0x03) << 6;
          step = 3;
          break;
        default:
          out[n++] = static_cast<uint8_t>(pending | static_cast<uint32_t>(v));
          pending = 0;
          step = 0;
          break;
      }
    }
    return n;
  }
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 8;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

constexpr std::array<uint32_t, 256> MakeCrc32Table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    table[i] = crc;
  }
  return table;
}

// T[v] = (v * x^4) mod (x^4 + x + 1) over GF(2).
constexpr std::array<uint8_t, 256> MakeCrc4Table() {
  std::array<uint8_t, 256> table{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t r = v << 4;
    for (int bit = 11; bit >= 4; --bit) {
      if (r & (1u << bit)) r ^= 0x13u << (bit - 4);
    }
    table[v] = static_cast<uint8_t>(r);
  }
  return table;
}

constexpr auto kCrc16Table = MakeCrc16Table();
constexpr auto kCrc32Table = MakeCrc32Table();
constexpr auto kCrc4Table = MakeCrc4Table();

// The direct table form; equal to feeding the bytes and then zero bytes
// through the augmented form.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) crc = (crc << 8) ^ kCrc32Table[((crc >> 24) ^ data[i]) & 0xFF];
  return crc;
}

}  // namespace

uint32_t mtBase64Encode(const uint8_t* bytes, uint32_t length, char* text) {
  if (bytes == nullptr || text == nullptr) return 0;
  Base64Encoder encoder;
  const uint32_t n = encoder.Feed(bytes, length, text);
  return n + encoder.Finish(text + n);
}

uint32_t mtBase64Decode(const char* text, uint32_t length, uint8_t* bytes) {
  if (text == nullptr || bytes == nullptr) return 0;
  Base64Decoder decoder;
  return decoder.Feed(text, length, bytes);
}

uint32_t mtBase64Encode2(const uint8_t* bytes, uint32_t length, char* text) {
  if (bytes == nullptr || text == nullptr) return 0;
  uint32_t n = 0;
  uint32_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    text[n++] = kAlphabet[v >> 18];
    text[n++] = kAlphabet[(v >> 12) & 0x3F];
    text[n++] = kAlphabet[(v >> 6) & 0x3F];
    text[n++] = kAlphabet[v & 0x3F];
  }
  if (length - i == 1) {
    const uint32_t v = bytes[i] << 16;
    text[n++] = kAlphabet[v >> 18];
    text[n++] = kAlphabet[(v >> 12) & 0x3F];
    text[n++] = '=';
    text[n++] = '=';
  } else if (length - i == 2) {
    const uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8;
    text[n++] = kAlphabet[v >> 18];
    text[n++] = kAlphabet[(v >> 12) & 0x3F];
    text[n++] = kAlphabet[(v >> 6) & 0x3F];
    text[n++] = '=';
  }
  return n;
}

int mtIsBase64Char(char c) { return Base64Value(c) >= 0 ? 1 : 0; }

uint32_t mtBase64Decode2(const char* text, uint32_t length, uint8_t* bytes) {
  if (text == nullptr || bytes == nullptr) return 0;
  uint32_t n = 0;
  uint32_t group = 0;
  int digits = 0;
  for (uint32_t i = 0; i < length && mtIsBase64Char(text[i]); ++i) {
    group = group << 6 | static_cast<uint32_t>(Base64Value(text[i]));
    if (++digits == 4) {
      bytes[n++] = static_cast<uint8_t>(group >> 16);
      bytes[n++] = static_cast<uint8_t>(group >> 8);
      bytes[n++] = static_cast<uint8_t>(group);
      group = 0;
      digits = 0;
    }
  }
  if (digits >= 2) {
    group <<= 6 * (4 - digits);
    bytes[n++] = static_cast<uint8_t>(group >> 16);
    if (digits == 3) bytes[n++] = static_cast<uint8_t>(group >> 8);
  }
  return n;
}

uint32_t mtBytesToHex(const uint8_t* bytes, uint32_t length, char* text) {
  if (bytes == nullptr || text == nullptr) return 0;
  for (uint32_t i = 0; i < length; ++i) {
    text[2 * i] = kHexLower[bytes[i] >> 4];
    text[2 * i + 1] = kHexLower[bytes[i] & 0x0F];
  }
  return 2 * length;
}

uint32_t mtHexToBytes(const char* text, uint32_t length, uint8_t* bytes) {
  if (text == nullptr || bytes == nullptr) return 0;
  const uint32_t n = length / 2;
  for (uint32_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<uint8_t>(HexValue(text[2 * i]) << 4 | HexValue(text[2 * i + 1]));
  }
  return n;
}

namespace encrypt {

int mtGetU8To16Str(const uint8_t* bytes, uint32_t length, char* text, uint32_t text_size) {
  if (bytes == nullptr || text == nullptr) {
    mtutils_internal::ConsolePrintf("[encrypt::mtGetU8To16Str]point is NULL!\n");
    return 0;
  }
  std::memset(text, 0, text_size);
  if (static_cast<uint64_t>(text_size) < 2ull * length) {
    mtutils_internal::ConsolePrintf("[encrypt::mtGetU8To16Str]error ..!\n");
    return 0;
  }
  mtBytesToHex(bytes, length, text);
  if (static_cast<uint64_t>(text_size) > 2ull * length) text[2 * length] = '\0';
  return 1;
}

int mtGet16strToU8(const char* text, uint32_t length, uint8_t* bytes, uint32_t bytes_size) {
  if (text == nullptr || bytes == nullptr) {
    mtutils_internal::ConsolePrintf("[encrypt::mtGet16strToU8]point is NULL!\n");
    return 0;
  }
  std::memset(bytes, 0, bytes_size);
  if (bytes_size < length / 2) {
    mtutils_internal::ConsolePrintf("[encrypt::mtGet16strToU8]buf size is error ..!\n");
    return 0;
  }
  auto value = [](char c) { return c < 'a' ? c - '0' : c - 'a' + 10; };
  for (uint32_t i = 0; i < length / 2; ++i) {
    bytes[i] = static_cast<uint8_t>(value(text[2 * i]) * 16 + value(text[2 * i + 1]));
  }
  return 1;
}

}  // namespace encrypt

uint32_t mtGenCrc16(const uint8_t* data, uint32_t length, uint16_t* crc) {
  if (data == nullptr || length == 0 || crc == nullptr) return MTUTILS_ERR_INPUT;
  uint16_t value = 0;
  for (uint32_t i = 0; i < length; ++i) {
    value = static_cast<uint16_t>((value << 8) ^ kCrc16Table[((value >> 8) ^ data[i]) & 0xFF]);
  }
  *crc = value;
  return 0;
}

uint32_t mtGenCrc32(const uint8_t* data, uint32_t length, uint32_t* crc) {
  if (data == nullptr || length == 0 || crc == nullptr) return MTUTILS_ERR_INPUT;
  *crc = Crc32Update(0, data, length);
  return 0;
}

uint32_t mtGenFileCrc32(const char* file_name, uint32_t* crc) {
  if (file_name == nullptr || crc == nullptr) return MTUTILS_ERR_INPUT;
  FILE* file = std::fopen(file_name, "rb");
  if (file == nullptr) return MTUTILS_ERR_FILE;
  uint32_t value = 0;
  uint8_t block[256];
  size_t got;
  while ((got = std::fread(block, 1, sizeof(block), file)) > 0) value = Crc32Update(value, block, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return MTUTILS_ERR_FILE;
  *crc = value;
  return 0;
}

uint32_t mtGenCrc4(const uint8_t* data, uint32_t length, uint8_t* crc) {
  if (data == nullptr || length == 0 || crc == nullptr) return MTUTILS_ERR_INPUT;
  uint32_t state = kCrc4Table[data[0]];
  for (uint32_t i = 1; i < length; ++i) {
    const uint32_t b = data[i];
    state = kCrc4Table[16 * kCrc4Table[16 * state + (b >> 4)] + (b & 0x0F)];
  }
  *crc = kCrc4Table[16 * state];
  return 0;
}

uint32_t mtStrHash(const char* text, uint32_t* hash, int type) {
  if (text == nullptr || text[0] == '\0' || hash == nullptr) return MTUTILS_ERR_INPUT;
  uint32_t h = 0;
  if (type == 1) {
    for (const char* p = text; *p != '\0'; ++p) h = h * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  } else if (type == 2) {
    for (const char* p = text; *p != '\0'; ++p) {
      h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
      const uint32_t g = h & 0xF0000000u;
      if (g != 0) h = (h ^ (g >> 24)) & ~g;
    }
    h &= 0x7FFFFFFFu;
  } else {
    return 1;
  }
  *hash = h;
  return 0;
}
