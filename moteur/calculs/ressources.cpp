// Resources drawn from a place's objects.
#include "moteur/calculs/ressources.h"

#include <algorithm>

#include "moteur/commun/texte.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/textes_catalogue.h"

namespace tarvik::calculs {

std::string libelle_catalogue(Territoire territoire, std::string_view cle) {
    const auto langue = territoire == Territoire::france      ? objets::LangueTextes::francais
                        : territoire == Territoire::etats_unis ? objets::LangueTextes::anglais_americain
                                                               : objets::LangueTextes::anglais_britannique;
    const auto& textes = objets::textes_catalogue(langue);
    const std::string k(cle);
    if (auto it = textes.libelles.find(k); it != textes.libelles.end()) return it->second;
    if (auto it = textes.usages.find(k); it != textes.usages.end()) return it->second;
    std::string texte = k;
    std::replace(texte.begin(), texte.end(), '-', ' ');
    return texte;
}

std::string nom_ressource_objet(const objets::Objet& objet, Territoire territoire) {
    std::string nom = rogner_blancs(objet.nom);
    if (!nom.empty()) return nom;
    nom = libelle_catalogue(territoire, objet.genre);
    if (!objet.format.empty()) {
        std::string format = objet.format;
        std::replace(format.begin(), format.end(), '-', ' ');
        nom += " (" + format + ")";
    }
    return nom;
}

std::optional<Ressource> ressource_depuis_objet(const objets::Objet& o, const foyer::Habitation& lieu,
                                                Territoire territoire) {
    const auto categorie = objets::categorie_du_genre(o.genre);
    if (!categorie) return std::nullopt;
    Ressource r;
    r.categorie = *categorie;
    r.nom = nom_ressource_objet(o, territoire);
    r.quantite = o.quantite;
    // The unit in use counts for its fill level.
    if (o.remplissage && o.quantite >= 1) r.quantite = o.quantite - 1 + *o.remplissage / 100;
    for (const auto& piece : lieu.amenagement.pieces) {
        if (o.piece_uid.empty() || piece.uid != o.piece_uid) continue;
        r.emplacement = est_blanc(piece.nom) ? libelle_catalogue(territoire, piece.usage) : piece.nom;
        break;
    }
    r.peremption = o.peremption ? o.peremption : o.peremption_estimee;
    r.peremption_estimee = o.peremption_estimee;
    if (r.categorie == "eau") r.litres_par_unite = o.volume_l ? *o.volume_l : o.volume_prevu_l ? *o.volume_prevu_l : 1.5;
    if (r.categorie == "nourriture") r.kcal_par_unite = o.kcal ? o.kcal : o.kcal_prevues;
    return r;
}

std::vector<Ressource> ressources_des_objets(const std::vector<objets::Objet>& objets, const foyer::Habitation& lieu,
                                             Territoire territoire) {
    std::vector<Ressource> r;
    for (const auto& o : objets)
        if (auto ressource = ressource_depuis_objet(o, lieu, territoire)) r.push_back(std::move(*ressource));
    return r;
}

}  // namespace tarvik::calculs
