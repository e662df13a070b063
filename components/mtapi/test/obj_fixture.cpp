// Test support of the feature objects (see obj_fixture.h).

#include "obj_fixture.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <regex>

#include "mtapi/mtapi.h"
#include "mtapi_app.h"
#include "mtapi_baseapi.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "mtpbstruct/mtpbstruct.h"

namespace objtest {

namespace {

// A record of the body's type from its text; a test failure and null when
// the type is unknown or the text does not parse.
std::unique_ptr<google::protobuf::Message> ObjParse(const mtbustest::Body& body) {
  // The pool is searched by the full name with its package, such as "mt.TU32"; a bare "TU32" would
  // not be found.
  const google::protobuf::Descriptor* type =
      MtSchemaPool()->FindMessageTypeByName(body.type);
  if (type == nullptr) {
    ADD_FAILURE() << "no record type \"" << body.type << "\"";
    return nullptr;
  }
  // The prototype stays with the factory, so the test owns only the new record that New() makes
  // from it.
  const google::protobuf::Message* proto = google::protobuf::MessageFactory::generated_factory()->GetPrototype(type);
  std::unique_ptr<google::protobuf::Message> record(proto->New());
  google::protobuf::TextFormat::Parser parser;
  // A text may leave out required fields, so a row names only the fields it is about.
  parser.AllowPartialMessage(true);
  if (!parser.ParseFromString(body.text, record.get())) {
    ADD_FAILURE() << "cannot parse \"" << body.text << "\" as " << body.type;
    return nullptr;
  }
  return record;
}

}  // namespace

uint32_t U32Of(const std::vector<uint8_t>& bytes) {
  uint32_t v = 0;
  EXPECT_EQ(bytes.size(), 4u) << "payload size";
  // The check above does not end the function, so the copy needs its own guard; on a wrong size
  // the caller goes on with 0.
  if (bytes.size() == 4) std::memcpy(&v, bytes.data(), 4);
  return v;
}

void ExpectNoData(const ObjEvent& e) {
  EXPECT_FALSE(e.has1);
  EXPECT_FALSE(e.has2);
  EXPECT_EQ(e.len1, 0u);
  EXPECT_EQ(e.len2, 0u);
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t v = 0;
  // With at 44 a payload of 48 bytes just fits; with 45 it is too short and the answer is 0.
  EXPECT_GE(bytes.size(), at + 4) << "payload too short for a 32-bit value at " << at;
  if (bytes.size() >= at + 4) std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

std::string TextAt(const std::vector<uint8_t>& bytes, size_t at, size_t width) {
  EXPECT_GE(bytes.size(), at + width) << "payload too short for a text at " << at;
  if (bytes.size() < at + width) return {};
  const char* s = reinterpret_cast<const char*>(bytes.data() + at);
  // The search for the zero stops at width, so an unterminated array gives its width characters
  // and a failure, not a read past its end.
  const size_t n = strnlen(s, width);
  EXPECT_LT(n, width) << "no terminating zero";
  return std::string(s, n);
}

bool AllZero(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  // With n 0 the loop does not run and the answer is true, so an empty payload counts as all zero.
  for (size_t i = 0; i < n; ++i)
    if (b[i] != 0) return false;
  return true;
}

bool AllZero(const std::vector<uint8_t>& bytes) { return AllZero(bytes.data(), bytes.size()); }

void ObjApiTest::SetUp() {
  ClearEvents();
  ASSERT_EQ(Init(0), 0u);
  // The observer has to be in place before the session logs in, or the login event checked below
  // would not be recorded.
  ASSERT_EQ(ZrtMt_SetNotifyCallback(&mtapitesting::RecordApiEvent), 0u);
  ASSERT_EQ(CreateSessionOne(), 1u);
  bus_.RunUntilIdle();
  // The gateway's answer to the session's login.
  mt::TMtcLoginRet ok;
  ok.set_result(true);
  CMtMsg login = MtMakeMsg(ev::Ev_MT_BLL_NewMtcLogin_Rsp, {&ok});
  DeliverMsg(login);
  // The login event proves that the session took the answer. The two clears after it drop the
  // start-up traffic, so a test sees only what it causes itself.
  ASSERT_EQ(EventsOf(1025).size(), 1u) << "session 1 logged in";
  ClearEvents();
  access_.Clear();
}

void ObjApiTest::TearDown() {
  // One release for each successful ObjectOf call, done before the base fixture's own teardown
  // runs.
  for (IMtApiIF* o : held_) o->Release();
  held_.clear();
  CoreApiTest::TearDown();
}

void ObjApiTest::Deliver(std::string_view name, const std::vector<mtbustest::Body>& bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const mtbustest::Body& b : bodies) {
    std::unique_ptr<google::protobuf::Message> record = ObjParse(b);
    // A text that does not parse ends this delivery before anything is sent; the calling test
    // still goes on.
    ASSERT_NE(record, nullptr);
    msg.AddBody(*record);
  }
  DeliverMsg(msg);
}

void ObjApiTest::DeliverMsg(const CMtMsg& msg) {
  CoreApiTest::Deliver(msg, kEvMtApiPlain);
  ASSERT_TRUE(bus_.RunUntilIdle()) << "the API application did not finish " << msg.GetMsgId();
}

std::vector<ObjEvent> ObjApiTest::Events() { return mtapitesting::ApiEvents(); }

std::vector<ObjEvent> ObjApiTest::EventsOf(uint32_t id) { return mtapitesting::ApiEventsOf(id); }

void ObjApiTest::ClearEvents() { mtapitesting::ClearApiEvents(); }

std::vector<std::shared_ptr<mtbustest::Received>> ObjApiTest::Posted() {
  bus_.RunUntilIdle();
  posted_.Collect(access_);
  return posted_.All();
}

bool ObjApiTest::ExpectPosted(std::string_view name, const std::vector<mtbustest::Body>& bodies, int bodyCount,
                              mtbustest::Where loc) {
  (void)Posted();
  // The expected instance is the base plus the session number, here 1. Posted() has run the bus
  // first, so late messages are already in the log.
  return posted_.ExpectNext(name, kMtApiInsBase + 1, bodies, bodyCount, loc);
}

void ObjApiTest::ExpectNothingPosted(mtbustest::Where loc) {
  (void)Posted();
  posted_.ExpectNothing(loc);
}

void ObjApiTest::ClearPosted() {
  (void)Posted();
  posted_.Clear();
}

IMtApiIF* ObjApiTest::ObjectOf(const TMtApiGuid& iid) {
  void* obj = nullptr;
  EXPECT_EQ(QueryBsSessionIF(1, iid, &obj), 0u) << "session 1 has no member for the interface";
  if (obj == nullptr) return nullptr;
  auto* o = static_cast<IMtApiIF*>(obj);
  // The query's reference is kept here. Asking twice for one interface stores two entries, and
  // TearDown releases both.
  held_.push_back(o);
  return o;
}

void ObjApiTest::RunNtfRows(std::span<const NtfRow> rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const NtfRow& row = rows[i];
    const ::testing::ScopedTrace trace(row.loc.file, row.loc.line,
                                       "notification row " + std::to_string(i) + ": " + row.name);
    ClearEvents();
    Deliver(row.name, row.bodies);
    const std::vector<ObjEvent> events = Events();
    // A row with event 0 demands silence. Its check, if it has one, is not run.
    if (row.event == 0) {
      EXPECT_TRUE(events.empty()) << "event " << (events.empty() ? 0 : events[0].id) << " posted";
      continue;
    }
    ASSERT_EQ(events.size(), 1u) << "one event expected";
    EXPECT_EQ(events[0].id, row.event);
    EXPECT_EQ(events[0].session, 1u);
    // A check reads the payload in the layout of its own event, so it is skipped when another
    // event came.
    if (row.check && events[0].id == row.event) row.check(events[0]);
  }
  ClearEvents();
  ClearPosted();
}

void ObjApiTest::RunCmdRows(std::span<const CmdRow> rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const CmdRow& row = rows[i];
    const ::testing::ScopedTrace trace(row.loc.file, row.loc.line, "command row " + std::to_string(i) + ": " + row.what);
    ClearPosted();
    EXPECT_EQ(row.call(), row.result);
    if (row.name.empty()) {
      ExpectNothingPosted(row.loc);
      continue;
    }
    const std::vector<std::shared_ptr<mtbustest::Received>> posted = Posted();
    // The check looks at the oldest message while it is still in the log, because ExpectPosted
    // below takes it out. After a failed match the test for further messages is skipped.
    if (row.check && !posted.empty() && posted.front()->msg.GetMsgId() == row.name) row.check(posted.front()->msg);
    if (ExpectPosted(row.name, row.bodies, row.bodyCount, row.loc)) ExpectNothingPosted(row.loc);
  }
  ClearPosted();
}

bool HasLogRecord(const std::string& text, const std::string& msg) {
  static const std::regex place(R"(\([^()\s]+:[0-9]+\))");
  const std::string want = !msg.empty() && msg.back() == '\n' ? msg : msg + "\n";
  for (size_t p = text.find(want); p != std::string::npos; p = text.find(want, p + 1)) {
    // A match at position 0 has no line before it, and p - 1 would wrap round; npos then makes the
    // line start at 0.
    const size_t nl = p == 0 ? std::string::npos : text.rfind('\n', p - 1);
    const size_t from = nl == std::string::npos ? 0 : nl + 1;
    const std::string head = text.substr(from, p - from);  // "<logger> " and the place, if any
    const size_t space = head.find(' ');
    // A match counts only behind a logger name and a space. For "net (a.cpp:12)hello" and msg
    // "hello" the rest is "(a.cpp:12)", which is accepted; "net say hello" leaves "say " and the
    // search goes on.
    if (space == 0 || space == std::string::npos) continue;
    const std::string rest = head.substr(space + 1);
    if (rest.empty() || std::regex_match(rest, place)) return true;
  }
  return false;
}

}  // namespace objtest
