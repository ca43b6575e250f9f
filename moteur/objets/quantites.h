// How much of an object a place still has and whether it is in service:
// quantities with a fill level for bulk kinds, removal and put-back, the
// check of a reserve movement, the expiry list, and what the main place
// holds and used kind by kind for the consumption rates. The caller holds
// the household lock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/habitations.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/objet.h"
#include "moteur/objets/validation.h"

namespace tarvik::objets {

// What is left: the last unit of a bulk kind counts by its fill level.
double quantite_effective(const Objet& objet);

// A bulk kind stores the started units and the last one's level (2.5 is 3
// at 50 %); other kinds store the quantity as given, with no level. The
// row always stays.
void ajuster_quantite_objet(base::Connexion& connexion, std::int64_t id, std::string_view genre, double quantite);

struct MotifRetrait {
    std::string_view cle;
    std::string_view francais;
    std::string_view anglais;
};
std::span<const MotifRetrait> motifs_retrait();

void marquer_objet_retire(base::Connexion& connexion, std::int64_t id, std::string_view motif,
                          const Horloge& horloge = horloge_systeme());
// Back into service, in its room when the place still has it, else in none.
void remettre_objet_en_place(base::Connexion& connexion, std::int64_t id);

// One kind and format of a place's reserve.
struct CaseInventaire {
    std::int64_t habitation_id = 0;
    std::string genre;
    std::string format;
};

// Checks a take-out or put-back of a counted-down kind; answers the format it is logged under.
std::string sortir_de_reserve(base::Connexion& connexion, const CaseInventaire& case_inventaire, double quantite);

struct PeremptionObjet {
    std::int64_t objet_id = 0;
    std::int64_t habitation_id = 0;
    std::string lieu;
    std::string piece_uid;
    std::string piece_nom;
    std::string piece_usage;
    std::string genre;
    std::string nom;
    double quantite = 0;
    std::string peremption;
    bool estimee = false;
    std::int64_t jours_restants = 0;
};
nlohmann::ordered_json peremption_en_json(const PeremptionObjet& ligne);

// Objects in service expiring within `jours` days (past dates always), soonest first.
std::vector<PeremptionObjet> peremptions_objets(base::Connexion& connexion, std::int64_t jours,
                                                const Horloge& horloge = horloge_systeme());
// The same from the places and the objects in service the caller loaded.
std::vector<PeremptionObjet> peremptions_objets(const std::vector<foyer::Habitation>& lieux,
                                                const std::vector<Objet>& objets_en_service, std::int64_t jours,
                                                const Horloge& horloge = horloge_systeme());
// The days left of each object that list holds, in load order: enough to
// count them without building the rows.
std::vector<std::int64_t> jours_avant_peremptions(const std::vector<Objet>& objets_en_service, std::int64_t jours,
                                                  const Horloge& horloge = horloge_systeme());

// One kind and format of the main place: its stock as an article, and what
// was taken out of it over the window.
struct RythmeConsommation {
    ArticleStock article;
    std::string genre;
    std::string format;
    std::int64_t habitation_id = 0;
    double quantite_sortie = 0;
};
std::vector<RythmeConsommation> rythmes_consommation(base::Connexion& connexion, std::uint32_t jours);
// The same from the places and the objects in service a caller loaded; a
// place's removed objects are read only when a kind consumed there has
// none left in service.
std::vector<RythmeConsommation> rythmes_consommation(base::Connexion& connexion, std::uint32_t jours,
                                                     const std::vector<foyer::Habitation>& habitations,
                                                     const std::vector<Objet>& objets_en_service);

// The trimmed text, or a refusal past `maximum` characters.
inline std::string borner_texte(std::string_view texte, std::size_t maximum, Libelle libelle) {
    return verifier_longueur(texte, maximum, libelle);
}

}  // namespace tarvik::objets
