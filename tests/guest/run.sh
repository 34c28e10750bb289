#!/usr/bin/env bash
# The real-kernel suite: boots the distribution's kernel in a machine
# emulator (TCG, no network backend) with an initramfs of busybox, the
# tools, lspci, dmidecode and biosdecode, the guest program over the
# library (vek_guest, linked statically) and the network drivers' modules,
# and checks inside the guest that the library agrees with them and with
# /sys/firmware. Boots: q35 with root ports and a switch (32-bit SMBIOS
# entry point), q35 with the 64-bit entry point only, i440fx, and q35
# without /dev/mem; with the drivers bound, each also checks the host's
# state around a stop-driver open (tests/guest/host_state.sh); and q35 with an
# SR-IOV NIC (QEMU 10's igb) whose PF and VF drivers are the kernel's
# (tests/guest/guest_sriov.sh); and two hot-plug boots, whose NICs the
# machine's monitor removes under the library and plugs back
# (tests/guest/guest_gone.sh): e1000e behind a root port with the kernel's
# native PCI Express hot-plug (q35), e1000 and i82559er with ACPI hot-plug
# (i440fx). Each boot is bounded (120 s); they run in parallel.
# Exits non-zero when a check fails or a boot gives no summary.
#
#   tests/guest/run.sh [BUILD-DIR]     (default build-release; built if absent)
#   VEK_GUEST_BOOTS="gone-pc gone-q35" tests/guest/run.sh   (only those boots)
#   VEK_GUEST_LOGS=DIR tests/guest/run.sh   (the consoles and monitors kept in DIR)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${1:-build-release}
work=$(mktemp -d /tmp/vek-guest.XXXXXX)
# VEK_GUEST_LOGS=DIR keeps each boot's console and monitor there.
trap '[ -n "${VEK_GUEST_LOGS:-}" ] && mkdir -p "$VEK_GUEST_LOGS" &&
  cp "$work"/*.log "$work"/*.monitor "$VEK_GUEST_LOGS/" 2>/dev/null; rm -rf "$work"' EXIT

kernel=$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -1)
[ -n "$kernel" ] || { echo "no kernel in /boot (install linux-image-amd64)"; exit 1; }
release=${kernel#/boot/vmlinuz-}
modules=/lib/modules/$release

# The library, the tools and the guest program.
if [ ! -f "$build/libvek.a" ] || [ ! -x "$build/sorvent" ]; then
  cmake --preset release >/dev/null
  build=build-release
fi
cmake --build "$build" --target vek os sorvent travlen -j4 >/dev/null
g++ -std=c++20 -O2 -Wall -Wextra -Werror -static -I vek/include tests/guest/vek_guest.cpp \
  "$build/libvek.a" "$build/libvekos.a" -o "$work/vek_guest"

# The initramfs, shared by every boot.
rootfs=$work/root
mkdir -p "$rootfs"/{bin,dev,proc,sys,tmp,etc,run,lib/modules,usr/share/misc}
cp /usr/bin/busybox "$rootfs/bin/"
for tool in sh mount insmod poweroff cat ls grep sed awk sort cmp diff hexdump head tr readlink \
  rm mkdir sleep echo ip tail devmem timeout usleep; do
  ln -sf busybox "$rootfs/bin/$tool"
done
# copy_with_libraries FILE [DIR]: into the initramfs's DIR (default /bin).
copy_with_libraries() {
  mkdir -p "$rootfs${2:-/bin}"
  cp "$1" "$rootfs${2:-/bin}/"
  local lib
  for lib in $(ldd "$1" | grep -o '/[^ ]*'); do
    mkdir -p "$rootfs$(dirname "$lib")"
    cp -Ln "$lib" "$rootfs$lib" 2>/dev/null || true
  done
}
for tool in /usr/bin/lspci /usr/sbin/dmidecode /usr/sbin/biosdecode /usr/sbin/ethtool \
  "$build/sorvent" "$build/travlen"; do
  copy_with_libraries "$tool"
done
cp "$work/vek_guest" "$rootfs/bin/"
# The network drivers with the modules they need, in load order.
for module in e1000 e1000e; do
  path=$(grep -E "/$module\.ko(\.xz)?:" "$modules/modules.dep" | head -1)
  for dep in $(echo "${path#*:}" | tr ' ' '\n' | tac) "${path%%:*}"; do
    [ -n "$dep" ] && cp "$modules/$dep" "$rootfs/lib/modules/"
  done
done
# The SR-IOV guest's PF and VF drivers, apart: loaded by its own checks.
mkdir -p "$rootfs/lib/modules/sriov"
for module in igb igbvf; do
  path=$(grep -E "/$module\.ko(\.xz)?:" "$modules/modules.dep" | head -1)
  for dep in $(echo "${path#*:}" | tr ' ' '\n' | tac) "${path%%:*}"; do
    [ -n "$dep" ] || continue
    cp "$modules/$dep" "$rootfs/lib/modules/sriov/"
    grep -qx "${dep##*/}" "$rootfs/lib/modules/sriov/order" 2>/dev/null ||
      echo "${dep##*/}" >> "$rootfs/lib/modules/sriov/order"
  done
done
# And iproute2's ip, apart from busybox's applets: the PF driver's
# administrator assigns the VFs' addresses with it.
copy_with_libraries "$(command -v ip)" /usr/sbin
cp tests/guest/guest_sriov.sh "$rootfs/guest_sriov.sh"
cp tests/guest/guest_gone.sh "$rootfs/guest_gone.sh"
cp tests/guest/guest_init.sh "$rootfs/init"
chmod +x "$rootfs/init"
cp tests/guest/host_state.sh "$rootfs/bin/"

# NAME,BB:DD.F,SUBSTITUTE-ID,MAC,DRIVER for each boot's adapters.
q35_nics="e1000e-switch,03:00.0,10d3,52:54:00:aa:00:01,e1000e
e1000e-rootport,04:00.0,10d3,52:54:00:aa:00:02,e1000e
e1000,00:04.0,100e,52:54:00:aa:00:04,e1000
i82559er,00:05.0,1209,52:54:00:aa:00:03,none"
echo "$q35_nics" > "$rootfs/etc/vek_nics.q35"
echo "$q35_nics" > "$rootfs/etc/vek_nics.q35-smbios3"
printf '%s\n' "e1000,00:04.0,100e,52:54:00:aa:00:14,e1000" \
  "i82559er,00:05.0,1209,52:54:00:aa:00:13,none" > "$rootfs/etc/vek_nics.i440fx"
printf '%s\n' "e1000e-rootport,01:00.0,10d3,52:54:00:aa:00:02,e1000e" \
  "e1000,00:04.0,100e,52:54:00:aa:00:04,e1000" \
  "i82559er,00:05.0,1209,52:54:00:aa:00:03,none" > "$rootfs/etc/vek_nics.nodevmem"
# NAME,BB:DD.F,SUBSTITUTE-ID,MONITOR-ID,MAC,MAC for each hot-plug boot's
# NICs: the two addresses are those it is plugged back with.
echo "e1000e-rootport,01:00.0,10d3,gone1,52:54:00:bb:00:11,52:54:00:bb:00:12" \
  > "$rootfs/etc/vek_gone.gone-q35"
printf '%s\n' "e1000,00:04.0,100e,gone4,52:54:00:bb:00:41,52:54:00:bb:00:42" \
  "i82559er,00:05.0,1209,gone5,52:54:00:bb:00:51,52:54:00:bb:00:52" > "$rootfs/etc/vek_gone.gone-pc"
(cd "$rootfs" && find . | cpio -o -H newc 2>/dev/null | gzip -1) > "$work/initrd.gz"

smbios=(-smbios "type=0,vendor=VekFirmware,version=VF.1.2,date=03/14/2026"
  -smbios "type=1,manufacturer=VekMaker,product=GuestBox,version=GB-2,serial=SYS-0042,sku=SKU-7,family=Family-9"
  -smbios "type=2,manufacturer=BoardMaker,product=Board-1,version=BV-3,serial=BRD-77,asset=AT-5"
  -smbios "type=3,manufacturer=CaseMaker,version=CV-4,serial=CH-88,asset=CA-6"
  -smbios "type=4,manufacturer=ChipMaker,version=Proc-V5")
q35_devices=(-device pcie-root-port,id=rp1,chassis=1,slot=1,addr=0x02
  -device x3130-upstream,id=up1,bus=rp1
  -device xio3130-downstream,id=dn1,bus=up1,chassis=2,slot=0
  -device e1000e,bus=dn1,mac=52:54:00:aa:00:01,romfile=
  -device pcie-root-port,id=rp2,chassis=3,slot=2,addr=0x03
  -device e1000e,bus=rp2,mac=52:54:00:aa:00:02,romfile=
  -device e1000,addr=0x04,mac=52:54:00:aa:00:04,romfile=
  -device i82559er,addr=0x05,mac=52:54:00:aa:00:03,romfile=
  -device virtio-net-pci,addr=0x06,romfile=)

boot() {
  local name=$1 machine=$2
  shift 2
  timeout 120 qemu-system-x86_64 -machine "$machine" -accel tcg -m 512 -smp 1 -nographic \
    -no-reboot -nic none -kernel "$kernel" -initrd "$work/initrd.gz" \
    -append "console=ttyS0 quiet panic=-1 vekcase=$name" "${smbios[@]}" "$@" \
    > "$work/$name.log" 2>&1 || true
}

# plug_watch NAME QEMU-PID ID=DEVICE...: follows the boot's console and
# carries out its "VEKPLUG del ID" and "VEKPLUG add ID MAC" requests on the
# machine's monitor (a pair of FIFOs), until the machine ends. Only the IDs
# given are known, each with the device it is plugged back as, and only a
# locally administered address of this suite's form is taken: the guest's
# console chooses among fixed commands, it never writes one.
plug_watch() {
  local name=$1 pid=$2 tag action id mac rest
  shift 2
  local -A devices=()
  local device
  for device in "$@"; do devices[${device%%=*}]=${device#*=}; done
  exec 3<> "$work/$name.mon.in"
  while IFS= read -r line; do
    # The first line of the guest may follow the firmware's on one line.
    [[ $line == *"VEKPLUG "* ]] || continue
    read -r tag action id mac rest <<< "VEKPLUG ${line##*VEKPLUG }"
    mac=${mac%$'\r'}
    id=${id%$'\r'}
    [ "$tag" = VEKPLUG ] && [ -n "$id" ] && [ -n "${devices[$id]+set}" ] || continue
    case $action in
      del) echo "device_del $id" >&3 ;;
      add)
        [[ $mac =~ ^52:54:00:bb(:[0-9a-f]{2}){2}$ ]] || continue
        echo "device_add ${devices[$id]},id=$id,mac=$mac,romfile=" >&3
        ;;
    esac
  done < <(tail -n +1 -F --pid="$pid" "$work/$name.log" 2> /dev/null)
  exec 3>&-
}

# boot_plugged NAME MACHINE ID=DEVICE... -- QEMU-ARGUMENTS...: a boot with
# its monitor on $work/NAME.mon.in/.out, its hot-plug requests carried out.
boot_plugged() {
  local name=$1 machine=$2 plugs=()
  shift 2
  while [ "$1" != -- ]; do
    plugs+=("$1")
    shift
  done
  shift
  mkfifo "$work/$name.mon.in" "$work/$name.mon.out"
  : > "$work/$name.log"
  timeout 120 qemu-system-x86_64 -machine "$machine" -accel tcg -m 512 -smp 1 -nographic \
    -no-reboot -nic none -kernel "$kernel" -initrd "$work/initrd.gz" \
    -append "console=ttyS0 quiet panic=-1 vekcase=$name" -monitor "pipe:$work/$name.mon" "$@" \
    >> "$work/$name.log" 2>&1 &
  local pid=$!
  # What the monitor answers, for the failure report.
  timeout 125 cat "$work/$name.mon.out" > "$work/$name.monitor" 2>&1 &
  local drain=$!
  plug_watch "$name" "$pid" "${plugs[@]}"
  wait "$pid" || true
  wait "$drain" || true
}

boots=${VEK_GUEST_BOOTS:-q35 q35-smbios3 i440fx nodevmem sriov gone-q35 gone-pc}
selected() { [[ " $boots " == *" $1 "* ]]; }

started=$(date +%s)
selected q35 && boot q35 q35 "${q35_devices[@]}" &
selected q35-smbios3 && boot q35-smbios3 q35,smbios-entry-point-type=64 "${q35_devices[@]}" &
selected i440fx && boot i440fx pc -device e1000,addr=0x04,mac=52:54:00:aa:00:14,romfile= \
  -device i82559er,addr=0x05,mac=52:54:00:aa:00:13,romfile= -device virtio-net-pci,addr=0x06,romfile= &
selected nodevmem && boot nodevmem q35 -device pcie-root-port,id=rp1,chassis=1,slot=1,addr=0x02 \
  -device e1000e,bus=rp1,mac=52:54:00:aa:00:02,romfile= \
  -device e1000,addr=0x04,mac=52:54:00:aa:00:04,romfile= \
  -device i82559er,addr=0x05,mac=52:54:00:aa:00:03,romfile= &
selected sriov && boot sriov q35 -device pcie-root-port,id=rp1,chassis=1,slot=1,addr=0x02 \
  -device igb,bus=rp1,mac=52:54:00:aa:00:21,romfile= &
# The root port's slot by the kernel's own PCI Express hot-plug, not ACPI's.
selected gone-q35 && boot_plugged gone-q35 q35 gone1=e1000e,bus=rp1 -- \
  -global ICH9-LPC.acpi-pci-hotplug-with-bridge-support=off \
  -device pcie-root-port,id=rp1,chassis=1,slot=1,addr=0x02 \
  -device e1000e,id=gone1,bus=rp1,mac=52:54:00:aa:00:31,romfile= &
selected gone-pc && boot_plugged gone-pc pc gone4=e1000,bus=pci.0,addr=0x04 \
  gone5=i82559er,bus=pci.0,addr=0x05 -- \
  -device e1000,id=gone4,addr=0x04,mac=52:54:00:aa:00:34,romfile= \
  -device i82559er,id=gone5,addr=0x05,mac=52:54:00:aa:00:35,romfile= &
wait

status=0
total_passed=0
total_failed=0
for name in $boots; do
  log=$work/$name.log
  grep -E '^VEK(CHECK|DIFF) ' "$log" | tr -d '\r' || true
  summary=$(grep -E "^VEKCHECK SUMMARY $name " "$log" | tr -d '\r' || true)
  if [ -z "$summary" ]; then
    echo "VEKCHECK FAIL $name boot: no summary within 120 s; the console's last lines:"
    tail -20 "$log"
    [ -s "$work/$name.monitor" ] && { echo "the monitor:"; tr -d '\r' < "$work/$name.monitor" | tail -20; }
    total_failed=$((total_failed + 1))
    status=1
    continue
  fi
  set -- $summary
  total_passed=$((total_passed + $4))
  total_failed=$((total_failed + $6))
  if [ "$6" != 0 ]; then
    status=1
    [ -s "$work/$name.monitor" ] && tr -d '\r' < "$work/$name.monitor" | grep -v '^(qemu)' |
      sed "s/^/VEKDIFF $name-monitor /" | tail -10
  fi
done
echo "real-kernel suite ($release, $(($(date +%s) - started)) s of boots):"
echo "$total_passed passed, $total_failed failed"
exit $status
