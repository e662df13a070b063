// The chat models on the whole road (chat_road.h): the real stack with the
// adapter owner, the application model's start and the login model's login
// at the road's prosody, the account's store opened as the login page
// opens it, and the chat model and conversation list made as the chat view
// makes them. The other parties are our XMPP client as xmpp_peer (bob,
// carol) and slixmpp where a receipt has to wait for the test.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chat_road.h"

// The media library is not instrumented for the thread sanitizer: the road
// (whose start runs the bridge) is left out of such a build.
#if !defined(__SANITIZE_THREAD__)

namespace orbchatroad {
namespace {

namespace fs = std::filesystem;

// The contact's text of a record ("" when none).
std::string T(const orb::OptText& text) { return text.value_or(""); }

int64_t N(const orb::OptNumber& n) { return n.value_or(-1); }

// ---------------------------------------------------------------- text

// Our text reaches bob (xmpp_peer, who answers the receipt) and its entry
// goes 1 -> 2; bob's answer is shown and stored; a new model on the same
// store file (the chat view made again) pages both back.
TEST_F(ChatRoad, TextBothWaysGoesToTwoOnTheReceiptAndANewModelPagesItBack) {
  ASSERT_NO_FATAL_FAILURE(Up());
  ASSERT_NO_FATAL_FAILURE(StartXmppPeer(bob_, road_.Server(), "bob", kBobPwd, fs::path(Dir("bob"))));
  ASSERT_NO_FATAL_FAILURE(OpenP2p(kBob, "Bob"));

  chat_->sendChatMessage("hello bob from the chat model");
  auto atBob = PeerEvent(bob_, "ON_P2P_MESSAGE");
  ASSERT_TRUE(atBob) << "bob got no message";
  EXPECT_EQ((*atBob)["content"].asString(), "hello bob from the chat model");
  ASSERT_TRUE(Until([&] {
    std::lock_guard<std::mutex> g(seen_->lock);
    return std::any_of(seen_->sendStates.begin(), seen_->sendStates.end(),
                       [](const auto& s) { return s.second == 2; });
  })) << "no state 2";
  uint32_t sentId = 0;
  {
    std::lock_guard<std::mutex> g(seen_->lock);
    ASSERT_EQ(seen_->newMessages.size(), 1u);
    EXPECT_EQ(T(seen_->newMessages[0].strMsgDirection), "Send");
    EXPECT_EQ(N(seen_->newMessages[0].nSendResult), 1);
    sentId = static_cast<uint32_t>(N(seen_->newMessages[0].nContextID));
    ASSERT_EQ(seen_->sendStates.size(), 1u);
    EXPECT_EQ(seen_->sendStates[0], (std::pair<uint32_t, int32_t>{sentId, 2}));
  }
  ASSERT_TRUE(Until([&] {
    const auto stored = Stored(kBob);
    return stored.size() == 1 && N(stored[0].nSendResult) == 2;
  })) << "the stored entry is not sent";

  Json::Value reply = Cmd("send");
  reply["to"] = std::string(kAlice) + "/" + kAliceResource;
  reply["content"] = "hello alice";
  reply["serial"] = 7;
  ASSERT_EQ(bob_.Call(reply)["result"].asUInt(), 0u);
  ASSERT_TRUE(Until([&] { return Shown().size() == 2; })) << "bob's text is not shown";
  const std::vector<orb::ChatData> shown = Shown();
  EXPECT_EQ(T(shown[1].strMsgInfo), "hello alice");
  EXPECT_EQ(T(shown[1].strMsgDirection), "Receive");
  EXPECT_EQ(T(shown[1].strChatJid).rfind(kBob, 0), 0u) << T(shown[1].strChatJid);
  ASSERT_TRUE(Until([&] { return Stored(kBob).size() == 2; })) << "the conversation's entries are not stored";
  ASSERT_TRUE(Until([&] { return T(StoredHistory(kBob).strPeerString) == kBob; })) << "no conversation of bob";

  // The chat view made again: the new model on the same store file.
  MakeModels();
  ASSERT_NO_FATAL_FAILURE(OpenP2p(kBob, "Bob"));
  ASSERT_TRUE(Until([&] { return Shown().size() == 2; })) << "the new model's first page";
  const std::vector<orb::ChatData> paged = Shown();
  EXPECT_EQ(T(paged[0].strMsgInfo), "hello bob from the chat model");
  EXPECT_EQ(N(paged[0].nSendResult), 2);
  EXPECT_EQ(T(paged[1].strMsgInfo), "hello alice");
  EXPECT_TRUE(chat_->selectChatFinished());
}

// A 3,000-byte text goes in three parts (1023, 1023, 954 bytes), each only
// after the answer to the one before: bob (slixmpp) answers each receipt
// by hand, and the next part arrives only after it.
TEST_F(ChatRoad, ALongTextGoesInPartsEachAfterTheAnswerToTheOneBefore) {
  ASSERT_NO_FATAL_FAILURE(Up());
  xmpptest::JsonPeer bob;
  ASSERT_NO_FATAL_FAILURE(StartSlixPeer(bob, road_.Server(), "bob", kBobPwd));
  Json::Value manual = Cmd("receipts");
  manual["answer"] = false;
  bob.Call(manual);
  ASSERT_NO_FATAL_FAILURE(OpenP2p(kBob, "Bob"));

  std::string text;
  for (int i = 0; text.size() < 3000; ++i) text += "part-" + std::to_string(i % 10) + " ";
  text.resize(3000);
  chat_->sendChatMessage(text);

  std::string got;
  std::vector<size_t> sizes;
  for (int part = 0; part < 3; ++part) {
    // What comes next from bob's connection: a message (the next part) or
    // the receipt he was told to send; a part before the receipt of the
    // one before it would show up here first.
    auto msg = PeerEvent(bob, "message", [](const Json::Value& v) { return v["content"].isString(); });
    ASSERT_TRUE(msg) << "part " << part;
    const std::string content = (*msg)["content"].asString();
    sizes.push_back(content.size());
    got += content;
    ASSERT_TRUE((*msg)["request"].asBool()) << "part " << part << " asks for no receipt";
    Json::Value receipt = Cmd("receipt");
    receipt["to"] = (*msg)["from"];
    receipt["id"] = (*msg)["id"];
    bob.Call(receipt);
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{1023, 1023, 954}));
  // Each part was handed to the IM service (5062) only after the answer to
  // the one before (5060).
  ASSERT_TRUE(Until([&] { return SendReports().size() == 6; })) << "not every part was answered";
  EXPECT_EQ(SendReports(), (std::vector<std::string>{"5062", "5060", "5062", "5060", "5062", "5060"}));
  EXPECT_EQ(got, text);
  ASSERT_TRUE(Until([&] {
    std::lock_guard<std::mutex> g(seen_->lock);
    return std::count_if(seen_->sendStates.begin(), seen_->sendStates.end(),
                         [](const auto& s) { return s.second == 2; }) == 3;
  })) << "not every part reached state 2";
  EXPECT_EQ(Shown().size(), 3u);
  bob.Call(Cmd("quit"));
}

// A forward to carol while bob's chat is open: carol gets it, bob's chat
// shows nothing of it, carol's conversation keeps it; after its result the
// next text goes to bob again.
TEST_F(ChatRoad, AForwardToAnotherContactStaysOutOfTheOpenChat) {
  ASSERT_NO_FATAL_FAILURE(Up());
  ASSERT_NO_FATAL_FAILURE(StartXmppPeer(bob_, road_.Server(), "bob", kBobPwd, fs::path(Dir("bob"))));
  ASSERT_NO_FATAL_FAILURE(StartXmppPeer(carol_, road_.Server(), "carol", kCarolPwd, fs::path(Dir("carol"))));
  ASSERT_NO_FATAL_FAILURE(OpenP2p(kBob, "Bob"));

  chat_->forwardMessageInfo(kCarol, true);
  chat_->sendChatMessage("forwarded to carol");
  auto atCarol = PeerEvent(carol_, "ON_P2P_MESSAGE");
  ASSERT_TRUE(atCarol) << "carol got nothing";
  EXPECT_EQ((*atCarol)["content"].asString(), "forwarded to carol");
  ASSERT_TRUE(Until([&] {
    const auto stored = Stored(kCarol);
    return stored.size() == 1 && N(stored[0].nSendResult) == 2;
  })) << "the forward is not stored as sent in carol's conversation";
  ASSERT_TRUE(Until([&] { return T(StoredHistory(kCarol).strPeerString) == kCarol; }));
  ASSERT_TRUE(Until([&] { return !chat_->isForwardMessage(); }));
  EXPECT_TRUE(Shown().empty());
  {
    std::lock_guard<std::mutex> g(seen_->lock);
    EXPECT_TRUE(seen_->newMessages.empty());
    EXPECT_TRUE(seen_->sendStates.empty());
  }

  chat_->sendChatMessage("and this one to bob");
  auto atBob = PeerEvent(bob_, "ON_P2P_MESSAGE");
  ASSERT_TRUE(atBob);
  EXPECT_EQ((*atBob)["content"].asString(), "and this one to bob");
  ASSERT_TRUE(Until([&] { return Shown().size() == 1; }));
  EXPECT_TRUE(Until([&] { return Stored(kBob).size() == 1; })) << "bob's entry is not stored";
}

// ---------------------------------------------------------------- pictures

// Our picture reaches bob byte for byte; bob's picture (a message with
// picture 501, then his file of kind image) is accepted, filed under
// "P2pChatPictures/yyyy-MM" and shown with state 2 and its size; the same
// name offered by carol is not accepted; bob's document offer is refused.
TEST_F(ChatRoad, PicturesGoBothWaysAndOnlyTheAnnouncedOneIsTaken) {
  ASSERT_NO_FATAL_FAILURE(Up());
  ASSERT_NO_FATAL_FAILURE(StartXmppPeer(bob_, road_.Server(), "bob", kBobPwd, fs::path(Dir("bob"))));
  ASSERT_NO_FATAL_FAILURE(StartXmppPeer(carol_, road_.Server(), "carol", kCarolPwd, fs::path(Dir("carol"))));
  ASSERT_NO_FATAL_FAILURE(OpenP2p(kBob, "Bob"));

  // ---- ours to bob
  const std::string ours = TinyJpeg(640, 480, 24 * 1024);
  const std::string oursPath = Dir("src") + "/ours.jpg";
  ASSERT_TRUE(WriteAll(oursPath, ours));
  chat_->sendPicturePath(oursPath, std::nullopt);
  auto announced = PeerEvent(bob_, "ON_P2P_MESSAGE");
  ASSERT_TRUE(announced) << "bob got no picture message";
  ASSERT_EQ((*announced)["pics"].size(), 1u) << (*announced);
  EXPECT_EQ((*announced)["pics"][0]["index"].asUInt(), 501u);
  const std::string oursName = (*announced)["pics"][0]["path"].asString();
  EXPECT_EQ(oursName.size(), 36u + 4u) << oursName;
  EXPECT_EQ(oursName.substr(oursName.size() - 4), ".png");
  auto offered = PeerEvent(bob_, "ON_FILE_OFFER");
  ASSERT_TRUE(offered) << "bob got no offer";
  EXPECT_EQ((*offered)["name"].asString(), oursName);
  // A picture needs no answer of bob's: it goes through the server.
  auto done = PeerEvent(bob_, "ON_FILE_COMPLETE",
                        [&](const Json::Value& v) { return v["handle"] == (*offered)["handle"]; }, 60s);
  ASSERT_TRUE(done) << "bob's side did not complete";
  EXPECT_TRUE(ReadAll((*done)["path"].asString()) == ours) << "the picture differs at bob's side";
  ASSERT_TRUE(Until([&] {
    const auto shown = Shown();
    return shown.size() == 1 && N(shown[0].nSendResult) == 2;
  })) << "our picture is not shown sent";

  // ---- bob announces his picture; carol offers a file of the same name first
  const std::string bobs = TinyJpeg(800, 400, 16 * 1024);
  const std::string bobsName = "holiday.png";
  const fs::path bobsPath = fs::path(Dir("bob")) / bobsName;
  ASSERT_TRUE(WriteAll(bobsPath.string(), bobs));
  const fs::path carolsPath = fs::path(Dir("carol")) / bobsName;
  ASSERT_TRUE(WriteAll(carolsPath.string(), TinyJpeg(64, 64)));
  Json::Value pic = Cmd("send");
  pic["to"] = std::string(kAlice) + "/" + kAliceResource;
  pic["content"] = "<\\501>";
  pic["serial"] = 8;
  Json::Value entry;
  entry["index"] = 501;
  entry["path"] = bobsName;
  pic["pics"].append(entry);
  pic["pic_count"] = 1;
  ASSERT_EQ(bob_.Call(pic)["result"].asUInt(), 0u);
  ASSERT_TRUE(Until([&] { return Shown().size() == 2; })) << "bob's picture message is not shown";
  EXPECT_EQ(T(Shown()[1].strType), "Picture");
  EXPECT_EQ(N(Shown()[1].nSendResult), 1);

  Json::Value carolOffer = Cmd("send_file");
  carolOffer["to"] = std::string(kAlice) + "/" + kAliceResource;
  carolOffer["kind"] = kPeerKindImage;
  carolOffer["width"] = 64;
  carolOffer["height"] = 64;
  carolOffer["path"] = carolsPath.string();
  const Json::Value carolHandle = carol_.Call(carolOffer)["handle"];
  const std::optional<mtstacktest::ApiNote> carolsOffer = Note("5081", [&](const mtstacktest::ApiNote& n) {
    TImFileShareOfferInfo_Api offer{};
    return n.Get("TImFileShareOfferInfo_Api", &offer) && std::string(offer.achPeerno).rfind(kCarol, 0) == 0;
  });
  ASSERT_TRUE(carolsOffer) << "carol's offer did not come";
  {
    TImFileShareOfferInfo_Api offer{};
    ASSERT_TRUE(carolsOffer->Get("TImFileShareOfferInfo_Api", &offer));
    EXPECT_EQ(offer.dwFiletype, 2u) << "a picture";
    EXPECT_EQ(std::string(offer.achFilename), bobsName);
  }

  Json::Value bobOffer = Cmd("send_file");
  bobOffer["to"] = std::string(kAlice) + "/" + kAliceResource;
  bobOffer["kind"] = kPeerKindImage;
  bobOffer["width"] = 800;
  bobOffer["height"] = 400;
  bobOffer["path"] = bobsPath.string();
  const Json::Value bobHandle = bob_.Call(bobOffer)["handle"];
  ASSERT_TRUE(PeerEvent(bob_, "ON_FILE_COMPLETE", [&](const Json::Value& v) { return v["handle"] == bobHandle; }, 60s))
      << "bob's picture was not taken";
  ASSERT_TRUE(Until([&] {
    const auto shown = Shown();
    return shown.size() == 2 && N(shown[1].nSendResult) == 2;
  })) << "bob's picture is not shown received";
  const orb::ChatData received = Shown()[1];
  EXPECT_EQ(received.messageWidth, 310.0);
  EXPECT_EQ(received.messageHeight, 155.0);
  const fs::path filed = fs::path(orb::DataFolders::getP2pChatPicturesPathByAccountChar(
                             orb::OrbModel::getLoginUserNiid().c_str())) /
                         T(received.strLocalTime).substr(0, 7) / T(received.strMsgInfo);
  EXPECT_NE(filed.string().find("/P2pChatPictures/" + T(received.strLocalTime).substr(0, 7) + "/"), std::string::npos)
      << filed;
  EXPECT_TRUE(ReadAll(filed.string()) == bobs) << filed;
  // carol's offer was left unanswered: her session never started (what she
  // printed before the answer to a request of now is all read).
  carol_.Call(Cmd("state"));
  EXPECT_FALSE(PeerEvent(carol_, "ON_FILE_TRANSFER", [&](const Json::Value& v) { return v["handle"] == carolHandle; },
                         0ms));
  EXPECT_FALSE(PeerEvent(carol_, "ON_FILE_COMPLETE", [&](const Json::Value& v) { return v["handle"] == carolHandle; },
                         0ms));

  // ---- a document offer is refused
  const fs::path doc = fs::path(Dir("bob")) / "notes.txt";
  ASSERT_TRUE(WriteAll(doc.string(), "some notes"));
  Json::Value docOffer = Cmd("send_file");
  docOffer["to"] = std::string(kAlice) + "/" + kAliceResource;
  docOffer["kind"] = kPeerKindFile;
  docOffer["path"] = doc.string();
  const Json::Value docHandle = bob_.Call(docOffer)["handle"];
  std::optional<Json::Value> refused;
  (void)Until([&] {
    refused = bob_.Wait(
        [&](const Json::Value& v) {
          const std::string e = v.get("event", "").asString();
          return (e == "ON_FILE_CANCEL" || e == "ON_FILE_FAILURE" || e == "ON_FILE_COMPLETE") &&
                 v["handle"] == docHandle;
        },
        2ms);
    return refused.has_value();
  });
  ASSERT_TRUE(refused) << "the document offer got no answer";
  EXPECT_NE((*refused)["event"].asString(), "ON_FILE_COMPLETE");
}

// bob's picture offers that must not be taken: one of 2^32 + 1000 bytes (a
// sparse file: nothing of it is written) whose size an offer record cannot
// hold, and which wrapped read as 1000, is declined before the chat model
// sees it; one whose body runs past the size it announced is cut off at
// that size and fails. Both were announced first, as a picture is; neither
// leaves anything in the picture folder.
TEST_F(ChatRoad, APictureOfferBeyondItsFieldIsDeclinedAndALongerBodyIsCutOff) {
  ASSERT_NO_FATAL_FAILURE(Up());
  ASSERT_NO_FATAL_FAILURE(StartXmppPeer(bob_, road_.Server(), "bob", kBobPwd, fs::path(Dir("bob"))));
  ASSERT_NO_FATAL_FAILURE(OpenP2p(kBob, "Bob"));
  const fs::path pictures =
      orb::DataFolders::getP2pChatPicturesPathByAccountChar(orb::OrbModel::getLoginUserNiid().c_str());
  ASSERT_FALSE(pictures.empty());

  // bob's message with picture 501 named `name`, then his offer of `path`
  // announcing `size` (none: the file's own); the offer's handle.
  int serial = 20;
  const auto offer = [&](const fs::path& path, std::optional<uint64_t> size) {
    Json::Value pic = Cmd("send");
    pic["to"] = std::string(kAlice) + "/" + kAliceResource;
    pic["content"] = "<\\501>";
    pic["serial"] = serial++;
    Json::Value entry;
    entry["index"] = 501;
    entry["path"] = path.filename().string();
    pic["pics"].append(entry);
    pic["pic_count"] = 1;
    EXPECT_EQ(bob_.Call(pic)["result"].asUInt(), 0u);
    const size_t shown = Shown().size();
    EXPECT_TRUE(Until([&] { return Shown().size() == shown + 1; })) << "the picture message is not shown";
    Json::Value send = Cmd("send_file");
    send["to"] = std::string(kAlice) + "/" + kAliceResource;
    send["kind"] = kPeerKindImage;
    send["width"] = 64;
    send["height"] = 64;
    send["path"] = path.string();
    if (size) send["size"] = static_cast<Json::UInt64>(*size);
    const Json::Value reply = bob_.Call(send);
    EXPECT_EQ(reply["result"].asUInt(), 0u);
    return reply["handle"];
  };
  // The first of bob's events about the offer among `events`.
  const auto first = [&](const Json::Value& handle, const std::vector<std::string>& events) {
    std::optional<Json::Value> got;
    (void)Until([&] {
      got = bob_.Wait(
          [&](const Json::Value& v) {
            return v["handle"] == handle &&
                   std::find(events.begin(), events.end(), v.get("event", "").asString()) != events.end();
          },
          2ms);
      return got.has_value();
    });
    return got;
  };
  const auto filed = [&] {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(pictures, ec)) {
      if (!e.is_directory()) out.push_back(e.path().string());
    }
    return out;
  };

  // ---- 2^32 + 1000 bytes
  const fs::path huge = fs::path(Dir("bob")) / "huge.png";
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, (off_t{1} << 32) + 1000), 0);
    ::close(fd);
  }
  const Json::Value hugeHandle = offer(huge, std::nullopt);
  const auto hugeEnd = first(hugeHandle, {"ON_FILE_TRANSFER", "ON_FILE_CANCEL", "ON_FILE_FAILURE", "ON_FILE_COMPLETE"});
  ASSERT_TRUE(hugeEnd) << "the offer got no answer";
  if ((*hugeEnd)["event"].asString() == "ON_FILE_TRANSFER") {
    ADD_FAILURE() << "the offer was taken";
    Json::Value cancel = Cmd("cancel_file");
    cancel["handle"] = hugeHandle;
    bob_.Call(cancel);
    (void)first(hugeHandle, {"ON_FILE_CANCEL", "ON_FILE_FAILURE", "ON_FILE_COMPLETE"});
  } else {
    EXPECT_EQ((*hugeEnd)["event"].asString(), "ON_FILE_CANCEL") << *hugeEnd;
  }
  EXPECT_TRUE(chat_->transferPicArray().empty());

  // ---- 64 KiB announced as 1000 bytes: taken, cut off, failed
  const fs::path longer = fs::path(Dir("bob")) / "longer.png";
  ASSERT_TRUE(WriteAll(longer.string(), TinyJpeg(64, 64, 64 * 1024)));
  const Json::Value longerHandle = offer(longer, 1000);
  // (bob may have put every byte out before the end came: his end may read
  // as complete.)
  ASSERT_TRUE(first(longerHandle, {"ON_FILE_CANCEL", "ON_FILE_FAILURE", "ON_FILE_COMPLETE"}))
      << "the transfer did not end";
  ASSERT_TRUE(Note("5085")) << "our side did not fail";
  ASSERT_TRUE(Until([&] { return chat_->transferPicArray().empty(); })) << "the transfer is still kept";
  EXPECT_EQ(N(Shown().back().nSendResult), 3);
  EXPECT_EQ(filed(), std::vector<std::string>{});
}

// ---------------------------------------------------------------- rooms

// bob (xmpp_peer) makes a room and invites us; the room and its session
// come with 5064 and the chat view opens it. Our text reaches bob and its
// echo from the room is dropped; bob's text and his mention of us are shown
// (the mention with our name, stored with its marker); bob's room picture
// is filed and shown.
TEST_F(ChatRoad, RoomMessagesGoBothWaysOurEchoIsDroppedAndAMentionShowsOurName) {
  ASSERT_NO_FATAL_FAILURE(Up());
  ASSERT_NO_FATAL_FAILURE(StartXmppPeer(bob_, road_.Server(), "bob", kBobPwd, fs::path(Dir("bob"))));
  ASSERT_TRUE(PeerEvent(bob_, "ON_CHATROOM_SERVICE_AVAILABLE")) << "bob's chat-room service";
  Json::Value create = Cmd("create_room");
  create["name"] = "Team";
  create["persistent"] = 0;
  ASSERT_EQ(bob_.Call(create)["result"].asUInt(), 0u);
  auto created = PeerEvent(bob_, "ON_CREATE_UNIQUE_CHATROOM");
  ASSERT_TRUE(created);
  ASSERT_EQ((*created)["result"].asInt(), 0) << *created;
  const std::string room = (*created)["room"].asString();
  Json::Value invite = Cmd("invite");
  invite["room"] = room;
  invite["jid"] = kAlice;
  ASSERT_EQ(bob_.Call(invite)["result"].asUInt(), 0u);
  const std::optional<mtstacktest::ApiNote> brought = Note("5064");
  ASSERT_TRUE(brought) << "we were not brought into the room";
  TImMultiChatCreateInfo_Api info{};
  ASSERT_TRUE(brought->Get("TImMultiChatCreateInfo_Api", &info));
  const std::string roomId(info.achRoomid, strnlen(info.achRoomid, sizeof info.achRoomid));
  ASSERT_FALSE(roomId.empty());
  ASSERT_NO_FATAL_FAILURE(OpenRoom(roomId, info.dwSessionid, "Team"));
  auto entered = PeerEvent(bob_, "ON_PARTICIPANT_PRESENCE", [](const Json::Value& v) {
    return v.toStyledString().find(kAlice) != std::string::npos;
  });
  ASSERT_TRUE(entered) << "we did not enter the room";

  // ---- ours, and its echo
  chat_->sendChatMessage("hello room");
  auto atBob = PeerEvent(bob_, "ON_GROUPCHAT_MESSAGE", [](const Json::Value& v) {
    return v.get("content", "").asString() == "hello room";
  });
  ASSERT_TRUE(atBob) << "bob got no room message";
  ASSERT_TRUE(Note("5075", [&](const mtstacktest::ApiNote& n) {
    auto msg = std::make_unique<TImMultiChatMessage_Api>();
    return n.Get("TImMultiChatMessage_Api", msg.get()) && std::string(msg->achSrcno).rfind(kAlice, 0) == 0;
  })) << "the room sent no echo";
  ASSERT_TRUE(Until([&] {
    std::lock_guard<std::mutex> g(seen_->lock);
    return std::any_of(seen_->sendStates.begin(), seen_->sendStates.end(),
                       [](const auto& s) { return s.second == 2; });
  })) << "our room message is not sent";

  // ---- bob's text and his mention of us
  Json::Value text = Cmd("room_send");
  text["room"] = room;
  text["content"] = "hello alice";
  text["serial"] = 3;
  ASSERT_EQ(bob_.Call(text)["result"].asUInt(), 0u);
  Json::Value mention = Cmd("room_send");
  mention["room"] = room;
  mention["content"] = std::string("see <\\@") + kAlice + "> here";
  mention["serial"] = 4;
  ASSERT_EQ(bob_.Call(mention)["result"].asUInt(), 0u);
  ASSERT_TRUE(Until([&] { return Shown().size() == 3; })) << "bob's room texts are not shown";
  std::vector<orb::ChatData> shown = Shown();
  EXPECT_EQ(T(shown[0].strMsgInfo), "hello room");
  EXPECT_EQ(T(shown[0].strMsgDirection), "Send");
  EXPECT_EQ(T(shown[1].strMsgInfo), "hello alice");
  // Our name: the stored contact of our JID (the platform gave the login no
  // contact of its own here).
  EXPECT_EQ(T(shown[2].strMsgInfo), std::string("see @") + kAliceName + " here");
  EXPECT_TRUE(shown[2].messageHasAt);
  ASSERT_TRUE(Until([&] { return Stored(roomId).size() == 3; }));
  EXPECT_EQ(T(Stored(roomId)[2].strMsgInfo), std::string("see <\\@") + kAlice + "> here");

  // ---- a mention of someone nobody knows: the platform is asked (it has
  // no such user) and the marker stays
  Json::Value unknown = Cmd("room_send");
  unknown["room"] = room;
  unknown["content"] = "ask <\\@frank@localhost>";
  unknown["serial"] = 6;
  ASSERT_EQ(bob_.Call(unknown)["result"].asUInt(), 0u);
  ASSERT_TRUE(Until([&] { return Shown().size() == 4; })) << "the unknown mention is not shown";
  EXPECT_EQ(T(Shown()[3].strMsgInfo), "ask <\\@frank@localhost>");
  ASSERT_TRUE(Until([&] {
    for (const webapitest::FakeRequest& r : road_.Stack().Web().Requests()) {
      if (r.path == "/api5/ams/batchGetAccountInfo") return true;
    }
    return false;
  })) << "the platform was not asked for the unknown user";

  // ---- bob's room picture
  const std::string pic = TinyJpeg(200, 100, 8 * 1024);
  const std::string picName = "room-shot.png";
  const fs::path picPath = fs::path(Dir("bob")) / picName;
  ASSERT_TRUE(WriteAll(picPath.string(), pic));
  Json::Value announce = Cmd("room_send");
  announce["room"] = room;
  announce["content"] = "<\\501>";
  announce["serial"] = 5;
  Json::Value entry;
  entry["index"] = 501;
  entry["path"] = picName;
  announce["pics"].append(entry);
  announce["pic_count"] = 1;
  ASSERT_EQ(bob_.Call(announce)["result"].asUInt(), 0u);
  ASSERT_TRUE(Until([&] { return Shown().size() == 5; })) << "bob's picture message is not shown";
  Json::Value upload = Cmd("room_picture");
  upload["room"] = room;
  upload["path"] = picPath.string();
  upload["size"] = static_cast<Json::UInt64>(pic.size());
  ASSERT_EQ(bob_.Call(upload)["result"].asUInt(), 0u);
  ASSERT_TRUE(Until([&] {
    const auto now = Shown();
    return now.size() == 5 && N(now[4].nSendResult) == 2;
  }, 60s)) << "bob's room picture is not shown received";
  const orb::ChatData got = Shown()[4];
  EXPECT_EQ(T(got.strType), "Picture");
  EXPECT_EQ(got.messageWidth, 200.0);
  EXPECT_EQ(got.messageHeight, 100.0);
  const fs::path filed = fs::path(orb::DataFolders::getChatroomPicturesPathByAccount(orb::OrbModel::getLoginUserNiid())) /
                         T(got.strLocalTime).substr(0, 7) / T(got.strMsgInfo);
  EXPECT_NE(filed.string().find("/ChatroomPictures/" + T(got.strLocalTime).substr(0, 7) + "/"), std::string::npos)
      << filed;
  EXPECT_TRUE(ReadAll(filed.string()) == pic) << filed;
}

// ---------------------------------------------------------------- time and bounces

// The 10-s timer asks prosody for its time (5154) and the model takes it;
// a text to dave, whose offline messages the server refuses (500), fails
// the last entry and tells the view through offlineMessageOverflowBlock.
TEST_F(ChatRoad, ServerTimeComesFromProsodyAndABounceFailsTheLastEntry) {
  ASSERT_NO_FATAL_FAILURE(Up());
  const size_t before = road_.Stack().Notes().size();
  Advance(10s);
  const std::optional<mtstacktest::ApiNote> time = Note("5154", [&](const mtstacktest::ApiNote&) { return true; });
  ASSERT_TRUE(time) << "no server time";
  TImComm_Api comm{};
  ASSERT_TRUE(time->Get("TImComm_Api", &comm));
  EXPECT_EQ(comm.dwErrID, 0u);
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(static_cast<double>(comm.dwParam), static_cast<double>(now), 60.0) << "prosody's clock";
  ASSERT_TRUE(Until([&] { return orb::OrbModel::getServerTime() == comm.dwParam; }))
      << "the model did not take the server's time";
  EXPECT_EQ(T(chat_->imServerTime()), orb::OrbModel::getServerTimeString());
  (void)before;

  ASSERT_NO_FATAL_FAILURE(OpenP2p(kDave, "Dave"));
  chat_->sendChatMessage("are you there, dave?");
  ASSERT_TRUE(Until([&] {
    std::lock_guard<std::mutex> g(seen_->lock);
    return seen_->overflows == 1;
  })) << "no overflow block";
  ASSERT_TRUE(Until([&] {
    const auto shown = Shown();
    return shown.size() == 1 && N(shown[0].nSendResult) == 3;
  })) << "the last entry is not failed";
  ASSERT_TRUE(Until([&] {
    const auto stored = Stored(kDave);
    return stored.size() == 1 && N(stored[0].nSendResult) == 3;
  }));
}

// ---------------------------------------------------------------- the server gone

// Our picture to erin (its in-band steps go through the server, which
// never answers hers) waits and carol's picture comes in slowly when
// prosody stops: with the network gone (as the reachability monitor tells
// the desktop) the application's background logout ends the login
// ("ImDisconnect"), and both transfers end failed: the entries 3, the
// conversations 3 (sent) and 10 (received).
TEST_F(ChatRoad, ProsodyStoppedFailsTheTransfersInBothDirections) {
  ASSERT_NO_FATAL_FAILURE(Up());
  ASSERT_NO_FATAL_FAILURE(StartXmppPeer(carol_, road_.Server(), "carol", kCarolPwd, fs::path(Dir("carol"))));
  ASSERT_NO_FATAL_FAILURE(StartXmppPeer(erin_, road_.Server(), "erin", kErinPwd, fs::path(Dir("erin"))));
  ASSERT_NO_FATAL_FAILURE(OpenP2p(kErin, "Erin"));

  const std::string oursPath = Dir("src") + "/waiting.jpg";
  ASSERT_TRUE(WriteAll(oursPath, TinyJpeg(64, 64)));
  chat_->sendPicturePath(oursPath, std::nullopt);
  ASSERT_TRUE(Until([&] { return !chat_->transferPicArray().empty(); })) << "our picture's transfer did not start";
  ASSERT_TRUE(Until([&] { return Shown().size() == 1; })) << "our picture is not shown";

  // carol's picture, paced so that it is still running.
  Json::Value slow = Cmd("bitrate");
  slow["kbps"] = 8;
  carol_.Call(slow);
  const std::string hersName = "slow.png";
  const fs::path hersPath = fs::path(Dir("carol")) / hersName;
  ASSERT_TRUE(WriteAll(hersPath.string(), TinyJpeg(300, 300, 512 * 1024)));
  Json::Value pic = Cmd("send");
  pic["to"] = std::string(kAlice) + "/" + kAliceResource;
  pic["content"] = "<\\501>";
  pic["serial"] = 9;
  Json::Value entry;
  entry["index"] = 501;
  entry["path"] = hersName;
  pic["pics"].append(entry);
  pic["pic_count"] = 1;
  ASSERT_EQ(carol_.Call(pic)["result"].asUInt(), 0u);
  ASSERT_TRUE(Note("5061")) << "carol's picture message did not come";
  Json::Value offer = Cmd("send_file");
  offer["to"] = std::string(kAlice) + "/" + kAliceResource;
  offer["kind"] = kPeerKindImage;
  offer["path"] = hersPath.string();
  offer["width"] = 300;
  offer["height"] = 300;
  carol_.Call(offer);
  ASSERT_TRUE(Note("5082")) << "carol's transfer did not start";

  road_.Server().Stop();
  ASSERT_TRUE(Note("5097")) << "the IM connection did not drop";
  std::atomic<int> disconnects{0};
  mtc::platform::NotificationCenter::defaultCenter().addObserver(
      &disconnects, "ImDisconnect", [&](const mtc::platform::Notification&) { ++disconnects; });
  // The network is gone as the desktop sees it: the reachability monitor
  // says so and the application's background logout follows.
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kNotReachable; });
  road_.Login().logout(false, true);
  const bool ended = Until([&] { return disconnects.load() > 0; });
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(&disconnects);
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
  ASSERT_TRUE(ended) << "no \"ImDisconnect\"";
  ASSERT_TRUE(Until([&] {
    return N(StoredHistory(kErin).nSendResult) == 3 && N(StoredHistory(kCarol).nSendResult) == 10;
  }, 60s)) << "the list shows " << N(StoredHistory(kErin).nSendResult) << " and "
           << N(StoredHistory(kCarol).nSendResult);
  ASSERT_TRUE(Until([&] {
    const auto shown = Shown();
    return shown.size() == 1 && N(shown[0].nSendResult) == 3;
  })) << "our picture is not shown failed";
  ASSERT_TRUE(Until([&] {
    const auto stored = Stored(kCarol);
    return stored.size() == 1 && N(stored[0].nSendResult) == 3;
  })) << "carol's picture is not stored failed";
  EXPECT_TRUE(chat_->transferPicArray().empty());
}

}  // namespace
}  // namespace orbchatroad

#endif
