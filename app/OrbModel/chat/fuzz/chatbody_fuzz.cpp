// A peer's chat body as the chat model reads it: the 2520-byte record out
// of the chat buffer (any delivered length), its pieces (text and picture
// segments), and the local name and announcement of every picture it names.
//
// Input: bytes 0-1 the buffer's msglen (little-endian), then the body (at
// most the buffer's 3205 bytes; the rest is zero).
//
// Checked: the decode reads nothing past msglen or the buffer (the
// sanitizers see it), a picture's local name is always one safe path
// component of valid UTF-8 (the peer's own name only when it passes the
// rule), the announcements never grow past their bound and another sender
// cannot take one, and a body encoded
// again from what was read decodes to texts that begin what was read (the
// encoder only cuts, at UTF-8 character boundaries).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chatpictures.h"
#include "mtapi/apistruct_structim.h"
#include "orb/chat/chatbody.h"
#include "orb/chat/chatmodel.h"
#include "orb/safename.h"
#include "zurtest/task_stack.h"

// The chat model's handlers read the body on the model's queue (a thread of
// the platform's dispatch queues).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

std::shared_ptr<orb::ChatModel> g_model;
std::vector<orb::ChatPictureAnnouncement>* g_announced = nullptr;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // The model without its registrations and timers: only its readers run.
  g_model = std::make_shared<orb::ChatModel>(orb::ChatModel::Deps{});
  g_announced = new std::vector<orb::ChatPictureAnnouncement>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_model == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  if (size < 2) return 0;
  auto buf = std::make_unique<TImChatBuf_Api>();
  std::memset(buf.get(), 0, sizeof *buf);
  std::memcpy(&buf->wMsglen, data, sizeof buf->wMsglen);
  const size_t body = std::min(size - 2, sizeof buf->achMgsbody);
  std::memcpy(buf->achMgsbody, data + 2, body);

  const orb::TImChatContent content = orb::decodeChatContent(*buf);
  Check(content.msgheader.size() < orb::kChatHeaderWidth + 1);
  Check(content.content.size() <= orb::kChatTextWidth);

  // The pieces, and the pictures they name.
  const std::vector<orb::ChatMessageData> segments = g_model->splitImChatContent(content);
  size_t pictures = 0;
  for (const orb::ChatMessageData& segment : segments) {
    if (!segment.isPicture) continue;
    ++pictures;
    const std::string peerName = segment.pictureName.value_or("");
    const std::string local = orb::chatpictures::LocalPictureName(peerName);
    Check(orb::IsSafeName(local));
    Check(orb::IsValidUtf8(local));
    if (orb::chatpictures::IsAcceptablePictureName(peerName)) Check(local == peerName);
    orb::ChatPictureAnnouncement announcement;
    announcement.sender = orb::chatpictures::BareJid(content.msgheader);
    announcement.name = peerName;
    announcement.contextId = static_cast<uint32_t>(pictures);
    orb::chatpictures::AddAnnouncement(*g_announced, announcement, nullptr);
    Check(g_announced->size() <= orb::chatpictures::kMaxAnnouncements);
    // Taken by its announcer only.
    if (!announcement.sender.empty()) {
      Check(!orb::chatpictures::TakeAnnouncement(*g_announced, announcement.sender + "/other", "", peerName).has_value());
    }
  }
  Check(pictures <= orb::kChatPicEntries);
  if (content.piccount == 0) Check(segments.size() == 1 && !segments[0].isPicture);

  // Encoded again: only cut, never grown or changed.
  auto again = std::make_unique<TImChatBuf_Api>();
  orb::encodeChatContent(content, *again);
  Check(again->wMsglen == orb::kChatContentSize);
  const orb::TImChatContent back = orb::decodeChatContent(*again);
  Check(StartsWith(content.content, back.content));
  Check(StartsWith(content.msgheader, back.msgheader));
  Check(back.piccount == content.piccount);
  for (size_t i = 0; i < orb::kChatPicEntries; ++i) {
    Check(back.picfileinfotable[i].index == content.picfileinfotable[i].index);
    Check(StartsWith(content.picfileinfotable[i].filename, back.picfileinfotable[i].filename));
  }
  return 0;
}
