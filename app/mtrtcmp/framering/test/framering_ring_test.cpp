// The ring between two processes: the bridge's writer in a child, the
// desktop's reader in the test; frames at full speed, a writer killed in
// the middle of a frame, hostile writers and rings that are refused.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "framering/framering.h"
#include "framering_fixture.h"

namespace framering::test {
namespace {

// At 4 bytes a pixel a row is 1024 bytes and a whole frame 147456.
constexpr int kWidth = 256;
constexpr int kHeight = 144;

// The writer's end in the child: a new ring sent to the test as a RingReady
// over the socket, then frames.
std::unique_ptr<FrameRingWriter> SendNewRing(int socketFd, int doorbellFd, uint64_t capacity) {
  // A doorbellFd of -1 makes a ring that wakes nobody; the reader then has to look for frames by
  // itself.
  auto writer = FrameRingWriter::Create(capacity, doorbellFd);
  if (!writer) return nullptr;
  // Slots and capacity are announced as the writer reports them, because the reader checks them
  // against the memfd. On failure the writer goes and the caller gets null, which the children
  // turn into exit code 2.
  if (!SendMessage(socketFd, RingReady{1, writer->slots(), writer->capacity(), 1}, writer->memfd())) return nullptr;
  return writer;
}

// The test's end: the RingReady and its ring, waited for a bounded time.
std::unique_ptr<FrameRingReader> ReceiveRing(int socketFd, std::string* why) {
  // ReceiveMessage does not wait, so the poll gives the child up to 30 seconds to send its ring.
  pollfd p{socketFd, POLLIN, 0};
  if (::poll(&p, 1, 30000) <= 0) {
    *why = "no RingReady";
    return nullptr;
  }
  Received received = ReceiveMessage(socketFd);
  if (received.status != Received::Status::kMessage) {
    *why = "refused: " + received.why;
    return nullptr;
  }
  // std::get throws on any other kind of message; the children here send nothing but a RingReady.
  const auto& ready = std::get<RingReady>(*received.message);
  // The descriptor passes to the reader. When Open refuses the ring it returns null and puts the
  // reason into `why`.
  return FrameRingReader::Open(std::move(received.fd), ready.slots, ready.capacity, ready.generation, why);
}

// Plain numbers, so that a forked child can close one end by itself. The child leaves through
// _exit, which runs no destructors, so this destructor closes descriptors in the test alone.
struct Pair {
  int fds[2] = {-1, -1};
  Pair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0); }
  ~Pair() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
};

TEST(FrameRingTest, TenThousandFramesAtFullSpeedNeverMixTwoFrames) {
  constexpr uint64_t kFrames = 10000;
  Pair pair;
  UniqueFd doorbell(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  Child writer([&] {
    ::close(pair.fds[0]);
    auto ring = SendNewRing(pair.fds[1], doorbell.get(), CapacityFor(kWidth, kHeight));
    if (!ring) return 2;
    for (uint64_t counter = 1; counter <= kFrames; ++counter) {
      // The writer does not wait for the reader, so frames are skipped and may be torn. A failed
      // write gives exit code 3, which the check after the loop reports.
      const bool written = ring->write(kWidth, kHeight, 1280, 720, static_cast<int64_t>(counter) * 33, counter,
                                       [&](uint8_t* dst, int stride) { StampRows(dst, stride, kWidth, kHeight, counter); });
      if (!written) return 3;
    }
    return 0;
  });
  ASSERT_TRUE(writer.started());
  std::string why;
  auto reader = ReceiveRing(pair.fds[0], &why);
  ASSERT_TRUE(reader) << why;

  uint64_t intact = 0, torn = 0, mixedAndCaught = 0, newest = 0;
  bool ended = false;
  while (!ended) {
    ended = writer.ended();  // a last read after the writer's end sees its last frame
    auto view = reader->acquire();
    // Before the first frame there is no view. `ended` was set above, so skipping the rest of the
    // round still lets the loop finish.
    if (!view) continue;
    ASSERT_TRUE(InsideMapping(*reader, *view));
    ASSERT_EQ(view->width, kWidth);
    ASSERT_EQ(view->height, kHeight);
    // The result is kept, not asserted yet: whether the writer got into the slot during the read
    // is known only after release.
    const bool stamped = RowsStampedWith(*view);
    const uint64_t counter = view->counter;
    if (reader->release() == FrameRingReader::Release::kIntact) {
      ASSERT_TRUE(stamped) << "frame " << counter << " was accepted with rows of another frame";
      // Equal is allowed, since the same frame can be acquired again when no newer one has come.
      ASSERT_GE(counter, newest) << "an older frame after a newer one";
      newest = counter;
      ++intact;
    } else {
      ++torn;
      // These are the mixtures that release caught. A torn frame may still have good stamps, for
      // example when the write began after its rows had been checked.
      if (!stamped) ++mixedAndCaught;
    }
  }
  EXPECT_EQ(writer.wait(), 0);
  // The last round starts with the writer gone, so frame 10000 must be read, and read intact.
  EXPECT_EQ(newest, kFrames);
  EXPECT_GT(intact, 0u);
  EXPECT_EQ(reader->refused(), 0u);
  // Recorded and not checked, since these counts depend on how the two processes happen to be
  // scheduled.
  RecordProperty("intact", std::to_string(intact));
  RecordProperty("torn", std::to_string(torn));
  RecordProperty("mixedAndCaught", std::to_string(mixedAndCaught));
}

TEST(FrameRingTest, AWriterKilledInTheMiddleOfAFrameLeavesTheLastWholeFrame) {
  Pair pair;
  // The child writes one byte into this pipe from within its fill callback, so the test knows that
  // frame 6 is half written before it kills.
  int inFill[2];
  ASSERT_EQ(::pipe2(inFill, O_CLOEXEC), 0);
  Child writer([&] {
    auto ring = SendNewRing(pair.fds[1], -1, CapacityFor(kWidth, kHeight));
    if (!ring) return 2;
    for (uint64_t counter = 1; counter <= 5; ++counter) {
      ring->write(kWidth, kHeight, kWidth, kHeight, 0, counter,
                  [&](uint8_t* dst, int stride) { StampRows(dst, stride, kWidth, kHeight, counter); });
    }
    // Frame 6: half its rows, then the test kills us with `seq` odd.
    ring->write(kWidth, kHeight, kWidth, kHeight, 0, 6, [&](uint8_t* dst, int stride) {
      StampRows(dst, stride, kWidth, kHeight / 2, 6);
      const char c = 'w';
      (void)!::write(inFill[1], &c, 1);
      // The callback does not return, so the write cannot finish and frame 6 is not published.
      for (;;) ::pause();
    });
    return 4;
  });
  ASSERT_TRUE(writer.started());
  ::close(inFill[1]);
  std::string why;
  auto reader = ReceiveRing(pair.fds[0], &why);
  ASSERT_TRUE(reader) << why;
  char c = 0;
  pollfd p{inFill[0], POLLIN, 0};
  // The test has closed its own write end, so a child that died early also wakes this poll; the
  // read then returns 0 and fails the next check at once.
  ASSERT_EQ(::poll(&p, 1, 30000), 1);
  ASSERT_EQ(::read(inFill[0], &c, 1), 1);
  ::close(inFill[0]);
  writer.kill(SIGKILL);
  // 128 + 9 = 137, the fixture's code for a child ended by SIGKILL.
  EXPECT_EQ(writer.wait(), 128 + SIGKILL);

  // Repeated to show that releasing the last whole frame leaves it available to the next acquire,
  // although no writer is left.
  for (int round = 0; round < 3; ++round) {
    auto view = reader->acquire();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->counter, 5u);
    EXPECT_TRUE(RowsStampedWith(*view));
    EXPECT_EQ(reader->release(), FrameRingReader::Release::kIntact);
  }
}

// ---- hostile writers
// A ring whose bytes the test writes as a hostile bridge would: the
// writer's memfd mapped a second time.
struct HostileRing {
  std::unique_ptr<FrameRingWriter> writer = FrameRingWriter::Create(CapacityFor(64, 64), -1);
  uint8_t* bytes = nullptr;
  size_t size = 0;
  HostileRing() {
    size = RingBytes(writer->slots(), writer->capacity());
    // MAP_SHARED puts the test's writes into the same pages that the reader maps. The ring's seals
    // fix its size but do not forbid writing.
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, writer->memfd(), 0);
    // On failure `bytes` stays null, which the tests check before they use the ring and the
    // destructor before it unmaps.
    if (map != MAP_FAILED) bytes = static_cast<uint8_t*>(map);
  }
  ~HostileRing() {
    if (bytes) ::munmap(bytes, size);
  }
  RingHeader& header() { return *reinterpret_cast<RingHeader*>(bytes); }
  // The slot headers follow the ring header without a gap. The index is not checked, so it has to
  // be below kSlotCount.
  SlotHeader& slot(uint32_t i) { return *reinterpret_cast<SlotHeader*>(bytes + sizeof(RingHeader) + i * sizeof(SlotHeader)); }
  // Open takes ownership of the descriptor it gets, so it is given a duplicate and the writer
  // keeps its own.
  UniqueFd dupFd() const { return UniqueFd(::fcntl(writer->memfd(), F_DUPFD_CLOEXEC, 0)); }
  void writeGood(uint64_t counter) {
    writer->write(64, 64, 64, 64, 0, counter, [&](uint8_t* dst, int stride) { StampRows(dst, stride, 64, 64, counter); });
  }
};

// A plain function pointer is enough because the lambdas capture nothing. The name becomes part of
// the gtest name and so must keep to letters, digits and underscores.
struct BadSlotCase {
  const char* name;
  void (*spoil)(HostileRing&);
};

// Each case spoils one field of a good 64x64 frame. A row needs 4 * 64 = 256 bytes, so a stride of
// 252 is one pixel short, and 65 rows need at least 16640 bytes, more than a ring made for 64x64
// holds.
const BadSlotCase kBadSlots[] = {
    {"width100000", [](HostileRing& r) { r.slot(r.header().latest).width = 100000; }},
    {"strideBelowWidth", [](HostileRing& r) { r.slot(r.header().latest).stride = 4 * 64 - 4; }},
    {"slot7", [](HostileRing& r) { r.header().latest = 7; }},
    {"heightBeyondCapacity", [](HostileRing& r) { r.slot(r.header().latest).height = 65; }},
    {"strideBeyondCapacity", [](HostileRing& r) { r.slot(r.header().latest).stride = 1u << 31; }},
    {"zeroWidth", [](HostileRing& r) { r.slot(r.header().latest).width = 0; }},
    {"heightAbove2160", [](HostileRing& r) { r.slot(r.header().latest).height = 2161; }},
    {"sourceWidthAbove3840", [](HostileRing& r) { r.slot(r.header().latest).sourceWidth = 3841; }},
};

class FrameRingBadSlotTest : public testing::TestWithParam<BadSlotCase> {};

TEST_P(FrameRingBadSlotTest, IsRefusedWithoutAView) {
  HostileRing ring;
  ASSERT_TRUE(ring.bytes);
  ring.writeGood(1);
  auto reader = FrameRingReader::Open(ring.dupFd(), kSlotCount, ring.writer->capacity());
  ASSERT_TRUE(reader);
  // The untouched frame is accepted first, so the later refusal comes from the spoiled field.
  ASSERT_TRUE(reader->acquire());
  // Released before spoiling, or `held` would still name this slot when it is checked below.
  reader->release();
  GetParam().spoil(ring);
  EXPECT_FALSE(reader->acquire());
  EXPECT_EQ(reader->refused(), 1u);
  // A refused slot must not stay marked as held, or the writer would go on avoiding it.
  EXPECT_EQ(ring.header().held, kNoSlot);
  // A good frame after the bad one is shown again.
  ring.writeGood(2);
  // In the slot7 case the writer started from a `latest` that names no slot, and still has to
  // publish a usable one.
  auto view = reader->acquire();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->counter, 2u);
  EXPECT_TRUE(RowsStampedWith(*view));
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameRingBadSlotTest, testing::ValuesIn(kBadSlots),
                         [](const testing::TestParamInfo<BadSlotCase>& info) { return info.param.name; });

// A memfd of the ring's size and header, sealed with `seals` (-1: no seals
// possible at all).
UniqueFd MadeRing(uint64_t capacity, int seals, uint64_t bytes = 0) {
  // Without MFD_ALLOW_SEALING the kernel refuses to add any seal. With `seals` 0 sealing is
  // possible but none is set, which is a separate case.
  const unsigned flags = MFD_CLOEXEC | (seals >= 0 ? MFD_ALLOW_SEALING : 0);
  UniqueFd fd(::memfd_create("madering", flags));
  if (!fd.valid()) return fd;
  if (bytes == 0) bytes = RingBytes(kSlotCount, capacity);
  // The size comes before the seals, since F_SEAL_GROW would forbid this growth. The new bytes are
  // zero, so all slot headers start empty.
  if (::ftruncate(fd.get(), static_cast<off_t>(bytes)) != 0) return UniqueFd();
  RingHeader header{};
  header.magic = kMagic;
  header.version = kVersion;
  header.slots = kSlotCount;
  header.capacity = capacity;
  header.latest = kNoSlot;
  header.held = kNoSlot;
  if (::pwrite(fd.get(), &header, sizeof header, 0) != sizeof header) return UniqueFd();
  if (seals > 0 && ::fcntl(fd.get(), F_ADD_SEALS, seals) != 0) return UniqueFd();
  return fd;
}

TEST(FrameRingTest, RingsWhoseSizeSealsOrHeaderDifferAreRefused) {
  constexpr uint64_t kCapacity = CapacityFor(64, 64);
  // Against a shrunken file the reader's mapping would fault with SIGBUS, so the size must be
  // sealed both ways. F_SEAL_SEAL closes the set of seals itself.
  constexpr int kAll = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
  struct Case {
    const char* name;
    UniqueFd fd;
    uint32_t slots;
    uint64_t capacity;
  };
  std::vector<Case> cases;
  cases.push_back({"noSealing", MadeRing(kCapacity, -1), kSlotCount, kCapacity});
  cases.push_back({"noSeals", MadeRing(kCapacity, 0), kSlotCount, kCapacity});
  cases.push_back({"shrinkMayGrow", MadeRing(kCapacity, F_SEAL_SHRINK | F_SEAL_SEAL), kSlotCount, kCapacity});
  cases.push_back({"sealsOpen", MadeRing(kCapacity, F_SEAL_SHRINK | F_SEAL_GROW), kSlotCount, kCapacity});
  // 64 bytes short of what three matching values (slots, capacity, file size) require.
  cases.push_back({"sizeSmaller", MadeRing(kCapacity, kAll, RingBytes(kSlotCount, kCapacity) - 64), kSlotCount,
                   kCapacity});
  // Here the memfd is sound but the message promises twice its capacity; believing it would mean
  // reading beyond the end of the file.
  cases.push_back({"announcedLarger", MadeRing(kCapacity, kAll), kSlotCount, 2 * kCapacity});
  cases.push_back({"fourSlots", MadeRing(kCapacity, kAll), 4, kCapacity});
  cases.push_back({"capacityUnaligned", MadeRing(kCapacity, kAll), kSlotCount, kCapacity + 1});
  cases.push_back({"capacityAbove4K", MadeRing(kCapacity, kAll), kSlotCount, kMaxCapacity + 64});
  // An ordinary file, on which seals cannot be read at all.
  cases.push_back({"notAMemfd", UniqueFd(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC)), kSlotCount, kCapacity});
  cases.push_back({"none", UniqueFd(), kSlotCount, kCapacity});
  {
    // Made without seals so that its first four bytes can be replaced, then sealed like the good
    // ring: the magic is the one difference.
    UniqueFd badMagic = MadeRing(kCapacity, 0);
    const uint32_t magic = 0x12345678;
    EXPECT_EQ(::pwrite(badMagic.get(), &magic, sizeof magic, 0), 4);
    EXPECT_EQ(::fcntl(badMagic.get(), F_ADD_SEALS, kAll), 0);
    cases.push_back({"badMagic", std::move(badMagic), kSlotCount, kCapacity});
  }
  // The good one, made the same way, is taken (the cases are not refused by
  // accident).
  auto good = FrameRingReader::Open(MadeRing(kCapacity, kAll), kSlotCount, kCapacity);
  EXPECT_TRUE(good && good->live());
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(FrameRingReader::Open(std::move(c.fd), c.slots, c.capacity, 1, &why));
    EXPECT_FALSE(why.empty());
  }
}

TEST(FrameRingTest, HostileWritersNeverCrashTheReaderOrGiveViewsOutsideTheRing) {
  HostileRing ring;
  ASSERT_TRUE(ring.bytes);
  ring.writeGood(1);
  auto reader = FrameRingReader::Open(ring.dupFd(), kSlotCount, ring.writer->capacity());
  ASSERT_TRUE(reader);
  std::atomic<bool> scribbling{true};
  Child scribbler([&] {
    // Random words over the headers, now and then a valid-looking slot, and
    // attempts to shrink or grow the ring under the reader.
    if (::ftruncate(ring.writer->memfd(), 0) == 0) return 5;
    // The seals must make both size changes fail. Exit codes 5 and 6 tell which of them went
    // through.
    if (::ftruncate(ring.writer->memfd(), 1 << 30) == 0) return 6;
    // A fixed seed gives the same sequence of words in each run; how it meets the reader's steps
    // in time still varies.
    std::mt19937_64 random(7);
    auto* words = reinterpret_cast<uint32_t*>(ring.bytes);
    // The words before the pixels: the scribbling stays within the headers and does not touch
    // pixel data.
    const size_t headerWords = kPixelsOffset / 4;
    for (int i = 0; i < 2000000; ++i) {
      const uint64_t r = random();
      uint32_t value = static_cast<uint32_t>(r >> 32);
      // Three of eight words become small numbers: 0 to 3, 0 to 4095, or a multiple of 4 up to
      // 4092. Wholly random 32-bit values would hardly ever pass the reader's range checks, so the
      // code behind those checks would see little use.
      switch (r % 8) {
        case 0: value = value % 4; break;        // a slot index
        case 1: value = value % 4096; break;     // a size
        case 2: value = (value % 1024) * 4; break;  // a stride
        default: break;
      }
      // The reader loads these words at the same time from another process, so each is stored
      // atomically. Relaxed order is enough, as nothing depends on the order of the junk.
      std::atomic_ref<uint32_t>(words[r % headerWords]).store(value, std::memory_order_relaxed);
    }
    return 0;
  });
  ASSERT_TRUE(scribbler.started());
  uint64_t views = 0;
  bool ended = false;
  while (!ended) {
    ended = scribbler.ended();
    auto view = reader->acquire();
    if (view) {
      ++views;
      ASSERT_TRUE(InsideMapping(*reader, *view))
          << "view " << view->width << "x" << view->height << " stride " << view->stride;
      // Widened first, because a large stride times a height can overflow 32 bits.
      ASSERT_LE(static_cast<uint64_t>(view->stride) * view->height, ring.writer->capacity());
      // Every byte of the view is readable.
      uint64_t sum = 0;
      // Reads the last byte of each row; one outside the mapping would end the test with a signal.
      for (int y = 0; y < view->height; ++y) sum += view->pixels[static_cast<size_t>(y) * view->stride + 4 * view->width - 1];
      (void)sum;
    }
    // Called without a view as well, which gives kNone. The result is not checked, since the
    // scribbler may have changed `seq` meanwhile.
    reader->release();
  }
  scribbling = false;
  EXPECT_EQ(scribbler.wait(), 0);
  RecordProperty("views", std::to_string(views));
  RecordProperty("refused", std::to_string(reader->refused()));
  // A writer that plays fair again is read again.
  ring.header().latest = kNoSlot;
  ring.header().held = kNoSlot;
  // An even `seq` means that no write is under way. Together with the two fields above this is the
  // state of a new ring. The header's other fields are not restored, so writer and reader have to
  // work from the values they already hold.
  for (uint32_t i = 0; i < kSlotCount; ++i) ring.slot(i).seq = 0;
  ring.writeGood(9);
  auto view = reader->acquire();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->counter, 9u);
  EXPECT_TRUE(RowsStampedWith(*view));
}

TEST(FrameRingTest, TheWriterNeverWritesTheHeldOrTheNewestSlot) {
  HostileRing ring;
  ASSERT_TRUE(ring.bytes);
  auto reader = FrameRingReader::Open(ring.dupFd(), kSlotCount, ring.writer->capacity());
  ASSERT_TRUE(reader);
  // `latest` is still kNoSlot here, which gives no view.
  EXPECT_FALSE(reader->acquire());  // nothing written yet
  ring.writeGood(1);
  EXPECT_TRUE(reader->hasNewFrame());
  auto view = reader->acquire();
  ASSERT_TRUE(view);
  EXPECT_FALSE(reader->hasNewFrame());
  // While frame 1 is held, many frames go by: none lands in its slot.
  for (uint64_t counter = 2; counter < 50; ++counter) ring.writeGood(counter);
  EXPECT_TRUE(reader->hasNewFrame());
  EXPECT_EQ(view->counter, 1u);
  // The view points into the shared mapping, so a write into its slot would show here.
  EXPECT_TRUE(RowsStampedWith(*view));
  EXPECT_EQ(reader->release(), FrameRingReader::Release::kIntact);
  view = reader->acquire();
  ASSERT_TRUE(view);
  // The reader goes straight to the newest frame; 2 to 48 are skipped, yet the writer's count
  // includes them.
  EXPECT_EQ(view->counter, 49u);
  EXPECT_EQ(ring.writer->written(), 49u);
}

TEST(FrameRingTest, AFrameWrittenIntoWhileHeldIsReportedTorn) {
  HostileRing ring;
  ASSERT_TRUE(ring.bytes);
  ring.writeGood(1);
  auto reader = FrameRingReader::Open(ring.dupFd(), kSlotCount, ring.writer->capacity());
  ASSERT_TRUE(reader);
  auto view = reader->acquire();
  ASSERT_TRUE(view);
  // A writer that ignores `held` (the bridge is not trusted).
  ring.slot(ring.header().held).seq += 2;
  EXPECT_EQ(reader->release(), FrameRingReader::Release::kTorn);
  // The first release has given the slot up even though the frame was torn, so nothing is left to
  // release.
  EXPECT_EQ(reader->release(), FrameRingReader::Release::kNone);
}

TEST(FrameRingTest, WritesThatDoNotFitAreRefused) {
  auto writer = FrameRingWriter::Create(CapacityFor(64, 64), -1);
  ASSERT_TRUE(writer);
  auto fill = [](uint8_t*, int) {};
  EXPECT_FALSE(writer->write(64, 65, 64, 65, 0, 1, fill));
  EXPECT_FALSE(writer->write(0, 64, 0, 64, 0, 1, fill));
  // 4000 pixels in one row are 16000 bytes and would fit the 16384 of a 64x64 frame, so it is the
  // limit on the width that refuses this one.
  EXPECT_FALSE(writer->write(4000, 1, 4000, 1, 0, 1, fill));
  EXPECT_TRUE(writer->write(64, 64, 64, 64, 0, 1, fill));
  // A frame smaller than the ring is taken; the capacity is an upper bound.
  EXPECT_TRUE(writer->write(32, 32, 64, 64, 0, 2, fill));
  EXPECT_FALSE(FrameRingWriter::Create(0, -1));
  EXPECT_FALSE(FrameRingWriter::Create(kMaxCapacity + 64, -1));
  const int seals = ::fcntl(writer->memfd(), F_GET_SEALS);
  // Exactly the set the reader asks for. There is no F_SEAL_WRITE, since the writer goes on
  // writing frames after sealing.
  EXPECT_EQ(seals, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
}

}  // namespace
}  // namespace framering::test
