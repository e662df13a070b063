// The draw-entity codec on a 200-point pencil stroke, against a plain chain
// of the same libraries on the same entity: jsoncpp's writer, zlib's
// compress, OpenSSL's EVP_EncodeBlock (and back: EVP_DecodeBlock,
// uncompress, jsoncpp's reader).
//
//   build/components/mtdcs/mtdcs_entity_codec_bench --benchmark_repetitions=5
//
// Compare items_per_second of BM_EntityEncode with BM_BaselineEncode and of
// BM_EntityDecode with BM_BaselineDecode.

#include <benchmark/benchmark.h>
#include <json/reader.h>
#include <json/writer.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "dcsadp_entity.h"
#include "dcsadp_json.h"
#include "structdcs.pb.h"
#include "zurtest/bench_aim.h"

namespace {

mt::TDCSWbPencilOperInfo EntityBenchPencil() {
  mt::TDCSWbPencilOperInfo info;
  info.set_tabid("6f1d2c3b-4a59-4e68-9d7c-0b1a2f3e4d5c");
  info.set_subpageid(1);
  info.set_finished(true);
  mt::TDCSWbPencil* pencil = info.mutable_pencil();
  pencil->mutable_entity()->set_entityid("8a1c3f52-0d4e-4b7a-9c61-2f0e5d9a7b13");
  pencil->set_linewidth(4);
  pencil->set_rgb(0xFF336699u);
  for (int i = 0; i < 200; ++i) {  // a hand-drawn curve: small steady steps
    mt::TDCSWbPoint* p = pencil->add_list();
    p->set_posx(400 + i * 3 + (i % 7));
    p->set_posy(300 + (i * i) % 250 - i / 2);
  }
  return info;
}

const Json::Value& EntityBenchValue() {
  static const Json::Value value = DcsAdp::MakeWbEntity(EntityBenchPencil());
  return value;
}

std::string EntityBenchBase64() {
  std::string base64;
  DcsAdp::EncodeEntityData(EntityBenchValue(), &base64);
  return base64;
}

void BM_EntityEncode(benchmark::State& state) {
  const Json::Value& entity = EntityBenchValue();
  std::string base64;
  for (auto _ : state) {
    DcsAdp::EncodeEntityData(entity, &base64);
    benchmark::DoNotOptimize(base64.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["base64_bytes"] = static_cast<double>(base64.size());
}
BENCHMARK(BM_EntityEncode);

// The writer as the server's peer sees it: the record to the entity, then
// encoded.
void BM_EntityWriteRecord(benchmark::State& state) {
  const mt::TDCSWbPencilOperInfo info = EntityBenchPencil();
  std::string base64;
  for (auto _ : state) {
    DcsAdp::EncodeEntityData(DcsAdp::MakeWbEntity(info), &base64);
    benchmark::DoNotOptimize(base64.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EntityWriteRecord);

void BM_BaselineEncode(benchmark::State& state) {
  const Json::Value& entity = EntityBenchValue();
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  std::string base64;
  for (auto _ : state) {
    std::string text = Json::writeString(builder, entity);
    text.push_back('\n');
    std::vector<Bytef> packed(compressBound(text.size()));
    uLongf length = packed.size();
    compress(packed.data(), &length, reinterpret_cast<const Bytef*>(text.data()), text.size());
    base64.resize((length + 2) / 3 * 4 + 1);
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), packed.data(),
                                        static_cast<int>(length));
    base64.resize(written);
    benchmark::DoNotOptimize(base64.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineEncode);

void BM_EntityDecode(benchmark::State& state) {
  const std::string base64 = EntityBenchBase64();
  std::string text;
  Json::Value entity;
  for (auto _ : state) {
    UncompressEntityData(base64, &text);
    DcsJsonParse(text.data(), text.size(), &entity);
    benchmark::DoNotOptimize(&entity);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EntityDecode);

void BM_BaselineDecode(benchmark::State& state) {
  const std::string base64 = EntityBenchBase64();
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value entity;
  std::string errors;
  for (auto _ : state) {
    std::vector<unsigned char> packed(base64.size() / 4 * 3 + 3);
    int length = EVP_DecodeBlock(packed.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                                 static_cast<int>(base64.size()));
    length -= static_cast<int>(base64.size() - base64.find_last_not_of('=') - 1);  // padding
    // The output buffer as the codec takes it: not zeroed.
    const std::unique_ptr<Bytef[]> plain(new Bytef[kDcsEntityMaxText + 1]);
    uLongf plainLength = kDcsEntityMaxText + 1;
    uncompress(plain.get(), &plainLength, packed.data(), static_cast<uLong>(length));
    const char* begin = reinterpret_cast<const char*>(plain.get());
    reader->parse(begin, begin + plainLength, &entity, &errors);
    benchmark::DoNotOptimize(&entity);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineDecode);

// Aims: the codec reaches at least 0.7 of the plain chain's rate both ways.
const zurtest::bench::RateAim kEncodeAim("BM_EntityEncode", "BM_BaselineEncode", 0.7);
const zurtest::bench::RateAim kDecodeAim("BM_EntityDecode", "BM_BaselineDecode", 0.7);

}  // namespace
