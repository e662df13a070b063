#pragma once
// Shared terminal helpers: system paths under the two base directories, the
// current terminal model and the sets keyed by model, product ids, composite
// key texts, audio/video format and resolution maps, far-end camera maps and
// the pick of a free H.323 calling port.
//
// Models, formats, resolutions, directions, codec components, channel types,
// path types and file types are the schema's enumerations (EmMtModel,
// EmAudFormat, EmVidFormat, EmMtResolution, EmDirection, EmCodecComponent,
// EmMtChanType, EmMtPathType, EmMtFile) passed as their numbers.
//
// State: only the two base directories and the path tables, written during
// start-up (MtSetSysPathPrefix, MtInitSysPaths) and read afterwards from any
// task without a lock. The model and camera helpers read the data store at
// every call. None of these functions throws.

#include <cstdint>
#include <string>

namespace mt {
class TMTVidSrc2FarCtrlIdGroup;
}

// ---- paths ------------------------------------------------------------------------

// EmSysPathPrefix: which base directory MtSetSysPathPrefix sets.
enum : uint32_t {
  kMtSysPathConf = 0,  // emSysPathConf
  kMtSysPathLog = 1,   // emSysPathLog
};

// Kind 0 stores the path as the configuration base, any other kind as the
// log base; at most 127 characters are kept. A null path stores "".
void MtSetSysPathPrefix(const char* path, uint32_t kind);
// Prefixes the directory and file tables with the configuration base and
// the log directory and file with the log base, then creates the
// directories. Run once per process, after the bases are set. 1.
int MtInitSysPaths();
// The same two operations under their other names (isLog non-zero: log base).
void MtSetSysBaseDir(const char* path, int isLog);
int MtMakeSysPaths();

// 1 when the type has a path, else 0 (buffer untouched). logFlag 0 searches
// the file table (EmMtFile); a non-zero logFlag knows only type 9, the log
// file. With a null buffer or size 0 nothing is copied (the result still
// says whether the type has a path). When the path and its terminating zero
// do not fit in size bytes the result is 0 and the buffer is left as it was.
int MtGetSysFilePath(uint32_t type, char* buffer, uint32_t size, int logFlag);
// The same over the directory table (EmMtPathType); with a non-zero logFlag
// only type 3, the log directory, is known.
int MtGetSysDirPath(uint32_t type, char* buffer, uint32_t size, int logFlag);
// 0 for a null buffer, else as MtGetSysDirPath.
int MtGetSysDirPathChecked(uint32_t type, char* buffer, uint32_t size, int logFlag);
// 0 for a null path or destination or a length of 0; else 1 after copying
// the characters of path[0..length) up to and including the last "/" (no
// terminator is written; nothing is copied when there is no "/").
int MtGetFileDir(const char* path, uint32_t length, char* destination);

// ---- terminal model ---------------------------------------------------------------

// The model field of the terminal record under emMt_Rt_TerlInfo; 0 when the
// key cannot be read.
uint32_t MtGetCurModel();
// 1 when the current model is in the set, else 0 (also for model 0).
int MtIsMobileModel();
int MtCurModelFlagA();
int MtIsEntryModel();
// Build switches of this system: 1 and false.
int MtIsBusiSecSoftMt();
bool MtIsBusiSecMt();
// Product id of the current model ("orbmt" with a print line when the model
// has none) and the version id "VN-20".
void GetProductIdAndVersionId(std::string& productId, std::string& versionId);
// The model whose product id equals the text exactly; 0 when none (or null).
uint32_t MtGetModelByProductId(const char* productId);
// 2 or 1 main video channels by the current model, 1 assistant channel; an
// unlisted model prints a line and gives 1 and 1.
void GetMainVideoNumAndAssVideoNum(uint32_t& mainNum, uint32_t& assNum);
// The TBOOL32 under emMt_Rt_IsOVRATerl, the key the terminal service keeps; false when it cannot be read.
bool MtIsVORNTerl();

// ---- composite key texts ----------------------------------------------------------

// 0 for a null prefix; else 1 and out = prefix "*" a "*" b, each number in
// unsigned decimal or "INVALID_U32" for 0xFFFFFFFF, cut to 127 characters.
int MtMakeStarKey(const char* prefix, uint32_t a, uint32_t b, std::string& out);
// 1 when the text starts with the prefix and the part after the prefix and
// one more character holds a "*" that is neither its first nor its last
// character; a and b are then the numbers before and after that "*"
// ("INVALID_U32" gives 0xFFFFFFFF, other texts their decimal value or 0).
// Otherwise 0 and the outputs are untouched.
int MtParseStarKey(const char* text, const char* prefix, uint32_t& a, uint32_t& b);

// ---- media and device maps ----------------------------------------------------------

uint8_t MtAudFormatToPayload(uint32_t format);    // 255 when the format has no row
uint32_t MtPayloadToAudFormat(uint32_t payload);  // low 8 bits; 13 (emAudEnd) when none
uint8_t MtVidFormatToPayload(uint32_t format);    // 255 when none
uint32_t MtPayloadToVidFormat(uint32_t payload);  // low 8 bits; 7 (emVEnd) when none
// Always 0; kbps = the format's bit rate, 64 for a format without a row.
int MtGetAudBitrate(uint32_t format, uint16_t& kbps);
// kbps = the format's bit rate (the same table), 64 for a format without a
// row; what a channel sends at when the peer asks it to send audio.
void MtAudFormatToBitrate(uint32_t format, uint16_t& kbps);
// 0 and the size when the resolution has a row; else 1 and 0 x 0.
int MtGetWidthHeightByRes(uint32_t res, uint32_t& width, uint32_t& height);
// 0 and the lowest id of that size; else 1 and res untouched.
int MtGetResByWidthHeight(uint32_t width, uint32_t height, uint32_t& res);
// Codec component -> channel type (12, emChanTypeEnd, when none).
uint32_t MtMapCodecIndex10(uint32_t codecComponent);
// Channel type -> codec component (20, emCodecInvalid, when none).
uint32_t MtMapCodecIndex8(uint32_t chanType);
// Direction (0 up .. 3 right) <-> H.281 pan/tilt request code.
uint32_t MtDirectionToFeccReq(uint32_t direction);  // 0 for others
uint32_t MtFeccReqToDirection(uint32_t feccReq);    // 10 (emDirInvalid) for others
// Far-end camera maps over emHD_Rt_VidSrc2FarCtrlId.
// 1 and the first group of that codec component and index; else 0.
int MtGetVidSrc2FarCtrlIdGroup(mt::TMTVidSrc2FarCtrlIdGroup& group, uint32_t codecComponent,
                               uint32_t componentIndex);
// video_src_id of the group's entry for the port; -1 when missing.
int32_t MtGetFarCtrlIdByVidSrc(uint32_t videoPort, uint32_t codecComponent, uint32_t componentIndex);
// inner_video_src of the group's entry for the far-end id; 0 when missing.
uint32_t MtGetVidSrcByFarCtrlId(uint32_t farCtrlId, uint32_t codecComponent, uint32_t componentIndex);
// Address type of a dial string: 0 IP, 1 E.164, 2 alias.
uint32_t MtGetAddrType(const char* text, uint32_t length);

// ---- ports ------------------------------------------------------------------------

// A port from low to high whose TCP port and the UDP port below it are free
// on IPv4, picked at random (at most 21 tries; the 21st is taken whatever
// its state). high == low gives low; high < low gives 0.
uint16_t MtGetH323CallingPortFromRange(uint16_t low, uint16_t high);
