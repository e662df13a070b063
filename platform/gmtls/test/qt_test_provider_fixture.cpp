// The QT stand-in provider of the tests (qt_test_provider.h).

#include <openssl/core.h>
#include <openssl/core_dispatch.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "gmtls/qt_objects.h"
#include "qt_test_provider.h"

namespace gmtls_qt_test_provider {

namespace {

// Builds an OpenSSL provider whose digest and cipher pass their work to SM3 and SM4-CBC. Each
// algorithm has a context struct around an ordinary EVP context, and its callbacks forward to
// that. Dispatch tables tie the callbacks to OpenSSL's function numbers, algorithm tables tie
// names to dispatch tables, and QtQuery hands those out by operation. MakeCtx loads the result
// into a fresh library context, which the two accessors at the end keep for the life of the
// process.
const EVP_MD* Sm3() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SM3", nullptr);
  return md;
}

// Fetched once from the default library context, not from the one that holds this provider, and
// kept until the process ends. The initialisation of a function-local static is thread-safe.
const EVP_CIPHER* Sm4Cbc() {
  static EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "SM4-CBC", nullptr);
  return c;
}

// --- QTSM3: SM3(key || data) ---

struct QtDigestCtx {
  EVP_MD_CTX* sm3 = nullptr;
  // Held back until hashing starts, because it may be set after init but has to come before the
  // data.
  std::vector<unsigned char> key;
  // True once the key has been put into sm3; from then on a new key is refused.
  bool started = false;
};

void* QtDigestNew(void*) {
  auto* c = new QtDigestCtx;
  c->sm3 = EVP_MD_CTX_new();
  return c;
}

void QtDigestFree(void* vctx) {
  auto* c = static_cast<QtDigestCtx*>(vctx);
  EVP_MD_CTX_free(c->sm3);
  delete c;
}

// Copies the running hash, so the duplicate goes on from the same point. The started flag has to
// travel with it: a copy with the flag cleared would hash the key a second time.
void* QtDigestDup(void* vctx) {
  auto* src = static_cast<QtDigestCtx*>(vctx);
  auto* c = new QtDigestCtx;
  c->sm3 = EVP_MD_CTX_new();
  EVP_MD_CTX_copy_ex(c->sm3, src->sm3);
  c->key = src->key;
  c->started = src->started;
  return c;
}

int QtDigestSetParams(void* vctx, const OSSL_PARAM params[]) {
  auto* c = static_cast<QtDigestCtx*>(vctx);
  const OSSL_PARAM* p = OSSL_PARAM_locate_const(params, gmtls::kQtsm3KeyParam);
  // Not finding the key is a success, so a null or unrelated parameter list passes and leaves the
  // context as it was.
  if (p == nullptr) return 1;
  const void* data = nullptr;
  size_t len = 0;
  // Once data has gone in, the key can no longer be placed in front of it, so setting one now is
  // an error.
  if (c->started || !OSSL_PARAM_get_octet_string_ptr(p, &data, &len)) return 0;
  const auto* b = static_cast<const unsigned char*>(data);
  // The parameter only lends a pointer to the caller's bytes, hence the copy. A second key set
  // before any data replaces the first.
  c->key.assign(b, b + len);
  return 1;
}

const OSSL_PARAM* QtDigestSettable(void*, void*) {
  // Describes the parameter by name and type only, so it carries no buffer.
  static const OSSL_PARAM kSettable[] = {OSSL_PARAM_octet_string(gmtls::kQtsm3KeyParam, nullptr, 0), OSSL_PARAM_END};
  return kSettable;
}

int QtDigestInit(void* vctx, const OSSL_PARAM params[]) {
  auto* c = static_cast<QtDigestCtx*>(vctx);
  // A context may be used for several digests, so the old key and flag go first. The parameters
  // are read last: QtDigestSetParams would refuse a key while started is still set.
  c->key.clear();
  c->started = false;
  if (EVP_DigestInit_ex2(c->sm3, Sm3(), nullptr) != 1) return 0;
  return QtDigestSetParams(vctx, params);
}

// Puts the key in front of the data on the first update or final; later calls return at once, so
// it goes in a single time. With an empty key the result is plain SM3 of the data.
int QtDigestStart(QtDigestCtx* c) {
  if (c->started) return 1;
  c->started = true;
  return c->key.empty() || EVP_DigestUpdate(c->sm3, c->key.data(), c->key.size()) == 1;
}

int QtDigestUpdate(void* vctx, const unsigned char* in, size_t len) {
  auto* c = static_cast<QtDigestCtx*>(vctx);
  return QtDigestStart(c) && (len == 0 || EVP_DigestUpdate(c->sm3, in, len) == 1);
}

int QtDigestFinal(void* vctx, unsigned char* out, size_t* outl, size_t outsz) {
  auto* c = static_cast<QtDigestCtx*>(vctx);
  unsigned int n = 0;
  // An empty message may reach this point without any update, so the key is fed here too and the
  // result is SM3(key). The space is checked before the 32 bytes of an SM3 digest are written.
  if (outsz < 32 || !QtDigestStart(c) || EVP_DigestFinal_ex(c->sm3, out, &n) != 1) return 0;
  *outl = n;
  return 1;
}

// Answers questions about the algorithm itself, without a context, and fills in only what was
// asked for: 64 and 32 are SM3's block and digest sizes in bytes.
int QtDigestGetParams(OSSL_PARAM params[]) {
  OSSL_PARAM* p = OSSL_PARAM_locate(params, OSSL_DIGEST_PARAM_BLOCK_SIZE);
  if (p != nullptr && !OSSL_PARAM_set_size_t(p, 64)) return 0;
  p = OSSL_PARAM_locate(params, OSSL_DIGEST_PARAM_SIZE);
  if (p != nullptr && !OSSL_PARAM_set_size_t(p, 32)) return 0;
  return 1;
}

const OSSL_PARAM* QtDigestGettable(void*) {
  static const OSSL_PARAM kGettable[] = {OSSL_PARAM_size_t(OSSL_DIGEST_PARAM_BLOCK_SIZE, nullptr),
                                         OSSL_PARAM_size_t(OSSL_DIGEST_PARAM_SIZE, nullptr), OSSL_PARAM_END};
  return kGettable;
}

using Fn = void (*)(void);
// The casts to one function type hide the real signatures from the compiler, and OpenSSL calls
// each pointer with the signature that belongs to its number. A changed callback must therefore be
// checked against that by hand. The zero entry ends the table.
const OSSL_DISPATCH kQtDigestFns[] = {
    {OSSL_FUNC_DIGEST_NEWCTX, reinterpret_cast<Fn>(QtDigestNew)},
    {OSSL_FUNC_DIGEST_FREECTX, reinterpret_cast<Fn>(QtDigestFree)},
    {OSSL_FUNC_DIGEST_DUPCTX, reinterpret_cast<Fn>(QtDigestDup)},
    {OSSL_FUNC_DIGEST_INIT, reinterpret_cast<Fn>(QtDigestInit)},
    {OSSL_FUNC_DIGEST_UPDATE, reinterpret_cast<Fn>(QtDigestUpdate)},
    {OSSL_FUNC_DIGEST_FINAL, reinterpret_cast<Fn>(QtDigestFinal)},
    {OSSL_FUNC_DIGEST_GET_PARAMS, reinterpret_cast<Fn>(QtDigestGetParams)},
    {OSSL_FUNC_DIGEST_GETTABLE_PARAMS, reinterpret_cast<Fn>(QtDigestGettable)},
    {OSSL_FUNC_DIGEST_SET_CTX_PARAMS, reinterpret_cast<Fn>(QtDigestSetParams)},
    {OSSL_FUNC_DIGEST_SETTABLE_CTX_PARAMS, reinterpret_cast<Fn>(QtDigestSettable)},
    {0, nullptr}};

// --- QTSM4-CBC: SM4-CBC ---

struct QtCipherCtx {
  EVP_CIPHER_CTX* inner = nullptr;
  // Kept beside the inner context because it can be set before that one has a cipher. It starts at
  // 1, matching OpenSSL's default of padding turned on.
  unsigned int padding = 1;
};

void* QtCipherNew(void*) {
  auto* c = new QtCipherCtx;
  c->inner = EVP_CIPHER_CTX_new();
  return c;
}

void QtCipherFree(void* vctx) {
  auto* c = static_cast<QtCipherCtx*>(vctx);
  EVP_CIPHER_CTX_free(c->inner);
  delete c;
}

void* QtCipherDup(void* vctx) {
  auto* src = static_cast<QtCipherCtx*>(vctx);
  auto* c = new QtCipherCtx;
  c->inner = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX_copy(c->inner, src->inner);
  c->padding = src->padding;
  return c;
}

int QtCipherSetParams(void* vctx, const OSSL_PARAM params[]) {
  auto* c = static_cast<QtCipherCtx*>(vctx);
  const OSSL_PARAM* p = OSSL_PARAM_locate_const(params, OSSL_CIPHER_PARAM_PADDING);
  if (p == nullptr) return 1;
  unsigned int pad = 0;
  if (!OSSL_PARAM_get_uint(p, &pad)) return 0;
  c->padding = pad;
  // Without a cipher in the inner context the value is only stored, and QtCipherInit applies it
  // later.
  if (EVP_CIPHER_CTX_get0_cipher(c->inner) != nullptr) EVP_CIPHER_CTX_set_padding(c->inner, pad ? 1 : 0);
  return 1;
}

int QtCipherInit(void* vctx, const unsigned char* key, size_t, const unsigned char* iv, size_t,
                 const OSSL_PARAM params[], int enc) {
  auto* c = static_cast<QtCipherCtx*>(vctx);
  // SM4-CBC is named only on the first init. Later a null cipher keeps the one in place, so the
  // caller can change just the key or just the IV.
  const EVP_CIPHER* cipher = EVP_CIPHER_CTX_get0_cipher(c->inner) == nullptr ? Sm4Cbc() : nullptr;
  if (EVP_CipherInit_ex2(c->inner, cipher, key, iv, enc, nullptr) != 1) return 0;
  // The stored padding is applied before the parameters are read, so a padding value passed with
  // this call has the last word.
  EVP_CIPHER_CTX_set_padding(c->inner, c->padding ? 1 : 0);
  return QtCipherSetParams(vctx, params);
}

int QtCipherEncInit(void* vctx, const unsigned char* key, size_t keylen, const unsigned char* iv, size_t ivlen,
                    const OSSL_PARAM params[]) {
  return QtCipherInit(vctx, key, keylen, iv, ivlen, params, 1);
}

int QtCipherDecInit(void* vctx, const unsigned char* key, size_t keylen, const unsigned char* iv, size_t ivlen,
                    const OSSL_PARAM params[]) {
  return QtCipherInit(vctx, key, keylen, iv, ivlen, params, 0);
}

int QtCipherUpdate(void* vctx, unsigned char* out, size_t* outl, size_t, const unsigned char* in, size_t inl) {
  auto* c = static_cast<QtCipherCtx*>(vctx);
  // EVP counts in int while the provider interface wants size_t, so the length passes through a
  // local that is copied out on success only.
  int n = 0;
  if (EVP_CipherUpdate(c->inner, out, &n, in, static_cast<int>(inl)) != 1) return 0;
  *outl = static_cast<size_t>(n);
  return 1;
}

int QtCipherFinal(void* vctx, unsigned char* out, size_t* outl, size_t) {
  auto* c = static_cast<QtCipherCtx*>(vctx);
  int n = 0;
  // With padding on, encryption writes its last block here and decryption checks the padding; with
  // it off, an incomplete block makes the call fail.
  if (EVP_CipherFinal_ex(c->inner, out, &n) != 1) return 0;
  *outl = static_cast<size_t>(n);
  return 1;
}

int QtCipherGetParams(OSSL_PARAM params[]) {
  OSSL_PARAM* p = OSSL_PARAM_locate(params, OSSL_CIPHER_PARAM_MODE);
  if (p != nullptr && !OSSL_PARAM_set_uint(p, EVP_CIPH_CBC_MODE)) return 0;
  for (const char* name : {OSSL_CIPHER_PARAM_KEYLEN, OSSL_CIPHER_PARAM_IVLEN, OSSL_CIPHER_PARAM_BLOCK_SIZE}) {
    p = OSSL_PARAM_locate(params, name);
    // One value serves all three names, since SM4 has a key, an IV and a block of 16 bytes each.
    if (p != nullptr && !OSSL_PARAM_set_size_t(p, 16)) return 0;
  }
  return 1;
}

const OSSL_PARAM* QtCipherGettable(void*) {
  static const OSSL_PARAM kGettable[] = {
      OSSL_PARAM_uint(OSSL_CIPHER_PARAM_MODE, nullptr), OSSL_PARAM_size_t(OSSL_CIPHER_PARAM_KEYLEN, nullptr),
      OSSL_PARAM_size_t(OSSL_CIPHER_PARAM_IVLEN, nullptr), OSSL_PARAM_size_t(OSSL_CIPHER_PARAM_BLOCK_SIZE, nullptr),
      OSSL_PARAM_END};
  return kGettable;
}

int QtCipherGetCtxParams(void* vctx, OSSL_PARAM params[]) {
  auto* c = static_cast<QtCipherCtx*>(vctx);
  for (const char* name : {OSSL_CIPHER_PARAM_KEYLEN, OSSL_CIPHER_PARAM_IVLEN}) {
    OSSL_PARAM* p = OSSL_PARAM_locate(params, name);
    if (p != nullptr && !OSSL_PARAM_set_size_t(p, 16)) return 0;
  }
  OSSL_PARAM* p = OSSL_PARAM_locate(params, OSSL_CIPHER_PARAM_PADDING);
  // Reports the stored setting, which is right even before the first init has given the inner
  // context a cipher.
  if (p != nullptr && !OSSL_PARAM_set_uint(p, c->padding)) return 0;
  return 1;
}

const OSSL_PARAM* QtCipherGettableCtx(void*, void*) {
  static const OSSL_PARAM kGettable[] = {OSSL_PARAM_size_t(OSSL_CIPHER_PARAM_KEYLEN, nullptr),
                                         OSSL_PARAM_size_t(OSSL_CIPHER_PARAM_IVLEN, nullptr),
                                         OSSL_PARAM_uint(OSSL_CIPHER_PARAM_PADDING, nullptr), OSSL_PARAM_END};
  return kGettable;
}

const OSSL_PARAM* QtCipherSettableCtx(void*, void*) {
  static const OSSL_PARAM kSettable[] = {OSSL_PARAM_uint(OSSL_CIPHER_PARAM_PADDING, nullptr), OSSL_PARAM_END};
  return kSettable;
}

const OSSL_DISPATCH kQtCipherFns[] = {
    {OSSL_FUNC_CIPHER_NEWCTX, reinterpret_cast<Fn>(QtCipherNew)},
    {OSSL_FUNC_CIPHER_FREECTX, reinterpret_cast<Fn>(QtCipherFree)},
    {OSSL_FUNC_CIPHER_DUPCTX, reinterpret_cast<Fn>(QtCipherDup)},
    {OSSL_FUNC_CIPHER_ENCRYPT_INIT, reinterpret_cast<Fn>(QtCipherEncInit)},
    {OSSL_FUNC_CIPHER_DECRYPT_INIT, reinterpret_cast<Fn>(QtCipherDecInit)},
    {OSSL_FUNC_CIPHER_UPDATE, reinterpret_cast<Fn>(QtCipherUpdate)},
    {OSSL_FUNC_CIPHER_FINAL, reinterpret_cast<Fn>(QtCipherFinal)},
    {OSSL_FUNC_CIPHER_CIPHER, reinterpret_cast<Fn>(QtCipherUpdate)},
    {OSSL_FUNC_CIPHER_GET_PARAMS, reinterpret_cast<Fn>(QtCipherGetParams)},
    {OSSL_FUNC_CIPHER_GETTABLE_PARAMS, reinterpret_cast<Fn>(QtCipherGettable)},
    {OSSL_FUNC_CIPHER_GET_CTX_PARAMS, reinterpret_cast<Fn>(QtCipherGetCtxParams)},
    {OSSL_FUNC_CIPHER_GETTABLE_CTX_PARAMS, reinterpret_cast<Fn>(QtCipherGettableCtx)},
    {OSSL_FUNC_CIPHER_SET_CTX_PARAMS, reinterpret_cast<Fn>(QtCipherSetParams)},
    {OSSL_FUNC_CIPHER_SETTABLE_CTX_PARAMS, reinterpret_cast<Fn>(QtCipherSettableCtx)},
    {0, nullptr}};

// The colons separate names for the same algorithm, so it can be fetched by short name, long name
// or OID. The property lets a fetch ask for this provider, and the all-null entry ends the list.
const OSSL_ALGORITHM kQtDigests[] = {
    {"QTSM3:qtsm3:1.2.156.10197.1.401.2.1", "provider=gmtls-qt-test", kQtDigestFns, "QTSM3 test stand-in"},
    {nullptr, nullptr, nullptr, nullptr}};
const OSSL_ALGORITHM kQtCiphers[] = {
    {"QTSM4-CBC:qtsm4-cbc:1.2.156.10197.1.104.2.1", "provider=gmtls-qt-test", kQtCipherFns,
     "QTSM4-CBC test stand-in"},
    {nullptr, nullptr, nullptr, nullptr}};

// Null tells OpenSSL that the provider has nothing for an operation. Setting no_cache to 0 allows
// it to keep the answer.
const OSSL_ALGORITHM* QtQuery(void*, int operation_id, int* no_cache) {
  *no_cache = 0;
  if (operation_id == OSSL_OP_DIGEST) return kQtDigests;
  if (operation_id == OSSL_OP_CIPHER) return kQtCiphers;
  return nullptr;
}

const OSSL_DISPATCH kQtProviderFns[] = {{OSSL_FUNC_PROVIDER_QUERY_OPERATION, reinterpret_cast<Fn>(QtQuery)},
                                        {0, nullptr}};

// The callbacks ignore the provider context, so the core handle is passed on in its place; the
// cast is there because the interface wants a non-const pointer.
int QtProviderInit(const OSSL_CORE_HANDLE* handle, const OSSL_DISPATCH*, const OSSL_DISPATCH** out,
                   void** provctx) {
  *out = kQtProviderFns;
  *provctx = const_cast<OSSL_CORE_HANDLE*>(handle);
  return 1;
}

OSSL_LIB_CTX* MakeCtx(bool with_qt) {
  OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
  // The default provider is loaded by name, because OpenSSL stops falling back to it once another
  // provider is loaded explicitly.
  if (ctx == nullptr || OSSL_PROVIDER_load(ctx, "default") == nullptr) return nullptr;
  // Adding the built-in only makes its name known to this context; the load that follows runs
  // QtProviderInit. The order therefore matters, and a failure of either step gives null.
  if (with_qt && (OSSL_PROVIDER_add_builtin(ctx, "gmtls-qt-test", QtProviderInit) != 1 ||
                  OSSL_PROVIDER_load(ctx, "gmtls-qt-test") == nullptr)) {
    return nullptr;
  }
  return ctx;
}

}  // namespace

// The static keeps one context for the process. It is not freed, so algorithms fetched from it
// stay usable to the end, and a null from a failed setup is kept as well.
OSSL_LIB_CTX* QtLibCtx() {
  static OSSL_LIB_CTX* ctx = MakeCtx(true);
  return ctx;
}

OSSL_LIB_CTX* PlainLibCtx() {
  static OSSL_LIB_CTX* ctx = MakeCtx(false);
  return ctx;
}

}  // namespace gmtls_qt_test_provider
