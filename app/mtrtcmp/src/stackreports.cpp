// The bridge program's reports of the engine to the stack (see
// stackreports.h), and the facade made with them.

#include "stackreports.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "enginepost.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp/mtrtcmp.h"
#include "rtclog.h"
#include "structbase.pb.h"

namespace mtrtcmp {

namespace {

// Media of the track reports, as the engine's media types.
constexpr uint32_t kReportAudio = 0;
constexpr uint32_t kReportVideo = 1;

void ReportPost(const CMtMsg& msg) {
  // A report that cannot go (no stack node yet, or after the stop) is lost:
  // the next one of its kind says the same again.
  (void)MtRtcMpPostMsg(msg);
}

// The three bodies go in the order media, added flag, stream id, and the same message id serves
// arrival and removal, so only the second body tells them apart. Changing the order changes the
// message for anyone who reads it by position.
void ReportTrack(uint32_t media, bool added, const std::string& playedStreamId) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_RtcRemoteTrack_Ntf);
  msg.AddBody(PostU32(media));
  msg.AddBody(PostBool(added));
  msg.AddBody(PostText(playedStreamId));
  ReportPost(msg);
}

// The size comes in as 64-bit values and leaves as two 32-bit bodies. Audio uses the same message
// with 0 for both, so the body count stays three for either medium.
void ReportLocalTrack(uint32_t media, uint64_t width, uint64_t height) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_RtcLocalTrack_Ntf);
  msg.AddBody(PostU32(media));
  msg.AddBody(PostU32(static_cast<uint32_t>(width)));
  msg.AddBody(PostU32(static_cast<uint32_t>(height)));
  ReportPost(msg);
}

// Keys and flags of a map, in key order.
void ReportFlags(const std::map<std::string, bool>& flags, mt::TMultiStr* keys, mt::TMultiBOOL32* values) {
  // One pass fills both lists, so entry n of keys belongs to entry n of values: {"a": true, "b":
  // false} gives keys a, b and values true, false. Adding to one list without the other would
  // shift every later pair.
  for (const auto& [key, value] : flags) {
    keys->add_str(key);
    values->add_values(value);
  }
}

// Appends the text as a quoted JSON string. Quotes, backslashes and control characters are
// escaped; all other bytes, multi-byte UTF-8 among them, are copied as they are.
void JsonText(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        // Where char is signed, bytes from 0x80 up are negative and would pass a plain comparison
        // with 0x20. The cast keeps them out of the escape branch.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void JsonKey(std::string& out, const char* key) {
  // A size above 1 means that something already follows the opening brace, so a comma is due. This
  // relies on the caller starting the text with just "{" and adding members only through JsonKey.
  if (out.size() > 1) out += ',';
  JsonText(out, key);
  out += ':';
}

void JsonInt(std::string& out, const char* key, int64_t value) {
  JsonKey(out, key);
  out += std::to_string(value);
}

void JsonDouble(std::string& out, const char* key, double value) {
  JsonKey(out, key);
  char text[32];
  // Nine significant digits at most, without trailing zeros: 12.0 is written as 12 and one third
  // as 0.333333333. The longest such text, with sign and exponent, fits well within 32 characters.
  std::snprintf(text, sizeof text, "%.9g", value);
  out += text;
}

}  // namespace

std::string RtcStatsJson(const RtcStatsData& d) {
  std::string out = "{";
  JsonKey(out, "trackId");
  JsonText(out, d.trackId);
  JsonInt(out, "ssrc", d.ssrc);
  JsonInt(out, "rid", d.rid);
  JsonDouble(out, "jitter", d.jitter);
  JsonDouble(out, "roundTripTime", d.roundTripTime);
  JsonKey(out, "isRtpStats");
  out += d.isRtpStats ? "true" : "false";
  JsonInt(out, "bitrate", d.bitrate);
  JsonInt(out, "transferBytes", d.transferBytes);
  JsonInt(out, "mediaType", d.mediaType);
  JsonInt(out, "frameWidth", d.frameWidth);
  // The key is spelled differently from the member it is read from; readers of the JSON see the
  // key.
  JsonInt(out, "frameHeight", d.frameHeigth);
  JsonKey(out, "protocol");
  JsonText(out, d.protocol);
  JsonInt(out, "frameRate", d.frameRate);
  JsonInt(out, "frameCount", d.frameCount);
  // Despite the name this is a fraction, not a percentage: calculatePackageLostPercent stores lost
  // / (packets + lost), so 5 lost beside 95 packets gives 0.05. The real-time value below is a
  // fraction too.
  JsonDouble(out, "packageLostPercent", static_cast<double>(d.packageLostPercent));
  JsonInt(out, "packageLost", d.packageLost);
  JsonInt(out, "package", d.package);
  JsonDouble(out, "realTimePackageLostPercent", static_cast<double>(d.realTimePackageLostPercent));
  out += '}';
  return out;
}

// The track object is neither kept nor sent; the stack learns only the medium and the stream id.
// The other track reports do likewise.
bool RtcStackReports::didReceiveRemoteVideoTrack(RtcHelper&, std::shared_ptr<rtcf::VideoTrack>,
                                                 const std::string& playedStreamId) {
  ReportTrack(kReportVideo, true, playedStreamId);
  return true;
}

bool RtcStackReports::didReceiveRemoteAudioTrack(RtcHelper&, std::shared_ptr<rtcf::AudioTrack>,
                                                 const std::string& playedStreamId) {
  ReportTrack(kReportAudio, true, playedStreamId);
  return true;
}

bool RtcStackReports::didRemoveRemoteVideoTrack(RtcHelper&, std::shared_ptr<rtcf::MediaStreamTrack>,
                                                const std::string& playedStreamId) {
  ReportTrack(kReportVideo, false, playedStreamId);
  return true;
}

bool RtcStackReports::didRemoveRemoteAudioTrack(RtcHelper&, std::shared_ptr<rtcf::MediaStreamTrack>,
                                                const std::string& playedStreamId) {
  ReportTrack(kReportAudio, false, playedStreamId);
  return true;
}

bool RtcStackReports::didSetLocalVideoTrack(RtcHelper&, std::shared_ptr<rtcf::VideoTrack>, uint64_t width,
                                            uint64_t height) {
  ReportLocalTrack(kReportVideo, width, height);
  return true;
}

bool RtcStackReports::didSetLocalAudioTrack(RtcHelper&, std::shared_ptr<rtcf::AudioTrack>) {
  ReportLocalTrack(kReportAudio, 0, 0);
  return true;
}

bool RtcStackReports::audioTrackCanBeHeard(RtcHelper&, const std::map<std::string, bool>& heard,
                                           const std::vector<std::string>* heardArray, bool isLocalAudio) {
  mt::TMultiStr ids;
  mt::TMultiBOOL32 flags;
  ReportFlags(heard, &ids, &flags);
  mt::TMultiStr heardIds;
  // A null heardArray leaves the list empty, but the body is still added, so the flag after it
  // keeps its place as the fourth body.
  if (heardArray != nullptr) {
    for (const std::string& id : *heardArray) heardIds.add_str(id);
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_RtcAudioHeard_Ntf);
  msg.AddBody(ids);
  msg.AddBody(flags);
  msg.AddBody(heardIds);
  msg.AddBody(PostBool(isLocalAudio));
  ReportPost(msg);
  return true;
}

bool RtcStackReports::videoTrackHasFrame(RtcHelper&, const std::map<std::string, bool>& hasFrame,
                                         bool isLocalVideo) {
  mt::TMultiStr keys;
  mt::TMultiBOOL32 flags;
  ReportFlags(hasFrame, &keys, &flags);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_RtcVideoHasFrame_Ntf);
  msg.AddBody(keys);
  msg.AddBody(flags);
  msg.AddBody(PostBool(isLocalVideo));
  ReportPost(msg);
  return true;
}

bool RtcStackReports::status(RtcHelper&, int32_t status) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_RtcEngineStatus_Ntf);
  msg.AddBody(PostS32(status));
  ReportPost(msg);
  return true;
}

bool RtcStackReports::mixAudioWithTrackIdCsrcDictionary(RtcHelper&, const std::map<std::string, uint32_t>& trackIdCsrc,
                                                        bool needRtcPlay, std::optional<std::vector<uint32_t>>* answer) {
  mt::TMultiStr ids;
  mt::TMultiU32 csrcs;
  std::vector<uint32_t> lookUp;
  // The ids, their CSRCs and the answer are built in the same pass and therefore share the map's
  // key order.
  for (const auto& [id, csrc] : trackIdCsrc) {
    ids.add_str(id);
    csrcs.add_values(csrc);
    lookUp.push_back(csrc);
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_RtcMixAudio_Ntf);
  msg.AddBody(ids);
  msg.AddBody(csrcs);
  msg.AddBody(PostBool(needRtcPlay));
  ReportPost(msg);
  // The answer is set even for an empty map, as an empty list rather than no answer. Two tracks
  // with the same CSRC put it in the list twice.
  if (answer != nullptr) *answer = std::move(lookUp);
  return true;
}

bool RtcStackReports::statisticWithDataArray(RtcHelper&, const std::vector<RtcStatsData>* dataArray,
                                             int32_t dataType) {
  mt::TMultiStr records;
  // Null and empty arrays both go out as a message with no records; the data type still tells
  // which kind of report has nothing to show.
  if (dataArray != nullptr) {
    for (const RtcStatsData& data : *dataArray) records.add_str(RtcStatsJson(data));
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_RtcStatistic_Ntf);
  msg.AddBody(PostS32(dataType));
  msg.AddBody(records);
  ReportPost(msg);
  return true;
}

bool RtcStackReports::needRtcPlayAgain(RtcHelper&, bool again) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_RtcNeedPlayAgain_Ntf);
  msg.AddBody(PostBool(again));
  ReportPost(msg);
  return true;
}

bool RtcStackReports::netAnomalyWithDataType(RtcHelper&, int32_t dataType) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_RtcNetAnomaly_Ntf);
  msg.AddBody(PostS32(dataType));
  ReportPost(msg);
  return true;
}

}  // namespace mtrtcmp

namespace {

// The reports outlive every facade (the engine may still be reporting while
// the facade lets go of it).
mtrtcmp::RtcStackReports& StackReports() {
  // Made on the first call, with thread-safe initialisation, and never deleted, so no destructor
  // runs at program exit under a thread that is still reporting.
  static mtrtcmp::RtcStackReports* reports = new mtrtcmp::RtcStackReports();
  return *reports;
}

// Guards the pointer below, which start fills and stop empties.
std::mutex g_stackReportsMutex;
std::shared_ptr<mtrtcmp::RtcHelper> g_stackReportsFacade;

}  // namespace

int MtRtcMpStartStackReports() {
  std::lock_guard<std::mutex> lock(g_stackReportsMutex);
  // A repeated start keeps the facade it already holds and merely sets the same delegate again.
  if (!g_stackReportsFacade) g_stackReportsFacade = mtrtcmp::RtcHelper::sharedInstance();
  // Returning 0 here keeps any facade that was obtained, so a later stop still finds it and
  // destroys the instance.
  if (!g_stackReportsFacade || !g_stackReportsFacade->webRTCHelper()) {
    mtrtcmp::RtcLog("MtRtcMpStartStackReports no engine, the reports stay in the bridge");
    return 0;
  }
  g_stackReportsFacade->setDelegate(&StackReports());
  return 1;
}

void MtRtcMpStopStackReports() {
  std::shared_ptr<mtrtcmp::RtcHelper> facade;
  {
    std::lock_guard<std::mutex> lock(g_stackReportsMutex);
    // Moving the pointer out empties the global, so a second stop finds nothing and returns. The
    // calls below then run without the mutex held.
    facade = std::move(g_stackReportsFacade);
  }
  if (!facade) return;
  // The delegate is cleared before the instance is destroyed, so that it is detached when the
  // teardown begins. The local pointer keeps the facade object alive through both calls.
  facade->setDelegate(nullptr);
  mtrtcmp::RtcHelper::destroyInstance();
}
