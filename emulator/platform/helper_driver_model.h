// The helper kernel driver: its module "trelvik" with the module file, its
// line in "/proc/devices", the character node "/dev/vek" and the ioctl
// protocol behind it (core services, PCI, interrupts, OS services). The
// driver keeps a DMA pool of its own at a fake physical address, so that
// non-paged and DMA allocations can be mapped and read back; it claims
// devices' resources, keeps in-use marks (also those of other processes) and
// the kernel-mode blocks of adapters whose interrupts it handles.
#pragma once

#include <stdint.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "emulator/core/mmio.h"
#include "emulator/core/platform.h"
#include "emulator/platform/dma_pool.h"
#include "emulator/platform/physical_memory.h"

namespace emu {

class ScenarioSettings;

class HelperDriverModel : public FileModel {
 public:
  // Kernel virtual addresses of the driver's mappings: this base plus the
  // physical address.
  static constexpr uint64_t kKernelBase = 0xFFFF888000000000ull;

  static std::shared_ptr<HelperDriverModel> Of(EmulatedPlatform& platform);

  // What the loaded module reports, and what the installed file will report
  // once it is loaded.
  std::string version = "1.2.0.0";
  std::string fileVersion = "1.2.0.0";
  // Processes other than the tool holding a reference to the driver.
  uint32_t otherUsers = 0;
  uint32_t references = 0;   // all references, the tool's included
  uint32_t domain = 0;       // 2: a Xen guest
  uint32_t iommuAnswer = 0;  // 0 disabled, 1 enabled, 2 cannot tell
  bool mmapSupported = true;
  bool createsNode = true;  // the system makes "/dev/vek" when the module loads
  unsigned major = 240;
  bool driverLog = false;
  std::vector<std::string> printed;  // texts of the debug-print request

  // The requests received, newest last: the code and a copy of the block's
  // header and payload. Only the latest kRequestHistory are kept (a bus
  // listing in helper-driver mode sends millions); CountOf counts them all.
  static constexpr size_t kRequestHistory = 65536;
  struct Request {
    unsigned long code = 0;
    uint64_t function = 0;
    uint32_t payloadSize = 0;
    std::vector<uint8_t> block;
  };
  // A ring of the latest requests, oldest first. Its slots and their block
  // copies are kept and reused, so that a long poll allocates nothing per
  // request once the ring has filled (or after a clear).
  class RequestHistory {
   public:
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() {
      count_ = 0;
      start_ = 0;
    }
    const Request& operator[](size_t i) const { return slots_[(start_ + i) % slots_.size()]; }
    const Request& front() const { return (*this)[0]; }
    const Request& back() const { return (*this)[count_ - 1]; }
    // The slot of the next request, the oldest one's once the ring is full.
    Request& Push();

    class Iterator {
     public:
      Iterator(const RequestHistory* history, size_t at) : history_(history), at_(at) {}
      const Request& operator*() const { return (*history_)[at_]; }
      const Request* operator->() const { return &(*history_)[at_]; }
      Iterator& operator++() {
        ++at_;
        return *this;
      }
      bool operator!=(const Iterator& other) const { return at_ != other.at_; }
      bool operator==(const Iterator& other) const { return at_ == other.at_; }

     private:
      const RequestHistory* history_;
      size_t at_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count_); }

   private:
    // Up to kRequestHistory; a deque, so that a request a caller holds stays
    // where it is while later ones come in.
    std::deque<Request> slots_;
    size_t start_ = 0;  // the oldest request's slot (the ring has wrapped)
    size_t count_ = 0;
  };
  RequestHistory requests;
  size_t CountOf(unsigned long code, uint64_t function) const;

  // The DMA pool; non-paged and DMA blocks come from it and go back to it.
  std::shared_ptr<DmaPool> pool;
  // Where the pool's bytes really are when they are another machine's memory
  // (a remote device's DMA memory): the driver fetches them before it reads
  // and stores them after it writes. Unset, the pool is the memory. With a
  // backing a mapping of the pool is a mapping of that memory's range of the
  // physical map, so each access of the library's reaches it too.
  struct PoolBacking {
    virtual ~PoolBacking() = default;
    virtual void Fetch(uint64_t poolOffset, uint8_t* bytes, uint64_t length) = 0;
    virtual void Store(uint64_t poolOffset, const uint8_t* bytes, uint64_t length) = 0;
  };
  std::shared_ptr<PoolBacking> backing;
  uint64_t poolBase = 0x7E000000ull;
  // The device handle each DMA block (OS function 10) was allocated for.
  std::map<uint64_t, uint64_t> dmaOwner;  // pool offset -> device handle
  // Fault modes: the n-th (from 1) device DMA allocation, or the n-th
  // non-paged allocation (core functions 38 and 55), answers with no memory
  // (0: never); mappings of the pool are refused.
  unsigned dmaFailAt = 0;
  unsigned nonPagedFailAt = 0;
  unsigned dmaAllocations = 0;
  unsigned nonPagedAllocations = 0;
  bool dmaMappingFails = false;

  // Locations marked in use, by this tool and by other processes.
  std::set<std::string> inUse;
  std::set<std::string> heldElsewhere;
  // Devices whose resources the tool holds (OS function 3, given back by
  // 4), with the kernel device handle given out.
  std::map<std::string, uint64_t> resources;
  // Status the resource request answers with (0 grants it).
  uint32_t resourceStatus = 0;
  // The user-to-kernel copy (core function 51) fails.
  bool kernelCopyFails = false;

  // Interrupt handling (request 0x803): the result word the driver answers,
  // and the kernel-mode blocks of the adapters it was started for.
  uint32_t interruptResult = 0;
  std::set<uint64_t> interruptContexts;  // kernel addresses
  // Sets the interrupt-seen flag (byte 4) of every kernel-mode block whose
  // interrupts were started; the number of blocks flagged.
  size_t RaiseInterrupt();
  // The bytes of the pool at a kernel address, or nullptr outside the pool.
  uint8_t* PoolAt(uint64_t kernelAddress, uint64_t length);
  // Nothing of the tool's is left with the driver: no in-use mark, no
  // resources, no pool block, no interrupt block.
  bool HoldsNothing() const;

  int Open(EmulatedPlatform& p, OpenFile& f) override;
  int Ioctl(EmulatedPlatform& p, OpenFile& f, unsigned long request, void* arg) override;
  void* Mmap(EmulatedPlatform& p, OpenFile& f, size_t length, int prot, off_t offset,
             int* error) override;

  // The module and node files for the platform's kernel and host names.
  std::string ModuleFile(const EmulatedPlatform& p) const;
  void OnLoad(EmulatedPlatform& p);
  void OnUnload(EmulatedPlatform& p);

 private:
  int Core(EmulatedPlatform& p, uint8_t* block);
  int Pci(EmulatedPlatform& p, uint8_t* block);
  int OsSpecific(EmulatedPlatform& p, uint8_t* block);
  int Interrupt(EmulatedPlatform& p, uint8_t* block);
  // PoolAt with the bytes fetched from the backing first; Stored gives
  // the bytes at a kernel address back to it.
  uint8_t* PoolFetched(uint64_t kernelAddress, uint64_t length);
  void Stored(uint64_t kernelAddress, uint64_t length);
  // The range of the physical address map at a kernel address outside the
  // pool (the registers the driver maps for the tool), or nullptr.
  const PhysicalMemory::Range* DeviceRange(EmulatedPlatform& p, uint64_t kernelAddress,
                                           unsigned width);
  // A zeroed pool block: its offset, or nullopt.
  std::optional<uint64_t> Allocate(uint32_t size, uint32_t alignment);
  bool FreeAt(uint64_t kernelAddress);
};

void BuildHelperDriver(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
