#pragma once
// The chat body (xbody in "plexa:xchat"), the custom body (custombody in
// "plexa:custom"), the room stanzas the worker, the tasks and the client
// application share, the held persistent-room list, and the one-entry
// file-share manifest.

#include "talk/libjingle/clientTexts.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xmpp/jinglerecords.h"

namespace buzz {
class XmlElement;
class XmppClient;
}  // namespace buzz
struct TRoomRecord;
struct TPersistentRoom;
class CXmppApp;

inline constexpr const char* NS_PLEXA_XCHAT = "plexa:xchat";
inline constexpr const char* NS_PLEXA_CUSTOM = "plexa:custom";

// A new xbody element, or null when the secure path was asked and the
// content could not be enciphered (*error = 2014): nothing is sent then.
buzz::XmlElement* ConstructChatBody(const TChatMessage* msg, const int64_t* time, int32_t* error, uint32_t secure);
void ParseChatMessage(const buzz::XmlElement* body, TChatMessage* msg);
buzz::XmlElement* BuildCustomBody(const TCustomMessage* msg);
void ParseCustomBody(const buzz::XmlElement* body, TCustomMessage* msg);

// The chat key source of the secure path (installed by the security side;
// none by default). Both return true on success.
using PfnApplyChatKey = bool (*)(uint8_t key[32], uint8_t key_id[32]);
using PfnGetChatKey = bool (*)(const uint8_t key_id[32], uint8_t key[32]);
void SetChatKeyAdapter(PfnApplyChatKey apply, PfnGetChatKey get);

// AES-256-CBC, zero initial vector, no padding (len a multiple of 16);
// 1 done (*out_len set), 0 failed.
int CipherMessage(const uint8_t key[32], bool encrypt, const uint8_t* in, size_t len, uint8_t* out, size_t* out_len);

void SendRoomPresence(TRoomRecord* room);
// The own presence to a room (null when the room is not available or already
// reflects the own presence); `own_full_jid` is the nickname.
buzz::XmlElement* BuildRoomPresence(const TRoomRecord* room, const std::string& own_full_jid);
void QueryRoomAffiliations(buzz::XmppClient* client, TRoomRecord* room);
void SendRevokeMembership(TRoomRecord* room, const TJidRecord* member, buzz::XmppClient* client);
void SavePersistentRoom(CXmppApp* worker);
// (the XMPP client of the worker given: tests and callers that hold one)
void SavePersistentRoomTo(buzz::XmppClient* client);
// The private-storage iq holding the held persistent-room list.
buzz::XmlElement* BuildPersistentRoomIq();
// The number of held persistent rooms with the unavailable flag.
uint32_t CountUnavailableRooms(const std::vector<TPersistentRoom>& list);

// The one-entry file-share manifest: each sets the entry and returns true,
// or false when the manifest holds its entry already.
bool ManifestAddFile(TFileShareManifest* manifest, const char* name, uint64_t size);
bool ManifestAddImage(TFileShareManifest* manifest, const char* name, uint64_t size, uint64_t width,
                      uint64_t height);
bool ManifestAddFolder(TFileShareManifest* manifest, const char* name, uint64_t size);

// The file-share description the session layer speaks: a list of items and
// a local flag.
struct TKitManifestItem {
  uint32_t dwKind = 0;  // 0 file, 1 image, 2 folder
  std::string name;
  uint64_t dwSize = 0;
  uint64_t dwWidth = 0;
  uint64_t dwHeight = 0;
};
struct TKitManifest {
  std::vector<TKitManifestItem> items;
  bool local = false;
  void AddFile(const std::string& name, uint64_t size) { items.push_back({0, name, size, 0, 0}); }
  void AddImage(const std::string& name, uint64_t size, uint64_t width, uint64_t height) {
    items.push_back({1, name, size, width, height});
  }
  void AddFolder(const std::string& name, uint64_t size) { items.push_back({2, name, size, 0, 0}); }
};
void ManifestToKit(TKitManifest* kit, const TFileShareManifest* manifest);
void ManifestFromKit(TFileShareManifest* manifest, const TKitManifest* kit);
