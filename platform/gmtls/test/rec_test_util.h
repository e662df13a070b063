#pragma once
// Test helpers of the record layer: a stream in memory, and CBC records
// built by hand (HMAC and cipher straight from EVP) so that a test can spoil
// exactly the MAC or the padding.

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gmtls/record.h"

namespace gmtls_rec_test_util {

// Reads from `in` (as given, optionally cut short), writes to `out`.
struct MemIo : gmtls::StreamIo {
  std::vector<uint8_t> in;
  size_t pos = 0;
  std::vector<uint8_t> out;
  size_t max_read = SIZE_MAX;  // bytes per Read call

  long Read(uint8_t* buf, size_t len) override {
    size_t n = in.size() - pos;
    if (n > len) n = len;
    if (n > max_read) n = max_read;
    std::memcpy(buf, in.data() + pos, n);
    pos += n;
    return static_cast<long>(n);
  }
  long Write(const uint8_t* buf, size_t len) override {
    out.insert(out.end(), buf, buf + len);
    return static_cast<long>(len);
  }
};

struct HandRecord {
  const char* cipher = "SM4-CBC";
  const char* digest = "SM3";
  std::vector<uint8_t> mac_key;
  std::vector<uint8_t> key;
  uint64_t seq = 0;
  uint8_t type = gmtls::kContentApplicationData;
  uint16_t version = 0x0101;
  size_t pad = 0;          // padding byte value (pad+1 bytes)
  bool spoil_mac = false;  // flip a MAC bit (of byte spoil_mac_at)
  size_t spoil_mac_at = 3;
  bool spoil_pad = false;  // make the first padding byte wrong
  int last_byte = -1;      // >= 0: the record's last byte (the padding length) is this
};

// header || IV || E(data || MAC || padding).
inline std::vector<uint8_t> BuildRecord(const HandRecord& r, const std::vector<uint8_t>& data) {
  uint8_t header[13];
  uint64_t s = r.seq;
  for (int i = 7; i >= 0; --i) {
    header[i] = static_cast<uint8_t>(s);
    s >>= 8;
  }
  header[8] = r.type;
  header[9] = static_cast<uint8_t>(r.version >> 8);
  header[10] = static_cast<uint8_t>(r.version);
  header[11] = static_cast<uint8_t>(data.size() >> 8);
  header[12] = static_cast<uint8_t>(data.size());
  std::vector<uint8_t> inner(data);
  std::vector<uint8_t> mac_in(header, header + 13);
  mac_in.insert(mac_in.end(), data.begin(), data.end());
  const EVP_MD* md = EVP_get_digestbyname(r.digest);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int mac_len = 0;
  HMAC(md, r.mac_key.data(), static_cast<int>(r.mac_key.size()), mac_in.data(), mac_in.size(), mac, &mac_len);
  if (r.spoil_mac) mac[r.spoil_mac_at] ^= 0x10;
  inner.insert(inner.end(), mac, mac + mac_len);
  for (size_t i = 0; i <= r.pad; ++i) inner.push_back(static_cast<uint8_t>(r.pad));
  if (r.spoil_pad) inner[inner.size() - 1 - r.pad] ^= 0x01;
  if (r.last_byte >= 0) inner.back() = static_cast<uint8_t>(r.last_byte);
  std::vector<uint8_t> iv(16);
  for (size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<uint8_t>(0x40 + i);
  std::vector<uint8_t> ct(inner.size());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex2(ctx, EVP_get_cipherbyname(r.cipher), r.key.data(), iv.data(), nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int n = 0;
  EVP_EncryptUpdate(ctx, ct.data(), &n, inner.data(), static_cast<int>(inner.size()));
  EVP_CIPHER_CTX_free(ctx);
  ct.resize(static_cast<size_t>(n));
  const size_t frag = iv.size() + ct.size();
  std::vector<uint8_t> rec = {r.type, static_cast<uint8_t>(r.version >> 8), static_cast<uint8_t>(r.version),
                              static_cast<uint8_t>(frag >> 8), static_cast<uint8_t>(frag)};
  rec.insert(rec.end(), iv.begin(), iv.end());
  rec.insert(rec.end(), ct.begin(), ct.end());
  return rec;
}

// A record that must not open, its fragment (IV and ciphertext).
struct Forged {
  std::string what;
  std::vector<uint8_t> fragment;
};

// Records of one length, none with a right MAC and padding together: valid
// paddings of several lengths with the MAC wrong at its first byte, the
// longest with it wrong at its last byte, a padding with a wrong byte, and a
// padding byte longer than the record. `inner` is the encrypted part after
// the IV; `base` gives the suite's cipher, digest and keys.
inline std::vector<Forged> ForgedRecords(const HandRecord& base, size_t mac_len, size_t inner) {
  auto fragment = [](HandRecord r, size_t data_len) {
    std::vector<uint8_t> data(data_len);
    for (size_t i = 0; i < data_len; ++i) data[i] = static_cast<uint8_t>(0x3c + 7 * i);
    const std::vector<uint8_t> rec = BuildRecord(r, data);
    return std::vector<uint8_t>(rec.begin() + 5, rec.end());
  };
  auto with_pad = [&](size_t pad) {
    HandRecord r = base;
    r.pad = pad;
    r.spoil_mac = true;
    r.spoil_mac_at = 0;
    return r;
  };
  std::vector<Forged> out;
  const size_t max_pad = std::min<size_t>(255, inner - mac_len - 1);
  for (size_t pad : {size_t{0}, size_t{7}, size_t{15}, size_t{31}, size_t{47}, size_t{60}, size_t{100},
                     size_t{200}, size_t{255}}) {
    if (pad > max_pad) continue;
    out.push_back({"padding " + std::to_string(pad) + ", MAC wrong at byte 0",
                   fragment(with_pad(pad), inner - mac_len - 1 - pad)});
  }
  HandRecord last = with_pad(max_pad);
  last.spoil_mac_at = mac_len - 1;
  out.push_back({"padding " + std::to_string(max_pad) + ", MAC wrong at its last byte",
                 fragment(last, inner - mac_len - 1 - max_pad)});
  HandRecord bad = with_pad(15);
  bad.spoil_mac = false;
  bad.spoil_pad = true;
  out.push_back({"padding 15 with a wrong padding byte", fragment(bad, inner - mac_len - 16)});
  HandRecord too_long = with_pad(0);
  too_long.spoil_mac = false;
  too_long.last_byte = 255;
  out.push_back({"padding byte 255", fragment(too_long, inner - mac_len - 1)});
  return out;
}

}  // namespace gmtls_rec_test_util
