// Test support of the meeting models (see meeting_fixture.h).
#include "meeting_fixture.h"

#include <algorithm>

#include "mtmsg/msgnames.h"
#include "orb/orbmodel.h"

namespace orbmeetingtest {

// ---- FakeRtcHelper

void FakeRtcHelper::Record(std::string call) {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.push_back(std::move(call));
}
void FakeRtcHelper::setDelegate(mtrtcmphost::RtcHelperDelegate* delegate) {
  std::lock_guard<std::mutex> guard(lock_);
  delegate_ = delegate;
}
mtrtcmphost::RtcHelperDelegate* FakeRtcHelper::delegate() const {
  std::lock_guard<std::mutex> guard(lock_);
  return delegate_;
}
bool FakeRtcHelper::isWebRTCCallDisconnected() const {
  std::lock_guard<std::mutex> guard(lock_);
  return disconnected_;
}
void FakeRtcHelper::callDisconnected() { Record("callDisconnected"); }
void FakeRtcHelper::initAssistantStreamId(const std::optional<std::string>& streamId) {
  Record("initAssistantStreamId:" + streamId.value_or("nil"));
}
void FakeRtcHelper::restartMixAudioStatistic() { Record("restartMixAudioStatistic"); }
void FakeRtcHelper::turnOnCamera(bool on) { Record(std::string("turnOnCamera:") + (on ? "1" : "0")); }
void FakeRtcHelper::switchCamera() { Record("switchCamera"); }
void FakeRtcHelper::statisticRepeat(bool start) { Record(std::string("statisticRepeat:") + (start ? "1" : "0")); }

std::vector<std::string> FakeRtcHelper::Calls() const {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}
size_t FakeRtcHelper::CountOf(const std::string& call) const {
  std::lock_guard<std::mutex> guard(lock_);
  return size_t(std::count(calls_.begin(), calls_.end(), call));
}
void FakeRtcHelper::ClearCalls() {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.clear();
}
void FakeRtcHelper::SetDisconnected(bool disconnected) {
  std::lock_guard<std::mutex> guard(lock_);
  disconnected_ = disconnected;
}
bool FakeRtcHelper::SendStatus(int32_t status) {
  SetDisconnected(status == 1);
  mtrtcmphost::RtcHelperDelegate* d = delegate();
  if (d == nullptr) return false;
  (void)d->status(*this, status);
  return true;
}
mtrtcmphost::RtcTrackPtr FakeRtcHelper::Track(const std::string& trackId, mtrtcmphost::RtcTrack::Kind kind,
                                              const std::string& streamId) {
  auto t = std::make_shared<mtrtcmphost::RtcTrack>();
  t->trackId = trackId;
  t->kind = kind;
  t->streamId = streamId;
  return t;
}

// ---- FakeVideoView, FakeVideoViewFactory

void FakeVideoView::attach(mtrtcmphost::RtcTrackPtr track) {
  std::lock_guard<std::mutex> guard(lock_);
  events_.push_back("attach:" + (track ? track->trackId : std::string("nil")));
  attached_ = std::move(track);
}
void FakeVideoView::renderNil() {
  std::lock_guard<std::mutex> guard(lock_);
  events_.push_back("renderNil");
}
void FakeVideoView::detach() {
  std::lock_guard<std::mutex> guard(lock_);
  events_.push_back("detach");
  attached_.reset();
}
void FakeVideoView::removeFromSuperview() {
  std::lock_guard<std::mutex> guard(lock_);
  events_.push_back("removeFromSuperview");
}
std::vector<std::string> FakeVideoView::Events() const {
  std::lock_guard<std::mutex> guard(lock_);
  return events_;
}
size_t FakeVideoView::CountOf(const std::string& event) const {
  std::lock_guard<std::mutex> guard(lock_);
  return size_t(std::count(events_.begin(), events_.end(), event));
}
mtrtcmphost::RtcTrackPtr FakeVideoView::Attached() const {
  std::lock_guard<std::mutex> guard(lock_);
  return attached_;
}

orb::VideoViewPtr FakeVideoViewFactory::makeVideoView(Renderer renderer) {
  auto view = std::make_shared<FakeVideoView>(renderer);
  std::lock_guard<std::mutex> guard(lock_);
  views_.push_back(view);
  return view;
}
std::vector<std::shared_ptr<FakeVideoView>> FakeVideoViewFactory::Views() const {
  std::lock_guard<std::mutex> guard(lock_);
  return views_;
}

// ---- FakeTextMeasure, FakeOrgUserLookup

double FakeTextMeasure::heightOfText(std::string_view text, double fontSize, double width) const {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.push_back(Call{std::string(text), fontSize, width});
  return height_.load();
}
std::vector<FakeTextMeasure::Call> FakeTextMeasure::Calls() const {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}

std::shared_ptr<orb::ContactData> FakeOrgUserLookup::contactByE164(std::string_view e164) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = users_.find(std::string(e164));
  return it != users_.end() ? it->second : nullptr;
}
void FakeOrgUserLookup::Add(const std::string& e164, std::shared_ptr<orb::ContactData> contact) {
  std::lock_guard<std::mutex> guard(lock_);
  users_[e164] = std::move(contact);
}

// ---- API entries

namespace {
void CopyText(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}
}  // namespace

TRtcStreamInfo_Api Stream(const std::string& streamId, uint32_t mcuId, uint32_t terId, bool audio, bool ass,
                          bool mix) {
  TRtcStreamInfo_Api s;
  std::memset(&s, 0, sizeof s);
  CopyText(s.achStreamid, sizeof s.achStreamid, streamId);
  s.tMtid.dwMcuId = mcuId;
  s.tMtid.dwTerId = terId;
  s.bIsAudio = audio ? 1 : 0;
  s.bIsAss = ass ? 1 : 0;
  s.bIsMix = mix ? 1 : 0;
  s.bIsMt = 1;
  return s;
}

TMTEntityInfo_Api Entity(uint32_t mcuId, uint32_t terId, const std::string& e164, const std::string& name,
                         uint32_t audioCsrc) {
  TMTEntityInfo_Api e;
  std::memset(&e, 0, sizeof e);
  uint8_t n = 0;
  if (!e164.empty()) {
    e.tAlias.atAlias[n].emType = 1;  // emE164
    CopyText(e.tAlias.atAlias[n].achAlias, sizeof e.tAlias.atAlias[n].achAlias, e164);
    ++n;
  }
  if (!name.empty()) {
    e.tAlias.atAlias[n].emType = 2;  // emAlias
    CopyText(e.tAlias.atAlias[n].achAlias, sizeof e.tAlias.atAlias[n].achAlias, name);
    ++n;
  }
  e.tAlias.byAliasNum = n;
  e.dwMcuId = mcuId;
  e.dwTerId = terId;
  e.dwAudssrc = audioCsrc;
  return e;
}

// ---- MeetingModelTest

void MeetingModelTest::SetUp() {
  orbtest::ModelTest::SetUp();
  if (HasFatalFailure()) return;
  orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
  rtc = std::make_shared<FakeRtcHelper>();
  views = std::make_shared<FakeVideoViewFactory>();
  measure = std::make_shared<FakeTextMeasure>();
  orgUsers = std::make_shared<FakeOrgUserLookup>();
  model = std::make_unique<MeetingModelProbe>(MakeDeps());
}

void MeetingModelTest::TearDown() {
  (void)Drain();
  model.reset();
  orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
  orbtest::ModelTest::TearDown();
}

orb::MeetingModel::Deps MeetingModelTest::MakeDeps() {
  orb::MeetingModel::Deps deps;
  deps.textMeasure = measure;
  deps.orgUserLookup = orgUsers;
  deps.videoViewFactory = views;
  deps.rtcHelper = rtc.get();
  return deps;
}

void MeetingModelTest::RemakeModel() {
  model.reset();
  model = std::make_unique<MeetingModelProbe>(MakeDeps());
}

void MeetingModelTest::FeedPoisoned(uint32_t event, std::vector<uint8_t> p1, std::vector<uint8_t> p2) {
  ctrltest::FeedBytes(event, p1, p2);
  std::fill(p1.begin(), p1.end(), kPoison);
  std::fill(p2.begin(), p2.end(), kPoison);
}

void MeetingModelTest::FeedStreams(uint32_t event, const std::vector<TRtcStreamInfo_Api>& entries, int64_t count) {
  const uint16_t n = uint16_t(count < 0 ? entries.size() : size_t(count));
  std::vector<uint8_t> list(entries.size() * sizeof(TRtcStreamInfo_Api));
  if (!list.empty()) std::memcpy(list.data(), entries.data(), list.size());
  FeedPoisoned(event, ctrltest::BytesOf(n), std::move(list));
}

void MeetingModelTest::FeedEntities(uint32_t event, const std::vector<TMTEntityInfo_Api>& entries, int64_t count) {
  const uint32_t n = uint32_t(count < 0 ? entries.size() : size_t(count));
  std::vector<uint8_t> list(entries.size() * sizeof(TMTEntityInfo_Api));
  if (!list.empty()) std::memcpy(list.data(), entries.data(), list.size());
  FeedPoisoned(event, std::move(list), ctrltest::BytesOf(n));
}

std::vector<mt::TRtcPlayParam> MeetingModelTest::TakePlays() {
  return TakeBodies<mt::TRtcPlayParam>(ev::Ev_MT_BLL_RtcPlay_Cmd);
}

}  // namespace orbmeetingtest
