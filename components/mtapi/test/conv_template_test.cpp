// The personal templates read from the platform and the template parts the
// requests store: the mixing members, the account and the format lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "mtapi/mtapi_structs.h"
#include "structrest.pb.h"

namespace {

// Runs the converters between plain `_Api` structs and protobuf records, one direction per call:
// `Api2Pb_` writes a record from a struct, `Pb2Api_` writes a struct from a record. A test builds
// a source, converts it, asserts the returned 1 or 0, then compares the fields. Structs made here
// live on the heap with one byte repeated through them: zero gives a quiet source, while 0xAB or
// 0xCD in a destination shows which places a converter wrote. Sizes just under, at and past an
// array or text limit drive the table cases, and the table loops build a new record per case
// because converters append to repeated fields.
template <typename T>
std::unique_ptr<T> ConvTplFilled(unsigned char byte) {
  auto p = std::make_unique<T>();
  std::memset(static_cast<void*>(p.get()), byte, sizeof(T));
  return p;
}

TEST(ConvTemplate, SetMixInfoAppendsItsAccountsClippedTo64) {
  struct Case {
    uint32_t count;
    int expected;
  };
  // The array has 64 places, so 64 is the last count taken whole. A count of 70 claims six entries
  // that do not exist, and a converter that trusted it would read past the array.
  const Case cases[] = {{0, 0}, {3, 3}, {64, 64}, {70, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    auto mix = ConvTplFilled<TMTSetMixInfo_Api>(0);
    // The switch is an integer in the struct and a bool in the record. The value 2 shows that
    // anything other than zero counts as on, so a comparison with 1 would fail here.
    mix->bEnable = 2;
    mix->emMode = mt::emMcuPartMix;
    for (int i = 0; i < 64; ++i) {
      // The padded number makes each account unique, from 1000 for the first place to 1063 for the
      // last. Since the type alternates with the index as well, a text paired with the type of a
      // neighbouring entry would be noticed.
      std::snprintf(mix->atMixMemberList[i].achAccount, sizeof(mix->atMixMemberList[i].achAccount), "10%02d", i);
      mix->atMixMemberList[i].emAccountType = i % 2 == 0 ? mt::emAddrE164 : mt::emAddrAlias;
    }
    mix->dwMixMemberCount = c.count;
    mt::TMTSetMixInfo record;
    ASSERT_EQ(1, Api2Pb_TMTSetMixInfo(mix.get(), &record));
    EXPECT_TRUE(record.has_enable());
    EXPECT_TRUE(record.enable());
    EXPECT_EQ(mt::emMcuPartMix, record.mode());
    // This has to be an assertion that ends the test: the loop below indexes the repeated field,
    // and protobuf requires an index within its size.
    ASSERT_EQ(c.expected, record.mixmemberlist_size());
    for (int i = 0; i < c.expected; ++i) {
      char account[16];
      std::snprintf(account, sizeof(account), "10%02d", i);
      EXPECT_EQ(account, record.mixmemberlist(i).account());
      EXPECT_EQ(i % 2 == 0 ? mt::emAddrE164 : mt::emAddrAlias, record.mixmemberlist(i).accounttype());
    }
  }
}

// Covers two separate rules. An empty text is still written, so the record tells "empty" from
// "absent", and an account type without a value in the enumeration makes the conversion return 0.
TEST(ConvTemplate, AccountCarriesEmptyTextAndRefusesAnUnknownType) {
  TMTTemplateAccount_Api account{};
  account.emAccountType = mt::emAddrIP;
  mt::TMTTemplateAccount record;
  ASSERT_EQ(1, Api2Pb_TMTTemplateAccount(&account, &record));
  EXPECT_TRUE(record.has_account());
  EXPECT_EQ("", record.account());
  EXPECT_TRUE(record.has_accounttype());

  std::snprintf(account.achAccount, sizeof(account.achAccount), "%s", "5001");
  // The struct keeps the type as a plain number, so it can hold values that the record's
  // enumeration cannot. The converter has to check the number before it sets the field.
  account.emAccountType = 1000;
  mt::TMTTemplateAccount refused;
  EXPECT_EQ(0, Api2Pb_TMTTemplateAccount(&account, &refused));
  // A refusal does not roll back. The account was already written when the type was found unknown,
  // so a caller that gets 0 holds a partly filled record and cannot treat it as empty.
  EXPECT_EQ("5001", refused.account());
  EXPECT_FALSE(refused.has_accounttype());
}

TEST(ConvTemplate, FormatListsMemberForField) {
  // The values are given by position, which ties this test to the order of the struct's members:
  // format, profile, resolution, frame rate, bit rate. Reordering them in the header would change
  // what is checked here.
  TMTVideoFormatList_Api video{mt::emVH264, mt::emMain, mt::emMtCIF, 30, 2048};
  mt::TMTVideoFormatList v;
  ASSERT_EQ(1, Api2Pb_TMTVideoFormatList(&video, &v));
  EXPECT_EQ(mt::emVH264, v.videoformat());
  EXPECT_EQ(mt::emMain, v.videoprofile());
  EXPECT_EQ(mt::emMtCIF, v.resolution());
  EXPECT_EQ(30u, v.frame());
  EXPECT_EQ(2048u, v.rate());

  TMTAudioFormatList_Api audio{mt::emAG722, mt::emCnNum2};
  mt::TMTAudioFormatList a;
  ASSERT_EQ(1, Api2Pb_TMTAudioFormatList(&audio, &a));
  EXPECT_EQ(mt::emAG722, a.audioformat());
  EXPECT_EQ(mt::emCnNum2, a.aaccnnlnum());

  // The frame member comes first in this struct, unlike in the video list. Its zero must still be
  // written, which is why presence is checked as well as the value: a record with the field
  // missing would also read back as 0.
  TMTDualFormatList_Api dual{0, mt::emMtResAuto, mt::emVH261};
  mt::TMTDualFormatList d;
  ASSERT_EQ(1, Api2Pb_TMTDualFormatList(&dual, &d));
  EXPECT_TRUE(d.has_frame());
  EXPECT_EQ(0u, d.frame());
  EXPECT_TRUE(d.has_resolution());
  EXPECT_TRUE(d.has_videoformat());

  // The audio format keeps its valid value from above, so the refusal below can come from the
  // channel number alone.
  audio.emAaccnnlNum = 3;  // between emCnNum2 and emCnNum3: no value
  mt::TMTAudioFormatList bad;
  EXPECT_EQ(0, Api2Pb_TMTAudioFormatList(&audio, &bad));
  EXPECT_FALSE(bad.has_aaccnnlnum());
}

TEST(ConvTemplate, SimpleInfoCutsTheNameAndKeepsTheResolutionNumber) {
  struct Case {
    size_t nameLength;
    int32_t resolution;
  };
  // The name has room for 128 characters and a terminator. Length 128 fits exactly, 129 loses its
  // last character, and 0 checks that an empty name replaces the fill bytes.
  const Case cases[] = {{0, mt::emMtResAuto}, {128, mt::emMtCIF}, {129, mt::emMtQCIF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameLength);
    mt::TMTPerTemplateSimpleInfo record;
    record.set_templateid(77);
    record.set_name(std::string(c.nameLength, 'n'));
    record.set_duration(120);
    record.set_bitrate(4096);
    record.set_resolution(static_cast<mt::EmMtResolution>(c.resolution));
    auto info = ConvTplFilled<TMTPerTemplateSimpleInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TMTPerTemplateSimpleInfo(&record, info.get()));
    EXPECT_EQ(77u, info->dwTemplateId);
    EXPECT_EQ(std::string(std::min<size_t>(c.nameLength, 128), 'n'), info->achName);
    // The struct started as 0xAB throughout, so a zero at index 128 was written by the converter.
    // This holds for the empty name too, where a terminator at index 0 alone would not be enough.
    EXPECT_EQ('\0', info->achName[128]);
    EXPECT_EQ(120u, info->dwDuration);
    EXPECT_EQ(4096u, info->dwBitrate);
    EXPECT_EQ(c.resolution, info->emResolution);
  }
}

// Builds a record member whose texts all derive from one number, so a test can recompute what it
// expects. For 3 they are "member 3", account "5003" and conference number "93".
mt::TMTTemplateMember ConvTplMember(int i) {
  mt::TMTTemplateMember m;
  m.set_name("member " + std::to_string(i));
  m.set_account(std::to_string(5000 + i));
  m.set_accounttype(mt::emAddrE164);
  m.set_confe164("9" + std::to_string(i));
  return m;
}

TEST(ConvTemplate, DetailClipsItsMembersAndReadsAnAbsentSimpleInfoAsDefaults) {
  struct Case {
    int members;
    uint32_t expected;
  };
  // With 256 places in the array, the first three cases convert completely and 300 loses its last
  // 44 members. The stored count must be the clipped one, because a reader of the struct uses it
  // as its loop bound.
  const Case cases[] = {{0, 0}, {2, 2}, {256, 256}, {300, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    mt::TMTPerTemplateDetail record;
    for (int i = 0; i < c.members; ++i) {
      *record.add_members() = ConvTplMember(i);
    }
    auto detail = ConvTplFilled<TMTPerTemplateDetail_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TMTPerTemplateDetail(&record, detail.get()));
    // The record never had its simple part set. Zeros here, over a struct filled with 0xAB, show
    // that an absent part is converted from its default values and not skipped.
    EXPECT_EQ(0u, detail->tPersonalTemplate.dwTemplateId);
    EXPECT_EQ('\0', detail->tPersonalTemplate.achName[0]);
    EXPECT_EQ(0, detail->tPersonalTemplate.emResolution);
    ASSERT_EQ(c.expected, detail->dwMemberNum);
    for (uint32_t i = 0; i < c.expected; ++i) {
      EXPECT_EQ("member " + std::to_string(i), detail->atMembers[i].achName);
      EXPECT_EQ(std::to_string(5000 + i), detail->atMembers[i].achAccount);
      EXPECT_EQ(mt::emAddrE164, detail->atMembers[i].emAccountType);
      EXPECT_EQ("9" + std::to_string(i), detail->atMembers[i].achConfE164);
    }
    // The guard keeps the check inside the array: at 256 there is no place behind the last member.
    // The cast to char is needed because a signed char holds 0xAB as a negative number, which
    // would not equal the integer 0xAB.
    if (c.expected < 256) {
      EXPECT_EQ(static_cast<char>(0xAB), detail->atMembers[c.expected].achName[0]);  // slots behind keep theirs
    }
  }
}

TEST(ConvTemplate, ListClipsToFourDetailsInOrder) {
  struct Case {
    int details;
    uint32_t expected;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {4, 4}, {6, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.details);
    mt::TMTPerTemplateList record;
    for (int i = 0; i < c.details; ++i) {
      auto* d = record.add_templatedetail();
      d->mutable_personaltemplate()->set_templateid(100 + static_cast<uint32_t>(i));
      d->mutable_personaltemplate()->set_name("template " + std::to_string(i));
      // Detail number i gets i + 1 members, so the four kept details hold 1, 2, 3 and 4. Details
      // that were swapped, or that shared one member count, would fail the checks below.
      for (int k = 0; k <= i; ++k) {
        *d->add_members() = ConvTplMember(k);
      }
    }
    auto list = ConvTplFilled<TMTPerTemplateList_Api>(0);
    ASSERT_EQ(1, Pb2Api_TMTPerTemplateList(&record, list.get()));
    ASSERT_EQ(c.expected, list->dwTemplateDetailNum);
    for (uint32_t i = 0; i < c.expected; ++i) {
      const TMTPerTemplateDetail_Api& d = list->atTemplateDetail[i];
      EXPECT_EQ(100 + i, d.tPersonalTemplate.dwTemplateId);
      EXPECT_EQ("template " + std::to_string(i), d.tPersonalTemplate.achName);
      EXPECT_EQ(i + 1, d.dwMemberNum);
      EXPECT_EQ("member " + std::to_string(i), d.atMembers[i].achName);
    }
  }
}

// The platform's template list: the record's own count, clipped to the 50
// places and to the templates there; the places behind keep what they held.
TEST(ConvTemplate, TemplateListTakesItsCountClippedTo50AndToTheTemplatesThere) {
  struct Case {
    const char* name;
    bool templates;  // the record holds `templates`
    uint32_t count;
    int items;
    uint32_t expected;
  };
  // The expected number is the smallest of the record's count, the items present and 50. So 9 with
  // two items gives 2, 1 with four items gives 1, and a count of 0 gives 0 although five items are
  // there.
  const Case cases[] = {
      {"three of three", true, 3, 3, 3},
      {"count above the templates there", true, 9, 2, 2},
      {"count below them", true, 1, 4, 1},
      {"sixty of sixty", true, 60, 60, 50},
      {"no count", true, 0, 5, 0},
      {"no templates part", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mt::TMTTemplateList record;
    // Calling the mutable accessor would create the part even without content, so the last case
    // must skip this block for the part to be truly absent.
    if (c.templates) {
      auto* t = record.mutable_templates();
      t->set_count(c.count);
      for (int i = 0; i < c.items; ++i) {
        auto* item = t->add_items();
        item->set_id("tpl-" + std::to_string(i));
        item->set_name(std::string(70, char('a' + i % 26)));  // past the 64 characters of the place
      }
    }
    auto list = ConvTplFilled<TMTTemplateList_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TMTTemplateList(&record, list.get()));
    ASSERT_EQ(c.expected, list->tTemplates.dwCount);
    for (uint32_t i = 0; i < c.expected; ++i) {
      EXPECT_STREQ(("tpl-" + std::to_string(i)).c_str(), list->tTemplates.atItems[i].achId);
      EXPECT_EQ(std::string(64, char('a' + i % 26)), list->tTemplates.atItems[i].achName);
    }
    if (c.expected < 50) {
      EXPECT_EQ(static_cast<char>(0xAB), list->tTemplates.atItems[c.expected].achId[0]);
    }
  }
  // The list of templates alone converts the same way.
  mt::TMTTemplates templates;
  templates.set_count(2);
  templates.add_items()->set_id("one");
  templates.add_items()->set_id("two");
  auto only = ConvTplFilled<TMTTemplates_Api>(0);
  ASSERT_EQ(1, Pb2Api_TMTTemplates(&templates, only.get()));
  EXPECT_EQ(2u, only->dwCount);
  EXPECT_STREQ("two", only->atItems[1].achId);
}

// One template's information: its texts cut to their places, and its persons
// as the list above (count clipped to 50 and to the persons there).
TEST(ConvTemplate, TemplateInfoCarriesItsTextsAndUpTo50Persons) {
  struct Case {
    const char* name;
    bool persons;
    uint32_t count;
    int items;
    uint32_t expected;
  };
  const Case cases[] = {
      {"two persons", true, 2, 2, 2},
      {"count above the persons there", true, 7, 3, 3},
      {"fifty-five", true, 55, 55, 50},
      {"no persons part", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mt::TMTTemplateInfo record;
    record.set_id(std::string(40, 'i'));
    record.set_name("weekly");
    record.set_resolution("1080P");
    record.set_bandwith(std::string(40, '9'));
    if (c.persons) {
      auto* p = record.mutable_persons();
      p->set_count(c.count);
      for (int i = 0; i < c.items; ++i) {
        auto* person = p->add_items();
        person->set_niid("niid-" + std::to_string(i));
        person->set_email("p" + std::to_string(i) + "@example.com");
        person->set_name("person " + std::to_string(i));
        person->set_participantno("100" + std::to_string(i));
        // Even persons get 7 and odd ones 0. The struct is expected to hold 1 and 0, so the flag
        // is reduced to on or off, while the participant type below is carried as the number it
        // is.
        person->set_isparticipant(i % 2 == 0 ? 7 : 0);
        person->set_participanttype(static_cast<uint32_t>(i));
      }
    }
    auto info = ConvTplFilled<TMTTemplateInfo_Api>(0xCD);
    ASSERT_EQ(1, Pb2Api_TMTTemplateInfo(&record, info.get()));
    EXPECT_EQ(std::string(32, 'i'), info->achId);
    EXPECT_STREQ("weekly", info->achName);
    EXPECT_STREQ("1080P", info->achResolution);
    EXPECT_EQ(std::string(32, '9'), info->achBandwith);
    ASSERT_EQ(c.expected, info->tPersons.dwCount);
    for (uint32_t i = 0; i < c.expected; ++i) {
      const TMTPerson_Api& p = info->tPersons.atItems[i];
      EXPECT_EQ("niid-" + std::to_string(i), p.achNiid);
      EXPECT_EQ("p" + std::to_string(i) + "@example.com", p.achEmail);
      EXPECT_EQ("person " + std::to_string(i), p.achName);
      EXPECT_EQ("100" + std::to_string(i), p.achParticipantno);
      EXPECT_EQ(i % 2 == 0 ? 1 : 0, p.dwIsparticipant);
      EXPECT_EQ(i, p.dwParticipanttype);
    }
    if (c.expected < 50) {
      EXPECT_EQ(static_cast<char>(0xCD), info->tPersons.atItems[c.expected].achNiid[0]);
    }
  }
  mt::TMTPersons persons;
  // The count has to be set by hand. Adding an item does not raise it, and with a count of 0 the
  // converter would take no person at all.
  persons.set_count(1);
  persons.add_items()->set_name("alone");
  auto only = ConvTplFilled<TMTPersons_Api>(0);
  ASSERT_EQ(1, Pb2Api_TMTPersons(&persons, only.get()));
  EXPECT_EQ(1u, only->dwCount);
  EXPECT_STREQ("alone", only->atItems[0].achName);
}

// The video mix and the template polling carry their content only while
// they are on: off, the record holds the switch alone, whatever the other
// members hold (a style outside its enumeration is not looked at).
TEST(ConvTemplate, VideoMixAndPollingOffCarryOnlyTheirSwitch) {
  // The style 999 has no value in the enumeration, yet the result must be the same as for a valid
  // style, because the switch is off and the style is not examined.
  for (const int32_t style : {static_cast<int32_t>(mt::emMt_VMP_STYLE_DYNAMIC), 999}) {
    SCOPED_TRACE(style);
    auto vmp = ConvTplFilled<TMTCreateConfVmp_Api>(0);
    vmp->emStyle = style;
    vmp->bVoiceHint = 1;
    vmp->bShowMTName = 1;
    vmp->bIsBroadcast = 1;
    vmp->dwMemberCount = 3;
    mt::TMTTemplateVmp record;
    EXPECT_EQ(1, Api2Pb_TMTTemplateVmp(vmp.get(), &record));
    EXPECT_TRUE(record.has_enable());
    EXPECT_FALSE(record.enable());
    mt::TMTTemplateVmp only;
    only.set_enable(false);
    // Comparing the serialized bytes with a record that has just the switch set catches any
    // additional field, including ones this test does not name.
    EXPECT_EQ(only.SerializeAsString(), record.SerializeAsString()) << record.ShortDebugString();
  }
  auto poll = ConvTplFilled<TMTCreateConfPoll_Api>(0);
  poll->dwNum = 4;
  poll->dwInterval = 30;
  poll->bSpeaker = 1;
  poll->dwMemberCount = 5;
  mt::TMTTemplatePoll record;
  EXPECT_EQ(1, Api2Pb_TMTTemplatePoll(poll.get(), &record));
  mt::TMTTemplatePoll only;
  only.set_enable(false);
  EXPECT_EQ(only.SerializeAsString(), record.SerializeAsString()) << record.ShortDebugString();
}

// On, the video mix sets its style (one outside the enumeration stays unset,
// the conversion is still made), its flags and at most 128 members; the
// polling sets its numbers and flag and appends the count given unchanged.
TEST(ConvTemplate, VideoMixAndPollingOnCarryTheirContent) {
  struct Case {
    int32_t style;
    bool styleSet;
    uint32_t members;
    int expected;
  };
  // The array is filled to 192 places below, so the 128 expected for a count of 200 is a limit of
  // the conversion and not the end of the filled entries. Both 999 and -1 leave the style unset
  // but still return 1.
  const Case cases[] = {{mt::emMt_VMP_STYLE_1, true, 3, 3},
                        {999, false, 2, 2},
                        {-1, false, 0, 0},
                        {mt::emMt_VMP_STYLE_DYNAMIC, true, 200, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    auto vmp = ConvTplFilled<TMTCreateConfVmp_Api>(0);
    vmp->bEnable = 2;
    vmp->emStyle = c.style;
    vmp->bShowMTName = 1;
    vmp->dwMemberCount = c.members;
    for (int i = 0; i < 192; ++i) {
      std::snprintf(vmp->atMemberList[i].achAccount, sizeof(vmp->atMemberList[i].achAccount), "60%03d", i);
      vmp->atMemberList[i].emAccountType = mt::emAddrE164;
      vmp->atMemberList[i].emFollowType = mt::emVMPMmbMCSspec;
      vmp->atMemberList[i].dwIndex = static_cast<uint32_t>(i);
    }
    mt::TMTTemplateVmp record;
    EXPECT_EQ(1, Api2Pb_TMTTemplateVmp(vmp.get(), &record));
    EXPECT_TRUE(record.enable());
    EXPECT_EQ(c.styleSet, record.has_style());
    if (c.styleSet) {
      EXPECT_EQ(c.style, static_cast<int32_t>(record.style()));
    }
    EXPECT_TRUE(record.has_voicehint());
    EXPECT_FALSE(record.voicehint());
    EXPECT_TRUE(record.showmtname());
    EXPECT_TRUE(record.has_broadcast());
    ASSERT_EQ(c.expected, record.memberlist_size());
    for (int i = 0; i < c.expected; ++i) {
      char account[16];
      std::snprintf(account, sizeof(account), "60%03d", i);
      EXPECT_EQ(account, record.memberlist(i).account());
      EXPECT_EQ(static_cast<uint32_t>(i), record.memberlist(i).index());
    }
  }
  auto poll = ConvTplFilled<TMTCreateConfPoll_Api>(0);
  poll->bEnable = 1;
  poll->dwNum = 0;
  poll->dwInterval = 45;
  // 150 lies above the video mix's limit of 128 and within the 192 filled entries, so a limit
  // shared between the two converters would show up here.
  poll->dwMemberCount = 150;
  for (int i = 0; i < 192; ++i) {
    std::snprintf(poll->atMemberList[i].achAccount, sizeof(poll->atMemberList[i].achAccount), "70%03d", i);
    poll->atMemberList[i].emAccountType = mt::emAddrE164;
  }
  mt::TMTTemplatePoll record;
  EXPECT_EQ(1, Api2Pb_TMTTemplatePoll(poll.get(), &record));
  EXPECT_TRUE(record.enable());
  EXPECT_TRUE(record.has_num());
  EXPECT_EQ(0u, record.num());
  EXPECT_EQ(45u, record.interval());
  EXPECT_TRUE(record.has_speaker());
  EXPECT_FALSE(record.speaker());
  ASSERT_EQ(150, record.memberlist_size());
  EXPECT_EQ("70149", record.memberlist(149).account());
}

// The conference polling takes its member count unchanged, as far as its
// 192 entries go: 150 members stay 150 (not the video mix's 128), and a
// count past the array stops at its end.
TEST(ConvTemplate, ConferencePollingTakesItsMemberCountUpToItsArray) {
  const struct {
    uint32_t members;
    int expected;
  } cases[] = {{0, 0}, {5, 5}, {128, 128}, {150, 150}, {192, 192}, {500, 192}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    auto poll = ConvTplFilled<TMTConfPollInfo_Api>(0);
    poll->bEnable = 1;
    poll->emMode = mt::emVideoPoll;
    poll->dwMemberCount = c.members;
    for (int i = 0; i < 192; ++i) {
      std::snprintf(poll->atMemberList[i].achAccount, sizeof(poll->atMemberList[i].achAccount), "80%03d", i);
      poll->atMemberList[i].emAccountType = mt::emAddrE164;
    }
    mt::TMTConfPollInfo record;
    EXPECT_EQ(1, Api2Pb_TMTConfPollInfo(poll.get(), &record));
    ASSERT_EQ(c.expected, record.memberlist_size());
    for (int i = 0; i < c.expected; ++i) {
      char account[16];
      std::snprintf(account, sizeof(account), "80%03d", i);
      EXPECT_EQ(account, record.memberlist(i).account());
    }
  }
}

// A member's conference number travels from the platform only: struct to
// record leaves it unset, record to struct reads it.
TEST(ConvTemplate, MemberConferenceNumberComesInOnly) {
  TMTCreateConfMember_Api member{};
  std::snprintf(member.achName, sizeof(member.achName), "%s", "room 7");
  std::snprintf(member.achAccount, sizeof(member.achAccount), "%s", "5007");
  member.emAccountType = mt::emAddrE164;
  // The number is filled in on purpose: had it been empty, an unset field in the record would not
  // prove that the converter leaves it out.
  std::snprintf(member.achConfE164, sizeof(member.achConfE164), "%s", "0512");
  mt::TMTTemplateMember record;
  ASSERT_EQ(1, Api2Pb_TMTTemplateMember(&member, &record));
  EXPECT_EQ("room 7", record.name());
  EXPECT_EQ("5007", record.account());
  EXPECT_EQ(mt::emAddrE164, record.accounttype());
  EXPECT_FALSE(record.has_confe164());

  const mt::TMTTemplateMember platform = ConvTplMember(3);
  TMTCreateConfMember_Api back{};
  ASSERT_EQ(1, Pb2Api_TMTTemplateMember(&platform, &back));
  EXPECT_STREQ("93", back.achConfE164);
}

}  // namespace
