// SASL of the XMPP client: the mechanism choice, PLAIN and the SCRAM client.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "xmppengine/base64.h"
#include "xmppengine/cryptstring.h"
#include "xmppengine/xmppengine.h"
#include "xmppsasl.h"

namespace buzz {

// The offer's order doesn't matter: SCRAM-SHA-1 wins whenever it is listed, so {"PLAIN",
// "SCRAM-SHA-1"} gives SCRAM-SHA-1. PLAIN needs an encrypted stream or allow_plain. An empty
// result means that nothing offered may be used.
std::string XmppAuth::ChooseBestSaslMechanism(const std::vector<std::string>& offered, bool encrypted,
                                              bool allow_plain) const {
  const auto has = [&offered](const char* name) {
    return std::find(offered.begin(), offered.end(), name) != offered.end();
  };
  if (has("SCRAM-SHA-1")) return "SCRAM-SHA-1";
  if (has("PLAIN") && (encrypted || allow_plain)) return "PLAIN";
  return std::string();
}

namespace sasl {

namespace xmppclient_sasl_cpp {

const EVP_MD* Digest(ScramHash hash) { return hash == ScramHash::kSha1 ? EVP_sha1() : EVP_sha256(); }

// Returns raw digest bytes, 20 for SHA-1 and 32 for SHA-256. Only the stack copy is wiped here;
// wiping the returned string is up to the caller.
std::string Hmac(const EVP_MD* md, const std::string& key, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(md, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &len);
  std::string result(reinterpret_cast<char*>(out), len);
  OPENSSL_cleanse(out, sizeof out);
  return result;
}

std::string Hash(const EVP_MD* md, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, md, nullptr);
  std::string result(reinterpret_cast<char*>(out), len);
  OPENSSL_cleanse(out, sizeof out);
  return result;
}

// The user name as a SCRAM saslname: "=" and "," escaped.
std::string SaslName(const std::string& user) {
  // One pass over the input, so the "=" of an inserted escape is not escaped again: "a=b,c"
  // becomes "a=3Db=2Cc".
  std::string out;
  for (const char c : user) {
    if (c == '=') {
      out += "=3D";
    } else if (c == ',') {
      out += "=2C";
    } else {
      out += c;
    }
  }
  return out;
}

// The attributes of a SCRAM message ("a=value,b=value"); false when one is
// not of that form.
bool SplitAttributes(const std::string& message, std::vector<std::pair<char, std::string>>* out) {
  size_t start = 0;
  // "<=" gives a trailing comma its empty last part, which is then refused: for "r=ab," start
  // reaches 5, the size, and the part is "". An empty message fails the same way.
  while (start <= message.size()) {
    size_t end = message.find(',', start);
    if (end == std::string::npos) end = message.size();
    const std::string part = message.substr(start, end - start);
    if (part.size() < 2 || part[1] != '=' || !((part[0] >= 'a' && part[0] <= 'z') || (part[0] >= 'A' && part[0] <= 'Z'))) {
      return false;
    }
    // Only the second character separates, so a value may hold "=" itself: "s=QQ==" gives 's' and
    // "QQ==". Order and duplicates are kept for the caller to judge.
    out->emplace_back(part[0], part.substr(2));
    start = end + 1;
  }
  return !out->empty();
}

// The comma is refused because it separates attributes. Bytes from 0x80 up fail whether char is
// signed (negative, below 0x21) or unsigned (above 0x7e).
bool PrintableNonce(const std::string& nonce) {
  for (const char c : nonce) {
    if (c < 0x21 || c > 0x7e || c == ',') return false;
  }
  return !nonce.empty();
}

}  // namespace xmppclient_sasl_cpp

using namespace xmppclient_sasl_cpp;

std::string Base64Encode(const std::string& data) { return talk_base::Base64Encode(data); }

// *out is overwritten on failure too, so look at the result before using it. The intermediate
// bytes are wiped because they may be secret.
bool Base64Decode(const std::string& text, std::string* out) {
  std::vector<uint8_t> bytes;
  const bool ok = talk_base::Base64Decode(text, &bytes);
  out->assign(bytes.begin(), bytes.end());
  if (!bytes.empty()) talk_base::SecureZero(bytes.data(), bytes.size());
  return ok;
}

std::string PlainMessage(const std::string& user, const char* password, size_t password_len) {
  std::string message;
  message.reserve(user.size() + password_len + 2);
  // Appended as a char: the literal "\0" would count as an empty C string and add nothing. The two
  // NULs are the 2 in the reserve.
  message += '\0';
  message += user;
  message += '\0';
  message.append(password, password_len);
  return message;
}

ScramClient::ScramClient(ScramHash hash, const std::string& user, const std::string& nonce) : hash_(hash) {
  nonce_ = nonce;
  if (nonce_.empty()) {
    // 18 is a multiple of 3, so the nonce becomes 24 Base64 characters without padding.
    unsigned char raw[18];
    if (RAND_bytes(raw, sizeof raw) != 1) {
      // No nonce without randomness: the exchange then fails at the server.
      std::memset(raw, 0, sizeof raw);
    }
    nonce_ = Base64Encode(std::string(reinterpret_cast<char*>(raw), sizeof raw));
  }
  // Kept for the whole exchange: the signed text in HandleServerFirst must begin with the same
  // bytes that ClientFirst sent.
  client_first_bare_ = "n=" + SaslName(user) + ",r=" + nonce_;
}

ScramClient::~ScramClient() { talk_base::SecureZeroString(&server_signature_); }

std::string ScramClient::ClientFirst() const { return "n,," + client_first_bare_; }

// Second step of the exchange, after ClientFirst and before VerifyServerFinal. It checks nonce,
// salt and iteration count before the costly key derivation. On failure *client_final and
// server_signature_ stay as they were.
bool ScramClient::HandleServerFirst(const std::string& server_first, const char* password, size_t password_len,
                                    std::string* client_final, std::string* why) {
  std::vector<std::pair<char, std::string>> attrs;
  if (!SplitAttributes(server_first, &attrs)) {
    *why = "malformed server-first message";
    return false;
  }
  // SplitAttributes succeeds only with at least one attribute, so attrs[0] exists.
  if (attrs[0].first == 'm') {
    *why = "unsupported mandatory extension";
    return false;
  }
  std::string nonce;
  std::string salt_b64;
  std::string iterations_text;
  // The first non-empty value of r, s and i counts. Unknown attributes are skipped, while an "e"
  // anywhere ends the exchange.
  for (const auto& [key, value] : attrs) {
    if (key == 'r' && nonce.empty()) nonce = value;
    if (key == 's' && salt_b64.empty()) salt_b64 = value;
    if (key == 'i' && iterations_text.empty()) iterations_text = value;
    if (key == 'e') {
      *why = "server error " + value;
      return false;
    }
  }
  // The server must add something of its own: for our "abc", "abcXY" passes but a plain echo "abc"
  // does not.
  if (nonce.size() <= nonce_.size() || nonce.compare(0, nonce_.size(), nonce_) != 0 || !PrintableNonce(nonce)) {
    *why = "the server's nonce does not extend the client's";
    return false;
  }
  std::string salt;
  if (salt_b64.empty() || !Base64Decode(salt_b64, &salt) || salt.empty()) {
    *why = "bad salt";
    return false;
  }
  // Digits only, since stoul would also take signs and leading spaces. Nine digits give at most
  // 999999999, which fits an unsigned long, so stoul can't throw.
  if (iterations_text.empty() || iterations_text.size() > 9 ||
      iterations_text.find_first_not_of("0123456789") != std::string::npos) {
    *why = "bad iteration count";
    return false;
  }
  const unsigned long iterations = std::stoul(iterations_text);
  // The upper bound limits the time a server can make this client spend in PBKDF2.
  if (iterations < kMinIterations || iterations > kMaxIterations) {
    *why = "iteration count out of bounds";
    return false;
  }
  const EVP_MD* md = Digest(hash_);
  const int md_len = EVP_MD_get_size(md);
  std::string salted(static_cast<size_t>(md_len), '\0');
  if (PKCS5_PBKDF2_HMAC(password, static_cast<int>(password_len), reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), static_cast<int>(iterations), md, md_len,
                        reinterpret_cast<unsigned char*>(salted.data())) != 1) {
    talk_base::SecureZeroString(&salted);
    *why = "key derivation failed";
    return false;
  }
  // "biws" is the Base64 of "n,,", the header ClientFirst sends; changing one means changing the
  // other.
  const std::string without_proof = "c=biws,r=" + nonce;
  // Uses the server's message exactly as received; one rebuilt from the parsed attributes could
  // differ and break both signatures.
  const std::string auth_message = client_first_bare_ + "," + server_first + "," + without_proof;
  std::string client_key = Hmac(md, salted, "Client Key");
  std::string stored_key = Hash(md, client_key);
  std::string client_signature = Hmac(md, stored_key, auth_message);
  std::string proof = client_key;
  // Both strings are digests of the same hash, so the index fits both. The server computes the
  // same signature, XORs it out of the proof and compares the hash of the resulting client key
  // with its stored key.
  for (size_t i = 0; i < proof.size(); ++i) proof[i] = static_cast<char>(proof[i] ^ client_signature[i]);
  std::string server_key = Hmac(md, salted, "Server Key");
  server_signature_ = Hmac(md, server_key, auth_message);
  // Built in place: the encoded proof lives only in *client_final and in
  // one buffer wiped here.
  std::string proof_text = Base64Encode(proof);
  client_final->clear();
  // 3 is the length of ",p=". With the full size reserved the appends don't reallocate, so no
  // partial copy is left behind.
  client_final->reserve(without_proof.size() + 3 + proof_text.size());
  client_final->append(without_proof).append(",p=").append(proof_text);
  talk_base::SecureZeroString(&proof_text);
  talk_base::SecureZeroString(&salted);
  talk_base::SecureZeroString(&client_key);
  talk_base::SecureZeroString(&stored_key);
  talk_base::SecureZeroString(&client_signature);
  talk_base::SecureZeroString(&proof);
  talk_base::SecureZeroString(&server_key);
  return true;
}

// Refuses everything until HandleServerFirst has succeeded, as the expected signature is empty
// before that. The sizes are compared first because CRYPTO_memcmp reads the same length from both
// buffers.
bool ScramClient::VerifyServerFinal(const std::string& server_final) const {
  if (server_signature_.empty()) return false;
  std::vector<std::pair<char, std::string>> attrs;
  if (!SplitAttributes(server_final, &attrs) || attrs[0].first != 'v') return false;
  std::string signature;
  if (!Base64Decode(attrs[0].second, &signature) || signature.size() != server_signature_.size()) return false;
  return CRYPTO_memcmp(signature.data(), server_signature_.data(), signature.size()) == 0;
}

}  // namespace sasl
}  // namespace buzz
