// The meeting templates and their pieces: invited members, the audio mix,
// the video mix with its name style (a mix that is off carries only its
// switch), the recording and data-conference attributes and their brief
// forms; the personal and common templates with their open mode, their
// lists clipped to the arrays both ways and their sub-records merged into
// the record's own; the template lists and the parts of a personal template
// handed out one at a time.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "conv_test_support.h"
#include "mtapi/mtapi_structs.h"
#include "structrest.pb.h"

namespace conv_templates_test {

// Exercises the template converters in both directions, from single building blocks up to whole
// templates, lists and query parts. Sources are filled with numbered texts and distinct values,
// converted once, and compared field by field, with the expected enumeration values often written
// as plain numbers. Destination structs normally start as this fill byte, so a member that still
// shows it was not written, and one that reads zero was. Compile-time checks on sizes and offsets
// come first, because the structs' layout is part of what the tests fix. Records start empty
// unless a test seeds them to show that converting appends to lists and merges into sub-records.
constexpr unsigned char kFill = 0xAB;
// Four fill bytes read as one 32-bit number, the value of an integer or switch member that a
// converter left alone. The literal is unsigned because 0xABABABAB is larger than a signed 32-bit
// integer can hold.
constexpr int32_t kFilled32 = static_cast<int32_t>(0xABABABABu);

using convtest::Chars;
using convtest::Numbered;

// A struct on the heap with every byte set to fill, kFill unless given (the
// templates reach megabytes and never sit on a stack).
template <typename T>
std::unique_ptr<T> New(unsigned char fill = kFill) { return convtest::New<T>(fill); }

// Writes at most width - 1 characters and always a terminator, so width must be the size of the
// whole array. Passing the text as an argument to "%s" keeps a percent sign in it from being read
// as a format.
void PutText(char* dst, size_t width, const std::string& text) { std::snprintf(dst, width, "%s", text.c_str()); }

// True when every byte of [begin, end) still holds the fill pattern.
bool Untouched(const void* begin, const void* end) {
  // Walks bytes and not members, so padding counts too. That works because the whole struct was
  // filled beforehand. The end is exclusive, and an empty range gives true.
  for (auto* p = static_cast<const unsigned char*>(begin); p != end; ++p) {
    if (*p != kFill) return false;
  }
  return true;
}

// The member of a template as the struct holds it.
void FillMember(TMTCreateConfMember_Api* m, const std::string& account) {
  // Clearing first makes the entry independent of what the struct was filled with, including the
  // bytes behind each text. The entry gets the E164 type, whereas the record helper below uses the
  // alias type.
  std::memset(static_cast<void*>(m), 0, sizeof(*m));
  PutText(m->achName, sizeof(m->achName), "name-" + account);
  PutText(m->achAccount, sizeof(m->achAccount), account);
  m->emAccountType = mt::emAddrE164;
  PutText(m->achConfE164, sizeof(m->achConfE164), "0512");
}

// The record's counterpart of the struct helper, with the same name and account pattern. Its alias
// type arrives in the struct as 2, the number the tests look for.
void AddMember(mt::TMTTemplateMember* m, const std::string& account) {
  m->set_name("name-" + account);
  m->set_account(account);
  m->set_accounttype(mt::emAddrAlias);
  m->set_confe164("0512");
}

// ---- the order of the members

static_assert(offsetof(TMTPeronalTemplate_Api, dwVideoFormatCount) + sizeof(uint32_t) ==
                  offsetof(TMTPeronalTemplate_Api, atVideoFormatList),
              "the format count before its list");
// Unlike the format list, whose count stands in front, this list has its count directly behind the
// array with no padding between. Code that assumed one order for all lists would read a member's
// bytes as a count.
static_assert(offsetof(TMTPeronalTemplate_Api, atKeepCallingMembers) +
                      sizeof(TMTPeronalTemplate_Api::atKeepCallingMembers) ==
                  offsetof(TMTPeronalTemplate_Api, dwKeepCallingMembersNum),
              "the keep-calling count behind its list");
// The number takes 33 bytes, 32 characters and the terminator. Three bytes of padding bring the
// struct back to a multiple of four, so nothing can follow the number without breaking this check.
static_assert(offsetof(TMTPeronalTemplate_Api, achConfE164) + 33 + 3 == sizeof(TMTPeronalTemplate_Api),
              "the conference number last");
static_assert(offsetof(TMTCommonTemplateMember_Api, bEncryptedAuth) + sizeof(BOOL32) ==
                  sizeof(TMTCommonTemplateMember_Api),
              "a common template's entry ends after encrypted_auth");
// The two list entries may differ by exactly these two members, eight bytes in all. A member added
// to just one of the structs stops the build here.
static_assert(sizeof(TMTPersonalTemplateMember_Api) ==
                  sizeof(TMTCommonTemplateMember_Api) + sizeof(uint32_t) + sizeof(BOOL32),
              "a personal template's entry adds the anonymous terminals and the audience");
static_assert(sizeof(TMTConfMixBrief_Api) == 4 && sizeof(TMTConfVMPBrief_Api) == 8 && sizeof(TMTDCSAttribute_Api) == 4,
              "the briefs");
// The mode takes 4 bytes and the id 65, which is 64 characters and the terminator. Three bytes of
// padding make the total 72.
static_assert(sizeof(TMTRecordAttributeBrief_Api) == 4 + 65 + 3, "the recording brief");
// The texts take 129 + 65 = 194 bytes. Two bytes of padding align the two 4-byte numbers behind
// them, giving 204 in total.
static_assert(sizeof(TMTInviteMember_Api) == 129 + 65 + 2 + 4 + 4, "an invited member");
static_assert(sizeof(TMTNameStyle_Api) == 4 + 4 + 192, "the name style");
// Three bytes of padding follow the 129-byte id so that the three numbers start at 132, and the
// struct ends at 144.
static_assert(sizeof(TMTGetPerTemplateInfo_Api) == 129 + 3 + 3 * 4, "a part query");

// ---- every converter, by its type

// A converter's address, taken as the exact type it must have.
template <typename Src, typename Dst>
const void* Addr(int (*fn)(const Src*, Dst*)) {
  // The real check is in the parameter type: callers name both template arguments, so a converter
  // with another signature does not compile. The cast from a function pointer to a plain pointer
  // is only conditionally supported by C++, and the result is used for nothing but a comparison
  // with null.
  return reinterpret_cast<const void*>(fn);
}

TEST(ConvTemplatesLink, EveryConverterIsThere) {
  struct Row {
    const char* name;
    const void* fn;
  };
  // Taking an address forces the linker to find the function, so a converter that is declared but
  // not defined already fails the build. The name beside it is printed if the comparison below
  // fails.
  const Row rows[] = {
      {"Pb2Api_TMTInviteMember", Addr<mt::TMTInviteMember, TMTInviteMember_Api>(&Pb2Api_TMTInviteMember)},
      {"Api2Pb_TMTInviteMember", Addr<TMTInviteMember_Api, mt::TMTInviteMember>(&Api2Pb_TMTInviteMember)},
      {"Pb2Api_TMTConfMixInfo", Addr<mt::TMTConfMixInfo, TMTConfMixInfo_Api>(&Pb2Api_TMTConfMixInfo)},
      {"Api2Pb_TMTConfMixInfo", Addr<TMTConfMixInfo_Api, mt::TMTConfMixInfo>(&Api2Pb_TMTConfMixInfo)},
      {"Pb2Api_TMTVMtNameStyle", Addr<mt::TMTVMtNameStyle, TMTNameStyle_Api>(&Pb2Api_TMTVMtNameStyle)},
      {"Api2Pb_TMTVMtNameStyle", Addr<TMTNameStyle_Api, mt::TMTVMtNameStyle>(&Api2Pb_TMTVMtNameStyle)},
      {"Pb2Api_TMTConfVMPInfo", Addr<mt::TMTConfVMPInfo, TMTConfVMPInfo_Api>(&Pb2Api_TMTConfVMPInfo)},
      {"Api2Pb_TMTConfVMPInfo", Addr<TMTConfVMPInfo_Api, mt::TMTConfVMPInfo>(&Api2Pb_TMTConfVMPInfo)},
      {"Pb2Api_TMTRecordAttribute", Addr<mt::TMTRecordAttribute, TMTRecordAttribute_Api>(&Pb2Api_TMTRecordAttribute)},
      {"Api2Pb_TMTRecordAttribute", Addr<TMTRecordAttribute_Api, mt::TMTRecordAttribute>(&Api2Pb_TMTRecordAttribute)},
      {"Api2Pb_TMTDCSAttribute", Addr<TMTDCSAttribute_Api, mt::TMTDCSAttribute>(&Api2Pb_TMTDCSAttribute)},
      {"Api2Pb_TMTConfVMPBrief", Addr<TMTConfVMPBrief_Api, mt::TMTConfVMPBrief>(&Api2Pb_TMTConfVMPBrief)},
      {"Api2Pb_TMTConfMixBrief", Addr<TMTConfMixBrief_Api, mt::TMTConfMixBrief>(&Api2Pb_TMTConfMixBrief)},
      {"Pb2Api_TMTRecordAttributeBrief",
       Addr<mt::TMTRecordAttributeBrief, TMTRecordAttributeBrief_Api>(&Pb2Api_TMTRecordAttributeBrief)},
      {"Api2Pb_TMTRecordAttributeBrief",
       Addr<TMTRecordAttributeBrief_Api, mt::TMTRecordAttributeBrief>(&Api2Pb_TMTRecordAttributeBrief)},
      {"Pb2Api_GetPersonalMeetingRoom",
       Addr<mt::TMTPeronalTemplate, TMTPeronalTemplate_Api>(&Pb2Api_GetPersonalMeetingRoom)},
      {"Api2Pb_CreatePersonalTemplate",
       Addr<TMTPeronalTemplate_Api, mt::TMTPeronalTemplate>(&Api2Pb_CreatePersonalTemplate)},
      {"Pb2Api_TMTPersonalTemplateMember",
       Addr<mt::TMTPersonalTemplateMember, TMTPersonalTemplateMember_Api>(&Pb2Api_TMTPersonalTemplateMember)},
      {"Pb2Api_TMTPersonalTemplatesList",
       Addr<mt::TMTPersonalTemplatesList, TMTPersonalTemplatesList_Api>(&Pb2Api_TMTPersonalTemplatesList)},
      {"Pb2Api_TMTCommonTemplateMember",
       Addr<mt::TMTCommonTemplateMember, TMTCommonTemplateMember_Api>(&Pb2Api_TMTCommonTemplateMember)},
      {"Pb2Api_TMTCommonTemplatesList",
       Addr<mt::TMTCommonTemplatesList, TMTCommonTemplatesList_Api>(&Pb2Api_TMTCommonTemplatesList)},
      {"Pb2Api_TMTCommonTemplate", Addr<mt::TMTCommonTemplate, TMTCommonTemplate_Api>(&Pb2Api_TMTCommonTemplate)},
      {"Api2Pb_CreateCommonTemplate", Addr<TMTCommonTemplate_Api, mt::TMTCommonTemplate>(&Api2Pb_CreateCommonTemplate)},
      {"Pb2Api_TMTSimplePeronalTemplate",
       Addr<mt::TMTSimplePeronalTemplate, TMTSimplePeronalTemplate_Api>(&Pb2Api_TMTSimplePeronalTemplate)},
      {"Api2Pb_TMTGetPerTemplateInfo",
       Addr<TMTGetPerTemplateInfo_Api, mt::TMTGetPerTemplateInfo>(&Api2Pb_TMTGetPerTemplateInfo)},
      {"Pb2Api_TMTPerInviteMemberList",
       Addr<mt::TMTPerInviteMemberList, TMTPerInviteMemberList_Api>(&Pb2Api_TMTPerInviteMemberList)},
      {"Pb2Api_TMTGetPerMixInfo", Addr<mt::TMTGetPerMixInfo, TMTGetPerMixInfo_Api>(&Pb2Api_TMTGetPerMixInfo)},
      {"Pb2Api_TMTGetPerVMPInfo", Addr<mt::TMTGetPerVMPInfo, TMTGetPerVMPInfo_Api>(&Pb2Api_TMTGetPerVMPInfo)},
      {"Pb2Api_TMTGetPerPollInfo", Addr<mt::TMTGetPerPollInfo, TMTGetPerPollInfo_Api>(&Pb2Api_TMTGetPerPollInfo)},
      {"Pb2Api_TMTGetPerVIPInfo", Addr<mt::TMTGetPerVIPInfo, TMTGetPerVIPInfo_Api>(&Pb2Api_TMTGetPerVIPInfo)},
  };
  for (const Row& r : rows) {
    EXPECT_NE(nullptr, r.fn) << r.name;
  }
}

// Every converter of these structs refuses a null source or destination.
TEST(ConvTemplatesLink, NullPointersGiveZero) {
  // The valid partner in each call is a zeroed struct or an empty record, and just one argument is
  // null, so a result of 0 can be put down to that null.
  auto personal = New<TMTPeronalTemplate_Api>(0);
  auto common = New<TMTCommonTemplate_Api>(0);
  mt::TMTPeronalTemplate personalRecord;
  mt::TMTCommonTemplate commonRecord;
  EXPECT_EQ(0, Pb2Api_GetPersonalMeetingRoom(nullptr, personal.get()));
  EXPECT_EQ(0, Pb2Api_GetPersonalMeetingRoom(&personalRecord, nullptr));
  EXPECT_EQ(0, Api2Pb_CreatePersonalTemplate(nullptr, &personalRecord));
  EXPECT_EQ(0, Api2Pb_CreatePersonalTemplate(personal.get(), nullptr));
  EXPECT_EQ(0, Pb2Api_TMTCommonTemplate(nullptr, common.get()));
  EXPECT_EQ(0, Api2Pb_CreateCommonTemplate(common.get(), nullptr));
  TMTConfVMPBrief_Api brief{};
  EXPECT_EQ(0, Api2Pb_TMTConfVMPBrief(&brief, nullptr));
  mt::TMTConfVMPBrief briefRecord;
  EXPECT_EQ(0, Api2Pb_TMTConfVMPBrief(nullptr, &briefRecord));
  auto vip = New<TMTGetPerVIPInfo_Api>(0);
  EXPECT_EQ(0, Pb2Api_TMTGetPerVIPInfo(nullptr, vip.get()));
  TMTGetPerTemplateInfo_Api query{};
  EXPECT_EQ(0, Api2Pb_TMTGetPerTemplateInfo(&query, nullptr));
}

// ---- the building blocks

TEST(ConvTemplatesBlocks, InvitedMemberTextsAtTheirWidths) {
  struct Case {
    size_t name;
    size_t account;
    size_t keptName;
    size_t keptAccount;
  };
  // The arrays hold 129 and 65 bytes, so 128 and 64 characters fit exactly. One more is cut, and
  // far longer texts are cut to the same lengths.
  const Case cases[] = {{0, 0, 0, 0}, {128, 64, 128, 64}, {129, 65, 128, 64}, {400, 90, 128, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mt::TMTInviteMember rec;
    // Skipping the setter leaves the field absent instead of empty. The struct must still end up
    // with an empty text, not with its fill bytes.
    if (c.name > 0) rec.set_name(Chars(c.name, 'n'));
    if (c.account > 0) rec.set_account(Chars(c.account, 'a'));
    rec.set_accounttype(mt::emAddrAlias);
    rec.set_protocol(mt::emsip);
    auto api = New<TMTInviteMember_Api>();
    ASSERT_EQ(1, Pb2Api_TMTInviteMember(&rec, api.get()));
    EXPECT_EQ(Chars(c.keptName, 'n'), api->achName);
    EXPECT_EQ(Chars(c.keptAccount, 'a'), api->achAccount);
    // The last byte of each array must be zero for short texts as well, so the converter has to
    // reach the end of the array and not stop at the first terminator.
    EXPECT_EQ(0, api->achName[128]);
    EXPECT_EQ(0, api->achAccount[64]);
    EXPECT_EQ(2, api->emAccountType);
    EXPECT_EQ(2, api->emProtocol);
  }
}

TEST(ConvTemplatesBlocks, InvitedMemberOutCarriesEmptyTextsAndOnlyValidTypes) {
  TMTInviteMember_Api api{};
  // The value 99 belongs to no account type. The field stays unset, yet the protocol, another
  // member of the same struct, is still carried: one bad number does not stop the rest.
  api.emAccountType = 99;
  api.emProtocol = mt::emrtc;
  mt::TMTInviteMember rec;
  Api2Pb_TMTInviteMember(&api, &rec);
  EXPECT_TRUE(rec.has_name());
  EXPECT_EQ("", rec.name());
  EXPECT_TRUE(rec.has_account());
  EXPECT_FALSE(rec.has_accounttype());
  EXPECT_EQ(mt::emrtc, rec.protocol());
}

TEST(ConvTemplatesBlocks, AudioMixClipsItsMembersTo64BothWays) {
  struct Case {
    int members;
    uint32_t expected;
  };
  // Each case runs twice, once with this many record members going in and once with this count
  // going out. In both directions 70 must end as 64, the size of the array.
  const Case cases[] = {{0, 0}, {3, 3}, {64, 64}, {70, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    mt::TMTConfMixInfo rec;
    rec.set_mode(mt::emMcuPartMix);
    for (int i = 0; i < c.members; ++i) AddMember(rec.add_mixmemberlist(), Numbered("10", i));
    auto api = New<TMTConfMixInfo_Api>();
    ASSERT_EQ(1, Pb2Api_TMTConfMixInfo(&rec, api.get()));
    EXPECT_EQ(2, api->emMode);
    ASSERT_EQ(c.expected, api->dwMixMemberCount);
    for (uint32_t i = 0; i < c.expected; ++i) {
      EXPECT_EQ(Numbered("10", static_cast<int>(i)), api->atMixMemberList[i].achAccount);
      EXPECT_EQ(2, api->atMixMemberList[i].emAccountType);
    }

    // Back: a count of the members, above the 64 places for 70.
    auto out = New<TMTConfMixInfo_Api>(0);
    out->emMode = mt::emMcuVacMix;
    for (int i = 0; i < 64; ++i) FillMember(&out->atMixMemberList[i], Numbered("20", i));
    // For the last case the count says 70 while 64 entries exist. The converter must limit its
    // loop by the array, as the struct's count may be larger than what is stored.
    out->dwMixMemberCount = static_cast<uint32_t>(c.members);
    mt::TMTConfMixInfo back;
    ASSERT_EQ(1, Api2Pb_TMTConfMixInfo(out.get(), &back));
    EXPECT_EQ(mt::emMcuVacMix, back.mode());
    ASSERT_EQ(static_cast<int>(c.expected), back.mixmemberlist_size());
    for (int i = 0; i < back.mixmemberlist_size(); ++i) {
      EXPECT_EQ(Numbered("20", i), back.mixmemberlist(i).account());
    }
  }
}

TEST(ConvTemplatesBlocks, NameStyleFontColourCutAt191) {
  struct Case {
    size_t length;
    size_t kept;
  };
  // The colour has 192 bytes including the terminator, so 191 characters are the most it can keep.
  // The case with 192 loses exactly one character.
  const Case cases[] = {{0, 0}, {191, 191}, {192, 191}, {500, 191}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    mt::TMTVMtNameStyle rec;
    rec.set_font_size(24);
    rec.set_position(3);
    rec.set_font_color(Chars(c.length, 'c'));
    auto api = New<TMTNameStyle_Api>();
    ASSERT_EQ(1, Pb2Api_TMTVMtNameStyle(&rec, api.get()));
    EXPECT_EQ(24u, api->dwFontSize);
    EXPECT_EQ(3u, api->dwPosition);
    EXPECT_EQ(Chars(c.kept, 'c'), api->achFontColor);
    EXPECT_EQ(0, api->achFontColor[191]);
    mt::TMTVMtNameStyle back;
    // The way back starts from the struct just filled, so it sees a text that is already cut. A
    // missing terminator would let it read on beyond the colour.
    ASSERT_EQ(1, Api2Pb_TMTVMtNameStyle(api.get(), &back));
    EXPECT_EQ(Chars(c.kept, 'c'), back.font_color());
    EXPECT_EQ(24u, back.font_size());
  }
}

// A video mix that is off: only the switch is written, both ways.
TEST(ConvTemplatesBlocks, VideoMixOffCarriesOnlyItsSwitch) {
  // An absent switch reads as false, so an empty record has to behave just like one that says off
  // and carries content.
  for (bool present : {true, false}) {
    SCOPED_TRACE(present);
    mt::TMTConfVMPInfo rec;
    if (present) {
      rec.set_enable(false);
      rec.set_mode(mt::emAutoScreenVmp);
      rec.set_style(mt::emMt_VMP_STYLE_1);
      rec.set_voicehint(true);
      rec.add_memberlist()->set_name("m");
      rec.mutable_mtnamestyle()->set_font_size(9);
      rec.mutable_poll()->set_enable(true);
    }
    auto api = New<TMTConfVMPInfo_Api>();
    ASSERT_EQ(1, Pb2Api_TMTConfVMPInfo(&rec, api.get()));
    EXPECT_EQ(0, api->bEnable);
    // Checks everything from the mode to the end of the struct in one go, name style and polling
    // included. This depends on the switch standing in front of the mode. A reader must look at
    // the switch first, since the members behind it keep whatever they held.
    EXPECT_TRUE(Untouched(&api->emMode, reinterpret_cast<const unsigned char*>(api.get()) + sizeof(*api)));
  }

  auto api = New<TMTConfVMPInfo_Api>(0);
  api->bEnable = 0;
  api->emMode = mt::emCustomScreenVmp;
  api->emStyle = mt::emMt_VMP_STYLE_1;
  api->bVoiceHint = 1;
  api->bShowMTName = 1;
  api->bIsBroadcast = 1;
  // The count is set although the mix is off, so a converter that appended members before looking
  // at the switch would leave entries in the record.
  api->dwMemberCount = 3;
  api->atNameStyle.dwFontSize = 12;
  mt::TMTConfVMPInfo rec;
  ASSERT_EQ(1, Api2Pb_TMTConfVMPInfo(api.get(), &rec));
  EXPECT_TRUE(rec.has_enable());
  EXPECT_FALSE(rec.enable());
  EXPECT_FALSE(rec.has_mode());
  EXPECT_FALSE(rec.has_style());
  EXPECT_FALSE(rec.has_voicehint());
  EXPECT_FALSE(rec.has_mtnamestyle());
  EXPECT_EQ(0, rec.memberlist_size());
  // A bool field with a low number takes one byte for its tag and one for its value. Any second
  // field would push the size above 2, even one not checked by name.
  EXPECT_EQ(2u, rec.ByteSizeLong());  // the one field
}

// The member count is the list clipped to the 25 places before it is
// narrowed: 256 members are 25, never 0 (their low 8 bits).
TEST(ConvTemplatesBlocks, VideoMixMembersClipTo25) {
  struct Case {
    int members;
    uint32_t expected;
  };
  // 44 and 256 lie beyond the 25 places. For 256 a cast to 8 bits made before the clip would give
  // 0, and 300 would become 44, which still clips to 25, so it is the 256 case that exposes the
  // wrong order.
  const Case cases[] = {{0, 0}, {10, 10}, {25, 25}, {44, 25}, {256, 25}, {300, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    mt::TMTConfVMPInfo rec;
    rec.set_enable(true);
    rec.set_mode(mt::emCustomScreenVmp);
    rec.set_style(mt::emMt_VMP_STYLE_2_1X2);
    rec.set_voicehint(true);
    rec.set_showmtname(false);
    rec.set_broadcast(true);
    for (int i = 0; i < c.members; ++i) {
      auto* m = rec.add_memberlist();
      m->set_name(Numbered("vmp", i));
      m->set_followtype(mt::emVMPMmbSpeaker);
      // The index equals the position in the list, so a member that ended up in another place
      // would show a number that does not match.
      m->set_index(static_cast<uint32_t>(i));
    }
    auto api = New<TMTConfVMPInfo_Api>();
    ASSERT_EQ(1, Pb2Api_TMTConfVMPInfo(&rec, api.get()));
    EXPECT_EQ(1, api->bEnable);
    EXPECT_EQ(1, api->emMode);
    EXPECT_EQ(3, api->emStyle);
    EXPECT_EQ(1, api->bVoiceHint);
    EXPECT_EQ(0, api->bShowMTName);
    EXPECT_EQ(1, api->bIsBroadcast);
    ASSERT_EQ(c.expected, api->dwMemberCount);
    for (uint32_t i = 0; i < c.expected; ++i) {
      EXPECT_EQ(Numbered("vmp", static_cast<int>(i)), api->atMemberList[i].achName);
      EXPECT_EQ(2, api->atMemberList[i].emFollowType);
      EXPECT_EQ(i, api->atMemberList[i].dwIndex);
    }
    // A full list has no place behind it to look at. Below 25, the next entry must still hold the
    // fill, so the loop stops at the clipped count and does not clear the remaining places.
    if (c.expected < 25) {
      EXPECT_TRUE(Untouched(&api->atMemberList[c.expected], &api->atMemberList[c.expected] + 1));
    }
    // The absent name style and polling come from their defaults.
    EXPECT_EQ(0u, api->atNameStyle.dwFontSize);
    // Absent parts of a mix that is on are written as zeros over the fill, in contrast to a mix
    // that is off, where the same members are not touched.
    EXPECT_EQ(0u, api->atNameStyle.dwPosition);
    EXPECT_EQ(0, api->atNameStyle.achFontColor[0]);
    EXPECT_EQ(0, api->tPoll.bEnable);
  }
}

TEST(ConvTemplatesBlocks, VideoMixOnReadsItsNameStyleAndPolling) {
  mt::TMTConfVMPInfo rec;
  rec.set_enable(true);
  rec.mutable_mtnamestyle()->set_font_size(30);
  rec.mutable_mtnamestyle()->set_font_color("#FFFFFF");
  auto* poll = rec.mutable_poll();
  poll->set_enable(true);
  // The audio polling has the value 3 in the enumeration, and that number is what the struct is
  // expected to hold below.
  poll->set_mode(mt::emAudioPoll);
  poll->set_num(4);
  poll->set_interval(20);
  AddMember(poll->add_memberlist(), "p0");
  AddMember(poll->add_memberlist(), "p1");
  auto api = New<TMTConfVMPInfo_Api>();
  ASSERT_EQ(1, Pb2Api_TMTConfVMPInfo(&rec, api.get()));
  EXPECT_EQ(30u, api->atNameStyle.dwFontSize);
  EXPECT_STREQ("#FFFFFF", api->atNameStyle.achFontColor);
  EXPECT_EQ(1, api->tPoll.bEnable);
  EXPECT_EQ(3, api->tPoll.emMode);
  EXPECT_EQ(4u, api->tPoll.dwNum);
  EXPECT_EQ(20u, api->tPoll.dwInterval);
  ASSERT_EQ(2u, api->tPoll.dwMemberCount);
  EXPECT_STREQ("p1", api->tPoll.atMemberList[1].achAccount);
}

// On: every member, the members clipped to 25, the name style created; the
// polling stays out of the record.
TEST(ConvTemplatesBlocks, VideoMixOnToRecordWithoutItsPolling) {
  struct Case {
    uint32_t count;
    int expected;
  };
  // The largest unsigned count would be -1 if it were compared as a signed number and could slip
  // under a limit of 25. It must be clipped like any other large count.
  const Case cases[] = {{0, 0}, {7, 7}, {25, 25}, {30, 25}, {0xFFFFFFFFu, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    auto api = New<TMTConfVMPInfo_Api>(0);
    // Both 2 here and 5 for the voice hint must arrive as true. The name display is 0 and must
    // arrive as a field that is present and false.
    api->bEnable = 2;
    api->emMode = mt::emAutoScreenVmp;
    api->emStyle = mt::emMt_VMP_STYLE_1;
    api->bVoiceHint = 5;
    api->bShowMTName = 0;
    api->bIsBroadcast = 1;
    for (int i = 0; i < 25; ++i) {
      PutText(api->atMemberList[i].achName, sizeof(api->atMemberList[i].achName), Numbered("v", i));
      api->atMemberList[i].emFollowType = mt::emVMPMmbChairman;
    }
    api->dwMemberCount = c.count;
    // The polling is on and has content so that its absence from the record means something. Only
    // the other direction carries it, so a round trip through the struct loses the polling.
    api->tPoll.bEnable = 1;
    api->tPoll.dwNum = 3;
    mt::TMTConfVMPInfo rec;
    ASSERT_EQ(1, Api2Pb_TMTConfVMPInfo(api.get(), &rec));
    EXPECT_TRUE(rec.enable());
    EXPECT_EQ(mt::emAutoScreenVmp, rec.mode());
    EXPECT_EQ(mt::emMt_VMP_STYLE_1, rec.style());
    EXPECT_TRUE(rec.voicehint());
    EXPECT_TRUE(rec.has_showmtname());
    EXPECT_FALSE(rec.showmtname());
    EXPECT_TRUE(rec.broadcast());
    ASSERT_EQ(c.expected, rec.memberlist_size());
    for (int i = 0; i < c.expected; ++i) {
      EXPECT_EQ(Numbered("v", i), rec.memberlist(i).name());
      EXPECT_EQ(mt::emVMPMmbChairman, rec.memberlist(i).followtype());
    }
    EXPECT_TRUE(rec.has_mtnamestyle());
    EXPECT_FALSE(rec.has_poll());
  }
}

TEST(ConvTemplatesBlocks, RecordingAttributeLivePasswordOnlyComesIn) {
  mt::TMTRecordAttribute rec;
  rec.set_empublishmode(mt::emPublishMode);
  rec.set_emrecordmode(mt::emRecordLiveMode);
  rec.set_banonymous(true);
  rec.set_bdualstream(false);
  // One character more than each place can keep: 65 for an id of 64, and 17 for a password of 16.
  // Both lose their last character.
  rec.set_vrsid(Chars(65, 'v'));
  rec.set_livepassword(Chars(17, 'p'));
  auto api = New<TMTRecordAttribute_Api>();
  ASSERT_EQ(1, Pb2Api_TMTRecordAttribute(&rec, api.get()));
  EXPECT_EQ(1, api->emPublishMode);
  EXPECT_EQ(3, api->emRecordMode);
  EXPECT_EQ(1, api->bAnonymous);
  EXPECT_EQ(0, api->bDualStream);
  EXPECT_EQ(Chars(64, 'v'), api->achVrsId);
  EXPECT_EQ(Chars(16, 'p'), api->achLivePassword);

  mt::TMTRecordAttribute back;
  // The struct still holds the live password read above, so its absence from the new record shows
  // that the converter leaves it out, not that there was nothing to send.
  ASSERT_EQ(1, Api2Pb_TMTRecordAttribute(api.get(), &back));
  EXPECT_EQ(mt::emPublishMode, back.empublishmode());
  EXPECT_EQ(mt::emRecordLiveMode, back.emrecordmode());
  EXPECT_TRUE(back.banonymous());
  EXPECT_TRUE(back.has_bdualstream());
  EXPECT_EQ(Chars(64, 'v'), back.vrsid());
  EXPECT_FALSE(back.has_livepassword());
}

TEST(ConvTemplatesBlocks, BriefsAndDataConferenceOut) {
  TMTDCSAttribute_Api dcs{};
  dcs.emDCSMode = mt::emConfModeAuto;
  mt::TMTDCSAttribute dcsRec;
  ASSERT_EQ(1, Api2Pb_TMTDCSAttribute(&dcs, &dcsRec));
  EXPECT_EQ(mt::emConfModeAuto, dcsRec.emdcsmode());

  // The zeroed struct holds mode 0, which is a real value, the one for no mixing. It must be sent
  // as a present field and not be taken for "not given".
  TMTConfMixBrief_Api mix{};
  mt::TMTConfMixBrief mixRec;
  ASSERT_EQ(1, Api2Pb_TMTConfMixBrief(&mix, &mixRec));
  EXPECT_TRUE(mixRec.has_mode());
  EXPECT_EQ(mt::emMcuNoMix, mixRec.mode());

  // A mode outside its enumeration leaves the field unset.
  mix.emMode = 42;
  mt::TMTConfMixBrief badRec;
  Api2Pb_TMTConfMixBrief(&mix, &badRec);
  EXPECT_FALSE(badRec.has_mode());

  TMTRecordAttributeBrief_Api brief{};
  brief.emRecordMode = mt::emLiveMode;
  mt::TMTRecordAttributeBrief briefRec;
  ASSERT_EQ(1, Api2Pb_TMTRecordAttributeBrief(&brief, &briefRec));
  EXPECT_EQ(mt::emLiveMode, briefRec.emrecordmode());
  // An empty id is sent as present and empty. A reader of the record therefore cannot use the
  // field's presence to tell whether an id was given.
  EXPECT_TRUE(briefRec.has_vrsid());
  EXPECT_EQ("", briefRec.vrsid());

  mt::TMTRecordAttributeBrief in;
  in.set_emrecordmode(mt::emRecordMode);
  in.set_vrsid(Chars(70, 'r'));
  auto api = New<TMTRecordAttributeBrief_Api>();
  ASSERT_EQ(1, Pb2Api_TMTRecordAttributeBrief(&in, api.get()));
  EXPECT_EQ(1, api->emRecordMode);
  EXPECT_EQ(Chars(64, 'r'), api->achVrsId);
}

// The brief of a video mix goes out by its switch: on, the mode and the
// switch; off, only the switch.
TEST(ConvTemplatesBlocks, VideoMixBriefOutByItsSwitch) {
  struct Case {
    int32_t enable;
    int32_t mode;
    bool hasMode;
  };
  // The middle and last cases differ in two ways: 7 must still count as on, and the last mode has
  // the value 0, which must be sent all the same while the brief is on.
  const Case cases[] = {{0, mt::emAutoScreenVmp, false}, {1, mt::emAutoScreenVmp, true}, {7, mt::emScreenVmp, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enable);
    TMTConfVMPBrief_Api api{};
    api.bEnable = c.enable;
    api.emMode = c.mode;
    mt::TMTConfVMPBrief rec;
    ASSERT_EQ(1, Api2Pb_TMTConfVMPBrief(&api, &rec));
    EXPECT_TRUE(rec.has_enable());
    EXPECT_EQ(c.enable != 0, rec.enable());
    EXPECT_EQ(c.hasMode, rec.has_mode());
    if (c.hasMode) {
      EXPECT_EQ(c.mode, rec.mode());
    }
  }
}

// ---- the personal template

// A personal template with a member in every part, as the desktop side
// sends it.
std::unique_ptr<TMTPeronalTemplate_Api> PersonalStruct() {
  // Starts from zeros, so members not set here, such as the initial silence, the counts and the
  // mixes, are off or empty. Tests rely on that and change just the members they are about.
  auto api = New<TMTPeronalTemplate_Api>(0);
  PutText(api->achTemplateID, sizeof(api->achTemplateID), "tpl-1");
  PutText(api->achName, sizeof(api->achName), "weekly");
  api->dwBitrate = 2048;
  api->emCloseConf = mt::emClosedMeeting_Open;
  api->emSafeConf = mt::emMt_Hide;
  PutText(api->achPassword, sizeof(api->achPassword), "pw");
  api->emEncryptedType = mt::emAES;
  api->emMeetingType = mt::emRestMeetingType_Sfu;
  api->dwCallTimes = 3;
  api->dwCallInterval = 20;
  api->bInitMute = 1;
  api->emVidoQuality = mt::emRestSpeedPrecedence;
  PutText(api->achEncryptedKey, sizeof(api->achEncryptedKey), "key");
  api->emDualMode = mt::emRestDual_assign;
  api->emCascadeMode = mt::emRestCascade_Merge;
  api->dwMaxJoinMt = 192;
  api->emCallMode = mt::emTimingCall;
  api->emFecMode = mt::emMtFec_Open;
  api->dwDuration = 240;
  api->dwAnonymousMt = 5;
  FillMember(&api->tSpeaker, "speaker");
  FillMember(&api->tChairman, "chair");
  return api;
}

TEST(ConvTemplatesPersonal, SettingsOut) {
  auto api = PersonalStruct();
  mt::TMTPeronalTemplate rec;
  ASSERT_EQ(1, Api2Pb_CreatePersonalTemplate(api.get(), &rec));
  EXPECT_EQ("tpl-1", rec.templateid());
  EXPECT_EQ("weekly", rec.name());
  EXPECT_EQ(2048u, rec.bitrate());
  EXPECT_EQ(mt::emClosedMeeting_Open, rec.closeconf());
  EXPECT_EQ(mt::emMt_Hide, rec.safeconf());
  EXPECT_EQ("pw", rec.password());
  EXPECT_EQ(mt::emAES, rec.encryptedtype());
  EXPECT_EQ(mt::emRestMeetingType_Sfu, rec.meetingtype());
  EXPECT_EQ(3u, rec.calltimes());
  EXPECT_EQ(20u, rec.callinterval());
  EXPECT_TRUE(rec.initmute());
  // The struct holds zero for the initial silence. The field must be there regardless, so that the
  // receiver can tell "off" from "not said", and the same goes for the interval checked further
  // down.
  EXPECT_TRUE(rec.has_initsilence());
  EXPECT_FALSE(rec.initsilence());
  EXPECT_EQ(mt::emRestSpeedPrecedence, rec.vidoquality());
  EXPECT_EQ("key", rec.encryptedkey());
  EXPECT_EQ(mt::emRestDual_assign, rec.dualmode());
  EXPECT_EQ(mt::emRestCascade_Merge, rec.emcascademode());
  EXPECT_TRUE(rec.has_vacinterval());
  EXPECT_EQ(0u, rec.vacinterval());
  EXPECT_EQ(192u, rec.maxjoinmt());
  EXPECT_EQ(mt::emTimingCall, rec.emcallmode());
  EXPECT_EQ(mt::emMtFec_Open, rec.fecmode());
  EXPECT_EQ(240u, rec.duration());
  EXPECT_EQ(5u, rec.anonymous_mt());
  EXPECT_EQ("speaker", rec.speaker().account());
  EXPECT_EQ("name-chair", rec.chairman().name());
  EXPECT_EQ(mt::emAddrE164, rec.chairman().accounttype());
  // Every sub-record is created, also for a part that is all zeros.
  EXPECT_TRUE(rec.has_mix());
  EXPECT_TRUE(rec.has_vmp());
  EXPECT_TRUE(rec.has_poll());
  EXPECT_TRUE(rec.has_recordattr());
  EXPECT_TRUE(rec.has_dcsattr());
  // The video mix in the struct is all zeros, hence off. Its sub-record still exists and carries
  // the switch, which lets the receiver see that the mix was turned off.
  EXPECT_TRUE(rec.vmp().has_enable());
  EXPECT_FALSE(rec.vmp().enable());
}

// The open mode always goes out as a value of its enumeration: anything
// else is the open meeting (1). In, the number is copied.
TEST(ConvTemplatesPersonal, OpenModeOutIsAlwaysAnOpenMode) {
  struct Case {
    int32_t member;
    int expected;
  };
  // 1 and 2 are the values of the enumeration and pass unchanged. 9, 0 and -1 are replaced by 1,
  // so a zeroed struct also goes out as an open meeting, and an invalid mode is not reported as a
  // failure.
  const Case cases[] = {{1, 1}, {2, 2}, {9, 1}, {0, 1}, {-1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    auto personal = PersonalStruct();
    personal->emSafeConf = c.member;
    mt::TMTPeronalTemplate personalRec;
    ASSERT_EQ(1, Api2Pb_CreatePersonalTemplate(personal.get(), &personalRec));
    EXPECT_TRUE(personalRec.has_safeconf());
    EXPECT_EQ(c.expected, personalRec.safeconf());

    // The rest of the common template stays zero. The same table then shows that both template
    // converters apply the same replacement.
    auto common = New<TMTCommonTemplate_Api>(0);
    common->emSafeConf = c.member;
    mt::TMTCommonTemplate commonRec;
    ASSERT_EQ(1, Api2Pb_CreateCommonTemplate(common.get(), &commonRec));
    EXPECT_TRUE(commonRec.has_safeconf());
    EXPECT_EQ(c.expected, commonRec.safeconf());
  }
  mt::TMTPeronalTemplate rec;
  rec.set_safeconf(mt::emMt_Hide);
  auto api = New<TMTPeronalTemplate_Api>();
  ASSERT_EQ(1, Pb2Api_GetPersonalMeetingRoom(&rec, api.get()));
  EXPECT_EQ(2, api->emSafeConf);
  mt::TMTCommonTemplate commonRec;
  commonRec.set_safeconf(mt::emMt_Hide);
  auto common = New<TMTCommonTemplate_Api>();
  ASSERT_EQ(1, Pb2Api_TMTCommonTemplate(&commonRec, common.get()));
  EXPECT_EQ(2, common->emSafeConf);
}

// Each list appends one element per entry of its own count, behind the
// elements the record holds; a count above the array sends the array.
TEST(ConvTemplatesPersonal, ListsOutByTheirOwnCounts) {
  struct Case {
    uint32_t formats, invited, vip, keep;
    int sentFormats, sentInvited, sentVip, sentKeep;
  };
  // The first two rows set some lists and leave the others empty, so a count used for the wrong
  // list shows up. The third fills every array exactly, and the last goes past each of them by a
  // different amount.
  const Case cases[] = {
      {0, 0, 3, 2, 0, 0, 3, 2},
      {5, 4, 0, 0, 5, 4, 0, 0},
      {16, 256, 256, 256, 16, 256, 256, 256},
      {17, 300, 1000, 0xFFFFFFFFu, 16, 256, 256, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.formats) + "/" + std::to_string(c.invited) + "/" + std::to_string(c.vip) + "/" +
                 std::to_string(c.keep));
    auto api = PersonalStruct();
    // Every place of the array is filled, whatever the counts say. Entries beyond a count are
    // therefore valid to look at, and only the count can keep them out of the record.
    for (int i = 0; i < 16; ++i) {
      api->atVideoFormatList[i].emVideoFormat = mt::emVH264;
      api->atVideoFormatList[i].emResolution = mt::emMtCIF;
      api->atVideoFormatList[i].dwFrame = 25;
      api->atVideoFormatList[i].dwRate = static_cast<uint32_t>(100 + i);
    }
    for (int i = 0; i < 256; ++i) {
      PutText(api->atInviteMembers[i].achAccount, sizeof(api->atInviteMembers[i].achAccount), Numbered("inv", i));
      api->atInviteMembers[i].emProtocol = mt::em323;
      FillMember(&api->atVipList[i], Numbered("vip", i));
      FillMember(&api->atKeepCallingMembers[i], Numbered("keep", i));
    }
    api->dwVideoFormatCount = c.formats;
    api->dwInviteMembersNum = c.invited;
    api->dwVipCount = c.vip;
    api->dwKeepCallingMembersNum = c.keep;
    mt::TMTPeronalTemplate rec;
    // One member is in the record before the conversion. It must stay in front, which is why the
    // checks on this list are shifted by one: sending three gives a size of four.
    AddMember(rec.add_viplist(), "already");
    ASSERT_EQ(1, Api2Pb_CreatePersonalTemplate(api.get(), &rec));
    ASSERT_EQ(c.sentFormats, rec.videoformatlist_size());
    ASSERT_EQ(c.sentInvited, rec.invitemembers_size());
    ASSERT_EQ(1 + c.sentVip, rec.viplist_size());
    ASSERT_EQ(c.sentKeep, rec.keepcallingmembers_size());
    EXPECT_EQ("already", rec.viplist(0).account());
    for (int i = 0; i < c.sentFormats; ++i) {
      EXPECT_EQ(mt::emVH264, rec.videoformatlist(i).videoformat());
      EXPECT_EQ(static_cast<uint32_t>(100 + i), rec.videoformatlist(i).rate());
    }
    for (int i = 0; i < c.sentInvited; ++i) EXPECT_EQ(Numbered("inv", i), rec.invitemembers(i).account());
    for (int i = 0; i < c.sentVip; ++i) EXPECT_EQ(Numbered("vip", i), rec.viplist(1 + i).account());
    for (int i = 0; i < c.sentKeep; ++i) EXPECT_EQ(Numbered("keep", i), rec.keepcallingmembers(i).account());
  }
}

// Converting does not clear the lists, so a caller that reuses a record gets the entries again
// behind the old ones. Three VIP members become six and two keep-calling members become four,
// while single fields are simply set a second time.
TEST(ConvTemplatesPersonal, TwiceIntoOneRecordAppendsTwice) {
  auto api = PersonalStruct();
  for (int i = 0; i < 3; ++i) FillMember(&api->atVipList[i], Numbered("vip", i));
  api->dwVipCount = 3;
  // These two entries were never filled. They are appended anyway, as the converter goes by the
  // count and does not look at whether an entry has content.
  api->dwKeepCallingMembersNum = 2;
  mt::TMTPeronalTemplate rec;
  ASSERT_EQ(1, Api2Pb_CreatePersonalTemplate(api.get(), &rec));
  ASSERT_EQ(1, Api2Pb_CreatePersonalTemplate(api.get(), &rec));
  ASSERT_EQ(6, rec.viplist_size());
  EXPECT_EQ("vip2", rec.viplist(5).account());
  EXPECT_EQ(4, rec.keepcallingmembers_size());
}

// In, every list count is the list clipped to its array (16, 256, 256, 256)
// and that many entries are converted; the places behind keep their content.
TEST(ConvTemplatesPersonal, ListsInClipToTheirArrays) {
  struct Case {
    int formats, invited, vip, keep;
    uint32_t keptFormats, keptInvited, keptVip, keptKeep;
  };
  // The lists have different limits, so the last row overruns each one: 20 formats end as 16, and
  // 300 entries in the other lists end as 256.
  const Case cases[] = {
      {0, 0, 3, 0, 0, 0, 3, 0},
      {2, 5, 0, 7, 2, 5, 0, 7},
      {20, 300, 300, 300, 16, 256, 256, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vip);
    mt::TMTPeronalTemplate rec;
    for (int i = 0; i < c.formats; ++i) {
      auto* f = rec.add_videoformatlist();
      f->set_videoformat(mt::emVH265);
      f->set_videoprofile(mt::emHigh);
      f->set_resolution(mt::emMtQCIF);
      f->set_frame(30);
      f->set_rate(static_cast<uint32_t>(500 + i));
    }
    for (int i = 0; i < c.invited; ++i) {
      auto* m = rec.add_invitemembers();
      m->set_name(Numbered("guest", i));
      // A value that arrives as the number 4 in the struct. The account of these guests is left
      // unset, since only the name and the protocol are compared.
      m->set_protocol(mt::emtip);
    }
    for (int i = 0; i < c.vip; ++i) AddMember(rec.add_viplist(), Numbered("vip", i));
    for (int i = 0; i < c.keep; ++i) AddMember(rec.add_keepcallingmembers(), Numbered("keep", i));
    auto api = New<TMTPeronalTemplate_Api>();
    ASSERT_EQ(1, Pb2Api_GetPersonalMeetingRoom(&rec, api.get()));
    ASSERT_EQ(c.keptFormats, api->dwVideoFormatCount);
    ASSERT_EQ(c.keptInvited, api->dwInviteMembersNum);
    ASSERT_EQ(c.keptVip, api->dwVipCount);
    ASSERT_EQ(c.keptKeep, api->dwKeepCallingMembersNum);
    for (uint32_t i = 0; i < c.keptFormats; ++i) {
      const TMTVideoFormatList_Api& f = api->atVideoFormatList[i];
      EXPECT_EQ(6, f.emVideoFormat);
      EXPECT_EQ(8, f.emVideoProfile);
      EXPECT_EQ(2, f.emResolution);
      EXPECT_EQ(30u, f.dwFrame);
      EXPECT_EQ(500u + i, f.dwRate);
    }
    for (uint32_t i = 0; i < c.keptInvited; ++i) {
      EXPECT_EQ(Numbered("guest", static_cast<int>(i)), api->atInviteMembers[i].achName);
      EXPECT_EQ(4, api->atInviteMembers[i].emProtocol);
    }
    for (uint32_t i = 0; i < c.keptVip; ++i) {
      EXPECT_EQ(Numbered("vip", static_cast<int>(i)), api->atVipList[i].achAccount);
      EXPECT_EQ(2, api->atVipList[i].emAccountType);
      EXPECT_STREQ("0512", api->atVipList[i].achConfE164);
    }
    for (uint32_t i = 0; i < c.keptKeep; ++i) {
      EXPECT_EQ(Numbered("keep", static_cast<int>(i)), api->atKeepCallingMembers[i].achAccount);
    }
    // Looks at the first VIP place behind the count. At 256 that place would lie outside the
    // array, so the check is left out there.
    if (c.keptVip < 256) {
      EXPECT_TRUE(Untouched(&api->atVipList[c.keptVip], &api->atVipList[c.keptVip] + 1));
    }
  }
}

// Members that go one way only: the audience and the conference number come
// in, the number binding goes out.
TEST(ConvTemplatesPersonal, OneWayMembers) {
  mt::TMTPeronalTemplate rec;
  rec.set_enable_audience(true);
  // Set in the record although the converter is not expected to read it. The struct's switch must
  // then still equal the four fill bytes, and a caller that needs this member after reading a
  // template has to set it itself.
  rec.set_bind_e164(true);
  rec.set_conf_e164(Chars(40, '7'));
  rec.set_joinconf_before_owner(true);
  rec.set_water_mark(true);
  auto api = New<TMTPeronalTemplate_Api>();
  ASSERT_EQ(1, Pb2Api_GetPersonalMeetingRoom(&rec, api.get()));
  EXPECT_EQ(1, api->bEnableAudience);
  EXPECT_EQ(kFilled32, api->bBindE164);
  EXPECT_EQ(Chars(32, '7'), api->achConfE164);
  EXPECT_EQ(1, api->bJoinConfBeforeOwner);
  EXPECT_EQ(1, api->bWaterMark);

  auto out = PersonalStruct();
  out->bEnableAudience = 1;
  // Three must become true, as the switch is judged by being other than zero. The audience and the
  // conference number are filled as well, so that their absence from the record is a real result.
  out->bBindE164 = 3;
  PutText(out->achConfE164, sizeof(out->achConfE164), "0571");
  mt::TMTPeronalTemplate back;
  ASSERT_EQ(1, Api2Pb_CreatePersonalTemplate(out.get(), &back));
  EXPECT_FALSE(back.has_enable_audience());
  EXPECT_TRUE(back.bind_e164());
  EXPECT_FALSE(back.has_conf_e164());
  EXPECT_TRUE(back.has_joinconf_before_owner());
  EXPECT_TRUE(back.has_water_mark());
}

// The sub-records go into the record's own: what the struct does not carry
// (the live password, the polling of the video mix) keeps its value there.
TEST(ConvTemplatesPersonal, SubRecordsMergeIntoTheRecordsOwn) {
  // The struct gets content in every sub-part, while the record below already holds values that
  // this struct cannot express. The test then separates what is overwritten from what stays.
  auto api = PersonalStruct();
  api->tRecordAttr.emRecordMode = mt::emRecordMode;
  PutText(api->tRecordAttr.achVrsId, sizeof(api->tRecordAttr.achVrsId), "vrs-new");
  api->tDcsAttr.emDCSMode = mt::emConfModeManage;
  api->tMix.emMode = mt::emMcuSmartMix;
  api->tMix.dwMixMemberCount = 1;
  FillMember(&api->tMix.atMixMemberList[0], "mixer");
  api->tVmp.bEnable = 1;
  api->tVmp.emMode = mt::emCustomScreenVmp;
  api->tVmp.emStyle = mt::emMt_VMP_STYLE_1;
  api->tPoll.bEnable = 1;
  api->tPoll.emMode = mt::emVideoPoll;
  api->tPoll.dwInterval = 15;
  mt::TMTPeronalTemplate rec;
  rec.mutable_recordattr()->set_livepassword("secret");
  // An old id that the struct does supply. It must be replaced, whereas the password set in the
  // same sub-record has to survive, so merging is decided field by field.
  rec.mutable_recordattr()->set_vrsid("vrs-old");
  rec.mutable_vmp()->mutable_poll()->set_num(8);
  ASSERT_EQ(1, Api2Pb_CreatePersonalTemplate(api.get(), &rec));
  EXPECT_EQ("secret", rec.recordattr().livepassword());
  EXPECT_EQ("vrs-new", rec.recordattr().vrsid());
  EXPECT_EQ(mt::emRecordMode, rec.recordattr().emrecordmode());
  EXPECT_EQ(mt::emConfModeManage, rec.dcsattr().emdcsmode());
  EXPECT_EQ(mt::emMcuSmartMix, rec.mix().mode());
  ASSERT_EQ(1, rec.mix().mixmemberlist_size());
  EXPECT_EQ("mixer", rec.mix().mixmemberlist(0).account());
  EXPECT_TRUE(rec.vmp().enable());
  EXPECT_EQ(mt::emCustomScreenVmp, rec.vmp().mode());
  // The 8 was in the record before. Replacing the sub-record with a newly built one, or clearing
  // it first, would lose this number and the password above.
  EXPECT_EQ(8u, rec.vmp().poll().num());
  EXPECT_TRUE(rec.poll().enable());
  EXPECT_EQ(15u, rec.poll().interval());
}

// In, an absent sub-record is read as its defaults: the members and the
// attributes empty, a mix, video mix and polling that are off.
TEST(ConvTemplatesPersonal, AbsentSubRecordsGiveTheirDefaults) {
  mt::TMTPeronalTemplate rec;
  // The id is one character too long and loses it, while the name of 128 fits exactly. Both arrays
  // have the same width, so the two texts show both sides of the limit.
  rec.set_templateid(Chars(129, 't'));
  rec.set_name(Chars(128, 'n'));
  auto api = New<TMTPeronalTemplate_Api>();
  ASSERT_EQ(1, Pb2Api_GetPersonalMeetingRoom(&rec, api.get()));
  EXPECT_EQ(Chars(128, 't'), api->achTemplateID);
  EXPECT_EQ(Chars(128, 'n'), api->achName);
  EXPECT_EQ(0, api->achPassword[0]);
  EXPECT_EQ(0u, api->dwBitrate);
  EXPECT_EQ(0, api->tSpeaker.achName[0]);
  EXPECT_EQ(0, api->tChairman.achAccount[0]);
  EXPECT_EQ(0, api->tChairman.emAccountType);
  EXPECT_EQ(0, api->tMix.emMode);
  // The count must be written as 0 even though the mix is absent. If it kept the fill, a reader
  // would loop far beyond the 64 places.
  EXPECT_EQ(0u, api->tMix.dwMixMemberCount);
  EXPECT_EQ(0, api->tVmp.bEnable);
  EXPECT_EQ(kFilled32, api->tVmp.emMode);  // an off mix writes its switch only
  EXPECT_EQ(0, api->tPoll.bEnable);
  EXPECT_EQ(0, api->tRecordAttr.emPublishMode);
  EXPECT_EQ(0, api->tRecordAttr.achVrsId[0]);
  EXPECT_EQ(0, api->tRecordAttr.achLivePassword[0]);
  EXPECT_EQ(0, api->tDcsAttr.emDCSMode);
  EXPECT_EQ(0u, api->dwVideoFormatCount);
  EXPECT_EQ(0u, api->dwKeepCallingMembersNum);
}

TEST(ConvTemplatesPersonal, SettingsIn) {
  mt::TMTPeronalTemplate rec;
  rec.set_bitrate(4096);
  rec.set_closeconf(mt::emClosedMeeting_Open);
  rec.set_password(Chars(200, 'p'));
  rec.set_encryptedtype(mt::emSM4);
  rec.set_meetingtype(mt::emRestMeetingType_Mix);
  rec.set_calltimes(9);
  rec.set_callinterval(60);
  // The record sets the silence but not the mute. The struct must show 1 and 0 in that order,
  // which would reveal the two neighbouring switches being mixed up.
  rec.set_initsilence(true);
  rec.set_vidoquality(mt::emRestSpeedPrecedence);
  rec.set_onereforming(1);
  rec.set_encryptedkey(Chars(40, 'k'));
  rec.set_dualmode(mt::emRestDual_any);
  rec.set_voiceactivitydetection(true);
  rec.set_vacinterval(7);
  rec.set_emcascademode(mt::emRestCascade_Merge);
  rec.set_cascadeupload(true);
  rec.set_cascadereturnpara(11);
  rec.set_publicconf(true);
  rec.set_maxjoinmt(64);
  rec.set_autoend(true);
  rec.set_preoccpuyresouce(true);
  rec.set_encrypted_auth(true);
  rec.set_emcallmode(mt::emChasingCall);
  rec.set_fecmode(mt::emMtFec_Open);
  rec.set_mutefilter(true);
  rec.set_doubleflow(true);
  rec.set_duration(90);
  rec.set_anonymous_mt(2);
  AddMember(rec.mutable_speaker(), "spk");
  rec.mutable_dcsattr()->set_emdcsmode(mt::emConfModeAuto);
  rec.mutable_recordattr()->set_livepassword("live");
  auto api = New<TMTPeronalTemplate_Api>();
  // The destination starts as fill, so the zeros expected below, such as for the mute and the
  // cascade return, come from the defaults of fields that the record does not have.
  ASSERT_EQ(1, Pb2Api_GetPersonalMeetingRoom(&rec, api.get()));
  EXPECT_EQ(4096u, api->dwBitrate);
  EXPECT_EQ(1, api->emCloseConf);
  EXPECT_EQ(Chars(128, 'p'), api->achPassword);
  EXPECT_EQ(4, api->emEncryptedType);
  EXPECT_EQ(3, api->emMeetingType);
  EXPECT_EQ(9u, api->dwCallTimes);
  EXPECT_EQ(60u, api->dwCallInterval);
  EXPECT_EQ(0, api->bInitMute);
  EXPECT_EQ(1, api->bInitSilence);
  EXPECT_EQ(1, api->emVidoQuality);
  EXPECT_EQ(1u, api->dwOneReforming);
  EXPECT_EQ(Chars(32, 'k'), api->achEncryptedKey);
  EXPECT_EQ(1, api->emDualMode);
  EXPECT_EQ(1, api->bVoiceActivityDetection);
  EXPECT_EQ(7u, api->dwVacInterval);
  EXPECT_EQ(1, api->emCascadeMode);
  EXPECT_EQ(1, api->bCascadeUpload);
  // The cascade return is off because it was not set, although its parameter is 11. The parameter
  // is carried independently of the switch.
  EXPECT_EQ(0, api->bCascadeReturn);
  EXPECT_EQ(11u, api->dwCascadeReturnPara);
  EXPECT_EQ(1, api->bPublicConf);
  EXPECT_EQ(64u, api->dwMaxJoinMt);
  EXPECT_EQ(1, api->bAutoEnd);
  EXPECT_EQ(1, api->bPreoccpuyResouce);
  EXPECT_EQ(1, api->bEncryptedAuth);
  EXPECT_EQ(3, api->emCallMode);
  EXPECT_EQ(1, api->emFecMode);
  EXPECT_EQ(1, api->bMuteFilter);
  EXPECT_EQ(1, api->bDoubleFlow);
  EXPECT_EQ(90u, api->dwDuration);
  EXPECT_EQ(2u, api->dwAnonymousMt);
  EXPECT_STREQ("spk", api->tSpeaker.achAccount);
  EXPECT_EQ(2, api->tDcsAttr.emDCSMode);
  EXPECT_STREQ("live", api->tRecordAttr.achLivePassword);
}

// ---- the common template

TEST(ConvTemplatesCommon, VideoMixBriefInReadsItsModeOnlyWhileOn) {
  struct Case {
    bool present;
    bool enable;
    int32_t mode;
    int32_t memberMode;
  };
  // The second row has a mode in the record that must not be read, because the brief is off. The
  // last row has mode 0, and a written 0 differs from the fill, so the test can tell "read as
  // zero" from "not read".
  const Case cases[] = {{false, false, 0, kFilled32},
                        {true, false, mt::emAutoScreenVmp, kFilled32},
                        {true, true, mt::emAutoScreenVmp, 2},
                        {true, true, mt::emScreenVmp, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.present) + std::to_string(c.enable));
    mt::TMTCommonTemplate rec;
    if (c.present) {
      rec.mutable_vmp()->set_enable(c.enable);
      rec.mutable_vmp()->set_mode(static_cast<mt::EmVmpMode>(c.mode));
    }
    auto api = New<TMTCommonTemplate_Api>();
    ASSERT_EQ(1, Pb2Api_TMTCommonTemplate(&rec, api.get()));
    EXPECT_EQ(c.enable ? 1 : 0, api->tVmp.bEnable);
    EXPECT_EQ(c.memberMode, api->tVmp.emMode);
  }
}

TEST(ConvTemplatesCommon, SettingsIn) {
  mt::TMTCommonTemplate rec;
  rec.set_templateid("c-9");
  // Each text here is slightly longer than its place: 130 characters for 128, and further down 33
  // for 32 in the key and 66 for 64 in the recording id.
  rec.set_name(Chars(130, 'n'));
  rec.set_bitrate(1024);
  rec.set_closeconf(mt::emClosedMeeting_Open);
  rec.set_password("pw");
  rec.set_encryptedtype(mt::emSM1);
  rec.set_meetingtype(mt::emRestMeetingType_Auto);
  rec.set_publicconf(true);
  rec.set_calltimes(2);
  rec.set_callinterval(30);
  rec.set_initmute(true);
  rec.set_vidoquality(mt::emRestSpeedPrecedence);
  rec.set_onereforming(4);
  rec.set_encryptedkey(Chars(33, 'k'));
  rec.set_dualmode(mt::emRestDual_assign);
  rec.set_vacinterval(6);
  rec.set_emcascademode(mt::emRestCascade_Merge);
  rec.set_cascadereturn(true);
  rec.set_cascadereturnpara(12);
  rec.set_maxjoinmt(32);
  rec.set_preoccpuyresouce(true);
  rec.set_encrypted_auth(true);
  rec.mutable_dcsattr()->set_emdcsmode(mt::emConfModeManage);
  rec.set_fecmode(mt::emMtFec_Open);
  rec.mutable_mix()->set_mode(mt::emMcuVacWholeMix);
  rec.set_doubleflow(true);
  rec.set_duration(45);
  rec.set_emcallmode(mt::emAutoCall);
  rec.mutable_recordattr()->set_emrecordmode(mt::emLiveMode);
  rec.mutable_recordattr()->set_vrsid(Chars(66, 'v'));
  // Four formats more than the array has places. Just the format and the rate are set, and the
  // rate equals the position, so the first 16 entries can be recognised in order.
  for (int i = 0; i < 20; ++i) {
    auto* f = rec.add_videoformatlist();
    f->set_videoformat(mt::emVH263);
    f->set_rate(static_cast<uint32_t>(i));
  }
  auto api = New<TMTCommonTemplate_Api>();
  ASSERT_EQ(1, Pb2Api_TMTCommonTemplate(&rec, api.get()));
  EXPECT_STREQ("c-9", api->achTemplateID);
  EXPECT_EQ(Chars(128, 'n'), api->achName);
  EXPECT_EQ(1024u, api->dwBitrate);
  EXPECT_EQ(1, api->emCloseConf);
  EXPECT_STREQ("pw", api->achPassword);
  EXPECT_EQ(3, api->emEncryptedType);
  EXPECT_EQ(4, api->emMeetingType);
  EXPECT_EQ(1, api->bPublicConf);
  EXPECT_EQ(2u, api->dwCallTimes);
  EXPECT_EQ(30u, api->dwCallInterval);
  EXPECT_EQ(1, api->bInitMute);
  // The silence was not set in the record, nor were the voice detection, the upload, the automatic
  // end and the mute filter. All of them must read 0 over the fill.
  EXPECT_EQ(0, api->bInitSilence);
  EXPECT_EQ(1, api->emVidoQuality);
  EXPECT_EQ(4u, api->dwOneReforming);
  EXPECT_EQ(Chars(32, 'k'), api->achEncryptedKey);
  EXPECT_EQ(2, api->emDualMode);
  EXPECT_EQ(0, api->bVoiceActivityDetection);
  EXPECT_EQ(6u, api->dwVacInterval);
  EXPECT_EQ(1, api->emCascadeMode);
  EXPECT_EQ(0, api->bCascadeUpload);
  EXPECT_EQ(1, api->bCascadeReturn);
  EXPECT_EQ(12u, api->dwCascadeReturnPara);
  EXPECT_EQ(32u, api->dwMaxJoinMt);
  EXPECT_EQ(0, api->bAutoEnd);
  EXPECT_EQ(1, api->bPreoccpuyResouce);
  ASSERT_EQ(16u, api->dwVideoFormatCount);
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(2, api->atVideoFormatList[i].emVideoFormat);
    EXPECT_EQ(i, api->atVideoFormatList[i].dwRate);
  }
  EXPECT_EQ(1, api->bEncryptedAuth);
  EXPECT_EQ(1, api->tDcsAttr.emDCSMode);
  EXPECT_EQ(1, api->emFecMode);
  EXPECT_EQ(4, api->tMix.emMode);
  EXPECT_EQ(1, api->bDoubleFlow);
  EXPECT_EQ(0, api->bMuteFilter);
  EXPECT_EQ(45u, api->dwDuration);
  EXPECT_EQ(1, api->emCallMode);
  EXPECT_EQ(2, api->tRecordAttr.emRecordMode);
  EXPECT_EQ(Chars(64, 'v'), api->tRecordAttr.achVrsId);
}

// Out, each brief goes into the record's own sub-record: what the struct
// does not send (the mode of a mix that is off) keeps its value there; an
// empty VRS id still creates the recording brief with its mode.
TEST(ConvTemplatesCommon, BriefsMergeIntoTheRecordsOwn) {
  auto api = New<TMTCommonTemplate_Api>(0);
  PutText(api->achName, sizeof(api->achName), "common");
  api->emSafeConf = mt::emMt_OPEN;
  api->tVmp.bEnable = 0;
  // This mode differs from the one the record is given below. While the mix is off the struct's
  // value must not be sent, so the record keeps its own.
  api->tVmp.emMode = mt::emAutoScreenVmp;
  api->tMix.emMode = mt::emMcuWholeMix;
  api->tDcsAttr.emDCSMode = mt::emConfModeAuto;
  api->tRecordAttr.emRecordMode = mt::emRecordMode;
  // The count exceeds the 16 places, and the frames run from 1 to 16. The last format in the
  // record must therefore have frame 16, with nothing read from behind the array.
  api->dwVideoFormatCount = 20;
  for (int i = 0; i < 16; ++i) api->atVideoFormatList[i].dwFrame = static_cast<uint32_t>(i + 1);
  mt::TMTCommonTemplate rec;
  rec.mutable_vmp()->set_mode(mt::emCustomScreenVmp);
  ASSERT_EQ(1, Api2Pb_CreateCommonTemplate(api.get(), &rec));
  EXPECT_EQ("common", rec.name());
  EXPECT_TRUE(rec.vmp().has_enable());
  EXPECT_FALSE(rec.vmp().enable());
  EXPECT_EQ(mt::emCustomScreenVmp, rec.vmp().mode());
  EXPECT_EQ(mt::emMcuWholeMix, rec.mix().mode());
  EXPECT_EQ(mt::emConfModeAuto, rec.dcsattr().emdcsmode());
  ASSERT_TRUE(rec.has_recordattr());
  EXPECT_EQ(mt::emRecordMode, rec.recordattr().emrecordmode());
  EXPECT_TRUE(rec.recordattr().has_vrsid());
  EXPECT_EQ("", rec.recordattr().vrsid());
  ASSERT_EQ(16, rec.videoformatlist_size());
  EXPECT_EQ(16u, rec.videoformatlist(15).frame());

  // The same struct with only the switch changed, converted into a new record. Its mode now goes
  // out, which shows that the switch alone held it back before.
  api->tVmp.bEnable = 1;
  mt::TMTCommonTemplate on;
  ASSERT_EQ(1, Api2Pb_CreateCommonTemplate(api.get(), &on));
  EXPECT_TRUE(on.vmp().enable());
  EXPECT_EQ(mt::emAutoScreenVmp, on.vmp().mode());
}

// ---- the template lists

// The count is the number of entries present, clipped to 4, not the
// record's dwCount.
TEST(ConvTemplatesLists, CountTheEntriesPresent) {
  struct Case {
    uint32_t dwCount;
    int entries;
    uint32_t expected;
  };
  // In the second row the record says 1 but six entries are present, so four are kept. In the
  // third it says 9 with two present, so the result is 2. The number in the record has no
  // influence either way.
  const Case cases[] = {{6, 6, 4}, {1, 6, 4}, {9, 2, 2}, {0, 0, 0}, {4, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dwCount) + " / " + std::to_string(c.entries));
    mt::TMTPersonalTemplatesList personal;
    mt::TMTCommonTemplatesList common;
    personal.set_dwcount(c.dwCount);
    common.set_dwcount(c.dwCount);
    for (int i = 0; i < c.entries; ++i) {
      personal.add_personaltemplatemember()->set_templateid(Numbered("p", i));
      common.add_commontemplatemember()->set_templateid(Numbered("c", i));
    }
    auto p = New<TMTPersonalTemplatesList_Api>();
    ASSERT_EQ(1, Pb2Api_TMTPersonalTemplatesList(&personal, p.get()));
    auto q = New<TMTCommonTemplatesList_Api>();
    ASSERT_EQ(1, Pb2Api_TMTCommonTemplatesList(&common, q.get()));
    ASSERT_EQ(c.expected, p->dwPersonalTemplateMemberNum);
    ASSERT_EQ(c.expected, q->dwCommonTemplateMemberNum);
    for (uint32_t i = 0; i < c.expected; ++i) {
      EXPECT_EQ(Numbered("p", static_cast<int>(i)), p->atPersonalTemplateMember[i].achTemplateID);
      EXPECT_EQ(Numbered("c", static_cast<int>(i)), q->atCommonTemplateMember[i].achTemplateID);
    }
    // The entry behind the count must still be fill, and with four entries there is no such place.
    // Readers should go by the count, as the unused entries are not cleared.
    if (c.expected < 4) {
      EXPECT_TRUE(Untouched(&p->atPersonalTemplateMember[c.expected], &p->atPersonalTemplateMember[c.expected] + 1));
    }
  }
}

TEST(ConvTemplatesLists, EntriesCarryEveryField) {
  mt::TMTPersonalTemplateMember p;
  p.set_templateid(Chars(140, 'i'));
  p.set_name(Chars(129, 'n'));
  p.set_bitrate(768);
  p.set_closeconf(mt::emClosedMeeting_Open);
  p.set_safeconf(mt::emMt_Hide);
  // This cipher has the value 7, the number expected in the struct below. Enumerations travel as
  // their numbers, so changing a value in the protocol changes what users of the struct see.
  p.set_encryptedtype(mt::emAES256);
  p.set_meetingtype(mt::emRestMeetingType_Port);
  p.set_initmute(true);
  p.set_initsilence(false);
  p.set_vidoquality(mt::emRestSpeedPrecedence);
  p.set_onereforming(3);
  p.set_encryptedkey(Chars(33, 'k'));
  p.set_dualmode(mt::emRestDual_any);
  p.set_voiceactivitydetection(true);
  p.set_publicconf(true);
  p.set_resolution(mt::emMtCIF);
  p.set_maxjoinmt(8);
  p.set_encrypted_auth(true);
  p.set_anonymous_mt(6);
  p.set_enable_audience(true);
  auto pa = New<TMTPersonalTemplateMember_Api>();
  ASSERT_EQ(1, Pb2Api_TMTPersonalTemplateMember(&p, pa.get()));
  EXPECT_EQ(Chars(128, 'i'), pa->achTemplateID);
  EXPECT_EQ(Chars(128, 'n'), pa->achName);
  EXPECT_EQ(768u, pa->dwBitrate);
  EXPECT_EQ(1, pa->emCloseConf);
  EXPECT_EQ(2, pa->emSafeConf);
  EXPECT_EQ(7, pa->emEncryptedType);
  EXPECT_EQ(1, pa->emMeetingType);
  EXPECT_EQ(1, pa->bInitMute);
  EXPECT_EQ(0, pa->bInitSilence);
  EXPECT_EQ(1, pa->emVidoQuality);
  EXPECT_EQ(3u, pa->dwOneReforming);
  EXPECT_EQ(Chars(32, 'k'), pa->achEncryptedKey);
  EXPECT_EQ(1, pa->emDualMode);
  EXPECT_EQ(1, pa->bVoiceActivityDetection);
  EXPECT_EQ(1, pa->bPublicConf);
  EXPECT_EQ(3, pa->emResolution);
  EXPECT_EQ(8u, pa->dwMaxJoinMt);
  EXPECT_EQ(1, pa->bEncryptedAuth);
  EXPECT_EQ(6u, pa->dwAnonymousMt);
  EXPECT_EQ(1, pa->bEnableAudience);

  mt::TMTCommonTemplateMember c;
  c.set_templateid("c");
  c.set_safeconf(mt::emMt_OPEN);
  c.set_resolution(mt::emMtQCIF);
  c.set_maxjoinmt(16);
  c.set_encrypted_auth(true);
  auto ca = New<TMTCommonTemplateMember_Api>();
  ASSERT_EQ(1, Pb2Api_TMTCommonTemplateMember(&c, ca.get()));
  EXPECT_STREQ("c", ca->achTemplateID);
  // The name was not set in this record. The empty text shows that a short entry is completed with
  // defaults and does not show bytes of an earlier one.
  EXPECT_EQ(0, ca->achName[0]);
  EXPECT_EQ(1, ca->emSafeConf);
  EXPECT_EQ(2, ca->emResolution);
  EXPECT_EQ(16u, ca->dwMaxJoinMt);
  EXPECT_EQ(1, ca->bEncryptedAuth);
}

// ---- the brief personal template

TEST(ConvTemplatesSimple, SettingsSizesAndFormats) {
  mt::TMTSimplePeronalTemplate rec;
  rec.set_templateid("s-1");
  rec.set_name("daily");
  rec.set_bitrate(512);
  rec.set_closeconf(mt::emClosedMeeting_Open);
  rec.set_safeconf(mt::emMt_Hide);
  rec.set_password(Chars(129, 'p'));
  rec.set_encryptedtype(mt::emDES);
  rec.set_meetingtype(mt::emRestMeetingType_Port);
  rec.set_calltimes(4);
  rec.set_callinterval(10);
  rec.set_initmute(true);
  rec.set_vidoquality(mt::emRestSpeedPrecedence);
  rec.set_onereforming(2);
  rec.set_encryptedkey("key");
  rec.set_dualmode(mt::emRestDual_assign);
  rec.set_emcascademode(mt::emRestCascade_Merge);
  rec.set_cascadeupload(true);
  rec.set_cascadereturnpara(3);
  rec.set_maxjoinmt(100);
  // These five are plain sizes without a list behind them in this struct. They are chosen above
  // the usual array limits (300 over 256, 70 over 64, 30 over 25, 257 over 256), apart from the 5
  // for polling, and must arrive unclipped.
  rec.set_invitenum(300);
  rec.set_mixnum(70);
  rec.set_vmpnum(30);
  rec.set_vipnum(257);
  rec.set_pollnum(5);
  AddMember(rec.mutable_speaker(), "spk");
  rec.set_publicconf(true);
  // The formats, unlike the sizes above, are real entries, so 20 of them are clipped to 16. Frame
  // and rate both follow the position, 0 with 1000 up to 15 with 1015.
  for (int i = 0; i < 20; ++i) {
    auto* f = rec.add_videoformatlist();
    f->set_videoformat(mt::emVH264);
    f->set_videoprofile(mt::emMain);
    f->set_resolution(mt::emMtCIF);
    f->set_frame(static_cast<uint32_t>(i));
    f->set_rate(static_cast<uint32_t>(1000 + i));
  }
  rec.set_emcallmode(mt::emAutoCall);
  rec.set_fecmode(mt::emMtFec_Open);
  rec.set_mutefilter(true);
  rec.set_encrypted_auth(true);
  rec.set_anonymous_mt(9);
  rec.set_enable_audience(true);
  auto api = New<TMTSimplePeronalTemplate_Api>();
  ASSERT_EQ(1, Pb2Api_TMTSimplePeronalTemplate(&rec, api.get()));
  EXPECT_STREQ("s-1", api->achTemplateID);
  EXPECT_STREQ("daily", api->achName);
  EXPECT_EQ(512u, api->dwBitrate);
  EXPECT_EQ(1, api->emCloseConf);
  EXPECT_EQ(2, api->emSafeConf);
  EXPECT_EQ(Chars(128, 'p'), api->achPassword);
  EXPECT_EQ(1, api->emEncryptedType);
  EXPECT_EQ(1, api->emMeetingType);
  EXPECT_EQ(4u, api->dwCallTimes);
  EXPECT_EQ(10u, api->dwCallInterval);
  EXPECT_EQ(1, api->bInitMute);
  EXPECT_EQ(0, api->bInitSilence);
  EXPECT_EQ(1, api->emVidoQuality);
  EXPECT_EQ(2u, api->dwOneReforming);
  EXPECT_STREQ("key", api->achEncryptedKey);
  EXPECT_EQ(2, api->emDualMode);
  EXPECT_EQ(0, api->bVoiceActivityDetection);
  EXPECT_EQ(1, api->emCascadeMode);
  EXPECT_EQ(1, api->bCascadeUpload);
  EXPECT_EQ(0, api->bCascadeReturn);
  EXPECT_EQ(3u, api->dwCascadeReturnPara);
  EXPECT_EQ(100u, api->dwMaxJoinMt);
  // The sizes of the parts are numbers of their own, not clipped.
  EXPECT_EQ(300u, api->dwInviteNum);
  EXPECT_EQ(70u, api->dwMixNum);
  EXPECT_EQ(30u, api->dwVmpNum);
  EXPECT_EQ(257u, api->dwVipNum);
  EXPECT_EQ(5u, api->dwPollNum);
  EXPECT_STREQ("spk", api->tSpeaker.achAccount);
  EXPECT_EQ(0, api->tChairman.achAccount[0]);
  EXPECT_EQ(1, api->bPublicConf);
  ASSERT_EQ(16u, api->dwVideoFormatCount);
  for (uint32_t i = 0; i < 16; ++i) {
    const TMTVideoFormatList_Api& f = api->atVideoFormatList[i];
    EXPECT_EQ(4, f.emVideoFormat);
    EXPECT_EQ(2, f.emVideoProfile);
    EXPECT_EQ(3, f.emResolution);
    EXPECT_EQ(i, f.dwFrame);
    EXPECT_EQ(1000u + i, f.dwRate);
  }
  EXPECT_EQ(1, api->emCallMode);
  EXPECT_EQ(1, api->emFecMode);
  EXPECT_EQ(1, api->bMuteFilter);
  EXPECT_EQ(0, api->bDoubleFlow);
  EXPECT_EQ(1, api->bEncryptedAuth);
  EXPECT_EQ(9u, api->dwAnonymousMt);
  EXPECT_EQ(1, api->bEnableAudience);

  // The call chase is not read.
  rec.set_callchase(true);
  auto chased = New<TMTSimplePeronalTemplate_Api>();
  ASSERT_EQ(1, Pb2Api_TMTSimplePeronalTemplate(&rec, chased.get()));
  // Compares the two structs byte by byte, padding included. This is valid because both started
  // with the same fill, so bytes that no conversion writes are equal, and any difference would
  // have to come from the added field.
  EXPECT_EQ(0, std::memcmp(api.get(), chased.get(), sizeof(*api)));
}

// ---- the parts of a personal template

TEST(ConvTemplatesParts, QueryCarriesEveryFieldAlsoZero) {
  TMTGetPerTemplateInfo_Api api{};
  // 128 characters and the terminator fill the array completely, so this is the longest id the
  // struct can send, and it must go out without losing a character.
  PutText(api.achTemplateID, sizeof(api.achTemplateID), Chars(128, 't'));
  // A start of 0 asks for the first entries and is a meaningful value. It must be present in the
  // record, not dropped as if it had not been given.
  api.dwStart = 0;
  api.dwCount = 50;
  api.dwOrder = 1;
  mt::TMTGetPerTemplateInfo rec;
  ASSERT_EQ(1, Api2Pb_TMTGetPerTemplateInfo(&api, &rec));
  EXPECT_EQ(Chars(128, 't'), rec.templateid());
  EXPECT_TRUE(rec.has_start());
  EXPECT_EQ(0u, rec.start());
  EXPECT_EQ(50u, rec.count());
  EXPECT_EQ(1u, rec.order());
}

// The invited and VIP members: the list clipped to 256, the record's count
// field not read.
TEST(ConvTemplatesParts, MemberListsClipTo256) {
  struct Case {
    uint32_t countField;
    int members;
    uint32_t expected;
  };
  // The record's count and its list disagree in several rows. With 3 and ten members all ten are
  // taken, with 400 and two members just two, and with 300 members the array limit of 256 applies.
  const Case cases[] = {{0, 0, 0}, {3, 10, 10}, {400, 2, 2}, {1, 256, 256}, {300, 300, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.countField) + " / " + std::to_string(c.members));
    mt::TMTPerInviteMemberList invited;
    mt::TMTGetPerVIPInfo vip;
    invited.set_templateid(Chars(130, 'i'));
    vip.set_templateid("tpl");
    invited.set_count(c.countField);
    vip.set_dwcount(c.countField);
    for (int i = 0; i < c.members; ++i) {
      // The invited member gets a SIP address type, seen as 4 in the struct, while the VIP member
      // uses the shared helper. The two lists are told apart by their account prefixes.
      auto* m = invited.add_invitemembers();
      m->set_account(Numbered("inv", i));
      m->set_accounttype(mt::emSipAddr);
      AddMember(vip.add_vip(), Numbered("vip", i));
    }
    auto ia = New<TMTPerInviteMemberList_Api>();
    ASSERT_EQ(1, Pb2Api_TMTPerInviteMemberList(&invited, ia.get()));
    auto va = New<TMTGetPerVIPInfo_Api>();
    ASSERT_EQ(1, Pb2Api_TMTGetPerVIPInfo(&vip, va.get()));
    EXPECT_EQ(Chars(128, 'i'), ia->achTemplateID);
    EXPECT_STREQ("tpl", va->achTemplateID);
    ASSERT_EQ(c.expected, ia->dwInviteMembersNum);
    ASSERT_EQ(c.expected, va->dwVipNum);
    for (uint32_t i = 0; i < c.expected; ++i) {
      EXPECT_EQ(Numbered("inv", static_cast<int>(i)), ia->atInviteMembers[i].achAccount);
      EXPECT_EQ(4, ia->atInviteMembers[i].emAccountType);
      EXPECT_EQ(Numbered("vip", static_cast<int>(i)), va->atVip[i].achAccount);
    }
  }
}

// Mix, video mix and polling: the template id and the part, read from its
// defaults when the record lacks it.
TEST(ConvTemplatesParts, MixVideoMixAndPolling) {
  mt::TMTGetPerMixInfo mix;
  mt::TMTGetPerVMPInfo vmp;
  mt::TMTGetPerPollInfo poll;
  mix.set_templateid("m");
  vmp.set_templateid("v");
  poll.set_templateid(Chars(129, 'p'));
  // These structs serve for both rounds. The first conversion replaces the fill with defaults, and
  // the second must overwrite those defaults with the content added to the records.
  auto ma = New<TMTGetPerMixInfo_Api>();
  auto va = New<TMTGetPerVMPInfo_Api>();
  auto pa = New<TMTGetPerPollInfo_Api>();
  ASSERT_EQ(1, Pb2Api_TMTGetPerMixInfo(&mix, ma.get()));
  ASSERT_EQ(1, Pb2Api_TMTGetPerVMPInfo(&vmp, va.get()));
  ASSERT_EQ(1, Pb2Api_TMTGetPerPollInfo(&poll, pa.get()));
  EXPECT_STREQ("m", ma->achTemplateID);
  EXPECT_EQ(0, ma->tMix.emMode);
  EXPECT_EQ(0u, ma->tMix.dwMixMemberCount);
  EXPECT_STREQ("v", va->achTemplateID);
  EXPECT_EQ(0, va->tVMP.bEnable);
  EXPECT_EQ(Chars(128, 'p'), pa->achTemplateID);
  EXPECT_EQ(0, pa->tPoll.bEnable);

  mix.mutable_mix()->set_mode(mt::emMcuPartMix);
  // Six members more than the mix has places. The last one kept must be number 63, and the 30
  // members of the video mix below likewise end with number 24.
  for (int i = 0; i < 70; ++i) AddMember(mix.mutable_mix()->add_mixmemberlist(), Numbered("mx", i));
  vmp.mutable_vmp()->set_enable(true);
  vmp.mutable_vmp()->set_style(mt::emMt_VMP_STYLE_1);
  for (int i = 0; i < 30; ++i) vmp.mutable_vmp()->add_memberlist()->set_account(Numbered("vm", i));
  poll.mutable_poll()->set_enable(true);
  poll.mutable_poll()->set_num(6);
  ASSERT_EQ(1, Pb2Api_TMTGetPerMixInfo(&mix, ma.get()));
  ASSERT_EQ(1, Pb2Api_TMTGetPerVMPInfo(&vmp, va.get()));
  ASSERT_EQ(1, Pb2Api_TMTGetPerPollInfo(&poll, pa.get()));
  EXPECT_EQ(2, ma->tMix.emMode);
  ASSERT_EQ(64u, ma->tMix.dwMixMemberCount);
  // The array is wrapped in a string so that its text is compared. With two plain character
  // pointers this macro would compare the addresses, which are never equal here.
  EXPECT_EQ("mx63", std::string(ma->tMix.atMixMemberList[63].achAccount));
  EXPECT_EQ(1, va->tVMP.bEnable);
  EXPECT_EQ(2, va->tVMP.emStyle);
  ASSERT_EQ(25u, va->tVMP.dwMemberCount);
  EXPECT_EQ("vm24", std::string(va->tVMP.atMemberList[24].achAccount));
  EXPECT_EQ(1, pa->tPoll.bEnable);
  EXPECT_EQ(6u, pa->tPoll.dwNum);
}

}  // namespace conv_templates_test
