// The message object's encode plus decode against plain protobuf on the same
// envelope.
//
// Envelope: a bus-sized header (name, session id, user data, two hops) and
// three bodies (TBOOL32, TSrvKeepLiveInfo, TString), as a start result of the
// bus; and a larger one with a 4 KB text body and a 100-name TSubsMsgID.
//
// - MtMsg: CMtMsg::Encode into a 65,535-byte buffer, then CMtMsg::Decode into
//   a fresh object (bodies recreated by type name).
// - PlainFull: what a sender and receiver do with protobuf alone: build a
//   TMessage from the header and records (each body serialized into its
//   content), serialize it into the buffer, parse it and parse each body into
//   a record of its known type.
// - PlainEnvelopeOnly: serialize an already built TMessage and parse it,
//   without touching the bodies: the floor.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "message.pb.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/msgtable.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "zurtest/bench_aim.h"

namespace {

namespace pb = google::protobuf;

struct Envelope {
  std::vector<std::unique_ptr<pb::Message>> bodies;
  CMtMsg msg;
};

void FillHeader(CMtMsg& m) {
  m.SetMsgId(ev::Ev_MT_SrvStartResult_Ntf);
  m.SetSessionId("7012353*0");
  m.SetSeqId(42);
  m.SetUserData("mtpa*0*0");
  m.SetReqPath({"6684673*0", "8585217*0"});
}

std::unique_ptr<Envelope> SmallEnvelope() {
  auto e = std::make_unique<Envelope>();
  auto ok = std::make_unique<mt::TBOOL32>();
  ok->set_value(true);
  auto info = std::make_unique<mt::TSrvKeepLiveInfo>();
  info->set_sysalias("dispatch");
  info->set_mtaid(107);
  info->set_time(10000);
  auto ver = std::make_unique<mt::TString>();
  ver->set_value("mtdispatch-1.1.20140411");
  e->bodies.push_back(std::move(ok));
  e->bodies.push_back(std::move(info));
  e->bodies.push_back(std::move(ver));
  FillHeader(e->msg);
  for (const auto& b : e->bodies) e->msg.AddBody(*b);
  return e;
}

std::unique_ptr<Envelope> LargeEnvelope() {
  auto e = std::make_unique<Envelope>();
  auto text = std::make_unique<mt::TString>();
  text->set_value(std::string(4096, 'x'));
  auto names = std::make_unique<mt::TSubsMsgID>();
  for (const TMsgNameRow& row : MtAllMsgNames().first(100)) names->add_msgid(row.name);
  e->bodies.push_back(std::move(text));
  e->bodies.push_back(std::move(names));
  FillHeader(e->msg);
  for (const auto& b : e->bodies) e->msg.AddBody(*b);
  return e;
}

std::unique_ptr<Envelope> Make(int which) { return which == 0 ? SmallEnvelope() : LargeEnvelope(); }

void BM_MtMsg_EncodeDecode(benchmark::State& state) {
  auto e = Make(static_cast<int>(state.range(0)));
  std::vector<char> buf(kMtMsgMaxLen);
  for (auto _ : state) {
    uint16_t len = static_cast<uint16_t>(kMtMsgMaxLen);
    if (!e->msg.Encode(buf.data(), len)) state.SkipWithError("encode");
    CMtMsg in;
    if (!in.Decode(buf.data(), len)) state.SkipWithError("decode");
    benchmark::DoNotOptimize(in.GetBodyCount());
  }
}

// The two halves apart.
void BM_MtMsg_Encode(benchmark::State& state) {
  auto e = Make(static_cast<int>(state.range(0)));
  std::vector<char> buf(kMtMsgMaxLen);
  for (auto _ : state) {
    uint16_t len = static_cast<uint16_t>(kMtMsgMaxLen);
    if (!e->msg.Encode(buf.data(), len)) state.SkipWithError("encode");
    benchmark::DoNotOptimize(len);
  }
}

void BM_MtMsg_Decode(benchmark::State& state) {
  auto e = Make(static_cast<int>(state.range(0)));
  std::vector<char> buf(kMtMsgMaxLen);
  uint16_t len = static_cast<uint16_t>(kMtMsgMaxLen);
  e->msg.Encode(buf.data(), len);
  for (auto _ : state) {
    CMtMsg in;
    if (!in.Decode(buf.data(), len)) state.SkipWithError("decode");
    benchmark::DoNotOptimize(in.GetBodyCount());
  }
}

void BM_PlainFull_SerializeParse(benchmark::State& state) {
  auto e = Make(static_cast<int>(state.range(0)));
  std::vector<char> buf(kMtMsgMaxLen);
  for (auto _ : state) {
    mt::TMessage out;
    mt::TMsgHeader* h = out.mutable_header();
    h->set_msg_id(e->msg.GetMsgId());
    h->set_session_id(e->msg.GetSessionId());
    h->set_seq_id(e->msg.GetSeqId());
    h->set_user_data(e->msg.GetUserData());
    for (const std::string& hop : e->msg.GetReqPath()) h->add_req_path(hop);
    for (const auto& b : e->bodies) {
      mt::TMsgBody* body = out.add_body();
      body->set_name(b->GetDescriptor()->full_name());
      b->SerializeToString(body->mutable_content());
    }
    const int len = static_cast<int>(out.ByteSizeLong());
    out.SerializeToArray(buf.data(), len);

    mt::TMessage in;
    in.ParseFromArray(buf.data(), len);
    std::vector<std::unique_ptr<pb::Message>> records;
    records.reserve(static_cast<size_t>(in.body_size()));
    for (int i = 0; i < in.body_size(); ++i) {
      std::unique_ptr<pb::Message> r(e->bodies[static_cast<size_t>(i)]->New());
      r->ParseFromString(in.body(i).content());
      records.push_back(std::move(r));
    }
    benchmark::DoNotOptimize(records.size());
  }
}

void BM_PlainEnvelopeOnly_SerializeParse(benchmark::State& state) {
  auto e = Make(static_cast<int>(state.range(0)));
  std::string wire;
  e->msg.Encode(wire);
  mt::TMessage out;
  out.ParseFromString(wire);
  std::vector<char> buf(kMtMsgMaxLen);
  for (auto _ : state) {
    const int len = static_cast<int>(out.ByteSizeLong());
    out.SerializeToArray(buf.data(), len);
    mt::TMessage in;
    in.ParseFromArray(buf.data(), len);
    benchmark::DoNotOptimize(in.body_size());
  }
}

}  // namespace

// Argument: 0 = the small bus envelope, 1 = the large one.
BENCHMARK(BM_MtMsg_EncodeDecode)->Arg(0)->Arg(1);
BENCHMARK(BM_MtMsg_Encode)->Arg(0)->Arg(1);
BENCHMARK(BM_MtMsg_Decode)->Arg(0)->Arg(1);
BENCHMARK(BM_PlainFull_SerializeParse)->Arg(0)->Arg(1);
BENCHMARK(BM_PlainEnvelopeOnly_SerializeParse)->Arg(0)->Arg(1);

// Aims: the message object does what plain protobuf does for a sender and a
// receiver (PlainFull), at least 0.7 of its rate for both envelopes.
const zurtest::bench::RateAim kSmallAim("BM_MtMsg_EncodeDecode/0", "BM_PlainFull_SerializeParse/0", 0.7);
const zurtest::bench::RateAim kLargeAim("BM_MtMsg_EncodeDecode/1", "BM_PlainFull_SerializeParse/1", 0.7);
