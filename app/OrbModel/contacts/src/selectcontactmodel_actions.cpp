// SelectContactModel: the finish actions of the modes (a new chat room,
// members added to a room, the meeting being created, the running meeting,
// the meeting being scheduled), and the small roster-side operations:
// existence test, sorting of entries, lowering an online count, sectioning
// by the first letter of the pinyin. Everything here runs on the model's
// queue.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "contactsmodel_internal.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/imctrl.h"
#include "orb/modelhelpers.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orb {

namespace selectcontactactions_local {

// Widths the IM service takes of the request texts.
constexpr size_t kChatroomNameBytes = 128;
constexpr size_t kRoomIdBytes = 128;
constexpr size_t kJidBytes = 64;

// An ordinary chat room (not a meeting's room).
constexpr int32_t kOrdinaryRoom = 1;

// Accepts the result of getContactsSelected() as it comes: nullopt, meaning nothing chosen,
// becomes an empty list. Null contacts are skipped, so the result can be shorter than the input,
// and missing texts become empty ones.
std::vector<InviteContact> inviteContactsOf(const std::optional<std::vector<ContactDataPtr>>& contacts) {
  std::vector<InviteContact> out;
  if (!contacts) return out;
  out.reserve(contacts->size());
  for (const ContactDataPtr& c : *contacts) {
    if (!c) continue;
    InviteContact invite;
    invite.e164 = c->e164.value_or(std::string());
    invite.name = c->name.value_or(std::string());
    invite.jid = c->jid.value_or(std::string());
    invite.phoneNo = c->phoneNo.value_or(std::string());
    invite.isTelephoneContact = c->isTelephoneContact();
    out.push_back(std::move(invite));
  }
  return out;
}

}  // namespace selectcontactactions_local

// ---------------------------------------------------------------- finish actions

void SelectContactModel::createChatroom() {
  // The request is a plain C struct, so it is zeroed first; fields not set below would otherwise
  // go out with whatever was on the stack.
  TImMultiChatCreateInfo_Api info;
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  // The pending name set further down is read back from this field and not taken from pk_. It
  // therefore matches the text that is sent, even if the name had to be fitted to the width.
  contactsinternal::copyText(info.achChatname, pk_.addChatroomName, selectcontactactions_local::kChatroomNameBytes);
  contactsinternal::copyText(info.achInviterno, OrbModel::getLoginUserJid(), selectcontactactions_local::kJidBytes);
  info.bPersistent = 1;
  info.bOwner = 1;
  info.emMultichattype = selectcontactactions_local::kOrdinaryRoom;
  // Only the answer for this name gets the selection (see imMulitChatCreateResponse).
  pendingChatroomName_ = contactsinternal::fieldText(info.achChatname);
  // The pending name is already in place when the request goes out, so the answer cannot arrive
  // before it. Without an IM control nothing is sent. The chosen people are not part of this
  // request.
  if (CImCtrl* im = contactsinternal::imCtrl()) (void)im->ImMulitChatCreateReq(OrbModel::getImHandle(), &info);
}

// The port is held weakly, so the action does nothing once the meeting being created is gone. The
// vector is a copy, but its elements are the same shared entries the picker holds.
void SelectContactModel::addMeetingMemberForCreate() {
  if (std::shared_ptr<CreateMeetingPort> port = pk_.createMeetingModel.lock())
    port->addMeetingMembers(std::vector<SelectedContactDataPtr>(pk_.selectedContactArray));
}

// The running meeting takes plain invitation records instead of picker entries, so the selection
// is flattened first. With nothing chosen, addMembers still gets called, with an empty list.
void SelectContactModel::addMeetingMemberInMeeting() {
  if (std::shared_ptr<MeetingModel> meeting = pk_.meetingModel.lock())
    meeting->addMembers(selectcontactactions_local::inviteContactsOf(getContactsSelected()));
}

void SelectContactModel::createMulitMeeting() {
  if (std::shared_ptr<CreateMeetingPort> port = pk_.createMeetingModel.lock())
    port->createMulitMeeting(std::vector<SelectedContactDataPtr>(pk_.selectedContactArray));
}

// The finish is raised as soon as the requests have been handed over; it does not wait for the
// service to answer and says nothing about the outcome.
void SelectContactModel::addChatroomMember() {
  std::string roomId;
  uint32_t sessionId = 0;
  if (pk_.chatroomData) {
    roomId = pk_.chatroomData->roomId.value_or(std::string());
    sessionId = pk_.chatroomData->sessionId;
  }
  addChatroomMemberWithRoomId(roomId, sessionId);
  raiseSelectContactFinish();
}

// Differs from addMeetingMemberInMeeting() only in the call made on the meeting; the records are
// built the same way and carry isTelephoneContact.
void SelectContactModel::addTelephoneContactsInMeeting() {
  if (std::shared_ptr<MeetingModel> meeting = pk_.meetingModel.lock())
    meeting->addTelephoneMembers(selectcontactactions_local::inviteContactsOf(getContactsSelected()));
}

// getContactsSelected() returns nullopt for an empty selection, while the port expects a vector,
// so the empty case is turned into an empty vector here.
void SelectContactModel::addMemberForCreateAgenda() {
  if (std::shared_ptr<CreateAgendaPort> port = pk_.createAgendaModel.lock())
    port->addMembers(getContactsSelected().value_or(std::vector<ContactDataPtr>()));
}

// One request holds at most kAddMemberBatch members, so the selection is cut into slices. A list
// one entry longer than two full batches sends three requests, the last with a count of 1. An
// empty selection sends none.
void SelectContactModel::addChatroomMemberWithRoomId(const std::string& roomId, uint32_t sessionId) {
  const std::vector<SelectedContactDataPtr>& list = pk_.selectedContactArray;
  CImCtrl* im = contactsinternal::imCtrl();
  for (size_t start = 0; start < list.size(); start += kAddMemberBatch) {
    TImMultiChatMemberInfo_Api info;
    // Zeroed again for each batch, so that a short last batch, or a slot without a JID, does not
    // carry members of the batch before it.
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    info.dwSessionid = sessionId;
    contactsinternal::copyText(info.tRoomid, roomId, selectcontactactions_local::kRoomIdBytes);
    // The subtraction cannot wrap around, because the loop condition keeps start below
    // list.size().
    const size_t count = std::min(kAddMemberBatch, list.size() - start);
    // Counts slots, not JIDs: an entry without a JID is included, which keeps slot i in step with
    // list[start + i].
    info.tNolist.dwArrayCount = static_cast<uint32_t>(count);
    for (size_t i = 0; i < count; ++i) {
      // An entry without a JID keeps its slot empty.
      const SelectedContactDataPtr& entry = list[start + i];
      if (entry && entry->contactData && entry->contactData->jid && !entry->contactData->jid->empty())
        contactsinternal::copyText(info.tNolist.atArray[i], *entry->contactData->jid,
                                   selectcontactactions_local::kJidBytes);
    }
    // The request's return value is dropped on purpose, so a failed batch does not stop the
    // following ones.
    if (im != nullptr) (void)im->ImMulitChatAddMemberReq(OrbModel::getImHandle(), &info);
  }
}

// ---------------------------------------------------------------- roster-side operations

bool SelectContactModel::queryResultContactIsExist(const std::string& id) const {
  // An exact match against the JIDs of the existing members; the people chosen in the picker are
  // not consulted.
  return pk_.existMemberJidSet.count(id) > 0;
}

// Sorts a copy of the list and leaves the caller's order alone, though the entries themselves are
// shared. The stable sort keeps people who compare as equal in the order they were given.
std::vector<SelectedContactDataPtr> SelectContactModel::sortSelectedContacts(
    const std::vector<SelectedContactDataPtr>& list) const {
  std::vector<SelectedContactDataPtr> sorted = list;
  // A single static blank record stands in for entries without a contact. It must outlive the
  // lambda call, because contactOf returns a reference.
  static const ContactData kNoContact;
  const auto contactOf = [](const SelectedContactDataPtr& e) -> const ContactData& {
    return e && e->contactData ? *e->contactData : kNoContact;
  };
  std::stable_sort(sorted.begin(), sorted.end(), [&](const SelectedContactDataPtr& a, const SelectedContactDataPtr& b) {
    return ContactsModel::compareContact(contactOf(a), contactOf(b)) < 0;
  });
  return sorted;
}

// An unknown key is added with the value 0 and stays there; the test keeps the decrement from
// going below zero. The lock is the one that guards st_ elsewhere in the model.
void SelectContactModel::changeContactsOnlineNumberDictionaryWithKey(const std::string& key) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  int32_t& v = st_.contactsOnlineNumberDictionary[key];
  if (v > 0) --v;
}

// Sorts first so that names with the same initial become neighbours, then opens a section whenever
// the initial changes. The pinyins "bai", "bo", "chen" and an empty one give B with two entries, C
// with one, and the last under kOtherSection.
void SelectContactModel::sortAllMembersByPinyinHeadWithMembersArray(const std::vector<SelectedContactDataPtr>& members) {
  const auto pinyinOf = [](const SelectedContactDataPtr& e) -> OptText {
    return e && e->contactData ? e->contactData->sortNamePinyin : std::nullopt;
  };
  std::vector<SelectedContactDataPtr> sorted = members;
  std::stable_sort(sorted.begin(), sorted.end(), [&](const SelectedContactDataPtr& a, const SelectedContactDataPtr& b) {
    return contactsinternal::nameOrder(pinyinOf(a), pinyinOf(b)) < 0;
  });
  std::vector<std::string> titles;
  std::vector<SelectedContactDataPtr> others;
  // As this start value is no letter, the first entry with a letter always takes the branch that
  // opens a section, and current is set before anything is appended under it.
  char previous = '1';  // no letter
  std::string current;
  for (const SelectedContactDataPtr& entry : sorted) {
    const OptText pinyin = pinyinOf(entry);
    // The byte is kept unsigned: std::toupper must not be given a negative value, and the bytes of
    // non-ASCII text would be negative where char is signed. A missing or empty pinyin yields 0,
    // which is no letter.
    const unsigned char first = pinyin && !pinyin->empty() ? static_cast<unsigned char>((*pinyin)[0]) : 0;
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (!letter) {
      // Leaves previous and current as they are, so an entry without a letter does not split the
      // section around it.
      others.push_back(entry);
    } else if (static_cast<char>(first) == previous) {
      pk_.contactsSectionsDictionary[current].push_back(entry);
    } else {
      current = std::string(1, static_cast<char>(std::toupper(first)));
      titles.push_back(current);
      // Assigns the list instead of appending, so whatever an earlier call left under this letter
      // is replaced.
      pk_.contactsSectionsDictionary[current] = {entry};
      previous = static_cast<char>(first);
    }
  }
  // Comes after the loop so that the catch-all title stands behind the letters, and is left out
  // when there is nobody to put in it.
  if (!others.empty()) {
    titles.emplace_back(ContactsModel::kOtherSection);
    pk_.contactsSectionsDictionary[std::string(ContactsModel::kOtherSection)] = std::move(others);
  }
  // The titles were gathered locally so that the lock is held only for this append. Readers such
  // as selectEntryBySectionIndex() look at sectionStringArray under the same lock, whereas the
  // section dictionary belongs to the queue and has none.
  std::lock_guard<std::mutex> guard(contactsCondition_);
  for (std::string& t : titles) st_.sectionStringArray.push_back(std::move(t));
}

}  // namespace orb
