#pragma once
// A test stand-in for the QT algorithms: an OpenSSL provider compiled into
// the test program (OSSL_PROVIDER_add_builtin) that registers
//   "QTSM3"     = SM3(key || data), the key set through the digest context
//                 parameter "key" (gmtls::kQtsm3KeyParam);
//   "QTSM4-CBC" = SM4-CBC under another name.
// These are not the real QT algorithms, only algorithms of the same shape.

typedef struct ossl_lib_ctx_st OSSL_LIB_CTX;

namespace gmtls_qt_test_provider {

// A library context with the default provider and the stand-in (made once).
OSSL_LIB_CTX* QtLibCtx();
// A library context with the default provider only (made once).
OSSL_LIB_CTX* PlainLibCtx();

}  // namespace gmtls_qt_test_provider
