// The program's composition (see composition.h).

#include "shell/composition.h"

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QSaveFile>
#include <QString>

#include "base/ndaudioutil.h"
#include "base/orbviewcontroller.h"
#include "login/loginviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/appdelegatemodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/loginmodel.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingports.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/store/orgstore.h"
#include "orb/store/storehub.h"
#include "orb/userinformationmodel.h"
#include "shell/appdelegate.h"
#include "shell/crashmail.h"
#include "shell/reachabilitymonitor.h"
#include "shell/ringplayer.h"
#include "shell/shelllog.h"
#include "video/videotile.h"

namespace orbui {

namespace composition_impl {

// Null means portraits come over HTTP; setPortraitSourceForTesting puts a function here instead.
// It is atomic because fetches run on other threads, such as the login portraits' concurrent
// queue, while it may be set.
std::atomic<OrbComposition::PortraitSource> gPortraitSource{nullptr};

// The meeting list's view of the room model.
class MeetingChatroomsOfRooms : public orb::MeetingChatrooms {
 public:
  explicit MeetingChatroomsOfRooms(std::weak_ptr<orb::ChatroomsModel> rooms) : rooms_(std::move(rooms)) {}
  void deleteMeetingChatroomByRoomId(const std::string& roomId) override {
    // lock() keeps the rooms model alive for the length of the call; once the model is gone the
    // deletion is dropped without a report.
    if (std::shared_ptr<orb::ChatroomsModel> rooms = rooms_.lock()) rooms->deleteMeetingChatroomByRoomId(roomId);
  }

 private:
  // Weak, so the meeting list's adapter does not prolong the life of the rooms model.
  std::weak_ptr<orb::ChatroomsModel> rooms_;
};

// The organization's users of the account's store, by number.
class DirectoryLookup : public orb::OrgUserLookup {
 public:
  // Builds a new contact on each call, so a caller may change its copy without touching the store
  // or another caller's contact. Null means an empty number or no user with that number.
  std::shared_ptr<orb::ContactData> contactByE164(std::string_view e164) const override {
    if (e164.empty()) return nullptr;
    const std::optional<orb::OrganizationUserData> user =
        orb::OrganizationUserEntityController::selectOrganizationUserByE164(orb::OptText(std::string(e164)));
    if (!user.has_value()) return nullptr;
    auto contact = std::make_shared<orb::ContactData>();
    contact->niid = user->niid;
    contact->jid = user->jid;
    contact->name = user->name;
    contact->e164 = user->e164;
    // The sort text is the plain name; the pinyin forms go separately into the two fields below.
    contact->sort = user->name;
    contact->portrait64 = user->portrait64;
    contact->email = user->email;
    contact->phoneNo = user->phoneNo;
    // The contact's department is taken from the user's defaultField.
    contact->department = user->defaultField;
    contact->sortNamePinyin = user->sortNamePinyin;
    contact->sortMarkNamePinyin = user->sortNamePinyinHead;
    return contact;
  }
};

// The platform's user query for the meeting model (a model of its own: the
// queries, their batches and answers are the base's).
class MeetingContactQuery : public orb::UserInformationModel, public orb::ContactQuery {
 public:
  // Only queues the contact; the request goes out with queryQueuedByE164, so several contacts can
  // be queued before one query.
  void queueContactByE164(std::shared_ptr<orb::ContactData> contact) override {
    addContactNeedQueryByE164(std::move(contact), true);
  }
  // There is one callback slot: a second call before the first query's finish replaces the
  // callback, and both finishes then run the newer one.
  void queryQueuedByE164(std::function<void()> finished) override {
    {
      // The callback is stored before the query starts, so an early finish finds it. The lock ends
      // with this block: a finish that came from inside the query call would otherwise block on
      // the same non-recursive mutex.
      std::lock_guard<std::mutex> guard(lock_);
      finished_ = std::move(finished);
    }
    queryContactsWeiboInfoByE164();
  }

 protected:
  void queryContactsWeiboInfoByE164Finish(int64_t) override {
    std::function<void()> finished;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Copied under the lock and called outside it, so the callback may itself start the next
      // query. The slot is not cleared: a further finish runs the same callback again.
      finished = finished_;
    }
    if (finished) finished();
  }

 private:
  // Guards finished_ only; the queued contacts are the base's affair.
  std::mutex lock_;
  std::function<void()> finished_;
};

// A portrait URL's cache file: 64-bit FNV-1a of the URL in hex; the file
// holds the URL on its first line (checked on reading), then the bytes.
QString PortraitCachePath(const std::string& url) {
  uint64_t hash = 1469598103934665603ULL;
  // unsigned char matters: with a signed char a byte above 127 would be sign-extended and flip the
  // upper bits of the hash, giving another file name. The multiplication wraps modulo 2^64, which
  // is defined for unsigned types.
  for (unsigned char c : url) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  // Padded to 16 digits, so a hash of 0xabc gives the name 0000000000000abc. Any change to the
  // hash or to this format leaves the files already cached unfound.
  return QString::fromStdString(OrbComposition::portraitCacheFolder()) + QStringLiteral("/") +
         QString::number(hash, 16).rightJustified(16, QLatin1Char('0'));
}

// A miss (nullopt) covers a file that cannot be opened, one written for another URL and one
// without picture bytes; the caller fetches in all three cases.
std::optional<std::vector<uint8_t>> ReadCachedPortrait(const QString& path, const std::string& url) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray all = file.readAll();
  const QByteArray head = QByteArray::fromStdString(url) + '\n';
  if (!all.startsWith(head) || all.size() == head.size()) return std::nullopt;
  return std::vector<uint8_t>(all.begin() + head.size(), all.end());
}

// Best effort: a failure is not reported, and the caller still has its bytes and fetches again
// next time.
void WriteCachedPortrait(const QString& path, const std::string& url, const std::vector<uint8_t>& bytes) {
  const std::string folder = OrbComposition::portraitCacheFolder();
  if (!QDir().mkpath(QString::fromStdString(folder))) return;
  (void)::chmod(folder.c_str(), 0700);
  // QSaveFile writes to a temporary file and renames it at commit, so a concurrent reader sees the
  // old file or the whole new one, and a failed write leaves the old one in place.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  (void)file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Must stay the same bytes as the head ReadCachedPortrait compares, or no entry would ever
  // match.
  const QByteArray head = QByteArray::fromStdString(url) + '\n';
  (void)file.write(head);
  (void)file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  (void)file.commit();
}

bool IsWebUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// filledBy is set only for an installed part, so a row with neither filledBy nor emptyReason marks
// a part that was expected and is not there.
OrbComposition::Row Filled(std::string name, bool installed, std::string filledBy) {
  OrbComposition::Row row;
  row.name = std::move(name);
  row.installed = installed;
  if (installed) row.filledBy = std::move(filledBy);
  return row;
}

// The reason tells a deliberately empty row from one whose part is absent.
OrbComposition::Row EmptyOnPurpose(std::string name, std::string reason) {
  OrbComposition::Row row;
  row.name = std::move(name);
  row.emptyReason = std::move(reason);
  return row;
}

}  // namespace composition_impl

using namespace composition_impl;

OrbComposition& OrbComposition::shared() {
  // Made on first use, with the thread-safe initialisation of a function's static, and never
  // deleted, so code that runs during the process's exit can still reach it.
  static auto* composition = new OrbComposition();
  return *composition;
}

// May run again: the hooks are simply set anew, while the monitor is made only if none is held. A
// null app skips just the crash mail block.
void OrbComposition::installProcess(const std::shared_ptr<orb::AppDelegateModel>& app) {
  // The account's object store opens when the model hands on a store name
  // (an empty one opens nothing), off the main thread: the store work that
  // comes meanwhile waits for the open on its own queue.
  orb::AppDelegateModel::setStoreHook(
      [](std::shared_ptr<void>, std::shared_ptr<void>, std::optional<std::string_view> name) {
        if (name.has_value() && !name->empty()) orb::store::StoreHub::shared().openInBackground(*name);
      });
  // The models' portraits (the directory's, the queried users'), cached.
  orb::NovadeskFunction::setPortraitFetcher([](const std::string& url) { return fetchPortraitCached(url); });
  ShellSoundPlayer::install();
  // The network's changes (the kernel's route and address events) reach the
  // models as "kNetworkReachabilityChangedNotification".
  if (reachability_ == nullptr) {
    auto monitor = std::make_shared<ReachabilityMonitor>();
    if (!monitor->start()) shellLog("the network monitor watches no kernel events: its first answer stays");
    reachability_ = std::move(monitor);
  }
  if (app != nullptr) {
    // A crash of the last run: the mail program opens with the report, on
    // the main thread (or the window says there is none).
    app->crashMailBlock = [](const std::string& mailto) {
      // The text is copied into the block, since the reference may no longer be valid when the
      // main queue gets to it.
      mtc::platform::MainQueue::async([mailto] { offerCrashMail(mailto); });
    };
  }
}

// Takes back only the portrait fetcher and the monitor; the store hook and the sound player stay
// installed. The next installProcess makes a new monitor because the pointer is null again.
void OrbComposition::releaseProcessForTesting() {
  orb::NovadeskFunction::setPortraitFetcher(nullptr);
  reachability_.reset();
}

// Each call makes a new model, with its hooks set before the caller sees it.
std::shared_ptr<orb::LoginModel> OrbComposition::makeLoginModel() const {
  std::shared_ptr<orb::LoginModel> model = orb::LoginModel::create();
  // The login user's contact goes to the account's store.
  model->saveContactHook = [](const orb::ContactData& c, int32_t) { orb::UserInformationModel::saveContact(c); };
  // The account's portraits, through the cache, off the model's queue.
  model->portraitFetcher = [](const std::string& url, orb::LoginModel::PortraitDone done) {
    // done runs on the concurrent queue's thread, not the caller's, and gets nullopt when the
    // fetch fails. The fetch blocks on the disk and perhaps the network, which would hold up the
    // model's own queue.
    mtc::platform::DispatchQueue::concurrent("com.quorvan.orb.LoginPortrait")->async([url, done = std::move(done)] {
      done(fetchPortraitCached(url));
    });
  };
  // The account's HD right reaches the media bridge's engine.
  model->rtcMediaInitHook = [](int32_t ability) {
    // Any nonzero ability counts as true: 0 gives false, 1 and 2 both give true.
    mtrtcmphost::RtcHelper::sharedInstance().initWithAbility(ability != 0);
  };
  return model;
}

std::shared_ptr<orb::MeetingModel> OrbComposition::makeMeetingModel() const {
  orb::MeetingModel::Deps deps;
  deps.orgUserLookup = makeDirectoryLookup();
  // A query object for each model: with its single callback slot, a shared one would let one
  // meeting's query replace another's callback.
  deps.contactQuery = std::make_shared<MeetingContactQuery>();
  return std::make_shared<orb::MeetingModel>(std::move(deps));
}

std::shared_ptr<orb::OrgUserLookup> OrbComposition::makeDirectoryLookup() { return std::make_shared<DirectoryLookup>(); }

std::shared_ptr<orb::MeetingChatrooms> OrbComposition::makeMeetingChatrooms(std::weak_ptr<orb::ChatroomsModel> rooms) {
  return std::make_shared<MeetingChatroomsOfRooms>(std::move(rooms));
}

// A monitor set before installProcess keeps that call from making its own; setting null lets the
// next call make one.
void OrbComposition::setReachabilityMonitor(std::shared_ptr<QObject> monitor) { reachability_ = std::move(monitor); }

// Reports the state at the moment of the call. Pages are looked up with registeredInstance, so the
// report does not create them; the rows of a page not yet made read as not installed.
std::vector<OrbComposition::Row> OrbComposition::rows(AppDelegate& app) const {
  std::vector<Row> out;
  orb::AppDelegateModel* model = app.appDelegateModel();
  out.push_back(Filled("shell.ports", isRealShellPorts(app.ports()), "the windows and pages of this build"));
  out.push_back(Filled("shell.quitWhileSharing", isRealShellPorts(app.ports()),
                       "MeetingSharingViewController::showConfirmEndMeetingView"));
  out.push_back(Filled("app.storeHook", orb::AppDelegateModel::hasStoreHook(), "StoreHub::open"));
  out.push_back(Filled("app.crashMailBlock", model != nullptr && static_cast<bool>(model->crashMailBlock),
                       "offerCrashMail: the desktop's mail program, or a notice in the window"));
  out.push_back(EmptyOnPurpose("app.reInitServiceBlock",
                               "nothing in the window waits for the data store's re-initialisation: the store "
                               "opens again through the store hook with the next account"));
  out.push_back(Filled("model.portraitFetcher", orb::NovadeskFunction::hasPortraitFetcher(),
                       "OrbComposition::fetchPortraitCached (HTTP(S), cached under the profile)"));
  out.push_back(Filled("sound.playerFactory", NDAudioUtil::hasPlayerFactory(), "ShellSoundPlayer (PulseAudio)"));
  out.push_back(Filled("video.viewFactory", QtVideoViewFactory::installed() != nullptr,
                       "QtVideoViewFactory over the bridge's frame rings"));
  // Compares addresses: a helper other than the bridge's own instance counts as not installed.
  out.push_back(Filled("meeting.rtcHelper",
                       orb::MeetingModel::sharedRtcHelper() == &mtrtcmphost::RtcHelper::sharedInstance(),
                       "the media bridge's facade (RtcHelper)"));
  CMtEntityCtrl* owner = MtEntityPtr();
  out.push_back(Filled("meeting.terminalStatusRequest", owner != nullptr && owner->GetConfCtrl() != nullptr,
                       "CConfCtrl::GetSpecTerStatusCmd"));

  LoginViewController* login = OrbViewController::registeredInstance<LoginViewController>();
  const std::shared_ptr<orb::LoginModel> loginModel = login != nullptr ? login->loginModel() : nullptr;
  out.push_back(Filled("login.saveContactHook", loginModel != nullptr && static_cast<bool>(loginModel->saveContactHook),
                       "UserInformationModel::saveContact"));
  out.push_back(Filled("login.portraitFetcher", loginModel != nullptr && static_cast<bool>(loginModel->portraitFetcher),
                       "OrbComposition::fetchPortraitCached on a global queue"));
  out.push_back(Filled("login.rtcMediaInitHook",
                       loginModel != nullptr && static_cast<bool>(loginModel->rtcMediaInitHook),
                       "RtcHelper::initWithAbility (the bridge's engine, with the call's configuration)"));

  MeetingViewController* meeting = OrbViewController::registeredInstance<MeetingViewController>();
  const std::shared_ptr<orb::MeetingModel> meetingModel = meeting != nullptr ? meeting->meetingModel() : nullptr;
  // A raw pointer into the model's dependencies, valid because meetingModel holds the model until
  // the function returns.
  const orb::OrgUserLookup* directory = meetingModel != nullptr ? meetingModel->deps().orgUserLookup.get() : nullptr;
  // The cast goes sideways, from the ContactQuery base to the UserInformationModel base of the
  // same object, so any query built on that model passes; a null query yields null and fails.
  out.push_back(Filled("meeting.contactQuery",
                       meetingModel != nullptr && dynamic_cast<const orb::UserInformationModel*>(
                                                      meetingModel->deps().contactQuery.get()) != nullptr,
                       "the platform's user query (UserInformationModel, RestQueryUserInfoReq)"));
  out.push_back(Filled("meeting.directoryLookup",
                       directory != nullptr && dynamic_cast<const DirectoryLookup*>(directory) != nullptr,
                       "the organization's users of the account's store (OrganizationUserEntityController)"));

  MeetingListViewController* list = OrbViewController::registeredInstance<MeetingListViewController>();
  const std::shared_ptr<orb::MeetingListModel> listModel = list != nullptr ? list->meetingListModel() : nullptr;
  out.push_back(Filled("meetingList.chatrooms", listModel != nullptr && listModel->hasChatroomsModel(),
                       "ChatroomsModel::deleteMeetingChatroomByRoomId"));

  // Says that a monitor is held, whether or not its start() succeeded.
  out.push_back(Filled("network.reachability", reachability_ != nullptr,
                       "ReachabilityMonitor (netlink route and address events)"));
  return out;
}

// ---- portraits

std::string OrbComposition::portraitCacheFolder() {
  // Read on each call, so a change of the environment applies from the next portrait on. With
  // XDG_CACHE_HOME=/tmp/c the folder is /tmp/c/orb/Portraits; unset or empty, it is
  // .cache/orb/Portraits in the home folder.
  QString base = qEnvironmentVariable("XDG_CACHE_HOME");
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache");
  return (base + QStringLiteral("/orb/Portraits")).toStdString();
}

// Runs on the calling thread and blocks it until the answer is there.
std::optional<std::vector<uint8_t>> OrbComposition::fetchPortraitCached(const std::string& url) {
  // Checked first, so any other scheme touches neither the cache nor the network.
  if (!IsWebUrl(url)) return std::nullopt;
  const QString path = PortraitCachePath(url);
  // An entry has no age limit: while its file exists the URL is not asked again, even if the
  // picture behind it changes.
  if (std::optional<std::vector<uint8_t>> cached = ReadCachedPortrait(path, url)) return cached;
  // Loaded once, so the null test and the call below use the same value even if the source is
  // changed meanwhile.
  const PortraitSource source = gPortraitSource.load();
  // Portraits come from the platform's web server: the CA the stack's web client is told to trust
  // for it (MTSTACK_REST_CA_FILE) is trusted for them too.
  orb::PortraitLimits limits;
  const QByteArray platformCa = qgetenv("MTSTACK_REST_CA_FILE");
  // With the variable unset or empty, caFile keeps its default.
  if (!platformCa.isEmpty()) limits.caFile = platformCa.toStdString();
  std::optional<std::vector<uint8_t>> bytes =
      source != nullptr ? source(url) : orb::NovadeskFunction::fetchPortraitOverHttp(url, limits);
  // An empty answer is returned but not stored, as ReadCachedPortrait would treat it as a miss
  // anyway; failures are not remembered either, so the next call tries again.
  if (bytes.has_value() && !bytes->empty()) WriteCachedPortrait(path, url, *bytes);
  return bytes;
}

// The cache is still asked first, so the source sees only URLs without an entry. Null brings back
// the HTTP fetch.
void OrbComposition::setPortraitSourceForTesting(PortraitSource source) { gPortraitSource.store(source); }

}  // namespace orbui
