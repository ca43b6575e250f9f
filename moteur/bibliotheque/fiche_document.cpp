/*
 * Reads the card's JSON into seven strings and, separately, derives a lower-case extension from a
 * file name; the caller joins the two by passing nom_fichier on, and decides which extensions it
 * accepts.
 */
#include "moteur/bibliotheque/fiche_document.h"

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"

namespace tarvik::bibliotheque {

namespace {

// An optional key left out gives an empty string, but one present as null or a number still
// throws.
std::string champ(const nlohmann::json& fiche, const char* cle, bool requis) {
    const auto it = fiche.find(cle);
    if (it == fiche.end()) {
        if (requis) throw Erreur(std::string("champ manquant : ") + cle);
        return {};
    }
    if (!it->is_string()) throw Erreur(std::string("le champ ") + cle + " n'est pas un texte");
    return it->get<std::string>();
}

}  // namespace

FicheDocument lire_fiche_document(std::string_view texte) {
    try {
        const auto j = lire_json_strict(texte);
        if (!j.is_object()) throw Erreur("la fiche n'est pas un objet JSON");
        // Positional: the values follow the order of FicheDocument's members, all strings, so the
        // compiler would not notice two swapped.
        return {champ(j, "titre", true),   champ(j, "domaine", true),    champ(j, "langue", true),
                champ(j, "editeur", false), champ(j, "edition", false), champ(j, "remarques", false),
                champ(j, "nom_fichier", true)};
    } catch (const Erreur& e) {
        throw e.avec_contexte("fiche du document illisible");
    }
}

std::string extension_document(std::string_view nom_fichier) {
    const std::size_t barre = nom_fichier.find_last_of('/');
    const std::string_view nom = barre == std::string_view::npos ? nom_fichier : nom_fichier.substr(barre + 1);
    const std::size_t point = nom.rfind('.');
    // ".pdf" has no extension, nor has "v1.2/notes", since only the last component counts;
    // "Notes.PDF" gives "pdf".
    if (point == std::string_view::npos || point == 0) return {};
    std::string extension(nom.substr(point + 1));
    for (auto& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

}  // namespace tarvik::bibliotheque
