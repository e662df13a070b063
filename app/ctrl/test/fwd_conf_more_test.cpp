// Every request of the conference adapter on the real client API, started by
// the owner as the desktop starts it (session 1 logged in at the fake
// gateway): a linked table of every member, each beside the entry function
// it reaches. Called with the same arguments, member and entry answer alike
// and post the same messages (name and every body) from session 1; once
// session 1 is gone or the package is stopped every member answers 1 (a
// state query 0) and posts nothing, and the caller's out record stays as it
// was. Then the chair, composition, terminal-control, local-video and
// video-on-demand requests with the records the models pass, as the bus
// shows them, the forbid flag the terminal mute never sets, and the
// video-on-demand readers filled from the object's cache.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtabstractinstance/mtapps.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_vc.h"
#include "mtapitesting/api_records.h"
#include "mtapitesting/posted_log.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/confctrl_lists.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace fwd_conf_more_test {

using mtbustest::Body;
using mtapitesting::Zeroed;

// Session 1's API instance: the sender of everything the members post.
constexpr uint32_t kSessionOneIns = MtAppInsId(kMtApiApp, 1);

// The memory behind a call's pointer arguments: one buffer per argument
// position, large enough for every record a member takes or fills there
// (the conference to create, first, is the largest by far).
constexpr size_t kArgPositions = 5;
// One mebibyte for each position after the first. The buffers hold whole records rather than bytes
// of an exact length, so a member or its entry can fill its record in place without either test
// knowing the record's type.
constexpr size_t kArgBuffer = 1u << 20;
// Position 0 is sized from its own record with 4096 bytes to spare; the other four share one size.
// Fill, AllAre and the comparison in the tests take their lengths from this array, so a size
// changed here is followed by all of them.
constexpr size_t kArgSizes[kArgPositions] = {sizeof(TMtCreateConfParam_Api) + 4096, kArgBuffer, kArgBuffer,
                                             kArgBuffer, kArgBuffer};
// Growing API records break the build here instead of being written past the end of a buffer. The
// logo record counts eight times because that request takes an array: its count stands at position
// 2, so Arg passes 3, and the array at position 1 has room for more than those three.
static_assert(sizeof(TMtCallParam_Api) < kArgBuffer && sizeof(CConfCtrl::TConfNameInfoList) < kArgBuffer &&
              sizeof(TMultiVodPlayInfo_Api) < kArgBuffer && sizeof(TMtFullLogoParam_Api) * 8 < kArgBuffer);

// The caller's memory for one table row, shared by the member and the entry so that both can be
// given the same pointers. Contents last from one call to the next until Fill runs, so a test that
// compares results refills between the two calls.
struct ArgBuffers {
  ArgBuffers() {
    // new uint8_t[n] leaves the bytes unset, which is why the constructor goes on to Fill(0): a
    // zeroed record has empty strings and zero counts, and a test that skips Fill still starts
    // from known bytes.
    for (size_t i = 0; i < kArgPositions; ++i) buf[i].reset(new uint8_t[kArgSizes[i]]);
    Fill(0);
  }
  // The tests use two values: 0 for records both sides can read, and 0xA5 where a later AllAre
  // must reveal a write. A nonzero pattern is needed there, as a callee that clears its out record
  // would go unseen in zeroed memory.
  void Fill(uint8_t byte) {
    for (size_t i = 0; i < kArgPositions; ++i) std::memset(buf[i].get(), byte, kArgSizes[i]);
  }
  // Every buffer still holds only `byte`.
  bool AllAre(uint8_t byte) const {
    // The comparison sets the buffer against itself shifted by one byte. For the bytes A5 A5 00 it
    // compares A5 A5 with A5 00 and fails; when every neighbour is equal and the first byte is the
    // wanted one, all are. The length is one less than the buffer so that the shifted side stops
    // at its end.
    for (size_t i = 0; i < kArgPositions; ++i) {
      // All bytes alike: each equals the next.
      if (buf[i][0] != byte || std::memcmp(buf[i].get(), buf[i].get() + 1, kArgSizes[i] - 1) != 0) return false;
    }
    return true;
  }
  // Owned here and handed out as bare pointers by Arg, so the object has to outlive the calls made
  // with it.
  std::unique_ptr<uint8_t[]> buf[kArgPositions];
  // Pointer arguments are null (the records the models may leave out).
  bool null = false;
};

// The argument at position `pos` of an entry's parameter list: a pointer to
// that position's buffer, or a small value of its own (pos + 1) that tells
// the positions apart on the bus.
template <class T>
T Arg(ArgBuffers& b, size_t pos) {
  // The choice is made while compiling because neither branch compiles for the other's types: a
  // number cannot be static_cast to a record pointer, nor a buffer address to a small value type.
  if constexpr (std::is_pointer_v<T>) {
    // Only pointers made here turn null. The rows with lambdas of their own go to buf directly, so
    // the null flag has no effect on them.
    return b.null ? nullptr : reinterpret_cast<T>(b.buf[pos].get());
  } else {
    // Position 0 gives 1, position 1 gives 2 and so on. Two number arguments swapped between
    // member and entry would therefore show as different message bodies, which equal values would
    // hide.
    return static_cast<T>(pos + 1);
  }
}

// The count includes the session, which every entry called through this takes as its last
// parameter. Being constexpr, it can size the index sequence in CallEntry.
template <class... E>
constexpr size_t Arity(uint32_t (*)(E...)) {
  return sizeof...(E);
}

// The entry with every argument from its position, `fixed` (a parameter
// the member does not take) as `value`, and session 1 last.
template <int Fixed, uint32_t Value, class... E, size_t... I>
uint32_t EntryCall(uint32_t (*entry)(E...), ArgBuffers& b, std::index_sequence<I...>) {
  // Builds one argument from its type and position. For the terminal mute (Fixed 2, Value 0, four
  // parameters) the entry gets buffer 0, then 2, then the fixed 0, then session 1, while the
  // member gets just buffer 0 and 2.
  auto one = [&b]<class T>(size_t pos) -> T {
    // Pointers skip both special cases, so a fixed parameter and the session have to be plain
    // values.
    if constexpr (!std::is_pointer_v<T>) {
      // The last position is the session, whatever the arity. It is tested before the fixed
      // parameter, so a Fixed that named the last position would have no effect.
      if (pos + 1 == sizeof...(E)) return static_cast<T>(1);
      // The cast to int keeps the comparison signed: with Fixed at -1, meaning no fixed parameter,
      // no position can match.
      if (static_cast<int>(pos) == Fixed) return static_cast<T>(Value);
    }
    return Arg<T>(b, pos);
  };
  return entry(one.template operator()<E>(I)...);
}

// The entry is a template argument, not a function argument, so each instantiation is an ordinary
// function of one signature and its address fits Row::entry without a capture.
template <auto Entry, int Fixed, uint32_t Value>
uint32_t CallEntry(ArgBuffers& b) {
  return EntryCall<Fixed, Value>(Entry, b, std::make_index_sequence<Arity(Entry)>{});
}

// The member with the entry's arguments but the fixed one and the session:
// member argument i is the entry's argument at position i, or i + 1 past
// the fixed one.
template <int Fixed, class... A, size_t... I>
uint32_t MemberCall(CConfCtrl& c, uint32_t (CConfCtrl::*member)(A...), [[maybe_unused]] ArgBuffers& b,
                    std::index_sequence<I...>) {
  // Maps a member argument to the entry position whose value it must share. With Fixed 1, member
  // arguments 0, 1, 2 take positions 0, 2, 3, so both sides see the values 1, 3, 4. With -1 the
  // index stays as it is, and the test of the sign comes first so that -1 is not compared as a
  // huge size_t.
  [[maybe_unused]] constexpr auto position = [](size_t i) { return Fixed >= 0 && i >= size_t(Fixed) ? i + 1 : i; };
  // For a member without parameters the pack is empty and neither the buffers nor the position
  // lambda is used, hence the maybe_unused marks.
  return (c.*member)(Arg<A>(b, position(I))...);
}

// Matches only non-const members answering uint32_t. A member that returns a record by value does
// not fit and needs a row builder of its own, as Status is.
template <class... A>
constexpr size_t MemberArity(uint32_t (CConfCtrl::*)(A...)) {
  return sizeof...(A);
}

template <auto Member, int Fixed>
uint32_t CallMember(CConfCtrl& c, ArgBuffers& b) {
  return MemberCall<Fixed>(c, Member, b, std::make_index_sequence<MemberArity(Member)>{});
}

// What a row's call does on the bus.
enum class Bus {
  kPosts,    // posts at least one message
  kCache,    // reads or answers from the object alone: posts nothing
  kRefused,  // the object refuses the zeroed record: answers 1, posts nothing
};

// One member and its entry, with their types erased: both are reached through plain function
// pointers that take the same buffers, so the tests can loop over signatures that have nothing
// else in common. Lambdas used as either side must not capture, or they would not convert.
struct Row {
  const char* name;
  // Steers the comparison test: kPosts demands at least one message, the other two demand none,
  // kCache also has the memory compared byte for byte, and kRefused fixes the answer at 1.
  Bus bus;
  // A state query: answers the value, 0 when the query failed (else the
  // entry's result: 1 when it failed).
  bool query;
  // Takes the adapter at each call rather than holding it, so the table can be built without one.
  uint32_t (*member)(CConfCtrl&, ArgBuffers&);
  uint32_t (*entry)(ArgBuffers&);
};

template <auto Member, auto Entry>
Row Fwd(const char* name, Bus bus = Bus::kPosts) {
  // The -1 says that no parameter is fixed, so member argument i and entry argument i are the
  // same; the Value of 0 then goes unused. A row is taken to post unless its builder call says
  // otherwise.
  return {name, bus, false, &CallMember<Member, -1>, &CallEntry<Entry, -1, 0>};
}
// A row whose entry parameter `fixed` is `value`, never the caller's.
template <auto Member, auto Entry, int Fixed, uint32_t Value>
Row Fix(const char* name) {
  // Both sides need the same Fixed: the member's arguments shift past it while the entry receives
  // Value there. These rows are set to kPosts with no way to say otherwise.
  return {name, Bus::kPosts, false, &CallMember<Member, Fixed>, &CallEntry<Entry, Fixed, Value>};
}

// A state query beside its entry: the value the entry fills, 0 when it
// failed.
template <class V, uint32_t (*Entry)(V*, uint32_t)>
uint32_t QueryEntry(ArgBuffers&) {
  // The entry answers success and fills the value through a pointer, while the member returns the
  // value itself. Folding a failure into 0 gives both sides one number to compare; the buffers are
  // ignored and appear only for the signature Row needs.
  V value = 0;
  return Entry(&value, 1) == 0 ? uint32_t(value) : 0;
}
template <uint32_t (CConfCtrl::*Member)(), class V, uint32_t (*Entry)(V*, uint32_t)>
Row Query(const char* name) {
  // Member is a template parameter, so the lambda captures nothing and converts to the function
  // pointer. The row counts as kCache, so a query that posts a message fails the comparison.
  return {name, Bus::kCache, true, [](CConfCtrl& c, ArgBuffers&) { return (c.*Member)(); }, &QueryEntry<V, Entry>};
}

// The shared-content statuses by value, beside the entry filling a record
// the member starts from: equal records answer 0.
template <TMtAssVidStatusList_Api (CConfCtrl::*Member)(), uint32_t (*Entry)(TMtAssVidStatusList_Api*, uint32_t)>
Row Status(const char* name) {
  // The answer is 0 on both sides and carries no information; the test lies in buffer 0, which
  // holds the status record and is compared because the row is kCache. The query mark also keeps
  // ExpectEveryRowRefused from demanding untouched memory, since the member's side writes buffer 0
  // on every call.
  return {name, Bus::kCache, true,
          [](CConfCtrl& c, ArgBuffers& b) {
            const TMtAssVidStatusList_Api got = (c.*Member)();
            std::memcpy(b.buf[0].get(), &got, sizeof got);
            return 0u;
          },
          [](ArgBuffers& b) {
            // The member's record when the entry fails: the API's empty one.
            TMtAssVidStatusList_Api want{};
            // The empty source is a value of its own, not all zeros, so it has to be set in each
            // status before the entry runs. Otherwise the records would differ in the sources the
            // entry leaves alone.
            for (TAssVidStatus_Api& s : want.atAssVidStatus) s.tPcAssSrc = kEmptyMtcBaseInfo;
            if (Entry(&want, 1) != 0) {
              // Whatever the entry wrote before failing is dropped, and the record is built again
              // from the empty state the member is expected to return.
              want = {};
              for (TAssVidStatus_Api& s : want.atAssVidStatus) s.tPcAssSrc = kEmptyMtcBaseInfo;
            }
            std::memcpy(b.buf[0].get(), &want, sizeof want);
            return 0u;
          }};
}

// The member of every row of app/ctrl/tables/forward_conf.tsv, in its order.
std::vector<Row> Rows() {
  using C = CConfCtrl;
  // Read the pairs with care: some members reach an entry of another name, such as IsMccCall with
  // ZrtMt_IsMccConf and GetMultiVodPlayInfo with ZrtMt_GetRunVodInfo. The bus mark is an
  // expectation too: ModifyConfTimeCmd is listed as kCache, so it must post nothing, and
  // SendConfSmsCmd as kRefused, because an all-zero message is turned down. Three kinds of row
  // need more than Fwd: fixed parameters, queries, and the two written out by hand.
  return {
      // ---- conference
      Fwd<&C::MakeCallCmd, &ZrtMt_MakeCallCmd>("MakeCallCmd"),
      Fwd<&C::SetupCreateConf, &ZrtMt_SetupCreateConf>("SetupCreateConf"),
      Fwd<&C::AcceptCmd, &ZrtMt_AcceptCmd>("AcceptCmd"),
      Fwd<&C::HangupConfCmd, &ZrtMt_HangupConfCmd>("HangupConfCmd"),
      Fwd<&C::RejectConfCmd, &ZrtMt_RejectConfCmd>("RejectConfCmd"),
      Fwd<&C::GetConfLinkStateReq, &ZrtMt_GetConfLinkStateReq>("GetConfLinkStateReq"),
      Fwd<&C::GetConfListReq, &ZrtMt_GetConfListReq>("GetConfListReq"),
      {"GetConfList", Bus::kCache, false,
       [](C& c, ArgBuffers& b) {
         // Written by hand because the signatures differ: the member takes the whole list record
         // and a number by value, the entry a bare array and a pointer to its count. Both use
         // buffer 1 and the same numbers 1, 3 and 4.
         auto* list = reinterpret_cast<C::TConfNameInfoList*>(b.buf[1].get());
         return c.GetConfList(1, list, 3, 4);
       },
       [](ArgBuffers& b) {
         auto* list = reinterpret_cast<C::TConfNameInfoList*>(b.buf[1].get());
         // Goes in as the number asked for and comes back as the entry left it, so it cannot be a
         // constant.
         uint32_t count = 3;
         const uint32_t ret = ZrtMt_GetConfList(1, list->atConfNameInfo, &count, 4, 1);
         // The entry knows only the array, so its count is put into the record here. Without this
         // the two images of buffer 1 could differ in dwNum although both calls gave the same
         // list.
         list->dwNum = count;
         return ret;
       }},
      Fwd<&C::JoinConfCmd, &ZrtMt_JoinConfCmd>("JoinConfCmd"),
      Fwd<&C::CreateConfCmd, &ZrtMt_CreateConfCmd>("CreateConfCmd"),
      Fwd<&C::GetConfDetailCmd, &ZrtMt_GetConfDetailCmd>("GetConfDetailCmd"),
      Fwd<&C::GetConfListNumCmd, &ZrtMt_GetConfListNumCmd>("GetConfListNumCmd"),
      Fwd<&C::GetOnLineTerListReq, &ZrtMt_GetOnLineTerListReq>("GetOnLineTerListReq"),
      Fwd<&C::GetOffLineTerListReq, &ZrtMt_GetOffLineTerListReq>("GetOffLineTerListReq"),
      {"AdjustH264Res", Bus::kPosts, false,
       [](C& c, ArgBuffers& b) {
         // The record is filled inside the row because a zeroed one would hold no resolutions at
         // all. Two different slots, 3 and 5, let a lost or reordered element show in the posted
         // message.
         auto* res = reinterpret_cast<C::TH264ResList*>(b.buf[0].get());
         res->adwRes[0] = 3;
         res->adwRes[1] = 5;
         res->byNum = 2;
         return c.AdjustH264Res(res);
       },
       [](ArgBuffers& b) {
         auto* res = reinterpret_cast<C::TH264ResList*>(b.buf[0].get());
         res->adwRes[0] = 3;
         res->adwRes[1] = 5;
         res->byNum = 2;
         // The entry takes a plain array with its length, so the same two slots are spelled out
         // again. They have to stay equal to the member's, or the posted bodies will differ.
         const uint32_t slots[2] = {3, 5};
         return ZrtMt_AdjustH264Res(slots, 2, 1);
       }},
      Fwd<&C::MainVideoOff, &ZrtMt_MainVideoOff>("MainVideoOff"),
      Fwd<&C::GetConfInfoCmd, &ZrtMt_GetConfInfoCmd>("GetConfInfoCmd"),
      Fwd<&C::SetConfPwdCmd, &ZrtMt_SetConfPwdCmd>("SetConfPwdCmd"),
      Fwd<&C::DropConfTerCmd, &ZrtMt_DropConfTerCmd>("DropConfTerCmd"),
      Fwd<&C::EndConfCmd, &ZrtMt_EndConfCmd>("EndConfCmd"),
      Fwd<&C::ProlongConfTimeCmd, &ZrtMt_ProlongConfTimeCmd>("ProlongConfTimeCmd"),
      Fix<&C::InviteTerCmd, &ZrtMt_InviteTerCmd, 1, 1>("InviteTerCmd"),
      Fwd<&C::CallOffLineTerCmd, &ZrtMt_CallOffLineTerCmd>("CallOffLineTerCmd"),
      Fwd<&C::ModifyConfNameCmd, &ZrtMt_ModifyConfNameCmd>("ModifyConfNameCmd"),
      Fwd<&C::ModifyConfTimeCmd, &ZrtMt_ModifyConfTimeCmd>("ModifyConfTimeCmd", Bus::kCache),
      Fwd<&C::ModifyConfPwdCmd, &ZrtMt_ModifyConfPwdCmd>("ModifyConfPwdCmd"),
      Fwd<&C::SetAssStreamSendModCmd, &ZrtMt_SetAssStreamSendModCmd>("SetAssStreamSendModCmd"),
      Fwd<&C::SetStack, &ZrtMt_SetStack>("SetStack"),
      Fix<&C::StackOnOff, &ZrtMt_StackOnOff, 1, 1>("StackOnOff"),
      Fwd<&C::GetEncryptTypeReq, &ZrtMt_GetEncryptTypeReq>("GetEncryptTypeReq"),
      Fwd<&C::SetSubMtList, &ZrtMt_SetSubMtList>("SetSubMtList"),
      Fwd<&C::RtcPlayCmd, &ZrtMt_RtcPlayCmd>("RtcPlayCmd"),
      Fwd<&C::GetMtStatusByMtID, &ZrtMt_GetMtStatusByMtID>("GetMtStatusByMtID", Bus::kCache),
      Fix<&C::SetConfDumb, &ZrtMt_SetConfDumb, 1, 0>("SetConfDumb"),
      Fwd<&C::SetWaterMark, &ZrtMt_SetWaterMark>("SetWaterMark"),
      Fwd<&C::ApplyChangeMeetingReq, &ZrtMt_ApplyChangeMeetingReq>("ApplyChangeMeetingReq"),
      Fwd<&C::ModifyConfOpenModeCmd, &ZrtMt_ModifyConfOpenModeCmd>("ModifyConfOpenModeCmd"),
      Fwd<&C::GetMtListStatusReq, &ZrtMt_GetMtListStatusReq>("GetMtListStatusReq"),
      Fwd<&C::GetMtRangeTerReq, &ZrtMt_GetMtRangeTerReq>("GetMtRangeTerReq"),
      // ---- conference: speaker, chair, viewing, chime-in and polling
      Fwd<&C::ApplySpeakerCmd, &ZrtMt_ApplySpeakerCmd>("ApplySpeakerCmd"),
      Fwd<&C::AccpetSpeakerCmd, &ZrtMt_AccpetSpeakerCmd>("AccpetSpeakerCmd"),
      Fwd<&C::ChairSpecSpeakerCmd, &ZrtMt_ChairSpecSpeakerCmd>("ChairSpecSpeakerCmd"),
      Fwd<&C::ChairWithDrawSpeakerCmd, &ZrtMt_ChairWithDrawSpeakerCmd>("ChairWithDrawSpeakerCmd"),
      Fwd<&C::GetVideoSeeingReq, &ZrtMt_GetVideoSeeingReq>("GetVideoSeeingReq"),
      Fwd<&C::ApplyChairmanCmd, &ZrtMt_ApplyChairmanCmd>("ApplyChairmanCmd"),
      Fwd<&C::WithDrawChairmanCmd, &ZrtMt_WithDrawChairmanCmd>("WithDrawChairmanCmd"),
      Fwd<&C::WhoIsChairCmd, &ZrtMt_WhoIsChairCmd>("WhoIsChairCmd"),
      Fwd<&C::ChairSpecNewChairCmd, &ZrtMt_ChairSpecNewChairCmd>("ChairSpecNewChairCmd"),
      Fwd<&C::SeeSpecTerCmd, &ZrtMt_SeeSpecTerCmd>("SeeSpecTerCmd"),
      Fwd<&C::CancelSeeTerCmd, &ZrtMt_CancelSeeTerCmd>("CancelSeeTerCmd"),
      Fwd<&C::ApplyChimeCmd, &ZrtMt_ApplyChimeCmd>("ApplyChimeCmd"),
      Fwd<&C::AcceptChimeCmd, &ZrtMt_AcceptChimeCmd>("AcceptChimeCmd"),
      Fwd<&C::ChairSpecChimeCmd, &ZrtMt_ChairSpecChimeCmd>("ChairSpecChimeCmd"),
      Fwd<&C::MtChairPollCmd, &ZrtMt_MtChairPollCmd>("MtChairPollCmd"),
      Fwd<&C::GetSpecTerStatusCmd, &ZrtMt_GetSpecTerStatusCmd>("GetSpecTerStatusCmd"),
      // ---- conference: broadcast, voice activation, discussion, composition,
      // terminal control, messages
      Fwd<&C::StartForceBroadcastCmd, &ZrtMt_StartForceBroadcastCmd>("StartForceBroadcastCmd"),
      Fwd<&C::StopForceBroadcastCmd, &ZrtMt_StopForceBroadcastCmd>("StopForceBroadcastCmd"),
      Fwd<&C::StartVacCmd, &ZrtMt_StartVacCmd>("StartVacCmd"),
      Fwd<&C::StopVacCmd, &ZrtMt_StopVacCmd>("StopVacCmd"),
      Fwd<&C::StartDiscussCmd, &ZrtMt_StartDiscussCmd>("StartDiscussCmd"),
      Fwd<&C::StopDiscussCmd, &ZrtMt_StopDiscussCmd>("StopDiscussCmd"),
      Fwd<&C::StartConfVMPCmd, &ZrtMt_StartConfVMPCmd>("StartConfVMPCmd"),
      Fwd<&C::StopConfVMPCmd, &ZrtMt_StopConfVMPCmd>("StopConfVMPCmd"),
      Fwd<&C::SetConfVMPParamCmd, &ZrtMt_SetConfVMPParamCmd>("SetConfVMPParamCmd"),
      Fwd<&C::GetConfVMPParamCmd, &ZrtMt_GetConfVMPParamCmd>("GetConfVMPParamCmd"),
      Fix<&C::SetTerMuteCmd, &ZrtMt_SetTerMuteCmd, 2, 0>("SetTerMuteCmd"),
      Fwd<&C::SetTerQuiteCmd, &ZrtMt_SetTerQuiteCmd>("SetTerQuiteCmd"),
      Fwd<&C::SwitchBroadCastStyleCmd, &ZrtMt_SwitchBroadCastStyleCmd>("SwitchBroadCastStyleCmd"),
      Fwd<&C::SelectVmpCmd, &ZrtMt_SelectVmpCmd>("SelectVmpCmd"),
      Fwd<&C::SendConfSmsCmd, &ZrtMt_SendConfSmsCmd>("SendConfSmsCmd", Bus::kRefused),
      Fwd<&C::StartCustomVMPCmd, &ZrtMt_StartCustomVMPCmd>("StartCustomVMPCmd"),
      Fwd<&C::StopCustomVMPCmd, &ZrtMt_StopCustomVMPCmd>("StopCustomVMPCmd"),
      // ---- state queries of the cached conference state
      Query<&C::IsP2PCall, BOOL32, &ZrtMt_IsP2PCall>("IsP2PCall"),
      Query<&C::IsMccCall, BOOL32, &ZrtMt_IsMccConf>("IsMccCall"),
      Query<&C::IsCallEstablished, BOOL32, &ZrtMt_IsInConf>("IsCallEstablished"),
      Query<&C::IsCallConnecting, BOOL32, &ZrtMt_IsCalling>("IsCallConnecting"),
      Status<&C::GetAssSndStreamStatus, &ZrtMt_GetAssSndVidStatus>("GetAssSndStreamStatus"),
      Status<&C::GetAssRcvStreamStatus, &ZrtMt_GetAssRcvVidStatus>("GetAssRcvStreamStatus"),
      Query<&C::GetConfEncryptType, BOOL32, &ZrtMt_IsEncryptConf>("GetConfEncryptType"),
      Query<&C::GetSelfChimeInState, BOOL32, &ZrtMt_IsChimeIn>("GetSelfChimeInState"),
      Query<&C::GetVmpState, BOOL32, &ZrtMt_IsConfVmp>("GetVmpState"),
      Query<&C::GetVacState, BOOL32, &ZrtMt_IsInVac>("GetVacState"),
      Query<&C::GetDiscussState, BOOL32, &ZrtMt_IsDiscussMode>("GetDiscussState"),
      Query<&C::GetSelectVmpState, BOOL32, &ZrtMt_IsSelVmp>("GetSelectVmpState"),
      Query<&C::GetTotalRoomNum, uint32_t, &ZrtMt_GetTotalRoomNum>("GetTotalRoomNum"),
      Query<&C::GetUsedRoomNum, uint32_t, &ZrtMt_GetUsedRoomNum>("GetUsedRoomNum"),
      Query<&C::GetConfRemainTime, uint32_t, &ZrtMt_GetConfRemainTime>("GetConfRemainTime"),
      // ---- local audio
      Fwd<&C::QuiteLocalSpeakerCmd, &ZrtMt_QuiteLocalSpeakerCmd>("QuiteLocalSpeakerCmd"),
      Fwd<&C::MuteLocalMicCmd, &ZrtMt_MuteLocalMicCmd>("MuteLocalMicCmd"),
      Fwd<&C::AudioEnc_Cmd, &ZrtMt_AudioEnc_Cmd>("AudioEnc_Cmd"),
      Fwd<&C::ResetAudioRecordCmd, &ZrtMt_ResetAudioRecordCmd>("ResetAudioRecordCmd"),
      Fwd<&C::ResetAudioPlayCmd, &ZrtMt_ResetAudioPlayCmd>("ResetAudioPlayCmd"),
      // ---- local video
      Fwd<&C::VideoAssStreamCmd, &ZrtMt_VideoAssStreamCmd>("VideoAssStreamCmd"),
      Fwd<&C::SetMobilAddLogoIntoEncStreamCmd, &ZrtMt_SetMobilAddLogoIntoEncStreamCmd>(
          "SetMobilAddLogoIntoEncStreamCmd"),
      // ---- video on demand and the recording server
      Fwd<&C::VrsLoginCmd, &ZrtMt_VrsLoginCmd>("VrsLoginCmd"),
      Fwd<&C::VrsGetFolderInfoCmd, &ZrtMt_VrsGetFolderInfoCmd>("VrsGetFolderInfoCmd"),
      Fwd<&C::VrsGetPrgsInfoCmd, &ZrtMt_VrsGetPrgsInfoCmd>("VrsGetPrgsInfoCmd"),
      Fwd<&C::VrsGetRoomListInfoCmd, &ZrtMt_VrsGetRoomListInfoCmd>("VrsGetRoomListInfoCmd"),
      Fwd<&C::VrsGetReserveRoomListInfoCmd, &ZrtMt_VrsGetReserveRoomListInfoCmd>("VrsGetReserveRoomListInfoCmd"),
      Fwd<&C::StartPlayVodCmd, &ZrtMt_StartPlayVodCmd>("StartPlayVodCmd"),
      Fwd<&C::GetRunVodInfoReq, &ZrtMt_GetRunVodInfoReq>("GetRunVodInfoReq"),
      Fwd<&C::GetVodInfoReq, &ZrtMt_GetVodInfoReq>("GetVodInfoReq"),
      Fwd<&C::StopPlayVodCmd, &ZrtMt_StopPlayVodCmd>("StopPlayVodCmd"),
      Fwd<&C::PausePlayVodCmd, &ZrtMt_PausePlayVodCmd>("PausePlayVodCmd"),
      Fwd<&C::ResumePlayVodCmd, &ZrtMt_ResumePlayVodCmd>("ResumePlayVodCmd"),
      Fwd<&C::ChangeVodSpeedCmd, &ZrtMt_ChangeVodSpeedCmd>("ChangeVodSpeedCmd"),
      Fwd<&C::ChangeVodProcessCmd, &ZrtMt_ChangeVodProcessCmd>("ChangeVodProcessCmd"),
      Fwd<&C::StartPlayVodStreamCmd, &ZrtMt_StartPlayVodStreamCmd>("StartPlayVodStreamCmd"),
      Fwd<&C::StopPlayVodStreamCmd, &ZrtMt_StopPlayVodStreamCmd>("StopPlayVodStreamCmd"),
      Fwd<&C::GetVodStreamInfoReq, &ZrtMt_GetVodStreamInfoReq>("GetVodStreamInfoReq"),
      Fwd<&C::GetVodPlayInfo, &ZrtMt_GetVodPlayInfo>("GetVodPlayInfo", Bus::kCache),
      Fwd<&C::GetMultiVodPlayInfo, &ZrtMt_GetRunVodInfo>("GetMultiVodPlayInfo", Bus::kCache),
  };
}

// The records the models pass, filled where the bus shows them.
struct Records {
  // The default initialisers of the fields below have run before this body starts, so every
  // pointer is set and every record zeroed; only the fields that matter are written. Changing a
  // value here means changing the body text expected for it in Requests.
  Records() {
    view->tMt = ter;
    view->emType = 1;  // emMediaVideo
    poll->emMediaType = 1;
    poll->emAction = 0;  // emStart
    poll->wKeepTime = 15;
    // The count has to match the entries filled in below it: two terminals, 3/17 and 3/18, which
    // the expected poll message lists in that order.
    poll->byMtlistNum = 2;
    poll->atMtlist[0] = ter;
    poll->atMtlist[1] = {3, 18};
    vmp->emVmpMode = 1;
    vmp->emVmpStyle = 2;
    vmp->dwMtItemNum = 1;
    vmp->atMtItem[0].tMtId = ter;
    custom->emVmpMode = 1;
    custom->emVmpStyle = 3;
    custom->dwMtItemNum = 1;
    custom->atMtItem[0].tMtId = ter;
    // Unlike the zeroed message the table sends, this one has a receiver and a text, and the
    // request is expected to answer 0 and go out.
    sms->emSmsType = 0;
    sms->wMtDstNum = 1;
    sms->atMtDst[0] = ter;
    sms->emRollSpeed = 2;  // emROLL_SPEED_2
    sms->byRollTimes = 2;
    mtapitesting::Put(sms->achText, "the break ends at ten");
    // Three paths for three records, the number the logo request in Requests passes along with the
    // array.
    mtapitesting::Put(logos[0].achBmpPath, "/tmp/logo-0.bmp");
    mtapitesting::Put(logos[1].achBmpPath, "/tmp/logo-1.bmp");
    mtapitesting::Put(logos[2].achBmpPath, "/tmp/logo-2.bmp");
    // The address is packed with its first part in the lowest byte: 16777226 is 0x0100000A, whose
    // low byte is 10.
    login->dwIp = 16777226u;  // 10.0.0.1
    mtapitesting::Put(login->achUsername, "vod-user");
    mtapitesting::Put(login->achPassword, "Vod#pass-5151");
    prgs->dwFolderid = 4;
    prgs->dwPrgs1page = 10;
    prgs->dwPageid = 2;
    mtapitesting::Put(prgs->achIncludename, "keynote");
  }
  // The first number is the conference unit, the second the terminal. The constant kTer is the
  // same pair as message text, so the two have to change together.
  TMtId_Api ter{3, 17};
  // Records are kept on the heap and start as zeros, so a field the constructor does not name goes
  // out as 0 or as an empty string.
  std::unique_ptr<TViewTerParam_Api> view = Zeroed<TViewTerParam_Api>();
  std::unique_ptr<TMtPollInfo_Api> poll = Zeroed<TMtPollInfo_Api>();
  std::unique_ptr<TMtVmpParam_Api> vmp = Zeroed<TMtVmpParam_Api>();
  std::unique_ptr<TMtCustomVmpParam_Api> custom = Zeroed<TMtCustomVmpParam_Api>();
  std::unique_ptr<TShortMsg_Api> sms = Zeroed<TShortMsg_Api>();
  // An array of three rather than one record, so it is allocated and cleared by its own
  // initialiser. The cast to void* tells the compiler that writing raw bytes over the structs is
  // intended.
  std::unique_ptr<TMtFullLogoParam_Api[]> logos = [] {
    auto p = std::make_unique<TMtFullLogoParam_Api[]>(3);
    std::memset(static_cast<void*>(p.get()), 0, 3 * sizeof(TMtFullLogoParam_Api));
    return p;
  }();
  std::unique_ptr<TVodLoginInfo_Api> login = Zeroed<TVodLoginInfo_Api>();
  std::unique_ptr<TVodGetPrgsReq_Api> prgs = Zeroed<TVodGetPrgsReq_Api>();
};

// A message session 1 posts: its name, its bodies in order (each a subset
// of the body posted) and their number (-1: not checked).
struct Msg {
  // Bodies are compared as a subset, so a field missing from the expected text is not an error. A
  // count of 0 says the message must carry no body, which -1 with an empty list would leave open.
  const char* name;
  std::vector<Body> bodies;
  int bodyCount;
};

// One request as a model makes it: the message it posts, after those of
// `before`.
struct Req {
  // Shown by SCOPED_TRACE when a check fails, so it should tell the requests apart.
  const char* what;
  std::function<uint32_t(CConfCtrl&, Records&)> call;
  const char* posts;
  std::vector<Body> bodies;
  int bodyCount;
  // Empty by default, so that just the three requests deciding on an applicant need to name an
  // earlier message.
  std::vector<Msg> before = {};
};

// A decision on an applicant first empties that list at the conference:
// the list's kind (1 chair, 2 speaker, 3 chime-in).
std::vector<Msg> SyncFirst(uint32_t list) {
  // Granting the floor passes 2, so a message with the single body "value: 2" is expected ahead of
  // the grant itself.
  return {{ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd, {{"mt.TU32", "value: " + std::to_string(list)}}, 1}};
}

// The message text of Records::ter, shared by every expectation that names the terminal.
const char kTer[] = "mcu_id: 3 ter_id: 17";

std::vector<Req> Requests() {
  // Held as a std::string because the expectations join it to literals with +, which two character
  // arrays do not support.
  const std::string ter = kTer;
  // Each row calls the adapter as a model would and names what must appear on the bus. The two
  // mute rows list three bodies in order: the terminal, the wanted state, and the forbid flag,
  // which stays false whether muting or unmuting. Rows with no bodies and -1, such as switching
  // the discussion on, check the name alone. For the speed change only the programme's number is
  // checked, not the speed of -2.
  return {
      // ---- speaker, chair, viewing, chime-in and polling
      {"apply to speak", [](CConfCtrl& c, Records&) { return c.ApplySpeakerCmd(); }, ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd,
       {}, 0},
      {"grant the floor", [](CConfCtrl& c, Records& r) { return c.AccpetSpeakerCmd(&r.ter); },
       ev::Ev_MT_BLL_Conf_ChairAgreeSpeak_Cmd, {{"mt.TMtId", ter}}, 1, SyncFirst(2)},
      {"assign the speaker", [](CConfCtrl& c, Records& r) { return c.ChairSpecSpeakerCmd(&r.ter); },
       ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, {{"mt.TMtId", ter}}, 1},
      {"withdraw the speaker", [](CConfCtrl& c, Records&) { return c.ChairWithDrawSpeakerCmd(); },
       ev::Ev_MT_BLL_Conf_CancelBroadcast_Cmd, {}, 0},
      {"who is seen", [](CConfCtrl& c, Records&) { return c.GetVideoSeeingReq(); },
       ev::Ev_MT_BLL_Conf_YouAreSeeing_Req, {}, 0},
      {"apply for the chair", [](CConfCtrl& c, Records&) { return c.ApplyChairmanCmd(); },
       ev::Ev_MT_BLL_Conf_ApplyChair_Cmd, {}, 0},
      {"give the chair up", [](CConfCtrl& c, Records&) { return c.WithDrawChairmanCmd(); },
       ev::Ev_MT_BLL_Conf_WithdrawChair_Cmd, {}, 0},
      {"who is chair", [](CConfCtrl& c, Records&) { return c.WhoIsChairCmd(); }, ev::Ev_MT_BLL_Conf_WhoIsChair_Cmd,
       {}, 0},
      {"hand the chair over", [](CConfCtrl& c, Records& r) { return c.ChairSpecNewChairCmd(&r.ter); },
       ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd, {{"mt.TMtId", ter}}, 1, SyncFirst(1)},
      {"view a terminal", [](CConfCtrl& c, Records& r) { return c.SeeSpecTerCmd(r.view.get()); },
       ev::Ev_MT_BLL_Conf_SendThisTer_Cmd, {{"mt.TViewTerParam", "mt { " + ter + " } type: emMediaVideo"}}, -1},
      {"stop viewing", [](CConfCtrl& c, Records&) { return c.CancelSeeTerCmd(); },
       ev::Ev_MT_BLL_Conf_CancelSendThisTer_Cmd, {}, 0},
      {"apply to chime in", [](CConfCtrl& c, Records&) { return c.ApplyChimeCmd(); },
       ev::Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd, {}, 0},
      {"let chime in", [](CConfCtrl& c, Records& r) { return c.AcceptChimeCmd(&r.ter); },
       ev::Ev_MT_BLL_Conf_ChiemeIn_Cmd, {{"mt.TMtId", ter}}, -1, SyncFirst(3)},
      {"chime in a terminal", [](CConfCtrl& c, Records& r) { return c.ChairSpecChimeCmd(&r.ter); },
       ev::Ev_MT_BLL_Conf_ChiemeIn_Cmd, {{"mt.TMtId", ter}}, -1},
      {"poll two terminals", [](CConfCtrl& c, Records& r) { return c.MtChairPollCmd(r.poll.get()); },
       ev::Ev_MT_BLL_Conf_Poll_Cmd,
       {{"mt.TMtPollInfo", "keep_time: 15 mtlist { " + ter + " } mtlist { mcu_id: 3 ter_id: 18 }"}}, -1},
      {"a terminal's status", [](CConfCtrl& c, Records& r) { return c.GetSpecTerStatusCmd(&r.ter); },
       ev::Ev_MT_BLL_Conf_TerGetTerStatus_Cmd, {{"mt.TMtId", ter}}, 1},
      // ---- broadcast, voice activation, discussion, composition, terminal
      // control, messages
      {"force the broadcast", [](CConfCtrl& c, Records&) { return c.StartForceBroadcastCmd(); },
       ev::Ev_MT_BLL_Conf_StartForceBroadcast_Cmd, {}, 0},
      {"free the broadcast", [](CConfCtrl& c, Records&) { return c.StopForceBroadcastCmd(); },
       ev::Ev_MT_BLL_Conf_StopForceBroadcast_Cmd, {}, 0},
      {"voice activation on", [](CConfCtrl& c, Records&) { return c.StartVacCmd(); },
       ev::Ev_MT_BLL_Conf_StartVAC_Cmd, {}, 0},
      {"voice activation off", [](CConfCtrl& c, Records&) { return c.StopVacCmd(); }, ev::Ev_MT_BLL_Conf_StopVAC_Cmd,
       {}, 0},
      {"discussion on", [](CConfCtrl& c, Records&) { return c.StartDiscussCmd(); },
       ev::Ev_MT_BLL_Conf_StartDiscuss_Cmd, {}, -1},
      {"discussion off", [](CConfCtrl& c, Records&) { return c.StopDiscussCmd(); }, ev::Ev_MT_BLL_Conf_StopDiscuss_Cmd,
       {}, -1},
      {"composition on", [](CConfCtrl& c, Records& r) { return c.StartConfVMPCmd(r.vmp.get()); },
       ev::Ev_MT_BLL_Conf_StartVMP_Cmd, {{"mt.TMtVmpParam", "mt_item { mt_id { " + ter + " } }"}}, -1},
      {"composition off", [](CConfCtrl& c, Records&) { return c.StopConfVMPCmd(); }, ev::Ev_MT_BLL_Conf_StopVMP_Cmd,
       {}, 0},
      {"composition changed", [](CConfCtrl& c, Records& r) { return c.SetConfVMPParamCmd(r.vmp.get()); },
       ev::Ev_MT_BLL_Conf_SetVMPParam_Cmd, {{"mt.TMtVmpParam", "mt_item { mt_id { " + ter + " } }"}}, -1},
      {"the composition asked", [](CConfCtrl& c, Records&) { return c.GetConfVMPParamCmd(); },
       ev::Ev_MT_BLL_Conf_GetVMPParam_Cmd, {}, 0},
      {"mute a terminal: never forbidden", [](CConfCtrl& c, Records& r) { return c.SetTerMuteCmd(&r.ter, 1); },
       ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd,
       {{"mt.TMtId", ter}, {"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: false"}}, 3},
      {"unmute a terminal: never forbidden", [](CConfCtrl& c, Records& r) { return c.SetTerMuteCmd(&r.ter, 0); },
       ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd,
       {{"mt.TMtId", ter}, {"mt.TBOOL32", "value: false"}, {"mt.TBOOL32", "value: false"}}, 3},
      {"quiet a terminal", [](CConfCtrl& c, Records& r) { return c.SetTerQuiteCmd(&r.ter, 1); },
       ev::Ev_MT_BLL_Conf_MakeTerQuiet_Cmd, {{"mt.TMtId", ter}, {"mt.TBOOL32", "value: true"}}, -1},
      {"single broadcast", [](CConfCtrl& c, Records&) { return c.SwitchBroadCastStyleCmd(1); },
       ev::Ev_MT_BLL_Conf_SwitchBroadCastStyle_Cmd, {{"mt.TBOOL32", "value: true"}}, 1},
      {"select composition", [](CConfCtrl& c, Records&) { return c.SelectVmpCmd(1); },
       ev::Ev_MT_BLL_Conf_mtSelectVmp_Cmd, {{"mt.TBOOL32", "value: true"}}, -1},
      {"a short message", [](CConfCtrl& c, Records& r) { return c.SendConfSmsCmd(r.sms.get()); },
       ev::Ev_MT_BLL_Conf_SMS_Cmd,
       {{"mt.TShortMsg", R"(roll_speed: emROLL_SPEED_2 roll_times: 2 text: "the break ends at ten")"}}, -1},
      {"custom composition on", [](CConfCtrl& c, Records& r) { return c.StartCustomVMPCmd(r.custom.get()); },
       ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd, {{"mt.TMtVmpParam", "mt_item { mt_id { " + ter + " } }"}}, -1},
      {"custom composition off", [](CConfCtrl& c, Records&) { return c.StopCustomVMPCmd(); },
       ev::Ev_MT_BLL_Conf_StopCustomVMP_Cmd, {}, 0},
      // ---- local video
      {"send the shared content", [](CConfCtrl& c, Records&) { return c.VideoAssStreamCmd(1); },
       ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, {{"mt.TBOOL32", "value: true"}}, 1},
      {"stop the shared content", [](CConfCtrl& c, Records&) { return c.VideoAssStreamCmd(0); },
       ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, {{"mt.TBOOL32", "value: false"}}, 1},
      {"three logos into the stream",
       [](CConfCtrl& c, Records& r) { return c.SetMobilAddLogoIntoEncStreamCmd(1, r.logos.get(), 3); },
       ev::Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd, {{"mt.TBOOL32", "value: true"}}, -1},
      // ---- video on demand and the recording server
      {"log in at the recording server", [](CConfCtrl& c, Records& r) { return c.VrsLoginCmd(r.login.get()); },
       ev::Ev_MT_BLL_VrsLogin_Cmd, {{"mt.TVrsLoginInfo", R"(username: "vod-user" password: "Vod#pass-5151")"}}, 1},
      {"a folder", [](CConfCtrl& c, Records&) { return c.VrsGetFolderInfoCmd(7); }, ev::Ev_MT_BLL_VrsGetFolderInfo_Cmd,
       {{"mt.TS32", "value: 7"}}, 1},
      {"a page of programmes", [](CConfCtrl& c, Records& r) { return c.VrsGetPrgsInfoCmd(r.prgs.get()); },
       ev::Ev_MT_BLL_VrsGetPrgsInfo_Cmd,
       {{"mt.TVrsGetPrgsReq", R"(folderid: 4 prgs1page: 10 pageid: 2 includename: "keynote")"}}, 1},
      {"the rooms", [](CConfCtrl& c, Records&) { return c.VrsGetRoomListInfoCmd(); },
       ev::Ev_MT_BLL_VrsGetRoomListInfo_Cmd, {}, 0},
      {"the reserved rooms", [](CConfCtrl& c, Records&) { return c.VrsGetReserveRoomListInfoCmd(); },
       ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Cmd, {}, 0},
      {"play a programme", [](CConfCtrl& c, Records&) { return c.StartPlayVodCmd("rtsp://10.0.0.1/keynote"); },
       ev::Ev_MT_BLL_VODPlay_Cmd, {}, -1},
      {"the running programmes", [](CConfCtrl& c, Records&) { return c.GetRunVodInfoReq(); },
       ev::Ev_MT_BLL_GetRunVODInfo_Req, {}, 0},
      {"a programme's information", [](CConfCtrl& c, Records&) { return c.GetVodInfoReq(9); },
       ev::Ev_MT_BLL_GetVODInfo_Req, {{"mt.TU32", "value: 9"}}, 1},
      {"stop a programme", [](CConfCtrl& c, Records&) { return c.StopPlayVodCmd(9); }, ev::Ev_MT_BLL_VODOver_Cmd,
       {{"mt.TU32", "value: 9"}}, -1},
      {"pause", [](CConfCtrl& c, Records&) { return c.PausePlayVodCmd(9); }, ev::Ev_MT_BLL_VODPause_Cmd,
       {{"mt.TU32", "value: 9"}}, 1},
      {"resume", [](CConfCtrl& c, Records&) { return c.ResumePlayVodCmd(9); }, ev::Ev_MT_BLL_VODResume_Cmd,
       {{"mt.TU32", "value: 9"}}, 1},
      {"half speed back", [](CConfCtrl& c, Records&) { return c.ChangeVodSpeedCmd(9, -2); },
       ev::Ev_MT_BLL_VODChangeSpeed_Cmd, {{"mt.TU32", "value: 9"}}, -1},
      {"jump to 600 s", [](CConfCtrl& c, Records&) { return c.ChangeVodProcessCmd(9, 600); },
       ev::Ev_MT_BLL_VODChangeProcess_Cmd, {{"mt.TU32", "value: 9"}, {"mt.TU32", "value: 600"}}, 2},
      {"play stream 2", [](CConfCtrl& c, Records&) { return c.StartPlayVodStreamCmd(9, 2); },
       ev::Ev_MT_BLL_VODStreamPlay_Cmd, {{"mt.TU32", "value: 9"}, {"mt.TU8", "value: 2"}}, 2},
      {"stop stream 2", [](CConfCtrl& c, Records&) { return c.StopPlayVodStreamCmd(9, 2); },
       ev::Ev_MT_BLL_VODStreamOver_Cmd, {{"mt.TU32", "value: 9"}, {"mt.TU8", "value: 2"}}, 2},
      {"stream 2's information", [](CConfCtrl& c, Records&) { return c.GetVodStreamInfoReq(9, 2); },
       ev::Ev_MT_BLL_GetVODStreamInfo_Req, {{"mt.TU32", "value: 9"}, {"mt.TU8", "value: 2"}}, 2},
  };
}

// Adds to the base fixture what the table tests share: a reader that drains the bus as text, a way
// into a conference, and the check for refused calls. Tests that compare posts rely on each step
// leaving the bus empty for the next.
class FwdConfMoreTest : public ctrltest::CtrlApiTest {
 protected:
  // Looked up afresh at each call, also after the session or the package has gone, since the
  // refusals are asked of this same adapter.
  CConfCtrl& Conf() { return *MtEntityPtr()->GetConfCtrl(); }

  // What was posted since the last call, each message whole (name and
  // every body), oldest first; every one must come from session 1.
  std::vector<std::string> Taken() {
    // Runs the bus dry first. A message still queued would be missed here and counted for
    // whichever call is checked next.
    bus_.RunUntilIdle();
    mtapitesting::PostedLog log;
    log.Collect(access_);
    std::vector<std::string> out;
    for (const auto& got : log.All()) {
      // A soft expectation, so one message from a wrong sender is reported with its text and the
      // remaining ones are still gathered.
      EXPECT_EQ(got->srcId, kSessionOneIns) << mtapitesting::DescribeMsg(got->msg);
      out.push_back(mtapitesting::DescribeMsg(got->msg));
    }
    return out;
  }

  // A multipoint conference whose peer keeps a member list (the
  // subscription goes out).
  void InConference() {
    Deliver(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
            {{"mt.TMtCallLinkSate", "call_state: emCallMCC is_peer_spt_subconflist: true"}});
    // Drops the subscription the notification sets off. Left on the bus, it would count as posted
    // by the first member called and have no counterpart from its entry.
    ClearPosted();
  }

  // Every row answers 1 (a state query 0), posts nothing and leaves the
  // caller's memory as it was.
  void ExpectEveryRowRefused() {
    // Call it once the session or the package is down and the posted messages are cleared;
    // anything left over would be blamed on the first row.
    const auto args = std::make_unique<ArgBuffers>();
    for (const Row& row : Rows()) {
      SCOPED_TRACE(row.name);
      // Refilled for every row, so a write is reported under the row that made it and does not
      // carry over to the next.
      args->Fill(0xA5);
      const uint32_t got = row.member(Conf(), *args);
      // A query has no way to report an error apart from its value, so its refusal reads as 0, the
      // same as a plain no or an empty count.
      if (row.query) {
        EXPECT_EQ(got, 0u);
      } else {
        EXPECT_EQ(got, 1u);
      }
      EXPECT_EQ(Taken(), std::vector<std::string>{});
      // AdjustH264Res fills buffer 0 in its own lambda and the status rows copy their record
      // there, so untouched memory cannot be asked of them; GetConfList is left out as well. The
      // names are turned into std::string because == on two char pointers would compare addresses.
      if (!row.query && std::string(row.name) != "GetConfList" && std::string(row.name) != "AdjustH264Res") {
        EXPECT_TRUE(args->AllAre(0xA5)) << "the caller's memory was written";
      }
    }
  }
};

TEST_F(FwdConfMoreTest, TheTableHoldsEveryRequestOnce) {
  std::set<std::string> names;
  // insert reports through second whether the name was new, so a duplicate is named in the failure
  // instead of just lowering the count.
  for (const Row& row : Rows()) EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
  // The set holds distinct names, so a missing row and a doubled one both show here. Adding or
  // removing a row means changing this number.
  EXPECT_EQ(names.size(), 112u);
}

TEST_F(FwdConfMoreTest, EveryRequestAnswersAndPostsAsItsEntryFromSessionOne) {
  InConference();
  const auto args = std::make_unique<ArgBuffers>();
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    // Both calls have to start from the same bytes, hence a fill here and another before the
    // entry.
    args->Fill(0);
    const uint32_t byMember = row.member(Conf(), *args);
    // Collected before the entry runs. Otherwise the posts of both calls would arrive together and
    // could not be told apart.
    const std::vector<std::string> memberPosted = Taken();
    // What a reader filled (a request leaves the memory alone: see below).
    std::vector<std::vector<uint8_t>> memberOut;
    // The buffers are copied for cache rows alone, where the result lies in memory; for the others
    // the copy would cost megabytes per row and is left empty.
    if (row.bus == Bus::kCache) {
      for (size_t i = 0; i < kArgPositions; ++i) {
        memberOut.emplace_back(args->buf[i].get(), args->buf[i].get() + kArgSizes[i]);
      }
    }
    // Clears what the member filled. An entry that wrote nothing would otherwise find the member's
    // result in place and seem to agree with it.
    args->Fill(0);
    const uint32_t byEntry = row.entry(*args);
    const std::vector<std::string> entryPosted = Taken();
    EXPECT_EQ(byMember, byEntry);
    EXPECT_EQ(memberPosted, entryPosted);
    // Runs zero times for rows without a copy. The whole buffer is compared, so a write beyond the
    // record shows up too.
    for (size_t i = 0; i < memberOut.size(); ++i) {
      EXPECT_EQ(std::memcmp(memberOut[i].data(), args->buf[i].get(), kArgSizes[i]), 0) << "what the call left at " << i;
    }
    // Equal answers and equal posts are not enough: two calls that both did nothing would agree.
    // This makes sure a request really reached the bus.
    if (row.bus == Bus::kPosts) {
      EXPECT_FALSE(memberPosted.empty()) << "nothing posted (answer " << byMember << ")";
    } else {
      EXPECT_TRUE(memberPosted.empty());
    }
    if (row.bus == Bus::kRefused) {
      // The answers were already found equal above, so this fixes the entry's answer at 1 as well.
      EXPECT_EQ(byMember, 1u);
    }
  }
}

// Null records pass unchanged: the object decides, as for its entry.
TEST_F(FwdConfMoreTest, WithNullRecordsEveryRequestAnswersAndPostsAsItsEntry) {
  InConference();
  const auto args = std::make_unique<ArgBuffers>();
  // Turns just the pointers into null; number arguments keep their values, so a refusal here comes
  // from the missing record and not from a changed number.
  args->null = true;
  size_t refused = 0;
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    const uint32_t byMember = row.member(Conf(), *args);
    const std::vector<std::string> memberPosted = Taken();
    const uint32_t byEntry = row.entry(*args);
    EXPECT_EQ(byMember, byEntry);
    // The second Taken holds the entry's posts alone, because the member's were drained before the
    // entry was called.
    EXPECT_EQ(memberPosted, Taken());
    if (byMember != 0) ++refused;
  }
  // The comparisons above would also hold if both sides accepted every null record, so a floor on
  // the number of nonzero answers is set as well.
  EXPECT_GE(refused, 20u) << "the requests with a record refuse a null one";
}

TEST_F(FwdConfMoreTest, WithoutSessionOneEveryRequestAnswersOneAndPostsNothing) {
  // The conference comes first so that the object has had a call in progress when its session is
  // taken away; a query answering 0 then says more than it would on an object that was idle from
  // the start.
  InConference();
  bus_.Call([] { return ZrtMt_DestroySession(1); });
  // An assertion that ends the test: if the bus does not come to rest, messages from the teardown
  // could still arrive during the rows and be taken for theirs.
  ASSERT_TRUE(bus_.RunUntilIdle());
  // Ending the session may post messages of its own, which are not those of the refused requests.
  ClearPosted();
  ExpectEveryRowRefused();
}

TEST_F(FwdConfMoreTest, WithThePackageStoppedEveryRequestAnswersOneAndPostsNothing) {
  InConference();
  // Stops the whole package rather than one session, so the refusal has to hold when there is no
  // running object behind any entry.
  bus_.Call([] { return ZrtMt_VCUninit(); });
  ASSERT_TRUE(bus_.RunUntilIdle());
  ClearPosted();
  ExpectEveryRowRefused();
}

// The models' requests reach the bus with their records whole, from session
// 1, and answer 0; the terminal mute passes the forbid flag as false.
TEST_F(FwdConfMoreTest, TheModelsRequestsPostTheirRecordsFromSessionOne) {
  InConference();
  // One set of records serves every request, so a call that altered its record would spoil the
  // later ones and be caught by the checks after the loop.
  Records r;
  for (const Req& q : Requests()) {
    SCOPED_TRACE(q.what);
    EXPECT_EQ(q.call(Conf(), r), 0u);
    // Messages that go ahead of the request are checked first. Handing the chair over, for
    // example, expects the list message with value 1 and then the transfer to terminal 3/17.
    for (const Msg& m : q.before) EXPECT_TRUE(ExpectPosted(m.name, m.bodies, m.bodyCount));
    EXPECT_TRUE(ExpectPosted(q.posts, q.bodies, q.bodyCount));
    // Closes each request: an extra message fails here under its own trace instead of confusing
    // the next request.
    ExpectNothingPosted();
  }
  // Looks at the caller's copies after all the calls: the number and the password must still be as
  // Records set them.
  EXPECT_EQ(r.ter.dwTerId, 17u) << "records reach the API unchanged";
  EXPECT_STREQ(r.login->achPassword, "Vod#pass-5151") << "the caller's record is the caller's";
}

// Models call the conference, the local video and the video on demand at
// once, from several threads: every call goes out, each from session 1.
TEST_F(FwdConfMoreTest, RequestsToSeveralObjectsFromSeveralThreadsAllGoOutFromSessionOne) {
  // With four callers this makes 100 messages in all. How the threads interleave is not checked,
  // only that each name arrives 25 times.
  constexpr uint32_t kCalls = 25;
  const struct {
    const char* name;
    uint32_t (*call)(CConfCtrl&, uint32_t);
  } callers[] = {
      {ev::Ev_MT_BLL_Conf_ApplyChair_Cmd, [](CConfCtrl& c, uint32_t) { return c.ApplyChairmanCmd(); }},
      {ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, [](CConfCtrl& c, uint32_t i) { return c.VideoAssStreamCmd(i % 2); }},
      {ev::Ev_MT_BLL_VODPause_Cmd, [](CConfCtrl& c, uint32_t i) { return c.PausePlayVodCmd(i); }},
      {ev::Ev_MT_BLL_Conf_MakeTerQuiet_Cmd,
       [](CConfCtrl& c, uint32_t i) {
         // Each call has a record of its own on the stack, so the threads share no argument
         // memory.
         const TMtId_Api ter{3, i};
         return c.SetTerQuiteCmd(&ter, 1);
       }},
  };
  std::vector<std::thread> threads;
  // Sized before the threads start and with one element per thread, so they write to different
  // places and need no lock. Growing the vector while they run would break that.
  std::vector<uint32_t> failed(std::size(callers), 0);
  for (size_t t = 0; t < std::size(callers); ++t) {
    // The index is copied because the loop variable moves on while the thread runs. The table and
    // the counters are taken by reference, which holds as all threads are joined before either
    // goes out of scope.
    threads.emplace_back([this, t, &callers, &failed] {
      for (uint32_t i = 0; i < kCalls; ++i) {
        // Failures are counted here and judged after the join, so the threads make no test
        // assertions themselves.
        if (callers[t].call(Conf(), i) != 0) ++failed[t];
      }
    });
  }
  // Joining comes before reading the counters and draining the bus: until then calls may still be
  // posting.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failed, std::vector<uint32_t>(std::size(callers), 0));
  std::map<std::string, uint32_t> posted;
  // Keeps the text up to the first space, the message's name, and so groups posts whatever their
  // bodies hold. Without a space, substr takes the whole text.
  for (const std::string& m : Taken()) ++posted[m.substr(0, m.find(' '))];
  // Looking up a name that was not posted adds it with a count of 0, so a caller whose messages
  // are all lost fails here.
  for (const auto& c : callers) EXPECT_EQ(posted[c.name], kCalls) << c.name;
  // All four names are in the map by now, so a larger size means that something else was posted.
  EXPECT_EQ(posted.size(), std::size(callers));
}

// The video-on-demand readers copy the object's caches into the caller's
// record: a running list of one programme fills both, a later status only
// the play information.
TEST_F(FwdConfMoreTest, TheVideoOnDemandReadersCopyTheObjectsCaches) {
  // No call is set up in this test: the caches are fed straight from delivered messages, so the
  // readers have to answer outside a conference too.
  auto one = Zeroed<TVodPlayInfo_Api>();
  auto all = Zeroed<TMultiVodPlayInfo_Api>();
  // Both readers succeed on an empty cache; that nothing has played shows in the zero number and
  // count, not in the answer.
  EXPECT_EQ(Conf().GetVodPlayInfo(one.get()), 0u);
  EXPECT_EQ(Conf().GetMultiVodPlayInfo(all.get()), 0u);
  EXPECT_EQ(one->dwVodId, 0u) << "nothing played yet";
  EXPECT_EQ(all->byVodInfoNum, 0u);

  // One delivered list feeds two readers: programme 9 must appear as the only entry of the list
  // and also as the play information.
  Deliver(ev::Ev_MT_BLL_GetRunVODInfo_Rsp,
          {{"mt.TMultiVodPlayInfo", R"(vod_info { play_url: "rtsp://10.0.0.1/keynote" vod_id: 9 })"}});
  EXPECT_EQ(Conf().GetMultiVodPlayInfo(all.get()), 0u);
  // Asserted rather than expected, since the lines after it read the first entry.
  ASSERT_EQ(all->byVodInfoNum, 1u);
  EXPECT_EQ(all->atVodInfo[0].dwVodId, 9u);
  EXPECT_STREQ(all->atVodInfo[0].achPlayUrl, "rtsp://10.0.0.1/keynote");
  EXPECT_EQ(Conf().GetVodPlayInfo(one.get()), 0u);
  EXPECT_EQ(one->dwVodId, 9u);

  // A status for another programme, 11, with an address of its own, so a stale 9 in the play
  // information cannot pass for the new value.
  Deliver(ev::Ev_MT_BLL_VODStatus_Ntf, {{"mt.TVodPlayInfo", R"(play_url: "rtsp://10.0.0.1/q-and-a" vod_id: 11)"}});
  EXPECT_EQ(Conf().GetVodPlayInfo(one.get()), 0u);
  EXPECT_EQ(one->dwVodId, 11u);
  EXPECT_STREQ(one->achPlayUrl, "rtsp://10.0.0.1/q-and-a");
  EXPECT_EQ(Conf().GetMultiVodPlayInfo(all.get()), 0u);
  // The count stays 1 and the entry stays 9: the status for programme 11 is neither added to the
  // list nor written over its entry.
  ASSERT_EQ(all->byVodInfoNum, 1u);
  EXPECT_EQ(all->atVodInfo[0].dwVodId, 9u) << "the running list as it was";
  // Covers the whole test: neither the readers nor the two deliveries may have put a request on
  // the bus.
  ExpectNothingPosted();
}

}  // namespace fwd_conf_more_test
