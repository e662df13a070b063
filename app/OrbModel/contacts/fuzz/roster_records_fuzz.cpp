// The roster model over any roster records the IM service may send: the
// group, member and presence pages, presence pushes and the roster changes,
// in any order and with any counts and texts. Each input is a run of events
// [selector (1 byte)][length (2 bytes, little-endian)][record bytes], the
// record cut or zero-padded to its size. After every event the roster's
// containers must hold together: online counts never below 0, every index
// letter once with a list of its own, "#" last, a person once per letter.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/contacts/contactsmodel.h"
#include "zurtest/task_stack.h"

// The handlers run on the model's queue (a pool thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

using orb::ContactsModel;
using Handler = void (ContactsModel::*)(const ContactsModel::Note&);

struct Event {
  Handler handler;
  const char* key;  // the record's name (null: none)
  size_t size;
  bool withComm;  // a TImComm_Api beside it, its result from the first byte
};

const Event kEvents[] = {
    {&ContactsModel::imMembersDataReady, nullptr, 0, true},
    {&ContactsModel::imQueryGroupInfoByGroupSn, "TImGroupList_Api", sizeof(TImGroupList_Api), true},
    {&ContactsModel::imQueryGroupInfoByGroupSnFinish, "TImSn_Api", sizeof(TImSn_Api), true},
    {&ContactsModel::imQueryMemberInfoByGroupSn, "TImMemberList_Api", sizeof(TImMemberList_Api), true},
    {&ContactsModel::imQueryMemberInfoByGroupFinish, "TImSn_Api", sizeof(TImSn_Api), true},
    {&ContactsModel::imQueryOnlineStateByGroupSnEx, "TImUserStateListEx_Api", sizeof(TImUserStateListEx_Api), true},
    {&ContactsModel::imQueryOnlineStateByGroupSnExFinish, "TImSn_Api", sizeof(TImSn_Api), true},
    {&ContactsModel::imQueryOnlineStateByGroupSn, "TImUserStateList_Api", sizeof(TImUserStateList_Api), true},
    {&ContactsModel::imQueryOnlineStateByGroupFinish, "TImSn_Api", sizeof(TImSn_Api), true},
    {&ContactsModel::imMemberOnlineStateChange, "TDeviceOnlineState_Api", sizeof(TDeviceOnlineState_Api), true},
    {&ContactsModel::imMemberAddResult, "TImMemberInfo_Api", sizeof(TImMemberInfo_Api), true},
    {&ContactsModel::imAddMemberInfoResult, "TImMemberFullInfo_Api", sizeof(TImMemberFullInfo_Api), true},
    {&ContactsModel::imMemberDeleted, "TImSn_Api", sizeof(TImSn_Api), true},
    {&ContactsModel::imMemberModifyNotify, "TImMemberInfo_Api", sizeof(TImMemberInfo_Api), true},
    {&ContactsModel::imGroupAddInfoResult, "TImGroupInfo_Api", sizeof(TImGroupInfo_Api), true},
    {&ContactsModel::imGroupDeleteResult, "TImSn_Api", sizeof(TImSn_Api), true},
    {&ContactsModel::imGroupModifyResult, "TImGroupInfo_Api", sizeof(TImGroupInfo_Api), true},
    {&ContactsModel::imQueryAddMemberResult, "TRestErrorInfo_Api", sizeof(TRestErrorInfo_Api), false},
    {&ContactsModel::contactsChangeWhenImDisconnect, nullptr, 0, false},
    {&ContactsModel::removeAllContacts, nullptr, 0, false},
};

void check(ContactsModel& roster) {
  for (const auto& [sn, count] : roster.contactsOnlineNumberDictionary())
    if (count < 0) __builtin_trap();
  const std::vector<std::string> keys = roster.sectionStringArray();
  const orb::ContactListMap sections = roster.contactsSectionsDictionary();
  if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) __builtin_trap();
  if (keys.size() != sections.size()) __builtin_trap();
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == ContactsModel::kOtherSection && i + 1 != keys.size()) __builtin_trap();
    auto it = sections.find(keys[i]);
    if (it == sections.end() || it->second.empty()) __builtin_trap();
    std::set<std::string> jids;
    for (const auto& c : it->second)
      if (c->jid && !c->jid->empty() && !jids.insert(*c->jid).second) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto roster = ContactsModel::create();
  size_t at = 0;
  while (at + 3 <= size) {
    const Event& e = kEvents[data[at] % (sizeof kEvents / sizeof kEvents[0])];
    const size_t length = size_t(data[at + 1]) | (size_t(data[at + 2]) << 8);
    at += 3;
    const size_t take = std::min(length, size - at);
    std::vector<uint8_t> bytes(e.size, 0);
    if (take != 0 && e.size != 0) std::memcpy(bytes.data(), data + at, std::min(take, e.size));
    at += take;

    auto info = std::make_shared<mtc::platform::UserInfo>();
    if (e.withComm) {
      TImComm_Api comm{};
      comm.dwErrID = take > 0 ? data[at - take] % 2 : 0;
      info->set("TImComm_Api", mtc::platform::Box::of(comm, ""));
    }
    if (e.key != nullptr) info->set(e.key, mtc::platform::Box::copy(bytes.data(), bytes.size(), ""));
    mtc::platform::Notification note{"roster", info};
    const Handler handler = e.handler;
    roster->perform([handler, note](orb::UserInformationModel& m) { (static_cast<ContactsModel&>(m).*handler)(note); });
    (void)roster->waitIdle();
    check(*roster);
  }
  roster.reset();
  return 0;
}
