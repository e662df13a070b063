// The organization model's state and start: the platform login (guest and
// H.323 editions aside), the per-account cache, a running download, no
// network, logout and the presence memory.

#include "org_load_fixture.h"
#include "orb/chat/historymodel.h"

namespace orgloadtest {
namespace {

using orb::ConfigFileController;
using orb::OrganizationModel;
using orb::PlistArray;
using orb::PlistValue;

// Drives the model through login notes, view queries and logout, and checks whether it reads the
// cached directory, starts a download or stays silent. A test prepares the settings and the store
// first, then posts a note or calls the model, drains the queues and compares the requests sent,
// the download state and the calls of the update and result blocks. ExpectNothingPosted after an
// expected request means that this request was the only one. MakeCache only writes the settings
// and the store; the model learns of the cache from a login note or from
// getOrganizationCacheByLoginAccount.
class OrgStateTest : public OrgLoadTest {
 protected:
  // A cached directory: the flag, the settings and two top rows in the store.
  void MakeCache() {
    // The flag and the values below are kept under the account's niid, so the model finds them
    // only while it resolves the login account to the same niid.
    ConfigFileController::modifyPersonalSettingValueOnKey("OrganizationCache", PlistValue(true), kNiid);
    ConfigFileController::saveOrganizationValueOnKey("OrganizationName", PlistValue("Quorvan"), kNiid);
    ConfigFileController::saveOrganizationValueOnKey("OrganizationAllUserCount", PlistValue(42), kNiid);
    ConfigFileController::saveOrganizationValueOnKey("PublicGroupVersion", PlistValue("7"), kNiid);
    // "gone" is listed here but never stored. Loading has to skip it, which is why the tests
    // expect two rows from three listed ids.
    ConfigFileController::saveOrganizationValueOnKey(
        "PublicGroupArray", PlistValue(PlistArray{PlistValue("g1"), PlistValue("gone")}), kNiid);
    ConfigFileController::saveOrganizationValueOnKey("UserDomainArray", PlistValue(PlistArray{PlistValue("d1")}),
                                                     kNiid);
    orb::PublicGroupData group;
    group.niid = "g1";
    group.name = "Board";
    orb::PublicGroupEntityController::insertPublicGroup(group);
    orb::UserDomainData domain;
    domain.niid = "d1";
    domain.name = "Head office";
    domain.version = 3;
    orb::UserDomainEntityController::insertUserDomain(domain);
  }
};

TEST_F(OrgStateTest, GuestAndH323EditionIgnoreThePlatformLogin) {
  struct Case {
    const char* what;
    bool guest;
    bool h323;
  };
  const Case cases[] = {{"guest", true, false}, {"H.323 edition", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMTUserInfoFromAps_Api aps{};
    Put(aps.achJid, kLoginJid);
    Put(aps.achNiid, kNiid);
    // Both switches are set anew in each round, so the H.323 case does not run as a guest left
    // over from the first.
    aps.bIsGuest = c.guest ? 1 : 0;
    orb::OrbModel::setLoginUserInfoFromAps(aps);
    orb::NDVersionUtil::setVersionIsOrbH323(c.h323);
    // The flag is set so that the check below means something: had the login been handled,
    // haveOrganizationCache would have become true.
    ConfigFileController::modifyPersonalSettingValueOnKey("OrganizationCache", PlistValue(true), kNiid);
    PostNote("RestPlatformApiLoginSuccess");
    DrainAll();
    ExpectNothingPosted();
    // Not even the cache was read.
    EXPECT_FALSE(org->haveOrganizationCache());
    EXPECT_EQ(org->downloadState(), 0);
    EXPECT_TRUE(Results().empty());
  }
}

// Without the cache flag the login note itself starts the download. The state goes to 1, the order
// index is still 0 and the opening requests are the only ones sent.
TEST_F(OrgStateTest, PlatformLoginWithoutCacheStartsTheDownload) {
  PostNote("RestPlatformApiLoginSuccess");
  DrainAll();
  EXPECT_TRUE(ExpectOpeningRequests());
  ExpectNothingPosted();
  EXPECT_EQ(org->downloadState(), 1);
  EXPECT_EQ(org->downloadOrderIndex(), 0u);
  EXPECT_FALSE(org->haveOrganizationCache());
}

// With a cache the login note reads no more than the flag. Rows are loaded and the version is
// asked for when the view calls queryOrganizationInfo, so there are no rows and no update here.
TEST_F(OrgStateTest, PlatformLoginWithCacheWaitsForTheView) {
  MakeCache();
  PostNote("RestPlatformApiLoginSuccess");
  DrainAll();
  ExpectNothingPosted();
  EXPECT_TRUE(org->haveOrganizationCache());
  EXPECT_TRUE(org->currentDataArray().empty());
  EXPECT_EQ(Updates(), 0);
}

TEST_F(OrgStateTest, TheViewShowsTheCacheAndChecksItsVersionOnce) {
  MakeCache();
  // This reads the cache flag into the model. It comes before the query, which would otherwise
  // have no cache to show.
  ASSERT_TRUE(org->getOrganizationCacheByLoginAccount());
  org->queryOrganizationInfo();
  DrainAll();
  // The rows the settings list and the store holds, groups first.
  const auto rows = org->currentDataArray();
  ASSERT_NO_FATAL_FAILURE(ExpectGroupThenDomainRows(rows));
  const auto top = org->organizationDictionary();
  ASSERT_EQ(top.count(OrganizationModel::kDefaultKey), 1u);
  // The top level is kept under the default key as well as shown, so the two lists must agree.
  EXPECT_EQ(top.at(OrganizationModel::kDefaultKey), rows);
  EXPECT_EQ(org->organizationName(), "Quorvan");
  EXPECT_EQ(org->organizationAllUserCount(), 42u);
  EXPECT_EQ(org->publicGroupVersion(), "7");
  EXPECT_TRUE(org->isRefresh());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetPublicGroupVersion_Req));
  ExpectNothingPosted();
  EXPECT_EQ(Updates(), 1);

  // Loaded already: only the block.
  org->queryOrganizationInfo();
  DrainAll();
  ExpectNothingPosted();
  EXPECT_EQ(Updates(), 2);
  EXPECT_EQ(org->currentDataArray().size(), 2u);
}

TEST_F(OrgStateTest, CacheWithoutPlatformLoginShowsRowsWithoutVersionCheck) {
  MakeCache();
  ASSERT_TRUE(org->getOrganizationCacheByLoginAccount());
  orb::OrbModel::setLoginPlatformApiSuccess(false);
  // The account is the login contact's then.
  auto self = std::make_shared<orb::ContactData>(*orb::OrbModel::getLoginUserContactData());
  self->niid = kNiid;
  orb::OrbModel::setLoginUserContactData(self);
  EXPECT_EQ(OrganizationModel::getLoginUserNiid(), kNiid);
  org->queryOrganizationInfo();
  DrainAll();
  EXPECT_EQ(org->currentDataArray().size(), 2u);
  ExpectNothingPosted();
  EXPECT_FALSE(org->isRefresh());
  EXPECT_EQ(Updates(), 1);
}

TEST_F(OrgStateTest, QueryWhileDownloadingSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(StartDownload());
  org->queryOrganizationInfo();
  // Neither the view's query nor the user's refresh may restart a running download. Both return
  // without a request, an update or a result, and the state stays 1.
  org->downloadNewOrganizationData();
  DrainAll();
  ExpectNothingPosted();
  EXPECT_EQ(Updates(), 0);
  EXPECT_TRUE(Results().empty());
  EXPECT_EQ(org->downloadState(), 1);
}

TEST_F(OrgStateTest, WithoutNetworkOrPlatformLoginTheDownloadDoesNotStart) {
  struct Case {
    const char* what;
    bool network;
    bool platform;
  };
  const Case cases[] = {{"no network", false, true}, {"no platform login", true, false}, {"neither", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetReachable(c.network);
    orb::OrbModel::setLoginPlatformApiSuccess(c.platform);
    // Results add up over the three cases, so each case compares with its own starting count.
    const size_t before = Results().size();
    // The value differs from 1, with which the query would be taken for one during a running
    // download, and from the initial 0, so an unwanted reset would show.
    org->setDownloadState(2);
    org->queryOrganizationInfo();
    DrainAll();
    ExpectNothingPosted();
    ASSERT_EQ(Results().size(), before + 1);
    EXPECT_FALSE(Results().back());
    // The state is left as it was.
    EXPECT_EQ(org->downloadState(), 2);
    // The user's refresh does nothing either.
    org->downloadNewOrganizationData();
    DrainAll();
    ExpectNothingPosted();
    EXPECT_EQ(Results().size(), before + 1);
  }
}

TEST_F(OrgStateTest, LogoutClearsTheModelAndKeepsTheCache) {
  MakeCache();
  ASSERT_TRUE(org->getOrganizationCacheByLoginAccount());
  org->queryOrganizationInfo();
  // Gives the presence memory an entry, so that finding it empty after the logout proves it was
  // cleared.
  org->saveOrganizationUserState(2, "bob@orb.test");
  DrainAll();
  // Drops the version request sent by the query, so later checks on requests would not see it.
  ClearPosted();
  ASSERT_FALSE(org->currentDataArray().empty());

  PostNote("ImLogout");
  DrainAll();
  EXPECT_TRUE(org->currentDataArray().empty());
  EXPECT_TRUE(org->organizationDictionary().empty());
  EXPECT_FALSE(org->haveOrganizationCache());
  EXPECT_FALSE(org->isRefresh());
  EXPECT_TRUE(org->organizationName().empty());
  EXPECT_EQ(org->organizationAllUserCount(), 0u);
  EXPECT_TRUE(org->organizationUserStateDictionary().empty());
  // The next login of the account finds its directory.
  const auto flag = ConfigFileController::getPersonalSettingValueWithKey("OrganizationCache", std::string(kNiid));
  // Logout clears the model's own flag but not the stored setting. That is what lets the reload
  // below find the two rows again without a download.
  ASSERT_TRUE(flag);
  EXPECT_TRUE(flag->boolValue());
  EXPECT_TRUE(org->getOrganizationCacheByLoginAccount());
  org->queryOrganizationInfo();
  DrainAll();
  EXPECT_EQ(org->currentDataArray().size(), 2u);
}

TEST_F(OrgStateTest, PresenceMemoryIgnoresAnEmptyJid) {
  org->saveOrganizationUserState(5, "");
  EXPECT_TRUE(org->organizationUserStateDictionary().empty());
  org->saveOrganizationUserState(5, "bob@orb.test");
  // The second state for the same JID replaces the first: one entry remains, holding 3 and not 5.
  org->saveOrganizationUserState(3, "bob@orb.test");
  const auto memory = org->organizationUserStateDictionary();
  ASSERT_EQ(memory.size(), 1u);
  EXPECT_EQ(memory.at("bob@orb.test"), 3);
}

TEST_F(OrgStateTest, OwnAccountDataAsksForTheDirectoryPresenceOnlyWithACache) {
  PostNote("GetLoginUserContactDataSuccess");
  DrainAll();
  ExpectNothingPosted();

  MakeCache();
  PostNote("GetLoginUserContactDataSuccess");
  DrainAll();
  // The request carries the handle and the account's user domain, both from the login set up by
  // the fixture.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImGetOrganizationState_Req, {{"mt.TU32", "value: 81"}, {"mt.TString", "value: \"dom-root\""}}));
  ExpectNothingPosted();

  // Without the IM login nothing is asked.
  orb::OrbModel::setLoginImSuccess(false);
  PostNote("GetLoginUserContactDataSuccess");
  DrainAll();
  ExpectNothingPosted();
}

// The IM login may answer after the directory is known (a cached directory
// shows at once): its success asks for the directory's presence then, with
// the login's own handle, so that the colleagues' presence is known from
// the login on.
TEST_F(OrgStateTest, AnImLoginAfterTheDirectoryAsksForItsPresence) {
  orb::OrbModel::setLoginImSuccess(false);
  MakeCache();
  PostNote("GetLoginUserContactDataSuccess");
  DrainAll();
  ExpectNothingPosted();

  TImComm_Api failed{};
  // A non-zero error id marks the answer as failed, and it must not trigger the request. The
  // successful answer below leaves the field at 0 and has another handle, so the 91 in the request
  // shows which answer it came from.
  failed.dwErrID = 1;
  failed.dwHandle = 90;
  PostEvent(5029, failed);
  DrainAll();
  ExpectNothingPosted();

  TImComm_Api login{};
  login.dwHandle = 91;
  PostEvent(5029, login);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImGetOrganizationState_Req,
                           {{"mt.TU32", "value: 91"}, {"mt.TString", "value: \"dom-root\""}}));
  ExpectNothingPosted();
}

// No cache is made and nothing is downloaded, so there is no directory whose presence could be
// asked for, even though the login succeeds.
TEST_F(OrgStateTest, AnImLoginBeforeAnyDirectoryAsksNothing) {
  TImComm_Api login{};
  login.dwHandle = 91;
  PostEvent(5029, login);
  DrainAll();
  ExpectNothingPosted();
}

// The account's platform record names no user domain: the signed-in
// user's own directory record does, and the presence is asked for it.
TEST_F(OrgStateTest, WithoutTheAccountsUserDomainTheDirectorysRecordOfTheAccountNamesIt) {
  auto info = std::make_unique<TMTWbParse_Quor_EntUser_Api>();
  // Zeroing leaves every text field empty, the user domain included. Only the JID and the niid are
  // filled in, so the domain has to come from elsewhere.
  std::memset(info.get(), 0, sizeof *info);
  Put(info->achJid, kLoginJid);
  Put(info->achNiid, kNiid);
  orb::OrbModel::setLoginUserInfo(*info);
  MakeCache();
  orb::OrganizationUserData own;
  own.niid = "niid-own";
  own.jid = std::string(kLoginJid);
  own.userDomainNiid = std::string("d1");
  // The record must be in the store before the note is posted, since handling the note looks it
  // up. It names d1, so the request carries "d1" where the account's record would have given
  // "dom-root".
  orb::OrganizationUserEntityController::insertUser(own);
  PostNote("GetLoginUserContactDataSuccess");
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImGetOrganizationState_Req, {{"mt.TU32", "value: 81"}, {"mt.TString", "value: \"d1\""}}));
  ExpectNothingPosted();
}

TEST_F(OrgStateTest, AddingAContactToARosterGroup) {
  auto contact = Peer("bob@orb.test", "Bob");
  // Without a group there is nowhere to add the contact, so the call ends without a request. With
  // a group exactly one is sent.
  org->addContactToDefaultContactGroup(nullptr, contact);
  DrainAll();
  ExpectNothingPosted();
  auto group = std::make_shared<orb::ContactGroupData>();
  group->groupSn = "grp-1";
  org->addContactToDefaultContactGroup(group, contact);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImAddMemberInfo_Req));
  ExpectNothingPosted();
}

TEST_F(OrgStateTest, FetchedContactDetailsBringTheUsersPortrait) {
  orb::OrganizationUserData user;
  user.niid = "u1";
  user.jid = "bob@orb.test";
  user.name = "Bob";
  orb::OrganizationUserEntityController::insertUser(user);
  auto contact = Peer("bob@orb.test", "Bob");
  // Without a portrait nothing is written.
  orb::HistoryModel::postContactNotification("QueryContactInfoToUpdateHistory", *contact);
  DrainAll();
  // The update must leave the stored portrait unset and not write an empty one.
  EXPECT_FALSE(orb::OrganizationUserEntityController::selectOrganizationUserByJid(std::string("bob@orb.test"))
                   ->portrait64);
  contact->portrait64 = orb::Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
  orb::HistoryModel::postContactNotification("QueryContactInfoToUpdateHistory", *contact);
  DrainAll();
  // The user is read again from the store, so the comparison covers the written record and not an
  // object in memory.
  const auto stored = orb::OrganizationUserEntityController::selectOrganizationUserByJid(std::string("bob@orb.test"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->portrait64, contact->portrait64);
}

TEST_F(OrgStateTest, TheModelEndsWithWorkQueued) {
  org->queryOrganizationInfo();
  // The test drops its pointer while the query is still queued. Draining afterwards runs what is
  // left, which must neither send a request nor call the update block.
  org.reset();
  DrainAll();
  ExpectNothingPosted();
  EXPECT_EQ(Updates(), 0);
}

}  // namespace
}  // namespace orgloadtest
