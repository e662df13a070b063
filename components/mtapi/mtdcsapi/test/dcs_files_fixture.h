#pragma once
// Test support of the whiteboard files: the package's fixture with the fake
// data-conference server's web server (HTTPS with the test CA) beside it,
// the second HTTP stack trusting that CA, session 1's control object, and
// the makers of element-cache indexes and element files (operations packed
// with the entity encoder).
//
//   class MyTest : public dcsfilestest::DcsFilesTest {};
//   TEST_F(MyTest, Replay) {
//     ASSERT_TRUE(fake_.PutWebFile("/dcs/c/tab-1/f1", ElementFile("tab-1", {{Element(7, Line())}})));
//     ASSERT_TRUE(fake_.PutWebFile("/dcs/c/tab-1/element", Index("tab-1", 1, {{1, "/dcs/c/tab-1/f1"}})));
//     StartReplay("tab-1", "/dcs/c/tab-1/element");
//     ASSERT_TRUE(WaitEvents(8124, 1));
//   }

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dcs_fixture.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtdcs_objref.h"
#include "mtdcsctrl.h"
#include "mtdcstest/fake_dcs.h"

namespace dcsfilestest {

inline constexpr uint32_t kEvUpload = 8121;
inline constexpr uint32_t kEvDownload = 8122;
inline constexpr uint32_t kEvBegin = 8123;
inline constexpr uint32_t kEvEnd = 8124;
inline constexpr char kConf[] = "5550001";

class DcsFilesTest : public dcstest::DcsApiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  IMtDcsCtrl* Ctrl() { return ctrl_->get(); }
  // The fake web server's URL of a path.
  std::string Web(const std::string& path) const { return fake_.WebBaseUrl() + path; }
  // Returns once the HTTP stack's task finished every request posted before
  // (and so their completions ran), and the requests those completions
  // queued: requests of the fake queued behind them have come back.
  void DrainHttp();
  // Waits (bounded in real time) until `count` events `id` came; false when not.
  bool WaitEvents(uint32_t id, size_t count);
  // The paths of the element files the fake served (GETs other than the
  // drain and the indexes), in order.
  std::vector<std::string> ElementRequests();
  // The login as the desktop sends it (host 127.0.0.1) and its answer with
  // the token (none when empty).
  void Login(const std::string& token);
  // Downloads the board's element-cache index at `path` (element-cache flag
  // on, tab id `tab`) as the desktop does.
  uint32_t StartReplay(const std::string& tab, const std::string& path);

  // One element of an element file; `oper` the operation's JSON text.
  static std::string Element(int32_t sequence, const std::string& from, const std::string& oper);
  // An element file: "wbindex" and the pages' elements.
  static std::string ElementFile(const std::string& tab, const std::vector<std::vector<std::string>>& pages);
  // An index: "wbindex", "filenum" and the (id, source) entries.
  static std::string Index(const std::string& tab, uint32_t filenum,
                           const std::vector<std::pair<uint32_t, std::string>>& entries);
  static TDCSFileInfo_Api FileInfo(const std::string& path, const std::string& tab, bool elementCache,
                                   int32_t size = 0);

  mtdcstest::FakeDcs fake_;

 private:
  std::unique_ptr<MtDcsObjRef<IMtDcsCtrl>> ctrl_;
};

}  // namespace dcsfilestest
