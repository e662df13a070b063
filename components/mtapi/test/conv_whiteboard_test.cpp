// The converters of the whiteboard operations: the header of a received
// operation, the shapes, pencils and images, page actions, the display and
// picture transforms (nine values out, at most ten in), the region erase
// (at most 32 erased ids and 128 created graphs out; 64 and 128 in) and the
// picture deletion. Every list and count of a received record stays within
// its array; absent sub-records give their defaults.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "conv_test_support.h"
#include "mtapi/mtapi_structs.h"
#include "mtapi_app.h"
#include "mtapi_factory.h"
#include "mtbasefset.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtcrypto.h"
#include "structdcs.pb.h"

namespace conv_whiteboard_test {

// ---- sizes of the structs, by their members' layout

static_assert(sizeof(TDCSWbPoint_Api) == 8);
// An id text with its padding takes 68 bytes and the lock flag 4, which makes 72. Every shape
// below starts its sum from this number, so a change here moves the sizes of all structs that
// embed an entity.
static_assert(sizeof(TDCSWbEntity_Api) == 72);
// 72 for the entity, 8 for each of the two end points, 4 for the line width and 4 for the colour:
// 96. Circle and rectangle carry the same members and so the same size.
static_assert(sizeof(TDCSWbLine_Api) == 96);
static_assert(sizeof(TDCSWbCircle_Api) == 96);
static_assert(sizeof(TDCSWbRectangle_Api) == 96);
// The board id and the sub-page number take 72 bytes in front of the 96-byte shape, 168 in all.
static_assert(sizeof(TDCSWbLineOperInfo_Api) == 168);
static_assert(sizeof(TDCSWbCircleOperInfo_Api) == 168);
static_assert(sizeof(TDCSWbRectangleOperInfo_Api) == 168);
// 72 for the entity, 4 for the count, 3001 points of 8 bytes (24008), then 4 each for width and
// colour: 24092.
static_assert(sizeof(TDCSWbPencil_Api) == 24092);
static_assert(sizeof(TDCSWbColorPen_Api) == 24092);
// 72 + 24092 gives 24164; the pencil operation has 4 bytes more than the colour pen for its
// bFinished flag.
static_assert(sizeof(TDCSWbPencilOperInfo_Api) == 24168);
static_assert(sizeof(TDCSWbColorPenOperInfo_Api) == 24164);
static_assert(sizeof(TDCSWbImage_Api) == 356);
static_assert(sizeof(TDCSWbImageOperInfo_Api) == 428);
static_assert(sizeof(TDCSWbAddSubPageInfo_Api) == 72);
static_assert(sizeof(TDCSWbZoomInfo_Api) == 72);
static_assert(sizeof(TDCSWbTabPageIdInfo_Api) == 72);
// 72 for board and page, 16 for the two points and 4 for the bPexdora flag.
static_assert(sizeof(TDCSWbEraseOperInfo_Api) == 92);
static_assert(sizeof(TDCSScrollScreenInfo_Api) == 80);
// 72 bytes and the ten slots of 33 make 402; two bytes of padding round the struct up to a
// multiple of four.
static_assert(sizeof(TDCSWbDisPlayInfo_Api) == 404);
// Two flags (8), a 16-byte type, a 64-byte entity id, the point count (4), 3000 points (24000) and
// four numbers (16) add up to 24108.
static_assert(sizeof(TDCSWbEraseCreateGraphs_Api) == 24108);
// Most of this is the 128 created graphs, 128 * 24108 = 3085824 bytes. At about 3 MB the struct is
// too large for an ordinary stack, so the tests hold it through the pointer that New returns.
static_assert(sizeof(TDCSWbReginEraseOperInfo_Api) == 3114216);
static_assert(sizeof(TDCSWbInsertPicOperInfo_Api) == 680);
// A 129-byte id and ten slots of 33 bytes. With char members alone there is no padding, so
// consecutive graphs in an array touch each other and an overrun of one byte would already hit the
// neighbour.
static_assert(sizeof(TDCSWbGraphsInfo_Api) == 459);
// 72 + 4 + 201 * 459 is 92335, rounded up by one byte to the alignment of the 4-byte members.
static_assert(sizeof(TDCSWbPitchPicOperInfo_Api) == 92336);
// 72 + 4 + 3001 * 129 is 387205, rounded up by three bytes.
static_assert(sizeof(TDCSWbDelPicOperInfo_Api) == 387208);
static_assert(sizeof(TDCSOperContent_Api) == 220);

// The capacities the operations hold.
static_assert(sizeof(TDCSWbPencil_Api::atList) / sizeof(TDCSWbPoint_Api) == 3001);
// A created graph holds one point fewer than a pencil or the erase path itself, so the converters
// cannot share one limit for all point lists.
static_assert(sizeof(TDCSWbEraseCreateGraphs_Api::atPoint) / sizeof(TDCSWbPoint_Api) == 3000);
static_assert(sizeof(TDCSWbReginEraseOperInfo_Api::atPoint) / sizeof(TDCSWbPoint_Api) == 3001);
// There is room for 64 ids of 64 bytes plus a terminating zero. The array is twice as long as the
// list a sender puts out, so receiving and sending need separate limits.
static_assert(sizeof(TDCSWbReginEraseOperInfo_Api::achEraseGraphsId) == 64 * 65);
static_assert(sizeof(TDCSWbReginEraseOperInfo_Api::atCreateGraphList) / sizeof(TDCSWbEraseCreateGraphs_Api) == 128);
// Ten slots of 32 characters and a terminating zero. Nine of them are sent, while a received
// record may fill all ten.
static_assert(sizeof(TDCSWbDisPlayInfo_Api::achMatrixvalue) == 10 * 33);
static_assert(sizeof(TDCSWbPitchPicOperInfo_Api::atGraphsinfo) / sizeof(TDCSWbGraphsInfo_Api) == 201);
static_assert(sizeof(TDCSWbDelPicOperInfo_Api::achGraphsid) == 3001 * 129);

// ---- helpers

using convtest::Chars;
using convtest::New;
using convtest::Numbered;

// Cuts the text at width - 1 bytes, so the result always ends in a zero. The whole array is
// cleared first because some tests compare structs with memcmp, where bytes left behind the text
// would count. The width must be at least 1, as width - 1 would wrap around for 0.
void SetText(char* dst, size_t width, const std::string& text) {
  std::memset(dst, 0, width);
  std::memcpy(dst, text.data(), std::min(text.size(), width - 1));
}

// Tells whether a converter left memory alone, by looking for the fill byte the test put there.
// Reading through unsigned char matters: in a signed char, 0xAB would be -85 and never equal 171.
// A length of 0 gives true.
bool AllBytes(const void* p, size_t n, unsigned char value) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i] != value) return false;
  }
  return true;
}

// ---- every converter is there

TEST(ConvWhiteboard, EveryConverterLinks) {
  // Each static_cast names the exact signature, so a converter declared with other parameter types
  // fails to compile, and one declared but not defined fails to link. The casts to const void*
  // only bring the different function types into one array. CONV_WB_PAIR expands to two elements,
  // the sending and the receiving converter of one operation; the entries written out by hand are
  // checked in one direction only.
  const void* const converters[] = {
      reinterpret_cast<const void*>(static_cast<int (*)(const mt::TDCSOperContent*, TDCSOperContent_Api*)>(
          &Pb2Api_TDCSOperContent)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TDCSWbEntity*, TDCSWbEntity_Api*)>(&Pb2Api_TDCSWbEntity)),
      reinterpret_cast<const void*>(static_cast<int (*)(const mt::TDCSWbLine*, TDCSWbLine_Api*)>(&Pb2Api_TDCSWbLine)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TDCSWbCircle*, TDCSWbCircle_Api*)>(&Pb2Api_TDCSWbCircle)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TDCSWbRectangle*, TDCSWbRectangle_Api*)>(&Pb2Api_TDCSWbRectangle)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TDCSWbPencil*, TDCSWbPencil_Api*)>(&Pb2Api_TDCSWbPencil)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TDCSWbColorPen*, TDCSWbColorPen_Api*)>(&Pb2Api_TDCSWbColorPen)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TDCSWbImage*, TDCSWbImage_Api*)>(&Pb2Api_TDCSWbImage)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const TDCSWbEraseCreateGraphs_Api*, mt::TDCSWbEraseCreateGraphs*)>(
              &Api2Pb_TDCSWbEraseCreateGraphs)),
#define CONV_WB_PAIR(X)                                                                                      \
  reinterpret_cast<const void*>(static_cast<int (*)(const X##_Api*, mt::X*)>(&Api2Pb_##X)),                 \
      reinterpret_cast<const void*>(static_cast<int (*)(const mt::X*, X##_Api*)>(&Pb2Api_##X))
      CONV_WB_PAIR(TDCSWbLineOperInfo),
      CONV_WB_PAIR(TDCSWbCircleOperInfo),
      CONV_WB_PAIR(TDCSWbRectangleOperInfo),
      CONV_WB_PAIR(TDCSWbPencilOperInfo),
      CONV_WB_PAIR(TDCSWbColorPenOperInfo),
      CONV_WB_PAIR(TDCSWbImageOperInfo),
      CONV_WB_PAIR(TDCSWbAddSubPageInfo),
      CONV_WB_PAIR(TDCSWbEraseOperInfo),
      CONV_WB_PAIR(TDCSWbZoomInfo),
      CONV_WB_PAIR(TDCSWbTabPageIdInfo),
      CONV_WB_PAIR(TDCSScrollScreenInfo),
      CONV_WB_PAIR(TDCSWbDisPlayInfo),
      CONV_WB_PAIR(TDCSWbReginEraseOperInfo),
      CONV_WB_PAIR(TDCSWbInsertPicOperInfo),
      CONV_WB_PAIR(TDCSWbPitchPicOperInfo),
      CONV_WB_PAIR(TDCSWbDelPicOperInfo),
#undef CONV_WB_PAIR
  };
  // The real check has already happened at compile and link time; the loop makes use of the
  // addresses and gives the test something to report.
  for (const void* c : converters) EXPECT_NE(nullptr, c);
}

// ---- null pointers

TEST(ConvWhiteboard, NullSourceOrDestinationConvertsNothing) {
  // The fill byte 0xAB is neither zero nor a plausible value, so both a cleared and a converted
  // member would stand out against it.
  auto api = New<TDCSWbReginEraseOperInfo_Api>(0xAB);
  EXPECT_EQ(0, Pb2Api_TDCSWbReginEraseOperInfo(nullptr, api.get()));
  EXPECT_TRUE(AllBytes(api.get(), sizeof(*api), 0xAB));
  mt::TDCSWbReginEraseOperInfo rec;
  EXPECT_EQ(0, Pb2Api_TDCSWbReginEraseOperInfo(&rec, nullptr));
  // The source here is still all 0xAB, so its counts read 0xABABABAB. The null destination has to
  // be noticed before any of the lists is walked.
  EXPECT_EQ(0, Api2Pb_TDCSWbReginEraseOperInfo(api.get(), nullptr));
  EXPECT_EQ(0, Api2Pb_TDCSWbReginEraseOperInfo(nullptr, &rec));
  // A size of 0 shows that no field was set at all; even a field present with the value zero would
  // add its tag and value bytes.
  EXPECT_EQ(0u, rec.ByteSizeLong());

  // The header is only 220 bytes and can live on the stack, unlike the operation structs.
  TDCSOperContent_Api head;
  std::memset(&head, 0xAB, sizeof head);
  EXPECT_EQ(0, Pb2Api_TDCSOperContent(nullptr, &head));
  EXPECT_TRUE(AllBytes(&head, sizeof head, 0xAB));

  // One operation of each kind of body: a shape, a point list, an image, transform values, an id
  // list and a graph list. A null source must return 0 before defaults are written, which is
  // different from a record whose sub-record is absent: that returns 1 and does write them.
  auto line = New<TDCSWbLineOperInfo_Api>(0xAB);
  auto pencil = New<TDCSWbPencilOperInfo_Api>(0xAB);
  auto image = New<TDCSWbImageOperInfo_Api>(0xAB);
  auto display = New<TDCSWbDisPlayInfo_Api>(0xAB);
  auto del = New<TDCSWbDelPicOperInfo_Api>(0xAB);
  auto pitch = New<TDCSWbPitchPicOperInfo_Api>(0xAB);
  EXPECT_EQ(0, Pb2Api_TDCSWbLineOperInfo(nullptr, line.get()));
  EXPECT_EQ(0, Pb2Api_TDCSWbPencilOperInfo(nullptr, pencil.get()));
  EXPECT_EQ(0, Pb2Api_TDCSWbImageOperInfo(nullptr, image.get()));
  EXPECT_EQ(0, Pb2Api_TDCSWbDisPlayInfo(nullptr, display.get()));
  EXPECT_EQ(0, Pb2Api_TDCSWbDelPicOperInfo(nullptr, del.get()));
  EXPECT_EQ(0, Pb2Api_TDCSWbPitchPicOperInfo(nullptr, pitch.get()));
  // The comparisons run over the full size of each struct, padding and unused array slots
  // included, so even clearing the destination up front would fail here.
  EXPECT_TRUE(AllBytes(line.get(), sizeof(*line), 0xAB));
  EXPECT_TRUE(AllBytes(pencil.get(), sizeof(*pencil), 0xAB));
  EXPECT_TRUE(AllBytes(image.get(), sizeof(*image), 0xAB));
  EXPECT_TRUE(AllBytes(display.get(), sizeof(*display), 0xAB));
  EXPECT_TRUE(AllBytes(del.get(), sizeof(*del), 0xAB));
  EXPECT_TRUE(AllBytes(pitch.get(), sizeof(*pitch), 0xAB));
}

// ---- the header of a received operation

TEST(ConvWhiteboard, OperationHeaderLeavesKindAndLastMember) {
  mt::TDCSOperContent rec;
  // The kind is set in the record on purpose, to show that the converter does not carry it over.
  // Code that needs emOper in the struct has to fill it in itself.
  rec.set_oper(mt::emWbReginErase);
  rec.set_msgid(41);
  // The three texts probe the 64-character limit from both sides: 70 characters lose six, 64 fit
  // whole and 65 lose the last one.
  rec.set_tabid(Chars(70, 't'));
  rec.set_wbpageid(3);
  rec.set_confe164(Chars(64, 'c'));
  rec.set_msgsequence(900);
  rec.set_frome164(Chars(65, 'f'));
  TDCSOperContent_Api head;
  std::memset(&head, 0xAB, sizeof head);
  ASSERT_EQ(1, Pb2Api_TDCSOperContent(&rec, &head));
  // Both members still hold the fill byte after a successful conversion, so whoever reads them
  // gets what was in the struct before the call.
  EXPECT_TRUE(AllBytes(&head.emOper, sizeof head.emOper, 0xAB));
  EXPECT_TRUE(AllBytes(&head.dwReserved, sizeof head.dwReserved, 0xAB));
  EXPECT_EQ(41u, head.dwMsgid);
  EXPECT_EQ(Chars(64, 't'), head.achTabid);
  EXPECT_EQ(3u, head.dwWbpageid);
  EXPECT_EQ(900u, head.dwMsgsequence);
  EXPECT_EQ(Chars(64, 'c'), head.achConfe164);
  EXPECT_EQ(Chars(64, 'f'), head.achFrome164);
}

// ---- shapes, pencils, images

// The defaults of an absent sub-record (padding bytes aside).
template <typename Entity>
void ExpectDefaultEntity(const Entity& e) {
  // The whole id array is compared, not just its first byte, so old content left behind a
  // terminating zero would be found as well.
  EXPECT_TRUE(AllBytes(e.achEntityid, sizeof e.achEntityid, 0));
  EXPECT_EQ(0, e.bLock);
}

// Line, circle and rectangle are separate types with the same member names, which lets one
// template check all three.
template <typename Shape>
void ExpectDefaultShape(const Shape& s) {
  ExpectDefaultEntity(s.tEntity);
  EXPECT_EQ(0, s.tBeginpt.iPosx);
  EXPECT_EQ(0, s.tBeginpt.iPosy);
  EXPECT_EQ(0, s.tEndpt.iPosx);
  EXPECT_EQ(0, s.tEndpt.iPosy);
  EXPECT_EQ(0u, s.dwLinewidth);
  EXPECT_EQ(0u, s.dwRgb);
}

// A received shape, pencil, colour-pen or image operation without its
// sub-record: every member of the body from the defaults.
TEST(ConvWhiteboard, AbsentShapeGivesDefaults) {
  {
    // Board and page are set while the line is missing, so the test also shows that the outer
    // members are still converted when the body falls back to defaults.
    mt::TDCSWbLineOperInfo rec;
    rec.set_tabid("board");
    rec.set_subpageid(2);
    auto api = New<TDCSWbLineOperInfo_Api>(0xAB);
    // An absent sub-record is no failure: the return value is 1, and the caller cannot tell from
    // it that the shape was missing.
    ASSERT_EQ(1, Pb2Api_TDCSWbLineOperInfo(&rec, api.get()));
    EXPECT_STREQ("board", api->achTabid);
    EXPECT_EQ(2u, api->dwSubpageid);
    ExpectDefaultShape(api->tLine);
  }
  {
    mt::TDCSWbCircleOperInfo rec;
    auto api = New<TDCSWbCircleOperInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TDCSWbCircleOperInfo(&rec, api.get()));
    ExpectDefaultShape(api->tCircle);
  }
  {
    mt::TDCSWbRectangleOperInfo rec;
    auto api = New<TDCSWbRectangleOperInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TDCSWbRectangleOperInfo(&rec, api.get()));
    ExpectDefaultShape(api->tRectangle);
  }
  {
    // The count of 0 is the member that matters most here, since it alone tells a reader how many
    // slots of atList are valid. The slots themselves are not compared.
    mt::TDCSWbPencilOperInfo rec;
    auto api = New<TDCSWbPencilOperInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TDCSWbPencilOperInfo(&rec, api.get()));
    EXPECT_EQ(0, api->bFinished);
    ExpectDefaultEntity(api->tPencil.tEntity);
    EXPECT_EQ(0u, api->tPencil.dwCount);
    EXPECT_EQ(0u, api->tPencil.dwLinewidth);
    EXPECT_EQ(0u, api->tPencil.dwRgb);
  }
  {
    mt::TDCSWbColorPenOperInfo rec;
    auto api = New<TDCSWbColorPenOperInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TDCSWbColorPenOperInfo(&rec, api.get()));
    ExpectDefaultEntity(api->tColoepen.tEntity);
    EXPECT_EQ(0u, api->tColoepen.dwCount);
    EXPECT_EQ(0u, api->tColoepen.dwLinewidth);
    EXPECT_EQ(0u, api->tColoepen.dwRgb);
  }
  {
    // An image that is missing altogether gives state 0, whereas a state that is present but out
    // of range gives 4. The two cases must not be merged.
    mt::TDCSWbImageOperInfo rec;
    auto api = New<TDCSWbImageOperInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TDCSWbImageOperInfo(&rec, api.get()));
    const TDCSWbImage_Api& img = api->tImage;
    ExpectDefaultEntity(img.tEntity);
    EXPECT_EQ(0, img.tBoardpt.iPosx);
    EXPECT_EQ(0, img.tBoardpt.iPosy);
    EXPECT_EQ(0u, img.dwWidth);
    EXPECT_EQ(0u, img.dwHeight);
    EXPECT_EQ(0, img.emNetworkstate);  // the default state, downloading
    EXPECT_TRUE(AllBytes(img.achFilename, sizeof img.achFilename, 0));
    EXPECT_EQ(0, img.bBkimg);
  }
}

TEST(ConvWhiteboard, LineBothWays) {
  auto api = New<TDCSWbLineOperInfo_Api>(0);
  SetText(api->achTabid, sizeof api->achTabid, "tab");
  api->dwSubpageid = 4;
  SetText(api->tLine.tEntity.achEntityid, sizeof api->tLine.tEntity.achEntityid, "line-1");
  // Any nonzero flag counts as true. The 2 goes out as a bool and therefore comes back as 1, so a
  // flag does not survive the round trip bit for bit.
  api->tLine.tEntity.bLock = 2;
  // Negative coordinates are valid and must keep their sign in both directions; the four values
  // all differ, so a swap of x and y or of the two points shows up.
  api->tLine.tBeginpt = {-5, 7};
  api->tLine.tEndpt = {300, -400};
  api->tLine.dwLinewidth = 3;
  api->tLine.dwRgb = 0xFF00FFu;
  mt::TDCSWbLineOperInfo rec;
  ASSERT_EQ(1, Api2Pb_TDCSWbLineOperInfo(api.get(), &rec));
  EXPECT_EQ("tab", rec.tabid());
  EXPECT_EQ(4u, rec.subpageid());
  ASSERT_TRUE(rec.has_line());
  EXPECT_EQ("line-1", rec.line().entity().entityid());
  EXPECT_TRUE(rec.line().entity().lock());
  EXPECT_EQ(-5, rec.line().beginpt().posx());
  EXPECT_EQ(7, rec.line().beginpt().posy());
  EXPECT_EQ(300, rec.line().endpt().posx());
  EXPECT_EQ(-400, rec.line().endpt().posy());
  EXPECT_EQ(3u, rec.line().linewidth());
  EXPECT_EQ(0xFF00FFu, rec.line().rgb());

  // Filled with 0xAB rather than zero, so that a member the converter forgets cannot pass for a
  // converted one.
  auto back = New<TDCSWbLineOperInfo_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TDCSWbLineOperInfo(&rec, back.get()));
  EXPECT_STREQ("tab", back->achTabid);
  EXPECT_STREQ("line-1", back->tLine.tEntity.achEntityid);
  EXPECT_EQ(1, back->tLine.tEntity.bLock);
  EXPECT_EQ(-5, back->tLine.tBeginpt.iPosx);
  EXPECT_EQ(-400, back->tLine.tEndpt.iPosy);
  EXPECT_EQ(0xFF00FFu, back->tLine.dwRgb);
}

// Zero members go out as present fields; member 1 of the page-count and zoom
// operations carries their own field.
TEST(ConvWhiteboard, PageOperationsSetEveryField) {
  // The presence checks are the point of this block: an empty board id and page 0 must be
  // distinguishable from fields that were never set, so the sender may not skip zero values.
  auto page = New<TDCSWbTabPageIdInfo_Api>(0);
  mt::TDCSWbTabPageIdInfo pageRec;
  ASSERT_EQ(1, Api2Pb_TDCSWbTabPageIdInfo(page.get(), &pageRec));
  EXPECT_TRUE(pageRec.has_tabid());
  EXPECT_TRUE(pageRec.has_subpageid());
  EXPECT_EQ("", pageRec.tabid());

  auto add = New<TDCSWbAddSubPageInfo_Api>(0);
  add->dwSubpagecount = 6;
  mt::TDCSWbAddSubPageInfo addRec;
  ASSERT_EQ(1, Api2Pb_TDCSWbAddSubPageInfo(add.get(), &addRec));
  EXPECT_EQ(6u, addRec.subpagecount());
  // The changed record is read back into the struct it came from; 9 replaces the 6, so the count
  // is overwritten and not added to.
  addRec.set_subpagecount(9);
  ASSERT_EQ(1, Pb2Api_TDCSWbAddSubPageInfo(&addRec, add.get()));
  EXPECT_EQ(9u, add->dwSubpagecount);

  auto zoom = New<TDCSWbZoomInfo_Api>(0);
  zoom->dwZoom = 150;
  mt::TDCSWbZoomInfo zoomRec;
  ASSERT_EQ(1, Api2Pb_TDCSWbZoomInfo(zoom.get(), &zoomRec));
  EXPECT_EQ(150u, zoomRec.zoom());

  auto erase = New<TDCSWbEraseOperInfo_Api>(0);
  erase->tBeginpt = {1, 2};
  erase->tEndpt = {3, 4};
  // As with the lock flag, a value of 5 has to arrive as a plain true.
  erase->bPexdora = 5;
  mt::TDCSWbEraseOperInfo eraseRec;
  ASSERT_EQ(1, Api2Pb_TDCSWbEraseOperInfo(erase.get(), &eraseRec));
  EXPECT_TRUE(eraseRec.pexdora());
  EXPECT_EQ(4, eraseRec.endpt().posy());

  auto scroll = New<TDCSScrollScreenInfo_Api>(0);
  // The scroll position is a sub-record of its own and must be created by the sender; the negative
  // x checks that it stays signed.
  scroll->tPoint = {-8, 9};
  mt::TDCSScrollScreenInfo scrollRec;
  ASSERT_EQ(1, Api2Pb_TDCSScrollScreenInfo(scroll.get(), &scrollRec));
  ASSERT_TRUE(scrollRec.has_point());
  EXPECT_EQ(-8, scrollRec.point().posx());
}

// Points of a received pencil: count and slots as the list gives them, up
// to the array's 3001 (a longer list never walks past the array).
TEST(ConvWhiteboard, ReceivedPencilPointsStayInTheArray) {
  struct Case {
    int points;
    uint32_t count;
  };
  // Below the limit, empty, exactly full and four too many. In the last case the points 3001 to
  // 3004 are dropped and the call still returns 1.
  const Case cases[] = {{5, 5}, {0, 0}, {3001, 3001}, {3005, 3001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    mt::TDCSWbPencilOperInfo rec;
    rec.set_finished(true);
    auto* pencil = rec.mutable_pencil();
    pencil->set_linewidth(2);
    pencil->set_rgb(77);
    for (int i = 0; i < c.points; ++i) {
      auto* p = pencil->add_list();
      p->set_posx(i);
      // With y as the negative of x, each slot identifies its point, and exchanged coordinates
      // would be noticed from the second point on.
      p->set_posy(-i);
    }
    auto api = New<TDCSWbPencilOperInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TDCSWbPencilOperInfo(&rec, api.get()));
    EXPECT_EQ(1, api->bFinished);
    // Asserted before the loop, because the loop trusts c.count as its bound.
    ASSERT_EQ(c.count, api->tPencil.dwCount);
    for (uint32_t i = 0; i < c.count; ++i) {
      ASSERT_EQ(static_cast<int>(i), api->tPencil.atList[i].iPosx);
      ASSERT_EQ(-static_cast<int>(i), api->tPencil.atList[i].iPosy);
    }
    // The first slot behind the count keeps its old bytes, so readers must go by dwCount and never
    // look for a zero point as an end mark. With 3001 points there is no such slot to look at.
    if (c.count < 3001) {
      EXPECT_TRUE(AllBytes(&api->tPencil.atList[c.count], sizeof(TDCSWbPoint_Api), 0xAB));
    }
    EXPECT_EQ(2u, api->tPencil.dwLinewidth);
    EXPECT_EQ(77u, api->tPencil.dwRgb);
  }
}

// Sent, the points below the count, behind those the record holds; a count
// above the array sends the array.
TEST(ConvWhiteboard, SentColourPenPointsAppendAndStayInTheArray) {
  auto api = New<TDCSWbColorPenOperInfo_Api>(0);
  // All 3001 slots get distinct points, although the first part sends only three, so that the
  // clamped send further down has known content up to its last slot.
  for (int i = 0; i < 3001; ++i) api->tColoepen.atList[i] = {i, i + 1};
  api->tColoepen.dwCount = 3;
  mt::TDCSWbColorPenOperInfo rec;
  ASSERT_EQ(1, Api2Pb_TDCSWbColorPenOperInfo(api.get(), &rec));
  // The second call into the same record is deliberate: the points 0, 1, 2 are followed by 0, 1, 2
  // again, so index 3 has x = 0 and index 5 has x = 2. A caller that wants only the current points
  // must start from an empty record.
  ASSERT_EQ(1, Api2Pb_TDCSWbColorPenOperInfo(api.get(), &rec));
  ASSERT_EQ(6, rec.coloepen().list_size());
  EXPECT_EQ(2, rec.coloepen().list(5).posx());
  EXPECT_EQ(0, rec.coloepen().list(3).posx());

  // The count exceeds the array by 1999. The sender must clamp it before reading, and the last
  // point sent is slot 3000.
  api->tColoepen.dwCount = 5000;
  mt::TDCSWbColorPenOperInfo big;
  ASSERT_EQ(1, Api2Pb_TDCSWbColorPenOperInfo(api.get(), &big));
  ASSERT_EQ(3001, big.coloepen().list_size());
  EXPECT_EQ(3000, big.coloepen().list(3000).posx());
}

// Image state, both ways: 0 to 6 pass, every other value is 4.
TEST(ConvWhiteboard, ImageStateOutsideItsRangeIsInitial) {
  struct Case {
    int32_t state;
    int32_t expected;
  };
  // The values 0 and 6 mark the ends of the valid range, 7 is the first one beyond it, and -1
  // checks that the comparison also covers negative numbers.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6},
                        {7, 4}, {9, 4}, {-1, 4}, {1000, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    auto api = New<TDCSWbImageOperInfo_Api>(0);
    api->tImage.emNetworkstate = c.state;
    SetText(api->tImage.achFilename, sizeof api->tImage.achFilename, "pic.png");
    mt::TDCSWbImageOperInfo rec;
    ASSERT_EQ(1, Api2Pb_TDCSWbImageOperInfo(api.get(), &rec));
    // The state must be present even when it is 0 or was replaced by 4.
    ASSERT_TRUE(rec.image().has_networkstate());
    EXPECT_EQ(c.expected, static_cast<int32_t>(rec.image().networkstate()));
    EXPECT_EQ("pic.png", rec.image().filename());

    // Received: a state the schema lacks travels as an unknown field of the
    // image (field 5, a varint).
    mt::TDCSWbImage image;
    // A known field in front of the handmade one; finding 640 again at the end shows that the odd
    // state did not disturb the rest of the image.
    image.set_width(640);
    std::string wire = image.SerializeAsString();
    // The tag byte is the field number shifted left by three plus the wire type: 5 * 8 + 0 = 40 =
    // 0x28.
    wire += '\x28';
    // Widened with its sign first, as protobuf writes negative enum values: -1 becomes 64 one-bits
    // and takes ten bytes on the wire.
    uint64_t v = static_cast<uint64_t>(static_cast<int64_t>(c.state));
    // Seven bits go out per byte, lowest first, with the top bit set while more follow. For 1000
    // (0x3E8) that is 0xE8, then 0x07. The do-while form is needed for the state 0, which still
    // takes one byte.
    do {
      wire += static_cast<char>((v & 0x7F) | (v > 0x7F ? 0x80 : 0));
      v >>= 7;
    } while (v != 0);
    mt::TDCSWbImageOperInfo in;
    // Parsing succeeds although the schema does not know the value, so it is the converter that
    // has to deal with it.
    ASSERT_TRUE(in.mutable_image()->ParseFromString(wire));
    auto back = New<TDCSWbImageOperInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TDCSWbImageOperInfo(&in, back.get()));
    // The same expectation as on the sending side: a received 7 gives 4, not the 0 an absent image
    // gives.
    EXPECT_EQ(c.expected, back->tImage.emNetworkstate);
    EXPECT_EQ(640u, back->tImage.dwWidth);
  }
}

// ---- transform values

// A display operation sends exactly nine values, slots 0 to 8 in order,
// whatever slot 9 holds.
TEST(ConvWhiteboard, DisplaySendsNineValues) {
  // An empty, a number-like and a plain text in the last slot: the number sent must not depend on
  // whether that slot looks used.
  const char* const slot9[] = {"", "9.9", "tenth"};
  for (const char* last : slot9) {
    SCOPED_TRACE(last);
    auto api = New<TDCSWbDisPlayInfo_Api>(0);
    for (int i = 0; i < 9; ++i) SetText(api->achMatrixvalue[i], 33, Numbered("m", i));
    SetText(api->achMatrixvalue[9], 33, last);
    mt::TDCSWbDisPlayInfo rec;
    ASSERT_EQ(1, Api2Pb_TDCSWbDisPlayInfo(api.get(), &rec));
    ASSERT_EQ(9, rec.matrixvalue_size());
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Numbered("m", i), rec.matrixvalue(i));
  }
  // Empty slots go out as nine empty values.
  auto empty = New<TDCSWbDisPlayInfo_Api>(0);
  // Empty values must not be skipped, because a value is known only by its position in the list;
  // dropping one would shift all those behind it.
  mt::TDCSWbDisPlayInfo rec;
  ASSERT_EQ(1, Api2Pb_TDCSWbDisPlayInfo(empty.get(), &rec));
  ASSERT_EQ(9, rec.matrixvalue_size());
  EXPECT_EQ("", rec.matrixvalue(8));
}

// Received values fill the slots in order, at most the ten there are, each
// cut at 32 bytes; no count, the slots behind keep their content.
TEST(ConvWhiteboard, ReceivedDisplayValuesFillTheSlots) {
  struct Case {
    int values;
    int filled;
  };
  // Exactly what a sender puts out, nothing, all ten slots, and four too many, of which v10 to v13
  // are dropped.
  const Case cases[] = {{9, 9}, {0, 0}, {10, 10}, {14, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    mt::TDCSWbDisPlayInfo rec;
    rec.set_tabid("t");
    for (int i = 0; i < c.values; ++i) rec.add_matrixvalue(Numbered("v", i));
    // The struct starts zeroed here so that unfilled slots read as empty texts. With no count in
    // the struct, what stood there before is all a reader sees of a slot that received nothing, so
    // a caller should clear the struct before converting.
    auto api = New<TDCSWbDisPlayInfo_Api>(0);
    ASSERT_EQ(1, Pb2Api_TDCSWbDisPlayInfo(&rec, api.get()));
    for (int i = 0; i < c.filled; ++i) EXPECT_EQ(Numbered("v", i), api->achMatrixvalue[i]);
    for (int i = c.filled; i < 10; ++i) EXPECT_TRUE(AllBytes(api->achMatrixvalue[i], 33, 0));
    EXPECT_STREQ("t", api->achTabid);
  }
  mt::TDCSWbDisPlayInfo rec;
  // 40 characters for a slot of 33 bytes: 32 are kept and the last byte becomes the terminating
  // zero. Slot 1, which got no value, still holds the fill byte.
  rec.add_matrixvalue(Chars(40, '1'));
  auto api = New<TDCSWbDisPlayInfo_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TDCSWbDisPlayInfo(&rec, api.get()));
  EXPECT_EQ(Chars(32, '1'), api->achMatrixvalue[0]);
  EXPECT_EQ('\0', api->achMatrixvalue[0][32]);
  EXPECT_TRUE(AllBytes(api->achMatrixvalue[1], 33, 0xAB));
}

TEST(ConvWhiteboard, InsertPictureTransformBothWays) {
  auto api = New<TDCSWbInsertPicOperInfo_Api>(0);
  SetText(api->achImgid, sizeof api->achImgid, "img");
  api->dwImgwidth = 800;
  api->dwImgheight = 600;
  api->tPoint = {10, 20};
  SetText(api->achPicname, sizeof api->achPicname, "photo");
  // The tenth slot is filled too, with p9, to show that this operation leaves it out in the same
  // way as the display operation.
  for (int i = 0; i < 10; ++i) SetText(api->achMatrixvalue[i], 33, Numbered("p", i));
  mt::TDCSWbInsertPicOperInfo rec;
  ASSERT_EQ(1, Api2Pb_TDCSWbInsertPicOperInfo(api.get(), &rec));
  EXPECT_EQ("img", rec.imgid());
  EXPECT_EQ(600u, rec.imgheight());
  EXPECT_EQ(20, rec.point().posy());
  EXPECT_EQ("photo", rec.picname());
  ASSERT_EQ(9, rec.matrixvalue_size());
  EXPECT_EQ("p8", rec.matrixvalue(8));

  // Only the first ten of the 15 fit: p0 to p8 from the sender, then q0 in slot 9. The values q1
  // to q5 are dropped and must not run into the members around the array, which the picture name
  // and width below help to check.
  for (int i = 0; i < 6; ++i) rec.add_matrixvalue(Numbered("q", i));  // 15 values in all
  auto back = New<TDCSWbInsertPicOperInfo_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TDCSWbInsertPicOperInfo(&rec, back.get()));
  EXPECT_STREQ("p0", back->achMatrixvalue[0]);
  EXPECT_STREQ("p8", back->achMatrixvalue[8]);
  EXPECT_STREQ("q0", back->achMatrixvalue[9]);
  EXPECT_STREQ("photo", back->achPicname);
  EXPECT_EQ(800u, back->dwImgwidth);
}

// A picture operation with two graphs sends two elements of nine values.
TEST(ConvWhiteboard, PictureOperationSendsEachGraphsNineValues) {
  auto api = New<TDCSWbPitchPicOperInfo_Api>(0);
  api->dwGraphsinfoNum = 2;
  for (int g = 0; g < 2; ++g) {
    SetText(api->atGraphsinfo[g].achGraphsid, 129, Numbered("graph", g));
    // The numbers run on from graph to graph: graph 0 holds m0 to m9 and graph 1 holds m10 to m19.
    // A value taken from the wrong graph would therefore be visible; m9 and m19 stay behind.
    for (int i = 0; i < 10; ++i) SetText(api->atGraphsinfo[g].achMatrixvalue[i], 33, Numbered("m", g * 10 + i));
  }
  mt::TDCSWbPitchPicOperInfo rec;
  ASSERT_EQ(1, Api2Pb_TDCSWbPitchPicOperInfo(api.get(), &rec));
  ASSERT_EQ(2, rec.graphsinfo_size());
  for (int g = 0; g < 2; ++g) {
    EXPECT_EQ(Numbered("graph", g), rec.graphsinfo(g).graphsid());
    ASSERT_EQ(9, rec.graphsinfo(g).matrixvalue_size());
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Numbered("m", g * 10 + i), rec.graphsinfo(g).matrixvalue(i));
  }
}

// Received graphs: at most 201, each with at most ten values, none spilling
// into the next graph.
TEST(ConvWhiteboard, ReceivedPictureGraphsStayInTheirArrays) {
  mt::TDCSWbPitchPicOperInfo rec;
  // Four graphs more than the array holds. The first one also has an id and a value list that are
  // too long, so the outer and the inner limits are tested in one record.
  for (int g = 0; g < 205; ++g) {
    auto* info = rec.add_graphsinfo();
    info->set_graphsid(g == 0 ? Chars(200, 'g') : Numbered("graph", g));
    for (int i = 0; i < (g == 0 ? 12 : 9); ++i) info->add_matrixvalue(Numbered("m", i));
  }
  auto api = New<TDCSWbPitchPicOperInfo_Api>(0);
  ASSERT_EQ(1, Pb2Api_TDCSWbPitchPicOperInfo(&rec, api.get()));
  ASSERT_EQ(201u, api->dwGraphsinfoNum);
  EXPECT_EQ(Chars(128, 'g'), api->atGraphsinfo[0].achGraphsid);
  // Of the twelve values of graph 0, m10 and m11 are dropped. Graph 1 must still have its own id
  // right behind it.
  EXPECT_STREQ("m9", api->atGraphsinfo[0].achMatrixvalue[9]);
  EXPECT_STREQ("graph1", api->atGraphsinfo[1].achGraphsid);
  EXPECT_STREQ("graph200", api->atGraphsinfo[200].achGraphsid);
  EXPECT_STREQ("m8", api->atGraphsinfo[200].achMatrixvalue[8]);
  // The last graph received nine values, so its tenth slot keeps the zeros the struct started
  // with.
  EXPECT_TRUE(AllBytes(api->atGraphsinfo[200].achMatrixvalue[9], 33, 0));
}

// ---- region erase

// Fills a region erase: 40 erased ids and 130 created graphs of three
// points each, with counts as given.
std::unique_ptr<TDCSWbReginEraseOperInfo_Api> RegionErase(uint32_t ids, uint32_t graphs) {
  // Starting from zeros makes unused points, text tails and padding well defined, which the memcmp
  // checks further down depend on. The arrays are filled to their full length whatever the two
  // arguments say; these only set the count members, and may lie above the capacity to test the
  // clamping.
  auto api = New<TDCSWbReginEraseOperInfo_Api>(0);
  SetText(api->achTabid, sizeof api->achTabid, "tab");
  api->dwSubpageid = 1;
  SetText(api->achGraphsid, sizeof api->achGraphsid, "erased");
  api->dwErasewidth = 20;
  api->dwEraseheight = 30;
  api->dwPointNum = 2;
  api->atPoint[0] = {1, 1};
  api->atPoint[1] = {2, 2};
  for (int i = 0; i < 64; ++i) SetText(api->achEraseGraphsId[i], 65, Numbered("id", i));
  api->dwEraseGraphsIdNum = ids;
  for (int g = 0; g < 128; ++g) {
    TDCSWbEraseCreateGraphs_Api& graph = api->atCreateGraphList[g];
    graph.bIsFinished = 1;
    // The flag alternates, 0 for even graphs and 1 for odd ones, so that a constant or shifted
    // value would be seen.
    graph.bIsOstrel = g % 2;
    SetText(graph.achGraphType, sizeof graph.achGraphType, "pencil");
    SetText(graph.achEntityId, sizeof graph.achEntityId, Numbered("entity", g));
    graph.dwPointNum = 3;
    // x names the graph and y the position in its list, so a point found in a record can be traced
    // back to its source: {7, 2} is the third point of graph 7.
    for (int p = 0; p < 3; ++p) graph.atPoint[p] = {g, p};
    graph.dwLineWidth = 2;
    graph.dwLineRgb = 0x123456u;
    graph.dwCanvasWidth = 1920;
    graph.dwCanvasHeight = 1080;
  }
  api->dwCreateGraphCount = graphs;
  return api;
}

// Sent: at most 32 erased ids and 128 created graphs.
TEST(ConvWhiteboard, RegionEraseSendsAtMost32IdsAnd128Graphs) {
  struct Case {
    uint32_t ids;
    uint32_t graphs;
    int sentIds;
    int sentGraphs;
  };
  // The pairs set the two limits against each other: both above, both exactly at the limit, both
  // below, both empty, and ids above while the graphs stay one below. Clamping one list must not
  // affect the other.
  const Case cases[] = {{40, 130, 32, 128}, {32, 128, 32, 128}, {5, 2, 5, 2}, {0, 0, 0, 0}, {64, 127, 32, 127}};
  for (const Case& c : cases) {
    // Folds both counts into one number for the failure message: 40 and 130 give 40130.
    SCOPED_TRACE(c.ids * 1000 + c.graphs);
    auto api = RegionErase(c.ids, c.graphs);
    mt::TDCSWbReginEraseOperInfo rec;
    ASSERT_EQ(1, Api2Pb_TDCSWbReginEraseOperInfo(api.get(), &rec));
    EXPECT_EQ("tab", rec.tabid());
    EXPECT_EQ("erased", rec.graphsid());
    EXPECT_EQ(30u, rec.eraseheight());
    ASSERT_EQ(2, rec.point_size());
    ASSERT_EQ(c.sentIds, rec.erase_graphs_id_size());
    for (int i = 0; i < c.sentIds; ++i) EXPECT_EQ(Numbered("id", i), rec.erase_graphs_id(i));
    ASSERT_EQ(c.sentGraphs, rec.create_graph_list_size());
    for (int g = 0; g < c.sentGraphs; ++g) {
      const mt::TDCSWbEraseCreateGraphs& graph = rec.create_graph_list(g);
      // Names and points are checked per graph, which shows that the order is kept and that each
      // graph is converted with its own point list.
      EXPECT_EQ(Numbered("entity", g), graph.entity_id());
      ASSERT_EQ(3, graph.point_size());
      EXPECT_EQ(g, graph.point(2).posx());
      EXPECT_EQ(2, graph.point(2).posy());
    }
  }
}

TEST(ConvWhiteboard, CreatedGraphSetsEveryField) {
  auto api = RegionErase(0, 0);
  // Counts of 0 do not matter here, since the graph is converted directly and not through the
  // region erase. An odd index is needed for bIsOstrel to be 1.
  TDCSWbEraseCreateGraphs_Api& graph = api->atCreateGraphList[7];
  mt::TDCSWbEraseCreateGraphs rec;
  // The record already holds a point, so the three from the struct must come behind it: four in
  // all, with x = -1 first and then x = 7.
  rec.add_point()->set_posx(-1);
  ASSERT_EQ(1, Api2Pb_TDCSWbEraseCreateGraphs(&graph, &rec));
  EXPECT_TRUE(rec.is_finished());
  EXPECT_TRUE(rec.has_is_ostrel());
  EXPECT_TRUE(rec.is_ostrel());
  EXPECT_EQ("pencil", rec.graph_type());
  EXPECT_EQ("entity7", rec.entity_id());
  ASSERT_EQ(4, rec.point_size());  // behind the point it held
  EXPECT_EQ(-1, rec.point(0).posx());
  EXPECT_EQ(7, rec.point(1).posx());
  EXPECT_EQ(0x123456u, rec.line_rgb());
  EXPECT_EQ(1920u, rec.canvas_width());
  EXPECT_EQ(1080u, rec.canvas_height());
  EXPECT_EQ(2u, rec.line_width());

  // Texts that fill their whole array (no terminating zero) go out at the
  // array's width.
  std::memset(graph.achGraphType, 'k', sizeof graph.achGraphType);
  // With no zero in the array, a plain strlen would run on into the next member. The sender has to
  // bound the length by the array, which yields 16 and 64 characters here.
  std::memset(graph.achEntityId, 'e', sizeof graph.achEntityId);
  mt::TDCSWbEraseCreateGraphs full;
  ASSERT_EQ(1, Api2Pb_TDCSWbEraseCreateGraphs(&graph, &full));
  EXPECT_EQ(Chars(16, 'k'), full.graph_type());
  EXPECT_EQ(Chars(64, 'e'), full.entity_id());
}

// Received: ids, created graphs and points fill their arrays only up to
// capacity, each count the number stored.
TEST(ConvWhiteboard, ReceivedRegionEraseStaysInItsArrays) {
  struct Case {
    int points;
    int ids;
    int graphs;
    int graphPoints;
    uint32_t keptPoints;
    uint32_t keptIds;
    uint32_t keptGraphs;
    uint32_t keptGraphPoints;
  };
  // The rows stand for every list too long, every list exactly full, partly filled lists, and a
  // single graph without points. The first four numbers are what is received, the last four what
  // must be stored.
  const Case cases[] = {
      {3010, 70, 130, 3005, 3001, 64, 128, 3000},
      {3001, 64, 128, 3000, 3001, 64, 128, 3000},
      {4, 40, 3, 5, 4, 40, 3, 5},
      {0, 0, 1, 0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids);
    mt::TDCSWbReginEraseOperInfo rec;
    rec.set_tabid(Chars(80, 't'));
    rec.set_subpageid(5);
    rec.set_graphsid(Chars(200, 'g'));
    rec.set_erasewidth(11);
    rec.set_eraseheight(12);
    for (int i = 0; i < c.points; ++i) {
      auto* p = rec.add_point();
      p->set_posx(i);
      p->set_posy(i * 2);
    }
    // The first id is longer than its slot and is cut to 64 characters; the others carry their
    // index, so that a shifted list would be noticed.
    for (int i = 0; i < c.ids; ++i) rec.add_erase_graphs_id(i == 0 ? Chars(100, 'i') : Numbered("id", i));
    for (int g = 0; g < c.graphs; ++g) {
      auto* graph = rec.add_create_graph_list();
      graph->set_is_finished(g % 2 == 0);
      graph->set_is_ostrel(true);
      // 20 characters for a 16-byte array. Received texts keep room for the terminating zero, so
      // 15 remain, while a sent text may use all 16.
      graph->set_graph_type(Chars(20, 'y'));
      graph->set_entity_id(Numbered("entity", g));
      // Only the first two graphs carry many points (the rest few), so
      // that the record stays small.
      const int n = g < 2 ? c.graphPoints : std::min(c.graphPoints, 3);
      for (int p = 0; p < n; ++p) graph->add_point()->set_posx(p);
      graph->set_line_width(4);
      graph->set_line_rgb(5);
      graph->set_canvas_width(6);
      graph->set_canvas_height(7);
    }
    auto api = New<TDCSWbReginEraseOperInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TDCSWbReginEraseOperInfo(&rec, api.get()));
    EXPECT_EQ(Chars(64, 't'), api->achTabid);
    EXPECT_EQ(5u, api->dwSubpageid);
    EXPECT_EQ(Chars(128, 'g'), api->achGraphsid);
    EXPECT_EQ(11u, api->dwErasewidth);
    EXPECT_EQ(12u, api->dwEraseheight);
    ASSERT_EQ(c.keptPoints, api->dwPointNum);
    if (c.keptPoints > 0) {
      // The y of point i is 2 * i, so the last stored point has 2 * (kept - 1): for 3001 points
      // that is 6000.
      EXPECT_EQ(static_cast<int>(c.keptPoints) * 2 - 2, api->atPoint[c.keptPoints - 1].iPosy);
    }
    ASSERT_EQ(c.keptIds, api->dwEraseGraphsIdNum);
    if (c.keptIds > 0) {
      EXPECT_EQ(Chars(64, 'i'), api->achEraseGraphsId[0]);
    }
    // Starts at 1, because slot 0 holds the shortened long id checked above.
    for (uint32_t i = 1; i < c.keptIds; ++i) EXPECT_EQ(Numbered("id", static_cast<int>(i)), api->achEraseGraphsId[i]);
    // The slot behind the last id keeps its old bytes, so only dwEraseGraphsIdNum tells where the
    // list ends.
    if (c.keptIds < 64) {
      EXPECT_TRUE(AllBytes(api->achEraseGraphsId[c.keptIds], 65, 0xAB));
    }
    ASSERT_EQ(c.keptGraphs, api->dwCreateGraphCount);
    for (uint32_t g = 0; g < c.keptGraphs; ++g) {
      const TDCSWbEraseCreateGraphs_Api& graph = api->atCreateGraphList[g];
      EXPECT_EQ(g % 2 == 0 ? 1 : 0, graph.bIsFinished);
      EXPECT_EQ(1, graph.bIsOstrel);
      EXPECT_EQ(Chars(15, 'y'), graph.achGraphType);
      EXPECT_EQ(Numbered("entity", static_cast<int>(g)), graph.achEntityId);
      // Has to follow the same rule by which the record was filled, but with the stored number:
      // the first two graphs up to 3000 points, the others at most three.
      const uint32_t points = g < 2 ? c.keptGraphPoints : std::min<uint32_t>(c.keptGraphPoints, 3);
      ASSERT_EQ(points, graph.dwPointNum);
      if (points > 0) {
        EXPECT_EQ(static_cast<int>(points) - 1, graph.atPoint[points - 1].iPosx);
      }
      EXPECT_EQ(4u, graph.dwLineWidth);
      EXPECT_EQ(5u, graph.dwLineRgb);
      EXPECT_EQ(6u, graph.dwCanvasWidth);
      EXPECT_EQ(7u, graph.dwCanvasHeight);
    }
  }
}

// A region erase of full arrays through the record and back: the ids beyond
// 32 stay behind, all else returns.
TEST(ConvWhiteboard, RegionEraseRoundTripKeeps32Ids) {
  auto api = RegionErase(64, 128);
  mt::TDCSWbReginEraseOperInfo rec;
  ASSERT_EQ(1, Api2Pb_TDCSWbReginEraseOperInfo(api.get(), &rec));
  // Zeroed, unlike in most receiving tests, because the converter leaves unused slots alone. A
  // fill of 0xAB would remain there and make the comparisons of whole arrays fail.
  auto back = New<TDCSWbReginEraseOperInfo_Api>(0);
  ASSERT_EQ(1, Pb2Api_TDCSWbReginEraseOperInfo(&rec, back.get()));
  EXPECT_EQ(32u, back->dwEraseGraphsIdNum);
  // 32 slots of 65 bytes are compared including the bytes behind each text; the same number of
  // bytes behind them must have stayed zero.
  EXPECT_EQ(0, std::memcmp(back->achEraseGraphsId, api->achEraseGraphsId, 32 * 65));
  EXPECT_TRUE(AllBytes(back->achEraseGraphsId[32], 32 * 65, 0));
  EXPECT_EQ(128u, back->dwCreateGraphCount);
  // The flags were set to 0 and 1 only, so they come back unchanged; other true values would
  // return as 1 and break this comparison.
  EXPECT_EQ(0, std::memcmp(back->atCreateGraphList, api->atCreateGraphList, sizeof api->atCreateGraphList));
  EXPECT_EQ(0, std::memcmp(back->atPoint, api->atPoint, sizeof api->atPoint));
}

// ---- picture deletion

TEST(ConvWhiteboard, PictureDeletionIdsStayInTheArray) {
  struct Case {
    int ids;
    uint32_t kept;
  };
  // Below the limit, exactly full, and nine too many.
  const Case cases[] = {{3, 3}, {3001, 3001}, {3010, 3001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids);
    mt::TDCSWbDelPicOperInfo rec;
    // The first id has 150 characters and is cut to 128; the rest show their index, so the last
    // one kept of 3010 is pic3000.
    for (int i = 0; i < c.ids; ++i) rec.add_graphsid(i == 0 ? Chars(150, 'd') : Numbered("pic", i));
    auto api = New<TDCSWbDelPicOperInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TDCSWbDelPicOperInfo(&rec, api.get()));
    ASSERT_EQ(c.kept, api->dwGraphsidNum);
    EXPECT_EQ(Chars(128, 'd'), api->achGraphsid[0]);
    EXPECT_EQ(Numbered("pic", static_cast<int>(c.kept) - 1), api->achGraphsid[c.kept - 1]);
    // Nothing is written behind the last id; with a full array there is no further slot to check.
    if (c.kept < 3001) {
      EXPECT_TRUE(AllBytes(api->achGraphsid[c.kept], 129, 0xAB));
    }

    // The received struct serves as the source, with fill bytes still behind its texts and its
    // count. They must not be sent: a text ends at its zero and the list at dwGraphsidNum. Unlike
    // the region erase, this operation sends every id it can hold.
    mt::TDCSWbDelPicOperInfo out;
    ASSERT_EQ(1, Api2Pb_TDCSWbDelPicOperInfo(api.get(), &out));
    ASSERT_EQ(static_cast<int>(c.kept), out.graphsid_size());
    EXPECT_EQ(Chars(128, 'd'), out.graphsid(0));
  }
}


// ---- a whiteboard operation where it reaches the API

// The content of a session's message (event 29305), deciphered when the
// session has a key, is decoded with its bodies on the message's arena: the
// region erase's point records lie side by side for the converter, and the
// converter gives what it gives from the sender's record.
TEST(ConvWhiteboard, AReceivedOperationIsParsedOntoAnArenaForTheConverter) {
  // Counts above both limits, so the record to be sent already holds the clamped 32 ids and 128
  // graphs.
  auto api = RegionErase(40, 130);
  mt::TDCSWbReginEraseOperInfo sent;
  ASSERT_EQ(1, Api2Pb_TDCSWbReginEraseOperInfo(api.get(), &sent));
  mt::TDCSOperContent header;
  header.set_oper(mt::emWbReginErase);
  header.set_tabid("tab");
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_DCS_Oper_Ntf);
  // The order of the bodies matters: the header is read back as body 0 and the operation as body
  // 1.
  msg.AddBody(header);
  msg.AddBody(sent);
  std::string envelope;
  ASSERT_TRUE(msg.Encode(envelope));
  // The reference result comes from the sender's own record, which does not live on an arena. The
  // comparison at the end thus shows that the way the record is stored makes no difference to the
  // converter.
  auto expected = New<TDCSWbReginEraseOperInfo_Api>(0);
  ASSERT_EQ(1, Pb2Api_TDCSWbReginEraseOperInfo(&sent, expected.get()));

  uint8_t key[32];
  for (uint32_t i = 0; i < sizeof key; ++i) key[i] = uint8_t(0x40 + i);
  struct Case {
    const char* name;
    uint32_t keyType;  // 0 none, 2 AES-256-CBC, 4 SM4
  };
  // The same envelope is used for all three cases, so a difference in the result can only come
  // from the deciphering.
  for (const Case& c : {Case{"no key", 0}, Case{"AES", 2}, Case{"SM4", 4}}) {
    SCOPED_TRACE(c.name);
    int appType = 0;
    auto* set = static_cast<CMtBaseFSet*>(NewMtBaseFSet(&appType));
    ASSERT_NE(set, nullptr);
    set->Init(&appType);
    // Holds a reference for the length of the case; the Release at its end is the counterpart.
    set->AddRef();
    // Without a key, the length is 0 and the key pointer null; the three arguments for the key
    // have to agree.
    const uint16_t keyLen = c.keyType == 0 ? 0 : sizeof key;
    set->SetSessionInfo(0, kMtApiInsBase + 1, 0, kMtApiAccessIID, c.keyType == 0 ? nullptr : key, &keyLen, c.keyType);
    std::vector<uint8_t> content(envelope.begin(), envelope.end());
    if (c.keyType != 0) {
      // The sealed text can be longer than the plain one, hence the 32 spare bytes. sealedLen goes
      // in as the room available and comes back as the length used, to which the vector is then
      // cut.
      std::vector<uint8_t> sealed(content.size() + 32);
      uint32_t sealedLen = uint32_t(sealed.size());
      const int ok = c.keyType == 2 ? mtAesCbcCode(key, content.data(), uint32_t(content.size()), sealed.data(),
                                                   &sealedLen, 1)
                                    : encrypt::mtGenSM4Code(key, content.data(), uint32_t(content.size()),
                                                            sealed.data(), &sealedLen, 1);
      ASSERT_EQ(ok, 1);
      sealed.resize(sealedLen);
      content.swap(sealed);
    }
    CMtMsg decoded;
    // The length is passed as 16 bits, so the content must stay below 65536 bytes. The three short
    // points per graph keep the envelope within that even with 128 graphs.
    ASSERT_TRUE(MtApiDecodeSessionContent(*set, content.data(), uint16_t(content.size()), decoded));
    ASSERT_EQ(decoded.GetBodyCount(), 2u);
    const auto* rec = decoded.GetBody<mt::TDCSWbReginEraseOperInfo>(1);
    ASSERT_NE(rec, nullptr);
    // Both bodies must be on an arena, and on the same one. The first check is needed because two
    // records without an arena would also compare equal.
    EXPECT_NE(rec->GetArena(), nullptr);
    EXPECT_EQ(rec->GetArena(), decoded.GetBody(0)->GetArena());
    EXPECT_EQ(rec->SerializeAsString(), sent.SerializeAsString());
    auto got = New<TDCSWbReginEraseOperInfo_Api>(0);
    ASSERT_EQ(1, Pb2Api_TDCSWbReginEraseOperInfo(rec, got.get()));
    // Compares every byte, padding and unused slots included, which works only because both
    // structs started from zeros.
    EXPECT_EQ(0, std::memcmp(got.get(), expected.get(), sizeof *got));
    // A second message decoded into the same object starts from a new arena.
    ASSERT_TRUE(MtApiDecodeSessionContent(*set, content.data(), uint16_t(content.size()), decoded));
    // Still two bodies, not four: decoding replaces the earlier content. The pointer rec belongs
    // to that earlier content and must not be used from here on.
    ASSERT_EQ(decoded.GetBodyCount(), 2u);
    EXPECT_NE(decoded.GetBody(1)->GetArena(), nullptr);
    set->Release();
  }
}

}  // namespace conv_whiteboard_test
