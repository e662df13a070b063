// Ev_MT_DCS_Oper_Cmd to its writer: body 0 the head, body 1 the record the
// operation names. Which writer ran is seen in its debug line (without a
// conference session the send itself fails, and the line says so).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dcsadp_entity.h"
#include "entity_records.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"
#include "structdcs.pb.h"

namespace entity_dispatch_test {

// The writer's line for each operation, after the send result.
const char* const kWriterLines[23] = {
    " emWbLineOperInfo", " emWbCircleOperInfo", " emWbRectangleOperInfo", " emWbPencilOperInfo",
    " emWbColorPenOperInfo", " emWbImageOperInfo", " emWbAddSubPageInfo", " emWbEraseOperInfo", " emWbZoomInfo",
    " emWbUndo/emWbRedo", " emWbUndo/emWbRedo", " emWbRotateLeft/emWbRotateRight", " emWbRotateLeft/emWbRotateRight",
    ", emOper=13", " emWbScrollScreen", " emWbFullScreen/emWb100ProportionScreen = 15",
    " emWbFullScreen/emWb100ProportionScreen = 16", " emWbReginErase", " emWbInsertPic", " emWbPitchPic",
    " emWbPitchPic", " emWbPitchPic", " emWbPitchPicDel"};

constexpr char kWriterHead[] = "[DcsAdp::OnWbOper]: Send WebSocketMsg Error = ";

// The writer lines of a log text, without the result number.
std::vector<std::string> WriterLines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = text.find(kWriterHead, at)) != std::string::npos) {
    size_t from = at + sizeof(kWriterHead) - 1;
    while (from < text.size() && (text[from] == '-' || isdigit(static_cast<unsigned char>(text[from])))) ++from;
    const size_t end = text.find('\n', from);
    out.push_back(text.substr(from, end - from));
    at = end;
  }
  return out;
}

std::vector<std::string> Dispatched(const CMtMsg& msg, const std::string& name) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/" + name + ".log", {{"MDL_MTDCS", "MtDcs"}});
  DispatchWbOper(msg);
  log.Stop();
  EXPECT_EQ(log.Errors(), "");
  return WriterLines(log.Text());
}

TEST(EntityDispatchTest, EachOperationReachesItsWriterWithItsRecord) {
  for (uint32_t oper = 0; oper <= 22; ++oper) {
    SCOPED_TRACE(oper);
    const mt::TDCSOperReq head = entity_records::Head(oper);
    const auto record = entity_records::Sample(oper);
    CMtMsg msg;
    msg.AddBody(head);
    if (record) msg.AddBody(*record);
    EXPECT_EQ(Dispatched(msg, "entity_dispatch_" + std::to_string(oper)), std::vector<std::string>{kWriterLines[oper]});
  }
}

TEST(EntityDispatchTest, NothingIsSentWithoutTheBodiesAnOperationNeeds) {
  struct Row {
    const char* what;
    std::function<void(CMtMsg*)> fill;
    std::vector<std::string> lines;
  };
  mt::TDCSOperReq unknown;  // oper 23 on the wire: a value the schema does not list
  ASSERT_TRUE(unknown.ParseFromString(std::string("\x08\x17\x12\x02" "c1", 6)));
  mt::TDCSOperReq negative;  // oper -1 on the wire: ten bytes of varint
  ASSERT_TRUE(negative.ParseFromString(std::string("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11)));
  const std::vector<Row> rows = {
      {"no head", [](CMtMsg* m) { m->AddBody(*entity_records::Sample(0)); }, {}},
      {"the record first", [](CMtMsg* m) {
         m->AddBody(*entity_records::Sample(0));
         m->AddBody(entity_records::Head(0));
       }, {}},
      {"a line without its record", [](CMtMsg* m) { m->AddBody(entity_records::Head(0)); }, {}},
      {"a line with a circle record", [](CMtMsg* m) {
         m->AddBody(entity_records::Head(0));
         m->AddBody(*entity_records::Sample(1));
       }, {}},
      {"a rotation without its TString", [](CMtMsg* m) { m->AddBody(entity_records::Head(11)); }, {}},
      {"undo with a zoom record", [](CMtMsg* m) {
         m->AddBody(entity_records::Head(9));
         m->AddBody(*entity_records::Sample(8));
       }, {}},
      {"clear screen without a record", [](CMtMsg* m) { m->AddBody(entity_records::Head(13)); }, {", emOper=13"}},
      {"clear screen with some record", [](CMtMsg* m) {
         m->AddBody(entity_records::Head(13));
         m->AddBody(*entity_records::Sample(0));
       }, {", emOper=13"}},
      {"operation 23", [&unknown](CMtMsg* m) {
         m->AddBody(unknown);
         m->AddBody(*entity_records::Sample(0));
       }, {}},
      {"operation -1", [&negative](CMtMsg* m) {
         m->AddBody(negative);
         m->AddBody(*entity_records::Sample(0));
       }, {}},
      {"a head without oper is a line", [](CMtMsg* m) {
         m->AddBody(mt::TDCSOperReq());
         m->AddBody(*entity_records::Sample(0));
       }, {" emWbLineOperInfo"}},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CMtMsg msg;
    row.fill(&msg);
    EXPECT_EQ(Dispatched(msg, "entity_dispatch_none_" + std::to_string(n++)), row.lines);
  }
}

}  // namespace entity_dispatch_test
