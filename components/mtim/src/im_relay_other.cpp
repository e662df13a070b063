// The relay's converters of the contact list (groups and members), the file
// transfers (online and offline), the custom configuration, the platform's
// meeting notices and the plain notices. They run on the XMPP client's
// threads, keep nothing between calls and post through ImPostToDispatch; the
// file-share steps are im's own business and go to im's instance only
// (ImPostToSelf), where the file-share handler takes them.

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "im_common.h"
#include "im_relay.h"
#include "im_scalars.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "xmpp/libjingleex.h"

namespace {

// Text of a JID as the bus records carry it: whole (a JID record holds at
// most 3 x 63 characters, so 257 leaves nothing out).
// Buffers of the texts that end a payload (with their terminator).
constexpr size_t kRelayOtherPathBuf = 1025;
// CImPayload::Rest keeps one byte less than the size it is given, so a name holds at most 255
// bytes and a path at most 1024.
constexpr size_t kRelayOtherNameBuf = 256;

// The manifest of a transfer as the client lays it out (304 bytes).
struct TRelayOtherManifest {
  // RelayOtherFileType turns this into the bus numbering, which orders the three kinds
  // differently.
  uint32_t dwKind = 0;  // 0 file, 1 image, 2 folder
  std::string strName;
  // Kept in the full 64 bits so that RelayOtherSizeFits can judge the size before RelayOtherOffer
  // narrows it.
  uint64_t qwSize = 0;
};

// Reads one manifest and leaves the cursor just behind it, so that the caller can go on with the
// next field. When the payload is too short for a manifest, the defaults come back: kind 0, no
// name, size 0.
TRelayOtherManifest RelayOtherReadManifest(CImPayload& in) {
  TRelayOtherManifest m;
  // The whole record is checked at once, so a manifest is either read completely or left at its
  // defaults, never half filled. The Skip cannot fit here and therefore moves the cursor to the
  // end, which makes any later field read as zero.
  if (!in.Has(sizeof(TFileShareManifest))) {
    in.Skip(sizeof(TFileShareManifest));
    return m;
  }
  m.dwKind = in.Num<uint32_t>();
  m.strName = in.Text(256);
  // These 4 bytes align the 64-bit size: 4 + 256 + 4 puts it at offset 264, a multiple of 8. With
  // the 8 bytes of the size and the 32 skipped below, the reads add up to the 304 bytes of the
  // record.
  in.Skip(4);
  m.qwSize = in.Num<uint64_t>();
  in.Skip(8 + 8 + 8 + 4 + 4);  // width, height, entry count, overwrite flag, padding
  return m;
}

// A folder (2) gives 0 and a file (0) gives 1. Everything else gives 2, an image as well as a kind
// that is not known here.
uint32_t RelayOtherFileType(uint32_t kind) {
  if (kind == 2) return 0;
  if (kind == 0) return 1;
  return 2;
}

// Maps the client's codes 1 to 5 to the bus codes. The last two are not in sequence: 4 gives 1016
// and 5 gives 1015. Any other code passes through unchanged, including the 0 read from a payload
// that is too short.
uint32_t RelayOtherFailureCode(uint32_t code) {
  switch (code) {
    case 1: return 1011;
    case 2: return 1012;
    case 3: return 1013;
    case 4: return 1016;
    case 5: return 1015;
    default: return code;
  }
}

// The offer record carries its size in 32 bits: a size beyond them (an
// unknown one among them) does not fit, and wrapped it would read as a
// small file.
bool RelayOtherSizeFits(const TRelayOtherManifest& m) { return m.qwSize <= UINT32_MAX; }

// The caller must have checked RelayOtherSizeFits(m) first, since the size is narrowed here
// without a test. `sender` is true for the user's own offer and false for a received one.
mt::TImFileShareOfferInfo RelayOtherOffer(const TJidRecord& peer, const TRelayOtherManifest& m, bool sender) {
  mt::TImFileShareOfferInfo offer;
  offer.set_peerno(ImJidText(peer, true));
  offer.set_filetype(RelayOtherFileType(m.dwKind));
  offer.set_filename(m.strName);
  offer.set_filesize(static_cast<uint32_t>(m.qwSize));  // checked by RelayOtherSizeFits
  offer.set_sender(sender);
  return offer;
}

// The largest 64-bit number has 20 digits, so with its terminator it needs 21 of the 24 bytes and
// is never cut.
std::string RelayOtherNumText(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%" PRIu64, v);
  return buf;
}

// A file-share step for the file-share handler: [TU32 step, TU32 hApp, TU64
// session, extra] to im's own instance.
void RelayOtherPostFileStep(const char* name, uint32_t step, uint32_t hApp, uint64_t session,
                            const google::protobuf::Message* extra) {
  // The receiver tells the steps apart by number: 0 offer, 1 start, 2 complete, 3 cancel, 4
  // failure, 5 progress. The type of the fourth body depends on the step, and step 1 has no fourth
  // body at all, so the order of the bodies must stay as it is.
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(ImU32(step));
  msg.AddBody(ImU32(hApp));
  msg.AddBody(ImU64(session));
  if (extra != nullptr) msg.AddBody(*extra);
  (void)ImPostToSelf(msg);
}

// The guarded copy: a null, empty (or over-long) payload prints the line and
// leaves the record zero; otherwise at most the record's size is copied.
void RelayOtherGuardedCopy(void* dst, uint32_t dstSize, const void* data, uint32_t len, int line) {
  // Clearing first means that the early return and a short payload both leave defined contents, so
  // callers can use the record without checking for success.
  std::memset(dst, 0, dstSize);
  if (data == nullptr || len == 0 || len > kImMaxPayload) {
    // `line` is the caller's __LINE__, so the printed position names the converter that got the
    // bad payload and not this helper.
    mtUtilsPrint("SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(dst)), static_cast<int>(dstSize),
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)), static_cast<int>(len), __FILE__, line);
    return;
  }
  // A short payload fills only the start of the record and the rest stays zero; a longer one is
  // cut at the record's size.
  std::memcpy(dst, data, len < dstSize ? len : dstSize);
}

// The fixed copy: `size` bytes when the payload is there, missing ones zero.
void RelayOtherFixedCopy(void* dst, uint32_t size, const void* data, uint32_t len) {
  // Unlike the guarded copy, this one prints nothing. A length of 0 needs no test of its own,
  // because the copy then moves no bytes and the record stays zero.
  std::memset(dst, 0, size);
  if (data == nullptr || len > kImMaxPayload) return;
  std::memcpy(dst, data, len < size ? len : size);
}

// The length is bounded by the field's width, so a field filled to its last byte without a
// terminator is still read within its bounds.
std::string RelayOtherFieldText(const char* p, size_t width) { return std::string(p, strnlen(p, width)); }

// ---------------------------------------------------------------- file shares

void RelayOtherFileOffer(uint32_t hApp, const void* data, uint32_t len) {
  // The reads must follow the payload's order: session, peer, manifest, sender flag. A payload
  // that ends inside the manifest gives size 0 and sender 0, so it counts as a small received
  // offer.
  CImPayload in(data, len);
  const uint64_t session = in.Num<uint64_t>();
  const TJidRecord peer = in.Jid();
  const TRelayOtherManifest m = RelayOtherReadManifest(in);
  const uint32_t sender = in.Num<uint32_t>();
  MT_LOG_INFO(kImModule, "[mtimonxmpphandler OnFileOffer] received FILE_OFFER, hSession: %lu ",
              static_cast<unsigned long>(session));
  // This has to come before the offer is built: 4294967296, one above the limit, would be narrowed
  // to 0 there.
  if (!RelayOtherSizeFits(m)) {
    // Refused here, before anyone reads it: a received offer is declined
    // (as the user declines one), an own one withdrawn.
    MT_LOG_WARN(kImModule, "[mtimonxmpphandler OnFileOffer] hSession: %lu, size %" PRIu64 " does not fit, refused",
                static_cast<unsigned long>(session), m.qwSize);
    // The session number is the client's own session handle carried in 64 bits, so it is turned
    // back into a pointer for the calls into the client.
    void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(session));
    if (sender == 0) {
      (void)LibJingleEx::DeclineSession(handle);
    } else {
      (void)LibJingleEx::CancelSession(handle, 0);
    }
    // Nothing is posted on this path, so the file-share handler never gets step 0 for a refused
    // session.
    return;
  }
  const mt::TImFileShareOfferInfo offer = RelayOtherOffer(peer, m, sender != 0);
  RelayOtherPostFileStep(ev::Ev_MT_ImHandleFileShare_Ntf, 0, hApp, session, &offer);
}

// Takes the single field straight from the payload instead of copying the payload into a
// CImPayload. A null, over-long or less than 8 byte payload leaves the session 0, and the step is
// posted all the same.
void RelayOtherFileStart(uint32_t hApp, const void* data, uint32_t len) {
  uint64_t session = 0;
  if (data != nullptr && len >= sizeof session && len <= kImMaxPayload) std::memcpy(&session, data, sizeof session);
  MT_LOG_INFO(kImModule, "[mtimonxmpphandler OnFileStart] received FILE_TRANSFER, hSession: %lu ",
              static_cast<unsigned long>(session));
  RelayOtherPostFileStep(ev::Ev_MT_ImHandleFileShare_Ntf, 1, hApp, session, nullptr);
}

// Serves both the end of an online transfer and the closing of an offline file, whose payloads are
// alike: a session, then the path as the rest.
void RelayOtherFileComplete(uint32_t hApp, const void* data, uint32_t len, bool offline) {
  CImPayload in(data, len);
  const uint64_t session = in.Num<uint64_t>();
  const std::string path = in.Rest(kRelayOtherPathBuf);
  if (offline) {
    MT_LOG_INFO(kImModule, "[mtimonxmpphandler::OnP2POfflineFileClose] szCompletePath = %s ", path.c_str());
  } else {
    MT_LOG_INFO(kImModule, "[mtimonxmpphandler OnFileComplete] received FILE_COMPLETE, hSession: %lu, szCompletePath = %s ",
                static_cast<unsigned long>(session), path.c_str());
  }
  const mt::TString body = ImString(path);
  // Both cases carry step 2 and a path, so only the message name tells the receiver which kind of
  // transfer ended.
  RelayOtherPostFileStep(offline ? ev::Ev_MT_ImHandleOfflineFileShare_Ntf : ev::Ev_MT_ImHandleFileShare_Ntf, 2, hApp,
                         session, &body);
}

void RelayOtherFileCancel(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t session = in.Num<uint64_t>();
  const uint32_t local = in.Num<uint32_t>();
  MT_LOG_INFO(kImModule, "[mtimonxmpphandler OnFileCancel] received FILE_CANCEL, hSession: %lu, bLocal: %d ",
              static_cast<unsigned long>(session), static_cast<int>(local));
  // The flag takes 32 bits in the payload, and any value but 0 counts as a local cancel.
  const mt::TBOOL32 body = ImBool(local != 0);
  RelayOtherPostFileStep(ev::Ev_MT_ImHandleFileShare_Ntf, 3, hApp, session, &body);
}

void RelayOtherFileFailure(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t session = in.Num<uint64_t>();
  // The code is translated before it is logged, so the log shows the bus code: a 3 from the client
  // appears as 1013.
  const uint32_t code = RelayOtherFailureCode(in.Num<uint32_t>());
  MT_LOG_INFO(kImModule, "[mtimonxmpphandler OnFileFailure] received FILE_FAILURE, hSession: %lu, nError: %d ",
              static_cast<unsigned long>(session), static_cast<int>(code));
  const mt::TU32 body = ImU32(code);
  RelayOtherPostFileStep(ev::Ev_MT_ImHandleFileShare_Ntf, 4, hApp, session, &body);
}

void RelayOtherFileProgress(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t session = in.Num<uint64_t>();
  mt::TImFileShareProgress progress;
  progress.set_percent(in.Num<uint32_t>());
  // Both numbers are 64 bits wide in the payload and 32 on the bus. They must be read at their
  // full width, or the file name behind them would start at the wrong byte.
  progress.set_transfersize(static_cast<uint32_t>(in.Num<uint64_t>()));
  progress.set_trasferrate(static_cast<uint32_t>(in.Num<uint64_t>()));
  progress.set_curfilename(in.Rest(kRelayOtherNameBuf));
  RelayOtherPostFileStep(ev::Ev_MT_ImHandleFileShare_Ntf, 5, hApp, session, &progress);
}

void RelayOtherOfflineFileOpen(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const TJidRecord peer = in.Jid();
  const TRelayOtherManifest m = RelayOtherReadManifest(in);
  // This payload has no session handle, so an offer whose size does not fit cannot be declined as
  // in RelayOtherFileOffer; it is logged and dropped.
  if (!RelayOtherSizeFits(m)) {
    MT_LOG_WARN(kImModule, "[mtimonxmpphandler OnP2POfflineFileOpen] size %" PRIu64 " does not fit, dropped", m.qwSize);
    return;
  }
  // An offline file counts as received here, so the sender flag is fixed to false and not read
  // from the payload.
  const mt::TImFileShareOfferInfo offer = RelayOtherOffer(peer, m, false);
  ImPostWithU32(ev::Ev_MT_ImP2POfflineFileOpen_Ntf, hApp, &offer);
}

void RelayOtherOfflineFileOverflow(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t session = in.Num<uint64_t>();
  const TJidRecord jid = in.Jid();
  const std::string text = in.Rest(kRelayOtherNameBuf);
  MT_LOG_INFO(kImModule, "[mtimonxmpphandler OnNotifyOfflineFileMsgOverflow] hSession: %lu ",
              static_cast<unsigned long>(session));
  // The bodies go out in the order hApp, JID, text, session. The session comes last and keeps only
  // its low 32 bits, unlike the file steps, which carry it in 64.
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Inner_ImNotifyOfflineFileMsgOverflow_Ntf);
  msg.AddBody(ImU32(hApp));
  msg.AddBody(ImString(ImJidText(jid, false)));
  msg.AddBody(ImString(text));
  msg.AddBody(ImU32(static_cast<uint32_t>(session)));
  (void)ImPostToSelf(msg);
}

// ---------------------------------------------------------------- roster

void RelayOtherGroup(uint32_t id, uint32_t hApp, const void* data, uint32_t len) {
  TDmsGroup group;
  RelayOtherGuardedCopy(&group, sizeof group, data, len, __LINE__);
  mt::TImGroupInfo info;
  // Group and member numbers travel on the bus as decimal text, so group 17 becomes "17" and a
  // missing one "0".
  info.set_groupsn(RelayOtherNumText(group.dwGroupId));
  info.set_groupname(RelayOtherFieldText(group.szName, sizeof group.szName));
  info.set_parentgroupsn(RelayOtherNumText(group.dwParentId));
  // Both ids share one payload layout and differ only in the message name. Any id but
  // ON_GROUP_ADDED is taken as a change, which holds because the dispatcher sends just the two
  // here.
  ImPostWithU32(id == ON_GROUP_ADDED ? ev::Ev_MT_ImGroupAdd_Ntf : ev::Ev_MT_ImGroupModify_Ntf, hApp, &info);
}

void RelayOtherGroupDeleted(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint32_t group = in.Num<uint32_t>();
  const uint32_t flag = in.Num<uint32_t>();
  mt::TImSn sn;
  sn.set_sn(RelayOtherNumText(group));
  // Read from the second 32-bit field; a payload with only the group number gives false.
  const mt::TBOOL32 b = ImBool(flag != 0);
  ImPostWithU32(ev::Ev_MT_ImGroupDel_Ntf, hApp, &sn, &b);
}

mt::TImMemberInfo RelayOtherMemberInfo(const TDmsMember& m) {
  mt::TImMemberInfo info;
  info.set_membersn(RelayOtherNumText(m.dwSerial));
  info.set_groupsn(RelayOtherNumText(m.dwGroupId));
  info.set_memberno(RelayOtherFieldText(m.szJid, sizeof m.szJid));
  // This field is declared as bytes but holds text, hence the cast; it ends at its first NUL or at
  // the field's width.
  info.set_markname(RelayOtherFieldText(reinterpret_cast<const char*>(m.abyInfo), sizeof m.abyInfo));
  info.set_membertype(static_cast<mt::EmMtMemberType>(ImMemberTypeFromXmpp(static_cast<int32_t>(m.dwType))));
  return info;
}

void RelayOtherMember(uint32_t id, uint32_t hApp, const void* data, uint32_t len) {
  TDmsMember member;
  RelayOtherGuardedCopy(&member, sizeof member, data, len, __LINE__);
  const mt::TImMemberInfo info = RelayOtherMemberInfo(member);
  const char* name = id == ON_MEMBER_ADDED ? ev::Ev_MT_ImMemberAdd_Ntf : ev::Ev_MT_ImMemberModify_Ntf;
  // The last field of this line is the name chosen above, which is what tells an added member from
  // a modified one in the log.
  MT_LOG_DEBUG(kImModule, "[OnXmppMessage: OnNotifyAddMember]:  Ev_MT_ImMemberAdd_Ntf -> Jid = %s, Name = %s, event:%s ",
               info.memberno().c_str(), info.markname().c_str(), name);
  ImPostWithU32(name, hApp, &info);
}

void RelayOtherMemberDeleted(uint32_t hApp, const void* data, uint32_t len) {
  uint32_t member = 0;
  // The payload is just the member's number, copied with the same guard as the records; an empty
  // one prints the guard's line and gives "0".
  RelayOtherGuardedCopy(&member, sizeof member, data, len, __LINE__);
  mt::TImSn sn;
  sn.set_sn(RelayOtherNumText(member));
  ImPostWithU32(ev::Ev_MT_ImMemberDel_Ntf, hApp, &sn);
}

void RelayOtherMemberMoved(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t previous = in.Num<uint64_t>();
  // The old group stands in front of the record as 64 bits, while the new one is the record's own
  // dwGroupId. Record takes all or nothing, so a truncated member gives "0" for both the new group
  // and the member.
  const TDmsMember member = in.Record<TDmsMember>();
  mt::TImMoveMember move;
  move.set_oldgroupsn(RelayOtherNumText(previous));
  move.set_newgroupsn(RelayOtherNumText(member.dwGroupId));
  move.set_membersn(RelayOtherNumText(member.dwSerial));
  ImPostWithU32(ev::Ev_MT_ImMemberMove_Ntf, hApp, &move);
}

// ---------------------------------------------------------------- meeting notices

// The platform's notice as the client hands it over (2120 bytes).
struct TRelayOtherMeetingNotice {
  // The key at index i belongs to the value at index i, though the values come first and the count
  // lies between the two arrays.
  char szType[64];
  char aszValues[16][64];
  // Taken as the client sent it, so it may exceed the 16 slots; RelayOtherNoticeParam limits it.
  uint64_t qwCount;
  char aszKeys[16][64];
};
// The notice is copied byte for byte, so the layout must hold: 64 + 1024 + 8 + 1024 bytes, with
// the count at offset 1088 and no padding.
static_assert(sizeof(TRelayOtherMeetingNotice) == 2120);

// 27 slots; the index of a type gives EmRestMeetingNotifyType 102 + index.
constexpr const char* kRelayOtherMeetingTypes[27] = {
    "CREATE_MEETING", "UPDATE_MEETING",   "DELETE_MEETING",     "CREATE_REGULAR",
    "UPDATE_REGULAR", "DELETE_REGULAR",   "UPDATE_MEETING_CANCEL_PERSON", "AHEAD_OF_MEETING",
    "CANCEL_ROOM",    "DEADLINE_CHANGED", "USER_FEEDBACKED",    "FORBIDDEN_ROOM",
    "DELETE_ROOM",    "START_TIME_ACHIEVE", "NORMAL_START",     "START_MEETING_REMIND",
    "START_BEFORE_MEETING", "PARTICIPATE_MEETING_REMIND", "", "", "", "", "", "", "", "", ""};

// The value of the first of the notice's first `count` keys equal to key.
std::string RelayOtherNoticeParam(const TRelayOtherMeetingNotice& n, const char* key) {
  // The limit keeps the loop inside the arrays: a count of 20 looks at 16 keys.
  const uint64_t count = n.qwCount < 16 ? n.qwCount : 16;
  for (uint64_t i = 0; i < count; ++i)
    if (RelayOtherFieldText(n.aszKeys[i], 64) == key) return RelayOtherFieldText(n.aszValues[i], 64);
  // A missing key gives the same empty text as a key with an empty value, and callers do not tell
  // them apart.
  return {};
}

// Reads the leading digits only: "12abc" gives 12, while an empty text or "abc" gives 0.
uint32_t RelayOtherNoticeNumber(const std::string& text) {
  unsigned value = 0;
  return std::sscanf(text.c_str(), "%u", &value) == 1 ? value : 0;
}

void RelayOtherMeetingNotice(uint32_t hApp, const void* data, uint32_t len) {
  TRelayOtherMeetingNotice notice;
  RelayOtherFixedCopy(&notice, sizeof notice, data, len);
  const std::string type = RelayOtherFieldText(notice.szType, sizeof notice.szType);
  int slot = -1;
  // The position in the table is the result, so entries must not be reordered: "CANCEL_ROOM"
  // stands at index 8 and gives type 110.
  for (int i = 0; i < 27 && slot < 0; ++i)
    if (type == kRelayOtherMeetingTypes[i]) slot = i;
  // A type that is not in the table ends here without a log line or a post.
  if (slot < 0) return;
  mt::TMeetingNotify notify;
  notify.set_notifytype(static_cast<mt::EmRestMeetingNotifyType>(102 + slot));
  std::string niid = RelayOtherNoticeParam(notice, "niId");
  if (niid.size() > 256) niid.resize(256);
  notify.set_niid(niid);
  // Both numbers arrive as text; a missing key makes the field 0, and the notice is still posted.
  notify.set_notifyid(RelayOtherNoticeNumber(RelayOtherNoticeParam(notice, "notifyId")));
  notify.set_num(RelayOtherNoticeNumber(RelayOtherNoticeParam(notice, "num")));
  ImPostWithU32(ev::Ev_MT_RestMeeting_Ntf, hApp, &notify);
}

// ---------------------------------------------------------------- configuration, plain notices

void RelayOtherOfflineMsgOverflow(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const TJidRecord jid = in.Jid();
  const uint64_t number = in.Num<uint64_t>();
  const mt::TString text = ImString(ImJidText(jid, false));
  const mt::TU32 n = ImU32(static_cast<uint32_t>(number));
  ImPostWithU32(ev::Ev_MT_ImNotifyOfflineMsgOverflow_Ntf, hApp, &text, &n);
}

void RelayOtherConfigItemChange(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  mt::TImCustomCfgItem item;
  // Key and value are taken together or not at all: with fewer than 4128 bytes the item goes out
  // with neither field set.
  if (in.Has(32 + 4096)) {
    item.set_key(in.Text(32));
    item.set_value(in.Text(4096));
  }
  ImPostWithU32(ev::Ev_MT_ImConfigItemChange_Ntf, hApp, &item);
}

}  // namespace

// Each converter runs to its end inside this call and copies what it needs, so the payload only
// has to stay valid until the return. An id without a case is ignored.
void ImRelayRosterAndFiles(uint32_t id, uint32_t hApp, const void* data, uint32_t len) {
  switch (id) {
    case ON_FILE_OFFER: RelayOtherFileOffer(hApp, data, len); break;
    case ON_FILE_TRANSFER: RelayOtherFileStart(hApp, data, len); break;
    case ON_FILE_COMPLETE: RelayOtherFileComplete(hApp, data, len, false); break;
    case ON_FILE_CANCEL: RelayOtherFileCancel(hApp, data, len); break;
    case ON_FILE_FAILURE: RelayOtherFileFailure(hApp, data, len); break;
    case ON_FILE_PROGRESS: RelayOtherFileProgress(hApp, data, len); break;
    case ON_GROUP_ADDED:
    case ON_GROUP_MODIFIED: RelayOtherGroup(id, hApp, data, len); break;
    case ON_GROUP_DELETED: RelayOtherGroupDeleted(hApp, data, len); break;
    case ON_MEMBER_ADDED:
    case ON_MEMBER_MODIFIED: RelayOtherMember(id, hApp, data, len); break;
    case ON_MEMBER_DELETED: RelayOtherMemberDeleted(hApp, data, len); break;
    case ON_MEMBER_MOVED: RelayOtherMemberMoved(hApp, data, len); break;
    case ON_MEETING_NOTIFY: RelayOtherMeetingNotice(hApp, data, len); break;
    // This id, like the security and configuration-ready ones below, is a bare signal: its payload
    // is not looked at and only hApp is sent on.
    case ON_MEMBERS_DATA_READY: ImPostWithU32(ev::Ev_MT_ImMembersDataReady_Ntf, hApp); break;
    case ON_SECURITY_NOTIFY: ImPostWithU32(ev::Ev_MT_ImNotifySecurity_Ntf, hApp); break;
    case ON_OFFLINE_MSG_OVERFLOW: RelayOtherOfflineMsgOverflow(hApp, data, len); break;
    case ON_CONFIG_DATA_READY: ImPostWithU32(ev::Ev_MT_ImConfigDataReady_Ntf, hApp); break;
    case ON_CONFIG_ITEM_CHANGE: RelayOtherConfigItemChange(hApp, data, len); break;
    case ON_OFFLINE_FILE_MSG_OVERFLOW: RelayOtherOfflineFileOverflow(hApp, data, len); break;
    case ON_P2P_OFFLINE_FILE_OPEN: RelayOtherOfflineFileOpen(hApp, data, len); break;
    // Shares the converter of ON_FILE_COMPLETE; the last argument switches it to the offline
    // message.
    case ON_P2P_OFFLINE_FILE_CLOSE: RelayOtherFileComplete(hApp, data, len, true); break;
    default: break;
  }
}
