// The pictures' state from several threads at once, as in the program: the
// view inserts on the main thread while upload answers come on the serial
// queue's thread and download addresses on threads of their own.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "datameeting_fixture.h"

namespace dmtest {

namespace dmpictures_threads_test {

TDCSImageUrl_Api ThreadUrl(const std::string& entity, const std::string& address) {
  TDCSImageUrl_Api u;
  std::memset(&u, 0, sizeof u);
  Put(u.achConfe164, kMeetingE164);
  Put(u.achTabid, "T1");
  Put(u.achPicurl, address);
  Put(u.achWbpicentityid, entity);
  return u;
}

TDCSResult_Api ThreadOk() {
  TDCSResult_Api r;
  std::memset(&r, 0, sizeof r);
  r.bSuccess = 1;
  return r;
}

class DmPicturesThreadsTest : public DataMeetingTest {};

TEST_F(DmPicturesThreadsTest, InsertionsUploadsAndDownloadsAtOnce) {
  JoinWithBoards({Board("T1", 1)});
  const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  constexpr int kPictures = 40;
  constexpr int kDownloaders = 4;
  std::atomic<int> inserted{0};

  // Uploads: the answers for every picture inserted so far, again and again.
  std::thread uploads([&] {
    int answered = 0;
    while (answered < kPictures) {
      const int n = inserted.load();
      for (; answered < n; ++answered) {
        char id[64];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012X", answered + 1);
        PostDirect(8120, {{"TDCSResult_Api", Bytes(ThreadOk())},
                          {"TDCSImageUrl_Api", Bytes(ThreadUrl(id, "http://dcs.test/up/" + std::string(id)))}});
      }
      std::this_thread::yield();
    }
  });
  // Downloads: addresses and finished transfers of other terminals' pictures.
  std::vector<std::thread> downloaders;
  for (int t = 0; t < kDownloaders; ++t) {
    downloaders.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string id = "REMOTE-" + std::to_string(t) + "-" + std::to_string(i);
        PostDirect(8118, {{"TDCSImageUrl_Api", Bytes(ThreadUrl(id, "http://dcs.test/p/" + id))}});
        TDCSFileLoadResult_Api r;
        std::memset(&r, 0, sizeof r);
        r.bSuccess = 0;
        Put(r.achWbpicentityid, id);
        Put(r.achTabid, "T2");
        PostDirect(8122, {{"TDCSFileLoadResult_Api", Bytes(r)}});
      }
    });
  }
  for (int i = 0; i < kPictures; ++i) {
    model->insertPictureOperate(png, {1.0 * i, 2}, 10, 10);
    inserted.fetch_add(1);
  }
  for (auto& t : downloaders) t.join();
  uploads.join();
  Drain();
  EXPECT_EQ(forwarders->Count("DCSOperInsertPicCmd"), static_cast<size_t>(kPictures));
  EXPECT_EQ(forwarders->Count("DCSUploadFileCmd"), static_cast<size_t>(kPictures));
  EXPECT_EQ(forwarders->Count("DCSDownloadFileReq"), static_cast<size_t>(kDownloaders * 50));
  EXPECT_EQ(log->Drawn().size(), static_cast<size_t>(kPictures));
}

}  // namespace dmpictures_threads_test

}  // namespace dmtest
