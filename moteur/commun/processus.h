// Facts about processes and the external programs shipped under outils/.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

namespace fs = std::filesystem;

// Path of the running executable, as the system reports it (not canonicalised).
std::optional<fs::path> chemin_executable();

// File name of the executable of a running process, or nothing (no such
// process, no permission, or a path without a normal last component).
std::optional<std::string> nom_executable_processus(int pid);

// When a running process started, to the second, or nothing (no such process,
// or the system does not say). Tells a process from a later one that reused its pid.
std::optional<std::chrono::system_clock::time_point> debut_processus(int pid);

// The external program `nom` ("llama/llama-server"): the first regular file
// among <racine>/outils/<nom> and, beside an application bundle,
// <executable>/../../Resources/outils/<nom>; nothing when neither exists.
std::optional<fs::path> chemin_outil(const fs::path& racine, std::string_view nom);
// The same search with the executable's path given (tests, and callers that have it).
std::optional<fs::path> chemin_outil(const fs::path& racine, std::string_view nom,
                                     const std::optional<fs::path>& executable);

// Keeps blocks under 32 MB on the heap and gives freed memory back to the
// system only past 64 MB: the household's facts, tens of megabytes, are let
// go and read again after each change, and the default thresholds hand them
// back and take them again, a page fault for every page at each read.
// All threads share two arenas, so that what is kept is kept once.
void regler_allocateur_memoire();

}  // namespace tarvik
