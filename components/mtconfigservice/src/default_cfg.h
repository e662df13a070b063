#pragma once
// Built-in default values of the configuration keys.
//
// Every key with a default has one small default object (a CDefaultCfgFunc
// subclass named CCfg<key>, generated from tables/default_cfg.tsv) that
// builds the key's default record. The objects register themselves with the
// registry CDefaultCfgMgr while the program loads, in the fixed order of the
// table; LoadAll runs them once per process and keeps one record per key.
// Callers get copies (NewDefaultCfg, GetDefaultCfg) or a read-only view of
// the stored record (FindDefaultCfg).
//
// Threads: registration runs in static initialisation; LoadAll and the
// lookups of the start-up load run on the thread that starts the service,
// later lookups on the service's task. The two never overlap and after
// LoadAll the table is only read, so nothing here is locked.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace google::protobuf {
class Message;
}

// Base of the default objects. MakeDefaultCfg builds the key's default
// record as a local and hands it to CDefaultCfgMgr::SetDefaultCfg under the
// key name. The objects live for the whole process and are never deleted
// through this base (hence no virtual destructor).
class CDefaultCfgFunc {
 public:
  virtual void MakeDefaultCfg() = 0;

 protected:
  CDefaultCfgFunc() = default;
  ~CDefaultCfgFunc() = default;
};

// The registry: one per process, created on first use, never destroyed while
// the program runs.
class CDefaultCfgMgr {
 public:
  // The registry, created empty on the first call.
  static CDefaultCfgMgr* GetInstance();

  // Appends the object to the function list (not owned). Null appends
  // nothing and gives null; otherwise gives the object.
  static CDefaultCfgFunc* RegisterFunc(CDefaultCfgFunc* func);

  // Builds every default record once per process: runs MakeAll the first
  // time and sets the loaded flag after the whole list has run.
  static void LoadAll();
  // Runs MakeDefaultCfg of every listed object in list order, without
  // looking at or setting the loaded flag.
  static void MakeAll();

  // Keeps a copy of the record under the key. The first record stored under
  // a key stays (a later one is dropped). Nothing is kept while the registry
  // does not exist yet.
  static void SetDefaultCfg(const std::string& key, const google::protobuf::Message& record);

  // A new record of the key's type equal to its default; the caller owns it
  // and deletes it. False (out untouched) for a key without a default,
  // including every key before LoadAll.
  [[nodiscard]] static bool NewDefaultCfg(const std::string& key, google::protobuf::Message*& out);
  // The same, owned by a smart pointer: null when the key has no default.
  [[nodiscard]] static std::unique_ptr<google::protobuf::Message> NewDefaultCfg(const std::string& key);
  // Copies the key's default into the caller's record, which must be of the
  // key's type (its old content is replaced). False for a null record or a
  // key without a default (record untouched).
  [[nodiscard]] static bool GetDefaultCfg(const std::string& key, google::protobuf::Message* record);
  // The stored default itself (the registry keeps it; do not change it), or
  // null when the key has none.
  [[nodiscard]] static const google::protobuf::Message* FindDefaultCfg(const std::string& key);

  // Read-only views for diagnostics and tests.
  static bool IsLoaded();
  // The registered objects in registration order.
  const std::vector<CDefaultCfgFunc*>& Funcs() const { return m_vecFunc; }
  // The key names that have a default, in byte-wise order.
  std::vector<std::string> Keys() const;
  size_t Size() const { return m_mapDefault.size(); }

  ~CDefaultCfgMgr();
  CDefaultCfgMgr(const CDefaultCfgMgr&) = delete;
  CDefaultCfgMgr& operator=(const CDefaultCfgMgr&) = delete;

 private:
  CDefaultCfgMgr() = default;
  static CDefaultCfgMgr* Existing();

  std::vector<CDefaultCfgFunc*> m_vecFunc;                                         // not owned
  std::map<std::string, std::unique_ptr<google::protobuf::Message>> m_mapDefault;  // owned records
};

// Defined by the generated default objects: registers all of them once (the
// static initialiser of that file calls it too) and gives true. Calling it
// also makes sure the linker keeps the objects in every program.
bool RegisterDefaultCfgObjects();

// The environment variable through which the installation supplies the
// default telnet/FTP password of the key emMt_Cfg_TelnetFtpUserInfo; the
// password is never built into the program. Unset: the default password is
// the empty text.
inline constexpr char kTelnetFtpPasswordEnv[] = "MTSTACK_TELNETFTP_PASSWORD";
