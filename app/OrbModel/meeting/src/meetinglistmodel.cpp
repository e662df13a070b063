// MeetingListModel: construction, the observed events, the list array with
// its ordered insert, look-ups and search, and the fills of its entries (the
// platform's requests and pages: meetinglistmodel_platform.cpp).
#include "orb/meeting/meetinglistmodel.h"

#include <algorithm>
#include <utility>

#include "meetingtext.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/platform/dispatch.h"
#include "orb/loginmodel.h"
#include "orb/modelhelpers.h"
#include "orb/pinyin.h"

namespace orb {

namespace mlistsetup {

using Handler = void (MeetingListModel::*)(const MeetingListModel::Note&);

// One row per platform event. Registration, unregistration and observedEvents() all walk the
// table, so a new row is enough to add an event.
struct ObservedEvent {
  uint32_t id;
  Handler handler;
};

// In the order of the event table.
const ObservedEvent kObserved[] = {
    {2030, &MeetingListModel::confCallingNotify},
    {2031, &MeetingListModel::confInComing},
    {2032, &MeetingListModel::p2pStartedNotify},
    {2033, &MeetingListModel::multiConfStartedNotify},
    {2027, &MeetingListModel::p2pEndedNotify},
    {2028, &MeetingListModel::multiConfEndedNotify},
    {2029, &MeetingListModel::confCanceled},
    {2044, &MeetingListModel::joinConfResultNotify},
    {2045, &MeetingListModel::createConfResultNotify},
    {2046, &MeetingListModel::getConfDetailInfoNotify},
    {2061, &MeetingListModel::meetingNeedPasswordNotify},
    {4121, &MeetingListModel::createConfResultResponse},
    {4163, &MeetingListModel::createPersonalMeetingRoomConfResponse},
    {4126, &MeetingListModel::getInstantConfInfoByIDResponse},
    {4159, &MeetingListModel::getShareConfLinkResponse},
    {4124, &MeetingListModel::restGetConferenceList},
    {4125, &MeetingListModel::restGetConferenceListFinish},
    {4118, &MeetingListModel::restGetBookConferenceList},
    {4119, &MeetingListModel::restGetBookConferenceListFinish},
    {4151, &MeetingListModel::restGetVConfListResponse},
    {4152, &MeetingListModel::restGetVConfListFinish},
    {1511, &MeetingListModel::peerNeedDynPwdNotify},
    {1510, &MeetingListModel::verifyDynamicPwdNotify},
    {1553, &MeetingListModel::strongAuthEndNotify},
};

// Notifications observed by name through the notification centre rather than by event id; one
// removeObserver call in the destructor covers them all.
struct LocalNote {
  const char* name;
  Handler handler;
};

const LocalNote kLocalNotes[] = {
    {MeetingListModel::kImUserDisconnect, &MeetingListModel::quitMeetingWhenImUserDisconnect},
    {MeetingListModel::kNetDisconnectToHangupMeeting, &MeetingListModel::hangupWhenNetDisconnect},
    {MeetingListModel::kCallingTimeout, &MeetingListModel::callingTimeout},
};

// The text holds a character from U+2E81 to U+FE4E (CJK radicals to the
// CJK compatibility forms).
bool holdsCjk(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The whole range searched for lies in three-byte UTF-8 sequences, whose lead byte is E0 to
    // EF. The length test keeps a sequence cut off at the end of the text from being read past it.
    if (c >= 0xE0 && c <= 0xEF && i + 2 < text.size()) {
      // Joins 4, 6 and 6 payload bits: the bytes E4 B8 AD give 0x4000 + 0xE00 + 0x2D = 0x4E2D,
      // which is in the range.
      const uint32_t cp = (uint32_t(c & 0x0F) << 12) | (uint32_t(static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                          (uint32_t(static_cast<unsigned char>(text[i + 2]) & 0x3F));
      if (cp >= 0x2E81 && cp <= 0xFE4E) return true;
      i += 3;
    } else {
      // Every other byte is passed singly, including the bytes of two-byte and four-byte
      // sequences; none of those can encode a character in the range.
      ++i;
    }
  }
  return false;
}


}  // namespace mlistsetup

const std::vector<uint32_t>& MeetingListModel::observedEvents() {
  // Built once, at the first call, and returned by reference afterwards; the ids keep the table's
  // order.
  static const std::vector<uint32_t> ids = [] {
    std::vector<uint32_t> v;
    for (const mlistsetup::ObservedEvent& e : mlistsetup::kObserved) v.push_back(e.id);
    return v;
  }();
  return ids;
}

MeetingListModel::MeetingListModel(Deps deps)
    : deps_(std::move(deps)), meetingDetailData_(OrbModel::getOngoingMeetingDetailData()) {}

// Undoes init(), where this pointer was the observer key for both kinds of notification. A handler
// started meanwhile cannot lock its weak reference any more and does nothing.
MeetingListModel::~MeetingListModel() {
  for (const mlistsetup::ObservedEvent& e : mlistsetup::kObserved) UnregisterEventObserver(e.id, this);
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Registration is kept out of the constructor because weak_from_this() is empty until a shared_ptr
// owns the object.
std::shared_ptr<MeetingListModel> MeetingListModel::create(Deps deps) {
  std::shared_ptr<MeetingListModel> model(new MeetingListModel(std::move(deps)));
  model->init();
  return model;
}

void MeetingListModel::init() {
  // Set before the first observer is registered, since a notification may arrive from then on.
  currentState_.store(-1);
  registerCall();
  std::weak_ptr<MeetingListModel> weak = weak_from_this();
  for (const mlistsetup::ObservedEvent& e : mlistsetup::kObserved) {
    const mlistsetup::Handler handler = e.handler;
    RegisterEventObserver(e.id, this, [weak, handler](const Note& note) {
      // The locked reference keeps the model alive until the handler returns; once the model is
      // gone the notification is dropped.
      if (auto self = weak.lock()) ((*self).*handler)(note);
    });
  }
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  for (const mlistsetup::LocalNote& n : mlistsetup::kLocalNotes) {
    const mlistsetup::Handler handler = n.handler;
    center.addObserver(this, n.name, [weak, handler](const Note& note) {
      if (auto self = weak.lock()) ((*self).*handler)(note);
    });
  }
}

void MeetingListModel::log(const std::string& text) const { ConsoleLog(text); }

// A queue supplied through the dependencies takes precedence over the shared global queue.
void MeetingListModel::runOnGlobalQueue(Task task) {
  if (deps_.globalQueue) {
    deps_.globalQueue(std::move(task));
    return;
  }
  mtc::platform::DispatchQueue::concurrent("com.quorvan.orb.GlobalQueue")->async(std::move(task));
}

bool MeetingListModel::isRtcRegistration() const { return OrbModel::getRegisterProtocol() == 2; }

void MeetingListModel::initMeetingModel(std::weak_ptr<MeetingModel> meetingModel, std::weak_ptr<LoginModel> loginModel) {
  // linkLock_ guards the links to the other models, the contact and the meeting numbers; the list
  // has its own lock. The getters hand out copies, so callers use them without holding it.
  std::lock_guard<std::mutex> guard(linkLock_);
  meetingModel_ = std::move(meetingModel);
  loginModel_ = std::move(loginModel);
}

void MeetingListModel::initWithChatroomsModel(std::weak_ptr<MeetingChatrooms> chatroomsModel) {
  std::lock_guard<std::mutex> guard(linkLock_);
  chatroomsModel_ = std::move(chatroomsModel);
}

bool MeetingListModel::hasChatroomsModel() const {
  std::lock_guard<std::mutex> guard(linkLock_);
  // Also false when a link was set but the object behind it has since been destroyed.
  return chatroomsModel_.lock() != nullptr;
}

std::shared_ptr<const ContactData> MeetingListModel::p2pMeetingContactData() const {
  std::lock_guard<std::mutex> guard(linkLock_);
  return p2pMeetingContactData_;
}

void MeetingListModel::setP2pMeetingContactData(std::shared_ptr<const ContactData> contact) {
  std::lock_guard<std::mutex> guard(linkLock_);
  p2pMeetingContactData_ = std::move(contact);
}

std::weak_ptr<MeetingModel> MeetingListModel::meetingModel() const {
  std::lock_guard<std::mutex> guard(linkLock_);
  return meetingModel_;
}

std::weak_ptr<LoginModel> MeetingListModel::loginModel() const {
  std::lock_guard<std::mutex> guard(linkLock_);
  return loginModel_;
}

std::optional<std::string> MeetingListModel::meetingE164() const {
  std::lock_guard<std::mutex> guard(linkLock_);
  return meetingE164_;
}

std::optional<std::string> MeetingListModel::realMeetingE164() const {
  std::lock_guard<std::mutex> guard(linkLock_);
  return realMeetingE164_;
}

// ---------------------------------------------------------------- the list

void MeetingListModel::registerGkOrQueryMeetingList() {
  // The list is queried at once only when the meeting server is registered. Otherwise this call
  // just starts the registration and does not query.
  if (OrbModel::getRegisterMeetingServerSuccess()) {
    queryMeetingList();
    return;
  }
  std::weak_ptr<MeetingListModel> weak = weak_from_this();
  runOnGlobalQueue([weak] {
    std::shared_ptr<MeetingListModel> self = weak.lock();
    if (!self) return;
    // loginModel() returns its copy after releasing linkLock_, so the registration runs without
    // that lock held.
    if (std::shared_ptr<LoginModel> login = self->loginModel().lock()) login->registerMeetingServer();
  });
}

void MeetingListModel::querySingleContactWeiboInfoFinish(const Note&) {
  log("MeetingListModel querySingleContactWeiboInfoFinish");
}

void MeetingListModel::removeAllMeetings() {
  // Only the list is emptied; an earlier search result keeps its own references to the entries.
  std::lock_guard<std::mutex> guard(meetingListCondition_);
  meetingListArray_.clear();
}

void MeetingListModel::removeAllMeetings(const Note& note) {
  // The list is emptied first and its lock released on return, so the update block can read the
  // list again and finds it empty.
  removeAllMeetings();
  if (auto block = meetingListUpdateBlock()) block(1, true);
  quitMeetingWhenImUserDisconnect(note);
  if (auto block = clearWhenImDisconnectBlock()) block();
}

MeetingDataPtr MeetingListModel::selectMeetingDataByIndex(uint64_t index) const {
  std::lock_guard<std::mutex> guard(meetingListCondition_);
  // An index taken from an older state of the list may lie past the end; it yields null.
  if (index >= meetingListArray_.size()) return nullptr;
  return meetingListArray_[size_t(index)];
}

MeetingDataPtr MeetingListModel::selectMeetingDataByE164(std::optional<std::string_view> e164) const {
  // An absent number finds nothing, rather than matching an entry that has no number either. Among
  // entries with the same number the first one wins.
  if (!e164) return nullptr;
  std::lock_guard<std::mutex> guard(meetingListCondition_);
  for (const MeetingDataPtr& d : meetingListArray_) {
    const std::optional<std::string> own = d->e164();
    if (own && *own == *e164) return d;
  }
  return nullptr;
}

std::vector<MeetingDataPtr> MeetingListModel::meetingListArray() const {
  std::lock_guard<std::mutex> guard(meetingListCondition_);
  // Copies the vector but shares the records: later inserts and removals do not show in the copy,
  // while changes to a record do.
  return meetingListArray_;
}

std::shared_ptr<const std::vector<MeetingDataPtr>> MeetingListModel::searchResultArray() const {
  std::lock_guard<std::mutex> guard(meetingListCondition_);
  // A search replaces the pointer and never alters a published array, so the caller can go through
  // it without the lock.
  return searchResultArray_;
}

void MeetingListModel::getListResultFromSearchString(std::string_view text) {
  // The script of the text picks the way of matching. Text with a CJK character must occur in the
  // name as typed; other text is matched against the name's pinyin and pinyin heads, or must occur
  // in the number, so "23" finds 1234.
  const bool cjk = mlistsetup::holdsCjk(text);
  // Built once and before the lock is taken, so the list is held only for the matching itself.
  const std::string expression = cjk ? std::string() : PinyinMatchUtil::keyWordToRegExp(PinyinMatchUtil::lowerCaseAscii(text));
  std::lock_guard<std::mutex> guard(meetingListCondition_);
  auto result = std::make_shared<std::vector<MeetingDataPtr>>();
  for (const MeetingDataPtr& d : meetingListArray_) {
    bool match = false;
    if (cjk) {
      match = d->nameText().find(text) != std::string::npos;
    } else {
      match = PinyinMatchUtil::isMatchKeyStrReg(d->namePinYinText(), expression) ||
              PinyinMatchUtil::isMatchKeyStrReg(d->namePinYinHeadText(), expression) ||
              d->e164Text().find(text) != std::string::npos;
    }
    if (match) result->push_back(d);
  }
  searchResultArray_ = std::move(result);
}

void MeetingListModel::clearSearchResultArray() {
  std::lock_guard<std::mutex> guard(meetingListCondition_);
  // Stores an empty array, not null, so readers can use the result without a null test after a
  // clear.
  searchResultArray_ = std::make_shared<const std::vector<MeetingDataPtr>>();
}

void MeetingListModel::addMeetingData(MeetingDataPtr data) {
  if (!data) return;
  // addMeetingDataAndSort takes no lock itself and relies on the caller holding this one; the
  // mutex is not recursive, so it must not lock again.
  std::lock_guard<std::mutex> guard(meetingListCondition_);
  addMeetingDataAndSort(std::move(data));
}

// Keeps the list ordered: the ongoing meeting first, then ascending list type, then name within a
// type. The position is found by a linear walk, which relies on the entries already being in that
// order.
void MeetingListModel::addMeetingDataAndSort(MeetingDataPtr data) {
  auto& list = meetingListArray_;
  const bool inMeeting = OrbModel::getIsInMeeting();
  const std::optional<std::string> current = meetingDetailData_ ? meetingDetailData_->e164() : std::nullopt;
  // The test of current matters: two absent numbers compare equal, so without it an entry with no
  // number would pass for the ongoing meeting.
  auto isCurrent = [&](const MeetingData& d) { return inMeeting && current && d.e164() == current; };
  // The ongoing meeting goes to the front whatever its type and name.
  if (isCurrent(*data)) {
    list.insert(list.begin(), std::move(data));
    return;
  }
  // Starts behind an ongoing meeting at the front, so that an entry of a lower type cannot
  // displace it.
  size_t at = (!list.empty() && isCurrent(*list.front())) ? 1 : 0;
  const int32_t type = data->meetingListType();
  const std::optional<std::string> name = data->name();
  for (; at < list.size(); ++at) {
    const MeetingData& entry = *list[at];
    // With types 0, 1, 1, 3 listed and a new type 1, the 0 is skipped, the names of both 1s are
    // compared, and the walk stops at the 3. The new entry lands at index 3 if its name sorts
    // after both.
    if (type < entry.meetingListType()) break;
    if (type > entry.meetingListType()) continue;
    const std::optional<std::string> entryName = entry.name();
    const int32_t order = NovadeskFunction::compareFunction(entryName, name);
    // The listed name is the first argument, so a positive order puts the new entry in front of
    // the listed one.
    if (order > 0) break;
    // Only the same type, name and number together count as a duplicate, and the new record is
    // then dropped. Meetings that share a name but differ in number are both kept, the newer one
    // behind.
    if (order == 0 && entry.e164() == data->e164()) return;  // already listed
  }
  list.insert(list.begin() + std::ptrdiff_t(at), std::move(data));
}

// Returns the position the entry had before the move, so 0 means it was on top already; -1 means
// no entry has the number.
int64_t MeetingListModel::moveMeetingDataToTop(std::string_view e164) {
  std::lock_guard<std::mutex> guard(meetingListCondition_);
  for (size_t i = 0; i < meetingListArray_.size(); ++i) {
    const std::optional<std::string> own = meetingListArray_[i]->e164();
    if (!own || *own != e164) continue;
    // Rotating just the first i + 1 entries keeps the order of the others: with A B C D and i = 2
    // the list becomes C A B D, and 2 is returned.
    std::rotate(meetingListArray_.begin(), meetingListArray_.begin() + std::ptrdiff_t(i),
                meetingListArray_.begin() + std::ptrdiff_t(i) + 1);
    return int64_t(i);
  }
  return -1;
}

// Sets the rate on the first entry with this number; an absent or unlisted number changes nothing.
void MeetingListModel::addMeetingBitRate(int64_t rate, std::optional<std::string_view> e164) {
  if (!e164) return;
  std::lock_guard<std::mutex> guard(meetingListCondition_);
  for (const MeetingDataPtr& d : meetingListArray_) {
    const std::optional<std::string> own = d->e164();
    if (own && *own == *e164) {
      d->setBitRate(rate);
      return;
    }
  }
}

// Hides a room only when it is exclusive and its dwExuserNum is 0; an exclusive room with a count
// of 1 or more stays visible.
bool MeetingListModel::virtualMeetingIsVisible(const TMTVConfInfo_Api& room) {
  return room.bExclusive == 0 || room.dwExuserNum != 0;
}

// This and the next two methods fill a list entry from one platform structure each; the type of
// the first argument selects the fillMeetingData overload.
void MeetingListModel::translateInstantConfElement(const TMTInstantConfElement_Api& element, MeetingData& data) {
  fillMeetingData(element, data);
}

void MeetingListModel::translateConferenceElement(const TMTConferenceElement_Api& element, MeetingData& data) {
  fillMeetingData(element, data);
}

void MeetingListModel::translateMtVConfInfo(const TMTVConfInfo_Api& room, MeetingData& data) {
  fillMeetingData(room, data);
}

}  // namespace orb
