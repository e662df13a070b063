// The adapter base and the notification form (see mtapimsghandler.h).

#include "mtc/ctrl/mtapimsghandler.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <string>
#include <utility>
#include <vector>

#include "ctrlprint.h"

using mtc::platform::Box;
using mtc::platform::DispatchQueue;
using mtc::platform::NotificationCenter;
using mtc::platform::UserInfo;

namespace {
// Bumped by every change of any adapter's map (the owner's routing index
// follows it).
std::atomic<uint64_t> g_mapGeneration{1};
// Called after the map has changed: a thread that reads the new number through MapGeneration also
// sees the change made before the bump.
void MapsChanged() { g_mapGeneration.fetch_add(1, std::memory_order_acq_rel); }
}  // namespace

uint64_t CMtApiMsgHandler::MapGeneration() { return g_mapGeneration.load(std::memory_order_acquire); }

CMtApiMsgHandler::CMtApiMsgHandler() = default;
CMtApiMsgHandler::~CMtApiMsgHandler() = default;

// Assigns, so a second handler for the same event replaces the first and does not run beside it.
// The generation moves even when the event was already there.
uint32_t CMtApiMsgHandler::AddMsgHandler(uint32_t event, MsgHandler handler) {
  m_handlers[event] = std::move(handler);
  MapsChanged();
  return 1;
}

uint32_t CMtApiMsgHandler::RemoveMsgHandler(uint32_t event) {
  // Removing an event that has no handler leaves the generation alone, so no routing index is
  // rebuilt for it.
  if (m_handlers.erase(event) != 0) MapsChanged();
  return 1;
}

bool CMtApiMsgHandler::HasMsgHandler(uint32_t event) const { return m_handlers.count(event) != 0; }

// The events in ascending order, whatever order the map iterates in. An event stored with an empty
// function is listed too, although HandleMsg answers 0 for it.
std::vector<uint32_t> CMtApiMsgHandler::MsgHandlerNumbers() const {
  std::vector<uint32_t> out;
  out.reserve(m_handlers.size());
  for (const auto& [event, fn] : m_handlers) out.push_back(event);
  std::sort(out.begin(), out.end());
  return out;
}

void CMtApiMsgHandler::ClearMsgHandlers() {
  m_handlers.clear();
  MapsChanged();
}

// Answers 0 when this adapter has no usable handler, otherwise whatever the handler returns. A 0
// can therefore also be a handler's own answer.
uint32_t CMtApiMsgHandler::HandleMsg(const MtApiEvent& ev) {
  mtc::ctrl::CtrlPrintEvent("HandleMsg:", static_cast<int>(ev.dwEventId), "\n");
  const auto it = m_handlers.find(ev.dwEventId);
  if (it == m_handlers.end() || !it->second) return 0;
  return it->second(ev);
}

uint32_t CMtApiMsgHandler::DefaultHandleMsg(const MtApiEvent&) { return 1; }

namespace {
// A concurrent queue is only its label over the pool: each is made once and
// shared by every event (never destroyed: pool workers post until the
// process ends).
const std::shared_ptr<DispatchQueue>& KeptConcurrentQueue(const char* label) {
  // The shared pointer itself is allocated and kept, so the returned reference stays valid while
  // static objects are destroyed at exit.
  return *new std::shared_ptr<DispatchQueue>(DispatchQueue::concurrent(label));
}
}  // namespace

// Despite the name, the queue is made on the first call only: the local static is initialised
// once, also when threads race here, and later calls return the same one.
const std::shared_ptr<DispatchQueue>& CMtApiMsgHandler::NewConcurrentQueue() {
  static const std::shared_ptr<DispatchQueue>& queue = KeptConcurrentQueue(mtc::ctrl::kConcurrentQueueLabel);
  return queue;
}

// Asks for a queue on each call, unlike the kept concurrent ones, so two events that both come
// here get no order between them.
std::shared_ptr<DispatchQueue> CMtApiMsgHandler::NewSerialQueue() {
  return DispatchQueue::serial(mtc::ctrl::kSerialQueueLabel);
}

const std::shared_ptr<DispatchQueue>& CMtApiMsgHandler::NewConfCtrlConcurrentQueue() {
  static const std::shared_ptr<DispatchQueue>& queue = KeptConcurrentQueue(mtc::ctrl::kConfCtrlConcurrentQueueLabel);
  return queue;
}

// Warns the first time an event number comes up short. Both payloads share the one entry, so after
// a note on the first payload a short second payload of the same event adds no line.
void CMtApiMsgHandler::NoteShortPayload(const MtApiEvent& ev, bool second, size_t need) const {
  {
    // The lock covers the set alone and is released before the warning is printed.
    std::lock_guard<std::mutex> g(m_shortLock);
    if (!m_shortNoted.insert(ev.dwEventId).second) return;
  }
  const uint32_t len = second ? ev.dwLen2 : ev.dwLen1;
  mtc::ctrl::CtrlWarn("event %u: payload %d has %u bytes, %zu are read; the rest reads as zero\n",
                      static_cast<unsigned>(ev.dwEventId), second ? 2 : 1, static_cast<unsigned>(len), need);
}

namespace {
// The first (second: false) or second payload and its delivered length (0
// without a payload).
const void* Payload(const MtApiEvent& ev, bool second, size_t* len) {
  // A null pointer gives length 0 even if the event states another, so callers can go by the
  // length without testing the pointer.
  const void* src = second ? ev.pData2 : ev.pData1;
  *len = src == nullptr ? 0 : (second ? ev.dwLen2 : ev.dwLen1);
  return src;
}
}  // namespace

// Fills all `size` bytes of out. With 10 bytes delivered for a 16-byte record, n is 10, bytes 10
// to 15 become zero and the short payload is noted; a longer payload is cut at size.
void CMtApiMsgHandler::ReadBytes(const MtApiEvent& ev, bool second, void* out, size_t size) const {
  size_t len = 0;
  const void* src = Payload(ev, second, &len);
  const size_t n = len < size ? len : size;
  // memcpy may not be given a null source, even for zero bytes.
  if (n > 0) std::memcpy(out, src, n);
  if (n < size) {
    std::memset(static_cast<uint8_t*>(out) + n, 0, size - n);
    NoteShortPayload(ev, second, size);
  }
}

Box CMtApiMsgHandler::ReadBox(const MtApiEvent& ev, bool second, size_t size, const char* key) const {
  return BoxPayload(ev, second, size, mtc::ctrl::TypeEncoding(key));  // an unknown key: no encoding
}

Box CMtApiMsgHandler::BoxPayload(const MtApiEvent& ev, bool second, size_t size, const char* encoding) const {
  size_t len = 0;
  const void* src = Payload(ev, second, &len);
  if (len >= size) return Box::copy(src, size, encoding);  // the one copy
  // Short or absent payloads are assembled in a buffer first, so the box still has `size` bytes.
  // Code that reads a box at a fixed offset, as the 4057 handler does for the message type,
  // depends on that.
  std::vector<uint8_t> bytes(size);
  ReadBytes(ev, second, bytes.data(), size);
  return Box::copy(bytes.data(), size, encoding);
}

// Boxes a value the adapter has built itself; data must hold at least size bytes. A key without an
// encoding gets a fallback here, while ReadBox passes the null on.
Box CMtApiMsgHandler::Item(const char* key, const void* data, size_t size) {
  const char* encoding = mtc::ctrl::TypeEncoding(key);
  return Box::copy(data, size, encoding != nullptr ? encoding : "");
}

namespace {

void PostNow(uint32_t event, std::shared_ptr<const UserInfo> info) {
  NotificationCenter::defaultCenter().post(event, std::move(info));
}

}  // namespace

// Without a queue the post is made on the calling thread before this returns. The queued block
// holds the number and the info but not the event, whose payload pointers may be gone when it
// runs.
void CMtApiMsgHandler::Post(uint32_t event, std::shared_ptr<const UserInfo> info,
                            const std::shared_ptr<DispatchQueue>& queue) const {
  if (!queue) {
    PostNow(event, std::move(info));
    return;
  }
  // The number and one shared pointer: the block lives inside the queued Task
  // (no allocation of its own).
  queue->async([event, info = std::move(info)]() mutable { PostNow(event, std::move(info)); });
}

// The stored function captures this adapter, so it must not be handed to anything that outlives
// the adapter.
void CMtApiMsgHandler::AddTableRow(const mtc::ctrl::EventRow& row) {
  const mtc::ctrl::EventRow* r = &row;  // rows are static tables
  AddMsgHandler(row.event, [this, r](const MtApiEvent& ev) { return PostRow(ev, *r); });
}

// The base has no serial queue of its own; PostRow answers this null with a new one.
std::shared_ptr<DispatchQueue> CMtApiMsgHandler::TableSerialQueue(uint8_t) const { return nullptr; }

namespace {

// The item's value: a scalar read as the row says, widened or zero.
Box ScalarItem(const mtc::ctrl::EventItem& item, const void* src, size_t len, bool* shortRead) {
  uint8_t bytes[8] = {};
  // At most 8 bytes: a row with a larger size still yields an 8-byte box.
  const size_t width = item.size < sizeof bytes ? item.size : sizeof bytes;
  switch (item.read) {
    case mtc::ctrl::kRead16: {
      uint16_t v16 = 0;
      // A payload under 2 bytes leaves the value at zero and is reported to the caller; a single
      // delivered byte is not used.
      if (src != nullptr && len >= 2) {
        std::memcpy(&v16, src, 2);
      } else {
        *shortRead = true;
      }
      // Signed keys (lower-case encodings) keep the sign.
      const bool isSigned = item.encoding[0] >= 'a' && item.encoding[0] <= 'z';
      // The bytes FE FF read as 0xFFFE. In a 4-byte item a signed key gets FE FF FF FF (-2), an
      // unsigned one FE FF 00 00 (65534).
      const uint64_t wide = isSigned ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(v16)))
                                     : static_cast<uint64_t>(v16);
      std::memcpy(bytes, &wide, width);  // little-endian: the low bytes
      break;
    }
    case mtc::ctrl::kReadAddr: {
      // The item is the payload's address as a number. Nothing is read through it, and an absent
      // payload is no short read.
      const uint64_t addr = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(src));
      std::memcpy(bytes, &addr, width);
      break;
    }
    case mtc::ctrl::kReadZero:
      break;
    // PostRow sends kReadCopy to BoxPayload, so it does not come here from there.
    case mtc::ctrl::kReadCopy:
      break;
  }
  return Box::copy(bytes, width, item.encoding);
}

}  // namespace

// Works through the row in three steps: the variant, the items, the queue. The boxes are filled
// before anything is queued, while the payloads can still be read.
uint32_t CMtApiMsgHandler::PostRow(const MtApiEvent& ev, const mtc::ctrl::EventRow& row) {
  using mtc::ctrl::EventVariant;
  using mtc::ctrl::QueueKind;
  // A dropped event still answers 1: it counts as handled, and no observer hears of it.
  if (row.variant == EventVariant::kDrop) return DefaultHandleMsg(ev);
  std::shared_ptr<const UserInfo> info;  // none without items
  // Any other variant, or a row without items, is posted with a null info, so its observers must
  // not expect data.
  if (row.variant == EventVariant::kPost && row.count > 0) {
    auto own = UserInfo::make();
    for (uint8_t i = 0; i < row.count; ++i) {
      const mtc::ctrl::EventItem& item = row.items[i];
      Box box;
      if (item.read == mtc::ctrl::kReadCopy) {
        box = BoxPayload(ev, item.second, item.size, item.encoding);
      } else {
        size_t len = 0;
        const void* src = Payload(ev, item.second, &len);
        bool shortRead = false;
        box = ScalarItem(item, src, len, &shortRead);
        // The 2 is the width of the 16-bit read, the one scalar read that can come up short.
        if (shortRead) NoteShortPayload(ev, item.second, 2);
      }
      own->set(item.key, std::move(box));
    }
    info = std::move(own);
  }
  switch (row.queue) {
    case QueueKind::kConcurrent:
      Post(ev.dwEventId, std::move(info), NewConcurrentQueue());
      break;
    case QueueKind::kSerial: {
      std::shared_ptr<DispatchQueue> queue = TableSerialQueue(row.serial);
      if (!queue) queue = NewSerialQueue();  // an adapter without its queue yet: still serial per event
      Post(ev.dwEventId, std::move(info), queue);
      break;
    }
    case QueueKind::kSerialNew:
      Post(ev.dwEventId, std::move(info), NewSerialQueue());
      break;
    case QueueKind::kConfCtrlConcurrent:
      Post(ev.dwEventId, std::move(info), NewConfCtrlConcurrentQueue());
      break;
    case QueueKind::kSync:
      // No queue: the post is made on the calling thread, before PostRow returns.
      Post(ev.dwEventId, std::move(info), nullptr);
      break;
  }
  return 1;
}

// Event and observer together name the registration, so removing it takes the same pair.
void RegisterEventObserver(uint32_t event, const void* observer,
                           std::function<void(const mtc::platform::Notification&)> fn) {
  // The center replaces an (observer, name) registration in place.
  NotificationCenter::defaultCenter().addObserver(observer, event, std::move(fn));
}

void UnregisterEventObserver(uint32_t event, const void* observer) {
  NotificationCenter::defaultCenter().removeObserver(observer, event);
}
