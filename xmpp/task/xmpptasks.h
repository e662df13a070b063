#pragma once
// The stanza tasks of this build: messages (dispatch and one-to-one chat),
// presence, privacy lists, server time and pings. Each is a child task of the
// XMPP client at dispatch level HL_TYPE, created anew by XmppPump::StartTasks
// at every stream opening.

#include <string>

#include "task/status.h"
#include "xmppengine/sigslot.h"
#include "xmppengine/xmpptask.h"

namespace buzz {

class XmlElement;

class XmppMsgTask : public XmppTask {
 public:
  explicit XmppMsgTask(talk_base::TaskParent* parent);
  ~XmppMsgTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
  // The receipt time-out sweep (once a second, from the worker's tick).
  void CheckAckTimeouts();
};

class PresencePushTask : public XmppTask {
 public:
  explicit PresencePushTask(talk_base::TaskParent* parent);
  ~PresencePushTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
  sigslot::signal1<const Status&> SignalStatusUpdate;

 protected:
  int ProcessStart() override;
  int Process(int state) override;

 private:
  struct Impl;
  Impl* impl_;
};

class XmppPrivacyTask : public XmppTask {
 public:
  explicit XmppPrivacyTask(talk_base::TaskParent* parent);
  ~XmppPrivacyTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
};

class XmppSyncTimeTask : public XmppTask {
 public:
  explicit XmppSyncTimeTask(talk_base::TaskParent* parent);
  ~XmppSyncTimeTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
  void QueryServerTime();

 private:
  std::string last_id_;
  uint64_t sent_tick_ = 0;
};

class XmppPingTask : public XmppTask {
 public:
  explicit XmppPingTask(talk_base::TaskParent* parent);
  ~XmppPingTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
};

}  // namespace buzz
