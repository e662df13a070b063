// DataMeetingModel: the table of the 42 observed whiteboard events.
#include "orb/whiteboard/datameetingmodel.h"

namespace orb {

// Pairs each event number with the member function that handles it; a handler has to take a Note
// to fit the table. The numbers have gaps, 8080 being followed by 8082, so an entry is found by
// its number and not by its position. 8122 leads to dcsDownloadFileEvent, which deals with element
// files itself and passes other files on to dcsDownloadFile.
const std::vector<DataMeetingModel::ObservedEvent>& DataMeetingModel::observedEvents() {
  using M = DataMeetingModel;
  // Built on the first call, which C++ makes safe for several threads at once, and constant
  // afterwards, so reading it needs no lock.
  static const std::vector<ObservedEvent> table = {
      {8045, &M::dcsApplyOperResponse},      {8048, &M::dcsNewWhiteBoardResponse},
      {8049, &M::dcsDelWhiteBoardResponse},  {8051, &M::dcsGetAllWhiteBoard},
      {8062, &M::dcsNewWhiteBoardNotify},    {8063, &M::dcsDelWhiteBoardNotify},
      {8064, &M::dcsDelAllWhiteBoardNotify}, {8065, &M::dcsLineOperationInfo},
      {8066, &M::dcsCircleOperationInfo},    {8067, &M::dcsRectangleOperationInfo},
      {8068, &M::dcsPencilOperationInfo},    {8069, &M::dcsColorPenOperationInfo},
      {8070, &M::dcsImageOperationInfo},     {8071, &M::dcsAddSubPageInfo},
      {8072, &M::dcsEraseOperationInfo},     {8073, &M::dcsZoomOperationInfo},
      {8074, &M::dcsUndoOperation},          {8075, &M::dcsRedoOperation},
      {8076, &M::dcsRotateLeftOperation},    {8077, &M::dcsRotateRightOperation},
      {8078, &M::dcsClearScreenOperation},   {8079, &M::dcsScrollScreenOperation},
      {8080, &M::dcsFullScreenOperation},    {8082, &M::dcsReginEraseOperation},
      {8083, &M::dcsInsertPictureOperation}, {8084, &M::dcsZoomPictureOperation},
      {8085, &M::dcsRotatePictureOperation}, {8086, &M::dcsDragPictureOperation},
      {8087, &M::dcsDelPictureOperation},    {8111, &M::dcsSwitchBoard},
      {8112, &M::dcsAddOperatorNotify},      {8113, &M::dcsDelOperatorNotify},
      {8114, &M::dcsCurrentWhiteBoard},      {8117, &M::dcsDownloadImageResponse},
      {8118, &M::dcsDownloadImageNotify},    {8119, &M::dcsUploadImageNotify},
      {8120, &M::dcsUploadImageResponse},    {8121, &M::dcsUploadFileNotify},
      {8122, &M::dcsDownloadFileEvent},      {8123, &M::dcsElementOperBegin},
      {8124, &M::dcsElementOperFinish},      {8125, &M::dcsRejectOperNotify},
  };
  // The reference stays valid until the program's static objects are destroyed.
  return table;
}

}  // namespace orb
