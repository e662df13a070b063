// The meeting-control object's payloads of megabytes on a thread whose
// stack is far smaller than any of them (512 KB): a meeting's details
// (8,900,024 bytes) and a personal template (8,956,716 bytes) of full
// records are built on the heap, posted whole and freed. The test's ASan
// build checks that nothing is read or written out of place.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "conv_test_support.h"
#include "mg_fixture.h"
#include "mtapi/mtapi_structs.h"
#include "mtmeetingctrl.h"
#include "mtmg_objref.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace mg_rslt_stack_test {

using convtest::FillOversized;
using convtest::OnSmallStack;
using convtest::Oversize;

constexpr size_t kApiTaskStack = 512 * 1024;

class MgRsltStackTest : public mgtest::MgApiTest {
 protected:
  // A full record: every text longer than its member, the lists beyond
  // their capacities in the upper levels.
  template <class R>
  static CMtMsg Full(const char* name, uint32_t errorId) {
    CMtMsg msg;
    msg.SetMsgId(name);
    mt::TRestErrorInfo error;
    error.set_errorid(errorId);
    msg.AddBody(error);
    R rec;
    FillOversized(&rec, Oversize{.outer = 300, .outerLevels = 3, .inner = 3, .deepest = -1, .text = std::string(300, 'x')});
    msg.AddBody(rec);
    return msg;
  }
};

TEST_F(MgRsltStackTest, MeetingDetailsAndPersonalTemplateOnASmallStack) {
  MtMgObjRef<IMtMeetingCtrl> ref(1, IID_IMtMeetingCtrl);
  ASSERT_TRUE(ref);
  IMtMeetingCtrl* ctrl = ref.get();
  CMtMsg info = Full<mt::TMTConfInfoById>(ev::Ev_MT_BLL_RestGetMeetingInfo_Rsp, 1000);
  CMtMsg tpl = Full<mt::TMTPerTemplateInfo>(ev::Ev_MT_BLL_RestGetPersonalTemplateByID_Rsp, 1000);
  CMtMsg failed = Full<mt::TMTConfInfoById>(ev::Ev_MT_BLL_RestGetMeetingInfo_Rsp, 7);
  uint32_t results[3] = {};
  OnSmallStack(
      [&] {
        results[0] = ctrl->OnRestGetMeetingInfo_Rsp(&info, 0, 0);
        results[1] = ctrl->OnRestGetPersonalTemplateByID_Rsp(&tpl, 0, 0);
        results[2] = ctrl->OnRestGetMeetingInfo_Rsp(&failed, 0, 0);
      },
      kApiTaskStack);
  EXPECT_EQ(results[0], 1u);
  EXPECT_EQ(results[1], 1u);
  EXPECT_EQ(results[2], 1u);

  const auto details = EventsOf(4029);
  ASSERT_EQ(details.size(), 2u);
  ASSERT_EQ(details[0].len2, 8900024u);
  const auto d = objtest::As<TMTConfInfoById_Api>(details[0].data2);
  EXPECT_EQ(d->dwId, 0xFFFFFFFFu);
  EXPECT_EQ(std::string(d->achSubject), std::string(sizeof d->achSubject - 1, 'x')) << "cut at its member";
  EXPECT_TRUE(objtest::AllZero(details[1].data2)) << "a failed result's details stay zero";
  EXPECT_EQ(details[1].len2, 8900024u);

  const auto templates = EventsOf(4087);
  ASSERT_EQ(templates.size(), 1u);
  ASSERT_EQ(templates[0].len2, 8956716u);
  const auto t = objtest::As<TMTPerTemplateInfo_Api>(templates[0].data2);
  EXPECT_EQ(t->dwTemplateid, 0xFFFFFFFFu);
  EXPECT_EQ(t->dwMemberCount, 256u) << "clipped to the struct's capacity";
  EXPECT_EQ(t->dwVideoCount, 16u);
}

}  // namespace mg_rslt_stack_test
