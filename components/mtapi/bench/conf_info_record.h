#pragma once
// The full meeting-details record the benchmarks of the meeting details
// share: every member present, every text longer than its field and every
// list at its capacity (one record, built on first use and kept).

#include <string>

#include "structrest.pb.h"

namespace mtapibench {

inline std::string ConfInfoBenchText(size_t n, char c) { return std::string(n, c); }

inline void ConfInfoBenchMember(mt::TMTTemplateMember* m, int i) {
  m->set_name(ConfInfoBenchText(140, static_cast<char>('a' + i % 26)));
  m->set_account(ConfInfoBenchText(70, '1'));
  m->set_accounttype(mt::emAddrE164);
  m->set_confe164(ConfInfoBenchText(40, '2'));
}

inline const mt::TMTConfInfoById& FullConfInfoRecord() {
  static const mt::TMTConfInfoById* const record = [] {
    auto* rec = new mt::TMTConfInfoById();
    rec->set_id(1);
    rec->set_status(2);
    rec->set_isvideo(1);
    rec->set_subject(ConfInfoBenchText(120, 's'));
    rec->set_starttime(ConfInfoBenchText(30, '0'));
    rec->set_endtime(ConfInfoBenchText(30, '0'));
    rec->set_organizerniid(ConfInfoBenchText(80, 'n'));
    rec->set_organizer(ConfInfoBenchText(120, 'o'));
    rec->set_organizermail(ConfInfoBenchText(60, 'm'));
    rec->set_phone(ConfInfoBenchText(40, '3'));
    rec->set_mobile(ConfInfoBenchText(30, '4'));
    rec->set_brief(ConfInfoBenchText(1600, 'b'));
    for (int i = 0; i < 10; ++i) {
      auto* room = rec->mutable_confinforooms()->add_roominfo();
      room->set_id(i);
      room->set_name(ConfInfoBenchText(140, 'r'));
      room->set_regionname(ConfInfoBenchText(60, 'g'));
    }
    auto* v = rec->mutable_videoconfinfo();
    v->set_shortno(5);
    v->set_e164(ConfInfoBenchText(20, '5'));
    v->set_templateid(ConfInfoBenchText(30, 't'));
    v->set_templatename(ConfInfoBenchText(80, 'T'));
    v->set_password(ConfInfoBenchText(50, 'p'));
    v->set_encryptedkey(ConfInfoBenchText(40, 'k'));
    v->set_meetingsafe(mt::emMt_OPEN);
    v->set_publicmeeting(true);
    v->set_initmute(true);
    for (int i = 0; i < 16; ++i) {
      auto* f = v->add_videoformatlist();
      f->set_frame(30);
      f->set_rate(2048);
      v->add_audioformatlist();
    }
    for (int i = 0; i < 8; ++i) v->add_dualformatlist()->set_frame(15);
    v->mutable_mixinfo()->set_enable(true);
    for (int i = 0; i < 64; ++i) ConfInfoBenchMember(v->mutable_mixinfo()->add_mixmemberlist(), i);
    auto* vmp = v->mutable_vmp();
    vmp->set_enable(true);
    for (int i = 0; i < 128; ++i) {
      auto* entry = vmp->add_memberlist();
      entry->set_name(ConfInfoBenchText(140, 'v'));
      entry->set_account(ConfInfoBenchText(70, '6'));
      entry->set_index(i);
      auto* poll = entry->mutable_poll();
      poll->set_enable(true);
      poll->set_num(3);
      for (int k = 0; k < 128; ++k) ConfInfoBenchMember(poll->add_memberlist(), k);
    }
    v->mutable_poll()->set_enable(true);
    for (int i = 0; i < 128; ++i) ConfInfoBenchMember(v->mutable_poll()->add_memberlist(), i);
    for (int i = 0; i < 128; ++i) ConfInfoBenchMember(v->add_viplist(), i);
    for (int i = 0; i < 128; ++i) ConfInfoBenchMember(v->add_callchasememberlist(), i);
    ConfInfoBenchMember(v->mutable_speaker(), 1);
    ConfInfoBenchMember(v->mutable_admin(), 2);
    v->mutable_record()->set_enable(true);
    v->mutable_multicast()->set_multicastaddr(ConfInfoBenchText(80, 'a'));
    v->mutable_satellite()->set_multicastaddr(ConfInfoBenchText(80, 'a'));
    return rec;
  }();
  return *record;
}

}  // namespace mtapibench
