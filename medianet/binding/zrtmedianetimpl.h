#pragma once
// The implementations of the binding's send and receive objects, the
// per-object state they keep, and the helpers both use: the call traces,
// SSRC choice, conversion of TMnetNetParam into library addresses, the
// crypt-configuration builders, the wrapper debug filter and the parameter
// dumps.

#include "binding/zrtmedianet.h"
#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "core/mnet_api.h"
#include "source/common/mnet_netaddr.h"

// ---- call traces -----------------------------------------------------------------
// The wrapper latency switch: while it is non-zero every traced method
// measures its run time (the shell's "mnvl_wrapper", hook/mnet_shell.h).
u32 mnet_wrapper_latency();

// One traced call: the constructor writes the entry line
// "[o=0x%-8x][WRAPPTR]---> %s:%d " followed by the argument text, Exit the
// error-trace line (for a non-zero shown code) and the exit line
// "[o=0x%-8x][WRAPPTR]   <-%s:%d ret=%d %s lat=%llu %s\n".
class ZrtCallTrace {
 public:
  // No entry line; the exit line shows a latency of 0 (the media-path
  // methods that trace only their refusals).
  ZrtCallTrace(const void* obj, const char* sig) : obj_(obj), sig_(sig) {}
  ZrtCallTrace(const void* obj, const char* sig, int line, const char* fmt, ...) MNET_PRINTF_FMT(5, 6);
  // Writes the exit lines showing `shown` and returns `result`.
  u16 Exit(int line, s32 shown, u16 result);
  u16 Exit(int line, u16 result) { return Exit(line, result, result); }

 private:
  const void* obj_;
  const char* sig_;
  u64 start_ = 0;
  bool timed_ = false;
};

// ---- the wrapper debug filter ---------------------------------------------------------
// Set by the shell's "mnhw" (hook/mnet_shell.h).
struct mnet_wrapper_filter_t {
  s32 handle;            // -1 at start
  u32 send_or_recv;      // all ones at start
  u32 operate;           // all ones at start
  u32 audio_or_video;    // all ones at start
  u32 param;
  BOOL32 log;
};
// A copy of the filter.
mnet_wrapper_filter_t mnet_wrapper_filter();

// ---- helpers -----------------------------------------------------------------------
s32 set_rtp_random_ssrc(MNET_HANDLE handle, BOOL32 bSend, u32 ssrc);
// Validates a TMnetNetParam and converts it: local = {RTP, RTCP}; first and
// second = five RTP then five RTCP addresses each. 1 on success, 0 on any
// refusal.
BOOL32 net_param_to_mnet_addrs(mnet_netaddr_t local[2], mnet_netaddr_t first[10], mnet_netaddr_t second[10],
                               BOOL32 is_send, const TMnetNetParam& param);
// An address of the record counts as set: IPv4 with non-zero address and
// port, IPv6 with an address other than the wildcard and a non-zero port.
bool zrt_addr_is_set(const sockaddr_storage& a);
// Selects UDP for the channel, then sets its addresses.
s32 set_entry_udp_addr(MNET_HANDLE handle, s32 channel, mnet_netaddr_t* local, mnet_netaddr_t* send_remotes,
                       mnet_netaddr_t* recv_remotes, s32 send_count, s32 recv_count);
void mnet_set_zero_raw_addr(mnet_netaddr_t* addr, u16 type, u16 length);
void dump_net_param(const TMnetNetParam* param);
void dump_net_addr(const TMnetRtpRtcpAddr* addr);
// A library address back into the record's form (family, address bytes,
// port in host order as the getters report it); false for an unknown type.
bool zrt_addr_from_mnet(const mnet_netaddr_t& from, sockaddr_storage* to, bool with_family);
void* zero_alloc(s32 size);
u32 atomic_add_fetch(u32* counter, u32 delta);
// The global log level (low four bits of the global mask).
u32 zrt_log_level();

// Crypt-configuration builders: record first, stream selector second (1 RTP,
// 2 RTCP, 3 RTCP feedback, 4 RTP and RTCP, 5 all three; 6 passes the range
// checks but selects nothing). 1 or 0.
BOOL32 mnet_crypt_cfg_init(TMnetCryptCfg* cfg, u32 send);
BOOL32 mnet_crypt_cfg_set_algo(TMnetCryptCfg* cfg, s32 sel, s32 algo, BOOL32 set_cip, BOOL32 set_auth);
BOOL32 mnet_crypt_cfg_set_cip_algo(TMnetCryptCfg* cfg, s32 sel, s32 algo);
BOOL32 mnet_crypt_cfg_set_auth_algo(TMnetCryptCfg* cfg, s32 sel, s32 algo);
BOOL32 mnet_crypt_cfg_set_key_bits(TMnetCryptCfg* cfg, s32 sel, s32 kind, BOOL32 set_cip, BOOL32 set_auth);
BOOL32 mnet_crypt_cfg_set_key(TMnetCryptCfg* cfg, s32 sel, s32 key_type, u16 key_len, u8* key);
BOOL32 mnet_crypt_cfg_set_stream(TMnetCryptCfg* cfg, s32 sel, s32 key_type, u16 key_len, u8* key, s32 auth_kind,
                                 s32 cip_kind);
BOOL32 mnet_crypt_cfg_set_static_key(TMnetCryptCfg* cfg, s32 sel, u16 key_len, u8* key);
BOOL32 mnet_crypt_cfg_reserved_key(TMnetCryptCfg* cfg, s32 sel, u16 key_len, u8* key);
BOOL32 mnet_crypt_cfg_set_rekey_mode(TMnetCryptCfg* cfg, s32 sel, s32 mode);
BOOL32 mnet_crypt_cfg_set_rekey_byid(TMnetCryptCfg* cfg, s32 sel, s32 intv_code, void* ctx, u16 idLen,
                                     mnet_rekey_alloc_cb alloc_cb, mnet_rekey_find_cb find_cb);
BOOL32 mnet_crypt_cfg_set_rekey_bysn(TMnetCryptCfg* cfg, s32 sel, void* ctx, mnet_rekey_alloc_cb alloc_cb,
                                     mnet_rekey_find_cb find_cb);
BOOL32 mnet_crypt_cfg_set_tag_bits(TMnetCryptCfg* cfg, s32 sel, s32 kind);
BOOL32 mnet_crypt_cfg_set_pkt_type(TMnetCryptCfg* cfg, s32 sel, s32 pkt_type);

// The static-key protection both objects offer, as H.235 peers expect it:
// H.235 with AES-CBC on the RTP stream, the caller's key as its static key
// (RTCP stays in the clear). The cipher takes a key of 16, 24 or 32 bytes.
// False, with protection asked for, when the key cannot be held (more than
// MNET_CRYPT_KEY_MAX bytes): the record then carries no key.
bool zrt_build_h235_static_cfg(TMnetCryptCfg* cfg, u32 send, u8* key, u16 key_len);

// Prints a crypt record (never the key bytes).
void zrt_dump_crypt_cfg(MNET_HANDLE handle, BOOL32 enable, const TMnetCryptCfg* cfg);

// ---- the send object --------------------------------------------------------------------
#define ZRT_SND_RTP_BUF_SIZE 1460

struct TSndWrapper {
  u8 m_byMediaType;
  u32 m_dwVad;  // all ones until EnableVad
  u32 m_dwForcedVadCount;
  u64 m_qwForcedVadTime;
  u8* m_pbyRtpBuf;  // ZRT_SND_RTP_BUF_SIZE bytes
};

class CZrtMediaSndImpl : public CZrtMediaSnd {
 public:
  CZrtMediaSndImpl();
  ~CZrtMediaSndImpl() override;
  CZrtMediaSndImpl(const CZrtMediaSndImpl&) = delete;
  CZrtMediaSndImpl& operator=(const CZrtMediaSndImpl&) = delete;

  u16 Create(u32 dwMaxFrameSize, u32 dwNetBand, u8 ucFrameRate, u8 ucMediaType, u32 dwSSRC) override;
  void SetUsrId(char* id, u32 dwLen) override;
  u16 SetNetSndParam(TMnetNetParam param) override;
  u16 RemoveNetSndLocalParam() override;
  u16 SetCSRCs(TCsrcSet* set) override;
  u16 SetActivePT(u8 byLocalActivePT, u8 byRmtActivePT) override;
  u16 SetActivePT(TMapSet map) override;
  u16 SetEncryptKey(s8* key, u16 KeySize, u8 EncryptMode) override;
  u16 ResetFrameId() override;
  u16 ResetSSRC(u32 ssrc, BOOL32 force) override;
  u16 ResetRSFlag(BOOL32 bRepeatSnd, TMnetRtpMode tMode) override;
  u16 SndReserved1(u32) override { return 0; }
  u16 SetSndInfo(u32 dwNetBand, u8 byFrameRate, u32 dwBitRate) override;
  u16 SndReserved2(u8* out) override {
    if (out != nullptr) *out = 10;
    return 0;
  }
  u16 SetTOS(u8 tos) override;
  u16 GetTOS(u8* tos) override;
  u16 SetMTU(u16 mtu) override;
  u16 EnableVad(BOOL32 bEnable) override;
  u16 SendTelephoneEvent(u8 byEvent, u16 wTimeMs, u8 byLevel) override;
  u16 Send(PFRAMEHDR frame, BOOL32 unused) override;
  u16 Send(TRtpPack* pack, BOOL32 a, BOOL32 b) override;
  u16 GetSndStatus(TSndStatus* status) override;
  u16 GetSndStatis(TSndStatis* statis) override;
  u16 GetAdvancedSndInfo(TAdvancedSndInfo& info) override;
  u16 GetNetSndParam(TMnetNetParam* param) override;
  u16 SetAudioResend(BOOL32 bReSend, TMnetRtpMode mode) override;
  u16 SetReverseG7221c(BOOL32 bReverse) override;
  u16 SndReserved3(u32, u32, u32, u32) override { return 0; }
  u16 SndReserved4(u64, u64, u64) override { return 0; }
  u16 EnableBwe(BOOL32 enable, TMnetBweCfg* cfg) override;
  u16 GetBweStatus(u32* count, mnet_bwe_receiver_t* records) override;
  u16 SndReserved5(void*, u32, u32) override { return 0; }
  u16 SndReserved6(void*, void*, void*) override { return 0; }
  u16 SetRtpExtId(TMnetRtpExtSet* set) override;
  u16 GetRtpExtId(TMnetRtpExtSet* set) override;
  u16 EnableRtpExStrip(BOOL32 enable) override;
  u16 EnableKeepAlive(BOOL32 enable, TMnetNetParam param) override;
  u16 SndReserved7(u32, u32) override { return 0; }
  u16 EnableFEC(BOOL32 bEnableFec) override;
  u16 EnableCrypt(BOOL32 enable, TMnetCryptCfg* cfg) override;
  u16 SndReserved8(u32, u32, u32) override { return 0; }
  u16 SetConfMode(TMnetConfMode* mode) override;
  u16 SndReserved9(u32) override { return 0; }
  u16 SndReserved10(void*, void*, u32) override { return 0; }
  u16 SetKeyFrameRequestCallback(PKeyFrameRequestCallback cb, void* ctx) override;
  u16 SetSyncParam(TMnetSyncParam* param) override;

  // Ordinary methods.
  BOOL32 GetReverseG7221c();
  u16 SetSrcAddr(TNetSession session);
  u16 DealRtcpTimer();
  u16 SetFecPackLen(u16 len);
  u16 SetFecIntraFrame(BOOL32 intra);
  u16 SetFecMode(u8 algorithm);
  u16 SetFecXY(s32 data, s32 crc);
  u16 GetSendRtpStatus(TSendRtpStatus* status);
  u16 SendRtcpStatisReq(u8* buf, u16 len, u32 ip, u16 port);
  u16 SendRtcpECInfo(u8* buf, u16 len, u32 ip, u16 port);
  u16 RecordFrame(BOOL32 data, BOOL32 info, u32 max_key);

  MNET_HANDLE GetSndHandle() const { return m_hHandle; }
  const TSndWrapper* GetSndWrapper() const { return m_ptSndWrapper; }
  u16 GetMtu() const { return m_wMtu; }

 private:
  // The voice-activity bit of an audio frame or packet under the forcing
  // rule (at most ten forced, the first always, the others a second apart).
  u32 DecideVad(u32 given);

  u16 m_wMtu;
  u32 m_bReverseG7221c;
  MNET_HANDLE m_hHandle;
  TSndWrapper* m_ptSndWrapper;
};

// ---- the receive object -------------------------------------------------------------------
#define ZRT_RCV_FLAG_FRAME_CB 0x2u
#define ZRT_RCV_FLAG_RTP_CB 0x4u
#define ZRT_RCV_FLAG_PTYPE_MAP 0x8u
#define ZRT_RCV_MAP_IDX_UNKNOWN 255
#define ZRT_RCV_MAP_IDX_NONE 20
#define ZRT_RCV_MAP_ANY 254

struct TRcvPtypePair {
  u8 remote;
  u8 real;
};

struct TRcvCallbackWrapper {
  mnet_os_rwlock_t* lock;
  u32 flags;
  FRAMEHDR frame_hdr;
  PFRAMEPROC frame_cb;
  uintptr_t frame_ctx;
  u8* sps_buf;  // H.264 key frames rebuilt here
  u32 sps_buf_size;
  TRtpPack rtp_pack;
  PRTPCALLBACK rtp_cb;
  uintptr_t rtp_ctx;
  u8 ptype_map_num;
  TRcvPtypePair ptype_map[ZRT_MNET_MAX_MAP];
  u8 ptype_map_idx;
  u8 last_remote_ptype;
  u32 last_frame_id;
  u32 last_raw_frame_id;
  u32 rtp_pack_count;
  u32 reserved_count;
  s32 vad;
  s32 vad_learning_state;
  MNET_HANDLE handle;  // the owner's handle, for the filter and the lines
};

class CZrtMediaRcvImpl : public CZrtMediaRcv {
 public:
  CZrtMediaRcvImpl();
  ~CZrtMediaRcvImpl() override;
  CZrtMediaRcvImpl(const CZrtMediaRcvImpl&) = delete;
  CZrtMediaRcvImpl& operator=(const CZrtMediaRcvImpl&) = delete;

  u16 Create(u32 dwMaxFrameSize, PFRAMEPROC callback, uintptr_t context, u32 dwSSRC) override;
  u16 Create(u32 dwMaxFrameSize, PRTPCALLBACK callback, uintptr_t context, u32 dwSSRC) override;
  void SetUsrId(char* id, u32 dwLen) override;
  u16 SetNetRcvLocalParam(TMnetNetParam param) override;
  u16 RemoveNetRcvLocalParam() override;
  u16 SetActivePT(u8 rmtPT, u8 realPT) override;
  u16 SetActivePT(TMapSet map) override;
  u16 ResetRSFlag(BOOL32 bRepeatSnd, TMnetRtpMode tMode) override;
  u16 ResetRtpCalllback(PRTPCALLBACK cb, uintptr_t context) override;
  u16 SetDecryptKey(s8* key, u16 keySize, u8 decryptMode) override;
  u16 EnableVad(BOOL32 bEnable) override;
  void RcvReserved1(void*, u32) override {}
  u16 StartRcv() override;
  u16 StopRcv() override;
  u16 EnableQoe(BOOL32 bEnable, TMnetQoeCfg* cfg, TMnetQoeCB* cb) override;
  u16 GetQoeStatus(TMnetQoeStatus* status) override;
  u16 SetH264Flag(u16 flag, BOOL32 open) override;
  u16 GetH264Flag() override { return __atomic_load_n(&m_wH264Flag, __ATOMIC_RELAXED); }
  u16 GetRcvStatus(TRcvStatus* status) override;
  u16 GetRcvStatis(TRcvStatis* statis) override;
  u16 GetAdvancedRcvInfo(TAdvancedRcvInfo& info) override;
  u16 SetReverseG7221c(BOOL32 bReverse) override;
  u16 SetH264BuildFrameFlag(H264BuildFrameFlag flag) override;
  u16 SetH264HDFlag(BOOL32 flag) override;
  u16 SetRtpPublicAddr(sockaddr_storage addr) override;
  u16 RcvReserved2(u8, u32, u32) override { return 0; }
  u16 RcvReserved3(u32) override { return 0; }
  u16 RcvReserved4(u32) override { return 0; }
  u16 RcvReserved5(void*, u32, u32) override { return 0; }
  u16 RcvReserved6(void*, void*, void*) override { return 0; }
  u16 SetRtpExtId(TMnetRtpExtSet* set) override;
  u16 GetRtpExtId(TMnetRtpExtSet* set) override;
  u16 SetTOS(u8 tos) override;
  u16 GetTOS(u8* tos) override;
  u16 EnableKeepAlive(BOOL32 enable, TMnetNetParam param) override;
  u16 RcvReserved7(u32, u32) override { return 0; }
  u16 EnableFEC(BOOL32 bEnableFec) override;
  u16 EnableCrypt(BOOL32 bEnable, TMnetCryptCfg* cfg) override;
  u16 RcvReserved8(u32, u32, u32) override { return 0; }
  u16 SetConfMode(TMnetConfMode* mode) override;
  u16 RcvReserved9(u32) override { return 0; }
  u16 RequestIDRFrame() override;
  u16 SetRequestIDRFrameType(TMnetKeyFrameRequestType type) override;
  u16 SetSyncParam(TMnetSyncParam* param) override;

  // Ordinary methods.
  u16 GetRecvRtpStatus(TRecvRtpStatus* status);
  u16 ResetCAFlag(BOOL32 flag);
  u16 SetECCallBack(void* cb, u32 ctx);
  double GetLostRate();
  u64 GetRcvByteCnt();
  u16 GetMaxFrameSize(u32& size);
  u16 GetLocalMediaType(u8& type);
  u16 DealRtcpTimer();
  u16 RelayRtpStart(u32 ip, u16 port);
  u16 RelayRtpStop();
  u16 SetAudioFixDelayPackNum(s32 n);
  u16 RecordFrame(BOOL32 data, BOOL32 info, u32 max_key);
  u16 PrintLostStatis();

  TRcvCallbackWrapper* GetCallBackWraper() { return m_ptRcvWrapper; }
  u16 SetCallBackWraper(void* w) {
    m_ptRcvWrapper = static_cast<TRcvCallbackWrapper*>(w);
    return 0;
  }
  MNET_HANDLE GetRcvHandle() const { return m_hHandle; }
  BOOL32 GetReverseG7221c() const { return __atomic_load_n(&m_bReverseG7221c, __ATOMIC_RELAXED); }

  // The SPS scratch buffer: at least size bytes, zero-filled, or null.
  u8* GetSpsBuffer(u16 size);
  // src without its emulation-prevention bytes, in the scratch buffer.
  u8* RemoveEmulationBytes(const u8* src, u16 size, u16* out_size);

 private:
  template <typename Cb>
  u16 CreateAny(u32 dwMaxFrameSize, Cb callback, uintptr_t context, u32 dwSSRC, bool frame_form, const char* sig);
  // Installs or removes the packet callback as the flags ask.
  s32 ApplyPacketCb();

  u8* m_pbySpsBuf;
  u16 m_wSpsBufSize;
  BOOL32 m_bReverseG7221c;
  u16 m_wH264Flag;
  MNET_HANDLE m_hHandle;
  TRcvCallbackWrapper* m_ptRcvWrapper;
};

// The receive callbacks.
s32 frame_wrapper_cb(mnet_frame_t* frame, void* context);
s32 parse_h264_frame(CZrtMediaRcvImpl* obj, mnet_frame_t* frame, FRAMEHDR* hdr);
s32 parse_h265_frame(CZrtMediaRcvImpl* obj, mnet_frame_t* frame, FRAMEHDR* hdr);
s32 rtppkt_wrapper_cb(void* context, u8* packet, s32* length);
void wrapper_set_ptype_map(TRcvCallbackWrapper* w, u8 remote, u8 real);
void wrapper_print_ptype_map(TRcvCallbackWrapper* w);
