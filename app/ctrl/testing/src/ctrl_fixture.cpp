// Test support of the adapters (see ctrltest/ctrl_fixture.h).

#include "ctrltest/ctrl_fixture.h"

#include <algorithm>

namespace ctrltest {

namespace {
// The hook is a plain function pointer that carries no object, so the captured lines live in
// globals. All PrintLines objects therefore share one list, and each access to it takes this lock.
std::mutex g_printLock;
std::vector<std::string> g_printed;

void CapturePrint(const char* line) {
  std::lock_guard<std::mutex> g(g_printLock);
  g_printed.emplace_back(line);
}
}  // namespace

PrintLines::PrintLines() {
  Clear();
  mtc::ctrl::SetPrintHookForTest(&CapturePrint);
}

// Removes the hook for the whole process. The captured lines stay in the list until the next Clear
// or the next PrintLines is made.
PrintLines::~PrintLines() { mtc::ctrl::SetPrintHookForTest(nullptr); }

std::vector<std::string> PrintLines::Lines() const {
  std::lock_guard<std::mutex> g(g_printLock);
  return g_printed;
}

// Counts whole-line matches only; CountContaining takes substrings, where an empty part matches
// every line.
size_t PrintLines::Count(const std::string& line) const {
  std::lock_guard<std::mutex> g(g_printLock);
  return static_cast<size_t>(std::count(g_printed.begin(), g_printed.end(), line));
}

size_t PrintLines::CountContaining(const std::string& part) const {
  std::lock_guard<std::mutex> g(g_printLock);
  return static_cast<size_t>(std::count_if(g_printed.begin(), g_printed.end(),
                                           [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

void PrintLines::Clear() {
  std::lock_guard<std::mutex> g(g_printLock);
  g_printed.clear();
}

void NoteRecorder::Observe(std::initializer_list<uint32_t> events) {
  for (uint32_t event : events) {
    // The recorder's address is both the key for unregistering and a capture of the callback, so
    // Stop has to run before the recorder goes away.
    RegisterEventObserver(event, this, [this](const mtc::platform::Notification& n) {
      std::lock_guard<std::mutex> g(lock_);
      notes_.push_back({n.name, n.userInfo});
    });
    observed_.push_back(event);
  }
}

// Emptying the list makes a second Stop do nothing. Notes already recorded stay readable.
void NoteRecorder::Stop() {
  for (uint32_t event : observed_) UnregisterEventObserver(event, this);
  observed_.clear();
}

std::vector<Note> NoteRecorder::Notes() const {
  std::lock_guard<std::mutex> g(lock_);
  return notes_;
}

std::vector<Note> NoteRecorder::NotesOf(uint32_t event) const {
  // Notifications are named by the event number in decimal, so event 1201 is looked up as "1201".
  const std::string name = std::to_string(event);
  std::lock_guard<std::mutex> g(lock_);
  std::vector<Note> out;
  for (const Note& n : notes_) {
    if (n.name == name) out.push_back(n);
  }
  return out;
}

void NoteRecorder::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  notes_.clear();
}

// An empty vector is passed as a null pointer with length 0, and the session is fixed at 1.
// CtrlTest::FeedRaw lets the caller choose both.
void FeedBytes(uint32_t event, const std::vector<uint8_t>& p1, const std::vector<uint8_t>& p2) {
  (void)CMtEntityCtrl::ApiMsgCallBack(event, p1.empty() ? nullptr : p1.data(), p2.empty() ? nullptr : p2.data(),
                                      uint32_t(p1.size()), uint32_t(p2.size()), 1);
}

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  // Values run from 1 to 251, so a zero byte never comes from the pattern. With seed 1 the first
  // three are 8, 139 and 19 (2 * 131 + 7 = 269, modulo 251 is 18, plus 1). The sequence repeats
  // after 251 bytes, and seeds 0 and 251 give the same one.
  for (size_t i = 0; i < size; ++i) out[i] = uint8_t(((i * 131u + seed * 7u) % 251u) + 1u);
  return out;
}

void FeedPayload(uint32_t event, const Payload& p) { FeedBytes(event, p.p1, p.p2); }

size_t DrainQueues() {
  size_t total = 0;
  // One pass is not enough, because work that runs can queue more. The loop ends at the first pass
  // that reports 0, so work that keeps queuing itself would never let it return.
  for (size_t n = mtc::platform::DispatchQueue::drainAll(); n != 0; n = mtc::platform::DispatchQueue::drainAll())
    total += n;
  return total;
}

void CtrlTest::SetUp() {
  mtc::platform::DispatchQueue::setManual(true);
  CMtEntityCtrl::CreateInstance();
  ASSERT_NE(MtEntityPtr(), nullptr);
}

// The first drain delivers pending notifications while the observers are still registered. The
// second runs whatever is left after the instance is destroyed, before manual mode ends.
void CtrlTest::TearDown() {
  (void)Drain();
  notes_.Stop();
  CMtEntityCtrl::DestroyInstance();
  (void)Drain();
  mtc::platform::DispatchQueue::setManual(false);
}

void CtrlTest::Observe(std::initializer_list<uint32_t> events) { notes_.Observe(events); }

// Pointers and lengths go on as given, so a test can feed pairs that FeedBytes never builds, such
// as null with a nonzero length.
void CtrlTest::FeedRaw(uint32_t event, const void* p1, uint32_t len1, const void* p2, uint32_t len2,
                       uint16_t session) {
  (void)CMtEntityCtrl::ApiMsgCallBack(event, p1, p2, len1, len2, session);
}

size_t CtrlTest::Drain() { return DrainQueues(); }

std::vector<Note> CtrlTest::Notes() const { return notes_.Notes(); }

std::vector<Note> CtrlTest::NotesOf(uint32_t event) const { return notes_.NotesOf(event); }

void CtrlTest::ClearNotes() { notes_.Clear(); }

// A note without user information gives the same empty list as one whose information has no keys.
std::vector<std::string> CtrlTest::Keys(const Note& note) {
  std::vector<std::string> keys;
  if (!note.info) return keys;
  for (const auto& [key, box] : *note.info) keys.push_back(key);
  return keys;
}

mtc::platform::Box CtrlTest::BoxOf(const Note& note, const std::string& key) {
  if (!note.info) {
    // ADD_FAILURE marks the test as failed but does not stop it, and unlike ASSERT it is allowed
    // in a function that returns a value. The caller goes on with an empty Box.
    ADD_FAILURE() << "notification " << note.name << " has no user information";
    return {};
  }
  const mtc::platform::Box* box = note.info->find(key);
  if (box == nullptr) {
    ADD_FAILURE() << "notification " << note.name << " has no key " << key;
    return {};
  }
  return *box;
}

}  // namespace ctrltest
