// The utility library's encodings, checksums, digests and ciphers: Base64,
// hex, CRCs and string hashes written here; MD5, SM3, SM4, AES-256-CBC, RSA
// and SM2 over OpenSSL's EVP interface (kept out of this header).
//
// Keys are always arguments and are never stored, printed or logged.
// Library codes are those of mterrcode.h (MTUTILS_ERR_INPUT for a missing
// input or zero length, MTUTILS_ERR_FILE for a file that cannot be opened).
#pragma once

#include <cstdint>

struct evp_cipher_st;  // OpenSSL's EVP_CIPHER

// ---- Base64 (RFC 4648, standard alphabet, "=" padding, no line breaks) ----

// Characters written; no terminator.
uint32_t mtBase64Encode(const uint8_t* bytes, uint32_t length, char* text);
// Skips every character outside the alphabet ("=" and line breaks too);
// writes the complete bytes of a final short group. Bytes written.
uint32_t mtBase64Decode(const char* text, uint32_t length, uint8_t* bytes);
uint32_t mtBase64Encode2(const uint8_t* bytes, uint32_t length, char* text);
// Stops at the first "=" or non-Base64 character.
uint32_t mtBase64Decode2(const char* text, uint32_t length, uint8_t* bytes);
int mtIsBase64Char(char c);

// ---- Hex ----

uint32_t mtBytesToHex(const uint8_t* bytes, uint32_t length, char* text);
uint32_t mtHexToBytes(const char* text, uint32_t length, uint8_t* bytes);

namespace encrypt {
int mtGetU8To16Str(const uint8_t* bytes, uint32_t length, char* text, uint32_t text_size);
// Reads lower-case hex as mtGetU8To16Str writes it (an upper-case letter
// counts as a decimal digit).
int mtGet16strToU8(const char* text, uint32_t length, uint8_t* bytes, uint32_t bytes_size);
// SM3 digest (32 binary bytes). 1 on success, 0 on failure.
int mtGenSM3Code(const uint8_t* data, uint32_t length, uint8_t* digest, uint32_t* digest_length);
// SM4-ECB with PKCS#7 padding; out_length is in: room, out: bytes produced.
// direction 1 enciphers, 0 deciphers. 1 on success, 0 on failure.
int mtGenSM4Code(const uint8_t* key, const uint8_t* in, uint32_t in_length, uint8_t* out, uint32_t* out_length,
                 int direction);
// The same without padding (whole 16-byte blocks only).
int mtGenSM4CodeNoPad(const uint8_t* key, const uint8_t* in, uint32_t in_length, uint8_t* out,
                      uint32_t* out_length, int direction);
}  // namespace encrypt

// ---- Checksums and string hashes (0, or MTUTILS_ERR_INPUT) ----

uint32_t mtGenCrc16(const uint8_t* data, uint32_t length, uint16_t* crc);
uint32_t mtGenCrc32(const uint8_t* data, uint32_t length, uint32_t* crc);
uint32_t mtGenFileCrc32(const char* file_name, uint32_t* crc);
uint32_t mtGenCrc4(const uint8_t* data, uint32_t length, uint8_t* crc);
// type 1: h * 65599 + c; type 2: the ELF hash. Another type gives 1.
uint32_t mtStrHash(const char* text, uint32_t* hash, int type);

// ---- Digests ----

// MD5 as 32 lower-case hex digits and a terminating zero (33 bytes).
uint32_t mtMd5HexStr(const uint8_t* bytes, uint32_t length, char* text);
// MD5 of a file; MTUTILS_ERR_FILE (and an empty text) when it cannot be read.
uint32_t mtMd5FileHexStr(const char* file_name, char* text);

// ---- Symmetric ciphers (1 on success, 0 on failure) ----

// AES-256-CBC, 32-byte key, all-zero IV, PKCS#7 padding.
int mtAesCbcCode(const uint8_t* key, const uint8_t* in, uint32_t in_length, uint8_t* out, uint32_t* out_length,
                 int direction);
int mtEvpCipherCode(const evp_cipher_st* cipher, const uint8_t* key, int direction, const uint8_t* in,
                    uint32_t in_length, uint8_t* out, uint32_t* out_length);

// ---- Public-key operations (DER keys) ----
// out_length is in: room of out, out: bytes produced. They return 1; a
// failure prints its text and leaves out_length at 0, so callers check the
// length.
int EncRsaCode(const uint8_t* public_der, uint32_t key_length, const uint8_t* in, uint32_t in_length, uint8_t* out,
               uint32_t* out_length);
int DecRsaCode(const uint8_t* private_der, uint32_t key_length, const uint8_t* in, uint32_t in_length, uint8_t* out,
               uint32_t* out_length);
int EncSm2Code(const uint8_t* public_der, uint32_t key_length, const uint8_t* in, uint32_t in_length, uint8_t* out,
               uint32_t* out_length);
int DecSm2Code(const uint8_t* private_der, uint32_t key_length, const uint8_t* in, uint32_t in_length, uint8_t* out,
               uint32_t* out_length);
// New key pairs: public key as SubjectPublicKeyInfo DER; private key as
// PKCS#1 (RSA 2048, e = 65537) or SEC 1 (SM2) DER. The buffers must hold
// 4096 bytes each.
int GenRsaKeyPair(uint8_t* public_der, uint32_t* public_length, uint8_t* private_der, uint32_t* private_length);
int GenSm2KeyPair(uint8_t* public_der, uint32_t* public_length, uint8_t* private_der, uint32_t* private_length);
int mtGenRandBytes(uint8_t* buffer, uint32_t length);

namespace MTUTILS {
// Digest password: A ":" B ":" C (at most 2048 bytes) digested with MD5 as
// 32 lower-case hex digits (type != 0, no terminator) or with SM3 as 32
// binary bytes (type 0). 1 on success; 0 with out_length 0 when the joined
// text is too long or the digest fails.
int CalcDigPwd(int type, const char* part_a, uint32_t a_length, const char* part_b, uint32_t b_length,
               const char* part_c, uint32_t c_length, uint8_t* out, uint32_t* out_length);
}  // namespace MTUTILS
