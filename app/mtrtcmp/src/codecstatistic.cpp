// The guard's codec statistic and the media-collect reports.
//
// A collection pass asks every peer connection for its legacy reports on the
// serial queue; each connection's reports are sorted on the concurrent queue
// into the six statistic arrays (an upload pass) or printed on the shell (a
// print pass). An upload pass answers the guard once: after its last
// connection's reports were sorted, or, when a connection never answers,
// after kCodecStatisticWait with what arrived by then.

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp/mtrtcmp.h"
#include "rtclog.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "webrtchelper.h"
#include "zur/log.h"

namespace mtrtcmp {

namespace {

// Indexed by connection number, so the order must match what selectPeerConnection returns for 0 to
// 3.
constexpr const char* kCsConnectionLabels[4] = {"mainStreamSend", "mainStreamReceive", "secondStreamSend",
                                                "secondStreamReceive"};

}  // namespace

// One upload or print pass: its own count, answered once.
struct WebRTCHelper::CodecStatisticPass {
  // isAll logs each report that has a mediaType, skips the track check and keeps reports out of
  // the arrays. The pass is held by shared_ptr in each queued step and in the timer, so it lives
  // until the last of them is done.
  bool isAll = false;
  bool isUploadReport = false;
  // Written on the serial queue before the timer starts and before a connection is asked, then
  // only read; that is why it needs no atomic.
  int peerConnectionCount = 0;
  std::atomic<int> reportedCount{0};
  // Whoever turns this from false to true with exchange sends the record. The last sort, the timer
  // and the case without connections can each try, and one of them wins.
  std::atomic<bool> answered{false};
  // 0 means that no timer has been noted yet.
  std::atomic<uint64_t> waitTimer{0};
};

namespace {

// A count of the record: negative or too large values do not wrap.
uint32_t CsCount(int64_t value) {
  // A plain cast would turn -1 into 4294967295; here -1 gives 0 and 5000000000 gives 4294967295.
  if (value < 0) return 0;
  if (value > static_cast<int64_t>(UINT32_MAX)) return UINT32_MAX;
  return static_cast<uint32_t>(value);
}

// The description of one report's values, as the print and the log show it.
std::string CsDescribe(const StatsValues& values) {
  std::string text = "{\n";
  for (const auto& [key, value] : values) text += "    " + key + " = " + value + ";\n";
  text += "}";
  return text;
}

// Appends to an array that exists (none outside a call).
void CsAppend(std::unique_ptr<std::vector<StatsValues>>& array, const StatsValues& values) {
  if (array) array->push_back(values);
}

// A missing table, a missing key and an id that isn't in the table give 0 alike, so callers can
// pass on the result of StatsFind unchecked.
uint32_t CsBitrate(const std::optional<std::map<std::string, uint32_t>>& table, const std::string* key) {
  if (!table || key == nullptr) return 0;
  auto it = table->find(*key);
  return it == table->end() ? 0 : it->second;
}

void CsFillVideoDecoder(const StatsValues& v,
                        const std::optional<std::map<std::string, uint32_t>>& bitrates,
                        mt::TAgentVidDecStatistic* element) {
  // The index, format and both status flags are the same for each decoder entry; what follows
  // comes from the report or the bitrate table.
  element->set_index(0);
  element->set_format(4);
  element->set_dec_start(true);
  element->set_hw_dec_status(true);
  element->set_framerate(CsCount(StatsIntOr(v, "googFrameRateDecoded")));
  element->set_vid_width(CsCount(StatsIntOr(v, "googFrameWidthReceived")));
  element->set_vid_height(CsCount(StatsIntOr(v, "googFrameHeightReceived")));
  // The bitrate isn't read from this report: it is looked up by track id in the table of tracked
  // streams.
  element->set_bitrate(CsBitrate(bitrates, StatsFind(v, "googTrackId")));
  element->set_pkts_lose(CsCount(StatsIntOr(v, "packetsLost")));
  element->set_pkts_loserate(WebRTCHelper::codecStatisticLossRate(v));
}

}  // namespace

// ---------------------------------------------------------------- the record

uint32_t WebRTCHelper::codecStatisticLossRate(const StatsValues& values) {
  // The rate is lost packets as a percentage of received ones, not of the total: 5 lost with 100
  // received gives 5, and 300 lost with 100 received gives 300. So the result can exceed 100.
  const int64_t received = StatsIntOr(values, "packetsReceived");
  // Guards the division below.
  if (received == 0) return 0;
  const long double rate =
      static_cast<long double>(StatsIntOr(values, "packetsLost")) / static_cast<long double>(received) * 100.0L;
  // A negative loss count ends up here and reads as no loss.
  if (!(rate > 0)) return 0;
  // Converting a floating value that doesn't fit the integer type is undefined in C++, so the
  // limit is applied before the cast.
  if (rate >= static_cast<long double>(UINT32_MAX)) return UINT32_MAX;
  // 1 lost with 300 received is 0.33 percent and is reported as 0.
  return static_cast<uint32_t>(rate);  // toward zero
}

// Works from `in` alone and takes no lock, so the caller can build the record after releasing its
// own. Entries are appended to `out`, one per report, in the order of the arrays.
void WebRTCHelper::buildCodecStatistic(const CodecStatisticInput& in, mt::TAgentCodecStatistic* out) {
  // Just the number of audio send reports counts here; their values aren't used, so the entries
  // are identical.
  for (size_t i = 0; i < in.mainSendAudio.size(); ++i) {
    mt::TAgentAudEncStatistic* element = out->add_audenc_statics();
    element->set_index(0);
    element->set_bitrate(64);
    element->set_format(12);
    element->set_enc_start(true);
  }
  for (const StatsValues& v : in.mainReceiveAudio) {
    mt::TAgentAudDecStatistic* element = out->add_auddec_statics();
    element->set_index(0);
    element->set_bitrate(64);
    element->set_format(12);
    element->set_dec_start(true);
    element->set_pkts_lose(CsCount(StatsIntOr(v, "packetsLost")));
    element->set_pkts_loserate(codecStatisticLossRate(v));
  }
  for (const StatsValues& v : in.mainSendVideo) {
    mt::TAgentVidEncStatistic* element = out->add_pri_videnc_statics();
    element->set_index(0);
    element->set_format(4);
    element->set_enc_start(true);
    element->set_bitrate(0);
    // Falls back to the ssrc when the report names no track. The second stream's loop below has no
    // such fallback.
    const std::string* key = StatsFind(v, "googTrackId");
    if (key == nullptr) key = StatsFind(v, "ssrc");
    // A report without a key is not matched to the tracked streams.
    if (in.mainSendVideoBitrates && key == nullptr) continue;
    // A report skipped above has already added its entry, which stays in the record with bitrate 0
    // and without frame rate and size. When there is no table at all, a report without a key still
    // gets here and CsBitrate returns 0.
    element->set_bitrate(CsBitrate(in.mainSendVideoBitrates, key));
    // Frame rate and size are the capture values handed in through `in`, so they are equal for
    // each entry of this loop and don't come from the report.
    element->set_framerate(in.maxFrameRate);
    element->set_vid_width(in.capturerWidth);
    element->set_vid_height(in.capturerHeight);
    element->set_hw_enc_status(true);
  }
  for (const StatsValues& v : in.mainReceiveVideo) CsFillVideoDecoder(v, in.mainReceiveVideoBitrates, out->add_pri_viddec_statics());
  for (const StatsValues& v : in.secondSendVideo) {
    mt::TAgentVidEncStatistic* element = out->add_ass_videnc_statics();
    element->set_index(0);
    element->set_format(4);
    element->set_enc_start(true);
    // Matched by track id alone; a report without one gets bitrate 0 and keeps its other fields.
    element->set_bitrate(CsBitrate(in.secondSendVideoBitrates, StatsFind(v, "googTrackId")));
    element->set_framerate(in.secondStreamMaxFrameRate);
    element->set_vid_width(in.secondStreamCapturerWidth);
    element->set_vid_height(in.secondStreamCapturerHeight);
    element->set_hw_enc_status(true);
  }
  for (const StatsValues& v : in.secondReceiveVideo) {
    CsFillVideoDecoder(v, in.secondReceiveVideoBitrates, out->add_ass_viddec_statics());
  }
}

void WebRTCHelper::fillCodecStatisticBitrates(CodecStatisticInput* in) {
  // Keeps "no table" apart from "empty table": a null dictionary gives an empty optional, an
  // existing one without entries gives an empty map. buildCodecStatistic needs the difference,
  // since it skips main send reports without a key just when there is a table.
  auto bitrates = [](const std::unique_ptr<RtcStatsDictionary>& table) {
    std::optional<std::map<std::string, uint32_t>> out;
    if (!table) return out;
    out.emplace();
    for (const auto& [key, entry] : *table) (*out)[key] = CsCount(entry.bitrate);
    return out;
  };
  // Takes no lock itself; sendCodecStatistic calls it with statsCondition held.
  in->mainSendVideoBitrates = bitrates(mainStreamSendVideoRtcStatsDictionary);
  in->secondSendVideoBitrates = bitrates(secondStreamSendVideoRtcStatsDictionary);
  in->mainReceiveVideoBitrates = bitrates(mainStreamReceiveVideoRtcStatsDictionary);
  in->secondReceiveVideoBitrates = bitrates(secondStreamReceiveVideoRtcStatsDictionary);
}

// Empties the arrays but doesn't create or free them, so one that is absent stays absent and
// CsAppend goes on dropping its reports. The caller holds statsCondition.
void WebRTCHelper::resetCodecStatisticArrays() {
  for (auto* array : statisticArrays()) {
    if (*array) (*array)->clear();
  }
}

// ---------------------------------------------------------------- the passes

void WebRTCHelper::requestCodecStatistic() {
  // An upload without isAll is the combination for which the sort fills the arrays.
  RtcLog("WebRTCHelper requestCodecStatistic");
  statisticAllStream(false, true);
}

// The work runs in three steps: the serial queue picks the connections and asks them, each
// connection answers through its callback, and the concurrent queue sorts the answer. Later steps
// hold the engine weakly and end quietly if it has gone.
void WebRTCHelper::statisticAllStream(bool isAll, bool isUploadReport) {
  // Set before the call check, so it stays set even when this request returns below.
  // sortCodecStatisticReports looks at reports only while it is true.
  isCodecStatisticRequested = true;
  if (!isCallConnected()) {
    RtcLog("statisticAllStream return");
    return;
  }
  auto pass = std::make_shared<CodecStatisticPass>();
  pass->isAll = isAll;
  pass->isUploadReport = isUploadReport;
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("statisticAllStream weakSelf.rtcSerialDispatchQueue==nil return");
    return;
  }
  // Queued work, callbacks and the timer may outlast the engine; a weak pointer keeps them from
  // prolonging its life.
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  queue->Async([weak, pass] {
    std::shared_ptr<WebRTCHelper> self = weak.lock();
    if (!self) return;
    // The connections are taken once: the pass waits for exactly those it asks.
    std::shared_ptr<rtcf::PeerConnection> connections[4];
    for (int64_t i = 0; i < 4; ++i) {
      connections[i] = self->selectPeerConnection(i);
      // Must be complete before a connection is asked: the sort compares its running count with
      // this total, and a total still growing could let the first answer end the pass.
      if (connections[i]) ++pass->peerConnectionCount;
    }
    if (pass->isUploadReport) {
      {
        // Cleared before the connections are asked, so this pass's reports go into empty arrays.
        // The lock ends with this block because sendCodecStatistic takes the same non-recursive
        // mutex.
        std::lock_guard<std::mutex> lock(self->statsCondition);
        self->resetCodecStatisticArrays();
      }
      // No callback would ever arrive to complete such a pass, so it is answered here, before a
      // timer is started.
      if (pass->peerConnectionCount == 0) {
        // Nothing to wait for: the guard hears the empty record.
        if (!pass->answered.exchange(true)) self->sendCodecStatistic();
        return;
      }
      // The answer does not wait for a connection that never reports.
      const uint64_t timer = diagnosticTimerStart(kCodecStatisticWait, std::chrono::milliseconds(0), [weak, pass] {
        // The engine is tested first, so a pass whose engine has gone isn't marked as answered.
        // Otherwise exchange returns true when the last sort was quicker, and the timer does
        // nothing.
        std::shared_ptr<WebRTCHelper> engine = weak.lock();
        if (!engine || pass->answered.exchange(true)) return;
        RtcLog("statisticAllStream wait over, reported:%d of %d", pass->reportedCount.load(),
               pass->peerConnectionCount);
        engine->sendCodecStatistic();
      });
      // Noted so that the sort which completes the pass can cancel the wait.
      pass->waitTimer = timer;
      // A pass answered before its timer was noted lets it go here.
      if (pass->answered.load()) diagnosticTimerCancel(timer);
    }
    for (int64_t i = 0; i < 4; ++i) {
      const std::shared_ptr<rtcf::PeerConnection>& pc = connections[i];
      if (!pc) continue;
      // The ids of the tracks this connection carries when it is asked. The sort drops reports for
      // other tracks, except on connection 0 or in an isAll pass.
      auto trackIdSet = std::make_shared<std::set<std::string>>();
      for (const std::shared_ptr<rtcf::RtpTransceiver>& transceiver : pc->transceivers()) {
        // A transceiver without a mid isn't part of the negotiated session yet, so its tracks are
        // left out.
        if (!transceiver || transceiver->mid().empty()) continue;
        if (auto receiver = transceiver->receiver()) {
          if (auto track = receiver->track()) trackIdSet->insert(track->trackId());
        }
        if (auto sender = transceiver->sender()) {
          if (auto track = sender->track()) trackIdSet->insert(track->trackId());
        }
      }
      const int index = static_cast<int>(i);
      pc->legacyStatistics([weak, pass, index, trackIdSet](std::vector<rtcf::LegacyStatsReport> reports) {
        RtcLog("statisticAllStream connection:%d statistic stats.count:%d", index, static_cast<int>(reports.size()));
        std::shared_ptr<WebRTCHelper> engine = weak.lock();
        if (!engine) return;
        std::shared_ptr<ConcurrentQueue> concurrent = engine->concurrentQueue();
        if (!concurrent) return;
        // The reports are moved into the task, so the sort works on its own data and the
        // statistics callback returns quickly.
        concurrent->Async([weak, pass, index, trackIdSet, reports = std::move(reports)] {
          std::shared_ptr<WebRTCHelper> me = weak.lock();
          if (me) me->sortCodecStatisticReports(*pass, index, *trackIdSet, reports);
        });
      });
    }
  });
}

// Runs on the concurrent queue, possibly for several connections of one pass at once. The shared
// arrays are guarded by statsCondition and the pass by its atomics.
void WebRTCHelper::sortCodecStatisticReports(CodecStatisticPass& pass, int index,
                                             const std::set<std::string>& trackIdSet,
                                             const std::vector<rtcf::LegacyStatsReport>& reports) {
  // Leaves without counting this connection; sendCodecStatistic makes the same check and sends
  // nothing outside a call.
  if (!isCallConnected()) {
    RtcLog("statisticAllStream statsForTrack callback return");
    return;
  }
  const char* label = kCsConnectionLabels[index];
  std::string assistant;
  // Only the main receiving connection needs the assistant track's id. It is copied and
  // midCondition released before statsCondition is taken, so the two locks are not nested here.
  if (index == EmSub) {
    std::lock_guard<std::mutex> midLock(midCondition);
    assistant = assistantTrackId;
  }
  std::vector<std::string> printed;
  if (isCodecStatisticRequested) {
    std::lock_guard<std::mutex> lock(statsCondition);
    for (const rtcf::LegacyStatsReport& report : reports) {
      const StatsValues& v = report.values;
      // Reports without a mediaType don't describe an audio or video stream; they are neither
      // stored nor printed.
      const std::string* mediaType = StatsFind(v, "mediaType");
      if (mediaType == nullptr) continue;
      if (pass.isAll) RtcLog("%s", (report.id + " " + report.type + " " + CsDescribe(v)).c_str());
      const std::string* trackId = StatsFind(v, "googTrackId");
      const std::string key = trackId != nullptr ? *trackId : std::string();
      const bool video = *mediaType == "video";
      const bool audio = *mediaType == "audio";
      if (index == 0) {
        // Reports of the main sending connection are taken without looking at trackIdSet, so one
        // without a googTrackId still counts. buildCodecStatistic then tries its ssrc.
        if (pass.isUploadReport && !pass.isAll) {
          if (video) CsAppend(mainStreamSendVideoStatisticArray, v);
          if (audio) CsAppend(mainStreamSendAudioStatisticArray, v);
        }
      } else if (!pass.isAll) {
        // The continue also skips the print at the end of the loop, so a print pass without isAll
        // shows matched tracks only for connections 1 to 3.
        if (trackId == nullptr || trackIdSet.count(key) == 0) {
          RtcLog("statisticAllStream i:%d track is not exist:%s", index, key.c_str());
          continue;
        }
        if (pass.isUploadReport) {
          if (index == 1) {
            if (video) {
              // The assistant's video can arrive on the main receiving connection; it is then
              // filed with the second stream, in the array that connection 3 also fills. An empty
              // id means that there is no such track, and the video counts as main.
              if (!assistant.empty() && assistant == key) {
                CsAppend(secondStreamReceiveVideoStatisticArray, v);
              } else {
                CsAppend(mainStreamReceiveVideoStatisticArray, v);
              }
            }
            if (audio) CsAppend(mainStreamReceiveAudioStatisticArray, v);
          } else if (index == 2) {
            // Audio on connections 2 and 3 isn't recorded; there is no array for it.
            if (video) CsAppend(secondStreamSendVideoStatisticArray, v);
          } else if (video) {
            CsAppend(secondStreamReceiveVideoStatisticArray, v);
          }
        }
      }
      if (!pass.isUploadReport) printed.push_back(std::string(label) + " :" + CsDescribe(v) + "\n");
    }
  }
  // Printed outside the lock: the shell's output may block.
  for (const std::string& line : printed) ZurPrintf(1, 0, "%s", line.c_str());
  // Counted after the reports were stored, so whoever sees the full count knows that the arrays
  // hold each counted connection's reports. With three connections the sorts get 1, 2 and 3 in
  // some order, and the one that gets 3 answers.
  const int reported = ++pass.reportedCount;
  RtcLog("statisticAllStream statsForTrack completionHandler %d", reported);
  // The exchange comes last on purpose: && stops early, so an incomplete or print pass doesn't
  // mark itself as answered.
  if (pass.isUploadReport && reported >= pass.peerConnectionCount && !pass.answered.exchange(true)) {
    // A 0 means the timer isn't noted yet; statisticAllStream then sees `answered` and cancels it
    // itself.
    if (const uint64_t timer = pass.waitTimer.load()) diagnosticTimerCancel(timer);
    sendCodecStatistic();
  }
}

// Sends whatever the arrays hold at this moment, which after a timeout can be part of the
// connections. It must be called without statsCondition held.
void WebRTCHelper::sendCodecStatistic() {
  if (!isCallConnected()) {
    RtcLog("sendCodecStatistic isCallDisConnected return");
    return;
  }
  RtcLog("sendCodecStatistic begin");
  CodecStatisticInput in;
  {
    // Arrays and bitrate tables are copied under one lock, so a sort still running can't change
    // them halfway. Building and posting then happen without it.
    std::lock_guard<std::mutex> lock(statsCondition);
    // An array that doesn't exist becomes an empty one and adds no entries to the record.
    auto copy = [](const std::unique_ptr<std::vector<StatsValues>>& array) {
      return array ? *array : std::vector<StatsValues>();
    };
    in.mainSendAudio = copy(mainStreamSendAudioStatisticArray);
    in.mainReceiveAudio = copy(mainStreamReceiveAudioStatisticArray);
    in.mainSendVideo = copy(mainStreamSendVideoStatisticArray);
    in.mainReceiveVideo = copy(mainStreamReceiveVideoStatisticArray);
    in.secondSendVideo = copy(secondStreamSendVideoStatisticArray);
    in.secondReceiveVideo = copy(secondStreamReceiveVideoStatisticArray);
    fillCodecStatisticBitrates(&in);
  }
  in.maxFrameRate = maxFrameRate();
  in.capturerWidth = capturerWidth();
  in.capturerHeight = capturerHeight();
  in.secondStreamMaxFrameRate = secondStreamMaxFrameRate;
  in.secondStreamCapturerWidth = secondStreamCapturerWidth;
  in.secondStreamCapturerHeight = secondStreamCapturerHeight;
  RtcLog("mainStreamSendAudio count:%d", static_cast<int>(in.mainSendAudio.size()));
  RtcLog("mainStreamReceiveAudio count:%d", static_cast<int>(in.mainReceiveAudio.size()));
  RtcLog("mainStreamSendVideo cout:%d", static_cast<int>(in.mainSendVideo.size()));
  RtcLog("secondStreamSendVideo cout:%d", static_cast<int>(in.secondSendVideo.size()));
  RtcLog("mainStreamReceiveVideo count:%d", static_cast<int>(in.mainReceiveVideo.size()));
  RtcLog("secondStreamReceiveVideo count:%d", static_cast<int>(in.secondReceiveVideo.size()));

  mt::TAgentCodecStatistic record;
  buildCodecStatistic(in, &record);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp);
  msg.AddBody(record);
  (void)MtRtcMpPostToGuard(msg);
  RtcLog("sendCodecStatistic end");
}

// ---------------------------------------------------------------- media collect

void WebRTCHelper::statisticForMediaCollect() {
  if (!isCallConnected()) {
    RtcLog("statisticForMediaCollect isCallDisconnected return");
    return;
  }
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("statisticForMediaCollect weakSelf.rtcSerialDispatchQueue==nil return");
    return;
  }
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  queue->Async([weak] {
    std::shared_ptr<WebRTCHelper> self = weak.lock();
    if (!self) return;
    // Read once under queueMutex, so one collection uses the same type for each connection: 0
    // collects sending tracks, 1 receiving ones, and other values both.
    int32_t collectType = 0;
    {
      std::lock_guard<std::mutex> lock(self->queueMutex);
      collectType = self->mediaCollectType;
    }
    // Each report goes out from the concurrent queue.
    auto deliver = [weak](std::shared_ptr<const rtcf::StatisticsReport> report, const char* kind,
                          const char* direction) {
      if (!report) return;
      std::shared_ptr<WebRTCHelper> engine = weak.lock();
      if (!engine) return;
      std::shared_ptr<ConcurrentQueue> concurrent = engine->concurrentQueue();
      if (!concurrent) return;
      // The report is shared and so stays alive until this runs, and its conversion to JSON
      // happens here rather than in the statistics callback. kind and direction are string
      // literals, so the plain pointers stay valid across queues.
      concurrent->Async([weak, report, kind, direction] {
        if (std::shared_ptr<WebRTCHelper> me = weak.lock()) {
          me->sendStatsForMediaCollect(report->ToJson(), kind, direction, report->timestamp_us);
        }
      });
    };
    // Covers connections 0 to 2; the fourth one, which statisticAllStream does ask, is not
    // collected here.
    for (int64_t i = 0; i < 3; ++i) {
      std::shared_ptr<rtcf::PeerConnection> pc = self->selectPeerConnection(i);
      if (!pc) continue;
      if (i == EmPub || i == EmAssPub) {
        if (collectType == 1) continue;
        for (const std::shared_ptr<rtcf::RtpTransceiver>& transceiver : pc->transceivers()) {
          std::shared_ptr<rtcf::RtpSender> sender = transceiver ? transceiver->sender() : nullptr;
          // Each step passes a null on, so a transceiver without a sender or a sender without a
          // track is skipped below.
          std::shared_ptr<rtcf::MediaStreamTrack> track = sender ? sender->track() : nullptr;
          if (!track) continue;
          const bool video = track->kind() == "video";
          // Video on the second sending connection is "dualvideo", while audio is "audio" on
          // either one.
          const char* kind = video ? (i == EmAssPub ? "dualvideo" : "video") : "audio";
          // `deliver` is captured by value, because the answer may come after this task and its
          // locals have gone.
          pc->statisticsForSender(sender, [deliver, kind](std::shared_ptr<const rtcf::StatisticsReport> report) {
            deliver(std::move(report), kind, "send");
          });
        }
      } else {
        if (collectType == 0) continue;
        std::string assistant;
        {
          std::lock_guard<std::mutex> lock(self->midCondition);
          assistant = self->assistantTrackId;
        }
        for (const std::shared_ptr<rtcf::RtpTransceiver>& transceiver : pc->transceivers()) {
          std::shared_ptr<rtcf::RtpReceiver> receiver = transceiver ? transceiver->receiver() : nullptr;
          std::shared_ptr<rtcf::MediaStreamTrack> track = receiver ? receiver->track() : nullptr;
          if (!track) continue;
          const bool video = track->kind() == "video";
          // On the receiving side both streams share one connection, so the track id and not the
          // connection decides what is "dualvideo". An empty assistant id matches nothing.
          const bool isAssistant = !assistant.empty() && track->trackId() == assistant;
          const char* kind = video ? (isAssistant ? "dualvideo" : "video") : "audio";
          pc->statisticsForReceiver(receiver,
                                    [deliver, kind](std::shared_ptr<const rtcf::StatisticsReport> report) {
                                      deliver(std::move(report), kind, "recv");
                                    });
        }
      }
    }
  });
}

void WebRTCHelper::sendStatsForMediaCollect(const std::string& json, const char* kind, const char* direction,
                                            double timestampUs) {
  if (kind == nullptr) {
    RtcLog("sendStatsForMediaCollect strkind==nil");
    return;
  }
  if (direction == nullptr) {
    RtcLog("sendStatsForMediaCollect strdirect==nil");
    return;
  }
  // An empty report is dropped without a message.
  if (json.empty()) return;
  RtcLog("sendStatsForMediaCollect strkind:%s,strdirect:%s", kind, direction);
  mt::TString text;
  text.set_value(json);
  mt::TAgentWebRtcStatis statis;
  // The test also turns a NaN into 0, and converting a negative double to an unsigned type would
  // be undefined. Fractions of a microsecond are cut off.
  statis.set_timestamp(timestampUs > 0 ? static_cast<uint64_t>(timestampUs) : 0);
  statis.set_mediatype(kind);
  statis.set_direct(direction);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_WebRtcStatis_Ntf);
  // The message has two bodies, first the JSON text and then its description; a reader has to take
  // them in this order.
  msg.AddBody(text);
  msg.AddBody(statis);
  (void)MtRtcMpPostMsg(msg);
}

}  // namespace mtrtcmp
