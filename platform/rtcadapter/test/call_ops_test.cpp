// Calls: placing, answering, keepalive, dropping from either side, incoming
// setup, redirect, unknown calls and bad input, and the messages without a
// call. Frames go to a transport that stays "connecting", where the test
// reads them; received frames take the transport's receive path.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "call_fixture.h"

namespace calltest {
namespace {

// This endpoint differs from kServer in both address and port, so a frame or a stored address
// shows clearly whether a call is still with the first peer or has moved to the redirect target.
const tagPFC_IPADDR kRedirect = RtcTpAddrFromConn("127.0.0.2", 7962);

// One record serves two roles: the parameter the application passes to OnMakeCallMsg, and the body
// of a setup or connect built for the peer. Value-initialising it leaves every field not set here
// zero, and the local and caller addresses are both port 40000, the port later expected in the
// "from" of a setup.
TRtcCallParam PlacedParam(const char* callid = "call-1") {
  TRtcCallParam param{};
  snprintf(param.m_achCallId, sizeof(param.m_achCallId), "%s", callid);
  snprintf(param.m_achCallerUser, sizeof(param.m_achCallerUser), "1001");
  snprintf(param.m_achCalleeUser, sizeof(param.m_achCalleeUser), "2002");
  snprintf(param.m_achCaller, sizeof(param.m_achCaller), "Alice");
  snprintf(param.m_achCallee, sizeof(param.m_achCallee), "Bob");
  snprintf(param.m_tVendor.m_achProduct, sizeof(param.m_tVendor.m_achProduct), "desk");
  param.m_tCallerAddr = kLocal;
  param.m_tCalleeAddr = kServer;
  param.m_tLocalAddr = kLocal;
  param.m_tConfDesc.m_dwConfBitrate = 2048;
  return param;
}

// These helpers expect a transport to the destination to exist already: the placed call finds it
// by address, and its frames then stay in a queue the test can read.
class CallOpsTest : public CallFixture {
 protected:
  // A call placed towards the server; the setup is taken out of the queue.
  int Place(int tp, const char* callid = "call-1") {
    // The 5 is the application's own handle for the call. It comes back as hApp in up-calls, while
    // the returned hCall indexes the adapter's call records.
    int hCall = AllocNewCall(5);
    TRtcCallParam param = PlacedParam(callid);
    EXPECT_EQ(OnMakeCallMsg(hCall, &param, sizeof(param)), 0);
    // Reading the queue also empties it, so a test sees only frames sent after the setup. The
    // setup has used sequence number 1, hence the 2 expected on the next request. EXPECT is used
    // because the fatal ASSERT forms cannot appear in a function that returns a value.
    EXPECT_EQ(Sent(tp).size(), 1u);
    return hCall;
  }

  // This overload builds a message that has a header but no record, such as a keepalive or a bye
  // that gives no reason.
  static std::string PeerFrame(const TMsgHeader& header) {
    std::string text;
    RtcBuildEmptyBody(header, text);
    return text;
  }
  // The record's type selects the matching codec overload at compile time, so a frame's body
  // always agrees with the struct the test filled in.
  template <class Record>
  static std::string PeerFrame(const Record& record, const TMsgHeader& header) {
    std::string text;
    RtcBuildBody(record, header, text);
    return text;
  }
};

// Checks the placed call from three sides: the frame on the wire, the call's own record, and the
// lookup by call id, own number and peer number.
TEST_F(CallOpsTest, PlacedCallSendsSetupAndRefusesASecondOne) {
  const int tp = Transport(kServer);
  const int hCall = AllocNewCall(5);
  TRtcCallParam param = PlacedParam();
  ASSERT_EQ(OnMakeCallMsg(hCall, &param, sizeof(param)), 0);

  std::vector<std::string> sent = Sent(tp);
  ASSERT_EQ(sent.size(), 1u);
  TMsgHeader header = Header(sent[0]);
  EXPECT_EQ(header.m_strMsgId, "setup");
  EXPECT_EQ(header.m_strGuid, "call-1");
  // The user number and address are joined as user@ip:port, here "1001" with kLocal. Later
  // requests in the call, such as a bye, are expected with the bare number.
  EXPECT_EQ(header.m_strFrom, "1001@127.0.0.1:40000");
  EXPECT_EQ(header.m_strTo, "2002@127.0.0.1:7961");
  EXPECT_EQ(header.m_nTsxVer, 1);
  EXPECT_EQ(header.m_nCseq, 1);
  TRtcCallParam body{};
  ASSERT_TRUE(RtcParseBody(sent[0], body));
  EXPECT_STREQ(body.m_achCaller, "Alice");
  EXPECT_EQ(body.m_tConfDesc.m_dwConfBitrate, 2048u);

  const CRtcCall* call = RtcCallAt(hCall);
  EXPECT_EQ(call->m_emCallState, emRtcCallCalling);
  EXPECT_EQ(call->m_bCaller, 1);
  EXPECT_EQ(call->m_hTransId, tp);
  EXPECT_STREQ(call->m_achCallGuid, "call-1");
  EXPECT_STREQ(call->m_achCallerName, "Alice");
  EXPECT_EQ(FindCall("call-1", "1001", "2002"), hCall);

  // The handle is already in the calling state, so a second request on it returns -1. The empty
  // queue shows that no second setup reached the peer.
  EXPECT_EQ(OnMakeCallMsg(hCall, &param, sizeof(param)), -1);
  EXPECT_TRUE(Sent(tp).empty());
}

// A parameter one byte short must be refused before the call changes state. The transport exists
// here, so the refusal cannot be put down to a missing destination.
TEST_F(CallOpsTest, ShortParameterIsRefused) {
  Transport(kServer);
  const int hCall = AllocNewCall(5);
  TRtcCallParam param = PlacedParam();
  EXPECT_EQ(OnMakeCallMsg(hCall, &param, sizeof(param) - 1), -1);
  EXPECT_EQ(RtcCallAt(hCall)->m_emCallState, emRtcCallIdle);
}

// Follows an incoming call from setup to connected. The adapter stores the numbers from its own
// side: the setup's "from" 1001 becomes the call's "to", and 2002, the user called here, becomes
// its "from".
TEST_F(CallOpsTest, IncomingSetupIsHandedUpAndAnswered) {
  const int tp = Transport(kServer);
  TRtcCallParam peer = PlacedParam("in-1");
  snprintf(peer.m_achCaller, sizeof(peer.m_achCaller), "Carol");
  const int hCall = Receive(PeerFrame(peer, PeerHeader("setup", "in-1", "1001@127.0.0.1:7961",
                                                       "2002@127.0.0.1:40000", 1, 1)),
                            tp);
  ASSERT_GE(hCall, 0);
  const CRtcCall* call = RtcCallAt(hCall);
  EXPECT_EQ(call->m_strFromE164, "2002");
  EXPECT_EQ(call->m_strToE164, "1001");
  EXPECT_EQ(call->m_bCaller, 0);
  EXPECT_EQ(call->m_emCallState, emRtcCallIncoming);
  EXPECT_EQ(call->m_nPeerTsxVer, 1);
  // The record placed in the setup has caller port 40000 and callee port 7961, the reverse of what
  // is expected here. The call's addresses therefore follow the frame's header and connection,
  // which agree with each other, and not that record.
  EXPECT_TRUE(RtcAddrEqual(call->m_tCallerAddr, kServer));
  EXPECT_TRUE(RtcAddrEqual(call->m_tCalleeAddr, kLocal));
  // The lookup key puts this side's number first, whichever side placed the call, so an incoming
  // call is found with 2002 before 1001.
  EXPECT_EQ(FindCall("in-1", "2002", "1001"), hCall);

  std::vector<UpCall> ups = CallUps();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].type, emRtcCallCallIncomming);
  // The application has not yet given this call a handle, so the up-call carries -1, and hCall is
  // what identifies the call.
  EXPECT_EQ(ups[0].hApp, -1);
  ASSERT_EQ(ups[0].body.size(), sizeof(TRtcCallParam));
  TRtcCallParam got = ups[0].As<TRtcCallParam>();
  EXPECT_STREQ(got.m_achCallId, "in-1");
  EXPECT_STREQ(got.m_achCallerUser, "1001");
  EXPECT_STREQ(got.m_achCalleeUser, "2002");
  EXPECT_STREQ(got.m_achCaller, "Carol");
  // The record handed up keeps the direction of the call: the caller is still 1001 at the peer's
  // address, although the call itself stores the numbers the other way round.
  EXPECT_TRUE(RtcAddrEqual(got.m_tCallerAddr, kServer));
  EXPECT_TRUE(RtcAddrEqual(got.m_tCalleeAddr, kLocal));
  EXPECT_TRUE(RtcAddrEqual(got.m_tTransAddrs.tLocalAddr, kLocal));
  EXPECT_TRUE(RtcAddrEqual(got.m_tTransAddrs.tPeerAddr, kServer));

  // The application answers with the record it was given.
  ASSERT_EQ(OnAnswerCallMsg(hCall, &got, sizeof(got)), 0);
  // The connect travels back over the transport the setup came in on. Its "from" and "to" are
  // those of the setup exchanged, since each side writes itself as the sender.
  std::vector<std::string> sent = Sent(tp);
  ASSERT_EQ(sent.size(), 1u);
  TMsgHeader header = Header(sent[0]);
  EXPECT_EQ(header.m_strMsgId, "connect");
  EXPECT_EQ(header.m_strFrom, "2002@127.0.0.1:40000");
  EXPECT_EQ(header.m_strTo, "1001@127.0.0.1:7961");
  EXPECT_EQ(header.m_nTsxVer, 1);
  EXPECT_EQ(header.m_nCseq, 1);
  EXPECT_EQ(call->m_emCallState, emRtcCallConnected);
  // Answering also raises a connect up-call on this side, so the application hears of the
  // connected state the same way whether it placed or answered the call.
  ups = CallUps();
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[1].type, emRtcCallConnect);
}

// The peer's connect has to be matched to the placed call: its "to" 1001 and "from" 2002 turn into
// the key (call-1, 1001, 2002), so Receive must return the handle from Place and not a new one.
TEST_F(CallOpsTest, ConnectReceivedConnectsThePlacedCall) {
  const int tp = Transport(kServer);
  const int hCall = Place(tp);
  TRtcCallParam answer = PlacedParam();
  ASSERT_EQ(Receive(PeerFrame(answer, PeerHeader("connect", "call-1", "2002@127.0.0.1:7961",
                                                 "1001@127.0.0.1:40000", 1, 1)),
                    tp),
            hCall);
  const CRtcCall* call = RtcCallAt(hCall);
  EXPECT_EQ(call->m_emCallState, emRtcCallConnected);
  EXPECT_EQ(call->m_nPeerTsxVer, 1);
  std::vector<UpCall> ups = CallUps();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].type, emRtcCallConnect);
  EXPECT_EQ(ups[0].hApp, 5);
  TRtcCallParam got = ups[0].As<TRtcCallParam>();
  // Caller and callee do not change places in the up-call, although the connect's header names the
  // callee 2002 as its sender.
  EXPECT_STREQ(got.m_achCalleeUser, "2002");
  EXPECT_STREQ(got.m_achCallerUser, "1001");
  EXPECT_TRUE(RtcAddrEqual(got.m_tCalleeAddr, kServer));
}

// A keepalive is handed up in both cases, but a call marked as transferred sends no answer. Each
// case uses its name as the call id, so the second call does not collide with the first, which is
// still in use.
TEST_F(CallOpsTest, KeepAliveIsAnsweredUnlessTransferred) {
  struct Case {
    const char* name;
    int transfer;
    bool answered;
  };
  const int tp = Transport(kServer);
  for (const Case& c : {Case{"plain", 0, true}, Case{"transfer", 1, false}}) {
    SCOPED_TRACE(c.name);
    const int hCall = Place(tp, c.name);
    RtcCallAt(hCall)->bTransfer = c.transfer;
    // Recorded up-calls build up over the cases, so each case compares against the count taken
    // just before its own frame.
    const size_t ups_before = CallUps().size();
    Receive(PeerFrame(PeerHeader("keepalive", c.name, "2002@127.0.0.1:7961", "1001@127.0.0.1:40000", 0, 7)), tp);
    std::vector<std::string> sent = Sent(tp);
    if (c.answered) {
      ASSERT_EQ(sent.size(), 1u);
      TMsgHeader header = Header(sent[0]);
      EXPECT_EQ(header.m_strMsgId, "keepalive_rsp");
      // The answer repeats the request's 7. The call's own counter has only reached 1 with the
      // setup, so a reply numbered from it would not match.
      EXPECT_EQ(header.m_nCseq, 7);
      EXPECT_EQ(header.m_nTsxVer, 0);
      EXPECT_EQ(header.m_strFrom, "1001");
      EXPECT_EQ(header.m_strTo, "2002");
      EXPECT_NE(sent[0].find("\"data\":null"), std::string::npos);
    } else {
      EXPECT_TRUE(sent.empty());
    }
    std::vector<UpCall> ups = CallUps();
    ASSERT_EQ(ups.size(), ups_before + 1);
    EXPECT_EQ(ups.back().type, emRtcCallKeepAlive);
    // The body of this up-call is the call id as plain characters, not a fixed-layout record, so
    // it is read with Text() and not As().
    EXPECT_EQ(ups.back().Text(), c.name);
  }
}

TEST_F(CallOpsTest, KeepAliveSentAndItsAnswerHandedUp) {
  const int tp = Transport(kServer);
  const int hCall = Place(tp);
  ASSERT_EQ(SendKeepAliveMsg(hCall), 0);
  ASSERT_EQ(SendKeepAliveRspMsg(hCall), 0);
  std::vector<std::string> sent = Sent(tp);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Header(sent[0]).m_strMsgId, "keepalive");
  // The setup took 1, so this request takes 2. The response below was sent without a received
  // request to copy a number from, and carries 0.
  EXPECT_EQ(Header(sent[0]).m_nCseq, 2);
  EXPECT_EQ(Header(sent[0]).m_strBranch, "");
  EXPECT_EQ(Header(sent[1]).m_strMsgId, "keepalive_rsp");
  EXPECT_EQ(Header(sent[1]).m_nCseq, 0);

  Receive(PeerFrame(PeerHeader("keepalive_rsp", "call-1", "2002@127.0.0.1:7961", "1001@127.0.0.1:40000", 0, 2)),
          tp);
  std::vector<UpCall> ups = CallUps();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].type, emRtcCallKeepAliveRsp);
  EXPECT_EQ(ups[0].Text(), "call-1");
  // A response must not be answered in turn, or the two sides would keep sending to each other
  // without end.
  EXPECT_TRUE(Sent(tp).empty());
}

// A received bye frees the call record, its map entry and, as no other call uses it, the
// transport. The order matters to the application, which still needs the reason and call id in the
// up-call.
TEST_F(CallOpsTest, ByeReceivedReleasesCallAndUnusedTransport) {
  const int tp = Transport(kServer);
  const int hCall = Place(tp);
  TRtcDisconnect bye{};
  bye.m_emReason = emRtcReasonBusy;
  Receive(PeerFrame(bye, PeerHeader("bye", "call-1", "2002@127.0.0.1:7961", "1001@127.0.0.1:40000")), tp);
  std::vector<UpCall> ups = CallUps();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].type, emRtcCallDisconnect);
  TRtcDisconnect got = ups[0].As<TRtcDisconnect>();
  EXPECT_EQ(got.m_emReason, emRtcReasonBusy);
  // The bye record left its call id empty, so the id handed up is filled in by the adapter.
  EXPECT_STREQ(got.m_achCallId, "call-1");
  EXPECT_EQ(RtcCallAt(hCall)->m_bUsed, 0);
  EXPECT_EQ(RtcCallUsedNum(), 0);
  EXPECT_EQ(FindCall("call-1", "1001", "2002"), -1);
  EXPECT_EQ(RtcTransportAt(tp)->m_bUsed, 0);
}

// For a transferred call the record is freed at once but the transport is kept for a set time,
// with a timer handle showing that the release is pending.
TEST_F(CallOpsTest, ByeOfATransferredCallReleasesTheTransport30sLater) {
  const int tp = Transport(kServer);
  const int hCall = Place(tp);
  RtcCallAt(hCall)->bTransfer = 1;
  const std::string bye = PeerFrame(PeerHeader("bye", "call-1", "2002@127.0.0.1:7961", "1001@127.0.0.1:40000"));
  Receive(bye, tp);
  EXPECT_EQ(RtcCallAt(hCall)->m_bUsed, 0);
  ASSERT_EQ(RtcTransportAt(tp)->m_bUsed, 1);
  EXPECT_NE(RtcTransportAt(tp)->m_hTimer, 0u);
  // Stopping 1 ms before the limit and then moving on by exactly 1 ms pins the moment of release.
  // AdvanceAndSettle gives up the adapter lock meanwhile so the worker can run the timer, which is
  // why the transport is looked up afresh afterwards.
  AdvanceAndSettle(kRtcTransferTpReleaseMs - 1);
  ASSERT_EQ(RtcTransportAt(tp)->m_bUsed, 1);
  AdvanceAndSettle(1);
  EXPECT_EQ(RtcTransportAt(tp)->m_bUsed, 0);
}

// A new call to the same destination during the wait must cancel the pending release, or the timer
// would take the transport away from under a live call.
TEST_F(CallOpsTest, NewCallWithin30sKeepsTheTransferredCallsTransport) {
  const int tp = Transport(kServer);
  const int first = Place(tp, "call-1");
  RtcCallAt(first)->bTransfer = 1;
  Receive(PeerFrame(PeerHeader("bye", "call-1", "2002@127.0.0.1:7961", "1001@127.0.0.1:40000")), tp);
  AdvanceAndSettle(10000);
  const int second = Place(tp, "call-2");  // the same destination: the same transport
  EXPECT_EQ(RtcCallAt(second)->m_hTransId, tp);
  // A zero handle means no release is pending. The next step moves a full period on from the 10000
  // ms already passed, well beyond the old deadline, to show that the timer really is gone.
  EXPECT_EQ(RtcTransportAt(tp)->m_hTimer, 0u);
  AdvanceAndSettle(kRtcTransferTpReleaseMs);
  EXPECT_EQ(RtcTransportAt(tp)->m_bUsed, 1);
  EXPECT_EQ(RtcTransportAt(tp)->m_setCall, std::set<int>{second});
}

// Two calls share one transport. The bye for the first removes only that call from the transport's
// set, and the transport stays as long as the set holds another call.
TEST_F(CallOpsTest, ByeWithoutReasonIsUnknownAndSharedTransportStays) {
  const int tp = Transport(kServer);
  const int first = Place(tp, "call-1");
  const int second = Place(tp, "call-2");
  Receive(PeerFrame(PeerHeader("bye", "call-1", "2002@127.0.0.1:7961", "1001@127.0.0.1:40000")), tp);
  std::vector<UpCall> ups = CallUps();
  ASSERT_EQ(ups.size(), 1u);
  // A bye with no body still produces a full disconnect record, with the reason set to unknown.
  EXPECT_EQ(ups[0].As<TRtcDisconnect>().m_emReason, emRtcReasonUnknown);
  EXPECT_EQ(RtcCallAt(first)->m_bUsed, 0);
  EXPECT_EQ(RtcCallAt(second)->m_bUsed, 1);
  EXPECT_EQ(RtcTransportAt(tp)->m_bUsed, 1);
  EXPECT_EQ(RtcTransportAt(tp)->m_setCall, std::set<int>{second});
}

// A drop request must name the call its handle holds: "other" against "call-1" is refused with
// nothing sent or freed. A matching request sends the bye, reports the disconnect to the
// application and then frees the record.
TEST_F(CallOpsTest, DropFromThisSideSendsByeAndReleasesTheCall) {
  const int tp = Transport(kServer);
  const int hCall = Place(tp);
  TRtcDisconnect drop{};
  snprintf(drop.m_achCallId, sizeof(drop.m_achCallId), "other");
  drop.m_emReason = emRtcReasonNormal;
  EXPECT_EQ(OnDropCallMsg(hCall, &drop, sizeof(drop)), -1);
  EXPECT_TRUE(Sent(tp).empty());
  EXPECT_EQ(RtcCallAt(hCall)->m_bUsed, 1);

  snprintf(drop.m_achCallId, sizeof(drop.m_achCallId), "call-1");
  ASSERT_EQ(OnDropCallMsg(hCall, &drop, sizeof(drop)), 0);
  std::vector<std::string> sent = Sent(tp);
  ASSERT_EQ(sent.size(), 1u);
  TMsgHeader header = Header(sent[0]);
  EXPECT_EQ(header.m_strMsgId, "bye");
  EXPECT_EQ(header.m_strFrom, "1001");
  EXPECT_EQ(header.m_strTo, "2002");
  // The bye takes the next number after the setup's 1, so it counts as a new request in the same
  // call.
  EXPECT_EQ(header.m_nCseq, 2);
  EXPECT_NE(sent[0].find("\"reason\":\"Normal\""), std::string::npos);
  std::vector<UpCall> ups = CallUps();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].type, emRtcCallDisconnect);
  EXPECT_EQ(ups[0].As<TRtcDisconnect>().m_emReason, emRtcReasonNormal);
  EXPECT_EQ(RtcCallAt(hCall)->m_bUsed, 0);
  // The transport stays; it no longer names the released call.
  EXPECT_EQ(RtcTransportAt(tp)->m_bUsed, 1);
  // Unlike after a received bye, the transport survives here even with no calls left. The released
  // handle must still leave the set, since a later call may be given the same one.
  EXPECT_TRUE(RtcTransportAt(tp)->m_setCall.empty());
}

// The call id alone does not identify a call. The key also holds both numbers, so (shared, 1001,
// 2002) and (shared, 1003, 2004) are separate entries, and clearing one call takes only its own
// entry out of the map.
TEST_F(CallOpsTest, CallsSharingACallIdStayApart) {
  const int tp = Transport(kServer);
  const int a = Place(tp, "shared");
  const int b = AllocNewCall(6);
  TRtcCallParam param = PlacedParam("shared");
  snprintf(param.m_achCallerUser, sizeof(param.m_achCallerUser), "1003");
  snprintf(param.m_achCalleeUser, sizeof(param.m_achCalleeUser), "2004");
  ASSERT_EQ(OnMakeCallMsg(b, &param, sizeof(param)), 0);
  EXPECT_EQ(FindCall("shared", "1001", "2002"), a);
  EXPECT_EQ(FindCall("shared", "1003", "2004"), b);
  EXPECT_EQ(RtcCallMapSize(), 2u);
  RtcCallAt(a)->Clear();
  EXPECT_EQ(FindCall("shared", "1001", "2002"), -1);
  EXPECT_EQ(FindCall("shared", "1003", "2004"), b);
  EXPECT_EQ(RtcCallMapSize(), 1u);
}

// To answer a message for a call it does not know, the adapter borrows a record for the reply.
// Receive therefore returns a valid handle, yet afterwards no record is in use and the transport's
// set is empty.
TEST_F(CallOpsTest, MessageOfUnknownCallIsAnsweredWithBye) {
  const int tp = Transport(kServer);
  const int hCall = Receive(
      PeerFrame(PeerHeader("keepalive", "ghost", "2002@127.0.0.1:7961", "1001@127.0.0.1:40000", 0, 3)), tp);
  ASSERT_GE(hCall, 0);
  std::vector<std::string> sent = Sent(tp);
  ASSERT_EQ(sent.size(), 1u);
  TMsgHeader header = Header(sent[0]);
  EXPECT_EQ(header.m_strMsgId, "bye");
  EXPECT_EQ(header.m_strGuid, "ghost");
  // No stored call exists to supply the numbers, so the reply exchanges the received header's
  // "from" and "to" complete with their addresses.
  EXPECT_EQ(header.m_strFrom, "1001@127.0.0.1:40000");
  EXPECT_EQ(header.m_strTo, "2002@127.0.0.1:7961");
  EXPECT_NE(sent[0].find("\"reason\":\"Abnormal_Peer\""), std::string::npos);
  EXPECT_TRUE(CallUps().empty());
  EXPECT_EQ(RtcCallUsedNum(), 0);
  EXPECT_TRUE(RtcTransportAt(tp)->m_setCall.empty());

  // A bye of an unknown call is dropped without an answer or a record.
  EXPECT_EQ(Receive(PeerFrame(PeerHeader("bye", "ghost", "2002@127.0.0.1:7961", "1001@127.0.0.1:40000")), tp), -1);
  // Answering a bye with another bye could go back and forth between two sides that have both
  // forgotten the call.
  EXPECT_TRUE(Sent(tp).empty());
  EXPECT_EQ(RtcCallUsedNum(), 0);
}

TEST_F(CallOpsTest, FullPoolDropsAReceivedSetup) {
  const int tp = Transport(kServer);
  // Every record is taken first, so the setup finds none. It is dropped before a call is bound to
  // the transport, which is why there is neither a bye nor an up-call.
  for (int i = 0; i < RtcCallMaxNum(); ++i) ASSERT_GE(AllocNewCall(i), 0);
  EXPECT_EQ(AllocNewCall(99), -1);
  EXPECT_EQ(Receive(PeerFrame(PlacedParam("late"), PeerHeader("setup", "late", "1001@127.0.0.1:7961",
                                                               "2002@127.0.0.1:40000", 1, 1)),
                    tp),
            -1);
  EXPECT_TRUE(Sent(tp).empty());
  EXPECT_TRUE(CallUps().empty());
}

// Allocation continues from a cursor instead of taking the lowest free record. With the pool of 4
// and record 1 freed after 0, 1 and 2 were given out, the next is 3, and only then does the search
// wrap past the used 0 to reach 1.
TEST_F(CallOpsTest, AllocationCursorWrapsAround) {
  ASSERT_EQ(AllocNewCall(1), 0);
  ASSERT_EQ(AllocNewCall(1), 1);
  ASSERT_EQ(AllocNewCall(1), 2);
  RtcCallAt(1)->Clear();  // not in the map; only the record is freed
  EXPECT_EQ(AllocNewCall(2), 3);
  EXPECT_EQ(AllocNewCall(2), 1);  // from the cursor to the end, then from 0
  EXPECT_EQ(RtcCallAt(1)->m_hAppCall, 2);
  EXPECT_EQ(RtcCallUsedNum(), 4);
}

// The same handle leaves the first peer with a bye and sends a new setup to the redirect address.
// Both transports are made beforehand so each of the two frames waits in its own queue.
TEST_F(CallOpsTest, RedirectWithoutNewIdCallsTheNewAddressUnderTheOldId) {
  const int tp = Transport(kServer);
  const int tp2 = Transport(kRedirect);
  const int hCall = Place(tp);
  TRtcRedirect redirect{};
  redirect.m_tRedirectAddr = kRedirect;
  Receive(PeerFrame(redirect, PeerHeader("redirect", "call-1", "2002@127.0.0.1:7961", "1001@127.0.0.1:40000")), tp);

  std::vector<std::string> old_tp = Sent(tp);
  ASSERT_EQ(old_tp.size(), 1u);
  EXPECT_EQ(Header(old_tp[0]).m_strMsgId, "bye");
  // This bye carries 0, unlike one requested by the application, which takes the next number of
  // the call.
  EXPECT_EQ(Header(old_tp[0]).m_nCseq, 0);
  EXPECT_NE(old_tp[0].find("\"reason\":\"Unknown\""), std::string::npos);
  std::vector<std::string> new_tp = Sent(tp2);
  ASSERT_EQ(new_tp.size(), 1u);
  TMsgHeader setup = Header(new_tp[0]);
  EXPECT_EQ(setup.m_strMsgId, "setup");
  EXPECT_EQ(setup.m_strGuid, "call-1");
  EXPECT_EQ(setup.m_strFrom, "1001@127.0.0.1:40000");
  // Only the address part of "to" changes to the redirect target; the called user and the whole
  // "from" stay as they were.
  EXPECT_EQ(setup.m_strTo, "2002@127.0.0.2:7962");
  EXPECT_EQ(setup.m_nTsxVer, 1);
  TRtcCallParam body{};
  ASSERT_TRUE(RtcParseBody(new_tp[0], body));
  // The redirect frame did not carry the caller's name, so the new setup must have been built from
  // what the call kept of its original parameters.
  EXPECT_STREQ(body.m_achCaller, "Alice");

  const CRtcCall* call = RtcCallAt(hCall);
  EXPECT_EQ(call->m_hTransId, tp2);
  EXPECT_EQ(call->m_emCallState, emRtcCallCalling);
  EXPECT_TRUE(RtcTransportAt(tp)->m_setCall.empty());
  EXPECT_TRUE(CallUps().empty());  // a redirect is not handed up
}

// When the redirect supplies a new id, the map entry must move with it. A size of 1 and a failed
// lookup under call-1 show that the old key was replaced and not merely joined by a second one.
TEST_F(CallOpsTest, RedirectWithNewIdRekeysTheCallMap) {
  const int tp = Transport(kServer);
  const int tp2 = Transport(kRedirect);
  const int hCall = Place(tp);
  TRtcRedirect redirect{};
  snprintf(redirect.m_achCallId, sizeof(redirect.m_achCallId), "call-2");
  redirect.m_tRedirectAddr = kRedirect;
  Receive(PeerFrame(redirect, PeerHeader("redirect", "call-1", "2002@127.0.0.1:7961", "1001@127.0.0.1:40000")), tp);

  std::vector<std::string> new_tp = Sent(tp2);
  ASSERT_EQ(new_tp.size(), 1u);
  EXPECT_EQ(Header(new_tp[0]).m_strGuid, "call-2");
  EXPECT_STREQ(RtcCallAt(hCall)->m_achCallGuid, "call-2");
  EXPECT_EQ(FindCall("call-2", "1001", "2002"), hCall);
  EXPECT_EQ(FindCall("call-1", "1001", "2002"), -1);
  EXPECT_EQ(RtcCallMapSize(), 1u);

  // The answer under the new id reaches the call.
  EXPECT_EQ(Receive(PeerFrame(PlacedParam("call-2"), PeerHeader("connect", "call-2", "2002@127.0.0.2:7962",
                                                                 "1001@127.0.0.1:40000", 1, 1)),
                    tp2),
            hCall);
  // Reaching the connected state shows that frames from the new peer are now matched under the new
  // id and on the second transport.
  EXPECT_EQ(RtcCallAt(hCall)->m_emCallState, emRtcCallConnected);
  // Dropping it later uses the new id too.
  TRtcDisconnect drop{};
  snprintf(drop.m_achCallId, sizeof(drop.m_achCallId), "call-2");
  // The drop is checked against the call's current id, so call-2 is accepted, and the map ends
  // empty with no entry left under either id.
  EXPECT_EQ(OnDropCallMsg(hCall, &drop, sizeof(drop)), 0);
  EXPECT_EQ(RtcCallMapSize(), 0u);
}

// A body that cannot be read must not change the state of an existing call. For a setup, where a
// record was taken and bound before the body was parsed, both the record and the binding have to
// be undone.
TEST_F(CallOpsTest, MalformedBodiesAreDroppedAndTheCallLives) {
  const int tp = Transport(kServer);
  // A setup whose "data" is not an object: no up-call, no record kept.
  Receive(R"({"callid":"bad","data":"oops","from":"1001@127.0.0.1:7961","msgid":"setup","to":"2002@127.0.0.1:40000","tsxver":1})"
          "\n",
          tp);
  EXPECT_EQ(last_result_, -1);
  EXPECT_TRUE(CallUps().empty());
  EXPECT_EQ(RtcCallUsedNum(), 0);
  EXPECT_TRUE(RtcTransportAt(tp)->m_setCall.empty());

  const int hCall = Place(tp);
  struct Case {
    const char* name;
    const char* frame;
  };
  const Case cases[] = {
      {"bye_data_array",
       R"({"callid":"call-1","data":[1,2],"from":"2002@127.0.0.1:7961","msgid":"bye","to":"1001@127.0.0.1:40000"})"},
      {"connect_not_json", R"({"callid":"call-1","from":"2002@127.0.0.1:7961","msgid":"connect","to":"1001@)"},
      {"redirect_data_string",
       R"({"callid":"call-1","data":"x","from":"2002@127.0.0.1:7961","msgid":"redirect","to":"1001@127.0.0.1:40000"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The header can be read even when the frame as a whole is not valid JSON: the connect case
    // breaks off inside "to", after the msgid that picks its type.
    TMsgHeader header = Header(c.frame);
    int32_t msgClass = 0, msgType = 0;
    ASSERT_TRUE(RtcFindMsgName(header.m_strMsgId, &msgClass, &msgType));
    // The dispatcher is called directly with the known handle, because the cut-off frame has no
    // complete "to" from which the call could be looked up.
    EXPECT_EQ(ProcessingCallMsg(c.frame, static_cast<uint32_t>(strlen(c.frame)), header, hCall,
                                static_cast<uint16_t>(msgType), Received()),
              -1);
    EXPECT_EQ(RtcCallAt(hCall)->m_bUsed, 1);
    // Still calling means that the broken connect did not connect the call and the broken redirect
    // did not move it.
    EXPECT_EQ(RtcCallAt(hCall)->m_emCallState, emRtcCallCalling);
    EXPECT_TRUE(Sent(tp).empty());
  }
  EXPECT_TRUE(CallUps().empty());
}

// These types occur only between the adapter and the application, or are not handled at all, so
// the dispatcher must refuse them when they are given as received messages.
TEST_F(CallOpsTest, NamesThatNeverTravelAreRefused) {
  const int tp = Transport(kServer);
  const int hCall = Place(tp);
  const char frame[] = R"({"callid":"call-1","data":null,"msgid":"answer"})";
  // The braces give the list a single element type, uint16_t, and would fail to compile if an
  // enumerator did not fit in it.
  for (uint16_t type : {uint16_t{emRtcCallCallIncomming}, uint16_t{emRtcCallAnswer}, uint16_t{emRtcCallDisconnect}, uint16_t{9}}) {
    EXPECT_EQ(ProcessingCallMsg(frame, sizeof(frame) - 1, Header(frame), hCall, type, Received()), -1);
  }
  // Each of these three calls has one bad argument: a null buffer, a zero length or a negative
  // handle. The type is a bye, which would otherwise free the call, so the record still being in
  // use shows that nothing was acted on.
  EXPECT_EQ(ProcessingCallMsg(nullptr, 10, Header(frame), hCall, emRtcCallBye, Received()), -1);
  EXPECT_EQ(ProcessingCallMsg(frame, 0, Header(frame), hCall, emRtcCallBye, Received()), -1);
  EXPECT_EQ(ProcessingCallMsg(frame, sizeof(frame) - 1, Header(frame), -1, emRtcCallBye, Received()), -1);
  EXPECT_EQ(RtcCallAt(hCall)->m_bUsed, 1);
  EXPECT_TRUE(CallUps().empty());
}

// Messages without a call reach the application through their own callback, with the connection's
// addresses placed before the record so it can tell where they came from.
TEST_F(CallOpsTest, MessagesWithoutACallCarryTheFrameAddresses) {
  TMsgHeader header = PeerHeader("redirect_ind", "redirect_ind", "", "");
  TRtcRedirectInd ind{};
  snprintf(ind.m_achCallId, sizeof(ind.m_achCallId), "moved");
  ind.m_tRedirectAddr = kRedirect;
  // A transport handle of -1 is enough here, since Receive returns before any binding for this
  // class of message. It also returns -1 on success, so the outcome is read from last_result_.
  Receive(PeerFrame(ind, header), -1);
  EXPECT_EQ(last_result_, 0);

  TRtcRedirectResult facility{};
  snprintf(facility.m_achIdentifier, sizeof(facility.m_achIdentifier), "id-7");
  facility.m_emReason = emRtcRedirectFacilityForSetup;
  Receive(PeerFrame(facility, PeerHeader("facility", "facility", "", "")), -1);

  std::vector<UpCall> ups = WithoutUps();
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[0].type, emRtcRedirectInd);
  // The body is two structs laid end to end. As() reads the leading addresses, and the record is
  // copied from the offset after them, with memcpy because bytes at that offset need not be
  // aligned for the struct.
  ASSERT_EQ(ups[0].body.size(), sizeof(tagReceivedAddrs) + sizeof(TRtcRedirectInd));
  tagReceivedAddrs addrs = ups[0].As<tagReceivedAddrs>();
  EXPECT_TRUE(RtcAddrEqual(addrs.tLocalAddr, kLocal));
  EXPECT_TRUE(RtcAddrEqual(addrs.tPeerAddr, kServer));
  TRtcRedirectInd got_ind{};
  memcpy(&got_ind, ups[0].body.data() + sizeof(tagReceivedAddrs), sizeof(got_ind));
  EXPECT_STREQ(got_ind.m_achCallId, "moved");
  EXPECT_TRUE(RtcAddrEqual(got_ind.m_tRedirectAddr, kRedirect));

  EXPECT_EQ(ups[1].type, emRtcFacility);
  ASSERT_EQ(ups[1].body.size(), sizeof(tagReceivedAddrs) + sizeof(TRtcRedirectResult));
  TRtcRedirectResult got_result{};
  memcpy(&got_result, ups[1].body.data() + sizeof(tagReceivedAddrs), sizeof(got_result));
  EXPECT_STREQ(got_result.m_achIdentifier, "id-7");
  EXPECT_EQ(got_result.m_emReason, emRtcRedirectFacilityForSetup);

  const char frame[] = R"({"callid":"x","data":"bad","msgid":"facility"})";
  // Unreadable data, a type that is not handled and a null buffer each return -1, and the count
  // staying at 2 shows that none of them was handed up.
  EXPECT_EQ(ProcessingWithoutCallMsg(frame, sizeof(frame) - 1, Header(frame), emRtcFacility, Received()), -1);
  EXPECT_EQ(ProcessingWithoutCallMsg(frame, sizeof(frame) - 1, Header(frame), 3, Received()), -1);
  EXPECT_EQ(ProcessingWithoutCallMsg(nullptr, 0, Header(frame), emRtcFacility, Received()), -1);
  EXPECT_EQ(WithoutUps().size(), 2u);
}

}  // namespace
}  // namespace calltest
