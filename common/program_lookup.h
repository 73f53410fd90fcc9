// Finding the programs the kit runs: a command as a shell finds it, and the
// kit's own programs beside the program that asks.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace kit {

// No runnable program answers to a name; the message says which and why.
struct ProgramNotFound : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A name as a shell takes a command: with a slash it is a path, without one
// it is looked up on PATH. Empty when no runnable file answers to it.
std::optional<std::string> find_program(const std::string& name);

// The path of COMMAND, or ProgramNotFound saying why it cannot be run.
std::string command_path(const std::string& name);

// The path of the running program itself, when the system tells it.
std::optional<std::string> running_program();

// The kit program called name: `given` (the value of the option --name) when
// set, else the one beside the running program, else the one on PATH.
std::string kit_program_path(const char* name, const std::optional<std::string>& given);

}  // namespace kit
