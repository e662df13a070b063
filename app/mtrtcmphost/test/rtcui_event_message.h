// The bridge's message as it crosses the node, for the tests of the facade's
// reading of it: encoded and read again (and, asked for, kept in the fuzz
// target's corpus: UPDATE_CORPUS=DIR writes it into DIR under `corpusName`).

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>

#include "mtmsg/mtmsg.h"

namespace rtcuieventmessage {

inline CMtMsg CrossedMessage(const char* name, std::initializer_list<const google::protobuf::Message*> bodies,
                             const char* corpusName = nullptr) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) msg.AddBody(*body);
  std::string bytes;
  EXPECT_TRUE(msg.Encode(bytes));
  const char* dir = std::getenv("UPDATE_CORPUS");
  if (dir != nullptr && corpusName != nullptr) {
    std::ofstream out(std::string(dir) + "/" + corpusName, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  CMtMsg read;
  EXPECT_TRUE(read.Decode(bytes.data(), static_cast<uint16_t>(bytes.size())));
  return read;
}

}  // namespace rtcuieventmessage
