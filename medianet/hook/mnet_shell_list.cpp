// The listing commands of the debug shell: statistics lines (pbinfos,
// pbinfo), the socket list (printsock), the layer statistics (mncs_stat),
// the entry detail (mncs), the entry list (mncl) and the library dump
// (mndg).

#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/mnet_log.h"
#include "common/mnet_slab.h"
#include "core/mnet_api.h"
#include "core/mnet_policy.h"
#include "core/mnet_task.h"
#include "hook/mnet_hook.h"
#include "hook/mnet_shell.h"
#include "hook/mnet_shell_internal.h"
#include "qoe/mnet_qoe.h"
#include "source/adapter/mnet_aqos.h"
#include "source/adapter/mnet_nadp.h"
#include "source/common/mnet_print.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/mnet_pktz_debug.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"
#include "source/packetizer/rtpv2/webrtc_rtp_check.h"
#include "source/transport/mnet_transport.h"

namespace mnet_shell_list {

namespace shw = mnet_shell_walk;

constexpr s32 kMaxRemotes = 8;
constexpr u32 kMaxReceivers = 1024;

// ---- addresses ----
void PrintSockAddr(const mnet_netaddr_t& a) {
  if (a.type == MNET_NETADDR_IPV4) {
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(&a.addr);
    const u8* b = reinterpret_cast<const u8*>(&in->sin_addr);
    mnet_printf("%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    if (b[0] == 0) mnet_printf("\t");
  } else if (a.type == MNET_NETADDR_IPV6) {
    const sockaddr_in6* in6 = reinterpret_cast<const sockaddr_in6*>(&a.addr);
    const u8* b = in6->sin6_addr.s6_addr;
    for (int i = 0; i < 16; i += 2) mnet_printf("%s%02x%02x", i == 0 ? "" : ":", b[i], b[i + 1]);
  }
}

s32 PortOf(const mnet_netaddr_t& a) {
  if (a.type == MNET_NETADDR_IPV4) return ntohs(reinterpret_cast<const sockaddr_in*>(&a.addr)->sin_port);
  if (a.type == MNET_NETADDR_IPV6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&a.addr)->sin6_port);
  return 0;
}

// One "addr info" block of mncs: the local address and the remotes.
void AddrBlock(const char* title, MNET_HANDLE h, s32 type, bool recv) {
  mnet_netaddr_t local{};
  mnet_netaddr_t remotes[kMaxRemotes] = {};
  s32 count = kMaxRemotes;
  const s32 rc = recv ? mnet_get_recv_addr(h, type, &local, remotes, &count)
                      : mnet_get_send_addr(h, type, &local, remotes, &count);
  if (rc != 0) return;
  mnet_printf("%s", title);
  mnet_printf("    local_addr: ");
  mnet_print_netaddr(&local);
  mnet_printf("    %d send remote addr: \n", count);
  for (s32 i = 0; i < count && i < kMaxRemotes; ++i) {
    mnet_printf("    ----- address %d -------\n", i);
    mnet_print_netaddr(&remotes[i]);
  }
}

// ---- sockets ----
void SocketLine(MNET_HANDLE h, mnet_netchannel_t* ch) {
  if (ch == nullptr) return;
  mnet_transport_t* t = mnet_core_channel_of(ch)->transport;
  if (t == nullptr) return;
  mnet_os_rwlock_rdlock(t->lock);
  int snd = 0;
  int rcv = 0;
  socklen_t len = sizeof(int);
  if (t->socket >= 0) {
    getsockopt(t->socket, SOL_SOCKET, SO_SNDBUF, &snd, &len);
    len = sizeof(int);
    getsockopt(t->socket, SOL_SOCKET, SO_RCVBUF, &rcv, &len);
  }
  mnet_printf("%d\t%d\t", h, t->socket);
  PrintSockAddr(ch->addr.local);
  // A local address asked with port 0 got its port from the kernel: the
  // transport knows it.
  const s32 port = PortOf(ch->addr.local);
  mnet_printf("\t%d", port != 0 ? port : static_cast<s32>(t->port));
  mnet_printf("\t%d\t\t%d\n", snd, rcv);
  mnet_os_rwlock_unlock(t->lock);
}

void SocketList(bool send) {
  mnet_printf("HANDLE\tSOCKET\tLocalIP\t\tPORT\tSndBufSize\tRcvBufSize\n");
  shw::Each(0, [send](MNET_HANDLE h, mnet_entry_t* e) {
    if (send ? !shw::IsSend(e) : !shw::IsRecv(e)) return;
    if (send && shw::IsRecv(e) && !shw::IsSend(e)) return;
    mnet_entry_rdlock(e);
    SocketLine(h, send ? e->send_rtp_channel : e->recv_rtp_channel);
    SocketLine(h, send ? e->send_rtcp_channel : e->recv_rtcp_channel);
    mnet_entry_unlock(e);
  });
}

// ---- statistics ----

void ConfMode(MNET_HANDLE h) {
  s32 cloud = 0, call = 0, buffer = 0, burst = 0, channel = 0;
  u32 bw = 0;
  if (mnet_get_conf_mode(h, &cloud, &call, &buffer, &burst, &bw, &channel) != 0) return;
  static const char* const kCloud[] = {"", "U", "R", "M", "D"};
  mnet_printf(" conf=%s|%s|%s|%s|%ld|%ubps", cloud >= 1 && cloud <= 4 ? kCloud[cloud] : "",
              call == 1 ? "P" : (call == 2 ? "M" : ""), buffer == 1 ? "S" : (buffer == 2 ? "R" : ""),
              channel == 2 ? "S" : "F", static_cast<long>(burst), bw);
}

struct Totals {
  unsigned long recv_a = 0, recv_v = 0, send_a = 0, send_v = 0, aqos_a = 0, aqos_v = 0;
  unsigned long jb_bytes = 0, pkt_blocks = 0, frame_blocks = 0, nack_capacity = 0;
};

unsigned long Blocks(mnet_mem_pool_t* pool) {
  if (pool == nullptr) return 0;
  const s32 n = mnet_show_memory(pool, 1, 0);
  return n > 0 ? static_cast<unsigned long>(n) : 0;
}

void RecvLine(MNET_HANDLE h, mnet_entry_t* e, const mnet_statistic_t& st, u32 summary, Totals* tot) {
  const bool debug = mnet_shell_debug_mode() != FALSE;
  mnet_network_status_t net{};
  net.flags = 1;
  const bool have_net = _mnet_get_recv_network_status(h, &net) == 0;
  mnet_entry_rdlock(e);
  const BOOL32 fec_on = e->recv_packetizer != nullptr ? e->recv_packetizer->cfg.fec_enable : FALSE;
  mnet_entry_unlock(e);
  s32 fec_state = -1;
  if (fec_on) {
    mnet_recv_fec_status_t fs{};
    if (_mnet_get_recv_fec_state(h, &fs) == 0) fec_state = static_cast<s32>(fs.started);
  }
  mnet_printf("Recv[%d] start=%d type=%d frames=%u packs=%u fecEn=%u fecSt=%d", h, static_cast<int>(shw::Started(e, true)),
              static_cast<int>(shw::MediaType(e, true)), st.recv_frames, st.recv_packets, fec_on ? 1u : 0u,
              fec_state);
  if (debug) {
    const unsigned long pkts = Blocks(e->recv_pkt_pool);
    const unsigned long frames = Blocks(e->recv_frame_pool);
    mnet_printf(" fecMd=%u loss=%u lossFrac=%u%% rtt=%u jbB=%lu jbMs=%lu pktM#=%lu frameM#=%lu", 0u,
                have_net ? net.cum_lost : 0u, have_net ? static_cast<u32>(net.loss) : 0u, have_net ? net.rtt : 0u,
                have_net ? static_cast<unsigned long>(net.jb_bytes) : 0ul,
                have_net ? static_cast<unsigned long>(net.target_delay) : 0ul, pkts, frames);
    tot->jb_bytes += have_net ? net.jb_bytes : 0;
    tot->pkt_blocks += pkts;
    tot->frame_blocks += frames;
  }
  mnet_entry_rdlock(e);
  mnet_sync_cfg_t sync{};
  if (e->recv_media != nullptr) media_get_sync_cfg(e->recv_media, &sync);
  mnet_printf(" syncty=%d grpId=%s", static_cast<int>(sync.type), sync.sync_group_id);
  mnet_printf(" FLAGS=");
  if (e->recv_media != nullptr && e->recv_media->cfg.rtx == 0) mnet_printf("R");
  mnet_entry_unlock(e);
  ConfMode(h);
  mnet_printf("\n");
  if (summary == 1) return;
  if (summary == 2) {
    mnet_printf("qoe info --------------------------------\n");
    mnet_dump_qoe(h);
  }
  char local[64] = "";
  char remote[64] = "";
  s32 llen = sizeof(local);
  s32 rlen = sizeof(remote);
  u32 lssrc = 0;
  u32 rssrc = 0;
  if (mnet_get_recv_sourceid(h, local, &llen) == 0 && llen >= 4) std::memcpy(&lssrc, local, 4);
  if (mnet_get_recv_remote_sourceid(h, remote, &rlen) == 0 && rlen >= 4) std::memcpy(&rssrc, remote, 4);
  mnet_printf("\tssrc: local=0x%x remote=0x%x\n", lssrc, rssrc);
  AddrBlock("\trecv rtp addr:\n", h, MNET_CHANNEL_RECV_RTP, true);
  AddrBlock("\trecv rtcp addr:\n", h, MNET_CHANNEL_RECV_RTCP, true);
  char cname[256] = "";
  s32 clen = sizeof(cname) - 1;
  if (mnet_get_remote_avsync_id(h, cname, &clen) != 0) clen = 0;
  cname[clen > 0 && clen < static_cast<s32>(sizeof(cname)) ? clen : 0] = '\0';
  mnet_entry_rdlock(e);
  const int peer = static_cast<int>(e->avsync_peer);
  const int paired = static_cast<int>(e->avsync_paired);
  mnet_entry_unlock(e);
  mnet_printf("\tcname=%s syncwith=%d auto=%d\n", cname, peer, paired);
}

void SendLine(MNET_HANDLE h, mnet_entry_t* e, const mnet_statistic_t& st, u32 summary, Totals* tot, bool audio) {
  const bool debug = mnet_shell_debug_mode() != FALSE;
  mnet_entry_rdlock(e);
  const BOOL32 fec_on = e->send_packetizer != nullptr ? e->send_packetizer->cfg.fec_enable : FALSE;
  mnet_nadp_t* nadp = e->send_rtp_channel != nullptr ? e->send_rtp_channel->nadp : nullptr;
  u32 capacity = 0;
  if (nadp != nullptr) nadp_get_aqos_capacity(nadp, &capacity);
  mnet_aqos_cfg_t aq{};
  const bool have_aq = nadp != nullptr && nadp_get_aqos(nadp, &aq) == 0;
  mnet_aqos_status_t as{};
  const bool have_as = nadp != nullptr && nadp_get_aqos_status(nadp, &as) == 0;
  const u32 skip = nadp != nullptr ? (nadp->skip_aqos | nadp->skip_aqos_force) : 1u;
  const unsigned long pkts = Blocks(e->send_pkt_pool);
  const unsigned long frames = Blocks(e->send_frame_pool);
  mnet_entry_unlock(e);
  (audio ? tot->aqos_a : tot->aqos_v) += capacity;
  s32 fec_state = -1;
  if (fec_on) {
    mnet_send_fec_status_t fs{};
    if (_mnet_get_send_fec_state(h, &fs) == 0) fec_state = static_cast<s32>(fs.started);
  }
  mnet_printf("Send[%d] start=%d type=%d frames=%u frame_errors=%u sync_frames=%u sync_frame_errors=%u packs=%u "
              "loss=%u pktM#=%lu frameM#=%lu qosC#=%lu fecEn=%u fecSt=%d",
              h, static_cast<int>(shw::Started(e, false)), static_cast<int>(shw::MediaType(e, false)), st.send_frames,
              st.send_frame_errors, st.sync_frames, st.sync_frame_errors, st.send_packets, st.send_lost, pkts, frames,
              static_cast<unsigned long>(capacity), fec_on ? 1u : 0u, fec_state);
  if (debug) {
    mnet_send_nack_status_t ns{};
    const s32 nack = _mnet_get_send_nack_state(h, &ns) == 0 ? static_cast<s32>(ns.packets) : 0;
    mnet_printf(" fecMd=%u nackCapacity=%d", 0u, nack);
    tot->nack_capacity += static_cast<unsigned long>(nack > 0 ? nack : 0);
  }
  mnet_entry_rdlock(e);
  const u32 bitrate = e->send_media != nullptr ? e->send_media->cfg.bitrate : 0;
  const u32 max_frame = e->send_media != nullptr ? e->send_media->cfg.max_frame_size : 0;
  mnet_printf(" aqos=%d bw=%u max_bw=%u oh=10%% bitrate=%u", skip == 0 ? 1 : 0, have_aq ? aq.bw : 0u,
              have_aq ? aq.max_bw : 0u, bitrate);
  mnet_printf(" aqosEnqFail#=%lu aqosPeakPktD=%lu aqosPeakCpuD=%lu aqosMaxFrameB=%lu",
              static_cast<unsigned long>(have_as ? as.failed_num : 0), static_cast<unsigned long>(have_as ? as.peak_pkt_delay : 0),
              static_cast<unsigned long>(have_as ? as.peak_cpu_delay : 0), static_cast<unsigned long>(max_frame));
  if (debug) mnet_printf(" aqosPeakbw=%lu aqosRunMod=%lu aqosBurst=%ld", 0ul, 0ul, 0l);
  mnet_sync_cfg_t sync{};
  if (e->send_media != nullptr) media_get_sync_cfg(e->send_media, &sync);
  mnet_printf(" syncty=%d grpId=%s", static_cast<int>(sync.type), sync.sync_group_id);
  mnet_printf(" FLAGS=");
  if (e->send_media != nullptr) {
    const mnet_media_cfg_t& c = e->send_media->cfg;
    if (c.rtx == 0) mnet_printf("R");
    if (audio && (c.red_enable == 0 || c.red_count == 0)) mnet_printf("D");
    if (e->send_packetizer != nullptr && e->send_packetizer->cfg.strip) mnet_printf("S");
    if (c.ts_mod == 1) mnet_printf("C");
    if (c.pacms != 0) mnet_printf("V");
  }
  if (audio ? skip == 0 : (skip != 0 || !have_aq || aq.max_bw == 0)) mnet_printf("Q");
  const bool burst = e->policy != nullptr && (e->policy->conf_burst_mode == 1 || e->policy->conf_burst_mode == 2);
  mnet_entry_unlock(e);
  if (burst) mnet_printf("B");
  ConfMode(h);
  mnet_printf("\n");
  if (summary == 1) return;
  char local[64] = "";
  s32 llen = sizeof(local);
  u32 lssrc = 0;
  if (mnet_get_send_sourceid(h, local, &llen) == 0 && llen >= 4) std::memcpy(&lssrc, local, 4);
  mnet_printf("\tssrc: local=0x%x remote=n/a\n", lssrc);
  std::vector<mnet_send_receiver_t> receivers(kMaxReceivers);
  u32 n = kMaxReceivers;
  if (_mnet_get_send_receivers(h, &n, receivers.data()) == 0) {
    for (u32 i = 0; i < n && i < kMaxReceivers; ++i) {
      mnet_printf("\tremote[%d] ssrc=0x%x lossFrac=%d%% rtt=%u\n", static_cast<int>(i), receivers[i].ssrc,
                  static_cast<int>(receivers[i].loss) * 100 / 255, static_cast<u32>(receivers[i].avg_rtt));
    }
  }
  AddrBlock("\tsend rtp addr:\n", h, MNET_CHANNEL_SEND_RTP, false);
  AddrBlock("\tsend rtcp addr:\n", h, MNET_CHANNEL_SEND_RTCP, false);
}

// ---- mncs ----
void SendDetail(MNET_HANDLE h, mnet_entry_t* e) {
  mnet_printf("\nSend[%d] Status ------------\n", h);
  mnet_bw_cfg_t bw{};
  if (mnet_get_send_bandwidth(h, &bw) == 0) mnet_printf("Netband:[%d]\n", static_cast<int>(bw.bw));
  mnet_printf("MediaType:[%d]\n", static_cast<int>(shw::MediaType(e, false)));
  u32 pt = 0, pt2 = 0;
  if (mnet_get_send_ptype(h, &pt, &pt2) == 0) mnet_printf("LocalActivePT:[%d]\n", static_cast<int>(pt));
  AddrBlock("  send rtp addr info:\n", h, MNET_CHANNEL_SEND_RTP, false);
  AddrBlock("  recv rtcp addr info:\n", h, MNET_CHANNEL_SEND_RTCP, true);
  AddrBlock("  send rtcp addr info:\n", h, MNET_CHANNEL_SEND_RTCP, false);
  mnet_printf("\nSend[%d] Advanced Setting Param ------------\n", h);
  mnet_entry_rdlock(e);
  if (e->send_packetizer != nullptr) packetizer_dump(e->send_packetizer);
  mnet_entry_unlock(e);
  mnet_statistic_t st{};
  if (mnet_get_statis(h, &st) == 0) {
    mnet_printf("\nSend[%d] Statistics ------------\n", h);
    mnet_printf("FrameNum:[%u]\n", st.send_frames);
    mnet_printf("FrameErrorNum:[%u]\n", st.send_frame_errors);
    mnet_printf("SyncFrameNum:[%u]\n", st.sync_frames);
    mnet_printf("SyncFrameErrorNum:[%u]\n", st.sync_frame_errors);
    mnet_printf("PacketSendNum:[%u]\n", st.send_packets);
    mnet_printf("PacketLoseNum:[%u]\n", st.send_lost);
  }
  std::vector<mnet_bwe_receiver_t> table(kMaxReceivers);
  u32 n = kMaxReceivers;
  if (mnet_get_send_bwe_status(h, &n, table.data()) == 0) {
    mnet_printf("\nSend[%d] Bandwidth Estimate ------------\n", h);
    mnet_printf("num=%lu\n", static_cast<unsigned long>(n));
    for (u32 i = 0; i < n && i < kMaxReceivers; ++i) {
      char id[16] = "null";
      short idlen = 0;
      if (table[i].endpoint_id != 0) {
        std::snprintf(id, sizeof(id), "%08x", table[i].endpoint_id);
        idlen = 4;
      }
      mnet_printf("R[%d]: id(len:%hd)=%s cur_br=%u pre_br=%u start_br=%u\n", static_cast<int>(i), idlen, id,
                  table[i].bandwidth, 0u, 0u);
    }
  }
}

void RecvDetail(MNET_HANDLE h, mnet_entry_t* e) {
  mnet_printf("\nRecv[%d] Status ------------\n", h);
  mnet_printf("RecvStart[%d]\n", static_cast<int>(shw::Started(e, true)));
  AddrBlock("  recv rtp addr info:\n", h, MNET_CHANNEL_RECV_RTP, true);
  AddrBlock("  send rtcp addr info:\n", h, MNET_CHANNEL_RECV_RTCP, false);
  AddrBlock("  recv rtcp addr info:\n", h, MNET_CHANNEL_RECV_RTCP, true);
  mnet_printf("\nRecv[%d] Advanced Setting Param --------\n", h);
  u32 pt = 0, pt2 = 0;
  if (mnet_get_recv_ptype(h, &pt, &pt2) == 0) {
    mnet_printf("RmtActivePT:[%d]\n", static_cast<int>(pt));
    mnet_printf("RealActivePT:[%d]\n", static_cast<int>(pt2));
  }
  mnet_entry_rdlock(e);
  if (e->recv_packetizer != nullptr) packetizer_dump(e->recv_packetizer);
  mnet_entry_unlock(e);
  mnet_statistic_t st{};
  if (mnet_get_statis(h, &st) == 0) {
    mnet_printf("\nRecv[%d] Statistics ------------\n", h);
    mnet_printf("Local MediaType:[%d]\n", static_cast<int>(shw::MediaType(e, true)));
    mnet_printf("FrameNum:[%u]\n", st.recv_frames);
    mnet_printf("PacketRecvNum:[%u]\n", st.recv_packets);
    mnet_printf("PacketLoseNum:[%u]\n", st.recv_lost);
  }
}

void Detail(MNET_HANDLE h, mnet_entry_t* e) {
  if (shw::IsSend(e)) SendDetail(h, e);
  if (shw::IsRecv(e)) RecvDetail(h, e);
}

// ---- mncs_stat ----
void StatPair(const char* format, const netmodules_statis_t& s) {
  mnet_printf(format, static_cast<unsigned long long>(s.count), s.errors);
}

void LayerStats(MNET_HANDLE h, mnet_entry_t* e) {
  if (shw::IsSend(e)) {
    mnet_printf("Send[%d] statistics --------\n", h);
    mnet_entry_rdlock(e);
    do {
      if (e->send_media == nullptr) break;
      netmodules_statis_t s{};
      media_get_send_frames_statis(e->send_media, &s);
      mnet_printf("\tmedia layer statistics: ");
      StatPair("frames=%llu, errors=%u\n", s);
      s = netmodules_statis_t{};
      media_get_sync_send_frames_statis(e->send_media, &s);
      StatPair("\t\tsync_frames=%llu, errors=%u\n", s);
      if (e->send_packetizer == nullptr) break;
      mnet_printf("\tpacketizer layer statistics: NA \n");
      mnet_nadp_t* data = e->send_rtp_channel != nullptr ? e->send_rtp_channel->nadp : nullptr;
      if (data == nullptr) break;
      mnet_printf("\tadapter layer statistics:\n");
      s = netmodules_statis_t{};
      nadp_get_app_send_statis(data, &s);
      StatPair("\t\tRTP: app_send: packets=%llu, errors=%u; ", s);
      s = netmodules_statis_t{};
      nadp_get_send_statis(data, &s);
      StatPair("send: packets=%llu, errors=%u\n", s);
      mnet_nadp_t* fb = e->send_rtcp_channel != nullptr ? e->send_rtcp_channel->nadp : nullptr;
      if (fb == nullptr) break;
      s = netmodules_statis_t{};
      nadp_get_app_send_statis(fb, &s);
      StatPair("\t\tRTCP: app_send: packets=%llu, errors=%u; ", s);
      s = netmodules_statis_t{};
      nadp_get_send_statis(fb, &s);
      StatPair("send: packets=%llu, errors=%u\n", s);
    } while (false);
    mnet_entry_unlock(e);
  }
  if (shw::IsRecv(e)) {
    mnet_printf("Recv[%d] statistics --------\n", h);
    mnet_entry_rdlock(e);
    do {
      if (e->recv_media == nullptr) break;
      netmodules_statis_t s{};
      media_get_recv_frames_statis(e->recv_media, &s);
      mnet_printf("\tmedia layer statistics: ");
      StatPair("frames=%llu, errors=%u\n", s);
      s = netmodules_statis_t{};
      media_get_recv_pkts_statis(e->recv_media, &s);
      StatPair("\t\tpackets=%llu, errors=%u\n", s);
      if (e->recv_packetizer == nullptr) break;
      mnet_pktz_statis_t ps{};
      packetizer_get_recv_data_statis(e->recv_packetizer, &ps);
      mnet_printf("\tpacketizer layer statistics: ");
      mnet_printf("recevied=%llu errors=%u\n", static_cast<unsigned long long>(ps.count), static_cast<u32>(ps.lost < 0 ? 0 : ps.lost));
      mnet_nadp_t* data = e->recv_rtp_channel != nullptr ? e->recv_rtp_channel->nadp : nullptr;
      if (data == nullptr) break;
      mnet_printf("\tadapter layer statistics:\n");
      s = netmodules_statis_t{};
      nadp_get_recv_statis(data, &s);
      StatPair("\t\tRTP: packets=%llu, errors=%u\n", s);
      mnet_nadp_t* fb = e->recv_rtcp_channel != nullptr ? e->recv_rtcp_channel->nadp : nullptr;
      if (fb == nullptr) break;
      s = netmodules_statis_t{};
      nadp_get_recv_statis(fb, &s);
      StatPair("\t\tRTCP: packets=%llu, errors=%u\n", s);
    } while (false);
    mnet_entry_unlock(e);
  }
}

}  // namespace mnet_shell_list

namespace shl = mnet_shell_list;
namespace shw2 = mnet_shell_walk;

int pbinfos(BOOL32 show_rcv, BOOL32 show_snd) {
  if (!show_rcv && !show_snd) return 0;
  if (show_rcv) {
    shw2::Each(0, [](MNET_HANDLE h, mnet_entry_t* e) {
      if (!shw2::IsRecv(e)) return;
      mnet_statistic_t st{};
      if (mnet_get_statis(h, &st) != 0) return;
      mnet_printf("Recv[%d]  start:%d  type:%d  frame num:%u  pack num:%u  lost:%u\n", h,
                  static_cast<int>(shw2::Started(e, true)), static_cast<int>(shw2::MediaType(e, true)), st.recv_frames,
                  st.recv_packets, st.recv_lost);
    });
  }
  mnet_printf("\n");
  if (show_snd) {
    shw2::Each(0, [](MNET_HANDLE h, mnet_entry_t* e) {
      if (!shw2::IsSend(e)) return;
      mnet_statistic_t st{};
      if (mnet_get_statis(h, &st) != 0) return;
      mnet_printf("Send[%d]  type:%d  frame num:%u  frame_error num:%u  sync_frame num:%u  sync_frame_error num:%u  "
                  "pack num:%u  lost:%u\n",
                  h, static_cast<int>(shw2::MediaType(e, false)), st.send_frames, st.send_frame_errors,
                  st.sync_frames, st.sync_frame_errors, st.send_packets, st.send_lost);
    });
  }
  return 0;
}

int pbinfo(BOOL32 show_rcv, BOOL32 show_snd, s32 id) {
  if (id != 0) {
    shw2::Each(id, [=](MNET_HANDLE h, mnet_entry_t* e) {
      if ((shw2::IsRecv(e) && show_rcv) || (shw2::IsSend(e) && show_snd)) shl::Detail(h, e);
    });
    return 0;
  }
  if (show_rcv) {
    shw2::Each(0, [](MNET_HANDLE h, mnet_entry_t* e) {
      if (shw2::IsRecv(e)) shl::RecvDetail(h, e);
    });
  }
  mnet_printf("\n");
  if (show_snd) {
    shw2::Each(0, [](MNET_HANDLE h, mnet_entry_t* e) {
      if (shw2::IsSend(e)) shl::SendDetail(h, e);
    });
  }
  return 0;
}

int printsock() {
  mnet_printf("Recv socket list:\n");
  shl::SocketList(false);
  mnet_printf("\nSend socket list:\n");
  shl::SocketList(true);
  return 0;
}

int mncs_stat(MNET_HANDLE handle) {
  shw2::Each(handle, [](MNET_HANDLE h, mnet_entry_t* e) { shl::LayerStats(h, e); });
  return 0;
}

int mncs(MNET_HANDLE handle) {
  shw2::Each(handle, [](MNET_HANDLE h, mnet_entry_t* e) { shl::Detail(h, e); });
  return 0;
}

int mncl(BOOL32 recv, BOOL32 send, BOOL32 onlystart, u32 summary) {
  if (!recv && !send) return 0;
  mnet_printf("flag: R(-RTX) D(-RED) E(-SEI) S(-EXT) C(TS=C) V(PACMS=V) Q(QOS=I) B(+BURST)\n");
  mnet_printf("conf: U(PUBLIC) R(PRIVATE) M(MIX) D(DIRECT) | P(P2P) M(MP) | S(SMOOTH) R(REALTIME)\n");
  shl::Totals tot;
  shw2::Each(0, [&](MNET_HANDLE h, mnet_entry_t* e) {
    mnet_statistic_t st{};
    mnet_get_statis(h, &st);
    const bool audio = shw2::IsAudio(e);
    if (recv && shw2::IsRecv(e)) {
      (audio ? tot.recv_a : tot.recv_v) += 1;
      if (onlystart && !shw2::Started(e, true)) return;
      shl::RecvLine(h, e, st, summary, &tot);
      return;
    }
    if (send && shw2::IsSend(e)) {
      (audio ? tot.send_a : tot.send_v) += 1;
      if (onlystart && !shw2::Started(e, false)) return;
      shl::SendLine(h, e, st, summary, &tot, audio);
    }
  });
  if (recv) {
    mnet_printf("Recv entry num=%lu (a=%lu v=%lu)\n", tot.recv_a + tot.recv_v, tot.recv_a, tot.recv_v);
  }
  if (send) {
    mnet_printf("Send entry num=%lu (a=%lu v=%lu)\n", tot.send_a + tot.send_v, tot.send_a, tot.send_v);
  }
  if (recv && send) {
    const unsigned long a = tot.recv_a + tot.send_a;
    const unsigned long v = tot.recv_v + tot.send_v;
    mnet_printf("Total entry num=%lu (a=%lu v=%lu)\n", a + v, a, v);
  }
  mnet_printf("Total aqos num=%lu (a=%lu v=%lu)\n", tot.aqos_a + tot.aqos_v, tot.aqos_a, tot.aqos_v);
  if (mnet_shell_debug_mode()) {
    mnet_printf("Total video jb_in_byte=%lu\n", tot.jb_bytes);
    mnet_printf("Total pktM#=%lu frameM#=%lu\n", tot.pkt_blocks, tot.frame_blocks);
    mnet_printf("Total send_nack_info capacity=%lu\n", tot.nack_capacity);
  }
  return 0;
}

// ---- mndg ----

int mndg() {
  mnet_debug_unlock();
  const u32 normal = mnet_task_normal_prio();
  mnet_printf("\nMode=========\n");
  mnet_printf("platform: zrt\n");
  mnet_printf("32bit mode\n");
  mnet_printf("ABI: normal\n");
  mnet_printf("mode: debug\n");
  mnet_printf("%s", normal ? "sched:others\n" : (mnet_task_sched_fifo() ? "sched:fifo\n" : "sched:rr\n"));
  mnet_printf("multiplexing:select\n");
  mnet_printf("device endpoint\n");
  mnet_printf("\nFeature=========\n");
  mnet_printf("LOG\n");
  mnet_printf("\tlog zur only\n");
  mnet_printf("ipv6 supported\n");
  mnet_printf("HANDLE\n");
  mnet_printf("\tmax entry handle: %d\n", MNET_HANDLE_TABLE_MAX);
  mnet_printf("RTX\n");
  mnet_printf("\tinterval: 20ms\n");
  mnet_printf("IOP\n");
  mnet_printf("\tfix video ts by marker: %d\n", static_cast<int>(webrtc_rtp_fix_video_ts_by_marker()));
  const u32 step = webrtc_rtp_simulate_video_ts_step();
  mnet_printf("\tsimulate video ts by marker: %d, fps: %d\n",
              static_cast<int>(webrtc_rtp_simulate_video_ts_by_marker()), step != 0 ? static_cast<int>(90000 / step) : 0);
  mnet_printf("AVS\n");
  char id[128] = "";
  if (mnet_get_avsync_id(id, sizeof(id)) != 0) id[0] = '\0';
  mnet_printf("\tID: %s\n", id);
  mnet_printf("\tauto: %d\n", static_cast<int>(mnet_get_auto_avsync()));
  mnet_printf("AMS:\n");
  mnet_printf("\tmode: %u\n", mnet_ams_mode());
  mnet_printf("SIM\n");
  mnet_printf("\tsend discard span: %u\n", static_cast<u32>(mnet_shell_send_discard_span()));
  mnet_printf("\trecv discard span: %u\n", static_cast<u32>(mnet_shell_recv_discard_span()));
  mnet_printf("TIMEOUT:\n");
  mnet_printf("\tms cur: %llu\n", static_cast<unsigned long long>(webrtc_rtp_recv_timeout_us() / 1000));
  mnet_printf("JB:\n");
  mnet_printf("\tsupport smooth/realtime\n");
  mnet_printf("\tMNET_BUFFER_MODE default is smooth\n");
  mnet_printf("TRANSPORT_OVERHEAD:\n");
  mnet_printf("\ttransport overhead by percent: %d%%\n", 10);
  mnet_printf("KFR:\n");
  mnet_printf("\tsupport PLI FIR\n");
  mnet_printf("\tkf Period(request=%dms, response=%dms)\n", static_cast<int>(mnet_kf_request_period_ms()),
              static_cast<int>(mnet_kf_response_period_ms()));
  mnet_printf("QOE");
  mnet_printf("\tqoe uptate interval %dms\n", static_cast<int>(mnet_qoe_period_ms()));
  mnet_printf("NACK:\n");
  mnet_printf("\tsupport std/legacy\n");
  for (const char* line : {"CSRC\n", "KEEPALIVE\n", "PCMU0\n", "L16_1CH\n", "G7221\n", "G722(webrtc)\n", "DTMF\n"}) {
    mnet_printf("%s", line);
  }
  mnet_printf("AQOS\n");
  mnet_printf("\tAPI unit bps\n");
  mnet_printf("\tsingle channel max bw: %dMbps\n", 16);
  mnet_printf("\tconference max bw: %dMbps\n", 100);
  mnet_printf("SVC\n");
  mnet_printf("\tprofile identify\n");
  mnet_printf("FEC\n");
  mnet_printf("\tmode: fs=%d mp=%d mp_decodable_only=%d\n", static_cast<int>(mnet_fec_get_fs()),
              static_cast<int>(mnet_fec_get_mp()), static_cast<int>(mnet_fec_get_mp_decodable_only()));
  mnet_printf("\tparam: audio drop=%d oh=%d burst=%d delay=%d\n", 0, 0, 0, 0);
  mnet_printf("\tparam: video drop=%d oh=%d burst=%d delay=%d\n", 0, 0, 0, 0);
  mnet_printf("SYNC\n");
  mnet_printf("\tmode: ssrcts\n");
  mnet_printf("MUX\n");
  mnet_printf("\tmode: rch-rch\n");
  mnet_printf("\tmode: send-recv\n");
  mnet_printf("\tmode: rtp-rtcp\n");
  mnet_printf("\nTask=========\n");
  recv_task_pool_t* recv = mnet_recv_task_pool();
  send_task_pool_t* send = mnet_send_task_pool();
  pace_recv_task_pool_t* pace = mnet_media_pace_pool();
  mnet_printf("config recv task num: %d\n", 4);
  if (normal) mnet_printf("task's priority is default\n");
  mnet_printf("pace task num: %d\n", pace != nullptr ? static_cast<int>(pace->num) : 0);
  mnet_printf("recv task num: %d\n", recv != nullptr ? static_cast<int>(recv->task_num) : 0);
  mnet_printf("send task num: %d\n", send != nullptr ? static_cast<int>(send->task_num) : 0);
  mnet_printf("\n[recv task]\n");
  mnet_printf("task load balance scheme: channel id\n");
  mnet_printf("recv max packet per round: %u\n", static_cast<u32>(MNET_RECV_PKTS_PER_PASS));
  mnet_printf("%s\n", "select");
  if (send != nullptr) mnet_show_send_tasks(send);
  if (recv != nullptr) mnet_show_recv_tasks(recv);
  if (pace != nullptr) mnet_pace_dump_taskinfo(pace);
  mnet_printf("\nMempool=========\n");
  mnet_printf("\n[pkt pool]\n");
  mnet_show_memory(&mnet_shared_pkt_pool, 1, 1);
  mnet_printf("\n[frame pool]\n");
  mnet_show_memory(&mnet_shared_frame_pool, 1, 1);
  mnet_printf("\n");
  return 0;
}
