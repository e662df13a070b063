#pragma once
// Records that the API and the client application hand to the worker thread
// as thread-message data. The worker (the queue or the handler the message
// reached) deletes them; each record frees what it owns in its destructor.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "talk/libjingle/utilsFunc.h"
#include "xmpp/jinglerecords.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmppengine.h"

class FileShareClient;

// One pointer: a heap record the message owns (freed with the message), or a
// handle it only carries (room handle, file-session handle).
class CommonMsg : public talk_base::MessageData {
 public:
  using FreeFn = void (*)(void*);
  // Carries a handle; nothing is freed.
  explicit CommonMsg(void* handle) : m_pData(handle) {}
  // Owns `data` (freed with `free_fn`); `len` is the record's size when known.
  CommonMsg(void* data, FreeFn free_fn, uint32_t len) : m_pData(data), m_dwLen(len), free_(free_fn) {}
  ~CommonMsg() override {
    if (free_ != nullptr && m_pData != nullptr) free_(m_pData);
  }
  // A heap copy of `len` bytes (zero-filled when source is null).
  static CommonMsg* CopyOf(const void* source, uint32_t len) {
    auto* bytes = new uint8_t[len == 0 ? 1 : len]();
    if (source != nullptr && len != 0) std::memcpy(bytes, source, len);
    return new CommonMsg(bytes, &FreeBytes, len);
  }
  // Owns an object made with new.
  template <class T>
  static CommonMsg* Owning(T* object) {
    return new CommonMsg(object, [](void* p) { delete static_cast<T*>(p); }, static_cast<uint32_t>(sizeof(T)));
  }
  // Takes the record out: the message no longer frees it.
  void* Release() {
    void* data = m_pData;
    m_pData = nullptr;
    return data;
  }
  uint32_t Len() const { return m_dwLen; }

  void* m_pData = nullptr;

 private:
  static void FreeBytes(void* p) { delete[] static_cast<uint8_t*>(p); }
  uint32_t m_dwLen = 0;
  FreeFn free_ = nullptr;
};

// The login request: the XMPP client settings made of the stored login
// (LoginInf2Xmpp). Travels wrapped in a CommonMsg that owns it; the settings'
// passwords are CryptStrings, wiped when the record goes.
struct LoginData {
  buzz::XmppClientSettings settings;
};

// A room picture to send: the fields of the API's body.
class SendRoomPictureMsg : public talk_base::MessageData {
 public:
  char szRoomId[64] = {};
  char szService[64] = {};
  char szPath[256] = {};
  uint64_t dwSize = 0;
  char szPicId[32] = {};
  uint32_t dwExtra = 0;
};

// An offline file to send. `self` is the address the API returned as the
// offline-file handle (the record itself).
class SendOfflineFileMsg : public talk_base::MessageData {
 public:
  char szPeer[64] = {};
  char szPath[256] = {};
  uint64_t dwSize = 0;
  char szSessionId[32] = {};
  SendOfflineFileMsg* self = this;
};

// A file session to open with a peer. The record owns its FileShareClient
// until the worker takes it with Release(); one never taken (the request was
// dropped) is deleted with the record.
class ShareData : public talk_base::MessageData {
 public:
  // folder null or empty: the process's current directory.
  ShareData(const TJidRecord& jid, const TFileShareManifest& manifest, FileShareClient* client,
            const char* folder);
  ~ShareData() override;
  ShareData(const ShareData&) = delete;
  ShareData& operator=(const ShareData&) = delete;
  // Takes the client out: the record no longer deletes it.
  FileShareClient* Release() {
    FileShareClient* client = m_pFileShareClient;
    m_pFileShareClient = nullptr;
    return client;
  }
  TJidRecord m_jid = {};
  TFileShareManifest m_manifest = {};
  FileShareClient* m_pFileShareClient = nullptr;
  char m_szFolder[256] = {};
};

// The answer to an offered file session: the transfer session and the folder
// to save into (all zero: the default one).
class SessionData : public talk_base::MessageData {
 public:
  uint64_t m_dwSession = 0;
  char m_szFolder[256] = {};
};

// A room whose members (and subject) are wanted.
class SubjectDelayMsg : public talk_base::MessageData {
 public:
  char szRoomId[64] = {};
  char szService[64] = {};
  uint8_t abyReserved[32] = {};
};

// A custom message to a peer.
class XmppCustomMsg : public talk_base::MessageData {
 public:
  TJidRecord m_jid = {};
  TCustomBody m_body = {};
};

// ---------------------------------------------------------------- heap records (in a CommonMsg)

// A chat message to a peer (22008) or a room (22019; the room as node and
// domain): 3512 bytes.
struct TJingleChatRecord {
  TJidRecord jid;
  TChatMessage msg;
  uint64_t dwTime;
  uint64_t dwSerial;
};
static_assert(sizeof(TJingleChatRecord) == 3512);

// A JID with one value: chat state (22009), accept (22010), own flag.
struct TJingleJidValue {
  TJidRecord jid;
  uint32_t dwValue;
};
static_assert(sizeof(TJingleJidValue) == 196);

// Status (22011).
struct TJingleStatus {
  uint32_t dwStatus;
  uint32_t dwSecond;
  uint32_t dwMask;  // bit 0 status valid, bit 1 second value valid
};
static_assert(sizeof(TJingleStatus) == 12);

// A room and a member (22015 invite, 22020 kick): 320 bytes.
struct TJingleRoomMember {
  char szRoomId[64];
  char szService[64];
  TJidRecord member;
};
static_assert(sizeof(TJingleRoomMember) == 320);

// A new room name (22021): 260 bytes.
struct TJingleRoomName {
  char szRoomId[64];
  char szService[64];
  char szName[ROOM_NAME_LEN];
};
static_assert(sizeof(TJingleRoomName) == 260);

// A declined invitation to tell the inviter of (22023): 456 bytes.
struct TJingleInviterDecline {
  char szRoomId[64];
  char szService[64];
  TJidRecord inviter;
  uint32_t dwReason;  // 41 or 42
  char szRoomName[ROOM_NAME_LEN];
};
static_assert(sizeof(TJingleInviterDecline) == 456);

// Rooms to screen or unscreen (the 18952-byte body).
struct TJingleScreenRooms {
  TRoomPair rooms[148];
  uint64_t dwCount;
};
static_assert(sizeof(TJingleScreenRooms) == 18952);

