#pragma once
// UpgradeInstaller: installs a downloaded package without running any of it.
//
// A package is "<name>.orbpkg" (tar.xz) beside its detached signature
// "<name>.orbpkg.sig" (64 bytes, Ed25519 over the whole file) in the update
// folder; "<name>.orbpkg_CACHE" is a download still arriving. On a worker
// queue: the key is the PEM text of the system setting "UpgradePublicKey"
// (none: the package is kept, never opened); the signature is checked before
// any byte is parsed (a failure removes both files: code 64); the archive is
// unpacked (regular files and folders only, checked names, capped sizes,
// modes 0755/0644) into <root>/versions/<versionId>.partial; its "VERSION"
// must equal the version and be newer than the running one; then fsync,
// rename, and a new `current` link renamed over the old. A failure removes
// the partial tree and leaves `current` as it was.
//
// Relaunch: after an install the application's orderly stop execs
// <root>/current/bin/orb (through a launcher tests replace). Every later
// start goes through orb-launch, which runs that version only when it is
// newer than the built one and verifyInstalled passes (chooseProgram). The
// verified package stays beside its folder for that check.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace orb {

class UpgradeInstaller {
 public:
  // What lies in the update folder.
  struct Scan {
    // The package's path, empty when there is none (of several, the one
    // whose name carries the newest version).
    std::string package;
    // A "_CACHE" (unfinished download) lies there.
    bool unfinished = false;
  };
  static Scan scanUpdateFolder(const std::string& folder);

  enum class Outcome { kInstalled, kKeptWithoutKey, kFailed };
  struct Result {
    Outcome outcome = Outcome::kFailed;
    // 64 for a failed install.
    uint32_t code = 0;
    // Where the kept package lies (kKeptWithoutKey), or what failed.
    std::string detail;
  };
  using Progress = std::function<void(uint32_t percent)>;
  using Done = std::function<void(const Result& result)>;

  // Root: the system setting "UpgradeInstallRoot", default
  // $XDG_DATA_HOME/orb/app.
  static std::string installRoot();

  // Runs on the installer's worker queue; progress and done are called there.
  // An empty versionId takes the version the package's VERSION names (a
  // package found on disk); it must still be newer than the running one.
  // The package and its signature are removed at every end but
  // kKeptWithoutKey.
  static void install(const std::string& packagePath, const std::string& versionId, Progress progress, Done done);

  // ---- relaunch
  using Launcher = std::function<void(const std::string& program)>;
  // null: the real one (exec).
  static void setLauncherForTesting(Launcher launcher);
  // <root>/current/bin/orb.
  static std::string relaunchProgram();
  // Called by the application after its orderly stop when an install ended.
  static void relaunch();

  // ---- the start through the launcher (orb-launch)
  // An installed version is checked before anything of it runs: the
  // package kept beside its folder (<root>/versions/<v>.orbpkg and ".sig")
  // must carry a valid signature by the "UpgradePublicKey" key (checked over
  // a private copy before any byte is read as an archive), and the folder
  // must hold exactly that package's tree (each file's bytes and mode, no
  // file more, no link). Empty when it does, else what is wrong.
  static std::string verifyInstalled(const std::string& version);
  struct LaunchChoice {
    std::string program;    // what runs: the version's bin/orb, or the built one
    std::string version;    // the version `current` names ("" when none)
    bool installed = false; // the installed version runs
    bool refused = false;   // an installed version was refused (why says why)
    std::string why;        // why the built one runs
  };
  // The installed `current` version's own program when it is newer than
  // the built version and verified; else the built program.
  static LaunchChoice chooseProgram(const std::string& builtProgram, const std::string& builtVersion);

  // ---- the archive's checks (also run by the fuzz target)
  // Caps: the package's size, the entries and the unpacked bytes.
  static constexpr uint64_t kMaxPackageBytes = uint64_t(1) << 30;
  static constexpr uint32_t kMaxEntries = 100000;
  static constexpr uint64_t kMaxUnpackedBytes = uint64_t(4) << 30;
  static constexpr size_t kMaxNameBytes = 255;

  // What the archive says of one entry.
  struct EntryFacts {
    const char* name = nullptr;  // null: the name could not be read
    uint32_t fileType = 0;       // the S_IFMT bits
    bool hardLink = false;
    bool symLink = false;
    bool sizeKnown = false;
    int64_t size = 0;
    uint32_t permissions = 0;
  };
  struct EntryCheck {
    enum class Kind { kRefused, kSkipped, kDirectory, kFile };
    Kind kind = Kind::kRefused;
    // The name relative to the tree's top ("./" and empty parts dropped).
    std::string path;
    // 0755 for folders and executables, else 0644.
    uint32_t mode = 0;
    std::string why;
  };
  static EntryCheck checkArchiveEntry(const EntryFacts& entry);
  // Reads a whole package's entries (tar.xz) without writing anything:
  // every entry checked, the caps kept. Empty when it would unpack, else
  // what is wrong.
  static std::string checkArchive(std::span<const uint8_t> bytes);
};

}  // namespace orb
