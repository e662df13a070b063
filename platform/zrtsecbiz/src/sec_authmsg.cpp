// The strong-authentication messages: the member framework on TinyXML-2,
// the message classes, and building and reading the message record.

#include "sec_authmsg.h"

#include <tinyxml2.h>

#include <cstring>
#include <sstream>

#include "sec_internal.h"

namespace zrtsec {
namespace xml {

int xInt::GetValue() const {
  std::istringstream in(Value());
  int value = 0;
  in >> value;
  return value;
}

void xInt::SetValue(int value) {
  std::ostringstream out;
  out << value;
  SetText(out.str());
}

void xContent::SetFrom(const MemberComposite& composite) {
  SetName(composite.Name());
  SetText(CompositeToText(composite));
}

void CopyChildNodes(tinyxml2::XMLDocument& document, tinyxml2::XMLElement* target, const tinyxml2::XMLNode* source) {
  for (const tinyxml2::XMLNode* child = source->FirstChild(); child != nullptr; child = child->NextSibling()) {
    tinyxml2::XMLNode* copy = child->ShallowClone(&document);
    if (copy == nullptr) continue;
    target->InsertEndChild(copy);
    if (tinyxml2::XMLElement* copied = copy->ToElement()) CopyChildNodes(document, copied, child);
  }
}

void WriteMember(tinyxml2::XMLDocument& document, tinyxml2::XMLElement* element, const MemberBase& member) {
  for (const MemberBase::Attribute& attribute : member.Attributes()) {
    element->SetAttribute(attribute.first.c_str(), attribute.second.c_str());
  }
  if (member.IsLeaf()) {
    const auto& leaf = static_cast<const Member&>(member);
    if (!leaf.IsContent()) {
      tinyxml2::XMLText* text = document.NewText(leaf.Value().c_str());
      text->SetCData(leaf.IsCData());
      element->InsertEndChild(text);
      return;
    }
    // Content: the children of its one top-level element; anything else
    // leaves the element empty.
    tinyxml2::XMLDocument content(true, tinyxml2::PRESERVE_WHITESPACE);
    if (content.Parse(leaf.Value().c_str(), leaf.Value().size()) != tinyxml2::XML_SUCCESS) return;
    const tinyxml2::XMLElement* first = content.FirstChildElement();
    if (first == nullptr || first->NextSiblingElement() != nullptr) return;
    CopyChildNodes(document, element, first);
    return;
  }
  for (const MemberBase* child : static_cast<const MemberComposite&>(member).Children()) {
    tinyxml2::XMLElement* childElement = document.NewElement(child->Name().c_str());
    WriteMember(document, childElement, *child);
    element->InsertEndChild(childElement);
  }
}

namespace {

// The element's attributes are exactly the member's, in order.
bool AuthMsgAttributesMatch(const MemberBase& member, const tinyxml2::XMLElement* element) {
  const tinyxml2::XMLAttribute* attribute = element->FirstAttribute();
  for (const MemberBase::Attribute& expected : member.Attributes()) {
    if (attribute == nullptr || expected.first != attribute->Name() || expected.second != attribute->Value()) {
      return false;
    }
    attribute = attribute->Next();
  }
  return attribute == nullptr;
}

}  // namespace

bool ReadMember(MemberBase& member, const tinyxml2::XMLElement* element) {
  if (element == nullptr || !AuthMsgAttributesMatch(member, element)) return false;
  if (member.IsLeaf()) {
    auto& leaf = static_cast<Member&>(member);
    if (leaf.IsContent()) {
      tinyxml2::XMLPrinter printer(nullptr, false);
      element->Accept(&printer);
      leaf.SetText(std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1)));
      return true;
    }
    if (member.Name() != element->Name()) return false;
    const tinyxml2::XMLNode* child = element->FirstChild();
    if (child == nullptr) {
      // An empty plain text is written as an element without children (a
      // call id left empty, say); it reads back as the empty text. A CDATA
      // section always leaves a text node, so an empty one is malformed.
      if (leaf.IsCData()) return false;
      leaf.SetText(std::string());
      return true;
    }
    const tinyxml2::XMLText* text = child->ToText();
    if (text == nullptr || child->NextSibling() != nullptr) return false;
    leaf.SetText(text->Value() != nullptr ? text->Value() : "");
    return true;
  }
  if (member.Name() != element->Name()) return false;
  const tinyxml2::XMLElement* childElement = element->FirstChildElement();
  for (MemberBase* child : static_cast<MemberComposite&>(member).Children()) {
    if (childElement == nullptr || !ReadMember(*child, childElement)) return false;
    childElement = childElement->NextSiblingElement();
  }
  return childElement == nullptr;
}

std::string CompositeToText(const MemberComposite& composite) {
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  tinyxml2::XMLElement* root = document.NewElement(composite.Name().c_str());
  document.InsertEndChild(root);
  WriteMember(document, root, composite);
  tinyxml2::XMLPrinter printer(nullptr, false);
  document.Print(&printer);
  return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

bool TextToMember(const std::string& text, MemberBase& member) {
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) return false;
  return ReadMember(member, document.FirstChildElement());
}

}  // namespace xml

// ---- the message classes -----------------------------------------------------------

HXM_terAuthCmd::HXM_terAuthCmd() : MemberComposite("HXM_terAuthCmd") {
  AutherName.AddAttribute("role", "auther_name");
  AutheeName.AddAttribute("role", "authee_name");
  AddChild(AutherName);
  AddChild(AutheeName);
}

HXM_terAuthRequest::HXM_terAuthRequest() : MemberComposite("HXM_terAuthRequest") {
  AuthType.AddAttribute("role", "auth_type");
  UserName.AddAttribute("role", "user_name");
  Password.AddAttribute("role", "pwd");
  AddChild(AuthType);
  AddChild(UserName);
  AddChild(Password);
}

HXM_terAuthResultBase::HXM_terAuthResultBase(const char* name) : MemberComposite(name) {
  UserName.AddAttribute("role", "user_name");
  AuthResult.AddAttribute("role", "isSuccess");
  ResultInfo.AddAttribute("role", "Info");
  AddChild(UserName);
  AddChild(AuthResult);
  AddChild(ResultInfo);
}

HXM_terAuthCancel::HXM_terAuthCancel() : MemberComposite("HXM_terAuthCancel") {
  CancelReason.AddAttribute("role", "reason");
  AutherName.AddAttribute("role", "auther_name");
  AutheeName.AddAttribute("role", "authee_name");
  AddChild(CancelReason);
  AddChild(AutherName);
  AddChild(AutheeName);
}

HXM_terAuthMsg::HXM_terAuthMsg() : MemberComposite("HXM_terAuthMsg") {
  IsAuthForCall.AddAttribute("role", "isForCall");
  CallId.AddAttribute("role", "callid");
  MsgType.AddAttribute("role", "msg_type");
  AddChild(IsAuthForCall);
  AddChild(CallId);
  AddChild(MsgType);
  AddChild(Content);
}

HXM_TMessageBody::HXM_TMessageBody() : MemberComposite("body") { AddChild(AuthMsg); }

HXM_TMessageWrap::HXM_TMessageWrap() : MemberComposite("HXM_TMessageWrap") {
  AddChild(EventId);
  AddChild(Body);
}

// ---- building and reading the record -------------------------------------------------

namespace {

constexpr int kAuthMsgEventId = 1500;
// What a received text may be: its size and the depth of its elements.
constexpr size_t kAuthMsgTextMax = 64 * 1024;
constexpr int kAuthMsgDepthMax = 16;

// The objects of one operation, with their initial values.
struct AuthMsgObjects {
  HXM_terAuthCmd cmd;
  HXM_terAuthRequest request;
  HXM_terAuthResult result;
  HXM_terAuthResponse response;
  HXM_terAuthCancel cancel;
  HXM_terAuthMsg header;
  HXM_TMessageWrap wrap;
};

// A record text that fits its field with its NUL (a field filled to its end
// has none): true and the text.
template <size_t N>
bool AuthMsgFieldText(const char (&field)[N], std::string* out) {
  const size_t n = strnlen(field, N);
  if (n >= N) return false;
  out->assign(field, n);
  return true;
}

// A CDATA section cannot hold its own end marker.
bool AuthMsgCDataWritable(const std::string& text) { return text.find("]]>") == std::string::npos; }

// A received text for a field of N bytes: it must leave room for the NUL.
template <size_t N>
bool AuthMsgFits(const std::string& text, const char (&)[N]) {
  return text.size() < N && text.find('\0') == std::string::npos;
}

template <size_t N>
void AuthMsgStore(char (&field)[N], const std::string& text) {
  std::memcpy(field, text.data(), text.size());
  std::memset(field + text.size(), 0, N - text.size());
}

// The deepest element nesting under `node` (iteratively: no recursion on
// received input).
int AuthMsgDepth(const tinyxml2::XMLNode* root) {
  int depth = 0;
  int deepest = 0;
  const tinyxml2::XMLNode* node = root->FirstChildElement();
  if (node == nullptr) return 0;
  depth = 1;
  while (node != nullptr) {
    if (depth > deepest) deepest = depth;
    if (const tinyxml2::XMLElement* child = node->FirstChildElement()) {
      node = child;
      ++depth;
      continue;
    }
    while (node != nullptr && node != root) {
      if (const tinyxml2::XMLElement* next = node->NextSiblingElement()) {
        node = next;
        break;
      }
      node = node->Parent();
      --depth;
    }
    if (node == root) break;
  }
  return deepest;
}

int32_t BuildAuthMsgFill(const TSecAuthMsg& msg, AuthMsgObjects& objects) {
  std::string callId;
  if (!AuthMsgFieldText(msg.callId, &callId)) return SEC_AUTHN_BODY_BUILD_LENGTH;
  objects.header.CallId.SetText(callId);
  objects.header.IsAuthForCall.SetValue(msg.isAuthForCall != 0);
  objects.header.MsgType.SetValue(static_cast<EHXM_EmAuthMsgType>(msg.msgType));

  std::string first;
  std::string second;
  switch (msg.msgType) {
    case emHXM_AuthCmd:
      if (!AuthMsgFieldText(msg.body.cmd.autherName, &first) || !AuthMsgFieldText(msg.body.cmd.autheeName, &second)) {
        return SEC_AUTHN_BODY_BUILD_LENGTH;
      }
      if (!AuthMsgCDataWritable(first) || !AuthMsgCDataWritable(second)) return SEC_AUTHN_BODY_BUILD_PARAM;
      objects.cmd.AutherName.SetText(first);
      objects.cmd.AutheeName.SetText(second);
      objects.header.Content.SetFrom(objects.cmd);
      return 0;
    case emHXM_AuthRequest:
      if (!AuthMsgFieldText(msg.body.request.userName, &first) ||
          !AuthMsgFieldText(msg.body.request.password, &second)) {
        return SEC_AUTHN_BODY_BUILD_LENGTH;
      }
      if (!AuthMsgCDataWritable(first) || !AuthMsgCDataWritable(second)) return SEC_AUTHN_BODY_BUILD_PARAM;
      objects.request.UserName.SetText(first);
      objects.request.Password.SetText(second);
      objects.request.AuthType.SetValue(static_cast<EHXM_EmAuthType>(msg.body.request.authType));
      objects.header.Content.SetFrom(objects.request);
      return 0;
    case emHXM_AuthResult:
    case emHXM_AuthResponse: {
      HXM_terAuthResultBase& target =
          msg.msgType == emHXM_AuthResult ? static_cast<HXM_terAuthResultBase&>(objects.result) : objects.response;
      if (!AuthMsgFieldText(msg.body.result.userName, &first)) return SEC_AUTHN_BODY_BUILD_LENGTH;
      if (!AuthMsgCDataWritable(first)) return SEC_AUTHN_BODY_BUILD_PARAM;
      target.UserName.SetText(first);
      target.AuthResult.SetValue(msg.body.result.authResult != 0);
      target.ResultInfo.SetValue(static_cast<EHXM_EmAuthResultInfo>(msg.body.result.resultInfo));
      objects.header.Content.SetFrom(target);
      return 0;
    }
    case emHXM_AuthCancel:
      if (!AuthMsgFieldText(msg.body.cancel.autherName, &first) ||
          !AuthMsgFieldText(msg.body.cancel.autheeName, &second)) {
        return SEC_AUTHN_BODY_BUILD_LENGTH;
      }
      if (!AuthMsgCDataWritable(first) || !AuthMsgCDataWritable(second)) return SEC_AUTHN_BODY_BUILD_PARAM;
      objects.cancel.AutherName.SetText(first);
      objects.cancel.AutheeName.SetText(second);
      objects.cancel.CancelReason.SetValue(static_cast<EHXM_EmAuthCancelReason>(msg.body.cancel.cancelReason));
      objects.header.Content.SetFrom(objects.cancel);
      return 0;
    default:
      return SEC_AUTHN_BODY_BUILD_PARAM;
  }
}

// Reads the header's content into the inner message of the record's type
// and writes the variant's fields.
int32_t ParseAuthMsgBody(AuthMsgObjects& objects, TSecAuthMsg* msg) {
  const std::string& content = objects.header.Content.Value();
  switch (msg->msgType) {
    case emHXM_AuthCmd: {
      HXM_terAuthCmd& cmd = objects.cmd;
      if (!xml::TextToMember(content, cmd)) return SEC_AUTHN_BODY_NODE;
      if (!AuthMsgFits(cmd.AutherName.Value(), msg->body.cmd.autherName) ||
          !AuthMsgFits(cmd.AutheeName.Value(), msg->body.cmd.autheeName)) {
        return SEC_AUTHN_BODY_NODE;
      }
      AuthMsgStore(msg->body.cmd.autherName, cmd.AutherName.Value());
      AuthMsgStore(msg->body.cmd.autheeName, cmd.AutheeName.Value());
      return 0;
    }
    case emHXM_AuthRequest: {
      HXM_terAuthRequest& request = objects.request;
      if (!xml::TextToMember(content, request)) return SEC_AUTHN_BODY_NODE;
      if (!AuthMsgFits(request.UserName.Value(), msg->body.request.userName) ||
          !AuthMsgFits(request.Password.Value(), msg->body.request.password)) {
        return SEC_AUTHN_BODY_NODE;
      }
      AuthMsgStore(msg->body.request.userName, request.UserName.Value());
      AuthMsgStore(msg->body.request.password, request.Password.Value());
      msg->body.request.authType = request.AuthType.GetValue();
      return 0;
    }
    case emHXM_AuthResult:
    case emHXM_AuthResponse: {
      HXM_terAuthResultBase& result =
          msg->msgType == emHXM_AuthResult ? static_cast<HXM_terAuthResultBase&>(objects.result) : objects.response;
      if (!xml::TextToMember(content, result)) return SEC_AUTHN_BODY_NODE;
      if (!AuthMsgFits(result.UserName.Value(), msg->body.result.userName)) return SEC_AUTHN_BODY_NODE;
      AuthMsgStore(msg->body.result.userName, result.UserName.Value());
      msg->body.result.authResult = result.AuthResult.GetValue() ? 1 : 0;
      msg->body.result.resultInfo = result.ResultInfo.GetValue();
      return 0;
    }
    case emHXM_AuthCancel: {
      HXM_terAuthCancel& cancel = objects.cancel;
      if (!xml::TextToMember(content, cancel)) return SEC_AUTHN_BODY_NODE;
      if (!AuthMsgFits(cancel.AutherName.Value(), msg->body.cancel.autherName) ||
          !AuthMsgFits(cancel.AutheeName.Value(), msg->body.cancel.autheeName)) {
        return SEC_AUTHN_BODY_NODE;
      }
      msg->body.cancel.cancelReason = cancel.CancelReason.GetValue();
      AuthMsgStore(msg->body.cancel.autherName, cancel.AutherName.Value());
      AuthMsgStore(msg->body.cancel.autheeName, cancel.AutheeName.Value());
      return 0;
    }
    default:
      return SEC_AUTHN_BODY_BUILD_PARAM;
  }
}

}  // namespace

int32_t BuildAuthMsgXml(const TSecAuthMsg* msg, char* out, int32_t size) {
  AuthMsgObjects objects;
  if (msg == nullptr || out == nullptr) return SEC_AUTHN_BODY_BUILD_PARAM;
  if (const int32_t rc = BuildAuthMsgFill(*msg, objects); rc != 0) return rc;
  objects.wrap.EventId.SetValue(kAuthMsgEventId);
  objects.wrap.Body.AuthMsg.SetFrom(objects.header);
  const std::string text = xml::CompositeToText(objects.wrap);
  if (size <= 0 || text.size() >= static_cast<size_t>(size)) return SEC_AUTHN_BODY_MEMORY;
  std::memcpy(out, text.data(), text.size());
  std::memset(out + text.size(), 0, static_cast<size_t>(size) - text.size());
  return 0;
}

int32_t ParseAuthMsgXml(const char* text, TSecAuthMsg* msg) {
  AuthMsgObjects objects;
  if (text == nullptr || msg == nullptr) return SEC_AUTHN_BODY_PARAM;
  const size_t length = strnlen(text, kAuthMsgTextMax + 1);
  if (length > kAuthMsgTextMax) return SEC_AUTHN_BODY_XML;

  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (document.Parse(text, length) != tinyxml2::XML_SUCCESS) return SEC_AUTHN_BODY_XML;
  if (AuthMsgDepth(&document) > kAuthMsgDepthMax) return SEC_AUTHN_BODY_XML;
  if (!xml::ReadMember(objects.wrap, document.FirstChildElement())) return SEC_AUTHN_BODY_NODE;
  if (objects.wrap.EventId.GetValue() != kAuthMsgEventId) return SEC_AUTHN_BODY_EVENT;

  HXM_terAuthMsg& header = objects.header;
  if (!xml::TextToMember(objects.wrap.Body.AuthMsg.Value(), header)) return SEC_AUTHN_BODY_NODE;
  if (!AuthMsgFits(header.CallId.Value(), msg->callId)) return SEC_AUTHN_BODY_NODE;
  msg->isAuthForCall = header.IsAuthForCall.GetValue() ? 1 : 0;
  AuthMsgStore(msg->callId, header.CallId.Value());
  msg->msgType = header.MsgType.GetValue();
  return ParseAuthMsgBody(objects, msg);
}

}  // namespace zrtsec

int32_t ZrtSecBuildAuthMsgXml(const TSecAuthMsg* msg, char* out, int32_t size) {
  return zrtsec::BuildAuthMsgXml(msg, out, size);
}

int32_t ZrtSecParseAuthMsgXml(const char* text, TSecAuthMsg* msg) { return zrtsec::ParseAuthMsgXml(text, msg); }
