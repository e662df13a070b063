// SelectContactModel: the answers and notices that reach the picker: the
// chat room it asked for (5063), the pages of a platform user search (6088
// by text, 6082 by condition), the temporary presence subscription of the
// users found (5149) and the presence answers and pushes (5106, 5103,
// "StrangerStateChanged"). Every handler runs on the model's queue.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "contactsmodel_internal.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/imctrl.h"
#include "orb/modelhelpers.h"
#include "orb/chat/historymodel.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/orbmodel.h"

namespace orb {

namespace selectcontactresponses_local {

constexpr size_t kJidBytes = 64;
// The platform search sends at most this many bytes of the typed text.
constexpr size_t kSearchTextBytes = 32;
// A meeting's chat room.
constexpr int32_t kMeetingRoom = 2;
// What the presence handlers preset before reading a record.
constexpr int32_t kPresetState = 1;

void logLine(const char* text) { contactsinternal::logLine(text); }

// The search text as the request carried it (cut at a whole character).
std::string sentSearchText(const std::string& text) {
  char field[kSearchTextBytes + 1];
  contactsinternal::copyText(field, text, kSearchTextBytes);
  return contactsinternal::fieldText(field);
}

bool sameJid(const OptText& jid, const std::string& no) { return jid && *jid == no; }

// The field a mode knows a found person by: the niid in modes 7 and 8, the
// E.164 in mode 2, else the JID.
enum class SearchKeyField { kNiid, kE164, kJid };
SearchKeyField searchKeyField(int32_t mode) {
  switch (mode) {
    case SelectContactTypeAddMemberForCreateAgenda:
    case SelectContactTypeAddMemberForModifyAgenda:
      return SearchKeyField::kNiid;
    case SelectContactTypeAddMeetingMemberInMeeting:
      return SearchKeyField::kE164;
    default:
      return SearchKeyField::kJid;
  }
}

// The first person the platform search found (an entry with a roster
// record; local hits, rows, are not that kind) with this JID takes the state.
void setFoundPersonState(const std::vector<PickerSearchItem>& found, const std::string& no, int32_t state) {
  for (const PickerSearchItem& item : found) {
    if (!item.entry || !item.entry->contactData) continue;
    if (sameJid(item.entry->contactData->jid, no)) {
      item.entry->contactData->state = state;
      return;
    }
  }
}

// A user row (type 1 or 4) with this JID.
OrganizationUserDataPtr userRowWithJid(const OrganizationDataPtr& row, const std::string& jid) {
  if (!row || (row->type != kOrganizationPublicGroupUser && row->type != kOrganizationDepartmentUser)) return nullptr;
  OrganizationUserDataPtr user = row->user();
  return user && sameJid(user->jid, jid) ? user : nullptr;
}

// A presence record of a notification: preset state and maxstate when it
// cannot be read.
TDeviceOnlineState_Api readPresence(const mtc::platform::Notification& note) {
  TDeviceOnlineState_Api state;
  if (!contactsinternal::readRecord(note, HistoryModel::kNoteObjectKey, &state) &&
      !contactsinternal::readRecord(note, "TDeviceOnlineState_Api", &state)) {
    std::memset(static_cast<void*>(&state), 0, sizeof state);
    state.emState = kPresetState;
    state.emMaxstate = kPresetState;
  }
  return state;
}

}  // namespace selectcontactresponses_local

// ---------------------------------------------------------------- the room asked for

void SelectContactModel::imMulitChatCreateResponse(const Note& note) {
  selectcontactresponses_local::logLine("SelectContactModel:imMulitChatCreateResponse");
  TImComm_Api comm;
  (void)contactsinternal::readRecord(note, "TImComm_Api", &comm);
  TImMultiChatCreateInfo_Api info;
  if (!contactsinternal::readRecord(note, "TImMultiChatCreateInfo_Api", &info)) {
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    info.emMultichattype = 1;
  }
  // Every picker hears every creation: only the answer for the name this
  // one sent is its own.
  const bool ours = pendingChatroomName_ && *pendingChatroomName_ == contactsinternal::fieldText(info.achChatname);
  if (comm.dwErrID != 0) {
    contactsinternal::logLine(
        contactsinternal::format("SelectContactModel:imMulitChatCreateResponse:fail=%d", static_cast<int>(comm.dwErrID)));
    if (ours) {
      // The room will not come: the selection is dropped, so the next
      // opening starts empty (clearModel reports the emptied lists).
      pendingChatroomName_.reset();
      clearModel();
    }
    return;
  }
  selectcontactresponses_local::logLine("SelectContactModel:imMulitChatCreateResponse:success");
  if (!ours) return;
  pendingChatroomName_.reset();
  if (info.emMultichattype == selectcontactresponses_local::kMeetingRoom) return;
  addChatroomMemberWithRoomId(contactsinternal::fieldText(info.achRoomid), info.dwSessionid);
  raiseSelectContactFinish();
}

// ---------------------------------------------------------------- search pages

std::string SelectContactModel::searchKeyOfContact(const ContactData& contact) const {
  switch (selectcontactresponses_local::searchKeyField(pk_.selectContactType)) {
    case selectcontactresponses_local::SearchKeyField::kNiid:
      return contact.niid.value_or(std::string());
    case selectcontactresponses_local::SearchKeyField::kE164:
      return contact.e164.value_or(std::string());
    default:
      return contact.jid.value_or(std::string());
  }
}

// The entry of a user of a page: its contact filled from the record now;
// the portrait is fetched on a global queue and put in when it comes.
SelectedContactDataPtr SelectContactModel::platformSearchEntry(const TMTWbParse_Quor_EntUser_Api& user) {
  auto contact = std::make_shared<ContactData>();
  TMTWbParse_Quor_EntUser_Api bare = user;
  bare.achPortrait64[0] = '\0';
  NovadeskFunction::translateWeiboInfo(&bare, *contact);
  if (user.achPortrait64[0] != '\0') {
    std::weak_ptr<SelectContactModel> weak = weakPicker();
    std::weak_ptr<ContactData> target = contact;
    NovadeskFunction::translateWeiboInfoAsync(&user, ContactData(), [weak, target](ContactData fetched) {
      if (!fetched.portrait64) return;
      auto self = weak.lock();
      if (!self) return;
      self->onPickerQueue([target, portrait = std::move(fetched.portrait64)](SelectContactModel& m) mutable {
        if (ContactDataPtr c = target.lock()) {
          c->portrait64 = std::move(portrait);
          m.publish();
        }
      });
    });
  }
  auto entry = std::make_shared<SelectedContactData>();
  entry->contactData = std::move(contact);
  return entry;
}

// Steps 3 and 4 of a page: the users turned into entries (those already
// present counted instead), subscriptions in modes 1 to 3, the block.
void SelectContactModel::takePlatformSearchPage(const TMTWbParse_Quor_EntUsers_Api& users, uint32_t totalCount) {
  const size_t count = std::min<size_t>(users.dwUsernum, sizeof users.atUser / sizeof users.atUser[0]);
  const int32_t mode = pk_.selectContactType;
  const bool subscribe = mode == SelectContactTypeAddMeetingMemberForCreate ||
                         mode == SelectContactTypeAddMeetingMemberInMeeting ||
                         mode == SelectContactTypeCreateMultiMeeting;
  using selectcontactresponses_local::SearchKeyField;
  const SearchKeyField field = selectcontactresponses_local::searchKeyField(mode);
  // The keys of the people chosen so far (the page does not change them).
  std::set<std::string> chosenKeys;
  for (const SelectedContactDataPtr& chosen : pk_.selectedContactArray) {
    if (chosen && chosen->contactData) chosenKeys.insert(searchKeyOfContact(*chosen->contactData));
  }
  CImCtrl* im = contactsinternal::imCtrl();
  for (size_t i = 0; i < count; ++i) {
    const TMTWbParse_Quor_EntUser_Api& user = users.atUser[i];
    const std::string key = field == SearchKeyField::kNiid   ? contactsinternal::fieldText(user.achNiid)
                            : field == SearchKeyField::kE164 ? contactsinternal::fieldText(user.achE164)
                                                             : contactsinternal::fieldText(user.achJid);
    if (queryResultContactIsExist(key)) {
      ++pk_.existInMeetingMemberCount;
      continue;
    }
    SelectedContactDataPtr entry = platformSearchEntry(user);
    entry->selected = chosenKeys.count(key) > 0;
    pk_.searchedContactsArray.push_back(PickerSearchItem{nullptr, std::move(entry)});
    if (subscribe) {
      TImNO_Api no;
      std::memset(static_cast<void*>(&no), 0, sizeof no);
      contactsinternal::copyText(no.achNo, contactsinternal::fieldText(user.achJid),
                                 selectcontactresponses_local::kJidBytes);
      if (im != nullptr) (void)im->ImTempSubscribeReq(OrbModel::getImHandle(), &no);
    }
  }
  raiseSearchUsers(false, totalCount == pk_.searchedContactsArray.size() + pk_.existInMeetingMemberCount);
}

void SelectContactModel::restUserListByStrResponse(const Note& note) {
  selectcontactresponses_local::logLine("SelectContactModel:restUserListByStrResponse");
  if (!pk_.viewIsShown) return;
  auto page = contactsinternal::readLargeRecord<TMTWbParse_Quor_SearchUsers_Api>(note, "TMTWbParse_Quor_SearchUsers_Api");
  const std::string text = contactsinternal::fieldText(page->achStr);
  if (text != pk_.searchUsersString && text != selectcontactresponses_local::sentSearchText(pk_.searchUsersString)) {
    // A page of an older search.
    if (page->dwTotalcount == 0) raiseSearchUsers(true, true);
    return;
  }
  if (page->tUsers.dwUsernum == 0) {
    raiseSearchUsers(true, true);
  } else {
    takePlatformSearchPage(page->tUsers, page->dwTotalcount);
  }
  if (page->dwTotalcount == pk_.searchedContactsArray.size()) pk_.searchUsersString.clear();
}

void SelectContactModel::restConditionResponse(const Note& note) {
  selectcontactresponses_local::logLine("SelectContactModel:restConditionResponse");
  if (!pk_.viewIsShown) return;
  auto page = contactsinternal::readLargeRecord<TMTWBParse_Quor_QueryUsers_Api>(note, "TMTWBParse_Quor_QueryUsers_Api");
  if (page->tUsers.dwUsernum == 0) {
    raiseSearchUsers(true, true);
    return;
  }
  takePlatformSearchPage(page->tUsers, page->dwTotalcount);
  if (page->dwTotalcount == pk_.searchedContactsArray.size()) pk_.searchUsersString.clear();
}

// ---------------------------------------------------------------- presence

void SelectContactModel::imTempSubscribeResponse(const Note& note) {
  if (!pk_.viewIsShown) return;
  selectcontactresponses_local::logLine("SelectContactModel:imTempSubscribeResponse");
  TImNO_Api no;
  (void)contactsinternal::readRecord(note, "TImNO_Api", &no);
  TImNOList_Api list;
  std::memset(static_cast<void*>(&list), 0, sizeof list);
  list.dwArrayCount = 1;
  contactsinternal::copyText(list.atArray[0], contactsinternal::fieldText(no.achNo),
                             selectcontactresponses_local::kJidBytes);
  if (CImCtrl* im = contactsinternal::imCtrl()) (void)im->ImGetUsersStateReq(OrbModel::getImHandle(), &list);
}

void SelectContactModel::imGetUsersStateNotify(const Note& note) {
  if (!pk_.viewIsShown) return;
  selectcontactresponses_local::logLine("SelectContactModel:imGetUsersStateNotify");
  TImUserStateList_Api list;
  (void)contactsinternal::readRecord(note, "TImUserStateList_Api", &list);
  // The first entry, whatever the count says.
  const std::string no = contactsinternal::fieldText(list.atArray[0].achNo);
  const int32_t state = NovadeskFunction::translateContactState(list.atArray[0].emState);
  selectcontactresponses_local::setFoundPersonState(pk_.searchedContactsArray, no, state);
  publish();
  searchContactsEndBlock.raise();
}

void SelectContactModel::strangerStateChanged(const Note& note) {
  if (!pk_.viewIsShown || pk_.searchedContactsArray.empty()) return;
  const TDeviceOnlineState_Api presence = selectcontactresponses_local::readPresence(note);
  const std::string no = contactsinternal::fieldText(presence.achNo);
  const int32_t state = NovadeskFunction::translateContactState(presence.emMaxstate);
  selectcontactresponses_local::setFoundPersonState(pk_.searchedContactsArray, no, state);
  publish();
  searchContactsEndBlock.raise();
}

void SelectContactModel::imPushMemberStatusNotify(const Note& note) {
  if (!pk_.viewIsShown) return;
  selectcontactresponses_local::logLine("SelectContactModel:imPushMemberStatusNotify");
  auto list = contactsinternal::readLargeRecord<TDeviceOnlineStateCacheList_Api>(note, "TDeviceOnlineStateCacheList_Api");
  const size_t count = std::min<size_t>(list->dwArrayNum, sizeof list->atArray / sizeof list->atArray[0]);
  if (count == 0) return;
  struct Item {
    std::string jid;
    uint64_t state;
    bool self;
  };
  std::vector<Item> items;
  items.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const TDeviceOnlineState_Api& s = list->atArray[i].tStatus;
    items.push_back({contactsinternal::fieldText(s.achNo),
                     static_cast<uint64_t>(NovadeskFunction::translateContactState(s.emState)), s.bSelf != 0});
  }
  bool redraw = false;
  // The organization cache (own devices too).
  bool updated = false;
  for (const Item& item : items) {
    for (auto& [key, rows] : pk_.organizationDictionary) {
      for (const OrganizationDataPtr& row : rows) {
        if (OrganizationUserDataPtr user = selectcontactresponses_local::userRowWithJid(row, item.jid)) {
          user->state = item.state;
          updated = true;
          break;
        }
      }
    }
    if (updated && !redraw) {
      redraw = std::any_of(pk_.currentDataArray.begin(), pk_.currentDataArray.end(), [&](const OrganizationDataPtr& row) {
        return selectcontactresponses_local::userRowWithJid(row, item.jid) != nullptr;
      });
    }
  }
  // The local search hits (platform entries are not this push's kind).
  if (!pk_.searchedContactsArray.empty()) {
    for (const Item& item : items) {
      if (item.self) continue;
      for (const PickerSearchItem& hit : pk_.searchedContactsArray) {
        if (OrganizationUserDataPtr user = selectcontactresponses_local::userRowWithJid(hit.row, item.jid)) {
          user->state = item.state;
          redraw = true;
          break;
        }
      }
    }
  }
  if (redraw) raiseContactsUpdate();
  if (!pk_.selectedContactArray.empty()) {
    for (const Item& item : items) {
      if (item.self) continue;
      for (const SelectedContactDataPtr& entry : pk_.selectedContactArray) {
        if (entry && entry->organizationUserData &&
            selectcontactresponses_local::sameJid(entry->organizationUserData->jid, item.jid)) {
          entry->organizationUserData->state = item.state;
          redraw = true;
          break;
        }
      }
    }
    if (redraw) raiseSelectedContactUpdate(false, false);
  }
}

}  // namespace orb
