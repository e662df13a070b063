// The REST bridge's share of the platform's organization, template, monitor,
// notification, meeting and room requests, the organization downloads and
// the push server: every desktop request of them reaches the REST service in
// request mode, and every answer the REST service gives them comes back
// under its desktop name (along the route, or forwarded to the subscribers).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "modules/mtserviceresthandler.h"
#include "mtmsg/msgnames.h"

namespace bridge_rest_platform_rows_test {

// Walks the bridge's row table from the front and returns the first row whose incoming name has
// the same text, or nullptr when there is none. The result points into what Rows() hands out, so
// that table must outlive the call: a container built anew for each call would leave the pointer
// dangling. Callers test for nullptr before they read the row.
const TBridgeRow* PlatformRowOf(std::string_view incoming) {
  // The loop variable has to stay a reference. With a copy, the address returned below would be
  // that of a local that ends with the loop step.
  for (const TBridgeRow& row : CMtServiceRestHandler::Rows()) {
    // The string_view on the left makes this a comparison of characters. Two equal names stored at
    // different addresses still match, and the match is exact, so a name that is only a prefix of
    // another does not count.
    if (incoming == row.incoming) return &row;
  }
  return nullptr;
}

// Looks for the name in the bridge's subscription list, which is separate from the row table. A
// row says what becomes of a message, the subscription whether the bus delivers it by name, so the
// tests below ask both.
bool PlatformSubscribed(std::string_view name) {
  // Each entry is read as a C string by the comparison below, so the list must hold neither a null
  // pointer nor a terminating null entry.
  for (const char* subscribed : CMtServiceRestHandler::Subscription()) {
    if (name == subscribed) return true;
  }
  return false;
}

// One expected renaming, taken in the direction of the message. For a request the desktop name
// comes first: Ev_MT_BLL_RestGetGroup_Req comes in and Ev_MT_RestGetGroup_Req goes out. Both
// fields are plain C strings, so a pair written the wrong way round still compiles and shows only
// when the test runs.
struct PlatformPair {
  // The key of the row lookup and of the duplicate check, so it may stand only once in the list.
  const char* incoming;
  const char* outgoing;
};

// An answer, its desktop name and how it goes on: back along the asker's
// route (reply), or to the subscribers of the desktop name (notify: the
// notifications, and the monitors' answer, which every monitor view takes).
struct PlatformAnswer {
  // Here the name without BLL comes first, the reverse of the requests: Ev_MT_RestGetGroup_Rsp
  // comes in from the REST service and Ev_MT_BLL_RestGetGroup_Rsp goes on to the desktop.
  const char* incoming;
  const char* outgoing;
  // emRouteReply or emRouteNotify in the list below. It is written out for each answer because the
  // name does not settle it: Ev_MT_RestGetAllMonitors_Rsp is named like a reply and yet is
  // expected in notify mode.
  uint32_t mode;
};

// The desktop's requests and the REST names they become.
constexpr PlatformPair kPlatformRequests[] = {
    {ev::Ev_MT_BLL_RestGetSharedDirectoryVer_Req, ev::Ev_MT_RestGetSharedDirectoryVer_Req},
    {ev::Ev_MT_BLL_RestGetSharedDirectory_Req, ev::Ev_MT_RestGetSharedDirectory_Req},
    {ev::Ev_MT_BLL_RestGetDepartmentVersion_Req, ev::Ev_MT_RestGetDepartmentVersion_Req},
    {ev::Ev_MT_BLL_RestGetDepartmentAll_Req, ev::Ev_MT_RestGetDepartmentAll_Req},
    {ev::Ev_MT_BLL_RestGetDepartmentCompany_Req, ev::Ev_MT_RestGetDepartmentCompany_Req},
    {ev::Ev_MT_BLL_RestGetDepartmentUser_Req, ev::Ev_MT_RestGetDepartmentUser_Req},
    {ev::Ev_MT_BLL_RestGetCompanyEmployeeCount_Req, ev::Ev_MT_RestGetCompanyEmployeeCount_Req},
    {ev::Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Req, ev::Ev_MT_RestGetUserDomainAddressBookForPage_Req},
    {ev::Ev_MT_BLL_RestGetUserDomain_Req, ev::Ev_MT_RestGetUserDomain_Req},
    {ev::Ev_MT_BLL_RestGetUserDomainDepartments_Req, ev::Ev_MT_RestGetUserDomainDepartments_Req},
    {ev::Ev_MT_BLL_RestGetGroupAllDepartmentUserCount_Req, ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Req},
    {ev::Ev_MT_BLL_RestGetGroup_Req, ev::Ev_MT_RestGetGroup_Req},
    {ev::Ev_MT_BLL_RestGetPublicGroupVersion_Req, ev::Ev_MT_RestGetPublicGroupVersion_Req},
    {ev::Ev_MT_BLL_RestGetPublicGroup_Req, ev::Ev_MT_RestGetPublicGroup_Req},
    {ev::Ev_MT_BLL_RestGetPublicGroupUser_Req, ev::Ev_MT_RestGetPublicGroupUser_Req},
    {ev::Ev_MT_BLL_RestGetDepartmentAllUser_Req, ev::Ev_MT_RestGetDepartmentAllUser_Req},
    {ev::Ev_MT_BLL_RestGetAllUserDomainUser_Req, ev::Ev_MT_RestGetAllUserDomainUser_Req},
    {ev::Ev_MT_BLL_RestGetPersonalTemplateList_Req, ev::Ev_MT_RestGetPersonalTemplateList_Req},
    {ev::Ev_MT_BLL_RestGetPersonalTemplateByID_Req, ev::Ev_MT_RestGetPersonalTemplateByID_Req},
    {ev::Ev_MT_BLL_RestAddPersonalTemplate_Req, ev::Ev_MT_RestAddPersonalTemplate_Req},
    {ev::Ev_MT_BLL_RestUpdatePersonalTemplate_Req, ev::Ev_MT_RestUpdatePersonalTemplate_Req},
    {ev::Ev_MT_BLL_RestDelPersonalTemplate_Req, ev::Ev_MT_RestDelPersonalTemplate_Req},
    {ev::Ev_MT_BLL_RestGetPublicTemplateList_Req, ev::Ev_MT_RestGetPublicTemplateList_Req},
    {ev::Ev_MT_BLL_RestGetPublicTemplateByID_Req, ev::Ev_MT_RestGetPublicTemplateByID_Req},
    {ev::Ev_MT_BLL_RestAddPublicTemplate_Req, ev::Ev_MT_RestAddPublicTemplate_Req},
    {ev::Ev_MT_BLL_RestUpdatePublicTemplate_Req, ev::Ev_MT_RestUpdatePublicTemplate_Req},
    {ev::Ev_MT_BLL_RestDelPublicTemplate_Req, ev::Ev_MT_RestDelPublicTemplate_Req},
    {ev::Ev_MT_BLL_RestGetAllMonitors_Req, ev::Ev_MT_RestGetAllMonitors_Req},
    {ev::Ev_MT_BLL_RestAppGetAllNotify_Req, ev::Ev_MT_RestAppGetAllNotify_Req},
    {ev::Ev_MT_BLL_RestAppClearNotify_Req, ev::Ev_MT_RestAppClearNotify_Req},
    {ev::Ev_MT_BLL_RestAppClearAllMeetingNotify_Req, ev::Ev_MT_RestAppClearAllMeetingNotify_Req},
    {ev::Ev_MT_BLL_RestMeetingUnlock_Req, ev::Ev_MT_RestMeetingUnlock_Req},
    {ev::Ev_MT_BLL_RestMeetingRegularFeed_Req, ev::Ev_MT_RestMeetingRegularFeed_Req},
    {ev::Ev_MT_BLL_RestAddMeeting_Req, ev::Ev_MT_RestAddMeeting_Req},
    {ev::Ev_MT_BLL_RestModifyMeeting_Req, ev::Ev_MT_RestModifyMeeting_Req},
    {ev::Ev_MT_BLL_RestQueryFreeRooms_Req, ev::Ev_MT_RestQueryFreeRooms_Req},
    {ev::Ev_MT_BLL_RestQueryMeetingRegions_Req, ev::Ev_MT_RestQueryMeetingRegions_Req},
    {ev::Ev_MT_BLL_RestLockMeetingRooms_Req, ev::Ev_MT_RestLockMeetingRooms_Req},
    {ev::Ev_MT_BLL_RestStartMeetingNow_Req, ev::Ev_MT_RestStartMeetingNow_Req},
    {ev::Ev_MT_BLL_RestGetNotifyById_Req, ev::Ev_MT_RestGetNotifyById_Req},
    {ev::Ev_MT_BLL_RestGetMeetingInfo_Req, ev::Ev_MT_RestGetMeetingInfo_Req},
    {ev::Ev_MT_BLL_PushSrvLogin_Req, ev::Ev_MT_PushSrvLogin_Req},
    {ev::Ev_MT_BLL_PushSrvLogout_Req, ev::Ev_MT_PushSrvLogout_Req},
};

// The REST service's answers to them, pages and closes included, and the
// desktop names they come back under.
constexpr PlatformAnswer kPlatformAnswers[] = {
    {ev::Ev_MT_RestGetSharedDirectoryVer_Rsp, ev::Ev_MT_BLL_RestGetSharedDirectoryVer_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetSharedDirectory_Rsp, ev::Ev_MT_BLL_RestGetSharedDirectory_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetSharedDirectory_Fin_Rsp, ev::Ev_MT_BLL_RestGetSharedDirectory_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetDepartmentVersion_Rsp, ev::Ev_MT_BLL_RestGetDepartmentVersion_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetDepartmentAll_Rsp, ev::Ev_MT_BLL_RestGetDepartmentAll_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetDepartmentAll_Fin_Rsp, ev::Ev_MT_BLL_RestGetDepartmentAll_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetDepartmentCompany_Rsp, ev::Ev_MT_BLL_RestGetDepartmentCompany_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetDepartmentCompany_Fin_Rsp, ev::Ev_MT_BLL_RestGetDepartmentCompany_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetDepartmentUser_Rsp, ev::Ev_MT_BLL_RestGetDepartmentUser_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetDepartmentUser_Fin_Rsp, ev::Ev_MT_BLL_RestGetDepartmentUser_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetCompanyEmployeeCount_Rsp, ev::Ev_MT_BLL_RestGetCompanyEmployeeCount_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetUserDomainAddressBookForPage_Rsp, ev::Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetUserDomain_Rsp, ev::Ev_MT_BLL_RestGetUserDomain_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetUserDomain_Fin_Rsp, ev::Ev_MT_BLL_RestGetUserDomain_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetUserDomainDepartments_Rsp, ev::Ev_MT_BLL_RestGetUserDomainDepartments_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetUserDomainDepartments_Fin_Rsp, ev::Ev_MT_BLL_RestGetUserDomainDepartments_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Rsp, ev::Ev_MT_BLL_RestGetGroupAllDepartmentUserCount_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetGroup_Rsp, ev::Ev_MT_BLL_RestGetGroup_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetPublicGroupVersion_Rsp, ev::Ev_MT_BLL_RestGetPublicGroupVersion_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetPublicGroup_Rsp, ev::Ev_MT_BLL_RestGetPublicGroup_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetPublicGroup_Fin_Rsp, ev::Ev_MT_BLL_RestGetPublicGroup_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetPublicGroupUser_Rsp, ev::Ev_MT_BLL_RestGetPublicGroupUser_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetPublicGroupUser_Fin_Rsp, ev::Ev_MT_BLL_RestGetPublicGroupUser_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetDepartmentAllUser_Rsp, ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp, ev::Ev_MT_BLL_RestGetDepartmentAllUser_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetAllUserDomainUser_Rsp, ev::Ev_MT_BLL_RestGetAllUserDomainUser_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp, ev::Ev_MT_BLL_RestGetAllUserDomainUser_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetPersonalTemplateList_Rsp, ev::Ev_MT_BLL_RestGetPersonalTemplateList_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetPersonalTemplateList_Fin_Rsp, ev::Ev_MT_BLL_RestGetPersonalTemplateList_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetPersonalTemplateByID_Rsp, ev::Ev_MT_BLL_RestGetPersonalTemplateByID_Rsp, emRouteReply},
    {ev::Ev_MT_RestAddPersonalTemplate_Rsp, ev::Ev_MT_BLL_RestAddPersonalTemplate_Rsp, emRouteReply},
    {ev::Ev_MT_RestAddPersonalTemplate_Ntf, ev::Ev_MT_BLL_RestAddPersonalTemplate_Ntf, emRouteNotify},
    {ev::Ev_MT_RestUpdatePersonalTemplate_Rsp, ev::Ev_MT_BLL_RestUpdatePersonalTemplate_Rsp, emRouteReply},
    {ev::Ev_MT_RestUpdatePersonalTemplate_Ntf, ev::Ev_MT_BLL_RestUpdatePersonalTemplate_Ntf, emRouteNotify},
    {ev::Ev_MT_RestDelPersonalTemplate_Rsp, ev::Ev_MT_BLL_RestDelPersonalTemplate_Rsp, emRouteReply},
    {ev::Ev_MT_RestDelPersonalTemplate_Ntf, ev::Ev_MT_BLL_RestDelPersonalTemplate_Ntf, emRouteNotify},
    {ev::Ev_MT_RestGetPublicTemplateList_Rsp, ev::Ev_MT_BLL_RestGetPublicTemplateList_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetPublicTemplateList_Fin_Rsp, ev::Ev_MT_BLL_RestGetPublicTemplateList_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetPublicTemplateByID_Rsp, ev::Ev_MT_BLL_RestGetPublicTemplateByID_Rsp, emRouteReply},
    {ev::Ev_MT_RestAddPublicTemplate_Rsp, ev::Ev_MT_BLL_RestAddPublicTemplate_Rsp, emRouteReply},
    {ev::Ev_MT_RestAddPublicTemplate_Ntf, ev::Ev_MT_BLL_RestAddPublicTemplate_Ntf, emRouteNotify},
    {ev::Ev_MT_RestUpdatePublicTemplate_Rsp, ev::Ev_MT_BLL_RestUpdatePublicTemplate_Rsp, emRouteReply},
    {ev::Ev_MT_RestUpdatePublicTemplate_Ntf, ev::Ev_MT_BLL_RestUpdatePublicTemplate_Ntf, emRouteNotify},
    {ev::Ev_MT_RestDelPublicTemplate_Rsp, ev::Ev_MT_BLL_RestDelPublicTemplate_Rsp, emRouteReply},
    {ev::Ev_MT_RestDelPublicTemplate_Ntf, ev::Ev_MT_BLL_RestDelPublicTemplate_Ntf, emRouteNotify},
    {ev::Ev_MT_RestGetAllMonitors_Rsp, ev::Ev_MT_BLL_RestGetAllMonitors_Rsp, emRouteNotify},
    {ev::Ev_MT_RestGetMonitorGroups_Rsp, ev::Ev_MT_BLL_RestGetMonitorGroups_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetMonitorGroups_Fin_Rsp, ev::Ev_MT_BLL_RestGetMonitorGroups_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetMonitorInGroup_Rsp, ev::Ev_MT_BLL_RestGetMonitorInGroup_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetMonitorInGroup_Fin_Rsp, ev::Ev_MT_BLL_RestGetMonitorInGroup_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestAppGetAllNotify_Rsp, ev::Ev_MT_BLL_RestAppGetAllNotify_Rsp, emRouteReply},
    {ev::Ev_MT_RestAppClearNotify_Rsp, ev::Ev_MT_BLL_RestAppClearNotify_Rsp, emRouteReply},
    {ev::Ev_MT_RestAppClearAllMeetingNotify_Rsp, ev::Ev_MT_BLL_RestAppClearAllMeetingNotify_Rsp, emRouteReply},
    {ev::Ev_MT_RestMeetingUnlock_Rsp, ev::Ev_MT_BLL_RestMeetingUnlock_Rsp, emRouteReply},
    {ev::Ev_MT_RestMeetingRegularFeed_Rsp, ev::Ev_MT_BLL_RestMeetingRegularFeed_Rsp, emRouteReply},
    {ev::Ev_MT_RestAddMeeting_Rsp, ev::Ev_MT_BLL_RestAddMeeting_Rsp, emRouteReply},
    {ev::Ev_MT_RestModifyMeeting_Rsp, ev::Ev_MT_BLL_RestModifyMeeting_Rsp, emRouteReply},
    {ev::Ev_MT_RestQueryFreeRooms_Rsp, ev::Ev_MT_BLL_RestQueryFreeRooms_Rsp, emRouteReply},
    {ev::Ev_MT_RestQueryFreeRooms_Fin_Rsp, ev::Ev_MT_BLL_RestQueryFreeRooms_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestQueryMeetingRegions_Rsp, ev::Ev_MT_BLL_RestQueryMeetingRegions_Rsp, emRouteReply},
    {ev::Ev_MT_RestQueryMeetingRegions_Fin_Rsp, ev::Ev_MT_BLL_RestQueryMeetingRegions_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestLockMeetingRooms_Rsp, ev::Ev_MT_BLL_RestLockMeetingRooms_Rsp, emRouteReply},
    {ev::Ev_MT_RestLockMeetingRooms_Fin_Rsp, ev::Ev_MT_BLL_RestLockMeetingRooms_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestStartMeetingNow_Rsp, ev::Ev_MT_BLL_RestStartMeetingNow_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetNotifyById_Rsp, ev::Ev_MT_BLL_RestGetNotifyById_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetMeetingInfo_Rsp, ev::Ev_MT_BLL_RestGetMeetingInfo_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetParticipants_Rsp, ev::Ev_MT_BLL_RestGetParticipants_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetParticipants_Fin_Rsp, ev::Ev_MT_BLL_RestGetParticipants_Fin_Rsp, emRouteReply},
    {ev::Ev_MT_RestGetCometdMessage_Ntf, ev::Ev_MT_BLL_RestGetCometdMessage_Ntf, emRouteNotify},
    {ev::Ev_MT_PushSrvLogin_Rsp, ev::Ev_MT_BLL_PushSrvLogin_Rsp, emRouteReply},
    {ev::Ev_MT_PushSrvLogout_Rsp, ev::Ev_MT_BLL_PushSrvLogout_Rsp, emRouteReply},
};

// Checks the bridge's static tables only: no bus is started and no message is sent. For each
// listed request it finds the row by the desktop name, compares name, post and mode, and then
// looks the name up in the subscription list. A new desktop request of this group is covered once
// it has its pair in kPlatformRequests.
TEST(BridgeRestPlatformRows, EveryRequestGoesToTheRestServiceInRequestMode) {
  // Holds std::string copies, so a repeated name is found by its text and not by its address.
  std::set<std::string> seen;
  for (const PlatformPair& pair : kPlatformRequests) {
    // The checks below are shared by all pairs, so this puts the name of the failing pair into the
    // failure message.
    SCOPED_TRACE(pair.incoming);
    // insert gives false in second when the name is already there. This guards the list in this
    // test against a pair entered twice, for example by copying a line and forgetting to change
    // it.
    EXPECT_TRUE(seen.insert(pair.incoming).second);
    const TBridgeRow* row = PlatformRowOf(pair.incoming);
    // Must be an ASSERT, since the next lines read through the pointer. It ends the whole test and
    // not just this step, so the pairs after a missing row are not looked at in that run.
    ASSERT_NE(row, nullptr);
    // Compares the text. EXPECT_EQ on two const char* values would compare addresses.
    EXPECT_STREQ(row->outgoing, pair.outgoing);
    EXPECT_EQ(row->post, EmBridgePost::kDispatch);
    // Request mode leaves the asking session on the message's path. The answers expected in reply
    // mode below depend on it, because they find the asker along that path.
    EXPECT_EQ(row->mode, emRouteRequest);
    // The row alone is not enough: the desktop sends its request by name, and the bridge has to be
    // subscribed to that name to be handed it.
    EXPECT_TRUE(PlatformSubscribed(pair.incoming));
  }
}

// Answers to one asker go back along its route, or are forwarded to the
// subscribers of their desktop name; notifications are always forwarded.
TEST(BridgeRestPlatformRows, EveryAnswerComesBackUnderItsDesktopName) {
  std::set<std::string> seen;
  for (const PlatformAnswer& pair : kPlatformAnswers) {
    SCOPED_TRACE(pair.incoming);
    // Checked on the incoming name only, so two different answers may share a desktop name without
    // failing here.
    EXPECT_TRUE(seen.insert(pair.incoming).second);
    const TBridgeRow* row = PlatformRowOf(pair.incoming);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->outgoing, pair.outgoing);
    // Decided by the end of the name's text and not by the mode, so it also holds for a row whose
    // mode is wrong. The monitors' answer ends in _Rsp and therefore does not count as a
    // notification, though its mode is notify.
    const bool notification = std::string_view(pair.incoming).ends_with("_Ntf");
    // A plain EXPECT, so a wrong mode is reported and the checks below still run for the same
    // answer.
    EXPECT_EQ(row->mode, pair.mode);
    if (notification) {
      // Only rules out kDispatch, the post that every request above must have; which other post a
      // notification uses is left open. For answers that are not notifications the post is not
      // checked at all.
      EXPECT_NE(row->post, EmBridgePost::kDispatch);
    }
    // A forwarded name reaches the bridge only when it is subscribed.
    if (row->mode == emRouteNotify) {
      // The branch follows the mode in the table, not the expected one. With a wrong mode the
      // subscription is therefore measured against what the row really does, and the mismatch
      // itself has been reported above.
      EXPECT_TRUE(PlatformSubscribed(pair.incoming));
    } else {
      // A reply is addressed to the service through the request's session and path, so it arrives
      // without a subscription. Adding a reply name to the subscription list makes this fail, and
      // so does turning an answer from notify to reply while leaving its subscription in place.
      EXPECT_FALSE(PlatformSubscribed(pair.incoming));
    }
  }
}

}  // namespace bridge_rest_platform_rows_test
