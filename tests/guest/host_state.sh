# The host around the OS network driver, sourced by the guest's /init once
# the drivers are bound: what a stop-driver open leaves of an interface, one
# holder at a time across processes (also when one is killed), and the
# refusal of a library without /dev/mem. Uses the init's pass, fail, same,
# nic, driver_of, $G, $STOP and $NVM.

# The function's interface (the first under its "net" directory).
iface_of() { ls "/sys/bus/pci/devices/0000:$1/net" 2>/dev/null | head -1; }

# An interface as the kernel shows it: name, up or down, MTU, then its
# addresses (family and address/prefix), sorted.
link_state() {
  flags=$(cat "/sys/class/net/$1/flags")
  up=down
  [ $((flags & 1)) = 1 ] && up=up
  echo "$1 $up mtu $(cat "/sys/class/net/$1/mtu")"
  ip -o addr show dev "$1" | awk '{ print $3, $4 }' | sort
}

# Waits up to 30 s for the driver to hold the function.
wait_bound() {
  tries=0
  while [ "$(driver_of "$1")" != "$2" ] && [ $tries -lt 30 ]; do
    sleep 1
    tries=$((tries + 1))
  done
}

# host_interface NAME BB:DD.F ID N: the interface renamed, its MTU changed,
# an IPv4 and an IPv6 address added and up; after a stop-driver open and
# release it is all there again (the kernel alone brings it back as a down
# "ethN" with nothing). Documentation addresses; the guest has no network.
host_interface() {
  ifname=$(iface_of "$2")
  [ -n "$ifname" ] || { fail "$1-interface" "no interface"; return; }
  want=veknic$4
  if ! { ip link set "$ifname" down && ip link set "$ifname" name "$want" &&
    ip link set "$want" mtu 1400 && ip addr add "192.0.2.$((10 + $4))/24" dev "$want" &&
    ip -6 addr add "2001:db8::$((10 + $4))/64" dev "$want" && ip link set "$want" up; }; then
    fail "$1-interface" "cannot set $ifname up"
    return
  fi
  # The kernel adds the link-local address once the link is up.
  tries=0
  while ! ip -o addr show dev "$want" | grep -q 'inet6 fe80' && [ $tries -lt 10 ]; do
    sleep 1
    tries=$((tries + 1))
  done
  link_state "$want" > "before.$4"
  out=$($G open "$2" "$3" $STOP)
  case $out in
    "open 0x00000000 "*) ;;
    *) fail "$1-interface" "$out"; return ;;
  esac
  now=$(iface_of "$2")
  [ -n "$now" ] || { fail "$1-interface" "no interface after the release"; return; }
  link_state "$now" > "after.$4"
  same "$1-interface-put-back" "after.$4" "before.$4"
}

# host_race NAME BB:DD.F ID DRIVER: two processes open the adapter with the
# driver stopped at once; one holds it, the other is refused, and the
# driver is bound again at the end.
host_race() {
  $G hold "$2" "$3" $STOP 8 > race.a 2>&1 &
  a=$!
  $G hold "$2" "$3" $STOP 8 > race.b 2>&1 &
  b=$!
  wait $a
  wait $b
  opened=$(cat race.a race.b | grep -c '^open 0x00000000$')
  refused=$(cat race.a race.b | grep -c '^open 0xC86A201A$')
  if [ "$opened" = 1 ] && [ "$refused" = 1 ] && [ "$(driver_of "$2")" = "$4" ]; then
    pass "$1-race"
  else
    fail "$1-race" "$(cat race.a race.b | tr '\n' ' ')driver '$(driver_of "$2")'"
  fi
}

# host_killed NAME BB:DD.F ID DRIVER: a holder killed with SIGKILL leaves
# nothing held: while it lives another open is refused, after its end the
# next one holds the adapter. (Its driver it leaves unbound; that is bound
# again here for what follows.)
host_killed() {
  $G hold "$2" "$3" $STOP 100 > killed.out 2>&1 &
  k=$!
  tries=0
  while ! grep -q '^open ' killed.out && [ $tries -lt 60 ]; do
    sleep 1
    tries=$((tries + 1))
  done
  held=$(head -1 killed.out)
  second=$($G open "$2" "$3" $STOP)
  kill -9 $k
  wait $k 2> /dev/null
  after=$($G open "$2" "$3" $STOP)
  [ "$(driver_of "$2")" = "$4" ] || echo "0000:$2" > "/sys/bus/pci/drivers/$4/bind"
  wait_bound "$2" "$4"
  if [ "$held" = "open 0x00000000" ] && [ "${second%% mac*}" = "open 0xC86A201A" ] &&
    [ "${after%% mac*}" = "open 0x00000000" ]; then
    pass "$1-killed-holder"
  else
    fail "$1-killed-holder" "holder '$held', while held '$second', after '$after'"
  fi
}

# host_state_cases: every bound adapter of /etc/vek_nics.CASE keeps its
# interface; the first one also races and is held by a killed process.
host_state_cases() {
  n=0
  raced=
  for nic in $(cat "/etc/vek_nics.$case_name"); do
    set -- $(echo "$nic" | tr ',' ' ')
    [ "$5" = none ] && continue
    [ "$(driver_of "$2")" = "$5" ] || { fail "$1-interface" "driver $5 not bound"; continue; }
    host_interface "$1" "$2" "$3" $n
    n=$((n + 1))
    if [ -z "$raced" ]; then
      host_race "$1" "$2" "$3" "$5"
      host_killed "$1" "$2" "$3" "$5"
      raced=1
    fi
  done
}

# host_sysfs_only: without /dev/mem an adapter its driver holds is refused
# as the unbound one is, with every flag, and its driver stays.
host_sysfs_only() {
  for nic in $(cat "/etc/vek_nics.$case_name"); do
    set -- $(echo "$nic" | tr ',' ' ')
    [ "$5" = none ] && continue
    [ "$(driver_of "$2")" = "$5" ] || { fail "$1-bound-sysfs-only" "driver $5 not bound"; continue; }
    for flags in 0 $NVM $STOP; do
      nic "$1-bound-sysfs-only-$flags" "$2" "$3" "$4" $flags 0xC86A8009
    done
    [ "$(driver_of "$2")" = "$5" ] && pass "$1-sysfs-only-driver-kept" ||
      fail "$1-sysfs-only-driver-kept" "driver $5 gone"
  done
}
