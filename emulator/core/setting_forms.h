// The forms of the settings whose value is text: names, versions,
// addresses, item lists. Each check answers whether the value has its
// form, and when it has not, may say which part is wrong (`why`); the key
// table gives each check with the text that says what the value takes
// (takes::Checked), and the refusal names the key, the value and both.
#pragma once

#include <string>

namespace emu {
namespace forms {

using Check = bool (*)(const std::string& value, std::string* why);

// Printable characters (blanks included), at most as many as a field of
// uname holds (64): the machine, release and host names.
bool UnameField(const std::string& value, std::string* why);
// Printable characters and blanks, tabs and line ends: a kernel log.
bool KernelLog(const std::string& value, std::string* why);
// Printable characters (blanks included), or nothing: a table's or a
// program's text.
bool Line(const std::string& value, std::string* why);
// A string of a firmware table: any bytes but NUL and line ends (firmware
// puts what it likes there, and the tools must cope with it).
bool TableString(const std::string& value, std::string* why);
// NAME=VALUE items separated by ';', NAME a variable name.
bool Environment(const std::string& value, std::string* why);
// "none", or a version as modinfo shows it: 1 to 64 printable characters
// without blanks.
bool DriverVersion(const std::string& value, std::string* why);
// A version the helper driver reports: 1 to 31 printable characters
// without blanks; FileVersion also takes nothing.
bool HelperVersion(const std::string& value, std::string* why);
bool HelperFileVersion(const std::string& value, std::string* why);
// SSSS:BB:DD.F items separated by ';'.
bool FullLocations(const std::string& value, std::string* why);
// NAME=SSSS:BB:DD.F/DRIVER[/down][/no-net-dir] items separated by ';'.
bool NetInterfaces(const std::string& value, std::string* why);
// "none", or COMMAND[=ERRNO] items separated by ','.
bool EthtoolFaults(const std::string& value, std::string* why);
// FACP, MCFG and ASF! separated by ',', or nothing.
bool RsdtTables(const std::string& value, std::string* why);
// At most 6 printable characters.
bool IbftOemId(const std::string& value, std::string* why);
// One or two BB:DD.F separated by ','.
bool IbftNics(const std::string& value, std::string* why);
// PORT:OFFSET=VALUE items separated by ';'.
bool Sideband(const std::string& value, std::string* why);
// At most five 32-bit numbers separated by ',', or nothing.
bool ProtectedRanges(const std::string& value, std::string* why);
// Function numbers 0 to 7 separated by ',', or nothing.
bool Functions(const std::string& value, std::string* why);
// Four 16-bit numbers separated by ',', or nothing.
bool OrakbxVersion(const std::string& value, std::string* why);
// "pci", "none" or six 32-bit numbers separated by ','.
bool SmbiosFwsts(const std::string& value, std::string* why);
// major.minor.hotfix.build, 16-bit numbers.
bool EngineVersion(const std::string& value, std::string* why);
// ID=VALUE items separated by ';', 32-bit numbers.
bool NumberPairs(const std::string& value, std::string* why);
// ID=major.minor.hotfix.build[/vendor id[/TCB SVN]] items separated by ';'.
bool EngineModules(const std::string& value, std::string* why);
// ID=INSTANCE[/EXPECTED] items separated by ';'.
bool EngineIpu(const std::string& value, std::string* why);
// Six hexadecimal pairs separated by ':' or '-'.
bool Mac(const std::string& value, std::string* why);
// Four decimal numbers 0 to 255 separated by '.'.
bool Ipv4(const std::string& value, std::string* why);
// IPv6 addresses separated by ',', nothing, or "disabled".
bool Ipv6List(const std::string& value, std::string* why);
// 8-4-4-4-12 hexadecimal digits; OptionalUuid also takes nothing.
bool Uuid(const std::string& value, std::string* why);
bool OptionalUuid(const std::string& value, std::string* why);
// PATH=HEX, PATH=text:TEXT or PATH=missing items separated by ';'.
bool EngineFiles(const std::string& value, std::string* why);
// RECORD=VALUE items separated by ';': a policy record (0 to 54) and a
// 32-bit value.
bool PolicyRecords(const std::string& value, std::string* why);
// Paths (from '/') separated by ';'.
bool EnginePaths(const std::string& value, std::string* why);
// "default", or USAGE=CURRENT[,MINIMUM] items separated by ';', 8-bit numbers.
bool ArbSvn(const std::string& value, std::string* why);
// "clean", or at most 256 bytes as hexadecimal pairs.
bool FuseDump(const std::string& value, std::string* why);
// One to three 32-bit numbers separated by ','.
bool EngineSlots(const std::string& value, std::string* why);
// A driver's name (printable, no blanks, no '/'), or nothing.
bool DriverName(const std::string& value, std::string* why);
// At most five printable characters.
bool OpticsVendor(const std::string& value, std::string* why);
// One or two PHY types 1, 2, 3, 4, 8 or 9 separated by ','.
bool VardoPhy(const std::string& value, std::string* why);
// A Unix-domain socket's path (at most 107 bytes), or nothing.
bool SocketPath(const std::string& value, std::string* why);
// LOCAL=REMOTE items (BB:DD.F each) separated by ';'.
bool BridgeDevices(const std::string& value, std::string* why);

}  // namespace forms
}  // namespace emu
