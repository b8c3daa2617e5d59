#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/run-demo.sh against the real psusim and a stand-in panel that notes how it was started:
# an option psusim answers or refuses ends the script with psusim's status and starts no panel;
# otherwise the panel starts with COM1 leading to psusim's terminal, and the session's folder and
# psusim are gone afterwards.
# usage: check-run-demo.sh SOURCE_DIR PSUSIM
set -u
source_dir=$1
psusim=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/build/sim" "$scratch/build/app"
ln -s "$psusim" "$scratch/build/sim/psusim"
cat > "$scratch/build/app/psupanel" <<'PANEL'
#!/bin/sh
{ echo "$XDG_CONFIG_HOME"; readlink "$XDG_CONFIG_HOME/psupanel/ports/COM1"; } > "$PANEL_NOTE"
PANEL
chmod +x "$scratch/build/app/psupanel"
failures=0

fail() {
    echo "FAIL $name: $*"
    failures=$((failures + 1))
}

# name, the status wanted, text wanted in stdout and stderr together, psusim's arguments
run() {
    name=$1 want_status=$2 want_text=$3
    shift 3
    rm -f "$scratch/note"
    PSU_BUILD_DIR="$scratch/build" PANEL_NOTE="$scratch/note" \
        sh "$source_dir/scripts/run-demo.sh" "$@" > "$scratch/out" 2>&1 < /dev/null
    status=$?
    [ "$status" -eq "$want_status" ] || fail "exit status $status, not $want_status"
    grep -q -e "$want_text" "$scratch/out" || fail "no \"$want_text\" in: $(cat "$scratch/out")"
}

for answered in "--help:0:usage: psusim" "--version:0:^psusim [0-9]" "--bogus:2:unknown option --bogus"; do
    option=${answered%%:*}
    rest=${answered#*:}
    run "$option" "${rest%%:*}" "${rest#*:}" "$option"
    grep -q "psusim is on" "$scratch/out" && fail "announced a link: $(cat "$scratch/out")"
    [ -e "$scratch/note" ] && fail "started the panel"
done

run "link" 0 "^psusim is on /dev/pts/[0-9]*; choose COM1 in the panel\.$"
if [ -e "$scratch/note" ]; then
    session=$(sed -n 1p "$scratch/note")
    device=$(sed -n 2p "$scratch/note")
    case "$device" in
    /dev/pts/*) ;;
    *) fail "the panel's COM1 leads to \"$device\"" ;;
    esac
    grep -q "psusim is on $device;" "$scratch/out" || fail "announced another device than $device"
    [ -e "$session" ] && fail "left the session's folder $session"
    # psusim goes with the session: its terminal with it.
    tries=0
    while [ -e "$device" ] && [ "$tries" -lt 300 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    [ -e "$device" ] && fail "psusim's terminal $device is still there"
else
    fail "did not start the panel"
fi

[ "$failures" -eq 0 ] || exit 1
echo "run-demo.sh: all cases pass"
