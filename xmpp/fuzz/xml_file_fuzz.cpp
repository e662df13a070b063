// Arbitrary bytes through the client's XML buffer reader (the roster cache,
// the chat-room history and stored XML); what it reads is written back and
// outlined as the client does with such documents; the same bytes also go
// through the file reader from a temporary file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "talk/libjingle/utilsFunc.h"
#include "xmppengine/xmlelement.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

namespace {

// The file reader on a temporary file holding the input.
void ReadThroughAFile(const uint8_t* data, size_t size) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/xml_file_fuzz.XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return;
  size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(fd);
  std::unique_ptr<buzz::XmlElement> document(written == size ? ParseXmlFile(path.c_str()) : nullptr);
  unlink(path.c_str());
  if (document != nullptr) {
    std::string text;
    WriteXmlElement(document.get(), &text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadThroughAFile(data, size);
  if (size == 0) return 0;
  buzz::XmlElement root(buzz::QName("", "root"));
  if (ParseXmlBuf(&root, reinterpret_cast<const char*>(data), size) != 1) {
    if (root.FirstChild() != nullptr) std::abort();  // a failed read adds nothing
    return 0;
  }
  const buzz::XmlElement* top = root.FirstElement();
  if (top == nullptr || top->NextElement() != nullptr) std::abort();
  std::string text;
  WriteXmlElement(top, &text);
  buzz::XmlElement again(buzz::QName("", "root"));
  ParseXmlBuf(&again, text.data(), text.size());
  return 0;
}
