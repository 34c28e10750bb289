/*
 * Holds the settings with their defaults and rules, the named scenarios that override some of
 * them, and the build that turns both into an emulated platform. BuildScenario fills a fresh
 * ScenarioSettings from a named scenario, lays the caller's KEY=VALUE pairs over it and hands the
 * result to BuildPlatform. A value must pass its key's rule before it is stored, and a builder
 * that reads a key nobody set gets the table's default. BuildPlatform runs the builders in a fixed
 * order, since later ones replace or refer to what earlier ones put into the platform.
 */
#include "emulator/core/scenarios.h"

#include <stdlib.h>
#include <strings.h>

#include <iterator>
#include <map>
#include <string_view>
#include <unordered_map>

#include "emulator/bridge/remote_device.h"
#include "emulator/core/process_model.h"
#include "emulator/core/setting_bounds.h"
#include "emulator/core/setting_forms.h"
#include "emulator/engine/engine_clients.h"
#include "emulator/engine/engine_device.h"
#include "emulator/engine/engine_mgmt_settings.h"
#include "emulator/engine/engine_pci.h"
#include "emulator/engine/key_clients.h"
#include "emulator/engine/link_status.h"
#include "emulator/engine/mca_client.h"
#include "emulator/engine/touch_client.h"
#include "emulator/engine/update_client.h"
#include "emulator/nic/brisa/brisa_presets.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "emulator/nic/os_driver/os_net_driver.h"
#include "emulator/nic/pondo/pondo_adapter.h"
#include "emulator/nic/pondo/pondo_presets.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "emulator/nic/selka/selka_adapter.h"
#include "emulator/nic/selka/selka_presets.h"
#include "emulator/nic/sulto/sulto_presets.h"
#include "emulator/nic/tervo/tervo_adapter.h"
#include "emulator/nic/test_adapter/test_adapter.h"
#include "emulator/nic/vardo/vardo_card.h"
#include "emulator/platform/chipset_windows.h"
#include "emulator/platform/firmware/firmware_tables.h"
#include "emulator/platform/helper_driver_model.h"
#include "emulator/platform/pci_model.h"
#include "emulator/platform/pcie/pcie_hierarchy.h"
#include "emulator/platform/physical_memory.h"
#include "emulator/platform/platform_facts.h"
#include "emulator/platform/smbios_model.h"
#include "emulator/platform/spi_controller.h"
#include "emulator/platform/system_programs.h"

namespace emu {

namespace {

// Unit for the upper bounds in the key table. 64 * kMiB is 67108864 or 0x4000000, which is also
// the default of helper.dma_size, so that pool already stands at its bound. The ull suffix keeps
// the products 64 bits wide.
constexpr uint64_t kMiB = 1ull << 20;

// The helps that name a family's presets take the names from the family's
// preset table, so that a new preset is listed where it is defined.
std::string PresetNames(const std::vector<std::string>& names) {
  // The separator goes in front of each name but the first, told by the list still being empty: a,
  // b and c give "a, b, c", a single name gets no comma, and no names give an empty string.
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

// PresetNames takes plain names, while this family's table yields pairs, so the first half of each
// pair is collected here. The names keep the table's iteration order, and the help prints them in
// that order.
std::vector<std::string> QuarnPresetNames() {
  std::vector<std::string> names;
  for (const auto& preset : QuarnPresets()) names.push_back(preset.first);
  return names;
}

// Must stay above kKeys: objects at namespace scope in one file are initialised from top to
// bottom, and the table takes this text through c_str(). Moved below the table, the row would read
// a string that is not constructed yet. The string is const and is destroyed after the table, so a
// pointer to its characters stays good for as long as the table exists.
const std::string kQuarnHelp =
    "family Quarn controllers: none, or PRESET@BB:DD.F separated by ';' (presets: " +
    PresetNames(QuarnPresetNames()) + ")";
// BrisaPresetNames is called during static initialisation. It must not depend on a namespace-scope
// object of another file that may still be unconstructed, because C++ leaves the order between
// files open. The same holds for the other preset and fault calls around this line.
const std::string kBrisaHelp =
    "Brisa controllers: none, or PRESET@BB:DD.F separated by ';' (presets " +
    PresetNames(BrisaPresetNames()) + ")";

// The families' fault keys list the faults from the families' tables.
const std::string kBrisaFaultHelp = BrisaFaultHelp();
// Each fault help is kept in a named string because kKeys calls c_str() on it: a pointer into a
// temporary would dangle as soon as the initialiser ended. A further family with a generated help
// needs its string here, above the table, as well as its row in the table.
const std::string kGeldaFaultHelp = GeldaFaultHelp();
const std::string kPondoFaultHelp = PondoFaultHelp();
const std::string kQuarnFaultHelp = QuarnFaultHelp();
const std::string kSelkaFaultHelp = SelkaFaultHelp();
const std::string kSultoFaultHelp = SultoFaultHelp();
const std::string kTervoFaultHelp = TervoFaultHelp();
const std::string kVardoFaultHelp = VardoFaultHelp();

// Every setting a model reads, with its default (the reference platform) and
// what its value may be. Flash parts and the pools size up to the largest a
// descriptor can name; message lengths and padded replies up to 1 MiB, far
// beyond any engine client's.
const std::vector<ScenarioKey> kKeys = {
    {"process.uid", "0", "user id the tools run as", takes::Number()},
    {"process.machine", "x86_64", "machine name reported by uname",
     takes::Checked(forms::UnameField, "at most 64 printable characters")},
    {"process.release", "6.1.0-emu", "kernel release reported by uname",
     takes::Checked(forms::UnameField, "at most 64 printable characters")},
    {"process.hostname", "emuhost", "host name",
     takes::Checked(forms::UnameField, "at most 64 printable characters")},
    {"process.env", "", "environment of the tool: NAME=VALUE pairs separated by ';'",
     takes::Checked(forms::Environment, "NAME=VALUE items separated by ';'")},
    {"kernel.dmesg", "", "text of the kernel log (dmesg)",
     takes::Checked(forms::KernelLog, "printable text, tabs and line ends")},
    {"kernel.insmod_fails", "0", "insmod refuses to load any module", takes::YesNo()},
    {"kernel.modprobe_fails", "0", "modprobe refuses to load any module", takes::YesNo()},
    {"kernel.lsmod_fails", "0", "lsmod cannot list the modules", takes::YesNo()},
    {"net.holm.version", "5.19.4-k", "version of the gigabit OS network driver ('none': absent)",
     takes::Checked(forms::DriverVersion,
                    "none, or a version of 1 to 64 printable characters without blanks")},
    {"net.tervo.version", "6.1.2-k",
     "version of the ten-gigabit OS network driver ('none': absent)",
     takes::Checked(forms::DriverVersion,
                    "none, or a version of 1 to 64 printable characters without blanks")},
    {"net.quarn.version", "2.24.6-k",
     "version of the forty-gigabit OS network driver ('none': absent)",
     takes::Checked(forms::DriverVersion,
                    "none, or a version of 1 to 64 printable characters without blanks")},
    {"helper.installed", "0", "the helper driver's module file is installed", takes::YesNo()},
    {"helper.loaded", "0", "the helper driver is loaded when the tool starts", takes::YesNo()},
    {"helper.version", "1.2.0.0", "version the loaded helper driver reports",
     takes::Checked(forms::HelperVersion,
                    "a version of 1 to 31 printable characters without blanks")},
    {"helper.file_version", "", "version of the installed module file (default: helper.version)",
     takes::Checked(forms::HelperFileVersion,
                    "a version of 1 to 31 printable characters without blanks, or nothing")},
    {"helper.users", "0", "other processes holding the helper driver", takes::Number()},
    {"helper.domain", "0", "run domain the helper driver reports (2: a Xen guest)",
     takes::Number()},
    {"helper.iommu", "0", "IOMMU answer of the helper driver (0 off, 1 on, 2 cannot tell)",
     takes::Number()},
    {"helper.mmap", "1", "the helper driver's node can be mapped", takes::YesNo()},
    {"helper.node", "1", "the system makes /dev/vek when the helper driver loads", takes::YesNo()},
    {"helper.major", "240", "major number of the helper driver's node", takes::Number()},
    {"helper.dma_base", "0x7E000000", "physical address of the helper driver's DMA pool",
     takes::Number(64)},
    {"helper.dma_size", "0x4000000",
     "size of the helper driver's DMA pool (room for the families' default rings and buffers)",
     takes::Size(64 * kMiB)},
    {"helper.dma_fail_at", "0",
     "the n-th (from 1) device DMA allocation (OS function 10) finds no memory (0: none)",
     takes::Number()},
    {"helper.nonpaged_fail_at", "0",
     "the n-th (from 1) non-paged allocation (core functions 38, 55) finds no memory (0: none)",
     takes::Number()},
    {"helper.dma_mapping", "ok", "mappings of the DMA pool: ok, refused",
     takes::Words("ok|refused")},
    {"helper.held_elsewhere", "",
     "devices another process holds in use: SSSS:BB:DD.F items separated by ';'",
     takes::Checked(forms::FullLocations, "SSSS:BB:DD.F items separated by ';'")},
    {"helper.resource_status", "0",
     "status the device-resource request answers with (0 grants it; e.g. 0xC86A2014)",
     takes::Number()},
    {"helper.kernel_copy", "ok", "the user-to-kernel copy (core function 51): ok, fails",
     takes::Words("ok|fails")},
    {"helper.interrupt_result", "0", "result word of the interrupt start and stop requests",
     takes::Number()},
    {"pci.topology", "reference",
     "PCI tree: reference (chipset and a two-port adapter behind a root port), chipset, none",
     takes::Words("reference|chipset|none")},
    {"pci.hostif_device_id", "0x9DE0", "device id of the engine's host interface 00:16.0",
     takes::Number(16)},
    {"pci.hostif_config_size", "4096", "configuration space of 00:16.0: 256 or 4096 bytes",
     takes::NumberIn("256|4096")},
    {"pci.lpc_device_id", "0x9D84", "device id of the LPC bridge 00:1f.0", takes::Number(16)},
    {"pci.spi_bar0", "0xFE010000", "BAR0 of the SPI controller 00:1f.5", takes::Number()},
    {"pci.config_fault", "none",
     "configuration files: none, open (refused), read (fail), short-read, write (fail)",
     takes::Words("none|open|read|short-read|write")},
    {"pci.enable_fault", "none", "the sysfs \"enable\" attributes: none, refused (writes fail)",
     takes::Words("none|refused")},
    {"net.interfaces", "",
     "network interfaces of PCI functions with their bound OS network driver: "
     "NAME=SSSS:BB:DD.F/DRIVER[/down][/no-net-dir] items separated by ';'",
     takes::Checked(forms::NetInterfaces,
                    "NAME=SSSS:BB:DD.F/DRIVER[/down][/no-net-dir] items separated by ';', NAME "
                    "at most 15 characters")},
    {"net.ifconfig", "installed", "the ifconfig program: installed, missing",
     takes::Words("installed|missing")},
    {"net.ifconfig_status", "0", "exit status of \"ifconfig IF up\" and \"ifconfig IF down\"",
     takes::Number()},
    {"net.ethtool_fault", "none",
     "ethtool commands failing: COMMAND=ERRNO items (drvinfo, eeprom-get, eeprom-set or all; "
     "EOPNOTSUPP, EIO, EBUSY, ...) separated by ','",
     takes::Checked(forms::EthtoolFaults,
                    "none, or COMMAND[=ERRNO] items separated by ',': COMMAND drvinfo, "
                    "eeprom-get, eeprom-set or all, ERRNO EOPNOTSUPP, EIO, EBUSY, EINVAL, EPERM, "
                    "EACCES, ENODEV, EAGAIN, EFAULT or a number from 1 to 4095")},
    {"net.socket", "ok", "datagram sockets for the ethtool ioctl: ok, refused",
     takes::Words("ok|refused")},
    {"net.bind_delay", "0",
     "milliseconds of virtual time until a write to a driver's bind file binds (never: it never "
     "binds)",
     takes::Number(32, "never")},
    {"net.unbind_delay", "0", "the same for a driver's unbind file", takes::Number(32, "never")},
    {"net.bind_write", "ok", "writes to the drivers' bind files: ok, refused",
     takes::Words("ok|refused")},
    {"net.unbind_write", "ok", "writes to the drivers' unbind files: ok, refused",
     takes::Words("ok|refused")},
    {"mem.devmem", "ok", "/dev/mem: ok, refused (open fails), mmap-refused, absent",
     takes::Words("ok|refused|mmap-refused|absent")},
    {"mem.strict_devmem", "0",
     "1: a mapping of a BAR whose function has an OS driver bound is refused (EPERM), as a "
     "kernel that keeps claimed ranges from /dev/mem does",
     takes::YesNo()},
    {"mem.low_map_refusals", "0",
     "the first N mappings of /dev/mem that start at 0xA0000 (low memory) are refused",
     takes::Number()},
    {"pcie.hierarchy", "none",
     "PCI Express hierarchy: none, hotplug (hot-plug root port 00:1d.0, switch 02:00.0 and "
     "03:00.0, two-function adapter 04:00.x; root port 00:1e.0 without hot-plug, adapter "
     "05:00.0)",
     takes::Words("none|hotplug")},
    {"pcie.fault", "none",
     "the hot-plug root port: none, power-stuck (slot power does not switch), write-refused "
     "(configuration writes fail)",
     takes::Words("none|power-stuck|write-refused")},
    {"pcie.segment1", "0",
     "a second PCI segment: root port 0001:00:1c.0 and adapter 0001:01:00.0, with an ECAM window",
     takes::YesNo()},
    {"pcie.segment1_ecam", "0xC0000000", "physical base of the second segment's ECAM window",
     takes::Number(64)},
    {"firmware.legacy_rsdp", "1", "the ACPI root pointer is in the BIOS area 0xE0000-0xFFFFF",
     takes::YesNo()},
    {"firmware.rsdp_address", "0xF0500", "physical address of the legacy ACPI root pointer",
     takes::Number()},
    {"firmware.efi_systab", "1",
     "/sys/firmware/efi/systab names an ACPI 2.0 root pointer (\"ACPI20=0x...\")", takes::YesNo()},
    {"firmware.rsdt_tables", "FACP,MCFG,ASF!",
     "tables the RSDT lists, in order: FACP, MCFG (over the ECAM windows), ASF!",
     takes::Checked(forms::RsdtTables, "FACP, MCFG and ASF! separated by ',', or nothing")},
    {"firmware.rsdt_length", "", "length the RSDT announces (empty: 36 + 4 per table listed)",
     takes::Number(32, "", true)},
    {"firmware.pir", "valid",
     "PCI routing table: valid, size32 (only one announcing 32 bytes), size32-first (that one "
     "before a valid one), none",
     takes::Words("valid|size32|size32-first|none")},
    {"firmware.smbios_entry", "1",
     "the SMBIOS entry point (of smbios.entry_point) and structure table are in the BIOS area",
     takes::YesNo()},
    {"firmware.ibft", "1", "an iSCSI boot firmware table is in low memory", takes::YesNo()},
    {"firmware.ibft_address", "0xA8000", "physical address of the iBFT",
     takes::Range(0xA0000, 0xFFE29)},
    {"firmware.ibft_oem_id", "KELVO", "OEM ID of the iBFT (6 characters)",
     takes::Checked(forms::IbftOemId, "at most 6 printable characters")},
    {"firmware.ibft_nics", "01:00.0,01:00.1",
     "bus:device.function of the iBFT's first and second NIC",
     takes::Checked(forms::IbftNics, "one or two BB:DD.F separated by ','")},
    {"firmware.ibft_foreign_address", "",
     "physical address of a second iBFT with another firm's OEM ID (empty: none)",
     takes::Number(32, "", true)},
    {"chipset.pciexbar", "0xE0000001",
     "PCIEXBAR low dword of 00:00.0 (bits 3:1 the window's size code, bit 0 enable)",
     takes::Number()},
    {"chipset.pciexbar_high", "0x0", "PCIEXBAR high dword of 00:00.0", takes::Number()},
    {"chipset.mchbar", "0xFED10001", "MCHBAR low dword of 00:00.0 (bit 0 enable)", takes::Number()},
    {"chipset.sideband_base", "0xFD000000", "physical base of the sideband window",
     takes::Number()},
    {"chipset.sideband",
     "0xC1:0x0C=0xC0000000;7:0x0C=0xC0000000;0xC1:0x10=0xC0000000;7:0x10=0xC0000000;"
     "0xC1:0x14=0xC0000000;7:0x14=0xC0000000",
     "sideband registers: PORT:OFFSET=VALUE items separated by ';'",
     takes::Checked(forms::Sideband,
                    "PORT:OFFSET=VALUE items separated by ';', PORT at most 0xFF, OFFSET a "
                    "multiple of 4 at most 0xFFFC, VALUE 32 bits")},
    {"spi.parts", "2", "SPI flash parts behind the controller: 1 or 2", takes::NumberIn("1|2")},
    {"spi.part0_id", "0xA54017", "JEDEC id of the first flash part", takes::Number()},
    {"spi.part0_size", "0x800000", "size in bytes of the first flash part", takes::Size(64 * kMiB)},
    {"spi.part1_id", "0xB26017", "JEDEC id of the second flash part", takes::Number()},
    {"spi.part1_size", "0x800000", "size in bytes of the second flash part",
     takes::Size(64 * kMiB)},
    {"spi.descriptor", "valid",
     "flash descriptor: valid, invalid (FDV clear), locked (the host may not read it)",
     takes::Words("valid|invalid|locked")},
    {"spi.saf", "0", "the flash is slave-attached (SAF mode)", takes::YesNo()},
    {"spi.override_strap", "0", "the descriptor override strap is asserted", takes::YesNo()},
    {"spi.flockdn", "1", "the controller's configuration is locked down (FLOCKDN)", takes::YesNo()},
    {"spi.erase_64k", "0", "the controller erases 64 KB blocks", takes::YesNo()},
    {"spi.lvscc", "0x2005", "VSCC register 0xC4", takes::Number()},
    {"spi.uvscc", "0x2005", "VSCC register 0xC8", takes::Number()},
    {"spi.protected_ranges", "", "protected range registers 0-4: comma-separated values",
     takes::Checked(forms::ProtectedRanges,
                    "at most five 32-bit numbers separated by ',', or nothing")},
    {"spi.gbe", "bank0", "GbE region: bank0 or bank1 valid, none (no valid bank), absent",
     takes::Words("bank0|bank1|none|absent")},
    {"spi.gbe_version", "0x3025", "GbE NVM image version in the valid bank", takes::Number(16)},
    {"spi.fault", "none",
     "SPI controller faults: none, fcerr, ael, scip-stuck, cycle-hang, read-id",
     takes::Words("none|fcerr|ael|scip-stuck|cycle-hang|read-id")},
    {"pci.hostif_functions", "0,1,4",
     "host-interface functions 00:16.F present (without 0 the engine's function is absent)",
     takes::Checked(forms::Functions, "function numbers 0 to 7 separated by ',', or nothing")},
    {"fwsts.reg1", "0x10000245", "firmware status register 1 (00:16.0 offset 0x40)",
     takes::Number()},
    {"fwsts.reg2", "0x60000000", "firmware status register 2 (offset 0x48)", takes::Number()},
    {"fwsts.reg3", "0x00000020", "firmware status register 3 (offset 0x60)", takes::Number()},
    {"fwsts.reg4", "0x00080000", "firmware status register 4 (offset 0x64)", takes::Number()},
    {"fwsts.reg5", "0x00000000", "firmware status register 5 (offset 0x68)", takes::Number()},
    {"fwsts.reg6", "0x40000000", "firmware status register 6 (offset 0x6C)", takes::Number()},
    {"chipset.platform_type", "",
     "platform type whose LPC bridge id the chipset shows (empty: pci.lpc_device_id)",
     takes::Number(32, "", true)},
    {"chipset.engine_lpc_device_id", "",
     "LPC bridge id in the engine's chipset information (empty: the one sysfs shows)",
     takes::Number(16, "", true)},
    {"smbios.present", "1", "the SMBIOS tables are exposed under /sys/firmware/dmi/tables",
     takes::YesNo()},
    {"smbios.entry_point", "32",
     "SMBIOS entry point: 32 (\"_SM_\", 31 bytes) or 64 (\"_SM3_\" alone, 24 bytes)",
     takes::Words("32|64")},
    {"smbios.bios_vendor", "Emulated Firmware Inc.", "BIOS vendor string (type 0)",
     takes::Checked(forms::TableString, "any bytes but NUL and line ends")},
    {"smbios.bios_version", "EMU.1.12.0042", "BIOS version string (type 0)",
     takes::Checked(forms::TableString, "any bytes but NUL and line ends")},
    {"smbios.bios_date", "03/14/2026", "BIOS release date string (type 0)",
     takes::Checked(forms::TableString, "any bytes but NUL and line ends")},
    {"smbios.orakbx_version", "12,0,1,1234",
     "engine BIOS extension version (type 131): four numbers, empty for no structure",
     takes::Checked(forms::OrakbxVersion, "four 16-bit numbers separated by ',', or nothing")},
    {"smbios.orakbx_marker", "Velmo", "product marker of the type 131 structure",
     takes::Checked(forms::Line, "printable text")},
    {"smbios.fwsts", "pci",
     "status register copy: pci (the fwsts.* values), none, or six comma-separated values",
     takes::Checked(forms::SmbiosFwsts, "pci, none, or six 32-bit numbers separated by ','")},
    {"smbios.fault", "none",
     "broken tables: none, absent, short-entry, no-anchor, length-mismatch, zero-length, no-end",
     takes::Words("none|absent|short-entry|no-anchor|length-mismatch|zero-length|no-end")},
    {"engine.driver", "1", "the host-to-engine driver is bound to the host-interface functions",
     takes::YesNo()},
    {"engine.functions", "0,1,4", "host-interface functions that get an engine node",
     takes::Checked(forms::Functions, "function numbers 0 to 7 separated by ',', or nothing")},
    {"engine.node_dir", "one",
     "the driver's node directory: one (entry), absent, empty, two (entries)",
     takes::Words("one|absent|empty|two")},
    {"engine.node", "1", "the engine's device node exists under /dev (0: ENOENT)", takes::YesNo()},
    {"engine.busy_opens", "0", "opens of the engine's node that fail with ENODEV first",
     takes::Number()},
    {"engine.silent", "0", "no engine client answers (every reply wait times out)", takes::YesNo()},
    {"engine.fault", "none",
     "faults of every engine client: none, connect, short-write[=N], write-error, silent, "
     "empty-read, read-error, oversized[=N], undersized[=N], slow[=MS], skip=N; comma-separated",
     takes::List(CheckClientFaultSetting)},
    {"engine.vermagic", "", "build stamp modinfo reports for the driver (default from the release)",
     takes::Checked(forms::Line, "printable text, or nothing")},
    {"engine.mgmt.max_length", "4096", "maximum message length of the engine-management client",
     takes::Size(kMiB)},
    {"engine.mgmt.protocol", "2",
     "protocol version of the engine-management client (1: it also serves MCA requests)",
     takes::Number(8)},
    {"engine.mgmt.fault", "none", "faults of the engine-management client (as engine.fault)",
     takes::List(CheckClientFaultSetting)},
    {"engine.fw.version", "16.0.15.1620", "running firmware version (major.minor.hotfix.build)",
     takes::Checked(forms::EngineVersion, "major.minor.hotfix.build, four numbers at most 0xFFFF")},
    {"engine.fw.tool_version", "16.0.15.1602", "version of the tool that built the image",
     takes::Checked(forms::EngineVersion, "major.minor.hotfix.build, four numbers at most 0xFFFF")},
    {"engine.post_boot", "1", "the BIOS has signalled end of POST", takes::YesNo()},
    {"engine.vrk.revision", "0x21", "chipset revision byte (high nibble stepping letter)",
     takes::Number(8)},
    {"engine.vrk.sku", "0x3", "chipset SKU word (bits 0-1 SKU type, bit 4 unlocked)",
     takes::Number()},
    {"engine.vrk.replacement", "0x0", "chipset replacement word", takes::Number()},
    {"engine.rule.feature_cap", "0x20020145", "feature-capability rule (rule 0)", takes::Number()},
    {"engine.rule.feature_enable", "0x14",
     "feature-enablement rule (rule 32): bit 2 remote management, bit 4 touch controller",
     takes::Number()},
    {"engine.rule.platform_type", "0x401", "platform-type rule (rule 29)", takes::Number()},
    {"engine.rule.fw_update", "1", "firmware-update rule (rule 7): 1 updates enabled",
     takes::Number()},
    {"engine.rules", "", "further rules: ID=VALUE pairs separated by ';'",
     takes::Checked(forms::NumberPairs, "ID=VALUE items separated by ';', 32-bit numbers")},
    {"engine.modules",
     "FTPR=16.0.15.1620/0/3;NFTP=16.0.15.1620/0/3;RBEP=16.0.15.1620/0/3;PMCP=160.2.0.1026;"
     "IOMP=16.0.2.1104;NPHY=16.0.3.1020;ZUNP=16.0.0.1031;VRKC=16.0.0.1012;LOCL=16.0.15.1620;"
     "WCOD=16.0.15.1620",
     "engine partitions: ID=major.minor.hotfix.build[/vendor id[/TCB SVN]] separated by ';'",
     takes::Checked(forms::EngineModules,
                    "ID=major.minor.hotfix.build[/VENDOR[/SVN]] items separated by ';', ID four "
                    "characters, VENDOR and SVN 32-bit numbers")},
    {"engine.mgmtapp.max_length", "4096", "maximum message length of the management application",
     takes::Size(kMiB)},
    {"engine.mgmtapp.protocol", "1", "protocol version of the management application",
     takes::Number(8)},
    {"engine.mgmtapp.fault", "none", "faults of the management application (as engine.fault)",
     takes::List(CheckClientFaultSetting)},
    {"engine.mgmtapp.wired", "1", "the wired interface exists", takes::YesNo()},
    {"engine.mgmtapp.wired_mac", "a4:5e:60:c1:22:01", "MAC address of the wired interface",
     takes::Checked(forms::Mac, "six hexadecimal pairs separated by ':' or '-'")},
    {"engine.mgmtapp.wired_ipv4", "192.168.10.20", "IPv4 address of the wired interface",
     takes::Checked(forms::Ipv4, "four numbers 0 to 255 separated by '.'")},
    {"engine.mgmtapp.wireless", "1", "the wireless interface exists", takes::YesNo()},
    {"engine.mgmtapp.wireless_mac", "a4:5e:60:c1:22:02", "MAC address of the wireless interface",
     takes::Checked(forms::Mac, "six hexadecimal pairs separated by ':' or '-'")},
    {"engine.mgmtapp.wireless_ipv4", "192.168.10.21", "IPv4 address of the wireless interface",
     takes::Checked(forms::Ipv4, "four numbers 0 to 255 separated by '.'")},
    {"engine.mgmtapp.provisioning_state", "2",
     "provisioning state (0 not started, 1 in process, 2 completed)", takes::Number()},
    {"engine.mgmtapp.provisioning_mode", "2", "provisioning mode (0 none, 2 PKI)", takes::Number()},
    {"engine.mgmtapp.uuid", "8d3f2a10-6b7c-4e21-9a55-0c1d2e3f4a5b", "system UUID",
     takes::Checked(forms::Uuid, "a UUID, 8-4-4-4-12 hexadecimal digits")},
    {"engine.update.max_length", "4096", "maximum message length of the update client",
     takes::Size(kMiB)},
    {"engine.update.protocol", "1", "protocol version of the update client", takes::Number(8)},
    {"engine.update.fault", "none", "faults of the update client (as engine.fault)",
     takes::List(CheckClientFaultSetting)},
    {"engine.ipu", "LOCL=1/1;WCOD=0x5A43/0x5A43;PMCP=0/0;IOMP=0/0",
     "updatable partitions: ID=instance in flash/expected instance separated by ';'",
     takes::Checked(forms::EngineIpu,
                    "ID=INSTANCE[/EXPECTED] items separated by ';', ID four characters, 32-bit "
                    "numbers")},
    {"fwu.final_status", "0", "final status of an update, in its END reply (0: success)",
     takes::Number()},
    {"fwu.reset_type", "0", "reset type of an update's END reply (0 or 2: none needed)",
     takes::Number()},
    {"fwu.fail_at", "40", "percentage at which an update with a final error status ends",
     takes::Number()},
    {"fwu.update_ms", "5000", "time from END until the update shows 100 percent", takes::Number()},
    {"fwu.stall_at", "", "percentage at which the update freezes for ever (empty: none)",
     takes::Number(32, "", true)},
    {"fwu.oem_id", "", "OEM id the firmware holds and requires at START (empty: none)",
     takes::Checked(forms::OptionalUuid, "a UUID, 8-4-4-4-12 hexadecimal digits, or nothing")},
    {"fwu.start_status", "0", "status of the START reply", takes::Number()},
    {"fwu.data_status", "0", "status of the DATA reply number fwu.data_error_at", takes::Number()},
    {"fwu.data_error_at", "1", "DATA message (1 the first) that fwu.data_status or silence hits",
     takes::Number()},
    {"fwu.silent_at", "none",
     "update-client step never answered: none, start, data, end, info, oem-id, restore-size, "
     "restore-chunk",
     takes::Words("none|start|data|end|info|oem-id|restore-size|restore-chunk")},
    {"fwu.power_source", "",
     "power source in register 1 bits 28-29: ac, battery, unknown "
     "(empty: as fwsts.reg1)",
     takes::Words("ac|battery|unknown", true)},
    {"fwu.rp_size", "65536", "bytes of the restore point the engine holds (0: none)",
     takes::Size(64 * kMiB)},
    {"fwu.rp_chunk", "0", "data bytes per restore-point chunk (0: as many as a reply holds)",
     takes::Number()},
    {"fwu.rp_bad_offset_at", "0",
     "restore-point chunk (1 the first) whose offset repeats the previous one (0: none)",
     takes::Number()},
    {"fwu.last_status", "0", "last update status GET_INFO reports before any update",
     takes::Number()},
    {"fwu.last_reset_type", "0", "last update reset type GET_INFO reports before any update",
     takes::Number()},
    {"mca.max_length", "4096", "maximum message length of the MCA (configuration-file) client",
     takes::Size(kMiB)},
    {"mca.protocol", "1", "protocol version of the MCA client", takes::Number(8)},
    {"mca.client_fault", "none", "faults of the MCA client (as engine.fault)",
     takes::List(CheckClientFaultSetting)},
    {"mca.files", "",
     "engine's copy of the engine files: PATH=HEX (bytes in order), PATH=text:TEXT or "
     "PATH=missing, separated by ';'",
     takes::Checked(forms::EngineFiles,
                    "PATH=HEX, PATH=text:TEXT or PATH=missing items separated by ';', PATH "
                    "from '/', HEX hexadecimal pairs")},
    {"mca.uep_files", "", "UEP copy of the fuse files (as mca.files)",
     takes::Checked(forms::EngineFiles,
                    "PATH=HEX, PATH=text:TEXT or PATH=missing items separated by ';', PATH "
                    "from '/', HEX hexadecimal pairs")},
    {"mca.fpf_files", "", "the fuses themselves (as mca.files)",
     takes::Checked(forms::EngineFiles,
                    "PATH=HEX, PATH=text:TEXT or PATH=missing items separated by ';', PATH "
                    "from '/', HEX hexadecimal pairs")},
    {"mca.policy", "", "policy-file records: RECORD=VALUE (u32) separated by ';'",
     takes::Checked(forms::PolicyRecords,
                    "RECORD=VALUE items separated by ';', RECORD 0 to 54, VALUE 32 bits")},
    {"mca.unwritten", "", "fuse paths not written: reads of the fuses answer 'not written'",
     takes::Checked(forms::EnginePaths, "paths from '/' separated by ';'")},
    {"mca.fault", "none",
     "file-request faults: none, missing-file, fuse-unwritten, short-reply, status-error, "
     "bad-header, overstated",
     takes::Words("none|missing-file|fuse-unwritten|short-reply|status-error|bad-header|"
                  "overstated")},
    {"mca.fault_status", "11", "engine status of the status-error fault", takes::Number(8)},
    {"mca.refuse_retry_bit", "0", "reads with flag 0x10 are answered with an error status",
     takes::YesNo()},
    {"mca.storage", "0x06",
     "storage and replay-protection word (bits 0-1 kind: 0 EMMC, 1 UFS, 2 SPI, 3 none; bit 2 "
     "supported, bit 3 bound, bit 4 rebind allowed, bits 5-9 bind counter, bits 10-13 max rebinds)",
     takes::Number()},
    {"mca.arb_svn", "default",
     "anti-rollback SVN entries: USAGE=CURRENT,MINIMUM separated by ';' (default: 3=2,1)",
     takes::Checked(forms::ArbSvn,
                    "default, or USAGE=CURRENT[,MINIMUM] items separated by ';', numbers at "
                    "most 0xFF")},
    {"mca.arb_svn_status", "0", "engine status of the anti-rollback SVN query (32: disabled)",
     takes::Number(8)},
    {"mca.fuse_dump", "clean", "the 256 bytes of the fuse-state dump as HEX, or clean",
     takes::Checked(forms::FuseDump, "clean, or at most 256 bytes as hexadecimal pairs")},
    {"mca.fuse_dump_status", "0", "engine status of the fuse-state dump", takes::Number(8)},
    {"mca.commit_status", "0",
     "engine status of the commit of changed variables (1: reset needed, 8: nothing to commit)",
     takes::Number(8)},
    {"pci.dev02_vendor", "0x7A1E", "vendor id of the function at 00:02.0 ('none': absent)",
     takes::Number(16, "none")},
    {"pci.dev02_device", "0x9B41", "device id of the function at 00:02.0", takes::Number(16)},
    {"engine.mgmtapp.wired_ipv6",
     "fe80::a65e:60ff:fec1:2201,2001:db8:10:20::1a2b,2001:db8:10:20::1a2c",
     "IPv6 addresses of the wired interface, ','-separated ('': none; 'disabled': IPv6 off)",
     takes::Checked(forms::Ipv6List, "IPv6 addresses separated by ',', nothing, or disabled")},
    {"engine.mgmtapp.wireless_ipv6", "fe80::a65e:60ff:fec1:2202",
     "IPv6 addresses of the wireless interface (as engine.mgmtapp.wired_ipv6)",
     takes::Checked(forms::Ipv6List, "IPv6 addresses separated by ',', nothing, or disabled")},
    {"engine.mgmtapp.ipv6_reply_length", "0",
     "IPv6 replies cut or padded to this many bytes (0: as long as the addresses need)",
     takes::Size(kMiB)},
    {"engine.wlan_card", "0x5A43",
     "WLAN card in the WLAN NIC Support variable: device id, none (no card), missing (no "
     "variable), keep (the mca.* content)",
     takes::Number(32, "none|missing|keep", true)},
    {"engine.soc_config_lock", "keep", "SOC Config Lock fuse in every source: 0, 1 or keep",
     takes::YesNo("keep", true)},
    {"engine.int_version", "1620", "internal build version the engine reports (0xF0/0x13)",
     takes::Number()},
    {"engine.reset_reason", "2",
     "reason of the last engine reset (0xFF/0x1F): 1 firmware reset, 2 global system reset",
     takes::Number(8)},
    {"engine.slots", "0x4B454C56,0x53594E54,0x0",
     "system-integrator slots 1 to 3 (0xFF/0x15), comma-separated u32 values",
     takes::Checked(forms::EngineSlots, "one to three 32-bit numbers separated by ','")},
    {"engine.autotest_state", "1", "self-test state word (7/1): 1 the setting is valid",
     takes::Number()},
    {"engine.autotest", "1", "the self-test runs (7/1, bit 0 of the setting)", takes::YesNo()},
    {"engine.clink", "1", "C-link state (0/0x11): 0 disabled, 1 enabled, other values unknown",
     takes::Number(8)},
    {"engine.mgmtapp.link", "1", "the management application's wired link is up", takes::YesNo()},
    {"touch.present", "1", "the touch controller's client answers on 00:16.4", takes::YesNo()},
    {"touch.max_length", "512", "maximum message length of the touch client", takes::Size(kMiB)},
    {"touch.protocol", "1", "protocol version of the touch client", takes::Number(8)},
    {"touch.fault", "none", "faults of the touch client (as engine.fault)",
     takes::List(CheckClientFaultSetting)},
    {"touch.status", "0", "status of the touch record: 0 success, 6 no sensor, 10 partial",
     takes::Number()},
    {"touch.vendor_id", "0x2B7C", "touch controller's vendor id", takes::Number(16)},
    {"touch.device_id", "0x0C41", "touch controller's device id", takes::Number(16)},
    {"touch.hw_revision", "0x3", "touch controller's hardware revision", takes::Number()},
    {"touch.fw_revision", "0x1021", "touch controller's firmware revision", takes::Number()},
    {"touch.frame_size", "0x4000", "touch controller's frame size", takes::Number()},
    {"touch.feedback_size", "0x200", "touch controller's feedback size", takes::Number()},
    {"touch.sensor_mode", "0", "sensor mode: 0 HID, 1 raw data", takes::Number()},
    {"touch.max_points", "10", "maximum number of touch points", takes::Number(8)},
    {"touch.spi_frequency", "2", "SPI frequency code: 1 17 MHz, 2 30 MHz", takes::Number(8)},
    {"touch.spi_io_mode", "2", "SPI I/O mode: 0 single, 1 dual, 2 quad", takes::Number(8)},
    {"keyprov.max_length", "4096",
     "maximum message length of the key-provisioning information client", takes::Size(kMiB)},
    {"keyprov.protocol", "1", "protocol version of the key-provisioning information client",
     takes::Number(8)},
    {"keyprov.fault", "none", "faults of the key-provisioning information client (as engine.fault)",
     takes::List(CheckClientFaultSetting)},
    {"keyprov.group_id", "0x00000B3C", "anonymous group identity (PREVO group id)",
     takes::Number()},
    {"keyprov.group_rekey", "0", "the group-identity record asks for a re-key (flag bit 6)",
     takes::YesNo()},
    {"keyprov.rekey", "0", "the re-key record asks for a re-key (flag bit 3)", takes::YesNo()},
    {"keyprov.status", "0", "status at byte 12 of the key-provisioning information replies",
     takes::Number()},
    {"keyprov.record_status", "0", "status at byte 24 of the key-provisioning information replies",
     takes::Number()},
    {"keyprov.reply_length", "0", "replies cut or padded to this many bytes (0: 40)",
     takes::Size(kMiB)},
    {"keybox.max_length", "4096", "maximum message length of the keybox client", takes::Size(kMiB)},
    {"keybox.protocol", "1", "protocol version of the keybox client", takes::Number(8)},
    {"keybox.fault", "none", "faults of the keybox client (as engine.fault)",
     takes::List(CheckClientFaultSetting)},
    {"keybox.provisioned", "1", "a keybox is provisioned", takes::YesNo()},
    {"keybox.query_status", "0xF0035", "keybox query status while none is provisioned",
     takes::Number()},
    {"keybox.provision_status", "0", "status of a well-formed keybox provisioning (0 stores it)",
     takes::Number()},
    {"hdcp.max_length", "4096", "maximum message length of the HDCP receiver-key client",
     takes::Size(kMiB)},
    {"hdcp.protocol", "1", "protocol version of the HDCP receiver-key client", takes::Number(8)},
    {"hdcp.fault", "none", "faults of the HDCP receiver-key client (as engine.fault)",
     takes::List(CheckClientFaultSetting)},
    {"hdcp.provisioned", "1", "HDCP receiver keys are provisioned", takes::YesNo()},
    {"hdcp.query_status", "0x6019", "HDCP receiver query status while none are provisioned",
     takes::Number()},
    {"hdcp.provision_status", "0", "status of a well-formed HDCP receiver provisioning",
     takes::Number()},
    {"nic.off_bus", "",
     "network functions that fall off the bus: BB:DD.F=WHEN;... with WHEN now, time:US (virtual "
     "microseconds since power-on), accesses:N (N configuration and BAR accesses answered first) "
     "or progress:P (a progress value a test reports); from then on every read answers all ones "
     "and every write is dropped",
     takes::List(CheckOffBusSetting)},
    {"nic.register_fault", "",
     "registers of network functions that misbehave: BB:DD.F=[config:]OFFSET,KIND[,WHEN];... "
     "with OFFSET a register of the memory BAR (config: of the configuration space), a multiple "
     "of 4, KIND ones (it reads all ones), value:V[/MASK] (the bits of MASK read V), stuck "
     "(writes are dropped, reads keep what it held) or removed (the device is removed at the "
     "read, as a machine emulator removes one: it reads 0 and its configuration file fails), "
     "and WHEN reads:N (after N reads of it) or "
     "time:US (virtual microseconds since power-on); without WHEN from the start",
     takes::List(CheckRegisterFaultSetting)},
    {"nic.test_adapter", "none",
     "test adapters: none, or their locations BB:DD.F separated by ';' (memory BAR above 4 GiB)",
     takes::List(CheckTestAdapterSetting)},
    {"nic.test_adapter_device", "0x0EA0", "device id of the test adapters: 0x0EA0-0x0EA2",
     takes::NumberIn("0x0EA0|0x0EA1|0x0EA2")},
    {"nic.test_adapter_driver", "", "OS network driver bound to the test adapters ('': none)",
     takes::Checked(forms::DriverName, "a driver's name (no blanks, no '/'), or nothing")},
    {"nic.quarn", "none", kQuarnHelp.c_str(), takes::List(CheckQuarnSetting)},
    {"nic.quarn_fault", "none", kQuarnFaultHelp.c_str(), takes::List(CheckQuarnFaultSetting)},
    {"nic.selka", "none",
     "Selka 10/100 adapters: none, or their locations BB:DD.F separated by ';'",
     takes::List(CheckSelkaSetting)},
    {"nic.selka_device", "0x1229", "device id of the Selka adapters (one of the family's 41)",
     takes::Number(16)},
    {"nic.selka_revision", "8", "PCI revision of the Selka adapters (below 8: 22-byte configure)",
     takes::Number(8)},
    {"nic.selka_eeprom_words", "256", "words of the Selka adapters' Microwire EEPROM: 64 or 256",
     takes::NumberIn("64|256")},
    {"nic.selka_fibre", "0", "the Selka adapters are the fibre board (its subsystem ids)",
     takes::YesNo()},
    {"nic.selka_link", "1", "a link partner on the Selka adapters' wire", takes::YesNo()},
    {"nic.selka_flash", "0xBFD5", "id of the Selka adapters' parallel flash part (0: none)",
     takes::Number(16)},
    {"nic.selka_fault", "none", kSelkaFaultHelp.c_str(), takes::List(CheckSelkaFaultSetting)},
    {"nic.pondo", "none",
     "Pondo ten-gigabit adapters: none, or their locations BB:DD.F separated by ';'",
     takes::List(CheckPondoSetting)},
    {"nic.pondo_device", "0x1048",
     "device id of the Pondo adapters: 0x1048, 0x109E, 0x1A48, 0x1B48",
     takes::NumberIn("0x1048|0x109E|0x1A48|0x1B48")},
    {"nic.pondo_optics", "KELVO", "vendor name the Pondo optics module reports (five characters)",
     takes::Checked(forms::OpticsVendor, "at most five printable characters")},
    {"nic.pondo_flash", "0xBFD5", "id of the Pondo adapters' parallel flash part (0: none)",
     takes::Number(16)},
    {"nic.pondo_link", "1", "the Pondo adapters have link", takes::YesNo()},
    {"nic.pondo_fault", "none", kPondoFaultHelp.c_str(), takes::List(CheckPondoFaultSetting)},
    {"nic.gelda", "none",
     "Gelda controllers: none, or PRESET@BB:DD.F separated by ';' (presets ga04-copper, "
     "ga05-copper, ga04-fiber, ga05-serdes, ga06-copper, ga17-csr, and one per later generation "
     "and board, ga01-fiber-r2 to ga22-copper: see emulator/nic/gelda/gelda_generation_presets.h; "
     "the chipset parts tesk8lan to ha08-b: see emulator/nic/gelda/gelda_chipset_presets.h)",
     takes::List(CheckGeldaSetting)},
    {"nic.gelda_partner", "negotiates",
     "link partner of the Gelda controllers: negotiates, forced, never (copper: negotiation "
     "never completes), none",
     takes::Words("negotiates|forced|never|none")},
    {"nic.gelda_autoneg_ms", "1500", "virtual time a copper negotiation takes, in milliseconds",
     takes::Number()},
    {"nic.gelda_pf_driver", "answers",
     "the PF driver behind the VFs of the Gelda controllers with virtual functions (ga16): "
     "answers, silent",
     takes::Words("answers|silent")},
    {"nic.gelda_fault", "none", kGeldaFaultHelp.c_str(), takes::List(CheckGeldaFaultSetting)},
    {"nic.brisa", "none", kBrisaHelp.c_str(), takes::List(CheckBrisaSetting)},
    {"nic.brisa_fault", "none", kBrisaFaultHelp.c_str(), takes::List(CheckBrisaFaultSetting)},
    {"nic.tervo", "none",
     "Tervo controllers: none, or PRESET@BB:DD.F separated by ';' (the presets are the tervo-* "
     "scenario names; without @BB:DD.F at 00:04.0)",
     takes::List(CheckTervoSetting)},
    {"nic.tervo_fault", "none", kTervoFaultHelp.c_str(), takes::List(CheckTervoFaultSetting)},
    {"nic.vardo", "none",
     "two-port cluster adapters of module 4's vendor id: none, or their slots BB:DD separated by "
     "';' (ports on functions 0 and 1)",
     takes::List(CheckVardoSetting)},
    {"nic.vardo_device", "0x0100", "device id of the cluster adapters: 0x0100 or 0x0110",
     takes::NumberIn("0x0100|0x0110")},
    {"nic.vardo_phy", "4,4",
     "PHY types of ports 0 and 1: 1 SerDes, 2 one-gigabit copper, 3/4/8/9 ten-gigabit",
     takes::Checked(forms::VardoPhy, "one or two PHY types (1, 2, 3, 4, 8 or 9) separated by ','")},
    {"nic.vardo_link", "1", "the cluster adapters' ports have a partner that sends frames back",
     takes::YesNo()},
    {"nic.vardo_blank", "0", "the cluster adapters' EEPROM and flash are erased", takes::YesNo()},
    {"nic.vardo_fault", "none", kVardoFaultHelp.c_str(), takes::List(CheckVardoFaultSetting)},
    {"bridge.socket", "",
     "Unix-domain stream socket of an external device model that the remote-device bridge "
     "speaks to ('': no bridge)",
     takes::Checked(forms::SocketPath, "a socket's path of at most 107 bytes, or nothing")},
    {"bridge.devices", "",
     "remote PCI functions: LOCAL=REMOTE locations (BB:DD.F each) separated by ';'; the "
     "library sees the function at LOCAL, the peer's configuration cycles (0xCF8/0xCFC) reach "
     "it at REMOTE",
     takes::Checked(forms::BridgeDevices, "LOCAL=REMOTE items (BB:DD.F each) separated by ';'")},
    {"bridge.memory_base", "0xF0000000",
     "where the bridge places the remote memory BARs (each at the next multiple of its size)",
     takes::Number(64)},
    {"bridge.io_base", "0xE000", "where the bridge places the remote I/O BARs", takes::Number()},
    {"bridge.dma_base", "0",
     "the peer's memory that backs the helper driver's DMA pool (0: the pool stays local); the "
     "library's mappings of the pool and the driver's requests both reach the peer's memory",
     takes::Number(64)},
    {"bridge.dma_size", "0x4000000",
     "bytes of the peer's memory the DMA pool takes (as the helper driver's pool: room for the "
     "families' default rings and buffers)",
     takes::Size(64 * kMiB)},
    {"bridge.vendor", "", "vendor id the library sees for the remote functions ('': the peer's)",
     takes::Number(16, "", true)},
    {"bridge.device", "", "device id the library sees for the remote functions ('': the peer's)",
     takes::Number(16, "", true)},
    {"bridge.subsystem_vendor", "", "subsystem vendor id the library sees ('': the peer's)",
     takes::Number(16, "", true)},
    {"bridge.subsystem", "", "subsystem id the library sees ('': the peer's)",
     takes::Number(16, "", true)},
    {"bridge.clock", "step",
     "step: the peer's clock follows the virtual one (clock_step before a request), none; a "
     "peer that answers clock_step with \"FAIL Unknown command\" has no clock: said once, then "
     "none",
     takes::Words("step|none")},
    {"bridge.timeout_ms", "2000",
     "real milliseconds the peer may take for a reply; a silent peer fails the link",
     takes::Number()},
    {"bridge.trace", "0", "every request to the peer and its reply in the trace", takes::YesNo()},
    {"nic.sulto", "none",
     "Sulto switch endpoints: none, or PRESET@BB:DD.F separated by ';' (the presets are the "
     "sulto-* scenario names; without @BB:DD.F a PF at 00:04.0, a VF at 00:05.0)",
     takes::List(CheckSultoSetting)},
    {"nic.sulto_fault", "none", kSultoFaultHelp.c_str(), takes::List(CheckSultoFaultSetting)},
};

// The scenarios in the order --list prints them: the platform's, then each
// family's. A family whose preset table carries its scenarios appends them
// from there.
const Scenario kPlatformScenarios[] = {
    {"reference", "a supported platform with every feature present", {}},
    {"not-root", "the tools run as an ordinary user", {{"process.uid", "1000"}}},
    {"helper-driver",
     "the helper driver is installed and loaded",
     {{"helper.installed", "1"}, {"helper.loaded", "1"}}},
    {"helper-driver-old",
     "a helper driver of version 1.3 is installed and loaded",
     {{"helper.installed", "1"}, {"helper.loaded", "1"}, {"helper.version", "1.3.0.0"}}},
    {"other-platform",
     "a chipset of platform type 3, which the tools do not support",
     {{"chipset.platform_type", "3"}}},
    {"no-engine-driver", "the host-to-engine driver is not loaded", {{"engine.driver", "0"}}},
    {"silent-engine", "the engine's clients never answer", {{"engine.silent", "1"}}},
    {"silent-keybox", "the keybox client never answers", {{"keybox.fault", "silent"}}},
    {"no-keybox", "no keybox is provisioned", {{"keybox.provisioned", "0"}}},
    {"battery-power", "the platform runs on battery", {{"fwu.power_source", "battery"}}},
    {"smbios3-only",
     "the firmware publishes only the 64-bit SMBIOS entry point, as UEFI firmware often does",
     {{"smbios.entry_point", "64"}}},
    {"strict-devmem",
     "a distribution kernel: /dev/mem refuses the ranges of functions with a driver bound",
     {{"mem.strict_devmem", "1"}}},
    {"update-disabled", "local firmware update is disabled", {{"engine.rule.fw_update", "0"}}},
    {"stalled-update", "the firmware update freezes at 40 percent", {{"fwu.stall_at", "40"}}},
    {"no-remote-management",
     "the platform has no remote management: neither capability nor enablement",
     {{"engine.rule.feature_cap", "0x20020140"}, {"engine.rule.feature_enable", "0x10"}}},
    {"no-touch",
     "no touch controller: enablement bit 4 clear and no client on 00:16.4",
     {{"engine.rule.feature_enable", "0x4"}, {"touch.present", "0"}}},
    {"silent-touch", "the touch controller's client never answers", {{"touch.fault", "silent"}}},
    {"os-network-driver",
     "the two-port adapter is driven by the OS network driver: interfaces eth0 and eth1 up",
     {{"net.interfaces", "eth0=0000:01:00.0/holm;eth1=0000:01:00.1/holm"}}},
};

// The order of the calls shows outside: it is the order of the list, and since FindScenario
// returns the first match it also decides which entry a repeated name means. A family scenario
// that reused a platform name such as "reference" would be listed but could not be selected, so
// names have to be unique over all the tables.
std::vector<Scenario> ListedScenarios() {
  // Copies the constant array into a vector, because the families append through a pointer and
  // need a container that can grow. std::begin and std::end take the length from the array's type,
  // so a row added to kPlatformScenarios is picked up without a count to adjust.
  std::vector<Scenario> all(std::begin(kPlatformScenarios), std::end(kPlatformScenarios));
  AppendSultoScenarios(&all);
  AppendTervoScenarios(&all);
  AppendSelkaScenarios(&all);
  AppendPondoScenarios(&all);
  AppendQuarnScenarios(&all);
  AppendBrisaScenarios(&all);
  AppendVardoScenarios(&all);
  return all;
}

// Filled by one call during static initialisation and constant from then on. FindScenario hands
// out pointers to the elements, and they stay valid because nothing grows or reorders the vector
// afterwards. The families' Append functions run at this point, so whatever they read has to be
// usable that early.
const std::vector<Scenario> kScenarios = ListedScenarios();

}  // namespace

// Base 0 lets the prefix choose the base: "0x1F" gives 31, "31" gives 31 and "010" gives 8, as
// octal. Text that does not start with a number gives 0, and anything after the digits is ignored,
// so "12ab" gives 12. There is no sign of an error: a caller that must tell "0" from a word has to
// look at the text itself. The cast keeps the low 32 bits where unsigned long is wider, so
// "0x100000001" becomes 1.
uint32_t SettingNumber(const std::string& text) {
  return static_cast<uint32_t>(strtoul(text.c_str(), nullptr, 0));
}

// Reads the "NAME=VALUE;NAME=VALUE" form that many settings share. "A=1;;B;C=x=y" gives (A, 1),
// (B, empty) and (C, x=y). The result is a list and not a map, so the order of the text and
// repeated names both survive, and the caller decides what a repeat means. Blanks are not trimmed:
// "A=1; B=2" yields a second name that begins with a blank.
std::vector<std::pair<std::string, std::string>> SettingItems(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> items;
  size_t start = 0;
  // An empty text does not enter the loop and gives an empty list. After the last item start is
  // text.size() + 1, or exactly text.size() when the text ends in ';', and both end the loop:
  // "A=1" and "A=1;" give the same single item.
  while (start < text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    // Has to move on before the test for an empty item. The other way round, the continue would
    // leave start where it is and the loop would find the same ';' for ever. For "A=1;;B" start
    // takes the values 0, 4, 5 and 7, and the item at 4 is the empty one.
    start = end + 1;
    if (item.empty()) continue;
    // The first '=' splits the item, so a value may hold more of them: "/a=text:x=1" gives the
    // name "/a" and the value "text:x=1". An item that begins with '=' is kept with an empty name,
    // unlike in SetPair, so a caller that needs a name has to check for one.
    size_t eq = item.find('=');
    if (eq == std::string::npos) {
      // A bare item is kept rather than dropped, which lets lists of plain words or locations such
      // as "01:00.0;01:00.1" go through the same function. "B" and "B=" both come out as B with an
      // empty value, so a caller cannot tell the two apart.
      items.emplace_back(item, "");
    } else {
      items.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
  }
  return items;
}

namespace {

// The keys by name: a platform's build reads a few hundred settings.
const std::unordered_map<std::string_view, const ScenarioKey*>& KeyIndex() {
  // Built by the first lookup and kept. The language makes the initialisation of a local static
  // happen once even when several threads arrive together. The map is allocated and not deleted,
  // so lookups made while other static objects are being destroyed do not meet a destroyed map.
  // The first lookup has to come after kKeys is initialised: an index made earlier from an empty
  // table would stay empty for the rest of the run.
  static const auto* index = [] {
    auto* byName = new std::unordered_map<std::string_view, const ScenarioKey*>();
    // The index copies neither names nor rows: its string_view keys refer to the names of the
    // table and its values point at the vector's elements. Both hold because kKeys is const and
    // does not move. emplace keeps the first entry for a name, so a second row with the same name
    // would appear in ScenarioKeys but its default and rule would not be used.
    for (const ScenarioKey& k : kKeys) byName->emplace(k.name, &k);
    return byName;
  }();
  return *index;
}

}  // namespace

// Gives the table row of a key, or null when there is none; callers have to test for null. Names
// match exactly, including letter case: "Process.uid" is unknown although "process.uid" exists.
// The pointer leads into kKeys, so it must not be deleted.
const ScenarioKey* FindScenarioKey(const std::string& key) {
  // The string turns into a string_view for the lookup, so no second string is made. The view
  // refers to the caller's key and is used during the find alone, so the caller's string need not
  // outlive the call.
  auto it = KeyIndex().find(key);
  return it == KeyIndex().end() ? nullptr : it->second;
}

// A value that was set wins over the table's default, even when it is empty. With
// engine.mgmtapp.wired_ipv6 set to "" the result is "" and not the three default addresses.
// Defaults are looked up at each read and not copied in, so values_ holds just what a scenario or
// a caller has set.
std::string ScenarioSettings::Get(const std::string& key) const {
  auto it = values_.find(key);
  if (it != values_.end()) return it->second;
  const ScenarioKey* k = FindScenarioKey(key);
  // An unknown key reads as an empty string without an error, so Int gives 0 and Bool gives false
  // for it. The spelling in a builder therefore has to match the table letter for letter. Set, in
  // contrast, refuses a key that is not in the table.
  return k != nullptr ? k->defaultValue : "";
}

// Reads decimal, hexadecimal with 0x and octal with a leading 0: the default "0x7E000000" of
// helper.dma_base gives 2113929216. The result is signed and 64 bits wide, so callers that store
// it in a narrower or unsigned type convert it themselves, as BuildProcess does for the user id.
long long ScenarioSettings::Int(const std::string& key) const {
  // An empty text or a word gives 0. Some keys accept such values beside numbers: net.bind_delay
  // set to "never" reads as 0 here, the same as no delay at all. Code that reads one of those keys
  // has to look at Get for the word before it uses the number. A number beyond the range of long
  // long comes back as the nearest limit.
  return strtoll(Get(key).c_str(), nullptr, 0);
}

// True for "1", "yes", "true" and "on", the words in any letter case. Everything else is false,
// without an error: "0", "no", an empty text, and also "2" or "01", because the text is compared
// and not read as a number.
bool ScenarioSettings::Bool(const std::string& key) const {
  std::string v = Get(key);
  return v == "1" || strcasecmp(v.c_str(), "yes") == 0 || strcasecmp(v.c_str(), "true") == 0 ||
         strcasecmp(v.c_str(), "on") == 0;
}

// The one place in this file that writes values_, so whatever it holds belongs to a known key and
// has passed that key's rule. On false the stored value stays as it was, and an earlier successful
// Set of the same key still counts. The error pointer may be null when the caller needs just the
// result.
bool ScenarioSettings::Set(const std::string& key, const std::string& value, std::string* error) {
  if (const ScenarioKey* k = FindScenarioKey(key)) {
    // The check comes before the store. Many builders return nothing that could report a bad
    // value, so this is where such a value has to be stopped. The rule belongs to the key's row:
    // "2" suits spi.parts, which takes 1 or 2, while "3" does not.
    if (!CheckSetting(key, k->rule, value, error)) return false;
    // The text is stored as it was given and is not brought into a common form, so "0x10" and "16"
    // remain different strings for Get although Int reads both as 16. A later Set of the same key
    // replaces the value.
    values_[key] = value;
    return true;
  }
  // A misspelled key is refused here, at the moment it is set. If it were stored, no builder would
  // ask for it and the platform would quietly keep the default of the key that was meant.
  if (error != nullptr) *error = "unknown key \"" + key + "\" (see --list)";
  return false;
}

// Splits at the first '=' and leaves the rest to the value, since many values contain '='
// themselves: "process.env=A=1;B=2" sets process.env to "A=1;B=2". Nothing is trimmed, so a blank
// before the '=' becomes part of the key and makes it unknown.
bool ScenarioSettings::SetPair(const std::string& pair, std::string* error) {
  size_t eq = pair.find('=');
  // An '=' in first place means an empty key and is refused together with text that has no '=' at
  // all. An empty value is let through: "bridge.socket=" is a well-formed pair, and the key's own
  // rule decides whether nothing is acceptable.
  if (eq == std::string::npos || eq == 0) {
    if (error != nullptr) *error = "expected KEY=VALUE, got \"" + pair + "\"";
    return false;
  }
  // With "spi.parts=1" eq is 9: the key is the first nine characters and the value starts at 10.
  // For a pair that ends in '=' the second substr starts exactly at the end of the string, which
  // is allowed and gives an empty value.
  return Set(pair.substr(0, eq), pair.substr(eq + 1), error);
}

// Returns the table itself and not a copy, in the order of its rows, so references and pointers
// taken from it stay valid while the program runs. Being constant, it cannot drift from the index
// that KeyIndex builds from it.
const std::vector<ScenarioKey>& ScenarioKeys() { return kKeys; }
// Holds the platform's scenarios first and then those of the families, in the order in which
// ListedScenarios appends them. FindScenario searches the same vector, so a caller that walks this
// list finds the names BuildScenario accepts.
const std::vector<Scenario>& Scenarios() { return kScenarios; }

// Returns the first scenario with exactly this name, or null. The result points into kScenarios
// and belongs to it. A plain walk is enough, because BuildScenario looks up one name per build,
// whereas the keys are looked up for each setting read and have an index for that.
const Scenario* FindScenario(const std::string& name) {
  for (const Scenario& s : kScenarios) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

// Adds the scenario's values to what the settings already hold; it does not clear them first.
// Values set before the call survive unless the scenario names the same key. An unknown name
// changes nothing, but a value refused part-way leaves the earlier ones of the scenario stored, so
// after false the settings should be thrown away, as BuildScenario does.
bool ScenarioSettingsFor(const std::string& name, ScenarioSettings* settings, std::string* error) {
  const Scenario* scenario = FindScenario(name);
  if (scenario == nullptr) {
    if (error != nullptr) *error = "unknown scenario \"" + name + "\" (see --list)";
    return false;
  }
  // A scenario lists just its differences from the defaults. "reference" has an empty list, so the
  // loop does nothing and each key keeps its default. "no-touch" sets two keys:
  // engine.rule.feature_enable goes from 0x14 to 0x4, which clears bit 4 and keeps bit 2, and
  // touch.present becomes 0.
  for (const auto& kv : scenario->settings) {
    // Scenario values go through the same check as those of a caller, so a mistake in a scenario
    // table shows as an error when that scenario is chosen and not as an odd platform. A key
    // repeated within one scenario takes its last value.
    if (!settings->Set(kv.first, kv.second, error)) return false;
  }
  return true;
}

namespace {

// The families' builders, in build order, with the keys that place their
// devices.
const struct {
  // Serves the messages about clashes and does not switch the builder on or off: each builder is
  // called in every build and reads its own settings. The key is also recorded as the owner of the
  // locations the builder fills, so it has to be the setting through which a user places the
  // devices.
  const char* key;
  // The builders share this signature and return nothing, so they cannot say that a location was
  // taken. BuildNicFamilies finds that out itself by comparing the PCI tree before and after each
  // call. A new family needs just a row here to be covered by the same check.
  void (*build)(EmulatedPlatform& platform, const ScenarioSettings& settings);
} kNicBuilders[] = {
    {"nic.test_adapter", BuildTestAdapters}, {"nic.quarn", BuildQuarnAdapters},
    {"nic.pondo", BuildPondoAdapters},       {"nic.selka", BuildSelkaAdapters},
    {"nic.gelda", BuildGeldaAdapters},       {"nic.brisa", BuildBrisaAdapters},
    {"nic.tervo", BuildTervoAdapters},       {"nic.vardo", BuildVardoCards},
    {"nic.sulto", BuildSultoAdapters},
};

// Builds the network devices; false, naming both, when one lands where a
// function of this build is already (the platform's own or one another key
// placed): the PCI tree holds one function at a location, and the second
// would take the first one's place without a word. `earlier` are the
// functions a build before this one left in the platform, which this one
// replaces.
bool BuildNicFamilies(EmulatedPlatform& platform, const ScenarioSettings& settings,
                      const std::vector<std::shared_ptr<PciFunction>>& earlier,
                      std::string* error) {
  // Compares the objects and not their addresses. A function of this build can sit at the same
  // location as one left by the build before, and a test by address would take the new one for the
  // old and hide a real clash.
  auto fromEarlier = [&](const std::shared_ptr<PciFunction>& fn) {
    for (const auto& e : earlier) {
      if (e == fn) return true;
    }
    return false;
  };
  // Used for the wording of the error alone; whether there is a clash is decided by the objects in
  // the tree. The keys are the full names of the addresses, with the segment, so equal bus, device
  // and function numbers in two segments do not get mixed up.
  std::map<std::string, std::string> owners;  // by location: what put the function there
  // Runs before the first family builder, so whatever is in the tree now counts as the platform's.
  // On a platform that is built again this can include functions an earlier build left behind;
  // they get the same label here, and fromEarlier lets them be replaced without an error.
  for (const auto& fn : Pci(platform)->Functions()) {
    owners[fn->address.Name()] = "a function of the platform";
  }
  for (const auto& builder : kNicBuilders) {
    // A copy on purpose of the list of shared pointers and not a reference to it. The builder may
    // replace entries in the tree, and the copy still shows what was there. It also keeps replaced
    // functions alive, so a new object cannot come to lie at the memory address of an old one and
    // pass for it in the pointer comparison below.
    const std::vector<std::shared_ptr<PciFunction>> before = Pci(platform)->Functions();
    builder.build(platform, settings);
    for (const auto& old : before) {
      // Asks the tree who answers at that location now. Going by location and not by position in
      // the list matters, since a builder may add functions and so shift the others.
      std::shared_ptr<PciFunction> now = Pci(platform)->Find(old->address);
      // Three outcomes are fine: nothing is at the location any more, the same object is still
      // there, or the object that went was left by an earlier build. What remains is a function of
      // this build that another one has displaced, which is a clash. Without the last test,
      // building twice on one platform with the same adapters could fail on the adapters of the
      // first round.
      if (now == nullptr || now == old || fromEarlier(old)) continue;
      // The message is optional but the failure is not: a caller that passes null still gets false
      // from the return below.
      if (error != nullptr) {
        // Cuts the first five characters, the segment with its colon, so that "0000:05:00.0" reads
        // "05:00.0", the form in which the settings give locations. If nic.quarn and nic.pondo
        // both name the free location 05:00.0, the text becomes "nic.pondo places a device at
        // 05:00.0, where nic.quarn is already: two devices at one location". The later builder in
        // the table is the one reported as placing the device.
        const std::string at = old->address.Name().substr(5);
        *error = std::string(builder.key) + " places a device at " + at + ", where " +
                 owners[old->address.Name()] + " is already: two devices at one location";
      }
      // Stops at the first clash. The builder has already put its device into the tree and nothing
      // is taken back, so after false the platform is only partly built: the remaining families,
      // the faults and the remote devices are absent.
      return false;
    }
    for (const auto& fn : Pci(platform)->Functions()) {
      // emplace leaves an existing entry alone, so just the locations that had no owner before get
      // this builder's key. An assignment here would relabel the whole tree with the latest key
      // after each round, and the error would then blame the wrong setting.
      owners.emplace(fn->address.Name(), builder.key);
    }
  }
  // Reached when no builder displaced a function of this build. Families that were given no
  // location pass through the same loop; if they leave the tree unchanged, each comparison finds
  // the same object.
  return true;
}

}  // namespace

// Builds the whole platform from checked settings, either on a fresh EmulatedPlatform or on one
// that was built before. The settings are read and not changed, so one set can serve several
// builds. The order of the calls is part of the behaviour: a new builder belongs after those whose
// parts it uses and before those that use its own.
bool BuildPlatform(EmulatedPlatform& platform, const ScenarioSettings& settings,
                   std::string* error) {
  // The functions have to be noted before the first builder touches the tree. Taken after
  // BuildPci, the list would hold functions of this build too, and BuildNicFamilies would then
  // accept an adapter that displaces one of them.
  std::vector<std::shared_ptr<PciFunction>> earlier;
  // A platform that has not been built yet has no "pci" component; the list then stays empty and
  // every displaced function counts as a clash. On a second build the copied shared pointers keep
  // the old functions alive until this call returns, which BuildNicFamilies relies on when it
  // compares objects.
  if (auto pci = platform.Component<PciTopology>("pci")) earlier = pci->Functions();
  // Each model adds its part, in dependency order.
  BuildProcess(platform, settings);
  BuildSystemPrograms(platform, settings);
  // The tree comes before the builders that change it: BuildEnginePci swaps one function for its
  // own model, the network families add theirs, and the remote devices may replace some. The
  // snapshot above has already been taken at this point.
  BuildPci(platform, settings);
  // Replaces 00:16.0 with its register model: before anything hangs off it.
  BuildEnginePci(platform, settings);
  BuildSmbios(platform, settings);
  BuildPhysicalMemory(platform, settings);
  BuildChipsetWindows(platform, settings);
  // After the ECAM window and the SMBIOS model: the MCFG and "_SM_" name them.
  BuildPcieHierarchy(platform, settings);
  BuildFirmwareTables(platform, settings);
  BuildSpiFlash(platform, settings);
  BuildHelperDriver(platform, settings);
  // Interfaces of the PCI functions and the drivers bound to them.
  BuildOsNetDriver(platform, settings);
  BuildEngineDevice(platform, settings);
  // Comes before the builders that extend engine clients with further messages, such as
  // BuildEngineMgmtSettings below. An extension placed above this call would run before the
  // clients are built.
  BuildEngineClients(platform, settings);
  // The firmware-update messages and progress, on the update client.
  BuildUpdateClient(platform, settings);
  BuildMcaClient(platform, settings);
  // Further requests of the engine-management and management-application
  // clients, and the touch controller on 00:16.4.
  BuildEngineMgmtSettings(platform, settings);
  BuildLinkStatus(platform, settings);
  BuildTouchClient(platform, settings);
  // The last client builder before the platform facts, which are to find the engine's clients in
  // place. A builder for a further client belongs above that step and not after it.
  BuildKeyClients(platform, settings);
  // After the PCI tree, the engine clients and the MCA client.
  BuildPlatformFacts(platform, settings);
  // Network functions, after the address map they are placed in.
  if (!BuildNicFamilies(platform, settings, earlier, error)) return false;
  // The network functions that fall off the bus and their registers that
  // misbehave, once they are all built.
  BuildNicOffBus(platform, settings);
  // The settings of this step name functions by location and offset, as in "05:00.0=0x10,ones", so
  // those functions have to be in the tree already. That is why it follows BuildNicFamilies and is
  // skipped when that fails.
  BuildNicRegisterFaults(platform, settings);
  // Last: a remote function takes the place of a model at its location.
  BuildRemoteDevices(platform, settings);
  // The placing of network devices is the one step whose failure is passed on. The other builders
  // are called without looking at a result, so true does not mean that each of them found its
  // settings sensible; refusing bad values is the task of the rules in ScenarioSettings::Set.
  return true;
}

// The usual way in for a caller with a scenario name and some KEY=VALUE texts. All settings are
// collected and checked before BuildPlatform runs, so a wrong name, key or value returns false
// with the platform untouched. A clash of two devices is different: it is found during the build
// and leaves the platform partly built.
bool BuildScenario(EmulatedPlatform& platform, const std::string& name,
                   const std::vector<std::string>& extraPairs, std::string* error) {
  // A new object for each call, so nothing set for one build carries over to the next, and values
  // stored before a failure vanish with it.
  ScenarioSettings settings;
  if (!ScenarioSettingsFor(name, &settings, error)) return false;
  // The caller's pairs come after the scenario because the later Set wins: "battery-power" with
  // the pair "fwu.power_source=ac" builds a platform on mains power. Applied first, the pair would
  // be overwritten by the scenario. Among the pairs themselves the last one for a key counts.
  for (const std::string& pair : extraPairs) {
    // The first bad pair ends the call and its message is the one the caller sees; the pairs after
    // it are not looked at.
    if (!settings.SetPair(pair, error)) return false;
  }
  return BuildPlatform(platform, settings, error);
}

}  // namespace emu
