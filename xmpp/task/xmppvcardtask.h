#pragma once
// The vCard task (vcard-temp): the display name and the portrait (a built-in
// one by index, or a custom picture carried in the card). It sends the card
// queries and updates of the flat API and turns every card result into
// ON_VCARD with a TVCardInfo.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xmpp/jinglerecords.h"
#include "xmppengine/xmlelement.h"  // before xmpptask.h, which names QName
#include "xmppengine/xmpptask.h"

namespace buzz {

// The ON_VCARD payload: the card's owner (the result's "from"), the card,
// and 1 when the owner is the user's own bare JID. Raised with 4348 bytes.
struct TVCardInfo {
  TJidRecord owner;
  TVCard card;
  uint32_t bSelf;
};
inline constexpr uint32_t kVCardInfoLen = 4348;
static_assert(offsetof(TVCardInfo, bSelf) + sizeof(uint32_t) == kVCardInfoLen);

// Room for a decoded portrait (the record's field holds 4100 bytes).
inline constexpr size_t kVCardImageRoom = 4096;

class XmppVcardTask : public XmppTask {
 public:
  explicit XmppVcardTask(talk_base::TaskParent* parent);
  ~XmppVcardTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
  // Asks for the card of `jid` (null: the user's own card).
  void RequestVCard(const TJidRecord* jid);
  // Publishes the user's own card; the server's answer is not looked at.
  void SetVCard(const TVCard& card);

 private:
  std::vector<std::string> pending_ids_;  // queries sent, not yet answered
};

}  // namespace buzz
