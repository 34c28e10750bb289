// The modules' own road to their device, and the gone rule.
//
// A family module reaches the registers, the configuration space, the
// EEPROM words and the NVM ownership of the adapter it works on through the
// _VekModule functions below: one call from the module to the record's
// operation slot, with the trace line of the access written here, once. The
// record is the module's own and already valid, so nothing here tests the
// handle (a NULL one, a virtual function's parent that is not open, answers
// VEK_INVALID_ADAPTER_HANDLE). The public Vek functions of the same names are for programs: each
// is its handle test in front of the same code, so a debug log reads the
// same whichever way an access came.
//
// A device that is gone (surprise removal, a function that fell off the
// bus) answers every memory read with all ones. A MAC-register read of all
// ones, a failed configuration read of the adapter's own function and an
// identity no live device reports (an all-zero, all-ones or multicast MAC
// address) are confirmed once through configuration space; a device that
// does not answer there is gone. Gone is sticky for the record: every later
// public call on it is refused at once, every device wait of a call that
// runs on it is cut short (the module's own code runs on as it would on the
// dead part, its accesses answered by the bus), and every public call on
// the handle during which or after which the device was found gone returns
// VEK_CANNOT_ACCESS_REGISTERS, whatever its operation returned. Release,
// stop and reset of a gone adapter still do their software teardown (and
// the release answers 0: the handle is given back). A read that is not all
// ones costs nothing more.
#pragma once

#include <stdint.h>

#include <type_traits>

#include "vek.h"

struct AdapterStructure;

/* ------------------------------------------------------------------------ */
/* Gone devices                                                             */
/* ------------------------------------------------------------------------ */

// Live records marked gone, and records marked gone since the library
// started: the public calls' guards read these two words, so a healthy
// process pays two loads per call.
extern uint32_t Global_VekGoneRecords;
extern uint32_t Global_VekGoneEvents;

// Confirms a suspicious answer with one configuration read of the function
// (the vendor id; a virtual function's class dword, since its vendor id
// reads 0xFFFF by definition). True, and the record marked gone, when the
// function does not answer: the read fails (its sysfs entry has gone) or
// reads all ones. A record already gone is not read again.
bool _VekConfirmAdapterGone(AdapterStructure* adapter);
// Marks the record gone without asking the device (a caller that has seen
// the function's configuration space vanish itself).
void _VekMarkAdapterGone(AdapterStructure* adapter);
// The record leaves the gone count (it is being freed).
void _VekForgetGoneAdapter(AdapterStructure* adapter);
// True for a MAC address no live device reports: all zeros, all ones or a
// multicast address.
bool _VekIsImplausibleMacAddress(const uint8_t* address);

// Public calls under way: 0 while a program's own call is not inside one.
extern uint32_t Global_VekPublicCallDepth;

// The guard of every public call that reaches a device (a virtual
// function's device is gone also when its physical function's is): before the call a
// gone record is refused (a teardown call goes on, its waits cut short);
// after it, a record found gone during the call turns the call's result
// into the gone result. Nested public calls (a module that calls a public
// function) run and hand their operation's result on unchanged; the
// outermost call answers for the device, and its window of cut waits
// closes when it returns.
struct VekPublicCall {
  uint32_t Events;  // Global_VekGoneEvents when the call began
  uint8_t WasGone;  // the record was gone when the call began
  uint8_t Outer;    // the outermost public call of the stack
};
// True when the call must not run (the record is gone and the call is not a
// teardown). The handle may be any value.
bool _VekPublicCallRefused(VekAdapterHandle handle, uint8_t teardown);
VekPublicCall _VekPublicCallBegin(VekAdapterHandle handle);
// True when the call's result must become the gone result. The handle is
// read only when it is still live.
bool _VekPublicCallEnd(const VekPublicCall& call, VekAdapterHandle handle);
// A call that answered a failed status: the outermost one asks the device
// once whether it is still there (a device removed under a machine emulator
// reads zeros, which no read of all ones reveals, so a poll or a handshake
// just fails). A call that succeeds pays nothing, and so does one refused
// for its arguments or failed on a configuration access.
void _VekPublicCallFailed(const VekPublicCall& call, VekAdapterHandle handle, VekStatus result);
// A guarded call's result that is a failed status (only a function whose
// gone result is VEK_CANNOT_ACCESS_REGISTERS answers a status) asks the
// device, as _VekPublicCallFailed says.
template <typename Result, typename Gone>
inline void _VekJudgeGuardedResult(const VekPublicCall& call, VekAdapterHandle handle,
                                   const Result& result, const Gone& goneResult) {
  if constexpr (std::is_same_v<Result, VekStatus> && std::is_same_v<Gone, VekStatus>) {
    if (__builtin_expect(result != VEK_SUCCESS, 0) && goneResult == VEK_CANNOT_ACCESS_REGISTERS) {
      _VekPublicCallFailed(call, handle, result);
    }
  }
}

// The guard around one public call: refused at once, or run and judged.
// goneResult is what the function returns for a gone device.
#define VEK_GUARDED_RETURN(handle, teardown, goneResult, call)           \
  do {                                                                   \
    if (_VekPublicCallRefused((handle), (teardown))) {                   \
      return goneResult;                                                 \
    }                                                                    \
    VekPublicCall vekGuard_ = _VekPublicCallBegin(handle);               \
    auto vekResult_ = (call);                                            \
    _VekJudgeGuardedResult(vekGuard_, (handle), vekResult_, goneResult); \
    if (_VekPublicCallEnd(vekGuard_, (handle))) return goneResult;       \
    return vekResult_;                                                   \
  } while (0)
// The same for a function without a result.
#define VEK_GUARDED_VOID(handle, teardown, call)                  \
  do {                                                            \
    if (_VekPublicCallRefused((handle), (teardown))) return;      \
    VekPublicCall vekGuard_ = _VekPublicCallBegin(handle);        \
    (call);                                                       \
    (void)_VekPublicCallEnd(vekGuard_, (handle)); /* no result */ \
  } while (0)

/* ------------------------------------------------------------------------ */
/* Registers                                                                */
/* ------------------------------------------------------------------------ */

// MAC registers: the slot's answer; a successful access is traced as the
// public functions trace it. A read of all ones is confirmed (once per
// record). Accesses of a gone device still go out: the bus answers reads
// with all ones and drops writes, and what the module gives back (a
// semaphore, an ownership) it has given back should the device answer
// again.
VekStatus _VekModuleReadMacRegister32(AdapterStructure* adapter, uint32_t offset, uint32_t* value);
VekStatus _VekModuleReadMacRegister16(AdapterStructure* adapter, uint32_t offset, uint16_t* value);
VekStatus _VekModuleReadMacRegister8(AdapterStructure* adapter, uint32_t offset, uint8_t* value);
VekStatus _VekModuleWriteMacRegister32(AdapterStructure* adapter, uint32_t offset, uint32_t value);
VekStatus _VekModuleWriteMacRegister16(AdapterStructure* adapter, uint32_t offset, uint16_t value);
VekStatus _VekModuleWriteMacRegister8(AdapterStructure* adapter, uint32_t offset, uint8_t value);
// PHY, mPHY and side-band registers: success and failure both traced.
VekStatus _VekModuleReadPhyRegister16(AdapterStructure* adapter, uint32_t reg, uint16_t* value);
VekStatus _VekModuleReadPhyRegister16Ex(AdapterStructure* adapter, uint32_t page, uint32_t reg,
                                        uint16_t* value);
VekStatus _VekModuleWritePhyRegister16(AdapterStructure* adapter, uint32_t reg, uint16_t value);
VekStatus _VekModuleWritePhyRegister16Ex(AdapterStructure* adapter, uint32_t page, uint32_t reg,
                                         uint16_t value);
VekStatus _VekModuleReadMphyRegister32(AdapterStructure* adapter, uint32_t offset, uint32_t* value);
VekStatus _VekModuleWriteMphyRegister32(AdapterStructure* adapter, uint32_t offset, uint32_t value,
                                        uint8_t laneFlag);
VekStatus _VekModuleReadSideBandRyvelRegister32(AdapterStructure* adapter, uint32_t offset,
                                                uint32_t destination, uint32_t* value);
VekStatus _VekModuleWriteSideBandRyvelRegister32(AdapterStructure* adapter, uint32_t offset,
                                                 uint32_t destination, uint32_t value);

// The register's value inside an expression: 0 when the read fails or the
// handle is not live (all ones from a gone device, as the part itself
// answers). The one register helper that tests its handle: it takes any
// value a caller holds.
uint32_t _VekReadMacReg(AdapterStructure* adapter, uint32_t offset);
uint64_t _VekRead64BitMacReg(AdapterStructure* adapter, uint32_t offset);

// The adapter's own configuration space, dword by dword (index = offset /
// 4): a failed read, or a vendor id of all ones in dword 0, is confirmed as
// a gone device, and a gone device fails at once.
VekStatus _VekModuleReadPciConfig32(AdapterStructure* adapter, uint32_t dword, uint32_t* value);
VekStatus _VekModuleWritePciConfig32(AdapterStructure* adapter, uint32_t dword, uint32_t value);

/* ------------------------------------------------------------------------ */
/* EEPROM words and NVM ownership                                           */
/* ------------------------------------------------------------------------ */

// EEPROM (or shadow-RAM) words through the record's slots, traced under the
// EEPROM mask. A write answers success only when every word it wrote reads
// back as written; one that does not fails with VEK_EEPROM_WRITE_FAILURE.
VekStatus _VekModuleReadEeprom16(AdapterStructure* adapter, uint32_t wordOffset, uint16_t* value);
VekStatus _VekModuleWriteEeprom16(AdapterStructure* adapter, uint32_t wordOffset, uint16_t value);
VekStatus _VekModuleReadEepromBuffer16(AdapterStructure* adapter, uint32_t wordOffset,
                                       uint32_t wordCount, uint16_t* words);
VekStatus _VekModuleWriteEepromBuffer16(AdapterStructure* adapter, uint32_t wordOffset,
                                        uint32_t wordCount, uint16_t* words);
// Reads the words back through the record's EEPROM read slot and compares
// them with what was written: 0, VEK_EEPROM_WRITE_FAILURE for a word that
// differs, or the read's failure. The step every EEPROM and shadow-RAM
// write path ends with.
VekStatus _VekVerifyEepromWords(AdapterStructure* adapter, uint32_t wordOffset, uint32_t wordCount,
                                const uint16_t* expected);
// Reads a flash range back through the record's flash read slots (dwords
// where the range allows, else bytes) and compares it with what was written:
// 0, VEK_FLASH_WRITE_FAILED for a byte that differs (*mismatchOffset, when
// given, its flash offset), or the read's failure.
VekStatus _VekVerifyFlashRange(AdapterStructure* adapter, uint32_t flashOffset,
                               const uint8_t* expected, uint32_t length, uint32_t* mismatchOffset);

// Flash ownership against the adapter's firmware, idempotent through the
// record's two ownership flags; PHY flash and PHY interface ownership.
VekStatus _VekModuleAcquireFlashOwnership(AdapterStructure* adapter, uint8_t forWriting);
VekStatus _VekModuleReleaseFlashOwnership(AdapterStructure* adapter);
VekStatus _VekModuleAcquirePhyFlashOwnership(AdapterStructure* adapter);
VekStatus _VekModuleReleasePhyFlashOwnership(AdapterStructure* adapter);
VekStatus _VekModuleAcquirePhyInterfaceOwnership(AdapterStructure* adapter);
VekStatus _VekModuleReleasePhyInterfaceOwnership(AdapterStructure* adapter);

/* ------------------------------------------------------------------------ */
/* Every other operation the modules ask of one another                     */
/* ------------------------------------------------------------------------ */

// The plain operations: the row's argument test, the empty slot, then the
// slot (vek_adapter_slots.def, VEK_RULE rows; no handle test).
#define VEK_SLOT_MODULE_VEK_RULE(operation, ret, params) ret _VekModule##operation params;
#define VEK_SLOT_MODULE_VEK_OWN(operation, ret, params)
#define VEK_SLOT_MODULE_VEK_NONE(operation, ret, params)
#define VEK_SLOT(number, operation, ret, params, args, kind, name, badHandle, test, testResult, \
                 empty)                                                                         \
  VEK_SLOT_MODULE_##kind(operation, ret, params)
#include "vek_adapter_slots.def"
#undef VEK_SLOT
#undef VEK_SLOT_MODULE_VEK_RULE
#undef VEK_SLOT_MODULE_VEK_OWN
#undef VEK_SLOT_MODULE_VEK_NONE

// The public functions with logic of their own: each one's body, the public
// function without its guard (public_functions.def).
#define VEK_PUBLIC(ret, name, params, args, goneResult, teardown) ret _VekModule##name params;
#define VEK_PUBLIC_VOID(name, params, args, teardown) void _VekModule##name params;
#include "vek/src/adapter/public_functions.def"
#undef VEK_PUBLIC
#undef VEK_PUBLIC_VOID
