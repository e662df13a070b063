// The message object: encode and decode against the schema's own envelope,
// buffer limits, unknown bodies, the request path, body ownership and the
// message-kind tests.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "message.pb.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/msgtable.h"
#include "mtmsg/mtmsg.h"
#include "mtpbstruct/mtpbstruct.h"
#include "port.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "zur/shell.h"
#include "mtpbtest/records.h"

namespace {

using mtpbtest::Str;
using mtpbtest::U32;

// The reference: the same envelope built and serialized by protobuf.
std::string ReferenceEncoding(const CMtMsg& m) {
  mt::TMessage env;
  mt::TMsgHeader* h = env.mutable_header();
  h->set_msg_id(m.GetMsgId());
  h->set_session_id(m.GetSessionId());
  h->set_seq_id(m.GetSeqId());
  h->set_user_data(m.GetUserData());
  for (const std::string& hop : m.GetReqPath()) h->add_req_path(hop);
  for (uint32_t i = 0; i < m.GetBodyCount(); ++i) {
    mt::TMsgBody* b = env.add_body();
    b->set_name(std::string(m.GetBodyTypeName(i)));
    b->set_content(m.GetBody(i)->SerializeAsString());
  }
  return env.SerializeAsString();
}

// An envelope with bodies named as given (content: a TU32 of the index).
std::string EnvelopeWithBodyNames(const std::vector<std::string>& names) {
  mt::TMessage env;
  env.mutable_header()->set_msg_id(ev::Ev_MT_Test_Ntf);
  env.mutable_header()->set_session_id("7012353*0");
  env.mutable_header()->add_req_path("1*0");
  for (size_t i = 0; i < names.size(); ++i) {
    mt::TMsgBody* b = env.add_body();
    b->set_name(names[i]);
    b->set_content(U32(static_cast<uint32_t>(i + 1)).SerializeAsString());
  }
  return env.SerializeAsString();
}

struct RoundTripCase {
  const char* name;
  std::function<void(CMtMsg&)> build;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, EncodesAsTheSchemaEnvelopeAndDecodesBack) {
  CMtMsg out;
  GetParam().build(out);

  std::string wire;
  ASSERT_TRUE(out.Encode(wire));
  EXPECT_EQ(ReferenceEncoding(out), wire);
  EXPECT_EQ(wire.size(), out.EncodedSize());

  // The four single header fields are on the wire even when empty or 0.
  mt::TMessage env;
  ASSERT_TRUE(env.ParseFromString(wire));
  EXPECT_TRUE(env.header().has_msg_id());
  EXPECT_TRUE(env.header().has_session_id());
  EXPECT_TRUE(env.header().has_seq_id());
  EXPECT_TRUE(env.header().has_user_data());
  for (const auto& b : env.body()) {
    EXPECT_TRUE(b.has_name());
    EXPECT_TRUE(b.has_content());
  }

  CMtMsg in;
  ASSERT_TRUE(in.Decode(wire.data(), static_cast<uint16_t>(wire.size())));
  EXPECT_EQ(out.GetMsgId(), in.GetMsgId());
  EXPECT_EQ(out.GetSessionId(), in.GetSessionId());
  EXPECT_EQ(out.GetSeqId(), in.GetSeqId());
  EXPECT_EQ(out.GetUserData(), in.GetUserData());
  EXPECT_EQ(out.GetReqPath(), in.GetReqPath());
  ASSERT_EQ(out.GetBodyCount(), in.GetBodyCount());
  for (uint32_t i = 0; i < out.GetBodyCount(); ++i) {
    EXPECT_EQ(out.GetBodyTypeName(i), in.GetBodyTypeName(i)) << i;
    EXPECT_EQ(out.GetBody(i)->SerializeAsString(), in.GetBody(i)->SerializeAsString()) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTrip,
    ::testing::Values(
        RoundTripCase{"EmptyMessage", [](CMtMsg&) {}},
        RoundTripCase{"HeaderOnly",
                      [](CMtMsg& m) {
                        m.SetMsgId(ev::Ev_MT_SrvKeepAlive_Ntf);
                        m.SetSessionId("7012353*0");
                        m.SetSeqId(0xFFFFFFFFu);
                        m.SetUserData("mtpa*0*0");
                        m.SetReqPath({"1*0", "6684673*0", ""});
                      }},
        RoundTripCase{"ThreeBodiesOfStartResult",
                      [](CMtMsg& m) {
                        m.SetMsgId(ev::Ev_MT_SrvStartResult_Ntf);
                        mt::TBOOL32 ok;
                        ok.set_value(true);
                        mt::TSrvKeepLiveInfo info;
                        info.set_sysalias("dispatch");
                        info.set_mtaid(107);
                        info.set_time(10000);
                        m.AddBody(ok);
                        m.AddBody(info);
                        m.AddBody(Str("mtdispatch-1.1.20140411"));
                      }},
        RoundTripCase{"BodyWithNoFieldSet",
                      [](CMtMsg& m) {
                        m.SetMsgId(ev::Ev_MT_X_Cmd);
                        m.AddBody(mt::TU32());
                      }},
        RoundTripCase{"RecordOfThePortPackage",
                      [](CMtMsg& m) {
                        mt::port::TPort p;
                        p.set_udp_start(40000);
                        p.set_udp_count(8);
                        m.AddBody(p);
                      }},
        RoundTripCase{"BinaryAndLongTexts",
                      [](CMtMsg& m) {
                        m.SetMsgId(std::string(300, 'n'));
                        mt::TBytes raw;
                        raw.set_value(std::string("a\0b\xff", 4) + std::string(20000, 'x'));
                        m.AddBody(raw);
                        mt::TSubsMsgID names;
                        for (const TMsgNameRow& row : MtAllMsgNames().first(200)) names.add_msgid(row.name);
                        m.AddBody(names);
                      }}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST(MtMsgEncode, ExactBufferSucceedsOneByteShorterFailsAndWritesNothing) {
  CMtMsg m;
  m.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  m.SetSessionId("7012353*0");
  m.AddBody(U32(107));
  const size_t size = m.EncodedSize();

  std::vector<char> buf(size + 8, '\x5A');
  uint16_t len = static_cast<uint16_t>(size - 1);
  EXPECT_FALSE(m.Encode(buf.data(), len));
  EXPECT_EQ(size - 1, len);
  EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](char c) { return c == '\x5A'; }));

  len = static_cast<uint16_t>(size);
  ASSERT_TRUE(m.Encode(buf.data(), len));
  EXPECT_EQ(size, len);
  std::string wire;
  m.Encode(wire);
  EXPECT_EQ(wire, std::string(buf.data(), len));
  EXPECT_EQ('\x5A', buf[size]);  // nothing beyond the envelope

  uint16_t big = 100;
  EXPECT_FALSE(m.Encode(nullptr, big));
  EXPECT_EQ(100, big);
}

TEST(MtMsgEncode, EnvelopeLargerThan65535BytesDoesNotFitAnyBuffer) {
  CMtMsg m;
  m.SetMsgId(ev::Ev_MT_Big_Ntf);
  m.AddBody(Str(std::string(kMtMsgMaxLen, 'x')));
  std::vector<char> buf(kMtMsgMaxLen);
  uint16_t len = static_cast<uint16_t>(kMtMsgMaxLen);
  EXPECT_FALSE(m.Encode(buf.data(), len));
  EXPECT_EQ(kMtMsgMaxLen, len);
  std::string wire;
  EXPECT_TRUE(m.Encode(wire));  // the string form has no limit
  EXPECT_GT(wire.size(), kMtMsgMaxLen);
}

struct UnknownBodyCase {
  const char* name;
  std::vector<std::string> bodyNames;
  uint32_t kept;  // bodies decoded before the unknown one
};

class DecodeUnknown : public ::testing::TestWithParam<UnknownBodyCase> {};

TEST_P(DecodeUnknown, StopsAtTheUnknownTypeKeepingHeaderAndEarlierBodies) {
  const std::string wire = EnvelopeWithBodyNames(GetParam().bodyNames);
  CMtMsg m;
  EXPECT_FALSE(m.Decode(wire.data(), static_cast<uint16_t>(wire.size())));
  EXPECT_EQ(ev::Ev_MT_Test_Ntf, m.GetMsgId());
  EXPECT_EQ("7012353*0", m.GetSessionId());
  EXPECT_EQ(std::vector<std::string>{"1*0"}, m.GetReqPath());
  ASSERT_EQ(GetParam().kept, m.GetBodyCount());
  for (uint32_t i = 0; i < m.GetBodyCount(); ++i) {
    const mt::TU32* b = m.GetBody<mt::TU32>(i);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(i + 1, b->value());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUnknown,
    ::testing::Values(UnknownBodyCase{"ThirdOfThree", {"mt.TU32", "mt.TU32", "mt.TNoSuchRecord"}, 2},
                      UnknownBodyCase{"SecondOfThree", {"mt.TU32", "mt.Nope", "mt.TU32"}, 1},
                      UnknownBodyCase{"PortRecordUnderTheWrongPackage", {"mt.TPort"}, 0},
                      UnknownBodyCase{"EmptyName", {"mt.TU32", ""}, 1}),
    [](const ::testing::TestParamInfo<UnknownBodyCase>& info) { return info.param.name; });

TEST(MtMsgDecode, NullDataFailsAndClears) {
  CMtMsg m;
  m.SetMsgId("old");
  m.AddBody(U32(1));
  EXPECT_FALSE(m.Decode(nullptr, 10));
  EXPECT_EQ("", m.GetMsgId());
  EXPECT_EQ(0u, m.GetBodyCount());
}

TEST(MtMsgDecode, ZeroLengthGivesAnEmptyMessage) {
  CMtMsg m;
  m.SetMsgId("old");
  EXPECT_TRUE(m.Decode("", 0));
  EXPECT_EQ("", m.GetMsgId());
  EXPECT_EQ(0u, m.GetSeqId());
}

TEST(MtMsgDecode, MalformedEnvelopeKeepsWhatWasReadAndIsNotReported) {
  CMtMsg out;
  out.SetMsgId(ev::Ev_MT_Cut_Ntf);
  out.AddBody(U32(1));
  out.AddBody(Str("second body, cut off"));
  std::string wire;
  out.Encode(wire);
  // Cut inside the second body.
  const uint16_t cut = static_cast<uint16_t>(wire.size() - 5);
  CMtMsg in;
  EXPECT_TRUE(in.Decode(wire.data(), cut));
  EXPECT_EQ(ev::Ev_MT_Cut_Ntf, in.GetMsgId());
  ASSERT_EQ(1u, in.GetBodyCount());
  EXPECT_EQ(1u, in.GetBody<mt::TU32>(0)->value());

  // Garbage decodes to an empty message without a crash.
  const char junk[] = "\xff\xff\xff\xff\x0f\x0a\x80";
  EXPECT_TRUE(in.Decode(junk, sizeof(junk) - 1));
  EXPECT_EQ(0u, in.GetBodyCount());
}

TEST(MtMsgDecode, BodyContentThatDoesNotParseStillGivesABody) {
  mt::TMessage env;
  env.mutable_header()->set_msg_id(ev::Ev_MT_Bad_Ntf);
  mt::TMsgBody* b = env.add_body();
  b->set_name("mt.TU32");
  b->set_content("\x08");  // a varint tag without its value
  const std::string wire = env.SerializeAsString();
  CMtMsg m;
  EXPECT_TRUE(m.Decode(wire.data(), static_cast<uint16_t>(wire.size())));
  ASSERT_EQ(1u, m.GetBodyCount());
  EXPECT_NE(nullptr, m.GetBody<mt::TU32>(0));
}

// Decoded onto the message's arena: the same header and bodies as Decode
// gives, every body on one arena; the bodies stay valid when the message is
// moved, a body added afterwards is the message's own, and the next decode
// or Clear lets the arena go.
TEST(MtMsgDecode, OnAnArenaGivesTheSameBodiesAndKeepsThemWithTheMessage) {
  CMtMsg sent;
  sent.SetMsgId(ev::Ev_MT_BLL_SetMTUCfg_Ntf);
  sent.SetSessionId("7*0");
  sent.PushReqPath("1*0");
  sent.AddBody(mtpbtest::U32(1400));
  mt::TString text;
  text.set_value(std::string(3000, 'x'));
  sent.AddBody(text);
  std::string wire;
  ASSERT_TRUE(sent.Encode(wire));

  CMtMsg onHeap;
  ASSERT_TRUE(onHeap.Decode(wire.data(), uint16_t(wire.size())));
  CMtMsg onArena;
  ASSERT_TRUE(onArena.DecodeOnArena(wire.data(), uint16_t(wire.size())));
  EXPECT_EQ(onArena.GetMsgId(), onHeap.GetMsgId());
  EXPECT_EQ(onArena.GetSessionId(), onHeap.GetSessionId());
  EXPECT_EQ(onArena.GetReqPath(), onHeap.GetReqPath());
  ASSERT_EQ(onArena.GetBodyCount(), 2u);
  EXPECT_EQ(onHeap.GetBody(0)->GetArena(), nullptr);
  ASSERT_NE(onArena.GetBody(0)->GetArena(), nullptr);
  EXPECT_EQ(onArena.GetBody(1)->GetArena(), onArena.GetBody(0)->GetArena());
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(onArena.GetBody(i)->SerializeAsString(), onHeap.GetBody(i)->SerializeAsString());

  CMtMsg moved(std::move(onArena));
  moved.AddBody(mtpbtest::U32(7));
  ASSERT_EQ(moved.GetBodyCount(), 3u);
  EXPECT_EQ(moved.GetBody<mt::TString>(1)->value(), std::string(3000, 'x'));
  EXPECT_EQ(moved.GetBody(2)->GetArena(), nullptr);
  std::string again;
  ASSERT_TRUE(moved.Encode(again));
  CMtMsg other;
  ASSERT_TRUE(other.DecodeOnArena(again.data(), uint16_t(again.size())));
  moved = std::move(other);
  ASSERT_EQ(moved.GetBodyCount(), 3u);
  EXPECT_EQ(moved.GetBody<mt::TU32>(2)->value(), 7u);
  ASSERT_TRUE(moved.DecodeOnArena(wire.data(), uint16_t(wire.size())));
  EXPECT_EQ(moved.GetBodyCount(), 2u);
  moved.Clear();
  EXPECT_EQ(moved.GetBodyCount(), 0u);
}

TEST(MtMsgReqPath, PushAndPop) {
  struct Row {
    const char* name;
    std::string session;
    std::vector<std::string> before;
    std::string hop;
    std::vector<std::string> after;
  } rows[] = {
      {"HopAppended", "", {"1*0"}, "2*0", {"1*0", "2*0"}},
      {"EmptyHopTakesSessionId", "7012353*0", {}, "", {"7012353*0"}},
      {"EmptyHopAndSessionIdAppendNothing", "", {"1*0"}, "", {"1*0"}},
      {"HopWinsOverSessionId", "7012353*0", {}, "5*0", {"5*0"}},
  };
  for (const Row& r : rows) {
    CMtMsg m;
    m.SetSessionId(r.session);
    m.SetReqPath(r.before);
    m.PushReqPath(r.hop);
    EXPECT_EQ(r.after, m.GetReqPath()) << r.name;
  }

  CMtMsg m;
  EXPECT_EQ("", m.PopReqPath());
  m.SetReqPath({"a", "b"});
  EXPECT_EQ("b", m.PopReqPath());
  EXPECT_EQ("a", m.PopReqPath());
  EXPECT_EQ("", m.PopReqPath());
  EXPECT_TRUE(m.GetReqPath().empty());
}

TEST(MtMsgBodies, AddCopiesInsertOnlyBeforeExistingAndGetChecksType) {
  CMtMsg m;
  mt::TU32 mine = U32(1);
  m.AddBody(mine);
  mine.set_value(99);  // the caller's record stays the caller's
  EXPECT_EQ(1u, m.GetBody<mt::TU32>(0)->value());

  EXPECT_FALSE(m.InsertBody(Str("end"), 1));  // index == count: nothing
  EXPECT_EQ(1u, m.GetBodyCount());
  EXPECT_TRUE(m.InsertBody(Str("front"), 0));
  ASSERT_EQ(2u, m.GetBodyCount());
  EXPECT_EQ("front", m.GetBody<mt::TString>(0)->value());
  EXPECT_EQ(1u, m.GetBody<mt::TU32>(1)->value());

  EXPECT_EQ(nullptr, m.GetBody<mt::TU32>(0));  // another type counts as absent
  EXPECT_EQ(nullptr, m.GetBody<mt::TU32>(2));
  EXPECT_EQ(nullptr, m.GetBody(2));
  EXPECT_EQ("", m.GetBodyTypeName(2));
  EXPECT_EQ("mt.TString", m.GetBodyTypeName(0));

  mt::TU32* editable = m.GetMutableBody<mt::TU32>(1);
  ASSERT_NE(nullptr, editable);
  editable->set_value(5);
  EXPECT_EQ(5u, m.GetBody<mt::TU32>(1)->value());
}

TEST(MtMsgBodies, MakeMsgNamesItAndCopiesTheBodiesInOrder) {
  mt::TU32 first = U32(7);
  const mt::TString second = Str("two");
  CMtMsg m = MtMakeMsg(ev::Ev_MT_SrvKeepAlive_Ntf, {&first, nullptr, &second});
  first.set_value(8);  // copies: the caller's record stays the caller's
  EXPECT_EQ(ev::Ev_MT_SrvKeepAlive_Ntf, m.GetMsgId());
  ASSERT_EQ(2u, m.GetBodyCount());
  EXPECT_EQ(7u, m.GetBody<mt::TU32>(0)->value());
  EXPECT_EQ("two", m.GetBody<mt::TString>(1)->value());

  const CMtMsg bare = MtMakeMsg("x");
  EXPECT_EQ("x", bare.GetMsgId());
  EXPECT_EQ(0u, bare.GetBodyCount());
}

TEST(MtMsgBodies, AddNewBodyAppendsAnEmptyRecordOfTheTypeFilledInPlace) {
  CMtMsg m;
  m.AddBody(Str("first"));
  const mt::TU32 filled = U32(1400);
  google::protobuf::Message* body = m.AddNewBody(filled);
  ASSERT_EQ(2u, m.GetBodyCount());
  ASSERT_EQ(body, m.GetBody(1));
  EXPECT_EQ("mt.TU32", m.GetBodyTypeName(1));
  EXPECT_FALSE(m.GetBody<mt::TU32>(1)->has_value()) << "the type's record is not copied";
  static_cast<mt::TU32*>(body)->set_value(7);

  CMtMsg copied;
  copied.AddBody(Str("first"));
  copied.AddBody(U32(7));
  std::string a, b;
  ASSERT_TRUE(m.Encode(a));
  ASSERT_TRUE(copied.Encode(b));
  EXPECT_EQ(a, b);
}

TEST(MtMsgBodies, ClearEmptiesEverything) {
  CMtMsg m;
  m.SetMsgId("a");
  m.SetSessionId("1*0");
  m.SetSeqId(9);
  m.SetUserData("u");
  m.SetReqPath({"x"});
  m.AddBody(U32(1));
  m.Clear();
  EXPECT_EQ("", m.GetMsgId());
  EXPECT_EQ("", m.GetSessionId());
  EXPECT_EQ(0u, m.GetSeqId());
  EXPECT_EQ("", m.GetUserData());
  EXPECT_TRUE(m.GetReqPath().empty());
  EXPECT_EQ(0u, m.GetBodyCount());

  // A decoded message carries only what the envelope holds.
  CMtMsg src;
  src.SetMsgId("b");
  std::string wire;
  src.Encode(wire);
  m.SetUserData("stale");
  m.AddBody(U32(2));
  ASSERT_TRUE(m.Decode(wire.data(), static_cast<uint16_t>(wire.size())));
  EXPECT_EQ("", m.GetUserData());
  EXPECT_EQ(0u, m.GetBodyCount());
}

TEST(MtMsgKinds, BySuffix) {
  struct Row {
    const char* name;
    bool cmd, ntf, req, rsp;
  } rows[] = {
      {ev::Ev_MT_Subscribe_Cmd, true, false, false, false},
      {ev::Ev_MT_SrvKeepAlive_Ntf, false, true, false, false},
      {ev::Ev_MT_BLL_HandShake_Req, false, false, true, false},
      {ev::Ev_MT_BLL_HandShake_Rsp, false, false, false, true},
      {"Rsp", false, false, false, true},
      {"md", false, false, false, false},
      {ev::Ev_MT_X_cmd, false, false, false, false},
      {"", false, false, false, false},
      {ev::Ev_MT_X_Fin_Rsp, false, false, false, true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.cmd, IsCmdMsg(r.name)) << r.name;
    EXPECT_EQ(r.ntf, IsNtfMsg(r.name)) << r.name;
    EXPECT_EQ(r.req, IsReqMsg(r.name)) << r.name;
    EXPECT_EQ(r.rsp, IsRspMsg(r.name)) << r.name;
  }
}

TEST(MtMsgLib, InitRegistersTheCommandsOnce) {
  EXPECT_EQ(1, MtMsgLibInit());
  EXPECT_EQ(1, MtMsgLibInit());
  for (const char* cmd : {"mtmsghelp", "mtmsgver", "mtstream"}) {
    int result = -1;
    EXPECT_EQ(0, ZurShellRunLine(cmd, &result)) << cmd;
    EXPECT_EQ(0, result) << cmd;
  }
  EXPECT_EQ(1, MtMsgLibQuit());
  EXPECT_EQ(1, MtMsgLibInit());
}

}  // namespace
