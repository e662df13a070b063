#!/usr/bin/env bash
# Writes orb's desktop entry (orb opens the meeting links: the
# x-scheme-handler quorvanorbmac) into $XDG_DATA_HOME/applications, its Exec
# naming the program given (run.sh gives build/bin/orb-launch):
#
#   tools/write_desktop_entry.sh /path/to/orb-launch
set -euo pipefail
exec_path="${1:?usage: write_desktop_entry.sh PROGRAM}"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
# Exec quotes the path; one with a character the quoting would have to
# escape is left out.
case "$exec_path" in
  *[\\\"\`\$]*)
    echo "write_desktop_entry.sh: $exec_path holds a quote, \$, \` or \\: no desktop entry" >&2
    exit 0
    ;;
esac
cat > "$apps/quorvan-orb.desktop.tmp" <<EOF
[Desktop Entry]
Type=Application
Name=QuorvanOrb
Comment=Video conferencing
Exec="$exec_path" %u
Terminal=false
Categories=Network;VideoConference;
MimeType=x-scheme-handler/quorvanorbmac;
EOF
mv "$apps/quorvan-orb.desktop.tmp" "$apps/quorvan-orb.desktop"
if command -v xdg-mime > /dev/null 2>&1; then
  xdg-mime default quorvan-orb.desktop x-scheme-handler/quorvanorbmac > /dev/null 2>&1 || true
fi
if command -v update-desktop-database > /dev/null 2>&1; then
  update-desktop-database "$apps" > /dev/null 2>&1 || true
fi
