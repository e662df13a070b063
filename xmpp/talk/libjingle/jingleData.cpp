// The client data object: login settings, state and flags, locks, folders,
// the posts to the client application and the worker, and the contacts'
// presence table. (Rooms: jingleData_rooms.cpp; debug dump:
// jingleData_debug.cpp.)

#include "talk/libjingle/jingleData.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "fileshare/innerTypes.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgBuf.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "xmppengine/cryptstring.h"
#include "xmppengine/ssladapter.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"
#include "zur/os.h"
#include "zur/post.h"
#include "zur/step.h"
#include "jingleData_impl.h"

// Keeps the state that a chat client's application, worker and callers share, in the one global
// object below. ResetSession has to run before SetLoginInfo, because it blanks what SetLoginInfo
// copies, and LoginInf2Xmpp after it, because it consumes the stored passwords. SetAppHandle
// starts the worker, the Post methods hand it messages under the data lock, and SetLogoutOK
// detaches, joins and deletes it. The data lock is recursive and covers settings, lists and the
// worker pointer; login, interface state, pipe, encryption and time have small locks of their own.
// CMemberTable pairs a list of contact records with a hash index, which FindOrAddMemberGroup uses
// to limit how many strangers are remembered.
CJingleData g_cJingleData;
PfnOnMessage g_pfnOnMessage = nullptr;

// The group owns its resource entries, so deleting a group makes pointers to its entries invalid
// too.
TMemberGroup::~TMemberGroup() {
  for (TResourceEntry* r : resources) delete r;
}

// ---------------------------------------------------------------- presence table

namespace jingle_data {
namespace {

// The bare JID as the index's key (node and domain as the record holds them,
// a NUL between).
std::string MemberKey(const TJidRecord& jid) {
  // strnlen stops at the first NUL, so neither part can contain one and the separator keeps the
  // key unambiguous: node "ab" with domain "c" differs from node "a" with domain "bc". The
  // comparison is byte for byte, so upper and lower case make different keys. The resource is left
  // out.
  std::string key(jid.node, strnlen(jid.node, JID_PART_LEN));
  key.push_back('\0');
  key.append(jid.domain, strnlen(jid.domain, JID_PART_LEN));
  return key;
}

}  // namespace
}  // namespace jingle_data

// Hash index beside the ordered list items_. A slot is found by a key computed from the record's
// JID, so node and domain of a record must not change while it is in the table; otherwise its slot
// can no longer be found.
struct CMemberTable::Index {
  struct Slot {
    TMemberGroup* group = nullptr;
    // Stamp of the last sighting, taken from next_seen: a larger value is more recent. Stamps
    // start at 1, so the 0 that DropLeastRecent uses for a record without a slot sorts before
    // every real one.
    uint64_t seen = 0;
  };
  std::unordered_map<std::string, Slot> slots;
  uint64_t next_seen = 0;
};

CMemberTable::CMemberTable() : index_(new Index) {}

// Does not free the records: the table holds plain pointers, and CJingleData::ClearLists deletes
// the groups.
CMemberTable::~CMemberTable() = default;

void CMemberTable::push_back(TMemberGroup* group) {
  // A null record is ignored, so the loops over the table can dereference every entry.
  if (group == nullptr) return;
  auto [it, added] = index_->slots.try_emplace(jingle_data::MemberKey(group->jid));
  if (!added) {
    // A second record of one bare JID: the index keeps the first.
    XmppLog(XLOG_JINGLE, 100, "[CMemberTable] a second record of [%s@%s]\n", group->jid.node, group->jid.domain);
  } else {
    it->second.group = group;
    it->second.seen = ++index_->next_seen;
  }
  // A duplicate still joins the list, so walks over the table and ClearLists reach it, while Find
  // goes on returning the first record.
  items_.push_back(group);
}

// Takes the record out without deleting it, so the caller still has to free it. The key is read
// from the record, which means it must still be alive at this point.
CMemberTable::iterator CMemberTable::erase(iterator it) {
  auto slot = index_->slots.find(jingle_data::MemberKey((*it)->jid));
  // The pointer is compared because a duplicate shares its key with the indexed record; erasing
  // the duplicate must not take away the first one's slot.
  if (slot != index_->slots.end() && slot->second.group == *it) index_->slots.erase(slot);
  return items_.erase(it);
}

// Touches no record, so it may run after the groups were deleted, as ClearLists does. next_seen
// keeps its value, and later stamps go on rising.
void CMemberTable::clear() {
  items_.clear();
  index_->slots.clear();
}

TMemberGroup* CMemberTable::Find(const TJidRecord& jid) const {
  auto it = index_->slots.find(jingle_data::MemberKey(jid));
  return it != index_->slots.end() ? it->second.group : nullptr;
}

// Marks the record as the most recently seen. A record that is not the indexed one for its JID is
// left as it is.
void CMemberTable::Touch(const TMemberGroup* group) {
  auto it = index_->slots.find(jingle_data::MemberKey(group->jid));
  if (it != index_->slots.end() && it->second.group == group) it->second.seen = ++index_->next_seen;
}

// Deletes the removable records seen longest ago until at most keep of them are left, and returns
// how many went. Records that removable refuses are neither counted nor dropped. Pointers to
// dropped groups become invalid, so callers must not hold any across this call.
size_t CMemberTable::DropLeastRecent(size_t keep, const std::function<bool(const TMemberGroup&)>& removable) {
  std::vector<std::pair<uint64_t, TMemberGroup*>> candidates;
  for (TMemberGroup* group : items_) {
    if (!removable(*group)) continue;
    auto it = index_->slots.find(jingle_data::MemberKey(group->jid));
    candidates.emplace_back(it != index_->slots.end() ? it->second.seen : 0, group);
  }
  if (candidates.size() <= keep) return 0;
  const size_t drop = candidates.size() - keep;
  // Puts the drop smallest stamps in front without a full sort. With 10 candidates and keep 7,
  // drop is 3 and the element at index 2 is placed, so indexes 0 to 2 hold the three oldest. The
  // early return above guarantees that drop is at least 1, so drop - 1 cannot wrap.
  std::nth_element(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(drop - 1), candidates.end());
  std::unordered_set<const TMemberGroup*> gone;
  for (size_t i = 0; i < drop; ++i) gone.insert(candidates[i].second);
  // One pass removes all the dropped records and keeps the order of the rest; calling erase for
  // each would shift the list every time.
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&](TMemberGroup* group) {
                                if (gone.count(group) == 0) return false;
                                // The slot has to go before the delete, since the key is built
                                // from the record's own JID.
                                auto it = index_->slots.find(jingle_data::MemberKey(group->jid));
                                if (it != index_->slots.end() && it->second.group == group) index_->slots.erase(it);
                                delete group;
                                return true;
                              }),
               items_.end());
  return drop;
}

namespace jingle_data {
namespace {

// Seconds west of UTC, as POSIX defines timezone: UTC+8 gives -28800. tzset reads the zone setting
// again first, so a zone changed at run time is noticed. Daylight saving is not part of the value.
int64_t SystemZoneOffset() {
  tzset();
  return static_cast<int64_t>(timezone);
}

void WipeText(char* text, size_t size) { talk_base::SecureZero(text, size); }

}  // namespace
}  // namespace jingle_data

using namespace jingle_data;

CJingleData::CJingleData() : impl_(new Impl) {
  impl_->login.dwInitialPresence = PRESENCE_ONLINE;
  ZurSemBCreate(&impl_->start_sem);
  impl_->tz_offset = SystemZoneOffset();
  m_pCustomCfg = new CCustomCfgList();
  // Comes after impl_ is made because it takes the locks in there. It clears just the two
  // passwords of the login record, so the initial presence set above survives.
  ResetSession();
}

CJingleData::~CJingleData() {
  // Has to come first: it locks impl_->data_lock and clears m_pCustomCfg, both of which are
  // destroyed below.
  ClearLists();
  delete m_pCustomCfg;
  m_pCustomCfg = nullptr;
  if (impl_->start_sem != nullptr) ZurSemDelete(impl_->start_sem);
  WipeText(impl_->login.szPassword, sizeof(impl_->login.szPassword));
  WipeText(impl_->login.szProxyPassword, sizeof(impl_->login.szProxyPassword));
  delete impl_;
  impl_ = nullptr;
}

// ---------------------------------------------------------------- lifetime and login

void CJingleData::Init() {
  if (!talk_base::InitializeSSL()) {
    XmppLog(XLOG_JINGLE, 254, "[CJingleData::Init]: Failed to InitializeSSL! \n");
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
    // Set before the application is created, so that IsInited already answers true while
    // CreateJingleApp runs; the failure branch at the end takes it back. If SSL fails to start,
    // the flag is not touched at all.
    impl_->inited = 1;
    impl_->stream_bit_rate = 0;
    impl_->temp_path[0] = '\0';
  }
  SetPipeBroken(false);
  m_dwActiveTransfers = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(impl_->time_lock);
    impl_->tz_offset = SystemZoneOffset();
  }
  CopyXmppText("未分组联系人", m_szDefaultGroupName, sizeof(m_szDefaultGroupName));
  XmppPrintHelp(1);
  XmppInitLogLevels();
  XmppRegCommands();
  XmppRegEventNames();
  if (!CreateJingleApp()) {
    XmppLog(XLOG_JINGLE, 100, "[CJingleData::Init]: Failed to create the client application! \n");
    std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
    impl_->inited = 0;
  }
}

void CJingleData::Uninit() {
  // Called without the data lock, because the application takes that lock while it ends. IsInited
  // stays true until the application is gone.
  DestroyJingleApp();
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  impl_->inited = 0;
}

// Takes over a login record and spreads it into the separate session fields that the getters read.
// Those fields are copies, so a later ResetSession blanks them and this method has to be called
// again for the next session.
void CJingleData::SetLoginInfo(const TLoginSettings& login) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  WipeText(impl_->login.szPassword, sizeof(impl_->login.szPassword));
  WipeText(impl_->login.szProxyPassword, sizeof(impl_->login.szProxyPassword));
  impl_->login = login;
  TLoginSettings& l = impl_->login;
  // Every text of the record stays terminated inside its field.
  auto terminate = [](char* text, size_t size) { text[size - 1] = '\0'; };
  terminate(l.szUserName, sizeof(l.szUserName));
  terminate(l.szDomain, sizeof(l.szDomain));
  terminate(l.szPassword, sizeof(l.szPassword));
  terminate(l.szHost, sizeof(l.szHost));
  terminate(l.szResource, sizeof(l.szResource));
  terminate(l.szEnterpriseName, sizeof(l.szEnterpriseName));
  terminate(l.szStunHost, sizeof(l.szStunHost));
  terminate(l.szRelayHost, sizeof(l.szRelayHost));
  terminate(l.szDefaultSavePath, sizeof(l.szDefaultSavePath));
  terminate(l.szGroupChatPicPath, sizeof(l.szGroupChatPicPath));
  terminate(l.szProxyHost, sizeof(l.szProxyHost));
  terminate(l.szProxyUser, sizeof(l.szProxyUser));
  terminate(l.szProxyPassword, sizeof(l.szProxyPassword));
  terminate(l.szConfigPath, sizeof(l.szConfigPath));

  // Without a configured save path the current directory is used; if getcwd fails, for example
  // because the path does not fit into 256 bytes, the save path becomes empty.
  if (l.szDefaultSavePath[0] != '\0') {
    CopyXmppText(l.szDefaultSavePath, impl_->file_save_path, sizeof(impl_->file_save_path));
  } else {
    char cwd[256] = {};
    if (getcwd(cwd, sizeof(cwd)) == nullptr) cwd[0] = '\0';
    CopyXmppText(cwd, impl_->file_save_path, sizeof(impl_->file_save_path));
  }
  CopyXmppText(l.szStunHost, impl_->stun_host, sizeof(impl_->stun_host));
  impl_->stun_port = l.wStunPort;
  CopyXmppText(l.szRelayHost, impl_->relay_host, sizeof(impl_->relay_host));
  CopyXmppText(l.szEnterpriseName, impl_->enterprise_name, sizeof(impl_->enterprise_name));
  CopyXmppText(l.szGroupChatPicPath, impl_->pic_path, sizeof(impl_->pic_path));
  CopyXmppText(l.szConfigPath, impl_->config_path, sizeof(impl_->config_path));
  impl_->file_share = l.bFileShare;
  impl_->audio = l.bAudio;
  impl_->video = l.bVideo;
  impl_->call = l.bCall;
  // Values 0 and 1 are not taken over: m_dwPresence then keeps what it had, which is 0 right after
  // ResetSession.
  if (l.dwInitialPresence >= 2) m_dwPresence = l.dwInitialPresence;
}

// Turns the stored login into the settings of the XMPP client. It consumes the passwords: a second
// call without a new SetLoginInfo would pass on empty ones. With null arguments it does nothing,
// and the passwords stay.
void LoginInf2Xmpp(CJingleData* data, buzz::XmppClientSettings* settings) {
  if (data == nullptr || settings == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(data->impl_->data_lock);
  TLoginSettings& l = data->impl_->login;
  std::string text = std::string(l.szUserName) + "@" + l.szDomain;
  if (l.szResource[0] != '\0') text += std::string("/") + l.szResource;
  buzz::Jid jid(text);
  if (!jid.IsValid() || jid.node().empty()) {
    XmppLog(XLOG_JINGLE, 1, "[LoginInf2Xmpp] Jid is Error[%s]!\n", text.c_str());
  }
  {
    talk_base::InsecureCryptStringImpl pass;
    pass.SetPassword(l.szPassword, strnlen(l.szPassword, sizeof(l.szPassword)));
    settings->set_pass(talk_base::CryptString(pass));
  }
  if (jid.IsValid()) {
    settings->set_user(jid.node());
    settings->set_host(jid.domain());
    settings->set_resource(jid.resource());
  } else {
    // The parts as given: the server refuses them.
    settings->set_user(l.szUserName);
    settings->set_host(l.szDomain);
    settings->set_resource(l.szResource);
  }
  settings->set_use_tls(l.bUseTls != 0);
  settings->set_use_compression(l.bUseCompression != 0);
  if (l.bUseCompression != 0) settings->set_use_tls(false);
  // A port of 0 means the standard XMPP client port, 5222.
  settings->set_server(talk_base::SocketAddress(l.szHost, l.wPort != 0 ? l.wPort : 5222));
  if (l.bUseSocks5 != 0) {
    XmppLog(XLOG_JINGLE, 1, "[LoginInf2Xmpp] enable ss5Proxy ");
    settings->set_proxy(buzz::XmppClientSettings::PROXY_SOCKS5);
    // The default SOCKS port is written back into the login record, so Login() shows 1080
    // afterwards as well.
    if (l.wProxyPort == 0) l.wProxyPort = 1080;
    settings->set_proxy_host(l.szProxyHost);
    settings->set_proxy_port(l.wProxyPort);
    // Proxy authentication depends on the user name alone: a proxy password without a user name is
    // stored but does not turn it on.
    settings->set_use_proxy_auth(l.szProxyUser[0] != '\0');
    settings->set_proxy_user(l.szProxyUser);
    talk_base::InsecureCryptStringImpl proxy_pass;
    proxy_pass.SetPassword(l.szProxyPassword, strnlen(l.szProxyPassword, sizeof(l.szProxyPassword)));
    settings->set_proxy_pass(talk_base::CryptString(proxy_pass));
  }
  // The secrets now live in the settings' wiped buffers only.
  WipeText(l.szPassword, sizeof(l.szPassword));
  WipeText(l.szProxyPassword, sizeof(l.szProxyPassword));

  // The environment is read at each call, so these variables act on the next login without a
  // restart of the session object. An empty value for the CA file counts as not set.
  const char* ca_file = std::getenv("MTSTACK_IM_CA_FILE");
  if (ca_file != nullptr && ca_file[0] != '\0') settings->set_ca_file(ca_file);
  // A login that uses TLS requires it: a server that offers no STARTTLS
  // ends the login rather than get the session in plain text.
  if (settings->use_tls()) settings->set_require_tls(true);
  // Can require TLS even where the login record did not ask for it. The exact text "1" is needed;
  // "true" or "yes" changes nothing.
  const char* require_tls = std::getenv("MTSTACK_IM_REQUIRE_TLS");
  if (require_tls != nullptr && std::strcmp(require_tls, "1") == 0) settings->set_require_tls(true);
  const char* allow_plain = std::getenv("MTSTACK_IM_ALLOW_PLAIN");
  if (allow_plain != nullptr && std::strcmp(allow_plain, "1") == 0) settings->set_allow_plain(true);
}

// Returns the session fields to their defaults but leaves the contact, room and transfer lists to
// ClearLists. Interface state, own JID, temp path and the worker are kept too.
void CJingleData::ResetSession() {
  {
    // The login lock is released before the data lock is taken, so the two are not nested here.
    std::lock_guard<std::recursive_mutex> lock(impl_->login_lock);
    impl_->logged_in = 0;
  }
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  impl_->app_handle = 0;
  std::memset(impl_->stun_host, 0, sizeof(impl_->stun_host));
  impl_->stun_port = 0;
  std::memset(impl_->relay_host, 0, sizeof(impl_->relay_host));
  std::memset(impl_->file_save_path, 0, sizeof(impl_->file_save_path));
  impl_->ready = 0;
  impl_->notify_quit_chatroom = 0;
  m_bDiscoPending = 0;
  m_bSecurityNotified = 0;
  impl_->audio = impl_->video = impl_->call = 0;
  m_dwPresence = 0;
  m_bPersistentRoomsLoaded = 0;
  m_bPersistentRoomsChanged = 0;
  m_bScreenedRoomsLoaded = 0;
  m_dwChatRoomHistoryVersion = 0;
  std::memset(impl_->enterprise_name, 0, sizeof(impl_->enterprise_name));
  std::memset(impl_->pic_path, 0, sizeof(impl_->pic_path));
  m_bCustomCfgAvailable = 0;
  std::memset(impl_->config_path, 0, sizeof(impl_->config_path));
  {
    // Nested inside the data lock. Code that needs both locks must take them in this order, data
    // then time, or two threads could block each other.
    std::lock_guard<std::recursive_mutex> time_lock(impl_->time_lock);
    impl_->server_time_known = 0;
    impl_->server_time = 0;
    impl_->server_tick = 0;
  }
  // File sharing is on by default, unlike audio, video and call, until SetLoginInfo copies the
  // login's flags.
  impl_->file_share = 1;
  WipeText(impl_->login.szPassword, sizeof(impl_->login.szPassword));
  WipeText(impl_->login.szProxyPassword, sizeof(impl_->login.szProxyPassword));
  delete m_pChatRoomHistory;
  m_pChatRoomHistory = nullptr;
  impl_->conference_jid.clear();
  impl_->deny_list.clear();
  ResetRosterSession();
}

// Frees everything the lists own. Pointers handed out earlier, such as those from FindMemberGroup,
// are invalid afterwards.
void CJingleData::ClearLists() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  for (TMemberGroup* group : m_vMemberGroups) delete group;
  m_vMemberGroups.clear();
  for (TRoomRecord* room : m_Rooms) delete room;
  m_Rooms.clear();
  for (TRoomTalks* talks : m_vRoomTalks) delete talks;
  m_vRoomTalks.clear();
  impl_->screened.clear();
  m_vPersistentRooms.clear();
  for (TPicTransfer* transfer : m_vOfflineFiles) {
    // The transfer keeps its open file as an untyped pointer, and deleting the record is preceded
    // by closing it here, so that buffered data is written and the descriptor is released.
    if (transfer->pFile != nullptr) std::fclose(static_cast<FILE*>(transfer->pFile));
    delete transfer;
  }
  m_vOfflineFiles.clear();
  std::memset(m_szLastOfflineFileId, 0, sizeof m_szLastOfflineFileId);
  std::memset(m_szLastOfflineFilePeer, 0, sizeof m_szLastOfflineFilePeer);
  m_vStatusRequesters.clear();
  m_vTempSubscriptions.clear();
  m_vStatusPeers.clear();
  m_vStatusWatchers.clear();
  if (m_pCustomCfg != nullptr) m_pCustomCfg->Clear();
  delete m_pChatRoomHistory;
  m_pChatRoomHistory = nullptr;
  ClearRosterLists();
}

// Begins a session: stores the handle, starts a worker if there is none, then blocks with no time
// limit until the start semaphore can be taken. The caller must not hold the data lock, since the
// recursive lock would then stay held through the wait.
void CJingleData::SetAppHandle(uint64_t handle) {
  {
    std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
    impl_->app_handle = handle;
    if (impl_->worker == nullptr) {
      impl_->worker = new CXmppApp();
      impl_->worker->Start("XmppApp");
    }
  }
  // The wait for the previous session's end holds no lock: that session's
  // end (the application and the worker) takes the data lock.
  TakeStartSem();
}

// Ends the worker's session. It must not run on the worker's own thread, which would join itself,
// nor with the data lock held by the caller, because the worker may be waiting for it.
void CJingleData::SetLogoutOK() {
  XmppLog(XLOG_IF, 254, "CJingleData::SetLogoutOK start \n");
  // One session end at a time: the first takes the worker, joins and deletes
  // it; one that comes meanwhile waits here and then finds none.
  std::lock_guard<std::mutex> end(impl_->session_end_lock);
  CXmppApp* worker = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
    worker = impl_->worker;
    // Once the pointer is cleared, the Post methods find no worker and free their message data, so
    // nothing more is queued by them while the worker winds down. The next SetAppHandle creates a
    // new one.
    impl_->worker = nullptr;
  }
  if (worker != nullptr) {
    // The worker may need the data lock while it ends: join without it.
    worker->Join();
    delete worker;
  }
  XmppLog(XLOG_IF, 254, "CJingleData::SetLogoutOK end \n");
}

bool CJingleData::ShutdownWorkerConnection() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->worker != nullptr && impl_->worker->ShutdownConnection();
}

void CJingleData::ClearWorkerQueue() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  // Clears messages of any id, but just those addressed to the worker itself; messages that
  // PostDelayed queued for another handler stay in the queue.
  if (impl_->worker != nullptr) impl_->worker->Clear(impl_->worker, talk_base::MQID_ANY);
}

// ---------------------------------------------------------------- locks

void CJingleData::JLock() { impl_->data_lock.lock(); }
void CJingleData::JUnlock() { impl_->data_lock.unlock(); }
bool CJingleData::JTryLock() { return impl_->data_lock.try_lock(); }
std::recursive_mutex& CJingleData::DataLock() { return impl_->data_lock; }

// ---------------------------------------------------------------- state and flags

uint64_t CJingleData::GetAppHandle() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->app_handle;
}

bool CJingleData::IsInited() { return impl_->inited.load() != 0; }

void CJingleData::SetJingleIfState(uint32_t state) {
  std::lock_guard<std::recursive_mutex> lock(impl_->state_lock);
  impl_->if_state = state;
}

uint32_t CJingleData::GetJingleIfState() {
  std::lock_guard<std::recursive_mutex> lock(impl_->state_lock);
  return impl_->if_state;
}

bool CJingleData::IsIdle() { return GetJingleIfState() == STATE_IDLE; }
bool CJingleData::IsLogging() { return GetJingleIfState() == STATE_LOGGING; }
bool CJingleData::IsInService() { return GetJingleIfState() == STATE_SERVICE; }

void CJingleData::SetLoginOK() {
  std::lock_guard<std::recursive_mutex> lock(impl_->login_lock);
  impl_->logged_in = 1;
}

bool CJingleData::IsLoginReady() {
  std::lock_guard<std::recursive_mutex> lock(impl_->login_lock);
  // IsInited reads an atomic value, so the data lock is not needed while the login lock is held.
  return impl_->logged_in != 0 && IsInited();
}

void CJingleData::SetPipeBroken(bool broken) {
  std::lock_guard<std::recursive_mutex> lock(impl_->pipe_lock);
  impl_->pipe_broken = broken ? 1 : 0;
}

bool CJingleData::IsPipeBroken() {
  std::lock_guard<std::recursive_mutex> lock(impl_->pipe_lock);
  return impl_->pipe_broken != 0;
}

void CJingleData::SetEncryptEnable(const void* value) {
  std::lock_guard<std::recursive_mutex> lock(impl_->encrypt_lock);
  // The pointer serves as a flag: null means off, anything else on. It is kept as a number and not
  // dereferenced here.
  impl_->encrypt = reinterpret_cast<uintptr_t>(value);
}

bool CJingleData::IsEncryptEnable() {
  std::lock_guard<std::recursive_mutex> lock(impl_->encrypt_lock);
  return impl_->encrypt != 0;
}

void CJingleData::SetReady(bool ready) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  impl_->ready = ready ? 1 : 0;
}

bool CJingleData::IsReady() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->ready != 0;
}

void CJingleData::SetSelfJid(const TJidRecord& jid) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  impl_->self_jid = jid;
}

TJidRecord CJingleData::GetSelfJid() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->self_jid;
}

// The tick must come from the clock that JGetTickCount reads, since GetServerTime subtracts it
// from that clock.
void CJingleData::SetServerTime(uint64_t seconds, uint64_t tick_ms) {
  std::lock_guard<std::recursive_mutex> lock(impl_->time_lock);
  impl_->server_time = seconds;
  impl_->server_tick = tick_ms;
  impl_->server_time_known = 1;
}

uint32_t CJingleData::GetServerTime() {
  std::lock_guard<std::recursive_mutex> lock(impl_->time_lock);
  if (impl_->server_time_known != 0) {
    uint64_t now = JGetTickCount();
    // Advances the stored time by the whole seconds elapsed since it was set. With server_time
    // 1000, tick 5000 and now 8500, 3500 / 1000 gives 3 and the result is 1003. A change of the
    // local wall clock has no part in this; it counts just in the fallback below, before a server
    // time is known.
    return static_cast<uint32_t>(impl_->server_time + (now - impl_->server_tick) / 1000);
  }
  return static_cast<uint32_t>(ZurClockWallNowSec());
}

// Moves the stored server time from the old zone to the new one: the old offset is added back,
// then the new one subtracted. Going from -28800 to 0 turns 100000 into 71200. The offset must be
// replaced between the two steps. A time of 0 means none is stored and is left alone.
void CJingleData::ModifyTimeZone() {
  std::lock_guard<std::recursive_mutex> lock(impl_->time_lock);
  if (impl_->server_time != 0) impl_->server_time += impl_->tz_offset;
  impl_->tz_offset = SystemZoneOffset();
  if (impl_->server_time != 0) impl_->server_time -= impl_->tz_offset;
}

int64_t CJingleData::TimeZoneOffset() {
  std::lock_guard<std::recursive_mutex> lock(impl_->time_lock);
  return impl_->tz_offset;
}

void CJingleData::SetFileShareStreamBitRate(uint32_t kbps) {
  uint64_t rate = 0;
  // Multiplies by 1024 with a floor of 8192, while 0 stays 0: 5 gives 5120 and is raised to 8192,
  // 100 gives 102400. Widening to 64 bits first keeps large values from wrapping.
  if (kbps != 0) rate = static_cast<uint64_t>(kbps) * 1024 > 8192 ? static_cast<uint64_t>(kbps) * 1024 : 8192;
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  impl_->stream_bit_rate = rate;
}

uint64_t CJingleData::GetFileShareStreamBitRate() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->stream_bit_rate;
}

void CJingleData::SetEncryptLocalUser(const char* text) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  impl_->encrypt_local_user = text != nullptr ? text : "";
}

std::string CJingleData::GetEncryptLocalUser() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->encrypt_local_user;
}

void CJingleData::SetNotifyQuitChatroom(uint32_t value) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  impl_->notify_quit_chatroom = value;
}

uint32_t CJingleData::GetNotifyQuitChatroom() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->notify_quit_chatroom;
}

// The semaphore comes back from the client's application (the end of the
// session): the caller, an application task itself when it is a service's
// handler or its stop, waits for that application meanwhile. Stepped
// running must let the client's application run then; the wait counts as
// over once the semaphore was given after it began (or its limit passed).
void CJingleData::TakeStartSem() {
  // The count is read before the wait begins, so a give that happens between here and the take
  // already ends the wait condition.
  const uint64_t given = impl_->start_sem_gives.load();
  ZurStepWaitScope wait([impl = impl_, given] { return impl->start_sem_gives.load() != given; });
  ZurSemTake(impl_->start_sem);
  wait.Wake();
}

bool CJingleData::TakeStartSemByTime(uint32_t ms) {
  const uint64_t given = impl_->start_sem_gives.load();
  const uint64_t until = ZurClockNowMs() + ms;
  ZurStepWaitScope wait([impl = impl_, given, until] {
    // Two ways out: the semaphore was given, or the time limit was reached. The second is needed
    // because a wait that times out sees no change in the count.
    return impl->start_sem_gives.load() != given || ZurClockNowMs() >= until;
  });
  const bool taken = ZurSemTakeByTime(impl_->start_sem, ms) == 1;
  wait.Wake();
  return taken;
}

void CJingleData::GiveStartSem() {
  // Counted before the semaphore is given, so that a waiter let through by it finds the count
  // already changed.
  impl_->start_sem_gives.fetch_add(1);
  ZurSemGive(impl_->start_sem);
}

bool CJingleData::IsGetConferenceJid() {
  // The copy the worker stores: the worker's client is never read here.
  if (GetConferenceJid().empty()) {
    XmppTimedLog("CJingleData::IsGetConferenceJid client->ConferenceJid().length() == 0 \n");
    return false;
  }
  return true;
}

// Null is stored as an empty text, which IsGetConferenceJid reports as not known yet.
void CJingleData::SetConferenceJid(const char* jid) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  impl_->conference_jid = jid != nullptr ? jid : "";
}

std::string CJingleData::GetConferenceJid() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->conference_jid;
}

void CJingleData::AddDenyJid(const char* node, const char* domain) {
  std::pair<std::string, std::string> entry(node != nullptr ? node : "", domain != nullptr ? domain : "");
  // One empty part is accepted, so an entry may consist of a node or a domain alone; an entry with
  // both empty is dropped. Exact duplicates are dropped below as well.
  if (entry.first.empty() && entry.second.empty()) return;
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  for (const auto& known : impl_->deny_list) {
    if (known == entry) return;
  }
  impl_->deny_list.push_back(std::move(entry));
}

// Returns a copy, so the caller can walk the list without holding the lock.
std::vector<std::pair<std::string, std::string>> CJingleData::DenyList() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->deny_list;
}

void CJingleData::SetTempPath(const char* path) {
  XmppLog(XLOG_JINGLE, 254, "SetTempPath szTempPath[%s] !\n", path != nullptr ? path : "");
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  CopyXmppText(path, impl_->temp_path, sizeof(impl_->temp_path));
}

void CJingleData::SetP2PLocalAddresses(const char* addresses) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  CopyXmppText(addresses, impl_->p2p_addresses, sizeof(impl_->p2p_addresses));
}

std::string CJingleData::GetP2PLocalAddresses() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->p2p_addresses;
}

std::string CJingleData::GetStunHost() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return std::string(impl_->stun_host, strnlen(impl_->stun_host, sizeof impl_->stun_host));
}

uint16_t CJingleData::GetStunPort() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->stun_port;
}

bool CJingleData::IsFileShareEnabled() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->file_share != 0;
}

std::string CJingleData::GetPicSavePath() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return std::string(impl_->pic_path, strnlen(impl_->pic_path, sizeof impl_->pic_path));
}

const char* CJingleData::GetTempPath() {
  XmppLog(XLOG_JINGLE, 254, "GetTempPath m_szTmpPath [%s] !\n", impl_->temp_path);
  return impl_->temp_path;
}

// Replaces the path that SetLoginInfo chose; it lasts until the next SetLoginInfo or ResetSession.
void CJingleData::SetFileSavePath(const char* path) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  CopyXmppText(path, impl_->file_save_path, sizeof(impl_->file_save_path));
}

std::string CJingleData::GetFileSavePath() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->file_save_path;
}

// Refers to the live record, not a copy. Its password fields are blank once LoginInf2Xmpp or
// ResetSession has run.
const TLoginSettings& CJingleData::Login() const { return impl_->login; }

// Appends the capability words to whatever ext already holds, separated by spaces. File sharing
// and audio on an empty text give "share-v1 share-v2 audio utf8". With all four features off it
// returns false and leaves ext unchanged, so "utf8" does not appear alone.
bool CJingleData::GetCapsExt(std::string* ext) {
  if (ext == nullptr) return false;
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  auto add = [ext](const char* word) {
    if (!ext->empty()) *ext += ' ';
    *ext += word;
  };
  bool any = impl_->file_share != 0 || impl_->audio != 0 || impl_->video != 0 || impl_->call != 0;
  if (!any) return false;
  if (impl_->file_share != 0) {
    add("share-v1");
    add("share-v2");
  }
  if (impl_->audio != 0) add("audio");
  if (impl_->video != 0) add("video");
  if (impl_->call != 0) add("call");
  add("utf8");
  return true;
}

// ---------------------------------------------------------------- posts

void CJingleData::PostToJingleApp(uint16_t event, const CJingleMsgBuf* buffer) {
  const void* content = buffer != nullptr ? buffer->MsgStart() : nullptr;
  uint16_t len = buffer != nullptr ? static_cast<uint16_t>(buffer->TotalLen()) : 0;
  // A failed post is logged and not reported to the caller. A null buffer posts the bare event
  // with length 0.
  if (ZurPost(JINGLE_DAEMON_IID, event, content, len, 0, 0xFFFB, 0, 2000) != 0) {
    XmppLog(XLOG_JINGLE, 100, "[PostToJingleApp] post of event %u failed\n", static_cast<unsigned>(event));
  }
}

// Takes over data in both cases: without a worker it is deleted here, otherwise it goes into the
// queue with the message. The caller must not use or free it afterwards.
void CJingleData::PostToXmppApp(uint32_t message_id, talk_base::MessageData* data) {
  // The worker is read and posted to under the data lock, so that it is not
  // deleted in between (SetLogoutOK clears it under the lock).
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  if (impl_->worker == nullptr) {
    XmppLog(XLOG_JINGLE, 100, "[PostToXmppApp] no worker for message %u\n", message_id);
    delete data;
    return;
  }
  impl_->worker->Post(impl_->worker, message_id, data, false);
}

void CJingleData::PostDelayedToXmppApp(int delay_ms, uint32_t message_id, talk_base::MessageData* data) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  if (impl_->worker == nullptr) {
    XmppLog(XLOG_JINGLE, 100, "[PostDelayedToXmppApp] no worker for message %u\n", message_id);
    delete data;
    return;
  }
  impl_->worker->PostDelayed(delay_ms, impl_->worker, message_id, data);
}

// Runs another object's handler on the worker's thread. That handler has to stay alive until the
// message is delivered or removed, and ClearWorkerQueue does not remove it.
void CJingleData::PostDelayed(int delay_ms, talk_base::MessageHandler* handler, uint32_t message_id,
                              talk_base::MessageData* data) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  if (impl_->worker == nullptr) {
    XmppLog(XLOG_JINGLE, 100, "[PostDelayed] no worker for message %u\n", message_id);
    delete data;
    return;
  }
  impl_->worker->PostDelayed(delay_ms, handler, message_id, data);
}

// The lock covers the reading of the pointer, not its use. SetLogoutOK can delete the worker
// later, so the pointer needs the data lock held for as long as it is used.
CXmppApp* CJingleData::GetXmppApp() {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return impl_->worker;
}

// ---------------------------------------------------------------- contacts and presence

TMemberGroup* CJingleData::FindMemberGroup(const TJidRecord& jid) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  return m_vMemberGroups.Find(jid);
}

// Decides which records the sweep may drop: those with no roster group, subscription, pending ask
// or type. The own account and peers with a temporary subscription are kept even if they look like
// that.
bool CJingleData::IsStrangerContact(const TMemberGroup& group) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  if (!group.groupNames.empty() || group.dwSubscription != ROSTER_SUB_NONE || group.dwAsk != 0 || group.dwType != 0) {
    return false;
  }
  if (IsSameBareJid(group.jid, impl_->self_jid)) return false;
  for (const TPeerEntry& peer : m_vTempSubscriptions) {
    if (IsSameBareJid(peer.jid, group.jid)) return false;
  }
  return true;
}

TMemberGroup* CJingleData::FindOrAddMemberGroup(const TJidRecord& jid) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  if (TMemberGroup* group = m_vMemberGroups.Find(jid)) {
    // Moves the contact to the recent end, so that active senders outlast silent ones in the
    // sweep.
    m_vMemberGroups.Touch(group);
    return group;
  }
  // Every so many new records the oldest strangers go, down to three
  // quarters of the bound: at most the bound are held in between, and each
  // new record costs a share of one pass over the table.
  constexpr size_t kKeep = kMaxStrangerContacts - kMaxStrangerContacts / 4;
  // Taking a bound of 1000 as an example, kKeep is 750 and the sweep comes when the counter
  // reaches 251. Dropping to kKeep - 1 leaves 749 strangers, and the new record makes 750. The
  // counter restarts at 1 because that record is already included.
  if (++impl_->members_added_since_sweep > kMaxStrangerContacts - kKeep) {
    impl_->members_added_since_sweep = 1;
    const size_t dropped =
        m_vMemberGroups.DropLeastRecent(kKeep - 1, [this](const TMemberGroup& g) { return IsStrangerContact(g); });
    if (dropped != 0) {
      XmppLog(XLOG_JINGLE, 254, "[FindOrAddMemberGroup] %zu least recently seen senders outside the roster dropped\n",
              dropped);
    }
  }
  // Created after the sweep, so the record about to be returned cannot be dropped by it. The
  // resource is not copied, as the group stands for the bare JID.
  auto* group = new TMemberGroup();
  std::memcpy(group->jid.node, jid.node, sizeof(group->jid.node));
  std::memcpy(group->jid.domain, jid.domain, sizeof(group->jid.domain));
  // Terminated before push_back, which logs the JID and builds the index key from it.
  group->jid.node[JID_PART_LEN - 1] = '\0';
  group->jid.domain[JID_PART_LEN - 1] = '\0';
  m_vMemberGroups.push_back(group);
  return group;
}

int32_t CJingleData::GetFriendPresence(const TJidRecord& jid) {
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  // Locks the data lock a second time, which the recursive mutex allows. Holding it here as well
  // keeps the group alive until its resources have been read.
  TMemberGroup* group = FindMemberGroup(jid);
  if (group == nullptr) return PRESENCE_NONE;
  return GetBestPresence(group->resources, nullptr, nullptr, nullptr);
}

// count is the capacity of out on entry and the number of entries written on return: with room for
// 2 and 3 resources, the first 2 are filled and count is 2. An unknown contact gives null, while a
// known one without resources gives out with count 0.
TFriendResource* CJingleData::GetFriendAllInfo(const TJidRecord& jid, TFriendResource* out, uint32_t* count) {
  if (out == nullptr || count == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(impl_->data_lock);
  TMemberGroup* group = FindMemberGroup(jid);
  if (group == nullptr) {
    *count = 0;
    return nullptr;
  }
  uint32_t n = 0;
  for (const TResourceEntry* r : group->resources) {
    if (n >= *count) break;
    TFriendResource& entry = out[n++];
    std::memset(&entry, 0, sizeof(entry));
    // Copies one byte less than the field holds; the memset before it leaves that last byte zero,
    // so the name is terminated.
    std::memcpy(entry.szResource, r->szResource, sizeof(entry.szResource) - 1);
    entry.dwPresence = static_cast<uint32_t>(r->nPresence);
    entry.bFileShare = r->bShareV1;
  }
  *count = n;
  return out;
}
