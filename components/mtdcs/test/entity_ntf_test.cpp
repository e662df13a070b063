// Drawn entities from the server: "DCS_MT_DRAWENTITY_NTF" / "_RSP" read
// into their records and posted to the bus (seen by a peer subscribed to
// Ev_MT_DCS_Oper_Ntf and Ev_MT_DCS_Oper_Rsp).

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "dcsadp_entity.h"
#include "dcsadp_json.h"
#include "entity_records.h"
#include "mtbustest/bus_harness.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtutils/mtcrypto.h"
#include "structcommon.pb.h"
#include "structdcs.pb.h"

namespace entity_ntf_test {

using namespace std::chrono_literals;

constexpr uint32_t kNtf = 43;
constexpr uint32_t kRsp = 42;

// An entity text as the server sends it: zlib, then Base64.
std::string Pack(const std::string& text) {
  std::vector<Bytef> packed(compressBound(text.size()));
  uLongf length = packed.size();
  EXPECT_EQ(compress(packed.data(), &length, reinterpret_cast<const Bytef*>(text.data()), text.size()), Z_OK);
  std::string base64((length + 2) / 3 * 4, '\0');
  base64.resize(mtBase64Encode(packed.data(), static_cast<uint32_t>(length), base64.data()));
  return base64;
}

// The server's message around an encoded entity, every member filled.
Json::Value Message(const std::string& data, const char* msgtype = "DCS_MT_DRAWENTITY_NTF") {
  Json::Value root(Json::objectValue);
  root["msgtype"] = msgtype;
  root["msgid"] = 7;
  root["confE164"] = "0512110000001";
  root["whiteboard"]["wbindex"] = "tb";
  root["whiteboard"]["wbpageid"] = 4;
  root["entity"]["data"] = data;
  root["entity"]["msgsequence"] = 9;
  root["entity"]["fromE164"] = "0512110000002";
  return root;
}

mt::TDCSOperContent Content(uint32_t oper) {
  mt::TDCSOperContent content;
  content.set_oper(static_cast<mt::EmDcsOper>(oper));
  content.set_msgid(7);
  content.set_tabid("tb");
  content.set_wbpageid(4);
  content.set_confe164("0512110000001");
  content.set_msgsequence(9);
  content.set_frome164("0512110000002");
  return content;
}

mt::TDCSWbImageOperInfo ImageWithState(int32_t state) {
  mt::TDCSWbImageOperInfo info;
  info.set_tabid("tb");
  info.set_subpageid(0);
  mt::TDCSWbImage* image = info.mutable_image();
  image->mutable_entity()->set_entityid("");
  image->mutable_entity()->set_lock(false);
  image->mutable_boardpt()->set_posx(0);
  image->mutable_boardpt()->set_posy(0);
  image->set_width(0);
  image->set_height(0);
  image->set_networkstate(static_cast<mt::EmWbImageState>(state));
  image->set_filename("");
  image->set_bkimg(false);
  return info;
}

mt::TDCSWbDisPlayInfo Display(std::vector<std::string> values) {
  mt::TDCSWbDisPlayInfo info;
  info.set_tabid("tb");
  info.set_subpageid(1);
  for (std::string& v : values) info.add_matrixvalue(std::move(v));
  return info;
}

class EntityNtfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = bus_.Fake("mtservice");
    peer_.Subscribe({ev::Ev_MT_DCS_Oper_Ntf, ev::Ev_MT_DCS_Oper_Rsp});
    ASSERT_TRUE(bus_.RunUntilIdle());
  }

  mtbustest::BusHarness bus_;
  mtbustest::FakePeer peer_;
};

TEST_F(EntityNtfTest, EveryOperationsRecordComesBackAsItWasWritten) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/entity_ntf_round.log", {{"MDL_MTDCS", "MtDcs"}},
                                 [this] { bus_.RunUntilIdle(); });
  for (uint32_t oper = 0; oper <= 22; ++oper) {
    SCOPED_TRACE(oper);
    const auto record = entity_records::Sample(oper);
    std::string data;
    ASSERT_TRUE(DcsAdp::EncodeEntityData(entity_records::EntityOf(oper, record.get()), &data));
    OnDCSAdpDrawEntityResult(kNtf, Message(data));
    auto got = peer_.Await(ev::Ev_MT_DCS_Oper_Ntf, 5s);
    ASSERT_TRUE(got.Found());
    got.With(Content(oper));
    if (oper == 13) {
      got.WithBodyCount(1);
    } else if (oper == 11 || oper == 12) {
      mt::TString empty;  // the tab id of a rotation is not written
      empty.set_value("");
      got.With(empty).WithBodyCount(2);
    } else {
      got.With(*record).WithBodyCount(2);
    }
  }
  peer_.ExpectNothingElse();
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {"[OnDCSAdpDrawEntityResult]", "[OnDCSAdpDrawEntityResult] emOper = 22",
                           "[OnDCSAdpDrawEntityResult] emWbReginErase json: {\"erasecreategraphs\":",
                           "[OnReginErase] erasegraphs size:2 ", "[OnReginErase] erasecreategraphs size:1 ",
                           "[OnRectangleOperInfo] json_str = {\"oper\":2,\"rect\":",
                           "[OnRectangleOperInfo] BeginPt asInt: posx = 1, posy = 2",
                           "[OnRectangleOperInfo] Endpt asInt: posx = 3, posy = 4",
                           "[OnRectangleOperInfo] Beginpt String = {\"posx\":1,\"posy\":2}"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(EntityNtfTest, TheResponseAndTheNotificationCarryTheSameBodies) {
  const auto record = entity_records::Sample(3);
  std::string data;
  ASSERT_TRUE(DcsAdp::EncodeEntityData(entity_records::EntityOf(3, record.get()), &data));
  OnDCSAdpDrawEntityResult(kRsp, Message(data, "DCS_MT_DRAWENTITY_RSP"));
  OnDCSAdpDrawEntityResult(kNtf, Message(data));
  peer_.Await(ev::Ev_MT_DCS_Oper_Rsp, 5s).With(Content(3)).With(*record).WithBodyCount(2);
  peer_.Await(ev::Ev_MT_DCS_Oper_Ntf, 5s).With(Content(3)).With(*record).WithBodyCount(2);
  peer_.ExpectNothingElse();
}

// One received message and what the bus gets for it.
struct NtfRow {
  const char* what;
  std::function<Json::Value()> message;
  // Body 0 and body 1 expected; no content: nothing is posted.
  std::function<mt::TDCSOperContent()> content;
  std::function<std::unique_ptr<google::protobuf::Message>()> record;
  const char* error = "";  // the ERROR line the row provokes
};

template <class T>
std::function<std::unique_ptr<google::protobuf::Message>()> Record(T record) {
  return [record] { return std::make_unique<T>(record); };
}

std::function<Json::Value()> Entity(std::string text) {
  return [text] { return Message(Pack(text)); };
}

std::function<mt::TDCSOperContent()> ContentOf(uint32_t oper) {
  return [oper] { return Content(oper); };
}

mt::TDCSWbDelPicOperInfo DelPic(std::vector<std::string> ids) {
  mt::TDCSWbDelPicOperInfo info;
  info.set_tabid("tb");
  info.set_subpageid(1);
  for (std::string& id : ids) info.add_graphsid(std::move(id));
  return info;
}

const char* const kUncompressFailed = "MDL_MTDCS [OnDCSAdpDrawEntityResult]: uncompress failed, nRet = -3\n";
const char* const kUncompressBuffer = "MDL_MTDCS [OnDCSAdpDrawEntityResult]: uncompress failed, nRet = -5\n";

std::vector<NtfRow> Rows() {
  std::vector<NtfRow> rows;
  const std::string matrix12 = R"(["a","b","c","d","e","f","g","h","i","j","k","l"])";
  // A text of exactly `size` bytes: a clear-screen entity padded by its tab id.
  auto padded = [](size_t size) {
    const std::string head = R"({"oper":13,"tabid":")";
    return head + std::string(size - head.size() - 2, 'x') + "\"}";
  };

  rows.push_back({"confE164 missing gives the empty text",
                  [] {
                    Json::Value m = Message(Pack(R"({"oper":13})"));
                    m.removeMember("confE164");
                    return m;
                  },
                  [] {
                    mt::TDCSOperContent c = Content(13);
                    c.set_confe164("");
                    return c;
                  },
                  nullptr});
  rows.push_back({"confE164 a number gives the empty text",
                  [] {
                    Json::Value m = Message(Pack(R"({"oper":13})"));
                    m["confE164"] = Json::Int64(512110000001);
                    return m;
                  },
                  [] {
                    mt::TDCSOperContent c = Content(13);
                    c.set_confe164("");
                    return c;
                  },
                  nullptr});
  {
    mt::TString empty;
    empty.set_value("");
    rows.push_back({"a rotation without tabid posts an empty TString", Entity(R"({"oper":11})"), ContentOf(11),
                    Record(empty)});
    mt::TString tab;
    tab.set_value("tb");
    rows.push_back({"a rotation with tabid posts it", Entity(R"({"oper":12,"tabid":"tb"})"), ContentOf(12),
                    Record(tab)});
  }
  rows.push_back({"clear screen posts the content alone", Entity(R"({"oper":13})"), ContentOf(13), nullptr});
  rows.push_back({"networkstate 9 is stored as 4", Entity(R"({"image":{"networkstate":9},"oper":5,"tabid":"tb"})"),
                  ContentOf(5), Record(ImageWithState(4))});
  rows.push_back({"networkstate -1 is stored as 4", Entity(R"({"image":{"networkstate":-1},"oper":5,"tabid":"tb"})"),
                  ContentOf(5), Record(ImageWithState(4))});
  rows.push_back({"networkstate 6 stays", Entity(R"({"image":{"networkstate":6},"oper":5,"tabid":"tb"})"),
                  ContentOf(5), Record(ImageWithState(6))});
  rows.push_back({"delete picture: graphscount 3 with two ids gives three",
                  Entity(R"({"graphsarray":["d1","d2"],"graphscount":3,"oper":22,"subpageid":1,"tabpageid":"tb"})"),
                  ContentOf(22), Record(DelPic({"d1", "d2", ""}))});
  rows.push_back({"delete picture: graphscount 1 with two ids gives one",
                  Entity(R"({"graphsarray":["d1","d2"],"graphscount":1,"oper":22,"subpageid":1,"tabpageid":"tb"})"),
                  ContentOf(22), Record(DelPic({"d1"}))});
  rows.push_back({"delete picture: graphscount far beyond any message is cut and does not post",
                  Entity(R"({"graphsarray":["d1"],"graphscount":2147483647,"oper":22,"tabpageid":"tb"})"), nullptr,
                  nullptr});
  {
    mt::TDCSWbPitchPicOperInfo info;
    info.set_tabid("tb");
    info.set_subpageid(1);
    mt::TDCSWbGraphsInfo* g = info.add_graphsinfo();
    g->set_graphsid("g1");
    for (const char* v : {"a", "b", "c", "d", "e", "f", "g", "h", "i"}) g->add_matrixvalue(v);
    rows.push_back({"picture change: graphscount has no effect",
                    Entity(R"({"graphsarray":[{"graphsid":"g1","matrixvalue":)" + matrix12 +
                           R"(}],"graphscount":5,"oper":20,"subpageid":1,"tabpageid":"tb"})"),
                    ContentOf(20), Record(info)});
  }
  rows.push_back({"display with five matrix values posts nine",
                  Entity(R"({"matrixvalue":["1","2","3","4","5"],"oper":15,"subpageid":1,"tabpageid":"tb"})"),
                  ContentOf(15), Record(Display({"1", "2", "3", "4", "5", "", "", "", ""}))});
  rows.push_back({"display with twelve matrix values posts the first nine",
                  Entity(R"({"matrixvalue":)" + matrix12 + R"(,"oper":16,"subpageid":1,"tabpageid":"tb"})"),
                  ContentOf(16), Record(Display({"a", "b", "c", "d", "e", "f", "g", "h", "i"}))});
  {
    mt::TDCSWbReginEraseOperInfo info;
    info.set_tabid("tb");
    info.set_subpageid(0);
    info.set_graphsid("");
    info.set_eraseheight(0);
    info.set_erasewidth(0);
    mt::TDCSWbEraseCreateGraphs* g = info.add_create_graph_list();  // graph_type and entity_id unset
    g->set_is_finished(true);
    g->set_is_ostrel(false);
    g->set_line_width(0);
    g->set_line_rgb(0);
    g->set_canvas_width(0);
    g->set_canvas_height(0);
    rows.push_back({"region erase: an empty graphtype and entityid stay unset",
                    Entity(R"({"erasecreategraphs":[{"finished":true,"graphtype":"","pencil":{"entity":{"entityid":""}}}],)"
                           R"("oper":17,"tabpageid":"tb"})"),
                    ContentOf(17), Record(info)});
  }
  {
    // Unsigned members are read as signed 32-bit numbers: 2^31 and more
    // read as 0, as in the other readers.
    mt::TDCSWbTabPageIdInfo undo;
    undo.set_tabid("tb");
    undo.set_subpageid(0);
    rows.push_back({"subpageid 2147483648 reads as 0", Entity(R"({"oper":9,"subpageid":2147483648,"tabid":"tb"})"),
                    ContentOf(9), Record(undo)});
    mt::TDCSWbZoomInfo zoom;
    zoom.set_tabid("tb");
    zoom.set_zoom(0);
    rows.push_back({"zoom 4294967295 reads as 0", Entity(R"({"oper":8,"tabid":"tb","zoom":4294967295})"),
                    ContentOf(8), Record(zoom)});
    rows.push_back({"msgid, wbpageid and msgsequence of 2^31 and more read as 0",
                    [] {
                      Json::Value m = Message(Pack(R"({"oper":13})"));
                      m["msgid"] = Json::UInt(2147483648u);
                      m["whiteboard"]["wbpageid"] = Json::UInt(4294967295u);
                      m["entity"]["msgsequence"] = Json::UInt(3000000000u);
                      return m;
                    },
                    [] {
                      mt::TDCSOperContent c = Content(13);
                      c.set_msgid(0);
                      c.set_wbpageid(0);
                      c.set_msgsequence(0);
                      return c;
                    },
                    nullptr});
  }
  rows.push_back({"oper 23 posts nothing", Entity(R"({"oper":23,"tabid":"tb"})"), nullptr, nullptr});
  rows.push_back({"oper -1 posts nothing", Entity(R"({"oper":-1,"tabid":"tb"})"), nullptr, nullptr});
  {
    mt::TDCSWbZoomInfo zoom;
    zoom.set_tabid("tb");
    zoom.set_zoom(150);
    rows.push_back({"Base64 with line breaks and spaces decodes as without",
                    [] {
                      std::string data = Pack(R"({"oper":8,"tabid":"tb","zoom":150})");
                      std::string spread;
                      for (size_t i = 0; i < data.size(); ++i) spread += data.substr(i, 1) + (i % 5 == 4 ? "\r\n " : "");
                      return Message(spread);
                    },
                    ContentOf(8), Record(zoom)});
  }
  rows.push_back({"data that does not inflate posts nothing", [] { return Message("bm90IHpsaWIgZGF0YQ=="); },
                  nullptr, nullptr, kUncompressFailed});
  rows.push_back({"a message without entity data posts nothing",
                  [] {
                    Json::Value m = Message("");
                    m["entity"].removeMember("data");
                    return m;
                  },
                  nullptr, nullptr, kUncompressFailed});
  {
    rows.push_back({"an entity text of 98,304 bytes is read", Entity(padded(98304)), ContentOf(13), nullptr});
    rows.push_back({"an entity text of 98,305 bytes is refused", Entity(padded(98305)), nullptr, nullptr,
                    kUncompressBuffer});
  }
  rows.push_back({"an entity that is not JSON posts nothing", Entity("oper=0;tabid=tb"), nullptr, nullptr});
  rows.push_back({"an entity that is no object posts nothing", Entity(R"([0,"tb"])"), nullptr, nullptr});
  {
    // Members that do not convert read as their defaults; the rest is read.
    mt::TDCSWbLineOperInfo info;
    info.set_tabid("5");  // a number where a text is read: its decimal text
    info.set_subpageid(0);
    mt::TDCSWbLine* line = info.mutable_line();
    line->mutable_entity()->set_entityid("");
    line->mutable_entity()->set_lock(true);  // a number not 0
    line->mutable_beginpt()->set_posx(1);    // 1.9 truncated
    line->mutable_beginpt()->set_posy(0);    // a text
    line->mutable_endpt()->set_posx(0);      // beyond 32 bits
    line->mutable_endpt()->set_posy(-7);
    line->set_linewidth(0);  // an object
    line->set_rgb(0);        // negative
    rows.push_back({"members that do not convert read as their defaults",
                    Entity(R"({"line":{"beginpt":{"posx":1.9,"posy":"3"},"endpt":{"posx":4294967296,"posy":-7},)"
                           R"("entity":{"entityid":[],"lock":2},"linewidth":{},"rgb":-1},"oper":0,"subpageid":"x","tabid":5})"),
                    ContentOf(0), Record(info)});
  }
  {
    mt::TDCSWbPencilOperInfo info;
    info.set_tabid("tb");
    info.set_subpageid(0);
    info.set_finished(false);
    mt::TDCSWbPencil* pencil = info.mutable_pencil();
    pencil->mutable_entity()->set_entityid("");
    pencil->mutable_entity()->set_lock(false);
    pencil->set_linewidth(0);
    pencil->set_rgb(4294967295u);  // above 2^31: read unsigned
    rows.push_back({"a pencil whose list is an object has no points",
                    Entity(R"({"oper":3,"pencil":{"list":{"posx":1},"rgb":4294967295},"tabid":"tb"})"), ContentOf(3),
                    Record(info)});
  }
  return rows;
}

TEST_F(EntityNtfTest, EdgeCasesOfTheReceivedEntity) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/entity_ntf_edges.log", {{"MDL_MTDCS", "MtDcs"}},
                                 [this] { bus_.RunUntilIdle(); });
  std::string errors;
  for (const NtfRow& row : Rows()) {
    SCOPED_TRACE(row.what);
    OnDCSAdpDrawEntityResult(kNtf, row.message());
    errors += row.error;
    if (!row.content) {
      peer_.ExpectNone(ev::Ev_MT_DCS_Oper_Ntf);
      continue;
    }
    auto got = peer_.Await(ev::Ev_MT_DCS_Oper_Ntf, 5s);
    ASSERT_TRUE(got.Found());
    got.With(row.content());
    if (row.record) {
      got.With(*row.record()).WithBodyCount(2);
    } else {
      got.WithBodyCount(1);
    }
  }
  peer_.ExpectNothingElse();
  log.Stop();
  EXPECT_EQ(log.Errors(), errors);
  const std::string text = log.Text();
  EXPECT_NE(text.find("[OnDCSAdpDrawEntityResult] uncompress entity data failed"), std::string::npos);
  EXPECT_NE(text.find("[OnDCSAdpDrawEntityResult] parse entity json failed"), std::string::npos);
  EXPECT_NE(text.find("[OnDCSAdpDrawEntityResult] emOper = 23"), std::string::npos);
  EXPECT_NE(text.find("[OnDelPicOperInfo] graphscount 2147483647 cut to 32767"), std::string::npos);
}

// The server's texts in the log lines of the region erase and the
// rectangle: no control character of theirs starts a line of its own, and
// a long entity is cut.
TEST_F(EntityNtfTest, ServerTextsInLogLinesAreCutAndCannotForgeLines) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/entity_ntf_logtext.log", {{"MDL_MTDCS", "MtDcs"}},
                                 [this] { bus_.RunUntilIdle(); });
  // Raw control characters inside the texts (the reader takes them).
  const std::string forgedErase =
      "{\"graphsid\":\"g\n(dcsadp.cpp:1) FORGED erase\",\"oper\":17,\"tabpageid\":\"tb\"}";
  const std::string forgedRect =
      "{\"oper\":2,\"rect\":{\"entity\":{\"entityid\":\"r\r\n(dcsadp.cpp:2) FORGED rect\"}},\"tabid\":\"tb\"}";
  const std::string longErase = R"({"graphsid":")" + std::string(5000, 'g') + R"(","oper":17,"tabpageid":"tb"})";
  for (const std::string& text : {forgedErase, forgedRect, longErase}) {
    OnDCSAdpDrawEntityResult(kNtf, Message(Pack(text)));
    auto got = peer_.Await(ev::Ev_MT_DCS_Oper_Ntf, 5s);
    ASSERT_TRUE(got.Found());
  }
  peer_.ExpectNothingElse();
  log.Stop();
  const std::string text = log.Text();
  EXPECT_EQ(log.Errors(), "");
  EXPECT_NE(text.find("[OnDCSAdpDrawEntityResult] emWbReginErase json: {\"graphsid\":\"g"), std::string::npos) << text;
  EXPECT_NE(text.find("FORGED erase"), std::string::npos) << text;
  EXPECT_NE(text.find("FORGED rect"), std::string::npos) << text;
  EXPECT_EQ(text.find("\n(dcsadp.cpp:1) FORGED"), std::string::npos) << text;
  EXPECT_EQ(text.find("\n(dcsadp.cpp:2) FORGED"), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The long one: its first 2048 characters.
  const std::string head = "[OnDCSAdpDrawEntityResult] emWbReginErase json: {\"graphsid\":\"";
  const size_t at = text.find(head + "ggg");
  ASSERT_NE(at, std::string::npos) << text;
  const size_t begin = at + head.size() - std::string(R"({"graphsid":")").size();
  const size_t end = text.find('\n', begin);
  EXPECT_EQ(text.substr(begin, end - begin), R"({"graphsid":")" + std::string(2048 - 13, 'g'));
}

}  // namespace entity_ntf_test
