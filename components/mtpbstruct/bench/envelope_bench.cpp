// Envelope encode and decode with three bodies, against protobuf alone doing
// the same work.
//
// Encode: build the envelope from the header and three records (each body
// its type name and the record's encoding), then serialize it into a
// 65,535-byte buffer as the bus does. Decode: parse the envelope, then create
// each body's record by its type name and parse its content.
//
// Floors: what a sender and a receiver that know their record types do with
// protobuf alone. BM_PlainSerialize builds the same envelope from the same
// header and records (each body serialized into its content, its name a
// constant) and serializes it; BM_PlainParse parses the envelope and each
// body into a new record of its known type. The extra work measured is the
// layer's: naming the bodies and making each received record by its name.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "message.pb.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "mtmsg/msgnames.h"
#include "mtpbstruct/mtpbstruct.h"
#include "zurtest/bench_aim.h"

namespace {

namespace pb = google::protobuf;

// Sets every singular scalar and string field; enough to give a record a
// realistic size without knowing its fields.
void Fill(pb::Message& record) {
  const pb::Descriptor* d = record.GetDescriptor();
  const pb::Reflection* r = record.GetReflection();
  for (int i = 0; i < d->field_count(); ++i) {
    const pb::FieldDescriptor* f = d->field(i);
    if (f->is_repeated()) {
      continue;
    }
    switch (f->cpp_type()) {
      case pb::FieldDescriptor::CPPTYPE_UINT32: r->SetUInt32(&record, f, 1000u + i); break;
      case pb::FieldDescriptor::CPPTYPE_INT32: r->SetInt32(&record, f, -5 - i); break;
      case pb::FieldDescriptor::CPPTYPE_UINT64: r->SetUInt64(&record, f, 1ull << 40); break;
      case pb::FieldDescriptor::CPPTYPE_INT64: r->SetInt64(&record, f, -(1ll << 40)); break;
      case pb::FieldDescriptor::CPPTYPE_BOOL: r->SetBool(&record, f, true); break;
      case pb::FieldDescriptor::CPPTYPE_FLOAT: r->SetFloat(&record, f, 1.5f); break;
      case pb::FieldDescriptor::CPPTYPE_DOUBLE: r->SetDouble(&record, f, 2.5); break;
      case pb::FieldDescriptor::CPPTYPE_ENUM:
        r->SetEnum(&record, f, f->enum_type()->value(f->enum_type()->value_count() - 1));
        break;
      case pb::FieldDescriptor::CPPTYPE_STRING: r->SetString(&record, f, "value of " + f->name()); break;
      case pb::FieldDescriptor::CPPTYPE_MESSAGE: Fill(*r->MutableMessage(&record, f)); break;
    }
  }
}

struct Bodies {
  Bodies() {
    for (const char* name : {"mt.TU32", "mt.TString", "mt.TMtCallLinkSate"}) {
      auto record = MtMsgCreateByTypeName(name);  // the schema is linked: never null
      Fill(*record);
      records.push_back(std::move(record));
    }
  }
  std::vector<std::unique_ptr<pb::Message>> records;
};

void BuildEnvelope(const Bodies& bodies, mt::TMessage& envelope) {
  mt::TMsgHeader* header = envelope.mutable_header();
  header->set_msg_id(ev::Ev_MT_BLL_CallLinkState_Ntf);
  header->set_session_id("7209729*0");
  header->set_seq_id(17);
  header->set_user_data("mtpa*0*0");
  header->add_req_path("6946817*0");
  for (const auto& record : bodies.records) {
    mt::TMsgBody* body = envelope.add_body();
    body->set_name(record->GetTypeName());
    record->SerializeToString(body->mutable_content());
  }
}

std::string EncodedEnvelope(const Bodies& bodies) {
  mt::TMessage envelope;
  BuildEnvelope(bodies, envelope);
  return envelope.SerializeAsString();
}

void BM_EnvelopeEncode(benchmark::State& state) {
  const Bodies bodies;
  static std::array<char, 65535> buffer;
  size_t size = 0;
  for (auto _ : state) {
    mt::TMessage envelope;
    BuildEnvelope(bodies, envelope);
    size = envelope.ByteSizeLong();
    if (size > buffer.size() || !envelope.SerializeToArray(buffer.data(), static_cast<int>(size))) {
      state.SkipWithError("encode failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_EnvelopeEncode);

void BM_EnvelopeDecode(benchmark::State& state) {
  const std::string wire = EncodedEnvelope(Bodies());
  for (auto _ : state) {
    mt::TMessage envelope;
    if (!envelope.ParseFromArray(wire.data(), static_cast<int>(wire.size()))) {
      state.SkipWithError("parse failed");
      break;
    }
    std::vector<std::unique_ptr<pb::Message>> records;
    records.reserve(static_cast<size_t>(envelope.body_size()));
    for (const mt::TMsgBody& body : envelope.body()) {
      auto record = MtMsgCreateByTypeName(body.name());
      if (!record || !record->ParseFromString(body.content())) {
        state.SkipWithError("body failed");
        break;
      }
      records.push_back(std::move(record));
    }
    benchmark::DoNotOptimize(records.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(BM_EnvelopeDecode);

// The floor's records: the same three, of their generated types, filled as
// the benchmark's.
struct PlainBodies {
  PlainBodies() {
    Fill(u32);
    Fill(text);
    Fill(link);
  }
  mt::TU32 u32;
  mt::TString text;
  mt::TMtCallLinkSate link;
};

void BuildPlainEnvelope(const PlainBodies& bodies, mt::TMessage& envelope) {
  mt::TMsgHeader* header = envelope.mutable_header();
  header->set_msg_id(ev::Ev_MT_BLL_CallLinkState_Ntf);
  header->set_session_id("7209729*0");
  header->set_seq_id(17);
  header->set_user_data("mtpa*0*0");
  header->add_req_path("6946817*0");
  mt::TMsgBody* body = envelope.add_body();
  body->set_name("mt.TU32");
  bodies.u32.SerializeToString(body->mutable_content());
  body = envelope.add_body();
  body->set_name("mt.TString");
  bodies.text.SerializeToString(body->mutable_content());
  body = envelope.add_body();
  body->set_name("mt.TMtCallLinkSate");
  bodies.link.SerializeToString(body->mutable_content());
}

void BM_PlainSerialize(benchmark::State& state) {
  const PlainBodies bodies;
  static std::array<char, 65535> buffer;
  size_t size = 0;
  for (auto _ : state) {
    mt::TMessage envelope;
    BuildPlainEnvelope(bodies, envelope);
    size = envelope.ByteSizeLong();
    if (size > buffer.size() || !envelope.SerializeToArray(buffer.data(), static_cast<int>(size))) {
      state.SkipWithError("encode failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_PlainSerialize);

// Parses `content` into a new record of type T, as a receiver that knows the
// record's type does.
template <typename T>
bool PlainParseBody(const mt::TMsgBody& body, std::vector<std::unique_ptr<pb::Message>>& records) {
  auto record = std::make_unique<T>();
  if (!record->ParseFromString(body.content())) return false;
  records.push_back(std::move(record));
  return true;
}

void BM_PlainParse(benchmark::State& state) {
  const std::string wire = EncodedEnvelope(Bodies());
  for (auto _ : state) {
    mt::TMessage envelope;
    if (!envelope.ParseFromArray(wire.data(), static_cast<int>(wire.size())) || envelope.body_size() != 3) {
      state.SkipWithError("parse failed");
      break;
    }
    std::vector<std::unique_ptr<pb::Message>> records;
    records.reserve(static_cast<size_t>(envelope.body_size()));
    if (!PlainParseBody<mt::TU32>(envelope.body(0), records) ||
        !PlainParseBody<mt::TString>(envelope.body(1), records) ||
        !PlainParseBody<mt::TMtCallLinkSate>(envelope.body(2), records)) {
      state.SkipWithError("body failed");
      break;
    }
    benchmark::DoNotOptimize(records.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(BM_PlainParse);

// The bodies alone: each record encoded and decoded on its own (arg: which
// of the three).
void BM_BodyEncode(benchmark::State& state) {
  const Bodies bodies;
  const pb::Message& record = *bodies.records[static_cast<size_t>(state.range(0))];
  std::string out;
  for (auto _ : state) {
    out.clear();
    record.SerializeToString(&out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(record.GetTypeName());
}
BENCHMARK(BM_BodyEncode)->DenseRange(0, 2);

void BM_BodyDecode(benchmark::State& state) {
  const Bodies bodies;
  const pb::Message& record = *bodies.records[static_cast<size_t>(state.range(0))];
  const std::string bytes = record.SerializeAsString();
  std::unique_ptr<pb::Message> target(record.New());
  for (auto _ : state) {
    target->ParseFromString(bytes);
    benchmark::DoNotOptimize(target.get());
  }
  state.SetLabel(record.GetTypeName());
}
BENCHMARK(BM_BodyDecode)->DenseRange(0, 2);

// The name lookup alone, which decode pays once per body.
void BM_CreateByTypeName(benchmark::State& state) {
  for (auto _ : state) {
    auto record = MtMsgCreateByTypeName("mt.TMtCallLinkSate");
    benchmark::DoNotOptimize(record.get());
  }
}
BENCHMARK(BM_CreateByTypeName);

// Aims: at least 0.7 of protobuf alone building, serializing and parsing the
// same envelope and bodies.
const zurtest::bench::RateAim kEncodeAim("BM_EnvelopeEncode", "BM_PlainSerialize", 0.7);
const zurtest::bench::RateAim kDecodeAim("BM_EnvelopeDecode", "BM_PlainParse", 0.7);

}  // namespace
