// Pictures on the boards: the local insertion (file, announcement, upload),
// the reports of other terminals' pictures, the download addresses and the
// finished transfers. A picture's file is always <downloadPath>/<name made
// from its entity id> (datameeting_picturenames.h): no name or address a
// peer sends becomes part of a path, and a finished download counts only at
// the path asked for.
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "datameeting_matrixtext.h"
#include "datameeting_picturenames.h"
#include "datameeting_pixels.h"
#include "orb/apirecords.h"
#include "orb/configfile.h"
#include "orb/whiteboard/datameetingmodel.h"

namespace orb {

namespace dmpictures_local {

// The width given for achFilenamepath. Longer paths are refused before a file request is built,
// since a path cut at the width would name another file.
constexpr size_t kLocalPathWidth = 512;

}  // namespace dmpictures_local

using apirecords::fieldText;

bool DataMeetingModel::judgeImageExistWithImageFilePath(const std::string& path) {
  return picturenames::regularFileExists(path);
}

// The caller holds boardCondition_, a plain std::mutex that must not be locked again here. Once
// the maps are empty, a late upload response finds no local path and a late successful download no
// asked path, so neither goes any further.
void DataMeetingModel::clearPicturesLocked() {
  insertImageDictionary_.clear();
  askedDownloadPaths_.clear();
}

// ---- local insertion

void DataMeetingModel::insertPictureOperate(std::span<const uint8_t> png, BoardPoint point, double width,
                                            double height) {
  {
    // Filled just for its check that there is a current board, so that no file is written for a
    // picture with no board to go to.
    TDCSOperReq_Api header;
    std::string tabId;
    if (!fillRequestHeader(header, tabId, "insertPictureOperate")) return;
  }
  if (downloadPath().empty()) {
    logLine("insertPictureOperate: no data-meeting folder, nothing written or sent");
    return;
  }
  if (png.empty()) {
    logLine("insertPictureOperate: no picture data, nothing written or sent");
    return;
  }
  const std::optional<PictureFile> file = newPictureFile();
  if (!file) return;
  const std::string path = writePictureFile(*file, png);
  if (path.empty()) {
    logLine("insertPictureOperate: the picture file could not be written, nothing sent");
    return;
  }
  // The tab id stored in file lets this last step notice a board switch made while the file was
  // being written.
  insertPictureFileOperate(*file, path, point, width, height);
}

// First of three steps: take the ids, write the file, announce it. The result ties the later steps
// to the board, meeting and account of this moment.
std::optional<DataMeetingModel::PictureFile> DataMeetingModel::newPictureFile() {
  TDCSOperReq_Api header;
  PictureFile file;
  if (!fillRequestHeader(header, file.tabId, "insertPictureOperate")) return std::nullopt;
  if (downloadPath().empty()) {
    logLine("insertPictureOperate: no data-meeting folder, nothing written or sent");
    return std::nullopt;
  }
  file.meetingE164 = meetingE164();
  file.account = loginE164();
  file.entityId = newUuid();
  file.fileName = picturenames::pictureFileName(file.entityId);
  return file;
}

// Returns the path where the bytes were stored, or an empty text for empty data or a path of more
// than 512 bytes. The length is judged after the save because the save is what yields the path.
std::string DataMeetingModel::writePictureFile(const PictureFile& file, std::span<const uint8_t> png) {
  if (png.empty()) return {};
  const std::string path =
      ConfigFileController::saveDataMeetingPictureData(png, file.fileName, file.account.c_str(), file.meetingE164);
  if (path.size() > dmpictures_local::kLocalPathWidth) return {};
  return path;
}

void DataMeetingModel::insertPictureFileOperate(const PictureFile& file, const std::string& path, BoardPoint point,
                                                double width, double height) {
  TDCSOperReq_Api header;
  std::string tabId;
  if (!fillRequestHeader(header, tabId, "insertPictureOperate")) return;
  // The current board may have changed since newPictureFile ran: with file.tabId "A" and the
  // current tab now "B", the picture is not announced, rather than put on a board it was not meant
  // for.
  if (tabId != file.tabId || path.empty()) {
    logLine("insertPictureOperate: the board changed or the file is missing, nothing sent");
    return;
  }
  const std::string meeting = file.meetingE164;
  const std::string& entityId = file.entityId;
  const std::string& fileName = file.fileName;
  {
    std::lock_guard<std::mutex> lock(boardCondition_);
    // Stored before the requests below, because dcsUploadImageResponse looks the path up by entity
    // id and sends nothing without it. The lock ends with this block, so it is not held during the
    // callback and the requests.
    insertImageDictionary_[entityId] = path;
  }

  TDCSWbInsertPicOperInfo_Api info;
  std::memset(&info, 0, sizeof info);
  apirecords::copyField(info.achTabid, tabId, 64);
  info.dwSubpageid = 0;
  apirecords::copyField(info.achImgid, entityId, 128);
  apirecords::copyField(info.achPicname, fileName, 128);
  // The request carries whole pixels, while the record for the view below keeps the point as
  // given: an x of 20.9 pixels is sent as 20.
  info.tPoint = TDCSWbPoint_Api{dmpixels::toInt(translatePtToPx(point.x)),
                                dmpixels::toInt(translatePtToPx(point.y))};
  info.dwImgwidth = dmpixels::toUint(translatePtToPx(width));
  info.dwImgheight = dmpixels::toUint(translatePtToPx(height));
  matrixtext::writeIdentityMatrixText(info.achMatrixvalue);

  // The view gets the picture at once, without waiting for the conference. The record is not filed
  // here; filing happens when a report of the insertion reaches dcsInsertPictureOperation, which
  // does not hand this terminal's own picture to the view a second time.
  auto record = std::make_shared<ImageOperateData>();
  record->tabId = tabId;
  record->meetingE164 = meeting;
  record->operateType = kWbPicture;
  record->beginPoint = point;
  record->width = dmpixels::toUint(width);
  record->height = dmpixels::toUint(height);
  record->imageName = path;
  record->entityId = entityId;
  record->isSelfOperated = true;
  record->isInsert = true;
  if (dataOperateBlock) dataOperateBlock(std::move(record));

  deps_.forwarders->DCSOperInsertPicCmd(&header, &info);

  TDCSImageUrl_Api url;
  std::memset(&url, 0, sizeof url);
  apirecords::copyField(url.achConfe164, meeting, 64);
  apirecords::copyField(url.achTabid, tabId, 64);
  url.dwPageid = 0;
  apirecords::copyField(url.achWbpicentityid, entityId, 64);
  deps_.forwarders->DCSUploadImageReq(&url);
}

// ---- upload

void DataMeetingModel::dcsUploadImageResponse(const Note& note) {
  logLine("dcsUploadImageResponse");
  TDCSResult_Api result;
  TDCSImageUrl_Api url;
  const bool hasResult = apirecords::readRecord(note, "TDCSResult_Api", &result);
  if (!hasResult || result.bSuccess == 0) {
    logLine("dcsUploadImageResponse:fail " + std::to_string(static_cast<int32_t>(result.dwErrorcode)));
    return;
  }
  logLine("dcsUploadImageResponse:success");
  if (!apirecords::readRecord(note, "TDCSImageUrl_Api", &url)) {
    logLine("dcsUploadImageResponse: no upload address, nothing sent");
    return;
  }
  const std::string address = fieldText(url.achPicurl);
  const std::string entityId = fieldText(url.achWbpicentityid);
  std::string localPath;
  {
    // The local path comes from this terminal's own map, not from the note. It is copied under the
    // lock, so the entry may be cleared afterwards.
    std::lock_guard<std::mutex> lock(boardCondition_);
    const auto it = insertImageDictionary_.find(entityId);
    if (it != insertImageDictionary_.end()) localPath = it->second;
  }
  // Empty for an id this terminal did not insert, and also once clearPicturesLocked has run.
  if (localPath.empty()) {
    logLine("dcsUploadImageResponse: no picture of this terminal has the entity id " + entityId + ", nothing sent");
    return;
  }
  if (address.empty()) {
    logLine("dcsUploadImageResponse: an empty upload address, nothing sent");
    return;
  }
  TDCSFileInfo_Api file;
  std::memset(&file, 0, sizeof file);
  apirecords::copyField(file.achFilenamepath, localPath, dmpictures_local::kLocalPathWidth);
  apirecords::copyField(file.achWbpicentityid, entityId, 64);
  apirecords::copyField(file.achTabid, fieldText(url.achTabid), 64);
  file.bElementcachefile = 0;
  const uint64_t size = picturenames::regularFileSize(localPath);
  file.dwFileSize = static_cast<int32_t>(static_cast<uint32_t>(size));
  deps_.forwarders->DCSUploadFileCmd(address.c_str(), &file);
}

void DataMeetingModel::dcsUploadImageNotify(const Note& note) {
  TDCSImageUrl_Api url;
  logLine("dcsUploadImageNotify");
  (void)apirecords::readRecord(note, "TDCSImageUrl_Api", &url);
}

void DataMeetingModel::dcsUploadFileNotify(const Note& note) {
  TDCSFileLoadResult_Api result;
  const bool ok = apirecords::readRecord(note, "TDCSFileLoadResult_Api", &result) && result.bSuccess != 0;
  logLine(ok ? "dcsUploadFileNotif:success" : "dcsUploadFileNotif:fail");
}

// ---- other terminals' pictures

void DataMeetingModel::requestDownloadAddress(const std::string& confE164, const std::string& tabId, uint32_t page,
                                              const std::string& entityId) {
  TDCSImageUrl_Api url;
  std::memset(&url, 0, sizeof url);
  apirecords::copyField(url.achConfe164, confE164, 64);
  apirecords::copyField(url.achTabid, tabId, 64);
  url.dwPageid = page;
  apirecords::copyField(url.achWbpicentityid, entityId, 64);
  deps_.forwarders->DCSDownloadImageReq(&url);
}

// Files the reported picture, then either shows it or fetches it. With the file on disk the view
// gets the record now if saveOperation says to draw; without it the view gets nothing yet, and a
// download address is asked for even when the record is not to be drawn.
void DataMeetingModel::dcsImageOperationInfo(const Note& note) {
  logLine("dcsImageOperationInfo");
  TDCSOperContent_Api content;
  TDCSWbImageOperInfo_Api info;
  if (!apirecords::readRecord(note, "TDCSOperContent_Api", &content) ||
      !apirecords::readRecord(note, "TDCSWbImageOperInfo_Api", &info)) {
    logLine("dcsImageOperationInfo: an incomplete report, dropped");
    return;
  }
  auto record = std::make_shared<ImageOperateData>();
  const bool replayed = translateOperContent(content, *record);
  // Set after translateOperContent, so the type chosen here stands whatever that call put in.
  record->operateType = kWbPicture;
  const TDCSWbImage_Api& image = info.tImage;
  record->beginPoint = {translatePxToPt(image.tBoardpt.iPosx), translatePxToPt(image.tBoardpt.iPosy)};
  record->width = image.dwWidth;
  record->height = image.dwHeight;
  record->imageState = image.emNetworkstate;
  record->entityId = fieldText(image.tEntity.achEntityid);
  record->imageName = picturenames::picturePath(downloadPath(), record->entityId);
  // Copied out before the move below, after which record must not be used; filed keeps the object
  // alive but sees only its base type.
  const std::string imageName = record->imageName;
  const std::string entityId = record->entityId;
  const bool exists = judgeImageExistWithImageFilePath(imageName);
  std::shared_ptr<const BaseOperateData> filed = record;
  const bool draw = saveOperation(std::move(record), replayed);
  if (exists) {
    if (draw && dataOperateBlock) dataOperateBlock(filed);
    return;
  }
  if (imageName.empty()) {
    logLine("dcsImageOperationInfo: no data-meeting folder, no download");
    return;
  }
  requestDownloadAddress(fieldText(content.achConfe164), fieldText(content.achTabid), info.dwSubpageid, entityId);
}

// Files pictures of other terminals and of this one alike, then treats them differently. Another
// terminal's picture is handed to the view if it is to be drawn; this terminal's own leads to a
// callback only when it could not be filed.
void DataMeetingModel::dcsInsertPictureOperation(const Note& note) {
  logLine("dcsInsertPictureOperation");
  TDCSOperContent_Api content;
  TDCSWbInsertPicOperInfo_Api info;
  if (!apirecords::readRecord(note, "TDCSOperContent_Api", &content) ||
      !apirecords::readRecord(note, "TDCSWbInsertPicOperInfo_Api", &info)) {
    logLine("dcsInsertPictureOperation: an incomplete report, dropped");
    return;
  }
  // Judged before anything is filed, so a dropped report leaves no trace in the store. With a, b,
  // c, d of 1, 2, 2, 4 the determinant is 1 × 4 − 2 × 2 = 0 and the report is dropped. At a screen
  // scale of 2, a tx of "20" reads as 10 points.
  const auto transform = matrixtext::readMatrixText(info.achMatrixvalue, screenScale());
  if (!transform) {
    logLine("dcsInsertPictureOperation: a picture transform that is not finite or not invertible, dropped");
    return;
  }
  auto record = std::make_shared<ImageOperateData>();
  const bool replayed = translateOperContent(content, *record);
  record->operateType = kWbPicture;
  record->beginPoint = {translatePxToPt(info.tPoint.iPosx), translatePxToPt(info.tPoint.iPosy)};
  // Whole points: a width that converts to 150.5 is kept as 150.
  record->width = dmpixels::toUint(translatePxToPt(info.dwImgwidth));
  record->height = dmpixels::toUint(translatePxToPt(info.dwImgheight));
  record->entityId = fieldText(info.achImgid);
  record->imageName = picturenames::picturePath(downloadPath(), record->entityId);
  record->insertPictureTransform = *transform;
  const bool self = record->isSelfOperated;
  const std::string imageName = record->imageName;
  const std::string entityId = record->entityId;
  std::shared_ptr<const BaseOperateData> filed = record;
  // saveOperation reports a refused record through this flag, apart from its return value, which
  // says whether to draw now.
  bool isSaved = true;
  const bool draw = saveOperation(std::move(record), replayed, &isSaved);

  if (!self) {
    if (!isSaved) {
      logLine("dcsInsertPictureOperation 别的终端发送照片序列号超过5，不显示");
      return;
    }
    if (!judgeImageExistWithImageFilePath(imageName)) {
      if (imageName.empty()) {
        logLine("dcsInsertPictureOperation: no data-meeting folder, no download");
      } else {
        // Unlike in dcsImageOperationInfo, the record can still go to the view below while the
        // file is missing; dcsDownloadFile announces the file later.
        requestDownloadAddress(fieldText(content.achConfe164), fieldText(content.achTabid), info.dwSubpageid, entityId);
      }
    }
    if (draw && dataOperateBlock) dataOperateBlock(filed);
    return;
  }
  if (!isSaved) {
    // insertPictureFileOperate has already shown this picture, so one that could not be filed has
    // to be taken off the view again: a delete record with its entity id does that.
    auto removal = std::make_shared<ImageMatrixOperateData>();
    translateOperContent(content, *removal);
    removal->operateType = kWbPictureDelete;
    removal->matrixArray.push_back(ImageBaseMatrixOperateData{entityId, Affine::Identity()});
    if (dataOperateBlock) dataOperateBlock(std::move(removal));
    logLine("dcsInsertPictureOperation 本端发送照片序列号超过5，删除");
  }
}

// ---- downloads

void DataMeetingModel::dcsDownloadImageResponse(const Note& note) {
  logLine("dcsDownloadImageResponse");
  TDCSResult_Api result;
  if (!apirecords::readRecord(note, "TDCSResult_Api", &result) || result.bSuccess == 0) {
    logLine("dcsDownloadImageResponse:fail");
    return;
  }
  logLine("dcsDownloadImageResponse:success");
  downloadImageFromAddress(note);
}

void DataMeetingModel::dcsDownloadImageNotify(const Note& note) {
  logLine("dcsDownloadImageNotify");
  downloadImageFromAddress(note);
}

// Turns an address into a file transfer, for the response and the notification alike. The refusals
// all come before the path is stored, so a refused address leaves askedDownloadPaths_ as it was.
void DataMeetingModel::downloadImageFromAddress(const Note& note) {
  TDCSImageUrl_Api url;
  if (!apirecords::readRecord(note, "TDCSImageUrl_Api", &url)) {
    logLine("dcsDownloadImage: no download address, nothing sent");
    return;
  }
  const std::string address = fieldText(url.achPicurl);
  const std::string entityId = fieldText(url.achWbpicentityid);
  const std::string tabId = fieldText(url.achTabid);
  // The file is named after the entity id, whatever the address's last part is.
  const std::string path = picturenames::picturePath(downloadPath(), entityId);
  if (path.empty()) {
    logLine("dcsDownloadImage: no data-meeting folder, nothing sent");
    return;
  }
  // A path cut at the width would come back different from the one stored, and dcsDownloadFile
  // would then ignore the finished file.
  if (path.size() > dmpictures_local::kLocalPathWidth) {
    logLine("dcsDownloadImage: the data-meeting folder's path is too long, nothing sent");
    return;
  }
  // The id needs its own check: an empty one is hashed by pictureFileName and still gives a path.
  if (address.empty() || entityId.empty()) {
    logLine("dcsDownloadImage: no address or no entity id, nothing sent");
    return;
  }
  {
    std::lock_guard<std::mutex> lock(boardCondition_);
    // Stored before the request, so that a quick result finds it. A second address for the same id
    // overwrites the entry, with the same path as long as the folder is unchanged.
    askedDownloadPaths_[entityId] = path;
  }
  TDCSFileInfo_Api file;
  std::memset(&file, 0, sizeof file);
  apirecords::copyField(file.achFilenamepath, path, dmpictures_local::kLocalPathWidth);
  apirecords::copyField(file.achWbpicentityid, entityId, 64);
  apirecords::copyField(file.achTabid, tabId, 64);
  file.bElementcachefile = 0;
  file.dwFileSize = 0;
  deps_.forwarders->DCSDownloadFileReq(address.c_str(), &file);
}

// Last step of a download. A failure is passed on only for the current board; a success counts
// only at the stored path and with the file really there.
void DataMeetingModel::dcsDownloadFile(const Note& note) {
  TDCSFileLoadResult_Api result;
  apirecords::readRecord(note, "TDCSFileLoadResult_Api", &result);
  const std::string entityId = fieldText(result.achWbpicentityid);
  const std::string tabId = fieldText(result.achTabid);
  const std::string path = fieldText(result.achFilenamepath);
  std::string asked;
  {
    std::lock_guard<std::mutex> lock(boardCondition_);
    // Kept after the first result: an address may come twice (8117 and 8118),
    // and the second transfer's result counts as well.
    const auto it = askedDownloadPaths_.find(entityId);
    if (it != askedDownloadPaths_.end()) asked = it->second;
  }
  if (result.bSuccess == 0) {
    logLine("照片下载失败");
    // Without the test for an empty tab id, a result lacking one would equal currentTabId() when
    // there is no current board.
    if (!tabId.empty() && tabId == currentTabId() && downloadFileFailedBlock) downloadFileFailedBlock();
    return;
  }
  if (asked.empty() || path != asked) {
    logLine("dcsDownloadFile: a picture's file at a path not asked for, ignored");
    return;
  }
  logLine("照片下载成功");
  // While the current board's element file is replayed its page is drawn
  // again when the replay ends (with this file now there): its picture waits
  // for that. Another board's view was drawn already and gets it now.
  if (isDownloadElement() && tabId == currentTabId()) return;
  if (!judgeImageExistWithImageFilePath(path)) {
    logLine("dcsDownloadFile: no picture file at the path, not shown");
    return;
  }
  if (!dataOperateBlock) return;
  // Every board's picture: each board's view shows its own pictures.
  auto record = std::make_shared<ImageOperateData>();
  record->entityId = entityId;
  record->tabId = tabId;
  record->imageName = path;
  // Its own type, not kWbPicture: the record tells the view that the file has arrived and is not
  // filed through saveOperation.
  record->operateType = kWbPictureDownloaded;
  dataOperateBlock(std::move(record));
}

}  // namespace orb
