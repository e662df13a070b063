#pragma once
// What the IM package's requests share of posting: one message of any
// number of bodies, and the login's post that wipes what it carried.

#include <cstdint>
#include <initializer_list>

#include "mtapi/mtapi_imtobject.h"

class CMtMsg;
namespace google::protobuf {
class Message;
}

// A message of the name with copies of the bodies in order, posted as
// IMtObject::PostMsgToDispatch posts it; its result.
uint32_t ImPostRecords(const IMtObject& obj, const char* name,
                       std::initializer_list<const google::protobuf::Message*> bodies);
// Adds copies of the bodies to msg (its name set), posts it and then
// overwrites every text of the bodies and of msg's copies with zeros: a
// record that carries a password leaves none behind in freed memory. The
// post's result.
uint32_t ImPostWiped(const IMtObject& obj, CMtMsg& msg, std::initializer_list<google::protobuf::Message*> bodies);
