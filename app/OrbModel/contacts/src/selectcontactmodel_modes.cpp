// SelectContactModel: the per-use set-ups of the picker's modes (including
// the two roster set-ups), the self entry, finishAction's table of actions
// and clearModel. Everything here runs on the model's queue.

#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "contactsmodel_internal.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/contacts/pickerports.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/logindata.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/orbmodel.h"
#include "orb/store/contactstore.h"
#include "orb/store/orgstore.h"
#include "orb/versionutil.h"

namespace orb {

namespace selectcontactmodes_local {

// Presence codes of the roster set-ups: present up to 5, 6 offline, above
// 6 unknown.
constexpr int64_t kModesLastPresentState = 5;
constexpr int64_t kModesOfflineState = 6;

// 192 less the people already present, never below 0.
uint64_t modesLimitLess(size_t existing) {
  // The comparison comes before the subtraction because the values are unsigned: with 200 people
  // present, 192 - 200 would wrap to a huge limit instead of giving 0.
  const uint64_t max = SelectContactModel::kMaxSelectContactCount;
  return existing >= max ? 0 : max - existing;
}

}  // namespace selectcontactmodes_local

// ---------------------------------------------------------------- the self entry

SelectedContactDataPtr SelectContactModel::makeSelfEntry(bool tryStoredContact) const {
  // Tries the login contact, then on request the stored contact, then a bare contact with just the
  // login name, so contactData is set on each way out. organizationUserData stays empty, which is
  // why removing a department or group passes this entry by.
  auto entry = std::make_shared<SelectedContactData>();
  entry->selected = true;
  if (std::shared_ptr<const ContactData> self = OrbModel::getLoginUserContactData()) {
    // The entry gets its own copy, so changes made to it do not reach the shared login contact.
    entry->contactData = std::make_shared<ContactData>(*self);
    return entry;
  }
  if (tryStoredContact) {
    // An empty jid skips the store query and leads to the bare contact below.
    const std::string jid = OrbModel::getLoginUserJid();
    if (!jid.empty()) {
      if (std::optional<ContactData> stored = ContactEntityController::selectContactByJid(OptText(jid))) {
        entry->contactData = std::make_shared<ContactData>(std::move(*stored));
        return entry;
      }
    }
  }
  auto contact = std::make_shared<ContactData>();
  if (std::shared_ptr<const LoginData> login = OrbModel::getLoginData()) contact->name = login->userName();
  entry->contactData = std::move(contact);
  return entry;
}

// ---------------------------------------------------------------- the set-ups

void SelectContactModel::finishSetUp() {
  // Common end of the set-ups that choose from the organization tree: it runs once the type, the
  // selection and the limit are in place, so the update shows the finished state. The two roster
  // set-ups end with publish instead.
  raiseSelectedContactUpdate(false, false);
  getOrganizationData();
}

void SelectContactModel::initForCreateChatroomWithType(int32_t type, std::vector<ContactDataPtr> contacts) {
  onPickerQueue([type, contacts = std::move(contacts)](SelectContactModel& m) {
    PickerState& s = m.pk_;
    s.selectContactType = type;
    s.maxSelectContactCount = kMaxSelectContactCount;
    // The empty test keeps a repeated set-up from adding the self entry and the handed-over
    // contacts a second time. For another type nothing is added, though the type and the limit are
    // still set.
    if (type == SelectContactTypeCreateChatroom && s.selectedContactArray.empty()) {
      s.selectedContactArray.push_back(m.makeSelfEntry(true));
      for (const ContactDataPtr& c : contacts) {
        if (!c) continue;
        auto entry = std::make_shared<SelectedContactData>();
        // Each contact is copied into its entry, so the caller's object is not shared. The entry
        // goes into the list but not into selectedContactDictionary.
        entry->contactData = std::make_shared<ContactData>(*c);
        entry->selected = true;
        s.selectedContactArray.push_back(std::move(entry));
      }
    }
    m.finishSetUp();
  });
}

void SelectContactModel::initForAddChatroomMemberWithType(int32_t type,
                                                          std::shared_ptr<ChatroomInfoModel> chatroomInfoModel) {
  onPickerQueue([type, info = std::move(chatroomInfoModel)](SelectContactModel& m) {
    PickerState& s = m.pk_;
    s.selectContactType = type;
    s.chatroomData = info ? info->chatroomData() : nullptr;
    if (info) {
      for (const MemberDetailDataPtr& detail : info->membersInformationArray()) {
        if (!detail) continue;
        std::shared_ptr<MemberData> member = detail->memberData();
        // Stored by jid, the field getOrganizationUserSelectEnable asks for when chat room members
        // are added. Members without a jid are not recorded and so do not lower the limit either.
        if (member && member->jid) s.existMemberJidSet.insert(*member->jid);
      }
    }
    // Must follow the loop, since the size of the set decides the limit: ten different jids leave
    // 182 places, and a jid met twice counts once.
    s.maxSelectContactCount = selectcontactmodes_local::modesLimitLess(s.existMemberJidSet.size());
    m.finishSetUp();
  });
}

void SelectContactModel::initForCreateMeetingWithType(int32_t type,
                                                      std::shared_ptr<CreateMeetingPort> createMeetingModel) {
  onPickerQueue([type, port = std::move(createMeetingModel)](SelectContactModel& m) {
    PickerState& s = m.pk_;
    s.selectContactType = type;
    s.createMeetingModel = port;
    std::vector<SelectedContactDataPtr> given;
    // Without a port the list stays empty and is still handed on, so the steps that follow are the
    // same in both cases.
    if (port) given = port->createMeetingSelectedMemberArray();
    m.setSelectedContactViewBySelectedArray(std::move(given));
    s.maxSelectContactCount = selectcontactmodes_local::modesLimitLess(s.existMemberJidSet.size());
    m.finishSetUp();
  });
}

void SelectContactModel::initForMeetingWithType(int32_t type, std::shared_ptr<MeetingModel> meetingModel) {
  onPickerQueue([type, meeting = std::move(meetingModel)](SelectContactModel& m) {
    PickerState& s = m.pk_;
    s.selectContactType = type;
    s.meetingModel = meeting;
    // Fills the set before its size is read for the limit; a null meeting adds nothing.
    m.addMeetingMembersToExistSet(meeting.get());
    s.maxSelectContactCount = selectcontactmodes_local::modesLimitLess(s.existMemberJidSet.size());
    m.finishSetUp();
  });
}

void SelectContactModel::initForMeetingAgendaWithType(int32_t type,
                                                      std::shared_ptr<CreateAgendaPort> createAgendaModel) {
  onPickerQueue([type, port = std::move(createAgendaModel)](SelectContactModel& m) {
    PickerState& s = m.pk_;
    s.selectContactType = type;
    s.createAgendaModel = port;
    // Read once and used to leave the signed-in user out of the participants, because the self
    // entry is added separately below.
    const std::string selfNiid = OrbModel::getLoginUserNiid();
    std::vector<SelectedContactDataPtr> list;
    if (port) {
      for (const ParticipantDataPtr& p : port->participantArray()) {
        if (!p) continue;
        const OptText niid = p->niid();
        if (!niid || *niid == selfNiid) continue;
        ContactDataPtr contact;
        auto entry = std::make_shared<SelectedContactData>();
        entry->selected = true;
        // A participant known to the store gets an entry with organization data, by which a later
        // removal of the department or group can find it. One who is not known gets a contact made
        // from the participant's own niid, name and portrait, and no organization data.
        if (std::optional<OrganizationUserData> user =
                OrganizationUserEntityController::selectOrganizationUserByNiid(niid)) {
          contact = contactDataOfOrganizationUser(*user, true);
          // The user is moved away here, so the contact has to be made from it on the line before.
          entry->organizationUserData = std::make_shared<OrganizationUserData>(std::move(*user));
        } else {
          contact = std::make_shared<ContactData>();
          contact->niid = niid;
          contact->name = p->name();
          if (std::shared_ptr<const Bytes> portrait = p->portrait64()) contact->portrait64 = *portrait;
        }
        entry->contactData = std::move(contact);
        list.push_back(std::move(entry));
      }
    }
    // Passing false skips the stored contact: without a login contact the entry carries just the
    // login name. It is added before the participants are handed over.
    s.selectedContactArray.push_back(m.makeSelfEntry(false));
    m.setSelectedContactViewBySelectedArray(std::move(list));
    s.maxSelectContactCount = selectcontactmodes_local::modesLimitLess(s.existMemberJidSet.size());
    m.finishSetUp();
  });
}

void SelectContactModel::addMeetingMembersToExistSet(const MeetingModel* meeting) {
  if (!meeting) return;
  for (const MeetingMemberDataPtr& member : meeting->meetingMemberArray()) {
    if (!member) continue;
    const OptText e164 = member->e164();
    // Numbers, not jids, go into the set for meetings, matching the e164 test in
    // getOrganizationUserSelectEnable. A member without a number is not recorded and does not
    // count against the limit.
    if (e164) pk_.existMemberJidSet.insert(*e164);
  }
}

void SelectContactModel::initForMeetingWithType(int32_t type, std::shared_ptr<ContactsModel> contactModel,
                                                std::shared_ptr<MeetingModel> meetingModel) {
  onPickerQueue([type, roster = std::move(contactModel), meeting = std::move(meetingModel)](SelectContactModel& m) {
    using namespace selectcontactmodes_local;
    PickerState& s = m.pk_;
    s.selectContactType = type;
    // The roster's lists, read before the picker's own lock is taken.
    std::vector<std::string> sections;
    ContactListMap rosterSections;
    OnlineNumberMap online;
    // A roster that is missing or is this picker itself is not read; the lists then stay empty and
    // no section is built below.
    if (roster && roster.get() != &m) {
      sections = roster->sectionStringArray();
      rosterSections = roster->contactsSectionsDictionary();
      online = roster->contactsOnlineNumberDictionary();
    }
    {
      // Guards the three lists shared with the base model. The lock ends with this block, before
      // the loop below calls changeContactsOnlineNumberDictionaryWithKey.
      std::lock_guard<std::mutex> guard(m.contactsCondition_);
      m.st_.sectionStringArray = std::move(sections);
      m.st_.contactsSectionsDictionary.clear();
      m.st_.contactsOnlineNumberDictionary = std::move(online);
    }
    s.contactsSectionsDictionary.clear();
    s.chatroomData = nullptr;
    s.meetingModel = meeting;
    m.addMeetingMembersToExistSet(meeting.get());

    std::vector<MeetingMemberDataPtr> members;
    // The members are read once, so all contacts are compared with the same list even if the
    // meeting changes meanwhile.
    if (meeting) members = meeting->meetingMemberArray();
    const bool h323 = NDVersionUtil::versionIsOrbH323();
    const auto isMember = [&members, h323](const ContactData& c) {
      for (const MeetingMemberDataPtr& member : members) {
        if (!member) continue;
        // In the H.323 variant a member is recognised by name, compared with the contact's number
        // and with its extension; otherwise the e164 numbers are compared.
        if (h323) {
          const OptText name = member->name();
          if (contactsinternal::sameText(name, c.e164) || contactsinternal::sameText(name, c.extNum)) return true;
        } else if (contactsinternal::sameText(member->e164(), c.e164)) {
          return true;
        }
      }
      return false;
    };
    for (const auto& [key, contacts] : rosterSections) {
      // Creates the section even if all of its contacts are left out, so its key remains with an
      // empty list.
      std::vector<SelectedContactDataPtr>& list = s.contactsSectionsDictionary[key];
      for (const ContactDataPtr& c : contacts) {
        if (!c) continue;
        // A missing state reads as 0 and therefore counts as present.
        const int64_t state = c->state.value_or(0);
        // Tested before the state, so a telephone contact goes through the online-number change
        // whatever its state is.
        if (c->isTelephoneContact()) {
          m.changeContactsOnlineNumberDictionaryWithKey(key);
          continue;
        }
        // Example for contacts that are no telephone contacts: state 7 is dropped here without
        // touching the online number. A meeting member with state 3 is dropped below with a change
        // of that number, one with state 6 without it. Somebody outside the meeting who has a
        // number is listed with state 2 and with state 6 alike.
        if (state > kModesOfflineState) continue;
        if (isMember(*c)) {
          if (state <= kModesLastPresentState) m.changeContactsOnlineNumberDictionaryWithKey(key);
          continue;
        }
        if (!c->e164) {
          if (state <= kModesLastPresentState) m.changeContactsOnlineNumberDictionaryWithKey(key);
          continue;
        }
        auto entry = std::make_shared<SelectedContactData>();
        entry->contactData = std::make_shared<ContactData>(*c);
        list.push_back(std::move(entry));
      }
    }
    // Publishes the roster lists without loading the organization tree; the selection limit is not
    // set here.
    m.publish();
  });
}

void SelectContactModel::initTelContactsWithContactModel(std::shared_ptr<ContactsModel> contactModel,
                                                         std::shared_ptr<MeetingModel> meetingModel) {
  onPickerQueue([roster = std::move(contactModel), meeting = std::move(meetingModel)](SelectContactModel& m) {
    using namespace selectcontactmodes_local;
    PickerState& s = m.pk_;
    s.selectContactType = SelectContactTypeAddTelephoneContactsInMeeting;
    std::vector<ContactGroupDataPtr> groups;
    ContactListMap rosterGroups;
    OnlineNumberMap online;
    // As in the section variant, the picker never reads itself as the roster, and the lists are
    // fetched before contactsCondition_ is locked.
    if (roster && roster.get() != &m) {
      groups = roster->contactGroupArray();
      rosterGroups = roster->contactsDictionary();
      online = roster->contactsOnlineNumberDictionary();
    }
    {
      std::lock_guard<std::mutex> guard(m.contactsCondition_);
      m.st_.contactGroupArray = std::move(groups);
      m.st_.contactsDictionary.clear();
      m.st_.contactsOnlineNumberDictionary = std::move(online);
    }
    s.contactsDictionary.clear();
    s.chatroomData = nullptr;
    s.meetingModel = meeting;

    std::vector<MeetingMemberDataPtr> members;
    if (meeting) members = meeting->meetingMemberArray();
    const auto isMember = [&members](const ContactData& c) {
      for (const MeetingMemberDataPtr& member : members) {
        // Members are recognised here by their name against the contact's sort text, not by number
        // as in the section variant.
        if (member && contactsinternal::sameText(member->name(), c.sort)) return true;
      }
      return false;
    };
    for (const auto& [key, contacts] : rosterGroups) {
      std::vector<SelectedContactDataPtr>& list = s.contactsDictionary[key];
      for (const ContactDataPtr& c : contacts) {
        if (!c) continue;
        // To be listed, a contact must be a telephone contact or have a phone number, and must not
        // be in the meeting. An ordinary contact without a phone number is left out; one with a
        // number is listed even with state 7, since no state is excluded here.
        const bool leftOut = (!c->isTelephoneContact() && !contactsinternal::hasText(c->phoneNo)) || isMember(*c);
        if (leftOut) {
          // Only those left out with a state up to 5, or with none, change the group's online
          // number; the listed ones leave it as the roster gave it.
          if (c->state.value_or(0) <= kModesLastPresentState) m.changeContactsOnlineNumberDictionaryWithKey(key);
          continue;
        }
        auto entry = std::make_shared<SelectedContactData>();
        entry->contactData = std::make_shared<ContactData>(*c);
        list.push_back(std::move(entry));
      }
    }
    m.publish();
  });
}

// ---------------------------------------------------------------- finish and clear

void SelectContactModel::finishAction() {
  onPickerQueue([](SelectContactModel& m) {
    using Action = void (SelectContactModel::*)();
    // The position in the table is the value of selectContactType, so the order must follow the
    // numbering of the types: 0 runs createChatroom, 8 runs addMemberForModifyAgenda. A new type
    // needs its action at the matching place.
    static constexpr Action kActions[] = {
        &SelectContactModel::createChatroom,
        &SelectContactModel::addMeetingMemberForCreate,
        &SelectContactModel::addMeetingMemberInMeeting,
        &SelectContactModel::createMulitMeeting,
        &SelectContactModel::addChatroomMember,
        &SelectContactModel::deleteChatroomMember,
        &SelectContactModel::addTelephoneContactsInMeeting,
        &SelectContactModel::addMemberForCreateAgenda,
        &SelectContactModel::addMemberForModifyAgenda,
    };
    // Read when the queued task runs, not when finishAction is called. A type outside the table,
    // such as -1 or 9, does nothing.
    const int32_t type = m.pk_.selectContactType;
    if (type < 0 || static_cast<size_t>(type) >= std::size(kActions)) return;
    (m.*kActions[type])();
  });
}

void SelectContactModel::clearModel() {
  onPickerQueue([](SelectContactModel& m) {
    // A search still running (the store's or the platform's) must not fill
    // the emptied lists when it answers.
    ++m.searchGeneration_;
    PickerState& s = m.pk_;
    // Has to run before the list is emptied: the rows are shared objects, and those also held in
    // organizationDictionary would otherwise come back open or ticked.
    for (const OrganizationDataPtr& row : s.currentDataArray) {
      if (!row) continue;
      switch (row->type) {
        case kOrganizationPublicGroup:
          if (PublicGroupDataPtr g = row->publicGroup()) g->isOpen = false;
          break;
        case kOrganizationUserDomain:
          if (UserDomainDataPtr d = row->userDomain()) d->isOpen = false;
          break;
        case kOrganizationDepartment:
          if (DepartmentDataPtr d = row->department()) {
            d->isOpen = false;
            d->isSelected = false;
          }
          break;
        case kOrganizationDepartmentUser:
          if (OrganizationUserDataPtr u = row->user()) u->isSelected = false;
          break;
        default:
          break;
      }
    }
    s.currentDataArray.clear();
    // Takes the self entry away too, so the empty test in the chat room set-up lets it be added
    // again next time.
    s.selectedContactArray.clear();
    s.searchedContactsArray.clear();
    // The top level is kept and shown again without a new load. Using find avoids creating an
    // empty "Default" list when none was loaded.
    auto top = s.organizationDictionary.find("Default");
    if (top != s.organizationDictionary.end()) s.currentDataArray = top->second;
    s.departmentIdArray.clear();
    s.selectedContactDictionary.clear();
    s.existMemberJidSet.clear();
    s.selectedDepartmentCountDictionary.clear();
    s.publicGroupNiidArray.clear();
    s.selectedPublicGroupCountDictionary.clear();
    // The platform search starts again from its first page next time.
    s.searchUsersString.clear();
    s.existInMeetingMemberCount = 0;
    // The full limit fits the emptied member set; a set-up that follows lowers it again by the
    // members it records.
    s.maxSelectContactCount = kMaxSelectContactCount;
    s.selectRow = 0;
    // Both updates are raised after the last field is reset, so they announce the cleared state.
    m.raiseContactsUpdate();
    m.raiseSelectedContactUpdate(false, false);
  });
}

}  // namespace orb
