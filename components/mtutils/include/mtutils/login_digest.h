#pragma once
// Password digests of an API session's login and the random digit passwords,
// one implementation for both sides: the access gateway checks what the
// client API (and the test sessions) compute.
//
// The login proves the password P without sending it: with H1 = MD5(P) as 32
// lower-case hex digits (digest type emMd5) or the 32-byte SM3(P) (emSm3),
// the client sends digest(H1 ":" nonce ":" cnonce), MD5 as 32 lower-case hex
// digits or SM3 as 32 raw bytes. H1 and the digest are secrets: never logged.

#include <cstdint>
#include <string>

enum : uint32_t { kDigestSm3 = 0, kDigestMd5 = 1 };

// H1 of a password; false for another digest type or a failed digest.
bool LoginPasswordH1(uint32_t digestType, const std::string& pwd, std::string& h1);
// The expected login digest; false when it cannot be computed (the joined
// input is limited to 2,048 bytes).
bool LoginExpectedDigest(uint32_t digestType, const std::string& h1, const std::string& nonce,
                         const std::string& cnonce, std::string& digest);
// The client's side in one step: digest_pwd of the login for password pwd
// over the gateway's nonce and the client's cnonce. The intermediate H1 is
// wiped before the return. False when it cannot be computed.
bool LoginClientDigest(uint32_t digestType, const std::string& pwd, const std::string& nonce,
                       const std::string& cnonce, std::string& digest);
// Equal length and bytes, compared in time independent of where they differ.
bool LoginDigestEquals(const std::string& a, const std::string& b);

// count decimal digits from the cryptographic random source (uniform: bytes
// of 250 and above are drawn again). With noRepeat no two neighbouring digits
// are equal. "" when the random source fails.
std::string LoginRandomDigits(uint32_t count, bool noRepeat);
