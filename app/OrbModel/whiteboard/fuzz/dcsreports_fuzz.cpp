// The operation reports as a peer's bytes reach the data-meeting model: the
// first byte picks the report (or a replay's begin or end), the second its
// header (board, page, sender, replayed), the rest are the operation
// struct's bytes as the adapter boxes them (cut or zero-filled to the
// struct's size). Every report goes through the translations and the store;
// after each input the store's snapshots are checked (no record without its
// kind, strokes of at most 30,000 points, at most 999 pictures a page, each
// at the page's head or after a board transform, a picture, a picture
// transform or a picture deletion).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtc/platform/box.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/orbmodel.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "wbfuzz_fixture.h"
#include "zurtest/task_stack.h"
#include "zurtest/temp_dir.h"

// The report handlers run on the adapter's serial queue (a pool thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace dcsreportsfuzz {

using wbfuzz::Board;
using wbfuzz::Post;
using wbfuzz::PutText;
using wbfuzz::Set;

struct Report {
  uint32_t event;
  const char* key;  // nullptr: the header alone
  size_t size;
  enum Head { kOperation, kResult, kNone } head = kOperation;
};

#define DRF_R(e, T) \
  Report { e, #T, sizeof(T) }
const Report kReports[] = {
    DRF_R(8065, TDCSWbLineOperInfo_Api),
    DRF_R(8066, TDCSWbCircleOperInfo_Api),
    DRF_R(8067, TDCSWbRectangleOperInfo_Api),
    DRF_R(8068, TDCSWbPencilOperInfo_Api),
    DRF_R(8069, TDCSWbColorPenOperInfo_Api),
    DRF_R(8071, TDCSWbAddSubPageInfo_Api),
    DRF_R(8072, TDCSWbEraseOperInfo_Api),
    DRF_R(8073, TDCSWbZoomInfo_Api),
    DRF_R(8074, TDCSWbTabPageIdInfo_Api),
    DRF_R(8075, TDCSWbTabPageIdInfo_Api),
    Report{8076, nullptr, 0},
    Report{8077, nullptr, 0},
    Report{8078, nullptr, 0},
    DRF_R(8079, TDCSScrollScreenInfo_Api),
    DRF_R(8080, TDCSWbDisPlayInfo_Api),
    DRF_R(8082, TDCSWbReginEraseOperInfo_Api),
    DRF_R(8084, TDCSWbPitchPicOperInfo_Api),
    DRF_R(8085, TDCSWbPitchPicOperInfo_Api),
    DRF_R(8086, TDCSWbPitchPicOperInfo_Api),
    DRF_R(8087, TDCSWbDelPicOperInfo_Api),
    // The pictures' reports and transfers.
    DRF_R(8070, TDCSWbImageOperInfo_Api),
    DRF_R(8083, TDCSWbInsertPicOperInfo_Api),
    Report{8117, "TDCSImageUrl_Api", sizeof(TDCSImageUrl_Api), Report::kResult},
    Report{8118, "TDCSImageUrl_Api", sizeof(TDCSImageUrl_Api), Report::kNone},
    Report{8119, "TDCSImageUrl_Api", sizeof(TDCSImageUrl_Api), Report::kNone},
    Report{8120, "TDCSImageUrl_Api", sizeof(TDCSImageUrl_Api), Report::kResult},
    Report{8121, "TDCSFileLoadResult_Api", sizeof(TDCSFileLoadResult_Api), Report::kNone},
    Report{8122, "TDCSFileLoadResult_Api", sizeof(TDCSFileLoadResult_Api), Report::kNone},
};
#undef DRF_R
constexpr size_t kReportCount = sizeof kReports / sizeof kReports[0];

std::shared_ptr<orb::DataMeetingModel>* g_model = nullptr;
uint32_t g_seq = 0;
size_t g_inputs = 0;

void Replay(uint32_t event, const char* tab, bool success) {
  TDcsCacheElementParseResult_Api r;
  std::memset(&r, 0, sizeof r);
  PutText(r.achTabid, tab);
  r.bSuccess = success ? 1 : 0;
  auto info = std::make_shared<mtc::platform::UserInfo>();
  Set(*info, "TDcsCacheElementParseResult_Api", r);
  Post(event, std::move(info));
}

// A fresh meeting: board A current, boards A and B listed.
void Open() {
  orb::DataMeetingModel& model = **g_model;
  model.clearModel();
  model.initMeetingModel();
  Board(8114, "A");
  Board(8062, "B");
  Board(8111, "A");
}

void Check(const orb::OperationList& list) {
  size_t count = 0;
  int32_t before = orb::kWbPicture;  // the head counts as a picture's place
  for (const orb::OperationPtr& op : list) {
    if (!op) std::abort();
    if (op->operateType == orb::kWbPicture) {
      // Pictures sit at the head or right after a board transform, a picture, a picture transform or deletion.
      if (before != orb::kWbPicture && before != orb::kWbMatrixScreen && before != orb::kWbPictureMatrix &&
          before != orb::kWbPictureDelete) {
        std::abort();
      }
      ++count;
    }
    before = op->operateType;
    if (const auto* c = orb::OperationAs<orb::CurveOperateData>(op)) {
      if (c->pointsArray.size() > 30000) std::abort();
    }
    if (const auto* m = orb::OperationAs<orb::MatrixOperateData>(op)) {
      if (!m->transform.Invert()) std::abort();
    }
  }
  if (count > 999) std::abort();
}

}  // namespace dcsreportsfuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mtc::platform::DispatchQueue::setManual(true);
  // A data folder of its own (the picture handlers name files in it), a signed-in user and a meeting.
  static const zurtest::TempDir home("dcsreportsfuzz");  // removed at exit
  wbfuzz::SetHome(home.path());
  wbfuzz::SignInToMeeting();
  orb::DataMeetingModel::Deps deps;
  deps.forwarders = std::make_shared<wbfuzz::NullForwarders>();
  deps.newUuid = [] { return std::string("00000000-0000-4000-8000-000000000001"); };
  dcsreportsfuzz::g_model = new std::shared_ptr<orb::DataMeetingModel>(orb::DataMeetingModel::create(deps));
  dcsreportsfuzz::Open();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dcsreportsfuzz;
  if (size < 2) return 0;
  if (g_model == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  if (++g_inputs % 512 == 0) Open();
  const uint8_t pick = data[0];
  const uint8_t flags = data[1];
  const char* tab = (flags & 1) ? "B" : "A";
  const uint8_t* body = data + 2;
  const size_t n = size - 2;
  if (pick >= 250) {
    // The replay's begin and end, and a failed element download.
    if (pick == 250) {
      TDcsCacheElementParseResult_Api r;
      std::memset(&r, 0, sizeof r);
      PutText(r.achTabid, tab);
      auto info = std::make_shared<mtc::platform::UserInfo>();
      Set(*info, "TDcsCacheElementParseResult_Api", r);
      Post(8123, std::move(info));
    } else if (pick == 251) {
      Replay(8124, tab, (flags & 2) != 0);
    } else {
      Open();
    }
  } else {
    const Report& r = kReports[pick % kReportCount];
    TDCSOperContent_Api content;
    std::memset(&content, 0, sizeof content);
    PutText(content.achTabid, tab);
    content.dwWbpageid = (flags & 8) ? 1 : 0;
    content.dwMsgsequence = (flags & 16) ? (g_seq > 3 ? g_seq - 3 : 0) : ++g_seq;
    PutText(content.achFrome164, (flags & 4) ? "" : "peer");
    content.dwReserved = (flags & 2) ? 1 : 0;
    auto info = std::make_shared<mtc::platform::UserInfo>();
    if (r.head == Report::kOperation) {
      Set(*info, "TDCSOperContent_Api", content);
    } else if (r.head == Report::kResult) {
      TDCSResult_Api result;
      std::memset(&result, 0, sizeof result);
      result.bSuccess = (flags & 2) ? 1 : 0;
      Set(*info, "TDCSResult_Api", result);
    }
    if (r.key != nullptr) {
      // The struct as the adapter boxes it: the delivered bytes, the rest zero.
      std::vector<uint8_t> bytes(r.size, 0);  // (the largest is 3 MB: on the heap)
      std::memcpy(bytes.data(), body, std::min(n, r.size));
      info->set(r.key, mtc::platform::Box::copy(bytes.data(), bytes.size(), ""));
    }
    Post(r.event, std::move(info));
  }
  orb::DataMeetingModel& model = **g_model;
  Check(model.currentPageOperationArray());
  for (const char* t : {"A", "B"}) {
    if (auto list = model.getCurrentPageOperationArrayByTabId(t)) Check(*list);
  }
  (void)model.boardsArray();
  (void)mtc::platform::DispatchQueue::drainAll();
  return 0;
}
