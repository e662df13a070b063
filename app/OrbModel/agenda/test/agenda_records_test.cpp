// The scheduled-meeting records: defaults, texts by value, lists by
// reference, the inherited fields of the form, day headers, the log line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "orb/agenda/agendarecords.h"

namespace orb::agendarecords_test {

// The list exists from construction on, so a caller can append to a new group without setting one
// first.
TEST(AgendaRecordsDefaults, NewGroupHasEmptyNonNullList) {
  auto group = std::make_shared<SelectedMeetingAgendaData>();
  ASSERT_NE(group->agendaArray(), nullptr);
  EXPECT_TRUE(group->agendaArray()->empty());
  EXPECT_EQ(group->regularCount(), 0u);
  EXPECT_FALSE(group->startDay().has_value());
  // Two groups never share their list.
  auto other = std::make_shared<SelectedMeetingAgendaData>();
  // Compares the pointers, not the contents: both lists are empty, but an append to one must not
  // show in the other.
  EXPECT_NE(group->agendaArray(), other->agendaArray());
}

TEST(AgendaRecordsDefaults, NewAgendaHasZerosAndNothing) {
  MeetingAgendaData agenda;
  EXPECT_EQ(agenda.agendaId(), 0);
  EXPECT_EQ(agenda.status(), 0u);
  EXPECT_EQ(agenda.regularId(), 0);
  EXPECT_EQ(agenda.participatResponseType(), 0);
  EXPECT_FALSE(agenda.isVideoMeeting());
  EXPECT_FALSE(agenda.hasPassword());
  EXPECT_FALSE(agenda.isManualend());
  EXPECT_FALSE(agenda.isMeetingTimeConflict());
  EXPECT_FALSE(agenda.isMeetingTimeGroupHeader());
  // The optional tells "not set" from "set to nothing"; subjectText flattens both to an empty
  // text.
  EXPECT_FALSE(agenda.subject().has_value());
  EXPECT_EQ(agenda.subjectText(), "");
  // Unlike the list of a group, the room list starts as null, so it has to be checked before use.
  EXPECT_EQ(agenda.roomIds(), nullptr);
  EXPECT_EQ(agenda.portrait64(), nullptr);
  EXPECT_TRUE(agenda.password().empty());
  CreateAgendaData form;
  EXPECT_EQ(form.roomId(), 0);
  EXPECT_EQ(form.meetingDuration(), 0u);
  EXPECT_FALSE(form.isInitMute());
  EXPECT_FALSE(form.isAutoCall());
  EXPECT_FALSE(form.templateId().has_value());
  AgendaHistoryData history;
  EXPECT_FALSE(history.contextId.has_value());
  EXPECT_FALSE(history.agendaId.has_value());
  EXPECT_FALSE(history.type.has_value());
  MeetingHistoryData line;
  EXPECT_EQ(line.messageHeight(), 0.0);
}

// A text setter takes a copy, while a list setter keeps the caller's own list. Code that goes on
// changing a list after setting it therefore changes the record as well.
TEST(AgendaRecordsSharing, TextsByValueListsByReference) {
  MeetingAgendaData agenda;
  std::string subject = "Weekly";
  agenda.setSubject(subject);
  subject += " changed";
  EXPECT_EQ(agenda.subjectText(), "Weekly");

  auto rooms = std::make_shared<AgendaTextList>(AgendaTextList{"11"});
  agenda.setRoomIds(rooms);
  rooms->push_back("12");
  ASSERT_EQ(agenda.roomIds(), rooms);
  EXPECT_EQ(agenda.roomIds()->size(), 2u);

  SelectedMeetingAgendaData group;
  auto list = std::make_shared<MeetingAgendaArray>();
  group.setAgendaArray(list);
  list->push_back(std::make_shared<MeetingAgendaData>());
  EXPECT_EQ(group.agendaArray()->size(), 1u);

  // The bytes are const behind the shared pointer, so holders can share one portrait without
  // changing it for each other.
  auto portrait = std::make_shared<const Bytes>(Bytes{1, 2, 3});
  agenda.setPortrait64(portrait);
  EXPECT_EQ(agenda.portrait64(), portrait);
}

TEST(AgendaRecordsForm, InheritedFieldsAnswerLikeTheDetail) {
  auto form = std::make_shared<CreateAgendaData>();
  // Both references name the same object as form. A field declared again in the derived class
  // would be set there and read here at its default, which the checks below would catch.
  MeetingAgendaDetailData& asDetail = *form;
  MeetingAgendaData& asAgenda = *form;
  form->setIsInitMute(true);
  form->setOrganizer("Ann");
  form->setSubject("Review");
  form->setMeetingDuration(90);
  form->setIsEnableAudience(true);
  form->setAgendaId(42);
  form->setRoomId(7);
  form->setDay("2026-03-03");
  EXPECT_TRUE(asDetail.isInitMute());
  EXPECT_EQ(asDetail.organizerText(), "Ann");
  EXPECT_EQ(asDetail.meetingDuration(), 90u);
  EXPECT_TRUE(asDetail.isEnableAudience());
  EXPECT_EQ(asAgenda.subjectText(), "Review");
  EXPECT_EQ(asAgenda.agendaId(), 42);
  // A form can travel as a plain agenda pointer and still be recovered as the detail or the form
  // by a dynamic cast.
  std::shared_ptr<MeetingAgendaData> base = form;
  EXPECT_NE(std::dynamic_pointer_cast<MeetingAgendaDetailData>(base), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<CreateAgendaData>(base), nullptr);
}

TEST(AgendaRecordsHeader, HeaderCarriesOnlyItsStart) {
  // A header is an ordinary agenda record with a flag, so it can sit in the same list as meetings.
  // Code walking such a list has to test the flag before it treats an entry as a meeting: agendaId
  // is 0 and the meeting texts are unset.
  auto header = MeetingAgendaData::makeGroupHeader("2026-03-03T09:05:07+08:00");
  EXPECT_TRUE(header->isMeetingTimeGroupHeader());
  EXPECT_EQ(header->startTimeText(), "2026-03-03T09:05:07+08:00");
  EXPECT_EQ(header->startDay(), "2026-03-03");
  EXPECT_EQ(header->agendaId(), 0);
  EXPECT_EQ(header->status(), 0u);
  EXPECT_FALSE(header->subject().has_value());
  EXPECT_FALSE(header->confID().has_value());
  EXPECT_FALSE(header->meetingID().has_value());
  EXPECT_FALSE(header->endTime().has_value());
  EXPECT_EQ(header->roomIds(), nullptr);
  EXPECT_FALSE(header->isMeetingTimeConflict());
  EXPECT_FALSE(header->hasPassword());
}

TEST(AgendaRecordsDay, FirstTenCharactersTable) {
  struct Row {
    const char* start;
    const char* day;
  };
  // The day is cut from the text, not parsed. "2026" is shorter than ten characters and comes back
  // whole, so a short start must not raise a range error.
  const Row rows[] = {{"2026-03-03T09:00:00+08:00", "2026-03-03"}, {"2026-03-03", "2026-03-03"}, {"2026", "2026"},
                      {"", ""}};
  for (const Row& row : rows) {
    MeetingAgendaData agenda;
    agenda.setStartTime(std::string(row.start));
    EXPECT_EQ(agenda.startDay(), row.day) << row.start;
  }
}

TEST(AgendaRecordsPrint, PasswordNeverPrinted) {
  MeetingAgendaData agenda;
  agenda.setSubject("Budget");
  agenda.setHasPassword(true);
  agenda.setPasswordText("s3cr3t-pw");
  agenda.setRoomIds(std::make_shared<AgendaTextList>(AgendaTextList{"1", "2"}));
  std::string line = DescribeAgenda(agenda);
  EXPECT_EQ(line.find("s3cr3t-pw"), std::string::npos) << line;
  // The line still tells that a password is set and how many rooms there are, just not the
  // password or the ids.
  EXPECT_NE(line.find("hasPassword=1"), std::string::npos) << line;
  EXPECT_NE(line.find("rooms=2"), std::string::npos) << line;
  // The record itself keeps the password; only the printed line leaves it out.
  EXPECT_EQ(agenda.password().reveal(), "s3cr3t-pw");
}

TEST(AgendaRecordsCopy, FieldByFieldCopySharesListsCopiesTexts) {
  MeetingAgendaDetailData from;
  from.setAgendaId(5);
  from.setMeetingID("m-5");
  from.setStatus(kAgendaStateStart);
  from.setPasswordText("pw");
  from.setRoomIds(std::make_shared<AgendaTextList>(AgendaTextList{"9"}));
  from.setBrief("notes");
  from.setIsInitMute(true);
  // The target is the derived form, which shows that the copy works through the detail part of a
  // larger record.
  CreateAgendaData to;
  CopyAgendaDetailFields(from, to);
  EXPECT_EQ(to.agendaId(), 5);
  EXPECT_EQ(to.meetingIDText(), "m-5");
  EXPECT_EQ(to.status(), kAgendaStateStart);
  EXPECT_EQ(to.password().reveal(), "pw");
  // Same pointer: after the copy both records share one room list, so appending through either
  // shows in both.
  EXPECT_EQ(to.roomIds(), from.roomIds());
  EXPECT_EQ(to.briefText(), "notes");
  EXPECT_TRUE(to.isInitMute());
}

}  // namespace orb::agendarecords_test
