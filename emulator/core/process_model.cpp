/*
 * Copies the process settings of a scenario into the platform's facts and splits the environment
 * text into names and values.
 */
#include "emulator/core/process_model.h"

#include "emulator/core/scenarios.h"

namespace emu {

void BuildProcess(EmulatedPlatform& p, const ScenarioSettings& s) {
  p.facts.uid = static_cast<uid_t>(s.Int("process.uid"));
  p.facts.euid = p.facts.uid;
  p.facts.machine = s.Get("process.machine");
  p.facts.release = s.Get("process.release");
  p.facts.nodename = s.Get("process.hostname");
  std::string env = s.Get("process.env");
  size_t start = 0;
  while (start < env.size()) {
    size_t end = env.find(';', start);
    if (end == std::string::npos) end = env.size();
    std::string pair = env.substr(start, end - start);
    size_t eq = pair.find('=');
    // "A=1;=x;B" stores A alone: an item without '=' or without a name is skipped.
    if (eq != std::string::npos && eq > 0) p.facts.env[pair.substr(0, eq)] = pair.substr(eq + 1);
    start = end + 1;
  }
}

}  // namespace emu
