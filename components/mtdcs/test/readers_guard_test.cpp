// The server's messages where a server could do harm: nesting past the
// parser's limit, control characters in what is logged, a signed URL.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dcsadp.h"
#include "dcsadp_readers.h"
#include "mtlogtest/debug_log_capture.h"
#include "readers_capture.h"

namespace readers_guard_test {

using readerstest::As;
using readerstest::Msg;
using readerstest::ReaderCall;
using readerstest::ReaderCapture;

// A switch notice nested `depth` levels deep, the root counted: its
// "whiteboard" (level 2) holds arrays within arrays down to that level.
std::string NestedSwitch(int depth) {
  // The root is level 1 and the whiteboard object level 2, so the arrays make up the rest: a depth
  // of 64 gives 62 opening and 62 closing brackets. The depth must be at least 2, since a negative
  // count turns into a huge string length.
  const int arrays = depth - 2;
  return Msg("DCS_MT_SWITCH_NTF", R"("whiteboard":{"wbname":"deep","nest":)" + std::string(arrays, '[') +
                                      std::string(arrays, ']') + "}");
}

// The two depths pin the limit from both sides: 64 levels are parsed and give one result call, 65
// are refused as a whole and give none.
TEST(ReadersGuardTest, SixtyFourLevelsReachTheReaderSixtyFiveDoNot) {
  ReaderCapture capture;
  // The parser's complaint goes to standard output and not to the debug log, so that stream is
  // captured around each feed.
  testing::internal::CaptureStdout();
  readerstest::FeedServerTextEvent(NestedSwitch(64));
  const std::string quiet = testing::internal::GetCapturedStdout();
  EXPECT_EQ(quiet.find("[MtDcsCallBack]"), std::string::npos) << quiet;
  std::vector<ReaderCall> calls = capture.Take();
  // An assertion rather than an expectation, because the next lines index the first call.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].type, 35u);
  EXPECT_STREQ(As<TDcsAdpBoardInfo>(calls[0].record).m_achWbName, "deep");

  testing::internal::CaptureStdout();
  readerstest::FeedServerTextEvent(NestedSwitch(65));
  const std::string out = testing::internal::GetCapturedStdout();
  // The two lines are looked up apart, so that the order check below can tell that the error comes
  // before the refused text.
  const size_t first = out.find("[MtDcsCallBack]: json_reader.parse Error \n");
  const size_t second = out.find("[MtDcsCallBack]: Str = ");
  ASSERT_NE(first, std::string::npos) << out;
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_LT(first, second);
  // The first Take emptied the capture, so anything found here would come from the 65-level
  // message.
  EXPECT_TRUE(capture.Take().empty());
}

// A control byte becomes one question mark and the length stays the same; the limit counts bytes
// and is applied without splitting a UTF-8 character.
TEST(ReadersGuardTest, LogTextReplacesControlCharactersAndCuts) {
  struct Row {
    std::string text;
    size_t limit;
    std::string want;
  };
  // The row with a NUL gives its length of 3, as the literal alone would end at the NUL. In the
  // row with limit 3, the text has four bytes; a plain cut would leave the lead byte 0xc3 alone,
  // so the result goes back to two bytes.
  const std::vector<Row> rows = {
      {"10.1.2.3", 256, "10.1.2.3"},
      {"a\nb\rc\td", 256, "a?b?c?d"},
      {std::string("x\0y", 3), 256, "x?y"},
      {"del\x7f", 256, "del?"},
      {"\x1b[31mred", 256, "?[31mred"},
      {"abcdef", 4, "abcd"},
      {"ab\xc3\xa9", 3, "ab"},           // not inside the two bytes of an e-acute
      {"ab\xc3\xa9", 4, "ab\xc3\xa9"},   // UTF-8 itself stays
      {"", 256, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(DcsLogText(row.text, row.limit), row.want);
  }
  // Without a second argument the limit is 256 bytes, so 300 characters lose 44.
  EXPECT_EQ(DcsLogText(std::string(300, 'u')), std::string(256, 'u'));
}

// A line feed or carriage return from the server stays inside its line.
TEST(ReadersGuardTest, ServerTextsAreLoggedAsOneLine) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/readers_guard_lines.log", {{"MDL_MTDCS", "MtDcs"}});
  ReaderCapture capture;
  // A raw string: the backslash pairs reach the parser as JSON escapes and become control
  // characters only when it decodes them. A real line feed inside a JSON string would not be valid
  // JSON.
  const char forged[] = R"(\nERROR forged\r\n)";
  for (const std::string& text : {
           Msg(std::string("DCS_MT_NO_SUCH") + forged, ""),
           Msg("DCS_MT_CREATE_CONF_RSP", std::string(R"("success":true,"confE164":"1)") + forged + "\""),
           Msg("DCS_MT_INVITE_CONF_CMD", std::string(R"("confE164":"2)") + forged + R"(","confaddr":{"ip":"3)" +
                                             forged + R"(","domain":"4)" + forged + R"(","port":1})"),
           Msg("DCS_MT_DEL_WHITEBOARD_NTF", std::string(R"("confE164":"5)") + forged + R"(","fromE164":"6)" + forged +
                                                R"(","whiteboard":{"wbindex":"7)" + forged + R"("})"),
           Msg("DCS_MT_UPLOAD_IMAGE_RSP",
               std::string(R"("success":true,"whiteboard":{"uploadurl":"http://files/8)") + forged + R"("})"),
       }) {
    ASSERT_TRUE(readerstest::FeedServerText(text)) << text;
  }
  // Five texts go in and four calls come out: the unknown message type is logged and accepted by
  // the feed, but makes no result call.
  EXPECT_EQ(capture.Take().size(), 4u);
  log.Stop();
  const std::string text = log.Text();
  // A line feed passed through would put the forged words at the start of a line of their own.
  EXPECT_EQ(text.find("\nERROR forged"), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  // Each tail holds three control characters, so it shows one question mark before the words and
  // two after. The line feed ending each entry is the logger's own. The entries are searched
  // independently, so their order here does not matter.
  for (const char* line : {
           "[MtDcsCallBackMsgHandle] strEventId = DCS_MT_NO_SUCH?ERROR forged??\n",
           "[OnDCSAdpCreateConfRsp] ConfE164 = 1?ERROR forged??\n",
           "[OnDCSAdpInviteConfCmd] ConfE164 = 2?ERROR forged?? \n",
           "[OnDCSAdpInviteConfCmd] Ip = 3?ERROR forged??\n",
           "[OnDCSAdpInviteConfCmd] Domain = 4?ERROR forged??\n",
           "[OnDCSAdpDelWhiteBoardNtf], ConfE164 = 5?ERROR forged?? \n",
           "[OnDCSAdpDelWhiteBoardNtf], WbIndex = 7?ERROR forged?? \n",
           "[OnDCSAdpDelWhiteBoardNtf], FromE164 = 6?ERROR forged??\n",
           "[OnDCSAdpUploadImageRsp] tImageUrl.m_achPicUrl = http://files/8?ERROR forged??\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  EXPECT_EQ(log.Errors(), "");
}

// The upload URL is logged up to its query (a signed URL's signature stays
// out of the log); the record keeps it whole.
TEST(ReadersGuardTest, TheUploadUrlIsLoggedWithoutItsQuery) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/readers_guard_url.log", {{"MDL_MTDCS", "MtDcs"}});
  ReaderCapture capture;
  // The query starts at the question mark, so the logged part must end with "board-1.png".
  const std::string url = "https://files.example.com/up/board-1.png?X-Amz-Expires=600&X-Amz-Signature=5f3a9c";
  ASSERT_TRUE(readerstest::FeedServerText(
      Msg("DCS_MT_UPLOAD_IMAGE_RSP", R"("success":true,"whiteboard":{"uploadurl":")" + url + R"("})")));
  const std::vector<ReaderCall> calls = capture.Take();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(As<TDcsAdpImageUrl>(calls[0].extra).m_achPicUrl, url);
  log.Stop();
  const std::string text = log.Text();
  // The line feed right after the file name proves that nothing of the query follows it, not even
  // the question mark.
  EXPECT_NE(text.find("[OnDCSAdpUploadImageRsp] tImageUrl.m_achPicUrl = https://files.example.com/up/board-1.png\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("X-Amz-Signature"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace readers_guard_test
