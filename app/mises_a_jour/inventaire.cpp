/*
 * Builds the JSON inventory of the installed components, with the version given by the caller and
 * the history of past installations. Each component row is made by composant, which looks at the
 * disk at the time of the call; nothing is cached between calls. Files that cannot be read do not
 * stop the inventory: they give an absent row, a zero size or a shorter list.
 */
#include "app/mises_a_jour/inventaire.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <vector>

#include "app/mises_a_jour/installation.h"
#include "moteur/carte/itineraires.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"
#include "moteur/carte/lieux.h"
#include "moteur/parole/dictee.h"

namespace tarvik::app {

namespace {

// Below `base` element by element: the rest of the path, else nothing.
std::optional<fs::path> sous(const fs::path& chemin, const fs::path& base) {
    // The comparison is on the text of the paths alone, so no link is resolved. With base /a/b,
    // /a/b/c/d gives c/d, /a/x gives ../x and is refused, and /a/b itself gives "." and is refused
    // too.
    const fs::path reste = chemin.lexically_relative(base);
    if (reste.empty() || *reste.begin() == ".." || reste == ".") return std::nullopt;
    return reste;
}

std::string chemin_affiche(const Chemins& c, const fs::path& chemin) {
    // The data folder is tried first, so a file in it is shown under "donnees" whatever that
    // folder is called, even when it lies below the root.
    if (const auto r = sous(chemin, c.donnees)) return (fs::path("donnees") / *r).generic_string();
    if (const auto r = sous(chemin, c.racine)) return r->generic_string();
    return chemin.string();
}

nlohmann::ordered_json composant(const Chemins& c, std::string_view categorie, std::string nom, const fs::path& chemin) {
    struct stat info {};
    // stat follows links, so a linked component is present when its target exists. A failed stat
    // still yields a row, with size 0 and a null date.
    const bool present = ::stat(chemin.c_str(), &info) == 0;
    nlohmann::ordered_json modifie = nullptr;
    // A date before 1970 stays null, since the cast to unsigned would turn it into a huge number.
    if (present && info.st_mtim.tv_sec >= 0) modifie = static_cast<std::uint64_t>(info.st_mtim.tv_sec);
    return {{"categorie", categorie}, {"nom", std::move(nom)}, {"chemin", chemin_affiche(c, chemin)},
            {"present", present},     {"octets", present ? taille_sur_disque(chemin) : 0}, {"modifie_le", modifie}};
}

// Names end up as JSON strings, and by default nlohmann's dump throws on invalid UTF-8, so such a
// name is left out along with the hidden ones.
bool nom_visible(const std::string& nom) { return !nom.starts_with('.') && est_utf8_valide(nom); }

// Direct entries of `dossier` whose extension (after the last ".") is one
// of `extensions`, letter case kept; sorted.
std::vector<fs::path> fichiers_par_extension(const fs::path& dossier, std::initializer_list<std::string_view> extensions) {
    std::vector<fs::path> trouves;
    std::error_code ec;
    fs::directory_iterator it(dossier, ec);
    // A missing folder sets ec at construction and gives an empty list. An error while advancing
    // ends the loop, keeping what was found so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        const auto point = nom.rfind('.');
        if (!nom_visible(nom) || point == std::string::npos) continue;
        const std::string_view extension = std::string_view(nom).substr(point + 1);
        if (std::ranges::find(extensions, extension) != extensions.end()) trouves.push_back(it->path());
    }
    // Directory iteration has no defined order; sorting keeps the rows stable from one call to the
    // next.
    std::ranges::sort(trouves);
    return trouves;
}

std::uint64_t taille_dossier_inventaire(const fs::path& dossier) {
    std::uint64_t total = 0;
    std::error_code ec;
    fs::directory_iterator it(dossier, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (!nom_visible(it->path().filename().string())) continue;
        struct stat info {};
        // lstat, unlike the stat used for the component itself, does not follow links: a link
        // inside the folder counts for nothing, and one pointing back to a parent cannot make the
        // recursion endless.
        if (::lstat(it->path().c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) total += taille_dossier_inventaire(it->path());
        else if (S_ISREG(info.st_mode)) total += static_cast<std::uint64_t>(info.st_size);
    }
    return total;
}

nlohmann::ordered_json historique(const fs::path& donnees) {
    nlohmann::ordered_json liste = nlohmann::ordered_json::array();
    std::optional<Octets> contenu;
    try {
        contenu = lire_fichier_si_present(donnees / nom_journal_installations);
    } catch (const Erreur&) {
    }
    // A log that could not be read gives an empty history, like one with no content.
    if (!contenu) return liste;
    const std::string_view texte(reinterpret_cast<const char*>(contenu->data()), contenu->size());
    std::vector<Installation> lues;
    for (std::size_t debut = 0; debut < texte.size();) {
        // A last line without a newline ends at the size of the text. For "a\nbc", fin is 1 then
        // 4, and debut goes 0, 2, 5, which ends the loop.
        const std::size_t fin = std::min(texte.find('\n', debut), texte.size());
        // A line that is not an installation record is skipped and the ones after it are still
        // read.
        if (auto i = lire_installation(texte.substr(debut, fin - debut))) lues.push_back(std::move(*i));
        debut = fin + 1;
    }
    // The log grows at its end, so walking it backwards puts the latest installation first.
    for (auto it = lues.rbegin(); it != lues.rend(); ++it) liste.push_back(ecrire_installation(*it));
    return liste;
}

}  // namespace

std::uint64_t taille_sur_disque(const fs::path& chemin) {
    struct stat info {};
    if (::stat(chemin.c_str(), &info) != 0) return 0;
    if (S_ISDIR(info.st_mode)) return taille_dossier_inventaire(chemin);
    return static_cast<std::uint64_t>(info.st_size);
}

nlohmann::ordered_json inventaire(const Chemins& c, std::string_view version) {
    nlohmann::ordered_json composants = nlohmann::ordered_json::array();
    composants.push_back(composant(c, "Bibliothèque", "Index de recherche", c.index_bibliotheque()));
    composants.push_back(composant(c, "Bibliothèque", "Registre des sources", c.registre_sources()));
    for (const fs::path& f : fichiers_par_extension(c.modeles(), {"gguf", "bin"}))
        composants.push_back(composant(c, "Modèles", f.filename().string(), f));
    for (const fs::path& f : fichiers_par_extension(c.tuiles(), {"pmtiles"}))
        composants.push_back(composant(c, "Carte", "Fond de carte « " + f.stem().string() + " »", f));
    const auto lieux = carte::bases_lieux(c.donnees);
    // With no place index found, one row for the default file still appears, so that the list
    // shows the component as absent instead of omitting it.
    if (lieux.empty()) composants.push_back(composant(c, "Carte", "Index des lieux", c.carte() / "lieux.sqlite"));
    for (const fs::path& f : lieux) {
        const std::string tige = f.stem().string();
        // "lieux-" is 6 characters long, so "lieux-ouest" is labelled with "ouest"; any other stem
        // gets the plain label.
        composants.push_back(composant(
            c, "Carte", tige.starts_with("lieux-") ? "Index des lieux « " + tige.substr(6) + " »" : "Index des lieux", f));
    }
    // This row appears only when a graph folder is found, whereas the tools below are always
    // listed, present or not.
    if (const auto graphe = carte::dossier_tuiles_itineraires(c.donnees))
        composants.push_back(composant(c, "Carte", "Graphe d'itinéraires", *graphe));
    composants.push_back(composant(c, "Outils", "Moteur de l'IA (llama-server)", c.racine / "outils/llama/llama-server"));
    // Where dictation would find the program (its setting, the tools folder,
    // PATH), so that the line tells what dictation will run.
    composants.push_back(composant(c, "Outils", "Reconnaissance vocale (whisper-cli)",
                                   parole::chercher_whisper(c.racine).value_or(c.racine / "outils/whisper/whisper-cli")));
    composants.push_back(
        composant(c, "Outils", "Calcul d'itinéraires (Valhalla)", c.racine / "outils/valhalla/bin/valhalla_service"));
    return {{"version", version}, {"composants", std::move(composants)}, {"historique", historique(c.donnees)}};
}

}  // namespace tarvik::app
