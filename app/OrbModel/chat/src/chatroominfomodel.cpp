// The chat-room information models (see chatroominfomodel.h).
#include "orb/chat/chatroominfomodel.h"

#include <cstring>
#include <utility>

#include "chatcontacts.h"
#include "chatroomtext.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/notification.h"
#include "orb/chat/historymodel.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"

namespace orb {

namespace roominfo {

// ChatroomMemberInfoModel posts under this name and ChatroomInfoModel observes it, which is how a
// contact queried for one member reaches the room's list.
constexpr const char* kContactInfoNote = "QueryContactInfoToUpdateHistory";

// A missing detail, member or JID gives an empty text, so callers can compare rows without null
// checks.
std::string jidOf(const MemberDetailDataPtr& detail) {
  if (!detail) return {};
  const std::shared_ptr<MemberData> member = detail->memberData();
  return member && member->jid ? *member->jid : std::string();
}

int32_t stateOf(const MemberDetailDataPtr& detail) {
  const std::shared_ptr<MemberData> member = detail ? detail->memberData() : nullptr;
  // A missing member counts as state 0, which bucketOf puts in the last bucket.
  return member ? member->state : 0;
}

bool isCreatorRow(const MemberDetailDataPtr& detail) {
  const std::shared_ptr<MemberData> member = detail ? detail->memberData() : nullptr;
  return member && member->isCreator;
}

// The row's sort name (a copy: the row's contact may be replaced).
OptText sortOf(const MemberDetailDataPtr& detail) {
  const std::shared_ptr<ContactData> contact = detail ? detail->contactData() : nullptr;
  return contact ? contact->sort : std::nullopt;
}

int32_t compareSort(const OptText& a, const OptText& b) {
  return NovadeskFunction::compareFunction(a ? std::optional<std::string_view>(*a) : std::nullopt,
                                           b ? std::optional<std::string_view>(*b) : std::nullopt);
}

// The index of the first bucket end that grows with a member of the state
// (5: none), and the bucket's own start: state 2 [c0, c1), 3 [c1, c2),
// 4 [c2, c3), 5 [c3, c4), other [c4, count).
int bucketOf(int32_t state) {
  switch (state) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return 5;
  }
}

}  // namespace roominfo


// ---------------------------------------------------------------- ChatroomInfoModel

std::shared_ptr<ChatroomInfoModel> ChatroomInfoModel::create() {
  // Registration happens here and not in the constructor because a weak pointer needs an existing
  // shared owner. A model made in another way gets no contact notes.
  auto model = std::make_shared<ChatroomInfoModel>();
  std::weak_ptr<UserInformationModel> weak = model;
  mtc::platform::NotificationCenter::defaultCenter().addObserver(
      model.get(), roominfo::kContactInfoNote, [weak](const mtc::platform::Notification& note) {
        // The observer holds the model weakly: a strong capture would keep it alive as long as it
        // is registered, and the destructor that removes it would never run.
        if (auto self = weak.lock()) {
          static_cast<ChatroomInfoModel&>(*self).enqueue(
              [note](ChatroomInfoModel& m) { m.updateChatroomMemberInfo(note); });
        }
      });
  return model;
}

ChatroomInfoModel::ChatroomInfoModel() = default;

ChatroomInfoModel::~ChatroomInfoModel() {
  // The observer is removed with the same key, `this`, that create() registered.
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(this, roominfo::kContactInfoNote);
}

// Work that changes the list goes through here; the cast holds because perform is called on this
// very model.
void ChatroomInfoModel::enqueue(std::function<void(ChatroomInfoModel&)> fn) {
  perform([fn = std::move(fn)](UserInformationModel& base) { fn(static_cast<ChatroomInfoModel&>(base)); });
}

void ChatroomInfoModel::initWithChatroom(std::shared_ptr<const ChatroomData> room, ChatMembers members) {
  enqueue([room = std::move(room), members = std::move(members)](ChatroomInfoModel& m) mutable {
    {
      // The inner block ends before buildMembersInformation, which locks lock_ itself; a
      // std::mutex locked twice by one thread is undefined behavior.
      std::lock_guard<std::mutex> guard(m.lock_);
      // The same persistent room again keeps its list.
      if (room && m.chatroomData_ && m.chatroomData_->roomId == room->roomId && room->isPersistent) return;
      m.membersInformationArray_.clear();
      m.membersDictionary_.reset();
      m.chatroomData_ = std::move(room);
      m.membersDictionary_ = std::move(members);
    }
    m.buildMembersInformation();
  });
}

void ChatroomInfoModel::createChatroomMembersInformation() {
  enqueue([](ChatroomInfoModel& m) {
    // A rebuild: the bucket ends start at the list's start.
    {
      std::lock_guard<std::mutex> guard(m.lock_);
      // insertByBuckets needs an empty list at the start, since buildMembersInformation begins
      // with all bucket ends at 0. membersDictionary_ stays, being the source of the rebuild.
      m.membersInformationArray_.clear();
    }
    m.buildMembersInformation();
  });
}

// On the queue: the contact of each member looked up (the stores on this
// thread's connection), then placed under the lock.
void ChatroomInfoModel::buildMembersInformation() {
  ChatMembers members;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Working on a copy lets the contact lookups below run without holding lock_, so readers are
    // not blocked by them.
    if (membersDictionary_) members = *membersDictionary_;
  }
  const std::shared_ptr<const ContactData> login = OrbModel::getLoginUserContactData();
  bool selfFound = false;
  // ends[0] is the end of the creators, ends[1] to ends[4] the ends of states 2 to 5; other states
  // follow up to the list's end. {1, 3, 3, 4, 4} means one creator, two rows of state 2, none of
  // 3, one of 4 and none of 5.
  int64_t ends[5] = {0, 0, 0, 0, 0};
  for (const auto& entry : members) {
    const MemberDataPtr& member = entry.second;
    if (!member) continue;
    auto detail = std::make_shared<MemberDetailData>();
    detail->setMemberData(member);
    const std::string jid = member->jid.value_or(std::string());
    // Only the first row with the login user's JID is marked as self. It gets a copy of the login
    // contact, so later changes to the row do not touch the shared login data.
    if (!selfFound && login && login->jid && !jid.empty() && jid == *login->jid) {
      detail->setContactData(std::make_shared<ContactData>(*login));
      detail->setIsSelf(true);
      selfFound = true;
    } else if (jid.empty()) {
      continue;  // no JID: never listed
    } else {
      chatcontacts::MemberContact found = chatcontacts::ForMemberJid(jid);
      detail->setContactData(found.contact);
      detail->setIsFriend(found.isFriend);
      // The query fills a contact of its own: the row's contact, which the
      // view may be reading, is replaced by a copy when the answer comes.
      if (found.jidOnly) addContactNeedQueryByJid(std::make_shared<ContactData>(*found.contact), true);
    }
    // The lock is taken for each row, so a reader may see a partly built list; the raise at the
    // end announces the complete one.
    std::lock_guard<std::mutex> guard(lock_);
    insertByBuckets(detail, ends);
  }
  queryContactsWeiboInfoByJid();
  // Raised without lock_, so a handler may call the getters, which lock it.
  chatroomInfoUpdateBlock.raise();
}

// The caller holds lock_, and `ends` must match the list as it stands. With ends {1, 3, 3, 4, 4},
// a member of state 2 is searched for in rows 1 to 2 and goes in at 1, 2 or 3; afterwards ends is
// {1, 4, 4, 5, 5}.
void ChatroomInfoModel::insertByBuckets(const MemberDetailDataPtr& detail, int64_t (&ends)[5]) {
  const std::string jid = roominfo::jidOf(detail);
  // A JID already listed changes neither the list nor `ends`, so the two stay in step.
  if (listedLocked(jid)) return;
  MembersInformation& list = membersInformationArray_;
  const int64_t count = static_cast<int64_t>(list.size());
  if (roominfo::isCreatorRow(detail)) {
    // A creator goes to the very front, so every bucket moves by one, the creators' own end
    // included.
    list.insert(list.begin(), detail);
    for (int64_t& end : ends) end += 1;
    return;
  }
  const int bucket = roominfo::bucketOf(roominfo::stateOf(detail));
  int64_t lo = ends[bucket - 1];
  // The last bucket has no entry in `ends`; its upper bound is the list's size. In an empty bucket
  // hi is lo - 1, the loop is skipped and the row goes in at the bucket's start.
  int64_t hi = (bucket < 5 ? ends[bucket] : count) - 1;
  const OptText name = roominfo::sortOf(detail);
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    if (mid >= count) break;
    const int32_t order = roominfo::compareSort(name, roominfo::sortOf(list[static_cast<size_t>(mid)]));
    if (order < 0) {
      hi = mid - 1;
    } else if (order > 0) {
      lo = mid + 1;
    } else {
      lo = mid;  // an equal name goes before the one listed
      break;
    }
  }
  if (lo < 0 || lo > count) return;
  list.insert(list.begin() + lo, detail);
  // The row's own bucket and all behind it end one later, while those before it are unaffected:
  // for state 3 ends[2] to ends[4] grow and ends[1] stays.
  for (int k = bucket; k < 5; ++k) ends[k] += 1;
}

// The caller must already hold lock_; memberInformationIsContainJid is the variant that takes it.
bool ChatroomInfoModel::listedLocked(std::string_view jid) const {
  for (const MemberDetailDataPtr& row : membersInformationArray_) {
    if (roominfo::jidOf(row) == jid) return true;
  }
  return false;
}

// Bucket ends live only during a build, so a single row finds its place by a scan. In creator, 2,
// 3, 3, 5 a new row of state 3 passes the creator and the 2, then stops at the first 3 whose name
// is not smaller, or at the 5. The update block is not raised here.
void ChatroomInfoModel::addMemberDetailData(MemberDetailDataPtr detail) {
  if (!detail || !detail->memberData()) return;
  enqueue([detail = std::move(detail)](ChatroomInfoModel& m) {
    std::lock_guard<std::mutex> guard(m.lock_);
    if (m.listedLocked(roominfo::jidOf(detail))) return;
    MembersInformation& list = m.membersInformationArray_;
    const bool creator = roominfo::isCreatorRow(detail);
    const int32_t state = roominfo::stateOf(detail);
    const OptText name = roominfo::sortOf(detail);
    auto at = list.begin();
    for (; at != list.end(); ++at) {
      // Creators are passed whatever their state, so an ordinary member never lands before a
      // creator at the head of the list.
      if (roominfo::isCreatorRow(*at)) continue;
      if (creator) break;  // a new creator follows the creators listed
      const int32_t other = roominfo::stateOf(*at);
      if (other < state) continue;
      if (other != state || roominfo::compareSort(name, roominfo::sortOf(*at)) <= 0) break;
    }
    list.insert(at, detail);
  });
}

// Takes out the first row with this JID and leaves membersDictionary_ as it is; an unknown JID
// changes nothing. The update block is not raised.
void ChatroomInfoModel::deleteMemberInformationByJid(std::string jid) {
  enqueue([jid = std::move(jid)](ChatroomInfoModel& m) {
    std::lock_guard<std::mutex> guard(m.lock_);
    MembersInformation& list = m.membersInformationArray_;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (roominfo::jidOf(*it) == jid) {
        list.erase(it);
        return;
      }
    }
  });
}

// Asks the server to remove the member; the local row stays until something else deletes it. The
// index is resolved when the queued work runs, so it counts in the list as it is then.
void ChatroomInfoModel::removeMemberByIndex(uint64_t index) {
  enqueue([index](ChatroomInfoModel& m) {
    std::string jid;
    std::shared_ptr<const ChatroomData> room;
    {
      std::lock_guard<std::mutex> guard(m.lock_);
      if (index >= m.membersInformationArray_.size()) return;
      // The JID and room are copied out under the lock, so the request below is built and sent
      // without it.
      jid = roominfo::jidOf(m.membersInformationArray_[static_cast<size_t>(index)]);
      room = m.chatroomData_;
    }
    if (!room) return;
    TImMultiChatMemberInfo_Api info;
    // Zeroing first gives every field not set below a defined value.
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    info.dwSessionid = room->sessionId;
    info.tNolist.dwArrayCount = 1;
    chatroomtext::copyCut(info.tNolist.atArray[0], sizeof info.tNolist.atArray[0], jid, 64);
    chatroomtext::copyCut(info.tRoomid, sizeof info.tRoomid, room->roomId.value_or(std::string()), 128);
    // Without an entity controller no request goes out.
    if (CMtEntityCtrl* owner = MtEntityPtr()) {
      (void)owner->GetImCtrl()->ImMulitChatDelMemberReq(OrbModel::getImHandle(), &info);
    }
  });
}

void ChatroomInfoModel::removeAllChatroomMember() {
  enqueue([](ChatroomInfoModel& m) {
    {
      std::lock_guard<std::mutex> guard(m.lock_);
      m.membersInformationArray_.clear();
      // The dictionary goes along with the rows; otherwise the next
      // createChatroomMembersInformation would bring the members back.
      m.membersDictionary_.reset();
    }
    m.chatroomInfoUpdateBlock.raise();
  });
}

// Runs on the queue through the observer set up in create(). A contact without a portrait or a JID
// is ignored, and the block is raised only when a row was replaced.
void ChatroomInfoModel::updateChatroomMemberInfo(const mtc::platform::Notification& note) {
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find(HistoryModel::kNoteObjectKey) : nullptr;
  if (box == nullptr) return;
  std::optional<ContactData> contact = HistoryModel::unboxContact(*box);
  if (!contact || !contact->portrait64 || !contact->jid) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    MemberDetailDataPtr row;
    for (const MemberDetailDataPtr& r : membersInformationArray_) {
      if (roominfo::jidOf(r) == *contact->jid) {
        row = r;
        break;
      }
    }
    if (!row) return;
    // The row gets a new contact object instead of a change in the old one, so a view still
    // reading the old one is not disturbed. The move is fine here, as the JID comparison is over.
    row->setContactData(std::make_shared<ContactData>(std::move(*contact)));
  }
  chatroomInfoUpdateBlock.raise();
}

// Each match gets its own copy of the answer. Nothing is raised here;
// queryContactsWeiboInfoByJidFinish does that.
void ChatroomInfoModel::queryContactsWeiboInfoByJidResult(const ContactPtr& contact) {
  if (!contact || !contact->jid) return;
  std::lock_guard<std::mutex> guard(lock_);
  for (const MemberDetailDataPtr& row : membersInformationArray_) {
    if (roominfo::jidOf(row) == *contact->jid) row->setContactData(std::make_shared<ContactData>(*contact));
  }
}

void ChatroomInfoModel::queryContactsWeiboInfoByJidFinish(int64_t) {
  ConsoleLog("ChatroomInfoModel queryContactsWeiboInfoByJidFinish");
  chatroomInfoUpdateBlock.raise();
}

bool ChatroomInfoModel::memberInformationIsContainJid(std::string_view jid) const {
  std::lock_guard<std::mutex> guard(lock_);
  return listedLocked(jid);
}

std::shared_ptr<const ChatroomData> ChatroomInfoModel::chatroomData() const {
  std::lock_guard<std::mutex> guard(lock_);
  return chatroomData_;
}

// Empty before the first room is set and after removeAllChatroomMember. The copy is the caller's
// own and does not follow later changes.
std::optional<ChatMembers> ChatroomInfoModel::membersDictionary() const {
  std::lock_guard<std::mutex> guard(lock_);
  return membersDictionary_;
}

// The copied vector keeps its order and length, but its rows are the shared objects themselves, so
// a contact replaced later also shows through an earlier copy.
ChatroomInfoModel::MembersInformation ChatroomInfoModel::membersInformationArray() const {
  std::lock_guard<std::mutex> guard(lock_);
  return membersInformationArray_;
}

// ---------------------------------------------------------------- ChatroomMemberInfoModel

std::shared_ptr<ChatroomMemberInfoModel> ChatroomMemberInfoModel::create() {
  return std::make_shared<ChatroomMemberInfoModel>();
}

// The given contact is stored before the query starts, so contactInfoData() has something to show
// while the answer is pending, and keeps it when no query is made.
void ChatroomMemberInfoModel::initMemberInfoModel(ContactData contact, bool isFriend) {
  perform([contact = std::move(contact), isFriend](UserInformationModel& base) {
    auto& m = static_cast<ChatroomMemberInfoModel&>(base);
    {
      std::lock_guard<std::mutex> guard(m.lock_);
      m.isFriend_ = isFriend;
      m.contactInfoData_ = std::make_shared<const ContactData>(contact);
    }
    // The query fills a contact of its own; the answer replaces ours.
    if (!NDVersionUtil::versionIsOrbH323()) m.querySingleContactWeiboInfo(std::make_shared<ContactData>(contact));
  });
}

// The new contact is stored before the note and the raise, so that a handler reading
// contactInfoData() gets it. A null contact keeps the old data and posts no note, but still raises
// the block.
void ChatroomMemberInfoModel::querySingleContactWeiboInfoFinish(const ContactPtr& contact) {
  ConsoleLog("ChatroomMemberInfoModel querySingleContactWeiboInfoFinish");
  if (contact) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      contactInfoData_ = std::make_shared<const ContactData>(*contact);
    }
    // Posted after lock_ is released, since observers may run code that calls back into this
    // model.
    HistoryModel::postContactNotification(roominfo::kContactInfoNote, *contact);
  }
  updateMemberInfoBlock.raise();
}

std::shared_ptr<const ContactData> ChatroomMemberInfoModel::contactInfoData() const {
  std::lock_guard<std::mutex> guard(lock_);
  return contactInfoData_;
}

bool ChatroomMemberInfoModel::isFriend() const {
  std::lock_guard<std::mutex> guard(lock_);
  return isFriend_;
}

}  // namespace orb
