// Key pairs of the device: generation, the imports of certificates, of
// certificates with their keys and of bare key pairs, the exports, and the
// consistency tests of sign and encryption pairs.

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sec_certkey.h"
#include "sec_internal.h"

namespace zrtsec_internal {

namespace {

// Length of the random challenge in both self tests. DecryptRandAsymEnc also demands that exactly
// this many bytes come back from the decryption.
constexpr size_t kKeyPairRandLength = 32;
// Holds the ciphertext of the challenge and, later, the decrypted text. A 2048-bit RSA ciphertext
// is 2048 / 8 = 256 bytes and fills it exactly; an encryption that needs more room fails at
// EVP_PKEY_encrypt.
constexpr size_t kKeyPairEncCapacity = 256;
// Limit for a certificate read from its file, for the DER taken from the secure key, and for the
// key text that ZrtSecCheckCertPrivateKey holds on its stack.
constexpr size_t kKeyPairCertMax = 8192;
constexpr char kKeyPairSm2Id[] = "1234567812345678";  // the default distinguishing id of SM2

// The TLS library's key type id of a key for the secure key's imports
// (6 RSA, 408 EC; SM2 keys count as EC).
int KeyPairTypeId(const EVP_PKEY* key) { return SecIsEcKey(key) ? EVP_PKEY_EC : EVP_PKEY_get_base_id(key); }

// Reads the configured private-key file (GetPrivateKeyID); the codes of
// the read failure differ by caller.
int32_t KeyPairReadKeyFile(int32_t readCode, SecPkey* out) {
  // Points into the process-wide configuration of the current application type; it is not a copy,
  // so it follows changes of that configuration.
  const char* path = SecState().Current().tls_private_key_file;
  SecBio bio(BIO_new_file(path, "r"));
  if (!bio) {
    // A file that cannot be opened gives this one code for all callers; readCode covers only a
    // file that opens but yields no key.
    return SecFail(ZRTSEC_ERR_KEY_FILE_OPEN_READ, "[%07x]GetPrivateKeyID->BIO_new_file %s fail, reason: %s",
                   ZRTSEC_ERR_KEY_FILE_OPEN_READ, path, SecSslReason());
  }
  // The stored key is enciphered under the configured password, so the configuration must already
  // carry it when this runs.
  out->reset(SecReadPemKey(bio.get(), SecKeyPassword()));
  if (!*out) {
    return SecFail(readCode, "[%07x]GetPrivateKeyID->PEM_read_bio_PrivateKey fail, reason: %s", readCode,
                   SecSslReason());
  }
  return ZRTSEC_OK;
}

// The file copy of a certificate imported into the secure key.
int32_t KeyPairRefreshCertFile(int32_t isSign) {
  // The files belong to the current application type, the choice between them to the key zone.
  const TSecCertConfig& config = SecState().Current();
  switch (SecState().key_zone) {
    case 2:
      // Zone 2 keeps separate sign and encryption certificates, so the role picks both the file
      // and the certificate. Zone 1 has a single file and passes role 1 whatever the caller's
      // isSign was.
      return WriteDeviceCertificateToFile(isSign != 0 ? config.tls_sign_cert_file : config.tls_enc_cert_file, isSign);
    case 1:
      return WriteDeviceCertificateToFile(config.tls_cert_file, 1);
    default:
      // Other zones have no file copy to refresh, which counts as success.
      return ZRTSEC_OK;
  }
}

// Reads a key pair: plain DER, enciphered PKCS#8 DER, then PEM, each from
// the start with an empty error queue.
int32_t KeyPairReadData(const std::string& data, const std::string& password, SecPkey* out) {
  // Each attempt needs its own BIO because a failed parse has already consumed bytes.
  // BIO_new_mem_buf does not copy, so `data` must outlive the BIOs made here.
  const auto newBio = [&data]() { return SecBio(BIO_new_mem_buf(data.data(), static_cast<int>(data.size()))); };
  // The password callback receives the address of a std::string as its user data; this local copy
  // serves that purpose and is wiped after the loop.
  std::string pw = password;
  // Stops at the first format that yields a key. PEM input, for instance, fails attempts 0 and 1
  // and is read in attempt 2.
  for (int attempt = 0; attempt < 3 && !*out; ++attempt) {
    // Without this, the reason reported for a total failure could come from an earlier format;
    // cleared each round, it comes from the last attempt.
    ERR_clear_error();
    SecBio bio = newBio();
    if (!bio) {
      return SecFail(ZRTSEC_ERR_CERT_DATA_READ, "[%07x]BIO_new_mem_buf key pair data fail, reason: %s",
                     ZRTSEC_ERR_CERT_DATA_READ, SecSslReason());
    }
    if (attempt == 0) out->reset(d2i_PrivateKey_bio(bio.get(), nullptr));
    if (attempt == 1) out->reset(d2i_PKCS8PrivateKey_bio(bio.get(), nullptr, SecPemPasswordCb, &pw));
    if (attempt == 2) out->reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, SecPemPasswordCb, &pw));
  }
  OPENSSL_cleanse(pw.data(), pw.size());
  if (!*out) {
    return SecFail(ZRTSEC_ERR_KEY_DATA_READ, "[%07x]ZrtSecImportDeviceKeyPair: read key pair fail, reason: %s",
                   ZRTSEC_ERR_KEY_DATA_READ, SecSslReason());
  }
  // Leaves no remains of the parse in the queue, where a later SecSslReason() would pick them up
  // as the reason of some other failure.
  ERR_clear_error();
  return ZRTSEC_OK;
}

// Adopts the password of an import (SetPrivateKeyPassword) and stores the
// key (and certificate); a failed store puts the earlier password back, so
// the key file and its password stay a pair.
int32_t KeyPairStoreImported(EVP_PKEY* key, const std::string* certPem, const char* password) {
  // Taken before the change, as SetPrivateKeyPassword alters what SecKeyPassword() returns.
  const std::string before = SecKeyPassword();
  // Must come before the store: SecStoreKeyAndCert enciphers the key under SecKeyPassword(), not
  // under a password handed to it. A refused password ends the import before a file is touched.
  int32_t rc = SetPrivateKeyPassword(password);
  if (rc != ZRTSEC_OK) return rc;
  rc = SecStoreKeyAndCert(key, certPem);
  // Only a password that really changed, and that had a non-empty predecessor, is put back. The
  // result of putting it back is dropped so that the caller sees the code of the failed store.
  if (rc != ZRTSEC_OK && SecKeyPassword() != before && !before.empty()) {
    (void)SetPrivateKeyPassword(before.c_str());
  }
  return rc;
}

// Writes `data` to `path`'s temporary name (0600); false on failure.
bool KeyPairWriteTemp(const std::string& path, const std::string& data) {
  // Same directory as the target, so the later rename stays within one file system and replaces
  // the target in a single step.
  const std::string tmp = path + ".tmp";
  // Private mode gives 0600 to certificates as well as keys, since both pass through here.
  if (SecWriteFile(tmp, data.data(), data.size(), true)) return true;
  // A partly written file must not stay behind; it may hold part of a private key.
  unlink(tmp.c_str());
  return false;
}

}  // namespace

// ---- shared with sec_cert.cpp -----------------------------------------------------------

int32_t SecStoreKeyAndCert(EVP_PKEY* key, const std::string* certPem) {
  // Works in two phases: first both temporary files are written whole, then both are renamed. A
  // failure while converting or writing therefore leaves the old key and certificate as they were.
  // Callers set the key password beforehand; a null certPem stores the key alone.
  const TSecCertConfig& config = SecState().Current();
  const std::string keyPath = config.tls_private_key_file;
  const std::string certPath = config.tls_cert_file;
  std::string keyPem;
  if (!SecKeyToPkcs8Pem(key, SecKeyPassword(), &keyPem)) {
    return SecFail(ZRTSEC_ERR_KEY_FILE_WRITE, "[%07x]PEM_write_bio_PrivateKey file %s fail, reason: %s",
                   ZRTSEC_ERR_KEY_FILE_WRITE, keyPath.c_str(), SecSslReason());
  }
  const bool keyWritten = KeyPairWriteTemp(keyPath, keyPem);
  // Wiped before the result is looked at, so the failure path leaves no key text in memory either.
  OPENSSL_cleanse(keyPem.data(), keyPem.size());
  if (!keyWritten) {
    return SecFail(ZRTSEC_ERR_KEY_FILE_OPEN_WRITE, "[%07x]BIO_new_file key file %s fail, reason: %s",
                   ZRTSEC_ERR_KEY_FILE_OPEN_WRITE, keyPath.c_str(), SecSslReason());
  }
  // With a null certPem the certificate file stays untouched, as for the import of a bare key
  // pair.
  if (certPem != nullptr && !KeyPairWriteTemp(certPath, *certPem)) {
    // The key's temporary file is already complete at this point, so it has to be removed along
    // with the failed certificate.
    unlink((keyPath + ".tmp").c_str());
    return SecFail(ZRTSEC_ERR_CERT_FILE_OPEN_WRITE, "[%07x]BIO_new_file certificate file %s to write fail!",
                   ZRTSEC_ERR_CERT_FILE_OPEN_WRITE, certPath.c_str());
  }
  // Both are complete: the certificate first, so a key never stands beside
  // a certificate it does not belong to for longer than one rename.
  if (certPem != nullptr && std::rename((certPath + ".tmp").c_str(), certPath.c_str()) != 0) {
    // Neither target has been replaced yet; removing both temporary files leaves the earlier pair
    // in place.
    unlink((certPath + ".tmp").c_str());
    unlink((keyPath + ".tmp").c_str());
    return SecFail(ZRTSEC_ERR_CERT_FILE_OPEN_WRITE, "[%07x]BIO_new_file certificate file %s to write fail!",
                   ZRTSEC_ERR_CERT_FILE_OPEN_WRITE, certPath.c_str());
  }
  if (std::rename((keyPath + ".tmp").c_str(), keyPath.c_str()) != 0) {
    unlink((keyPath + ".tmp").c_str());
    return SecFail(ZRTSEC_ERR_KEY_FILE_OPEN_WRITE, "[%07x]BIO_new_file key file %s fail, reason: %s",
                   ZRTSEC_ERR_KEY_FILE_OPEN_WRITE, keyPath.c_str(), SecSslReason());
  }
  return ZRTSEC_OK;
}

// Tells whether a PEM certificate belongs to the device's key of the given role: the key is
// exported as text, both are parsed, and their public parts are compared.
// ZrtSecExportDeviceCertificate runs it on the text it is about to return. A mismatch has its own
// code, ZRTSEC_ERR_CERT_KEY_MISMATCH, apart from the codes for unreadable input.
int32_t ZrtSecCheckCertPrivateKey(const char* certPem, int32_t certLength, int32_t isSign) {
  // Private key text on the stack: each return after a successful export has to wipe it first, and
  // a new exit added below must do the same.
  char keyPem[kKeyPairCertMax];
  // Capacity on input, length of the key text on output; the key's BIO below relies on the second
  // meaning.
  int32_t keyLength = sizeof keyPem;
  const int32_t rc = ZrtSecExportDeviceKeyPair(keyPem, &keyLength, nullptr, isSign);
  if (rc != ZRTSEC_OK) return SecFail(rc, "[%07x]ZrtSecCheckCertPrivateKey.ZrtSecExportDeviceKeyPair failed", rc);
  // A null text or a length of zero or less makes no BIO and ends in ZRTSEC_ERR_CERT_DATA_READ.
  // The length check matters because BIO_new_mem_buf takes a negative length as "use strlen".
  SecBio certBio(certPem != nullptr && certLength > 0 ? BIO_new_mem_buf(certPem, certLength) : nullptr);
  if (!certBio) {
    OPENSSL_cleanse(keyPem, sizeof keyPem);
    return SecFail(ZRTSEC_ERR_CERT_DATA_READ, "[%07x]ZrtSecCheckCertPrivateKey.BIO_new_mem_buf, reason: %s",
                   ZRTSEC_ERR_CERT_DATA_READ, SecSslReason());
  }
  // Passed with a callback so that the TLS library does not fall back to its default one, which
  // asks for a password on the terminal.
  std::string none;
  SecX509 cert(PEM_read_bio_X509(certBio.get(), nullptr, SecPemPasswordCb, &none));
  if (!cert) {
    OPENSSL_cleanse(keyPem, sizeof keyPem);
    return SecFail(ZRTSEC_ERR_CERT_DATA_READ, "[%07x]ZrtSecCheckCertPrivateKey.PEM_read_bio_X509, reason: %s",
                   ZRTSEC_ERR_CERT_DATA_READ, SecSslReason());
  }
  SecBio keyBio(BIO_new_mem_buf(keyPem, keyLength));
  SecPkey key(keyBio ? SecReadPemKey(keyBio.get(), "") : nullptr);
  // The parsed key no longer needs the text, so one wipe here covers the failure and success paths
  // that follow.
  OPENSSL_cleanse(keyPem, sizeof keyPem);
  if (!key) {
    return SecFail(ZRTSEC_ERR_KEY_DATA_READ, "[%07x]ZrtSecCheckCertPrivateKey.PEM_read_bio_PrivateKey fail, reason: %s",
                   ZRTSEC_ERR_KEY_DATA_READ, SecSslReason());
  }
  if (X509_check_private_key(cert.get(), key.get()) != 1) {
    // The mismatch is reported by its code alone; its entry in the error queue would otherwise
    // turn up as the reason of a later failure.
    ERR_clear_error();
    return SecFail(ZRTSEC_ERR_CERT_KEY_MISMATCH, "[%07x]ZrtSecCheckCertPrivateKey.X509_check_private_key fail",
                   ZRTSEC_ERR_CERT_KEY_MISMATCH);
  }
  return ZRTSEC_OK;
}

// ---- consistency tests ----------------------------------------------------------------------

int32_t SignRandVerify(EVP_PKEY* priv, EVP_PKEY* pub, int32_t* ok) {
  // Set before the parameter check, so a caller that looks only at *ok never takes a failed call
  // for a match.
  if (ok != nullptr) *ok = 0;
  if (priv == nullptr || pub == nullptr || ok == nullptr) {
    return SecFail(ZRTSEC_ERR_PARAM, "[%07x]SignRandVerify: invalid param", ZRTSEC_ERR_PARAM);
  }
  // Fresh bytes for each test. Both contexts are fed from this one buffer, so only the keys decide
  // whether the signature verifies.
  unsigned char rand[kKeyPairRandLength];
  if (RAND_bytes(rand, sizeof rand) != 1) {
    return SecFail(ZRTSEC_ERR_RAND_GEN, "[%07x]RAND_bytes, reason: %s", ZRTSEC_ERR_RAND_GEN, SecSslReason());
  }
  // SM3 in the national-cipher zone; SM2 signatures take no other digest.
  const bool sm2 = EVP_PKEY_is_a(priv, "SM2") != 0;
  // An RSA key takes SHA-256 in zone 1 and SM3 in zone 2; an SM2 key takes SM3 in both. The
  // verification below uses the same md, as it must to reproduce the signed digest.
  const EVP_MD* md = SecState().key_zone == 2 || sm2 ? EVP_sm3() : EVP_sha256();
  SecOwned<EVP_MD_CTX> sign(EVP_MD_CTX_new());
  SecOwned<EVP_MD_CTX> verify(EVP_MD_CTX_new());
  if (!sign || !verify) {
    return SecFail(ZRTSEC_ERR_SSL_MEMORY, "[%07x]EVP_MD_CTX_new, reason: %s", ZRTSEC_ERR_SSL_MEMORY, SecSslReason());
  }
  // Set by EVP_DigestSignInit and owned by the digest context, so it is not freed here.
  EVP_PKEY_CTX* pctx = nullptr;
  // The distinguishing id must be set between init and the first update, because SM2 hashes it
  // ahead of the message. The size minus 1 leaves out the terminating NUL, giving 16 bytes.
  if (EVP_DigestSignInit(sign.get(), &pctx, md, nullptr, priv) != 1 ||
      (sm2 && EVP_PKEY_CTX_set1_id(pctx, kKeyPairSm2Id, sizeof kKeyPairSm2Id - 1) <= 0)) {
    return SecFail(ZRTSEC_ERR_RAND_SIGN, "[%07x]EVP_SignInit_ex, reason: %s", ZRTSEC_ERR_RAND_SIGN, SecSslReason());
  }
  if (EVP_DigestSignUpdate(sign.get(), rand, sizeof rand) != 1) {
    return SecFail(ZRTSEC_ERR_RAND_SIGN, "[%07x]EVP_SignUpdate, reason: %s", ZRTSEC_ERR_RAND_SIGN, SecSslReason());
  }
  // An upper bound, not the final length. A size of zero or less becomes an empty string, which
  // the test before EVP_DigestSignFinal turns into ZRTSEC_ERR_RAND_SIGN.
  const int maxSize = EVP_PKEY_get_size(priv);
  std::string sig(maxSize > 0 ? static_cast<size_t>(maxSize) : 0, '\0');
  // Capacity in, real length out. SM2 signatures are DER and vary by a few bytes, so the
  // verification takes sigLength and not sig.size().
  size_t sigLength = sig.size();
  if (sig.empty() ||
      EVP_DigestSignFinal(sign.get(), reinterpret_cast<unsigned char*>(sig.data()), &sigLength) != 1) {
    return SecFail(ZRTSEC_ERR_RAND_SIGN, "[%07x]EVP_SignFinal, reason: %s", ZRTSEC_ERR_RAND_SIGN, SecSslReason());
  }
  pctx = nullptr;
  // The type of `pub` is looked at on its own, as it may be another object than `priv`. For SM2
  // the id has to equal the one used for signing, or a matching pair would fail.
  if (EVP_DigestVerifyInit(verify.get(), &pctx, md, nullptr, pub) != 1 ||
      (EVP_PKEY_is_a(pub, "SM2") && EVP_PKEY_CTX_set1_id(pctx, kKeyPairSm2Id, sizeof kKeyPairSm2Id - 1) <= 0)) {
    return SecFail(ZRTSEC_ERR_RAND_VERIFY, "[%07x]EVP_VerifyInit_ex, reason: %s", ZRTSEC_ERR_RAND_VERIFY,
                   SecSslReason());
  }
  if (EVP_DigestVerifyUpdate(verify.get(), rand, sizeof rand) != 1) {
    return SecFail(ZRTSEC_ERR_RAND_VERIFY, "[%07x]EVP_VerifyUpdate, reason: %s", ZRTSEC_ERR_RAND_VERIFY,
                   SecSslReason());
  }
  *ok = EVP_DigestVerifyFinal(verify.get(), reinterpret_cast<const unsigned char*>(sig.data()), sigLength) == 1;
  // A signature that does not verify may leave errors in the queue; that outcome is reported
  // through *ok and the function still returns ZRTSEC_OK. Callers have to look at both the code
  // and *ok.
  ERR_clear_error();
  return ZRTSEC_OK;
}

}  // namespace zrtsec_internal

using namespace zrtsec_internal;

// Self test of a pair in the secure key. The sign role goes to SignRandVerify; the encryption role
// enciphers 32 random bytes with the public half and deciphers them with the private half. A
// broken step returns an error code, while a result that differs returns ZRTSEC_OK with *ok at 0,
// so a caller must check both.
int32_t DecryptRandAsymEnc(int32_t isSign, int32_t* ok) {
  if (ok == nullptr) return SecFail(ZRTSEC_ERR_PARAM, "[%07x]DecryptRandAsymEnc: invalid param", ZRTSEC_ERR_PARAM);
  *ok = 0;
  EVP_PKEY* raw = nullptr;
  // With null text arguments the export hands over a key object instead; the SecPkey below takes
  // ownership of it.
  int32_t rc = ExportPrivateKeyFromSeckey(nullptr, nullptr, isSign, &raw);
  if (rc != ZRTSEC_OK) return rc;
  SecPkey key(raw);
  // A successful export can still leave no key; without this test a null key would go on to the
  // tests below.
  if (!key) {
    return SecFail(ZRTSEC_ERR_KEY_EXPORT, "[%07x]DecryptRandAsymEnc: no private key of the role", ZRTSEC_ERR_KEY_EXPORT);
  }
  // One key object holds both halves, so it serves as signer and verifier.
  if (isSign != 0) return SignRandVerify(key.get(), key.get(), ok);

  unsigned char plain[kKeyPairRandLength];
  if (RAND_bytes(plain, sizeof plain) != 1) {
    return SecFail(ZRTSEC_ERR_RAND_GEN, "[%07x]RAND_bytes, reason: %s", ZRTSEC_ERR_RAND_GEN, SecSslReason());
  }
  unsigned char cipher[kKeyPairEncCapacity];
  // Passed in as the capacity; EVP_PKEY_encrypt replaces it with the real ciphertext length, which
  // both decrypt calls need.
  size_t cipherLength = sizeof cipher;
  {
    // Lives only in this block, so the encryption context is released before a separate one is
    // made for decryption.
    SecOwned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!ctx) {
      return SecFail(ZRTSEC_ERR_PUBENC_TEST, "[%07x]EVP_PKEY_CTX_new fail, reason: %s", ZRTSEC_ERR_PUBENC_TEST,
                     SecSslReason());
    }
    if (EVP_PKEY_encrypt_init(ctx.get()) != 1) {
      return SecFail(ZRTSEC_ERR_PUBENC_TEST, "[%07x]EVP_PKEY_encrypt_init fail, reason: %s", ZRTSEC_ERR_PUBENC_TEST,
                     SecSslReason());
    }
    if (EVP_PKEY_encrypt(ctx.get(), cipher, &cipherLength, plain, sizeof plain) != 1) {
      return SecFail(ZRTSEC_ERR_PUBENC_TEST, "[%07x]EVP_PKEY_encrypt fail, reason: %s", ZRTSEC_ERR_PUBENC_TEST,
                     SecSslReason());
    }
  }
  SecOwned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  if (!ctx) {
    return SecFail(ZRTSEC_ERR_PRIVDEC_TEST, "[%07x]EVP_PKEY_CTX_new fail, reason: %s", ZRTSEC_ERR_PRIVDEC_TEST,
                   SecSslReason());
  }
  if (EVP_PKEY_decrypt_init(ctx.get()) != 1) {
    return SecFail(ZRTSEC_ERR_PRIVDEC_TEST, "[%07x]EVP_PKEY_decrypt_init fail, reason: %s", ZRTSEC_ERR_PRIVDEC_TEST,
                   SecSslReason());
  }
  size_t decryptedLength = 0;
  // A null output only asks for the size; nothing is deciphered into memory yet.
  if (EVP_PKEY_decrypt(ctx.get(), nullptr, &decryptedLength, cipher, cipherLength) != 1) {
    return SecFail(ZRTSEC_ERR_PRIVDEC_TEST, "[%07x]EVP_PKEY_decrypt fail, reason: %s", ZRTSEC_ERR_PRIVDEC_TEST,
                   SecSslReason());
  }
  // Anything but 32 ends the test as "no match": success is returned and *ok keeps the 0 from the
  // start.
  if (decryptedLength != sizeof plain) {
    SecLog(kSecLogInfo, "DecryptRandAsymEnc: decrypted length = %zu is not equal to plain text length = %zu",
           decryptedLength, sizeof plain);
    return ZRTSEC_OK;
  }
  unsigned char decrypted[kKeyPairEncCapacity];
  // The size query left 32 in this variable; it is set back to the full 256 because the next call
  // reads it as the capacity of the buffer.
  decryptedLength = sizeof decrypted;
  if (EVP_PKEY_decrypt(ctx.get(), decrypted, &decryptedLength, cipher, cipherLength) != 1) {
    return SecFail(ZRTSEC_ERR_PRIVDEC_TEST, "[%07x]EVP_PKEY_decrypt fail, reason: %s", ZRTSEC_ERR_PRIVDEC_TEST,
                   SecSslReason());
  }
  // The length is compared first, so memcmp sees only bytes that the decryption has written.
  if (decryptedLength != sizeof plain || std::memcmp(decrypted, plain, sizeof plain) != 0) {
    SecLog(kSecLogInfo, "DecryptRandAsymEnc: decrypted data is not same as plain text");
    return ZRTSEC_OK;
  }
  *ok = 1;
  return ZRTSEC_OK;
}

// ---- generation -----------------------------------------------------------------------------

int32_t ZrtSecGenerateKeyPair(int32_t keyType) {
  // The code below uses state.key_engine without a null test, so in secure-key mode it depends on
  // SecRunOpChecks having refused a missing engine.
  static constexpr SecOpChecks kChecks = {"[%07x]ZrtSecGenerateKeyPair: private key file for key zone %d not supported",
                                          "[%07x]ZrtSecGenerateKeyPair:SecKeyEngine not loaded",
                                          "[%07x]ZrtSecGenerateKeyPair:Seckey not open. "};
  int32_t rc = SecRunOpChecks(kChecks);
  if (rc != ZRTSEC_OK) return rc;
  // 1 asks for RSA, 2 for SM2, and 0 for the type of the key now in use. Anything else is refused
  // before the present key is touched.
  if (keyType < 0 || keyType > 2) {
    return SecFail(ZRTSEC_ERR_KEY_TYPE, "[%07x]GetPrivateKeyID:CertKeyType:%d unsupported", ZRTSEC_ERR_KEY_TYPE,
                   keyType);
  }
  TSecState& state = SecState();
  // The type: RSA, EC (SM2 curve), or another base type kept from the key.
  int baseType = keyType == 1 ? EVP_PKEY_RSA : EVP_PKEY_SM2;
  // Type 0 needs a readable key to copy the type from, so it fails on a device that has none yet;
  // 1 and 2 do not look at the present key.
  if (keyType == 0) {
    SecPkey existing;
    if (state.seckey_mode) {
      // CurrentPrivateKey gives a new reference, which `existing` releases at the end of this
      // block.
      existing.reset(state.key_engine->CurrentPrivateKey());
      if (!existing) {
        return SecFail(ZRTSEC_ERR_KEY_DATA_READ, "[%07x]GetPrivateKeyID->PEM_read_bio_PrivateKey fail, reason: %s",
                       ZRTSEC_ERR_KEY_DATA_READ, state.key_engine->LastError());
      }
    } else {
      rc = KeyPairReadKeyFile(ZRTSEC_ERR_KEY_DATA_READ, &existing);
      if (rc != ZRTSEC_OK) return rc;
    }
    // Whatever SecIsEcKey accepts is replaced by an SM2 key; other keys keep their base id, so an
    // RSA key is followed by an RSA key.
    baseType = SecIsEcKey(existing.get()) ? EVP_PKEY_SM2 : EVP_PKEY_get_base_id(existing.get());
  }

  SecPkey key;
  if (state.seckey_mode) {
    // Only type 0 can bring another base type this far, taken from the present key. The engine is
    // asked for RSA and SM2 alone, while file mode lets the TLS library try the type.
    if (baseType != EVP_PKEY_RSA && baseType != EVP_PKEY_SM2) {
      return SecFail(ZRTSEC_ERR_KEY_TYPE, "[%07x]GetPrivateKeyID:CertKeyType:%d unsupported", ZRTSEC_ERR_KEY_TYPE,
                     keyType);
    }
    // The id is looked up by name at run time because the engine assigns it; 0 means that it has
    // no such method.
    const int typeId = state.key_engine->KeyMethodId(baseType == EVP_PKEY_RSA ? "ZRT_RSA_AMETH" : "ZRT_SM2_AMETH");
    if (typeId == 0) {
      return SecFail(ZRTSEC_ERR_KEY_PARAM, "[%07x]ENGINE_get_pkey_asn1_meth_str fail, reason: %s",
                     ZRTSEC_ERR_KEY_PARAM, state.key_engine->LastError());
    }
    key.reset(state.key_engine->GenerateKey(typeId));
    if (!key) {
      return SecFail(ZRTSEC_ERR_KEYGEN, "[%07x]EVP_PKEY_keygen fail, reason: %s", ZRTSEC_ERR_KEYGEN,
                     state.key_engine->LastError());
    }
  } else {
    // Fetching by name makes a key that EVP_PKEY_is_a reports as "SM2", the property by which
    // SignRandVerify picks the digest and sets the id.
    SecOwned<EVP_PKEY_CTX> ctx(baseType == EVP_PKEY_SM2
                                                        ? EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr)
                                                        : EVP_PKEY_CTX_new_id(baseType, nullptr));
    if (!ctx) {
      return SecFail(ZRTSEC_ERR_KEYGEN_SETUP, "[%07x]EVP_PKEY_CTX_new_id fail, reason: %s", ZRTSEC_ERR_KEYGEN_SETUP,
                     SecSslReason());
    }
    if (EVP_PKEY_keygen_init(ctx.get()) != 1) {
      return SecFail(ZRTSEC_ERR_KEYGEN_SETUP, "[%07x]EVP_PKEY_keygen_init fail, reason: %s", ZRTSEC_ERR_KEYGEN_SETUP,
                     SecSslReason());
    }
    // RSA is fixed at 2048 bits, also when type 0 follows a key of another size. Base types other
    // than RSA and SM2 skip both settings and use the library's defaults.
    if (baseType == EVP_PKEY_RSA && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 2048) <= 0) {
      return SecFail(ZRTSEC_ERR_KEYGEN_SETUP, "[%07x]EVP_PKEY_CTX_set_rsa_keygen_bits fail, reason: %s",
                     ZRTSEC_ERR_KEYGEN_SETUP, SecSslReason());
    }
    if (baseType == EVP_PKEY_SM2 && EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx.get(), NID_sm2) <= 0) {
      return SecFail(ZRTSEC_ERR_KEYGEN_SETUP, "[%07x]EVP_PKEY_CTX_set_ec_paramgen_curve_nid fail, reason: %s",
                     ZRTSEC_ERR_KEYGEN_SETUP, SecSslReason());
    }
    // Must start as null: EVP_PKEY_keygen then allocates the key, and `key` takes it over below.
    EVP_PKEY* made = nullptr;
    if (EVP_PKEY_keygen(ctx.get(), &made) != 1) {
      return SecFail(ZRTSEC_ERR_KEYGEN, "[%07x]EVP_PKEY_keygen fail, reason: %s", ZRTSEC_ERR_KEYGEN, SecSslReason());
    }
    key.reset(made);
  }

  // The PEM form: to the key file in file mode; in secure-key mode the key
  // stays in the container and the text is dropped.
  std::string pem;
  // Runs in both modes, so a key without a PEM form fails the call even in secure-key mode, where
  // the new pair has already been made in the container.
  if (!SecKeyToPkcs8Pem(key.get(), state.seckey_mode ? std::string() : SecKeyPassword(), &pem)) {
    return SecFail(ZRTSEC_ERR_KEY_WRITE, "[%07x]PEM_write_bio_PrivateKey fail, reason: %s", ZRTSEC_ERR_KEY_WRITE,
                   SecSslReason());
  }
  bool written = true;
  // The old key file stays until the new one is complete. The certificate file is not touched: one
  // issued for the old key no longer matches until a certificate for the new key is imported.
  if (!state.seckey_mode) written = SecWriteFileAtomic(state.Current().tls_private_key_file, pem.data(), pem.size());
  // Wiped in both modes and before the write result is tested, so no exit below leaves the text
  // behind.
  OPENSSL_cleanse(pem.data(), pem.size());
  if (!written) {
    return SecFail(ZRTSEC_ERR_KEYGEN_SETUP, "[%07x]BIO_new/BIO_new_file fail, reason: %s", ZRTSEC_ERR_KEYGEN_SETUP,
                   SecSslReason());
  }
  SecLog(kSecLogInfo, "Generate private key OK");

  // Zone 2 reads the new sign pair back from the secure key and tests that copy, not the handle
  // returned by the generation. The pair is already stored by then, so a failure here reports it
  // but does not remove it.
  if (state.key_zone == 2) {
    EVP_PKEY* raw = nullptr;
    rc = ExportPrivateKeyFromSeckey(nullptr, nullptr, 1, &raw);
    SecPkey signKey(raw);
    int32_t ok = 0;
    if (rc == ZRTSEC_OK && signKey) rc = SignRandVerify(signKey.get(), signKey.get(), &ok);
    // A failed call, an export without a key and a signature that does not verify all end in the
    // same code; ok has to be tested because a mismatch leaves rc at ZRTSEC_OK.
    if (rc != ZRTSEC_OK || !signKey || ok == 0) {
      return SecFail(ZRTSEC_ERR_SIGN_PAIR_TEST, "[%07x]sign key pair consistency self test fail",
                     ZRTSEC_ERR_SIGN_PAIR_TEST);
    }
  }
  return ZRTSEC_OK;
}

// ---- imports --------------------------------------------------------------------------------

int32_t ZrtSecImportDeviceCertificate(const uint8_t* data, int32_t length, int32_t isSign) {
  static constexpr SecOpChecks kChecks = {
      "[%07x]ZrtSecImportDeviceCertificate: file-type certificate for key zone %d not supported", nullptr,
      "[%07x]ZrtSecImportDeviceCertificate:Seckey not open. "};
  int32_t rc = SecRunOpChecks(kChecks);
  if (rc != ZRTSEC_OK) return rc;
  X509* raw = nullptr;
  int32_t format = 0;
  // Accepts the formats PreprocessCertificate knows; from here on only the parsed certificate
  // counts, so both modes store a uniform encoding of it.
  rc = PreprocessCertificate(data, length, &raw, &format);
  if (rc != ZRTSEC_OK) return rc;
  SecX509 cert(raw);
  TSecState& state = SecState();

  if (state.seckey_mode) {
    // A null pointer makes i2d_X509 allocate the buffer, which is then ours to free.
    unsigned char* der = nullptr;
    const int derLength = i2d_X509(cert.get(), &der);
    if (derLength <= 0) {
      return SecFail(ZRTSEC_ERR_CERT_CONVERT, "[%07x]i2d_X509, reason: %s", ZRTSEC_ERR_CERT_CONVERT, SecSslReason());
    }
    rc = ImportCertificate(der, derLength, isSign);
    // Freed before rc is tested, so that a refused import does not leak it.
    OPENSSL_free(der);
    if (rc != ZRTSEC_OK) return rc;
    // The import into the secure key is already done here; a file copy that cannot be written
    // still fails the whole call.
    rc = KeyPairRefreshCertFile(isSign);
    if (rc != ZRTSEC_OK) return rc;
    SecLog(kSecLogInfo, "Import device certificate OK");
    return ZRTSEC_OK;
  }

  SecPkey key;
  // File mode needs the private key first: a certificate is accepted only for a key that already
  // lies in the configured file.
  rc = KeyPairReadKeyFile(ZRTSEC_ERR_KEY_FILE_READ, &key);
  if (rc != ZRTSEC_OK) return rc;
  // Checked before anything is written, so a certificate for another key leaves the current file
  // unchanged.
  if (X509_check_private_key(cert.get(), key.get()) != 1) {
    ERR_clear_error();
    return SecFail(ZRTSEC_ERR_PUBKEY_MISMATCH, "[%07x]Public key in certificate not match private key in file",
                   ZRTSEC_ERR_PUBKEY_MISMATCH);
  }
  const char* certPath = state.Current().tls_cert_file;
  std::string pem;
  if (!SecCertToPem(cert.get(), &pem)) {
    return SecFail(ZRTSEC_ERR_CERT_FILE_WRITE, "[%07x]PEM_write_bio_X509 certificate file %s fail!",
                   ZRTSEC_ERR_CERT_FILE_WRITE, certPath);
  }
  // The earlier certificate stays readable until the new one is whole.
  if (!SecWriteFileAtomic(certPath, pem.data(), pem.size())) {
    return SecFail(ZRTSEC_ERR_CERT_FILE_OPEN_WRITE, "[%07x]BIO_new_file certificate file %s to write fail!",
                   ZRTSEC_ERR_CERT_FILE_OPEN_WRITE, certPath);
  }
  SecLog(kSecLogInfo, "Import device certificate OK");
  return ZRTSEC_OK;
}

int32_t ZrtSecImportDeviceCertWithKey(const uint8_t* data, int32_t length, const char* password) {
  static constexpr SecOpChecks kChecks = {
      "[%07x]ZrtSecImportDeviceCertWithKey: file type key for key zone %d not supported", nullptr,
      "[%07x]ZrtSecImportDeviceCertWithKey:Seckey not open. "};
  int32_t rc = SecRunOpChecks(kChecks);
  if (rc != ZRTSEC_OK) return rc;
  X509* rawCert = nullptr;
  EVP_PKEY* rawKey = nullptr;
  int32_t format = 0;
  // Yields both objects at once; the owners just below release them on all later returns.
  rc = PreprocessCertWithKey(data, length, password, &rawCert, &format, &rawKey);
  if (rc != ZRTSEC_OK) return rc;
  SecX509 cert(rawCert);
  SecPkey key(rawKey);
  TSecState& state = SecState();

  if (state.seckey_mode) {
    // Zone 1's one pair is its sign pair (the configuration copies it to the
    // TLS files); zone 2 takes the pair in the encryption role.
    const int32_t role = state.key_zone == 1 ? 1 : 0;
    unsigned char* der = nullptr;
    // Plain DER of the private key in memory from the TLS library, so it needs wiping and not just
    // freeing.
    int derLength = i2d_PrivateKey(key.get(), &der);
    if (derLength <= 0) {
      return SecFail(ZRTSEC_ERR_KEY_CONVERT, "[%07x]i2d_PrivateKey fail, reason: %s", ZRTSEC_ERR_KEY_CONVERT,
                     SecSslReason());
    }
    // The key goes in before its certificate, both under the same role, so that they end up as one
    // pair. The type id is 6 for RSA and 408 for EC and SM2 keys.
    rc = ImportPrivateKey(der, derLength, KeyPairTypeId(key.get()), role);
    // Wipes as it frees, and does so before rc is tested; the certificate's buffer further down
    // holds nothing secret and uses OPENSSL_free.
    OPENSSL_clear_free(der, static_cast<size_t>(derLength));
    if (rc != ZRTSEC_OK) return rc;
    // Needed before the next i2d call: given a non-null pointer, i2d_X509 would write into the
    // buffer just freed instead of allocating a new one.
    der = nullptr;
    derLength = i2d_X509(cert.get(), &der);
    if (derLength <= 0) {
      return SecFail(ZRTSEC_ERR_CERT_CONVERT, "[%07x]i2d_X509 fail, reason: %s", ZRTSEC_ERR_CERT_CONVERT,
                     SecSslReason());
    }
    rc = ImportCertificate(der, derLength, role);
    OPENSSL_free(der);
    if (rc != ZRTSEC_OK) return SecFail(rc, "[%07x]ImportCertificateToSecKey fail", rc);
    const TSecCertConfig& config = state.Current();
    // Refreshes the file that matches the role used above: the encryption certificate in zone 2,
    // the single TLS certificate in zone 1. In another zone rc is still ZRTSEC_OK from the import.
    if (state.key_zone == 2) rc = WriteDeviceCertificateToFile(config.tls_enc_cert_file, 0);
    if (state.key_zone == 1) rc = WriteDeviceCertificateToFile(config.tls_cert_file, 1);
    if (rc != ZRTSEC_OK) return rc;
    SecLog(kSecLogInfo, "Import device certificate with key OK");
    return ZRTSEC_OK;
  }

  std::string certPem;
  // Converted before the password is adopted, so a failure here changes neither the configuration
  // nor the files.
  if (!SecCertToPem(cert.get(), &certPem)) {
    return SecFail(ZRTSEC_ERR_CERT_FILE_WRITE, "[%07x]PEM_write_bio_X509 certificate file %s fail!",
                   ZRTSEC_ERR_CERT_FILE_WRITE, state.Current().tls_cert_file);
  }
  // The password that opened the input also becomes the password of the stored key file.
  rc = KeyPairStoreImported(key.get(), &certPem, password);
  if (rc != ZRTSEC_OK) return rc;
  SecLog(kSecLogInfo, "Import device certificate with key OK");
  return ZRTSEC_OK;
}

int32_t ZrtSecImportDeviceKeyPair(const uint8_t* data, int32_t length, const char* password, int32_t isSign) {
  static constexpr SecOpChecks kChecks = {
      "[%07x]ZrtSecImportDeviceKeyPair: file type key for key zone %d not supported", nullptr,
      "[%07x]ZrtSecImportDeviceKeyPair:Seckey not open. "};
  int32_t rc = SecRunOpChecks(kChecks);
  if (rc != ZRTSEC_OK) return rc;
  // A negative length must not reach the cast below, where -1 would turn into a huge size_t; a
  // null buffer likewise counts as empty.
  if (data == nullptr || length < 0) length = 0;
  std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  if (SecIsBase64Data(data, bytes.size())) {
    std::string decoded;
    if (!SecDecodeBase64(data, bytes.size(), &decoded)) {
      return SecFail(ZRTSEC_ERR_KEY_DATA_READ, "[%07x]ZrtSecImportDeviceKeyPair: Base64 decode key fail, reason: %s",
                     ZRTSEC_ERR_KEY_DATA_READ, SecSslReason());
    }
    // The Base64 text is as secret as the key it encodes. It is wiped first, so after the swap
    // `decoded` holds only cleared bytes and `bytes` the binary form, which the branches below
    // wipe in turn.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.swap(decoded);
  }
  const std::string pw = password != nullptr ? password : "";
  TSecState& state = SecState();

  if (!state.seckey_mode) {
    SecPkey key;
    rc = KeyPairReadData(bytes, pw, &key);
    // The parsed key is independent of its source bytes, so they are wiped before the result is
    // tested.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    if (rc != ZRTSEC_OK) return rc;
    // Passes the caller's pointer and not `pw`, so SetPrivateKeyPassword can still tell a null
    // password from an empty one. The null certificate leaves the certificate file as it is.
    rc = KeyPairStoreImported(key.get(), nullptr, password);
    if (rc != ZRTSEC_OK) return rc;
    SecLog(kSecLogInfo, "Import device key pair OK");
    return ZRTSEC_OK;
  }

  if (state.key_zone == 1) {
    SecPkey key;
    rc = KeyPairReadData(bytes, pw, &key);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    if (rc != ZRTSEC_OK) return rc;
    unsigned char* der = nullptr;
    // Parsing and encoding again gives the secure key plain DER, whichever of the accepted formats
    // and whatever password the input came with.
    const int derLength = i2d_PrivateKey(key.get(), &der);
    if (derLength <= 0) {
      return SecFail(ZRTSEC_ERR_KEY_CONVERT, "[%07x]i2d_PrivateKey fail, reason: %s", ZRTSEC_ERR_KEY_CONVERT,
                     SecSslReason());
    }
    // Zone 1's pair is its sign pair, whatever role the caller names.
    rc = ImportPrivateKey(der, derLength, KeyPairTypeId(key.get()), 1);
    OPENSSL_clear_free(der, static_cast<size_t>(derLength));
    if (rc != ZRTSEC_OK) return rc;
  } else if (state.key_zone == 2) {
    // Zone 2 hands the bytes over unparsed, with type id 0 and the caller's role; the password is
    // not used on this path.
    rc = ImportPrivateKey(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), 0,
                          isSign);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    if (rc != ZRTSEC_OK) return rc;
    int32_t ok = 0;
    // Tests the pair just imported in its own role: sign and verify for a sign pair, encrypt and
    // decrypt for an encryption pair. It runs after the import, so a failure does not undo it.
    rc = DecryptRandAsymEnc(isSign, &ok);
    if (rc != ZRTSEC_OK || ok == 0) {
      return SecFail(ZRTSEC_ERR_ENC_PAIR_TEST, "[%07x]key pair consistency self test fail", ZRTSEC_ERR_ENC_PAIR_TEST);
    }
  } else {
    // Reached only in secure-key mode with a zone other than 1 or 2; the key bytes are wiped on
    // this way out too.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return SecFail(ZRTSEC_ERR_KEY_ZONE, "[%07x]import key pair for key zone %d not supported", ZRTSEC_ERR_KEY_ZONE,
                   static_cast<int>(state.key_zone));
  }
  SecLog(kSecLogInfo, "Import device key pair OK");
  return ZRTSEC_OK;
}

// ---- exports --------------------------------------------------------------------------------

int32_t ZrtSecExportDeviceCertificate(char* buffer, int32_t* length, int32_t isSign) {
  static constexpr SecOpChecks kChecks = {
      "[%07x]ZrtSecExportDeviceCertificate: file-type certificate for key zone %d not supported", nullptr,
      "[%07x]ZrtSecExportDeviceCertificate:Seckey not open. "};
  // The length is required even when the buffer is null, because it carries the size back.
  if (length == nullptr) {
    return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecExportDeviceCertificate: invalid param", ZRTSEC_ERR_PARAM);
  }
  int32_t rc = SecRunOpChecks(kChecks);
  if (rc != ZRTSEC_OK) return rc;
  TSecState& state = SecState();

  if (!state.seckey_mode) {
    const char* path = state.Current().tls_cert_file;
    SecLog(kSecLogInfo, "SecKey is unused, export cert from file (%s)", path);
    std::string text;
    if (!SecReadFile(path, &text, kKeyPairCertMax)) {
      return SecFail(ZRTSEC_ERR_CERT_FILE_OPEN_READ, "[%07x]open certificate file %s to read fail!",
                     ZRTSEC_ERR_CERT_FILE_OPEN_READ, path);
    }
    if (buffer != nullptr) {
      // File mode accepts a buffer of exactly the text's size and adds the NUL only if there is
      // room: 1200 bytes of text fit into 1200, but then without a terminator. A buffer that is
      // too short leaves *length unchanged.
      if (*length < 0 || static_cast<size_t>(*length) < text.size()) {
        return SecFail(ZRTSEC_ERR_BUFFER_SHORT, "[%07x]buffer len for read certificate file %s is too short!",
                       ZRTSEC_ERR_BUFFER_SHORT, path);
      }
      std::memcpy(buffer, text.data(), text.size());
      if (static_cast<size_t>(*length) > text.size()) buffer[text.size()] = '\0';
    }
    *length = static_cast<int32_t>(text.size());
  } else {
    SecLog(kSecLogInfo, "Export certificate from SecKey");
    std::string der(kKeyPairCertMax, '\0');
    int32_t derLength = static_cast<int32_t>(der.size());
    rc = ZrtSecExportDeviceCertificateDER(reinterpret_cast<uint8_t*>(der.data()), &derLength, isSign);
    if (rc != ZRTSEC_OK) return rc;
    // No certificate in the secure key is not an error here: the caller gets success with length
    // 0, and the match against the key is skipped.
    if (derLength <= 0) {
      *length = 0;
      return ZRTSEC_OK;
    }
    // A separate pointer, because d2i_X509 moves it past the bytes it has read.
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    SecX509 cert(d2i_X509(nullptr, &p, derLength));
    if (!cert) return SecFail(ZRTSEC_ERR_CERT_CONVERT, "[%07x]d2i_X509, reason: %s", ZRTSEC_ERR_CERT_CONVERT, SecSslReason());
    std::string pem;
    if (!SecCertToPem(cert.get(), &pem)) {
      return SecFail(ZRTSEC_ERR_CERT_DATA_WRITE, "[%07x]PEM_write_bio_X509, reason: %s", ZRTSEC_ERR_CERT_DATA_WRITE,
                     SecSslReason());
    }
    // Size query: the reported size leaves out the terminating NUL, so the caller has to provide
    // one byte more. It returns before the match against the key, which needs the text.
    if (buffer == nullptr) {
      *length = static_cast<int32_t>(pem.size());
      SecLog(kSecLogInfo, "Export device certificate OK");
      return ZRTSEC_OK;
    }
    // Room for the NUL is required here, unlike in file mode: 1200 bytes of PEM need a buffer of
    // at least 1201. A short buffer also sets *length to 0.
    if (*length < 0 || pem.size() >= static_cast<size_t>(*length)) {
      *length = 0;
      return SecFail(ZRTSEC_ERR_BUFFER_SHORT, "[%07x]buf len for cert no enough", ZRTSEC_ERR_BUFFER_SHORT);
    }
    std::memcpy(buffer, pem.data(), pem.size());
    buffer[pem.size()] = '\0';
    *length = static_cast<int32_t>(pem.size());
  }

  // Runs once the text is in the caller's buffer. A certificate that does not match fails the
  // call, yet the buffer and *length stay filled, so the return code decides whether they may be
  // used.
  rc = ZrtSecCheckCertPrivateKey(buffer, buffer != nullptr ? *length : 0, isSign);
  if (rc != ZRTSEC_OK) return SecFail(rc, "[%07x]ZrtSecExportDeviceCertificate.ZrtSecCheckCertPrivateKey fail", rc);
  SecLog(kSecLogInfo, "Export device certificate OK");
  return ZRTSEC_OK;
}

int32_t ZrtSecExportDeviceKeyPair(char* buffer, int32_t* length, const char* password, int32_t isSign) {
  static constexpr SecOpChecks kChecks = {
      "[%07x]ZrtSecExportDeviceKeyPair: file type key for key zone %d not supported", nullptr,
      "[%07x]ZrtSecExportDeviceKeyPair:Seckey not open. "};
  // There is no size query for keys: a null buffer is refused, where the certificate export would
  // report a size.
  if (buffer == nullptr || length == nullptr) {
    return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecExportDeviceKeyPair: invalid param", ZRTSEC_ERR_PARAM);
  }
  int32_t rc = SecRunOpChecks(kChecks);
  if (rc != ZRTSEC_OK) return rc;
  TSecState& state = SecState();

  if (state.seckey_mode) {
    // The text is taken as the secure key gives it; `password` plays no part in this mode. The
    // null last argument asks for text only, not for a key object.
    rc = ExportPrivateKeyFromSeckey(buffer, length, isSign, nullptr);
    if (rc != ZRTSEC_OK) return rc;
    SecLog(kSecLogInfo, "Export device key pair OK");
    return ZRTSEC_OK;
  }

  const char* path = state.Current().tls_private_key_file;
  SecBio bio(BIO_new_file(path, "r"));
  if (!bio) {
    return SecFail(ZRTSEC_ERR_KEY_FILE_OPEN_WRITE, "[%07x]BIO_new_file key file %s fail, reason: %s",
                   ZRTSEC_ERR_KEY_FILE_OPEN_WRITE, path, SecSslReason());
  }
  // Opened with the configured password; the caller's `password` applies only to the text written
  // below.
  SecPkey key(SecReadPemKey(bio.get(), SecKeyPassword()));
  if (!key) {
    return SecFail(ZRTSEC_ERR_KEY_READ, "[%07x]PEM_read_bio_PrivateKey: private key fail, reason: %s",
                   ZRTSEC_ERR_KEY_READ, SecSslReason());
  }
  std::string pem;
  // Enciphers anew for the caller, so the stored file and its password remain as they are.
  // ZrtSecCheckCertPrivateKey passes null and reads the result straight back.
  if (!SecKeyToPkcs8Pem(key.get(), password != nullptr ? password : "", &pem)) {
    return SecFail(ZRTSEC_ERR_KEY_FILE_WRITE, "[%07x]ZrtSecExportDeviceKeyPair:PEM_write_bio_PrivateKey fail, reason: %s",
                   ZRTSEC_ERR_KEY_FILE_WRITE, SecSslReason());
  }
  // The NUL needs a byte of its own, so text of 1700 bytes is refused for a capacity of 1700 and
  // fits from 1701 on. The local copy is wiped on this path as well.
  if (*length < 0 || pem.size() >= static_cast<size_t>(*length)) {
    OPENSSL_cleanse(pem.data(), pem.size());
    *length = 0;
    return SecFail(ZRTSEC_ERR_BUFFER_SHORT, "[%07x]buf len for key pair no enough", ZRTSEC_ERR_BUFFER_SHORT);
  }
  std::memcpy(buffer, pem.data(), pem.size());
  buffer[pem.size()] = '\0';
  *length = static_cast<int32_t>(pem.size());
  // Clears only the local copy; the caller's buffer now holds the private key, and wiping it is up
  // to the caller, as ZrtSecCheckCertPrivateKey does.
  OPENSSL_cleanse(pem.data(), pem.size());
  SecLog(kSecLogInfo, "Export device key pair OK");
  return ZRTSEC_OK;
}
