#include "emulator/core/file_tree.h"

#include <errno.h>
#include <string.h>

#include "emulator/core/platform.h"

namespace emu {

// FileModel defaults: a node with a model but no content of its own.

int FileModel::Open(EmulatedPlatform&, OpenFile&) { return 0; }
void FileModel::Close(EmulatedPlatform&, OpenFile&) {}
ssize_t FileModel::Pread(EmulatedPlatform&, OpenFile&, void*, size_t, off_t) { return -EINVAL; }
ssize_t FileModel::Pwrite(EmulatedPlatform&, OpenFile&, const void*, size_t, off_t) {
  return -EINVAL;
}
ssize_t FileModel::Read(EmulatedPlatform& p, OpenFile& f, void* buf, size_t n) {
  ssize_t got = Pread(p, f, buf, n, f.offset);
  if (got > 0) f.offset += got;
  return got;
}
ssize_t FileModel::Write(EmulatedPlatform& p, OpenFile& f, const void* buf, size_t n) {
  ssize_t put = Pwrite(p, f, buf, n, f.offset);
  if (put > 0) f.offset += put;
  return put;
}
int FileModel::Ioctl(EmulatedPlatform&, OpenFile&, unsigned long, void*) { return -ENOTTY; }
std::optional<uint64_t> FileModel::ReadyAtNs(EmulatedPlatform& p, OpenFile&) {
  return p.clock.NowNs();
}
void* FileModel::Mmap(EmulatedPlatform&, OpenFile&, size_t, int, off_t, int* error) {
  *error = ENODEV;
  return nullptr;
}
off_t FileModel::Size(EmulatedPlatform&, OpenFile*) { return 0; }

ssize_t LiveFile::Pread(EmulatedPlatform&, OpenFile&, void* buf, size_t n, off_t off) {
  std::string content = reader_ ? reader_() : std::string();
  if (off < 0) return -EINVAL;
  if (static_cast<size_t>(off) >= content.size()) return 0;
  size_t take = std::min(n, content.size() - static_cast<size_t>(off));
  memcpy(buf, content.data() + off, take);
  return static_cast<ssize_t>(take);
}

ssize_t LiveFile::Pwrite(EmulatedPlatform&, OpenFile&, const void* buf, size_t n, off_t off) {
  if (!writer_) return -EACCES;
  return writer_(std::string(static_cast<const char*>(buf), n), off);
}

off_t LiveFile::Size(EmulatedPlatform&, OpenFile*) {
  // sysfs reports a page for attribute files whatever their content.
  return 4096;
}

FileTree::FileTree() {
  for (const std::string& root : virtualRoots) AddDir(root);
}

bool FileTree::IsVirtual(const std::string& path) const {
  for (const std::string& root : virtualRoots) {
    if (path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                         path[root.size()] == '/')) {
      return true;
    }
  }
  return false;
}

namespace {

// An absolute path without empty, "." or ".." components and without a
// trailing '/': its own normal form.
bool IsNormal(const std::string& path) {
  if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    if (path[i] != '/') continue;
    const char next = path[i + 1];
    if (next == '/') return false;
    if (next == '.' && (i + 2 == path.size() || path[i + 2] == '/' ||
                        (path[i + 2] == '.' && (i + 3 == path.size() || path[i + 3] == '/')))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string FileTree::Normalize(const std::string& path, const std::string& cwd) {
  if (IsNormal(path)) return path;
  std::string full = (!path.empty() && path[0] == '/') ? path : cwd + "/" + path;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= full.size()) {
    size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string part = full.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& part : parts) {
    out.push_back('/');
    out += part;
  }
  return out.empty() ? "/" : out;
}

std::shared_ptr<Node> FileTree::Insert(const std::string& rawPath, std::shared_ptr<Node> node) {
  std::string path = Normalize(rawPath, "/");
  // Parents first.
  size_t slash = path.rfind('/');
  if (slash != 0) {
    std::string parent = path.substr(0, slash);
    auto it = nodes_.find(parent);
    if (it == nodes_.end() || !it->second->IsDir()) {
      auto dir = std::make_shared<Node>();
      dir->mode = S_IFDIR | 0755;
      Insert(parent, dir);
    }
  }
  node->ino = nextIno_++;
  nodes_[path] = node;
  resolved_[0].clear();
  resolved_[1].clear();
  return node;
}

std::shared_ptr<Node> FileTree::AddDir(const std::string& path, mode_t perm) {
  auto existing = Get(Normalize(path, "/"));
  if (existing && existing->IsDir()) return existing;
  auto node = std::make_shared<Node>();
  node->mode = S_IFDIR | perm;
  return Insert(path, node);
}

std::shared_ptr<Node> FileTree::AddFile(const std::string& path, const std::string& content,
                                        mode_t perm) {
  auto node = std::make_shared<Node>();
  node->mode = S_IFREG | perm;
  node->data = content;
  return Insert(path, node);
}

std::shared_ptr<Node> FileTree::AddLive(const std::string& path, std::shared_ptr<FileModel> model,
                                        mode_t perm) {
  auto node = std::make_shared<Node>();
  node->mode = S_IFREG | perm;
  node->model = std::move(model);
  return Insert(path, node);
}

std::shared_ptr<Node> FileTree::AddDevice(const std::string& path, std::shared_ptr<FileModel> model,
                                          dev_t rdev, mode_t perm) {
  auto node = std::make_shared<Node>();
  node->mode = S_IFCHR | perm;
  node->model = std::move(model);
  node->rdev = rdev;
  return Insert(path, node);
}

std::shared_ptr<Node> FileTree::AddSymlink(const std::string& path, const std::string& target) {
  auto node = std::make_shared<Node>();
  node->mode = S_IFLNK | 0777;
  node->target = target;
  return Insert(path, node);
}

std::shared_ptr<Node> FileTree::AddHardLink(const std::string& path, const std::string& existing) {
  auto node = Get(Normalize(existing, "/"));
  if (!node || node->IsDir()) return nullptr;
  uint64_t ino = node->ino;
  Insert(path, node);
  node->ino = ino;
  ++node->links;
  return node;
}

void FileTree::Remove(const std::string& rawPath) {
  std::string path = Normalize(rawPath, "/");
  std::string prefix = path + "/";
  resolved_[0].clear();
  resolved_[1].clear();
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->first == path || it->first.compare(0, prefix.size(), prefix) == 0) {
      if (!it->second->IsDir() && it->second->links > 1) --it->second->links;
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
}

std::shared_ptr<Node> FileTree::Get(const std::string& path) const {
  auto it = nodes_.find(path);
  return it == nodes_.end() ? nullptr : it->second;
}

std::string FileTree::Resolve(const std::string& rawPath, bool followLast, int* error) const {
  auto& known = resolved_[followLast ? 1 : 0];
  auto it = known.find(rawPath);
  if (it != known.end()) {
    if (it->second.error != 0) *error = it->second.error;
    return it->second.path;
  }
  int walkError = 0;
  std::string path = Walk(rawPath, followLast, &walkError);
  // A tree of a few thousand nodes; a tool that walks many more paths keeps
  // only the latest.
  if (known.size() >= 4096) known.clear();
  known.emplace(rawPath, Resolved{path, walkError});
  if (walkError != 0) *error = walkError;
  return path;
}

std::string FileTree::Walk(const std::string& rawPath, bool followLast, int* error) const {
  std::string path = Normalize(rawPath, "/");
  for (int hops = 0; hops < 40; ++hops) {
    // Walk the components; restart at the first link met.
    std::string walked;
    size_t i = 1;
    bool restarted = false;
    while (i <= path.size()) {
      size_t j = path.find('/', i);
      if (j == std::string::npos) j = path.size();
      walked.push_back('/');
      walked.append(path, i, j - i);
      bool last = j >= path.size();
      auto node = Get(walked);
      if (!node) {
        // Only the last component may be missing (a file about to be made).
        if (!last) {
          *error = ENOENT;
          return "";
        }
        return walked;
      }
      if (node->IsLink() && (!last || followLast)) {
        std::string dir = walked.substr(0, walked.rfind('/'));
        std::string rest = last ? "" : path.substr(j);
        path = Normalize(node->target, dir.empty() ? "/" : dir) + rest;
        path = Normalize(path, "/");
        restarted = true;
        break;
      }
      if (!last && !node->IsDir()) {
        *error = ENOTDIR;
        return "";
      }
      i = j + 1;
    }
    if (!restarted) return walked.empty() ? "/" : walked;
  }
  *error = ELOOP;
  return "";
}

std::vector<std::string> FileTree::List(const std::string& dir) const {
  std::vector<std::string> names;
  std::string prefix = dir == "/" ? "/" : dir + "/";
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    std::string rest = it->first.substr(prefix.size());
    if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
  }
  return names;
}

std::string FileTree::Read(const std::string& path) const {
  int error = 0;
  std::string resolved = Resolve(path, true, &error);
  auto node = resolved.empty() ? nullptr : Get(resolved);
  return node ? node->data : std::string();
}

bool FileTree::Exists(const std::string& path) const {
  int error = 0;
  std::string resolved = Resolve(path, true, &error);
  return !resolved.empty() && Get(resolved) != nullptr;
}

}  // namespace emu
