// The meeting window's model as the program makes it: a member who is not
// a roster friend but a colleague of the organization's directory (the
// account's store) shows the directory's name, portrait and department; a
// stranger keeps the number and the name the conference gave.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <cstring>

#include "chatui_fixture.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingports.h"
#include "orb/modeldata.h"
#include "orb/store/orgstore.h"
#include "shell/composition.h"

namespace composition_directory_test {

using orbui::OrbComposition;

// Each test takes a fresh meeting model from the composition, gives it members as a conference
// would, and reads the rows back, so the lookups exercised are the ones the program installs.
class CompositionDirectoryTest : public orbuitest::ChatGuiTest {
 protected:
  // Every member sits on MCU 1 and carries only ids, a number and a name. Anything more in a row
  // must therefore have come from the directory or the platform.
  static std::shared_ptr<orb::MeetingMemberData> Member(uint32_t ter, const std::string& e164, const std::string& name) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(1);
    m->setTerminalId(ter);
    m->setE164(e164);
    m->setName(name);
    return m;
  }
};

TEST_F(CompositionDirectoryTest, AMemberWhoIsADirectoryColleagueShowsNamePortraitAndDepartment) {
  orb::OrganizationUserData user;
  user.niid = "niid-bob";
  user.jid = "bob@localhost";
  user.e164 = "2002";
  user.name = "张伯";
  user.defaultField = "研发部";
  user.email = "bob@example.test";
  user.portrait64 = std::vector<uint8_t>{0x89, 'P', 'N', 'G'};
  orb::OrganizationUserEntityController::insertUser(user);
  // The colleague is stored, and the work this queued has run, before the model sees a member.
  drain();

  const std::shared_ptr<orb::MeetingModel> model = OrbComposition::shared().makeMeetingModel();
  // Both sides share only the number 2002. The conference name is that same number, so 张伯 in the
  // row can only be the directory's. Carol's 3003 has no entry in the store.
  model->addNotMeetingMember(Member(2, "2002", "2002"), {});
  model->addNotMeetingMember(Member(3, "3003", "Carol's phone"), {});
  const std::vector<orb::MemberDetailDataPtr> rows = model->notMeetingMemberArray();
  ASSERT_EQ(rows.size(), 2u);

  // A directory match fills the contact but makes no friend: isFriend() stays false for this row.
  const std::shared_ptr<orb::ContactData> bob = rows[0]->contactData();
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->name, orb::OptText("张伯"));
  EXPECT_EQ(bob->department, orb::OptText("研发部"));
  EXPECT_EQ(bob->jid, orb::OptText("bob@localhost"));
  EXPECT_EQ(bob->email, orb::OptText("bob@example.test"));
  ASSERT_TRUE(bob->portrait64.has_value());
  EXPECT_EQ(*bob->portrait64, (std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));
  EXPECT_FALSE(rows[0]->isFriend());

  // A miss still yields a contact, built from the conference's own name and number. Department and
  // portrait then hold no value at all, which is different from an empty text.
  const std::shared_ptr<orb::ContactData> carol = rows[1]->contactData();
  ASSERT_NE(carol, nullptr);
  EXPECT_EQ(carol->name, orb::OptText("Carol's phone"));
  EXPECT_EQ(carol->e164, orb::OptText("3003"));
  EXPECT_FALSE(carol->department.has_value());
  EXPECT_FALSE(carol->portrait64.has_value());

  // An empty number asks the directory nothing.
  EXPECT_EQ(OrbComposition::makeDirectoryLookup()->contactByE164(""), nullptr);
}

// A member of the composed picture whom the directory does not know is
// asked of the platform; its answer fills the row and the list is told.
TEST_F(CompositionDirectoryTest, AComposedPicturesMemberTheDirectoryDoesNotKnowIsAskedOfThePlatform) {
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  const std::shared_ptr<orb::MeetingModel> model = OrbComposition::shared().makeMeetingModel();
  int updates = 0;
  // Only calls with true are counted, so a callback reporting no change cannot satisfy the check
  // at the end.
  model->setVmpMemberUpdateBlock([&updates](bool any) {
    if (any) ++updates;
  });
  // The picture described below names its member by ids alone. The number 4004 in the query can
  // only come from this entry, so it has to be added first.
  model->addMeetingMember(Member(4, "4004", "4004"));
  drain();
  // Drops what adding the member posted, so the query found later belongs to the picture.
  ClearPosted();
  TMtVmpParam_Api param;
  std::memset(&param, 0, sizeof param);
  param.dwMtItemNum = 1;
  // The pair 1 and 4 matches Member(4, ...), whose MCU id is 1; with another pair the picture
  // would not point at the added member.
  param.atMtItem[0].tMtId.dwMcuId = 1;
  param.atMtItem[0].tMtId.dwTerId = 4;
  model->getVmpMembersFrom(param);
  drain();
  const std::string query = ev::Ev_MT_BLL_RestQueryUserInfo_Req;
  // Takes the messages posted ahead of the query, in order and without fixing their number. If the
  // query was never posted, the loop runs to the end and the assertion after it fails.
  for (const std::string& name : PostedNames()) {
    if (name == query) break;
    (void)ExpectPosted(name);
  }
  ASSERT_TRUE(ExpectPosted(query, {{"mt.TMTQueryUser", "usernum: 1 userno: \"4004\""}}));
  // Taken after the query went out, so the final comparison counts only updates that the answer
  // caused.
  const int before = updates;

  auto packet = std::make_unique<TMTWbParse_Quor_EntUsers_Api>();
  // The zero fill also ends the strings: each strncpy below copies at most size - 1 bytes, which
  // leaves the last byte 0.
  std::memset(static_cast<void*>(packet.get()), 0, sizeof *packet);
  packet->dwUsernum = 1;
  std::strncpy(packet->atUser[0].achE164, "4004", sizeof packet->atUser[0].achE164 - 1);
  std::strncpy(packet->atUser[0].achEntname, "丁一", sizeof packet->atUser[0].achEntname - 1);
  TRestErrorInfo_Api rest{};
  rest.dwErrorid = 1000;
  (void)CMtEntityCtrl::ApiMsgCallBack(6083, &rest, packet.get(), sizeof rest, sizeof *packet, 1);
  drain();
  // Read after the drain, once the answer has been worked through. The name has then gone from
  // 4004 to 丁一.
  const std::vector<orb::MemberDetailDataPtr> rows = model->vmpMemberArray();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_NE(rows[0]->contactData(), nullptr);
  EXPECT_EQ(rows[0]->contactData()->name, orb::OptText("丁一"));
  EXPECT_GT(updates, before);
}

}  // namespace composition_directory_test
