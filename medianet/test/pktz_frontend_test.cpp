// The packetizer front end: the registry's order, creation and destruction,
// forwarding of every operation under the instance lock in its mode, the
// empty-slot results, the side effects and the failing-return trace.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "mnet_log_capture_fixture.h"
#include "pktz_test_util.h"
#include "zurtest/telnet_capture.h"
#include "mnsec_test_util.h"

namespace pktz_frontend_test {

using pktz_util::Fixture;
using pktz_util::Make;
using pktz_util::ProbeOf;

using PktzRegistry = Fixture;
using PktzForward = Fixture;

// The media value alone decides who takes the instance. Media 3 is turned down by "pktz_first" and
// falls through to "pktz_second", while media 4 is turned down by both and gives a null instance.
TEST_F(PktzRegistry, FirstAcceptingCreateWinsInRegistrationOrder) {
  struct Row {
    u32 media;
    const char* owner;  // null: nobody accepts
    s32 start_result;
  };
  // The start results differ per record, so 101 or 202 shows whose operation table the instance
  // carries, independently of the name read from impl.
  const Row rows[] = {{1, "first", 101}, {2, "first", 101}, {3, "second", 202}, {4, nullptr, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.media);
    pktz_util::Ins ins = Make(pktz_util::kKindPair, row.media);
    // The row ends here because there is no instance to look at; the checks below dereference ins.
    if (!row.owner) {
      EXPECT_EQ(ins, nullptr);
      continue;
    }
    ASSERT_NE(ins, nullptr);
    EXPECT_STREQ(static_cast<const char*>(ins->impl), row.owner);
    // The winner's table was copied: its start operation answers.
    EXPECT_EQ(packetizer_start_send(ins.get()), row.start_result);
    // Defaults of a fresh instance. A ref of 0 is what packetizer_destroy_instance needs to go
    // ahead, and 255 stands for "no mapping" in ptmap, checked at both ends of the 7-bit payload
    // type range.
    EXPECT_EQ(ins->ref, 0u);
    EXPECT_EQ(ins->cfg.remote_ptype, 255u);
    EXPECT_EQ(ins->cfg.keyframe_request_type, 1);
    EXPECT_EQ(ins->cfg.ptmap[0], 255);
    EXPECT_EQ(ins->cfg.ptmap[127], 255);
    EXPECT_EQ(ins->cfg.channel_id, 5);
  }
}

TEST_F(PktzRegistry, RealImplementationsAreRegisteredFirstInStartUpOrder) {
  // The registry head follows the last record registered (the test records
  // are registered last, "pktz_bare" at the end).
  list_head* head = pktz_util::TheRecords().bare.list.next;
  std::vector<std::string> names;
  // The list is circular, so the walk ends when it is back at the head. The head is a bare link
  // outside any record and must not go through mnet_list_entry, which computes the enclosing
  // record from the link's address.
  for (list_head* l = head->next; l != head; l = l->next) names.push_back(mnet_list_entry(l, mnet_packetizer_t, list)->name);
  // Three real names plus four test names. This has to be an ASSERT, because the iterator ranges
  // below would run outside the vector if it were shorter.
  ASSERT_GE(names.size(), 7u);
  // Only the two ends of the list are compared, so a further implementation registered between
  // them does not disturb this test.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"dynamic_rtp", "webrtc_rtp", "zrt_rtp"}));
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
            (std::vector<std::string>{"pktz_first", "pktz_second", "pktz_probe", "pktz_bare"}));
}

TEST_F(PktzRegistry, RegistrationRefusals) {
  mnettest::LogCapture log("pktz_reg");
  zurtest::TelnetCapture telnet;
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);  // traces go to the platform print
  mnet_packetizer_t rec{};
  // The record is initialised before any attempt to register it. That gives it its own reference
  // and the lock which this test later destroys by hand.
  ASSERT_EQ(packetizer_init_record(&rec, "pktz_incomplete"), 0);
  EXPECT_EQ(rec.ref, 1u);
  EXPECT_EQ(rec.word2, 1u);
  EXPECT_EQ(packetizer_register_impl(nullptr), -3);
  // With only the create slot filled the record is still refused. It lives on this test's stack,
  // so a registry that accepted it would keep a pointer to dead memory after the test.
  rec.ops.create_instance = pktz_util::BareCreate;
  EXPECT_EQ(packetizer_register_impl(&rec), -3);  // no destroy slot
  EXPECT_NE(telnet.Take().find("[ERRORTR]"), std::string::npos);
  // A record that is already in the registry keeps its place: "pktz_first"
  // is still followed by "pktz_second" only once.
  EXPECT_EQ(packetizer_register_impl(&pktz_util::TheRecords().first), 0);
  // Both directions of the link are checked. Registering the record again at the tail would have
  // moved "pktz_first" behind "pktz_bare" and broken this pair.
  EXPECT_EQ(pktz_util::TheRecords().first.list.next, &pktz_util::TheRecords().second.list);
  EXPECT_EQ(pktz_util::TheRecords().second.list.prev, &pktz_util::TheRecords().first.list);
  mnet_os_rwlock_destroy(rec.lock);
  EXPECT_EQ(mnet_init_packetizer(), 0);  // a second start-up changes nothing
}

TEST_F(PktzRegistry, DestroyRefusesAReferencedInstance) {
  mnettest::LogCapture log("pktz_destroy");
  zurtest::TelnetCapture telnet;
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);  // traces go to the platform print
  pktz_util::Ins ins = Make(pktz_util::kKindProbe);
  ASSERT_NE(ins, nullptr);
  // The reference is set by hand, to stand for a user that still holds the instance. Any destroy
  // attempt must then answer -8 and leave the object whole.
  ins->ref = 1;
  EXPECT_EQ(packetizer_destroy_instance(ins.get()), -8);
  // Reading the probe after the refused destroy is valid only because the refusal comes before
  // anything is torn down.
  EXPECT_FALSE(ProbeOf(ins.get())->destroyed);
  EXPECT_EQ(packetizer_start_send(ins.get()), 0);  // still usable
  EXPECT_EQ(ins->running, TRUE);
  // The count goes back to 0 so that the instance can be destroyed in the end; with 1 left in it,
  // packetizer_destroy_instance would refuse again.
  ins->ref = 0;
  EXPECT_EQ(packetizer_destroy_instance(nullptr), -3);
  EXPECT_NE(telnet.Take().find("ret=-8"), std::string::npos);
}

TEST_F(PktzRegistry, CreateWithoutConfigOrTaker) {
  mnettest::LogCapture log("pktz_create");
  zurtest::TelnetCapture telnet;
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);  // traces go to the platform print
  EXPECT_EQ(packetizer_create_instance(nullptr), nullptr);
  mnet_packetizer_cfg_t cfg{96, 42, 14, 1, TRUE};  // a packetizer type nobody serves
  EXPECT_EQ(packetizer_create_instance(&cfg), nullptr);
  const std::string text = telnet.Take();
  // Both failures return the same null pointer, so only the trace tells them apart: -3 for the
  // missing config, -6 when no registered record takes it.
  EXPECT_NE(text.find("ret=-3"), std::string::npos);
  EXPECT_NE(text.find("ret=-6"), std::string::npos);
}

// Every forwarding function: the slot it calls and the lock mode it holds.
TEST_F(PktzForward, EachOperationCallsItsSlotUnderItsLockMode) {
  pktz_util::DrivenClock clock(1000000);
  u64 now_ms = 1000;
  pktz_util::Ins ins = Make(pktz_util::kKindProbe);
  ASSERT_NE(ins, nullptr);
  mnet_packetizer_t* p = ins.get();
  pktz_util::Probe* probe = ProbeOf(p);
  mnsec_util::Pkt pkt = mnsec_util::MakePkt(mnsec_util::Rtp(1, 2, 3, 10));
  ASSERT_NE(pkt, nullptr);
  char buf[16] = "abcd";
  // len and count are in-out arguments. Each row runs twice, so the lambdas that use them restore
  // the capacity with a comma expression before the call; otherwise the second call would start
  // from whatever the first one left.
  s32 len = 4;
  u32 a = 0, b = 0;
  u8 rtx_id[4] = {};
  mnet_pkt_rtx_cfg_t rtx{rtx_id, 4, 0};
  mnet_rtp_ext_set ext{};
  mnet_alfec_param_t fec{};
  mnet_send_fec_status_t sfs{};
  mnet_recv_fec_status_t rfs{};
  mnet_send_nack_status_t nack{};
  mnet_pkt_bwe_cfg_t bwe{};
  mnet_bwe_receiver_t bwr[2]{};
  mnet_send_receiver_t sr[4]{};
  u32 count = 4;
  // op is more than a label: it is the key under which the probe keeps its call count, its lock
  // mode and its scripted result. A new row must use the same name as the probe's slot.
  struct Row {
    const char* op;
    // 'W' is the exclusive mode and 'R' the shared one. Operations that change configuration or
    // state take 'W'; the getters, recv, app_send and request_keyframe take 'R', so the data path
    // can run alongside other readers.
    char mode;
    // The lambdas capture the locals above by reference, so the table must not outlive this test
    // body.
    std::function<s32()> call;
  };
  const std::vector<Row> rows = {
      {"start_send", 'W', [&] { return packetizer_start_send(p); }},
      {"stop_send", 'W', [&] { return packetizer_stop_send(p); }},
      {"reset_send", 'W', [&] { return packetizer_reset_send(p); }},
      {"start_recv", 'W', [&] { return packetizer_start_recv(p); }},
      {"stop_recv", 'W', [&] { return packetizer_stop_recv(p); }},
      {"reset_recv", 'W', [&] { return packetizer_reset_recv(p); }},
      {"recv", 'R', [&] { return packetizer_recv(p, pkt.get(), 0); }},
      {"app_send", 'R', [&] { return packetizer_app_send(p, pkt.get(), 0); }},
      {"set_sourceid", 'W', [&] { return packetizer_set_sourceid(p, buf, 4); }},
      {"get_sourceid", 'R', [&] { return len = 4, packetizer_get_sourceid(p, buf, &len); }},
      {"set_remote_sourceid", 'W', [&] { return packetizer_set_remote_sourceid(p, buf, 4); }},
      {"get_remote_sourceid", 'R', [&] { return len = 4, packetizer_get_remote_sourceid(p, buf, &len); }},
      {"set_send_ptype", 'W', [&] { return packetizer_set_send_ptype(p, 96, 13); }},
      {"get_send_ptype", 'R', [&] { return packetizer_get_send_ptype(p, &a, &b); }},
      {"set_recv_ptype", 'W', [&] { return packetizer_set_recv_ptype(p, 96, 13); }},
      {"get_recv_ptype", 'R', [&] { return packetizer_get_recv_ptype(p, &a, &b); }},
      {"set_rtx", 'W', [&] { return packetizer_set_rtx(p, &rtx); }},
      {"get_rtx", 'R', [&] { return packetizer_get_rtx(p, &rtx); }},
      {"set_rtp_ext_id", 'W', [&] { return packetizer_set_rtp_ext_id(p, &ext); }},
      {"set_rtcp_status", 'W', [&] { return packetizer_set_rtcp_status(p, 1); }},
      {"set_csum_status", 'W', [&] { return packetizer_set_csum_status(p, TRUE); }},
      {"get_recv_network_status", 'R', [&] { return packetizer_get_recv_network_status(p, nullptr); }},
      {"set_avsync_id", 'W', [&] { return packetizer_set_avsync_id(p, buf, 4); }},
      {"get_remote_avsync_id", 'R', [&] { return len = 16, packetizer_get_remote_avsync_id(p, buf, &len); }},
      {"set_send_fec", 'W', [&] { return packetizer_set_send_fec(p, &fec); }},
      {"enable_send_fec", 'W', [&] { return packetizer_enable_send_fec(p, TRUE); }},
      {"enable_recv_fec", 'W', [&] { return packetizer_enable_recv_fec(p, TRUE); }},
      {"get_send_receivers", 'R', [&] { return count = 4, packetizer_get_send_receivers(p, &count, sr); }},
      {"get_send_fec_state", 'R', [&] { return packetizer_get_send_fec_state(p, &sfs); }},
      {"get_send_nack_state", 'R', [&] { return packetizer_get_send_nack_state(p, &nack); }},
      {"get_recv_fec_state", 'R', [&] { return packetizer_get_recv_fec_state(p, &rfs); }},
      {"enable_send_bwe", 'W', [&] { return packetizer_enable_send_bwe(p, &bwe); }},
      {"enable_recv_bwe", 'W', [&] { return packetizer_enable_recv_bwe(p, &bwe); }},
      {"set_send_bwe_bitrate", 'W', [&] { return packetizer_set_send_bwe_bitrate(p, 1000); }},
      {"get_send_bwe_status", 'R', [&] { return count = 2, packetizer_get_send_bwe_status(p, &count, bwr); }},
      {"set_keyframe_request_type", 'W', [&] { return packetizer_set_keyframe_request_type(p, 2); }},
      {"process_send_timers", 'W', [&] { return packetizer_process_send_timers(p, 5000); }},
      {"request_keyframe", 'R', [&] { return packetizer_request_keyframe(p); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.op);
    // Counts from earlier rows are dropped, so the expected 1 belongs to this row alone and an
    // operation that lands in the wrong slot is noticed.
    probe->calls.clear();
    probe->result[row.op] = 0;
    // The clock moves twice per row: the first row is called at 6000 and 11000 ms, the second at
    // 16000 and 21000 ms. Without the steps a rate-limited operation such as a key-frame request
    // could be held back before it reaches its slot.
    clock.SetMs(now_ms += 5000);  // past every rate limit
    EXPECT_EQ(row.call(), 0);
    EXPECT_EQ(probe->calls[row.op], 1);
    // The probe notes the mode from inside the slot, so this shows that the lock is held during
    // the call and not merely taken at some point around it.
    EXPECT_EQ(probe->mode[row.op], row.mode);
    // The slot's own result comes back unchanged.
    probe->result[row.op] = 7;
    clock.SetMs(now_ms += 5000);
    EXPECT_EQ(row.call(), 7);
    // The scripted 7 is removed so that it cannot leak into later calls on the same probe.
    probe->result.erase(row.op);
  }
  probe->calls.clear();
  // The dump is checked outside the table, since there is no result to compare, only the call and
  // its shared lock mode.
  packetizer_dump(p);
  EXPECT_EQ(probe->calls["dump"], 1);
  EXPECT_EQ(probe->mode["dump"], 'R');
  // After all the calls the lock must be free. An operation that returned without unlocking would
  // show up here.
  EXPECT_EQ(pktz_util::HeldMode(p->lock), '-');
}

// A missing slot must not be called through. The front end answers for it with 0, where doing
// nothing counts as success, or with -6, where the caller has to learn that the operation is not
// supported. The choice is made per operation, not per getter or setter: get_send_receivers gives
// -6 while get_sourceid gives 0.
TEST_F(PktzForward, EmptySlotsGiveTheirResults) {
  pktz_util::Ins ins = Make(pktz_util::kKindBare);
  ASSERT_NE(ins, nullptr);
  mnet_packetizer_t* p = ins.get();
  mnettest::LogCapture log("pktz_empty");
  zurtest::TelnetCapture telnet;
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);  // traces go to the platform print
  char buf[8] = "xyz";
  s32 len = 8;
  u32 a = 1, b = 1;
  mnet_alfec_param_t fec{};
  mnet_pkt_bwe_cfg_t bwe{};
  mnet_bwe_receiver_t bwr[1]{};
  u32 count = 5;
  mnet_pkt_rtx_cfg_t rtx{nullptr, 0, 0};
  struct Row {
    const char* name;
    s32 expect;
    std::function<s32()> call;
  };
  const std::vector<Row> rows = {
      {"start_send", 0, [&] { return packetizer_start_send(p); }},
      {"set_sourceid", -6, [&] { return packetizer_set_sourceid(p, buf, 3); }},
      {"get_sourceid", 0, [&] { return packetizer_get_sourceid(p, buf, &len); }},
      {"set_send_ptype", -6, [&] { return packetizer_set_send_ptype(p, 96, 0); }},
      {"get_send_ptype", 0, [&] { return packetizer_get_send_ptype(p, &a, &b); }},
      {"set_rtx", -6, [&] { return packetizer_set_rtx(p, &rtx); }},
      {"get_rtx", 0, [&] { return packetizer_get_rtx(p, &rtx); }},
      {"set_avsync_id", -6, [&] { return packetizer_set_avsync_id(p, buf, 3); }},
      {"set_send_fec", -6, [&] { return packetizer_set_send_fec(p, &fec); }},
      {"enable_send_fec", 0, [&] { return packetizer_enable_send_fec(p, TRUE); }},
      {"get_send_receivers", -6, [&] { return packetizer_get_send_receivers(p, &count, nullptr); }},
      {"enable_send_bwe", -6, [&] { return packetizer_enable_send_bwe(p, &bwe); }},
      {"set_send_bwe_bitrate", -6, [&] { return packetizer_set_send_bwe_bitrate(p, 10); }},
      {"request_keyframe", 0, [&] { return packetizer_request_keyframe(p); }},
      {"process_send_timers", 0, [&] { return packetizer_process_send_timers(p, 5000); }},
  };
  // The row name is streamed into the message, because one loop serves all the rows and a failure
  // would otherwise not say which operation it was.
  for (const Row& row : rows) EXPECT_EQ(row.call(), row.expect) << row.name;
  // No bandwidth status without a slot: count 0, -2.
  count = 5;
  // The count has to be cleared along with the error: it went in as 5 while bwr has room for one
  // entry, and a caller that trusted the old count would read entries nobody wrote.
  EXPECT_EQ(packetizer_get_send_bwe_status(p, &count, bwr), -2);
  EXPECT_EQ(count, 0u);
  // The remote avsync id without a slot is the empty text.
  len = 8;
  EXPECT_EQ(packetizer_get_remote_avsync_id(p, buf, &len), 0);
  // len went in as the capacity 8 and comes out as the text length 0. buf held "xyz" before, so
  // the terminator checked next must have been written by the call.
  EXPECT_EQ(len, 0);
  EXPECT_EQ(buf[0], '\0');
  // Excepted codes leave no trace; the others do.
  const std::string text = telnet.Take();
  // These three return the same -6 as set_send_ptype, which is traced. Which codes stay quiet is
  // therefore decided in each function, not by the code alone.
  EXPECT_EQ(text.find("packetizer_set_send_fec"), std::string::npos);
  EXPECT_EQ(text.find("packetizer_get_send_receivers"), std::string::npos);
  EXPECT_EQ(text.find("packetizer_set_send_bwe_bitrate"), std::string::npos);
  // The trace carries the whole signature, so a change to the function's parameter types also
  // changes the text expected here.
  EXPECT_NE(text.find("[ERRORTR] s32 packetizer_set_send_ptype(mnet_packetizer_t*, u32, u32)"), std::string::npos);
  EXPECT_NE(text.find("packetizer_get_send_bwe_status"), std::string::npos);
}

TEST_F(PktzForward, ArgumentChecksFailWithoutCallingTheSlot) {
  pktz_util::Ins ins = Make(pktz_util::kKindProbe);
  ASSERT_NE(ins, nullptr);
  mnet_packetizer_t* p = ins.get();
  mnettest::LogCapture log("pktz_args");
  zurtest::TelnetCapture telnet;
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);  // traces go to the platform print
  char buf[4] = {};
  // A getter with a capacity of 0 is refused, even when the buffer pointer itself is valid.
  s32 zero = 0;
  u32 a = 0;
  EXPECT_EQ(packetizer_recv(p, nullptr, 0), -3);
  EXPECT_EQ(packetizer_app_send(p, nullptr, 0), -3);
  EXPECT_EQ(packetizer_set_sourceid(p, nullptr, 4), -3);
  // Length 0 is an error for the source id even with a valid buffer, unlike the avsync id further
  // down, where a null pointer with length 0 passes.
  EXPECT_EQ(packetizer_set_sourceid(p, buf, 0), -3);
  EXPECT_EQ(packetizer_get_sourceid(p, buf, &zero), -3);
  EXPECT_EQ(packetizer_get_send_ptype(p, &a, nullptr), -3);
  EXPECT_EQ(packetizer_set_rtx(p, nullptr), -3);
  EXPECT_EQ(packetizer_set_avsync_id(p, nullptr, 4), -3);
  EXPECT_EQ(packetizer_get_remote_avsync_id(p, nullptr, &zero), -3);
  EXPECT_EQ(packetizer_set_send_fec(p, nullptr), -3);
  EXPECT_EQ(packetizer_enable_send_bwe(p, nullptr), -3);
  EXPECT_EQ(packetizer_set_send_csrcset(p, nullptr), -3);
  EXPECT_EQ(packetizer_start_send(nullptr), -3);
  // This check has to stand before the accepted call below, which is free to reach the probe. Up
  // to here each call must have been turned away by its argument check.
  EXPECT_TRUE(ProbeOf(p)->calls.empty());
  // A null avsync id with length 0 is accepted.
  EXPECT_EQ(packetizer_set_avsync_id(p, nullptr, 0), 0);
  // The two bitstream version functions answer 0 for a null instance, where packetizer_start_send
  // answers -3.
  EXPECT_EQ(packetizer_get_bitstream_ver(nullptr), 0);
  EXPECT_EQ(packetizer_set_bitstream_ver(nullptr, 3, nullptr), 0);
  // Null packets on the receive path and the set-only copies are not traced.
  const std::string text = telnet.Take();
  EXPECT_EQ(text.find("packetizer_recv"), std::string::npos);
  EXPECT_EQ(text.find("packetizer_set_send_csrcset"), std::string::npos);
  EXPECT_NE(text.find("packetizer_app_send"), std::string::npos);
}

TEST_F(PktzForward, TraceOnlyNegativeCodesWithBit30) {
  pktz_util::Ins ins = Make(pktz_util::kKindProbe);
  ASSERT_NE(ins, nullptr);
  mnet_packetizer_t* p = ins.get();
  mnettest::LogCapture log("pktz_trace");
  zurtest::TelnetCapture telnet;
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);  // traces go to the platform print
  struct Row {
    s32 code;
    bool traced;
  };
  // A code is traced when it is negative and bit 30 is set. -1 is 0xFFFFFFFF and -14 is
  // 0xFFFFFFF2, which both qualify; 0x3FFFFFFF is large but positive and has bit 30 clear, so it
  // passes silently like 0 and 1.
  const Row rows[] = {{1, false}, {0x3FFFFFFF, false}, {-1, true}, {-14, true}, {0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    ProbeOf(p)->result["stop_send"] = row.code;
    EXPECT_EQ(packetizer_stop_send(p), row.code);
    // Take also empties the capture. The row with code 0 comes after -14 and would otherwise find
    // that row's trace.
    const std::string text = telnet.Take();
    // The search result is turned into a bool first and then compared with the expectation, so one
    // line covers both the traced and the quiet rows.
    EXPECT_EQ(text.find("[ERRORTR] s32 packetizer_stop_send(mnet_packetizer_t*)") != std::string::npos, row.traced)
        << text;
    if (row.traced) EXPECT_NE(text.find("ret=" + std::to_string(row.code)), std::string::npos);
  }
  // -2 and -7 from the send path stay quiet; -2 from the source id getter too.
  for (s32 code : {-2, -7}) {
    ProbeOf(p)->result["app_send"] = code;
    mnsec_util::Pkt pkt = mnsec_util::MakePkt(mnsec_util::Rtp(1, 2, 3, 4));
    EXPECT_EQ(packetizer_app_send(p, pkt.get(), 0), code);
  }
  ProbeOf(p)->result["get_sourceid"] = -2;
  char buf[4];
  s32 len = 4;
  EXPECT_EQ(packetizer_get_sourceid(p, buf, &len), -2);
  // Nothing was taken since the loop over the rows ended, so this one check covers both app_send
  // calls and the source id getter.
  EXPECT_EQ(telnet.Take().find("[ERRORTR]"), std::string::npos);
  // While the switch is off nothing is traced.
  mnet_log_set_errortr(FALSE);
  // The same function with the same -1 was traced in the loop above, so silence here can only come
  // from the switch.
  ProbeOf(p)->result["stop_send"] = -1;
  EXPECT_EQ(packetizer_stop_send(p), -1);
  // The switch takes no instance and so outlives this test; it is turned on again so that later
  // tests still get their traces.
  mnet_log_set_errortr(TRUE);
  EXPECT_EQ(telnet.Take().find("[ERRORTR]"), std::string::npos);
}

// Both directions share the one running flag: start_send sets it and stop_recv clears it. A slot
// that fails leaves the flag at its former value, FALSE after the failed start and TRUE after the
// failed stop.
TEST_F(PktzForward, StartAndStopMoveRunningOnlyOnSuccess) {
  pktz_util::Ins ins = Make(pktz_util::kKindProbe);
  ASSERT_NE(ins, nullptr);
  mnet_packetizer_t* p = ins.get();
  mnettest::LogCapture log("pktz_running");
  zurtest::TelnetCapture telnet;
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);  // traces go to the platform print
  ProbeOf(p)->result["start_send"] = -1;
  EXPECT_EQ(packetizer_start_send(p), -1);
  EXPECT_EQ(p->running, FALSE);
  ProbeOf(p)->result["start_send"] = 0;
  EXPECT_EQ(packetizer_start_send(p), 0);
  EXPECT_EQ(p->running, TRUE);
  ProbeOf(p)->result["stop_recv"] = -1;
  EXPECT_EQ(packetizer_stop_recv(p), -1);
  EXPECT_EQ(p->running, TRUE);
  ProbeOf(p)->result["stop_recv"] = 0;
  EXPECT_EQ(packetizer_stop_recv(p), 0);
  EXPECT_EQ(p->running, FALSE);
}

// A reset clears the direction's key-frame counters whatever the
// implementation answers; a failed one keeps the statistics, a successful one
// clears them too.
TEST_F(PktzForward, ResetsClearKeyFrameCountersAlwaysAndStatisticsOnSuccess) {
  pktz_util::Ins ins = Make(pktz_util::kKindProbe);
  ASSERT_NE(ins, nullptr);
  mnet_packetizer_t* p = ins.get();
  mnettest::LogCapture log("pktz_reset");
  zurtest::TelnetCapture telnet;
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);  // traces go to the platform print
  // Every field gets a nonzero value, so a 0 seen later must come from the reset. The send side
  // owns the kf_rsp counters, the send statistics, reserved_word and min_rtt; the receive side
  // owns the kf_req counters, the receive statistics and app_time.
  auto fill = [&] {
    p->cfg.kf_rsp_total = 4;
    p->cfg.kf_rsp_ratelimit = 3;
    p->cfg.kf_req_total = 6;
    p->cfg.kf_req_ratelimit = 2;
    p->send_data_statis.count = 10;
    p->send_fb_statis.bytes = 11;
    p->recv_data_statis.count = 12;
    p->recv_fb_statis.lost = 13;
    p->cfg.reserved_word = 9;
    p->cfg.min_rtt = 8;
    p->cfg.app_time = 7;
  };
  fill();
  ProbeOf(p)->result["reset_send"] = -1;
  EXPECT_EQ(packetizer_reset_send(p), -1);
  EXPECT_EQ(p->cfg.kf_rsp_total, 0u);
  EXPECT_EQ(p->cfg.kf_rsp_ratelimit, 0u);
  EXPECT_EQ(p->send_data_statis.count, 10u);
  EXPECT_EQ(p->send_fb_statis.bytes, 11u);
  EXPECT_EQ(p->cfg.reserved_word, 9u);
  EXPECT_EQ(p->cfg.min_rtt, 8);
  // The receive side is untouched by a send reset.
  EXPECT_EQ(p->cfg.kf_req_total, 6u);
  EXPECT_EQ(p->cfg.kf_req_ratelimit, 2u);
  // The failed reset has already zeroed the kf_rsp counters. Without filling again, the checks
  // after the successful reset would pass even if it cleared nothing.
  fill();
  ProbeOf(p)->result["reset_send"] = 0;
  EXPECT_EQ(packetizer_reset_send(p), 0);
  EXPECT_EQ(p->cfg.kf_rsp_total, 0u);
  EXPECT_EQ(p->cfg.kf_rsp_ratelimit, 0u);
  EXPECT_EQ(p->send_data_statis.count, 0u);
  EXPECT_EQ(p->send_fb_statis.bytes, 0u);
  EXPECT_EQ(p->cfg.reserved_word, 0u);
  EXPECT_EQ(p->cfg.min_rtt, 0);
  // The receive side is untouched by a send reset.
  EXPECT_EQ(p->cfg.kf_req_total, 6u);
  EXPECT_EQ(p->recv_data_statis.count, 12u);

  // Filling again also brings kf_rsp_total back to 4, which the receive reset must then leave
  // alone.
  fill();
  ProbeOf(p)->result["reset_recv"] = -1;
  EXPECT_EQ(packetizer_reset_recv(p), -1);
  EXPECT_EQ(p->cfg.kf_req_total, 0u);
  EXPECT_EQ(p->cfg.kf_req_ratelimit, 0u);
  EXPECT_EQ(p->recv_data_statis.count, 12u);
  EXPECT_EQ(p->recv_fb_statis.lost, 13);
  EXPECT_EQ(p->cfg.app_time, 7u);
  EXPECT_EQ(p->cfg.kf_rsp_total, 4u);  // a receive reset leaves the send side
  fill();
  ProbeOf(p)->result["reset_recv"] = 0;
  EXPECT_EQ(packetizer_reset_recv(p), 0);
  EXPECT_EQ(p->cfg.kf_req_total, 0u);
  EXPECT_EQ(p->cfg.kf_req_ratelimit, 0u);
  EXPECT_EQ(p->recv_data_statis.count, 0u);
  EXPECT_EQ(p->recv_fb_statis.lost, 0);
  EXPECT_EQ(p->cfg.app_time, 0u);
}

TEST_F(PktzForward, StoresMadeAroundTheCall) {
  pktz_util::Ins ins = Make(pktz_util::kKindProbe);
  ASSERT_NE(ins, nullptr);
  mnet_packetizer_t* p = ins.get();
  mnettest::LogCapture log("pktz_stores");
  zurtest::TelnetCapture telnet;
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);  // traces go to the platform print
  // Stored before the call, kept when it fails.
  ProbeOf(p)->result["enable_send_fec"] = -1;
  EXPECT_EQ(packetizer_enable_send_fec(p, TRUE), -1);
  EXPECT_EQ(p->cfg.fec_enable, TRUE);
  mnet_rtp_ext_set ext{{1, 2, 3}, {4, 5, 6}, 3};
  ProbeOf(p)->result["set_rtp_ext_id"] = -1;
  EXPECT_EQ(packetizer_set_rtp_ext_id(p, &ext), -1);
  mnet_rtp_ext_set back{};
  // The set is read back although the slot answered -1, so the front end had stored its own copy.
  // Index 2 is the last used entry, 6, which shows that the ids were copied to the end.
  EXPECT_EQ(packetizer_get_rtp_ext_id(p, &back), 0);
  EXPECT_EQ(back.id[2], 6);
  EXPECT_EQ(back.count, 3);
  ProbeOf(p)->result["set_rtcp_status"] = -1;
  EXPECT_EQ(packetizer_set_rtcp_status(p, 3), -1);
  // The failed call still leaves 3 in the config. The same value is expected again in the whole
  // copy at the end of this test.
  EXPECT_EQ(p->cfg.rtcp_status, 3);
  ProbeOf(p)->result["set_send_bwe_bitrate"] = -1;
  EXPECT_EQ(packetizer_set_send_bwe_bitrate(p, 777), -1);
  EXPECT_EQ(p->cfg.bwe_bitrate, 777u);
  int ctx = 0;
  mnet_pkt_bwe_cfg_t bwe{0, 1, 900, 100, 300, 0, 50, &ctx, nullptr};
  EXPECT_EQ(packetizer_enable_send_bwe(p, &bwe), 0);
  EXPECT_EQ(p->cfg.bwe_send, 1u);
  EXPECT_EQ(p->cfg.bwe_max, 900u);
  EXPECT_EQ(p->cfg.bwe_min, 100u);
  EXPECT_EQ(p->cfg.bwe_start, 300u);
  EXPECT_EQ(p->cfg.bwe_share, 50u);
  // Only the address is kept and compared; the context is handed on as an opaque pointer.
  EXPECT_EQ(p->cfg.bwe_cbctx, &ctx);
  // The receive call writes the same config fields as the send call, so bwe_send drops from 1 to
  // 0. bwe_max stays 900 because the record still carries that value.
  bwe.enable = 0;
  EXPECT_EQ(packetizer_enable_recv_bwe(p, &bwe), 0);
  EXPECT_EQ(p->cfg.bwe_send, 0u);
  EXPECT_EQ(p->cfg.bwe_enable, 0u);
  EXPECT_EQ(p->cfg.bwe_max, 900u);
  // The set-only records.
  mnet_csrc_set_t cs{2, {0x11, 0x22}};
  EXPECT_EQ(packetizer_set_send_csrcset(p, &cs), 0);
  EXPECT_EQ(p->cfg.csrc.num, 2);
  EXPECT_EQ(p->cfg.csrc.csrc[1], 0x22u);
  EXPECT_EQ(packetizer_enable_strip_rtp_ex(p, TRUE), 0);
  EXPECT_EQ(p->cfg.strip, TRUE);
  EXPECT_EQ(packetizer_set_simulate_recv_fec_error_status(p, 3), 0);
  EXPECT_EQ(p->cfg.simulate_fec_error, 3u);
  // The getter hands out the config as one structure, so values stored by quite different setters,
  // even one whose slot failed, appear together in it.
  packetizer_cfg_t whole{};
  EXPECT_EQ(packetizer_get_recv_statis(p, &whole), 0);
  EXPECT_EQ(whole.simulate_fec_error, 3u);
  EXPECT_EQ(whole.rtcp_status, 3);
}

TEST_F(PktzForward, RemotePayloadTypeMap) {
  pktz_util::Ins ins = Make(pktz_util::kKindProbe);
  ASSERT_NE(ins, nullptr);
  mnet_packetizer_t* p = ins.get();
  mnet_map_set_t set{};
  set.num = 4;
  // Each pair is the local type followed by the remote type. 97 to 120 and 106 to 107 are real
  // mappings, 96 to 96 needs none, and 200 lies outside the 7-bit range that indexes ptmap.
  const u8 pairs[4][2] = {{97, 120}, {96, 96}, {200, 5}, {106, 107}};
  std::memcpy(set.map, pairs, sizeof(pairs));
  p->cfg.ptmap[50] = 1;  // reset by the next set
  EXPECT_EQ(packetizer_set_send_remote_ptset(p, &set), 0);
  // The remote type comes from the first pair, 120, and not from the last one that was mapped,
  // 107.
  EXPECT_EQ(p->cfg.remote_ptype, 120u);
  EXPECT_EQ(p->cfg.ptmap[97], 120);
  EXPECT_EQ(p->cfg.ptmap[96], 255);  // same type on both sides: not mapped
  EXPECT_EQ(p->cfg.ptmap[106], 107);
  // Each set starts from a map filled with 255, so entries of an earlier set, like the 1 planted
  // at 50, do not survive.
  EXPECT_EQ(p->cfg.ptmap[50], 255);
  int mapped = 0;
  // Each comparison adds 0 or 1, so the sum counts the entries that differ from 255. Local types
  // 97 and 106 make 2; a stray write from another pair would raise it.
  for (u8 v : p->cfg.ptmap) mapped += v != 255;
  EXPECT_EQ(mapped, 2);  // the pair with local type 200 changed nothing
  // A count beyond the record's room reads no further than the record.
  set.num = 255;
  EXPECT_EQ(packetizer_set_send_remote_ptset(p, &set), 0);
}

TEST_F(PktzForward, ReceiveWithoutSlotGoesUpstream) {
  pktz_util::Ins ins = Make(pktz_util::kKindBare);
  ASSERT_NE(ins, nullptr);
  mnet_packetizer_t* p = ins.get();
  mnsec_util::Pkt pkt = mnsec_util::MakePkt({});
  ASSERT_NE(pkt, nullptr);
  const u8 bytes[] = {0x80, 96, 0, 1};
  // The payload starts 8 bytes into the buffer, so a receive path that used the start of the
  // buffer instead of the view's pointer would fail the address check at the end.
  std::memcpy(pkt->data + 8, bytes, sizeof(bytes));
  pkt->nadp.data = pkt->data + 8;
  pkt->nadp.datalen = 4;
  pkt->nadp.layer_ts = 123456;
  EXPECT_EQ(packetizer_recv(p, pkt.get(), 0), -2);  // neither slot nor callback
  struct Seen {
    int calls = 0;
    u32 flags = 0;
    s32 len = 0;
    u64 ts = 0;
    const u8* data = nullptr;
  } seen;
  // The lambda captures nothing, so that it converts to a plain function pointer. Its state
  // travels through the ctx argument registered with it.
  auto up = [](void* ctx, mnet_pkt_t* pk, s32 flags) -> s32 {
    auto* s = static_cast<Seen*>(ctx);
    ++s->calls;
    s->flags = static_cast<u32>(flags);
    // The callback looks at the pktz view although only the nadp view was filled in. It sees 4
    // bytes only if the receive path carried the view over before calling upstream.
    s->len = pk->pktz.datalen;
    s->ts = pk->pktz.layer_ts;
    s->data = pk->pktz.data;
    return 5;
  };
  EXPECT_EQ(packetizer_set_recvto_cb(p, up, &seen), 0);
  // The 5 is the callback's own return value, passed back to the caller unchanged, just like a
  // slot's result.
  EXPECT_EQ(packetizer_recv(p, pkt.get(), 9), 5);
  // One call and not two: the earlier receive came before the callback was set and ended in -2.
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.flags, 9u);
  EXPECT_EQ(seen.len, 4);
  // On receive the timestamp is the one that came with the packet, while the send path stamps the
  // packet from the clock.
  EXPECT_EQ(seen.ts, 123456u);
  // The pointer is the same, so the view was handed over without copying the payload.
  EXPECT_EQ(seen.data, pkt->data + 8);
}

TEST_F(PktzForward, SendTakesTheMediaViewAndTheClock) {
  pktz_util::DrivenClock clock(777000);
  pktz_util::Ins ins = Make(pktz_util::kKindProbe);
  ASSERT_NE(ins, nullptr);
  mnsec_util::Pkt pkt = mnsec_util::MakePkt({});
  // Only the media view is filled. The send path must copy pointer and length into the pktz view,
  // and the odd offset of 20 shows that it does not fall back to the start of the buffer.
  pkt->media.data = pkt->data + 20;
  pkt->media.datalen = 30;
  EXPECT_EQ(packetizer_app_send(ins.get(), pkt.get(), 2), 0);
  EXPECT_EQ(pkt->pktz.data, pkt->data + 20);
  EXPECT_EQ(pkt->pktz.datalen, 30);
  EXPECT_EQ(pkt->pktz.layer_ts, 777000u);
}


// The data path reads while configuration writes, from two threads.
TEST_F(PktzForward, ReadersAndWritersShareTheInstance) {
  pktz_util::Ins ins = Make(pktz_util::kKindProbe);
  ASSERT_NE(ins, nullptr);
  mnet_packetizer_t* p = ins.get();
  mnsec_util::Pkt pkt = mnsec_util::MakePkt(mnsec_util::Rtp(1, 2, 3, 10));
  // Failures are counted and not asserted inside the threads. The counter is atomic because both
  // threads may raise it.
  std::atomic<int> bad{0};
  std::thread reader([&] {
    for (int i = 0; i < 2000; ++i)
      if (packetizer_recv(p, pkt.get(), 0) != 0) ++bad;
  });
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i)
      if (packetizer_set_send_ptype(p, 96, 13) != 0 || packetizer_enable_strip_rtp_ex(p, i & 1) != 0) ++bad;
  });
  // Both threads are joined before the probe is read, so the checks below race with nobody. A
  // std::thread destroyed while still joinable would also end the whole process.
  reader.join();
  writer.join();
  EXPECT_EQ(bad.load(), 0);
  // Exactly 2000 on each side means that every call got through to its slot, with none dropped
  // while the other thread held the lock.
  EXPECT_EQ(ProbeOf(p)->calls["recv"], 2000);
  EXPECT_EQ(ProbeOf(p)->calls["set_send_ptype"], 2000);
  EXPECT_EQ(ProbeOf(p)->mode["recv"], 'R');
}

}  // namespace pktz_frontend_test
