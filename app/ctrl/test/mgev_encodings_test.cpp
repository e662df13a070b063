// The meeting-management payloads' type encodings, as the meeting and
// agenda models unpack them: every key's text and size, the carriers and the
// records posted under another name than their struct's.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtapimsghandler.h"

namespace mgevenctest {

// One expected row: the key a model asks for, the size of the record and its type text. The
// notation is that of Objective-C type encodings: c, i, I, S and C are char, int, unsigned int,
// unsigned short and unsigned char, [33c] is an array of 33 chars, and braces enclose a
// structure's name and its fields in order.
struct Encoding {
  // The name the payload is posted under, which need not be that of the structure:
  // "TRestConfInfo_Api" has the size of RestConfInfo_Api, and its text says tagRestConfInfo_Api.
  const char* key;
  // Mostly a sizeof, so it follows the API headers when a record grows. The three plain character
  // arrays have literal sizes, such as 33 for [33c]. "TMTRoomList_Api" is the size of TMTRooms_Api
  // plus 4, for the unsigned int that follows the rooms in its text.
  size_t size;
  // Adjacent string literals are joined by the compiler, so a line may break in the middle of a
  // name without changing the text. Padding is not part of the notation: [257c]iIII[4I] takes 292
  // bytes with four-byte alignment and 289 when packed, under one and the same text, which is why
  // the size is stated separately.
  const char* text;
};

// Every payload record of the meeting-management events.
const Encoding kEncodings[] = {
    {"DeadLine", 256,
     "{DeadLine=[256c]}"},
    {"RecordId", 33,
     "{RecordId=[33c]}"},
    {"TRestConfInfo_Api", sizeof(RestConfInfo_Api),
     "{tagRestConfInfo_Api=[33c][33c]}"},
    {"StringStruct", 256,
     "{StringStruct=[256c]}"},
    {"TAppGetAllNotifysAck_Api", sizeof(TAppGetAllNotifysAck_Api),
     "{tagTAppGetAllNotifysAck_Api=Ii}"},
    {"TConfE164TemplateId_Api", sizeof(TConfE164TemplateId),
     "{tagTConfE164TemplateId=[33c][129c]}"},
    {"TGetNotifyById_Api", sizeof(TGetNotifyById_Api),
     "{tagTGetNotifyById_Api={tagTRestErrorInfo_Api=[257c]iIII[4I]}{tagTMTCommonConfInfo_Api=I[65c]I[6"
         "5c][21c]}}"},
    {"TMeetingNotify_Api", sizeof(TMeetingNotify_Api),
     "{tagTMeetingNotify_Api=i[65c]II}"},
    {"TMgErrKeyPair_Api", sizeof(TMgErrKeyPair_Api),
     "{tagTMgErrKeyPair_Api={tagTRestErrorInfo_Api=[257c]iIII[4I]}I}"},
    {"TMTAPIVersionInfo_Api", sizeof(TMTAPIVersionInfo_Api),
     "{tagTMTAPIVersionInfo_Api=[17c][33c]I}"},
    {"TMTBookConferenceInfo_Api", sizeof(TMTBookConferenceInfo_Api),
     "{tagTMTBookConferenceInfo_Api=[129c][65c]i[33c][33c]IIii[129c]i[33c]IIiiiiiiiiIiiiiII{tagTMTConf"
         "Initiator_Api=[129c][65c]i[33c][33c]}{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}{tagTMTCreate"
         "ConfMember_Api=[129c][65c]i[33c]}I[16{tagTMTVideoFormatList_Api=iiiII}]Iiiiiii[65c]Iii{tagTMTRec"
         "ordAttribute_Api=iiii[65c][17c]}{tagTMTDCSAttribute_Api=i}[256{tagTMTCreateConfMember_Api=[129c]"
         "[65c]i[33c]}]I{tagTMTConfMixInfo_Api=iI[64{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}{tagTM"
         "TConfVMPInfo_Api=iiiiiiI[25{tagTMTTemplateVmpMember_Api=[129c][65c]iiI{tagTMTConfPollInfo_Api=ii"
         "III[192{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}}]{tagTMTNameStyle_Api=II[192c]}{tagTMTCo"
         "nfPollInfo_Api=iiIII[192{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}}{tagTMTConfPollInfo_Api"
         "=iiIII[192{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}I}"},
    {"TMTBookConferenceList_Api", sizeof(TMTBookConferenceList_Api),
     "{tagTMTBookConferenceList_Api=II[4{tagTMTConferenceElement_Api=[129c][65c]i[33c][33c]IIiii[129c]"
         "iiiI[33c]iiiII{tagTMTConfInitiator_Api=[129c][65c]i[33c][33c]}i[65c]Ii}]}"},
    {"TMTCometdMessageList_Api", sizeof(TMTCometdMessageList_Api),
     "{tagTMTCometdMessageList_Api=[32{tagTMTCometdMessage_Api=iII}]I}"},
    {"TMTCommonTemplate_Api", sizeof(TMTCommonTemplate_Api),
     "{tagTMTCommonTemplate_Api=[129c][129c]Iii[129c]iiiIIiiiI[33c]iiIiiiIIiiI[16{tagTMTVideoFormatLis"
         "t_Api=iiiII}]i{tagTMTDCSAttribute_Api=i}i{tagTMTConfVMPBrief_Api=ii}{tagTMTConfMixBrief_Api=i}ii"
         "Ii{tagTMTRecordAttributeBrief_Api=i[65c]}}"},
    {"TMTCommonTemplatesList_Api", sizeof(TMTCommonTemplatesList_Api),
     "{tagTMTCommonTemplatesList_Api=I[4{tagTMTCommonTemplateMember_Api=[129c][129c]IiiiiiiiI[33c]iiii"
         "Ii}]}"},
    {"TMTConferenceInfo_Api", sizeof(TMTConferenceInfo_Api),
     "{tagTMTConferenceInfo_Api=[129c][65c]i[33c][33c][1501c]IIii[129c]i[33c]IIiiiiiiiiIiI{tagTMTConfI"
         "nitiator_Api=[129c][65c]i[33c][33c]}{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}{tagTMTCreateC"
         "onfMember_Api=[129c][65c]i[33c]}I[16{tagTMTVideoFormatList_Api=iiiII}]Iiiiiii[65c]IiiiI[1024{tag"
         "TMTInviteMember_Api=[129c][65c]ii}]I[192{TMTMeetingRoom_Api=I[129c][129c]}]}"},
    {"TMTConfInfoById_Api", sizeof(TMTConfInfoById_Api),
     "{tagTMTConfInfoById_Api=III[101c][21c][21c][65c][101c][51c][31c][21c][1501c]{tagTMTConfInfoRooms"
         "_Api=I[10{tagTMTRoomInfo_Api=I[129c][51c]}]}{tagTMTVideoConferenceInfo_Api=III[17c][21c][65c][41"
         "c]ii[33c]iiiiiiIII[16{tagTMTVideoFormatList_Api=iiiII}]I[16{tagTMTAudioFormatList_Api=ii}]I[8{ta"
         "gTMTDualFormatList_Api=Iii}]{tagTMTGetMixInfo_Api=iiI[64{tagTMTCreateConfMember_Api=[129c][65c]i"
         "[33c]}]}{tagTMTCreateConfVmp_Api=iiiiiI[192{tagTMTTemplateVmpMember_Api=[129c][65c]iiI{tagTMTCon"
         "fPollInfo_Api=iiIII[192{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}}]}{tagTMTCreateConfPoll_"
         "Api=iIIiI[192{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}I[256{tagTMTCreateConfMember_Api=[1"
         "29c][65c]i[33c]}]{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}{tagTMTCreateConfMember_Api=[129c"
         "][65c]i[33c]}IIiiIiiiI{tagTMTCreateRecordRecord_Api=iiii}{tagTMTCreateConfMultiCast_Api=[65c]iI}"
         "{tagTMTCreateConfSatellite_Api=i[65c]II}I[128{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}}"},
    {"TMTConfInfoParticipants_Api", sizeof(TMTConfInfoParticipants_Api),
     "{tagTMTConfInfoParticipants_Api=I[33c]IC[32{tagTMTParticipantInfo_Api=[65c][51c][129c][21c]iI}]}"},
    {"TMTContentCreateMeeting_Api", sizeof(TMTContentCreateMeeting_Api),
     "{tagTMTContentCreateMeeting_Api=I[101c][21c][21c]i[31c][21c][101c][65c]{tagTMTConfInfoRooms_Api="
         "I[10{tagTMTRoomInfo_Api=I[129c][51c]}]}}"},
    {"TMTContentDeadlineChanged_Api", sizeof(TMTContentDeadlineChanged_Api),
     "{tagTMTContentDeadlineChanged_Api=[21c]}"},
    {"TMTContentFeedback_Api", sizeof(TMTContentFeedback_Api),
     "{tagTMTContentFeedback_Api=I[65c]iIIi}"},
    {"TMTContentMeetingId_Api", sizeof(TMTContentMeetingId_Api),
     "{tagTMTContentMeetingId_Api=I}"},
    {"TMTContentNotStartMeeting_Api", sizeof(TMTContentNotStartMeeting_Api),
     "{tagTMTContentNotStartMeeting_Api=I[101c][21c][21c][65c]{tagTMTConfInfoRooms_Api=I[10{tagTMTRoom"
         "Info_Api=I[129c][51c]}]}}"},
    {"TMTContentOutMeeting_Api", sizeof(TMTContentOutMeeting_Api),
     "{tagTMTContentOutMeeting_Api=I[101c][65c]}"},
    {"TMTContentRegularId_Api", sizeof(TMTContentRegularId_Api),
     "{tagTMTContentRegularId_Api=I}"},
    {"TMTContentRegularMeeting_Api", sizeof(TMTContentRegularMeeting_Api),
     "{tagTMTContentRegularMeeting_Api=I[65c][101c][51c][101c][31c][1501c]I[21c]i[21c][21c][21c]II[21c"
         "][21c][5000I]S}"},
    {"TMTContentRoomId_Api", sizeof(TMTContentRoomId_Api),
     "{tagTMTContentRoomId_Api=I}"},
    {"TMTContentStartMeeting_Api", sizeof(TMTContentStartMeeting_Api),
     "{tagTMTContentStartMeeting_Api=I[101c][21c][21c][65c]}"},
    {"TMTContentUpdateMeeting_Api", sizeof(TMTContentUpdateMeeting_Api),
     "{tagTMTContentUpdateMeeting_Api=I[65c][101c][21c][21c][65c][1501c][101c]{tagTMTConfInfoRooms_Api"
         "=I[10{tagTMTRoomInfo_Api=I[129c][51c]}]}}"},
    {"TMTInstantConferenceInfo_Api", sizeof(TMTInstantConferenceInfo_Api),
     "{tagTMTInstantConferenceInfo_Api=[129c][129c][65c]i[33c][33c]IIiiiIIiii[33c]iiiiIi{tagTMTConfIni"
         "tiator_Api=[129c][65c]i[33c][33c]}I[16{tagTMTVideoFormatList_Api=iiiII}]iiiiiiiIIIiiiiii[33c]i}"},
    {"TMTInstantConferenceList_Api", sizeof(TMTInstantConferenceList_Api),
     "{tagTMTInstantConferenceList_Api=II[4{tagTMTInstantConfElement_Api=[129c][129c][65c]iIi[33c][33c"
         "]IIiiiiiiii[33c]iiI{tagTMTConfInitiator_Api=[129c][65c]i[33c][33c]}Iiiiiii[33c]i}]}"},
    {"TMTMeetingFeed_Api", sizeof(TMTMeetingFeed_Api),
     "{tagTMTMeetingFeed_Api=IIII[65c]}"},
    {"TMTMeetingLists_Api", sizeof(TMTMeetingLists_Api),
     "{tagTMTMeetingLists_Api={tagTMTShortRooms_Api=i[50{tagTMTShortRoom_Api=i[129c][51c]}]}{tagTMTSho"
         "rtMeetings_Api=I[50{tagTMTShortMeeting_Api=i[101c][33c][33c][65c]iiii{tagTMTRoomIDs_Api=i[1000i]"
         "}}]}}"},
    {"TMTMeetingsList_Api", sizeof(TMTMeetingsList_Api),
     "{tagTMTMeetingsList_Api=II[4{tagTMTMeetingsElement_Api=[129c][65c][65c][33c][33c]ii{tagTMTConfIn"
         "itiator_Api=[129c][65c]i[33c][33c]}}]}"},
    {"TMTNormalRoomList_Api", sizeof(TMTNormalRoomList_Api),
     "{tagTMTNormalRoomList_Api=II{tagTMTShortRooms_Api=i[50{tagTMTShortRoom_Api=i[129c][51c]}]}}"},
    {"TMTPeronalTemplate_Api", sizeof(TMTPeronalTemplate_Api),
     "{tagTMTPeronalTemplate_Api=[129c][129c]Iii[129c]iiIIiiiI[33c]iiIiiiIiIii{tagTMTCreateConfMember_"
         "Api=[129c][65c]i[33c]}{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}{tagTMTConfMixInfo_Api=iI[64"
         "{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}I[16{tagTMTVideoFormatList_Api=iiiII}]I[256{tagT"
         "MTInviteMember_Api=[129c][65c]ii}]{tagTMTConfVMPInfo_Api=iiiiiiI[25{tagTMTTemplateVmpMember_Api="
         "[129c][65c]iiI{tagTMTConfPollInfo_Api=iiIII[192{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}}"
         "]{tagTMTNameStyle_Api=II[192c]}{tagTMTConfPollInfo_Api=iiIII[192{tagTMTCreateConfMember_Api=[129"
         "c][65c]i[33c]}]}}I[256{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]{tagTMTConfPollInfo_Api=iiI"
         "II[192{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}ii{tagTMTRecordAttribute_Api=iiii[65c][17c"
         "]}{tagTMTDCSAttribute_Api=i}iiiI[256{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]IIiiii[33c]}"},
    {"TMTPersonalTemplatesList_Api", sizeof(TMTPersonalTemplatesList_Api),
     "{tagTMTPersonalTemplatesList_Api=I[4{tagTMTPersonalTemplateMember_Api=[129c][129c]IiiiiiiiI[33c]"
         "iiiiIiIi}]}"},
    {"TMTPerTemplateInfo_Api", sizeof(TMTPerTemplateInfo_Api),
     "{tagTMTPerTemplateInfo_Api=I[129c]IIi[33c]i[33c]iiiiiiII[16c]I[16{tagTMTVideoFormatList_Api=iiiI"
         "I}]I[16{tagTMTAudioFormatList_Api=ii}]I[8{tagTMTDualFormatList_Api=Iii}]I[256{tagTMTCreateConfMe"
         "mber_Api=[129c][65c]i[33c]}]{tagTMTGetMixInfo_Api=iiI[64{tagTMTCreateConfMember_Api=[129c][65c]i"
         "[33c]}]}{tagTMTCreateConfVmp_Api=iiiiiI[192{tagTMTTemplateVmpMember_Api=[129c][65c]iiI{tagTMTCon"
         "fPollInfo_Api=iiIII[192{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}}]}{tagTMTCreateConfPoll_"
         "Api=iIIiI[192{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}I[256{tagTMTCreateConfMember_Api=[1"
         "29c][65c]i[33c]}]{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}{tagTMTCreateConfMember_Api=[129c"
         "][65c]i[33c]}IIiiIiiiI{tagTMTCreateRecordRecord_Api=iiii}{tagTMTCreateConfMultiCast_Api=[65c]iI}"
         "{tagTMTCreateConfSatellite_Api=i[65c]II}I[128{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]i}"},
    {"TMTPerTemplateList_Api", sizeof(TMTPerTemplateList_Api),
     "{tagTMTPerTemplateList_Api=I[4{tagTMTPerTemplateDetail_Api={tagTMTPerTemplateSimpleInfo_Api=I[12"
         "9c]IIi}I[256{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}]}"},
    {"TMTPubTemplateInfo_Api", sizeof(TMTPubTemplateInfo_Api),
     "{tagTMTPubTemplateInfo_Api=[129c][129c]IIi[33c]i[33c]i{tagTMTCreateConfSatellite_Api=i[65c]II}ii"
         "I[16{tagTMTVideoFormatList_Api=iiiII}]I[16{tagTMTAudioFormatList_Api=ii}]IIiiiiIiiiIIi{tagTMTCre"
         "ateRecordRecord_Api=iiii}{tagTMTCreateConfMultiCast_Api=[65c]iI}I[8{tagTMTDualFormatList_Api=Iii"
         "}]i}"},
    {"TMTPubTemplateList_Api", sizeof(TMTPubTemplateList_Api),
     "{tagTMTPubTemplateList_Api=I[16{tagTMTPubTemplateSimpleInfo_Api=[129c][129c]IIi}]}"},
    {"TMTRecordList_Api", sizeof(TMTRecordList_Api),
     "{tagTMTRecordList_Api=I[8{tagTMTRecordListMember_Api=[33c][129c]iiiiiiiIS[64{tagTMTRecordMembers"
         "_Api=[65c]}]}]}"},
    {"TMTRecordStateInfo_Api", sizeof(TMTRecordStateInfo_Api),
     "{tagTMTRecordStateInfo_Api=[129c]iiiiiiiIS[64{tagTMTRecordMembers_Api=[65c]}]}"},
    {"TMTRegions_Api", sizeof(TMTRegions_Api),
     "{tagTMTRegions_Api=I[50{tagTMTRegion_Api=I[65c]}][65c]}"},
    {"TMTRegularInfo_Api", sizeof(TMTRegularInfo_Api),
     "{tagTMTRegularInfo_Api=I[101c][33c][33c]I[31c][51c][33c][33c][1501c]I[33c][33c]II[65c]{tagTMTMee"
         "tingIDs_Api=I[20I]}}"},
    {"TMTRoomIDs_Api", sizeof(TMTRoomIDs_Api),
     "{tagTMTRoomIDs_Api=i[1000i]}"},
    {"TMTRoomInfo_Api", sizeof(TMTRoomInfo_Api),
     "{tagTMTRoomInfo_Api=I[129c][51c]}"},
    {"TMTRoomList_Api", sizeof(TMTRooms_Api) + 4,
     "{tagTMTRoomList_Api={tagTMTRooms_Api=i[50{tagTMTRoom_Api=iii[129c][51c][33c][33c]}]}I}"},
    {"TMTRoomLockResultItems_Api", sizeof(TMTRoomLockResultItems_Api),
     "{tagTMTRoomLockResultItems_Api=II[65c][33c][33c][50{tagTMTRoomLockResultItem_Api=II[65c]}]}"},
    {"TMTShortMeetings_Api", sizeof(TMTShortMeetings_Api),
     "{tagTMTShortMeetings_Api=I[50{tagTMTShortMeeting_Api=i[101c][33c][33c][65c]iiii{tagTMTRoomIDs_Ap"
         "i=i[1000i]}}]}"},
    {"TMTShortRooms_Api", sizeof(TMTShortRooms_Api),
     "{tagTMTShortRooms_Api=i[50{tagTMTShortRoom_Api=i[129c][51c]}]}"},
    {"TMTTemplateInfo_Api", sizeof(TMTTemplateInfo_Api),
     "{tagTMTTemplateInfo_Api=[33c][65c][33c][33c]{tagTMTPersons_Api=I[50{tagTMTPerson_Api=[65c][51c]["
         "33c][65c]iI}]}}"},
    {"TMTTemplateList_Api", sizeof(TMTTemplateList_Api),
     "{tagTMTTemplateList_Api={tagTMTTemplates_Api=I[50{tagTMTTemplate_Api=[33c][65c]}]}}"},
    {"TMTVConfDetailInfo_Api", sizeof(TMTVConfDetailInfo_Api),
     "{tagTMTVConfDetailInfo_Api=[129c][17c]III[16{tagTMTVideoFormatList_Api=iiiII}][129c]iiiiiiiIii{t"
         "agTMTGetMixInfo_Api=iiI[64{tagTMTCreateConfMember_Api=[129c][65c]i[33c]}]}i{tagTMTVConfRecord_Ap"
         "i=iiii[129c]}ii[33c]iiIIiIiiI[193{tagTMTVConfMember_Api=[129c][129c]ii}]I}"},
    {"TMTVConfList_Api", sizeof(TMTVConfList_Api),
     "{tagTMTVConfList_Api=I[5{tagTMTVConfInfo_Api=[129c][17c][129c][129c]iii[17c]IiI[193{tagTMTVConfM"
         "ember_Api=[129c][129c]ii}]ii}]}"},
    {"TMTVConfResources_Api", sizeof(TMTVConfResources_Api),
     "{tagTMTVConfResources_Api=I[193{tagTMTVConfResource_Api=[129c]iiII}]i}"},
    {"TMTVConfResult_Api", sizeof(TMTVConfResult_Api),
     "{tagTMTVConfResult_Api=iI[65c][65c]}"},
    {"TRegularFeedAck_Api", sizeof(TRegularFeedAck_Api),
     "{tagTRegularFeedAck_Api=IIi}"},
    {"TRestErrorInfo_Api", sizeof(TRestErrorInfo_Api),
     "{tagTRestErrorInfo_Api=[257c]iIII[4I]}"},
};
// Stops the build when a row is added or dropped without changing this number, so an entry lost
// while editing the long texts cannot go unnoticed.
static_assert(std::size(kEncodings) == 59);

// Looks each key up twice, once for the text and once for the size, since a change in one does not
// show in the other. Nested records are spelled out in full in the table, so a field added to
// TMTCreateConfMember_Api has to be written into each row that contains it.
TEST(MeetingEncodingsTest, EveryPayloadKeyCarriesItsTextAndSize) {
  for (const Encoding& e : kEncodings) {
    // The same few checks run for all rows, so without the key in the trace a size mismatch would
    // show two numbers and no hint of the record they belong to.
    SCOPED_TRACE(e.key);
    const char* text = mtc::ctrl::TypeEncoding(e.key);
    // A key without an encoding ends the test here, and the rows after it are not looked at; after
    // adding several keys, expect such failures to show up one per run.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, e.text);
    // Catches what the text cannot show, such as a size kept from before the structure's alignment
    // changed. It is an EXPECT, so the remaining keys are still checked.
    EXPECT_EQ(mtc::ctrl::TypeSize(e.key), e.size);
  }
}

// The conference details name their rooms' record without the tag prefix;
// the same room nested elsewhere keeps it.
TEST(MeetingEncodingsTest, TheConferenceDetailsNameTheirRoomsWithoutTheTagPrefix) {
  // Copied into a string for the two searches below. The key has a row in kEncodings, where the
  // first test demands that its text is not null.
  const std::string details = mtc::ctrl::TypeEncoding("TMTConferenceInfo_Api");
  // The searched piece is the end of the record: the number of rooms, then 192 places of one
  // unsigned int and two 129-character names. The brace directly before the name rules out the
  // prefix at this spot.
  EXPECT_NE(details.find("I[192{TMTMeetingRoom_Api=I[129c][129c]}]}"), std::string::npos);
  // The other half of the check: the search above is satisfied by one match, whereas this one
  // makes sure that the prefixed name does not occur anywhere else in the details.
  EXPECT_EQ(details.find("tagTMTMeetingRoom_Api"), std::string::npos);
  // Asked for by its own key, the same record has the prefix, with the same fields in the same
  // order. The two texts therefore have to stay different: building the details' text out of this
  // one would break the searches above.
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TMTMeetingRoom_Api"), "{tagTMTMeetingRoom_Api=I[129c][129c]}");
}

// The keys that are no struct of the API, or name another: their sizes are
// the records the API delivers.
TEST(MeetingEncodingsTest, TheAdaptersOwnKeysHaveTheDeliveredRecordsSizes) {
  // Two arrays of 33 chars, 66 bytes in all, since chars need no padding between them.
  EXPECT_EQ(mtc::ctrl::TypeSize("TRestConfInfo_Api"), sizeof(RestConfInfo_Api));
  // The key ends in _Api while the structure does not. By its text it is 33 and 129 chars,
  // together 162 bytes.
  EXPECT_EQ(mtc::ctrl::TypeSize("TConfE164TemplateId_Api"), sizeof(TConfE164TemplateId));
  // Here key and structure have quite different names: the size is that of TMTRoomInfoById_Api.
  // The key has no row in kEncodings, so its size and text are checked in this test alone.
  EXPECT_EQ(mtc::ctrl::TypeSize("TMTRoomDetail_Api"), sizeof(TMTRoomInfoById_Api));
  // The text carries the key's name with the tag prefix, not the name of the structure that gives
  // the size. With four-byte alignment its fields come to 328 bytes: for example the first
  // unsigned int and the 61 chars end at 65, and the next field starts at 68.
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TMTRoomDetail_Api"),
               "{tagTMTRoomDetail_Api=I[61c]II[31c]I[17c][61c][31c][101c]I}");
  // Another key without a row in the table. It holds a list of the records that
  // "TAppGetAllNotifysAck_Api" describes singly.
  EXPECT_EQ(mtc::ctrl::TypeSize("TAppGetAllNotifysAckList_Api"), sizeof(TAppGetAllNotifysAckList_Api));
  // The count is a single unsigned char, where most lists in the table use a four-byte one. With
  // four-byte alignment three bytes of padding follow it, and 8 entries of 8 bytes make 68 in all;
  // reading the count as an int would take in the padding.
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TAppGetAllNotifysAckList_Api"),
               "{tagTAppGetAllNotifysAckList_Api=C[8{tagTAppGetAllNotifysAck_Api=Ii}]}");
  // A plain number has a bare letter for its text, with no braces or name. The module-stopped
  // event in the sign-in tests posts its number under the key "u32" with this same encoding, so
  // the letter does not tell which key was used.
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("uint32_t"), "I");
  EXPECT_EQ(mtc::ctrl::TypeSize("uint32_t"), 4u);
}

}  // namespace mgevenctest
