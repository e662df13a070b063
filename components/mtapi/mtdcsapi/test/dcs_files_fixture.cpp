#include "dcs_files_fixture.h"

#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "httpstack/httpstack.h"
#include "mtapi/mtapi_dcs.h"
#include "mtapitesting/api_events.h"
#include "mtdcsentity/dcs_entity.h"
#include "mtmsg/msgnames.h"

namespace dcsfilestest {

namespace {

constexpr auto kWaitLimit = std::chrono::seconds(20);
constexpr char kDrainPath[] = "/__drain";

struct DrainSignal {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
};

void OnDrained(int, int, const char*, uint32_t, uint32_t, uint32_t, void* user) {
  auto* signal = static_cast<DrainSignal*>(user);
  std::lock_guard<std::mutex> g(signal->mu);
  signal->done = true;
  signal->cv.notify_all();
}

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

}  // namespace

void DcsFilesTest::SetUp() {
  dcstest::DcsApiTest::SetUp();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(fake_.Start());
  HttpStack_SetCaFile(fake_.CaFile().c_str());
  ctrl_ = std::make_unique<MtDcsObjRef<IMtDcsCtrl>>(1, IID_IMtDcsCtrl);
  ASSERT_TRUE(*ctrl_) << "session 1 has a data-conference control object";
}

void DcsFilesTest::TearDown() {
  // No completion of this test may run after it.
  if (fake_.WebPort() != 0) DrainHttp();
  ctrl_.reset();
  dcstest::DcsApiTest::TearDown();
  HttpStack_SetCaFile(nullptr);
  fake_.Stop();
}

void DcsFilesTest::DrainHttp() {
  // Two rounds: a completion that runs while the first drain is queued may
  // queue a request of its own (the index's first element file) behind it;
  // the second drain comes after that one's completion.
  for (int round = 0; round < 2; ++round) {
    DrainSignal signal;
    HttpStack_PostRequest(HttpStack_Instance(), Web(kDrainPath).c_str(), "", kHttpStackGet, &OnDrained, &signal,
                          nullptr, 0, 0);
    std::unique_lock<std::mutex> lock(signal.mu);
    ASSERT_TRUE(signal.cv.wait_for(lock, kWaitLimit, [&] { return signal.done; })) << "the HTTP stack stays busy";
  }
}

bool DcsFilesTest::WaitEvents(uint32_t id, size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (mtapitesting::ApiEventsOf(id).size() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::vector<std::string> DcsFilesTest::ElementRequests() {
  std::vector<std::string> paths;
  for (const auto& r : fake_.WebRequests()) {
    const bool index = r.path.size() >= 8 && r.path.compare(r.path.size() - 8, 8, "/element") == 0;
    if (r.method != "GET" || r.path == kDrainPath || index) {
      continue;
    }
    paths.push_back(r.path);
  }
  return paths;
}

void DcsFilesTest::Login(const std::string& token) {
  TDCSRegInfo_Api reg{};
  std::strcpy(reg.achIp, "127.0.0.1");
  reg.dwPort = fake_.TlsPort();
  ASSERT_EQ(ZrtMt_DCSLoginSrvReq(&reg, 1), 0u);
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DCS_LoginSrv_Req));
  std::vector<mtbustest::Body> bodies = {{"mt.TMTDCSResult", "success: true"}};
  if (!token.empty()) bodies.push_back({"mt.TString", "value: \"" + token + "\""});
  Deliver(ev::Ev_MT_BLL_DCS_LoginSrv_Rsp, bodies);
  ASSERT_EQ(Ctrl()->AccountToken(), token);
  ClearEvents();
}

uint32_t DcsFilesTest::StartReplay(const std::string& tab, const std::string& path) {
  const TDCSFileInfo_Api info = FileInfo("", tab, true);
  return ZrtMt_DCSDownloadFileReq(Web(path).c_str(), &info, 1);
}

std::string DcsFilesTest::Element(int32_t sequence, const std::string& from, const std::string& oper) {
  Json::Value element(Json::objectValue);
  element["msgsequence"] = sequence;
  element["fromE164"] = from;
  element["data"] = mtdcsentity::CompressEntityData(oper);
  return Compact(element);
}

std::string DcsFilesTest::ElementFile(const std::string& tab, const std::vector<std::vector<std::string>>& pages) {
  std::string text = "{\"wbindex\":\"" + tab + "\",\"pagelist\":[";
  for (size_t p = 0; p < pages.size(); ++p) {
    if (p != 0) text += ",";
    text += "{\"elementlist\":[";
    for (size_t e = 0; e < pages[p].size(); ++e) text += (e != 0 ? "," : "") + pages[p][e];
    text += "]}";
  }
  return text + "]}";
}

std::string DcsFilesTest::Index(const std::string& tab, uint32_t filenum,
                                const std::vector<std::pair<uint32_t, std::string>>& entries) {
  Json::Value index(Json::objectValue);
  index["wbindex"] = tab;
  index["filenum"] = filenum;
  index["filelist"] = Json::Value(Json::arrayValue);
  for (const auto& [id, source] : entries) {
    Json::Value entry(Json::objectValue);
    entry["id"] = id;
    entry["source"] = source;
    index["filelist"].append(entry);
  }
  return Compact(index);
}

TDCSFileInfo_Api DcsFilesTest::FileInfo(const std::string& path, const std::string& tab, bool elementCache,
                                        int32_t size) {
  TDCSFileInfo_Api info;
  std::memset(&info, 0, sizeof info);
  std::strncpy(info.achFilenamepath, path.c_str(), sizeof info.achFilenamepath - 1);
  std::strncpy(info.achWbpicentityid, "pic-1", sizeof info.achWbpicentityid - 1);
  std::strncpy(info.achTabid, tab.c_str(), sizeof info.achTabid - 1);
  info.bElementcachefile = elementCache ? 1 : 0;
  info.dwFileSize = size;
  return info;
}

}  // namespace dcsfilestest
