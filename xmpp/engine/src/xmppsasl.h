#pragma once
// SASL pieces of the XMPP client (engine-internal): strict Base64, the PLAIN
// message and the SCRAM client of RFC 5802 (SHA-1; SHA-256 as in RFC 7677
// for its test vectors). Secrets handed in are not kept; what the exchange
// derives from them is wiped when the object goes.

#include <cstddef>
#include <string>

namespace buzz::sasl {

std::string Base64Encode(const std::string& data);
// False for anything but canonical Base64 (padding included); "" decodes to "".
bool Base64Decode(const std::string& text, std::string* out);

// "\0user\0password" (no authorization identity).
std::string PlainMessage(const std::string& user, const char* password, size_t password_len);

enum class ScramHash { kSha1, kSha256 };

class ScramClient {
 public:
  // An empty nonce draws a new one from the system's random source.
  ScramClient(ScramHash hash, const std::string& user, const std::string& nonce = std::string());
  ~ScramClient();
  ScramClient(const ScramClient&) = delete;
  ScramClient& operator=(const ScramClient&) = delete;

  // The client-first message, GS2 header included ("n,,n=...,r=...").
  std::string ClientFirst() const;
  // Takes the server-first message; false (with *why) when it is malformed,
  // its nonce does not extend ours, or its iteration count is out of bounds.
  // On success *client_final is the client-final message (with the proof).
  bool HandleServerFirst(const std::string& server_first, const char* password, size_t password_len,
                         std::string* client_final, std::string* why);
  // True when the server-final message ("v=...") carries the signature this
  // exchange expects (compared in constant time).
  bool VerifyServerFinal(const std::string& server_final) const;

  // RFC 7677's floor: SCRAM may run without TLS, and a server (or a man in
  // the middle) announcing a low count would make the proof cheap to guess
  // from offline.
  static constexpr unsigned kMinIterations = 4096;
  static constexpr unsigned kMaxIterations = 1000000;

 private:
  ScramHash hash_;
  std::string client_first_bare_;
  std::string nonce_;
  std::string server_signature_;  // expected, raw bytes
};

}  // namespace buzz::sasl
