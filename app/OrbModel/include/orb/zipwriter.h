// A zip archive written to a temporary file (0600) beside its final path and
// renamed over it when finished, so an earlier archive of that name is
// replaced whole or not at all.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct archive;

namespace orb {

class ZipFileWriter {
 public:
  // What an entry's file that ends before its size (or cannot be read on)
  // makes of the entry.
  enum class ShortRead {
    kPadWithZeros,  // the entry holds the size it had: what went is zeros
    kFailEntry,     // the entry (and so the archive) fails
  };

  explicit ZipFileWriter(std::string path);
  ~ZipFileWriter();  // abandons an archive not committed
  ZipFileWriter(const ZipFileWriter&) = delete;
  ZipFileWriter& operator=(const ZipFileWriter&) = delete;

  // Makes the temporary file and starts the archive.
  bool open();

  // The open file `in` (which this call closes) as the entry `entryName`
  // with the permissions `perm`; no regular file: left out (false). A failed
  // write fails the archive.
  bool addFile(int in, const std::string& entryName, int perm, ShortRead shortRead);

  // A folder entry (0755) named `entryName` (ending in '/').
  void addFolder(const std::string& entryName, int64_t mtime);

  size_t count() const { return count_; }
  bool failed() const { return failed_; }

  // Finishes, syncs and renames the archive over its path; on any failure
  // the temporary file is removed and the path left as it was.
  bool commit();

 private:
  void abandon();

  std::string path_;
  std::string tmp_;
  int fd_ = -1;
  archive* a_ = nullptr;
  bool failed_ = false;
  size_t count_ = 0;
};

}  // namespace orb
