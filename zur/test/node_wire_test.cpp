// The node wire format: header codec and frame reassembly from chunks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../src/node_wire.h"
#include "zur/message.h"
#include "zur/node.h"
#include "zur/pool.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes PlatformFrame(uint32_t srcnode, uint32_t dstnode, uint32_t dstid, uint32_t srcid,
                    uint16_t type, uint16_t event, const std::string& content,
                    const std::string& alias, uint16_t tag = 0) {
  CMessage m{};
  m.srcnode = srcnode;
  m.dstnode = dstnode;
  m.dstid = dstid;
  m.srcid = srcid;
  m.type = type;
  m.event = event;
  m.length = static_cast<uint16_t>(content.size());
  m.dstAliasLen = static_cast<uint8_t>(alias.size());
  m.synctag = tag;
  Bytes out(kWireHeadLen);
  ByteCursor c{0, out.data()};
  MsgHeadToWire(&m, &c);
  EXPECT_EQ(c.pos, kWireHeadLen);
  out.insert(out.end(), content.begin(), content.end());
  out.insert(out.end(), alias.begin(), alias.end());
  return out;
}

// Only the 11-byte head of a raw frame announcing len payload bytes.
Bytes RawHead(uint32_t len) {
  Bytes out(kRawHeadLen);
  RawHeadToWire(len, out.data());
  return out;
}

Bytes RawFrame(uint32_t len, uint8_t fill = 'x') {
  Bytes out(kRawHeadLen);
  RawHeadToWire(len, out.data());
  out.insert(out.end(), len, fill);
  return out;
}

// Feeds a byte stream in chunks of at most `chunk` bytes, never more than the
// assembler asks for, as the post daemon does with its socket reads.
struct FeedResult {
  std::vector<CMessage*> msgs;
  bool bad = false;
  std::string why;
  size_t consumed = 0;
};

FeedResult Feed(NodeRx* rx, const Bytes& in, size_t chunk) {
  FeedResult r;
  size_t pos = 0;
  while (pos < in.size()) {
    size_t n = std::min<size_t>({NodeRxWant(rx), chunk, in.size() - pos});
    memcpy(NodeRxDst(rx), in.data() + pos, n);
    pos += n;
    CMessage* done = nullptr;
    const char* why = "";
    RxStep step = NodeRxAdvance(rx, static_cast<uint32_t>(n), &done, &why);
    if (step != RxStep::kMore && step != RxStep::kDone) {
      r.bad = true;
      r.why = why;
      NodeRxReset(rx);
      break;
    }
    if (done != nullptr) r.msgs.push_back(done);
  }
  r.consumed = pos;
  return r;
}

std::string Content(const CMessage* m, uint32_t len) {
  return m->content == nullptr ? std::string() : std::string(reinterpret_cast<char*>(m->content), len);
}

class NodeWire : public ::testing::Test {
 protected:
  void TearDown() override {
    NodeRxReset(&rx_);
    for (CMessage* m : r_.msgs) ZurFreeMem(m);
  }
  NodeRx rx_{};
  FeedResult r_;
};

TEST_F(NodeWire, HeaderIsBigEndianWithFixedOffsets) {
  Bytes f = PlatformFrame(0x01020304, 0x05060708, 0x007A0001, 0x11223344, 3, 0x0109, "ab", "xyz",
                          0xBEEF);
  ASSERT_EQ(f.size(), 39u + 2 + 3);
  const Bytes head(f.begin(), f.begin() + 39);
  const Bytes want = {
      0x01, 0x02, 0x03, 0x04,  // source node
      0x05, 0x06, 0x07, 0x08,  // destination node
      0x00, 0x7A, 0x00, 0x01,  // destination id
      0x11, 0x22, 0x33, 0x44,  // source id
      0x00, 0x03,              // type
      0x01, 0x09,              // event
      0x00, 0x02,              // content length
      0, 0, 0, 0, 0, 0, 0, 0,  // zero
      0x00, 0x00,              // reply length
      0xBE, 0xEF,              // request tag
      0, 0, 0, 0,              // zero
      0x03,                    // alias length
  };
  EXPECT_EQ(head, want);
  EXPECT_EQ(std::string(f.begin() + 39, f.end()), "abxyz");
}

TEST_F(NodeWire, RawHeadCarriesMagicAndLength) {
  Bytes f = RawFrame(0x01020304, 0);
  const Bytes want = {'q', 'u', 'o', 'r', 'v', 'a', 'n', 0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 11), want);
}

struct RoundTripCase {
  const char* name;
  Bytes frame;
  size_t chunk;
  uint16_t type;
  std::string content;  // content, or the raw payload
  std::string alias;
};

TEST_F(NodeWire, DecodesWholeAndChunkedFrames) {
  const std::string big(70000 - 70000 % 7, 'r');
  const RoundTripCase cases[] = {
      {"platform at once", PlatformFrame(5, 2, 0x00640001, 0x00650002, 0, 300, "hello", ""), 4096,
       0, "hello", ""},
      {"platform byte by byte", PlatformFrame(5, 2, 0x00640001, 0x00650002, 0, 300, "hello", "al"),
       1, 0, "hello", "al"},
      {"platform in 7-byte reads", PlatformFrame(0, 1, 0x00640001, 0, 1, 301, "0123456789", ""), 7,
       1, "0123456789", ""},
      {"no content no alias", PlatformFrame(0, 1, 0x00640001, 0, 0, 302, "", ""), 4096, 0, "", ""},
      {"alias only, byte by byte", PlatformFrame(0, 1, 0x0064FFFB, 0, 0, 303, "", "alias"), 1, 0, "",
       "alias"},
      {"largest content", PlatformFrame(0, 1, 0x00640001, 0, 0, 304, std::string(65535, 'c'), ""),
       1000, 0, std::string(65535, 'c'), ""},
      {"raw empty", RawFrame(0), 4096, ZUR_MSGTYPE_RAW, "", ""},
      {"raw byte by byte", RawFrame(5, 'p'), 1, ZUR_MSGTYPE_RAW, "ppppp", ""},
      {"raw above u16", RawFrame(static_cast<uint32_t>(big.size()), 'r'), 65536, ZUR_MSGTYPE_RAW,
       big, ""},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    NodeRx rx{};
    FeedResult r = Feed(&rx, c.frame, c.chunk);
    ASSERT_FALSE(r.bad) << r.why;
    ASSERT_EQ(r.msgs.size(), 1u);
    CMessage* m = r.msgs[0];
    EXPECT_EQ(m->type, c.type);
    EXPECT_FALSE(NodeRxBusy(&rx));
    if (c.type == ZUR_MSGTYPE_RAW) {
      EXPECT_EQ(m->srcnode, c.content.size());  // the frame length
      EXPECT_EQ(Content(m, m->srcnode), c.content);
    } else {
      EXPECT_EQ(m->length, c.content.size());
      EXPECT_EQ(Content(m, m->length), c.content);
      EXPECT_EQ(m->dstAliasLen, c.alias.size());
      if (c.alias.empty()) {
        EXPECT_EQ(m->dstAlias, nullptr);
      } else {
        ASSERT_NE(m->dstAlias, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(m->dstAlias), m->dstAliasLen), c.alias);
      }
    }
    ZurFreeMem(m);
  }
}

TEST_F(NodeWire, KeepsHeaderFieldsAsSent) {
  r_ = Feed(&rx_, PlatformFrame(5, 9, 0x00640003, 0x00650004, 3, 777, "x", "", 42), 3);
  ASSERT_EQ(r_.msgs.size(), 1u);
  const CMessage* m = r_.msgs[0];
  EXPECT_EQ(m->srcnode, 5u);  // the post daemon puts its own node id here
  EXPECT_EQ(m->dstnode, 9u);
  EXPECT_EQ(m->dstid, 0x00640003u);
  EXPECT_EQ(m->srcid, 0x00650004u);
  EXPECT_EQ(m->type, 3);
  EXPECT_EQ(m->event, 777);
  EXPECT_EQ(m->synctag, 42);
}

TEST_F(NodeWire, SplitsBackToBackFramesOfBothKinds) {
  Bytes stream = PlatformFrame(0, 1, 0x00640001, 0, 0, 1, "first", "");
  Bytes raw = RawFrame(3, 'r');
  Bytes last = PlatformFrame(0, 1, 0x00640001, 0, 0, 3, "", "");
  stream.insert(stream.end(), raw.begin(), raw.end());
  stream.insert(stream.end(), last.begin(), last.end());
  for (size_t chunk : {size_t{1}, size_t{5}, size_t{64}}) {
    SCOPED_TRACE(chunk);
    NodeRx rx{};
    FeedResult r = Feed(&rx, stream, chunk);
    ASSERT_FALSE(r.bad);
    ASSERT_EQ(r.msgs.size(), 3u);
    EXPECT_EQ(r.msgs[0]->event, 1);
    EXPECT_EQ(r.msgs[1]->type, ZUR_MSGTYPE_RAW);
    EXPECT_EQ(Content(r.msgs[1], 3), "rrr");
    EXPECT_EQ(r.msgs[2]->event, 3);
    for (CMessage* m : r.msgs) ZurFreeMem(m);
  }
}

TEST_F(NodeWire, TruncatedFrameStaysOpenUntilReset) {
  Bytes f = PlatformFrame(0, 1, 0x00640001, 0, 0, 1, "content", "");
  for (size_t cut : {size_t{1}, size_t{10}, size_t{11}, size_t{38}, size_t{39}, f.size() - 1}) {
    SCOPED_TRACE(cut);
    NodeRx rx{};
    FeedResult r = Feed(&rx, Bytes(f.begin(), f.begin() + static_cast<long>(cut)), 1);
    EXPECT_FALSE(r.bad);
    EXPECT_TRUE(r.msgs.empty());
    EXPECT_TRUE(NodeRxBusy(&rx));
    EXPECT_EQ(NodeRxWant(&rx) + cut, cut < 11 ? 11 : (cut < 39 ? 39 : f.size()));
    NodeRxReset(&rx);
    EXPECT_FALSE(NodeRxBusy(&rx));
  }
}

TEST_F(NodeWire, RefusesBadFrames) {
  struct BadCase {
    const char* name;
    Bytes frame;
    size_t consumed;  // where the assembler gives up
  };
  const BadCase cases[] = {
      {"raw length above the limit", RawHead(ZUR_RAW_FRAME_MAX + 1), 11},
      {"raw length 0xFFFFFFFF", RawHead(0xFFFFFFFFu), 11},
      {"platform frame of type 6", PlatformFrame(0, 1, 0x00640001, 0, ZUR_MSGTYPE_RAW, 1, "ab", ""),
       39},
      {"platform frame of type 200", PlatformFrame(0, 1, 0x00640001, 0, 200, 1, "", ""), 39},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t chunk : {size_t{1}, size_t{4096}}) {
      NodeRx rx{};
      FeedResult r = Feed(&rx, c.frame, chunk);
      EXPECT_TRUE(r.bad);
      EXPECT_FALSE(r.why.empty());
      EXPECT_EQ(r.consumed, c.consumed);
      EXPECT_TRUE(r.msgs.empty());
      EXPECT_FALSE(NodeRxBusy(&rx));
    }
  }
}

TEST_F(NodeWire, BodyBlockGrowsWithTheBytesThatCame) {
  // A header alone announcing a large body holds one small block; the block
  // then keeps within twice what came, and the whole frame arrives intact.
  struct Case {
    const char* name;
    Bytes frame;
    uint32_t head;
  };
  const Case cases[] = {
      {"raw frame of the largest size", RawFrame(ZUR_RAW_FRAME_MAX, 'g'), kRawHeadLen},
      {"platform frame of the largest content",
       PlatformFrame(0, 1, 0x00640001, 0, 0, 1, std::string(65535, 'g'), "al"), kWireHeadLen},
  };
  const uint64_t base = NodeRxHeld();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeRx rx{};
    size_t pos = 0;
    CMessage* done = nullptr;
    while (done == nullptr && pos < c.frame.size()) {
      const size_t n = std::min<size_t>({NodeRxWant(&rx), 3000, c.frame.size() - pos});
      memcpy(NodeRxDst(&rx), c.frame.data() + pos, n);
      pos += n;
      const char* why = "";
      ASSERT_EQ(NodeRxAdvance(&rx, static_cast<uint32_t>(n), &done, &why) == RxStep::kBadFrame,
                false);
      if (done != nullptr || pos < c.head) continue;
      const uint64_t body = pos - c.head;
      ASSERT_GE(rx.dwCap, body);
      ASSERT_LE(rx.dwCap, std::max<uint64_t>(kRxFirstBlock, 2 * (body + sizeof(CMessage))))
          << "after " << pos << " bytes";
      ASSERT_EQ(NodeRxHeld(), base + rx.dwCap);
    }
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(NodeRxHeld(), base);  // the finished frame left the budget
    const uint32_t len = done->type == ZUR_MSGTYPE_RAW ? done->srcnode : done->length;
    EXPECT_EQ(len + c.head + done->dstAliasLen, c.frame.size());
    EXPECT_EQ(done->content[0], 'g');
    EXPECT_EQ(done->content[len - 1], 'g');
    if (done->dstAliasLen != 0) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(done->dstAlias), 2), "al");
    }
    ZurFreeMem(done);
  }
}

TEST_F(NodeWire, PendingBudgetRefusesTheFrameThatWouldExceedIt) {
  const uint64_t saved = NodeRxBudget();
  const uint64_t base = NodeRxHeld();
  NodeRxSetBudget(base + 100000);
  Bytes part = RawHead(1u << 20);
  part.insert(part.end(), 40000, 'p');
  NodeRx first{};
  FeedResult a = Feed(&first, part, 4096);
  EXPECT_FALSE(a.bad);
  EXPECT_TRUE(NodeRxBusy(&first));
  const uint64_t heldByFirst = NodeRxHeld() - base;
  EXPECT_GE(heldByFirst, 40000u);
  // The second frame gets as far as the budget lets it.
  NodeRx second{};
  FeedResult b = Feed(&second, part, 4096);
  EXPECT_TRUE(b.bad);
  EXPECT_LT(b.consumed, part.size());
  EXPECT_FALSE(NodeRxBusy(&second));
  EXPECT_EQ(NodeRxHeld() - base, heldByFirst);  // what the refused frame held is given back
  NodeRxReset(&first);
  EXPECT_EQ(NodeRxHeld(), base);
  NodeRxSetBudget(saved);
}

TEST_F(NodeWire, RawFrameAtTheLimitIsAccepted) {
  Bytes f = RawFrame(ZUR_RAW_FRAME_MAX, 'z');
  r_ = Feed(&rx_, f, 1 << 20);
  ASSERT_FALSE(r_.bad);
  ASSERT_EQ(r_.msgs.size(), 1u);
  EXPECT_EQ(r_.msgs[0]->srcnode, ZUR_RAW_FRAME_MAX);
  EXPECT_EQ(r_.msgs[0]->content[ZUR_RAW_FRAME_MAX - 1], 'z');
}

}  // namespace
