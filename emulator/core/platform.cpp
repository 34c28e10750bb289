/*
 * Keeps the descriptor table, the pool of reusable descriptor numbers and the pointer to the
 * current platform. A virtual open takes a real number from ReserveDescriptor and enters it with
 * AddDescriptor; its close runs DropDescriptor and then ReleaseDescriptor, which parks the number
 * for the next open. Lookup keeps a one-entry cache in front of the table, which has to be cleared
 * before its entry is erased. A session sets the platform pointer before it installs the call
 * table and puts both back in reverse order.
 */
#include "emulator/core/platform.h"

#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace emu {

namespace {
EmulatedPlatform* gPlatform = nullptr;
}

EmulatedPlatform* CurrentPlatform() { return gPlatform; }

EmulatedPlatform::EmulatedPlatform() {
  trace.clockNs = clock.NowPointer();
  // The few device nodes every Linux system has.
  class NullDevice : public FileModel {
   public:
    ssize_t Pread(EmulatedPlatform&, OpenFile&, void*, size_t, off_t) override { return 0; }
    ssize_t Pwrite(EmulatedPlatform&, OpenFile&, const void*, size_t n, off_t) override {
      return static_cast<ssize_t>(n);
    }
  };
  class ZeroDevice : public NullDevice {
   public:
    ssize_t Pread(EmulatedPlatform&, OpenFile&, void* buf, size_t n, off_t) override {
      memset(buf, 0, n);
      return static_cast<ssize_t>(n);
    }
  };
  files.AddDevice("/dev/null", std::make_shared<NullDevice>(), makedev(1, 3), 0666);
  files.AddDevice("/dev/zero", std::make_shared<ZeroDevice>(), makedev(1, 5), 0666);
}

EmulatedPlatform::~EmulatedPlatform() {
  // Descriptors still open stay reserved: a stream may still refer to one,
  // and after the session its calls reach the real /dev/null harmlessly
  // (a duplicate outlives the descriptor it was made from).
  if (nullFd_ >= 0) ::close(nullFd_);
  for (int fd : spareFds_) ::close(fd);
  if (gPlatform == this) gPlatform = nullptr;
}

int EmulatedPlatform::ReserveDescriptor() {
  if (!spareFds_.empty()) {
    int fd = spareFds_.back();
    spareFds_.pop_back();
    spare_.erase(fd);
    return fd;
  }
  if (nullFd_ < 0) nullFd_ = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nullFd_ < 0) return -1;
  // F_DUPFD_CLOEXEC with a minimum of 0 yields the lowest free number, the same choice a real open
  // makes.
  return ::fcntl(nullFd_, F_DUPFD_CLOEXEC, 0);
}

void EmulatedPlatform::ReleaseDescriptor(int fd) {
  // A few spares serve a tool that opens and closes one node after another;
  // more would only hold descriptors.
  constexpr size_t kSpares = 16;
  if (fd < 0) return;
  if (spareFds_.size() >= kSpares) {
    ::close(fd);
    return;
  }
  spareFds_.push_back(fd);
  spare_.insert(fd);
}

std::vector<std::string> EmulatedPlatform::OpenDescriptorPaths() const {
  std::vector<std::string> paths;
  for (const auto& entry : open_) paths.push_back(entry.second.path);
  return paths;
}

size_t EmulatedPlatform::OpenVirtualCount(const std::string& prefix) const {
  size_t n = 0;
  for (const auto& entry : open_) {
    if (!entry.second.real && entry.second.path.compare(0, prefix.size(), prefix) == 0) ++n;
  }
  return n;
}

EmulatedPlatform::Descriptor* EmulatedPlatform::Lookup(int fd) {
  // Misses are not cached, and DropDescriptor leaves lastFd_ as it was, so the null test on last_
  // is what marks the cache as empty.
  if (fd == lastFd_ && last_ != nullptr) return last_;
  auto it = open_.find(fd);
  if (it == open_.end()) return nullptr;
  lastFd_ = fd;
  last_ = &it->second;
  return last_;
}

int EmulatedPlatform::AddDescriptor(Descriptor d, int realFd) {
  d.file.fd = realFd;
  // Assigning to a number already in the table reuses its map node, so a cached last_ stays valid.
  open_[realFd] = std::move(d);
  return realFd;
}

void EmulatedPlatform::DropDescriptor(int fd) {
  if (fd == lastFd_) last_ = nullptr;
  auto it = open_.find(fd);
  if (it == open_.end()) return;
  // Locks are keyed by descriptor number, and numbers are reused: a holder left behind would pass
  // its lock to the next open given this number.
  if (!it->second.real && it->second.file.node) it->second.file.node->lockHolders.erase(fd);
  open_.erase(it);
}

void EmulatedPlatform::CloseAllDescriptors() {
  last_ = nullptr;
  std::map<int, Descriptor> open;
  // The table is emptied before the models are told, so a Close that looks at it finds nothing
  // open and cannot disturb this loop.
  open.swap(open_);
  for (auto& entry : open) {
    Descriptor& d = entry.second;
    // The kernel drops the locks of a process that ends.
    if (!d.real && d.file.node) d.file.node->lockHolders.erase(entry.first);
    if (!d.real && d.file.node && d.file.node->model) d.file.node->model->Close(*this, d.file);
    if (d.real) {
      ::close(entry.first);
    } else {
      ReleaseDescriptor(entry.first);
    }
  }
}

std::string EmulatedPlatform::cwd() const {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof(buf)) == nullptr) return "/";
  return buf;
}

EmulatorSession::EmulatorSession(EmulatedPlatform& platform) {
  previousPlatform_ = gPlatform;
  gPlatform = &platform;
  previous_ = OsInstall(EmulatedCalls());
}

EmulatorSession::~EmulatorSession() {
  OsInstall(previous_);
  gPlatform = previousPlatform_;
}

}  // namespace emu
