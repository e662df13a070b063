// The built-in call capability documents, one per kind of terminal.

#include "conf/mtcapfile.h"

// Mobile soft clients: G.722.1, G.711 and Opus; H.264 up to 4CIF, content
// at 1024x768; 768 kbit/s at most.
const char* const g_szMtCapPhoneXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<caproot>
  <model name="phone" max_bit="768"/>
  <aud_item>
    <item id="0" name="opus" pack_time="30" opus_min_bit="8" opus_max_bit="16"/>
    <item id="1" name="g7221" pack_time="30"/>
    <item id="2" name="g711a" pack_time="30"/>
    <item id="3" name="g711u" pack_time="30"/>
  </aud_item>
  <vid_item>
    <item id="0" name="h264" profile="hp">
      <res_item res="emMt4CIF" mpi="30"/>
      <res_item res="emMtCIF" mpi="30"/>
    </item>
    <item id="1" name="h264" profile="bp">
      <res_item res="emMt4CIF" mpi="30"/>
      <res_item res="emMtCIF" mpi="30"/>
    </item>
    <item id="2" name="h264" profile="hp">
      <res_item res="emMtVGA1024x768" mpi="5"/>
    </item>
    <item id="3" name="h264" profile="bp">
      <res_item res="emMtVGA1024x768" mpi="5"/>
    </item>
  </vid_item>
  <h323cap>
    <cap_by_vendor1 vendor="quor">
      <enc_cap>
        <aud_cap><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4></aud_cap>
        <vid_cap><item1>1</item1></vid_cap>
      </enc_cap>
      <dec_cap>
        <group1>
          <simu>
            <aud_cap><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4></aud_cap>
            <vid_cap><item1>0</item1><item2>1</item2></vid_cap>
            <ass_vid_cap><item1>2</item1><item2>3</item2></ass_vid_cap>
          </simu>
        </group1>
      </dec_cap>
    </cap_by_vendor1>
  </h323cap>
</caproot>
)";

// Windows soft clients: thirteen audio items from Opus to MP3; H.261,
// H.263, MPEG-4 and H.264 up to 4CIF, content in H.264 and H.263+ up to
// 1280x1024; 8 Mbit/s at most.
const char* const g_szMtCapDesktopXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<caproot>
  <model name="orbwindows" max_bit="8192"/>
  <aud_item>
    <item id="0" name="opus" pack_time="30" opus_min_bit="8" opus_max_bit="52"/>
    <item id="1" name="g7221" pack_time="30"/>
    <item id="2" name="g719" pack_time="30"/>
    <item id="3" name="g722" pack_time="30"/>
    <item id="4" name="g711a" pack_time="30"/>
    <item id="5" name="g711u" pack_time="30"/>
    <item id="6" name="g728" pack_time="30"/>
    <item id="7" name="g729" pack_time="30"/>
    <item id="8" name="aaclc" pack_time="30" samp_freq="5" chnl_num="1"/>
    <item id="9" name="aaclc" pack_time="30" samp_freq="5" chnl_num="2"/>
    <item id="10" name="aacld" pack_time="30" samp_freq="5" chnl_num="1"/>
    <item id="11" name="aacld" pack_time="30" samp_freq="5" chnl_num="2"/>
    <item id="12" name="mp3" pack_time="30"/>
  </aud_item>
  <vid_item>
    <!-- main video, sent -->
    <item id="0" name="h261">
      <res_item res="emMtCIF" mpi="25"/>
      <res_item res="emMtQCIF" mpi="25"/>
    </item>
    <item id="1" name="h263">
      <res_item res="emMtCIF" mpi="25"/>
    </item>
    <item id="2" name="mpeg4">
      <res_item res="emMt4CIF" mpi="25"/>
      <res_item res="emMt2CIF" mpi="25"/>
      <res_item res="emMtCIF" mpi="25"/>
    </item>
    <item id="3" name="h264" profile="hp">
      <res_item res="emMt4CIF" mpi="25"/>
      <res_item res="emMt4CIF" mpi="15"/>
      <res_item res="emMtCIF" mpi="25"/>
      <res_item res="emMtCIF" mpi="15"/>
    </item>
    <item id="4" name="h264" profile="bp">
      <res_item res="emMt4CIF" mpi="25"/>
      <res_item res="emMt4CIF" mpi="15"/>
      <res_item res="emMtCIF" mpi="25"/>
      <res_item res="emMtCIF" mpi="15"/>
    </item>
    <!-- content, sent -->
    <item id="5" name="h264" profile="hp">
      <res_item res="emMtVGA1280x1024" mpi="10"/>
      <res_item res="emMtVGA1024x768" mpi="10"/>
      <res_item res="emMtVGA800x600" mpi="10"/>
      <res_item res="emMtVGA640x480" mpi="10"/>
    </item>
    <item id="6" name="h264" profile="bp">
      <res_item res="emMtVGA1280x1024" mpi="10"/>
      <res_item res="emMtVGA1024x768" mpi="10"/>
      <res_item res="emMtVGA800x600" mpi="10"/>
      <res_item res="emMtVGA640x480" mpi="10"/>
    </item>
    <item id="7" name="h263plus">
      <res_item res="emMtVGA1024x768" mpi="10"/>
      <res_item res="emMtVGA800x600" mpi="10"/>
      <res_item res="emMtVGA640x480" mpi="10"/>
    </item>
    <!-- main video, received -->
    <item id="8" name="h264" profile="hp">
      <res_item res="emMtVW4CIF" mpi="25"/>
    </item>
    <item id="9" name="h264" profile="bp">
      <res_item res="emMtVW4CIF" mpi="25"/>
    </item>
    <item id="10" name="h263">
      <res_item res="emMtCIF" mpi="25"/>
    </item>
    <item id="11" name="mpeg4">
      <res_item res="emMt4CIF" mpi="25"/>
      <res_item res="emMt2CIF" mpi="25"/>
      <res_item res="emMtCIF" mpi="25"/>
    </item>
    <item id="12" name="h261">
      <res_item res="emMtCIF" mpi="25"/>
      <res_item res="emMtQCIF" mpi="25"/>
    </item>
    <!-- content, received -->
    <item id="13" name="h264" profile="hp">
      <res_item res="emMtVGA1280x1024" mpi="20"/>
      <res_item res="emMt4CIF" mpi="25"/>
      <res_item res="emMtCIF" mpi="25"/>
    </item>
    <item id="14" name="h264" profile="bp">
      <res_item res="emMtVGA1280x1024" mpi="20"/>
      <res_item res="emMt4CIF" mpi="25"/>
      <res_item res="emMtCIF" mpi="25"/>
    </item>
    <item id="15" name="h263plus">
      <res_item res="emMtVGA1280x1024" mpi="20"/>
      <res_item res="emMtVGA800x600" mpi="30"/>
      <res_item res="emMtVGA640x480" mpi="30"/>
      <res_item res="emMt4CIF" mpi="25"/>
      <res_item res="emMtCIF" mpi="25"/>
    </item>
    <item id="16" name="mpeg4">
      <res_item res="emMt4CIF" mpi="25"/>
      <res_item res="emMtCIF" mpi="25"/>
    </item>
  </vid_item>
  <h323cap>
    <cap_by_vendor1 vendor="quor">
      <enc_cap>
        <aud_cap>
          <item>0</item><item>1</item><item>2</item><item>3</item><item>4</item><item>5</item><item>6</item>
          <item>7</item><item>8</item><item>9</item><item>10</item><item>11</item><item>12</item>
        </aud_cap>
        <vid_cap><item>4</item><item>3</item><item>2</item><item>1</item><item>0</item></vid_cap>
        <ass_vid_cap>
          <pc_ass><item>5</item><item>6</item><item>7</item></pc_ass>
          <video_ass></video_ass>
        </ass_vid_cap>
      </enc_cap>
      <dec_cap>
        <group1>
          <simu>
            <aud_cap>
              <item>0</item><item>1</item><item>2</item><item>3</item><item>4</item><item>5</item><item>6</item>
              <item>7</item><item>8</item><item>9</item><item>10</item><item>11</item><item>12</item>
            </aud_cap>
            <vid_cap><item>8</item><item>9</item><item>10</item><item>11</item><item>12</item></vid_cap>
            <ass_vid_cap><item>13</item><item>14</item><item>15</item><item>16</item></ass_vid_cap>
          </simu>
        </group1>
      </dec_cap>
    </cap_by_vendor1>
  </h323cap>
</caproot>
)";

// Lumalink terminals: Opus and G.722.1; H.264 up to 4CIF, content in H.264
// up to 1280x1024; 8 Mbit/s at most.
const char* const g_szMtCapRoomXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<caproot>
  <model name="Lumalink" max_bit="8192"/>
  <aud_item>
    <item id="0" name="opus" pack_time="30" opus_min_bit="8" opus_max_bit="52"/>
    <item id="1" name="g7221" pack_time="30"/>
  </aud_item>
  <vid_item>
    <!-- main video, sent -->
    <item id="0" name="h264" profile="hp">
      <res_item res="emMt4CIF" mpi="25"/>
      <res_item res="emMt4CIF" mpi="15"/>
      <res_item res="emMtCIF" mpi="25"/>
      <res_item res="emMtCIF" mpi="15"/>
    </item>
    <item id="1" name="h264" profile="bp">
      <res_item res="emMt4CIF" mpi="25"/>
      <res_item res="emMt4CIF" mpi="15"/>
      <res_item res="emMtCIF" mpi="25"/>
      <res_item res="emMtCIF" mpi="15"/>
    </item>
    <!-- content, sent -->
    <item id="2" name="h264" profile="hp">
      <res_item res="emMtVGA1280x1024" mpi="10"/>
      <res_item res="emMtVGA1024x768" mpi="10"/>
      <res_item res="emMtVGA800x600" mpi="10"/>
      <res_item res="emMtVGA640x480" mpi="10"/>
    </item>
    <item id="3" name="h264" profile="bp">
      <res_item res="emMtVGA1280x1024" mpi="10"/>
      <res_item res="emMtVGA1024x768" mpi="10"/>
      <res_item res="emMtVGA800x600" mpi="10"/>
      <res_item res="emMtVGA640x480" mpi="10"/>
    </item>
    <!-- main video, received -->
    <item id="4" name="h264" profile="hp">
      <res_item res="emMtVW4CIF" mpi="25"/>
    </item>
    <item id="5" name="h264" profile="bp">
      <res_item res="emMtVW4CIF" mpi="25"/>
    </item>
    <!-- content, received -->
    <item id="6" name="h264" profile="hp">
      <res_item res="emMtVGA1280x1024" mpi="20"/>
      <res_item res="emMt4CIF" mpi="25"/>
      <res_item res="emMtCIF" mpi="25"/>
    </item>
    <item id="7" name="h264" profile="bp">
      <res_item res="emMtVGA1280x1024" mpi="20"/>
      <res_item res="emMt4CIF" mpi="25"/>
      <res_item res="emMtCIF" mpi="25"/>
    </item>
  </vid_item>
  <h323cap>
    <cap_by_vendor1 vendor="quor">
      <enc_cap>
        <aud_cap><item>0</item><item>1</item></aud_cap>
        <vid_cap><item>0</item><item>1</item></vid_cap>
        <ass_vid_cap>
          <pc_ass><item>2</item><item>3</item></pc_ass>
          <video_ass></video_ass>
        </ass_vid_cap>
      </enc_cap>
      <dec_cap>
        <group1>
          <simu>
            <aud_cap><item>0</item><item>1</item></aud_cap>
            <vid_cap><item>4</item><item>5</item></vid_cap>
            <ass_vid_cap><item>6</item><item>7</item></ass_vid_cap>
          </simu>
        </group1>
      </dec_cap>
    </cap_by_vendor1>
  </h323cap>
</caproot>
)";

// Chooses the built-in capability document for a model number. The result points to a string
// literal, so it lives as long as the program, is shared by all callers and must not be freed.
// Nothing is parsed or checked here; the text is handed over as it stands. Several model numbers
// may share one document, so an edit to a document reaches every model listed at its case. For
// example, model 52 falls through the first group of labels and gets the document whose max_bit is
// 768, while 51 gets the one with 8192.
const char* MtBuiltInCapXml(uint32_t model) {
  // The documents share one scheme. The aud_item and vid_item sections define numbered items, and
  // h323cap refers to them by id, separately for sending (enc_cap) and receiving (dec_cap). Audio
  // and video ids are counted apart: 0 in an aud_cap list is Opus in all three documents, while 0
  // in a vid_cap list is the first video item. Whoever inserts or renumbers an item must adjust
  // the lists below it, or they will point to a different codec.
  switch (model) {
    case 2: case 3: case 7: case 8: case 17: case 18: case 19: case 20:
    case 52: case 53: case 54: case 55:
      // This document sends main video with item 1 alone, H.264 in the bp profile, but receives
      // items 0 and 1, so both profiles. Items 2 and 3, at 1024x768, appear only in the receive
      // list for content; enc_cap has no ass_vid_cap, so no content is offered for sending. Its
      // references use numbered tags (item1, item2), while the other two documents use plain item
      // tags, so a list copied from one to another needs its tags adapted.
      return g_szMtCapPhoneXml;
    case 1: case 51:
      // Sending and receiving use different video items here: 0 to 4 are main video sent and 5 to
      // 7 content sent, 8 to 12 are main video received and 13 to 16 content received. The same
      // codec therefore appears more than once; a change to H.264 reception belongs in items 8 and
      // 9, not in 3 and 4. The send list runs 4, 3, 2, 1, 0, which puts H.264 first and H.261
      // last, the reverse of the order of definition. Content sent is listed under pc_ass only;
      // video_ass is empty.
      return g_szMtCapDesktopXml;
    case 16:
      // This document has the layout of the desktop one with fewer codecs, so the same ids mean
      // other things: item 4 is main video received here but main video sent there. Each role has
      // a pair of H.264 items, first hp and then bp: 0 and 1 for main video sent, 2 and 3 for
      // content sent, 4 and 5 for main video received, 6 and 7 for content received. Lists cannot
      // be copied between the two documents without translating the ids.
      return g_szMtCapRoomXml;
    default:
      // A model without a built-in document gives a null pointer, not an empty text, so the caller
      // has to test the result before using it as a string. A new model number ends up here until
      // it is added to one of the groups above.
      return nullptr;
  }
}
