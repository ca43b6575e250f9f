#include "moteur/objets/quantites.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "moteur/commun/erreur.h"
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/stockage.h"

namespace tarvik::objets {

namespace {

constexpr MotifRetrait motifs[] = {
    {"retire-du-plan", "Retiré du plan", "Removed from the plan"},
    {"hors-service", "Hors service", "Out of order"},
    {"perime", "Périmé", "Expired"},
    {"consomme", "Consommé", "Used up"},
    {"donne", "Donné", "Given away"},
    {"perdu", "Perdu", "Lost"},
    {"autre", "Autre motif", "Other reason"},
};

// Litres of water or kcal of food per unit, weighted by the quantities;
// the plain mean when every quantity is zero.
std::optional<double> moyenne_ponderee(const std::vector<std::pair<double, double>>& paires) {
    if (paires.empty()) return std::nullopt;
    double somme_q = 0, somme_qv = 0, somme_v = 0;
    for (const auto& [q, v] : paires) {
        somme_q += q;
        somme_qv += q * v;
        somme_v += v;
    }
    return somme_q > 0 ? somme_qv / somme_q : somme_v / static_cast<double>(paires.size());
}

const foyer::Habitation* lieu_de(const std::vector<foyer::Habitation>& lieux, std::int64_t id) {
    for (const auto& h : lieux)
        if (h.id == id) return &h;
    return nullptr;
}

RythmeConsommation ligne_du_groupe(const std::vector<const Objet*>& membres, std::string_view genre,
                                   std::string_view format, std::int64_t habitation_id, double sortie) {
    std::vector<const Objet*> en_service;
    for (const auto* o : membres)
        if (!o->retire_le) en_service.push_back(o);
    // All members removed: the last of them still names the group and gives its figures.
    std::vector<const Objet*> travail = en_service;
    if (travail.empty() && !membres.empty()) travail.push_back(membres.back());

    RythmeConsommation ligne;
    ligne.genre = genre;
    ligne.format = format;
    ligne.habitation_id = habitation_id;
    ligne.quantite_sortie = sortie;
    auto& a = ligne.article;
    a.categorie = categorie_du_genre(genre).value_or("");
    // The group is named only when all its names agree.
    if (!travail.empty()) {
        a.nom = rogner_blancs(travail.front()->nom);
        for (std::size_t i = 1; i < travail.size(); ++i)
            if (rogner_blancs(travail[i]->nom) != a.nom) {
                a.nom.clear();
                break;
            }
    }
    for (const auto* o : en_service) {
        a.quantite += quantite_effective(*o);
        const auto& date = o->peremption ? o->peremption : o->peremption_estimee;
        if (date && (!a.peremption || *date < *a.peremption)) a.peremption = date;
    }
    std::vector<std::pair<double, double>> paires;
    if (a.categorie == "eau") {
        for (const auto* o : travail)
            paires.emplace_back(quantite_effective(*o), o->volume_l.value_or(o->volume_prevu_l.value_or(1.5)));
        a.litres_par_unite = moyenne_ponderee(paires);
    } else if (a.categorie == "nourriture") {
        for (const auto* o : travail) {
            const auto kcal = o->kcal ? o->kcal : o->kcal_prevues;
            if (kcal) paires.emplace_back(quantite_effective(*o), *kcal);
        }
        a.kcal_par_unite = moyenne_ponderee(paires);
    }
    return ligne;
}

}  // namespace

double quantite_effective(const Objet& o) {
    if (o.remplissage && o.quantite >= 1) return o.quantite - 1 + *o.remplissage / 100;
    return o.quantite;
}

void ajuster_quantite_objet(base::Connexion& connexion, std::int64_t id, std::string_view genre, double quantite) {
    if (!est_vrac(genre)) {
        // A level left on such a kind (an older row, a peer's) would keep
        // counting its last unit partly: `quantite` is now the whole amount.
        auto r = connexion.preparer("UPDATE objets SET quantite = ?1, remplissage = NULL WHERE id = ?2");
        r.lier(1, quantite).lier(2, id);
        r.pas();
        return;
    }
    const double n = std::ceil(quantite);
    const double part = quantite - (n - 1);
    auto r = connexion.preparer("UPDATE objets SET quantite = ?1, remplissage = ?2 WHERE id = ?3");
    r.lier(1, n);
    if (part < 0.999999999) {
        r.lier(2, std::round(part * 1000) / 10);
    } else {
        r.lier_nul(2);
    }
    r.lier(3, id);
    r.pas();
}

std::span<const MotifRetrait> motifs_retrait() { return motifs; }

void marquer_objet_retire(base::Connexion& connexion, std::int64_t id, std::string_view motif,
                          const Horloge& horloge) {
    const bool connu = std::any_of(std::begin(motifs), std::end(motifs), [&](const auto& m) { return m.cle == motif; });
    if (!connu) throw Erreur("motif de retrait inconnu : " + std::string(motif));
    if (lire_objet(connexion, id).retire_le) throw refus_objet_retire();
    auto r = connexion.preparer("UPDATE objets SET retire_le = ?1, motif_retrait = ?2 WHERE id = ?3");
    const auto aujourdhui = foyer::texte_du_jour(std::max<std::int64_t>(jours_depuis_epoque(horloge), 0));
    r.lier(1, std::string_view(aujourdhui)).lier(2, motif).lier(3, id);
    r.pas();
}

void remettre_objet_en_place(base::Connexion& connexion, std::int64_t id) {
    const auto objet = lire_objet(connexion, id);
    if (!objet.retire_le) return;
    std::string piece = objet.piece_uid;
    try {
        foyer::verifier_piece_du_lieu(connexion, objet.habitation_id, objet.piece_uid);
    } catch (const Erreur&) {
        piece.clear();  // the room went away while the object was out of service
    }
    base::Transaction transaction(connexion);
    auto r = connexion.preparer("UPDATE objets SET retire_le = NULL, motif_retrait = '', piece_uid = ?1 WHERE id = ?2");
    r.lier(1, std::string_view(piece)).lier(2, id);
    r.pas();
    suivre_contenant(connexion);
    transaction.valider();
}

std::string sortir_de_reserve(base::Connexion& connexion, const CaseInventaire& c, double quantite) {
    if (!categorie_du_genre(c.genre))
        throw message_bilingue("Cet objet ne se décompte pas.", "This item is not counted down.");
    if (!std::isfinite(quantite) || quantite <= 0) throw message_bilingue("Quantité invalide.", "Invalid quantity.");
    if (!foyer::habitation_existe(connexion, c.habitation_id))
        throw erreur_lieu_introuvable();
    return format_du_catalogue(c.genre, c.format);
}

nlohmann::ordered_json peremption_en_json(const PeremptionObjet& l) {
    return {{"objet_id", l.objet_id},   {"habitation_id", l.habitation_id}, {"lieu", l.lieu},
            {"piece_uid", l.piece_uid}, {"piece_nom", l.piece_nom},         {"piece_usage", l.piece_usage},
            {"genre", l.genre},         {"nom", l.nom},
            {"quantite", std::isfinite(l.quantite) ? nlohmann::ordered_json(l.quantite) : nlohmann::ordered_json()},
            {"peremption", l.peremption}, {"estimee", l.estimee}, {"jours_restants", l.jours_restants}};
}

std::vector<PeremptionObjet> peremptions_objets(base::Connexion& connexion, std::int64_t jours,
                                                const Horloge& horloge) {
    return peremptions_objets(foyer::charger_habitations(connexion), charger_objets(connexion, std::nullopt, false), jours,
                              horloge);
}

namespace {

// Calls `f(objet, date, estimee, jours_restants)` for each object in service
// whose expiry, given or estimated, falls within `jours` days (past dates always).
template <class F>
void pour_chaque_peremption(const std::vector<Objet>& objets_en_service, std::int64_t jours, const Horloge& horloge,
                            F&& f) {
    const auto aujourdhui = std::max<std::int64_t>(jours_depuis_epoque(horloge), 0);
    for (const auto& o : objets_en_service) {
        if (!o.id) continue;
        const bool estimee = !o.peremption;
        const auto& date = o.peremption ? o.peremption : o.peremption_estimee;
        if (!date) continue;
        const auto jour = foyer::lire_date_iso(*date);
        if (!jour || *jour - aujourdhui > jours) continue;
        f(o, *date, estimee, *jour - aujourdhui);
    }
}

}  // namespace

std::vector<PeremptionObjet> peremptions_objets(const std::vector<foyer::Habitation>& lieux,
                                                const std::vector<Objet>& objets_en_service, std::int64_t jours,
                                                const Horloge& horloge) {
    std::vector<PeremptionObjet> lignes;
    pour_chaque_peremption(objets_en_service, jours, horloge,
                           [&](const Objet& o, const std::string& date, bool estimee, std::int64_t restants) {
                               PeremptionObjet l{*o.id, o.habitation_id, "", o.piece_uid, "", "", o.genre,
                                                 o.nom, o.quantite, date, estimee, restants};
                               if (const auto* lieu = lieu_de(lieux, o.habitation_id)) {
                                   l.lieu = lieu->nom;
                                   for (const auto& p : lieu->amenagement.pieces)
                                       if (p.uid == o.piece_uid) {
                                           l.piece_nom = p.nom;
                                           l.piece_usage = p.usage;
                                           break;
                                       }
                               }
                               lignes.push_back(std::move(l));
                           });
    std::stable_sort(lignes.begin(), lignes.end(),
                     [](const auto& a, const auto& b) { return a.jours_restants < b.jours_restants; });
    return lignes;
}

std::vector<std::int64_t> jours_avant_peremptions(const std::vector<Objet>& objets_en_service, std::int64_t jours,
                                                  const Horloge& horloge) {
    std::vector<std::int64_t> restants;
    pour_chaque_peremption(objets_en_service, jours, horloge,
                           [&](const Objet&, const std::string&, bool, std::int64_t r) { restants.push_back(r); });
    return restants;
}

namespace {

using Sorties = std::map<std::pair<std::string, std::string>, double>;

// What left the place's stock of each kind and format within the window.
Sorties sorties_du_lieu(base::Connexion& connexion, std::int64_t lieu, const std::string& modificateur) {
    Sorties sorties;
    auto r = connexion.preparer(
        "SELECT genre, format, sum(quantite) FROM objets_consommations"
        " WHERE habitation_id = ?1 AND le > date('now', ?2) GROUP BY genre, format");
    r.lier(1, lieu).lier(2, std::string_view(modificateur));
    while (r.pas()) sorties[{r.texte(0), r.texte(1)}] = r.reel(2);
    return sorties;
}

// The place's objects whose kind has a stock category, in load order.
std::vector<const Objet*> objets_avec_categorie(const std::vector<Objet>& objets, std::int64_t lieu) {
    std::vector<const Objet*> liste;
    for (const auto& o : objets)
        if (o.habitation_id == lieu && categorie_du_genre(o.genre)) liste.push_back(&o);
    return liste;
}

// One line per kind and format in service or consumed; `objets` may hold
// removed objects, which name a kind only when none is left in service.
void rythmes_du_lieu(std::int64_t lieu, const std::vector<const Objet*>& objets, const Sorties& sorties,
                     std::vector<RythmeConsommation>& lignes) {
    // Each object's catalogue format, worked out once.
    std::vector<std::string> formats;
    formats.reserve(objets.size());
    for (const auto* o : objets) formats.push_back(format_du_catalogue(o->genre, o->format));
    using Groupe = std::pair<std::string_view, std::string_view>;  // into the objects, formats and sorties
    std::set<Groupe> groupes;
    for (std::size_t i = 0; i < objets.size(); ++i)
        if (!objets[i]->retire_le) groupes.insert(Groupe{objets[i]->genre, formats[i]});
    for (const auto& [cle, somme] : sorties)
        if (somme > 1e-9 && categorie_du_genre(cle.first)) groupes.insert(Groupe{cle.first, cle.second});

    for (const auto& [genre, format] : groupes) {
        std::vector<const Objet*> membres;
        for (std::size_t i = 0; i < objets.size(); ++i)
            if (objets[i]->genre == genre && formats[i] == format) membres.push_back(objets[i]);
        const auto sortie = sorties.find({std::string(genre), std::string(format)});
        lignes.push_back(ligne_du_groupe(membres, genre, format, lieu, sortie == sorties.end() ? 0 : sortie->second));
    }
}

std::string modificateur_jours(std::uint32_t jours) { return "-" + std::to_string(jours) + " days"; }

}  // namespace

std::vector<RythmeConsommation> rythmes_consommation(base::Connexion& connexion, std::uint32_t jours) {
    std::vector<RythmeConsommation> lignes;
    for (const auto& lieu : foyer::charger_habitations(connexion)) {
        if (!lieu.id || lieu.role != "principal") continue;
        const auto objets = charger_objets(connexion, *lieu.id, true);
        rythmes_du_lieu(*lieu.id, objets_avec_categorie(objets, *lieu.id),
                        sorties_du_lieu(connexion, *lieu.id, modificateur_jours(jours)), lignes);
    }
    return lignes;
}

std::vector<RythmeConsommation> rythmes_consommation(base::Connexion& connexion, std::uint32_t jours,
                                                     const std::vector<foyer::Habitation>& habitations,
                                                     const std::vector<Objet>& objets_en_service) {
    std::vector<RythmeConsommation> lignes;
    for (const auto& lieu : habitations) {
        if (!lieu.id || lieu.role != "principal") continue;
        const auto sorties = sorties_du_lieu(connexion, *lieu.id, modificateur_jours(jours));
        auto objets = objets_avec_categorie(objets_en_service, *lieu.id);
        const auto en_service = [&](const std::pair<std::string, std::string>& cle) {
            return std::any_of(objets.begin(), objets.end(), [&](const Objet* o) {
                return o->genre == cle.first && format_du_catalogue(o->genre, o->format) == cle.second;
            });
        };
        const bool sans_objet_en_service = std::any_of(sorties.begin(), sorties.end(), [&](const auto& s) {
            return s.second > 1e-9 && categorie_du_genre(s.first.first) && !en_service(s.first);
        });
        // Rare: a kind consumed with none left in service; its removed objects name it.
        std::vector<Objet> avec_retires;
        if (sans_objet_en_service) {
            avec_retires = charger_objets(connexion, *lieu.id, true);
            objets = objets_avec_categorie(avec_retires, *lieu.id);
        }
        rythmes_du_lieu(*lieu.id, objets, sorties, lignes);
    }
    return lignes;
}

}  // namespace tarvik::objets
