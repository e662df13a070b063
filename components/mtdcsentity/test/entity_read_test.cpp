// The entity chain and the readers: every operation's text encoded, decoded
// and read into its record; the decoder's limits; the read rules of the two
// sides (the bus and the board's element replay); members of the wrong kind.

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>
#include <json/value.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "mtdcsentity/dcs_entity.h"
#include "mtdcsentity/dcs_entity_records.h"
#include "mtutils/mtcrypto.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"

namespace entity_read_test {

using mtdcsentity::EntityReadRules;
using mtdcsentity::EntityRecord;

// The replay's rules: ten matrix values, only the delete ids present.
constexpr EntityReadRules kReplayRules{.matrixSlots = 10, .delIdsPresentOnly = true, .maxDelIds = 3001};

struct OperRow {
  int32_t oper;
  const char* type;      // the record's type; "" for none
  const char* entity;    // the entity text
  const char* expected;  // the record in text format
};

// Every operation with every member it carries.
const OperRow kOpers[] = {
    {0, "mt.TDCSWbLineOperInfo",
     R"({"line":{"beginpt":{"posx":1,"posy":2},"endpt":{"posx":3,"posy":-4},"entity":{"entityid":"e0","lock":true},"linewidth":5,"rgb":4294967295},"oper":0,"subpageid":7,"tabid":"tb"})",
     R"(tabid: "tb" subpageid: 7 line { entity { entityid: "e0" lock: true } beginpt { posx: 1 posy: 2 }
        endpt { posx: 3 posy: -4 } linewidth: 5 rgb: 4294967295 })"},
    {1, "mt.TDCSWbCircleOperInfo",
     R"({"circle":{"beginpt":{"posx":1,"posy":2},"endpt":{"posx":3,"posy":4},"entity":{"entityid":"e1","lock":false},"linewidth":2,"rgb":6},"oper":1,"subpageid":1,"tabid":"tc"})",
     R"(tabid: "tc" subpageid: 1 circle { entity { entityid: "e1" } beginpt { posx: 1 posy: 2 }
        endpt { posx: 3 posy: 4 } linewidth: 2 rgb: 6 })"},
    {2, "mt.TDCSWbRectangleOperInfo",
     R"({"oper":2,"rect":{"beginpt":{"posx":10,"posy":20},"endpt":{"posx":30,"posy":40},"entity":{"entityid":"e2","lock":true},"linewidth":3,"rgb":16711680},"subpageid":2,"tabid":"tr"})",
     R"(tabid: "tr" subpageid: 2 rectangle { entity { entityid: "e2" lock: true } beginpt { posx: 10 posy: 20 }
        endpt { posx: 30 posy: 40 } linewidth: 3 rgb: 16711680 })"},
    {3, "mt.TDCSWbPencilOperInfo",
     R"({"finished":true,"oper":3,"pencil":{"entity":{"entityid":"e3","lock":false},"linewidth":2,"list":[{"posx":1,"posy":2},{"posx":-3,"posy":4}],"rgb":2164195328},"subpageid":1,"tabid":"tb"})",
     R"(tabid: "tb" subpageid: 1 finished: true pencil { entity { entityid: "e3" }
        list { posx: 1 posy: 2 } list { posx: -3 posy: 4 } linewidth: 2 rgb: 2164195328 })"},
    {4, "mt.TDCSWbColorPenOperInfo",
     R"({"colorpen":{"entity":{"entityid":"e4","lock":true},"linewidth":1,"list":[{"posx":9,"posy":-9}],"rgb":255},"oper":4,"subpageid":3,"tabid":"tb"})",
     R"(tabid: "tb" subpageid: 3 coloepen { entity { entityid: "e4" lock: true } list { posx: 9 posy: -9 }
        linewidth: 1 rgb: 255 })"},
    {5, "mt.TDCSWbImageOperInfo",
     R"({"image":{"bkimg":true,"boardpt":{"posx":7,"posy":8},"entity":{"entityid":"e5","lock":true},"filename":"a.png","height":480,"networkstate":3,"width":640},"oper":5,"subpageid":1,"tabid":"tb"})",
     R"(tabid: "tb" subpageid: 1 image { entity { entityid: "e5" lock: true } boardpt { posx: 7 posy: 8 }
        width: 640 height: 480 networkstate: emImageStateDownLoadOk filename: "a.png" bkimg: true })"},
    {6, "mt.TDCSWbAddSubPageInfo", R"({"oper":6,"subpagecount":3,"tabid":"tb"})",
     R"(tabid: "tb" subpagecount: 3)"},
    {7, "mt.TDCSWbEraseOperInfo",
     R"({"beginpt":{"posx":1,"posy":1},"endpt":{"posx":2,"posy":2},"oper":7,"pexdora":true,"subpageid":4,"tabid":"tb"})",
     R"(tabid: "tb" subpageid: 4 beginpt { posx: 1 posy: 1 } endpt { posx: 2 posy: 2 } pexdora: true)"},
    {8, "mt.TDCSWbZoomInfo", R"({"oper":8,"tabid":"tb","zoom":150})", R"(tabid: "tb" zoom: 150)"},
    {9, "mt.TDCSWbTabPageIdInfo", R"({"oper":9,"subpageid":1,"tabid":"tu"})", R"(tabid: "tu" subpageid: 1)"},
    {10, "mt.TDCSWbTabPageIdInfo", R"({"oper":10,"subpageid":2,"tabid":"tv"})", R"(tabid: "tv" subpageid: 2)"},
    {11, "mt.TString", R"({"oper":11,"tabid":"left"})", R"(value: "left")"},
    {12, "mt.TString", R"({"oper":12})", R"(value: "")"},
    {13, "", R"({"oper":13})", ""},
    {14, "mt.TDCSScrollScreenInfo", R"({"oper":14,"point":{"posx":-10,"posy":20},"subpageid":1,"tabpageid":"tb"})",
     R"(tabid: "tb" subpageid: 1 point { posx: -10 posy: 20 })"},
    {15, "mt.TDCSWbDisPlayInfo",
     R"({"matrixvalue":["1","2","3","4","5","6","7","8","9"],"oper":15,"subpageid":1,"tabpageid":"tb"})",
     R"(tabid: "tb" subpageid: 1 matrixvalue: ["1","2","3","4","5","6","7","8","9"])"},
    {16, "mt.TDCSWbDisPlayInfo", R"({"matrixvalue":["1.5","2"],"oper":16,"subpageid":0,"tabpageid":"tb"})",
     R"(tabid: "tb" matrixvalue: ["1.5","2","","","","","","",""])"},
    {17, "mt.TDCSWbReginEraseOperInfo",
     R"({"erasecreategraphs":[{"finished":true,"graphtype":"pencil","pencil":{"canvas_height":600,"canvas_width":800,"entity":{"entityid":"c1","fromKelto":true},"linewidth":2,"list":[{"posx":5,"posy":6}],"rgb":3}},{"finished":false,"graphtype":"","pencil":{"entity":{"entityid":""}}}],"erasegraphs":["x","y"],"eraseheight":20,"erasewidth":10,"graphsid":"g","oper":17,"pointarray":[{"posx":1,"posy":2}],"pointcount":1,"subpageid":1,"tabpageid":"tb"})",
     R"(tabid: "tb" subpageid: 1 graphsid: "g" erasewidth: 10 eraseheight: 20 point { posx: 1 posy: 2 }
        erase_graphs_id: ["x","y"]
        create_graph_list { is_finished: true is_ostrel: true graph_type: "pencil" entity_id: "c1"
                            point { posx: 5 posy: 6 } line_width: 2 line_rgb: 3 canvas_width: 800 canvas_height: 600 }
        create_graph_list { })"},
    {18, "mt.TDCSWbInsertPicOperInfo",
     R"({"imgheight":50,"imgid":"i1","imgname":"p.jpg","imgwidth":100,"matrixvalue":["a","b","c","d","e","f","g","h","i"],"oper":18,"posx":3,"posy":4,"subpageid":1,"tabpageid":"tb"})",
     R"(tabid: "tb" subpageid: 1 imgid: "i1" imgwidth: 100 imgheight: 50 point { posx: 3 posy: 4 } picname: "p.jpg"
        matrixvalue: ["a","b","c","d","e","f","g","h","i"])"},
    {19, "mt.TDCSWbPitchPicOperInfo",
     R"({"graphsarray":[{"graphsid":"g1","matrixvalue":["0","1","2","3","4","5","6","7","8"]},{"graphsid":"g2"}],"graphscount":5,"oper":19,"subpageid":1,"tabpageid":"tb"})",
     R"(tabid: "tb" subpageid: 1 graphsinfo { graphsid: "g1" matrixvalue: ["0","1","2","3","4","5","6","7","8"] }
        graphsinfo { graphsid: "g2" matrixvalue: ["","","","","","","","",""] })"},
    {20, "mt.TDCSWbPitchPicOperInfo", R"({"graphsarray":[{"graphsid":"r"}],"graphscount":1,"oper":20,"tabpageid":"tb"})",
     R"(tabid: "tb" graphsinfo { graphsid: "r" matrixvalue: ["","","","","","","","",""] })"},
    {21, "mt.TDCSWbPitchPicOperInfo", R"({"graphsarray":null,"graphscount":0,"oper":21,"tabpageid":"tb"})",
     R"(tabid: "tb")"},
    {22, "mt.TDCSWbDelPicOperInfo", R"({"graphsarray":["d1","d2"],"graphscount":2,"oper":22,"subpageid":1,"tabpageid":"tb"})",
     R"(tabid: "tb" subpageid: 1 graphsid: ["d1","d2"])"},
};

// The bus rules are the defaults.
void ExpectRecord(const OperRow& row, const EntityRecord& got) {
  EXPECT_EQ(got.oper, row.oper);
  if (row.type[0] == '\0') {
    EXPECT_EQ(got.record, nullptr);
    return;
  }
  ASSERT_NE(got.record, nullptr);
  ASSERT_EQ(got.record->GetTypeName(), row.type);
  std::unique_ptr<google::protobuf::Message> expected(got.record->New());
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(row.expected, expected.get())) << row.expected;
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equivalent(*got.record, *expected))
      << "got:\n" << got.record->DebugString() << "expected:\n" << expected->DebugString();
}

class EntityOperTest : public ::testing::TestWithParam<OperRow> {};

TEST_P(EntityOperTest, EncodedEntityDecodesAndReadsIntoItsRecord) {
  const OperRow& row = GetParam();
  const std::string text = std::string(row.entity) + "\n";
  const std::string base64 = mtdcsentity::CompressEntityData(text);
  ASSERT_FALSE(base64.empty());
  std::string back;
  ASSERT_EQ(mtdcsentity::UncompressEntityData(base64, &back), Z_OK);
  EXPECT_EQ(back, text);
  Json::Value entity;
  ASSERT_TRUE(mtdcsentity::ParseEntityJson(back, &entity));
  EntityRecord got;
  EXPECT_TRUE(mtdcsentity::ReadEntityRecord(entity, EntityReadRules{}, &got));
  ExpectRecord(row, got);
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, EntityOperTest, ::testing::ValuesIn(kOpers),
                         [](const ::testing::TestParamInfo<OperRow>& info) {
                           return "Oper" + std::to_string(info.param.oper);
                         });

TEST(EntityReadTest, ARecordOutsideTheOperationsOrNotAnObjectIsNotRead) {
  struct Row {
    const char* text;
    int32_t oper;
  };
  const Row rows[] = {{R"({"oper":23,"tabid":"t"})", 23}, {R"({"oper":-1})", -1},
                      {R"({"oper":2147483647})", 2147483647}, {R"([{"oper":0}])", -1},
                      {R"("text")", -1}, {"null", -1}};
  for (const Row& row : rows) {
    Json::Value entity;
    ASSERT_TRUE(mtdcsentity::ParseEntityJson(row.text, &entity)) << row.text;
    EntityRecord got;
    got.record = std::make_unique<mt::TString>();  // left from an earlier read
    EXPECT_FALSE(mtdcsentity::ReadEntityRecord(entity, EntityReadRules{}, &got)) << row.text;
    EXPECT_EQ(got.oper, row.oper) << row.text;
    EXPECT_EQ(got.record, nullptr) << row.text;
  }
}

// Members of another kind read as their defaults; what jsoncpp converts
// (a number as text, a whole double, a number as flag) is converted.
TEST(EntityReadTest, MembersOfTheWrongKindReadAsDefaults) {
  const OperRow rows[] = {
      {0, "mt.TDCSWbLineOperInfo",
       R"({"oper":0,"tabid":17,"subpageid":"3","line":{"entity":[],"beginpt":{"posx":1.9,"posy":"2"},"endpt":7,"linewidth":4294967295,"rgb":-1}})",
       R"(tabid: "17" line { entity {} beginpt { posx: 1 } endpt {} })"},
      {3, "mt.TDCSWbPencilOperInfo",
       R"({"oper":3,"tabid":null,"finished":2,"pencil":{"entity":{"entityid":{"x":1},"lock":1},"list":{"posx":1},"rgb":3.5e9}})",
       R"(finished: true pencil { entity { lock: true } rgb: 3500000000 })"},
      {5, "mt.TDCSWbImageOperInfo", R"({"oper":5,"image":{"networkstate":7,"filename":true}})",
       R"(image { networkstate: emImageStateInit filename: "true" })"},
      {5, "mt.TDCSWbImageOperInfo", R"({"oper":5,"image":{"networkstate":-1,"bkimg":"yes"}})",
       R"(image { networkstate: emImageStateInit })"},
      {17, "mt.TDCSWbReginEraseOperInfo",
       R"({"oper":17,"tabpageid":"p","pointarray":{"posx":1},"erasegraphs":[1,{"a":2},"z"],"erasecreategraphs":{"finished":true}})",
       R"(tabid: "p" erase_graphs_id: ["1","","z"])"},
      {22, "mt.TDCSWbDelPicOperInfo", R"({"oper":22,"graphscount":"2","graphsarray":["a","b"]})", R"()"},
  };
  for (const OperRow& row : rows) {
    SCOPED_TRACE(row.entity);
    Json::Value entity;
    ASSERT_TRUE(mtdcsentity::ParseEntityJson(row.entity, &entity));
    EntityRecord got;
    EXPECT_TRUE(mtdcsentity::ReadEntityRecord(entity, EntityReadRules{}, &got));
    ExpectRecord(row, got);
  }
}

// ---------------------------------------------------------------- rules

std::vector<std::string> Matrix(const google::protobuf::RepeatedPtrField<std::string>& values) {
  return {values.begin(), values.end()};
}

TEST(EntityRulesTest, MatrixValuesAreNineOnTheBusAndTenOnReplay) {
  struct Row {
    const char* values;
    std::vector<std::string> bus;
    std::vector<std::string> replay;
  };
  const Row rows[] = {
      {R"(["0","1","2","3","4","5","6","7","8","9","10","11"])",
       {"0", "1", "2", "3", "4", "5", "6", "7", "8"},
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {R"(["a","b","c"])", {"a", "b", "c", "", "", "", "", "", ""}, {"a", "b", "c", "", "", "", "", "", "", ""}},
      {"null", std::vector<std::string>(9), std::vector<std::string>(10)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.values);
    const std::string display = std::string(R"({"oper":15,"matrixvalue":)") + row.values + "}";
    const std::string insert = std::string(R"({"oper":18,"matrixvalue":)") + row.values + "}";
    const std::string pitch = std::string(R"({"oper":19,"graphsarray":[{"matrixvalue":)") + row.values + "}]}";
    for (const auto& [rules, want] : {std::pair{EntityReadRules{}, row.bus}, std::pair{kReplayRules, row.replay}}) {
      Json::Value entity;
      EntityRecord got;
      ASSERT_TRUE(mtdcsentity::ParseEntityJson(display, &entity));
      ASSERT_TRUE(mtdcsentity::ReadEntityRecord(entity, rules, &got));
      EXPECT_EQ(Matrix(static_cast<const mt::TDCSWbDisPlayInfo&>(*got.record).matrixvalue()), want);
      ASSERT_TRUE(mtdcsentity::ParseEntityJson(insert, &entity));
      ASSERT_TRUE(mtdcsentity::ReadEntityRecord(entity, rules, &got));
      EXPECT_EQ(Matrix(static_cast<const mt::TDCSWbInsertPicOperInfo&>(*got.record).matrixvalue()), want);
      ASSERT_TRUE(mtdcsentity::ParseEntityJson(pitch, &entity));
      ASSERT_TRUE(mtdcsentity::ReadEntityRecord(entity, rules, &got));
      const auto& graphs = static_cast<const mt::TDCSWbPitchPicOperInfo&>(*got.record).graphsinfo();
      ASSERT_EQ(graphs.size(), 1);
      EXPECT_EQ(Matrix(graphs.Get(0).matrixvalue()), want);
    }
  }
}

TEST(EntityRulesTest, DeleteIdsFollowTheCountOnTheBusAndThePresentIdsOnReplay) {
  struct Row {
    int64_t count;
    int present;
    size_t bus;     // ids read with the bus rules (maxDelIds 32767)
    size_t replay;  // with the replay's (present only, at most 3001)
  };
  const Row rows[] = {
      {5, 2, 5, 2}, {2, 5, 2, 2}, {0, 3, 0, 0}, {-4, 3, 0, 0}, {2147483647, 1, 32767, 1}, {5000, 4000, 5000, 3001},
      {40000, 40000, 32767, 3001},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "count " << row.count << ", present " << row.present);
    Json::Value entity(Json::objectValue);
    entity["oper"] = 22;
    entity["graphscount"] = Json::Int64(row.count);
    Json::Value& ids = entity["graphsarray"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < row.present; ++i) ids.append("id" + std::to_string(i));
    for (const auto& [rules, want] : {std::pair{EntityReadRules{}, row.bus}, std::pair{kReplayRules, row.replay}}) {
      EntityRecord got;
      ASSERT_TRUE(mtdcsentity::ReadEntityRecord(entity, rules, &got));
      const auto& read = static_cast<const mt::TDCSWbDelPicOperInfo&>(*got.record).graphsid();
      ASSERT_EQ(static_cast<size_t>(read.size()), want);
      for (int i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read.Get(i), i < row.present ? "id" + std::to_string(i) : std::string()) << i;
      }
    }
  }
}

TEST(EntityRulesTest, TheCreatedGraphsFromFlagIsFromKeltoOrElseFromQ4R7) {
  struct Row {
    const char* header;
    bool flag;
  };
  const Row rows[] = {
      {R"({"fromKelto":true})", true},
      {R"({"fromQ4R7":true})", true},
      {R"({"fromKelto":false,"fromQ4R7":true})", false},
      {R"({"fromKelto":null,"fromQ4R7":true})", false},
      {R"({"fromQ4R7":1})", true},
      {R"({})", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.header);
    const std::string text =
        std::string(R"({"oper":17,"erasecreategraphs":[{"pencil":{"entity":)") + row.header + "}}]}";
    Json::Value entity;
    ASSERT_TRUE(mtdcsentity::ParseEntityJson(text, &entity));
    for (const EntityReadRules& rules : {EntityReadRules{}, kReplayRules}) {
      EntityRecord got;
      ASSERT_TRUE(mtdcsentity::ReadEntityRecord(entity, rules, &got));
      const auto& erase = static_cast<const mt::TDCSWbReginEraseOperInfo&>(*got.record);
      ASSERT_EQ(erase.create_graph_list_size(), 1);
      EXPECT_EQ(erase.create_graph_list(0).is_ostrel(), row.flag);
    }
  }
}

// Lists keep every entry: the client API's records clip them.
TEST(EntityRulesTest, LongListsAreReadWhole) {
  Json::Value entity(Json::objectValue);
  entity["oper"] = 3;
  Json::Value& list = entity["pencil"]["list"] = Json::Value(Json::arrayValue);
  for (int i = 0; i < 5000; ++i) {
    Json::Value point(Json::objectValue);
    point["posx"] = i;
    point["posy"] = -i;
    list.append(point);
  }
  EntityRecord got;
  ASSERT_TRUE(mtdcsentity::ReadEntityRecord(entity, kReplayRules, &got));
  const auto& pencil = static_cast<const mt::TDCSWbPencilOperInfo&>(*got.record).pencil();
  ASSERT_EQ(pencil.list_size(), 5000);
  EXPECT_EQ(pencil.list(4999).posx(), 4999);
  EXPECT_EQ(pencil.list(4999).posy(), -4999);
}

// ---------------------------------------------------------------- the chain

std::string Pack(const std::string& bytes) {
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<Bytef> packed(length);
  EXPECT_EQ(compress(packed.data(), &length, reinterpret_cast<const Bytef*>(bytes.data()),
                     static_cast<uLong>(bytes.size())),
            Z_OK);
  std::string base64((length + 2) / 3 * 4, '\0');
  base64.resize(mtBase64Encode(packed.data(), static_cast<uint32_t>(length), base64.data()));
  return base64;
}

TEST(EntityChainTest, TheLongestTextDecodesAndOneByteMoreIsRefused) {
  const std::string longest(mtdcsentity::kEntityMaxText, 'x');
  std::string text = "left";
  EXPECT_EQ(mtdcsentity::UncompressEntityData(Pack(longest), &text), Z_OK);
  EXPECT_EQ(text, longest);
  EXPECT_EQ(mtdcsentity::UncompressEntityData(Pack(longest + "x"), &text), Z_BUF_ERROR);
  EXPECT_TRUE(text.empty());
}

TEST(EntityChainTest, BrokenInputGivesZlibsCodeAndNoText) {
  struct Row {
    const char* name;
    std::string base64;
    int code;
  };
  const std::string packed = Pack(R"({"oper":13})");
  const Row rows[] = {
      {"not Base64 at all", "!!!! ####", Z_DATA_ERROR},
      {"empty", "", Z_DATA_ERROR},
      {"Base64 of text that is not zlib", "aGVsbG8gd29ybGQsIG5vdCB6bGli", Z_DATA_ERROR},
      {"zlib cut short", packed.substr(0, packed.size() - 8), Z_DATA_ERROR},
  };
  for (const Row& row : rows) {
    std::string text = "left";
    EXPECT_EQ(mtdcsentity::UncompressEntityData(row.base64, &text), row.code) << row.name;
    EXPECT_TRUE(text.empty()) << row.name;
  }
  EXPECT_NE(mtdcsentity::UncompressEntityData(packed, nullptr), Z_OK);
}

TEST(EntityChainTest, DecoderSkipsCharactersOutsideTheAlphabetAndStopsTheTextAtAZero) {
  std::string base64 = Pack(std::string("{\"oper\":13}\n\0tail", 17));
  base64.insert(4, "\r\n");
  base64.insert(1, " ");
  std::string text;
  ASSERT_EQ(mtdcsentity::UncompressEntityData(base64, &text), Z_OK);
  EXPECT_EQ(text, "{\"oper\":13}\n");
}

TEST(EntityChainTest, EncoderWritesPlainBase64WithoutLineBreaks) {
  std::string text;
  for (int i = 0; i < 4000; ++i) text += std::to_string(i * 7919 % 10007) + ",";
  std::string base64;
  size_t packedLength = 0;
  ASSERT_EQ(mtdcsentity::CompressEntityData(text, &base64, &packedLength), Z_OK);
  EXPECT_EQ(base64, mtdcsentity::CompressEntityData(text));
  EXPECT_EQ(base64.size(), (packedLength + 2) / 3 * 4);
  EXPECT_EQ(base64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  std::string back;
  ASSERT_EQ(mtdcsentity::UncompressEntityData(base64, &back), Z_OK);
  EXPECT_EQ(back, text);
  // The empty text too.
  ASSERT_EQ(mtdcsentity::UncompressEntityData(mtdcsentity::CompressEntityData(""), &back), Z_OK);
  EXPECT_TRUE(back.empty());
}

TEST(EntityChainTest, OnlyJsonWithinTheNestingLimitParses) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Row {
    std::string text;
    bool parses;
  };
  const Row rows[] = {
      {R"({"oper":0} // a comment)", true}, {nested(63), true}, {nested(65), false}, {nested(100000), false},
      {"{\"oper\":", false}, {"", false}, {"\x01\x02", false},
  };
  for (const Row& row : rows) {
    Json::Value root(Json::objectValue);
    EXPECT_EQ(mtdcsentity::ParseEntityJson(row.text, &root), row.parses) << row.text.substr(0, 80);
    if (!row.parses) {
      EXPECT_TRUE(root.isNull());
    }
  }
}

}  // namespace entity_read_test
