/*
 * Stands in for the text measure, the picture codec, the room list and the roster, so that tests
 * run the chat models without a screen, image decoder or real contacts. A test fills a fake
 * through its own setters, the models then call the overridden port methods, and the test reads
 * back what was recorded. A mutex in each fake guards its lists, and the getters return copies, so
 * a test can inspect them while a model still works on its queue. The advance and line height of
 * the text measure stand outside that lock: set them before the models start measuring.
 */
#pragma once
// Fakes of the chat models' ports for the tests: a text measure and a
// picture codec whose answers the test sets, and the room and roster
// look-ups over lists the test fills. Each records its calls and is
// thread-safe (the models call them on their queues).

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orb/chat/chatlookups.h"
#include "orb/chat/chatports.h"

namespace orbchattest {

// Every character (UTF-8 code point) `advance` points wide, lines of
// `lineHeight`, wrapped at the maximum width; the calls are kept.
class FakeTextMeasure : public orb::ChatTextMeasure {
 public:
  // One measure call as it came in, kept for empty texts too.
  struct Call {
    std::string text;
    double fontSize;
    double maxWidth;
  };
  double advance = 8;
  double lineHeight = 17;

  orb::ChatSize measure(const std::string& utf8, double fontSize, double maxWidth) const override {
    size_t chars = 0;
    // UTF-8 continuation bytes have the top bits 10 and are skipped, so a two-byte letter counts
    // as one character.
    for (unsigned char c : utf8) chars += (c & 0xC0) != 0x80;
    {
      // The lock covers the recording alone and is released before the arithmetic, which needs no
      // shared list.
      std::lock_guard<std::mutex> g(lock_);
      calls_.push_back({utf8, fontSize, maxWidth});
    }
    // Without characters there is no line either: the size is the default one, not one line high.
    if (chars == 0) return {};
    const double width = chars * advance;
    if (width <= maxWidth) return {std::ceil(width), std::ceil(lineHeight)};
    // At least one character per line, or a width below one advance would lead to a division by
    // zero. Example: 30 characters of 8 points at a maximum of 100 give 12 per line, 3 lines and a
    // size of 96 x 51.
    const double perLine = std::max(1.0, std::floor(maxWidth / advance));
    const double lines = std::ceil(chars / perLine);
    return {std::ceil(perLine * advance), std::ceil(lines * lineHeight)};
  }
  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> g(lock_);
    return calls_;
  }

 private:
  // Mutable, as measure() and calls() are const yet must lock, and measure() also records.
  mutable std::mutex lock_;
  mutable std::vector<Call> calls_;
};

// Sizes and JPEG data by path (a path not set: nullopt); data sizes by the
// real header reader.
class FakePictureCodec : public orb::ChatPictureCodec {
 public:
  // Setting the same path again replaces its size and data.
  void setFile(const std::string& path, orb::ChatSize size, std::vector<uint8_t> jpeg) {
    std::lock_guard<std::mutex> g(lock_);
    files_[path] = {size, std::move(jpeg)};
  }
  // Works on the bytes passed in and touches no member, hence no lock.
  std::optional<orb::ChatSize> pictureSize(const std::vector<uint8_t>& data) const override {
    return orb::chatPictureHeaderSize(data.data(), data.size());
  }
  std::optional<orb::ChatSize> pictureSizeOfFile(const std::string& path) const override {
    std::lock_guard<std::mutex> g(lock_);
    auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second.first;
  }
  std::optional<std::vector<uint8_t>> jpegDataOfFile(const std::string& path) const override {
    std::lock_guard<std::mutex> g(lock_);
    auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second.second;
  }

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::pair<orb::ChatSize, std::vector<uint8_t>>> files_;
};

// The room list: rooms and members the test sets; the removals kept.
class FakeChatroomsLookup : public orb::ChatroomsLookup {
 public:
  void addRoom(std::shared_ptr<const orb::ChatroomData> room, orb::ChatMembers members = {}) {
    std::lock_guard<std::mutex> g(lock_);
    // Taken before the room is moved into the list below, since the pointer is empty afterwards. A
    // null room, or one without an id, is filed under the empty id.
    const std::string id = room && room->roomId ? *room->roomId : std::string();
    rooms_.emplace_back(id, std::move(room));
    // Adding an id twice keeps both rooms, of which look-ups return the first, but replaces the
    // members with the later ones.
    members_[id] = std::move(members);
  }
  std::shared_ptr<const orb::ChatroomData> selectChatroomByRoomId(const std::string& roomId) override {
    std::lock_guard<std::mutex> g(lock_);
    for (const auto& [id, room] : rooms_)
      if (id == roomId) return room;
    return nullptr;
  }
  orb::ChatMembers selectMembersByChatroomId(const std::string& roomId) override {
    std::lock_guard<std::mutex> g(lock_);
    auto it = members_.find(roomId);
    return it == members_.end() ? orb::ChatMembers{} : it->second;
  }
  // Records the id and nothing else: the room stays in the list and can still be found.
  void deleteMeetingChatroomByRoomId(const std::string& roomId) override {
    std::lock_guard<std::mutex> g(lock_);
    deleted_.push_back(roomId);
  }
  std::vector<std::shared_ptr<const orb::ChatroomData>> globalSearchChatroomsByString(const std::string& text) override {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<std::shared_ptr<const orb::ChatroomData>> out;
    for (const auto& [id, room] : rooms_) {
      // A plain, case-sensitive substring search; an empty text matches each room that has a name.
      const bool byName = room->chatName && room->chatName->find(text) != std::string::npos;
      const bool byPinyin = room->chatNamePinYin && room->chatNamePinYin->find(text) != std::string::npos;
      if (byName || byPinyin) out.push_back(room);
    }
    return out;
  }
  std::vector<std::string> deleted() const {
    std::lock_guard<std::mutex> g(lock_);
    return deleted_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::pair<std::string, std::shared_ptr<const orb::ChatroomData>>> rooms_;
  std::map<std::string, orb::ChatMembers> members_;
  std::vector<std::string> deleted_;
};

// The roster: groups of contacts the test sets; the additions and the
// searches kept.
class FakeContactsLookup : public orb::ContactsLookup {
 public:
  void addGroup(std::shared_ptr<orb::ContactGroupData> group, std::vector<std::shared_ptr<orb::ContactData>> contacts) {
    std::lock_guard<std::mutex> g(lock_);
    groups_.emplace_back(std::move(group), std::move(contacts));
  }
  std::shared_ptr<orb::ContactData> selectContactByJid(const std::string& jid) override {
    return find([&](const orb::ContactData& c) { return c.jid && *c.jid == jid; });
  }
  std::shared_ptr<orb::ContactData> selectContactByE164(const std::string& e164) override {
    return find([&](const orb::ContactData& c) { return c.e164 && *c.e164 == e164; });
  }
  std::shared_ptr<orb::ContactData> selectContactByNiid(const std::string& niid) override {
    return find([&](const orb::ContactData& c) { return c.niid && *c.niid == niid; });
  }
  std::vector<std::shared_ptr<orb::ContactGroupData>> contactGroupArray() override {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<std::shared_ptr<orb::ContactGroupData>> out;
    for (const auto& [group, contacts] : groups_) out.push_back(group);
    return out;
  }
  // Kept apart from the groups, so a contact added here is not found by the selectContactBy
  // look-ups.
  void addContactToDefaultContactGroupWithContactData(const orb::ContactData& contact) override {
    std::lock_guard<std::mutex> g(lock_);
    added_.push_back(contact);
  }
  // Records the keyword and does not call the result block.
  void globalSearchByString(const std::string& keyword) override {
    std::lock_guard<std::mutex> g(lock_);
    searches_.push_back(keyword);
  }
  std::vector<std::string> globalSearchGroupArray() override { return {}; }
  std::vector<orb::GlobalSearchDataPtr> globalSearchSectionsArrayBySectionIndex(size_t) override { return {}; }
  orb::GlobalSearchDataPtr getGlobalSearchDataBySectionIndex(size_t, size_t) override { return nullptr; }
  void clearGlobalSearchResult() override {}
  void setGlobalSearchResultBlock(GlobalSearchResultBlock block) override {
    std::lock_guard<std::mutex> g(lock_);
    resultBlock_ = std::move(block);
  }
  std::vector<orb::ContactData> added() const {
    std::lock_guard<std::mutex> g(lock_);
    return added_;
  }
  std::vector<std::string> searches() const {
    std::lock_guard<std::mutex> g(lock_);
    return searches_;
  }

 private:
  // Runs the predicate with the lock held, so it must not call back into this fake: the mutex is
  // not recursive. Null contacts are skipped, and no match gives null.
  template <class P>
  std::shared_ptr<orb::ContactData> find(P match) {
    std::lock_guard<std::mutex> g(lock_);
    std::shared_ptr<orb::ContactData> found;
    for (const auto& [group, contacts] : groups_) {
      for (const auto& c : contacts) {
        if (c && match(*c)) {
          found = c;  // the first of this group; a later group's wins
          break;
        }
      }
    }
    return found;
  }
  mutable std::mutex lock_;
  std::vector<std::pair<std::shared_ptr<orb::ContactGroupData>, std::vector<std::shared_ptr<orb::ContactData>>>> groups_;
  std::vector<orb::ContactData> added_;
  std::vector<std::string> searches_;
  // Stored and not called by this class.
  GlobalSearchResultBlock resultBlock_;
};

}  // namespace orbchattest
