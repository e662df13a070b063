// Reading and checking the bridge's event messages (see rtchelper_events.h).

#include "rtchelper_events.h"

#include <climits>
#include <string_view>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structrtcui.pb.h"

namespace mtrtcmphost {

namespace {

using Kind = RtcUiEvent::Kind;

// Gives false every time, so a reader can store the reason and fail in one return statement. A
// caller that passes a null why gets the refusal without the text. DecodeRtcUiEvent returns an
// optional, so it ignores the result and returns nullopt itself.
bool Refuse(std::string* why, const char* reason) {
  if (why != nullptr) *why = reason;
  return false;
}

// Counts bytes, not characters: an id of exactly 128 bytes passes, one of 129 does not. An empty
// id passes too, so ReadTrack tests for that separately.
bool IdFits(const std::string& id) { return id.size() <= kMaxRtcIdBytes; }

// A track of the bridge: a non-empty id, a known kind, ids that fit.
bool ReadTrack(const mt::TRtcUiTrack& in, RtcTrack* out, std::string* why) {
  if (!in.has_track_id() || in.track_id().empty()) return Refuse(why, "a track without an id");
  if (!IdFits(in.track_id()) || !IdFits(in.stream_id())) return Refuse(why, "an id above 128 bytes");
  // The kind arrives as a plain number and is checked before the cast below. Deliver only asks
  // whether a track is video, so an unknown kind let through would be handled as audio.
  if (in.kind() != static_cast<int32_t>(RtcTrack::Kind::kAudio) &&
      in.kind() != static_cast<int32_t>(RtcTrack::Kind::kVideo)) {
    return Refuse(why, "a track of an unknown kind");
  }
  // Written only after the checks above have passed, so a refused track leaves out as it was.
  out->trackId = in.track_id();
  out->kind = static_cast<RtcTrack::Kind>(in.kind());
  out->streamId = in.stream_id();
  return true;
}

// Fills the event while it is still checking, so after a refusal e may hold some of the entries.
// That does no harm, as DecodeRtcUiEvent then drops the whole event.
bool ReadFlags(const mt::TRtcUiFlagMap& in, RtcUiEvent* e, std::string* why) {
  for (const mt::TRtcUiFlag& entry : in.entries()) {
    if (!IdFits(entry.track_id())) return Refuse(why, "an id above 128 bytes");
    // A track id that comes twice keeps its last value.
    e->flags[entry.track_id()] = entry.value();
  }
  // Tells "no list" from "an empty list": Deliver hands the delegate a null pointer for the first
  // and an empty vector for the second. Entries without has_list contradict that and are refused.
  e->hasList = in.has_list();
  if (!e->hasList && in.list_size() != 0) return Refuse(why, "a list that is said to be none");
  for (const std::string& id : in.list()) {
    if (!IdFits(id)) return Refuse(why, "an id above 128 bytes");
    e->list.push_back(id);
  }
  e->flag = in.is_local();
  return true;
}

// Jitter, round trip time and the two packet loss values become -1 when the bridge left them out,
// so a measured 0 stays distinct from "not measured". The other numbers are copied as they come,
// without a range check.
bool ReadStats(const mt::TRtcUiStats& in, RtcStatsData* out, std::string* why) {
  if (!IdFits(in.track_id()) || in.protocol().size() > kMaxRtcIdBytes) return Refuse(why, "an id above 128 bytes");
  out->trackId = in.track_id();
  out->ssrc = in.ssrc();
  out->rid = in.rid();
  out->jitter = in.has_jitter() ? in.jitter() : -1.0;
  out->roundTripTime = in.has_round_trip_time() ? in.round_trip_time() : -1.0;
  out->isRtpStats = in.is_rtp_stats();
  out->bitrate = in.bitrate();
  out->transferBytes = in.transfer_bytes();
  out->mediaType = in.media_type();
  out->frameWidth = in.frame_width();
  out->frameHeigth = in.frame_height();
  out->frameRate = in.frame_rate();
  out->protocol = in.protocol();
  out->frameCount = in.frame_count();
  out->packageLost = in.has_package_lost() ? in.package_lost() : -1;
  out->package = in.package();
  out->packageLostPercent = in.package_lost_percent();
  out->realTimePackageLostPercent =
      in.has_real_time_package_lost_percent() ? in.real_time_package_lost_percent() : -1.0L;
  return true;
}

// The upper bound keeps the later cast to int16_t exact: 40000 would otherwise turn into -25536.
// Negative indexes are refused as well.
bool IndexFits(int32_t index) { return index >= 0 && index <= INT16_MAX; }

// A negative count means the devices could not be counted. It then requires zero names and is
// stored as -1, whatever its value: -5 with no names gives -1, while -5 with one name is refused.
// Otherwise there must be one name per device, so a count of 2 with 3 names is refused.
bool ReadAudioSide(const mt::TRtcUiAudioDevices& in, RtcUiAudioSide* out, std::string* why) {
  if (!in.has_count()) return Refuse(why, "audio devices without a count");
  // This limit also makes the cast of the count to int16_t below exact.
  if (in.count() > kMaxRtcDevices) return Refuse(why, "more devices than are taken");
  const int expected = in.count() < 0 ? 0 : in.count();
  if (in.names_size() != expected) return Refuse(why, "device names not one per device");
  if (!IndexFits(in.index())) return Refuse(why, "a device index out of range");
  for (const std::string& name : in.names()) {
    if (!IdFits(name)) return Refuse(why, "an id above 128 bytes");
  }
  out->count = static_cast<int16_t>(in.count() < 0 ? -1 : in.count());
  out->names.assign(in.names().begin(), in.names().end());
  out->index = static_cast<int16_t>(in.index());
  return true;
}

bool ReadDevices(const mt::TRtcUiDevices& in, RtcUiEvent* e, std::string* why) {
  // Inputs are read before outputs, and the first side that fails ends the reading, so why holds
  // that side's reason.
  if (!ReadAudioSide(in.inputs(), &e->inputs, why) || !ReadAudioSide(in.outputs(), &e->outputs, why)) return false;
  if (in.cameras_size() > kMaxRtcDevices) return Refuse(why, "more devices than are taken");
  if (!IndexFits(in.camera_index())) return Refuse(why, "a device index out of range");
  for (const mt::TRtcUiCamera& camera : in.cameras()) {
    if (!IdFits(camera.unique_id()) || !IdFits(camera.name())) return Refuse(why, "an id above 128 bytes");
    e->cameras.push_back({camera.unique_id(), camera.name()});
  }
  e->cameraIndex = static_cast<int16_t>(in.camera_index());
  return true;
}

// Fetches the first body of the message as type T, or sets why and gives null. Events with a
// second body read that one themselves through GetBody.
template <class T>
const T* Body(const CMtMsg& msg, std::string* why) {
  const T* body = msg.GetBody<T>(0);
  if (body == nullptr) (void)Refuse(why, "its body is missing or of another type");
  return body;
}

}  // namespace

// Picks the branch by message name, and each branch reads the body type that belongs to it. The
// event is built in a local and returned only when its checks have passed, so a half-filled one
// never reaches the caller. On success why is left untouched.
std::optional<RtcUiEvent> DecodeRtcUiEvent(const CMtMsg& msg, std::string* why) {
  const std::string_view name = msg.GetMsgId();
  RtcUiEvent e;
  if (name == ev::Ev_MtRtcUi_Log_Ntf) {
    const auto* b = Body<mt::TString>(msg, why);
    if (b == nullptr) return std::nullopt;
    e.kind = Kind::kLog;
    e.text = b->value();
    return e;
  }
  if (name == ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf || name == ev::Ev_MtRtcUi_DidRemoveRemoteTrack_Ntf) {
    const auto* b = Body<mt::TRtcUiTrack>(msg, why);
    if (b == nullptr || !ReadTrack(*b, &e.track, why)) return std::nullopt;
    e.kind = name == ev::Ev_MtRtcUi_DidReceiveRemoteTrack_Ntf ? Kind::kDidReceiveRemoteTrack
                                                              : Kind::kDidRemoveRemoteTrack;
    return e;
  }
  if (name == ev::Ev_MtRtcUi_DidSetLocalTrack_Ntf) {
    const auto* b = Body<mt::TRtcUiLocalTrack>(msg, why);
    if (b == nullptr || !ReadTrack(b->track(), &e.track, why)) return std::nullopt;
    e.kind = Kind::kDidSetLocalTrack;
    // Width and height are taken for an audio track as well, but Deliver passes them on only for
    // video.
    e.width = b->width();
    e.height = b->height();
    return e;
  }
  if (name == ev::Ev_MtRtcUi_AudioTrackCanBeHeard_Ntf || name == ev::Ev_MtRtcUi_VideoTrackHasFrame_Ntf) {
    const auto* b = Body<mt::TRtcUiFlagMap>(msg, why);
    if (b == nullptr || !ReadFlags(*b, &e, why)) return std::nullopt;
    e.kind = name == ev::Ev_MtRtcUi_AudioTrackCanBeHeard_Ntf ? Kind::kAudioTrackCanBeHeard
                                                             : Kind::kVideoTrackHasFrame;
    // ReadFlags serves both messages, but only the can-be-heard delegate call takes a list. One
    // sent with has-frame flags would be lost without notice, so it is refused here.
    if (e.kind == Kind::kVideoTrackHasFrame && e.hasList) {
      Refuse(why, "a list in a has-frame map");
      return std::nullopt;
    }
    return e;
  }
  if (name == ev::Ev_MtRtcUi_Status_Ntf || name == ev::Ev_MtRtcUi_NetAnomaly_Ntf) {
    const auto* b = Body<mt::TS32>(msg, why);
    if (b == nullptr) return std::nullopt;
    e.kind = name == ev::Ev_MtRtcUi_Status_Ntf ? Kind::kStatus : Kind::kNetAnomaly;
    // Any number is taken here. For a status, Deliver also stores it in lastStatus before telling
    // the delegate.
    e.number = b->value();
    return e;
  }
  if (name == ev::Ev_MtRtcUi_NeedRtcPlayAgain_Ntf) {
    const auto* b = Body<mt::TBOOL32>(msg, why);
    if (b == nullptr) return std::nullopt;
    e.kind = Kind::kNeedRtcPlayAgain;
    e.flag = b->value();
    return e;
  }
  if (name == ev::Ev_MtRtcUi_MixAudioArray_Ntf) {
    const auto* b = Body<mt::TRtcUiMixAudio>(msg, why);
    if (b == nullptr) return std::nullopt;
    // Track ids and CSRCs are paired by position, so unequal counts would leave an entry without
    // its partner.
    if (b->track_ids_size() != b->csrcs_size()) {
      Refuse(why, "track ids and CSRCs of different counts");
      return std::nullopt;
    }
    for (const std::string& id : b->track_ids()) {
      if (!IdFits(id)) {
        Refuse(why, "an id above 128 bytes");
        return std::nullopt;
      }
      e.trackIds.push_back(id);
    }
    e.csrcs.assign(b->csrcs().begin(), b->csrcs().end());
    e.kind = Kind::kMixAudioArray;
    return e;
  }
  if (name == ev::Ev_MtRtcUi_MixAudioMap_Ntf) {
    const auto* b = Body<mt::TRtcUiMixAudioMap>(msg, why);
    if (b == nullptr) return std::nullopt;
    // Deliver sends this number back with the delegate's CSRCs, which ties the answer to its map.
    // Zero is also what an unset field reads as, so it cannot serve as a number.
    if (b->seq() == 0) {
      Refuse(why, "a map without a number");
      return std::nullopt;
    }
    for (const mt::TRtcUiCsrc& entry : b->entries()) {
      if (!IdFits(entry.track_id())) {
        Refuse(why, "an id above 128 bytes");
        return std::nullopt;
      }
      e.csrcMap[entry.track_id()] = entry.csrc();
    }
    e.kind = Kind::kMixAudioMap;
    e.seq = b->seq();
    e.flag = b->need_rtc_play();
    return e;
  }
  if (name == ev::Ev_MtRtcUi_Statistic_Ntf) {
    const auto* b = Body<mt::TRtcUiStatistics>(msg, why);
    if (b == nullptr) return std::nullopt;
    // As with the list of flags, no rows and an empty set of rows are different: Deliver passes
    // null for the first and an empty vector for the second.
    e.hasRows = b->has_rows();
    if (!e.hasRows && b->rows_size() != 0) {
      Refuse(why, "rows that are said to be none");
      return std::nullopt;
    }
    // Sized up front so that ReadStats can fill each row in place.
    e.rows.resize(static_cast<size_t>(b->rows_size()));
    for (int i = 0; i < b->rows_size(); ++i) {
      if (!ReadStats(b->rows(i), &e.rows[static_cast<size_t>(i)], why)) return std::nullopt;
    }
    e.kind = Kind::kStatistic;
    e.number = b->data_type();
    return e;
  }
  if (name == ev::Ev_MtRtcUi_CameraCapturer_Ntf) {
    const auto* b = Body<mt::TRtcUiCapturer>(msg, why);
    if (b == nullptr) return std::nullopt;
    e.kind = Kind::kCameraCapturer;
    e.flag = b->running();
    // The preview is optional even while the camera runs. Without one hasTrack stays false, and
    // Deliver then lets go of the preview handle it held.
    if (b->has_preview()) {
      if (!ReadTrack(b->preview(), &e.track, why)) return std::nullopt;
      if (e.track.kind != RtcTrack::Kind::kVideo) {
        Refuse(why, "a preview that is no video");
        return std::nullopt;
      }
      e.hasTrack = true;
    }
    return e;
  }
  if (name == ev::Ev_MtRtcUi_Devices_Ntf) {
    const auto* b = Body<mt::TRtcUiDevices>(msg, why);
    if (b == nullptr || !ReadDevices(*b, &e, why)) return std::nullopt;
    e.kind = Kind::kDevices;
    return e;
  }
  if (name == ev::Ev_MtRtcUi_AudioDeviceChanged_Ntf) {
    const auto* b = Body<mt::TS32>(msg, why);
    if (b == nullptr) return std::nullopt;
    if (b->value() != 0 && b->value() != 1) {
      Refuse(why, "a device of an unknown kind");
      return std::nullopt;
    }
    e.kind = Kind::kAudioDeviceChanged;
    e.number = b->value();
    return e;
  }
  if (name == ev::Ev_MtRtcUi_AudioPower_Ntf) {
    const auto* type = Body<mt::TS32>(msg, why);
    if (type == nullptr) return std::nullopt;
    // Two bodies make up this event: the device type first, the level second. A level of 0 is a
    // valid reading, and only a missing or mistyped second body is refused.
    const auto* level = msg.GetBody<mt::TU32>(1);
    if (level == nullptr) {
      Refuse(why, "a reading without its level");
      return std::nullopt;
    }
    if (type->value() != 0 && type->value() != 1) {
      Refuse(why, "a device of an unknown kind");
      return std::nullopt;
    }
    e.kind = Kind::kAudioPower;
    e.number = type->value();
    e.power = static_cast<double>(level->value());
    return e;
  }
  if (name == ev::Ev_MtRtcUi_DeviceCall_Rsp) {
    const auto* b = Body<mt::TRtcUiDeviceAnswer>(msg, why);
    if (b == nullptr) return std::nullopt;
    // The number finds the waiting call in State::Answered, which drops an answer whose number no
    // call waits for.
    if (b->seq() == 0) {
      Refuse(why, "an answer without a number");
      return std::nullopt;
    }
    e.kind = Kind::kDeviceAnswer;
    e.seq = b->seq();
    e.flag = b->ok();
    e.volume = b->volume();
    // The body count is asked first because a null from GetBody alone would not tell an answer
    // without a preview, which is fine, from one whose second body is of another type, which is
    // refused.
    if (msg.GetBodyCount() > 1) {
      const auto* preview = msg.GetBody<mt::TRtcUiTrack>(1);
      if (preview == nullptr) {
        Refuse(why, "a preview that is no track");
        return std::nullopt;
      }
      if (!ReadTrack(*preview, &e.track, why)) return std::nullopt;
      if (e.track.kind != RtcTrack::Kind::kVideo) {
        Refuse(why, "a preview that is no video");
        return std::nullopt;
      }
      e.hasTrack = true;
    }
    return e;
  }
  // Reached only when no name above matched.
  Refuse(why, "not an event of the bridge");
  return std::nullopt;
}

}  // namespace mtrtcmphost
