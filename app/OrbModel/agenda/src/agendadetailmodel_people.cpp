// AgendaDetailModel, the participants: who an invitee is (the user, a
// contact of the local store, or a stranger queued for the platform's user
// information) and the completion of the strangers when the answers arrive.
#include <algorithm>

#include "agendadetailmodel_private.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/store/contactstore.h"

namespace orb {

namespace agendadetail_people {

using agendadetail_shared::logLine;
using agendadetail_shared::peerText;

std::shared_ptr<const Bytes> portraitOf(const ContactData& contact) {
  if (!contact.portrait64) return nullptr;
  return std::make_shared<const Bytes>(*contact.portrait64);
}

}  // namespace agendadetail_people

void AgendaDetailModel::translateTMTInviteMember(const TMTInviteMember_Api& member, ParticipantData& data) {
  std::shared_ptr<MeetingAgendaDetailData> detail = meetingAgendaDetailData();
  translateInviteMember(member, data, detail ? detail->organizerNiidText() : std::string());
}

void AgendaDetailModel::translateInviteMember(const TMTInviteMember_Api& member, ParticipantData& data,
                                              const std::string& organizerNiid) {
  data.setNiid(agendadetail_people::peerText(member.achAccount));
  data.setName(agendadetail_people::peerText(member.achName));
  resolveIdentity(data);
  if (data.niidText() == organizerNiid) data.setIsOrganizer(true);
}

// The kind of the id is judged by its length alone: that of the user's E.164
// number, else that of the user's account id. An empty id, or a length the
// user has no value of, is looked up as nothing.
void AgendaDetailModel::resolveIdentity(ParticipantData& data) {
  using agendadetail_shared::characterCount;
  const std::string id = data.niidText();
  const std::shared_ptr<const ContactData> user = OrbModel::getLoginUserContactData();
  if (id.empty() || !user) return;
  const std::string userE164 = user->e164.value_or(std::string());
  const std::string userNiid = user->niid.value_or(std::string());
  const size_t length = characterCount(id);
  if (!userE164.empty() && length == characterCount(userE164)) {
    if (id == userE164) {
      data.setPortrait64(agendadetail_people::portraitOf(*user));
      data.setNiid(user->niid);
    } else if (std::optional<ContactData> found = ContactEntityController::selectContactByE164(id, nullptr)) {
      data.setPortrait64(agendadetail_people::portraitOf(*found));
      data.setNiid(found->niid);
    } else {
      auto contact = std::make_shared<ContactData>();
      contact->e164 = id;
      addContactNeedQueryByE164(contact, false);
      appendStranger(id);
      isQueryByE164_.store(true);
    }
  } else if (!userNiid.empty() && length == characterCount(userNiid)) {
    if (id == userNiid) {
      data.setPortrait64(agendadetail_people::portraitOf(*user));
    } else if (std::optional<ContactData> found = ContactEntityController::selectContactByNiid(id, nullptr)) {
      data.setPortrait64(agendadetail_people::portraitOf(*found));
    } else {
      auto contact = std::make_shared<ContactData>();
      contact->niid = id;
      addContactNeedQueryByNiid(contact, false);
      appendStranger(id);
      isQueryByNiid_.store(true);
    }
  }
}

// ---- user information arrived

void AgendaDetailModel::queryContactsWeiboInfoByNiidFinish(int64_t) {
  if (!isQueryByNiid_.load()) return;
  agendadetail_people::logLine("AgendaDetailModel:queryContactsWeiboInfoByNiidFinish");
  matchStrangers(true);
  raiseUpdate(true);
}

void AgendaDetailModel::queryContactsWeiboInfoByE164Finish(int64_t) {
  if (!isQueryByE164_.load()) return;
  agendadetail_people::logLine("AgendaDetailModel:queryContactsWeiboInfoByE164Finish");
  matchStrangers(false);
  raiseUpdate(true);
}

void AgendaDetailModel::matchStrangers(bool byNiid) {
  std::lock_guard<std::mutex> strangers(agendaStrangerCondition_);
  const std::vector<ParticipantDataPtr> participants = participantsArray();
  const std::vector<std::string> ids = strangerNiidsArray_;
  for (const std::string& id : ids) {
    const bool listed = std::any_of(participants.begin(), participants.end(),
                                    [&id](const ParticipantDataPtr& p) { return p && p->niidText() == id; });
    if (!listed) continue;
    std::optional<ContactData> found = byNiid ? ContactEntityController::selectContactByNiid(id, nullptr)
                                              : ContactEntityController::selectContactByE164(id, nullptr);
    if (!found) continue;
    // Every participant under this id is completed (one listed twice too).
    for (const ParticipantDataPtr& p : participants) {
      if (!p || p->niidText() != id) continue;
      p->setPortrait64(agendadetail_people::portraitOf(*found));
      if (!byNiid) p->setNiid(found->niid);
    }
    auto at = std::find(strangerNiidsArray_.begin(), strangerNiidsArray_.end(), id);
    if (at != strangerNiidsArray_.end()) strangerNiidsArray_.erase(at);
  }
}

}  // namespace orb
