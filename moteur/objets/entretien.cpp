// The upkeep plan, the records of gestures done and their certificates.
#include "moteur/objets/entretien.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <span>

#include "moteur/commun/erreur.h"
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/commun/images.h"
#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/colonnes.h"
#include "moteur/objets/stockage.h"
#include "moteur/objets/validation.h"
#include "moteur/objets/voitures.h"

namespace tarvik::objets {

namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json ou_nul(const std::optional<T>& valeur) {
    return valeur ? Json(*valeur) : Json(nullptr);
}

std::optional<std::int64_t> jours_jusqua(const std::optional<std::string>& date, std::int64_t aujourdhui) {
    if (!date) return std::nullopt;
    const auto jour = foyer::lire_date_iso(*date);
    if (!jour) return std::nullopt;
    return *jour - aujourdhui;
}

const std::optional<std::string>& plus_tard(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a) return b;
    if (!b) return a;
    return *a < *b ? b : a;
}

// A new item of the object at the end of `items`, built in place: a large
// plan would move each one once more. Its kind, name and room come with
// `nommer`, once the item is kept.
EcheanceEntretien& echeance_de_l_objet(std::vector<EcheanceEntretien>& items, const Objet& objet,
                                       std::string_view geste) {
    auto& e = items.emplace_back();
    e.habitation_id = objet.habitation_id;
    e.objet_id = objet.id;
    e.geste = geste;
    return e;
}

void nommer(EcheanceEntretien& e, const Objet& objet) {
    e.genre = objet.genre;
    e.nom = objet.nom;
    e.piece_uid = objet.piece_uid;
}

EcheanceEntretien tache_du_lieu(const foyer::Habitation& lieu, std::string geste, std::optional<std::string> dernier,
                                std::optional<std::string> prochain, std::int64_t aujourdhui) {
    EcheanceEntretien e;
    e.habitation_id = lieu.id.value_or(0);
    e.genre = geste;
    e.geste = std::move(geste);
    e.dernier_le = std::move(dernier);
    e.prochain_le = std::move(prochain);
    e.jours = jours_jusqua(e.prochain_le, aujourdhui);
    return e;
}

std::map<std::string, std::string> derniers_gestes(base::Connexion& connexion, std::int64_t objet_id) {
    auto r = connexion.preparer("SELECT geste, MAX(le) FROM entretiens_faits WHERE objet_id = ?1 GROUP BY geste");
    r.lier(1, objet_id);
    std::map<std::string, std::string> derniers;
    while (r.pas()) derniers.emplace(r.texte(0), r.texte(1));
    return derniers;
}

std::optional<std::string> dernier_du_geste(const std::map<std::string, std::string>& derniers, const std::string& geste) {
    const auto it = derniers.find(geste);
    if (it == derniers.end()) return std::nullopt;
    return it->second;
}

// No month is past the horizon of a plan without one.
constexpr auto sans_limite = std::numeric_limits<std::int64_t>::max();

// Dates the last item `mois` months after `depuis`. An item due in month
// `limite` (months since year 0) or later is past the filter's horizon: it
// is taken back before its dates are written out.
void dater(std::vector<EcheanceEntretien>& items, const std::optional<std::string>& depuis, std::int64_t aujourdhui,
           std::int64_t limite) {
    auto& e = items.back();
    if (depuis && limite != sans_limite && *e.mois >= 0 && *e.mois <= 12 * 10000) {
        const auto c = foyer::chiffres_de_date(*depuis);
        if (c && c->annee * 12 + c->mois - 1 + *e.mois >= limite) {
            items.pop_back();
            return;
        }
    }
    if (depuis) e.prochain_le = ajouter_mois(*depuis, *e.mois);
    e.jours = jours_jusqua(e.prochain_le, aujourdhui);
}

// The car's items are those of `items` from `debut` on.
void regle_controle_technique(base::Connexion& connexion, const Objet& voiture, std::vector<EcheanceEntretien>& items,
                              std::size_t debut, std::int64_t aujourdhui) {
    const auto territoire = foyer::territoire_du_foyer(connexion);
    if (territoire == foyer::Territoire::etats_unis) {
        const auto test = [](const EcheanceEntretien& e) { return e.geste == "controle-technique"; };
        items.erase(std::remove_if(items.begin() + static_cast<std::ptrdiff_t>(debut), items.end(), test), items.end());
        return;
    }
    const bool france = territoire == foyer::Territoire::france;
    const std::int64_t premier = france ? 48 : 36;
    const std::int64_t suivant = france ? 24 : 12;
    for (auto& e : std::span(items).subspan(debut)) {
        if (e.geste != "controle-technique") continue;
        e.mois = suivant;
        e.fiche = france ? std::optional<std::uint8_t>(46) : std::nullopt;
        if (e.dernier_le)
            e.prochain_le = ajouter_mois(*e.dernier_le, suivant);
        else if (voiture.mis_en_service_le)
            // A first test already past stays on the plan, overdue, rather than vanish.
            e.prochain_le = ajouter_mois(*voiture.mis_en_service_le, premier);
        else
            e.prochain_le.reset();
        e.jours = jours_jusqua(e.prochain_le, aujourdhui);
    }
}

void regle_vidange(base::Connexion& connexion, const Objet& voiture, std::vector<EcheanceEntretien>& items,
                   std::size_t debut, std::int64_t aujourdhui) {
    const auto item = std::find_if(items.begin() + static_cast<std::ptrdiff_t>(debut), items.end(),
                                   [](const auto& e) { return e.geste == "vidange"; });
    if (item == items.end()) return;
    const auto releves = releves_voiture(connexion, *voiture.id);
    const auto derniere = km_dernier_geste(connexion, *voiture.id);
    if (releves.empty() || !derniere) return;
    const auto intervalle = intervalle_vidange(connexion, *voiture.id).value_or(vidange_km_defaut);
    const auto restants = *derniere + intervalle - releves.front().km;
    item->km_restants = restants;
    const auto jour_recent = foyer::lire_date_iso(releves.front().le);
    if (!jour_recent) return;
    const auto rythme = km_par_jour(jours_km(releves));
    std::optional<std::int64_t> projete;
    if (rythme && *rythme > 0)
        projete = *jour_recent + static_cast<std::int64_t>(std::ceil(static_cast<double>(restants) / *rythme));
    else if (restants < 1)
        projete = *jour_recent;
    if (!projete) return;
    const auto actuel = item->prochain_le ? foyer::lire_date_iso(*item->prochain_le) : std::nullopt;
    if (actuel && *actuel <= *projete) return;
    item->prochain_le = foyer::texte_du_jour(*projete);
    item->jours = *projete - aujourdhui;
    item->estimee = true;
}

std::optional<std::uint8_t> priorite_du_genre(std::string_view genre) {
    static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 9> rangs{{
        {"chaudiere", 0},
        {"poele", 1},
        {"ramonage", 1},
        {"voiture", 2},
        {"detecteur-co", 3},
        {"detecteur-gaz", 3},
        {"detecteur-fumee", 3},
        {"detecteur-chaleur", 3},
        {"extincteur", 4},
    }};
    for (const auto& [g, rang] : rangs)
        if (g == genre) return rang;
    return std::nullopt;
}

// The gesture's interval on this object when the household may note it;
// `principal` when it moves the object's last main upkeep.
struct GestePrevu {
    bool remplacer = false;
    bool principal = false;
};

std::optional<GestePrevu> geste_prevu(const Objet& objet, std::string_view geste) {
    const auto* fiche = fiche_du_genre(objet.genre);
    if (!fiche) {
        // A free object with an interval of its own is checked like a main gesture.
        if (objet.entretien_mois && geste == "verifier") return GestePrevu{false, true};
        return std::nullopt;
    }
    const auto indice = indice_geste(geste, fiche->gestes);
    if (!indice) return std::nullopt;
    const auto& g = fiche->gestes[*indice];
    const auto principal = intervalle_du_genre(objet.genre);
    return GestePrevu{g.geste == CodeGeste::remplacer, principal && g.mois == *principal};
}

std::int64_t inserer_entretien(base::Connexion& connexion, std::int64_t habitation_id,
                               std::optional<std::int64_t> objet_id, std::string_view geste, std::string_view le,
                               std::string_view note) {
    auto r = connexion.preparer(
        "INSERT INTO entretiens_faits (habitation_id, objet_id, geste, le, note) VALUES (?1, ?2, ?3, ?4, ?5)");
    r.lier(1, habitation_id);
    lier_ou_nul(r, 2, objet_id);
    r.lier(3, geste).lier(4, le).lier(5, note);
    r.pas();
    return connexion.dernier_id();
}

std::int64_t noter_geste_objet(base::Connexion& connexion, const NouvelEntretien& n, const std::string& date,
                               const std::string& note) {
    const auto objet = lire_objet(connexion, *n.objet_id);
    if (objet.habitation_id != n.habitation_id || objet.retire_le)
        throw message_bilingue("Cet objet n'est plus dans ce lieu.", "This item is no longer in this place.");
    const auto prevu = geste_prevu(objet, n.geste);
    if (!prevu) throw message_bilingue("Ce geste n'est pas prévu pour cet objet.", "This task is not planned for this item.");
    if (n.km) {
        if (objet.genre != "voiture")
            throw message_bilingue("Le compteur ne se note que pour une voiture.", "Odometer readings are only for a car.");
        verifier_releve_km(connexion, *objet.id, date, *n.km);
    }
    const auto id = inserer_entretien(connexion, n.habitation_id, objet.id, n.geste, date, note);
    if (n.km) ajouter_releve_km(connexion, *objet.id, id, date, *n.km);
    // Dates only move forward: a late entry of an older gesture must not
    // bring the next due date earlier.
    if (prevu->remplacer) {
        auto r = connexion.preparer(
            "UPDATE objets SET"
            " mis_en_service_le = CASE WHEN mis_en_service_le IS NULL OR mis_en_service_le < ?2 THEN ?2"
            " ELSE mis_en_service_le END,"
            " entretien_le = CASE WHEN entretien_le IS NULL OR entretien_le < ?2 THEN ?2 ELSE entretien_le END"
            " WHERE id = ?1");
        r.lier(1, *objet.id).lier(2, date);
        r.pas();
    } else if (prevu->principal) {
        auto r = connexion.preparer(
            "UPDATE objets SET entretien_le = ?2 WHERE id = ?1 AND (entretien_le IS NULL OR entretien_le < ?2)");
        r.lier(1, *objet.id).lier(2, date);
        r.pas();
    }
    return id;
}

void avancer(std::optional<std::string>& stockee, const std::string& date) {
    if (!stockee || *stockee < date) stockee = date;
}

std::int64_t noter_geste_lieu(base::Connexion& connexion, const NouvelEntretien& n, const std::string& date,
                              const std::string& note, const foyer::ServicesObjetsLieu* objets,
                              const Horloge& horloge) {
    // A place whose stored plan does not read is refused here rather than saved with an empty plan.
    auto lieu = foyer::exiger_habitation(connexion, n.habitation_id, objets);
    if (n.geste == "chaudiere" && !lieu.amenagement.chaudiere.empty())
        avancer(lieu.amenagement.entretien_chaudiere_le, date);
    else if (n.geste == "ramonage" && a_foyer_a_ramoner(lieu))
        avancer(lieu.ramonage_le, date);
    else
        throw message_bilingue("Ce geste n'est pas prévu pour ce lieu.", "This task is not planned for this place.");
    const auto id = inserer_entretien(connexion, n.habitation_id, std::nullopt, n.geste, date, note);
    foyer::ecrire_habitation(connexion, std::move(lieu), objets, horloge);
    return id;
}

}  // namespace

Json echeance_en_json(const EcheanceEntretien& e) {
    Json j;
    j["habitation_id"] = e.habitation_id;
    j["objet_id"] = ou_nul(e.objet_id);
    j["genre"] = e.genre;
    j["nom"] = e.nom;
    j["piece_uid"] = e.piece_uid;
    j["geste"] = e.geste;
    j["mois"] = ou_nul(e.mois);
    j["fiche"] = ou_nul(e.fiche);
    j["choisi"] = e.choisi;
    j["dernier_le"] = ou_nul(e.dernier_le);
    j["prochain_le"] = ou_nul(e.prochain_le);
    j["jours"] = ou_nul(e.jours);
    j["estimee"] = e.estimee;
    j["priorite"] = ou_nul(e.priorite);
    j["km_restants"] = ou_nul(e.km_restants);
    return j;
}

Json plan_en_json(const std::vector<EcheanceEntretien>& echeances) {
    Json liste = Json::array();
    for (const auto& e : echeances) liste.push_back(echeance_en_json(e));
    return liste;
}

void serialiser_plan_entretien(Json& sortie, const std::vector<EcheanceEntretien>& echeances) {
    sortie["echeances"] = plan_en_json(echeances);
}

bool a_foyer_a_ramoner(const foyer::Habitation& lieu) {
    return lieu.chauffage_combustion && (lieu.foyer_chauffage == "ferme" || lieu.foyer_chauffage == "ouvert");
}

std::optional<ProchainRamonage> prochain_ramonage(const foyer::Habitation& lieu, std::int64_t aujourdhui) {
    if (!a_foyer_a_ramoner(lieu) || !lieu.ramonage_le) return std::nullopt;
    auto prochain = date_un_an_apres(*lieu.ramonage_le);
    if (!prochain) return std::nullopt;
    const auto jour = foyer::lire_date_iso(*prochain);
    if (!jour) return std::nullopt;
    return ProchainRamonage{std::move(*prochain), *jour - aujourdhui};
}

namespace {

// Every object's last date per gesture, in one read: the plan of a large
// household would otherwise run one statement per object.
std::map<std::int64_t, std::map<std::string, std::string>> derniers_gestes_de_tous(base::Connexion& connexion) {
    auto r = connexion.preparer(
        "SELECT objet_id, geste, MAX(le) FROM entretiens_faits WHERE objet_id IS NOT NULL GROUP BY objet_id, geste");
    std::map<std::int64_t, std::map<std::string, std::string>> derniers;
    while (r.pas()) derniers[r.entier(0)].emplace(r.texte(1), r.texte(2));
    return derniers;
}

// Whether the object can have an item other than its expiry; `fiche`: its kind's sheet.
bool a_un_entretien(const Objet& objet, const FicheGenre* fiche) {
    if (!objet.id) return false;
    if (!fiche) return objet.entretien_mois.has_value();
    return std::any_of(fiche->gestes.begin(), fiche->gestes.end(),
                       [](const Geste& g) { return g.geste != CodeGeste::peremption; });
}

// Appends the object's items, not yet named, to `items`; its expiry item
// only when `peremption`. `fiche`: its kind's sheet; `derniers`: its last
// date per gesture; `limite`: see `dater`.
void echeances_objet(base::Connexion& connexion, const Objet& objet, const FicheGenre* fiche,
                     std::int64_t aujourdhui, const std::map<std::string, std::string>& derniers, bool peremption,
                     std::int64_t limite, std::vector<EcheanceEntretien>& items) {
    const auto debut = items.size();
    const auto& base = objet.mis_en_service_le ? objet.mis_en_service_le : objet.acquis_le;
    if (fiche && objet.id) {
        const auto principal = intervalle_du_genre(*fiche);
        const bool voiture = objet.genre == "voiture";
        if (voiture) limite = sans_limite;  // its rules below move its dates
        for (const auto& g : fiche->gestes) {
            if (g.geste == CodeGeste::peremption) continue;
            auto& e = echeance_de_l_objet(items, objet, texte_du_geste(g.geste));
            const auto dernier = dernier_du_geste(derniers, e.geste);
            e.mois = g.mois;
            e.fiche = g.fiche;
            if (g.geste == CodeGeste::remplacer) {
                e.dernier_le = dernier;
                dater(items, base, aujourdhui, limite);
                continue;
            }
            const bool est_principal = principal && g.mois == *principal;
            if (est_principal && objet.entretien_mois) {
                e.mois = *objet.entretien_mois;
                e.choisi = true;
                e.fiche.reset();
            }
            e.dernier_le = est_principal ? plus_tard(dernier, objet.entretien_le) : dernier;
            dater(items, e.dernier_le ? e.dernier_le : base, aujourdhui, limite);
        }
        if (voiture) {
            regle_controle_technique(connexion, objet, items, debut, aujourdhui);
            regle_vidange(connexion, objet, items, debut, aujourdhui);
        }
    } else if (!fiche && objet.id && objet.entretien_mois) {
        // A free object's own interval is its only upkeep: it must still fall due.
        auto& e = echeance_de_l_objet(items, objet, "verifier");
        e.mois = *objet.entretien_mois;
        e.choisi = true;
        e.dernier_le = plus_tard(dernier_du_geste(derniers, "verifier"), objet.entretien_le);
        dater(items, e.dernier_le ? e.dernier_le : base, aujourdhui, limite);
    }
    const auto& date = objet.peremption ? objet.peremption : objet.peremption_estimee;
    if (peremption && date) {
        auto& e = echeance_de_l_objet(items, objet, "peremption");
        e.prochain_le = date;
        e.jours = jours_jusqua(date, aujourdhui);
        e.estimee = !objet.peremption;
    }
}

bool dans_le_filtre(const FiltrePlan& filtre, const EcheanceEntretien& e) {
    return !filtre.jours_max || (e.jours && *e.jours <= *filtre.jours_max);
}

}  // namespace

std::vector<EcheanceEntretien> echeances_entretien_objet(base::Connexion& connexion, const Objet& objet,
                                                         std::int64_t aujourdhui) {
    const auto derniers =
        objet.id ? derniers_gestes(connexion, *objet.id) : std::map<std::string, std::string>{};
    std::vector<EcheanceEntretien> items;
    echeances_objet(connexion, objet, fiche_du_genre(objet.genre), aujourdhui, derniers, true, sans_limite, items);
    for (auto& e : items) nommer(e, objet);
    return items;
}

std::vector<EcheanceEntretien> calculer_plan_entretien(base::Connexion& connexion,
                                                       std::optional<std::int64_t> habitation_id,
                                                       const Horloge& horloge) {
    auto habitations = foyer::charger_habitations(connexion);
    if (habitation_id)
        std::erase_if(habitations, [&](const foyer::Habitation& lieu) { return lieu.id != habitation_id; });
    return calculer_plan_entretien(connexion, habitations, charger_objets(connexion, habitation_id, false), horloge);
}

std::vector<EcheanceEntretien> calculer_plan_entretien(base::Connexion& connexion,
                                                       const std::vector<foyer::Habitation>& habitations,
                                                       const std::vector<Objet>& objets_en_service,
                                                       const Horloge& horloge, const FiltrePlan& filtre) {
    const auto aujourdhui = jours_depuis_epoque(horloge);
    std::vector<EcheanceEntretien> items;
    // Room for one item per object even when few are kept: growing the list
    // would move every kept item again, and the pages left unused cost nothing.
    items.reserve(objets_en_service.size() + 2 * habitations.size());
    if (filtre.taches_des_lieux) {
        for (const auto& lieu : habitations) {
            if (a_foyer_a_ramoner(lieu)) {
                const auto prochain = prochain_ramonage(lieu, aujourdhui);
                auto tache = tache_du_lieu(lieu, "ramonage", lieu.ramonage_le,
                                           prochain ? std::optional(prochain->le) : std::nullopt, aujourdhui);
                if (dans_le_filtre(filtre, tache)) items.push_back(std::move(tache));
            }
            if (!lieu.amenagement.chaudiere.empty()) {
                const auto& dernier = lieu.amenagement.entretien_chaudiere_le;
                auto prochain = dernier ? date_un_an_apres(*dernier) : std::nullopt;
                if (prochain && !foyer::lire_date_iso(*prochain)) prochain.reset();
                auto tache = tache_du_lieu(lieu, "chaudiere", dernier, std::move(prochain), aujourdhui);
                if (dans_le_filtre(filtre, tache)) items.push_back(std::move(tache));
            }
        }
    }
    // The first month all of whose days are past the horizon, in months
    // since year 0: every month has 28 days or more.
    auto limite = sans_limite;
    if (filtre.jours_max)
        if (const auto c = foyer::chiffres_de_date(foyer::texte_du_jour(aujourdhui)))
            limite = c->annee * 12 + c->mois - 1 + std::max<std::int64_t>(*filtre.jours_max, 0) / 28 + 2;
    const auto derniers = derniers_gestes_de_tous(connexion);
    const std::map<std::string, std::string> aucun;
    for (const auto& objet : objets_en_service) {
        const auto* fiche = fiche_du_genre(objet.genre);
        // Most objects have no upkeep: without their expiry, nothing to work out.
        if (!filtre.peremptions && !a_un_entretien(objet, fiche)) continue;
        const auto it = objet.id ? derniers.find(*objet.id) : derniers.end();
        const auto debut = items.size();
        echeances_objet(connexion, objet, fiche, aujourdhui, it == derniers.end() ? aucun : it->second,
                        filtre.peremptions, limite, items);
        // Built in place and named only once kept: most items of a filtered plan are not.
        auto garde = debut;
        for (auto i = debut; i < items.size(); ++i) {
            if (!dans_le_filtre(filtre, items[i])) continue;
            if (garde != i) items[garde] = std::move(items[i]);
            nommer(items[garde++], objet);
        }
        items.resize(garde);
    }

    for (auto& e : items)
        if (e.geste != "peremption" && !(e.jours && *e.jours > 30)) e.priorite = priorite_du_genre(e.genre);
    // Sorted through their keys, then moved once: the items are large.
    // `rang` orders by priority, then dated before undated.
    struct Cle {
        int rang;
        std::int64_t jours;
        std::string_view nom;
        std::size_t indice;  // last: equal keys keep their order
        bool operator<(const Cle& autre) const {
            if (rang != autre.rang) return rang < autre.rang;
            if (jours != autre.jours) return jours < autre.jours;
            if (const auto c = nom.compare(autre.nom)) return c < 0;
            return indice < autre.indice;
        }
    };
    std::vector<Cle> cles;
    cles.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& e = items[i];
        cles.push_back({e.priorite.value_or(255) * 2 + !e.jours.has_value(), e.jours.value_or(0), e.nom, i});
    }
    std::sort(cles.begin(), cles.end());
    std::vector<EcheanceEntretien> tries;
    tries.reserve(items.size());
    for (const auto& cle : cles) tries.push_back(std::move(items[cle.indice]));
    return tries;
}

std::int64_t noter_entretien(base::Connexion& connexion, const NouvelEntretien& entretien,
                             const foyer::ServicesObjetsLieu* objets, const Horloge& horloge) {
    const auto date = date_notee(entretien.le, "Entretien", "Maintenance", horloge);
    const auto note = verifier_longueur(entretien.note, 2000, {"Note", "Note"});
    if (!foyer::habitation_existe(connexion, entretien.habitation_id))
        throw erreur_lieu_introuvable();
    base::Transaction transaction(connexion);
    const auto id = entretien.objet_id ? noter_geste_objet(connexion, entretien, date, note)
                                       : noter_geste_lieu(connexion, entretien, date, note, objets, horloge);
    transaction.valider();
    return id;
}

Json entretien_fait_en_json(const EntretienFait& e) {
    Json j;
    j["id"] = e.id;
    j["habitation_id"] = e.habitation_id;
    j["objet_id"] = ou_nul(e.objet_id);
    j["geste"] = e.geste;
    j["le"] = e.le;
    j["note"] = e.note;
    j["attestation"] = e.attestation;
    return j;
}

std::vector<EntretienFait> entretiens_faits(base::Connexion& connexion, std::int64_t habitation_id,
                                            std::optional<std::int64_t> objet_id) {
    auto r = connexion.preparer(
        "SELECT id, habitation_id, objet_id, geste, le, note, attestation IS NOT NULL FROM entretiens_faits"
        " WHERE habitation_id = ?1 AND (?2 IS NULL OR objet_id = ?2) ORDER BY le DESC, id DESC");
    r.lier(1, habitation_id);
    lier_ou_nul(r, 2, objet_id);
    std::vector<EntretienFait> liste;
    while (r.pas())
        liste.push_back(
            {r.entier(0), r.entier(1), r.entier_ou_rien(2), r.texte(3), r.texte(4), r.texte(5), r.entier(6) != 0});
    return liste;
}

std::optional<std::string_view> type_attestation(std::span<const std::uint8_t> octets) {
    const auto format = format_image(octets);
    if (format == FormatImage::jpeg) return "image/jpeg";
    if (format == FormatImage::png) return "image/png";
    return std::nullopt;
}

void joindre_attestation_objet(base::Connexion& connexion, std::int64_t entretien_id,
                               std::span<const std::uint8_t> image) {
    if (image.empty() || image.size() > taille_image_max)
        throw message_bilingue("Attestation : image vide ou de plus de 1 Mo.",
                               "Certificate: empty image or larger than 1 MB.");
    // Records travel to the household's other devices and are shown by the
    // web view: only image types it can be told for sure are kept.
    if (!type_attestation(image))
        throw message_bilingue("Attestation : seules les images JPEG ou PNG sont acceptées.",
                               "Certificate: only JPEG or PNG images are accepted.");
    auto r = connexion.preparer("UPDATE entretiens_faits SET attestation = ?2 WHERE id = ?1");
    r.lier(1, entretien_id).lier(2, image);
    r.pas();
    if (connexion.changements() == 0)
        throw message_bilingue("Entretien introuvable.", "Maintenance record not found.");
}

std::vector<std::uint8_t> attestation_entretien(base::Connexion& connexion, std::int64_t entretien_id) {
    auto r = connexion.preparer("SELECT attestation FROM entretiens_faits WHERE id = ?1");
    r.lier(1, entretien_id);
    if (!r.pas() || r.est_nul(0)) return {};
    return r.octets(0);
}

}  // namespace tarvik::objets
