// The worker's presence table: every presence received updates the
// contact's resource entry and is reported with ON_FRIEND_PRESENCE.

#include <cstring>

#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"

namespace xmppApp_presence_cpp {

// dnd ranks above online; every other value ranks as itself.
int32_t Rank(int32_t presence) {
  if (presence == PRESENCE_DND) return PRESENCE_ONLINE;
  if (presence == PRESENCE_ONLINE) return PRESENCE_DND;
  return presence;
}

void CopyPart(const std::string& text, char* dest) {
  std::memset(dest, 0, JID_PART_LEN);
  std::strncpy(dest, text.c_str(), JID_PART_LEN - 1);
}

}  // namespace xmppApp_presence_cpp

void CXmppApp::OnStatusUpdate(const buzz::Status& status, int kind) {
  using namespace xmppApp_presence_cpp;
  TFriendPresenceInfo info = {};
  CopyPart(status.jid.node(), info.jid.node);
  CopyPart(status.jid.domain(), info.jid.domain);
  CopyPart(status.jid.resource(), info.jid.resource);
  const int32_t presence = status.show;
  info.nPresence = presence;
  std::strncpy(info.szStatus, status.status.c_str(), sizeof info.szStatus - 1);
  const uint32_t delayed = status.sent_time_present ? 1 : 0;
  const uint32_t from_room = status.from_room ? 1 : 0;
  const uint32_t caps[6] = {status.share_v1, status.audio, status.video, status.call, status.share_v2, status.utf8};

  std::vector<std::string> requesters;
  bool own_account = false;
  bool is_new = false;
  bool changed = false;
  {
    JAutoLock lock;
    TJidRecord bare = info.jid;
    std::memset(bare.resource, 0, sizeof bare.resource);
    TMemberGroup* group = g_cJingleData.FindOrAddMemberGroup(bare);
    if (group == nullptr) return;
    auto it = group->resources.begin();
    for (; it != group->resources.end(); ++it) {
      if (std::strncmp((*it)->szResource, info.jid.resource, JID_PART_LEN) == 0) break;
    }
    TResourceEntry* stored = nullptr;  // the entry whose flags the report carries
    if (it != group->resources.end()) {
      TResourceEntry* entry = *it;
      if (kind != 1) entry->bUnsubscribed = 0;
      if (kind == 2) entry->bTempSubscribed = 1;
      if (kind == 0) entry->bTempSubscribed = 0;
      const uint32_t room_before = entry->bRoom;
      // A resource first seen in a room hears only the room (or a delayed
      // presence) from then on.
      if (room_before != 0 && from_room == 0 && delayed == 0) return;
      if (room_before == 0 && from_room != 0) entry->bRoom = 1;
      if (presence != PRESENCE_NONE) {
        if (status.no_caps) {
          changed = entry->nPresence != presence;
          entry->nPresence = presence;
        } else {
          uint32_t* flags[6] = {&entry->bShareV1, &entry->bAudio,   &entry->bVideo,
                                &entry->bCall,    &entry->bShareV2, &entry->bUtf8};
          changed = entry->nPresence != presence;
          for (int i = 0; i < 6; ++i) {
            if (*flags[i] != caps[i]) changed = true;
            *flags[i] = caps[i];
          }
          entry->nPresence = presence;
        }
        entry->dwTick = JGetTickCount();
        entry->dwVersion = StrToIp(status.version.c_str());
        stored = entry;
      } else {
        bool remove;
        if (entry->bTempSubscribed != 0) {
          remove = kind == 2;
        } else {
          remove = !(room_before != 0 && from_room == 0);
        }
        if (remove) {
          pump_->OnFriendOffline(info.jid);
          delete entry;
          group->resources.erase(it);
          changed = true;
        }
      }
    } else if (presence != PRESENCE_NONE) {
      auto* entry = new TResourceEntry();
      CopyPart(status.jid.resource(), entry->szResource);
      entry->nPresence = presence;
      if (!status.no_caps) {
        entry->bShareV1 = caps[0];
        entry->bAudio = caps[1];
        entry->bVideo = caps[2];
        entry->bCall = caps[3];
        entry->bShareV2 = caps[4];
        entry->bUtf8 = caps[5];
      }
      entry->bRoom = from_room;
      entry->dwTick = JGetTickCount();
      entry->dwVersion = StrToIp(status.version.c_str());
      if (kind == 2) entry->bTempSubscribed = 1;
      if (kind == 1) entry->bUnsubscribed = 1;
      group->resources.push_back(entry);
      stored = entry;
      is_new = true;
      changed = true;
    }
    if (stored != nullptr) {
      info.bShare = stored->bShareV1;
      info.bAudio = stored->bAudio;
      info.bVideo = stored->bVideo;
      info.bCall = stored->bCall;
    }
    int32_t best = PRESENCE_NONE;
    uint32_t any_audio = 0;
    uint32_t any_video = 0;
    for (const TResourceEntry* entry : group->resources) {
      if (Rank(entry->nPresence) > Rank(best)) best = entry->nPresence;
      if (entry->bCall != 0 && entry->bAudio != 0) any_audio = 1;
      if (entry->bCall != 0 && entry->bVideo != 0) any_video = 1;
    }
    info.nBestPresence = best;
    info.bAnyAudio = any_audio;
    info.bAnyVideo = any_video;

    const TJidRecord self = g_cJingleData.GetSelfJid();
    if (std::strncmp(self.node, info.jid.node, JID_PART_LEN) == 0 &&
        std::strncmp(self.domain, info.jid.domain, JID_PART_LEN) == 0) {
      // The echo of the own presence is not reported.
      if (std::strncmp(self.resource, info.jid.resource, JID_PART_LEN) == 0) return;
      if (is_new) {
        for (const TPeerEntry& peer : g_cJingleData.m_vStatusRequesters) {
          char text[256] = {};
          FormatJid(&peer.jid, text, sizeof text);
          requesters.push_back(text);
        }
      }
      own_account = true;
    }
  }
  if (!requesters.empty()) {
    TJidRecord self = g_cJingleData.GetSelfJid();
    std::memset(self.resource, 0, sizeof self.resource);
    char to[256] = {};
    FormatJid(&self, to, sizeof to);
    for (const std::string& requester : requesters) SendHeadlineOperation(to, "get status", requester.c_str(), false);
  }
  if (kind == 1 || g_pfnOnMessage == nullptr) return;
  info.bSelf = own_account ? 1 : 0;
  info.bNew = is_new ? 1 : 0;
  info.bFromRoom = from_room;
  info.bChanged = changed ? 1 : 0;
  info.bDelayed = delayed;
  info.bDelayedNew = is_new ? delayed : 0;
  Notify(ON_FRIEND_PRESENCE, &info, sizeof info);
  if (is_new && own_account) {
    bool first = false;
    {
      JAutoLock lock;
      if (g_cJingleData.m_bSecurityNotified == 0) {
        g_cJingleData.m_bSecurityNotified = 1;
        first = true;
      }
    }
    if (first) Notify(ON_SECURITY_NOTIFY, nullptr, 0);
  }
}
