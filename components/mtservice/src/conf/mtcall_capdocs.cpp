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

// Desktop soft clients: Opus, G.722.1, G.722, G.711 and AAC-LC; H.264 up to
// 1080p, content up to 1080p at 5 frames; two main streams over SIP.
const char* const g_szMtCapDesktopXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<caproot>
  <model name="desktop" max_bit="8192"/>
  <aud_item>
    <item id="0" name="opus" pack_time="20" opus_min_bit="16" opus_max_bit="64"/>
    <item id="1" name="g7221" pack_time="20"/>
    <item id="2" name="g722" pack_time="20"/>
    <item id="3" name="g711a" pack_time="20"/>
    <item id="4" name="g711u" pack_time="20"/>
    <item id="5" name="mpegaaclc" pack_time="20" samp_freq="5" chnl_num="2"/>
  </aud_item>
  <vid_item>
    <item id="0" name="h264" profile="hp">
      <res_item res="emMtHD1080p1920x1080" mpi="30"/>
      <res_item res="emMtHD720p1280x720" mpi="30"/>
      <res_item res="emMt4CIF" mpi="30"/>
      <res_item res="emMtCIF" mpi="30"/>
    </item>
    <item id="1" name="h264" profile="bp">
      <res_item res="emMtHD1080p1920x1080" mpi="30"/>
      <res_item res="emMtHD720p1280x720" mpi="30"/>
      <res_item res="emMt4CIF" mpi="30"/>
      <res_item res="emMtCIF" mpi="30"/>
    </item>
    <item id="2" name="h264" profile="hp">
      <res_item res="emMtHD1080p1920x1080" mpi="5"/>
      <res_item res="emMtVGA1024x768" mpi="5"/>
    </item>
    <item id="3" name="h264" profile="bp">
      <res_item res="emMtHD1080p1920x1080" mpi="5"/>
      <res_item res="emMtVGA1024x768" mpi="5"/>
    </item>
  </vid_item>
  <h323cap>
    <cap_by_vendor1 vendor="quor">
      <enc_cap>
        <aud_cap><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4><item5>4</item5><item6>5</item6></aud_cap>
        <vid_cap><item1>0</item1><item2>1</item2></vid_cap>
        <ass_vid_cap>
          <pc_ass><item1>2</item1><item2>3</item2></pc_ass>
          <video_ass><item1>2</item1><item2>3</item2></video_ass>
        </ass_vid_cap>
      </enc_cap>
      <dec_cap>
        <group1>
          <simu>
            <aud_cap><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4><item5>4</item5><item6>5</item6></aud_cap>
            <vid_cap><item1>0</item1><item2>1</item2></vid_cap>
            <ass_vid_cap><item1>2</item1><item2>3</item2></ass_vid_cap>
          </simu>
        </group1>
      </dec_cap>
    </cap_by_vendor1>
    <cap_by_vendor2 vendor="polycom">
      <enc_cap>
        <aud_cap><item1>2</item1><item2>3</item2><item3>4</item3></aud_cap>
        <vid_cap><item1>1</item1></vid_cap>
        <ass_vid_cap>
          <pc_ass><item1>3</item1></pc_ass>
        </ass_vid_cap>
      </enc_cap>
      <dec_cap>
        <group1>
          <simu>
            <aud_cap><item1>2</item1><item2>3</item2><item3>4</item3></aud_cap>
            <vid_cap><item1>1</item1></vid_cap>
            <ass_vid_cap><item1>3</item1></ass_vid_cap>
          </simu>
        </group1>
      </dec_cap>
    </cap_by_vendor2>
  </h323cap>
  <sipcap>
    <no_multi_cap>
      <enc_cap>
        <aud_cap><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4><item5>4</item5></aud_cap>
        <vid_cap><item1>0</item1><item2>1</item2></vid_cap>
        <ass_vid_cap>
          <pc_ass><item1>2</item1><item2>3</item2></pc_ass>
          <video_ass><item1>2</item1><item2>3</item2></video_ass>
        </ass_vid_cap>
      </enc_cap>
      <dec_cap>
        <aud_cap><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4><item5>4</item5></aud_cap>
        <vid_cap><item1>0</item1><item2>1</item2></vid_cap>
        <ass_vid_cap><item1>2</item1><item2>3</item2></ass_vid_cap>
      </dec_cap>
    </no_multi_cap>
    <multi_cap>
      <enc_cap>
        <aud_list>
          <group1><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4><item5>4</item5></group1>
        </aud_list>
        <vid_list>
          <group1><item1>0</item1><item2>1</item2></group1>
          <group2><item1>0</item1><item2>1</item2></group2>
        </vid_list>
        <ass_vid_list>
          <pc_ass><item1>2</item1><item2>3</item2></pc_ass>
          <video_ass><item1>2</item1><item2>3</item2></video_ass>
        </ass_vid_list>
      </enc_cap>
      <dec_cap>
        <aud_list>
          <group1><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4><item5>4</item5></group1>
        </aud_list>
        <vid_list>
          <group1><item1>0</item1><item2>1</item2></group1>
          <group2><item1>0</item1><item2>1</item2></group2>
        </vid_list>
        <ass_vid_list>
          <group1><item1>2</item1><item2>3</item2></group1>
        </ass_vid_list>
      </dec_cap>
    </multi_cap>
  </sipcap>
</caproot>
)";

// Room system: as the desktop clients, with content up to 1080p and one
// vendor set.
const char* const g_szMtCapRoomXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<caproot>
  <model name="room" max_bit="8192"/>
  <aud_item>
    <item id="0" name="opus" pack_time="20" opus_min_bit="16" opus_max_bit="64"/>
    <item id="1" name="g7221" pack_time="20"/>
    <item id="2" name="g722" pack_time="20"/>
    <item id="3" name="g711a" pack_time="20"/>
    <item id="4" name="g711u" pack_time="20"/>
  </aud_item>
  <vid_item>
    <item id="0" name="h264" profile="hp">
      <res_item res="emMtHD1080p1920x1080" mpi="30"/>
      <res_item res="emMtHD720p1280x720" mpi="30"/>
      <res_item res="emMt4CIF" mpi="30"/>
    </item>
    <item id="1" name="h264" profile="bp">
      <res_item res="emMtHD1080p1920x1080" mpi="30"/>
      <res_item res="emMtHD720p1280x720" mpi="30"/>
      <res_item res="emMt4CIF" mpi="30"/>
    </item>
    <item id="2" name="h264" profile="hp">
      <res_item res="emMtHD1080p1920x1080" mpi="15"/>
    </item>
    <item id="3" name="h264" profile="bp">
      <res_item res="emMtHD1080p1920x1080" mpi="15"/>
    </item>
  </vid_item>
  <h323cap>
    <cap_by_vendor1 vendor="quor">
      <enc_cap>
        <aud_cap><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4><item5>4</item5></aud_cap>
        <vid_cap><item1>0</item1><item2>1</item2></vid_cap>
        <ass_vid_cap>
          <pc_ass><item1>2</item1><item2>3</item2></pc_ass>
          <video_ass><item1>2</item1><item2>3</item2></video_ass>
        </ass_vid_cap>
      </enc_cap>
      <dec_cap>
        <group1>
          <simu>
            <aud_cap><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4><item5>4</item5></aud_cap>
            <vid_cap><item1>0</item1><item2>1</item2></vid_cap>
            <ass_vid_cap><item1>2</item1><item2>3</item2></ass_vid_cap>
          </simu>
        </group1>
      </dec_cap>
    </cap_by_vendor1>
  </h323cap>
  <sipcap>
    <no_multi_cap>
      <enc_cap>
        <aud_cap><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4><item5>4</item5></aud_cap>
        <vid_cap><item1>0</item1><item2>1</item2></vid_cap>
        <ass_vid_cap>
          <pc_ass><item1>2</item1><item2>3</item2></pc_ass>
          <video_ass><item1>2</item1><item2>3</item2></video_ass>
        </ass_vid_cap>
      </enc_cap>
      <dec_cap>
        <aud_cap><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4><item5>4</item5></aud_cap>
        <vid_cap><item1>0</item1><item2>1</item2></vid_cap>
        <ass_vid_cap><item1>2</item1><item2>3</item2></ass_vid_cap>
      </dec_cap>
    </no_multi_cap>
    <multi_cap>
      <enc_cap>
        <aud_list>
          <group1><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4><item5>4</item5></group1>
        </aud_list>
        <vid_list>
          <group1><item1>0</item1><item2>1</item2></group1>
          <group2><item1>0</item1><item2>1</item2></group2>
        </vid_list>
        <ass_vid_list>
          <pc_ass><item1>2</item1><item2>3</item2></pc_ass>
          <video_ass><item1>2</item1><item2>3</item2></video_ass>
        </ass_vid_list>
      </enc_cap>
      <dec_cap>
        <aud_list>
          <group1><item1>0</item1><item2>1</item2><item3>2</item3><item4>3</item4><item5>4</item5></group1>
        </aud_list>
        <vid_list>
          <group1><item1>0</item1><item2>1</item2></group1>
          <group2><item1>0</item1><item2>1</item2></group2>
        </vid_list>
        <ass_vid_list>
          <group1><item1>2</item1><item2>3</item2></group1>
        </ass_vid_list>
      </dec_cap>
    </multi_cap>
  </sipcap>
</caproot>
)";

const char* MtBuiltInCapXml(uint32_t model) {
  switch (model) {
    case 2: case 3: case 7: case 8: case 17: case 18: case 19: case 20:
    case 52: case 53: case 54: case 55:
      return g_szMtCapPhoneXml;
    case 1: case 51:
      return g_szMtCapDesktopXml;
    case 16:
      return g_szMtCapRoomXml;
    default:
      return nullptr;
  }
}
