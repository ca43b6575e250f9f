#include "app/mises_a_jour/recherche.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>

#include "app/mises_a_jour/paquets_installes.h"
#include "app/plateforme/volumes.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

bool tient_un_manifeste(const fs::path& dossier) {
    struct stat info {};
    return ::stat((dossier / nom_manifeste).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void parcourir(const fs::path& dossier, int profondeur, std::vector<fs::path>& trouves) {
    if (tient_un_manifeste(dossier)) {
        trouves.push_back(dossier);
        return;
    }
    if (profondeur == 0) return;
    for (const fs::path& sous : dossiers_sous({dossier})) {
        const std::string nom = sous.filename().string();
        if (!nom.starts_with('.') && est_utf8_valide(nom)) parcourir(sous, profondeur - 1, trouves);
    }
}

void zim_sous(const fs::path& dossier, int profondeur, std::vector<fs::path>& trouves) {
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        if (nom.starts_with('.') || !est_utf8_valide(nom)) continue;
        std::error_code ec_type;
        const fs::file_status statut = it->symlink_status(ec_type);
        if (ec_type) continue;
        if (fs::is_regular_file(statut) && nom.size() > 4 && nom.ends_with(".zim")) trouves.push_back(it->path());
    }
    if (profondeur == 0) return;
    for (const fs::path& sous : dossiers_sous({dossier})) {
        const std::string nom = sous.filename().string();
        if (!nom.starts_with('.') && est_utf8_valide(nom) && !tient_un_manifeste(sous)) zim_sous(sous, profondeur - 1, trouves);
    }
}

std::vector<fs::path> candidats_recherche(const RacinesPaquet& racines, const std::optional<fs::path>& dossier,
                                          const std::vector<fs::path>& volumes) {
    std::vector<fs::path> candidats{racines.racine / "mises-a-jour"};
    // An empty text names no folder (it would be the working directory).
    if (dossier && !dossier->empty()) candidats.push_back(*dossier);
    candidats.insert(candidats.end(), volumes.begin(), volumes.end());
    return candidats;
}

}  // namespace

std::vector<fs::path> archives_zim_sous(const fs::path& candidat) {
    std::vector<fs::path> trouves;
    zim_sous(candidat, 2, trouves);
    std::ranges::sort(trouves);
    return trouves;
}

std::vector<fs::path> rechercher_archives_zim(const RacinesPaquet& racines, const std::optional<fs::path>& dossier,
                                              const std::vector<fs::path>& volumes) {
    std::vector<fs::path> archives;
    for (const fs::path& candidat : candidats_recherche(racines, dossier, volumes))
        for (fs::path& a : archives_zim_sous(candidat)) archives.push_back(std::move(a));
    return archives;
}

Erreur archives_zim_sans_paquet(const std::vector<fs::path>& archives, const fs::path& dossier_wikipedia) {
    std::string noms;
    for (std::size_t i = 0; i < archives.size() && i < 3; ++i)
        noms += (i ? ", " : "") + extrait_pour_message(utf8_avec_remplacement(archives[i].filename().string()), 80);
    if (archives.size() > 3) noms += ", …";
    const std::string dossier = utf8_avec_remplacement(dossier_wikipedia.string());
    return Erreur("Aucun paquet de mise à jour ici, mais des archives .zim (" + noms +
                      ") : ce ne sont pas des paquets. Copiez-les dans le dossier wikipedia/ du dossier de données (" +
                      dossier + ") ; l'Encyclopédie les liste à sa prochaine ouverture.",
                  "No update package here, but .zim archives (" + noms +
                      "): they are not packages. Copy them into the wikipedia/ folder of the data folder (" + dossier +
                      "); the Encyclopaedia lists them the next time it opens.");
}

std::vector<fs::path> paquets_sous(const fs::path& candidat) {
    std::vector<fs::path> trouves;
    parcourir(candidat, 2, trouves);
    return trouves;
}

std::vector<PaquetExamine> rechercher_paquets(const RacinesPaquet& racines, const std::optional<fs::path>& dossier,
                                              const std::vector<fs::path>& volumes,
                                              const EditeursDeConfiance& editeurs) {
    const std::vector<fs::path> candidats = candidats_recherche(racines, dossier, volumes);
    std::vector<PaquetExamine> paquets;
    std::set<fs::path> vus;
    for (const fs::path& candidat : candidats) {
        for (const fs::path& trouve : paquets_sous(candidat)) {
            std::error_code ec;
            fs::path canonique = fs::canonical(trouve, ec);
            if (ec) canonique = trouve;
            if (!vus.insert(canonique).second) continue;
            try {
                paquets.push_back(examiner_paquet(racines, trouve, editeurs));
            } catch (const Erreur&) {
                // Not a package after all: left out without a word.
            }
        }
    }
    return paquets;
}

}  // namespace tarvik::app
