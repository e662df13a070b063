// Test support of the adapters on the real client API (see ctrl_api_fixture.h).

#include "ctrl_api_fixture.h"

#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>

#include "mtabstractinstance/mtapps.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"

namespace ctrltest {

namespace {

// Session 1's API instance: the sender of what the session posts, the
// receiver of what the gateway delivers.
constexpr uint32_t kSessionOneIns = MtAppInsId(kMtApiApp, 1);

// Builds the text that failure messages show: the message id, then each body in order. A body that
// comes back null is printed as a placeholder, so a broken message can still be described.
std::string Describe(const CMtMsg& msg) {
  std::string out = msg.GetMsgId();
  for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) {
    const google::protobuf::Message* b = msg.GetBody(i);
    out += " " + (b != nullptr ? mtbustest::DescribeWhole(*b) : std::string("<undecodable body>"));
  }
  return out;
}

}  // namespace

// One message taken from the gateway's inbox. The sender's id is kept beside the copy because
// ExpectPosted also checks who posted it.
struct CtrlApiTest::Posted {
  CMtMsg msg;
  uint32_t srcId = 0;
};

CtrlApiTest::CtrlApiTest() : access_(bus_.Fake(kMtAccessApp)) {}

void CtrlApiTest::SetUp() {
  // Manual mode comes before the entity exists, so what start-up queues waits until Drain runs it.
  // TearDown switches it off again as its last step.
  mtc::platform::DispatchQueue::setManual(true);
  CMtEntityCtrl::CreateInstance();
  ASSERT_NE(MtEntityPtr(), nullptr);
  ASSERT_TRUE(MtEntityPtr()->SetInnerPwd(kInnerPwd));
  bus_.Call([] {
    MtEntityPtr()->CreateApiInstances(0);
    return 0u;
  });
  ASSERT_TRUE(bus_.RunUntilIdle());
  // A null result means that no start step failed. Otherwise the step's name and code go into the
  // assertion text and the login below is not attempted.
  const auto failed = MtEntityPtr()->FailedStep();
  ASSERT_EQ(failed, nullptr) << failed->name << " failed with " << failed->code;
  // The gateway's answer to the session's login.
  mt::TMtcLoginRet ok;
  ok.set_result(true);
  DeliverMsg(MtMakeMsg(ev::Ev_MT_BLL_NewMtcLogin_Rsp, {&ok}));
  (void)Drain();
  const auto report = MtEntityPtr()->StartReport();
  ASSERT_FALSE(report.empty());
  ASSERT_EQ(report.back().name, "session 1 login");
  ASSERT_TRUE(report.back().ok);
  // Start-up leaves its own messages, gateway traffic and prints behind. They are dropped here so
  // that a test's first ExpectPosted sees what the test itself caused.
  ClearPosted();
  access_.Clear();
  print_.Clear();
}

// The order matters: queued blocks run while the observers are still registered, then the
// observers go, then the API instances are destroyed on the bus. What that destruction queues is
// drained before the entity itself is deleted.
void CtrlApiTest::TearDown() {
  (void)Drain();
  for (uint32_t event : observed_) UnregisterEventObserver(event, this);
  observed_.clear();
  // GoogleTest calls TearDown even after a fatal failure in SetUp, so the entity may not exist
  // here.
  if (MtEntityPtr() != nullptr) {
    bus_.Call([] {
      MtEntityPtr()->DestroyApiInstances();
      return 0u;
    });
  }
  bus_.RunUntilIdle();
  (void)Drain();
  CMtEntityCtrl::DestroyInstance();
  mtc::platform::DispatchQueue::setManual(false);
}

void CtrlApiTest::Deliver(std::string_view name, const std::vector<mtbustest::Body>& bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const mtbustest::Body& b : bodies) {
    std::string error;
    std::unique_ptr<google::protobuf::Message> record = mtbustest::ParseBody(b, &error);
    // The assertion leaves the function, so a body that does not parse means that nothing is
    // delivered, not a message with fewer bodies.
    ASSERT_NE(record, nullptr) << error;
    msg.AddBody(*record);
  }
  DeliverMsg(msg);
}

// Sends the encoded message from the gateway's fake to session 1's instance and runs the bus until
// it is idle. Notifications raised on the way may still be queued, so a test calls Drain before it
// looks at them.
void CtrlApiTest::DeliverMsg(const CMtMsg& msg) {
  std::string wire;
  ASSERT_TRUE(msg.Encode(wire));
  ASSERT_EQ(access_.PostRaw(kSessionOneIns, kEvMtApiPlain, wire.data(), static_cast<uint16_t>(wire.size())), 0);
  ASSERT_TRUE(bus_.RunUntilIdle()) << "the API application did not finish " << msg.GetMsgId();
}

void CtrlApiTest::Collect() {
  bus_.RunUntilIdle();
  // The gateway's inbox in arrival order: its oldest message is the first
  // pending name's oldest.
  for (std::vector<std::string> names = access_.PendingNames(); !names.empty(); names = access_.PendingNames()) {
    const mtbustest::Expectation got = access_.Prepone(names.front());
    // A name that is listed but yields no message would keep the loop running for ever, so the
    // loop ends here.
    if (!got.Found()) break;
    auto copy = std::make_shared<Posted>();
    std::string wire;
    // Encoding and decoding again gives posted_ a message of its own, independent of the
    // expectation object, which dies at the end of the pass.
    EXPECT_TRUE(got.Msg().Encode(wire));
    copy->msg.Decode(wire.data(), static_cast<uint16_t>(wire.size()));
    copy->srcId = got.Got().srcId;
    posted_.push_back(std::move(copy));
  }
}

// Reads without consuming: the messages stay in posted_, and a later ExpectPosted still finds
// them.
std::vector<std::string> CtrlApiTest::PostedNames() {
  Collect();
  std::vector<std::string> out;
  for (const auto& p : posted_) out.push_back(p->msg.GetMsgId());
  return out;
}

// Checks the oldest posted message, so calls must follow the posting order. A negative bodyCount
// skips the count check, and bodies may list fewer records than the message has.
bool CtrlApiTest::ExpectPosted(std::string_view name, const std::vector<mtbustest::Body>& bodies, int bodyCount,
                               mtbustest::Where loc) {
  Collect();
  if (posted_.empty()) {
    ADD_FAILURE_AT(loc.file, loc.line) << "nothing posted, expected " << name;
    return false;
  }
  const std::shared_ptr<Posted> got = posted_.front();
  // Removed before the checks, so a mismatch uses the message up too and the next call looks at
  // the one after it.
  posted_.erase(posted_.begin());
  const CMtMsg& msg = got->msg;
  std::string problems;
  if (msg.GetMsgId() != name) problems += "\n  name " + msg.GetMsgId() + ", expected " + std::string(name);
  if (got->srcId != kSessionOneIns) problems += "\n  not posted by session 1's instance";
  if (bodyCount >= 0 && msg.GetBodyCount() != static_cast<uint32_t>(bodyCount))
    problems += "\n  " + std::to_string(msg.GetBodyCount()) + " bodies, expected " + std::to_string(bodyCount);
  // With a wrong name the bodies belong to another message, and comparing them would only add
  // noise to the report.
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
    // MessageDifferencer needs two messages of one type, so differing types are reported here and
    // never reach Compare.
    if (want->GetDescriptor() != have->GetDescriptor()) {
      problems += "\n  body " + std::to_string(i) + " is " + have->GetTypeName() + ", expected " + bodies[i].type;
      continue;
    }
    google::protobuf::util::MessageDifferencer differ;
    // PARTIAL compares just the fields set in the expected record. An expectation that sets one
    // field passes whatever the message's other fields hold.
    differ.set_scope(google::protobuf::util::MessageDifferencer::PARTIAL);
    if (!differ.Compare(*want, *have))
      problems += "\n  body " + std::to_string(i) + " differs from " + mtbustest::DescribeWhole(*want);
  }
  if (problems.empty()) return true;
  ADD_FAILURE_AT(loc.file, loc.line) << "posted " << name << ":" << problems << "\n  arrived: " << Describe(msg);
  return false;
}

void CtrlApiTest::ExpectNothingPosted(mtbustest::Where loc) {
  Collect();
  for (const auto& p : posted_) ADD_FAILURE_AT(loc.file, loc.line) << "posted: " << Describe(p->msg);
  // Emptied after reporting, so the same leftovers do not fail a later check again.
  posted_.clear();
}

void CtrlApiTest::ClearPosted() {
  // Collecting first also drops messages that still lie in the gateway's inbox, which would
  // otherwise turn up at the next check.
  Collect();
  posted_.clear();
}

void CtrlApiTest::Observe(std::initializer_list<uint32_t> events) {
  for (uint32_t event : events) {
    RegisterEventObserver(event, this, [this](const mtc::platform::Notification& n) {
      // The same lock guards notes_ in NotesOf and ClearNotes.
      std::lock_guard<std::mutex> g(lock_);
      notes_.push_back({n.name, n.userInfo});
    });
    observed_.push_back(event);
  }
}

// A block that runs may queue another, so passes repeat until one runs nothing. Passes of 3, 1 and
// 0 blocks return 4.
size_t CtrlApiTest::Drain() {
  size_t total = 0;
  for (size_t n = mtc::platform::DispatchQueue::drainAll(); n != 0; n = mtc::platform::DispatchQueue::drainAll())
    total += n;
  return total;
}

std::vector<Note> CtrlApiTest::NotesOf(uint32_t event) const {
  // A notification's name is the event number in decimal, so 8065 is looked up as "8065".
  const std::string name = std::to_string(event);
  std::lock_guard<std::mutex> g(lock_);
  std::vector<Note> out;
  for (const Note& n : notes_) {
    if (n.name == name) out.push_back(n);
  }
  return out;
}

void CtrlApiTest::ClearNotes() {
  std::lock_guard<std::mutex> g(lock_);
  notes_.clear();
}

}  // namespace ctrltest
