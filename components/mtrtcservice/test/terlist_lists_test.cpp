// The conference's terminal list ("terminallist_rsp", "terminallist_notify"):
// the complete list and the changes after it, terminals that leave with
// their streams, the bounded copy of the record, and the questions for
// unknown streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame_log.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using rtcsvctest::kConf;
using rtcsvctest::Msg;
using rtcsvctest::RtcEnv;
using rtcsvctest::SetText;

constexpr uint16_t kTerListStreamRsp = 8;     // streamlist_rsp
constexpr uint16_t kTerListTermListReq = 4;   // terminallist_req
constexpr uint16_t kTerListTermInfoCmd = 69;  // terminalInfo_cmd
constexpr char kTerListFinger[] = "AA:BB:CC:DD";
constexpr char kTerListSubTrans[] = "sub-transport";

static_assert(sizeof(TRtcTerminalList) <= 65535, "a list record travels in one up-call");

// One terminal of a list or, in StreamRsp, the owner of a stream, where alias stays unused. alias
// is a borrowed pointer: the tests pass string literals, which live as long as the program.
struct TerListEntry {
  uint16_t mcu;
  uint16_t ter;
  const char* alias;
};

// Builds one page of a terminal list on the heap. Number and SSRC are derived from the terminal
// number alone: {1, 2, "alice"} becomes E164 "05122" and SSRC 1002, the values the tests compare
// with, and 2:2 would get the same pair. Entries are not counted against kRtcMaxTermInfoNum, so a
// caller must pass no more than a page holds.
std::unique_ptr<TRtcTerminalList> TerListOf(int32_t status, bool end, std::initializer_list<TerListEntry> entries,
                                            int32_t reason = 0) {
  auto list = std::make_unique<TRtcTerminalList>();
  list->m_bEnd = end ? 1 : 0;
  list->m_emStatus = status;
  list->m_emLeftReason = reason;
  for (const TerListEntry& e : entries) {
    TRtcTermInfo& t = list->m_atTermInfo[list->m_wListCount++];
    t.m_tLabel = TRtcLabel{e.mcu, e.ter};
    SetText(t.m_achAlias, e.alias);
    SetText(t.m_achE164, "0512" + std::to_string(e.ter));
    t.m_dwSSRC = 1000u + e.ter;
    t.m_tAddr.nFamily = 1;
  }
  return list;
}

// Pointer and length are both given to the string because a record is full of zero bytes, where a
// plain C string would end. The bytes are copied, so the record may be changed or freed
// afterwards.
mt::TBytes TerListBytes(const void* rec, size_t size) {
  mt::TBytes bytes;
  bytes.set_value(std::string(static_cast<const char*>(rec), size));
  return bytes;
}

// The binding's post of a terminal list: the call's handles, then the
// adapter's record as bytes.
void TerListPost(RtcEnv& env, std::string_view name, const TRtcTerminalList& list) {
  mt::TStackHandle handle;
  handle.set_call(env.CallHandle());
  // sizeof applied to the reference gives the size of the whole record, so unused entries travel
  // too, whatever m_wListCount says.
  const mt::TBytes bytes = TerListBytes(&list, sizeof list);
  env.PostToService(Msg(name, {&handle, &bytes}));
}

std::vector<std::pair<uint32_t, uint32_t>> TerListLabels(const mt::TRpMtInfo& info) {
  std::vector<std::pair<uint32_t, uint32_t>> labels;
  for (const auto& t : info.mt_info()) labels.emplace_back(t.label().mcu_id(), t.label().ter_id());
  return labels;
}

// Runs the terminal list through a connected call in a conference where this terminal is 1:1. A
// test posts pages with Rsp or Ntf, then looks in three places: the messages that reached
// env_.Svc(), the calls recorded by env_.Adp(), and the tables of Conf(). Recorded messages and
// calls pile up until Drain, while the tables keep their contents.
class TerListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Connect();
    env_.Assign(1, 1);
    Drain();
    log_ = std::make_unique<rtcsvctest::FrameLogCapture>(env_.Fx().Base() + "/terlist.log");
  }

  // The normal road logs no error.
  void ExpectNoErrorLine() {
    const std::string text = log_->Finish();
    EXPECT_EQ(rtcsvctest::FrameCount(text, " ERROR - "), 0u) << text;
  }

  // Empties the three recorders and nothing else. Streams and terminals already taken by the
  // conference control stay, which is what lets CompleteList end with this call and still leave
  // 1:2 and 1:3 in the table.
  void Drain() {
    env_.Svc().Clear();
    env_.Mp().Clear();
    env_.Adp().ClearCalls();
  }

  // The same record goes out under either name, yet they are not interchangeable: an end flag in a
  // notice does not complete the list. TerminalsLeavingBeforeTheCompleteListAreRemovedQuietly
  // sends two notices with the flag set, and the list is posted after the response that carries
  // it.
  void Rsp(const TRtcTerminalList& list) { TerListPost(env_, ev::Ev_MT_Terminallist_Rsp, list); }
  void Ntf(const TRtcTerminalList& list) { TerListPost(env_, ev::Ev_MT_Terminallist_Ntf, list); }

  // The complete list of terminals 1:2 and 1:3, every message taken.
  void CompleteList() {
    Rsp(*TerListOf(emRtcMemberConnected, true, {{1, 2, "alice"}, {1, 3, "bob"}}));
    ASSERT_TRUE(env_.Svc().Prepone(ev::Ev_Mtpa_GetTerminalInfo_Rsp).Found());
    Drain();
  }

  // The receive connection's transport.
  void OpenReceiveTransport() {
    const mt::TU32 sub = mtpbtest::U32(kRtcConnSub);
    const mt::TString finger = mtpbtest::Str(kTerListFinger);
    env_.Mp().Send(Msg(ev::Ev_MT_FingerPrint_Ntf, {&sub, &finger}));
    env_.Run();
    TRtcTransportRsp rsp{};
    SetText(rsp.m_achTransportId, kTerListSubTrans);
    SetText(rsp.m_tFingerprint.m_achHash, kTerListFinger);
    env_.UpConf(emRtcConfTransportRsp, rsp);
  }

  // The server's subscribe offer without streams: one answer of the
  // running subscription step.
  void EmptySubOffer() {
    TRtcSdpClientParam rec{};
    SetText(rec.m_achTransportId, kTerListSubTrans);
    env_.UpConf(emRtcConfSdpSubOffer, rec);
  }

  // kinds runs parallel to streams and is indexed without a check, so it needs at least as many
  // elements. The end flag is set, so one call stands for the whole stream list.
  void StreamRsp(const std::vector<std::pair<std::string, TerListEntry>>& streams, std::vector<int32_t> kinds) {
    auto list = std::make_unique<TRtcStreamDescList>();
    list->m_bEnd = 1;
    list->m_emStatus = emRtcMemberConnected;
    for (size_t i = 0; i < streams.size(); ++i) {
      TRtcStreamDesc& d = list->m_atStream[list->m_wStreamNum++];
      SetText(d.m_achStreamId, streams[i].first);
      d.m_tLabel = TRtcLabel{streams[i].second.mcu, streams[i].second.ter};
      d.m_emMediaType = kinds[i];
    }
    env_.UpConf(kTerListStreamRsp, *list);
  }

  CMtRtcConfCtrl& Conf() { return *env_.Conf(); }

  // Declared before log_, so it is destroyed after it: the log file lies under a directory that
  // env_ names.
  RtcEnv env_;
  std::unique_ptr<rtcsvctest::FrameLogCapture> log_;
};

// ---- the complete list

TEST_F(TerListTest, ThreePageResponsePostsTheCompleteListOnce) {
  // The pages arrive out of label order, 1:3 before 1:2 and 2:1 before 1:4, so the sorted result
  // shows that the order comes from the table and not from arrival.
  Rsp(*TerListOf(emRtcMemberConnected, false, {{1, 3, "bob"}, {1, 2, "alice"}}));
  Rsp(*TerListOf(emRtcMemberConnected, false, {{2, 1, "carol"}}));
  env_.Svc().ExpectNone(ev::Ev_Mtpa_GetTerminalInfo_Rsp);
  EXPECT_FALSE(Conf().TermListRspEnd());
  Rsp(*TerListOf(emRtcMemberConnected, true, {{1, 4, "dave"}}));

  auto posted = env_.Svc().Prepone(ev::Ev_Mtpa_GetTerminalInfo_Rsp);
  ASSERT_TRUE(posted.Found());
  // Body 0 tells a complete list (true) from terminals that joined later (false). Body 1 is 0 here
  // and has no value in the later announcements; body 2 holds the terminals.
  posted.WithBody(0, mtpbtest::Bool(true)).WithBody(1, mtpbtest::U32(0)).WithBodyCount(3);
  const auto* all = posted.Msg().GetBody<mt::TRpMtInfo>(2);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(TerListLabels(*all),
            (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {1, 3}, {1, 4}, {2, 1}}));  // label order
  EXPECT_EQ(all->mt_info(0).alias(), "alice");
  EXPECT_EQ(all->mt_info(0).e164(), "05122");
  EXPECT_EQ(all->mt_info(0).audssrc(), 1002u);
  env_.Svc().ExpectNone(ev::Ev_Mtpa_GetTerminalInfo_Rsp);
  EXPECT_TRUE(Conf().TermListRspEnd());
  EXPECT_EQ(Conf().TerminalList().size(), 4u);
  ExpectNoErrorLine();
}

// A complete list too long for one bus message (long names and numbers)
// goes out as the complete list, then as new terminals: every terminal is
// announced, each message within the bus's limit.
TEST_F(TerListTest, CompleteListBeyondOneBusMessageGoesOnAsNewTerminals) {
  constexpr int kTerminals = 1200;
  const std::string longText(128, 'n');
  for (int page = 0; page * kRtcMaxTermInfoNum < kTerminals; ++page) {
    auto list = std::make_unique<TRtcTerminalList>();
    list->m_emStatus = emRtcMemberConnected;
    for (int i = page * kRtcMaxTermInfoNum; i < kTerminals && list->m_wListCount < kRtcMaxTermInfoNum; ++i) {
      TRtcTermInfo& t = list->m_atTermInfo[list->m_wListCount++];
      t.m_tLabel = TRtcLabel{2, static_cast<uint16_t>(i + 1)};
      SetText(t.m_achAlias, longText);
      SetText(t.m_achE164, longText);
      t.m_tAddr.nFamily = 1;
    }
    // The end flag goes on the page that reaches the total. With 64 entries a page, index 17
    // brings 18 * 64 = 1152 terminals, still short of 1200; index 18 gives 1216 and is the last
    // page, with 48 entries.
    list->m_bEnd = (page + 1) * kRtcMaxTermInfoNum >= kTerminals ? 1 : 0;
    Rsp(*list);
  }
  size_t announced = 0;
  int messages = 0;
  auto names = env_.Svc().PendingNames();
  const auto count = std::count(names.begin(), names.end(), std::string(ev::Ev_Mtpa_GetTerminalInfo_Rsp));
  for (int n = 0; n < count; ++n) {
    auto posted = env_.Svc().Prepone(ev::Ev_Mtpa_GetTerminalInfo_Rsp);
    std::string encoded;
    ASSERT_TRUE(posted.Msg().Encode(encoded));
    EXPECT_LE(encoded.size(), kMtMsgMaxLen);
    posted.WithBody(0, mtpbtest::Bool(messages == 0));
    // Body 1 is compared for the first message alone, since the later ones carry it without a
    // value.
    if (messages == 0) posted.WithBody(1, mtpbtest::U32(0));
    const auto* part = posted.Msg().GetBody<mt::TRpMtInfo>(2);
    ASSERT_NE(part, nullptr);
    announced += static_cast<size_t>(part->mt_info_size());
    ++messages;
  }
  EXPECT_GT(messages, 1);
  EXPECT_EQ(announced, static_cast<size_t>(kTerminals));
  ExpectNoErrorLine();
}

TEST_F(TerListTest, TerminalsLeavingBeforeTheCompleteListAreRemovedQuietly) {
  Rsp(*TerListOf(emRtcMemberConnected, false, {{1, 2, "alice"}, {1, 3, "bob"}}));
  // 1:2 is removed from the pages taken so far, and 1:9 was never there. Neither is reported, and
  // no fresh page is asked for, as long as the complete list is still open.
  Ntf(*TerListOf(emRtcMemberDisconnected, true, {{1, 2, "alice"}, {1, 9, "unknown"}}));
  env_.Svc().ExpectNone(ev::Ev_Mtpa_TerLeft_Ntf);
  EXPECT_TRUE(env_.Adp().Sends(kConf, kTerListTermListReq).empty());
  Ntf(*TerListOf(emRtcMemberConnected, true, {{1, 5, "eve"}}));  // taken, not announced
  env_.Svc().ExpectNone(ev::Ev_Mtpa_GetTerminalInfo_Rsp);

  // An empty last page still completes the list. The table began with 1:2 and 1:3, lost 1:2 and
  // gained 1:5, hence the two labels expected below.
  Rsp(*TerListOf(emRtcMemberConnected, true, {}));
  auto posted = env_.Svc().Prepone(ev::Ev_Mtpa_GetTerminalInfo_Rsp);
  ASSERT_TRUE(posted.Found());
  EXPECT_EQ(TerListLabels(*posted.Msg().GetBody<mt::TRpMtInfo>(2)),
            (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {1, 5}}));
}

TEST_F(TerListTest, EmptyCompleteListPostsNothing) {
  Rsp(*TerListOf(emRtcMemberConnected, true, {}));
  env_.Svc().ExpectNone(ev::Ev_Mtpa_GetTerminalInfo_Rsp);
  EXPECT_TRUE(Conf().TermListRspEnd());
}

// ---- changes after the complete list

TEST(TerListTableTest, ChangesAfterTheCompleteList) {
  // One change sent to a conference that knows 1:2 and 1:3. posted names the single message
  // expected for it, and table is the complete terminal table afterwards in label order, so a row
  // that posts nothing still proves whether the table moved. A terminal reported as deleted stays
  // in the table, unlike one that left.
  struct Row {
    const char* name;
    bool rsp;  // a later terminallist_rsp (filtered) or a notice
    int32_t status;
    TerListEntry entry;
    const char* posted;  // null: nothing
    std::vector<std::pair<uint32_t, uint32_t>> table;
  };
  const std::vector<Row> rows = {
      {"new terminal", false, emRtcMemberConnected, {1, 7, "frank"}, ev::Ev_Mtpa_GetTerminalInfo_Rsp,
       {{1, 2}, {1, 3}, {1, 7}}},
      {"new terminal in a later response", true, emRtcMemberConnected, {1, 7, "frank"},
       ev::Ev_Mtpa_GetTerminalInfo_Rsp, {{1, 2}, {1, 3}, {1, 7}}},
      {"known terminal with a new alias", true, emRtcMemberConnected, {1, 2, "alice-2"},
       ev::Ev_Mtpa_ChangeTerminalInfo_Ntf, {{1, 2}, {1, 3}}},
      {"known terminal unchanged", true, emRtcMemberConnected, {1, 2, "alice"}, nullptr, {{1, 2}, {1, 3}}},
      {"terminal left", false, emRtcMemberDisconnected, {1, 3, "bob"}, ev::Ev_Mtpa_TerLeft_Ntf, {{1, 2}}},
      {"unknown terminal left", false, emRtcMemberDisconnected, {1, 9, "x"}, nullptr, {{1, 2}, {1, 3}}},
      {"terminal deleted: nothing", false, emRtcMemberDeleted, {1, 3, "bob"}, nullptr, {{1, 2}, {1, 3}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RtcEnv env;
    env.Connect();
    env.Assign(1, 1);
    TerListPost(env, ev::Ev_MT_Terminallist_Rsp,
                *TerListOf(emRtcMemberConnected, true, {{1, 2, "alice"}, {1, 3, "bob"}}));
    // Drops the announcement of the complete list, which has the same name as that of a new
    // terminal.
    env.Svc().Clear();

    TerListPost(env, row.rsp ? ev::Ev_MT_Terminallist_Rsp : ev::Ev_MT_Terminallist_Ntf,
                *TerListOf(row.status, true, {row.entry}, 3));
    if (row.posted != nullptr) {
      auto posted = env.Svc().Prepone(row.posted);
      ASSERT_TRUE(posted.Found());
      // Held as a std::string so that == compares the text; two const char pointers would be
      // compared by address.
      const std::string name = row.posted;
      if (name == ev::Ev_Mtpa_GetTerminalInfo_Rsp) {
        posted.WithBody(0, mtpbtest::Bool(false)).WithBodyCount(3);
        const auto* unset = posted.Msg().GetBody<mt::TU32>(1);
        ASSERT_NE(unset, nullptr);
        EXPECT_FALSE(unset->has_value());
        EXPECT_EQ(TerListLabels(*posted.Msg().GetBody<mt::TRpMtInfo>(2)),
                  (std::vector<std::pair<uint32_t, uint32_t>>{{row.entry.mcu, row.entry.ter}}));
      } else if (name == ev::Ev_Mtpa_ChangeTerminalInfo_Ntf) {
        const auto* info = posted.Msg().GetBody<mt::TMtInfo>(0);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->alias(), "alice-2");
        EXPECT_EQ(info->label().ter_id(), 2u);
        EXPECT_EQ(info->e164(), "05122");
      } else {
        mt::TMtId id;
        id.set_mcu_id(row.entry.mcu);
        id.set_ter_id(row.entry.ter);
        posted.WithBody(0, id).WithBody(1, mtpbtest::U32(3));
      }
    }
    // The expected message has been taken, so nothing may remain under these names; for rows that
    // post nothing this is the whole check of the messages.
    for (const char* name : {ev::Ev_Mtpa_GetTerminalInfo_Rsp, ev::Ev_Mtpa_ChangeTerminalInfo_Ntf,
                             ev::Ev_Mtpa_TerLeft_Ntf}) {
      env.Svc().ExpectNone(name);
    }
    std::vector<std::pair<uint32_t, uint32_t>> table;
    for (const auto& [key, entry] : env.Conf()->TerminalList()) {
      table.emplace_back(entry.m_tLabel.m_wMcuNo, entry.m_tLabel.m_wMtNo);
    }
    EXPECT_EQ(table, row.table);
  }
}

TEST_F(TerListTest, AliasChangeIsKeptSoTheNextPageAnnouncesNothing) {
  CompleteList();
  Rsp(*TerListOf(emRtcMemberConnected, true, {{1, 2, "alice-2"}}));
  ASSERT_TRUE(env_.Svc().Prepone(ev::Ev_Mtpa_ChangeTerminalInfo_Ntf).Found());
  // The new alias must be stored: the next page is compared with the table, and an old alias there
  // would make the same change be announced again.
  EXPECT_STREQ(Conf().TerminalList().at(RtcKeyOf(1, 2)).m_achAlias, "alice-2");
  EXPECT_EQ(Conf().TerminalList().at(RtcKeyOf(1, 2)).m_dwSSRC, 1002u);
  Rsp(*TerListOf(emRtcMemberConnected, true, {{1, 2, "alice-2"}}));
  env_.Svc().ExpectNone(ev::Ev_Mtpa_ChangeTerminalInfo_Ntf);
}

// ---- a terminal that leaves

TEST_F(TerListTest, LeavingTerminalStopsItsStreamsAndAsksForAFreshPage) {
  OpenReceiveTransport();
  StreamRsp({{"a2", {1, 2, ""}}, {"v2", {1, 2, ""}}, {"a3", {1, 3, ""}}},
            {emRtcMediaAudio, emRtcMediaVideo, emRtcMediaAudio});
  EmptySubOffer();
  EmptySubOffer();  // both audio streams answered: the step is done
  // No subscription step may be waiting here, as the stop command is expected among the sends of
  // the one notice that follows.
  ASSERT_TRUE(Conf().AddStopQueue().empty());
  CompleteList();

  Ntf(*TerListOf(emRtcMemberDisconnected, true, {{1, 2, "alice"}}, 3));

  mt::TMtId id;
  id.set_mcu_id(1);
  id.set_ter_id(2);
  env_.Svc().Expect(ev::Ev_Mtpa_TerLeft_Ntf).WithBody(0, id).WithBody(1, mtpbtest::U32(3));
  auto left = env_.Svc().Expect(ev::Ev_MT_RtcStreamLeft_Ntf);
  ASSERT_TRUE(left.Found());
  std::vector<std::string> ids;
  for (const auto& s : left.Msg().GetBody<mt::TRtcStreamList>(0)->stream()) ids.push_back(s.streamid());
  EXPECT_EQ(ids, (std::vector<std::string>{"a2", "v2"}));

  // The subscribed audio stream stops, then a fresh page is asked for.
  const auto sends = env_.Adp().Sends(kConf);
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[0].type, emRtcConfSubscribeStop);
  ASSERT_NE(sends[0].ids, nullptr);
  // v2 is reported as left but is not in the stop: the video stream was never subscribed.
  ASSERT_EQ(sends[0].ids->m_vStreamIds.size(), 1u);
  EXPECT_STREQ(sends[0].ids->m_vStreamIds[0].m_achStreamId, "a2");
  EXPECT_EQ(sends[1].type, kTerListTermListReq);
  // 16 is the page size in force. With 1:3 alone left in the table, fewer terminals remain than a
  // page holds, which triggers the question.
  EXPECT_EQ(sends[1].As<TRtcListReq>().m_wListNum, 16);

  EXPECT_EQ(Conf().StreamList().count("a2"), 0u);
  EXPECT_EQ(Conf().StreamList().count("v2"), 0u);
  EXPECT_EQ(Conf().StreamList().count("a3"), 1u);
  EXPECT_EQ(Conf().TerminalList().count(RtcKeyOf(1, 2)), 0u);
  ExpectNoErrorLine();
}

TEST_F(TerListTest, NoFreshPageWhileTheTableHoldsAPageOrMore) {
  // The page size is set through a free function and outlives this fixture, so it is put back to
  // 16 at the end; LeavingTerminalStopsItsStreamsAndAsksForAFreshPage relies on that number.
  RtcSetListPageSize(1);  // the service task is idle
  CompleteList();
  Ntf(*TerListOf(emRtcMemberDisconnected, true, {{1, 9, "never there"}}));
  env_.Svc().ExpectNone(ev::Ev_Mtpa_TerLeft_Ntf);
  EXPECT_TRUE(env_.Adp().Sends(kConf, kTerListTermListReq).empty()) << "two terminals, a page of one";
  Ntf(*TerListOf(emRtcMemberDisconnected, true, {{1, 2, "alice"}}));
  EXPECT_TRUE(env_.Adp().Sends(kConf, kTerListTermListReq).empty()) << "one terminal, a page of one";
  // The table is now empty, 0 is below the page size of 1, and the question goes out with that
  // size as the number wanted.
  Ntf(*TerListOf(emRtcMemberDisconnected, true, {{1, 3, "bob"}}));
  const auto asked = env_.Adp().Sends(kConf, kTerListTermListReq);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].As<TRtcListReq>().m_wListNum, 1);
  RtcSetListPageSize(16);
}

// Terminals that leave together may own more streams than one stream-list
// record holds: every one of them leaves the tables.
TEST_F(TerListTest, StreamsOfManyLeavingTerminalsAllLeave) {
  OpenReceiveTransport();
  auto streams = std::make_unique<TRtcStreamDescList>();
  streams->m_bEnd = 1;
  streams->m_emStatus = emRtcMemberConnected;
  auto leaving = TerListOf(emRtcMemberDisconnected, true, {});
  for (uint16_t ter = 10; ter < 43; ++ter) {  // 33 terminals, 66 video streams
    for (const char* kind : {"v", "d"}) {
      // A full record is sent before the next entry is written, so the array is not overrun. Of
      // the 66 streams 64 go out here and the last 2 after the loop.
      if (streams->m_wStreamNum == kRtcMaxStreamDescNum) {
        env_.UpConf(kTerListStreamRsp, *streams);
        streams->m_wStreamNum = 0;
      }
      TRtcStreamDesc& d = streams->m_atStream[streams->m_wStreamNum++];
      SetText(d.m_achStreamId, std::string(kind) + std::to_string(ter));
      d.m_tLabel = TRtcLabel{1, ter};
      d.m_emMediaType = kind[0] == 'v' ? emRtcMediaVideo : emRtcMediaDualVideo;
    }
    TRtcTermInfo& t = leaving->m_atTermInfo[leaving->m_wListCount++];
    t.m_tLabel = TRtcLabel{1, ter};
  }
  env_.UpConf(kTerListStreamRsp, *streams);
  ASSERT_EQ(Conf().StreamList().size(), 66u);
  // The leaving terminals are not in this list, so the terminal table never knew them. Their
  // streams must leave all the same, being found by label.
  Rsp(*TerListOf(emRtcMemberConnected, true, {{1, 2, "alice"}}));
  Drain();

  Ntf(*leaving);
  EXPECT_TRUE(Conf().StreamList().empty());
  env_.Run();
  const auto names = env_.Svc().PendingNames();
  const auto posts = std::count(names.begin(), names.end(), std::string(ev::Ev_MT_RtcStreamLeft_Ntf));
  EXPECT_EQ(posts, 2) << "a record holds 64 streams";
  size_t announced = 0;
  for (int i = 0; i < posts; ++i) {
    auto left = env_.Svc().Prepone(ev::Ev_MT_RtcStreamLeft_Ntf);
    ASSERT_TRUE(left.Found());
    announced += static_cast<size_t>(left.Msg().GetBody<mt::TRtcStreamList>(0)->stream_size());
  }
  EXPECT_EQ(announced, 66u);
  ExpectNoErrorLine();
}

// ---- the record

TEST_F(TerListTest, CountAboveTheRecordIsCut) {
  auto list = TerListOf(emRtcMemberConnected, true, {});
  // Different labels in all entries matter: equal ones would fall together in the table, and its
  // size would no longer show how many were read.
  for (uint16_t i = 0; i < kRtcMaxTermInfoNum; ++i) list->m_atTermInfo[i].m_tLabel = TRtcLabel{1, uint16_t(100 + i)};
  list->m_wListCount = kRtcMaxTermInfoNum + 1;
  Rsp(*list);
  auto posted = env_.Svc().Prepone(ev::Ev_Mtpa_GetTerminalInfo_Rsp);
  ASSERT_TRUE(posted.Found());
  EXPECT_EQ(posted.Msg().GetBody<mt::TRpMtInfo>(2)->mt_info_size(), kRtcMaxTermInfoNum);
  EXPECT_EQ(Conf().TerminalList().size(), static_cast<size_t>(kRtcMaxTermInfoNum));
}

TEST_F(TerListTest, BodiesOtherThanARecordChangeNothing) {
  mt::TStackHandle handle;
  handle.set_call(env_.CallHandle());
  const mt::TU32 notRecord = mtpbtest::U32(7);
  const mt::TBytes empty;
  const auto longer = TerListOf(emRtcMemberConnected, true, {{1, 2, "alice"}});
  std::string extra(reinterpret_cast<const char*>(longer.get()), sizeof(TRtcTerminalList));
  extra += "trailing bytes";
  mt::TBytes tooLong;
  tooLong.set_value(extra);
  // Both names take the same bad bodies, and the table and the end flag must stay as they were, so
  // the good record after the loop still counts as the first complete list.
  for (const char* name : {ev::Ev_MT_Terminallist_Rsp, ev::Ev_MT_Terminallist_Ntf}) {
    SCOPED_TRACE(name);
    env_.PostToService(Msg(name, {&handle, &notRecord}));  // not TBytes
    env_.PostToService(Msg(name, {&handle}));              // no record
    env_.PostToService(Msg(name, {&handle, &empty}));      // empty: a zero record
    env_.Svc().ExpectNone(ev::Ev_Mtpa_GetTerminalInfo_Rsp);
    EXPECT_TRUE(Conf().TerminalList().empty());
    EXPECT_FALSE(Conf().TermListRspEnd());
  }
  // A body longer than the record fills the record.
  env_.PostToService(Msg(ev::Ev_MT_Terminallist_Rsp, {&handle, &tooLong}));
  EXPECT_TRUE(env_.Svc().Prepone(ev::Ev_Mtpa_GetTerminalInfo_Rsp).Found());
  EXPECT_EQ(Conf().TerminalList().size(), 1u);
}

// ---- unknown streams

TEST_F(TerListTest, UnknownStreamIsAskedForByLabelAndId) {
  OpenReceiveTransport();
  StreamRsp({{"v2", {1, 2, ""}}}, {emRtcMediaVideo});
  Drain();
  const std::string longId(200, 's');
  // None of the three may lead to a question: v2 is in the stream table for 1:2, and a label with
  // a zero part names no terminal.
  Conf().JudgeHaveStreamInfo(1, 2, "v2");      // known
  Conf().JudgeHaveStreamInfo(0, 2, "other");   // no mcu id
  Conf().JudgeHaveStreamInfo(1, 0, "other");   // no terminal id
  EXPECT_TRUE(env_.Adp().Sends(kConf, kTerListTermInfoCmd).empty());
  Conf().JudgeHaveStreamInfo(1, 4, longId);
  const auto asked = env_.Adp().Sends(kConf, kTerListTermInfoCmd);
  ASSERT_EQ(asked.size(), 1u);
  const auto cmd = asked[0].As<TRtcTermInfoCmdList>();
  EXPECT_EQ(cmd.m_wNum, 1);
  EXPECT_EQ(cmd.m_atCmd[0].m_bUseLabel, 1);
  EXPECT_EQ(cmd.m_atCmd[0].m_tLabel.m_wMcuNo, 1);
  EXPECT_EQ(cmd.m_atCmd[0].m_tLabel.m_wMtNo, 4);
  // The id field keeps 127 characters, so the 200 of longId are cut and the last place stays free
  // for the terminating zero.
  EXPECT_EQ(std::string(cmd.m_atCmd[0].m_achStreamId), longId.substr(0, 127));
}

}  // namespace

namespace {

TEST_F(TerListTest, RefusedQuestionsAreLoggedWithTheirHandler) {
  // The failure is meant for the next call alone, so it is armed again before the second question.
  env_.Adp().FailNext("zrtSendConfCtrlMsg");
  Conf().JudgeHaveTerInfo(1, 4, emRtcMediaVideo);
  env_.Adp().FailNext("zrtSendConfCtrlMsg");
  Conf().JudgeHaveStreamInfo(1, 4, "v4");
  env_.Run();
  const std::string text = log_->Finish();
  EXPECT_EQ(rtcsvctest::FrameCount(text, "[CMtRtcConfCtrl::JudgeHaveTerInfo] send terminalInfo_cmd(69) failed"), 1u)
      << text;
  EXPECT_EQ(rtcsvctest::FrameCount(text, "[CMtRtcConfCtrl::JudgeHaveStreamInfo] send terminalInfo_cmd(69) failed"), 1u)
      << text;
}

}  // namespace
