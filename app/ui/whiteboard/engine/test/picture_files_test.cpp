// The picture checks before decoding: the format by the first bytes, the
// file's kind and size, and the decoded size caps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "wb/boardimages.h"
#include "zurtest/temp_dir.h"

namespace wbtest_picturefiles {

using wb::BoardImages;
using Format = wb::BoardImages::Format;

// Total is a minimum length, not a limit: a shorter head is padded with zero bytes and a longer
// one is kept whole. The list holds int so that characters and values above 127 can be mixed
// without narrowing errors.
std::vector<uint8_t> PictureFileBytes(std::initializer_list<int> head, size_t total = 0) {
  std::vector<uint8_t> bytes;
  for (int b : head) bytes.push_back(static_cast<uint8_t>(b));
  if (bytes.size() < total) bytes.resize(total, 0);
  return bytes;
}

// "BM", a file header to 14 bytes, then the info header's size (little endian).
std::vector<uint8_t> PictureBmpHead(uint32_t infoSize) {
  // These 14 bytes put the size field at offsets 14 to 17. The loop writes its low byte first, so
  // 40 becomes 28 00 00 00 in hex.
  std::vector<uint8_t> b = {'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(infoSize >> (8 * i)));
  // The result is 54 bytes long whatever infoSize is, so a refusal of 41 cannot come from the
  // length.
  b.resize(54, 0);
  return b;
}

// Eight signature bytes and 56 zeros: enough for checks that look at the first bytes and the file
// size, though no decoder could show it.
const std::vector<uint8_t> kPictureFilePng = PictureFileBytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 64);

struct PictureSniffCase {
  const char* name;
  std::vector<uint8_t> head;
  Format format;
};

TEST(PictureFilesTest, SniffByTheFirstBytes) {
  // Near misses sit beside the formats they resemble. "BM then text" is 18 bytes long, so its size
  // field is complete but reads "ast!", which is no known header size. The head that is too short
  // has 15 bytes, so just one of the four size bytes is there.
  const PictureSniffCase cases[] = {
      {"PNG", kPictureFilePng, Format::Png},
      {"PNG signature alone", PictureFileBytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), Format::Png},
      {"PNG cut short", PictureFileBytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}), Format::Unknown},
      {"PNG with a damaged line ending", PictureFileBytes({0x89, 'P', 'N', 'G', '\n', '\n', 0x1A, '\n'}, 32),
       Format::Unknown},
      {"JPEG", PictureFileBytes({0xFF, 0xD8, 0xFF, 0xE0}, 32), Format::Jpeg},
      {"JPEG, three bytes", PictureFileBytes({0xFF, 0xD8, 0xFF}), Format::Jpeg},
      {"JPEG without its third marker byte", PictureFileBytes({0xFF, 0xD8, 0x00}, 32), Format::Unknown},
      {"BMP, info header", PictureBmpHead(40), Format::Bmp},
      {"BMP, core header", PictureBmpHead(12), Format::Bmp},
      {"BMP, v5 header", PictureBmpHead(124), Format::Bmp},
      {"BM then text",
       PictureFileBytes({'B', 'M', 'W', ' ', 'c', 'a', 'r', 's', ' ', 'a', 'r', 'e', ' ', 'f', 'a', 's', 't', '!'}),
       Format::Unknown},
      {"BM, unknown info header size", PictureBmpHead(41), Format::Unknown},
      {"BM, too short for its info header", PictureFileBytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40}),
       Format::Unknown},
      {"GIF", PictureFileBytes({'G', 'I', 'F', '8', '9', 'a'}, 32), Format::Unknown},
      {"HTML", PictureFileBytes({'<', 'h', 't', 'm', 'l', '>'}, 32), Format::Unknown},
      {"empty", {}, Format::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BoardImages::sniff(c.head), c.format);
  }
  // Compares the characters; EXPECT_EQ on C strings would compare the pointers.
  EXPECT_STREQ(BoardImages::formatName(Format::Png), "PNG");
  EXPECT_STREQ(BoardImages::formatName(Format::Unknown), "unknown");
}

class PictureFileCheckTest : public ::testing::Test {
 protected:
  // The stream is local and closes on return, so the bytes are in the file before the caller uses
  // the path.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // A sparse file of that size beginning with the PNG signature.
  std::string sized(const std::string& name, off_t size) {
    // The signature must be written first, because opening the stream empties the file. truncate
    // then extends it with zeros, without 32 MiB of data being written.
    const std::string path = write(name, kPictureFilePng);
    EXPECT_EQ(::truncate(path.c_str(), size), 0);
    return path;
  }

  zurtest::TempDir dir_{"wbpictures"};
};

TEST_F(PictureFileCheckTest, AcceptsAKnownFormatUpTo32MiB) {
  const std::string png = write("a.png", kPictureFilePng);
  const auto check = BoardImages::CheckPictureFile(png);
  EXPECT_TRUE(check.ok) << check.refusal;
  EXPECT_EQ(check.format, Format::Png);
  EXPECT_EQ(check.size, kPictureFilePng.size());
  EXPECT_EQ(check.refusal, "");

  // The buffer is reused for three reads. The sizes 64, 100 and kMaxFileBytes show that a read
  // replaces the old contents and does not append.
  std::vector<uint8_t> bytes;
  const auto read = BoardImages::ReadPictureFile(png, bytes);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(bytes, kPictureFilePng);

  // A JPEG under another ending: the bytes decide.
  const std::string jpeg = write("b.png", PictureFileBytes({0xFF, 0xD8, 0xFF, 0xDB}, 100));
  EXPECT_EQ(BoardImages::ReadPictureFile(jpeg, bytes).format, Format::Jpeg);
  EXPECT_EQ(bytes.size(), 100u);

  // The limit itself is accepted; the refusal test takes one byte more, so the two pin the
  // boundary.
  const std::string limit = sized("limit.png", static_cast<off_t>(BoardImages::kMaxFileBytes));
  EXPECT_TRUE(BoardImages::CheckPictureFile(limit).ok);
  EXPECT_TRUE(BoardImages::ReadPictureFile(limit, bytes).ok);
  EXPECT_EQ(bytes.size(), BoardImages::kMaxFileBytes);
}

TEST_F(PictureFileCheckTest, RefusesWhatIsNotShown) {
  const std::string over = sized("over.png", static_cast<off_t>(BoardImages::kMaxFileBytes + 1));
  const std::string text = write("text.png", PictureFileBytes({'h', 'e', 'l', 'l', 'o'}));
  const std::string empty = write("empty.png", {});
  // A good picture, so the link to it can be refused only for being a link.
  const std::string target = write("target.png", kPictureFilePng);
  const std::string link = dir_.path() + "/link.png";
  // Fatal on failure, because without the link its row would meet a different refusal.
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const std::string fifo = dir_.path() + "/fifo.png";
  // A blocking open of a FIFO for reading waits for a writer, and none comes here, so the check
  // has to find out the file's kind without waiting.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir_.path() + "/folder.png";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);

  struct Refusal {
    const char* name;
    std::string path;
    const char* why;
  };
  // The last name continues past a NUL. Taken as a C string it would end at the NUL and name the
  // good target picture, so the check has to look at the string's full length.
  const Refusal cases[] = {
      {"over 32 MiB", over, "larger than 32 MiB"},
      {"not a picture", text, "not PNG, JPEG or BMP"},
      {"empty", empty, "not PNG, JPEG or BMP"},
      {"a symbolic link to a picture", link, "a symbolic link"},
      {"a FIFO (does not hang)", fifo, "not a regular file"},
      {"a folder", folder, "not a regular file"},
      {"missing", dir_.path() + "/missing.png", "cannot open: No such file or directory"},
      {"no name", "", "no file name"},
      {"a NUL in the name", std::string(target.c_str(), target.size()) + std::string(1, '\0') + "x", "no file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto check = BoardImages::CheckPictureFile(c.path);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.refusal, c.why);
    // Filled beforehand, so that finding it empty proves the refused read cleared it.
    std::vector<uint8_t> bytes{1, 2, 3};
    const auto read = BoardImages::ReadPictureFile(c.path, bytes);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.refusal, c.why);
    EXPECT_TRUE(bytes.empty());
  }
}

TEST(PictureFilesTest, DecodedSizeCaps) {
  struct SizeCase {
    int64_t w, h;
    bool allowed;
  };
  // At four bytes a pixel, 8192 x 4096 is 134217728 bytes, the cap itself, and one more row goes
  // over. 8193 x 1 is small but has too long a side, while 8192 x 8192 has allowed sides and too
  // many bytes. The product of the INT64_MAX pair does not fit in int64_t, so the sides must be
  // limited before they are multiplied.
  const SizeCase cases[] = {
      {1, 1, true},        {300, 200, true}, {8192, 4096, true},  // 128 MiB exactly
      {8192, 4097, false}, {8193, 1, false}, {1, 8193, false},   {8192, 8192, false},
      {0, 10, false},      {10, 0, false},   {-1, 10, false},    {INT64_MAX, INT64_MAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    EXPECT_EQ(BoardImages::DecodedSizeAllowed(c.w, c.h), c.allowed);
  }
}

}  // namespace wbtest_picturefiles
