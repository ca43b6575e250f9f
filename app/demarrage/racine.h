// Where Tarvik keeps its data: the data root and the data folder.
//
// The root is, first match wins: PELMUN_RACINE; the folder four levels
// above the executable when it holds donnees/ (beside an application
// bundle); the build tree when it holds donnees/; the per-user data folder
// ($XDG_DATA_HOME, else $HOME/.local/share) followed by the application
// identifier; else the temporary folder followed by the identifier. The
// data folder is PELMUN_DONNEES, else <root>/donnees.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarvik::app {

namespace fs = std::filesystem;

// What the resolution reads, gathered so that tests can set each input.
struct EntreesRacine {
    std::optional<std::string> pelmun_racine;
    std::optional<std::string> pelmun_donnees;
    std::optional<std::string> xdg_data_home;
    std::optional<std::string> home;
    std::optional<std::string> tmpdir;
    std::optional<fs::path> executable;
    std::optional<fs::path> arbre_construction;  // none when the build disables it
    std::string identifiant;

    // The process's environment, executable and build settings.
    static EntreesRacine du_processus();
};

struct Emplacements {
    fs::path racine;
    fs::path donnees;
};

// The folder four levels above the executable, when it holds a folder donnees.
std::optional<fs::path> trouver_racine(const std::optional<fs::path>& executable);

// The data root before it is created and canonicalised.
fs::path choisir_racine(const EntreesRacine& entrees);

// The root (created with its parents, then canonicalised when possible) and
// the data folder. Never fails: a root that cannot be created stays as chosen.
Emplacements resoudre_emplacements(const EntreesRacine& entrees);

// Points PELMUN_LLAMA_SERVER at outils/llama/llama-server under the root when
// the variable is unset and the program is there. Must run before any thread.
void regler_serveur_llama(const fs::path& racine);

}  // namespace tarvik::app
