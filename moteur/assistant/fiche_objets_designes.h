// The last section of the household sheet: the household's own things the
// question seems to name (stored objects, go-bag items, stock articles),
// each with where it is and what it holds, then what each room holds when
// the question is about a room or about finding things. Weapons,
// ammunition, weapon safes and whatever lies in them never appear. The
// readers run under the household lock the caller holds and throw the
// database's errors as they come.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/assistant/fiche_papiers_carnet.h"
#include "moteur/assistant/fiche_textes.h"
#include "moteur/base/sqlite.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/objet.h"

namespace tarvik::assistant {

// Folded words of at least 3 characters, stop words dropped, then a final
// "s" or "x" taken off words longer than 3 characters ("piles" gives "pile").
std::vector<std::string> mots_du_texte(std::string_view texte);

// A question word over 3 bytes matches a thing's word it begins, or one over
// 3 bytes that begins it; a shorter question word only its equal.
bool mot_correspond(std::string_view question, std::string_view mot);

// 2 per question word matching a strong word, else 1 when it matches a weak one.
int score_mots(const std::vector<std::string>& question, const std::vector<std::string>& forts,
               const std::vector<std::string>& faibles);

// The trimmed name, else the catalogue label of the kind.
std::string nom_objet(foyer::Territoire territoire, const objets::Objet& objet);

// Objects by id; an object without id is not indexed.
using ObjetsParId = std::map<std::int64_t, const objets::Objet*>;

// The containers of `objet`, innermost first, at most 8; the chain stops at
// an id no object has.
std::vector<const objets::Objet*> chaine_contenants(const ObjetsParId& par_id, const objets::Objet& objet);

// What each container holds, in the kept objects' order.
using ContenusParId = std::map<std::int64_t, std::vector<const objets::Objet*>>;

// "Name (2)" then, while `profondeur` is above 0, " [dedans : …]" with what it holds.
std::string description_contenu(foyer::Territoire territoire, bool anglais, const objets::Objet& objet,
                                const ContenusParId& contenus, int profondeur);

struct ObjetsDesignes {
    SectionFiche section;
    bool trouve = false;  // at least one thing matched the question
};

// `principal` points into `lieux` (or is null).
ObjetsDesignes section_objets_designes(base::Connexion& connexion, const ContexteFiche& contexte,
                                       const std::vector<foyer::Membre>& membres,
                                       const std::vector<objets::ArticleStock>& articles,
                                       const std::vector<foyer::Habitation>& lieux, const foyer::Habitation* principal,
                                       std::string_view question, bool retrouver);

// The things `texte` names, each as its line without "- " and final periods:
// the interface's list under the search field. Empty when nothing matches.
std::vector<std::string> textes_designes(base::Connexion& connexion, std::string_view texte,
                                         const ContexteFiche& contexte);

}  // namespace tarvik::assistant
