// Pid files of child servers: beside a server's log, under the same stem
// with the extension "pid", the child's pid, one space and the pid of the
// program that started it, no line end. The next start reads them to end
// servers left behind by a crash.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace tarvik {

namespace fs = std::filesystem;

// The pid file belonging to a log file.
fs::path chemin_fichier_pid(const fs::path& journal);

// Writes the pid file of a child started by this process; a failure is ignored.
void ecrire_fichier_pid(const fs::path& journal, std::uint32_t pid_enfant);

// Removes the pid file of that log when it names `pid_enfant` as the child;
// a file naming another child, or unreadable, stays. Never fails.
void effacer_fichier_pid(const fs::path& journal, std::uint32_t pid_enfant);

// (child pid, parent pid), or nothing: unreadable, not UTF-8, fewer than two
// words, or a word that is not an unsigned 32-bit decimal ("+" allowed).
std::optional<std::pair<std::uint32_t, std::uint32_t>> lire_fichier_pid(const fs::path& chemin);

}  // namespace tarvik
