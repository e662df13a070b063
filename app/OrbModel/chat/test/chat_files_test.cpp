// Pictures and documents on the real IM adapter and client API: sending a
// picture (JPEG data under a ".png" name, the picture message, the
// transfer), the document's states through its events (11, 1, 2, 0, 3, 13,
// 14, 15; the list's 3 and 10), offered pictures taken only from the peer
// that announced them, room pictures, every transfer failed when the IM
// connection drops, and the picture files, sizes and paths.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "chat_fixture.h"
#include "chat_receive_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/historymodel.h"
#include "orb/configfile.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/store/chatstore.h"
#include "orb/timeutil.h"

namespace chat_files_test {

namespace fs = std::filesystem;
using orb::ChatData;
using orb::ChatFileData;

// Bare addresses; a test appends a resource such as "/desk" where a peer's device matters.
constexpr const char* kBob = "bob@orb.test";
constexpr const char* kCarol = "carol@orb.test";
constexpr const char* kRoom = "r1@conference.orb.test";
// The account id from which P2pFolder and RoomFolder derive the picture folders.
constexpr const char* kNiid = "niid-alice";
constexpr const char* kNow = "2026-12-31 10:00:00";
// The month part of kNow: filed pictures are looked for in a subfolder of this name, so the two
// constants must change together.
constexpr const char* kMonth = "2026-12";

// A PNG header of the given pixel size (what the header reader needs).
std::vector<uint8_t> PngOfSize(uint32_t w, uint32_t h) {
  // The chunk length of 13 covers the 8 size bytes and the 5 zero bytes appended below. No
  // checksum or pixel data follows, so this serves a header reader but no decoder.
  std::vector<uint8_t> d = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {w, h}) {
    // Highest byte first, as PNG stores its numbers: a width of 620 becomes 0, 0, 2, 108.
    for (int s = 24; s >= 0; s -= 8) d.push_back(static_cast<uint8_t>(v >> s));
  }
  for (int i = 0; i < 5; ++i) d.push_back(0);
  return d;
}

// Makes the missing parent folders and overwrites an existing file. The stream is a temporary that
// closes at the end of its statement, so the bytes are in the file before the next event is
// posted.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty vector, so a test that must tell the two apart also asks
// fs::exists.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A byte string in the text format (every byte octal-escaped).
std::string Escaped(const std::vector<uint8_t>& data) {
  std::string out;
  // Room for the backslash, three octal digits and the terminating zero: 255 becomes \377.
  char buf[5];
  for (uint8_t b : data) {
    std::snprintf(buf, sizeof buf, "\\%03o", b);
    out += buf;
  }
  return out;
}

// The head that goes with the posted events. The session travels in qwParam, the error in dwErrID,
// a percentage in dwParam and a file name in achParam. Zeroing first keeps achParam terminated, as
// strncpy writes at most one byte less than its size.
TImComm_Api Comm(uint64_t session, uint32_t err = 0, uint32_t param = 0, const std::string& text = {}) {
  TImComm_Api c;
  std::memset(&c, 0, sizeof c);
  c.dwErrID = err;
  c.dwHandle = 0x51;
  c.dwParam = param;
  std::strncpy(c.achParam, text.c_str(), sizeof c.achParam - 1);
  c.qwParam = session;
  return c;
}

// Takes the array by reference so that N is its real size; a plain pointer would not compile. The
// field is cleared first, so a text longer than N - 1 is cut but still terminated.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::strncpy(field, text.c_str(), N - 1);
}

// Sets up a chat model with a conversation list and a room look-up, and keeps what the model's
// blocks report. The helpers that post events, open chats or store entries end with DrainAll, so
// the checks after them see the settled state rather than work still queued.
class ChatFilesTest : public orbchattest::ChatModelTest {
 protected:
  void SetUp() override {
    // Stops here when the base set-up failed, as the lines below use the model it makes.
    ASSERT_NO_FATAL_FAILURE(orbchattest::ChatModelTest::SetUp());
    // The monitor reads reach_ at the time it is asked, so a test can take the network away in the
    // middle of a transfer.
    orb::NetworkStatesUtil::setReachabilityMonitor([this] { return reach_; });
    history = orb::HistoryModel::create();
    model->initWithHistoryModel(history, rooms_);
    model->setImServerTime(std::string(kNow));
    model->setUpdateChatBlock([this] { ++updates_; });
    // Keeps the position and a copy of the entry for each progress report; progress_.back() is the
    // latest.
    model->setUpdatePictureProgressBlock([this](int64_t i, ChatData c) { progress_.emplace_back(i, std::move(c)); });
    model->setNewMessageBlock([this](uint64_t n, ChatData c) { news_.emplace_back(n, std::move(c)); });
    // Lets the queued set-up work finish and then forgets its requests, so that a test's first
    // ExpectPosted meets its own.
    DrainAll();
    ClearPosted();
  }
  void TearDown() override {
    // The monitor is set through a static function and holds this fixture's address, so it has to
    // go before the fixture does.
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    history.reset();
    orbchattest::ChatModelTest::TearDown();
  }

  // The expected bodies of a request: the IM handle comes first in the transfer requests, followed
  // by a session id or flags.
  static mtbustest::Body Handle() { return {"mt.TU32", "value: " + std::to_string(kImHandle)}; }
  static mtbustest::Body U64(uint64_t v) { return {"mt.TU64", "value: " + std::to_string(v)}; }
  static mtbustest::Body Flag(bool v) { return {"mt.TBOOL32", std::string("value: ") + (v ? "true" : "false")}; }

  // Asks again on each call instead of keeping the path, since the answer is empty once the folder
  // cannot be made; one test relies on that.
  std::string P2pFolder() const { return orb::DataFolders::getP2pChatPicturesPathByAccount(kNiid); }
  std::string RoomFolder() const { return orb::DataFolders::getChatroomPicturesPathByAccount(kNiid); }

  // With shown set to false the chat is open in the model but not on screen, a difference that
  // changes how some transfer ends are recorded.
  void OpenBob(bool shown = true) {
    model->initP2pChatModel(Peer(kBob, "Bob", "0512200"), nullptr, true);
    model->setViewControllerIsFirstResponse(shown);
    DrainAll();
  }
  // The 77 is the room's session id, which the room requests are expected to carry.
  void OpenRoom(bool shown = true) {
    model->initMultiChatModel(Room(kRoom, "Team", 77), {});
    model->setViewControllerIsFirstResponse(shown);
    DrainAll();
  }
  // An entry in the open chat (as a page or a handler put it there).
  static ChatData Entry(const std::string& jid, uint32_t contextId, const std::string& info, const std::string& type,
                        const std::string& direction, int64_t state) {
    ChatData c;
    c.strChatJid = jid;
    c.nContextID = contextId;
    c.strMsgInfo = info;
    c.strType = type;
    c.strMsgDirection = direction;
    // The local time carries the month under which a picture of this entry is filed.
    c.strLocalTime = std::string(kNow);
    c.nSendResult = state;
    return c;
  }
  void Show(std::vector<ChatData> entries) {
    // Replaces the loaded entries and stores nothing; a test that also checks the database calls
    // Store with the same entry.
    model->setSelectedChatArray(std::move(entries));
    DrainAll();
  }
  // Stores the entry (as the message handlers do) and waits for the store.
  void Store(const ChatData& chat) {
    model->saveChatInOperation(chat);
    DrainAll();
  }
  // The stored entries of a conversation, oldest first.
  std::vector<ChatData> Stored(const std::string& jid) {
    // Runs its own query, so it shows what the database holds and not the entries the model has
    // loaded. A query without a result counts as no entries.
    auto op = orb::ChatOperation::create();
    op->operationType = orb::ChatOperation::selectChatByJidType;
    op->chatData.strChatJid = jid;
    op->ascendingOrder = true;
    op->startOperation();
    DrainAll();
    return op->selectedChatArray.value_or(std::vector<ChatData>());
  }
  std::optional<ChatData> StoredEntry(const std::string& jid, uint32_t contextId) {
    for (const ChatData& c : Stored(jid)) {
      // An entry without a context id counts as 0, so tests look up non-zero ids.
      if (c.nContextID.value_or(0) == contextId) return c;
    }
    return std::nullopt;
  }
  // A conversation in the list, as the chat's first message made it.
  void Listed(const std::string& peer, const std::string& msg, const std::string& type = "P2PChat") {
    orb::HistoryData h;
    h.strPeerString = peer;
    h.strMsg = msg;
    h.strType = type;
    h.strTime = std::string(kNow);
    // Starts in state 1, so that a later 2, 3 or 10 shows that the transfer changed the list.
    h.nSendResult = 1;
    history->saveHistory(h);
    DrainAll();
  }
  // nullopt also when the conversation is not in the list, so a comparison with a state fails in
  // that case too.
  std::optional<int64_t> ListState(const std::string& peer) {
    DrainAll();
    for (const orb::HistoryDetailData& e : history->selectedHistoryArray()) {
      if (e.historyData && e.historyData->strPeerString == peer) return e.historyData->nSendResult;
    }
    return std::nullopt;
  }
  std::optional<ChatData> ShownEntry(uint32_t contextId) {
    // Looks through the entries loaded in the open chat, not through the store; the two can
    // differ.
    for (const ChatData& c : model->selectedChatArray()) {
      if (c.nContextID.value_or(0) == contextId) return c;
    }
    return std::nullopt;
  }

  // The answer to our document send.
  void DocumentSent(uint64_t session, uint32_t contextId, const std::string& path, uint32_t size, uint32_t err = 0) {
    // Answers for a document (type 1) to Bob. Session and context id are separate numbers: later
    // events name the session, the chat entry is found by its context id.
    TImFileShareReq_Api req;
    std::memset(&req, 0, sizeof req);
    Put(req.achDestno, kBob);
    Put(req.achFilepath, path);
    req.dwFiletype = 1;
    req.dwFilesize = size;
    req.dwContextid = contextId;
    PostEvent(5078, Comm(session, err), req);
    DrainAll();
  }
  // The same event for a picture (type 2, may overwrite). The size is fixed at 1000, the value
  // that the repeated request of the stall test must carry.
  void PictureSent(uint64_t session, uint32_t contextId, const std::string& path, const std::string& to = kBob) {
    TImFileShareReq_Api req;
    std::memset(&req, 0, sizeof req);
    Put(req.achDestno, to);
    Put(req.achFilepath, path);
    req.dwFiletype = 2;
    req.dwFilesize = 1000;
    req.dwContextid = contextId;
    req.bOverwrite = 1;
    PostEvent(5078, Comm(session), req);
    DrainAll();
  }
  // An incoming transfer offer, by default a picture of 1000 bytes from the peer; sender set to
  // true makes it our own offer coming back.
  void Offer(uint64_t session, const std::string& peer, const std::string& name, uint32_t type = 2,
             uint32_t size = 1000, bool sender = false) {
    TImFileShareOfferInfo_Api offer;
    std::memset(&offer, 0, sizeof offer);
    Put(offer.achPeerno, peer);
    Put(offer.achFilename, name);
    offer.dwFiletype = type;
    offer.dwFilesize = size;
    offer.bSender = sender ? 1 : 0;
    PostEvent(5081, Comm(session), offer);
    DrainAll();
  }
  void Accepted(uint64_t session) {
    TImAcceptFile_Api a;
    std::memset(&a, 0, sizeof a);
    a.bRecv = 1;
    PostEvent(5079, Comm(session), a);
    DrainAll();
  }
  // An accepted picture of 100 x 80 arrives whole under its name; the entry
  // of the context id as shown afterwards.
  std::optional<ChatData> ReceiveWhole(uint64_t session, const std::string& name, uint32_t contextId) {
    // The order matters: the file has to lie in the picture folder before the completion is
    // posted, since the completion files and measures it.
    Accepted(session);
    WriteBytes(P2pFolder() + "/" + name, PngOfSize(100, 80));
    Completed(session, P2pFolder() + "/" + name);
    return ShownEntry(contextId);
  }
  void Progress(uint64_t session, uint32_t percent, uint32_t rate) {
    TImFileShareProgress_Api p;
    std::memset(&p, 0, sizeof p);
    // The percentage is expected in the entry's strRemoteTime and the rate, divided by 1024, in
    // its strName.
    p.dwPercent = percent;
    p.dwTrasferrate = rate;
    PostEvent(5086, Comm(session), p);
    DrainAll();
  }
  void Completed(uint64_t session, const std::string& path) {
    // The second body is a bare path and not a struct, so the callback is called directly with its
    // length, the terminating zero included. The buffer holds paths of up to 1024 characters.
    char file[1025] = {};
    std::strncpy(file, path.c_str(), sizeof file - 1);
    TImComm_Api c = Comm(session);
    (void)CMtEntityCtrl::ApiMsgCallBack(5083, &c, file, sizeof c, static_cast<uint32_t>(path.size() + 1), 1);
    DrainAll();
  }
  void Cancelled(uint64_t session) {
    const int32_t flag = 1;
    PostEvent(5084, Comm(session), flag);
    DrainAll();
  }
  // The reason of the failure travels as the error of the event head.
  void Failed(uint64_t session, uint32_t code) {
    PostEvent(5085, Comm(session, code));
    DrainAll();
  }
  void CancelAnswered(uint64_t session, uint32_t err = 0) {
    PostEvent(5080, Comm(session, err));
    DrainAll();
  }
  void Started(uint64_t session) {
    PostEvent(5082, Comm(session));
    DrainAll();
  }
  // A room picture is known by its sender, picture session and room together, so tests vary one of
  // them to get a stranger's picture.
  static TMultiChatPicId_Api PicId(const std::string& sender, const std::string& sid, const std::string& room = kRoom) {
    TMultiChatPicId_Api p;
    std::memset(&p, 0, sizeof p);
    Put(p.achNo, sender);
    Put(p.achSid, sid);
    p.dwSessionid = 77;
    Put(p.tRoomid, room);
    return p;
  }
  void Announce(const std::string& sender, const std::string& room, const std::string& name, uint32_t contextId) {
    // Runs where the model does its own work, as a message handler would. The callback gets the
    // base class, hence the cast; the captures are copies, so it does not depend on this call's
    // arguments.
    model->perform([=](orb::UserInformationModel& m) {
      (void)static_cast<orb::ChatModel&>(m).announceReceivedPicture(sender, room, name, contextId);
    });
    DrainAll();
  }

  // The chat model's own server-time requests (every 10 s) are taken, so
  // that the next check sees the transfer requests alone.
  void SkipServerTime() {
    // Takes server-time requests from the front until another request stands there; the names are
    // read anew each round because ExpectPosted removes one. Returning when that fails keeps the
    // loop from running on.
    for (std::vector<std::string> names = PostedNames();
         !names.empty() && names.front() == ev::Ev_MT_BLL_ImGetServerTime_Req; names = PostedNames()) {
      if (!ExpectPosted(ev::Ev_MT_BLL_ImGetServerTime_Req)) return;
    }
  }
  // For tests that advance the clock, where a server-time request may stand before the awaited
  // one.
  bool TakeFileRequest(std::string_view name, const std::vector<mtbustest::Body>& bodies = {}) {
    SkipServerTime();
    return ExpectPosted(name, bodies);
  }
  void ExpectNoFileRequest() {
    SkipServerTime();
    ExpectNothingPosted();
  }

  std::shared_ptr<orb::HistoryModel> history;
  orb::Reachability reach_ = orb::Reachability::kReachableViaWiFi;
  // Counts calls of the update block; tests reset it to 0 before the step they look at.
  int updates_ = 0;
  std::vector<std::pair<int64_t, ChatData>> progress_;
  std::vector<std::pair<uint64_t, ChatData>> news_;
};

// ---------------------------------------------------------------- sending

TEST_F(ChatFilesTest, PictureGoesAsJpegUnderAPngName) {
  OpenBob();
  const std::string source = Home() + "/shot.png";
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 0xFF, 0xD9};
  codec_->setFile(source, {640, 480}, jpeg);
  // Read before the send: the message and the transfer are both expected to carry this number plus
  // one, which ties the file to its chat entry.
  const uint32_t before = orb::OrbModel::getChatContextID(false);
  model->sendPicturePath("file://" + source, std::nullopt);
  DrainAll();

  // The picture message: the placeholder and one picture entry of index 501.
  const std::vector<std::string> names = PostedNames();
  // Checks order and count before the ExpectPosted calls take the requests: the message goes out
  // ahead of its file.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], ev::Ev_MT_BLL_ImSendP2PMessage_Req);
  EXPECT_EQ(names[1], ev::Ev_MT_BLL_ImSendFile_Req);
  // Collects the files of the whole picture folder, so that a left-over copy elsewhere in it would
  // make the count differ from 1.
  const std::vector<std::string> stored = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(P2pFolder())) {
      if (e.is_regular_file()) out.push_back(e.path().string());
    }
    return out;
  }();
  ASSERT_EQ(stored.size(), 1u);
  const std::string name = fs::path(stored[0]).filename().string();
  // The stored name is a new one of 36 characters and not the source's shot.png; only the ending
  // says PNG, the bytes compared below are JPEG.
  EXPECT_TRUE(std::regex_match(name, std::regex("[0-9A-F-]{36}\\.png"))) << name;
  EXPECT_EQ(stored[0], P2pFolder() + "/" + kMonth + "/" + name);
  EXPECT_EQ(ReadBytes(stored[0]), jpeg);

  orb::TImChatContent body;
  body.msgheader = model->getUserNickName();
  // The number in the placeholder is the index of the picture table's entry, which is how the
  // receiver finds the file name.
  body.content = "<\\501>";
  body.piccount = 1;
  body.picfileinfotable[0].index = 501;
  body.picfileinfotable[0].filename = name;
  // The whole fixed-size block is encoded and compared, unused table entries included, so a stray
  // byte anywhere in the body fails the test.
  std::vector<uint8_t> raw(orb::kChatContentSize);
  orb::encodeChatContent(body, raw.data());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendP2PMessage_Req,
                           {Handle(), {"mt.TImP2PChatMessage", "dstno: 'bob@orb.test' contextid: " +
                                                                   std::to_string(before + 1) +
                                                                   " messagebuf { msglen: 2520 mgsbody: '" +
                                                                   Escaped(raw) + "' }"}}));
  // The request names the stored copy and the size of the JPEG data, here 10 bytes, not the source
  // file.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendFile_Req,
                           {Handle(), {"mt.TImFileShareReq", "destno: 'bob@orb.test' filepath: '" + stored[0] +
                                                                 "' filetype: 2 filesize: " + std::to_string(jpeg.size()) +
                                                                 " contextid: " + std::to_string(before + 1) +
                                                                 " overwrite: true"}}));
  ExpectNothingPosted();
}

// Bob's chat stays open while the forward target is Carol: the message and the file must both go
// to her, and the given name FWD-1 is kept with ".png" added.
TEST_F(ChatFilesTest, ForwardedPictureKeepsItsNameAndGoesToTheTarget) {
  OpenBob();
  const std::string source = Home() + "/p.jpg";
  codec_->setFile(source, {10, 10}, {0xFF, 0xD8, 0xFF, 0xD9});
  model->forwardMessageInfo(kCarol, true);
  model->sendPicturePath(source, std::string("FWD-1"));
  DrainAll();
  EXPECT_TRUE(fs::exists(P2pFolder() + "/" + kMonth + "/FWD-1.png"));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendP2PMessage_Req, {Handle(), {"mt.TImP2PChatMessage", "dstno: 'carol@orb.test'"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendFile_Req, {Handle(), {"mt.TImFileShareReq", "destno: 'carol@orb.test'"}}));
  // A forwarded name that is no safe file name gets a new one.
  model->sendPicturePath(source, std::string("../../x"));
  DrainAll();
  EXPECT_FALSE(fs::exists(P2pFolder() + "/x.png"));
  // The picture still goes out, as one message and one file request; just its name is replaced.
  EXPECT_EQ(PostedNames().size(), 2u);
}

// In a room the message goes first as well, but both requests carry the room id and session 77
// instead of a peer, and the upload has its own request.
TEST_F(ChatFilesTest, RoomPictureGoesThroughTheRoomUpload) {
  OpenRoom();
  const std::string source = Home() + "/r.png";
  codec_->setFile(source, {10, 10}, {0xFF, 0xD8, 0xFF, 0xD9});
  model->sendPicturePath(source, std::nullopt);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendMulitSMS_Req,
                           {Handle(), {"mt.TImMultiChatMessage", "sessionid: 77 roomid { roomid: 'r1@conference.orb.test' }"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendGroupChatFile_Req,
                           {Handle(), {"mt.TImGroupChatFileShareReq",
                                       "sessionid: 77 filetype: 2 filesize: 4 roomid { roomid: 'r1@conference.orb.test' }"}}));
  ExpectNothingPosted();
}

// The codec fake answers nullopt for a path that was not set. Nothing is posted then, not even the
// message, and no month folder is left behind.
TEST_F(ChatFilesTest, APictureThatCannotBeEncodedIsNotSent) {
  OpenBob();
  model->sendPicturePath(Home() + "/missing.png", std::nullopt);
  DrainAll();
  ExpectNothingPosted();
  EXPECT_FALSE(fs::exists(P2pFolder() + "/" + kMonth));
}

TEST_F(ChatFilesTest, DocumentsGoOneByOne) {
  OpenBob();
  // The documents are expected to take the next two numbers, in the order of the array.
  const uint32_t before = orb::OrbModel::getChatContextID(false);
  model->sendFileArray({{"/home/a/one.pdf", 10}, {"/home/a/two.pdf", 20}});
  DrainAll();
  // Unlike a picture, a document is sent from its own path with overwrite false, and no chat
  // message goes ahead of it.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendFile_Req,
                           {Handle(), {"mt.TImFileShareReq", "destno: 'bob@orb.test' filepath: '/home/a/one.pdf' filetype: 1 "
                                                             "filesize: 10 contextid: " + std::to_string(before + 1) +
                                                             " overwrite: false"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendFile_Req,
                           {Handle(), {"mt.TImFileShareReq", "filepath: '/home/a/two.pdf' contextid: " +
                                                             std::to_string(before + 2)}}));
  ExpectNothingPosted();
  ASSERT_TRUE(model->sendFileArray());
  EXPECT_EQ(model->sendFileArray()->size(), 2u);
}

// ---------------------------------------------------------------- a sent document's states

struct DocumentCase {
  // Names the test instance, so it is made of letters without blanks.
  const char* label;
  // Tells a cancel before the start (state 13) from one after it (state 14).
  bool start;        // the start event came
  bool network;      // the network is up at the end
  int ending;        // 0 complete, 1 cancel, 2 failure, 3 our cancel answered
  // Message and list can differ: a cancel shows 13 or 14 in the chat but 3 in the list.
  int64_t shown;     // the message's state afterwards
  int64_t listed;    // the conversation's
};

class DocumentStateTest : public ChatFilesTest, public ::testing::WithParamInterface<DocumentCase> {};

// Follows one document from the answer to its send up to the ending of the case, and compares the
// shown entry, the stored entry and the conversation list.
TEST_P(DocumentStateTest, MessageAndListFollowTheTransfer) {
  const DocumentCase& c = GetParam();
  OpenBob();
  DocumentSent(9001, 40, "/home/a/Documents/report.pdf", 2048);
  // The entry of the answer: 11, its size, shown, stored and listed.
  ASSERT_EQ(news_.size(), 1u);
  EXPECT_EQ(news_[0].first, 1u);
  EXPECT_EQ(news_[0].second.nSendResult, 11);
  // For a document this field holds the size as text: 2048 / 1024 gives 2.00KB.
  EXPECT_EQ(news_[0].second.strGroupId, std::optional<std::string>("2.00KB"));
  // Maps the context id to the session. This is how a cancel that knows just 40 finds transfer
  // 9001.
  EXPECT_EQ(model->receiveFileDictionary().at(40), 9001u);
  ASSERT_EQ(model->transferPicArray().size(), 1u);
  EXPECT_EQ(model->transferPicArray()[0].fileName, std::optional<std::string>("/home/a/Documents/report.pdf"));
  EXPECT_TRUE(model->chatHaveTransferFileMessage());
  EXPECT_TRUE(model->judgeTheFileIsTransferWithFilePath("/home/a/Documents/report.pdf"));
  ASSERT_TRUE(StoredEntry(kBob, 40));
  EXPECT_EQ(StoredEntry(kBob, 40)->nSendResult, 11);
  // The list shows the file's name.
  DrainAll();
  bool listed = false;
  for (const orb::HistoryDetailData& e : history->selectedHistoryArray()) {
    if (e.historyData && e.historyData->strPeerString == std::string(kBob)) {
      listed = true;
      // The list shows the last part of the path, while the transfer keeps the whole path.
      EXPECT_EQ(e.historyData->strMsg, std::optional<std::string>("report.pdf"));
      EXPECT_EQ(e.historyData->messageType, 2);
    }
  }
  EXPECT_TRUE(listed);

  if (c.start) {
    Started(9001);
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(progress_.back().second.nSendResult, 1);
    // During a transfer this field holds the rate: 0.0 at the start, and 2.0 for the 2048 reported
    // below.
    EXPECT_EQ(progress_.back().second.strName, std::optional<std::string>("0.0"));
    Progress(9001, 37, 2048);
    EXPECT_EQ(progress_.back().second.strRemoteTime, std::optional<std::string>("37"));
    EXPECT_EQ(progress_.back().second.strName, std::optional<std::string>("2.0"));
    EXPECT_EQ(StoredEntry(kBob, 40)->nSendResult, 1);
  }
  // Changed just before the ending, so the transfer started with a network; a cancel that comes
  // without one counts as a failure, state 3.
  reach_ = c.network ? orb::Reachability::kReachableViaWiFi : orb::Reachability::kNotReachable;
  switch (c.ending) {
    case 0: Completed(9001, "/home/a/Documents/report.pdf"); break;
    case 1: Cancelled(9001); break;
    case 2: Failed(9001, 1001); break;
    case 3:
      // Our own cancel takes two steps: the request goes out for session 9001, and its answer
      // brings the end state.
      model->cancelSendFileWithFileContextId(40);
      DrainAll();
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImCancelFile_Req, {Handle(), U64(9001)}));
      CancelAnswered(9001);
      break;
  }
  EXPECT_EQ(ShownEntry(40)->nSendResult, c.shown);
  EXPECT_EQ(StoredEntry(kBob, 40)->nSendResult, c.shown);
  EXPECT_EQ(ListState(kBob), c.listed);
  // Whatever the ending, the transfer is no longer followed, so a later event of its session finds
  // nothing to change.
  EXPECT_TRUE(model->transferPicArray().empty());
  EXPECT_FALSE(model->chatHaveTransferFileMessage());
}

// One instance per ending. Example: a cancel without the start event gives 13 in the chat and 3 in
// the list; the same cancel with the network down gives 3 in both.
INSTANTIATE_TEST_SUITE_P(Endings, DocumentStateTest,
                         ::testing::Values(DocumentCase{"completed", true, true, 0, 2, 2},
                                           DocumentCase{"cancelledBeforeStart", false, true, 1, 13, 3},
                                           DocumentCase{"cancelledAfterStart", true, true, 1, 14, 3},
                                           DocumentCase{"cancelledWithoutNetwork", true, false, 1, 3, 3},
                                           DocumentCase{"failed", true, true, 2, 3, 3},
                                           DocumentCase{"ourCancelAnswered", true, true, 3, 0, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ChatFilesTest, AFailedSendAnswerOrCancelAnswerChangesNothing) {
  OpenBob();
  // Error 5 in the answer: no entry, no followed transfer and no session under the context id may
  // come of it.
  DocumentSent(9001, 40, "/home/a/x.pdf", 10, 5);
  EXPECT_TRUE(news_.empty());
  EXPECT_TRUE(model->transferPicArray().empty());
  EXPECT_TRUE(model->receiveFileDictionary().empty());
  DocumentSent(9002, 41, "/home/a/y.pdf", 10);
  // A refused cancel leaves the transfer running: it is still followed and its entry stays at 11.
  CancelAnswered(9002, 7);
  EXPECT_EQ(model->transferPicArray().size(), 1u);
  EXPECT_EQ(ShownEntry(41)->nSendResult, 11);
  // A cancel or answer for a context id without a transfer sends nothing.
  model->cancelSendFileWithFileContextId(99);
  model->acceptReceiveFileWithIsAccept(false, 99);
  DrainAll();
  ExpectNothingPosted();
}

// Bob's document is answered while Carol's chat is open: it must be stored and followed, but
// neither announced as new nor added to her entries.
TEST_F(ChatFilesTest, ADocumentOfAnotherPeerStaysOutOfTheOpenChat) {
  model->initP2pChatModel(Peer(kCarol, "Carol"), nullptr, true);
  model->setViewControllerIsFirstResponse(true);
  DrainAll();
  DocumentSent(9001, 40, "/home/a/x.pdf", 10);
  EXPECT_TRUE(news_.empty());
  EXPECT_TRUE(model->selectedChatArray().empty());
  ASSERT_TRUE(StoredEntry(kBob, 40));
  EXPECT_EQ(model->transferPicArray().size(), 1u);
}

TEST_F(ChatFilesTest, TwoTransfersAnEventTouchesOnlyItsOwn) {
  OpenBob();
  DocumentSent(9001, 40, "/home/a/one.pdf", 10);
  DocumentSent(9002, 41, "/home/a/two.pdf", 10);
  Completed(9002, "/home/a/two.pdf");
  ASSERT_EQ(model->transferPicArray().size(), 1u);
  // The followed transfer keeps its session as text; what remains is 9001, as the completion named
  // 9002.
  EXPECT_EQ(model->transferPicArray()[0].fileMsgId, std::optional<std::string>("9001"));
  EXPECT_EQ(ShownEntry(40)->nSendResult, 11);
  EXPECT_EQ(ShownEntry(41)->nSendResult, 2);
  // An event of a session nobody follows is ignored.
  Failed(4242, 1);
  EXPECT_EQ(model->transferPicArray().size(), 1u);
}

// A sent picture whose transfer stalls (the peer never takes it): while it
// moves it is watched afresh; once it stalls it is cancelled and sent once
// more, and when that attempt stalls too the message is failed. A late event
// of a given-up session changes nothing.
TEST_F(ChatFilesTest, AStalledPictureIsSentOnceMoreThenFails) {
  OpenBob();
  Show({Entry(kBob, 7, "p.png", "Picture", "Send", 1)});
  Store(Entry(kBob, 7, "p.png", "Picture", "Send", 1));
  Listed(kBob, "[picture]");
  const std::string path = P2pFolder() + "/" + kMonth + "/p.png";
  PictureSent(6001, 7, path);
  ClearPosted();
  // The clock is driven up to one second before the limit, then progress restarts the wait.
  Advance(orb::ChatModel::kPictureStallMs - 1000);
  Progress(6001, 10, 2048);  // it moves
  // Counted from the progress event, one millisecond short of the limit. Counted from the start
  // this is well past it, so a watch that ignored progress would have acted by now.
  Advance(orb::ChatModel::kPictureStallMs - 1);
  DrainAll();
  ExpectNoFileRequest();
  EXPECT_EQ(ShownEntry(7)->nSendResult, 1);
  // The last millisecond reaches the limit: the stalled session is cancelled first, then the same
  // file is sent again under the same context id.
  Advance(1);
  DrainAll();
  EXPECT_TRUE(TakeFileRequest(ev::Ev_MT_BLL_ImCancelFile_Req));
  EXPECT_TRUE(TakeFileRequest(ev::Ev_MT_BLL_ImSendFile_Req,
                           {Handle(), {"mt.TImFileShareReq", "destno: '" + std::string(kBob) + "' filepath: '" + path +
                                                                 "' filetype: 2 filesize: 1000 contextid: 7 overwrite: true"}}));
  ExpectNoFileRequest();
  // The second attempt is followed once its answer comes with a new session; until then the list
  // is empty while the entry still shows 1.
  EXPECT_TRUE(model->transferPicArray().empty());
  EXPECT_EQ(ShownEntry(7)->nSendResult, 1);
  // The second attempt stalls as well: the message fails.
  PictureSent(6002, 7, path);
  ClearPosted();
  Advance(orb::ChatModel::kPictureStallMs);
  DrainAll();
  EXPECT_TRUE(TakeFileRequest(ev::Ev_MT_BLL_ImCancelFile_Req));
  // A cancel alone this time; a third send would turn up here.
  ExpectNoFileRequest();
  EXPECT_TRUE(model->transferPicArray().empty());
  EXPECT_EQ(ShownEntry(7)->nSendResult, 3);
  EXPECT_EQ(StoredEntry(kBob, 7)->nSendResult, 3);
  EXPECT_EQ(ListState(kBob), 3);
  Completed(6001, path);
  Progress(6002, 50, 2048);
  EXPECT_EQ(ShownEntry(7)->nSendResult, 3);
  // One more full wait after the failure: no watch may be left that would send the picture again.
  Advance(orb::ChatModel::kPictureStallMs);
  DrainAll();
  ExpectNoFileRequest();
}

// A picture that completes in time is left alone by the watch.
TEST_F(ChatFilesTest, APictureThatCompletesIsNotWatchedAnyMore) {
  OpenBob();
  Show({Entry(kBob, 8, "q.png", "Picture", "Send", 1)});
  Store(Entry(kBob, 8, "q.png", "Picture", "Send", 1));
  const std::string path = P2pFolder() + "/" + kMonth + "/q.png";
  PictureSent(6101, 8, path);
  Completed(6101, path);
  ClearPosted();
  // Long enough for a first stall, a repeat and a second stall, had the watch outlived the
  // completion.
  Advance(orb::ChatModel::kPictureStallMs * 3);
  DrainAll();
  ExpectNoFileRequest();
  EXPECT_EQ(ShownEntry(8)->nSendResult, 2);
}

// ---------------------------------------------------------------- received pictures

TEST_F(ChatFilesTest, AnAnnouncedPictureIsAcceptedFiledAndMeasured) {
  OpenBob();
  Show({Entry(kBob, 7, "p.png", "Picture", "Receive", 1)});
  Store(Entry(kBob, 7, "p.png", "Picture", "Receive", 1));
  Listed(kBob, "[picture]");
  // The message's part: it tells the model which name to expect, from whom and for which entry.
  // Without it the offer below would not be accepted at once.
  Announce(std::string(kBob) + "/desk", "", "p.png", 7);
  Offer(5001, std::string(kBob) + "/desk", "p.png");
  // The save folder has to be set before the accept, as the transfer may start to write as soon as
  // it is accepted.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSetFileSavePath_Req, {Handle(), {"mt.TString", "value: '" + P2pFolder() + "'"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImAcceptFile_Req, {Handle(), U64(5001), Flag(true), Flag(false)}));
  ExpectNothingPosted();
  ASSERT_EQ(model->transferPicArray().size(), 1u);
  EXPECT_EQ(model->transferPicArray()[0].fileDirection, std::optional<std::string>("Receive"));
  // The announcement is used up by its offer, so a second offer of the same name would need a new
  // one.
  EXPECT_TRUE(model->receivePicContextIDDictionary().empty());

  Accepted(5001);
  ASSERT_EQ(progress_.size(), 1u);
  EXPECT_EQ(progress_[0].first, 0);
  // Accepting reports progress 0 for the entry at position 0, before a byte has come.
  EXPECT_EQ(progress_[0].second.strRemoteTime, std::optional<std::string>("0"));

  WriteBytes(P2pFolder() + "/p.png", PngOfSize(620, 400));
  Completed(5001, P2pFolder() + "/p.png");
  // The transfer writes into the account's picture folder; the completion moves the file on into
  // the folder of the month.
  EXPECT_FALSE(fs::exists(P2pFolder() + "/p.png"));
  EXPECT_TRUE(fs::exists(P2pFolder() + "/" + kMonth + "/p.png"));
  const std::optional<ChatData> shown = ShownEntry(7);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->nSendResult, 2);
  EXPECT_EQ(shown->strRemoteTime, std::optional<std::string>("100"));
  // 620 x 400 is twice the widest bubble of 310, so both sides are halved to 310 x 200.
  EXPECT_DOUBLE_EQ(shown->messageWidth, 310);
  EXPECT_DOUBLE_EQ(shown->messageHeight, 200);
  EXPECT_EQ(StoredEntry(kBob, 7)->nSendResult, 2);
  EXPECT_EQ(ListState(kBob), 2);
  EXPECT_GE(updates_, 1);
  EXPECT_TRUE(model->transferPicArray().empty());
}

TEST_F(ChatFilesTest, OnlyTheAnnouncingPeerGetsItsPictureTaken) {
  OpenBob();
  Announce(kBob, "", "p.png", 7);
  Offer(5001, kCarol, "p.png");       // the same name from another peer
  Offer(5002, kBob, "other.png");     // a name nobody announced
  // Neither offer matches both the peer and the name of the announcement, so nothing is answered
  // here, neither accepted nor declined.
  ExpectNothingPosted();
  EXPECT_TRUE(model->transferPicArray().empty());
  Offer(5003, kBob, "doc.pdf", 1);    // a document: refused at once
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImAcceptFile_Req, {Handle(), U64(5003), Flag(false)}));
  // One byte above 16 MiB, the smallest size that must be refused; name and peer do match, so the
  // size alone decides.
  Offer(5004, kBob, "p.png", 2, 16u * 1024u * 1024u + 1);  // too big: refused
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImAcceptFile_Req, {Handle(), U64(5004), Flag(false)}));
  Offer(5005, kBob, "p.png", 2, 1000, true);  // our own offer
  ExpectNothingPosted();
  // The offers refused or passed over above must not have used up the announcement: the fitting
  // one is still taken.
  Offer(5006, kBob, "p.png");
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSetFileSavePath_Req));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImAcceptFile_Req, {Handle(), U64(5006), Flag(true)}));
  EXPECT_EQ(model->transferPicArray().size(), 1u);
}

TEST_F(ChatFilesTest, APictureIsDeclinedWhenThePictureFolderCannotBeMade) {
  OpenBob();
  Announce(kBob, "", "p.png", 7);
  // A plain file where the account's picture folder belongs: the folder cannot be made.
  const std::string folder = P2pFolder();
  ASSERT_FALSE(folder.empty());
  fs::remove_all(folder);
  WriteBytes(folder, {1, 2, 3});
  // The folder look-up reports its failure as an empty path, which is what the model has to notice
  // before it accepts.
  ASSERT_TRUE(P2pFolder().empty());
  Offer(5001, kBob, "p.png");
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImAcceptFile_Req, {Handle(), U64(5001), Flag(false)}));
  // The decline is the sole request: no save path is set for a folder that does not exist.
  ExpectNothingPosted();
  EXPECT_TRUE(model->transferPicArray().empty());
  EXPECT_TRUE(model->receivePicContextIDDictionary().empty());
  // Clears away the plain file, so that a folder can be made at this path again.
  fs::remove(folder);
}

TEST_F(ChatFilesTest, AnUnsafePictureNameIsFiledUnderANewName) {
  OpenBob(false);
  uint32_t contextId = 8;
  std::string local;
  // Called through perform and not through Announce, because the returned local name is needed;
  // the reference captures hold since DrainAll waits below.
  model->perform([&](orb::UserInformationModel& m) {
    local = static_cast<orb::ChatModel&>(m).announceReceivedPicture(kBob, "", "../../.bashrc", contextId);
  });
  DrainAll();
  EXPECT_TRUE(std::regex_match(local, std::regex("[0-9A-F-]{36}\\.png"))) << local;
  // The peer knows the name it sent, so its offer still matches by that, while the file gets the
  // local name.
  Offer(5001, kBob, "../../.bashrc");
  ClearPosted();
  ASSERT_EQ(model->transferPicArray().size(), 1u);
  EXPECT_EQ(model->transferPicArray()[0].fileName, std::optional<std::string>(local));
  // The completion names a file that is not one safe component: nothing is moved.
  WriteBytes(Home() + "/.bashrc", {1, 2, 3});
  // The last part of this path is "..", which names no file. The transfer ends all the same and
  // the file beside it keeps its bytes.
  Completed(5001, Home() + "/sub/..");
  EXPECT_EQ(ReadBytes(Home() + "/.bashrc"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(model->transferPicArray().empty());
}

// Carol's chat is on screen when Bob's picture completes: the end state must reach the database
// and the list without an entry in the open chat to go through.
TEST_F(ChatFilesTest, CompletionWhileAnotherChatShowsIsStoredAndListed) {
  model->initP2pChatModel(Peer(kCarol, "Carol"), nullptr, true);
  model->setViewControllerIsFirstResponse(true);
  DrainAll();
  Store(Entry(kBob, 7, "p.png", "Picture", "Receive", 1));
  Listed(kBob, "[picture]");
  Announce(kBob, "", "p.png", 7);
  Offer(5001, kBob, "p.png");
  WriteBytes(P2pFolder() + "/p.png", PngOfSize(20, 20));
  Completed(5001, P2pFolder() + "/p.png");
  const std::optional<ChatData> stored = StoredEntry(kBob, 7);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->nSendResult, 2);
  EXPECT_EQ(stored->strRemoteTime, std::optional<std::string>("100"));
  EXPECT_TRUE(fs::exists(P2pFolder() + "/" + kMonth + "/p.png"));
  EXPECT_EQ(ListState(kBob), 2);
}

// The chat is on screen but its entry is not among the loaded ones: the
// stored entry takes the end state all the same, and the list too.
TEST_F(ChatFilesTest, AnEntryOnScreenButNotLoadedStillGetsItsEndState) {
  OpenBob();
  // Stored but not passed to Show, which is the point: Bob's chat is open with no loaded entry for
  // context ids 7 and 8.
  Store(Entry(kBob, 7, "p.png", "Picture", "Receive", 1));
  Store(Entry(kBob, 8, "q.png", "Picture", "Receive", 1));
  Listed(kBob, "[picture]");
  Announce(kBob, "", "p.png", 7);
  Announce(kBob, "", "q.png", 8);
  Offer(5001, kBob, "p.png");
  Offer(5002, kBob, "q.png");
  WriteBytes(P2pFolder() + "/p.png", PngOfSize(20, 20));
  Completed(5001, P2pFolder() + "/p.png");
  EXPECT_EQ(StoredEntry(kBob, 7)->nSendResult, 2);
  EXPECT_EQ(ListState(kBob), 2);
  Failed(5002, 1001);
  EXPECT_EQ(StoredEntry(kBob, 8)->nSendResult, 3);
  // A failed picture that was being received is 10 in the list, while its own entry has 3.
  EXPECT_EQ(ListState(kBob), 10);
  EXPECT_TRUE(model->transferPicArray().empty());
}

TEST_F(ChatFilesTest, Failure1015OnScreenIs15ElseFailed) {
  OpenBob();
  Show({Entry(kBob, 7, "p.png", "Picture", "Receive", 1)});
  Store(Entry(kBob, 7, "p.png", "Picture", "Receive", 1));
  Announce(kBob, "", "p.png", 7);
  Offer(5001, kBob, "p.png");
  // The same code twice: on screen it gives the entry state 15, and with the chat off screen the
  // plain failure 3.
  Failed(5001, 1015);
  EXPECT_EQ(ShownEntry(7)->nSendResult, 15);
  EXPECT_EQ(updates_, 1);

  // The chat remains Bob's; it just no longer counts as being on screen.
  model->setViewControllerIsFirstResponse(false);
  Store(Entry(kBob, 9, "r.png", "Picture", "Receive", 1));
  Announce(kBob, "", "r.png", 9);
  Offer(5002, kBob, "r.png");
  Failed(5002, 1015);
  EXPECT_EQ(StoredEntry(kBob, 9)->nSendResult, 3);
}

// The whole way of a peer's picture: its message announces it, its offer
// from the same peer (from any of its devices) is taken, the file is filed
// and shown.
TEST_F(ChatFilesTest, AReceivedPictureMessageAndItsOffer) {
  OpenBob();
  const std::string bobDesk = std::string(kBob) + "/desk";
  // A real message takes the place of the Announce helper here, so the link from the body's
  // picture table to the transfer is tested as well.
  PostEvent(5061, orbchattest::ImComm(0),
            orbchattest::P2pMessage(kLoginJid, kBob, 0, orbchattest::ReceiveBody("<\\501>", {{501, "P1.png"}})));
  DrainAll();
  std::vector<ChatData> shown = model->selectedChatArray();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].strMsgInfo, std::optional<std::string>("P1.png"));
  // The model gave this number to the received entry, so the test reads it back rather than
  // choosing one.
  const uint32_t contextId = static_cast<uint32_t>(shown[0].nContextID.value_or(0));
  Offer(6000, kCarol, "P1.png");  // the same name from another peer: not taken
  ExpectNothingPosted();
  Offer(6001, bobDesk, "P1.png");
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSetFileSavePath_Req));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImAcceptFile_Req, {Handle(), U64(6001), Flag(true)}));
  const std::optional<ChatData> done = ReceiveWhole(6001, "P1.png", contextId);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->nSendResult, 2);
  EXPECT_DOUBLE_EQ(done->messageWidth, 100);
  EXPECT_DOUBLE_EQ(done->messageHeight, 80);
  EXPECT_TRUE(fs::exists(P2pFolder() + "/" + kMonth + "/P1.png"));
  EXPECT_EQ(StoredEntry(kBob, contextId)->nSendResult, 2);

  // A name that is no safe file name: the entry and its transfer take a new one.
  PostEvent(5061, orbchattest::ImComm(0),
            orbchattest::P2pMessage(kLoginJid, kBob, 0, orbchattest::ReceiveBody("<\\501>", {{501, "../x.png"}})));
  DrainAll();
  shown = model->selectedChatArray();
  ASSERT_EQ(shown.size(), 2u);
  // The entry shows the replacement name, and the transfer below must use the very same one, or
  // the chat would look for a file that is not there.
  const std::string local = shown[1].strMsgInfo.value_or("");
  EXPECT_TRUE(std::regex_match(local, std::regex("[0-9A-F-]{36}\\.png"))) << local;
  Offer(6002, bobDesk, "../x.png");
  ClearPosted();
  ASSERT_EQ(model->transferPicArray().size(), 1u);
  EXPECT_EQ(model->transferPicArray()[0].fileName, std::optional<std::string>(local));
}

// The offer and the message that announces its picture travel apart: an
// offer that comes first waits for its message and is taken when it comes.
TEST_F(ChatFilesTest, APictureOfferedBeforeItsMessageIsTakenWhenTheMessageComes) {
  OpenBob();
  const std::string bobDesk = std::string(kBob) + "/desk";
  Offer(6001, bobDesk, "P1.png");
  ExpectNoFileRequest();
  EXPECT_TRUE(model->transferPicArray().empty());
  // One second before the wait ends the offer is neither accepted nor declined.
  Advance(orb::ChatModel::kUnannouncedOfferMs - 1000);
  DrainAll();
  ExpectNoFileRequest();

  PostEvent(5061, orbchattest::ImComm(0),
            orbchattest::P2pMessage(kLoginJid, kBob, 0, orbchattest::ReceiveBody("<\\501>", {{501, "P1.png"}})));
  DrainAll();
  const std::vector<ChatData> shown = model->selectedChatArray();
  ASSERT_EQ(shown.size(), 1u);
  const uint32_t contextId = static_cast<uint32_t>(shown[0].nContextID.value_or(0));
  // The arriving message triggers the accept, with no second offer from the peer.
  EXPECT_TRUE(TakeFileRequest(ev::Ev_MT_BLL_ImSetFileSavePath_Req));
  EXPECT_TRUE(TakeFileRequest(ev::Ev_MT_BLL_ImAcceptFile_Req, {Handle(), U64(6001), Flag(true)}));
  ASSERT_EQ(model->transferPicArray().size(), 1u);
  // The waiting offer knew no entry; the message supplies the context id.
  EXPECT_EQ(model->transferPicArray()[0].fileContextId, std::optional<uint32_t>(contextId));
  EXPECT_TRUE(model->receivePicContextIDDictionary().empty());
  // Taken once: its wait's end declines nothing.
  Advance(orb::ChatModel::kUnannouncedOfferMs);
  DrainAll();
  ExpectNoFileRequest();

  const std::optional<ChatData> done = ReceiveWhole(6001, "P1.png", contextId);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->nSendResult, 2);
}

// An offer no message announces is declined once its wait is over, not left
// unanswered; a message from another peer or of another name takes nothing.
TEST_F(ChatFilesTest, AnOfferNoMessageAnnouncesIsDeclinedAfterItsWait) {
  OpenBob();
  Offer(6001, kBob, "P1.png");
  // Right peer, wrong name; the next message has the right name from the wrong peer. Both parts
  // have to match before a waiting offer is taken.
  PostEvent(5061, orbchattest::ImComm(0),
            orbchattest::P2pMessage(kLoginJid, kBob, 0, orbchattest::ReceiveBody("<\\501>", {{501, "P2.png"}})));
  PostEvent(5061, orbchattest::ImComm(0),
            orbchattest::P2pMessage(kLoginJid, kCarol, 0, orbchattest::ReceiveBody("<\\501>", {{501, "P1.png"}})));
  DrainAll();
  ClearPosted();  // the look-up of carol, whom the contacts do not hold
  EXPECT_TRUE(model->transferPicArray().empty());
  Advance(orb::ChatModel::kUnannouncedOfferMs);
  DrainAll();
  // The wait ends with an explicit decline, the flag false, so the peer is not left hanging.
  EXPECT_TRUE(TakeFileRequest(ev::Ev_MT_BLL_ImAcceptFile_Req, {Handle(), U64(6001), Flag(false)}));
  ExpectNoFileRequest();
  EXPECT_TRUE(model->transferPicArray().empty());
}

// At most kUnannouncedOffers wait at once: one more declines the oldest at once.
TEST_F(ChatFilesTest, TheOldestWaitingOfferIsDeclinedWhenTooManyWait) {
  OpenBob();
  // Fills the waiting list exactly; the sessions count up from 7000, which makes 7000 the oldest.
  for (uint64_t i = 0; i < orb::ChatModel::kUnannouncedOffers; ++i) Offer(7000 + i, kBob, "w" + std::to_string(i));
  ExpectNoFileRequest();
  Offer(7100, kBob, "one more.png");
  // Declined although its wait is not over, since the clock has not been advanced; the newcomer
  // takes its place.
  EXPECT_TRUE(TakeFileRequest(ev::Ev_MT_BLL_ImAcceptFile_Req, {Handle(), U64(7000), Flag(false)}));
  ExpectNoFileRequest();
}

// ---------------------------------------------------------------- room pictures

TEST_F(ChatFilesTest, RoomPicturesFromTheirAnnouncerOnly) {
  OpenRoom();
  Show({Entry(kRoom, 7, "r.png", "Picture", "Receive", 1)});
  Store(Entry(kRoom, 7, "r.png", "Picture", "Receive", 1));
  Listed(kRoom, "[picture]", "IsPersistent");
  // Room pictures are announced with the room as well, so the same sender and name in another room
  // do not match.
  Announce(kBob, kRoom, "r.png", 7);
  // Our own room picture, another sender, another room: none is followed.
  PostEvent(5123, Comm(0, 0, 0, "r.png"), PicId(std::string(kLoginJid) + "/pc", "SID1"));
  PostEvent(5123, Comm(0, 0, 0, "r.png"), PicId(kCarol, "SID1"));
  PostEvent(5123, Comm(0, 0, 0, "r.png"), PicId(kBob, "SID1", "r2@conference.orb.test"));
  DrainAll();
  EXPECT_TRUE(model->transferPicArray().empty());
  // Sender, room and name now fit the announcement, and from here on the transfer is known by
  // SID1.
  PostEvent(5123, Comm(0, 0, 0, "r.png"), PicId(kBob, "SID1"));
  DrainAll();
  ASSERT_EQ(model->transferPicArray().size(), 1u);

  // The percentage travels in the event head; the picture id says whose progress it is.
  PostEvent(5124, Comm(0, 0, 42), PicId(kBob, "SID1"));
  DrainAll();
  ASSERT_FALSE(progress_.empty());
  EXPECT_EQ(progress_.back().second.strRemoteTime, std::optional<std::string>("42"));

  // The transfer kept an older r.png and placed this one as r-1.png.
  WriteBytes(RoomFolder() + "/r.png", {1});
  WriteBytes(RoomFolder() + "/r-1.png", PngOfSize(100, 740));
  TImChatroomPicture_Api closed;
  std::memset(&closed, 0, sizeof closed);
  closed.tPicId = PicId(kBob, "SID1");
  // The event names the file as it was really written. The model has to take that path and still
  // file it as r.png, the name in the entry.
  Put(closed.achText, RoomFolder() + "/r-1.png");
  PostEvent(5125, Comm(0), closed);
  DrainAll();
  const std::optional<ChatData> shown = ShownEntry(7);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->nSendResult, 2);
  EXPECT_TRUE(fs::exists(RoomFolder() + "/" + kMonth + "/r.png"));
  // The older file of that name keeps its single byte: it was not the one moved.
  EXPECT_EQ(ReadBytes(RoomFolder() + "/r.png"), std::vector<uint8_t>{1});
  EXPECT_FALSE(fs::exists(RoomFolder() + "/r-1.png"));
  // 740 is twice the tallest bubble of 370, so 100 x 740 shrinks to 50 x 370.
  EXPECT_DOUBLE_EQ(shown->messageWidth, 50);
  EXPECT_DOUBLE_EQ(shown->messageHeight, 370);
  EXPECT_EQ(StoredEntry(kRoom, 7)->nSendResult, 2);
  EXPECT_EQ(ListState(kRoom), 2);
  EXPECT_TRUE(model->transferPicArray().empty());
}

TEST_F(ChatFilesTest, ARoomPictureMessageAndItsDownload) {
  OpenRoom();
  PostEvent(5075, orbchattest::ImComm(0),
            orbchattest::RoomMessage(kRoom, kBob, 0,
                                     orbchattest::ReceiveBody("<\\501>", {{501, "R1.png"}}), 77));
  DrainAll();
  const std::vector<ChatData> shown = model->selectedChatArray();
  ASSERT_EQ(shown.size(), 1u);
  // Carol did not send the message that announced R1.png, so her picture of that name is not
  // followed.
  PostEvent(5123, Comm(0, 0, 0, "R1.png"), PicId(kCarol, "SIDR"));
  DrainAll();
  EXPECT_TRUE(model->transferPicArray().empty());
  // The message named Bob without a device; the "/pc" added here must not keep his picture from
  // matching.
  PostEvent(5123, Comm(0, 0, 0, "R1.png"), PicId(std::string(kBob) + "/pc", "SIDR"));
  DrainAll();
  ASSERT_EQ(model->transferPicArray().size(), 1u);
  EXPECT_EQ(model->transferPicArray()[0].fileContextId, shown[0].nContextID);
}

TEST_F(ChatFilesTest, RoomUploadAnswersAndFailures) {
  OpenRoom();
  // Both entries are loaded but just the first is stored, so the second is checked in the open
  // chat alone.
  Show({Entry(kRoom, 20, "up.png", "Picture", "Send", 1), Entry(kRoom, 21, "up2.png", "Picture", "Send", 1)});
  Store(Entry(kRoom, 20, "up.png", "Picture", "Send", 1));
  Listed(kRoom, "[picture]", "IsPersistent");
  TImGroupChatFileShareReq_Api req;
  std::memset(&req, 0, sizeof req);
  Put(req.achFilepath, RoomFolder() + "/" + kMonth + "/up.png");
  req.dwContextid = 20;
  req.dwFiletype = 2;
  Put(req.achPicsessionid, "PICSESSION20");
  Put(req.tRoomid, kRoom);
  PostEvent(5099, Comm(0), req);
  DrainAll();
  ASSERT_EQ(model->transferPicArray().size(), 1u);
  // A room upload is followed under its picture session, where a picture to a peer has the number
  // of its transfer.
  EXPECT_EQ(model->transferPicArray()[0].fileMsgId, std::optional<std::string>("PICSESSION20"));
  EXPECT_EQ(model->transferPicArray()[0].fileName, std::optional<std::string>("up.png"));
  // A failed room picture of the open room fails in place and in the list.
  PostEvent(5126, Comm(0), PicId(kLoginJid, "PICSESSION20"));
  DrainAll();
  EXPECT_EQ(ShownEntry(20)->nSendResult, 3);
  EXPECT_EQ(StoredEntry(kRoom, 20)->nSendResult, 3);
  EXPECT_EQ(ListState(kRoom), 3);
  // A refused upload fails its entry.
  req.dwContextid = 21;
  Put(req.achFilepath, RoomFolder() + "/" + kMonth + "/up2.png");
  // Error 9 in the answer itself: the upload did not begin, so its entry fails at once and nothing
  // is followed.
  PostEvent(5099, Comm(0, 9), req);
  DrainAll();
  EXPECT_EQ(ShownEntry(21)->nSendResult, 3);
  EXPECT_TRUE(model->transferPicArray().empty());
}

// A picture's file can end before the answer to its message: the answer
// then leaves the end state its transfer stored alone.
TEST_F(ChatFilesTest, APictureWhoseFileEndedFirstKeepsItsEndState) {
  OpenBob();
  const std::string source = Home() + "/first.png";
  codec_->setFile(source, {10, 10}, {0xFF, 0xD8, 0xFF, 0xD9});
  // The number the next send is expected to take, needed below to build the answers for that
  // entry.
  const uint32_t id = orb::OrbModel::getChatContextID(false) + 1;
  model->sendPicturePath(source, std::nullopt);
  DrainAll();
  std::string name;
  // The model chose the file name, so it is looked up on disk; the folder holds this one picture.
  for (const auto& e : fs::recursive_directory_iterator(P2pFolder())) {
    if (e.is_regular_file()) name = e.path().filename().string();
  }
  ASSERT_FALSE(name.empty());
  const std::string path = P2pFolder() + "/" + kMonth + "/" + name;
  const TImP2PChatMessage_Api message =
      orbchattest::P2pMessage(kBob, kLoginJid, id, orbchattest::ReceiveBody("<\\501>", {{501, name}}));
  // Brings up the entry in state 1, with the message's own answer still to come.
  PostEvent(5062, orbchattest::ImComm(0), message);
  DrainAll();
  ASSERT_EQ(ShownEntry(id)->nSendResult, 1);
  PictureSent(9001, id, path);
  // The file ends here, ahead of the answer posted below, which is the order this test is about.
  Completed(9001, path);
  ASSERT_EQ(ShownEntry(id)->nSendResult, 2);
  // The answer reports success with error 0 and must not set the entry back from 2 to 1.
  PostEvent(5060, orbchattest::ImComm(0), message);
  DrainAll();
  EXPECT_EQ(ShownEntry(id)->nSendResult, 2);
  EXPECT_EQ(StoredEntry(kBob, id)->nSendResult, 2);
  EXPECT_EQ(ListState(kBob), 2);
}

// The same race in a room with the opposite end: the upload has failed, and the message's
// successful answer must not hide that.
TEST_F(ChatFilesTest, ARoomPictureWhoseUploadFailedFirstStaysFailed) {
  OpenRoom();
  Show({Entry(kRoom, 20, "up.png", "Picture", "Send", 1)});
  Store(Entry(kRoom, 20, "up.png", "Picture", "Send", 1));
  TImGroupChatFileShareReq_Api req;
  std::memset(&req, 0, sizeof req);
  Put(req.achFilepath, RoomFolder() + "/" + kMonth + "/up.png");
  req.dwContextid = 20;
  req.dwFiletype = 2;
  Put(req.achPicsessionid, "PICSESSION20");
  Put(req.tRoomid, kRoom);
  PostEvent(5099, Comm(0), req);
  DrainAll();
  PostEvent(5126, Comm(0), PicId(kLoginJid, "PICSESSION20"));
  DrainAll();
  ASSERT_EQ(ShownEntry(20)->nSendResult, 3);
  PostEvent(5074, orbchattest::ImComm(0),
            orbchattest::RoomMessage(kRoom, kLoginJid, 20, orbchattest::ReceiveBody("<\\501>", {{501, "up.png"}}), 77));
  DrainAll();
  EXPECT_EQ(ShownEntry(20)->nSendResult, 3);
  EXPECT_EQ(StoredEntry(kRoom, 20)->nSendResult, 3);
}

// ---------------------------------------------------------------- the connection drops

TEST_F(ChatFilesTest, ThreePicturesFailAtDisconnect) {
  // Three transfers of different kinds run at once: a room picture coming in, a picture going out
  // to Bob and one coming in from Carol. Only the room is open, so the other two can fail in
  // storage alone.
  OpenRoom();
  Show({Entry(kRoom, 30, "a.png", "Picture", "Receive", 1)});
  Store(Entry(kRoom, 30, "a.png", "Picture", "Receive", 1));
  Store(Entry(kBob, 31, "b.png", "Picture", "Send", 1));
  Store(Entry(kCarol, 32, "c.png", "Picture", "Receive", 1));
  Listed(kRoom, "[picture]", "IsPersistent");
  Listed(kBob, "[picture]");
  Listed(kCarol, "[picture]");
  Announce(kBob, kRoom, "a.png", 30);
  PostEvent(5123, Comm(0, 0, 0, "a.png"), PicId(kBob, "SIDA"));
  DrainAll();
  PictureSent(7001, 31, P2pFolder() + "/" + kMonth + "/b.png");
  Announce(kCarol, "", "c.png", 32);
  Offer(7002, kCarol, "c.png");
  // Makes sure that the three are really followed; otherwise the empty list after the disconnect
  // would prove nothing.
  ASSERT_EQ(model->transferPicArray().size(), 3u);
  updates_ = 0;
  PostNote("ImDisconnect");
  DrainAll();
  EXPECT_TRUE(model->transferPicArray().empty());
  EXPECT_EQ(ShownEntry(30)->nSendResult, 3);
  // One update of the open chat for the whole drop, not one per transfer.
  EXPECT_EQ(updates_, 1);
  EXPECT_EQ(StoredEntry(kRoom, 30)->nSendResult, 3);
  EXPECT_EQ(StoredEntry(kBob, 31)->nSendResult, 3);
  EXPECT_EQ(StoredEntry(kCarol, 32)->nSendResult, 3);
  // The list tells the directions apart: 10 for the two pictures being received, 3 for the one
  // being sent.
  EXPECT_EQ(ListState(kRoom), 10);
  EXPECT_EQ(ListState(kBob), 3);
  EXPECT_EQ(ListState(kCarol), 10);
}

TEST_F(ChatFilesTest, LogoutDropsUnsentTextsAndFailsTransfers) {
  OpenBob();
  // An unsent text of the open chat, which the logout has to drop along with the transfers.
  model->saveNotSendMessage("draft");
  DocumentSent(9001, 40, "/home/a/x.pdf", 10);
  PostNote("ImLogout");
  DrainAll();
  EXPECT_TRUE(model->notSendMessageDictionary().empty());
  EXPECT_TRUE(model->transferPicArray().empty());
  EXPECT_EQ(ShownEntry(40)->nSendResult, 3);
  EXPECT_EQ(StoredEntry(kBob, 40)->nSendResult, 3);
}

// A document of a chat that is no longer open fails in storage under its
// own kind.
TEST_F(ChatFilesTest, ADocumentOfAClosedChatFailsInStorage) {
  OpenBob();
  DocumentSent(9001, 40, "/home/a/x.pdf", 10);
  // Closes the chat while the transfer goes on, so at the disconnect there is no loaded entry to
  // fail.
  model->clearModel();
  DrainAll();
  PostNote("ImDisconnect");
  DrainAll();
  EXPECT_TRUE(model->transferPicArray().empty());
  EXPECT_EQ(StoredEntry(kBob, 40)->nSendResult, 3);
  EXPECT_EQ(ListState(kBob), 3);
}

// ---------------------------------------------------------------- sizes, texts and paths

TEST_F(ChatFilesTest, PictureBubbleSizes) {
  OpenBob();
  struct Case {
    uint32_t w, h;
    // Natural size first, then the expected bubble. The limits are 310 x 370 and the proportions
    // stay: 620 x 100 is halved to 310 x 50, while 310 x 370 just fits and is left alone.
    double bw, bh;
  } cases[] = {{100, 50, 100, 50}, {620, 100, 310, 50}, {200, 740, 100, 370}, {310, 370, 310, 370}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "s" + std::to_string(n++) + ".png";
    WriteBytes(P2pFolder() + "/" + kMonth + "/" + name, PngOfSize(c.w, c.h));
    const orb::ChatSize s = model->getPictureMessageSizeWithChatData(Entry(kBob, 1, name, "Picture", "Send", 2));
    EXPECT_DOUBLE_EQ(s.width, c.bw) << name;
    EXPECT_DOUBLE_EQ(s.height, c.bh) << name;
  }
  // The file s0.png exists, but an entry still being received (state 1) gets the fixed placeholder
  // size and not the picture's.
  EXPECT_EQ(model->getPictureMessageSizeWithChatData(Entry(kBob, 1, "s0.png", "Picture", "Receive", 1)),
            (orb::ChatSize{70, 72}));
  // A finished entry whose file is gone has no size to show.
  EXPECT_EQ(model->getPictureMessageSizeWithChatData(Entry(kBob, 1, "none.png", "Picture", "Send", 2)),
            (orb::ChatSize{0, 0}));
}

TEST_F(ChatFilesTest, ByteCounts) {
  EXPECT_EQ(orb::ChatModel::byteConversionMBKB(0), "0.00KB");
  EXPECT_EQ(orb::ChatModel::byteConversionMBKB(2048), "2.00KB");
  // The unit depends on the byte count and not on the rounded text: 1048575 is one byte short of a
  // megabyte and so reads 1024.00KB.
  EXPECT_EQ(orb::ChatModel::byteConversionMBKB(1048575), "1024.00KB");
  EXPECT_EQ(orb::ChatModel::byteConversionMBKB(1048576), "1.00MB");
  // 524288 bytes are half a megabyte, which gives the .50.
  EXPECT_EQ(orb::ChatModel::byteConversionMBKB(5u * 1048576u + 524288u), "5.50MB");
}

TEST_F(ChatFilesTest, SentFilesAreFoundUnderDocuments) {
  const std::string docs = orb::ConfigFileController::documentDirectory();
  WriteBytes(docs + "/work/q4/report.pdf", {1});
  // Just the file name of the given path counts; the file is found two folders down in the
  // documents directory.
  EXPECT_EQ(model->getSendFileMessagePathWithfileNamePath("/elsewhere/report.pdf"),
            std::optional<std::string>(docs + "/work/q4/report.pdf"));
  // A file of this name does exist under the documents, so it is the P2pChatFiles folder in the
  // given path that rules it out.
  EXPECT_FALSE(model->getSendFileMessagePathWithfileNamePath("/x/P2pChatFiles/report.pdf"));
  EXPECT_FALSE(model->getSendFileMessagePathWithfileNamePath("/x/missing.pdf"));
}

TEST_F(ChatFilesTest, FilingAndRemovingPictures) {
  ChatData chat = Entry(kRoom, 1, "in.png", "Picture", "Receive", 2);
  WriteBytes(RoomFolder() + "/in.png", {7});
  // Checked without DrainAll: the file has to be moved by the time the call returns.
  model->movePicturePathByChatData(chat, false);
  EXPECT_EQ(ReadBytes(RoomFolder() + "/" + kMonth + "/in.png"), std::vector<uint8_t>{7});
  WriteBytes(RoomFolder() + "/out.png", {8});
  model->removeChatroomPicturePathByChatData(Entry(kRoom, 2, "out.png", "Picture", "Send", 2));
  EXPECT_FALSE(fs::exists(RoomFolder() + "/out.png"));
  // A name that is no safe component moves or removes nothing.
  WriteBytes(Home() + "/keep", {9});
  // The file must survive although the name contains a path that climbs out of the picture folder.
  model->removeChatroomPicturePathByChatData(Entry(kRoom, 3, "../../../../keep", "Picture", "Send", 2));
  EXPECT_TRUE(fs::exists(Home() + "/keep"));
}

TEST_F(ChatFilesTest, DownloadAcceptsAndRefusalMarksTheDocument) {
  OpenBob();
  DocumentSent(9001, 40, "/home/a/x.pdf", 10);
  // A refusal keeps the transfer in the list but marks it, and drops its session from the
  // dictionary, so a second answer for 40 would find none.
  model->acceptReceiveFileWithIsAccept(false, 40);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImAcceptFile_Req, {Handle(), U64(9001), Flag(false), Flag(false)}));
  ASSERT_EQ(model->transferPicArray().size(), 1u);
  EXPECT_TRUE(model->transferPicArray()[0].fileRefused);
  EXPECT_TRUE(model->receiveFileDictionary().empty());
  DocumentSent(9002, 41, "/home/a/y.pdf", 10);
  updates_ = 0;
  // Same request with the flag true; it too uses up the session under 41 and updates the chat
  // once.
  model->downloadPictureWithPictureContextID(41);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImAcceptFile_Req, {Handle(), U64(9002), Flag(true), Flag(false)}));
  EXPECT_EQ(updates_, 1);
  EXPECT_EQ(model->receiveFileDictionary().count(41), 0u);
}

}  // namespace chat_files_test
