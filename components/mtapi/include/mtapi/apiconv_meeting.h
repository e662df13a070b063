#pragma once
// The meeting requests whose converters take another form than one struct
// and one record: the three requests that carry a single text, and the
// change to a booked meeting, which fills two records.

#include "mtapi/apistruct_structrest.h"

namespace mt {
class TAppClearNotify;
class TIfExistLockByFormkey;
class TMTModifyMeeting;
class TMTModifyMeetingParticipants;
class TMeetingUnlock;
}  // namespace mt

// The text up to its terminating zero into the record's single field (set
// also when the text is empty). 0, nothing written, for a null pointer;
// otherwise 1.
int Api2Pb_TIfExistLockByFormkey(const char* formkey, mt::TIfExistLockByFormkey* dst);
int Api2Pb_TMeetingUnlock(const char* meetingformkey, mt::TMeetingUnlock* dst);
int Api2Pb_TAppClearNotify(const char* notifytype, mt::TAppClearNotify* dst);

// A change to a booked meeting: the meeting id and the members of the
// meeting into the change record (its room list and participant count stay
// unset), the first participants (the participant count, at most 500) into
// the participants record. 0, nothing written, when a pointer is null; 0 also
// when an enumeration member of the video-meeting parameters is none of its
// enumeration's values (that field stays unset, the rest is converted);
// otherwise 1.
int Api2Pb_TMTModifyMeeting(const TMTModifyMeeting_Api* src, mt::TMTModifyMeeting* dst,
                            mt::TMTModifyMeetingParticipants* participants);
