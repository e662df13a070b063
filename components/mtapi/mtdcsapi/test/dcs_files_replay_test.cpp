// The element replay against the fake data-conference server's web server:
// the order of the index's files, refused sources, a board without files,
// a replay of two files with every element's event, the retry on the API
// task's timer (the manual clock), the failed end and a board that queues
// behind a running replay, the lists of the records at their capacity and
// one more, and the bounds of an index and an element file.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dcs_files_fixture.h"
#include "mtdcsctrl_files.h"
#include "mtapi/mtapi_dcs.h"
#include "mtapitesting/api_events.h"
#include "mtdcsentity/dcs_entity.h"
#include "mtlogtest/debug_log_capture.h"

namespace dcs_files_replay_test {

using namespace dcsfilestest;
using std::chrono::milliseconds;

constexpr char kFrom[] = "1000000000001";

std::string Board(const std::string& tab) { return std::string("/dcs/") + kConf + "/" + tab; }

std::string Point(int x, int y) { return "{\"posx\":" + std::to_string(x) + ",\"posy\":" + std::to_string(y) + "}"; }

std::string Points(int n) {
  std::string text = "[";
  for (int i = 0; i < n; ++i) text += (i != 0 ? "," : "") + Point(i % 10, i % 7);
  return text + "]";
}

std::string Matrix(int n) {
  std::string text = "[";
  for (int i = 0; i < n; ++i) text += (i != 0 ? ",\"" : "\"") + std::to_string(i + 1) + ".5\"";
  return text + "]";
}

std::string Line(const std::string& tab, const std::string& id) {
  return R"({"oper":0,"tabid":")" + tab + R"(","subpageid":2,"line":{"entity":{"entityid":")" + id +
         R"(","lock":0},"beginpt":{"posx":1,"posy":2},"endpt":{"posx":30,"posy":40},"linewidth":3,"rgb":255}})";
}

std::string Circle(const std::string& tab) {
  return R"({"oper":1,"tabid":")" + tab + R"(","subpageid":1,"circle":{"entity":{"entityid":"c-1","lock":0},)"
         R"("beginpt":{"posx":5,"posy":5},"endpt":{"posx":9,"posy":9},"linewidth":1,"rgb":7}})";
}

std::string Pencil(const std::string& tab, int points) {
  return R"({"oper":3,"tabid":")" + tab + R"(","subpageid":1,"finished":true,"pencil":{"entity":{"entityid":"p-1",)"
         R"("lock":0},"linewidth":2,"rgb":99,"list":)" + Points(points) + "}}";
}

// The events of the replay in arrival order, begin and end included.
std::vector<mtapitesting::ApiEvent> ReplayEvents() {
  std::vector<mtapitesting::ApiEvent> out;
  for (const auto& e : mtapitesting::ApiEvents())
    if ((e.id >= 8065 && e.id <= 8087) || e.id == kEvBegin || e.id == kEvEnd) out.push_back(e);
  return out;
}

TDcsCacheElementParseResult_Api EndOf(const mtapitesting::ApiEvent& e) {
  TDcsCacheElementParseResult_Api end{};
  EXPECT_TRUE(e.First(&end));
  return end;
}

TDCSOperContent_Api ContentOf(const mtapitesting::ApiEvent& e) {
  TDCSOperContent_Api content{};
  EXPECT_TRUE(e.First(&content));
  return content;
}

template <class T>
std::unique_ptr<T> RecordOf(const mtapitesting::ApiEvent& e) {
  auto out = std::make_unique<T>();
  EXPECT_EQ(e.data2.size(), sizeof(T));
  if (e.data2.size() == sizeof(T)) std::memcpy(static_cast<void*>(out.get()), e.data2.data(), sizeof(T));
  return out;
}

class DcsFilesReplayTest : public DcsFilesTest {};

// ---- the index: order, duplicates, the count, refused sources

struct IndexCase {
  const char* what;
  uint32_t filenum;
  std::vector<std::pair<uint32_t, std::string>> entries;  // sources below the board
  std::vector<std::string> downloaded;                    // element files asked for, in order
};

TEST_F(DcsFilesReplayTest, TheIndexGivesTheFilesInIdOrderOnceEach) {
  const std::vector<IndexCase> cases = {
      {"ids 2, 1: file 1 first", 2, {{2, "/f2"}, {1, "/f1"}}, {"/f1", "/f2"}},
      {"filenum 3 with two entries: two files", 3, {{1, "/f1"}, {2, "/f2"}}, {"/f1", "/f2"}},
      {"two ids 1: once", 2, {{1, "/f1"}, {1, "/f2"}}, {"/f1"}},
      {"entries beyond filenum are not used", 1, {{1, "/f1"}, {2, "/f2"}}, {"/f1"}},
      {"\"@evil/x\" is skipped", 2, {{1, "@evil/x"}, {2, "/f2"}}, {"/f2"}},
      {"refused sources", 6, {{1, "/a/../f1"}, {2, "/f%2e%2e/x"}, {3, "/x\\y"}, {4, "/x%40y"}, {5, "f1"}, {6, "/f2"}},
       {"/f2"}},
  };
  int n = 0;
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tab = "tab-" + std::to_string(++n);
    const std::string board = Board(tab);
    for (const char* file : {"/f1", "/f2"}) {
      ASSERT_TRUE(fake_.PutWebFile(board + file, ElementFile(tab, {{Element(n * 10, kFrom, Line(tab, file))}})));
    }
    std::vector<std::pair<uint32_t, std::string>> entries;
    for (const auto& [id, source] : c.entries) entries.emplace_back(id, source[0] == '/' ? board + source : source);
    ASSERT_TRUE(fake_.PutWebFile(board + "/element", Index(tab, c.filenum, entries)));
    mtapitesting::ClearApiEvents();
    const size_t before = ElementRequests().size();
    EXPECT_EQ(StartReplay(tab, board + "/element"), 1u);
    ASSERT_TRUE(WaitEvents(kEvEnd, 1));
    DrainHttp();
    std::vector<std::string> got = ElementRequests();
    got.erase(got.begin(), got.begin() + static_cast<long>(before));
    std::vector<std::string> want;
    for (const std::string& f : c.downloaded) want.push_back(board + f);
    EXPECT_EQ(got, want);
    const TDcsCacheElementParseResult_Api end = EndOf(mtapitesting::ApiEventsOf(kEvEnd)[0]);
    EXPECT_STREQ(end.achTabid, tab.c_str());
    EXPECT_EQ(end.bSuccess, 1);
    EXPECT_EQ(end.dwMsgSequence, static_cast<uint32_t>(n * 10));
  }
}

TEST_F(DcsFilesReplayTest, ABoardWithoutFilesEndsAtOnceWithoutABegin) {
  ASSERT_TRUE(fake_.PutWebFile(Board("tab-0") + "/element", Index("wb-empty", 0, {{1, Board("tab-0") + "/f1"}})));
  EXPECT_EQ(StartReplay("tab-0", Board("tab-0") + "/element"), 1u);
  ASSERT_TRUE(WaitEvents(kEvEnd, 1));
  DrainHttp();
  const auto downloads = mtapitesting::ApiEventsOf(kEvDownload);
  ASSERT_EQ(downloads.size(), 1u);
  TDCSFileLoadResult_Api result{};
  ASSERT_TRUE(downloads[0].First(&result));
  EXPECT_EQ(result.bSuccess, 1);
  EXPECT_EQ(result.bElementfile, 1);
  const TDcsCacheElementParseResult_Api end = EndOf(mtapitesting::ApiEventsOf(kEvEnd)[0]);
  EXPECT_STREQ(end.achTabid, "wb-empty");  // the index's own tab id
  EXPECT_EQ(end.dwMsgSequence, 0xFFFFFFFFu);
  EXPECT_EQ(end.bSuccess, 1);
  EXPECT_TRUE(mtapitesting::ApiEventsOf(kEvBegin).empty());
  EXPECT_TRUE(ElementRequests().empty());
}

// ---- a replay of two files

TEST_F(DcsFilesReplayTest, TwoFilesReplayEveryElementBetweenOneBeginAndTheEnd) {
  const std::string tab = "tab-r";
  const std::string board = Board(tab);
  // The largest pencil an element's text can hold (the decoder's limit).
  int pencilPoints = 5000;
  while (Pencil(tab, pencilPoints).size() > mtdcsentity::kEntityMaxText) pencilPoints -= 10;
  ASSERT_GT(pencilPoints, 3001);
  const std::string file1 = ElementFile(
      tab, {{Element(10, kFrom, Line(tab, "l-1")), Element(11, kFrom, R"({"oper":23,"tabid":"x"})"),
             Element(12, kFrom, Pencil(tab, pencilPoints))},
            {Element(13, "1000000000002", R"({"oper":11,"tabid":"tab-rot"})"),
             Element(14, kFrom, R"({"oper":8,"tabid":"tab-rot","zoom":150})")}});
  const std::string file2 = ElementFile("tab-r2", {{Element(20, kFrom, Circle("tab-r2"))}});
  ASSERT_TRUE(fake_.PutWebFile(board + "/f1", file1));
  ASSERT_TRUE(fake_.PutWebFile(board + "/f2", file2));
  ASSERT_TRUE(fake_.PutWebFile(board + "/element", Index(tab, 2, {{1, board + "/f1"}, {2, board + "/f2"}})));
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/dcs_files_replay.log", {{"MDL_MTAPI_DCS", "mtapi"}});
  EXPECT_EQ(StartReplay(tab, board + "/element"), 1u);
  ASSERT_TRUE(WaitEvents(kEvEnd, 1));
  DrainHttp();
  log.Stop();

  const auto events = ReplayEvents();
  std::vector<uint32_t> ids;
  for (const auto& e : events) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{kEvBegin, 8065, 8068, 8076, 8073, 8066, kEvEnd}));
  ASSERT_EQ(events.size(), 7u);

  char beginTab[65] = {};
  ASSERT_TRUE(events[0].First(&beginTab));
  EXPECT_STREQ(beginTab, tab.c_str());
  uint32_t beginSequence = 0;
  ASSERT_TRUE(events[0].Second(&beginSequence));
  EXPECT_EQ(beginSequence, 10u);

  const TDCSOperContent_Api line = ContentOf(events[1]);
  EXPECT_EQ(line.emOper, 0);
  EXPECT_STREQ(line.achTabid, tab.c_str());
  EXPECT_EQ(line.dwWbpageid, 0u);
  EXPECT_EQ(line.dwMsgsequence, 10u);
  EXPECT_STREQ(line.achFrome164, kFrom);
  EXPECT_EQ(line.dwMsgid, 0u);
  EXPECT_STREQ(line.achConfe164, "");
  EXPECT_EQ(line.dwReserved, 1) << "a cached element";
  const auto lineRec = RecordOf<TDCSWbLineOperInfo_Api>(events[1]);
  EXPECT_STREQ(lineRec->tLine.tEntity.achEntityid, "l-1");
  EXPECT_EQ(lineRec->tLine.tEndpt.iPosy, 40);

  const auto pencil = RecordOf<TDCSWbPencilOperInfo_Api>(events[2]);
  EXPECT_EQ(pencil->tPencil.dwCount, 3001u) << "cut to the record";
  EXPECT_EQ(ContentOf(events[2]).dwMsgsequence, 12u);

  const TDCSOperContent_Api rotate = ContentOf(events[3]);
  EXPECT_EQ(rotate.emOper, 11);
  EXPECT_EQ(rotate.dwWbpageid, 1u);
  EXPECT_STREQ(rotate.achTabid, "tab-rot");
  EXPECT_STREQ(rotate.achFrome164, "1000000000002");
  EXPECT_FALSE(events[3].has2);
  const TDCSOperContent_Api zoom = ContentOf(events[4]);
  EXPECT_STREQ(zoom.achTabid, "tab-rot") << "the rotation's tab id carries over";
  EXPECT_EQ(RecordOf<TDCSWbZoomInfo_Api>(events[4])->dwZoom, 150u);

  const TDCSOperContent_Api circle = ContentOf(events[5]);
  EXPECT_STREQ(circle.achTabid, "tab-r2");
  EXPECT_EQ(circle.dwReserved, 1);

  const TDcsCacheElementParseResult_Api end = EndOf(events[6]);
  EXPECT_STREQ(end.achTabid, tab.c_str());
  EXPECT_EQ(end.dwMsgSequence, 20u);
  EXPECT_EQ(end.bSuccess, 1);
  EXPECT_NE(log.Text().find("[SendElementOperationList] Bad Operation Type!!!"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");

  // The replay ended clean: the next board begins again.
  ASSERT_TRUE(fake_.PutWebFile(Board("tab-n") + "/f1", ElementFile("tab-n", {{Element(3, kFrom, Line("tab-n", "n"))}})));
  ASSERT_TRUE(fake_.PutWebFile(Board("tab-n") + "/element", Index("tab-n", 1, {{1, Board("tab-n") + "/f1"}})));
  EXPECT_EQ(StartReplay("tab-n", Board("tab-n") + "/element"), 1u);
  ASSERT_TRUE(WaitEvents(kEvEnd, 2));
  EXPECT_EQ(mtapitesting::ApiEventsOf(kEvBegin).size(), 2u);
}

TEST_F(DcsFilesReplayTest, ABadFileOrElementIsSkippedAndTheRestReplayed) {
  const std::string tab = "tab-b";
  const std::string board = Board(tab);
  ASSERT_TRUE(fake_.PutWebFile(board + "/f1", "{not json"));
  ASSERT_TRUE(fake_.PutWebFile(
      board + "/f2",
      ElementFile(tab, {{R"({"msgsequence":5,"fromE164":"1","data":"%%%not base64"})",
                         Element(6, kFrom, "not json either"), Element(7, kFrom, Line(tab, "l-7"))}})));
  ASSERT_TRUE(fake_.PutWebFile(board + "/element", Index(tab, 2, {{1, board + "/f1"}, {2, board + "/f2"}})));
  EXPECT_EQ(StartReplay(tab, board + "/element"), 1u);
  ASSERT_TRUE(WaitEvents(kEvEnd, 1));
  const auto events = ReplayEvents();
  std::vector<uint32_t> ids;
  for (const auto& e : events) ids.push_back(e.id);
  // The first element posts the begin although it cannot be decoded.
  EXPECT_EQ(ids, (std::vector<uint32_t>{kEvBegin, 8065, kEvEnd}));
  uint32_t first = 0;
  ASSERT_TRUE(events[0].Second(&first));
  EXPECT_EQ(first, 5u);
  EXPECT_EQ(EndOf(events.back()).dwMsgSequence, 7u);
  EXPECT_EQ(EndOf(events.back()).bSuccess, 1);
}

// ---- retries on the API task's timer

TEST_F(DcsFilesReplayTest, FourFailedAttemptsFiveSecondsApartEndTheBoardAndTheNextStartsClean) {
  const std::string tab = "tab-f";
  const std::string board = Board(tab);
  ASSERT_TRUE(fake_.PutWebFile(board + "/f1", ElementFile(tab, {{Element(1, kFrom, Line(tab, "x"))}})));
  ASSERT_TRUE(fake_.ScriptWeb(board + "/f1", "500", /*always=*/true));
  ASSERT_TRUE(fake_.PutWebFile(board + "/element", Index(tab, 1, {{1, board + "/f1"}})));
  EXPECT_EQ(StartReplay(tab, board + "/element"), 1u);
  ASSERT_TRUE(WaitEvents(kEvDownload, 1));
  DrainHttp();
  ASSERT_EQ(ElementRequests().size(), 1u);
  for (size_t attempt = 2; attempt <= 4; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    bus_.AdvanceBy(milliseconds(4990));
    DrainHttp();
    EXPECT_EQ(ElementRequests().size(), attempt - 1) << "not before 5000 ms";
    // Then one tick at a time, so that the failed attempt arms the next
    // timer when the clock stands still.
    int waited = 4990;
    while (ElementRequests().size() < attempt && waited < 5200) {
      bus_.AdvanceBy(milliseconds(10));
      waited += 10;
      DrainHttp();
    }
    EXPECT_EQ(ElementRequests().size(), attempt);
    EXPECT_GE(waited, 5000);
    EXPECT_LE(waited, 5100);
  }
  EXPECT_TRUE(mtapitesting::ApiEventsOf(kEvEnd).empty());
  bus_.AdvanceBy(milliseconds(5100));
  ASSERT_TRUE(WaitEvents(kEvEnd, 1));
  const TDcsCacheElementParseResult_Api end = EndOf(mtapitesting::ApiEventsOf(kEvEnd)[0]);
  EXPECT_STREQ(end.achTabid, tab.c_str());
  EXPECT_EQ(end.dwMsgSequence, 0xFFFFFFFFu);
  EXPECT_EQ(end.bSuccess, 0);
  DrainHttp();
  EXPECT_EQ(ElementRequests().size(), 4u) << "four attempts in all";
  bus_.AdvanceBy(milliseconds(20000));
  DrainHttp();
  EXPECT_EQ(ElementRequests().size(), 4u) << "no fifth";

  // The next board starts with its own file and its own begin.
  const std::string next = Board("tab-g");
  ASSERT_TRUE(fake_.PutWebFile(next + "/f1", ElementFile("tab-g", {{Element(40, kFrom, Line("tab-g", "g"))}})));
  ASSERT_TRUE(fake_.PutWebFile(next + "/element", Index("tab-g", 1, {{1, next + "/f1"}})));
  EXPECT_EQ(StartReplay("tab-g", next + "/element"), 1u);
  ASSERT_TRUE(WaitEvents(kEvEnd, 2));
  DrainHttp();
  EXPECT_EQ(ElementRequests().back(), next + "/f1");
  EXPECT_EQ(ElementRequests().size(), 5u);
  ASSERT_EQ(mtapitesting::ApiEventsOf(kEvBegin).size(), 1u);
  uint32_t first = 0;
  ASSERT_TRUE(mtapitesting::ApiEventsOf(kEvBegin)[0].Second(&first));
  EXPECT_EQ(first, 40u);
  const TDcsCacheElementParseResult_Api ok = EndOf(mtapitesting::ApiEventsOf(kEvEnd)[1]);
  EXPECT_STREQ(ok.achTabid, "tab-g");
  EXPECT_EQ(ok.dwMsgSequence, 40u);
  EXPECT_EQ(ok.bSuccess, 1);
}

TEST_F(DcsFilesReplayTest, AFileThatFailsOnceIsReplayedOnTheRetry) {
  const std::string tab = "tab-o";
  const std::string board = Board(tab);
  ASSERT_TRUE(fake_.PutWebFile(board + "/f1", ElementFile(tab, {{Element(9, kFrom, Line(tab, "o"))}})));
  ASSERT_TRUE(fake_.ScriptWeb(board + "/f1", "empty"));
  ASSERT_TRUE(fake_.PutWebFile(board + "/element", Index(tab, 1, {{1, board + "/f1"}})));
  EXPECT_EQ(StartReplay(tab, board + "/element"), 1u);
  ASSERT_TRUE(WaitEvents(kEvDownload, 1));
  DrainHttp();
  EXPECT_TRUE(mtapitesting::ApiEventsOf(8065).empty());
  bus_.AdvanceBy(milliseconds(5100));
  ASSERT_TRUE(WaitEvents(kEvEnd, 1));
  EXPECT_EQ(mtapitesting::ApiEventsOf(8065).size(), 1u);
  EXPECT_EQ(EndOf(mtapitesting::ApiEventsOf(kEvEnd)[0]).bSuccess, 1);
  EXPECT_EQ(EndOf(mtapitesting::ApiEventsOf(kEvEnd)[0]).dwMsgSequence, 9u);
}

// A second board's index while the first one's file waits for its retry:
// no second request, the second board queues behind with its own begin and
// end.
TEST_F(DcsFilesReplayTest, ASecondBoardQueuesBehindTheRunningReplay) {
  const std::string a = Board("tab-a");
  const std::string b = Board("tab-b");
  ASSERT_TRUE(fake_.PutWebFile(a + "/f1", ElementFile("tab-a", {{Element(1, kFrom, Line("tab-a", "a"))}})));
  ASSERT_TRUE(fake_.ScriptWeb(a + "/f1", "500"));
  ASSERT_TRUE(fake_.PutWebFile(a + "/element", Index("tab-a", 1, {{1, a + "/f1"}})));
  ASSERT_TRUE(fake_.PutWebFile(b + "/f1", ElementFile("tab-b", {{Element(50, kFrom, Line("tab-b", "b"))}})));
  ASSERT_TRUE(fake_.PutWebFile(b + "/element", Index("tab-b", 1, {{1, b + "/f1"}})));
  EXPECT_EQ(StartReplay("tab-a", a + "/element"), 1u);
  ASSERT_TRUE(WaitEvents(kEvDownload, 1));
  DrainHttp();
  EXPECT_EQ(StartReplay("tab-b", b + "/element"), 1u);
  ASSERT_TRUE(WaitEvents(kEvDownload, 2));
  DrainHttp();
  EXPECT_EQ(ElementRequests(), (std::vector<std::string>{a + "/f1"})) << "one request in flight";

  bus_.AdvanceBy(milliseconds(5100));
  ASSERT_TRUE(WaitEvents(kEvEnd, 2));
  DrainHttp();
  EXPECT_EQ(ElementRequests(), (std::vector<std::string>{a + "/f1", a + "/f1", b + "/f1"}));
  std::vector<std::string> order;
  for (const auto& e : ReplayEvents()) {
    if (e.id == kEvBegin) {
      char tab[65] = {};
      ASSERT_TRUE(e.First(&tab));
      order.push_back(std::string("begin ") + tab);
    } else if (e.id == kEvEnd) {
      order.push_back(std::string("end ") + EndOf(e).achTabid);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"begin tab-a", "end tab-a", "begin tab-b", "end tab-b"}));
}

TEST_F(DcsFilesReplayTest, AnElementUrlOver512CharactersIsRefusedNotCut) {
  const std::string tab = "tab-l";
  const std::string board = Board(tab);
  const std::string source = board + "/" + std::string(600, 'x');
  ASSERT_TRUE(fake_.PutWebFile(board + "/element", Index(tab, 1, {{1, source}})));
  EXPECT_EQ(StartReplay(tab, board + "/element"), 1u);
  ASSERT_TRUE(WaitEvents(kEvEnd, 1));
  DrainHttp();
  const TDcsCacheElementParseResult_Api end = EndOf(mtapitesting::ApiEventsOf(kEvEnd)[0]);
  EXPECT_STREQ(end.achTabid, tab.c_str());
  EXPECT_EQ(end.bSuccess, 0);
  EXPECT_EQ(end.dwMsgSequence, 0xFFFFFFFFu);
  EXPECT_TRUE(ElementRequests().empty()) << "no other file asked for";
}

// ---- the records' lists at their capacity and one more

TEST_F(DcsFilesReplayTest, EveryListIsCutToItsRecord) {
  const std::string tab = "tab-c";
  const std::string board = Board(tab);
  std::string eraseGraphs = "[";
  for (int i = 0; i < 65; ++i) eraseGraphs += (i != 0 ? ",\"" : "\"") + std::string("e-") + std::to_string(i) + "\"";
  eraseGraphs += "]";
  std::string created = "[";
  for (int i = 0; i < 129; ++i) {
    created += std::string(i != 0 ? "," : "") +
               R"({"finished":true,"graphtype":"pencil","pencil":{"entity":{"entityid":"cg","fromKelto":true},)"
               R"("linewidth":1,"rgb":2,"canvas_width":640,"canvas_height":480,"list":[{"posx":1,"posy":1}]}})";
  }
  created += "]";
  const std::string regionA = R"({"oper":17,"tabpageid":")" + tab + R"(","subpageid":1,"graphsid":"r-1",)"
                              R"("erasewidth":4,"eraseheight":5,"pointarray":)" + Points(3002) +
                              R"(,"erasegraphs":)" + eraseGraphs + R"(,"erasecreategraphs":)" + created + "}";
  const std::string regionB = R"({"oper":17,"tabpageid":")" + tab + R"(","subpageid":1,"graphsid":"r-2",)"
                              R"("erasecreategraphs":[{"finished":false,"graphtype":"pencil","pencil":{"entity":)"
                              R"({"entityid":"cg2"},"list":)" + Points(3001) + "}}]}";
  std::string graphs = "[";
  for (int i = 0; i < 202; ++i) {
    graphs += std::string(i != 0 ? "," : "") + R"({"graphsid":"g-)" + std::to_string(i) + R"(","matrixvalue":)" +
              Matrix(10) + "}";
  }
  graphs += "]";
  const std::string pitch = R"({"oper":19,"tabpageid":")" + tab + R"(","subpageid":1,"graphsarray":)" + graphs + "}";
  std::string ids = "[";
  for (int i = 0; i < 3002; ++i) ids += (i != 0 ? ",\"" : "\"") + std::to_string(i) + "\"";
  ids += "]";
  const std::string del = R"({"oper":22,"tabpageid":")" + tab + R"(","subpageid":1,"graphscount":3002,"graphsarray":)" +
                          ids + "}";
  const std::string insert = R"({"oper":18,"tabpageid":")" + tab + R"(","subpageid":1,"imgid":"i-1","imgname":"n",)"
                             R"("imgheight":3,"imgwidth":4,"posx":5,"posy":6,"matrixvalue":)" + Matrix(11) + "}";
  const std::string display = R"({"oper":15,"tabpageid":")" + tab + R"(","subpageid":1,"matrixvalue":)" + Matrix(10) + "}";
  for (const std::string* op : {&regionA, &regionB, &pitch, &del, &insert, &display}) {
    ASSERT_LE(op->size(), mtdcsentity::kEntityMaxText);
  }
  ASSERT_TRUE(fake_.PutWebFile(
      board + "/f1", ElementFile(tab, {{Element(1, kFrom, regionA), Element(2, kFrom, regionB), Element(3, kFrom, pitch),
                                        Element(4, kFrom, del), Element(5, kFrom, insert), Element(6, kFrom, display)}})));
  ASSERT_TRUE(fake_.PutWebFile(board + "/element", Index(tab, 1, {{1, board + "/f1"}})));
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/dcs_files_lists.log", {{"MDL_MTAPI_DCS", "mtapi"}});
  EXPECT_EQ(StartReplay(tab, board + "/element"), 1u);
  ASSERT_TRUE(WaitEvents(kEvEnd, 1));
  DrainHttp();
  log.Stop();

  const auto regions = mtapitesting::ApiEventsOf(8082);
  ASSERT_EQ(regions.size(), 2u);
  const auto a = RecordOf<TDCSWbReginEraseOperInfo_Api>(regions[0]);
  EXPECT_EQ(a->dwPointNum, 3001u);
  EXPECT_EQ(a->dwEraseGraphsIdNum, 64u);
  EXPECT_STREQ(a->achEraseGraphsId[63], "e-63");
  EXPECT_EQ(a->dwCreateGraphCount, 128u);
  EXPECT_EQ(a->atCreateGraphList[127].bIsOstrel, 1) << "the from-flag of \"fromKelto\"";
  EXPECT_EQ(a->atCreateGraphList[127].dwCanvasWidth, 640u);
  EXPECT_STREQ(a->atCreateGraphList[0].achGraphType, "pencil");
  const auto b = RecordOf<TDCSWbReginEraseOperInfo_Api>(regions[1]);
  EXPECT_EQ(b->dwCreateGraphCount, 1u);
  EXPECT_EQ(b->atCreateGraphList[0].dwPointNum, 3000u);
  EXPECT_TRUE(log.Text().find("[CMtDcsCtrl::OnWbReginEraseOperInfo] erasegraphs size = 65 ") != std::string::npos)
      << log.Text().substr(0, 2000);

  const auto pitched = mtapitesting::ApiEventsOf(8084);
  ASSERT_EQ(pitched.size(), 1u);
  const auto p = RecordOf<TDCSWbPitchPicOperInfo_Api>(pitched[0]);
  EXPECT_EQ(p->dwGraphsinfoNum, 201u);
  EXPECT_STREQ(p->atGraphsinfo[200].achGraphsid, "g-200");
  EXPECT_STREQ(p->atGraphsinfo[200].achMatrixvalue[8], "9.5") << "the first nine matrix values";
  EXPECT_STREQ(p->atGraphsinfo[200].achMatrixvalue[9], "") << "the tenth slot stays empty";

  const auto deleted = mtapitesting::ApiEventsOf(8087);
  ASSERT_EQ(deleted.size(), 1u);
  const auto d = RecordOf<TDCSWbDelPicOperInfo_Api>(deleted[0]);
  EXPECT_EQ(d->dwGraphsidNum, 3001u);
  EXPECT_STREQ(d->achGraphsid[3000], "3000");

  const auto inserted = mtapitesting::ApiEventsOf(8083);
  ASSERT_EQ(inserted.size(), 1u);
  const auto ins = RecordOf<TDCSWbInsertPicOperInfo_Api>(inserted[0]);
  EXPECT_STREQ(ins->achMatrixvalue[8], "9.5");
  EXPECT_STREQ(ins->achMatrixvalue[9], "");
  const auto shown = mtapitesting::ApiEventsOf(8080);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_STREQ(RecordOf<TDCSWbDisPlayInfo_Api>(shown[0])->achMatrixvalue[8], "9.5");
  EXPECT_STREQ(RecordOf<TDCSWbDisPlayInfo_Api>(shown[0])->achMatrixvalue[9], "") << "nine of the ten slots filled";
}

// ---- the bounds of an index and an element file

TEST_F(DcsFilesReplayTest, JsonTokensAreCountedWithoutAParse) {
  struct Case {
    const char* text;
    size_t limit;
    size_t count;
  };
  const Case cases[] = {
      {"", 100, 0},
      {"{}", 100, 1},
      {"[1,22,-3.5e7]", 100, 4},
      {R"({"a":"x{[\"y, 1"})", 100, 3},  // braces, quotes and commas in a string
      {R"(["\\",true,null,false])", 100, 5},
      {"  {\"k\" : [ 1 , 2 ] }  ", 100, 5},
      {"[1,1,1,1,1,1]", 2, 3},  // the scan stops past the limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dcsfiles::CountJsonTokens(c.text, c.limit), c.count);
  }
}

// At most 4096 element files: the positions past it are not downloaded.
TEST_F(DcsFilesReplayTest, AnIndexListsAtMostItsBoundOfFiles) {
  const std::string board = Board("tab-many");
  const std::string prefix = dcsfiles::ElementUrlPrefix(Web(board)).value_or("");
  for (const uint32_t files : {dcsfiles::kMaxElementFiles, dcsfiles::kMaxElementFiles + 1}) {
    SCOPED_TRACE(files);
    std::vector<std::pair<uint32_t, std::string>> entries;
    for (uint32_t i = 1; i <= files; ++i) entries.emplace_back(i, board + "/f" + std::to_string(i));
    Ctrl()->GetCacheElementUrlList(Index("tab-many", files, entries), prefix);
    std::deque<std::string> urls;
    {
      std::lock_guard<std::mutex> g(Ctrl()->Files().lock);
      ASSERT_EQ(Ctrl()->Files().boards.size(), 1u);
      urls.swap(Ctrl()->Files().boards.front().urls);
      Ctrl()->Files().boards.clear();  // nothing is downloaded
    }
    ASSERT_EQ(urls.size(), dcsfiles::kMaxElementFiles);
    EXPECT_EQ(urls.front(), prefix + board + "/f1");
    EXPECT_EQ(urls.back(), prefix + board + "/f" + std::to_string(dcsfiles::kMaxElementFiles));
  }
  EXPECT_TRUE(mtapitesting::ApiEventsOf(kEvEnd).empty());
}

// Copies of `packed` (an element of sequence 0) with the sequences first,
// first + 1, ...: the operation is packed once.
std::vector<std::string> Elements(const std::string& packed, int32_t first, uint32_t count) {
  const std::string key = "\"msgsequence\":0";
  const size_t at = packed.find(key);
  EXPECT_NE(at, std::string::npos) << packed;
  std::vector<std::string> out;
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::string element = packed;
    element.replace(at, key.size(), "\"msgsequence\":" + std::to_string(first + int32_t(i)));
    out.push_back(std::move(element));
  }
  return out;
}

// The text of `file` with a "pad" array at its end that brings its token
// count to `tokens`.
std::string PaddedTo(const std::string& file, size_t tokens) {
  const size_t base = dcsfiles::CountJsonTokens(file, tokens + 1);
  EXPECT_LE(base + 2, tokens);
  std::string pad = ",\"pad\":[";
  for (size_t i = 0; i + base + 2 < tokens; ++i) pad += i != 0 ? ",0" : "0";
  std::string out = file.substr(0, file.size() - 1) + pad + "]}";
  EXPECT_EQ(dcsfiles::CountJsonTokens(out, tokens + 10), tokens);
  return out;
}

// An index of more tokens than its bound is refused unparsed: the board
// ends failed and no file is asked for.
TEST_F(DcsFilesReplayTest, AnIndexPastItsTokenBoundEndsTheBoardFailed) {
  struct Case {
    const char* tab;
    size_t tokens;
    bool replayed;
  };
  const Case cases[] = {
      {"tab-it0", dcsfiles::kMaxIndexTokens, true},
      {"tab-it1", dcsfiles::kMaxIndexTokens + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    const std::string board = Board(c.tab);
    ASSERT_TRUE(fake_.PutWebFile(board + "/f1", ElementFile(c.tab, {{Element(5, kFrom, Line(c.tab, "l"))}})));
    ASSERT_TRUE(fake_.PutWebFile(board + "/element", PaddedTo(Index(c.tab, 1, {{1, board + "/f1"}}), c.tokens)));
    mtapitesting::ClearApiEvents();
    const size_t before = ElementRequests().size();
    EXPECT_EQ(StartReplay(c.tab, board + "/element"), 1u);
    ASSERT_TRUE(WaitEvents(kEvEnd, 1));
    DrainHttp();
    const TDcsCacheElementParseResult_Api end = EndOf(mtapitesting::ApiEventsOf(kEvEnd)[0]);
    EXPECT_STREQ(end.achTabid, c.tab);
    EXPECT_EQ(end.bSuccess, c.replayed ? 1 : 0);
    EXPECT_EQ(end.dwMsgSequence, c.replayed ? 5u : 0xFFFFFFFFu);
    EXPECT_EQ(ElementRequests().size() - before, c.replayed ? 1u : 0u);
    EXPECT_EQ(mtapitesting::ApiEventsOf(8065).size(), c.replayed ? 1u : 0u);
  }
}

// An element file replays at most 16384 elements, the first ones; one of more
// tokens than its bound is not replayed at all, and the chain goes on.
TEST_F(DcsFilesReplayTest, AnElementFileReplaysAtMostItsBound) {
  struct Case {
    const char* tab;
    uint32_t elements;
    size_t tokens;  // the file padded to this many; 0: as it is
    size_t replayed;
  };
  constexpr uint32_t kMax = dcsfiles::kMaxFileElements;
  const Case cases[] = {
      {"tab-e0", kMax, 0, kMax},
      {"tab-e1", kMax + 1, 0, kMax},
      {"tab-e2", 2, dcsfiles::kMaxElementFileTokens, 2},
      {"tab-e3", 2, dcsfiles::kMaxElementFileTokens + 1, 0},
  };
  const std::string clear = R"({"oper":13})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    const std::string board = Board(c.tab);
    std::string file = ElementFile(c.tab, {Elements(Element(0, kFrom, clear), 1, c.elements)});
    if (c.tokens != 0) file = PaddedTo(file, c.tokens);
    ASSERT_TRUE(fake_.PutWebFile(board + "/f1", file));
    ASSERT_TRUE(fake_.PutWebFile(board + "/f2", ElementFile(c.tab, {{Element(90000, kFrom, Line(c.tab, "l"))}})));
    ASSERT_TRUE(fake_.PutWebFile(board + "/element", Index(c.tab, 2, {{1, board + "/f1"}, {2, board + "/f2"}})));
    mtapitesting::ClearApiEvents();
    EXPECT_EQ(StartReplay(c.tab, board + "/element"), 1u);
    ASSERT_TRUE(WaitEvents(kEvEnd, 1));
    DrainHttp();
    const auto cleared = mtapitesting::ApiEventsOf(8078);
    ASSERT_EQ(cleared.size(), c.replayed);
    if (c.replayed != 0) {
      EXPECT_EQ(ContentOf(cleared.back()).dwMsgsequence, c.replayed);
    }
    EXPECT_EQ(mtapitesting::ApiEventsOf(8065).size(), 1u) << "the next file is replayed";
    const TDcsCacheElementParseResult_Api end = EndOf(mtapitesting::ApiEventsOf(kEvEnd)[0]);
    EXPECT_EQ(end.bSuccess, 1);
    EXPECT_EQ(end.dwMsgSequence, 90000u);
  }
}

// A board replays at most 65536 elements over its files: a board at its
// bound asks for no further file and ends with the last replayed element.
TEST_F(DcsFilesReplayTest, ABoardReplaysAtMostItsBoundOfElements) {
  struct Case {
    const char* tab;
    uint32_t lastFile;  // elements of the fourth file
    bool lineReplayed;  // the fifth file's one line element
  };
  constexpr uint32_t kFile = dcsfiles::kMaxFileElements;
  static_assert(dcsfiles::kMaxBoardElements == 4 * kFile);
  const Case cases[] = {{"tab-b0", kFile - 1, true}, {"tab-b1", kFile, false}};
  const std::string clear = R"({"oper":13})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    const std::string board = Board(c.tab);
    std::vector<std::pair<uint32_t, std::string>> entries;
    int32_t sequence = 0;
    for (uint32_t f = 1; f <= 4; ++f) {
      const uint32_t count = f == 4 ? c.lastFile : kFile;
      const std::string path = board + "/f" + std::to_string(f);
      ASSERT_TRUE(fake_.PutWebFile(path, ElementFile(c.tab, {Elements(Element(0, kFrom, clear), sequence + 1, count)})));
      sequence += int32_t(count);
      entries.emplace_back(f, path);
    }
    ASSERT_TRUE(fake_.PutWebFile(board + "/f5", ElementFile(c.tab, {{Element(99999, kFrom, Line(c.tab, "l"))}})));
    entries.emplace_back(5, board + "/f5");
    ASSERT_TRUE(fake_.PutWebFile(board + "/element", Index(c.tab, 5, entries)));
    mtapitesting::ClearApiEvents();
    const size_t before = ElementRequests().size();
    EXPECT_EQ(StartReplay(c.tab, board + "/element"), 1u);
    ASSERT_TRUE(WaitEvents(kEvEnd, 1));
    DrainHttp();
    EXPECT_EQ(mtapitesting::ApiEventsOf(8078).size(), size_t(sequence));
    EXPECT_EQ(mtapitesting::ApiEventsOf(8065).size(), c.lineReplayed ? 1u : 0u);
    EXPECT_EQ(ElementRequests().size() - before, c.lineReplayed ? 5u : 4u);
    const TDcsCacheElementParseResult_Api end = EndOf(mtapitesting::ApiEventsOf(kEvEnd)[0]);
    EXPECT_EQ(end.bSuccess, 1);
    EXPECT_EQ(end.dwMsgSequence, c.lineReplayed ? 99999u : uint32_t(sequence));
  }
}

}  // namespace dcs_files_replay_test
