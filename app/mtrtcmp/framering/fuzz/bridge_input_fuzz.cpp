// What the desktop reads from the bridge: a packet of the channel (with
// descriptors) through the channel's reading and through a client with a
// reader waiting for its ring, and, when it is a RingReady, the ring it
// announces with header and slot values the input writes, through the
// reader's checks up to a view.
//
// Input: [packet length L][L bytes of packet][descriptor count][bytes laid
// over the ring's header and slot headers, from offset 0]. The ring is a
// real sealed ring of 64 x 64 frames holding one good frame before the
// input's bytes are laid over it.

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framering/framering.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the frame channel
// client's thread (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

using namespace framering;

bool SendWithFds(int socketFd, const uint8_t* data, size_t size, const std::vector<int>& fds) {
  iovec iov{const_cast<uint8_t*>(data), size};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
  if (!fds.empty()) {
    msg.msg_control = control;
    msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
    cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
    cmsg->cmsg_level = SOL_SOCKET;
    cmsg->cmsg_type = SCM_RIGHTS;
    cmsg->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
    std::memcpy(CMSG_DATA(cmsg), fds.data(), sizeof(int) * fds.size());
  }
  return ::sendmsg(socketFd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT) >= 0;
}

// Up to two views of the reader's ring, each checked to lie in the mapping
// and read at both ends.
void ReadFrames(FrameRingReader& reader) {
  for (int round = 0; round < 2; ++round) {
    auto view = reader.acquire();
    if (!view) continue;
    const auto [begin, bytes] = reader.mappedBytes();
    const uint8_t* last = view->pixels + static_cast<size_t>(view->height - 1) * view->stride + 4 * view->width;
    if (view->pixels < begin + kPixelsOffset || last > begin + bytes || view->stride < 4 * view->width) std::abort();
    volatile uint8_t touch = view->pixels[0];
    touch = *(last - 1);
    (void)touch;
    reader.release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t packetSize = std::min<size_t>(data[0], size - 1);
  const uint8_t* packet = data + 1;
  size_t at = 1 + packetSize;
  const size_t fdCount = at < size ? data[at] % 4 : 1;
  at = std::min(at + 1, size);
  const uint8_t* image = data + at;
  const size_t imageSize = std::min(size - at, kPixelsOffset);

  // The packet alone: what decodes encodes back to itself.
  if (auto message = DecodeMessage(packet, packetSize)) {
    const auto bytes = EncodeMessage(*message);
    const auto again = DecodeMessage(bytes.data(), bytes.size());
    if (!again || !(*again == *message)) std::abort();
  }

  static int pair[2] = {-1, -1};
  if (pair[0] < 0 && ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) std::abort();

  auto writer = FrameRingWriter::Create(CapacityFor(64, 64), -1);
  if (!writer) std::abort();
  writer->write(64, 64, 64, 64, 0, 1, [](uint8_t* dst, int stride) {
    for (int y = 0; y < 64; ++y) std::memset(dst + y * stride, 0x7F, 64 * 4);
  });
  const size_t ringBytes = RingBytes(writer->slots(), writer->capacity());
  void* map = ::mmap(nullptr, ringBytes, PROT_READ | PROT_WRITE, MAP_SHARED, writer->memfd(), 0);
  if (map == MAP_FAILED) std::abort();
  std::memcpy(map, image, imageSize);

  std::vector<int> fds;
  for (size_t i = 0; i < fdCount; ++i) fds.push_back(i == 0 ? writer->memfd() : ::memfd_create("extra", MFD_CLOEXEC));
  // The packet as the channel's reading takes it.
  if (packetSize > 0 && SendWithFds(pair[1], packet, packetSize, fds)) {
    Received received = ReceiveMessage(pair[0]);
    if (received.status == Received::Status::kMessage) {
      if (!received.message || received.fd.valid() != (ExpectedFds(*received.message) == 1)) std::abort();
      if (const auto* ready = std::get_if<RingReady>(&*received.message)) {
        auto reader = FrameRingReader::Open(std::move(received.fd), ready->slots, ready->capacity, ready->generation);
        if (reader) ReadFrames(*reader);
      }
    } else if (received.fd.valid() || received.message) {
      std::abort();
    }
  }
  // The same packet to a client with one reader waiting for its ring (ring 1).
  int channel[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0) std::abort();
  {
    FrameChannelClient client{UniqueFd(channel[0]), UniqueFd()};
    auto reader = client.attach("video-1", 64, 64);
    if (!reader) std::abort();
    if (packetSize > 0 && SendWithFds(channel[1], packet, packetSize, fds)) client.processIncoming();
    if (reader->live()) ReadFrames(*reader);
  }
  ::close(channel[1]);
  for (size_t i = 1; i < fds.size(); ++i) ::close(fds[i]);
  ::munmap(map, ringBytes);
  return 0;
}
