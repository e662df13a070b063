#pragma once
// ChatHistoryModel: the model of the chat-record window. It shows the
// stored messages of one conversation (a peer's JID or a room id), newest
// page first and older pages on demand, under one header row per calendar
// day; it counts the messages of each day month by month for the calendar,
// jumps to a chosen day and searches the conversation's text messages.
//
// Day key: a record's local time ("yyyy-MM-dd HH:mm:ss") written as
// "yyyy 年 MM 月 dd 日" (ICU date formats in the default locale and time
// zone). A header row is a ChatData of kind "MultiHint" whose text is the
// day as "yyyy-MM-dd"; the header rows a page merge makes also carry the
// day key as their local time. Only "Chat" and "Picture" records enter the
// calendar; a record whose time does not read as a date stays out of it.
//
// Threads: the model's one queue is UserInformationModel's serial queue.
// The window's calls only enqueue their work there, and the store's
// completions (main queue) hop onto it; the calendar, the sets and the
// counts are written only there, under one small leaf lock that the readers
// take to hand out copies. The blocks are raised on the queue with the lock
// released.
//
// Ownership: make it with create() and hold it in a std::shared_ptr: queued
// work and completions reach it weakly; nothing of it runs after it ends.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "orb/meeting/meetingmodel.h"
#include "orb/store/records.h"
#include "orb/timeutil.h"
#include "orb/userinformationmodel.h"

namespace orb {

class ChatOperation;

class ChatHistoryModel : public UserInformationModel {
 public:
  // The rows of one day in the calendar: the header row's index and
  // 1 + the number of the day's records.
  struct DayRange {
    uint64_t location = 0;
    uint64_t length = 0;
    bool operator==(const DayRange&) const = default;
  };
  using ChatArray = std::vector<ChatData>;
  using DayDictionary = std::map<std::string, DayRange>;
  using CountDictionary = std::map<std::string, uint64_t>;

  struct Deps {
    // "Now" of the day jump (seconds since 1970, UTC).
    std::function<TimeUtil::Seconds()> now = [] { return TimeUtil::systemNow(); };
  };

  static std::shared_ptr<ChatHistoryModel> create();
  static std::shared_ptr<ChatHistoryModel> create(Deps deps);
  explicit ChatHistoryModel(Deps deps);
  ~ChatHistoryModel() override;

  // ---- what the window calls (each enqueues its work)

  // Sets the chat type (1 one-to-one, 2 room) and the conversation, empties
  // every collection and loads the newest 100 records.
  void initChatHistoryModelWithChatType(int32_t type, std::string chatId);
  // First: 100 records from the newest; else the next 20, from the number
  // of records placed so far.
  void selectPageChatWithIsFirst(bool isFirst);
  // Once per month ("yyyy-MM"): the month's records counted per day.
  void selectChatHistoryCountInMonth(std::string month);
  // Every record from the newest down to the day (a day key).
  void selectChatHistoryToDate(std::string dayKey);
  // The conversation's text messages that contain the text.
  void searchChatRecordContent(std::string text);
  // A message that arrived while the window is open: appended to the
  // calendar, then the finish block (NO, YES, NO).
  void updateCalendarChatHistoryArrayWithNewChat(ChatData chat);
  // The record appended to the model's own calendar.
  void setCalendarChatHistoryArrayWithChatData(ChatData chat);
  // Rebuild the calendar from the whole-conversation records; the first
  // then raises the finish block (isPageUp, NO, NO).
  void initCalendarChatHistoryArrayWithIsPageUp(bool isPageUp);
  void updateCalendarChatHistoryArray();

  // ---- the store selects (each one ChatOperation; the completion hops onto
  // the queue)
  // Type 9, newest first; count 0: no limit.
  void selectChatInOperationByJid(const std::string& chatId, uint64_t startIndex, uint64_t selectCount,
                                  std::optional<std::string> targetDate);
  // Type 14: the records whose local time holds the month text.
  void selectChatInOperationByJid(const std::string& chatId, const std::string& month);
  // Type 4: the text messages whose text holds the search text.
  void selectSearchChatInOperationByJid(const std::string& chatId, const std::string& text);
  // Type 2: the whole conversation, oldest first.
  void selectChatInOperationByJid(const std::string& chatId);

  // ---- helpers (on the model's queue: they read the stores)
  // The mentions of a text rendered ("@" and the name); hasAt (when given)
  // tells whether the text held the everyone mention or a member mention.
  std::string transformAtMessage(std::string_view text, bool* hasAt = nullptr);
  // The record appended to rows, its day opened in days when new; answers
  // the day key ("" for a record whose time does not read).
  std::string addChatData(const ChatData& chat, ChatArray& rows, DayDictionary& days);
  // The day key of a local time text ("" when it does not read).
  std::string dayKeyOfLocalTime(std::string_view localTime) const;

  // ---- readers (copies, any thread)
  int32_t chatType() const;
  std::string chatStrId() const;
  ChatArray calendarChatHistoryArray() const;
  DayDictionary calendarChatDictionary() const;
  ChatArray selectedChatHistoryArray() const;
  std::set<std::string> selectedChatHistorySet() const;
  std::set<std::string> selectedChatMonthSet() const;
  ChatArray searchResultArray() const;
  CountDictionary chatHistoryCountDictionary() const;

  // ---- blocks
  // (an older page was added, a new message was added, records down to a
  // chosen day were added)
  ModelBlock<void(bool pageUp, bool newMessage, bool toDate)> initCalendarChatHistoryFinshBlock;
  // (the search found nothing)
  ModelBlock<void(bool empty)> chatHistorySearchResultBlock;
  // (the month whose day counts arrived)
  ModelBlock<void(std::string month)> chatHistoryWithDateResultBlock;
  void setInitCalendarChatHistoryFinshBlock(std::function<void(bool, bool, bool)> fn) {
    initCalendarChatHistoryFinshBlock.set(std::move(fn));
  }
  void setChatHistorySearchResultBlock(std::function<void(bool)> fn) { chatHistorySearchResultBlock.set(std::move(fn)); }
  void setChatHistoryWithDateResultBlock(std::function<void(std::string)> fn) {
    chatHistoryWithDateResultBlock.set(std::move(fn));
  }

  // The record key by which a record is placed once.
  static std::string recordKey(const ChatData& chat);

 private:
  struct Formats;
  void enqueue(std::function<void(ChatHistoryModel&)> fn);
  void startSelect(std::shared_ptr<ChatOperation> op, std::function<void(ChatHistoryModel&, ChatArray)> done);
  void pageMerge(ChatArray page, uint64_t startIndex, bool toDate);
  void monthCounts(const ChatArray& records, const std::string& month);
  void searchResult(ChatArray records);
  void wholeConversation(ChatArray records);
  void rebuildCalendar();
  std::string dayText(std::string_view localTime) const;

  Deps deps_;
  std::unique_ptr<Formats> formats_;  // the queue's date formats

  // Under lock_ (written on the queue only).
  mutable std::mutex lock_;
  int32_t chatType_ = 0;
  std::string chatStrId_;
  ChatArray selectedChatHistoryArray_;
  std::set<std::string> selectedChatHistorySet_;
  std::set<std::string> selectedChatMonthSet_;
  ChatArray calendarChatHistoryArray_;
  DayDictionary calendarChatDictionary_;
  ChatArray searchResultArray_;
  CountDictionary chatHistoryCountDictionary_;
};

}  // namespace orb
