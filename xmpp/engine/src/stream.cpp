// File streams, the tar stream on libarchive and the file-system operations
// of the file transfer.

#include "xmppengine/stream.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace talk_base {

namespace stream_cpp {

// Block size of the tar stream's reads from files and of its unpacking.
constexpr size_t kTarBlock = 16384;

// Avoids a doubled or leading slash: "a" and "b" or "a/" and "b" give "a/b", while an empty folder
// gives plain "b", so a relative name stays relative.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Names of a folder's entries (without "." and ".."), sorted. False when the
// folder cannot be read.
bool ListFolder(const std::string& path, std::vector<std::string>* names) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    // Names are appended and the sort below covers the whole vector, so callers pass in an empty
    // one.
    names->push_back(e->d_name);
  }
  closedir(dir);
  // readdir promises no order; sorting makes packing and copying visit the same folder in the same
  // order on each run.
  std::sort(names->begin(), names->end());
  return true;
}

}  // namespace stream_cpp

// ---------------------------------------------------------------------------
// StreamAdapterInterface, StreamCounter

StreamAdapterInterface::StreamAdapterInterface(StreamInterface* stream, bool owned)
    : stream_(stream), owned_(owned) {
  // Events of the wrapped stream come through OnStreamEvent, so listeners need to connect only to
  // the adapter.
  if (stream_ != nullptr) stream_->SignalEvent.connect(this, &StreamAdapterInterface::OnStreamEvent);
}

// Passes the adapter itself as the sender; a listener never sees the pointer of the wrapped
// stream.
void StreamAdapterInterface::OnStreamEvent(StreamInterface*, int events, int error) { SignalEvent(this, events, error); }

// Deletes the wrapped stream only while owned_ is set; Detach clears both the pointer and the
// flag, so a detached stream survives the adapter.
StreamAdapterInterface::~StreamAdapterInterface() {
  if (owned_) delete stream_;
}

StreamState StreamAdapterInterface::GetState() const { return stream_ ? stream_->GetState() : SS_CLOSED; }

// Without a wrapped stream, reads and writes fail with EBADF, which matches the SS_CLOSED that
// GetState reports in that case.
StreamResult StreamAdapterInterface::Read(void* buffer, size_t len, size_t* read, int* error) {
  if (!stream_) {
    if (error) *error = EBADF;
    return SR_ERROR;
  }
  return stream_->Read(buffer, len, read, error);
}

StreamResult StreamAdapterInterface::Write(const void* data, size_t len, size_t* written, int* error) {
  if (!stream_) {
    if (error) *error = EBADF;
    return SR_ERROR;
  }
  return stream_->Write(data, len, written, error);
}

void StreamAdapterInterface::Close() {
  if (stream_) stream_->Close();
}

bool StreamAdapterInterface::GetSize(size_t* size) const { return stream_ && stream_->GetSize(size); }

bool StreamAdapterInterface::GetPosition(size_t* position) const {
  return stream_ && stream_->GetPosition(position);
}

// Hands the wrapped stream back and disconnects from its events. If the adapter owned it, deleting
// it is now the caller's job. Afterwards the adapter behaves as a closed stream, and a second call
// returns null.
StreamInterface* StreamAdapterInterface::Detach() {
  StreamInterface* s = stream_;
  if (s != nullptr) s->SignalEvent.disconnect(this);
  stream_ = nullptr;
  owned_ = false;
  return s;
}

StreamCounter::StreamCounter(StreamInterface* stream, bool owned) : StreamAdapterInterface(stream, owned) {}

// Uses a local count because the caller may pass a null read pointer while the total still has to
// grow. Reads and writes add to the same count_, and the signal carries the running total, not the
// size of this call. Reads of 100 and then 50 bytes signal 100 and then 150.
StreamResult StreamCounter::Read(void* buffer, size_t len, size_t* read, int* error) {
  size_t n = 0;
  const StreamResult r = StreamAdapterInterface::Read(buffer, len, &n, error);
  if (read) *read = n;
  if (r == SR_SUCCESS) {
    count_ += n;
    SignalUpdateByteCount(count_);
  }
  return r;
}

StreamResult StreamCounter::Write(const void* data, size_t len, size_t* written, int* error) {
  size_t n = 0;
  const StreamResult r = StreamAdapterInterface::Write(data, len, &n, error);
  if (written) *written = n;
  // Bytes are counted by what was really written, not by len, and a failed call leaves the total
  // untouched.
  if (r == SR_SUCCESS) {
    count_ += n;
    SignalUpdateByteCount(count_);
  }
  return r;
}

// ---------------------------------------------------------------------------
// FileStream

struct FileStream::Impl {
  FILE* file = nullptr;
};

FileStream::FileStream() : impl_(std::make_unique<Impl>()) {}

FileStream::~FileStream() { Close(); }

bool FileStream::Open(const std::string& path, const char* mode, int* error) {
  // An object can be reused: the previous file is closed first, so a failed Open leaves the stream
  // closed instead of on the old file.
  Close();
  impl_->file = std::fopen(path.c_str(), mode);
  if (impl_->file == nullptr) {
    if (error) *error = errno;
    return false;
  }
  if (error) *error = 0;
  return true;
}

StreamState FileStream::GetState() const { return impl_->file ? SS_OPEN : SS_CLOSED; }

// A short read is still a success; the end shows only when nothing at all was read. For a 10-byte
// file and len 16, the first call returns SR_SUCCESS with 10 and the next returns SR_EOS with 0.
StreamResult FileStream::Read(void* buffer, size_t len, size_t* read, int* error) {
  if (read) *read = 0;
  if (!impl_->file) {
    if (error) *error = EBADF;
    return SR_ERROR;
  }
  // Without this check a zero-length read would give n == 0 and be taken for the end of the file.
  if (len == 0) return SR_SUCCESS;
  const size_t n = std::fread(buffer, 1, len, impl_->file);
  if (read) *read = n;
  if (n > 0) return SR_SUCCESS;
  // fread returns 0 both at the end and on failure; ferror tells the two apart.
  if (std::ferror(impl_->file)) {
    if (error) *error = errno != 0 ? errno : EIO;
    return SR_ERROR;
  }
  return SR_EOS;
}

StreamResult FileStream::Write(const void* data, size_t len, size_t* written, int* error) {
  if (written) *written = 0;
  if (!impl_->file) {
    if (error) *error = EBADF;
    return SR_ERROR;
  }
  const size_t n = std::fwrite(data, 1, len, impl_->file);
  if (written) *written = n;
  if (n < len) {
    if (error) *error = errno != 0 ? errno : EIO;
    // A partial write counts as success, so callers must compare written with len; error is set in
    // that case too. Only a write that stored nothing returns SR_ERROR.
    return n > 0 ? SR_SUCCESS : SR_ERROR;
  }
  return SR_SUCCESS;
}

void FileStream::Close() {
  if (impl_->file) std::fclose(impl_->file);
  impl_->file = nullptr;
}

bool FileStream::GetSize(size_t* size) const {
  if (!impl_->file || !size) return false;
  // fstat sees only what has reached the kernel, so bytes still in the stdio buffer must be
  // flushed first or the size would come out too small.
  std::fflush(impl_->file);
  struct stat st {};
  if (fstat(fileno(impl_->file), &st) != 0) return false;
  *size = static_cast<size_t>(st.st_size);
  return true;
}

bool FileStream::GetPosition(size_t* position) const {
  if (!impl_->file || !position) return false;
  const long pos = std::ftell(impl_->file);
  // ftell gives -1 on streams that cannot seek, such as pipes; converting that to size_t would
  // yield a huge position.
  if (pos < 0) return false;
  *position = static_cast<size_t>(pos);
  return true;
}

// ---------------------------------------------------------------------------
// TarStream

namespace stream_cpp {

// Packing: libarchive writes the archive into `out` as Read asks for more.
struct TarPacker {
  struct Pending {
    std::string full;  // path on disk
    std::string name;  // entry name
  };

  // Created in Open and freed in the destructor. It keeps a raw pointer to this object for
  // WriteCallback, so a packer must not move in memory once opened; TarStream moves only the
  // unique_ptr to it.
  archive* ar = nullptr;
  std::vector<char> out;  // archive bytes not yet read
  // Start of the unread part of out; TarStream::Read advances it and drops the consumed prefix
  // from time to time.
  size_t out_pos = 0;
  std::vector<Pending> stack;  // walk of the folder, next entry at the back
  FILE* file = nullptr;        // the regular file being packed
  // Bytes still owed to the current entry, counted down from the size its header declared.
  uint64_t file_left = 0;
  bool finished = false;
  int error = 0;
  std::vector<std::string> announced;  // entries started, not yet signalled

  // Appends to out and always claims the full length, so libarchive never has to retry. Memory
  // stays bounded because Read calls Step only while too few bytes are waiting.
  static la_ssize_t WriteCallback(archive*, void* client, const void* buffer, size_t length) {
    auto* self = static_cast<TarPacker*>(client);
    const char* p = static_cast<const char*>(buffer);
    self->out.insert(self->out.end(), p, p + length);
    return static_cast<la_ssize_t>(length);
  }

  ~TarPacker() {
    if (file) std::fclose(file);
    // Freeing an archive that was not closed can still call WriteCallback; that works because out
    // is destroyed only after this destructor body.
    if (ar) archive_write_free(ar);
  }

  bool Open(const std::string& folder) {
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    struct stat st {};
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      error = errno != 0 ? errno : ENOTDIR;
      return false;
    }
    // The last path component becomes the top folder inside the archive: "/home/u/docs/" loses its
    // trailing slash and gives "docs", so a file in it is stored as "docs/a.txt". "/" leaves an
    // empty name and is refused, as are "." and "..", which would not name a folder of their own.
    const size_t slash = root.find_last_of('/');
    const std::string name = slash == std::string::npos ? root : root.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
      error = EINVAL;
      return false;
    }
    ar = archive_write_new();
    // Zero bytes per block turns off libarchive's output blocking, so a header or data block
    // reaches out right away and the last block is not padded to a large record.
    if (!ar || archive_write_set_format_ustar(ar) != ARCHIVE_OK ||
        archive_write_set_bytes_per_block(ar, 0) != ARCHIVE_OK ||
        archive_write_open(ar, this, nullptr, &TarPacker::WriteCallback, nullptr) != ARCHIVE_OK) {
      error = EIO;
      return false;
    }
    stack.push_back(Pending{root, name});
    return true;
  }

  // One step of the packing: a block of the current file, the next entry's
  // header, or the end of the archive. False on an error.
  bool Step() {
    // An open file has priority over the stack, because its data must follow its header directly
    // in the archive.
    if (file) return PackBlock();
    if (stack.empty()) {
      // Closing writes the end-of-archive marker through WriteCallback, so out may still hold
      // bytes after finished is set; Read hands those out before it reports the end.
      if (archive_write_close(ar) != ARCHIVE_OK) return Fail(EIO);
      finished = true;
      return true;
    }
    Pending next = std::move(stack.back());
    stack.pop_back();
    struct stat st {};
    // lstat looks at a link itself, so links inside the folder are seen as links and skipped below
    // rather than followed.
    if (lstat(next.full.c_str(), &st) != 0) return Fail(errno);
    if (S_ISDIR(st.st_mode)) {
      std::vector<std::string> names;
      if (!ListFolder(next.full, &names)) return Fail(errno != 0 ? errno : EIO);
      // Pushed in reverse because the stack is popped from the back: for children a and b, b goes
      // in first and a comes out first. If a is a folder, its children land above b and are packed
      // before it. Each folder's header therefore precedes its contents.
      for (auto it = names.rbegin(); it != names.rend(); ++it) {
        stack.push_back(Pending{JoinPath(next.full, *it), next.name + "/" + *it});
      }
      // The trailing slash marks the entry as a folder, and listeners of SignalNextEntry receive
      // the name with it. Permissions are fixed at 0755 and 0644, so those on disk are not carried
      // over.
      return WriteHeader(next.name + "/", AE_IFDIR, 0755, 0, st.st_mtime);
    }
    if (!S_ISREG(st.st_mode)) return true;  // links, devices: not packed
    file = std::fopen(next.full.c_str(), "rb");
    if (!file) return Fail(errno);
    // The header declares this size, and PackBlock never reads beyond it, so bytes appended to the
    // file meanwhile are left out.
    file_left = static_cast<uint64_t>(st.st_size);
    return WriteHeader(next.name, AE_IFREG, 0644, file_left, st.st_mtime);
  }

  bool WriteHeader(const std::string& name, unsigned type, int perm, uint64_t size, time_t mtime) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, type);
    archive_entry_set_perm(e, perm);
    archive_entry_set_size(e, static_cast<la_int64_t>(size));
    archive_entry_set_mtime(e, mtime, 0);
    const int rc = archive_write_header(ar, e);
    archive_entry_free(e);
    if (rc != ARCHIVE_OK) {
      // ustar holds names of up to 255 bytes (prefix and name).
      return Fail(rc == ARCHIVE_FAILED ? ENAMETOOLONG : EIO);
    }
    // Only accepted headers are announced; a name that failed above is never signalled.
    announced.push_back(name);
    // An empty file has no data to pack, so it is closed here instead of costing another step.
    if (type == AE_IFREG && size == 0) return FinishFile();
    return true;
  }

  // Packs at most one block per step, so Read can stop as soon as it has enough. A 40000-byte file
  // takes three steps: 16384, 16384 and 7232 bytes, the last of which brings file_left to 0 and
  // finishes the entry.
  bool PackBlock() {
    char block[kTarBlock];
    const size_t want = static_cast<size_t>(std::min<uint64_t>(file_left, sizeof block));
    const size_t n = want == 0 ? 0 : std::fread(block, 1, want, file);
    if (n > 0) {
      if (archive_write_data(ar, block, n) != static_cast<la_ssize_t>(n)) return Fail(EIO);
      file_left -= n;
    }
    if (n < want && std::ferror(file)) return Fail(errno != 0 ? errno : EIO);
    // At the declared size, or the file shrank while being packed (the
    // archive pads the entry to its declared size).
    if (file_left == 0 || n < want) return FinishFile();
    return true;
  }

  bool FinishFile() {
    if (file) std::fclose(file);
    file = nullptr;
    file_left = 0;
    // Fail always returns false, so the expression is true on success and otherwise records EIO.
    return archive_write_finish_entry(ar) == ARCHIVE_OK || Fail(EIO);
  }

  // Replaces a zero code with EIO, so a failed step never leaves error at 0, which would read as
  // no error.
  bool Fail(int err) {
    error = err != 0 ? err : EIO;
    return false;
  }
};

// Unpacking: Write hands the bytes to a thread that runs libarchive's reader
// (which pulls its input) and writes the entries under the folder.
struct TarUnpacker {
  std::string folder;  // real path of the target folder

  // Guards blocks, queued, input_ended, done, error and announced once the thread runs. folder is
  // set before the thread starts and only read afterwards, so it needs no lock.
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::vector<char>> blocks;  // bytes written, not yet taken
  // Total size of the vectors in blocks; it must change together with them, since Write decides by
  // it whether to wait.
  size_t queued = 0;
  bool input_ended = false;  // Close: no more bytes
  bool done = false;         // the thread ended (the archive's end, or an error)
  int error = 0;
  std::vector<std::string> announced;  // entries started, not yet signalled
  std::thread worker;

  // libarchive keeps reading from the pointer it was given until it asks for the next block, so
  // the bytes must live here and not in a local variable.
  std::vector<char> current;  // the block libarchive reads (thread only)

  // At most this many bytes wait for the unpacking thread; Write waits
  // beyond.
  static constexpr size_t kMaxQueued = 4 * kTarBlock;

  bool Open(const std::string& target) {
    if (!Filesystem::IsFolder(target) && !Filesystem::CreateFolder(target)) {
      error = errno != 0 ? errno : EIO;
      return false;
    }
    // The real path: the secure extraction refuses any link on the way, the
    // target's own path included.
    char* real = realpath(target.c_str(), nullptr);
    if (!real) {
      error = errno;
      return false;
    }
    folder = real;
    std::free(real);
    // Started last, when folder is set. The thread holds a pointer to this object, so the object
    // must stay in place until Finish has joined it.
    worker = std::thread([this] { Run(); });
    return true;
  }

  ~TarUnpacker() { Finish(); }

  // Ends the input and waits for the thread.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(mu);
      input_ended = true;
    }
    cv.notify_all();
    // Blocks already queued are still unpacked before the thread sees the end, so this can take a
    // while. joinable makes a second call harmless and covers an Open that failed before the
    // thread began.
    if (worker.joinable()) worker.join();
  }

  // Success means the bytes were queued, not unpacked: an error they cause shows in a later Write
  // or after Close. The call blocks while the thread is behind.
  StreamResult Write(const void* data, size_t len, size_t* written, int* err) {
    std::unique_lock<std::mutex> lock(mu);
    // done is part of the condition because an ended thread takes no more blocks; a writer waiting
    // for space alone would hang.
    cv.wait(lock, [&] { return done || input_ended || queued < kMaxQueued; });
    if (error != 0) {
      if (err) *err = error;
      return SR_ERROR;
    }
    if (input_ended) {
      if (err) *err = EBADF;
      return SR_ERROR;
    }
    // After the archive's end marker the rest (padding) is not needed.
    if (!done && len > 0) {
      const char* p = static_cast<const char*>(data);
      // Copies the data, since the caller's buffer may be gone when the thread gets to it. 40000
      // bytes become blocks of 16384, 16384 and 7232. The limit is checked only before queuing, so
      // one large write may go past kMaxQueued.
      for (size_t off = 0; off < len; off += kTarBlock) {
        const size_t n = std::min(kTarBlock, len - off);
        blocks.emplace_back(p + off, p + off + n);
        queued += n;
      }
    }
    // Reports the whole length even when done has made the bytes unnecessary, so that the sender
    // of trailing padding sees no short write.
    if (written) *written = len;
    lock.unlock();
    cv.notify_all();
    return SR_SUCCESS;
  }

  // Moves the names out under the lock, so the signals can be sent on the caller's thread without
  // holding it.
  std::vector<std::string> TakeAnnounced() {
    std::lock_guard<std::mutex> lock(mu);
    std::vector<std::string> out;
    out.swap(announced);
    return out;
  }

  static la_ssize_t ReadCallback(archive*, void* client, const void** buffer) {
    auto* self = static_cast<TarUnpacker*>(client);
    std::unique_lock<std::mutex> lock(self->mu);
    // Sleeps until Write queues a block or Finish ends the input. Blocks are checked first below,
    // so input queued before the end is still delivered.
    self->cv.wait(lock, [&] { return !self->blocks.empty() || self->input_ended; });
    if (self->blocks.empty()) return 0;  // the end of the input
    self->current = std::move(self->blocks.front());
    self->blocks.pop_front();
    // current now holds the block that was taken, so its size is what leaves the queue. The notify
    // that follows wakes a Write waiting for space.
    self->queued -= self->current.size();
    lock.unlock();
    self->cv.notify_all();
    *buffer = self->current.data();
    return static_cast<la_ssize_t>(self->current.size());
  }

  // An entry name that stays inside the folder: relative, no ".."
  // component, not empty.
  static bool SafeName(const char* name) {
    if (name == nullptr || *name == '\0' || *name == '/') return false;
    const std::string n(name);
    size_t start = 0;
    // Checks one component per round. "a/../b" fails on its second component, while "a..b" passes
    // because only a whole ".." counts. "docs/", the form the packer gives folders, ends with an
    // empty component, which is allowed.
    while (start <= n.size()) {
      size_t end = n.find('/', start);
      if (end == std::string::npos) end = n.size();
      if (n.compare(start, end - start, "..") == 0 && end - start == 2) return false;
      start = end + 1;
    }
    return true;
  }

  // Body of the worker thread: reads entries from one libarchive handle and writes them through
  // another until the archive ends or the first error. result stays local and is published under
  // the lock at the end, so Write never sees an error while the thread is still working.
  void Run() {
    archive* in = archive_read_new();
    archive* disk = archive_write_disk_new();
    int result = 0;
    if (!in || !disk || archive_read_support_format_tar(in) != ARCHIVE_OK ||
        archive_write_disk_set_options(disk, ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS) !=
            ARCHIVE_OK ||
        archive_read_open(in, this, nullptr, &TarUnpacker::ReadCallback, nullptr) != ARCHIVE_OK) {
      result = EINVAL;
    }
    while (result == 0) {
      archive_entry* entry = nullptr;
      const int rc = archive_read_next_header(in, &entry);
      if (rc == ARCHIVE_EOF) break;
      if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
        result = EINVAL;
        break;
      }
      const char* name = archive_entry_pathname(entry);
      const unsigned type = archive_entry_filetype(entry);
      // Absolute names and ".." are checked here on the entry's own name
      // (the path given to the writer is absolute: the folder's), links and
      // special files are refused, links on the way by the writer.
      if (!SafeName(name) || archive_entry_hardlink(entry) != nullptr || (type != AE_IFREG && type != AE_IFDIR)) {
        result = EPERM;
        break;
      }
      {
        std::lock_guard<std::mutex> lock(mu);
        // Announced before anything is written to disk, so a name can be signalled for an entry
        // that then fails.
        announced.emplace_back(name);
      }
      // Built before the pathname is replaced, because name points into the entry and is no longer
      // valid after that.
      const std::string full = JoinPath(folder, name);
      archive_entry_set_pathname(entry, full.c_str());
      // Permissions stored in the archive are ignored, so an entry cannot bring in setuid or
      // execute bits.
      archive_entry_set_perm(entry, type == AE_IFDIR ? 0755 : 0644);
      if (archive_write_header(disk, entry) != ARCHIVE_OK) {
        result = EPERM;
        break;
      }
      if (type == AE_IFREG) {
        const void* buf = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int drc;
        // Each data block carries its own offset, which is passed on so that gaps in a sparse file
        // stay in place.
        while ((drc = archive_read_data_block(in, &buf, &size, &offset)) == ARCHIVE_OK) {
          if (archive_write_data_block(disk, buf, size, offset) != ARCHIVE_OK) {
            result = EIO;
            break;
          }
        }
        // The loop should end with ARCHIVE_EOF; anything else means damaged or cut-off input. The
        // check on result keeps an EIO from the write above from being replaced.
        if (result == 0 && drc != ARCHIVE_EOF) result = EINVAL;
      }
      if (result == 0 && archive_write_finish_entry(disk) != ARCHIVE_OK) result = EIO;
    }
    if (disk) {
      // Closing the disk writer completes work it put off, such as folder attributes, so it
      // happens before done is published.
      archive_write_close(disk);
      archive_write_free(disk);
    }
    if (in) archive_read_free(in);
    {
      std::lock_guard<std::mutex> lock(mu);
      done = true;
      error = result;
      // Nobody will take the remaining blocks; dropping them and zeroing queued frees memory and
      // releases a waiting Write.
      blocks.clear();
      queued = 0;
    }
    cv.notify_all();
  }
};

}  // namespace stream_cpp

struct TarStream::Impl {
  int flags = 0;
  bool read_mode = false;
  StreamState state = SS_CLOSED;
  int error = 0;
  // Open creates exactly one of the two, the packer for reading or the unpacker for writing; the
  // null one makes the opposite operation fail with EBADF.
  std::unique_ptr<stream_cpp::TarPacker> packer;
  std::unique_ptr<stream_cpp::TarUnpacker> unpacker;
};

TarStream::TarStream() : impl_(std::make_unique<Impl>()) {}

TarStream::~TarStream() {
  // The unpacking thread ends; no signal from a stream going away.
  impl_->packer.reset();
  impl_->unpacker.reset();
}

bool TarStream::Open(const std::string& folder, bool read, int flags) {
  // Close comes first since it can store an error of the previous archive, which the reset below
  // then clears. It also leaves the state closed, so a failure further down needs only to set the
  // error.
  Close();
  impl_->flags = flags;
  impl_->read_mode = read;
  impl_->error = 0;
  if (read) {
    auto packer = std::make_unique<stream_cpp::TarPacker>();
    if (!packer->Open(folder)) {
      impl_->error = packer->error;
      return false;
    }
    impl_->packer = std::move(packer);
  } else {
    auto unpacker = std::make_unique<stream_cpp::TarUnpacker>();
    if (!unpacker->Open(folder)) {
      impl_->error = unpacker->error;
      return false;
    }
    impl_->unpacker = std::move(unpacker);
  }
  impl_->state = SS_OPEN;
  return true;
}

int TarStream::TarFlags() const { return impl_->flags; }

StreamState TarStream::GetState() const { return impl_->state; }

int TarStream::GetError() const { return impl_->error; }

// Produces the archive on demand: steps the packer until len bytes are waiting, the archive is
// finished or a step fails. If a folder's header (512 bytes) and then a file's (512) are made for
// a read of 1000, the call returns 1000 and keeps 24 for the next.
StreamResult TarStream::Read(void* buffer, size_t len, size_t* read, int* error) {
  if (read) *read = 0;
  stream_cpp::TarPacker* p = impl_->packer.get();
  if (!p || impl_->state != SS_OPEN) {
    if (error) *error = impl_->error != 0 ? impl_->error : EBADF;
    return SR_ERROR;
  }
  bool ok = true;
  while (ok && !p->finished && p->out.size() - p->out_pos < len) ok = p->Step();
  std::vector<std::string> announced;
  // Names are taken out of the packer before signalling, so each is signalled once. They are sent
  // even when a step failed, and may come before the reader has received that entry's bytes.
  announced.swap(p->announced);
  for (const std::string& name : announced) SignalNextEntry(name);
  if (!ok) {
    impl_->error = p->error;
    if (error) *error = p->error;
    return SR_ERROR;
  }
  const size_t avail = p->out.size() - p->out_pos;
  // The end is reported only when the buffer is drained; a zero-length read returns SR_SUCCESS
  // instead.
  if (avail == 0 && len > 0) return SR_EOS;
  const size_t n = std::min(avail, len);
  std::memcpy(buffer, p->out.data() + p->out_pos, n);
  p->out_pos += n;
  if (p->out_pos == p->out.size()) {
    p->out.clear();
    p->out_pos = 0;
  } else if (p->out_pos > 4 * stream_cpp::kTarBlock) {
    // Erasing shifts all remaining bytes, so it waits until more than 64 KB have been consumed
    // instead of running on every read.
    p->out.erase(p->out.begin(), p->out.begin() + static_cast<std::ptrdiff_t>(p->out_pos));
    p->out_pos = 0;
  }
  if (read) *read = n;
  return SR_SUCCESS;
}

StreamResult TarStream::Write(const void* data, size_t len, size_t* written, int* error) {
  if (written) *written = 0;
  stream_cpp::TarUnpacker* u = impl_->unpacker.get();
  if (!u || impl_->state != SS_OPEN) {
    if (error) *error = impl_->error != 0 ? impl_->error : EBADF;
    return SR_ERROR;
  }
  int err = 0;
  const StreamResult r = u->Write(data, len, written, &err);
  // The thread only records names; they are signalled here on the caller's thread, so an entry's
  // signal may come one or more writes after its unpacking began. This precedes the error check so
  // that names started before a failure still go out.
  for (const std::string& name : u->TakeAnnounced()) SignalNextEntry(name);
  if (r != SR_SUCCESS) {
    impl_->error = err;
    if (error) *error = err;
  }
  return r;
}

void TarStream::Close() {
  if (impl_->unpacker) {
    // Joins the thread first: only then is the list of names complete and the error final. Entries
    // unpacked since the last Write are signalled from here.
    impl_->unpacker->Finish();
    for (const std::string& name : impl_->unpacker->TakeAnnounced()) SignalNextEntry(name);
    {
      std::lock_guard<std::mutex> lock(impl_->unpacker->mu);
      // Keeps an error that Write already reported. Callers check GetError after Close, since a
      // failure in the last queued blocks shows up only here.
      if (impl_->error == 0) impl_->error = impl_->unpacker->error;
    }
    impl_->unpacker.reset();
  }
  impl_->packer.reset();
  impl_->state = SS_CLOSED;
}

// ---------------------------------------------------------------------------
// Filesystem

namespace Filesystem {

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Uses lstat, so a dangling link counts as present. A failure other than ENOENT, such as a missing
// permission, also gives false: the result then means "not known to be absent".
bool IsAbsent(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool CreateFolder(const std::string& path) {
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips a leading slash. "/a/b" yields "/a" and then, when no further
    // slash is found, the full path, since substr with npos takes everything; that also ends the
    // loop.
    pos = path.find('/', pos + 1);
    const std::string part = path.substr(0, pos);
    if (part.empty() || IsFolder(part)) continue;
    // EEXIST is accepted because another process may create the folder between the check and
    // mkdir; the final IsFolder still rejects a file of that name.
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return IsFolder(path);
}

bool DeleteFile(const std::string& path) {
  struct stat st {};
  // lstat means a link is deleted itself and its target stays; folders are refused.
  if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(path.c_str()) == 0;
}

namespace {
// remove handles both files and empty folders. A nonzero result stops the walk and becomes the
// result of nftw.
int RemoveOneForStream(const char* path, const struct stat*, int, FTW*) { return remove(path); }
}  // namespace

bool DeleteFolderAndContents(const std::string& path) {
  if (!IsFolder(path)) return false;
  // Depth first, links removed as links (never followed).
  return nftw(path.c_str(), &RemoveOneForStream, 32, FTW_DEPTH | FTW_PHYS) == 0;
}

bool CopyFile(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  // Checks the opened descriptor rather than the path, so the file examined is the one that gets
  // copied.
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return false;
  }
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  std::vector<char> buf(stream_cpp::kTarBlock * 4);
  for (;;) {
    const ssize_t n = read(in, buf.data(), buf.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write may take fewer bytes than asked, so the rest is sent again from off: if 40000 of 65536
    // bytes are taken, the next call starts at 40000 with 25536 left.
    for (ssize_t off = 0; off < n && ok;) {
      const ssize_t w = write(out, buf.data() + off, static_cast<size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else off += w;
    }
    if (!ok) break;
  }
  close(in);
  // close can report a write error that was delayed until then, so its result decides success as
  // well.
  if (close(out) != 0) ok = false;
  // A failed copy leaves no partial target behind, though an earlier file of that name was already
  // truncated on opening.
  if (!ok) unlink(to.c_str());
  return ok;
}

bool CopyFolder(const std::string& from, const std::string& to) {
  struct stat st {};
  if (lstat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Remembered for the cleanup at the end: a target that already existed is merged into and kept
  // on failure, while one created here is removed with its contents.
  const bool existed = IsFolder(to);
  if (!existed && mkdir(to.c_str(), st.st_mode & 0777) != 0) return false;
  std::vector<std::string> names;
  bool ok = stream_cpp::ListFolder(from, &names);
  for (size_t i = 0; ok && i < names.size(); ++i) {
    const std::string src = stream_cpp::JoinPath(from, names[i]);
    const std::string dst = stream_cpp::JoinPath(to, names[i]);
    struct stat est {};
    if (lstat(src.c_str(), &est) != 0) {
      ok = false;
    } else if (S_ISDIR(est.st_mode)) {
      ok = CopyFolder(src, dst);
    } else if (S_ISLNK(est.st_mode)) {
      // Some file systems report a size of 0 for links, hence the extra room beyond st_size.
      std::vector<char> target(static_cast<size_t>(est.st_size) + 1 + 4096);
      const ssize_t n = readlink(src.c_str(), target.data(), target.size() - 1);
      // readlink adds no terminator, so the string is built from n; the n >= 0 test comes first so
      // that -1 is never used as a length. The link text is copied as it stands, so a relative
      // link then resolves from the new folder.
      ok = n >= 0 && symlink(std::string(target.data(), static_cast<size_t>(n)).c_str(), dst.c_str()) == 0;
    } else if (S_ISREG(est.st_mode)) {
      ok = CopyFile(src, dst);
    }
    // Devices, sockets and pipes are not copied.
  }
  if (!ok && !existed) DeleteFolderAndContents(to);
  return ok;
}

bool MoveFile(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  // EXDEV means the two paths lie on different file systems, where rename cannot work; only then
  // is the slower copy and delete used. If the copy succeeds but the delete fails, the result is
  // false and both files exist.
  if (errno != EXDEV) return false;
  if (!CopyFile(from, to)) return false;
  return unlink(from.c_str()) == 0;
}

bool MoveFolder(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  if (!IsAbsent(to)) return false;  // as rename would: no merge into a folder
  if (!CopyFolder(from, to)) return false;
  // The source is deleted only after a complete copy, so a failure at any earlier point leaves it
  // whole.
  return DeleteFolderAndContents(from);
}

bool GetFileSize(const std::string& path, size_t* size) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (size) *size = static_cast<size_t>(st.st_size);
  return true;
}

bool GetTemporaryFolder(std::string* path, bool create, const std::string* append) {
  if (!path) return false;
  const char* env = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored, as its meaning would depend on the working directory. With
  // TMPDIR "/var/tmp/" and append "x", the result is "/var/tmp/x".
  std::string folder = env != nullptr && env[0] == '/' ? env : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (append && !append->empty()) folder = stream_cpp::JoinPath(folder, *append);
  if (create && !CreateFolder(folder)) return false;
  // Without create, a missing folder makes the call fail; path is written only on success.
  if (!IsFolder(folder)) return false;
  *path = folder;
  return true;
}

}  // namespace Filesystem

}  // namespace talk_base
