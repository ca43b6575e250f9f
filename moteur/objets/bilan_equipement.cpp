// The equipment review over the catalogue, the members, the objects, the
// go-bags, the stocks and the places' retained scenarios.
#include "moteur/objets/bilan_equipement.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "moteur/commun/texte.h"
#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/preparation/profils.h"
#include "moteur/preparation/reflexes.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/stockage.h"

namespace tarvik::objets {

namespace {

using json = nlohmann::ordered_json;

// A key and up to fourteen values; the unused tail is empty.
struct LigneTable {
    // Matched against the first kind of a group. A row keyed by a later member of a group, such as
    // "lanterne", would never be found.
    std::string_view cle;
    // Views left out of a row's initialiser are empty, and `risques_du_groupe` skips them. A
    // fifteenth value would not compile until the array is enlarged.
    std::array<std::string_view, 14> valeurs;
};

// Kinds that cover the same need; the first named is the one the risks are keyed by.
const std::vector<std::vector<std::string_view>> groupes_equivalents{
    {"lampe-frontale", "lampe-torche", "lanterne", "lampe-dynamo", "lanterne-solaire"},
    {"briquet-bic", "briquet-tempete"},
    {"conserves", "aliments-secs", "lyophilises", "barres-rations", "epicerie", "compotes", "fruits-secs", "biscuits",
     "barres-cereales", "oleagineux"},
    {"batterie-externe", "station", "chargeur-solaire", "chargeur-manivelle"},
    {"pastilles-eau", "filtre-eau", "javel"},
    {"sac-couchage", "couvertures"},
    {"trousse-secours", "pharmacie"},
    {"couteau", "pince-multifonction"},
    {"carburant", "jerrican"},
    {"jeux-livres", "jeu-de-cartes"},
};

// The order inside a row is the order in which the risks are reported, except that "socle" is
// moved to the front. Rows are not filtered by country here: `risques_du_groupe` drops what the
// territory does not know.
constexpr LigneTable risques_du_genre[] = {
    {"batterie-externe", {"socle", "coupure", "tempete", "tempete-hivernale", "ouragan", "tornade", "seisme", "inondation", "meteo-espace", "conflit"}},
    {"panneau-pliant", {"coupure", "tempete-hivernale", "ouragan", "meteo-espace", "conflit"}},
    {"panneau-solaire", {"coupure", "ouragan", "meteo-espace", "conflit"}},
    {"onduleur", {"coupure", "tempete", "meteo-espace"}},
    {"batterie-domestique", {"coupure", "tempete", "tempete-hivernale", "ouragan", "meteo-espace"}},
    {"inverseur-source", {"coupure", "tempete-hivernale", "ouragan"}},
    {"groupe-electrogene", {"coupure", "tempete-hivernale", "tempete", "ouragan", "tornade"}},
    {"chargeur-telephone", {"socle", "inondation", "feu-foret", "industriel", "barrage", "submersion", "tsunami"}},
    {"piles", {"socle", "coupure", "tempete", "tempete-hivernale", "ouragan", "tornade", "seisme", "conflit"}},
    {"piles-rechargeables", {"coupure", "meteo-espace", "conflit"}},
    {"chargeur-piles", {"coupure", "meteo-espace", "conflit"}},
    {"carburant", {"coupure", "conflit", "ouragan", "feu-foret", "inondation", "barrage", "violences-urbaines"}},
    {"lampe-frontale", {"socle", "coupure", "tempete", "seisme", "tempete-hivernale", "ouragan", "tornade", "inondation", "conflit"}},
    {"bougies", {"coupure", "tempete-hivernale"}},
    {"allumettes", {"coupure", "tempete-hivernale", "conflit"}},
    {"briquet-bic", {"coupure", "tempete-hivernale", "conflit"}},
    {"eau", {"socle", "coupure", "inondation", "seisme", "chaleur", "tempete-hivernale", "ouragan", "nucleaire", "industriel", "secheresse"}},
    {"gourde", {"socle", "inondation", "feu-foret", "barrage", "industriel", "chaleur"}},
    {"pastilles-eau", {"coupure", "inondation", "seisme", "ouragan", "submersion", "tsunami", "secheresse"}},
    {"conserves", {"socle", "coupure", "tempete-hivernale", "pandemie", "nucleaire", "avalanche", "conflit", "violences-urbaines"}},
    {"garde-manger", {"coupure", "tempete-hivernale", "pandemie", "avalanche", "conflit", "violences-urbaines"}},
    {"lait-longue-conservation", {"coupure", "tempete-hivernale", "pandemie", "conflit"}},
    {"lait-infantile", {"socle", "coupure", "inondation", "pandemie", "conflit"}},
    {"petits-pots", {"socle", "coupure", "pandemie", "conflit"}},
    {"nourriture-animaux", {"socle", "coupure", "inondation", "feu-foret"}},
    {"semences", {"conflit", "coupure"}},
    {"ouvre-boite", {"coupure", "conflit"}},
    {"rechaud", {"coupure", "tempete-hivernale", "seisme", "conflit"}},
    {"cartouches-gaz", {"coupure", "tempete-hivernale", "conflit"}},
    {"popote", {"coupure", "seisme", "conflit"}},
    {"couverts", {"socle", "coupure", "inondation"}},
    {"tablettes-combustibles", {"coupure", "conflit"}},
    {"couverture-survie", {"socle", "seisme", "inondation", "tempete-hivernale", "avalanche", "submersion"}},
    {"sac-couchage", {"coupure", "tempete-hivernale", "seisme", "inondation"}},
    {"vetements-chauds", {"tempete-hivernale", "coupure", "avalanche", "seisme"}},
    {"vetement-pluie", {"socle", "tempete", "inondation", "ouragan"}},
    {"chaussures-solides", {"seisme", "inondation", "tempete", "ouragan", "tornade", "feu-foret"}},
    {"gants-travail", {"seisme", "tempete", "ouragan", "tornade", "inondation"}},
    {"trousse-secours", {"socle", "seisme", "tempete", "tornade", "conflit", "violences-urbaines"}},
    {"pansements", {"socle", "seisme", "tempete", "tornade", "inondation"}},
    {"ciseaux-pince", {"socle", "seisme", "tempete", "tornade"}},
    {"medicaments", {"socle", "coupure", "pandemie", "inondation", "conflit"}},
    {"comprimes-iode", {"nucleaire"}},
    {"thermometre", {"pandemie", "chaleur", "tempete-hivernale"}},
    {"garrot", {"seisme", "tornade", "conflit", "violences-urbaines"}},
    {"pansement-compressif", {"seisme", "tempete", "tornade", "conflit", "violences-urbaines"}},
    {"masques", {"pandemie", "feu-foret", "volcan", "seisme", "industriel"}},
    {"lunettes-rechange", {"socle", "seisme", "inondation"}},
    {"gel-hydroalcoolique", {"pandemie", "coupure", "inondation"}},
    {"savon", {"pandemie", "coupure", "inondation"}},
    {"papier-toilette", {"coupure", "pandemie", "seisme"}},
    {"sacs-poubelle", {"coupure", "inondation", "seisme", "pandemie"}},
    {"protections-periodiques", {"socle", "coupure"}},
    {"couches", {"socle", "coupure", "inondation"}},
    {"trousse-toilette", {"socle", "inondation", "feu-foret"}},
    {"detecteur-fumee", {"socle", "coupure", "violences-urbaines"}},
    {"detecteur-co", {"coupure", "tempete-hivernale"}},
    {"extincteur", {"socle", "feu-foret", "violences-urbaines", "seisme"}},
    {"sacs", {"socle", "inondation", "feu-foret", "industriel", "barrage", "submersion", "tsunami", "volcan"}},
    {"sac-a-dos", {"inondation", "feu-foret", "barrage", "submersion", "volcan"}},
    {"sifflet", {"seisme", "avalanche", "mouvement-terrain", "tornade", "inondation"}},
    {"gilet-reflechissant", {"socle", "coupure", "tempete-hivernale", "inondation"}},
    {"sacs-etanches", {"inondation", "submersion", "tsunami", "ouragan", "barrage"}},
    {"tissu-signalement", {"inondation", "seisme", "ouragan", "submersion", "tsunami", "barrage"}},
    {"radio", {"socle", "coupure", "nucleaire", "industriel", "inondation", "tempete", "ouragan", "tornade", "conflit"}},
    {"talkie-walkie", {"coupure", "seisme", "ouragan", "conflit", "violences-urbaines"}},
    {"carte-papier", {"socle", "inondation", "feu-foret", "barrage", "coupure", "conflit"}},
    {"boussole", {"inondation", "feu-foret", "barrage", "coupure", "conflit"}},
    {"carnet-crayon", {"socle", "coupure"}},
    {"couteau", {"socle", "seisme", "tempete"}},
    {"ruban-adhesif", {"nucleaire", "industriel", "volcan", "ouragan", "tempete"}},
    {"cordelette", {"tempete", "inondation", "ouragan"}},
    {"boite-a-outils", {"seisme", "tempete", "ouragan", "tornade", "inondation"}},
    {"kit-voiture", {"tempete-hivernale", "coupure", "feu-foret", "inondation", "avalanche"}},
    {"copies-papiers", {"socle", "inondation", "feu-foret", "ouragan", "seisme", "barrage"}},
    {"argent-liquide", {"socle", "coupure", "meteo-espace", "conflit", "ouragan"}},
    {"double-cles", {"socle", "inondation", "feu-foret"}},
    {"jeux-livres", {"coupure", "pandemie", "tempete-hivernale", "conflit"}},
    {"doudou", {"socle", "inondation", "feu-foret", "seisme"}},
    {"caisse-transport", {"socle", "inondation", "feu-foret", "barrage", "industriel"}},
    {"eclairage-detection", {"violences-urbaines", "coupure", "conflit"}},
    {"serrure", {"violences-urbaines", "conflit"}},
    {"sciure", {"coupure", "seisme", "inondation"}},
    {"alcool-bruler", {"coupure", "conflit"}},
};

// A kind outside the table forms a group of its own, so the result is never empty and callers may
// take its front. "lanterne" gives the five lamp kinds with "lampe-frontale" first. The first
// matching group wins, so a kind listed in two groups would only ever get the earlier one.
std::vector<std::string> groupe_du_genre(std::string_view genre) {
    for (const auto& groupe : groupes_equivalents)
        if (std::find(groupe.begin(), groupe.end(), genre) != groupe.end())
            return {groupe.begin(), groupe.end()};
    return {std::string(genre)};
}

bool contient(const std::vector<std::string>& liste, std::string_view valeur) {
    return std::find(liste.begin(), liste.end(), valeur) != liste.end();
}

// Anything other than "rester" and "vehicule" is read as going on foot. That holds because
// `conduites_du_reglage` lets only the three known names through.
int niveau_de_conduite(const Utilite& u, std::string_view conduite) {
    if (conduite == "rester") return u.maison;
    if (conduite == "vehicule") return u.voiture;
    return u.a_pied;
}

// Starts from an explicit array so that an empty list is written as [] and not as null.
json textes(const std::vector<std::string>& liste) {
    json tableau = json::array();
    for (const auto& t : liste) tableau.push_back(t);
    return tableau;
}

struct Personnes {
    bool bebe = false;
    bool enfant = false;
    bool animal = false;
    bool traitements = false;
};

// A baby sets both `bebe` and `enfant`, so a household whose only child is a baby is still asked
// for a "doudou". `traitements` turns true as soon as one member has a treatment text that is not
// blank.
Personnes personnes_du_foyer(const std::vector<foyer::Membre>& membres) {
    Personnes p;
    for (const auto& m : membres) {
        p.bebe = p.bebe || m.categorie == "bebe";
        p.enfant = p.enfant || m.categorie == "enfant" || m.categorie == "bebe";
        p.animal = p.animal || m.categorie == "animal";
        p.traitements = p.traitements || !est_blanc(m.traitements);
    }
    return p;
}

// The kinds the household holds a positive quantity of, from every source
// (each source skips what it holds none of, NaN included). Only whether a
// kind is held matters, so no totals are kept; the views point into the
// objects, the articles or the catalogue.
class Detenus {
public:
    // Takes an optional so that callers can pass on the result of a name lookup directly; an
    // unrecognised name adds nothing.
    void noter(std::optional<std::string_view> genre) {
        if (genre) genres_.insert(*genre);
    }
    bool contient(std::string_view genre) const { return genres_.contains(genre); }

private:
    std::unordered_set<std::string_view> genres_;
};

// Gathers the held kinds from three sources: the objects, the members' full bags and the stock
// articles. The result keeps views into `objets_en_service`, so these objects must outlive it.
Detenus disponibles(base::Connexion& connexion, const std::vector<foyer::Membre>& membres,
                    const std::vector<Objet>& objets_en_service, const std::vector<ArticleStock>& articles) {
    Detenus detenus;
    for (const auto& o : objets_en_service) {
        if (!(o.quantite > 0)) continue;
        // A "libre" object carries no kind of its own, so its name is looked up instead; the other
        // objects count as the kind they state.
        detenus.noter(o.genre == "libre" ? genre_du_nom(o.nom) : std::optional<std::string_view>(o.genre));
    }
    // Each member's full bag, from one read of every item.
    const auto articles_sac = foyer::lire_articles_sac(connexion);
    for (const auto& m : membres) {
        if (!m.id) continue;
        // Only the full bag counts here, since items of the light one are left out, unlike in
        // `taches_vues_dans_les_sacs`. The item must also be marked present.
        const auto present = [&](const foyer::ArticleDuSac& a) { return a.membre_id == *m.id && !a.leger && a.present; };
        if (std::none_of(articles_sac.begin(), articles_sac.end(), present)) continue;
        // One present item is enough to show that the bag exists, even at quantity zero. The
        // item's own kind, in the loop below, does need a positive quantity.
        detenus.noter("sacs");
        for (const auto& a : articles_sac)
            if (present(a) && a.quantite > 0) detenus.noter(genre_du_nom(a.nom, a.litres.has_value()));
    }
    for (const auto& a : articles) {
        if (!(a.quantite > 0)) continue;
        std::optional<std::string_view> genre;
        // For water the category decides and the name is not looked at. For medicines and food it
        // is the reverse: the name is tried first and the category only fills in when it says
        // nothing, so food with an unknown name counts as "conserves" and covers the whole food
        // group.
        if (a.categorie == "eau")
            genre = "eau";
        else
            genre = genre_du_nom(a.nom, a.litres_par_unite.has_value());
        if (!genre && a.categorie == "medicaments") genre = "medicaments";
        if (!genre && a.categorie == "nourriture") genre = "conserves";
        detenus.noter(genre);
    }
    return detenus;
}

// The scenarios some place retains, "socle" aside; the places themselves
// are not read.
std::set<std::string> scenarios_retenus(base::Connexion& connexion) {
    // The join drops scenario rows whose place is not in `habitations`. The set merges a scenario
    // that several places retain, so it counts once when needs are ranked by their retained risks.
    auto r = connexion.preparer(
        "SELECT s.scenario FROM habitation_scenarios s JOIN habitations h ON h.id = s.habitation_id"
        " WHERE s.scenario != 'socle'");
    std::set<std::string> retenus;
    while (r.pas()) retenus.insert(r.texte(0));
    return retenus;
}

// Tells whether a kind may open a need. It must have a guide sheet, and must be neither in the
// "cave" family nor a fixed installation. Kinds meant for babies, children or animals also need
// such a member in the household. The test applies to the one kind, not to the others of its
// group.
bool candidat(const ClasseGenre& c, const Personnes& p) {
    if (!c.fiche || c.famille == "cave" || est_installation_fixe(c.genre, c.famille)) return false;
    if (c.genre == "couches" || c.genre == "petits-pots" || c.genre == "lait-infantile") return p.bebe;
    if (c.genre == "doudou") return p.enfant;
    if (c.genre == "caisse-transport" || c.genre == "nourriture-animaux") return p.animal;
    return true;
}

}  // namespace

// Keys come out in the order they are set here, because the type is an ordered JSON. A need
// without a sheet or without a covering kind shows null under that key, so readers can rely on the
// key being there.
json bilan_equipement_en_json(const BilanEquipement& bilan) {
    json o = json::object();
    o["conduites"] = textes(bilan.conduites);
    o["conduites_choisies"] = bilan.conduites_choisies;
    o["niveau"] = bilan.niveau;
    o["indispensables"] = bilan.indispensables;
    o["indispensables_couverts"] = bilan.indispensables_couverts;
    json besoins = json::array();
    for (const auto& b : bilan.besoins) {
        json n = json::object();
        n["genres"] = textes(b.genres);
        n["famille"] = b.famille;
        n["fiche"] = b.fiche ? json(*b.fiche) : json(nullptr);
        n["importance"] = b.importance;
        n["utilite"] = json{{"maison", b.utilite.maison}, {"a_pied", b.utilite.a_pied}, {"voiture", b.utilite.voiture}};
        n["risques"] = textes(b.risques);
        n["risques_retenus"] = textes(b.risques_retenus);
        n["couvert_par"] = b.couvert_par ? json(*b.couvert_par) : json(nullptr);
        n["selon_les_personnes"] = b.selon_les_personnes;
        besoins.push_back(std::move(n));
    }
    o["besoins"] = std::move(besoins);
    return o;
}

// The whole "maison" family is fixed; the kinds named one by one are those that count as fixed
// whatever family is passed.
bool est_installation_fixe(std::string_view genre, std::string_view famille) {
    return famille == "maison" || genre == "poele" || genre == "chaudiere" || genre == "climatiseur" ||
           genre == "pompe-a-chaleur" || genre == "radiateur-electrique";
}

// An absent setting gives the default pair. A setting that is present but names no known conduct
// gives an empty list, and the review then has no needs at all.
std::vector<std::string> conduites_du_reglage(const std::optional<std::string>& reglage) {
    if (!reglage) return {"rester", "a-pied"};
    std::vector<std::string> morceaux;
    std::string_view reste = *reglage;
    for (;;) {
        const auto virgule = reste.find(',');
        // On the last piece `virgule` is npos, and `substr` then takes all that remains, so the
        // piece is stored before the loop stops.
        morceaux.emplace_back(reste.substr(0, virgule));
        if (virgule == std::string_view::npos) break;
        reste.remove_prefix(virgule + 1);
    }
    std::vector<std::string> conduites;
    // Walking the known names instead of the pieces fixes the order, removes repeats and ignores
    // unknown words: "a-pied,rester,a-pied" gives "rester", "a-pied". A piece with a space around
    // it does not match.
    for (const char* connue : {"rester", "vehicule", "a-pied"})
        if (contient(morceaux, connue)) conduites.emplace_back(connue);
    return conduites;
}

// `groupe` must not be empty, as its first kind selects the row. Pass a group as `groupe_du_genre`
// returns it: with the kinds in another order, the row would not be found and only the scenario
// table would add risks.
std::vector<std::string> risques_du_groupe(const std::vector<std::string>& groupe, foyer::Territoire territoire) {
    std::vector<std::string> risques;
    for (const auto& ligne : risques_du_genre)
        if (ligne.cle == groupe.front())
            for (const auto r : ligne.valeurs)
                if (!r.empty()) risques.emplace_back(r);
    for (const auto& ligne : preparation::table_objets_scenarios()) {
        // Skips scenarios the group's own row already gave, so that the second table only appends
        // new ones.
        if (contient(risques, ligne.scenario)) continue;
        const bool touche =
            std::any_of(ligne.genres.begin(), ligne.genres.end(), [&](std::string_view g) { return contient(groupe, g); });
        if (touche) risques.emplace_back(ligne.scenario);
    }
    // The rotation moves "socle" to the front and keeps the others in order: {"coupure", "seisme",
    // "socle", "conflit"} becomes {"socle", "coupure", "seisme", "conflit"}.
    if (const auto socle = std::find(risques.begin(), risques.end(), "socle"); socle != risques.end())
        std::rotate(risques.begin(), socle, socle + 1);
    const auto scenarios = preparation::scenarios_du_territoire(territoire);
    // Filters last, so that risks from both tables pass the same test. "socle" is exempt and stays
    // whether or not the territory lists it.
    std::erase_if(risques, [&](const std::string& r) {
        return r != "socle" && std::none_of(scenarios.begin(), scenarios.end(),
                                            [&](const preparation::ScenarioTerritoire& s) { return s.id == r; });
    });
    return risques;
}

// With 10 essentials, 9 covered gives 3 (90 >= 90), 8 gives 2 (80 < 90 but 16 >= 10) and 4 gives
// 1. Having no essentials gives 0, not full marks.
int niveau_de_couverture(std::uint64_t couverts, std::uint64_t indispensables) {
    if (couverts == 0 || indispensables == 0) return 0;
    // c / n >= 0.9 and c / n >= 0.5, in integers.
    if (10 * couverts >= 9 * indispensables) return 3;
    if (2 * couverts >= indispensables) return 2;
    return 1;
}

// The three lists are temporaries that live until the end of the return statement, so the views
// the inner call keeps into them stay valid while it runs. The review itself holds its own
// strings.
BilanEquipement evaluer_equipement(base::Connexion& connexion) {
    return evaluer_equipement(connexion, foyer::charger_membres(connexion), charger_objets(connexion, std::nullopt, false),
                              charger_articles_stock(connexion));
}

// Goes through the catalogue, turns each group of equivalent kinds into at most one need, then
// sorts the needs and counts the essential ones. The rows passed in should be current, because
// bags, settings and scenarios are read afresh from `connexion`.
BilanEquipement evaluer_equipement(base::Connexion& connexion, const std::vector<foyer::Membre>& membres,
                                   const std::vector<Objet>& objets_en_service,
                                   const std::vector<ArticleStock>& articles) {
    BilanEquipement bilan;
    const auto reglage = foyer::lire_reglage(connexion, "conduites");
    bilan.conduites = conduites_du_reglage(reglage);
    // Records whether the setting exists, so a reader can tell the default conducts from the same
    // ones chosen on purpose.
    bilan.conduites_choisies = reglage.has_value();

    const auto personnes = personnes_du_foyer(membres);
    const auto detenus = disponibles(connexion, membres, objets_en_service, articles);
    const auto territoire = foyer::territoire_du_foyer(connexion);
    const auto retenus = scenarios_retenus(connexion);

    std::set<std::string> pris;
    for (const auto& classe : classes_genres()) {
        // The first kind of a group to pass `candidat`, in catalogue order, opens the need and
        // gives it its family and sheet. It need not be the group's first kind: if that one is
        // refused, a later equivalent can still open the need.
        if (!candidat(classe, personnes) || pris.contains(std::string(classe.genre))) continue;
        const auto groupe = groupe_du_genre(classe.genre);
        // The whole group is marked at once, before the checks that may drop it. A dropped group
        // is thus not tried again through its other kinds, which would give the same levels.
        pris.insert(groupe.begin(), groupe.end());

        std::vector<Utilite> niveaux;
        for (const auto& g : groupe)
            if (const auto* fiche = fiche_du_genre(g)) niveaux.push_back(fiche->utilite);
        if (niveaux.empty() || bilan.conduites.empty()) continue;

        BesoinEquipement b;
        for (const auto& u : niveaux) {
            // Importance is the highest level over the group's sheets, for the chosen conducts
            // only. Levels of 1 at home, 3 by car and 2 on foot give 2 for "rester" with "a-pied",
            // and 3 once "vehicule" is chosen. `utilite` keeps all three maxima whatever was
            // chosen.
            for (const auto& c : bilan.conduites) b.importance = std::max(b.importance, niveau_de_conduite(u, c));
            b.utilite.maison = std::max<int>(b.utilite.maison, u.maison);
            b.utilite.a_pied = std::max<int>(b.utilite.a_pied, u.a_pied);
            b.utilite.voiture = std::max<int>(b.utilite.voiture, u.voiture);
        }
        // A group that serves none of the chosen conducts is no need at all, for instance one
        // useful only by car when the household did not choose "vehicule".
        if (b.importance == 0) continue;
        b.risques = risques_du_groupe(groupe, territoire);
        for (const auto& r : b.risques)
            if (retenus.contains(r)) b.risques_retenus.push_back(r);
        // Reports the first held kind in group order, so with both "lanterne" and "lampe-torche"
        // held the answer is "lampe-torche". One held kind covers the whole need.
        for (const auto& g : groupe)
            if (detenus.contient(g)) {
                b.couvert_par = g;
                break;
            }
        // These needs depend on who lives there, so they are shown but not counted as essential
        // further down. Medicines leave this list as soon as one member has a treatment recorded.
        b.selon_les_personnes = classe.genre == "lunettes-rechange" || classe.genre == "protections-periodiques" ||
                                (classe.genre == "medicaments" && !personnes.traitements);
        b.famille = std::string(classe.famille);
        if (classe.fiche) b.fiche = *classe.fiche;
        b.genres = groupe;
        bilan.besoins.push_back(std::move(b));
    }

    // Missing needs come first, then the more important, then those that do not depend on the
    // people, then those tied to more retained risks. The sort is stable, so remaining ties keep
    // the catalogue order.
    std::stable_sort(bilan.besoins.begin(), bilan.besoins.end(), [](const BesoinEquipement& a, const BesoinEquipement& b) {
        if (a.couvert_par.has_value() != b.couvert_par.has_value()) return !a.couvert_par.has_value();
        if (a.importance != b.importance) return a.importance > b.importance;
        if (a.selon_les_personnes != b.selon_les_personnes) return !a.selon_les_personnes;
        return a.risques_retenus.size() > b.risques_retenus.size();
    });

    for (const auto& b : bilan.besoins) {
        // Only needs of importance 3 that do not depend on the people enter the level. With four
        // of them and two covered, the level is 2.
        if (b.importance != 3 || b.selon_les_personnes) continue;
        ++bilan.indispensables;
        if (b.couvert_par) ++bilan.indispensables_couverts;
    }
    bilan.niveau = niveau_de_couverture(bilan.indispensables_couverts, bilan.indispensables);
    return bilan;
}

namespace {

// Only the tasks whose text asks for objects in the kit, with the objects it
// names ("un sifflet et une lampe"; the US row names the whistle alone).
struct TacheDuKit {
    foyer::Territoire territoire;
    std::string_view tache;
    // An unused second place is empty and counts as satisfied in `taches_vues_dans_les_sacs`, so a
    // task may name one object or two.
    std::array<std::string_view, 2> genres;
};
constexpr TacheDuKit taches_du_kit[] = {
    {foyer::Territoire::france, "socle.signal", {"sifflet", "lampe-frontale"}},
    {foyer::Territoire::france, "socle.trousse-secours", {"trousse-secours", ""}},
    {foyer::Territoire::royaume_uni, "socle.signal", {"sifflet", "lampe-frontale"}},
    {foyer::Territoire::etats_unis, "socle.signal", {"sifflet", ""}},
    {foyer::Territoire::etats_unis, "socle.signalement", {"sifflet", "lampe-frontale"}},
};

}  // namespace

// All the bags are pooled, light ones included: a whistle in one member's bag and a lamp in
// another's together satisfy a task that names both.
std::vector<std::string> taches_vues_dans_les_sacs(base::Connexion& connexion, foyer::Territoire territoire) {
    std::unordered_set<std::string_view> dans_les_sacs;
    const auto articles = foyer::lire_articles_sac(connexion);
    for (const auto& a : articles)
        if (a.present && a.quantite > 0)
            if (const auto genre = genre_du_nom(a.nom, a.litres.has_value())) dans_les_sacs.insert(*genre);
    // Any equivalent will do, so a "lanterne" in a bag satisfies a task that names
    // "lampe-frontale".
    const auto present = [&](std::string_view genre) {
        const auto groupe = groupe_du_genre(genre);
        return std::any_of(groupe.begin(), groupe.end(), [&](const std::string& g) { return dans_les_sacs.count(g) > 0; });
    };
    std::vector<std::string> vues;
    for (const auto& t : taches_du_kit) {
        // The same task name can appear for several territories with different objects, so the
        // territory is checked before the kinds.
        if (t.territoire != territoire) continue;
        if (std::all_of(t.genres.begin(), t.genres.end(), [&](std::string_view g) { return g.empty() || present(g); }))
            vues.emplace_back(t.tache);
    }
    return vues;
}

}  // namespace tarvik::objets
