#pragma once
// OrbComposition: the one place that builds what `orb` runs. The delegate
// asks it, at launch and before any window, for the process-wide hooks (the
// object store's opening, the portrait fetcher with its cache under the
// profile, the sounds, the network monitor, the application model's crash
// mail); the pages take their models and their adapters from it (the login
// page's model with its hooks, the meeting list's view of the chat rooms).
// rows() tells, for every port and hook, what fills it now in this process
// (read from the objects themselves, not from what was asked): the
// composition's test builds the program as `orb` does and reads it.
//
//   // AppDelegate::applicationDidFinishLaunching, with the model made:
//   OrbComposition::shared().installProcess(appDelegateModel_);
//   // LoginViewController's construction:
//   loginModel_ = OrbComposition::shared().makeLoginModel();
//
// Main thread only (the fetcher and the hooks it installs run anywhere).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace orb {
class AppDelegateModel;
class ChatroomsModel;
class LoginModel;
class MeetingChatrooms;
class MeetingModel;
class OrgUserLookup;
}  // namespace orb

namespace orbui {

class AppDelegate;

class OrbComposition {
 public:
  // One port or hook of the program.
  struct Row {
    std::string name;         // "<owner>.<port>", e.g. "login.portraitFetcher"
    bool installed = false;   // something real fills it in this process
    std::string filledBy;     // what fills it (empty when nothing does)
    std::string emptyReason;  // left empty on purpose: why (else empty)
  };

  static OrbComposition& shared();

  // The process-wide hooks and the application model's blocks (launch,
  // before the windows). Calling it again installs the same again.
  void installProcess(const std::shared_ptr<orb::AppDelegateModel>& app);

  // Tests: the process-wide hooks that reach outside the process (the
  // portrait fetcher) taken out again, as before the launch.
  void releaseProcessForTesting();

  // The login page's model with its hooks: the contact store of the login
  // user, the portrait fetcher, the media bridge's HD ability.
  std::shared_ptr<orb::LoginModel> makeLoginModel() const;

  // The meeting window's model: members who are not roster friends are
  // found in the organization's directory of the account's store, then (the
  // composed picture's members) by the platform's user query.
  std::shared_ptr<orb::MeetingModel> makeMeetingModel() const;
  // The directory look-up by E.164 number over the account's store (name,
  // portrait, department...; null when the store has no such user).
  static std::shared_ptr<orb::OrgUserLookup> makeDirectoryLookup();

  // The meeting list's view of the chat rooms: leaving a meeting's room
  // takes it off the room list (rooms held weakly).
  static std::shared_ptr<orb::MeetingChatrooms> makeMeetingChatrooms(std::weak_ptr<orb::ChatroomsModel> rooms);

  // The network monitor in place of the one installProcess starts (null:
  // none until the next installProcess).
  void setReachabilityMonitor(std::shared_ptr<QObject> monitor);

  // Every port and hook of the running program (app: the running delegate).
  std::vector<Row> rows(AppDelegate& app) const;

  // ---- portraits
  // The portrait cache: <cache>/orb/Portraits (XDG_CACHE_HOME, else
  // ~/.cache), folders 0700, files 0600.
  static std::string portraitCacheFolder();
  // A portrait's bytes: from the cache, else fetched over HTTP(S) (the
  // model's fetcher: certificate checked, size and time capped) and kept in
  // the cache; nothing for another scheme or a failure. Blocks the caller.
  static std::optional<std::vector<uint8_t>> fetchPortraitCached(const std::string& url);
  // Tests: the fetcher behind the cache (null: HTTP(S)).
  using PortraitSource = std::optional<std::vector<uint8_t>> (*)(const std::string& url);
  static void setPortraitSourceForTesting(PortraitSource source);

 private:
  std::shared_ptr<QObject> reachability_;
};

// The real screens of the delegate's ports (appdelegate_ports.cpp).
bool isRealShellPorts(const class ShellPorts& ports);

}  // namespace orbui
