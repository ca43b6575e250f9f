// Room labels of a place.
#include "moteur/assistant/libelles_salles.h"

#include <algorithm>
#include <map>

#include "moteur/commun/texte.h"
#include "moteur/objets/textes_catalogue.h"

namespace tarvik::assistant {

namespace {

const objets::TextesCatalogue& textes(foyer::Territoire territoire) {
    switch (territoire) {
        case foyer::Territoire::etats_unis: return objets::textes_catalogue(objets::LangueTextes::anglais_americain);
        case foyer::Territoire::royaume_uni: return objets::textes_catalogue(objets::LangueTextes::anglais_britannique);
        case foyer::Territoire::france: break;
    }
    return objets::textes_catalogue(objets::LangueTextes::francais);
}

// A key the table lacks is shown with its hyphens as spaces.
std::string libelle_table(const objets::Section& table, const std::string& cle) {
    if (auto it = table.find(cle); it != table.end()) return it->second;
    std::string texte = cle;
    std::replace(texte.begin(), texte.end(), '-', ' ');
    return texte;
}

bool sans_nom(const foyer::Piece& p) { return est_blanc(p.nom); }

bool exterieur_ou_autre(const foyer::Piece& p) { return p.usage == "exterieur" || p.usage == "autre"; }

std::string suffixe_ordinal(std::int64_t n) {
    const auto centaine = n % 100;
    if (centaine == 11 || centaine == 12 || centaine == 13) return "th";
    switch (n % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

}  // namespace

std::string libelle_etage(bool anglais, std::int64_t niveau, bool appartement, std::int64_t etage_appartement,
                          bool combles, bool demi) {
    std::string mots;
    if (combles) {
        mots = anglais ? "attic" : "combles";
    } else if (niveau < 0) {
        mots = appartement ? (anglais ? "cellar" : "cave") : (anglais ? "basement" : "sous-sol");
    } else {
        const std::int64_t n = appartement ? niveau + etage_appartement : niveau;
        if (n == 0)
            mots = anglais ? "ground floor" : "rez-de-chaussée";
        else if (n == 1)
            mots = anglais ? "1st floor" : "1er étage";
        else
            mots = anglais ? std::to_string(n) + suffixe_ordinal(n) + " floor" : std::to_string(n) + "e étage";
    }
    if (demi) mots += anglais ? ", half level" : ", demi-niveau";
    return mots;
}

std::string libelle_structure(foyer::Territoire territoire, const foyer::Structure& structure) {
    const std::string nom = rogner_blancs(structure.nom);
    if (!nom.empty()) return nom;
    return libelle_table(textes(territoire).natures, structure.nature);
}

std::vector<std::pair<std::string, std::string>> libelles_pieces(const foyer::Habitation& lieu,
                                                                  foyer::Territoire territoire, bool anglais) {
    const auto& pieces = lieu.amenagement.pieces;
    const auto& structures = lieu.amenagement.structures;
    std::map<std::string, int> sans_nom_par_usage;
    for (const auto& p : pieces)
        if (sans_nom(p)) ++sans_nom_par_usage[p.usage];
    const bool appartement = lieu.logement == "appartement";
    std::map<std::string, int> rang_usage;
    std::map<std::string, int> rang_structure;

    std::vector<std::pair<std::string, std::string>> libelles;
    for (const auto& p : pieces) {
        std::string nom;
        if (!sans_nom(p)) {
            nom = rogner_blancs(p.nom);
        } else {
            const std::string usage = libelle_table(textes(territoire).usages, p.usage);
            const int rang = ++rang_usage[p.usage];
            nom = sans_nom_par_usage[p.usage] >= 2 ? usage + " " + std::to_string(rang) : usage;
        }
        std::optional<std::string> lieu_piece;
        const auto structure =
            p.structure.empty() ? structures.end()
                                : std::find_if(structures.begin(), structures.end(),
                                               [&](const foyer::Structure& s) { return s.uid == p.structure; });
        if (structure != structures.end()) {
            const std::string libelle = libelle_structure(territoire, *structure);
            if (sans_nom(p) && exterieur_ou_autre(p)) {
                const auto meme = std::count_if(pieces.begin(), pieces.end(), [&](const foyer::Piece& q) {
                    return sans_nom(q) && exterieur_ou_autre(q) && q.structure == p.structure;
                });
                const int rang = ++rang_structure[p.structure];
                nom = meme >= 2 ? libelle + " " + std::to_string(rang) : libelle;
            } else if (structure->etages > 1 || structure->sous_sol) {
                lieu_piece = "« " + libelle + " », " + libelle_etage(anglais, p.niveau, false, 0, p.combles, p.demi);
            } else {
                lieu_piece = "« " + libelle + " »";
            }
        } else if (p.dependance) {
            lieu_piece = anglais ? "outbuilding" : "dépendance";
        } else {
            lieu_piece = libelle_etage(anglais, p.niveau, appartement, lieu.etage, p.combles, p.demi);
        }
        libelles.emplace_back(p.uid, lieu_piece ? nom + " (" + *lieu_piece + ")" : nom);
    }
    return libelles;
}

}  // namespace tarvik::assistant
