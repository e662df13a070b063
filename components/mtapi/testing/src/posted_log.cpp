// What a session posted to a fake peer (see posted_log.h).

#include "mtapitesting/posted_log.h"

#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "mtmsg/mtmsg.h"

namespace mtapitesting {

std::string DescribeMsg(const CMtMsg& msg) {
  std::string out = msg.GetMsgId();
  for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) {
    const google::protobuf::Message* b = msg.GetBody(i);
    out += " " + (b != nullptr ? mtbustest::DescribeWhole(*b) : std::string("<undecodable body>"));
  }
  return out;
}

void PostedLog::Collect(mtbustest::FakePeer& peer) {
  // The peer's inbox in arrival order: its oldest message is the first
  // pending name's oldest.
  for (std::vector<std::string> names = peer.PendingNames(); !names.empty(); names = peer.PendingNames()) {
    const mtbustest::Expectation got = peer.Prepone(names.front());
    if (!got.Found()) break;
    auto copy = std::make_shared<mtbustest::Received>();
    std::string wire;
    EXPECT_TRUE(got.Msg().Encode(wire));
    copy->msg.Decode(wire.data(), static_cast<uint16_t>(wire.size()));
    copy->srcId = got.Got().srcId;
    copy->srcNode = got.Got().srcNode;
    posted_.push_back(std::move(copy));
  }
}

std::vector<std::string> PostedLog::Names() const {
  std::vector<std::string> out;
  for (const auto& p : posted_) out.push_back(p->msg.GetMsgId());
  return out;
}

bool PostedLog::ExpectNext(std::string_view name, uint32_t srcId, const std::vector<mtbustest::Body>& bodies,
                           int bodyCount, mtbustest::Where loc) {
  if (posted_.empty()) {
    ADD_FAILURE_AT(loc.file, loc.line) << "nothing posted, expected " << name;
    return false;
  }
  const std::shared_ptr<mtbustest::Received> got = posted_.front();
  posted_.erase(posted_.begin());
  const CMtMsg& msg = got->msg;
  std::string problems;
  if (msg.GetMsgId() != name) problems += "\n  name " + msg.GetMsgId() + ", expected " + std::string(name);
  if (got->srcId != srcId) problems += "\n  not posted by session 1's instance";
  if (bodyCount >= 0 && msg.GetBodyCount() != static_cast<uint32_t>(bodyCount))
    problems += "\n  " + std::to_string(msg.GetBodyCount()) + " bodies, expected " + std::to_string(bodyCount);
  for (size_t i = 0; i < bodies.size() && msg.GetMsgId() == name; ++i) {
    std::string error;
    std::unique_ptr<google::protobuf::Message> want = mtbustest::ParseBody(bodies[i], &error);
    if (want == nullptr) {
      ADD_FAILURE_AT(loc.file, loc.line) << error;
      return false;
    }
    const google::protobuf::Message* have = msg.GetBody(static_cast<uint32_t>(i));
    if (have == nullptr) {
      problems += "\n  body " + std::to_string(i) + " is missing";
      continue;
    }
    if (want->GetDescriptor() != have->GetDescriptor()) {
      problems += "\n  body " + std::to_string(i) + " is " + have->GetTypeName() + ", expected " + bodies[i].type;
      continue;
    }
    google::protobuf::util::MessageDifferencer differ;
    differ.set_scope(google::protobuf::util::MessageDifferencer::PARTIAL);
    if (!differ.Compare(*want, *have))
      problems += "\n  body " + std::to_string(i) + " differs from " + mtbustest::DescribeWhole(*want);
  }
  if (problems.empty()) return true;
  ADD_FAILURE_AT(loc.file, loc.line) << "posted " << name << ":" << problems << "\n  arrived: " << DescribeMsg(msg);
  return false;
}

void PostedLog::ExpectNothing(mtbustest::Where loc) {
  for (const auto& p : posted_) ADD_FAILURE_AT(loc.file, loc.line) << "posted: " << DescribeMsg(p->msg);
  posted_.clear();
}

}  // namespace mtapitesting
