#pragma once
// The client's side of the login, as an API session computes it: the
// password digest bound to the handshake's nonce and the session key wrapped
// with the handshake's public key.

#include <cstdint>
#include <string>

namespace mt {
class THandShakeParam;
class TMtcLoginParam;
}  // namespace mt

namespace logintest {

inline constexpr char kInnerPwd[] = "login-test-Inner_Secret-3";

// digest(H1(pwd) ":" nonce ":" cnonce) for the digest type.
std::string ClientDigest(uint32_t digestType, const std::string& pwd, const std::string& nonce,
                         const std::string& cnonce);
// MD5 of the text as 32 lower-case hex digits.
std::string Md5Hex(const std::string& text);
// The session key wrapped with pk (RSA PKCS #1 v1.5 for pubpri 1, else SM2).
std::string WrapKey(const mt::THandShakeParam& hs, const std::string& key);

// A login as the client builds it from the handshake reply: nonce echoed,
// a fresh 16-byte cnonce, the digest of pwd, and (when key is not empty)
// the wrapped session key.
mt::TMtcLoginParam MakeLogin(const mt::THandShakeParam& hs, uint32_t appType, uint32_t authType,
                             const std::string& user, const std::string& pwd, const std::string& key = {});

}  // namespace logintest
