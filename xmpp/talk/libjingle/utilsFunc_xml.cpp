// XML files and buffers of the client (roster cache, chat-room history,
// stored XML). Reading goes through the engine's bounded document parser: no
// DTD, entities or processing instructions, bounded depth and size. Texts
// are trimmed of surrounding white space and white-space-only texts dropped.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "talk/libjingle/utilsFunc.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmlparser.h"

namespace utils_func_xml {
namespace {

// Local files may be larger than one stanza.
constexpr size_t kMaxXmlFileBytes = 16u << 20;

// Raises only the byte limit; the other limits keep the defaults of XmlLimits. ParseText uses this
// for files and for in-memory buffers alike, so both share the 16 MiB bound.
buzz::XmlLimits FileLimits() {
  buzz::XmlLimits limits;
  limits.max_stanza_bytes = kMaxXmlFileBytes;
  return limits;
}

// Walks the children with prev trailing one step behind, because removal works on the child after
// a given one. Recursion handles nested elements, and its depth is bounded by the parser that
// built the tree.
void TrimTexts(buzz::XmlElement* element) {
  buzz::XmlChild* prev = nullptr;
  buzz::XmlChild* child = element->FirstChild();
  while (child != nullptr) {
    if (child->IsText()) {
      std::string text = child->AsText()->Text();
      // TrimSpace edits a C string in place, so it gets a writable copy. The added terminator also
      // makes buf[0] valid for an empty text.
      std::vector<char> buf(text.begin(), text.end());
      buf.push_back('\0');
      TrimSpace(buf.data());
      if (buf[0] == '\0') {
        element->RemoveChildAfter(prev);
        // The removed child must not be used to go on, so the walk resumes from prev, which stays
        // where it is. With children [blank, <a>], prev is null, the blank goes and the walk
        // restarts at <a>, now the first child.
        child = prev != nullptr ? prev->NextChild() : element->FirstChild();
        continue;
      }
      child->AsText()->SetText(buf.data());
    } else {
      TrimTexts(child->AsElement());
    }
    prev = child;
    child = child->NextChild();
  }
}

const char* ErrorText(buzz::XmlErrorKind kind) {
  switch (kind) {
    case buzz::XmlErrorKind::kSyntax: return "not well formed";
    case buzz::XmlErrorKind::kForbidden: return "DTD, entity or processing instruction";
    case buzz::XmlErrorKind::kTooDeep: return "elements nested too deep";
    case buzz::XmlErrorKind::kTooLarge: return "document too large";
    default: return "error";
  }
}

// Shared by ParseXmlFile and ParseXmlBuf: both get a trimmed tree or null, with the reason already
// logged. A returned tree is the caller's to keep or attach.
buzz::XmlElement* ParseText(const char* data, size_t len) {
  buzz::XmlErrorKind error = buzz::XmlErrorKind::kNone;
  buzz::XmlElement* root = buzz::ParseXmlDocument(data, len, FileLimits(), &error);
  if (root == nullptr) {
    XmppLog(XLOG_SYS, 100, "XML parse error: %s\n", ErrorText(error));
    return nullptr;
  }
  TrimTexts(root);
  return root;
}

// Writes without indentation or line breaks, since added white space would become part of the
// document. Names go out as local parts, and child elements come before the body text.
void WriteElement(const buzz::XmlElement* element, std::string* out) {
  const std::string& name = element->Name().LocalPart();
  *out += '<';
  *out += name;
  for (const buzz::XmlAttr* attr = element->FirstAttr(); attr != nullptr; attr = attr->NextAttr()) {
    *out += ' ';
    *out += attr->Name().LocalPart();
    *out += "=\"";
    *out += XmlEscape(attr->Value());
    *out += '"';
  }
  std::string text = element->BodyText();
  // An element without content is closed in its own tag: name a with attribute b of value x gives
  // <a b="x"/>.
  if (element->FirstElement() == nullptr && text.empty()) {
    *out += "/>";
    return;
  }
  *out += '>';
  for (const buzz::XmlElement* child = element->FirstElement(); child != nullptr; child = child->NextElement()) {
    WriteElement(child, out);
  }
  *out += XmlEscape(text);
  *out += "</";
  *out += name;
  *out += '>';
}

// Builds a listing for the log, not for parsing: values are not escaped. Each level indents by two
// spaces, so an element at level 2 starts after 4 and its text after 6. Body text is shown just
// for elements without child elements.
void Outline(const buzz::XmlElement* element, int level, std::string* out) {
  std::string indent(static_cast<size_t>(level) * 2, ' ');
  *out += indent;
  *out += '<';
  *out += element->Name().LocalPart();
  if (!element->Name().Namespace().empty()) {
    *out += " ns='";
    *out += element->Name().Namespace();
    *out += '\'';
  }
  for (const buzz::XmlAttr* attr = element->FirstAttr(); attr != nullptr; attr = attr->NextAttr()) {
    *out += ' ';
    *out += attr->Name().LocalPart();
    *out += "=\"";
    *out += attr->Value();
    *out += '"';
  }
  *out += ">\n";
  if (element->FirstElement() != nullptr) {
    for (const buzz::XmlElement* child = element->FirstElement(); child != nullptr; child = child->NextElement()) {
      Outline(child, level + 1, out);
    }
  } else {
    std::string text = element->BodyText();
    if (!text.empty()) {
      *out += indent + "  " + text + "\n";
    }
  }
  *out += indent + "</" + element->Name().LocalPart() + ">\n";
}

}  // namespace
}  // namespace utils_func_xml

using namespace utils_func_xml;

buzz::XmlElement* ParseXmlFile(const char* path) {
  if (path == nullptr) return nullptr;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  std::string data;
  char block[8192];
  size_t n;
  bool too_large = false;
  while ((n = std::fread(block, 1, sizeof(block), file)) > 0) {
    data.append(block, n);
    // Checked after each block, so memory stays within one 8192-byte block of the limit. A file of
    // exactly 16777216 bytes passes; one byte more is refused before any parsing.
    if (data.size() > kMaxXmlFileBytes) {
      too_large = true;
      break;
    }
  }
  std::fclose(file);
  if (too_large) {
    XmppLog(XLOG_SYS, 100, "XML parse error: %s\n", ErrorText(buzz::XmlErrorKind::kTooLarge));
    return nullptr;
  }
  return ParseText(data.data(), data.size());
}

// Returns 1 on success and 0 on failure, unlike WriteXmlFile, where 0 is success. The parsed top
// element becomes a child of root instead of replacing it, and root is unchanged when parsing
// fails.
uint32_t ParseXmlBuf(buzz::XmlElement* root, const char* text, size_t len) {
  if (root == nullptr || text == nullptr || len == 0) return 0;
  buzz::XmlElement* top = ParseText(text, len);
  if (top == nullptr) return 0;
  root->AddElement(top);
  return 1;
}

// The text goes to a new file beside the old one, which is renamed over it
// once the text is whole on the disk: a failed or cut write leaves the old
// file as it was.
uint32_t WriteXmlFile(const buzz::XmlElement* root, const char* path) {
  if (root == nullptr || path == nullptr || *path == '\0') return static_cast<uint32_t>(-1);
  std::string text;
  WriteXmlElement(root, &text);
  // The temporary name extends the target path, which keeps both in one folder; rename cannot
  // replace a file across file systems.
  std::string temp = std::string(path) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return static_cast<uint32_t>(-1);
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An interrupted write took nothing and is repeated. A short write advances done and the loop
    // sends the rest, while a result of 0 counts as failure, so the loop cannot spin.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The flush has to precede the rename, or a crash could leave the new name on incomplete
  // contents.
  ok = ok && ::fsync(fd) == 0;
  // close stands first in the expression so that the descriptor is released even when an earlier
  // step failed.
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path) == 0;
  if (!ok) {
    XmppLog(XLOG_XMPP, 100, "[WriteXmlFile]: %s not written (errno %d), the file stays as it was \n", path, errno);
    ::unlink(temp.c_str());
    return static_cast<uint32_t>(-1);
  }
  return 0;
}

void WriteXmlElement(const buzz::XmlElement* element, std::string* out) {
  if (element == nullptr || out == nullptr) return;
  WriteElement(element, out);
}

void PrintXmlElement(const buzz::XmlElement* root) {
  if (root == nullptr) return;
  std::string text;
  Outline(root, 0, &text);
  XmppLog(XLOG_XMPP, 254, "[PrintXmlElement]: %s \n", text.c_str());
}
