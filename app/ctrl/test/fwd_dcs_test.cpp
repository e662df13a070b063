// The whiteboard adapter's requests on the real client API, started by the
// owner as the desktop starts it (session 1 logged in at the fake gateway):
// a row per request with the message it posts from session 1 (name, bodies)
// and the result it returns; the board operations each with its own kind;
// the file transfers (no bus message: the address first, then the file
// record; the entry answers 1 by design and the transfer's end arrives as
// 8121 or 8122), a download from a web server on loopback; every request
// once session 1 is gone or the package is stopped: the entry's failure,
// nothing posted.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_dcs.h"
#include "mtapitesting/api_records.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "zurtest/temp_dir.h"

namespace fwd_dcs_test {

using mtapitesting::Put;
using mtapitesting::Zeroed;
using mtbustest::Body;

// The expected texts below spell this number out again, in OperHead as well as in the rows, so a
// change here has to be made there too.
constexpr char kConf[] = "0512110001";

// The records the requests take, filled where the bus shows them.
struct Records {
  // Put fills the fixed text arrays inside the records. The enum fields are set as numbers and
  // appear as names on the bus: conference type 1 is expected as emConfTypeMCC, mode 1 as
  // emConfModeManage, and mode 2 in the changed conference as emConfModeAuto.
  Records() {
    Put(reg->achIp, "dcs.example");
    reg->dwPort = 443;
    reg->emMttype = 1;
    create->emConftype = 1;
    Put(create->achConfe164, kConf);
    Put(create->achConfname, "weekly");
    create->emConfmode = 1;
    create->dwUserlistNum = 1;
    Put(create->atUserlist[0].achE164, "0512110002");
    Put(members->achConfe164, kConf);
    // Both entries must be counted: the add row expects two userlist items from this record. The
    // delete row sends the same record and spells out just the conference number, so an expected
    // text need not name all that is sent.
    members->dwUserlistNum = 2;
    Put(members->atUserlist[0].achE164, "0512110002");
    Put(members->atUserlist[1].achE164, "0512110003");
    Put(info->achConfe164, kConf);
    Put(info->achConfname, "renamed");
    info->emConfmode = 2;
    Put(ops->achConfe164, kConf);
    ops->dwUserlistNum = 1;
    Put(ops->atUserlist[0].achE164, "0512110004");
    ops->atUserlist[0].bIsoper = 1;
    Put(board->achConfe164, kConf);
    Put(board->tBoardinfo.achWbname, "board one");
    Put(board->tBoardinfo.achTabid, "tab-1");
    Put(sw->achConfe164, kConf);
    Put(sw->achTabid, "tab-2");
    sw->dwWbpageid = 4;
    // Shared by the picture download and the picture upload, which differ in the message they post
    // and not in the record.
    Put(image->achConfe164, kConf);
    Put(image->achTabid, "tab-1");
    image->dwPageid = 1;
    Put(image->achPicurl, "https://dcs.example/pic/1.png");
    Put(image->achWbpicentityid, "pic-1");
    // The page header that the board operations share. No operation kind is set here, yet the
    // posted header names a different one for each command, so the kind comes from the command
    // called. The three values must agree with the text in OperHead.
    Put(req->achConfe164, kConf);
    Put(req->achTabid, "tab-1");
    req->dwWbpageid = 3;
    line->tLine.tBeginpt.iPosx = 10;
    // A negative coordinate, so that a loss of the sign on the way to the bus would show.
    line->tLine.tEndpt.iPosy = -20;
    circle->tCircle.dwLinewidth = 3;
    rect->tRectangle.tEndpt.iPosx = 99;
    pencil->bFinished = 1;
    // Two points are in use, and the first is left at zero. It still has to go out as an empty
    // list item, or the point with posx 5 would move up to first place.
    pencil->tPencil.dwCount = 2;
    pencil->tPencil.atList[1].iPosx = 5;
    pen->tColoepen.dwRgb = 7;
    picture->tImage.dwWidth = 640;
    subpage->dwSubpagecount = 2;
    erase->bPexdora = 1;
    zoom->dwZoom = 150;
    Put(tabPage->achTabid, "tab-1");
    tabPage->dwSubpageid = 2;
    scroll->tPoint.iPosy = 44;
    Put(display->achTabid, "tab-1");
    Put(region->achGraphsid, "g-1");
    region->dwErasewidth = 30;
    Put(insert->achImgid, "img-1");
    // One picture entry serves three rows: zoom, rotate and drag. Deleting takes a record of its
    // own, with a plain list of ids.
    pitch->dwGraphsinfoNum = 1;
    Put(pitch->atGraphsinfo[0].achGraphsid, "img-1");
    del->dwGraphsidNum = 1;
    Put(del->achGraphsid[0], "img-1");
  }
  std::unique_ptr<TDCSRegInfo_Api> reg = Zeroed<TDCSRegInfo_Api>();
  std::unique_ptr<TDCSCreateConf_Api> create = Zeroed<TDCSCreateConf_Api>();
  std::unique_ptr<TDCSMemberInfo_Api> members = Zeroed<TDCSMemberInfo_Api>();
  std::unique_ptr<TDCSConfInfo_Api> info = Zeroed<TDCSConfInfo_Api>();
  std::unique_ptr<TDCSOperator_Api> ops = Zeroed<TDCSOperator_Api>();
  std::unique_ptr<TDCSNewWhiteBoard_Api> board = Zeroed<TDCSNewWhiteBoard_Api>();
  std::unique_ptr<TDCSSwitchReq_Api> sw = Zeroed<TDCSSwitchReq_Api>();
  std::unique_ptr<TDCSImageUrl_Api> image = Zeroed<TDCSImageUrl_Api>();
  std::unique_ptr<TDCSOperReq_Api> req = Zeroed<TDCSOperReq_Api>();
  std::unique_ptr<TDCSWbLineOperInfo_Api> line = Zeroed<TDCSWbLineOperInfo_Api>();
  std::unique_ptr<TDCSWbCircleOperInfo_Api> circle = Zeroed<TDCSWbCircleOperInfo_Api>();
  std::unique_ptr<TDCSWbRectangleOperInfo_Api> rect = Zeroed<TDCSWbRectangleOperInfo_Api>();
  std::unique_ptr<TDCSWbPencilOperInfo_Api> pencil = Zeroed<TDCSWbPencilOperInfo_Api>();
  std::unique_ptr<TDCSWbColorPenOperInfo_Api> pen = Zeroed<TDCSWbColorPenOperInfo_Api>();
  std::unique_ptr<TDCSWbImageOperInfo_Api> picture = Zeroed<TDCSWbImageOperInfo_Api>();
  std::unique_ptr<TDCSWbAddSubPageInfo_Api> subpage = Zeroed<TDCSWbAddSubPageInfo_Api>();
  std::unique_ptr<TDCSWbEraseOperInfo_Api> erase = Zeroed<TDCSWbEraseOperInfo_Api>();
  std::unique_ptr<TDCSWbZoomInfo_Api> zoom = Zeroed<TDCSWbZoomInfo_Api>();
  std::unique_ptr<TDCSWbTabPageIdInfo_Api> tabPage = Zeroed<TDCSWbTabPageIdInfo_Api>();
  std::unique_ptr<TDCSScrollScreenInfo_Api> scroll = Zeroed<TDCSScrollScreenInfo_Api>();
  std::unique_ptr<TDCSWbDisPlayInfo_Api> display = Zeroed<TDCSWbDisPlayInfo_Api>();
  std::unique_ptr<TDCSWbReginEraseOperInfo_Api> region = Zeroed<TDCSWbReginEraseOperInfo_Api>();
  std::unique_ptr<TDCSWbInsertPicOperInfo_Api> insert = Zeroed<TDCSWbInsertPicOperInfo_Api>();
  std::unique_ptr<TDCSWbPitchPicOperInfo_Api> pitch = Zeroed<TDCSWbPitchPicOperInfo_Api>();
  std::unique_ptr<TDCSWbDelPicOperInfo_Api> del = Zeroed<TDCSWbDelPicOperInfo_Api>();
  // Left zeroed by the constructor: the transfer tests put in the path and ids they look for, and
  // the refusal tests pass it as it is.
  std::unique_ptr<TDCSFileInfo_Api> file = Zeroed<TDCSFileInfo_Api>();
};

// One request as a model makes it and the message it posts.
struct Req {
  const char* what;
  std::function<uint32_t(CDcsCtrl&, Records&)> call;
  // Empty for the two transfers, which post no bus message. Those rows are run by the refusal
  // check alone, so the posting test can compare the name without looking for an empty one.
  const char* posts;
  std::vector<Body> bodies;
  int bodyCount;
};

// The header every operation command sends: its own kind, then the page.
Body OperHead(const char* oper) {
  // Oper is matched by its enum name; the rest repeats the values Records puts into req.
  // Oper("zoom", ...) thus expects a header with oper: emWbZoomInfo for page 3 of tab-1.
  return {"mt.TDCSOperReq", std::string("oper: ") + oper + " confe164: '0512110001' tabid: 'tab-1' wbpageid: 3"};
}

// Makes the row for one board operation. These all post the same message, so what tells them apart
// is the kind in the header and the record that follows it.
Req Oper(const char* what, std::function<uint32_t(CDcsCtrl&, Records&)> call, const char* oper,
         std::vector<Body> record) {
  // The header goes in first because bodies are compared in order; the operation's own record, if
  // it has one, comes after it.
  std::vector<Body> bodies{OperHead(oper)};
  bodies.insert(bodies.end(), record.begin(), record.end());
  // Counted before the return statement moves the list away, since a moved-from vector can no
  // longer be relied on for its size. The line operation gives 2, header and record; clearing the
  // screen gives 1.
  const int count = static_cast<int>(bodies.size());
  return {what, std::move(call), ev::Ev_MT_BLL_DCS_Oper_Cmd, std::move(bodies), count};
}

// The 45 requests that post a bus message, in the adapter's order (the quit
// twice: with either flag).
std::vector<Req> Requests() {
  using C = CDcsCtrl;
  using R = Records;
  // Many of the rows post the conference number as their first or sole body, so it is built once
  // and copied into them.
  const Body conf{"mt.TString", "value: '0512110001'"};
  // Some operations take the header alone but post more. Rotating left or right is followed by the
  // tab id as text, taken from the header, and the 100 % command by an empty display record;
  // clearing the screen adds nothing. In the quit rows a flag of 0 is written as an empty text,
  // while 1 is written as value: 1.
  return {
      {"log in to the server", [](C& c, R& r) { return c.DCSLoginSrvReq(r.reg.get()); },
       ev::Ev_MT_BLL_DCS_LoginSrv_Req, {{"mt.TDCSRegInfo", "ip: 'dcs.example' port: 443 mttype: emTypeLumalink"}}, 1},
      {"log out: the session alone", [](C& c, R&) { return c.DCSLogoutReq(); }, ev::Ev_MT_BLL_DCS_Logout_Req, {}, 0},
      {"create a conference", [](C& c, R& r) { return c.DCSCreateConfReq(r.create.get()); },
       ev::Ev_MT_BLL_DCS_CreateConf_Req,
       {{"mt.TDCSCreateConf", "conftype: emConfTypeMCC confe164: '0512110001' confname: 'weekly' "
                              "confmode: emConfModeManage userlist { e164: '0512110002' }"}},
       1},
      {"quit the whole meeting: number, 0", [](C& c, R&) { return c.DCSQuitConfReq(kConf, 0); },
       ev::Ev_MT_BLL_DCS_QuitConf_Req, {conf, {"mt.TU32", ""}}, 2},
      {"quit the data conference only: number, 1", [](C& c, R&) { return c.DCSQuitConfReq(kConf, 1); },
       ev::Ev_MT_BLL_DCS_QuitConf_Req, {conf, {"mt.TU32", "value: 1"}}, 2},
      {"release the conference", [](C& c, R&) { return c.DCSReleaseConfReq(kConf); },
       ev::Ev_MT_BLL_DCS_ReleaseConf_Req, {conf}, 1},
      {"add members", [](C& c, R& r) { return c.DCSAddMemberReq(r.members.get()); }, ev::Ev_MT_BLL_DCS_AddMember_Req,
       {{"mt.TDCSMemberInfo", "confe164: '0512110001' userlist { e164: '0512110002' } userlist { e164: '0512110003' }"}},
       1},
      {"delete members", [](C& c, R& r) { return c.DCSDelMemberReq(r.members.get()); },
       ev::Ev_MT_BLL_DCS_DelMember_Req, {{"mt.TDCSMemberInfo", "confe164: '0512110001'"}}, 1},
      {"change the conference", [](C& c, R& r) { return c.DCSSetConfInfoReq(r.info.get()); },
       ev::Ev_MT_BLL_DCS_SetConfInfo_Req,
       {{"mt.TDCSConfInfo", "confe164: '0512110001' confname: 'renamed' confmode: emConfModeAuto"}}, 1},
      {"add an operator", [](C& c, R& r) { return c.DCSAddOperatorReq(r.ops.get()); },
       ev::Ev_MT_BLL_DCS_Add_Operator_Req,
       {{"mt.TDCSOperator", "confe164: '0512110001' operlist { e164: '0512110004' isoper: true }"}}, 1},
      {"delete an operator", [](C& c, R& r) { return c.DCSDelOperatorReq(r.ops.get()); },
       ev::Ev_MT_BLL_DCS_Del_Operator_Req, {{"mt.TDCSOperator", "operlist { e164: '0512110004' }"}}, 1},
      {"apply for operating", [](C& c, R&) { return c.DCSApplyOperReq(kConf); }, ev::Ev_MT_BLL_DCS_ApplyOper_Req,
       {conf}, 1},
      {"cancel operating", [](C& c, R&) { return c.DCSCancelOperReq("0512110004"); },
       ev::Ev_MT_BLL_DCS_CancelOper_Req, {{"mt.TString", "value: '0512110004'"}}, 1},
      {"users", [](C& c, R&) { return c.DCSGetUserListReq(kConf); }, ev::Ev_MT_BLL_DCS_GetUserList_Req, {conf}, 1},
      {"new board", [](C& c, R& r) { return c.DCSNewWhiteBoardReq(r.board.get()); },
       ev::Ev_MT_BLL_DCS_NewWhiteBoard_Req,
       {{"mt.TDCSNewWhiteBoard", "confe164: '0512110001' boardinfo { wbname: 'board one' tabid: 'tab-1' }"}}, 1},
      {"delete a board: number, tab", [](C& c, R&) { return c.DCSDelWhiteBoardReq(kConf, "tab-1"); },
       ev::Ev_MT_BLL_DCS_DelWhiteBoard_Req, {conf, {"mt.TString", "value: 'tab-1'"}}, 2},
      {"delete every board", [](C& c, R&) { return c.DCSDelAllWhiteBoardReq(kConf); },
       ev::Ev_MT_BLL_DCS_DelAllWhiteBoard_Req, {conf}, 1},
      {"every board", [](C& c, R&) { return c.DCSGetAllWhiteBoardReq(kConf); },
       ev::Ev_MT_BLL_DCS_GetAllWhiteBoard_Req, {conf}, 1},
      {"one board: number, tab", [](C& c, R&) { return c.DCSGetWhiteBoardReq(kConf, "tab-2"); },
       ev::Ev_MT_BLL_DCS_GetWhiteBoard_Req, {conf, {"mt.TString", "value: 'tab-2'"}}, 2},
      {"switch boards", [](C& c, R& r) { return c.DCSSwitchReq(r.sw.get()); }, ev::Ev_MT_BLL_DCS_Switch_Req,
       {{"mt.TDCSSwitchReq", "confe164: '0512110001' tabid: 'tab-2' wbpageid: 4"}}, 1},
      Oper("line", [](C& c, R& r) { return c.DCSOperLineOperInfoCmd(r.req.get(), r.line.get()); }, "emWbLineOperInfo",
           {{"mt.TDCSWbLineOperInfo", "line { beginpt { posx: 10 } endpt { posy: -20 } }"}}),
      Oper("circle", [](C& c, R& r) { return c.DCSOperCircleOperInfoCmd(r.req.get(), r.circle.get()); },
           "emWbCircleOperInfo", {{"mt.TDCSWbCircleOperInfo", "circle { linewidth: 3 }"}}),
      Oper("rectangle", [](C& c, R& r) { return c.DCSOperRectangleOperInfoCmd(r.req.get(), r.rect.get()); },
           "emWbRectangleOperInfo", {{"mt.TDCSWbRectangleOperInfo", "rectangle { endpt { posx: 99 } }"}}),
      Oper("pencil", [](C& c, R& r) { return c.DCSOperPencilOperInfoCmd(r.req.get(), r.pencil.get()); },
           "emWbPencilOperInfo", {{"mt.TDCSWbPencilOperInfo", "pencil { list { } list { posx: 5 } } finished: true"}}),
      Oper("colour pen", [](C& c, R& r) { return c.DCSOperColorPenOperInfoCmd(r.req.get(), r.pen.get()); },
           "emWbColorPenOperInfo", {{"mt.TDCSWbColorPenOperInfo", "coloepen { rgb: 7 }"}}),
      Oper("image", [](C& c, R& r) { return c.DCSOperImageOperInfoCmd(r.req.get(), r.picture.get()); },
           "emWbImageOperInfo", {{"mt.TDCSWbImageOperInfo", "image { width: 640 }"}}),
      Oper("sub-page", [](C& c, R& r) { return c.DCSOperAddSubPageInfoCmd(r.req.get(), r.subpage.get()); },
           "emWbAddSubPageInfo", {{"mt.TDCSWbAddSubPageInfo", "subpagecount: 2"}}),
      Oper("erase", [](C& c, R& r) { return c.DCSOperEraseOperInfoCmd(r.req.get(), r.erase.get()); },
           "emWbEraseOperInfo", {{"mt.TDCSWbEraseOperInfo", "pexdora: true"}}),
      Oper("zoom", [](C& c, R& r) { return c.DCSOperZoomInfoCmd(r.req.get(), r.zoom.get()); }, "emWbZoomInfo",
           {{"mt.TDCSWbZoomInfo", "zoom: 150"}}),
      Oper("undo", [](C& c, R& r) { return c.DCSOperUndoCmd(r.req.get(), r.tabPage.get()); }, "emWbUndo",
           {{"mt.TDCSWbTabPageIdInfo", "tabid: 'tab-1' subpageid: 2"}}),
      Oper("redo", [](C& c, R& r) { return c.DCSOperRedoCmd(r.req.get(), r.tabPage.get()); }, "emWbRedo",
           {{"mt.TDCSWbTabPageIdInfo", "tabid: 'tab-1' subpageid: 2"}}),
      Oper("rotate left: the header alone", [](C& c, R& r) { return c.DCSOperRotateLeftCmd(r.req.get()); },
           "emWbRotateLeft", {{"mt.TString", "value: 'tab-1'"}}),
      Oper("rotate right: the header alone", [](C& c, R& r) { return c.DCSOperRotateRightCmd(r.req.get()); },
           "emWbRotateRight", {{"mt.TString", "value: 'tab-1'"}}),
      Oper("clear the screen: the header alone", [](C& c, R& r) { return c.DCSOperClearScreenCmd(r.req.get()); },
           "emWbClearScreen", {}),
      Oper("scroll", [](C& c, R& r) { return c.DCSOperScrollScreenCmd(r.req.get(), r.scroll.get()); },
           "emWbScrollScreen", {{"mt.TDCSScrollScreenInfo", "point { posy: 44 }"}}),
      Oper("full screen", [](C& c, R& r) { return c.DCSOperFullScreenCmd(r.req.get(), r.display.get()); },
           "emWbFullScreen", {{"mt.TDCSWbDisPlayInfo", "tabid: 'tab-1'"}}),
      Oper("100 %: the header alone",
           [](C& c, R& r) { return c.DCSOper100ProportionScreenCmd(r.req.get()); }, "emWb100ProportionScreen",
           {{"mt.TDCSWbDisPlayInfo", ""}}),
      Oper("region erase", [](C& c, R& r) { return c.DCSOperReginEraseCmd(r.req.get(), r.region.get()); },
           "emWbReginErase", {{"mt.TDCSWbReginEraseOperInfo", "graphsid: 'g-1' erasewidth: 30"}}),
      Oper("insert a picture", [](C& c, R& r) { return c.DCSOperInsertPicCmd(r.req.get(), r.insert.get()); },
           "emWbInsertPic", {{"mt.TDCSWbInsertPicOperInfo", "imgid: 'img-1'"}}),
      Oper("zoom a picture", [](C& c, R& r) { return c.DCSOperPitchPicZoomCmd(r.req.get(), r.pitch.get()); },
           "emWbPitchPicZoom", {{"mt.TDCSWbPitchPicOperInfo", "graphsinfo { graphsid: 'img-1' }"}}),
      Oper("rotate a picture", [](C& c, R& r) { return c.DCSOperPitchPicRotateCmd(r.req.get(), r.pitch.get()); },
           "emWbPitchPicRotate", {{"mt.TDCSWbPitchPicOperInfo", "graphsinfo { graphsid: 'img-1' }"}}),
      Oper("drag a picture", [](C& c, R& r) { return c.DCSOperPitchPicDragCmd(r.req.get(), r.pitch.get()); },
           "emWbPitchPicDrag", {{"mt.TDCSWbPitchPicOperInfo", "graphsinfo { graphsid: 'img-1' }"}}),
      Oper("delete a picture", [](C& c, R& r) { return c.DCSOperPitchPicDelCmd(r.req.get(), r.del.get()); },
           "emWbPitchPicDel", {{"mt.TDCSWbDelPicOperInfo", "graphsid: 'img-1'"}}),
      {"download a picture", [](C& c, R& r) { return c.DCSDownloadImageReq(r.image.get()); },
       ev::Ev_MT_BLL_DCS_DownloadImage_Req,
       {{"mt.TDCSImageUrl", "confe164: '0512110001' tabid: 'tab-1' pageid: 1 "
                            "picurl: 'https://dcs.example/pic/1.png' wbpicentityid: 'pic-1'"}},
       1},
      {"upload a picture", [](C& c, R& r) { return c.DCSUploadImageReq(r.image.get()); },
       ev::Ev_MT_BLL_DCS_UploadImage_Req, {{"mt.TDCSImageUrl", "wbpicentityid: 'pic-1'"}}, 1},
      {"refuse an operator: its own command", [](C& c, R& r) { return c.DCSRejectOperatorCmd(r.ops.get()); },
       ev::Ev_MT_BLL_DCS_RejectOperator_Cmd, {{"mt.TDCSOperator", "operlist { e164: '0512110004' }"}}, 1},
  };
}

// The two transfers, as a model starts them: no bus message.
std::vector<Req> Transfers() {
  using C = CDcsCtrl;
  using R = Records;
  // These rows serve the refusal tests, where neither address should be contacted. The tests
  // further down start the transfers with addresses and records of their own.
  return {
      {"upload a file", [](C& c, R& r) { return c.DCSUploadFileCmd("https://dcs.example/upload", r.file.get()); },
       "", {}, 0},
      {"download a file", [](C& c, R& r) { return c.DCSDownloadFileReq("http://127.0.0.1:9/f", r.file.get()); }, "",
       {}, 0},
  };
}

// The transfers' ends (8121, 8122) as the package hands them to the owner,
// from whichever thread; waited for in bounded real time (the download's end
// comes from the HTTP stack's task).
class TransferEnds {
 public:
  // Registers one handler per event id. The handlers hold a pointer to this object, so it has to
  // be created before the request whose end is awaited, and stay in place until the destructor has
  // removed them.
  explicit TransferEnds(CDcsCtrl& dcs) : dcs_(dcs) {
    for (uint32_t id : {uint32_t{kDcsEvUploadFile}, uint32_t{kDcsEvDownloadFile}}) {
      dcs_.AddMsgHandler(id, [this](const MtApiEvent& ev) {
        TDCSFileLoadResult_Api r{};
        // Copied only when the payload is there and long enough for the whole record. Otherwise
        // the end is still counted, with an all-zero result: not successful and with empty names,
        // which the callers' checks would then report.
        if (ev.pData1 != nullptr && ev.dwLen1 >= sizeof r) std::memcpy(&r, ev.pData1, sizeof r);
        // Taken after the copy, so the lock covers just the shared list. The handler can run on a
        // different thread from the one waiting in WaitFor.
        std::lock_guard<std::mutex> g(mu_);
        ends_.push_back({ev.dwEventId, r});
        cv_.notify_all();
        return 1u;
      });
    }
  }
  // Both handlers are removed here, before the mutex, the condition variable and the list they use
  // are destroyed.
  ~TransferEnds() {
    dcs_.RemoveMsgHandler(kDcsEvUploadFile);
    dcs_.RemoveMsgHandler(kDcsEvDownloadFile);
  }
  struct End {
    uint32_t event;
    TDCSFileLoadResult_Api result;
  };
  // Returns as soon as n ends have come in, at once if they came before the call, or false after
  // 30 seconds. The condition is tested again after each wake-up, so a spurious one does no harm.
  // More than n may have arrived, which is why callers check the exact number afterwards.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> g(mu_);
    return cv_.wait_for(g, std::chrono::seconds(30), [&] { return ends_.size() >= n; });
  }
  // Hands out a copy made under the lock, so the caller can look through it while further ends may
  // still be added.
  std::vector<End> Ends() {
    std::lock_guard<std::mutex> g(mu_);
    return ends_;
  }

 private:
  // Kept as a reference for the destructor, so the adapter must outlive this object.
  CDcsCtrl& dcs_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<End> ends_;
};

// A web server on loopback (port chosen by the system) that answers one GET
// with a file's bytes and keeps the request line.
class OneFileServer {
 public:
  // Does all the socket work before the thread starts: once the constructor returns, the port is
  // known and a client can connect, even if Serve has not yet reached its first poll.
  explicit OneFileServer(std::string body) : body_(std::move(body)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Passed in as the room available and set by getsockname to the size it used.
    socklen_t len = sizeof a;
    // The steps run left to right and stop at the first that fails. sin_port is still 0 at the
    // bind, which lets the system choose a free port, and getsockname then reads the choice back
    // into a.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ADD_FAILURE() << "no loopback listener: " << std::strerror(errno);
      // The object stays usable for cleaning up: no thread has been started, so the destructor
      // skips the join, and it closes the socket if there is one.
      return;
    }
    port_ = ntohs(a.sin_port);
    // Started last, when the members it works with are set up. It is assigned here and not in the
    // initialiser list, because mu_ and requestLine_ are declared after thread_ and would not
    // exist yet.
    thread_ = std::thread([this] { Serve(); });
  }
  ~OneFileServer() {
    // The order matters: raise the flag, wait for the thread to leave its loop, then close the
    // socket. Closing first could leave the thread polling a descriptor that is gone, or one that
    // has been given out again.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  // The path must bring its own leading slash, as it is put straight after the port.
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string RequestLine() {
    std::lock_guard<std::mutex> g(mu_);
    return requestLine_;
  }

 private:
  void Serve() {
    // Connections are taken one after another on this thread, and the request line kept is that of
    // the latest one.
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // Waits at most 50 ms at a time, so that the stop flag is looked at again even if no client
      // ever comes. A timeout gives 0 and an error a negative number; both go back to the loop's
      // condition.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string in;
      char buf[2048];
      // A request may arrive in pieces, so it is read until the blank line that ends the headers.
      // A closed connection or an error ends the reading early.
      while (in.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
      }
      {
        std::lock_guard<std::mutex> g(mu_);
        // Everything up to the first line end. If there is none, find gives npos and the whole
        // text received is kept.
        requestLine_ = in.substr(0, in.find("\r\n"));
      }
      // The length is that of the body alone, counted in bytes, so the client knows when it has
      // the whole file. The body may hold any bytes, as it is joined on as a std::string.
      const std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                              std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
      size_t sent = 0;
      while (sent < out.size()) {
        // send may take less than it is offered, so the loop carries on from the part already
        // sent. MSG_NOSIGNAL turns a connection closed by the client into an error return; without
        // it, SIGPIPE would end the whole test program.
        const ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(c);
    }
  }

  const std::string body_;
  // Minus one marks that there is no socket, which the destructor checks before closing.
  int fd_ = -1;
  uint16_t port_ = 0;
  // Atomic because the destructor sets it on the test's thread while Serve reads it on its own.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::string requestLine_;
};

// Reads in binary, so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, which then fails the comparison with what was served.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Adds the whiteboard adapter and the shared refusal check to the common fixture. The tests for
// posting and for refusals run the same table, so a new row is covered by both.
class FwdDcsTest : public ctrltest::CtrlApiTest {
 protected:
  CDcsCtrl& Dcs() { return *MtEntityPtr()->GetDcsCtrl(); }
  // Every request and both transfers answer `result` and post nothing; the
  // transfers report no end either.
  void ExpectEveryRequestRefused(uint32_t result) {
    // Registered before the first call, so that an end reported while a transfer is being refused
    // would be noticed.
    TransferEnds ends(Dcs());
    Records r;
    std::vector<Req> all = Requests();
    // The rows are taken by non-const reference so they can be moved; the temporary list lives
    // until the loop is done.
    for (Req& t : Transfers()) all.push_back(std::move(t));
    // 46 posting rows and 2 transfers. The log test expects the same number of error lines, so the
    // two figures change together. A failed ASSERT leaves this helper, not the test that called
    // it.
    ASSERT_EQ(all.size(), 48u);
    ExpectEachAnswersAndPostsNothing(Dcs(), r, all, result);
    EXPECT_TRUE(ends.Ends().empty());
  }
};

TEST_F(FwdDcsTest, EveryRequestPostsFromSessionOneAndAnswersTheEntrysResult) {
  const std::vector<Req> reqs = Requests();
  // 20 requests before the board operations, 23 operations and 3 after them. The fixed figure
  // makes a row lost from the table show up as a failure.
  ASSERT_EQ(reqs.size(), 46u);
  Records r;
  for (const Req& q : reqs) {
    SCOPED_TRACE(q.what);
    EXPECT_EQ(q.call(Dcs(), r), 0u);
    EXPECT_TRUE(ExpectPosted(q.posts, q.bodies, q.bodyCount));
    // Each row must have used up its own message by now; one left over would otherwise be taken
    // for the next row's.
    ExpectNothingPosted();
  }
  EXPECT_STREQ(r.reg->achIp, "dcs.example") << "the caller's record as it was";
  // The count and not just a text is looked at again, since the points in use are worked out from
  // it when the record is sent.
  EXPECT_EQ(r.pencil->tPencil.dwCount, 2u);
}

// The entry's refusals come back as they are: a missing text or record.
TEST_F(FwdDcsTest, TheAPIsRefusalsComeBackAsTheyAre) {
  Records r;
  EXPECT_EQ(Dcs().DCSLoginSrvReq(nullptr), 1u);
  EXPECT_EQ(Dcs().DCSQuitConfReq(nullptr, 0), 1u);
  EXPECT_EQ(Dcs().DCSDelWhiteBoardReq(kConf, nullptr), 1u);
  // The header is valid here and the record missing; the next line has the header itself missing.
  // Either one alone is enough for a refusal.
  EXPECT_EQ(Dcs().DCSOperPencilOperInfoCmd(r.req.get(), nullptr), 1u);
  EXPECT_EQ(Dcs().DCSOper100ProportionScreenCmd(nullptr), 1u);
  EXPECT_EQ(Dcs().DCSRejectOperatorCmd(nullptr), 1u);
  ExpectNothingPosted();
}

// The download takes the address first and the file record second: the
// file at the record's path holds what the web server at the address
// served, and its end (8122, from the HTTP stack's task) names the record.
// The entry answers 1 although the transfer started.
TEST_F(FwdDcsTest, TheDownloadPassesTheAddressFirstAndAnswersOneBeforeItsEnd) {
  // The length 8 is given for the signature, whose line-end and control bytes would show up any
  // change made by a text-mode write. With the 5000 letters the file has 5008 bytes.
  const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(5000, 'w');
  OneFileServer web(bytes);
  zurtest::TempDir dir("fwd_dcs");
  const std::string path = dir.path() + "/board.png";
  Records r;
  Put(r.file->achFilenamepath, path.c_str());
  Put(r.file->achTabid, "tab-7");
  Put(r.file->achWbpicentityid, "pic-7");
  // Created before the request, as the end can come from another thread as soon as the transfer
  // has started. Being declared last, it is also destroyed first, and so takes its handlers away
  // while the server and the folder still exist.
  TransferEnds ends(Dcs());
  // A refused request answers 1 as well, so this value cannot show that the transfer began. The
  // end event, the request line and the file's content do that below.
  EXPECT_EQ(Dcs().DCSDownloadFileReq(web.Url("/dcs/pic-7.png").c_str(), r.file.get()), 1u);
  // An ASSERT because the lines below read the first end; after a timeout there would be none to
  // read.
  ASSERT_TRUE(ends.WaitFor(1));
  const auto got = ends.Ends();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].event, uint32_t{kDcsEvDownloadFile});
  EXPECT_EQ(got[0].result.bSuccess, 1);
  EXPECT_STREQ(got[0].result.achFilenamepath, path.c_str());
  // The record's own ids come back with the result, which lets a caller match an end to the
  // picture it asked for.
  EXPECT_STREQ(got[0].result.achTabid, "tab-7");
  EXPECT_STREQ(got[0].result.achWbpicentityid, "pic-7");
  // rfind with position 0 looks at the start of the text alone, so this asks for a request line
  // that begins with the method and path, whatever HTTP version follows.
  EXPECT_EQ(web.RequestLine().rfind("GET /dcs/pic-7.png", 0), 0u) << web.RequestLine();
  EXPECT_EQ(ReadFile(path), bytes);
  ExpectNothingPosted();
}

// The upload takes the address first too: an address that is not the
// data-conference server's (no login yet) is refused at once, 1, and its
// end (8121, failed) names the record's file.
TEST_F(FwdDcsTest, TheUploadPassesTheAddressFirstAndAnswersOne) {
  Records r;
  // The space in the name has to come back unchanged in the result. The test creates no such file,
  // as the request is turned down because of its address.
  Put(r.file->achFilenamepath, "/tmp/board picture.png");
  Put(r.file->achTabid, "tab-u");
  r.file->dwFileSize = 20000;
  TransferEnds ends(Dcs());
  EXPECT_EQ(Dcs().DCSUploadFileCmd("https://elsewhere.example/upload", r.file.get()), 1u);
  // The refusal is reported twice, as the answer 1 and as an end event. A caller that listens just
  // for the events therefore still learns that the upload is over.
  ASSERT_TRUE(ends.WaitFor(1));
  const auto got = ends.Ends();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].event, uint32_t{kDcsEvUploadFile});
  EXPECT_EQ(got[0].result.bSuccess, 0);
  EXPECT_STREQ(got[0].result.achFilenamepath, "/tmp/board picture.png");
  EXPECT_STREQ(got[0].result.achTabid, "tab-u");
  ExpectNothingPosted();
}

// The package keeps a destroyed session's set until it stops; started again
// without session 1, it has no set for it.
TEST_F(FwdDcsTest, WithoutSessionOneEveryRequestAnswersOneAndPostsNothing) {
  bus_.Call([] { return ZrtMt_DestroySession(1); });
  // Stopping drops the set kept for the destroyed session, and starting again makes none for it.
  // The order is what counts: if session 1 were destroyed last, its set would still be there.
  bus_.Call([] { return ZrtMt_DCSUninit(); });
  bus_.Call([] { return ZrtMt_DCSInit(); });
  ASSERT_TRUE(bus_.RunUntilIdle());
  // Shows that the package is running again, so that the refusals below come from the missing
  // session and not from a stopped package, which the next test covers.
  ASSERT_EQ(ZrtMt_DCSIsInited(), 1u);
  ASSERT_EQ(CheckDcsSession(1), 1u) << "no set for session 1";
  ClearPosted();
  ExpectEveryRequestRefused(1);
}

// The package's session check logs each refusal as an error line.
TEST_F(FwdDcsTest, WithThePackageStoppedEveryRequestAnswersOneAndPostsNothing) {
  ASSERT_TRUE(CallThenClearPosted([] { return ZrtMt_DCSUninit(); }));
  // Opened after the package has stopped, so that the log holds the refusals and not the messages
  // of the stopping itself.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "fwd_dcs_stopped_log.txt", {{"MDL_MTAPI_DCS", "mtapi_dcs"}},
                                 [this] { bus_.RunUntilIdle(); });
  ExpectEveryRequestRefused(1);
  // The capture is ended before its lines are read, so the count is taken from a finished log.
  log.Stop();
  std::istringstream errors(log.Errors());
  size_t count = 0;
  for (std::string line; std::getline(errors, line);) {
    // Blank lines are passed over, so that they neither count as refusals nor fail the search for
    // the text below.
    if (line.empty()) continue;
    ++count;
    EXPECT_NE(line.find("[CheckDcsSession] g_bIsDcsApiInited: 0"), std::string::npos) << line;
  }
  // One error line per row, 46 requests and 2 transfers: fewer would mean a request answered
  // without the session check, more that one was checked twice or logged some other error.
  EXPECT_EQ(count, 48u);
}

}  // namespace fwd_dcs_test
