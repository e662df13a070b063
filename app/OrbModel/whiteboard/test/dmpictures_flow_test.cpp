// Pictures: the local insertion (shown at once, written under its entity id,
// announced, uploaded), other terminals' pictures (drawn at once when the
// file is there, else downloaded and shown on arrival, for every board), and
// the names: a file is only ever <data folder>/<entity id>.png (or the id's
// SHA-256), whatever name or address a peer sends.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "datameeting_fixture.h"
#include "mtlogtest/debug_log_capture.h"

namespace dmtest {

namespace dmpictures_flow_test {

// Feeds reports, address answers and transfer results to the model and checks where their effect
// shows: operations in the log, requests at the forwarders, files in the data folder. Fed events
// are checked after Drain, a local insertion straight after its call. A missing remote picture
// passes from its report to DCSDownloadImageReq, the 8117 answer, DCSDownloadFileReq and the
// transfer result, which gives kWbPictureDownloaded. The entity id ties these steps together.
// These bytes are only a PNG signature and the start of an IHDR chunk, enough because they are
// compared and never decoded here.
const std::vector<uint8_t> kPng{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};

// strnlen stops at the field's width, so a field filled to its last byte without a terminating NUL
// is still read within its bounds.
std::string Text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
template <size_t N>
std::string Text(const char (&field)[N]) {
  return Text(field, N);
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link whose target is missing counts as existing;
  // stat would report it as absent.
  return ::lstat(path.c_str(), &st) == 0;
}

// Replaces what the file held before. A failed open or write is not reported here and shows only
// in the checks that follow.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators take the bytes unformatted, so the CR and LF inside kPng are not
  // skipped as whitespace. A file that cannot be opened reads as an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder (no "." or "..").
std::vector<std::string> Names(const std::string& folder);

TDCSWbImageOperInfo_Api ImageInfo(const std::string& tab, const std::string& entity, const std::string& fileName,
                                  uint32_t page = 0) {
  TDCSWbImageOperInfo_Api i;
  // Fields not set below read as zero or as empty strings, so a test never depends on what the
  // stack held. The other builders do the same.
  std::memset(&i, 0, sizeof i);
  Put(i.achTabid, tab);
  i.dwSubpageid = page;
  Put(i.tImage.tEntity.achEntityid, entity);
  i.tImage.tBoardpt = Px(40, 60);
  i.tImage.dwWidth = 300;
  i.tImage.dwHeight = 200;
  i.tImage.emNetworkstate = 2;
  Put(i.tImage.achFilename, fileName);
  return i;
}

// Point and size, (15, 25) and 301 by 199, differ from those of ImageInfo, (40, 60) and 300 by
// 200, so a drawn picture shows which kind of report it came from.
TDCSWbInsertPicOperInfo_Api InsertInfo(const std::string& tab, const std::string& entity, const std::string& picName,
                                       uint32_t page = 0) {
  TDCSWbInsertPicOperInfo_Api i;
  std::memset(&i, 0, sizeof i);
  Put(i.achTabid, tab);
  i.dwSubpageid = page;
  Put(i.achImgid, entity);
  i.dwImgwidth = 301;
  i.dwImgheight = 199;
  i.tPoint = Px(15, 25);
  Put(i.achPicname, picName);
  // Written row by row, with the shift at the end of the first two rows. The drawn operation holds
  // the same transform as Affine{1, 0, 0, 1, 10, 20}, where the shift comes last.
  PutMatrix(i.achMatrixvalue, 1, 0, 10, 0, 1, 20);
  return i;
}

TDCSImageUrl_Api Url(const std::string& tab, const std::string& entity, const std::string& address) {
  TDCSImageUrl_Api u;
  std::memset(&u, 0, sizeof u);
  Put(u.achConfe164, kMeetingE164);
  Put(u.achTabid, tab);
  Put(u.achPicurl, address);
  Put(u.achWbpicentityid, entity);
  return u;
}

// The code matters for a failed result: Result(false, 25611) is expected in the log as "fail
// 25611".
TDCSResult_Api Result(bool ok, uint32_t code = 0) {
  TDCSResult_Api r;
  std::memset(&r, 0, sizeof r);
  r.bSuccess = ok ? 1 : 0;
  r.dwErrorcode = code;
  Put(r.achConfe164, kMeetingE164);
  return r;
}

class DmPicturesFlowTest : public DataMeetingTest {
 protected:
  // T1 is the current board, the one local insertions go to; T2 is there to show what happens to a
  // board that is not current.
  void JoinT1() { JoinWithBoards({Board("T1", 1), Board("T2", 2)}); }
  std::unique_ptr<mtlogtest::DebugLogCapture> Capture(const char* name) {
    // The drain callback holds this, so the capture must not outlive the test object. Tests keep
    // it in a local variable and call Stop before they read its text.
    return std::make_unique<mtlogtest::DebugLogCapture>(
        ::testing::TempDir() + name, std::initializer_list<mtlogtest::LogModule>{{"MDL_MTAPI_BS", "mtapi"}},
        [this] { Drain(); });
  }
  // Event number, content kind and struct belong together: 8070 and 5 go with the image struct,
  // 8083 and 18 with the insertion struct.
  void FeedImage(const Header& h, const TDCSWbImageOperInfo_Api& i) { FeedEvent(8070, Content(h, 5), i); }
  void FeedInsert(const Header& h, const TDCSWbInsertPicOperInfo_Api& i) { FeedEvent(8083, Content(h, 18), i); }
  // 8117 answered, then 8122 for the path the model asked for.
  std::string AnswerDownload(const std::string& tab, const std::string& entity, const std::string& address) {
    // Clearing first makes sure that the request found below belongs to this answer. Requests
    // recorded earlier are lost, so a test has to check those before it calls this.
    forwarders->Clear();
    FeedEvent(8117, Result(true), Url(tab, entity, address));
    Drain();
    const auto file = forwarders->LastAs<TDCSFileInfo_Api>("DCSDownloadFileReq", 1);
    // Empty when the answer led to no file request. Callers that cut the folder off with substr
    // need a real path, since substr throws when its start lies past the end.
    return file ? Text(file->achFilenamepath) : std::string();
  }
  // Keeps the order of drawing, so index 1 is the second picture drawn since the log was last
  // cleared.
  std::vector<orb::OperationPtr> DrawnCode(int32_t code) const {
    std::vector<orb::OperationPtr> out;
    for (const auto& op : log->Drawn()) {
      if (op->operateType == code) out.push_back(op);
    }
    return out;
  }
};

// A folder that cannot be opened gives the same empty list as an empty one. The names are sorted
// because readdir promises no order.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") out.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// ---- the local insertion

TEST_F(DmPicturesFlowTest, InsertionIsShownAtOnceWrittenAnnouncedAndAsksForUpload) {
  JoinT1();
  // Fractions are used to show where they are cut: the size 300.9 by 200.5 becomes 300 by 200
  // everywhere, while the point stays (10.7, 20.2) in the drawn operation and goes out as (10,
  // 20). There is no Drain before the checks, because the insertion must take effect within the
  // call.
  model->insertPictureOperate(kPng, {10.7, 20.2}, 300.9, 200.5);
  // Shown before any reply of the conference.
  const auto drawn = log->Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  const auto* image = orb::OperationAs<orb::ImageOperateData>(drawn[0]);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->operateType, orb::kWbPicture);
  EXPECT_EQ(image->tabId, "T1");
  EXPECT_EQ(image->meetingE164, kMeetingE164);
  EXPECT_TRUE(image->isSelfOperated);
  EXPECT_TRUE(image->isInsert);
  EXPECT_EQ(image->beginPoint, (orb::BoardPoint{10.7, 20.2}));
  EXPECT_EQ(image->width, 300u);
  EXPECT_EQ(image->height, 200u);
  const std::string entity = image->entityId;
  // The model makes the id itself, in the 36 characters of a UUID's text form, so the test reads
  // it from the drawn operation and follows it through the file name and each request.
  ASSERT_EQ(entity.size(), 36u);
  EXPECT_EQ(image->imageName, DataFolder() + "/" + entity + ".png");
  EXPECT_EQ(ReadFile(image->imageName), kPng);
  EXPECT_TRUE(model->getCurrentPageOperationArrayByTabId("T1")->empty());  // not filed

  const auto r = forwarders->Last("DCSOperInsertPicCmd");
  ASSERT_TRUE(r);
  const auto header = r->as<TDCSOperReq_Api>(0);
  const auto info = r->as<TDCSWbInsertPicOperInfo_Api>(1);
  ASSERT_TRUE(header && info);
  EXPECT_EQ(Text(header->achTabid), "T1");
  EXPECT_EQ(Text(info->achTabid), "T1");
  EXPECT_EQ(info->dwSubpageid, 0u);
  EXPECT_EQ(Text(info->achImgid), entity);
  EXPECT_EQ(Text(info->achPicname), entity + ".png");
  EXPECT_EQ(info->tPoint.iPosx, 10);
  EXPECT_EQ(info->tPoint.iPosy, 20);
  EXPECT_EQ(info->dwImgwidth, 300u);
  EXPECT_EQ(info->dwImgheight, 200u);
  // The nine values of a 3 by 3 identity matrix, row by row; the tenth field stays empty.
  const char* identity[10] = {"1", "0", "0", "0", "1", "0", "0", "0", "1", ""};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(Text(info->achMatrixvalue[i]), identity[i]) << i;

  const auto url = forwarders->LastAs<TDCSImageUrl_Api>("DCSUploadImageReq");
  ASSERT_TRUE(url);
  EXPECT_EQ(Text(url->achConfe164), kMeetingE164);
  EXPECT_EQ(Text(url->achTabid), "T1");
  EXPECT_EQ(url->dwPageid, 0u);
  // The request carries no address: it asks for one, and the 8120 answer brings it.
  EXPECT_EQ(Text(url->achPicurl), "");
  EXPECT_EQ(Text(url->achWbpicentityid), entity);
  // The announcement goes before the upload request.
  const auto all = forwarders->Requests();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "DCSOperInsertPicCmd");
  EXPECT_EQ(all[1].name, "DCSUploadImageReq");

  // The upload address: the file goes up with its size.
  forwarders->Clear();
  // The answer names the entity but no local file. The model has to find the path from what it
  // kept at the insertion, which is why an id not inserted here cannot be uploaded.
  FeedEvent(8120, Result(true), Url("T1", entity, "http://dcs.test/upload/T1/" + entity));
  Drain();
  const auto up = forwarders->Last("DCSUploadFileCmd");
  ASSERT_TRUE(up);
  EXPECT_EQ(up->text(0), "http://dcs.test/upload/T1/" + entity);
  const auto file = up->as<TDCSFileInfo_Api>(1);
  ASSERT_TRUE(file);
  EXPECT_EQ(Text(file->achFilenamepath), image->imageName);
  EXPECT_EQ(Text(file->achWbpicentityid), entity);
  EXPECT_EQ(Text(file->achTabid), "T1");
  EXPECT_EQ(file->bElementcachefile, 0);
  EXPECT_EQ(static_cast<uint32_t>(file->dwFileSize), kPng.size());
}

TEST_F(DmPicturesFlowTest, InsertionWithoutABoardOrAFileWritesAndSendsNothing) {
  model->initMeetingModel();
  FeedAllBoards({Board("T1", 1)});
  Drain();
  // Drops whatever the binding and the board list asked for, so that the empty check below speaks
  // of the insertion alone.
  forwarders->Clear();
  model->insertPictureOperate(kPng, {1, 1}, 10, 10);  // no current board
  EXPECT_TRUE(forwarders->Requests().empty());
  EXPECT_TRUE(log->Drawn().empty());
  EXPECT_TRUE(Names(DataFolder()).empty());
}

TEST_F(DmPicturesFlowTest, AFailedPictureWriteSendsNothing) {
  JoinT1();
  auto capture = Capture("dmpictures_write.txt");
  // Whatever entity id comes next, a folder stands where its file would go.
  for (int i = 1; i <= 40; ++i) {
    char name[64];
    // The number is written as twelve uppercase hex digits, so i = 10 ends in 00000000000A and i =
    // 40 in 000000000028. A folder under the picture's name makes opening it for writing fail.
    std::snprintf(name, sizeof name, "00000000-0000-4000-8000-%012X.png", i);
    ASSERT_EQ(::mkdir((DataFolder() + "/" + name).c_str(), 0700), 0);
  }
  model->insertPictureOperate(kPng, {1, 1}, 10, 10);
  EXPECT_TRUE(forwarders->Requests().empty());
  EXPECT_TRUE(log->Drawn().empty());
  model->insertPictureOperate({}, {1, 1}, 10, 10);  // no bytes at all
  EXPECT_TRUE(forwarders->Requests().empty());
  capture->Stop();
  EXPECT_NE(capture->Text().find("nothing sent"), std::string::npos);
  EXPECT_EQ(capture->Errors(), "");
}

TEST_F(DmPicturesFlowTest, UploadAnswersThatCannotGoOnSendNothing) {
  JoinT1();
  auto capture = Capture("dmpictures_upload.txt");
  model->insertPictureOperate(kPng, {1, 1}, 10, 10);
  // Read before the model is cleared and used again afterwards; at(0) throws if the insertion was
  // not drawn.
  const std::string entity = orb::OperationAs<orb::ImageOperateData>(log->Drawn().at(0))->entityId;
  forwarders->Clear();
  FeedEvent(8120, Result(false, 25611), Url("T1", entity, "http://dcs.test/up"));  // failed
  FeedEvent(8120, Result(true), Url("T1", "NOT-MINE", "http://dcs.test/up"));      // not inserted here
  FeedEvent(8120, Result(true), Url("T1", entity, ""));                            // no address
  Drain();
  EXPECT_EQ(forwarders->Count("DCSUploadFileCmd"), 0u);
  // After clearModel the dictionary is empty.
  model->clearModel();
  // A successful answer with an address, the form that starts an upload in the insertion test.
  // Here the entity is no longer known, so it must lead to nothing.
  FeedEvent(8120, Result(true), Url("T1", entity, "http://dcs.test/up"));
  Drain();
  EXPECT_EQ(forwarders->Count("DCSUploadFileCmd"), 0u);
  // The upload's end is only logged.
  FeedFileLoad(true, false, "T1", "", entity);
  TDCSFileLoadResult_Api up;
  // All zero means bSuccess is 0, so the same struct serves first as the failed result and, with
  // that one field set, as the successful one.
  std::memset(&up, 0, sizeof up);
  FeedEvent(8121, up);
  up.bSuccess = 1;
  FeedEvent(8121, up);
  Drain();
  capture->Stop();
  EXPECT_NE(capture->Text().find("dcsUploadImageResponse:fail 25611"), std::string::npos);
  EXPECT_NE(capture->Text().find("dcsUploadImageResponse:success"), std::string::npos);
  EXPECT_NE(capture->Text().find("dcsUploadFileNotif:fail"), std::string::npos);
  EXPECT_NE(capture->Text().find("dcsUploadFileNotif:success"), std::string::npos);
  EXPECT_EQ(capture->Errors(), "");
}

// ---- other terminals' pictures

TEST_F(DmPicturesFlowTest, ARemotePictureWhoseFileIsThereIsDrawnAtOnce) {
  JoinT1();
  const std::string entity = "PIC-1";
  // The file must be in place before the report is handled, since its presence then decides
  // between drawing and asking for a download.
  WriteFile(DataFolder() + "/PIC-1.png", kPng);
  // The peer's name whatever.png differs from the entity id on purpose: the path checked below
  // comes from the id alone.
  FeedImage(Header{"T1", 0, 10, false}, ImageInfo("T1", entity, "whatever.png"));
  Drain();
  EXPECT_EQ(forwarders->Count("DCSDownloadImageReq"), 0u);
  const auto drawn = DrawnCode(orb::kWbPicture);
  ASSERT_EQ(drawn.size(), 1u);
  const auto* image = orb::OperationAs<orb::ImageOperateData>(drawn[0]);
  EXPECT_EQ(image->imageName, DataFolder() + "/PIC-1.png");
  EXPECT_EQ(image->beginPoint, (orb::BoardPoint{40, 60}));
  EXPECT_EQ(image->width, 300u);
  EXPECT_EQ(image->height, 200u);
  EXPECT_EQ(image->imageState, 2);
  EXPECT_EQ(image->entityId, entity);

  // An insertion report of another terminal with its file there: drawn, no download.
  WriteFile(DataFolder() + "/PIC-2.png", kPng);
  FeedInsert(Header{"T1", 0, 11, false}, InsertInfo("T1", "PIC-2", "x.png"));
  Drain();
  EXPECT_EQ(forwarders->Count("DCSDownloadImageReq"), 0u);
  // The log was not cleared, so the two are PIC-1 from the image report and PIC-2 from the
  // insertion report.
  ASSERT_EQ(DrawnCode(orb::kWbPicture).size(), 2u);
  const auto* inserted = orb::OperationAs<orb::ImageOperateData>(DrawnCode(orb::kWbPicture)[1]);
  EXPECT_EQ(inserted->imageName, DataFolder() + "/PIC-2.png");
  EXPECT_EQ(inserted->beginPoint, (orb::BoardPoint{15, 25}));
  EXPECT_EQ(inserted->width, 301u);
  EXPECT_EQ(inserted->height, 199u);
  EXPECT_EQ(inserted->insertPictureTransform, (orb::Affine{1, 0, 0, 1, 10, 20}));
}

TEST_F(DmPicturesFlowTest, ARemotePictureWithoutItsFileIsShownOnlyWhenItArrives) {
  JoinT1();
  FeedImage(Header{"T1", 0, 10, false}, ImageInfo("T1", "PIC-1", "pic.png", 0));
  Drain();
  EXPECT_TRUE(DrawnCode(orb::kWbPicture).empty());
  const auto page = model->getCurrentPageOperationArrayByTabId("T1");
  ASSERT_TRUE(page);
  // The operation is filed in its page although nothing was drawn: only the drawing waits for the
  // file.
  EXPECT_EQ(Codes(*page), (std::vector<int32_t>{orb::kWbPicture}));
  const auto ask = forwarders->LastAs<TDCSImageUrl_Api>("DCSDownloadImageReq");
  ASSERT_TRUE(ask);
  EXPECT_EQ(Text(ask->achConfe164), kMeetingE164);
  EXPECT_EQ(Text(ask->achTabid), "T1");
  EXPECT_EQ(ask->dwPageid, 0u);
  EXPECT_EQ(Text(ask->achPicurl), "");
  EXPECT_EQ(Text(ask->achWbpicentityid), "PIC-1");

  const std::string path = AnswerDownload("T1", "PIC-1", "http://dcs.test/pictures/T1/pic.png");
  EXPECT_EQ(path, DataFolder() + "/PIC-1.png");
  const auto req = forwarders->Last("DCSDownloadFileReq");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->text(0), "http://dcs.test/pictures/T1/pic.png");
  const auto file = req->as<TDCSFileInfo_Api>(1);
  EXPECT_EQ(Text(file->achWbpicentityid), "PIC-1");
  EXPECT_EQ(Text(file->achTabid), "T1");
  EXPECT_EQ(file->bElementcachefile, 0);
  // A download leaves the size at 0, whereas an upload gives the real size of the file.
  EXPECT_EQ(file->dwFileSize, 0);

  // The transfer wrote the file; the view is told with code 18.
  WriteFile(path, kPng);
  // Sent after the file is written, as a real transfer would: the model accepts the result only if
  // a regular file is at that path.
  FeedFileLoad(true, false, "T1", path, "PIC-1");
  Drain();
  const auto arrived = DrawnCode(orb::kWbPictureDownloaded);
  ASSERT_EQ(arrived.size(), 1u);
  const auto* image = orb::OperationAs<orb::ImageOperateData>(arrived[0]);
  EXPECT_EQ(image->entityId, "PIC-1");
  EXPECT_EQ(image->tabId, "T1");
  EXPECT_EQ(image->imageName, path);
}

TEST_F(DmPicturesFlowTest, AnInsertionOfAnotherTerminalIsDrawnAndItsFileAskedFor) {
  JoinT1();
  // An insertion report is drawn even without its file, unlike the image report in the test
  // before, which is held until the picture arrives. Both ask for the download.
  FeedInsert(Header{"T1", 0, 10, false}, InsertInfo("T1", "PIC-7", "seven.png", 0));
  Drain();
  EXPECT_EQ(DrawnCode(orb::kWbPicture).size(), 1u);  // drawn while the file is still missing
  const auto ask = forwarders->LastAs<TDCSImageUrl_Api>("DCSDownloadImageReq");
  ASSERT_TRUE(ask);
  EXPECT_EQ(Text(ask->achWbpicentityid), "PIC-7");
  // A transform that is not finite or has no inverse drops the report.
  forwarders->Clear();
  log->Clear();
  // The value nan breaks the finite check. With 0 the first and fifth entries are both cleared, so
  // the determinant is 0 * 0 - 0 * 0 = 0 and the matrix has no inverse.
  for (const char* bad : {"nan", "0"}) {
    TDCSWbInsertPicOperInfo_Api i = InsertInfo("T1", "PIC-8", "eight.png");
    std::strcpy(i.achMatrixvalue[0], bad);
    if (std::string(bad) == "0") std::strcpy(i.achMatrixvalue[4], "0");
    FeedInsert(Header{"T1", 0, 11, false}, i);
  }
  Drain();
  EXPECT_TRUE(log->Drawn().empty());
  EXPECT_EQ(forwarders->Count("DCSDownloadImageReq"), 0u);
  // The one entry is PIC-7: a dropped report is not filed in the page either.
  EXPECT_EQ(model->getCurrentPageOperationArrayByTabId("T1")->size(), 1u);
}

TEST_F(DmPicturesFlowTest, ArrivedPicturesGoForEveryBoardButNotDuringAnElementReplay) {
  JoinT1();
  // A picture of the other board T2.
  FeedImage(Header{"T2", 0, 10, false}, ImageInfo("T2", "PIC-T2", "p.png"));
  Drain();
  const std::string path = AnswerDownload("T2", "PIC-T2", "http://dcs.test/p/PIC-T2");
  ASSERT_FALSE(path.empty());
  WriteFile(path, kPng);
  FeedFileLoad(true, false, "T2", path, "PIC-T2");
  Drain();
  const auto arrived = DrawnCode(orb::kWbPictureDownloaded);
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0]->tabId, "T2");

  // While an element file is replayed the arrival is not passed on.
  log->Clear();
  // The path is asked for before the replay begins, so the arrival below is a valid one and only
  // the running replay of T1 holds it back.
  const std::string path2 = AnswerDownload("T1", "PIC-T1", "http://dcs.test/p/PIC-T1");
  WriteFile(path2, kPng);
  FeedElementBegin("T1", 50);
  Drain();
  ASSERT_TRUE(model->isDownloadElement());
  FeedFileLoad(true, false, "T1", path2, "PIC-T1");
  Drain();
  EXPECT_TRUE(DrawnCode(orb::kWbPictureDownloaded).empty());
  // Another board's picture is not held back by T1's replay: T2's view was drawn already.
  const std::string path3 = AnswerDownload("T2", "PIC-T2B", "http://dcs.test/p/PIC-T2B");
  WriteFile(path3, kPng);
  FeedFileLoad(true, false, "T2", path3, "PIC-T2B");
  Drain();
  ASSERT_EQ(DrawnCode(orb::kWbPictureDownloaded).size(), 1u);
  EXPECT_EQ(DrawnCode(orb::kWbPictureDownloaded)[0]->tabId, "T2");
  // Ends the replay that was begun above, so the model is not left in the middle of one.
  FeedElementFinish("T1", true, 50);
  Drain();
}

TEST_F(DmPicturesFlowTest, FailedDownloadsReachTheViewOnlyForTheCurrentBoard) {
  JoinT1();
  auto capture = Capture("dmpictures_failed.txt");
  // The second argument false marks a picture and not an element file. T2 is not the current
  // board, so its failure must not reach the view.
  FeedFileLoad(false, false, "T2", "", "PIC-2");
  Drain();
  EXPECT_EQ(log->Count("downloadFileFailed"), 0u);
  FeedFileLoad(false, false, "T1", "", "PIC-1");
  Drain();
  EXPECT_EQ(log->Count("downloadFileFailed"), 1u);
  EXPECT_TRUE(DrawnCode(orb::kWbPictureDownloaded).empty());
  // The failed answer still carries an address; the result decides, and the address must not be
  // used.
  FeedEvent(8117, Result(false), Url("T1", "PIC-1", "http://dcs.test/p"));
  Drain();
  EXPECT_EQ(forwarders->Count("DCSDownloadFileReq"), 0u);
  capture->Stop();
  EXPECT_NE(capture->Text().find("照片下载失败"), std::string::npos);
  EXPECT_NE(capture->Text().find("dcsDownloadImageResponse:fail"), std::string::npos);
  EXPECT_EQ(capture->Errors(), "");
}

// ---- names and paths

TEST_F(DmPicturesFlowTest, FilesAreNamedAfterTheEntityIdWhateverThePeerSends) {
  JoinT1();
  struct Case {
    std::string entity;
    std::string address;
    std::string wantName;
  };
  // The id alone decides the name. PIC-1 and an id of 64 letters are kept as they are, while the
  // dots and slashes of ../../x.png turn it into 64 hex digits. The addresses vary in file name,
  // path and ending to show that none of it gets into the result.
  const Case cases[] = {
      {"PIC-1", "http://dcs.test/a/b/c/N.png", "PIC-1.png"},
      {"PIC-2", "http://dcs.test/x/../../.bashrc", "PIC-2.png"},
      {"PIC-3", "http://dcs.test/x/", "PIC-3.png"},
      {"../../x.png", "http://dcs.test/x.png", "4ace7cad06c87e87c3f4cbfd69b7d3db4db56c00e5abfe040ded229c47bc0095.png"},
      {std::string(64, 'a'), "http://dcs.test/y", std::string(64, 'a') + ".png"},
  };
  for (const Case& c : cases) {
    const std::string path = AnswerDownload("T1", c.entity, c.address);
    ASSERT_FALSE(path.empty()) << c.entity;
    // The 1 skips the slash after the folder, leaving the bare file name.
    const std::string name = path.substr(DataFolder().size() + 1);
    EXPECT_EQ(path.substr(0, DataFolder().size() + 1), DataFolder() + "/");
    EXPECT_EQ(name.find('/'), std::string::npos) << c.entity;
    EXPECT_EQ(name, c.wantName);
  }
  // 65 characters, or any other character, is hashed too.
  for (const std::string& entity : {std::string(65, 'a'), std::string("PIC 1"), std::string("PIC_1")}) {
    const std::string name = AnswerDownload("T1", entity, "http://dcs.test/z").substr(DataFolder().size() + 1);
    // The length is 64 hex digits of SHA-256 plus the 4 characters of .png. The next check finds
    // the first character that is no lowercase hex digit at index 64, which is the dot.
    EXPECT_EQ(name.size(), 68u) << entity;
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 64u) << entity;
  }
  // Reports naming "../../x.png" as their file or picture name still use the entity's file.
  FeedImage(Header{"T1", 0, 20, false}, ImageInfo("T1", "PIC-9", "../../x.png"));
  FeedInsert(Header{"T1", 0, 21, false}, InsertInfo("T1", "PIC-10", "../../x.png"));
  Drain();
  const auto page = model->getCurrentPageOperationArrayByTabId("T1");
  ASSERT_TRUE(page);
  for (const auto& op : *page) {
    const auto* image = orb::OperationAs<orb::ImageOperateData>(op);
    if (image == nullptr) continue;
    // This plain form holds because PIC-9 and PIC-10 are ids that are kept as names; a hashed id
    // would not match it.
    EXPECT_EQ(image->imageName, DataFolder() + "/" + image->entityId + ".png");
  }
  // Nothing was written anywhere but the data folder; no x.png, no .bashrc.
  EXPECT_FALSE(Exists(DataFolder() + "/../../x.png"));
  EXPECT_FALSE(Exists(DataFolder() + "/../x.png"));
  EXPECT_FALSE(Exists(Home() + "/.bashrc"));
}

TEST_F(DmPicturesFlowTest, ADownloadCountsOnlyAtThePathAskedFor) {
  JoinT1();
  const std::string path = AnswerDownload("T1", "PIC-1", "http://dcs.test/p/PIC-1");
  WriteFile(path, kPng);
  // A real file with the same bytes, so the refusal below comes from the path and not from a
  // missing file.
  const std::string elsewhere = DataFolder() + "/other.png";
  WriteFile(elsewhere, kPng);
  FeedFileLoad(true, false, "T1", elsewhere, "PIC-1");  // not the path asked for
  // The reverse case: the path is right and the file is there, but no download was asked for under
  // this entity id.
  FeedFileLoad(true, false, "T1", path, "PIC-NEVER-ASKED");
  Drain();
  EXPECT_TRUE(DrawnCode(orb::kWbPictureDownloaded).empty());
  // A symbolic link at the path asked for is not a picture.
  const std::string path2 = AnswerDownload("T1", "PIC-2", "http://dcs.test/p/PIC-2");
  // The link points to an existing picture, so following it would succeed. The refusal shows that
  // the link itself is examined; the same target is accepted further down when named directly.
  ASSERT_EQ(::symlink(elsewhere.c_str(), path2.c_str()), 0);
  EXPECT_FALSE(orb::DataMeetingModel::judgeImageExistWithImageFilePath(path2));
  FeedFileLoad(true, false, "T1", path2, "PIC-2");
  Drain();
  EXPECT_TRUE(DrawnCode(orb::kWbPictureDownloaded).empty());
  EXPECT_TRUE(orb::DataMeetingModel::judgeImageExistWithImageFilePath(elsewhere));
  // A folder exists too, yet only a regular file counts as a picture. An empty path is simply not
  // there.
  EXPECT_FALSE(orb::DataMeetingModel::judgeImageExistWithImageFilePath(DataFolder()));
  EXPECT_FALSE(orb::DataMeetingModel::judgeImageExistWithImageFilePath(""));
}

TEST_F(DmPicturesFlowTest, AnAddressGivenTwiceStillCountsAfterAFailedTransfer) {
  JoinT1();
  const std::string path = AnswerDownload("T1", "PIC-1", "http://dcs.test/p/PIC-1");
  // Event 8118 brings an address without a result struct and starts a download just as a
  // successful 8117 does. Together with the one from AnswerDownload, which cleared the list first,
  // that makes 2 requests.
  FeedEvent(8118, Url("T1", "PIC-1", "http://dcs.test/p/PIC-1"));
  Drain();
  EXPECT_EQ(forwarders->Count("DCSDownloadFileReq"), 2u);
  // One of the two transfers fails. The expected path must stay known after that, or the success
  // of the other one would be refused as never asked for.
  FeedFileLoad(false, false, "T1", path, "PIC-1");
  Drain();
  EXPECT_EQ(log->Count("downloadFileFailed"), 1u);
  WriteFile(path, kPng);
  FeedFileLoad(true, false, "T1", path, "PIC-1");
  Drain();
  EXPECT_EQ(DrawnCode(orb::kWbPictureDownloaded).size(), 1u);
}

TEST_F(DmPicturesFlowTest, WithoutADataFolderNothingIsAskedForOrWritten) {
  // Not bound to a meeting: no data folder.
  ASSERT_TRUE(model->downloadPath().empty());
  // Both events that can bring an address are tried, as without a data folder neither has a place
  // to put the file.
  FeedEvent(8118, Url("T1", "PIC-1", "http://dcs.test/p/PIC-1"));
  FeedEvent(8117, Result(true), Url("T1", "PIC-1", "http://dcs.test/p/PIC-1"));
  Drain();
  EXPECT_EQ(forwarders->Count("DCSDownloadFileReq"), 0u);
}

// ---- the store's picture limit

TEST_F(DmPicturesFlowTest, PicturesOverThePageLimitAreNotShownOrAreTakenOffAgain) {
  JoinT1();
  auto capture = Capture("dmpictures_limit.txt");
  for (uint32_t i = 0; i < 999; ++i) {
    const std::string id = "P" + std::to_string(i);
    // With each file in place, all 999 pictures are drawn on arrival and no download request mixes
    // with those counted later.
    WriteFile(DataFolder() + "/" + id + ".png", kPng);
    FeedInsert(Header{"T1", 0, 10 + i, false}, InsertInfo("T1", id, "p.png"));
  }
  Drain();
  ASSERT_EQ(DrawnCode(orb::kWbPicture).size(), 999u);
  log->Clear();
  forwarders->Clear();
  // The page is full with 999 pictures. This one comes from another terminal and was never shown
  // here, so it is dropped without drawing, download or removal.
  FeedInsert(Header{"T1", 0, 2000, false}, InsertInfo("T1", "P-OTHER", "p.png"));
  Drain();
  EXPECT_TRUE(log->Drawn().empty());
  EXPECT_EQ(forwarders->Count("DCSDownloadImageReq"), 0u);

  // The last header value true marks the report as this terminal's own. Such a picture is shown at
  // the insertion, before the conference reports it, so passing the limit has to take it off the
  // view again with a delete operation.
  FeedInsert(Header{"T1", 0, 2001, true}, InsertInfo("T1", "P-MINE", "p.png"));
  Drain();
  const auto removed = DrawnCode(orb::kWbPictureDelete);
  ASSERT_EQ(removed.size(), 1u);
  const auto* del = orb::OperationAs<orb::ImageMatrixOperateData>(removed[0]);
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->tabId, "T1");
  EXPECT_EQ(del->meetingE164, kMeetingE164);
  // The removal names its picture in a matrix entry, so there must be exactly one entry and it
  // must carry P-MINE.
  ASSERT_EQ(del->matrixArray.size(), 1u);
  EXPECT_EQ(del->matrixArray[0].entityId, "P-MINE");
  capture->Stop();
  EXPECT_NE(capture->Text().find("dcsInsertPictureOperation 别的终端发送照片序列号超过5，不显示"), std::string::npos);
  EXPECT_NE(capture->Text().find("dcsInsertPictureOperation 本端发送照片序列号超过5，删除"), std::string::npos);
}

TEST_F(DmPicturesFlowTest, OwnInsertionReportsAddNothing) {
  JoinT1();
  // The local insertion draws its picture but does not file it. The conference's own report does
  // the reverse: it adds the page entry and draws nothing, so the picture does not appear twice.
  FeedInsert(Header{"T1", 0, 10, true}, InsertInfo("T1", "MINE", "m.png"));
  Drain();
  EXPECT_TRUE(log->Drawn().empty());
  EXPECT_EQ(forwarders->Count("DCSDownloadImageReq"), 0u);
  EXPECT_EQ(model->getCurrentPageOperationArrayByTabId("T1")->size(), 1u);
}

}  // namespace dmpictures_flow_test

}  // namespace dmtest
