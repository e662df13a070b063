// Stand-ins for the picture handlers until their own file is built in.
#include "orb/whiteboard/datameetingmodel.h"

#if !__has_include("datameeting_matrixtext.h")
namespace orb {
void DataMeetingModel::dcsImageOperationInfo(const Note&) {}
void DataMeetingModel::dcsInsertPictureOperation(const Note&) {}
void DataMeetingModel::dcsDownloadImageResponse(const Note&) {}
void DataMeetingModel::dcsDownloadImageNotify(const Note&) {}
void DataMeetingModel::dcsUploadImageNotify(const Note&) {}
void DataMeetingModel::dcsUploadImageResponse(const Note&) {}
void DataMeetingModel::dcsUploadFileNotify(const Note&) {}
void DataMeetingModel::dcsDownloadFile(const Note&) {}
void DataMeetingModel::clearPicturesLocked() {}
}  // namespace orb
#endif
