// Test support of the data-meeting model (see datameeting_fixture.h).
#include "datameeting_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "mtapi/apistruct_structcfg.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/orbmodel.h"

namespace dmtest {

namespace dmfixture_local {

// Keeps the characters without the terminating zero: "ab" gives two bytes. Null and "" both give
// an empty vector, so a recorded request doesn't tell them apart.
std::vector<uint8_t> TextBytes(const char* text) {
  if (text == nullptr) return {};
  return std::vector<uint8_t>(text, text + std::strlen(text));
}
// Copies the record's raw memory, padding included, so T must be trivially copyable. The result
// has sizeof(T) bytes, or none for a null pointer, which lets a test tell a missing record from a
// zeroed one.
template <class T>
std::vector<uint8_t> StructBytes(const T* record) {
  if (record == nullptr) return {};
  const auto* b = reinterpret_cast<const uint8_t*>(record);
  return std::vector<uint8_t>(b, b + sizeof(T));
}

}  // namespace dmfixture_local

// ---- RecordingDcsForwarders

std::vector<DcsRequest> RecordingDcsForwarders::Requests() const {
  // Returns a copy, so a test can walk the list while other threads go on recording.
  std::lock_guard<std::mutex> g(lock_);
  return requests_;
}

std::vector<DcsRequest> RecordingDcsForwarders::RequestsOf(const std::string& name) const {
  std::lock_guard<std::mutex> g(lock_);
  // Matches keep the order in which they were recorded.
  std::vector<DcsRequest> out;
  for (const DcsRequest& r : requests_)
    if (r.name == name) out.push_back(r);
  return out;
}

size_t RecordingDcsForwarders::Count(const std::string& name) const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<size_t>(
      std::count_if(requests_.begin(), requests_.end(), [&](const DcsRequest& r) { return r.name == name; }));
}

std::optional<DcsRequest> RecordingDcsForwarders::Last(const std::string& name) const {
  std::lock_guard<std::mutex> g(lock_);
  // Walks from the newest entry back, so the first match is the latest request of that name.
  for (auto it = requests_.rbegin(); it != requests_.rend(); ++it)
    if (it->name == name) return *it;
  return std::nullopt;
}

void RecordingDcsForwarders::Clear() {
  // Drops the recorded requests but leaves the hook from SetOnRequest() in place.
  std::lock_guard<std::mutex> g(lock_);
  requests_.clear();
}

void RecordingDcsForwarders::SetOnRequest(std::function<void(const DcsRequest&)> fn) {
  // Replaces the earlier hook; an empty function turns it off. A request that has already copied
  // the old hook in Keep() may still call it after this returns.
  std::lock_guard<std::mutex> g(lock_);
  onRequest_ = std::move(fn);
}

// The common end of the DCS overrides below: records the request, then tells the hook. The result
// is 0 whatever the request was.
uint32_t RecordingDcsForwarders::Keep(DcsRequest r) {
  std::function<void(const DcsRequest&)> fn;
  {
    std::lock_guard<std::mutex> g(lock_);
    requests_.push_back(r);
    // The hook is copied under the lock and called after it is released, so it may itself call
    // Count(), Last() or a further request. Under the lock that would block on the same mutex. The
    // request is already in the list when the hook sees it.
    fn = onRequest_;
  }
  if (fn) fn(r);
  return 0;
}

// DMF_T is for C strings and DMF_S for pointers to records; a struct passed to DMF_T would not
// compile.
#define DMF_T(x) dmfixture_local::TextBytes(x)
#define DMF_S(x) dmfixture_local::StructBytes(x)
// The arguments become a list of byte vectors in parameter order, and the macro contains the
// return. With no arguments, as in DCSLogoutReq, the list is empty. The name is what Count(),
// Last() and RequestsOf() compare, so it must match the method's spelling.
#define DMF_KEEP(name, ...) return Keep(DcsRequest{name, {__VA_ARGS__}})

uint32_t RecordingDcsForwarders::DCSLoginSrvReq(const TDCSRegInfo_Api* a0) { DMF_KEEP("DCSLoginSrvReq", DMF_S(a0)); }
uint32_t RecordingDcsForwarders::DCSLogoutReq() { DMF_KEEP("DCSLogoutReq"); }
uint32_t RecordingDcsForwarders::DCSCreateConfReq(const TDCSCreateConf_Api* a0) {
  DMF_KEEP("DCSCreateConfReq", DMF_S(a0));
}
uint32_t RecordingDcsForwarders::DCSQuitConfReq(const char* a0, uint32_t a1) {
  // The number arrives by value, so its address is passed and it is kept as its four bytes in the
  // machine's byte order.
  DMF_KEEP("DCSQuitConfReq", DMF_T(a0), DMF_S(&a1));
}
uint32_t RecordingDcsForwarders::DCSReleaseConfReq(const char* a0) { DMF_KEEP("DCSReleaseConfReq", DMF_T(a0)); }
uint32_t RecordingDcsForwarders::DCSAddMemberReq(const TDCSMemberInfo_Api* a0) {
  DMF_KEEP("DCSAddMemberReq", DMF_S(a0));
}
uint32_t RecordingDcsForwarders::DCSDelMemberReq(const TDCSMemberInfo_Api* a0) {
  DMF_KEEP("DCSDelMemberReq", DMF_S(a0));
}
uint32_t RecordingDcsForwarders::DCSSetConfInfoReq(const TDCSConfInfo_Api* a0) {
  DMF_KEEP("DCSSetConfInfoReq", DMF_S(a0));
}
uint32_t RecordingDcsForwarders::DCSAddOperatorReq(const TDCSOperator_Api* a0) {
  DMF_KEEP("DCSAddOperatorReq", DMF_S(a0));
}
uint32_t RecordingDcsForwarders::DCSDelOperatorReq(const TDCSOperator_Api* a0) {
  DMF_KEEP("DCSDelOperatorReq", DMF_S(a0));
}
uint32_t RecordingDcsForwarders::DCSApplyOperReq(const char* a0) { DMF_KEEP("DCSApplyOperReq", DMF_T(a0)); }
uint32_t RecordingDcsForwarders::DCSCancelOperReq(const char* a0) { DMF_KEEP("DCSCancelOperReq", DMF_T(a0)); }
uint32_t RecordingDcsForwarders::DCSGetUserListReq(const char* a0) { DMF_KEEP("DCSGetUserListReq", DMF_T(a0)); }
uint32_t RecordingDcsForwarders::DCSNewWhiteBoardReq(const TDCSNewWhiteBoard_Api* a0) {
  DMF_KEEP("DCSNewWhiteBoardReq", DMF_S(a0));
}
uint32_t RecordingDcsForwarders::DCSDelWhiteBoardReq(const char* a0, const char* a1) {
  // The two strings stay separate entries, a0 first, so a test can detect swapped arguments.
  DMF_KEEP("DCSDelWhiteBoardReq", DMF_T(a0), DMF_T(a1));
}
uint32_t RecordingDcsForwarders::DCSDelAllWhiteBoardReq(const char* a0) {
  DMF_KEEP("DCSDelAllWhiteBoardReq", DMF_T(a0));
}
uint32_t RecordingDcsForwarders::DCSGetAllWhiteBoardReq(const char* a0) {
  DMF_KEEP("DCSGetAllWhiteBoardReq", DMF_T(a0));
}
uint32_t RecordingDcsForwarders::DCSGetWhiteBoardReq(const char* a0, const char* a1) {
  DMF_KEEP("DCSGetWhiteBoardReq", DMF_T(a0), DMF_T(a1));
}
uint32_t RecordingDcsForwarders::DCSSwitchReq(const TDCSSwitchReq_Api* a0) { DMF_KEEP("DCSSwitchReq", DMF_S(a0)); }
uint32_t RecordingDcsForwarders::DCSOperLineOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbLineOperInfo_Api* a1) {
  // Two-record commands keep the operation header as entry 0 and the details as entry 1. To read
  // one back, a test copies the bytes into a struct of the same type.
  DMF_KEEP("DCSOperLineOperInfoCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperCircleOperInfoCmd(const TDCSOperReq_Api* a0,
                                                          const TDCSWbCircleOperInfo_Api* a1) {
  DMF_KEEP("DCSOperCircleOperInfoCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperRectangleOperInfoCmd(const TDCSOperReq_Api* a0,
                                                             const TDCSWbRectangleOperInfo_Api* a1) {
  DMF_KEEP("DCSOperRectangleOperInfoCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperPencilOperInfoCmd(const TDCSOperReq_Api* a0,
                                                          const TDCSWbPencilOperInfo_Api* a1) {
  DMF_KEEP("DCSOperPencilOperInfoCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperColorPenOperInfoCmd(const TDCSOperReq_Api* a0,
                                                            const TDCSWbColorPenOperInfo_Api* a1) {
  DMF_KEEP("DCSOperColorPenOperInfoCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperImageOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbImageOperInfo_Api* a1) {
  DMF_KEEP("DCSOperImageOperInfoCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperAddSubPageInfoCmd(const TDCSOperReq_Api* a0,
                                                          const TDCSWbAddSubPageInfo_Api* a1) {
  DMF_KEEP("DCSOperAddSubPageInfoCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperEraseOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbEraseOperInfo_Api* a1) {
  DMF_KEEP("DCSOperEraseOperInfoCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperZoomInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbZoomInfo_Api* a1) {
  DMF_KEEP("DCSOperZoomInfoCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperUndoCmd(const TDCSOperReq_Api* a0, const TDCSWbTabPageIdInfo_Api* a1) {
  DMF_KEEP("DCSOperUndoCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperRedoCmd(const TDCSOperReq_Api* a0, const TDCSWbTabPageIdInfo_Api* a1) {
  DMF_KEEP("DCSOperRedoCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperRotateLeftCmd(const TDCSOperReq_Api* a0) {
  // Commands without details have the header as their single entry, so reading entry 1 here would
  // be out of range.
  DMF_KEEP("DCSOperRotateLeftCmd", DMF_S(a0));
}
uint32_t RecordingDcsForwarders::DCSOperRotateRightCmd(const TDCSOperReq_Api* a0) {
  DMF_KEEP("DCSOperRotateRightCmd", DMF_S(a0));
}
uint32_t RecordingDcsForwarders::DCSOperClearScreenCmd(const TDCSOperReq_Api* a0) {
  DMF_KEEP("DCSOperClearScreenCmd", DMF_S(a0));
}
uint32_t RecordingDcsForwarders::DCSOperScrollScreenCmd(const TDCSOperReq_Api* a0, const TDCSScrollScreenInfo_Api* a1) {
  DMF_KEEP("DCSOperScrollScreenCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperFullScreenCmd(const TDCSOperReq_Api* a0, const TDCSWbDisPlayInfo_Api* a1) {
  DMF_KEEP("DCSOperFullScreenCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOper100ProportionScreenCmd(const TDCSOperReq_Api* a0) {
  DMF_KEEP("DCSOper100ProportionScreenCmd", DMF_S(a0));
}
uint32_t RecordingDcsForwarders::DCSOperReginEraseCmd(const TDCSOperReq_Api* a0,
                                                      const TDCSWbReginEraseOperInfo_Api* a1) {
  DMF_KEEP("DCSOperReginEraseCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperInsertPicCmd(const TDCSOperReq_Api* a0, const TDCSWbInsertPicOperInfo_Api* a1) {
  DMF_KEEP("DCSOperInsertPicCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperPitchPicZoomCmd(const TDCSOperReq_Api* a0,
                                                        const TDCSWbPitchPicOperInfo_Api* a1) {
  DMF_KEEP("DCSOperPitchPicZoomCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperPitchPicRotateCmd(const TDCSOperReq_Api* a0,
                                                          const TDCSWbPitchPicOperInfo_Api* a1) {
  DMF_KEEP("DCSOperPitchPicRotateCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperPitchPicDragCmd(const TDCSOperReq_Api* a0,
                                                        const TDCSWbPitchPicOperInfo_Api* a1) {
  DMF_KEEP("DCSOperPitchPicDragCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSOperPitchPicDelCmd(const TDCSOperReq_Api* a0, const TDCSWbDelPicOperInfo_Api* a1) {
  DMF_KEEP("DCSOperPitchPicDelCmd", DMF_S(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSDownloadImageReq(const TDCSImageUrl_Api* a0) {
  DMF_KEEP("DCSDownloadImageReq", DMF_S(a0));
}
uint32_t RecordingDcsForwarders::DCSUploadImageReq(const TDCSImageUrl_Api* a0) {
  DMF_KEEP("DCSUploadImageReq", DMF_S(a0));
}
uint32_t RecordingDcsForwarders::DCSUploadFileCmd(const char* a0, const TDCSFileInfo_Api* a1) {
  // Mixed arguments: entry 0 is text of varying length, entry 1 has the fixed size of the struct.
  DMF_KEEP("DCSUploadFileCmd", DMF_T(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSDownloadFileReq(const char* a0, const TDCSFileInfo_Api* a1) {
  DMF_KEEP("DCSDownloadFileReq", DMF_T(a0), DMF_S(a1));
}
uint32_t RecordingDcsForwarders::DCSRejectOperatorCmd(const TDCSOperator_Api* a0) {
  DMF_KEEP("DCSRejectOperatorCmd", DMF_S(a0));
}

#undef DMF_KEEP
#undef DMF_S
#undef DMF_T

// ---- structs

std::string ElementUrlOf(const std::string& tabId) { return "http://dcs.test/element/" + tabId; }

// Pads n to twelve uppercase hex digits: 26 gives 00000000-0000-4000-8000-00000000001A, which has
// the shape of a version 4 UUID. A value above 48 bits widens the last group and no longer has the
// standard length.
std::string NumberedUuid(uint64_t n) {
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012llX", static_cast<unsigned long long>(n));
  return text;
}

TDCSBoardInfo_Api BoardInfo(const BoardSpec& b) {
  TDCSBoardInfo_Api info;
  // Zeroing first gives the fields not set below, and the padding, known values, so that two
  // records built from the same spec can be compared byte by byte.
  std::memset(&info, 0, sizeof info);
  Put(info.achWbname, b.name);
  info.dwWbpagenum = 1;
  // A fixed creation time keeps the record the same from run to run.
  info.dwWbcreatetime = 1700000000u;
  Put(info.achTabid, b.tabId);
  Put(info.achWbcreator, b.creator);
  info.dwWbwidth = 1920;
  info.dwWbheight = 1080;
  // A spec without an element URL gets one built from its tab id, so different tabs get different
  // URLs; a test that needs a particular one sets it in the spec.
  Put(info.achElementurl, b.elementUrl.empty() ? ElementUrlOf(b.tabId) : b.elementUrl);
  Put(info.achDownloadurl, "http://dcs.test/download/" + b.tabId);
  Put(info.achUploadurl, "http://dcs.test/upload/" + b.tabId);
  info.dwWbanonyid = b.anonyId;
  return info;
}

// Builds the header record that goes ahead of the details in an operation event. The one sequence
// number of the Header fills both the message id and the message sequence.
TDCSOperContent_Api Content(const Header& h, int32_t oper) {
  TDCSOperContent_Api c;
  std::memset(&c, 0, sizeof c);
  c.emOper = oper;
  c.dwMsgid = h.seq;
  Put(c.achTabid, h.tabId);
  c.dwWbpageid = h.page;
  c.dwMsgsequence = h.seq;
  Put(c.achConfe164, kMeetingE164);
  // Chooses whether the operation seems to come from the signed-in user of SetUp() or from another
  // member.
  Put(c.achFrome164, h.self ? kSelfE164 : kPeerE164);
  // The replayed flag travels in dwReserved as 1; a live operation has 0.
  c.dwReserved = h.replayed ? 1 : 0;
  return c;
}

TDCSWbPoint_Api Px(int32_t x, int32_t y) {
  TDCSWbPoint_Api p;
  p.iPosx = x;
  p.iPosy = y;
  return p;
}

TDCSWbLineOperInfo_Api LineInfo(const std::string& tab, const std::string& entity, TDCSWbPoint_Api b, TDCSWbPoint_Api e,
                                uint32_t width, uint32_t rgb) {
  TDCSWbLineOperInfo_Api l;
  std::memset(&l, 0, sizeof l);
  Put(l.achTabid, tab);
  // The entity id sits inside the nested line record, while the tab id belongs to the outer one.
  Put(l.tLine.tEntity.achEntityid, entity);
  l.tLine.tBeginpt = b;
  l.tLine.tEndpt = e;
  l.tLine.dwLinewidth = width;
  l.tLine.dwRgb = rgb;
  return l;
}

std::unique_ptr<TDCSWbPencilOperInfo_Api> PencilInfo(const std::string& tab, const std::string& entity,
                                                     const std::vector<TDCSWbPoint_Api>& points, bool finished,
                                                     uint32_t width, uint32_t rgb, int64_t count) {
  // Built on the heap because the record contains its whole point array, which is large for a
  // stack frame.
  auto p = Zeroed<TDCSWbPencilOperInfo_Api>();
  Put(p->achTabid, tab);
  p->bFinished = finished ? 1 : 0;
  Put(p->tPencil.tEntity.achEntityid, entity);
  // Points beyond 3001 are dropped, which keeps the loop below inside the array.
  const size_t n = std::min<size_t>(points.size(), 3001);
  for (size_t i = 0; i < n; ++i) p->tPencil.atList[i] = points[i];
  // A negative count means the number of points copied. Another value is sent as it is, so a test
  // can make the count disagree with the list: two points with a count of 5000 leave two filled
  // entries and dwCount 5000.
  p->tPencil.dwCount = count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(n);
  p->tPencil.dwLinewidth = width;
  p->tPencil.dwRgb = rgb;
  return p;
}

// Writes a 3 by 3 matrix as text, row by row: a, b, tx, then c, d, ty, then the constant row 0, 0,
// 1. A tx of 5 puts "5.000000" in cell 2. The tenth cell stays empty.
void PutMatrix(char (&cells)[10][33], double a, double b, double tx, double c, double d, double ty) {
  std::memset(cells, 0, sizeof cells);
  const double v[6] = {a, b, tx, c, d, ty};
  for (int i = 0; i < 6; ++i) std::snprintf(cells[i], sizeof cells[i], "%f", v[i]);  // tests run in the C locale
  Put(cells[6], "0");
  Put(cells[7], "0");
  Put(cells[8], "1");
}

// x grows by one per point while y repeats after seven. Points(9, 10, 20) ends with (17, 20) and
// (18, 21), so neighbouring points differ and a lost or shifted point shows.
std::vector<TDCSWbPoint_Api> Points(size_t n, int32_t x0, int32_t y0) {
  std::vector<TDCSWbPoint_Api> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(Px(x0 + static_cast<int32_t>(i), y0 + static_cast<int32_t>(i % 7)));
  return out;
}

// Compares whole lines, so the arguments in the text must match too, not just the callback's name.
size_t CallbackLog::Count(const std::string& line) const {
  std::lock_guard<std::mutex> g(lock);
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

std::vector<std::string> TabIds(const orb::BoardList& boards) {
  std::vector<std::string> out;
  // A null board keeps its place as "<null>", so indexes still line up with the list.
  for (const orb::BoardPtr& b : boards) out.push_back(b ? b->tabId : std::string("<null>"));
  return out;
}

std::vector<int32_t> Codes(const orb::OperationList& ops) {
  std::vector<int32_t> out;
  // A null operation becomes -1, as in the "dataOperate" lines of the log.
  for (const orb::OperationPtr& op : ops) out.push_back(op ? op->operateType : -1);
  return out;
}

// Turns an operation into one short text for comparison; op must not be null. With sums, a
// finished curve of type 3, sequence 7, entity e1 and points (1,2) and (3,4) gives "3#7:e1/2/18f";
// without them it is "3:e1/2f".
std::string DescribeOperation(const orb::OperationPtr& op, bool withSums) {
  std::string out = std::to_string(op->operateType);
  if (withSums) out += "#" + std::to_string(op->msgSequence);
  if (const auto* l = orb::OperationAs<orb::LineOperateData>(op)) out += ":" + l->entityId;
  if (const auto* c = orb::OperationAs<orb::CurveOperateData>(op)) {
    out += ":" + c->entityId + "/" + std::to_string(c->pointsArray.size());
    if (withSums) {
      long sum = 0;
      // x counts three times so that swapped coordinates change the sum: (1,2) adds 5 and (2,1)
      // adds 7. The order of the points doesn't affect it.
      for (const orb::BoardPoint& p : c->pointsArray) sum += static_cast<long>(p.x * 3 + p.y);
      out += "/" + std::to_string(sum);
    }
    if (c->isFinished) out += "f";
  }
  if (const auto* i = orb::OperationAs<orb::ImageOperateData>(op)) out += ":" + i->entityId;
  if (const auto* m = orb::OperationAs<orb::ImageMatrixOperateData>(op)) {
    out += ":";
    // A comma follows each id, the last one too: two entries a and b give "a,b,".
    for (const auto& e : m->matrixArray) out += e.entityId + ",";
  }
  // The cast cuts off the fraction, so a tx of 12.9 is shown as 12.
  if (const auto* m = orb::OperationAs<orb::MatrixOperateData>(op)) out += ":" + std::to_string(int(m->transform.tx));
  return out;
}

std::vector<std::string> DescribeOperations(const orb::OperationList& ops, bool withSums) {
  std::vector<std::string> out;
  for (const orb::OperationPtr& op : ops) out.push_back(DescribeOperation(op, withSums));
  return out;
}

// ---- DataMeetingTest

void DataMeetingTest::SetUp() {
  root_ = std::make_unique<zurtest::TempDir>("dmtest");
  ASSERT_FALSE(root_->path().empty());
  env_ = std::make_unique<zurtest::ScopedEnv>();
  home_ = root_->path() + "/home";
  const std::string root = root_->path();
  // The folders must exist before the variables below name them. ASSERT leaves SetUp() at the
  // first failure, so the model is not made with half an environment.
  for (const char* sub : {"/home", "/config", "/data", "/state", "/cache"})
    ASSERT_EQ(::mkdir((root + sub).c_str(), 0700), 0) << sub;
  env_->Set("HOME", root + "/home");
  env_->Set("XDG_CONFIG_HOME", root + "/config");
  env_->Set("XDG_DATA_HOME", root + "/data");
  env_->Set("XDG_STATE_HOME", root + "/state");
  env_->Set("XDG_CACHE_HOME", root + "/cache");
  // Comes after the variables are set, so state built from here on finds this test's folders
  // instead of those of an earlier test.
  orb::OrbModel::resetProcessStateForTest();
  // The installed clock is a member of the fixture, so TearDown() has to uninstall it before the
  // fixture is destroyed.
  orb::Clock::install(&clock_);
  // The main queue gets an empty executor; the fixture runs its work through Drain(), at points
  // the test chooses.
  mtc::platform::MainQueue::setExecutor({});
  ctrltest::CtrlTest::SetUp();

  // The signed-in user and the ongoing meeting.
  auto aps = Zeroed<TMTUserInfoFromAps_Api>();
  // initMeetingModel() reads the account and the meeting from OrbModel, so both are filled in
  // before a test can call it.
  Put(aps->achE164, kSelfE164);
  orb::OrbModel::setLoginUserInfoFromAps(*aps);
  const std::shared_ptr<orb::MeetingDetailData> meeting = orb::OrbModel::getOngoingMeetingDetailData();
  meeting->setE164(std::string(kMeetingE164));
  meeting->setName(std::string(kMeetingName));
  MakeModel();
}

void DataMeetingTest::TearDown() {
  (void)Drain();
  // Taken before the reset, since afterwards there is no pointer left to check with. The drain
  // above lets queued work that still holds the model finish first.
  const std::weak_ptr<orb::DataMeetingModel> gone = model;
  model.reset();
  // A model kept alive (by a callback holding it) would go on handling the next tests' events.
  EXPECT_TRUE(gone.expired()) << "the model outlived its test";
  ctrltest::CtrlTest::TearDown();
  (void)Drain();
  // Uninstalled only after the last drain, so the work run there still sees the test's clock.
  orb::Clock::install(nullptr);
  orb::OrbModel::resetProcessStateForTest();
  // Released in the reverse order of SetUp(): the environment first, then the folder its variables
  // pointed into.
  env_.reset();
  root_.reset();
}

// Repeats because work on one queue can post to the other; it stops after a pass in which neither
// ran anything. Passes of 3, 1 and 0 items return 4. Work that keeps posting itself again would
// keep this from returning.
size_t DataMeetingTest::Drain() {
  size_t total = 0;
  for (;;) {
    size_t n = mtc::platform::DispatchQueue::drainAll();
    n += mtc::platform::MainQueue::drain();
    if (n == 0) return total;
    total += n;
  }
}

void DataMeetingTest::Advance(int64_t ms) {
  // The clock moves first, so the work drained next already reads the new time.
  clock_.advance(ms);
  (void)Drain();
}

std::string DataMeetingTest::DataFolder() const { return model ? model->downloadPath() : std::string(); }

// Makes a model wired to the fixture's recorder, clock and log. A test can call it again to start
// over with a new model.
void DataMeetingTest::MakeModel() {
  // The old model goes first, so that its observers are unregistered before the new one registers
  // and an event isn't handled twice.
  model.reset();
  orb::DataMeetingModel::Deps deps;
  deps.forwarders = forwarders;
  // This and the UUID source capture the fixture itself, so the model must not outlive it;
  // TearDown() checks that.
  deps.nowMs = [this] { return clock_.nowMs(); };
  // The counter runs on when the model is made again, so a second model doesn't repeat the ids of
  // the first.
  deps.newUuid = [this] { return NumberedUuid(++uuidCounter_); };
  model = orb::DataMeetingModel::create(std::move(deps));
  // The callbacks share ownership of the log and don't capture the model. Capturing the model's
  // shared_ptr would form a cycle, and TearDown() would report a model that outlived its test.
  std::shared_ptr<CallbackLog> l = log;
  auto add = [l](std::string line) {
    std::lock_guard<std::mutex> g(l->lock);
    l->lines.push_back(std::move(line));
  };
  // Does its own locking instead of using add, so that the text line and the operation are stored
  // in one step and a reader doesn't find one without the other.
  model->dataOperateBlock = [l](orb::OperationPtr op) {
    std::lock_guard<std::mutex> g(l->lock);
    l->lines.push_back("dataOperate " + std::to_string(op ? op->operateType : -1));
    // The move has to follow the line above, which still reads op. A null operation is stored as
    // well.
    l->drawn.push_back(std::move(op));
  };
  // Flags are logged as 1 or 0, so a full update reads "boardOperationsUpdate 1".
  model->boardOperationsUpdateBlock = [add](bool full) { add("boardOperationsUpdate " + std::to_string(full)); };
  model->currentBoardInfoUpdateBlock = [add](orb::BoardPtr b) {
    add("currentBoardInfoUpdate " + (b ? b->tabId : std::string("<none>")));
  };
  model->downloadFileFailedBlock = [add] { add("downloadFileFailed"); };
  model->downloadingImageBlock = [add] { add("downloadingImage"); };
  // With an empty tab the line ends in a space, as in "boardsArrayUpdate 1 0 "; an expected text
  // must have it too.
  model->boardsArrayUpdateBlock = [add](bool all, bool added, const std::string& tab) {
    add("boardsArrayUpdate " + std::to_string(all) + " " + std::to_string(added) + " " + tab);
  };
  model->applyOperationResultBlock = [add](int code) { add("applyOperationResult " + std::to_string(code)); };
  model->switchBoardSaveImageBlock = [add](const std::string& tab) { add("switchBoardSaveImage " + tab); };
  model->dcsOperatorStateChagedBlock = [add](const std::string& e164, bool op) {
    add("dcsOperatorStateChaged " + e164 + " " + std::to_string(op));
  };
  model->downloadElementOperFinishBlock = [add](const std::string& tab) { add("downloadElementOperFinish " + tab); };
}

// Brings the model to the usual starting point: bound to the meeting, boards listed, one of them
// current and its elements loaded. An index past the end of boards leaves out the last two steps.
void DataMeetingTest::JoinWithBoards(const std::vector<BoardSpec>& boards, size_t current) {
  model->initMeetingModel();
  FeedAllBoards(boards);
  // The handlers run on queues, so each stage is drained before the next is fed; otherwise the
  // current board could be handled before the list that contains it.
  Drain();
  if (current < boards.size()) {
    FeedCurrentBoard(boards[current]);
    Drain();
    // Begin and finish are fed with no operations between them, so the board counts as loaded but
    // empty.
    FeedElementBegin(boards[current].tabId);
    FeedElementFinish(boards[current].tabId);
    Drain();
  }
  // Drops what joining caused, such as the DCSGetAllWhiteBoardReq from initMeetingModel(), so a
  // test counts just its own requests and callbacks.
  forwarders->Clear();
  log->Clear();
}

// Takes each pointer with its length, whereas ApiMsgCallBack wants both pointers first and then
// both lengths.
void DcsFeeds::FeedDcsRaw(uint32_t event, const void* p1, uint32_t len1, const void* p2, uint32_t len2) {
  (void)CMtEntityCtrl::ApiMsgCallBack(event, p1, p2, len1, len2, 1);
}

// Posts the notification without going through ApiMsgCallBack, under the event number as decimal
// text. The caller chooses the keys and the byte lengths, so a test can leave out a record or send
// a short one.
void DcsFeeds::PostDirect(uint32_t event,
                                 const std::vector<std::pair<std::string, std::vector<uint8_t>>>& records) {
  auto info = std::make_shared<mtc::platform::UserInfo>();
  for (const auto& [key, bytes] : records) info->set(key, mtc::platform::Box::copy(bytes.data(), bytes.size(), ""));
  mtc::platform::NotificationCenter::defaultCenter().post(std::to_string(event), std::move(info));
}

// Feeds the answer to the board list request. A failed result carries an error code, but the
// boards given are still sent with it.
void DcsFeeds::FeedAllBoards(const std::vector<BoardSpec>& boards, bool success, int64_t count) {
  TDCSResult_Api result;
  std::memset(&result, 0, sizeof result);
  result.bSuccess = success ? 1 : 0;
  result.dwErrorcode = success ? 0 : 25601;
  Put(result.achConfe164, kMeetingE164);
  auto all = Zeroed<TDCSGetAllBoard_Api>();
  Put(all->achConfe164, kMeetingE164);
  // At most 65 boards are copied, which keeps the loop inside the array.
  const size_t n = std::min<size_t>(boards.size(), 65);
  for (size_t i = 0; i < n; ++i) all->atBoardinfo[i] = BoardInfo(boards[i]);
  // As in PencilInfo(), a count of zero or more replaces the real one: two boards with a count of
  // 100 announce more than the record holds.
  all->dwBoardinfoNum = count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(n);
  FeedEvent(8051, result, *all);
}

// This event and the next two carry the same board record and differ just in the event number.
void DcsFeeds::FeedCurrentBoard(const BoardSpec& b) { FeedEvent(8114, BoardInfo(b)); }
void DcsFeeds::FeedSwitchBoard(const BoardSpec& b) { FeedEvent(8111, BoardInfo(b)); }
void DcsFeeds::FeedNewBoard(const BoardSpec& b) { FeedEvent(8062, BoardInfo(b)); }

void DcsFeeds::FeedDelBoard(const std::string& tab, const std::string& by) {
  TDCSDelWhiteBoardInfo_Api d;
  std::memset(&d, 0, sizeof d);
  Put(d.achConfe164, kMeetingE164);
  Put(d.achTabid, tab);
  // The sender is a parameter, so a test can delete a board as the signed-in user or as someone
  // else.
  Put(d.achFrome164, by);
  FeedEvent(8063, d);
}

void DcsFeeds::FeedDelAllBoards(const std::string& by) {
  // Uses the same record as a single deletion, with the tab id left empty by the memset.
  TDCSDelWhiteBoardInfo_Api d;
  std::memset(&d, 0, sizeof d);
  Put(d.achConfe164, kMeetingE164);
  Put(d.achFrome164, by);
  FeedEvent(8064, d);
}

// The caller picks the event, since the record itself is built the same way whichever one carries
// it.
void DcsFeeds::FeedOperators(uint32_t event, const std::vector<std::pair<std::string, bool>>& users,
                                    int64_t count) {
  auto infos = Zeroed<TDCSUserInfos_Api>();
  Put(infos->achConfe164, kMeetingE164);
  // Users beyond 193 are not copied; count can still announce another number, as in
  // FeedAllBoards().
  const size_t n = std::min<size_t>(users.size(), 193);
  for (size_t i = 0; i < n; ++i) {
    Put(infos->atUserinfo[i].achE164, users[i].first);
    infos->atUserinfo[i].bIsoper = users[i].second ? 1 : 0;
    infos->atUserinfo[i].bOnline = 1;
  }
  infos->dwUserinfoNum = count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(n);
  FeedEvent(event, *infos);
}

void DcsFeeds::FeedElementBegin(const std::string& tab, uint32_t seq) {
  // The buffer is zeroed and takes at most 64 characters, so a terminator remains even for a
  // longer tab id. All 65 bytes are sent whatever the length of the text.
  char text[65] = {};
  std::memcpy(text, tab.data(), std::min<size_t>(tab.size(), 64));
  // This event has a bare text and a bare number instead of structs, so it goes through
  // FeedDcsRaw() with explicit sizes.
  FeedDcsRaw(8123, text, sizeof text, &seq, sizeof seq);
}

// Closes what FeedElementBegin() opened for the same tab. Operations fed between the two arrive
// during the element download.
void DcsFeeds::FeedElementFinish(const std::string& tab, bool success, uint32_t seq) {
  TDcsCacheElementParseResult_Api r;
  std::memset(&r, 0, sizeof r);
  Put(r.achTabid, tab);
  r.dwMsgSequence = seq;
  r.bSuccess = success ? 1 : 0;
  FeedEvent(8124, r);
}

// The path, entity and tab are filled in whatever the two flags say, so a test can combine a
// failure with complete names.
void DcsFeeds::FeedFileLoad(bool success, bool element, const std::string& tab, const std::string& path,
                                   const std::string& entity) {
  TDCSFileLoadResult_Api r;
  std::memset(&r, 0, sizeof r);
  r.bSuccess = success ? 1 : 0;
  r.bElementfile = element ? 1 : 0;
  Put(r.achFilenamepath, path);
  Put(r.achWbpicentityid, entity);
  Put(r.achTabid, tab);
  FeedEvent(8122, r);
}

void DcsFeeds::FeedLine(const Header& h, const std::string& entity, TDCSWbPoint_Api b, TDCSWbPoint_Api e) {
  // The event number and the oper code in the header go together: 8065 with 0 here, 8068 with 3
  // for a pencil. The tab id is put in both records from the one Header, so they agree.
  FeedEvent(8065, Content(h, 0), LineInfo(h.tabId, entity, b, e));
}

void DcsFeeds::FeedPencil(const Header& h, const std::string& entity, const std::vector<TDCSWbPoint_Api>& points,
                                 bool finished) {
  std::unique_ptr<TDCSWbPencilOperInfo_Api> p = PencilInfo(h.tabId, entity, points, finished);
  // PencilInfo() leaves the page at zero. Without this line a stroke for page 2 would have 2 in
  // its header and 0 in its details.
  p->dwSubpageid = h.page;
  FeedEvent(8068, Content(h, 3), *p);
}

// A clear has no details; the tab and page come from the header record alone.
void DcsFeeds::FeedClear(const Header& h) { FeedEvent(8078, Content(h, 10)); }

void DcsFeeds::FeedUndo(const Header& h) {
  TDCSWbTabPageIdInfo_Api t;
  std::memset(&t, 0, sizeof t);
  Put(t.achTabid, h.tabId);
  // An undo names its page twice, in the header and in this record, and both come from h.
  t.dwSubpageid = h.page;
  FeedEvent(8074, Content(h, 8), t);
}

}  // namespace dmtest
