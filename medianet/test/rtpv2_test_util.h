#pragma once
// Support of the webrtc_rtp tests: the real engine glue and packetizer
// front end started for each test, entries with packet pools that own the
// packetizers made through the front end, what the packetizer sends
// captured from its send callback, and hand-made RTCP from remote peers.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "kit/trace.h"
#include "mnet_engine/mnet_vie.h"
#include "mnet_engine/mnet_voe.h"
#include "mnet_log_capture_fixture.h"
#include "mneng_test_util.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "rtcpfmt_bytes.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"

namespace rtpv2_test_util {

using Bytes = std::vector<u8>;

// What a packetizer handed to its send callback.
struct Sent {
  std::mutex mutex;
  std::vector<Bytes> packets;
  std::vector<u32> flags;

  static s32 Callback(void* ctx, mnet_pkt_t* pkt, s32 flags) {
    Sent* self = static_cast<Sent*>(ctx);
    std::lock_guard<std::mutex> hold(self->mutex);
    self->packets.emplace_back(pkt->pktz.data, pkt->pktz.data + pkt->pktz.datalen);
    self->flags.push_back(static_cast<u32>(flags));
    return pkt->pktz.datalen;
  }
  std::vector<Bytes> Take() {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<Bytes> out;
    out.swap(packets);
    flags.clear();
    return out;
  }
};

// One entry with its pools, owning the packetizers made for it.
struct Entry {
  mnet_entry_t rec{};
  mnet_mem_pool_t send_pool{};
  mnet_mem_pool_t recv_pool{};
  Sent sent;

  explicit Entry(s32 handle) {
    mnet_entry_init_record(&rec);
    rec.handle = handle;
    EXPECT_EQ(MNET_OK, mnet_init_pkt_pool(&send_pool, 64));
    EXPECT_EQ(MNET_OK, mnet_init_pkt_pool(&recv_pool, 64));
    rec.send_pkt_pool = &send_pool;
    rec.recv_pkt_pool = &recv_pool;
  }
  ~Entry() {
    mnet_destroy_pkt_pool(&send_pool);
    mnet_destroy_pkt_pool(&recv_pool);
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
};

// The packetizer front end and engine glue, started per test; every
// packetizer made through Make is destroyed at the end.
class Rtpv2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, webrtc_wrapper_init());
    ASSERT_EQ(0, mnet_init_packetizer());
  }
  void TearDown() override {
    for (auto& p : made_) EXPECT_EQ(0, packetizer_destroy_instance(p.first));
    made_.clear();
    entries_.clear();
    EXPECT_EQ(0, webrtc_wrapper_fini());
  }

  // A packetizer of the front end for an entry of `handle`.
  mnet_packetizer_t* Make(s32 handle, u32 pt, bool send, u32 version = 14) {
    mnet_packetizer_cfg_t cfg{pt, 1, version, handle, send ? TRUE : FALSE};
    mnet_packetizer_t* pk = packetizer_create_instance(&cfg);
    if (pk == nullptr) return nullptr;
    entries_.push_back(std::make_unique<Entry>(handle));
    Entry* e = entries_.back().get();
    pk->owner = &e->rec;
    if (send)
      e->rec.send_packetizer = pk;
    else
      e->rec.recv_packetizer = pk;
    packetizer_set_sendto_cb(pk, &Sent::Callback, &e->sent);
    made_.emplace_back(pk, e);
    return pk;
  }
  Entry* EntryOf(mnet_packetizer_t* pk) {
    for (auto& p : made_)
      if (p.first == pk) return p.second;
    return nullptr;
  }
  static webrtc_rtp_ins* Ins(mnet_packetizer_t* pk) { return static_cast<webrtc_rtp_ins*>(pk->impl); }

  mnettest::LogCapture log_{"rtpv2"};
  mneng_test_util::TraceRecorder trace_{webrtc::kTraceDefaultLevelFilter};
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<std::pair<mnet_packetizer_t*, Entry*>> made_;
};

// A receiver report from `reporter` about `media_ssrc` with a fraction lost,
// optionally followed by the reporter's capability ("quor", subtype 29) and
// endpoint id ("epid", subtype 31) APP packets.
inline Bytes ReceiverReport(u32 reporter, u32 media_ssrc, u8 fraction_lost, u64 capability = 0, u64 epid = 0) {
  rtcpfmt_bytes::Bytes b;
  b.Begin(1, 201).U32(reporter);
  b.U32(media_ssrc).U8(fraction_lost).U24(0).U32(0).U32(0).U32(0).U32(0);
  b.End();
  if (capability != 0) {
    b.Begin(29, 204).U32(reporter).Str("quor").U32(static_cast<u32>(capability >> 32)).U32(static_cast<u32>(capability));
    b.End();
  }
  if (epid != 0) {
    b.Begin(31, 204).U32(reporter).Str("epid").U32(static_cast<u32>(epid >> 32)).U32(static_cast<u32>(epid));
    b.End();
  }
  return b.v;
}

// A sender report of `ssrc` followed by an SDES with its CNAME.
inline Bytes SenderReportWithCname(u32 ssrc, const std::string& cname) {
  rtcpfmt_bytes::Bytes b;
  b.Begin(0, 200).U32(ssrc).U32(0xE0000000u).U32(0).U32(1000).U32(1).U32(100);
  b.End();
  b.SdesCname(ssrc, cname);
  return b.v;
}

}  // namespace rtpv2_test_util
