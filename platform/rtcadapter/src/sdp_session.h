#pragma once
// SDP sessions of the conference transports.
//
// The media engine gives and expects complete SDP texts; the conference
// messages on the wire carry only the m-sections that are new or changed,
// each with a stream-information record (TRtcStreamRids). One TSdpSession per
// signalling transport id keeps the adapter's complete view of the offer and
// the answer, so a complete SDP from above becomes the partial SDP of the wire
// and a partial SDP from the server becomes complete again.
//
// The store is a process-wide singleton guarded by the SDP semaphore
// (g_pSdpMutex). Every store operation and every merge operation takes it for
// its whole duration; the text helpers take no lock. All callers hold the
// adapter lock first: lock order is adapter lock, then SDP semaphore. A
// session returned by FindSdpSession stays valid while the caller keeps the
// adapter lock, because only callers under that lock destroy sessions.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "rtcadapter/rtcbodies.h"

// One m-section: from "m=" up to the next "m=" or the end, line ends included.
struct TSdpMedia {
  std::string m_strText;
  std::string m_strMid;     // value of its "a=mid" line; empty when none
  int32_t m_bInactive = 0;  // carries "a=inactive" or was made inactive
};

// The session-level part of an SDP text.
struct TSdpHeader {
  std::string m_strRestPart;    // text before the first m-section without the three lines below
  std::string m_strBundle;      // the whole "a=group:BUNDLE" line, line end included
  std::string m_strFingerprint; // the whole session-level "a=fingerprint" line
  std::string m_strIceLite;     // the whole "a=ice-lite" line

  // Appends "v=0", an "o=" line numbered by the process-wide counter, "s=-"
  // and "t=0 0", each only when its two-character prefix occurs nowhere in
  // header.
  static void Generate(std::string& header);
  void Clear();
};

struct TSdpContent {
  TSdpHeader m_tHeader;
  std::vector<TSdpMedia> m_vMedias;  // in SDP order
  void Clear();
};

inline constexpr int32_t kSdpRoleUnknown = 0;
inline constexpr int32_t kSdpRoleSubscriber = 1;  // the server offers, this side answers
inline constexpr int32_t kSdpRolePublisher = 2;   // this side offers

struct TSdpSession {
  int32_t m_nRole = kSdpRoleUnknown;  // set once
  std::string RtcTpId;                // the transport id: key of the session
  int32_t m_bSlides = 0;
  // One per m-section, aligned by index with the offer's and answer's m-sections.
  std::vector<TRtcStreamRids> m_vStreamExtras;
  // m-section indexes added or changed by the last offer whose answer is not merged yet.
  std::list<int32_t> m_listIncrementIndexs;
  // A publisher's data-channel m-section whose ICE lines come from the next answer; -1 none.
  int32_t m_nDataChannelIndex = -1;
  TSdpContent m_tOffer;
  TSdpContent m_tAnswer;

  void Clear();  // role 0, strings, m-sections, stream infos, list cleared, index -1
};

// Fixed texts of a subscribing session's placeholder m-sections.
inline constexpr const char* kSdpPlaceholderBundle = "a=group:BUNDLE data prob\r\n";
inline constexpr const char* kSdpDataChannelMid = "data";
inline constexpr const char* kSdpDataChannelStreamId = "webrtc-datachannel-streamid";
inline constexpr const char* kSdpProbatorMid = "prob";
inline constexpr const char* kSdpProbatorStreamId = "webrtc-probator-streamid";
extern const char* const kSdpDataChannelMedia;
extern const char* const kSdpProbatorMedia;

// A cleared stream-information record: everything zero, payload type 255 in
// each of its rids.
TRtcStreamRids MakeSdpStreamInfo(const char* mid, const char* stream_id);

// ---------------------------------------------------------------- the store
// Results are 1 for success and 0 for failure unless stated.

// Scoped owner of the SDP semaphore; gives it back on destruction only when
// SetLock took it.
struct tagSdpManagerLock {
  tagSdpManagerLock() = default;
  tagSdpManagerLock(const tagSdpManagerLock&) = delete;
  tagSdpManagerLock& operator=(const tagSdpManagerLock&) = delete;
  ~tagSdpManagerLock();
  bool SetLock();

 private:
  bool taken_ = false;
};

int32_t InitSdpManager();
// Deletes the semaphore. Sessions still in the store are freed as well, so a
// later InitSdpManager starts from an empty store.
int32_t UninitSdpManager();
bool IsSdpManagerUp();

int32_t CreateSdpSession(const std::string& tpid);
TSdpSession* FindSdpSession(const std::string& tpid);
int32_t DestroySdpSession(const std::string& tpid);
size_t SdpSessionCount();  // number of sessions in the store (debug and tests)

// Takes the role when the session has none yet (a subscriber then gets its
// placeholder m-sections); stores bSlides in any case.
int32_t SetSdpSession(TSdpSession* session, int32_t role, int32_t bSlides);
// Replaces the text of every stored m-section of the offer (publisher) or the
// answer (otherwise) by the m-section at the same index of sdp, when the
// counts agree and are not zero. Returns 1 also when they differ.
int32_t SetSdpSession(TSdpSession* session, const std::string& sdp);
// ICE restart answer: the "a=ice-ufrag" and "a=ice-pwd" values of every
// m-section of the answer (publisher) or the offer (otherwise).
int32_t SetSdpSession(TSdpSession* session, const TRtcIceRestartRsp& ice);

// ---------------------------------------------------------------- merging

// Merges sdp into the offer (bOffer) or the answer. bAll: sdp is the upper
// layer's complete SDP (then infos is replaced by the stream infos of the
// m-sections that must go on the wire); otherwise a partial SDP from the
// server. A failure leaves the changes made so far in place.
int32_t AddSdpStreams(TSdpSession* session, int32_t bOffer, int32_t bAll, const std::string& sdp,
                      std::vector<TRtcStreamRids>& infos, int32_t bSimulcast);
// Builds the complete SDP of a side (bAll), or only its m-sections whose mids
// are the m_achMid values of infos. Fails on an empty infos.
int32_t GetSdpStreams(TSdpSession* session, int32_t bOffer, int32_t bAll, std::string& out,
                      const std::vector<TRtcStreamRids>& infos);
// Makes the m-sections of the stopped streams inactive.
int32_t InactiveSdpStreams(TSdpSession* session, const TRtcStreamIdList& stop, int32_t bPubStop);
// Writes a side of the session to the adapter log.
int32_t ShowSdp(TSdpSession* session, int32_t bOffer);

// ---------------------------------------------------------------- text helpers
// Positions are plain substring searches anywhere in the text. No lock.

// The text as it may be logged: every "a=ice-pwd" value masked.
std::string SdpForLog(const std::string& sdp);

void ParseSdpString(const std::string& sdp, TSdpContent& content);
std::string GetSdpAttrValue(const std::string& sdp, const std::string& name);
int32_t ReplaceSdpAttrValue(std::string& sdp, const std::string& name, const std::string& value);
// line := the text from the first occurrence of name through the next "\n";
// left as it was when either is missing. Returns 1 when found.
int32_t GetSdpAttr(const std::string& sdp, const std::string& name, std::string& line);
int32_t GetAndEraseSdpAttr(std::string& sdp, const std::string& name, std::string& line);
int32_t EraseSdpAttr(std::string& sdp, const std::string& name);
void CopySdpIceAttrs(const TSdpMedia& media, std::string& out);
void SetSdpMid(TSdpMedia& media, const std::string& mid);
void AddSdpBundleMid(TSdpContent& content, const std::string& mid);
bool IsSdpPortZero(const TSdpMedia& media);
bool HasSdpInactive(const TSdpMedia& media);
int32_t InactiveStreams(TSdpMedia* media);
int32_t AddDefaultSdpStreams(TSdpSession* session);
