// ChatModel: state and lifecycle, the registrations, sending texts (the
// GB 18030 split and the body), unsent texts, forwarding, paging, presence
// requests, the timers and the reminder.

#include "orb/chat/chatmodel.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <utility>

#include "chatmodel_internal.h"
#include "orb/chat/historymodel.h"
#include "mtapi/apistruct_structim.h"
#include "orb/configfile.h"
#include "orb/plist.h"
#include "orb/sound.h"
#include "orb/timeutil.h"

namespace orb {

using chatinternal::copyField;
using chatinternal::format;
using chatinternal::imCtrl;

namespace {

// The events: id and handler, in registration order.
struct ChatEvent {
  uint32_t id;
  // Called on the model queue, through the wrapper that registerNotifications puts around it, so a
  // handler may read st_ directly.
  void (ChatModel::*handler)(const ChatModel::Note&);
};
// This table drives registration, the list from observedEvents and the unregistering in the
// destructor, so a new event needs just a new row here.
const ChatEvent kChatEvents[] = {
    {5060, &ChatModel::imSendP2PMessage},         {5061, &ChatModel::imReceiveP2PMessage},
    {5062, &ChatModel::imSendP2PMessageInstant},  {5074, &ChatModel::imSendMultiMessage},
    {5075, &ChatModel::imReceiveMultiMessage},    {5076, &ChatModel::imSendMultiMessageInstance},
    {5136, &ChatModel::imSendCharStateResponse},  {5137, &ChatModel::imReceiveCharStateNotify},
    {5123, &ChatModel::imChatroomPictureOpen},    {5124, &ChatModel::imChatroomPictureData},
    {5125, &ChatModel::imChatroomPictureClose},   {5126, &ChatModel::imChatroomPictureFail},
    {5081, &ChatModel::imFileShareOffer},         {5082, &ChatModel::imFileShareStart},
    {5083, &ChatModel::imFileShareComplete},      {5084, &ChatModel::imFileShareCancel},
    {5085, &ChatModel::imFileShareFailure},       {5086, &ChatModel::imFileShareProgress},
    {5078, &ChatModel::imSendFileResponse},       {5080, &ChatModel::imCancelFileResponse},
    {5079, &ChatModel::imAcceptFileResponse},     {5099, &ChatModel::imSendGroupChatFileResponse},
    {5154, &ChatModel::imGetServerTime},          {5114, &ChatModel::offlineMsgOverflowNotify},
    {5161, &ChatModel::offlineFileMsgOverflowNotify}, {5149, &ChatModel::imTempSubscribeResponse},
    {5106, &ChatModel::imGetUsersStateNotify},    {5109, &ChatModel::imGetUsersStateExNotify},
    {5103, &ChatModel::imPushMemberStatusNotify},
};

// The named notifications and their handlers.
struct ChatNotification {
  const char* name;
  // A plain function pointer: the lambdas of the table must capture nothing. The extra layer lets
  // methods that take no Note share one signature with those that do.
  void (*handler)(ChatModel&, const ChatModel::Note&);
};
const ChatNotification kChatNotifications[] = {
    {"ImLogout", [](ChatModel& m, const ChatModel::Note&) { m.clearNotSendMessage(); }},
    {"ImDisconnect", [](ChatModel& m, const ChatModel::Note&) { m.updateChatMessageStateWhenTerminate(); }},
    {"ScreenedChatroom", [](ChatModel& m, const ChatModel::Note& n) { m.screenedChatroom(n); }},
    {"RestPlatformApiLoginSuccess", [](ChatModel& m, const ChatModel::Note&) { m.queryContactInP2pChat(); }},
    {"ContactsStateQueryFinish", [](ChatModel& m, const ChatModel::Note&) { m.updateP2pChatData(); }},
    {"StrangerStateChanged", [](ChatModel& m, const ChatModel::Note& n) { m.strangerStateChanged(n); }},
    {"ContactOfflineChanged", [](ChatModel& m, const ChatModel::Note& n) { m.contactOfflineChanged(n); }},
    {"ClearAllChatHistory", [](ChatModel& m, const ChatModel::Note&) { m.deleteAllChat(); }},
};

// The process-wide forwarded text.
std::mutex& forwardLock() {
  static std::mutex lock;
  return lock;
}
std::string& forwardText() {
  // One text for the whole process, not one per model. Touch it only while holding forwardLock().
  static std::string text;
  return text;
}

constexpr int32_t kLimitBytes = 1024;  // a part takes fewer GB 18030 bytes than this
constexpr int32_t kTokenWindow = 64;   // the longest token the split keeps whole

// GB 18030 byte lengths of UTF-16 prefixes, through one ICU converter.
class Gb18030Length {
 public:
  // A converter that fails to open leaves cnv_ null. ok() then answers false and bytes() returns 0
  // for every text, which analyzAndSendMsg takes as "below the limit".
  Gb18030Length() {
    UErrorCode status = U_ZERO_ERROR;
    cnv_ = ucnv_open("GB18030", &status);
    if (U_FAILURE(status)) cnv_ = nullptr;
    if (cnv_) {
      // An unpaired surrogate fails the conversion (0 bytes), never a
      // substitute character.
      status = U_ZERO_ERROR;
      ucnv_setFromUCallBack(cnv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
  }
  ~Gb18030Length() {
    if (cnv_) ucnv_close(cnv_);
  }
  // The destructor closes the raw converter, so a copy would close it a second time.
  Gb18030Length(const Gb18030Length&) = delete;
  Gb18030Length& operator=(const Gb18030Length&) = delete;
  bool ok() const { return cnv_ != nullptr; }

  // The bytes of units [0, n) of text; 0 when they cannot be converted.
  int32_t bytes(const icu::UnicodeString& text, int32_t n) {
    // 0 stands both for an empty prefix and for one that cannot be converted; a caller that passes
    // n > 0 may read it as a failed conversion.
    if (!cnv_ || n <= 0) return 0;
    ucnv_resetFromUnicode(cnv_);
    UErrorCode status = U_ZERO_ERROR;
    // With no buffer and a capacity of 0, ICU just counts the bytes and reports
    // U_BUFFER_OVERFLOW_ERROR. That status is the normal outcome here; any other failure gives 0.
    const int32_t len = ucnv_fromUChars(cnv_, nullptr, 0, text.getBuffer(), n, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return 0;
    return len;
  }

 private:
  UConverter* cnv_ = nullptr;
};

// from and to are UTF-16 unit offsets. They must lie on code point boundaries, or half a surrogate
// pair ends up in each part.
std::string toUtf8(const icu::UnicodeString& text, int32_t from, int32_t to) {
  std::string out;
  text.tempSubStringBetween(from, to).toUTF8String(out);
  return out;
}

// The emoticon and picture tokens: "<", a backslash, digits, ">".
const std::regex& tokenPattern() {
  static const std::regex pattern(R"(<\\[0-9]+>)", std::regex::icase);
  return pattern;
}

}  // namespace

// ---- construction

const std::vector<uint32_t>& ChatModel::observedEvents() {
  // Built once on first use and kept for the life of the process, so the returned reference stays
  // valid.
  static const std::vector<uint32_t> ids = [] {
    std::vector<uint32_t> v;
    for (const ChatEvent& e : kChatEvents) v.push_back(e.id);
    return v;
  }();
  return ids;
}

const std::vector<std::string>& ChatModel::observedNotifications() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const ChatNotification& n : kChatNotifications) v.emplace_back(n.name);
    return v;
  }();
  return names;
}

// Nothing is registered or started here, because shared_from_this() does not work before a
// shared_ptr owns the object; create() does both afterwards. The initializers read deps_, as the
// parameter has been moved from by then.
ChatModel::ChatModel(Deps deps)
    : deps_(std::move(deps)),
      textMeasure_(deps_.textMeasure ? deps_.textMeasure : ChatTextMeasure::defaultMeasure()),
      pictureCodec_(deps_.pictureCodec ? deps_.pictureCodec : ChatPictureCodec::defaultCodec()),
      nullContacts_(std::make_shared<NullContactsLookup>()) {
  st_.isForwardMessage = false;
  // Starts at the threshold that playSoundAndVibrateReminder checks, so the first message can
  // sound at once instead of waiting two ticks.
  st_.receiveTimeInterval = 2;
  // The clock starts at the local time.
  const TimeUtil::Seconds now = TimeUtil::systemNow();
  st_.imServerTime = TimeUtil::getCurrentLocalTime(now);
  OrbModel::setServerTime(static_cast<uint32_t>(now));
  OrbModel::setServerTimeString(*st_.imServerTime);
  // contactsModel_ is a weak pointer; the shared one in deps_ keeps the lookup alive.
  if (deps_.contactsLookup) contactsModel_ = deps_.contactsLookup;
}

// The way to get a working model. The order matters: registerNotifications and startTimers both
// call weakChat(), which needs the shared_ptr made on the first line.
std::shared_ptr<ChatModel> ChatModel::create(Deps deps) {
  auto model = std::make_shared<ChatModel>(std::move(deps));
  model->registerNotifications();
  model->startTimers();
  return model;
}

// The timers and observers hold weak pointers, so a callback that arrives late finds no model and
// does nothing. A model built without create() has registered_ false and skips the unregistering.
ChatModel::~ChatModel() {
  if (getServerTimer_) getServerTimer_->cancel();
  if (receiveMessageTimer_) receiveMessageTimer_->cancel();
  if (registered_.load()) {
    for (const ChatEvent& e : kChatEvents) UnregisterEventObserver(e.id, this);
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
  }
}

std::weak_ptr<ChatModel> ChatModel::weakChat() {
  return std::static_pointer_cast<ChatModel>(shared_from_this());
}

// Each callback captures a weak pointer, since a strong one would keep the model alive and its
// destructor, which unregisters, would never run. The note is copied into the closure because the
// reference may not outlive the callback, while the handler runs later on the queue.
void ChatModel::registerNotifications() {
  std::weak_ptr<ChatModel> weak = weakChat();
  for (const ChatEvent& e : kChatEvents) {
    auto handler = e.handler;
    RegisterEventObserver(e.id, this, [weak, handler](const Note& note) {
      if (auto self = weak.lock()) {
        self->perform([handler, note](UserInformationModel& m) { (static_cast<ChatModel&>(m).*handler)(note); });
      }
    });
  }
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  for (const ChatNotification& n : kChatNotifications) {
    auto handler = n.handler;
    center.addObserver(this, n.name, [weak, handler](const Note& note) {
      if (auto self = weak.lock()) {
        self->perform([handler, note](UserInformationModel& m) { handler(static_cast<ChatModel&>(m), note); });
      }
    });
  }
  // Set after the last registration; the destructor relies on it to know that there are observers
  // to remove.
  registered_.store(true);
}

// The null checks make a second call harmless: a running timer is kept, not replaced. Both ticks
// just hop to the model queue and do their work there.
void ChatModel::startTimers() {
  std::weak_ptr<ChatModel> weak = weakChat();
  if (!getServerTimer_) {
    // Every ten seconds the server is asked for its time; getCurrentServerTime skips the request
    // while the user is not logged in.
    getServerTimer_ = MainTimer::repeating(Clock::Ms(10'000), [weak] {
      if (auto self = weak.lock()) self->onQueue([](ChatModel& m) { m.getCurrentServerTime(); });
    });
  }
  if (!receiveMessageTimer_) {
    // The one-second tick is the unit of receiveTimeInterval, so changing the period also changes
    // how far apart reminders are.
    receiveMessageTimer_ = MainTimer::repeating(Clock::Ms(1'000), [weak] {
      if (auto self = weak.lock()) self->onQueue([](ChatModel& m) { m.calculatedTimeInterval(); });
    });
  }
}

// Runs fn at once when already on the model queue, else hands it to perform. Methods here build on
// the inline case: sendChatMessage calls analyzAndSendMsg and reads sentMessage on the next line,
// which works because the nested call has finished by then. From another thread a caller must not
// count on the effect being visible on return.
void ChatModel::onQueue(std::function<void(ChatModel&)> fn) {
  if (!fn) return;
  if (isOnModelQueue()) {
    fn(*this);
    return;
  }
  perform([fn = std::move(fn)](UserInformationModel& m) { fn(static_cast<ChatModel&>(m)); });
}

void ChatModel::logLine(std::string_view text) { chatinternal::logLine(text); }

// ---- properties

namespace chatmodel_rows {
// A property set as a whole: the entries of the open chat are replaced.
template <class S, class T>
void NoteSet(S&, const T&) {}
// Overload resolution prefers this more specialized template for std::vector<ChatData>; every
// other property type takes the empty one above. Any state property of this vector type would
// therefore mark the journal of selectedChatArray.
template <class S>
void NoteSet(S& s, const std::vector<ChatData>&) {
  s.selectedChatJournal.replaced();
}
}  // namespace chatmodel_rows

// Generates one setter per state property. The value is moved twice, into the closure and then
// into the state, hence the mutable lambda. The journal is marked in the same write as the
// assignment, so the two do not drift apart.
#define ORB_CHAT_STATE_SETTER(T, name, Name)                                              \
  void ChatModel::set##Name(T v) {                                                        \
    onQueue([v = std::move(v)](ChatModel& m) mutable {                                    \
      m.write([&](State& s) {                                                             \
        s.name = std::move(v);                                                            \
        chatmodel_rows::NoteSet(s, s.name);                                               \
      });                                                                                 \
    });                                                                                   \
  }
ORB_CHAT_MODEL_STATE(ORB_CHAT_STATE_SETTER)
#undef ORB_CHAT_STATE_SETTER

std::shared_ptr<HistoryModel> ChatModel::historyModel() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  // Null when no model was set or when it has been destroyed: the setter keeps a weak pointer, and
  // the caller of the setter must own the object.
  return historyModel_.lock();
}
void ChatModel::setHistoryModel(std::shared_ptr<HistoryModel> model) {
  std::lock_guard<std::mutex> guard(stateLock_);
  historyModel_ = model;
}
std::shared_ptr<ChatroomsLookup> ChatModel::chatroomsModel() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return chatroomsModel_.lock();
}
void ChatModel::setChatroomsModel(std::shared_ptr<ChatroomsLookup> model) {
  std::lock_guard<std::mutex> guard(stateLock_);
  chatroomsModel_ = model;
}
std::shared_ptr<ContactsLookup> ChatModel::contactsModel() const {
  std::shared_ptr<ContactsLookup> found;
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    found = contactsModel_.lock();
  }
  // Never null: nullContacts_ stands in when no roster is set or the roster is gone, so callers
  // can use the result without a check.
  return found ? found : nullContacts_;
}
void ChatModel::setContactsModel(std::shared_ptr<ContactsLookup> model) {
  std::lock_guard<std::mutex> guard(stateLock_);
  contactsModel_ = model;
}
std::shared_ptr<ContactGroupData> ChatModel::defaultContactGroup() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return defaultContactGroup_.lock();
}
// Held weakly as well; addStranger does nothing once the group has gone.
void ChatModel::setDefaultContactGroup(std::shared_ptr<ContactGroupData> group) {
  std::lock_guard<std::mutex> guard(stateLock_);
  defaultContactGroup_ = group;
}
// Null until startTimers has run.
std::shared_ptr<MainTimer> ChatModel::getServerTimer() const { return getServerTimer_; }
std::shared_ptr<MainTimer> ChatModel::receiveMessageTimer() const { return receiveMessageTimer_; }

// ---- set-up

void ChatModel::initWithHistoryModel(std::shared_ptr<HistoryModel> history, std::shared_ptr<ChatroomsLookup> chatrooms) {
  // The roster is the one the conversation list owns (taken before the
  // lock: the history model answers under its own).
  std::shared_ptr<ContactsLookup> roster = history ? history->contactsModel() : nullptr;
  std::lock_guard<std::mutex> guard(stateLock_);
  historyModel_ = history;
  chatroomsModel_ = chatrooms;
  // A missing roster leaves the earlier one in place, for example the one given through deps.
  if (roster) contactsModel_ = roster;
}

void ChatModel::initP2pChatModel(std::shared_ptr<const ContactData> peer, std::shared_ptr<ContactGroupData> group,
                                 bool isFriend) {
  onQueue([peer = std::move(peer), group = std::move(group), isFriend](ChatModel& m) {
    m.write([&](State& s) {
      s.chatroomData = nullptr;
      s.p2pContactData = peer;
      // chatType is 1 for a chat with one peer, 2 for a room and 0 when no chat is open. Sending,
      // drafts and paging choose between p2pContactData and chatroomData by it, so the type and
      // both pointers change in one write.
      s.chatType = 1;
      s.isFriend = isFriend;
      s.selectedChatArray.clear();
      // Whoever clears or replaces selectedChatArray must also mark the journal, because
      // selectedChatArraySince builds its answer from the two together.
      s.selectedChatJournal.replaced();
      s.lastVisibleTime = std::string();
      m.defaultContactGroup_ = group;
    });
  });
}

void ChatModel::initMultiChatModel(std::shared_ptr<const ChatroomData> room, ChatMembers members) {
  onQueue([room = std::move(room), members = std::move(members)](ChatModel& m) mutable {
    m.write([&](State& s) {
      s.chatType = 2;
      s.chatroomData = room;
      s.p2pContactData = nullptr;
      s.membersDictionary = std::move(members);
      s.selectedChatArray.clear();
      s.selectedChatJournal.replaced();
      s.lastVisibleTime = std::string();
    });
    // The flag may still be up from the previous room, so it is lowered before the member
    // information of the new room is built.
    m.setIsChatroomMembersInfoFinish(false);
    m.createChatroomMembersInformation();
  });
}

// Puts the model back to "no chat open". With chatType 0 the paging methods return at once and
// saveNotSendMessage finds no key. Unsent texts and the forwarding target are not touched, so they
// outlive the closing of a chat.
void ChatModel::clearModel() {
  onQueue([](ChatModel& m) {
    m.write([](State& s) {
      s.p2pContactData = nullptr;
      s.chatroomData = nullptr;
      s.membersDictionary.reset();
      s.selectedChatArray.clear();
      s.selectedChatJournal.replaced();
      s.chatType = 0;
      s.selectChatPages = 0;
      s.selectChatFinished = false;
      s.isSupportFile = false;
      s.isSupportPicture = false;
      s.isFriend = true;
      s.lastVisibleTime = std::string();
    });
    m.setIsChatroomMembersInfoFinish(false);
    m.removeQueryContacts();
  });
}

// ---- sending

void ChatModel::analyzAndSendMsg(std::string text) {
  // Sends nothing itself: it splits the text into sentMessage, the part that goes out now, and
  // remainMessage, the rest. The cut is tried in three steps: before a token that straddles the
  // limit, then at the last unit that fits, then by a scan from the start of the text.
  onQueue([text = std::move(text)](ChatModel& m) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    const int32_t len = u.length();
    Gb18030Length gb;
    if (!gb.ok()) logLine("analyzAndSendMsg: no GB 18030 converter, the text goes out whole");
    // units counts UTF-16 units. Both halves are written together, so joined they give the whole
    // text at any time.
    auto cutAt = [&](int32_t units) {
      std::string sent = toUtf8(u, 0, units), remain = toUtf8(u, units, len);
      m.write([&](State& s) {
        s.sentMessage = std::move(sent);
        s.remainMessage = std::move(remain);
      });
    };
    const int32_t whole = gb.bytes(u, len);
    // 1023 bytes still go out whole, 1024 are split. Without a converter whole is 0, so the text
    // takes this path too, whatever its length.
    if (whole < kLimitBytes) {
      m.write([&](State& s) {
        s.sentMessage = text;
        s.remainMessage = std::string();
      });
      return;
    }
    // A token from unit 500 on that would straddle the limit moves whole
    // into the next part.
    int32_t cut = -1;
    // Only a token that starts before unit 1024 can straddle byte 1024
    // (every unit takes a byte or more): the window ends a little behind.
    const int32_t windowEnd = std::min<int32_t>(len, kLimitBytes + kTokenWindow);
    if (windowEnd > 500) {
      std::string narrow;  // units 500.. as one char each, for the regular expression
      narrow.reserve(static_cast<size_t>(windowEnd - 500));
      // Each UTF-16 unit becomes exactly one char, so a match position plus 500 is an index into
      // u. Units outside ASCII become \x01, which the token pattern cannot match.
      for (int32_t i = 500; i < windowEnd; ++i) {
        const char16_t c = u.charAt(i);
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '\x01');
      }
      for (auto it = std::sregex_iterator(narrow.begin(), narrow.end(), tokenPattern()); it != std::sregex_iterator();
           ++it) {
        const int32_t start = 500 + static_cast<int32_t>(it->position());
        const int32_t tokenLen = static_cast<int32_t>(it->length());
        const int32_t before = gb.bytes(u, start);
        const int32_t tokenBytes = tokenLen;  // ASCII: one byte a unit
        // The token must start below the limit and end at or past it. With 1020 bytes before a
        // five-byte token the sum is 1025, so the cut falls before the token; with 1010 bytes
        // before it the sum is 1015 and the token stays in this part.
        if (before <= kLimitBytes - 1 && before + tokenBytes >= kLimitBytes) {
          cut = start;
          break;
        }
      }
    }
    // Otherwise the first length from 510 units on whose next unit would
    // reach the limit (one unit earlier inside a surrogate pair).
    if (cut < 0) {
      // The loop tests i + 2 units and cuts at i + 1, so the shortest cut is 510 units. For 600
      // characters of two bytes each, 511 units take 1022 bytes and pass; 512 units take 1024, so
      // the cut is at 511.
      for (int32_t i = 509; i + 2 <= len; ++i) {
        if (gb.bytes(u, i + 2) >= kLimitBytes) {
          // A prefix that measures 0 bytes ends between the two halves of a surrogate pair.
          // Cutting at i instead moves the whole pair into the next part.
          cut = gb.bytes(u, i + 1) == 0 ? i : i + 1;
          break;
        }
      }
    }
    // Texts of wide characters (four bytes each) find no such cut, or one
    // that is too long: the longest prefix at a code point boundary that
    // fits, moved before a token it would split.
    if (cut <= 0 || gb.bytes(u, cut) >= kLimitBytes || gb.bytes(u, cut) == 0) {
      int32_t fit = 0;
      for (int32_t i = 0; i < len;) {
        // Steps by code point, one or two units, so fit never lands inside a surrogate pair.
        const int32_t next = i + U16_LENGTH(u.char32At(i));
        if (gb.bytes(u, next) >= kLimitBytes) break;
        fit = next;
        i = next;
      }
      if (fit <= 0) fit = std::min<int32_t>(len, U16_LENGTH(u.char32At(0)));  // one character is always sent
      std::string narrow;
      // Scans from the start of the text, so positions need no offset here. It reads on past fit,
      // because a token cut by fit has its closing ">" behind it.
      const int32_t scanEnd = std::min<int32_t>(len, fit + kTokenWindow);
      narrow.reserve(static_cast<size_t>(scanEnd));
      for (int32_t i = 0; i < scanEnd; ++i) {
        const char16_t c = u.charAt(i);
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '\x01');
      }
      for (auto it = std::sregex_iterator(narrow.begin(), narrow.end(), tokenPattern()); it != std::sregex_iterator();
           ++it) {
        const int32_t start = static_cast<int32_t>(it->position());
        const int32_t end = start + static_cast<int32_t>(it->length());
        // With fit at 255, a token over units 250 to 257 moves the cut back to 250. A token at
        // unit 0 is left out of this rule: cutting before it would give an empty part, and the
        // rest would never get shorter.
        if (start < fit && fit < end && start > 0) {
          fit = start;
          break;
        }
      }
      cut = fit;
    }
    cutAt(cut);
  });
}

// Sends one part per call. What did not fit stays in remainMessage, and sending it takes another
// call with that text.
void ChatModel::sendChatMessage(std::string text) {
  onQueue([text = std::move(text)](ChatModel& m) {
    m.write([&](State& s) { s.remainMessage = text; });
    m.analyzAndSendMsg(text);
    const OptText sent = m.st_.sentMessage;
    // An empty text ends here, before a context id is taken and before the saved unsent text is
    // erased.
    if (!sent || sent->empty()) return;
    const uint32_t id = OrbModel::getChatContextID(true);
    if (m.st_.chatType == 1) {
      m.sendP2pChatMessage(*sent, id);
      const std::string jid = m.st_.p2pContactData && m.st_.p2pContactData->jid ? *m.st_.p2pContactData->jid : "";
      // Without a JID the key is "", which saveNotSendMessage never stores, so the erase then
      // removes nothing that it saved.
      m.write([&](State& s) { s.notSendMessageDictionary.erase(jid); });
    } else {
      m.sendMultiChatMessage(*sent, id);
      const std::string room = m.st_.chatroomData && m.st_.chatroomData->roomId ? *m.st_.chatroomData->roomId : "";
      m.write([&](State& s) { s.notSendMessageDictionary.erase(room); });
    }
  });
}

// Each message carries the user's own nickname in its header, next to the text.
TImChatContent ChatModel::chatBodyForText(const std::string& text) const {
  TImChatContent body;
  body.msgheader = getUserNickName();
  body.content = text;  // cut to the field by the encoding
  return body;
}

void ChatModel::sendP2pChatMessage(std::string text, uint32_t messageId) {
  // The body is built inside the closure, so the nickname is read on the model queue at the time
  // of sending.
  onQueue([text = std::move(text), messageId](ChatModel& m) { m.sendP2pBody(m.chatBodyForText(text), messageId); });
}

void ChatModel::sendMultiChatMessage(std::string text, uint32_t messageId) {
  onQueue([text = std::move(text), messageId](ChatModel& m) { m.sendMultiBody(m.chatBodyForText(text), messageId); });
}

// Forwarding takes precedence: while isForwardMessage is set the open chat is not consulted, even
// if no forward target has been stored. The result is empty when there is no target.
std::string ChatModel::sendTargetJid() const {
  if (st_.isForwardMessage) return st_.p2pForwardJid.value_or("");
  return st_.p2pContactData ? st_.p2pContactData->jid.value_or("") : std::string();
}

std::string ChatModel::sendTargetRoomId() const {
  if (st_.isForwardMessage) return st_.multiForwardRoomId.value_or("");
  return st_.chatroomData ? st_.chatroomData->roomId.value_or("") : std::string();
}

void ChatModel::sendP2pBody(const TImChatContent& body, uint32_t messageId) {
  auto msg = std::make_unique<TImP2PChatMessage_Api>();
  // Fields that are not filled below go out as zero. The cast to void* states that the raw fill of
  // the struct is meant.
  std::memset(static_cast<void*>(msg.get()), 0, sizeof *msg);
  copyField(msg->achDstno, sendTargetJid());
  copyField(msg->achSrcno, OrbModel::getLoginUserJid());
  msg->emMttype = 1;  // im_mt_type_luma_link
  msg->dwContextid = messageId;
  encodeChatContent(body, msg->tMessagebuf);
  // Without a controller the request is dropped quietly, and the return value is ignored either
  // way, so the caller learns nothing of the result here.
  if (CImCtrl* im = imCtrl()) (void)im->ImSendP2PMessageReq(OrbModel::getImHandle(), msg.get());
}

void ChatModel::sendMultiBody(const TImChatContent& body, uint32_t messageId) {
  auto msg = std::make_unique<TImMultiChatMessage_Api>();
  std::memset(static_cast<void*>(msg.get()), 0, sizeof *msg);
  copyField(msg->tRoomid, sendTargetRoomId());
  // The session id belongs to the open room. A forwarded message goes to the room in
  // multiForwardRoomId, so the field keeps its zero there.
  if (!st_.isForwardMessage && st_.chatroomData) msg->dwSessionid = st_.chatroomData->sessionId;
  msg->dwContextid = messageId;
  copyField(msg->achSrcno, OrbModel::getLoginUserJid());
  msg->emMttype = 1;
  encodeChatContent(body, msg->tMessagebuf);
  if (CImCtrl* im = imCtrl()) (void)im->ImSendMulitSMSReq(OrbModel::getImHandle(), msg.get());
}

// Keeps one unsent text per chat, a later one replacing the earlier. Peers and rooms share the
// map, keyed by JID or room id. With no chat open the key stays empty and nothing is stored.
void ChatModel::saveNotSendMessage(std::string text) {
  onQueue([text = std::move(text)](ChatModel& m) {
    std::string key;
    if (m.st_.chatType == 1) {
      if (m.st_.p2pContactData && m.st_.p2pContactData->jid) key = *m.st_.p2pContactData->jid;
    } else if (m.st_.chatroomData && m.st_.chatroomData->roomId) {
      key = *m.st_.chatroomData->roomId;
    }
    if (key.empty()) return;
    m.write([&](State& s) { s.notSendMessageDictionary[key] = text; });
  });
}

// Reached through ImLogout. It ends with the same step that ImDisconnect triggers, so a logout
// also settles the state of messages.
void ChatModel::clearNotSendMessage() {
  onQueue([](ChatModel& m) {
    m.write([](State& s) { s.notSendMessageDictionary.clear(); });
    m.updateChatMessageStateWhenTerminate();
  });
}

// ---- forwarding

void ChatModel::forwardMessageInfo(std::string target, bool toPeer) {
  // Sends nothing: it records the mode and the target, which sendTargetJid and sendTargetRoomId
  // read when a message goes out. Here isForwardMessage is just switched on, so later sends keep
  // using the forward target until the property is set back.
  onQueue([target = std::move(target), toPeer](ChatModel& m) {
    m.write([&](State& s) {
      s.isForwardMessage = true;
      s.isP2pForward = toPeer;
    });
    if (toPeer) {
      m.p2pForwardMessage(target);
    } else {
      m.multiForwardMessage(target);
    }
  });
}

void ChatModel::p2pForwardMessage(std::string jid) {
  onQueue([jid = std::move(jid)](ChatModel& m) { m.write([&](State& s) { s.p2pForwardJid = jid; }); });
}

void ChatModel::multiForwardMessage(std::string roomId) {
  onQueue([roomId = std::move(roomId)](ChatModel& m) { m.write([&](State& s) { s.multiForwardRoomId = roomId; }); });
}

void ChatModel::setForwardMessage(std::string text) {
  std::lock_guard<std::mutex> guard(forwardLock());
  forwardText() = std::move(text);
}

std::string ChatModel::getForwardMessage() {
  std::lock_guard<std::mutex> guard(forwardLock());
  // The copy is made while the lock is held, so the caller's string is independent of later
  // changes.
  return forwardText();
}

// Packs the ids for screenedChatroomIds to unpack: each is followed by a NUL, so "a" and "bc"
// become the five bytes a, NUL, b, c, NUL.
std::shared_ptr<const mtc::platform::UserInfo> ChatModel::screenedChatroomInfo(const std::vector<std::string>& roomIds) {
  std::string joined;
  for (const std::string& id : roomIds) {
    joined.append(id.c_str());  // an id ends at its first NUL
    joined.push_back('\0');
  }
  auto info = std::make_shared<mtc::platform::UserInfo>();
  // The size is passed along because NULs lie inside the data; as a C string it would end after
  // the first id.
  info->set("ScreenedChatroom", mtc::platform::Box::copy(joined.data(), joined.size(), "[*]"));
  return info;
}

// Splits the bytes at each NUL. A note without user info or without this key gives an empty list,
// and so does an empty box.
std::vector<std::string> ChatModel::screenedChatroomIds(const Note& note) {
  std::vector<std::string> ids;
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find("ScreenedChatroom") : nullptr;
  if (box == nullptr) return ids;
  const char* p = reinterpret_cast<const char*>(box->data());
  const size_t n = box->size();
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == '\0') {
      ids.emplace_back(p + start, i - start);
      start = i + 1;
    }
  }
  if (start < n) ids.emplace_back(p + start, n - start);  // a last id without its NUL
  return ids;
}

void ChatModel::screenedChatroom(const Note& note) {
  std::vector<std::string> rooms = screenedChatroomIds(note);
  // The new list replaces the old one as a whole, so a note without ids empties it.
  onQueue([rooms = std::move(rooms)](ChatModel& m) mutable {
    m.write([&](State& s) { s.screenedChatroomArray = std::move(rooms); });
  });
}

// ---- paging

void ChatModel::selectChatByJid(std::string jid) {
  onQueue([jid = std::move(jid)](ChatModel& m) { m.selectChatInOperationByJid(jid); });
}

void ChatModel::selectFirstPageChat() {
  onQueue([](ChatModel& m) {
    // Reset before the query, so that selectMorePageChat does nothing until the count has been
    // raised again.
    m.write([](State& s) { s.selectChatPages = 0; });
    std::string key;
    if (m.st_.chatType == 2) {
      if (m.st_.chatroomData && m.st_.chatroomData->roomId) key = *m.st_.chatroomData->roomId;
    } else if (m.st_.chatType == 1) {
      if (m.st_.p2pContactData && m.st_.p2pContactData->jid) key = *m.st_.p2pContactData->jid;
    } else {
      return;
    }
    // The first page is 100 entries from offset 0; selectMorePageChat builds its offsets on this
    // number.
    m.selectChatInOperationByJid(key, 0, 100);
  });
}

void ChatModel::selectMorePageChat() {
  onQueue([](ChatModel& m) {
    const uint64_t pages = m.st_.selectChatPages;
    // 0 means that the first page has not been counted yet, so there is nothing to continue from.
    if (pages == 0) return;
    std::string key;
    if (m.st_.chatType == 2) {
      if (m.st_.chatroomData && m.st_.chatroomData->roomId) key = *m.st_.chatroomData->roomId;
    } else if (m.st_.chatType == 1) {
      if (m.st_.p2pContactData && m.st_.p2pContactData->jid) key = *m.st_.p2pContactData->jid;
    } else {
      return;
    }
    // Continues behind the 100 entries of the first page in steps of 20: one page counted gives
    // offset 100, two give 120. The 80 is the first page less one step, so it must change along
    // with either size.
    m.selectChatInOperationByJid(key, pages * 20 + 80, 20);
  });
}

size_t ChatModel::selectedChatCount() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return st_.selectedChatArray.size();
}

bool ChatModel::selectedChatHasContextId(uint32_t contextId) const {
  std::lock_guard<std::mutex> guard(stateLock_);
  const std::vector<ChatData>& list = st_.selectedChatArray;
  // The newest first: the entry asked about is nearly always among the last.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    // The comparison is done in 64 bits: an entry without a context id counts as -1, which no
    // uint32_t value equals, not even 4294967295.
    if (it->nContextID.value_or(-1) == static_cast<int64_t>(contextId)) return true;
  }
  return false;
}

ChatRowsDelta ChatModel::selectedChatArraySince(uint64_t revision) const {
  // The journal and the array are read under one lock, so the delta fits the entries it is taken
  // from.
  std::lock_guard<std::mutex> guard(stateLock_);
  return st_.selectedChatJournal.since(revision, st_.selectedChatArray);
}

// Entries are matched by text, local time and sender, not by an id. If several agree in all three,
// the first one's index is returned; -1 means none. The index holds only until the list changes.
int64_t ChatModel::getIndexOfSelectedChatArray(const ChatData& chat) const {
  std::lock_guard<std::mutex> guard(stateLock_);
  const std::vector<ChatData>& list = st_.selectedChatArray;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].strMsgInfo == chat.strMsgInfo && list[i].strLocalTime == chat.strLocalTime &&
        list[i].strSourceJid == chat.strSourceJid) {
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}

// ---- presence and peers

void ChatModel::sendInputState(int32_t state) {
  onQueue([state](ChatModel& m) {
    // Typing states go to a single peer; in a room, or with no peer JID, the call does nothing.
    if (m.st_.chatType != 1 || !m.st_.p2pContactData || !m.st_.p2pContactData->jid) return;
    TImCharState_Api req{};
    copyField(req.achPeerno, *m.st_.p2pContactData->jid);
    req.emMttype = 1;
    req.emCharstate = state;
    if (CImCtrl* im = imCtrl()) (void)im->ImSendCharStateReq(OrbModel::getImHandle(), &req);
  });
}

void ChatModel::imSendCharStateResponse(const Note&) { logLine("imSendCharStateResponse"); }

void ChatModel::imReceiveCharStateNotify(const Note&) { logLine("imReceiveCharStateNotify"); }

// Uses the list request with a single entry. Nothing is returned here, since the method just
// starts the query.
void ChatModel::getP2pContactTerminalType() {
  onQueue([](ChatModel& m) {
    if (!m.st_.p2pContactData || !m.st_.p2pContactData->jid) return;
    auto list = std::make_unique<TImNOList_Api>();
    std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
    // The count must agree with the number of atArray entries filled in below.
    list->dwArrayCount = 1;
    copyField(list->atArray[0], *m.st_.p2pContactData->jid);
    if (CImCtrl* im = imCtrl()) (void)im->ImGetUsersStateExReq(OrbModel::getImHandle(), list.get());
  });
}

void ChatModel::subscribeStrangerStateByJid(std::string jid) {
  onQueue([jid = std::move(jid)](ChatModel&) {
    TImNO_Api no{};
    copyField(no.achNo, jid);
    if (CImCtrl* im = imCtrl()) (void)im->ImTempSubscribeReq(OrbModel::getImHandle(), &no);
  });
}

void ChatModel::addStranger() {
  onQueue([](ChatModel& m) {
    // Locked into a local shared_ptr, so the group stays alive while its serial is copied.
    std::shared_ptr<ContactGroupData> group = m.defaultContactGroup();
    if (!group) return;
    auto info = std::make_unique<TImMemberInfo_Api>();
    std::memset(static_cast<void*>(info.get()), 0, sizeof *info);
    copyField(info->achGroupsn, group->groupSn.value_or(""));
    if (m.st_.p2pContactData && m.st_.p2pContactData->jid) copyField(info->achMemberno, *m.st_.p2pContactData->jid);
    info->emMembertype = 1;  // em_member_im_id
    if (CImCtrl* im = imCtrl()) (void)im->ImAddMemberInfoReq(OrbModel::getImHandle(), info.get());
  });
}

void ChatModel::makeP2pCall(int32_t callType) {
  onQueue([callType](ChatModel& m) {
    if (m.st_.chatType != 1 || !m.st_.p2pContactData) return;
    const ContactData& peer = *m.st_.p2pContactData;
    // The views point into the strings of the peer held by the state, so they are valid for the
    // duration of the call below and no longer.
    std::optional<std::string_view> e164, name;
    if (peer.e164) e164 = *peer.e164;
    // The name passed to the call is taken from the sort field, not from name.
    if (peer.sort) name = *peer.sort;
    // The qualification is needed: this class's own one-argument makeP2pCall hides the one of
    // OrbModel.
    m.OrbModel::makeP2pCall(callType, e164, name);
  });
}

// ---- time and reminders

void ChatModel::getCurrentServerTime() {
  onQueue([](ChatModel&) {
    if (!OrbModel::getLoginImSuccess()) return;
    if (CImCtrl* im = imCtrl()) (void)im->ImGetServerTimeReq(OrbModel::getImHandle());
  });
}

// Counts the ticks since the last reminder; playSoundAndVibrateReminder sets it back to 0.
void ChatModel::calculatedTimeInterval() {
  onQueue([](ChatModel& m) { m.write([](State& s) { s.receiveTimeInterval += 1; }); });
}

void ChatModel::playSoundAndVibrateReminder() {
  onQueue([](ChatModel& m) {
    // Limits how often messages sound: after a reminder two ticks must pass. As the ticks are not
    // aligned with the messages, the real gap is between about one and two seconds at least.
    if (m.st_.receiveTimeInterval < 2) return;
    const std::optional<PlistValue> on = ConfigFileController::getSystemSettingPathValueWithKey("chatMessageReminder");
    // A setting that is missing or is not a boolean counts as switched off.
    if (!on || !on->isBool() || !on->boolValue()) return;
    if (m.deps_.playReminder) {
      m.deps_.playReminder();
    } else {
      NDSoundAndVibrateUtil::playSoundAndVibrateReminder();
    }
    // Reached only after a reminder was given, so a call stopped by the setting does not delay the
    // next one.
    m.write([](State& s) { s.receiveTimeInterval = 0; });
  });
}

}  // namespace orb
