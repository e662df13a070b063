// The picker's finish actions: the chat room it creates and fills on the
// IM service's answer (batches of 20 JIDs), the members it adds to an
// existing room, the meeting and agenda hand-overs; and the roster-side
// operations (existence, sorting, online counts, the pinyin sections).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/apistruct_structim.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/orbmodel.h"
#include "picker_fixture.h"

namespace pickeractionstest {

using orb::SelectContactModel;

constexpr const char* kRoomId = "team@conference.orb.test";

// The tests share one rhythm: put the picker into a state, forget what was posted so far, run one
// action, then match the messages it posted. The closing ExpectNothingPosted matters as much as
// the matches, because it is what catches a surplus request.
class PickerActionsTest : public pickertest::PickerTest {
 protected:
  static mtbustest::Body Handle() { return {"mt.TU32", "value: " + std::to_string(kImHandle)}; }

  // The member list body of one add request: the JIDs of fillers
  // [from, from + n), the room and session.
  static mtbustest::Body Members(size_t from, size_t n, const std::string& room, uint32_t session) {
    // The body is protobuf text. array_count is written apart from the array entries, so both must
    // agree with n: Members(40, 5, kRoomId, 17) gives session 17, array_count 5 and the entries
    // filler40 to filler44.
    std::string text = "sessionid: " + std::to_string(session) + " nolist { array_count: " + std::to_string(n);
    for (size_t i = from; i < from + n; ++i) text += " array { no: 'filler" + std::to_string(i) + "@orb.test' }";
    text += " } roomid { roomid: '" + room + "' }";
    return {"mt.TImMultiChatMemberInfo", text};
  }

  // Writes the mode straight into the state, without the set-up calls of the window. No entry for
  // the login user is added that way, so a selection filled afterwards holds exactly the fillers.
  void SetMode(int32_t mode) {
    EditPicker([mode](SelectContactModel::PickerState& s) { s.selectContactType = mode; });
  }

  // The create answer of the IM service for a room of that name.
  void PostCreated(uint32_t error, const std::string& name, const std::string& roomId, uint32_t session,
                   int32_t type = 1) {
    const auto answer = orbcontactstest::MakeRoomCreateAnswer(error, name, roomId, kLoginJid, session, type);
    PostEvent(5063, answer.comm, answer.info);
    // Drained here so that the answer has been worked off before the caller looks for requests or
    // callbacks.
    DrainAll();
  }

  // A confirmed mode 0 with n chosen people: the create request taken.
  void CreateRoom(const std::string& name, size_t n) {
    SetMode(orb::SelectContactTypeCreateChatroom);
    picker->setAddChatroomName(name);
    FillSelected(n);
    // Cleared after the name, mode and selection are in place, so the create request is the first
    // message the check below can meet.
    ClearPosted();
    OnPicker([](SelectContactModel& m) { m.createChatroom(); });
    // A failing ASSERT leaves just this helper, not the test that called it. Callers therefore
    // wrap CreateRoom in ASSERT_NO_FATAL_FAILURE; without that they would go on with no creation
    // pending.
    ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatCreate_Req, {Handle()}));
  }
};

// ---- mode 0: the room is asked for, then filled on its answer

TEST_F(PickerActionsTest, CreateChatroomSendsTheNameAndTheInviter) {
  SetMode(orb::SelectContactTypeCreateChatroom);
  picker->setAddChatroomName("Team");
  ClearPosted();
  OnPicker([](SelectContactModel& m) { m.createChatroom(); });
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatCreate_Req,
                           {Handle(),
                            {"mt.TImMulitChatCreateInfo",
                             "chatname: 'Team' inviterno: 'alice@orb.test' persistent: true owner: true "
                             "multichattype: em_multichat_normal"}}));
  // No member is added at this point: the add request needs the room id and the session, and both
  // arrive with the answer.
  ExpectNothingPosted();
  // The request alone does not finish the picker. In mode 0 the finish callback comes after the
  // answer, once the members have been sent.
  EXPECT_EQ(rec->count("finish"), 0u);
}

TEST_F(PickerActionsTest, CreateChatroomCutsALongNameAtAWholeCharacter) {
  std::string name;
  // Each of these characters takes three bytes in UTF-8, so the length in bytes is three times the
  // number of characters.
  for (int i = 0; i < 60; ++i) name += "组";  // 180 bytes
  std::string cut;
  // Cutting at byte 128 would keep two of the three bytes of the 43rd character and leave invalid
  // UTF-8, so the cut falls back to 42 * 3 = 126.
  for (int i = 0; i < 42; ++i) cut += "组";  // 126 bytes: the 43rd would pass 128
  SetMode(orb::SelectContactTypeCreateChatroom);
  picker->setAddChatroomName(name);
  ClearPosted();
  OnPicker([](SelectContactModel& m) { m.createChatroom(); });
  // Just the name is given in the expected body. Fields left out are not compared, which is why
  // this passes although the request carries the inviter as well.
  EXPECT_TRUE(
      ExpectPosted(ev::Ev_MT_BLL_ImMulitChatCreate_Req, {Handle(), {"mt.TImMulitChatCreateInfo", "chatname: '" + cut + "'"}}));
}

TEST_F(PickerActionsTest, CreatedRoomGetsTheSelectionInBatchesOf20) {
  // 45 is two full batches and a remainder: 20 + 20 + 5. A count divisible by 20 would not show
  // that the rest is sent too.
  ASSERT_NO_FATAL_FAILURE(CreateRoom("Team", 45));
  PostCreated(0, "Team", kRoomId, 17);
  // Room id and session are those of the answer, not of anything the picker held before. The
  // filler numbers also pin the order: the batches follow the order of the selection.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatAddMember_Req, {Handle(), Members(0, 20, kRoomId, 17)}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatAddMember_Req, {Handle(), Members(20, 20, kRoomId, 17)}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatAddMember_Req, {Handle(), Members(40, 5, kRoomId, 17)}));
  ExpectNothingPosted();
  EXPECT_EQ(rec->count("finish"), 1u);

  // The answer ended the pending creation: a repeat of it adds nobody.
  PostCreated(0, "Team", kRoomId, 17);
  ExpectNothingPosted();
  EXPECT_EQ(rec->count("finish"), 1u);
}

TEST_F(PickerActionsTest, ConfirmedModeZeroFillsTheRoomWithTheChosenPeople) {
  // Through the window's calls: the set-up, the name, finishAction.
  picker->initForCreateChatroomWithType(orb::SelectContactTypeCreateChatroom,
                                        {Peer("bob@orb.test", "Bob"), Peer("carol@orb.test", "Carol")});
  picker->setAddChatroomName("Friends");
  DrainAll();
  // Read back instead of written down, because the set-up for mode 0 also puts in an entry for the
  // login user. The expected member list is then whatever the picker holds, in its order.
  const std::vector<orb::SelectedContactDataPtr> chosen = picker->selectedContactArray();
  // With an empty selection the member check below would prove nothing.
  ASSERT_FALSE(chosen.empty());
  ClearPosted();
  // finishAction picks the action by the mode given at the set-up; mode 0 leads to the same create
  // request as a direct createChatroom.
  picker->finishAction();
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatCreate_Req,
                           {Handle(), {"mt.TImMulitChatCreateInfo", "chatname: 'Friends' inviterno: 'alice@orb.test'"}}));
  PostCreated(0, "Friends", kRoomId, 21);
  std::string text = "sessionid: 21 nolist { array_count: " + std::to_string(chosen.size());
  // An entry without a JID counts as an empty number here, the same way the picker sends it (see
  // EntryWithoutJidKeepsItsSlot).
  for (const auto& e : chosen) text += " array { no: '" + e->contactData->jid.value_or("") + "' }";
  text += " } roomid { roomid: '" + std::string(kRoomId) + "' }";
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatAddMember_Req, {Handle(), {"mt.TImMultiChatMemberInfo", text}}));
  ExpectNothingPosted();
  EXPECT_EQ(rec->count("finish"), 1u);
}

TEST_F(PickerActionsTest, OtherRoomAnswersAddNobody) {
  struct Case {
    const char* what;
    bool create;  // this picker asked for "Team"
    const char* name;
    int32_t type;
  };
  // Each case breaks one condition for taking an answer: a creation is pending, the name is the
  // one asked for, the type is that of a chat room. The order matters, since "nothing asked for"
  // holds just before the first createChatroom call on this picker.
  const Case cases[] = {
      {"nothing asked for", false, "Team", 1},
      {"another name", true, "Other", 1},
      {"a meeting's room of the name", true, "Team", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMode(orb::SelectContactTypeCreateChatroom);
    FillSelected(3);
    if (c.create) {
      picker->setAddChatroomName("Team");
      OnPicker([](SelectContactModel& m) { m.createChatroom(); });
    }
    // Drops the create request posted above, so that any message left afterwards stems from the
    // answer.
    ClearPosted();
    rec->clear();
    PostCreated(0, c.name, kRoomId, 4, c.type);
    ExpectNothingPosted();
    EXPECT_EQ(rec->count("finish"), 0u);
    // A foreign answer must not use up the selection, which is still needed when the room's own
    // answer comes.
    EXPECT_EQ(State().selectedContactArray.size(), 3u);
    // FillSelected appends to the list, so without this the next case would hold six entries
    // instead of three.
    EditPicker([](SelectContactModel::PickerState& s) { s.selectedContactArray.clear(); });
  }
}

TEST_F(PickerActionsTest, FailedCreationLogsAndClearsThePicker) {
  ASSERT_NO_FATAL_FAILURE(CreateRoom("Team", 5));
  rec->clear();
  // Opened after CreateRoom, so the captured text covers the failed answer and not the request
  // before it. The callback drains the queues for the capture.
  mtlogtest::DebugLogCapture log(Home() + "/picker_log.txt", {{"MDL_MTAPI_BS", "mtapi"}}, [this] { DrainAll(); });
  PostCreated(7, "Team", "", 0);
  log.Stop();
  EXPECT_NE(log.Text().find("SelectContactModel:imMulitChatCreateResponse:fail=7"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
  ExpectNothingPosted();
  EXPECT_EQ(rec->count("finish"), 0u);
  // The next opening starts empty; the window hears of the change.
  EXPECT_TRUE(State().selectedContactArray.empty());
  EXPECT_TRUE(picker->selectedContactArray().empty());
  // Counted from the clear above: one failure gives one update, however many entries were dropped.
  EXPECT_EQ(rec->count("selectedUpdate"), 1u);

  // A failure of somebody else's creation leaves the picker alone.
  ASSERT_NO_FATAL_FAILURE(CreateRoom("Team", 2));
  PostCreated(7, "Other", "", 0);
  // Two and not seven: the five of the first attempt went with its failure, and the two filled
  // since then survive the foreign one.
  EXPECT_EQ(State().selectedContactArray.size(), 2u);
}

// ---- mode 4 and the member lists

TEST_F(PickerActionsTest, AddChatroomMemberSends20_20_5ThenFinishesOnce) {
  // The room exists already, so its id and session come from this object and no create request or
  // answer is involved.
  auto room = std::make_shared<orb::ChatroomData>();
  room->roomId = kRoomId;
  room->sessionId = 9;
  EditPicker([room](SelectContactModel::PickerState& s) {
    s.selectContactType = orb::SelectContactTypeAddChatroomMember;
    s.chatroomData = room;
  });
  FillSelected(45);
  ClearPosted();
  OnPicker([](SelectContactModel& m) { m.addChatroomMember(); });
  // No answer is posted between the batches, so the picker sends them one after another without
  // waiting.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatAddMember_Req, {Handle(), Members(0, 20, kRoomId, 9)}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatAddMember_Req, {Handle(), Members(20, 20, kRoomId, 9)}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatAddMember_Req, {Handle(), Members(40, 5, kRoomId, 9)}));
  ExpectNothingPosted();
  // The finish belongs to the whole selection; three requests still close the window once.
  EXPECT_EQ(rec->count("finish"), 1u);
}

TEST_F(PickerActionsTest, MemberListSizes) {
  struct Case {
    size_t chosen;
    std::vector<size_t> batches;
  };
  // The edges of the split: nobody chosen sends no request at all rather than an empty list,
  // exactly 20 or 40 leaves no empty batch behind, and 21 gives 20 and 1.
  const Case cases[] = {{0, {}}, {1, {1}}, {20, {20}}, {21, {20, 1}}, {40, {20, 20}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    EditPicker([](SelectContactModel::PickerState& s) { s.selectedContactArray.clear(); });
    FillSelected(c.chosen);
    ClearPosted();
    // Room and session are arguments here, so neither the mode nor a ChatroomData has to be set.
    OnPicker([](SelectContactModel& m) { m.addChatroomMemberWithRoomId(kRoomId, 2); });
    size_t from = 0;
    for (size_t n : c.batches) {
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImMulitChatAddMember_Req, {Handle(), Members(from, n, kRoomId, 2)}));
      // For 21 chosen the loop expects Members(0, 20) and then Members(20, 1), so a gap or an
      // overlap between batches fails.
      from += n;
    }
    ExpectNothingPosted();
  }
}

TEST_F(PickerActionsTest, EntryWithoutJidKeepsItsSlot) {
  EditPicker([](SelectContactModel::PickerState& s) {
    auto a = std::make_shared<orb::ContactData>();
    a->jid = "a@orb.test";
    auto none = std::make_shared<orb::ContactData>();
    // The jid stays unset, as for a contact who can be reached by telephone alone.
    none->name = "Telephone only";
    auto c = std::make_shared<orb::ContactData>();
    c->jid = "c@orb.test";
    s.selectedContactArray = {Entry(a, true), Entry(none, true), Entry(c, true)};
  });
  ClearPosted();
  OnPicker([](SelectContactModel& m) { m.addChatroomMemberWithRoomId(kRoomId, 2); });
  // The entry is sent with an empty number and still counted, giving array_count 3. Skipping it in
  // one place and not in the other would make the count disagree with the entries.
  EXPECT_TRUE(ExpectPosted(
      ev::Ev_MT_BLL_ImMulitChatAddMember_Req,
      {Handle(),
       {"mt.TImMultiChatMemberInfo",
        "sessionid: 2 nolist { array_count: 3 array { no: 'a@orb.test' } array { no: '' } array { no: 'c@orb.test' } }"}}));
}

// ---- modes 1, 3, 2, 6 and 7

TEST_F(PickerActionsTest, CreateMeetingModesHandOverACopyOfTheSameEntries) {
  // The init-capture copies the fixture's pointer into the lambda; a class member cannot be
  // captured by its bare name.
  EditPicker([port = createMeeting](SelectContactModel::PickerState& s) {
    s.selectContactType = orb::SelectContactTypeAddMeetingMemberForCreate;
    s.createMeetingModel = port;
  });
  FillSelected(3);
  // Copies the vector but shares the entries. The comparisons below are between pointers, so
  // equal-looking clones of the entries would fail them.
  const std::vector<orb::SelectedContactDataPtr> chosen = State().selectedContactArray;
  OnPicker([](SelectContactModel& m) { m.addMeetingMemberForCreate(); });
  OnPicker([](SelectContactModel& m) { m.createMulitMeeting(); });
  ASSERT_EQ(createMeeting->addCalls().size(), 1u);
  ASSERT_EQ(createMeeting->createCalls().size(), 1u);
  EXPECT_EQ(createMeeting->addCalls()[0], chosen);
  EXPECT_EQ(createMeeting->createCalls()[0], chosen);
  // The picker's own list is not the one handed over.
  EditPicker([](SelectContactModel::PickerState& s) { s.selectedContactArray.clear(); });
  // A list handed over by reference would be empty by now.
  EXPECT_EQ(createMeeting->addCalls()[0].size(), 3u);
}

TEST_F(PickerActionsTest, ActionsWithoutTheirModelDoNothing) {
  // A filled selection, so that doing nothing is due to the missing models and not to having
  // nobody to hand over.
  FillSelected(2);
  ClearPosted();
  OnPicker([](SelectContactModel& m) {
    m.addMeetingMemberForCreate();
    m.createMulitMeeting();
    m.addMeetingMemberInMeeting();
    m.addTelephoneContactsInMeeting();
    m.addMemberForCreateAgenda();
    m.deleteChatroomMember();
    m.addMemberForModifyAgenda();
  });
  ExpectNothingPosted();
  // The fixture's recorders exist but were not put into the state, so a call reaching them would
  // mean the picker found them by another way.
  EXPECT_TRUE(createMeeting->addCalls().empty());
  EXPECT_TRUE(createAgenda->addCalls().empty());
  // No callback of any kind, finish included: without its model an action leaves the window open.
  EXPECT_EQ(rec->all().size(), 0u);
}

TEST_F(PickerActionsTest, AgendaGetsTheChosenContacts) {
  EditPicker([port = createAgenda](SelectContactModel::PickerState& s) {
    s.selectContactType = orb::SelectContactTypeAddMemberForCreateAgenda;
    s.createAgendaModel = port;
  });
  FillSelected(2);
  OnPicker([](SelectContactModel& m) { m.addMemberForCreateAgenda(); });
  // The agenda receives the contacts taken out of the entries, while the meeting model gets the
  // entries themselves.
  ASSERT_EQ(createAgenda->addCalls().size(), 1u);
  ASSERT_EQ(createAgenda->addCalls()[0].size(), 2u);
  EXPECT_EQ(createAgenda->addCalls()[0][0]->jid.value_or(""), "filler0@orb.test");
  EXPECT_EQ(createAgenda->addCalls()[0][1]->jid.value_or(""), "filler1@orb.test");
}

TEST_F(PickerActionsTest, RunningMeetingInvitesByNumberOrAsTelephones) {
  auto meeting = MakeMeeting({{"Old", "0512001"}});
  EditPicker([meeting](SelectContactModel::PickerState& s) {
    s.selectContactType = orb::SelectContactTypeAddMeetingMemberInMeeting;
    s.meetingModel = meeting;
    auto bob = std::make_shared<orb::ContactData>();
    bob->name = "Bob";
    // This contact has an E.164 number, a JID and a telephone number, so the alias in the request
    // shows which one each action picks: the E.164 number for a member, phoneNo for a telephone.
    bob->e164 = "0512901";
    bob->jid = "bob@orb.test";
    bob->phoneNo = "13900000001";
    auto tel = std::make_shared<orb::ContactData>();
    tel->name = "Desk";
    // For a contact of device type TEL the number stands in the jid. It has no phoneNo, and the
    // telephone action dials the jid.
    tel->jid = "13800000000";
    tel->deviceType = "TEL";
    s.selectedContactArray = {Entry(bob, true), Entry(tel, true)};
  });
  ClearPosted();
  OnPicker([](SelectContactModel& m) { m.addMeetingMemberInMeeting(); });
  EXPECT_TRUE(
      ExpectPosted(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, {{"mt.TMtAddr", "type: emAddrE164 alias: \"0512901\""}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, {{"mt.TMtAddr", "type: emAddrE164"}}));
  ExpectNothingPosted();
  // Runs on the same two entries, so the first invitation must have left the selection in place.
  OnPicker([](SelectContactModel& m) { m.addTelephoneContactsInMeeting(); });
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd,
                           {{"mt.TMtAddr", "type: emDialNum alias: \"13900000001\""}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd,
                           {{"mt.TMtAddr", "type: emDialNum alias: \"13800000000\""}}));
  ExpectNothingPosted();
}

// ---- the roster-side operations

TEST_F(PickerActionsTest, ExistenceTestReadsTheExistingMembers) {
  // JIDs and E.164 numbers share one set, so a member can be found by either.
  EditPicker([](SelectContactModel::PickerState& s) { s.existMemberJidSet = {"bob@orb.test", "0512900"}; });
  // Each flag starts as the opposite of what is expected, so a lambda that did not run cannot
  // pass.
  bool bob = false, e164 = false, carol = true, empty = true;
  OnPicker([&](SelectContactModel& m) {
    bob = m.queryResultContactIsExist("bob@orb.test");
    e164 = m.queryResultContactIsExist("0512900");
    carol = m.queryResultContactIsExist("carol@orb.test");
    empty = m.queryResultContactIsExist("");
  });
  EXPECT_TRUE(bob);
  EXPECT_TRUE(e164);
  EXPECT_FALSE(carol);
  EXPECT_FALSE(empty);
}

TEST_F(PickerActionsTest, SortSelectedContactsUsesTheRosterOrder) {
  auto telephone = RosterContact("tel", "Zed", 6, "g1", "", true);
  auto online = RosterContact("on@orb.test", "Bert", 2, "g1");
  auto offline = RosterContact("off@orb.test", "Al", 6, "g1");
  // Includes an entry without a contact, which the sort has to place without reading through the
  // null pointer.
  const std::vector<orb::SelectedContactDataPtr> list = {Entry(offline), Entry(online), Entry(nullptr), Entry(telephone)};
  std::vector<orb::SelectedContactDataPtr> sorted;
  OnPicker([&](SelectContactModel& m) { sorted = m.sortSelectedContacts(list); });
  ASSERT_EQ(sorted.size(), 4u);
  // A new list of the same entries, in the roster's order.
  for (size_t i = 1; i < sorted.size(); ++i) {
    // An empty contact takes the place of a missing one, so that the comparison has an object to
    // work on.
    const orb::ContactData none;
    const auto& a = sorted[i - 1]->contactData ? *sorted[i - 1]->contactData : none;
    const auto& b = sorted[i]->contactData ? *sorted[i]->contactData : none;
    // Comparing neighbours is enough, since the order is transitive. No fixed sequence is written
    // down, so the test follows compareContact if the roster's order changes.
    EXPECT_LE(orb::ContactsModel::compareContact(a, b), 0) << i;
  }
  EXPECT_EQ(std::count(sorted.begin(), sorted.end(), list[3]), 1);
  EXPECT_EQ(list[0]->contactData, offline);  // the argument untouched
}

TEST_F(PickerActionsTest, LoweringAnOnlineCountStopsAtZero) {
  picker->setContactsOnlineNumberDictionary({{"g1", 3}, {"g0", 0}});
  DrainAll();
  OnPicker([](SelectContactModel& m) {
    m.changeContactsOnlineNumberDictionaryWithKey("g1");
    m.changeContactsOnlineNumberDictionaryWithKey("g0");
    m.changeContactsOnlineNumberDictionaryWithKey("missing");
  });
  const orb::OnlineNumberMap counts = picker->contactsOnlineNumberDictionary();
  // at throws for a key that is not there, so the last of these checks also shows that lowering an
  // unknown group enters it with 0.
  EXPECT_EQ(counts.at("g1"), 2);
  EXPECT_EQ(counts.at("g0"), 0);
  EXPECT_EQ(counts.at("missing"), 0);
}

TEST_F(PickerActionsTest, PinyinSectionsLLWAndOthersLast) {
  const auto withPinyin = [](const std::string& name, std::optional<std::string> pinyin) {
    auto c = std::make_shared<orb::ContactData>();
    c->name = name;
    c->sortNamePinyin = std::move(pinyin);
    return Entry(c);
  };
  auto upperL = withPinyin("Lin", "Lin");
  auto lowerL = withPinyin("liu", "liu");
  auto w = withPinyin("wang", "wang");
  auto empty = withPinyin("empty", "");
  auto digit = withPinyin("9x", "9x");
  picker->setSectionStringArray({});
  DrainAll();
  OnPicker([&](SelectContactModel& m) { m.sortAllMembersByPinyinHeadWithMembersArray({w, digit, lowerL, empty, upperL}); });
  // The head letter is shown in upper case, but "Lin" and "liu" form separate sections, hence two
  // titles "L". An empty pinyin and one starting with a digit both go under "#", which comes last.
  EXPECT_EQ(picker->sectionStringArray(), (std::vector<std::string>{"L", "L", "W", "#"}));
  const auto& sections = State().contactsSectionsDictionary;
  ASSERT_EQ(sections.count("L"), 1u);
  // The second L section's list replaced the first under the same title.
  EXPECT_EQ(sections.at("L"), (std::vector<orb::SelectedContactDataPtr>{lowerL}));
  EXPECT_EQ(sections.at("W"), (std::vector<orb::SelectedContactDataPtr>{w}));
  ASSERT_EQ(sections.at("#").size(), 2u);
  // Both must be in the section once; their order within "#" is left open.
  EXPECT_EQ(std::count(sections.at("#").begin(), sections.at("#").end(), empty), 1);
  EXPECT_EQ(std::count(sections.at("#").begin(), sections.at("#").end(), digit), 1);
}

}  // namespace pickeractionstest
