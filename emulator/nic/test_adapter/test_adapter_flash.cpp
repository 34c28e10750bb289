/*
 * Puts flash models behind registers in the adapter's BAR and, if asked, behind a window in the
 * physical address map. Writes to FLCTL and FLDATA are stored in the shared TestAdapterFlash and
 * passed on by DriveLines, which uses both words together, so a write to one register keeps the
 * lines of the other. The caller must keep the returned object: the callbacks of FLCTL, FLDATA and
 * FLWE hold it weakly, and nothing here stores it elsewhere.
 */
#include "emulator/nic/test_adapter/test_adapter_flash.h"

#include <vector>

#include "emulator/nic/common/model_registers.h"
#include "emulator/platform/physical_memory.h"

namespace emu {

namespace {

// The window sits this far above the register BAR.
const uint64_t kWindowDistance = 0x1000000000ull;

// The lines reach the part while the host holds them; changed says whether
// the write moved one of them.
void DriveLines(TestAdapterFlash& flash, bool changed) {
  if (!flash.serial) return;
  if (flash.handshake && !flash.grant.Granted()) {
    // The new line state is already stored in flash, so the next write made under the grant drives
    // it. Raising the clock without the grant adds one here; writing the same value again adds
    // none.
    if (changed) ++flash.ungrantedLineWrites;
    return;
  }
  // Select is passed as the level of the line, so true means deselected.
  flash.serial->SetLines((flash.lines & kFlashLineSelect) != 0,
                         (flash.lines & kFlashLineClock) != 0, (flash.data & kFlashDataIn) != 0);
}

RegisterDef LinesRegister(std::weak_ptr<TestAdapterFlash> weak) {
  RegisterDef def;
  def.offset = kTestAdapterFlashLines - kTestAdapterFlashBlock;
  def.name = "FLCTL";
  // The part starts deselected, matching the initial value of TestAdapterFlash::lines.
  def.reset = kFlashLineSelect;
  def.readOnly = kFlashLineGrant;
  def.onRead = [weak](RegisterBank&, uint32_t held) {
    std::shared_ptr<TestAdapterFlash> flash = weak.lock();
    if (!flash) return held;
    // Without the handshake the grant follows the request bit: a held 0x12 (request and select)
    // reads as 0x32.
    bool granted = flash->handshake ? flash->grant.Poll() : (held & kFlashLineRequest) != 0;
    return (held & ~kFlashLineGrant) | (granted ? kFlashLineGrant : 0);
  };
  def.onWrite = [weak](RegisterBank&, const RegisterWrite& w) {
    std::shared_ptr<TestAdapterFlash> flash = weak.lock();
    if (!flash) return;
    // The request is passed on first, so that DriveLines judges this write by the request it
    // carries.
    flash->grant.SetRequest((w.after & kFlashLineRequest) != 0);
    flash->lines = w.after;
    DriveLines(*flash, ((w.before ^ w.after) & (kFlashLineClock | kFlashLineSelect)) != 0);
  };
  return def;
}

RegisterDef DataRegister(std::weak_ptr<TestAdapterFlash> weak) {
  RegisterDef def;
  def.offset = kTestAdapterFlashData - kTestAdapterFlashBlock;
  def.name = "FLDATA";
  def.readOnly = kFlashDataOut;
  def.onRead = [weak](RegisterBank&, uint32_t held) {
    std::shared_ptr<TestAdapterFlash> flash = weak.lock();
    // An undriven data-out line floats high.
    bool out = !flash || !flash->serial || flash->serial->DataOut();
    return (held & ~kFlashDataOut) | (out ? kFlashDataOut : 0);
  };
  def.onWrite = [weak](RegisterBank&, const RegisterWrite& w) {
    std::shared_ptr<TestAdapterFlash> flash = weak.lock();
    if (!flash) return;
    flash->data = w.after;
    DriveLines(*flash, ((w.before ^ w.after) & kFlashDataIn) != 0);
  };
  return def;
}

RegisterDef WriteEnableRegister(std::weak_ptr<TestAdapterFlash> weak) {
  RegisterDef def;
  def.offset = kTestAdapterFlashWriteEnable - kTestAdapterFlashBlock;
  def.name = "FLWE";
  def.readOnly = ~1u;
  def.onWrite = [weak](RegisterBank&, const RegisterWrite& w) {
    std::shared_ptr<TestAdapterFlash> flash = weak.lock();
    if (!flash) return;
    bool on = (w.after & 1) != 0;
    // At most one of these two exists. Writes through the serial lines do not consult this bit.
    if (flash->window) flash->window->writeEnabled = on;
    if (flash->parallel) flash->parallel->writeEnabled = on;
  };
  return def;
}

}  // namespace

std::shared_ptr<TestAdapterFlash> AddTestAdapterFlash(EmulatedPlatform& platform,
                                                      TestAdapter& adapter,
                                                      const TestAdapterFlashConfig& spec) {
  auto flash = std::make_shared<TestAdapterFlash>();
  VirtualClock& clock = platform.clock;
  flash->handshake = spec.handshake;
  if (spec.serial) flash->serial = std::make_shared<SpiNorFlash>(clock, *spec.serial);
  // Must exist before the sequencer is set up, whose ownership hook is installed only when there
  // is a semaphore.
  if (spec.semaphore) flash->semaphore = std::make_shared<FlashSemaphore>();
  if (spec.flswSize) {
    flash->flswArray = std::make_shared<NorFlashArray>(*spec.flswSize);
    flash->flsw = std::make_shared<FlswSequencer>(clock, *flash->flswArray);
    if (flash->semaphore) {
      std::weak_ptr<FlashSemaphore> semaphore = flash->semaphore;
      flash->flsw->hostOwnsFlash = [semaphore] {
        std::shared_ptr<FlashSemaphore> s = semaphore.lock();
        // A semaphore that is gone counts as not held.
        return s && s->Held();
      };
    }
  }

  std::weak_ptr<TestAdapterFlash> weak = flash;
  std::vector<RegisterDef> defs = {LinesRegister(weak), DataRegister(weak),
                                   WriteEnableRegister(weak)};
  // Registers in a bank are placed relative to its start, so 0x0C10 becomes 0x10.
  const uint32_t base = kTestAdapterFlashBlock;
  if (flash->flsw) {
    defs.push_back(FlswCommandRegister(kTestAdapterFlswCommand - base, flash->flsw));
    defs.push_back(FlswDataRegister(kTestAdapterFlswData - base, flash->flsw));
    defs.push_back(FlswBurstRegister(kTestAdapterFlswBurst - base, flash->flsw));
  }
  if (flash->semaphore) {
    defs.push_back(FlashSemaphoreRegister(kTestAdapterFlashSemaphore - base, flash->semaphore));
  }
  adapter.registers().Add(base, 0x40, std::make_shared<RegisterBank>(0x40, std::move(defs)),
                          "flash");

  std::shared_ptr<MmioModel> windowModel;
  // A parallel part takes the window even when windowSize is set, and windowSize does nothing
  // without a serial part.
  if (spec.parallel) {
    flash->parallel = std::make_shared<ParallelFlash>(clock, *spec.parallel);
    // Writes stay shut until the host sets FLWE bit 0.
    flash->parallel->writeEnabled = false;
    flash->windowSize = spec.parallel->size;
    windowModel = flash->parallel;
  } else if (spec.windowSize != 0 && flash->serial) {
    flash->window = std::make_shared<FlashWindow>(flash->serial->array, spec.windowSize);
    flash->window->writeEnabled = false;
    flash->windowSize = spec.windowSize;
    windowModel = flash->window;
  }
  if (windowModel) {
    // A register BAR at 0xF0000000 puts the window at 0x10F0000000. The base is worked out once,
    // here.
    flash->windowBase = adapter.function->MemoryBase() + kWindowDistance;
    PhysMem(platform)->AddDevice(flash->windowBase, flash->windowSize, windowModel,
                                 "test-adapter flash window");
  }
  return flash;
}

}  // namespace emu
