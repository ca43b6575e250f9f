// Linux: process facts come from /proc.
#include "moteur/commun/processus.h"

#include <unistd.h>

#include <array>
#include <system_error>

#include "moteur/commun/texte.h"

namespace tarvik {

namespace {

std::optional<fs::path> lien_exe(const std::string& lien) {
    std::array<char, 4096> tampon{};
    const ssize_t n = ::readlink(lien.c_str(), tampon.data(), tampon.size());
    if (n < 1) return std::nullopt;
    return fs::path(std::string(tampon.data(), static_cast<std::size_t>(n)));
}

bool fichier_regulier(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

std::optional<fs::path> chemin_executable() { return lien_exe("/proc/self/exe"); }

std::optional<std::string> nom_executable_processus(int pid) {
    if (pid <= 0) return std::nullopt;
    const auto chemin = lien_exe("/proc/" + std::to_string(pid) + "/exe");
    if (!chemin) return std::nullopt;
    const fs::path nom = fs::path(utf8_avec_remplacement(chemin->string())).filename();
    if (nom.empty() || nom == "." || nom == "..") return std::nullopt;
    return nom.string();
}

std::optional<fs::path> chemin_outil(const fs::path& racine, std::string_view nom,
                                     const std::optional<fs::path>& executable) {
    const fs::path relatif(nom);
    fs::path candidat = racine / "outils" / relatif;
    if (fichier_regulier(candidat)) return candidat;
    if (executable) {
        candidat = executable->parent_path().parent_path() / "Resources" / "outils" / relatif;
        if (fichier_regulier(candidat)) return candidat;
    }
    return std::nullopt;
}

std::optional<fs::path> chemin_outil(const fs::path& racine, std::string_view nom) {
    return chemin_outil(racine, nom, chemin_executable());
}

}  // namespace tarvik
