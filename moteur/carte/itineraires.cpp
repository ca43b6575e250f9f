// Finding the installed road graph and telling its zones of an older network apart.
#include "moteur/carte/itineraires.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <system_error>

#include "moteur/commun/texte.h"

namespace tarvik::carte {

// Finds which road graph is installed and works out which of its zones were built from an older
// network than the others. The tile folders are tried in a fixed order, and the first complete one
// decides where the zone files are looked for, in "zones" beside it. Each zone file yields a
// network and a build stamp; zones are compared only within their network. The outdated ones are
// then named in one sentence for the user. File system errors are taken as absence and not thrown.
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

struct ZoneItineraires {
    std::string id, reseau, construction;
};

// The text of a zone entry; what cannot be read as UTF-8 text counts as empty.
std::string texte_zone(const fs::path& chemin) {
    std::error_code ec;
    if (!fs::is_regular_file(chemin, ec)) return {};
    std::ifstream flux(chemin, std::ios::binary);
    std::string texte((std::istreambuf_iterator<char>(flux)), std::istreambuf_iterator<char>());
    // The whole text is dropped, so such a zone is then handled as one without a stamp.
    if (flux.bad() || !est_utf8_valide(texte)) return {};
    return texte;
}

// (has a stamp line, its stamp)
std::pair<bool, std::string> tampon_construction(std::string_view texte) {
    static constexpr std::string_view prefixe = "Construction du graphe : ";
    std::size_t debut = 0;
    // The "<=" lets an empty text, or the empty line after a final line break, be visited once;
    // fin then equals the size and the loop ends.
    while (debut <= texte.size()) {
        const std::size_t fin = std::min(texte.find('\n', debut), texte.size());
        std::string_view ligne = texte.substr(debut, fin - debut);
        if (ligne.ends_with('\r')) ligne.remove_suffix(1);
        if (ligne.size() >= prefixe.size() && ligne.starts_with(prefixe))
            return {true, rogner_blancs(ligne.substr(prefixe.size()))};
        if (fin == texte.size()) break;
        debut = fin + 1;
    }
    return {false, {}};
}

// "Construction du graphe : us 7" gives the stamp "us 7" and the network "us". A stamp line with
// nothing after the prefix gives an empty network, not the one guessed from the name.
ZoneItineraires lire_zone(const std::string& id, const fs::path& chemin) {
    ZoneItineraires z{id, {}, {}};
    const auto [tamponnee, tampon] = tampon_construction(texte_zone(chemin));
    z.construction = tampon;
    if (tamponnee) {
        std::istringstream mots(tampon);
        mots >> z.reseau;
    } else {
        z.reseau = id.starts_with("us-") ? "us" : "reseau";
    }
    return z;
}

}  // namespace

// With a stamped "reseau 2", b stamped "reseau 1" and c unstamped, the greatest stamp of "reseau"
// is "reseau 2", so b and c are returned. Stamps are compared as text, and an empty one is below
// any other; if no zone of a network has a stamp, none is outdated.
std::vector<std::string> zones_perimees(const fs::path& zones) {
    std::vector<ZoneItineraires> lues;
    std::map<std::string, std::string> plus_recent;  // per network, the greatest stamp
    std::error_code ec;
    fs::directory_iterator it(zones, ec);
    // A folder that can't be opened leaves ec set and the loop is not entered; an error while
    // advancing ends it, keeping the zones already read.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string id = it->path().filename().string();
        if (id.starts_with(".") || !est_utf8_valide(id)) continue;
        ZoneItineraires z = lire_zone(id, it->path());
        std::string& haut = plus_recent[z.reseau];
        haut = std::max(haut, z.construction);
        lues.push_back(std::move(z));
    }
    std::vector<std::string> perimees;
    // Needs a second pass, because a network's greatest stamp is known only once every entry has
    // been read.
    for (const ZoneItineraires& z : lues)
        if (z.construction < plus_recent[z.reseau]) perimees.push_back(z.id);
    std::sort(perimees.begin(), perimees.end());
    return perimees;
}

std::string temoin_zone_itineraires(std::string_view id) {
    return "carte/itineraires/reseau/zones/" + std::string(id);
}

std::optional<std::string> zones_itineraires_des_packs(
    const fs::path& donnees, const std::function<std::optional<std::string>(std::string_view temoin)>& nom_pack) {
    const auto tuiles = dossier_tuiles_itineraires(donnees);
    if (!tuiles) return std::nullopt;
    const auto perimees = zones_perimees(tuiles->parent_path() / "zones");
    if (perimees.empty()) return std::nullopt;
    std::vector<std::string> noms;
    for (const std::string& id : perimees) {
        std::optional<std::string> nom;
        // nom_pack may be an empty function, which would throw if called; the zone's id then
        // stands in, as it does when no name is found.
        if (nom_pack) nom = nom_pack(temoin_zone_itineraires(id));
        noms.push_back(nom.value_or(id));
    }
    return "Les itinéraires installés viennent de deux versions du réseau routier, qui ne se raccordent plus "
           "entre elles. Retéléchargez « " +
           joindre(noms, " », « ") + " » depuis la page Packs pour calculer de nouveau des trajets.";
}

}  // namespace tarvik::carte
