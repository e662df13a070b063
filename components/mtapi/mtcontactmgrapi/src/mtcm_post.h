#pragma once
// The post of a record that carries a secret (the account and password
// requests of the other-contact object).

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"

class CMtMsg;
namespace google::protobuf {
class Message;
}

// Adds a copy of rec to msg (its name set), posts it from obj and then
// overwrites every text of rec and of msg's copy with zeros: no password
// stays behind in freed memory. The post's result.
uint32_t CmPostWiped(const IMtObject& obj, CMtMsg& msg, google::protobuf::Message& rec);
