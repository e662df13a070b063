// The contact and organization adapters behind the real contact-manager
// package: the platform's answers delivered to session 1 as the REST service
// sends them reach the models as notifications, the records the package
// fills passed on whole (the department-all-user page with its first
// department read from the package's event buffer, the group text as its
// bytes, the 64-bit department version, the account), the public-group
// user pages and their end marker in order.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"

namespace contact_api_test {

using ctrltest::CtrlTest;

// Runs each case the same way: it names the event numbers to observe, delivers platform answers as
// records in protobuf text form, drains the queue, and then examines the notes collected for those
// numbers. Observe comes before the first Deliver, and notes are read only after Drain. OnlyNote
// serves the events expected exactly once; paged events are read through NotesOf directly.
class ContactApiTest : public ctrltest::CtrlApiTest {
 protected:
  // The one notification of the event; a failure (and an empty note) otherwise.
  ctrltest::Note OnlyNote(uint32_t event) {
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and this
    // method returns a note. The test therefore goes on after a wrong count, so the empty case is
    // handled below before notes[0] is touched.
    const auto notes = NotesOf(event);
    EXPECT_EQ(notes.size(), 1u) << event;
    return notes.empty() ? ctrltest::Note{} : notes[0];
  }
};

TEST_F(ContactApiTest, ADepartmentAllUserPageCarriesItsFirstDepartmentThenTheEndMarker) {
  Observe({6080, 6081});
  // Two departments go in, 7 and 8, but the page has room for one: the checks below want number 7
  // with its name.
  Deliver(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp,
          {{"mt.TRestErrorInfo", "errorid: 1000"},
           {"mt.TMTWbParse_Quor_departmentUsers", "userNum: 2 user { name: 'Ann' } user { name: 'Bob' }"},
           {"mt.TMTWbParse_Quor_Departments",
            "departmentnum: 2 department { departmentid: 7 departmentname: 'R&D' } department { departmentid: 8 }"}});
  // The end marker is delivered without records, which is why its note must carry no info at all.
  Deliver(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Fin_Rsp);
  (void)Drain();
  const ctrltest::Note page = OnlyNote(6080);
  // The vectors must match in number, order and spelling, so an additional or renamed key fails
  // here, before a value is read by its key.
  ASSERT_EQ(CtrlTest::Keys(page), (std::vector<std::string>{"TRestErrorInfo_Api", "TMTWbParse_Quor_Department_Api",
                                                             "TMTWbParse_Quor_departmentUsers_Api"}));
  EXPECT_EQ(CtrlTest::ValueOf<TRestErrorInfo_Api>(page, "TRestErrorInfo_Api").dwErrorid, 1000u);
  const auto dept = CtrlTest::ValueOf<TMTWbParse_Quor_Department_Api>(page, "TMTWbParse_Quor_Department_Api");
  EXPECT_EQ(dept.dwDepartmentid, 7u);
  EXPECT_STREQ(dept.achDepartmentname, "R&D");
  const mtc::platform::Box users = CtrlTest::BoxOf(page, "TMTWbParse_Quor_departmentUsers_Api");
  // The box is raw bytes until the cast below; its size must equal the struct's first, or the
  // field reads could run past its end.
  ASSERT_EQ(users.size(), sizeof(TMTWbParse_Quor_departmentUsers_Api));
  const auto* list = reinterpret_cast<const TMTWbParse_Quor_departmentUsers_Api*>(users.data());
  EXPECT_EQ(list->dwUserNum, 2u);
  EXPECT_STREQ(list->atUser[1].achName, "Bob");
  EXPECT_EQ(OnlyNote(6081).info, nullptr);
}

// A failed request: the error record, a zero department and no users.
TEST_F(ContactApiTest, AFailedDepartmentAllUserRequestPostsAZeroDepartment) {
  Observe({6080});
  // Only the error record is delivered, yet the page must still hold a department and a user list
  // of full size.
  Deliver(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp, {{"mt.TRestErrorInfo", "errorid: 20005 errorinfo: 'denied'"}});
  (void)Drain();
  const ctrltest::Note page = OnlyNote(6080);
  const auto error = CtrlTest::ValueOf<TRestErrorInfo_Api>(page, "TRestErrorInfo_Api");
  EXPECT_EQ(error.dwErrorid, 20005u);
  EXPECT_STREQ(error.achErrorinfo, "denied");
  const mtc::platform::Box dept = CtrlTest::BoxOf(page, "TMTWbParse_Quor_Department_Api");
  ASSERT_EQ(dept.size(), sizeof(TMTWbParse_Quor_Department_Api));
  // Checked byte by byte rather than by field, so that remains of another department would show in
  // the name as well as in the number.
  for (size_t i = 0; i < dept.size(); ++i) ASSERT_EQ(dept.data()[i], 0) << "byte " << i;
  const mtc::platform::Box users = CtrlTest::BoxOf(page, "TMTWbParse_Quor_departmentUsers_Api");
  ASSERT_EQ(users.size(), sizeof(TMTWbParse_Quor_departmentUsers_Api));
  EXPECT_EQ(reinterpret_cast<const TMTWbParse_Quor_departmentUsers_Api*>(users.data())->dwUserNum, 0u) << "no users";
}

TEST_F(ContactApiTest, TheGroupTextArrivesAsTheBytesThePlatformSent) {
  Observe({6121});
  // A text cut inside its second character: no valid UTF-8, its bytes all the same.
  Deliver(ev::Ev_MT_BLL_RestGetGroup_Rsp,
          {{"mt.TRestErrorInfo", "errorid: 1000"}, {"mt.TString", "value: 'G\\347\\273'"}});
  (void)Drain();
  // The doubled backslashes leave the octal escapes to the protobuf text parser: \347 is 0xE7 and
  // \273 is 0xBB, so three bytes are sent in all.
  const mtc::platform::Box text = CtrlTest::BoxOf(OnlyNote(6121), "NSString");
  ASSERT_EQ(text.size(), 129u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data())), "G\xe7\xbb");
  // The string comparison above stops at the first zero; this loop covers the rest, bytes 3 to 128
  // of the 129.
  for (size_t i = 3; i < text.size(); ++i) ASSERT_EQ(text.data()[i], 0) << "byte " << i;
}

TEST_F(ContactApiTest, TheDepartmentVersionAndTheAccountArriveWhole) {
  Observe({6070, 6091});
  // 4294967301 is 2^32 + 5: a version squeezed through 32 bits anywhere on the way would arrive as
  // 5.
  Deliver(ev::Ev_MT_BLL_RestGetDepartmentVersion_Rsp,
          {{"mt.TRestErrorInfo", "errorid: 1000"}, {"mt.TU64", "value: 4294967301"}});
  Deliver(ev::Ev_MT_BLL_RestGetAccountInfo_Rsp,
          {{"mt.TRestErrorInfo", "errorid: 1000"},
           {"mt.TMTWbParse_Quor_EntUser", "account: 'alice' e164: '0512110001' entname: 'Alice'"}});
  (void)Drain();
  EXPECT_EQ(CtrlTest::ValueOf<uint64_t>(OnlyNote(6070), "uint64_t"), 4294967301ull);
  const ctrltest::Note account = OnlyNote(6091);
  ASSERT_EQ(CtrlTest::Keys(account), (std::vector<std::string>{"TRestErrorInfo_Api", "TMTWbParse_Quor_EntUser_Api"}));
  const mtc::platform::Box user = CtrlTest::BoxOf(account, "TMTWbParse_Quor_EntUser_Api");
  ASSERT_EQ(user.size(), sizeof(TMTWbParse_Quor_EntUser_Api));
  const auto* entUser = reinterpret_cast<const TMTWbParse_Quor_EntUser_Api*>(user.data());
  EXPECT_STREQ(entUser->achAccount, "alice");
  EXPECT_STREQ(entUser->achE164, "0512110001");
}

TEST_F(ContactApiTest, PublicGroupUserPagesArriveInOrderThenTheirEndMarker) {
  Observe({6125, 6126});
  for (const char* account : {"u1", "u2", "u3"}) {
    Deliver(ev::Ev_MT_BLL_RestGetPublicGroupUser_Rsp,
            {{"mt.TRestErrorInfo", "errorid: 1000"},
             {"mt.TMTPublicGroupUsers", std::string("user_info { account: '") + account + "' }"}});
  }
  Deliver(ev::Ev_MT_BLL_RestGetPublicGroupUser_Fin_Rsp);
  (void)Drain();
  const auto pages = NotesOf(6125);
  // Fatal on purpose: the loop below indexes expected, which has three entries, by page number.
  ASSERT_EQ(pages.size(), 3u);
  const char* expected[] = {"u1", "u2", "u3"};
  for (size_t i = 0; i < pages.size(); ++i) {
    const mtc::platform::Box box = CtrlTest::BoxOf(pages[i], "TMTPublicGroupUsers_Api");
    ASSERT_EQ(box.size(), sizeof(TMTPublicGroupUsers_Api));
    const auto* users = reinterpret_cast<const TMTPublicGroupUsers_Api*>(box.data());
    // The delivered text names one user and gives no count, yet the record must say 1.
    EXPECT_EQ(users->dwUserInfoNum, 1u);
    EXPECT_STREQ(users->atUserInfo[0].achAccount, expected[i]);
  }
  EXPECT_EQ(OnlyNote(6126).info, nullptr);
}

}  // namespace contact_api_test
