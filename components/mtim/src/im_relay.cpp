// The relay of the XMPP client's notifications: the dispatch of every id and
// the converters of the login state, friend presence, one-to-one messages,
// subscription requests, vCards, chat states, splashes, the two message
// acknowledgements and the friend-conference answer. The roster, file-share,
// configuration and meeting-notice converters are ImRelayRosterAndFiles'
// (im_relay_other.cpp), the chat-room converters ImRelayRooms'.
//
// Runs on the XMPP client's threads: everything built here lives on the
// call's stack; shared state is touched only under its semaphore (the
// sent-message cache, the presence cache), plus g_byCurState (atomic) and
// the data store (its own lock).

#include "im_relay.h"

#include <array>
#include <cstddef>
#include <cstdio>

#include "im_cache.h"
#include "im_scalars.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"

namespace im_relay_main {

constexpr uint32_t kRelayStateOpen = 3;
constexpr uint32_t kRelayStateClosed = 4;
constexpr size_t kRelayImageMax = 4096;   // bytes of a portrait carried on the bus
constexpr size_t kRelayImageField = 4100; // the image field of the client's card
constexpr size_t kRelayRoomIdMax = 256;
constexpr size_t kRelayRequestSkip = 32;  // first bytes of the conference request record


uint32_t RelayApp(void* hApp) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hApp)); }

std::string RelayBareJid(const TJidRecord& jid) { return ImJidText(jid, true); }
std::string RelayFullJid(const TJidRecord& jid) { return ImJidText(jid, false); }

mt::EmMtImTerminalType RelayTerminal(const TJidRecord& jid) {
  return static_cast<mt::EmMtImTerminalType>(ImGetTerminalType(jid.resource));
}
mt::EmMtOnlineState RelayPresence(int32_t show) {
  return static_cast<mt::EmMtOnlineState>(ImPresenceFromXmpp(show));
}

// ---------------------------------------------------------------- id 1

void RelayXmppState(uint32_t app, void* hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint32_t state = in.Num<uint32_t>();
  const uint32_t sub = in.Num<uint32_t>();
  MT_LOG_INFO(kImModule, "[OnXmppState] eState:%d, eSubCode:%d", static_cast<int>(state), static_cast<int>(sub));
  if (state == kRelayStateOpen) {
    MT_LOG_INFO(kImModule, "login successfully!, hApp = %p ", hApp);
    const mt::TU32 ok = ImU32(0);
    const mt::TU32 h = ImU32(app);
    // The login's own steps (its guard stopped, the session's timers) are
    // queued before the requester hears of the login: what it sends on the
    // answer (a logout) comes behind them.
    ImPostToSelf(MtMakeMsg(ev::Ev_MT_ImInnerLogin_Ntf));
    ImPostToDispatch(MtMakeMsg(ev::Ev_MT_ImLogin_Rsp, {&ok, &h}));
  } else if (state == kRelayStateClosed) {
    g_byCurState.store(2);
    mt::TBOOL32 available;
    available.set_value(false);
    (void)mtDscSetData("emHD_Rt_ImChatroomAvailable", &available);
    const mt::TU32 h = ImU32(app);
    const mt::TU32 code = ImU32(sub);
    ImPostToSelf(MtMakeMsg(ev::Ev_MT_ImInnerDisconnected_Ntf, {&h, &code}));
    MT_LOG_INFO(kImModule, "post ev_ImInnerDisconnectedNotify, hApp:%p.", hApp);
  }
}

// ---------------------------------------------------------------- id 6

void RelayFriendPresence(uint32_t app, const void* data, uint32_t len) {
  CImPayload in(data, len);
  TJidRecord jid = in.Jid();
  const int32_t show = in.Num<int32_t>();
  in.Skip(32);
  const uint32_t share = in.Num<uint32_t>();
  const uint32_t audio = in.Num<uint32_t>();
  const uint32_t video = in.Num<uint32_t>();
  const uint32_t call = in.Num<uint32_t>();
  const uint32_t self = in.Num<uint32_t>();
  const int32_t best = in.Num<int32_t>();
  const uint32_t first = in.Num<uint32_t>();
  const uint32_t anyAudio = in.Num<uint32_t>();
  const uint32_t anyVideo = in.Num<uint32_t>();
  in.Skip(4);
  const uint32_t valid = in.Num<uint32_t>();
  in.Skip(4);
  const uint32_t beforeMe = in.Num<uint32_t>();
  if (valid == 0) return;

  mt::TDeviceOnlineState status;
  status.set_devicetype(RelayTerminal(jid));
  status.set_no(RelayBareJid(jid));
  status.set_state(RelayPresence(show));
  status.set_maxstate(RelayPresence(best));
  status.set_self(self != 0);
  status.set_first(first != 0);
  status.set_fileshare(share != 0);
  status.set_audiocapability(audio != 0);
  status.set_videocapability(video != 0);
  status.set_gkconnected(call != 0);
  status.set_maxaudio(anyAudio != 0);
  status.set_maxvideo(anyVideo != 0);
  if (first != 0 && beforeMe != 0) status.set_loginbeforeme(true);

  bool full = false;
  ImLockMemberStatus();
  {
    mt::TDeviceOnlineStateCacheList& list = ImPresenceCacheUnlocked();
    mt::TDeviceOnlineStateCacheItem* found = nullptr;
    for (mt::TDeviceOnlineStateCacheItem& item : *list.mutable_array()) {
      if (item.app() == app && item.status().no() == status.no() &&
          item.status().devicetype() == status.devicetype()) {
        found = &item;
        break;
      }
    }
    if (found != nullptr) {
      const bool wasFirst = found->status().first();
      *found->mutable_status() = status;
      if (wasFirst) found->mutable_status()->set_first(true);
      found->set_app(app);
    } else {
      mt::TDeviceOnlineStateCacheItem* item = list.add_array();
      item->set_app(app);
      *item->mutable_status() = status;
    }
    list.set_array_count(static_cast<uint32_t>(list.array_size()));
    full = list.array_size() >= 10;
  }
  ImUnlockMemberStatus();
  // The batch goes out at ten items (the flush takes the semaphore itself and
  // checks the count again).
  if (full) ImFlushPresenceCache(10);
}

// ---------------------------------------------------------------- id 7

void RelayChatMessage(uint32_t app, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const TJidRecord sender = in.Jid();
  in.Skip(4);  // delayed flag
  const std::string msgId = in.Text(MAX_RAND_ID_LENGTH);
  // The client's record aligns the message to 8 bytes.
  in.Skip(offsetof(TP2PChatMessageInfo, msg) - offsetof(TP2PChatMessageInfo, szMessageId) - MAX_RAND_ID_LENGTH);
  const TChatMessage chat = in.Record<TChatMessage>();

  mt::TImP2PChatMessage out;
  out.set_mttype(RelayTerminal(sender));
  out.set_srcno(RelayBareJid(sender));
  mt::TImChatBuf* buf = out.mutable_messagebuf();
  buf->set_msglen(static_cast<uint32_t>(kImChatContentLen));
  buf->set_mgsbody(ImXmppMsgToChatContent(chat));
  out.set_msgid(msgId);
  const mt::TU32 security = ImU32(static_cast<uint32_t>(chat.dwSecurity));
  const mt::TU32 h = ImU32(app);
  ImPostToDispatch(MtMakeMsg(ev::Ev_MT_ImSendP2PMessage_Ntf, {&security, &h, &out}));
}

// ---------------------------------------------------------------- id 8

void RelaySubscribeRequest(uint32_t app, const void* data, uint32_t len) {
  // A fixed copy of one JID record; missing bytes count as zero.
  TJidRecord jid = {};
  if (data != nullptr && len <= kImMaxPayload) std::memcpy(&jid, data, std::min<size_t>(len, sizeof jid));
  jid.node[sizeof jid.node - 1] = jid.domain[sizeof jid.domain - 1] = jid.resource[sizeof jid.resource - 1] = '\0';
  mt::TImNO no;
  no.set_no(RelayFullJid(jid));
  const mt::TU32 h = ImU32(app);
  ImPostToDispatch(MtMakeMsg(ev::Ev_MT_ImQuerySubscribe_Ntf, {&h, &no}));
}

// ---------------------------------------------------------------- id 22

void RelayVCard(uint32_t app, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const TJidRecord owner = in.Jid();
  const std::string name = in.Text(sizeof(TVCard::szName));
  const uint32_t custom = in.Num<uint32_t>();
  const int32_t index = in.Num<int32_t>();
  in.Num<uint32_t>();  // image type
  const auto image = in.Record<std::array<char, kRelayImageField>>();
  const uint64_t imageLen = in.Num<uint64_t>();
  const uint32_t self = in.Num<uint32_t>();

  mt::TImSelfDefInfo info;
  info.set_nickname(name);
  info.set_pictureindex(static_cast<uint32_t>(index));
  info.set_customepic(custom != 0);
  mt::TImSelfDefPic pic;
  pic.set_custompicsize(static_cast<uint32_t>(imageLen));
  pic.set_custompicdata(std::string(image.data(), std::min<uint64_t>(imageLen, kRelayImageMax)));
  const mt::TU32 ok = ImU32(0);
  const mt::TU32 h = ImU32(app);
  // A card without an owner is the own one: the server answers the own
  // card's query without a sender.
  const bool own = self != 0 || (owner.node[0] == '\0' && owner.domain[0] == '\0');
  if (own) {
    ImPostToDispatch(MtMakeMsg(ev::Ev_MT_ImQuerySelfDefInfo_Rsp, {&ok, &h, &info, &pic}));
  } else {
    info.set_no(RelayFullJid(owner));
    ImPostToDispatch(MtMakeMsg(ev::Ev_MT_ImQueryUserSelfDefInfo_Rsp, {&ok, &h, &info, &pic}));
  }
}

// ---------------------------------------------------------------- id 54, 55

void RelayCharState(uint32_t app, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const TJidRecord jid = in.Jid();
  const uint32_t state = in.Num<uint32_t>();
  if (state > 2) return;
  mt::TImCharState out;
  out.set_peerno(RelayBareJid(jid));
  out.set_mttype(RelayTerminal(jid));
  out.set_charstate(static_cast<mt::EImCharState>(ImCharStateFromXmpp(state)));
  const mt::TU32 h = ImU32(app);
  ImPostToDispatch(MtMakeMsg(ev::Ev_MT_ImCharState_Ntf, {&h, &out}));
}

void RelaySplash(uint32_t app, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const TJidRecord jid = in.Jid();
  const TCustomBody body = in.Record<TCustomBody>();  // only when the payload holds all of it
  if (body.nType != 1) return;
  mt::TImSplash out;
  out.set_peerno(RelayBareJid(jid));
  out.set_mttype(RelayTerminal(jid));
  // The sender puts the splash type into parameter 1 (as our own send does).
  out.set_splashtype(static_cast<uint32_t>(body.nParam[1]));
  const mt::TU32 h = ImU32(app);
  ImPostToDispatch(MtMakeMsg(ev::Ev_MT_ImSendSplash_Ntf, {&h, &out}));
}

// ---------------------------------------------------------------- id 58, 59

// The code a sent message is answered with: 0 for a receipt; otherwise the
// client's error code, or kImErrNoReceipt when it gives none (no receipt or
// echo in time is a failure, never a success).
uint32_t RelayAckError(uint32_t result, CImPayload& in) {
  if (result == 1) return 0;
  const uint32_t error = in.Num<uint32_t>();
  return error != 0 ? error : static_cast<uint32_t>(kImErrNoReceipt);
}

void RelayP2PChatAck(const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t serial = in.Num<uint64_t>();
  const uint32_t result = in.Num<uint32_t>();
  const uint32_t error = RelayAckError(result, in);
  ImLockSentMsgCache();
  TImSentMsgCache& cache = ImSentMsgCacheUnlocked();
  mt::TCacheP2PMsg* place = nullptr;
  for (mt::TCacheP2PMsg& p : cache.atP2P) {
    if (p.used() && p.contextid() == static_cast<uint32_t>(serial)) {
      place = &p;
      break;
    }
  }
  if (place == nullptr) {
    MT_LOG_ERROR(kImModule, "[OnP2pChatAck] find cached p2p item  error ");
    ImUnlockSentMsgCache();
    return;
  }
  ImAnswerP2PPlace(*place, error);
  place->set_used(false);
  ImUnlockSentMsgCache();
}

void RelayGroupChatAck(const void* data, uint32_t len) {
  CImPayload in(data, len);
  in.Skip(8);  // room handle
  const uint64_t serial = in.Num<uint64_t>();
  const uint32_t result = in.Num<uint32_t>();
  in.Skip(2 * JID_PART_LEN);  // room node and domain
  const uint32_t error = RelayAckError(result, in);
  ImLockSentMsgCache();
  TImSentMsgCache& cache = ImSentMsgCacheUnlocked();
  mt::TCacheGroupChatMsg* place = nullptr;
  for (mt::TCacheGroupChatMsg& p : cache.atGroup) {
    if (p.used() && p.contextid() == static_cast<uint32_t>(serial)) {
      place = &p;
      break;
    }
  }
  if (place == nullptr) {
    ImUnlockSentMsgCache();
    return;
  }
  if (result != 1) {
    MT_LOG_ERROR(kImModule, "[CMtImMsgGroupHandler::OnGroupChatNtf]: Send Failed. dwErrorID[%d]",
                 static_cast<int>(error));
  }
  if (cache.dwGroupSending == place->contextid()) {
    // The send has not given its instant answer yet: it answers this echo.
    cache.bGroupEchoed = true;
    cache.dwGroupEchoError = error;
    ImUnlockSentMsgCache();
    return;
  }
  ImAnswerGroupPlace(*place, error);
  place->set_used(false);
  ImUnlockSentMsgCache();
}

// ---------------------------------------------------------------- id 60

void RelayFriendConference(uint32_t app, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const TJidRecord peer = in.Jid();
  const std::string node = in.Text(JID_PART_LEN);
  const std::string domain = in.Text(JID_PART_LEN);
  const std::string name = in.Text(ROOM_NAME_LEN);
  in.Skip(kRelayRequestSkip);
  TImRoute route = in.Record<TImRoute>();
  for (auto& slot : route.aszSlot) slot[sizeof slot - 1] = '\0';
  if (route.wCount > 5) route.wCount = 5;  // never more slots than the record has

  mt::TFriendConferenceInfo info;
  info.set_peertype(RelayTerminal(peer));
  info.set_confe164(node);
  std::string roomId = node + "@" + domain;
  if (roomId.size() > kRelayRoomIdMax) roomId.resize(kRelayRoomIdMax);
  info.set_roomid(roomId);
  info.set_chatname(name);
  info.set_peerid(RelayBareJid(peer));
  CMtMsg msg = MtMakeMsg(ev::Ev_MT_ImGetFriendConference_Rsp);
  msg.AddBody(ImU32(0));
  msg.AddBody(ImU32(app));
  msg.AddBody(info);
  ImRestoreRoute(msg, route);
  ImPostToDispatch(msg);
}

// ---------------------------------------------------------------- dispatch

enum class ERelayTo { kNone, kOwn, kRoster, kRooms };

ERelayTo RelayTarget(uint32_t id) {
  switch (id) {
    case ON_XMPP_STATE:
    case ON_FRIEND_PRESENCE:
    case ON_CHAT_MESSAGE:
    case ON_SUBSCRIBE_REQUEST:
    case ON_VCARD:
    case ON_CHAR_STATE:
    case ON_SPLASH:
    case ON_P2P_CHAT_ACK:
    case ON_GROUPCHAT_ACK:
    case ON_FRIEND_CONFERENCE:
      return ERelayTo::kOwn;
    case 16: case 17: case 18: case 19: case 20: case 21:  // file share
    case 23: case 24: case 25:                             // groups
    case 27: case 28: case 29: case 30:                    // members
    case 35: case 40: case 41: case 43: case 56: case 57: case 62: case 63: case 65:
      return ERelayTo::kRoster;
    case 9: case 10: case 11: case 12: case 14: case 15:
    case 36: case 37: case 38: case 39: case 42:
    case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 52: case 53:
      return ERelayTo::kRooms;
    default:  // 2-5, 13, 26, 31-34, 61, 64 and anything outside 1-65
      return ERelayTo::kNone;
  }
}

void RelayDispatch(uint32_t id, void* hApp, const void* data, uint32_t len) {
  const uint32_t app = RelayApp(hApp);
  switch (RelayTarget(id)) {
    case ERelayTo::kNone:
      return;
    case ERelayTo::kRoster:
      ImRelayRosterAndFiles(id, app, data, len);
      return;
    case ERelayTo::kRooms:
      ImRelayRooms(id, app, data, len);
      return;
    case ERelayTo::kOwn:
      break;
  }
  switch (id) {
    case ON_XMPP_STATE:
      RelayXmppState(app, hApp, data, len);
      break;
    case ON_FRIEND_PRESENCE:
      MT_LOG_DEBUG(kImModule, "[LibJingleEx::ON_FRIEND_PRESENCE] ... ");
      RelayFriendPresence(app, data, len);
      break;
    case ON_CHAT_MESSAGE:
      RelayChatMessage(app, data, len);
      break;
    case ON_SUBSCRIBE_REQUEST:
      RelaySubscribeRequest(app, data, len);
      break;
    case ON_VCARD:
      RelayVCard(app, data, len);
      break;
    case ON_CHAR_STATE:
      RelayCharState(app, data, len);
      break;
    case ON_SPLASH:
      RelaySplash(app, data, len);
      break;
    case ON_P2P_CHAT_ACK:
      RelayP2PChatAck(data, len);
      break;
    case ON_GROUPCHAT_ACK:
      RelayGroupChatAck(data, len);
      break;
    case ON_FRIEND_CONFERENCE:
      RelayFriendConference(app, data, len);
      break;
    default:
      break;
  }
}

}  // namespace im_relay_main

void OnXmppNotify(uint32_t id, void* hApp, uint64_t /*context*/, const void* data, uint32_t len) {
  im_relay_main::RelayDispatch(id, hApp, data, len);
}
