// The error queue of the TLS additions: one per thread, 16 entries.

#include <cstdio>
#include <cstring>

#include "gmtls/errors.h"

namespace gmtls {

namespace gmtls_errors_queue {

// Keeps the most recent errors of each thread in a ring and turns their codes into text. ErrPut
// writes at the top slot, the get functions take entries from the oldest end, and the peek
// functions read either end without removing anything. A packed code carries library, function and
// reason numbers; the string functions unpack it and look the numbers up in two tables. Since the
// queue is thread-local it needs no lock, and an error must be read on the thread that raised it.
constexpr int kQueueSize = 16;

// The file name is kept as a pointer and not copied, so the text given to ErrPut must live until
// the entry has been read; a string literal such as __FILE__ does.
struct Entry {
  uint32_t code;
  const char* file;
  int line;
};

// The live entries are the count slots just before top, going backwards round the ring. What the
// other slots hold is stale and must not be read.
struct Queue {
  Entry entries[kQueueSize];
  int top = 0;  // index of the next slot
  int count = 0;
};

thread_local Queue t_queue;

struct Text {
  int code;
  const char* text;
};

// Function names by number, searched from the start by Find. The order is free, but with a number
// entered twice the first text wins.
const Text kFuncs[] = {
    {SSL_F_SSL3_GET_RECORD, "ssl3_get_record"},
    {SSL_F_SSL3_READ_BYTES, "ssl3_read_bytes"},
    {SSL_F_SSL3_WRITE_BYTES, "ssl3_write_bytes"},
    {SSL_F_TLS1_CHANGE_CIPHER_STATE, "tls1_change_cipher_state"},
    {SSL_F_TLS1_SETUP_KEY_BLOCK, "tls1_setup_key_block"},
    {SSL_F_TLS1_PRF, "tls1_PRF"},
    {SSL_F_TLS1_ENC, "tls1_enc"},
    {SSL_F_GMSSL_CONSTRUCT_CKE_ENC, "gmssl_construct_cke_enc"},
    {SSL_F_GMSSL_CONSTRUCT_CLIENT_KEY_EXCHANGE, "gmssl_construct_client_key_exchange"},
    {SSL_F_GMSSL_GET_ENC_CERT, "gmssl_get_enc_cert"},
    {SSL_F_GMSSL_GET_SIGN_CERT, "gmssl_get_sign_cert"},
    {SSL_F_GMSSL_GET_SIGN_PKEY, "gmssl_get_sign_pkey"},
    {SSL_F_GMSSL_CONSTRUCT_SERVER_KEY_EXCHANGE, "gmssl_construct_server_key_exchange"},
    {SSL_F_GMSSL_PROCESS_KEY_EXCHANGE, "gmssl_process_key_exchange"},
    {SSL_F_GMSSL_PROCESS_CKE_ECDH, "gmssl_process_cke_ecdh"},
    {SSL_F_GMSSL_PROCESS_CKE_ENC, "gmssl_process_cke_enc"},
    {SSL_F_GMSSL_PROCESS_CLIENT_KEY_EXCHANGE, "gmssl_process_client_key_exchange"},
    {SSL_F_SSL_CTX_USE_QT_IDENTITY, "SSL_CTX_use_qt_identity"},
    {SSL_F_TLS_CONSTRUCT_CKE_QKN, "tls_construct_cke_qkn"},
    {SSL_F_TLS_PROCESS_CKE_QKN, "tls_process_cke_qkn"},
    {SSL_F_TLS_PROCESS_SKE_QKN, "tls_process_ske_qkn"},
    // Stock functions of the handshake steps (their own names in hs_glue.h).
    {361, "tls_process_certificate_request"},
    {364, "tls_process_finished"},
    {367, "tls_process_server_certificate"},
    {369, "tls_process_server_hello"},
    {379, "tls_process_cert_verify"},
    {380, "tls_process_client_certificate"},
    {487, "tls_construct_client_hello"},
    {496, "tls_construct_cert_verify"},
    {521, "tls_early_post_process_client_hello"},
};

// Reason texts by number, used for errors raised here and for alerts received. The rows need not
// be sorted: 166 stands after 181 and 312 after 384. A reason without a row is still reported, as
// its number.
const Text kReasons[] = {
    {GMTLS_R_EVP_LIB, "EVP lib"},
    {GMTLS_R_EC_LIB, "EC lib"},
    {GMTLS_R_MALLOC_FAILURE, "malloc failure"},
    {GMTLS_R_INTERNAL_ERROR, "internal error"},
    {SSL_R_BAD_CHANGE_CIPHER_SPEC, "bad change cipher spec"},
    {SSL_R_BAD_ECPOINT, "bad ecpoint"},
    {SSL_R_BAD_SIGNATURE, "bad signature"},
    {SSL_R_CIPHER_OR_HASH_UNAVAILABLE, "cipher or hash unavailable"},
    {SSL_R_DATA_LENGTH_TOO_LONG, "data length too long"},
    {SSL_R_DECRYPTION_FAILED, "decryption failed"},
    {SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC, "decryption failed or bad record mac"},
    {SSL_R_ENCRYPTED_LENGTH_TOO_LONG, "encrypted length too long"},
    {SSL_R_LENGTH_MISMATCH, "length mismatch"},
    {SSL_R_LENGTH_TOO_SHORT, "length too short"},
    {SSL_R_MISSING_TMP_ECDH_KEY, "missing tmp ecdh key"},
    {SSL_R_PACKET_LENGTH_TOO_LONG, "packet length too long"},
    {SSL_R_UNEXPECTED_MESSAGE, "unexpected message"},
    {SSL_R_UNEXPECTED_RECORD, "unexpected record"},
    {SSL_R_UNKNOWN_CIPHER_TYPE, "unknown cipher type"},
    {SSL_R_UNKNOWN_KEY_EXCHANGE_TYPE, "unknown key exchange type"},
    {SSL_R_WRONG_CURVE, "wrong curve"},
    {SSL_R_WRONG_SIGNATURE_LENGTH, "wrong signature length"},
    {SSL_R_WRONG_VERSION_NUMBER, "wrong version number"},
    {SSL_R_BAD_ENCRYPT, "bad encrypt"},
    {SSL_R_MISSING_SM2_CERTIFICATE, "missing sm2 certificate"},
    {SSL_R_QT_NO_CLIENT_CB, "qt no client cb"},
    // Stock reasons the handshake raises (its own names in hs_glue.h).
    {2, "system lib"},
    {9, "PEM lib"},
    {11, "X509 common lib"},
    {13, "ASN1 lib"},
    {111, "bad digest length"},
    {134, "certificate verify failed"},
    {149, "digest check failed"},
    {152, "excessive message size"},
    {176, "no certificates returned"},
    {181, "no ciphers available"},
    {166, "version too high"},
    {185, "no cipher match"},
    {191, "no protocols available"},
    {193, "no shared cipher"},
    {199, "peer did not return a certificate"},
    {207, "protocol is shutdown"},
    {247, "unknown certificate type"},
    {258, "unsupported protocol"},
    {261, "wrong cipher returned"},
    {266, "wrong ssl version"},
    {268, "x509 lib"},
    {271, "bad length"},
    {276, "uninitialized"},
    {370, "wrong signature type"},
    {383, "wrong certificate type"},
    {384, "bad value"},
    {312, "read timeout expired"},
    {396, "version too low"},
    {407, "shutdown while in init"},
    // A fatal alert from the peer (1000 + its description), by the alert's
    // name, as the TLS library tells them.
    {1010, "sslv3 alert unexpected message"},
    {1020, "sslv3 alert bad record mac"},
    {1021, "tlsv1 alert decryption failed"},
    {1022, "tlsv1 alert record overflow"},
    {1030, "sslv3 alert decompression failure"},
    {1040, "sslv3 alert handshake failure"},
    {1041, "sslv3 alert no certificate"},
    {1042, "sslv3 alert bad certificate"},
    {1043, "sslv3 alert unsupported certificate"},
    {1044, "sslv3 alert certificate revoked"},
    {1045, "sslv3 alert certificate expired"},
    {1046, "sslv3 alert certificate unknown"},
    {1047, "sslv3 alert illegal parameter"},
    {1048, "tlsv1 alert unknown ca"},
    {1049, "tlsv1 alert access denied"},
    {1050, "tlsv1 alert decode error"},
    {1051, "tlsv1 alert decrypt error"},
    {1060, "tlsv1 alert export restriction"},
    {1070, "tlsv1 alert protocol version"},
    {1071, "tlsv1 alert insufficient security"},
    {1080, "tlsv1 alert internal error"},
    {1086, "tlsv1 alert inappropriate fallback"},
    {1090, "tlsv1 alert user cancelled"},
    {1100, "tlsv1 alert no renegotiation"},
    {1109, "tlsv13 alert missing extension"},
    {1110, "tlsv1 unsupported extension"},
    {1111, "tlsv1 certificate unobtainable"},
    {1112, "tlsv1 unrecognized name"},
    {1113, "tlsv1 bad certificate status response"},
    {1114, "tlsv1 bad certificate hash value"},
    {1115, "tlsv1 alert unknown psk identity"},
    {1116, "tlsv13 alert certificate required"},
    {1120, "tlsv1 alert no application protocol"},
};

// N is deduced from the array, so a table can grow without a separate length to keep in step.
// nullptr tells the caller that there is no text for the code.
template <size_t N>
const char* Find(const Text (&table)[N], int code) {
  for (const Text& t : table) {
    if (t.code == code) return t.text;
  }
  return nullptr;
}

// Gives a pointer into this thread's ring, or nullptr when it is empty. The entry stays readable
// until a later ErrPut reuses its slot.
Entry* Oldest() {
  Queue& q = t_queue;
  if (q.count == 0) return nullptr;
  // Adding kQueueSize keeps the left side of the remainder from going negative. With top 3 and
  // count 5 this is (3 - 5 + 16) % 16 = 14, so the live slots are 14, 15, 0, 1 and 2.
  return &q.entries[(q.top - q.count + kQueueSize) % kQueueSize];
}

}  // namespace gmtls_errors_queue

void ErrPut(int func, int reason, const char* file, int line) {
  using namespace gmtls_errors_queue;
  Queue& q = t_queue;
  // In a full ring top is also the oldest slot, so the seventeenth error replaces the first one.
  q.entries[q.top] = Entry{ErrPack(GMTLS_LIB_SSL, func, reason), file, line};
  q.top = (q.top + 1) % kQueueSize;
  // The count stops at 16; going past it would make Oldest compute a wrong slot.
  if (q.count < kQueueSize) ++q.count;
}

// Removes the oldest entry and returns its code. On an empty queue it returns 0 and leaves file
// and line as the caller had them; either pointer may be null.
uint32_t ErrGetErrorLine(const char** file, int* line) {
  using namespace gmtls_errors_queue;
  Entry* e = Oldest();
  if (e == nullptr) return 0;
  if (file) *file = e->file;
  if (line) *line = e->line;
  // Lowering the count alone moves the oldest end forward, as top does not change. The slot itself
  // is not cleared, so e can still be read for the return value.
  --t_queue.count;
  return e->code;
}

uint32_t ErrGetError() { return ErrGetErrorLine(nullptr, nullptr); }

uint32_t ErrPeekError() {
  gmtls_errors_queue::Entry* e = gmtls_errors_queue::Oldest();
  return e ? e->code : 0;
}

uint32_t ErrPeekLastError() {
  using namespace gmtls_errors_queue;
  Queue& q = t_queue;
  if (q.count == 0) return 0;
  // The newest entry lies one slot before top; with top at 0 this gives (0 - 1 + 16) % 16 = 15.
  return q.entries[(q.top - 1 + kQueueSize) % kQueueSize].code;
}

void ErrClearError() {
  // Resetting the two indexes is enough to empty the queue; the old slots become unreachable and
  // are overwritten by later errors.
  gmtls_errors_queue::t_queue.count = 0;
  gmtls_errors_queue::t_queue.top = 0;
}

const char* ErrLibString(uint32_t e) { return ErrGetLib(e) == GMTLS_LIB_SSL ? "SSL routines" : nullptr; }

const char* ErrFuncString(uint32_t e) {
  // The function and reason numbers have a meaning only within their library, so a code of another
  // library must not be looked up in these tables.
  if (ErrGetLib(e) != GMTLS_LIB_SSL) return nullptr;
  return gmtls_errors_queue::Find(gmtls_errors_queue::kFuncs, ErrGetFunc(e));
}

const char* ErrReasonString(uint32_t e) {
  if (ErrGetLib(e) != GMTLS_LIB_SSL) return nullptr;
  return gmtls_errors_queue::Find(gmtls_errors_queue::kReasons, ErrGetReason(e));
}

// Builds "error:", the code as eight hex digits, then library, function and reason, separated by
// colons. Each part without a text is shown by its number, as in "func(12)", so the result has the
// same fields for unknown codes too.
std::string ErrErrorString(uint32_t e) {
  // Holds just the numeric pieces, which are short; the texts from the tables go straight into the
  // string and are not limited by this size.
  char buf[64];
  std::snprintf(buf, sizeof(buf), "error:%08X:", e);
  std::string out = buf;
  const char* lib = ErrLibString(e);
  const char* func = ErrFuncString(e);
  const char* reason = ErrReasonString(e);
  if (lib) {
    out += lib;
  } else {
    std::snprintf(buf, sizeof(buf), "lib(%d)", ErrGetLib(e));
    out += buf;
  }
  out += ':';
  if (func) {
    out += func;
  } else {
    std::snprintf(buf, sizeof(buf), "func(%d)", ErrGetFunc(e));
    out += buf;
  }
  out += ':';
  if (reason) {
    out += reason;
  } else {
    std::snprintf(buf, sizeof(buf), "reason(%d)", ErrGetReason(e));
    out += buf;
  }
  return out;
}

}  // namespace gmtls
