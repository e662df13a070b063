// The relay's converters of the contact list, the file transfers, the custom
// configuration, the meeting notices and the plain notices: notifications
// injected as the XMPP client raises them (payloads laid out as the client
// writes them), the bus messages checked field by field. The file-share
// steps are im's own: they reach im's instance (captured here by a fake in
// im's place) and never the bus subscribers.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "im_relay.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "mtpbtest/records.h"

namespace relay_other_test {

using mtbustest::BusHarness;
using mtbustest::FakePeer;

// Passed to the relay as the client handle and looked for again in the body of the posted
// messages. It already fits 32 bits, so here it must come out unchanged.
constexpr uint32_t kApp = 0x5A17C0DEu;
// Wider than 32 bits on purpose of the checks: a converter that cut it would give 0x56789ABC and
// fail each U64(kSession) comparison. The one message that does carry the short form is checked
// with an explicit cast.
constexpr uint64_t kSession = 0x0000123456789ABCull;

// A payload built field after field, end to end, as the client writes it.
class Payload {
 public:
  // Appends the object's raw bytes, with no padding between one field and the next. T must be
  // trivially copyable, and a literal needs its exact width: uint32_t{7} adds 4 bytes and
  // uint64_t{7} adds 8, which shifts the fields that follow.
  template <class T>
  Payload& Put(const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    bytes_.insert(bytes_.end(), p, p + sizeof(T));
    return *this;
  }
  // A text field of `width` bytes, zero-filled.
  Payload& Text(const std::string& text, size_t width) {
    // A text longer than the width is cut, and one that fills the width leaves no terminator, so
    // "abc" in a width of 3 is three bytes with no zero after them.
    std::vector<uint8_t> field(width, 0);
    std::memcpy(field.data(), text.data(), std::min(text.size(), width));
    bytes_.insert(bytes_.end(), field.begin(), field.end());
    return *this;
  }
  // A trailing text with its terminator.
  Payload& CText(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
    return *this;
  }
  Payload& Zeros(size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  // The pointer holds until the next append, which may move the vector's storage.
  const void* Data() const { return bytes_.data(); }
  uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};

// Each part takes at most 63 characters. The record starts zeroed and strncpy is stopped before
// the last byte of a 64-byte part, so the text stays terminated even at full length.
TJidRecord Jid(const std::string& node, const std::string& domain, const std::string& resource = "") {
  TJidRecord j{};
  std::strncpy(j.node, node.c_str(), 63);
  std::strncpy(j.domain, domain.c_str(), 63);
  std::strncpy(j.resource, resource.c_str(), 63);
  return j;
}

// A manifest of one entry. The size is taken as 64 bits so that a test can go beyond what the
// posted offer can hold; the width and height are filled in but have no counterpart in OfferInfo.
TFileShareManifest Manifest(uint32_t kind, const std::string& name, uint64_t size) {
  TFileShareManifest m{};
  m.entry.dwKind = kind;
  std::strncpy(m.entry.szName, name.c_str(), sizeof m.entry.szName - 1);
  m.entry.dwSize = size;
  m.entry.dwWidth = 640;
  m.entry.dwHeight = 480;
  m.dwCount = 1;
  return m;
}

// ON_FILE_OFFER: session, peer, manifest, sender flag (508 bytes).
Payload Offer(const TJidRecord& peer, const TFileShareManifest& m, uint32_t sender) {
  // The converter finds fields by position, so this order is part of the test. The sizes add up as
  // 8 for the session, 496 for peer and manifest together and 4 for the flag, which gives the 508
  // bytes.
  Payload p;
  p.Put(kSession).Put(peer).Put(m).Put(sender);
  return p;
}

using mtpbtest::U32;
using mtpbtest::U64;
using mtpbtest::Bool;
using mtpbtest::Str;

// Builds the offer a test expects to see on the bus. The size is 32 bits here while Manifest takes
// 64, so a caller has to decide first that the value fits and then cast it.
mt::TImFileShareOfferInfo OfferInfo(const std::string& peer, uint32_t type, const std::string& name, uint32_t size,
                                    bool sender) {
  mt::TImFileShareOfferInfo o;
  o.set_peerno(peer);
  o.set_filetype(type);
  o.set_filename(name);
  o.set_filesize(size);
  o.set_sender(sender);
  return o;
}

// The name goes into the first bytes of abyInfo, from which the converters take the markname. With
// the zeroed start, a short name ends at its first zero byte. The record takes 280 bytes, the 288
// of a move payload less its leading 8-byte group.
TDmsMember Member(const std::string& jid, uint64_t id, uint64_t group, const std::string& name, uint32_t type) {
  TDmsMember m{};
  std::strncpy(m.szJid, jid.c_str(), 63);
  m.dwSerial = id;
  m.dwGroupId = group;
  std::strncpy(reinterpret_cast<char*>(m.abyInfo), name.c_str(), 67);
  m.dwType = type;
  return m;
}

// The expected counterpart of Member. The two numbers are passed as decimal text because the
// message carries them so: serial 31 in the record is "31" here.
mt::TImMemberInfo MemberInfo(const std::string& id, const std::string& group, const std::string& jid,
                             const std::string& name, mt::EmMtMemberType type) {
  mt::TImMemberInfo i;
  i.set_membersn(id);
  i.set_groupsn(group);
  i.set_memberno(jid);
  i.set_markname(name);
  i.set_membertype(type);
  return i;
}

// The platform's notice as the client hands it over: type, 16 values, the
// count, 16 keys.
Payload Notice(const std::string& type, const std::vector<std::pair<std::string, std::string>>& pairs,
               int count = -1) {
  // Pairs are given as key and value, but the values are laid down first and the keys last, with
  // the count between them. The whole is 64 + 16 * 64 + 8 + 16 * 64 = 2120 bytes, and slots
  // without a pair are zero.
  Payload p;
  p.Text(type, 64);
  for (size_t i = 0; i < 16; ++i) p.Text(i < pairs.size() ? pairs[i].second : "", 64);
  // A negative count stands for the number of pairs given. A test may pass its own to make it
  // disagree with the filled slots, as 1 with two pairs. The field is 64 bits wide.
  p.Put(static_cast<uint64_t>(count < 0 ? pairs.size() : static_cast<size_t>(count)));
  for (size_t i = 0; i < 16; ++i) p.Text(i < pairs.size() ? pairs[i].first : "", 64);
  return p;
}

// SetUp subscribes the fake service to each of these, and TearDown then fails on a message of
// these names that no test expected. The name of a new converter has to be added here, or its
// messages would not reach the fake.
const char* const kBusNames[] = {
    ev::Ev_MT_ImGroupAdd_Ntf,          ev::Ev_MT_ImGroupDel_Ntf,
    ev::Ev_MT_ImGroupModify_Ntf,       ev::Ev_MT_ImMemberAdd_Ntf,
    ev::Ev_MT_ImMemberDel_Ntf,         ev::Ev_MT_ImMemberModify_Ntf,
    ev::Ev_MT_ImMemberMove_Ntf,        ev::Ev_MT_RestMeeting_Ntf,
    ev::Ev_MT_ImMembersDataReady_Ntf,  ev::Ev_MT_ImNotifySecurity_Ntf,
    ev::Ev_MT_ImNotifyOfflineMsgOverflow_Ntf, ev::Ev_MT_ImConfigDataReady_Ntf,
    ev::Ev_MT_ImConfigItemChange_Ntf,  ev::Ev_MT_ImP2POfflineFileOpen_Ntf,
    // im's own names: subscribed here to show that they never come this way
    ev::Ev_MT_ImHandleFileShare_Ntf,   ev::Ev_MT_ImHandleOfflineFileShare_Ntf,
    ev::Ev_MT_Inner_ImNotifyOfflineFileMsgOverflow_Ntf,
};

// Calls the relay's entry for roster and files directly and watches both places a result can go:
// self_ stands where im's instance is, ui_ is a bus subscriber. A test expects its messages on one
// of them, and TearDown checks that neither holds more, so a message sent to the wrong side fails
// twice.
class RelayOtherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kBusNames) ui_.Subscribe({name});
    // The subscriptions have to be in place before the first notification, otherwise an early
    // message would find no subscriber.
    ASSERT_TRUE(bus_.RunUntilIdle());
  }
  void TearDown() override {
    // Drains the bus first, so that a message still on its way is seen by the two checks below
    // instead of being lost with the fixture.
    bus_.RunUntilIdle();
    ui_.ExpectNothingElse();
    self_.ExpectNothingElse();
  }
  void Relay(uint32_t id, const Payload& p) { Relay(id, p.Data(), p.Size()); }
  // The raw form serves payloads a Payload cannot express: a null pointer, or a length that
  // differs from the buffer's.
  void Relay(uint32_t id, const void* data, uint32_t len) {
    ImRelayRosterAndFiles(id, kApp, data, len);
    // An ASSERT in a helper leaves the helper and not the test, so the test body goes on after a
    // failure here.
    ASSERT_TRUE(bus_.RunUntilIdle());
  }
  // A file-share step that reached im's own instance from im's instance.
  mtbustest::Expectation Step(const char* name, uint32_t step) {
    // File-share messages begin with the step number and then the handle. The callers below use 0
    // for an offer, 1 for a start, 2 for completion, 3 for cancel, 4 for failure and 5 for
    // progress. The expectation is returned so that the caller can chain the bodies that follow.
    mtbustest::Expectation e = self_.Expect(name);
    e.From(kImInsId).With(U32(step)).With(U32(kApp));
    return e;
  }

  // Has to stay declared before the two fakes: their initialisers call bus_.Fake, and members are
  // built in the order of declaration and destroyed in reverse.
  BusHarness bus_;
  FakePeer self_ = bus_.Fake("im", kImAppId);  // in im's place: instance 0x7B0001
  FakePeer ui_ = bus_.Fake("mtservice");
};

// ---------------------------------------------------------------- file shares

TEST_F(RelayOtherTest, OfferCarriesTheFileTypeOfItsKindAndTheBarePeer) {
  // Kind and file type are numbered differently: 2 becomes 0, 0 becomes 1 and 1 becomes 2. The
  // unknown kind 7 ends up with the same type as kind 1.
  struct Case {
    uint32_t kind;
    uint32_t filetype;
  } const cases[] = {{2, 0}, {0, 1}, {1, 2}, {7, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Relay(ON_FILE_OFFER, Offer(Jid("bob", "localhost", "lk"), Manifest(c.kind, "report.pdf", 0x123), 1));
    // Four bodies: step, handle, session and offer. The peer went in with the resource "lk", and
    // the expected address has none.
    Step(ev::Ev_MT_ImHandleFileShare_Ntf, 0)
        .With(U64(kSession))
        .With(OfferInfo("bob@localhost", c.filetype, "report.pdf", 0x123, true))
        .WithBodyCount(4);
  }
}

// The offer record holds 32 bits of size: the largest such size goes on
// whole; one beyond (2^32 + 1000 read as 1000 once) or an unknown one is
// refused and goes nowhere, nor does an offline file's opening.
TEST_F(RelayOtherTest, ASizeBeyondThirtyTwoBitsIsRefusedNotWrapped) {
  // The first size is the largest that fits. The second has 1000 in its low 32 bits, so a plain
  // cast would make a huge file look like a tiny one. The third has all 64 bits set.
  struct Case {
    uint64_t size;
    bool passed;
  } const cases[] = {{0xFFFFFFFFull, true}, {(1ull << 32) + 1000, false}, {~0ull, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Both directions are tried, since the refusal must not depend on the sender flag.
    for (uint32_t sender : {0u, 1u}) {
      Relay(ON_FILE_OFFER, Offer(Jid("bob", "localhost", "lk"), Manifest(1, "huge.png", c.size), sender));
      // A refused size gets no expectation; the checks at the end of the pass prove that nothing
      // was posted for it.
      if (c.passed) {
        Step(ev::Ev_MT_ImHandleFileShare_Ntf, 0)
            .With(U64(kSession))
            .With(OfferInfo("bob@localhost", 2, "huge.png", static_cast<uint32_t>(c.size), sender != 0));
      }
    }
    Payload open;
    // This payload has neither session nor sender flag: it starts with the peer. The opening goes
    // to the bus, hence ui_ below and not Step.
    open.Put(Jid("carol", "localhost", "")).Put(Manifest(1, "huge.png", c.size));
    Relay(ON_P2P_OFFLINE_FILE_OPEN, open);
    if (c.passed) {
      ui_.Expect(ev::Ev_MT_ImP2POfflineFileOpen_Ntf)
          .With(U32(kApp))
          .With(OfferInfo("carol@localhost", 2, "huge.png", static_cast<uint32_t>(c.size), false));
    }
    // Checked inside the loop as well as in TearDown, so that a stray message is reported under
    // the size that caused it.
    ASSERT_TRUE(bus_.RunUntilIdle());
    ui_.ExpectNothingElse();
    self_.ExpectNothingElse();
  }
}

TEST_F(RelayOtherTest, OfferOfAPeerWithALongAddressKeepsItWhole) {
  // 63 + 1 + 63 characters: the former cut to 62 addressed someone else.
  const std::string node(63, 'n');
  // 53 characters and the 10 of ".localhost" make 63, the most Jid copies into one part. With the
  // node and the @ the address is 127 characters long.
  const std::string domain = std::string(53, 'd') + ".localhost";
  Relay(ON_FILE_OFFER, Offer(Jid(node, domain, "np"), Manifest(0, "a.txt", 5), 0));
  Step(ev::Ev_MT_ImHandleFileShare_Ntf, 0).With(U64(kSession)).With(OfferInfo(node + "@" + domain, 1, "a.txt", 5, false));
}

TEST_F(RelayOtherTest, TruncatedOfferReadsNothingAfterTheManifestThatDidNotFit) {
  // The manifest is cut after its first 8 bytes (kind 1, then the name): the
  // sender flag must not be read from the manifest's kind.
  const TFileShareManifest m = Manifest(1, "photo.png", 9);
  Payload p;
  p.Put(kSession).Put(Jid("bob", "localhost", "lk"));
  const auto* raw = reinterpret_cast<const uint8_t*>(&m);
  for (size_t i = 0; i < 8; ++i) p.Put(raw[i]);
  Relay(ON_FILE_OFFER, p);
  // Type 1 is what kind 0 maps to, so the manifest was read as zeros and not in part: its real
  // kind 1 would give type 2. The sender is false although the bytes at the point of the cut hold
  // a 1.
  Step(ev::Ev_MT_ImHandleFileShare_Ntf, 0)
      .With(U64(kSession))
      .With(OfferInfo("bob@localhost", 1, "", 0, false))
      .WithBodyCount(4);
}

TEST_F(RelayOtherTest, TransferStartCarriesTheSessionOrZero) {
  Payload full;
  full.Put(kSession);
  Relay(ON_FILE_TRANSFER, full);
  Step(ev::Ev_MT_ImHandleFileShare_Ntf, 1).With(U64(kSession)).WithBodyCount(3);
  Payload shorter;
  // Four bytes are too few for the 8-byte session. The expected session is 0 and not 7, so a field
  // that does not fit is dropped whole. The missing payload after it gives the same result.
  shorter.Put(uint32_t{7});
  Relay(ON_FILE_TRANSFER, shorter);
  Step(ev::Ev_MT_ImHandleFileShare_Ntf, 1).With(U64(0));
  Relay(ON_FILE_TRANSFER, nullptr, 0);
  Step(ev::Ev_MT_ImHandleFileShare_Ntf, 1).With(U64(0));
}

TEST_F(RelayOtherTest, CompletionCarriesThePathCutTo1024Bytes) {
  struct Case {
    std::string path;
    // The long path has 1 + 1999 = 2000 characters, of which 1 + 1023 = 1024 must arrive. The
    // empty path is a lone terminator in the payload.
    std::string carried;
  } const cases[] = {
      {"/home/u/Downloads/report.pdf", "/home/u/Downloads/report.pdf"},
      {"/" + std::string(1999, 'p'), "/" + std::string(1023, 'p')},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.size());
    Payload p;
    p.Put(kSession).CText(c.path);
    Relay(ON_FILE_COMPLETE, p);
    Step(ev::Ev_MT_ImHandleFileShare_Ntf, 2).With(U64(kSession)).With(Str(c.carried));
  }
  // The sender's completion: the session and one reserved byte.
  Payload sender;
  // The reserved byte is zero and stands where the path would begin, so it reads as an empty path.
  sender.Put(kSession).Zeros(1);
  Relay(ON_FILE_COMPLETE, sender);
  Step(ev::Ev_MT_ImHandleFileShare_Ntf, 2).With(U64(kSession)).With(Str(""));
}

TEST_F(RelayOtherTest, CancelCarriesWhetherItWasLocal) {
  // The value 5 shows that a nonzero number other than 1 also counts as local.
  for (uint32_t local : {0u, 1u, 5u}) {
    Payload p;  // as the client's end notice: session and a 32-bit value
    p.Put(kSession).Put(local);
    Relay(ON_FILE_CANCEL, p);
    Step(ev::Ev_MT_ImHandleFileShare_Ntf, 3).With(U64(kSession)).With(Bool(local != 0));
  }
}

TEST_F(RelayOtherTest, FailureCodesAreMapped) {
  struct Case {
    uint32_t client;
    // Not a plain offset: 1 to 3 gain 1010, while 4 becomes 1016 and 5 becomes 1015. Codes outside
    // the table, here 9 and 0, go on unchanged.
    uint32_t carried;
  } const cases[] = {{1, 1011}, {2, 1012}, {3, 1013}, {4, 1016}, {5, 1015}, {9, 9}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client);
    Payload p;
    p.Put(kSession).Put(c.client);
    Relay(ON_FILE_FAILURE, p);
    Step(ev::Ev_MT_ImHandleFileShare_Ntf, 4).With(U64(kSession)).With(U32(c.carried));
  }
  // The friend-gone failure: session, reason 2 and four reserved bytes.
  Payload gone;
  // The reserved bytes after the reason must not change the result: reason 2 gives 1012, as in the
  // table above.
  gone.Put(kSession).Put(uint32_t{2}).Zeros(4);
  Relay(ON_FILE_FAILURE, gone);
  Step(ev::Ev_MT_ImHandleFileShare_Ntf, 4).With(U64(kSession)).With(U32(1012));
}

TEST_F(RelayOtherTest, ProgressCarriesLow32BitsAndTheEntryName) {
  auto progress = [](uint32_t percent, uint32_t size, uint32_t rate, const std::string& name) {
    mt::TImFileShareProgress p;
    p.set_percent(percent);
    p.set_transfersize(size);
    p.set_trasferrate(rate);
    p.set_curfilename(name);
    return p;
  };
  Payload named;  // handle, percent, bytes, rate, the entry with its terminator
  // The byte count 0x100000010 needs 33 bits; its low 32 bits are 0x10, which is what the message
  // carries.
  named.Put(kSession).Put(uint32_t{42}).Put(uint64_t{0x100000010ull}).Put(uint64_t{2048}).CText("photos/a.jpg");
  Relay(ON_FILE_PROGRESS, named);
  Step(ev::Ev_MT_ImHandleFileShare_Ntf, 5).With(U64(kSession)).With(progress(42, 0x10, 2048, "photos/a.jpg"));

  Payload bare;  // 28 bytes: no entry name
  bare.Put(kSession).Put(uint32_t{7}).Put(uint64_t{100}).Put(uint64_t{9});
  // 8 + 4 + 8 + 8 bytes, so the payload ends exactly where the name would start. The numbers must
  // still be read and the name left empty.
  ASSERT_EQ(bare.Size(), 28u);
  Relay(ON_FILE_PROGRESS, bare);
  Step(ev::Ev_MT_ImHandleFileShare_Ntf, 5).With(U64(kSession)).With(progress(7, 100, 9, ""));

  Payload longName;
  // A name of 400 characters arrives cut to 255.
  longName.Put(kSession).Put(uint32_t{1}).Put(uint64_t{1}).Put(uint64_t{1}).CText(std::string(400, 'x'));
  Relay(ON_FILE_PROGRESS, longName);
  Step(ev::Ev_MT_ImHandleFileShare_Ntf, 5).With(U64(kSession)).With(progress(1, 1, 1, std::string(255, 'x')));
}

TEST_F(RelayOtherTest, OfflineFileOpenedGoesToTheBusAsAReceivedOffer) {
  Payload p;
  p.Put(Jid("carol", "localhost", "wb")).Put(Manifest(2, "album", 77));
  // Peer and manifest alone, 12 bytes less than an offer, which also has a session and a flag.
  ASSERT_EQ(p.Size(), 496u);
  Relay(ON_P2P_OFFLINE_FILE_OPEN, p);
  // Kind 2 becomes type 0, as for an offer. The payload says nothing about the sender, and the
  // message reports the file as received.
  ui_.Expect(ev::Ev_MT_ImP2POfflineFileOpen_Ntf).With(U32(kApp)).With(OfferInfo("carol@localhost", 0, "album", 77, false));
}

TEST_F(RelayOtherTest, OfflineCompletionIsAStep2UnderItsOwnName) {
  Payload p;
  p.Put(kSession).CText("/tmp/in/notes.txt");
  Relay(ON_P2P_OFFLINE_FILE_CLOSE, p);
  // The bodies are laid out as for a normal completion: step 2, handle, session, path. The message
  // name alone tells the two apart.
  Step(ev::Ev_MT_ImHandleOfflineFileShare_Ntf, 2).With(U64(kSession)).With(Str("/tmp/in/notes.txt")).WithBodyCount(4);
}

TEST_F(RelayOtherTest, OfflineFileOverflowCarriesTheFullJidTheTextAndTheSession) {
  Payload p;
  p.Put(kSession).Put(Jid("dave", "localhost", "np")).CText("file list full");
  Relay(ON_OFFLINE_FILE_MSG_OVERFLOW, p);
  // Not checked with Step, because this message begins with the handle and has no step number. The
  // address keeps its resource here, unlike the peer of an offer, and the session is cut to its
  // low half, 0x56789ABC.
  self_.Expect(ev::Ev_MT_Inner_ImNotifyOfflineFileMsgOverflow_Ntf)
      .From(kImInsId)
      .With(U32(kApp))
      .With(Str("dave@localhost/np"))
      .With(Str("file list full"))
      .With(U32(static_cast<uint32_t>(kSession)));
}

// ---------------------------------------------------------------- roster

TEST_F(RelayOtherTest, GroupsAddedAndChangedCarryTheirNumbersAsText) {
  TDmsGroup g{};
  g.dwGroupId = 12;
  g.dwParentId = 0;
  std::strncpy(g.szName, "Friends", sizeof g.szName - 1);
  mt::TImGroupInfo info;
  info.set_groupsn("12");
  info.set_groupname("Friends");
  info.set_parentgroupsn("0");
  Relay(ON_GROUP_ADDED, &g, sizeof g);
  ui_.Expect(ev::Ev_MT_ImGroupAdd_Ntf).With(U32(kApp)).With(info).WithBodyCount(2);
  // Above 2147483647, so a number printed as signed 32 bits would come out negative. The name
  // stays "Friends" from the first half of the test.
  g.dwGroupId = 4000000000ull;
  g.dwParentId = 3;
  info.set_groupsn("4000000000");
  info.set_parentgroupsn("3");
  Relay(ON_GROUP_MODIFIED, &g, sizeof g);
  ui_.Expect(ev::Ev_MT_ImGroupModify_Ntf).With(U32(kApp)).With(info);
}

TEST_F(RelayOtherTest, GroupDeletedCarriesItsNumberAndFlag) {
  Payload p;
  // Two 32-bit fields: the group number, expected as text, and a flag whose 0 is expected as
  // false.
  p.Put(uint32_t{77}).Put(uint32_t{0});
  Relay(ON_GROUP_DELETED, p);
  mt::TImSn sn;
  sn.set_sn("77");
  ui_.Expect(ev::Ev_MT_ImGroupDel_Ntf).With(U32(kApp)).With(sn).With(Bool(false));
}

TEST_F(RelayOtherTest, MembersAddedAndChangedMapTheirType) {
  struct Case {
    uint32_t id;
    const char* name;
    uint32_t type;
    // Types 0, 1 and 2 have a value of their own; 5 stands for the rest and becomes
    // em_member_invalid. The message is still posted for it.
    mt::EmMtMemberType carried;
  } const cases[] = {
      {ON_MEMBER_ADDED, ev::Ev_MT_ImMemberAdd_Ntf, 0, mt::em_member_im_id},
      {ON_MEMBER_MODIFIED, ev::Ev_MT_ImMemberModify_Ntf, 1, mt::em_member_telephone},
      {ON_MEMBER_ADDED, ev::Ev_MT_ImMemberAdd_Ntf, 2, mt::em_member_fxo},
      {ON_MEMBER_ADDED, ev::Ev_MT_ImMemberAdd_Ntf, 5, mt::em_member_invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const TDmsMember m = Member("erin@localhost", 31, 12, "Erin", c.type);
    Relay(c.id, &m, sizeof m);
    ui_.Expect(c.name).With(U32(kApp)).With(MemberInfo("31", "12", "erin@localhost", "Erin", c.carried));
  }
}

TEST_F(RelayOtherTest, EmptyRosterPayloadsPrintTheGuardLineAndPostZeros) {
  const char* guard = "SAFE_MEMCPY Invalid Param(";
  ::testing::internal::CaptureStdout();
  // The guard line goes to standard output, so the call runs between the start and end of a
  // capture. One capture must end before the next is started.
  Relay(ON_MEMBER_ADDED, nullptr, 0);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(guard), std::string::npos) << out;
  // The converter goes on after the guard line with a zeroed record: the numbers become "0" and
  // type 0 gives em_member_im_id.
  ui_.Expect(ev::Ev_MT_ImMemberAdd_Ntf).With(U32(kApp)).With(MemberInfo("0", "0", "", "", mt::em_member_im_id));

  const uint8_t one = 1;
  ::testing::internal::CaptureStdout();
  // The other way to be empty: a valid pointer with length 0. It must behave like the null pointer
  // above.
  Relay(ON_GROUP_ADDED, &one, 0);
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(guard), std::string::npos) << out;
  mt::TImGroupInfo zero;
  zero.set_groupsn("0");
  zero.set_groupname("");
  zero.set_parentgroupsn("0");
  ui_.Expect(ev::Ev_MT_ImGroupAdd_Ntf).With(U32(kApp)).With(zero);
}

TEST_F(RelayOtherTest, MemberDeletedTakesAtMostFourBytes) {
  struct Case {
    // The bytes are the low end of a little-endian number. 0x34 0x12 is 0x1234 = 4660, with the
    // missing high bytes as zero. In the six-byte case the two 0xFF bytes lie past the fourth and
    // are ignored, which leaves 1.
    std::vector<uint8_t> bytes;
    const char* sn;
  } const cases[] = {
      {{0x34, 0x12}, "4660"},
      {{0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF}, "1"},
      {{0x15, 0x00, 0x00, 0x00}, "21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sn);
    Relay(ON_MEMBER_DELETED, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    mt::TImSn sn;
    sn.set_sn(c.sn);
    ui_.Expect(ev::Ev_MT_ImMemberDel_Ntf).With(U32(kApp)).With(sn);
  }
}

TEST_F(RelayOtherTest, MemberMovedCarriesBothGroups) {
  Payload p;
  // The first 8 bytes are the group the member left, 5; the new group, 9, comes from the member
  // record itself.
  p.Put(uint64_t{5}).Put(Member("fay@localhost", 40, 9, "Fay", 0));
  ASSERT_EQ(p.Size(), 288u);
  Relay(ON_MEMBER_MOVED, p);
  mt::TImMoveMember move;
  move.set_membersn("40");
  move.set_oldgroupsn("5");
  move.set_newgroupsn("9");
  ui_.Expect(ev::Ev_MT_ImMemberMove_Ntf).With(U32(kApp)).With(move);
  // Without the whole member record only the previous group is known.
  Payload cut;
  // 108 bytes in place of 288. The leading group is whole and still read, so the expected message
  // keeps old group 5 while the two numbers from the record become "0".
  cut.Put(uint64_t{5}).Zeros(100);
  Relay(ON_MEMBER_MOVED, cut);
  move.set_membersn("0");
  move.set_newgroupsn("0");
  ui_.Expect(ev::Ev_MT_ImMemberMove_Ntf).With(U32(kApp)).With(move);
}

// ---------------------------------------------------------------- meeting notices

TEST_F(RelayOtherTest, MeetingNoticeBecomesARestMeetingNotice) {
  auto notify = [](mt::EmRestMeetingNotifyType type, const std::string& niid, uint32_t id, uint32_t num) {
    mt::TMeetingNotify n;
    n.set_notifytype(type);
    n.set_niid(niid);
    n.set_notifyid(id);
    n.set_num(num);
    return n;
  };
  Relay(ON_MEETING_NOTIFY, Notice("NORMAL_START", {{"niId", "m-1"}, {"notifyId", "77"}}));
  ui_.Expect(ev::Ev_MT_RestMeeting_Ntf).With(U32(kApp)).With(notify(mt::emNormalStart, "m-1", 77, 0));
  // Keys are found by name and not by position: "num" stands first here. A notifyId that is not a
  // number, "abc", becomes 0.
  Relay(ON_MEETING_NOTIFY, Notice("CREATE_MEETING", {{"num", "3"}, {"niId", "x"}, {"notifyId", "abc"}}));
  ui_.Expect(ev::Ev_MT_RestMeeting_Ntf).With(U32(kApp)).With(notify(mt::emCreateMeeting, "x", 0, 3));
  Relay(ON_MEETING_NOTIFY, Notice("PARTICIPATE_MEETING_REMIND", {}));
  ui_.Expect(ev::Ev_MT_RestMeeting_Ntf).With(U32(kApp)).With(notify(mt::emParticipant_Meeting_Remind, "", 0, 0));
  // A key past the count is not looked at.
  Relay(ON_MEETING_NOTIFY, Notice("DELETE_MEETING", {{"niId", "seen"}, {"notifyId", "9"}}, 1));
  // The second pair, notifyId 9, is in its slot but beyond the count of 1, so the expected id is
  // 0.
  ui_.Expect(ev::Ev_MT_RestMeeting_Ntf).With(U32(kApp)).With(notify(mt::emDeleteMeeting, "seen", 0, 0));
  // An empty type is the first empty slot of the table.
  Relay(ON_MEETING_NOTIFY, Notice("", {}));
  ui_.Expect(ev::Ev_MT_RestMeeting_Ntf).With(U32(kApp)).With(notify(mt::emLive_URL, "", 0, 0));
}

TEST_F(RelayOtherTest, MeetingNoticeOfAnUnknownTypePostsNothing) {
  Relay(ON_MEETING_NOTIFY, Notice("LIVE", {{"niId", "m-1"}}));
  // The type is matched with regard to case: NORMAL_START is known, its lower-case form is not.
  Relay(ON_MEETING_NOTIFY, Notice("normal_start", {}));
  ui_.ExpectNone(ev::Ev_MT_RestMeeting_Ntf);
}

// ---------------------------------------------------------------- configuration and plain notices

TEST_F(RelayOtherTest, PlainNoticesCarryTheHandleAlone) {
  struct Case {
    uint32_t id;
    const char* name;
  } const cases[] = {{ON_MEMBERS_DATA_READY, ev::Ev_MT_ImMembersDataReady_Ntf},
                     {ON_SECURITY_NOTIFY, ev::Ev_MT_ImNotifySecurity_Ntf},
                     {ON_CONFIG_DATA_READY, ev::Ev_MT_ImConfigDataReady_Ntf}};
  for (const Case& c : cases) {
    Relay(c.id, nullptr, 0);
    // One body, the handle: these notices have no payload to convert, so they are raised with
    // none.
    ui_.Expect(c.name).With(U32(kApp)).WithBodyCount(1);
  }
}

TEST_F(RelayOtherTest, OfflineMessageOverflowCarriesTheFullJidAndLow32Bits) {
  Payload p;
  // 0x700000005 keeps 5 in its low 32 bits, the number expected below.
  p.Put(Jid("gus", "localhost", "tv")).Put(uint64_t{0x700000005ull});
  Relay(ON_OFFLINE_MSG_OVERFLOW, p);
  ui_.Expect(ev::Ev_MT_ImNotifyOfflineMsgOverflow_Ntf).With(U32(kApp)).With(Str("gus@localhost/tv")).With(U32(5));
}

TEST_F(RelayOtherTest, ConfigItemChangeCarriesNameAndNewValue) {
  Payload p;
  p.Text("_screened_chatrooms_", 32).Text("r1@conference.localhost r2@conference.localhost", 4096).Text("old", 4096);
  // 32 + 4096 + 4096 bytes: name, new value, old value. The old value has to be in the payload but
  // has no place in the message.
  ASSERT_EQ(p.Size(), 8224u);
  Relay(ON_CONFIG_ITEM_CHANGE, p);
  mt::TImCustomCfgItem item;
  item.set_key("_screened_chatrooms_");
  item.set_value("r1@conference.localhost r2@conference.localhost");
  ui_.Expect(ev::Ev_MT_ImConfigItemChange_Ntf).With(U32(kApp)).With(item);
  // Shorter than name and value: nothing read.
  Payload cut;
  // 132 bytes. The 32-byte name is complete, yet it is not used either: the expected item is a
  // default one with neither field set.
  cut.Text("ringtone", 32).Text("bell", 100);
  Relay(ON_CONFIG_ITEM_CHANGE, cut);
  ui_.Expect(ev::Ev_MT_ImConfigItemChange_Ntf).With(U32(kApp)).With(mt::TImCustomCfgItem());
}

TEST_F(RelayOtherTest, PayloadsOver20000BytesReadAsEmpty) {
  Payload big;
  // 8 + 20100 + 1 = 20109 bytes. The limit applies to the payload as a whole, so even the session
  // at its front reads as 0.
  big.Put(kSession).CText(std::string(20100, 'p'));
  Relay(ON_FILE_COMPLETE, big);
  Step(ev::Ev_MT_ImHandleFileShare_Ntf, 2).With(U64(0)).With(Str(""));

  // One byte over the limit, with a valid address at the front that must not show up in the
  // message.
  std::vector<uint8_t> huge(20001, 0);
  TJidRecord j = Jid("hal", "localhost");
  std::memcpy(huge.data(), &j, sizeof j);
  Relay(ON_OFFLINE_MSG_OVERFLOW, huge.data(), static_cast<uint32_t>(huge.size()));
  ui_.Expect(ev::Ev_MT_ImNotifyOfflineMsgOverflow_Ntf).With(U32(kApp)).With(Str("")).With(U32(0));
}

TEST_F(RelayOtherTest, IdsOfOtherConvertersPostNothing) {
  const uint8_t data[16] = {1};
  // No expectation is stated here; TearDown fails the test if one of these ids posted something to
  // either fake.
  for (uint32_t id : {0u, 1u, 6u, 7u, 22u, 26u, 44u, 66u}) Relay(id, data, sizeof data);
}

}  // namespace relay_other_test
