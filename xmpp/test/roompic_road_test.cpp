// End to end: room pictures received. Our client owns a room on prosody's
// conference service with a picture folder configured; a slixmpp occupant
// sends in-band pictures into the room (group-chat messages with `open`,
// `data` and `close`), well-formed and hostile.

#include "road_harness.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "zurtest/temp_dir.h"

namespace road {
namespace roompic_road_test {

namespace fs = std::filesystem;
constexpr const char* kRoomPicService = "conference.localhost";
// The text starts with a space and carries its own quotes, so it can be appended straight after an
// element name, as Open, Data and Close do.
constexpr const char* kRoomPicNs = " xmlns='http://jabber.org/protocol/ibb'";

// Sizes the buffer at four characters for each group of three bytes, rounded up, plus one spare: 5
// bytes give 4 * 2 + 1 = 9. Empty input returns before the encoder is called. A failed encoding
// also returns an empty string, so a caller can't tell the two apart.
std::string RoomPicBase64(const std::string& bytes) {
  if (bytes.empty()) return "";
  std::vector<char> text(4 * ((bytes.size() + 2) / 3) + 1);
  uint32_t size = static_cast<uint32_t>(text.size());
  if (LibJingleEx::EncodeBase64(text.data(), &size, reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<uint32_t>(bytes.size())) != 0)
    return "";
  // The length is taken from size as the encoder left it, not from a terminator in the buffer.
  return std::string(text.data(), size);
}

// A file that can't be opened reads as an empty string, so a missing picture shows up as a content
// mismatch, not as an exception.
std::string RoomPicRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Directory order is unspecified, so the names are sorted to allow comparison with a fixed list.
// With the error_code a missing folder gives an empty list instead of throwing, so an empty result
// does not prove that the folder exists.
std::vector<std::string> RoomPicListing(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test starts with our client signed in as "rpr" and owning a fresh room, and with the
// slixmpp peer joined to it as "rps". Tests send through Open, Data and Close, then read the
// outcome from the notices in Recorder and from the two folders.
class RoomPicRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = &xmpptest::SharedProsody();
    server_->AddUser("rpr", "rprpw");
    server_->AddUser("rps", "rpspw");
    ASSERT_TRUE(client_.Init());
    LibJingleEx::SetTempPath(tmp_.c_str());
    TLoginSettings s = Client::Settings("rpr", "rprpw", server_->Port(), "desk");
    // The picture folder travels in the login settings, so it has to be filled in before SignIn.
    Copy(s.szGroupChatPicPath, sizeof s.szGroupChatPicPath, pics_);
    ASSERT_TRUE(client_.SignIn(s));
    // The room is created on the conference service, so its availability notice is awaited first.
    ASSERT_TRUE(Recorder::Get().NextId(ON_CHATROOM_SERVICE_AVAILABLE));
    void* room = nullptr;
    ASSERT_EQ(LibJingleEx::CreateUniqueRoom(client_.handle(), &room, "Pictures", 0), JINGLE_OK);
    auto created = Recorder::Get().NextId(ON_CREATE_UNIQUE_CHATROOM);
    ASSERT_TRUE(created);
    const auto info = created->As<TRoomResultInfo>();
    ASSERT_EQ(info.nResult, 0);
    room_handle_ = info.hRoom;
    room_id_ = info.szRoomId;
    // Messages and joins need the full room address, while the notices carry the id and the
    // service as separate fields; both forms are kept.
    room_ = room_id_ + "@" + kRoomPicService;
    ASSERT_TRUE(bob_.StartSlixmpp());
    ASSERT_TRUE(bob_.Call(SlixLogin("rps@localhost/pc", "rpspw", server_->Port()))["ok"].asBool());
    const TJidRecord bob = JidOf("rps@localhost");
    ASSERT_EQ(LibJingleEx::InviteParticipant(room_.c_str(), &bob), JINGLE_OK);
    // Joining waits until the invitation has reached the peer, which keeps the invite and the join
    // in order.
    ASSERT_TRUE(bob_.WaitRoomEvent("room_invite", room_));
    ASSERT_TRUE(bob_.Call(xmpptest::SlixJoin(room_, "rps"))["ok"].asBool());
  }
  // The client goes down here, while the temporary folder still exists: members are destroyed in
  // reverse order, so dir_ would otherwise go before client_.
  void TearDown() override {
    client_.Teardown();
    LibJingleEx::SetTempPath("");
  }
  // A group-chat message of bob's with one element, sent as written (its
  // character references reach the room as they are).
  void Say(const std::string& element) {
    Json::Value cmd = Cmd("raw");
    cmd["xml"] = "<message to='" + room_ + "' type='groupchat' id='g" + std::to_string(++serial_) + "'>" + element +
                 "</message>";
    // The peer's answer isn't checked; a message that could not be sent shows later as a missing
    // notice.
    bob_.Call(cmd);
  }
  // The total size of the picture travels in `block-size`: 40000 there comes back as dwSize 40000,
  // although the blocks hold at most 16384 bytes. Values are pasted in unescaped, so they must not
  // contain a single quote.
  void Open(const std::string& sid, const std::string& name, const std::string& size) {
    Say("<open" + std::string(kRoomPicNs) + " sid='" + sid + "' block-size='" + size + "' name='" + name + "'/>");
  }
  // The `seq` is 0 for each block, so the order of sending alone puts the bytes in place.
  void Data(const std::string& sid, const std::string& text) {
    Say("<data" + std::string(kRoomPicNs) + " sid='" + sid + "' seq='0'>" + text + "</data>");
  }
  void Close(const std::string& sid) { Say("<close" + std::string(kRoomPicNs) + " sid='" + sid + "'/>"); }
  // Reads the session id at byte 200 of the raw notice, at most 32 characters, so one helper
  // serves the open, data, fail and close notices. Call it on those alone, since the offset means
  // nothing elsewhere.
  static std::string Sid(const Notice& n) { return std::string(reinterpret_cast<const char*>(n.data.data()) + 200, strnlen(reinterpret_cast<const char*>(n.data.data()) + 200, 32)); }
  // The folder name ends in the effective user id, e.g. xmpp-ibb-1000 for user 1000. It must match
  // the folder the receiver uses, or the checks for emptiness would pass without testing anything;
  // the time-out test guards this by finding one file there.
  std::string PrivateTemp() const { return tmp_ + "/xmpp-ibb-" + std::to_string(::geteuid()); }

  xmpptest::Prosody* server_ = nullptr;
  Client client_;
  JsonPeer bob_;
  // Must stay above tmp_ and pics_: members are initialised in declaration order and both read its
  // path.
  zurtest::TempDir dir_{"roompic_road"};
  const std::string tmp_ = dir_.path() + "/tmp";
  const std::string pics_ = dir_.path() + "/pics";
  int serial_ = 0;
  uint64_t room_handle_ = 0;
  std::string room_id_;
  std::string room_;
};

TEST_F(RoomPicRoadTest, APictureArrivesInThePictureFolderWithOpenProgressAndClose) {
  // Three blocks of 16384, 16384 and 7232 bytes.
  std::string bytes(40000, '\0');
  // The values run 11, 48, 85 and so on. As 37 is odd, 256 successive bytes take all 256 values,
  // zero bytes included, so text handling along the way would damage the picture.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  Open("pic1", "shot.png", "40000");
  for (size_t at = 0; at < bytes.size(); at += 16384) Data("pic1", RoomPicBase64(bytes.substr(at, 16384)));
  Close("pic1");
  auto closed = Recorder::Get().NextId(ON_CHATROOM_PIC_CLOSE);
  ASSERT_TRUE(closed);
  ASSERT_EQ(closed->data.size(), sizeof(TRoomPictureCloseInfo));
  const auto close = closed->As<TRoomPictureCloseInfo>();
  EXPECT_EQ(close.hRoom, room_handle_);
  EXPECT_STREQ(close.szSid, "pic1");
  EXPECT_EQ(std::string(close.szFilePath), pics_ + "/shot.png");
  EXPECT_EQ(std::string(close.szRoomId), room_id_);
  EXPECT_STREQ(close.szService, kRoomPicService);
  EXPECT_EQ(std::string(close.sender.node), "rps");
  // Compared inside EXPECT_TRUE so that a failure doesn't print 40000 raw bytes.
  EXPECT_TRUE(RoomPicRead(close.szFilePath) == bytes) << "the picture's bytes differ";

  std::vector<uint64_t> percents;
  size_t opens = 0;
  // The close has been seen by now, so the notices that came before it are already recorded and
  // can be read without waiting.
  for (const Notice& n : Recorder::Get().All()) {
    if (n.id == ON_CHATROOM_PIC_OPEN) {
      ++opens;
      ASSERT_EQ(n.data.size(), sizeof(TRoomPictureOpenInfo));
      const auto open = n.As<TRoomPictureOpenInfo>();
      EXPECT_EQ(open.hRoom, room_handle_);
      EXPECT_STREQ(open.szSid, "pic1");
      EXPECT_EQ(open.dwSize, 40000u);
      EXPECT_STREQ(open.szFileName, "shot.png");
      EXPECT_EQ(std::string(open.szRoomId), room_id_);
    }
    if (n.id == ON_CHATROOM_PIC_DATA) {
      ASSERT_EQ(n.data.size(), sizeof(TRoomPictureDataInfo));
      percents.push_back(n.As<TRoomPictureDataInfo>().dwPercent);
    }
  }
  EXPECT_EQ(opens, 1u);
  EXPECT_EQ(percents, (std::vector<uint64_t>{40, 81, 100}));  // 40.96, 81.92 truncated
  EXPECT_TRUE(RoomPicListing(PrivateTemp()).empty());

  // The same name again: a new file beside it, the first intact.
  Open("pic2", "shot.png", "3");
  Data("pic2", RoomPicBase64("abc"));
  Close("pic2");
  auto again = Recorder::Get().NextId(ON_CHATROOM_PIC_CLOSE);
  ASSERT_TRUE(again);
  EXPECT_EQ(std::string(again->As<TRoomPictureCloseInfo>().szFilePath), pics_ + "/shot-1.png");
  EXPECT_TRUE(RoomPicRead(pics_ + "/shot.png") == bytes);
}

TEST_F(RoomPicRoadTest, HostilePicturesAreRefusedOrFailAndTheirTemporaryFilesGo) {
  struct Row {
    std::string sid, name, size;
    std::vector<std::string> blocks;
    std::string outcome;  // "none" no open, "fail", or the final name
  };
  // Each row breaks one rule. h1 keeps just the last part of its path; h2, h3 and h10 leave no
  // usable file name; h5 is one byte over 4 MiB. h6 stays within its announced 30000 bytes but its
  // block is one over 16384. h7 has a character outside base64, and h8 brings 2 + 2 = 4 bytes for
  // an announced 3. h9 is valid: an empty picture that completes without data.
  const std::vector<Row> rows = {
      {"h1", "../x/up.png", "2", {RoomPicBase64("hi")}, "up.png"},
      {"h2", "..", "2", {}, "none"},
      {"h3", "", "2", {}, "none"},
      {"h10", "sub/", "2", {}, "none"},
      {"h5", "big.png", "4194305", {}, "none"},
      {"h6", "block.png", "30000", {RoomPicBase64(std::string(16385, 'y'))}, "fail"},
      {"h7", "bad.png", "4", {"a*=="}, "fail"},
      {"h8", "over.png", "3", {RoomPicBase64("ab"), RoomPicBase64("cd")}, "fail"},
      {"h9", "zero.png", "0", {}, "zero.png"},
  };
  for (const Row& row : rows) {
    Open(row.sid, row.name, row.size);
    if (row.sid == "h1") Open("h1", "other.png", "9");  // a second open leaves the first intact
    for (const std::string& b : row.blocks) Data(row.sid, b);
    Close(row.sid);
  }
  // A valid picture sent last by the same sender: once its close is reported, the rows before it
  // have been dealt with, so the absence of a notice can be checked without a delay.
  Open("end", "marker.png", "1");
  Data("end", RoomPicBase64("m"));
  Close("end");
  ASSERT_TRUE(Recorder::Get().Next([](const Notice& n) {
    return n.id == ON_CHATROOM_PIC_CLOSE && std::string(n.As<TRoomPictureCloseInfo>().szSid) == "end";
  }));
  std::map<std::string, std::string> outcome;
  std::map<std::string, std::string> opened;
  size_t zero_progress = 0;
  for (const Notice& n : Recorder::Get().All()) {
    // A later open with the same id would overwrite the name, so a second open announced for h1
    // would show as other.png.
    if (n.id == ON_CHATROOM_PIC_OPEN) opened[Sid(n)] = n.As<TRoomPictureOpenInfo>().szFileName;
    if (n.id == ON_CHATROOM_PIC_DATA && Sid(n) == "h9") ++zero_progress;
    if (n.id == ON_CHATROOM_PIC_FAIL) {
      EXPECT_EQ(n.As<TRoomPictureFailInfo>().dwReason, 1u);
      outcome[Sid(n)] = "fail";
    }
    if (n.id == ON_CHATROOM_PIC_CLOSE) outcome[Sid(n)] = fs::path(n.As<TRoomPictureCloseInfo>().szFilePath).filename();
  }
  EXPECT_EQ(opened["h1"], "up.png");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sid);
    if (row.outcome == "none") {
      // Uses count, since operator[] would insert the missing id and raise the size checked below.
      EXPECT_EQ(opened.count(row.sid), 0u);
      EXPECT_EQ(outcome.count(row.sid), 0u);
    } else {
      EXPECT_EQ(outcome[row.sid], row.outcome);
    }
  }
  EXPECT_EQ(opened.size(), 6u);  // h1, h6-h9 and the marker
  EXPECT_EQ(zero_progress, 0u);
  EXPECT_EQ(RoomPicRead(pics_ + "/up.png"), "hi");
  EXPECT_EQ(RoomPicListing(pics_), (std::vector<std::string>{"marker.png", "up.png", "zero.png"}));
  // The path of h1, taken relative to the picture folder, would have ended here.
  EXPECT_FALSE(fs::exists(dir_.path() + "/x"));
  EXPECT_TRUE(RoomPicListing(PrivateTemp()).empty());
}

TEST_F(RoomPicRoadTest, APictureWhoseCloseNeverComesFailsAfter60SecondsWithoutABlock) {
  // Created after SetUp has signed in, so the sign-in itself runs on the normal clock.
  ZurManualClock clock;
  Open("slow", "slow.png", "10");
  Data("slow", RoomPicBase64("12345"));
  // The block must have been handled before the clock moves, or the 60 seconds would not count
  // from it.
  ASSERT_TRUE(Recorder::Get().NextId(ON_CHATROOM_PIC_DATA));
  EXPECT_EQ(RoomPicListing(PrivateTemp()).size(), 1u);
  // Steps of one second reach 59 s without a failure; the two steps below go on to 61 s, by which
  // time it must have come.
  for (int i = 0; i < 59; ++i) ASSERT_TRUE(AdvanceAndSettle(1000));
  EXPECT_EQ(Recorder::Get().Count(ON_CHATROOM_PIC_FAIL), 0u);
  ASSERT_TRUE(AdvanceAndSettle(1000));
  ASSERT_TRUE(AdvanceAndSettle(1000));
  auto failed = Recorder::Get().NextId(ON_CHATROOM_PIC_FAIL);
  ASSERT_TRUE(failed);
  EXPECT_STREQ(failed->As<TRoomPictureFailInfo>().szSid, "slow");
  EXPECT_EQ(failed->As<TRoomPictureFailInfo>().hRoom, room_handle_);
  EXPECT_TRUE(RoomPicListing(PrivateTemp()).empty());
  // A late close finds nothing.
  Close("slow");
  // This picture follows the late close, so its own close shows that the late one has been handled
  // and left no slow.png.
  Open("after", "after.png", "1");
  Data("after", RoomPicBase64("z"));
  Close("after");
  ASSERT_TRUE(Recorder::Get().NextId(ON_CHATROOM_PIC_CLOSE));
  EXPECT_EQ(RoomPicListing(pics_), std::vector<std::string>{"after.png"});
}

}  // namespace roompic_road_test
}  // namespace road
