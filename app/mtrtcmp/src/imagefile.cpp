// JPEG and PNG pictures of the media bridge (see imagefile.h).

#include "imagefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <jpeglib.h>
#include <png.h>

namespace mtrtcmp {

namespace {

// Turns JPEG and PNG bytes into B, G, R, A pictures and back, and puts the results on disk.
// Decoding picks the codec from the first bytes, checks the size limits before allocating pixels,
// and hands the picture over only once the whole decode has succeeded. Both libraries report
// errors by a long jump back into the raw function that called them, which frees its state and
// returns a message. Writing encodes fully in memory first, then goes through a temporary file and
// a rename. Error texts are optional for callers: a null error pointer is accepted.
bool ImgSetError(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Sides are checked before the product, so the 64-bit multiplication cannot wrap. For example,
// 3840 x 2160 is exactly 8294400 and passes, while 16384 x 507 has allowed sides but gives 8306688
// pixels and is refused.
bool ImgSizeAllowed(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= static_cast<uint64_t>(kMaxImageSide) &&
         height <= static_cast<uint64_t>(kMaxImageSide) && width * height <= kMaxImagePixels;
}

// ---------------------------------------------------------------- JPEG

struct ImgJpegError {
  // Must stay the first member: the error exit casts the library's jpeg_error_mgr pointer back to
  // the whole struct.
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return. The text is formatted before the jump,
// because the jump ends in code that destroys cinfo.
void ImgJpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ImgJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

void ImgJpegNoOutput(j_common_ptr) {}

// The error manager of one libjpeg call: errors jump back, nothing is printed.
jpeg_error_mgr* ImgJpegErrors(ImgJpegError* err) {
  jpeg_error_mgr* mgr = jpeg_std_error(&err->mgr);
  err->mgr.error_exit = ImgJpegErrorExit;
  err->mgr.output_message = ImgJpegNoOutput;
  err->message[0] = '\0';
  return mgr;
}

// The libjpeg calls between setjmp and the end: no object with a destructor
// lives here, so a longjmp out of the library leaks nothing.
bool ImgDecodeJpegRaw(const uint8_t* data, size_t size, RtcPicture** out, std::string* message) {
  jpeg_decompress_struct cinfo;
  ImgJpegError err;
  // Zeroed before the create call, so that the destroy in the error branch finds null pointers if
  // creation itself fails.
  std::memset(&cinfo, 0, sizeof(cinfo));
  cinfo.err = ImgJpegErrors(&err);
  // Volatile because it changes between setjmp and a possible longjmp; a plain local would have an
  // indeterminate value in the error branch. The PNG functions keep their pointers this way for
  // the same reason.
  RtcPicture* volatile picture = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    delete picture;
    *message = err.message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // The header alone gives the size, so an oversized picture is turned away before the
  // decompressor starts and before any pixel memory is requested.
  if (!ImgSizeAllowed(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    *message = "picture too large";
    return false;
  }
  // Has to follow jpeg_read_header, which sets the default output format, and precede
  // jpeg_start_decompress, which fixes it. This format yields four bytes a pixel with alpha 255.
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  RtcPicture* p = new RtcPicture();
  picture = p;
  p->width = static_cast<int>(cinfo.output_width);
  p->height = static_cast<int>(cinfo.output_height);
  p->stride = p->width * 4;
  p->pixels.resize(static_cast<size_t>(p->stride) * static_cast<size_t>(p->height));
  while (cinfo.output_scanline < cinfo.output_height) {
    // The library advances output_scanline as it delivers rows, so the row address is taken from
    // it anew on each pass.
    JSAMPROW row = p->pixels.data() + static_cast<size_t>(cinfo.output_scanline) * static_cast<size_t>(p->stride);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  *out = p;
  return true;
}

bool ImgEncodeJpegRaw(const RtcPicture& picture, int quality, unsigned char** buffer, unsigned long* length,
                      std::string* message) {
  jpeg_compress_struct cinfo;
  ImgJpegError err;
  std::memset(&cinfo, 0, sizeof(cinfo));
  cinfo.err = ImgJpegErrors(&err);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    *message = err.message;
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, length);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRA;
  // The defaults depend on in_color_space, so that is set first; the quality comes after because
  // the defaults install quantization tables of their own. The library brings quality into the
  // range 1 to 100.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(picture.pixels.data() +
                                        static_cast<size_t>(cinfo.next_scanline) * static_cast<size_t>(picture.stride));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// ---------------------------------------------------------------- PNG

struct ImgPngRead {
  // A read position over bytes owned by the caller. offset never passes size, which keeps the
  // subtraction in the read callback from wrapping.
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t offset = 0;
};

void ImgPngReadData(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<ImgPngRead*>(png_get_io_ptr(png));
  // With 100 bytes, offset 90 and a request for 20, the 10 left are too few and png_error leaves
  // by a jump, so the copy below is not reached.
  if (source->size - source->offset < length) png_error(png, "truncated");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

void ImgPngWriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void ImgPngFlush(png_structp) {}

// The error pointer is the message string given when the png struct was created. It belongs to the
// caller of the raw function, so the text outlives the jump; returning from here is not allowed by
// libpng.
void ImgPngErrorFn(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message ? message : "png error";
  png_longjmp(png, 1);
}

void ImgPngWarningFn(png_structp, png_const_charp) {}

bool ImgDecodePngRaw(const uint8_t* data, size_t size, RtcPicture** out, std::string* message) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, ImgPngErrorFn, ImgPngWarningFn);
  if (!png) {
    *message = "no png reader";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  RtcPicture* volatile picture = nullptr;
  png_bytep* volatile rows = nullptr;
  // Serves two cases: no info struct, and every later png_error. The message may still be empty in
  // the first, hence the fallback text.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    delete picture;
    delete[] rows;
    if (message->empty()) *message = "png error";
    return false;
  }
  ImgPngRead source{data, size, 0};
  png_set_read_fn(png, &source, ImgPngReadData);
  // Makes libpng refuse overlong sides while it reads the header; the pixel count is checked
  // separately once the size is known.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!ImgSizeAllowed(width, height)) png_error(png, "picture too large");
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  // From here to the filler, each source format is brought to 8-bit B, G, R, A: 16-bit samples are
  // cut to 8, palette and gray become color, and transparency data becomes alpha. The filler adds
  // 255 only where no alpha channel results.
  if (bitDepth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  // Lets png_read_image assemble interlaced passes; it must be requested before the update call
  // below, which settles the row layout.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Confirms that the conversions gave four bytes a pixel, such as 400 for a width of 100. A
  // longer row would be written past its place in the pixel buffer.
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_error(png, "unexpected row size");
  RtcPicture* p = new RtcPicture();
  picture = p;
  p->width = static_cast<int>(width);
  p->height = static_cast<int>(height);
  p->stride = p->width * 4;
  p->pixels.resize(static_cast<size_t>(p->stride) * static_cast<size_t>(p->height));
  // An interlaced picture is filled in several passes over all rows, so libpng needs the address
  // of each row at once.
  png_bytep* r = new png_bytep[height];
  rows = r;
  for (png_uint_32 i = 0; i < height; ++i) r[i] = p->pixels.data() + static_cast<size_t>(i) * p->stride;
  png_read_image(png, r);
  // Reads through to the end chunk, so a file cut off after its pixel data fails as well.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  delete[] r;
  *out = p;
  return true;
}

bool ImgEncodePngRaw(const RtcPicture& picture, std::vector<uint8_t>* out, std::string* message) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, ImgPngErrorFn, ImgPngWarningFn);
  if (!png) {
    *message = "no png writer";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  png_bytep* volatile rows = nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    delete[] rows;
    if (message->empty()) *message = "png error";
    return false;
  }
  png_set_write_fn(png, out, ImgPngWriteData, ImgPngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Below zlib's usual level of 6: faster, with somewhat larger files and no loss of pixels.
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  // The file stores R, G, B, A, so the library swaps the channels while writing and the source
  // picture stays unchanged.
  png_set_bgr(png);
  png_bytep* r = new png_bytep[static_cast<size_t>(picture.height)];
  rows = r;
  for (int i = 0; i < picture.height; ++i) {
    r[i] = const_cast<png_bytep>(picture.pixels.data() + static_cast<size_t>(i) * static_cast<size_t>(picture.stride));
  }
  png_write_image(png, r);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  delete[] r;
  return true;
}

// An embedded zero byte is refused because the system calls take C strings: a name of "a", zero,
// "b" would silently become "a".
bool ImgPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

// Each length test comes before the bytes it covers, so null or short input gives kUnknown without
// being read.
ImageFileType ImageFileTypeOf(const uint8_t* data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (data && size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) return ImageFileType::kJpeg;
  if (data && size >= 8 && std::memcmp(data, kPng, 8) == 0) return ImageFileType::kPng;
  return ImageFileType::kUnknown;
}

std::shared_ptr<RtcPicture> DecodeImage(const uint8_t* data, size_t size, std::string* error) {
  if (size > kMaxImageFileBytes) {
    ImgSetError(error, "image file too large");
    return nullptr;
  }
  RtcPicture* raw = nullptr;
  std::string message;
  bool ok = false;
  switch (ImageFileTypeOf(data, size)) {
    case ImageFileType::kJpeg:
      ok = ImgDecodeJpegRaw(data, size, &raw, &message);
      break;
    case ImageFileType::kPng:
      ok = ImgDecodePngRaw(data, size, &raw, &message);
      break;
    case ImageFileType::kUnknown:
      message = "neither JPEG nor PNG";
      break;
  }
  if (!ok) {
    ImgSetError(error, message);
    return nullptr;
  }
  // The raw decoders set the pointer only on success; from here the shared_ptr owns the picture.
  return std::shared_ptr<RtcPicture>(raw);
}

std::shared_ptr<RtcPicture> DecodeImageFile(const std::string& path, std::string* error) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the type
  // check that follows then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    ImgSetError(error, std::string("cannot open: ") + std::strerror(errno));
    return nullptr;
  }
  struct stat st {};
  // Asks the open descriptor rather than the path, so the file checked is the very file that is
  // read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    ImgSetError(error, "not a regular file");
    return nullptr;
  }
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > kMaxImageFileBytes) {
    ::close(fd);
    ImgSetError(error, "image file too large");
    return nullptr;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero here means the file shrank after its size was taken; the count then differs and the
    // call ends as a short read. An empty file skips the loop and is refused by DecodeImage as
    // neither type.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done != bytes.size()) {
    ImgSetError(error, "short read");
    return nullptr;
  }
  return DecodeImage(bytes.data(), bytes.size(), error);
}

bool EncodeJpeg(const RtcPicture& picture, int quality, std::vector<uint8_t>* out, std::string* error) {
  if (!PictureHolds(picture)) return ImgSetError(error, "empty picture");
  // A null buffer with length 0 tells jpeg_mem_dest to allocate with malloc and to grow the output
  // as needed.
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  std::string message;
  const bool ok = ImgEncodeJpegRaw(picture, quality, &buffer, &length, &message);
  if (ok && buffer) out->assign(buffer, buffer + length);
  std::free(buffer);
  if (!ok) return ImgSetError(error, message);
  return true;
}

bool EncodePng(const RtcPicture& picture, std::vector<uint8_t>* out, std::string* error) {
  if (!PictureHolds(picture)) return ImgSetError(error, "empty picture");
  // The write callback appends, so old content would end up in front of the signature. Unlike
  // EncodeJpeg, a failure can leave partial bytes here; use them only after true.
  out->clear();
  std::string message;
  if (!ImgEncodePngRaw(picture, out, &message)) return ImgSetError(error, message);
  return true;
}

bool WriteFileInDirectory(const std::string& directory, const std::string& name, const uint8_t* data, size_t size,
                          std::string* error) {
  if (!ImgPlainName(name)) return ImgSetError(error, "not a plain file name");
  if (directory.empty()) return ImgSetError(error, "no directory");
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return ImgSetError(error, std::string("cannot open the directory: ") + std::strerror(errno));
  std::random_device random;
  std::string temp;
  int fd = -1;
  // Only a name already taken leads to another random suffix, up to 16 tries; any other error ends
  // the loop. For "a.png" and the number 42 the name is ".a.png.0000002a.tmp".
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), ".%08x.tmp", static_cast<unsigned>(random()));
    temp = "." + name + suffix;
    fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    // The text is built before close, which could overwrite errno.
    const std::string text = std::string("cannot create: ") + std::strerror(errno);
    ::close(dir);
    return ImgSetError(error, text);
  }
  bool ok = WriteAll(fd, data, size);
  std::string text;
  if (!ok) text = std::string("cannot write: ") + std::strerror(errno);
  // Some file systems report a failed write only at close, so that counts as a failure too, unless
  // an earlier error already supplied the text.
  if (::close(fd) != 0 && ok) {
    ok = false;
    text = std::string("cannot write: ") + std::strerror(errno);
  }
  // rename replaces a link at the name itself, never its target.
  if (ok && ::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
    ok = false;
    text = std::string("cannot rename: ") + std::strerror(errno);
  }
  // After any failure past creation the temporary file is removed, and whatever stood at the final
  // name is left as it was.
  if (!ok) ::unlinkat(dir, temp.c_str(), 0);
  ::close(dir);
  if (!ok) return ImgSetError(error, text);
  return true;
}

int CreatePrivateFile(int dir, const char* name, PrivateFileOpen how) {
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  switch (how) {
    case PrivateFileOpen::kTruncate: flags |= O_TRUNC; break;
    case PrivateFileOpen::kAppend: flags |= O_APPEND; break;
    case PrivateFileOpen::kReplace:
      (void)::unlinkat(dir, name, 0);
      // If something new appears at the name after the unlink, the open fails instead of using it.
      flags |= O_EXCL;
      break;
  }
  const int fd = ::openat(dir, name, flags, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  // The mode passed to openat applies only to a newly made file and is reduced by the umask, so an
  // existing file of mode 0644, for instance, is brought to 0600 here.
  if ((st.st_mode & 0777) != 0600) (void)::fchmod(fd, 0600);
  return fd;
}

bool WriteImageFile(const std::string& directory, const std::string& name, const RtcPicture& picture,
                    ImageFileType type, std::string* error) {
  std::vector<uint8_t> bytes;
  bool ok = false;
  if (type == ImageFileType::kJpeg) {
    ok = EncodeJpeg(picture, 90, &bytes, error);
  } else if (type == ImageFileType::kPng) {
    ok = EncodePng(picture, &bytes, error);
  } else {
    return ImgSetError(error, "unknown picture type");
  }
  // A failed encode stops before any file is touched, and its error text is kept.
  return ok && WriteFileInDirectory(directory, name, bytes.data(), bytes.size(), error);
}

// The last row needs no padding: width 3, height 2 and stride 16 require 16 + 12 = 28 bytes, not
// 32. The encoders test this first because they compute row addresses from these fields without
// further checks.
bool PictureHolds(const RtcPicture& picture) {
  return picture.width > 0 && picture.height > 0 && picture.stride >= picture.width * 4 &&
         picture.pixels.size() >= static_cast<size_t>(picture.stride) * static_cast<size_t>(picture.height - 1) +
                                      static_cast<size_t>(picture.width) * 4;
}

// A write may take only part of the bytes, so the loop continues from where it stopped. Size 0
// succeeds without a write; after false, part of the data may already be in the file.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace mtrtcmp
