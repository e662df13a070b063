// XmppVcardTask: vcard-temp queries and updates, and the ON_VCARD of every
// card result.

#include "task/xmppvcardtask.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "task/xmpptasks.h"
#include "xmppengine/base64.h"
#include "xmppengine/constants.h"

namespace buzz {

namespace xmppvcardtask {

// Builds vcard-temp queries and updates and turns the answers into client notices. RequestVCard
// sends a query and keeps its random id; HandleStanza accepts only an iq whose id is in that list,
// uses the id up, and fills one zeroed record from the card and the sender's JID. The id list is
// touched under the data lock. SetVCard keeps no id, so the answer to an update is never matched.
constexpr const char* kVcardNs = "vcard-temp";
constexpr const char* kVcardImageTypes[] = {"image/bmp", "image/jpg", "image/gif", "image/png", "image/unknown"};
// Index of the last table entry, and also the count of the entries before it: reading searches 0
// to 3, and writing limits the type to 4. A new image type has to go before the last entry, and
// this number has to move with it.
constexpr uint32_t kVcardImageTypeUnknown = 4;
const QName kVcardQnVCard(kVcardNs, "vCard");
const QName kVcardQnFn(kVcardNs, "FN");
const QName kVcardQnCategories(kVcardNs, "CATEGORIES");
const QName kVcardQnKeyword(kVcardNs, "KEYWORD");
const QName kVcardQnPhoto(kVcardNs, "PHOTO");
const QName kVcardQnType(kVcardNs, "TYPE");
const QName kVcardQnBinval(kVcardNs, "BINVAL");
const QName kVcardQnName("", "name");

// The picture's bytes of a BINVAL text; line breaks and blanks that other
// clients put into long Base64 texts are skipped.
bool VcardDecodeImage(const std::string& text, TVCard* card) {
  // Whitespace is removed first, so that a text wrapped over several lines reaches the decoder as
  // one run.
  std::string compact;
  compact.reserve(text.size());
  for (const char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
  }
  std::vector<uint8_t> bytes;
  // The size is checked before the copy, and the card is written only when both checks pass. A
  // picture of 4096 bytes is taken, one of 4097 is refused.
  if (!talk_base::Base64Decode(compact, &bytes) || bytes.size() > kVCardImageRoom) return false;
  std::memcpy(card->abyImage, bytes.data(), bytes.size());
  card->dwImageLen = bytes.size();
  return true;
}

// Fills only what the card carries and leaves the other fields as the caller set them, so the
// caller has to pass a zeroed record.
void VcardReadCard(const XmlElement* vcard, TVCard* card) {
  if (const XmlElement* fn = vcard->FirstNamed(kVcardQnFn)) {
    CopyXmppText(fn->BodyText().c_str(), card->szName, sizeof card->szName);
  }
  if (const XmlElement* categories = vcard->FirstNamed(kVcardQnCategories)) {
    for (const XmlElement* k = categories->FirstElement(); k != nullptr; k = k->NextElement()) {
      const std::string& name = k->Attr(kVcardQnName);
      if (name == "custom portrait") {
        card->bCustomPortrait = k->BodyText() == "true" ? 1 : 0;
      } else if (name == "portrait index") {
        int index = 0;
        // A text that does not begin with a number leaves the index as it was.
        if (std::sscanf(k->BodyText().c_str(), " %d", &index) == 1) card->nPortraitIndex = index;
      }
    }
  }
  // The photo is read only for a card that says "custom portrait" is "true". A PHOTO without that
  // keyword is ignored, so the categories have to be read first.
  if (card->bCustomPortrait != 1) return;
  const XmlElement* photo = vcard->FirstNamed(kVcardQnPhoto);
  if (photo == nullptr) return;
  // Without a TYPE element the type stays 0, the table's "image/bmp". With one, the type starts as
  // unknown and changes only on an exact match: "image/png" gives 3, "image/jpeg" gives 4.
  card->dwImageType = 0;
  if (const XmlElement* type = photo->FirstNamed(kVcardQnType)) {
    card->dwImageType = kVcardImageTypeUnknown;
    for (uint32_t i = 0; i < kVcardImageTypeUnknown; ++i) {
      if (type->BodyText() == kVcardImageTypes[i]) card->dwImageType = i;
    }
  }
  if (const XmlElement* binval = photo->FirstNamed(kVcardQnBinval)) {
    if (!VcardDecodeImage(binval->BodyText(), card)) {
      XmppLog(XLOG_XMPP, 1, "[XmppVcardTask] the card's picture is no Base64 of at most %u bytes, left out\n",
              static_cast<unsigned>(kVCardImageRoom));
      // The rest of the card is still reported: the listener gets the custom flag and the type
      // with a picture length of 0.
      std::memset(card->abyImage, 0, sizeof card->abyImage);
      card->dwImageLen = 0;
    }
  }
}

// 1 when the owner is the user's own JID with an empty resource.
uint32_t VcardIsSelf(const TJidRecord& owner) {
  // A local copy, so blanking the resource does not touch the session's own JID.
  TJidRecord self = g_cJingleData.GetSelfJid();
  std::memset(self.resource, 0, sizeof self.resource);
  // The node test keeps two records without a user name from counting as the user.
  return IsSameJid(owner, self) && owner.node[0] != '\0' ? 1 : 0;
}

}  // namespace xmppvcardtask

XmppVcardTask::XmppVcardTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppVcardTask::~XmppVcardTask() = default;

// With a null `jid` the query carries no "to", which in XMPP addresses the user's own account. The
// id is remembered so that HandleStanza can tell the answer from unrelated cards.
void XmppVcardTask::RequestVCard(const TJidRecord* jid) {
  using namespace xmppvcardtask;
  if (GetClient() == nullptr) {
    XmppLog(XLOG_XMPP, 1, "GetVCard client is null!\n");
    return;
  }
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  XmlElement iq(QN_IQ);
  iq.SetAttr(QN_TYPE, STR_GET);
  iq.SetAttr(QN_ID, id);
  if (jid != nullptr) {
    char text[256] = {};
    Jid2Str(jid, text, sizeof text);
    char to[256] = {};
    CopyXmppText(text, to, sizeof to);
    iq.SetAttr(QN_TO, to);
  }
  iq.AddElement(new XmlElement(kVcardQnVCard));
  SendTaskStanza(this, &iq);
  JAutoLock lock;
  pending_ids_.emplace_back(id);
}

void XmppVcardTask::SetVCard(const TVCard& card) {
  using namespace xmppvcardtask;
  if (GetClient() == nullptr) {
    XmppLog(XLOG_XMPP, 1, "SetVCard client is null!\n");
    return;
  }
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  XmlElement iq(QN_IQ);
  iq.SetAttr(QN_TYPE, STR_SET);
  iq.SetAttr(QN_ID, id);
  // Each element made with new passes to the parent it is added to, and the iq on the stack frees
  // the whole tree when it goes out of scope.
  auto* vcard = new XmlElement(kVcardQnVCard);
  // One byte longer than the record's field, so a name that fills the field without a terminator
  // still ends in a zero here.
  char name[sizeof card.szName + 1] = {};
  std::memcpy(name, card.szName, sizeof card.szName);
  char xmpp_name[sizeof name] = {};
  CopyXmppText(name, xmpp_name, sizeof xmpp_name);
  auto* fn = new XmlElement(kVcardQnFn);
  fn->SetBodyText(xmpp_name);
  vcard->AddElement(fn);
  auto* categories = new XmlElement(kVcardQnCategories);
  auto* custom = new XmlElement(kVcardQnKeyword);
  custom->SetAttr(kVcardQnName, "custom portrait");
  custom->SetBodyText(card.bCustomPortrait != 0 ? "true" : "false");
  categories->AddElement(custom);
  auto* index = new XmlElement(kVcardQnKeyword);
  index->SetAttr(kVcardQnName, "portrait index");
  index->SetBodyText(std::to_string(card.nPortraitIndex));
  categories->AddElement(index);
  vcard->AddElement(categories);
  if (card.bCustomPortrait != 0) {
    // A type beyond the table is sent as the unknown one, and no more bytes
    // than the record holds are read.
    const uint32_t type = std::min(card.dwImageType, kVcardImageTypeUnknown);
    const size_t len = static_cast<size_t>(std::min<uint64_t>(card.dwImageLen, sizeof card.abyImage));
    auto* photo = new XmlElement(kVcardQnPhoto);
    auto* type_element = new XmlElement(kVcardQnType);
    type_element->SetBodyText(kVcardImageTypes[type]);
    photo->AddElement(type_element);
    auto* binval = new XmlElement(kVcardQnBinval);
    binval->SetBodyText(talk_base::Base64Encode(card.abyImage, len));
    photo->AddElement(binval);
    vcard->AddElement(photo);
  }
  iq.AddElement(vcard);
  SendTaskStanza(this, &iq);
}

bool XmppVcardTask::HandleStanza(const XmlElement* stanza) {
  using namespace xmppvcardtask;
  if (stanza == nullptr || stanza->Name() != QN_IQ) return false;
  const XmlElement* first = stanza->FirstElement();
  const std::string& type = stanza->Attr(QN_TYPE);
  if (first != nullptr && first->Name() != kVcardQnVCard) return false;
  if (type != STR_RESULT && type != STR_ERROR) return false;
  // Only the answer to a card this task asked for, whatever its form; the
  // id is used up by a result and by an error alike.
  {
    JAutoLock lock;
    auto it = std::find(pending_ids_.begin(), pending_ids_.end(), stanza->Attr(QN_ID));
    if (it == pending_ids_.end()) {
      if (first != nullptr) {
        XmppLog(XLOG_XMPP, 1, "[XmppVcardTask] vCard answer [%s] from [%.80s] not asked for, ignored\n",
                stanza->Attr(QN_ID).c_str(), stanza->Attr(QN_FROM).c_str());
      }
      return false;
    }
    pending_ids_.erase(it);
  }
  // An error that still carries the vCard element is consumed without a notice.
  if (type != STR_RESULT) return first != nullptr;  // a bare error is left to the others, as before
  // Zeroed as a whole, so a result without a vCard element still raises the notice, with an empty
  // card.
  auto info = std::make_unique<TVCardInfo>();
  std::memset(info.get(), 0, sizeof *info);
  if (first != nullptr) VcardReadCard(first, &info->card);
  Str2Jid(stanza->Attr(QN_FROM).c_str(), &info->owner);
  info->bSelf = VcardIsSelf(info->owner);
  g_cJingleData.Notify(ON_VCARD, info.get(), kVCardInfoLen);
  return true;
}

}  // namespace buzz
