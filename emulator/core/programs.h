// The programs the tools run (modinfo, lsmod, modprobe, ...), answered from
// the scenario by command line. A command line is the shell string given to
// system/popen, or the argument vector joined by single spaces for run.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace emu {

struct ProgramReply {
  int exitStatus = 0;
  std::string output;
};

struct ProgramCall {
  std::string commandLine;
  std::vector<std::string> argv;  // empty for shell command lines
  bool viaShell = false;
};

using ProgramHandler = std::function<ProgramReply(const ProgramCall& call)>;

class ProgramRunner {
 public:
  // Exact command line.
  void Add(const std::string& commandLine, const ProgramReply& reply);
  // Any command line whose first word is this program.
  void AddHandler(const std::string& program, ProgramHandler handler);
  void Remove(const std::string& commandLine) { exact_.erase(commandLine); }
  void RemoveHandler(const std::string& program) { handlers_.erase(program); }
  // The handler of a program (empty when there is none).
  ProgramHandler Handler(const std::string& program) const {
    auto it = handlers_.find(program);
    return it == handlers_.end() ? ProgramHandler() : it->second;
  }

  // False when nothing answers the command (the program does not exist).
  bool Run(const ProgramCall& call, ProgramReply* reply);

  const std::vector<ProgramCall>& History() const { return history_; }
  bool Ran(const std::string& commandLinePart) const;
  void ClearHistory() { history_.clear(); }

 private:
  std::map<std::string, ProgramReply> exact_;
  std::map<std::string, ProgramHandler> handlers_;
  std::vector<ProgramCall> history_;
};

}  // namespace emu
