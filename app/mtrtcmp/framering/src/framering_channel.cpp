// The channel between the desktop and the bridge: its messages, their
// packets with descriptors, and the two ends.

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "framering/framering.h"

namespace framering {
namespace {

// Carries ring requests and announcements over a socket, one message to a packet. The client asks
// with Attach, Resize and Detach; the server makes the shared memory and announces it with
// RingReady, which brings the memory's descriptor. Both ends drain their socket through
// ReceiveAll, which hands over only packets that decoded and brought the right number of
// descriptors. Pixels do not pass here: a separate doorbell descriptor tells the client that a
// ring has a frame. The client can run its own thread, so its reader list sits behind mutex_; the
// server takes no lock and belongs to one thread at a time.
constexpr size_t kMaxFdsRead = 8;

// ---- packet layout: byte 0 the type, byte 1 the track id's length
// (Attach) else 0, bytes 2-3 zero, then 32-bit fields (and a 64-bit one)
// in native order.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  // Native byte order is enough because both ends share memory and so run on one machine.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}
void Put64(std::vector<uint8_t>& out, uint64_t value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}
uint32_t Get32(const uint8_t* data) {
  uint32_t value;
  // The copy avoids a misaligned read: a packet buffer promises no alignment for a 32-bit value.
  std::memcpy(&value, data, sizeof value);
  return value;
}
uint64_t Get64(const uint8_t* data) {
  uint64_t value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

// Writes the eight bytes that each message starts with; DecodeMessage refuses anything shorter.
void Head(std::vector<uint8_t>& out, MessageType type, uint8_t extra, uint32_t ring) {
  out.push_back(static_cast<uint8_t>(type));
  out.push_back(extra);
  out.push_back(0);
  out.push_back(0);
  Put32(out, ring);
}

bool SizeFits(uint32_t width, uint32_t height) {
  // Widened before the check, so that a width of 4294967295 is judged as that large number and not
  // as -1.
  return SizeAllowed(static_cast<int64_t>(width), static_cast<int64_t>(height));
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  // A timeout of 0 makes this a look, not a wait.
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

}  // namespace

std::vector<uint8_t> EncodeMessage(const Message& message) {
  std::vector<uint8_t> out;
  out.reserve(kMaxMessageBytes);
  if (const auto* m = std::get_if<Attach>(&message)) {
    // The length travels in one byte, so kMaxTrackIdBytes must not exceed 255. A longer id would
    // be cut here, which is why attach refuses it beforehand.
    const size_t length = std::min(m->trackId.size(), kMaxTrackIdBytes);
    Head(out, MessageType::kAttach, static_cast<uint8_t>(length), m->ring);
    Put32(out, static_cast<uint32_t>(m->width));
    Put32(out, static_cast<uint32_t>(m->height));
    out.insert(out.end(), m->trackId.begin(), m->trackId.begin() + static_cast<std::ptrdiff_t>(length));
  } else if (const auto* m = std::get_if<Resize>(&message)) {
    Head(out, MessageType::kResize, 0, m->ring);
    Put32(out, static_cast<uint32_t>(m->width));
    Put32(out, static_cast<uint32_t>(m->height));
  } else if (const auto* m = std::get_if<Detach>(&message)) {
    Head(out, MessageType::kDetach, 0, m->ring);
  } else if (const auto* m = std::get_if<RingReady>(&message)) {
    Head(out, MessageType::kRingReady, 0, m->ring);
    Put32(out, m->slots);
    Put32(out, m->generation);
    // Capacity goes last, at offset 16, although it comes before the generation in the struct;
    // DecodeMessage reads it from there.
    Put64(out, m->capacity);
  }
  return out;
}

// Each type must have exactly its own size, so trailing bytes are refused as well as missing ones.
// An unknown type falls out of the switch and also gives nullopt.
std::optional<Message> DecodeMessage(const uint8_t* data, size_t size) {
  if (size < 8 || data[2] != 0 || data[3] != 0) return std::nullopt;
  const uint32_t ring = Get32(data + 4);
  switch (static_cast<MessageType>(data[0])) {
    case MessageType::kAttach: {
      const size_t length = data[1];
      // With an id of 5 bytes the packet must be 21 bytes long: 8 of head, 8 of size, 5 of id.
      // This check also keeps the string below inside the packet.
      if (length == 0 || length > kMaxTrackIdBytes || size != 16 + length) return std::nullopt;
      const uint32_t width = Get32(data + 8), height = Get32(data + 12);
      if (!SizeFits(width, height)) return std::nullopt;
      return Attach{ring, std::string(reinterpret_cast<const char*>(data + 16), length), static_cast<int>(width),
                    static_cast<int>(height)};
    }
    case MessageType::kResize: {
      if (data[1] != 0 || size != 16) return std::nullopt;
      const uint32_t width = Get32(data + 8), height = Get32(data + 12);
      if (!SizeFits(width, height)) return std::nullopt;
      return Resize{ring, static_cast<int>(width), static_cast<int>(height)};
    }
    case MessageType::kDetach:
      if (data[1] != 0 || size != 8) return std::nullopt;
      return Detach{ring};
    case MessageType::kRingReady: {
      if (data[1] != 0 || size != 24) return std::nullopt;
      RingReady ready{ring, Get32(data + 8), Get64(data + 16), Get32(data + 12)};
      // The geometry is held to the same limits that MapRing applies, so a bad announcement is
      // counted as a refused message before its descriptor is looked at.
      if (ready.slots != kSlotCount || ready.capacity == 0 || ready.capacity % kAlignment != 0 ||
          ready.capacity > kMaxCapacity) {
        return std::nullopt;
      }
      return ready;
    }
  }
  return std::nullopt;
}

// Only RingReady carries a descriptor, its memfd; ReceiveMessage refuses a packet that brings more
// or fewer than this.
size_t ExpectedFds(const Message& message) { return std::holds_alternative<RingReady>(message) ? 1 : 0; }

// Sends without waiting: a full socket buffer gives false, just as a closed peer does. A negative
// fd sends no descriptor. The caller keeps its own fd open, since the kernel gives the receiver a
// duplicate.
bool SendMessage(int socketFd, const Message& message, int fd) {
  std::vector<uint8_t> bytes = EncodeMessage(message);
  iovec iov{bytes.data(), bytes.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
    cmsg->cmsg_level = SOL_SOCKET;
    cmsg->cmsg_type = SCM_RIGHTS;
    cmsg->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(cmsg), &fd, sizeof fd);
  }
  ssize_t sent;
  do {
    // MSG_NOSIGNAL turns a write to a closed peer into an error; without it SIGPIPE would end the
    // process by default.
    sent = ::sendmsg(socketFd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(bytes.size());
}

// Reads at most one packet and never blocks. The message and fd are filled in only with status
// kMessage; a refused packet leaves its reason in why.
Received ReceiveMessage(int socketFd) {
  Received out;
  // The spare byte lets a packet one byte over the limit arrive whole; a longer one raises
  // MSG_TRUNC.
  uint8_t buffer[kMaxMessageBytes + 1];
  iovec iov{buffer, sizeof buffer};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // There is room for more descriptors than a message may bring, so that surplus ones are
  // received, owned and closed, and the packet is refused by their count.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFdsRead) + CMSG_SPACE(sizeof(ucred))];
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do {
    // MSG_CMSG_CLOEXEC marks received descriptors at once, leaving no moment in which another
    // thread's fork and exec could inherit them.
    n = ::recvmsg(socketFd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    // An error other than an empty queue is treated as the end of the connection, so callers stop
    // reading.
    out.status = (errno == EAGAIN || errno == EWOULDBLOCK) ? Received::Status::kAgain : Received::Status::kClosed;
    return out;
  }
  // Every descriptor that came is owned here first, so that a refused
  // packet leaves none open.
  std::vector<UniqueFd> fds;
  bool credentials = false;
  for (cmsghdr* cmsg = CMSG_FIRSTHDR(&msg); cmsg; cmsg = CMSG_NXTHDR(&msg, cmsg)) {
    if (cmsg->cmsg_level != SOL_SOCKET) continue;
    if (cmsg->cmsg_type == SCM_RIGHTS) {
      // The count comes from the control message's length. On a 64-bit system CMSG_LEN(0) is 16,
      // so a cmsg_len of 24 means (24 - 16) / 4 = 2 descriptors.
      const size_t count = (cmsg->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(cmsg) + i * sizeof(int), sizeof fd);
        fds.emplace_back(fd);
      }
    } else if (cmsg->cmsg_type == SCM_CREDENTIALS && cmsg->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      ucred cred;
      std::memcpy(&cred, CMSG_DATA(cmsg), sizeof cred);
      out.senderPid = cred.pid;
      credentials = true;
    }
  }
  (void)credentials;
  // A packet of no bytes reads as the end does: the end is the one whose
  // socket has hung up.
  if (n == 0 && fds.empty()) {
    pollfd p{socketFd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP))) {
      out.status = Received::Status::kClosed;
      return out;
    }
  }
  // Refused is the standing answer from here on; only a packet that passes each check below
  // changes it.
  out.status = Received::Status::kRefused;
  if (msg.msg_flags & MSG_CTRUNC) {
    out.why = "control data truncated";
    return out;
  }
  if (msg.msg_flags & MSG_TRUNC) {
    out.why = "packet too long";
    return out;
  }
  out.message = DecodeMessage(buffer, static_cast<size_t>(n));
  if (!out.message) {
    out.why = "malformed message";
    return out;
  }
  if (fds.size() != ExpectedFds(*out.message)) {
    out.message.reset();
    out.why = "unexpected descriptor count " + std::to_string(fds.size());
    return out;
  }
  // The count matched, so there is at most one descriptor, and its ownership passes to the caller.
  if (!fds.empty()) out.fd = std::move(fds.front());
  out.status = Received::Status::kMessage;
  return out;
}

// Takes every packet waiting on the socket: a refused one counts through
// onRefused, a message goes to onMessage. False once the other end closed.
template <class OnRefused, class OnMessage>
bool ReceiveAll(int socketFd, OnRefused onRefused, OnMessage onMessage) {
  // Runs until the queue is empty, so a single poll wakeup is enough for several packets. Messages
  // queued before the peer closed are still delivered before false is returned.
  for (;;) {
    Received received = ReceiveMessage(socketFd);
    switch (received.status) {
      case Received::Status::kAgain:
        return true;
      case Received::Status::kClosed:
        return false;
      case Received::Status::kRefused:
        onRefused();
        break;
      case Received::Status::kMessage:
        onMessage(std::move(received));
        break;
    }
  }
}

// SO_PEERCRED gives the credentials recorded when the connection or socket pair was made, not
// those of whoever sends now; the per-packet pid in ReceiveMessage covers that. Gives -1 on
// failure.
pid_t SocketPeerPid(int socketFd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return -1;
  return cred.pid;
}

// The test for a positive pid matters because a failed lookup gives -1, which would otherwise
// equal an expected value of -1.
bool SocketPeerIs(int socketFd, pid_t expected) { return expected > 0 && SocketPeerPid(socketFd) == expected; }

// ---- FrameChannelClient
FrameChannelClient::FrameChannelClient(UniqueFd socket, UniqueFd doorbell, pid_t expectedPeer)
    : socket_(std::move(socket)),
      doorbell_(std::move(doorbell)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      expectedPeer_(expectedPeer) {
  // SO_PASSCRED makes the kernel attach the sender's pid to packets, which handle compares with
  // expectedPeer_. A value of 0 or less turns that check off.
  if (expectedPeer_ > 0) {
    const int on = 1;
    ::setsockopt(socket_.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  }
}

// The thread uses this object's members, so it must be joined before they are destroyed.
FrameChannelClient::~FrameChannelClient() { stop(); }

// Returns a reader that is not yet live: it gets its memory when the matching RingReady is
// handled. The client keeps only a weak reference, so the caller's pointer keeps the reader alive.
// Letting that pointer go sends no Detach; the server keeps its ring until detach is called.
std::shared_ptr<FrameRingReader> FrameChannelClient::attach(const std::string& trackId, int width, int height) {
  if (trackId.empty() || trackId.size() > kMaxTrackIdBytes || !SizeAllowed(width, height)) return nullptr;
  // Held across the send, so that a RingReady answered at once waits in handle until the reader is
  // in the list. Otherwise it would find no reader and be thrown away.
  std::lock_guard lock(mutex_);
  const uint32_t ring = nextRing_++;
  auto reader = std::make_shared<FrameRingReader>(ring);
  if (!SendMessage(socket_.get(), Attach{ring, trackId, width, height})) return nullptr;
  // Readers that callers have let go are swept out here, which keeps the list from growing with
  // each attach.
  std::erase_if(readers_, [](const std::weak_ptr<FrameRingReader>& weak) { return weak.expired(); });
  readers_.push_back(reader);
  return reader;
}

// Only asks. The reader keeps its present ring, and a new one arrives as a RingReady only if the
// server's memory is too small for the new size.
bool FrameChannelClient::resize(const FrameRingReader& reader, int width, int height) {
  if (!SizeAllowed(width, height)) return false;
  return SendMessage(socket_.get(), Resize{reader.ring(), width, height});
}

// Takes the reader off the list, so that a RingReady handled later finds nobody, and then drops
// its memory. The Detach is sent even if the reader was no longer listed.
bool FrameChannelClient::detach(const FrameRingReader& reader) {
  std::shared_ptr<FrameRingReader> found;
  {
    std::lock_guard lock(mutex_);
    for (auto it = readers_.begin(); it != readers_.end(); ++it) {
      auto shared = it->lock();
      if (shared.get() == &reader) {
        found = std::move(shared);
        readers_.erase(it);
        break;
      }
    }
  }
  // Dropped after mutex_ is released, because drop takes the reader's own lock and may unmap
  // memory.
  if (found) found->drop();
  return SendMessage(socket_.get(), Detach{reader.ring()});
}

// Forgets all readers and drops their memory without telling the server. The list is swapped out
// so that mutex_ is not held while readers unmap.
void FrameChannelClient::dropAll() {
  std::vector<std::weak_ptr<FrameRingReader>> readers;
  {
    std::lock_guard lock(mutex_);
    readers.swap(readers_);
  }
  for (auto& weak : readers) {
    if (auto reader = weak.lock()) reader->drop();
  }
}

// Expects a Received with status kMessage, since it reads the message without testing for one.
void FrameChannelClient::handle(Received received) {
  if (expectedPeer_ > 0 && received.senderPid != expectedPeer_) {
    refusedMessages_.fetch_add(1);
    return;
  }
  const auto* ready = std::get_if<RingReady>(&*received.message);
  // The server has nothing else to say to a client, so a request type arriving here is refused.
  if (!ready) {
    refusedMessages_.fetch_add(1);
    return;
  }
  std::shared_ptr<FrameRingReader> reader;
  {
    std::lock_guard lock(mutex_);
    for (auto& weak : readers_) {
      auto shared = weak.lock();
      if (shared && shared->ring() == ready->ring) {
        reader = std::move(shared);
        break;
      }
    }
  }
  // A ring of a track detached meanwhile: its descriptor closes here.
  if (!reader) return;
  // A live reader moves only forward: at generation 2 it refuses 1 and 2 and takes 3. A reader
  // without memory takes whichever generation comes.
  if (reader->live() && ready->generation <= reader->generation()) {
    refusedRings_.fetch_add(1);
    return;
  }
  // On failure the reader keeps the ring it had, because adopt replaces it only after the new one
  // is mapped.
  if (!reader->adopt(std::move(received.fd), ready->slots, ready->capacity, ready->generation)) {
    refusedRings_.fetch_add(1);
  }
}

bool FrameChannelClient::processIncoming() {
  return ReceiveAll(
      socket_.get(), [this] { refusedMessages_.fetch_add(1); },
      [this](Received received) { handle(std::move(received)); });
}

// Reading an eventfd counter clears it, so three frames rung before this call give one true, not
// three. A caller must therefore take the newest frame rather than expect one call per frame.
bool FrameChannelClient::consumeDoorbell() {
  if (!doorbell_.valid() || !Readable(doorbell_.get())) return false;
  uint64_t count = 0;
  return ::read(doorbell_.get(), &count, sizeof count) == sizeof count && count > 0;
}

// Also serves the socket, so false can mean that a message came without a frame, not only that
// time ran out. An interrupted poll starts again with the full timeout.
bool FrameChannelClient::waitDoorbell(int timeoutMs) {
  pollfd fds[2] = {{socket_.get(), POLLIN, 0}, {doorbell_.get(), POLLIN, 0}};
  int n;
  do {
    n = ::poll(fds, 2, timeoutMs);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  // Messages go first, so that a newly announced ring is mapped before its frame is reported.
  if (fds[0].revents) processIncoming();
  return consumeDoorbell();
}

// onFrame runs on the new thread and must not call stop or start, because the thread would then
// join itself.
void FrameChannelClient::start(std::function<void()> onFrame) {
  // Assigning to a std::thread that is still joinable would terminate the process.
  stop();
  stopping_ = false;
  thread_ = std::thread([this, onFrame = std::move(onFrame)] {
    bool socketOpen = true;
    while (!stopping_.load()) {
      // poll skips a negative descriptor. Once the socket has closed, -1 takes its place, so the
      // hang-up does not wake the loop again and again while the doorbell is still served.
      pollfd fds[3] = {{wake_.get(), POLLIN, 0}, {doorbell_.get(), POLLIN, 0}, {socketOpen ? socket_.get() : -1, POLLIN, 0}};
      const int n = ::poll(fds, 3, -1);
      if (n < 0 && errno != EINTR) break;
      if (n <= 0) continue;
      if (fds[0].revents) break;
      if (fds[2].revents && !processIncoming()) socketOpen = false;
      if (fds[1].revents & POLLIN) {
        if (consumeDoorbell() && onFrame) onFrame();
      } else if (fds[1].revents) {
        // The doorbell reports an error with nothing to read; leaving the loop avoids spinning on
        // it.
        break;
      }
    }
  });
}

// Does nothing if no thread was started. After it returns, onFrame is no longer running.
void FrameChannelClient::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  const uint64_t one = 1;
  // The thread polls without a timeout, so the flag alone would not be noticed until something
  // else woke it.
  [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof one);
  thread_.join();
  uint64_t count;
  // Empties the wake counter; a count left behind would end the next started thread at its first
  // poll.
  [[maybe_unused]] const ssize_t m = ::read(wake_.get(), &count, sizeof count);
}

// ---- FrameChannelServer
FrameChannelServer::FrameChannelServer(UniqueFd socket, UniqueFd doorbell, Callbacks callbacks)
    : socket_(std::move(socket)), doorbell_(std::move(doorbell)), callbacks_(std::move(callbacks)) {}

// Writers are shared with the callbacks and may outlive the server, but they hold only the number
// of its doorbell, so none may write a frame after this.
FrameChannelServer::~FrameChannelServer() = default;

size_t FrameChannelServer::ringCount() const { return rings_.size(); }

// Announces a ring's current memory. The writer keeps its own memfd, and the client receives a
// duplicate.
bool FrameChannelServer::sendReady(const Ring& ring) {
  return SendMessage(socket_.get(), RingReady{ring.ring, ring.writer->slots(), ring.writer->capacity(), ring.generation},
                     ring.writer->memfd());
}

void FrameChannelServer::handle(const Message& message) {
  if (const auto* m = std::get_if<Attach>(&message)) {
    // Ring numbers come from the client, and a repeated one would make later lookups ambiguous.
    const bool known = std::any_of(rings_.begin(), rings_.end(), [&](const Ring& r) { return r.ring == m->ring; });
    if (known) {
      ++refusedMessages_;
      return;
    }
    std::shared_ptr<FrameRingWriter> writer =
        FrameRingWriter::Create(CapacityFor(m->width, m->height), doorbell_.get());
    // No refusal is sent back: if this or the callback fails, the client's reader simply never
    // becomes live.
    if (!writer) return;
    if (callbacks_.attach && !callbacks_.attach(m->ring, m->trackId, m->width, m->height, writer)) return;
    // Generations start at 1, as FrameRingReader::generation gives 0 for a reader without a ring.
    rings_.push_back(Ring{m->ring, m->trackId, 1, std::move(writer)});
    if (sendReady(rings_.back()) && callbacks_.ready) callbacks_.ready(m->ring);
  } else if (const auto* m = std::get_if<Resize>(&message)) {
    auto it = std::find_if(rings_.begin(), rings_.end(), [&](const Ring& r) { return r.ring == m->ring; });
    if (it == rings_.end()) return;
    // Memory only grows. A smaller size, or a return to an earlier one, keeps the ring and its
    // generation, and only the callback hears of it.
    if (CapacityFor(m->width, m->height) > it->writer->capacity()) {
      std::shared_ptr<FrameRingWriter> writer =
          FrameRingWriter::Create(CapacityFor(m->width, m->height), doorbell_.get());
      if (!writer) return;
      it->writer = std::move(writer);
      // The step from 1 to 2 is what makes a client with a live ring accept the replacement.
      ++it->generation;
      // The callback must not feed messages back into the server, since a change to rings_ would
      // invalidate the iterator used just below.
      if (callbacks_.resize) callbacks_.resize(m->ring, m->width, m->height, it->writer);
      if (sendReady(*it) && callbacks_.ready) callbacks_.ready(m->ring);
    } else if (callbacks_.resize) {
      callbacks_.resize(m->ring, m->width, m->height, it->writer);
    }
  } else if (const auto* m = std::get_if<Detach>(&message)) {
    auto it = std::find_if(rings_.begin(), rings_.end(), [&](const Ring& r) { return r.ring == m->ring; });
    if (it == rings_.end()) return;
    // Removed before the callback, which therefore sees a ringCount without this ring. The memory
    // stays mapped while the callback's side still holds the writer.
    rings_.erase(it);
    if (callbacks_.detach) callbacks_.detach(m->ring);
  } else {
    ++refusedMessages_;
  }
}

bool FrameChannelServer::processIncoming() {
  return ReceiveAll(
      socket_.get(), [this] { ++refusedMessages_; }, [this](Received received) { handle(*received.message); });
}

// False means only that the client has closed. A timeout or a failed poll gives true, so a
// caller's loop goes on.
bool FrameChannelServer::waitAndProcess(int timeoutMs) {
  pollfd p{socket_.get(), POLLIN, 0};
  int n;
  do {
    n = ::poll(&p, 1, timeoutMs);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return true;
  return processIncoming();
}

}  // namespace framering
