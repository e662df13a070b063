#pragma once
// Test support of the adapters: the owner constructed for the test, the
// dispatch queues in manual mode (blocks run when the test drains them), the
// notifications of the events a test observes recorded in arrival order
// with their user information, the adapters' printed and logged lines
// captured, and events fed through the owner's callback as the client API
// delivers them.
//
//   class MyTest : public ctrltest::CtrlTest {};
//   TEST_F(MyTest, Login) {
//     Observe({1379});
//     TMtApsLoginErrcode_Api err{};
//     TPlatformInfo_Api platform{};
//     Feed(1379, err, platform);
//     Drain();
//     ASSERT_EQ(NotesOf(1379).size(), 1u);
//     EXPECT_EQ(Keys(NotesOf(1379)[0]), (std::vector<std::string>{"TMtApsLoginErrcode_Api", "TPlatformInfo_Api"}));
//   }

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/platform.h"

namespace ctrltest {

// One notification as an observer received it.
struct Note {
  std::string name;
  std::shared_ptr<const mtc::platform::UserInfo> info;  // null: no user information
};

// The lines the adapters printed or logged (mtc::ctrl::SetPrintHookForTest)
// while the object lives.
class PrintLines {
 public:
  PrintLines();
  ~PrintLines();
  PrintLines(const PrintLines&) = delete;
  PrintLines& operator=(const PrintLines&) = delete;
  std::vector<std::string> Lines() const;
  // Lines equal to line.
  size_t Count(const std::string& line) const;
  // Lines that contain part.
  size_t CountContaining(const std::string& part) const;
  void Clear();
};

// The notifications of the events it observes (RegisterEventObserver), in
// arrival order with their user information; an observer may be called on
// any thread. Stop (or the end of the object) unregisters them.
class NoteRecorder {
 public:
  NoteRecorder() = default;
  ~NoteRecorder() { Stop(); }
  NoteRecorder(const NoteRecorder&) = delete;
  NoteRecorder& operator=(const NoteRecorder&) = delete;

  void Observe(std::initializer_list<uint32_t> events);
  void Stop();
  // Every recorded notification; those of one event.
  std::vector<Note> Notes() const;
  std::vector<Note> NotesOf(uint32_t event) const;
  void Clear();

 private:
  mutable std::mutex lock_;
  std::vector<Note> notes_;
  std::vector<uint32_t> observed_;
};

// The owner's line for an event that no adapter maps: the event's number,
// or the text printf's "%d" makes of it.
inline std::string NotProcessed(const std::string& number) {
  return " the eventid = " + number + " is not processed \n";
}
inline std::string NotProcessed(uint32_t event) { return NotProcessed(std::to_string(event)); }

// The bytes of a record; the bytes a box holds.
template <class T>
std::vector<uint8_t> BytesOf(const T& record) {
  static_assert(std::is_trivially_copyable_v<T>, "plain bytes");
  const auto* b = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(b, b + sizeof record);
}
inline std::vector<uint8_t> BytesOf(const mtc::platform::Box& box) {
  return std::vector<uint8_t>(box.data(), box.data() + box.size());
}

// Feeds one event through CMtEntityCtrl::ApiMsgCallBack with these payloads
// (an empty one as a null pointer), on session 1.
void FeedBytes(uint32_t event, const std::vector<uint8_t>& p1, const std::vector<uint8_t>& p2 = {});

// Bytes that differ per seed and per offset, none of them zero.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed);

// The two payloads of an event as an API package delivers it, fed as
// FeedBytes feeds them.
struct Payload {
  std::vector<uint8_t> p1, p2;
};
void FeedPayload(uint32_t event, const Payload& p);

// Runs every block waiting on the dispatch queues (manual mode) until none
// is left; the number run.
size_t DrainQueues();

class CtrlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CMtEntityCtrl* Owner() const { return MtEntityPtr(); }

  // Records the notifications of these events (RegisterEventObserver).
  void Observe(std::initializer_list<uint32_t> events);
  // Feeds one event through CMtEntityCtrl::ApiMsgCallBack.
  void FeedRaw(uint32_t event, const void* p1 = nullptr, uint32_t len1 = 0, const void* p2 = nullptr,
               uint32_t len2 = 0, uint16_t session = 1);
  // An event with one record or scalar, or two, delivered whole.
  template <class A>
  void Feed(uint32_t event, const A& a) {
    FeedRaw(event, &a, sizeof(A));
  }
  template <class A, class B>
  void Feed(uint32_t event, const A& a, const B& b) {
    FeedRaw(event, &a, sizeof(A), &b, sizeof(B));
  }
  // Runs every block waiting on the dispatch queues; the number run.
  size_t Drain();

  // Every recorded notification, in arrival order; those of one event.
  std::vector<Note> Notes() const;
  std::vector<Note> NotesOf(uint32_t event) const;
  void ClearNotes();

 public:
  // The keys of a notification's user information, in order (empty without).
  static std::vector<std::string> Keys(const Note& note);
  // The box under key (a failure and an empty box when missing).
  static mtc::platform::Box BoxOf(const Note& note, const std::string& key);
  // The box's bytes as T (a failure when the size differs).
  template <class T>
  static T ValueOf(const Note& note, const std::string& key) {
    static_assert(std::is_trivially_copyable_v<T>, "plain bytes");
    T out;
    const mtc::platform::Box box = BoxOf(note, key);
    EXPECT_TRUE(box.get(&out)) << key << ": " << box.size() << " bytes, not " << sizeof(T);
    return out;
  }
  // The notification holds exactly the keys of `expected`, in that order,
  // each box the key's bytes; checkEncoding(key, box) checks each box's
  // encoding before its bytes. A fatal failure ends the check (call it
  // under ASSERT_NO_FATAL_FAILURE to end the test too).
  template <class CheckEncoding>
  static void ExpectKeysAndBytes(const Note& note,
                                 const std::vector<std::pair<std::string, std::vector<uint8_t>>>& expected,
                                 CheckEncoding&& checkEncoding) {
    std::vector<std::string> keys;
    for (const auto& [key, bytes] : expected) keys.push_back(key);
    ASSERT_EQ(Keys(note), keys);
    for (const auto& [key, bytes] : expected) {
      const mtc::platform::Box box = BoxOf(note, key);
      checkEncoding(key, box);
      if (::testing::Test::HasFatalFailure()) return;
      ASSERT_EQ(box.size(), bytes.size()) << key;
      EXPECT_EQ(std::memcmp(box.data(), bytes.data(), bytes.size()), 0) << key;
    }
  }

 protected:
  PrintLines print_;

 private:
  NoteRecorder notes_;
};

}  // namespace ctrltest
