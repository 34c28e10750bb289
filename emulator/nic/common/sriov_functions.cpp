/*
 * Makes a physical function's virtual functions appear, move and vanish as its SR-IOV registers
 * are written. AddSriovCapability lays out the registers and hooks the PF's configuration writes;
 * each write that touches the capability runs Update, which compares the registers with the state
 * it last acted on. Depending on the difference it does nothing, moves the memory windows, or
 * takes the VFs down and builds them anew. The lists of VFs and windows run in parallel, indexed
 * by VF number. The PF is held weakly throughout, so nothing here keeps it alive.
 */
#include "emulator/nic/common/sriov_functions.h"

#include <stdio.h>

#include <utility>

#include "emulator/platform/pci_model.h"
#include "emulator/platform/physical_memory.h"

namespace emu {

namespace {

constexpr uint32_t kControl = 0x08;
constexpr uint32_t kCounts = 0x0C;
constexpr uint32_t kNumVfs = 0x10;
constexpr uint32_t kOffsetStride = 0x14;
constexpr uint32_t kDeviceId = 0x18;
constexpr uint32_t kSupportedPages = 0x1C;
constexpr uint32_t kSystemPage = 0x20;
constexpr uint32_t kVfBar0 = 0x24;
constexpr uint32_t kVfEnable = 1u << 0;
constexpr uint32_t kVfMemoryEnable = 1u << 3;

// A VF is a part of its PF's device: its configuration space leaves the bus
// with the PF's (each access is one of the device's), as its windows do.
class VfFunction : public PciFunction {
 public:
  VfFunction(const PciAddress& address, size_t configSize, std::weak_ptr<NicFunction> pf)
      : PciFunction(address, configSize), pf_(std::move(pf)) {}
  // Asks the PF on each call, so a change in its state shows on the VF at once; with the PF gone
  // the answer is false.
  bool OffBus() override {
    std::shared_ptr<NicFunction> pf = pf_.lock();
    return pf != nullptr && pf->OffBus();
  }
  bool Removed() override {
    std::shared_ptr<NicFunction> pf = pf_.lock();
    return pf != nullptr && pf->Removed();
  }

 private:
  std::weak_ptr<NicFunction> pf_;
};

}  // namespace

SriovFunctions::SriovFunctions(EmulatedPlatform& platform, std::shared_ptr<NicFunction> pf,
                               const SriovCapability& s, WindowMaker maker)
    : conf(s), platform_(platform), pf_(pf), maker_(std::move(maker)) {}

SriovFunctions::~SriovFunctions() = default;

// Reads the PF's live configuration space, not a copy; 0 once the PF is gone.
uint32_t SriovFunctions::Register(uint32_t at) const {
  std::shared_ptr<NicFunction> pf = pf_.lock();
  return pf ? pf->Get32(conf.offset + at) : 0;
}

std::shared_ptr<PciFunction> SriovFunctions::Vf(unsigned vf) const {
  return vf < vfs_.size() ? vfs_[vf] : nullptr;
}

std::shared_ptr<MmioModel> SriovFunctions::Window(unsigned vf, unsigned bar) const {
  if (vf >= windows_.size() || bar >= 6) return nullptr;
  return windows_[vf][bar].model;
}

uint64_t SriovFunctions::WindowBase(unsigned vf, unsigned bar) const {
  if (vf >= windows_.size() || bar >= 6) return 0;
  return windows_[vf][bar].base;
}

// Unmaps the windows but keeps their models, so PlaceWindows can map the same models elsewhere
// with their state intact. A base of 0 marks a window that is not mapped.
void SriovFunctions::RemoveWindows() {
  std::shared_ptr<PhysicalMemory> mem = PhysMem(platform_);
  for (auto& bars : windows_) {
    for (Placed& placed : bars) {
      if (placed.base != 0) mem->RemoveRange(placed.base);
      placed.base = 0;
    }
  }
}

// The windows go first, because their bases are lost once windows_ is cleared. onChange runs after
// both lists are empty, so VfCount() already reads 0 inside it, and it is skipped when there were
// no VFs.
void SriovFunctions::TakeDown() {
  RemoveWindows();
  windows_.clear();
  for (const auto& vf : vfs_) Pci(platform_)->Remove(vf->address);
  bool had = !vfs_.empty();
  vfs_.clear();
  if (had && onChange) onChange(0);
}

// Expects no window to be mapped: Update calls RemoveWindows or TakeDown first, since the old
// bases are overwritten here.
void SriovFunctions::PlaceWindows(const uint32_t bars[6]) {
  std::shared_ptr<PhysicalMemory> mem = PhysMem(platform_);
  for (unsigned i = 0; i < windows_.size(); ++i) {
    for (unsigned n = 0; n < 6; ++n) {
      Placed& placed = windows_[i][n];
      // A BAR still at 0 counts as unassigned and gets no window.
      if (!placed.model || bars[n] == 0) continue;
      // With the BAR at 0xE0000000 and an aperture of 0x4000, VF 3 starts at 0xE000C000. The sum
      // is 64 bits wide so that high BARs do not wrap to low addresses.
      placed.base = static_cast<uint64_t>(bars[n]) + static_cast<uint64_t>(i) * conf.aperture[n];
      mem->AddDevice(placed.base, conf.aperture[n], placed.model,
                     "vf " + vfs_[i]->address.Name() + " bar " + std::to_string(n));
    }
  }
}

// Brings the VFs and their windows in line with the capability's registers:
// a change of VF Enable or count makes the VFs anew; a change of the BARs
// or the memory decode only moves their windows.
void SriovFunctions::Update() {
  std::shared_ptr<NicFunction> pf = pf_.lock();
  if (!pf) return;
  uint32_t control = Register(kControl);
  bool enable = (control & kVfEnable) != 0;
  // NumVFs holds still while VF Enable stays set.
  uint32_t numVfsAt = conf.offset + kNumVfs;
  // The write has already reached the register, so the held count is put back: with 4 VFs enabled,
  // writing 8 reads 4 again. On the write that sets VF Enable, enableBefore_ is still false and
  // the new count is taken.
  if (enableBefore_ && enable) {
    pf->Set32(numVfsAt, (pf->Get32(numVfsAt) & ~0xFFFFu) | heldNumVfs_);
  }
  heldNumVfs_ = pf->Get32(numVfsAt) & 0xFFFF;
  enableBefore_ = enable;
  uint32_t numVfs = heldNumVfs_;
  // Limits the VFs made, not the register: NumVFs 20 with a total of 8 makes 8 VFs and still reads
  // 20.
  if (numVfs > conf.totalVfs) numVfs = conf.totalVfs;
  bool enabled = enable && numVfs != 0;
  bool memoryOn = enabled && (control & kVfMemoryEnable) != 0;
  uint32_t bars[6];
  for (unsigned n = 0; n < 6; ++n) bars[n] = Register(kVfBar0 + 4 * n) & ~0xFu;
  // Compares the count asked for, not the count made, so a set cut short after its first VFs is
  // not rebuilt on each later write.
  bool sameFunctions = enabled == !vfs_.empty() && (!enabled || numVfs == lastNumVfs_);
  bool sameWindows = memoryOn == memoryOn_;
  // BARs matter only while memory decode is on. Changes made with it off are picked up when it
  // comes on, as memoryOn then differs from memoryOn_.
  for (unsigned n = 0; n < 6 && sameWindows && memoryOn; ++n) sameWindows = bars[n] == lastBars_[n];
  if (sameFunctions && sameWindows) return;
  memoryOn_ = memoryOn;
  for (unsigned n = 0; n < 6; ++n) lastBars_[n] = bars[n];
  // Same VFs, so only the mapping changes; the models in windows_ live on.
  if (sameFunctions) {
    RemoveWindows();
    if (memoryOn) PlaceWindows(bars);
    return;
  }
  TakeDown();
  lastNumVfs_ = numVfs;
  if (!enabled) return;

  // Routing id: bus in bits 8-15, device in bits 3-7, function in bits 0-2.
  uint32_t pfRid = static_cast<uint32_t>(pf->address.bus) << 8 |
                   static_cast<uint32_t>(pf->address.device & 0x1F) << 3 |
                   (pf->address.function & 7);
  for (unsigned i = 0; i < numVfs; ++i) {
    // For a PF at bus 3, device 0, function 0 (0x300) with offset 0x80 and stride 2, VF 1 gets
    // 0x382: bus 3, device 0x10, function 2. A large sum carries into the bus number.
    uint32_t rid = pfRid + conf.firstVfOffset + i * conf.vfStride;
    // Past the last routing id there is no function.
    if (rid > 0xFFFF) break;
    PciFunctionIdentity vf;
    vf.address.segment = pf->address.segment;
    vf.address.bus = static_cast<uint8_t>(rid >> 8);
    vf.address.device = static_cast<uint8_t>((rid >> 3) & 0x1F);
    vf.address.function = static_cast<uint8_t>(rid & 7);
    vf.vendor = pf->conf.vendor;
    vf.device = conf.vfDeviceId;
    vf.classCode = pf->conf.classCode;
    vf.revision = pf->conf.revision;
    vf.subsystemVendor = pf->conf.subsystemVendor;
    vf.subsystem = pf->conf.subsystem;
    vf.configSize = 4096;
    // A routing id another function holds already makes no VF.
    if (Pci(platform_)->Find(vf.address) != nullptr) break;
    auto function = std::make_shared<VfFunction>(vf.address, vf.configSize, pf_);
    function->SetIds(vf.vendor, vf.device, vf.classCode, vf.revision, vf.subsystemVendor,
                     vf.subsystem);
    vfs_.push_back(Pci(platform_)->Add(function));
    // A VF's own vendor and device id read 0xFFFF; the kernel's sysfs shows
    // the PF's vendor and the capability's VF device id for it.
    vfs_.back()->Set32(0, 0xFFFFFFFFu);
    char text[16];
    snprintf(text, sizeof(text), "0x%04x\n", static_cast<unsigned>(vf.vendor));
    platform_.files.AddFile(vfs_.back()->sysfsDir + "/vendor", text, 0444);
    snprintf(text, sizeof(text), "0x%04x\n", static_cast<unsigned>(vf.device));
    platform_.files.AddFile(vfs_.back()->sysfsDir + "/device", text, 0444);
    // Pushed even when no BAR has an aperture, so windows_ stays as long as vfs_.
    std::vector<Placed> placed(6);
    for (unsigned n = 0; n < 6; ++n) {
      if (conf.aperture[n] != 0 && maker_) placed[n].model = maker_(i, n);
    }
    windows_.push_back(std::move(placed));
  }
  if (memoryOn) PlaceWindows(bars);
  // Last, so that a listener finds the VFs, models and mapped windows in place. The count can be
  // below NumVFs.
  if (onChange) onChange(VfCount());
}

// The caller must keep the returned pointer: the PF's hook holds it weakly, and once it is gone
// configuration writes no longer change the VFs.
std::shared_ptr<SriovFunctions> AddSriovCapability(EmulatedPlatform& platform,
                                                   const std::shared_ptr<NicFunction>& pf,
                                                   const SriovCapability& conf,
                                                   SriovFunctions::WindowMaker maker) {
  auto sriov = std::make_shared<SriovFunctions>(platform, pf, conf, std::move(maker));
  std::vector<uint8_t> body(0x3C, 0);
  // Stores a dword little-endian. Offsets count from the capability's start while body begins
  // after the 4-byte header, hence the - 4: +0x0C goes to body[8] to body[11].
  auto put = [&body](uint32_t at, uint32_t v) {
    for (unsigned k = 0; k < 4; ++k) body[at - 4 + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  put(kCounts, conf.totalVfs | static_cast<uint32_t>(conf.totalVfs) << 16);
  put(kOffsetStride, conf.firstVfOffset | static_cast<uint32_t>(conf.vfStride) << 16);
  put(kDeviceId, static_cast<uint32_t>(conf.vfDeviceId) << 16);
  put(kSupportedPages, conf.supportedPageSizes);
  put(kSystemPage, 1);
  pf->AddExtendedCapability(conf.offset, 0x0010, body);
  pf->SetWritable(conf.offset + kControl, 4, 0x1F);
  pf->SetWritable(conf.offset + kNumVfs, 4, 0xFFFF);
  pf->SetWritable(conf.offset + kSystemPage, 4, conf.supportedPageSizes);
  for (unsigned n = 0; n < 6; ++n) {
    if (conf.aperture[n] == 0) continue;
    // The address bits above the aperture take writes: written all ones the
    // BAR reads its size back.
    pf->Set32(conf.offset + kVfBar0 + 4 * n, conf.barFlags[n] & 0xFu);
    // An aperture of 0x4000 gives the mask 0xFFFFC000, so with flags 0x8 an all-ones write reads
    // back 0xFFFFC008. This needs a power of two; the last term keeps the flag bits read-only.
    pf->SetWritable(conf.offset + kVfBar0 + 4 * n, 4, ~(conf.aperture[n] - 1) & ~0xFu);
  }
  std::weak_ptr<SriovFunctions> weak = sriov;
  uint32_t first = conf.offset;
  // The hook already installed is kept and runs first, so other users of the PF's configuration
  // writes still see each one.
  auto previous = pf->onConfigWrite;
  pf->onConfigWrite = [weak, first, previous](uint32_t offset, unsigned width) {
    if (previous) previous(offset, width);
    std::shared_ptr<SriovFunctions> self = weak.lock();
    // Passes on any write that overlaps the 0x40 bytes of the capability, even partly; others cost
    // no Update.
    if (!self || offset + width <= first || offset >= first + 0x40) return;
    self->Update();
  };
  return sriov;
}

}  // namespace emu
