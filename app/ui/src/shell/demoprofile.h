#pragma once
// The demo profile: `orb --demo demo.json` runs orb against the demo platform
// of tools/demo/orb_demo.py (the fakes of the address server, the web API,
// the RTC server and the data-conference server, prosody, a second
// participant), all on 127.0.0.1.
//
//   // main / AppDelegate, first thing, before any folder is read:
//   std::string error;
//   const orbui::demo::DemoStart start = orbui::demo::startFromArguments(args, &error);
//   if (start == orbui::demo::DemoStart::kFailed) { print error; exit 2; }
//   ...
//   // making the application model:
//   auto host = orbui::demo::makeServiceHost();          // null outside demo mode
//   auto app = std::make_shared<orb::AppDelegateModel>(host);
//   ...
//   // once the settings file exists (after initAppDelegateModel):
//   orbui::demo::applyServerSettings();                   // no-op outside demo mode
//   // the login page, once shown:
//   if (const orbui::demo::DemoLogin* login = orbui::demo::loginFields()) { fill the two fields }
//
// demo.json is read strictly: a regular file of the user's own, not
// readable by others, at most kMaxDemoFileBytes, one JSON object whose
// members have the types below (unknown members are refused); the address
// server must be a loopback address. An error text never holds a value of
// the file.
//
// In demo mode the XDG homes (config, data, state, cache) are folders under
// ~/.local/state/orb-demo/ (0700), so the user's real profile stays
// untouched; the stack's client variables (MTSTACK_APS_CA_FILE, ...) name the
// run's test CA; the media bridge runs with --loopback-candidates (host
// candidates on loopback, only here) and, without a /dev/video* device,
// --test-camera; the RTC server is reached over plain ws. The demo account
// fills the login fields; nothing of it is saved by the profile.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orb {
class ServiceHost;
}

namespace orbui::demo {

inline constexpr size_t kMaxDemoFileBytes = 64 * 1024;

// What demo.json holds.
struct DemoProfile {
  std::string apsAddress;  // "aps": {"address": "127.0.0.1", "http_port": N, "https_port": N}
  uint16_t apsHttpPort = 0;
  uint16_t apsHttpsPort = 0;
  std::string caFile;        // "ca_file": the run's test CA (PEM), an absolute path
  std::string clientName;    // "client": {"name", "secret"}: the platform's client credential
  std::string clientSecret;
  std::string user;          // "account": {"user", "password"}: the demo account
  std::string password;
  std::string meeting;       // "meeting": the joinable meeting's number (digits)
};

// The login fields the demo fills.
struct DemoLogin {
  std::string user;
  std::string password;
};

enum class DemoStart {
  kNone,    // no --demo: the normal profile
  kActive,  // the profile was read and applied
  kFailed,  // --demo without a usable file: *error says why (exit 2)
};

// "--demo PATH" (or "--demo=PATH") among the arguments (args[0] the
// program). Nothing without it; an empty string when --demo has no value.
std::optional<std::string> demoPathFromArguments(const std::vector<std::string>& args);

// Reads and checks demo.json; false with *error on anything unexpected.
bool readDemoProfile(const std::string& path, DemoProfile* out, std::string* error);
// The same over the text (checks of the file itself left out).
bool parseDemoProfile(const std::string& text, DemoProfile* out, std::string* error);

// The folder of the demo profile's XDG homes: $HOME/.local/state/orb-demo
// ("" without HOME).
std::string demoHome();

// The bridge arguments of demo mode: --loopback-candidates, and
// --test-camera when no /dev/video* device exists (haveCamera false).
std::vector<std::string> bridgeArguments(bool haveCamera);
// Whether a /dev/video* device exists.
bool hasVideoDevice();

// demoPathFromArguments, readDemoProfile, then the environment of demo mode
// (the XDG homes made and set, the MTSTACK_* client variables); the profile
// is kept for the calls below.
DemoStart startFromArguments(const std::vector<std::string>& args, std::string* error);

// The profile of this process (null outside demo mode).
const DemoProfile* activeProfile();

// The address server as the server settings write it ("ServerAddress",
// "AutoConfigServerAddress" NO); nothing outside demo mode.
void applyServerSettings();

// The host of the stack's start in demo mode (null outside it): the real
// one (orb::OwnerServiceHost), with the address server's login ports and
// RTC over ws set once the client API is up and before the modules start,
// and the bridge started with bridgeArguments(hasVideoDevice()).
std::shared_ptr<orb::ServiceHost> makeServiceHost(const std::string& bridgeProgram = {});

// The demo account for the login page (null outside demo mode).
const DemoLogin* loginFields();

// Tests: forget the active profile.
void resetForTest();

}  // namespace orbui::demo
