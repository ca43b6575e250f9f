#include "app/demarrage/racine.h"

#include <cstdlib>
#include <system_error>

#include "moteur/commun/processus.h"

namespace tarvik::app {

namespace {

std::optional<std::string> variable(const char* nom) {
    const char* valeur = std::getenv(nom);
    return valeur ? std::optional<std::string>(valeur) : std::nullopt;
}

bool contient_dossier_donnees(const fs::path& dossier) {
    std::error_code ec;
    return fs::is_directory(dossier / "donnees", ec);  // follows links
}

}  // namespace

EntreesRacine EntreesRacine::du_processus() {
    EntreesRacine e;
    e.pelmun_racine = variable("PELMUN_RACINE");
    e.pelmun_donnees = variable("PELMUN_DONNEES");
    e.xdg_data_home = variable("XDG_DATA_HOME");
    e.home = variable("HOME");
    e.tmpdir = variable("TMPDIR");
    e.executable = chemin_executable();
#ifdef TARVIK_ARBRE_SOURCES
    e.arbre_construction = fs::path(TARVIK_ARBRE_SOURCES);
#endif
    e.identifiant = TARVIK_IDENTIFIANT;
    return e;
}

std::optional<fs::path> trouver_racine(const std::optional<fs::path>& executable) {
    if (!executable) return std::nullopt;
    fs::path ancetre = *executable;
    for (int i = 0; i < 4; ++i) {
        if (!ancetre.has_relative_path()) return std::nullopt;  // fewer than four names
        ancetre = ancetre.parent_path();
    }
    if (!contient_dossier_donnees(ancetre)) return std::nullopt;
    return ancetre;
}

fs::path choisir_racine(const EntreesRacine& e) {
    if (e.pelmun_racine) return fs::path(*e.pelmun_racine);
    if (auto racine = trouver_racine(e.executable)) return *racine;
    if (e.arbre_construction && contient_dossier_donnees(*e.arbre_construction)) return *e.arbre_construction;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (e.xdg_data_home && fs::path(*e.xdg_data_home).is_absolute())
        return fs::path(*e.xdg_data_home) / e.identifiant;
    if (e.home) return fs::path(*e.home) / ".local" / "share" / e.identifiant;
    const std::string temporaire = e.tmpdir ? *e.tmpdir : "/tmp";
    return fs::path(temporaire) / e.identifiant;
}

Emplacements resoudre_emplacements(const EntreesRacine& e) {
    fs::path racine = choisir_racine(e);
    std::error_code ec;
    fs::create_directories(racine, ec);  // ignored: the root stays as chosen
    fs::path canonique = fs::canonical(racine, ec);
    if (!ec) racine = canonique;
    fs::path donnees = e.pelmun_donnees ? fs::path(*e.pelmun_donnees) : racine / "donnees";
    return {std::move(racine), std::move(donnees)};
}

void regler_serveur_llama(const fs::path& racine) {
    if (std::getenv("PELMUN_LLAMA_SERVER")) return;  // even empty: the user's choice
    if (auto serveur = chemin_outil(racine, "llama/llama-server"))
        ::setenv("PELMUN_LLAMA_SERVER", serveur->c_str(), 1);
}

}  // namespace tarvik::app
