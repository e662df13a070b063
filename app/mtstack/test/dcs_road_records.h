#pragma once
// Test support for the whiteboard roads: the operation JSON the protocol
// writes, the elements of a board's element files and the cached elements
// the fake's web server holds for a board, and the client API's records of
// a login, a conference, a board, a drawn line and a file transfer.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "httpstack/httpstack.h"
#include "mtapi/mtapi_dcs.h"
#include "mtdcsentity/dcs_entity.h"
#include "mtdcstest/fake_dcs.h"
#include "mtstacktest/api_road.h"

namespace mtstacktest {

inline std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// The operation JSON of a line on board `tab`, as the protocol writes it.
inline Json::Value LineJson(const std::string& tab, const std::string& id, int x0, int y0, int x1, int y1) {
  Json::Value line(Json::objectValue);
  line["entity"]["entityid"] = id;
  line["entity"]["lock"] = false;
  line["beginpt"]["posx"] = x0;
  line["beginpt"]["posy"] = y0;
  line["endpt"]["posx"] = x1;
  line["endpt"]["posy"] = y1;
  line["linewidth"] = 5;
  line["rgb"] = Json::UInt(0xFF00AA11u);
  Json::Value out(Json::objectValue);
  out["oper"] = 0;
  out["tabid"] = tab;
  out["subpageid"] = 1;
  out["line"] = line;
  return out;
}

// One element of an element file: its sequence, its drawer and the
// compressed operation.
inline Json::Value Element(int sequence, const std::string& from, const Json::Value& oper) {
  Json::Value out(Json::objectValue);
  out["msgsequence"] = sequence;
  out["fromE164"] = from;
  out["data"] = mtdcsentity::CompressEntityData(Compact(oper));
  return out;
}

// While it lives, the process's HTTP stack trusts the run's test CA, with
// which the boards' web server of `dcs` speaks HTTPS.
class TrustDcsWebCa {
 public:
  explicit TrustDcsWebCa(mtdcstest::FakeDcs& dcs) { HttpStack_SetCaFile(dcs.CaFile().c_str()); }
  ~TrustDcsWebCa() { HttpStack_SetCaFile(nullptr); }
  TrustDcsWebCa(const TrustDcsWebCa&) = delete;
  TrustDcsWebCa& operator=(const TrustDcsWebCa&) = delete;
};

// A file on the fake's web server: its path and its body.
struct WebFile {
  std::string path;
  std::string body;
};

// Where a board's element files stand on the fake's web server.
inline std::string ElementFilesPath(const std::string& conf, const std::string& tab) {
  return std::string("/dcs/") + conf + "/" + tab + "/elements/";
}

// The board's cached elements as the fake's web server holds them, the
// index first: an index of two element files (the second listed first);
// the first file holds a line of `drawer` (sequence 11, page 0) and a
// pencil of the fake's guest (12, page 1), the second a rectangle of
// `drawer` (13, page 0).
inline std::vector<WebFile> CachedElementFiles(const std::string& conf, const std::string& tab,
                                               const std::string& drawer) {
  const std::string filesPath = ElementFilesPath(conf, tab);
  Json::Value index(Json::objectValue);
  index["wbindex"] = tab;
  index["filenum"] = 2;
  for (const int id : {2, 1}) {
    Json::Value file(Json::objectValue);
    file["id"] = id;
    file["source"] = filesPath + std::to_string(id) + ".json";
    index["filelist"].append(file);
  }

  Json::Value pencil(Json::objectValue);
  pencil["oper"] = 3;
  pencil["tabid"] = tab;
  pencil["subpageid"] = 1;
  pencil["finished"] = true;
  pencil["pencil"]["entity"]["entityid"] = "cached-pencil";
  pencil["pencil"]["entity"]["lock"] = false;
  pencil["pencil"]["linewidth"] = 2;
  pencil["pencil"]["rgb"] = Json::UInt(0xFF0000FFu);
  for (int i = 0; i < 3; ++i) {
    Json::Value pt(Json::objectValue);
    pt["posx"] = i * 10;
    pt["posy"] = i * 20;
    pencil["pencil"]["list"].append(pt);
  }
  Json::Value file1(Json::objectValue);
  file1["wbindex"] = tab;
  Json::Value page0(Json::objectValue);
  page0["elementlist"].append(Element(11, drawer, LineJson(tab, "cached-line", 1, 2, 3, 4)));
  Json::Value page1(Json::objectValue);
  page1["elementlist"].append(Element(12, mtdcstest::kFakeDcsGuestE164, pencil));
  file1["pagelist"].append(page0);
  file1["pagelist"].append(page1);

  Json::Value rect = LineJson(tab, "cached-rect", 50, 60, 70, 80);
  rect["oper"] = 2;
  rect["rect"] = rect["line"];
  rect.removeMember("line");
  Json::Value file2(Json::objectValue);
  file2["wbindex"] = tab;
  Json::Value page(Json::objectValue);
  page["elementlist"].append(Element(13, drawer, rect));
  file2["pagelist"].append(page);

  return {{std::string("/dcs/") + conf + "/" + tab + "/element", Compact(index)},
          {filesPath + "1.json", Compact(file1)},
          {filesPath + "2.json", Compact(file2)}};
}

// The login at the data-conference server on loopback at `port`.
inline TDCSRegInfo_Api DcsRegInfo(uint32_t port) {
  TDCSRegInfo_Api reg{};
  SetText(reg.achIp, "127.0.0.1");
  reg.dwPort = port;
  reg.emMttype = mt::emTypeLumalink;
  return reg;
}

// A managed conference of the fake's user (the record is large: on the heap).
inline std::unique_ptr<TDCSCreateConf_Api> DcsCreateConf(const std::string& conf, const std::string& name,
                                                         const std::string& admin) {
  auto create = std::make_unique<TDCSCreateConf_Api>();
  std::memset(create.get(), 0, sizeof *create);
  create->emConftype = mt::emConfTypeMCC;
  SetText(create->achConfe164, conf);
  SetText(create->achConfname, name);
  create->emConfmode = mt::emConfModeManage;
  SetText(create->achConfadmine164, admin);
  create->emAdminmttype = mt::emTypeLumalink;
  return create;
}

// A board of one page in conference `conf` (on the heap).
inline std::unique_ptr<TDCSNewWhiteBoard_Api> DcsNewBoard(const std::string& conf, const std::string& name,
                                                          const std::string& tab, const std::string& creator) {
  auto board = std::make_unique<TDCSNewWhiteBoard_Api>();
  std::memset(board.get(), 0, sizeof *board);
  SetText(board->achConfe164, conf);
  SetText(board->tBoardinfo.achWbname, name);
  board->tBoardinfo.emWbmode = 0;
  board->tBoardinfo.dwWbpagenum = 1;
  SetText(board->tBoardinfo.achTabid, tab);
  board->tBoardinfo.dwPageid = 1;
  SetText(board->tBoardinfo.achWbcreator, creator);
  return board;
}

// The head of an operation on page 1 of board `tab`.
inline TDCSOperReq_Api OperReq(const std::string& conf, const std::string& tab) {
  TDCSOperReq_Api req{};
  SetText(req.achConfe164, conf);
  SetText(req.achTabid, tab);
  req.dwWbpageid = 1;
  return req;
}

// A line the desktop draws on page 1 of board `tab`.
struct LinePoints {
  int x0;
  int y0;
  int x1;
  int y1;
};
inline TDCSWbLineOperInfo_Api DrawnLine(const std::string& tab, const std::string& id, LinePoints points,
                                        uint32_t width, uint32_t rgb) {
  TDCSWbLineOperInfo_Api line{};
  SetText(line.achTabid, tab);
  line.dwSubpageid = 1;
  SetText(line.tLine.tEntity.achEntityid, id);
  line.tLine.tEntity.bLock = 0;
  line.tLine.tBeginpt.iPosx = points.x0;
  line.tLine.tBeginpt.iPosy = points.y0;
  line.tLine.tEndpt.iPosx = points.x1;
  line.tLine.tEndpt.iPosy = points.y1;
  line.tLine.dwLinewidth = width;
  line.tLine.dwRgb = rgb;
  return line;
}

inline void ExpectSameLine(const TDCSWbLineOperInfo_Api& got, const TDCSWbLineOperInfo_Api& want) {
  EXPECT_EQ(Text(got.achTabid), Text(want.achTabid));
  EXPECT_EQ(got.dwSubpageid, want.dwSubpageid);
  EXPECT_EQ(Text(got.tLine.tEntity.achEntityid), Text(want.tLine.tEntity.achEntityid));
  EXPECT_EQ(got.tLine.tEntity.bLock, want.tLine.tEntity.bLock);
  EXPECT_EQ(got.tLine.tBeginpt.iPosx, want.tLine.tBeginpt.iPosx);
  EXPECT_EQ(got.tLine.tBeginpt.iPosy, want.tLine.tBeginpt.iPosy);
  EXPECT_EQ(got.tLine.tEndpt.iPosx, want.tLine.tEndpt.iPosx);
  EXPECT_EQ(got.tLine.tEndpt.iPosy, want.tLine.tEndpt.iPosy);
  EXPECT_EQ(got.tLine.dwLinewidth, want.tLine.dwLinewidth);
  EXPECT_EQ(got.tLine.dwRgb, want.tLine.dwRgb);
}

// The file transfer's record: path, the board's tab id, the element-cache
// flag and the size.
inline TDCSFileInfo_Api FileInfo(const std::string& path, const std::string& tab, int32_t elementCache,
                                 int32_t size) {
  TDCSFileInfo_Api info{};
  SetText(info.achFilenamepath, path);
  SetText(info.achTabid, tab);
  info.bElementcachefile = elementCache;
  info.dwFileSize = size;
  return info;
}

}  // namespace mtstacktest
