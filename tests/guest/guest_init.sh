#!/bin/sh
# The guest's /init: mounts the kernel's file systems, runs the checks of
# the boot named by vekcase= on the kernel command line, prints one
# "VEKCHECK PASS|FAIL name" line per check and a summary line on the serial
# console, and powers off.
PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /tmp/lib /tmp/ref
cd /tmp
case_name=$(sed -n 's/.*vekcase=\([a-z0-9-]*\).*/\1/p' /proc/cmdline)
passed=0
failed=0
pass() { echo "VEKCHECK PASS $case_name $1"; passed=$((passed + 1)); }
fail() { echo "VEKCHECK FAIL $case_name $1: $2"; failed=$((failed + 1)); }
# same NAME FILE-A FILE-B: the library's view and the reference agree.
same() {
  if [ -s "$2" ] && cmp -s "$2" "$3"; then pass "$1"; else
    fail "$1" "library and reference differ"
    diff "$2" "$3" | head -20 | sed "s/^/VEKDIFF $1 /"
  fi
}
export TULL_DEBUG_LOG=0x00004200
. /bin/host_state.sh
G="/bin/vek_guest"
[ "$case_name" = "nodevmem" ] && { rm -f /dev/mem; G="/bin/vek_guest --sysfs-only"; }
if [ "$case_name" = "sriov" ]; then
  . /guest_sriov.sh
  echo "VEKCHECK SUMMARY $case_name $passed passed, $failed failed"
  poweroff -f
fi
case $case_name in
  gone-*)
    . /guest_gone.sh
    echo "VEKCHECK SUMMARY $case_name $passed passed, $failed failed"
    poweroff -f
    ;;
esac

# --- the PCI functions ------------------------------------------------------
$G scan | sort > lib/scan
lspci -D -n | awk '{print $1, $3}' | sort > ref/scan
same scan lib/scan ref/scan

$G config > lib/config 2> lib/config.err || cat lib/config.err
lspci -D -xxxx | sed -e '/^$/d' -e 's/^\([0-9a-f]\{4\}:[0-9a-f:.]*\) .*/== \1/' > ref/config
same config-bytes lib/config ref/config

if [ "$case_name" != "nodevmem" ]; then
  $G caps | sort > lib/caps
  lspci -D -v 2>/dev/null | awk '/^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]:/ { name = $1 }
    /^\tCapabilities: \[/ { s = $0; sub(/.*\[/, "", s); sub(/\].*/, "", s); print name, s }' |
    sort > ref/caps
  same capabilities lib/caps ref/caps

  $G resources | sort > lib/resources
  lspci -D -n -v 2>/dev/null | awk '/^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]:/ { name = $1; ide = $2 == "0101:" }
    !ide && /^\tMemory at [0-9a-f]+ / { print name, "mem", $3 }
    !ide && /^\tI\/O ports at [0-9a-f]+ / { print name, "io", $4 }' | sort > ref/resources
  same resources lib/resources ref/resources
fi

$G subsystems | sort > lib/subsystems
lspci -D -n -v 2>/dev/null | awk '/^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]:/ { if (name != "") print name, ss; name = $1; ss = "0000:0000" }
  /^\tSubsystem: / { ss = $2 } END { print name, ss }' | sort > ref/subsystems
same subsystem-ids lib/subsystems ref/subsystems

# --- the firmware tables ----------------------------------------------------
if $G smbios lib/dmi > lib/smbios; then
  same smbios-table lib/dmi /sys/firmware/dmi/tables/DMI
  if [ "$case_name" != "nodevmem" ]; then
    biosdecode | awk '/^SMBIOS/ { on = 1; print; next } /^[^\t]/ { on = 0 } on' > ref/smbios
    same smbios-entry-point lib/smbios ref/smbios
  fi
else
  fail smbios-table "VekGetSmbiosTables failed"
fi
$G smbios-fields > lib/fields
: > ref/fields
for k in $(sed 's/=.*//' lib/fields); do echo "$k=$(dmidecode -s "$k")" >> ref/fields; done
same smbios-fields lib/fields ref/fields

if [ -e /sys/firmware/acpi/tables/MCFG ]; then
  $G mcfg > lib/mcfg
  hexdump -s 44 -n 4 -e '1/4 "%08x\n"' /sys/firmware/acpi/tables/MCFG > ref/mcfg
  same mcfg lib/mcfg ref/mcfg
fi

if [ "$case_name" = "nodevmem" ]; then
  out=$(/bin/vek_guest scan | grep -o 'start 0x[0-9A-F]*')
  [ "$out" = "start 0xC86A8009" ] && pass default-start-without-devmem || fail default-start-without-devmem "$out"
  out=$($G pir 2>&1)
  [ "$out" = "VekGetPciIrqRoutingTable: 0xC86A8009" ] && pass pir-needs-mapping || fail pir-needs-mapping "$out"
else
  $G pir > lib/pir
  biosdecode | grep -E '^PCI Interrupt Routing|^	Router Device:|^	Device:' > ref/pir
  same pir lib/pir ref/pir
fi

# --- the tools ----------------------------------------------------------------
# Off the supported platform both tools end their start-up: the
# identification's own error, then error 620, with the first error's
# category as the exit value; without /dev/mem the platform layer's status.
case $case_name in
  q35*) first="Error 39: VRK is not supported." code=4 ;;
  i440fx) first="Error 189: File does not exist." code=8 ;;
  nodevmem) first="Error -932544503: Internal Error. Unexpected error occurred." code=1 ;;
esac
last="Error 620: Unknown hardware platform."
[ "$case_name" = nodevmem ] && last=$first
for tool in sorvent "travlen -fwver"; do
  /bin/$tool > tool.out 2>&1
  rc=$?
  errors=$(grep '^Error ' tool.out | tr '\n' '|')
  if [ "$rc" = "$code" ] && [ "$(grep '^Error ' tool.out | head -1)" = "$first" ] &&
    [ "$(grep '^Error ' tool.out | tail -1)" = "$last" ]; then
    pass "${tool%% *}-start-up"
  else
    fail "${tool%% *}-start-up" "exit $rc, $errors"
  fi
done

# --- adapters -----------------------------------------------------------------
# nic NAME BB:DD.F ID MAC FLAGS EXPECTED-OPEN: one open, the MAC read, the release.
nic() {
  out=$($G open "$2" "$3" "$5")
  want="open $6 mac 0x00000000 $4 release 0x00000000"
  [ "$6" != "0x00000000" ] && want="open $6 mac $6 00:00:00:00:00:00 release 0x00000000"
  [ "$out" = "$want" ] && pass "$1" || fail "$1" "$out (wanted: $want)"
}
driver_of() { d=$(readlink "/sys/bus/pci/devices/0000:$1/driver"); echo "${d##*/}"; }
OK=0x00000000
NVM=0x20000000
STOP=0x10000000
run_nics() {
  # $state: unbound, bound or nodevmem; /etc/vek_nics.CASE lists
  # NAME,BB:DD.F,SUBSTITUTE-ID,MAC,DRIVER (none: no driver in the guest).
  for nic in $(cat "/etc/vek_nics.$case_name"); do
    set -- $(echo "$nic" | tr ',' ' ') "$state"
    name=$1 at=$2 id=$3 mac=$4 drv=$5
    if [ "$state" = nodevmem ]; then
      nic "$name-sysfs-only" "$at" "$id" "$mac" 0 0xC86A8009
    elif [ "$state" = unbound ] || [ "$drv" = none ]; then
      nic "$name-$state-flags0" "$at" "$id" "$mac" 0 $OK
      nic "$name-$state-nvm" "$at" "$id" "$mac" $NVM $OK
    else
      [ "$(driver_of "$at")" = "$drv" ] || { fail "$name-bound" "driver $drv not bound"; continue; }
      rm -f TULLSDK.LOG
      nic "$name-bound-flags0" "$at" "$id" "$mac" 0 0xC86A8004
      if grep -q "OS driver '$drv' is bound" TULLSDK.LOG && grep -q VEK_ADAPTER_INIT_STOP_OS_DRIVER TULLSDK.LOG; then
        pass "$name-bound-trace"
      else
        fail "$name-bound-trace" "no trace of the driver and the flag"
      fi
      nic "$name-bound-nvm" "$at" "$id" "$mac" $NVM 0xC86A8004
      nic "$name-bound-stop" "$at" "$id" "$mac" $STOP $OK
      nic "$name-bound-stop-nvm" "$at" "$id" "$mac" 0x30000000 $OK
      [ "$(driver_of "$at")" = "$drv" ] && pass "$name-rebound" || fail "$name-rebound" "driver not bound again"
    fi
  done
}
load_drivers() {
  for m in /lib/modules/*.ko; do insmod "$m" 2>/dev/null; done
  # Each driver binds its functions (in its own time under emulation).
  for nic in $(cat "/etc/vek_nics.$case_name"); do
    set -- $(echo "$nic" | tr ',' ' ')
    [ "$5" = none ] && continue
    wait_bound "$2" "$5"
  done
}
if [ "$case_name" = "nodevmem" ]; then
  state=nodevmem
  run_nics
  load_drivers
  host_sysfs_only
else
  state=unbound
  run_nics
  load_drivers
  state=bound
  run_nics
  host_state_cases
fi

echo "VEKCHECK SUMMARY $case_name $passed passed, $failed failed"
poweroff -f
