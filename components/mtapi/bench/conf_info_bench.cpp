// Cost of converting a meeting's details (Ev_MT_BLL_RestGetMeetingInfo_Rsp)
// into TMTConfInfoById_Api, 8,900,024 bytes, beside writing that many bytes
// by hand:
//
// - BM_ConfInfoPb2Api: Pb2Api_TMTConfInfoById of a full record (every text
//   longer than its member, every list at its capacity: 10 rooms, 16 video
//   and audio formats, 8 dual formats, 64 mix members, 128 mix entries each
//   with a poll of 128 members, a poll of 128, 128 VIPs and 128 members to
//   chase) into a struct on the heap, converted in place.
// - BM_ConfInfoMemsetMemcpy: the baseline, memset of the struct's bytes plus
//   memcpy of as many bytes from another buffer.
// - BM_ConfInfoRatio: both in turn, with the baseline's time over the
//   converter's as the counter "ratio" (the converter's speed as a share of
//   the baseline's). Target: at least 0.25.
//
// Not part of CI. Run on a quiet core: taskset -c 12 build/bin/mtapi_conf_info_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "mtapi/mtapi_structs.h"
#include "structrest.pb.h"
#include "zurtest/bench_aim.h"

namespace {

std::string ConfBenchText(size_t n, char c) { return std::string(n, c); }

void ConfBenchMember(mt::TMTTemplateMember* m, int i) {
  m->set_name(ConfBenchText(140, static_cast<char>('a' + i % 26)));
  m->set_account(ConfBenchText(70, '1'));
  m->set_accounttype(mt::emAddrE164);
  m->set_confe164(ConfBenchText(40, '2'));
}

// A record with every member present and every list at its capacity.
const mt::TMTConfInfoById& ConfBenchRecord() {
  static const mt::TMTConfInfoById* const record = [] {
    auto* rec = new mt::TMTConfInfoById();
    rec->set_id(1);
    rec->set_status(2);
    rec->set_isvideo(1);
    rec->set_subject(ConfBenchText(120, 's'));
    rec->set_starttime(ConfBenchText(30, '0'));
    rec->set_endtime(ConfBenchText(30, '0'));
    rec->set_organizerniid(ConfBenchText(80, 'n'));
    rec->set_organizer(ConfBenchText(120, 'o'));
    rec->set_organizermail(ConfBenchText(60, 'm'));
    rec->set_phone(ConfBenchText(40, '3'));
    rec->set_mobile(ConfBenchText(30, '4'));
    rec->set_brief(ConfBenchText(1600, 'b'));
    for (int i = 0; i < 10; ++i) {
      auto* room = rec->mutable_confinforooms()->add_roominfo();
      room->set_id(i);
      room->set_name(ConfBenchText(140, 'r'));
      room->set_regionname(ConfBenchText(60, 'g'));
    }
    auto* v = rec->mutable_videoconfinfo();
    v->set_shortno(5);
    v->set_e164(ConfBenchText(20, '5'));
    v->set_templateid(ConfBenchText(30, 't'));
    v->set_templatename(ConfBenchText(80, 'T'));
    v->set_password(ConfBenchText(50, 'p'));
    v->set_encryptedkey(ConfBenchText(40, 'k'));
    v->set_meetingsafe(mt::emMt_OPEN);
    v->set_publicmeeting(true);
    v->set_initmute(true);
    for (int i = 0; i < 16; ++i) {
      auto* f = v->add_videoformatlist();
      f->set_frame(30);
      f->set_rate(2048);
      v->add_audioformatlist();
    }
    for (int i = 0; i < 8; ++i) v->add_dualformatlist()->set_frame(15);
    v->mutable_mixinfo()->set_enable(true);
    for (int i = 0; i < 64; ++i) ConfBenchMember(v->mutable_mixinfo()->add_mixmemberlist(), i);
    auto* vmp = v->mutable_vmp();
    vmp->set_enable(true);
    for (int i = 0; i < 128; ++i) {
      auto* entry = vmp->add_memberlist();
      entry->set_name(ConfBenchText(140, 'v'));
      entry->set_account(ConfBenchText(70, '6'));
      entry->set_index(i);
      auto* poll = entry->mutable_poll();
      poll->set_enable(true);
      poll->set_num(3);
      for (int k = 0; k < 128; ++k) ConfBenchMember(poll->add_memberlist(), k);
    }
    v->mutable_poll()->set_enable(true);
    for (int i = 0; i < 128; ++i) ConfBenchMember(v->mutable_poll()->add_memberlist(), i);
    for (int i = 0; i < 128; ++i) ConfBenchMember(v->add_viplist(), i);
    for (int i = 0; i < 128; ++i) ConfBenchMember(v->add_callchasememberlist(), i);
    ConfBenchMember(v->mutable_speaker(), 1);
    ConfBenchMember(v->mutable_admin(), 2);
    v->mutable_record()->set_enable(true);
    v->mutable_multicast()->set_multicastaddr(ConfBenchText(80, 'a'));
    v->mutable_satellite()->set_multicastaddr(ConfBenchText(80, 'a'));
    return rec;
  }();
  return *record;
}

void ConfBenchConvert(const mt::TMTConfInfoById& rec, TMTConfInfoById_Api* dst) {
  benchmark::DoNotOptimize(Pb2Api_TMTConfInfoById(&rec, dst));
  benchmark::ClobberMemory();
}

void ConfBenchBaseline(TMTConfInfoById_Api* dst, const unsigned char* other) {
  std::memset(static_cast<void*>(dst), 0, sizeof(*dst));
  std::memcpy(static_cast<void*>(dst), other, sizeof(*dst));
  benchmark::ClobberMemory();
}

void BM_ConfInfoPb2Api(benchmark::State& state) {
  const mt::TMTConfInfoById& rec = ConfBenchRecord();
  auto dst = std::make_unique<TMTConfInfoById_Api>();
  for (auto _ : state) {
    ConfBenchConvert(rec, dst.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof(*dst)));
}
BENCHMARK(BM_ConfInfoPb2Api)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_ConfInfoMemsetMemcpy(benchmark::State& state) {
  auto dst = std::make_unique<TMTConfInfoById_Api>();
  auto other = std::make_unique<unsigned char[]>(sizeof(TMTConfInfoById_Api));
  std::memset(other.get(), 0x5A, sizeof(TMTConfInfoById_Api));
  for (auto _ : state) {
    ConfBenchBaseline(dst.get(), other.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof(*dst)));
}
BENCHMARK(BM_ConfInfoMemsetMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_ConfInfoRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const mt::TMTConfInfoById& rec = ConfBenchRecord();
  auto dst = std::make_unique<TMTConfInfoById_Api>();
  auto other = std::make_unique<unsigned char[]>(sizeof(TMTConfInfoById_Api));
  std::memset(other.get(), 0x5A, sizeof(TMTConfInfoById_Api));
  Clock::duration convert{};
  Clock::duration baseline{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ConfBenchConvert(rec, dst.get());
    const auto t1 = Clock::now();
    ConfBenchBaseline(dst.get(), other.get());
    const auto t2 = Clock::now();
    convert += t1 - t0;
    baseline += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double convertMs = std::chrono::duration<double, std::milli>(convert).count() / n;
  const double baselineMs = std::chrono::duration<double, std::milli>(baseline).count() / n;
  state.counters["convert_ms"] = convertMs;
  state.counters["memset_memcpy_ms"] = baselineMs;
  state.counters["ratio"] = convertMs > 0 ? baselineMs / convertMs : 0;
}
BENCHMARK(BM_ConfInfoRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
const zurtest::bench::CounterAim kConfInfoAim("BM_ConfInfoRatio", "ratio", 0.25);

}  // namespace
