#pragma once
// The chat body (xbody in "plexa:xchat"), the custom body (custombody in
// "plexa:custom"), the room stanzas the worker, the tasks and the client
// application share, the held persistent-room list, and the one-entry
// file-share manifest.

#include <cstdint>

#include "xmpp/jinglerecords.h"

namespace buzz {
class XmlElement;
class XmppClient;
}  // namespace buzz
struct TRoomRecord;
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

void SendRoomPresence(TRoomRecord* room);
void QueryRoomAffiliations(buzz::XmppClient* client, TRoomRecord* room);
void SendRevokeMembership(TRoomRecord* room, const TJidRecord* member, buzz::XmppClient* client);
void SavePersistentRoom(CXmppApp* worker);
