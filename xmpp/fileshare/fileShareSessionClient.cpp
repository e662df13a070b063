/*
 * Turns file-share offers from XML into descriptions and back, and wraps sessions of this type in
 * FileShareSession objects. Reading is tolerant: unusable items, image sizes and path prefixes are
 * dropped one by one while the rest of the offer is kept. The writer emits the same layout the
 * reader expects, so both sides must change together. Outgoing shares start in
 * CreateFileShareSession and incoming ones in OnSessionCreate; both end in the same signal, whose
 * handlers receive the new object.
 */
#include "fileshare/fileShareSessionClient.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/utilsFunc.h"
#include "xmppengine/xmlelement.h"

namespace fileShareSessionClient_cpp {

constexpr size_t kNameBuffer = 8192;
constexpr uint64_t kMinImageSide = 16;
constexpr uint64_t kMaxImageSide = 32768;
// A path prefix is ours to put in a request line: bounded, printable, no
// blanks.
constexpr size_t kMaxPrefix = 1024;

buzz::QName Share(const char* local) { return buzz::QName(NS_QUORVAN_SHARE_SESSION, local); }
buzz::QName Plain(const char* local) { return buzz::QName("", local); }

// An unsigned decimal number as strtoull reads it (leading blanks and a sign
// accepted, no digits giving 0).
uint64_t ReadNumber(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 10); }

// Both bounds are inclusive: 16 and 32768 pass, 15 and 32769 do not.
bool ImageSide(uint64_t side) { return side >= kMinImageSide && side <= kMaxImageSide; }

// An empty prefix passes. The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up pass;
// as negative signed values they would fall under the 0x20 test.
bool SafePrefix(const std::string& prefix) {
  if (prefix.size() > kMaxPrefix) return false;
  for (unsigned char c : prefix) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string Number(uint64_t value) {
  // The largest 64-bit value has 20 digits, so it fits with its terminator.
  char text[24];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
  return text;
}

}  // namespace fileShareSessionClient_cpp

namespace cricket {

using namespace fileShareSessionClient_cpp;

// The caller owns the result. Each early return hands over what has been read so far, so a null
// element or a foreign root gives an empty description, and a missing manifest or protocol gives
// one without items.
FileShareSession::FileShareDescription* ReadShareDescription(const buzz::XmlElement* element) {
  auto description = std::make_unique<FileShareSession::FileShareDescription>();
  if (element == nullptr || element->Name() != Share("description")) return description.release();
  const buzz::XmlElement* manifest = element->FirstNamed(Share("manifest"));
  const buzz::XmlElement* protocol = element->FirstNamed(Share("protocol"));
  if (manifest == nullptr || protocol == nullptr) return description.release();
  // Only the exact text "true" sets the flag; "1" or "TRUE" reads as false.
  description->manifest.set_overwrite(manifest->Attr(Plain("overwrite")) == "true");
  for (const buzz::XmlElement* child = manifest->FirstElement(); child != nullptr; child = child->NextElement()) {
    const bool is_folder = child->Name() == Share("folder");
    if (!is_folder && child->Name() != Share("file")) continue;
    const buzz::XmlElement* name_element = child->FirstNamed(Share("name"));
    if (name_element == nullptr) continue;
    std::vector<char> buffer(kNameBuffer, '\0');
    const std::string text = name_element->BodyText();
    CopyXmppText(text.c_str(), buffer.data(), buffer.size());
    std::string name;
    // The copy above goes through c_str() and stops at the first NUL, so the whole text is
    // searched for one. Otherwise a name with a NUL inside would be accepted by its front part
    // alone.
    if (text.find('\0') != std::string::npos || !SafeShareName(buffer.data(), &name)) {
      // An item whose name is empty is dropped without a log line.
      if (buffer[0] != '\0') {
        XmppLog(XLOG_FILE, 100, "[FileShareSessionClient]: offered item with no plain name dropped \n");
      }
      continue;
    }
    // A missing size stays distinct from a size of zero: no attribute gives SIZE_UNKNOWN, while
    // size="0" or size="abc" gives 0.
    const uint64_t size =
        child->HasAttr(Plain("size")) ? ReadNumber(child->Attr(Plain("size"))) : ShareManifest::SIZE_UNKNOWN;
    if (is_folder) {
      description->manifest.AddFolder(name, size);
      continue;
    }
    const buzz::XmlElement* image = child->FirstNamed(Share("image"));
    if (image != nullptr && image->HasAttr(Plain("width")) && image->HasAttr(Plain("height"))) {
      const uint64_t width = ReadNumber(image->Attr(Plain("width")));
      const uint64_t height = ReadNumber(image->Attr(Plain("height")));
      // An image with a side out of range is not lost: width="8" falls through to AddFile below,
      // and the item is offered as an ordinary file.
      if (ImageSide(width) && ImageSide(height)) {
        description->manifest.AddImage(name, size, width, height);
        continue;
      }
    }
    description->manifest.AddFile(name, size);
  }
  const buzz::XmlElement* http = protocol->FirstNamed(Share("http"));
  // Without an http element the manifest just read is still returned, with supports_http left
  // unset.
  if (http == nullptr) return description.release();
  description->supports_http = true;
  // If a kind occurs twice, the later acceptable prefix replaces the earlier one.
  for (const buzz::XmlElement* url = http->FirstNamed(Share("url")); url != nullptr; url = url->NextNamed(Share("url"))) {
    const std::string& kind = url->Attr(Plain("name"));
    const std::string prefix = url->BodyText();
    if (kind != "source-path" && kind != "preview-path") continue;
    if (!SafePrefix(prefix)) {
      XmppLog(XLOG_FILE, 100, "[FileShareSessionClient]: offered path prefix refused \n");
      continue;
    }
    (kind == "source-path" ? description->source_path : description->preview_path) = prefix;
  }
  return description.release();
}

// The caller owns the returned tree.
buzz::XmlElement* WriteShareDescription(const FileShareSession::FileShareDescription& description) {
  auto* root = new buzz::XmlElement(Share("description"));
  auto* manifest = new buzz::XmlElement(Share("manifest"));
  if (description.manifest.overwrite()) manifest->SetAttr(Plain("overwrite"), "true");
  for (size_t i = 0; i < description.manifest.size(); ++i) {
    const ShareManifest::Item& item = description.manifest.item(i);
    // Relies on T_FOLDER being the highest type that can be written; items with a greater type
    // value are left out.
    if (item.type > ShareManifest::T_FOLDER) continue;
    auto* entry = new buzz::XmlElement(Share(item.type == ShareManifest::T_FOLDER ? "folder" : "file"));
    // An unknown size is expressed by leaving the attribute out, which ReadShareDescription turns
    // back into SIZE_UNKNOWN.
    if (item.size != ShareManifest::SIZE_UNKNOWN) entry->SetAttr(Plain("size"), Number(item.size));
    std::vector<char> buffer(kNameBuffer, '\0');
    ToSafeUtf8(item.name.c_str(), buffer.data(), buffer.size());
    auto* name = new buzz::XmlElement(Share("name"));
    name->SetBodyText(buffer.data());
    entry->AddElement(name);
    // Uses the reader's own range, so an image with unusable sides goes out as a plain file
    // element.
    if (item.type == ShareManifest::T_IMAGE && ImageSide(item.width) && ImageSide(item.height)) {
      auto* image = new buzz::XmlElement(Share("image"));
      image->SetAttr(Plain("width"), Number(item.width));
      image->SetAttr(Plain("height"), Number(item.height));
      entry->AddElement(image);
    }
    manifest->AddElement(entry);
  }
  root->AddElement(manifest);
  // Written even when it stays empty, because ReadShareDescription ignores the whole manifest if
  // there is no protocol element.
  auto* protocol = new buzz::XmlElement(Share("protocol"));
  if (description.supports_http) {
    auto* http = new buzz::XmlElement(Share("http"));
    const std::pair<const char*, const std::string*> urls[] = {{"source-path", &description.source_path},
                                                               {"preview-path", &description.preview_path}};
    for (const auto& [kind, prefix] : urls) {
      if (prefix->empty()) continue;
      auto* url = new buzz::XmlElement(Share("url"));
      url->SetAttr(Plain("name"), kind);
      url->SetBodyText(*prefix);
      http->AddElement(url);
    }
    protocol->AddElement(http);
  }
  root->AddElement(protocol);
  return root;
}

// ---------------------------------------------------------------- FileShareSessionClient

FileShareSessionClient::FileShareSessionClient(SessionManager* manager, const std::string& own_jid,
                                               const std::string& user_agent)
    : manager_(manager), own_jid_(own_jid), user_agent_(user_agent) {}

FileShareSessionClient::~FileShareSessionClient() = default;

FileShareSession* FileShareSessionClient::CreateFileShareSession(uint64_t client_id, const char* folder) {
  if (manager_ == nullptr) return nullptr;
  Session* session = manager_->CreateSession(own_jid_, NS_QUORVAN_SHARE_SESSION);
  if (session == nullptr) return nullptr;
  // The signal fires before the return, so handlers see the share before the caller does.
  auto* share = new FileShareSession(session, user_agent_, client_id, folder);
  SignalFileShareSessionCreate(share);
  return share;
}

void FileShareSessionClient::OnSessionCreate(Session* session, bool received) {
  if (session == nullptr) return;
  sessions_.insert(session);
  // Outgoing sessions are only recorded here. Their FileShareSession comes from
  // CreateFileShareSession, and making one here as well would announce the share twice.
  if (!received) return;
  auto* share = new FileShareSession(session, user_agent_, 0, nullptr);
  SignalFileShareSessionCreate(share);
}

void FileShareSessionClient::OnSessionDestroy(Session* session) { sessions_.erase(session); }

SessionDescription* FileShareSessionClient::CreateSessionDescription(const buzz::XmlElement* element) {
  return ReadShareDescription(element);
}

buzz::XmlElement* FileShareSessionClient::TranslateSessionDescription(const SessionDescription* description) {
  const auto* share = dynamic_cast<const FileShareSession::FileShareDescription*>(description);
  // A null description or one of another type fails the cast and is written as an empty offer, so
  // the result is never null.
  if (share == nullptr) return WriteShareDescription(FileShareSession::FileShareDescription());
  return WriteShareDescription(*share);
}

}  // namespace cricket
