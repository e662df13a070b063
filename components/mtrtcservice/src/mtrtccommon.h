#pragma once
// What every part of the RTC service shares: the platform identities, the
// log modules, the timer ids, the two post routines every handler sends
// through, the fingerprint reader and the list page size.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "enum.pb.h"
#include "mtutils/mtutils.h"

namespace google::protobuf {
class Message;
}
namespace mt {
class TU32;
class TBOOL32;
}  // namespace mt
class CMtMsg;

inline constexpr char kMdlMtRtcSer[] = "MDL_MTRTCSER";  // the service's own lines
inline constexpr char kMdlRtcAdp[] = "MDL_RTCADP";      // lines the signalling adapter hands over

inline constexpr uint16_t kMtRtcServiceAppId = 145;
inline constexpr uint32_t kMtRtcServiceInsId = 0x910001;  // instance 1 of application 145
inline constexpr uint32_t kMtRtcMpInsId = 0x900001;       // the media bridge
inline constexpr uint32_t kMtSysCtrlInsId = 0x660001;     // the service manager
inline constexpr uint32_t kMtRtcKeepAliveMs = 15000;      // in the start result
inline constexpr char kMtRtcServiceAlias[] = "mtrtcservice";

// Schema values the handlers share, as the unsigned numbers the bodies carry.
inline constexpr uint32_t kRtcProtocol = mt::emrtc;                    // EmConfProtocol
inline constexpr uint32_t kRtcMediaVideo = mt::emMediaVideo;          // EmMtMediaType
inline constexpr uint32_t kRtcMediaAudio = mt::emMediaAudio;
inline constexpr uint32_t kRtcMediaAV = mt::emMediaAV;
inline constexpr uint32_t kRtcPcStreamVidLab = mt::emPcStreamVidLab;  // EmMtVidLabel
inline constexpr uint32_t kRtcChanIdle = mt::emChanIdle;              // EmMtChanState
inline constexpr uint32_t kRtcDisBusy = mt::emDisconnect_Busy;        // EmMtCallDisReason

// Route modes of RtcPostToDispatch.
inline constexpr uint32_t kRtcRouteRequest = 0;  // own hop pushed onto the request path
inline constexpr uint32_t kRtcRouteReply = 1;    // last hop popped into the session id
inline constexpr uint32_t kRtcRouteNotify = 2;   // path left as it is (every handler's notifications)

// Timers of the service instance.
inline constexpr uint32_t kTimerRtcKeepalive = 29530;        // registration keep-alive (TTL s)
inline constexpr uint32_t kTimerRtcWaitRegRsp = 29531;       // registration answer (20 s)
inline constexpr uint32_t kTimerRtcCalling = 29532;          // call set-up (32 s), terminal number (320 s)
inline constexpr uint32_t kTimerRtcHangup = 29533;           // hang-up confirmation (20 s)
inline constexpr uint32_t kTimerRtcRoundTrip = 29534;        // call keep-alive interval
inline constexpr uint32_t kTimerRtcWaitRoundTrip = 29537;    // call keep-alive answer
inline constexpr uint32_t kTimerRtcRetrySubErr = 29538;      // retry of failed subscriptions (3 s)
inline constexpr uint32_t kTimerRtcSubStepAnswer = 29539;    // answers of the front subscription step (10 s)
inline constexpr uint32_t kTimerRtcWaitKeepaliveRsp = 29544; // registration keep-alive answer (TTL s)

// Dump ids of the instance: the debug-shell commands that read or change
// handler state run on the service's own task (MtShellDump).
inline constexpr uint32_t kRtcDumpCall = 0;      // mtrtcshowcall: call state, then conference control
inline constexpr uint32_t kRtcDumpReg = 1;       // mtrtcshowreg
inline constexpr uint32_t kRtcDumpCfg = 2;       // mtrtccfg: nothing
inline constexpr uint32_t kRtcDumpStack = 3;     // mtrtcstack: nothing
inline constexpr uint32_t kRtcDumpSubVid = 4;    // mtsubvid
inline constexpr uint32_t kRtcDumpSdp = 5;       // mtrtcshowsdp
inline constexpr uint32_t kRtcDumpLastMsg = 6;   // mtrtclastmsg: the instance's last message names
inline constexpr uint32_t kRtcDumpListNum = 16;  // rtcgetnum: arg1 is the new page size

// Posts msg to the bus (0x6B0001) from 0x910001 with the route mode applied.
// True when posted; encode and post failures are logged (ERROR) and false.
bool RtcPostToDispatch(CMtMsg& msg, uint32_t routeMode = kRtcRouteNotify);
// Posts msg to the service's own instance. True when posted. Called from
// any thread (the adapter's up-calls).
bool RtcPostToSelf(const CMtMsg& msg);
// Posts an already encoded message unchanged to the bus, as
// RtcPostToDispatch does after encoding. True when posted.
bool RtcPostEncodedToDispatch(const std::string& encoded);
// A message of that name with the bodies in order, posted to the bus in
// notify mode, or to the service's own instance. True when posted.
bool RtcPostNotify(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies = {});
bool RtcPostSelf(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies = {});

// The hexadecimal pairs of the first "fingerprint" attribute of an SDP: the
// text after the first blank that follows the word, up to the next carriage
// return (or the end). `out` is left as it was, and the error logged, when
// the SDP has no "fingerprint".
void GetFingerPrint(const std::string& sdp, std::string& out);

// The SDP with the value of every "a=ice-pwd:" line masked, for logs and
// prints (every SDP the service logs goes through it).
std::string RtcMaskSdp(std::string_view sdp);

// The number of entries conference control asks for in each terminal-list
// and stream-list request (16 at start; rtcgetnum). Read and written on the
// service's task only.
uint16_t RtcListPageSize();
void RtcSetListPageSize(uint16_t size);

// A record on one line for a log line, its secrets masked.
std::string RtcDescribe(const google::protobuf::Message& record);

// One-value bodies.
mt::TU32 RtcU32(uint32_t value);
mt::TBOOL32 RtcBool(bool value);

// The text of a fixed field of an adapter record, up to its first NUL and
// never beyond the field.
template <size_t N>
std::string RtcFieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Writes text into a fixed field, cut to N-1 characters; the rest of the
// field is zeroed.
template <size_t N>
void RtcSetField(char (&field)[N], std::string_view text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

// Copies a received record (a body's bytes) over a record of defaults, at
// most the record's size; an empty body prints the bounded-copy line and
// the defaults stay.
template <class T>
void RtcCopyRecord(const std::string& bytes, T& rec) {
  static_assert(std::is_trivially_copyable_v<T>);
  rec = T{};
  (void)SAFE_MEMCPY(static_cast<void*>(&rec), sizeof(T), bytes.empty() ? nullptr : bytes.data(),
                    bytes.size() < sizeof(T) ? bytes.size() : sizeof(T));
}
