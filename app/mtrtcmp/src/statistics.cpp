// Statistics ticks: per-stream quality records, losses, audio activity,
// mixed-audio sources and the no-received-bytes detector.
//
// A tick runs on the serial queue: it reads the connections' transceivers and
// receiver sources and asks the library for the reports. Each report's
// completion arrives on a library thread and only moves its work onto the
// concurrent queue, so the four connection reports of one tick (and the
// layer reports) may run at once: the tables are touched only under
// statsCondition, the tick's shared values are atomic, and the
// no-received-bytes evaluation runs once, after the last connection report
// of the tick.

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <utility>

#include "enginepost.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp/mtrtcmp.h"
#include "packetcapture.h"
#include "rtclog.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "webrtchelper.h"

namespace mtrtcmp {

namespace {

// ---------------------------------------------------------------- values

double StatsDoubleOr(const StatsValues& v, const char* key, double otherwise) {
  // The fallback is used only when the key is not found. Text that is present but holds no number
  // makes strtod return 0, not the fallback.
  const std::string* text = StatsFind(v, key);
  return text ? std::strtod(text->c_str(), nullptr) : otherwise;
}

uint32_t StatsU32(const StatsValues& v, const char* key) {
  return static_cast<uint32_t>(StatsIntOr(v, key));
}

// ---------------------------------------------------------------- posts

EnginePosts& StatsPosts() {
  // A single instance for the whole process, created on first use with thread-safe initialisation,
  // as posts can come from several queue threads at once. A hook set on it therefore applies to
  // every WebRTCHelper.
  static EnginePosts posts;
  return posts;
}

void StatsPost(const CMtMsg& msg) { StatsPosts().Post(msg); }

// The record of a tick's report, completed from its tracking entries.
void StatsComplete(RtcStatsData& record, const RtcStatsData* bitrateEntry, const RtcStatsData* lossEntry) {
  // A null entry leaves the record's own values untouched. For one stream both pointers usually
  // lead to the same table entry, since bitrate and loss are tracked under the same key.
  if (bitrateEntry) record.bitrate = bitrateEntry->bitrate;
  if (lossEntry) {
    record.packageLost = lossEntry->packageLost;
    record.packageLostPercent = lossEntry->packageLostPercent;
    record.realTimePackageLostPercent = lossEntry->realTimePackageLostPercent;
  }
}

}  // namespace

void WebRTCHelper::setStatsPostHookForTesting(std::function<void(const std::string& envelope)> hook) {
  StatsPosts().SetHook(std::move(hook));
}

// ---------------------------------------------------------------- pure steps

bool WebRTCHelper::advanceStatisticCount(int32_t interval, int32_t* count) {
  // Counts ticks until they cover a minute: with an interval of 5 the twelfth call sees 5 * 12 =
  // 60, resets the count and returns true. An interval of 0 never gets there. The product is taken
  // in 64 bits so that it cannot overflow.
  const int32_t n = *count + 1;
  if (static_cast<int64_t>(interval) * n >= 60) {
    *count = 0;
    return true;
  }
  *count = n;
  return false;
}

bool WebRTCHelper::trackBitrate(RtcStatsData& entry, int64_t bytes, int32_t interval, bool isIntervalChanged) {
  // The entry holds the byte counter of the previous tick. Dividing the difference by 128 turns
  // bytes into units of 1024 bits: 64000 more bytes in 5 seconds give 500 / 5 = 100.
  const int64_t d = bytes - entry.transferBytes;
  // A counter that went back, or a tick whose interval has just changed, would give a meaningless
  // rate, so the last bitrate stays. The new counter is stored in any case, as the base for the
  // next tick.
  if (d >= 0 && !isIntervalChanged && interval > 0) entry.bitrate = (d / 128) / interval;
  entry.transferBytes = bytes;
  // Tells whether the counter moved at all, in either direction; statisticConnectionReport uses
  // this as the sign that bytes arrive.
  return d != 0;
}

double WebRTCHelper::minuteAverageLoss(double accumulator, int32_t interval) {
  // The accumulator holds one value per tick, so the average divides by the ticks in a minute: at
  // interval 5 a sum of 4.8 over 12 ticks gives 0.4. An interval of 0 or above 60 gives no ticks,
  // and the sum is returned undivided to avoid dividing by zero.
  const int32_t ticks = interval > 0 ? 60 / interval : 0;
  return ticks > 0 ? accumulator / ticks : accumulator;
}

// Reads only what identifies the stream. Bitrate and loss need the previous tick's counters, so
// StatsComplete adds them later from the tracking tables. A missing key leaves its field as it
// was.
void WebRTCHelper::translateSendAudioStats(const StatsValues& v, RtcStatsData& r) {
  r.mediaType = 0;
  if (const std::string* id = StatsFind(v, "googTrackId")) r.trackId = *id;
  if (const std::string* codec = StatsFind(v, "googCodecName")) r.protocol = *codec;
}

void WebRTCHelper::translateReceiveAudioStats(const StatsValues& v, RtcStatsData& r) { translateSendAudioStats(v, r); }

namespace {

// The legacy keys of a video report, sent or received.
struct StatsVideoKeys {
  const char* width;
  const char* height;
  const char* rate;
  const char* frames;
};
constexpr StatsVideoKeys kStatsSentVideo{"googFrameWidthSent", "googFrameHeightSent", "googFrameRateSent",
                                         "framesEncoded"};
constexpr StatsVideoKeys kStatsReceivedVideo{"googFrameWidthReceived", "googFrameHeightReceived",
                                             "googFrameRateReceived", "framesDecoded"};

// Sent and received video differ only in the names of four keys, so both go through here with
// their own key table.
void StatsTranslateVideo(const StatsValues& v, const StatsVideoKeys& keys, RtcStatsData& r) {
  r.mediaType = 1;
  if (const std::string* id = StatsFind(v, "googTrackId")) r.trackId = *id;
  r.frameWidth = StatsU32(v, keys.width);
  r.frameHeigth = StatsU32(v, keys.height);
  r.frameRate = StatsU32(v, keys.rate);
  r.frameCount = StatsIntOr(v, keys.frames);
  if (const std::string* codec = StatsFind(v, "googCodecName")) r.protocol = *codec;
}

}  // namespace

void WebRTCHelper::translateSendVideoStats(const StatsValues& v, RtcStatsData& r) {
  StatsTranslateVideo(v, kStatsSentVideo, r);
}

void WebRTCHelper::translateReceiveVideoStats(const StatsValues& v, RtcStatsData& r) {
  StatsTranslateVideo(v, kStatsReceivedVideo, r);
}

void WebRTCHelper::translateSendVideoOutboundRtpStats(const StatsValues& v, RtcStatsData& r) {
  r.isRtpStats = true;
  r.frameHeigth = StatsU32(v, "frameHeight");
  r.frameWidth = StatsU32(v, "frameWidth");
  // The rate can be fractional text, so it is read as a double and cut to a whole number: 29.97
  // becomes 29.
  r.frameRate = static_cast<uint32_t>(StatsDoubleOr(v, "framesPerSecond", 0));
  r.package = StatsIntOr(v, "packetsSent");
  r.rid = static_cast<int32_t>(StatsIntOr(v, "rid"));
  r.ssrc = StatsIntOr(v, "ssrc");
  // This is the running total of bytes, not a rate; updateLayerRecords compares it with the
  // layer's previous total to get the bitrate.
  r.transferBytes = StatsIntOr(v, "bytesSent");
}

void WebRTCHelper::translateSendVideoInboundRtpStats(const StatsValues& v, RtcStatsData& r) {
  r.isRtpStats = true;
  // Here -1 stands for a value that the report lacks, which keeps it apart from a real 0.
  // updateLayerRecords relies on this for packageLost.
  r.jitter = StatsDoubleOr(v, "jitter", -1.0);
  r.packageLost = static_cast<int64_t>(StatsDoubleOr(v, "packetsLost", -1.0));
  r.roundTripTime = StatsDoubleOr(v, "roundTripTime", -1.0);
  r.ssrc = StatsIntOr(v, "ssrc");
}

// Updates a stream's entry with two losses: over the stream's whole life and since the previous
// call. With 10 lost and 990 packets stored, a report of 15 and 1085 gives 15 / 1100, about 0.014,
// for the first and 5 / (5 + 95) = 0.05 for the second. The entry's counters are overwritten on
// the way, so call it once per report and hold statsCondition when the entry is in a shared table.
void WebRTCHelper::calculatePackageLostPercent(const StatsValues& v, RtcStatsData& e, bool isSent) {
  int64_t lostDelta = 0;
  const std::string* lostText = StatsFind(v, "packetsLost");
  const int64_t lost = lostText ? StatsInt(*lostText) : 0;
  if (lostText && lost > 0) {
    // The difference must be taken before the stored count is overwritten; the same holds for the
    // packets below.
    lostDelta = lost - e.packageLost;
    e.packageLost = lost;
  } else {
    e.packageLost = 0;
  }

  int64_t pkDelta = 0;
  const std::string* packetsText = StatsFind(v, isSent ? "packetsSent" : "packetsReceived");
  if (!packetsText) {
    e.packageLostPercent = 0;
    e.package = 0;
  } else {
    const int64_t packets = StatsInt(*packetsText);
    if (packets == 0) {
      e.packageLostPercent = 0;
      e.package = 0;
    } else if (packets < 0) {
      e.package = 0;
    } else {
      pkDelta = packets - e.package;
      e.package = packets;
    }
    // Uses the loss count stored above, so that block has to run first. The check on the total
    // avoids a division by zero.
    const long double total = static_cast<long double>(packets) + static_cast<long double>(e.packageLost);
    if (total > 0) e.packageLostPercent = static_cast<long double>(e.packageLost) / total;
  }

  const int64_t d = lostDelta + pkDelta;
  // If neither counter moved, or the loss counter went back, there is nothing to measure and the
  // previous real-time value stays.
  if (d > 0 && lostDelta >= 0) {
    e.realTimePackageLostPercent = static_cast<long double>(lostDelta) / static_cast<long double>(d);
  }
}

void WebRTCHelper::layerRecordsFromReport(const rtcf::StatisticsReport& report, std::vector<RtcStatsData>& layers) {
  // A layer's data is split over two kinds of object: outbound-rtp has the local counters,
  // remote-inbound-rtp has what the far end reports back. They are joined by SSRC in whichever
  // order they come, and each translator fills only its own fields.
  for (const auto& [id, object] : report.statistics) {
    const bool outbound = object.type == "outbound-rtp";
    if (!outbound && object.type != "remote-inbound-rtp") continue;
    const int64_t ssrc = StatsIntOr(object.values, "ssrc");
    auto it = std::find_if(layers.begin(), layers.end(), [ssrc](const RtcStatsData& r) { return r.ssrc == ssrc; });
    if (it == layers.end()) {
      layers.emplace_back();
      // emplace_back may move the vector's storage, so the iterator is taken anew instead of
      // reusing the old one.
      it = layers.end() - 1;
    }
    if (outbound) {
      translateSendVideoOutboundRtpStats(object.values, *it);
    } else {
      translateSendVideoInboundRtpStats(object.values, *it);
    }
  }
}

// Turns the running totals of each layer into a bitrate and a loss by comparing them with the
// layer's entry in the table, then refreshes that entry. The caller must hold the lock that guards
// the table.
void WebRTCHelper::updateLayerRecords(std::vector<RtcStatsData>& layers, RtcStatsDictionary& layerTable,
                                      int32_t interval, bool isIntervalChanged) {
  for (RtcStatsData& r : layers) {
    // The table is keyed by the rid as decimal text, so a layer keeps its history even if its SSRC
    // changes.
    auto [it, created] = layerTable.try_emplace(std::to_string(r.rid));
    RtcStatsData& previous = it->second;
    if (created) previous.rid = r.rid;

    trackBitrate(previous, r.transferBytes, interval, isIntervalChanged);
    r.bitrate = previous.bitrate;

    if (r.packageLost == -1) {  // no report from the far end
      // The stored packet and loss counts are left alone here, so the next report from the far end
      // is measured against the last one that had data.
      previous.realTimePackageLostPercent = -1;
      continue;
    }
    const int64_t lostDelta = r.packageLost - previous.packageLost;
    const int64_t pkDelta = r.package - previous.package;
    long double loss = 0;
    // Needs at least one new packet, which also rules out a division by zero. 10 more lost over
    // 200 more packets give 0.05. When the interval has just changed, the previous loss is carried
    // over instead of computed.
    if (lostDelta >= 0 && pkDelta >= 1) {
      loss = isIntervalChanged ? previous.realTimePackageLostPercent
                               : static_cast<long double>(lostDelta) / static_cast<long double>(pkDelta);
    }
    r.realTimePackageLostPercent = loss;
    previous.realTimePackageLostPercent = loss;
    previous.package = r.package;
    previous.packageLost = r.packageLost;
  }
  // Highest rid first: 0, 1, 2 come out as 2, 1, 0. Records with equal rids keep their order.
  std::stable_sort(layers.begin(), layers.end(),
                   [](const RtcStatsData& a, const RtcStatsData& b) { return a.rid > b.rid; });
}

bool WebRTCHelper::isMixAudioCsrcDictionaryChanged(const std::map<std::string, uint32_t>& m) {
  // Takes midCondition itself, and a std::mutex is not recursive, so the caller must not hold it.
  // With no map remembered, any map counts as changed.
  std::lock_guard<std::mutex> lock(midCondition);
  return !lastMixAudioCsrcDictionary || *lastMixAudioCsrcDictionary != m;
}

// ---------------------------------------------------------------- the tick

std::shared_ptr<WebRTCHelper::StatsTick> WebRTCHelper::makeStatsTick() {
  // The settings are copied once into the tick, so all callbacks of this tick work with the same
  // values even if a timer change happens while they are under way.
  auto tick = std::make_shared<StatsTick>();
  const int32_t interval = dispatchSourceInterval.load();
  int32_t count = dispatchSourceStatisticCount.load();
  tick->isMinuteBoundary = advanceStatisticCount(interval, &count);
  dispatchSourceStatisticCount = count;
  // An interval of 0 is replaced by 5, because the tick's value is used as a divisor when the last
  // connection report is evaluated.
  tick->interval = interval == 0 ? 5 : interval;
  tick->isIntervalChanged = isDispatchSourceChanged.load();
  tick->isRepeatStart = isStatisticRepeatStart.load();
  return tick;
}

void WebRTCHelper::statistic() {
  if (!isCallConnected()) {
    RtcLog("statistic isCallDisconnected return");
    return;
  }
  std::shared_ptr<StatsTick> tick = makeStatsTick();
  std::shared_ptr<rtcf::PeerConnection> connections[4];
  // All connections are counted before any report is requested. If the counting were mixed with
  // the requests, a fast completion could match a partial count and trigger the final evaluation
  // too early.
  for (uint32_t i = 0; i < 4; ++i) {
    connections[i] = selectPeerConnection(i);
    if (connections[i]) ++tick->peerConnectionCount;
  }
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();

  for (uint32_t i = 0; i < 4; ++i) {
    const std::shared_ptr<rtcf::PeerConnection>& pc = connections[i];
    if (!pc) {
      // While the repeated display is on, a missing connection still reports, with null data, so
      // the delegate hears about each of the four indexes.
      if (tick->isRepeatStart) {
        if (std::shared_ptr<ConcurrentQueue> queue = concurrentQueue()) {
          queue->Async([weak, i] {
            std::shared_ptr<WebRTCHelper> self = weak.lock();
            if (!self) return;
            if (WebRTCHelperDelegate* d = self->delegate()) d->statisticWithDataArray(*self, nullptr, i);
          });
        }
      }
      continue;
    }

    // Gathers the track ids in use on this connection now. The report is checked against them
    // later, so that entries for other tracks are left out.
    std::set<std::string> trackIdSet;
    std::set<std::string> receiverSsrcSet;
    std::optional<std::map<std::string, uint32_t>> mixAudioCsrcDictionary;
    for (const std::shared_ptr<rtcf::RtpTransceiver>& transceiver : pc->transceivers()) {
      if (!transceiver || transceiver->mid().empty()) continue;
      std::shared_ptr<rtcf::RtpReceiver> receiver = transceiver->receiver();
      std::shared_ptr<rtcf::RtpSender> sender = transceiver->sender();
      std::shared_ptr<rtcf::MediaStreamTrack> receiverTrack = receiver ? receiver->track() : nullptr;
      std::shared_ptr<rtcf::MediaStreamTrack> senderTrack = sender ? sender->track() : nullptr;
      if (receiverTrack) trackIdSet.insert(receiverTrack->trackId());
      if (senderTrack) trackIdSet.insert(senderTrack->trackId());
      const rtcf::MediaType kind = transceiver->mediaType();

      // Layer statistics are asked per sender and only for the repeated display. They do not take
      // part in the tick's finished count, which covers connection reports only.
      if ((i == EmPub || i == EmAssPub) && tick->isRepeatStart && kind == rtcf::MediaType::kVideo && sender) {
        // The callback holds the engine weakly, since it may come after the engine is gone, and
        // only passes the work to the concurrent queue. The tick is held strongly, so its shared
        // values live until the last callback is done.
        pc->statisticsForSender(sender, [weak, i, tick](std::shared_ptr<const rtcf::StatisticsReport> report) {
          std::shared_ptr<WebRTCHelper> self = weak.lock();
          if (!self) return;
          std::shared_ptr<ConcurrentQueue> queue = self->concurrentQueue();
          if (!queue) return;
          queue->Async([weak, i, tick, report] {
            std::shared_ptr<WebRTCHelper> engine = weak.lock();
            if (engine) engine->statisticLayers(i, report.get(), tick);
          });
        });
      }

      if (i == EmSub && receiverTrack && !receiverTrack->trackId().empty()) {
        // For video the SSRC of the received stream is wanted, for audio the CSRC, which names a
        // contributor to the mix. The first source of the wanted type is taken and the rest are
        // ignored.
        const rtcf::RtpSource::Type wanted =
            kind == rtcf::MediaType::kVideo ? rtcf::RtpSource::Type::kSsrc : rtcf::RtpSource::Type::kCsrc;
        if (kind == rtcf::MediaType::kVideo || kind == rtcf::MediaType::kAudio) {
          // The receiver is known to exist here, because receiverTrack could only have come from
          // it.
          for (const rtcf::RtpSource& source : receiver->sources()) {
            if (source.sourceType != wanted) continue;
            if (kind == rtcf::MediaType::kVideo) {
              receiverSsrcSet.insert(std::to_string(source.sourceId));
            } else {
              if (!mixAudioCsrcDictionary) mixAudioCsrcDictionary.emplace();
              (*mixAudioCsrcDictionary)[receiverTrack->trackId()] = source.sourceId;
            }
            break;
          }
        }
      }
    }

    if (i == EmSub) {
      if (mixAudioCsrcDictionary) {
        if (std::shared_ptr<ConcurrentQueue> queue = concurrentQueue()) {
          queue->Async([weak, m = std::move(*mixAudioCsrcDictionary)] {
            if (std::shared_ptr<WebRTCHelper> self = weak.lock()) self->mixAudioReport(m);
          });
        }
      } else {
        RtcLog("statistic isMixAudioCsrcDictionaryChanged nil");
        std::lock_guard<std::mutex> lock(midCondition);
        // With no CSRC on any track the remembered map is dropped, so the next map is reported as
        // changed even if it equals the one before the gap.
        lastMixAudioCsrcDictionary.reset();
      }
    }

    // The call may have ended during the loop. Leaving here means that the finished count cannot
    // reach the number of connections, so this tick gives no verdict on received bytes.
    if (!isCallConnected()) {
      RtcLog("statistic statsForTrack return");
      return;
    }
    RtcLog("statistic statsForTrack:%d", static_cast<int>(i));
    // Being mutable lets the callback move its captured sets on to the queued task; in a const
    // lambda std::move would copy them.
    pc->legacyStatistics([weak, i, tick, trackIdSet = std::move(trackIdSet),
                          receiverSsrcSet = std::move(receiverSsrcSet)](
                             std::vector<rtcf::LegacyStatsReport> reports) mutable {
      std::shared_ptr<WebRTCHelper> self = weak.lock();
      if (!self) return;
      std::shared_ptr<ConcurrentQueue> queue = self->concurrentQueue();
      if (!queue) return;
      queue->Async([weak, i, tick, reports = std::move(reports), trackIdSet = std::move(trackIdSet),
                    receiverSsrcSet = std::move(receiverSsrcSet)] {
        if (std::shared_ptr<WebRTCHelper> engine = weak.lock()) {
          engine->statisticConnectionReport(i, reports, trackIdSet, receiverSsrcSet, tick);
        }
      });
    });
  }
}

// ---------------------------------------------------------------- a connection's reports

void WebRTCHelper::statisticConnectionReport(uint32_t i, const std::vector<rtcf::LegacyStatsReport>& reports,
                                             const std::set<std::string>& trackIdSet,
                                             const std::set<std::string>& receiverSsrcSet,
                                             const std::shared_ptr<StatsTick>& tick) {
  // Checked again because the task may run after the call ended. Such a report is not counted as
  // finished either.
  if (!isCallConnected()) {
    RtcLog("statistic statsForTrack callback return");
    return;
  }
  std::vector<RtcStatsData> dataArray;
  std::optional<std::map<std::string, bool>> heardDictionary;
  std::vector<std::string> heardArray;
  std::optional<std::map<std::string, bool>> hasFrameDictionary;
  double lossSum = 0.0;
  int32_t lossCount = 0;
  bool anomalyNow = false;

  // The bitrate entry of a report: the table's entry for the key, made on
  // the stream's first report.
  auto bitrateTracking = [&](RtcStatsDictionary& table, const std::string& key, const std::string& counter) {
    const int64_t bytes = StatsInt(counter);
    auto it = table.find(key);
    if (it == table.end()) {
      // The first report only stores the counter as a base. Without that, all bytes since the
      // stream began would count as one interval's traffic and give a huge bitrate.
      RtcStatsData& entry = table[key];
      entry.trackId = key;
      entry.transferBytes = bytes;
      return &entry;
    }
    // One receiving stream whose counter moved is enough to clear the flag for the whole tick,
    // whichever connection it belongs to.
    if (trackBitrate(it->second, bytes, tick->interval, tick->isIntervalChanged) && (i == EmSub || i == EmAssSub)) {
      tick->isNoReceivedBytes = false;
    }
    return &it->second;
  };
  // Finds or makes the entry for a key. It shares the table with the bitrate tracking, so both
  // must be called with statsCondition held.
  auto lossEntry = [](RtcStatsDictionary& table, const std::string& key) -> RtcStatsData& {
    auto [it, created] = table.try_emplace(key);
    if (created) it->second.trackId = key;
    return it->second;
  };

  for (const rtcf::LegacyStatsReport& report : reports) {
    const StatsValues& v = report.values;
    // Everything that is not a stream report goes to the candidate check, which ignores the types
    // it does not know.
    if (report.type != "ssrc") {
      statisticCandidateReport(i, report);
      continue;
    }
    const std::string* mediaType = StatsFind(v, "mediaType");
    if (!mediaType) continue;

    if (*mediaType == "audio") {
      if (i == EmAssPub) continue;
      const std::string* trackId = StatsFind(v, "googTrackId");
      if (!trackId) {
        RtcLog("statistic audio trackId==nil");
        continue;
      }
      const std::string& key = *trackId;
      if (trackIdSet.count(key) == 0) continue;
      {
        std::lock_guard<std::mutex> lock(statsCondition);
        RtcStatsDictionary* table = nullptr;
        const std::string* counter = nullptr;
        if (i == EmSub) {
          table = mainStreamReceiveAudioRtcStatsDictionary.get();
          counter = StatsFind(v, "bytesReceived");
        } else if (i == EmPub) {
          table = mainStreamSendAudioRtcStatsDictionary.get();
          counter = StatsFind(v, "bytesSent");
        }
        // No table or no byte counter in the report means no tracking this time; StatsComplete
        // then leaves the record's bitrate as it is.
        RtcStatsData* bitrateEntry = (table && counter) ? bitrateTracking(*table, key, *counter) : nullptr;
        RtcStatsData* loss = nullptr;
        if (i == EmSub && table) {
          loss = &lossEntry(*table, key);
          calculatePackageLostPercent(v, *loss, false);
        }
        if (tick->isRepeatStart && (i == EmPub || i == EmSub)) {
          RtcStatsData record;
          translateSendAudioStats(v, record);  // sent and received audio read alike
          StatsComplete(record, bitrateEntry, loss);
          dataArray.push_back(std::move(record));
        }
      }
      if (i == EmPub || i == EmSub) {
        // Outside the lock, since it touches only locals. A level of 400 counts as heard, 399 does
        // not; the map gets both cases, the array only the heard tracks.
        if (const std::string* level = StatsFind(v, i == EmPub ? "audioInputLevel" : "audioOutputLevel")) {
          const bool heard = StatsInt(*level) >= 400;
          if (!heardDictionary) heardDictionary.emplace();
          (*heardDictionary)[key] = heard;
          if (heard) heardArray.push_back(key);
        }
      }
    } else if (*mediaType == "video") {
      std::string key;
      if (const std::string* trackId = StatsFind(v, "googTrackId")) {
        key = *trackId;
        if (trackIdSet.count(key) == 0) continue;
        // A received video report must also match an SSRC found among the receiver's sources, not
        // just the track id, so a report for another SSRC under the same track is skipped.
        if (i == EmSub) {
          const std::string* ssrc = StatsFind(v, "ssrc");
          if (!ssrc || receiverSsrcSet.count(*ssrc) == 0) continue;
        }
      } else if (i == EmPub) {
        // A report on this connection without a track id is still tracked, with its SSRC as the
        // key; on the others it is skipped.
        const std::string* ssrc = StatsFind(v, "ssrc");
        if (!ssrc) continue;
        key = *ssrc;
      } else {
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(statsCondition);
        RtcStatsDictionary* table = nullptr;
        const std::string* counter = nullptr;
        switch (i) {
          case EmPub:
            table = mainStreamSendVideoRtcStatsDictionary.get();
            counter = StatsFind(v, "bytesSent");
            break;
          case EmSub:
            table = mainStreamReceiveVideoRtcStatsDictionary.get();
            counter = StatsFind(v, "bytesReceived");
            break;
          case EmAssPub:
            table = secondStreamSendVideoRtcStatsDictionary.get();
            counter = StatsFind(v, "bytesSent");
            break;
          default:
            table = secondStreamReceiveVideoRtcStatsDictionary.get();
            counter = StatsFind(v, "bytesReceived");
            break;
        }
        RtcStatsData* bitrateEntry = (table && counter) ? bitrateTracking(*table, key, *counter) : nullptr;
        RtcStatsData* loss = nullptr;
        if (i != EmAssSub && table) {
          loss = &lossEntry(*table, key);
          calculatePackageLostPercent(v, *loss, i == EmPub || i == EmAssPub);
          const double realTime = static_cast<double>(loss->realTimePackageLostPercent);
          // Collected for the minute average. A single stream that loses half or more in one tick
          // is reported at once, without waiting for the minute to end.
          lossSum += realTime;
          ++lossCount;
          if (realTime >= 0.5) {
            RtcLog("statistic :%d packageLostPercent:%f", static_cast<int>(i), realTime);
            anomalyNow = true;
          }
        }
        if (tick->isRepeatStart && i != EmAssSub) {
          RtcStatsData record;
          if (i == EmSub) {
            translateReceiveVideoStats(v, record);
          } else {
            translateSendVideoStats(v, record);
          }
          StatsComplete(record, bitrateEntry, loss);
          dataArray.push_back(std::move(record));
        }
      }
      if (i == EmPub || i == EmSub || i == EmAssSub) {
        const std::string* rate =
            i == EmAssSub ? nullptr : StatsFind(v, i == EmPub ? "googFrameRateSent" : "googFrameRateReceived");
        if (rate) {
          if (!hasFrameDictionary) hasFrameDictionary.emplace();
          (*hasFrameDictionary)[key] = StatsInt(*rate) != 0;
        } else {
          RtcLog("statistic googFrameRateReceived==nil");
        }
      }
    }
  }

  // The delegate is called after the loop with no lock held, so it can take its time or call back
  // without blocking the other reports of the tick.
  WebRTCHelperDelegate* d = delegate();
  if (heardDictionary && d) {
    d->audioTrackCanBeHeard(*this, *heardDictionary, heardArray.empty() ? nullptr : &heardArray, i == EmPub);
  }
  if (hasFrameDictionary && d) d->videoTrackHasFrame(*this, *hasFrameDictionary, i == EmPub);
  if (tick->isRepeatStart && d) d->statisticWithDataArray(*this, dataArray.empty() ? nullptr : &dataArray, i);

  bool minuteAnomaly = false;
  if (i == EmPub || i == EmSub) {
    std::atomic<double>& accumulator =
        i == EmPub ? mainSendStreamAveragePacketLostPercentInMinute : mainReceiveStreamAveragePacketLostPercentInMinute;
    // The accumulator is atomic, but load, add and store are three steps; the lock keeps another
    // report from changing the value between them.
    std::lock_guard<std::mutex> lock(statsCondition);
    double value = accumulator.load();
    // Adds the mean over the connection's video streams, so more streams do not weigh more: 0.3
    // and 0.5 add 0.4. Twelve such ticks at interval 5 give 4.8, averaged to 0.4 at the minute
    // boundary, which is above the 0.3 limit. The sum then starts again from 0.
    if (lossCount > 0) value += lossSum / lossCount;
    if (tick->isMinuteBoundary) {
      value = minuteAverageLoss(value, tick->interval);
      if (value >= 0.3) {
        if (i == EmPub) {
          RtcLog("statistic :%d isNetAnomalyInMinute :%f", static_cast<int>(i), value);
        } else {
          RtcLog("stream :%d isNetAnomalyInMinute :%f", static_cast<int>(i), value);
        }
        minuteAnomaly = true;
      }
      value = 0;
    }
    accumulator = value;
  }
  if ((minuteAnomaly || anomalyNow) && d) d->netAnomalyWithDataType(*this, static_cast<int32_t>(i));

  // The last connection report of the tick judges whether bytes arrive.
  if (tick->finishedCount.fetch_add(1) + 1 != tick->peerConnectionCount) return;
  bool send = false;
  bool noBytes = false;
  {
    std::lock_guard<std::mutex> lock(statsCondition);
    if (tick->isNoReceivedBytes) {
      if (!isStatsNoReceivedBytesChanged) {
        ++statsNoReceivedBytesChangedCount;
        // At interval 5 the limit is 30 / 5 = 6 ticks. The flag set here then keeps the message
        // from being repeated until bytes arrive again.
        if (statsNoReceivedBytesChangedCount >= 30 / tick->interval) {
          isStatsNoReceivedBytesChanged = true;
          send = true;
          noBytes = true;
        }
      }
    } else if (isStatsNoReceivedBytesChanged) {
      isStatsNoReceivedBytesChanged = false;
      statsNoReceivedBytesChangedCount = 0;
      send = true;
    }
  }
  // The decision is made under the lock, and the message is posted after it is released.
  if (send) {
    sendStatsNoReceivedBytes(noBytes);
    if (!noBytes) RtcLog("statistic isNoReceivedBytes:NO count:0");
  }
}

void WebRTCHelper::statisticCandidateReport(uint32_t i, const rtcf::LegacyStatsReport& report) {
  const bool local = report.type == "localcandidate";
  if (!local && report.type != "remotecandidate") return;
  {
    std::lock_guard<std::mutex> lock(diagCondition);
    if (!isNetCaptureStarted) return;
  }
  std::shared_ptr<RtcPacketObserver> observer = selectPacketObserver(i);
  if (!observer) return;
  const std::string* candidateType = StatsFind(report.values, "candidateType");
  if (!candidateType || *candidateType != "host") return;
  // Starts zeroed, so text that is absent or not a valid IPv4 address leaves 0.0.0.0. Parsing into
  // a separate variable keeps a failed parse from touching it.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (const std::string* ip = StatsFind(report.values, "ipAddress")) {
    in_addr parsed{};
    if (inet_pton(AF_INET, ip->c_str(), &parsed) == 1) address.sin_addr = parsed;
  }
  // The observer's convention: the plain port number, not in network order.
  address.sin_port = static_cast<in_port_t>(StatsIntOr(report.values, "portNumber"));
  const sockaddr_in current = local ? observer->localAddress() : observer->remoteAddress();
  // An unchanged address is not set again, although each tick brings the same candidates.
  if (current.sin_addr.s_addr == address.sin_addr.s_addr && current.sin_port == address.sin_port) return;
  if (local) {
    observer->setLocalAddress(address);
  } else {
    observer->setRemoteAddress(address);
  }
}

// ---------------------------------------------------------------- layers of the sending video

void WebRTCHelper::statisticLayers(uint32_t i, const rtcf::StatisticsReport* report,
                                   const std::shared_ptr<StatsTick>& tick) {
  if (isSaveStats && report) {
    std::ostringstream text;
    for (const auto& [id, object] : report->statistics) {
      text << "{" << id << " " << object.type;
      for (const auto& [key, value] : object.values) text << " " << key << "=" << value;
      text << "}";
    }
    RtcLog("test:%d :%s", static_cast<int>(i), text.str().c_str());
  }
  std::vector<RtcStatsData> layers;
  if (report) layerRecordsFromReport(*report, layers);
  {
    std::lock_guard<std::mutex> lock(statsCondition);
    RtcStatsDictionary* table =
        i == EmPub ? mainStreamSendVideoRtcRtpStatsDictionary.get() : secondStreamSendVideoRtcRtpStatsDictionary.get();
    // Stands in when the table does not exist, so that the layers are still filled and sorted;
    // what it learns is lost on return.
    RtcStatsDictionary scratch;
    updateLayerRecords(layers, table ? *table : scratch, tick->interval, tick->isIntervalChanged);
  }
  // Runs after the lock is released. Unlike a connection report, an empty result is passed as an
  // empty array, not as null.
  if (WebRTCHelperDelegate* d = delegate()) d->statisticWithDataArray(*this, &layers, i == EmPub ? 3 : 4);
}

// ---------------------------------------------------------------- mixed audio

void WebRTCHelper::mixAudioReport(const std::map<std::string, uint32_t>& m) {
  // exchange reads and clears the request in one step, so a restart asked for at the same moment
  // is either served now or kept for the next map. A forced report goes out even if the map is
  // unchanged.
  bool report = isRestartMixAudioStatistic.exchange(false);
  if (!report) report = isMixAudioCsrcDictionaryChanged(m);
  if (report) {
    RtcLog("statistic isMixAudioCsrcDictionaryChanged");
    std::optional<std::vector<uint32_t>> answer;
    // Without a delegate the answer stays empty and no CSRC is looked up. midCondition is not held
    // during this call or the posts below.
    if (WebRTCHelperDelegate* d = delegate()) answer = d->mixAudioWithTrackIdCsrcDictionary(*this, m, isQuiet.load());
    if (answer) {
      for (uint32_t csrc : *answer) sendCsrcForMtid(csrc);
    }
  }
  // The map is remembered only after the comparison above; storing it earlier would make every map
  // look unchanged.
  std::lock_guard<std::mutex> lock(midCondition);
  lastMixAudioCsrcDictionary = std::make_unique<std::map<std::string, uint32_t>>(m);
}

void WebRTCHelper::restartMixAudioStatistic() { isRestartMixAudioStatistic = true; }

// ---------------------------------------------------------------- repeated display

void WebRTCHelper::statisticRepeat(bool start) {
  if (!isCallConnected()) {
    RtcLog("statisticRepeat isCallDisconnected return");
    return;
  }
  // Asking for the current state does nothing, so the timers are not paused or resumed twice.
  if (start == isStatisticRepeatStart.load()) return;
  isStatisticRepeatStart = start;
  if (start) {
    pauseStatisticTimer();
    // Set before the new timer starts, so that its first tick sees the change. Otherwise bytes
    // gathered over one interval would be divided by the length of another.
    isDispatchSourceChanged = true;
    initStatisticRepeatTimer();
  } else {
    destroyStatisticRepeatTimer();
    isDispatchSourceChanged = true;
    resumeStatisticTimer();
  }
}

// ---------------------------------------------------------------- bus messages

void WebRTCHelper::sendStatsNoReceivedBytes(bool noBytes) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MtRtcCodeStreamStatus_Ntf);
  mt::TBOOL32 body;
  // The body says whether bytes arrive, so it is the opposite of the argument: true when the
  // stream is back, false when it has stopped.
  body.set_value(!noBytes);
  msg.AddBody(body);
  StatsPost(msg);
  RtcLog("sendStatsNoReceivedBytes:%d", noBytes ? 1 : 0);
}

void WebRTCHelper::sendCsrcForMtid(uint32_t csrc) {
  // A CSRC of 0 names no source, so nothing is asked for it.
  if (csrc == 0) {
    RtcLog("sendCsrcMtid csrc==0");
    return;
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_RtcGetTerInfo_Cmd);
  mt::TMultiU32 sources;
  sources.add_values(csrc);
  msg.AddBody(sources);
  // An empty TRpMtId goes along as the second body, after the list that holds the single CSRC.
  msg.AddBody(mt::TRpMtId());
  StatsPost(msg);
  RtcLog("sendCsrcMtid csrc:%u", csrc);
}

}  // namespace mtrtcmp
