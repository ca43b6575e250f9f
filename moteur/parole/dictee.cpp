// Finding the speech-recognition program and its model.
#include "moteur/parole/dictee.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "moteur/commun/processus.h"

namespace tarvik::parole {

namespace {

bool existe(const fs::path& p) {
    struct stat info {};
    return ::stat(p.c_str(), &info) == 0;
}

}  // namespace

std::optional<fs::path> chercher_whisper(const fs::path& racine) {
    if (const char* force = std::getenv("PELMUN_WHISPER")) return fs::path(force);
    if (auto outil = chemin_outil(racine, "whisper/whisper-cli")) return outil;
    const char* chemins = std::getenv("PATH");
    if (!chemins) return std::nullopt;
    std::string_view reste(chemins);
    for (;;) {
        const auto fin = reste.find(':');
        const fs::path dossier(reste.substr(0, fin));
        // An empty or relative entry names the current folder, where anyone
        // may have left a program of that name: never taken.
        if (dossier.is_absolute()) {
            fs::path candidat = dossier / "whisper-cli";
            std::error_code ec;
            if (fs::is_regular_file(candidat, ec)) return candidat;
        }
        if (fin == std::string_view::npos) return std::nullopt;
        reste.remove_prefix(fin + 1);
    }
}

std::optional<fs::path> choisir_modele_dictee(const fs::path& donnees) {
    if (const char* force = std::getenv("PELMUN_MODELE_DICTEE")) {
        fs::path chemin = donnees / fs::path(force);
        if (existe(chemin)) return chemin;
        return std::nullopt;
    }
    static constexpr std::array<const char*, 4> modeles = {
        "ggml-large-v3-turbo-q5_0.bin",
        "ggml-large-v3-turbo.bin",
        "ggml-small.bin",
        "ggml-base.bin",
    };
    for (const char* nom : modeles) {
        fs::path chemin = donnees / "modeles" / nom;
        if (existe(chemin)) return chemin;
    }
    return std::nullopt;
}

}  // namespace tarvik::parole
