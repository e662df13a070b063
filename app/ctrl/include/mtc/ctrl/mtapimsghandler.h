#pragma once
// The adapter base: a map from API event numbers to handlers, and the one
// form in which an adapter turns an event into a notification.
//
//   class CFooCtrl : public CMtApiMsgHandler {
//    public:
//     CFooCtrl() { AddMsgHandler(1234, BindHandler(this, &CFooCtrl::OnFoo)); }
//    private:
//     uint32_t OnFoo(const MtApiEvent& ev) {
//       const auto rec = Read<TFoo_Api>(ev, false);          // at most what was delivered
//       auto info = std::make_shared<mtc::platform::UserInfo>();
//       info->set("TFoo_Api", Item("TFoo_Api", &rec, sizeof rec));
//       Post(ev.dwEventId, std::move(info), NewConcurrentQueue());   // notification "1234"
//       return 1;
//     }
//   };
//
// Most handlers are rows of the adapters' tables (app/ctrl/tables, generated
// by tools/gen/gen_ctrl.py): AddTableRow installs one, PostRow is its body.
//
// The notification: named by the event number ("%d"), its user information
// one Box per payload item keyed by the item's type name, boxed with the
// type's encoding (mtc::ctrl::TypeEncoding), or none for an event without
// payload. Observers receive it through RegisterEventObserver.
//
// Threads: handlers run on the thread that delivers the API's events; the
// maps are filled in the constructors and only read afterwards (no lock).

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "mtc/platform/box.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"

// One API event as the client API delivers it: the two payloads (owned by the
// API, valid during the call only), their delivered lengths, the session.
struct MtApiEvent {
  uint32_t dwEventId = 0;
  const void* pData1 = nullptr;
  const void* pData2 = nullptr;
  uint32_t dwLen1 = 0;
  uint32_t dwLen2 = 0;
  uint32_t dwSessionId = 0;
};

namespace mtc::ctrl {

// The queues of the notifications.
inline constexpr char kConcurrentQueueLabel[] = "com.quorvan.mtc.ConcurrentQueue";
inline constexpr char kSerialQueueLabel[] = "com.quorvan.mtc.SerialQueue";
inline constexpr char kConfCtrlConcurrentQueueLabel[] = "com.quorvan.ConfCtrl.ConcurrentQueue";

// The type encoding of a key: any struct of the API's structs table, the
// records of the adapters' key tables and the scalar keys ("BOOL32" "i",
// "u32" "I", ...); nullptr for an unknown key. TypeSize: its size in bytes
// (0 for an unknown key). Generated (ctrl_encodings.cpp).
const char* TypeEncoding(const char* key);
uint32_t TypeSize(const char* key);

// ---- the rows of the adapters' tables (generated) ----
enum EventRead : uint8_t {
  kReadCopy,  // the item's bytes, at most the delivered length
  kRead16,    // 16 bits, widened to the key's width
  kReadAddr,  // the pointer's value as 64 bits
  kReadZero,  // always 0
};
struct EventItem {
  const char* key;       // "TMtApsLoginErrcode_Api", "u32", "BOOL32#2"
  const char* encoding;  // its type encoding
  uint32_t size;         // bytes boxed
  bool second;           // from the second payload
  EventRead read;
};
enum class EventVariant : uint8_t { kPost, kNone, kDrop };
enum class QueueKind : uint8_t {
  kConcurrent,          // kConcurrentQueueLabel (one queue for all events)
  kSerial,              // the adapter's serial queue (TableSerialQueue(serial))
  kSerialNew,           // kSerialQueueLabel, new per event
  kConfCtrlConcurrent,  // kConfCtrlConcurrentQueueLabel (one queue for all events)
  kSync,                // posted on the delivering thread
};
struct EventRow {
  uint32_t event;
  EventVariant variant;
  QueueKind queue;
  uint8_t serial;  // index of the adapter's serial queue (kSerial)
  const EventItem* items;
  uint8_t count;
};

// Tests: every line the adapters print or log goes to the hook instead of
// the console and the component log (null: back to them).
void SetPrintHookForTest(void (*hook)(const char* line));

}  // namespace mtc::ctrl

class CMtApiMsgHandler {
 public:
  using MsgHandler = std::function<uint32_t(const MtApiEvent&)>;

  CMtApiMsgHandler();
  virtual ~CMtApiMsgHandler();
  CMtApiMsgHandler(const CMtApiMsgHandler&) = delete;
  CMtApiMsgHandler& operator=(const CMtApiMsgHandler&) = delete;

  // Maps the number to the handler; a second handler for a number replaces
  // the first. Always 1.
  uint32_t AddMsgHandler(uint32_t event, MsgHandler handler);
  // Unmaps the number if it is mapped. Always 1.
  uint32_t RemoveMsgHandler(uint32_t event);
  bool HasMsgHandler(uint32_t event) const;
  void ClearMsgHandlers();
  size_t MsgHandlerCount() const { return m_handlers.size(); }
  // A number that changes whenever any adapter's map changes (Add, Remove,
  // Clear): the owner rebuilds its routing index when it moved.
  static uint64_t MapGeneration();
  // The mapped numbers, ascending.
  std::vector<uint32_t> MsgHandlerNumbers() const;

  // Prints "HandleMsg:<n>"; 0 for a number that is not mapped, else the
  // mapped handler's result.
  virtual uint32_t HandleMsg(const MtApiEvent& ev);
  // Takes the event and drops it: 1.
  virtual uint32_t DefaultHandleMsg(const MtApiEvent& ev);

  // The queues of the notifications. A concurrent queue is only its label
  // over the pool: each label's queue is made once and shared by every
  // event. A serial queue is new per call (one strand per event; released
  // by the caller after its dispatch, which keeps it alive until the block
  // has run).
  static const std::shared_ptr<mtc::platform::DispatchQueue>& NewConcurrentQueue();
  static std::shared_ptr<mtc::platform::DispatchQueue> NewSerialQueue();
  static const std::shared_ptr<mtc::platform::DispatchQueue>& NewConfCtrlConcurrentQueue();

 protected:
  // A member handler as a MsgHandler.
  template <class A>
  static MsgHandler BindHandler(A* self, uint32_t (A::*fn)(const MtApiEvent&)) {
    return [self, fn](const MtApiEvent& ev) { return (self->*fn)(ev); };
  }

  // A copy of the record or scalar T of the event's first (second: false) or
  // second payload: at most the delivered length, the rest zero. A payload
  // shorter than T is logged once per event number.
  template <class T>
  T Read(const MtApiEvent& ev, bool second) const {
    static_assert(std::is_trivially_copyable_v<T>, "API records are plain bytes");
    T out;
    ReadBytes(ev, second, &out, sizeof(T));
    return out;
  }
  // The same into a buffer of `size` bytes (records too large for the stack).
  void ReadBytes(const MtApiEvent& ev, bool second, void* out, size_t size) const;
  // A payload's first `size` bytes as a Box with the key's encoding: at most
  // the delivered length, the rest zero (a short payload logged as by Read);
  // one copy when the whole record was delivered.
  mtc::platform::Box ReadBox(const MtApiEvent& ev, bool second, size_t size, const char* key) const;
  // The same with the encoding given (null: none; a row's item carries its
  // own).
  mtc::platform::Box BoxPayload(const MtApiEvent& ev, bool second, size_t size, const char* encoding) const;
  // size bytes at data as a Box with the key's encoding.
  static mtc::platform::Box Item(const char* key, const void* data, size_t size);

  // The one notification form: name "%d" of the event, the user information
  // (null: none), posted from the queue (null: synchronously on this thread).
  void Post(uint32_t event, std::shared_ptr<const mtc::platform::UserInfo> info,
            const std::shared_ptr<mtc::platform::DispatchQueue>& queue) const;

  // A table row: its handler (PostRow) is mapped to its number.
  void AddTableRow(const mtc::ctrl::EventRow& row);
  // The standard handler of a row: reads and boxes its items, posts from its
  // queue; 1.
  uint32_t PostRow(const MtApiEvent& ev, const mtc::ctrl::EventRow& row);
  // The adapter's serial queue of that index (rows with queue "serial").
  virtual std::shared_ptr<mtc::platform::DispatchQueue> TableSerialQueue(uint8_t index) const;

  // Logs a short payload, once per event number.
  void NoteShortPayload(const MtApiEvent& ev, bool second, size_t need) const;

 private:
  std::unordered_map<uint32_t, MsgHandler> m_handlers;
  mutable std::mutex m_shortLock;
  mutable std::set<uint32_t> m_shortNoted;
};

// The observer receives the notification of the event number through fn
// (on the posting thread). Registering again replaces the registration in
// its place (a post meanwhile reaches the old or the new function).
void RegisterEventObserver(uint32_t event, const void* observer,
                           std::function<void(const mtc::platform::Notification&)> fn);
void UnregisterEventObserver(uint32_t event, const void* observer);
