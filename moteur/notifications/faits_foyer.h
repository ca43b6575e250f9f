// The household's autonomy in water and food today, as the notification
// engine, the autonomy command, the dashboard and the preparation review
// share it. The caller holds EtatFoyer's lock; a database error reaches it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/reglages.h"
#include "moteur/notifications/echeances.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/objet.h"
#include "moteur/objets/recommandation.h"

namespace tarvik::notifications {

struct AutonomieFoyer {
    std::uint64_t personnes = 0;  // members that are not animals
    double litres_eau = 0;
    std::optional<double> jours_eau;  // none when the daily water need is zero
    std::string hypothese_eau;
    double litres_eau_par_jour = 0;
    double kcal = 0;
    std::optional<double> jours_nourriture;  // none when the daily energy need is zero
    double kcal_par_jour = 0;
    std::uint64_t articles_sans_kcal = 0;
};

// The text naming the territory's water guidance.
std::string_view hypothese_eau_territoire(foyer::Territoire territoire);

AutonomieFoyer calculer_autonomie_foyer(base::Connexion& connexion, const Horloge& horloge = horloge_systeme());
// The same figures from members and resources a caller already holds
// (`aujourdhui`: days since 1970-01-01).
AutonomieFoyer calculer_autonomie_foyer(foyer::Territoire territoire, const std::vector<foyer::Membre>& membres,
                                        const std::vector<objets::ArticleStock>& ressources, std::int64_t aujourdhui);

// What the notification rules and every place's preparation review read of
// the household as a whole: read once when one run needs it several times.
struct FaitsFoyer {
    std::vector<foyer::Membre> membres;
    std::vector<objets::ArticleStock> articles;  // as the stock loader gives them
    std::vector<objets::ArticleStock> ressources;  // `besoins_du_foyer`
    AutonomieFoyer autonomie;
    std::vector<EcheanceFoyer> echeances;  // due within 30 days, past ones included
    // Every object in service with what the rules read of it
    // (`objets_des_regles_gardes`: notes, brand, photo and the like stay
    // empty), when the caller loaded them all; else each place's review
    // reads its own. Facts whose places' plans were rebuilt from them
    // (`objets_des_revues_et_plans_gardes`) serve the reviews only and lack
    // the upkeep and warranty fields. The list may be shared with the
    // connection's kept read, which is never changed while held.
    std::shared_ptr<const std::vector<objets::Objet>> objets;
    // Every place as `charger_habitations` read it, when the caller did; else
    // each review reads its own.
    std::optional<std::vector<foyer::Habitation>> habitations;

    // Kept facts: a new number each time they are read again; 0 for facts
    // read for one run only.
    std::uint64_t generation = 0;
    // What the reviews derive from the facts, worked out at the first
    // review that needs it and shared by the others (under the caller's lock).
    struct Derives {
        // Per place, the day and index in `objets` of each object whose expiry
        // date reads, in the objects' order.
        std::optional<std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::size_t>>>> peremptions_par_lieu;
        // A place's findings on its objects' expiry dates, by what they read
        // besides the objects (the place, the day, the territory, the rooms).
        std::map<std::string, std::vector<objets::Recommandation>, std::less<>> objets_des_lieux;
        // The resource word checks' counts, by word list (`ressources_aux_mots`).
        std::map<std::string, std::int64_t, std::less<>> mots_presents;
    };
    std::shared_ptr<Derives> derives = std::make_shared<Derives>();
};

// `derives.peremptions_par_lieu` for `habitation_id`, worked out at the first call.
const std::vector<std::pair<std::int64_t, std::size_t>>& peremptions_du_lieu(const FaitsFoyer& faits,
                                                                             std::int64_t habitation_id);

// Which objects the facts read: every object in service (kept in
// `objets`), or only those of the main places, which the resources count,
// for a caller that reads no other object through the facts.
enum class ObjetsDesFaits { tous, lieux_principaux };

// Every fact above but the places, from the places the caller read: the
// stock articles, the objects in service and the go-bags are read once.
FaitsFoyer lire_faits_foyer(base::Connexion& connexion, const std::vector<foyer::Habitation>& habitations,
                            std::vector<foyer::Membre> membres, const Horloge& horloge = horloge_systeme(),
                            ObjetsDesFaits lus = ObjetsDesFaits::tous);

// The facts kept on the connection between requests, read again only when
// a row of a table they may come from changed (every table but
// `schema::tables_hors_faits`), another connection committed, the schema
// changed, or the day moved. `objets_lieu`: the places' plans are rebuilt
// with these services and the places kept in `habitations`; none, the
// places are read as the notification rules read them and not kept.
// Each choice of `objets_lieu`, `avec_habitations` and `lus` is kept apart.
std::shared_ptr<const FaitsFoyer> faits_foyer_memorises(base::Connexion& connexion,
                                                        const foyer::ServicesObjetsLieu* objets_lieu,
                                                        bool avec_habitations, const Horloge& horloge = horloge_systeme(),
                                                        ObjetsDesFaits lus = ObjetsDesFaits::tous);

// The nine keys in order.
nlohmann::ordered_json autonomie_foyer_en_json(const AutonomieFoyer& autonomie);

}  // namespace tarvik::notifications
