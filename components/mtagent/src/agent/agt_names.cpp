// Terminal values in the NMS's vocabulary. Every map is one table of
// {terminal value, NMS name} rows in the NMS's order, read by one lookup;
// the output-mode table serves both directions.

#include "agent/agt_names.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "agent/agent_app.h"
#include "agent/agent_handler.h"
#include "agent/agt_util.h"
#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/os.h"

namespace {

struct AgtNameRow {
  uint32_t value;
  const char* name;
};

// Device types of the terminal models (EmMtModel); models that share a text
// have a row each.
constexpr AgtNameRow kAgtNameModels[] = {
    {1, "ORB for Windows"},
    {2, "ORB for iPad"},
    {3, "ORB for iPhone"},
    {7, "ORB for Android"},
    {8, "ORB for Android"},
    {16, "Lumalink"},
    {17, "Novadesk for iPad"},
    {18, "Novadesk for iPhone"},
    {19, "Novadesk for Android"},
    {20, "Novadesk for Android"},
    {22, "ORB Vireo"},
    {51, "ORB-S for Windows"},
    {54, "ORB-S for Android Pad"},
    {55, "ORB-S for Android Phone"},
    {86, "ORB-RTC for Android"},
    {87, "ORB-RTC for iOS"},
    {88, "ORB-RTC for MacOS"},
    {89, "ORB-RTC for Windows"},
    {90, "Lumalink-RTC for Android"},
    {91, "Lumalink-RTC for iOS"},
    {92, "Lumalink-RTC for MacOS"},
    {93, "Lumalink-RTC for Windows"},
};

// Server types (EmServerType): the registration servers and the RTC server
// are all "PAS".
constexpr AgtNameRow kAgtNameServerTypes[] = {
    {0, "APS"},
    {1, "XNU"},
    {2, "SUS"},
    {3, "NMS"},
    {4, "NDS"},
    {5, "PAS"},
    {6, "PAS"},
    {7, "PAS"},
    {8, "NTP"},
    {9, "VRS"},
    {10, "CMS"},
    {11, "CMS"},
    {12, "VRS"},
    {13, "DCS"},
    {14, "NS"},
    {15, "KIS"},
    {16, "PAS"},
};

// Audio input ports (EmHDAudPortIn).
constexpr AgtNameRow kAgtNameAudInPorts[] = {
    {1, "DMic1"},
    {2, "DMic2"},
    {3, "XLR"},
    {4, "WMic1"},
    {5, "WMic2"},
    {6, "WMic3"},
    {7, "RCA"},
    {8, "TRS3_5"},
    {9, "HDMI1"},
    {10, "HDMI2"},
    {11, "HDMI3"},
    {12, "DHDMI"},
    {13, "SDI1"},
    {14, "SDI2"},
    {15, "HDBaseT1"},
    {16, "HDBaseT2"},
    {17, "DsiMic1"},
    {18, "DsiMic2"},
};

// Audio output ports (EmHDAudPortOut).
constexpr AgtNameRow kAgtNameAudOutPorts[] = {
    {1, "RCA"},
    {2, "TRS6_5"},
    {3, "TRS3_5"},
    {4, "DHDMI1"},
    {5, "DHDMI2"},
    {6, "HDMI"},
    {7, "SDI"},
    {8, "HDMI1"},
    {9, "HDMI2"},
};

// Fixed tags of the built-in cameras (EmMtVideoPort).
constexpr AgtNameRow kAgtNameInnerCameras[] = {
    {2, "InnerCamera"},
    {33, "InnerCamera2"},
    {34, "InnerCamera3"},
    {35, "InnerCamera4"},
};

// Output modes (EmVideoOutPutMode), both directions; names match exactly.
constexpr AgtNameRow kAgtNameOutputModes[] = {
    {1, "1080P_24fps"},
    {2, "1080P_25fps"},
    {3, "1080P_30fps"},
    {4, "1080P_50fps"},
    {6, "1080P_60fps"},
    {7, "1080i_50Hz"},
    {8, "1080i_60Hz"},
    {9, "720P_50fps"},
    {11, "720P_60fps"},
    {16, "1080P_29.97fps"},
    {17, "1080P_59.94fps"},
    {18, "VGA(640x480)_60Hz"},
    {19, "VGA(640x480)_75Hz"},
    {20, "SVGA(800x600)_60Hz"},
    {21, "SVGA(800x600)_75Hz"},
    {22, "XGA(1024x768)_60Hz"},
    {23, "XGA(1024x768)_75Hz"},
    {24, "SXGA(1280x1024)_60Hz"},
    {25, "WXGA(1280x768)_60Hz"},
    {26, "WXGA(1280x768)_75Hz"},
    {27, "WXGA(1280x800)_60Hz"},
    {28, "WXGA(1280x800)_75Hz"},
    {29, "WXGA(1366x768)_60Hz"},
    {30, "UXGA(1600x1200)_60Hz"},
    {31, "WSXGA(1440x900)_60Hz"},
    {32, "WSXGA+(1680x1050)_60Hz"},
    {33, "4K(3840x2160)_30fps"},
};

// Video codecs (EmVidFormat).
constexpr AgtNameRow kAgtNameVideoFormats[] = {
    {0, "H261"},
    {1, "H262"},
    {2, "H263"},
    {3, "H263+"},
    {4, "H264"},
    {5, "MPEG4"},
    {6, "H265"},
};

// SIP connection types (emMt_Cfg_SipConnection).
constexpr AgtNameRow kAgtNameSipLinks[] = {
    {0, "udp"},
    {1, "tcp"},
    {2, "tls"},
    {3, "gm_tls"},
};

// Call protocols (EmConfProtocol); the others have no NMS text.
constexpr AgtNameRow kAgtNameCallProtocols[] = {
    {1, "h323"},
    {2, "sip"},
    {5, "rtc"},
};

// NMS login codes that are EmNmsLoginResult values as they are: success,
// wrong device id, repeated login, wrong device type, disconnected.
constexpr uint32_t kAgtNameLoginCodes[] = {0, 1, 2, 3, 255};
constexpr uint32_t kAgtNameLoginFallback = 1;  // wrong device id

constexpr size_t kAgtNameTimeTextMax = 30;  // characters of a local time text

// The row of a value, null when the table has none.
const AgtNameRow* AgtNameFind(std::span<const AgtNameRow> rows, uint32_t value) {
  for (const AgtNameRow& row : rows) {
    if (row.value == value) return &row;
  }
  return nullptr;
}

// The first row of a name (exact match), null when the table has none.
const AgtNameRow* AgtNameFind(std::span<const AgtNameRow> rows, const char* name) {
  for (const AgtNameRow& row : rows) {
    if (std::strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

// The buffer rule of the name functions: only the low 8 bits of len count;
// the name is cut to that length less one and terminated. A length of 0
// writes nothing: there is no room for the terminator.
void AgtNameCopy(char* buf, uint32_t len, const char* name) {
  const size_t room = len & 0xFFu;
  if (room == 0) return;
  size_t n = std::strlen(name);
  if (n > room - 1) n = room - 1;
  std::memcpy(buf, name, n);
  buf[n] = '\0';
}

// A name by value into a buffer; unknown values leave the buffer. 0 for a
// null buffer, else 1.
int AgtNameToBuffer(std::span<const AgtNameRow> rows, uint32_t value, char* buf, uint32_t len) {
  if (buf == nullptr) return 0;
  if (const AgtNameRow* row = AgtNameFind(rows, value)) AgtNameCopy(buf, len, row->name);
  return 1;
}

}  // namespace

namespace AGENT {

void ModelMt2Nms(uint32_t model, std::string& text) {
  if (const AgtNameRow* row = AgtNameFind(kAgtNameModels, model)) {
    text = row->name;
    return;
  }
  MT_LOG_ERROR(kAgentModule, "[AGENT::ModelMt2Nms] can not find [%s]",
               AgtEnumName(mt::EmMtModel_descriptor(), model).c_str());
}

}  // namespace AGENT

void AgtServerTypeName(uint32_t svrType, std::string& text) {
  if (const AgtNameRow* row = AgtNameFind(kAgtNameServerTypes, svrType)) text = row->name;
}

int AgtAudInPortName(uint32_t port, char* buf, uint32_t len) {
  return AgtNameToBuffer(kAgtNameAudInPorts, port, buf, len);
}

int AgtAudOutPortName(uint32_t port, char* buf, uint32_t len) {
  return AgtNameToBuffer(kAgtNameAudOutPorts, port, buf, len);
}

int AgtSipLinkProtocolText(std::string& text) {
  const auto connection = AgtRead<mt::TU32>("emMt_Cfg_SipConnection");  // unreadable: 0, "udp"
  const AgtNameRow* row = AgtNameFind(kAgtNameSipLinks, connection.value());
  text = row != nullptr ? row->name : "";
  return 1;
}

void AgtCallProtocolText(std::string& text) {
  const auto protocol = AgtRead<mt::TMTCallerProtocol>("emMt_Cfg_CallProtocol");  // unreadable: no protocol, ""
  const AgtNameRow* row = AgtNameFind(kAgtNameCallProtocols, static_cast<uint32_t>(protocol.protocol()));
  text = row != nullptr ? row->name : "";
}

int ConverNmsLoginErrToMtRes(uint32_t dwErrCode, uint32_t& result) {
  for (uint32_t code : kAgtNameLoginCodes) {
    if (code == dwErrCode) {
      result = dwErrCode;
      return 1;
    }
  }
  MT_LOG_ERROR(kAgentModule, "[ConverNmsLoginErrToMtRes] dwErrCode:%d ", static_cast<int>(dwErrCode));
  result = kAgtNameLoginFallback;
  return 1;
}

void AgtMakeTimeText(std::string& text) {
  TZurLocalTime now{};
  (void)ZurGetLocalTime(&now);
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%d/%02d/%02d:%02d:%02d:%02d", now.wYear, now.wMonth, now.wDay,
                              now.wHour, now.wMinute, now.wSecond);
  text.assign(buf, n > 0 ? std::min<size_t>(static_cast<size_t>(n), kAgtNameTimeTextMax) : 0);
}

int CMtAgentMsgHandler::GetVideoPortTagName(uint32_t port, char* buf, uint32_t len) {
  if (buf == nullptr) return 0;
  if (const AgtNameRow* row = AgtNameFind(kAgtNameInnerCameras, port)) {
    AgtNameCopy(buf, len, row->name);
    return 1;
  }
  const auto tags = AgtRead<mt::TMTVideoSrcTagList>("emHD_Cfg_VideoSrcTag");  // unreadable: no tags
  for (const mt::TMTVideoSrcTag& tag : tags.video_tag_list()) {
    if (static_cast<uint32_t>(tag.video_port_id()) == port) {
      AgtNameCopy(buf, len, tag.video_port_tag().c_str());
      return 1;
    }
  }
  AgtNameCopy(buf, len, "NULL");
  MT_LOG_ERROR(kAgentModule, "CMtAgentMsgHandler::GetVideoPortTagName[%s] ",
               AgtEnumName(mt::EmMtVideoPort_descriptor(), port).c_str());
  return 1;
}

int CMtAgentMsgHandler::ConvertNameToResolution(const char* pszName, uint32_t& mode) {
  if (pszName == nullptr) return 0;
  if (const AgtNameRow* row = AgtNameFind(kAgtNameOutputModes, pszName)) {
    mode = row->value;
    return 1;
  }
  MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::ConvertNameToResolution] pszName[%s]", pszName);
  return 1;
}

int CMtAgentMsgHandler::GetResolutionName(uint32_t mode, char* buf, uint32_t len) {
  if (buf == nullptr) return 0;
  if (const AgtNameRow* row = AgtNameFind(kAgtNameOutputModes, mode)) {
    AgtNameCopy(buf, len, row->name);
    return 1;
  }
  MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::GetResolutionName] [%s]",
               AgtEnumName(mt::EmVideoOutPutMode_descriptor(), mode).c_str());
  return 1;
}

int CMtAgentMsgHandler::GetVideoFormtName(uint32_t format, char* buf, uint32_t len) {
  if (buf == nullptr) return 0;
  if (const AgtNameRow* row = AgtNameFind(kAgtNameVideoFormats, format)) {
    AgtNameCopy(buf, len, row->name);
    return 1;
  }
  MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::GetVideoFormtName] [%s]",
               AgtEnumName(mt::EmVidFormat_descriptor(), format).c_str());
  return 1;
}
