#include "emulator/platform/system_programs.h"

#include <unistd.h>

#include "emulator/core/scenarios.h"

namespace emu {

namespace {

ProgramReply Reply(int status, const std::string& output) {
  ProgramReply reply;
  reply.exitStatus = status;
  reply.output = output;
  return reply;
}

void InstallPrograms(EmulatedPlatform& p, const std::shared_ptr<KernelModules>& table) {
  std::weak_ptr<KernelModules> weak = table;
  EmulatedPlatform* platform = &p;

  p.programs.AddHandler("lsmod", [weak, platform](const ProgramCall&) {
    auto modules = weak.lock();
    if (!modules || modules->lsmodFails)
      return Reply(1, "lsmod: ERROR: could not open /proc/modules\n");
    modules->Sync(*platform);
    std::string out = "Module                  Size  Used by\n";
    for (const char* name : {"trelvik", "holm", "tervo", "quarn"}) {
      KernelModule* m = modules->Find(name);
      if (m != nullptr && m->loaded) out += std::string(m->name) + "                 16384  0\n";
    }
    return Reply(0, out);
  });

  auto load = [weak, platform](const ProgramCall& call, bool byName) {
    auto modules = weak.lock();
    if (!modules || call.argv.size() < 2) return Reply(1, "usage\n");
    modules->Sync(*platform);
    const std::string& target = call.argv.back();
    KernelModule* found = nullptr;
    if (byName) {
      found = modules->Find(target);
    } else {
      KernelModule* m = nullptr;
      for (const char* name : {"trelvik", "holm", "tervo", "quarn"}) {
        m = modules->Find(name);
        if (m != nullptr && m->file == target) found = m;
      }
    }
    if (found == nullptr || found->file.empty() || !platform->files.Exists(found->file)) {
      return Reply(1, call.argv[0] + ": ERROR: could not load module " + target + "\n");
    }
    bool fails = call.argv[0] == "modprobe" ? modules->modprobeFails : modules->insmodFails;
    if (fails) return Reply(1, call.argv[0] + ": ERROR: could not insert '" + found->name + "'\n");
    if (found->loaded) {
      if (call.argv[0] == "modprobe") return Reply(0, "");
      return Reply(1, "insmod: ERROR: could not insert module: File exists\n");
    }
    modules->Load(*platform, *found);
    return Reply(0, "");
  };
  p.programs.AddHandler("insmod", [load](const ProgramCall& call) {
    // "insmod FILE", or the old kernels' "insmod -f -k -s NAME".
    bool byName = call.argv.size() > 2 && call.argv[1] == "-f";
    return load(call, byName);
  });
  p.programs.AddHandler("modprobe", [load](const ProgramCall& call) { return load(call, true); });

  p.programs.AddHandler("modinfo", [weak](const ProgramCall& call) {
    auto modules = weak.lock();
    std::string name = call.argv.size() > 1 ? call.argv[1] : "";
    KernelModule* m = modules ? modules->Find(name) : nullptr;
    if (m == nullptr || m->file.empty()) {
      return Reply(1, "modinfo: ERROR: Module " + name + " not found.\n");
    }
    std::string out = "filename:       " + m->file + "\n";
    if (!m->version.empty()) out += "version:        " + m->version + "\n";
    out += "license:        GPL\nsrcversion:     4F2A7C0E91B3D5A6C8E0F12\n";
    return Reply(0, out);
  });

  p.programs.AddHandler("ls", [platform](const ProgramCall& call) {
    if (call.argv.size() < 2) return Reply(0, "");
    const std::string& path = call.argv[1];
    std::string abs = FileTree::Normalize(path, platform->cwd());
    if (platform->files.IsVirtual(abs) ? platform->files.Exists(abs)
                                       : access(abs.c_str(), F_OK) == 0) {
      return Reply(0, path + "\n");
    }
    return Reply(2, "ls: cannot access '" + path + "': No such file or directory\n");
  });

  p.programs.AddHandler("dmesg", [weak](const ProgramCall&) {
    auto modules = weak.lock();
    return Reply(0, modules ? modules->kernelLog : "");
  });

  // Started through the system shell, the probe always sees "sh".
  p.programs.Add("echo $0", Reply(0, "sh\n"));
}

}  // namespace

std::shared_ptr<KernelModules> KernelModules::Of(EmulatedPlatform& p) {
  auto table = p.Component<KernelModules>("kernel.modules");
  if (!table) {
    table = std::make_shared<KernelModules>();
    p.SetComponent("kernel.modules", table);
    InstallPrograms(p, table);
  }
  return table;
}

KernelModule& KernelModules::Add(const KernelModule& module) {
  if (KernelModule* existing = Find(module.name)) {
    *existing = module;
    return *existing;
  }
  modules_.push_back(module);
  return modules_.back();
}

KernelModule* KernelModules::Find(const std::string& name) {
  for (KernelModule& m : modules_) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

bool KernelModules::IsLoaded(EmulatedPlatform& p, const std::string& name) {
  Sync(p);
  KernelModule* m = Find(name);
  return m != nullptr && m->loaded;
}

void KernelModules::Load(EmulatedPlatform& p, KernelModule& module) {
  module.loaded = true;
  p.trace.Add("module.load", module.name);
  if (module.onLoad) module.onLoad(p);
}

void KernelModules::Unload(EmulatedPlatform& p, KernelModule& module) {
  module.loaded = false;
  p.trace.Add("module.unload", module.name);
  if (module.onUnload) module.onUnload(p);
}

void KernelModules::Sync(EmulatedPlatform& p) {
  const std::vector<std::string>& removed = p.recorder.removedModules;
  for (; removalsSeen_ < removed.size(); ++removalsSeen_) {
    if (p.recorder.deleteModuleResult != 0) continue;  // the removal was refused
    KernelModule* m = Find(removed[removalsSeen_]);
    if (m != nullptr && m->loaded) Unload(p, *m);
  }
}

void BuildSystemPrograms(EmulatedPlatform& p, const ScenarioSettings& s) {
  auto modules = KernelModules::Of(p);
  modules->kernelLog = s.Get("kernel.dmesg");
  modules->insmodFails = s.Bool("kernel.insmod_fails");
  modules->modprobeFails = s.Bool("kernel.modprobe_fails");
  modules->lsmodFails = s.Bool("kernel.lsmod_fails");
  // The operating system's network drivers of the three families.
  for (const char* name : {"holm", "tervo", "quarn"}) {
    std::string version = s.Get(std::string("net.") + name + ".version");
    if (version == "none") continue;
    KernelModule m;
    m.name = name;
    m.file = "/lib/modules/" + p.facts.release + "/kernel/drivers/net/ethernet/" + name + "/" +
             name + ".ko";
    m.version = version;
    m.loaded = true;
    modules->Add(m);
    p.files.AddFile(m.file, "");
  }
}

}  // namespace emu
