// What the question designates among the household's things.
#include "moteur/assistant/fiche_objets_designes.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <sstream>

#include "moteur/assistant/fiche_lieux_carte.h"
#include "moteur/assistant/libelles_salles.h"
#include "moteur/calculs/ressources.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/sac_membre.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/services_foyer.h"
#include "moteur/objets/stockage.h"

namespace tarvik::assistant {

namespace {

using objets::Objet;

// Compared with words already in lower case and without accents, hence "deja" and "rangee", and
// before the final "s" or "x" is cut, hence "range" beside "ranges". A new entry must be spelled
// in that folded form, with each inflection listed. The size is written out and has to follow the
// list: a smaller number does not compile, a larger one leaves empty entries at the end.
constexpr std::array<std::string_view, 93> mots_vides{
    "les",    "des",     "mes",    "tes",     "ses",     "nos",     "vos",     "leur",    "leurs",  "une",
    "sont",   "est",     "ont",    "avons",   "avez",    "pour",    "dans",    "avec",    "sans",   "sur",
    "sous",   "par",     "chez",   "qui",     "que",     "quoi",    "quel",    "quelle",  "quels",  "quelles",
    "comment", "combien", "elle",  "elles",   "ils",     "nous",    "vous",    "notre",   "votre",  "mon",
    "ton",    "son",     "cette",  "cet",     "ces",     "tout",    "toute",   "tous",    "toutes", "ici",
    "aussi",  "encore",  "deja",   "range",   "rangee",  "ranges",  "rangees", "ranger",  "trouve", "trouver",
    "cherche", "chercher", "pose", "posee",   "the",     "are",     "our",     "your",    "their",  "where",
    "what",   "which",   "who",    "have",    "has",     "and",     "from",    "with",    "there",  "this",
    "that",   "these",   "those",  "can",     "did",     "does",    "kept",    "stored",  "put",    "find",
    "keep",   "store",   "all"};

// Kinds that Designation keeps out of both the object lines and the room lines. Stock articles are
// filtered on their category instead, in lignes_articles.
constexpr std::array<std::string_view, 4> genres_armes{"munitions", "arme-poing", "arme-longue", "coffre-armes"};
// Applied once the lines are sorted, so what goes past the twentieth line is the lowest scores.
constexpr std::size_t lignes_designees_max = 20;
// Levels that description_contenu follows below an object. Each level lowers the number by one, so
// the recursion ends even if two containers refer to each other.
constexpr int profondeur_contenu = 8;

bool est_genre_arme(std::string_view genre) {
    return std::find(genres_armes.begin(), genres_armes.end(), genre) != genres_armes.end();
}

void ajouter_mots(std::vector<std::string>& mots, std::string_view texte) {
    for (auto& m : mots_du_texte(texte)) mots.push_back(std::move(m));
}

// " (2,5)" when the quantity is not 1.
std::string partie_quantite(bool anglais, double quantite) {
    return quantite == 1 ? "" : " (" + quantite_stock(anglais, quantite) + ")";
}

// A room as objects refer to it: the place's id, then the key compared with the object's
// piece_uid, where "toit" is the roof and an empty string means no specific room. The label is
// printed and also cut into words to be matched with the question.
struct Piece {
    std::int64_t lieu;
    std::string uid;
    std::string libelle;
};

// The rooms of every place with an id, main place first; the roof and "no
// room" close each place.
std::vector<Piece> pieces_des_lieux(const ContexteFiche& contexte, const std::vector<foyer::Habitation>& lieux,
                                    const foyer::Habitation* principal, bool prefixe) {
    std::vector<const foyer::Habitation*> ordre;
    if (principal) ordre.push_back(principal);
    // The main place is told apart by its address, so `principal` must point into `lieux`; a
    // pointer to a copy would list that place twice.
    for (const auto& l : lieux)
        if (&l != principal) ordre.push_back(&l);
    std::vector<Piece> pieces;
    for (const auto* l : ordre) {
        // Objects refer to their place by id, so a place without one could never be matched with
        // an object.
        if (!l->id) continue;
        const std::string avant = prefixe ? "« " + l->nom + " », " : "";
        for (auto& [uid, libelle] : libelles_pieces(*l, contexte.territoire, contexte.anglais))
            pieces.push_back({*l->id, uid, avant + libelle});
        pieces.push_back({*l->id, "toit", avant + (contexte.anglais ? "On the roof" : "Sur le toit")});
        pieces.push_back({*l->id, "", avant + (contexte.anglais ? "No specific room" : "Sans pièce précise")});
    }
    return pieces;
}

// The room record of the object's place with its room, else that place's "no room".
const Piece* piece_de(const std::vector<Piece>& pieces, const Objet& objet) {
    // Fallback for an object whose room key is not among the rooms of its place. An object with an
    // empty key finds the same entry through the equality test. The result is null when the place
    // has no entry at all; otherwise it points into `pieces`, and lignes_pieces relies on that to
    // compare addresses.
    const Piece* sans_piece = nullptr;
    for (const auto& p : pieces) {
        if (p.lieu != objet.habitation_id) continue;
        if (p.uid == objet.piece_uid) return &p;
        if (p.uid.empty() && !sans_piece) sans_piece = &p;
    }
    return sans_piece;
}

// A finished line with its score, so that lines from objects, bags and stock can be sorted
// together.
struct LigneNotee {
    int score;
    std::string texte;
};

// The sort has to be stable: on equal scores, objects stay before bag items and bag items before
// stock articles, in the order section_objets_designes appended them.
void trier_par_score(std::vector<LigneNotee>& lignes) {
    std::stable_sort(lignes.begin(), lignes.end(), [](const LigneNotee& a, const LigneNotee& b) { return a.score > b.score; });
}

// The words a kind gives every object of it: its label, unless "libre",
// and the catalogue's search phrases (separated by '|').
std::vector<std::string> mots_du_genre(foyer::Territoire territoire, const std::string& genre) {
    std::vector<std::string> mots;
    if (genre != "libre") ajouter_mots(mots, calculs::libelle_catalogue(territoire, genre));
    // A kind the catalogue does not know gives a null pointer and keeps only the words of its
    // label.
    if (const auto* classe = objets::classe_du_genre(genre)) ajouter_mots(mots, classe->mots);
    return mots;
}

// Holds the stored objects once weapons are out, indexed by id, by container and by room, and
// writes the lines about them. The constructor builds every index; the methods then only read
// them, apart from the cache of words per kind. The indexes are raw pointers into `tous_`, so that
// vector must not change after construction, and a copy of the class would still point into the
// original.
class Designation {
public:
    Designation(const ContexteFiche& contexte, std::vector<Objet> tous, const std::vector<foyer::Habitation>& lieux,
                const foyer::Habitation* principal)
        : contexte_(contexte), tous_(std::move(tous)) {
        // The index has to be complete before the next loop, since a container may come after the
        // objects it holds.
        for (const auto& o : tous_)
            if (o.id) par_id_[*o.id] = &o;
        std::set<std::int64_t> lieux_des_objets;
        for (const auto& o : tous_) {
            // The whole chain is tested, not only the direct container: a torch in a pouch that
            // lies in a "coffre-armes" is left out, and so is the pouch.
            const auto chaine = chaine_contenants(par_id_, o);
            const bool arme = est_genre_arme(o.genre) ||
                              std::any_of(chaine.begin(), chaine.end(), [](const Objet* c) { return est_genre_arme(c->genre); });
            if (arme) continue;
            gardes_.push_back({&o, chaine});
            // Reached only by kept objects, so a box that holds a torch and "munitions" is
            // described with the torch alone.
            if (o.contenant_id) contenus_[*o.contenant_id].push_back(&o);
            lieux_des_objets.insert(o.habitation_id);
        }
        // Labels carry the place's name only when kept objects lie in more than one place. A place
        // that holds nothing but excluded objects does not count.
        pieces_ = pieces_des_lieux(contexte, lieux, principal, lieux_des_objets.size() > 1);
    }

    std::vector<LigneNotee> lignes_objets(const std::vector<std::string>& question) const {
        const bool en = contexte_.anglais;
        std::vector<LigneNotee> lignes;
        for (const auto& [o, chaine] : gardes_) {
            // Name, kind and tags are strong words worth 2; brand, model and notes are weak ones
            // worth 1. A question word found in both counts as strong.
            const int score = score_mots(question, mots_forts(*o), mots_du_texte(o->marque + " " + o->modele + " " + o->notes));
            if (score <= 0) continue;
            std::vector<std::string> details;
            // No room is given when the object's place has no entry in `pieces_`.
            if (const auto* p = piece_de(pieces_, *o)) details.push_back(p->libelle);
            if (!chaine.empty()) {
                std::vector<std::string> noms;
                // The chain runs from the innermost container outwards, so a torch in a pouch in a
                // trunk reads "dans « pouch », lui-même dans « trunk »".
                for (const auto* c : chaine) noms.push_back("« " + nom_objet(contexte_.territoire, *c) + " »");
                details.push_back(std::string(en ? "inside " : "dans ") + joindre(noms, en ? ", itself inside " : ", lui-même dans "));
            }
            if (o->id)
                if (const auto it = contenus_.find(*o->id); it != contenus_.end()) {
                    std::vector<std::string> dedans;
                    for (const auto* c : it->second) dedans.push_back(description(*c));
                    details.push_back((en ? "contains" : "contient") + separateur() + joindre(dedans, ", "));
                }
            // The inner trims clean each part; the outer one removes the joining space when brand
            // or model is empty, and leaves an empty string when both are.
            const auto marque = rogner_blancs(rogner_blancs(o->marque) + " " + rogner_blancs(o->modele));
            if (!marque.empty()) details.push_back((en ? "brand" : "marque") + separateur() + marque);
            if (!o->etiquettes.empty()) details.push_back((en ? "tags" : "étiquettes") + separateur() + joindre(o->etiquettes, ", "));
            if (o->peremption)
                details.push_back((en ? "expires " : "périme le ") + *o->peremption + " (" +
                                  jours_relatifs(contexte_.aujourd_hui, en, *o->peremption) + ")");
            if (!est_blanc(o->notes)) details.push_back("notes" + separateur() + texte_court(o->notes));
            lignes.push_back({score, "- " + nom_objet(contexte_.territoire, *o) + partie_quantite(en, o->quantite) +
                                         separateur() + joindre(details, liaison_fiche(en)) + "."});
        }
        return lignes;
    }

    // Rooms whose words the question uses, or every room when the question
    // is about finding things.
    bool contenus_demandes(const std::vector<std::string>& question, bool retrouver) const {
        if (retrouver) return true;
        // The labels include the place's name when they are prefixed, so naming a place is then
        // enough to ask for the contents.
        return std::any_of(pieces_.begin(), pieces_.end(), [&](const Piece& p) {
            return score_mots(question, mots_du_texte(p.libelle), {}) > 0;
        });
    }

    std::vector<LigneNotee> lignes_pieces(const std::vector<std::string>& question) const {
        std::vector<LigneNotee> lignes;
        for (const auto& p : pieces_) {
            std::vector<std::string> dedans;
            // Only objects outside any container are listed here; the others appear in brackets
            // after their container, through description(). An object whose container id matches
            // no object has an empty chain and is listed as well.
            for (const auto& [o, chaine] : gardes_)
                if (chaine.empty() && piece_de(pieces_, *o) == &p) dedans.push_back(description(*o));
            if (dedans.empty()) continue;
            // The score only orders the rooms: one that scores 0 is still listed, after those the
            // question names.
            lignes.push_back({score_mots(question, mots_du_texte(p.libelle), {}),
                              "- " + p.libelle + separateur() + joindre(dedans, ", ") + "."});
        }
        return lignes;
    }

private:
    // Words of the kind are computed once per kind and kept in `mots_par_genre_`, as many objects
    // may share one. The map changes inside a const method, so an instance must not be used from
    // two threads at once.
    std::vector<std::string> mots_forts(const Objet& o) const {
        auto genre = mots_par_genre_.find(o.genre);
        if (genre == mots_par_genre_.end()) genre = mots_par_genre_.emplace(o.genre, mots_du_genre(contexte_.territoire, o.genre)).first;
        auto forts = mots_du_texte(nom_objet(contexte_.territoire, o));
        forts.insert(forts.end(), genre->second.begin(), genre->second.end());
        for (const auto& e : o.etiquettes) ajouter_mots(forts, e);
        return forts;
    }

    std::string separateur() const { return std::string(separateur_fiche(contexte_.anglais)); }
    std::string description(const Objet& o) const {
        return description_contenu(contexte_.territoire, contexte_.anglais, o, contenus_, profondeur_contenu);
    }

    struct Garde {
        const Objet* objet;
        std::vector<const Objet*> chaine;
    };

    // Held by reference: the context must outlive this object.
    const ContexteFiche& contexte_;
    std::vector<Objet> tous_;
    ObjetsParId par_id_;
    std::vector<Garde> gardes_;  // in id order
    ContenusParId contenus_;
    std::vector<Piece> pieces_;
    mutable std::map<std::string, std::vector<std::string>> mots_par_genre_;  // filled as kinds come
};

std::vector<LigneNotee> lignes_sacs(base::Connexion& connexion, bool anglais, const std::vector<foyer::Membre>& membres,
                                    const std::vector<std::string>& question) {
    std::vector<LigneNotee> lignes;
    const auto genres = objets::services_genres_sac();
    for (const auto& m : membres) {
        if (!m.id) continue;
        const auto sac = foyer::lire_sac_membre(connexion, *m.id, false, &genres);
        if (!sac) continue;
        for (const auto& a : sac->articles) {
            const auto mots = mots_du_texte(a.nom);
            // Same scale as score_mots with strong words only, 2 per matching question word, so
            // these lines sort fairly among the others.
            const int score = 2 * static_cast<int>(std::count_if(question.begin(), question.end(), [&](const std::string& q) {
                                  return std::any_of(mots.begin(), mots.end(), [&](const std::string& w) { return mot_correspond(q, w); });
                              }));
            if (score <= 0) continue;
            std::string ligne;
            // An item that is planned but absent is still reported, in different words, and
            // without its quantity.
            if (a.present)
                ligne = anglais ? "- " + a.nom + partie_quantite(true, a.quantite) + ": in " + m.prenom + "'s go-bag."
                                : "- " + a.nom + partie_quantite(false, a.quantite) + " : dans le sac d'évacuation de " +
                                      m.prenom + ".";
            else
                ligne = anglais ? "- " + a.nom + ": planned for " + m.prenom + "'s go-bag, not in it yet."
                                : "- " + a.nom + " : prévu dans le sac d'évacuation de " + m.prenom + ", pas encore dedans.";
            lignes.push_back({score, ligne});
        }
    }
    return lignes;
}

std::vector<LigneNotee> lignes_articles(bool anglais, const std::vector<objets::ArticleStock>& articles,
                                        const std::vector<std::string>& question) {
    std::vector<LigneNotee> lignes;
    for (const auto& a : articles) {
        // Written as a negation so that a quantity that is not a number is skipped too, along with
        // zero and negative ones.
        if (!(a.quantite > 0) || a.categorie == "munitions" || a.categorie == "armes") continue;
        // The storage location is a weak word: asking for a place brings up what is kept there,
        // below articles whose own name matches.
        const int score = score_mots(question, mots_du_texte(a.nom), mots_du_texte(a.emplacement));
        if (score <= 0) continue;
        // The trim drops the space left after the quantity when the article has no unit.
        std::string ligne = "- " + a.nom + (anglais ? " (supplies)" : " (réserve)") + std::string(separateur_fiche(anglais)) +
                            rogner_blancs(quantite_stock(anglais, a.quantite) + " " + a.unite);
        if (!est_blanc(a.emplacement)) ligne += ", " + rogner_blancs(a.emplacement);
        lignes.push_back({score, ligne + "."});
    }
    return lignes;
}

}  // namespace

std::vector<std::string> mots_du_texte(std::string_view texte) {
    std::vector<std::string> mots;
    // Words are cut at white space once the text is folded. Question and things both go through
    // this function, which is what makes their words comparable.
    std::istringstream flux(minuscules_sans_accents(texte));
    for (std::string mot; flux >> mot;) {
        const auto n = nombre_caracteres(mot);
        if (n < 3 || std::find(mots_vides.begin(), mots_vides.end(), mot) != mots_vides.end()) continue;
        // Words of 3 characters keep their ending, so "gas" stays whole, while "eaux" becomes
        // "eau". One letter is cut at most.
        if (n > 3 && (mot.back() == 's' || mot.back() == 'x')) mot.pop_back();
        mots.push_back(std::move(mot));
    }
    return mots;
}

bool mot_correspond(std::string_view question, std::string_view mot) {
    // Sizes are in bytes here, while mots_du_texte counts characters. Short words need equality
    // because as prefixes they would match too much: "sac" would find "sachet".
    if (question.size() <= 3) return question == mot;
    // The second test lets a longer question word find a shorter one, "rechargeable" finding
    // "recharge". Its size limit keeps "sacoche" from finding "sac".
    return mot.starts_with(question) || (mot.size() > 3 && question.starts_with(mot));
}

int score_mots(const std::vector<std::string>& question, const std::vector<std::string>& forts,
               const std::vector<std::string>& faibles) {
    const auto parmi = [](const std::string& q, const std::vector<std::string>& mots) {
        return std::any_of(mots.begin(), mots.end(), [&](const std::string& w) { return mot_correspond(q, w); });
    };
    int score = 0;
    // Each question word counts once, however many words it matches, and a repeated question word
    // counts again. One strong match and one weak match give 3.
    for (const auto& q : question) score += parmi(q, forts) ? 2 : parmi(q, faibles) ? 1 : 0;
    return score;
}

std::string nom_objet(foyer::Territoire territoire, const Objet& objet) {
    return est_blanc(objet.nom) ? calculs::libelle_catalogue(territoire, objet.genre) : rogner_blancs(objet.nom);
}

std::vector<const Objet*> chaine_contenants(const ObjetsParId& par_id, const Objet& objet) {
    std::vector<const Objet*> chaine;
    // The limit of 8 also ends the walk when containers refer to each other in a loop.
    for (auto id = objet.contenant_id; id && chaine.size() < 8;) {
        const auto it = par_id.find(*id);
        if (it == par_id.end()) break;
        chaine.push_back(it->second);
        id = it->second->contenant_id;
    }
    return chaine;
}

std::string description_contenu(foyer::Territoire territoire, bool anglais, const Objet& objet,
                                const ContenusParId& contenus, int profondeur) {
    // At depth 0, or for an object without id, only the name and quantity are written. A box
    // holding two torches gives "Box [dedans : Torch (2)]".
    std::string texte = nom_objet(territoire, objet) + partie_quantite(anglais, objet.quantite);
    if (profondeur <= 0 || !objet.id) return texte;
    const auto it = contenus.find(*objet.id);
    if (it == contenus.end()) return texte;
    std::vector<std::string> dedans;
    for (const auto* c : it->second) dedans.push_back(description_contenu(territoire, anglais, *c, contenus, profondeur - 1));
    return texte + " [" + (anglais ? "inside" : "dedans") + std::string(separateur_fiche(anglais)) + joindre(dedans, ", ") + "]";
}

ObjetsDesignes section_objets_designes(base::Connexion& connexion, const ContexteFiche& contexte,
                                       const std::vector<foyer::Membre>& membres,
                                       const std::vector<objets::ArticleStock>& articles,
                                       const std::vector<foyer::Habitation>& lieux, const foyer::Habitation* principal,
                                       std::string_view question, bool retrouver) {
    const bool en = contexte.anglais;
    const Designation designation(contexte, objets::charger_objets(connexion, std::nullopt, false), lieux, principal);
    const auto mots = mots_du_texte(question);

    auto lignes = designation.lignes_objets(mots);
    // Objects, bag items and stock articles are scored on one scale, then sorted as a single list.
    for (auto& l : lignes_sacs(connexion, en, membres, mots)) lignes.push_back(std::move(l));
    for (auto& l : lignes_articles(en, articles, mots)) lignes.push_back(std::move(l));
    trier_par_score(lignes);

    // `trouve` is set from the matches alone; room contents added further down do not change it.
    ObjetsDesignes resultat{{en ? "Items stored in the places:" : "Objets rangés dans les lieux :", {}}, !lignes.empty()};
    auto& sortie = resultat.section.lignes;
    if (!lignes.empty()) {
        // textes_designes expects this heading at index 0 whenever something matched, and each
        // matched line to start with "- ".
        sortie.emplace_back(en ? "What the question seems to refer to:" : "Ce que la question semble désigner :");
        for (std::size_t i = 0; i < std::min(lignes.size(), lignes_designees_max); ++i) sortie.push_back(lignes[i].texte);
    }
    if (designation.contenus_demandes(mots, retrouver)) {
        auto pieces = designation.lignes_pieces(mots);
        trier_par_score(pieces);
        if (pieces.empty()) {
            sortie.emplace_back(en ? "- No items stored in the rooms yet." : "- Aucun objet rangé dans les pièces.");
        } else {
            sortie.emplace_back(en ? "Contents of the rooms:" : "Contenu des pièces :");
            for (auto& p : pieces) sortie.push_back(std::move(p.texte));
        }
    }
    return resultat;
}

// Reloads the household's records from the database and reuses the sheet's section, so the
// interface and the sheet name the same things.
std::vector<std::string> textes_designes(base::Connexion& connexion, std::string_view texte,
                                         const ContexteFiche& contexte) {
    const auto membres = foyer::charger_membres(connexion);
    const auto lieux = foyer::charger_habitations(connexion);
    const auto articles = objets::charger_articles_stock(connexion);
    const auto designes = section_objets_designes(connexion, contexte, membres, articles, lieux, lieu_principal(lieux), texte, false);
    std::vector<std::string> textes;
    if (!designes.trouve) return textes;
    const auto& lignes = designes.section.lignes;
    // Starts after the heading and stops at the first line without "- ", such as the heading of
    // the room contents.
    for (std::size_t i = 1; i < lignes.size() && lignes[i].starts_with("- "); ++i) {
        auto t = lignes[i].substr(2);
        while (!t.empty() && t.back() == '.') t.pop_back();
        textes.push_back(std::move(t));
    }
    return textes;
}

}  // namespace tarvik::assistant
