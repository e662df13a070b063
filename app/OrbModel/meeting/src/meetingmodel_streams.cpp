// MeetingModel: the RTC stream list and the played-stream set.
//
// The stream events 2273-2276 arrive synchronously on the client API's
// callback thread: their entries are copied into new records before the
// handler returns, and the list work goes on on the high-priority pool.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "mtapi/apistruct_structconf.h"
#include "mtc/ctrl/gen/confctrl_types.h"
#include "mtc/platform/dispatch.h"
#include "orb/meeting/meetingmodel.h"
#include "meetingtext.h"
#include "orb/modelhelpers.h"

namespace orb {

namespace {

constexpr char kStrHighPriorityQueueLabel[] = "com.quorvan.orb.MeetingModel.HighPriority";
// The mixed-audio event names at most this many streams.
constexpr size_t kStrMixEntriesMax = 25;

using meetingtext::formatText;

// The id is read with strnlen bounded by the array, so an id that fills the whole field without a
// closing zero byte is still read within its bounds. A field that starts with a zero byte gives an
// empty string.
std::string StrEntryId(const TRtcStreamInfo_Api& e) {
  return std::string(e.achStreamid, strnlen(e.achStreamid, sizeof e.achStreamid));
}

void StrLogEntry(const char* handler, const TRtcStreamInfo_Api& e, bool withVmp) {
  std::string line = formatText("%s tRtcStreamInfo->bMix:%d,->bAudio:%d,->bAss:%d,->dwMcuId:%u,->dwTerId:%u,->achStreamId:",
                            handler, int(e.bIsMix), int(e.bIsAudio), int(e.bIsAss), unsigned(e.tMtid.dwMcuId),
                            unsigned(e.tMtid.dwTerId));
  line += StrEntryId(e);
  if (withVmp) line += formatText(",->bIsConfVmp:%d", int(e.bIsConfVmp));
  ConsoleLog(line);
}

// Assistant audio is not meant here: it takes the ordinary audio path in the handlers and neither
// sets the helper's assistant id nor counts as an assistant video.
bool StrIsAssistantVideo(const TRtcStreamInfo_Api& e) { return e.bIsAss != 0 && e.bIsAudio == 0; }
// Only the low eight bits decide, so a value whose set bits all lie above them counts as not set.
bool StrIsConfVmp(const TRtcStreamInfo_Api& e) { return (e.bIsConfVmp & 0xff) != 0; }

// Two stream ids are the same stream when both are there and equal.
bool StrSameStream(const OptText& a, const OptText& b) { return a.has_value() && b.has_value() && *a == *b; }

// A missing id and an empty id are treated alike. rtcStreamAddNotify delays the replay for such a
// record, and addPlayedRtcStreamInfoData does not file its mixed audio in the dictionary.
bool StrHasStreamId(const RtcStreamInfoData& d) {
  const OptText id = d.streamId();
  return id.has_value() && !id->empty();
}

// The result points into the passed optional. Use it within the same full expression, as the
// formatText calls here do, because a temporary argument is gone after that and the pointer would
// dangle.
const char* StrText(const OptText& t) { return t.has_value() ? t->c_str() : "(null)"; }

// Returns a copy of the id, since the track pointer is held only during this call. A missing video
// and a video without a track both give "(null)".
std::string StrTrackId(const RtcStreamVideoDataPtr& v) {
  if (!v) return "(null)";
  const mtrtcmphost::RtcTrackPtr t = v->videoTrack();
  return t ? t->trackId : std::string("(null)");
}

// The entry's video view, cleared on the main queue (logged with the
// caller's words).
void StrClearViewOnMain(RtcStreamVideoDataPtr video, std::string start, std::string end) {
  if (!video) return;
  // The lambda owns a reference to the video record, so the record outlives its removal from the
  // played list until the main queue has cleared the view. It captures no model pointer and
  // therefore needs no life check.
  mtc::platform::MainQueue::async([video = std::move(video), start = std::move(start), end = std::move(end)] {
    ConsoleLog(start);
    video->clearRtcGLVideoView();
    ConsoleLog(end);
  });
}

}  // namespace

// ---- helpers of this section

void MeetingModel::runHighPriority(Task task) {
  // Tasks capture a bare this, so the queued lambda keeps only a weak reference to life_ and tests
  // it just before running. A task whose model is gone by then is dropped without running.
  std::weak_ptr<Life> life = life_;
  mtc::platform::DispatchQueue::concurrent(kStrHighPriorityQueueLabel)->async([life, task = std::move(task)] {
    if (life.lock()) task();
  });
}

// Same life check as runHighPriority, but on the main queue. The task is posted, so the caller
// must not expect its effects when this returns.
void MeetingModel::runOnMainNow(Task task) {
  std::weak_ptr<Life> life = life_;
  mtc::platform::MainQueue::async([life, task = std::move(task)] {
    if (life.lock()) task();
  });
}

// The key is the pair of ids plus the assistant flag, because one terminal can own two entries at
// once: an ordinary one and an assistant one. The caller holds meetingMemberCondition_ for a
// shared list. Null entries are skipped, and null is returned when nothing matches.
RtcStreamDataPtr MeetingModel::findEntryLocked(const std::vector<RtcStreamDataPtr>& list, uint32_t mcuId,
                                               uint32_t terId, bool isAssistant) {
  for (const RtcStreamDataPtr& e : list) {
    if (e && e->hasId(mcuId, terId) && e->isAssistant() == isAssistant) return e;
  }
  return nullptr;
}

RtcStreamDataPtr MeetingModel::ordinaryEntryLocked(uint32_t mcuId, uint32_t terId) const {
  return findEntryLocked(playedRtcStreamsArray_, mcuId, terId, false);
}

// Asks the video record for the flag and not the entry, so an assistant entry that holds only
// audio does not count. The caller must hold meetingMemberCondition_.
bool MeetingModel::containsAssistantStreamLocked() const {
  for (const RtcStreamDataPtr& e : playedRtcStreamsArray_) {
    const RtcStreamVideoDataPtr v = e ? e->videoData() : nullptr;
    if (v && v->isAssistant()) return true;
  }
  return false;
}

// Type 0 is the video meeting. The stream handlers branch on this: type 0 replays on ordinary
// stream changes, while for other types the added and full-list handlers replay mainly for an
// assistant video.
bool MeetingModel::isVideoMeeting() const { return meetingConfigData_->currentMeetingType() == 0; }

void MeetingModel::rateAllPlayedEntries() {
  std::vector<RtcStreamDataPtr> played;
  {
    // Works in three steps: snapshot the list under the lock, look the members up with the lock
    // released, then take it again to set the levels. The list may change between the steps, which
    // is why the last one works from the members and not from positions in the snapshot.
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    played = playedRtcStreamsArray_;
  }
  std::vector<MeetingMemberDataPtr> members;
  members.reserve(played.size());
  for (const RtcStreamDataPtr& e : played) members.push_back(selectMeetingMemberByMcuId(e->mcuId(), e->terminalId()));
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  for (const MeetingMemberDataPtr& m : members) {
    // A stream can be played before its member is known; the look-up then gave null and its level
    // is left alone.
    if (m) setRtcStreamDataLevelWithMeetingMemberData(*m);
  }
}

// The dynamic type chosen here matters later: removePlayedRtcStreamInfoData casts to the audio
// type to handle mixed audio, which has terminal id 0.
RtcStreamInfoDataPtr MeetingModel::copyStreamRecord(const TRtcStreamInfo_Api& e) {
  if (e.bIsAudio != 0) {
    auto audio = std::make_shared<RtcStreamAudioData>();
    translateTRtcStreamInfo(e, *audio);
    return audio;
  }
  auto video = std::make_shared<RtcStreamVideoData>();
  translateTRtcStreamInfo(e, *video);
  return video;
}

// ---- the full list (2273)

void MeetingModel::rtcStreamListNotify(const Note& note) {
  const uint32_t count = payloadOf<uint32_t>(note, "u32");
  logLine(formatText("rtcStreamListNotify number:%u", unsigned(count)));
  // A count of zero ends here and leaves the played lists as they are. They are emptied only when
  // entries did arrive but none of them was kept.
  if (count == 0) return;
  // The entries live in the poster's buffer only during this call: copy.
  const std::vector<TRtcStreamInfo_Api> entries = streamEntries(note);
  logLine("rtcStreamListNotify");
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  std::vector<RtcStreamInfoDataPtr> kept;
  kept.reserve(entries.size());
  bool assistantVideo = false;
  for (const TRtcStreamInfo_Api& e : entries) {
    StrLogEntry("rtcStreamListNotify", e, true);
    // A composed entry has three outcomes. Not published: it is dropped. Published with the
    // composed mode off: it is only stored as the model's composed video and stays out of the
    // list. Published with the mode on: it falls through and is kept like any other stream.
    if (StrIsConfVmp(e)) {
      if (!detail->isVmpPublish()) continue;
      if (detail->isVmpModeNone()) {
        // An existing composed record is refilled in place, so whoever already holds it sees the
        // new stream data. A new record is made only when there is none.
        RtcStreamVideoDataPtr vmp = vmpConfVideoData();
        if (!vmp) {
          vmp = std::make_shared<RtcStreamVideoData>();
          setVmpConfVideoData(vmp);
        }
        translateTRtcStreamInfo(e, *vmp);
        continue;
      }
    }
    if (StrIsAssistantVideo(e)) {
      // The helper can be null, in which case the id is simply not handed over. The entry itself
      // is kept either way.
      if (mtrtcmphost::RtcHelperApi* helper = rtcHelper()) helper->initAssistantStreamId(StrEntryId(e));
      assistantVideo = true;
      auto video = std::make_shared<RtcStreamVideoData>();
      translateTRtcStreamInfo(e, *video);
      kept.push_back(std::move(video));
    } else if (e.bIsAudio != 0) {
      auto audio = std::make_shared<RtcStreamAudioData>();
      translateTRtcStreamInfo(e, *audio);
      logLine(formatText("rtcStreamListNotify audio terminalid:%u,mcuid:%u,streamid:%s", unsigned(e.tMtid.dwTerId),
                     unsigned(e.tMtid.dwMcuId), StrEntryId(e).c_str()));
      kept.push_back(std::move(audio));
    } else {
      auto video = std::make_shared<RtcStreamVideoData>();
      translateTRtcStreamInfo(e, *video);
      logLine(formatText("rtcStreamListNotify video terminalid:%u,mcuid:%u,streamid:%s,rescount:%d",
                     unsigned(e.tMtid.dwTerId), unsigned(e.tMtid.dwMcuId), StrEntryId(e).c_str(),
                     int(e.bySimcastNum)));
      kept.push_back(std::move(video));
    }
  }
  // This is also reached when the entries were all composed ones that were dropped or only stored
  // above. A list with a single composed entry while the mode is off, for example, clears all
  // three arrays. The page is rebuilt after the block has released the mutex.
  if (kept.empty()) {
    {
      std::lock_guard<std::mutex> guard(meetingMemberCondition_);
      playedRtcStreamsUIArray_.clear();
      playedRtcStreamsArray_.clear();
      forceBroadcastRtcStreamsArray_.clear();
    }
    getPlayedRtcStreamsUIArrayByPage(int32_t(currentUIPage()));
    return;
  }
  const bool composedWhenListed = !detail->isVmpModeNone();
  runHighPriority([this, kept = std::move(kept), assistantVideo, composedWhenListed] {
    applyStreamList(kept, assistantVideo, composedWhenListed);
  });
}

// `composedWhenListed`: the composed mode was on when the list came. The
// list ends only such a mode: the room's layout is handled on the
// notification thread and may set the mode before or while this list is
// applied here, and a list without the composed picture must not undo a
// layout that came after it.
void MeetingModel::applyStreamList(const std::vector<RtcStreamInfoDataPtr>& kept, bool assistantVideo,
                                   bool composedWhenListed) {
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  {
    // The list replaces what was played, so the arrays are emptied before the merge. The lock must
    // be released before the loop below, because addPlayedRtcStreamInfoData takes the same
    // non-recursive mutex itself.
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    playedRtcStreamsUIArray_.clear();
    playedRtcStreamsArray_.clear();
    forceBroadcastRtcStreamsArray_.clear();
  }
  for (const RtcStreamInfoDataPtr& rec : kept) {
    // Records with equal ids and assistant flag merge into one entry: audio and video of terminal
    // 5 give one entry, while an assistant video of terminal 5 gives a second one at the front.
    addPlayedRtcStreamInfoData(rec);
    if (rec->isAssistant() && detail->isForceBroadcast()) addAssistantStreameDataToForceArray();
  }
  // The composed video is first taken from the entry just merged, so that the model's composed
  // record is the one in the new list, before the forced array is extended.
  if (!detail->isAudience() && detail->isForceBroadcast() && detail->isVmpPublish() && !detail->isVmpModeNone()) {
    takeVmpVideoOfPlayedEntry();
    addVmpStreamDataToForceArray();
  }
  // Outside video meetings only an assistant video leads to a page rebuild and a play request
  // here; ordinary streams are merged without one.
  if (!isVideoMeeting()) {
    logLine("rtcStreamListNotify .currentMeetingType！=Video ");
    if (assistantVideo) {
      logLine("rtcStreamListNotify rtcPlay:YES");
      getPlayedRtcStreamsUIArrayByPage(int32_t(currentUIPage()));
      rtcPlay(true);
    }
  } else {
    logLine("rtcStreamListNotify .currentMeetingType==Video rtcPlay:NO");
    // The order counts: levels come from the members, the sort uses the levels, the page is cut
    // from the sorted list, and the play request follows the page.
    rateAllPlayedEntries();
    sortPlayStreamArrayByLevel();
    getPlayedRtcStreamsUIArrayByPage(int32_t(currentUIPage()));
    rtcPlay(false);
  }
  bool forcedEmpty = false;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    forcedEmpty = forceBroadcastRtcStreamsArray_.empty();
  }
  // A forced broadcast whose array is still empty after the merge is filled from the stored ids
  // instead. The page is then rebuilt and played a second time, since the pass above ran before
  // the array was filled.
  if (detail->isViewMt() || (detail->isForceBroadcast() && forcedEmpty)) {
    getStreamDataFromForceBroadcastTmtIDArray();
    getPlayedRtcStreamsUIArrayByPage(int32_t(currentUIPage()));
    logLine("rtcStreamListNotify forceBroadcastRtcStreamsArray.count == 0 rtcPlay:");
    rtcPlay(false);
  }
  if (composedWhenListed && !detail->isVmpModeNone()) {
    const int64_t index = getIndexByAllMemberListConfVmpData();
    logLine(formatText("rtcStreamListNotify VmpDataIndex = %lld", static_cast<long long>(index)));
    // Index -1 means that the list just applied brought no composed entry, so the mode is ended.
    // With an entry present and mode 1, the picture is put into the forced array and the forced
    // broadcast is switched on before playing.
    if (index == -1) {
      logLine("rtcStreamListNotify index == -1");
      detail->setIsVmpModeNone(true);
    } else if (meetingVmpMode() == 1) {
      logLine("rtcStreamListNotify meetingVmpMode == emMt_VMP_MODE_CTRL_Api rtcPlay:");
      addVmpStreamDataToForceArray();
      detail->setIsForceBroadcast(true);
      rtcPlay(false);
    }
  }
}

// Leaves the composed record unchanged when there is no composed entry. The index is found before
// the lock is taken here, so it is checked against the size again under the lock: the list may
// have shrunk in between.
void MeetingModel::takeVmpVideoOfPlayedEntry() {
  const int64_t index = getIndexByAllMemberListConfVmpData();
  if (index < 0) return;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  if (size_t(index) < playedRtcStreamsArray_.size()) setVmpConfVideoData(playedRtcStreamsArray_[size_t(index)]->videoData());
}

// ---- streams added (2274)

void MeetingModel::rtcStreamAddNotify(const Note& note) {
  const uint32_t count = payloadOf<uint32_t>(note, "u32");
  logLine(formatText("rtcStreamAddNotify number:%u", unsigned(count)));
  if (count == 0) return;
  const std::vector<TRtcStreamInfo_Api> entries = streamEntries(note);
  logLine("rtcStreamAddNotify");
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  std::vector<RtcStreamInfoDataPtr> kept;
  kept.reserve(entries.size());
  bool assistantAdded = false;
  for (const TRtcStreamInfo_Api& e : entries) {
    StrLogEntry("rtcStreamAddNotify", e, true);
    if (StrIsAssistantVideo(e)) {
      if (mtrtcmphost::RtcHelperApi* helper = rtcHelper()) helper->initAssistantStreamId(StrEntryId(e));
      assistantAdded = true;
      // An assistant stream is already being received, so its entry leaves the visible page before
      // the new one is merged. This touches only the page array and the play flag; the full played
      // list is changed later, on the pool.
      if (detail->isReceivingAssistantStream()) removeAssistantPlayedRtcStreamInfoData();
    }
    if (e.bIsAudio != 0) {
      auto audio = std::make_shared<RtcStreamAudioData>();
      translateTRtcStreamInfo(e, *audio);
      logLine(formatText("rtcStreamAddNotify audio terminalid:%u,mcuid:%u,streamid:%s", unsigned(e.tMtid.dwTerId),
                     unsigned(e.tMtid.dwMcuId), StrEntryId(e).c_str()));
      kept.push_back(std::move(audio));
      continue;
    }
    auto video = std::make_shared<RtcStreamVideoData>();
    translateTRtcStreamInfo(e, *video);
    bool take = true;
    // A composed video is left out unless the checks below take it. In mode 1 the composed mode is
    // switched on first, so the next test takes the video and raises message 10. In another mode
    // with the composed mode off, the video is stored but not listed.
    if (video->isConfVmp()) {
      take = false;
      if (detail->isVmpPublish()) {
        setVmpConfVideoData(video);
        if (meetingVmpMode() == 1) detail->setIsVmpModeNone(false);
        if (!detail->isVmpModeNone()) {
          take = true;
          meetingMessageBlock_.raise(10, std::optional<std::string>(std::string()));
        }
      }
    }
    logLine(formatText("rtcStreamAddNotify video terminalid:%u,mcuid:%u,streamid:%s", unsigned(e.tMtid.dwTerId),
                   unsigned(e.tMtid.dwMcuId), StrEntryId(e).c_str()));
    if (take) kept.push_back(std::move(video));
  }
  // Reached when the entries were all composed videos that were not taken. Nothing is merged or
  // replayed then, though the composed record may have been replaced above.
  if (kept.empty()) return;
  bool delayed = false;
  for (const RtcStreamInfoDataPtr& rec : kept) {
    // Only records of terminals found in the terminal join array can cause the delay. The first
    // such record without a stream id is enough, so the search stops there.
    if (!getMemberInTerminalJoinMemberArrayByMtId(TMtId_Api{rec->mcuId(), rec->terminalId()})) continue;
    logLine(formatText("rtcStreamAddNotify terMinalID = %u ,isAssistant = %d,streamId = %s", unsigned(rec->terminalId()),
                   int(rec->isAssistant()), StrText(rec->streamId())));
    if (!StrHasStreamId(*rec)) {
      delayed = true;
      break;
    }
  }
  runHighPriority([this, kept = std::move(kept), assistantAdded, delayed] {
    const std::shared_ptr<MeetingDetailData> d = meetingDetailData_;
    for (const RtcStreamInfoDataPtr& rec : kept) {
      addPlayedRtcStreamInfoData(rec);
      // The list is sorted after each merged record, so the forced-array calls that follow work on
      // a list already in order.
      sortPlayStreamArrayByLevel();
      if (d->isForceBroadcast() && d->isVmpPublish() && !d->isVmpModeNone()) addVmpStreamDataToForceArray();
      if (rec->isAssistant() && d->isForceBroadcast()) addAssistantStreameDataToForceArray();
    }
    if (!isVideoMeeting()) {
      logLine("rtcStreamAddNotify currentMeetingType！=Video ");
      // Other meeting types return from this branch, so the delay computed above has an effect
      // only in video meetings.
      if (assistantAdded) {
        logLine("rtcStreamAddNotify rtcPlay:YES");
        getPlayedRtcStreamsUIArrayByPage(int32_t(currentUIPage()));
        rtcPlay(true);
      }
      return;
    }
    logLine("rtcStreamAddNotify currentMeetingType==Video rtcPlay:NO");
    // The page rebuild and the play request go to the main queue together and in this order. If a
    // joined terminal's stream came without an id they run one second later, otherwise as soon as
    // the main queue gets to them.
    Task replay = [this] {
      getPlayedRtcStreamsUIArrayByPage(int32_t(currentUIPage()));
      rtcPlay(false);
    };
    if (delayed) {
      runOnMainAfter(std::chrono::seconds(1), std::move(replay));
    } else {
      runOnMainNow(std::move(replay));
    }
  });
}

// ---- streams left (2275)

void MeetingModel::rtcStreamLeftNotify(const Note& note) {
  const uint32_t count = payloadOf<uint32_t>(note, "u32");
  logLine(formatText("rtcStreamLeftNotify number:%u", unsigned(count)));
  if (count == 0) return;
  const std::vector<TRtcStreamInfo_Api> entries = streamEntries(note);
  logLine("rtcStreamLeftNotify");
  std::vector<RtcStreamInfoDataPtr> kept;
  kept.reserve(entries.size());
  for (const TRtcStreamInfo_Api& e : entries) {
    StrLogEntry("rtcStreamLeftNotify", e, true);
    if (StrIsAssistantVideo(e)) {
      // The assistant entry may have been set aside by removeAssistantaStreamDataFromStreamArray.
      // It must be back in the played list before the task below runs, because the removal
      // searches only that list and would otherwise not find the stream to detach.
      reAddAssistantaStreamDataFromStreamArray();
      if (mtrtcmphost::RtcHelperApi* helper = rtcHelper()) helper->initAssistantStreamId(std::nullopt);
    }
    kept.push_back(copyStreamRecord(e));
  }
  runHighPriority([this, kept = std::move(kept)] {
    const std::shared_ptr<MeetingDetailData> d = meetingDetailData_;
    // needUpdate follows only from a record that matched an entry. needPlay is also set by any
    // assistant video that left, matched or not. Mixed audio of terminal 0 returns -1 and so sets
    // neither.
    bool needPlay = false;
    bool needUpdate = false;
    for (const RtcStreamInfoDataPtr& rec : kept) {
      if (rec->isAssistant() && !rec->isAudio()) needPlay = true;
      const int64_t index = removePlayedRtcStreamInfoData(rec);
      if (rec->isAssistant() && d->isForceBroadcast()) removeAssistantStreameDataToForceArray(rec);
      // Index 0 is a real hit, namely the first entry, so the test is for not negative rather than
      // for non-zero.
      if (index >= 0) needUpdate = needPlay = true;
    }
    if (mtrtcmphost::RtcHelperApi* helper = rtcHelper()) helper->restartMixAudioStatistic();
    if (needUpdate) {
      logLine("rtcStreamLeftNotify needUpdate");
      playedRtcStreamsUpdateBlock_.raise();
    }
    // Observers have been told of the update by now for every meeting type; only video meetings go
    // on to rebuild the page and play again.
    if (!isVideoMeeting()) return;
    logLine(formatText("rtcStreamLeftNotify currentMeetingType==Video needPlay = %d", int(needPlay)));
    if (needPlay) {
      logLine("rtcStreamLeftNotify rtcPlay:NO");
      getPlayedRtcStreamsUIArrayByPage(int32_t(currentUIPage()));
      rtcPlay(false);
    }
  });
}

// ---- the audio mix (2276)

void MeetingModel::rtcMixStreamChangeNotify(const Note& note) {
  const uint32_t count = payloadOf<uint32_t>(note, "u32");
  logLine(formatText("rtcMixStreamChangeNotify number:%u", unsigned(count)));
  if (count == 0) return;
  // Only the first 25 entries make up the mix; the rest is not read.
  const std::vector<TRtcStreamInfo_Api> entries = streamEntries(note, kStrMixEntriesMax);
  logLine("rtcMixStreamChangeNotify");
  std::vector<RtcStreamAudioDataPtr> mixed;
  for (const TRtcStreamInfo_Api& e : entries) {
    StrLogEntry("rtcMixStreamChangeNotify", e, false);
    // Only mixed, non-assistant audio passes. The limit of 25 applies before this filter, so the
    // result can be shorter: of 30 entries the last five are not looked at even if some of the
    // first 25 are skipped. An empty result is still passed on.
    if (e.bIsMix == 0 || e.bIsAss != 0 || e.bIsAudio == 0) continue;
    auto audio = std::make_shared<RtcStreamAudioData>();
    translateTRtcStreamInfo(e, *audio);
    mixed.push_back(std::move(audio));
  }
  (void)changeMixStreamData(mixed, false);
}

// ---- play confirmation (2309)

void MeetingModel::rtcPlayNotify(const Note& note) {
  // The default has index 0, so a notification without the payload is logged and then ends at the
  // test below. Index 0 stands for no batch.
  TRtcPlayResult_Api result{1, 0};
  if (hasPayload(note, "TRtcPlayResult_Api")) result = payloadOf<TRtcPlayResult_Api>(note, "TRtcPlayResult_Api");
  logLine(formatText("rtcPlayNotify :%d,:%u", int(result.bResult), unsigned(result.dwIndex)));
  if (result.dwIndex == 0) return;
  std::vector<RtcStreamDataPtr> confirmed;
  {
    std::lock_guard<std::mutex> guard(removedRtcPlayCondition_);
    auto& queue = removedRtcPlayStreamArray_;
    // Batches are matched by the index of the play request. With 3, 4 and 5 queued, a confirmation
    // of 4 clears the views of batch 4, drops batch 3 and leaves batch 5 waiting. An unknown index
    // changes nothing.
    const auto it = std::find_if(queue.begin(), queue.end(), [&](const RemovedRtcStreamArrayDataPtr& b) {
      return b && b->index() == result.dwIndex;
    });
    if (it == queue.end()) return;
    confirmed = (*it)->array();
    (*it)->setArray({});
    // The batches before it were carried out with it (a later request
    // replaced them): dropped without clearing their views.
    queue.erase(queue.begin(), it + 1);
  }
  // Runs after the queue's lock is released, on the copied batch. An entry without video is
  // logged, and the clearing helper returns at once for it.
  for (const RtcStreamDataPtr& e : confirmed) {
    const RtcStreamVideoDataPtr video = e->videoData();
    logLine(formatText("rtcPlay removedStreamData name:%s,terminalid:%u,mcuid:%u,streamid:%s", StrText(e->name()),
                   unsigned(e->terminalId()), unsigned(e->mcuId()), video ? StrText(video->streamId()) : "(null)"));
    StrClearViewOnMain(video, "rtcPlay clearRtcEaglVideoView start", "rtcPlay clearRtcEaglVideoView end");
  }
}

// ---- assistant stream state (2042, 2040, 2122)

void MeetingModel::meetingReceiveAssistantStream(const Note& note) {
  const TMtAssVidStatusList_Api list = payloadOf<TMtAssVidStatusList_Api>(note, "TMtAssVidStatusList_Api");
  logLine(formatText("meetingReceiveAssistantStream byCnt = %d", int(list.byAssVidStatusNum)));
  if (list.byAssVidStatusNum == 0) return;
  // Only the first status of the list is used; further ones are ignored.
  const TAssVidStatus_Api& first = list.atAssVidStatus[0];
  logLine(formatText("TAssVidStatus_Api emChanState:%d emVidLab:%d bActive:%d", int(first.emChanState),
                 int(first.emVidLab), int(first.bBactive)));
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  bool receiving = first.emChanState == 1;
  // Protocol 2 goes by the channel state alone. The others also need the active flag: state 1 with
  // bBactive 0 counts as receiving under protocol 2 and as not receiving under the rest.
  if (OrbModel::getRegisterProtocol() == 2) {
    // A repeated status ends here, so the sender flags, the history line and the observers are
    // touched only on a real change.
    if (receiving == detail->isReceivingAssistantStream()) {
      logLine("isAssisantStream ==_meetingDetailData.isReceivingAssistantStream");
      return;
    }
    // The model holds the sender weakly, so the lock can give null when the member is gone or was
    // not set. The receiving state is still updated then.
    const MeetingMemberDataPtr sender = assistantStreameSender().lock();
    if (receiving) {
      if (sender) sender->setIsAssistantStreamSender(true);
      setIsHaveStreameSender(true);
      if (sender && (!sender->nameText().empty() || !sender->e164Text().empty())) {
        addMeetingHistoryData(formatText("当前%s(号码:%s)正在发送桌面共享", sender->nameText().c_str(),
                                     sender->e164Text().c_str()));
      }
    } else {
      if (sender) sender->setIsAssistantStreamSender(false);
      setIsHaveStreameSender(false);
      endisAssistantStreamSenderStatus();
      logLine("isDualStream==false");
    }
    detail->setIsReceivingAssistantStream(receiving);
    playedRtcIsAssisantStreamBlock_.raise(receiving);
    return;
  }
  receiving = receiving && first.bBactive != 0;
  if (receiving == detail->isReceivingAssistantStream()) {
    logLine("isDualStream==_meetingDetailData.isReceivingAssistantStream");
    return;
  }
  // Only the stop is handled here for these protocols. The sender of a starting stream is set by
  // assistantStreamSender or when the assistant stream is merged into the played list.
  if (!receiving) {
    if (const MeetingMemberDataPtr sender = assistantStreameSender().lock()) sender->setIsAssistantStreamSender(false);
    setAssistantStreameSender({});
    setIsHaveStreameSender(false);
    endisAssistantStreamSenderStatus();
    logLine("isDualStream==false");
  }
  detail->setIsReceivingAssistantStream(receiving);
  // The flag is captured now and reported one second later, while the meeting type is read when
  // the task runs. The stored state is already updated during that second.
  runOnMainAfter(std::chrono::seconds(1), [this, receiving] {
    meetingDetailDataChangeBlock_.raise(meetingDetailData_->meetingType(), 7, receiving);
  });
}

void MeetingModel::assSndSreamStatus(const Note& note) {
  const TMtAssVidStatusList_Api list = payloadOf<TMtAssVidStatusList_Api>(note, "TMtAssVidStatusList_Api");
  logLine("assSndSreamStatus");
  if (list.byAssVidStatusNum == 0) return;
  const TAssVidStatus_Api& first = list.atAssVidStatus[0];
  const int32_t protocol = OrbModel::getRegisterProtocol();
  logLine(formatText("assSndSreamStatus TAssVidStatus_Api emChanState:%d emVidLab:%d bActive:%d", int(first.emChanState),
                 int(first.emVidLab), int(first.bBactive)));
  logLine(formatText("assSndSreamStatus isSipRpotocol:%d isSendingAssistantStream:%d", int(protocol == 1),
                 int(first.emChanState == 1)));
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  const bool sending = first.emChanState == 1;
  // Reads the meeting type at the moment of the call, so the delayed report below carries the type
  // valid then and not the one from when the status arrived.
  const auto report = [this](bool flag) { meetingDetailDataChangeBlock_.raise(meetingDetailData_->meetingType(), 10, flag); };
  if (protocol == 2) {
    logLine(sending ? "isSendingAssistantStream = YES" : "isSendingAssistantStream = NO");
    // Protocol 2 stores and reports each status, including one that repeats the current state.
    detail->setIsSendingAssistantStream(sending);
    report(sending);
  } else if (protocol == 1) {
    if (sending) {
      detail->setIsSendingAssistantStream(true);
      report(true);
    } else {
      // A stop under protocol 1 can be reported twice: at once, unless the model is sharing, and
      // again after a second if sending has not resumed. A new start within that second suppresses
      // the later report.
      if (!detail->isSharing()) report(false);
      detail->setIsSendingAssistantStream(false);
      runOnMainAfter(std::chrono::seconds(1), [this, report] {
        if (!meetingDetailData_->isSendingAssistantStream()) report(false);
      });
    }
  } else if (detail->isSendingAssistantStream() == sending) {
    // For the remaining protocols a repeated start is silent, but a repeated stop is reported
    // again.
    if (!sending) report(false);
  } else {
    detail->setIsSendingAssistantStream(sending);
    report(sending);
  }
  // While sending, the own terminal is the assistant sender. Its id and the flag are set even when
  // the own member is not found; the member reference and its mark need the look-up to succeed.
  if (sending) {
    const TMtId_Api me = myMeetingMemberId();
    setAssistantStreameSenderId(me);
    setIsHaveStreameSender(true);
    if (const MeetingMemberDataPtr own = selectMeetingMemberByMcuId(me.dwMcuId, me.dwTerId)) {
      setAssistantStreameSender(own);
      own->setIsAssistantStreamSender(true);
    }
  } else {
    if (const MeetingMemberDataPtr sender = assistantStreameSender().lock()) sender->setIsAssistantStreamSender(false);
    setIsHaveStreameSender(false);
    endisAssistantStreamSenderStatus();
  }
}

void MeetingModel::assistantStreamSender(const Note& note) {
  const TMtId_Api id = payloadOf<TMtId_Api>(note, "TMtId_Api");
  logLine(formatText("assistantStreamSender dwMcuId=%u  dwTerId=%u", unsigned(id.dwMcuId), unsigned(id.dwTerId)));
  // The id is kept even if the member is not known yet. The member reference and the mark are set
  // only when the look-up finds it.
  setAssistantStreameSenderId(id);
  setIsHaveStreameSender(true);
  if (const MeetingMemberDataPtr member = selectMeetingMemberByMcuId(id.dwMcuId, id.dwTerId)) {
    setAssistantStreameSender(member);
    member->setIsAssistantStreamSender(true);
  }
}

// ---- primary video off (2094), meeting switch (2300)

void MeetingModel::primeVideoOffNotify(const Note& /*note*/) {
  logLine("primeVideoOffNotify");
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  detail->setIsReceivedPrimeVideoOff(true);
  // Raised before the type is changed, so observers get the meeting type that was valid up to now
  // together with the event. Moving the assignments up would make them see 1.
  meetingDetailDataChangeBlock_.raise(detail->meetingType(), 8, true);
  detail->setMeetingType(1);
  OrbModel::setMeetingType(1);
}

void MeetingModel::startChangeMeetingNotify(const Note& /*note*/) {
  logLine("startChangeMeetingNotify");
  setIsChangeMeeting(true);
}

// ---- the own assistant stream

void MeetingModel::setSendAssistantStream(int32_t on) {
  // Starts (non-zero) or stops sending the own assistant stream; the
  // conference's answer comes back as 2040.
  logLine(formatText("MeetingModel setSendAssistantStream:%d", int(on)));
  // Any non-zero value is sent as 1. Without a conference control nothing is sent, and the
  // command's own return value is ignored.
  if (CConfCtrl* conf = confCtrl()) (void)conf->VideoAssStreamCmd(on != 0 ? 1 : 0);
}

// ---- merging stream records into the played list

void MeetingModel::addPlayedRtcStreamInfoData(const RtcStreamInfoDataPtr& info) {
  if (!info) return;
  // Held to the end of the method, so the helpers called below must not take this mutex again.
  // rtcGetAssistantStreamSenderByMtId is written for that.
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  const auto audio = std::dynamic_pointer_cast<RtcStreamAudioData>(info);
  const auto video = std::dynamic_pointer_cast<RtcStreamVideoData>(info);
  // Audio with terminal id 0 belongs to no single terminal and gets no entry. If it is mixed, it
  // goes into the array that removePlayedRtcStreamInfoData searches for the same case; otherwise
  // it is dropped.
  if (audio && info->terminalId() == 0) {
    if (audio->isMixed()) mixAudioDataByCsrcArray_.push_back(audio);
    return;
  }
  // A track that arrived before its stream was played is the audio's now
  // (also when the audio joins the entry its video made).
  if (audio) {
    if (const OptText id = audio->streamId()) {
      const auto held = playedRtcAudioDictionary_.find(*id);
      if (held != playedRtcAudioDictionary_.end()) {
        audio->setAudioTrack(held->second);
        // Erased once handed over, so a later audio record with the same stream id does not get
        // this track again.
        playedRtcAudioDictionary_.erase(held);
      }
    }
  }
  RtcStreamDataPtr entry = findEntryLocked(playedRtcStreamsArray_, info->mcuId(), info->terminalId(), info->isAssistant());
  if (entry) {
    // Merging replaces only the half that came: a new audio record leaves the entry's video in
    // place, and the other way round.
    if (audio) entry->setAudioData(audio);
    if (video) entry->setVideoData(video);
  } else {
    entry = std::make_shared<RtcStreamData>();
    entry->setMcuId(info->mcuId());
    entry->setTerminalId(info->terminalId());
    entry->setIsAssistant(info->isAssistant());
    entry->setSize(SizeD{16.0, 9.0});
    if (audio) entry->setAudioData(audio);
    if (video) entry->setVideoData(video);
    const TMtId_Api ids{info->mcuId(), info->terminalId()};
    if (info->isAssistant()) {
      // The assistant entry goes to the front of the list with level 1, ahead of the ordinary
      // entries, which are appended. Its terminal is noted as the sender at the same time.
      entry->setLevel(1);
      playedRtcStreamsArray_.insert(playedRtcStreamsArray_.begin(), entry);
      rtcGetAssistantStreamSenderByMtId(ids, true);
      setIsRtcPlayAssistantStream(true);
      setIsHaveStreameSender(true);
      setAssistantStreameSenderId(ids);
    } else if (!equalMtId(ids, myMeetingMemberId())) {
      // Own streams are not listed, so the own picture does not appear among the played ones. The
      // entry still exists for the mixed-audio dictionary below.
      playedRtcStreamsArray_.push_back(entry);
    }
  }
  if (audio && audio->isMixed()) {
    if (StrHasStreamId(*audio)) {
      // Keyed by stream id, so a later mixed audio with the same id replaces the earlier entry. A
      // record without an id has no usable key and is only logged.
      mixAudioStreamDictionary_[*audio->streamId()] = entry;
    } else {
      logLine("addPlayedRtcStreamInfoData _mixAudioStreamDictionary setObject audioData.streamId==nil");
    }
  }
}

// Detaches the stream from its entry and returns the position the entry had before any removal, or
// -1 when no entry held the stream. The position is also returned when the entry stays in the list
// because its other half is still there.
int64_t MeetingModel::removePlayedRtcStreamInfoData(const RtcStreamInfoDataPtr& info) {
  if (!info) return -1;
  // Kept outside the locked block so that the view is cleared only after the mutex is released.
  RtcStreamVideoDataPtr detached;
  int64_t result = -1;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    const OptText id = info->streamId();
    // Mirrors the terminal 0 case of addPlayedRtcStreamInfoData: such audio lives in its own
    // array. It returns -1 even when a record was erased, since no played entry was touched.
    if (info->isAudio() && info->terminalId() == 0) {
      const auto audio = std::dynamic_pointer_cast<RtcStreamAudioData>(info);
      if (audio && audio->isMixed()) {
        auto& mix = mixAudioDataByCsrcArray_;
        const auto it = std::find_if(mix.begin(), mix.end(),
                                     [&](const RtcStreamAudioDataPtr& a) { return a && StrSameStream(a->streamId(), id); });
        if (it != mix.end()) mix.erase(it);
      }
      return -1;
    }
    auto& played = playedRtcStreamsArray_;
    size_t i = 0;
    RtcStreamDataPtr entry;
    for (; i < played.size(); ++i) {
      const RtcStreamDataPtr& e = played[i];
      // The assistant flag is not compared here. If a terminal has both an ordinary and an
      // assistant entry, the stream id tells which one holds the stream, and the search goes on
      // until it matches. Records without an id match nothing.
      if (!e->hasId(info->mcuId(), info->terminalId())) continue;
      bool taken = false;
      if (const RtcStreamAudioDataPtr a = e->audioData(); a && StrSameStream(a->streamId(), id)) {
        e->setAudioData(nullptr);
        taken = true;
      }
      if (const RtcStreamVideoDataPtr v = e->videoData(); v && StrSameStream(v->streamId(), id)) {
        e->setVideoData(nullptr);
        detached = v;
        taken = true;
      }
      if (taken) {
        entry = e;
        break;
      }
    }
    if (!entry) return -1;
    result = int64_t(i);
    logLine("removePlayedRtcStreamInfoData data isExist");
    if (entry->isAssistant()) logLine("removePlayedRtcStreamInfoData existData.isAssistant");
    const bool noAudio = entry->audioData() == nullptr;
    const bool noVideo = entry->videoData() == nullptr;
    if (noAudio) logLine("removePlayedRtcStreamInfoData existData.audioData==nil");
    if (noVideo) logLine("removePlayedRtcStreamInfoData existData.videoData==nil");
    const auto removeEntry = [&] {
      const auto it = std::find(played.begin(), played.end(), entry);
      if (it != played.end()) played.erase(it);
    };
    // An assistant entry and an entry of terminal 0 stay until both audio and video are gone. An
    // ordinary entry of another terminal goes as soon as one of its streams leaves, even if the
    // other is still attached.
    if (entry->isAssistant() && noAudio && noVideo) {
      removeEntry();
      logLine(formatText("removePlayedRtcStreamInfoData name:%s,ternimalid:%u,mcuid:%u, videostreamid:%s,videotrackid:%s",
                     StrText(entry->name()), unsigned(entry->terminalId()), unsigned(entry->mcuId()),
                     detached ? StrText(detached->streamId()) : "(null)", StrTrackId(detached).c_str()));
      // Recomputed after the erase, because another assistant video may remain. The locked variant
      // is needed: getContainsAssistantStream would take the mutex already held here.
      setIsRtcPlayAssistantStream(containsAssistantStreamLocked());
      rtcGetAssistantStreamSenderByMtId(TMtId_Api{entry->mcuId(), entry->terminalId()}, false);
    } else if (entry->terminalId() == 0 && noAudio && noVideo) {
      removeEntry();
      logLine(formatText("removePlayedRtcStreamInfoData terminal == %u", unsigned(entry->terminalId())));
    } else if (!info->isAssistant() && info->terminalId() != 0) {
      removeEntry();
      logLine("removeRepeatTerminal");
    }
  }
  StrClearViewOnMain(detached, "removePlayedRtcStreamInfoData clearRtcEaglVideoView start",
                     "removePlayedRtcStreamInfoData clearRtcEaglVideoView end");
  return result;
}

// Drops a terminal's ordinary entry as a whole, whatever streams it holds. An assistant entry of
// the same terminal stays. Returns the former position, or -1 when there was no such entry.
int64_t MeetingModel::removePlayedRtcStreamDataByMtId(const TMtId_Api& id) {
  RtcStreamVideoDataPtr detached;
  int64_t result = -1;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    auto& played = playedRtcStreamsArray_;
    const auto it = std::find_if(played.begin(), played.end(), [&](const RtcStreamDataPtr& e) {
      return e && e->hasId(id.dwMcuId, id.dwTerId) && !e->isAssistant();
    });
    if (it == played.end()) return -1;
    const RtcStreamDataPtr entry = *it;
    result = int64_t(it - played.begin());
    // The video is remembered before the entry lets go of it, because the log line and the view
    // clearing below still need it. Other holders of the entry see no video from here on.
    detached = entry->videoData();
    entry->setVideoData(nullptr);
    played.erase(it);
    if (!forceBroadcastRtcStreamsArray_.empty()) removeDataFromBroadcastArray(entry);
    logLine(formatText("removePlayedRtcStreamDataByMtId name:%s,terminalid:%u,mcuid:%u,videostreamid:%s,videotrackid:%s",
                   StrText(entry->name()), unsigned(entry->terminalId()), unsigned(entry->mcuId()),
                   detached ? StrText(detached->streamId()) : "(null)", StrTrackId(detached).c_str()));
  }
  StrClearViewOnMain(detached, "removePlayedRtcStreamDataByMtId clearRtcEaglVideoView start",
                     "removePlayedRtcStreamDataByMtId clearRtcEaglVideoView end");
  return result;
}

bool MeetingModel::addPlayedRtcStreamDataByMeetingMember(const MeetingMemberDataPtr& member, bool* renamed) {
  if (renamed != nullptr) *renamed = false;
  if (!member) return false;
  const TMtId_Api ids{member->mcuId(), member->terminalId()};
  if (equalMtId(ids, myMeetingMemberId())) return false;
  const std::string e164 = member->e164Text();
  // The own account can also be in the meeting under other ids, so the number is compared too. An
  // empty number is not compared, as it would match a login without a number.
  if (!e164.empty() && e164 == OrbModel::getLoginUserE164()) return false;
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  const bool audience = detail->isAudience();
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  auto& played = playedRtcStreamsArray_;
  // For an audience only the composed member is looked up here; its other members skip the
  // renaming and are tested for presence in the branch below.
  if (!audience || member->isVmpMeetingMember()) {
    if (const RtcStreamDataPtr entry = findEntryLocked(played, ids.dwMcuId, ids.dwTerId, false)) {
      // The stream can be played before its member is known: it is named
      // now, and whoever shows it hears of the new name.
      if (renamed != nullptr) *renamed = entry->name() != member->name();
      // Must follow the comparison above, which would otherwise find the names equal and report no
      // renaming.
      entry->setName(member->name());
      return false;
    }
  }
  auto entry = std::make_shared<RtcStreamData>();
  entry->setMcuId(ids.dwMcuId);
  entry->setTerminalId(ids.dwTerId);
  entry->setName(member->name());
  entry->setSize(SizeD{16.0, 9.0});
  if (!audience) {
    played.push_back(entry);
  } else if (detail->isPureSfuType()) {
    // Presence is judged by the ids alone, whether the entry is an ordinary or an assistant one.
    const bool present = std::any_of(played.begin(), played.end(),
                                     [&](const RtcStreamDataPtr& e) { return e->hasId(ids.dwMcuId, ids.dwTerId); });
    if (!present) played.push_back(entry);
  } else if (member->isVmpMeetingMember()) {
    played.push_back(entry);
  }
  return true;
}

// ---- the assistant entry

void MeetingModel::removeAssistantPlayedRtcStreamInfoData() {
  // Takes the assistant entry off the visible page only; the full played list keeps it. The play
  // flag is cleared even if the page had no such entry.
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  auto& page = playedRtcStreamsUIArray_;
  const auto it = std::find_if(page.begin(), page.end(), [](const RtcStreamDataPtr& e) { return e->isAssistant(); });
  if (it != page.end()) page.erase(it);
  setIsRtcPlayAssistantStream(false);
}

void MeetingModel::removeAssistantaStreamDataFromStreamArray() {
  // Makes sure that a record exists even when no assistant entry is found below; a found entry
  // then replaces it.
  if (!assStreamData()) setAssStreamData(std::make_shared<RtcStreamData>());
  if (!isRtcPlayAssistantStream()) return;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  auto& played = playedRtcStreamsArray_;
  const auto it = std::find_if(played.begin(), played.end(), [](const RtcStreamDataPtr& e) { return e->isAssistant(); });
  if (it == played.end()) return;
  // The entry is set aside and not destroyed, so reAddAssistantaStreamDataFromStreamArray can put
  // the same object back with its streams attached.
  setAssStreamData(*it);
  played.erase(it);
}

void MeetingModel::reAddAssistantaStreamDataFromStreamArray() {
  const RtcStreamDataPtr ass = assStreamData();
  if (!isRtcPlayAssistantStream() || !ass) return;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  auto& played = playedRtcStreamsArray_;
  // An assistant entry already in the list wins, so calling this repeatedly does not insert a
  // second one.
  if (std::any_of(played.begin(), played.end(), [](const RtcStreamDataPtr& e) { return e->isAssistant(); })) return;
  played.insert(played.begin(), ass);
}

// ---- look-ups

RtcStreamDataPtr MeetingModel::getRtcStreamDataByTMtid(const TMtId_Api& id) const {
  return getRtcStreamDataByMcuId(id.dwMcuId, id.dwTerId);
}

RtcStreamDataPtr MeetingModel::getRtcStreamDataByMcuId(uint32_t mcuId, uint32_t terId) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  // Ordinary entries only: for a terminal that sends nothing but an assistant stream this gives
  // null.
  return ordinaryEntryLocked(mcuId, terId);
}

bool MeetingModel::getStreamDataIsExist(const RtcStreamInfoData& info) const {
  // Called with meetingMemberCondition_ held (takes no lock).
  if (!ordinaryEntryLocked(info.mcuId(), info.terminalId())) return false;
  logLine("streamDataIsExist");
  return true;
}

bool MeetingModel::getContainsAssistantStream() const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  return containsAssistantStreamLocked();
}

// A position in the full played list, whereas getUIArrayIndexByAssistantData counts within the
// visible page; the two cannot be exchanged. The lock ends with the call, so the position holds
// only until the list changes.
int64_t MeetingModel::getAllStreamsArrayIndexByAssistantData() const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  const auto& played = playedRtcStreamsArray_;
  const auto it = std::find_if(played.begin(), played.end(), [](const RtcStreamDataPtr& e) { return e->isAssistant(); });
  return it == played.end() ? -1 : int64_t(it - played.begin());
}

int64_t MeetingModel::getUIArrayIndexByAssistantData() const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  const auto& page = playedRtcStreamsUIArray_;
  const auto it = std::find_if(page.begin(), page.end(), [](const RtcStreamDataPtr& e) { return e->isAssistant(); });
  return it == page.end() ? -1 : int64_t(it - page.begin());
}

// Returns 0 both for the first entry and for no match, so the caller cannot tell them apart from
// the result. getIndexByUIArrayStreamData returns -1 when nothing matches.
uint64_t MeetingModel::getIndexByPlayedRtcStreamData(const RtcStreamData& entry) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  const auto& played = playedRtcStreamsArray_;
  for (size_t i = 0; i < played.size(); ++i) {
    if (played[i]->hasId(entry.mcuId(), entry.terminalId()) && played[i]->isAssistant() == entry.isAssistant()) return i;
  }
  return 0;
}

int64_t MeetingModel::getIndexByUIArrayStreamData(const RtcStreamData& entry) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  const auto& page = playedRtcStreamsUIArray_;
  for (size_t i = 0; i < page.size(); ++i) {
    if (page[i]->hasId(entry.mcuId(), entry.terminalId()) && page[i]->isAssistant() == entry.isAssistant()) {
      return int64_t(i);
    }
  }
  return -1;
}

// The index counts within the visible page, not in the full played list. An index past the end
// gives null.
RtcStreamDataPtr MeetingModel::selectPlayedRtcStreamData(uint64_t index) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  return index < playedRtcStreamsUIArray_.size() ? playedRtcStreamsUIArray_[size_t(index)] : nullptr;
}

RtcStreamDataPtr MeetingModel::selectForceBroadCastStreamData(uint64_t index) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  return index < forceBroadcastRtcStreamsArray_.size() ? forceBroadcastRtcStreamsArray_[size_t(index)] : nullptr;
}

// An entry whose member is not known counts as not being a phone.
bool MeetingModel::isPhoneTypeByRtcData(const RtcStreamData& entry) const {
  const MeetingMemberDataPtr member = selectMeetingMemberByMcuId(entry.mcuId(), entry.terminalId());
  return member && member->memberType() == 1;
}

// True while no entry with these ids is in the set handed to playback. The assistant flag is not
// compared, so either kind of entry of the terminal makes this false.
bool MeetingModel::isNeedRtcPlay(const TMtId_Api& id) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  return std::none_of(setRtcPlayStreamsArray_.begin(), setRtcPlayStreamsArray_.end(),
                      [&](const RtcStreamDataPtr& e) { return e->hasId(id.dwMcuId, id.dwTerId); });
}

// Searches the set handed to playback by its video or its audio tracks. indexOf is written only on
// a hit, so a caller that reads it after a null result must have set it beforehand.
RtcStreamDataPtr MeetingModel::selectRtcPlayStreamByTrackId(const std::string& trackId, bool isVideo,
                                                            uint32_t* indexOf) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  const auto& set = setRtcPlayStreamsArray_;
  for (size_t i = 0; i < set.size(); ++i) {
    mtrtcmphost::RtcTrackPtr track;
    if (isVideo) {
      if (const RtcStreamVideoDataPtr v = set[i]->videoData()) track = v->videoTrack();
    } else {
      if (const RtcStreamAudioDataPtr a = set[i]->audioData()) track = a->audioTrack();
    }
    if (track && track->trackId == trackId) {
      if (indexOf != nullptr) *indexOf = uint32_t(i);
      return set[i];
    }
  }
  return nullptr;
}

void MeetingModel::addRtcStreamInfoData(const RtcStreamInfoDataPtr& info) {
  if (!info) return;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  // Appended without a check for duplicates. removeRtcStreamInfoData erases one record per call,
  // the first with the same stream id, so a record added twice needs two removals.
  rtcStreamsArray_.push_back(info);
}

void MeetingModel::removeRtcStreamInfoData(const RtcStreamInfoDataPtr& info) {
  if (!info) return;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  const OptText id = info->streamId();
  const auto it = std::find_if(rtcStreamsArray_.begin(), rtcStreamsArray_.end(),
                               [&](const RtcStreamInfoDataPtr& r) { return r && StrSameStream(r->streamId(), id); });
  if (it != rtcStreamsArray_.end()) rtcStreamsArray_.erase(it);
}

// ---- the assistant stream's sender

void MeetingModel::rtcGetAssistantStreamSenderByMtId(const TMtId_Api& id, bool isReceivetAssistant) {
  // Called with meetingMemberCondition_ held (takes no lock).
  const auto it = std::find_if(meetingMemberArray_.begin(), meetingMemberArray_.end(),
                               [&](const MeetingMemberDataPtr& m) { return m && m->hasId(id.dwMcuId, id.dwTerId); });
  // An unknown member leaves the sender, its mark and the flag as they were.
  if (it == meetingMemberArray_.end()) return;
  (*it)->setIsAssistantStreamSender(isReceivetAssistant);
  if (isReceivetAssistant) {
    setAssistantStreameSender(*it);
  } else {
    setAssistantStreameSender({});
  }
  setIsHaveStreameSender(isReceivetAssistant);
}

// Takes the mutex itself, unlike the method above, so it must not be called with it held. It stops
// at the first marked member, which fits a meeting with one assistant sender at a time.
void MeetingModel::endisAssistantStreamSenderStatus() {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  for (const MeetingMemberDataPtr& m : meetingMemberArray_) {
    if (m && m->isAssistantStreamSender()) {
      m->setIsAssistantStreamSender(false);
      return;
    }
  }
}

}  // namespace orb
