// The data-conference control object's requests and operation commands
// through their entry functions on the real API: a row per request (the
// message, its bodies), the operation commands' own oper whatever the
// request holds, the 100 % command's empty display body, the null
// arguments, another session, the conference information without a post,
// the login's host and the log lines.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dcs_fixture.h"
#include "mtapi/mtapi_dcs.h"
#include "mtdcs_objref.h"
#include "mtdcsctrl.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structdcs.pb.h"

namespace dcs_req_test {

using objtest::CmdRow;
using objtest::Put;
using objtest::Zeroed;

class DcsReqTest : public dcstest::DcsApiTest {
 protected:
  std::string LogFile(const char* name) { return ::testing::TempDir() + "/" + name; }
};

// The operation header every command sends: its own oper, then the page.
std::string OperHead(const char* oper) {
  return std::string("oper: ") + oper + " confe164: \"0512110001\" tabid: \"tab-1\" wbpageid: 3";
}

// ---- a row per request ----------------------------------------------------------------------

TEST_F(DcsReqTest, EveryRequestPostsItsMessageWithItsBodies) {
  auto reg = Zeroed<TDCSRegInfo_Api>();
  Put(reg->achIp, "dcs.example");
  reg->dwPort = 443;
  reg->emMttype = 12;  // above the last type: the end mark 9
  auto create = Zeroed<TDCSCreateConf_Api>();
  create->emConftype = 1;
  Put(create->achConfe164, "0512110001");
  Put(create->achConfname, "weekly");
  create->emConfmode = 1;
  create->dwUserlistNum = 1;
  Put(create->atUserlist[0].achE164, "0512110002");
  create->atUserlist[0].emMttype = 1;
  Put(create->achConfadmine164, "0512110001");
  auto members = Zeroed<TDCSMemberInfo_Api>();
  Put(members->achConfe164, "0512110001");
  members->dwUserlistNum = 2;
  Put(members->atUserlist[0].achE164, "0512110002");
  Put(members->atUserlist[1].achE164, "0512110003");
  auto info = Zeroed<TDCSConfInfo_Api>();
  Put(info->achConfe164, "0512110001");
  Put(info->achConfname, "renamed");
  info->emConfmode = 2;
  auto ops = Zeroed<TDCSOperator_Api>();
  Put(ops->achConfe164, "0512110001");
  ops->dwUserlistNum = 1;
  Put(ops->atUserlist[0].achE164, "0512110004");
  ops->atUserlist[0].bIsoper = 1;
  auto board = Zeroed<TDCSNewWhiteBoard_Api>();
  Put(board->achConfe164, "0512110001");
  Put(board->tBoardinfo.achWbname, "board one");
  Put(board->tBoardinfo.achTabid, "tab-1");
  board->tBoardinfo.dwWbwidth = 1920;
  auto sw = Zeroed<TDCSSwitchReq_Api>();
  Put(sw->achConfe164, "0512110001");
  Put(sw->achTabid, "tab-2");
  sw->dwWbpageid = 4;
  auto image = Zeroed<TDCSImageUrl_Api>();
  Put(image->achConfe164, "0512110001");
  Put(image->achTabid, "tab-1");
  image->dwPageid = 1;
  Put(image->achPicurl, "https://dcs.example/pic/1.png");
  Put(image->achWbpicentityid, "pic-1");
  auto addr = Zeroed<TDCSConfAddr_Api>();
  Put(addr->achIp, "10.0.0.9");
  Put(addr->achDomain, "dcs.example");
  addr->dwPort = 8443;

  const CmdRow rows[] = {
      {"login", [&] { return ZrtMt_DCSLoginSrvReq(reg.get(), 1); }, 0, ev::Ev_MT_BLL_DCS_LoginSrv_Req,
       {{"mt.TDCSRegInfo", "ip: \"dcs.example\" port: 443 mttype: emTypeButt"}}, 1},
      {"logout", [] { return ZrtMt_DCSLogoutReq(1); }, 0, ev::Ev_MT_BLL_DCS_Logout_Req, {}, 0},
      {"create", [&] { return ZrtMt_DCSCreateConfReq(create.get(), 1); }, 0, ev::Ev_MT_BLL_DCS_CreateConf_Req,
       {{"mt.TDCSCreateConf", "conftype: emConfTypeMCC confe164: \"0512110001\" confname: \"weekly\" "
                              "confmode: emConfModeManage userlist { e164: \"0512110002\" mttype: emTypeLumalink } "
                              "confadmine164: \"0512110001\""}},
       1},
      {"address", [] { return ZrtMt_DCSGetConfAddrReq("0512110001", 1); }, 0, ev::Ev_MT_BLL_DCS_GetConfAddr_Req,
       {{"mt.TString", "value: \"0512110001\""}}, 1},
      {"quit", [] { return ZrtMt_DCSQuitConfReq("0512110001", 7, 1); }, 0, ev::Ev_MT_BLL_DCS_QuitConf_Req,
       {{"mt.TString", "value: \"0512110001\""}, {"mt.TU32", "value: 7"}}, 2},
      {"release", [] { return ZrtMt_DCSReleaseConfReq("0512110001", 1); }, 0, ev::Ev_MT_BLL_DCS_ReleaseConf_Req,
       {{"mt.TString", "value: \"0512110001\""}}, 1},
      {"add member", [&] { return ZrtMt_DCSAddMemberReq(members.get(), 1); }, 0, ev::Ev_MT_BLL_DCS_AddMember_Req,
       {{"mt.TDCSMemberInfo", "confe164: \"0512110001\" userlist { e164: \"0512110002\" } "
                              "userlist { e164: \"0512110003\" }"}},
       1},
      {"delete member", [&] { return ZrtMt_DCSDelMemberReq(members.get(), 1); }, 0, ev::Ev_MT_BLL_DCS_DelMember_Req,
       {{"mt.TDCSMemberInfo", "confe164: \"0512110001\""}}, 1},
      {"conference change", [&] { return ZrtMt_DCSSetConfInfoReq(info.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_SetConfInfo_Req,
       {{"mt.TDCSConfInfo", "confe164: \"0512110001\" confname: \"renamed\" confmode: emConfModeAuto"}}, 1},
      {"add operator", [&] { return ZrtMt_DCSAddOperatorReq(ops.get(), 1); }, 0, ev::Ev_MT_BLL_DCS_Add_Operator_Req,
       {{"mt.TDCSOperator", "confe164: \"0512110001\" operlist { e164: \"0512110004\" isoper: true }"}}, 1},
      {"delete operator", [&] { return ZrtMt_DCSDelOperatorReq(ops.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Del_Operator_Req, {{"mt.TDCSOperator", "operlist { e164: \"0512110004\" }"}}, 1},
      {"apply", [] { return ZrtMt_DCSApplyOperReq("0512110001", 1); }, 0, ev::Ev_MT_BLL_DCS_ApplyOper_Req,
       {{"mt.TString", "value: \"0512110001\""}}, 1},
      {"cancel", [] { return ZrtMt_DCSCancelOperReq("0512110001", 1); }, 0, ev::Ev_MT_BLL_DCS_CancelOper_Req,
       {{"mt.TString", "value: \"0512110001\""}}, 1},
      {"users", [] { return ZrtMt_DCSGetUserListReq("0512110001", 1); }, 0, ev::Ev_MT_BLL_DCS_GetUserList_Req,
       {{"mt.TString", "value: \"0512110001\""}}, 1},
      {"new board", [&] { return ZrtMt_DCSNewWhiteBoardReq(board.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_NewWhiteBoard_Req,
       {{"mt.TDCSNewWhiteBoard", "confe164: \"0512110001\" boardinfo { wbname: \"board one\" tabid: \"tab-1\" "
                                 "wbwidth: 1920 }"}},
       1},
      {"delete board", [] { return ZrtMt_DCSDelWhiteBoardReq("0512110001", "tab-1", 1); }, 0,
       ev::Ev_MT_BLL_DCS_DelWhiteBoard_Req, {{"mt.TString", "value: \"0512110001\""}, {"mt.TString", "value: \"tab-1\""}},
       2},
      {"delete all boards", [] { return ZrtMt_DCSDelAllWhiteBoardReq("0512110001", 1); }, 0,
       ev::Ev_MT_BLL_DCS_DelAllWhiteBoard_Req, {{"mt.TString", "value: \"0512110001\""}}, 1},
      {"all boards", [] { return ZrtMt_DCSGetAllWhiteBoardReq("0512110001", 1); }, 0,
       ev::Ev_MT_BLL_DCS_GetAllWhiteBoard_Req, {{"mt.TString", "value: \"0512110001\""}}, 1},
      {"one board", [] { return ZrtMt_DCSGetWhiteBoardReq("0512110001", "tab-2", 1); }, 0,
       ev::Ev_MT_BLL_DCS_GetWhiteBoard_Req, {{"mt.TString", "value: \"0512110001\""}, {"mt.TString", "value: \"tab-2\""}},
       2},
      {"current board", [] { return ZrtMt_DCSGetCurWhiteBoardReq("0512110001", 1); }, 0,
       ev::Ev_MT_BLL_DCS_GetCurWhiteBoard_Req, {{"mt.TString", "value: \"0512110001\""}}, 1},
      {"switch", [&] { return ZrtMt_DCSSwitchReq(sw.get(), 1); }, 0, ev::Ev_MT_BLL_DCS_Switch_Req,
       {{"mt.TDCSSwitchReq", "confe164: \"0512110001\" tabid: \"tab-2\" wbpageid: 4"}}, 1},
      {"download picture", [&] { return ZrtMt_DCSDownloadImageReq(image.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_DownloadImage_Req,
       {{"mt.TDCSImageUrl", "confe164: \"0512110001\" tabid: \"tab-1\" pageid: 1 "
                            "picurl: \"https://dcs.example/pic/1.png\" wbpicentityid: \"pic-1\""}},
       1},
      {"upload picture", [&] { return ZrtMt_DCSUploadImageReq(image.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_UploadImage_Req, {{"mt.TDCSImageUrl", "wbpicentityid: \"pic-1\""}}, 1},
      {"reject operator", [&] { return ZrtMt_DCSRejectOperatorCmd(ops.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_RejectOperator_Cmd, {{"mt.TDCSOperator", "operlist { e164: \"0512110004\" }"}}, 1},
      {"domain answer", [&] { return ZrtMt_DCSJoinConfDomainRsp(addr.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_JoinConf_Domain_Rsp,
       {{"mt.TDCSConfAddr", "ip: \"10.0.0.9\" domain: \"dcs.example\" port: 8443"}}, 1},
      // Another session has no set: nothing is called.
      {"login of session 2", [&] { return ZrtMt_DCSLoginSrvReq(reg.get(), 2); }, 1, ""},
      {"create of session 2", [&] { return ZrtMt_DCSCreateConfReq(create.get(), 2); }, 1, ""},
      {"quit of session 2", [] { return ZrtMt_DCSQuitConfReq("0512110001", 0, 2); }, 1, ""},
      {"switch of session 2", [&] { return ZrtMt_DCSSwitchReq(sw.get(), 2); }, 1, ""},
      {"domain answer of session 2", [&] { return ZrtMt_DCSJoinConfDomainRsp(addr.get(), 2); }, 1, ""},
  };
  RunCmdRows(rows);
  EXPECT_TRUE(Events().empty());
}

// A null text or record a request needs answers 1 and sends nothing; the
// address request too (no line for it either).
TEST_F(DcsReqTest, ANullArgumentAnswersOneAndSendsNothing) {
  mtlogtest::DebugLogCapture log(LogFile("dcs_req_null.log"), {{"MDL_MTAPI_DCS", "mtapi"}});
  const CmdRow rows[] = {
      {"login", [] { return ZrtMt_DCSLoginSrvReq(nullptr, 1); }, 1, ""},
      {"create", [] { return ZrtMt_DCSCreateConfReq(nullptr, 1); }, 1, ""},
      {"address", [] { return ZrtMt_DCSGetConfAddrReq(nullptr, 1); }, 1, ""},
      {"quit", [] { return ZrtMt_DCSQuitConfReq(nullptr, 0, 1); }, 1, ""},
      {"release", [] { return ZrtMt_DCSReleaseConfReq(nullptr, 1); }, 1, ""},
      {"member", [] { return ZrtMt_DCSAddMemberReq(nullptr, 1); }, 1, ""},
      {"conference change", [] { return ZrtMt_DCSSetConfInfoReq(nullptr, 1); }, 1, ""},
      {"operator", [] { return ZrtMt_DCSAddOperatorReq(nullptr, 1); }, 1, ""},
      {"delete board's tab", [] { return ZrtMt_DCSDelWhiteBoardReq("0512110001", nullptr, 1); }, 1, ""},
      {"one board's conference", [] { return ZrtMt_DCSGetWhiteBoardReq(nullptr, "tab-1", 1); }, 1, ""},
      {"switch", [] { return ZrtMt_DCSSwitchReq(nullptr, 1); }, 1, ""},
      {"line's header", [] { return ZrtMt_DCSOperLineOperInfoCmd(nullptr, nullptr, 1); }, 1, ""},
      {"rotation's header", [] { return ZrtMt_DCSOperRotateLeftCmd(nullptr, 1); }, 1, ""},
      {"100 %'s header", [] { return ZrtMt_DCSOper100ProportionScreenCmd(nullptr, nullptr, 1); }, 1, ""},
      {"domain answer", [] { return ZrtMt_DCSJoinConfDomainRsp(nullptr, 1); }, 1, ""},
  };
  RunCmdRows(rows);
  auto req = Zeroed<TDCSOperReq_Api>();
  EXPECT_EQ(ZrtMt_DCSOperPencilOperInfoCmd(req.get(), nullptr, 1), 1u) << "a command's missing record";
  EXPECT_EQ(ZrtMt_DCSOperUndoCmd(req.get(), nullptr, 1), 1u);
  EXPECT_EQ(ZrtMt_DCSOperPitchPicDragCmd(req.get(), nullptr, 1), 1u);
  ExpectNothingPosted();
  log.Stop();
  EXPECT_EQ(log.Text().find("DCSGetConfAddrReq"), std::string::npos) << log.Text();
}

// ---- the operation commands ----------------------------------------------------------------------

// Each command sends its own oper first, whatever the request's header
// holds, then the page address and its record.
TEST_F(DcsReqTest, EveryOperationCommandSendsItsOwnOperAndItsRecord) {
  auto req = Zeroed<TDCSOperReq_Api>();
  Put(req->achConfe164, "0512110001");
  Put(req->achTabid, "tab-1");
  req->dwWbpageid = 3;
  auto line = Zeroed<TDCSWbLineOperInfo_Api>();
  Put(line->achTabid, "tab-1");
  line->tLine.tBeginpt.iPosx = 10;
  line->tLine.tEndpt.iPosy = -20;
  line->tLine.dwRgb = 0xFF0000;
  auto circle = Zeroed<TDCSWbCircleOperInfo_Api>();
  circle->tCircle.dwLinewidth = 3;
  auto rect = Zeroed<TDCSWbRectangleOperInfo_Api>();
  rect->tRectangle.tEndpt.iPosx = 99;
  auto pencil = Zeroed<TDCSWbPencilOperInfo_Api>();
  pencil->bFinished = 1;
  pencil->tPencil.dwCount = 2;
  pencil->tPencil.atList[1].iPosx = 5;
  auto pen = Zeroed<TDCSWbColorPenOperInfo_Api>();
  pen->tColoepen.dwRgb = 7;
  auto image = Zeroed<TDCSWbImageOperInfo_Api>();
  image->tImage.dwWidth = 640;
  auto subpage = Zeroed<TDCSWbAddSubPageInfo_Api>();
  subpage->dwSubpagecount = 2;
  auto erase = Zeroed<TDCSWbEraseOperInfo_Api>();
  erase->bPexdora = 1;
  auto zoom = Zeroed<TDCSWbZoomInfo_Api>();
  zoom->dwZoom = 150;
  auto tabPage = Zeroed<TDCSWbTabPageIdInfo_Api>();
  Put(tabPage->achTabid, "tab-1");
  tabPage->dwSubpageid = 2;
  auto scroll = Zeroed<TDCSScrollScreenInfo_Api>();
  scroll->tPoint.iPosy = 44;
  auto display = Zeroed<TDCSWbDisPlayInfo_Api>();
  Put(display->achTabid, "tab-1");
  Put(display->achMatrixvalue[0], "1.5");
  auto region = Zeroed<TDCSWbReginEraseOperInfo_Api>();
  Put(region->achGraphsid, "g-1");
  region->dwErasewidth = 30;
  auto insert = Zeroed<TDCSWbInsertPicOperInfo_Api>();
  Put(insert->achImgid, "img-1");
  auto pitch = Zeroed<TDCSWbPitchPicOperInfo_Api>();
  pitch->dwGraphsinfoNum = 1;
  Put(pitch->atGraphsinfo[0].achGraphsid, "img-1");
  auto del = Zeroed<TDCSWbDelPicOperInfo_Api>();
  del->dwGraphsidNum = 1;
  Put(del->achGraphsid[0], "img-1");

  const CmdRow rows[] = {
      {"line", [&] { return ZrtMt_DCSOperLineOperInfoCmd(req.get(), line.get(), 1); }, 0, ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbLineOperInfo")},
        {"mt.TDCSWbLineOperInfo", "tabid: \"tab-1\" line { beginpt { posx: 10 } endpt { posy: -20 } rgb: 16711680 }"}},
       2},
      {"circle", [&] { return ZrtMt_DCSOperCircleOperInfoCmd(req.get(), circle.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbCircleOperInfo")}, {"mt.TDCSWbCircleOperInfo", "circle { linewidth: 3 }"}}, 2},
      {"rectangle", [&] { return ZrtMt_DCSOperRectangleOperInfoCmd(req.get(), rect.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbRectangleOperInfo")},
        {"mt.TDCSWbRectangleOperInfo", "rectangle { endpt { posx: 99 } }"}},
       2},
      {"pencil", [&] { return ZrtMt_DCSOperPencilOperInfoCmd(req.get(), pencil.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbPencilOperInfo")},
        {"mt.TDCSWbPencilOperInfo", "pencil { list { } list { posx: 5 } } finished: true"}},
       2},
      {"colour pen", [&] { return ZrtMt_DCSOperColorPenOperInfoCmd(req.get(), pen.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbColorPenOperInfo")}, {"mt.TDCSWbColorPenOperInfo", "coloepen { rgb: 7 }"}},
       2},
      {"image", [&] { return ZrtMt_DCSOperImageOperInfoCmd(req.get(), image.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbImageOperInfo")}, {"mt.TDCSWbImageOperInfo", "image { width: 640 }"}}, 2},
      {"sub-page", [&] { return ZrtMt_DCSOperAddSubPageInfoCmd(req.get(), subpage.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbAddSubPageInfo")}, {"mt.TDCSWbAddSubPageInfo", "subpagecount: 2"}}, 2},
      {"erase", [&] { return ZrtMt_DCSOperEraseOperInfoCmd(req.get(), erase.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbEraseOperInfo")}, {"mt.TDCSWbEraseOperInfo", "pexdora: true"}}, 2},
      {"zoom", [&] { return ZrtMt_DCSOperZoomInfoCmd(req.get(), zoom.get(), 1); }, 0, ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbZoomInfo")}, {"mt.TDCSWbZoomInfo", "zoom: 150"}}, 2},
      {"undo", [&] { return ZrtMt_DCSOperUndoCmd(req.get(), tabPage.get(), 1); }, 0, ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbUndo")}, {"mt.TDCSWbTabPageIdInfo", "tabid: \"tab-1\" subpageid: 2"}}, 2},
      {"redo", [&] { return ZrtMt_DCSOperRedoCmd(req.get(), tabPage.get(), 1); }, 0, ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbRedo")}, {"mt.TDCSWbTabPageIdInfo", "tabid: \"tab-1\" subpageid: 2"}}, 2},
      {"rotate left", [&] { return ZrtMt_DCSOperRotateLeftCmd(req.get(), 1); }, 0, ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbRotateLeft")}, {"mt.TString", "value: \"tab-1\""}}, 2},
      {"rotate right", [&] { return ZrtMt_DCSOperRotateRightCmd(req.get(), 1); }, 0, ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbRotateRight")}, {"mt.TString", "value: \"tab-1\""}}, 2},
      {"clear", [&] { return ZrtMt_DCSOperClearScreenCmd(req.get(), 1); }, 0, ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbClearScreen")}}, 1},
      {"scroll", [&] { return ZrtMt_DCSOperScrollScreenCmd(req.get(), scroll.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbScrollScreen")}, {"mt.TDCSScrollScreenInfo", "point { posy: 44 }"}}, 2},
      {"full screen", [&] { return ZrtMt_DCSOperFullScreenCmd(req.get(), display.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbFullScreen")},
        {"mt.TDCSWbDisPlayInfo", "tabid: \"tab-1\""}},
       2,
       [](const CMtMsg& m) {
         const auto* body = m.GetBody<mt::TDCSWbDisPlayInfo>(1);
         ASSERT_NE(body, nullptr);
         ASSERT_EQ(body->matrixvalue_size(), 9) << "the nine values the service takes";
         EXPECT_EQ(body->matrixvalue(0), "1.5");
       }},
      {"100 %", [&] { return ZrtMt_DCSOper100ProportionScreenCmd(req.get(), display.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd, {{"mt.TDCSOperReq", OperHead("emWb100ProportionScreen")}}, 2,
       [](const CMtMsg& m) {
         const auto* body = m.GetBody<mt::TDCSWbDisPlayInfo>(1);
         ASSERT_NE(body, nullptr);
         EXPECT_EQ(body->ByteSizeLong(), 0u) << "an empty display record, not the one given";
       }},
      {"region erase", [&] { return ZrtMt_DCSOperReginEraseCmd(req.get(), region.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbReginErase")},
        {"mt.TDCSWbReginEraseOperInfo", "graphsid: \"g-1\" erasewidth: 30"}},
       2},
      {"insert picture", [&] { return ZrtMt_DCSOperInsertPicCmd(req.get(), insert.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbInsertPic")}, {"mt.TDCSWbInsertPicOperInfo", "imgid: \"img-1\""}}, 2},
      {"picture zoom", [&] { return ZrtMt_DCSOperPitchPicZoomCmd(req.get(), pitch.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbPitchPicZoom")},
        {"mt.TDCSWbPitchPicOperInfo", "graphsinfo { graphsid: \"img-1\" }"}},
       2},
      {"picture rotation", [&] { return ZrtMt_DCSOperPitchPicRotateCmd(req.get(), pitch.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbPitchPicRotate")},
        {"mt.TDCSWbPitchPicOperInfo", "graphsinfo { graphsid: \"img-1\" }"}},
       2},
      {"picture drag", [&] { return ZrtMt_DCSOperPitchPicDragCmd(req.get(), pitch.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbPitchPicDrag")},
        {"mt.TDCSWbPitchPicOperInfo", "graphsinfo { graphsid: \"img-1\" }"}},
       2},
      {"picture delete", [&] { return ZrtMt_DCSOperPitchPicDelCmd(req.get(), del.get(), 1); }, 0,
       ev::Ev_MT_BLL_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", OperHead("emWbPitchPicDel")}, {"mt.TDCSWbDelPicOperInfo", "graphsid: \"img-1\""}}, 2},
      {"line of session 2", [&] { return ZrtMt_DCSOperLineOperInfoCmd(req.get(), line.get(), 2); }, 1, ""},
      {"clear of session 2", [&] { return ZrtMt_DCSOperClearScreenCmd(req.get(), 2); }, 1, ""},
  };
  RunCmdRows(rows);
}

// ---- no post, the host, the lines ----------------------------------------------------------------

// Before any conference: 8035 with an all-zero record, mode 0 in its line.
TEST_F(DcsReqTest, ConferenceInformationBeforeAnyConferencePostsZeros) {
  mtlogtest::DebugLogCapture log(LogFile("dcs_req_info.log"), {{"MDL_MTAPI_DCS", "mtapi"}});
  EXPECT_EQ(ZrtMt_DCSGetConfInfoReq(1), 0u);
  log.Stop();
  ExpectNothingPosted();
  const auto events = EventsOf(kDcsEvGetConfInfo);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].len1, sizeof(TDCSCreateConfResult_Api));
  EXPECT_TRUE(objtest::AllZero(events[0].data1));
  EXPECT_FALSE(events[0].has2);
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(), "[CMtDcsCtrl::DCSGetConfInfoReq] start emConfMode[0]"))
      << log.Text();
  EXPECT_EQ(ZrtMt_DCSGetConfInfoReq(2), 1u) << "another session";
  EXPECT_EQ(EventsOf(kDcsEvGetConfInfo).size(), 1u);
}

TEST_F(DcsReqTest, TheLoginKeepsTheServersHostForTheUploads) {
  MtDcsObjRef<IMtDcsCtrl> ctrl(1, IID_IMtDcsCtrl);
  ASSERT_TRUE(ctrl);
  EXPECT_EQ(ctrl->LoginHost(), "") << "before any login";
  auto reg = Zeroed<TDCSRegInfo_Api>();
  std::memset(reg->achIp, 'h', sizeof reg->achIp);  // no terminating zero: read within the field
  EXPECT_EQ(ZrtMt_DCSLoginSrvReq(reg.get(), 1), 0u);
  EXPECT_EQ(ctrl->LoginHost(), std::string(sizeof reg->achIp, 'h'));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DCS_LoginSrv_Req));
  Put(reg->achIp, "10.1.2.3");
  EXPECT_EQ(ZrtMt_DCSLoginSrvReq(reg.get(), 1), 0u);
  EXPECT_EQ(ctrl->LoginHost(), "10.1.2.3");
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DCS_LoginSrv_Req, {{"mt.TDCSRegInfo", "ip: \"10.1.2.3\""}}));
}

TEST_F(DcsReqTest, TheAddressAndTheConferenceChangeWriteTheirLines) {
  auto info = Zeroed<TDCSConfInfo_Api>();
  info->emConfmode = 7;  // not a mode: the automatic mode goes out
  mtlogtest::DebugLogCapture log(LogFile("dcs_req_lines.log"), {{"MDL_MTAPI_DCS", "mtapi"}});
  EXPECT_EQ(ZrtMt_DCSGetConfAddrReq("0512110009", 1), 0u);
  EXPECT_EQ(ZrtMt_DCSSetConfInfoReq(info.get(), 1), 0u);
  log.Stop();
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(), "[CMtDcsCtrl::DCSGetConfAddrReq]pchConfE164[0512110009]"))
      << log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(), "[CMtDcsCtrl::DCSSetConfInfoReq]a-[7]b-[2]")) << log.Text();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DCS_GetConfAddr_Req));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DCS_SetConfInfo_Req, {{"mt.TDCSConfInfo", "confmode: emConfModeAuto"}}));
}

}  // namespace dcs_req_test
