// Place search: one FTS5 query per place file, each already in the final
// order and capped, then one merge over all files.
#include "moteur/carte/lieux.h"

#include <algorithm>
#include <cmath>

#include "moteur/carte/adresses.h"
#include "moteur/carte/bases_carte.h"
#include "moteur/commun/texte.h"

namespace tarvik::carte {

namespace fs = std::filesystem;

std::vector<fs::path> bases_lieux(const fs::path& donnees) {
    auto bases = lister_bases_carte(donnees, "lieux");
    std::erase_if(bases, [](const fs::path& p) { return p.filename() == "lieux-europe.sqlite"; });
    return bases;
}

std::vector<fs::path> bases_lieux_du_territoire(const fs::path& donnees, foyer::Territoire territoire) {
    auto bases = bases_lieux(donnees);
    const auto nom = [](const fs::path& p) { return p.filename().string(); };
    switch (territoire) {
        case foyer::Territoire::france:
            // The widest choice: every file stays except those starting with lieux-us, so
            // lieux.sqlite and lieux-royaume-uni.sqlite are both searched.
            std::erase_if(bases, [&](const fs::path& p) { return nom(p).starts_with("lieux-us"); });
            break;
        case foyer::Territoire::etats_unis: {
            std::erase_if(bases, [&](const fs::path& p) { return !nom(p).starts_with("lieux-us"); });
            // With lieux-us.sqlite present, the lieux-us-essai- files are left out; without it
            // they stay. Other names starting with lieux-us are kept in both cases.
            const bool national =
                std::any_of(bases.begin(), bases.end(), [&](const fs::path& p) { return nom(p) == "lieux-us.sqlite"; });
            if (national) std::erase_if(bases, [&](const fs::path& p) { return nom(p).starts_with("lieux-us-essai-"); });
            break;
        }
        case foyer::Territoire::royaume_uni:
            // An exact name, so the list holds one file or none.
            std::erase_if(bases, [&](const fs::path& p) { return nom(p) != "lieux-royaume-uni.sqlite"; });
            break;
    }
    return bases;
}

std::vector<std::string> mots_lieux(std::string_view texte) {
    // Quoting makes FTS5 read each word as text: a typed OR keeps its capitals and would otherwise
    // act as an operator. The star after the quotes asks for a prefix, so par becomes "par"* and
    // finds words beginning with par.
    auto mots = decouper_mots(texte, false);
    // Words hold no quotation mark: the word rule split them off.
    for (auto& m : mots) m = "\"" + m + "\"*";
    return mots;
}

nlohmann::ordered_json lieu_en_json(const Lieu& lieu) {
    nlohmann::ordered_json j;
    j["nom"] = lieu.nom;
    j["genre"] = lieu.genre;
    j["lon"] = lieu.lon;
    j["lat"] = lieu.lat;
    return j;
}

void trier_lieux(std::vector<LieuTrouve>& lieux) {
    // The same order as the ORDER BY in chercher_lieux, and the two have to change together, or
    // the merge would rank places differently from the per-file cut. Being stable, the sort leaves
    // full ties in file order.
    std::stable_sort(lieux.begin(), lieux.end(), [](const LieuTrouve& a, const LieuTrouve& b) {
        if (a.rang != b.rang) return a.rang < b.rang;
        if (a.population != b.population) {
            // The values differ, so at most one is missing here, and the known population goes
            // first.
            if (!a.population || !b.population) return a.population.has_value();
            return *a.population > *b.population;
        }
        return nombre_caracteres(a.nom) < nombre_caracteres(b.nom);
    });
}

std::vector<LieuTrouve> chercher_lieux(base::Connexion& connexion, const std::string& requete) {
    // The limit applies within one file: rows after its fifteenth never reach the merge.
    auto r = connexion.preparer(
        "SELECT l.nom, l.genre, l.lon, l.lat, l.rang, l.population FROM lieux_fts f JOIN lieux l ON l.id = f.rowid\n"
        "                 WHERE lieux_fts MATCH ?1 ORDER BY l.rang, l.population DESC NULLS LAST, length(l.nom) LIMIT 15");
    r.lier(1, requete);
    std::vector<LieuTrouve> lieux;
    while (r.pas())
        lieux.push_back({r.texte(0), r.texte(1), r.reel(2), r.reel(3), r.entier(4), r.entier_ou_rien(5)});
    return lieux;
}

Erreur index_lieux_absent() {
    return message_bilingue("Index des lieux absent : installez la base Tarvik.",
                            "Place index missing: install the Tarvik base pack.");
}

std::vector<Lieu> rechercher_lieux(const fs::path& donnees, foyer::Territoire territoire, std::string_view texte) {
    const auto mots = mots_lieux(texte);
    if (mots.empty()) return {};
    const auto bases = bases_lieux_du_territoire(donnees, territoire);
    // No file for the territory is an error, whereas files without a match give an empty list.
    if (bases.empty()) throw index_lieux_absent();
    // FTS5 reads phrases separated by a space as AND, so a place has to match every word typed.
    const std::string requete = joindre(mots, " ");
    std::vector<LieuTrouve> trouves;
    for (const auto& chemin : bases) {
        // Nothing is caught in this loop: an exception from one file ends the whole search,
        // without partial results.
        auto connexion = ouvrir_base_carte(chemin);
        auto l = chercher_lieux(connexion, requete);
        std::move(l.begin(), l.end(), std::back_inserter(trouves));
    }
    trier_lieux(trouves);
    std::vector<Lieu> retenus;
    for (const auto& t : trouves) {
        if (retenus.size() == 15) break;
        // The list is already sorted, so the best-ranked copy is the one kept. Longitudes 2.35220
        // and 2.35225 under one name count as the same place; the kind is not compared.
        const bool double_ = std::any_of(retenus.begin(), retenus.end(), [&](const Lieu& l) {
            return l.nom == t.nom && std::fabs(l.lon - t.lon) < 0.0001 && std::fabs(l.lat - t.lat) < 0.0001;
        });
        if (!double_) retenus.push_back({t.nom, t.genre, t.lon, t.lat});
    }
    return retenus;
}

}  // namespace tarvik::carte
