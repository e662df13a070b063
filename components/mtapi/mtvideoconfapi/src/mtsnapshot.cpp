// IMtSnapShot's hand-written parts: the commands that write a line (the
// line carries this object's source) or take a file record or a path (a
// null one answers 1 and posts nothing), and the handlers of the codec's
// answers, which read the bodies after the codec's own first one. The two
// silent commands and the silent event without data are rows of
// tables/vc/commands_snapshot.tsv and handlers_snapshot.tsv.

#include "mtsnapshot.h"

#include <cstring>
#include <memory>

#include "mtapi/apistruct_structmp.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtvc_factory.h"
#include "mtvc_handler_util.h"
#include "structbase.pb.h"
#include "structmp.pb.h"

namespace {

constexpr char kSnapSource[] = "mtsnapshot";
constexpr char kSnapModule[] = "MDL_MTAPI_VC";
// The export answers' lines go to the base module, as the terminal's log
// readers know them.
constexpr char kSnapBsModule[] = "MDL_MTAPI_BS";

constexpr uint32_t kEvSnapshotRsp = 2167;
constexpr uint32_t kEvSnapshotLatestRsp = 2168;
constexpr uint32_t kEvFtpSnapshot = 2169;
constexpr uint32_t kEvSnapshotNtf = 2170;
constexpr uint32_t kEvFileListRsp = 2171;
constexpr uint32_t kEvDelOneRsp = 2172;
constexpr uint32_t kEvDelOneNtf = 2173;
constexpr uint32_t kEvDelAllRsp = 2174;
constexpr uint32_t kEvDelAllNtf = 2175;
constexpr uint32_t kEvExportOneRsp = 2176;
constexpr uint32_t kEvExportAllRsp = 2177;
constexpr uint32_t kEvExportProgress = 2178;
constexpr uint32_t kEvRenameRsp = 2222;
constexpr uint32_t kEvRenameNtf = 2223;
constexpr uint32_t kEvOsdSnapshotOpen = 2230;

// A 32-bit value followed by file records, as one contiguous payload.
#pragma pack(push, 1)
struct TSnapResultFile {
  uint32_t dwResult;
  TSnapshotFileInfo_Api tFile;
};
struct TSnapFlagTwoFiles {
  uint32_t dwFlag;
  TSnapshotFileInfo_Api tOld;
  TSnapshotFileInfo_Api tNew;
};
#pragma pack(pop)
static_assert(sizeof(TSnapResultFile) == 4 + sizeof(TSnapshotFileInfo_Api));
static_assert(sizeof(TSnapFlagTwoFiles) == 4 + 2 * sizeof(TSnapshotFileInfo_Api));

// The codec's results travel in a one-value record of 32 bits: TU32, TS32
// or TBOOL32 (0 or 1). False when the body is missing or another record.
bool SnapResultOf(const CMtMsg* msg, uint32_t index, uint32_t* out) {
  if (msg == nullptr) return false;
  if (const auto* u = msg->GetBody<mt::TU32>(index)) {
    *out = u->value();
    return true;
  }
  if (const auto* s = msg->GetBody<mt::TS32>(index)) {
    *out = static_cast<uint32_t>(s->value());
    return true;
  }
  if (const auto* b = msg->GetBody<mt::TBOOL32>(index)) {
    *out = b->value() ? 1u : 0u;
    return true;
  }
  return false;
}

// A flag of a TBOOL32 body: false when the body is missing or another record.
bool SnapFlagOf(const CMtMsg* msg, uint32_t index, uint32_t* out) {
  const auto* b = msg ? msg->GetBody<mt::TBOOL32>(index) : nullptr;
  if (b == nullptr) return false;
  *out = b->value() ? 1u : 0u;
  return true;
}

// A file record of a body: false when the body is missing or another record;
// fields the record lacks are zero.
bool SnapFileOf(const CMtMsg* msg, uint32_t index, TSnapshotFileInfo_Api* out) {
  return mtvc::ApiBodyOf<mt::TSnapshotFileInfo>(msg, index, Pb2Api_SnapshotRsp, out);
}

// The answers of one file: the result (body 1, read by resultOf) and the
// file record (body 2) as one payload; 0 when either is missing.
uint32_t PostResultAndFile(const IMtObject& obj, const CMtMsg* msg, uint32_t event,
                           bool (*resultOf)(const CMtMsg*, uint32_t, uint32_t*)) {
  TSnapResultFile payload{};
  if (!resultOf(msg, 1, &payload.dwResult) || !SnapFileOf(msg, 2, &payload.tFile)) return 0;
  (void)obj.PostMsgToObserver(event, &payload, nullptr, sizeof payload, 0);
  return 1;
}

// The notifications of one file: the record of body 1 as the payload.
uint32_t PostFile(const IMtObject& obj, const CMtMsg* msg, uint32_t event) {
  TSnapshotFileInfo_Api file;
  if (!SnapFileOf(msg, 1, &file)) return 0;
  (void)obj.PostMsgToObserver(event, &file, nullptr, sizeof file, 0);
  return 1;
}

// The flag of body 1 as the payload.
uint32_t PostFlag(const IMtObject& obj, const CMtMsg* msg, uint32_t event) {
  uint32_t flag = 0;
  if (!SnapFlagOf(msg, 1, &flag)) return 0;
  (void)obj.PostMsgToObserver(event, &flag, nullptr, sizeof flag, 0);
  return 1;
}

mt::TS32 SnapS32(uint32_t value) {
  mt::TS32 rec;
  rec.set_value(static_cast<int32_t>(value));
  return rec;
}

mt::TSnapshotFileInfo SnapFileRecord(const TSnapshotFileInfo_Api& file) {
  mt::TSnapshotFileInfo rec;
  (void)Api2Pb_TSnapshotFileInfo(&file, &rec);
  return rec;
}

}  // namespace

IMtApiIF* NewVcSnapShot(void*) { return new CMtSnapShot; }

// ---- commands ----------------------------------------------------------------------

uint32_t IMtSnapShot::SnapshotReq(uint32_t a0, uint32_t a1) {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::SnapshotReq] emCodecType =%d, emCodecIdx =%d", int(a0),
            int(a1));
  const mt::TS32 type = SnapS32(a0);
  const mt::TS32 index = SnapS32(a1);
  return PostBodies(ev::Ev_MT_BLL_CodecSnapshot_Req, &type, &index);
}

uint32_t IMtSnapShot::SnapshotQueryLatestFileReq() {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::SnapshotQueryLatestFileReq] ");
  return PostBodies(ev::Ev_MT_BLL_CodecSnapshotQueryLatestFile_Req);
}

uint32_t IMtSnapShot::FtpSnapshotCmd(uint32_t a0, uint32_t a1) {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::FtpSnapshotCmd] emCodecType =%d, emCodecIdx =%d",
            int(a0), int(a1));
  const mt::TS32 type = SnapS32(a0);
  const mt::TS32 index = SnapS32(a1);
  return PostBodies(ev::Ev_MT_BLL_CodecFtpJpeg_Cmd, &type, &index);
}

uint32_t IMtSnapShot::SnapshotQueryFileListReq() {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::SnapshotQueryFileListReq] .......");
  return PostBodies(ev::Ev_MT_BLL_CodecSnapshotQueryFileList_Req);
}

uint32_t IMtSnapShot::SnapshotDelAllFileReq() {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::SnapshotDelAllFileReq] .......");
  return PostBodies(ev::Ev_MT_BLL_CodecSnapshotDelAllFile_Req);
}


uint32_t IMtSnapShot::SnapshotDelOneFileReq(const TSnapshotFileInfo_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kSnapModule, "[CMtSnapShot::SnapshotDelOneFileReq] no file given, nothing sent");
    return 1;
  }
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::SnapshotDelOneFileReq] .......");
  const mt::TSnapshotFileInfo file = SnapFileRecord(*a0);
  return PostBodies(ev::Ev_MT_BLL_CodecSnapshotDelOneFile_Req, &file);
}

uint32_t IMtSnapShot::SnapshotExportOneFileReq(const TSnapshotFileInfo_Api* a0, const char* a1) {
  if (a0 == nullptr || a1 == nullptr) {
    MT_LOG_WARN(kSnapModule, "[CMtSnapShot::SnapshotExportOneFileReq] no file or no path given, nothing sent");
    return 1;
  }
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::SnapshotExportOneFileReq] .......");
  const mt::TSnapshotFileInfo file = SnapFileRecord(*a0);
  mt::TString path;
  path.set_value(a1);
  return PostBodies(ev::Ev_MT_BLL_CodecSnapshotExportOneFile_Req, &file, &path);
}

uint32_t IMtSnapShot::SnapshotExportAllFileReq(const char* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kSnapModule, "[CMtSnapShot::SnapshotExportAllFileReq] no path given, nothing sent");
    return 1;
  }
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::SnapshotExportAllFileReq] .......");
  mt::TString path;
  path.set_value(a0);
  return PostBodies(ev::Ev_MT_BLL_CodecSnapshotExportAllFile_Req, &path);
}

uint32_t IMtSnapShot::SnapshotRenameOneFileReq(const TSnapshotFileInfo_Api* a0, const TSnapshotFileInfo_Api* a1) {
  if (a0 == nullptr || a1 == nullptr) {
    MT_LOG_WARN(kSnapModule, "[CMtSnapShot::SnapshotRenameOneFileReq] no old or no new file given, nothing sent");
    return 1;
  }
  const mt::TSnapshotFileInfo oldFile = SnapFileRecord(*a0);
  const mt::TSnapshotFileInfo newFile = SnapFileRecord(*a1);
  return PostBodies(ev::Ev_MT_BLL_CodecSnapshotRenameOneFile_Req, &oldFile, &newFile);
}

// ---- handlers --------------------------------------------------------------------

uint32_t IMtSnapShot::OnFtpSnapShotNtf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::OnFtpSnapShotNtf] .......");
  const auto* type = msg ? msg->GetBody<mt::TS32>(1) : nullptr;
  const auto* index = msg ? msg->GetBody<mt::TS32>(2) : nullptr;
  uint32_t success = 0;
  if (type == nullptr || index == nullptr || !SnapFlagOf(msg, 3, &success)) return 0;
  const uint32_t values[3] = {static_cast<uint32_t>(type->value()), static_cast<uint32_t>(index->value()), success};
  (void)PostMsgToObserver(kEvFtpSnapshot, values, nullptr, sizeof values, 0);
  return 1;
}

// Serves the snapshot answer (2167) and the latest file's (2168), told apart
// by the name alone.
uint32_t IMtSnapShot::OnSnapshotRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::OnSnapshotRsp] %s", msg->GetMsgId().c_str());
  const uint32_t event =
      msg->GetMsgId() == ev::Ev_MT_BLL_CodecSnapshotQueryLatestFile_Rsp ? kEvSnapshotLatestRsp : kEvSnapshotRsp;
  return PostResultAndFile(*this, msg, event, SnapResultOf);
}

uint32_t IMtSnapShot::OnSnapshotNtf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::OnSnapshotNtf] .......");
  return PostFile(*this, msg, kEvSnapshotNtf);
}

uint32_t IMtSnapShot::OnSnapshotQueryFileListRsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::OnSnapshotQueryFileListRsp] .......");
  uint32_t result = 0;
  if (!SnapResultOf(msg, 1, &result)) return 0;
  // 17,922 bytes: on the heap, the API task's stack is small.
  auto files = std::make_unique<TSnapshotFileList_Api>();
  if (!mtvc::ApiBodyOf<mt::TSnapshotFileList>(msg, 2, Pb2Api_TSnapshotFileList, files.get())) return 0;
  (void)PostMsgToObserver(kEvFileListRsp, &result, files.get(), sizeof result, sizeof *files);
  return 1;
}

uint32_t IMtSnapShot::OnSnapshotDelOneFileRsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::OnSnapshotDelOneFileRsp] .......");
  return PostResultAndFile(*this, msg, kEvDelOneRsp, SnapFlagOf);
}

uint32_t IMtSnapShot::OnSnapshotDelOneFileNtf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::OnSnapshotDelOneFileNtf] .......");
  return PostFile(*this, msg, kEvDelOneNtf);
}

uint32_t IMtSnapShot::OnSnapshotDelAllFileRsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::OnSnapshotDelAllFileRsp] .......");
  return PostFlag(*this, msg, kEvDelAllRsp);
}

// No payload; the bodies are not read.
uint32_t IMtSnapShot::OnSnapshotDelAllFileNtf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::OnSnapshotDelAllFileNtf] .......");
  if (msg == nullptr) return 0;
  (void)PostMsgToObserver(kEvDelAllNtf, nullptr, nullptr, 0, 0);
  return 1;
}

uint32_t IMtSnapShot::OnSnapshotExportOneFileRsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::OnSnapshotExportOneFileRsp] .......");
  return PostResultAndFile(*this, msg, kEvExportOneRsp, SnapResultOf);
}

uint32_t IMtSnapShot::OnSnapshotExportAllFileRsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kSnapSource, __LINE__, kSnapBsModule, "[CMtSnapShot::OnSnapshotExportAllFileRsp] 1");
  uint32_t result = 0;
  if (!SnapResultOf(msg, 1, &result)) return 0;
  mtLogInfo(kSnapSource, __LINE__, kSnapBsModule, "[CMtSnapShot::OnSnapshotExportAllFileRsp] 2");
  mtLogInfo(kSnapSource, __LINE__, kSnapBsModule, "[CMtSnapShot::OnSnapshotExportAllFileRsp] 3");
  (void)PostMsgToObserver(kEvExportAllRsp, &result, nullptr, sizeof result, 0);
  return 1;
}

uint32_t IMtSnapShot::OnSnapshotExportProgressNtf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kSnapSource, __LINE__, kSnapBsModule, "[CMtSnapShot::OnSnapshotExportProgressNtf] ......");
  const auto* progress = msg ? msg->GetBody<mt::TU32>(1) : nullptr;
  if (progress == nullptr) return 0;
  const uint32_t value = progress->value();
  (void)PostMsgToObserver(kEvExportProgress, &value, nullptr, sizeof value, 0);
  return 1;
}

uint32_t IMtSnapShot::OnSnapshotRenameOneFileRsp(CMtMsg* msg, uint32_t, uint32_t) {
  TSnapFlagTwoFiles payload{};
  if (!SnapFlagOf(msg, 1, &payload.dwFlag) || !SnapFileOf(msg, 2, &payload.tOld) || !SnapFileOf(msg, 3, &payload.tNew))
    return 0;
  (void)PostMsgToObserver(kEvRenameRsp, &payload, nullptr, sizeof payload, 0);
  return 1;
}

uint32_t IMtSnapShot::OnSnapshotRenameOneFileNtf(CMtMsg* msg, uint32_t, uint32_t) {
  TSnapshotFileInfo_Api oldFile;
  TSnapshotFileInfo_Api newFile;
  if (!SnapFileOf(msg, 1, &oldFile) || !SnapFileOf(msg, 2, &newFile)) return 0;
  (void)PostMsgToObserver(kEvRenameNtf, &oldFile, &newFile, sizeof oldFile, sizeof newFile);
  return 1;
}

uint32_t IMtSnapShot::OnOsdSnapShotOpenNtf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kSnapSource, __LINE__, kSnapModule, "[CMtSnapShot::OnOsdSnapShotOpenNtf] .......");
  mtPrintfLn("[CMtSnapShot::OnOsdSnapShotOpenNtf] .......");
  return PostFlag(*this, msg, kEvOsdSnapshotOpen);
}
