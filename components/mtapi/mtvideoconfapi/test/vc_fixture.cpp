#include "vc_fixture.h"

#include <cstring>
#include <set>

#include "mtapi/apistruct_structmp.h"
#include "mtapi/mtapi_vc.h"
#include "mtconf.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtvc_objref.h"
#include "vc_entry_table.h"

namespace vctest {

void VcApiTest::SetUp() {
  objtest::ObjApiTest::SetUp();
  if (HasFatalFailure()) return;
  ASSERT_EQ(ZrtMt_VCInit(), 0u);
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd)) << "session 1's set subscribed";
  ClearPosted();
  ClearEvents();
}

void VcApiTest::TearDown() {
  objtest::ObjApiTest::TearDown();
  (void)ZrtMt_VCUninit();
}

void VcApiTest::ExpectNoDevicesYet(DevListGetter get) {
  auto got = std::make_unique<TDevInfoList_Api>();
  std::memset(got.get(), 0xAB, sizeof *got);
  ASSERT_EQ(get(got.get(), 1), 0u);
  EXPECT_TRUE(objtest::AllZero(*got));
}

std::unique_ptr<TDevInfoList_Api> VcApiTest::CappedDevListPostedAndKept(uint32_t eventId, DevListGetter get) {
  const auto events = EventsOf(eventId);
  EXPECT_EQ(events.size(), 1u);
  if (events.size() != 1) return nullptr;
  EXPECT_EQ(events[0].len1, 24705u);
  if (events[0].len1 != 24705u) return nullptr;
  auto posted = objtest::As<TDevInfoList_Api>(events[0].data1);
  EXPECT_EQ(posted->byDevListCount, 64);
  auto got = std::make_unique<TDevInfoList_Api>();
  EXPECT_EQ(get(got.get(), 1), 0u);
  EXPECT_EQ(std::memcmp(got.get(), posted.get(), sizeof *got), 0);
  return posted;
}

VcConfObjectTest::VcConfObjectTest() = default;
VcConfObjectTest::~VcConfObjectTest() = default;

void VcConfObjectTest::SetUp() {
  VcApiTest::SetUp();
  conf_ = std::make_unique<MtVcObjRef<IMtConf>>(1, IID_IMtConf);  // session 1's conference object
  ASSERT_TRUE(*conf_);
}

void VcConfObjectTest::TearDown() {
  conf_.reset();
  VcApiTest::TearDown();
}

IMtConf& VcConfObjectTest::Conf() { return *conf_->operator->(); }

void VcConfObjectTest::PostNowhere() {
  IMtConf& conf = Conf();
  src_ = conf.GetSrcIID();
  node_ = conf.GetDstNode();
  dst_ = conf.GetDstIID();
  tag_ = conf.GetSessionTag();
  keyLen_ = sizeof key_;
  keyType_ = 0;
  (void)conf.GetSessionKey(key_, &keyLen_, &keyType_);
  conf.SetSessionInfo(tag_, src_, node_, 0xFFFB, key_, &keyLen_, keyType_);
}

void VcConfObjectTest::PostToThePeerAgain() {
  Conf().SetSessionInfo(tag_, src_, node_, dst_, key_, &keyLen_, keyType_);
}

size_t VcConfObjectTest::RefusedPosts(const std::string& log) {
  size_t refused = 0;
  for (const std::string& record : mtlogtest::Records(log))
    if (record.find("PostMsgToDispatch() Check Failed") != std::string::npos) ++refused;
  return refused;
}

void ExpectLinkedOnceAndListed(std::span<const EntryRow> rows, size_t count) {
  EXPECT_EQ(rows.size(), count);
  const std::set<const void*> listed(kMtVcEntries, kMtVcEntries + kMtVcEntryCount);
  std::set<const void*> seen;
  for (const EntryRow& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_NE(r.address, nullptr);
    EXPECT_TRUE(seen.insert(r.address).second) << "twice in the table";
    EXPECT_EQ(listed.count(r.address), 1u) << "not in the package's entry table";
  }
}

std::vector<objtest::CmdRow> RefusedRows(std::span<const EntryRow> rows, uint32_t session) {
  std::vector<objtest::CmdRow> cmds;
  cmds.reserve(rows.size());
  for (const EntryRow& r : rows) cmds.push_back({r.name, [call = r.call, session] { return call(session); }, 1, ""});
  return cmds;
}

}  // namespace vctest
