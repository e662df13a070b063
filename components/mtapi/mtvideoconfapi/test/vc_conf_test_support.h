#pragma once
// Test support of the conference object's commands and queries: exact body
// checks of a posted message (every field, nothing more), the call parameter
// of a text, and a conference object of its own (made by the factory, no
// session bound: its posts fail, its events reach a recording callback).

#include <gtest/gtest.h>

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mtbustest/scenario.h"
#include "mtmsg/mtmsg.h"

namespace vctest {

// The message's bodies are exactly these records, in order (type and every
// field; a field the text leaves out must be unset).
inline void ExpectBodies(const CMtMsg& msg, const std::vector<mtbustest::Body>& want) {
  ASSERT_EQ(msg.GetBodyCount(), want.size()) << msg.GetMsgId();
  for (size_t i = 0; i < want.size(); ++i) {
    std::string error;
    const std::unique_ptr<google::protobuf::Message> rec = mtbustest::ParseBody(want[i], &error);
    ASSERT_NE(rec, nullptr) << error;
    const google::protobuf::Message* have = msg.GetBody(static_cast<uint32_t>(i));
    ASSERT_NE(have, nullptr);
    EXPECT_EQ(std::string(have->GetTypeName()), std::string(rec->GetTypeName())) << "body " << i;
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*have, *rec))
        << "body " << i << "\nposted:   " << have->ShortDebugString() << "\nexpected: " << rec->ShortDebugString();
  }
}

// A CmdRow check of exactly these bodies.
inline std::function<void(const CMtMsg&)> Exactly(std::vector<mtbustest::Body> want) {
  return [want = std::move(want)](const CMtMsg& msg) { ExpectBodies(msg, want); };
}

}  // namespace vctest
