#pragma once
// What the conference object's hand-written commands share: the call
// parameter of a called-info text (also the multipoint-control object's and
// the spare cloud recording's), the protocol check, and the posts that leave
// no copy of a password behind.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

class IMtObject;
namespace google::protobuf {
class Message;
}
namespace mt {
class TMtCallParam;
}

// Fills call_type (emCreate), conf_protocol, call_addr_type, called_addr and
// called_alias of rec from a called-info text (not null): a number and an
// IPv4 or IPv6 address joined by "@" (number first) or "#" (address first),
// an address alone, or else one alias (a number when the text holds digits,
// star and hash only). An address gets port 5060 for SIP, 1720 for H.323,
// none for the other protocols.
void ParseCalledInfo(const char* text, uint32_t protocol, mt::TMtCallParam* rec);

// A value of EmConfProtocol (0-6).
bool ConfIsProtocol(uint32_t protocol);

// The text of a char[width] field, also when the caller left no
// terminating zero there.
inline std::string ConfText(const char* field, size_t width) {
  size_t n = 0;
  while (n + 1 < width && field[n] != '\0') ++n;
  return std::string(field, n);
}

// Posts one message of these bodies (each copied into it) and then
// overwrites every text of the bodies and of the message's copies: for
// records that hold a password or a key. The post's result.
uint32_t ConfPostWiped(const IMtObject& obj, const char* name, std::initializer_list<google::protobuf::Message*> bodies);

// One message of a text body (mt.TString): a null text posts nothing and
// answers 1.
uint32_t ConfPostText(const IMtObject& obj, const char* name, const char* text);
