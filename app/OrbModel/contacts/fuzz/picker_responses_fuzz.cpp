// The contact picker's answers and notices over any record a peer may send:
// byte 0 picks the handler (6088, 6082, 5063, 5149, 5106, 5103,
// "StrangerStateChanged"), byte 1 the picker's mode, the rest is the
// record (5063: the TImComm_Api head, then the room record). The picker is
// open, its search is the page's own text, it waits for the room named in
// the record, and it holds rows, search entries and chosen entries for the
// presence passes. A page never adds more than the record's 10 entries, and
// only a failed answer for its own room empties the selection.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_records.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/contacts/selectcontactmodel.h"
#include "zurtest/task_stack.h"

// The answers are handled on the model's queue (a pool thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

using orb::SelectContactModel;

template <size_t N>
std::string TextOf(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

template <class T>
void Put(mtc::platform::UserInfo& info, const char* key, const T& record) {
  info.set(key, mtc::platform::Box::of(record, mtc::ctrl::TypeEncoding(key)));
}

TRestErrorInfo_Api Success() {
  TRestErrorInfo_Api e;
  std::memset(&e, 0, sizeof e);
  e.dwErrorid = 1000;
  return e;
}

// Rows, search entries and chosen entries of the JIDs a record may name.
void Stock(SelectContactModel::PickerState& s, int32_t mode, const std::string& jid) {
  s.viewIsShown = true;
  s.selectContactType = mode;
  s.searchedContactsArray.clear();
  s.selectedContactArray.clear();
  s.existMemberJidSet = {jid, "u2@orb.test"};
  auto user = std::make_shared<orb::OrganizationUserData>();
  user->jid = jid;
  user->niid = "niid-fuzz";
  auto row = orb::OrganizationData::make(user, false);
  s.organizationDictionary["Default"] = {row};
  s.currentDataArray = {row};
  auto contact = std::make_shared<orb::ContactData>();
  contact->jid = jid;
  auto entry = std::make_shared<orb::SelectedContactData>();
  entry->contactData = contact;
  entry->organizationUserData = user;
  s.searchedContactsArray.push_back({row, nullptr});
  s.searchedContactsArray.push_back({nullptr, entry});
  s.selectedContactArray.push_back(entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static std::shared_ptr<SelectContactModel> model = SelectContactModel::create();
  const uint8_t which = data[0] % 7;
  const int32_t mode = data[1] % 9;
  data += 2;
  size -= 2;
  auto info = std::make_shared<mtc::platform::UserInfo>();
  std::string name;
  std::string jid = "u1@orb.test";
  std::string text;
  bool ownFailure = false;
  switch (which) {
    case 0: {
      auto page = orbfuzz::Fill<TMTWbParse_Quor_SearchUsers_Api>(data, size);
      text = TextOf(page->achStr);
      Put(*info, "TRestErrorInfo_Api", Success());
      Put(*info, "TMTWbParse_Quor_SearchUsers_Api", *page);
      name = "6088";
      break;
    }
    case 1: {
      auto page = orbfuzz::Fill<TMTWBParse_Quor_QueryUsers_Api>(data, size);
      Put(*info, "TRestErrorInfo_Api", Success());
      Put(*info, "TMTWBParse_Quor_QueryUsers_Api", *page);
      name = "6082";
      break;
    }
    case 2: {
      auto comm = orbfuzz::Fill<TImComm_Api>(data, size < 4 ? size : 4);
      auto room = orbfuzz::Fill<TImMultiChatCreateInfo_Api>(data + (size < 4 ? size : 4), size < 4 ? 0 : size - 4);
      text = TextOf(room->achChatname);
      ownFailure = comm->dwErrID != 0;
      Put(*info, "TImComm_Api", *comm);
      Put(*info, "TImMultiChatCreateInfo_Api", *room);
      name = "5063";
      break;
    }
    case 3: {
      auto no = orbfuzz::Fill<TImNO_Api>(data, size);
      Put(*info, "TImComm_Api", TImComm_Api{});
      Put(*info, "TImNO_Api", *no);
      name = "5149";
      break;
    }
    case 4: {
      auto list = orbfuzz::Fill<TImUserStateList_Api>(data, size);
      jid = TextOf(list->atArray[0].achNo);
      Put(*info, "TImComm_Api", TImComm_Api{});
      Put(*info, "TImUserStateList_Api", *list);
      name = "5106";
      break;
    }
    case 5: {
      auto list = orbfuzz::Fill<TDeviceOnlineStateCacheList_Api>(data, size);
      jid = TextOf(list->atArray[0].tStatus.achNo);
      Put(*info, "TDeviceOnlineStateCacheList_Api", *list);
      name = "5103";
      break;
    }
    default: {
      auto state = orbfuzz::Fill<TDeviceOnlineState_Api>(data, size);
      jid = TextOf(state->achNo);
      // As the roster model posts it: the raw record under "object".
      info->set("object", mtc::platform::Box::of(*state, "TDeviceOnlineState_Api"));
      name = "StrangerStateChanged";
      break;
    }
  }
  model->editStateForTest([mode, jid, text](SelectContactModel::PickerState& s) {
    Stock(s, mode, jid);
    s.searchUsersString = text;
    s.existInMeetingMemberCount = 0;
    s.addChatroomName = text;
  });
  if (which == 2) model->perform([](orb::UserInformationModel& m) { static_cast<SelectContactModel&>(m).createChatroom(); });
  const mtc::platform::Notification note{name, info};
  model->perform([which, note](orb::UserInformationModel& base) {
    auto& m = static_cast<SelectContactModel&>(base);
    switch (which) {
      case 0: m.restUserListByStrResponse(note); break;
      case 1: m.restConditionResponse(note); break;
      case 2: m.imMulitChatCreateResponse(note); break;
      case 3: m.imTempSubscribeResponse(note); break;
      case 4: m.imGetUsersStateNotify(note); break;
      case 5: m.imPushMemberStatusNotify(note); break;
      default: m.strangerStateChanged(note); break;
    }
  });
  if (!model->waitIdle()) __builtin_trap();
  const orb::SelectContactSnapshot snap = model->snapshot();
  if (snap.searchedContactsArray.size() > 12) __builtin_trap();
  // The chosen entry stays, unless the picker's own room failed (the
  // picker is then cleared).
  if (!ownFailure && snap.selectedContactArray.size() != 1) __builtin_trap();
  return 0;
}
