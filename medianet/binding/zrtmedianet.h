#pragma once
// The media library's object interface: a send object (CZrtMediaSnd) and a
// receive object (CZrtMediaRcv) over the library's handle API, with the
// frame and RTP-packet records they exchange with the application and the
// factories that make them.
//
// Every method returns a 16-bit code: 0 success, 16000 a library call
// failed, 16001 a bad argument or no handle yet, and the further codes
// below. Methods write call-trace lines (entry, exit with result and
// latency) to the library log at the WRAPPTR code.
//
// Received frames and packets reach the application on the library's
// threads, one at a time per object; the records handed to the callbacks
// (FRAMEHDR, TRtpPack) and the bytes they point at are valid only during
// the call.

#include <sys/socket.h>

#include <cstdint>

#include "common/mnet_types.h"
#include "packetizer/security/mnet_security.h"
#include "source/packetizer/mnet_packetizer.h"

// ---- result codes -------------------------------------------------------------------
enum : u16 {
  ZRT_MNET_OK = 0,
  ZRT_MNET_ERR_LIB = 16000,         // a library call failed
  ZRT_MNET_ERR_PARAM = 16001,       // bad argument, no handle, or the library refused a value (-3)
  ZRT_MNET_ERR_NO_WRAPPER = 16002,  // send methods that need the send state
  ZRT_MNET_ERR_NOMEM = 16003,
  ZRT_MNET_ERR_NOHANDLE_RM = 16018,  // shown in the traces of RemoveNetSndLocalParam without handle
  ZRT_MNET_ERR_FEC_UNSUPP = 16019,
  ZRT_MNET_ERR_RCV_PARAM = 16100,  // receive object: no handle, or an argument out of range
  ZRT_MNET_ERR_RCV_NOCTX = 16101,
  ZRT_MNET_ERR_RCV_NOMEM = 16102,
  ZRT_MNET_ERR_RCV_VAD = 16107,
  ZRT_MNET_ERR_BWE_TABLE = 16222,
  ZRT_MNET_ERR_RTP_ADDR = 16305,   // the local RTP address cannot be bound
  ZRT_MNET_ERR_RTCP_ADDR = 16306,  // the local RTCP address cannot be bound
};

// ---- records ------------------------------------------------------------------------
// One stream's local or remote RTP and RTCP addresses: socket addresses of
// family AF_INET or AF_INET6, ports in network byte order.
struct TMnetRtpRtcpAddr {
  sockaddr_storage rtp;
  sockaddr_storage rtcp;
};

#define ZRT_MNET_MAX_REMOTES 5
struct TMnetNetParam {
  u8 m_byNum;  // entries of RemoteNet in use, 0..5
  TMnetRtpRtcpAddr LocalNet;
  TMnetRtpRtcpAddr RemoteNet[ZRT_MNET_MAX_REMOTES];
};

// The protection settings of one object: the library's crypt channel
// configuration (RTP, RTCP and RTCP-feedback streams), handed over as it
// stands, and a reserved tail. The key pointers are the caller's.
struct TMnetCryptCfg : mnet_crypt_channel_cfg_t {
  u8 reserved[32];
};

#define ZRT_MNET_MAX_CSRC 15
struct TCsrcSet {
  u8 m_byCsrcNum;  // 0..15
  u32 m_byCsrcList[ZRT_MNET_MAX_CSRC];
};

#define ZRT_MNET_MAX_MAP 20
struct TMapPair {
  u8 m_byLocalPT;
  u8 m_byRmtPT;
};
struct TMapSet {
  u8 m_byMapNum;  // 1..20
  TMapPair m_tMap[ZRT_MNET_MAX_MAP];
};

enum TMnetRtpMode : u32 {
  MNET_RTP_MODE_1 = 1,
  MNET_RTP_MODE_2 = 2,
};

// One media frame. Send: m_byMediaType, m_pData, m_dwDataSize, m_dwFrameID,
// m_dwSSRC and the media part are read. Receive: all but the reserved words
// are filled; m_dwDataSize has bit 0x80000000 set for an incomplete video
// frame and is 0 while the picture size is not known yet.
struct FRAMEHDR {
  u8 m_byMediaType;
  u8* m_pData;
  u32 m_dwRecvParam;
  u32 m_dwDataSize;
  u32 m_dwReserved1;
  u32 m_dwFrameID;
  u32 m_dwTimeStamp;
  u64 m_qwCaptureMs;
  u32 m_dwSSRC;
  u32 m_dwReserved2;
  union {
    struct {
      BOOL32 m_bKeyFrame;
      u16 m_wWidth;
      u16 m_wHeight;
      BOOL32 m_bHighProfile;
      u32 m_dwProfileType;  // 1 baseline class, 2 high class, 3/4 scalable classes, 10.. H.265
    } m_tVideoParam;
    struct {
      u32 m_dwMediaFlag;  // non-zero: level and voice activity valid
      u32 m_dwVadFlag;
      u8 m_byAudioLevel;  // 0..127
      u8 m_byAudioParam;
      u32 m_dwAudioParam;
    } m_tAudioParam;
  };
};
typedef FRAMEHDR* PFRAMEHDR;

// One RTP packet as the application sees it.
struct TRtpPack {
  u8 m_byMarker;
  u8 m_byExtension;
  u8 m_byPadding;
  u8 m_byPayloadType;
  u32 m_dwSSRC;
  u16 m_wSeqNum;
  u32 m_dwTimeStamp;
  u8* m_pExtData;
  s32 m_nExtWords;
  u8* m_pPayload;
  s32 m_nPayloadLen;
  BOOL32 m_bAudioLevel;
  BOOL32 m_bVad;
  u8 m_byAudioLevel;
};

struct TMnetBweCfg {
  u32 start;
  u32 max;
  u32 min;
  s32 share;  // 1..12 when enabled
  void* cbctx;
  mnet_bwe_notify_cb cbfunc;
};

struct TMnetConfMode {
  u32 dwTotalBW;
  s32 tCloudMode;   // 1..4
  s32 tCallMode;    // 1..2
  s32 tBufferMode;  // 1..2
  s32 tOpaqueMode;  // 0..4
  s32 tChannelType;
};

struct TMnetSyncParam {
  char m_achGroupId[256];
};

typedef mnet_rtp_ext_set TMnetRtpExtSet;
typedef mnet_keyframe_request_cb PKeyFrameRequestCallback;

struct TNetSession {
  TMnetRtpRtcpAddr addr;
};

struct TAdvancedSndInfo {
  u32 m_dwReserved1;
  u32 m_dwReserved2;
  u16 m_wReserved3;
  BOOL32 m_bEncrypt;
  u16 m_wReserved4;
  u16 m_wKeyLen;
  u8 m_abyKey[33];
  u8 m_byReserved5;
  u32 m_dwReserved6;
  u32 m_dwReserved7;
};

struct TSndStatus {
  u8 m_byReserved1;
  u32 m_dwReserved2;
  u32 m_dwNetBand;
  u32 m_dwReserved3;
  u8 m_abyReserved4[8];
  TMnetNetParam m_tSendAddr;
  u8 m_abyReserved5[28];
  u32 m_dwSSRC;
};

struct TSndStatis {
  u32 m_dwPackSendNum;
  u32 m_dwFrameNum;
  u32 m_dwPackLoseNum;
};

struct TSendRtpStatus {
  u32 m_adwReserved[16];
};

struct TMnetQoeStatus {
  u32 m_dwCreate;
  u32 m_dwStart;
  u32 m_dwReset;
  u32 m_dwFirstPacket;
  u32 m_dwFirstKeyframe;
  u32 m_dwReserved;
  u32 m_dwBps;
  u32 m_dwOne;
  u32 m_dwPps;
  u32 m_dwReqFrequency;
  u32 m_dwReqCount;
  u32 m_dwFps;
  u32 m_dwRebuffer;
  u8 m_byFractionLost;
  u32 m_dwLossCount;
  u32 m_dwRtt;
};

struct TRcvStatus {
  BOOL32 m_bRcvStart;
  u32 m_dwReserved1;
  TMnetNetParam m_tRcvAddr;
  u32 m_dwReserved2;
  u32 m_dwReserved3;
  u8 m_abyReserved4[16];
  u8 m_abyRemoteSSRC[4];
};

struct TRcvStatis {
  u32 m_dwPackNum;
  u32 m_dwPackIndex;  // received including recovered ones
  u32 m_dwReserved1;
  u32 m_dwFrameNum;
  u32 m_dwPackLose;
  u32 m_dwLastWord;
  u32 m_adwReserved[5];
};

struct TRecvRtpStatus {
  u32 m_adwField[22];  // fields 1..22 as index 0..21
};

struct TAdvancedRcvInfo {
  u32 m_dwReserved1;
  u32 m_dwReserved2;
  BOOL32 m_bDecrypt;
  u16 m_wKeyLen;
  u8 m_abyKey[33];
  u8 m_byReserved3;
  u8 m_byReserved4;
  u8 m_byReserved5;
};

struct TMnetQoeCfg {
  u32 m_dwReserved;
};
struct TMnetQoeCB {
  void* m_pReserved;
};

enum TMnetKeyFrameRequestType : s32 {
  MNET_KF_REQ_TYPE_1 = 1,
  MNET_KF_REQ_TYPE_2 = 2,
};

// The application's receive callbacks; their results are not used.
typedef void (*PFRAMEPROC)(PFRAMEHDR frame, uintptr_t context);
typedef void (*PRTPCALLBACK)(TRtpPack* pack, uintptr_t context);

// ---- the send object ------------------------------------------------------------------
class CZrtMediaSnd {
 public:
  virtual u16 Create(u32 dwMaxFrameSize, u32 dwNetBand, u8 ucFrameRate, u8 ucMediaType, u32 dwSSRC) = 0;
  virtual void SetUsrId(char* id, u32 dwLen) = 0;
  virtual u16 SetNetSndParam(TMnetNetParam param) = 0;
  virtual u16 RemoveNetSndLocalParam() = 0;
  virtual u16 SetCSRCs(TCsrcSet* set) = 0;
  virtual u16 SetActivePT(u8 byLocalActivePT, u8 byRmtActivePT) = 0;
  virtual u16 SetActivePT(TMapSet map) = 0;
  // Protection of RTP with one static key: H.235 with AES-CBC (a key of 16,
  // 24 or 32 bytes for the cipher; RTCP stays in the clear). A key longer
  // than 256 bytes is refused with 16001 and protection stays as it was. A
  // null key or size 0 switches protection off.
  virtual u16 SetEncryptKey(s8* key, u16 KeySize, u8 EncryptMode) = 0;
  virtual u16 ResetFrameId() = 0;
  virtual u16 ResetSSRC(u32 ssrc, BOOL32 force) = 0;
  virtual u16 ResetRSFlag(BOOL32 bRepeatSnd, TMnetRtpMode tMode) = 0;
  virtual u16 SndReserved1(u32) = 0;
  virtual u16 SetSndInfo(u32 dwNetBand, u8 byFrameRate, u32 dwBitRate) = 0;
  virtual u16 SndReserved2(u8* out) = 0;
  virtual u16 SetTOS(u8 tos) = 0;
  virtual u16 GetTOS(u8* tos) = 0;
  virtual u16 SetMTU(u16 mtu) = 0;
  virtual u16 EnableVad(BOOL32 bEnable) = 0;
  virtual u16 SendTelephoneEvent(u8 byEvent, u16 wTimeMs, u8 byLevel) = 0;
  virtual u16 Send(PFRAMEHDR frame, BOOL32 unused) = 0;
  virtual u16 Send(TRtpPack* pack, BOOL32 a, BOOL32 b) = 0;
  virtual u16 GetSndStatus(TSndStatus* status) = 0;
  virtual u16 GetSndStatis(TSndStatis* statis) = 0;
  virtual u16 GetAdvancedSndInfo(TAdvancedSndInfo& info) = 0;
  virtual u16 GetNetSndParam(TMnetNetParam* param) = 0;
  virtual u16 SetAudioResend(BOOL32 bReSend, TMnetRtpMode mode) = 0;
  virtual u16 SetReverseG7221c(BOOL32 bReverse) = 0;
  virtual u16 SndReserved3(u32, u32, u32, u32) = 0;
  virtual u16 SndReserved4(u64, u64, u64) = 0;
  virtual u16 EnableBwe(BOOL32 enable, TMnetBweCfg* cfg) = 0;
  virtual u16 GetBweStatus(u32* count, mnet_bwe_receiver_t* records) = 0;
  virtual u16 SndReserved5(void*, u32, u32) = 0;
  virtual u16 SndReserved6(void*, void*, void*) = 0;
  virtual u16 SetRtpExtId(TMnetRtpExtSet* set) = 0;
  virtual u16 GetRtpExtId(TMnetRtpExtSet* set) = 0;
  virtual u16 EnableRtpExStrip(BOOL32 enable) = 0;
  virtual u16 EnableKeepAlive(BOOL32 enable, TMnetNetParam param) = 0;
  virtual u16 SndReserved7(u32, u32) = 0;
  virtual u16 EnableFEC(BOOL32 bEnableFec) = 0;
  virtual u16 EnableCrypt(BOOL32 enable, TMnetCryptCfg* cfg) = 0;
  virtual u16 SndReserved8(u32, u32, u32) = 0;
  virtual u16 SetConfMode(TMnetConfMode* mode) = 0;
  virtual u16 SndReserved9(u32) = 0;
  virtual u16 SndReserved10(void*, void*, u32) = 0;
  virtual u16 SetKeyFrameRequestCallback(PKeyFrameRequestCallback cb, void* ctx) = 0;
  virtual u16 SetSyncParam(TMnetSyncParam* param) = 0;
  virtual ~CZrtMediaSnd() {}
};

// ---- the receive object ---------------------------------------------------------------
class CZrtMediaRcv {
 public:
  enum H264BuildFrameFlag { H264_BUILD_FRAME_DEFAULT = 0 };

  virtual u16 Create(u32 dwMaxFrameSize, PFRAMEPROC callback, uintptr_t context, u32 dwSSRC) = 0;
  virtual u16 Create(u32 dwMaxFrameSize, PRTPCALLBACK callback, uintptr_t context, u32 dwSSRC) = 0;
  virtual void SetUsrId(char* id, u32 dwLen) = 0;
  virtual u16 SetNetRcvLocalParam(TMnetNetParam param) = 0;
  virtual u16 RemoveNetRcvLocalParam() = 0;
  virtual u16 SetActivePT(u8 rmtPT, u8 realPT) = 0;
  virtual u16 SetActivePT(TMapSet map) = 0;
  virtual u16 ResetRSFlag(BOOL32 bRepeatSnd, TMnetRtpMode tMode) = 0;
  virtual u16 ResetRtpCalllback(PRTPCALLBACK cb, uintptr_t context) = 0;
  // Decryption of a stream protected with SetEncryptKey: the same key
  // rules (H.235 with AES-CBC; null or size 0 switches it off).
  virtual u16 SetDecryptKey(s8* key, u16 keySize, u8 decryptMode) = 0;
  virtual u16 EnableVad(BOOL32 bEnable) = 0;
  virtual void RcvReserved1(void*, u32) = 0;
  virtual u16 StartRcv() = 0;
  virtual u16 StopRcv() = 0;
  virtual u16 EnableQoe(BOOL32 bEnable, TMnetQoeCfg* cfg, TMnetQoeCB* cb) = 0;
  virtual u16 GetQoeStatus(TMnetQoeStatus* status) = 0;
  virtual u16 SetH264Flag(u16 flag, BOOL32 open) = 0;
  virtual u16 GetH264Flag() = 0;
  virtual u16 GetRcvStatus(TRcvStatus* status) = 0;
  virtual u16 GetRcvStatis(TRcvStatis* statis) = 0;
  virtual u16 GetAdvancedRcvInfo(TAdvancedRcvInfo& info) = 0;
  virtual u16 SetReverseG7221c(BOOL32 bReverse) = 0;
  virtual u16 SetH264BuildFrameFlag(H264BuildFrameFlag flag) = 0;
  virtual u16 SetH264HDFlag(BOOL32 flag) = 0;
  virtual u16 SetRtpPublicAddr(sockaddr_storage addr) = 0;
  virtual u16 RcvReserved2(u8, u32, u32) = 0;
  virtual u16 RcvReserved3(u32) = 0;
  virtual u16 RcvReserved4(u32) = 0;
  virtual u16 RcvReserved5(void*, u32, u32) = 0;
  virtual u16 RcvReserved6(void*, void*, void*) = 0;
  virtual u16 SetRtpExtId(TMnetRtpExtSet* set) = 0;
  virtual u16 GetRtpExtId(TMnetRtpExtSet* set) = 0;
  virtual u16 SetTOS(u8 tos) = 0;
  virtual u16 GetTOS(u8* tos) = 0;
  virtual u16 EnableKeepAlive(BOOL32 enable, TMnetNetParam param) = 0;
  virtual u16 RcvReserved7(u32, u32) = 0;
  // Rebuilding of lost packets from the repair packets of a sender whose
  // EnableFEC is on.
  virtual u16 EnableFEC(BOOL32 bEnableFec) = 0;
  virtual u16 EnableCrypt(BOOL32 bEnable, TMnetCryptCfg* cfg) = 0;
  virtual u16 RcvReserved8(u32, u32, u32) = 0;
  virtual u16 SetConfMode(TMnetConfMode* mode) = 0;
  virtual u16 RcvReserved9(u32) = 0;
  virtual u16 RequestIDRFrame() = 0;
  virtual u16 SetRequestIDRFrameType(TMnetKeyFrameRequestType type) = 0;
  virtual u16 SetSyncParam(TMnetSyncParam* param) = 0;
  virtual ~CZrtMediaRcv() {}
};

// ---- the factories ------------------------------------------------------------------
CZrtMediaSnd* create_media_snd();
void destroy_media_snd(CZrtMediaSnd* snd);
CZrtMediaRcv* create_media_rcv();
// Stops reception, then deletes the object.
void destroy_media_rcv(CZrtMediaRcv* rcv);

// The library's log directory before it is initialised (mnet_set_log_dir).
s32 set_log_path(const char* path);
