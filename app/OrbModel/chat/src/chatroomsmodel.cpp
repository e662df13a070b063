// ChatroomsModel: construction and registration, the state accessors, the
// room list and its order, the proposed room name, the look-ups, the room
// search, the resets and the meeting rooms.

#include "orb/chat/chatroomsmodel.h"

#include <algorithm>
#include <utility>

#include "chatroomsmodel_internal.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/chat/historymodel.h"
#include "orb/modelhelpers.h"
#include "orb/pinyin.h"

namespace orb {

using roomsinternal::format;
using roomsinternal::roomIdOf;

namespace {

// The events: id and handler, in registration order.
struct RoomsEvent {
  uint32_t id;
  void (ChatroomsModel::*handler)(const ChatroomsModel::Note&);
};
// This table drives observedEvents, registration and removal in the destructor, so a row added
// here takes effect in all three. Each handler takes the Note and runs on the model's queue.
const RoomsEvent kRoomsEvents[] = {
    {5122, &ChatroomsModel::imChatroomServiceAvailable},
    {5129, &ChatroomsModel::imPersistentChatroomsNotify},
    {5130, &ChatroomsModel::imPersistentChatroomsNotifyFinish},
    {5131, &ChatroomsModel::imQueryEnterSavedPersistentChatroomsRequest},
    {5095, &ChatroomsModel::imQueryEnterSavedPersistentChatroomsSuccess},
    {5096, &ChatroomsModel::imQueryEnterSavedPersistentChatroomsFail},
    {5068, &ChatroomsModel::imMulitChatAddMemberNotify},
    {5069, &ChatroomsModel::imMulitChatMemberStatusChange},
    {5073, &ChatroomsModel::imMulitChatMemberLeave},
    {5120, &ChatroomsModel::imChatroomRosterItemsAdd},
    {5121, &ChatroomsModel::imChatroomRosterItemsDel},
    {5065, &ChatroomsModel::imMulitChatDestroyResponse},
    {5066, &ChatroomsModel::imMulitChatDestroyNotify},
    {5063, &ChatroomsModel::imMulitChatCreateResponse},
    {5064, &ChatroomsModel::imMulitChatCreateNotify},
    {5116, &ChatroomsModel::imNotifyRoomConfig},
    {5072, &ChatroomsModel::imMulitChatQuitResponse},
    {5067, &ChatroomsModel::imMulitChatAddMemberResponse},
    {5070, &ChatroomsModel::imMulitChatDelMemberResponse},
    {5071, &ChatroomsModel::imMulitChatDelMemberNotify},
    {5142, &ChatroomsModel::imScreenChatroomResponse},
    {5143, &ChatroomsModel::imGetScreenedChatroomsResponse},
    {5119, &ChatroomsModel::imDeclineNotify},
};

// The named notifications and their handlers.
struct RoomsNotification {
  const char* name;
  void (ChatroomsModel::*handler)(const ChatroomsModel::Note&);
};
const RoomsNotification kRoomsNotifications[] = {
    {"ImDisconnect", &ChatroomsModel::chatroomsChangeWhenImDisconnect},
    {"ImLogout", &ChatroomsModel::removeAllChatrooms},
    {"MeetingChatroomNameChanged", &ChatroomsModel::meetingChatroomNameChanged},
};

// Negative when a sorts before b. The insertion, the rename and the full sort all go through this
// comparison, so they agree on one order.
int32_t compareNames(const ChatroomData& a, const ChatroomData& b) {
  return NovadeskFunction::compareFunction(a.chatName, b.chatName);
}
int32_t compareNames(const ChatroomData& a, const OptText& name) {
  return NovadeskFunction::compareFunction(a.chatName, name);
}

// The text occurs in the value (an empty text occurs nowhere).
bool containsText(const OptText& value, const std::string& text) {
  return !text.empty() && value && value->find(text) != std::string::npos;
}

// A room matches by its name or by the pinyin form of the name, which is why every rename has to
// refresh chatNamePinYin as well.
bool roomMatches(const ChatroomData& room, const std::string& text) {
  return containsText(room.chatName, text) || containsText(room.chatNamePinYin, text);
}

}  // namespace

// ---- construction

const std::vector<uint32_t>& ChatroomsModel::observedEvents() {
  static const std::vector<uint32_t> ids = [] {
    std::vector<uint32_t> v;
    for (const RoomsEvent& e : kRoomsEvents) v.push_back(e.id);
    return v;
  }();
  return ids;
}

const std::vector<std::string>& ChatroomsModel::observedNotifications() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const RoomsNotification& n : kRoomsNotifications) v.emplace_back(n.name);
    return v;
  }();
  return names;
}

// One queue for the whole process, made on first use and shared by the models whose Deps bring no
// persistentQueue of their own. Each model still gets a separate queue_ for its state.
std::shared_ptr<ModelQueue> ChatroomsModel::persistentChatroomsQueue() {
  static const std::shared_ptr<ModelQueue> queue = std::make_shared<ModelQueue>(kPersistentQueueLabel);
  return queue;
}

ChatroomsModel::ChatroomsModel(Deps deps)
    : deps_(std::move(deps)), queue_(std::make_shared<ModelQueue>(kQueueLabel)) {
  if (!deps_.persistentQueue) deps_.persistentQueue = persistentChatroomsQueue();
}

// Registration waits until make_shared has returned, because weak_from_this yields nothing usable
// inside the constructor and the observers would then hold an empty pointer.
std::shared_ptr<ChatroomsModel> ChatroomsModel::create(Deps deps) {
  auto model = std::make_shared<ChatroomsModel>(std::move(deps));
  model->registerNotifications();
  return model;
}

ChatroomsModel::~ChatroomsModel() {
  // A model built without registerNotifications has no observers to take away. The observers are
  // keyed by this, so they must be gone before the address can be reused.
  if (registered_.load()) {
    for (const RoomsEvent& e : kRoomsEvents) UnregisterEventObserver(e.id, this);
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
  }
}

std::weak_ptr<ChatroomsModel> ChatroomsModel::weakSelf() { return weak_from_this(); }

void ChatroomsModel::registerNotifications() {
  // The exchange makes a second call do nothing, so no event is handled twice, and it tells the
  // destructor that there is something to remove.
  if (registered_.exchange(true)) return;
  std::weak_ptr<ChatroomsModel> weak = weakSelf();
  for (const RoomsEvent& e : kRoomsEvents) {
    auto handler = e.handler;
    // The observer holds only a weak pointer, so a registration doesn't keep the model alive, and
    // an event that comes after its end is dropped. The note is captured by value because the
    // handler may run after this callback has returned.
    RegisterEventObserver(e.id, this, [weak, handler](const Note& note) {
      if (auto self = weak.lock()) self->onQueue([handler, note](ChatroomsModel& m) { (m.*handler)(note); });
    });
  }
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  for (const RoomsNotification& n : kRoomsNotifications) {
    auto handler = n.handler;
    center.addObserver(this, n.name, [weak, handler](const Note& note) {
      if (auto self = weak.lock()) self->onQueue([handler, note](ChatroomsModel& m) { (m.*handler)(note); });
    });
  }
}

// Runs fn at once when the caller is already on the queue, otherwise posts it. Handlers rely on
// the first case: a nested call such as deleteChatroomByRoomId has taken full effect before their
// next statement. From another thread the same call returns before the change is made.
void ChatroomsModel::onQueue(std::function<void(ChatroomsModel&)> fn) {
  if (!fn) return;
  if (queue_->isCurrent()) {
    fn(*this);
    return;
  }
  // A posted task doesn't extend the model's life: if the model is gone when its turn comes, fn is
  // skipped.
  std::weak_ptr<ChatroomsModel> weak = weakSelf();
  queue_->run([weak, fn = std::move(fn)] {
    if (auto self = weak.lock()) fn(*self);
  });
}

bool ChatroomsModel::waitIdle(std::chrono::milliseconds timeout) const { return queue_->waitIdle(timeout); }
bool ChatroomsModel::isOnModelQueue() const { return queue_->isCurrent(); }

void ChatroomsModel::logLine(std::string_view text) { roomsinternal::logLine(text); }

// ---- properties

#define ORB_CHATROOMS_STATE_SETTER(T, name, Name)                         \
  void ChatroomsModel::set##Name(T v) {                                   \
    onQueue([v = std::move(v)](ChatroomsModel& m) mutable {               \
      m.write([&](State& s) { s.name = std::move(v); });                  \
    });                                                                   \
  }
// Expands to one setter for each state field. The new value is moved into the task and written on
// the queue, so a getter called right after a setter from another thread may still see the old
// value.
ORB_CHATROOMS_MODEL_STATE(ORB_CHATROOMS_STATE_SETTER)
#undef ORB_CHATROOMS_STATE_SETTER

std::shared_ptr<HistoryModel> ChatroomsModel::historyModel() const {
  std::lock_guard<std::mutex> guard(lock_);
  // The other models are held weakly, so this is null once the history model is gone or before one
  // has been set. Callers test the result each time and keep the shared pointer while they use it.
  return historyModel_.lock();
}
void ChatroomsModel::setHistoryModel(std::shared_ptr<HistoryModel> model) {
  std::lock_guard<std::mutex> guard(lock_);
  historyModel_ = model;
}
std::shared_ptr<ChatroomInfoModel> ChatroomsModel::chatroomInfoModel() const {
  std::lock_guard<std::mutex> guard(lock_);
  return chatroomInfoModel_.lock();
}
void ChatroomsModel::setChatroomInfoModel(std::shared_ptr<ChatroomInfoModel> model) {
  std::lock_guard<std::mutex> guard(lock_);
  chatroomInfoModel_ = model;
}

void ChatroomsModel::initWithHistoryModel(std::shared_ptr<HistoryModel> history,
                                          std::shared_ptr<ChatroomInfoModel> info) {
  // Both pointers change under one lock, so no reader can get in between the two assignments.
  std::lock_guard<std::mutex> guard(lock_);
  historyModel_ = history;
  chatroomInfoModel_ = info;
}

// False when there is no details model, when it shows no room, or when the shown room has no id.
bool ChatroomsModel::infoModelShowsRoom(const std::string& roomId) const {
  std::shared_ptr<ChatroomInfoModel> info = chatroomInfoModel();
  if (!info) return false;
  std::shared_ptr<const ChatroomData> shown = info->chatroomData();
  return shown && shown->roomId && *shown->roomId == roomId;
}

// ---- the list's order

uint64_t ChatroomsModel::indexOfRoom(const ChatroomList& list, const std::string& roomId) {
  // Null entries and rooms without an id are passed over, and the first match wins. The index
  // holds only as long as the list doesn't change, so the callers that modify the list look it up
  // and use it inside the same write.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] && list[i]->roomId && *list[i]->roomId == roomId) return i;
  }
  return kNotFound;
}

// Keeps persistent rooms first and temporary ones after them, each group by name. With persistent
// A, C and temporary B, D, a new persistent B stops at C and goes in at 1, while a new temporary B
// starts at 4, passes D and goes in at 3. Among equal names a persistent room lands before the
// others and a temporary one after them. A null room is ignored.
void ChatroomsModel::addChatroomAndSort(ChatroomList& list, std::shared_ptr<const ChatroomData> room) {
  if (!room) return;
  size_t at = 0;
  if (room->isPersistent) {
    // Before the first room that is not a persistent room of a smaller name.
    while (at < list.size() && list[at]->isPersistent && compareNames(*list[at], room->chatName) < 0) ++at;
  } else {
    // After the last room that is not a temporary room of a greater name.
    at = list.size();
    while (at > 0 && !list[at - 1]->isPersistent && compareNames(*list[at - 1], room->chatName) > 0) --at;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(room));
}

// Needs a valid index with a non-null entry. The room is copied and the entry replaced, because
// entries are shared as const: whoever still holds the old pointer keeps seeing the old name.
void ChatroomsModel::renameAndMove(ChatroomList& list, size_t at, const std::string& name) {
  auto renamed = std::make_shared<ChatroomData>(*list[at]);
  renamed->chatName = name;
  renamed->chatNamePinYin = PinyinMatchUtil::chineseNameToPinYin(name);
  list[at] = renamed;
  const bool persistent = renamed->isPersistent;
  // Moves the room towards the end past smaller names of its own group. In A, B, C, renaming A to
  // BB swaps it once with B and stops before C, giving B, BB, C. The test on isPersistent keeps it
  // from crossing into the other group.
  size_t p = at;
  while (p + 1 < list.size() && list[p + 1]->isPersistent == persistent && compareNames(*list[p + 1], *renamed) < 0) {
    std::swap(list[p], list[p + 1]);
    ++p;
  }
  // A room that moved back has only smaller names before it, so the walk to the front is needed
  // only if it stayed where it was.
  if (p != at || p == 0) return;
  while (p > 0 && list[p - 1]->isPersistent == persistent && compareNames(*list[p - 1], *renamed) > 0) {
    std::swap(list[p], list[p - 1]);
    --p;
  }
}

void ChatroomsModel::addChatroom(std::shared_ptr<const ChatroomData> room) {
  onQueue([room = std::move(room)](ChatroomsModel& m) mutable {
    m.write([&](State& s) { addChatroomAndSort(s.chatroomsArray, std::move(room)); });
  });
}

void ChatroomsModel::sortChatrooms() {
  onQueue([](ChatroomsModel& m) {
    m.write([](State& s) {
      // Sorts the whole list into the order that addChatroomAndSort and renameAndMove assume they
      // start from. Being stable, it leaves rooms of equal name as they were.
      std::stable_sort(s.chatroomsArray.begin(), s.chatroomsArray.end(),
                       [](const std::shared_ptr<const ChatroomData>& a, const std::shared_ptr<const ChatroomData>& b) {
                         if (a->isPersistent != b->isPersistent) return a->isPersistent;
                         return compareNames(*a, *b) < 0;
                       });
    });
  });
}

// An unknown id changes nothing and raises nothing. The member list goes with the room, but the
// online count doesn't: callers follow up with deleteOnlineNumberByRoomId.
void ChatroomsModel::deleteChatroomByRoomId(std::string roomId, bool destroyChatroom) {
  onQueue([roomId = std::move(roomId), destroyChatroom](ChatroomsModel& m) {
    std::shared_ptr<const ChatroomData> removed = m.write([&](State& s) -> std::shared_ptr<const ChatroomData> {
      const uint64_t at = indexOfRoom(s.chatroomsArray, roomId);
      if (at == kNotFound) return nullptr;
      // This copy of the pointer keeps the room alive past the erase, since the notice below still
      // passes it on.
      std::shared_ptr<const ChatroomData> room = s.chatroomsArray[at];
      s.chatroomsArray.erase(s.chatroomsArray.begin() + static_cast<std::ptrdiff_t>(at));
      s.chatroomMembersDictionary.erase(roomId);
      return room;
    });
    // Raised after write has returned. destroyChatroom is true when the dissolve notice removes
    // the room and false when the user quits or a meeting room is deleted.
    if (removed) m.chatroomNotCreatorBlock_.raise(removed, true, destroyChatroom, removed->chatroomType, false);
  });
}

// Raises no update itself, and an unknown id is ignored. The caller raises chatroomsUpdateBlock_
// afterwards, as imNotifyRoomConfig does.
void ChatroomsModel::updateChatroomNameByRoomId(std::string name, std::string roomId) {
  onQueue([name = std::move(name), roomId = std::move(roomId)](ChatroomsModel& m) {
    m.write([&](State& s) {
      const uint64_t at = indexOfRoom(s.chatroomsArray, roomId);
      if (at != kNotFound) renameAndMove(s.chatroomsArray, at, name);
    });
  });
}

void ChatroomsModel::updateChatroomNameByE164(std::string name, std::string e164) {
  onQueue([name = std::move(name), e164 = std::move(e164)](ChatroomsModel& m) {
    m.write([&](State& s) {
      // Searches from the end and renames only the first hit. Counting from size down to 1 and
      // using i - 1 keeps the unsigned index from wrapping below zero, also for an empty list.
      for (size_t i = s.chatroomsArray.size(); i > 0; --i) {
        const ChatroomData& room = *s.chatroomsArray[i - 1];
        // Type 2 is the kind for which translateImMultiChatCreateInfo fills meetingE164.
        if (room.chatroomType == 2 && room.meetingE164 && *room.meetingE164 == e164) {
          renameAndMove(s.chatroomsArray, i - 1, name);
          // The call above replaced the list entry that room refers to and may have moved others,
          // so neither room nor i may be used again.
          return;
        }
      }
    });
  });
}

void ChatroomsModel::updateChatroomHistoryMessageListByRoomId(std::string roomId) {
  onQueue([roomId = std::move(roomId)](ChatroomsModel& m) {
    m.write([&](State& s) {
      const uint64_t at = indexOfRoom(s.chatroomsArray, roomId);
      // The room trades places with the first one, and the rest keep their positions. The update
      // below is raised even if the room isn't found.
      if (at != kNotFound && at != 0) std::swap(s.chatroomsArray[0], s.chatroomsArray[at]);
    });
    m.chatroomsUpdateBlock_.raise();
  });
}

void ChatroomsModel::removeAllChatroomMemberArrayByRoomId(std::string roomId) {
  onQueue([roomId = std::move(roomId)](ChatroomsModel& m) {
    // The details model holds the members of the one room it shows, so without this test a notice
    // about another room would empty the wrong view.
    if (!m.infoModelShowsRoom(roomId)) return;
    if (std::shared_ptr<ChatroomInfoModel> info = m.chatroomInfoModel()) info->removeAllChatroomMember();
  });
}

// ---- look-ups

std::shared_ptr<const ChatroomData> ChatroomsModel::selectChatroomByRoomId(const std::string& roomId) {
  // translateImMultiChatCreateInfo always stores an id, even an empty text, so an empty argument
  // could otherwise match such a room.
  if (roomId.empty()) return nullptr;
  return read([&](const State& s) -> std::shared_ptr<const ChatroomData> {
    const uint64_t at = indexOfRoom(s.chatroomsArray, roomId);
    return at == kNotFound ? nullptr : s.chatroomsArray[at];
  });
}

uint64_t ChatroomsModel::selectIndexByRoomId(const std::string& roomId) const {
  return read([&](const State& s) { return indexOfRoom(s.chatroomsArray, roomId); });
}

// No value means that the index is past the end or that the room has no member entry yet. A room
// with an entry but no members gives an empty list instead.
std::optional<ChatMembers> ChatroomsModel::selectMembersByChatroomIndex(uint64_t index) const {
  return read([&](const State& s) -> std::optional<ChatMembers> {
    if (index >= s.chatroomsArray.size()) return std::nullopt;
    auto found = s.chatroomMembersDictionary.find(roomIdOf(*s.chatroomsArray[index]));
    if (found == s.chatroomMembersDictionary.end()) return std::nullopt;
    return found->second;
  });
}

// Unlike the look-up by index, a missing entry and an empty one both come back as an empty list.
ChatMembers ChatroomsModel::selectMembersByChatroomId(const std::string& roomId) {
  return read([&](const State& s) -> ChatMembers {
    auto found = s.chatroomMembersDictionary.find(roomId);
    return found == s.chatroomMembersDictionary.end() ? ChatMembers{} : found->second;
  });
}

uint64_t ChatroomsModel::selectChatroomMemberCountByRoomId(const std::string& roomId) const {
  return read([&](const State& s) -> uint64_t {
    auto found = s.chatroomMembersDictionary.find(roomId);
    return found == s.chatroomMembersDictionary.end() ? 0 : found->second.size();
  });
}

uint64_t ChatroomsModel::selectOnlineNumberByRoomId(const std::string& roomId) const {
  return read([&](const State& s) -> uint64_t {
    auto found = s.onlineNumberDictionary.find(roomId);
    return found == s.onlineNumberDictionary.end() ? 0 : found->second;
  });
}

namespace {
// Gives "online/total": a count of 3 and 12 held members read "3/12", and a room unknown to both
// dictionaries reads "0/0". The two figures come from separate dictionaries that are filled
// independently. The casts match the %lu in the format.
std::string onlineSummary(const ChatroomMembersDictionary& members, const OnlineNumberDictionary& counts,
                          const std::string& roomId) {
  auto count = counts.find(roomId);
  auto held = members.find(roomId);
  const unsigned long online = count == counts.end() ? 0 : static_cast<unsigned long>(count->second);
  const unsigned long total = held == members.end() ? 0 : static_cast<unsigned long>(held->second.size());
  return format("%lu/%lu", online, total);
}
}  // namespace

// Works from the id alone, so the room needn't be in the list. Both dictionaries are read in one
// read call, so the two figures belong to the same state.
std::string ChatroomsModel::selectOnlineNumberByChatroomData(const ChatroomData& room) const {
  const std::string roomId = roomIdOf(room);
  return read([&](const State& s) { return onlineSummary(s.chatroomMembersDictionary, s.onlineNumberDictionary, roomId); });
}

std::optional<std::string> ChatroomsModel::selectOnlineNumberByChatroomIndex(uint64_t index) const {
  return read([&](const State& s) -> std::optional<std::string> {
    if (index >= s.chatroomsArray.size()) return std::nullopt;
    return onlineSummary(s.chatroomMembersDictionary, s.onlineNumberDictionary, roomIdOf(*s.chatroomsArray[index]));
  });
}

// Proposes the user's name plus a fixed suffix, and adds the lowest free number if that is taken.
// With the plain name and the one ending in 1 in use, the result ends in 2. Without a user name
// the suffix stands alone.
std::string ChatroomsModel::getNewChatChatroomName() const {
  std::shared_ptr<const ContactData> user = OrbModel::getLoginUserContactData();
  const std::string base = (user && user->name ? *user->name : std::string()) + "的讨论组";
  std::vector<std::string> taken = read([&](const State& s) {
    std::vector<std::string> names;
    for (const auto& room : s.chatroomsArray) {
      // Only names that begin with base can collide with a candidate, so the others aren't copied.
      if (room->chatName && room->chatName->compare(0, base.size(), base) == 0) names.push_back(*room->chatName);
    }
    return names;
  });
  auto isTaken = [&](const std::string& name) { return std::find(taken.begin(), taken.end(), name) != taken.end(); };
  if (!isTaken(base)) return base;
  // At this point base itself is one of the taken names, so at most taken.size() - 1 of them can
  // be numbered candidates. Trying taken.size() numbers therefore always meets a free one.
  for (size_t n = 1; n <= taken.size(); ++n) {
    std::string candidate = base + std::to_string(n);
    if (!isTaken(candidate)) return candidate;
  }
  return base + std::to_string(taken.size() + 1);  // not reached: one name is always free
}

// ---- search

void ChatroomsModel::searchChatroomsByString(std::string text) {
  // Each search replaces the previous result and keeps the list's order. An empty text matches no
  // room, so it clears the result. The block is raised either way and gets true when nothing was
  // found.
  onQueue([text = std::move(text)](ChatroomsModel& m) {
    const bool empty = m.write([&](State& s) {
      s.searchChatroomsArray.clear();
      for (const auto& room : s.chatroomsArray) {
        if (roomMatches(*room, text)) s.searchChatroomsArray.push_back(room);
      }
      return s.searchChatroomsArray.empty();
    });
    m.searchChatroomsResultBlock_.raise(empty);
  });
}

void ChatroomsModel::clearSearchChatrooms() {
  onQueue([](ChatroomsModel& m) {
    m.write([](State& s) { s.searchChatroomsArray.clear(); });
    m.searchChatroomsResultBlock_.raise(true);
  });
}

// Answers the caller directly and leaves searchChatroomsArray alone, so it doesn't disturb a
// search that is on display.
std::vector<std::shared_ptr<const ChatroomData>> ChatroomsModel::globalSearchChatroomsByString(const std::string& text) {
  return read([&](const State& s) {
    std::vector<std::shared_ptr<const ChatroomData>> found;
    for (const auto& room : s.chatroomsArray) {
      if (roomMatches(*room, text)) found.push_back(room);
    }
    return found;
  });
}

// ---- resets

void ChatroomsModel::imChatroomServiceAvailable(const Note&) {
  logLine("imChatroomServiceAvailable");
  // Both resets advance the epoch before they clear the state.
  ++listEpoch_;
  write([](State& s) {
    s.chatroomsArray.clear();
    s.chatroomMembersDictionary.clear();
    s.searchChatroomsArray.clear();
    // Empties the optional itself, not just its list. imMulitChatCreateNotify creates it again
    // when it next has a room to note.
    s.chatroomNewNotCreatorArray.reset();
    s.onlineNumberDictionary.clear();
  });
  chatroomsUpdateBlock_.raise();
}

// Runs on "ImLogout". Unlike the reset for an available service, it also drops
// screenedChatroomsArray, so the screened rooms don't outlast the login.
void ChatroomsModel::removeAllChatrooms(const Note&) {
  logLine("removeAllChatrooms");
  ++listEpoch_;
  write([](State& s) {
    s.chatroomsArray.clear();
    s.chatroomMembersDictionary.clear();
    s.screenedChatroomsArray.clear();
    s.searchChatroomsArray.clear();
    s.chatroomNewNotCreatorArray.reset();
    s.onlineNumberDictionary.clear();
  });
  chatroomsUpdateBlock_.raise();
}

// ---- meeting rooms

void ChatroomsModel::meetingChatroomNameChanged(const Note&) {
  logLine("meetingChatroomNameChanged");
  // The new name comes from the current meeting's room in OrbModel, not from the note. The list
  // isn't touched, because a meeting room the user created is kept beside it. With no current
  // meeting room nothing happens.
  std::shared_ptr<const ChatroomData> room = OrbModel::getMeetingChatroomData();
  if (!room) return;
  if (std::shared_ptr<HistoryModel> history = historyModel()) {
    history->updateChatroomHistoryDataName(room->chatName.value_or(std::string()), roomIdOf(*room));
  }
  // The false tells listeners that the room's details changed; imMulitChatDestroyNotify passes
  // true for a dissolved room.
  chatroomInfoChangeBlock_.raise(roomIdOf(*room), false);
}

void ChatroomsModel::deleteMeetingChatroomByRoomId(const std::string& roomId) {
  // The outer task puts all three steps on the queue, where the nested calls run at once, so the
  // update is raised only after the room and its online count are gone.
  onQueue([roomId](ChatroomsModel& m) {
    m.deleteChatroomByRoomId(roomId, false);
    m.deleteOnlineNumberByRoomId(roomId);
    m.chatroomsUpdateBlock_.raise();
  });
}

void ChatroomsModel::updateMeetingChatroom(std::string name, std::string e164) {
  onQueue([name = std::move(name), e164 = std::move(e164)](ChatroomsModel& m) {
    // Runs in place for the same reason, so the list already has the new name and order when the
    // update is raised.
    m.updateChatroomNameByE164(name, e164);
    m.chatroomsUpdateBlock_.raise();
  });
}

}  // namespace orb
