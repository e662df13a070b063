// Cost of the meeting-control object's meeting details
// (Ev_MT_BLL_RestGetMeetingInfo_Rsp, event 4029) through its handler,
// beside writing the struct's 8,900,024 bytes by hand:
//
// - BM_MgConfInfoHandler: IMtMeetingCtrl::OnRestGetMeetingInfo_Rsp of a
//   full TMTConfInfoById record (every text longer than its member, every
//   list at its capacity, as mtapi_conf_info_bench's) after a success
//   error record: the struct allocated and zeroed once on the heap,
//   converted, posted to a recording observer that copies both payloads (as
//   the desktop's does) and freed.
// - BM_MgConfInfoMemsetMemcpy: the floor, memset of the struct's bytes plus
//   memcpy of as many bytes from another buffer.
// - BM_MgConfInfoRatio: both in turn, with the floor's time over the
//   handler's as the counter "ratio". Target: at least 1/3 (the handler
//   takes at most 3 times the floor).
//
// Not part of CI. Run on a quiet core: taskset -c 12 build/bin/mtapi_mg_conf_info_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/mtapi_structs.h"
#include "mtmeetingctrl.h"
#include "mtmgapi.h"
#include "mtmg_ids.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr size_t kInfoBytes = sizeof(TMTConfInfoById_Api);
static_assert(kInfoBytes == 8900024);

// What the observer keeps of the last event.
std::vector<uint8_t> g_kept1(sizeof(TRestErrorInfo_Api));
std::vector<uint8_t> g_kept2(kInfoBytes);
uint32_t g_keptEvent = 0;

uint32_t MgBenchObserver(uint32_t event, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t) {
  g_keptEvent = event;
  if (p1 && len1 <= g_kept1.size()) std::memcpy(g_kept1.data(), p1, len1);
  if (p2 && len2 <= g_kept2.size()) std::memcpy(g_kept2.data(), p2, len2);
  return 0;
}

std::string MgBenchText(size_t n, char c) { return std::string(n, c); }

void MgBenchMember(mt::TMTTemplateMember* m, int i) {
  m->set_name(MgBenchText(140, static_cast<char>('a' + i % 26)));
  m->set_account(MgBenchText(70, '1'));
  m->set_accounttype(mt::emAddrE164);
  m->set_confe164(MgBenchText(40, '2'));
}

// A record with every member present and every list at its capacity.
const mt::TMTConfInfoById& MgBenchRecord() {
  static const mt::TMTConfInfoById* const record = [] {
    auto* rec = new mt::TMTConfInfoById();
    rec->set_id(1);
    rec->set_status(2);
    rec->set_isvideo(1);
    rec->set_subject(MgBenchText(120, 's'));
    rec->set_starttime(MgBenchText(30, '0'));
    rec->set_endtime(MgBenchText(30, '0'));
    rec->set_organizerniid(MgBenchText(80, 'n'));
    rec->set_organizer(MgBenchText(120, 'o'));
    rec->set_organizermail(MgBenchText(60, 'm'));
    rec->set_phone(MgBenchText(40, '3'));
    rec->set_mobile(MgBenchText(30, '4'));
    rec->set_brief(MgBenchText(1600, 'b'));
    for (int i = 0; i < 10; ++i) {
      auto* room = rec->mutable_confinforooms()->add_roominfo();
      room->set_id(i);
      room->set_name(MgBenchText(140, 'r'));
      room->set_regionname(MgBenchText(60, 'g'));
    }
    auto* v = rec->mutable_videoconfinfo();
    v->set_shortno(5);
    v->set_e164(MgBenchText(20, '5'));
    v->set_templateid(MgBenchText(30, 't'));
    v->set_templatename(MgBenchText(80, 'T'));
    v->set_password(MgBenchText(50, 'p'));
    v->set_encryptedkey(MgBenchText(40, 'k'));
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
    for (int i = 0; i < 64; ++i) MgBenchMember(v->mutable_mixinfo()->add_mixmemberlist(), i);
    auto* vmp = v->mutable_vmp();
    vmp->set_enable(true);
    for (int i = 0; i < 128; ++i) {
      auto* entry = vmp->add_memberlist();
      entry->set_name(MgBenchText(140, 'v'));
      entry->set_account(MgBenchText(70, '6'));
      entry->set_index(i);
      auto* poll = entry->mutable_poll();
      poll->set_enable(true);
      poll->set_num(3);
      for (int k = 0; k < 128; ++k) MgBenchMember(poll->add_memberlist(), k);
    }
    v->mutable_poll()->set_enable(true);
    for (int i = 0; i < 128; ++i) MgBenchMember(v->mutable_poll()->add_memberlist(), i);
    for (int i = 0; i < 128; ++i) MgBenchMember(v->add_viplist(), i);
    for (int i = 0; i < 128; ++i) MgBenchMember(v->add_callchasememberlist(), i);
    MgBenchMember(v->mutable_speaker(), 1);
    MgBenchMember(v->mutable_admin(), 2);
    v->mutable_record()->set_enable(true);
    v->mutable_multicast()->set_multicastaddr(MgBenchText(80, 'a'));
    v->mutable_satellite()->set_multicastaddr(MgBenchText(80, 'a'));
    return rec;
  }();
  return *record;
}

std::unique_ptr<CMtMsg> MgBenchMessage() {
  auto msg = std::make_unique<CMtMsg>();
  msg->SetMsgId(ev::Ev_MT_BLL_RestGetMeetingInfo_Rsp);
  mt::TRestErrorInfo ok;
  ok.set_errorid(1000);
  msg->AddBody(ok);
  msg->AddBody(MgBenchRecord());
  return msg;
}

struct MgBenchCtrl {
  MgBenchCtrl() {
    IMtApiIF* obj = nullptr;
    (void)CreateMgObject(CLSID_CMtMeetingCtrl, &obj, nullptr);
    ctrl = static_cast<IMtMeetingCtrl*>(obj);
    ctrl->SetNotifyCallback(&MgBenchObserver);
  }
  ~MgBenchCtrl() { (void)ctrl->Release(); }
  IMtMeetingCtrl* ctrl = nullptr;
};

void MgBenchHandle(IMtMeetingCtrl& ctrl, CMtMsg& msg) {
  benchmark::DoNotOptimize(ctrl.OnRestGetMeetingInfo_Rsp(&msg, 0, 0));
  benchmark::ClobberMemory();
}

void MgBenchFloor(unsigned char* dst, const unsigned char* other) {
  std::memset(dst, 0, kInfoBytes);
  std::memcpy(dst, other, kInfoBytes);
  benchmark::ClobberMemory();
}

void BM_MgConfInfoHandler(benchmark::State& state) {
  MgBenchCtrl c;
  auto msg = MgBenchMessage();
  for (auto _ : state) MgBenchHandle(*c.ctrl, *msg);
  if (g_keptEvent != 4029) state.SkipWithError("no event 4029");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kInfoBytes));
}
BENCHMARK(BM_MgConfInfoHandler)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_MgConfInfoMemsetMemcpy(benchmark::State& state) {
  auto dst = std::make_unique<unsigned char[]>(kInfoBytes);
  auto other = std::make_unique<unsigned char[]>(kInfoBytes);
  std::memset(other.get(), 0x5A, kInfoBytes);
  for (auto _ : state) MgBenchFloor(dst.get(), other.get());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kInfoBytes));
}
BENCHMARK(BM_MgConfInfoMemsetMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_MgConfInfoRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  MgBenchCtrl c;
  auto msg = MgBenchMessage();
  auto dst = std::make_unique<unsigned char[]>(kInfoBytes);
  auto other = std::make_unique<unsigned char[]>(kInfoBytes);
  std::memset(other.get(), 0x5A, kInfoBytes);
  Clock::duration handler{};
  Clock::duration floor{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    MgBenchHandle(*c.ctrl, *msg);
    const auto t1 = Clock::now();
    MgBenchFloor(dst.get(), other.get());
    const auto t2 = Clock::now();
    handler += t1 - t0;
    floor += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double handlerMs = std::chrono::duration<double, std::milli>(handler).count() / n;
  const double floorMs = std::chrono::duration<double, std::milli>(floor).count() / n;
  state.counters["handler_ms"] = handlerMs;
  state.counters["memset_memcpy_ms"] = floorMs;
  state.counters["ratio"] = handlerMs > 0 ? floorMs / handlerMs : 0;
}
BENCHMARK(BM_MgConfInfoRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
const zurtest::bench::CounterAim kMgConfInfoAim("BM_MgConfInfoRatio", "ratio", 1.0 / 3.0);

}  // namespace
