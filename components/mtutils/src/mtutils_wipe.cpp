// Wiping secrets held in strings.
#include <openssl/crypto.h>

#include <string>

#include "mtutils/mtutils.h"

void mtWipeString(std::string* text) {
  if (text == nullptr) return;
  // Growing to the capacity never reallocates, and makes every byte of the
  // buffer part of the text, so all of it is overwritten (a short text's
  // bytes may sit beyond its old length after an earlier, longer value).
  text->resize(text->capacity());
  OPENSSL_cleanse(text->data(), text->size());
  text->clear();
}

void mtWipeBytes(void* data, size_t size) {
  if (data == nullptr || size == 0) return;
  OPENSSL_cleanse(data, size);
}
