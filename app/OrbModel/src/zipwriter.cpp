/*
 * Writes a zip archive to a temporary file beside the target and renames it into place only once
 * it is complete, so a failed run leaves an existing target untouched. open must succeed before
 * entries are added, and commit ends the run. A write error while adding sets failed_, which makes
 * commit discard the archive. abandon is the shared cleanup for errors and destruction.
 */
#include "orb/zipwriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace orb {

namespace zipwriter_local {

constexpr size_t kZipReadChunkBytes = 64 * 1024;

// Resetting the descriptor to -1 makes a second call harmless, which abandon relies on after
// commit has closed fd_.
void closeZipFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace zipwriter_local

ZipFileWriter::ZipFileWriter(std::string path) : path_(std::move(path)) {}

ZipFileWriter::~ZipFileWriter() { abandon(); }

bool ZipFileWriter::open() {
  // mkostemp replaces the six X characters in place, so tmp_ then holds the real name. Staying in
  // the target's directory lets rename work within one file system.
  tmp_ = path_ + ".XXXXXX";
  fd_ = mkostemp(tmp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    tmp_.clear();
    return false;
  }
  (void)fchmod(fd_, 0600);
  a_ = archive_write_new();
  if (a_ == nullptr || archive_write_set_format_zip(a_) != ARCHIVE_OK || archive_write_open_fd(a_, fd_) != ARCHIVE_OK) {
    abandon();
    return false;
  }
  return true;
}

// Takes over the descriptor: it is closed on every path, and the caller must not close it again.
// Input refused by the first check leaves failed_ unchanged, so the archive can still be
// committed.
bool ZipFileWriter::addFile(int in, const std::string& entryName, int perm, ShortRead shortRead) {
  struct stat st {};
  if (a_ == nullptr || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    zipwriter_local::closeZipFd(in);
    return false;
  }
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, entryName.c_str());
  archive_entry_set_size(entry, st.st_size);
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, static_cast<mode_t>(perm));
  archive_entry_set_mtime(entry, st.st_mtime, 0);
  bool ok = archive_write_header(a_, entry) == ARCHIVE_OK;
  archive_entry_free(entry);
  std::vector<char> buf(zipwriter_local::kZipReadChunkBytes);
  if (ok && shortRead == ShortRead::kPadWithZeros) {
    // The bytes read up to the size the file had, zeros for what went.
    off_t left = st.st_size;
    while (left > 0 && ok) {
      const size_t want = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(buf.size())));
      ssize_t n = read(in, buf.data(), want);
      if (n < 0 && errno == EINTR) continue;
      // End of file and read errors are both padded. If a file recorded at 100000 bytes shrinks to
      // 70000, the reads give 65536 and 4464, then 30000 zeros follow.
      if (n <= 0) {
        std::fill(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(want), 0);
        n = static_cast<ssize_t>(want);
      }
      if (archive_write_data(a_, buf.data(), static_cast<size_t>(n)) != n) ok = false;
      left -= n;
    }
  } else {
    // The file to its end; a failed read fails the entry.
    while (ok) {
      const ssize_t n = read(in, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      if (archive_write_data(a_, buf.data(), static_cast<size_t>(n)) != n) ok = false;
    }
  }
  zipwriter_local::closeZipFd(in);
  if (!ok) failed_ = true;
  // After a failure the count stays put, even for later entries that succeed.
  if (!failed_) ++count_;
  return ok;
}

void ZipFileWriter::addFolder(const std::string& entryName, int64_t mtime) {
  if (a_ == nullptr) return;
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, entryName.c_str());
  archive_entry_set_filetype(entry, AE_IFDIR);
  archive_entry_set_perm(entry, 0755);
  archive_entry_set_mtime(entry, static_cast<time_t>(mtime), 0);
  if (archive_write_header(a_, entry) != ARCHIVE_OK) failed_ = true;
  archive_entry_free(entry);
}

bool ZipFileWriter::commit() {
  if (a_ == nullptr || failed_) {
    abandon();
    return false;
  }
  // Closing writes the zip's central directory, so it must precede fsync, and the sync must
  // precede the rename that publishes the file.
  const bool closed = archive_write_close(a_) == ARCHIVE_OK;
  archive_write_free(a_);
  a_ = nullptr;
  const bool synced = closed && fsync(fd_) == 0;
  zipwriter_local::closeZipFd(fd_);
  if (!synced || rename(tmp_.c_str(), path_.c_str()) != 0) {
    abandon();
    return false;
  }
  // With the name cleared, the destructor's abandon has nothing to unlink.
  tmp_.clear();
  return true;
}

void ZipFileWriter::abandon() {
  if (a_ != nullptr) {
    archive_write_free(a_);
    a_ = nullptr;
  }
  zipwriter_local::closeZipFd(fd_);
  if (!tmp_.empty()) {
    (void)unlink(tmp_.c_str());
    tmp_.clear();
  }
}

}  // namespace orb
