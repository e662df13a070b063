#pragma once
// What the contact picker hands its choice to when it was opened by a
// meeting being created or a meeting being scheduled: the two scheduling
// models implement these ports (tests fake them).

#include <memory>
#include <string>
#include <vector>

#include "orb/contacts/contactrecords.h"
#include "orb/meeting/meetingrecords.h"  // ParticipantData
#include "orb/modeldata.h"

namespace orb {

// The meeting being created (modes 1 and 3). Any thread.
class CreateMeetingPort {
 public:
  virtual ~CreateMeetingPort() = default;
  // The entries the picker handed over last time.
  virtual std::vector<SelectedContactDataPtr> createMeetingSelectedMemberArray() const = 0;
  // Empties the meeting's members, then takes each entry's contact.
  virtual void addMeetingMembers(std::vector<SelectedContactDataPtr> entries) = 0;
  // addMeetingMembers, then checks the meeting name (which starts creating it).
  virtual void createMulitMeeting(std::vector<SelectedContactDataPtr> entries) = 0;
};

// The meeting being scheduled (mode 7). Any thread.
class CreateAgendaPort {
 public:
  virtual ~CreateAgendaPort() = default;
  virtual std::vector<ParticipantDataPtr> participantArray() const = 0;
  // A non-empty list replaces the participants (contacts without niid left out).
  virtual void addMembers(std::vector<ContactDataPtr> contacts) = 0;
};

}  // namespace orb
