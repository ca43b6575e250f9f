// Finding the installed road graph.
#include "moteur/carte/itineraires.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <system_error>

#include "moteur/commun/texte.h"

namespace tarvik::carte {

std::optional<fs::path> dossier_tuiles_itineraires(const fs::path& donnees) {
    static constexpr std::array<const char*, 3> dossiers = {
        "carte/itineraires/reseau/tuiles",
        "carte/itineraires/france/tuiles",
        "carte/itineraires/essai-corse/tuiles",
    };
    for (const char* relatif : dossiers) {
        const fs::path tuiles = donnees / relatif;
        std::error_code ec;
        if (fs::is_directory(tuiles, ec) && fs::is_regular_file(tuiles.parent_path() / "valhalla.json", ec))
            return tuiles;
    }
    return std::nullopt;
}

namespace {

// A zone file is a short text; a longer one has no stamp past this.
constexpr std::size_t taille_max_zone = 1 << 20;

std::string tampon_construction(const fs::path& fichier) {
    static constexpr std::string_view prefixe = "Construction du graphe : ";
    std::ifstream flux(fichier, std::ios::binary);
    std::string ligne;
    std::size_t lus = 0;
    while (lus < taille_max_zone && std::getline(flux, ligne)) {
        lus += ligne.size() + 1;
        if (ligne.starts_with(prefixe)) return rogner_blancs(std::string_view(ligne).substr(prefixe.size()));
    }
    return {};
}

}  // namespace

std::vector<std::string> preparer_itineraires(const fs::path& zones) {
    struct Zone {
        std::string nom, reseau, tampon;
    };
    std::vector<Zone> lues;
    std::map<std::string, std::string> plus_recent;  // per network, the greatest stamp
    std::error_code ec;
    fs::directory_iterator it(zones, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string nom = it->path().filename().string();
        if (nom.starts_with(".") || !est_utf8_valide(nom)) continue;
        Zone z{nom, nom.starts_with("us-") ? "us" : "reseau", tampon_construction(it->path())};
        std::string& haut = plus_recent[z.reseau];
        haut = std::max(haut, z.tampon);
        lues.push_back(std::move(z));
    }
    std::vector<std::string> perimees;
    for (const Zone& z : lues)
        if (z.tampon < plus_recent[z.reseau]) perimees.push_back(z.nom);
    std::sort(perimees.begin(), perimees.end());
    return perimees;
}

void arreter_service_itineraires(EtatItineraires& etat) {
    std::unique_ptr<ServiceItineraires> partant;
    {
        const std::lock_guard verrou(etat.service_verrou);
        partant = std::move(etat.service);
    }
    // Stopped outside the lock: ending a process may take a while.
    partant.reset();
}

}  // namespace tarvik::carte
