// Call control's capability dump (the "mtconfcap" shell command): the SIP
// set or the H.323 sets, one console line per item.

#include <type_traits>

#include "conf/mtcall.h"
#include "enum.pb.h"
#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "structconf.pb.h"

namespace mtcallcapprint {

// Dumps one video list on three levels: the list header, its formats, and each format's
// resolutions. An empty list leaves just the header line. The Item number of a format is its
// position in vid_list; the decoder groups name formats by such positions. app_chan comes out as
// one decimal number: list 1 of a field shows 65536 plus the channel type, because NumberLists
// keeps the index above bit 16.
void PrintVidList(const mt::TVidCapList& list) {
  mtPrintfLn("vid_lab=%d, app_chan=%d ", static_cast<int>(list.vid_lab()), static_cast<int>(list.app_chan()));
  for (int i = 0; i < list.vid_list_size(); ++i) {
    const mt::TVidFormatCap& format = list.vid_list(i);
    // The casts make each variadic argument an int, as %d needs, whatever integer or enum type the
    // field has.
    mtPrintfLn("  TVidFormatCap Item=%d, format=%s, profile=%d, 264modes=%d", i,
               MtEnumName(mt::EmVidFormat_descriptor(), format.format()), static_cast<int>(format.profile()),
               static_cast<int>(format.h264_modes()));
    for (int j = 0; j < format.item_size(); ++j) {
      const mt::TVidDes& des = format.item(j);
      mtPrintfLn("        TVidDes Item=%d,res=%s, mpi=%d, max_bitrate=%d ", j,
                 MtEnumName(mt::EmMtResolution_descriptor(), des.res()), static_cast<int>(des.mpi()),
                 static_cast<int>(des.max_bitrate()));
    }
  }
}

void PrintAudList(const mt::TAudCapList& list) {
  mtPrintfLn("aud_lab=%d, app_chan=%d", static_cast<int>(list.aud_lab()), static_cast<int>(list.app_chan()));
  for (int i = 0; i < list.aud_list_size(); ++i) {
    const mt::TAudDes& des = list.aud_list(i);
    mtPrintfLn("    TAudDes Item=%d, format=%s, chnl_num=%s, samp_freq=%s, packtime=%d", i,
               MtEnumName(mt::EmAudFormat_descriptor(), des.format()),
               MtEnumName(mt::EmAacChnlNum_descriptor(), des.chnl_num()),
               MtEnumName(mt::EmAacSampFreq_descriptor(), des.samp_freq()), static_cast<int>(des.pack_time()));
  }
}

// A title, then the first list of the field when it has one.
template <class List>
void PrintFirst(const char* title, const google::protobuf::RepeatedPtrField<List>& lists) {
  // The title goes out before the emptiness test, so a missing capability shows as a title with
  // nothing under it. Get(0) below needs at least one element.
  mtPrintfLn("%s", title);
  if (lists.empty()) return;
  // The choice is made at compile time because PrintVidList would not accept an audio list. Each
  // instantiation compiles just its own branch, and every type other than TVidCapList is taken as
  // audio.
  if constexpr (std::is_same_v<List, mt::TVidCapList>) {
    PrintVidList(lists.Get(0));
  } else {
    PrintAudList(lists.Get(0));
  }
}

// Every assistant video send list, titled by its label (no title for other
// labels).
void PrintAssSend(const mt::TMtSendCap& send, const char* pcTitle, const char* videoTitle) {
  for (const mt::TVidCapList& list : send.ass_vid_send_cap()) {
    // The title is what tells the two content lists apart: SetCapAppChan gives both of them index
    // 0, so their app_chan values are equal.
    if (list.vid_lab() == mt::emPcStreamVidLab) {
      mtPrintfLn("%s", pcTitle);
    } else if (list.vid_lab() == mt::emVideoStreamVidLab) {
      mtPrintfLn("%s", videoTitle);
    }
    PrintVidList(list);
  }
}

void PrintSipCap(const mt::TRpMtCap& caps) {
  mtPrintfLn("\n SipCap: ");
  // mt_cap(0) may not be read from an empty set, so the dump ends after the heading.
  // BuildCurCallCap adds one SIP entry to a cleared set, which is why the first entry is enough
  // here.
  if (caps.mt_cap_size() == 0) return;
  const mt::TMtCap& cap = caps.mt_cap(0);
  const mt::TMtSendCap& send = cap.send_cap();
  const mt::TMtRecvCap& recv = cap.recv_cap();
  PrintFirst(" Send Audio Cap: ", send.main_aud_send_cap());
  // All main video lists are shown here, with their index in the title, while PrintH323Cap shows
  // just the first one of each entry.
  for (int i = 0; i < send.main_vid_send_cap_size(); ++i) {
    mtPrintfLn(" Send Video Cap %d: ", i);
    PrintVidList(send.main_vid_send_cap(i));
  }
  PrintAssSend(send, " Send Sip Pc Ass Cap: ", " Send Sip Video Ass Cap: ");
  PrintFirst(" Recv Audio Cap: ", recv.main_aud_recv_cap());
  for (int i = 0; i < recv.main_vid_recv_cap_size(); ++i) {
    mtPrintfLn(" Recv Video Cap %d: ", i);
    PrintVidList(recv.main_vid_recv_cap(i));
  }
  PrintFirst(" Recv Ass Cap: ", recv.ass_vid_recv_cap());
}

// A group holds indexes, not descriptions. "VidItem0: TVidFormatCap2" means that the first video
// entry of the group points at format 2, the line with Item=2 in the first main receive video list
// above.
void PrintDecGroup(int index, const mt::TDecSimuCap& group) {
  mtPrintfLn("Dec group index: %d: ", index);
  mtPrintfLn("  Dec Aud list : ");
  for (int j = 0; j < group.aud_list_size(); ++j) {
    mtPrintfLn("    AudItem%d: AudDes%d", j, static_cast<int>(group.aud_list(j)));
  }
  mtPrintfLn("  Dec Vid list : ");
  for (int j = 0; j < group.main_vid_list_size(); ++j) {
    mtPrintfLn("    VidItem%d: TVidFormatCap%d", j, static_cast<int>(group.main_vid_list(j)));
  }
  mtPrintfLn("  Dec AssVid list : ");
  for (int j = 0; j < group.ass_vid_list_size(); ++j) {
    mtPrintfLn("    AssVidItem%d: TVidFormatCap%d", j, static_cast<int>(group.ass_vid_list(j)));
  }
}

void PrintH323Cap(uint32_t protocol, const mt::TRpMtCap& caps) {
  // PrintCallCap sends everything but SIP here. A protocol other than em323 gets its number
  // printed first, and the H.323 sets follow all the same.
  if (protocol != mt::em323) mtPrintfLn("emConfProtocol=%d", static_cast<int>(protocol));
  mtPrintfLn("\n H323Cap: ");
  // The titles repeat for each entry, so the vendor line is what marks where the next entry
  // starts.
  for (const mt::TMtCap& cap : caps.mt_cap()) {
    const mt::TMtSendCap& send = cap.send_cap();
    const mt::TMtRecvCap& recv = cap.recv_cap();
    mtPrintfLn(" mtCap Vendor =%d ", static_cast<int>(cap.vendor()));
    PrintFirst(" Send Audio Cap: ", send.main_aud_send_cap());
    PrintFirst(" Send Video Cap: ", send.main_vid_send_cap());
    PrintAssSend(send, " Send H323 Pc Ass Cap: ", " Send H323 Video Ass Cap: ");
    PrintFirst(" Recv Audio Cap: ", recv.main_aud_recv_cap());
    PrintFirst(" Recv Video Cap: ", recv.main_vid_recv_cap());
    PrintFirst(" Recv Ass Cap: ", recv.ass_vid_recv_cap());
    const mt::TDecCap& dec = recv.h323_dec_cap();
    for (int i = 0; i < dec.dec_simu_cap_size(); ++i) PrintDecGroup(i, dec.dec_simu_cap(i));
  }
}

}  // namespace mtcallcapprint

// The current sets are shown, not the stored ones: a change to m_tH323CapList appears here after
// BuildCurCallCap has copied it. The first line tells whether a capability file is in force, in
// which case SetCallCap_Cmd ignores the desktop side.
void CMtCall::PrintCallCap(uint32_t protocol) {
  mtPrintfLn("m_bUsedTmpMtCapxml=%d", static_cast<int>(m_bUsedTmpMtCapxml));
  if (protocol == mt::emsip) {
    mtcallcapprint::PrintSipCap(m_tCurSipCap);
  } else {
    mtcallcapprint::PrintH323Cap(protocol, m_tCurH323Cap);
  }
}
