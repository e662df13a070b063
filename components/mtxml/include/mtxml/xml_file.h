// The XML files a component keeps under the configuration base (the
// address book, the call records): the rule for the names that peers give
// them, a capped read and a write that never leaves half a file.
//
//   if (!XmlNameStaysInside(name)) refuse;
//   std::string text;
//   switch (XmlReadFile(path, kMax, text, /*createMissing=*/true)) { ... }
//   if (!XmlWriteFileAtomic(path, text)) log;   // the old file stays whole
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// True when the name stays inside the directory it is resolved in: it is
// relative and none of its components is "..".
bool XmlNameStaysInside(std::string_view name);

// What became of a file to read.
enum class EXmlFileRead {
  kRead,      // its text was read
  kCreated,   // it did not exist and was created empty (mode 0600)
  kMissing,   // it does not exist (and was not to be created)
  kFailed,    // it could neither be opened nor created
  kNotAFile,  // the path names no regular file
  kTooLarge,  // larger than the cap
};

// Whether a symbolic link in the last component of a path is followed.
enum class EXmlFileLinks {
  kRefuse,  // a link is not a file (kNotAFile): a component's own files
  kFollow,  // a file the program was given by name (its shipped tables)
};

// Reads the file at path into text (at most maxBytes; text is emptied
// first). A missing file is created empty when createMissing says so; an
// existing file is never replaced. Never blocks on a FIFO; a symbolic link
// is refused unless links says to follow it.
EXmlFileRead XmlReadFile(const std::string& path, size_t maxBytes, std::string& text, bool createMissing,
                         EXmlFileLinks links = EXmlFileLinks::kRefuse);

// A file's text with its line ends made "\n" ("\r\n" and a lone "\r"), as
// the parser's own file loader makes them before it parses.
std::string XmlFileLines(std::string_view text);

// Writes text to a new file beside path (mode 0600), flushes it and renames
// it over path, so that a crash leaves the old file or the new one whole.
// False when any step failed (path is then unchanged).
bool XmlWriteFileAtomic(const std::string& path, std::string_view text);
