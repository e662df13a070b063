// The draw-entity writers' texts: the entity of every operation (written,
// compressed, Base64, decoded back), the request around it, and the size
// limit of one compressed entity.

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "dcsadp_entity.h"
#include "dcsadp_json.h"
#include "entity_records.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtutils/mtcrypto.h"
#include "structcommon.pb.h"
#include "structdcs.pb.h"

namespace entity_codec_test {

using entity_records::EntityOf;
using entity_records::Head;
using entity_records::RoundText;
using entity_records::Sample;

struct GoldenRow {
  uint32_t oper;
  const char* text;
};

// Typed from the entity format: members in byte order of their names, one
// line feed at the end.
const GoldenRow kGolden[] = {
    {0, R"({"line":{"beginpt":{"posx":1,"posy":2},"endpt":{"posx":3,"posy":4},"entity":{"entityid":"e0","lock":true},"linewidth":5,"rgb":6},"oper":0,"subpageid":1,"tabid":"tb"})"},
    {1, R"({"circle":{"beginpt":{"posx":1,"posy":2},"endpt":{"posx":3,"posy":4},"entity":{"entityid":"e1","lock":true},"linewidth":5,"rgb":6},"oper":1,"subpageid":1,"tabid":"tb"})"},
    {2, R"({"oper":2,"rect":{"beginpt":{"posx":1,"posy":2},"endpt":{"posx":3,"posy":4},"entity":{"entityid":"e2","lock":true},"linewidth":5,"rgb":6},"subpageid":1,"tabid":"tb"})"},
    {3, R"({"finished":true,"oper":3,"pencil":{"entity":{"entityid":"e3","lock":false},"linewidth":2,"list":[{"posx":1,"posy":2},{"posx":-3,"posy":4}],"rgb":4294967295},"subpageid":1,"tabid":"tb"})"},
    {4, R"({"colorpen":{"entity":{"entityid":"e4","lock":false},"linewidth":1,"list":[{"posx":9,"posy":-9}],"rgb":2164195328},"oper":4,"subpageid":1,"tabid":"tb"})"},
    {5, R"({"image":{"bkimg":true,"boardpt":{"posx":7,"posy":8},"entity":{"entityid":"e5","lock":true},"filename":"a.png","height":480,"networkstate":3,"width":640},"oper":5,"subpageid":1,"tabid":"tb"})"},
    {6, R"({"oper":6,"subpagecount":3,"tabid":"tb"})"},
    {7, R"({"beginpt":{"posx":1,"posy":1},"endpt":{"posx":2,"posy":2},"oper":7,"pexdora":true,"subpageid":1,"tabid":"tb"})"},
    {8, R"({"oper":8,"tabid":"tb","zoom":150})"},
    {9, R"({"oper":9,"subpageid":1,"tabid":"tb"})"},
    {10, R"({"oper":10,"subpageid":1,"tabid":"tb"})"},
    {11, R"({"oper":11})"},
    {12, R"({"oper":12})"},
    {13, R"({"oper":13})"},
    {14, R"({"oper":14,"point":{"posx":-10,"posy":20},"subpageid":1,"tabpageid":"tb"})"},
    {15, R"({"matrixvalue":["1","2","3","4","5","6","7","8","9"],"oper":15,"subpageid":1,"tabpageid":"tb"})"},
    {16, R"({"matrixvalue":["1","2","3","4","5","6","7","8","9"],"oper":16,"subpageid":1,"tabpageid":"tb"})"},
    {17, R"({"erasecreategraphs":[{"finished":true,"graphtype":"pencil","pencil":{"canvas_height":600,"canvas_width":800,"entity":{"entityid":"c1","fromKelto":true},"linewidth":2,"list":[{"posx":5,"posy":6}],"rgb":3}}],"erasegraphs":["x","y"],"eraseheight":20,"erasewidth":10,"graphsid":"g","oper":17,"pointarray":[{"posx":1,"posy":2}],"pointcount":1,"subpageid":1,"tabpageid":"tb"})"},
    {18, R"({"imgheight":50,"imgid":"i1","imgname":"p.jpg","imgwidth":100,"matrixvalue":["a","b","c","d","e","f","g","h","i"],"oper":18,"posx":3,"posy":4,"subpageid":1,"tabpageid":"tb"})"},
    {19, R"({"graphsarray":[{"graphsid":"g1","matrixvalue":["0","1","2","3","4","5","6","7","8"]},{"graphsid":"g2","matrixvalue":["A","B","C","D","E","F","G","H","I"]}],"graphscount":2,"oper":19,"subpageid":1,"tabpageid":"tb"})"},
    {20, R"({"graphsarray":[{"graphsid":"g1","matrixvalue":["0","1","2","3","4","5","6","7","8"]},{"graphsid":"g2","matrixvalue":["A","B","C","D","E","F","G","H","I"]}],"graphscount":2,"oper":20,"subpageid":1,"tabpageid":"tb"})"},
    {21, R"({"graphsarray":[{"graphsid":"g1","matrixvalue":["0","1","2","3","4","5","6","7","8"]},{"graphsid":"g2","matrixvalue":["A","B","C","D","E","F","G","H","I"]}],"graphscount":2,"oper":21,"subpageid":1,"tabpageid":"tb"})"},
    {22, R"({"graphsarray":["d1","d2"],"graphscount":2,"oper":22,"subpageid":1,"tabpageid":"tb"})"},
};

TEST(EntityCodecTest, EveryOperationsEntityTextIsItsGoldenText) {
  for (const GoldenRow& row : kGolden) {
    SCOPED_TRACE(row.oper);
    const auto record = Sample(row.oper);
    EXPECT_EQ(RoundText(EntityOf(row.oper, record.get())), std::string(row.text) + "\n");
  }
}

TEST(EntityCodecTest, LineMembersAreInByteOrderUnsignedColourSignedPointsAndTheLineFeedIsCompressed) {
  mt::TDCSWbLineOperInfo info;
  info.set_tabid("tab-1");
  info.set_subpageid(2);
  mt::TDCSWbLine* line = info.mutable_line();
  line->mutable_entity()->set_entityid("8a1c3f52-0d4e-4b7a-9c61-2f0e5d9a7b13");
  line->mutable_beginpt()->set_posx(-5);
  line->mutable_beginpt()->set_posy(7);
  line->mutable_endpt()->set_posx(100);
  line->mutable_endpt()->set_posy(-200);
  line->set_linewidth(3);
  line->set_rgb(0xFF336699u);  // alpha 255: the top bit set
  std::string base64;
  ASSERT_TRUE(DcsAdp::EncodeEntityData(DcsAdp::MakeWbEntity(info), &base64));

  // The compressed bytes are a zlib stream of the text, line feed included.
  std::vector<uint8_t> packed(base64.size());
  packed.resize(mtBase64Decode(base64.data(), static_cast<uint32_t>(base64.size()), packed.data()));
  std::string plain(4096, '\0');
  uLongf plainLength = plain.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainLength, packed.data(), packed.size()), Z_OK);
  plain.resize(plainLength);
  EXPECT_EQ(plain,
            R"({"line":{"beginpt":{"posx":-5,"posy":7},"endpt":{"posx":100,"posy":-200},)"
            R"("entity":{"entityid":"8a1c3f52-0d4e-4b7a-9c61-2f0e5d9a7b13","lock":false},"linewidth":3,)"
            R"("rgb":4281558681},"oper":0,"subpageid":2,"tabid":"tab-1"})"
            "\n");
  std::string text;
  ASSERT_TRUE(UncompressEntityData(base64, &text));
  EXPECT_EQ(text, plain);
}

struct EdgeRow {
  const char* what;
  Json::Value entity;
  const char* text;
};

mt::TDCSWbDisPlayInfo DisplayWith(int count) {
  mt::TDCSWbDisPlayInfo info;
  for (int i = 0; i < count; ++i) info.add_matrixvalue(std::string(1, static_cast<char>('a' + i)));
  return info;
}

TEST(EntityCodecTest, EmptyListsFewMatrixValuesAndDefaults) {
  mt::TDCSWbReginEraseOperInfo graphWithoutPoints;
  graphWithoutPoints.add_create_graph_list();
  mt::TDCSWbPitchPicOperInfo shortMatrix;
  shortMatrix.add_graphsinfo()->add_matrixvalue("m");
  mt::TDCSWbTabPageIdInfo highPage;
  highPage.set_tabid("tb");
  highPage.set_subpageid(4000000000u);
  const std::vector<EdgeRow> rows = {
      {"absent fields are their defaults", DcsAdp::MakeWbEntity(mt::TDCSWbLineOperInfo()),
       R"({"line":{"beginpt":{"posx":0,"posy":0},"endpt":{"posx":0,"posy":0},"entity":{"entityid":"","lock":false},"linewidth":0,"rgb":0},"oper":0,"subpageid":0,"tabid":""})"},
      {"a pencil without points has an empty list", DcsAdp::MakeWbEntity(mt::TDCSWbPencilOperInfo()),
       R"({"finished":false,"oper":3,"pencil":{"entity":{"entityid":"","lock":false},"linewidth":0,"list":[],"rgb":0},"subpageid":0,"tabid":""})"},
      {"a colour pen without points has an empty list", DcsAdp::MakeWbEntity(mt::TDCSWbColorPenOperInfo()),
       R"({"colorpen":{"entity":{"entityid":"","lock":false},"linewidth":0,"list":[],"rgb":0},"oper":4,"subpageid":0,"tabid":""})"},
      {"an empty region erase: null lists, no created graphs", DcsAdp::MakeWbEntity(mt::TDCSWbReginEraseOperInfo()),
       R"({"erasegraphs":null,"eraseheight":0,"erasewidth":0,"graphsid":"","oper":17,"pointarray":null,"pointcount":0,"subpageid":0,"tabpageid":""})"},
      {"a created graph without points: its list is null", DcsAdp::MakeWbEntity(graphWithoutPoints),
       R"({"erasecreategraphs":[{"finished":false,"graphtype":"","pencil":{"canvas_height":0,"canvas_width":0,"entity":{"entityid":"","fromKelto":false},"linewidth":0,"list":null,"rgb":0}}],"erasegraphs":null,"eraseheight":0,"erasewidth":0,"graphsid":"","oper":17,"pointarray":null,"pointcount":0,"subpageid":0,"tabpageid":""})"},
      {"two matrix values: seven empty texts follow", DcsAdp::MakeWbEntity(16, DisplayWith(2)),
       R"({"matrixvalue":["a","b","","","","","","",""],"oper":16,"subpageid":0,"tabpageid":""})"},
      {"twelve matrix values: the first nine", DcsAdp::MakeWbEntity(15, DisplayWith(12)),
       R"({"matrixvalue":["a","b","c","d","e","f","g","h","i"],"oper":15,"subpageid":0,"tabpageid":""})"},
      {"insert picture without matrix values: nine empty texts", DcsAdp::MakeWbEntity(mt::TDCSWbInsertPicOperInfo()),
       R"({"imgheight":0,"imgid":"","imgname":"","imgwidth":0,"matrixvalue":["","","","","","","","",""],"oper":18,"posx":0,"posy":0,"subpageid":0,"tabpageid":""})"},
      {"a picture change of one graph with one matrix value", DcsAdp::MakeWbEntity(20, shortMatrix),
       R"({"graphsarray":[{"graphsid":"","matrixvalue":["m","","","","","","","",""]}],"graphscount":1,"oper":20,"subpageid":0,"tabpageid":""})"},
      {"a picture change without graphs: null", DcsAdp::MakeWbEntity(21, mt::TDCSWbPitchPicOperInfo()),
       R"({"graphsarray":null,"graphscount":0,"oper":21,"subpageid":0,"tabpageid":""})"},
      {"a picture delete without ids: null", DcsAdp::MakeWbEntity(mt::TDCSWbDelPicOperInfo()),
       R"({"graphsarray":null,"graphscount":0,"oper":22,"subpageid":0,"tabpageid":""})"},
      {"a sub-page above 2^31 stays positive", DcsAdp::MakeWbEntity(10, highPage),
       R"({"oper":10,"subpageid":4000000000,"tabid":"tb"})"},
      {"a rotation is oper alone", DcsAdp::MakeWbEntity(11), R"({"oper":11})"},
  };
  for (const EdgeRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(RoundText(row.entity), std::string(row.text) + "\n");
  }
}

TEST(EntityCodecTest, TheRequestHasItsFourMembersAndOneLineFeed) {
  mt::TDCSWbPencilOperInfo pencil;
  pencil.set_tabid("tb");
  for (int i = 0; i < 200; ++i) {
    mt::TDCSWbPoint* p = pencil.mutable_pencil()->add_list();
    p->set_posx(i * 7 % 1920);
    p->set_posy(i * 13 % 1080);
  }
  mt::TDCSOperReq head = Head(3);
  head.set_wbpageid(3000000000u);
  Json::Value request(Json::objectValue);
  DcsAdp::SetDrawEntityHead(head, &request);
  std::string text;
  ASSERT_TRUE(DcsAdp::BuildDrawEntityRequest(DcsAdp::MakeWbEntity(pencil), &request, &text));

  Json::Value parsed;
  ASSERT_TRUE(DcsJsonParse(text.data(), text.size(), &parsed));
  EXPECT_EQ(parsed.getMemberNames(), (std::vector<std::string>{"confE164", "entity", "msgtype", "whiteboard"}));
  const std::string data = parsed["entity"]["data"].asString();
  EXPECT_GT(data.size(), 76u);  // longer than a Base64 line
  EXPECT_EQ(data.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(data.size() % 4, 0u);
  EXPECT_EQ(data.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  EXPECT_EQ(text, R"({"confE164":"0512110000001","entity":{"data":")" + data +
                      R"("},"msgtype":"MT_DCS_DRAWENTITY_REQ","whiteboard":{"wbindex":"tb","wbpageid":3000000000}})"
                      "\n");
  std::string entity;
  ASSERT_TRUE(UncompressEntityData(data, &entity));
  EXPECT_EQ(entity, DcsJsonWrite(DcsAdp::MakeWbEntity(pencil)));
}

// Compressed size of an add-sub-page entity whose tab id is the first
// `length` characters of `noise` (printable, so it stays one byte each).
size_t PackedSize(const std::string& noise, size_t length) {
  mt::TDCSWbAddSubPageInfo info;
  info.set_tabid(noise.substr(0, length));
  const std::string text = DcsJsonWrite(DcsAdp::MakeWbEntity(info));
  std::vector<Bytef> out(compressBound(text.size()));
  uLongf outLength = out.size();
  compress(out.data(), &outLength, reinterpret_cast<const Bytef*>(text.data()), text.size());
  return outLength;
}

// The shortest tab id of `noise` whose entity compresses to exactly `size`.
size_t LengthPackingTo(const std::string& noise, size_t size) {
  size_t low = 0;
  size_t high = noise.size();
  while (low < high) {  // the first length that packs to `size` or more
    const size_t mid = (low + high) / 2;
    if (PackedSize(noise, mid) < size) low = mid + 1; else high = mid;
  }
  for (size_t length = low > 64 ? low - 64 : 0; length < low + 256 && length <= noise.size(); ++length) {
    if (PackedSize(noise, length) == size) return length;
  }
  return 0;
}

TEST(EntityCodecTest, AnEntityOf18432CompressedBytesIsSentOneByteMoreIsRefused) {
  std::mt19937 random(5021);
  std::string noise(26000, ' ');
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.:;,!#$%&()*+/<=>?@[]^{|}~";
  for (char& c : noise) c = alphabet[random() % alphabet.size()];
  const size_t most = LengthPackingTo(noise, kDcsEntityMaxCompressed);
  const size_t over = LengthPackingTo(noise, kDcsEntityMaxCompressed + 1);
  ASSERT_NE(most, 0u);
  ASSERT_NE(over, 0u);

  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/entity_codec_limit.log", {{"MDL_MTDCS", "MtDcs"}});
  mt::TDCSWbAddSubPageInfo fits;
  fits.set_tabid(noise.substr(0, most));
  Json::Value request(Json::objectValue);
  DcsAdp::SetDrawEntityHead(Head(6), &request);
  std::string text;
  ASSERT_TRUE(DcsAdp::BuildDrawEntityRequest(DcsAdp::MakeWbEntity(fits), &request, &text));
  EXPECT_EQ(request["entity"]["data"].asString().size(), 24576u);  // the most one request carries
  std::string back;
  ASSERT_TRUE(UncompressEntityData(request["entity"]["data"].asString(), &back));
  EXPECT_EQ(back, DcsJsonWrite(DcsAdp::MakeWbEntity(fits)));
  EXPECT_EQ(log.Errors(), "");

  mt::TDCSWbAddSubPageInfo tooLarge;
  tooLarge.set_tabid(noise.substr(0, over));
  Json::Value refused(Json::objectValue);
  DcsAdp::SetDrawEntityHead(Head(6), &refused);
  EXPECT_FALSE(DcsAdp::BuildDrawEntityRequest(DcsAdp::MakeWbEntity(tooLarge), &refused, &text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(refused.isMember("entity"));
  // The writer does not send it: its result is the refusal, not a send code.
  EXPECT_EQ(DcsAdp::OnWbOper(Head(6), tooLarge), kDcsEntityNotEncoded);
  log.Stop();
  const std::string line =
      "MDL_MTDCS [DcsAdp::OnWbOper]: compressed entity of 18433 bytes is over 18432 bytes, oper = 6: not sent\n";
  EXPECT_EQ(log.Errors(), line + line);
}

}  // namespace entity_codec_test
