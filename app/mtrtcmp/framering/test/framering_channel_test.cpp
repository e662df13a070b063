// The channel between the desktop and the bridge: its packets, descriptors
// that come with the wrong messages, and the two ends in two processes (the
// bridge's server in a child, the desktop's client in the test).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framering/framering.h"
#include "framering_fixture.h"

namespace framering::test {
namespace {

// SOCK_SEQPACKET keeps packet borders, so one send is one receive and an empty packet can be sent
// too. Tests move an end into a client or reset it to close that side.
struct SocketPair {
  UniqueFd desktop;
  UniqueFd bridge;
  SocketPair() {
    int fds[2] = {-1, -1};
    // EXPECT, because gtest's ASSERT macros return from the function and do not compile in a
    // constructor. When the call fails both ends stay at -1 and the test goes on.
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    desktop.reset(fds[0]);
    bridge.reset(fds[1]);
  }
};

// Sends raw bytes with `fdCount` descriptors (each a new memfd).
bool SendRaw(int socketFd, const std::vector<uint8_t>& bytes, int fdCount) {
  // iovec has no const form; sendmsg only reads these bytes. An empty vector gives a packet of
  // length zero.
  iovec iov{const_cast<uint8_t*>(bytes.data()), bytes.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  std::vector<UniqueFd> fds;
  // CMSG_SPACE counts the header and the padding, CMSG_LEN below leaves the trailing padding out:
  // on 64-bit Linux one descriptor takes 24 bytes of buffer and a length of 20.
  std::vector<char> control(CMSG_SPACE(sizeof(int) * (fdCount > 0 ? fdCount : 1)));
  if (fdCount > 0) {
    msg.msg_control = control.data();
    msg.msg_controllen = control.size();
    cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
    cmsg->cmsg_level = SOL_SOCKET;
    cmsg->cmsg_type = SCM_RIGHTS;
    cmsg->cmsg_len = CMSG_LEN(sizeof(int) * fdCount);
    for (int i = 0; i < fdCount; ++i) {
      // The vector keeps the memfds open until sendmsg has taken its own references. They close on
      // return, so a descriptor count made afterwards sees just what the receiver holds.
      fds.emplace_back(::memfd_create("extra", MFD_CLOEXEC));
      const int fd = fds.back().get();
      // Copied bytewise, since CMSG_DATA does not promise the alignment of an int.
      std::memcpy(CMSG_DATA(cmsg) + i * sizeof(int), &fd, sizeof fd);
    }
  }
  // MSG_NOSIGNAL turns a closed peer into a false result instead of a SIGPIPE that would end the
  // test. An empty packet passes as 0 == 0.
  return ::sendmsg(socketFd, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

TEST(FrameChannelTest, MessagesRoundTripAndBadPacketsAreRefused) {
  // The values sit on the limits that must still pass: an id of exactly kMaxTrackIdBytes, a frame
  // of 1x1 and one of 3840x2160.
  const std::vector<Message> good = {
      Attach{1, "video-0:camera", 1280, 720},
      Attach{2, std::string(kMaxTrackIdBytes, 't'), 1, 1},
      Resize{3, 3840, 2160},
      Detach{4},
      RingReady{5, kSlotCount, CapacityFor(1280, 720), 2},
  };
  for (const Message& message : good) {
    const auto bytes = EncodeMessage(message);
    const auto decoded = DecodeMessage(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, message);
  }
  auto bytesOf = [](const Message& m) { return EncodeMessage(m); };
  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // EncodeMessage does not check ranges, so it can build most of these packets; the decoder has to
  // refuse them. The first ones are written by hand because no Message stands for them: an unknown
  // type, a non-zero reserved byte, one byte too many.
  std::vector<Bad> bad = {
      {"empty", {}},
      {"unknownType", {9, 0, 0, 0, 1, 0, 0, 0}},
      {"reservedByte", {3, 0, 1, 0, 1, 0, 0, 0}},
      {"detachLonger", {3, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"attachEmptyId", bytesOf(Attach{1, "", 64, 64})},
      {"attachWidth100000", bytesOf(Attach{1, "t", 100000, 64})},
      {"resizeZero", bytesOf(Resize{1, 0, 64})},
      {"resizeHeight2161", bytesOf(Resize{1, 64, 2161})},
      {"readyTwoSlots", bytesOf(RingReady{1, 2, 4096, 1})},
      {"readyNoCapacity", bytesOf(RingReady{1, kSlotCount, 0, 1})},
      {"readyCapacityUnaligned", bytesOf(RingReady{1, kSlotCount, 4097, 1})},
      {"readyCapacityAbove4K", bytesOf(RingReady{1, kSlotCount, kMaxCapacity + 64, 1})},
  };
  // Byte 1 is the id's length. It is raised to the limit plus one and the same number of bytes is
  // supplied (1 + 128 = 129), so length and packet agree and the limit alone is left to refuse it.
  auto idTooLong = bytesOf(Attach{1, "x", 64, 64});
  idTooLong[1] = static_cast<uint8_t>(kMaxTrackIdBytes + 1);
  idTooLong.insert(idTooLong.end(), kMaxTrackIdBytes, 'x');
  bad.push_back({"trackId129", idTooLong});
  // The length byte still says 3 while two bytes of the id are left: a decoder that trusted it
  // would read past the packet.
  auto attachShort = bytesOf(Attach{1, "abc", 64, 64});
  attachShort.pop_back();
  bad.push_back({"attachIdCut", attachShort});
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    EXPECT_FALSE(DecodeMessage(b.bytes.data(), b.bytes.size()));
  }
}

TEST(FrameChannelTest, PacketsWithUnexpectedDescriptorsAreRefusedAndTheirDescriptorsClosed) {
  SocketPair pair;
  const auto ready = EncodeMessage(RingReady{1, kSlotCount, 4096, 1});
  const auto attach = EncodeMessage(Attach{1, "t", 64, 64});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int fds;
    bool taken;
  };
  // It begins with a known type, so the refusal cannot be put down to an unknown first byte.
  std::vector<uint8_t> tooLong(kMaxMessageBytes + 8, 0);
  tooLong[0] = static_cast<uint8_t>(MessageType::kDetach);
  const Case cases[] = {
      {"readyWithOne", ready, 1, true},
      {"readyWithNone", ready, 0, false},
      {"readyWithTwo", ready, 2, false},
      {"readyWithTwenty", ready, 20, false},  // more than the reader takes: MSG_CTRUNC
      {"attachWithOne", attach, 1, false},
      {"malformedWithOne", {9, 0, 0, 0, 1, 0, 0, 0}, 1, false},
      {"tooLongWithOne", tooLong, 1, false},
      {"emptyPacket", {}, 0, false},  // not the end of the channel
  };
  // One socket pair serves all cases in turn, so each refusal must also leave the channel usable
  // for the packet after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted before sending: SendRaw closes its own memfds, so a higher count at the end of the
    // round is a descriptor that ReceiveMessage left open.
    const int before = OpenDescriptors();
    ASSERT_TRUE(SendRaw(pair.bridge.get(), c.bytes, c.fds));
    Received received = ReceiveMessage(pair.desktop.get());
    if (c.taken) {
      EXPECT_EQ(received.status, Received::Status::kMessage);
      EXPECT_TRUE(received.fd.valid());
      // Closed here, or the descriptor that was rightly taken would show as one too many in the
      // count below.
      received.fd.reset();
    } else {
      EXPECT_EQ(received.status, Received::Status::kRefused);
      EXPECT_FALSE(received.message);
      EXPECT_FALSE(received.fd.valid());
      EXPECT_FALSE(received.why.empty());
    }
    EXPECT_EQ(OpenDescriptors(), before);
    // The socket is empty again: a refused packet is consumed whole, even the one longer than the
    // reader's limit. It also shows that receiving returns at once when there is nothing to read.
    EXPECT_EQ(ReceiveMessage(pair.desktop.get()).status, Received::Status::kAgain);
  }
  // A closed peer and an empty packet both make recvmsg return 0. The emptyPacket case must give
  // kRefused and this one kClosed, so the receiver has to tell them apart.
  pair.bridge.reset();
  EXPECT_EQ(ReceiveMessage(pair.desktop.get()).status, Received::Status::kClosed);
}

// The bridge's end in a child: a server whose sinks write one frame into
// their ring on attach and on every resize (the frame fitted into the asked
// size, stamped with a count); it ends when the desktop's end closes, with
// the number of rings still attached.
int RunBridge(UniqueFd socket, UniqueFd doorbell) {
  // The parent made the socket pair before the fork, so it is the peer to expect. The 90 becomes
  // the child's exit code and fails the test's final check for 0.
  if (!SocketPeerIs(socket.get(), ::getppid())) return 90;
  // One count for all rings of this bridge: attaching video-1 writes frame 1, its two resizes
  // write 2 and 3. The test relies on these numbers.
  uint64_t counter = 0;
  auto writeFrame = [&](FrameRingWriter& writer, int width, int height) {
    ++counter;
    writer.write(width, height, 1920, 1080, 0, counter,
                 [&](uint8_t* dst, int stride) { StampRows(dst, stride, width, height, counter); });
  };
  FrameChannelServer::Callbacks callbacks;
  callbacks.attach = [&](uint32_t, const std::string& trackId, int width, int height,
                         std::shared_ptr<FrameRingWriter> writer) {
    // Returning false refuses the track; the desktop's reader for it then does not become live.
    if (trackId == "no-such-track") return false;
    writeFrame(*writer, width, height);
    return true;
  };
  callbacks.resize = [&](uint32_t, int width, int height, std::shared_ptr<FrameRingWriter> writer) {
    writeFrame(*writer, width, height);
  };
  // The callbacks hold references to counter and writeFrame, which are declared earlier and
  // therefore outlive the server.
  FrameChannelServer server(std::move(socket), std::move(doorbell), callbacks);
  while (server.waitAndProcess(-1)) {
  }
  return static_cast<int>(server.ringCount());
}

// Waits (bounded) until the reader is live with this generation and shows a
// new frame; the frame's view.
std::optional<FrameView> NextFrame(FrameChannelClient& client, FrameRingReader& reader, uint32_t generation) {
  // At most 100 waits of a second each. The doorbell may ring for another ring, so all three
  // conditions are looked at again after each wait.
  for (int round = 0; round < 100; ++round) {
    // Checked before waiting, so a frame that is already there needs no further doorbell. In this
    // loop waitDoorbell is the one client call, so it also has to take in the RingReady that makes
    // the reader live.
    if (reader.live() && reader.generation() == generation && reader.hasNewFrame()) return reader.acquire();
    client.waitDoorbell(1000);
  }
  return std::nullopt;
}

TEST(FrameChannelTest, AttachResizeAndDetachAcrossTwoProcesses) {
  SocketPair pair;
  UniqueFd doorbell(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  const int doorbellFd = doorbell.get();
  Child bridge([&] {
    // The child inherits both ends. If it kept the desktop's one open, closing the client in the
    // test would not close the channel and the server would wait forever.
    pair.desktop.reset();
    // The inherited doorbell object still owns the original number in the child, so the server
    // gets a duplicate of its own to close.
    return RunBridge(std::move(pair.bridge),
                     UniqueFd(::fcntl(doorbellFd, F_DUPFD_CLOEXEC, 0)));
  });
  ASSERT_TRUE(bridge.started());
  // The test's copy of the bridge's end goes, so that the child is the one holder and its end
  // closes the channel.
  pair.bridge.reset();
  // Held by pointer so that the test can destroy the client, and with it the socket, before it
  // waits for the child.
  auto owned = std::make_unique<FrameChannelClient>(std::move(pair.desktop), std::move(doorbell), bridge.pid());
  FrameChannelClient& client = *owned;

  EXPECT_FALSE(client.attach("", 640, 360));
  EXPECT_FALSE(client.attach(std::string(kMaxTrackIdBytes + 1, 't'), 640, 360));
  EXPECT_FALSE(client.attach("video-1", 100000, 360));

  // The reader comes back before the bridge has answered; it becomes live when its RingReady has
  // been taken in.
  auto reader = client.attach("video-1", 640, 360);
  ASSERT_TRUE(reader);
  auto view = NextFrame(client, *reader, 1);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->width, 640);
  EXPECT_EQ(view->height, 360);
  EXPECT_EQ(view->sourceWidth, 1920);
  EXPECT_EQ(view->sourceHeight, 1080);
  EXPECT_EQ(view->counter, 1u);
  EXPECT_TRUE(RowsStampedWith(*view));
  EXPECT_EQ(reader->release(), FrameRingReader::Release::kIntact);

  // Smaller: the same ring.
  ASSERT_TRUE(client.resize(*reader, 320, 180));
  // Still generation 1: 320x180 needs 230400 bytes of pixels where the ring was made for 640x360,
  // which is 921600.
  view = NextFrame(client, *reader, 1);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->width, 320);
  EXPECT_EQ(view->counter, 2u);
  // Larger than the ring: a new ring, a new generation, while the old view
  // is still held (its mapping stays until it is released).
  ASSERT_TRUE(client.resize(*reader, 1280, 720));
  // Takes in messages without calling acquire, so the view of frame 2 stays held while the reader
  // moves on to generation 2.
  for (int round = 0; round < 100 && reader->generation() != 2; ++round) client.waitDoorbell(1000);
  EXPECT_TRUE(RowsStampedWith(*view));
  EXPECT_EQ(reader->release(), FrameRingReader::Release::kIntact);
  view = NextFrame(client, *reader, 2);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->width, 1280);
  EXPECT_EQ(view->height, 720);
  EXPECT_EQ(view->counter, 3u);
  EXPECT_TRUE(RowsStampedWith(*view));
  reader->release();

  // A track the bridge does not have: no ring.
  auto missing = client.attach("no-such-track", 64, 64);
  ASSERT_TRUE(missing);
  auto second = client.attach("video-2", 64, 64);
  ASSERT_TRUE(second);
  // The socket keeps order, so a ring for video-2 shows that the bridge has already dealt with
  // no-such-track. That makes the check that `missing` is not live final rather than merely early.
  view = NextFrame(client, *second, 1);
  ASSERT_TRUE(view);
  EXPECT_FALSE(missing->live());

  ASSERT_TRUE(client.detach(*reader));
  EXPECT_FALSE(reader->live());
  ASSERT_TRUE(client.detach(*second));
  EXPECT_EQ(client.refusedMessages(), 0u);
  EXPECT_EQ(client.refusedRings(), 0u);
  // Closing the desktop's end ends the bridge: no ring left attached.
  owned.reset();
  // Other results tell what went wrong: 90 for a wrong peer, a small number for rings left
  // attached, nullopt for a child still running after 60 seconds.
  EXPECT_EQ(bridge.wait(), 0);
}

TEST(FrameChannelTest, RingsFromAnyProcessButTheBridgeAreRefused) {
  // The test itself sends the ring; the client expects it from the child
  // (an idle one), then from the test.
  Child idle([] {
    // pause returns after a handled signal, hence the loop. The destructor of Child kills this
    // process.
    for (;;) ::pause();
    return 0;
  });
  ASSERT_TRUE(idle.started());
  struct Case {
    const char* name;
    pid_t expected;
    bool live;
  };
  const Case cases[] = {{"otherProcess", idle.pid(), false}, {"theSender", ::getpid(), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pair and client for each case, so the refusal count starts at 0.
    SocketPair pair;
    FrameChannelClient client(std::move(pair.desktop), UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
                              c.expected);
    auto reader = client.attach("video-1", 64, 64);
    ASSERT_TRUE(reader);
    auto writer = FrameRingWriter::Create(CapacityFor(64, 64), -1);
    ASSERT_TRUE(writer);
    // Ring number, capacity and generation are all right, so the sender's process is what decides
    // between the two cases.
    ASSERT_TRUE(SendMessage(pair.bridge.get(), RingReady{reader->ring(), kSlotCount, writer->capacity(), 1},
                            writer->memfd()));
    // True in both cases: refusing a ring does not end the channel. The refusal counts as a
    // refused message, not as a refused ring.
    EXPECT_TRUE(client.processIncoming());
    EXPECT_EQ(reader->live(), c.live);
    EXPECT_EQ(client.refusedMessages(), c.live ? 0u : 1u);
  }
}

TEST(FrameChannelTest, TheClientTakesOnlyNewerRingsOfItsReadersAndDropsThemAll) {
  SocketPair pair;
  // No pid is given here, and rings sent by the test itself are accepted.
  FrameChannelClient client(std::move(pair.desktop), UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)));
  auto reader = client.attach("video-1", 64, 64);
  ASSERT_TRUE(reader);
  auto ring = [](int size) { return FrameRingWriter::Create(CapacityFor(size, size), -1); };
  // `newer` has another size, so the width read at the end tells which ring the reader holds.
  auto first = ring(64), older = ring(64), newer = ring(128), stranger = ring(64);
  ASSERT_TRUE(first && older && newer && stranger);
  UniqueFd unsealed(::memfd_create("unsealed", MFD_CLOEXEC));
  // The size is right for the announced capacity, so the size is not what gets this one refused.
  ASSERT_EQ(::ftruncate(unsealed.get(), static_cast<off_t>(RingBytes(kSlotCount, first->capacity()))), 0);
  // Taken after all rings exist: from here on the count changes only by what the client keeps.
  const int before = OpenDescriptors();
  struct Step {
    const char* name;
    Message message;
    int fd;
    uint32_t generation;  // the reader's after the step
    uint64_t refusedRings;
    uint64_t refusedMessages;
  };
  const uint32_t id = reader->ring();
  // The two counts add up over the steps. A generation must be greater than the last but need not
  // follow it directly, so 3 is taken after 1, and 2 is then refused. A ring for an unknown number
  // is dropped without raising either count.
  const Step steps[] = {
      {"unsealed", RingReady{id, kSlotCount, first->capacity(), 1}, unsealed.get(), 0, 1, 0},
      {"first", RingReady{id, kSlotCount, first->capacity(), 1}, first->memfd(), 1, 1, 0},
      {"sameGeneration", RingReady{id, kSlotCount, older->capacity(), 1}, older->memfd(), 1, 2, 0},
      {"unknownRing", RingReady{id + 7, kSlotCount, stranger->capacity(), 1}, stranger->memfd(), 1, 2, 0},
      {"attachFromTheBridge", Attach{id, "video-1", 64, 64}, -1, 1, 2, 1},
      {"newer", RingReady{id, kSlotCount, newer->capacity(), 3}, newer->memfd(), 3, 2, 1},
      {"olderAfterNewer", RingReady{id, kSlotCount, older->capacity(), 2}, older->memfd(), 3, 3, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(SendMessage(pair.bridge.get(), step.message, step.fd));
    EXPECT_TRUE(client.processIncoming());
    EXPECT_EQ(reader->generation(), step.generation);
    EXPECT_EQ(client.refusedRings(), step.refusedRings);
    EXPECT_EQ(client.refusedMessages(), step.refusedMessages);
  }
  // Only the ring taken stays open here: every other descriptor was closed.
  EXPECT_EQ(OpenDescriptors(), before + 1);
  // Written into the ring of generation 3, the one the reader must have mapped by now.
  newer->write(128, 128, 128, 128, 0, 1, [](uint8_t* dst, int stride) { StampRows(dst, stride, 128, 128, 1); });
  auto view = reader->acquire();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->width, 128);
  reader->release();
  // The bridge ended: every ring goes.
  client.dropAll();
  EXPECT_FALSE(reader->live());
  EXPECT_FALSE(reader->acquire());
  EXPECT_EQ(OpenDescriptors(), before);
  // With the other end closed processIncoming returns false, unlike after a refusal.
  pair.bridge.reset();
  EXPECT_FALSE(client.processIncoming());
}

TEST(FrameChannelTest, TheClientsThreadTakesRingsAndCallsBackOnEveryDoorbell) {
  SocketPair pair;
  UniqueFd doorbell(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  // The number is kept because the client takes ownership of the doorbell; the writer below rings
  // the same eventfd.
  const int bell = doorbell.get();
  FrameChannelClient client(std::move(pair.desktop), std::move(doorbell));
  std::mutex mutex;
  std::condition_variable changed;
  int rings = 0;
  // Runs on the client's thread, so the count is changed under the mutex that the waiting test
  // also takes.
  client.start([&] {
    std::lock_guard lock(mutex);
    ++rings;
    changed.notify_all();
  });
  auto reader = client.attach("video-1", 64, 64);
  ASSERT_TRUE(reader);
  // No wait is needed: attach has put its message into the socket before it returns.
  Received attach = ReceiveMessage(pair.bridge.get());
  ASSERT_EQ(attach.status, Received::Status::kMessage);
  EXPECT_EQ(std::get<Attach>(*attach.message), (Attach{reader->ring(), "video-1", 64, 64}));
  auto writer = FrameRingWriter::Create(CapacityFor(64, 64), bell);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(SendMessage(pair.bridge.get(), RingReady{reader->ring(), kSlotCount, writer->capacity(), 1},
                          writer->memfd()));
  writer->write(64, 64, 64, 64, 0, 1, [](uint8_t* dst, int stride) { StampRows(dst, stride, 64, 64, 1); });
  {
    std::unique_lock lock(mutex);
    // The predicate covers a doorbell that rang before this wait began, and the time limit turns a
    // lost one into a failure instead of a hang.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return rings > 0; }));
  }
  // The ring came before the doorbell: the thread took it first.
  client.stop();
  ASSERT_TRUE(reader->live());
  auto view = reader->acquire();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->counter, 1u);
  EXPECT_TRUE(RowsStampedWith(*view));
}

}  // namespace
}  // namespace framering::test
