// The converters of the web platform's answers and requests (meetings, rooms,
// notifications, templates, the organization directory, accounts), of the
// chat-room, hint and video-source records, of the microphone, diagnosis and
// agent records, and of the certificate, self-test and intelligent-function
// records: texts cut at their width, lists clipped with their counts, count
// fields never above the elements present, enumeration values, and the
// meeting details (8.9 MB) converted in place on the heap.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "conv_test_support.h"
#include "mtapi/mtapi_structs.h"
#include "mtlogtest/debug_log_capture.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structdevice.pb.h"
#include "structim.pb.h"
#include "structmp.pb.h"
#include "structnet.pb.h"
#include "structrest.pb.h"

namespace conv_catalogue_test {

using convtest::Chars;
using convtest::New;
using convtest::Numbered;
// The meeting details converted on a thread whose stack (2 MB) is far
// smaller than they are.
using convtest::OnSmallStack;

// ---- web-interface results and meeting-management responses

TEST(ConvCatalogueWeb, RestErrorKeepsFourParamsAndCutsItsText) {
  mt::TRestErrorInfo rec;
  rec.set_errorinfo(Chars(300, 'e'));
  rec.set_apitype(mt::emMeetingAPI);
  rec.set_errorid(1000);
  rec.set_nackeventid(77);
  for (uint32_t v : {11u, 12u, 13u, 14u, 15u, 16u}) rec.add_params(v);
  auto api = New<TRestErrorInfo_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_LoginPlatformAPIRsp(&rec, api.get()));
  EXPECT_EQ(Chars(256, 'e'), std::string(api->achErrorinfo));
  EXPECT_EQ(3, api->emApitype);
  EXPECT_EQ(1000u, api->dwErrorid);
  EXPECT_EQ(77u, api->dwNackeventid);
  ASSERT_EQ(4u, api->dwParamsNum);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(11u + i, api->Params[i]);
}

TEST(ConvCatalogueWeb, RoomListTakesTheListNotItsCount) {
  struct Case {
    uint32_t count;
    int rooms;
    int32_t expected;
  };
  const Case cases[] = {{3, 60, 50}, {0, 4, 4}, {90, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rooms);
    mt::TMTShortRooms rec;
    rec.set_count(c.count);
    for (int i = 0; i < c.rooms; ++i) {
      auto* r = rec.add_items();
      r->set_id(100 + i);
      r->set_name(Chars(140, 'n'));
      r->set_regionname(Numbered("region", i));
    }
    auto api = New<TMTShortRooms_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_RoomListByName(&rec, api.get()));
    ASSERT_EQ(c.expected, api->iCount);
    for (int i = 0; i < c.expected; ++i) {
      EXPECT_EQ(100 + i, api->atItems[i].iId);
      EXPECT_EQ(Chars(128, 'n'), api->atItems[i].achName);
      EXPECT_EQ(Numbered("region", i), api->atItems[i].achRegionname);
    }
  }
}

// The count-field lists: the record's count clipped to the capacity and, as
// a count above the elements present is no valid input, to those elements.
TEST(ConvCatalogueWeb, CountFieldListsStopAtTheElementsPresent) {
  struct Case {
    uint32_t count;
    int items;
    uint32_t expected;
  };
  const Case cases[] = {{2, 5, 2}, {60, 60, 50}, {9, 3, 3}, {0, 4, 0}, {4000000000u, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.items));
    mt::TMTShortMeetings meetings;
    mt::TMTRooms rooms;
    meetings.set_count(c.count);
    rooms.set_count(c.count);
    for (int i = 0; i < c.items; ++i) {
      meetings.add_items()->set_id(500 + i);
      rooms.add_items()->set_id(700 + i);
    }
    auto m = New<TMTShortMeetings_Api>(0);
    ASSERT_EQ(1, Pb2Api_RestGetShortMeeting(&meetings, m.get()));
    EXPECT_EQ(c.expected, m->dwCount);
    auto r = New<TMTRooms_Api>(0);
    ASSERT_EQ(1, Pb2Api_TMTRooms(&rooms, r.get()));
    EXPECT_EQ(c.expected, r->dwCount);
    for (uint32_t i = 0; i < c.expected; ++i) {
      EXPECT_EQ(static_cast<int32_t>(500 + i), m->atItems[i].iId);
      EXPECT_EQ(static_cast<int32_t>(700 + i), r->atItems[i].iId);
    }
    if (c.expected < 50) {
      EXPECT_EQ(0, m->atItems[c.expected].iId);
    }
  }
}

TEST(ConvCatalogueWeb, ParticipantsClipTo32InTheirByteCount) {
  mt::TMTConfInfoParticipants rec;
  rec.set_participantcount(40);
  rec.set_confe164(Chars(40, '5'));
  rec.set_id(9);
  for (int i = 0; i < 40; ++i) {
    auto* p = rec.add_participantinfo();
    p->set_niid(Numbered("niid", i));
    p->set_participantno(Chars(30, '1'));
    p->set_participantresponse(i % 2 == 0 ? mt::emResponseParticipant : mt::emResponseReject);
    p->set_participanttype(i);
  }
  auto api = New<TMTConfInfoParticipants_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TMTConfInfoParticipants(&rec, api.get()));
  EXPECT_EQ(40u, api->dwParticipantcount);
  EXPECT_EQ(Chars(32, '5'), api->achConfe164);
  EXPECT_EQ(9u, api->dwId);
  ASSERT_EQ(32, api->byParticipantinfoNum);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(Numbered("niid", i), api->atParticipantinfo[i].achNiid);
    EXPECT_EQ(Chars(20, '1'), api->atParticipantinfo[i].achParticipantNo);
    EXPECT_EQ(i % 2 == 0 ? 2 : 1, api->atParticipantinfo[i].emParticipantresponse);
    EXPECT_EQ(static_cast<uint32_t>(i), api->atParticipantinfo[i].dwParticipanttype);
  }
}

TEST(ConvCatalogueWeb, RegularMeetingKeeps5000IdsInItsShortCount) {
  mt::TMTContentRegularMeeting rec;
  rec.set_regularid(42);
  rec.set_isvideomeeting(true);
  rec.set_brief(Chars(1600, 'b'));
  rec.set_weekdays(Chars(30, 'w'));
  for (uint32_t i = 0; i < 6000; ++i) rec.add_meetingid(i + 1);
  auto api = New<TMTContentRegularMeeting_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TMTContentRegularMeeting(&rec, api.get()));
  EXPECT_EQ(42u, api->dwRegularid);
  EXPECT_EQ(1, api->bIsvideomeeting);
  EXPECT_EQ(Chars(1500, 'b'), api->achBrief);
  EXPECT_EQ(Chars(20, 'w'), api->achWeekdays);
  ASSERT_EQ(5000, api->wMeetingidNum);
  EXPECT_EQ(1u, api->adwMeetingid[0]);
  EXPECT_EQ(5000u, api->adwMeetingid[4999]);
}

TEST(ConvCatalogueWeb, MeetingListsWithoutRoomsAndRoomsOfTheContents) {
  mt::TMTMeetingLists rec;
  rec.mutable_meetings()->set_count(1);
  rec.mutable_meetings()->add_items()->set_subject(Chars(120, 's'));
  auto api = New<TMTMeetingLists_Api>(0);
  ASSERT_EQ(1, Pb2Api_MeetingListOfPerson(&rec, api.get()));
  EXPECT_EQ(0, api->tRelatedRooms.iCount);
  ASSERT_EQ(1u, api->tMeetings.dwCount);
  EXPECT_EQ(Chars(100, 's'), api->tMeetings.atItems[0].achSubject);

  // A content's rooms: the size of the room list, clipped to 10; the
  // record's room count is not read.
  mt::TMTContentCreateMeeting create;
  create.set_isvideomeeting(false);
  create.set_phone(Chars(40, '6'));
  create.mutable_room()->set_roomcount(1);
  for (int i = 0; i < 12; ++i) {
    auto* r = create.mutable_room()->add_roominfo();
    r->set_id(i + 1);
    r->set_regionname(Chars(60, 'g'));
  }
  auto content = New<TMTContentCreateMeeting_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TMTContentCreateMeeting(&create, content.get()));
  EXPECT_EQ(0, content->bIsvideomeeting);
  EXPECT_EQ(Chars(30, '6'), content->achPhone);
  ASSERT_EQ(10u, content->tRoom.dwRoomCount);
  EXPECT_EQ(10u, content->tRoom.atRoomInfo[9].dwId);
  EXPECT_EQ(Chars(50, 'g'), content->tRoom.atRoomInfo[9].achRegionname);
}

TEST(ConvCatalogueWeb, NotificationContentsAndTheirWidths) {
  mt::TMTCommonConfInfo common;
  common.set_id(3);
  common.set_messagetype(111);
  common.set_createtime(Chars(25, '2'));
  auto c = New<TMTCommonConfInfo_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TMTCommonConfInfo(&common, c.get()));
  EXPECT_EQ(3u, c->dwId);
  EXPECT_EQ(111u, c->dwMessagetype);
  EXPECT_EQ(Chars(20, '2'), c->achCreatetime);
  EXPECT_EQ("", std::string(c->achReceiverniid));

  mt::TMTContentDeadlineChanged deadline;
  deadline.set_deadline(Chars(25, 'd'));
  auto d = New<TMTContentDeadlineChanged_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TMTContentDeadlineChanged(&deadline, d.get()));
  EXPECT_EQ(Chars(20, 'd'), d->achDeadline);

  mt::TMTContentFeedback feedback;
  feedback.set_niid(Chars(70, 'f'));
  feedback.set_isparticipated(mt::emResponseCustom);
  feedback.set_reasonid(8);
  feedback.set_isvideomeeting(true);
  auto f = New<TMTContentFeedback_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TMTContentFeedback(&feedback, f.get()));
  EXPECT_EQ(Chars(64, 'f'), f->achNiid);
  EXPECT_EQ(3, f->emIsparticipated);
  EXPECT_EQ(8u, f->dwReasonid);
  EXPECT_EQ(1, f->bIsvideomeeting);

  mt::TMTContentRoomId room;
  room.set_id(0xFFFFFFFF);
  TMTContentRoomId_Api r{};
  ASSERT_EQ(1, Pb2Api_TMTContentRoomId(&room, &r));
  EXPECT_EQ(0xFFFFFFFFu, r.dwId);

  mt::TMTContentUpdateMeeting update;
  update.set_bookmeetingid(Chars(80, 'k'));
  update.set_beforesubject(Chars(120, 'p'));
  auto u = New<TMTContentUpdateMeeting_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TMTContentUpdateMeeting(&update, u.get()));
  EXPECT_EQ(Chars(64, 'k'), u->achBookmeetingid);
  EXPECT_EQ(Chars(100, 'p'), u->achBeforesubject);
  EXPECT_EQ(0u, u->tRoom.dwRoomCount);
}

TEST(ConvCatalogueWeb, RoomDetailsAndRegularMeetingWidths) {
  mt::TMTRoomInfoById room;
  room.set_id(1);
  room.set_name(Chars(70, 'r'));
  room.set_e164(Chars(20, '7'));
  room.set_remark(Chars(110, 'm'));
  room.set_devicemask(0x55);
  auto r = New<TMTRoomInfoById_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TMTRoomInfoById(&room, r.get()));
  EXPECT_EQ(Chars(60, 'r'), r->achName);
  EXPECT_EQ(Chars(16, '7'), r->achE164);
  EXPECT_EQ(Chars(100, 'm'), r->achRemark);
  EXPECT_EQ(0x55u, r->dwDevicemask);

  mt::TMTRegularInfo regular;
  regular.set_organizer(Chars(40, 'o'));
  regular.set_weekdays(Chars(70, 'w'));
  regular.mutable_meeting_ids()->set_count(25);
  for (uint32_t i = 0; i < 25; ++i) regular.mutable_meeting_ids()->add_items(i + 10);
  auto g = New<TMTRegularInfo_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TMTRegularInfo(&regular, g.get()));
  EXPECT_EQ(Chars(30, 'o'), g->achOrganizer);
  EXPECT_EQ(Chars(64, 'w'), g->achWeekdays);
  ASSERT_EQ(20u, g->tMeetingIds.dwCount);
  EXPECT_EQ(29u, g->tMeetingIds.adwItems[19]);
}

// ---- account and contact requests

TEST(ConvCatalogueAccount, QueryUserSendsAtMost50Numbers) {
  struct Case {
    uint32_t count;
    int expected;
  };
  const Case cases[] = {{70, 50}, {50, 50}, {3, 3}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    auto api = New<TMTQueryUser_Api>(0);
    for (int i = 0; i < 50; ++i) {
      std::snprintf(api->achUserno[i], sizeof(api->achUserno[i]), "%s", Numbered("u", i).c_str());
    }
    api->dwUsernum = c.count;
    mt::TMTQueryUser rec;
    ASSERT_EQ(1, Api2Pb_TMTQueryUser(api.get(), &rec));
    EXPECT_EQ(static_cast<uint32_t>(c.expected), rec.usernum());
    ASSERT_EQ(c.expected, rec.userno_size());
    for (int i = 0; i < c.expected; ++i) EXPECT_EQ(Numbered("u", i), rec.userno(i));
  }
}

TEST(ConvCatalogueAccount, AccountManagerBooleansAndRoundTrip) {
  for (bool male : {true, false}) {
    mt::TMTAccountManagerSystem rec;
    rec.set_username("alice");
    rec.set_password("secret");
    rec.set_brief(Chars(300, 'b'));
    rec.set_male(male);
    rec.set_isadding(!male);
    rec.set_bitmask(0xF0);
    rec.set_contextid(4);
    auto api = New<TMTAccountManagerSystem_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TMTAccountManagerSystem(&rec, api.get()));
    EXPECT_EQ(male ? 1 : 0, api->bMale);
    EXPECT_EQ(male ? 0 : 1, api->bIsadding);
    EXPECT_EQ(Chars(220, 'b'), api->achBrief);
    EXPECT_EQ(0xF0u, api->dwBitmask);
    mt::TMTAccountManagerSystem back;
    ASSERT_EQ(1, Api2Pb_TMTAccountManagerSystem(api.get(), &back));
    EXPECT_EQ("alice", back.username());
    EXPECT_EQ("secret", back.password());
    EXPECT_EQ(Chars(220, 'b'), back.brief());
    EXPECT_EQ(male, back.male());
    EXPECT_EQ(4u, back.contextid());
  }
}

TEST(ConvCatalogueAccount, PortraitKindIsValidatedTowardsTheRecord) {
  TMTQueryPortrait_Api api{};
  api.emMtportrait = 4;
  std::snprintf(api.achFilename, sizeof(api.achFilename), "%s", "p.png");
  api.qwRequestpointer = 0x1122334455667788ull;
  mt::TMTQueryPortrait rec;
  ASSERT_EQ(1, Api2Pb_TMTQueryPortrait(&api, &rec));
  EXPECT_EQ(mt::mtportrait256, rec.mtportrait());
  EXPECT_EQ(0x1122334455667788ull, rec.requestpointer());
  TMTQueryPortrait_Api back{};
  ASSERT_EQ(1, Pb2Api_TMTQueryPortrait(&rec, &back));
  EXPECT_EQ(0, std::memcmp(&api, &back, sizeof(api)));

  api.emMtportrait = 5;
  mt::TMTQueryPortrait refused;
  EXPECT_EQ(0, Api2Pb_TMTQueryPortrait(&api, &refused));
  EXPECT_FALSE(refused.has_mtportrait());
  EXPECT_EQ("p.png", refused.filename());
}

TEST(ConvCatalogueAccount, RequestsCarryTheirMembersInOrder) {
  TMTModifyPortrait_Api geometry{1, 2, 3, 4, 5, {}};
  std::snprintf(geometry.achPath, sizeof(geometry.achPath), "%s", "/tmp/p.jpg");
  mt::TMTModifyPortrait m;
  ASSERT_EQ(1, Api2Pb_TMTModifyPortrait(&geometry, &m));
  EXPECT_EQ(1u, m.x1());
  EXPECT_EQ(2u, m.y1());
  EXPECT_EQ(3u, m.width());
  EXPECT_EQ(4u, m.heith());
  EXPECT_EQ(5u, m.len());
  EXPECT_EQ("/tmp/p.jpg", m.path());

  TMTConditionQuery_Api query{};
  std::memset(query.achEmail, 'e', sizeof(query.achEmail) - 1);
  query.dwInent = 1;
  query.dwPagesize = 20;
  mt::TMTConditionQuery q;
  ASSERT_EQ(1, Api2Pb_TMTConditionQuery(&query, &q));
  EXPECT_EQ(Chars(50, 'e'), q.email());
  EXPECT_TRUE(q.has_e164());
  EXPECT_EQ("", q.e164());
  EXPECT_EQ(20u, q.pagesize());

  TModifyPwd_Api pwd{};
  std::snprintf(pwd.achUsername, sizeof(pwd.achUsername), "%s", "bob");
  std::snprintf(pwd.achOldpwd, sizeof(pwd.achOldpwd), "%s", "old");
  std::snprintf(pwd.achNewpwd, sizeof(pwd.achNewpwd), "%s", "new");
  mt::TModifyPwd p;
  ASSERT_EQ(1, Api2Pb_TModifyPwd(&pwd, &p));
  EXPECT_EQ("bob", p.username());
  EXPECT_EQ("old", p.oldpwd());
  EXPECT_EQ("new", p.newpwd());

  TMTSetAuthMode_Api auth{};
  auth.dwAuthmode = 2;
  mt::TMTSetAuthMode a;
  ASSERT_EQ(1, Api2Pb_TMTSetAuthMode(&auth, &a));
  EXPECT_EQ(2u, a.authmode());
}

// ---- meeting-management records

TEST(ConvCatalogueMeeting, RegionsAndRoomLocksByTheirCountField) {
  struct Case {
    uint32_t count;
    int items;
    uint32_t expected;
  };
  const Case cases[] = {{60, 60, 50}, {2, 5, 2}, {7, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.items));
    mt::TMTRegions regions;
    mt::TMTRoomLockResultItems locks;
    regions.set_count(c.count);
    regions.set_companyid(Chars(70, 'c'));
    locks.set_count(c.count);
    locks.set_success(1);
    locks.set_meetingformkey(Chars(70, 'k'));
    locks.set_starttime(Chars(40, '1'));
    for (int i = 0; i < c.items; ++i) {
      auto* r = regions.add_items();
      r->set_id(i + 1);
      r->set_name(Chars(70, 'n'));
      auto* l = locks.add_items();
      l->set_id(i + 1);
      l->set_result(i);
    }
    auto rg = New<TMTRegions_Api>(0);
    ASSERT_EQ(1, Pb2Api_TMTRegions(&regions, rg.get()));
    EXPECT_EQ(c.expected, rg->dwCount);
    EXPECT_EQ(Chars(64, 'c'), rg->achCompanyid);
    EXPECT_EQ(Chars(64, 'n'), rg->atItems[c.expected - 1].achName);
    EXPECT_EQ(c.expected, rg->atItems[c.expected - 1].dwId);
    if (c.expected < 50) {
      EXPECT_EQ(0u, rg->atItems[c.expected].dwId);
    }
    auto lk = New<TMTRoomLockResultItems_Api>(0);
    ASSERT_EQ(1, Pb2Api_TMTRoomLockResultItems(&locks, lk.get()));
    EXPECT_EQ(c.expected, lk->dwCount);
    EXPECT_EQ(1u, lk->dwSuccess);
    EXPECT_EQ(Chars(64, 'k'), lk->achMeetingformkey);
    EXPECT_EQ(Chars(32, '1'), lk->achStarttime);
    EXPECT_EQ(c.expected - 1, lk->atItems[c.expected - 1].dwResult);
  }
}

TEST(ConvCatalogueMeeting, RoomIdsByCountFieldOrByListSize) {
  struct Case {
    uint32_t count;
    int items;
    int32_t byCount;
    int32_t bySize;
  };
  const Case cases[] = {{0, 5, 0, 5}, {3, 5, 3, 5}, {8, 2, 2, 2}, {1200, 1200, 1000, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.items));
    mt::TMTRoomIDs rec;
    rec.set_count(c.count);
    for (int i = 0; i < c.items; ++i) rec.add_items(static_cast<uint32_t>(i + 1));
    auto byCount = New<TMTRoomIDs_Api>(0);
    ASSERT_EQ(1, Pb2Api_TMTRoomIDs_2(&rec, byCount.get()));
    EXPECT_EQ(c.byCount, byCount->iCount);
    EXPECT_EQ(c.byCount, c.byCount == 0 ? 0 : byCount->aiItems[c.byCount - 1]);
    if (c.byCount < 1000) {
      EXPECT_EQ(0, byCount->aiItems[c.byCount]);
    }
    auto bySize = New<TMTRoomIDs_Api>(0);
    ASSERT_EQ(1, Pb2Api_TMTRoomIDs(&rec, bySize.get()));
    EXPECT_EQ(c.bySize, bySize->iCount);
    EXPECT_EQ(c.bySize, bySize->aiItems[c.bySize - 1]);
  }
}

TEST(ConvCatalogueMeeting, ShortMeetingAndItsRoomIds) {
  mt::TMTShortMeeting rec;
  rec.set_id(0x80000001u);
  rec.set_organizerniid(Chars(70, 'o'));
  rec.set_feedbackstatus(mt::emResponseParticipant);
  rec.set_isvideomeeting(1);
  rec.mutable_room_ids()->set_count(2);
  for (uint32_t i : {5u, 6u, 7u}) rec.mutable_room_ids()->add_items(i);
  auto api = New<TMTShortMeeting_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TMTShortMeeting(&rec, api.get()));
  EXPECT_EQ(static_cast<int32_t>(0x80000001u), api->iId);
  EXPECT_EQ(Chars(64, 'o'), api->achOrganizerniid);
  EXPECT_EQ(2, api->emFeedbackStatus);
  EXPECT_EQ(1, api->iIsvideomeeting);
  ASSERT_EQ(2, api->tRoomIds.iCount);
  EXPECT_EQ(6, api->tRoomIds.aiItems[1]);
}

TEST(ConvCatalogueMeeting, SmallListsAndNotices) {
  mt::TAppGetAllNotifysAckList notifys;
  for (int i = 0; i < 10; ++i) {
    auto* n = notifys.add_notify_list();
    n->set_notify_cnt(i + 1);
    n->set_notify_type(mt::emNewFeed);
  }
  TAppGetAllNotifysAckList_Api n{};
  ASSERT_EQ(1, Pb2Api_TAppGetAllNotifysAckList(&notifys, &n));
  ASSERT_EQ(8, n.byNotifyListNum);
  EXPECT_EQ(8u, n.atNotifyList[7].dwNotifyCnt);
  EXPECT_EQ(2, n.atNotifyList[7].emNotifyType);

  mt::TMTCometdMessageList cometd;
  for (int i = 0; i < 40; ++i) {
    auto* m = cometd.add_cometdmessagelist();
    m->set_messagetype(mt::emUpdateMeeting);
    m->set_notifyid(i);
    m->set_num(2 * i);
  }
  TMTCometdMessageList_Api c{};
  ASSERT_EQ(1, Pb2Api_TMTCometdMessageList(&cometd, &c));
  ASSERT_EQ(32u, c.dwCometdMessageNum);
  EXPECT_EQ(103, c.atCometdMessageList[31].emMessagetype);
  EXPECT_EQ(31u, c.atCometdMessageList[31].dwNotifyid);
  EXPECT_EQ(62u, c.atCometdMessageList[31].dwNum);

  mt::TMeetingNotify notify;
  notify.set_notifytype(mt::emCreateMeeting);
  notify.set_niid(Chars(70, 'i'));
  notify.set_num(3);
  TMeetingNotify_Api m{};
  ASSERT_EQ(1, Pb2Api_TMeetingNotify(&notify, &m));
  EXPECT_EQ(102, m.emNotifytype);
  EXPECT_EQ(Chars(64, 'i'), m.achNiid);
  EXPECT_EQ(3u, m.dwNum);

  mt::TRegularFeedAck ack;
  ack.set_regularid(6);
  ack.set_accept(true);
  ack.set_jointype(2);
  TRegularFeedAck_Api a{};
  ASSERT_EQ(1, Pb2Api_TRegularFeedAck(&ack, &a));
  EXPECT_EQ(6u, a.dwRegularid);
  EXPECT_EQ(2u, a.dwJointype);
  EXPECT_EQ(1, a.bAccept);
}

void ConvCatFillMember(mt::TMTTemplateMember* m, int i) {
  m->set_name(Numbered("member", i));
  m->set_account(Numbered("10", i));
  m->set_accounttype(mt::emAddrE164);
}

TEST(ConvCatalogueMeeting, ConferenceDetailsInPlaceOnTheHeap) {
  mt::TMTConfInfoById rec;
  rec.set_id(12);
  rec.set_subject(Chars(150, 's'));
  rec.set_brief(Chars(2000, 'b'));
  rec.set_organizermail(Chars(60, 'm'));
  for (int i = 0; i < 3; ++i) rec.mutable_confinforooms()->add_roominfo()->set_id(i + 1);
  auto* v = rec.mutable_videoconfinfo();
  v->set_shortno(1234);
  v->set_e164(Chars(20, '9'));
  v->set_password(Chars(50, 'p'));
  v->set_meetingsafe(mt::emMt_OPEN);
  v->set_encryptedtype(mt::emAES);
  v->set_initmute(true);
  v->set_callchase(true);
  for (int i = 0; i < 12; ++i) v->add_dualformatlist()->set_frame(i + 1);
  for (int i = 0; i < 20; ++i) v->add_videoformatlist()->set_rate(100 + i);
  for (int i = 0; i < 200; ++i) ConvCatFillMember(v->add_viplist(), i);
  for (int i = 0; i < 130; ++i) ConvCatFillMember(v->add_callchasememberlist(), i);
  ConvCatFillMember(v->mutable_speaker(), 900);
  v->mutable_record()->set_publish(true);
  v->mutable_satellite()->set_port(5000);
  v->mutable_multicast()->set_enable(true);

  auto api = New<TMTConfInfoById_Api>(0xAB);
  OnSmallStack([&] { EXPECT_EQ(1, Pb2Api_TMTConfInfoById(&rec, api.get())); });
  EXPECT_EQ(12u, api->dwId);
  EXPECT_EQ(Chars(100, 's'), api->achSubject);
  EXPECT_EQ(Chars(1500, 'b'), api->achBrief);
  EXPECT_EQ(Chars(50, 'm'), api->achOrganizermail);
  EXPECT_EQ(3u, api->tConfInfoRooms.dwRoomCount);
  const TMTVideoConferenceInfo_Api& info = api->tVideoConfInfo;
  EXPECT_EQ(1234u, info.dwShortNO);
  EXPECT_EQ(Chars(16, '9'), info.achE164);
  EXPECT_EQ(Chars(40, 'p'), info.achPassword);
  EXPECT_EQ(1, info.emMeetingSafe);
  EXPECT_EQ(2, info.emEncryptedType);
  EXPECT_EQ(1, info.bInitMute);
  EXPECT_EQ(1, info.bCallChase);
  EXPECT_EQ(8u, info.dwDualCount);
  EXPECT_EQ(8u, info.atDualFormatList[7].dwFrame);
  EXPECT_EQ(16u, info.dwVideoCount);
  EXPECT_EQ(115u, info.atVideoFormatList[15].dwRate);
  EXPECT_EQ(128u, info.dwVipCount);
  EXPECT_EQ(Numbered("member", 127), info.atVipList[127].achName);
  EXPECT_EQ(128u, info.dwCallChaseMemberCount);
  EXPECT_EQ(Numbered("10", 127), info.atCallChaseList[127].achAccount);
  EXPECT_EQ(Numbered("member", 900), info.tSpeaker.achName);
  EXPECT_EQ(1, info.tRecord.bPublish);
  EXPECT_EQ(0, info.tRecord.bEnable);
  EXPECT_EQ(5000u, info.tSatellite.dwPort);
  EXPECT_EQ(1, info.tMultiCast.bEnable);

  // Without the video-conference details: its default instance.
  mt::TMTConfInfoById bare;
  bare.set_id(13);
  auto empty = New<TMTConfInfoById_Api>(0);
  OnSmallStack([&] { EXPECT_EQ(1, Pb2Api_TMTConfInfoById(&bare, empty.get())); });
  EXPECT_EQ(13u, empty->dwId);
  EXPECT_EQ(0u, empty->tVideoConfInfo.dwVipCount);
  EXPECT_EQ(0u, empty->tVideoConfInfo.dwDualCount);
}

TEST(ConvCatalogueMeeting, PublicTemplateOpenness) {
  struct Case {
    int32_t member;
    mt::EmMtOpenMode sent;
  };
  const Case cases[] = {{0, mt::emMt_OPEN}, {1, mt::emMt_OPEN}, {2, static_cast<mt::EmMtOpenMode>(2)},
                        {77, mt::emMt_OPEN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    auto api = New<TMTPubTemplate_Api>(0);
    std::snprintf(api->achName, sizeof(api->achName), "%s", "tpl");
    api->emMeetingtype = 0;
    api->emResolution = mt::emMtCIF;
    api->emMeetingsafe = c.member;
    api->emMixmode = mt::emMcuPartMix;
    api->bPublicmeeting = 5;
    api->tSatellite.dwPort = 6000;
    api->byVideoformatlistNum = 2;
    api->atVideoformatlist[1].dwRate = 1024;
    api->dwDualformatlistNum = 1;
    api->dwAudioformatlistNum = 3;
    api->bEncryptedAuth = 1;
    mt::TMTPubTemplate rec;
    ASSERT_EQ(1, Api2Pb_AddPublicTemplate(api.get(), &rec));
    EXPECT_EQ(c.sent, rec.meetingsafe());
    EXPECT_EQ("tpl", rec.name());
    EXPECT_TRUE(rec.publicmeeting());
    EXPECT_EQ(6000u, rec.satellite().port());
    ASSERT_EQ(2, rec.videoformatlist_size());
    EXPECT_EQ(1024u, rec.videoformatlist(1).rate());
    EXPECT_EQ(1, rec.dualformatlist_size());
    EXPECT_EQ(3, rec.audioformatlist_size());
    EXPECT_TRUE(rec.encrypted_auth());
  }
}

// Counts above the arrays send what the arrays hold, never bytes behind them.
TEST(ConvCatalogueMeeting, PublicTemplateCountsAboveTheArraysSendTheArrays) {
  auto api = New<TMTPubTemplate_Api>(0);
  api->byVideoformatlistNum = 200;
  api->dwAudioformatlistNum = 17;
  api->dwDualformatlistNum = 0xFFFFFFFF;
  mt::TMTPubTemplate rec;
  ASSERT_EQ(1, Api2Pb_AddPublicTemplate(api.get(), &rec));
  EXPECT_EQ(16, rec.videoformatlist_size());
  EXPECT_EQ(16, rec.audioformatlist_size());
  EXPECT_EQ(8, rec.dualformatlist_size());

  TMTMicInfo_Api mics{};
  mics.dwMicStatusNum = 20;
  mt::TMTMicInfo m;
  ASSERT_EQ(1, Api2Pb_TMTMicInfo(&mics, &m));
  EXPECT_EQ(16, m.micstatus_size());
}

TEST(ConvCatalogueMeeting, PublicTemplateListsAndRequest) {
  mt::TMTPubTemplateInfo info;
  info.set_templatekey(Chars(140, 'k'));
  info.set_password(Chars(40, 'p'));
  info.set_meetingsafe(static_cast<mt::EmMtOpenMode>(2));
  info.set_onereforming(true);
  info.set_closedmeeting(static_cast<mt::EmClosedMeeting>(1));
  for (int i = 0; i < 20; ++i) info.add_videoformatlist()->set_frame(i);
  for (int i = 0; i < 10; ++i) info.add_dualformatlist()->set_frame(i);
  info.add_audioformatlist();
  auto api = New<TMTPubTemplateInfo_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TMTPubTemplateInfo(&info, api.get()));
  EXPECT_EQ(Chars(128, 'k'), api->achTemplateKey);
  EXPECT_EQ(Chars(32, 'p'), api->achPassword);
  EXPECT_EQ(2, api->emMeetingSafe);
  EXPECT_EQ(1, api->bOneReforming);
  EXPECT_EQ(1, api->emClosedMeeting);
  EXPECT_EQ(16u, api->dwVideoCount);
  EXPECT_EQ(8u, api->dwDualCount);
  EXPECT_EQ(1u, api->dwAudioCount);

  // A list longer than 255 still fills the array (its size's low byte
  // would say 4).
  mt::TMTPubTemplateInfo many;
  for (int i = 0; i < 260; ++i) many.add_videoformatlist()->set_frame(i);
  auto m = New<TMTPubTemplateInfo_Api>(0);
  ASSERT_EQ(1, Pb2Api_TMTPubTemplateInfo(&many, m.get()));
  EXPECT_EQ(16u, m->dwVideoCount);
  EXPECT_EQ(15u, m->atVideoFormatList[15].dwFrame);

  mt::TMTPubTemplateList list;
  for (int i = 0; i < 18; ++i) list.add_pubtemplatesimpleinfo()->set_duration(i + 1);
  auto l = New<TMTPubTemplateList_Api>(0);
  ASSERT_EQ(1, Pb2Api_TMTPubTemplateList(&list, l.get()));
  EXPECT_EQ(16u, l->dwPubtemplatesimpleinfoNum);
  EXPECT_EQ(16u, l->atPubtemplatesimpleinfo[15].dwDuration);

  TMTGetPubTemplateList_Api get{5, 10, 1};
  mt::TMTGetPubTemplateList g;
  ASSERT_EQ(1, Api2Pb_TMTGetPubTemplateList(&get, &g));
  EXPECT_EQ(5u, g.start());
  EXPECT_EQ(10u, g.count());
  EXPECT_EQ(1u, g.order());
}

// ---- organization directory

TEST(ConvCatalogueDirectory, DepartmentUsersClipTo100) {
  mt::TMTWbParse_Quor_departmentUsers rec;
  rec.set_usernum(150);
  for (int i = 0; i < 150; ++i) {
    auto* u = rec.add_user();
    u->set_niid(Numbered("n", i));
    u->set_devicetype(Chars(20, 'd'));
    u->set_brief(Chars(600, 'b'));
    u->set_departmentid(i);
  }
  auto api = New<TMTWbParse_Quor_departmentUsers_Api>(0);
  ASSERT_EQ(1, Pb2Api_DepartmentAll(&rec, api.get()));
  ASSERT_EQ(100u, api->dwUserNum);
  EXPECT_EQ(Numbered("n", 99), api->atUser[99].achNiid);
  EXPECT_EQ(Chars(16, 'd'), api->atUser[99].achDevicetype);
  EXPECT_EQ(Chars(512, 'b'), api->atUser[0].achBrief);
  EXPECT_EQ(99u, api->atUser[99].dwDepartmentid);
}

TEST(ConvCatalogueDirectory, CountFieldsNeverAboveTheListsPresent) {
  struct Case {
    uint32_t count;
    int items;
    uint32_t expected;
  };
  const Case cases[] = {{30, 3, 3}, {2, 5, 2}, {25, 25, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.items));
    mt::TMTAddressBooks books;
    mt::TMTWbParse_Quor_Departments departments;
    mt::TMTWbParse_Quor_EntUsers users;
    books.set_addressnum(c.count);
    departments.set_departmentnum(c.count);
    users.set_usernum(c.count);
    for (int i = 0; i < c.items; ++i) {
      books.add_address()->set_jid(Numbered("jid", i));
      auto* d = departments.add_department();
      d->set_departmentid(i + 1);
      d->set_fullpath(Chars(1100, 'f'));
      users.add_user()->set_niid(Numbered("u", i));
    }
    auto b = New<TMTAddressBooks_Api>(0);
    ASSERT_EQ(1, Pb2Api_TMTAddressBooks(&books, b.get()));
    EXPECT_EQ(c.expected, b->dwAddressNum);
    EXPECT_EQ(Numbered("jid", static_cast<int>(c.expected) - 1), b->atAddress[c.expected - 1].achJid);
    auto d = New<TMTWbParse_Quor_Departments_Api>(0);
    ASSERT_EQ(1, Pb2Api_DepartmentCompany(&departments, d.get()));
    EXPECT_EQ(c.expected, d->dwDepartmentnum);
    EXPECT_EQ(c.expected, d->atDepartment[c.expected - 1].dwDepartmentid);
    EXPECT_EQ(Chars(1024, 'f'), d->atDepartment[0].achFullpath);
    auto u = New<TMTWbParse_Quor_EntUsers_Api>(0);
    ASSERT_EQ(1, Pb2Api_TMTWbParse_Quor_EntUsers(&users, u.get()));
    EXPECT_EQ(std::min<uint32_t>(c.expected, 10), u->dwUsernum);
  }
}

TEST(ConvCatalogueDirectory, QueryAndSearchResultsWithoutUsers) {
  mt::TMTWBParse_Quor_QueryUsers query;
  query.set_totalcount(33);
  auto q = New<TMTWBParse_Quor_QueryUsers_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TMTWBParse_Quor_QueryUsers(&query, q.get()));
  EXPECT_EQ(33u, q->dwTotalcount);
  EXPECT_EQ(0u, q->tUsers.dwUsernum);

  mt::TMTWbParse_Quor_SearchUsers search;
  search.set_str(Chars(70, 'q'));
  search.mutable_users()->set_usernum(1);
  search.mutable_users()->add_user()->set_account("acc");
  auto s = New<TMTWbParse_Quor_SearchUsers_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TMTWbParse_Quor_SearchUsers(&search, s.get()));
  EXPECT_EQ(Chars(64, 'q'), s->achStr);
  ASSERT_EQ(1u, s->tUsers.dwUsernum);
  EXPECT_EQ(std::string("acc"), s->tUsers.atUser[0].achAccount);
}

TEST(ConvCatalogueDirectory, MonitorGroupsCarryLeafAndDevicesClipTo10) {
  mt::TMTMonitorGroups groups;
  for (int i = 0; i < 22; ++i) {
    auto* g = groups.add_monitorgroup();
    g->set_groupid(Numbered("g", i));
    g->set_newgroup("new");
    g->set_leaf(Numbered("leaf", i));
  }
  auto g = New<TMTMonitorGroups_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_AllThirdPartyGroupsInfo(&groups, g.get()));
  ASSERT_EQ(20u, g->dwMonitorgroupNum);
  EXPECT_EQ(Numbered("leaf", 19), g->atMonitorgroup[19].achLeaf);
  EXPECT_EQ(Numbered("g", 19), g->atMonitorgroup[19].achGroupid);

  mt::TMTMonitorDevices devices;
  for (int i = 0; i < 12; ++i) {
    auto* d = devices.add_m_atmonitordevice();
    d->set_deviceguid(Numbered("guid", i));
    d->set_note(Chars(300, 'n'));
  }
  auto d = New<TMTMonitorDevices_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_AllThirdPartyGroupsInfo_2(&devices, d.get()));
  ASSERT_EQ(10u, d->dwMonitorDeviceNum);
  EXPECT_EQ(Numbered("guid", 9), d->atMonitorDevice[9].achDeviceguid);
  EXPECT_EQ(Chars(256, 'n'), d->atMonitorDevice[9].achNote);
}

// ---- chat room, system hint and video source

TEST(ConvCatalogueChat, MemberJoinsWithOrWithoutRoomId) {
  mt::TImMultiChatAddMembernotify rec;
  rec.set_sessionid(4);
  rec.set_no(Chars(70, 'n'));
  auto api = New<TImMultiChatAddMembernotify_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TImMultiChatAddMembernotify(&rec, api.get()));
  EXPECT_EQ(4u, api->dwSessionid);
  EXPECT_EQ(Chars(64, 'n'), api->achNo);
  EXPECT_EQ("", std::string(api->achRoomid));

  rec.mutable_roomid()->set_roomid(Chars(140, 'r'));
  ASSERT_EQ(1, Pb2Api_TImMultiChatAddMembernotify(&rec, api.get()));
  EXPECT_EQ(Chars(128, 'r'), api->achRoomid);
}

TEST(ConvCatalogueChat, ScreenedRoomsByTheListNotItsCount) {
  struct Case {
    uint32_t count;
    int rooms;
    int expected;
  };
  const Case cases[] = {{0, 40, 32}, {5, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rooms);
    mt::TImScreenedChatrooms rec;
    rec.set_count(c.count);
    for (int i = 0; i < c.rooms; ++i) rec.add_roomids(Numbered("room", i) + Chars(140));
    auto api = New<TImScreenedChatrooms_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TImScreenedChatrooms(&rec, api.get()));
    ASSERT_EQ(c.expected, api->byRoomidsNum);
    for (int i = 0; i < c.expected; ++i) {
      EXPECT_EQ((Numbered("room", i) + Chars(140)).substr(0, 128), api->achRoomids[i]);
    }
  }
}

TEST(ConvCatalogueChat, VideoSourcePortInOneByteAndHint) {
  static_assert(offsetof(TRpVideoSourceInfo_Api, byVidSourceInfoNum) == 32 * 130, "count behind the 32 sources");
  mt::TRpVideoSourceInfo rec;
  auto* first = rec.add_vid_source_info();
  first->set_vid_port(300);
  first->set_port_name("HDMI 1");
  for (int i = 0; i < 40; ++i) rec.add_vid_source_info()->set_vid_port(i);
  auto api = New<TRpVideoSourceInfo_Api>(0);
  ASSERT_EQ(1, Pb2Api_TRpVideoSourceInfo(&rec, api.get()));
  ASSERT_EQ(32, api->byVidSourceInfoNum);
  EXPECT_EQ(44, api->atVidSourceInfo[0].byVidPort);
  EXPECT_EQ("HDMI 1", std::string(api->atVidSourceInfo[0].achPortName));
  EXPECT_EQ(30, api->atVidSourceInfo[31].byVidPort);

  mt::TSysHint hint;
  hint.set_hint_code(mt::emDHCPTimeOut);
  hint.set_extra_param(Chars(80, 'x'));
  TSysHint_Api h{};
  ASSERT_EQ(1, Pb2Api_TSysHint(&hint, &h));
  EXPECT_EQ(4, h.emHintCode);
  EXPECT_EQ(Chars(64, 'x'), h.achExtraParam);
}

// ---- microphones, diagnosis and agent

TEST(ConvCatalogueDevice, MicrophoneListsClipToTheirArrays) {
  mt::TMTMicInfo mics;
  for (uint32_t i = 0; i < 20; ++i) {
    auto* m = mics.add_micstatus();
    m->set_micid(i);
    m->set_status(i * 10);
  }
  TMTMicInfo_Api info{};
  ASSERT_EQ(1, Pb2Api_DiagItem(&mics, &info));
  ASSERT_EQ(16u, info.dwMicStatusNum);
  EXPECT_EQ(15u, info.atMicStatus[15].dwMicId);
  EXPECT_EQ(150u, info.atMicStatus[15].dwStatus);
  mt::TMTMicInfo back;
  ASSERT_EQ(1, Api2Pb_TMTMicInfo(&info, &back));
  ASSERT_EQ(16, back.micstatus_size());
  EXPECT_EQ(150u, back.micstatus(15).status());

  mt::TMicVersionList versions;
  for (int i = 0; i < 17; ++i) versions.add_micver()->set_version(Chars(300, 'v'));
  auto v = New<TMicVersionList_Api>(0);
  ASSERT_EQ(1, Pb2Api_TMicVersionList(&versions, v.get()));
  ASSERT_EQ(16, v->byMicVerNum);
  EXPECT_EQ(Chars(256, 'v'), v->atMicVer[15].achVersion);

  mt::TMicUpgradeStateList states;
  for (uint32_t i = 0; i < 9; ++i) states.add_micupgradestate()->set_progress(i);
  TMicUpgradeStateList_Api s{};
  ASSERT_EQ(1, Pb2Api_TMicUpgradeStateList(&states, &s));
  ASSERT_EQ(8, s.byMicUpgradeStateNum);
  EXPECT_EQ(7u, s.atMicUpgradeState[7].dwProgress);

  TMicInstallList_Api install{};
  install.dwMicInstallNum = 3;
  install.atMicInstall[2] = {9, 1};
  mt::TMicInstallList in;
  ASSERT_EQ(1, Api2Pb_TMicInstallList(&install, &in));
  ASSERT_EQ(3, in.micinstall_size());
  EXPECT_EQ(9u, in.micinstall(2).micid());
}

TEST(ConvCatalogueDevice, CaptureFilesCountInTheByteBehindThePath) {
  static_assert(offsetof(TNetCapFileList_Api, byFileListNum) == 65, "count right behind the path");
  mt::TNetCapFileList rec;
  rec.set_file_path(Chars(70, 'p'));
  for (uint32_t i = 0; i < 10; ++i) {
    auto* f = rec.add_file_list();
    f->set_file_name(Numbered("cap", static_cast<int>(i)));
    f->set_file_size(i * 100);
  }
  TNetCapFileList_Api api{};
  ASSERT_EQ(1, Pb2Api_TNetCapFileList(&rec, &api));
  EXPECT_EQ(Chars(64, 'p'), api.achFilePath);
  ASSERT_EQ(8, api.byFileListNum);
  EXPECT_EQ(Numbered("cap", 7), api.atFileList[7].achFileName);
  EXPECT_EQ(700u, api.atFileList[7].dwFileSize);

  mt::TServerTestResult test;
  test.set_userid(5);
  test.set_isok(true);
  TServerTestResult_Api t{};
  ASSERT_EQ(1, Pb2Api_TServerTestResult(&test, &t));
  EXPECT_EQ(5u, t.dwUserid);
  EXPECT_EQ(1, t.bIsok);

  mt::TFpgaVersionList fpga;
  for (uint32_t i = 0; i < 18; ++i) fpga.add_fpgaversion(i + 1);
  TFpgaVersionList_Api f{};
  ASSERT_EQ(1, Pb2Api_TFpgaVersionList(&fpga, &f));
  ASSERT_EQ(16, f.byFpgaVersionNum);
  EXPECT_EQ(16u, f.adwFpgaVersion[15]);

  mt::TMtQkState qk;
  qk.set_qk_id(2);
  qk.set_state(mt::emUpdating);
  qk.set_pc_name(Chars(130, 'c'));
  TMtQkState_Api q{};
  ASSERT_EQ(1, Pb2Api_TMtQkState(&qk, &q));
  EXPECT_EQ(2, q.emState);
  EXPECT_EQ(Chars(128, 'c'), q.achPcName);
}

TEST(ConvCatalogueDevice, DevicePerformanceSendsFiveMicrophonesAtMost) {
  TMTAgentDevicePFMInfo_Api api{};
  api.dwCpuUseRate = 40;
  api.dwMemUseRate = 60;
  api.dwMicStatusNum = 7;
  api.dwLoudspeakerStatusNum = 2;
  for (int i = 0; i < 5; ++i) {
    std::snprintf(api.atMicStatus[i].achName, sizeof(api.atMicStatus[i].achName), "mic%d", i);
    api.atMicStatus[i].bStatus = i % 2;
  }
  std::snprintf(api.atLoudspeakerStatus[1].achName, sizeof(api.atLoudspeakerStatus[1].achName), "%s", "spk");
  api.atLoudspeakerStatus[1].bStatus = 3;
  mt::TMTAgentDevicePFMInfo rec;
  ASSERT_EQ(1, Api2Pb_TMTAgentDevicePFMInfo(&api, &rec));
  EXPECT_EQ(40u, rec.cpu_use_rate());
  EXPECT_EQ(60u, rec.mem_use_rate());
  ASSERT_EQ(5, rec.mic_status_size());
  EXPECT_EQ("mic4", rec.mic_status(4).name());
  EXPECT_TRUE(rec.mic_status(3).status());
  EXPECT_FALSE(rec.mic_status(4).status());
  ASSERT_EQ(2, rec.loudspeaker_status_size());
  EXPECT_EQ("spk", rec.loudspeaker_status(1).name());
  EXPECT_TRUE(rec.loudspeaker_status(1).status());
  EXPECT_TRUE(rec.loudspeaker_status(0).has_status());
  EXPECT_FALSE(rec.loudspeaker_status(0).status());
}

TEST(ConvCatalogueDevice, PackFileStateIsValidated) {
  TMTAgentPackFileState_Api state{};
  state.emPackState = 1;
  mt::TMTAgentPackFileState rec;
  ASSERT_EQ(1, Api2Pb_TMTAgentPackFileState(&state, &rec));
  EXPECT_EQ(1, static_cast<int>(rec.empackstate()));
  state.emPackState = 1000;
  mt::TMTAgentPackFileState refused;
  EXPECT_EQ(0, Api2Pb_TMTAgentPackFileState(&state, &refused));
  EXPECT_FALSE(refused.has_empackstate());
}

// ---- certificates, self-test and intelligent functions

TEST(ConvCatalogueCert, CertificateFingerprintAndAbsentIssuer) {
  struct Case {
    size_t printBytes;
    uint8_t length;
  };
  // The length never says more than the 20 bytes kept.
  const Case cases[] = {{32, 20}, {20, 20}, {8, 8}, {300, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printBytes);
    mt::TMtSecCertInfo rec;
    rec.set_version(3);
    rec.set_sign_alg(Chars(300, 'a'));
    rec.set_format(1);
    rec.set_pubkey_alg(Chars(40, 'k'));
    std::string print;
    for (size_t i = 0; i < c.printBytes; ++i) print.push_back(static_cast<char>(i + 1));
    rec.set_finger_print(print);
    rec.mutable_subject_info()->set_common_name(Chars(70, 'c'));
    rec.mutable_validity()->set_nottime_after(Chars(300, 't'));
    auto api = New<TMtSecCertInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_BsItem_6(&rec, api.get()));
    EXPECT_EQ(3, api->iVersion);
    EXPECT_EQ(Chars(256, 'a'), api->achSignAlg);
    EXPECT_EQ(Chars(32, 'k'), api->achPubkeyAlg);
    EXPECT_EQ(Chars(64, 'c'), api->tSubjectInfo.achCommonName);
    EXPECT_EQ(Chars(256, 't'), api->tValidity.achNottimeAfter);
    EXPECT_EQ(c.length, api->tFingerPrint.byLen);
    for (size_t i = 0; i < 20; ++i) {
      EXPECT_EQ(i < c.printBytes ? i + 1 : 0u, api->tFingerPrint.abyFingerPrint[i]) << i;
    }
    EXPECT_EQ(0xAB, api->tFingerPrint.abyFingerPrint[20]);
    const char* issuer[] = {api->tIssuerInfo.achCountryName,          api->tIssuerInfo.achStateOrProvinceName,
                            api->tIssuerInfo.achLocalityName,         api->tIssuerInfo.achOrganizationName,
                            api->tIssuerInfo.achOrganizationUnitName, api->tIssuerInfo.achCommonName,
                            api->tIssuerInfo.achSerialNumber,         api->tIssuerInfo.achEmailAddress};
    for (const char* text : issuer) EXPECT_EQ("", std::string(text));
  }
}

TEST(ConvCatalogueCert, CreateCertRequestSetsEveryNameField) {
  TMtSecCreateCertReq_Api api{};
  api.bIsSign = 2;
  std::snprintf(api.achDevicecertFileName, sizeof(api.achDevicecertFileName), "%s", "dev.pem");
  std::snprintf(api.tName.achCommonName, sizeof(api.tName.achCommonName), "%s", "terminal");
  mt::TMtSecCreateCertReq rec;
  ASSERT_EQ(1, Api2Pb_TMtSecCreateCertReq(&api, &rec));
  EXPECT_TRUE(rec.is_sign());
  EXPECT_TRUE(rec.has_is_resetpwd());
  EXPECT_FALSE(rec.is_resetpwd());
  EXPECT_EQ("dev.pem", rec.devicecert_filename());
  ASSERT_TRUE(rec.has_name());
  EXPECT_EQ("terminal", rec.name().common_name());
  EXPECT_TRUE(rec.name().has_country_name());
  EXPECT_TRUE(rec.name().has_email_address());
}

TEST(ConvCatalogueCert, SelfTestKeepsEightResultsAndSlotNineUntouched) {
  mt::TGmAndRandomNumTest rec;
  for (int i = 0; i < 10; ++i) {
    auto* r = rec.add_gmtest_result();
    r->set_emencrypt(mt::emSM4);
    r->set_errorcode(100 + i);
  }
  rec.set_randomnumtestresult(-7);
  GmAndRandomNumTest_Api api;
  std::memset(&api, 0xAB, sizeof(api));
  ASSERT_EQ(1, Pb2Api_TGmAndRandomNumTest(&rec, &api));
  ASSERT_EQ(8u, api.dwGmtestResultNum);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(4, api.atGmtestResult[i].emEncrypt);
    EXPECT_EQ(100 + i, api.atGmtestResult[i].iErrorcode);
  }
  GmTestResult_Api untouched;
  std::memset(&untouched, 0xAB, sizeof(untouched));
  EXPECT_EQ(0, std::memcmp(&untouched, &api.atGmtestResult[8], sizeof(untouched)));
  EXPECT_EQ(-7, api.iRandomnumtestresult);
}

TEST(ConvCatalogueCert, FunctionStatusAndConfigOrder) {
  mt::TAiMtFuncStatusList rec;
  for (int i = 0; i < 18; ++i) {
    auto* s = rec.add_aimtfuncstatus();
    s->set_aimtfun_type(mt::emFaceSign);
    s->set_is_success(i % 2 == 0);
  }
  TAiMtFuncStatusList_Api api{};
  ASSERT_EQ(1, Pb2Api_Ev_MT_BLL_GetAllAiMtFunctionStatus(&rec, &api));
  ASSERT_EQ(16, api.byAimtfuncstatusNum);
  static_assert(offsetof(TAiMtFuncStatus_Api, emAimtfunType) == 0, "function type first");
  EXPECT_EQ(2, api.atAimtfuncstatus[0].emAimtfunType);
  EXPECT_EQ(1, api.atAimtfuncstatus[0].bIsSuccess);
  EXPECT_EQ(0, api.atAimtfuncstatus[15].bIsSuccess);

  TAiMtInfoCfg_Api cfg{mt::emConfRecord, 9, 0};
  mt::TAiMtInfoCfg out;
  ASSERT_EQ(1, Api2Pb_TAiMtInfoCfg(&cfg, &out));
  EXPECT_EQ(mt::emConfRecord, out.aimtfun_type());
  EXPECT_TRUE(out.is_enable());
  EXPECT_FALSE(out.is_pause());
  TAiMtInfoCfg_Api in{};
  ASSERT_EQ(1, Pb2Api_TAiMtInfoCfg(&out, &in));
  EXPECT_EQ(1, in.emAimtfunType);
  EXPECT_EQ(1, in.bIsEnable);
  cfg.emAimtfunType = 999;
  mt::TAiMtInfoCfg refused;
  EXPECT_EQ(0, Api2Pb_TAiMtInfoCfg(&cfg, &refused));
  EXPECT_FALSE(refused.has_aimtfun_type());
}

TEST(ConvCatalogueCert, FaceSignInClipsTo32Places) {
  mt::TAiAllFaceSignList rec;
  for (int p = 0; p < 40; ++p) {
    auto* place = rec.add_face_sign_list();
    place->set_meetingplacename(Numbered("place", p));
    place->set_width(1920);
    place->set_height(1080);
    for (int f = 0; f < 3; ++f) {
      auto* face = place->add_face_sign();
      face->set_niid(Numbered("niid", f));
      face->set_department(Chars(70, 'd'));
      face->set_rotation(90);
      face->mutable_face_location()->set_right(100 + f);
    }
  }
  auto api = New<TAiAllFaceSignList_Api>(0);
  ASSERT_EQ(1, Pb2Api_AiMtAllFaceSignInfo(&rec, api.get()));
  ASSERT_EQ(32, api->byFaceSignListNum);
  const TAiFaceSignList_Api& last = api->atFaceSignList[31];
  EXPECT_EQ(Numbered("place", 31), last.achMeetingPlaceName);
  EXPECT_EQ(1920, last.iWidth);
  EXPECT_EQ(1080, last.iHeight);
  ASSERT_EQ(3, last.byFaceSignNum);
  EXPECT_EQ(Numbered("niid", 2), last.atFaceSign[2].achNiid);
  EXPECT_EQ(Chars(64, 'd'), last.atFaceSign[2].achDepartment);
  EXPECT_EQ(102, last.atFaceSign[2].tFaceLocation.iRight);
  EXPECT_EQ(0, api->atFaceSignList[32].iWidth);
}

TEST(ConvCatalogueCert, TranscriptsCaptionsAndCheckIns) {
  mt::TAiRecordsConfTxt records;
  for (int i = 0; i < 50; ++i) {
    auto* r = records.add_record_txt();
    r->set_meeting_place("hall");
    r->set_name("speaker");
    r->set_time(Numbered("t", i));
    r->set_content(Chars(300, 'c'));
  }
  auto api = New<TAiRecordsConfTxt_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TAiRecordsConfTxt(&records, api.get()));
  ASSERT_EQ(32, api->byRecordTxtNum);
  EXPECT_EQ(Numbered("t", 31), api->atRecordTxt[31].achTime);
  EXPECT_EQ(Chars(256, 'c'), api->atRecordTxt[31].achContent);
  for (char byte : api->atRecordTxt[31].achReserved) ASSERT_EQ(static_cast<char>(0xAB), byte);

  mt::TAiCaptionConfTxt caption;
  caption.set_content("hello");
  caption.set_local(true);
  caption.set_result(false);
  TAiCaptionConfTxt_Api c;
  std::memset(&c, 0xAB, sizeof(c));
  ASSERT_EQ(1, Pb2Api_TAiCaptionConfTxt(&caption, &c));
  EXPECT_EQ("hello", std::string(c.achContent));
  EXPECT_EQ(0, c.bResult);

  mt::TMTFaceCheckInList checkins;
  for (int i = 0; i < 35; ++i) {
    auto* f = checkins.add_face_checkin();
    f->set_name(Chars(40, 'n'));
    f->set_position(Numbered("seat", i));
  }
  auto list = New<TMTFaceCheckInList_Api>(0);
  list->dwReserved = 77;
  ASSERT_EQ(1, Pb2Api_FaceCheckInInfoNtf(&checkins, list.get()));
  EXPECT_EQ(77u, list->dwReserved);
  ASSERT_EQ(33u, list->dwFaceCheckinNum);
  EXPECT_EQ(Chars(32, 'n'), list->atFaceCheckin[32].achName);
  EXPECT_EQ(Numbered("seat", 32), list->atFaceCheckin[32].achPosition);
}

// ---- platform information, service lists, meeting ids and face places

// A protocol or resource type the schema lacks reaches the converter only
// as an unknown field: the protocol is copied, a resource type above 1 is 2.
TEST(ConvCatalogueEdges, PlatformInfoFromFieldsTheSchemaLacks) {
  struct Case {
    std::string wire;  // protocol (field 3) and resource type (field 4) as sent
    int32_t protocol;
    int32_t resourceType;
  };
  const Case cases[] = {
      {std::string("\x18\x01\x20\x01", 4), 1, 1},
      {std::string("\x18\x00\x20\x00", 4), 0, 0},
      {std::string("\x20\x02", 2), 0, 2},
      {std::string("\x18\x07\x20\x05", 4), 7, 2},
      {std::string("\x18\x02\x20\x80\x01", 5), 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol * 1000 + c.resourceType);
    mt::TMtPlatformInfo base;
    base.set_version("6.1");
    mt::TMtPlatformInfo rec;
    ASSERT_TRUE(rec.ParseFromString(base.SerializeAsString() + c.wire));
    TPlatformInfo_Api api;
    std::memset(&api, 0xAB, sizeof api);
    ASSERT_EQ(1, Pb2Api_ApsLoginResultNtf(&rec, &api));
    EXPECT_EQ(c.protocol, api.emProtocol);
    EXPECT_EQ(c.resourceType, api.dwResourceType);
    EXPECT_STREQ("6.1", api.achVersion);
  }
}

// Both converters of the 64-place service list: 64 converts whole, a larger
// count the first 64 with a log line.
TEST(ConvCatalogueEdges, ServiceListsClipTo64WithALogLine) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/conv_catalogue_services.log", {{"MDL_MTAPI_BS", "mtapi"}});
  for (const uint16_t count : {uint16_t(63), uint16_t(64), uint16_t(100)}) {
    SCOPED_TRACE(count);
    const int want = count > 64 ? 64 : count;
    auto api = New<TMutiTServiceDefInfo_Api>(0);
    for (int i = 0; i < 64; ++i) {
      api->atServiceDefInfo[i].dwIndex = static_cast<uint32_t>(i);
      api->atServiceDefInfo[i].dwStartmod = 1;
    }
    api->wServiceDefInfoNum = count;
    mt::TMutiTServiceDefInfo defs;
    ASSERT_EQ(1, Api2Pb_TMutiTServiceDefInfo(api.get(), &defs));
    ASSERT_EQ(want, defs.tservicedefinfo_size());
    EXPECT_EQ(static_cast<uint32_t>(want - 1), defs.tservicedefinfo(want - 1).index());
    mt::TMutiTServiceInfo infos;
    ASSERT_EQ(1, Api2Pb_TMutiTServiceInfo(api.get(), &infos));
    ASSERT_EQ(want, infos.tserviceinfo_size());
    EXPECT_EQ(static_cast<uint32_t>(want - 1), infos.tserviceinfo(want - 1).mtaid());
  }
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find(" [Api2Pb_TMutiTServiceDefInfo] count 100 over 64, the first 64 are converted\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" [Api2Pb_TMutiTServiceInfo] count 100 over 64, the first 64 are converted\n"), std::string::npos)
      << text;
  EXPECT_EQ(std::string::npos, text.find("count 64 over")) << "64 is no clip";
  EXPECT_EQ(log.Errors(), "");
}

// The bind record's start modes: the enumeration's end marker (2) is none.
TEST(ConvCatalogueEdges, BindStartModeEndMarkerIsRefused) {
  TServiceDefInfo_Api entry{};
  entry.dwStartmod = 2;
  mt::TServiceInfoFromUI rec;
  EXPECT_EQ(0, Api2Pb_TServiceInfoFromUI(&entry, &rec));
  EXPECT_FALSE(rec.has_startmod());
  entry.dwStartmod = 1;
  mt::TServiceInfoFromUI ok;
  EXPECT_EQ(1, Api2Pb_TServiceInfoFromUI(&entry, &ok));
  EXPECT_EQ(mt::emSysStart_By_Process, ok.startmod());
}

// A meeting id count above the items present gives the items present.
TEST(ConvCatalogueEdges, MeetingIdsCountAboveTheItemsPresent) {
  struct Case {
    uint32_t count;
    int items;
    uint32_t want;
  };
  for (const Case& c : {Case{5, 2, 2}, Case{1, 3, 1}, Case{0, 0, 0}, Case{30, 25, 20}}) {
    SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.items));
    mt::TMTMeetingIDs rec;
    rec.set_count(c.count);
    for (int i = 0; i < c.items; ++i) rec.add_items(static_cast<uint32_t>(100 + i));
    auto api = New<TMTMeetingIDs_Api>(0);
    ASSERT_EQ(1, Pb2Api_TMTMeetingIDs(&rec, api.get()));
    EXPECT_EQ(c.want, api->dwCount);
    if (c.want > 0) {
      EXPECT_EQ(100 + c.want - 1, api->adwItems[c.want - 1]);
    }
    if (c.want < 20) {
      EXPECT_EQ(0u, api->adwItems[c.want]);
    }
  }
}

// A face-sign place with more than its 64 faces keeps the first 64.
TEST(ConvCatalogueEdges, FaceSignPlaceClipsTo64Faces) {
  mt::TAiAllFaceSignList rec;
  auto* place = rec.add_face_sign_list();
  place->set_meetingplacename("hall");
  for (int f = 0; f < 70; ++f) place->add_face_sign()->set_niid(Numbered("niid", f));
  auto api = New<TAiAllFaceSignList_Api>(0);
  ASSERT_EQ(1, Pb2Api_AiMtAllFaceSignInfo(&rec, api.get()));
  ASSERT_EQ(1, api->byFaceSignListNum);
  const TAiFaceSignList_Api& hall = api->atFaceSignList[0];
  ASSERT_EQ(64, hall.byFaceSignNum);
  EXPECT_EQ(Numbered("niid", 63), hall.atFaceSign[63].achNiid);
  EXPECT_EQ(0, api->atFaceSignList[1].byFaceSignNum);
}

}  // namespace conv_catalogue_test
