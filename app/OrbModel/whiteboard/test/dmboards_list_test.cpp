// The board list: the full list, its order, new and deleted boards, the current board.
#include <cctype>
#include <cstring>

#include "datameeting_fixture.h"
#include "orb/orbmodel.h"

namespace dmtest {

// Feeds board events into a data-meeting model and checks the board list it keeps, the callbacks
// it raises and the requests it sends. Events are queued, so a test must call Drain before it
// reads the model or the log, while requests made by a direct call are read back at once. The
// forwarders and the log keep state across steps, so exact counts depend on what was cleared
// earlier. The later fixtures add operator rights and callbacks that re-enter the model.
class DmBoardsListTest : public DataMeetingTest {};

TEST_F(DmBoardsListTest, InitAsksForAllBoardsOfTheMeeting) {
  model->initMeetingModel();
  Drain();
  std::optional<DcsRequest> r = forwarders->Last("DCSGetAllWhiteBoardReq");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text(0), kMeetingE164);
  EXPECT_EQ(model->meetingE164(), kMeetingE164);
  EXPECT_FALSE(model->downloadPath().empty());
}

// Fed as 3, 1, 2, 2 and expected as 1, 2, 2, 3. T2a must stay ahead of T2b, so the sort by number
// has to be stable.
TEST_F(DmBoardsListTest, SortedByNumberEqualNumbersKeepTheirOrder) {
  model->initMeetingModel();
  FeedAllBoards({Board("T3", 3), Board("T1", 1), Board("T2a", 2), Board("T2b", 2)});
  Drain();
  EXPECT_EQ(TabIds(model->boardsArray()), (std::vector<std::string>{"T1", "T2a", "T2b", "T3"}));
  EXPECT_EQ(log->Count("boardsArrayUpdate 1 0 "), 1u);
}

}  // namespace dmtest

namespace dmtest {

class DmBoardsEventsTest : public DataMeetingTest {
 protected:
  // Gives this user the operator right through event 8112 and drains, so the right is in place
  // before the next feed. The grant also writes callback lines, so a test that compares the log
  // exactly must clear it afterwards.
  void Grant() {
    FeedOperators(8112, {{kSelfE164, true}});
    Drain();
  }
};

// The failed event still carries T9, so the success flag has to be checked before the records are
// used. The zero count also relies on JoinWithBoards leaving no list update of its own in the log.
TEST_F(DmBoardsEventsTest, AFailedFullListLeavesTheListAlone) {
  JoinWithBoards({Board("T1", 1), Board("T2", 2)});
  FeedAllBoards({Board("T9", 9)}, false);
  Drain();
  EXPECT_EQ(TabIds(model->boardsArray()), (std::vector<std::string>{"T1", "T2"}));
  EXPECT_EQ(log->Count("boardsArrayUpdate 1 0 "), 0u);
}

// The first record of a tab wins: T1 keeps the name Sketches, and the later T1 with number 5 adds
// nothing. T7 comes without a name, so its number is shown as the text "7".
TEST_F(DmBoardsEventsTest, TheSameTabTwiceIsOneBoardAnEmptyNameIsTheNumber) {
  model->initMeetingModel();
  BoardSpec named = Board("T1", 1);
  named.name = "Sketches";
  FeedAllBoards({named, Board("T1", 5), Board("T7", 7)});
  Drain();
  const orb::BoardList boards = model->boardsArray();
  ASSERT_EQ(TabIds(boards), (std::vector<std::string>{"T1", "T7"}));
  EXPECT_EQ(boards[0]->name, "Sketches");
  EXPECT_EQ(boards[1]->name, "7");
  EXPECT_EQ(boards[1]->pageId, 0u);
  EXPECT_EQ(boards[1]->elementUrl, ElementUrlOf("T7"));
}

// Both conditions are needed: a creator with the right sends one request, and none is sent when
// either is absent. The right is granted ahead of the empty list so that it is known when that
// list is handled.
TEST_F(DmBoardsEventsTest, AnEmptyListMakesTheCreatorWithRightsAskForABoard) {
  struct Case {
    bool creator, operatorRight;
    size_t asked;
  };
  for (const Case& c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}}) {
    SCOPED_TRACE(std::to_string(c.creator) + std::to_string(c.operatorRight));
    // The models of all three cases share one recorder, so without this the first case's request
    // would be counted again in the later ones.
    forwarders->Clear();
    MakeModel();
    orb::OrbModel::getOngoingMeetingDetailData()->setIsDataMeetingCreator(c.creator);
    model->initMeetingModel();
    if (c.operatorRight) Grant();
    FeedAllBoards({});
    Drain();
    ASSERT_EQ(forwarders->Count("DCSNewWhiteBoardReq"), c.asked);
  }
  // The request: the meeting, no name, a whiteboard of one page, a new tab id, this user as creator.
  std::unique_ptr<TDCSNewWhiteBoard_Api> req = nullptr;
  forwarders->Clear();
  // The model left from the loop belongs to a user who is not the creator, yet the request is
  // still sent: newBoard itself does not depend on the creator flag.
  model->newBoard();
  req = forwarders->LastAs<TDCSNewWhiteBoard_Api>("DCSNewWhiteBoardReq");
  ASSERT_TRUE(req);
  EXPECT_STREQ(req->achConfe164, kMeetingE164);
  EXPECT_STREQ(req->tBoardinfo.achWbname, "");
  EXPECT_EQ(req->tBoardinfo.emWbmode, 0);
  EXPECT_EQ(req->tBoardinfo.dwWbpagenum, 1u);
  EXPECT_EQ(std::strlen(req->tBoardinfo.achTabid), 36u);
  EXPECT_STREQ(req->tBoardinfo.achWbcreator, kSelfE164);
  EXPECT_EQ(req->tBoardinfo.dwWbanonyid, 0u);
}

TEST_F(DmBoardsEventsTest, TheDefaultUuidsAreUpperCaseVersionFour) {
  auto plain = orb::DataMeetingModel::create({forwarders, nullptr, nullptr});
  const std::string a = plain->newUuid(), b = plain->newUuid();
  EXPECT_NE(a, b);
  ASSERT_EQ(a.size(), 36u);
  for (size_t i = 0; i < a.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(a[i], '-');
    } else {
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(a[i])) || (a[i] >= 'A' && a[i] <= 'F')) << a;
    }
  }
  // Index 14 opens the third group of the 8-4-4-4-12 layout, where a uuid carries its version.
  EXPECT_EQ(a[14], '4');
}

TEST_F(DmBoardsEventsTest, DeletingBoardsByThisUser) {
  struct Case {
    const char* name;
    std::vector<BoardSpec> boards;
    std::string deleted, by;
    std::string switchedTo;  // "" none
    size_t newBoards;
  };
  // After a deletion by this user the old index is clamped to the shorter list. Deleting C at
  // index 2 leaves two boards, so index 1, B, is asked for; deleting A at index 0 leaves B there.
  // An unknown Z counts as index 0, which is still A because nothing was removed. An empty list
  // has nothing to switch to, so a new board is requested.
  const std::vector<Case> cases = {
      {"index 2 of 3 switches to the new last", {Board("A", 1), Board("B", 2), Board("C", 3)}, "C", kSelfE164, "B", 0},
      {"index 0 of 3 switches to the new first", {Board("A", 1), Board("B", 2), Board("C", 3)}, "A", kSelfE164, "B", 0},
      {"the last board asks for a new one", {Board("A", 1)}, "A", kSelfE164, "", 1},
      {"by another participant nothing is asked", {Board("A", 1), Board("B", 2)}, "B", kPeerE164, "", 0},
      {"an unknown board uses index 0", {Board("A", 1), Board("B", 2)}, "Z", kSelfE164, "A", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeModel();
    // Joining also forgets the requests recorded so far. The cases that expect no switch depend on
    // it, since earlier ones have recorded a switch in the same forwarders.
    JoinWithBoards(c.boards);
    FeedDelBoard(c.deleted, c.by);
    Drain();
    EXPECT_EQ(log->Count("boardsArrayUpdate 0 0 " + c.deleted), 1u);
    EXPECT_EQ(forwarders->Count("DCSNewWhiteBoardReq"), c.newBoards);
    std::unique_ptr<TDCSSwitchReq_Api> sw = forwarders->LastAs<TDCSSwitchReq_Api>("DCSSwitchReq");
    if (c.switchedTo.empty()) {
      EXPECT_FALSE(sw);
    } else {
      ASSERT_TRUE(sw);
      EXPECT_EQ(std::string(sw->achTabid), c.switchedTo);
      EXPECT_EQ(sw->dwWbpageid, 0u);
    }
  }
}

TEST_F(DmBoardsEventsTest, DeletingTheCurrentBoardEmptiesItsPageAndLeavesTheStore) {
  JoinWithBoards({Board("A", 1), Board("B", 2)});
  FeedLine(Header{"A", 0, 5}, "L1", Px(0, 0), Px(9, 9));
  Drain();
  ASSERT_EQ(model->currentPageOperationArray().size(), 1u);
  FeedDelBoard("A");
  Drain();
  EXPECT_TRUE(model->currentPageOperationArray().empty());
  // A null list means that the store has no entry for A at all, unlike the current page above,
  // which exists but is empty.
  EXPECT_FALSE(model->getCurrentPageOperationArrayByTabId("A"));
  EXPECT_EQ(TabIds(model->boardsArray()), (std::vector<std::string>{"B"}));
  EXPECT_EQ(log->Count("currentBoardInfoUpdate A"), 1u);
}

TEST_F(DmBoardsEventsTest, DeletingAllBoards) {
  for (const char* by : {kPeerE164, kSelfE164}) {
    SCOPED_TRACE(by);
    MakeModel();
    JoinWithBoards({Board("A", 1), Board("B", 2)});
    FeedDelAllBoards(by);
    Drain();
    EXPECT_TRUE(model->boardsArray().empty());
    EXPECT_FALSE(model->currentBoardData());
    EXPECT_FALSE(model->getCurrentPageOperationArrayByTabId("A"));
    EXPECT_EQ(log->Lines(), (std::vector<std::string>{"currentBoardInfoUpdate <none>", "boardsArrayUpdate 0 0 "}));
    // The deleting user alone asks for the replacement board, so other participants who receive
    // the same event do not add requests of their own.
    EXPECT_EQ(forwarders->Count("DCSNewWhiteBoardReq"), std::string(by) == kSelfE164 ? 1u : 0u);
  }
}

TEST_F(DmBoardsEventsTest, SwitchingByIndex) {
  JoinWithBoards({Board("A", 1), Board("B", 2)});
  model->switchBoardByIndex(2);
  EXPECT_EQ(forwarders->Count("DCSSwitchReq"), 0u);
  model->switchBoardByIndex(1);
  std::unique_ptr<TDCSSwitchReq_Api> sw = forwarders->LastAs<TDCSSwitchReq_Api>("DCSSwitchReq");
  ASSERT_TRUE(sw);
  EXPECT_STREQ(sw->achConfe164, kMeetingE164);
  EXPECT_STREQ(sw->achTabid, "B");
  model->deleteBoardByIndex(2);
  EXPECT_EQ(forwarders->Count("DCSDelWhiteBoardReq"), 0u);
  model->deleteBoardByIndex(0);
  std::optional<DcsRequest> del = forwarders->Last("DCSDelWhiteBoardReq");
  ASSERT_TRUE(del);
  EXPECT_EQ(del->text(0), kMeetingE164);
  EXPECT_EQ(del->text(1), "A");
  model->deleteAllBoard();
  EXPECT_EQ(forwarders->Last("DCSDelAllWhiteBoardReq")->text(0), kMeetingE164);
  model->dcsApplyOperate();
  EXPECT_EQ(forwarders->Last("DCSApplyOperReq")->text(0), kMeetingE164);
}

TEST_F(DmBoardsEventsTest, SwitchEvents) {
  JoinWithBoards({Board("A", 1)});
  // To a board not listed and new to the store: listed, current, its element file asked for.
  FeedSwitchBoard(Board("B", 2));
  Drain();
  // The callback to save A's image comes before B is announced as current. Adding B to the list
  // raises no boardsArrayUpdate here.
  EXPECT_EQ(log->Lines(), (std::vector<std::string>{"switchBoardSaveImage A", "currentBoardInfoUpdate B"}));
  EXPECT_EQ(TabIds(model->boardsArray()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(model->currentBoardData()->tabId, "B");
  std::optional<DcsRequest> file = forwarders->Last("DCSDownloadFileReq");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->text(0), ElementUrlOf("B"));
  std::unique_ptr<TDCSFileInfo_Api> info = file->as<TDCSFileInfo_Api>(1);
  ASSERT_TRUE(info);
  EXPECT_EQ(std::string(info->achFilenamepath), model->downloadPath() + "/element.json");
  EXPECT_STREQ(info->achTabid, "B");
  EXPECT_EQ(info->bElementcachefile, 1);
  EXPECT_STREQ(info->achWbpicentityid, "");
  EXPECT_EQ(info->dwFileSize, 0);
  FeedElementFinish("B");
  Drain();
  // Back to a board of the store: a redraw, no request.
  log->Clear();
  forwarders->Clear();
  FeedSwitchBoard(Board("A", 1));
  Drain();
  // A is already in the store, so its operations can be redrawn from there: boardOperationsUpdate
  // takes the place of a download.
  EXPECT_EQ(log->Lines(), (std::vector<std::string>{"switchBoardSaveImage B", "currentBoardInfoUpdate A",
                                                    "boardOperationsUpdate 1"}));
  EXPECT_EQ(forwarders->Count("DCSDownloadFileReq"), 0u);
}

TEST_F(DmBoardsEventsTest, NewBoardEvents) {
  JoinWithBoards({Board("A", 1)});
  FeedNewBoard(Board("B", 2));
  Drain();
  // The flags 0 1 go with a single added board, against 1 0 for a full list and 0 0 for a
  // deletion.
  EXPECT_EQ(log->Lines(), (std::vector<std::string>{"switchBoardSaveImage A", "boardsArrayUpdate 0 1 B",
                                                    "currentBoardInfoUpdate B"}));
  EXPECT_EQ(model->currentBoardData()->tabId, "B");
  EXPECT_EQ(forwarders->Count("DCSSwitchReq"), 0u);
  // Made here: every participant is switched to it.
  FeedNewBoard(Board("C", 3, kSelfE164));
  Drain();
  std::unique_ptr<TDCSSwitchReq_Api> sw = forwarders->LastAs<TDCSSwitchReq_Api>("DCSSwitchReq");
  ASSERT_TRUE(sw);
  EXPECT_STREQ(sw->achTabid, "C");
  // A new board is drawn live at once (no element file to wait for).
  log->Clear();
  FeedLine(Header{"C", 0, 9}, "L", Px(0, 0), Px(1, 1));
  Drain();
  EXPECT_EQ(log->Drawn().size(), 1u);
}

TEST_F(DmBoardsEventsTest, ApplyResults) {
  struct Case {
    bool success;
    uint32_t error;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {true, 0, {}},
      {false, 25613, {"applyOperationResult 4"}},
      {false, 25607, {"applyOperationResult 2"}},
      {false, 25601, {"applyOperationResult 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    log->Clear();
    TDCSResult_Api r;
    std::memset(&r, 0, sizeof r);
    r.bSuccess = c.success;
    r.dwErrorcode = c.error;
    FeedEvent(8045, r);
    Drain();
    EXPECT_EQ(log->Lines(), c.lines);
  }
}

TEST_F(DmBoardsEventsTest, OperatorListsStopAtThisUser) {
  const std::shared_ptr<orb::MeetingDetailData> meeting = orb::OrbModel::getOngoingMeetingDetailData();
  model->initMeetingModel();
  // The walk ends at this user's entry, so A3 behind it gives no line. Finding this user is what
  // adds the closing applyOperationResult.
  FeedOperators(8112, {{"A1", true}, {kSelfE164, true}, {"A3", true}});
  Drain();
  EXPECT_EQ(log->Lines(), (std::vector<std::string>{"dcsOperatorStateChaged A1 1",
                                                    std::string("dcsOperatorStateChaged ") + kSelfE164 + " 1",
                                                    "applyOperationResult 0"}));
  EXPECT_TRUE(model->isEnableOperate());
  EXPECT_TRUE(meeting->isEnableOperate());
  log->Clear();
  FeedOperators(8113, {{kSelfE164, false}, {"A3", false}});
  Drain();
  EXPECT_EQ(log->Lines(), (std::vector<std::string>{std::string("dcsOperatorStateChaged ") + kSelfE164 + " 0",
                                                    "applyOperationResult 5"}));
  EXPECT_FALSE(model->isEnableOperate());
  EXPECT_FALSE(meeting->isEnableOperate());
  // A count beyond the array reads the array only.
  log->Clear();
  // No entry is this user, so the walk does not stop early and its length is set by the array, not
  // by the count of 0xFFFFFFFF.
  FeedOperators(8112, {{"B1", true}}, 0xFFFFFFFF);
  Drain();
  EXPECT_EQ(log->Lines().size(), 193u);
  // Refused: only for this user.
  Grant();
  // Grant restored the right that event 8113 had taken; otherwise the last check, that a refusal
  // removes it, would hold without the refusal. The lines it wrote are dropped here.
  log->Clear();
  TDCSUserInfo_Api u;
  std::memset(&u, 0, sizeof u);
  Put(u.tUserinfo.achE164, kPeerE164);
  FeedEvent(8125, u);
  Drain();
  EXPECT_TRUE(log->Lines().empty());
  Put(u.tUserinfo.achE164, kSelfE164);
  FeedEvent(8125, u);
  Drain();
  EXPECT_EQ(log->Lines(), (std::vector<std::string>{"applyOperationResult 1"}));
  EXPECT_FALSE(model->isEnableOperate());
}

}  // namespace dmtest

namespace dmtest {

// Every callback reads the model's snapshots: none is raised with the lock held.
class DmBoardsCallbacksTest : public DataMeetingTest {};

TEST_F(DmBoardsCallbacksTest, CallbacksMayCallTheModel) {
  orb::DataMeetingModel* m = model.get();  // the model's own callbacks must not own it
  std::shared_ptr<CallbackLog> l = log;
  // Reads the model first and takes the log's lock afterwards, so that lock is not held during
  // calls into the model. If the model raised a callback while holding its own non-recursive lock,
  // these reads would hang the test.
  auto reenter = [m, l](const std::string& what) {
    const size_t boards = m->boardsArray().size();
    const size_t ops = m->currentPageOperationArray().size();
    (void)m->currentBoardData();
    (void)m->getCurrentPageOperationArrayByTabId("A");
    (void)m->isDownloadElement();
    std::lock_guard<std::mutex> g(l->lock);
    l->lines.push_back(what + " " + std::to_string(boards) + " " + std::to_string(ops));
  };
  m->dataOperateBlock = [reenter](orb::OperationPtr) { reenter("draw"); };
  m->boardOperationsUpdateBlock = [reenter](bool) { reenter("redraw"); };
  m->currentBoardInfoUpdateBlock = [reenter](orb::BoardPtr) { reenter("current"); };
  m->downloadFileFailedBlock = [reenter] { reenter("failed"); };
  m->boardsArrayUpdateBlock = [reenter](bool, bool, const std::string&) { reenter("boards"); };
  m->applyOperationResultBlock = [reenter](int) { reenter("apply"); };
  m->switchBoardSaveImageBlock = [reenter](const std::string&) { reenter("save"); };
  m->dcsOperatorStateChagedBlock = [reenter](const std::string&, bool) { reenter("operator"); };
  m->downloadElementOperFinishBlock = [reenter](const std::string&) { reenter("finished"); };
  // The forwarders answer at once from inside the request, as a fast adapter may.
  forwarders->SetOnRequest([m](const DcsRequest&) { (void)m->boardsArray(); });
  m->initMeetingModel();
  FeedOperators(8112, {{kSelfE164, true}});
  FeedAllBoards({Board("A", 1), Board("B", 2)});
  FeedCurrentBoard(Board("A", 1));
  Drain();
  FeedElementBegin("A");
  // The last flag marks a replayed element, fed between begin and finish; M, fed after the finish,
  // is a live one.
  FeedLine(Header{"A", 0, 1, false, true}, "L", Px(0, 0), Px(1, 1));
  FeedElementFinish("A");
  FeedLine(Header{"A", 0, 2}, "M", Px(0, 0), Px(1, 1));
  FeedFileLoad(false, true, "A");
  FeedSwitchBoard(Board("B", 2));
  FeedNewBoard(Board("C", 3, kSelfE164));
  FeedDelBoard("C", kSelfE164);
  FeedDelAllBoards(kSelfE164);
  Drain();
  // Each callback must have run at least once, or the test would pass without exercising it. The
  // match is a prefix ending in a space, so the whole word has to agree.
  for (const char* what : {"draw", "redraw", "current", "failed", "boards", "apply", "save", "operator", "finished"}) {
    bool seen = false;
    for (const std::string& line : log->Lines()) seen = seen || line.rfind(std::string(what) + " ", 0) == 0;
    EXPECT_TRUE(seen) << what;
  }
  // The hook holds the raw model pointer, and the fixture's forwarders member is destroyed after
  // its model member.
  forwarders->SetOnRequest(nullptr);
}

TEST_F(DmBoardsCallbacksTest, NewRecordsHaveTheirZeroValues) {
  // Declared without an initialiser, so the zeros must come from the record's own defaults, not
  // from value-initialisation.
  const orb::LineOperateData line;
  EXPECT_EQ(line.operateType, orb::kWbLine);
  EXPECT_EQ(line.tabId, "");
  EXPECT_EQ(line.entityId, "");
  EXPECT_EQ(line.subPageId, 0u);
  const orb::BoardInfoData board;
  EXPECT_EQ(board.pageId, 0u);
  EXPECT_EQ(board.maxUndoCount, 0);
}

}  // namespace dmtest
