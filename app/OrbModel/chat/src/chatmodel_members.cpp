// The chat model's room members: the two mention candidate lists built
// from the room's members, their changes as members come and go, the "@"
// search over them, and the meeting started with the room's members.
#include <cstring>
#include <memory>
#include <utility>

#include "chatcontacts.h"
#include "chatmention_search.h"
#include "chatroomtext.h"
#include "mtapi/apistruct_structrest.h"
#include "orb/chat/chatmodel.h"
#include "orb/orbmodel.h"
#include "orb/pinyin.h"
#include "orb/store/orgstore.h"

namespace orb {

namespace roommembers {

// The invitees a meeting record takes less the caller's own place.
constexpr uint32_t kMaxRoomMeetingInvitees = 191;
constexpr size_t kMeetingNameBytes = 128;
constexpr size_t kInviteNameBytes = 128;
constexpr size_t kInviteAccountBytes = 64;
constexpr int32_t kAddrE164 = 1;  // emAddrE164

std::string contactJid(const MemberDetailDataPtr& detail) {
  const std::shared_ptr<ContactData> contact = detail ? detail->contactData() : nullptr;
  return contact && contact->jid ? *contact->jid : std::string();
}

bool contains(const OptText& text, std::string_view part) {
  return text && text->find(part) != std::string::npos;
}

}  // namespace roommembers


// ---- room members, mentions and the room's meeting (rooms)

void ChatModel::createChatroomMembersInformation() {
  onQueue([](ChatModel& m) {
    std::optional<ChatMembers> members;
    {
      std::lock_guard<std::mutex> guard(m.stateLock_);
      members = m.st_.membersDictionary;
    }
    std::vector<MemberDetailDataPtr> all;
    std::vector<MemberDetailDataPtr> candidates;
    const size_t count = members ? members->size() : 0;
    all.reserve(count);
    candidates.reserve(count);
    const std::shared_ptr<const ContactData> login = OrbModel::getLoginUserContactData();
    bool selfFound = false;
    if (members) {
      for (const auto& [key, member] : *members) {
        if (!member) continue;
        auto detail = std::make_shared<MemberDetailData>();
        detail->setMemberData(member);
        all.push_back(detail);
        const std::string jid = member->jid.value_or(std::string());
        // The login user is listed but never a mention candidate.
        if (!selfFound && login && login->jid && !jid.empty() && jid == *login->jid) {
          detail->setContactData(std::make_shared<ContactData>(*login));
          detail->setIsSelf(true);
          selfFound = true;
          continue;
        }
        if (jid.empty()) continue;
        chatcontacts::MemberContact found = chatcontacts::ForMemberJid(jid);
        detail->setContactData(std::move(found.contact));
        detail->setIsFriend(found.isFriend);
        candidates.push_back(std::move(detail));
      }
    }
    m.write([&](State& s) {
      s.membersInformationArray = std::move(all);
      s.atMembersInformationArray = std::move(candidates);
    });
  });
}

void ChatModel::clearMembersInformation() {
  onQueue([](ChatModel& m) { m.write([](State& s) { s.membersInformationArray.reset(); }); });
}

void ChatModel::updateChatroomMembersInformationArray(bool add, std::shared_ptr<const ContactData> contact) {
  if (!contact) return;
  onQueue([add, contact = std::move(contact)](ChatModel& m) {
    m.write([&](State& s) {
      if (!s.membersInformationArray) return;
      if (add) {
        auto detail = std::make_shared<MemberDetailData>();
        detail->setContactData(std::make_shared<ContactData>(*contact));
        s.membersInformationArray->push_back(detail);
        if (!s.atMembersInformationArray) s.atMembersInformationArray.emplace();
        s.atMembersInformationArray->push_back(std::move(detail));
        return;
      }
      const std::string jid = contact->jid.value_or(std::string());
      for (std::optional<std::vector<MemberDetailDataPtr>>* list :
           {&s.membersInformationArray, &s.atMembersInformationArray}) {
        if (!*list) continue;
        auto& rows = **list;
        for (auto it = rows.begin(); it != rows.end(); ++it) {
          if (roommembers::contactJid(*it) == jid) {
            rows.erase(it);
            break;
          }
        }
      }
    });
  });
}

// The search runs on the caller's thread over a copy of the candidates, and
// its result is in searchAtMembersArray when it returns: the view reads it
// right after (no block tells it).
void ChatModel::searchAtMembersWithSearchString(std::string search) {
  std::vector<MemberDetailDataPtr> candidates;
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    st_.searchAtMembersArray.clear();
    if (st_.atMembersInformationArray) candidates = *st_.atMembersInformationArray;
  }
  const bool chinese = chatsearch::holdsCjkUnit(search);
  const std::string expression = chinese ? std::string() : PinyinMatchUtil::keyWordToRegExp(PinyinMatchUtil::lowerCaseAscii(search));
  std::vector<MemberDetailDataPtr> found;
  for (const MemberDetailDataPtr& detail : candidates) {
    const std::shared_ptr<ContactData> contact = detail ? detail->contactData() : nullptr;
    if (!contact) continue;
    bool match = false;
    if (chinese) {
      match = roommembers::contains(contact->name, search);
    } else {
      match = PinyinMatchUtil::isMatchKeyStrReg(contact->sortNamePinyin.value_or(std::string()), expression) ||
              PinyinMatchUtil::isMatchKeyStrReg(contact->sortMarkNamePinyin.value_or(std::string()), expression) ||
              roommembers::contains(contact->e164, search);
    }
    if (match) found.push_back(detail);
  }
  std::lock_guard<std::mutex> guard(stateLock_);
  st_.searchAtMembersArray = std::move(found);
}

void ChatModel::createChatroomMeeting(int32_t callProtocol, std::string name) {
  std::string roomId;
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    if (st_.chatroomData && st_.chatroomData->roomId) roomId = *st_.chatroomData->roomId;
  }
  std::weak_ptr<ChatModel> weak = weakChat();
  auto timer = MainTimer::once(std::chrono::seconds(2), [weak, callProtocol, name = std::move(name), roomId] {
    std::shared_ptr<ChatModel> self = weak.lock();
    if (!self) return;
    self->onQueue([callProtocol, name, roomId](ChatModel& m) { m.startChatroomMeeting(callProtocol, name, roomId); });
  });
  std::lock_guard<std::mutex> guard(chatroomMeetingTimersLock_);
  std::erase_if(chatroomMeetingTimers_, [](const std::shared_ptr<MainTimer>& t) { return !t->active(); });
  chatroomMeetingTimers_.push_back(std::move(timer));
}

// On the queue, two seconds after the request.
void ChatModel::startChatroomMeeting(int32_t callProtocol, const std::string& name, const std::string& roomId) {
  if (OrbModel::getCallingViewClosed()) return;  // the user gave up meanwhile
  auto record = std::make_unique<TMTInstantConference_Api>();
  TMTInstantConference_Api& r = *record;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  chatroomtext::copyCut(r.achName, sizeof r.achName, name, roommembers::kMeetingNameBytes);
  const std::shared_ptr<ChatroomsLookup> rooms = chatroomsModel();
  const ChatMembers members = rooms ? rooms->selectMembersByChatroomId(roomId) : ChatMembers();
  const std::shared_ptr<const ContactData> login = OrbModel::getLoginUserContactData();
  const std::string loginJid = OrbModel::getLoginUserJid();
  for (const auto& [key, member] : members) {
    if (r.dwInviteMemberNum >= roommembers::kMaxRoomMeetingInvitees) break;
    if (!member) continue;
    const std::string jid = member->jid.value_or(std::string());
    ContactData contact;
    if (!jid.empty() && ((login && login->jid && jid == *login->jid) || jid == loginJid)) {
      if (login) contact = *login;
    } else if (std::optional<OrganizationUserData> user =
                   OrganizationUserEntityController::selectOrganizationUserByJid(jid)) {
      contact = *chatcontacts::OfOrganizationUser(*user);
    }
    if (!contact.e164 || contact.e164->empty()) continue;  // only members with a number are invited
    TMTInviteMember_Api& invitee = r.atInviteMembers[r.dwInviteMemberNum];
    chatroomtext::copyCut(invitee.achName, sizeof invitee.achName, contact.sort.value_or(std::string()),
                          roommembers::kInviteNameBytes);
    chatroomtext::copyCut(invitee.achAccount, sizeof invitee.achAccount, *contact.e164, roommembers::kInviteAccountBytes);
    invitee.emAccountType = roommembers::kAddrE164;
    invitee.emProtocol = 0;
    ++r.dwInviteMemberNum;
  }
  OrbModel::createMeeting(callProtocol, r);
}

}  // namespace orb
