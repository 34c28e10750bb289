# The SR-IOV guest's checks, sourced by /init for vekcase=sriov: one
# PF (QEMU's igb, 8086:10c9, ga16) at 01:00.0 behind a root port, its
# kernel driver and VF driver in /lib/modules/sriov (loaded in the order
# of its "order" file; the VF driver last). Uses /init's pass, fail, same
# and $G.
PF=01:00.0
PFID=10c9
sysfs=/sys/bus/pci/devices/0000:$PF
driver_name() { d=$(readlink "/sys/bus/pci/devices/0000:$1/driver" 2>/dev/null); echo "${d##*/}"; }
# wait_bound BB:DD.F DRIVER: up to 30 s for the driver and its interface.
wait_bound() {
  tries=0
  while { [ "$(driver_name "$1")" != "$2" ] || ! ls "/sys/bus/pci/devices/0000:$1/net" >/dev/null 2>&1; } &&
    [ $tries -lt 30 ]; do
    sleep 1
    tries=$((tries + 1))
  done
}
iface_of() { ls "/sys/bus/pci/devices/0000:$1/net" 2>/dev/null | head -1; }
# The library's view of every function against lspci's, as in the other
# boots: ids, configuration bytes, resources.
pci_checks() {
  $G ids | sort > lib/ids.$1
  lspci -D -n | awk '{print $1, $3}' | sort > ref/ids.$1
  same "ids-$1" lib/ids.$1 ref/ids.$1
  $G config > lib/config.$1 2> lib/config.err || cat lib/config.err
  lspci -D -xxxx | sed -e '/^$/d' -e 's/^\([0-9a-f]\{4\}:[0-9a-f:.]*\) .*/== \1/' > ref/config.$1
  same "config-bytes-$1" lib/config.$1 ref/config.$1
  $G resources | sort > lib/resources.$1
  lspci -D -n -v 2>/dev/null | awk '/^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]:/ { name = $1 }
    /^\tMemory at [0-9a-f]+ / { print name, "mem", $3 }
    /^\tI\/O ports at [0-9a-f]+ / { print name, "io", $4 }' | sort > ref/resources.$1
  same "resources-$1" lib/resources.$1 ref/resources.$1
}

for m in $(cat /lib/modules/sriov/order); do
  [ "${m%%.*}" = igbvf ] && continue
  insmod "/lib/modules/sriov/$m" 2>/dev/null
done
wait_bound $PF igb
[ "$(driver_name $PF)" = igb ] && pass pf-bound || fail pf-bound "igb not bound"
iface=$(iface_of $PF)

# --- the physical function --------------------------------------------------
pci_checks pf
# MAC and EEPROM words 0-0x3F with their checksum against the driver's, the
# library reading them with the driver stopped (no VFs yet).
mac=$(cat "/sys/class/net/$iface/address")
ethtool -e "$iface" raw on length 128 | hexdump -v -e '8/2 "%04x " "\n"' | sed 's/ $//' > ref/eeprom
out=$($G open $PF $PFID 0x10000000)
want="open 0x00000000 mac 0x00000000 $mac release 0x00000000"
[ "$out" = "$want" ] && pass pf-mac || fail pf-mac "$out (wanted: $want)"
wait_bound $PF igb
$G eeprom $PF $PFID 0x30000000 > lib/eeprom.all
head -8 lib/eeprom.all > lib/eeprom
same pf-eeprom-words lib/eeprom ref/eeprom
sum=$(tail -1 lib/eeprom.all)
[ "$sum" = "sum baba status 0x00000000" ] && pass pf-eeprom-checksum || fail pf-eeprom-checksum "$sum"
wait_bound $PF igb
[ "$(driver_name $PF)" = igb ] && pass pf-rebound || fail pf-rebound "igb not bound again"

# --- two virtual functions --------------------------------------------------
iface=$(iface_of $PF)  # again: the driver bound anew may have named it anew
echo 2 > "$sysfs/sriov_numvfs"
vfs=""
for n in 0 1; do
  vf=$(readlink "$sysfs/virtfn$n")
  vfs="$vfs ${vf##*/0000:}"
done
[ -n "${vfs# }" ] && pass "vfs-enabled${vfs}" || fail vfs-enabled "no virtfn links"
# The PF driver serves its VFs' mailboxes only with its interface up (down,
# it keeps every VF in reset), and gives a VF at its reset the address its
# administrator assigned (with none, it refuses the reset, and the VF
# driver makes up an address of its own). Without one the library's VF has
# no address either (the PF's registers are its driver's), and its trace
# says why.
vf0=${vfs# }
vf0=${vf0%% *}
# no_address NAME TRACE: the open and the start succeed, the address read
# is refused, the trace holds TRACE.
no_address() {
  name=$1 trace=$2
  rm -f TULLSDK.LOG
  out=$(TULL_DEBUG_LOG=0x00004240 $G vf-open "$vf0" $PF $PFID)
  set -- $out
  if [ "$2 $7 $9 ${10}" = "0x00000000 0x00000000 0xC86A2020 00:00:00:00:00:00" ] &&
    grep -q "$trace" TULLSDK.LOG; then
    pass "vf-$name"
  else
    fail "vf-$name" "$out; no trace '$trace'"
  fi
}
no_address held-in-reset "The PF keeps the VF in reset: its driver is not ready"
/usr/sbin/ip link set "$iface" up
no_address no-address-assigned "The PF answered the reset with 0x40000001, not with an address"
for n in 0 1; do
  /usr/sbin/ip link set "$iface" vf $n mac "52:54:00:aa:01:0$n"
done
pci_checks vfs
# Each VF opened by its bus location: its status register against the
# part's (read from its BAR 0 at offset 8), its MAC address from the PF
# driver at its reset: the one its administrator assigned.
n=0
for vf in $vfs; do
  bar0=$(head -1 "/sys/bus/pci/devices/0000:$vf/resource" | awk '{print $1}')
  # Enabled, as the library's open enables it, so that its BAR answers.
  echo 1 > "/sys/bus/pci/devices/0000:$vf/enable"
  part=$(devmem $((bar0 + 8)) 32 | tr 'A-FX' 'a-fx')
  out=$($G vf-open "$vf" $PF $PFID)
  set -- $out
  # open, status register, start, release; then the address.
  if [ "$2" = 0x00000000 ] && [ "$4" = 0x00000000 ] && [ "0x$5" = "$part" ] &&
    [ "$7" = 0x00000000 ] && [ "${12}" = 0x00000000 ]; then
    pass "vf-$vf-open"
  else
    fail "vf-$vf-open" "$out (status register: $part)"
  fi
  [ "$9 ${10}" = "0x00000000 52:54:00:aa:01:0$n" ] && pass "vf-$vf-assigned-mac" ||
    fail "vf-$vf-assigned-mac" "$out (assigned: 52:54:00:aa:01:0$n)"
  eval "mac_$(echo "$vf" | tr ':.' '__')=${10}"
  n=$((n + 1))
done

# The PF's driver is not stopped under its VFs.
rm -f TULLSDK.LOG
out=$($G open $PF $PFID 0x10000000)
want="open 0xC86A0009 mac 0xC86A0009 00:00:00:00:00:00 release 0x00000000"
[ "$out" = "$want" ] && pass pf-stop-refused-with-vfs || fail pf-stop-refused-with-vfs "$out"
if grep -q "virtual functions in use" TULLSDK.LOG && grep -q VEK_ADAPTER_INIT_STOP_WITH_VFS TULLSDK.LOG; then
  pass pf-stop-refused-trace
else
  fail pf-stop-refused-trace "no trace of the VFs and the flag"
fi
[ "$(cat "$sysfs/sriov_numvfs")" = 2 ] && [ "$(driver_name $PF)" = igb ] && pass vfs-kept ||
  fail vfs-kept "numvfs $(cat "$sysfs/sriov_numvfs"), driver $(driver_name $PF)"

# The VF driver's addresses against the library's.
insmod /lib/modules/sriov/igbvf.ko 2>/dev/null
for vf in $vfs; do
  wait_bound "$vf" igbvf
  theirs=$(cat "/sys/bus/pci/devices/0000:$vf/net/$(iface_of "$vf")/address" 2>/dev/null)
  eval "ours=\$mac_$(echo "$vf" | tr ':.' '__')"
  [ -n "$theirs" ] && [ "$ours" = "$theirs" ] && pass "vf-$vf-mac" ||
    fail "vf-$vf-mac" "library $ours, VF driver '$theirs'"
done
