// MeetingModel: the media bridge's events. The model is the bridge's
// delegate: tracks are attached to the played streams, the heard and
// has-frame flags follow the statistics passes, a member who starts to be
// heard moves towards the front, the conference's mixed-audio tracks go to
// the members whose voices they carry, and the quality rows are built for
// the window.
//
// Threads: every call may come from any thread (the facade's serial queue,
// a test's threads). The played-stream collections are read and changed
// under meetingMemberCondition_; look-ups that take it themselves are called
// after it is released, and no log line is written and no block raised while
// it is held. View work and the two steps of a role change (the clearing of
// all video and the replay) run on the main queue, in the order the events
// arrived; the caller's queue never waits for the main queue (a remote
// video track that comes while such a step waits is taken after it).
#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

#include "mtc/platform/dispatch.h"
#include "orb/meeting/meetingmodel.h"
#include "meetingtext.h"

namespace orb {

namespace {

using meetingtext::formatText;

// The number a track's log lines carry (the handle's address, as the
// bridge's own lines print it).
unsigned RtcTrackNumber(const mtrtcmphost::RtcTrackPtr& track) {
  // The address is cut to 32 bits where pointers are wider, so two tracks can share a number. Use
  // it to read logs, not to tell tracks apart. A null track gives 0.
  return unsigned(reinterpret_cast<uintptr_t>(track.get()));
}

int RtcInt(uint32_t v) { return int(v); }

// The position of the first entry satisfying pred, or -1.
template <class Pred>
int64_t RtcIndexOf(const std::vector<RtcStreamDataPtr>& list, Pred pred) {
  // Null entries are skipped but still count as positions, so the result can be used directly to
  // index or erase in the same list. It goes stale as soon as the list is changed.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] && pred(*list[i])) return int64_t(i);
  }
  return -1;
}

void RtcInsertAt(std::vector<RtcStreamDataPtr>& list, size_t index, RtcStreamDataPtr entry) {
  // An index past the end becomes an append. For example, position 2 asked of a list with one
  // entry inserts at 1, where the unclamped iterator would be out of range.
  if (index > list.size()) index = list.size();
  list.insert(list.begin() + std::ptrdiff_t(index), std::move(entry));
}

// The track id of an entry's audio (empty: none).
std::string RtcAudioTrackId(const RtcStreamData& entry) {
  // The audio and its track are each held in a local shared pointer while they are read, so
  // another thread replacing them cannot free them in between. A missing audio, a missing track
  // and a track with an empty id all give the same empty string, so callers must rule out an empty
  // search id first.
  RtcStreamAudioDataPtr audio = entry.audioData();
  mtrtcmphost::RtcTrackPtr track = audio ? audio->audioTrack() : nullptr;
  return track ? track->trackId : std::string();
}

}  // namespace

// ---- helpers

void MeetingModel::runOnMain(Task task) {
  // The task usually captures a raw this, so the weak token decides whether it may still run: once
  // the Life object is gone, a queued task is dropped without effect. The strong reference from
  // the test is not kept while the task runs.
  std::weak_ptr<Life> life = life_;
  mtc::platform::MainQueue::async([life, task = std::move(task)] {
    if (life.lock()) task();
  });
}

// Picks the member's name, then its e164 when no name is set, then an empty string, so after this
// call the entry's name always has a value. The member look-up takes meetingMemberCondition_, so
// call this only after releasing it.
void MeetingModel::nameEntryFromMember(RtcStreamData& entry) const {
  MeetingMemberDataPtr member = selectMeetingMemberByMcuId(entry.mcuId(), entry.terminalId());
  OptText name = member ? member->name() : std::nullopt;
  if (!name && member) name = member->e164();
  entry.setName(name ? std::move(name) : OptText(std::string()));
}

// Both the mcu id and the terminal id must match. frontPositionLocked calls this with
// meetingMemberCondition_ held, so nothing in here may take that mutex.
bool MeetingModel::isSpeakerEntry(const RtcStreamData& entry) const {
  const TMtId_Api speaker = meetingSpeakerId();
  return entry.hasId(speaker.dwMcuId, speaker.dwTerId);
}

// Looks for another non-shared stream of the same member. The promoting callers erase the entry
// from the list before asking; otherwise it would find itself. The caller holds
// meetingMemberCondition_ and writes the collected lines once it is released.
bool MeetingModel::streamDataIsExistLocked(const RtcStreamData& entry, std::vector<std::string>& lines) const {
  for (const RtcStreamDataPtr& played : playedRtcStreamsArray_) {
    if (played && !played->isAssistant() && played->hasId(entry.mcuId(), entry.terminalId())) {
      lines.emplace_back("streamDataIsExist");
      return true;
    }
  }
  return false;
}

// Finds where a promoted stream goes, behind whatever must keep the front: a shared stream, a
// level 2 stream, the composed picture or the speaker. No value means the member already has a
// stream in the list and the entry is not to be inserted. The entry must be out of the list
// already, since n and both front slots are read without it.
std::optional<size_t> MeetingModel::frontPositionLocked(const RtcStreamData& entry,
                                                        std::vector<std::string>& lines) const {
  const std::vector<RtcStreamDataPtr>& list = playedRtcStreamsArray_;
  const size_t n = list.size();
  // An empty list or a null in either of the first two slots gives 0. The early return also lets
  // the code below dereference first, and second when n > 1, without further tests.
  if (n == 0 || !list[0] || (n > 1 && !list[1])) return 0;
  const RtcStreamData& first = *list[0];
  const RtcStreamData* second = n > 1 ? list[1].get() : nullptr;
  std::shared_ptr<MeetingDetailData> detail = meetingDetailData();
  // A shared stream in front keeps slot 0. With [share, composed picture, A] in a composed layout
  // the answer is 2; with [share, A, B] it is 2 when A is the speaker and 1 when not. With one or
  // two entries it is 1 in either layout.
  if (first.isAssistant()) {
    if (n <= 2) return 1;
    if (detail->isForceBroadcast() || !detail->isVmpModeNone()) {
      RtcStreamVideoDataPtr video = second->videoData();
      return video && video->isConfVmp() ? 2 : 1;
    }
    return isSpeakerEntry(*second) ? 2 : 1;
  }
  // A level 2 stream keeps the front too, along with a shared stream directly behind it: [level 2,
  // share, A] gives 2, [level 2, A] gives 1.
  if (first.level() == 2) {
    if (n == 1) return 1;
    return second->isAssistant() ? 2 : 1;
  }
  // The duplicate test is reached only when neither a shared nor a level 2 stream leads the list.
  // In the two branches above, an entry is placed without it.
  if (streamDataIsExistLocked(entry, lines)) return std::nullopt;
  return isSpeakerEntry(first) ? 1 : 0;
}

// Puts back an entry that the caller has just erased. Both callers hold meetingMemberCondition_
// across the erase and this call, so no other thread sees the list without it. When
// frontPositionLocked gives no position, the entry stays out of the list.
void MeetingModel::insertPromotedLocked(const RtcStreamDataPtr& entry, bool level2First,
                                        std::vector<std::string>& lines) {
  std::vector<RtcStreamDataPtr>& list = playedRtcStreamsArray_;
  if (list.empty()) {
    list.push_back(entry);
    return;
  }
  // Only the mixed-audio path passes true here. Its level 2 stream goes to the very front and
  // keeps its level, while the other promoted streams are set to level 5 below. The heard path has
  // already skipped level 2 entries.
  if (level2First && entry->level() == 2) {
    RtcInsertAt(list, 0, entry);
    return;
  }
  // In an empty list the entry was added above with its level unchanged; the level becomes 5 only
  // when there are other streams to be ranked against.
  entry->setLevel(5);
  if (std::optional<size_t> at = frontPositionLocked(*entry, lines)) RtcInsertAt(list, *at, entry);
}

// The shared stream is tested first, so its row carries the sharer's name with a suffix even if
// its video is also marked as composed. statisticWithDataArray later matches voices to videos by
// this text, so a change of wording here changes which rows pair up.
std::string MeetingModel::statsRowName(const RtcStreamData& entry) const {
  if (entry.isAssistant()) return formatText("%s的共享", entry.nameText().c_str());
  RtcStreamVideoDataPtr video = entry.videoData();
  if (video && video->isConfVmp()) return "合成画面";
  return entry.nameText();
}

// Runs from the video's size callback, with a weak entry so that a late callback for a dropped
// stream does nothing. A size with a zero side leaves the large stream alone, yet a shared stream
// still raises its update at the end.
void MeetingModel::remoteVideoSizeChanged(const std::weak_ptr<RtcStreamData>& weakEntry, bool isAssistant) {
  RtcStreamDataPtr entry = weakEntry.lock();
  if (!entry) return;
  RtcStreamVideoDataPtr video = entry->videoData();
  const SizeD size = video ? video->videoSize() : SizeD{};
  if (size.width != 0 && size.height != 0) {
    bool changed = true;
    {
      // The compare and the swap of the large stream go together.
      std::lock_guard<std::mutex> guard(remoteStreamLock_);
      RtcStreamDataPtr remote = remoteStreamData();
      // Same member, same kind of stream and same size means nothing new to show. A member's
      // camera and shared stream have equal ids, so isAssistant must be compared as well.
      if (remote && remote->terminalId() == entry->terminalId() && remote->mcuId() == entry->mcuId() &&
          remote->isAssistant() == entry->isAssistant() && remoteStreamDataSize() == size) {
        changed = false;
      } else {
        setRemoteStreamData(entry);
        setRemoteStreamDataSize(size);
      }
      setIsRemoteStreamDataChanged(changed);
    }
    if (changed) {
      // The index look-up and the block are left until remoteStreamLock_ is released, so a handler
      // that comes back into the model does not meet the held lock. The block receives true when
      // the stream is the first tile of the page; a stream not on the page raises nothing.
      const int64_t index = getIndexByUIArrayStreamData(*entry);
      if (index != -1 && refreshBigVideoViewBlock_.isSet()) {
        logLine("didReceiveRemoteVideoTrack didChangeVideoSizeBlock");
        refreshBigVideoViewBlock_.raise(index == 0);
      }
    }
  }
  if (isAssistant) updateAssistantStreamBlock_.raise();
}

RtcStreamDataPtr MeetingModel::localStreamForTrack() {
  // The look-up and the creation share one lock, so local audio and video tracks arriving on two
  // threads end up in the same stream object. The 16 by 9 size stands in until
  // didSetLocalVideoTrack sets the video's own size.
  std::lock_guard<std::mutex> guard(localStreamLock_);
  RtcStreamDataPtr local = localRtcStreamData();
  if (!local) {
    local = std::make_shared<RtcStreamData>();
    local->setSize(SizeD{16.0, 9.0});
    setLocalRtcStreamData(local);
  }
  return local;
}

void MeetingModel::roleChangedStatus() {
  logLine(formatText("roleChangedStatus clearAllVideoTrack _isNeedReplay:%d", roleChange_ == RoleChange::kReplayed));
  // The status event and the replay request of one role change can come in either order, and
  // roleChange_ remembers which came first so that the video is cleared once. Status first: clear
  // here, then the replay only plays. Replay first: it clears and plays, and the status only
  // resets the state. Clearing again in that second case would wipe the video just replayed. The
  // state is read and written on the main queue only, so it needs no lock.
  switch (roleChange_) {
    case RoleChange::kReplayed:
      // The replay came first and has already cleared and played.
      roleChange_ = RoleChange::kNone;
      break;
    case RoleChange::kClearedByStatus:
      // A repeated status before the replay: the video is released already.
      break;
    case RoleChange::kNone:
      clearAllVideoTrack();
      roleChange_ = RoleChange::kClearedByStatus;
      break;
  }
  logLine("roleChangedStatus clearAllVideoTrack end");
}

void MeetingModel::replayAfterRoleChange() {
  logLine(formatText("MeetingModel needRtcPlayAgain _isClearAllVideoTrack:%d", isClearAllVideoTrack()));
  // The status step has already cleared the video, so this request completes the pair and the
  // state returns to none. Otherwise the clearing is done here and kReplayed tells the status
  // still to come to leave the new video alone.
  if (roleChange_ == RoleChange::kClearedByStatus) {
    roleChange_ = RoleChange::kNone;
  } else {
    clearAllVideoTrack();
    roleChange_ = RoleChange::kReplayed;
  }
  logLine(formatText("MeetingModel needRtcPlayAgain rtcplay:%d", isClearAllVideoTrack()));
  // receiveRemoteVideoTrack drops each video track while this flag is set, so it has to be reset
  // before rtcPlay, or tracks arriving for the new request would be refused.
  setIsClearAllVideoTrack(false);
  // This request plays everything again, so a replay still waiting for a
  // terminal's status answer has nothing left to do.
  setIsNeedReplay(false);
  rtcPlay(false);
  playedRtcStreamsUpdateBlock_.raise();
}

// ---- delegate calls

bool MeetingModel::log(mtrtcmphost::RtcHelperApi& /*helper*/, const std::string& text) {
  logLine(text);
  return true;
}

bool MeetingModel::didReceiveRemoteVideoTrack(mtrtcmphost::RtcHelperApi& /*helper*/, mtrtcmphost::RtcTrackPtr track,
                                              const std::string& playedStreamId) {
  logLine(formatText("%s", __PRETTY_FUNCTION__));
  logLine(formatText("didReceiveRemoteVideoTrack:%ul streamid:%s ", RtcTrackNumber(track), playedStreamId.c_str()));
  // The counter goes up on the bridge's thread before a step is queued and comes down on the main
  // queue after the step has run. A non-zero value therefore means that a step is waiting or
  // running, and a track queued now lands behind it.
  if (roleChangeStepsPending_.load() > 0) {
    // A step of a role change waits on the main queue: the track is taken
    // after it, so it meets the video released or played again, as the
    // bridge sent them.
    runOnMain([this, track = std::move(track), playedStreamId] { receiveRemoteVideoTrack(track, playedStreamId); });
    return true;
  }
  receiveRemoteVideoTrack(std::move(track), playedStreamId);
  return true;
}

// Binds the track to the played stream with this stream id; no stream is created for an unknown
// id. The data is updated on the calling thread, and the view and callback work then goes to the
// main queue with the entry kept alive by the capture.
void MeetingModel::receiveRemoteVideoTrack(mtrtcmphost::RtcTrackPtr track, const std::string& playedStreamId) {
  if (isClearAllVideoTrack()) {
    logLine(" _isClearAllVideoTrack return");
    return;
  }
  RtcStreamDataPtr entry = addPlayedVideoTrack(track, playedStreamId);
  RtcStreamVideoDataPtr video = entry ? entry->videoData() : nullptr;
  // Marks the picture as present at once, without waiting for a statistics pass. setVideoHasFrame
  // later corrects the flag if the pass reports otherwise.
  if (video) video->setHasFrame(true);
  if (!entry) {
    logLine("didReceiveRemoteVideoTrack addPlayedVideoTrack==NO");
    return;
  }
  logLine(formatText("didReceiveRemoteVideoTrack terminal name:%s,terminalid:%d,mcuid:%d,trackid:%s",
                     entry->nameText().c_str(), RtcInt(entry->terminalId()), RtcInt(entry->mcuId()),
                     track->trackId.c_str()));
  runOnMain([this, entry] {
    logLine("didReceiveRemoteVideoTrack rtcStreamData.videoData setRtcGLVideoView");
    RtcStreamVideoDataPtr video = entry->videoData();
    if (video) {
      video->setRtcGLVideoViewWithOpengl(OrbModel::getUseOpenglRender());
      std::weak_ptr<Life> life = life_;
      // The callback is stored in the entry's own video data, so a strong capture would make a
      // cycle and the entry would never be freed. The life token covers the raw this in the same
      // way.
      std::weak_ptr<RtcStreamData> weakEntry = entry;
      const bool isAssistant = entry->isAssistant();
      video->setDidChangeVideoSizeBlock([this, life, weakEntry, isAssistant] {
        if (life.lock()) remoteVideoSizeChanged(weakEntry, isAssistant);
      });
    }
    // The list update is held back only while shared streams are being played and the page has
    // more than two entries with shared streams in its first two places. A page of exactly two
    // shared streams still raises it.
    const std::vector<RtcStreamDataPtr> page = playedRtcStreamsUIArray();
    const bool twoDualFirst =
        page.size() > 2 && page[0] && page[1] && page[0]->isAssistant() && page[1]->isAssistant();
    if (!(isRtcPlayAssistantStream() && twoDualFirst)) playedRtcStreamsUpdateBlock_.raise();
  });
}

bool MeetingModel::didReceiveRemoteAudioTrack(mtrtcmphost::RtcHelperApi& /*helper*/, mtrtcmphost::RtcTrackPtr track,
                                              const std::string& playedStreamId) {
  logLine(formatText("%s", __PRETTY_FUNCTION__));
  logLine(formatText("didReceiveRemoteAudioTrack:%ul streamid:%s ", RtcTrackNumber(track), playedStreamId.c_str()));
  // Audio can arrive before its stream is in the played list. Such a track is parked under its
  // stream id in playedRtcAudioDictionary_, and changeMixStreamData collects it when it gives the
  // mixed record to a member. An empty id or a null track is not parked.
  if (addPlayedAudioTrack(track, playedStreamId)) {
    playedRtcStreamsUpdateBlock_.raise();
    return true;
  }
  logLine("didReceiveRemoteAudioTrack addPlayedAudioTrack==NO");
  if (playedStreamId.empty()) {
    logLine("_playedRtcAudioDictionary setObject streamid==nil");
    return true;
  }
  if (track) {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    playedRtcAudioDictionary_[playedStreamId] = std::move(track);
  }
  return true;
}

bool MeetingModel::didRemoveRemoteVideoTrack(mtrtcmphost::RtcHelperApi& /*helper*/, mtrtcmphost::RtcTrackPtr track,
                                             const std::string& playedStreamId) {
  logLine(formatText("%s", __PRETTY_FUNCTION__));
  logLine(formatText("didRemoveRemoteTrack:%u streamid:%s ", RtcTrackNumber(track), playedStreamId.c_str()));
  // The video data is taken from removedRtcVideoArray_, not from the played list. The lambda owns
  // the video and uses nothing of the model, so the view is cleared even if the model is gone by
  // then; that is why runOnMain is not used.
  if (RtcStreamVideoDataPtr video = removeVideoDataByStreamId(playedStreamId)) {
    mtc::platform::MainQueue::async([video] { video->clearRtcGLVideoView(); });
  } else {
    logLine("didRemoveRemoteVideoTrack removeVideoDataByStreamId==NO");
  }
  return true;
}

bool MeetingModel::didRemoveRemoteAudioTrack(mtrtcmphost::RtcHelperApi& /*helper*/, mtrtcmphost::RtcTrackPtr track,
                                             const std::string& playedStreamId) {
  logLine(formatText("%s", __PRETTY_FUNCTION__));
  logLine(formatText("didRemoveRemoteAudioTrack:%u streamid:%s ", RtcTrackNumber(track), playedStreamId.c_str()));
  // Clearing the audio may also drop the whole entry when it has no video, so the window is told
  // to update only when a stream was really found.
  if (removePlayedAudioTrackByStreamId(playedStreamId)) {
    playedRtcStreamsUpdateBlock_.raise();
  } else {
    logLine("didRemoveRemoteAudioTrack removePlayedAudioTrackByStreamId==NO");
  }
  return true;
}

bool MeetingModel::didSetLocalVideoTrack(mtrtcmphost::RtcHelperApi& /*helper*/, mtrtcmphost::RtcTrackPtr track,
                                         uint64_t width, uint64_t height) {
  logLine(formatText("%s", __PRETTY_FUNCTION__));
  RtcStreamDataPtr local = localStreamForTrack();
  RtcStreamVideoDataPtr video;
  {
    // The video object is created under localStreamLock_ so that two calls cannot each install
    // their own. The setters below run after the lock is released.
    std::lock_guard<std::mutex> guard(localStreamLock_);
    video = local->videoData();
    if (!video) {
      video = makeVideoData();
      local->setVideoData(video);
    }
  }
  video->setHasFrame(true);
  video->setVideoTrack(std::move(track));
  // Both sides must be non-zero to be used: 1280 by 720 is kept, while 1280 by 0 falls back to 16
  // by 9, so the size never has a zero side for a later ratio.
  video->setVideoSize(width != 0 && height != 0 ? SizeD{double(width), double(height)} : SizeD{16.0, 9.0});
  std::shared_ptr<const ContactData> user = OrbModel::getLoginUserContactData();
  local->setName(user ? user->name : std::nullopt);
  const TMtId_Api me = myMeetingMemberId();
  local->setMcuId(me.dwMcuId);
  local->setTerminalId(me.dwTerId);
  return true;
}

bool MeetingModel::didSetLocalAudioTrack(mtrtcmphost::RtcHelperApi& /*helper*/, mtrtcmphost::RtcTrackPtr track) {
  logLine(formatText("%s", __PRETTY_FUNCTION__));
  RtcStreamDataPtr local = localStreamForTrack();
  RtcStreamAudioDataPtr audio;
  {
    std::lock_guard<std::mutex> guard(localStreamLock_);
    audio = local->audioData();
    if (!audio) {
      audio = std::make_shared<RtcStreamAudioData>();
      local->setAudioData(audio);
    }
  }
  audio->setAudioTrack(std::move(track));
  // A new local track starts as not heard. The first statistics pass that reports it as heard then
  // counts as a change and raises the block in audioTrackCanBeHeard.
  audio->setCanBeHeard(false);
  return true;
}

bool MeetingModel::audioTrackCanBeHeard(mtrtcmphost::RtcHelperApi& /*helper*/, const std::map<std::string, bool>& heard,
                                        const std::vector<std::string>* heardArray, bool isLocalAudio) {
  if (isLocalAudio) {
    // The flag is stored first and the block tested second, so the state stays current even when
    // no handler is set.
    if (setLocalAudioCanBeHeard(heard) && playedLocalStreamHeardChangedBlock_.isSet()) {
      logLine("audioTrackCanBeHeard setLocalAudioCanBeHeard isChange ");
      playedLocalStreamHeardChangedBlock_.raise();
    }
    return true;
  }
  // This has to come before setAudioCanBeHeard below: it finds the members who have just started
  // to be heard by their old flag still being false. With the order swapped, no stream would look
  // new and nobody would move forward.
  if (heardArray && needRtcPlayWhenAudioHeardChanged(*heardArray)) {
    logLine("audioTrackCanBeHeard needRtcPlay");
    std::shared_ptr<MeetingDetailData> detail = meetingDetailData();
    // Under a forced broadcast, or a published composition with a mode set, the played list keeps
    // its new order but no replay is started. Otherwise the page is rebuilt from that order before
    // rtcPlay asks for the streams.
    if (!(detail->isForceBroadcast() || (detail->isVmpPublish() && !detail->isVmpModeNone()))) {
      logLine("audioTrackCanBeHeard needRtcPlay [self rtcPlay:NO]");
      getPlayedRtcStreamsUIArrayByPage(int32_t(currentUIPage()));
      rtcPlay(false);
      playedRtcStreamsAudioHeardChangedBlock_.raise();
    }
  }
  if (setAudioCanBeHeard(heard)) playedRtcStreamsBeHeardUpdateBlock_.raise();
  return true;
}

bool MeetingModel::videoTrackHasFrame(mtrtcmphost::RtcHelperApi& /*helper*/,
                                      const std::map<std::string, bool>& hasFrame, bool isLocalVideo) {
  if (hasFrame.empty() || isLocalVideo) return true;
  if (setVideoHasFrame(hasFrame)) playedRtcStreamsHasFrameBlock_.raise();
  return true;
}

bool MeetingModel::status(mtrtcmphost::RtcHelperApi& /*helper*/, int32_t status) {
  logLine(formatText("%s", __PRETTY_FUNCTION__));
  logLine(formatText("status:%d", status));
  if (status == 2) {
    logLine("roleChangedStatus");
    // Counted here and not inside the task, so a video track that the bridge delivers right after
    // this event already sees the step as pending.
    ++roleChangeStepsPending_;
    runOnMain([this] {
      roleChangedStatus();
      --roleChangeStepsPending_;
    });
    return true;
  }
  // A call that connects or ends has no role change pending.
  runOnMain([this] { roleChange_ = RoleChange::kNone; });
  // Status 1 ends the meeting: the flag is cleared, the history line is added only if the meeting
  // has a name, and the window is told last.
  if (status == 1) {
    OrbModel::setIsInMeeting(false);
    const std::string name = meetingDetailData()->nameText();
    if (!name.empty()) addMeetingHistoryData(formatText("您已退出[%s]会议", name.c_str()));
    rtcMeetingStateChangedBlock_.raise(1);
  }
  return true;
}

bool MeetingModel::mixAudioWithTrackIdArray(mtrtcmphost::RtcHelperApi& /*helper*/,
                                            const std::vector<std::string>& /*trackIds*/,
                                            const std::vector<uint32_t>& /*csrcs*/) {
  logLine(formatText("%s", __PRETTY_FUNCTION__));
  return true;
}

// Maps each mixed-audio record from its track id to a csrc, and from there to the member with that
// csrc. The ids are written under the lock; the hand-over to the played streams and any replay
// follow after it. The answer lists the csrcs for which no member was found, and is empty of value
// when there were none.
bool MeetingModel::mixAudioWithTrackIdCsrcDictionary(mtrtcmphost::RtcHelperApi& /*helper*/,
                                                     const std::map<std::string, uint32_t>& trackIdCsrc,
                                                     bool /*needRtcPlay*/,
                                                     std::optional<std::vector<uint32_t>>* answer) {
  std::vector<RtcStreamAudioDataPtr> changed;
  std::optional<std::vector<uint32_t>> unresolved;
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    for (const RtcStreamAudioDataPtr& mixed : mixAudioDataByCsrcArray_) {
      if (!mixed) continue;
      bool owned = false;
      mtrtcmphost::RtcTrackPtr track = mixed->audioTrack();
      // A record without a track or with an empty track id is treated like one missing from the
      // map: it loses its owner below.
      auto number = track && !track->trackId.empty() ? trackIdCsrc.find(track->trackId) : trackIdCsrc.end();
      if (number == trackIdCsrc.end()) {
        lines.emplace_back("MeetingModel mixAudioWithTrackIdCsrcDictionary: csrcNumber==nil");
      } else if (number->second == 0) {
        lines.emplace_back("MeetingModel mixAudioWithTrackIdCsrcDictionary: csrcNumber.unsignedIntValue==0");
      } else {
        const uint32_t csrc = number->second;
        MeetingMemberDataPtr member;
        for (const MeetingMemberDataPtr& m : meetingMemberArray_) {
          if (m && m->audioCsrc() == csrc) {
            member = m;
            break;
          }
        }
        if (member) {
          owned = true;
          lines.push_back(formatText("MeetingModel rtcHelper:mixAudioWithTrackIdCsrcDictionary: findMember:csrc:%d, "
                                     "name:%s,e164:%s ",
                                     RtcInt(csrc), member->nameText().c_str(), member->e164Text().c_str()));
          lines.push_back(formatText("MeetingModel mixAudioWithTrackIdCsrcDictionary name = %s isMute = %d",
                                     member->nameText().c_str(), member->isMute()));
          // A muted member's voice is not in the mix: the record keeps its owner.
          if (!member->isMute()) {
            mixed->setMcuId(member->mcuId());
            mixed->setTerminalId(member->terminalId());
            lines.emplace_back("MeetingModel mixAudioWithTrackIdCsrcDictionary insertObject");
            // Inserted at the front, so the records are handed on in reverse. changeMixStreamData
            // promotes them one by one, and a later one placed at the same slot pushes the earlier
            // back. For records A, B, C the order of work is C, B, A, and A can end up foremost.
            changed.insert(changed.begin(), mixed);
          }
        } else {
          if (!unresolved) unresolved.emplace();
          unresolved->push_back(csrc);
        }
      }
      // No usable csrc or no matching member: ids 0 and 0 keep the record from still pointing at
      // the member it carried before. It is not added to changed, so the played streams are left
      // as they are.
      if (!owned) {
        mixed->setMcuId(0);
        mixed->setTerminalId(0);
      }
    }
  }
  for (const std::string& line : lines) logLine(line);
  // The replay follows only when the order really changed. Handing a track to a stream that keeps
  // its place needs no new request, and a forced broadcast gets none even after a reorder.
  if (!changed.empty() && changeMixStreamData(changed, true)) {
    logLine("MeetingModel mixAudioWithTrackIdCsrcDictionary");
    if (!meetingDetailData()->isForceBroadcast()) {
      logLine("MeetingModel mixAudioWithTrackIdCsrcDictionary needRtcPlay [self rtcPlay:NO]");
      getPlayedRtcStreamsUIArrayByPage(int32_t(currentUIPage()));
      rtcPlay(false);
      playedRtcStreamsAudioHeardChangedBlock_.raise();
    }
  }
  if (answer) *answer = std::move(unresolved);
  return true;
}

// Data of type 1 is named, matched to the played streams and sorted in page order; other types
// pass through in the order given, without names. For type 1 the figures are first sorted into an
// audio and a video map, and the rows are then built from the streams shown.
bool MeetingModel::statisticWithDataArray(mtrtcmphost::RtcHelperApi& /*helper*/,
                                          const std::vector<mtrtcmphost::RtcStatsData>* dataArray, int32_t dataType) {
  std::vector<RtcStatsDetailDataPtr> rows;
  std::map<std::string, RtcStatsDetailDataPtr> audio;
  std::map<std::string, RtcStatsDetailDataPtr> video;
  std::shared_ptr<MeetingDetailData> detail = meetingDetailData();
  const bool showAssistant = detail->isDisplayAssistantStream();
  if (dataArray) {
    for (const mtrtcmphost::RtcStatsData& figures : *dataArray) {
      auto row = std::make_shared<RtcStatsDetailData>();
      // The figures are copied because the rows outlive this call in the window, while the array
      // belongs to the bridge.
      row->setRtcStatsData(std::make_shared<const mtrtcmphost::RtcStatsData>(figures));
      if (dataType != 1) {
        rows.push_back(std::move(row));
        continue;
      }
      if (figures.trackId.empty()) continue;
      uint32_t index = 0;
      RtcStreamDataPtr played = selectRtcPlayStreamByTrackId(figures.trackId, figures.mediaType == 1, &index);
      if (figures.mediaType == 0) {
        OptText name = played ? played->name() : std::nullopt;
        // Voices are keyed by the stream's name so that a video row can find its voice by name
        // below. A voice without a named stream is kept under its track id with an empty name,
        // which still counts towards audio.size().
        if (name) {
          row->setName(name);
          audio[*name] = std::move(row);
        } else {
          row->setName(std::string());
          audio[figures.trackId] = std::move(row);
        }
      } else if (figures.mediaType == 1 && played) {
        row->setName(statsRowName(*played));
        if (showAssistant || !played->isAssistant()) video[figures.trackId] = std::move(row);
      }
    }
  }
  if (dataType == 1) {
    std::vector<RtcStreamDataPtr> shown;
    // The limit says how many leading streams get an empty row when they have no video figures. A
    // stream beyond it is still listed if figures exist for it.
    size_t limit = 5;
    if (detail->isForceBroadcast()) {
      shown = forceBroadcastRtcStreamsArray();
      limit = 6;
    } else if (detail->isVmpModeNone()) {
      shown = playedRtcStreamsUIArray();
    } else if (detail->isVmpPublish() && !detail->isAudience()) {
      // The page's first dual stream and the composed picture, the one
      // higher on the page first.
      const int64_t vmpIndex = getIndexByAllMemberListConfVmpData();
      RtcStreamDataPtr vmp = vmpIndex >= 0 ? selectPlayedRtcStreamData(uint64_t(vmpIndex)) : nullptr;
      if (vmp) {
        const int64_t dualIndex = getUIArrayIndexByAssistantData();
        RtcStreamDataPtr dual = dualIndex >= 0 ? selectPlayedRtcStreamData(uint64_t(dualIndex)) : nullptr;
        if (dual && dualIndex < vmpIndex) shown = {dual, vmp};
        else if (dual) shown = {vmp, dual};
        else shown = {vmp};
        // With a composed picture no empty rows are made: the shared stream and the composed
        // picture appear only when figures for their tracks came in.
        limit = 0;
      } else {
        shown = playedRtcStreamsUIArray();
      }
    } else {
      shown = playedRtcStreamsUIArray();
    }
    // One audio row means that a single mixed track carries everybody, so it is renamed and put
    // first, ahead of the videos. With two or more, each voice follows the video of the same name
    // instead. With three voices and videos for A and B, the rows run A video, A voice, B video, B
    // voice.
    if (audio.size() == 1) {
      RtcStatsDetailDataPtr mix = audio.begin()->second;
      mix->setName(std::string("混音"));
      rows.push_back(mix);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
      const RtcStreamDataPtr& played = shown[i];
      if (!played) continue;
      RtcStreamVideoDataPtr videoData = played->videoData();
      mtrtcmphost::RtcTrackPtr track = videoData ? videoData->videoTrack() : nullptr;
      auto hit = track ? video.find(track->trackId) : video.end();
      if (hit != video.end()) {
        rows.push_back(hit->second);
        if (audio.size() > 1) {
          const std::string name = hit->second->nameText();
          auto voice = audio.find(name);
          if (voice != audio.end()) rows.push_back(voice->second);
          else logLine(formatText("statistic find audio by video:%s failed", name.c_str()));
        }
      } else if (i < limit && !isLocalTerMinalByMcuId(played->mcuId(), played->terminalId())) {
        auto placeholder = std::make_shared<RtcStatsDetailData>();
        placeholder->setName(statsRowName(*played));
        auto empty = std::make_shared<mtrtcmphost::RtcStatsData>();
        empty->mediaType = 1;
        placeholder->setRtcStatsData(std::move(empty));
        if (showAssistant || !played->isAssistant()) rows.push_back(std::move(placeholder));
      }
    }
  }
  statsDataUpdateBlock_.raise(std::move(rows), dataType);
  return true;
}

bool MeetingModel::netAnomalyWithDataType(mtrtcmphost::RtcHelperApi& /*helper*/, int32_t dataType) {
  logLine(formatText("netAnomalyWithDataType %d", dataType));
  if (dataType == 0) poorNetworkBlock_.raise(true);
  else if (dataType == 1) poorNetworkBlock_.raise(false);
  return true;
}

bool MeetingModel::needRtcPlayAgain(mtrtcmphost::RtcHelperApi& /*helper*/, bool again) {
  logLine(formatText("MeetingModel needRtcPlayAgain:%d", again));
  if (!again) return true;
  // Raised before the step is queued, as in status, so that tracks arriving from now on wait
  // behind the replay and are not taken before its clearing of the video.
  ++roleChangeStepsPending_;
  runOnMain([this] {
    replayAfterRoleChange();
    --roleChangeStepsPending_;
  });
  return true;
}

// ---- track bookkeeping

RtcStreamDataPtr MeetingModel::addPlayedVideoTrack(const mtrtcmphost::RtcTrackPtr& track, const std::string& streamId) {
  // A match replaces the track of an existing entry; null tells the caller that no played stream
  // has this id. The name is filled in after the block because that look-up takes the same mutex.
  if (!track || streamId.empty()) return nullptr;
  RtcStreamDataPtr found;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    for (const RtcStreamDataPtr& entry : playedRtcStreamsArray_) {
      RtcStreamVideoDataPtr video = entry ? entry->videoData() : nullptr;
      if (video && video->streamIdText() == streamId) {
        video->setVideoTrack(track);
        found = entry;
        break;
      }
    }
  }
  if (found) nameEntryFromMember(*found);
  return found;
}

RtcStreamDataPtr MeetingModel::removePlayedVideoTrackByStreamId(const std::string& streamId) {
  if (streamId.empty()) return nullptr;
  RtcStreamDataPtr found;
  std::string line;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    for (auto it = playedRtcStreamsArray_.begin(); it != playedRtcStreamsArray_.end(); ++it) {
      RtcStreamVideoDataPtr video = *it ? (*it)->videoData() : nullptr;
      if (!video || video->streamIdText() != streamId) continue;
      found = *it;
      found->setVideoData(nullptr);
      // An entry stays while it still has audio and leaves the list once both parts are gone. The
      // erase invalidates the iterator, so the loop must end right after it; found keeps the entry
      // alive for the caller.
      if (!found->audioData()) {
        mtrtcmphost::RtcTrackPtr track = video->videoTrack();
        line = formatText(
            "removePlayedVideoTrackByStreamId name:%s,terminalid:%d,mcuid:%d, videostreamid:%s,videotrackid:%s",
            found->nameText().c_str(), RtcInt(found->terminalId()), RtcInt(found->mcuId()), streamId.c_str(),
            track ? track->trackId.c_str() : "");
        playedRtcStreamsArray_.erase(it);
      }
      break;
    }
  }
  if (!line.empty()) logLine(line);
  return found;
}

// Takes the video out of the removed list and hands it over, so a second call with the same id
// gets null and the view is cleared once per stored video.
RtcStreamVideoDataPtr MeetingModel::removeVideoDataByStreamId(const std::string& streamId) {
  if (streamId.empty()) return nullptr;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  for (auto it = removedRtcVideoArray_.begin(); it != removedRtcVideoArray_.end(); ++it) {
    if (*it && (*it)->streamIdText() == streamId) {
      RtcStreamVideoDataPtr video = *it;
      removedRtcVideoArray_.erase(it);
      return video;
    }
  }
  return nullptr;
}

bool MeetingModel::addPlayedAudioTrack(const mtrtcmphost::RtcTrackPtr& track, const std::string& streamId) {
  if (!track || streamId.empty()) return false;
  RtcStreamDataPtr found;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    for (const RtcStreamDataPtr& entry : playedRtcStreamsArray_) {
      RtcStreamAudioDataPtr audio = entry ? entry->audioData() : nullptr;
      if (audio && audio->streamIdText() == streamId) {
        audio->setAudioTrack(track);
        found = entry;
        break;
      }
    }
    // The mixed record with this stream id gets the track too, whether or not a played stream
    // matched. Only a played match counts as success, so a track known just to the mixed record is
    // also parked by the caller.
    for (const RtcStreamAudioDataPtr& mixed : mixAudioDataByCsrcArray_) {
      if (mixed && mixed->streamIdText() == streamId) {
        mixed->setAudioTrack(track);
        break;
      }
    }
  }
  if (!found) return false;
  nameEntryFromMember(*found);
  return true;
}

bool MeetingModel::removePlayedAudioTrackByStreamId(const std::string& streamId) {
  if (streamId.empty()) return false;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  for (auto it = playedRtcStreamsArray_.begin(); it != playedRtcStreamsArray_.end(); ++it) {
    RtcStreamAudioDataPtr audio = *it ? (*it)->audioData() : nullptr;
    if (!audio || audio->streamIdText() != streamId) continue;
    (*it)->setAudioData(nullptr);
    // The iterator is used for the last time here; the return directly after it is what makes the
    // erase inside the loop valid.
    if (!(*it)->videoData()) playedRtcStreamsArray_.erase(it);
    return true;
  }
  return false;
}

// ---- heard and has-frame flags

bool MeetingModel::setLocalAudioCanBeHeard(const std::map<std::string, bool>& heard) {
  if (heard.empty()) return false;
  RtcStreamDataPtr local = localRtcStreamData();
  RtcStreamAudioDataPtr audio = local ? local->audioData() : nullptr;
  mtrtcmphost::RtcTrackPtr track = audio ? audio->audioTrack() : nullptr;
  if (!track) return false;
  auto it = heard.find(track->trackId);
  // Returns true only for a real flip: a track missing from the map keeps its flag, and an
  // unchanged value raises no update in the window.
  if (it == heard.end() || it->second == audio->canBeHeard()) return false;
  audio->setCanBeHeard(it->second);
  return true;
}

bool MeetingModel::setAudioCanBeHeard(const std::map<std::string, bool>& heard) {
  if (heard.empty()) return false;
  bool changed = false;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  // Works on the streams last set for playing, not on the whole played list. A track absent from
  // the map is left as it was, not taken as silent.
  for (const RtcStreamDataPtr& entry : setRtcPlayStreamsArray_) {
    RtcStreamAudioDataPtr audio = entry ? entry->audioData() : nullptr;
    mtrtcmphost::RtcTrackPtr track = audio ? audio->audioTrack() : nullptr;
    if (!track) continue;
    auto it = heard.find(track->trackId);
    if (it == heard.end() || it->second == audio->canBeHeard()) continue;
    audio->setCanBeHeard(it->second);
    changed = true;
  }
  return changed;
}

bool MeetingModel::setVideoHasFrame(const std::map<std::string, bool>& hasFrame) {
  if (hasFrame.empty()) return false;
  bool changed = false;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  // Same rule as for the heard flags: only reported tracks are touched, and the result is true if
  // at least one flag flipped, so one update covers the whole pass.
  for (const RtcStreamDataPtr& entry : setRtcPlayStreamsArray_) {
    RtcStreamVideoDataPtr video = entry ? entry->videoData() : nullptr;
    mtrtcmphost::RtcTrackPtr track = video ? video->videoTrack() : nullptr;
    if (!track) continue;
    auto it = hasFrame.find(track->trackId);
    if (it == hasFrame.end() || it->second == video->hasFrame()) continue;
    video->setHasFrame(it->second);
    changed = true;
  }
  return changed;
}

// ---- reordering

bool MeetingModel::needRtcPlayWhenAudioHeardChanged(const std::vector<std::string>& heardArray) {
  if (heardArray.empty()) return false;
  const bool speakerLayout = meetingDetailData()->isSpeakerViewStyle();
  bool moved = false;
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    std::vector<RtcStreamDataPtr>& list = playedRtcStreamsArray_;
    for (const std::string& trackId : heardArray) {
      if (trackId.empty()) continue;
      // Searched afresh for each id, since an earlier move has shifted the positions.
      const int64_t index = RtcIndexOf(list, [&](const RtcStreamData& e) { return RtcAudioTrackId(e) == trackId; });
      if (index < 0) continue;
      RtcStreamDataPtr entry = list[size_t(index)];
      RtcStreamAudioDataPtr audio = entry->audioData();
      // A stream already heard is no news, and a level 2 stream keeps its place. The flag is only
      // read here; setAudioCanBeHeard changes it afterwards.
      if ((audio && audio->canBeHeard()) || entry->level() == 2) continue;
      // In the gallery the first nine tiles are all on screen: a stream
      // there stays. A stay leaves an earlier move's replay standing.
      if (!speakerLayout && index < 9) continue;
      list.erase(list.begin() + std::ptrdiff_t(index));
      moved = true;
      lines.push_back(formatText("needRtcPlayWhenAudioHeardChanged findRtcStreamData name = %s level = %d",
                                 entry->nameText().c_str(), entry->level()));
      insertPromotedLocked(entry, false, lines);
    }
  }
  for (const std::string& line : lines) logLine(line);
  return moved;
}

// Hands each mixed track to the played stream of the member it now carries, then, if asked, moves
// that stream forward. mixAudioStreamDictionary_ records which stream holds which mixed track, by
// stream id. The result is true only when a stream moved, not when a track merely changed hands.
bool MeetingModel::changeMixStreamData(const std::vector<RtcStreamAudioDataPtr>& mixed, bool isChangeOrder) {
  // Every played stream's level from its member: the members are looked up
  // first (the look-up takes the lock), then rated under the lock (the
  // rating reads the played list).
  std::vector<MeetingMemberDataPtr> members;
  for (const RtcStreamDataPtr& entry : playedRtcStreamsArray()) {
    if (!entry) continue;
    if (MeetingMemberDataPtr member = selectMeetingMemberByMcuId(entry->mcuId(), entry->terminalId())) {
      members.push_back(std::move(member));
    }
  }
  if (!members.empty()) {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    for (const MeetingMemberDataPtr& member : members) setRtcStreamDataLevelWithMeetingMemberData(*member);
  }
  if (mixed.empty()) return false;
  const bool speakerLayout = meetingDetailData()->isSpeakerViewStyle();
  bool reordered = false;
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    std::vector<RtcStreamDataPtr>& list = playedRtcStreamsArray_;
    std::map<std::string, RtcStreamDataPtr>& holders = mixAudioStreamDictionary_;
    for (const RtcStreamAudioDataPtr& record : mixed) {
      if (!record) continue;
      const std::string streamId = record->streamIdText();
      if (streamId.empty()) continue;
      const uint32_t mcu = record->mcuId();
      const uint32_t ter = record->terminalId();
      RtcStreamDataPtr taker;
      auto held = holders.find(streamId);
      RtcStreamAudioDataPtr heldAudio = held != holders.end() && held->second ? held->second->audioData() : nullptr;
      if (held != holders.end() && !heldAudio) {
        // A holder without audio has nothing to hand on.
        holders.erase(held);
        held = holders.end();
      }
      if (held != holders.end()) {
        // Move the mixed track from its holder to the member it now carries.
        RtcStreamDataPtr holder = held->second;
        const bool sameMember = holder->hasId(mcu, ter);
        // The old holder lets go first, so the track is never attached to two members. If the same
        // member still speaks, the search below then finds this entry again through its now empty
        // audio. If no entry matches, the track has no holder until a later call finds one.
        holder->setAudioData(nullptr);
        heldAudio->setMcuId(mcu);
        heldAudio->setTerminalId(ter);
        holders.erase(held);
        const int64_t index = RtcIndexOf(list, [&](const RtcStreamData& e) {
          return !e.isAssistant() && e.hasId(mcu, ter) && (!sameMember || !e.audioData());
        });
        if (index < 0) continue;
        taker = list[size_t(index)];
        taker->setAudioData(heldAudio);
        if (holders.empty()) {
          lines.emplace_back(sameMember ? "changeMixStreamData 1 _mixAudioStreamDictionary alloc"
                                        : "changeMixStreamData 2 _mixAudioStreamDictionary alloc");
        }
        holders[streamId] = taker;
      } else {
        const int64_t index =
            RtcIndexOf(list, [&](const RtcStreamData& e) { return !e.isAssistant() && e.hasId(mcu, ter); });
        if (index < 0) continue;
        taker = list[size_t(index)];
        RtcStreamAudioDataPtr own = taker->audioData();
        // A stream that already has its own audio track keeps it. Otherwise it takes the mixed
        // record and, with it, a track parked earlier by didReceiveRemoteAudioTrack, which is
        // removed from the waiting map so that it is used once.
        if (!own || !own->audioTrack()) {
          taker->setAudioData(record);
          auto waiting = playedRtcAudioDictionary_.find(streamId);
          if (waiting != playedRtcAudioDictionary_.end()) {
            record->setAudioTrack(waiting->second);
            playedRtcAudioDictionary_.erase(waiting);
          }
        }
        if (holders.empty()) lines.emplace_back("changeMixStreamData 3 _mixAudioStreamDictionary alloc");
        holders[streamId] = taker;
      }
      if (!isChangeOrder) continue;
      const int64_t at = RtcIndexOf(list, [&](const RtcStreamData& e) { return &e == taker.get(); });
      // Same gallery rule as for heard streams: index 8 stays on the first page, index 9 moves. In
      // the speaker layout every position can move.
      if (at < 0 || (!speakerLayout && at < 9)) continue;
      list.erase(list.begin() + std::ptrdiff_t(at));
      if (!list.empty()) {
        lines.push_back(formatText("changeMixStreamData findStreamData.name = %s level = %d", taker->nameText().c_str(),
                                   taker->level()));
      }
      insertPromotedLocked(taker, true, lines);
      reordered = true;
    }
  }
  for (const std::string& line : lines) logLine(line);
  return reordered;
}

}  // namespace orb
