// Where the speech-recognition program and its model lie.
#pragma once

#include <filesystem>
#include <optional>

namespace tarvik::parole {

namespace fs = std::filesystem;

// PELMUN_WHISPER as given (not checked), else outils/whisper/whisper-cli,
// else a regular file "whisper-cli" in an absolute folder of PATH (empty
// and relative entries are skipped: they name the current folder).
std::optional<fs::path> chercher_whisper(const fs::path& racine);

// PELMUN_MODELE_DICTEE under the data folder (unless absolute) when it
// exists, else the first installed model of the known list, largest first.
std::optional<fs::path> choisir_modele_dictee(const fs::path& donnees);

}  // namespace tarvik::parole
