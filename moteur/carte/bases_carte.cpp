// Listing the pack databases of one kind.
#include "moteur/carte/bases_carte.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "moteur/commun/texte.h"

namespace tarvik::carte {

namespace fs = std::filesystem;

std::vector<fs::path> lister_bases_carte(const fs::path& donnees, std::string_view prefixe) {
    const auto carte = donnees / "carte";
    const std::string principal = std::string(prefixe) + ".sqlite", debut = std::string(prefixe) + "-";
    std::vector<std::string> autres;
    std::error_code ec;
    // The error_code overloads keep this loop from throwing on a filesystem error: a missing
    // folder sets `ec` at once and the list of others stays empty.
    for (fs::directory_iterator it(carte, ec), fin; !ec && it != fin; it.increment(ec)) {
        const auto nom = it->path().filename().string();
        if (est_utf8_valide(nom) && nom.starts_with(debut) && nom.ends_with(".sqlite")) autres.push_back(nom);
    }
    std::sort(autres.begin(), autres.end());
    // Put in front after the sort: '-' (0x2D) comes before '.' (0x2E), so sorted with the others
    // it would end up last. The loop below drops it when absent.
    autres.insert(autres.begin(), principal);
    std::vector<fs::path> bases;
    for (const auto& nom : autres)
        if (fs::is_regular_file(carte / nom, ec)) bases.push_back(carte / nom);
    return bases;
}

base::Connexion ouvrir_base_carte(const fs::path& chemin) {
    auto connexion = base::Connexion::ouvrir(chemin, base::Connexion::Acces::lecture_seule);
    // The limit belongs to this connection, so it is set before any statement can run.
    sqlite3_limit(connexion.get(), SQLITE_LIMIT_LENGTH, octets_max_valeur_carte);
    return connexion;
}

}  // namespace tarvik::carte
