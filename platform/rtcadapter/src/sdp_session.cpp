// SDP session store and the SDP text helpers.

#include "sdp_session.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "rtc_log.h"
#include "zur/os.h"

namespace {

// Keeps SDP sessions in one process-wide list under a semaphore and edits SDP text by substring
// search. InitSdpManager has to run first: until then SetLock fails, and the store operations fail
// with it. A session is created by id, looked up, given a role, and then has its offer or answer
// updated from a full SDP or from new ICE credentials. ParseSdpString splits a text into header
// and m-sections; the attribute helpers find a range first and edit only when it exists, so a
// missing attribute leaves the text unchanged. The helpers take no lock, so the store operations
// can call them while holding the semaphore.
ZurSemHandle g_pSdpMutex = nullptr;
// Owned sessions; list nodes keep the pointers FindSdpSession hands out stable.
std::list<std::unique_ptr<TSdpSession>> sdp_store_sessions;
// Process-wide counter of the generated "o=" lines; the first one is 1.
std::atomic<int> sdp_origin_counter{0};

constexpr const char* kSdpLineEnd = "\r\n";

// Bounds of the value of the first "name" attribute: one character after the
// name (the separator) up to the first CR LF at or after the name.
bool SdpAttrValueRange(const std::string& sdp, const std::string& name, size_t* begin, size_t* end) {
  size_t at = sdp.find(name);
  if (at == std::string::npos) return false;
  // The search starts at the name, so line ends before it do not count. An attribute on a last
  // line without CR LF is treated as not found.
  size_t crlf = sdp.find(kSdpLineEnd, at);
  if (crlf == std::string::npos) return false;
  // For "a=mid:data\r\n" and the name "a=mid", at is 0, start is 6 and crlf is 10, which bounds
  // "data".
  size_t start = at + name.size() + 1;
  // "name" directly followed by its line end has an empty value at the line end.
  if (start > crlf) start = crlf;
  *begin = start;
  *end = crlf;
  return true;
}

// Range from the first occurrence of name through the next "\n".
bool SdpAttrLineRange(const std::string& sdp, const std::string& name, size_t* begin, size_t* len) {
  size_t at = sdp.find(name);
  if (at == std::string::npos) return false;
  // Only the line feed is looked for, so a text with bare "\n" line ends works here, while the
  // value range above needs CR LF.
  size_t nl = sdp.find('\n', at);
  if (nl == std::string::npos) return false;
  *begin = at;
  *len = nl - at + 1;
  return true;
}

// Bounds of the port of an "m=" line: between the first and the second blank.
bool SdpPortRange(const std::string& text, size_t* begin, size_t* end) {
  // In "m=video 7 UDP/..." the blanks are at 7 and 9, so the range is 8 to 9 and holds "7".
  size_t first = text.find(' ');
  if (first == std::string::npos) return false;
  size_t second = text.find(' ', first + 1);
  if (second == std::string::npos) return false;
  *begin = first + 1;
  *end = second;
  return true;
}

}  // namespace

// The mid in this text must equal kSdpDataChannelMid and appear in kSdpPlaceholderBundle, because
// AddDefaultSdpStreams stores the three side by side. There is no direction attribute here, which
// decides what InactiveStreams returns for it.
const char* const kSdpDataChannelMedia =
    "m=application 7 UDP/DTLS/SCTP webrtc-datachannel\r\n"
    "c=IN IP4 127.0.0.1\r\n"
    "a=setup:actpass\r\n"
    "a=sctp-port:5000\r\n"
    "a=mid:data\r\n";

// The mid must stay equal to kSdpProbatorMid and to the second entry of kSdpPlaceholderBundle.
// Payload type 126 is the retransmission format of 127 through "apt=127", so the two numbers have
// to change together.
const char* const kSdpProbatorMedia =
    "m=video 7 UDP/TLS/RTP/SAVPF 127 126\r\n"
    "c=IN IP4 127.0.0.1\r\n"
    "a=rtpmap:127 H264/90000\r\n"
    "a=rtpmap:126 rtx/90000\r\n"
    "a=rtcp-fb:127 transport-cc\r\n"
    "a=fmtp:127 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f\r\n"
    "a=fmtp:126 apt=127\r\n"
    "a=extmap:1 urn:ietf:params:rtp-hdrext:sdes:mid\r\n"
    "a=extmap:4 http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time\r\n"
    "a=extmap:5 http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01\r\n"
    "a=extmap:11 urn:3gpp:video-orientation\r\n"
    "a=extmap:12 urn:ietf:params:rtp-hdrext:toffset\r\n"
    "a=setup:actpass\r\n"
    "a=mid:prob\r\n"
    "a=msid:probator probator\r\n"
    "a=sendonly\r\n"
    "a=ssrc:1234 cname:probator\r\n"
    "a=rtcp-mux\r\n"
    "a=rtcp-rsize\r\n";

TRtcStreamRids MakeSdpStreamInfo(const char* mid, const char* stream_id) {
  TRtcStreamRids info{};  // a fresh record: zero, every rid's payload type 255
  // snprintf cuts a mid longer than the field and still terminates it; a null pointer leaves the
  // field an empty string.
  if (mid != nullptr) snprintf(info.m_achMid, sizeof(info.m_achMid), "%s", mid);
  if (stream_id != nullptr) snprintf(info.m_achStreamId, sizeof(info.m_achStreamId), "%s", stream_id);
  return info;
}

// ---------------------------------------------------------------- records

void TSdpHeader::Generate(std::string& header) {
  if (header.find("v=") == std::string::npos) header += "v=0\r\n";
  if (header.find("o=") == std::string::npos) {
    // The atomic increment hands each caller its own number even when headers are generated
    // concurrently. It advances only when an "o=" line is really missing.
    int n = ++sdp_origin_counter;
    char line[96];
    // Two ints of 11 characters each give 66 characters, so the line fits the buffer with its
    // terminator.
    snprintf(line, sizeof(line), "o=- 1046160025612487498+%d %d IN IP4 127.0.0.1\r\n", n, n);
    header += line;
  }
  if (header.find("s=") == std::string::npos) header += "s=-\r\n";
  if (header.find("t=") == std::string::npos) header += "t=0 0\r\n";
}

void TSdpHeader::Clear() {
  m_strRestPart.clear();
  m_strBundle.clear();
  m_strFingerprint.clear();
  m_strIceLite.clear();
}

void TSdpContent::Clear() {
  m_tHeader.Clear();
  m_vMedias.clear();
}

void TSdpSession::Clear() {
  m_nRole = kSdpRoleUnknown;
  // With an empty id FindSdpSession can no longer return this session, since it rejects an empty
  // key.
  RtcTpId.clear();
  m_bSlides = 0;
  m_vStreamExtras.clear();
  m_listIncrementIndexs.clear();
  m_nDataChannelIndex = -1;
  m_tOffer.Clear();
  m_tAnswer.Clear();
}

// ---------------------------------------------------------------- lock

bool tagSdpManagerLock::SetLock() {
  // The handle is null before InitSdpManager and after UninitSdpManager; callers then get a
  // failure instead of a take on a null handle.
  if (g_pSdpMutex == nullptr) {
    RtcLog(LOG_EXP, "[tagSdpManagerLock] SetLock g_pSdpMutex == NULL, &g_pSdpMutex = %p\n",
           static_cast<void*>(&g_pSdpMutex));
    return false;
  }
  if (ZurSemTake(g_pSdpMutex) != 1) {
    RtcLog(LOG_EXP, "[tagSdpManagerLock] SetLock ZurSemTakeByTime failed !\n");
    return false;
  }
  taken_ = true;
  return true;
}

tagSdpManagerLock::~tagSdpManagerLock() {
  if (taken_) ZurSemGive(g_pSdpMutex);
}

// ---------------------------------------------------------------- store

int32_t InitSdpManager() {
  // A repeated call keeps the existing semaphore, which others may be holding, and reports
  // success.
  if (g_pSdpMutex != nullptr) return 1;
  if (ZurSemBCreate(&g_pSdpMutex) != 1) {
    // Resetting the handle keeps IsSdpManagerUp false and lets a later call try again.
    g_pSdpMutex = nullptr;
    RtcLog(LOG_EXP, "[InitSdpManager] ZurSemBCreate(&g_pSdpMutex) error!\r\n");
    return 0;
  }
  return 1;
}

int32_t UninitSdpManager() {
  if (g_pSdpMutex == nullptr) return 1;
  {
    // The inner block ends the lock's life before ZurSemDelete; otherwise its destructor would
    // give back a semaphore that is already deleted.
    tagSdpManagerLock lock;
    if (lock.SetLock()) {
      for (auto& session : sdp_store_sessions) session->Clear();
      sdp_store_sessions.clear();
    }
  }
  ZurSemDelete(g_pSdpMutex);
  g_pSdpMutex = nullptr;
  return 1;
}

bool IsSdpManagerUp() { return g_pSdpMutex != nullptr; }

// An id already in the store gets a second session behind the first. FindSdpSession and
// DestroySdpSession then act on the earlier one until it is gone.
int32_t CreateSdpSession(const std::string& tpid) {
  tagSdpManagerLock lock;
  if (!lock.SetLock()) {
    RtcLog(LOG_EXP, "[CreateSdpSession] lock error!\r\n");
    return 0;
  }
  auto session = std::make_unique<TSdpSession>();
  session->RtcTpId = tpid;
  sdp_store_sessions.push_back(std::move(session));
  return 1;
}

TSdpSession* FindSdpSession(const std::string& tpid) {
  if (tpid.empty()) {
    RtcLog(LOG_EXP, "[FindSdpSession] tpid is null !\n");
    return nullptr;
  }
  tagSdpManagerLock lock;
  if (!lock.SetLock()) {
    RtcLog(LOG_EXP, "[FindSdpSession] lock error!\r\n");
    return nullptr;
  }
  for (auto& session : sdp_store_sessions) {
    if (session->RtcTpId == tpid) {
      RtcLog(LOG_DEBUG, "[FindSdpSession] find tpid = %s\n", tpid.c_str());
      // The store keeps ownership, so the caller must not delete the pointer. The semaphore is
      // given back on return.
      return session.get();
    }
  }
  return nullptr;
}

int32_t DestroySdpSession(const std::string& tpid) {
  tagSdpManagerLock lock;
  if (!lock.SetLock()) {
    RtcLog(LOG_EXP, "[DestroySdpSession] lock error!\r\n");
    return 0;
  }
  for (auto it = sdp_store_sessions.begin(); it != sdp_store_sessions.end(); ++it) {
    if ((*it)->RtcTpId == tpid) {
      (*it)->Clear();
      // This frees the session, so pointers obtained from FindSdpSession dangle from here on. The
      // iterator is invalid too, hence the immediate return.
      sdp_store_sessions.erase(it);
      return 1;
    }
  }
  return 0;
}

size_t SdpSessionCount() {
  tagSdpManagerLock lock;
  // A result of 0 can also mean that the lock was not obtained, not just an empty store.
  if (!lock.SetLock()) return 0;
  return sdp_store_sessions.size();
}

int32_t SetSdpSession(TSdpSession* session, int32_t role, int32_t bSlides) {
  tagSdpManagerLock lock;
  if (!lock.SetLock()) {
    RtcLog(LOG_EXP, "[SetSdpSession] lock error!\r\n");
    return 0;
  }
  if (session == nullptr) return 0;
  // The first known role wins: a later call with another role changes only m_bSlides.
  if (session->m_nRole == kSdpRoleUnknown) {
    session->m_nRole = role;
    // AddDefaultSdpStreams takes no lock itself and relies on the one held here.
    if (role == kSdpRoleSubscriber) AddDefaultSdpStreams(session);
  }
  session->m_bSlides = bSlides;
  return 1;
}

int32_t SetSdpSession(TSdpSession* session, const std::string& sdp) {
  tagSdpManagerLock lock;
  if (!lock.SetLock()) {
    RtcLog(LOG_EXP, "[SetSdpSession] lock error!\r\n");
    return 0;
  }
  if (session == nullptr) return 0;
  TSdpContent parsed;
  ParseSdpString(sdp, parsed);
  // This picks the description this side produces: the offer for a publisher, the answer for a
  // subscriber and also for a session without a role.
  TSdpContent& own = session->m_nRole == kSdpRolePublisher ? session->m_tOffer : session->m_tAnswer;
  // Equal counts make the index valid in both vectors. With three stored and two parsed m-sections
  // nothing is copied.
  if (!own.m_vMedias.empty() && parsed.m_vMedias.size() == own.m_vMedias.size()) {
    // Only the text is taken over; the header, m_strMid and m_bInactive keep their stored values.
    for (size_t i = 0; i < own.m_vMedias.size(); ++i) own.m_vMedias[i].m_strText = parsed.m_vMedias[i].m_strText;
  }
  return 1;
}

int32_t SetSdpSession(TSdpSession* session, const TRtcIceRestartRsp& ice) {
  tagSdpManagerLock lock;
  if (!lock.SetLock()) {
    RtcLog(LOG_EXP, "[SetSdpSession] lock error!\r\n");
    return 0;
  }
  if (session == nullptr) return 0;
  // strnlen stops at the field size, so a value that fills the array without a terminator is not
  // read past its end.
  std::string ufrag(ice.m_achIceUfrag, strnlen(ice.m_achIceUfrag, sizeof(ice.m_achIceUfrag)));
  std::string pwd(ice.m_achIcePwd, strnlen(ice.m_achIcePwd, sizeof(ice.m_achIcePwd)));
  // The opposite choice to the overload above: the credentials belong to the remote side, so its
  // description is updated.
  TSdpContent& own = session->m_nRole == kSdpRolePublisher ? session->m_tAnswer : session->m_tOffer;
  for (auto& media : own.m_vMedias) {
    // An m-section without this line is left as it is, because the replacement never adds a line.
    ReplaceSdpAttrValue(media.m_strText, "a=ice-ufrag", ufrag);
    ReplaceSdpAttrValue(media.m_strText, "a=ice-pwd", pwd);
  }
  return 1;
}

// ---------------------------------------------------------------- text helpers

namespace {

constexpr const char* kSdpIcePwd = "a=ice-pwd";

// An attribute value of a log line: the ICE password never appears.
const char* SdpAttrForLog(const std::string& name, const std::string& value) {
  // The result may point into value, so it must be used while that string lives, as in the log
  // calls below.
  return name.find(kSdpIcePwd) != std::string::npos ? RtcMasked() : value.c_str();
}

}  // namespace

std::string SdpForLog(const std::string& sdp) {
  std::string out = sdp;
  size_t at = 0;
  while ((at = out.find(kSdpIcePwd, at)) != std::string::npos) {
    const size_t start = at + strlen(kSdpIcePwd) + 1;
    // A text that ends right after the name puts start one past its size, where replace would
    // throw.
    if (start > out.size()) break;
    // For "a=ice-pwd:abc\r\n" start is 10 and end is 13, so just "abc" is replaced. A bare line
    // feed or the end of the text also ends the value.
    size_t end = out.find_first_of("\r\n", start);
    if (end == std::string::npos) end = out.size();
    out.replace(start, end - start, RtcMasked());
    // Continuing at the value instead of the name keeps the loop from finding the same attribute
    // again.
    at = start;
  }
  return out;
}

void ParseSdpString(const std::string& sdp, TSdpContent& content) {
  // Clearing first means that a text without an m-line yields empty content, not remains of an
  // earlier parse.
  content.Clear();
  size_t first = sdp.find("m=");
  if (first == std::string::npos) {
    RtcLog(LOG_EXP, "[sdpmanager][ParseSdpString] sdp not find m-line !\n");
    return;
  }
  TSdpHeader& header = content.m_tHeader;
  header.m_strRestPart = sdp.substr(0, first);
  // The level check avoids building the masked copy when it would not be logged.
  if (RtcLogEnabled(LOG_DETAIL)) {
    RtcLog(LOG_DETAIL, "[sdpmanager][ParseSdpString] m_strRestPart.size = %d, m_strRestPart = %s\n",
           static_cast<int>(header.m_strRestPart.size()), SdpForLog(header.m_strRestPart).c_str());
  }
  // Each call moves one whole line out of the rest part, so it is not held twice. A line that is
  // absent leaves its field empty, and a second line of the same name stays in the rest part.
  GetAndEraseSdpAttr(header.m_strRestPart, "a=group:BUNDLE", header.m_strBundle);
  GetAndEraseSdpAttr(header.m_strRestPart, "a=fingerprint", header.m_strFingerprint);
  GetAndEraseSdpAttr(header.m_strRestPart, "a=ice-lite", header.m_strIceLite);

  size_t start = first;
  while (start != std::string::npos) {
    // Skipping two characters passes this section's own "m=". With "m=" at 100 and 250 in a text
    // of 400, the sections are 100 to 250 and 250 to 400.
    size_t next = sdp.find("m=", start + 2);
    TSdpMedia media;
    media.m_strText = sdp.substr(start, next == std::string::npos ? std::string::npos : next - start);
    media.m_strMid = GetSdpAttrValue(media.m_strText, "a=mid");
    // Only the attribute counts here; a zero port alone does not mark the m-section inactive.
    media.m_bInactive = HasSdpInactive(media) ? 1 : 0;
    content.m_vMedias.push_back(std::move(media));
    start = next;
  }
}

// An empty result stands for a missing attribute as well as for an empty value.
std::string GetSdpAttrValue(const std::string& sdp, const std::string& name) {
  std::string value;
  size_t begin = 0, end = 0;
  if (SdpAttrValueRange(sdp, name, &begin, &end)) value = sdp.substr(begin, end - begin);
  RtcLog(LOG_DETAIL, "[sdpmanager][GetSdpAttrValue] strSdp.size = %d, strName = %s, strAttrValue = %s\n",
         static_cast<int>(sdp.size()), name.c_str(), SdpAttrForLog(name, value));
  return value;
}

int32_t ReplaceSdpAttrValue(std::string& sdp, const std::string& name, const std::string& value) {
  size_t begin = 0, end = 0;
  if (!SdpAttrValueRange(sdp, name, &begin, &end)) return 0;
  // The name and its separator stay, so value is passed without a colon: "5" turns "a=mid:0" into
  // "a=mid:5". Only the first occurrence changes.
  sdp.replace(begin, end - begin, value);
  RtcLog(LOG_DETAIL, "[sdpmanager][ReplaceSdpAttrValue] strSdp.size = %d, strName = %s, strAttr = %s\n",
         static_cast<int>(sdp.size()), name.c_str(), SdpAttrForLog(name, value));
  return 1;
}

int32_t GetSdpAttr(const std::string& sdp, const std::string& name, std::string& line) {
  size_t begin = 0, len = 0;
  if (!SdpAttrLineRange(sdp, name, &begin, &len)) return 0;
  line = sdp.substr(begin, len);
  RtcLog(LOG_DETAIL, "[sdpmanager][GetSdpAttr] strSdp.size = %d, strName = %s, strAttr = %s\n",
         static_cast<int>(sdp.size()), name.c_str(), SdpAttrForLog(name, line));
  return 1;
}

int32_t GetAndEraseSdpAttr(std::string& sdp, const std::string& name, std::string& line) {
  size_t begin = 0, len = 0;
  if (!SdpAttrLineRange(sdp, name, &begin, &len)) return 0;
  line = sdp.substr(begin, len);
  // The range includes the line feed, so the neighbouring lines join without a blank line. The
  // copy has to be taken before this.
  sdp.erase(begin, len);
  RtcLog(LOG_DETAIL, "[sdpmanager][GetAndEraseSdpAttr] strSdp.size = %d, strName = %s, strAttr = %s\n",
         static_cast<int>(sdp.size()), name.c_str(), SdpAttrForLog(name, line));
  return 1;
}

// Removes one occurrence per call; repeated attributes need calls until it returns 0.
int32_t EraseSdpAttr(std::string& sdp, const std::string& name) {
  size_t begin = 0, len = 0;
  if (!SdpAttrLineRange(sdp, name, &begin, &len)) return 0;
  sdp.erase(begin, len);
  return 1;
}

void CopySdpIceAttrs(const TSdpMedia& media, std::string& out) {
  static const char* const kIceAttrs[] = {"a=ice-ufrag", "a=ice-pwd", "a=candidate", "a=end-of-candidates",
                                          "a=ice-options"};
  // Lines are appended in the order of this array, whatever their order in the m-section, and one
  // at most for each name.
  for (const char* name : kIceAttrs) {
    std::string line;
    if (GetSdpAttr(media.m_strText, name, line)) out += line;
  }
}

void SetSdpMid(TSdpMedia& media, const std::string& mid) {
  if (ReplaceSdpAttrValue(media.m_strText, "a=mid", mid) == 0) {
    // A last line without its line end would otherwise swallow the new one.
    if (!media.m_strText.empty() && media.m_strText.back() != '\n') media.m_strText += kSdpLineEnd;
    media.m_strText += "a=mid:" + mid + kSdpLineEnd;
  }
  // The field must follow the text, since ParseSdpString establishes m_strMid as the value of the
  // "a=mid" line.
  media.m_strMid = mid;
}

void AddSdpBundleMid(TSdpContent& content, const std::string& mid) {
  std::string& bundle = content.m_tHeader.m_strBundle;
  if (bundle.empty()) return;
  size_t crlf = bundle.rfind(kSdpLineEnd);
  if (crlf == std::string::npos) return;
  // Inserting before the line end turns "a=group:BUNDLE data prob\r\n" and the mid "5" into
  // "a=group:BUNDLE data prob 5\r\n". Existing entries are not checked, so adding a mid twice
  // lists it twice.
  bundle.insert(crlf, " " + mid);
}

bool IsSdpPortZero(const TSdpMedia& media) {
  size_t begin = 0, end = 0;
  if (!SdpPortRange(media.m_strText, &begin, &end)) return false;
  // The whole token is compared, so a port such as "70" does not match. A text without two blanks
  // is reported as not zero.
  return media.m_strText.compare(begin, end - begin, "0") == 0;
}

bool HasSdpInactive(const TSdpMedia& media) { return media.m_strText.find("a=inactive") != std::string::npos; }

namespace {

// The first "recvonly", else "sendonly", else "sendrecv" becomes "inactive".
bool SdpMakeDirectionInactive(std::string& text) {
  for (const char* direction : {"recvonly", "sendonly", "sendrecv"}) {
    size_t at = text.find(direction);
    if (at != std::string::npos) {
      // Only the word is exchanged, so the "a=" before it remains and "a=sendonly" becomes
      // "a=inactive", which HasSdpInactive finds.
      text.replace(at, strlen(direction), "inactive");
      return true;
    }
  }
  return false;
}

void SdpSetPortZero(std::string& text) {
  size_t begin = 0, end = 0;
  if (SdpPortRange(text, &begin, &end)) text.replace(begin, end - begin, "0");
}

}  // namespace

int32_t InactiveStreams(TSdpMedia* media) {
  if (media == nullptr) {
    RtcLog(LOG_EXP, "[InactiveStreams] upper param is NULL !\n");
    return 0;
  }
  // A second call changes nothing and returns 0, the same result as a failure.
  if (media->m_bInactive) {
    RtcLog(LOG_DEBUG, "[InactiveStreams] Mid = %s is already inactive !\n", media->m_strMid.c_str());
    return 0;
  }
  // The mark and the zero port are set before the direction is looked for and stay when none is
  // found. The placeholder data channel takes that path: it ends inactive with port 0, yet the
  // result is 0.
  media->m_bInactive = 1;
  SdpSetPortZero(media->m_strText);
  if (!SdpMakeDirectionInactive(media->m_strText)) {
    RtcLog(LOG_EXP, "[InactiveStreams] not find direction attribute !\n");
    return 0;
  }
  return 1;
}

int32_t AddDefaultSdpStreams(TSdpSession* session) {
  // Existing stream records mean the placeholders or real streams are already there; adding again
  // would shift the index alignment.
  if (session == nullptr || !session->m_vStreamExtras.empty()) return 0;
  // The order must match the m-sections pushed below: in a fresh session "data" is index 0 and
  // "prob" is index 1 in the records, the offer and the answer.
  session->m_vStreamExtras.push_back(MakeSdpStreamInfo(kSdpDataChannelMid, kSdpDataChannelStreamId));
  session->m_vStreamExtras.push_back(MakeSdpStreamInfo(kSdpProbatorMid, kSdpProbatorStreamId));
  for (TSdpContent* content : {&session->m_tOffer, &session->m_tAnswer}) {
    content->m_tHeader.m_strBundle = kSdpPlaceholderBundle;
    content->m_vMedias.push_back(TSdpMedia{kSdpDataChannelMedia, kSdpDataChannelMid, 0});
    content->m_vMedias.push_back(TSdpMedia{kSdpProbatorMedia, kSdpProbatorMid, 0});
  }
  return 1;
}
