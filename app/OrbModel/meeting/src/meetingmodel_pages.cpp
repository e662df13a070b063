// MeetingModel: stream playback and pages: the play request to the
// conference, the page of the played list the window shows, the levels and
// the sorting, local focus, the forced list, the camera and statistics
// switches, and the release of all video.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "mtapi/apistruct_structconf.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "orb/meeting/meetingmodel.h"
#include "meetingtext.h"
#include "orb/modelhelpers.h"

namespace orb {

namespace {

// The forwarders act on API session 1.
constexpr uint32_t kPgApiSession = 1;
// The two lists of a request have separate counters, so 25 streams and 25 ids fit side by side.
constexpr size_t kPgListSlots = 25;  // playlist and idlist of a play request
constexpr size_t kPgTextMax = 128;   // stream id and name of a play item

using meetingtext::formatText;

// The pointer leads into the argument's own string and is valid only as long as that lives. In the
// log calls the argument may be a temporary, which lasts until the whole statement is done; the
// result must not be kept in a variable beyond that.
const char* PgText(const OptText& t) { return t.has_value() ? t->c_str() : "(null)"; }

// Text into a fixed field: at most kPgTextMax bytes, zero-terminated, the
// rest of the field zero (the field is zeroed with the request). A cut
// never splits a UTF-8 character.
template <size_t N>
void PgCopyText(char (&field)[N], const OptText& text) {
  // At least one byte more than the longest copy has to fit, because memcpy below writes no
  // terminator: the zero already in the field ends the text.
  static_assert(N > kPgTextMax, "the field holds the text and its end");
  if (!text) return;
  size_t n = std::min(text->size(), kPgTextMax);
  // The first byte left out decides. If it is a continuation byte (10xxxxxx), the cut lies inside
  // a character and moves back to its lead byte. With 130 bytes whose last character fills bytes
  // 127 to 129, n goes from 128 to 127 and that character is dropped whole.
  if (n < text->size()) {
    while (n > 0 && (static_cast<unsigned char>((*text)[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, text->data(), n);
}

// The reduced layer of a small tile: c − 2 above two layers, c − 1 with two,
// c with one or none.
uint32_t PgSmallLayer(uint32_t c) { return c > 2 ? c - 2 : (c == 2 ? c - 1 : c); }

// Layers count from 1. A stream without layers arrives as 0 and takes the default, as does a layer
// above 4. A small tile of a stream with four layers asks for layer 2 and gets the second
// resolution.
int32_t PgResolutionOfLayer(const RtcStreamVideoData& v, uint32_t layer) {
  switch (layer) {
    case 1:
      return int32_t(v.firstResolution());
    case 2:
      return int32_t(v.secondResolution());
    case 3:
      return int32_t(v.thirdResolution());
    case 4:
      return int32_t(v.fourthResolution());
    default:
      return 0;
  }
}

CConfCtrl* PgConfCtrl() {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner != nullptr ? owner->GetConfCtrl() : nullptr;
}

void PgSend(const TRtcPlayParam_Api& param) {
  // Without a controller the request is dropped silently, though the callers have by then already
  // updated their list of requested streams.
  if (CConfCtrl* conf = PgConfCtrl()) (void)conf->RtcPlayCmd(&param);
}

// An entry counts as playable only with a stream id that is present and not empty. rtcPlay asks
// for the others by member id instead.
bool PgIsPlayable(const RtcStreamVideoDataPtr& v) {
  if (!v) return false;
  const OptText id = v->streamId();
  return id.has_value() && !id->empty();
}

bool PgSameVideoStream(const RtcStreamDataPtr& a, const RtcStreamDataPtr& b) {
  const RtcStreamVideoDataPtr va = a ? a->videoData() : nullptr;
  const RtcStreamVideoDataPtr vb = b ? b->videoData() : nullptr;
  if (!va || !vb) return false;
  const OptText ia = va->streamId();
  const OptText ib = vb->streamId();
  // Streams are compared by id, not by object, so an entry that was rebuilt for the same stream
  // still matches. Two entries that both lack an id do not count as the same.
  return ia.has_value() && ib.has_value() && *ia == *ib;
}

// Takes out of `removed` its first entry playing the same video stream.
void PgTakeMatch(std::vector<RtcStreamDataPtr>& removed, const RtcStreamDataPtr& entry) {
  const auto it = std::find_if(removed.begin(), removed.end(),
                               [&](const RtcStreamDataPtr& r) { return PgSameVideoStream(r, entry); });
  // One call takes out one entry. A stream that was requested twice before and is requested once
  // now therefore leaves one entry behind in the removed list.
  if (it != removed.end()) removed.erase(it);
}

void PgMoveTo(std::vector<RtcStreamDataPtr>& list, size_t from, size_t to) {
  // Positions outside the list are ignored, so callers may pass a target that a short list does
  // not have.
  if (from >= list.size() || to >= list.size() || from == to) return;
  RtcStreamDataPtr e = list[from];
  list.erase(list.begin() + std::ptrdiff_t(from));
  // The target is the entry's final position, counted after the erase: moving 0 to 2 in a, b, c, d
  // gives b, c, a, d. A target of size - 1 lands at the end of the shortened list, which insert
  // allows.
  list.insert(list.begin() + std::ptrdiff_t(to), std::move(e));
}

}  // namespace

// ---- the play request

void MeetingModel::setRemovedRtcPlayIndex(uint32_t index) {
  // This number has a mutex of its own, separate from the member lists. The next batch gets the
  // number after the one set here: after 7 comes 8.
  std::lock_guard<std::mutex> guard(removedRtcPlayCondition_);
  removedRtcPlayIndex_ = index;
}

// The caller holds removedRtcPlayCondition_, as rtcPlay does. The mutex is not recursive, so
// locking it again in here would deadlock.
uint32_t MeetingModel::nextRemovedRtcPlayIndexLocked() {
  // 0 names no batch: after the largest number the count starts again at 1.
  removedRtcPlayIndex_ = removedRtcPlayIndex_ == std::numeric_limits<uint32_t>::max() ? 1 : removedRtcPlayIndex_ + 1;
  return removedRtcPlayIndex_;
}

void MeetingModel::rtcPlay(bool assistantOnly) {
  // Both refusals come before any list is touched, so a refused call leaves the record of the last
  // request intact.
  if (isClearAllVideoTrack()) {
    logLine("rtcPlay _isClearAllVideoTrack return");
    return;
  }
  if (isChangeMeeting()) {
    logLine("rtcPlay _isChangeMeeting return");
    return;
  }
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  // About 9 KB: off the caller's stack.
  auto param = std::make_unique<TRtcPlayParam_Api>();
  // The counters start at 0 by this, and the text fields get the zeros that PgCopyText relies on.
  std::memset(param.get(), 0, sizeof *param);
  std::vector<RtcStreamDataPtr> removed;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    // The swap takes the entries of the last request and leaves an empty list for the new one.
    // Each stream requested again is then struck from the old list, and what remains at the end is
    // what is no longer played.
    removed.swap(setRtcPlayStreamsArray_);
    const bool forcing = detail->isForceBroadcast();
    std::vector<RtcStreamDataPtr> source;
    if (forcing) {
      if (detail->isAudience()) {
        // An audience terminal plays its page list even under forced broadcast; the forced list is
        // used by speaking terminals.
        source = playedRtcStreamsUIArray_;
        logLine(formatText("rtcPlay isForceBroadcast == yes andisAudience  count = %zu", source.size()));
      } else {
        // Each forced entry once, at its first place.
        std::vector<RtcStreamDataPtr> unique;
        for (const RtcStreamDataPtr& e : forceBroadcastRtcStreamsArray_) {
          // Entries are compared by pointer, and the shortened list is also stored back. Repeats
          // can arise because getStreamDataFromForceBroadcastTmtIDArray appends without clearing.
          if (std::find(unique.begin(), unique.end(), e) == unique.end()) unique.push_back(e);
        }
        forceBroadcastRtcStreamsArray_ = unique;
        source = std::move(unique);
        logLine(formatText("rtcPlay isForceBroadcast == yes  count = %zu", source.size()));
      }
    } else {
      source = playedRtcStreamsUIArray_;
      logLine(formatText("rtcPlay isForceBroadcast == NO count = %zu", source.size()));
    }
    const bool speakerLayout = detail->isSpeakerViewStyle();
    const bool firstPage = currentUIPage() == 0 && !forcing;
    // The limit is the last position used, not a count, and it fits the pages
    // getPlayedRtcStreamsUIArrayByPage builds. Speaker layout takes positions 0 to 4 on the first
    // page and 0 to 5 later, the large tile plus five; the other layout takes 0 to 7 and 0 to 8.
    const size_t limit = speakerLayout ? (firstPage ? 4 : 5) : (firstPage ? 7 : 8);
    const TMtId_Api me = myMeetingMemberId();
    // With assistantOnly just the first place is looked at, where the assistant stream is expected
    // to stand; an empty list gives a walk of 0.
    const size_t walk = assistantOnly ? std::min<size_t>(1, source.size()) : source.size();
    for (size_t k = 0; k < walk; ++k) {
      const RtcStreamDataPtr& entry = source[k];
      if (!entry) continue;
      // The forced list can hold the own terminal's local entry, which is not a stream to request
      // from the conference.
      if (forcing && entry->hasId(me.dwMcuId, me.dwTerId)) continue;
      const RtcStreamVideoDataPtr video = entry->videoData();
      if (PgIsPlayable(video)) {
        logLine(formatText("rtcPlay name:%s level:%d,terminalid:%u,mcuid:%u,isass:%d,streamid:%s,audioData:%d",
                      PgText(entry->name()), int(entry->level()), unsigned(entry->terminalId()),
                      unsigned(entry->mcuId()), int(video->isAssistant()), PgText(video->streamId()),
                      int(entry->audioData() != nullptr)));
        if (assistantOnly && !video->isAssistant()) continue;
        // The check stands before the entry is recorded, so setRtcPlayStreamsArray_ holds exactly
        // the entries that the play list carries.
        if (param->byPlaylistNum >= kPgListSlots) continue;
        setRtcPlayStreamsArray_.push_back(entry);
        PgTakeMatch(removed, entry);
        TRtcPlayItem_Api& item = param->atPlaylist[param->byPlaylistNum];
        PgCopyText(item.achStreamid, video->streamId());
        PgCopyText(item.achMtName, entry->name());
        item.bIsLocal = 0;
        item.bIsAss = video->isAssistant() ? 1 : 0;
        const uint32_t c = video->resolutionCount();
        uint32_t layer = c;
        // In speaker layout the first place gets the highest layer and the large-stream mark, the
        // rest a reduced one. Otherwise the number of entries decides. For a stream with three
        // layers, the large tile asks for layer 3, a tile among four or more for layer 1, and a
        // tile among up to three for layer 2.
        if (speakerLayout) {
          if (k == 0) {
            item.bIsSubBigStream = 1;
          } else {
            layer = PgSmallLayer(c);
          }
        } else if (source.size() > 3) {
          layer = PgSmallLayer(c);
        } else {
          layer = c > 1 ? c - 1 : c;
        }
        item.emRes = PgResolutionOfLayer(*video, layer);
        // Despite its label, the logged number is the chosen layer and not how many layers the
        // stream has.
        logLine(formatText("rtcplay resolutionCount = %u", unsigned(layer)));
        logLine(formatText("rtcplay emRes = %d", int(item.emRes)));
        ++param->byPlaylistNum;
      } else {
        if (video) {
          logLine(formatText("rtcPlay videodata.streamid==nil name:%s,level:%d,terminalid:%u,mcuid:%u",
                        PgText(entry->name()), int(entry->level()), unsigned(entry->terminalId()),
                        unsigned(entry->mcuId())));
        } else {
          logLine(formatText("rtcPlay videodata=nil name:%s,level:%d,terminalid:%u,mcuid:%u", PgText(entry->name()),
                        int(entry->level()), unsigned(entry->terminalId()), unsigned(entry->mcuId())));
        }
        // An entry without a playable stream is requested by its member id. It is not recorded in
        // setRtcPlayStreamsArray_, so if its stream was played before, that older entry ends up in
        // the removed batch.
        if (param->byIdlistNum >= kPgListSlots) continue;
        TRtcIdItem_Api& id = param->atIdlist[param->byIdlistNum];
        id.tMtid.dwMcuId = entry->mcuId();
        id.tMtid.dwTerId = entry->terminalId();
        ++param->byIdlistNum;
      }
      // The test follows the use of the entry, so position limit itself is still included: a limit
      // of 7 covers eight places. An entry skipped by continue does not reach this test.
      if (k >= limit) break;
    }
  }
  uint32_t index = 0;
  if (!removed.empty()) {
    // The member lock has been released by now, so the two mutexes are not held at the same time
    // here. The batch and the request carry the same number, and 0 in the request says that
    // nothing was removed.
    std::lock_guard<std::mutex> guard(removedRtcPlayCondition_);
    index = nextRemovedRtcPlayIndexLocked();
    auto batch = std::make_shared<RemovedRtcStreamArrayData>();
    batch->setIndex(index);
    batch->setArray(std::move(removed));
    removedRtcPlayStreamArray_.push_back(std::move(batch));
  }
  // The index is tested because the removed list was moved into the batch above and no longer
  // tells whether there was anything in it.
  if (index != 0) logLine("rtcPlay removedPlayVideoArray");
  param->dwIndex = index;
  logLine(formatText("rtcPlay count%d:,index:%u", int(param->byPlaylistNum), unsigned(index)));
  logLine(formatText("rtcPlay id count%d:", int(param->byIdlistNum)));
  PgSend(*param);
}

void MeetingModel::rtcPlayAssistantStream() {
  if (isClearAllVideoTrack()) {
    logLine("rtcPlayAssistantStream _isClearAllVideoTrack return");
    return;
  }
  auto param = std::make_unique<TRtcPlayParam_Api>();
  std::memset(param.get(), 0, sizeof *param);
  std::vector<RtcStreamDataPtr> removed;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    // The bookkeeping is the same as in rtcPlay, but what is left over is released directly below.
    // No numbered batch is made, and the request's index stays 0.
    removed.swap(setRtcPlayStreamsArray_);
    if (!playedRtcStreamsUIArray_.empty()) {
      const RtcStreamDataPtr entry = playedRtcStreamsUIArray_.front();
      if (const RtcStreamVideoDataPtr video = entry->videoData()) {
        logLine(formatText("rtcPlayAssistantStream name:%s,terminalid:%u,mcuid:%u,isass:%d,streamid:%s,audioData:%d",
                      PgText(entry->name()), unsigned(entry->terminalId()), unsigned(entry->mcuId()),
                      int(video->isAssistant()), PgText(video->streamId()), int(entry->audioData() != nullptr)));
        if (video->isAssistant()) {
          setRtcPlayStreamsArray_.push_back(entry);
          PgTakeMatch(removed, entry);
          TRtcPlayItem_Api& item = param->atPlaylist[0];
          PgCopyText(item.achStreamid, video->streamId());
          PgCopyText(item.achMtName, entry->name());
          item.bIsLocal = 0;
          item.bIsAss = 1;
          item.bIsSubBigStream = 1;
          const uint32_t c = video->resolutionCount();
          // Though marked as the large stream, it asks for one layer below the top: the second of
          // three, or the first if there is just one.
          item.emRes = PgResolutionOfLayer(*video, c > 1 ? c - 1 : c);
          param->byPlaylistNum = 1;
        }
      } else {
        logLine(formatText("rtcPlayAssistantStream videodata=nil name:%s,terminalid:%u,mcuid:%u,isass:%d",
                      PgText(entry->name()), unsigned(entry->terminalId()), unsigned(entry->mcuId()),
                      int(entry->isAssistant())));
      }
    }
  }
  for (const RtcStreamDataPtr& e : removed) {
    const RtcStreamVideoDataPtr video = e->videoData();
    logLine(formatText("rtcPlayAssistantStream removedStreamData name:%s,terminalid:%u,mcuid:%u,streamid:%s",
                  PgText(e->name()), unsigned(e->terminalId()), unsigned(e->mcuId()),
                  video ? PgText(video->streamId()) : "(null)"));
    if (video) {
      // The views are cleared on the main queue. The block captures the shared pointer by value,
      // which keeps the video alive until it runs, even though the removed list is emptied below.
      mtc::platform::MainQueue::async([video] {
        ConsoleLog("rtcPlayAssistantStream clearRtcEaglVideoView start");
        video->clearRtcGLVideoView();
        ConsoleLog("rtcPlayAssistantStream clearRtcEaglVideoView end");
      });
    }
  }
  removed.clear();
  logLine(formatText("rtcPlayAssistantStream count%d:", int(param->byPlaylistNum)));
  // The request also goes out with an empty play list, when the first entry is no assistant stream
  // or the page list is empty.
  PgSend(*param);
}

void MeetingModel::rtcPlayCurrentPage(int64_t page) {
  // The order matters: rtcPlay reads the page number for its limit and the page list for its
  // entries, so both have to be up to date before it runs.
  setCurrentUIPage(page);
  getPlayedRtcStreamsUIArrayByPage(int32_t(page));
  logLine(formatText("rtcPlayCurrentPage rtcPlay: currentPage = %lld", static_cast<long long>(page)));
  rtcPlay(false);
}

void MeetingModel::rtcPlayBychangeViewStyle() {
  logLine("rtcPlayBychangeViewStyle rtcPlay:");
  // The page list is not rebuilt here. The new layout takes effect through the limit and the
  // layers that rtcPlay works out afresh from the current style.
  rtcPlay(false);
}

// ---- the page list

void MeetingModel::getPlayedRtcStreamsUIArrayByPage(int32_t page) {
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  logLine(formatText("getPlayedRtcStreamsUIArrayByPage isSpeakerViewStyle = %d ,currentpage = %d",
                int(detail->isSpeakerViewStyle()), int(page)));
  // Under forced broadcast the page list stays as it is; the return comes before the clear.
  if (detail->isForceBroadcast()) return;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  auto& ui = playedRtcStreamsUIArray_;
  const auto& played = playedRtcStreamsArray_;
  ui.clear();
  int64_t p = page;
  // While a VMP picture is published with a mode set, there is just the first page, whatever page
  // was asked for.
  if (detail->isVmpPublish() && !detail->isVmpModeNone()) p = 0;
  // The size is held as a signed number, so that n - 5 below may go negative on a short list;
  // addRange then starts at 0.
  const int64_t n = int64_t(played.size());
  // Positions from..to (both included) that exist.
  const auto addRange = [&](int64_t from, int64_t to, int64_t skip) {
    for (int64_t i = std::max<int64_t>(from, 0); i <= to && i < n; ++i) {
      // The skip value names a position to leave out; -1 matches none.
      if (i != skip) ui.push_back(played[size_t(i)]);
    }
  };
  if (!detail->isSpeakerViewStyle()) {
    if (p <= 0) {
      addRange(0, 7, -1);
    } else {
      // The first page holds eight entries and each later one nine, so page 1 covers 8 to 16 and
      // page 2 covers 17 to 25.
      addRange(9 * p - 1, 9 * p + 7, -1);
      // On later pages the assistant stream takes the first place by replacing the entry there, so
      // the page does not grow beyond nine.
      if (isRtcPlayAssistantStream() && !ui.empty() && n > 0 && played[0]->isAssistant()) ui[0] = played[0];
    }
  } else if (detail->isSharing()) {
    if (p <= 0) {
      addRange(0, 3, -1);
    } else {
      // The first page holds four entries and later ones five, rounded up. With 12 entries that
      // gives (12 - 4 + 4) / 5 + 1 = 3 pages. Page 1 shows 4 to 8, and the last page shows the
      // final five, 7 to 11, overlapping page 1 so that it is full.
      const int64_t pages = n < 5 ? 1 : (n - 4 + 5 - 1) / 5 + 1;
      if (p + 1 < pages) {
        addRange(5 * p - 1, 5 * p + 3, -1);
      } else {
        addRange(n - 5, n - 1, -1);
      }
    }
  } else {
    if (p <= 0) {
      addRange(0, 4, -1);
    } else if (n > 0) {
      // The large tile first, then the page's small tiles (the large tile
      // once only).
      ui.push_back(played[0]);
      // Here the page count is n / 5 rounded up. With 12 entries there are three: page 1 adds 5 to
      // 9 behind the large tile, and page 2 adds the last five, 7 to 11. With 3 entries the last
      // five reach back to position 0, which the skip leaves out because it is already in.
      if (p + 1 >= (n + 4) / 5) {
        addRange(n - 5, n - 1, 0);
      } else {
        addRange(5 * p, 5 * p + 4, 0);
      }
    }
  }
}

// ---- levels and sorting

void MeetingModel::setRtcStreamDataLevelWithMeetingMemberData(const MeetingMemberData& member) {
  // Takes no lock: the caller holds meetingMemberCondition_.
  const RtcStreamDataPtr entry = ordinaryEntryLocked(member.mcuId(), member.terminalId());
  if (!entry) return;
  int32_t level = 8;
  // A lower level sorts further forward, and the first condition that holds wins: a muted speaker
  // gets 4, not 9. A member with no special state gets 8, which puts it ahead of the muted ones.
  if (member.isLocalFocus()) {
    level = 2;
  } else if (member.isSpeaker()) {
    level = 4;
  } else if (member.isVip()) {
    level = 6;
  } else if (member.isAssistantStreamSender()) {
    level = 7;
  } else if (member.isMute()) {
    level = 9;
  }
  entry->setLevel(level);
}

bool MeetingModel::sortPlayStreamArrayByLevel() {
  logLine("sortPlayStreamArrayByLevel");
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  bool moved = false;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    auto& played = playedRtcStreamsArray_;
    // With the assistant stream playing, no VMP mode in force and a focused entry (level 2) in
    // first place, the order is left alone, so sorting does not push the user's choice away.
    if (isRtcPlayAssistantStream() && (!detail->isVmpPublish() || detail->isVmpModeNone()) && !played.empty() &&
        played.front()->level() == 2) {
      return false;
    }
    for (const RtcStreamDataPtr& e : played) {
      // Level 0 means none was set. Left as it is it would sort to the very front; 10 puts it
      // behind the muted members.
      if (e->level() == 0) e->setLevel(10);
    }
    const size_t n = played.size();
    for (size_t pass = 1; pass < n; ++pass) {
      for (size_t j = 0; j + 1 < n; ++j) {
        // Neighbours are swapped only when strictly out of order, so entries of the same level
        // keep their relative order: 8, 4, 8, 2 becomes 2, 4, 8, 8 without the two 8s changing
        // places.
        if (played[j + 1]->level() < played[j]->level()) {
          std::swap(played[j], played[j + 1]);
          moved = true;
        }
      }
    }
  }
  if (detail->isVmpPublish()) {
    bool any = false;
    {
      std::lock_guard<std::mutex> guard(meetingMemberCondition_);
      any = !playedRtcStreamsArray_.empty();
    }
    if (any) {
      // The index is looked up with the lock free, and the list may change before it is locked
      // again. That is why the index is checked against the size once more below.
      const int64_t index = getIndexByAllMemberListConfVmpData();
      if (index >= 0) {
        std::lock_guard<std::mutex> guard(meetingMemberCondition_);
        auto& played = playedRtcStreamsArray_;
        if (size_t(index) < played.size()) {
          if (!vmpConfVideoData()) setVmpConfVideoData(played[size_t(index)]->videoData());
          // The VMP entry goes to the front, or to second place if an assistant stream leads the
          // list.
          PgMoveTo(played, size_t(index), played.front()->isAssistant() ? 1 : 0);
        }
      }
    }
  }
  // The result speaks for the sorting by level alone; moving the VMP entry does not set it.
  return moved;
}

void MeetingModel::sortMeetingMemberArrayByRtcStreamsArray() {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  auto& members = meetingMemberArray_;
  const auto toFront = [&](uint32_t mcuId, uint32_t terId) {
    const auto it = std::find_if(members.begin(), members.end(),
                                 [&](const MeetingMemberDataPtr& m) { return m && m->hasId(mcuId, terId); });
    if (it == members.end()) return;
    // This copy keeps the member alive across the erase, which also makes the iterator invalid.
    MeetingMemberDataPtr m = *it;
    members.erase(it);
    members.insert(members.begin(), std::move(m));
  };
  const auto walkBackwards = [&](const std::vector<RtcStreamDataPtr>& list) {
    // Each match is put at the very front, so the list has to be walked from its end to come out
    // in its own order: for A, B, C, first C moves, then B, then A. Members without an entry
    // follow behind.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (*it && !(*it)->isAssistant()) toFront((*it)->mcuId(), (*it)->terminalId());
    }
  };
  if (meetingDetailData_->isForceBroadcast()) {
    // Under forced broadcast the forced order stands by itself; the own terminal and the chair are
    // not pulled forward.
    walkBackwards(forceBroadcastRtcStreamsArray_);
    return;
  }
  walkBackwards(playedRtcStreamsArray_);
  // The own terminal first, then the chair.
  const TMtId_Api me = myMeetingMemberId();
  const auto isOwn = [&](const MeetingMemberDataPtr& m) { return m && m->hasId(me.dwMcuId, me.dwTerId); };
  // Entries move only from position i to one at or before it, so the positions after i stay put
  // and the loop skips no one.
  for (size_t i = 0; i < members.size(); ++i) {
    const MeetingMemberDataPtr m = members[i];
    if (!m) continue;
    if (isOwn(m)) {
      members.erase(members.begin() + std::ptrdiff_t(i));
      members.insert(members.begin(), m);
    } else if (m->isManager()) {
      members.erase(members.begin() + std::ptrdiff_t(i));
      // The chair goes behind the own terminal if that already leads, otherwise to the front. If
      // the own terminal turns up later, it is put ahead of the chair: x, chair, own becomes
      // chair, x, own and then own, chair, x.
      const bool ownFirst = !members.empty() && isOwn(members.front());
      members.insert(members.begin() + (ownFirst ? 1 : 0), m);
    }
  }
}

// ---- local focus

void MeetingModel::setMeetingMemberIsFocus(const MeetingMemberData& member, bool isFocus, bool needSort) {
  // Only one member can have the focus, so it is taken from all the others before this one gets
  // it.
  if (isFocus) setMeetingMemberIsNotFocusExceptTMtid(TMtId_Api{member.mcuId(), member.terminalId()});
  const MeetingMemberDataPtr found = selectMeetingMemberByMcuId(member.mcuId(), member.terminalId());
  if (!found) return;
  found->setIsLocalFocus(isFocus);
  {
    // The level helper needs the lock held, while the sorting below takes it itself. The block
    // therefore ends before the sort, which would otherwise deadlock.
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    setRtcStreamDataLevelWithMeetingMemberData(*found);
  }
  if (needSort) sortPlayStreamArrayByLevel();
}

void MeetingModel::setMeetingMemberIsNotFocusExceptTMtid(const TMtId_Api& id) {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  for (const MeetingMemberDataPtr& m : meetingMemberArray_) {
    if (m && !m->hasId(id.dwMcuId, id.dwTerId)) m->setIsLocalFocus(false);
  }
}

bool MeetingModel::getMeetingMemberIsLocalFoucs(const MeetingMemberData& member) const {
  const MeetingMemberDataPtr found = selectMeetingMemberByMcuId(member.mcuId(), member.terminalId());
  // A member who is not in the list counts as not focused.
  return found && found->isLocalFocus();
}

void MeetingModel::changePlayedRtcStreamDataToFirst(uint64_t index) {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  // Position 0 is already first and a position past the end is ignored. The entries in front move
  // back by one: index 2 of a, b, c gives c, a, b.
  if (index > 0 && index < playedRtcStreamsArray_.size()) PgMoveTo(playedRtcStreamsArray_, size_t(index), 0);
}

// ---- the forced list

void MeetingModel::changeLastDataToFirstIndex() {
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    auto& forced = forceBroadcastRtcStreamsArray_;
    // With fewer than two entries there is nothing to exchange, and neither a play request nor an
    // update follows.
    if (forced.size() < 2) return;
    // Just the two ends change places: a, b, c becomes c, b, a. The lock ends with this block
    // because rtcPlay takes the same mutex.
    std::swap(forced.front(), forced.back());
  }
  logLine("changeLastDataToFirstIndex rtcPlay:");
  rtcPlay(false);
  playedRtcStreamsUpdateBlock_.raise();
}

void MeetingModel::getStreamDataFromForceBroadcastTmtIDArray() {
  const RtcStreamDataPtr local = localRtcStreamData();
  const TMtId_Api me = myMeetingMemberId();
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  for (const TMtId_Api& id : forceBroadcastTmtIDArray_) {
    // The own terminal is represented by its local entry. The entries are appended in the order of
    // the ids, and an id without a matching entry is passed over.
    if (equalMtId(id, me)) {
      if (local) forceBroadcastRtcStreamsArray_.push_back(local);
    } else if (const RtcStreamDataPtr e = ordinaryEntryLocked(id.dwMcuId, id.dwTerId)) {
      forceBroadcastRtcStreamsArray_.push_back(e);
    }
  }
}

void MeetingModel::addAssistantStreameDataToForceArray() {
  const std::shared_ptr<MeetingDetailData> detail = meetingDetailData_;
  bool toLast = false;
  if (detail->isVmpPublish() && !detail->isVmpModeNone() && isRtcPlayAssistantStream()) {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    const auto& forced = forceBroadcastRtcStreamsArray_;
    // This is decided before the assistant stream goes in, since that changes both the size and
    // the first entry. With a VMP picture and one more entry, the list becomes assistant, VMP,
    // other, and the last step turns it into VMP, other, assistant.
    if (forced.size() == 2 && forced.front()) {
      const RtcStreamVideoDataPtr v = forced.front()->videoData();
      toLast = v && v->isConfVmp();
    }
  }
  // This call is made with the lock free; the played list is searched afterwards under a new lock,
  // so it is read as it stands after the call.
  reAddAssistantaStreamDataFromStreamArray();
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  const auto& played = playedRtcStreamsArray_;
  const auto it = std::find_if(played.begin(), played.end(), [](const RtcStreamDataPtr& e) { return e->isAssistant(); });
  if (it == played.end()) return;
  const RtcStreamDataPtr ass = *it;
  auto& forced = forceBroadcastRtcStreamsArray_;
  if (forced.empty()) {
    forced.push_back(ass);
  } else if (forced.front() && forced.front()->isAssistant()) {
    // An assistant entry already in first place is replaced, not pushed back, so the forced list
    // does not gather a second one there.
    forced.front() = ass;
  } else {
    forced.insert(forced.begin(), ass);
  }
  if (toLast) changeForceAssistantStreamToLastIndex();
}

void MeetingModel::removeAssistantStreameDataToForceArray(const RtcStreamInfoDataPtr& info) {
  if (!info) return;
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  auto& forced = forceBroadcastRtcStreamsArray_;
  const auto it = std::find_if(forced.begin(), forced.end(), [&](const RtcStreamDataPtr& e) {
    // A member can have an ordinary and an assistant entry under the same ids, so the kind has to
    // match as well; the other entry stays.
    return e && e->hasId(info->mcuId(), info->terminalId()) && e->isAssistant() == info->isAssistant();
  });
  if (it != forced.end()) forced.erase(it);
}

void MeetingModel::removeDataFromBroadcastArray(const RtcStreamDataPtr& entry) {
  // Takes no lock: the caller holds meetingMemberCondition_.
  if (!entry) return;
  auto& forced = forceBroadcastRtcStreamsArray_;
  const auto it = std::find_if(forced.begin(), forced.end(), [&](const RtcStreamDataPtr& e) {
    // Here the ids alone decide, so the first entry of that member goes, whichever kind it is.
    return e && e->hasId(entry->mcuId(), entry->terminalId());
  });
  if (it != forced.end()) forced.erase(it);
}

void MeetingModel::changeForceAssistantStreamToLastIndex() {
  // Takes no lock: the caller holds meetingMemberCondition_.
  auto& forced = forceBroadcastRtcStreamsArray_;
  const auto it = std::find_if(forced.begin(), forced.end(), [](const RtcStreamDataPtr& e) { return e && e->isAssistant(); });
  // If the assistant entry is already last, both positions are equal and PgMoveTo does nothing.
  if (it != forced.end()) PgMoveTo(forced, size_t(it - forced.begin()), forced.size() - 1);
}

// ---- camera and statistics

void MeetingModel::turnOnOrOffCamera(bool off) {
  // Under protocol 2 the camera itself is switched through the helper, and the argument is
  // inverted because the helper expects "on". Under any other protocol the static picture is sent
  // in place of the camera.
  if (OrbModel::getRegisterProtocol() == 2) {
    if (mtrtcmphost::RtcHelperApi* helper = rtcHelper()) helper->turnOnCamera(!off);
    if (const RtcStreamDataPtr local = localRtcStreamData()) {
      // The local video is marked as having no frame while the camera is off; the block raised
      // below then tells the listeners about the change.
      if (const RtcStreamVideoDataPtr video = local->videoData()) video->setHasFrame(!off);
    }
    playedRtcStreamsTurnOffCameraBlock_.raise();
  } else {
    const std::string path = OrbModel::getStaticPicturePath();
    if (CMtEntityCtrl* owner = MtEntityPtr()) (void)owner->GetConfigCtrl()->SetStaticPicCfgCmd(off ? 1 : 0, path.c_str(), kPgApiSession);
  }
  // The wish is recorded in both branches. setStaticPicturNotify compares later notices with it
  // and turns the picture on again if it was lost.
  meetingDetailData_->setIsStaticPicture(off);
}

void MeetingModel::switchCamera() {
  if (OrbModel::getRegisterProtocol() == 2) {
    if (mtrtcmphost::RtcHelperApi* helper = rtcHelper()) helper->switchCamera();
  }
  meetingConfigData_->setIsFrontCamera(!meetingConfigData_->isFrontCamera());
}

void MeetingModel::turnOnOrOffStatistic(bool on) {
  if (mtrtcmphost::RtcHelperApi* helper = rtcHelper()) helper->statisticRepeat(on);
}

// ---- releasing all video

void MeetingModel::clearAllVideoTrack() {
  // Once per meeting: until arming (or the bridge's request to play again)
  // clears the flag, every later call and every play request is refused.
  if (isClearAllVideoTrack()) {
    logLine("MeetingModel clearAllVideoTrack already cleared");
    return;
  }
  // The flag is set before anything is collected, so a play request that starts from now on
  // returns at once and brings in no new streams while the old ones are released.
  setIsClearAllVideoTrack(true);
  // The local and the played videos lose view and track; the entries of
  // the last request and the forced list their views.
  std::vector<RtcStreamVideoDataPtr> dropped;
  std::vector<RtcStreamVideoDataPtr> cleared;
  if (const RtcStreamDataPtr local = localRtcStreamData()) {
    if (const RtcStreamVideoDataPtr v = local->videoData()) dropped.push_back(v);
  }
  logLine("MeetingModel clearAllVideoTrack lock start");
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    logLine("MeetingModel clearAllVideoTrack lock end");
    // The vectors hold shared pointers, which keep the videos alive for the teardown after the
    // lock is gone, even if the lists change in between.
    const auto collect = [](const std::vector<RtcStreamDataPtr>& list, std::vector<RtcStreamVideoDataPtr>& into) {
      for (const RtcStreamDataPtr& e : list) {
        if (!e) continue;
        if (const RtcStreamVideoDataPtr v = e->videoData()) into.push_back(v);
      }
    };
    // A video that is both played and in the last request lands in both vectors; its view is then
    // cleared twice and its track dropped once.
    collect(playedRtcStreamsArray_, dropped);
    collect(setRtcPlayStreamsArray_, cleared);
    collect(forceBroadcastRtcStreamsArray_, cleared);
    for (const RtcStreamVideoDataPtr& v : removedRtcVideoArray_) {
      if (v) cleared.push_back(v);
    }
    // Only this list is emptied. Its videos live on in the cleared vector until their views are
    // gone, while the other lists keep their entries.
    removedRtcVideoArray_.clear();
    logLine("MeetingModel clearAllVideoTrack unlock start");
  }
  logLine("MeetingModel clearAllVideoTrack unlock end");
  // The views are torn down outside the lock (a view's detach reaches the
  // bridge's frame channel).
  for (const RtcStreamVideoDataPtr& v : dropped) {
    // The view goes first and the track after it, so no view is still attached when the video
    // loses its track.
    v->clearRtcGLVideoView();
    v->setVideoTrack(nullptr);
  }
  for (const RtcStreamVideoDataPtr& v : cleared) v->clearRtcGLVideoView();
}

}  // namespace orb
