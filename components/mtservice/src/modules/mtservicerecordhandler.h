#pragma once
// Module 10: the address-book and call-record bridge. It carries the desktop
// side's call-record and address-book traffic (Ev_MT_BLL_Record...,
// Ev_MT_BLL_AddrBook... names) to the address-book and call-record service
// "record" (the same names without "BLL_") and its answers and notifications
// back, bodies unchanged.
//
// It also keeps the local address book's contacts, which call control's
// firewall asks about (IsLocalContact): read from the address-book file when
// the desktop side initialises the address book or the service has loaded
// one, and kept up to date from the service's answers to contact additions
// and deletions.
//
// The address-book file lies in the configuration directory
// (MtGetSysDirPath(emMtPathConfig)): the desktop side names it by a path
// relative to that directory, without ".." components; an absolute path or
// one that climbs out is refused (a WARN line) and the old path kept. A
// missing file is created empty (mode 0600; an existing file is never
// replaced); a file larger than kMaxRosterFileBytes is not read.
//
// The rows are in mtservicerecordroutes.cpp.

#include <cstddef>
#include <cstdint>
#include <list>
#include <span>
#include <string>

#include "modules/mtservicebridge.h"
#include "mtxml/localroster.h"
#include "structim.pb.h"

class CMtServiceRecordHandler : public CMtServiceBridgeModule<CMtServiceRecordHandler> {
 public:
  static constexpr char kClassName[] = "CMtServiceRecordHandler";
  static constexpr char kSourceFile[] = "mtservicerecordhandler.cpp";
  // The default address-book file, in the configuration directory.
  static constexpr char kDefaultRosterPath[] = "LocalRoster.xml";
  // The longest path kept; a longer one is cut to it.
  static constexpr size_t kMaxRosterPath = 256;
  // The largest address-book file that is read.
  static constexpr size_t kMaxRosterFileBytes = 1024 * 1024;

  // Every row in registration order, and the subscription in its order.
  static std::span<const TBridgeRow> Rows();
  static std::span<const char* const> Subscription();

  // BuildMsgMap (the frame's) binds the rows; then the path becomes
  // LocalRoster.xml (the file is not read here), the contacts and the roster
  // are emptied and the list is subscribed.
  void Init() override;

  // Reads the address-book file into m_tLocalRoster and its contacts into
  // m_lstLocalContact (emptied first). A missing file is created empty and
  // changes nothing; a document that cannot be read changes nothing.
  void LoadLocalRoster();
  // 1 when a contact's e164, h323id or ip equals the text (same bytes, case
  // counts), else 0.
  uint32_t IsLocalContact(const std::string& text) const;

  // The five that do more after their post. A missing or mistyped body
  // ends the handler (1) with the list unchanged.
  // TString: the path (also an empty one), then a load.
  uint32_t OnAddrBookInit(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // TString: the path when it is not empty; no load.
  uint32_t OnAddrBookSetLocalRosterPathCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // A load.
  uint32_t OnAddrBookLoadLocalRosterInfoRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // TMTRecordErrInfo emRecord_Ok, TAddrBookRosterInfo: the contact appended.
  uint32_t OnAddrBookAddRosterRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // TMTRecordErrInfo emRecord_Ok, TU32: the first contact of that serial
  // number removed.
  uint32_t OnAddrBookDelRosterRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // The address-book file's path as the desktop side gave it (a relative one
  // is read in the configuration directory): at most kMaxRosterPath
  // characters, always terminated.
  char m_szLocalRosterPath[kMaxRosterPath + 1] = {};
  // The contacts (recordno, e164, h323id, ip set) in the order they came;
  // duplicates allowed.
  std::list<mt::TImFriendInfo> m_lstLocalContact;
  // The address book as last read from the file.
  TAddrBookFileImage m_tLocalRoster;

 private:
  friend class CMtServiceModule<CMtServiceRecordHandler>;
  CMtServiceRecordHandler() : CMtServiceBridgeModule(nullptr) {}

  // Takes a path of the desktop side as it is (cut to kMaxRosterPath): the
  // load reads an absolute one as given, a relative one in the configuration
  // directory.
  void SetRosterPath(const std::string& path);

  static const TBridgeRow kRows[];
  static const char* const kSubscription[];
};
