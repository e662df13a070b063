// Cost of the chat object's one-to-one messages
// (Ev_MT_BLL_ImSendP2PMessage_Ntf, event 5061): 10,000 messages of the IM
// service, each with its own text, beside the bare conversion of the same
// bodies into TImP2PChatMessage_Api:
//
// - BM_ImChatMessages: the 10,000 messages through CMtChat::HandleMsg (the
//   map, the row, the common IM record, the conversion, the log line),
//   posted to a recording observer that copies both data, as the desktop's
//   does.
// - BM_ImChatBareConversion: the baseline, the same bodies converted and
//   nothing else: the error and the handle (bodies 0 and 1) into the
//   zero-filled common record, the message (body 2) into its zero-filled
//   record.
// - BM_ImChatRatio: both in turn, with the baseline's time over the chat
//   object's as the counter "ratio". Target: at least 0.5 (the object takes
//   at most twice the bare conversion).
//
// Beside the conversion, the object's way touches what the bare loop does
// not: the message's name (the map and the row), bodies 0 and 1, the
// zero-filled common record and the observer's copies; with 10,000 messages
// those are cache misses more than work, so the ratio follows the machine's
// load.
//
// Not part of CI. Run on a quiet core: taskset -c 12 build/bin/mtapi_im_chat_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/apiconv_erased.h"
#include "mtapi/mtapi_structs.h"
#include "mtchat.h"
#include "mtimapi.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr size_t kImChatMessages = 10000;

// What the observer keeps of the last event.
TImComm_Api g_keptComm;
TImP2PChatMessage_Api g_keptMessage;
uint32_t g_keptEvent = 0;
size_t g_keptCount = 0;

uint32_t ImChatBenchObserver(uint32_t event, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t) {
  g_keptEvent = event;
  ++g_keptCount;
  if (p1 && len1 <= sizeof g_keptComm) std::memcpy(&g_keptComm, p1, len1);
  if (p2 && len2 <= sizeof g_keptMessage) std::memcpy(&g_keptMessage, p2, len2);
  return 0;
}

std::vector<std::unique_ptr<CMtMsg>> ImChatBenchMessages() {
  std::vector<std::unique_ptr<CMtMsg>> out;
  out.reserve(kImChatMessages);
  for (uint32_t i = 0; i < kImChatMessages; ++i) {
    auto msg = std::make_unique<CMtMsg>();
    msg->SetMsgId(ev::Ev_MT_BLL_ImSendP2PMessage_Ntf);
    mt::TU32 err;
    err.set_value(0);
    mt::TU32 handle;
    handle.set_value(3);
    mt::TImP2PChatMessage m;
    m.set_dstno("1001");
    m.set_srcno("10" + std::to_string(10 + i % 90));
    m.set_mttype(mt::im_mt_type_luma_link);
    m.set_contextid(i);
    const std::string text = "message " + std::to_string(i) + ": " + std::string(80 + i % 120, 'x');
    m.mutable_messagebuf()->set_msglen(uint32_t(text.size()));
    m.mutable_messagebuf()->set_mgsbody(text);
    m.set_msgid("id-" + std::to_string(i));
    msg->AddBody(err);
    msg->AddBody(handle);
    msg->AddBody(m);
    out.push_back(std::move(msg));
  }
  return out;
}

struct ImChatBenchObject {
  ImChatBenchObject() {
    IMtApiIF* made = nullptr;
    (void)CreateImObject(CLSID_CMtChat, &made, nullptr);
    chat = made;
    chat->SetSessionInfo(0, 0x6E0001, 0, 0x6A0001, nullptr, nullptr, 0);
    chat->SetNotifyCallback(&ImChatBenchObserver);
  }
  ~ImChatBenchObject() { (void)chat->Release(); }
  IMtApiIF* chat = nullptr;
};

void ImChatBenchHandle(IMtApiIF& chat, const std::vector<std::unique_ptr<CMtMsg>>& msgs) {
  for (const auto& m : msgs) benchmark::DoNotOptimize(chat.HandleMsg(m.get(), 0, 0));
  benchmark::ClobberMemory();
}

// The bare conversion of a message's three bodies: the error and the handle
// into the zero-filled common record, the message into its record.
void ImChatBenchConvert(const std::vector<std::unique_ptr<CMtMsg>>& msgs, TImComm_Api* comm,
                        TImP2PChatMessage_Api* out) {
  for (const auto& m : msgs) {
    std::memset(comm, 0, sizeof *comm);
    const auto* err = m->GetBody<mt::TU32>(0);
    const auto* handle = m->GetBody<mt::TU32>(1);
    comm->dwErrID = err != nullptr ? err->value() : 0;
    comm->dwHandle = handle != nullptr ? handle->value() : 0;
    std::memset(out, 0, sizeof *out);
    benchmark::DoNotOptimize(apierased::Pb2Api_ImSendP2PMessage(m->GetBody(2), out));
  }
  benchmark::ClobberMemory();
}

void BM_ImChatMessages(benchmark::State& state) {
  ImChatBenchObject c;
  const auto msgs = ImChatBenchMessages();
  g_keptCount = 0;
  for (auto _ : state) ImChatBenchHandle(*c.chat, msgs);
  if (g_keptEvent != 5061 || g_keptCount != kImChatMessages * size_t(state.iterations()))
    state.SkipWithError("not one event 5061 per message");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kImChatMessages));
}
BENCHMARK(BM_ImChatMessages)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_ImChatBareConversion(benchmark::State& state) {
  const auto msgs = ImChatBenchMessages();
  TImComm_Api comm;
  TImP2PChatMessage_Api out;
  for (auto _ : state) ImChatBenchConvert(msgs, &comm, &out);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kImChatMessages));
}
BENCHMARK(BM_ImChatBareConversion)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

void BM_ImChatRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  ImChatBenchObject c;
  const auto msgs = ImChatBenchMessages();
  TImComm_Api comm;
  TImP2PChatMessage_Api out;
  Clock::duration chat{};
  Clock::duration bare{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ImChatBenchHandle(*c.chat, msgs);
    const auto t1 = Clock::now();
    ImChatBenchConvert(msgs, &comm, &out);
    const auto t2 = Clock::now();
    chat += t1 - t0;
    bare += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double chatMs = std::chrono::duration<double, std::milli>(chat).count() / n;
  const double bareMs = std::chrono::duration<double, std::milli>(bare).count() / n;
  state.counters["chat_ms"] = chatMs;
  state.counters["bare_ms"] = bareMs;
  state.counters["ratio"] = chatMs > 0 ? bareMs / chatMs : 0;
}
BENCHMARK(BM_ImChatRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
const zurtest::bench::CounterAim kImChatAim("BM_ImChatRatio", "ratio", 0.5);

}  // namespace
