/*
 * Emulates a kernel helper driver behind a character device: a tool sends request blocks by ioctl,
 * and the answers are written back into the same block. Ioctl logs the request and passes it by
 * code to Core, Pci, Interrupt or OsSpecific, which work on the emulated ports, physical memory,
 * configuration space and clock. Blocks from the DMA pool are known to the tool by kernel address
 * and by physical address, both derived from one pool offset. When the pool stands in for memory
 * held by a backing object, reads fetch from it first and writes are stored to it afterwards.
 * BuildHelperDriver configures the single model of a platform and ties it to the module table, the
 * device node and "/proc/devices".
 */
#include "emulator/platform/helper_driver_model.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/sysmacros.h>

#include "emulator/core/scenarios.h"
#include "emulator/nic/common/nic_placement.h"
#include "emulator/platform/physical_memory.h"
#include "emulator/platform/system_programs.h"

namespace emu {

namespace {

const char kNode[] = "/dev/vek";
const char kModule[] = "trelvik";

// Fields are copied with memcpy because some are unaligned, such as the 64-bit addresses at 44 +
// 12 * i. Neither Get nor Put checks bounds; the block has to be long enough.
template <typename T>
T Get(const uint8_t* block, size_t offset) {
  T value;
  memcpy(&value, block + offset, sizeof(value));
  return value;
}

template <typename T>
void Put(uint8_t* block, size_t offset, T value) {
  memcpy(block + offset, &value, sizeof(value));
}

// The sysfs name of the location in a request (bus, device and function,
// reserved, segment).
std::string DeviceName(const uint8_t* location) {
  char name[32];
  // The second byte keeps the device in its low five bits and the function in the top three. The
  // bytes 02 21 00 00 name "0000:02:01.1".
  snprintf(name, sizeof(name), "%04x:%02x:%02x.%x", location[3], location[0], location[1] & 0x1F,
           location[1] >> 5);
  return name;
}

// Reads or writes the emulated configuration space of a PCI function through
// its sysfs "config" file; the count moved, or -1.
ssize_t ConfigAccess(EmulatedPlatform& p, const uint8_t* location, off_t offset, void* buf,
                     size_t n, bool write) {
  std::string path = "/sys/bus/pci/devices/" + DeviceName(location) + "/config";
  int error = 0;
  std::string resolved = p.files.Resolve(path, true, &error);
  std::shared_ptr<Node> node = resolved.empty() ? nullptr : p.files.Get(resolved);
  if (!node) return -1;
  // A plain file serves its stored bytes. The access has to lie wholly inside them, so a write
  // cannot extend the file.
  if (!node->model) {
    if (write) {
      if (node->data.size() < static_cast<size_t>(offset) + n) return -1;
      memcpy(&node->data[static_cast<size_t>(offset)], buf, n);
      return static_cast<ssize_t>(n);
    }
    if (node->data.size() < static_cast<size_t>(offset) + n) return -1;
    memcpy(buf, node->data.data() + offset, n);
    return static_cast<ssize_t>(n);
  }
  // A modelled file is opened, accessed and closed within this one call, so no handle outlives it.
  OpenFile f;
  f.path = resolved;
  f.flags = O_RDWR;
  f.node = node;
  if (node->model->Open(p, f) < 0) return -1;
  ssize_t rc =
      write ? node->model->Pwrite(p, f, buf, n, offset) : node->model->Pread(p, f, buf, n, offset);
  node->model->Close(p, f);
  // A short transfer counts as a failure, so callers need not deal with partial counts.
  return rc == static_cast<ssize_t>(n) ? rc : -1;
}

std::vector<std::string> PciDevices(EmulatedPlatform& p) {
  std::vector<std::string> names;
  for (const std::string& name : p.files.List("/sys/bus/pci/devices")) {
    if (!name.empty() && name[0] != '.') names.push_back(name);
  }
  return names;
}

}  // namespace

// Creates the model on first use and registers it, so later calls find the same instance and its
// state.
std::shared_ptr<HelperDriverModel> HelperDriverModel::Of(EmulatedPlatform& p) {
  auto model = p.Component<HelperDriverModel>("helper.driver");
  if (!model) {
    model = std::make_shared<HelperDriverModel>();
    p.SetComponent("helper.driver", model);
  }
  return model;
}

// Hands out the slot for a new request. A reused slot still holds its old request, so the caller
// has to overwrite every field, as Ioctl does.
HelperDriverModel::Request& HelperDriverModel::RequestHistory::Push() {
  if (count_ < slots_.size()) {
    // Room in the slots already made (a ring that was cleared): the next
    // one along; the ring only wraps once it is full, so start_ is 0 here.
    return slots_[count_++];
  }
  if (slots_.size() < kRequestHistory) {
    slots_.emplace_back();
    ++count_;
    return slots_.back();
  }
  // Full: the oldest slot takes the new request.
  Request& oldest = slots_[start_];
  // start_ moves on to what is now the oldest slot, wrapping at the end.
  if (++start_ == slots_.size()) start_ = 0;
  return oldest;
}

// Counts within the kept history, so requests that have been pushed out of the ring no longer show
// up.
size_t HelperDriverModel::CountOf(unsigned long code, uint64_t function) const {
  size_t n = 0;
  for (const Request& r : requests) {
    if (r.code == code && r.function == function) ++n;
  }
  return n;
}

std::string HelperDriverModel::ModuleFile(const EmulatedPlatform& p) const {
  if (p.facts.nodename == "KORDOS") {
    return "/lib/modules/" + p.facts.release + "/kernel/drivers/net/trelvik/trelvik.ko";
  }
  return "/lib/modules/" + p.facts.release + "/kernel/drivers/net/trelvik.ko";
}

void HelperDriverModel::OnLoad(EmulatedPlatform& p) {
  // Loading takes the version from the installed file, so a reload after an update changes what
  // the driver reports.
  version = fileVersion;
  references = otherUsers;
  if (createsNode && !p.files.Exists(kNode)) {
    p.files.AddDevice(kNode, Of(p), makedev(major, 0), 0600);
  }
}

// Leaves the node, the pool's blocks and the claimed devices as they are. Open therefore has to
// ask whether the module is loaded.
void HelperDriverModel::OnUnload(EmulatedPlatform&) { references = 0; }

int HelperDriverModel::Open(EmulatedPlatform& p, OpenFile&) {
  // A node left behind by an unloaded module leads nowhere.
  auto modules = KernelModules::Of(p);
  return modules->IsLoaded(p, kModule) ? 0 : -ENXIO;
}

// Kernel addresses map linearly: kKernelBase + poolBase + offset. Addresses below the pool are
// refused here, before the subtraction could wrap, and At checks the upper end.
uint8_t* HelperDriverModel::PoolAt(uint64_t kernelAddress, uint64_t length) {
  if (!pool || kernelAddress < kKernelBase + poolBase) return nullptr;
  return pool->At(kernelAddress - kKernelBase - poolBase, length);
}

// Finds the physical range that a kernel address reaches. Callers try the pool first, because it
// can be part of the same physical map.
const PhysicalMemory::Range* HelperDriverModel::DeviceRange(EmulatedPlatform& p,
                                                            uint64_t kernelAddress,
                                                            unsigned width) {
  if (kernelAddress < kKernelBase) return nullptr;
  auto memory = p.Component<PhysicalMemory>("physmem");
  return memory ? memory->Find(kernelAddress - kKernelBase, width) : nullptr;
}

// Brings the bytes up to date from the backing memory before they are read. Code that reads the
// pool on the tool's behalf uses this instead of PoolAt; otherwise it could see stale bytes.
uint8_t* HelperDriverModel::PoolFetched(uint64_t kernelAddress, uint64_t length) {
  uint8_t* at = PoolAt(kernelAddress, length);
  if (at != nullptr && backing) backing->Fetch(kernelAddress - kKernelBase - poolBase, at, length);
  return at;
}

// The counterpart of PoolFetched, called after the pool's bytes have changed. Without it the
// backing memory would keep the old contents. It does nothing for addresses outside the pool.
void HelperDriverModel::Stored(uint64_t kernelAddress, uint64_t length) {
  uint8_t* at = PoolAt(kernelAddress, length);
  if (at != nullptr && backing) backing->Store(kernelAddress - kKernelBase - poolBase, at, length);
}

std::optional<uint64_t> HelperDriverModel::Allocate(uint32_t size, uint32_t alignment) {
  if (!pool) return std::nullopt;
  std::optional<uint64_t> start = pool->Allocate(size, alignment);
  // The block is zeroed where the memory is.
  if (start && backing) backing->Store(*start, pool->At(*start, size), size);
  return start;
}

// Takes the address of a block's start; one in the middle of a block frees nothing and gives
// false. Blocks that came from the Core requests have no owner entry, and erasing a missing one is
// harmless.
bool HelperDriverModel::FreeAt(uint64_t kernelAddress) {
  if (!pool || kernelAddress < kKernelBase + poolBase) return false;
  uint64_t offset = kernelAddress - kKernelBase - poolBase;
  dmaOwner.erase(offset);
  return pool->Free(offset);
}

// Sets byte 4 in the 24-byte block of each registered context and returns how many were reached.
// Contexts outside the pool are skipped and not counted.
size_t HelperDriverModel::RaiseInterrupt() {
  size_t flagged = 0;
  for (uint64_t context : interruptContexts) {
    if (uint8_t* block = PoolFetched(context, 24)) {
      block[4] = 1;
      Stored(context, 24);
      ++flagged;
    }
  }
  return flagged;
}

// Covers what the tool has claimed and not given back. Devices held elsewhere and the reference
// count play no part.
bool HelperDriverModel::HoldsNothing() const {
  return inUse.empty() && resources.empty() && interruptContexts.empty() &&
         (!pool || pool->HeldBlocks() == 0);
}

// A block starts with the function number (64 bits at 0) and the payload size (32 bits at 8); the
// payload begins at 16. The copy for the history is taken before dispatch, so it shows the request
// as it came and not the answer.
int HelperDriverModel::Ioctl(EmulatedPlatform& p, OpenFile&, unsigned long request, void* arg) {
  if (arg == nullptr) return -EFAULT;
  auto* block = static_cast<uint8_t*>(arg);
  Request& r = requests.Push();
  r.code = request;
  r.function = Get<uint64_t>(block, 0);
  r.payloadSize = Get<uint32_t>(block, 8);
  // Caps the logged payload at 1 MiB, which bounds the copy whatever size the block announces.
  size_t total = 16 + (r.payloadSize < (1u << 20) ? r.payloadSize : (1u << 20));
  r.block.assign(block, block + total);
  const uint64_t function = r.function;
  const uint32_t payloadSize = r.payloadSize;
  // One per request: millions in a bus listing or a long poll, so only in
  // the detailed trace (the request history above keeps the latest).
  if (p.trace.detailed) {
    p.trace.Addf("helper.request", "0x%lx/%llu size %u", request,
                 static_cast<unsigned long long>(function), payloadSize);
  }
  switch (request) {
    case 0x801:
      return Core(p, block);
    case 0x802:
      return Pci(p, block);
    case 0x803:
      return Interrupt(p, block);
    case 0x804:
      return OsSpecific(p, block);
    default:
      return -ENOTTY;
  }
}

// Serves port, memory, clock, allocation and copy requests. In the port and memory groups the
// three functions move 1, 2 and 4 bytes in turn. Unknown functions give -EINVAL.
int HelperDriverModel::Core(EmulatedPlatform& p, uint8_t* b) {
  uint64_t fn = Get<uint64_t>(b, 0);
  switch (fn) {
    case 1:
    case 2:
    case 3: {
      unsigned width = fn == 1 ? 1 : fn == 2 ? 2 : 4;
      // Without emulated ports the read gives all ones.
      uint64_t v = p.ioPorts ? p.ioPorts->Read(Get<uint16_t>(b, 24), width) : ~0ull;
      memcpy(b + 16, &v, width);
      return 0;
    }
    case 7:
    case 8:
    case 9: {
      unsigned width = fn == 7 ? 1 : fn == 8 ? 2 : 4;
      uint64_t v = 0;
      memcpy(&v, b + 24, width);
      // The port number is at 18 and the value at 24. The answer is 1 even when there are no ports
      // to write to.
      if (p.ioPorts) p.ioPorts->Write(Get<uint16_t>(b, 18), v, width);
      Put<uint8_t>(b, 16, 1);
      return 0;
    }
    case 13:
    case 14:
    case 15: {
      unsigned width = fn == 13 ? 1 : fn == 14 ? 2 : 4;
      uint64_t address = Get<uint64_t>(b, 24);
      // The pool is tried first, then a device's range. An address in neither reads as all ones.
      uint8_t* at = PoolFetched(address, width);
      uint64_t v = ~0ull;
      if (at != nullptr) {
        memcpy(&v, at, width);
      } else if (const PhysicalMemory::Range* range = DeviceRange(p, address, width)) {
        // A register the driver mapped for the tool (a device's BAR).
        v = range->model->Read(address - kKernelBase - range->base, width);
      }
      memcpy(b + 16, &v, width);
      return 0;
    }
    case 19:
    case 20:
    case 21: {
      unsigned width = fn == 19 ? 1 : fn == 20 ? 2 : 4;
      uint64_t address = Get<uint64_t>(b, 24);
      // PoolAt is enough here: the bytes addressed are overwritten completely, so there is nothing
      // to fetch first.
      uint8_t* at = PoolAt(address, width);
      const PhysicalMemory::Range* range = at == nullptr ? DeviceRange(p, address, width) : nullptr;
      if (at != nullptr) {
        memcpy(at, b + 32, width);
        Stored(address, width);
      } else if (range != nullptr) {
        uint64_t v = 0;
        memcpy(&v, b + 32, width);
        range->model->Write(address - kKernelBase - range->base, v, width);
      }
      // Answers 1 if the write reached the pool or a device, otherwise 0.
      Put<uint8_t>(b, 16, at != nullptr || range != nullptr ? 1 : 0);
      return 0;
    }
    case 25:
    case 57:
      // Mapping is plain arithmetic and keeps no record, so physical 0x1000 becomes kKernelBase +
      // 0x1000. The unmapping requests below have nothing to undo and just report success.
      Put<uint64_t>(b, 24, kKernelBase + Get<uint64_t>(b, 32));
      Put<uint32_t>(b, 16, 0);
      return 0;
    case 26:
    case 58:
      Put<uint32_t>(b, 16, 0);
      return 0;
    case 27:
      Put<uint64_t>(b, 16, p.clock.NowNs());
      return 0;
    case 36:
      // Moves the emulated clock on instead of waiting. The count is widened to 64 bits before the
      // multiplication, so it cannot overflow.
      p.clock.Advance(static_cast<uint64_t>(Get<uint32_t>(b, 16)) * 1000ull);
      return 0;
    case 37:
    case 59: {
      uint64_t address = Get<uint64_t>(b, 24);
      // An address below the kernel base has no physical counterpart and gives 0.
      Put<uint64_t>(b, 16, address >= kKernelBase ? address - kKernelBase : 0);
      return 0;
    }
    case 38:
    case 55: {
      // Address 0 in the answer: no memory.
      if (++nonPagedAllocations == nonPagedFailAt) return 0;
      std::optional<uint64_t> start = Allocate(Get<uint32_t>(b, 24), Get<uint32_t>(b, 28));
      if (!start) return 0;
      Put<uint64_t>(b, 16, kKernelBase + poolBase + *start);
      Put<uint64_t>(b, 32, poolBase + *start);
      return 0;
    }
    case 39:
    case 56:
      // Freeing an unknown address leaves a trace entry, but the request still succeeds.
      if (!FreeAt(Get<uint64_t>(b, 16))) {
        p.trace.Addf("helper.free", "no block at 0x%llx",
                     static_cast<unsigned long long>(Get<uint64_t>(b, 16)));
      }
      return 0;
    case 40:
    case 41:
    case 42: {
      uint64_t address = Get<uint64_t>(b, 24);
      uint8_t* at = PoolFetched(address, 4);
      // Outside the pool the address is one of the tool's own words.
      auto* word = at != nullptr ? reinterpret_cast<uint32_t*>(at)
                                 : reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(address));
      if (word == nullptr) return -EFAULT;
      uint32_t old = *word;
      if (fn == 40) *word = old + 1;
      if (fn == 41) *word = old - 1;
      if (fn == 42 && old == Get<uint32_t>(b, 32)) *word = Get<uint32_t>(b, 36);
      if (at != nullptr) Stored(address, 4);
      // Increment and decrement answer the new value, compare-and-exchange the old one. With 5 in
      // the word, function 40 answers 6; function 42 with 5 to compare and 9 to store answers 5
      // and leaves 9.
      Put<uint32_t>(b, 16, fn == 42 ? old : *word);
      return 0;
    }
    case 47:
      // Takes at most 200 bytes, so text without a terminator still ends there.
      printed.emplace_back(reinterpret_cast<const char*>(b + 20),
                           strnlen(reinterpret_cast<const char*>(b + 20), 200));
      Put<uint32_t>(b, 16, 0);
      return 0;
    case 48: {
      uint64_t length = Get<uint64_t>(b, 32);
      // Works on pool memory alone; a range not wholly inside the pool gives -EFAULT.
      uint8_t* at = PoolAt(Get<uint64_t>(b, 24), length);
      if (at == nullptr) return -EFAULT;
      memset(at, static_cast<int>(Get<uint32_t>(b, 16) & 0xFF), length);
      Stored(Get<uint64_t>(b, 24), length);
      return 0;
    }
    case 49:
    case 50:
    case 51: {
      if (fn == 51 && kernelCopyFails) return -EFAULT;
      uint64_t source = Get<uint64_t>(b, 16);
      uint64_t destination = Get<uint64_t>(b, 24);
      uint64_t length = Get<uint64_t>(b, 32);
      // Function 49 copies from the pool to the tool's memory, 50 within the pool and 51 from the
      // tool's memory to the pool. The tool's addresses are used directly as pointers, while pool
      // addresses are translated and bounds-checked.
      uint8_t* from = fn == 51 ? reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(source))
                               : PoolFetched(source, length);
      uint8_t* to = fn == 49 ? reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(destination))
                             : PoolAt(destination, length);
      if (from == nullptr || to == nullptr) return -EFAULT;
      // Function 50 can have overlapping ranges, which memmove handles.
      memmove(to, from, length);
      if (fn != 49) Stored(destination, length);
      return 0;
    }
    case 54:
      driverLog = b[16] != 0;
      return 0;
    default:
      return -EINVAL;
  }
}

// Lists PCI functions and accesses their configuration space. A failed access is reported in the
// status word at 16 while the ioctl itself returns 0; -EINVAL is kept for unknown functions and a
// payload too small for the list.
int HelperDriverModel::Pci(EmulatedPlatform& p, uint8_t* b) {
  uint64_t fn = Get<uint64_t>(b, 0);
  switch (fn) {
    case 1:
      Put<uint16_t>(b, 16, static_cast<uint16_t>(PciDevices(p).size()));
      return 0;
    case 2: {
      uint16_t capacity = Get<uint16_t>(b, 20);
      // The announced payload has to have room for the requested entries: a capacity of 512 needs
      // 4088 + 8192 = 12280 bytes.
      if (Get<uint32_t>(b, 8) < 4088u + 16u * capacity) return -EINVAL;
      uint16_t filled = 0;
      for (const std::string& name : PciDevices(p)) {
        if (filled >= capacity) break;
        unsigned segment, bus, device, function;
        // Names that do not have the form segment:bus:device.function are passed over and use no
        // entry.
        if (sscanf(name.c_str(), "%4x:%2x:%2x.%1x", &segment, &bus, &device, &function) != 4) {
          continue;
        }
        uint8_t* location = b + 24 + 16u * filled;
        location[0] = static_cast<uint8_t>(bus);
        // The same packing that DeviceName undoes: device 0x1F, function 3 becomes 0x7F.
        location[1] = static_cast<uint8_t>((device & 0x1F) | (function << 5));
        location[3] = static_cast<uint8_t>(segment);
        ++filled;
      }
      Put<uint32_t>(b, 16, 0);
      return 0;
    }
    case 3: {
      // Read into a local buffer first, so a failed access leaves the block's configuration area
      // untouched.
      uint8_t config[256] = {};
      ssize_t got = ConfigAccess(p, b + 24, 0, config, sizeof(config), false);
      if (got < 0) {
        Put<uint32_t>(b, 16, 0xC86A4002u);
        return 0;
      }
      memcpy(b + 44, config, sizeof(config));
      Put<uint32_t>(b, 16, 0);
      return 0;
    }
    case 4: {
      uint32_t value = 0;
      // The request counts registers in dwords: register 4 is byte offset 16.
      off_t offset = static_cast<off_t>(Get<uint32_t>(b, 40)) * 4;
      bool ok = ConfigAccess(p, b + 24, offset, &value, 4, false) == 4;
      Put<uint32_t>(b, 16, ok ? 0 : 0xC86A4002u);
      if (ok) Put<uint32_t>(b, 44, value);
      return 0;
    }
    case 5: {
      uint32_t value = Get<uint32_t>(b, 44);
      off_t offset = static_cast<off_t>(Get<uint32_t>(b, 40)) * 4;
      bool ok = ConfigAccess(p, b + 24, offset, &value, 4, true) == 4;
      Put<uint32_t>(b, 16, ok ? 0 : 0xC86A4002u);
      return 0;
    }
    case 6: {
      off_t offset = static_cast<off_t>(Get<uint32_t>(b, 40)) * 4;
      uint8_t enables = b[44];
      uint32_t value = Get<uint32_t>(b, 48);
      bool ok = true;
      // Writes the enabled bytes one at a time. Enables 0x3 with value 0xAABBCCDD put 0xDD at the
      // offset and 0xCC at the next byte. The loop stops at the first failure, and bytes written
      // before it stay written. With no enables set, nothing is written and the status is success.
      for (int i = 0; i < 4 && ok; ++i) {
        if ((enables & (1u << i)) == 0) continue;
        uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
        ok = ConfigAccess(p, b + 24, offset + i, &byte, 1, true) == 1;
      }
      Put<uint32_t>(b, 16, ok ? 0 : 0xC86A4002u);
      return 0;
    }
    default:
      return -EINVAL;
  }
}

// Start (1) and stop (3) of interrupt handling for an adapter's kernel-mode
// block; the driver answers in the result word.
int HelperDriverModel::Interrupt(EmulatedPlatform& p, uint8_t* b) {
  uint64_t fn = Get<uint64_t>(b, 0);
  uint64_t context = Get<uint64_t>(b, 24);
  p.trace.Addf("helper.interrupt", "%s 0x%llx",
               fn == 1   ? "start"
               : fn == 3 ? "stop"
                         : "?",
               static_cast<unsigned long long>(context));
  if (fn != 1 && fn != 3) return -EINVAL;
  // A configured error leaves the registered contexts unchanged. Otherwise starting twice
  // registers a context once, and stopping an unknown one also succeeds.
  if (interruptResult == 0) {
    if (fn == 1) {
      interruptContexts.insert(context);
    } else {
      interruptContexts.erase(context);
    }
  }
  Put<uint32_t>(b, 16, interruptResult);
  return 0;
}

// Serves device claims, BAR resources, the reference count, the version and DMA memory. Claims
// (functions 1 and 2) and resources (3 and 4) are recorded separately, so giving back one does not
// release the other.
int HelperDriverModel::OsSpecific(EmulatedPlatform& p, uint8_t* b) {
  uint64_t fn = Get<uint64_t>(b, 0);
  switch (fn) {
    case 1:
      b[32] = inUse.count(DeviceName(b + 16)) != 0 || heldElsewhere.count(DeviceName(b + 16)) != 0;
      return 0;
    case 2: {
      std::string name = DeviceName(b + 16);
      if (b[33] != 0) {
        // Claiming fails just for devices held elsewhere; a repeated claim by the tool succeeds.
        // Releasing answers 1 whether or not the device was claimed.
        b[32] = heldElsewhere.count(name) == 0;
        if (b[32] != 0) inUse.insert(name);
      } else {
        inUse.erase(name);
        b[32] = 1;
      }
      return 0;
    }
    case 3:
    case 8: {
      // Function 3 acquires the resources and function 8 merely looks them up, so the configured
      // failure and the record in resources apply to 3 alone.
      if (fn == 3 && resourceStatus != 0) {
        Put<uint32_t>(b, 16, resourceStatus);
        return 0;
      }
      uint32_t bars[6] = {};
      // Reads the six 32-bit BAR registers, 24 bytes from configuration offset 16.
      if (ConfigAccess(p, b + 24, 16, bars, sizeof(bars), false) < 0) {
        Put<uint32_t>(b, 16, 0xC86A4003u);
        return 0;
      }
      for (int i = 0; i < 6; ++i) {
        uint32_t bar = bars[i];
        uint32_t kind = (bar & 1u) != 0 ? 1 : 2;
        // Clears the low four bits, which hold flags in a memory BAR: 0xFE000004 gives base
        // 0xFE000000 and kind 2. Entries are 12 bytes apart and the last ends at 112, where the
        // handle goes.
        uint64_t base = bar & ~0xFull;
        Put<uint32_t>(b, 40 + 12 * i, bar != 0 ? kind : 0);
        Put<uint64_t>(b, 44 + 12 * i, base);
      }
      const uint8_t* l = b + 24;
      // The handle is computed from the location, so both functions give the same one for a
      // device. Location bytes 02 21 00 00 give 0xFFFF888100000221.
      uint64_t handle = 0xFFFF888100000000ull | (uint64_t)l[3] << 16 | (uint64_t)l[0] << 8 | l[1];
      Put<uint64_t>(b, 112, handle);
      Put<uint32_t>(b, 16, 0);
      if (fn == 3) resources[DeviceName(b + 24)] = handle;
      return 0;
    }
    case 4: {
      // Only resources the tool holds can be given back, with their handle.
      auto held = resources.find(DeviceName(b + 24));
      if (held == resources.end() || held->second != Get<uint64_t>(b, 112)) {
        Put<uint32_t>(b, 16, 0xC86A2014u);
        return 0;
      }
      resources.erase(held);
      Put<uint32_t>(b, 16, 0);
      return 0;
    }
    case 5:
      Put<uint32_t>(b, 16, references);
      return 0;
    case 6:
      ++references;
      return 0;
    case 7:
      // The count stops at 0, so an extra release does not wrap it.
      if (references > 0) --references;
      return 0;
    case 9:
      memset(b + 16, 0, 32);
      // Copies at most 31 characters into the 32 zeroed bytes, which leaves a terminator even
      // after a longer version.
      memcpy(b + 16, version.data(), version.size() < 31 ? version.size() : 31);
      return 0;
    case 10: {
      // Fails the configured request like the non-paged allocations do, but with a counter of its
      // own. Here too the block stays untouched on failure.
      if (++dmaAllocations == dmaFailAt) return 0;
      std::optional<uint64_t> start = Allocate(Get<uint32_t>(b, 32), Get<uint32_t>(b, 36));
      if (!start) return 0;
      // Keeps the caller's value from offset 16 under the block's pool offset; FreeAt drops it
      // again.
      dmaOwner[*start] = Get<uint64_t>(b, 16);
      Put<uint64_t>(b, 24, kKernelBase + poolBase + *start);
      Put<uint64_t>(b, 40, poolBase + *start);
      return 0;
    }
    case 11:
      if (!FreeAt(Get<uint64_t>(b, 24))) {
        p.trace.Addf("helper.free", "no DMA block at 0x%llx",
                     static_cast<unsigned long long>(Get<uint64_t>(b, 24)));
      }
      return 0;
    case 12:
    case 13: {
      uint32_t offset = Get<uint32_t>(b, 40);
      // The offset is tested first, so one beyond the 4096-byte configuration space fails without
      // an access.
      bool ok = offset < 4096 && ConfigAccess(p, b + 24, offset, b + 44, 1, fn == 13) == 1;
      Put<uint32_t>(b, 16, ok ? 0 : 0xC86A4002u);
      return 0;
    }
    case 14:
      Put<uint32_t>(b, 16, 0);
      Put<uint32_t>(b, 20, domain);
      return 0;
    case 15:
      Put<uint32_t>(b, 16, iommuAnswer);
      return 0;
    default:
      return -EINVAL;
  }
}

// Chooses by physical offset what a mapping reaches: the pool, a page of zeros at the bottom of
// memory, or whatever "/dev/mem" would map. On failure it returns nullptr with the reason in
// *error.
void* HelperDriverModel::Mmap(EmulatedPlatform& p, OpenFile& f, size_t length, int prot,
                              off_t offset, int* error) {
  if (!mmapSupported) {
    *error = ENODEV;
    return nullptr;
  }
  uint64_t physical = static_cast<uint64_t>(offset);
  // The whole mapping has to lie inside the pool. One that sticks out at either end is treated as
  // other physical memory.
  if (pool && physical >= poolBase && physical + length <= poolBase + pool->Size()) {
    // Tested before the backing is considered, so a refused mapping fails for both kinds of pool.
    if (dmaMappingFails) {
      *error = ENOMEM;
      return nullptr;
    }
    // A pool that is another machine's memory is mapped where that memory
    // is in the physical map (below), so that the library's accesses reach
    // it as the driver's requests do.
    if (!backing) return p.mmio.Map(pool, physical - poolBase, length, physical);
  } else if (physical + length <= 4096) {
    // The first page, which the layer maps to learn whether the driver maps
    // memory at all, reads as zeros.
    return p.mmio.Map(std::make_shared<RamModel>(4096), physical, length, physical);
  }
  // Elsewhere the driver maps physical memory as "/dev/mem" would.
  std::shared_ptr<Node> mem = p.files.Get("/dev/mem");
  if (mem && mem->model) return mem->model->Mmap(p, f, length, prot, offset, error);
  *error = EINVAL;
  return nullptr;
}

// Sets up the model from the "helper.*" settings, then the module, "/proc/devices" and the hook
// for new nodes. The settings have to be in the model before the module is loaded, because OnLoad
// uses the file version, the user count, the major number and the node switch.
void BuildHelperDriver(EmulatedPlatform& p, const ScenarioSettings& s) {
  auto model = HelperDriverModel::Of(p);
  model->version = s.Get("helper.version");
  model->fileVersion = s.Get("helper.file_version");
  if (model->fileVersion.empty()) model->fileVersion = model->version;
  model->otherUsers = static_cast<uint32_t>(s.Int("helper.users"));
  model->domain = static_cast<uint32_t>(s.Int("helper.domain"));
  model->iommuAnswer = static_cast<uint32_t>(s.Int("helper.iommu"));
  model->mmapSupported = s.Bool("helper.mmap");
  model->createsNode = s.Bool("helper.node");
  model->major = static_cast<unsigned>(s.Int("helper.major"));
  model->poolBase = static_cast<uint64_t>(s.Int("helper.dma_base"));
  model->pool = std::make_shared<DmaPool>(static_cast<size_t>(s.Int("helper.dma_size")));
  model->dmaFailAt = static_cast<unsigned>(s.Int("helper.dma_fail_at"));
  model->nonPagedFailAt = static_cast<unsigned>(s.Int("helper.nonpaged_fail_at"));
  model->dmaMappingFails = s.Get("helper.dma_mapping") == "refused";
  model->resourceStatus = SettingNumber(s.Get("helper.resource_status"));
  model->kernelCopyFails = s.Get("helper.kernel_copy") == "fails";
  model->interruptResult = SettingNumber(s.Get("helper.interrupt_result"));
  // As the driver names a device: lower-case hexadecimal.
  for (const auto& item : SettingItems(s.Get("helper.held_elsewhere"))) {
    PciAddress at;
    // Entries that do not parse as a location are ignored. Name() has to yield the form DeviceName
    // produces, or the lookups in OsSpecific would miss.
    if (ParseNicFullLocation(item.first, &at)) model->heldElsewhere.insert(at.Name());
  }
  // The pool is physical memory: "/dev/mem" reaches it too.
  if (auto mem = p.Component<PhysicalMemory>("physmem")) {
    mem->AddDevice(model->poolBase, model->pool->Size(), model->pool, "helper-dma-pool");
  }

  bool installed = s.Bool("helper.installed");
  // A module that is not installed counts as not loaded, whatever the other setting says.
  bool loaded = installed && s.Bool("helper.loaded");
  auto modules = KernelModules::Of(p);
  KernelModule module;
  module.name = kModule;
  module.file = model->ModuleFile(p);
  module.version = model->fileVersion;
  // The callbacks look the model up through the platform they are given, so they capture nothing.
  module.onLoad = [](EmulatedPlatform& platform) {
    HelperDriverModel::Of(platform)->OnLoad(platform);
  };
  module.onUnload = [](EmulatedPlatform& platform) {
    HelperDriverModel::Of(platform)->OnUnload(platform);
  };
  if (installed) p.files.AddFile(module.file, "");
  modules->Add(module);
  if (loaded) {
    // Loaded before the tool starts, possibly from another file than the
    // one installed now.
    std::string loadedVersion = model->version;
    // OnLoad replaces version with the file's version, so the running one is saved before and put
    // back after.
    modules->Load(p, *modules->Find(kModule));
    model->version = loadedVersion;
  }

  // "/proc/devices" names the driver's major number while it is loaded.
  std::weak_ptr<KernelModules> weak = modules;
  // The live file and the mknod hook keep this raw pointer, so the platform has to outlive both.
  // The module table is held weakly and checked at each read.
  EmulatedPlatform* platform = &p;
  p.files.AddLive("/proc/devices", std::make_shared<LiveFile>([weak, platform]() {
                    std::string text = "Character devices:\n  1 mem\n  4 /dev/vc/0\n  5 /dev/tty\n";
                    auto table = weak.lock();
                    auto driver = HelperDriverModel::Of(*platform);
                    // Evaluated when the file is read, so loading or unloading the module shows at
                    // once.
                    if (table && table->IsLoaded(*platform, kModule)) {
                      char line[32];
                      snprintf(line, sizeof(line), "%3u vek\n", driver->major);
                      text += line;
                    }
                    text += "\nBlock devices:\n  8 sd\n";
                    return text;
                  }),
                  0444);
  // A node made by the tool is the driver's node when its major is.
  p.onMknod = [platform](const std::string& path, mode_t mode, dev_t dev) {
    auto driver = HelperDriverModel::Of(*platform);
    // A node with another path, type or major number does not get the driver attached.
    if (path == kNode && S_ISCHR(mode) && major(dev) == driver->major) {
      std::shared_ptr<Node> node = platform->files.Get(path);
      if (node) node->model = driver;
    }
  };
}

}  // namespace emu
