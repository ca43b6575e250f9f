// The sound devices of the test tools: with TARVIK_AUDIO_ESSAI naming a
// folder, its entree.wav is the microphone and sortie.wav receives what is
// played (app/plateforme/audio.h); without it, nullptr (the system's own).
#pragma once

#include <cstdlib>
#include <memory>

#include "app/plateforme/audio.h"

namespace tarvik::app::outils {

inline std::shared_ptr<Audio> audio_des_outils() {
    const char* dossier = std::getenv("TARVIK_AUDIO_ESSAI");
    if (!dossier || !*dossier) return nullptr;
    return audio_fichiers(dossier);
}

}  // namespace tarvik::app::outils
