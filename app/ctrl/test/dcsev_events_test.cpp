// The data-conference adapter's events through the owner's callback: every
// registered number (its notification's name, keys, encodings and bytes, the
// trace names it prints), the answers whose record comes only on success,
// the released conference's number and the replay's first element built by
// the adapter, the set-conference result's leading part, the connection
// results' signed fields, a short payload zero-filled and logged once, the
// silent 8105 and the numbers no adapter maps.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "ctrltest/queue_recorder.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"

namespace dcsevtest {

// What the adapter does with an event.
enum Kind {
  kPlain,    // the first record (and the second) as delivered
  kAnswer,   // the result, and the record only on success
  kRelease,  // 8057: the number's text into a TDCSResult_Api
  kBegin,    // 8123: the tab id and the sequence into a TDcsCacheElementParseResult_Api
  kSilent,   // taken, nothing posted
};
// The order an event's notification keeps: kSerial events arrive one after another in the order
// they were fed, while kConc events may overtake them. The queue tests at the end check this
// column.
enum Queue { kConc, kSerial };

// A record as the notification carries it: its key, which is also its type name in kEncodings, and
// its size in bytes.
struct Record {
  const char* key;  // nullptr: none
  size_t size;
};
// The key is made from the type's own name, so key and size cannot drift apart: R(TDCSResult_Api)
// gives "TDCSResult_Api" and sizeof(TDCSResult_Api).
#define R(T) Record{#T, sizeof(T)}
// Code that reads a row tests the null key, not the size, to see whether there is a second record.
constexpr Record kNone{nullptr, 0};

// One event's expected treatment. For kPlain and kAnswer the records describe the delivered
// buffers as well as the posted ones. For kRelease and kBegin, first names the record the adapter
// builds, while PayloadOf delivers something else.
struct Row {
  uint32_t event;
  Kind kind;
  Record first;
  Record second;
  Queue queue;
};

// Every number the adapter maps (86).
const Row kRows[] = {
    {8032, kPlain, R(TDCSResult_Api), kNone, kConc},
    {8033, kPlain, R(TDCSResult_Api), kNone, kConc},
    {8034, kPlain, R(TDCSCreateConfResult_Api), kNone, kConc},
    {8038, kPlain, R(TDCSResult_Api), kNone, kConc},
    {8039, kPlain, R(TDCSResult_Api), kNone, kConc},
    {8040, kPlain, R(TDCSResult_Api), kNone, kConc},
    {8041, kPlain, R(TDCSResult_Api), kNone, kConc},
    {8042, kPlain, R(TDCSResult_Api), kNone, kConc},
    {8043, kPlain, R(TDCSResult_Api), kNone, kConc},
    {8044, kPlain, R(TDCSResult_Api), kNone, kConc},
    {8045, kPlain, R(TDCSResult_Api), kNone, kConc},
    {8046, kPlain, R(TDCSResult_Api), kNone, kConc},
    {8047, kAnswer, R(TDCSResult_Api), R(TDCSGetUserList_Api), kConc},
    {8048, kAnswer, R(TDCSBoardResult_Api), R(TDCSBoardInfo_Api), kConc},
    {8049, kPlain, R(TDCSBoardResult_Api), kNone, kConc},
    {8050, kPlain, R(TDCSBoardResult_Api), kNone, kConc},
    {8051, kAnswer, R(TDCSResult_Api), R(TDCSGetAllBoard_Api), kConc},
    {8052, kAnswer, R(TDCSBoardResult_Api), R(TDCSBoardInfo_Api), kConc},
    {8054, kPlain, R(TDCSBoardResult_Api), R(TDCSBoardInfo_Api), kSerial},
    {8055, kPlain, R(TDCSUserInfo_Api), kNone, kConc},
    {8056, kPlain, R(TDCSUserInfo_Api), kNone, kConc},
    {8057, kRelease, R(TDCSResult_Api), kNone, kConc},
    {8061, kPlain, R(TDCSUserInfo_Api), kNone, kConc},
    {8062, kPlain, R(TDCSBoardInfo_Api), kNone, kConc},
    {8063, kPlain, R(TDCSDelWhiteBoardInfo_Api), kNone, kConc},
    {8064, kPlain, R(TDCSDelWhiteBoardInfo_Api), kNone, kConc},
    {8065, kPlain, R(TDCSOperContent_Api), R(TDCSWbLineOperInfo_Api), kSerial},
    {8066, kPlain, R(TDCSOperContent_Api), R(TDCSWbCircleOperInfo_Api), kSerial},
    {8067, kPlain, R(TDCSOperContent_Api), R(TDCSWbRectangleOperInfo_Api), kSerial},
    {8068, kPlain, R(TDCSOperContent_Api), R(TDCSWbPencilOperInfo_Api), kSerial},
    {8069, kPlain, R(TDCSOperContent_Api), R(TDCSWbColorPenOperInfo_Api), kSerial},
    {8070, kPlain, R(TDCSOperContent_Api), R(TDCSWbImageOperInfo_Api), kSerial},
    {8071, kPlain, R(TDCSOperContent_Api), R(TDCSWbAddSubPageInfo_Api), kConc},
    {8072, kPlain, R(TDCSOperContent_Api), R(TDCSWbEraseOperInfo_Api), kSerial},
    {8073, kPlain, R(TDCSOperContent_Api), R(TDCSWbZoomInfo_Api), kSerial},
    {8074, kPlain, R(TDCSOperContent_Api), R(TDCSWbTabPageIdInfo_Api), kSerial},
    {8075, kPlain, R(TDCSOperContent_Api), R(TDCSWbTabPageIdInfo_Api), kSerial},
    {8076, kPlain, R(TDCSOperContent_Api), kNone, kSerial},
    {8077, kPlain, R(TDCSOperContent_Api), kNone, kSerial},
    {8078, kPlain, R(TDCSOperContent_Api), kNone, kSerial},
    {8079, kPlain, R(TDCSOperContent_Api), R(TDCSScrollScreenInfo_Api), kSerial},
    {8080, kPlain, R(TDCSOperContent_Api), R(TDCSWbDisPlayInfo_Api), kSerial},
    {8082, kPlain, R(TDCSOperContent_Api), R(TDCSWbReginEraseOperInfo_Api), kSerial},
    {8083, kPlain, R(TDCSOperContent_Api), R(TDCSWbInsertPicOperInfo_Api), kSerial},
    {8084, kPlain, R(TDCSOperContent_Api), R(TDCSWbPitchPicOperInfo_Api), kSerial},
    {8085, kPlain, R(TDCSOperContent_Api), R(TDCSWbPitchPicOperInfo_Api), kSerial},
    {8086, kPlain, R(TDCSOperContent_Api), R(TDCSWbPitchPicOperInfo_Api), kSerial},
    {8087, kPlain, R(TDCSOperContent_Api), R(TDCSWbDelPicOperInfo_Api), kSerial},
    {8088, kPlain, R(TDCSOperContent_Api), R(TDCSWbLineOperInfo_Api), kSerial},
    {8089, kPlain, R(TDCSOperContent_Api), R(TDCSWbCircleOperInfo_Api), kSerial},
    {8090, kPlain, R(TDCSOperContent_Api), R(TDCSWbPencilOperInfo_Api), kSerial},
    {8091, kPlain, R(TDCSOperContent_Api), R(TDCSWbColorPenOperInfo_Api), kSerial},
    {8092, kPlain, R(TDCSOperContent_Api), R(TDCSWbRectangleOperInfo_Api), kSerial},
    {8093, kPlain, R(TDCSOperContent_Api), R(TDCSWbImageOperInfo_Api), kSerial},
    {8094, kPlain, R(TDCSOperContent_Api), R(TDCSWbAddSubPageInfo_Api), kSerial},
    {8095, kPlain, R(TDCSOperContent_Api), R(TDCSWbEraseOperInfo_Api), kSerial},
    {8096, kPlain, R(TDCSOperContent_Api), R(TDCSWbZoomInfo_Api), kSerial},
    {8097, kPlain, R(TDCSOperContent_Api), R(TDCSWbTabPageIdInfo_Api), kSerial},
    {8098, kPlain, R(TDCSOperContent_Api), R(TDCSWbTabPageIdInfo_Api), kSerial},
    {8099, kPlain, R(TDCSOperContent_Api), kNone, kSerial},
    {8100, kPlain, R(TDCSOperContent_Api), kNone, kSerial},
    {8101, kPlain, R(TDCSOperContent_Api), kNone, kSerial},
    {8102, kPlain, R(TDCSOperContent_Api), R(TDCSScrollScreenInfo_Api), kSerial},
    {8103, kPlain, R(TDCSOperContent_Api), R(TDCSWbDisPlayInfo_Api), kSerial},
    {8104, kPlain, R(TDCSOperContent_Api), R(TDCSWbDisPlayInfo_Api), kSerial},
    {8105, kSilent, kNone, kNone, kConc},
    {8106, kPlain, R(TDCSOperContent_Api), R(TDCSWbInsertPicOperInfo_Api), kSerial},
    {8107, kPlain, R(TDCSOperContent_Api), R(TDCSWbPitchPicOperInfo_Api), kSerial},
    {8108, kPlain, R(TDCSOperContent_Api), R(TDCSWbPitchPicOperInfo_Api), kSerial},
    {8109, kPlain, R(TDCSOperContent_Api), R(TDCSWbPitchPicOperInfo_Api), kSerial},
    {8110, kPlain, R(TDCSOperContent_Api), R(TDCSWbDelPicOperInfo_Api), kSerial},
    {8111, kPlain, R(TDCSBoardInfo_Api), kNone, kSerial},
    {8112, kPlain, R(TDCSUserInfos_Api), kNone, kConc},
    {8113, kPlain, R(TDCSUserInfos_Api), kNone, kConc},
    {8114, kPlain, R(TDCSBoardInfo_Api), kNone, kSerial},
    {8115, kPlain, R(TDCSConnectResult_Api), kNone, kConc},
    {8116, kPlain, R(TDCSConnectResult_Api), kNone, kConc},
    {8117, kPlain, R(TDCSResult_Api), R(TDCSImageUrl_Api), kConc},
    {8118, kPlain, R(TDCSImageUrl_Api), kNone, kConc},
    {8119, kPlain, R(TDCSImageUrl_Api), kNone, kSerial},
    {8120, kPlain, R(TDCSResult_Api), R(TDCSImageUrl_Api), kSerial},
    {8121, kPlain, R(TDCSFileLoadResult_Api), kNone, kSerial},
    {8122, kPlain, R(TDCSFileLoadResult_Api), kNone, kSerial},
    {8123, kBegin, R(TDcsCacheElementParseResult_Api), kNone, kSerial},
    {8124, kPlain, R(TDcsCacheElementParseResult_Api), kNone, kSerial},
    {8125, kPlain, R(TDCSUserInfo_Api), kNone, kConc},
};
#undef R
// A row added or lost stops the build here. Change this number together with the table, and with
// the counts 33 and 53 in the queue test.
static_assert(std::size(kRows) == 86);

// The numbers the API posts that no adapter maps.
constexpr uint32_t kNotRegistered[] = {8035, 8036, 8037, 8053, 8058, 8059, 8060, 8081, 8126, 8127, 8128, 8129, 8130};

// The handlers that write their name first (and no others).
const std::map<uint32_t, std::string> kTraces = {
    {8065, "CDcsCtrl::OnDcsOperLineOperInfo_Ntf"},   {8066, "CDcsCtrl::OnDcsOperCircleOperInfo_Ntf"},
    {8067, "CDcsCtrl::OnDcsOperRectangleOperInfo_Ntf"}, {8068, "CDcsCtrl::OnDcsOperPencilOperInfo_Ntf"},
    {8069, "CDcsCtrl::OnDcsOperColorPenOperInfo_Ntf"}, {8072, "CDcsCtrl::OnDcsOperEraseOperInfo_Ntf"},
    {8073, "CDcsCtrl::OnDcsOperZoomInfo_Ntf"},        {8074, "CDcsCtrl::OnDcsOperUndo_Ntf"},
    {8075, "CDcsCtrl::OnDcsOperRedo_Ntf"},            {8078, "CDcsCtrl::OnDcsOperClearScreen_Ntf"},
    {8079, "CDcsCtrl::OnDcsOperScrollScreen_Ntf"},    {8082, "CDcsCtrl::OnDcsOperReginErase_Ntf"},
    {8123, "CDcsCtrl::OnDcsElementOperBegin_Ntf"},    {8124, "CDcsCtrl::OnDcsElementOperFinal_Ntf"},
};

// The type encoding of every record the adapter posts, as the models read it.
const std::map<std::string, std::string> kEncodings = {
    {"TDCSConnectResult_Api", "{tagTDCSConnectResult_Api=ii}"},
    {"TDCSResult_Api", "{tagTDCSResult_Api=iI[65c]}"},
    {"TDCSCreateConfResult_Api", "{tagTDCSCreateConfResult_Api=[65c][129c]iIii{tagTDCSConfAddr_Api=[65c][257c]I}i}"},
    {"TDCSUserInfo_Api", "{tagTDCSUserInfo_Api=[65c][129c]{tagTDCSConfUserInfo_Api=[33c][257c]iiii}}"},
    {"TDCSUserInfos_Api", "{tagTDCSUserInfos_Api=[65c][129c]I[193{tagTDCSConfUserInfo_Api=[33c][257c]iiii}]}"},
    {"TDCSGetUserList_Api", "{tagTDCSGetUserList_Api=I[193{tagTDCSConfUserInfo_Api=[33c][257c]iiii}]}"},
    {"TDCSBoardResult_Api", "{tagTDCSBoardResult_Api=iI[65c][65c]I}"},
    {"TDCSBoardInfo_Api", "{tagTDCSBoardInfo_Api=[257c]iII[65c]II[33c]II[513c][513c][513c]I}"},
    {"TDCSDelWhiteBoardInfo_Api", "{tagTDCSDelWhiteBoardInfo_Api=[65c][65c][65c]}"},
    {"TDCSGetAllBoard_Api",
     "{tagTDCSGetAllBoard_Api=[65c]I[65{tagTDCSBoardInfo_Api=[257c]iII[65c]II[33c]II[513c][513c][513c]I}]}"},
    {"TDCSImageUrl_Api", "{tagTDCSImageUrl_Api=[65c][65c]I[257c][65c]}"},
    {"TDCSFileLoadResult_Api", "{tagTDCSFileLoadResult_Api=ii[513c][65c][65c]}"},
    {"TDcsCacheElementParseResult_Api", "{tagTDcsCacheElementParseResult_Api=[65c]Ii}"},
    {"TDCSOperContent_Api", "{tagTDCSOperContent_Api=iI[65c]II[65c][65c]i}"},
    {"TDCSWbLineOperInfo_Api",
     "{tagTDCSWbLineOperInfo_Api=[65c]I{tagTDCSWbLine_Api={tagTDCSWbEntity_Api=[65c]i}{tagTDCSWbPoint_Api=ii}{"
     "tagTDCSWbPoint_Api=ii}II}}"},
    {"TDCSWbCircleOperInfo_Api",
     "{tagTDCSWbCircleOperInfo_Api=[65c]I{tagTDCSWbCircle_Api={tagTDCSWbEntity_Api=[65c]i}{tagTDCSWbPoint_Api=ii}{"
     "tagTDCSWbPoint_Api=ii}II}}"},
    {"TDCSWbRectangleOperInfo_Api",
     "{tagTDCSWbRectangleOperInfo_Api=[65c]I{tagTDCSWbRectangle_Api={tagTDCSWbEntity_Api=[65c]i}{tagTDCSWbPoint_Api="
     "ii}{tagTDCSWbPoint_Api=ii}II}}"},
    {"TDCSWbPencilOperInfo_Api",
     "{tagTDCSWbPencilOperInfo_Api=[65c]Ii{tagTDCSWbPencil_Api={tagTDCSWbEntity_Api=[65c]i}I[3001{tagTDCSWbPoint_"
     "Api=ii}]II}}"},
    {"TDCSWbColorPenOperInfo_Api",
     "{tagTDCSWbColorPenOperInfo_Api=[65c]I{tagTDCSWbColorPen_Api={tagTDCSWbEntity_Api=[65c]i}I[3001{tagTDCSWbPoint_"
     "Api=ii}]II}}"},
    {"TDCSWbImageOperInfo_Api",
     "{tagTDCSWbImageOperInfo_Api=[65c]I{tagTDCSWbImage_Api={tagTDCSWbEntity_Api=[65c]i}{tagTDCSWbPoint_Api=ii}IIi["
     "257c]i}}"},
    {"TDCSWbAddSubPageInfo_Api", "{tagTDCSWbAddSubPageInfo_Api=[65c]I}"},
    {"TDCSWbEraseOperInfo_Api",
     "{tagTDCSWbEraseOperInfo_Api=[65c]I{tagTDCSWbPoint_Api=ii}{tagTDCSWbPoint_Api=ii}i}"},
    {"TDCSWbZoomInfo_Api", "{tagTDCSWbZoomInfo_Api=[65c]I}"},
    {"TDCSWbTabPageIdInfo_Api", "{tagTDCSWbTabPageIdInfo_Api=[65c]I}"},
    {"TDCSScrollScreenInfo_Api", "{tagTDCSScrollScreenInfo_Api=[65c]I{tagTDCSWbPoint_Api=ii}}"},
    {"TDCSWbDisPlayInfo_Api", "{tagTDCSWbDisPlayInfo_Api=[65c]I[10[33c]]}"},
    {"TDCSWbReginEraseOperInfo_Api",
     "{tagTDCSWbReginEraseOperInfo_Api=[65c]I[129c]III[3001{tagTDCSWbPoint_Api=ii}]I[64[65c]]I[128{"
     "tagTDCSWbEraseCreateGraphs_Api=ii[16c][64c]I[3000{tagTDCSWbPoint_Api=ii}]IIII}]}"},
    {"TDCSWbInsertPicOperInfo_Api",
     "{tagTDCSWbInsertPicOperInfo_Api=[65c]I[129c]II{tagTDCSWbPoint_Api=ii}[129c][10[33c]]}"},
    {"TDCSWbPitchPicOperInfo_Api",
     "{tagTDCSWbPitchPicOperInfo_Api=[65c]II[201{tagTDCSWbGraphsInfo_Api=[129c][10[33c]]}]}"},
    {"TDCSWbDelPicOperInfo_Api", "{tagTDCSWbDelPicOperInfo_Api=[65c]II[3001[129c]]}"},
};

using ctrltest::FeedPayload;
using ctrltest::Only;
using ctrltest::Pattern;
using ctrltest::Payload;

// A text buffer of `size` bytes: the characters, then zeros.
std::vector<uint8_t> Text(const std::string& chars, size_t size) {
  // Starts as zeros, so a text shorter than the buffer is terminated: "05128801" in 65 bytes
  // leaves 57 zeros. A text that fills the buffer has no terminator, which the tests use on
  // purpose, as with "0512" in 4 bytes.
  std::vector<uint8_t> out(size, 0);
  // The smaller of the two lengths is copied, so a text longer than the buffer is cut and does not
  // run past its end.
  std::memcpy(out.data(), chars.data(), std::min(chars.size(), size));
  return out;
}

// Four bytes wide because it is copied over the result's first field, the signed success flag.
constexpr int32_t kSuccess = 1;
constexpr uint32_t kSequence = 7;
// PayloadOf delivers this text and Expected builds the record from the same constant, so the two
// sides cannot disagree. It has to stay shorter than the 65-byte field to leave room for the zero.
const std::string kReleased = "0512345";
const std::string kTabId = "board-1";

// The payloads of a row as the data-conference API delivers them.
Payload PayloadOf(const Row& row) {
  // Each kind fills the buffers its own way. Plain and answer rows share the code below the
  // switch, the others return from inside it.
  Payload p;
  switch (row.kind) {
    case kRelease:
      p.p1 = Text(kReleased, 65);
      return p;
    case kBegin:
      p.p1 = Text(kTabId, 65);
      // The second buffer is exactly the four bytes of the number in the machine's own byte order,
      // not a struct.
      p.p2.resize(sizeof kSequence);
      std::memcpy(p.p2.data(), &kSequence, sizeof kSequence);
      return p;
    case kSilent:
      // Two full buffers are delivered although the row names no records, so the missing
      // notification cannot be put down to empty input.
      p.p1 = Pattern(sizeof(TDCSOperContent_Api), row.event);
      p.p2 = Pattern(sizeof(TDCSWbReginEraseOperInfo_Api), row.event);
      return p;
    case kPlain:
    case kAnswer:
      break;
  }
  // 8042: the longer set-conference result, which begins with a result.
  const size_t size1 = row.event == 8042 ? sizeof(TDCSSetConfInfoResult_Api) : row.first.size;
  // The event number seeds the pattern, so each row asks for its own bytes. Event 8065 uses seed
  // 8065 here and 9065 for its second buffer.
  p.p1 = Pattern(size1, row.event);
  // Without a set flag the adapter would leave out the second record, and the comparison with
  // Expected would fail. The pattern is therefore overwritten in its first four bytes.
  if (row.kind == kAnswer) std::memcpy(p.p1.data(), &kSuccess, sizeof kSuccess);
  if (row.second.key != nullptr) p.p2 = Pattern(row.second.size, row.event + 1000);
  return p;
}

// The keys and bytes the notification carries (none for a silent row).
std::vector<std::pair<std::string, std::vector<uint8_t>>> Expected(const Row& row, const Payload& p) {
  // Derives the notification from the same row and payload that were fed. The result is a list of
  // key and byte pairs, first record first.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  switch (row.kind) {
    case kRelease: {
      TDCSResult_Api result;
      // The record is compared byte by byte, so padding and unused text must be zero too. The
      // success flag and the error code stay 0, and only the number's text is filled in.
      std::memset(&result, 0, sizeof result);
      std::memcpy(result.achConfe164, kReleased.data(), kReleased.size());
      out.emplace_back("TDCSResult_Api", ctrltest::BytesOf(result));
      return out;
    }
    case kBegin: {
      TDcsCacheElementParseResult_Api begin;
      std::memset(&begin, 0, sizeof begin);
      std::memcpy(begin.achTabid, kTabId.data(), kTabId.size());
      // The success flag is not set and stays 0 from the memset, as the adapter is expected to
      // post it.
      begin.dwMsgSequence = kSequence;
      out.emplace_back("TDcsCacheElementParseResult_Api", ctrltest::BytesOf(begin));
      return out;
    }
    case kSilent:
      return out;
    case kPlain:
    case kAnswer:
      break;
  }
  // Cuts the first buffer to the posted record's size. For most rows this is the whole buffer; for
  // 8042 it drops what follows the leading result.
  out.emplace_back(row.first.key, std::vector<uint8_t>(p.p1.begin(), p.p1.begin() + long(row.first.size)));
  if (row.second.key != nullptr) out.emplace_back(row.second.key, p.p2);
  return out;
}

// Finds a row by its number with a plain search. An unknown number fails the test and still
// returns a valid reference, the row of 8032, so callers need no check of their own.
const Row& RowOf(uint32_t event) {
  for (const Row& row : kRows)
    if (row.event == event) return row;
  ADD_FAILURE() << "no row " << event;
  return kRows[0];
}

// The lines that begin with the adapter's name (the trace names).
std::vector<std::string> TraceLines(const ctrltest::PrintLines& print) {
  // A line counts when the prefix stands at its very start: rfind with position 0 can match
  // nowhere else. A line that merely mentions the adapter further on is ignored.
  std::vector<std::string> out;
  for (const std::string& line : print.Lines())
    if (line.rfind("CDcsCtrl::", 0) == 0) out.push_back(line);
  return out;
}

// Shared parts of the single-event tests. Its member Only takes an event number and hides the
// filter function of the same name, which the queue tests further down use.
class DcsEventsTest : public ctrltest::CtrlTest {
 protected:
  void ObserveAll() {
    for (const Row& row : kRows) Observe({row.event});
    // The unmapped numbers are observed as well, otherwise a notification posted for one of them
    // would go unseen and the tests would pass wrongly.
    for (uint32_t event : kNotRegistered) Observe({event});
  }
  // The one notification of the event since the last ClearNotes.
  ctrltest::Note Only(uint32_t event) {
    (void)Drain();
    const auto notes = NotesOf(event);
    EXPECT_EQ(notes.size(), 1u) << event;
    // Compares the count of all notes with the count for this event, so a notification under
    // another observed number fails the test too.
    EXPECT_EQ(Notes().size(), notes.size());
    // With no notification an empty note is returned, so the failure above is reported without
    // reading past an empty vector.
    return notes.empty() ? ctrltest::Note{} : notes[0];
  }
  CDcsCtrl* Dcs() const { return Owner()->GetDcsCtrl(); }
};

TEST_F(DcsEventsTest, TheAdapterMapsTheTablesNumbersAndNoOthers) {
  ASSERT_NE(Dcs(), nullptr);
  std::map<uint32_t, bool> mapped;
  for (const Row& row : kRows) mapped[row.event] = true;
  // The count covers what the scan below cannot see: a handler for 8300 lies outside the scanned
  // range but would make the count 87.
  EXPECT_EQ(Dcs()->MsgHandlerCount(), std::size(kRows));
  // Walks the whole range around the table, so both a missing handler and a surplus one are
  // reported with their number.
  for (uint32_t event = 8000; event <= 8200; ++event)
    EXPECT_EQ(Dcs()->HasMsgHandler(event), mapped.count(event) == 1) << event;
}

TEST_F(DcsEventsTest, EveryRegisteredEventPostsItsNameKeysEncodingsAndBytes) {
  ObserveAll();
  for (const Row& row : kRows) {
    SCOPED_TRACE("event " + std::to_string(row.event));
    // Notes and prints are cleared for each row, so the checks below see what this one event
    // caused.
    ClearNotes();
    print_.Clear();
    const Payload p = PayloadOf(row);
    FeedPayload(row.event, p);
    (void)Drain();
    const auto expected = Expected(row, p);
    const std::vector<ctrltest::Note> notes = Notes();
    // The trace name, alone on its print and without a line end, only where
    // the handler has one.
    const auto trace = kTraces.find(row.event);
    // A number without an entry in kTraces must print no trace line at all, so adding a trace to a
    // handler means adding it to the map.
    EXPECT_EQ(TraceLines(print_),
              trace == kTraces.end() ? std::vector<std::string>{} : std::vector<std::string>{trace->second});
    // Checked after the trace, so a silent row is still held to printing no trace name. It has no
    // notification, and the checks below would fail on it.
    if (row.kind == kSilent) {
      EXPECT_TRUE(notes.empty());
      continue;
    }
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].name, std::to_string(row.event));
    // A failed ASSERT inside the helper or the lambda only leaves that function. This wrapper
    // turns it into a stop of the whole test.
    ASSERT_NO_FATAL_FAILURE(
        ExpectKeysAndBytes(notes[0], expected, [](const std::string& key, const mtc::platform::Box& box) {
          // Asserted first because at() throws on a missing key. A record type new to the table
          // therefore fails with its name until kEncodings has an entry for it.
          ASSERT_EQ(kEncodings.count(key), 1u) << key;
          // The encoding is checked in two places: on the box that was posted and through the
          // lookup by type name. Both must give the string the map holds.
          EXPECT_EQ(box.encoding(), kEncodings.at(key)) << key;
          EXPECT_STREQ(mtc::ctrl::TypeEncoding(key.c_str()), kEncodings.at(key).c_str()) << key;
        }));
  }
  // Nothing was short, nothing went unrouted.
  EXPECT_EQ(print_.CountContaining("payload"), 0u);
  EXPECT_EQ(print_.CountContaining("is not processed"), 0u);
}

// 8065: exactly the two keys, each value the bytes of its buffer.
TEST_F(DcsEventsTest, ALineFromAnotherMemberCarriesBothBuffersAsTheyCame) {
  Observe({8065});
  TDCSOperContent_Api content;
  // The structs are compared as raw bytes, so padding and the ends of the text fields need known
  // values, not whatever was on the stack.
  std::memset(&content, 0, sizeof content);
  content.emOper = 0;
  content.dwMsgsequence = 41;
  std::strcpy(content.achTabid, "tab-9");
  std::strcpy(content.achFrome164, "0512000002");
  TDCSWbLineOperInfo_Api line;
  std::memset(&line, 0, sizeof line);
  std::strcpy(line.achTabid, "tab-9");
  // A negative coordinate, which must come through with its sign.
  line.tLine.tBeginpt.iPosx = -5;
  line.tLine.tEndpt.iPosy = 700;
  line.tLine.dwRgb = 0xFF0000;
  Feed(8065, content, line);
  const ctrltest::Note note = Only(8065);
  ASSERT_EQ(Keys(note), (std::vector<std::string>{"TDCSOperContent_Api", "TDCSWbLineOperInfo_Api"}));
  // Compares the complete struct, so fields left at 0 above are checked as well as the ones that
  // were set.
  EXPECT_EQ(ctrltest::BytesOf(BoxOf(note, "TDCSOperContent_Api")), ctrltest::BytesOf(content));
  EXPECT_EQ(ctrltest::BytesOf(BoxOf(note, "TDCSWbLineOperInfo_Api")), ctrltest::BytesOf(line));
}

// 8047, 8048, 8051 and 8052: the record only when the result's success flag
// is set and the API sent it.
TEST_F(DcsEventsTest, TheRecordOfAnAnswerComesOnlyOnSuccess) {
  // The API sending a record and the notification holding it are separate columns, because a
  // record that was sent is still withheld when the flag is 0.
  struct Case {
    uint32_t event;
    int32_t success;
    bool second;  // the API sends the record
    bool posted;  // the notification holds it
  };
  // The rows cover both conditions. With 8051, a flag of 0 withholds a record that was sent, and
  // -1 counts as success like 1, so any test for exactly 1 would fail. With 8047, a flag of 1
  // without a buffer posts the result alone.
  const Case cases[] = {
      {8051, 0, true, false}, {8051, 1, true, true},   {8051, 0, false, false}, {8051, -1, true, true},
      {8047, 0, false, false}, {8047, 1, false, false}, {8047, 1, true, true},
      {8048, 0, false, false}, {8048, 1, false, false}, {8048, 1, true, true},
      {8052, 0, true, false},  {8052, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("event " + std::to_string(c.event) + " success " + std::to_string(c.success) +
                 (c.second ? " with" : " without") + " a second buffer");
    const Row& row = RowOf(c.event);
    Observe({c.event});
    ClearNotes();
    std::vector<uint8_t> result = Pattern(row.first.size, c.event);
    // The flag is the result's first field, so overwriting four bytes of the pattern sets it and
    // leaves the rest recognisable.
    std::memcpy(result.data(), &c.success, sizeof c.success);
    // An empty vector stands for an API call without a second buffer.
    const std::vector<uint8_t> record = c.second ? Pattern(row.second.size, 3) : std::vector<uint8_t>{};
    ctrltest::FeedBytes(c.event, result, record);
    const ctrltest::Note note = Only(c.event);
    std::vector<std::string> keys{row.first.key};
    if (c.posted) keys.emplace_back(row.second.key);
    ASSERT_EQ(Keys(note), keys);
    // The result is posted unchanged in every case, also on failure, where it carries the error to
    // the caller.
    EXPECT_EQ(ctrltest::BytesOf(BoxOf(note, row.first.key)), result);
    if (c.posted) {
      EXPECT_EQ(ctrltest::BytesOf(BoxOf(note, row.second.key)), record);
    }
  }
  // The prints are not cleared between the cases, so this covers all twelve: a record that was not
  // sent must not be logged as a short payload.
  EXPECT_EQ(print_.CountContaining("payload"), 0u);
}

// 8057: the number's text in a result of its own, success and code 0.
TEST_F(DcsEventsTest, TheReleasedConferencesNumberBecomesAResult) {
  struct Case {
    const char* name;
    std::vector<uint8_t> buffer;  // as delivered
    std::string expected;
  };
  // A text that fills the field completely. Positions 0 to 63 are kept and the digit at position
  // 64 gives way to the terminating zero.
  std::vector<uint8_t> full(65);
  for (size_t i = 0; i < full.size(); ++i) full[i] = uint8_t('0' + i % 10);  // no zero among the 65
  std::vector<uint8_t> shortText = Text("0512", 4);                         // four bytes, no zero
  // The lead byte lands at position 63 and its second byte at 64. Cutting at 64 bytes would leave
  // half a character, so the expected text ends after the 63 digits.
  std::vector<uint8_t> split(63, uint8_t('1'));                              // then a two-byte character
  split.push_back(0xC3);                                                     // across the 64th and 65th byte
  split.push_back(0xA9);
  // The last two cases differ in the input but not in the result: an empty text and no buffer at
  // all both give a record of zeros.
  const Case cases[] = {
      {"a short number", Text("05128801", 65), "05128801"},
      {"65 characters without a zero", full, std::string(full.begin(), full.begin() + 64)},
      {"four characters delivered, no zero", shortText, "0512"},
      {"65 bytes ending in a character the cut would split", split, std::string(63, '1')},
      {"an empty text", Text("", 65), ""},
      {"no buffer", {}, ""},
  };
  Observe({8057});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearNotes();
    ctrltest::FeedBytes(8057, c.buffer);
    const ctrltest::Note note = Only(8057);
    ASSERT_EQ(Keys(note), (std::vector<std::string>{"TDCSResult_Api"}));
    const mtc::platform::Box box = BoxOf(note, "TDCSResult_Api");
    EXPECT_EQ(box.encoding(), "{tagTDCSResult_Api=iI[65c]}");
    const auto result = ValueOf<TDCSResult_Api>(note, "TDCSResult_Api");
    // Even for a delivered number both fields are 0, so the posted record shows the number and
    // says nothing about success.
    EXPECT_EQ(result.bSuccess, 0);
    EXPECT_EQ(result.dwErrorcode, 0u);
    // strnlen stops at the field's end, so a missing terminator shows up as a wrong text and not
    // as a read beyond the struct.
    EXPECT_EQ(std::string(result.achConfe164, strnlen(result.achConfe164, sizeof result.achConfe164)), c.expected);
    // Everything after the text must be zero up to the last byte. For "0512" these are the bytes 4
    // to 64.
    for (size_t i = c.expected.size(); i < sizeof result.achConfe164; ++i)
      ASSERT_EQ(result.achConfe164[i], 0) << "byte " << i;
  }
  // Neither the four-byte text nor the absent buffer may count as a short payload, because this
  // event's first buffer is text and not a fixed record.
  EXPECT_EQ(print_.CountContaining("payload"), 0u);
}

// 8123: the tab id's first 64 bytes and a zero, the sequence, result 0.
TEST_F(DcsEventsTest, TheReplaysFirstElementCarriesTheTabIdAndTheSequence) {
  Observe({8123});
  {
    SCOPED_TRACE("a short tab id, sequence 7");
    const std::vector<uint8_t> tab = Text("tab-3", 65);
    const uint32_t seq = 7;
    // The tab id and the sequence travel as two separate buffers, and the adapter puts them
    // together into one record.
    FeedRaw(8123, tab.data(), uint32_t(tab.size()), &seq, sizeof seq);
    const ctrltest::Note note = Only(8123);
    ASSERT_EQ(Keys(note), (std::vector<std::string>{"TDcsCacheElementParseResult_Api"}));
    EXPECT_EQ(BoxOf(note, "TDcsCacheElementParseResult_Api").encoding(),
              "{tagTDcsCacheElementParseResult_Api=[65c]Ii}");
    const auto begin = ValueOf<TDcsCacheElementParseResult_Api>(note, "TDcsCacheElementParseResult_Api");
    EXPECT_STREQ(begin.achTabid, "tab-3");
    EXPECT_EQ(begin.dwMsgSequence, 7u);
    EXPECT_EQ(begin.bSuccess, 0);
    // "tab-3" takes the positions 0 to 4, so the zeros are checked from 5 to 64.
    for (size_t i = 5; i < sizeof begin.achTabid; ++i) ASSERT_EQ(begin.achTabid[i], 0) << "byte " << i;
  }
  {
    SCOPED_TRACE("65 bytes of tab id without a zero");
    ClearNotes();
    std::vector<uint8_t> tab(65, 'k');
    // A value with the top bit set. Read as a signed number it would be -16, so this shows that
    // the sequence stays unsigned.
    const uint32_t seq = 0xFFFFFFF0u;
    FeedRaw(8123, tab.data(), uint32_t(tab.size()), &seq, sizeof seq);
    const auto begin = ValueOf<TDcsCacheElementParseResult_Api>(Only(8123), "TDcsCacheElementParseResult_Api");
    EXPECT_EQ(std::string(begin.achTabid, strnlen(begin.achTabid, sizeof begin.achTabid)), std::string(64, 'k'));
    // The last byte of the field must be the terminator although the delivered buffer had a
    // character there.
    EXPECT_EQ(begin.achTabid[64], 0);
    EXPECT_EQ(begin.dwMsgSequence, 0xFFFFFFF0u);
  }
  {
    SCOPED_TRACE("65 bytes of tab id ending in a three-byte character");
    ClearNotes();
    // The three-byte character takes the positions 62 to 64, and a cut at 64 would keep two of its
    // bytes. The whole character goes, which leaves the 62 letters before it.
    std::vector<uint8_t> tab(62, 'k');
    tab.insert(tab.end(), {0xE2, 0x82, 0xAC});
    const uint32_t seq = 9;
    FeedRaw(8123, tab.data(), uint32_t(tab.size()), &seq, sizeof seq);
    const auto begin = ValueOf<TDcsCacheElementParseResult_Api>(Only(8123), "TDcsCacheElementParseResult_Api");
    EXPECT_EQ(std::string(begin.achTabid, strnlen(begin.achTabid, sizeof begin.achTabid)), std::string(62, 'k'));
    for (size_t i = 62; i < sizeof begin.achTabid; ++i) ASSERT_EQ(begin.achTabid[i], 0) << "byte " << i;
    EXPECT_EQ(begin.dwMsgSequence, 9u);
  }
  // One trace for each of the three blocks: the trace is printed on every event, and the prints
  // are not cleared in between.
  EXPECT_EQ(print_.Count("CDcsCtrl::OnDcsElementOperBegin_Ntf"), 3u);
  EXPECT_EQ(print_.CountContaining("payload"), 0u);
}

// 8042: the API's longer set-conference result; its leading TDCSResult_Api
// part alone is posted, no byte of the rest.
TEST_F(DcsEventsTest, TheSetConferenceAnswerPostsTheLeadingResultOnly) {
  Observe({8042});
  // Fields are set on both sides of the cut: the flag, code and number belong to the leading
  // result, while the name and the mode lie behind it and must not be posted.
  TDCSSetConfInfoResult_Api set;
  std::memset(&set, 0, sizeof set);
  set.bSuccess = 1;
  set.dwErrorcode = 0;
  std::strcpy(set.achConfe164, "0512777");
  std::strcpy(set.achConfname, "weekly");
  set.emConfmode = 2;
  Feed(8042, set);
  const ctrltest::Note note = Only(8042);
  ASSERT_EQ(Keys(note), (std::vector<std::string>{"TDCSResult_Api"}));
  const mtc::platform::Box box = BoxOf(note, "TDCSResult_Api");
  // The size is asserted before the memcmp below, which would read past a shorter box.
  ASSERT_EQ(box.size(), sizeof(TDCSResult_Api));
  // Works because the longer struct begins with the same fields in the same layout as the short
  // one.
  EXPECT_EQ(std::memcmp(box.data(), &set, sizeof(TDCSResult_Api)), 0);
  const auto result = ValueOf<TDCSResult_Api>(note, "TDCSResult_Api");
  EXPECT_EQ(result.bSuccess, 1);
  EXPECT_STREQ(result.achConfe164, "0512777");
  EXPECT_EQ(print_.CountContaining("payload"), 0u);  // longer is not short
}

// 8115 and 8116: both signed fields whole.
TEST_F(DcsEventsTest, TheConnectionResultsKeepTheirSignedFields) {
  for (uint32_t event : {8115u, 8116u}) {
    SCOPED_TRACE(event);
    Observe({8115, 8116});
    ClearNotes();
    TDCSConnectResult_Api connect;
    // Both fields are assigned, and the struct's encoding has nothing beyond these two integers,
    // so no memset is needed here.
    connect.bSuccess = -1;
    // The smallest 32-bit value, written as a subtraction because the literal 2147483648 does not
    // fit an int before the minus sign applies.
    connect.emErrorcode = -2147483647 - 1;
    Feed(event, connect);
    const auto got = ValueOf<TDCSConnectResult_Api>(Only(event), "TDCSConnectResult_Api");
    EXPECT_EQ(got.bSuccess, -1);
    EXPECT_EQ(got.emErrorcode, -2147483647 - 1);
  }
}

// A payload shorter than its record: the rest zero, one log line for the
// number however often it comes.
TEST_F(DcsEventsTest, AShortPayloadIsZeroFilledAndLoggedOnce) {
  Observe({8088});
  // The first buffer is complete, so the log line at the end can only concern the second one.
  const std::vector<uint8_t> content = Pattern(sizeof(TDCSOperContent_Api), 1);
  const std::vector<uint8_t> line = Pattern(40, 2);  // of 168
  for (int i = 0; i < 3; ++i) {
    // Clears the notes but not the prints, so the log lines of the three rounds add up for the
    // count at the end.
    ClearNotes();
    ctrltest::FeedBytes(8088, content, line);
    const mtc::platform::Box box = BoxOf(Only(8088), "TDCSWbLineOperInfo_Api");
    // The box has the full size however little arrived. The 168 bytes are a 65-byte text padded to
    // 68, a 4-byte number, a 72-byte entity, two points of 8 bytes and two 4-byte numbers.
    ASSERT_EQ(box.size(), sizeof(TDCSWbLineOperInfo_Api));
    // The 40 delivered bytes are kept as they came, and the loop below checks that bytes 40 to 167
    // are zero.
    EXPECT_EQ(std::memcmp(box.data(), line.data(), line.size()), 0);
    for (size_t b = line.size(); b < box.size(); ++b) ASSERT_EQ(box.data()[b], 0) << "byte " << b;
  }
  EXPECT_EQ(print_.CountContaining("event 8088: payload 2 has 40 bytes"), 1u);
  // Together with the line above this shows that the one log line names payload 2 and that no
  // other payload line was printed.
  EXPECT_EQ(print_.CountContaining("payload"), 1u);
}

// 8105 is taken (1) and posts nothing; 8037 and the other unmapped numbers
// are not handled (0), post nothing and are printed as not processed.
TEST_F(DcsEventsTest, TheSilentEraseAnswerIsTakenAndUnmappedNumbersAreNot) {
  ObserveAll();
  const std::vector<uint8_t> content = Pattern(sizeof(TDCSOperContent_Api), 5);
  const std::vector<uint8_t> erase = Pattern(sizeof(TDCSWbReginEraseOperInfo_Api), 6);
  // The event is built by hand to call the adapter directly and see HandleMsg's return value. It
  // points into the two vectors, which have to live until the calls are done.
  MtApiEvent ev;
  ev.dwEventId = 8105;
  ev.pData1 = content.data();
  ev.dwLen1 = uint32_t(content.size());
  ev.pData2 = erase.data();
  ev.dwLen2 = uint32_t(erase.size());
  ev.dwSessionId = 1;
  EXPECT_EQ(Dcs()->HandleMsg(ev), 1u);
  // Only the number changes. The same buffers are refused, so the return value depends on the
  // mapping and not on the data.
  ev.dwEventId = 8037;
  EXPECT_EQ(Dcs()->HandleMsg(ev), 0u);
  (void)Drain();
  EXPECT_TRUE(Notes().empty());
  // Drops what the direct calls printed. From here on the events take the normal way in, and their
  // lines are counted exactly.
  print_.Clear();
  ctrltest::FeedBytes(8105, content, erase);
  for (uint32_t event : kNotRegistered) ctrltest::FeedBytes(event, content);
  (void)Drain();
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(print_.Count(ctrltest::NotProcessed(8105)), 0u);
  // Exactly one line for each number, so neither a missing nor a repeated print passes.
  for (uint32_t event : kNotRegistered) EXPECT_EQ(print_.Count(ctrltest::NotProcessed(event)), 1u) << event;
  EXPECT_TRUE(TraceLines(print_).empty());
}

// ---- the queues on the real pool ----------------------------------------------------------

using Recorder = ctrltest::QueueRecorder;

class DcsQueuesTest : public ctrltest::PoolQueuesTest {};

// Goes by the table's queue column. An unmapped number would fail the test inside RowOf and then
// count as concurrent, like the row it returns.
bool IsSerial(uint32_t event) { return RowOf(event).queue == kSerial; }

// With the serial queue held by its first event, every serial event waits
// and every other arrives; released, the serial events arrive in the order
// they came.
TEST_F(DcsQueuesTest, SerialEventsWaitForTheHeldQueueAndKeepTheirOrderTheOthersDoNot) {
  constexpr uint32_t kHeld = 8054;
  // The recorder stops in the observer of this event until Release, which keeps the serial queue
  // busy for as long as the test needs.
  Recorder rec(kHeld);
  for (const Row& row : kRows)
    if (row.kind != kSilent) rec.Observe(row.event);
  FeedPayload(kHeld, PayloadOf(RowOf(kHeld)));
  // Waits until the observer is really inside the event. Feeding the others earlier could let a
  // serial one run before the queue was blocked.
  ASSERT_TRUE(rec.WaitHeld());
  std::vector<uint32_t> fed;
  // Feeds the complete table, including 8054 a second time, so that number arrives twice in the
  // end: once as the held event and once in its row's place.
  for (const Row& row : kRows) {
    if (row.kind == kSilent) continue;
    FeedPayload(row.event, PayloadOf(row));
    fed.push_back(row.event);
  }
  const size_t concurrent = Only(fed, [](uint32_t e) { return !IsSerial(e); }).size();
  // 86 rows less the silent one leave 85, of which 33 are concurrent and 52 serial.
  EXPECT_EQ(concurrent, 33u);
  // Waits with "at least", so a serial event that slips through does not cause a timeout but is
  // caught by the checks below.
  ASSERT_TRUE(rec.WaitFor([&](const std::vector<uint32_t>& a) { return a.size() >= concurrent; }))
      << rec.Arrived().size() << " of " << concurrent;
  const std::vector<uint32_t> early = rec.Arrived();
  EXPECT_EQ(Only(early, IsSerial), std::vector<uint32_t>{}) << "a serial event ran beside the held one";
  // The held event is not among the arrivals until it is released, so the count is that of the
  // concurrent events alone.
  EXPECT_EQ(early.size(), concurrent);

  rec.Release();
  // 85 fed in the loop and the held one make 86 arrivals.
  ASSERT_TRUE(rec.WaitFor([&](const std::vector<uint32_t>& a) { return a.size() == fed.size() + 1; }));
  std::vector<uint32_t> serialOrder{kHeld};
  for (uint32_t e : Only(fed, IsSerial)) serialOrder.push_back(e);
  EXPECT_EQ(serialOrder.size(), 53u);  // the 52 and the held one
  // The complete sequence is compared, starting with the held event, so two serial events that
  // swap places fail the test.
  EXPECT_EQ(Only(rec.Arrived(), IsSerial), serialOrder);
}

// A line, a circle and a rectangle in a row arrive in that order; a sub-page
// between them may arrive anywhere, also while the line's observer runs.
TEST_F(DcsQueuesTest, LineCircleRectangleArriveInOrderASubPageAnywhere) {
  const Payload line = PayloadOf(RowOf(8065)), circle = PayloadOf(RowOf(8066)), rect = PayloadOf(RowOf(8067)),
                sub = PayloadOf(RowOf(8071));
  {
    // This recorder lives in a block of its own and is gone before the second part creates another
    // for the same events.
    Recorder rec(8065);
    for (uint32_t e : {8065u, 8066u, 8067u, 8071u}) rec.Observe(e);
    FeedPayload(8065, line);
    // From here the serial queue is blocked, so the circle and the rectangle fed below have to
    // wait while the sub-pages do not.
    ASSERT_TRUE(rec.WaitHeld());
    FeedPayload(8071, sub);
    FeedPayload(8066, circle);
    FeedPayload(8071, sub);
    FeedPayload(8067, rect);
    ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 2; }));
    // Both sub-pages came through while the line was held, and neither the circle nor the
    // rectangle did.
    EXPECT_EQ(rec.Arrived(), (std::vector<uint32_t>{8071, 8071}));
    rec.Release();
    // The line, the circle, the rectangle and the two sub-pages make five.
    ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 5; }));
    EXPECT_EQ(Only(rec.Arrived(), IsSerial), (std::vector<uint32_t>{8065, 8066, 8067}));
  }
  // Many rounds, nothing held: the order holds every time.
  constexpr int kRounds = 200;
  // Without a number to hold, the recorder only notes arrivals, and the pool runs at its own pace.
  Recorder rec;
  for (uint32_t e : {8065u, 8066u, 8067u, 8071u}) rec.Observe(e);
  std::vector<uint32_t> expected;
  for (int i = 0; i < kRounds; ++i) {
    FeedPayload(8065, line);
    FeedPayload(8071, sub);
    FeedPayload(8066, circle);
    FeedPayload(8067, rect);
    // The sub-page is left out because its place is not fixed. The list grows to 600 entries over
    // the 200 rounds.
    expected.insert(expected.end(), {8065, 8066, 8067});
  }
  // Four events a round make 800 arrivals. Waiting for all of them keeps the comparison below from
  // judging a partial list.
  ASSERT_TRUE(rec.WaitFor([&](const std::vector<uint32_t>& a) { return a.size() == size_t(kRounds) * 4; }));
  EXPECT_EQ(Only(rec.Arrived(), IsSerial), expected);
  // Sub-pages may arrive out of place but none may be lost or doubled, so their number is checked
  // on its own.
  EXPECT_EQ(Only(rec.Arrived(), [](uint32_t e) { return e == 8071; }).size(), size_t(kRounds));
  // Arrival order alone would not reveal two observers overlapping, so this also requires that the
  // line's observer was never running more than once at a time.
  EXPECT_EQ(rec.MostAtOnce(8065), 1);
}

}  // namespace dcsevtest
