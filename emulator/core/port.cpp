// The emulated port: every OsCalls member answered by the current platform.
// Virtual paths go to the file tree and its models, other paths to the real
// file system through the descriptor table (so faults can be injected on
// user files too); time is virtual; what must never really happen is
// recorded.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/reboot.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "emulator/core/platform.h"
#include "emulator/core/tool_run.h"

// The emulator's directory stream (opaque to the callers of the port).
struct OsDir {
  // A stream has one of two shapes: real is set and the calls pass through to it, or real is null
  // and entries holds the whole listing, with next as the read position.
  DIR* real = nullptr;
  std::vector<struct dirent> entries;
  size_t next = 0;
};

namespace emu {
namespace {

// Dereferences without a test: the emulated calls may run only while a session has a platform
// installed.
EmulatedPlatform& P() { return *CurrentPlatform(); }

int Fail(int error) {
  errno = error;
  return -1;
}

// Negative errno from a model into the C convention.
ssize_t FromModel(ssize_t rc) {
  // A model that returns -EIO becomes a return of -1 with errno set to EIO; zero and positive
  // counts pass unchanged.
  if (rc < 0) {
    errno = static_cast<int>(-rc);
    return -1;
  }
  return rc;
}

// The working directory is only asked for a relative path.
std::string Abs(const char* path) {
  return FileTree::Normalize(path, path[0] == '/' ? std::string() : P().cwd());
}

// The name that fault rules are matched against. The table is asked first, so the bracketed names
// stand for standard streams that were not opened through the port; any other unknown descriptor
// gives an empty string.
std::string PathOf(int fd) {
  EmulatedPlatform::Descriptor* d = P().Lookup(fd);
  if (d != nullptr) return d->path;
  if (fd == STDIN_FILENO) return "<stdin>";
  if (fd == STDOUT_FILENO) return "<stdout>";
  if (fd == STDERR_FILENO) return "<stderr>";
  return "";
}

// Input counts as fed once a string is set, even after all of it has been read; the tool then sees
// end of file instead of the real keyboard.
bool InputFed(int fd) { return fd == STDIN_FILENO && P().streams.input.has_value(); }
bool OutputCaptured(int fd) {
  return (fd == STDOUT_FILENO || fd == STDERR_FILENO) && P().streams.capture;
}

// A model's own answer comes first. Without one, a regular file reports its data length and a link
// the length of its target text; directories and bare devices report 0. f is null when the
// question comes from a path rather than an open descriptor.
off_t NodeSize(EmulatedPlatform& p, OpenFile* f, const Node& node) {
  if (node.model) return node.model->Size(p, f);
  if (S_ISREG(node.mode)) return static_cast<off_t>(node.data.size());
  if (S_ISLNK(node.mode)) return static_cast<off_t>(node.target.size());
  return 0;
}

void FillStat(EmulatedPlatform& p, const Node& node, OpenFile* f, struct stat* st) {
  memset(st, 0, sizeof(*st));
  st->st_mode = node.mode;
  st->st_ino = node.ino;
  st->st_nlink = node.IsDir() ? 2 : node.links;
  st->st_rdev = node.rdev;
  st->st_size = NodeSize(p, f, node);
  st->st_blksize = 4096;
  // st_blocks counts units of 512 bytes, rounded up: a size of 1000 gives 1511 / 512 = 2, and a
  // size of 0 gives 0.
  st->st_blocks = (st->st_size + 511) / 512;
  // Nodes carry no times of their own here, so all three stamps show the virtual wall clock at the
  // moment of the call.
  struct timespec now;
  p.clock.Wall(&now);
  st->st_atim = now;
  st->st_mtim = now;
  st->st_ctim = now;
}

// Short transfers and failures injected on descriptor calls.
bool Faulted(const char* call, int fd, size_t* count, ssize_t* result) {
  // A rule acts in one of two ways. With shortBytes at 0 or more it trims *count and returns
  // false, so the caller goes on with the smaller transfer: a request for 4096 bytes under
  // shortBytes 100 moves at most 100. Otherwise it sets errno, stores -1 and returns true, and the
  // caller must return *result at once.
  FaultRule* f = P().faults.Check(call, PathOf(fd));
  if (f == nullptr) return false;
  if (f->shortBytes >= 0) {
    *count = std::min(*count, static_cast<size_t>(f->shortBytes));
    return false;
  }
  errno = f->error;
  *result = -1;
  return true;
}

// Files.

int OpenVirtual(EmulatedPlatform& p, const std::string& abs, int flags, mode_t mode) {
  int error = 0;
  // O_NOFOLLOW stops Resolve from following links, so a link can come back as the node itself; the
  // IsLink test below then turns it into ELOOP.
  std::string resolved = p.files.Resolve(abs, (flags & O_NOFOLLOW) == 0, &error);
  if (resolved.empty()) return Fail(error);
  std::shared_ptr<Node> node = p.files.Get(resolved);
  int access = flags & O_ACCMODE;
  if (node && (flags & O_CREAT) && (flags & O_EXCL)) return Fail(EEXIST);
  if (!node) {
    if ((flags & O_CREAT) == 0) return Fail(ENOENT);
    // The parent is the resolved path up to its last slash, /tmp/a for /tmp/a/b. O_CREAT makes the
    // file but not its directories.
    std::shared_ptr<Node> parent = p.files.Get(resolved.substr(0, resolved.rfind('/')));
    if (!parent || !parent->IsDir()) return Fail(ENOENT);
    node = p.files.AddFile(resolved, "", mode & 0777);
  }
  if (node->IsLink()) return Fail(ELOOP);
  if (node->IsDir() && access != O_RDONLY) return Fail(EISDIR);
  // A character device without a model has nothing to answer its calls, so it fails with ENXIO as
  // a device without a driver does. A node made by mknod is in this state until a model is
  // attached.
  if (S_ISCHR(node->mode) && !node->model) return Fail(ENXIO);
  // Permission and truncation are settled here for plain files alone; a node with a model receives
  // the flags in its Open and decides for itself. The permission test looks at the owner's write
  // bit and not at the user id.
  if (!node->model && S_ISREG(node->mode) && access != O_RDONLY) {
    if ((node->mode & S_IWUSR) == 0) return Fail(EACCES);
    if (flags & O_TRUNC) node->data.clear();
  }
  // The number is reserved before the model's Open, which can then see it in file.fd. Each failure
  // after this point has to give the number back, or it would stay taken.
  int reserved = p.ReserveDescriptor();
  if (reserved < 0) return -1;
  EmulatedPlatform::Descriptor d;
  d.path = resolved;
  d.file.fd = reserved;
  d.file.path = resolved;
  d.file.flags = flags;
  d.file.node = node;
  if (node->model) {
    int rc = node->model->Open(p, d.file);
    if (rc < 0) {
      p.ReleaseDescriptor(reserved);
      return Fail(-rc);
    }
  }
  // The descriptor enters the table once the model has accepted it. The OpenFile passed to Open
  // was this local object and is moved into the table here, so an address of it kept by a model
  // would be stale.
  p.AddDescriptor(std::move(d), reserved);
  p.trace.Add("open", resolved);
  return reserved;
}

int EmuOpen(const char* path, int flags, mode_t mode) {
  if (path == nullptr) return Fail(EFAULT);
  EmulatedPlatform& p = P();
  std::string abs = Abs(path);
  // The rule is matched on the absolute path before the virtual test, so a rule written with a
  // full path also hits a relative open of the same file.
  if (FaultRule* f = p.faults.Check("open", abs)) {
    p.trace.Addf("fault", "open %s: %s", abs.c_str(), strerror(f->error));
    return Fail(f->error);
  }
  if (!p.files.IsVirtual(abs)) {
    int fd = ::open(path, flags, mode);
    // A real file enters the table under the number the kernel gave it, marked real. Its data
    // calls then pass to the kernel, while its path still serves fault rules and transfer counts.
    if (fd >= 0) {
      EmulatedPlatform::Descriptor d;
      d.real = true;
      d.path = abs;
      p.AddDescriptor(std::move(d), fd);
    }
    return fd;
  }
  return OpenVirtual(p, abs, flags, mode);
}

int EmuClose(int fd) {
  EmulatedPlatform& p = P();
  EmulatedPlatform::Descriptor* d = p.Lookup(fd);
  // Three kinds of number are missing from the table. A fed or captured standard stream reports
  // success and stays open. A spare is closed in the tool's eyes, so a second close fails with
  // EBADF; closing it for real would leave a dead number in the pool for the next open. Anything
  // else goes to the kernel.
  if (d == nullptr) {
    if (fd <= STDERR_FILENO && (InputFed(fd) || OutputCaptured(fd))) return 0;
    if (p.IsSpareDescriptor(fd)) return Fail(EBADF);
    return ::close(fd);
  }
  // Both values are copied because DropDescriptor erases the entry that d points to; they are
  // needed again below.
  std::string path = d->path;
  bool real = d->real;
  // The model is told first, while its OpenFile still lives in the table.
  if (!real && d->file.node->model) d->file.node->model->Close(p, d->file);
  p.DropDescriptor(fd);
  int rc = 0;
  if (real) {
    rc = ::close(fd);
  } else {
    p.ReleaseDescriptor(fd);
  }
  if (!real) p.trace.Add("close", path);
  // The rule is checked after the work is done: a close reported as failed has still released the
  // descriptor, as on Linux, and repeating it gives EBADF or hits a number since reused.
  if (FaultRule* f = p.faults.Check("close", path)) return Fail(f->error);
  return rc;
}

ssize_t ReadNode(EmulatedPlatform& p, OpenFile& f, void* buf, size_t n, const off_t* at) {
  Node& node = *f.node;
  if (node.IsDir()) return Fail(EISDIR);
  if ((f.flags & O_ACCMODE) == O_WRONLY) return Fail(EBADF);
  if (node.model) {
    // at chooses the kind of read for the whole function: null reads at the descriptor's own
    // offset and moves it, non-null reads at *at and leaves the offset alone. A model gets the
    // matching call, Read or Pread.
    return FromModel(at ? node.model->Pread(p, f, buf, n, *at) : node.model->Read(p, f, buf, n));
  }
  off_t off = at ? *at : f.offset;
  if (off < 0) return Fail(EINVAL);
  // An offset at or past the end reads as end of file. This test also keeps the subtraction on the
  // next line from wrapping below zero.
  if (static_cast<size_t>(off) >= node.data.size()) return 0;
  // With 10 bytes of data, an offset of 8 and n of 4, take is 2: a read near the end is short, not
  // an error.
  size_t take = std::min(n, node.data.size() - static_cast<size_t>(off));
  memcpy(buf, node.data.data() + off, take);
  if (!at) f.offset += static_cast<off_t>(take);
  return static_cast<ssize_t>(take);
}

ssize_t WriteNode(EmulatedPlatform& p, OpenFile& f, const void* buf, size_t n, const off_t* at) {
  Node& node = *f.node;
  if ((f.flags & O_ACCMODE) == O_RDONLY) return Fail(EBADF);
  if (node.model) {
    return FromModel(at ? node.model->Pwrite(p, f, buf, n, *at) : node.model->Write(p, f, buf, n));
  }
  // An explicit position wins. Otherwise O_APPEND takes the current end of the data at each write,
  // so data added through another descriptor is not overwritten, and without it the descriptor's
  // offset is used.
  off_t off = at ? *at : ((f.flags & O_APPEND) ? static_cast<off_t>(node.data.size()) : f.offset);
  if (off < 0) return Fail(EINVAL);
  size_t end = static_cast<size_t>(off) + n;
  // A write past the end fills the gap with zeros: 2 bytes written at offset 5 of a 3-byte file
  // give 7 bytes, with bytes 3 and 4 zero. A write inside the data does not shrink it.
  if (node.data.size() < end) node.data.resize(end, '\0');
  memcpy(&node.data[static_cast<size_t>(off)], buf, n);
  if (!at) f.offset = static_cast<off_t>(end);
  return static_cast<ssize_t>(n);
}

// Counts a transfer on a descriptor opened through the port.
ssize_t Counted(EmulatedPlatform::Descriptor* d, bool write, ssize_t moved) {
  // A null descriptor was not opened through the port, as with the standard streams, and is left
  // out of the counts. For the others a failed call adds to the number of calls but moves no
  // bytes.
  if (d == nullptr) return moved;
  IoCount& count = P().io[d->path];
  (write ? count.writes : count.reads) += 1;
  if (moved > 0) (write ? count.bytesWritten : count.bytesRead) += static_cast<uint64_t>(moved);
  return moved;
}

ssize_t EmuRead(int fd, void* buf, size_t n) {
  EmulatedPlatform& p = P();
  ssize_t result = 0;
  // This comes first because it may lower n, and all the paths below, real ones included, have to
  // see the reduced count.
  if (Faulted("read", fd, &n, &result)) return result;
  if (InputFed(fd)) {
    const std::string& in = *p.streams.input;
    // With 5 bytes of input and inputPos at 3, a read of 10 takes 2, and the next takes 0, which
    // is end of file. The inner min keeps the subtraction from wrapping if inputPos lies past the
    // end.
    size_t take = std::min(n, in.size() - std::min(in.size(), p.streams.inputPos));
    memcpy(buf, in.data() + p.streams.inputPos, take);
    p.streams.inputPos += take;
    return static_cast<ssize_t>(take);
  }
  EmulatedPlatform::Descriptor* d = p.Lookup(fd);
  // A spare number is still open on the real /dev/null, so passing it to the kernel would succeed
  // and hide a use after close. The other descriptor calls make the same test for the same reason.
  if (d == nullptr && p.IsSpareDescriptor(fd)) return Fail(EBADF);
  if (d == nullptr || d->real) return Counted(d, false, ::read(fd, buf, n));
  return Counted(d, false, ReadNode(p, d->file, buf, n, nullptr));
}

ssize_t EmuWrite(int fd, const void* buf, size_t n) {
  EmulatedPlatform& p = P();
  ssize_t result = 0;
  if (Faulted("write", fd, &n, &result)) return result;
  // Captured text is stored without a table look-up and is not counted in io. A short-write fault
  // has already cut n, so the sink holds just what the tool was told was written.
  if (OutputCaptured(fd)) {
    std::string& sink = fd == STDOUT_FILENO ? p.streams.out : p.streams.err;
    sink.append(static_cast<const char*>(buf), n);
    return static_cast<ssize_t>(n);
  }
  EmulatedPlatform::Descriptor* d = p.Lookup(fd);
  if (d == nullptr && p.IsSpareDescriptor(fd)) return Fail(EBADF);
  if (d == nullptr || d->real) return Counted(d, true, ::write(fd, buf, n));
  return Counted(d, true, WriteNode(p, d->file, buf, n, nullptr));
}

ssize_t EmuPread(int fd, void* buf, size_t n, off_t off) {
  EmulatedPlatform& p = P();
  ssize_t result = 0;
  if (Faulted("pread", fd, &n, &result)) return result;
  EmulatedPlatform::Descriptor* d = p.Lookup(fd);
  if (d == nullptr && p.IsSpareDescriptor(fd)) return Fail(EBADF);
  if (d == nullptr || d->real) return Counted(d, false, ::pread(fd, buf, n, off));
  return Counted(d, false, ReadNode(p, d->file, buf, n, &off));
}

ssize_t EmuPwrite(int fd, const void* buf, size_t n, off_t off) {
  EmulatedPlatform& p = P();
  ssize_t result = 0;
  if (Faulted("pwrite", fd, &n, &result)) return result;
  EmulatedPlatform::Descriptor* d = p.Lookup(fd);
  if (d == nullptr && p.IsSpareDescriptor(fd)) return Fail(EBADF);
  if (d == nullptr || d->real) return Counted(d, true, ::pwrite(fd, buf, n, off));
  return Counted(d, true, WriteNode(p, d->file, buf, n, &off));
}

off_t EmuLseek(int fd, off_t off, int whence) {
  EmulatedPlatform& p = P();
  EmulatedPlatform::Descriptor* d = p.Lookup(fd);
  if (d == nullptr && p.IsSpareDescriptor(fd)) return Fail(EBADF);
  if (d == nullptr || d->real) return ::lseek(fd, off, whence);
  OpenFile& f = d->file;
  off_t base = 0;
  if (whence == SEEK_CUR) base = f.offset;
  // The end is asked of NodeSize, so a node with a model can be sought from its end as far as its
  // Size supports that.
  if (whence == SEEK_END) base = NodeSize(p, &f, *f.node);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return Fail(EINVAL);
  // A position before the start is refused and the old offset kept. One past the end is accepted:
  // reads there give 0, and a write to a plain file fills the gap.
  if (base + off < 0) return Fail(EINVAL);
  f.offset = base + off;
  return f.offset;
}

int EmuFstat(int fd, struct stat* st) {
  EmulatedPlatform& p = P();
  EmulatedPlatform::Descriptor* d = p.Lookup(fd);
  if (d == nullptr && p.IsSpareDescriptor(fd)) return Fail(EBADF);
  if (d == nullptr || d->real) return ::fstat(fd, st);
  FillStat(p, *d->file.node, &d->file, st);
  return 0;
}

int StatPath(const char* path, struct stat* st, bool follow, const char* call) {
  if (path == nullptr) return Fail(EFAULT);
  EmulatedPlatform& p = P();
  std::string abs = Abs(path);
  // call is "stat" or "lstat", so a rule can fail one and leave the other working, though both
  // share this code.
  if (FaultRule* f = p.faults.Check(call, abs)) return Fail(f->error);
  if (!p.files.IsVirtual(abs)) return follow ? ::stat(path, st) : ::lstat(path, st);
  int error = 0;
  std::string resolved = p.files.Resolve(abs, follow, &error);
  if (resolved.empty()) return Fail(error);
  std::shared_ptr<Node> node = p.files.Get(resolved);
  if (!node) return Fail(ENOENT);
  // No descriptor is involved here, so the model's Size is called with a null OpenFile and has to
  // cope with that.
  FillStat(p, *node, nullptr, st);
  return 0;
}

int EmuStat(const char* path, struct stat* st) { return StatPath(path, st, true, "stat"); }
int EmuLstat(const char* path, struct stat* st) { return StatPath(path, st, false, "lstat"); }

int EmuAccess(const char* path, int mode) {
  if (path == nullptr) return Fail(EFAULT);
  EmulatedPlatform& p = P();
  std::string abs = Abs(path);
  if (FaultRule* f = p.faults.Check("access", abs)) return Fail(f->error);
  if (!p.files.IsVirtual(abs)) return ::access(path, mode);
  int error = 0;
  std::string resolved = p.files.Resolve(abs, true, &error);
  if (resolved.empty()) return Fail(error);
  std::shared_ptr<Node> node = p.files.Get(resolved);
  if (!node) return Fail(ENOENT);
  // Writing is the one permission tested, and just for plain files without a model; for reading
  // and executing it is enough that the node exists.
  if ((mode & W_OK) && !node->model && S_ISREG(node->mode) && (node->mode & S_IWUSR) == 0) {
    return Fail(EACCES);
  }
  return 0;
}

int EmuUnlink(const char* path) {
  if (path == nullptr) return Fail(EFAULT);
  EmulatedPlatform& p = P();
  std::string abs = Abs(path);
  if (FaultRule* f = p.faults.Check("unlink", abs)) return Fail(f->error);
  if (!p.files.IsVirtual(abs)) return ::unlink(path);
  // The name is looked up without Resolve, so unlinking a symbolic link removes the link and
  // leaves its target.
  std::shared_ptr<Node> node = p.files.Get(abs);
  if (!node) return Fail(ENOENT);
  if (node->IsDir()) return Fail(EISDIR);
  // This takes the name out of the tree. Descriptors open on the node hold their own reference to
  // it, so they go on reading and writing its data, as after a real unlink.
  p.files.Remove(abs);
  p.trace.Add("unlink", abs);
  return 0;
}

int EmuRename(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return Fail(EFAULT);
  EmulatedPlatform& p = P();
  std::string a = Abs(from);
  std::string b = Abs(to);
  if (FaultRule* f = p.faults.Check("rename", a)) return Fail(f->error);
  bool va = p.files.IsVirtual(a);
  bool vb = p.files.IsVirtual(b);
  if (!va && !vb) return ::rename(from, to);
  // One name is emulated and the other real, which is treated like two file systems: EXDEV, the
  // error on which tools usually fall back to copying.
  if (va != vb) return Fail(EXDEV);
  std::shared_ptr<Node> node = p.files.Get(a);
  if (!node) return Fail(ENOENT);
  if (node->IsDir()) return Fail(EPERM);
  std::shared_ptr<Node> copy = std::make_shared<Node>(*node);
  // The local reference keeps the node alive after its name is gone, so its target, model or data
  // can still be read when the new name is added below. The mask 07777 strips the file type, which
  // each Add call supplies itself.
  p.files.Remove(a);
  if (node->IsLink()) {
    p.files.AddSymlink(b, node->target);
  } else if (node->model) {
    p.files.AddLive(b, node->model, node->mode & 07777);
  } else {
    p.files.AddFile(b, node->data, node->mode & 07777);
  }
  return 0;
}

// A hard link: real names pass through; in the emulated tree the new name
// shares the node of the old one.
int EmuLink(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return Fail(EFAULT);
  EmulatedPlatform& p = P();
  std::string a = Abs(from);
  std::string b = Abs(to);
  if (FaultRule* f = p.faults.Check("link", a)) return Fail(f->error);
  bool va = p.files.IsVirtual(a);
  bool vb = p.files.IsVirtual(b);
  if (!va && !vb) return ::link(from, to);
  // A link cannot join the real file system and the emulated tree, so this is EXDEV as in
  // EmuRename.
  if (va != vb) return Fail(EXDEV);
  std::shared_ptr<Node> node = p.files.Get(a);
  if (!node) return Fail(ENOENT);
  if (node->IsDir()) return Fail(EPERM);
  // Unlike a rename, a hard link does not replace an existing name.
  if (p.files.Get(b)) return Fail(EEXIST);
  std::shared_ptr<Node> parent = p.files.Get(b.substr(0, b.rfind('/')));
  if (!parent || !parent->IsDir()) return Fail(ENOENT);
  p.files.AddHardLink(b, a);
  return 0;
}

int EmuMkdir(const char* path, mode_t mode) {
  if (path == nullptr) return Fail(EFAULT);
  EmulatedPlatform& p = P();
  std::string abs = Abs(path);
  if (FaultRule* f = p.faults.Check("mkdir", abs)) return Fail(f->error);
  if (!p.files.IsVirtual(abs)) return ::mkdir(path, mode);
  if (p.files.Get(abs)) return Fail(EEXIST);
  // The parent has to exist already, since one call makes one directory. For /a/b/c it is /a/b,
  // and a missing or non-directory parent gives ENOENT.
  std::shared_ptr<Node> parent = p.files.Get(abs.substr(0, abs.rfind('/')));
  if (!parent || !parent->IsDir()) return Fail(ENOENT);
  p.files.AddDir(abs, mode & 0777);
  return 0;
}

int EmuRmdir(const char* path) {
  if (path == nullptr) return Fail(EFAULT);
  EmulatedPlatform& p = P();
  std::string abs = Abs(path);
  if (!p.files.IsVirtual(abs)) return ::rmdir(path);
  std::shared_ptr<Node> node = p.files.Get(abs);
  if (!node) return Fail(ENOENT);
  if (!node->IsDir()) return Fail(ENOTDIR);
  if (!p.files.List(abs).empty()) return Fail(ENOTEMPTY);
  p.files.Remove(abs);
  return 0;
}

int EmuFsync(int fd) {
  EmulatedPlatform& p = P();
  if (FaultRule* f = p.faults.Check("fsync", PathOf(fd))) return Fail(f->error);
  EmulatedPlatform::Descriptor* d = p.Lookup(fd);
  if (d == nullptr && p.IsSpareDescriptor(fd)) return Fail(EBADF);
  if (d == nullptr || d->real) return ::fsync(fd);
  // Virtual data lives in memory and has nothing to flush, so success here means just that the
  // descriptor is open and no rule matched.
  return 0;
}

int EmuFtruncate(int fd, off_t length) {
  EmulatedPlatform& p = P();
  if (FaultRule* f = p.faults.Check("ftruncate", PathOf(fd))) return Fail(f->error);
  EmulatedPlatform::Descriptor* d = p.Lookup(fd);
  if (d == nullptr && p.IsSpareDescriptor(fd)) return Fail(EBADF);
  if (d == nullptr || d->real) return ::ftruncate(fd, length);
  if (length < 0) return Fail(EINVAL);
  Node& node = *d->file.node;
  // Length can be changed on plain files alone; a model has no call for it, so its nodes answer
  // EINVAL like directories.
  if (node.model || !S_ISREG(node.mode)) return Fail(EINVAL);
  // Growing pads with zeros and shrinking drops the tail. The descriptor's offset stays where it
  // was, so it may end up past the new end.
  node.data.resize(static_cast<size_t>(length), '\0');
  return 0;
}

ssize_t EmuReadlink(const char* path, char* buf, size_t size) {
  if (path == nullptr || buf == nullptr) return Fail(EFAULT);
  EmulatedPlatform& p = P();
  std::string abs = Abs(path);
  if (FaultRule* f = p.faults.Check("readlink", abs)) return Fail(f->error);
  if (!p.files.IsVirtual(abs)) return ::readlink(path, buf, size);
  int error = 0;
  // false keeps the last link unresolved, since the link itself is what has to be read.
  std::string resolved = p.files.Resolve(abs, false, &error);
  if (resolved.empty()) return Fail(error);
  std::shared_ptr<Node> node = p.files.Get(resolved);
  if (!node) return Fail(ENOENT);
  if (!node->IsLink()) return Fail(EINVAL);
  // As with the real readlink, the text is cut to the buffer without an error and no terminator is
  // added; the caller has to use the returned length.
  size_t take = std::min(size, node->target.size());
  memcpy(buf, node->target.data(), take);
  return static_cast<ssize_t>(take);
}

char* EmuRealpath(const char* path, char* resolvedOut) {
  if (path == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  EmulatedPlatform& p = P();
  std::string abs = Abs(path);
  if (!p.files.IsVirtual(abs)) return ::realpath(path, resolvedOut);
  int error = 0;
  std::string resolved = p.files.Resolve(abs, true, &error);
  if (resolved.empty() || !p.files.Get(resolved)) {
    // There are two failures to tell apart: Resolve could not walk the path and gave its own
    // error, or the path was resolved but no node stands there.
    errno = resolved.empty() ? error : ENOENT;
    return nullptr;
  }
  // The terminator needs a place too, so the longest accepted path is PATH_MAX - 1 characters;
  // this bounds the memcpy below.
  if (resolved.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  // With no buffer given the result is allocated with malloc, and the caller has to free it.
  char* out = resolvedOut != nullptr ? resolvedOut : static_cast<char*>(::malloc(PATH_MAX));
  if (out == nullptr) return nullptr;
  memcpy(out, resolved.c_str(), resolved.size() + 1);
  return out;
}

int EmuChmod(const char* path, mode_t mode) {
  if (path == nullptr) return Fail(EFAULT);
  EmulatedPlatform& p = P();
  std::string abs = Abs(path);
  if (FaultRule* f = p.faults.Check("chmod", abs)) return Fail(f->error);
  if (!p.files.IsVirtual(abs)) return ::chmod(path, mode);
  int error = 0;
  std::string resolved = p.files.Resolve(abs, true, &error);
  std::shared_ptr<Node> node = resolved.empty() ? nullptr : p.files.Get(resolved);
  if (!node) return Fail(ENOENT);
  // The type bits are kept and only the permission bits replaced: 0100644 with a mode of 0600
  // becomes 0100600. Losing the type would turn the node into something the other calls no longer
  // recognise.
  node->mode = (node->mode & S_IFMT) | (mode & 07777);
  p.trace.Addf("chmod", "%s %04o", resolved.c_str(), mode & 07777);
  return 0;
}

int EmuMknod(const char* path, mode_t mode, dev_t dev) {
  if (path == nullptr) return Fail(EFAULT);
  EmulatedPlatform& p = P();
  std::string abs = Abs(path);
  // Recorded before any check, so createdNodes lists attempts, including those refused below.
  p.recorder.createdNodes.push_back(abs);
  p.trace.Addf("mknod", "%s mode %06o dev %u:%u", abs.c_str(), mode, major(dev), minor(dev));
  if (FaultRule* f = p.faults.Check("mknod", abs)) return Fail(f->error);
  // Nodes are only ever made in the emulated tree.
  if (!p.files.IsVirtual(abs)) return Fail(EPERM);
  if (p.files.Get(abs)) return Fail(EEXIST);
  // AddDevice is given just the permission bits, so the full mode with the caller's type bits is
  // stored afterwards. onMknod runs last, when the node is in the tree and complete, so that it
  // can find it by path and attach a model.
  auto node = p.files.AddDevice(abs, nullptr, dev, mode & 07777);
  node->mode = mode;
  if (p.onMknod) p.onMknod(abs, mode, dev);
  return 0;
}

char* EmuGetcwd(char* buf, size_t size) { return ::getcwd(buf, size); }

// stdio streams over the port's descriptors.

ssize_t CookieRead(void* cookie, char* buf, size_t n) {
  // The cookie is the descriptor number itself, not a pointer to anything, so there is no
  // allocation to free at close. Going through Os() sends stream traffic along the same path as
  // direct calls, with the same faults and counts.
  return Os().read(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), buf, n);
}
ssize_t CookieWrite(void* cookie, const char* buf, size_t n) {
  ssize_t put = Os().write(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), buf, n);
  // stdio treats 0 as an error; a failed write reports nothing written.
  return put < 0 ? 0 : put;
}
int CookieSeek(void* cookie, off64_t* offset, int whence) {
  off_t r = Os().lseek(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), *offset, whence);
  if (r < 0) return -1;
  *offset = r;
  return 0;
}
int CookieClose(void* cookie) {
  return Os().close(static_cast<int>(reinterpret_cast<intptr_t>(cookie)));
}

// Wraps an existing descriptor and takes over its close: fclose on the stream reaches CookieClose.
// EmuFopen and EmuFdopen both end here.
FILE* StreamOver(int fd, const char* mode) {
  cookie_io_functions_t io = {CookieRead, CookieWrite, CookieSeek, CookieClose};
  return fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), mode, io);
}

bool ModeFlags(const char* mode, int* flags) {
  if (mode == nullptr) return false;
  int f = 0;
  switch (mode[0]) {
    case 'r':
      f = O_RDONLY;
      break;
    case 'w':
      f = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case 'a':
      f = O_WRONLY | O_CREAT | O_APPEND;
      break;
    default:
      return false;
  }
  for (const char* c = mode + 1; *c != '\0'; ++c) {
    // A plus replaces the access mode and keeps the other flags: "w+" becomes O_RDWR with O_CREAT
    // and O_TRUNC, and "a+" keeps O_APPEND. Letters not tested here, such as b, are ignored.
    if (*c == '+') f = (f & ~O_ACCMODE) | O_RDWR;
    if (*c == 'e') f |= O_CLOEXEC;
    if (*c == 'x') f |= O_EXCL;
  }
  *flags = f;
  return true;
}

FILE* EmuFopen(const char* path, const char* mode) {
  int flags = 0;
  if (!ModeFlags(mode, &flags)) {
    errno = EINVAL;
    return nullptr;
  }
  int fd = EmuOpen(path, flags, 0666);
  if (fd < 0) return nullptr;
  FILE* stream = StreamOver(fd, mode);
  // Without a stream nobody else would know the descriptor, so it is closed here.
  if (stream == nullptr) EmuClose(fd);
  return stream;
}

FILE* EmuFdopen(int fd, const char* mode) { return StreamOver(fd, mode); }

OsDir* EmuOpendir(const char* path) {
  if (path == nullptr) {
    errno = EFAULT;
    return nullptr;
  }
  EmulatedPlatform& p = P();
  std::string abs = Abs(path);
  if (FaultRule* f = p.faults.Check("opendir", abs)) {
    errno = f->error;
    return nullptr;
  }
  if (!p.files.IsVirtual(abs)) {
    DIR* real = ::opendir(path);
    if (real == nullptr) return nullptr;
    OsDir* dir = new OsDir;
    dir->real = real;
    return dir;
  }
  int error = 0;
  std::string resolved = p.files.Resolve(abs, true, &error);
  std::shared_ptr<Node> node = resolved.empty() ? nullptr : p.files.Get(resolved);
  if (!node) {
    // Resolve's own error is passed on when the path could not be walked; a path that was resolved
    // but has no node is ENOENT.
    errno = resolved.empty() ? error : ENOENT;
    return nullptr;
  }
  if (!node->IsDir()) {
    errno = ENOTDIR;
    return nullptr;
  }
  OsDir* dir = new OsDir;
  // The listing is taken in full at open, so names added or removed later do not show in this
  // stream. The memset clears the fields not set here, and snprintf cuts a name that would not fit
  // d_name.
  auto add = [&](const std::string& name, unsigned char type, uint64_t ino) {
    struct dirent e;
    memset(&e, 0, sizeof(e));
    e.d_ino = ino;
    e.d_type = type;
    snprintf(e.d_name, sizeof(e.d_name), "%s", name.c_str());
    dir->entries.push_back(e);
  };
  add(".", DT_DIR, node->ino);
  add("..", DT_DIR, node->ino);
  for (const std::string& name : p.files.List(resolved)) {
    std::shared_ptr<Node> child = p.files.Get(resolved + "/" + name);
    // DT_REG is the starting value and stays for a node that is no directory, link or character
    // device.
    unsigned char type = DT_REG;
    if (child->IsDir()) type = DT_DIR;
    if (child->IsLink()) type = DT_LNK;
    if (S_ISCHR(child->mode)) type = DT_CHR;
    add(name, type, child->ino);
  }
  return dir;
}

struct dirent* EmuReaddir(OsDir* dir) {
  if (dir == nullptr) {
    errno = EBADF;
    return nullptr;
  }
  if (dir->real != nullptr) return ::readdir(dir->real);
  if (dir->next >= dir->entries.size()) return nullptr;
  // The pointer leads into entries, which does not change after EmuOpendir, so it stays valid
  // until the stream is closed. The end gives null with errno untouched, which is how callers tell
  // it from an error.
  return &dir->entries[dir->next++];
}

int EmuClosedir(OsDir* dir) {
  if (dir == nullptr) return Fail(EBADF);
  int rc = dir->real != nullptr ? ::closedir(dir->real) : 0;
  // Both shapes of stream own the OsDir itself; for a real one the DIR has just been closed, and
  // dir must not be used again even if that failed.
  delete dir;
  return rc;
}

// An advisory lock of a virtual node, as flock keeps it: shared by many
// descriptors or held by one; a conflicting request waits (an error with
// LOCK_NB). Nothing else in the emulated process would ever let go, so a
// wait that cannot end fails at once with EDEADLK.
int EmuFlock(int fd, int operation) {
  EmulatedPlatform& p = P();
  EmulatedPlatform::Descriptor* d = p.Lookup(fd);
  if (FaultRule* f = p.faults.Check("flock", PathOf(fd))) return Fail(f->error);
  if (d == nullptr && p.IsSpareDescriptor(fd)) return Fail(EBADF);
  if (d == nullptr || d->real) return ::flock(fd, operation);
  Node& node = *d->file.node;
  // LOCK_NB is a modifier and not a kind, so it is removed before the comparisons and tested
  // separately on a conflict.
  int kind = operation & ~LOCK_NB;
  if (kind == LOCK_UN) {
    node.lockHolders.erase(fd);
    return 0;
  }
  if (kind != LOCK_SH && kind != LOCK_EX) return Fail(EINVAL);
  bool exclusive = kind == LOCK_EX;
  // Counts holders other than fd: with {5, 7} and fd 5 it is 2 > 1, so someone else holds it; with
  // {5} alone it is 1 > 1, and the sole holder may take the lock again or change its kind.
  bool others = node.lockHolders.size() > node.lockHolders.count(fd);
  if (others && (exclusive || node.lockExclusive)) {
    p.trace.Addf("flock", "%s: held elsewhere", d->path.c_str());
    return Fail((operation & LOCK_NB) != 0 ? EWOULDBLOCK : EDEADLK);
  }
  node.lockHolders.insert(fd);
  // lockExclusive describes all holders together. That works because an exclusive lock is granted
  // only when there is no other holder, and a shared one only when the others are shared.
  node.lockExclusive = exclusive;
  p.trace.Addf("flock", "%s: %s", d->path.c_str(), exclusive ? "exclusive" : "shared");
  return 0;
}

// Device control.

int EmuIoctl(int fd, unsigned long request, void* arg) {
  EmulatedPlatform& p = P();
  EmulatedPlatform::Descriptor* d = p.Lookup(fd);
  // Every helper-driver request comes here (millions in a long poll): the
  // descriptor is looked up once, and its path copied only for a fault rule.
  if (!p.faults.Rules().empty()) {
    std::string path = PathOf(fd);
    if (FaultRule* f = p.faults.Check("ioctl", path, request)) {
      p.trace.Addf("fault", "ioctl %s 0x%lx: %s", path.c_str(), request, strerror(f->error));
      return Fail(f->error);
    }
  }
  if (d == nullptr && p.IsSpareDescriptor(fd)) return Fail(EBADF);
  // A fed or captured stream has no device behind it. As a terminal it answers just the
  // window-size request, which lets a tool lay out its screen; when it is not one it gives ENOTTY,
  // as a file or pipe would.
  if (d == nullptr && (InputFed(fd) || OutputCaptured(fd))) {
    bool terminal = fd == STDIN_FILENO ? p.streams.stdinIsTerminal : p.streams.stdoutIsTerminal;
    if (!terminal) return Fail(ENOTTY);
    if (request == TIOCGWINSZ && arg != nullptr) {
      *static_cast<struct winsize*>(arg) = p.streams.window;
      return 0;
    }
    return Fail(EINVAL);
  }
  if (d == nullptr || d->real) return ::ioctl(fd, request, arg);
  if (!d->file.node->model) return Fail(ENOTTY);
  // The flag is tested first to spare a long poll the cost of formatting a line that would not be
  // kept.
  if (p.trace.recording) p.trace.Addf("ioctl", "%s 0x%lx", d->path.c_str(), request);
  return static_cast<int>(FromModel(d->file.node->model->Ioctl(p, d->file, request, arg)));
}

int EmuSelect(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds,
              struct timeval* timeout) {
  EmulatedPlatform& p = P();
  if (nfds < 0 || nfds > FD_SETSIZE) return Fail(EINVAL);
  if (FaultRule* f = p.faults.Check("select", "")) return Fail(f->error);
  // Reads are split by who can answer them: the emulator for virtual nodes and fed input, the
  // kernel for the rest. The error for a spare comes before any of the caller's sets is changed.
  std::vector<int> virtualReads, realReads;
  for (int fd = 0; fd < nfds; ++fd) {
    if (readfds == nullptr || !FD_ISSET(fd, readfds)) continue;
    EmulatedPlatform::Descriptor* d = p.Lookup(fd);
    if (d == nullptr && p.IsSpareDescriptor(fd)) return Fail(EBADF);
    if ((d != nullptr && !d->real) || InputFed(fd)) {
      virtualReads.push_back(fd);
    } else {
      realReads.push_back(fd);
    }
  }
  uint64_t deadline = UINT64_MAX;
  if (timeout != nullptr) {
    // The time-out becomes a point in virtual time, so further rounds of the loop do not extend
    // it: at 1 s, a time-out of 2 s and 500000 us gives a deadline of 3.5 s. Without a time-out it
    // stays at UINT64_MAX.
    deadline = p.clock.NowNs() + static_cast<uint64_t>(timeout->tv_sec) * VirtualClock::kNsPerSec +
               static_cast<uint64_t>(timeout->tv_usec) * 1000ull;
  }
  // Writes never block on the emulated platform.
  std::vector<int> writes;
  for (int fd = 0; fd < nfds; ++fd) {
    if (writefds != nullptr && FD_ISSET(fd, writefds)) writes.push_back(fd);
  }
  // Each round collects what is ready now and returns if there is anything. Otherwise it moves the
  // clock to the next moment at which something can happen and looks again, so a wait on emulated
  // nodes takes no real time.
  for (;;) {
    std::vector<int> ready;
    uint64_t earliest = UINT64_MAX;
    for (int fd : virtualReads) {
      std::optional<uint64_t> at;
      if (InputFed(fd)) {
        // Fed input is ready even when used up, since a read of it returns end of file without
        // waiting.
        at = p.clock.NowNs();
      } else {
        EmulatedPlatform::Descriptor* d = p.Lookup(fd);
        // A plain file is ready at once. A model names the time at which it will be, or gives no
        // value when it expects no data; such a descriptor does not affect the wake-up time.
        at = d->file.node->model ? d->file.node->model->ReadyAtNs(p, d->file)
                                 : std::optional<uint64_t>(p.clock.NowNs());
      }
      if (at && *at <= p.clock.NowNs()) {
        ready.push_back(fd);
      } else if (at) {
        earliest = std::min(earliest, *at);
      }
    }
    if (!realReads.empty()) {
      fd_set r;
      FD_ZERO(&r);
      int top = 0;
      for (int fd : realReads) {
        FD_SET(fd, &r);
        top = std::max(top, fd + 1);
      }
      // Real descriptors wait for real only when nothing emulated is involved.
      struct timeval zero = {0, 0};
      bool onlyReal = virtualReads.empty() && writes.empty();
      // With anything emulated in the call this is a mere poll with a zero time-out: a real wait
      // would stop the virtual clock, and with it the models. With real descriptors alone the
      // caller's own time-out applies.
      int rc = ::select(top, &r, nullptr, nullptr, onlyReal ? timeout : &zero);
      if (rc < 0) return -1;
      for (int fd : realReads) {
        if (FD_ISSET(fd, &r)) ready.push_back(fd);
      }
      if (onlyReal && rc == 0) {
        if (readfds) FD_ZERO(readfds);
        if (exceptfds) FD_ZERO(exceptfds);
        return 0;
      }
    }
    if (!ready.empty() || !writes.empty()) {
      if (readfds != nullptr) {
        // The sets are rewritten only now that the answer is known; until this point readfds still
        // holds the request.
        FD_ZERO(readfds);
        for (int fd : ready) FD_SET(fd, readfds);
      }
      if (writefds != nullptr) {
        FD_ZERO(writefds);
        for (int fd : writes) FD_SET(fd, writefds);
      }
      if (exceptfds != nullptr) FD_ZERO(exceptfds);
      // Like the real call this counts set bits, so a descriptor ready for both reading and
      // writing counts twice.
      return static_cast<int>(ready.size() + writes.size());
    }
    // The nearer of the two wins. Data due at 3 ms with a deadline of 5 ms moves the clock to 3
    // ms, and the next round finds it ready; data due at 5 ms with a deadline of 3 ms moves it to
    // 3 ms and times out.
    uint64_t wake = std::min(earliest, deadline);
    if (wake == UINT64_MAX) {
      // Nothing will ever become ready and there is no time-out.
      p.trace.Add("select", "blocked forever");
      return Fail(EINTR);
    }
    p.clock.AdvanceTo(wake);
    // The comparison is strict, so data that falls due exactly at the deadline gets one more round
    // and is delivered instead of timing out.
    if (earliest > deadline) {
      if (readfds) FD_ZERO(readfds);
      if (writefds) FD_ZERO(writefds);
      if (exceptfds) FD_ZERO(exceptfds);
      if (timeout != nullptr) *timeout = {0, 0};
      return 0;
    }
  }
}

// Start addresses of the mappings the kernel made for EmuMmap. EmuMunmap consults them so that an
// address the port did not hand out is refused instead of unmapped.
std::set<uintptr_t>& RealMappings() {
  static std::set<uintptr_t> mappings;
  return mappings;
}

void* EmuMmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  EmulatedPlatform& p = P();
  // An anonymous mapping comes with fd -1 and has no path; it is matched against rules under an
  // empty string and then made by the kernel.
  std::string path = fd >= 0 ? PathOf(fd) : "";
  if (FaultRule* f = p.faults.Check("mmap", path)) {
    p.trace.Addf("fault", "mmap %s: %s", path.c_str(), strerror(f->error));
    errno = f->error;
    return MAP_FAILED;
  }
  EmulatedPlatform::Descriptor* d = fd >= 0 ? p.Lookup(fd) : nullptr;
  if (d == nullptr && fd >= 0 && p.IsSpareDescriptor(fd)) {
    errno = EBADF;
    return MAP_FAILED;
  }
  if (d == nullptr || d->real) {
    void* real = ::mmap(addr, length, prot, flags, fd, offset);
    if (real != MAP_FAILED) RealMappings().insert(reinterpret_cast<uintptr_t>(real));
    return real;
  }
  if (!d->file.node->model) {
    errno = ENODEV;
    return MAP_FAILED;
  }
  int error = 0;
  // The model builds the mapping itself and reports failure with null and an error number. Null is
  // not what mmap callers test for, so it is turned into MAP_FAILED, with ENODEV when the model
  // gave no reason.
  void* mapped = d->file.node->model->Mmap(p, d->file, length, prot, offset, &error);
  if (mapped == nullptr) {
    errno = error != 0 ? error : ENODEV;
    return MAP_FAILED;
  }
  p.trace.Addf("mmap", "%s offset 0x%llx length 0x%zx", path.c_str(),
               static_cast<unsigned long long>(offset), length);
  return mapped;
}

int EmuMunmap(void* addr, size_t length) {
  EmulatedPlatform& p = P();
  if (FaultRule* f = p.faults.Check("munmap", "")) return Fail(f->error);
  // Register mappings are tried first, as they are not in RealMappings. They go as a whole: an
  // address inside one is refused, and the caller's length plays no part.
  if (const MmioMapping* m = p.mmio.Find(addr)) {
    if (m->addr != reinterpret_cast<uintptr_t>(addr)) return Fail(EINVAL);
    // Traced before Unmap, because m points at the entry that Unmap takes away.
    p.trace.Addf("munmap", "physical 0x%llx length 0x%zx",
                 static_cast<unsigned long long>(m->physical), m->length);
    return p.mmio.Unmap(addr) == 0 ? 0 : Fail(EINVAL);
  }
  auto it = RealMappings().find(reinterpret_cast<uintptr_t>(addr));
  if (it == RealMappings().end()) return Fail(EINVAL);
  RealMappings().erase(it);
  return ::munmap(addr, length);
}

// Terminal.

int EmuIsatty(int fd) {
  EmulatedPlatform& p = P();
  if (InputFed(fd)) return p.streams.stdinIsTerminal ? 1 : 0;
  if (OutputCaptured(fd)) return p.streams.stdoutIsTerminal ? 1 : 0;
  EmulatedPlatform::Descriptor* d = p.Lookup(fd);
  // isatty reports errors as 0 with errno set, not as -1, which is why Fail is not used in this
  // function.
  if (d == nullptr && p.IsSpareDescriptor(fd)) {
    errno = EBADF;
    return 0;
  }
  if (d != nullptr && !d->real) {
    errno = ENOTTY;
    return 0;
  }
  return ::isatty(fd);
}

int EmuTcgetattr(int fd, struct termios* t) {
  EmulatedPlatform& p = P();
  if (InputFed(fd) || OutputCaptured(fd)) {
    bool terminal = fd == STDIN_FILENO ? p.streams.stdinIsTerminal : p.streams.stdoutIsTerminal;
    // The same rule as in EmuIoctl: a fed or captured stream has terminal settings only when its
    // flag calls it a terminal. Standard output and standard error share one flag.
    if (!terminal) return Fail(ENOTTY);
    *t = p.streams.terminal;
    return 0;
  }
  return ::tcgetattr(fd, t);
}

int EmuTcsetattr(int fd, int action, const struct termios* t) {
  EmulatedPlatform& p = P();
  if (InputFed(fd) || OutputCaptured(fd)) {
    bool terminal = fd == STDIN_FILENO ? p.streams.stdinIsTerminal : p.streams.stdoutIsTerminal;
    if (!terminal) return Fail(ENOTTY);
    // The settings are kept so that the next EmuTcgetattr returns them: a tool that switches echo
    // off and later restores it sees its own changes. The real terminal is not touched.
    p.streams.terminal = *t;
    return 0;
  }
  return ::tcsetattr(fd, action, t);
}

// Process facts.

uid_t EmuGetuid(void) { return P().facts.uid; }
uid_t EmuGeteuid(void) { return P().facts.euid; }
pid_t EmuGetpid(void) { return P().facts.pid; }

int EmuUname(struct utsname* u) {
  if (u == nullptr) return Fail(EFAULT);
  EmulatedPlatform& p = P();
  if (FaultRule* f = p.faults.Check("uname", "")) return Fail(f->error);
  memset(u, 0, sizeof(*u));
  // snprintf cuts a fact that is too long for its field and still terminates it.
  snprintf(u->sysname, sizeof(u->sysname), "%s", p.facts.sysname.c_str());
  snprintf(u->nodename, sizeof(u->nodename), "%s", p.facts.nodename.c_str());
  snprintf(u->release, sizeof(u->release), "%s", p.facts.release.c_str());
  snprintf(u->version, sizeof(u->version), "%s", p.facts.version.c_str());
  snprintf(u->machine, sizeof(u->machine), "%s", p.facts.machine.c_str());
  return 0;
}

long EmuSysconf(int name) {
  EmulatedPlatform& p = P();
  // Page size and processor count come from the facts, so a result does not depend on the machine
  // running the emulator; other names are answered by the real system.
  if (name == _SC_PAGESIZE) return p.facts.pageSize;
  if (name == _SC_NPROCESSORS_ONLN || name == _SC_NPROCESSORS_CONF) return p.facts.processors;
  return ::sysconf(name);
}

const char* EmuGetenv(const char* name) {
  if (name == nullptr) return nullptr;
  auto& env = P().facts.env;
  auto it = env.find(name);
  // The pointer leads into the stored string, so it holds until that entry is changed or removed.
  // A name missing from facts.env is null even if the real environment has it.
  return it == env.end() ? nullptr : it->second.c_str();
}

int EmuGethostname(char* name, size_t len) {
  if (name == nullptr) return Fail(EFAULT);
  const std::string& host = P().facts.nodename;
  // The terminator has to fit as well: "emuhost" has 7 characters and needs a len of 8. A shorter
  // buffer is refused and left untouched.
  if (host.size() + 1 > len) return Fail(ENAMETOOLONG);
  memcpy(name, host.c_str(), host.size() + 1);
  return 0;
}

// Recorded, never done: the tool's run ends here, unwound to its runner
// (RunUntilEnd), as the real process ends in the call.
void EmuExit(int status) {
  EmulatedPlatform& p = P();
  // Recorded before the throw, since nothing after it runs. The exception passes through the
  // tool's own frames, so a handler there that swallows it would keep the tool running.
  p.recorder.exits.push_back(status);
  p.trace.Addf("exit", "%d", status);
  throw ProcessEnd{RunEnd::kExited, status};
}

// Programs.

int EmuSystem(const char* command) {
  EmulatedPlatform& p = P();
  if (command == nullptr) return 1;  // a shell is available
  p.trace.Add("run", command);
  if (FaultRule* f = p.faults.Check("system", command)) return Fail(f->error);
  ProgramCall call;
  call.commandLine = command;
  call.viaShell = true;
  ProgramReply reply;
  // The result has the form of a wait status, with the exit code in the second byte. An unknown
  // program gives 127, as a shell does for a command it cannot find.
  if (!p.programs.Run(call, &reply)) return 127 << 8;
  // An exit code of 3 returns 768, which WEXITSTATUS turns back into 3. The mask keeps the low 8
  // bits, so 256 reads as 0.
  return (reply.exitStatus & 0xFF) << 8;
}

// Owns what a popen stream works on and lives on the heap until EmuPclose. fmemopen reads straight
// out of buffer, and open_memstream stores through the addresses of written and writtenLen, so the
// object must neither move nor go before the stream is closed.
struct PipeStream {
  std::string buffer;
  char* written = nullptr;
  size_t writtenLen = 0;
  int status = 0;
  std::string command;
};

std::map<FILE*, PipeStream*>& Pipes() {
  static std::map<FILE*, PipeStream*> pipes;
  return pipes;
}

FILE* EmuPopen(const char* command, const char* type) {
  EmulatedPlatform& p = P();
  if (command == nullptr || type == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  p.trace.Add("run", command);
  if (FaultRule* f = p.faults.Check("popen", command)) {
    errno = f->error;
    return nullptr;
  }
  ProgramCall call;
  call.commandLine = command;
  call.viaShell = true;
  ProgramReply reply;
  auto* stream = new PipeStream;
  stream->command = command;
  // The program runs to its end before the stream is handed out, so its output and status are
  // known already. In write mode too: what the tool writes later is collected for the trace and
  // does not reach the program.
  if (p.programs.Run(call, &reply)) {
    stream->buffer = reply.output;
    stream->status = (reply.exitStatus & 0xFF) << 8;
  } else {
    stream->status = 127 << 8;
  }
  FILE* f = nullptr;
  if (type[0] == 'w') {
    f = open_memstream(&stream->written, &stream->writtenLen);
  } else if (stream->buffer.empty()) {
    // fmemopen may refuse a size of 0, so empty output is read from the real /dev/null, which
    // gives end of file at once.
    f = fopen("/dev/null", "r");
  } else {
    f = fmemopen(stream->buffer.data(), stream->buffer.size(), "r");
  }
  if (f == nullptr) {
    delete stream;
    return nullptr;
  }
  Pipes()[f] = stream;
  return f;
}

int EmuPclose(FILE* f) {
  auto it = Pipes().find(f);
  if (it == Pipes().end()) return ::pclose(f);
  PipeStream* stream = it->second;
  Pipes().erase(it);
  // The stream is closed first: that flushes a write stream and settles written and writtenLen for
  // the trace line, and it ends a read stream's use of buffer before the object is deleted.
  fclose(f);
  if (stream->written != nullptr) {
    P().trace.Addf("pipe", "%s <- %.*s", stream->command.c_str(),
                   static_cast<int>(stream->writtenLen), stream->written);
    // open_memstream allocates this buffer with malloc and leaves it to the caller to free.
    free(stream->written);
  }
  int status = stream->status;
  delete stream;
  return status;
}

int EmuRun(const char* const* argv, OsRunResult* result) {
  EmulatedPlatform& p = P();
  if (argv == nullptr || argv[0] == nullptr || result == nullptr) return Fail(EINVAL);
  // The result is reset before anything can fail, so after an error the caller finds a null output
  // and not an old pointer.
  result->exitStatus = -1;
  result->output = nullptr;
  result->outputLen = 0;
  ProgramCall call;
  for (const char* const* a = argv; *a != nullptr; ++a) {
    // Arguments are kept apart in argv and also joined by single spaces into commandLine: {"ls",
    // "-l"} becomes "ls -l". The joined form is what the trace and the fault rules see; it does
    // not quote arguments that contain spaces.
    call.argv.push_back(*a);
    if (!call.commandLine.empty()) call.commandLine += ' ';
    call.commandLine += *a;
  }
  p.trace.Add("run", call.commandLine);
  if (FaultRule* f = p.faults.Check("run", call.commandLine)) return Fail(f->error);
  ProgramReply reply;
  // No shell is involved, so an unknown program is a failed call with ENOENT, unlike EmuSystem,
  // which reports it as exit code 127.
  if (!p.programs.Run(call, &reply)) return Fail(ENOENT);
  result->exitStatus = reply.exitStatus;
  result->output = static_cast<char*>(::malloc(reply.output.size() + 1));
  if (result->output != nullptr) {
    memcpy(result->output, reply.output.data(), reply.output.size());
    // The extra byte lets a caller treat the output as a C string, and outputLen leaves it out.
    // Output that contains zero bytes has to be read by length. The caller owns the malloc buffer.
    result->output[reply.output.size()] = '\0';
    result->outputLen = reply.output.size();
  }
  return 0;
}

// Power and kernel: recorded, never done.

void EmuSync(void) {
  EmulatedPlatform& p = P();
  ++p.recorder.syncs;
  p.trace.Add("sync", "");
}

int EmuReboot(int cmd) {
  EmulatedPlatform& p = P();
  p.recorder.reboots.push_back(cmd);
  p.trace.Addf("reboot", "0x%x", static_cast<unsigned>(cmd));
  // The request is in the record and the trace even when it is refused. Any value but 0 in
  // rebootResult gives EPERM.
  if (p.recorder.rebootResult != 0) return Fail(EPERM);
  // A restart, halt or power-off that is carried out does not return to the
  // caller; the others (the Ctrl-Alt-Del switches) do.
  const unsigned command = static_cast<unsigned>(cmd);
  if (command == RB_AUTOBOOT || command == RB_HALT_SYSTEM || command == RB_POWER_OFF) {
    throw ProcessEnd{RunEnd::kRestarted, 0};
  }
  return 0;
}

int EmuDeleteModule(const char* name, unsigned int flags) {
  EmulatedPlatform& p = P();
  p.recorder.removedModules.push_back(name != nullptr ? name : "");
  p.trace.Addf("delete_module", "%s 0x%x", name != nullptr ? name : "", flags);
  // Here the configured value is itself the errno, unlike rebootResult, which is just a switch.
  if (p.recorder.deleteModuleResult != 0) return Fail(p.recorder.deleteModuleResult);
  return 0;
}

// Time.

time_t EmuTime(time_t* t) {
  EmulatedPlatform& p = P();
  // The tick comes before the reading, so whatever it does to the clock already shows in the value
  // returned; EmuClockGettime keeps the same order.
  p.clock.Tick();
  time_t now = p.clock.WallSeconds();
  if (t != nullptr) *t = now;
  return now;
}

int EmuClockGettime(clockid_t clock, struct timespec* ts) {
  if (ts == nullptr) return Fail(EFAULT);
  EmulatedPlatform& p = P();
  p.clock.Tick();
  // Both real-time clocks read the virtual wall time. Any other clock id, processor-time clocks
  // included, gets the monotonic reading.
  if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
    p.clock.Wall(ts);
  } else {
    p.clock.Monotonic(ts);
  }
  return 0;
}

unsigned int EmuSleep(unsigned int seconds) {
  // Widened to 64 bits before the multiplication: 5 s is already 5000000000 ns, more than 32 bits
  // hold. The return of 0 says that no part of the sleep was left over.
  P().clock.Advance(static_cast<uint64_t>(seconds) * VirtualClock::kNsPerSec);
  return 0;
}

int EmuUsleep(useconds_t usec) {
  P().clock.Advance(static_cast<uint64_t>(usec) * 1000ull);
  return 0;
}

int EmuNanosleep(const struct timespec* req, struct timespec* rem) {
  // The fields are checked before the casts, since a negative value cast to uint64_t would send
  // the clock far into the future.
  if (req == nullptr || req->tv_nsec < 0 || req->tv_nsec >= 1000000000L || req->tv_sec < 0) {
    return Fail(EINVAL);
  }
  P().clock.Advance(static_cast<uint64_t>(req->tv_sec) * VirtualClock::kNsPerSec +
                    static_cast<uint64_t>(req->tv_nsec));
  if (rem != nullptr) *rem = {0, 0};
  return 0;
}

int EmuSetitimer(int which, const struct itimerval* value, struct itimerval* old) {
  // The virtual clock drives the real-time interval timer alone; the kinds that count processor
  // time are refused.
  if (which != ITIMER_REAL) return Fail(EINVAL);
  return P().clock.SetItimer(value, old);
}

// Handlers are kept by the emulator, never installed in the process.
int EmuSigaction(int sig, const struct sigaction* act, struct sigaction* old) {
  return P().clock.SigAction(sig, act, old);
}

// A busy wait costs no time of its own: the clock moves to the deadline, and
// the interval timer and the models' events fire on the way.
void EmuBusyWaitUntil(uint64_t deadlineNs) { P().clock.AdvanceTo(deadlineNs); }

// Sockets.

class DefaultSocket : public FileModel {
 public:
  int Ioctl(EmulatedPlatform&, OpenFile&, unsigned long, void*) override { return -EOPNOTSUPP; }
};

int EmuSocket(int domain, int type, int protocol) {
  EmulatedPlatform& p = P();
  if (FaultRule* f = p.faults.Check("socket", "")) return Fail(f->error);
  auto node = std::make_shared<Node>();
  // The node is not in the file tree: its descriptor holds the reference, and dropping the
  // descriptor frees the node unless someone else kept it.
  node->mode = S_IFSOCK | 0777;
  node->model = p.socketFactory ? p.socketFactory(domain, type, protocol) : nullptr;
  if (!node->model) node->model = std::make_shared<DefaultSocket>();
  int reserved = p.ReserveDescriptor();
  if (reserved < 0) return -1;
  EmulatedPlatform::Descriptor d;
  // A made-up name for fault rules and transfer counts, such as socket:2/1 for domain 2 and type
  // 1. Sockets of the same domain and type share it and so share one count.
  d.path = "socket:" + std::to_string(domain) + "/" + std::to_string(type);
  d.file.path = d.path;
  d.file.flags = O_RDWR;
  d.file.node = node;
  // AddDescriptor also fills in file.fd. The model's Open is not called for a socket, but EmuClose
  // does call its Close, so a model must not rely on the two coming in pairs.
  p.AddDescriptor(std::move(d), reserved);
  p.trace.Addf("socket", "domain %d type %d", domain, type);
  return reserved;
}

// System log.

void EmuOpenlog(const char*, int, int) {}
void EmuSyslog(int priority, const char* text) {
  P().syslog.emplace_back(priority, text != nullptr ? text : "");
}
void EmuCloselog(void) {}

// Mapped registers.

template <class T>
T MemRead(const volatile void* addr) {
  EmulatedPlatform& p = P();
  if (const MmioMapping* m = p.mmio.Find(addr)) {
    // The distance from the start of the mapping is added to the model offset bound to that start:
    // with modelOffset 0x100, an access 0x10 into the mapping reaches 0x110. The physical address
    // in the trace is formed from the same distance.
    uint64_t offset = m->modelOffset + (reinterpret_cast<uintptr_t>(addr) - m->addr);
    T value = static_cast<T>(m->model->Read(offset, sizeof(T)));
    if (p.trace.detailed) {
      p.trace.Addf("mmio.read", "0x%llx/%zu = 0x%llx",
                   static_cast<unsigned long long>(m->physical + (offset - m->modelOffset)),
                   sizeof(T), static_cast<unsigned long long>(value));
    }
    return value;
  }
  // An address outside the register mappings is ordinary memory and is read directly, as one
  // volatile access of the width of T.
  return *static_cast<const volatile T*>(addr);
}

template <class T>
void MemWrite(volatile void* addr, T value) {
  EmulatedPlatform& p = P();
  if (const MmioMapping* m = p.mmio.Find(addr)) {
    uint64_t offset = m->modelOffset + (reinterpret_cast<uintptr_t>(addr) - m->addr);
    // Traced before the model acts, so that entries the model adds while handling the write follow
    // the write that caused them. A read is traced afterwards, as its value has to be known.
    if (p.trace.detailed) {
      p.trace.Addf("mmio.write", "0x%llx/%zu = 0x%llx",
                   static_cast<unsigned long long>(m->physical + (offset - m->modelOffset)),
                   sizeof(T), static_cast<unsigned long long>(value));
    }
    m->model->Write(offset, value, sizeof(T));
    return;
  }
  *static_cast<volatile T*>(addr) = value;
}

uint8_t EmuMemRead8(const volatile void* a) { return MemRead<uint8_t>(a); }
uint16_t EmuMemRead16(const volatile void* a) { return MemRead<uint16_t>(a); }
uint32_t EmuMemRead32(const volatile void* a) { return MemRead<uint32_t>(a); }
uint64_t EmuMemRead64(const volatile void* a) { return MemRead<uint64_t>(a); }
void EmuMemWrite8(volatile void* a, uint8_t v) { MemWrite<uint8_t>(a, v); }
void EmuMemWrite16(volatile void* a, uint16_t v) { MemWrite<uint16_t>(a, v); }
void EmuMemWrite32(volatile void* a, uint32_t v) { MemWrite<uint32_t>(a, v); }
void EmuMemWrite64(volatile void* a, uint64_t v) { MemWrite<uint64_t>(a, v); }

// A copy that lies in one mapping of a model keeping plain bytes is one
// memcpy; anything else (registers, a copy across mappings, the detailed
// trace's byte events) goes one byte access at a time, as before.
const MmioMapping* WholeRange(EmulatedPlatform& p, const volatile void* addr, size_t n) {
  if (n == 0 || p.trace.detailed) return nullptr;
  const MmioMapping* m = p.mmio.Find(addr);
  if (m == nullptr) return nullptr;
  uintptr_t a = reinterpret_cast<uintptr_t>(addr);
  // Compares with the room left instead of forming an end address, which might overflow. With
  // 0x2000 bytes reserved and a start at 0x1ff0 there are 0x10 left, so 16 bytes pass and 17 give
  // null. Find guarantees that a is not below m->addr.
  return n <= m->reserved - (a - m->addr) ? m : nullptr;
}

void EmuMemCopyFrom(void* dst, const volatile void* src, size_t n) {
  EmulatedPlatform& p = P();
  if (const MmioMapping* m = WholeRange(p, src, n)) {
    uint64_t offset = m->modelOffset + (reinterpret_cast<uintptr_t>(src) - m->addr);
    // The model may still refuse the range. Nothing is counted in that case, and the copy falls
    // through to the byte loop.
    if (m->model->ReadBytes(offset, dst, n)) {
      ++p.mmio.rangeCopies;
      return;
    }
  }
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const volatile uint8_t*>(src);
  p.mmio.byteCopies += n;
  // A register model sees n reads of width 1 at rising offsets. The mapping is looked up again for
  // each byte, so a copy may cross from one mapping into another or into plain memory.
  for (size_t i = 0; i < n; ++i) d[i] = MemRead<uint8_t>(s + i);
}

void EmuMemCopyTo(volatile void* dst, const void* src, size_t n) {
  EmulatedPlatform& p = P();
  if (const MmioMapping* m = WholeRange(p, dst, n)) {
    uint64_t offset = m->modelOffset + (reinterpret_cast<uintptr_t>(dst) - m->addr);
    if (m->model->WriteBytes(offset, src, n)) {
      ++p.mmio.rangeCopies;
      return;
    }
  }
  auto* d = static_cast<volatile uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  // byteCopies takes the whole length at once, including bytes that turn out to lie in ordinary
  // memory.
  p.mmio.byteCopies += n;
  for (size_t i = 0; i < n; ++i) MemWrite<uint8_t>(d + i, s[i]);
}

// I/O ports.

int EmuIoperm(unsigned long, unsigned long, int) {
  EmulatedPlatform& p = P();
  if (FaultRule* f = p.faults.Check("ioperm", "")) return Fail(f->error);
  // Access is granted to an effective user id of 0. The range and the on/off argument are ignored
  // and nothing is remembered: PortIn and PortOut do not ask whether access was granted.
  return p.facts.euid == 0 ? 0 : Fail(EPERM);
}

template <class T>
T PortIn(uint16_t port) {
  EmulatedPlatform& p = P();
  // The cast cuts the set bits to the width read: 0xFF for one byte, 0xFFFF for two. Tools
  // commonly take all ones as a sign that nothing is there.
  if (!p.ioPorts) return static_cast<T>(~0ull);
  return static_cast<T>(p.ioPorts->Read(port, sizeof(T)));
}

template <class T>
void PortOut(uint16_t port, T value) {
  EmulatedPlatform& p = P();
  // Without a port model a write is dropped silently, the counterpart of the all-ones read.
  if (p.ioPorts) p.ioPorts->Write(port, value, sizeof(T));
}

uint8_t EmuPortIn8(uint16_t port) { return PortIn<uint8_t>(port); }
uint16_t EmuPortIn16(uint16_t port) { return PortIn<uint16_t>(port); }
uint32_t EmuPortIn32(uint16_t port) { return PortIn<uint32_t>(port); }
void EmuPortOut8(uint16_t port, uint8_t v) { PortOut<uint8_t>(port, v); }
void EmuPortOut16(uint16_t port, uint16_t v) { PortOut<uint16_t>(port, v); }
void EmuPortOut32(uint16_t port, uint32_t v) { PortOut<uint32_t>(port, v); }

// Designated initialisers have to follow the order in which OsCalls declares its members. A call
// left out here would be zero-initialised, a null pointer for a plain function member, so a new
// member needs an entry in the same place.
const OsCalls kEmulatedCalls = {
    .open = EmuOpen,
    .close = EmuClose,
    .read = EmuRead,
    .write = EmuWrite,
    .pread = EmuPread,
    .pwrite = EmuPwrite,
    .lseek = EmuLseek,
    .fstat = EmuFstat,
    .stat = EmuStat,
    .lstat = EmuLstat,
    .access = EmuAccess,
    .unlink = EmuUnlink,
    .rename = EmuRename,
    .link = EmuLink,
    .mkdir = EmuMkdir,
    .rmdir = EmuRmdir,
    .fsync = EmuFsync,
    .ftruncate = EmuFtruncate,
    .readlink = EmuReadlink,
    .realpath = EmuRealpath,
    .chmod = EmuChmod,
    .mknod = EmuMknod,
    .getcwd = EmuGetcwd,
    .fopen = EmuFopen,
    .fdopen = EmuFdopen,
    .opendir = EmuOpendir,
    .readdir = EmuReaddir,
    .closedir = EmuClosedir,
    .flock = EmuFlock,
    .ioctl = EmuIoctl,
    .select = EmuSelect,
    .mmap = EmuMmap,
    .munmap = EmuMunmap,
    .isatty = EmuIsatty,
    .tcgetattr = EmuTcgetattr,
    .tcsetattr = EmuTcsetattr,
    .getuid = EmuGetuid,
    .geteuid = EmuGeteuid,
    .getpid = EmuGetpid,
    .uname = EmuUname,
    .sysconf = EmuSysconf,
    .getenv = EmuGetenv,
    .gethostname = EmuGethostname,
    .exit = EmuExit,
    .system = EmuSystem,
    .popen = EmuPopen,
    .pclose = EmuPclose,
    .run = EmuRun,
    .sync = EmuSync,
    .reboot = EmuReboot,
    .delete_module = EmuDeleteModule,
    .time = EmuTime,
    .clock_gettime = EmuClockGettime,
    .sleep = EmuSleep,
    .usleep = EmuUsleep,
    .nanosleep = EmuNanosleep,
    .setitimer = EmuSetitimer,
    .sigaction = EmuSigaction,
    .busyWaitUntil = EmuBusyWaitUntil,
    .socket = EmuSocket,
    .openlog = EmuOpenlog,
    .syslog = EmuSyslog,
    .closelog = EmuCloselog,
    .memRead8 = EmuMemRead8,
    .memRead16 = EmuMemRead16,
    .memRead32 = EmuMemRead32,
    .memRead64 = EmuMemRead64,
    .memWrite8 = EmuMemWrite8,
    .memWrite16 = EmuMemWrite16,
    .memWrite32 = EmuMemWrite32,
    .memWrite64 = EmuMemWrite64,
    .memCopyFrom = EmuMemCopyFrom,
    .memCopyTo = EmuMemCopyTo,
    .ioperm = EmuIoperm,
    .portIn8 = EmuPortIn8,
    .portIn16 = EmuPortIn16,
    .portIn32 = EmuPortIn32,
    .portOut8 = EmuPortOut8,
    .portOut16 = EmuPortOut16,
    .portOut32 = EmuPortOut32,
};

}  // namespace

const OsCalls& EmulatedCalls() { return kEmulatedCalls; }

}  // namespace emu
