// Negotiation of the four peer connections with the conference server: the
// offers of the send connections, the answers of the receive connections,
// the DTLS fingerprint, unpublishing, remote candidates, and the messages
// that carry the results back to the bus.
//
// Each operation checks its arguments and reads the caller's media list on
// the caller's thread (the bridge's task); the rest runs on the serial queue,
// the stream and peer-connection work included, so that it never races the
// queue's own steps. A library completion arrives on the signalling thread
// and only moves the next step onto the queue. Every step holds the engine
// and the peer connection weakly: a step whose object is gone does nothing.

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>

#include "enginepost.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp/mtrtcmp.h"
#include "rtclog.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "webrtchelper.h"

namespace mtrtcmp {

namespace {

// ---------------------------------------------------------------- posts

// The one way out of this file (a message that does not encode is dropped
// by the post; the caller's log line follows either way).
EnginePosts& NegoPosts() {
  // A function-local static is built on first use, and the language makes that construction
  // thread-safe. All posts of this file share this one object, which is why a hook set through
  // setPostHookForTesting sees them all.
  static EnginePosts posts;
  return posts;
}

void NegoPost(const CMtMsg& msg) { NegoPosts().Post(msg); }

// ---------------------------------------------------------------- texts

// A list's text is readable when it is there and is UTF-8.
bool NegoIsUtf8(const std::string& text) {
  // The lead byte gives the number of continuation bytes and the first bits of the code point;
  // each continuation byte adds six more. For C3 A9 the lead gives 3 and one more byte, and (3 <<
  // 6) | 0x29 is 0xE9. An empty text passes.
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t more = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3;
      cp = c & 0x07;
    } else {
      // A continuation byte in lead position (0x80 to 0xBF) and the bytes from 0xF8 up cannot
      // start a character.
      return false;
    }
    // The test runs before the continuation bytes are read, which keeps the index inside the text:
    // a lone C3 has i 0, more 1 and n 1, and 1 >= 1 refuses it.
    if (i + more >= n) return false;  // cut short
    for (size_t k = 1; k <= more; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point.
    if ((more == 1 && cp < 0x80) || (more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      // C0 80 decodes to 0, which needs no second byte and so is overlong; ED A0 80 decodes to
      // 0xD800, a surrogate. Both have well-formed bytes and are caught only by the value.
      return false;
    }
    i += more + 1;
  }
  return true;
}

// A field that was set to an empty text is readable; only an unset field or bad UTF-8 is not.
// Callers that refuse an empty stream id have to test for that separately.
bool NegoReadable(bool present, const std::string& text) { return present && NegoIsUtf8(text); }

// SDP texts reach the log with their ICE passwords masked.
std::string NegoLoggedSdp(const std::string& sdp) { return rtcf::MaskSdpSecrets(sdp); }

// ---------------------------------------------------------------- steps

// Runs a block on the serial queue: at once when already there, else in turn.
void NegoRunOnQueue(const std::shared_ptr<SerialQueue>& queue, SerialQueue::Block block) {
  // Work started from the queue itself runs inside the current block, ahead of blocks already
  // waiting. The second main-stream offer started by NegoAnswerApplied depends on this to begin
  // right away.
  if (queue->IsCurrent()) {
    block();
  } else {
    queue->Async(std::move(block));
  }
}

// What one negotiation carries from step to step.
struct NegoRound {
  std::weak_ptr<WebRTCHelper> engine;
  // Empty at first in the two rounds that apply a remote description; NegoApplyRemote fills it in.
  // The other rounds get it from NegoNewRound.
  std::weak_ptr<rtcf::PeerConnection> pc;
  std::weak_ptr<SerialQueue> queue;
  // Only the pointer is kept and the round outlives the function that started it, so this has to
  // be a string literal.
  const char* name = "";  // the operation, for "<name> Queue==nil"
  int32_t type = 0;
  bool iceRestart = false;
  bool audioAdded = false;
  // Its content changes along the way: the remote offer is replaced by the local answer, and a
  // fingerprint round keeps just the fingerprint text in its sdp.
  rtcf::SessionDescription description;
  // Filled only by setOfferSessionDescription and moved out by NegoAnswerSend. If the round stops
  // early, the list is freed with it.
  std::unique_ptr<mt::TRtcMedialist> list;  // the answer's list
  // A withdrawal holds its count (WebRTCHelper::unpublishRounds) until the
  // round ends, sent or not.
  std::shared_ptr<void> unpublishing;
};
using NegoRoundPtr = std::shared_ptr<NegoRound>;
using NegoStep = void (*)(const NegoRoundPtr&);

// From a library thread: the next step of the round on the serial queue.
void NegoContinue(const NegoRoundPtr& round, NegoStep step) {
  // Without a queue the chain ends here: the step is not run on the library's thread instead,
  // because it would then touch engine state off the queue.
  std::shared_ptr<SerialQueue> queue = round->queue.lock();
  if (!queue) {
    RtcLog("%s Queue==nil", round->name);
    return;
  }
  // The block owns the round, so its data lives until the step has run. The step is a plain
  // function pointer and carries no state of its own.
  queue->Async([round, step] { step(round); });
}

// The engine and the peer connection of a step; false when either is gone.
bool NegoLockRound(const NegoRound& round, std::shared_ptr<WebRTCHelper>* self,
                   std::shared_ptr<rtcf::PeerConnection>* pc) {
  *self = round.engine.lock();
  *pc = round.pc.lock();
  // The caller holds both strong references for the whole step, so neither object can vanish
  // halfway through it.
  return *self && *pc;
}

NegoRoundPtr NegoNewRound(WebRTCHelper& self, const std::shared_ptr<rtcf::PeerConnection>& pc, const char* name,
                          int32_t type, bool iceRestart) {
  auto round = std::make_shared<NegoRound>();
  // weak_from_this gives a usable reference only while the engine is owned by a shared_ptr;
  // otherwise every later step would find it gone and stop.
  round->engine = self.weak_from_this();
  round->pc = pc;
  round->queue = self.serialQueue();
  round->name = name;
  round->type = type;
  round->iceRestart = iceRestart;
  return round;
}

// ---- create an offer: choose the tracks, offer, apply it locally, send it

void NegoOfferSend(const NegoRoundPtr& round) {
  std::shared_ptr<WebRTCHelper> self;
  std::shared_ptr<rtcf::PeerConnection> pc;
  if (!NegoLockRound(*round, &self, &pc)) return;
  // No list is passed: for an offer sendSessionDescription builds the list itself, and audioAdded
  // tells it whether to name a second section.
  self->sendSessionDescription(round->description, round->type, nullptr, round->iceRestart, round->audioAdded);
}

void NegoOfferSetLocal(const NegoRoundPtr& round) {
  std::shared_ptr<WebRTCHelper> self;
  std::shared_ptr<rtcf::PeerConnection> pc;
  if (!NegoLockRound(*round, &self, &pc)) return;
  // The callback owns the round, but the round holds the connection weakly. A connection that
  // stores its callback therefore does not keep itself alive through it.
  pc->setLocalDescription(round->description, [round](const std::string& error) {
    if (!error.empty()) {
      RtcLog("error: %s", error.c_str());
      // The round ends without a message: an offer that could not be applied locally is not
      // announced to the server.
      return;
    }
    NegoContinue(round, &NegoOfferSend);
  });
}

// Runs on the serial queue only. It makes sure the tracks for this offer exist, then starts the
// chain offer, local description, send. With an ICE restart no track is created or added: the
// connection keeps what it has and only renegotiates its transport.
void NegoCreateOfferOnQueue(WebRTCHelper& self, int32_t type, int32_t video, bool iceRestart) {
  const MtRtcMpSettings& settings = MtRtcMpGetSettings();
  std::shared_ptr<rtcf::PeerConnection> pc = self.selectOrCreatePeerConnection(type);
  if (!pc) {
    RtcLog("createOffer:%d peerConnection==nil", type);
    return;
  }
  bool audioAdded = false;
  if (type == EmAssPub) {
    if (!iceRestart) {
      // A track that is already there is attached again; only a missing one is created, so
      // repeated offers do not make a second capture track.
      if (self.secondSendVideoTrack) {
        self.addSecondSendStream();
      } else {
        self.createSecondSendStream();
      }
      // The main stream's bitrate is set again here because a second stream now goes out beside
      // it. The same call follows wherever this file closes the second send connection.
      self.changeMainSendStreamBitrateBps();
    }
  } else if (!iceRestart) {
    if (settings.bRemoteNode) {
      // Between two bridges the main stream offers video only, so neither the band nor the video
      // flag is consulted.
      if (!self.mainSendVideoTrack) self.createMainSendVideoTrack();
    } else {
      const uint32_t band = self.meetingBand();
      // NegoAnswerApplied reads this value to decide whether an audio round has to follow. Below
      // 512 it is left as it was.
      if (band >= 512) self.mediaType = video != 0 ? 1 : 0;
      // Audio and video go out in separate rounds. With band 256 only the audio track is made,
      // whatever the flag says. With band 1024 and video 1 the first call makes the video track
      // and the second call, finding it, adds the audio. A call that finds both tracks changes
      // nothing and simply offers again.
      if (band < 512 || video == 0) {
        if (!self.mainSendAudioTrack) self.createMainSendAudioTrack();
      } else if (!self.mainSendVideoTrack) {
        self.createMainSendVideoTrack();
      } else if (!self.mainSendAudioTrack) {
        self.createMainSendAudioTrack();
        // Set only when audio joins an existing video track, which is when the offer gains a
        // second section that the list must name.
        audioAdded = true;
      }
    }
  }

  NegoRoundPtr round = NegoNewRound(self, pc, "createOffer", type, iceRestart);
  round->audioAdded = audioAdded;
  pc->offerForConstraints(
      iceRestart ? WebRTCHelper::iceRestartMediaConstraints() : WebRTCHelper::defaultMediaConstraints(),
      [round](std::optional<rtcf::SessionDescription> sdp, const std::string& error) {
        RtcLog("createoffer sdp:%s", sdp ? NegoLoggedSdp(sdp->sdp).c_str() : "");
        // A missing description counts as a failure even when the error text is empty, because the
        // optional is dereferenced just below.
        if (!error.empty() || !sdp) {
          RtcLog("error: %s", error.c_str());
          return;
        }
        round->description = *sdp;
        // The trimmed text replaces the description before the next step, so the text applied
        // locally and the text sent to the server are the same.
        if (MtRtcMpGetSettings().bDefaultCodecsTrimOffer) {
          round->description.sdp = WebRTCHelper::trimDefaultCodecsOffer(sdp->sdp);
          RtcLog("newSdpString :%s", NegoLoggedSdp(round->description.sdp).c_str());
        }
        NegoContinue(round, &NegoOfferSetLocal);
      });
}

// ---- apply a server offer: remote offer, answer, local answer, send it

void NegoAnswerSend(const NegoRoundPtr& round) {
  std::shared_ptr<WebRTCHelper> self;
  std::shared_ptr<rtcf::PeerConnection> pc;
  if (!NegoLockRound(*round, &self, &pc)) return;
  // The list is moved out of the round, which works because this step runs once per round, as its
  // last one.
  self->sendSessionDescription(round->description, round->type, std::move(round->list), round->iceRestart, false);
}

void NegoAnswerSetLocal(const NegoRoundPtr& round) {
  std::shared_ptr<WebRTCHelper> self;
  std::shared_ptr<rtcf::PeerConnection> pc;
  if (!NegoLockRound(*round, &self, &pc)) return;
  pc->setLocalDescription(round->description, [round](const std::string& error) {
    if (!error.empty()) {
      RtcLog("error: %s", error.c_str());
      return;  // the translated list goes with the round
    }
    // The answer is sent only after it has become the local description, so the server does not
    // get an answer this side failed to apply.
    NegoContinue(round, &NegoAnswerSend);
  });
}

void NegoAnswerCreate(const NegoRoundPtr& round) {
  std::shared_ptr<WebRTCHelper> self;
  std::shared_ptr<rtcf::PeerConnection> pc;
  if (!NegoLockRound(*round, &self, &pc)) return;
  pc->answerForConstraints(WebRTCHelper::defaultMediaConstraints(),
                           [round](std::optional<rtcf::SessionDescription> sdp, const std::string& error) {
                             if (!error.empty() || !sdp) {
                               RtcLog("error: %s", error.c_str());
                               return;
                             }
                             round->description = *sdp;
                             std::vector<std::string> rejected;
                             // Codecless sections are rejected before the answer is applied
                             // locally. Doing it later would leave the local description and the
                             // sent answer saying different things.
                             round->description.sdp = WebRTCHelper::rejectCodeclessSections(sdp->sdp, &rejected);
                             for (const std::string& mid : rejected) {
                               RtcLog("answer:%d mid %s has no codec, rejected", round->type, mid.c_str());
                             }
                             NegoContinue(round, &NegoAnswerSetLocal);
                           });
}

// Sets the round's remote description on its connection (made on first
// use); then the next step, or on an error the failure step (none: stop).
void NegoApplyRemote(const NegoRoundPtr& round, const char* operation, NegoStep next, NegoStep failed) {
  std::shared_ptr<WebRTCHelper> self = round->engine.lock();
  if (!self) return;
  // The connection is looked up when the step runs and not when the command came in, so one that
  // was closed while the step waited in the queue is made anew.
  std::shared_ptr<rtcf::PeerConnection> pc = self->selectOrCreatePeerConnection(round->type);
  if (!pc) {
    RtcLog("%s:%d peerConnection==nil", operation, round->type);
    return;
  }
  // Later steps reach the connection through the round, and NegoLockRound fails without it, so it
  // must be stored before the call below can complete.
  round->pc = pc;
  pc->setRemoteDescription(round->description, [round, next, failed](const std::string& error) {
    if (!error.empty()) {
      RtcLog("error: %s", error.c_str());
      // Only the answer path has a failure step. For an offer the round stops here and no answer
      // is created or sent.
      if (failed) NegoContinue(round, failed);
      return;
    }
    NegoContinue(round, next);
  });
}

void NegoOfferApply(const NegoRoundPtr& round) {
  NegoApplyRemote(round, "setOfferSessionDescription", &NegoAnswerCreate, nullptr);
}

// ---- apply a server answer

// After the remote answer (applied or not): the second round that adds the
// audio, or the end of the main stream's publishing; then a send connection
// left with a sender without track is closed.
void NegoAnswerApplied(const NegoRoundPtr& round, bool applied) {
  std::shared_ptr<WebRTCHelper> self;
  std::shared_ptr<rtcf::PeerConnection> pc;
  if (!NegoLockRound(*round, &self, &pc)) return;
  WebRTCHelper& engine = *self;
  if (applied && round->type == EmPub && !MtRtcMpGetSettings().bRemoteNode) {
    // The video-only first round is over and audio is still missing: this offer takes the branch
    // that creates the audio track and sets audioAdded. On its answer both tracks exist, so the
    // else branch ends the sequence and it does not loop.
    if (engine.mediaType == 1 && engine.mainSendVideoTrack && !engine.mainSendAudioTrack) {
      engine.createOffer(EmPub, 1, false);
    } else {
      engine.isMainSendStreamVideoAudioSdpFinished = true;
      // Encoding that was switched off during the negotiation is applied to the sender only now,
      // once the last answer of the main stream is in.
      if (!engine.isMainSendStreamEncodingEnable && engine.mainSendRtpTransceiver) {
        if (std::shared_ptr<rtcf::RtpSender> sender = engine.mainSendRtpTransceiver->sender()) {
          rtcf::RtpParameters parameters = sender->parameters();
          // The parameters are read whole, changed and written back, so everything the disable
          // call leaves alone keeps its value.
          engine.disableMainSendStreamEncoding(parameters);
          sender->setParameters(parameters);
          RtcLog("setanswer sdp finish,flowControlStream video is disable");
        }
      }
    }
  }
  // A withdrawal of this connection that has not offered yet took the track
  // while this answer was applied: closing now would lose its offer.
  const bool withdrawing =
      round->type >= 0 && round->type < static_cast<int32_t>(EmConnEnd) && engine.unpublishRounds[round->type].load() > 0;
  // The first sender without a track settles the matter, hence the break in both branches: the
  // connection is either kept for the withdrawal or closed once.
  for (const std::shared_ptr<rtcf::RtpSender>& sender : pc->senders()) {
    if (sender && !sender->track() && withdrawing) {
      RtcLog("setAnswerSessionDescription:%d sender without track, kept for the withdrawal", round->type);
      break;
    }
    if (sender && !sender->track()) {
      engine.closePeerConnection(static_cast<uint32_t>(round->type));
      // With the second stream gone the main stream's bitrate is worked out again, the counterpart
      // of the same call made when that stream was offered.
      if (round->type == EmAssPub) engine.changeMainSendStreamBitrateBps();
      break;
    }
  }
  RtcLog("setAnswerSessionDescription:%d done", round->type);
}

void NegoAnswerAppliedOk(const NegoRoundPtr& round) { NegoAnswerApplied(round, true); }
// A step takes nothing but the round, so the outcome is coded in which function runs. After a
// failed answer the audio round is skipped, yet a connection left without a track is still closed.
void NegoAnswerAppliedFailed(const NegoRoundPtr& round) { NegoAnswerApplied(round, false); }

void NegoAnswerApply(const NegoRoundPtr& round) {
  NegoApplyRemote(round, "setAnswerSessionDescription", &NegoAnswerAppliedOk, &NegoAnswerAppliedFailed);
}

// ---- the fingerprint

void NegoFingerPrintSend(const NegoRoundPtr& round) {
  std::shared_ptr<WebRTCHelper> self;
  std::shared_ptr<rtcf::PeerConnection> pc;
  if (!NegoLockRound(*round, &self, &pc)) return;
  RtcLog("getFingerPrint receivers.count:%zu", pc->receivers().size());
  // In this round the sdp field holds the bare fingerprint, put there by getFingerPrint, and not a
  // session description.
  self->sendFingerPrint(&round->description.sdp, round->type);
  // Reading and clearing happen in one atomic step, so the delegate is told once for each time the
  // flag was set, even if several fingerprints are asked for.
  if (self->isCallDisconnectRoleChangedNeedRtcPlayAgain.exchange(false)) {
    std::shared_ptr<ConcurrentQueue> queue = self->concurrentQueue();
    if (!queue) {
      RtcLog("getFingerPrint Queue==nil");
      return;
    }
    std::weak_ptr<WebRTCHelper> weak = self;
    // The delegate runs on the concurrent queue, so slow work in it does not hold up the
    // negotiation steps. The engine is held weakly until then and the delegate is fetched only
    // when the block runs.
    queue->Async([weak] {
      std::shared_ptr<WebRTCHelper> engine = weak.lock();
      if (!engine) return;
      if (WebRTCHelperDelegate* delegate = engine->delegate()) delegate->needRtcPlayAgain(*engine, true);
    });
  }
}

// ---- unpublish

void NegoClearSendersSend(const NegoRoundPtr& round) {
  std::shared_ptr<WebRTCHelper> self;
  std::shared_ptr<rtcf::PeerConnection> pc;
  if (!NegoLockRound(*round, &self, &pc)) return;
  round->unpublishing.reset();  // offered: the answer to this offer may close the connection
  self->sendSessionDescription(round->description, round->type, nullptr, false, false);
}

void NegoClearSendersSetLocal(const NegoRoundPtr& round) {
  std::shared_ptr<WebRTCHelper> self;
  std::shared_ptr<rtcf::PeerConnection> pc;
  if (!NegoLockRound(*round, &self, &pc)) return;
  pc->setLocalDescription(round->description, [round](const std::string& error) {
    RtcLog("clearSenders weakPeerConnection setLocalDescription %s type:%d", error.empty() ? "success" : "failed",
           round->type);
    if (!error.empty()) {
      RtcLog("error: %s", error.c_str());
      // Leaving here lets the last reference to the round go, and with it the withdrawal count
      // that NegoAnswerApplied checks.
      return;
    }
    NegoContinue(round, &NegoClearSendersSend);
  });
}

// ---- the list of a main-stream offer

struct NegoLayer {
  const char* rid;
  mt::EmMtResolution res;
  uint32_t bitrate;
};

// Describes a main-stream offer to the server: one section with three simulcast layers, and a
// second one if audio was added in this round. Bitrates come from the encoding plan and are 0
// without one.
void NegoAddMainSendMedia(const WebRTCHelper& self, bool audioAdded, mt::TRtcMedialist* list) {
  const uint32_t band = self.meetingBand();
  std::shared_ptr<RtcEncodingParametersData> plan = self.encodingParametersData();
  const uint32_t low = plan ? plan->minEncodingParametersInitBitrate : 0;
  const uint32_t mid = plan ? plan->midEncodingParametersInitBitrate : 0;
  uint32_t high = plan ? plan->maxEncodingParametersInitBitrate : 0;
  // Below 1024 a missing top bitrate is derived from the band: 768 gives 768000. From 1024 up a
  // missing value stays 0.
  if (band < 1024 && high == 0) high = band * 1000;
  // Band 2048 announces 320x180, 640x360 and 1280x720; band 4096 announces 480x270, 960x540 and
  // 1920x1080. The rid values stay "0" to "2" from the smallest layer to the largest.
  const bool large = band >= 4096;
  const NegoLayer layers[] = {
      {"0", large ? mt::emMt480x270 : mt::emMt320x180, low},
      {"1", large ? mt::emMt960x540 : mt::emMt640x360, mid},
      {"2", large ? mt::emMtHD1080p1920x1080 : mt::emMtHD720p1280x720, high},
  };
  mt::TRtcMedia* media = list->add_media();
  media->set_mid("0");
  for (const NegoLayer& layer : layers) {
    mt::TRtcRid* rid = media->add_ridlist();
    rid->set_rid(layer.rid);
    rid->set_emres(layer.res);
    rid->set_bitrate(layer.bitrate);
  }
  // The audio was added after the video, so its section is the second one and carries mid "1".
  if (audioAdded) list->add_media()->set_mid("1");
}

}  // namespace

// ---------------------------------------------------------------- text searches

std::optional<std::string> WebRTCHelper::fingerPrintFromSdp(const std::string& sdp, std::string* error) {
  // The fingerprint is the text between this mark and the setup line: "a=fingerprint:sha-256
  // AB:CD" followed by "a=setup:actpass" gives "AB:CD". Each failure returns nullopt with its
  // reason in *error.
  static constexpr std::string_view kFingerPrint = "a=fingerprint:";
  static constexpr std::string_view kSetup = "\r\na=setup:actpass";
  static constexpr std::string_view kSha256 = "sha-256 ";
  std::string ignored;
  // The caller may pass no error string; the reasons then go into a local one, so the branches
  // below need no null test.
  std::string& why = error ? *error : ignored;
  const size_t start = sdp.find(kFingerPrint);
  if (start == std::string::npos) {
    why = "getFingerPrint error: a=fingerprint: range.length==0";
    return std::nullopt;
  }
  const size_t end = sdp.find(kSetup);
  if (end == std::string::npos) {
    why = "getFingerPrint error: \r\na=setup:actpass: range.length==0";
    return std::nullopt;
  }
  const size_t startIndex = start + kFingerPrint.size();
  // The setup line is searched from the top of the text, so it may lie before the fingerprint. The
  // subtraction below would then wrap around to a huge length.
  if (end < startIndex) {
    why = "getFingerPrint error: rang1.location<startIndex";
    return std::nullopt;
  }
  std::string fingerPrint = sdp.substr(startIndex, end - startIndex);
  // Only the sha-256 name is cut off. With any other hash the name stays at the front of the
  // returned text.
  if (std::string_view(fingerPrint).substr(0, kSha256.size()) == kSha256) fingerPrint.erase(0, kSha256.size());
  return fingerPrint;
}

std::optional<std::vector<std::string>> WebRTCHelper::midsFromSdp(const std::string& sdp) {
  static constexpr std::string_view kSection = "m=";
  static constexpr std::string_view kMid = "a=mid:";
  static constexpr std::string_view kLineEnd = "\r\n";
  // The pieces between the "m=" marks; the first (the session part) has no mid.
  std::vector<std::string_view> pieces;
  const std::string_view text(sdp);
  size_t from = 0;
  // Each turn stores the text before a mark and resumes behind it, so the marks themselves are in
  // no piece. Text "A m=B m=C" gives the pieces "A ", "B " and "C" once the rest is added after
  // the loop.
  for (size_t at = text.find(kSection); at != std::string_view::npos; at = text.find(kSection, from)) {
    pieces.push_back(text.substr(from, at - from));
    from = at + kSection.size();
  }
  pieces.push_back(text.substr(from));
  // No section at all returns nullopt, which makes the sender drop the offer. Sections without a
  // usable mid are only skipped, so the result can also be an empty or a shorter list.
  if (pieces.size() <= 1) {
    RtcLog("error sdp does not contain m=");
    return std::nullopt;
  }
  std::vector<std::string> mids;
  for (size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    const size_t mid = piece.find(kMid);
    if (mid == std::string_view::npos) {
      RtcLog("error sdp does not contain a=mid:");
      continue;
    }
    const size_t value = mid + kMid.size();
    // The mid ends at its own line end, searched from the start of the value. A value without a
    // closing line break is skipped and not taken to the end of the text.
    const size_t end = piece.find(kLineEnd, value);
    if (end == std::string_view::npos) {
      RtcLog("error sdp does not contain \r\n");
      continue;
    }
    if (end == value) {
      RtcLog("error sdp does not contain mid value");
      continue;
    }
    // The pieces only view the caller's text, so the mid is copied into a string that can outlive
    // it.
    mids.emplace_back(piece.substr(value, end - value));
  }
  return mids;
}

// Cuts out everything from the first mark through the end of the last one, other lines in between
// included. If either mark is missing the offer is returned unchanged.
std::string WebRTCHelper::trimDefaultCodecsOffer(const std::string& sdp) {
  static constexpr std::string_view kFirst = "a=rtpmap:98 H264/90000";
  static constexpr std::string_view kLast = "a=fmtp:101 apt=100\r\n";
  const size_t first = sdp.find(kFirst);
  if (first == std::string::npos) return sdp;
  // The end mark is looked for after the start mark: one before it would
  // make no range at all.
  const size_t last = sdp.find(kLast, first);
  if (last == std::string::npos) return sdp;
  std::string trimmed = sdp;
  // The length counts from the first mark to the end of the closing line. With the marks at 100
  // and 300 and a closing line of 20 characters it is 300 + 20 - 100, that is 220.
  trimmed.erase(first, last + kLast.size() - first);
  return trimmed;
}

std::string WebRTCHelper::rejectCodeclessSections(const std::string& answer, std::vector<std::string>* rejected) {
  if (rejected != nullptr) rejected->clear();
  // The text before the first section, then one piece per "m=" section.
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at = answer.find("\r\nm="); at != std::string::npos; at = answer.find("\r\nm=", start)) {
    // The line break stays with the piece before it, and every later piece starts at its "m=".
    // Joining the pieces again therefore gives back the exact text.
    pieces.push_back(answer.substr(start, at + 2 - start));
    start = at + 2;
  }
  pieces.push_back(answer.substr(start));
  if (pieces.size() < 2) return answer;
  std::vector<std::string> mids;
  for (size_t i = 1; i < pieces.size(); ++i) {
    std::string& section = pieces[i];
    const size_t lineEnd = section.find("\r\n");
    const std::string mline = section.substr(0, lineEnd);
    // "m=<media> <port> <proto> <formats>": an RTP section, not rejected yet.
    const size_t portAt = mline.find(' ');
    const size_t protoAt = portAt == std::string::npos ? std::string::npos : mline.find(' ', portAt + 1);
    // A data channel section such as "m=application 9 UDP/DTLS/SCTP webrtc-datachannel" has no
    // rtpmap line by nature. It must not be taken for one without a codec, so only RTP protocols
    // go on.
    if (protoAt == std::string::npos || mline.find("RTP", protoAt) == std::string::npos) continue;
    // Port 0 already means rejected in SDP, so such a section is neither changed nor reported.
    if (mline.compare(portAt + 1, protoAt - portAt - 1, "0") == 0) continue;
    if (section.find("\r\na=rtpmap:") != std::string::npos) continue;
    // "m=audio 9 UDP/TLS/RTP/SAVPF 0" has its spaces at 7 and 9, so one character is replaced and
    // the line starts "m=audio 0 UDP". The section itself stays, since an answer must keep as many
    // sections as the offer, in the same order.
    section.replace(portAt + 1, protoAt - portAt - 1, "0");
    const size_t midAt = section.find("\r\na=mid:");
    if (midAt == std::string::npos) continue;
    // Eight is the length of the searched mark: two line-break characters and the six of "a=mid:".
    const size_t value = midAt + 8;
    mids.push_back(section.substr(value, section.find("\r\n", value) - value));
  }
  if (rejected != nullptr) *rejected = mids;
  if (mids.empty()) return answer;
  // Out of the BUNDLE group ("a=group:BUNDLE a b c").
  std::string& session = pieces[0];
  const size_t group = session.find("a=group:BUNDLE");
  if (group != std::string::npos) {
    const size_t end = session.find("\r\n", group);
    std::string line = session.substr(group, end == std::string::npos ? std::string::npos : end - group);
    // The group line is rebuilt from the mids that remain: with "1" rejected, "a=group:BUNDLE 0 1
    // 2" becomes "a=group:BUNDLE 0 2". The order of the others is kept.
    std::string kept = "a=group:BUNDLE";
    size_t at = std::string_view("a=group:BUNDLE").size();
    while (at < line.size()) {
      while (at < line.size() && line[at] == ' ') ++at;
      // The last mid has no space behind it; find then returns npos and min turns that into the
      // end of the line, which also ends the loop.
      const size_t stop = std::min(line.find(' ', at), line.size());
      const std::string mid = line.substr(at, stop - at);
      // Trailing spaces yield an empty mid, which is dropped here and not written back as an extra
      // space.
      if (!mid.empty() && std::find(mids.begin(), mids.end(), mid) == mids.end()) kept += " " + mid;
      at = stop;
    }
    if (kept.size() == std::string_view("a=group:BUNDLE").size()) {
      // The two extra characters take the line break along, so no empty line is left in the
      // session part.
      session.erase(group, end == std::string::npos ? std::string::npos : end + 2 - group);  // nothing left bundled
    } else {
      session.replace(group, line.size(), kept);
    }
  }
  std::string out;
  for (const std::string& piece : pieces) out += piece;
  return out;
}

void WebRTCHelper::setPostHookForTesting(std::function<void(const std::string& envelope)> hook) {
  // The hook is set on the same poster that NegoPost uses, so it applies to every message sent
  // from these operations.
  NegoPosts().SetHook(std::move(hook));
}

// ---------------------------------------------------------------- operations

void WebRTCHelper::createOffer(int32_t type, int32_t video, bool iceRestart) {
  RtcLog("createOffer:%d mediaType:%d isIceRestart:%d", type, video, iceRestart ? 1 : 0);
  // Checked here as well as in the message handler, because the engine also calls this method
  // itself when it starts the audio round.
  if (type != EmPub && type != EmAssPub) {
    RtcLog("createOffer:%d is not a send connection", type);
    return;
  }
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("createOffer Queue==nil");
    return;
  }
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  // Only plain values and a weak reference are captured, so a queued request does not keep a
  // destroyed engine alive; it finds nothing and ends.
  NegoRunOnQueue(queue, [weak, type, video, iceRestart] {
    if (std::shared_ptr<WebRTCHelper> self = weak.lock()) NegoCreateOfferOnQueue(*self, type, video, iceRestart);
  });
}

void WebRTCHelper::setOfferSessionDescription(const char* sdp, int32_t type, const mt::TRtcMedialist* list,
                                              bool iceRestart) {
  RtcLog("setOfferSessionDescription:%d isIceRestart:%d", type, iceRestart ? 1 : 0);
  // An offer without its text or its list is not applied at all.
  bool complete = true;
  if (sdp == nullptr) {
    RtcLog("setOfferSessionDescription:sdp==null");
    complete = false;
  } else if (sdp[0] == '\0') {
    RtcLog("setOfferSessionDescription:sdp.length==0");
    complete = false;
  }
  if (list == nullptr) {
    RtcLog("setOfferSessionDescription:rtcMedialist==null");
    complete = false;
  }
  // The flag is tested only after all checks, so the log names every missing part and not just the
  // first.
  if (!complete) return;
  if (type != EmSub && type != EmAssSub) {
    RtcLog("setOfferSessionDescription:%d is not a receive connection", type);
    return;
  }
  if (list->media_size() > kMaxRtcMediaEntries) {
    RtcLog("setOfferSessionDescription rtcMedialist->media_size():%d more than %d, refused", list->media_size(),
           kMaxRtcMediaEntries);
    return;
  }
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("setOfferSessionDescription Queue==nil");
    return;
  }
  // Built by hand and not with NegoNewRound, since no connection is chosen yet: NegoApplyRemote
  // does that on the queue.
  NegoRoundPtr round = std::make_shared<NegoRound>();
  round->engine = weak_from_this();
  round->queue = queue;
  round->name = "setOfferSessionDescription";
  round->type = type;
  round->iceRestart = iceRestart;
  // The text is copied into the round here, as the caller's pointer is not used after this method
  // returns.
  round->description = rtcf::SessionDescription{rtcf::SessionDescription::Type::kOffer, sdp};
  round->list = std::make_unique<mt::TRtcMedialist>();
  {
    // translateRtcMedialist writes the shared map from mid to stream id, so it runs under this
    // lock. The map is filled before the offer is queued, so the stream ids are known by the time
    // the offer is applied.
    std::lock_guard<std::mutex> lock(midCondition);
    translateRtcMedialist(*list, round->list.get());
  }
  NegoRunOnQueue(queue, [round] { NegoOfferApply(round); });
}

void WebRTCHelper::setAnswerSessionDescription(const char* sdp, int32_t type, const mt::TRtcMedialist* list) {
  RtcLog("setAnswerSessionDescription:%d", type);
  if (sdp == nullptr) {
    RtcLog("setAnswerSessionDescription:sdp==null");
    return;
  }
  if (list != nullptr && list->media_size() > kMaxRtcMediaEntries) {
    RtcLog("setAnswerSessionDescription rtcMedialist->media_size():%d more than %d, refused", list->media_size(),
           kMaxRtcMediaEntries);
    return;
  }
  if (type != EmPub && type != EmAssPub) {
    RtcLog("setAnswerSessionDescription:%d is not a send connection", type);
    return;
  }
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("setAnswerSessionDescription Queue==nil");
    return;
  }
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();

  // The server refuses a stream with an empty stream id in the last entry:
  // the stream and its connection go, and the answer is not applied.
  if (list != nullptr && list->media_size() > 0) {
    RtcLog("setAnswerSessionDescription rtcMedialist->media_size():%d,type:%d", list->media_size(), type);
    // Only the last entry is looked at. With two entries, the second one lacking a stream id, the
    // whole stream is taken down even though the first has one.
    if (list->media(list->media_size() - 1).streamid().empty()) {
      RtcLog("setAnswerSessionDescription type:%d ,send  failed", type);
      NegoRunOnQueue(queue, [weak, type] {
        std::shared_ptr<WebRTCHelper> self = weak.lock();
        if (!self) return;
        if (type == EmAssPub) {
          self->destroySecondSendStream();
          self->closePeerConnection(EmAssPub);
          // The second stream no longer takes its share, so the main stream's bitrate is set again
          // after the connection has been closed.
          self->changeMainSendStreamBitrateBps();
        } else {
          self->destroyMainSendStream();
          self->closePeerConnection(EmPub);
        }
      });
      // Leaving here also skips the map below, so no stream ids are recorded for a refused stream.
      return;
    }
    RtcLog("setAnswerSessionDescription type:%d ,tMedia.streamid().length()!=0", type);
  }

  // Only the main stream's ids are recorded, under the lock that guards the map. An unreadable
  // entry is skipped and the others still count.
  if (type == EmPub && list != nullptr) {
    std::lock_guard<std::mutex> lock(midCondition);
    for (int i = 0; i < list->media_size(); ++i) {
      const mt::TRtcMedia& media = list->media(i);
      if (!NegoReadable(media.has_mid(), media.mid())) {
        RtcLog("setAnswerSessionDescription error TRtcMedia mid==nil");
        continue;
      }
      if (!NegoReadable(media.has_streamid(), media.streamid())) {
        RtcLog("setAnswerSessionDescription error TRtcMedia streamid==nil");
        continue;
      }
      RtcLog("setAnswerSessionDescription rtcMedialist mid:%s,streamid:%s", media.mid().c_str(),
             media.streamid().c_str());
      // The map is made with the first readable entry, so it can be null for readers. A mid that
      // is already in it gets the new stream id.
      if (!mainStreamSendMidToStreamIdDictionary) {
        mainStreamSendMidToStreamIdDictionary = std::make_unique<std::map<std::string, std::string>>();
      }
      (*mainStreamSendMidToStreamIdDictionary)[media.mid()] = media.streamid();
    }
  }

  // As for an offer, the connection is left empty for NegoApplyRemote to choose. The round carries
  // no list: the ids were stored above and nothing is sent back.
  NegoRoundPtr round = std::make_shared<NegoRound>();
  round->engine = weak;
  round->queue = queue;
  round->name = "setAnswerSessionDescription";
  round->type = type;
  round->description = rtcf::SessionDescription{rtcf::SessionDescription::Type::kAnswer, sdp};
  NegoRunOnQueue(queue, [round] { NegoAnswerApply(round); });
}

void WebRTCHelper::getFingerPrint(int32_t type) {
  RtcLog("getFingerPrint:%d", type);
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("getFingerPrint Queue==nil");
    return;
  }
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  NegoRunOnQueue(queue, [weak, type] {
    std::shared_ptr<WebRTCHelper> self = weak.lock();
    if (!self) return;
    // The connection is made here if there is none yet, since the fingerprint has to come from the
    // certificate of the very connection that will later answer the server's offer.
    std::shared_ptr<rtcf::PeerConnection> pc = self->selectOrCreatePeerConnection(type);
    if (!pc) {
      RtcLog("getFingerPrint:%d peerConnection==nil", type);
      return;
    }
    NegoRoundPtr round = NegoNewRound(*self, pc, "getFingerPrint", type, false);
    // The offer only shows the connection's certificate; it is never applied.
    pc->offerForConstraints(WebRTCHelper::offerOranswerConstraint(),
                            [round](std::optional<rtcf::SessionDescription> sdp, const std::string& error) {
                              RtcLog("getFingerPrint sdp:%s", sdp ? NegoLoggedSdp(sdp->sdp).c_str() : "");
                              if (!error.empty() || !sdp) {
                                RtcLog("error: %s", error.c_str());
                                return;
                              }
                              std::string why;
                              std::optional<std::string> fingerPrint = WebRTCHelper::fingerPrintFromSdp(sdp->sdp, &why);
                              if (!fingerPrint) {
                                RtcLog("%s", why.c_str());
                                return;
                              }
                              RtcLog("getFingerPrint :%s", fingerPrint->c_str());
                              // The round has one text field for all operations, so the
                              // fingerprint travels to NegoFingerPrintSend in the sdp.
                              round->description.sdp = std::move(*fingerPrint);
                              NegoContinue(round, &NegoFingerPrintSend);
                            });
  });
}

void WebRTCHelper::clearSenders(int32_t type) {
  RtcLog("clearSenders:%d", type);
  if (type != EmPub && type != EmAssPub) {
    RtcLog("clearSenders:%d is not a send connection", type);
    return;
  }
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("clearSenders Queue==nil");
    return;
  }
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  NegoRunOnQueue(queue, [weak, type] {
    std::shared_ptr<WebRTCHelper> self = weak.lock();
    if (!self) return;
    // The connection is only looked up, not made: without one there is nothing to renegotiate. The
    // stream is destroyed in either case, so capture does not go on for a missing connection.
    std::shared_ptr<rtcf::PeerConnection> pc = self->selectPeerConnection(type);
    if (type == EmAssPub) {
      self->destroySecondSendStream();
    } else {
      self->destroyMainSendStream();
    }
    if (!pc) {
      RtcLog("clearSenders:%d peerConnection==nil", type);
      return;
    }
    NegoRoundPtr round = NegoNewRound(*self, pc, "clearSenders", type, false);
    // Raised on the queue before the offer is asked for, so an answer applied in the meantime sees
    // the count and keeps the connection open. The type was checked above, so it is a valid index.
    ++self->unpublishRounds[type];
    // A shared_ptr runs its deleter even for a null pointer, so this works as a guard: the count
    // drops once, when the round resets it before sending or when the round is freed after an
    // error.
    round->unpublishing = std::shared_ptr<void>(nullptr, [weak, type](void*) {
      if (std::shared_ptr<WebRTCHelper> engine = weak.lock()) --engine->unpublishRounds[type];
    });
    pc->offerForConstraints(WebRTCHelper::defaultMediaConstraints(),
                            [round](std::optional<rtcf::SessionDescription> sdp, const std::string& error) {
                              RtcLog("clearSenders offer type:%d sdp:%s", round->type,
                                     sdp ? NegoLoggedSdp(sdp->sdp).c_str() : "");
                              if (!error.empty() || !sdp) {
                                RtcLog("error: %s", error.c_str());
                                // Returning drops the round, which takes the withdrawal count
                                // back. No offer is sent in that case.
                                return;
                              }
                              round->description = *sdp;
                              NegoContinue(round, &NegoClearSendersSetLocal);
                            });
  });
}

void WebRTCHelper::addIceCandidate(const char* mid, uint32_t mLineIndex, const char* candidate, int32_t type) {
  RtcLog("addIceCandidate:%d", type);
  if (mid == nullptr) {
    RtcLog("addIceCandidate:sdpMid==null");
    return;
  }
  if (candidate == nullptr) {
    RtcLog("addIceCandidate:sdp==null");
    return;
  }
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("addIceCandidate Queue==nil");
    return;
  }
  rtcf::IceCandidate ice;
  ice.sdp = candidate;
  // The index is limited before the cast: 4294967295 becomes INT_MAX, where a plain cast would
  // give -1 and look like an unset index.
  ice.sdpMLineIndex = static_cast<int>(std::min<uint32_t>(mLineIndex, INT_MAX));
  ice.sdpMid = mid;
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  NegoRunOnQueue(queue, [weak, ice, type] {
    std::shared_ptr<WebRTCHelper> self = weak.lock();
    if (!self) return;
    // A candidate may come before the description it belongs to, so the connection is made if
    // needed.
    std::shared_ptr<rtcf::PeerConnection> pc = self->selectOrCreatePeerConnection(type);
    if (!pc) {
      RtcLog("addIceCandidate:%d peerConnection==nil", type);
      return;
    }
    // A refused candidate is only logged; the connection and the other candidates are not
    // affected.
    if (!pc->addIceCandidate(ice)) RtcLog("addIceCandidate:%d not applied", type);
  });
}

// ---------------------------------------------------------------- send-backs

void WebRTCHelper::sendSessionDescription(const rtcf::SessionDescription& description, int32_t type,
                                          std::unique_ptr<mt::TRtcMedialist> list, bool iceRestart,
                                          bool audioAdded) {
  const bool isOffer = description.type == rtcf::SessionDescription::Type::kOffer;
  const bool isAnswer = description.type == rtcf::SessionDescription::Type::kAnswer;
  CMtMsg msg;

  if (MtRtcMpGetSettings().bRemoteNode) {
    // Two bridges: our offer is the peer's server offer, our answer its
    // server answer, each for the mirrored connection.
    int32_t mirrored = -1;
    // Each receive type directly follows its send type, so adding 1 to a send type gives the
    // mirrored connection and subtracting 1 leads back. The order of the enum must be kept for
    // this.
    if (isOffer && (type == EmPub || type == EmAssPub)) {
      msg.SetMsgId(ev::Ev_MT_SetOffer_Cmd);
      mirrored = type + 1;
    } else if (isAnswer && (type == EmSub || type == EmAssSub)) {
      msg.SetMsgId(ev::Ev_MT_SetAnswer_Cmd);
      mirrored = type - 1;
    } else {
      RtcLog("sendSessionDescription:%d %s not sent", type, rtcf::SdpTypeName(description.type));
      return;
    }
    msg.AddBody(PostU32(static_cast<uint32_t>(mirrored)));
    msg.AddBody(PostText(description.sdp));
    // The list is empty but must be present: OnSetOffer_Cmd on the other bridge ignores an offer
    // that has no list body.
    msg.AddBody(mt::TRtcMedialist());
    NegoPost(msg);
    RtcLog("sendSessionDescription:%d", type);
    return;
  }

  if (isAnswer) {
    msg.SetMsgId(ev::Ev_MT_GetAnswer_Ntf);
    msg.AddBody(PostU32(static_cast<uint32_t>(type)));
    msg.AddBody(PostText(description.sdp));
    // An empty list stands in for a missing one, so the restart flag behind it stays at body index
    // 3.
    msg.AddBody(list ? static_cast<const mt::TRtcMedialist&>(*list) : mt::TRtcMedialist());
    msg.AddBody(PostBool(iceRestart));
    NegoPost(msg);
    list.reset();
  } else if (isOffer) {
    mt::TRtcMedialist offered;
    if (type == EmPub) {
      NegoAddMainSendMedia(*this, audioAdded, &offered);
    } else if (type == EmAssPub) {
      std::optional<std::vector<std::string>> mids = midsFromSdp(description.sdp);
      // Without any section there is nothing to announce, so no message is posted for this offer.
      if (!mids) return;
      const std::shared_ptr<RtcEncodingParametersData> plan = encodingParametersData();
      for (const std::string& mid : *mids) {
        mt::TRtcMedia* media = offered.add_media();
        media->set_mid(mid);
        // The second stream has a single layer, always "0" at 1920x1080. Its mids come from the
        // offer itself and are not fixed as for the main stream; without a plan the bitrate is 0.
        mt::TRtcRid* rid = media->add_ridlist();
        rid->set_rid("0");
        rid->set_emres(mt::emMtHD1080p1920x1080);
        rid->set_bitrate(plan ? plan->secondStreamEncodingParametersMaxBitrate : 0);
      }
    } else {
      RtcLog("sendSessionDescription:%d offer of a receive connection not sent", type);
      return;
    }
    msg.SetMsgId(ev::Ev_MT_GetOffer_Ntf);
    msg.AddBody(PostU32(static_cast<uint32_t>(type)));
    msg.AddBody(PostText(description.sdp));
    msg.AddBody(offered);
    msg.AddBody(PostBool(iceRestart));
    NegoPost(msg);
  } else {
    RtcLog("sendSessionDescription:%d %s not sent", type, rtcf::SdpTypeName(description.type));
    return;
  }
  RtcLog("sendSessionDescription:%d iceRestart:%d", type, iceRestart ? 1 : 0);
}

void WebRTCHelper::sendGenerateIceCandidate(const rtcf::IceCandidate& candidate, int32_t type) {
  // The range is checked first because the swap below only has a meaning for the four connection
  // types.
  if (type < 0 || type > static_cast<int32_t>(EmAssSub)) {
    RtcLog("sendGenerateIceCandidate:%d not sent", type);
    return;
  }
  CMtMsg msg;
  int32_t sent = type;
  if (MtRtcMpGetSettings().bRemoteNode) {
    // In remote-node mode the candidate goes out as the command that OnSetIceCandidate_Cmd takes,
    // so the four bodies must keep the order that handler reads: type, mid, line index, candidate.
    msg.SetMsgId(ev::Ev_MT_SetIceCandidate_Cmd);
    sent = type ^ 1;  // 0 and 1, 2 and 3 swap
  } else {
    msg.SetMsgId(ev::Ev_MT_IceCandidate_Ntf);
  }
  msg.AddBody(PostU32(static_cast<uint32_t>(sent)));
  msg.AddBody(PostText(candidate.sdpMid));
  // The body is unsigned, so an unset index of -1 is sent as 0; cast directly it would arrive as
  // 4294967295.
  msg.AddBody(PostU32(static_cast<uint32_t>(std::max(candidate.sdpMLineIndex, 0))));
  msg.AddBody(PostText(candidate.sdp));
  NegoPost(msg);
  RtcLog("sendGenerateIceCandidate:%d", type);
}

void WebRTCHelper::sendFingerPrint(const std::string* fingerPrint, int32_t type) {
  // Only a null pointer is refused. An empty text would still be posted, as it is a value and not
  // an absence.
  if (fingerPrint == nullptr) {
    RtcLog("sendFingerPrint error:fingerPrint=nil");
    return;
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_FingerPrint_Ntf);
  msg.AddBody(PostU32(static_cast<uint32_t>(type)));
  msg.AddBody(PostText(*fingerPrint));
  NegoPost(msg);
  RtcLog("sendFingerPrint:%d", type);
}

// This only asks for a restart. The restart itself comes back as a command whose flag reaches
// createOffer or setOfferSessionDescription.
void WebRTCHelper::sendIceRestart(int32_t type) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_IceRestart_Req);
  msg.AddBody(PostU32(static_cast<uint32_t>(type)));
  NegoPost(msg);
  RtcLog("sendIceRestart:%d", type);
}

// The caller must hold midCondition, since the method writes the shared map without locking. It
// records each readable entry there and, if a target list is given, copies it.
void WebRTCHelper::translateRtcMedialist(const mt::TRtcMedialist& from, mt::TRtcMedialist* to) {
  if (from.media_size() > kMaxRtcMediaEntries) {
    RtcLog("translateRtcMedialist rtcMedialist->media_size():%d more than %d, refused", from.media_size(),
           kMaxRtcMediaEntries);
    return;
  }
  // The map is kept between calls, so entries of earlier offers remain and a repeated mid takes
  // the newest stream id.
  if (!midToStreamIdDictionary) midToStreamIdDictionary = std::make_unique<std::map<std::string, std::string>>();
  for (int i = 0; i < from.media_size(); ++i) {
    const mt::TRtcMedia& media = from.media(i);
    if (!NegoReadable(media.has_mid(), media.mid())) {
      RtcLog("error TRtcMedia mid==nil");
      // Entries without a usable mid or stream id are left out of both the map and the copy, so
      // the copied list can be shorter than the one received.
      continue;
    }
    if (!NegoReadable(media.has_streamid(), media.streamid())) {
      RtcLog("error TRtcMedia streamid==nil");
      continue;
    }
    RtcLog("translateRtcMedialist rtcMedialist mid:%s,streamid:%s", media.mid().c_str(), media.streamid().c_str());
    (*midToStreamIdDictionary)[media.mid()] = media.streamid();
    if (to != nullptr) {
      // Only mid and stream id are carried over; the answer's list goes out without the other
      // fields of the received entry.
      mt::TRtcMedia* copy = to->add_media();
      copy->set_mid(media.mid());
      copy->set_streamid(media.streamid());
    }
  }
}

}  // namespace mtrtcmp
