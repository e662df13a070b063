// DataMeetingModel: construction, reset, the settings and the snapshots the
// view reads.
#include "orb/whiteboard/datameetingmodel.h"

#include <cerrno>
#include <utility>

#include "datameeting_private.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "orb/apirecords.h"
#include "orb/datafolders.h"
#include "orb/modelqueue.h"
#include "orb/uuidtext.h"

namespace orb {

// ---- construction

std::shared_ptr<DataMeetingModel> DataMeetingModel::create(Deps deps) {
  // init() runs after the shared_ptr exists because weak_from_this() yields a usable pointer only
  // once a shared_ptr owns the object; called from the constructor, the handlers would hold an
  // empty pointer and drop their notes.
  std::shared_ptr<DataMeetingModel> model(new DataMeetingModel(std::move(deps)));
  model->init();
  return model;
}

// A dependency left empty gets its default on its own, so a caller can replace just one. Later
// code calls forwarders and newUuid without a null check and relies on this.
DataMeetingModel::DataMeetingModel(Deps deps) : deps_(std::move(deps)), store_(std::make_unique<Store>()) {
  if (!deps_.forwarders) deps_.forwarders = makeCtrlDcsForwarders();
  if (!deps_.nowMs) deps_.nowMs = [] { return Clock::instance().nowMs(); };
  if (!deps_.newUuid) deps_.newUuid = [] { return NewUuidText(); };
}

// Uses the same event table and the same owner pointer as init(), so a new entry in
// observedEvents() is registered and removed without a change here.
DataMeetingModel::~DataMeetingModel() {
  for (const ObservedEvent& e : observedEvents()) UnregisterEventObserver(e.id, this);
}

std::weak_ptr<DataMeetingModel> DataMeetingModel::weakSelf() { return weak_from_this(); }

void DataMeetingModel::init() {
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    // clearModel() puts the width back to this 2, while the colour and the screen scale keep their
    // values through a reset.
    store_->lineWidth = 2;
    store_->lineColor = 0xFFFFFFFFu;
    store_->screenScale = 1.0;
  }
  // Each handler runs on the queue its event arrives on (the adapter's serial
  // queue or a concurrent queue of its own).
  for (const ObservedEvent& e : observedEvents()) {
    const Handler handler = e.handler;
    // The callback holds a weak pointer so that a registration doesn't keep the model alive.
    // lock() then holds the model until the handler returns; once the last owner is gone, the note
    // is ignored.
    std::weak_ptr<DataMeetingModel> weak = weakSelf();
    RegisterEventObserver(e.id, this, [weak, handler](const Note& note) {
      if (auto self = weak.lock()) ((*self).*handler)(note);
    });
  }
}

// ---- shared helpers

std::string DataMeetingModel::newUuid() const { return deps_.newUuid(); }

std::string DataMeetingModel::loginE164() { return OrbModel::getLoginUserE164(); }

// The console and the terminal log (ConsoleLog writes both).
void DataMeetingModel::logLine(const std::string& text) { apirecords::logLine(text); }

// Takes boardCondition_ itself. The mutex isn't recursive, so code that already holds it must ask
// store_->currentTab() instead.
std::string DataMeetingModel::currentTabId() const {
  std::lock_guard<std::mutex> g(boardCondition_);
  return store_->currentTab();
}

// ---- binding to the meeting and the reset

void DataMeetingModel::initMeetingModel() {
  // The meeting, account and folder are looked up before the lock is taken, so boardCondition_
  // isn't held during calls into other components. A missing meeting gives empty number and name
  // texts.
  std::shared_ptr<MeetingDetailData> meeting = OrbModel::getOngoingMeetingDetailData();
  const std::string e164 = meeting ? meeting->e164Text() : std::string();
  const std::string name = meeting ? meeting->nameText() : std::string();
  const std::string user = loginE164();
  // The folder utility checks both names (an unsafe one gives "").
  const std::string folder = DataFolders::getDataMeetingPathByAccountChar(user.c_str(), e164);
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    store_->meetingData = meeting;
    store_->meetingE164 = e164;
    store_->meetingName = name;
    store_->downloadPath = folder;
    store_->storeMade = true;
  }
  // Sent last and outside the lock: the reply may be handled on another thread and must find the
  // meeting fields set and the mutex free.
  deps_.forwarders->DCSGetAllWhiteBoardReq(e164.c_str());
}

void DataMeetingModel::clearModel() {
  // One lock spans the whole reset, so a reader gets the state before it or after it, not a
  // half-cleared mix.
  std::lock_guard<std::mutex> g(boardCondition_);
  Store& s = *store_;
  s.ops.clear();
  s.storeMade = false;
  s.currentPage = nullptr;
  s.detachedPage = Store::Page{};
  s.boards.clear();
  s.boardsMade = false;
  s.current.reset();
  s.meetingE164.clear();
  s.downloadPath.clear();
  s.lineWidth = 2;
  s.isEnableOperate = false;
  // A later data meeting starts with an empty element queue and draws live.
  s.downloadBoards.clear();
  s.isDownloadElement = false;
  s.elementInFlight.clear();
  // Runs with boardCondition_ still held, so it must not lock it again.
  clearPicturesLocked();
}

// ---- settings

bool DataMeetingModel::isEnableOperate() const {
  std::lock_guard<std::mutex> g(boardCondition_);
  return store_->isEnableOperate;
}

bool DataMeetingModel::isDownloadElement() const {
  std::lock_guard<std::mutex> g(boardCondition_);
  return store_->isDownloadElement;
}

std::string DataMeetingModel::downloadPath() const {
  std::lock_guard<std::mutex> g(boardCondition_);
  return store_->downloadPath;
}

std::string DataMeetingModel::meetingE164() const {
  std::lock_guard<std::mutex> g(boardCondition_);
  return store_->meetingE164;
}

uint32_t DataMeetingModel::lineWidth() const {
  std::lock_guard<std::mutex> g(boardCondition_);
  return store_->lineWidth;
}

void DataMeetingModel::setLineWidth(uint32_t width) {
  std::lock_guard<std::mutex> g(boardCondition_);
  store_->lineWidth = width;
}

uint32_t DataMeetingModel::lineColor() const {
  std::lock_guard<std::mutex> g(boardCondition_);
  return store_->lineColor;
}

void DataMeetingModel::setLineColor(uint32_t argb) {
  std::lock_guard<std::mutex> g(boardCondition_);
  store_->lineColor = argb;
}

// With a scale of 2.0, 10 points give 20 pixels, and translatePxToPt() turns 20 back into 10. At
// the initial 1.0 both return their input. The scale must not be zero, as the inverse divides by
// it.
double DataMeetingModel::translatePtToPx(double points) const {
  std::lock_guard<std::mutex> g(boardCondition_);
  return points * store_->screenScale;
}

double DataMeetingModel::translatePxToPt(double pixels) const {
  std::lock_guard<std::mutex> g(boardCondition_);
  return pixels / store_->screenScale;
}

// ---- snapshots

BoardList DataMeetingModel::boardsArray() const {
  std::lock_guard<std::mutex> g(boardCondition_);
  BoardList out;
  out.reserve(store_->boards.size());
  // Callers get snapshots rather than the store's own slots, in the order of the store's list.
  for (const Store::SlotPtr& b : store_->boards) out.push_back(b->snapshot());
  return out;
}

BoardPtr DataMeetingModel::currentBoardData() const {
  std::lock_guard<std::mutex> g(boardCondition_);
  return store_->current ? store_->current->snapshot() : nullptr;
}

OperationList DataMeetingModel::currentPageOperationArray() const {
  std::lock_guard<std::mutex> g(boardCondition_);
  return store_->currentPage ? store_->currentPage->list : OperationList{};
}

// Has three outcomes: nullopt if the tab has no operation record, an empty list if it has one but
// not for the board's page, and otherwise that page's operations. With the board on page 2 and
// operations only for page 0, the result is empty.
std::optional<OperationList> DataMeetingModel::getCurrentPageOperationArrayByTabId(const std::string& tabId) const {
  std::lock_guard<std::mutex> g(boardCondition_);
  Store::BoardOps* ops = store_->findOps(tabId);
  if (ops == nullptr) return std::nullopt;
  const Store::SlotPtr board = store_->findBoard(tabId);
  // Operations can be stored for a tab whose board isn't in the list; page 0 is read then.
  const uint32_t page = board ? board->data.pageId : 0;
  // find() rather than operator[], so that a read doesn't add an empty page.
  auto it = ops->pages.find(page);
  if (it == ops->pages.end()) return OperationList{};
  return it->second.list;
}

}  // namespace orb
