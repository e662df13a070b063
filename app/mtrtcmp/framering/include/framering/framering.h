#pragma once
// Decoded frames from the bridge process to the desktop through shared
// memory: per rendered track a ring of three slots in a sealed memfd, ARGB32
// pixels (bytes B, G, R, A) written by the bridge on its sink's thread and
// read in place by the desktop; the latest frame wins, nothing queues.
//
// The channel between the two is a SOCK_SEQPACKET socketpair the stack makes
// per bridge start (one message a packet) and a doorbell eventfd the bridge
// rings after every frame. The desktop asks for a track's frames (Attach,
// Resize, Detach); the bridge answers RingReady with the ring's memfd
// (SCM_RIGHTS).
//
// The bridge parses remote media, so nothing it writes is trusted: the
// reader checks the memfd's size and seals and every header value before it
// gives out a view, and a view never reaches outside the mapping.
//
// Layout of a ring (all values native-endian, both ends run on one machine):
//   [0, 64)              RingHeader
//   [64, 64 + 3 * 64)    SlotHeader per slot
//   kPixelsOffset + i * capacity   the pixels of slot i (64-byte aligned)
// `seq` of a slot is a sequence lock: odd while the bridge writes the slot,
// even when the slot holds a whole frame.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace framering {

inline constexpr uint32_t kMagic = 0x474E5246u;  // "FRNG" in memory order
inline constexpr uint32_t kVersion = 1;
inline constexpr uint32_t kSlotCount = 3;
inline constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
inline constexpr int kMaxWidth = 3840;
inline constexpr int kMaxHeight = 2160;
inline constexpr size_t kMaxTrackIdBytes = 128;
inline constexpr size_t kAlignment = 64;
// The largest message of the channel (an Attach with the longest track id).
inline constexpr size_t kMaxMessageBytes = 256;

// ---- the layout in shared memory
struct alignas(64) RingHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t slots;
  uint32_t reserved0;
  uint64_t capacity;  // bytes of pixels per slot (a multiple of 64)
  uint32_t latest;    // atomic: the slot of the newest whole frame, kNoSlot before the first
  uint32_t held;      // atomic: the slot the reader shows, kNoSlot when none
};
struct alignas(64) SlotHeader {
  uint64_t seq;  // atomic: odd while written
  uint32_t width;
  uint32_t height;
  uint32_t stride;
  uint32_t sourceWidth;
  uint32_t sourceHeight;
  uint32_t reserved0;
  int64_t timestamp;  // the frame's capture time, microseconds
  uint64_t counter;   // the bridge's count of frames written to this ring
};
static_assert(sizeof(RingHeader) == 64 && sizeof(SlotHeader) == 64);
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free);
inline constexpr size_t kPixelsOffset = sizeof(RingHeader) + kSlotCount * sizeof(SlotHeader);

// The stride of an ARGB row of this width (4 bytes a pixel, 64-byte aligned).
constexpr uint32_t StrideFor(int width) {
  return static_cast<uint32_t>((static_cast<uint64_t>(width) * 4 + kAlignment - 1) / kAlignment * kAlignment);
}
// The bytes of pixels a slot needs for a frame of width x height.
constexpr uint64_t CapacityFor(int width, int height) {
  return static_cast<uint64_t>(StrideFor(width)) * static_cast<uint64_t>(height);
}
// The largest capacity of a slot (a 3840 x 2160 frame).
inline constexpr uint64_t kMaxCapacity = CapacityFor(kMaxWidth, kMaxHeight);
// The size of the memfd of a ring of `slots` slots of `capacity` bytes.
constexpr uint64_t RingBytes(uint32_t slots, uint64_t capacity) { return kPixelsOffset + slots * capacity; }
// True when width x height is a frame size a ring may hold (1..3840 x 1..2160).
constexpr bool SizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxWidth && height <= kMaxHeight;
}

// ---- descriptors
// Owns one file descriptor; closes it on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// ---- the bridge's side of a ring
// Writes frames into a ring (one writer thread: the sink's).
class FrameRingWriter {
 public:
  // A new sealed ring of kSlotCount slots of `capacity` bytes (rounded up to
  // 64) whose writes ring `doorbellFd` (an eventfd, not owned; -1 for none).
  // Null (and *error set) when the memfd cannot be made or capacity is 0 or
  // above the largest frame's.
  static std::unique_ptr<FrameRingWriter> Create(uint64_t capacity, int doorbellFd, std::string* error = nullptr);
  ~FrameRingWriter();
  FrameRingWriter(const FrameRingWriter&) = delete;
  FrameRingWriter& operator=(const FrameRingWriter&) = delete;

  int memfd() const { return memfd_.get(); }
  uint32_t slots() const { return kSlotCount; }
  uint64_t capacity() const { return capacity_; }
  // The count of frames written so far.
  uint64_t written() const { return written_; }

  // The fill of one frame: writes height rows of 4 * width bytes of ARGB at
  // dst, rows `stride` bytes apart.
  using FillFn = void (*)(void* context, uint8_t* dst, int stride);
  // Writes one frame of width x height (stride StrideFor(width)) into a slot
  // that is neither `latest` nor `held`, publishes it as `latest` and rings
  // the doorbell. False (nothing written) when the frame does not fit the
  // capacity or its size is not allowed.
  template <class Fill>
  bool write(int width, int height, int sourceWidth, int sourceHeight, int64_t timestamp, uint64_t counter,
             Fill&& fill) {
    return writeFrame(width, height, sourceWidth, sourceHeight, timestamp, counter,
                      [](void* context, uint8_t* dst, int stride) {
                        (*static_cast<std::remove_reference_t<Fill>*>(context))(dst, stride);
                      },
                      const_cast<void*>(static_cast<const void*>(&fill)));
  }
  bool writeFrame(int width, int height, int sourceWidth, int sourceHeight, int64_t timestamp, uint64_t counter,
                  FillFn fill, void* context);

 private:
  FrameRingWriter(UniqueFd memfd, uint8_t* base, uint64_t capacity, int doorbellFd);
  UniqueFd memfd_;
  uint8_t* base_ = nullptr;
  uint64_t capacity_ = 0;
  int doorbellFd_ = -1;
  uint64_t written_ = 0;
};

// ---- the desktop's side of a ring
// A frame in the ring's mapping (no copy), valid until release().
struct FrameView {
  const uint8_t* pixels = nullptr;  // ARGB32, bytes B, G, R, A
  int width = 0;
  int height = 0;
  int stride = 0;
  int sourceWidth = 0;   // the decoded frame's size before fitting
  int sourceHeight = 0;
  int64_t timestamp = 0;
  uint64_t counter = 0;
};

// Reads frames of one ring. A reader is made empty (not live) by the channel
// client's attach and becomes live when the bridge's ring arrives; a ring
// replaced by a larger one is swapped in under it. acquire()/release() come
// from one thread (the view's); adopt() may come from another.
class FrameRingReader {
 public:
  enum class Release {
    kIntact,  // the frame shown was whole
    kTorn,    // the bridge wrote into it while it was read: do not show it
    kNone,    // nothing was acquired
  };

  FrameRingReader() = default;
  explicit FrameRingReader(uint32_t ring) : ring_(ring) {}
  ~FrameRingReader();
  FrameRingReader(const FrameRingReader&) = delete;
  FrameRingReader& operator=(const FrameRingReader&) = delete;

  // A live reader of the ring in memfd, announced with `slots` slots of
  // `capacity` bytes; null (and *error set) when the memfd's size or seals
  // or its header differ from what was announced.
  static std::unique_ptr<FrameRingReader> Open(UniqueFd memfd, uint32_t slots, uint64_t capacity,
                                               uint32_t generation = 0, std::string* error = nullptr);
  // Takes the ring in memfd in place of the current one (see Open); false
  // (the current one kept) when it is refused.
  bool adopt(UniqueFd memfd, uint32_t slots, uint64_t capacity, uint32_t generation, std::string* error = nullptr);
  // Drops the ring (the track was detached or the bridge restarted).
  void drop();

  uint32_t ring() const { return ring_; }
  bool live() const;
  uint32_t generation() const;
  // True when the ring's newest frame is not the one last acquired (the
  // view's thread).
  bool hasNewFrame() const;

  // Marks the newest whole frame held and returns a view of it; nullopt when
  // there is none, the bridge is writing it or a header value is out of
  // bounds. An earlier acquired frame is released first.
  std::optional<FrameView> acquire();
  // Ends the view of acquire(): kTorn when the slot changed meanwhile.
  Release release();
  // The ring's mapping (begin, bytes); {nullptr, 0} when not live. Every
  // view lies inside it.
  std::pair<const uint8_t*, size_t> mappedBytes() const;
  // The count of views refused for out-of-bounds header values.
  uint64_t refused() const { return refused_.load(std::memory_order_relaxed); }

 private:
  struct Mapping;
  std::shared_ptr<Mapping> current() const;

  uint32_t ring_ = 0;
  mutable std::mutex mutex_;
  std::shared_ptr<Mapping> mapping_;
  // The acquired frame (the view's thread only).
  std::shared_ptr<Mapping> heldMapping_;
  uint32_t heldSlot_ = kNoSlot;
  uint64_t heldSeq_ = 0;
  uint64_t lastSeq_ = 0;
  uint32_t lastSlot_ = kNoSlot;
  const Mapping* lastMapping_ = nullptr;
  std::atomic<uint64_t> refused_{0};
};

// ---- the channel's messages
enum class MessageType : uint8_t { kAttach = 1, kResize = 2, kDetach = 3, kRingReady = 4 };

// The desktop asks for the frames of a track, fitted into width x height
// device pixels.
struct Attach {
  uint32_t ring = 0;
  std::string trackId;  // at most kMaxTrackIdBytes
  int width = 0;
  int height = 0;
  bool operator==(const Attach&) const = default;
};
struct Resize {
  uint32_t ring = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Resize&) const = default;
};
struct Detach {
  uint32_t ring = 0;
  bool operator==(const Detach&) const = default;
};
// The bridge's answer: the ring's memfd arrives with it (SCM_RIGHTS).
struct RingReady {
  uint32_t ring = 0;
  uint32_t slots = 0;
  uint64_t capacity = 0;
  uint32_t generation = 0;
  bool operator==(const RingReady&) const = default;
};
using Message = std::variant<Attach, Resize, Detach, RingReady>;

// The bytes of one packet.
std::vector<uint8_t> EncodeMessage(const Message& message);
// The message of one packet; nullopt for a packet of an unknown type, a
// wrong length, a track id longer than kMaxTrackIdBytes or a size not
// allowed (RingReady: slots other than kSlotCount, a capacity of 0 or above
// the largest frame's).
std::optional<Message> DecodeMessage(const uint8_t* data, size_t size);
// The descriptors a message of this type carries (RingReady 1, others 0).
size_t ExpectedFds(const Message& message);

// A packet read from the channel.
struct Received {
  enum class Status {
    kMessage,  // message (and fd, for RingReady) set
    kAgain,    // nothing to read now
    kClosed,   // the other end closed
    kRefused,  // a packet was read and refused; its descriptors are closed
  };
  Status status = Status::kAgain;
  std::optional<Message> message;
  UniqueFd fd;
  pid_t senderPid = 0;  // from SCM_CREDENTIALS when the socket passes credentials, else 0
  std::string why;      // kRefused: why
};

// Sends one message (with fd when fd >= 0) as one packet; false on an
// error (errno kept).
bool SendMessage(int socketFd, const Message& message, int fd = -1);
// Reads one packet without blocking (MSG_DONTWAIT). A packet with a
// descriptor count other than its type's, a truncated packet or control
// data (MSG_TRUNC, MSG_CTRUNC) is refused and every descriptor it brought
// closed.
Received ReceiveMessage(int socketFd);

// The pid the kernel gives for the other end of a Unix socket
// (SO_PEERCRED); -1 when it cannot be read. For a socketpair that is the
// process that made the pair, for both ends.
pid_t SocketPeerPid(int socketFd);
// True when SocketPeerPid(socketFd) is expected (> 0). The bridge checks its
// end against its parent, the stack that made the pair.
bool SocketPeerIs(int socketFd, pid_t expected);

// ---- the desktop's side of the channel
// Owns the desktop's end of the socketpair and the doorbell. attach() gives
// a reader that becomes live when the bridge's RingReady arrives; incoming
// messages are read by processIncoming() (or the client's own thread, see
// start()).
class FrameChannelClient {
 public:
  // expectedPeer > 0: every packet must come from that process (the
  // bridge child): the socket passes credentials (SO_PASSCRED) and a packet
  // from any other process is refused.
  FrameChannelClient(UniqueFd socket, UniqueFd doorbell, pid_t expectedPeer = 0);
  ~FrameChannelClient();
  FrameChannelClient(const FrameChannelClient&) = delete;
  FrameChannelClient& operator=(const FrameChannelClient&) = delete;

  int socketFd() const { return socket_.get(); }
  int doorbellFd() const { return doorbell_.get(); }

  // Asks for the frames of trackId fitted into width x height; a reader
  // that is live once the ring arrives. Null when the id is longer than
  // kMaxTrackIdBytes or empty, the size is not allowed, or the message
  // cannot be sent.
  std::shared_ptr<FrameRingReader> attach(const std::string& trackId, int width, int height);
  // A new size for the reader's ring; the bridge replaces the ring when the
  // size is beyond its capacity (a new RingReady, a new generation).
  bool resize(const FrameRingReader& reader, int width, int height);
  // Stops the frames of the reader's ring and drops the ring.
  bool detach(const FrameRingReader& reader);
  // Drops every ring (the bridge ended).
  void dropAll();

  // Reads every pending message (RingReady: the ring goes to its reader);
  // false when the bridge's end closed.
  bool processIncoming();
  // Consumes the doorbell's count; true when it had rung.
  bool consumeDoorbell();
  // Waits up to timeoutMs (-1: no limit) for the doorbell or a message, then
  // processes the messages; true when the doorbell rang.
  bool waitDoorbell(int timeoutMs);

  // Runs the client on a thread of its own: it processes incoming messages
  // and calls onFrame() after each doorbell (the view repaints). stop() (or
  // the destructor) ends the thread.
  void start(std::function<void()> onFrame);
  void stop();

  // The count of packets refused (bad message, fds, sender).
  uint64_t refusedMessages() const { return refusedMessages_.load(); }
  // The count of RingReady rings refused (size, seals, header).
  uint64_t refusedRings() const { return refusedRings_.load(); }

 private:
  void handle(Received received);

  UniqueFd socket_;
  UniqueFd doorbell_;
  UniqueFd wake_;
  pid_t expectedPeer_ = 0;
  std::mutex mutex_;
  uint32_t nextRing_ = 1;
  std::vector<std::weak_ptr<FrameRingReader>> readers_;
  std::atomic<uint64_t> refusedMessages_{0};
  std::atomic<uint64_t> refusedRings_{0};
  std::thread thread_;
  std::atomic<bool> stopping_{false};
};

// ---- the bridge's side of the channel
// Reads Attach/Resize/Detach from the desktop, makes the rings and answers
// RingReady; the bridge's callbacks put a sink on the track (or move or
// take it off). Callbacks run on the thread that calls processIncoming().
class FrameChannelServer {
 public:
  struct Callbacks {
    // A sink for trackId fitted into width x height, writing into writer.
    // False: no such track (the ring is dropped, no RingReady).
    std::function<bool(uint32_t ring, const std::string& trackId, int width, int height,
                       std::shared_ptr<FrameRingWriter> writer)>
        attach;
    // The ring's new size; writer is a new ring when the old one was too
    // small (the sink writes into it from now on), else the same one.
    std::function<void(uint32_t ring, int width, int height, std::shared_ptr<FrameRingWriter> writer)> resize;
    // The sink of the ring goes.
    std::function<void(uint32_t ring)> detach;
    // The ring's descriptor went to the desktop (after attach, and after a
    // resize that made a new ring): a frame written now reaches it.
    std::function<void(uint32_t ring)> ready;
  };

  FrameChannelServer(UniqueFd socket, UniqueFd doorbell, Callbacks callbacks);
  ~FrameChannelServer();
  FrameChannelServer(const FrameChannelServer&) = delete;
  FrameChannelServer& operator=(const FrameChannelServer&) = delete;

  int socketFd() const { return socket_.get(); }
  int doorbellFd() const { return doorbell_.get(); }
  // Reads and answers every pending message; false when the desktop's end
  // closed.
  bool processIncoming();
  // Waits up to timeoutMs (-1: no limit) for a message and processes it;
  // false when the desktop's end closed.
  bool waitAndProcess(int timeoutMs);
  // The rings attached now.
  size_t ringCount() const;
  uint64_t refusedMessages() const { return refusedMessages_; }

 private:
  struct Ring {
    uint32_t ring = 0;
    std::string trackId;
    uint32_t generation = 0;
    std::shared_ptr<FrameRingWriter> writer;
  };
  void handle(const Message& message);
  bool sendReady(const Ring& ring);

  UniqueFd socket_;
  UniqueFd doorbell_;
  Callbacks callbacks_;
  std::vector<Ring> rings_;
  uint64_t refusedMessages_ = 0;
};

}  // namespace framering
