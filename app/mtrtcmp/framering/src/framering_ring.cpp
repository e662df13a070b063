// The rings: the bridge's writer and the desktop's reader of a sealed memfd.

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framering/framering.h"

namespace framering {
namespace {

// Passes frames between two processes through a few slots of shared memory, without a lock between
// them. The writer fills a slot that is neither newest nor held, makes its seq odd during the work
// and even afterwards, then names it in latest and rings the doorbell. The reader marks that slot
// in held, checks seq and the frame's sizes, and hands out a pointer straight into the memory;
// release clears the mark and tells whether the slot changed meanwhile. A reader can be given a
// new ring while a frame of the old one is still in use.
constexpr unsigned kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// Gives a plain field in the shared memory atomic access, because the other process may touch it
// at the same moment. The result refers to the field itself and must not outlive the mapping.
template <class T>
std::atomic_ref<T> Shared(T& value) {
  return std::atomic_ref<T>(value);
}

RingHeader* HeaderAt(uint8_t* base) { return reinterpret_cast<RingHeader*>(base); }
// Slot headers lie one after another behind the ring header, apart from the pixels. The slot
// number is not checked here, so callers must have it in range.
SlotHeader* SlotAt(uint8_t* base, uint32_t slot) {
  return reinterpret_cast<SlotHeader*>(base + sizeof(RingHeader) + slot * sizeof(SlotHeader));
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Must be called before anything else can change errno, such as the munmap on a failure path.
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

// ---- UniqueFd
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

void UniqueFd::reset(int fd) {
  // Holding 7, reset(7) leaves it open, while reset(-1) closes it and leaves the object empty.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

// ---- FrameRingWriter
std::unique_ptr<FrameRingWriter> FrameRingWriter::Create(uint64_t capacity, int doorbellFd, std::string* error) {
  // Rounds up to a whole number of kAlignment, which the reader demands. If kAlignment were 4096,
  // 5000 would become 8192. Zero stays zero and is refused below.
  capacity = (capacity + kAlignment - 1) / kAlignment * kAlignment;
  if (capacity == 0 || capacity > kMaxCapacity) {
    SetError(error, "capacity out of range");
    return nullptr;
  }
  // Without MFD_ALLOW_SEALING the file would start out closed to new seals, and F_ADD_SEALS would
  // fail.
  UniqueFd fd(::memfd_create("framering", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd.valid()) {
    SetError(error, Errno("memfd_create"));
    return nullptr;
  }
  const uint64_t bytes = RingBytes(kSlotCount, capacity);
  // The new bytes read as zero, so each slot's seq starts at 0, which is even: no write under way.
  if (::ftruncate(fd.get(), static_cast<off_t>(bytes)) != 0) {
    SetError(error, Errno("ftruncate"));
    return nullptr;
  }
  void* map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (map == MAP_FAILED) {
    SetError(error, Errno("mmap"));
    return nullptr;
  }
  auto* base = static_cast<uint8_t*>(map);
  RingHeader* header = HeaderAt(base);
  header->magic = kMagic;
  header->version = kVersion;
  header->slots = kSlotCount;
  header->capacity = capacity;
  // Zeroed memory would name slot 0 here, so both marks must be set before the descriptor goes to
  // anyone.
  Shared(header->latest).store(kNoSlot, std::memory_order_release);
  Shared(header->held).store(kNoSlot, std::memory_order_release);
  // Sealing comes last because the size must be set first. From here on neither process can resize
  // the file under the other's mapping. Writing stays allowed, as both sides store into it.
  if (::fcntl(fd.get(), F_ADD_SEALS, kSeals) != 0) {
    SetError(error, Errno("F_ADD_SEALS"));
    ::munmap(map, bytes);
    return nullptr;
  }
  return std::unique_ptr<FrameRingWriter>(new FrameRingWriter(std::move(fd), base, capacity, doorbellFd));
}

// Takes over the memfd and the mapping, which the destructor unmaps. The doorbell is only borrowed
// and is not closed here.
FrameRingWriter::FrameRingWriter(UniqueFd memfd, uint8_t* base, uint64_t capacity, int doorbellFd)
    : memfd_(std::move(memfd)), base_(base), capacity_(capacity), doorbellFd_(doorbellFd) {}

FrameRingWriter::~FrameRingWriter() {
  if (base_) ::munmap(base_, RingBytes(kSlotCount, capacity_));
}

// Calls fill before returning, to write the pixels directly into the chosen slot. False means the
// frame was dropped and latest still names the one before. Nothing here locks, so one thread at a
// time may write to a ring.
bool FrameRingWriter::writeFrame(int width, int height, int sourceWidth, int sourceHeight, int64_t timestamp,
                                 uint64_t counter, FillFn fill, void* context) {
  if (!SizeAllowed(width, height) || CapacityFor(width, height) > capacity_) return false;
  RingHeader* header = HeaderAt(base_);
  const uint32_t latest = Shared(header->latest).load(std::memory_order_acquire);
  uint32_t held = Shared(header->held).load(std::memory_order_seq_cst);
  // A slot that is neither the newest frame nor the one the desktop shows.
  // The desktop may take the newest frame between our look at `held` and
  // the slot's odd `seq`: after marking the slot we look again and leave it
  // for another when the desktop holds it now.
  for (int attempt = 0; attempt < static_cast<int>(kSlotCount); ++attempt) {
    uint32_t slot = kNoSlot;
    for (uint32_t i = 0; i < kSlotCount; ++i) {
      // With latest 0 and held 1, slot 2 is the first choice. Sparing latest leaves the reader a
      // complete frame to take during this write.
      if (i != latest && i != held) {
        slot = i;
        break;
      }
    }
    if (slot == kNoSlot) return false;
    SlotHeader* header_ = SlotAt(base_, slot);
    auto seq = Shared(header_->seq);
    uint64_t before = seq.load(std::memory_order_relaxed);
    // An odd value means an earlier write never finished. From 4 the count goes to 5 and then 6;
    // from a leftover 5 it is first raised to 6, then goes to 7 and 8.
    if (before & 1) ++before;
    // The writer stores seq and then loads held, while the reader stores held and then loads seq.
    // With all four sequentially consistent, at least one side sees the other's mark; weaker
    // orders would let both miss.
    seq.store(before + 1, std::memory_order_seq_cst);
    const uint32_t heldNow = Shared(header->held).load(std::memory_order_seq_cst);
    if (heldNow == slot) {
      // No pixel has been touched yet, so the even value goes back and the reader's frame still
      // counts as intact.
      seq.store(before, std::memory_order_release);
      held = heldNow;
      continue;
    }
    // Keeps the stores below from becoming visible ahead of the odd seq; it pairs with the acquire
    // fences in the reader.
    std::atomic_thread_fence(std::memory_order_release);
    const uint32_t stride = StrideFor(width);
    Shared(header_->width).store(static_cast<uint32_t>(width), std::memory_order_relaxed);
    Shared(header_->height).store(static_cast<uint32_t>(height), std::memory_order_relaxed);
    Shared(header_->stride).store(stride, std::memory_order_relaxed);
    Shared(header_->sourceWidth).store(static_cast<uint32_t>(sourceWidth), std::memory_order_relaxed);
    Shared(header_->sourceHeight).store(static_cast<uint32_t>(sourceHeight), std::memory_order_relaxed);
    Shared(header_->timestamp).store(timestamp, std::memory_order_relaxed);
    Shared(header_->counter).store(counter, std::memory_order_relaxed);
    // Slots stand a full capacity apart, however small the frame: with a capacity of 8192, slot 2
    // begins 16384 bytes after kPixelsOffset.
    fill(context, base_ + kPixelsOffset + slot * capacity_, static_cast<int>(stride));
    seq.store(before + 2, std::memory_order_release);
    // Published only after seq is even again, so a reader that finds the slot through latest also
    // finds the finished frame.
    Shared(header->latest).store(slot, std::memory_order_release);
    ++written_;
    // The bell comes after latest, so that a woken reader finds this frame and not the one before.
    if (doorbellFd_ >= 0) {
      const uint64_t one = 1;
      // A full count (EAGAIN) still wakes the desktop: nothing to do.
      [[maybe_unused]] const ssize_t n = ::write(doorbellFd_, &one, sizeof one);
    }
    return true;
  }
  return false;
}

// ---- FrameRingReader
struct FrameRingReader::Mapping {
  // One shared object owns both descriptor and mapping, so a held frame can keep an old ring's
  // memory alive after the reader has moved to another.
  UniqueFd fd;
  uint8_t* base = nullptr;
  uint64_t bytes = 0;
  uint32_t slots = 0;
  uint64_t capacity = 0;
  uint32_t generation = 0;
  ~Mapping() {
    if (base) ::munmap(base, bytes);
  }
};

namespace {

// The mapping of a ring announced with slots x capacity, or null.
template <class Mapping>
std::shared_ptr<Mapping> MapRing(UniqueFd fd, uint32_t slots, uint64_t capacity, uint32_t generation,
                                 std::string* error) {
  if (!fd.valid()) {
    SetError(error, "no descriptor");
    return nullptr;
  }
  // Checked before RingBytes, so that the size calculation works on bounded numbers.
  if (slots != kSlotCount || capacity == 0 || capacity % kAlignment != 0 || capacity > kMaxCapacity) {
    SetError(error, "ring geometry out of range");
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SetError(error, "not a memory file");
    return nullptr;
  }
  const uint64_t bytes = RingBytes(slots, capacity);
  // Touching a mapped page beyond the file's end raises SIGBUS, so the file must have just the
  // size that is about to be mapped.
  if (static_cast<uint64_t>(st.st_size) != bytes) {
    SetError(error, "ring size differs from its announcement");
    return nullptr;
  }
  const int seals = ::fcntl(fd.get(), F_GET_SEALS);
  // The shrink seal keeps the size from being cut later. The set must match exactly: an added
  // write seal, for one, would forbid the writable mapping below.
  if (seals < 0 || static_cast<unsigned>(seals) != kSeals) {
    SetError(error, "ring seals differ");
    return nullptr;
  }
  // The reader needs write access too, because it stores its mark in held.
  void* map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (map == MAP_FAILED) {
    SetError(error, Errno("mmap"));
    return nullptr;
  }
  // From here the Mapping owns the memory, so the return on a header mismatch also unmaps it and
  // closes the descriptor.
  auto mapping = std::make_shared<Mapping>();
  mapping->fd = std::move(fd);
  mapping->base = static_cast<uint8_t*>(map);
  mapping->bytes = bytes;
  // Later bounds checks use these private copies, not the shared header, which the other process
  // could still change.
  mapping->slots = slots;
  mapping->capacity = capacity;
  mapping->generation = generation;
  const RingHeader* header = HeaderAt(mapping->base);
  if (header->magic != kMagic || header->version != kVersion || header->slots != slots ||
      header->capacity != capacity) {
    SetError(error, "ring header differs from its announcement");
    return nullptr;
  }
  return mapping;
}

}  // namespace

FrameRingReader::~FrameRingReader() = default;

// Makes a reader with its ring already mapped. On failure it returns null and the descriptor is
// closed.
std::unique_ptr<FrameRingReader> FrameRingReader::Open(UniqueFd memfd, uint32_t slots, uint64_t capacity,
                                                       uint32_t generation, std::string* error) {
  auto reader = std::make_unique<FrameRingReader>();
  if (!reader->adopt(std::move(memfd), slots, capacity, generation, error)) return nullptr;
  return reader;
}

// Maps and checks the new ring before taking the lock, so a failure leaves the present ring in
// use. A frame already acquired stays valid, as heldMapping_ keeps its memory.
bool FrameRingReader::adopt(UniqueFd memfd, uint32_t slots, uint64_t capacity, uint32_t generation,
                            std::string* error) {
  auto mapping = MapRing<Mapping>(std::move(memfd), slots, capacity, generation, error);
  if (!mapping) return false;
  std::lock_guard lock(mutex_);
  mapping_ = std::move(mapping);
  return true;
}

// Makes the reader not live. A frame still held keeps its memory until release or the next
// acquire.
void FrameRingReader::drop() {
  std::lock_guard lock(mutex_);
  mapping_.reset();
}

// Returns a shared copy, so that adopt or drop on another thread cannot unmap the memory while the
// caller works with it.
std::shared_ptr<FrameRingReader::Mapping> FrameRingReader::current() const {
  std::lock_guard lock(mutex_);
  return mapping_;
}

bool FrameRingReader::live() const { return current() != nullptr; }

uint32_t FrameRingReader::generation() const {
  auto mapping = current();
  return mapping ? mapping->generation : 0;
}

// The returned pointer does not keep the mapping alive: a later adopt or drop may unmap it.
std::pair<const uint8_t*, size_t> FrameRingReader::mappedBytes() const {
  auto mapping = current();
  if (!mapping) return {nullptr, 0};
  return {mapping->base, static_cast<size_t>(mapping->bytes)};
}

// Only looks, without marking a slot. It reads lastSlot_ and its companions without a lock, so it
// belongs on the same thread as acquire and release.
bool FrameRingReader::hasNewFrame() const {
  auto mapping = current();
  if (!mapping) return false;
  const uint32_t latest = Shared(HeaderAt(mapping->base)->latest).load(std::memory_order_acquire);
  if (latest >= mapping->slots) return false;
  const uint64_t seq = Shared(SlotAt(mapping->base, latest)->seq).load(std::memory_order_acquire);
  // Each comparison catches its own case: another slot, the same slot written again (seq 4, then
  // 6), or a new ring whose first frame repeats an old slot and seq. lastMapping_ is only
  // compared, not followed.
  return latest != lastSlot_ || seq != lastSeq_ || mapping.get() != lastMapping_;
}

// Gives the newest frame as a view into shared memory, not a copy. It is valid until the next
// release or acquire, even when that acquire finds nothing new.
std::optional<FrameView> FrameRingReader::acquire() {
  release();
  auto mapping = current();
  if (!mapping) return std::nullopt;
  RingHeader* header = HeaderAt(mapping->base);
  auto held = Shared(header->held);
  // The limit keeps a writer that overtakes each attempt from trapping the reader here.
  for (uint32_t attempt = 0; attempt < kSlotCount; ++attempt) {
    const uint32_t latest = Shared(header->latest).load(std::memory_order_acquire);
    if (latest == kNoSlot) return std::nullopt;
    // The number comes from memory the other process writes; out of range, it would lead SlotAt
    // past the slot headers.
    if (latest >= mapping->slots) {
      refused_.fetch_add(1, std::memory_order_relaxed);
      return std::nullopt;
    }
    // The mark must stand before seq is read. In the other order the writer could choose the slot
    // between the two steps without either side noticing.
    held.store(latest, std::memory_order_seq_cst);
    SlotHeader* slot = SlotAt(mapping->base, latest);
    const uint64_t seq = Shared(slot->seq).load(std::memory_order_seq_cst);
    if (seq & 1) continue;  // the bridge took it before it saw our mark: a newer frame is on its way
    // Each field is read once into a local, so the values checked below are the ones used,
    // whatever happens in the shared memory afterwards.
    const uint64_t width = Shared(slot->width).load(std::memory_order_relaxed);
    const uint64_t height = Shared(slot->height).load(std::memory_order_relaxed);
    const uint64_t stride = Shared(slot->stride).load(std::memory_order_relaxed);
    const uint64_t sourceWidth = Shared(slot->sourceWidth).load(std::memory_order_relaxed);
    const uint64_t sourceHeight = Shared(slot->sourceHeight).load(std::memory_order_relaxed);
    FrameView view;
    view.timestamp = Shared(slot->timestamp).load(std::memory_order_relaxed);
    view.counter = Shared(slot->counter).load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // If a field above came from a later write, seq now differs from the first reading, and the
    // mixed set is thrown away.
    if (Shared(slot->seq).load(std::memory_order_relaxed) != seq) continue;
    // The values are 64 bits wide, so the products cannot wrap. A 640 x 480 frame needs a stride
    // of at least 2560, and at that stride 1228800 bytes must fit in the capacity.
    if (!SizeAllowed(static_cast<int64_t>(width), static_cast<int64_t>(height)) || stride < 4 * width ||
        stride * height > mapping->capacity || sourceWidth > static_cast<uint64_t>(kMaxWidth) ||
        sourceHeight > static_cast<uint64_t>(kMaxHeight)) {
      held.store(kNoSlot, std::memory_order_release);
      refused_.fetch_add(1, std::memory_order_relaxed);
      return std::nullopt;
    }
    view.pixels = mapping->base + kPixelsOffset + latest * mapping->capacity;
    view.width = static_cast<int>(width);
    view.height = static_cast<int>(height);
    view.stride = static_cast<int>(stride);
    view.sourceWidth = static_cast<int>(sourceWidth);
    view.sourceHeight = static_cast<int>(sourceHeight);
    // Taken before the move on the next line, which leaves mapping empty.
    lastMapping_ = mapping.get();
    heldMapping_ = std::move(mapping);
    heldSlot_ = latest;
    heldSeq_ = seq;
    lastSlot_ = latest;
    lastSeq_ = seq;
    return view;
  }
  // A failed attempt leaves its mark behind; uncleared, it would keep the writer away from a slot
  // nobody is showing.
  held.store(kNoSlot, std::memory_order_release);
  return std::nullopt;
}

// Ends the use of the held frame: kTorn if its slot was written meanwhile, kNone if nothing was
// held. It works on heldMapping_, so the mark is cleared in the ring the frame came from, even
// after adopt.
FrameRingReader::Release FrameRingReader::release() {
  if (heldSlot_ == kNoSlot || !heldMapping_) return Release::kNone;
  // Keeps the caller's pixel reads ahead of the seq reading below, so that a change during those
  // reads is not missed.
  std::atomic_thread_fence(std::memory_order_acquire);
  SlotHeader* slot = SlotAt(heldMapping_->base, heldSlot_);
  const uint64_t seq = Shared(slot->seq).load(std::memory_order_relaxed);
  // Cleared only after seq is read: once the mark is gone the writer may rightly reuse the slot,
  // and that must not count as torn.
  Shared(HeaderAt(heldMapping_->base)->held).store(kNoSlot, std::memory_order_release);
  heldMapping_.reset();
  heldSlot_ = kNoSlot;
  return seq == heldSeq_ ? Release::kIntact : Release::kTorn;
}

}  // namespace framering
