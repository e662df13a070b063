// The chat-record window's model: pages of one conversation merged into a
// calendar of day rows, the day counts of a month, the jump to a day and
// the search (see chathistorymodel.h).
#include "orb/chat/chathistorymodel.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "chatmention.h"
#include "orb/modelhelpers.h"
#include "orb/store/chatstore.h"

namespace orb {

namespace chathist {

constexpr const char* kHeaderType = "MultiHint";
// The first page starts at 0 and asks for 100 records; each later page asks for 20.
constexpr uint64_t kFirstPage = 100;
constexpr uint64_t kNextPage = 20;

// A record without a type is refused as well. pageMerge still notes the keys of refused records,
// so the next page starts behind them.
bool entersCalendar(const ChatData& chat) {
  return chat.strType && (*chat.strType == "Chat" || *chat.strType == "Picture");
}

icu::UnicodeString U(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string S(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Gives null when ICU cannot build the format. Formats::parse and Formats::format accept that null
// and answer nothing or an empty text.
std::unique_ptr<icu::SimpleDateFormat> makeFormat(const char* pattern) {
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(U(pattern), icu::Locale::getDefault(), status);
  if (U_FAILURE(status)) return nullptr;
  // Lenient: a local time that a clock change skipped still reads (a text
  // must still be read whole).
  format->setLenient(true);
  return format;
}

}  // namespace chathist


// The queue's date formats (ICU formats are used by one thread at a time).
struct ChatHistoryModel::Formats {
  std::unique_ptr<icu::SimpleDateFormat> localTime = chathist::makeFormat("yyyy-MM-dd HH:mm:ss");
  // This text is also the key of the day dictionary and the count dictionary, so changing the
  // pattern changes what selectChatHistoryToDate accepts and finds.
  std::unique_ptr<icu::SimpleDateFormat> dayKey = chathist::makeFormat("yyyy 年 MM 月 dd 日");
  std::unique_ptr<icu::SimpleDateFormat> day = chathist::makeFormat("yyyy-MM-dd");

  // The date of a text in the format (nothing: it does not read whole).
  static std::optional<UDate> parse(const icu::SimpleDateFormat* format, std::string_view text) {
    if (format == nullptr) return std::nullopt;
    const icu::UnicodeString u = chathist::U(text);
    icu::ParsePosition pos(0);
    const UDate date = format->parse(u, pos);
    // Reading part of the text is not enough: a time ending in "10:00:00x" parses up to the x, the
    // index falls short of the length, and the result is nothing.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != u.length()) return std::nullopt;
    return date;
  }
  static std::string format(const icu::SimpleDateFormat* format, UDate date) {
    if (format == nullptr) return {};
    icu::UnicodeString out;
    format->format(date, out);
    return chathist::S(out);
  }
};

std::shared_ptr<ChatHistoryModel> ChatHistoryModel::create() { return create(Deps()); }

std::shared_ptr<ChatHistoryModel> ChatHistoryModel::create(Deps deps) {
  return std::make_shared<ChatHistoryModel>(std::move(deps));
}

ChatHistoryModel::ChatHistoryModel(Deps deps) : deps_(std::move(deps)), formats_(std::make_unique<Formats>()) {
  // A supplied clock must answer in seconds, as selectChatHistoryToDate multiplies it by 1000 to
  // get ICU's milliseconds.
  if (!deps_.now) deps_.now = [] { return TimeUtil::systemNow(); };
}

ChatHistoryModel::~ChatHistoryModel() = default;

void ChatHistoryModel::enqueue(std::function<void(ChatHistoryModel&)> fn) {
  // The downcast holds only while perform hands the block this same object.
  perform([fn = std::move(fn)](UserInformationModel& base) { fn(static_cast<ChatHistoryModel&>(base)); });
}

// ---------------------------------------------------------------- keys

std::string ChatHistoryModel::recordKey(const ChatData& chat) {
  // Records with equal JID, context and local time count as one. A missing context counts as 0,
  // and a missing text becomes "(null)": JID "room", context 7 and no time give "room#7: (null)".
  const int32_t context = static_cast<int32_t>(chat.nContextID.value_or(0));
  return chat.strChatJid.value_or("(null)") + "#" + std::to_string(context) + ": " +
         chat.strLocalTime.value_or("(null)");
}

// An empty result means the time did not read whole; callers take it as the sign to leave the
// record out.
std::string ChatHistoryModel::dayKeyOfLocalTime(std::string_view localTime) const {
  const std::optional<UDate> date = Formats::parse(formats_->localTime.get(), localTime);
  return date ? Formats::format(formats_->dayKey.get(), *date) : std::string();
}

std::string ChatHistoryModel::dayText(std::string_view localTime) const {
  const std::optional<UDate> date = Formats::parse(formats_->localTime.get(), localTime);
  return date ? Formats::format(formats_->day.get(), *date) : std::string();
}

// ---------------------------------------------------------------- the window's calls

void ChatHistoryModel::initChatHistoryModelWithChatType(int32_t type, std::string chatId) {
  enqueue([type, chatId = std::move(chatId)](ChatHistoryModel& m) {
    {
      std::lock_guard<std::mutex> guard(m.lock_);
      m.chatType_ = type;
      m.chatStrId_ = chatId;
      m.calendarChatDictionary_.clear();
      m.calendarChatHistoryArray_.clear();
      m.selectedChatHistoryArray_.clear();
      m.selectedChatHistorySet_.clear();
      m.chatHistoryCountDictionary_.clear();
      m.selectedChatMonthSet_.clear();
    }
    // The page select takes lock_ itself, so the guard has to be gone by here: one thread must not
    // lock a std::mutex twice.
    m.selectPageChatWithIsFirst(true);
  });
}

void ChatHistoryModel::selectPageChatWithIsFirst(bool isFirst) {
  enqueue([isFirst](ChatHistoryModel& m) {
    uint64_t start = 0;
    std::string id;
    {
      std::lock_guard<std::mutex> guard(m.lock_);
      // The number of distinct records placed so far is the offset of the next older one: after
      // 100 placed records the next page starts at index 100.
      start = isFirst ? 0 : m.selectedChatHistorySet_.size();
      id = m.chatStrId_;
    }
    m.selectChatInOperationByJid(id, start, isFirst ? chathist::kFirstPage : chathist::kNextPage, std::nullopt);
  });
}

void ChatHistoryModel::selectChatHistoryCountInMonth(std::string month) {
  enqueue([month = std::move(month)](ChatHistoryModel& m) {
    std::string id;
    {
      std::lock_guard<std::mutex> guard(m.lock_);
      // The month is marked before its answer arrives. monthCounts adds to the day counts, so a
      // second select of the same month would double them. A repeated call ends here without
      // raising a block.
      if (!m.selectedChatMonthSet_.insert(month).second) return;  // asked for already
      id = m.chatStrId_;
    }
    m.selectChatInOperationByJid(id, month);
  });
}

void ChatHistoryModel::selectChatHistoryToDate(std::string dayKey) {
  enqueue([dayKey = std::move(dayKey)](ChatHistoryModel& m) {
    const std::optional<UDate> day = Formats::parse(m.formats_->dayKey.get(), dayKey);
    if (!day) {
      ConsoleLog("ChatHistoryModel selectChatHistoryToDate: not a day: " + dayKey);
      return;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(new icu::GregorianCalendar(status));
    if (U_FAILURE(status)) return;
    const UDate now = m.deps_.now() * 1000.0;
    // Whole days from the chosen day to now (negative: a day still to come).
    calendar->setTime(*day, status);
    // The chosen day reads as midnight, so a day two dates before a current time of noon gives 2.
    // The call also moves the calendar forward, which is why the loop sets its time afresh in each
    // round.
    const int32_t days = calendar->fieldDifference(now, UCAL_DATE, status);
    if (U_FAILURE(status)) return;
    uint64_t total = 0;
    uint64_t start = 0;
    std::string id;
    {
      std::lock_guard<std::mutex> guard(m.lock_);
      // Both ends are included: with days at 2 the rounds are today, yesterday and the chosen day.
      // A negative value skips the loop and leaves total at 0.
      for (int32_t i = 0; i <= days; ++i) {
        status = U_ZERO_ERROR;
        calendar->setTime(now, status);
        // Steps by calendar days rather than by 24 hours, so a day made shorter or longer by a
        // clock change is neither skipped nor visited twice.
        calendar->add(UCAL_DATE, -i, status);
        const UDate at = calendar->getTime(status);
        if (U_FAILURE(status)) break;
        // The counts come from monthCounts, so days of months that have not been counted add
        // nothing to the total.
        const auto it = m.chatHistoryCountDictionary_.find(Formats::format(m.formats_->dayKey.get(), at));
        if (it != m.chatHistoryCountDictionary_.end()) total += it->second;
      }
      // With 30, 50 and 40 records on the three days, total is 120; if 100 are placed already, the
      // select asks for 20 more from index 100.
      start = m.selectedChatHistorySet_.size();
      id = m.chatStrId_;
    }
    // No more than placed already: every older record (a count of 0 has no
    // limit).
    const uint64_t count = total > start ? total - start : 0;
    // The day goes along for the log line and for its presence, which makes pageMerge report the
    // result as a jump to a day.
    m.selectChatInOperationByJid(id, start, count, dayKey);
  });
}

void ChatHistoryModel::searchChatRecordContent(std::string text) {
  enqueue([text = std::move(text)](ChatHistoryModel& m) {
    std::string id;
    {
      std::lock_guard<std::mutex> guard(m.lock_);
      // Emptied at once, so a reader does not get the previous search's records while the new
      // select runs.
      m.searchResultArray_.clear();
      id = m.chatStrId_;
    }
    m.selectSearchChatInOperationByJid(id, text);
  });
}

void ChatHistoryModel::updateCalendarChatHistoryArrayWithNewChat(ChatData chat) {
  enqueue([chat = std::move(chat)](ChatHistoryModel& m) {
    if (!chathist::entersCalendar(chat)) return;  // only texts and pictures are shown
    {
      std::lock_guard<std::mutex> guard(m.lock_);
      (void)m.addChatData(chat, m.calendarChatHistoryArray_, m.calendarChatDictionary_);
    }
    // Raised after the guard's scope has ended, so a handler that calls the readers can take
    // lock_.
    m.initCalendarChatHistoryFinshBlock.raise(false, true, false);
  });
}

// Appends like the method above, but with no check of the type and no block raised.
void ChatHistoryModel::setCalendarChatHistoryArrayWithChatData(ChatData chat) {
  enqueue([chat = std::move(chat)](ChatHistoryModel& m) {
    std::lock_guard<std::mutex> guard(m.lock_);
    (void)m.addChatData(chat, m.calendarChatHistoryArray_, m.calendarChatDictionary_);
  });
}

void ChatHistoryModel::initCalendarChatHistoryArrayWithIsPageUp(bool isPageUp) {
  enqueue([isPageUp](ChatHistoryModel& m) {
    // rebuildCalendar takes lock_ itself, so it must be called without the lock held.
    m.rebuildCalendar();
    m.initCalendarChatHistoryFinshBlock.raise(isPageUp, false, false);
  });
}

void ChatHistoryModel::updateCalendarChatHistoryArray() {
  enqueue([](ChatHistoryModel& m) { m.rebuildCalendar(); });
}

// On the queue.
void ChatHistoryModel::rebuildCalendar() {
  std::lock_guard<std::mutex> guard(lock_);
  calendarChatHistoryArray_.clear();
  calendarChatDictionary_.clear();
  // The source is selectedChatHistoryArray_, which wholeConversation fills; the rows that
  // pageMerge put straight into the calendar are not read from there.
  for (const ChatData& chat : selectedChatHistoryArray_) {
    if (chathist::entersCalendar(chat)) (void)addChatData(chat, calendarChatHistoryArray_, calendarChatDictionary_);
  }
}

// The single-record append (the header row of a new day made by the
// model's own calendar carries no local time).
std::string ChatHistoryModel::addChatData(const ChatData& chat, ChatArray& rows, DayDictionary& days) {
  // When rows and days are the model's own members, the caller must hold lock_; pageMerge passes
  // locals and needs no lock. A missing time is passed as an empty text, gives an empty key and
  // drops the record.
  const std::string key = dayKeyOfLocalTime(chat.strLocalTime.value_or(std::string()));
  if (key.empty()) {
    ConsoleLog("ChatHistoryModel: a record without a readable time stays out of the calendar");
    return key;
  }
  auto it = days.find(key);
  if (it == days.end()) {
    ChatData header;
    header.strType = chathist::kHeaderType;
    // The dereference needs no check: a record without a local time gave an empty key and has
    // returned above.
    header.strMsgInfo = dayText(*chat.strLocalTime);
    // The range begins at the header's index, taken before the push, and its length counts the
    // header: a header at 5 with three records ends as location 5, length 4.
    it = days.emplace(key, DayRange{rows.size(), 1}).first;
    rows.push_back(std::move(header));
  }
  // The record goes to the end of rows whatever its day, so a day's range is one unbroken run only
  // if records arrive in time order.
  rows.push_back(chat);
  it->second.length += 1;
  return key;
}

// ---------------------------------------------------------------- store selects

// The operation's records handed to done on the queue. The completion
// holds the operation (it lets go of its block once run) and the model
// weakly.
void ChatHistoryModel::startSelect(std::shared_ptr<ChatOperation> op,
                                   std::function<void(ChatHistoryModel&, ChatArray)> done) {
  std::weak_ptr<UserInformationModel> weakModel = weak_from_this();
  ChatOperation* raw = op.get();
  op->setCompletionBlock([op, weakModel, done = std::move(done)] {
    // If the model was destroyed while the select ran, the records are dropped; the weak pointer
    // keeps a pending select from prolonging the model's life.
    auto self = weakModel.lock();
    if (!self) return;
    // An operation without an array counts as one with no records. done still runs, so an empty
    // search or month is reported too.
    ChatArray records = op->selectedChatArray.value_or(ChatArray());
    static_cast<ChatHistoryModel&>(*self).enqueue(
        [records = std::move(records), done](ChatHistoryModel& m) mutable { done(m, std::move(records)); });
  });
  raw->startOperation();
}

void ChatHistoryModel::selectChatInOperationByJid(const std::string& chatId, uint64_t startIndex, uint64_t selectCount,
                                                  std::optional<std::string> targetDate) {
  // The fixed text and two numbers of at most 20 digits each fit in 160 characters. The date has
  // no bounded length and is therefore joined as a string afterwards.
  char line[160];
  std::snprintf(line, sizeof line, "selectChatInOperationByJid startIndex: %llu, selectCount: %llu, date: ",
                static_cast<unsigned long long>(startIndex), static_cast<unsigned long long>(selectCount));
  ConsoleLog(std::string(line) + targetDate.value_or("(null)"));
  auto op = ChatOperation::create();
  op->operationType = ChatOperation::selectChatOfPageType;
  op->chatData.strChatJid = chatId;
  // Newest first makes startIndex count back from the latest record, so growing offsets reach
  // older ones.
  op->ascendingOrder = false;
  op->startIndex = startIndex;
  op->selectCount = selectCount;
  const bool toDate = targetDate.has_value();
  startSelect(std::move(op), [startIndex, toDate](ChatHistoryModel& m, ChatArray page) {
    m.pageMerge(std::move(page), startIndex, toDate);
  });
}

void ChatHistoryModel::selectChatInOperationByJid(const std::string& chatId, const std::string& month) {
  auto op = ChatOperation::create();
  op->operationType = ChatOperation::SelectChatByJidWithDateType;
  op->chatData.strChatJid = chatId;
  op->searchString = month;
  startSelect(std::move(op), [month](ChatHistoryModel& m, ChatArray records) { m.monthCounts(records, month); });
}

void ChatHistoryModel::selectSearchChatInOperationByJid(const std::string& chatId, const std::string& text) {
  auto op = ChatOperation::create();
  op->operationType = ChatOperation::selectSearchChatByJidType;
  op->chatData.strChatJid = chatId;
  op->searchString = text;
  startSelect(std::move(op), [](ChatHistoryModel& m, ChatArray records) { m.searchResult(std::move(records)); });
}

void ChatHistoryModel::selectChatInOperationByJid(const std::string& chatId) {
  auto op = ChatOperation::create();
  op->operationType = ChatOperation::selectChatByJidType;
  op->chatData.strChatJid = chatId;
  // Oldest first is required here: wholeConversation does not sort, and the calendar rows are
  // appended in the order received.
  op->ascendingOrder = true;
  startSelect(std::move(op), [](ChatHistoryModel& m, ChatArray records) { m.wholeConversation(std::move(records)); });
}

// ---------------------------------------------------------------- completions (on the queue)

void ChatHistoryModel::pageMerge(ChatArray page, uint64_t startIndex, bool toDate) {
  // An empty page raises no block, so the window gets no signal when there is nothing older.
  if (page.empty()) return;
  // The store answers a page newest first, entries of the same second newest
  // first too: turned round, those keep the order they were sent and stored in.
  std::reverse(page.begin(), page.end());
  // Comparing the texts gives time order because the format runs from year to second with fixed
  // widths. The stable sort keeps the reversed order for equal times; records without a time come
  // first.
  std::stable_sort(page.begin(), page.end(), [](const ChatData& a, const ChatData& b) {
    return a.strLocalTime.value_or(std::string()) < b.strLocalTime.value_or(std::string());
  });
  int32_t type = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    type = chatType_;
  }
  ChatArray rows;
  DayDictionary days;
  std::string last;
  for (ChatData& chat : page) {
    const std::string key = recordKey(chat);
    {
      // The lock covers just the insert, so the mention rendering below, which can start a contact
      // query, runs without it.
      std::lock_guard<std::mutex> guard(lock_);
      if (!selectedChatHistorySet_.insert(key).second) continue;  // placed already
    }
    // Must come before addChatData, which copies the record into the rows; a later change would
    // not reach the row.
    if (type == 2 && chat.messageHasAt) chat.strMsgInfo = transformAtMessage(chat.strMsgInfo.value_or(std::string()));
    if (chathist::entersCalendar(chat)) {
      const std::string day = addChatData(chat, rows, days);
      if (!day.empty()) {
        // The header row of a merged page carries its day key.
        rows[days[day].location].strLocalTime = day;
        // As the page runs from oldest to newest, this ends as the page's newest shown day, the
        // one that can join the calendar's first day.
        last = day;
      }
    }
  }
  // Reached also when the new records were all of types not shown. Their keys stay in the set, so
  // the next page moves past them.
  if (days.empty()) return;  // nothing new for the calendar
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!calendarChatHistoryArray_.empty()) {
      const ChatData& first = calendarChatHistoryArray_.front();
      // The page's newest day is the oldest day already shown: one header.
      const bool meet = first.strType && *first.strType == chathist::kHeaderType && first.strLocalTime && *first.strLocalTime == last;
      // The erase invalidates the reference first, so meet has to be worked out before it.
      if (meet) calendarChatHistoryArray_.erase(calendarChatHistoryArray_.begin());
      // Example: the page has 8 rows, its last day at location 5 with length 3, and the shown
      // calendar starts with that day at length 4. One header goes, so the shift is 7; the joined
      // day becomes location 5, length 3 + 4 - 1 = 6, and a following day at 4 moves to 11.
      const uint64_t shift = rows.size() - (meet ? 1 : 0);
      for (const auto& [key, old] : calendarChatDictionary_) {
        if (meet && key == last) {
          days[key] = DayRange{days[key].location, days[key].length + old.length - 1};
        } else {
          days[key] = DayRange{old.location + shift, old.length};
        }
      }
    }
    calendarChatDictionary_ = std::move(days);
    // The old rows go behind the page's rows, which is right because a page holds records older
    // than those already placed.
    rows.insert(rows.end(), std::make_move_iterator(calendarChatHistoryArray_.begin()),
                std::make_move_iterator(calendarChatHistoryArray_.end()));
    calendarChatHistoryArray_ = std::move(rows);
  }
  // The first argument is true only for a later page reached by paging; a first page and a jump to
  // a day give false, and the last argument marks the jump.
  initCalendarChatHistoryFinshBlock.raise(!toDate && startIndex > 0, false, toDate);
}

void ChatHistoryModel::monthCounts(const ChatArray& records, const std::string& month) {
  // Catches repeats within this one answer; repeats across calls are kept out by
  // selectedChatMonthSet_.
  std::set<std::string> seen;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (const ChatData& chat : records) {
      if (!seen.insert(recordKey(chat)).second) continue;  // the same record again
      const std::string key = dayKeyOfLocalTime(chat.strLocalTime.value_or(std::string()));
      if (key.empty()) continue;
      // A day not counted before starts at 0. Records of all types count here, as they do in the
      // placed set that selectChatHistoryToDate subtracts.
      chatHistoryCountDictionary_[key] += 1;
    }
  }
  // Raised even when the month has no records, so the window learns that its question was
  // answered.
  chatHistoryWithDateResultBlock.raise(month);
}

void ChatHistoryModel::searchResult(ChatArray records) {
  int32_t type = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The type is copied so that the rendering loop can run without holding the lock.
    type = chatType_;
  }
  if (type == 2) {
    for (ChatData& chat : records) {
      if (chat.messageHasAt) chat.strMsgInfo = transformAtMessage(chat.strMsgInfo.value_or(std::string()));
    }
  }
  // Read before the move below, after which the vector's content is unspecified.
  const bool empty = records.empty();
  {
    std::lock_guard<std::mutex> guard(lock_);
    searchResultArray_ = std::move(records);
  }
  chatHistorySearchResultBlock.raise(empty);
}

void ChatHistoryModel::wholeConversation(ChatArray records) {
  // With no records the earlier array and calendar stay as they are, and no block is raised.
  if (records.empty()) return;
  int32_t type = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    type = chatType_;
  }
  if (type == 2) {
    for (ChatData& chat : records) {
      if (chat.messageHasAt) chat.strMsgInfo = transformAtMessage(chat.strMsgInfo.value_or(std::string()));
    }
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    selectedChatHistoryArray_ = std::move(records);
  }
  // Needs the array stored above, and runs after that guard is released because it locks lock_
  // itself.
  rebuildCalendar();
  initCalendarChatHistoryFinshBlock.raise(false, false, false);
}

// ---------------------------------------------------------------- mentions

std::string ChatHistoryModel::transformAtMessage(std::string_view text, bool* hasAt) {
  // The callback holds a bare this, so it must not be called after the model is gone.
  return chatmention::renderMentions(text, hasAt, [this](ContactPtr contact) {
    querySingleContactWeiboInfo(std::move(contact));
  });
}

// ---------------------------------------------------------------- readers

int32_t ChatHistoryModel::chatType() const {
  std::lock_guard<std::mutex> guard(lock_);
  return chatType_;
}
std::string ChatHistoryModel::chatStrId() const {
  std::lock_guard<std::mutex> guard(lock_);
  return chatStrId_;
}
// Returns a copy made under the lock, so the caller can walk it while the queue goes on changing
// the model.
ChatHistoryModel::ChatArray ChatHistoryModel::calendarChatHistoryArray() const {
  std::lock_guard<std::mutex> guard(lock_);
  return calendarChatHistoryArray_;
}
// The locations are indexes into the row array as it stood at this call; rows fetched by a
// separate call may already be shifted by another page.
ChatHistoryModel::DayDictionary ChatHistoryModel::calendarChatDictionary() const {
  std::lock_guard<std::mutex> guard(lock_);
  return calendarChatDictionary_;
}
ChatHistoryModel::ChatArray ChatHistoryModel::selectedChatHistoryArray() const {
  std::lock_guard<std::mutex> guard(lock_);
  return selectedChatHistoryArray_;
}
std::set<std::string> ChatHistoryModel::selectedChatHistorySet() const {
  std::lock_guard<std::mutex> guard(lock_);
  return selectedChatHistorySet_;
}
std::set<std::string> ChatHistoryModel::selectedChatMonthSet() const {
  std::lock_guard<std::mutex> guard(lock_);
  return selectedChatMonthSet_;
}
ChatHistoryModel::ChatArray ChatHistoryModel::searchResultArray() const {
  std::lock_guard<std::mutex> guard(lock_);
  return searchResultArray_;
}
// Holds only months asked for since the last initialisation; a day not found there may simply not
// have been counted yet.
ChatHistoryModel::CountDictionary ChatHistoryModel::chatHistoryCountDictionary() const {
  std::lock_guard<std::mutex> guard(lock_);
  return chatHistoryCountDictionary_;
}

}  // namespace orb
