#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those
# that are missing. Runs apt-get update at most once per call.
#   tools/install-deps.sh        what the build and the tests need
#   tools/install-deps.sh fuzz   that, and the fuzz build's compiler and
#                                libFuzzer runtime (tools/fuzz.sh)
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache mold pkg-config python3
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # test peers (the Python fakes run on Debian's python3)
  microsocks python3-aiohttp python3-websockets
  # the media library's RTP wire checks (a real RTP dissector), the encoder
  # bindings its codec header checks read real streams with, and GStreamer's
  # RTP session, payloaders, depayloaders and jitter buffer (programs and
  # libraries) with the H.264/H.265 encoders of its payload and jitter-buffer
  # round trips
  tshark python3-av
  gstreamer1.0-tools gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev x264 x265
  # ffprobe, which reads the encoders' parameter sets for the SPS checks, and
  # ffmpeg's test pictures that the binding's pair test encodes
  ffmpeg
  # the WebSocket client library: the mirror server of its tests
  libwebsockets-test-server
  # schema
  protobuf-compiler libprotobuf-dev
  # framework utilities
  libssl-dev openssl libtinyxml-dev liblog4cplus-dev
  # data conference: the compression of whiteboard entities
  zlib1g-dev
  # the readings the pinyin table is generated from
  unicode-data
  # bus, data store and service manager
  libxmlrpcpp-dev
  # configuration service
  libsqlite3-dev sqlite3 libjsoncpp-dev
  # desktop object store: the expressions of its searches
  libre2-dev
  # NMS adapter: the compact, ordered RTC statistics report
  rapidjson-dev
  # media bridge: the WebRTC library, PulseAudio, and the independent media
  # peer and private sound server of its tests
  libtgowt-dev libpulse-dev pulseaudio python3-aiortc
  # media bridge: pictures (still image, snapshots), the wake note over the
  # system bus, packet captures, the screen picture without the sharing
  # panel (X Composite), and the X server, windows, capture readers and
  # private system bus of its tests
  libjpeg62-turbo-dev libpng-dev libglib2.0-dev libpcap-dev libxcomposite-dev
  xvfb python3-xlib tcpdump python3-dpkt dbus-daemon libglib2.0-bin
  # RTC signalling adapter: WebSocket library, and the HTTP proxy of its tests
  libwebsockets-dev tinyproxy
  # web-API client (HTTP and HTTPS over OpenSSL)
  libcurl4-openssl-dev
  # XMPP client: stream parser, tar stream, and the XMPP server and scripted
  # peer of its tests
  libexpat1-dev libarchive-dev prosody prosody-modules python3-slixmpp
  # XMPP client: the file transfer's ICE transport (pseudo-TCP) and HTTP parser
  libnice-dev libhttp-parser-dev
  python3-zfec libisal-dev libsrtp2-dev
  # security library: the strong-authentication documents
  libtinyxml2-dev
  # desktop models: dates and text segments (ICU), the saved passwords in the
  # Secret Service, and the keyring daemon of their tests
  libicu-dev libsecret-1-dev gnome-keyring
  # desktop window: Qt 6 Widgets, D-Bus, Test and PDF (the whiteboard's
  # document pages), the X platform plugin, the
  # CJK font of the screenshots, and the session bus, accessibility bus,
  # AT-SPI client, X input tool and keyring look-up of the black-box road;
  # Qt's own Chinese texts (its dialogs and menus); the window manager of the
  # roads where focus and stacking matter; the screenshot's window left out
  # of the picture (X SHAPE and DAMAGE)
  qt6-base-dev qt6-translations-l10n openbox qt6-pdf-dev qt6-qpa-plugins libqt6test6 xauth fonts-wqy-microhei
  dbus-x11 at-spi2-core python3-pyatspi xdotool libsecret-tools libx11-dev libxext-dev libxdamage-dev
)
if [ "${1:-}" = fuzz ]; then
  PACKAGES+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
