// IMtDcsCtrl: the replay of a board's cached element files.
//
// A successful element-cache index download (mtdcsctrl_transfer.cpp) lists
// the board's element files; they are downloaded one after the other, each
// element decoded with the entity decoder the service uses (its schema
// record, then the API record through the whiteboard converters, which clip
// every list) and posted as the live operation's event with the cached flag
// set. A failed download is tried again on the session's timer 29506 (on the
// API task), four attempts in all, 5000 ms apart.
//
// The bounds (mtdcsctrl_files.h): an index or an element file of more JSON
// tokens than its bound is refused before it is parsed (a refused index ends
// the board failed; a refused file is passed over like a bad one), an index
// gives at most 4096 files, a file at most 16384 elements and a board at most
// 65536, the first ones.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apiconv_util.h"
#include "httpstack/httpstack.h"
#include "json/json.h"
#include "mtapi_app.h"
#include "mtdcsctrl.h"
#include "mtdcsctrl_files.h"
#include "mtdcsentity/dcs_entity.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"

namespace {

using dcsfiles::kLogModule;

// How the replay reads an element's operation: the first nine matrix values
// (the tenth slot stays empty), and only the picture ids an element holds (at
// most its record's 3001).
const mtdcsentity::EntityReadRules kReplayRules{9, true, 3001};

constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

// One element-file request, from DownloadCacheElementData to its completion
// (which frees it). The owner holds a reference while the request is out.
struct DcsElementContext {
  DcsElementContext() = default;
  DcsElementContext(const DcsElementContext&) = delete;
  DcsElementContext& operator=(const DcsElementContext&) = delete;
  ~DcsElementContext() {
    if (owner != nullptr) owner->Release();
  }
  std::string url;
  IMtDcsCtrl* owner = nullptr;
};

// The member read as JSON would give it to a C reader: a number of another
// kind converted, anything else 0 / empty.
uint32_t UnsignedOf(const Json::Value& v) {
  if (v.isUInt()) return v.asUInt();
  if (v.isInt()) return static_cast<uint32_t>(v.asInt());
  if (v.isDouble()) {
    const double d = v.asDouble();
    return d >= 0 && d <= 4294967295.0 ? static_cast<uint32_t>(d) : 0;
  }
  return 0;
}

int32_t IntOf(const Json::Value& v) {
  if (v.isInt()) return v.asInt();
  if (v.isUInt()) return static_cast<int32_t>(v.asUInt());
  if (v.isDouble()) {
    const double d = v.asDouble();
    return d >= -2147483648.0 && d <= 2147483647.0 ? static_cast<int32_t>(d) : 0;
  }
  return 0;
}

std::string TextOf(const Json::Value& v) { return v.isString() ? v.asString() : std::string(); }

const Json::Value& Member(const Json::Value& object, const char* key) {
  static const Json::Value kNull;
  return object.isObject() ? object[key] : kNull;
}

// The end of a replay (8124) and the begin (8123).
void PostEnd(const IMtDcsCtrl& owner, const std::string& tabId, uint32_t sequence, bool success) {
  TDcsCacheElementParseResult_Api end;
  std::memset(&end, 0, sizeof end);
  apiconv::CopyText(end.achTabid, sizeof end.achTabid, tabId);
  end.dwMsgSequence = sequence;
  end.bSuccess = success ? 1 : 0;
  MT_LOG_INFO(kLogModule, "[CMtDcsCtrl] element replay of %s ends: sequence %u, success %d", end.achTabid,
              sequence, int(end.bSuccess));
  (void)owner.PostMsgToObserver(dcsfiles::kEvReplayEnd, &end, nullptr, sizeof end, 0);
}

// The operation's API record from its schema record, posted with the content.
template <class Pb, class Api>
void PostRecord(const IMtDcsCtrl& owner, uint32_t event, const TDCSOperContent_Api& content,
                const google::protobuf::Message* record, int (*convert)(const Pb*, Api*)) {
  const auto* pb = dynamic_cast<const Pb*>(record);
  if (pb == nullptr) return;
  auto api = std::make_unique<Api>();
  std::memset(static_cast<void*>(api.get()), 0, sizeof(Api));
  (void)convert(pb, api.get());
  (void)owner.PostMsgToObserver(event, &content, api.get(), sizeof content, sizeof(Api));
}

// Posts one decoded operation (a schema record of ReadEntityRecord) as its
// event; a rotation's tab id goes into the content for it and the elements
// after it.
void PostOperation(const IMtDcsCtrl& owner, int32_t oper, const google::protobuf::Message* record,
                   TDCSOperContent_Api* content) {
  const uint32_t event = dcsfiles::kEvOperFirst + static_cast<uint32_t>(oper);
  switch (oper) {
    case 0: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbLineOperInfo); break;
    case 1: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbCircleOperInfo); break;
    case 2: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbRectangleOperInfo); break;
    case 3: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbPencilOperInfo); break;
    case 4: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbColorPenOperInfo); break;
    case 5: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbImageOperInfo); break;
    case 6: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbAddSubPageInfo); break;
    case 7: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbEraseOperInfo); break;
    case 8: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbZoomInfo); break;
    case 9:
    case 10: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbTabPageIdInfo); break;
    case 11:
    case 12: {
      if (const auto* tab = dynamic_cast<const mt::TString*>(record)) {
        apiconv::CopyText(content->achTabid, sizeof content->achTabid, tab->value());
      }
      (void)owner.PostMsgToObserver(event, content, nullptr, sizeof *content, 0);
      break;
    }
    case 13: (void)owner.PostMsgToObserver(event, content, nullptr, sizeof *content, 0); break;
    case 14: PostRecord(owner, event, *content, record, &Pb2Api_TDCSScrollScreenInfo); break;
    case 15:
    case 16: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbDisPlayInfo); break;
    case 17: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbReginEraseOperInfo); break;
    case 18: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbInsertPicOperInfo); break;
    case 19:
    case 20:
    case 21: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbPitchPicOperInfo); break;
    case 22: PostRecord(owner, event, *content, record, &Pb2Api_TDCSWbDelPicOperInfo); break;
    default: break;
  }
}

// A board that failed leaves the queue with its sequence and retries, so
// the next replay starts clean (the caller holds the lock): its tab id, for
// the failed end.
std::string DropFailedBoard(DcsFileState& files) {
  std::string tab = std::move(files.boards.front().tabId);
  files.boards.pop_front();
  files.lastSequence = -1;
  files.retryCount = 0;
  return tab;
}

void DcsApiCacheElementCallBack(int code, int status, const char* body, uint32_t len, uint32_t, uint32_t,
                                void* user) {
  std::unique_ptr<DcsElementContext> ctx(static_cast<DcsElementContext*>(user));
  if (!ctx || ctx->owner == nullptr) return;
  IMtDcsCtrl& owner = *ctx->owner;
  DcsFileState& files = owner.Files();
  if (code != kHttpStackOk || status != 200 || body == nullptr || len == 0) {
    MT_LOG_WARN(kLogModule, "[DcsApiCacheElementCallBack] element file not got (code %d, HTTP %d, %u bytes): "
                            "tried again in %u ms", code, status, len, dcsfiles::kRetryMs);
    // The retry runs on the API task (the session's instance timer).
    if (MtApiSetSessionTimer(owner.SessionId(), kDcsRetryDownloadTimer, dcsfiles::kRetryMs) == 0) return;
    // Without the timer no retry would come: the board ends failed now.
    MT_LOG_WARN(kLogModule, "[DcsApiCacheElementCallBack] the retry timer did not start (session %d)",
                int(owner.SessionId()));
    std::string failedTab;
    bool failed = false;
    {
      std::lock_guard<std::mutex> g(files.lock);
      if (!files.boards.empty()) {
        failed = true;
        failedTab = DropFailedBoard(files);
      }
      files.lastSequence = -1;
      files.retryCount = 0;
      files.busy = false;
    }
    if (failed) PostEnd(owner, failedTab, dcsfiles::kNoSequence, false);
    owner.DownloadCacheElementData();  // the next board, if any
    return;
  }
  {
    std::lock_guard<std::mutex> g(files.lock);
    files.retryCount = 0;
  }
  owner.SendElementOperationList(std::string_view(body, len));

  // The file is done: the next one of the board, else the board's end and
  // the next board.
  std::string endedTab;
  uint32_t endedSequence = 0;
  bool ended = false;
  bool next = false;
  {
    std::lock_guard<std::mutex> g(files.lock);
    if (!files.boards.empty()) {
      DcsReplayBoard& board = files.boards.front();
      if (!board.urls.empty() && board.urls.front() == ctx->url) board.urls.pop_front();
      // A board at its bound of elements asks for no more files.
      if (board.elements >= dcsfiles::kMaxBoardElements) board.urls.clear();
      if (board.urls.empty()) {
        ended = true;
        endedTab = board.tabId;
        endedSequence = static_cast<uint32_t>(files.lastSequence);
        files.boards.pop_front();
        files.lastSequence = -1;
      }
    }
    next = !files.boards.empty();
    files.busy = false;
  }
  if (ended) PostEnd(owner, endedTab, endedSequence, true);
  if (next) owner.DownloadCacheElementData();
}

}  // namespace

void IMtDcsCtrl::GetCacheElementUrlList(std::string_view index, std::string_view prefix) {
  if (dcsfiles::CountJsonTokens(index, dcsfiles::kMaxIndexTokens) > dcsfiles::kMaxIndexTokens) {
    // Refused unparsed: the board ends failed, so whoever waits for it goes on.
    std::string tabId;
    {
      std::lock_guard<std::mutex> g(m_files->lock);
      tabId.swap(m_files->indexTabId);
    }
    MT_LOG_WARN(kLogModule, "[CMtDcsCtrl::GetCacheElementUrlList] index of board %s refused: %zu bytes, more than %zu "
                            "JSON tokens", tabId.c_str(), index.size(), dcsfiles::kMaxIndexTokens);
    PostEnd(*this, tabId, dcsfiles::kNoSequence, false);
    return;
  }
  Json::Value root;
  if (!mtdcsentity::ParseEntityJson(index, &root) || !root.isObject()) {
    MT_LOG_WARN(kLogModule, "[CMtDcsCtrl::GetCacheElementUrlList] Invalid Json Format!!!");
    return;
  }
  const std::string wbindex = TextOf(root["wbindex"]);
  const Json::Value& list = root["filelist"];
  const uint32_t listed = list.isArray() ? list.size() : 0;
  const uint32_t wanted = std::min(UnsignedOf(root["filenum"]), listed);
  const uint32_t n = std::min(wanted, dcsfiles::kMaxElementFiles);
  if (n < wanted) {
    MT_LOG_WARN(kLogModule, "[CMtDcsCtrl::GetCacheElementUrlList] %u element files listed: the first %u are replayed",
                wanted, n);
  }
  std::string tabId;
  {
    std::lock_guard<std::mutex> g(m_files->lock);
    tabId.swap(m_files->indexTabId);
  }
  if (tabId.empty()) tabId = wbindex;
  if (n == 0) {
    PostEnd(*this, wbindex, dcsfiles::kNoSequence, true);
    return;
  }
  const std::optional<dcsfiles::DcsUrl> base = dcsfiles::ParseDcsUrl(prefix);
  DcsReplayBoard board;
  board.tabId = tabId;
  // For each position 1..n the first of the first n entries with that id.
  std::vector<uint32_t> firstOf(n + 1, kNoEntry);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t id = UnsignedOf(Member(list[k], "id"));
    if (id >= 1 && id <= n && firstOf[id] == kNoEntry) firstOf[id] = k;
  }
  for (uint32_t i = 1; i <= n; ++i) {
    if (firstOf[i] == kNoEntry) continue;  // no file at this position
    {
      const Json::Value& entry = list[firstOf[i]];
      const std::string source = TextOf(Member(entry, "source"));
      const std::string url = std::string(prefix) + source;
      const std::optional<dcsfiles::DcsUrl> joined = dcsfiles::ParseDcsUrl(url);
      if (!base || !dcsfiles::ElementSourceAllowed(source) || !joined || joined->scheme != base->scheme ||
          joined->host != base->host || joined->port != base->port) {
        MT_LOG_WARN(kLogModule, "[CMtDcsCtrl::GetCacheElementUrlList] element file %u refused: source \"%.*s\"", i,
                    static_cast<int>(std::min<size_t>(source.size(), 128)), source.c_str());
      } else {
        board.urls.push_back(url);
      }
    }
  }
  MT_LOG_INFO(kLogModule, "[CMtDcsCtrl::GetCacheElementUrlList] board %s: %u of %u element files", tabId.c_str(),
              static_cast<unsigned>(board.urls.size()), n);
  if (board.urls.empty()) {
    PostEnd(*this, tabId, dcsfiles::kNoSequence, false);
    return;
  }
  std::lock_guard<std::mutex> g(m_files->lock);
  m_files->boards.push_back(std::move(board));
}

void IMtDcsCtrl::DownloadCacheElementData() {
  std::string url;
  std::string refusedTab;
  bool refused = false;
  {
    std::lock_guard<std::mutex> g(m_files->lock);
    // One request of a replay at a time: the running one goes on by itself.
    if (m_files->busy) return;
    while (!m_files->boards.empty() && m_files->boards.front().urls.empty()) m_files->boards.pop_front();
    if (m_files->boards.empty()) {
      MT_LOG_INFO(kLogModule, "[CMtDcsCtrl::DownloadCacheElementData] No Element Url!!!");
      return;
    }
    DcsReplayBoard& board = m_files->boards.front();
    url = board.urls.front();
    if (url.size() > dcsfiles::kMaxUrl) {
      // Never cut (another file would be asked for): the board fails.
      refused = true;
      refusedTab = DropFailedBoard(*m_files);
    } else {
      m_files->busy = true;
    }
  }
  if (refused) {
    MT_LOG_WARN(kLogModule, "[CMtDcsCtrl::DownloadCacheElementData] element URL of %zu characters refused (at most "
                            "512)", url.size());
    PostEnd(*this, refusedTab, dcsfiles::kNoSequence, false);
    DownloadCacheElementData();  // the next board, if any
    return;
  }
  auto ctx = std::make_unique<DcsElementContext>();
  ctx->url = url;
  AddRef();
  ctx->owner = this;
  HttpStack_PostRequest(HttpStack_Instance(), url.c_str(), "", kHttpStackGet, &DcsApiCacheElementCallBack,
                        ctx.release(), nullptr, 0, 0);
}

int IMtDcsCtrl::OnRetryDownloadCache(CMessage*) {
  MT_LOG_INFO(kLogModule, "[CMtDcsCtrl::OnRetryDownloadCache]...");
  (void)MtApiKillSessionTimer(SessionId(), kDcsRetryDownloadTimer);
  std::string failedTab;
  bool failed = false;
  {
    std::lock_guard<std::mutex> g(m_files->lock);
    if (m_files->boards.empty()) {
      m_files->busy = false;
      return 1;
    }
    if (++m_files->retryCount > dcsfiles::kMaxRetries) {
      // The failed end: the board's files, its tab id and the sequence go,
      // so the next replay starts clean.
      failed = true;
      failedTab = DropFailedBoard(*m_files);
    }
    m_files->busy = false;
  }
  if (failed) PostEnd(*this, failedTab, dcsfiles::kNoSequence, false);
  DownloadCacheElementData();  // the same file again, or the next board
  return 1;
}

void IMtDcsCtrl::SendElementOperationList(std::string_view text) {
  if (dcsfiles::CountJsonTokens(text, dcsfiles::kMaxElementFileTokens) > dcsfiles::kMaxElementFileTokens) {
    MT_LOG_WARN(kLogModule, "[SendElementOperationList] element file refused: %zu bytes, more than %zu JSON tokens",
                text.size(), dcsfiles::kMaxElementFileTokens);
    return;
  }
  Json::Value root;
  if (!mtdcsentity::ParseEntityJson(text, &root) || !root.isObject()) {
    MT_LOG_WARN(kLogModule, "[SendElementOperationList] Bad Json Format!!!");
    return;
  }
  TDCSOperContent_Api content;
  std::memset(&content, 0, sizeof content);
  apiconv::CopyText(content.achTabid, sizeof content.achTabid, TextOf(root["wbindex"]));
  const Json::Value& pages = root["pagelist"];
  if (!pages.isArray()) return;
  std::string op;
  uint32_t taken = 0;  // elements of this file replayed or skipped so far
  for (Json::ArrayIndex p = 0; p < pages.size(); ++p) {
    const Json::Value& elements = Member(pages[p], "elementlist");
    if (!elements.isArray()) continue;
    for (Json::ArrayIndex e = 0; e < elements.size(); ++e) {
      if (taken++ == dcsfiles::kMaxFileElements) {
        MT_LOG_WARN(kLogModule, "[SendElementOperationList] more than %u elements in one file: the rest is not "
                                "replayed", dcsfiles::kMaxFileElements);
        return;
      }
      const Json::Value& element = elements[e];
      content.dwWbpageid = p;
      content.dwMsgsequence = static_cast<uint32_t>(IntOf(Member(element, "msgsequence")));
      apiconv::CopyText(content.achFrome164, sizeof content.achFrome164, TextOf(Member(element, "fromE164")));
      content.dwReserved = 1;  // a cached element
      bool first = false;
      bool boardFull = false;
      {
        std::lock_guard<std::mutex> g(m_files->lock);
        if (!m_files->boards.empty()) {
          // The board being replayed: its bound over all its files.
          uint32_t& replayed = m_files->boards.front().elements;
          boardFull = replayed >= dcsfiles::kMaxBoardElements;
          if (!boardFull) ++replayed;
        }
        if (!boardFull) {
          first = m_files->lastSequence == -1;
          m_files->lastSequence = static_cast<int32_t>(content.dwMsgsequence);
        }
      }
      if (boardFull) {
        MT_LOG_WARN(kLogModule, "[SendElementOperationList] board %s: more than %u elements, the rest is not "
                                "replayed", content.achTabid, dcsfiles::kMaxBoardElements);
        return;
      }
      if (first) {
        (void)PostMsgToObserver(dcsfiles::kEvReplayBegin, content.achTabid, &content.dwMsgsequence,
                                sizeof content.achTabid, sizeof content.dwMsgsequence);
      }
      const Json::Value& data = Member(element, "data");
      const int rc = mtdcsentity::UncompressEntityData(data.isString() ? data.asString() : std::string(), &op);
      if (rc != 0) {
        MT_LOG_WARN(kLogModule, "[OnDCSAdpDrawEntityResult]: uncompress failed, nRet = %d", rc);
        MT_LOG_WARN(kLogModule, "[CMtDcsCtrl::SendElementOperationList]: uncompress failed!!!");
        continue;
      }
      Json::Value oper;
      if (!mtdcsentity::ParseEntityJson(op, &oper) || !oper.isObject()) {
        MT_LOG_WARN(kLogModule, "[CMtDcsCtrl::SendElementOperationList] Invalid Json File!!!");
        continue;
      }
      content.emOper = IntOf(oper["oper"]);
      if (static_cast<uint32_t>(content.emOper) > 22) {
        MT_LOG_WARN(kLogModule, "[SendElementOperationList] Bad Operation Type!!!");
        continue;
      }
      if (content.emOper == 17) {
        MT_LOG_INFO(kLogModule, "[SendElementOperationList] emWbReginErase json: %.*s",
                    static_cast<int>(std::min<size_t>(op.size(), 2048)), op.c_str());
        OnWbReginEraseOperInfo(oper, &content);
        continue;
      }
      mtdcsentity::EntityRecord record;
      if (!mtdcsentity::ReadEntityRecord(oper, kReplayRules, &record)) continue;
      PostOperation(*this, content.emOper, record.record.get(), &content);
    }
  }
}

void IMtDcsCtrl::OnWbReginEraseOperInfo(const Json::Value& oper, TDCSOperContent_Api* content) {
  if (content == nullptr) return;
  const Json::Value& erased = Member(oper, "erasegraphs");
  MT_LOG_INFO(kLogModule, "[CMtDcsCtrl::OnWbReginEraseOperInfo] erasegraphs size = %d ",
              erased.isArray() ? static_cast<int>(erased.size()) : 0);
  const Json::Value& created = Member(oper, "erasecreategraphs");
  MT_LOG_INFO(kLogModule, "[CMtDcsCtrl::OnWbReginEraseOperInfo] erasecreategraphs size = %d ",
              created.isArray() ? static_cast<int>(created.size()) : 0);
  mtdcsentity::EntityRecord record;
  if (!mtdcsentity::ReadEntityRecord(oper, kReplayRules, &record) || record.oper != 17) return;
  // The record (128 created graphs of 3000 points) is made for this call.
  PostRecord(*this, dcsfiles::kEvOperFirst + 17, *content, record.record.get(), &Pb2Api_TDCSWbReginEraseOperInfo);
}
