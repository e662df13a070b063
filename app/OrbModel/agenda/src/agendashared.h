#pragma once
// Helpers the scheduling models' sources share: the contacts a meeting
// template's members stand for (the instant meeting and the booking take a
// template's members alike), and the video-meeting parameters the older
// booking interface copies from a template or a booked meeting.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "orb/agenda/createmeetingmodel.h"
#include "orb/chat/chatlookups.h"
#include "orb/contacts/contactrecords.h"

namespace orb::templatemembers {

// The member is addressed by account id (5, emAddrNiid) or by E.164 (1,
// emAddrE164); a member of any other kind stands for nobody.
inline bool byNiid(const TemplateMemberData& m) { return m.accountType == 5; }
inline bool byE164(const TemplateMemberData& m) { return m.accountType == 1; }

// The contact the member's account names: a copy of the user's own when the
// account is theirs, else the roster's; null for an empty account or one
// neither knows.
inline ContactDataPtr knownContactOf(const TemplateMemberData& m, const std::string& account,
                                     const std::shared_ptr<ContactsLookup>& contacts, const std::string& ownNiid,
                                     const std::string& ownE164, const std::shared_ptr<const ContactData>& me) {
  if (account.empty()) return nullptr;
  const bool niid = byNiid(m);
  if (account == (niid ? ownNiid : ownE164) && me) return std::make_shared<ContactData>(*me);
  if (!contacts) return nullptr;
  return niid ? contacts->selectContactByNiid(account) : contacts->selectContactByE164(account);
}

// A contact of the member's own name and account, for one nobody knows yet.
inline ContactDataPtr standInContactOf(const TemplateMemberData& m, const std::string& account) {
  auto contact = std::make_shared<ContactData>();
  contact->sort = m.name;
  if (byNiid(m)) {
    contact->niid = account;
  } else {
    contact->e164 = account;
  }
  return contact;
}

}  // namespace orb::templatemembers

namespace orb::meetingparams {

// The settings a meeting's parameters take over whole from a template or a
// booked meeting (the same fields in each).
template <class Params, class Source>
void copySettings(Params& p, const Source& s) {
  p.emClosedMeeting = s.emClosedMeeting;
  p.emDualMode = s.emDualMode;
  p.emEncryptedType = s.emEncryptedType;
  p.bInitMute = s.bInitMute;
  p.emMeetingSafe = s.emMeetingSafe;
  p.emMeetingType = s.emMeetingType;
  p.bPublicMeeting = s.bPublicMeeting;
  p.bVoiceInspireEnable = s.bVoiceInspireEnable;
}

// The video, dual-stream and audio formats, each count clipped to the
// parameters' list.
template <class Params, class Source>
void copyFormatLists(Params& p, const Source& s) {
  p.dwVideoFormatCount = std::min<uint32_t>(s.dwVideoCount, std::size(p.atVideoFormatList));
  std::copy_n(s.atVideoFormatList, p.dwVideoFormatCount, p.atVideoFormatList);
  p.dwDualFormatCount = std::min<uint32_t>(s.dwDualCount, std::size(p.atDualFormatList));
  std::copy_n(s.atDualFormatList, p.dwDualFormatCount, p.atDualFormatList);
  p.dwAudioFormatCount = std::min<uint32_t>(s.dwAudioCount, std::size(p.atAudioFormatList));
  std::copy_n(s.atAudioFormatList, p.dwAudioFormatCount, p.atAudioFormatList);
}

}  // namespace orb::meetingparams
