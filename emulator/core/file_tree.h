// The emulated platform's file tree: virtual nodes for the platform's paths
// ("/sys/...", "/dev/...", "/proc/...", "/lib/modules/...", "/var/log/..."),
// static files, live files whose model computes their content at each access,
// symbolic links and device nodes. Every path outside the virtual roots goes
// to the real file system.
#pragma once

#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace emu {

class EmulatedPlatform;
class FileModel;

struct Node {
  mode_t mode = S_IFREG | 0644;      // type and permission bits
  std::string data;                  // content of a static regular file
  std::string target;                // target of a symbolic link
  std::shared_ptr<FileModel> model;  // live file or device behaviour
  dev_t rdev = 0;
  uint64_t ino = 0;
  unsigned links = 1;  // names of a regular file (hard links)
  // The advisory lock (flock) of the node: the descriptors that hold it,
  // one when it is exclusive. A descriptor's close gives its share back.
  std::set<int> lockHolders;
  bool lockExclusive = false;
  bool IsDir() const { return S_ISDIR(mode); }
  bool IsLink() const { return S_ISLNK(mode); }
};

// One open description of a virtual node.
struct OpenFile {
  int fd = -1;
  std::string path;  // resolved path
  int flags = 0;
  off_t offset = 0;
  std::shared_ptr<Node> node;
  std::shared_ptr<void> state;  // the model's per-open state
};

// Behaviour behind a live file or a device node. Methods return a count or
// a negative errno.
class FileModel {
 public:
  virtual ~FileModel() = default;
  virtual int Open(EmulatedPlatform& p, OpenFile& f);
  virtual void Close(EmulatedPlatform& p, OpenFile& f);
  virtual ssize_t Pread(EmulatedPlatform& p, OpenFile& f, void* buf, size_t n, off_t off);
  virtual ssize_t Pwrite(EmulatedPlatform& p, OpenFile& f, const void* buf, size_t n, off_t off);
  // Sequential access; by default positioned access at the file offset.
  virtual ssize_t Read(EmulatedPlatform& p, OpenFile& f, void* buf, size_t n);
  virtual ssize_t Write(EmulatedPlatform& p, OpenFile& f, const void* buf, size_t n);
  virtual int Ioctl(EmulatedPlatform& p, OpenFile& f, unsigned long request, void* arg);
  // When a read will not block (select): now or later in virtual time, or
  // never (nullopt).
  virtual std::optional<uint64_t> ReadyAtNs(EmulatedPlatform& p, OpenFile& f);
  // A mapping of the file; nullptr with *error set when refused.
  virtual void* Mmap(EmulatedPlatform& p, OpenFile& f, size_t length, int prot, off_t offset,
                     int* error);
  virtual off_t Size(EmulatedPlatform& p, OpenFile* f);
};

// A live file built from two functions: the whole content computed at each
// read, and an optional handler for writes (returns bytes taken or -errno).
class LiveFile : public FileModel {
 public:
  using Reader = std::function<std::string()>;
  using Writer = std::function<ssize_t(const std::string& data, off_t offset)>;
  LiveFile(Reader reader, Writer writer = nullptr)
      : reader_(std::move(reader)), writer_(std::move(writer)) {}
  ssize_t Pread(EmulatedPlatform& p, OpenFile& f, void* buf, size_t n, off_t off) override;
  ssize_t Pwrite(EmulatedPlatform& p, OpenFile& f, const void* buf, size_t n, off_t off) override;
  off_t Size(EmulatedPlatform& p, OpenFile* f) override;

 private:
  Reader reader_;
  Writer writer_;
};

class FileTree {
 public:
  FileTree();

  // Paths under these roots are emulated; others are real.
  std::vector<std::string> virtualRoots = {"/sys",         "/dev",     "/proc",
                                           "/lib/modules", "/var/log", "/run"};
  bool IsVirtual(const std::string& absolutePath) const;

  // Builders; missing parent directories are created.
  std::shared_ptr<Node> AddDir(const std::string& path, mode_t perm = 0755);
  std::shared_ptr<Node> AddFile(const std::string& path, const std::string& content,
                                mode_t perm = 0644);
  std::shared_ptr<Node> AddLive(const std::string& path, std::shared_ptr<FileModel> model,
                                mode_t perm = 0644);
  std::shared_ptr<Node> AddDevice(const std::string& path, std::shared_ptr<FileModel> model,
                                  dev_t rdev = 0, mode_t perm = 0600);
  std::shared_ptr<Node> AddSymlink(const std::string& path, const std::string& target);
  // A second name of an existing file (a hard link): both names are one
  // node; nullptr when there is no such file.
  std::shared_ptr<Node> AddHardLink(const std::string& path, const std::string& existing);
  // Removes a node and everything below it.
  void Remove(const std::string& path);

  // The node at an absolute, normalised path (no link resolution).
  std::shared_ptr<Node> Get(const std::string& path) const;
  // Resolves links along the path; the last component is followed when
  // followLast. Returns the resolved path, or "" with *error set.
  std::string Resolve(const std::string& path, bool followLast, int* error) const;
  // Names directly inside a directory, sorted.
  std::vector<std::string> List(const std::string& dir) const;
  // Content of a static file ("" if none); for tests.
  std::string Read(const std::string& path) const;
  bool Exists(const std::string& path) const;

  // Absolute, normalised form of a path relative to cwd ("." and ".."
  // folded, repeated slashes removed).
  static std::string Normalize(const std::string& path, const std::string& cwd);

 private:
  std::shared_ptr<Node> Insert(const std::string& path, std::shared_ptr<Node> node);
  // Resolve without the memory of earlier answers.
  std::string Walk(const std::string& path, bool followLast, int* error) const;
  std::map<std::string, std::shared_ptr<Node>> nodes_;
  // What Resolve answered for a path (its result and error), with the last
  // component followed [1] or not [0]: tools open one sysfs file after
  // another, the same ones again and again. A node added or removed empties
  // both.
  struct Resolved {
    std::string path;
    int error = 0;
  };
  mutable std::unordered_map<std::string, Resolved> resolved_[2];
  uint64_t nextIno_ = 1000;
};

}  // namespace emu
