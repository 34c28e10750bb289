/*
 * Answers program calls from registered replies: an exact command line wins over a handler for the
 * program, and Run logs the call first, answered or not.
 */
#include "emulator/core/programs.h"

namespace emu {

void ProgramRunner::Add(const std::string& commandLine, const ProgramReply& reply) {
  exact_[commandLine] = reply;
}

void ProgramRunner::AddHandler(const std::string& program, ProgramHandler handler) {
  handlers_[program] = std::move(handler);
}

bool ProgramRunner::Run(const ProgramCall& call, ProgramReply* reply) {
  history_.push_back(call);
  auto exact = exact_.find(call.commandLine);
  if (exact != exact_.end()) {
    *reply = exact->second;
    return true;
  }
  std::string program;
  if (!call.argv.empty()) {
    program = call.argv[0];
  } else {
    size_t start = call.commandLine.find_first_not_of(' ');
    if (start != std::string::npos) {
      size_t end = call.commandLine.find_first_of(" \t|;&<>", start);
      // " lsmod | grep x" gives "lsmod". Without a delimiter end is npos, which substr takes as
      // the rest of the string.
      program = call.commandLine.substr(start, end == std::string::npos ? end : end - start);
    }
  }
  auto handler = handlers_.find(program);
  if (handler != handlers_.end()) {
    *reply = handler->second(call);
    return true;
  }
  // The call stays in the history, and the caller's reply is left as it was.
  return false;
}

bool ProgramRunner::Ran(const std::string& commandLinePart) const {
  for (const ProgramCall& c : history_) {
    if (c.commandLine.find(commandLinePart) != std::string::npos) return true;
  }
  return false;
}

}  // namespace emu
