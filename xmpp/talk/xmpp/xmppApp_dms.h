#pragma once
// The DMS members in the account's private XML storage: ten member blocks,
// each under its own namespace, so that a change rewrites only the blocks it
// touches, and the group list. Each member change is also announced to the
// account's other resources with a "dms" operation message. Worker thread.

#include <cstdint>
#include <string>

#include "xmpp/libjingleex.h"
#include "xmppengine/thread.h"

class CXmppApp;

// Results of the member operations.
inline constexpr uint32_t DMS_ERR_NO_GROUP = 23;
inline constexpr uint32_t DMS_ERR_IN_GROUP = 29;
inline constexpr uint32_t DMS_ERR_OWN_JID = 30;
inline constexpr uint32_t DMS_ERR_NO_MEMBER = 31;
inline constexpr uint32_t DMS_ERR_NOT_FOUND = 0xFFFFFFFFu;

// The group every record given to _DmsAddMember carries.
inline constexpr uint64_t SPECIAL_GROUP_SN = 1;

// 0, 23 (no such group), 29 (already in that group), 30 (the own JID, type
// 0); on success the record's serial number is the new one. 3 for a null
// worker or record or another group (a caller's fault).
uint32_t _DmsAddMember(CXmppApp* app, TDmsMember* member);
// 0, or 0xFFFFFFFF when no member has that number (3 for number 0).
uint32_t _DmsDelMember(CXmppApp* app, uint64_t member_id);
// 0, or 31 when no member has the record's serial number.
uint32_t _DmsModifyMember(CXmppApp* app, const TDmsMember* member);
// Stores each block whose bit (0 to 9) is set, lowest first.
void SaveDmsMemberBlocks(CXmppApp* app, uint32_t mask);
// Stores the DMS group list.
void SaveDmsGroups(CXmppApp* app);

// "<node>@<domain>" of the worker's XMPP client (the session's JID when the
// client has none yet).
std::string WorkerOwnBareJid(CXmppApp* app);
// The result of a private-storage request sent by the worker is taken by
// the private-storage task (nothing when there is none).
void WorkerTrackPrivateId(CXmppApp* app, const char* id);

namespace buzz {
class XmlElement;
}  // namespace buzz

// A prepared stanza for the worker's own queue (XMPP_MSG_SEND_DELAYED_STANZA):
// owns its element until it is sent or the message goes.
class StanzaParam : public talk_base::MessageData {
 public:
  explicit StanzaParam(buzz::XmlElement* element) : m_pElement(element) {}
  ~StanzaParam() override;
  StanzaParam(const StanzaParam&) = delete;
  StanzaParam& operator=(const StanzaParam&) = delete;
  buzz::XmlElement* m_pElement = nullptr;
};
