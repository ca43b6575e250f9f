// What the rest of the program needs of dictation so far: its shared
// state's paths and where the speech-recognition program and model lie.
#pragma once

#include <filesystem>
#include <optional>

namespace tarvik::parole {

namespace fs = std::filesystem;

struct EtatDictee {
    fs::path racine;   // the data root (program under outils/)
    fs::path donnees;  // the data folder (models under modeles/)
};

// PELMUN_WHISPER as given (not checked), else outils/whisper/whisper-cli,
// else a regular file "whisper-cli" in a folder of PATH.
std::optional<fs::path> chercher_whisper(const fs::path& racine);

// PELMUN_MODELE_DICTEE under the data folder (unless absolute) when it
// exists, else the first installed model of the known list, largest first.
std::optional<fs::path> choisir_modele_dictee(const fs::path& donnees);

}  // namespace tarvik::parole
