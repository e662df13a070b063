// Test support of the adapters on the real client API (see ctrltest/ctrl_api_fixture.h).

#include "ctrltest/ctrl_api_fixture.h"

#include <google/protobuf/message.h>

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

}  // namespace

// access_ is built from bus_, so bus_ must be declared before it in the class: members are
// initialised in declaration order, whatever this list says.
CtrlApiTest::CtrlApiTest() : access_(bus_.Fake(kMtAccessApp)) {}

void CtrlApiTest::SetUp() {
  // Switched on before the instance exists, so that work queued while it starts waits for a Drain
  // call and does not run on its own.
  mtc::platform::DispatchQueue::setManual(true);
  CMtEntityCtrl::CreateInstance();
  ASSERT_NE(MtEntityPtr(), nullptr);
  ASSERT_TRUE(MtEntityPtr()->SetInnerPwd(kInnerPwd));
  bus_.Call([] {
    MtEntityPtr()->CreateApiInstances(0);
    return 0u;
  });
  // The start-up has to settle here, since FailedStep is read straight after and a null from it is
  // taken as success.
  ASSERT_TRUE(bus_.RunUntilIdle());
  const auto failed = MtEntityPtr()->FailedStep();
  ASSERT_EQ(failed, nullptr) << failed->name << " failed with " << failed->code;
  // The gateway's answer to the session's login.
  mt::TMtcLoginRet ok;
  ok.set_result(true);
  DeliverMsg(MtMakeMsg(ev::Ev_MT_BLL_NewMtcLogin_Rsp, {&ok}));
  (void)Drain();
  // The login answer must have been the last thing recorded. The empty check comes first because
  // back() on an empty report is undefined.
  const auto report = MtEntityPtr()->StartReport();
  ASSERT_FALSE(report.empty());
  ASSERT_EQ(report.back().name, "session 1 login");
  ASSERT_TRUE(report.back().ok);
  // Start-up traffic is dropped last, so a test's expectations begin with the first message it
  // causes itself.
  ClearPosted();
  access_.Clear();
  print_.Clear();
}

// GoogleTest runs this even after a fatal failure in SetUp, hence the null check. The API
// instances go first, then the bus and the queues are emptied while the singleton still exists,
// and only then is it destroyed.
void CtrlApiTest::TearDown() {
  (void)Drain();
  notes_.Stop();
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

// The first body that fails to parse ends the delivery with nothing sent. The assertion returns
// from this function only, so the calling test carries on.
void CtrlApiTest::Deliver(std::string_view name, const std::vector<mtbustest::Body>& bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const mtbustest::Body& b : bodies) {
    std::string error;
    std::unique_ptr<google::protobuf::Message> record = mtbustest::ParseBody(b, &error);
    ASSERT_NE(record, nullptr) << error;
    msg.AddBody(*record);
  }
  DeliverMsg(msg);
}

void CtrlApiTest::DeliverMsg(const CMtMsg& msg) {
  std::string wire;
  ASSERT_TRUE(msg.Encode(wire));
  ASSERT_EQ(access_.PostRaw(kSessionOneIns, kEvMtApiPlain, wire.data(), static_cast<uint16_t>(wire.size())), 0);
  ASSERT_TRUE(bus_.RunUntilIdle()) << "the API application did not finish " << msg.GetMsgId();
}

// Running the bus first lets messages still in flight reach access_ before posted_ takes them
// over.
void CtrlApiTest::Collect() {
  bus_.RunUntilIdle();
  posted_.Collect(access_);
}

std::vector<std::string> CtrlApiTest::PostedNames() {
  Collect();
  return posted_.Names();
}

// Leaves the message in place for a later ExpectPosted, and gives null when nothing was posted.
std::shared_ptr<const mtbustest::Received> CtrlApiTest::PeekPosted() {
  Collect();
  return posted_.All().empty() ? nullptr : posted_.All().front();
}

bool CtrlApiTest::ExpectPosted(std::string_view name, const std::vector<mtbustest::Body>& bodies, int bodyCount,
                               mtbustest::Where loc) {
  Collect();
  return posted_.ExpectNext(name, kSessionOneIns, bodies, bodyCount, loc);
}

void CtrlApiTest::ExpectNothingPosted(mtbustest::Where loc) {
  Collect();
  posted_.ExpectNothing(loc);
}

// Collects before clearing, otherwise a message still under way would turn up in the next
// expectation.
void CtrlApiTest::ClearPosted() {
  Collect();
  posted_.Clear();
}

void CtrlApiTest::Observe(std::initializer_list<uint32_t> events) { notes_.Observe(events); }

size_t CtrlApiTest::Drain() { return DrainQueues(); }

std::vector<Note> CtrlApiTest::NotesOf(uint32_t event) const { return notes_.NotesOf(event); }

void CtrlApiTest::ClearNotes() { notes_.Clear(); }

}  // namespace ctrltest
