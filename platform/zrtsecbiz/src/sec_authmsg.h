#pragma once
// The strong-authentication messages: a small member framework that maps a
// tree of member objects to XML elements and back (zrtsec::xml, on
// TinyXML-2), and the message classes built with it (zrtsec). The
// operations on the record are BuildAuthMsgXml and ParseAuthMsgXml
// (zrtsecbiz.h).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
class XMLNode;
}  // namespace tinyxml2

namespace zrtsec {

// The message types (HXM_EmAuthMsgType).
enum EHXM_EmAuthMsgType : int32_t {
  emHXM_AuthCmd = 1,
  emHXM_AuthRequest = 2,
  emHXM_AuthResult = 3,
  emHXM_AuthResponse = 4,
  emHXM_AuthCancel = 5,
};
// Integers the caller supplies and the peer carries through unchanged.
enum EHXM_EmAuthType : int32_t {};
enum EHXM_EmAuthResultInfo : int32_t {};
enum EHXM_EmAuthCancelReason : int32_t {};

namespace xml {

// One XML element: its name and its attributes, in order.
class MemberBase {
 public:
  using Attribute = std::pair<std::string, std::string>;  // name, value

  explicit MemberBase(std::string name) : name_(std::move(name)) {}
  MemberBase(const MemberBase&) = delete;
  MemberBase& operator=(const MemberBase&) = delete;
  virtual bool IsLeaf() const { return false; }
  virtual ~MemberBase() = default;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::vector<Attribute>& Attributes() const { return attributes_; }
  void AddAttribute(std::string name, std::string value) {
    attributes_.emplace_back(std::move(name), std::move(value));
  }

 private:
  std::string name_;
  std::vector<Attribute> attributes_;
};

// A leaf: an element holding one text value.
class Member : public MemberBase {
 public:
  explicit Member(std::string name, std::string value = {}) : MemberBase(std::move(name)), value_(std::move(value)) {}
  bool IsLeaf() const override { return true; }
  ~Member() override = default;
  virtual bool IsContent() const { return false; }
  virtual bool IsCData() const { return false; }

  const std::string& Value() const { return value_; }
  void SetText(std::string value) { value_ = std::move(value); }

 private:
  std::string value_;
};

// Plain text.
class xString : public Member {
 public:
  using Member::Member;
};

// Text written as a CDATA section.
class xCDataString : public Member {
 public:
  using Member::Member;
  bool IsCData() const override { return true; }
};

// "1" or "0"; true only for exactly "1".
class xBool : public Member {
 public:
  using Member::Member;
  bool GetValue() const { return Value() == "1"; }
  void SetValue(bool value) { SetText(value ? "1" : "0"); }
};

// A decimal integer, read as stream extraction of an int reads it (leading
// white space skipped, stops at the first non-digit, 0 without a number).
class xInt : public Member {
 public:
  using Member::Member;
  int GetValue() const;
  void SetValue(int value);
};

// An enumeration held as a decimal integer.
template <typename T>
class xEnum : public xInt {
 public:
  using xInt::xInt;
  T GetValue() const { return static_cast<T>(xInt::GetValue()); }
  void SetValue(T value) { xInt::SetValue(static_cast<int>(value)); }
};

class MemberComposite;

// The printed XML of a whole element, its own tags included. Written, the
// element's children go under the content member's element.
class xContent : public Member {
 public:
  using Member::Member;
  bool IsContent() const override { return true; }
  // Takes the composite's name and its printed document.
  void SetFrom(const MemberComposite& composite);
};

// An element with child members: fields of the derived object, listed (not
// owned) in their fixed order.
class MemberComposite : public MemberBase {
 public:
  using MemberBase::MemberBase;
  bool IsLeaf() const override { return false; }
  ~MemberComposite() override = default;

  const std::vector<MemberBase*>& Children() const { return children_; }

 protected:
  void AddChild(MemberBase& child) { children_.push_back(&child); }

 private:
  std::vector<MemberBase*> children_;
};

// Writes the member (attributes, value or children) into `element`, which
// already carries the member's name.
void WriteMember(tinyxml2::XMLDocument& document, tinyxml2::XMLElement* element, const MemberBase& member);
// True when `element` matches the member exactly and its values were taken.
// Members read before a mismatch keep what they read.
bool ReadMember(MemberBase& member, const tinyxml2::XMLElement* element);
// The composite as a document printed in TinyXML-2's indented form (no
// declaration).
std::string CompositeToText(const MemberComposite& composite);
// True when the text parses and its first element reads into the member.
bool TextToMember(const std::string& text, MemberBase& member);
// Deep-copies the children of `source` under `target` (of `document`).
void CopyChildNodes(tinyxml2::XMLDocument& document, tinyxml2::XMLElement* target, const tinyxml2::XMLNode* source);

}  // namespace xml

// ---- the messages ------------------------------------------------------------------

class HXM_terAuthCmd : public xml::MemberComposite {
 public:
  HXM_terAuthCmd();
  xml::xCDataString AutherName{"AutherName"};
  xml::xCDataString AutheeName{"AutheeName"};
};

class HXM_terAuthRequest : public xml::MemberComposite {
 public:
  HXM_terAuthRequest();
  xml::xEnum<EHXM_EmAuthType> AuthType{"HXM_EmAuthType"};
  xml::xCDataString UserName{"UserName"};
  xml::xCDataString Password{"Password"};
};

// The result and the response share their children.
class HXM_terAuthResultBase : public xml::MemberComposite {
 public:
  explicit HXM_terAuthResultBase(const char* name);
  xml::xCDataString UserName{"UserName"};
  xml::xBool AuthResult{"AuthResult"};
  xml::xEnum<EHXM_EmAuthResultInfo> ResultInfo{"HXM_EmAuthResultInfo"};
};

class HXM_terAuthResult : public HXM_terAuthResultBase {
 public:
  HXM_terAuthResult() : HXM_terAuthResultBase("HXM_terAuthResult") {}
};

class HXM_terAuthResponse : public HXM_terAuthResultBase {
 public:
  HXM_terAuthResponse() : HXM_terAuthResultBase("HXM_terAuthResponse") {}
};

class HXM_terAuthCancel : public xml::MemberComposite {
 public:
  HXM_terAuthCancel();
  xml::xEnum<EHXM_EmAuthCancelReason> CancelReason{"HXM_EmAuthCancelReason"};
  xml::xCDataString AutherName{"AutherName"};
  xml::xCDataString AutheeName{"AutheeName"};
};

// The header: for-call flag, call id, type and the inner message.
class HXM_terAuthMsg : public xml::MemberComposite {
 public:
  HXM_terAuthMsg();
  xml::xBool IsAuthForCall{"IsAuthForCall"};
  xml::xString CallId{"CallId"};
  xml::xEnum<EHXM_EmAuthMsgType> MsgType{"HXM_EmAuthMsgType", "2"};
  xml::xContent Content{"HXM_terAuthMsgContent"};
};

class HXM_TMessageBody : public xml::MemberComposite {
 public:
  HXM_TMessageBody();
  xml::xContent AuthMsg{"HXM_terAuthMsg"};
};

class HXM_TMessageWrap : public xml::MemberComposite {
 public:
  HXM_TMessageWrap();
  xml::xInt EventId{"eventid", "1500"};
  HXM_TMessageBody Body;
};

}  // namespace zrtsec
