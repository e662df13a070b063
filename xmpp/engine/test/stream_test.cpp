// File streams, the byte counter, the tar stream (packing a folder as it is
// read, unpacking as it is written, refusing entries that leave the folder)
// and the file-system operations.

#include "xmppengine/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace talk_base {
namespace stream_test {
namespace {

namespace fs = std::filesystem;

// Replaces any earlier contents. The stream closes on return, so the text can be read back at
// once.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Path (relative to root) -> "/" for a folder, else the size and a digest
// of the contents, of a tree.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = e.path().lexically_relative(root).string();
    // is_directory and the read below follow symbolic links, so a link to a file is listed with
    // its target's contents. Tests that care about links have to check them separately.
    if (e.is_directory()) {
      out[rel] = "/";
    } else {
      const std::string data = ReadText(e.path().string());
      // The hash is meant for comparing trees within one run, not for storing.
      out[rel] = std::to_string(data.size()) + ":" + std::to_string(std::hash<std::string>()(data));
    }
  }
  return out;
}

// Bytes of a pattern of n bytes (not all one value, so offsets matter).
std::string Pattern(size_t n, int seed) {
  // With seed 1 the bytes start 1, 32, 63. As 31 is odd, the values repeat only after 256 bytes,
  // so data shifted by less than that no longer matches.
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed) & 0xff);
  return s;
}

// Records the entries a tar stream announces.
struct EntryLog : sigslot::has_slots<> {
  // Keeps names in the order announced, so a test can compare the sequence and not just the set.
  void OnEntry(const std::string& name) { names.push_back(name); }
  std::vector<std::string> names;
};

// Reads a whole stream in blocks of `block` bytes.
StreamResult ReadAll(StreamInterface* s, size_t block, std::string* out, int* error) {
  // Returns the result that ended the loop, so SR_EOS is the normal outcome and SR_ERROR a
  // failure. Bytes read before either one stay in out.
  std::vector<char> buf(block);
  for (;;) {
    size_t n = 0;
    const StreamResult r = s->Read(buf.data(), buf.size(), &n, error);
    if (r != SR_SUCCESS) return r;
    out->append(buf.data(), n);
  }
}

// Writes bytes in blocks of `block` bytes; the first result that is not a
// success.
StreamResult WriteAll(StreamInterface* s, const std::string& data, size_t block, int* error) {
  // Moves on by block and not by n, so it relies on a successful Write taking everything offered.
  // 1300 bytes in blocks of 512 go out as 512, 512 and 276. Empty data makes no call and gives
  // SR_SUCCESS; block must not be 0.
  for (size_t off = 0; off < data.size(); off += block) {
    size_t n = 0;
    const StreamResult r = s->Write(data.data() + off, std::min(block, data.size() - off), &n, error);
    if (r != SR_SUCCESS) return r;
  }
  return SR_SUCCESS;
}

// A ustar archive built by hand, as a peer may send it.
class UstarBuilder {
 public:
  UstarBuilder& Add(const std::string& name, char type, const std::string& data = "",
                    const std::string& link = "") {
    // Zero-filled, so unused fields and the rest of short ones are already padded. The name and
    // link fields hold at most 99 characters here; snprintf cuts longer ones.
    char h[512] = {};
    std::snprintf(h, 100, "%s", name.c_str());
    std::snprintf(h + 100, 8, "%07o", type == '5' ? 0755 : 0644);
    std::snprintf(h + 108, 8, "%07o", 0);
    std::snprintf(h + 116, 8, "%07o", 0);
    // Only type '0' carries data. Other types get size 0, so the next header follows directly.
    // Five bytes are written as the octal text 00000000005.
    std::snprintf(h + 124, 12, "%011o", static_cast<unsigned>(type == '0' ? data.size() : 0));
    std::snprintf(h + 136, 12, "%011o", 0);
    h[156] = type;
    std::snprintf(h + 157, 100, "%s", link.c_str());
    // Six bytes, so the terminating NUL is part of the magic; the version after it is two digits
    // without a NUL.
    std::memcpy(h + 257, "ustar", 6);
    std::memcpy(h + 263, "00", 2);
    // The checksum is defined over the header with its own field read as eight spaces. The blanks
    // must therefore be in place before the sum, and the other fields must be final by then. The
    // result is stored as six octal digits, a NUL and a space.
    std::memset(h + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    std::snprintf(h + 148, 8, "%06o", sum);
    h[155] = ' ';
    bytes_.append(h, sizeof h);
    if (type == '0') {
      bytes_ += data;
      // Pads the data to a full block: 5 bytes get 507 zeros and 600 get 424. The outer remainder
      // turns 512 into 0, so data that already fills its blocks gets no extra one.
      bytes_.append((512 - data.size() % 512) % 512, '\0');
    }
    return *this;
  }
  // Two zero blocks of 512 bytes mark the end of the archive.
  std::string Done() const { return bytes_ + std::string(1024, '\0'); }

 private:
  std::string bytes_;
};

// One file goes through three streams in turn: written, appended to, then read. Each writer is
// closed before the next stream opens, so its bytes are in the file by then.
TEST(FileStreamTest, WriteReadSizePositionAndErrors) {
  zurtest::TempDir dir("e2fs");
  const std::string path = dir.path() + "/f.bin";
  FileStream out;
  ASSERT_TRUE(out.Open(path, "wb"));
  EXPECT_EQ(out.GetState(), SS_OPEN);
  size_t n = 0;
  ASSERT_EQ(out.Write("hello", 5, &n, nullptr), SR_SUCCESS);
  EXPECT_EQ(n, 5u);
  size_t size = 0, pos = 0;
  ASSERT_TRUE(out.GetSize(&size));
  EXPECT_EQ(size, 5u);
  ASSERT_TRUE(out.GetPosition(&pos));
  EXPECT_EQ(pos, 5u);
  out.Close();
  EXPECT_EQ(out.GetState(), SS_CLOSED);

  FileStream app;
  // Append mode must keep the first 5 bytes; with the 6 added here the reader later sees a size of
  // 11.
  ASSERT_TRUE(app.Open(path, "ab"));
  ASSERT_EQ(app.Write(" world", 6, &n, nullptr), SR_SUCCESS);
  app.Close();

  FileStream in;
  ASSERT_TRUE(in.Open(path, "rb"));
  char buf[8];
  ASSERT_EQ(in.Read(buf, 3, &n, nullptr), SR_SUCCESS);
  EXPECT_EQ(std::string(buf, n), "hel");
  ASSERT_TRUE(in.GetPosition(&pos));
  EXPECT_EQ(pos, 3u);
  ASSERT_TRUE(in.GetSize(&size));
  EXPECT_EQ(size, 11u);
  std::string rest;
  int error = 0;
  // Continues from position 3, not from the start: the 8 bytes left come as two blocks of 4, then
  // the end.
  EXPECT_EQ(ReadAll(&in, 4, &rest, &error), SR_EOS);
  EXPECT_EQ(rest, "lo world");

  FileStream missing;
  error = 0;
  // The parent folder does not exist, hence ENOENT. The stream stays unopened, so the read below
  // must fail with EBADF rather than touch a null file.
  EXPECT_FALSE(missing.Open(dir.path() + "/none/x", "rb", &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(missing.Read(buf, 1, &n, &error), SR_ERROR);
  EXPECT_EQ(error, EBADF);
}

TEST(StreamCounterTest, CountsAndReportsBytesRead) {
  zurtest::TempDir dir("e2sc");
  const std::string path = dir.path() + "/f";
  WriteText(path, Pattern(40000, 1));
  auto* file = new FileStream;
  ASSERT_TRUE(file->Open(path, "rb"));
  StreamCounter counter(file);  // owns the file stream
  struct Totals : sigslot::has_slots<> {
    void On(size_t n) { seen.push_back(n); }
    std::vector<size_t> seen;
  } totals;
  counter.SignalUpdateByteCount.connect(&totals, &Totals::On);
  std::string all;
  int error = 0;
  EXPECT_EQ(ReadAll(&counter, 16384, &all, &error), SR_EOS);
  EXPECT_EQ(all.size(), 40000u);
  EXPECT_EQ(counter.GetByteCount(), 40000u);
  // The signal carries the running total, not the size of each read: the last block adds 7232
  // bytes to 32768. Reaching the end sends no further update.
  EXPECT_EQ(totals.seen, (std::vector<size_t>{16384, 32768, 40000}));
  size_t size = 0;
  EXPECT_TRUE(counter.GetSize(&size));
  EXPECT_EQ(size, 40000u);
}

// A folder with nested files, an empty file, an empty folder and the sizes
// around the block of 16384 bytes.
void MakeSampleFolder(const std::string& root) {
  // Creates root and its missing parents as well. The files hold 0, 1, 16384 and 16385 bytes, and
  // the two large ones use different seeds, so swapped contents would show up.
  fs::create_directories(root + "/sub/deeper");
  fs::create_directories(root + "/empty-folder");
  WriteText(root + "/empty.txt", "");
  WriteText(root + "/one", "x");
  WriteText(root + "/sub/block", Pattern(16384, 2));
  WriteText(root + "/sub/deeper/block-and-one", Pattern(16385, 3));
}

TEST(TarStreamTest, PackAndUnpackRoundTrip) {
  zurtest::TempDir dir("e2tar");
  const std::string src = dir.path() + "/src/photos";
  MakeSampleFolder(src);
  ::symlink("/etc/passwd", (src + "/a-link").c_str());  // not packed

  TarStream reader;
  EntryLog packed;
  reader.SignalNextEntry.connect(&packed, &EntryLog::OnEntry);
  // The second argument chooses the direction: true packs src as it is read, false unpacks into
  // the path as it is written. The flags value 7 just has to come back from TarFlags().
  ASSERT_TRUE(reader.Open(src, true, 7));
  EXPECT_EQ(reader.TarFlags(), 7);
  std::string archive;
  int error = 0;
  ASSERT_EQ(ReadAll(&reader, 16384, &archive, &error), SR_EOS) << error;
  EXPECT_EQ(archive.size() % 512, 0u);
  // Names start with the last part of the source path, folders end in a slash and come before
  // their contents, and siblings are sorted, with "empty-folder" before "empty.txt" because '-'
  // sorts before '.'.
  const std::vector<std::string> expected = {
      "photos/",           "photos/empty-folder/", "photos/empty.txt",
      "photos/one",        "photos/sub/",          "photos/sub/block",
      "photos/sub/deeper/", "photos/sub/deeper/block-and-one",
  };
  EXPECT_EQ(packed.names, expected);

  const std::string dst = dir.path() + "/dst";
  TarStream writer;
  EntryLog unpacked;
  writer.SignalNextEntry.connect(&unpacked, &EntryLog::OnEntry);
  ASSERT_TRUE(writer.Open(dst, false));
  ASSERT_EQ(WriteAll(&writer, archive, 16384, &error), SR_SUCCESS) << error;
  // The outcome is read after Close, since an archive that stops short can be recognised only when
  // no more bytes can come.
  writer.Close();
  EXPECT_EQ(writer.GetError(), 0);
  EXPECT_EQ(unpacked.names, expected);
  auto want = Tree(src);
  // Tree follows the link and lists it in the source, but the archive leaves it out.
  want.erase("a-link");
  EXPECT_EQ(Tree(dst + "/photos"), want);
}

// Reading byte by byte stops at every point inside headers, data and padding, so it shows whether
// the stream keeps its place between calls. The 1000-byte file also needs 24 bytes of padding.
TEST(TarStreamTest, ReadsOfOneByteGiveTheSameArchive) {
  zurtest::TempDir dir("e2tar1");
  const std::string src = dir.path() + "/f";
  fs::create_directories(src);
  WriteText(src + "/a", Pattern(1000, 4));
  std::string big, small;
  int error = 0;
  TarStream a, b;
  ASSERT_TRUE(a.Open(src, true));
  ASSERT_EQ(ReadAll(&a, 65536, &big, &error), SR_EOS);
  ASSERT_TRUE(b.Open(src, true));
  ASSERT_EQ(ReadAll(&b, 1, &small, &error), SR_EOS);
  EXPECT_EQ(big.size(), small.size());
  // Only the time stamps could differ, and the file was not touched.
  EXPECT_EQ(big, small);
}

TEST(TarStreamTest, UnpackAcceptsAHandBuiltArchive) {
  zurtest::TempDir dir("e2tarh");
  // The last entry has a leading "./", which must be dropped so that it lands in box/b. Its 600
  // bytes cover two blocks, the second one padded.
  const std::string archive = UstarBuilder()
                                  .Add("box/", '5')
                                  .Add("box/a.txt", '0', "alpha")
                                  .Add("./box/b", '0', Pattern(600, 5))
                                  .Done();
  TarStream writer;
  ASSERT_TRUE(writer.Open(dir.path() + "/in", false));
  int error = 0;
  // Single bytes: the unpacking waits for what it needs.
  ASSERT_EQ(WriteAll(&writer, archive, 1, &error), SR_SUCCESS);
  writer.Close();
  EXPECT_EQ(writer.GetError(), 0);
  EXPECT_EQ(ReadText(dir.path() + "/in/box/a.txt"), "alpha");
  EXPECT_EQ(ReadText(dir.path() + "/in/box/b"), Pattern(600, 5));
}

TEST(TarStreamTest, EntriesThatLeaveTheFolderAreRefused) {
  // The archive is built by a function because the outside path is known only once the case's
  // temporary folder exists.
  struct Case {
    const char* what;
    std::function<std::string(const std::string& outside)> archive;
  };
  const Case cases[] = {
      {"dot-dot", [](const std::string&) { return UstarBuilder().Add("../x", '0', "bad").Done(); }},
      {"dot-dot inside",
       [](const std::string&) { return UstarBuilder().Add("a/", '5').Add("a/../../x", '0', "bad").Done(); }},
      {"absolute", [](const std::string& outside) { return UstarBuilder().Add(outside + "/x", '0', "bad").Done(); }},
      {"symbolic link out",
       [](const std::string& outside) {
         // The second entry would be written into the outside folder if the link were created and
         // then followed.
         return UstarBuilder().Add("l", '2', "", outside).Add("l/x", '0', "bad").Done();
       }},
      {"hard link", [](const std::string& outside) { return UstarBuilder().Add("h", '1', "", outside + "/x").Done(); }},
      {"fifo", [](const std::string&) { return UstarBuilder().Add("p", '6').Done(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zurtest::TempDir dir("e2tarbad");
    const std::string outside = dir.path() + "/outside";
    fs::create_directories(outside);
    const std::string target = dir.path() + "/target";
    TarStream writer;
    ASSERT_TRUE(writer.Open(target, false));
    int error = 0;
    // The refusal may already show in a write, so r may be either result; GetError() after Close
    // must report EPERM in both cases.
    const StreamResult r = WriteAll(&writer, c.archive(outside), 512, &error);
    writer.Close();
    EXPECT_EQ(writer.GetError(), EPERM);
    if (r != SR_SUCCESS) {
      EXPECT_EQ(error, EPERM);
    }
    // No "x" anywhere: not outside, not inside either (the refused entry
    // ends the unpacking; entries before it stay).
    for (const auto& [path, what] : Tree(dir.path())) {
      EXPECT_NE(fs::path(path).filename(), "x") << path;
    }
    // Catches a file left outside under some other name, which the search for "x" would miss.
    EXPECT_TRUE(fs::is_empty(outside));
  }
}

TEST(TarStreamTest, BytesThatAreNoWholeArchiveEndWithAnError) {
  // The whole archive is 3584 bytes: a 512-byte header, 2000 bytes of data padded to 2048, and
  // 1024 zeros. The cut at 1024 leaves the header and 512 bytes of data.
  const std::string whole = UstarBuilder().Add("a", '0', Pattern(2000, 6)).Done();
  const std::string cases[] = {
      whole.substr(0, 1024),       // cut inside the data
      std::string(700, 'z'),       // no tar at all
      "",                          // nothing
  };
  for (const std::string& bytes : cases) {
    zurtest::TempDir dir("e2tarcut");
    TarStream writer;
    ASSERT_TRUE(writer.Open(dir.path(), false));
    int error = 0;
    // The result is ignored because the error may show during the writes or at Close. For the
    // empty case WriteAll makes no call at all, so Close alone has to find it.
    WriteAll(&writer, bytes, 512, &error);
    writer.Close();
    EXPECT_EQ(writer.GetError(), EINVAL) << bytes.size();
    // A write after the close is an error, not a crash.
    size_t n = 0;
    EXPECT_EQ(writer.Write("x", 1, &n, &error), SR_ERROR);
  }
}

TEST(TarStreamTest, OpenAndModeErrors) {
  zurtest::TempDir dir("e2taropen");
  TarStream s;
  EXPECT_FALSE(s.Open(dir.path() + "/missing", true));
  WriteText(dir.path() + "/file", "x");
  EXPECT_FALSE(s.Open(dir.path() + "/file", true));
  // A failed Open leaves the stream closed and usable: the same object is opened successfully
  // next.
  EXPECT_EQ(s.GetState(), SS_CLOSED);
  ASSERT_TRUE(s.Open(dir.path(), true));
  size_t n = 0;
  int error = 0;
  EXPECT_EQ(s.Write("x", 1, &n, &error), SR_ERROR);  // a reading stream
  TarStream w;
  ASSERT_TRUE(w.Open(dir.path() + "/out", false));
  char c;
  EXPECT_EQ(w.Read(&c, 1, &n, &error), SR_ERROR);  // a writing stream
}

TEST(TarStreamTest, NameTooLongForUstarIsAnError) {
  zurtest::TempDir dir("e2tarlong");
  const std::string src = dir.path() + "/f";
  // The last folder name has 120 characters, more than the 100 bytes of the ustar name field, and
  // the separate prefix field cannot help because names are split only at a slash. Both parts are
  // short enough for the file system, so the folder itself can be made.
  const std::string deep = src + "/" + std::string(150, 'd') + "/" + std::string(120, 'e');
  fs::create_directories(deep);
  TarStream s;
  // Opening succeeds; the long name is met only when the entry's header is built during reading.
  ASSERT_TRUE(s.Open(src, true));
  std::string out;
  int error = 0;
  EXPECT_EQ(ReadAll(&s, 16384, &out, &error), SR_ERROR);
  EXPECT_EQ(error, ENAMETOOLONG);
}

TEST(FilesystemTest, QueriesCreateAndDelete) {
  zurtest::TempDir dir("e2fsq");
  const std::string nested = dir.path() + "/a/b/c";
  EXPECT_TRUE(Filesystem::IsAbsent(nested));
  // Must make the missing parents a and a/b too.
  ASSERT_TRUE(Filesystem::CreateFolder(nested));
  EXPECT_TRUE(Filesystem::IsFolder(nested));
  EXPECT_FALSE(Filesystem::IsFile(nested));
  WriteText(nested + "/f", "12345");
  size_t size = 0;
  ASSERT_TRUE(Filesystem::GetFileSize(nested + "/f", &size));
  EXPECT_EQ(size, 5u);
  EXPECT_FALSE(Filesystem::GetFileSize(nested, &size));
  EXPECT_FALSE(Filesystem::DeleteFile(nested));  // a folder
  // A link inside is removed, its target kept.
  WriteText(dir.path() + "/kept", "k");
  ::symlink((dir.path() + "/kept").c_str(), (nested + "/link").c_str());
  // Has to remove the link itself without following it, or the file "kept" would be lost.
  ASSERT_TRUE(Filesystem::DeleteFolderAndContents(dir.path() + "/a"));
  EXPECT_TRUE(Filesystem::IsAbsent(dir.path() + "/a"));
  EXPECT_EQ(ReadText(dir.path() + "/kept"), "k");
  EXPECT_TRUE(Filesystem::DeleteFile(dir.path() + "/kept"));
  // Deleting a file that is already gone reports failure, not success.
  EXPECT_FALSE(Filesystem::DeleteFile(dir.path() + "/kept"));
}

TEST(FilesystemTest, MoveAcrossFoldersAndFileSystems) {
  zurtest::TempDir dir("e2fsm");
  // /dev/shm is a file system of its own on Linux, so that the moves below
  // take the copy path; the results are the same either way.
  const std::string shm = "/dev/shm/e2fsm_" + std::to_string(::getpid());
  // The process id keeps parallel runs apart. This folder lies outside the temporary one, so the
  // test removes it itself at the end.
  ASSERT_TRUE(Filesystem::CreateFolder(shm));
  for (const std::string& target_root : {dir.path() + "/other", shm}) {
    SCOPED_TRACE(target_root);
    // On the second pass this folder already exists, so CreateFolder must also succeed then.
    ASSERT_TRUE(Filesystem::CreateFolder(target_root));
    // Made anew on each pass, because a successful move takes the source away.
    WriteText(dir.path() + "/file", Pattern(70000, 7));
    ASSERT_TRUE(Filesystem::MoveFile(dir.path() + "/file", target_root + "/moved"));
    EXPECT_TRUE(Filesystem::IsAbsent(dir.path() + "/file"));
    EXPECT_EQ(ReadText(target_root + "/moved"), Pattern(70000, 7));

    const std::string folder = dir.path() + "/tree";
    MakeSampleFolder(folder);
    // Recorded before the move, since afterwards there is no source left to compare with.
    const auto before = Tree(folder);
    ASSERT_TRUE(Filesystem::MoveFolder(folder, target_root + "/tree"));
    EXPECT_TRUE(Filesystem::IsAbsent(folder));
    EXPECT_EQ(Tree(target_root + "/tree"), before);
  }
  EXPECT_FALSE(Filesystem::MoveFile(dir.path() + "/none", dir.path() + "/x"));
  EXPECT_TRUE(Filesystem::DeleteFolderAndContents(shm));
}

TEST(FilesystemTest, CopyFolderKeepsLinksAsLinks) {
  zurtest::TempDir dir("e2fsc");
  MakeSampleFolder(dir.path() + "/from");
  ::symlink("sub/block", (dir.path() + "/from/rel-link").c_str());
  ASSERT_TRUE(Filesystem::CopyFolder(dir.path() + "/from", dir.path() + "/to"));
  // Tree reads through links, so a link copied as a plain file would pass this comparison; the
  // is_symlink check below tells them apart.
  EXPECT_EQ(Tree(dir.path() + "/to"), Tree(dir.path() + "/from"));
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/to/rel-link"));
  EXPECT_FALSE(Filesystem::CopyFolder(dir.path() + "/none", dir.path() + "/to2"));
  // A failed copy must not leave an empty destination behind.
  EXPECT_TRUE(Filesystem::IsAbsent(dir.path() + "/to2"));
}

TEST(FilesystemTest, TemporaryFolderFollowsTmpdir) {
  zurtest::TempDir dir("e2tmp");
  zurtest::ScopedEnv env;
  // The trailing slash must not be doubled in the result: the expected path has a single one
  // before xfer.
  env.Set("TMPDIR", dir.path() + "/");
  std::string path;
  const std::string append = "xfer/1";
  // With true, the missing folders xfer and xfer/1 are created; with false, as below, a folder
  // that does not exist makes the call fail.
  ASSERT_TRUE(Filesystem::GetTemporaryFolder(&path, true, &append));
  EXPECT_EQ(path, dir.path() + "/xfer/1");
  EXPECT_TRUE(Filesystem::IsFolder(path));
  const std::string later = "later";
  EXPECT_FALSE(Filesystem::GetTemporaryFolder(&path, false, &later));  // not made
  env.Unset("TMPDIR");
  // Without TMPDIR the fallback is /tmp, and a null append returns the temporary folder itself,
  // with no trailing slash.
  ASSERT_TRUE(Filesystem::GetTemporaryFolder(&path, false, nullptr));
  EXPECT_EQ(path, "/tmp");
}

}  // namespace
}  // namespace stream_test
}  // namespace talk_base
