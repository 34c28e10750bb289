# The hot-plug guests' checks, sourced by /init for vekcase=gone-*: each
# NIC of /etc/vek_gone.CASE (NAME,BB:DD.F,SUBSTITUTE-ID,MONITOR-ID,MAC,MAC,
# no driver loaded) is removed with the machine's monitor in the middle of
# an EEPROM dump and then of a loop of MAC reads and link queries, and
# plugged back each time with a new MAC address. The guest asks for each
# step with a "VEKPLUG del|add MONITOR-ID [MAC]" line on the console, which
# tests/guest/run.sh carries out on the monitor. Uses /init's pass, fail
# and $G.
GONE=0xC86A2054

present() { [ -e "/sys/bus/pci/devices/0000:$1" ]; }

# wait_presence BB:DD.F yes|no [SECONDS]: up to 30 s (or the seconds
# given) for the function to come or go.
wait_presence() {
  local waited=0
  while [ $waited -lt $((2 * ${3:-30})) ]; do
    if present "$1"; then [ "$2" = yes ] && return 0; else [ "$2" = no ] && return 0; fi
    usleep 500000
    waited=$((waited + 1))
  done
  return 1
}

# gone_loop NAME BB:DD.F ID MONITOR-ID LOOP FLAGS NEW-MAC: the loop runs,
# the device is removed under it, plugged back with NEW-MAC and opened.
gone_loop() {
  local name=$1-$5 at=$2 id=$3 qid=$4 loop=$5 flags=$6 mac=$7 pid rc out want tries
  rm -f gone.out
  timeout 90 $G gone "$loop" "$at" "$id" "$flags" 60 > gone.out 2>&1 &
  pid=$!
  tries=0
  while ! grep -q '^ready ' gone.out && kill -0 $pid 2>/dev/null && [ $tries -lt 300 ]; do
    usleep 100000
    tries=$((tries + 1))
  done
  echo "VEKPLUG del $qid"
  wait $pid
  rc=$?
  out=$(tail -1 gone.out)
  # lost CALL STATUS round N wrong DIFF later S S S S reopen S release S MS
  set -- $out
  if [ "$rc" != 0 ] || [ "$1" != lost ]; then
    fail "$name-lost" "exit $rc: $(tr '\n' ' ' < gone.out)"
  else
    [ "$3" = $GONE ] && [ "$7" = - ] && pass "$name-lost" ||
      fail "$name-lost" "call $2 answered $3 in round $5, before it: ${7#-}"
    [ "$9 ${10} ${11} ${12}" = "$GONE $GONE $GONE $GONE" ] && pass "$name-later-calls" ||
      fail "$name-later-calls" "eeprom $9 mac ${10} link ${11} register ${12}"
    [ "${14}" != 0x00000000 ] && pass "$name-reopen-refused" || fail "$name-reopen-refused" "$out"
    [ "${16}" = 0x00000000 ] && [ "${17}" -lt 1000 ] && pass "$name-release" ||
      fail "$name-release" "${16} in ${17} ms"
  fi
  if ! wait_presence "$at" no; then
    fail "$name-removed" "the kernel still lists $at"
    return 1
  fi
  # A later process opens the old location: there is no device.
  out=$($G open "$at" "$id" "$flags")
  case $out in
    "open 0x00000000 "*) fail "$name-open-removed" "$out" ;;
    "open 0x"*) pass "$name-open-removed" ;;
    *) fail "$name-open-removed" "'$out'" ;;
  esac
  # The slot is free once the machine has finished the removal (the kernel
  # lets go of the function first): asked again while it is still taken.
  tries=0
  while [ $tries -lt 6 ]; do
    echo "VEKPLUG add $qid $mac"
    wait_presence "$at" yes 5 && break
    tries=$((tries + 1))
  done
  out=$($G open "$at" "$id" 0)
  want="open 0x00000000 mac 0x00000000 $mac release 0x00000000"
  [ "$out" = "$want" ] && pass "$name-plugged-back" || fail "$name-plugged-back" "$out (wanted: $want)"
}

for nic in $(cat "/etc/vek_gone.$case_name"); do
  set -- $(echo "$nic" | tr ',' ' ')
  name=$1 at=$2 id=$3 qid=$4 mac1=$5 mac2=$6
  present "$at" || { fail "$name-present" "no function at $at"; continue; }
  gone_loop "$name" "$at" "$id" "$qid" eeprom 0x20000000 "$mac1" || continue
  gone_loop "$name" "$at" "$id" "$qid" mac-link 0 "$mac2"
done
