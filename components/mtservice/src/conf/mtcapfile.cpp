// The call capability document: choosing it (LoadCallCapFromXmlFile) and
// reading it into call control's capability records (ParseCallCap).

#include "conf/mtcapfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include <google/protobuf/descriptor.h>

#include "conf/mtcall.h"
#include "mtcommon/mthelpers.h"
#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "mtxml/xml_doc.h"

namespace mtcapdoc {

// ---- the document as a small tree (built once from the cursor of CXmlDoc)

// The attributes the document's readers use.
constexpr const char* kCapAttrs[] = {"max_bit",   "id",        "name",     "profile",      "additionalmodes",
                                     "res",       "mpi",       "pack_time", "samp_freq",   "chnl_num",
                                     "opus_min_bit", "opus_max_bit", "vendor"};
// Deeper elements are not read (the deepest section runs eight levels).
constexpr int kMaxDepth = 16;

struct TCapNode {
  std::string name;
  std::map<std::string, std::string, std::less<>> attrs;
  bool hasText = false;
  std::string text;
  std::vector<TCapNode> children;

  // The first child element of that name; null when none.
  const TCapNode* Child(std::string_view childName) const {
    for (const auto& c : children) {
      if (c.name == childName) return &c;
    }
    return nullptr;
  }
  const std::string* Attr(std::string_view attr) const {
    const auto it = attrs.find(attr);
    return it != attrs.end() ? &it->second : nullptr;
  }
};

// Copies the element at the cursor and its descendants; the cursor ends
// where it started.
void Mirror(CXmlDoc& doc, TCapNode& node, int depth) {
  const char* value = doc.GetValue();
  node.name = value != nullptr ? value : "";
  for (const char* attr : kCapAttrs) {
    if (const char* v = doc.GetAttribute(attr); v != nullptr) node.attrs.emplace(attr, v);
  }
  if (const char* text = doc.GetText(); text != nullptr) {
    node.hasText = true;
    node.text = text;
  }
  if (depth >= kMaxDepth || doc.FirstChild() != 1) return;
  do {
    node.children.emplace_back();
    Mirror(doc, node.children.back(), depth + 1);
  } while (doc.NextSibling() == 1);
  (void)doc.GoUpstairs();
}

// ---- values

// Decimal text as a 32-bit number; text that does not start with a number
// reads 0 ("-1" reads 4294967295).
uint32_t Num(const std::string& text) {
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<uint32_t>(static_cast<int64_t>(v));
}
bool StartsWithNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// The first value of [first, last] (ascending) of the enumeration whose
// lower-case name contains the lower-case text (its first 32 characters);
// -1 when none does.
int NameMatch(const google::protobuf::EnumDescriptor* type, const std::string& text, int first, int last) {
  const std::string needle = Lower(std::string_view(text).substr(0, 32));
  for (int n = first; n <= last; ++n) {
    const auto* v = type->FindValueByNumber(n);
    if (v != nullptr && Lower(v->name()).find(needle) != std::string::npos) return n;
  }
  return -1;
}

// ---- the document's readers

using VidTable = std::map<uint32_t, mt::TVidFormatCap>;
using AudTable = std::map<uint32_t, mt::TAudDes>;

struct TCapTables {
  VidTable vid;
  AudTable aud;
};

bool ValidSampFreq(uint32_t v) { return mt::EmAacSampFreq_IsValid(static_cast<int>(v)); }
bool ValidChnlNum(uint32_t v) { return mt::EmAacChnlNum_IsValid(static_cast<int>(v)); }

void ReadVidItems(const TCapNode& section, uint32_t maxBit, VidTable& table) {
  for (const auto& item : section.children) {
    mt::TVidFormatCap cap;
    const std::string* id = item.Attr("id");
    const uint32_t key = id != nullptr ? Num(*id) : 0;
    int format = -1;
    if (const std::string* name = item.Attr("name"); name != nullptr) {
      format = NameMatch(mt::EmVidFormat_descriptor(), *name, mt::emVH261, mt::emVH265);
      if (format >= 0) cap.set_format(static_cast<mt::EmVidFormat>(format));
    }
    if (format == mt::emVH264) {
      if (const std::string* profile = item.Attr("profile"); profile != nullptr) {
        if (profile->find("hp") != std::string::npos) {
          cap.set_profile(mt::emHigh);
        } else if (profile->find("bp") != std::string::npos) {
          cap.set_profile(mt::emBaseline);
        }
      }
      if (const std::string* modes = item.Attr("additionalmodes");
          modes != nullptr && modes->find("RCD") != std::string::npos) {
        cap.set_h264_modes(mt::emModeRCD0);
      }
    }
    const bool mpiAsIs = format == mt::emVH264 || format == mt::emVH265;
    for (const auto& entry : item.children) {
      mt::TVidDes des;
      if (const std::string* res = entry.Attr("res"); res != nullptr) {
        const int r = NameMatch(mt::EmMtResolution_descriptor(), *res, 0, 59);
        if (r >= 0) des.set_res(static_cast<mt::EmMtResolution>(r));
      }
      if (const std::string* mpi = entry.Attr("mpi"); mpi != nullptr) {
        const uint32_t n = Num(*mpi);
        if (mpiAsIs) {
          des.set_mpi(n);
        } else if (n == 0) {
          // The frame interval divides 30: an entry with 0 is left out.
          MT_LOG_ERROR(kMdlMtConf, "[ParseCallCap] vid item id=%u: mpi 0 of a non-H.264/H.265 entry skipped\n",
                       key);
          continue;
        } else {
          des.set_mpi(30 / n);
        }
      }
      des.set_max_bitrate(maxBit);
      *cap.add_item() = des;
    }
    table[key] = cap;
  }
}

void ReadAudItems(const TCapNode& section, AudTable& table) {
  for (const auto& item : section.children) {
    mt::TAudDes des;
    const std::string* id = item.Attr("id");
    const uint32_t key = id != nullptr ? Num(*id) : 0;
    if (const std::string* name = item.Attr("name"); name != nullptr) {
      const int format = NameMatch(mt::EmAudFormat_descriptor(), *name, mt::emAG711a, mt::emAOpus);
      if (format >= 0) {
        des.set_format(static_cast<mt::EmAudFormat>(format));
        if (format == mt::emAG7221) des.set_g7221_rate(7);
        if (format == mt::emAMpegAACLC || format == mt::emAMpegAACLD) des.set_aac_rate(96);
      }
    }
    if (const std::string* v = item.Attr("pack_time"); v != nullptr) des.set_pack_time(Num(*v));
    if (const std::string* v = item.Attr("samp_freq"); v != nullptr) {
      if (ValidSampFreq(Num(*v))) {
        des.set_samp_freq(static_cast<mt::EmAacSampFreq>(Num(*v)));
      } else {
        MT_LOG_ERROR(kMdlMtConf, "[ParseCallCap] aud item id=%u: samp_freq %s is no sampling rate\n", key,
                     v->c_str());
      }
    }
    if (const std::string* v = item.Attr("chnl_num"); v != nullptr) {
      if (ValidChnlNum(Num(*v))) {
        des.set_chnl_num(static_cast<mt::EmAacChnlNum>(Num(*v)));
      } else {
        MT_LOG_ERROR(kMdlMtConf, "[ParseCallCap] aud item id=%u: chnl_num %s is no channel layout\n", key,
                     v->c_str());
      }
    }
    if (const std::string* v = item.Attr("opus_min_bit"); v != nullptr) des.set_opus_min_rate(Num(*v));
    if (const std::string* v = item.Attr("opus_max_bit"); v != nullptr) des.set_opus_max_rate(Num(*v));
    table[key] = des;
  }
}

// The ids of an id list, in document order (children without text skipped).
std::vector<uint32_t> Ids(const TCapNode& list) {
  std::vector<uint32_t> ids;
  for (const auto& c : list.children) {
    if (c.hasText) ids.push_back(Num(c.text));
  }
  return ids;
}

// One audio list from an id list; nothing when the element has no children.
void AddAudList(const TCapNode* list, AudTable& table, google::protobuf::RepeatedPtrField<mt::TAudCapList>& out) {
  if (list == nullptr || list->children.empty()) return;
  auto* caps = out.Add();
  for (uint32_t id : Ids(*list)) *caps->add_aud_list() = table[id];
}

void AddVidList(const TCapNode* list, VidTable& table, google::protobuf::RepeatedPtrField<mt::TVidCapList>& out,
                int label = -1) {
  if (list == nullptr || list->children.empty()) return;
  auto* caps = out.Add();
  for (uint32_t id : Ids(*list)) *caps->add_vid_list() = table[id];
  if (label >= 0) caps->set_vid_lab(static_cast<mt::EmMtVidLabel>(label));
}

// "pc_ass" and "video_ass" of an assistant send element: labelled lists.
void AddAssSendLists(const TCapNode* ass, VidTable& table, google::protobuf::RepeatedPtrField<mt::TVidCapList>& out) {
  if (ass == nullptr) return;
  AddVidList(ass->Child("pc_ass"), table, out, mt::emPcStreamVidLab);
  AddVidList(ass->Child("video_ass"), table, out, mt::emVideoStreamVidLab);
}

void ReadH323Block(const TCapNode& block, TCapTables& t, mt::TMtCap& cap) {
  const std::string* vendor = block.Attr("vendor");
  cap.set_vendor(vendor != nullptr ? MtCapVendorCode(*vendor) : 0);
  mt::TMtSendCap* send = cap.mutable_send_cap();
  mt::TMtRecvCap* recv = cap.mutable_recv_cap();
  if (const TCapNode* enc = block.Child("enc_cap"); enc != nullptr) {
    AddAudList(enc->Child("aud_cap"), t.aud, *send->mutable_main_aud_send_cap());
    AddVidList(enc->Child("vid_cap"), t.vid, *send->mutable_main_vid_send_cap());
    AddAssSendLists(enc->Child("ass_vid_cap"), t.vid, *send->mutable_ass_vid_send_cap());
  }
  const TCapNode* dec = block.Child("dec_cap");
  if (dec == nullptr) return;
  auto* aud = recv->add_main_aud_recv_cap();
  for (const auto& [id, des] : t.aud) *aud->add_aud_list() = des;
  auto* vid = recv->add_main_vid_recv_cap();
  for (const auto& [id, fmt] : t.vid) *vid->add_vid_list() = fmt;
  auto* ass = recv->add_ass_vid_recv_cap();
  for (const auto& [id, fmt] : t.vid) *ass->add_vid_list() = fmt;
  for (const auto& group : dec->children) {
    if (group.children.empty()) continue;
    const TCapNode& simu = group.children.front();
    if (simu.children.empty()) continue;
    auto* simuCap = recv->mutable_h323_dec_cap()->add_dec_simu_cap();
    if (const TCapNode* l = simu.Child("aud_cap"); l != nullptr) {
      for (uint32_t id : Ids(*l)) simuCap->add_aud_list(id);
    }
    if (const TCapNode* l = simu.Child("vid_cap"); l != nullptr) {
      for (uint32_t id : Ids(*l)) simuCap->add_main_vid_list(id);
    }
    if (const TCapNode* l = simu.Child("ass_vid_cap"); l != nullptr) {
      for (uint32_t id : Ids(*l)) simuCap->add_ass_vid_list(id);
    }
  }
}

// "no_multi_cap": one list per kind.
void ReadSipSingle(const TCapNode& node, TCapTables& t, mt::TMtCap& cap) {
  if (const TCapNode* enc = node.Child("enc_cap"); enc != nullptr) {
    mt::TMtSendCap* send = cap.mutable_send_cap();
    AddAudList(enc->Child("aud_cap"), t.aud, *send->mutable_main_aud_send_cap());
    AddVidList(enc->Child("vid_cap"), t.vid, *send->mutable_main_vid_send_cap());
    AddAssSendLists(enc->Child("ass_vid_cap"), t.vid, *send->mutable_ass_vid_send_cap());
  }
  if (const TCapNode* dec = node.Child("dec_cap"); dec != nullptr) {
    mt::TMtRecvCap* recv = cap.mutable_recv_cap();
    AddAudList(dec->Child("aud_cap"), t.aud, *recv->mutable_main_aud_recv_cap());
    AddVidList(dec->Child("vid_cap"), t.vid, *recv->mutable_main_vid_recv_cap());
    AddVidList(dec->Child("ass_vid_cap"), t.vid, *recv->mutable_ass_vid_recv_cap());
  }
}

// Every group of a "..._list" element is one list.
void AddAudGroups(const TCapNode* lists, AudTable& table, google::protobuf::RepeatedPtrField<mt::TAudCapList>& out) {
  if (lists == nullptr) return;
  for (const auto& group : lists->children) AddAudList(&group, table, out);
}
void AddVidGroups(const TCapNode* lists, VidTable& table, google::protobuf::RepeatedPtrField<mt::TVidCapList>& out) {
  if (lists == nullptr) return;
  for (const auto& group : lists->children) AddVidList(&group, table, out);
}

// "multi_cap": groups of lists.
void ReadSipMulti(const TCapNode& node, TCapTables& t, mt::TMtCap& cap) {
  if (const TCapNode* enc = node.Child("enc_cap"); enc != nullptr) {
    mt::TMtSendCap* send = cap.mutable_send_cap();
    AddAudGroups(enc->Child("aud_list"), t.aud, *send->mutable_main_aud_send_cap());
    AddVidGroups(enc->Child("vid_list"), t.vid, *send->mutable_main_vid_send_cap());
    AddAudGroups(enc->Child("ass_aud_list"), t.aud, *send->mutable_ass_aud_send_cap());
    AddAssSendLists(enc->Child("ass_vid_list"), t.vid, *send->mutable_ass_vid_send_cap());
  }
  if (const TCapNode* dec = node.Child("dec_cap"); dec != nullptr) {
    mt::TMtRecvCap* recv = cap.mutable_recv_cap();
    AddAudGroups(dec->Child("aud_list"), t.aud, *recv->mutable_main_aud_recv_cap());
    AddVidGroups(dec->Child("vid_list"), t.vid, *recv->mutable_main_vid_recv_cap());
    AddAudGroups(dec->Child("ass_aud_list"), t.aud, *recv->mutable_ass_aud_recv_cap());
    AddVidGroups(dec->Child("ass_vid_list"), t.vid, *recv->mutable_ass_vid_recv_cap());
  }
}

// Vendor codes 1..14, in table order.
constexpr const char* kVendorNames[kMtCapVendorMax] = {
    "NetMeeting", "quor", "huawei", "polycom", "polycom_mcu", "tandberg", "radvision",
    "vcon",       "sony", "vtel",   "zte",     "zte_mcu",     "codian",   "aethra",
};

constexpr uint32_t kDefaultMaxBit = 8192;

}  // namespace mtcapdoc

uint32_t MtCapVendorCode(const std::string& text) {
  const std::string needle = mtcapdoc::Lower(std::string_view(text).substr(0, 32));
  for (uint32_t i = 0; i < kMtCapVendorMax; ++i) {
    if (mtcapdoc::Lower(mtcapdoc::kVendorNames[i]).find(needle) != std::string::npos) return i + 1;
  }
  return 0;
}

bool ParseCallCap(CMtCall& call, CXmlDoc& doc) {
  using namespace mtcapdoc;
  if (doc.Return2Root() != 1 || doc.GetValue() == nullptr) return false;
  TCapNode root;
  Mirror(doc, root, 0);

  uint32_t maxBit = kDefaultMaxBit;
  if (const TCapNode* model = root.Child("model"); model != nullptr) {
    if (const std::string* v = model->Attr("max_bit"); v != nullptr && StartsWithNumber(*v)) maxBit = Num(*v);
  }
  TCapTables tables;
  if (const TCapNode* s = root.Child("vid_item"); s != nullptr) ReadVidItems(*s, maxBit, tables.vid);
  if (const TCapNode* s = root.Child("aud_item"); s != nullptr) ReadAudItems(*s, tables.aud);
  if (const TCapNode* s = root.Child("h323cap"); s != nullptr) {
    for (const auto& block : s->children) ReadH323Block(block, tables, *call.m_tH323CapList.add_mt_cap());
  }
  mt::TMtCap mainCap;
  mt::TMtCap subCap;
  if (const TCapNode* s = root.Child("sipcap"); s != nullptr) {
    if (const TCapNode* n = s->Child("no_multi_cap"); n != nullptr) ReadSipSingle(*n, tables, subCap);
    if (const TCapNode* n = s->Child("multi_cap"); n != nullptr) ReadSipMulti(*n, tables, mainCap);
  }
  call.m_tMainCap = mainCap;
  call.m_tSubCap = subCap;
  return true;
}

bool MtReadCapFile(const std::string& path, uint32_t maxBytes, std::string& text) {
  text.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.resize(static_cast<size_t>(maxBytes) + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const auto got = static_cast<size_t>(in.gcount());
  if (in.bad() || got > maxBytes) {  // grew past the cap while being read
    text.clear();
    return false;
  }
  text.resize(got);
  return true;
}

// ---- CMtCall: choosing the document

bool CMtCall::LoadCallCapFromXmlFile() {
  const uint32_t model = MtGetCurModel();
  if (model == 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::LoadCallCapFromXmlFile] emModel is wrong, so return ");
    return false;
  }
  // The file is looked for in the configuration directory only.
  char dir[256] = {};
  std::string path;
  if (MtGetSysDirPath(mt::emMtPathConfig, dir, sizeof dir, 0) == 1 && dir[0] != '\0') {
    path = std::string(dir) + "mtcap.xml";
  }
  struct stat st {};
  const bool found = !path.empty() && ::stat(path.c_str(), &st) == 0;
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::LoadCallCapFromXmlFile] load mtcap.xml, current workDir=%s, bFind=%d", dir,
              found ? 1 : 0);

  bool loaded = false;
  if (found) {
    std::string text;
    CXmlDoc doc;
    if (!MtReadCapFile(path, kMaxCapFileBytes, text) || !doc.Parse(text.c_str())) {
      // An unusable file (unreadable, larger than the cap, not XML) must not
      // leave the terminal without capabilities: the built-in document follows.
      MT_LOG_INFO(kMdlMtConf, "[CMtCall::LoadCallCapFromXmlFile] load mtcap.xml error ");
    } else {
      m_bUsedTmpMtCapxml = 1;
      (void)ParseCallCap(*this, doc);
      loaded = true;
    }
  }
  if (!loaded) {
    if (const char* builtIn = MtBuiltInCapXml(model); builtIn != nullptr) {
      CXmlDoc doc;
      if (doc.Parse(builtIn)) {
        (void)ParseCallCap(*this, doc);
      } else {
        MT_LOG_ERROR(kMdlMtConf, "[CMtCall::LoadCallCapFromXmlFile] built-in document of model %u unreadable\n",
                     model);
      }
    }
  }

  for (uint32_t type : {mt::emChanSendAudio, mt::emChanRecvAudio, mt::emChanSendVideo, mt::emChanRecvVideo,
                        mt::emChanSendAssVideo, mt::emChanRecvAssVideo, mt::emChanSendFecc, mt::emChanRecvFecc}) {
    m_mapChanNum[type] = 1;
  }
  m_mapChanNum[mt::emChanSendT120] = 0;
  m_mapChanNum[mt::emChanRecvT120] = 0;
  SetAllCapAppChan();
  return true;
}
