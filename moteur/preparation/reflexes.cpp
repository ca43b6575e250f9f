// Instruction selection by the household conditions, the common reflexes
// and the object kinds of each scenario.
#include "moteur/preparation/reflexes.h"

#include <algorithm>

#include "moteur/foyer/conditions.h"

namespace tarvik::preparation {

namespace {

using foyer::Territoire;
using sv = std::string_view;

// The table below holds spans over these arrays and hands them to callers, so the arrays must keep
// static lifetime. A kind may stand in several lists: "radio" and "eau" are both here and in
// inondation, so code that joins this list with a scenario's own meets them twice.
constexpr sv socle[] = {"radio", "lampe-frontale", "lampe-torche", "trousse-secours", "eau", "sacs", "copies-papiers",
                        "batterie-externe"};
constexpr sv coupure[] = {"lampe-frontale", "lampe-torche", "lanterne", "piles", "radio", "station", "batterie-externe",
                          "rechaud", "cartouches-gaz", "couvertures", "sac-couchage", "eau", "detecteur-co",
                          "argent-liquide"};
constexpr sv inondation[] = {"radio", "lampe-frontale", "sifflet", "tissu-signalement", "sacs-etanches",
                             "gilet-sauvetage", "batardeau", "sacs-sable", "cles-coupure", "tableau-electrique", "gaz",
                             "vanne-eau", "copies-papiers", "eau"};
// Same kinds and order as inondation, less batardeau, sacs-sable, tableau-electrique, gaz and
// vanne-eau; a change to one list may concern the other.
constexpr sv submersion[] = {"radio", "lampe-frontale", "sifflet", "tissu-signalement", "sacs-etanches",
                             "gilet-sauvetage", "cles-coupure", "copies-papiers", "eau"};
constexpr sv tsunami[] = {"sacs", "chaussures-solides", "radio", "sifflet", "lampe-frontale", "gilet-sauvetage"};
constexpr sv feu_foret[] = {"ruban-adhesif", "couvertures", "eau", "extincteur", "couverture-anti-feu", "masques",
                            "lunettes-protection", "radio", "lampe-torche"};
constexpr sv seisme[] = {"chaussures-solides", "casque-protection", "gants-travail", "sifflet", "lampe-frontale",
                         "pied-de-biche", "trousse-secours", "cles-coupure", "gaz", "radio", "couverture-survie"};
constexpr sv tempete[] = {"radio", "lampe-torche", "lampe-frontale", "piles", "batterie-externe", "ruban-adhesif",
                          "bache", "sangles"};
constexpr sv tornade[] = {"casque-protection", "chaussures-solides", "sifflet", "radio", "lampe-frontale",
                          "couvertures", "trousse-secours"};
constexpr sv chaleur[] = {"eau", "ventilateur", "glaciere", "gourde", "bouteille-isotherme", "creme-solaire",
                          "chapeau-soleil", "sels-rehydratation", "thermometre"};
constexpr sv secheresse[] = {"eau", "bidon-eau", "citerne-souple", "filtre-eau", "pastilles-eau", "seaux-alimentaires"};
constexpr sv mouvement_terrain[] = {"chaussures-solides", "casque-protection", "sifflet", "lampe-frontale", "radio",
                                    "trousse-secours"};
constexpr sv ouragan[] = {"visseuse", "bache", "sangles", "radio", "lampe-frontale", "piles", "jerrican", "bidon-eau",
                          "eau", "sacs-etanches"};
constexpr sv tempete_hivernale[] = {"couvertures", "sac-couchage", "vetements-chauds", "chaufferettes", "bouillotte",
                                    "detecteur-co", "radio", "pelle", "chaines-neige", "kit-voiture"};
constexpr sv avalanche[] = {"pelle", "sifflet", "radio", "lampe-frontale", "couvertures"};
constexpr sv volcan[] = {"masques", "lunettes-protection", "ruban-adhesif", "radio", "vetement-pluie", "eau"};
constexpr sv nucleaire[] = {"comprimes-iode", "ruban-adhesif", "radio", "masques", "dosimetre", "eau", "sacs-poubelle"};
constexpr sv industriel[] = {"ruban-adhesif", "radio", "masques", "masque-gaz", "couvertures", "eau"};
constexpr sv barrage[] = {"sacs", "sifflet", "lampe-frontale", "chaussures-solides", "radio", "gilet-sauvetage"};
constexpr sv pandemie[] = {"masques", "gants-nitrile", "thermometre", "medicaments", "lessive", "javel", "oxymetre"};
constexpr sv conflit[] = {"radio", "carte-papier", "argent-liquide", "copies-papiers", "talkie-walkie",
                          "telephone-satellite", "ruban-adhesif", "trousse-trauma", "garrot", "eau"};
constexpr sv violences_urbaines[] = {"extincteur", "couverture-anti-feu", "radio", "ruban-adhesif", "lampe-torche",
                                     "serrure"};
constexpr sv meteo_espace[] = {"radio", "piles", "lampe-torche", "batterie-externe", "argent-liquide", "carte-papier"};

// Ties each scenario key to its array. Keys take hyphens where the array names take underscores,
// and the lookup compares them exactly, so "feu_foret" finds nothing while "feu-foret" does. Keys
// must stay unique: objets_scenario stops at the first match, and a second row with the same key
// would not be reached.
constexpr ObjetsScenario objets_par_scenario[] = {
    {"socle", socle},
    {"coupure", coupure},
    {"inondation", inondation},
    {"submersion", submersion},
    {"tsunami", tsunami},
    {"feu-foret", feu_foret},
    {"seisme", seisme},
    {"tempete", tempete},
    {"tornade", tornade},
    {"chaleur", chaleur},
    {"secheresse", secheresse},
    {"mouvement-terrain", mouvement_terrain},
    {"ouragan", ouragan},
    {"tempete-hivernale", tempete_hivernale},
    {"avalanche", avalanche},
    {"volcan", volcan},
    {"nucleaire", nucleaire},
    {"industriel", industriel},
    {"barrage", barrage},
    {"pandemie", pandemie},
    {"conflit", conflit},
    {"violences-urbaines", violences_urbaines},
    {"meteo-espace", meteo_espace},
};

// Indexed by the numeric value of Depart, so the order here must follow the enumerators 0, 1 and
// 2.
constexpr sv noms_depart[] = {"rester", "partir-vite", "partir-trois-jours"};

}  // namespace

// The view points at a string literal and stays valid after the call. The value serves directly as
// an index, so it must be one of the three enumerators.
std::string_view texte_depart(Depart depart) { return noms_depart[static_cast<int>(depart)]; }

// Inverse of texte_depart. The comparison is exact: "partir-vite" matches at index 1 and becomes
// Depart::partir_vite, while "Partir-vite" or an empty text gives none.
std::optional<Depart> depart_depuis_texte(std::string_view texte) {
    // The bound equals the number of names and of enumerators; a new decision means changing all
    // three together.
    for (int i = 0; i < 3; ++i)
        if (noms_depart[i] == texte) return static_cast<Depart>(i);
    return std::nullopt;
}

// Sorts the catalogue rows into two lists in one pass and keeps pointers to them, not copies, so
// the catalogue must outlive the result.
ConsignesScenario consignes_scenario(base::Connexion& connexion, std::string_view scenario,
                                     std::optional<std::int64_t> habitation_id) {
    // Built once before the loop, because each row's condition is judged against the same
    // household state.
    const auto contexte = foyer::contexte_taches(connexion, habitation_id);
    ConsignesScenario consignes;
    for (const auto& c : catalogue_du_territoire(foyer::territoire_du_foyer(connexion))) {
        // Rows meant for before the crisis are dropped whatever their scenario. A row that passes
        // goes to exactly one list, so an instruction set aside can still be shown with those that
        // apply. Asking for "socle" itself duplicates nothing, since each row is tested once.
        if (c.phase == Phase::avant || (c.scenario != scenario && c.scenario != "socle")) continue;
        (foyer::tache_applicable(contexte, c.condition) ? consignes.applicables : consignes.ecartees).push_back(&c);
    }
    return consignes;
}

nlohmann::ordered_json consignes_en_json(const ConsignesScenario& consignes) {
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    auto liste = [](const std::vector<const TacheCatalogue*>& taches) {
        auto j = nlohmann::ordered_json::array();
        for (const auto* c : taches) j.push_back(tache_catalogue_json(*c));
        return j;
    };
    // This JSON type keeps insertion order, so "consignes" is written before "ecartees".
    nlohmann::ordered_json j;
    j["consignes"] = liste(consignes.applicables);
    j["ecartees"] = liste(consignes.ecartees);
    return j;
}

// Chooses a list by territory and decision, adds the items the flags call for, then joins them.
// The flags do not count everywhere: France reads all three, the United States only animaux, the
// United Kingdom none. The order of the items is the order of the final text, so where an item is
// added matters.
std::string reflexes_communs(Territoire territoire, Depart depart, bool enfants, bool animaux, bool appartement) {
    const bool partir = part(depart);
    // Holds views on string literals; no text is copied before the join at the end.
    std::vector<sv> items;
    switch (territoire) {
        case Territoire::france:
            if (!partir)
                items = {"écouter la radio", "couper le gaz et l'électricité si c'est sans danger",
                         "prendre le kit d'urgence, gagner la pièce choisie, la fermer et la calfeutrer si l'air est "
                         "pollué",
                         "ne téléphoner qu'en cas d'urgence vitale"};
            else
                items = {"écouter la radio", "prendre le kit d'urgence", "couper le gaz, l'eau et l'électricité",
                         "fermer à clé", "suivre l'itinéraire prévu sans jamais traverser le danger",
                         "au dernier moment, emporter le téléphone et son chargeur, les médicaments propres à une "
                         "maladie, les papiers d'identité et un moyen de paiement"};
            // The stairs and school items apply to both decisions. Staying in a flat with children
            // gives the four base items, then the stairs, then the school, six in all.
            if (appartement) items.push_back("prendre l'escalier, jamais l'ascenseur");
            if (enfants) items.push_back("ne pas aller chercher les enfants à l'école : les enseignants les gardent à l'abri");
            // Pets are mentioned only when leaving, because the advice is about taking them along
            // or leaving them behind.
            if (animaux && partir)
                items.push_back("animaux : les emmener avec leur carnet de santé, sinon les laisser à l'abri, en hauteur, "
                                "avec de l'eau et de la nourriture");
            break;
        case Territoire::etats_unis:
            // The list is built in pieces so that the pet item falls in its place: third when
            // staying, second when leaving. Either way there are five items without pets and six
            // with them.
            if (!partir) {
                items = {"size up the situation and check for immediate danger",
                         "turn to the radio or phone for official instructions"};
                if (animaux) items.push_back("bring the family and pets inside");
                // Added after the optional pet item, so that bringing pets inside is read before
                // going to the interior room and sealing it.
                items.insert(items.end(),
                             {"go to an interior room away from windows, doors and flood waters, with the emergency kit",
                              "if the air is contaminated, close windows and vents, turn off fans and air "
                              "conditioning, and seal the room with plastic sheeting and duct tape",
                              "call 911 only for an emergency, otherwise text"});
            } else {
                items = {"leave immediately when told to evacuate, with the go-bag"};
                if (animaux) items.push_back("take the pets");
                items.insert(items.end(),
                             {"if there is time: tell the out-of-state contact, close and lock doors and windows, unplug "
                              "small appliances, leave a note saying when you left and where you are going, and wear "
                              "sturdy shoes and long sleeves",
                              "shut off water, gas and electricity only if the home is damaged and you are told to",
                              "follow the recommended routes without shortcuts, and never drive into flooded areas",
                              "check on neighbors who may need a ride"});
            }
            break;
        // Two fixed lists: children, pets and the type of home change nothing here.
        case Territoire::royaume_uni:
            if (!partir)
                items = {"call 999 if anyone is in immediate danger", "follow the instructions of the Emergency Alert",
                         "go in, stay in, tune in",
                         "check on neighbours who live alone or need extra help, if it is safe",
                         "do not go to the scene of the emergency to help"};
            else
                items = {"call 999 if anyone is in immediate danger",
                         "follow the advice of the emergency services and the council, including any instruction to "
                         "evacuate",
                         "take the grab bag", "check on neighbours who live alone or need extra help, if it is safe"};
            break;
    }
    // French typography puts a space before the semicolon, English does not.
    const sv separateur = territoire == Territoire::france ? " ; " : "; ";
    std::string texte;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Written before each item except the first, so no separator trails. Items carry no final
        // punctuation, as the full stop is added once on return: two items a and b give "a ; b."
        // in French and "a; b." in English.
        if (i) texte += separateur;
        texte += items[i];
    }
    return texte + ".";
}

// A view over the static table; its length follows the array, so a new row needs no count changed
// here.
std::span<const ObjetsScenario> table_objets_scenarios() { return objets_par_scenario; }

// Linear search that returns a view of the static array, valid after the call. The empty span for
// an unknown key can be looped over without a special case.
std::span<const std::string_view> objets_scenario(std::string_view scenario) {
    for (const auto& o : objets_par_scenario)
        if (o.scenario == scenario) return o.genres;
    return {};
}

}  // namespace tarvik::preparation
