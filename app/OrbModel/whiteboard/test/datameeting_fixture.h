#pragma once
// Test support of the data-meeting model: the model over recording
// forwarders (every request's struct bytes kept, by forwarder name), its
// events fed through the real adapter owner (CDcsCtrl boxes the structs and
// posts each on its serial queue or on a new concurrent queue, as it does in
// the program) or posted straight on the calling thread, the dispatch queues
// in manual mode (Drain runs them), the models' manual clock, temporary HOME
// and XDG folders (the data folder lives there), a signed-in user and an
// ongoing meeting record.
//
//   class DmBoardsListTest : public dmtest::DataMeetingTest {};
//   TEST_F(DmBoardsListTest, Sorted) {
//     model->initMeetingModel();
//     FeedAllBoards({Board("T3", 3), Board("T1", 1)});
//     Drain();
//     EXPECT_EQ(TabIds(model->boardsArray()), (std::vector<std::string>{"T1", "T3"}));
//   }

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "orb/modelqueue.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace dmtest {

// The signed-in user, another participant, the meeting.
inline constexpr char kSelfE164[] = "0512110000001";
inline constexpr char kPeerE164[] = "0512110000002";
inline constexpr char kMeetingE164[] = "0512119990001";
inline constexpr char kMeetingName[] = "Board review";

// ---- requests kept by the recording forwarders

struct DcsRequest {
  std::string name;                        // the forwarder's name, e.g. "DCSOperLineOperInfoCmd"
  std::vector<std::vector<uint8_t>> args;  // each argument: a struct's bytes, a text's bytes (no zero)
  [[nodiscard]] std::string text(size_t i) const { return std::string(args.at(i).begin(), args.at(i).end()); }
  // Argument i as the struct T (on the heap: some are megabytes); null when the size differs.
  template <class T>
  [[nodiscard]] std::unique_ptr<T> as(size_t i) const {
    if (i >= args.size() || args[i].size() != sizeof(T)) return nullptr;
    auto out = std::make_unique<T>();
    std::memcpy(static_cast<void*>(out.get()), args[i].data(), sizeof(T));
    return out;
  }
};

class RecordingDcsForwarders : public orb::DcsForwarders {
 public:
  std::vector<DcsRequest> Requests() const;
  std::vector<DcsRequest> RequestsOf(const std::string& name) const;
  size_t Count(const std::string& name) const;
  // The last request of that name (nullopt when none).
  std::optional<DcsRequest> Last(const std::string& name) const;
  // Argument i of the last request of that name as T (null when none).
  template <class T>
  std::unique_ptr<T> LastAs(const std::string& name, size_t i = 0) const {
    std::optional<DcsRequest> r = Last(name);
    return r ? r->as<T>(i) : nullptr;
  }
  void Clear();
  // Called after each request is kept (a test may feed the answer from here).
  void SetOnRequest(std::function<void(const DcsRequest&)> fn);

  uint32_t DCSLoginSrvReq(const TDCSRegInfo_Api* a0) override;
  uint32_t DCSLogoutReq() override;
  uint32_t DCSCreateConfReq(const TDCSCreateConf_Api* a0) override;
  uint32_t DCSQuitConfReq(const char* a0, uint32_t a1) override;
  uint32_t DCSReleaseConfReq(const char* a0) override;
  uint32_t DCSAddMemberReq(const TDCSMemberInfo_Api* a0) override;
  uint32_t DCSDelMemberReq(const TDCSMemberInfo_Api* a0) override;
  uint32_t DCSSetConfInfoReq(const TDCSConfInfo_Api* a0) override;
  uint32_t DCSAddOperatorReq(const TDCSOperator_Api* a0) override;
  uint32_t DCSDelOperatorReq(const TDCSOperator_Api* a0) override;
  uint32_t DCSApplyOperReq(const char* a0) override;
  uint32_t DCSCancelOperReq(const char* a0) override;
  uint32_t DCSGetUserListReq(const char* a0) override;
  uint32_t DCSNewWhiteBoardReq(const TDCSNewWhiteBoard_Api* a0) override;
  uint32_t DCSDelWhiteBoardReq(const char* a0, const char* a1) override;
  uint32_t DCSDelAllWhiteBoardReq(const char* a0) override;
  uint32_t DCSGetAllWhiteBoardReq(const char* a0) override;
  uint32_t DCSGetWhiteBoardReq(const char* a0, const char* a1) override;
  uint32_t DCSSwitchReq(const TDCSSwitchReq_Api* a0) override;
  uint32_t DCSOperLineOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbLineOperInfo_Api* a1) override;
  uint32_t DCSOperCircleOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbCircleOperInfo_Api* a1) override;
  uint32_t DCSOperRectangleOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbRectangleOperInfo_Api* a1) override;
  uint32_t DCSOperPencilOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbPencilOperInfo_Api* a1) override;
  uint32_t DCSOperColorPenOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbColorPenOperInfo_Api* a1) override;
  uint32_t DCSOperImageOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbImageOperInfo_Api* a1) override;
  uint32_t DCSOperAddSubPageInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbAddSubPageInfo_Api* a1) override;
  uint32_t DCSOperEraseOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbEraseOperInfo_Api* a1) override;
  uint32_t DCSOperZoomInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbZoomInfo_Api* a1) override;
  uint32_t DCSOperUndoCmd(const TDCSOperReq_Api* a0, const TDCSWbTabPageIdInfo_Api* a1) override;
  uint32_t DCSOperRedoCmd(const TDCSOperReq_Api* a0, const TDCSWbTabPageIdInfo_Api* a1) override;
  uint32_t DCSOperRotateLeftCmd(const TDCSOperReq_Api* a0) override;
  uint32_t DCSOperRotateRightCmd(const TDCSOperReq_Api* a0) override;
  uint32_t DCSOperClearScreenCmd(const TDCSOperReq_Api* a0) override;
  uint32_t DCSOperScrollScreenCmd(const TDCSOperReq_Api* a0, const TDCSScrollScreenInfo_Api* a1) override;
  uint32_t DCSOperFullScreenCmd(const TDCSOperReq_Api* a0, const TDCSWbDisPlayInfo_Api* a1) override;
  uint32_t DCSOper100ProportionScreenCmd(const TDCSOperReq_Api* a0) override;
  uint32_t DCSOperReginEraseCmd(const TDCSOperReq_Api* a0, const TDCSWbReginEraseOperInfo_Api* a1) override;
  uint32_t DCSOperInsertPicCmd(const TDCSOperReq_Api* a0, const TDCSWbInsertPicOperInfo_Api* a1) override;
  uint32_t DCSOperPitchPicZoomCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) override;
  uint32_t DCSOperPitchPicRotateCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) override;
  uint32_t DCSOperPitchPicDragCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) override;
  uint32_t DCSOperPitchPicDelCmd(const TDCSOperReq_Api* a0, const TDCSWbDelPicOperInfo_Api* a1) override;
  uint32_t DCSDownloadImageReq(const TDCSImageUrl_Api* a0) override;
  uint32_t DCSUploadImageReq(const TDCSImageUrl_Api* a0) override;
  uint32_t DCSUploadFileCmd(const char* a0, const TDCSFileInfo_Api* a1) override;
  uint32_t DCSDownloadFileReq(const char* a0, const TDCSFileInfo_Api* a1) override;
  uint32_t DCSRejectOperatorCmd(const TDCSOperator_Api* a0) override;

 private:
  uint32_t Keep(DcsRequest r);

  mutable std::mutex lock_;
  std::vector<DcsRequest> requests_;
  std::function<void(const DcsRequest&)> onRequest_;
};

// ---- structs as the conference sends them (zero-filled; texts cut to the field's width less one)

template <class T>
std::unique_ptr<T> Zeroed() {
  auto out = std::make_unique<T>();
  std::memset(static_cast<void*>(out.get()), 0, sizeof(T));
  return out;
}
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}
template <class T>
std::vector<uint8_t> Bytes(const T& record) {
  return ctrltest::BytesOf(record);
}

struct BoardSpec {
  std::string tabId;
  uint32_t anonyId = 0;
  std::string name;  // "" as the conference sends it (the model shows the anonyId)
  std::string creator = kPeerE164;
  std::string elementUrl;  // "" gives "http://dcs.test/element/<tab>"
};
TDCSBoardInfo_Api BoardInfo(const BoardSpec& b);
inline BoardSpec Board(std::string tabId, uint32_t anonyId = 0, std::string creator = kPeerE164) {
  return BoardSpec{std::move(tabId), anonyId, "", std::move(creator), ""};
}
std::string ElementUrlOf(const std::string& tabId);
// The n-th of the tests' uuids ("00000000-0000-4000-8000-" and n in 12 hex digits).
std::string NumberedUuid(uint64_t n);

// The operation header: from the signed-in user when self, else from the peer.
struct Header {
  std::string tabId;
  uint32_t page = 0;
  uint32_t seq = 0;  // the message sequence
  bool self = false;
  bool replayed = false;  // a replayed element (cached-element flag 1)
};
TDCSOperContent_Api Content(const Header& h, int32_t oper = 0);

TDCSWbPoint_Api Px(int32_t x, int32_t y);
TDCSWbLineOperInfo_Api LineInfo(const std::string& tab, const std::string& entity, TDCSWbPoint_Api b, TDCSWbPoint_Api e,
                                uint32_t width = 2, uint32_t rgb = 0xFFFFFFFF);
std::unique_ptr<TDCSWbPencilOperInfo_Api> PencilInfo(const std::string& tab, const std::string& entity,
                                                     const std::vector<TDCSWbPoint_Api>& points, bool finished,
                                                     uint32_t width = 2, uint32_t rgb = 0xFFFFFFFF, int64_t count = -1);
// The nine matrix texts of (a, b, tx, c, d, ty), "%f" in the C locale, then "0", "0", "1".
void PutMatrix(char (&cells)[10][33], double a, double b, double tx, double c, double d, double ty);
std::vector<TDCSWbPoint_Api> Points(size_t n, int32_t x0 = 0, int32_t y0 = 0);

// ---- what the callbacks saw

struct CallbackLog {
  mutable std::mutex lock;
  std::vector<std::string> lines;        // one per call, e.g. "boardsArrayUpdate 1 0 ", "applyOperationResult 0"
  std::vector<orb::OperationPtr> drawn;  // dataOperateBlock's records in order
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> g(lock);
    return lines;
  }
  std::vector<orb::OperationPtr> Drawn() const {
    std::lock_guard<std::mutex> g(lock);
    return drawn;
  }
  size_t Count(const std::string& line) const;
  void Clear() {
    std::lock_guard<std::mutex> g(lock);
    lines.clear();
    drawn.clear();
  }
};

// The tab ids of a board list.
std::vector<std::string> TabIds(const orb::BoardList& boards);
// The codes of a page list.
std::vector<int32_t> Codes(const orb::OperationList& ops);
// What a filed record shows: its code, its entity ids, a curve's point count (with "f" once finished), a board
// transform's x shift; with `withSums` also its sequence number and the sum of a curve's points (x * 3 + y), so
// that two lists that show the same hold the same points.
std::string DescribeOperation(const orb::OperationPtr& op, bool withSums = false);
std::vector<std::string> DescribeOperations(const orb::OperationList& ops, bool withSums = false);

// ---- the test base

// The conference's events as the data-meeting model gets them: through the
// real adapter owner (CMtEntityCtrl's callback: CDcsCtrl boxes the structs
// and posts each on its serial queue or on a new concurrent queue, as it
// does in the program), or posted straight on the calling thread. Any
// fixture with the adapter owner uses them (the window's tests too).
class DcsFeeds {
 public:
  // One event with its two payloads (a null one as none), on session 1.
  static void FeedDcsRaw(uint32_t event, const void* p1 = nullptr, uint32_t len1 = 0, const void* p2 = nullptr,
                         uint32_t len2 = 0);
  // Events through the real adapter (boxed and queued as in the program).
  template <class A>
  void FeedEvent(uint32_t event, const A& a) {
    FeedDcsRaw(event, &a, sizeof(A));
  }
  template <class A, class B>
  void FeedEvent(uint32_t event, const A& a, const B& b) {
    FeedDcsRaw(event, &a, sizeof(A), &b, sizeof(B));
  }
  // A notification posted straight on this thread with these records (key: the struct's name).
  static void PostDirect(uint32_t event, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& records);

  // ---- the common events
  void FeedAllBoards(const std::vector<BoardSpec>& boards, bool success = true, int64_t count = -1);
  void FeedCurrentBoard(const BoardSpec& b);                                     // 8114
  void FeedSwitchBoard(const BoardSpec& b);                                      // 8111
  void FeedNewBoard(const BoardSpec& b);                                         // 8062
  void FeedDelBoard(const std::string& tab, const std::string& by = kPeerE164);  // 8063
  void FeedDelAllBoards(const std::string& by = kPeerE164);                      // 8064
  void FeedOperators(uint32_t event, const std::vector<std::pair<std::string, bool>>& users, int64_t count = -1);
  void FeedElementBegin(const std::string& tab, uint32_t seq = 1);                        // 8123
  void FeedElementFinish(const std::string& tab, bool success = true, uint32_t seq = 0);  // 8124
  void FeedFileLoad(bool success, bool element, const std::string& tab, const std::string& path = "",
                    const std::string& entity = "");  // 8122
  void FeedLine(const Header& h, const std::string& entity, TDCSWbPoint_Api b, TDCSWbPoint_Api e);
  void FeedPencil(const Header& h, const std::string& entity, const std::vector<TDCSWbPoint_Api>& points,
                  bool finished);
  void FeedClear(const Header& h);  // 8078
  void FeedUndo(const Header& h);   // 8074
};

class DataMeetingTest : public ctrltest::CtrlTest, public DcsFeeds {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the dispatch queues and the main queue until both are idle.
  size_t Drain();
  // Moves the models' clock on and drains.
  void Advance(int64_t ms);
  orb::ManualClock& Clock() { return clock_; }
  const std::string& Home() const { return home_; }
  // The model's data folder for the meeting (made by initMeetingModel).
  std::string DataFolder() const;

  // Builds a fresh model (the old one dropped) with every callback recorded in log.
  void MakeModel();
  // The model bound to the meeting (initMeetingModel) with the boards listed and
  // the first one current; the queue's requests forgotten.
  void JoinWithBoards(const std::vector<BoardSpec>& boards, size_t current = 0);

  std::shared_ptr<RecordingDcsForwarders> forwarders = std::make_shared<RecordingDcsForwarders>();
  std::shared_ptr<orb::DataMeetingModel> model;
  std::shared_ptr<CallbackLog> log = std::make_shared<CallbackLog>();

 private:
  orb::ManualClock clock_;
  std::unique_ptr<zurtest::TempDir> root_;
  std::unique_ptr<zurtest::ScopedEnv> env_;
  std::string home_;
  uint64_t uuidCounter_ = 0;
};

}  // namespace dmtest
