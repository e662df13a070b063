// The entity chain: Base64 of zlib-compressed text, both ways, and the
// guarded JSON read of the text.

#include <json/value.h>
#include <zlib.h>

#include <cstring>
#include <memory>

#include "jsonread/json_read.h"
#include "mtdcsentity/dcs_entity.h"
#include "mtutils/mtcrypto.h"

namespace mtdcsentity {

int UncompressEntityData(std::string_view base64, std::string* text) {
  if (text == nullptr) return Z_STREAM_ERROR;
  text->clear();
  if (base64.size() >= UINT32_MAX) return Z_DATA_ERROR;
  const std::unique_ptr<uint8_t[]> packed(new uint8_t[base64.size() / 4 * 3 + 3]());
  const uint32_t packedLength = mtBase64Decode(base64.data(), static_cast<uint32_t>(base64.size()), packed.get());
  // One byte more than the longest text: a text that fills it is too long.
  constexpr uLongf kRoom = kEntityMaxText + 1;
  const std::unique_ptr<Bytef[]> plain(new Bytef[kRoom]);
  uLongf plainLength = kRoom;
  int ret = uncompress(plain.get(), &plainLength, packed.get(), packedLength);
  if (ret == Z_OK && plainLength > kEntityMaxText) ret = Z_BUF_ERROR;
  if (ret != Z_OK) return ret;
  const char* begin = reinterpret_cast<const char*>(plain.get());
  text->assign(begin, strnlen(begin, plainLength));
  return Z_OK;
}

int CompressEntityData(std::string_view text, std::string* base64, size_t* packedLength) {
  if (packedLength != nullptr) *packedLength = 0;
  if (base64 == nullptr) return Z_STREAM_ERROR;
  base64->clear();
  if (text.size() >= UINT32_MAX) return Z_BUF_ERROR;
  uLongf length = compressBound(static_cast<uLong>(text.size()));
  const std::unique_ptr<Bytef[]> packed(new Bytef[length]);
  const int ret =
      compress(packed.get(), &length, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()));
  if (ret != Z_OK) return ret;
  if (packedLength != nullptr) *packedLength = length;
  base64->resize((length + 2) / 3 * 4);
  const uint32_t written = mtBase64Encode(packed.get(), static_cast<uint32_t>(length), base64->data());
  base64->resize(written);
  return Z_OK;
}

std::string CompressEntityData(std::string_view text) {
  std::string base64;
  (void)CompressEntityData(text, &base64, nullptr);
  return base64;
}

bool ParseEntityJson(std::string_view text, Json::Value* root) {
  if (root == nullptr) return false;
  if (!JsonReadText(text, *root)) {
    *root = Json::Value();
    return false;
  }
  return true;
}

}  // namespace mtdcsentity
