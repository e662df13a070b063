// The local file of a picture as the model names it from a peer's records,
// and the picture handlers of the data-meeting model over those records:
// the reports 8070 and 8083, the download addresses 8117 and 8118, the
// upload address 8120 and a finished transfer 8122, each struct from the
// input (terminated or not), and the view's insertion.
//
// Input: byte 0 picks what runs (below), byte 1 the board, the sender and
// the result's success flag; the rest fills the struct (zero beyond).
//
// Checked: a name is one safe path component "<id>.png" for an id of 1-64
// of [0-9A-Za-z-], else 64 lower-case hex digits + ".png", the same every
// time; every file the model asks to be written or read, and every picture
// it hands to the view, is <data folder>/<such a name>; nothing but such
// names appears in the data folder; nothing is read past a field (the
// sanitizers see it).
#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datameeting_picturenames.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtc/platform/box.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/orbmodel.h"
#include "orb/safename.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "wbfuzz_fixture.h"
#include "zurtest/task_stack.h"

// Read on the whiteboard adapter's queues (dispatch pool threads).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace picturenamesfuzz {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string g_root;    // the temporary HOME
std::string g_folder;  // the model's data folder

bool PlainId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-')) return false;
  }
  return true;
}

// A picture file's name: "<plain id>.png" or 64 hex digits + ".png".
bool PictureName(std::string_view name) {
  if (!orb::IsSafeName(name) || name.size() <= 4 || name.substr(name.size() - 4) != ".png") return false;
  const std::string_view stem = name.substr(0, name.size() - 4);
  if (PlainId(stem)) return true;
  if (stem.size() != 64) return false;
  for (const char c : stem) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// <data folder>/<picture name>.
bool PicturePath(std::string_view path) {
  if (g_folder.empty() || path.size() <= g_folder.size() + 1) return false;
  if (path.substr(0, g_folder.size()) != g_folder || path[g_folder.size()] != '/') return false;
  return PictureName(path.substr(g_folder.size() + 1));
}

template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

class CheckingForwarders final : public wbfuzz::NullForwarders {
 public:
  uint32_t DCSDownloadImageReq(const TDCSImageUrl_Api* url) override {
    Check(url != nullptr && Field(url->achPicurl).empty());
    return 0;
  }
  uint32_t DCSUploadFileCmd(const char* address, const TDCSFileInfo_Api* file) override {
    Check(address != nullptr && address[0] != '\0' && file != nullptr);
    Check(PicturePath(Field(file->achFilenamepath)));
    Check(file->bElementcachefile == 0);
    return 0;
  }
  uint32_t DCSDownloadFileReq(const char* address, const TDCSFileInfo_Api* file) override {
    Check(address != nullptr && file != nullptr);
    if (file->bElementcachefile != 0) {
      // A board's element file (the board list's): always the folder's element.json.
      const std::string path = Field(file->achFilenamepath);
      Check(path.size() > 13 && path.compare(path.size() - 13, 13, "/element.json") == 0);
      return 0;
    }
    Check(address[0] != '\0');
    Check(PicturePath(Field(file->achFilenamepath)));
    Check(orb::picturenames::picturePath(g_folder, Field(file->achWbpicentityid)) == Field(file->achFilenamepath));
    Check(file->bElementcachefile == 0 && file->dwFileSize == 0);
    return 0;
  }
};

using wbfuzz::Board;
using wbfuzz::Post;
using wbfuzz::PutText;
using wbfuzz::Set;

std::shared_ptr<orb::DataMeetingModel>* g_model = nullptr;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void RemoveRoot() {
  if (!g_root.empty()) ::nftw(g_root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The struct of `size` bytes from the input: its bytes, zero beyond.
std::vector<uint8_t> Record(size_t size, const uint8_t* data, size_t n) {
  std::vector<uint8_t> bytes(size, 0);
  std::memcpy(bytes.data(), data, n < size ? n : size);
  return bytes;
}

void CheckNames(std::string_view id) {
  const std::string name = orb::picturenames::pictureFileName(id);
  Check(PictureName(name));
  if (PlainId(id)) Check(name == std::string(id) + ".png");
  Check(orb::picturenames::pictureFileName(id) == name);
  Check(orb::picturenames::picturePath("", id).empty());
  Check(orb::picturenames::picturePath("/f/", id) == "/f/" + name);
  Check(orb::picturenames::picturePath("/f", id) == "/f/" + name);
}

}  // namespace picturenamesfuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  using namespace picturenamesfuzz;  // NOLINT
  char root[] = "/tmp/wbpicturesfuzz.XXXXXX";
  Check(::mkdtemp(root) != nullptr);
  g_root = root;
  std::atexit(RemoveRoot);
  wbfuzz::SetHome(g_root);
  mtc::platform::DispatchQueue::setManual(true);
  wbfuzz::SignInToMeeting();
  orb::DataMeetingModel::Deps deps;
  deps.forwarders = std::make_shared<CheckingForwarders>();
  // Entity ids in order, so that an upload answer of the corpus can name the inserted picture.
  deps.newUuid = [] {
    static uint64_t counter = 0;
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012llX", static_cast<unsigned long long>(++counter));
    return std::string(text);
  };
  g_model = new std::shared_ptr<orb::DataMeetingModel>(orb::DataMeetingModel::create(deps));
  orb::DataMeetingModel& model = **g_model;
  model.dataOperateBlock = [](orb::OperationPtr op) {
    Check(op != nullptr);
    if (const auto* image = orb::OperationAs<orb::ImageOperateData>(op)) Check(PicturePath(image->imageName));
  };
  model.initMeetingModel();
  Board(8114, "A");
  Board(8062, "B");
  Board(8111, "A");
  (void)mtc::platform::DispatchQueue::drainAll();
  g_folder = model.downloadPath();
  Check(!g_folder.empty());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace picturenamesfuzz;  // NOLINT
  if (size < 2) return 0;
  if (g_model == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  orb::DataMeetingModel& model = **g_model;
  const uint8_t pick = data[0] % 8;
  const uint8_t flags = data[1];
  const uint8_t* body = data + 2;
  const size_t n = size - 2;

  // The names alone, from a 65- or 129-byte field (exactly that many bytes on the heap).
  {
    const size_t width = (flags & 32) ? 129 : 65;
    std::vector<char> field(width, '\0');
    std::memcpy(field.data(), body, n < width ? n : width);
    CheckNames(std::string_view(field.data(), strnlen(field.data(), width)));
  }

  TDCSOperContent_Api content;
  std::memset(&content, 0, sizeof content);
  PutText(content.achTabid, (flags & 1) ? "B" : "A");
  PutText(content.achConfe164, "0512119990001");
  PutText(content.achFrome164, (flags & 2) ? "0512110000001" : "0512110000002");
  content.dwReserved = (flags & 4) ? 1 : 0;
  TDCSResult_Api result;
  std::memset(&result, 0, sizeof result);
  result.bSuccess = (flags & 8) ? 0 : 1;
  auto info = std::make_shared<mtc::platform::UserInfo>();
  auto put = [&](const char* key, std::vector<uint8_t> bytes) {
    info->set(key, mtc::platform::Box::copy(bytes.data(), bytes.size(), ""));
  };
  switch (pick) {
    case 0:
      Set(*info, "TDCSOperContent_Api", content);
      put("TDCSWbImageOperInfo_Api", Record(sizeof(TDCSWbImageOperInfo_Api), body, n));
      Post(8070, std::move(info));
      break;
    case 1:
      Set(*info, "TDCSOperContent_Api", content);
      put("TDCSWbInsertPicOperInfo_Api", Record(sizeof(TDCSWbInsertPicOperInfo_Api), body, n));
      Post(8083, std::move(info));
      break;
    case 2:
      Set(*info, "TDCSResult_Api", result);
      put("TDCSImageUrl_Api", Record(sizeof(TDCSImageUrl_Api), body, n));
      Post(8117, std::move(info));
      break;
    case 3:
      put("TDCSImageUrl_Api", Record(sizeof(TDCSImageUrl_Api), body, n));
      Post(8118, std::move(info));
      break;
    case 4:
      Set(*info, "TDCSResult_Api", result);
      put("TDCSImageUrl_Api", Record(sizeof(TDCSImageUrl_Api), body, n));
      Post(8120, std::move(info));
      break;
    case 5:
      put("TDCSFileLoadResult_Api", Record(sizeof(TDCSFileLoadResult_Api), body, n));
      Post(8122, std::move(info));
      break;
    case 6:
      // The view's insertion (its answer may come as case 4 with the entity id).
      if (n > 0) model.insertPictureOperate(std::span<const uint8_t>(body, n < 4096 ? n : 4096), {1, 2}, 30, 20);
      break;
    default:
      // A fresh meeting now and then (the dictionaries emptied).
      if (flags == 0xFF) {
        model.clearModel();
        model.initMeetingModel();
        Board(8114, "A");
        Board(8062, "B");
        Board(8111, "A");
      }
      break;
  }
  (void)mtc::platform::DispatchQueue::drainAll();
  // Nothing but picture files in the data folder.
  if (DIR* d = ::opendir(g_folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == ".." || name == "element.json") continue;
      Check(PictureName(name));
    }
    ::closedir(d);
  }
  return 0;
}
