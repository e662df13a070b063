// SDP stream merging: complete SDP from the media engine to the partial SDP
// of the wire and back, stopped streams, and the session dump.

#include <cstring>
#include <string>

#include "rtc_log.h"
#include "sdp_session.h"

namespace {

// The fixed fields may be filled to the last byte without a terminator, so the length is bounded
// by the field size.
std::string SdpFixedText(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

std::string SdpInfoMid(const TRtcStreamRids& info) { return SdpFixedText(info.m_achMid, sizeof(info.m_achMid)); }

std::string SdpInfoStreamId(const TRtcStreamRids& info) {
  return SdpFixedText(info.m_achStreamId, sizeof(info.m_achStreamId));
}

// Copies the whole field, so nothing of a longer earlier id remains behind a shorter new one.
void SdpCopyStreamId(TRtcStreamRids& to, const TRtcStreamRids& from) {
  memcpy(to.m_achStreamId, from.m_achStreamId, sizeof(to.m_achStreamId));
}

// Once cleared, a slot no longer matches a non-empty id in InactiveSdpStreams, so a repeated stop
// doesn't find it again.
void SdpClearStreamId(TRtcStreamRids& info) { memset(info.m_achStreamId, 0, sizeof(info.m_achStreamId)); }

// Stream ids are compared within their 128 bytes, up to the end of the text.
bool SdpSameStreamId(const char* a, const char* b) { return strncmp(a, b, sizeof(TRtcStreamRids::m_achStreamId)) == 0; }

void SdpCopyHeader(TSdpHeader& to, const TSdpHeader& from) { to = from; }

// Publish offer: the upper layer's complete offer U against the session's offer.
int32_t SdpMergePubOffer(TSdpSession* s, TSdpContent& upper, std::vector<TRtcStreamRids>& infos, int32_t bSimulcast) {
  // On success infos keeps only the streams still to be negotiated: unchanged ones and the data
  // channel are erased. The kept ones are reused or new sections, and their indexes are queued in
  // m_listIncrementIndexs in the same order.
  TSdpContent& offer = s->m_tOffer;
  TSdpContent& answer = s->m_tAnswer;
  const size_t n_before = offer.m_vMedias.size();
  // A stopped stream keeps its m-section, so a complete offer can grow or stay equal but not
  // shrink. A shorter one is refused before anything changes.
  if (upper.m_vMedias.size() < n_before) {
    RtcLog(LOG_EXP, "[AddSdpStreams] puboffer, upper media.size = %d < adapt offer meida.size = %d !\n",
           static_cast<int>(upper.m_vMedias.size()), static_cast<int>(n_before));
    return 0;
  }
  bool data_channel_met = false;
  // Each step either erases infos[cur] or advances cur, so infos[cur] always belongs to upper
  // section i. If section 0 is unchanged, its info is erased and cur stays 0, which is then the
  // info of section 1.
  size_t cur = 0;  // the current stream info S
  for (size_t i = 0; i < upper.m_vMedias.size() && cur < infos.size(); ++i) {
    TSdpMedia& u = upper.m_vMedias[i];
    TRtcStreamRids& info = infos[cur];
    const std::string info_mid = SdpInfoMid(info);
    if (i < n_before) {
      TSdpMedia& a = offer.m_vMedias[i];
      // The slot counts as unchanged only if the new section and its stream info both carry the
      // stored mid.
      if (u.m_strMid == a.m_strMid && info_mid == a.m_strMid) {
        // The stream is unchanged; with simulcast its layers may have changed.
        if (bSimulcast) {
          a = u;
          if (i < answer.m_vMedias.size()) {
            std::string& answer_text = answer.m_vMedias[i].m_strText;
            // The answer mirrors the offer: the old line goes, and "a=simulcast:send h;l" in the
            // offer is added as "a=simulcast:recv h;l", because the answering side receives the
            // layers. If the new offer has no such line, the answer ends up without one.
            EraseSdpAttr(answer_text, "a=simulcast");
            std::string line;
            if (GetSdpAttr(u.m_strText, "a=simulcast", line)) {
              size_t send = line.find("send");
              if (send != std::string::npos) line.replace(send, 4, "recv");
              answer_text += line;
            }
          }
        }
        infos.erase(infos.begin() + static_cast<std::ptrdiff_t>(cur));
      } else if (a.m_bInactive && !u.m_bInactive) {
        // A stopped slot is reused by a new stream.
        RtcLog(LOG_DEBUG,
               "[AddSdpStreams] puboffer[%d], upper media mid = %s, upper extra mid = %s, reuse adapt meida mid = %s !\n",
               static_cast<int>(i), u.m_strMid.c_str(), info_mid.c_str(), a.m_strMid.c_str());
        // Taking over the whole section also takes its mid and its active state, so the slot no
        // longer counts as stopped.
        a = u;
        if (i < s->m_vStreamExtras.size()) s->m_vStreamExtras[i] = info;
        s->m_listIncrementIndexs.push_back(static_cast<int32_t>(i));
        ++cur;
      } else {
        RtcLog(LOG_EXP,
               "[AddSdpStreams] puboffer[%d], upper media mid = %s, upper extra mid = %s, not equal to adapt meida mid = %s !\n",
               static_cast<int>(i), u.m_strMid.c_str(), info_mid.c_str(), a.m_strMid.c_str());
        return 0;
      }
      continue;
    }
    RtcLog(LOG_DETAIL, "[AddSdpStreams] puboffer[%d], newly added upper media mid = %s, extra mid = %s\n",
           static_cast<int>(i), u.m_strMid.c_str(), info_mid.c_str());
    // Offer, answer and stream infos grow together, so one index means the same stream in all
    // three. The empty answer section holds the place until SdpMergePubAnswer fills it.
    offer.m_vMedias.push_back(u);
    answer.m_vMedias.push_back(TSdpMedia{});
    s->m_vStreamExtras.push_back(info);
    const size_t index = offer.m_vMedias.size() - 1;
    // Only the first application section of a session's first offer is treated as the data
    // channel; a later one is queued like any other stream.
    if (n_before == 0 && !data_channel_met && u.m_strText.rfind("m=application", 0) == 0) {
      // The data channel is answered locally; its ICE lines come with the first answer.
      RtcLog(LOG_DEBUG, "[AddSdpStreams] puboffer[%d], %s, continue !\n", static_cast<int>(i), u.m_strMid.c_str());
      data_channel_met = true;
      TSdpMedia dc = u;
      // The local answer starts as a copy of the offered section. The answering side declares
      // itself passive, which leaves the offering side to open the DTLS connection.
      ReplaceSdpAttrValue(dc.m_strText, "a=setup", "passive");
      answer.m_vMedias[index] = dc;
      TRtcStreamRids& extra = s->m_vStreamExtras.back();
      memset(extra.m_achStreamId, 0, sizeof(extra.m_achStreamId));
      snprintf(extra.m_achStreamId, sizeof(extra.m_achStreamId), "%s", kSdpDataChannelStreamId);
      // Erased from infos and not queued, so the channel isn't negotiated as a stream. The index
      // kept below tells SdpMergePubAnswer where to add the ICE lines.
      infos.erase(infos.begin() + static_cast<std::ptrdiff_t>(cur));
      s->m_nDataChannelIndex = static_cast<int32_t>(index);
    } else {
      s->m_listIncrementIndexs.push_back(static_cast<int32_t>(index));
      ++cur;
    }
  }
  SdpCopyHeader(offer.m_tHeader, upper.m_tHeader);
  return 1;
}

// Subscribe answer: the upper layer's complete answer for the waiting indexes.
int32_t SdpMergeSubAnswer(TSdpSession* s, TSdpContent& upper, std::vector<TRtcStreamRids>& infos) {
  TSdpContent& answer = s->m_tAnswer;
  RtcLog(LOG_DEBUG, "[AddSdpStreams] subanswer: adapt offer.size = %u, answer.size = %u\n",
         static_cast<unsigned>(s->m_tOffer.m_vMedias.size()), static_cast<unsigned>(answer.m_vMedias.size()));
  std::vector<TRtcStreamRids> result;
  while (!s->m_listIncrementIndexs.empty()) {
    const int32_t k = s->m_listIncrementIndexs.front();
    // The index must fit the upper answer, and infos has the same size. The loop stops here and
    // doesn't skip ahead, so this index and those behind it stay queued for a later answer.
    if (k < 0 || static_cast<size_t>(k) >= upper.m_vMedias.size()) break;
    const TRtcStreamRids& info = infos[static_cast<size_t>(k)];
    // A waiting stream whose info has no stream id also ends the round and stays queued.
    if (info.m_achStreamId[0] == '\0') break;
    if (static_cast<size_t>(k) < answer.m_vMedias.size()) answer.m_vMedias[static_cast<size_t>(k)] = upper.m_vMedias[k];
    result.push_back(info);
    RtcLog(LOG_DETAIL,
           "[AddSdpStreams] subanswer, IncrementIndex = %u, upper media mid = %s, extra mid = %s, extra streamid = %s\n",
           static_cast<unsigned>(k), upper.m_vMedias[k].m_strMid.c_str(), SdpInfoMid(info).c_str(),
           SdpInfoStreamId(info).c_str());
    // Removed only after its section has been handled, so what remains in the queue is still
    // unanswered.
    s->m_listIncrementIndexs.pop_front();
  }
  // The caller gets back just the streams merged now, in queue order: four infos with 2 and 3
  // waiting come back as two entries.
  infos = std::move(result);
  return 1;
}

// Publish answer: the server's partial answer for the waiting indexes.
int32_t SdpMergePubAnswer(TSdpSession* s, TSdpContent& upper, const std::vector<TRtcStreamRids>& infos) {
  TSdpContent& offer = s->m_tOffer;
  TSdpContent& answer = s->m_tAnswer;
  RtcLog(LOG_DETAIL, "[AddSdpStreams] pubanswer: adapt offer.size = %u, answer.size = %u, Increment.size = %u\n",
         static_cast<unsigned>(offer.m_vMedias.size()), static_cast<unsigned>(answer.m_vMedias.size()),
         static_cast<unsigned>(s->m_listIncrementIndexs.size()));
  const int32_t d = s->m_nDataChannelIndex;
  // Set by the publish offer that brought a data channel. It is reset to -1 below, so only the
  // first answer after that offer touches the channel.
  if (d != -1) {
    if (d >= 0 && static_cast<size_t>(d) < answer.m_vMedias.size()) {
      static const char* const kAnswerIceLines[] = {"a=ice-ufrag", "a=ice-pwd",     "a=candidate",
                                                    "a=end-of-candidates", "a=ice-options", "a=fingerprint"};
      std::string& text = answer.m_vMedias[static_cast<size_t>(d)].m_strText;
      // The section was copied from the local offer and may still carry that side's ICE lines and
      // fingerprint. They are removed before the server's are added, or both sets would stand in
      // one section.
      for (const char* name : kAnswerIceLines) EraseSdpAttr(text, name);
      for (const char* name : kAnswerIceLines) {
        std::string line;
        // The lines come from the first section of the server's answer, which exists because
        // AddSdpStreams refuses an SDP without sections.
        if (GetSdpAttr(upper.m_vMedias[0].m_strText, name, line)) text += line;
      }
      if (RtcLogEnabled(LOG_DETAIL)) RtcLog(LOG_DETAIL, "[AddSdpStreams] pubanswer: %s\n", SdpForLog(text).c_str());
    }
    s->m_nDataChannelIndex = -1;
  }
  for (size_t i = 0; i < upper.m_vMedias.size(); ++i) {
    const TSdpMedia& u = upper.m_vMedias[i];
    bool matched = false;
    // A partial answer is matched by mid and only against waiting indexes, not by position: its
    // section 0 may belong to session index 3.
    for (auto it = s->m_listIncrementIndexs.begin(); it != s->m_listIncrementIndexs.end(); ++it) {
      const int32_t k = *it;
      const bool in_range = k >= 0 && static_cast<size_t>(k) < offer.m_vMedias.size();
      RtcLog(LOG_DEBUG, "[AddSdpStreams] pubanswer: upper mid = %s, Increment = %u, adapt mid = %s !\n",
             u.m_strMid.c_str(), static_cast<unsigned>(k), in_range ? offer.m_vMedias[k].m_strMid.c_str() : "");
      if (!in_range || offer.m_vMedias[k].m_strMid != u.m_strMid) continue;
      // Two numberings meet here: infos follows the position i in the partial answer, the
      // session's vectors follow the index k.
      if (static_cast<size_t>(k) < s->m_vStreamExtras.size()) SdpCopyStreamId(s->m_vStreamExtras[k], infos[i]);
      if (static_cast<size_t>(k) < answer.m_vMedias.size()) answer.m_vMedias[k] = u;
      // Erasing invalidates the iterator, so the loop has to be left right after it.
      s->m_listIncrementIndexs.erase(it);
      matched = true;
      break;
    }
    if (!matched && i == 0) {
      RtcLog(LOG_EXP, "[AddSdpStreams] pubanswer: upper meida.size = %u > Increment.size = %u ! or upper mid error !\n",
             static_cast<unsigned>(upper.m_vMedias.size()), static_cast<unsigned>(s->m_listIncrementIndexs.size()));
      return 0;
    }
  }
  // The server's answer covers only some of the streams, so the session lines and the bundle list
  // of the complete answer are taken from the session's own offer.
  answer.m_tHeader.m_strRestPart = offer.m_tHeader.m_strRestPart;
  answer.m_tHeader.m_strBundle = offer.m_tHeader.m_strBundle;
  answer.m_tHeader.m_strFingerprint = offer.m_tHeader.m_strFingerprint;
  answer.m_tHeader.m_strIceLite = offer.m_tHeader.m_strIceLite;
  RtcLog(LOG_DETAIL, "[AddSdpStreams] pubanswer, bundle = %s\n", answer.m_tHeader.m_strBundle.c_str());
  // Replaces the values just copied from the offer: fingerprint and ice-lite describe the server's
  // end and must come from its answer.
  answer.m_tHeader.m_strFingerprint = upper.m_tHeader.m_strFingerprint;
  answer.m_tHeader.m_strIceLite = upper.m_tHeader.m_strIceLite;
  return 1;
}

// Subscribe offer: the server's partial offer, placed in stopped slots first.
int32_t SdpMergeSubOffer(TSdpSession* s, TSdpContent& upper, const std::vector<TRtcStreamRids>& infos) {
  TSdpContent& offer = s->m_tOffer;
  if (offer.m_vMedias.size() == 2 && s->m_vStreamExtras.size() == 2) {
    // Only the placeholders: the first offer brings the session lines and the ICE lines.
    offer.m_tHeader.m_strRestPart = upper.m_tHeader.m_strRestPart;
    if (RtcLogEnabled(LOG_DETAIL)) {
      RtcLog(LOG_DETAIL, "[AddSdpStreams] suboffer, m_strRestPart = %s\n",
             SdpForLog(offer.m_tHeader.m_strRestPart).c_str());
    }
    TSdpHeader::Generate(offer.m_tHeader.m_strRestPart);
    // Section 0 of the session is the data channel's, and it gets its ICE lines from the first
    // section the server offers.
    CopySdpIceAttrs(upper.m_vMedias[0], offer.m_vMedias[0].m_strText);
    RtcLog(LOG_DETAIL, "[AddSdpStreams] suboffer[0], add ice attributes to data channel.\n");
  }
  for (size_t i = 0; i < upper.m_vMedias.size(); ++i) {
    const TSdpMedia& u = upper.m_vMedias[i];
    const TRtcStreamRids& info = infos[i];
    // The size serves as "none found". The search runs anew for each section, since a slot filled
    // in the previous round may no longer be stopped.
    size_t inactive = offer.m_vMedias.size();
    for (size_t k = 0; k < offer.m_vMedias.size(); ++k) {
      if (offer.m_vMedias[k].m_bInactive) {
        inactive = k;
        break;
      }
    }
    if (inactive < offer.m_vMedias.size() && inactive < s->m_vStreamExtras.size()) {
      TRtcStreamRids& slot = s->m_vStreamExtras[inactive];
      const std::string slot_mid = SdpInfoMid(slot);
      RtcLog(LOG_DEBUG, "[AddSdpStreams] suboffer[%d], nInactiveIndex = %d, mid = %s\n", static_cast<int>(i),
             static_cast<int>(inactive), slot_mid.c_str());
      // Only the stream id is taken over; the slot keeps its mid.
      SdpCopyStreamId(slot, info);
      s->m_listIncrementIndexs.push_back(static_cast<int32_t>(inactive));
      offer.m_vMedias[inactive] = u;
      // The server's mid is replaced by the slot's own. If the server sends "7" for a stream
      // placed in the slot with mid "2", the stored offer says "2", which keeps the section and
      // its stream info in agreement.
      SetSdpMid(offer.m_vMedias[inactive], slot_mid);
      continue;
    }
    const size_t n = offer.m_vMedias.size();
    // A new section's mid is its index as text: with four sections present, the next gets "4".
    // Sections are only appended or reused here, so this number doesn't shift later.
    const std::string mid = std::to_string(n);
    TRtcStreamRids added = MakeSdpStreamInfo(mid.c_str(), nullptr);
    SdpCopyStreamId(added, info);
    s->m_vStreamExtras.push_back(added);
    TSdpMedia copy = u;
    SetSdpMid(copy, mid);
    offer.m_vMedias.push_back(std::move(copy));
    // The new section must be named in the bundle list too, or it would not belong to the shared
    // transport.
    AddSdpBundleMid(offer, mid);
    s->m_listIncrementIndexs.push_back(static_cast<int32_t>(n));
    RtcLog(LOG_DEBUG, "[AddSdpStreams] suboffer[%d], adapt offer media size = %d, new media mid = %s\n",
           static_cast<int>(i), static_cast<int>(offer.m_vMedias.size()), mid.c_str());
    // Keeps the answer as long as the offer. Otherwise SdpMergeSubAnswer would find no place for
    // this index and would not store its section.
    s->m_tAnswer.m_vMedias.push_back(TSdpMedia{});
  }
  offer.m_tHeader.m_strFingerprint = upper.m_tHeader.m_strFingerprint;
  offer.m_tHeader.m_strIceLite = upper.m_tHeader.m_strIceLite;
  return 1;
}

}  // namespace

// The two flags choose the merge. A complete SDP (bAll) is a publish offer or a subscribe answer,
// a partial one a subscribe offer or a publish answer. Returns 1 on success and 0 on refusal; the
// two complete cases also shorten infos to the streams concerned.
int32_t AddSdpStreams(TSdpSession* session, int32_t bOffer, int32_t bAll, const std::string& sdp,
                      std::vector<TRtcStreamRids>& infos, int32_t bSimulcast) {
  if (sdp.empty()) {
    RtcLog(LOG_EXP, "[AddSdpStreams] strSdp is empty, upper param invalid !\r\n");
    return 0;
  }
  // Held until return, so the merge functions work on the session under it and take no lock of
  // their own.
  tagSdpManagerLock lock;
  if (!lock.SetLock()) {
    RtcLog(LOG_EXP, "[AddSdpStreams] lock error!\r\n");
    return 0;
  }
  if (session == nullptr) return 0;
  TSdpContent upper;
  ParseSdpString(sdp, upper);
  // One stream info for each section is what lets the merge functions use a single index for both,
  // and read section 0 without a check.
  if (upper.m_vMedias.empty() || upper.m_vMedias.size() != infos.size()) {
    RtcLog(LOG_EXP, "[AddSdpStreams] upper media.size %d != upper extra.size %d or upper size = 0 !\n",
           static_cast<int>(upper.m_vMedias.size()), static_cast<int>(infos.size()));
    return 0;
  }
  const TSdpContent& side = bOffer ? session->m_tOffer : session->m_tAnswer;
  RtcLog(LOG_DETAIL, "[AddSdpStreams] bOffer = %d, bAll = %d, upper media.size = %d, adapt media.size = %d\n", bOffer,
         bAll, static_cast<int>(upper.m_vMedias.size()), static_cast<int>(side.m_vMedias.size()));
  if (bOffer && bAll) return SdpMergePubOffer(session, upper, infos, bSimulcast);
  if (!bOffer && bAll) return SdpMergeSubAnswer(session, upper, infos);
  if (!bOffer) return SdpMergePubAnswer(session, upper, infos);
  return SdpMergeSubOffer(session, upper, infos);
}

// Builds either the whole side with its bundle line, or only the sections named in infos. The
// partial form has no bundle line, follows the order of infos and leaves out a mid it can't find,
// still returning 1.
int32_t GetSdpStreams(TSdpSession* session, int32_t bOffer, int32_t bAll, std::string& out,
                      const std::vector<TRtcStreamRids>& infos) {
  tagSdpManagerLock lock;
  if (!lock.SetLock()) {
    RtcLog(LOG_EXP, "[GetSdpStreams] lock error!\r\n");
    return 0;
  }
  // Required for the complete form too, although the entries themselves are used only for the
  // partial one.
  if (infos.empty()) {
    RtcLog(LOG_EXP, "[GetSdpStreams] vMediaIDs is empty!\r\n");
    return 0;
  }
  if (session == nullptr) return 0;
  const TSdpContent& side = bOffer ? session->m_tOffer : session->m_tAnswer;
  // Assigned only after all checks, so a call that returns 0 leaves the caller's text as it was.
  out = side.m_tHeader.m_strRestPart + side.m_tHeader.m_strFingerprint + side.m_tHeader.m_strIceLite;
  if (bAll) {
    out += side.m_tHeader.m_strBundle;
    for (const auto& media : side.m_vMedias) out += media.m_strText;
  } else {
    for (const auto& info : infos) {
      const std::string mid = SdpInfoMid(info);
      for (const auto& media : side.m_vMedias) {
        if (media.m_strMid == mid) {
          out += media.m_strText;
          break;
        }
      }
    }
  }
  RtcLog(LOG_DETAIL, "[GetSdpStreams] bOffer = %d, bAll = %d, strSdp.size = %d, vMediaIDs.size = %d\n", bOffer, bAll,
         static_cast<int>(out.size()), static_cast<int>(infos.size()));
  return 1;
}

namespace {

// The answer's m-section of a stopped published stream (publish stop).
void SdpInactivePublishedAnswer(TSdpSession* s, size_t i, const TSdpMedia& upper) {
  TSdpMedia* media = i < s->m_tAnswer.m_vMedias.size() ? &s->m_tAnswer.m_vMedias[i] : nullptr;
  if (media == nullptr) {
    RtcLog(LOG_EXP, "[InactiveStreams] upper param is NULL !\n");
    return;
  }
  if (media->m_bInactive) {
    RtcLog(LOG_DEBUG, "[InactiveStreams] Mid = %s is already inactive !\n", media->m_strMid.c_str());
    return;
  }
  media->m_bInactive = 1;
  std::string& text = media->m_strText;
  // Port zero means that the section is given up. The answer follows: its mid is cleared, so a
  // lookup by mid no longer finds it, and its port is set to 0 below.
  if (IsSdpPortZero(upper)) {
    media->m_strMid.clear();
    size_t first = text.find(' ');
    size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
    // The port is the text between the first two spaces: "m=video 9 UDP/TLS/RTP/SAVPF 96" becomes
    // "m=video 0 UDP/TLS/RTP/SAVPF 96". With fewer than two spaces the text stays as it is.
    if (second != std::string::npos) text.replace(first + 1, second - first - 1, "0");
  }
  TRtcStreamRids& info = s->m_vStreamExtras[i];
  if (info.m_byRidCount > 1) {
    // There can be one such line for each simulcast layer, so the removal is repeated until none
    // is left.
    while (EraseSdpAttr(text, "a=rid")) {
    }
    EraseSdpAttr(text, "a=simulcast");
  }
  // The first of the three words that is found becomes "inactive" and ends the search. The stream
  // id is cleared only then, so a section without a direction keeps its id.
  for (const char* direction : {"recvonly", "sendonly", "sendrecv"}) {
    size_t at = text.find(direction);
    if (at != std::string::npos) {
      text.replace(at, strlen(direction), "inactive");
      SdpClearStreamId(info);
      return;
    }
  }
  RtcLog(LOG_EXP, "[InactiveStreams] not find direction attribute !\n");
}

}  // namespace

// A subscribe stop needs only the stream ids and changes both sides in place. A publish stop also
// needs the upper layer's complete new offer, whose sections replace those of the stopped streams.
int32_t InactiveSdpStreams(TSdpSession* session, const TRtcStreamIdList& stop, int32_t bPubStop) {
  RtcLog(LOG_DEBUG, "[InactiveSdpStreams] vStreamIds.size = %d\n", static_cast<int>(stop.m_vStreamIds.size()));
  tagSdpManagerLock lock;
  if (!lock.SetLock()) {
    RtcLog(LOG_EXP, "[InactiveSdpStreams] lock error!\r\n");
    return 0;
  }
  if (stop.m_vStreamIds.empty()) {
    RtcLog(LOG_EXP, "[InactiveSdpStreams] vStreamIds is empty!\r\n");
    return 0;
  }
  if (session == nullptr) return 0;
  auto& extras = session->m_vStreamExtras;
  if (!bPubStop) {
    for (const auto& id : stop.m_vStreamIds) {
      for (size_t i = 0; i < extras.size(); ++i) {
        if (!SdpSameStreamId(extras[i].m_achStreamId, id.m_achStreamId)) continue;
        RtcLog(LOG_DETAIL, "[InactiveSdpStreams][%d] m_achMid = %s, m_achStreamId = %s\n", static_cast<int>(i),
               SdpInfoMid(extras[i]).c_str(), SdpInfoStreamId(extras[i]).c_str());
        TSdpMedia* offer = i < session->m_tOffer.m_vMedias.size() ? &session->m_tOffer.m_vMedias[i] : nullptr;
        // The id is cleared and the answer changed only if the offer's section was really set
        // inactive; otherwise the search goes on with the next slot.
        if (InactiveStreams(offer) == 1) {
          SdpClearStreamId(extras[i]);
          InactiveStreams(i < session->m_tAnswer.m_vMedias.size() ? &session->m_tAnswer.m_vMedias[i] : nullptr);
          break;
        }
      }
    }
    return 1;
  }
  if (stop.m_strSdp.empty()) {
    RtcLog(LOG_EXP, "[InactiveSdpStreams] upper sdp for pub stop is empty!\n");
    return 0;
  }
  TSdpContent upper;
  ParseSdpString(stop.m_strSdp, upper);
  // Sections are paired by position below, so the new offer must have exactly as many as the
  // stored one.
  if (upper.m_vMedias.size() != session->m_tOffer.m_vMedias.size()) {
    RtcLog(LOG_EXP, "[InactiveSdpStreams] upper sdp for pub stop error!\n");
    return 0;
  }
  for (const auto& id : stop.m_vStreamIds) {
    for (size_t i = 0; i < extras.size() && i < upper.m_vMedias.size(); ++i) {
      if (!SdpSameStreamId(extras[i].m_achStreamId, id.m_achStreamId)) continue;
      const TSdpMedia& u = upper.m_vMedias[i];
      RtcLog(LOG_DETAIL,
             "[InactiveSdpStreams][%d] pub stop: local extra(m_achMid = %s, m_achStreamId = %s, m_byRidCount = %u) "
             "upper media(mid = %s, bInactive = %d)\n",
             static_cast<int>(i), SdpInfoMid(extras[i]).c_str(), SdpInfoStreamId(extras[i]).c_str(),
             static_cast<unsigned>(extras[i].m_byRidCount), u.m_strMid.c_str(), u.m_bInactive);
      // The offer takes the upper layer's section as it is, while the answer, for which no new
      // text exists, is edited to match.
      session->m_tOffer.m_vMedias[i] = u;
      SdpInactivePublishedAnswer(session, i, u);
    }
  }
  // Stopping a stream can change which mids are bundled, so the answer takes over the new offer's
  // list.
  session->m_tAnswer.m_tHeader.m_strBundle = upper.m_tHeader.m_strBundle;
  return 1;
}

int32_t ShowSdp(TSdpSession* session, int32_t bOffer) {
  tagSdpManagerLock lock;
  if (!lock.SetLock()) {
    RtcLog(LOG_EXP, "[ShowSdp] lock error!\r\n");
    return 0;
  }
  if (session == nullptr) return 0;
  RtcLog(LOG_DEBUG, "[ShowSdp] %s, RtcTpId = %s, bSlides = %d\n", bOffer ? "offer" : "answer",
         session->RtcTpId.c_str(), session->m_bSlides);
  int index = 0;
  // The stream infos and the waiting indexes belong to the session as a whole, so they are printed
  // whichever side bOffer selects.
  for (const auto& info : session->m_vStreamExtras) {
    RtcLog(LOG_DEBUG, "[ShowSdp]m_vStreamExtras-%d: Mid=%s, StreamId = %s\n", index++, SdpInfoMid(info).c_str(),
           SdpInfoStreamId(info).c_str());
  }
  index = 0;
  for (int32_t k : session->m_listIncrementIndexs) RtcLog(LOG_DEBUG, "[ShowSdp]m_listIncrementIndexs-%d: %d\n", index++, k);
  const TSdpHeader& header = bOffer ? session->m_tOffer.m_tHeader : session->m_tAnswer.m_tHeader;
  if (bOffer) {
    // Session lines pass through SdpForLog before they are logged, as in the merge functions. Keep
    // to that for added lines, since secrets must not reach the log.
    RtcLog(LOG_DETAIL, "[ShowSdp] Offer:Header=%s", SdpForLog(header.m_strRestPart).c_str());
    RtcLog(LOG_DETAIL, "[ShowSdp] Offer:Bundle=%s", header.m_strBundle.c_str());
  } else {
    RtcLog(LOG_DETAIL, "[ShowSdp] Answer:Header=%s", SdpForLog(header.m_strRestPart).c_str());
    RtcLog(LOG_DETAIL, "[ShowSdp] Answer:Bundle=%s", header.m_strBundle.c_str());
  }
  return 1;
}
