#include "app/mises_a_jour/recherche.h"

#include <sys/stat.h>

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

}  // namespace

std::vector<fs::path> paquets_sous(const fs::path& candidat) {
    std::vector<fs::path> trouves;
    parcourir(candidat, 2, trouves);
    return trouves;
}

std::vector<PaquetExamine> rechercher_paquets(const RacinesPaquet& racines, const std::optional<fs::path>& dossier,
                                              const std::vector<fs::path>& volumes,
                                              const EditeursDeConfiance& editeurs) {
    std::vector<fs::path> candidats{racines.racine / "mises-a-jour"};
    // An empty text names no folder (it would be the working directory).
    if (dossier && !dossier->empty()) candidats.push_back(*dossier);
    candidats.insert(candidats.end(), volumes.begin(), volumes.end());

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
