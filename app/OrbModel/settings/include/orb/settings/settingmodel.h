#pragma once
// SettingModel: the general settings page's model: the three switches of the
// system setting file ("chatMessageReminder", "VideoConferenceBell",
// "MeetingPoll"), the size of the stored chat texts and the clearing of all
// chat records ("ClearAllChatHistory").
//
// SafetySettingModel: the switch of the stack's telnet debug shell (event
// 1188 reports it after a change).
//
// Threads: each model has its own serial queue. SettingModel reads the file
// at once in create() (the page shows the switches right after; a missing
// key is written YES there, into the file the application made at start); a change
// inverts its switch at once and writes the file on the queue, so writes
// keep their order; a later readFromLocalConfig runs on the queue too. The
// chat-record size is summed by the store on the chat operations' queue and
// its block is called there. SafetySettingModel sends on its queue and
// answers 1188 there; getUseTelnetDebug reads the data share at once.

#include <cstdint>
#include <functional>
#include <memory>

#include "mtc/platform/notification.h"
#include "orb/orbmodel.h"

namespace orb {

class SettingModel : public OrbModel, public std::enable_shared_from_this<SettingModel> {
 public:
  using SizeBlock = std::function<void(uint64_t bytes)>;

  // `init`: reads the three switches (readFromLocalConfig).
  static std::shared_ptr<SettingModel> create();
  ~SettingModel() override;

  // A missing key reads YES and is written YES.
  void readFromLocalConfig();
  // Tests and teardown: until the queue has nothing pending.
  bool waitIdle() const;
  bool isChatMessageReminder() const;
  bool isVideoConferenceBell() const;
  bool isMeetingPoll() const;
  // Each inverts its switch and stores it.
  void changeIsMeetingPoll();
  void changeIsVideoConferenceBell();
  void changeIsChatMessageReminder();

  // The UTF-16 byte length of every "Chat" record's text, summed in the
  // store; the block is called on the store's queue.
  void getChatRecordSize();
  void setGetChatRecordSizeResultBlock(SizeBlock block);
  // Posts "ClearAllChatHistory".
  void clearAllChatRecord();

 private:
  SettingModel();
  // The three keys into the switches (missing ones written YES); on the
  // queue or before anything was queued.
  void loadSwitches();
  struct State;
  std::unique_ptr<State> state_;
};

class SafetySettingModel : public OrbModel, public std::enable_shared_from_this<SafetySettingModel> {
 public:
  using Note = mtc::platform::Notification;
  using TelnetBlock = std::function<void(bool enabled)>;
  static constexpr uint32_t kTelnetResultEvent = 1188;

  // `init`: observes 1188.
  static std::shared_ptr<SafetySettingModel> create();
  ~SafetySettingModel() override;

  // Sent only once the stack has started ("MtStarted :NO" otherwise).
  void setUseTelnetDebug(bool enable);
  // The switch as the stack holds it (read at once).
  bool getUseTelnetDebug();
  void setUseTelnetResult(const Note& note);
  void setTelnetResultBlock(TelnetBlock block);
  bool waitIdle() const;

 private:
  SafetySettingModel();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orb
