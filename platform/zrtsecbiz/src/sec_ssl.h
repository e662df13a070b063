#pragma once
// Owners of the TLS library's objects and the password callback that never
// prompts, for the library's sources that call OpenSSL (kept out of
// sec_internal.h, which includes no OpenSSL header).

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace zrtsec_internal {

struct SecSslDelete {
  void operator()(X509* p) const { X509_free(p); }
  void operator()(X509_CRL* p) const { X509_CRL_free(p); }
  void operator()(X509_REQ* p) const { X509_REQ_free(p); }
  void operator()(X509_NAME* p) const { X509_NAME_free(p); }
  void operator()(X509_STORE* p) const { X509_STORE_free(p); }
  void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
  void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
  void operator()(STACK_OF(X509_CRL) * p) const { sk_X509_CRL_pop_free(p, X509_CRL_free); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
  void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
  // A BIO and what was pushed onto it.
  void operator()(BIO* p) const { BIO_free_all(p); }
};
template <typename T>
using SecOwned = std::unique_ptr<T, SecSslDelete>;
using SecX509 = SecOwned<X509>;
using SecPkey = SecOwned<EVP_PKEY>;
using SecBio = SecOwned<BIO>;

// The PEM readers' password callback where no password is given: reads
// never ask on a terminal.
inline int SecNoPasswordCb(char*, int, int, void*) { return 0; }

}  // namespace zrtsec_internal
