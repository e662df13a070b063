// ModifyPasswordModel: the password change over the platform's web API
// (6093 answers), the saved login entry and the Secret Service kept in step.
#include "orb/settings/modifypasswordmodel.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/rmtcontactctrl.h"
#include "orb/apirecords.h"
#include "orb/configfile.h"
#include "orb/logindata.h"
#include "orb/loginmodel.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"
#include "orb/passwordstore.h"
#include "orb/secretbuffer.h"

namespace orb {

namespace modifypassword_local {

// Session number handed to RestUpdatePasswordReq with the request.
constexpr uint32_t kPasswordSession = 1;
// The web API reports success as 1000, not 0. RestUpdatePasswordReq's own return value is
// different: there 0 means the request went out.
constexpr uint32_t kRestSuccess = 1000;
// Byte cap that copyField gets for achUsername in the change request; the web login record has its
// own, smaller one.
constexpr size_t kAccountMostBytes = 128;
// The web-API login record's caps (as the login model sends it).
constexpr size_t kWebUserMostBytes = 48;
constexpr size_t kWebPasswordMostBytes = 64;

// Looked up anew at each use and null while there is no MtEntity, so callers test the pointer
// before the call.
CRmtContactCtrl* passwordRmtCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetRmtContactCtrl() : nullptr; }
CLoginCtrl* passwordLoginCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetLoginCtrl() : nullptr; }

// Equal texts, compared in a time that does not depend on where they differ:
// the SHA-256 digests of both, compared whole.
bool sameSecret(std::string_view a, std::string_view b) {
  // Sized for the largest digest OpenSSL can give. SHA-256 fills only the first 32 bytes, which is
  // why the comparison runs over na and not over the whole array.
  unsigned char da[EVP_MAX_MD_SIZE];
  unsigned char db[EVP_MAX_MD_SIZE];
  unsigned int na = 0;
  unsigned int nb = 0;
  const bool hashed = EVP_Digest(a.data(), a.size(), da, &na, EVP_sha256(), nullptr) == 1 &&
                      EVP_Digest(b.data(), b.size(), db, &nb, EVP_sha256(), nullptr) == 1 && na == nb;
  // A failed digest counts as different. The short circuit also keeps the comparison away from
  // buffers that were never filled.
  const bool same = hashed && CRYPTO_memcmp(da, db, na) == 0;
  // The digests are derived from passwords, so they are wiped from the stack on the matching and
  // the differing path alike.
  OPENSSL_cleanse(da, sizeof da);
  OPENSSL_cleanse(db, sizeof db);
  return same;
}

// The account of the change: the E.164 number, else the contact's e-mail,
// else the login user name.
std::string changeAccount() {
  // Each source is used only when it gives a text. With no number and a contact without e-mail the
  // login's user name is returned, and without login data the result is empty.
  std::string account = OrbModel::getLoginUserE164();
  if (!account.empty()) return account;
  if (const std::shared_ptr<const ContactData> contact = OrbModel::getLoginUserContactData()) {
    if (contact->email && !contact->email->empty()) return *contact->email;
  }
  if (const std::shared_ptr<const LoginData> login = OrbModel::getLoginData()) return login->userName();
  return {};
}

}  // namespace modifypassword_local

// State shared by the callers' threads and the queue. A change sets waiting and newPassword
// together in modifyPassword; newPassword is cleared first and waiting last, in finish.
struct ModifyPasswordModel::State {
  ModelQueue queue{"com.quorvan.orb.ModifyPasswordModelQueue"};
  PasswordStore passwords;  // used on the queue only
  mutable std::mutex lock;  // the fields below
  bool waiting = false;
  SecretBuffer newPassword;  // aNewPassword
  ResultBlock block;
  // Weak, so that this model does not keep the login model alive; saveNewPassword skips that step
  // when it is gone.
  std::weak_ptr<LoginModel> loginModel;
  bool registered = false;
};

ModifyPasswordModel::ModifyPasswordModel() : state_(std::make_unique<State>()) {}

ModifyPasswordModel::~ModifyPasswordModel() {
  // The observer was registered under this address, so it has to be removed before the address can
  // belong to another object.
  if (state_->registered) UnregisterEventObserver(kUpdatePasswordEvent, this);
}

std::shared_ptr<ModifyPasswordModel> ModifyPasswordModel::create() {
  std::shared_ptr<ModifyPasswordModel> model(new ModifyPasswordModel());
  std::weak_ptr<ModifyPasswordModel> weak = model;
  // The observer holds the model weakly, otherwise the registration would keep it alive and the
  // destructor that unregisters it would not run. The answer moves to the model's queue, and the
  // second lock covers a model released while the job waited there.
  RegisterEventObserver(kUpdatePasswordEvent, model.get(), [weak](const Note& note) {
    auto self = weak.lock();
    if (!self) return;
    self->state_->queue.run([weak, note] {
      if (auto later = weak.lock()) later->restUpdatePassword(note);
    });
  });
  model->state_->registered = true;
  return model;
}

// Compares with the password in the current login data and asks no server. Without login data no
// password is valid.
bool ModifyPasswordModel::validateOldPassword(const std::string& oldPassword) const {
  const std::shared_ptr<const LoginData> login = OrbModel::getLoginData();
  if (!login) return false;
  return modifypassword_local::sameSecret(oldPassword, login->password().reveal());
}

// True means only that the change was accepted and queued; its outcome, a failed send included,
// comes through the result block. False means nothing was queued and the block is not called for
// this attempt.
bool ModifyPasswordModel::modifyPassword(const std::string& oldPassword, const std::string& newPassword) {
  // Checked before waiting is set, so a refused password leaves no change pending. An empty old
  // password passes here; an empty new one does not.
  if (newPassword.empty() || newPassword.size() > kPasswordMostBytes || oldPassword.size() > kPasswordMostBytes) {
    ConsoleLog("modifyPassword: a password the record cannot carry whole, nothing sent");
    return false;
  }
  {
    // Test and set happen under one lock, so of two simultaneous calls only one goes on, and the
    // other cannot overwrite the password the first is changing to.
    std::lock_guard<std::mutex> hold(state_->lock);
    if (state_->waiting) {
      ConsoleLog("modifyPassword: a change is waiting for its answer, refused");
      return false;
    }
    state_->waiting = true;
    state_->newPassword.assign(newPassword);
  }
  std::weak_ptr<ModifyPasswordModel> weak = weak_from_this();
  // The old password travels with the job and is needed only for the request. The new one stays in
  // State, because saveNewPassword needs it once the answer arrives.
  state_->queue.run([weak, old = SecretBuffer(oldPassword)] {
    if (auto self = weak.lock()) self->sendChange(old);
  });
  return true;
}

bool ModifyPasswordModel::isWaiting() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->waiting;
}

void ModifyPasswordModel::sendChange(const SecretBuffer& oldPassword) {
  ConsoleLog("modifyPassword");
  std::unique_ptr<TModifyPwd_Api> record = apirecords::zeroedRecord<TModifyPwd_Api>();
  apirecords::copyField(record->achUsername, modifypassword_local::changeAccount(),
                        modifypassword_local::kAccountMostBytes);
  apirecords::copyField(record->achOldpwd, oldPassword.reveal(), kPasswordMostBytes);
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    apirecords::copyField(record->achNewpwd, state_->newPassword.reveal(), kPasswordMostBytes);
  }
  // Starts as a failure, so a missing controller takes the same path as a request that was
  // refused.
  uint32_t sent = 1;
  if (CRmtContactCtrl* rmt = modifypassword_local::passwordRmtCtrl()) {
    sent = rmt->RestUpdatePasswordReq(record.get(), modifypassword_local::kPasswordSession);
  }
  // The record holds both passwords in plain form, so it is wiped before the result is looked at,
  // whether or not the request went out.
  WipeBytes(record.get(), sizeof *record);
  if (sent != 0) {
    // No answer can come for a request that never left.
    ConsoleLog(apirecords::format("modifyPassword: not sent=%u", sent));
    {
      std::lock_guard<std::mutex> hold(state_->lock);
      state_->newPassword.clear();
    }
    // Called after the lock's scope has closed: finish takes the same mutex, which is not
    // recursive.
    finish(false, sent);
  }
}

void ModifyPasswordModel::restUpdatePassword(const Note& note) {
  ConsoleLog("restUpdatePassword");
  TRestErrorInfo_Api error;
  (void)apirecords::readRecord(note, "TRestErrorInfo_Api", &error, "restUpdatePassword");
  if (!isWaiting()) {
    // No change of ours is waiting: nothing to save or report.
    ConsoleLog("restUpdatePassword: no change waiting, ignored");
    return;
  }
  const uint32_t code = error.dwErrorid;
  const bool success = code == modifypassword_local::kRestSuccess;
  if (success) {
    ConsoleLog("restUpdatePassword:success");
    // Must come before the clearing below, since it reads newPassword, and before the web login,
    // which takes its password from the login data updated here.
    saveNewPassword();
    {
      std::lock_guard<std::mutex> hold(state_->lock);
      state_->newPassword.clear();
    }
    // While the platform API login has not succeeded, it is tried again with the new password.
    if (!OrbModel::getLoginPlatformApiSuccess()) {
      const std::shared_ptr<const LoginData> login = OrbModel::getLoginData();
      std::unique_ptr<TMTWeiboLogin_Api> web = apirecords::zeroedRecord<TMTWeiboLogin_Api>();
      if (login) {
        apirecords::copyField(web->achUsername, login->userName(), modifypassword_local::kWebUserMostBytes);
        apirecords::copyField(web->achPassword, login->password().reveal(),
                              modifypassword_local::kWebPasswordMostBytes);
      }
      if (CLoginCtrl* lc = modifypassword_local::passwordLoginCtrl()) (void)lc->LoginPlatformAPIReq(web.get());
      WipeBytes(web.get(), sizeof *web);
    }
  } else {
    ConsoleLog(apirecords::format("restUpdatePassword:failed=%d", static_cast<int>(code)));
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->newPassword.clear();
  }
  finish(success, code);
}

// Ends a change on both paths, the failed send and the answer. The callers clear newPassword
// beforehand: once waiting is false a new change may store its own password there.
void ModifyPasswordModel::finish(bool success, uint32_t code) {
  ResultBlock block;
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->waiting = false;
    block = state_->block;
  }
  // Called on a copy and outside the lock, so the block may itself set another block or start the
  // next change without a deadlock.
  if (block) block(success, code);
}

void ModifyPasswordModel::saveNewPassword() {
  SecretBuffer password;
  std::shared_ptr<LoginModel> loginModel;
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    password = state_->newPassword;
    loginModel = state_->loginModel.lock();
  }
  if (password.empty()) {
    ConsoleLog("saveNewPassword: no new password");
    return;
  }
  const std::shared_ptr<const LoginData> current = OrbModel::getLoginData();
  // The shared login data is const, so a copy is changed and then put in its place whole; readers
  // holding the old object keep a consistent one.
  auto updated = current ? std::make_shared<LoginData>(*current) : std::make_shared<LoginData>();
  updated->setPassword(password);
  // These values are read out before the move below empties updated.
  const std::string userName = updated->userName();
  const std::string server = updated->address();
  const bool savePassword = updated->isSavePassword();
  const bool autoLogin = updated->isAutoLogin();
  OrbModel::setLoginData(std::move(updated));
  if (loginModel) {
    // The login model sends and saves from its own data: it takes the new
    // password on its queue, for the same user only.
    loginModel->perform([userName, password](LoginModel& m) {
      const std::shared_ptr<LoginData> data = m.loginData();
      if (data && data->userName() == userName) data->setPassword(password);
    });
  }
  if (userName.empty()) {
    ConsoleLog("saveNewPassword: no user name, no login entry saved");
    return;
  }
  // The item is there only while the entry says "SavePassword" YES.
  if (!state_->passwords.storeForEntry(server, userName, savePassword, password)) {
    ConsoleLog(savePassword ? "saveNewPassword: the password was not saved"
                            : "saveNewPassword: the saved password was not removed");
  }
  PlistDictionary entry;
  entry["Username"] = PlistValue(userName);
  entry["SavePassword"] = PlistValue(savePassword);
  entry["AutoLogin"] = PlistValue(autoLogin);
  ConfigFileController::saveLoginUserInformationToSystemFile(entry);
}

void ModifyPasswordModel::setModifyPasswordResultBlock(ResultBlock block) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->block = std::move(block);
}

void ModifyPasswordModel::setLoginModel(const std::shared_ptr<LoginModel>& loginModel) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->loginModel = loginModel;
}

bool ModifyPasswordModel::waitIdle() const { return state_->queue.waitIdle(); }

}  // namespace orb
