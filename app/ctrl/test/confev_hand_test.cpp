// The conference adapter's hand-written handlers: the lists posted on the
// delivering thread with their entries copied, the RTC stream lines, the zero
// records, the recording server's event buffers and the playback values.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtapitesting/api_records.h"
#include "mtc/ctrl/confctrl.h"

namespace {

using ctrltest::BytesOf;
using ctrltest::Note;
using mtc::platform::Box;

class ConfHandTest : public ctrltest::CtrlTest {};

// n terminals, each told apart by its ids and a filled alias area.
std::vector<TMTEntityInfo_Api> Terminals(uint32_t n) {
  std::vector<TMTEntityInfo_Api> list(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::memset(&list[i], static_cast<int>(0x20 + i % 64), sizeof list[i]);
    list[i].dwMcuId = 1000 + i;
    list[i].dwTerId = 2000 + i;
  }
  return list;
}

// n RTC streams "stream-<i>".
std::vector<TRtcStreamInfo_Api> Streams(uint32_t n) {
  std::vector<TRtcStreamInfo_Api> list(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::memset(&list[i], 0, sizeof list[i]);
    std::snprintf(list[i].achStreamid, sizeof list[i].achStreamid, "stream-%u", i);
    list[i].tMtid.dwMcuId = 5;
    list[i].tMtid.dwTerId = 6 + i;
    list[i].bIsAudio = int32_t(i % 2);
    list[i].bIsAss = 1;
    list[i].bIsMix = int32_t(i % 3 == 0);
  }
  return list;
}

std::string EntityListEncoding(uint32_t n) {
  return "[" + std::to_string(n) + mtc::ctrl::TypeEncoding("TMTEntityInfo_Api") + "]";
}

// ---- the terminal lists: 2051, 2290, 2305 ----

// The list is posted before the handler returns, with its entries in one
// box: the poster's array may go away at once, and an observer that hands the
// notification to a queue still reads the entries there.
TEST_F(ConfHandTest, TerminalListsArePostedAtOnceWithTheirEntriesCopied) {
  for (uint32_t event : {2051u, 2290u, 2305u}) {
    SCOPED_TRACE(event);
    std::vector<std::vector<uint8_t>> later;
    auto queue = mtc::platform::DispatchQueue::serial("confev.test.observer");
    RegisterEventObserver(event, &later, [&later, queue](const mtc::platform::Notification& n) {
      queue->async([&later, n] { later.push_back(BytesOf(*n.userInfo->find("uint64_t"))); });
    });
    Observe({event});
    auto list = std::make_unique<std::vector<TMTEntityInfo_Api>>(Terminals(3));
    const std::vector<TMTEntityInfo_Api> copy = *list;
    const uint32_t count = 3;
    FeedRaw(event, list->data(), uint32_t(list->size() * sizeof(TMTEntityInfo_Api)), &count, sizeof count);
    // Delivered on this thread before the callback returned.
    const std::vector<Note> notes = NotesOf(event);
    ASSERT_EQ(notes.size(), 1u);
    std::memset(list->data(), 0xEE, list->size() * sizeof(TMTEntityInfo_Api));
    list.reset();
    EXPECT_EQ(Keys(notes[0]), (std::vector<std::string>{"uint64_t", "uint32_t"}));
    EXPECT_EQ(ValueOf<uint32_t>(notes[0], "uint32_t"), 3u);
    const Box box = BoxOf(notes[0], "uint64_t");
    EXPECT_EQ(box.encoding(), EntityListEncoding(3));
    ASSERT_EQ(box.size(), 3 * sizeof(TMTEntityInfo_Api));
    EXPECT_EQ(std::memcmp(box.data(), copy.data(), box.size()), 0);
    EXPECT_EQ(BoxOf(notes[0], "uint32_t").encoding(), "I");
    (void)Drain();
    ASSERT_EQ(later.size(), 1u);
    ASSERT_EQ(later[0].size(), 3 * sizeof(TMTEntityInfo_Api));
    EXPECT_EQ(std::memcmp(later[0].data(), copy.data(), later[0].size()), 0);
    UnregisterEventObserver(event, &later);
  }
}

// At most 256 entries, at most what was delivered; an empty list is posted
// with no entries.
TEST_F(ConfHandTest, TerminalListsAreBoundedByTheLimitAndTheDeliveredBytes) {
  Observe({2051});
  const std::vector<TMTEntityInfo_Api> many = Terminals(300);
  const uint32_t count = 300;
  FeedRaw(2051, many.data(), uint32_t(many.size() * sizeof(TMTEntityInfo_Api)), &count, sizeof count);
  ASSERT_EQ(NotesOf(2051).size(), 1u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2051)[0], "uint32_t"), 256u);
  EXPECT_EQ(BoxOf(NotesOf(2051)[0], "uint64_t").size(), 256 * sizeof(TMTEntityInfo_Api));
  EXPECT_EQ(print_.CountContaining("delivered"), 0u);

  ClearNotes();
  const std::vector<TMTEntityInfo_Api> two = Terminals(2);
  const uint32_t five = 5;
  FeedRaw(2051, two.data(), uint32_t(two.size() * sizeof(TMTEntityInfo_Api)), &five, sizeof five);
  ASSERT_EQ(NotesOf(2051).size(), 1u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2051)[0], "uint32_t"), 2u);
  EXPECT_EQ(BoxOf(NotesOf(2051)[0], "uint64_t").size(), 2 * sizeof(TMTEntityInfo_Api));
  EXPECT_EQ(print_.CountContaining("event 2051: 5 terminals announced, 2 delivered"), 1u);

  ClearNotes();
  const uint32_t none = 0;
  FeedRaw(2051, nullptr, 0, &none, sizeof none);
  ASSERT_EQ(NotesOf(2051).size(), 1u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2051)[0], "uint32_t"), 0u);
  const Box empty = BoxOf(NotesOf(2051)[0], "uint64_t");
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.encoding(), EntityListEncoding(0));
  EXPECT_EQ(Drain(), 0u);  // nothing went through a queue
}

// ---- the RTC stream lists: 2273-2276 ----

TEST_F(ConfHandTest, RtcStreamListsWriteALinePerStreamAndPostTheStreamsAtOnce) {
  for (uint32_t event : {2273u, 2274u, 2275u, 2276u}) {
    SCOPED_TRACE(event);
    Observe({event});
    print_.Clear();
    auto streams = std::make_unique<std::vector<TRtcStreamInfo_Api>>(Streams(256));
    const std::vector<TRtcStreamInfo_Api> copy = *streams;
    const uint16_t count = 256;
    FeedRaw(event, &count, sizeof count, streams->data(), uint32_t(streams->size() * sizeof(TRtcStreamInfo_Api)));
    std::memset(streams->data(), 0xEE, streams->size() * sizeof(TRtcStreamInfo_Api));
    streams.reset();
    const std::vector<Note> notes = NotesOf(event);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(Keys(notes[0]), (std::vector<std::string>{"u32", "u64"}));
    EXPECT_EQ(ValueOf<uint32_t>(notes[0], "u32"), 256u);
    const Box box = BoxOf(notes[0], "u64");
    EXPECT_EQ(box.encoding(), "[256" + std::string(mtc::ctrl::TypeEncoding("TRtcStreamInfo_Api")) + "]");
    ASSERT_EQ(box.size(), 256 * sizeof(TRtcStreamInfo_Api));
    EXPECT_EQ(std::memcmp(box.data(), copy.data(), box.size()), 0);
    const std::string prefix = "OnRtcStreamList_Ntf:" + std::to_string(event) + " ";
    EXPECT_EQ(print_.CountContaining(prefix), 256u);
    EXPECT_EQ(print_.Count(prefix + "tRtcStreamInfo->bMix:1,->bAudio:0,->bAss:1,->dwMcuId:5,->dwTerId:6,"
                                    "->achStreamId:stream-0"),
              1u);
    EXPECT_EQ(print_.Count(prefix + "tRtcStreamInfo->bMix:1,->bAudio:1,->bAss:1,->dwMcuId:5,->dwTerId:261,"
                                    "->achStreamId:stream-255"),
              1u);
    ClearNotes();
  }
}

TEST_F(ConfHandTest, AnEmptyRtcStreamListWritesNoLineAndIsStillPosted) {
  Observe({2273});
  const uint16_t count = 0;
  FeedRaw(2273, &count, sizeof count, nullptr, 0);
  ASSERT_EQ(NotesOf(2273).size(), 1u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2273)[0], "u32"), 0u);
  EXPECT_EQ(BoxOf(NotesOf(2273)[0], "u64").size(), 0u);
  EXPECT_EQ(print_.CountContaining("OnRtcStreamList_Ntf"), 0u);
  EXPECT_EQ(print_.CountContaining("the rest reads as zero"), 0u);
}

// ---- the zero records: 2071, 2084 ----

TEST_F(ConfHandTest, SpeakerAndSeenByOtherCarryAZeroRecordWithoutData) {
  Observe({2071, 2084});
  FeedRaw(2071);
  FeedRaw(2084);
  EXPECT_TRUE(Notes().empty());  // from a queue
  (void)Drain();
  for (uint32_t event : {2071u, 2084u}) {
    ASSERT_EQ(NotesOf(event).size(), 1u) << event;
    EXPECT_EQ(Keys(NotesOf(event)[0]), (std::vector<std::string>{"TMTEntityInfo_Api"}));
    const Box box = BoxOf(NotesOf(event)[0], "TMTEntityInfo_Api");
    EXPECT_EQ(box.encoding(), mtc::ctrl::TypeEncoding("TMTEntityInfo_Api"));
    EXPECT_EQ(BytesOf(box), std::vector<uint8_t>(1728, 0)) << event;
  }
  EXPECT_EQ(print_.CountContaining("the rest reads as zero"), 0u);  // none was expected
  // A record that comes all the same is copied.
  ClearNotes();
  const TMTEntityInfo_Api rec = Terminals(1)[0];
  Feed(2071, rec);
  (void)Drain();
  ASSERT_EQ(NotesOf(2071).size(), 1u);
  EXPECT_EQ(ValueOf<TMTEntityInfo_Api>(NotesOf(2071)[0], "TMTEntityInfo_Api").dwTerId, 2000u);
}

// ---- the programme pages: 2136, 2137 ----

// An event buffer as the API's buffer form fills it: fields one after
// another from `start`, the used length their end.
class EventBuf {
 public:
  EventBuf() : buf_(mtapitesting::Zeroed<TMtApiMsgBuf>()) {}
  template <class T>
  EventBuf& Put(const T& v) {
    std::memcpy(buf_->abyData + buf_->wLen, &v, sizeof v);
    buf_->wLen = uint16_t(buf_->wLen + sizeof v);
    return *this;
  }
  EventBuf& Skip(size_t n) {
    buf_->wLen = uint16_t(buf_->wLen + n);
    return *this;
  }
  TMtApiMsgBuf* get() const { return buf_.get(); }

 private:
  std::unique_ptr<TMtApiMsgBuf> buf_;
};

TVrsGetPrgsReq_Api Request() {
  TVrsGetPrgsReq_Api req;
  std::memset(&req, 0, sizeof req);
  req.dwFolderid = 7;
  req.dwPageid = 2;
  std::strcpy(req.achIncludename, "lecture");
  req.dwOrderindex = 1;
  return req;
}

std::unique_ptr<TVrsPrgsBaseInfo_Api> Programmes() {
  auto list = mtapitesting::Zeroed<TVrsPrgsBaseInfo_Api>();
  list->dwPrgbaseNum = 2;
  std::strcpy(list->atPrgbase[0].achPrgalias, "first");
  std::strcpy(list->atPrgbase[1].achPrgalias, "second");
  return list;
}

TEST_F(ConfHandTest, AProgrammePageReadsItsThreeFieldsAndAdvancesTheReadPosition) {
  Observe({2136});
  const uint32_t value = 42;
  const auto list = Programmes();
  const TVrsGetPrgsReq_Api req = Request();
  EventBuf buf;
  buf.Put(value).Put(*list).Put(req);
  FeedRaw(2136, buf.get(), buf.get()->wLen);
  (void)Drain();
  ASSERT_EQ(NotesOf(2136).size(), 1u);
  const Note note = NotesOf(2136)[0];
  EXPECT_EQ(Keys(note), (std::vector<std::string>{"u32", "TVodPrgsBaseInfo_Api", "TVodGetPrgsReq_Api"}));
  EXPECT_EQ(ValueOf<uint32_t>(note, "u32"), 42u);
  EXPECT_EQ(BytesOf(BoxOf(note, "TVodPrgsBaseInfo_Api")), BytesOf(*list));
  EXPECT_EQ(BoxOf(note, "TVodPrgsBaseInfo_Api").encoding(), mtc::ctrl::TypeEncoding("TVodPrgsBaseInfo_Api"));
  EXPECT_EQ(BytesOf(BoxOf(note, "TVodGetPrgsReq_Api")), BytesOf(req));
  EXPECT_EQ(BoxOf(note, "TVodGetPrgsReq_Api").encoding(), mtc::ctrl::TypeEncoding("TVodGetPrgsReq_Api"));
  EXPECT_EQ(buf.get()->wPos, sizeof value + sizeof *list + sizeof req) << "the position past the three fields";
  EXPECT_EQ(buf.get()->wLen, sizeof value + sizeof *list + sizeof req);
}

// From a later read position: near the end the list no longer fits, the
// value and the request do, and the request is read right after the value;
// the position lies just past the request.
TEST_F(ConfHandTest, AListThatNoLongerFitsIsSkippedAndTheRequestReadAfterTheValue) {
  Observe({2136});
  const size_t start = kMtApiMsgBufSize - 4 - sizeof(TVrsGetPrgsReq_Api) - 100;
  const uint32_t value = 9;
  const TVrsGetPrgsReq_Api req = Request();
  EventBuf buf;
  buf.Skip(start).Put(value).Put(req);
  buf.get()->wPos = uint16_t(start);
  FeedRaw(2136, buf.get(), buf.get()->wLen);
  (void)Drain();
  ASSERT_EQ(NotesOf(2136).size(), 1u);
  const Note note = NotesOf(2136)[0];
  EXPECT_EQ(ValueOf<uint32_t>(note, "u32"), 9u);
  EXPECT_EQ(BytesOf(BoxOf(note, "TVodPrgsBaseInfo_Api")), std::vector<uint8_t>(sizeof(TVrsPrgsBaseInfo_Api), 0));
  EXPECT_EQ(BytesOf(BoxOf(note, "TVodGetPrgsReq_Api")), BytesOf(req));
  EXPECT_EQ(buf.get()->wPos, start + sizeof value + sizeof req);
}

// The capacity bounds the reading, not the used length: a field that lies
// within the buffer's data is read whatever the used length says.
TEST_F(ConfHandTest, AProgrammePageIsBoundedByTheCapacityNotTheUsedLength) {
  Observe({2136, 2137});
  for (uint32_t event : {2136u, 2137u}) {
    SCOPED_TRACE(event);
    EventBuf buf;
    std::memset(buf.get()->abyData, 0x5A, kMtApiMsgBufSize);
    buf.get()->wLen = 0;
    const uint32_t value = 3;
    buf.Put(value);  // the used length ends after the value
    FeedRaw(event, buf.get(), buf.get()->wLen);
    (void)Drain();
    ASSERT_EQ(NotesOf(event).size(), 1u);
    const Note note = NotesOf(event)[0];
    EXPECT_EQ(ValueOf<uint32_t>(note, "u32"), 3u);
    const std::string listKey = event == 2136 ? "TVodPrgsBaseInfo_Api" : "TVodPrgsDetailInfo_Api";
    const size_t listSize = event == 2136 ? sizeof(TVrsPrgsBaseInfo_Api) : sizeof(TVrsPrgsDetailInfo_Api);
    EXPECT_EQ(BytesOf(BoxOf(note, listKey)), std::vector<uint8_t>(listSize, 0x5A));
    EXPECT_EQ(BytesOf(BoxOf(note, "TVodGetPrgsReq_Api")), std::vector<uint8_t>(sizeof(TVrsGetPrgsReq_Api), 0x5A));
    EXPECT_EQ(buf.get()->wPos, sizeof value + listSize + sizeof(TVrsGetPrgsReq_Api));
  }
}

// Fewer than four bytes after the read position, or no buffer at all: all
// three entries zero, the notification still posted.
TEST_F(ConfHandTest, AProgrammePageWithoutRoomForTheValueReadsNothing) {
  Observe({2137});
  EventBuf buf;
  buf.Skip(kMtApiMsgBufSize - 3);
  std::memset(buf.get()->abyData, 0x11, buf.get()->wLen);
  buf.get()->wPos = uint16_t(kMtApiMsgBufSize - 3);
  FeedRaw(2137, buf.get(), buf.get()->wLen);
  FeedRaw(2137);  // the buffer form of an empty buffer: no data
  (void)Drain();
  const std::vector<Note> notes = NotesOf(2137);
  ASSERT_EQ(notes.size(), 2u);
  for (const Note& note : notes) {
    EXPECT_EQ(Keys(note), (std::vector<std::string>{"u32", "TVodPrgsDetailInfo_Api", "TVodGetPrgsReq_Api"}));
    EXPECT_EQ(ValueOf<uint32_t>(note, "u32"), 0u);
    EXPECT_EQ(BytesOf(BoxOf(note, "TVodPrgsDetailInfo_Api")), std::vector<uint8_t>(sizeof(TVrsPrgsDetailInfo_Api), 0));
    EXPECT_EQ(BytesOf(BoxOf(note, "TVodGetPrgsReq_Api")), std::vector<uint8_t>(sizeof(TVrsGetPrgsReq_Api), 0));
  }
  EXPECT_EQ(buf.get()->wPos, kMtApiMsgBufSize - 3);
}

// ---- playback: 2151, 2143 ----

// Three values from the buffer's start: the second goes first, and both
// arrive (the first under "u32#2"); the second pointer is not read.
TEST_F(ConfHandTest, PlaybackPositionKeepsBothValuesSecondFirst) {
  Observe({2151});
  EventBuf buf;
  const uint32_t vodId = 11, time = 5400, extra = 77;
  buf.Put(vodId).Put(time).Put(extra);
  const uint32_t stray = 0xDEAD;
  FeedRaw(2151, buf.get(), buf.get()->wLen, &stray, sizeof stray);
  (void)Drain();
  ASSERT_EQ(NotesOf(2151).size(), 1u);
  const Note note = NotesOf(2151)[0];
  EXPECT_EQ(Keys(note), (std::vector<std::string>{"u32", "u32#2"}));
  EXPECT_EQ(ValueOf<uint32_t>(note, "u32"), 5400u);
  EXPECT_EQ(ValueOf<uint32_t>(note, "u32#2"), 11u);
  EXPECT_EQ(BoxOf(note, "u32#2").encoding(), "I");

  // The values are the buffer's first two, whatever its used length says.
  ClearNotes();
  EventBuf one;
  one.Put(vodId);
  std::memcpy(one.get()->abyData + 4, &time, sizeof time);  // past the used length
  FeedRaw(2151, one.get(), one.get()->wLen);
  (void)Drain();
  ASSERT_EQ(NotesOf(2151).size(), 1u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2151)[0], "u32"), 5400u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2151)[0], "u32#2"), 11u);
}

TEST_F(ConfHandTest, VodPlayCarriesTheFirstCharacterOfThePlayAddress) {
  Observe({2143});
  const uint32_t id = 4;
  const std::string url = "rtsp://vod/1";  // without its terminator
  FeedRaw(2143, &id, sizeof id, url.data(), uint32_t(url.size()));
  FeedRaw(2143, &id, sizeof id, url.data(), 0);  // an empty address
  (void)Drain();
  const std::vector<Note> notes = NotesOf(2143);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(Keys(notes[0]), (std::vector<std::string>{"u32", "s8"}));
  EXPECT_EQ(ValueOf<uint32_t>(notes[0], "u32"), 4u);
  EXPECT_EQ(ValueOf<int8_t>(notes[0], "s8"), 'r');
  EXPECT_EQ(BoxOf(notes[0], "s8").encoding(), "c");
  EXPECT_EQ(ValueOf<int8_t>(notes[1], "s8"), 0);
}

}  // namespace
