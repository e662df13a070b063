// The control object's whiteboard operations from the bus: every oper as a
// notification (8065-8087, in oper order) and as an answer (8088-8110, the
// rectangle 8092, the pencil 8090, the colour pen 8091), the header with
// the cached-element flag 0, the records that need their body, an oper the
// schema lacks and the rectangle's lines.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dcs_fixture.h"
#include "mtapi/mtapi_dcs.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structdcs.pb.h"

namespace dcs_oper_test {

using objtest::As;
using objtest::ObjEvent;

class DcsOperTest : public dcstest::DcsApiTest {
 protected:
  std::string LogFile(const char* name) { return ::testing::TempDir() + "/" + name; }
};

struct OperCase {
  int oper;
  const char* name;      // the enumeration's name
  const char* record;    // body 1's record ("" none read)
  const char* text;      // its text
  uint32_t ntfEvent;
  uint32_t rspEvent;
  uint32_t size;         // payload 2's size (0: none)
  std::function<void(const ObjEvent&)> check = {};
};

std::string Head(const char* oper) {
  return std::string("oper: ") + oper +
         " msgid: 77 tabid: \"tab-1\" wbpageid: 2 confe164: \"0512110001\" msgsequence: 41 frome164: \"0512110002\"";
}

const std::vector<OperCase>& Cases() {
  static const std::vector<OperCase> cases = {
      {0, "emWbLineOperInfo", "mt.TDCSWbLineOperInfo", "tabid: \"tab-1\" line { endpt { posx: 8 } }", 8065, 8088,
       sizeof(TDCSWbLineOperInfo_Api),
       [](const ObjEvent& e) { EXPECT_EQ(As<TDCSWbLineOperInfo_Api>(e.data2)->tLine.tEndpt.iPosx, 8); }},
      {1, "emWbCircleOperInfo", "mt.TDCSWbCircleOperInfo", "circle { rgb: 5 }", 8066, 8089,
       sizeof(TDCSWbCircleOperInfo_Api),
       [](const ObjEvent& e) { EXPECT_EQ(As<TDCSWbCircleOperInfo_Api>(e.data2)->tCircle.dwRgb, 5u); }},
      {2, "emWbRectangleOperInfo", "mt.TDCSWbRectangleOperInfo",
       "rectangle { beginpt { posx: 1 posy: 2 } endpt { posx: 30 posy: 40 } }", 8067, 8092,
       sizeof(TDCSWbRectangleOperInfo_Api),
       [](const ObjEvent& e) { EXPECT_EQ(As<TDCSWbRectangleOperInfo_Api>(e.data2)->tRectangle.tEndpt.iPosy, 40); }},
      {3, "emWbPencilOperInfo", "mt.TDCSWbPencilOperInfo", "pencil { list { posx: 1 } list { posx: 2 } }", 8068, 8090,
       sizeof(TDCSWbPencilOperInfo_Api),
       [](const ObjEvent& e) { EXPECT_EQ(As<TDCSWbPencilOperInfo_Api>(e.data2)->tPencil.dwCount, 2u); }},
      {4, "emWbColorPenOperInfo", "mt.TDCSWbColorPenOperInfo", "coloepen { rgb: 9 }", 8069, 8091,
       sizeof(TDCSWbColorPenOperInfo_Api)},
      {5, "emWbImageOperInfo", "mt.TDCSWbImageOperInfo", "image { width: 64 }", 8070, 8093,
       sizeof(TDCSWbImageOperInfo_Api)},
      {6, "emWbAddSubPageInfo", "mt.TDCSWbAddSubPageInfo", "subpagecount: 3", 8071, 8094,
       sizeof(TDCSWbAddSubPageInfo_Api)},
      {7, "emWbEraseOperInfo", "mt.TDCSWbEraseOperInfo", "pexdora: true", 8072, 8095, sizeof(TDCSWbEraseOperInfo_Api)},
      {8, "emWbZoomInfo", "mt.TDCSWbZoomInfo", "zoom: 120", 8073, 8096, sizeof(TDCSWbZoomInfo_Api)},
      {9, "emWbUndo", "mt.TDCSWbTabPageIdInfo", "tabid: \"tab-1\" subpageid: 1", 8074, 8097,
       sizeof(TDCSWbTabPageIdInfo_Api)},
      {10, "emWbRedo", "mt.TDCSWbTabPageIdInfo", "tabid: \"tab-1\" subpageid: 1", 8075, 8098,
       sizeof(TDCSWbTabPageIdInfo_Api)},
      {11, "emWbRotateLeft", "", "", 8076, 8099, 0},
      {12, "emWbRotateRight", "", "", 8077, 8100, 0},
      {13, "emWbClearScreen", "", "", 8078, 8101, 0},
      {14, "emWbScrollScreen", "mt.TDCSScrollScreenInfo", "point { posy: 6 }", 8079, 8102,
       sizeof(TDCSScrollScreenInfo_Api)},
      {15, "emWbFullScreen", "mt.TDCSWbDisPlayInfo", "matrixvalue: \"1\" matrixvalue: \"0\"", 8080, 8103,
       sizeof(TDCSWbDisPlayInfo_Api),
       [](const ObjEvent& e) { EXPECT_STREQ(As<TDCSWbDisPlayInfo_Api>(e.data2)->achMatrixvalue[1], "0"); }},
      {16, "emWb100ProportionScreen", "mt.TDCSWbDisPlayInfo", "tabid: \"tab-1\"", 8081, 8104,
       sizeof(TDCSWbDisPlayInfo_Api)},
      {17, "emWbReginErase", "mt.TDCSWbReginEraseOperInfo", "graphsid: \"g\" erase_graphs_id: \"a\"", 8082, 8105,
       sizeof(TDCSWbReginEraseOperInfo_Api),
       [](const ObjEvent& e) {
         auto r = As<TDCSWbReginEraseOperInfo_Api>(e.data2);
         EXPECT_EQ(r->dwEraseGraphsIdNum, 1u);
         EXPECT_STREQ(r->achEraseGraphsId[0], "a");
       }},
      {18, "emWbInsertPic", "mt.TDCSWbInsertPicOperInfo", "imgid: \"img\"", 8083, 8106,
       sizeof(TDCSWbInsertPicOperInfo_Api)},
      {19, "emWbPitchPicZoom", "mt.TDCSWbPitchPicOperInfo", "graphsinfo { graphsid: \"img\" }", 8084, 8107,
       sizeof(TDCSWbPitchPicOperInfo_Api)},
      {20, "emWbPitchPicRotate", "mt.TDCSWbPitchPicOperInfo", "graphsinfo { graphsid: \"img\" }", 8085, 8108,
       sizeof(TDCSWbPitchPicOperInfo_Api)},
      {21, "emWbPitchPicDrag", "mt.TDCSWbPitchPicOperInfo", "graphsinfo { graphsid: \"img\" }", 8086, 8109,
       sizeof(TDCSWbPitchPicOperInfo_Api),
       [](const ObjEvent& e) { EXPECT_EQ(As<TDCSWbPitchPicOperInfo_Api>(e.data2)->dwGraphsinfoNum, 1u); }},
      {22, "emWbPitchPicDel", "mt.TDCSWbDelPicOperInfo", "graphsid: \"img\" graphsid: \"img2\"", 8087, 8110,
       sizeof(TDCSWbDelPicOperInfo_Api),
       [](const ObjEvent& e) { EXPECT_STREQ(As<TDCSWbDelPicOperInfo_Api>(e.data2)->achGraphsid[1], "img2"); }},
  };
  return cases;
}

TEST_F(DcsOperTest, EveryOperPostsItsEventByMessageWithTheHeaderAndItsRecord) {
  ASSERT_EQ(Cases().size(), 23u);
  for (const OperCase& c : Cases()) {
    for (const bool ntf : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (ntf ? " notification" : " answer"));
      std::vector<mtbustest::Body> bodies = {{"mt.TDCSOperContent", Head(c.name)}};
      if (*c.record != '\0') bodies.push_back({c.record, c.text});
      ClearEvents();
      Deliver(ntf ? ev::Ev_MT_BLL_DCS_Oper_Ntf : ev::Ev_MT_BLL_DCS_Oper_Rsp, bodies);
      const auto events = Events();
      ASSERT_EQ(events.size(), 1u);
      const ObjEvent& e = events[0];
      EXPECT_EQ(e.id, ntf ? c.ntfEvent : c.rspEvent);
      auto head = As<TDCSOperContent_Api>(e.data1);
      EXPECT_EQ(head->emOper, c.oper);
      EXPECT_EQ(head->dwMsgid, 77u);
      EXPECT_STREQ(head->achTabid, "tab-1");
      EXPECT_EQ(head->dwWbpageid, 2u);
      EXPECT_EQ(head->dwMsgsequence, 41u);
      EXPECT_STREQ(head->achConfe164, "0512110001");
      EXPECT_STREQ(head->achFrome164, "0512110002");
      EXPECT_EQ(head->dwReserved, 0) << "from the bus, not from a cached element file";
      EXPECT_EQ(e.len2, c.size);
      EXPECT_EQ(e.has2, c.size != 0);
      if (c.check) c.check(e);
      // Without its record (or with another one) nothing is posted, but for
      // the operations that read none.
      if (*c.record != '\0') {
        ClearEvents();
        Deliver(ntf ? ev::Ev_MT_BLL_DCS_Oper_Ntf : ev::Ev_MT_BLL_DCS_Oper_Rsp, {bodies[0]});
        EXPECT_TRUE(Events().empty()) << "no record";
        Deliver(ntf ? ev::Ev_MT_BLL_DCS_Oper_Ntf : ev::Ev_MT_BLL_DCS_Oper_Rsp,
                {bodies[0], {"mt.TString", "value: \"x\""}});
        EXPECT_TRUE(Events().empty()) << "another record";
      }
    }
  }
}

// An oper the schema does not know (23) arrives as an unknown field: no
// event, as for a missing header.
TEST_F(DcsOperTest, AnOperBeyondTheLastAndAMissingHeaderPostNothing) {
  for (const uint64_t oper : {23u, 1000u}) {
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_BLL_DCS_Oper_Ntf);
    mt::TDCSOperContent head;
    head.set_tabid("tab-1");
    head.mutable_unknown_fields()->AddVarint(mt::TDCSOperContent::kOperFieldNumber, oper);
    msg.AddBody(head);
    mt::TDCSWbLineOperInfo line;
    line.set_tabid("tab-1");
    msg.AddBody(line);
    DeliverMsg(msg);
    EXPECT_TRUE(Events().empty()) << oper;
  }
  Deliver(ev::Ev_MT_BLL_DCS_Oper_Rsp, {});
  Deliver(ev::Ev_MT_BLL_DCS_Oper_Rsp, {{"mt.TDCSWbLineOperInfo", "tabid: \"tab-1\""}});
  EXPECT_TRUE(Events().empty());
}

TEST_F(DcsOperTest, TheRectangleWritesItsCorners) {
  mtlogtest::DebugLogCapture log(LogFile("dcs_oper_rect.log"), {{"MDL_MTAPI_DCS", "mtapi"}});
  Deliver(ev::Ev_MT_BLL_DCS_Oper_Rsp, {{"mt.TDCSOperContent", Head("emWbRectangleOperInfo")},
                                       {"mt.TDCSWbRectangleOperInfo",
                                        "rectangle { beginpt { posx: 1 posy: 2 } endpt { posx: 30 posy: -40 } }"}});
  log.Stop();
  ASSERT_EQ(EventsOf(8092).size(), 1u);
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(),
                                    "[CMtDcsCtrl::OnDcsOper] emWbRectangleOperInfo : tRectangle.tBeginPt.nPosx = 1, "
                                    "tRectangle.tBeginPt.nPosy = 2"))
      << log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(),
                                    "[CMtDcsCtrl::OnDcsOper] emWbRectangleOperInfo : tRectangle.tEndPt.nPosx = 30, "
                                    "tRectangle.tEndPt.nPosy = -40"))
      << log.Text();
}

}  // namespace dcs_oper_test
