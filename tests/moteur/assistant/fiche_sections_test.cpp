// The household sheet's sections over one household made through the
// engine's writers, French and English, against texts written from the
// line templates; then the cases a household made that way cannot reach.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <tuple>

#include "moteur/assistant/fiche_lieux_carte.h"
#include "moteur/assistant/fiche_plan_energie.h"
#include "moteur/assistant/fiche_stocks_sacs.h"
#include "moteur/carnet/carnet.h"
#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/elements_carte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/papiers.h"
#include "moteur/foyer/porteurs_sac.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/taches.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/preparation/plan_familial.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::assistant {
namespace {

using Lignes = std::vector<std::string>;
using nlohmann::json;

// Go-bag dates are counted by the database from the real day: so are these.
const std::int64_t aujourd_hui = objets::jours_depuis_epoque();
// Gives the ISO text of the day that lies decalage days from today, with negative values for the
// past: jour(-300) is 300 days ago. The stored rows and the expected texts both use it, so they
// move together with the day the tests run on.
std::string jour(std::int64_t decalage) { return foyer::texte_du_jour(aujourd_hui + decalage); }
// The plural is written whatever the number, so this helper and its English twin fit delays of two
// days or more. Today and dates already past have wordings of their own, which the expectations
// spell out.
std::string dans(std::int64_t jours) { return "dans " + std::to_string(jours) + " jours"; }
std::string in(std::int64_t jours) { return "in " + std::to_string(jours) + " days"; }
// Goes the other way from jour: from an ISO date to the number of days left, negative once the
// date is past. The parsed value is dereferenced at once, so the text must be a readable date. It
// serves where the gap is not fixed, such as one year after a given day, which may be 365 or 366
// days.
std::int64_t jours_jusqua(const std::string& date) { return *foyer::lire_date_iso(date) - aujourd_hui; }

// Returns the id of the row written; bag items, papers, roles and schools refer to their person by
// that id. The weight matters later, since the bag section prints the load as a share of it.
std::int64_t membre(base::Connexion& c, std::string prenom, std::string categorie, std::int64_t annee, double poids) {
    foyer::Membre m;
    m.prenom = std::move(prenom);
    m.categorie = std::move(categorie);
    m.annee_naissance = annee;
    m.poids_kg = poids;
    return foyer::ecrire_membre(c, m);
}

// Callers name just the fields that matter to their case. The defaults below describe a plain main
// home, a house on the ground floor with no risks, no heating by combustion and no cellar.
std::int64_t lieu(base::Connexion& c, json champs) {
    json h{{"nom", ""},
           {"role", "principal"},
           {"commune", ""},
           {"logement", "maison"},
           {"etage", 0},
           {"espace_refuge", false},
           {"chauffage_combustion", false},
           {"groupe_electrogene", false},
           {"sous_sol", false},
           {"expositions", json::array()},
           {"notes", ""}};
    // update works key by key at the top level: a key in champs replaces the default, and one
    // without a default, such as lat or adresse, is added. An array is replaced whole, so an
    // expositions list does not merge with the empty one.
    h.update(champs);
    // The place has to be saved before its scenarios can be touched, since they hang on its id.
    const auto id = foyer::ecrire_habitation(c, foyer::habitation_depuis_json(h));
    // The common core comes with every place; these checklists are the household's own.
    foyer::abandonner_scenario(c, id, "socle");
    return id;
}

// The geometry and the infos are passed on as raw JSON text, unchecked here. Left out, infos stays
// unset, which is a different case from an empty or unreadable text.
std::int64_t element(base::Connexion& c, std::string genre, std::string nom, std::string categorie, std::string geometrie,
                     std::optional<std::string> infos = {}) {
    foyer::ElementCarte e;
    e.genre = std::move(genre);
    e.nom = std::move(nom);
    e.categorie = std::move(categorie);
    e.geometrie = std::move(geometrie);
    e.infos = std::move(infos);
    return foyer::ecrire_element_carte(c, e);
}

// The weight is in grams, and present separates what is already in the bag from what is only
// planned. energie_le is the day a battery was last charged or changed: the energy section counts
// its deadline from there. The three optional values stay unset for items without an expiry date
// or batteries.
std::int64_t article_sac(base::Connexion& c, std::int64_t membre_id, std::string nom, double poids, bool present,
                         std::optional<std::string> peremption = {}, std::optional<std::string> energie_le = {},
                         std::optional<foyer::PilesAppareil> piles = {}) {
    foyer::ArticleSac a;
    a.membre_id = membre_id;
    a.nom = std::move(nom);
    a.poids_g = poids;
    a.present = present;
    a.peremption = std::move(peremption);
    a.energie_le = std::move(energie_le);
    a.piles = std::move(piles);
    return foyer::ecrire_article_sac(c, a);
}

// Without a peremption the engine may work out an estimated date by itself, and the stock section
// then words it as a latest date. Passing one gives a plain expiry line instead. No id is
// returned, as no test refers back to a stock row.
void article_stock(base::Connexion& c, std::string categorie, std::string nom, double quantite, std::string unite,
                   std::string emplacement = "", std::optional<std::string> peremption = {}) {
    objets::ArticleStock a;
    a.categorie = std::move(categorie);
    a.nom = std::move(nom);
    a.quantite = quantite;
    a.unite = std::move(unite);
    a.emplacement = std::move(emplacement);
    a.peremption = std::move(peremption);
    objets::enregistrer_article_stock(c, a);
}

// The genre decides what kind of paper is written, so the same helper also stores the passport,
// under "identite". An unset expire_le means a paper without an end date, which is listed with no
// validity text.
void ordonnance(base::Connexion& c, std::int64_t membre_id, std::string genre, std::string intitule,
                std::optional<std::string> expire_le) {
    foyer::Papier p;
    p.membre_id = membre_id;
    p.genre = std::move(genre);
    p.intitule = std::move(intitule);
    p.expire_le = std::move(expire_le);
    foyer::enregistrer_papier(c, p);
}

// Two members, a main home in Paris and a flat in Chamonix, four map
// elements, a family plan, stock, a go-bag with batteries and papers.
struct Foyer {
    // Opened before the constructor body runs, as each step there writes through it. The tests
    // build their own Foyer and change its settings or even drop its tables, so an instance is not
    // meant to be shared between them.
    base::Connexion c = foyer::ouvrir_base_foyer();
    // Ids filled in by the constructor, for the rows that must point back at these people and
    // places.
    std::int64_t marc = 0, lea = 0, maison = 0, chalet = 0;

    // The order of the writes matters: members come before the bag items, papers and roles that
    // carry their ids, places before their scenarios and tasks, and the map point, the flat and
    // the aunt before the meeting point that cites the three of them.
    Foyer() {
        // Marc's weight leads to the 3 % in the bag section: his six items add up to 2210 g, and
        // 2.21 / 72.5 is about 3.05 %.
        marc = membre(c, "Marc", "adulte", 1980, 72.5);
        lea = membre(c, "Léa", "enfant", 2018, 25);
        // The one place with coordinates, so map distances start here. The open hearth with its
        // sweep date and the gas boiler with its service date each give a due date one year later
        // in the energy section.
        maison = lieu(c, {{"nom", "Maison"},
                          {"adresse", "12 rue des Lilas"},
                          {"code_postal", "75011"},
                          {"commune", "Paris"},
                          {"lat", 48.8566},
                          {"lon", 2.3522},
                          {"chauffage_combustion", true},
                          {"foyer_chauffage", "ouvert"},
                          {"ramonage_le", jour(-300)},
                          {"chaudiere", "gaz"},
                          {"entretien_chaudiere_le", jour(-200)}});
        // Heated by combustion but with no hearth kind or sweep date, so its energy line stops
        // after the heating. Solar panels with no battery set produce the "sans batterie" wording,
        // and the line break and double spaces in the notes check that whitespace is folded to
        // single spaces.
        chalet = lieu(c, {{"nom", "Chalet"},
                          {"role", "secondaire"},
                          {"code_postal", "74400"},
                          {"commune", "Chamonix"},
                          {"logement", "appartement"},
                          {"etage", 2},
                          {"jardin", true},
                          {"panneaux_solaires", true},
                          {"chauffage_combustion", true},
                          {"expositions", {"avalanche", "inondation"}},
                          {"notes", "Clé chez\n la  voisine"}});
        // Retaining a scenario must come before the clean-up loops below. They clear whatever
        // tasks the places hold by then, so the checklist counts depend on nothing but the tasks
        // added afterwards.
        foyer::retenir_scenario(c, maison, "inondation");
        foyer::retenir_scenario(c, chalet, "avalanche");
        for (const auto& t : foyer::taches_habitation(c, maison)) foyer::supprimer_tache(c, t.id);
        for (const auto& t : foyer::taches_habitation(c, chalet)) foyer::supprimer_tache(c, t.id);
        // Three tasks with the middle one ticked: the checklist reads 1 done out of 3 and names
        // the first and the third, in the order they were added.
        foyer::ajouter_tache(c, maison, "inondation", "Surélever les meubles");
        foyer::cocher_tache(c, foyer::ajouter_tache(c, maison, "inondation", "Préparer des sacs de sable"), true);
        foyer::ajouter_tache(c, maison, "inondation", "Noter le numéro de la mairie");

        // GeoJSON puts the longitude first, so this is latitude 45.764, longitude 4.8357. In the
        // infos, "actif" adds no status text, the opening hours are trimmed, and the number 3
        // among the attributes is skipped because it is not a string.
        const auto gymnase = element(c, "point", "Gymnase", "abri", R"({"type":"Point","coordinates":[4.8357,45.764]})",
                                     R"({"etat":"actif","acces":"pied","horaires":" 8h - 20h ","attributs":["chauffé",3,"accès PMR"]})");
        // Built by hand because the helper has no notes or route. The expected 1.6 km is the
        // distance to the middle of the polygon's bounding box, latitude 48.865 and longitude
        // 2.37; the mean of its corners would round to 1.5 or 1.7 km.
        foyer::ElementCarte zone;
        zone.genre = "zone";
        zone.nom = "Quartier bas";
        zone.categorie = "inondation";
        zone.notes = "Rues\n  inondées";
        zone.geometrie = R"({"type":"Polygon","coordinates":[[[2.36,48.86],[2.38,48.86],[2.38,48.87],[2.36,48.86]]]})";
        // "bateau" has no entry in the access wordings, so it comes out unchanged in both
        // languages, while "incertain" is translated. The padded quantity is trimmed.
        zone.infos = R"({"etat":"incertain","quantite":"  50 cm ","contact":"Mairie","acces":"bateau"})";
        // A stored route is what adds "itinéraire calculé" to the line; its points play no part in
        // the distance.
        zone.trajet = R"({"type":"LineString","coordinates":[[2.35,48.85],[2.37,48.86]]})";
        foyer::ecrire_element_carte(c, zone);
        // A track with no coordinates and with infos that are not JSON: it gets no distance, hence
        // the last rank among the elements, and the infos are ignored without an error. The lieu
        // value yields the out-of-service remark, and the missing category leaves no parentheses.
        foyer::ElementCarte route;
        route.genre = "trace";
        route.nom = "Route D12";
        route.geometrie = R"({"type":"LineString"})";
        route.lieu = "pont";
        route.infos = "pas du JSON";
        foyer::ecrire_element_carte(c, route);
        // Same position as the gymnasium, so the two tie at 391.5 km and must stay in the order
        // they were written.
        element(c, "point", "Fontaine", "eau", R"({"type":"Point","coordinates":[4.8357,45.764]})", R"({"etat":"resolu"})");

        // Fills the call order, the out-of-zone mark, the phone and the notes, with stray spaces
        // in two of the texts. The second contact has a name alone and must shrink to a bare line
        // with no separators.
        preparation::Contact tante;
        tante.nom = "Tante Jeanne";
        tante.lien = " tante ";
        tante.ordre_appel = 1;
        tante.hors_zone = true;
        tante.telephone = "06 12 34 56 78";
        tante.notes = "Appeler  le soir";
        // The id is kept because the stadium meeting point names this contact as its host.
        const auto tante_id = preparation::ecrire_contact_plan(c, tante);
        preparation::Contact voisine;
        voisine.nom = "Voisine";
        preparation::ecrire_contact_plan(c, voisine);
        preparation::Role role;
        // With the task "autre", the line is titled by the precision text instead of a label of
        // its own.
        role.tache = "autre";
        role.precision = "Couper l'eau";
        role.membre_id = marc;
        preparation::ecrire_role_plan(c, role);
        // No walked date is given, which the section states as a route never walked rather than
        // leaving it out.
        preparation::RendezVous portail;
        portail.niveau = "domicile";
        portail.nom = "Portail";
        preparation::ecrire_rendez_vous(c, portail);
        // The map point, the place and the host are stored as ids and printed as names, so this
        // row checks that the three links are resolved.
        preparation::RendezVous stade;
        stade.niveau = "commune";
        stade.nom = "Stade";
        stade.adresse = "Rue du Stade";
        stade.element_carte_id = gymnase;
        stade.habitation_id = chalet;
        stade.contact_id = tante_id;
        stade.trajet_fait_le = "2026-01-10";
        stade.notes = "Entrée nord";
        preparation::ecrire_rendez_vous(c, stade);
        // No child is attached, so the line has no parentheses; the next school carries Léa's id
        // and shows her name.
        preparation::Etablissement ecole;
        ecole.nom = "École";
        preparation::ecrire_etablissement(c, ecole);
        preparation::Etablissement college;
        college.nom = "Collège Jean Moulin";
        college.membre_id = lea;
        college.telephone = "04 50 00 00 00";
        preparation::ecrire_etablissement(c, college);
        // The three texts are, in order, the instructions for communicating, the radio listening
        // times and the local frequencies. The empty ones give no line.
        preparation::ecrire_plan_communication(c, {"", "", "145,500 MHz"});

        // No expiry date is given, so the section falls back on the engine's estimate. The spaces
        // around the location are trimmed.
        article_stock(c, "eau", "Eau minérale", 12, "L", " Cellier ");
        // 0.04 L would become 0 at one decimal; the section has to keep enough digits to show that
        // something is there.
        article_stock(c, "eau", "Bidon", 0.04, "L", "", jour(45));
        // A quantity of zero counts as nothing in stock: the tank gets no line, though water is
        // not reported as missing thanks to the two rows above.
        article_stock(c, "eau", "Citerne", 0, "L");
        article_stock(c, "nourriture", "Riz", 2, "kg", "", jour(200));
        // The one hygiene row, with nothing left, so the whole category is reported as out of
        // stock, just like seeds, which have no row at all.
        article_stock(c, "hygiene", "Savon", 0, "");

        // The two device rows further down fill the battery summary: 3 + 2 cells in devices, 4 + 0
        // spares, 2 devices. Battery deadlines fall 182 days after energie_le, so -170 gives day
        // +12 and -200 gives day -18.
        article_sac(c, marc, "Barres de céréales", 300, true, jour(10));
        article_sac(c, marc, "Lampe à piles", 200, true, {}, jour(-170), foyer::PilesAppareil{"AA", "lithium", 3, 4});
        article_sac(c, marc, "Couverture de survie", 60, false);
        // Not in the bag yet, but its recharge deadline is still told in the energy section, here
        // 18 days overdue.
        article_sac(c, marc, "Batterie externe", 0, false, {}, jour(-200));
        // Its deadline would fall on day +82, too far ahead to be listed; the radio appears in the
        // battery totals without a deadline line.
        article_sac(c, marc, "Radio à piles", 150, true, {}, jour(-100), foyer::PilesAppareil{"AA", "lithium", 2, 0});
        article_sac(c, marc, "Eau 1,5 L", 1500, true);

        // Expires on the very day of the run, to reach the "aujourd'hui" wording rather than a
        // count of zero days. The next one has no end date.
        ordonnance(c, marc, "ordonnance", "Ordonnance Dr Martin", jour(0));
        ordonnance(c, lea, "ordonnance", "Ordonnance pédiatre", std::nullopt);
        ordonnance(c, marc, "identite", "Passeport", jour(2));

        // Both tuples deduce to the same type, four C strings, which the braced list needs in
        // order to be iterated. The times carry no seconds; the logbook lines show them with ":00"
        // and UTC added.
        for (const auto& [le, categorie, texte, auteur] :
             {std::tuple{"2026-01-05 08:00", "meteo", "Vigilance orange crues", ""},
              std::tuple{"2026-01-05 09:30", "decision", "On monte au  premier\n étage", " Marc "}}) {
            carnet::EntreeCarnet e;
            e.le = le;
            e.categorie = categorie;
            e.texte = texte;
            e.auteur = auteur;
            carnet::enregistrer_entree_carnet(c, e);
        }
    }

    // The English runs read the household as a British one.
    void en_anglais() { foyer::ecrire_reglage(c, "territoire", "uk"); }
};

// Reads the estimate back from the stock loader, since the tests don't know which shelf life the
// engine applies. The stock expectations therefore check how the date is worded and counted, not
// how long the estimate is.
std::string estimee_eau_minerale(base::Connexion& c) {
    for (const auto& a : objets::charger_articles_stock(c))
        if (a.nom == "Eau minérale") return a.peremption_estimee.value_or("<pas d'estimation>");
    return "<absent>";
}

TEST(FicheSections, PlacesSectionInBothLanguages) {
    Foyer f;
    const auto lieux = foyer::charger_habitations(f.c);
    const auto* principal = lieu_principal(lieux);
    // The main place is returned as a pointer into the vector, so lieux must outlive it and must
    // not grow while it is in use.
    ASSERT_EQ(principal, &lieux[0]);
    const auto fr = section_lieux(f.c, foyer::Territoire::france, false, lieux, principal);
    EXPECT_EQ(fr.titre, "Lieux du foyer :");
    // The main home is reduced to its address, while the other place gets a full description.
    // Elements follow under their heading at 1.6, 391.5 and 391.5 km, then the one without a
    // distance; meeting points and schools close the section.
    EXPECT_EQ(fr.lignes,
              (Lignes{
                  "- Adresse de « Maison » : 12 rue des Lilas, 75011 Paris.",
                  "- « Chalet » (lieu secondaire) : 74400 Chamonix ; appartement, étage 2 ; jardin ; panneaux solaires "
                  "sans batterie ; chauffage à combustion ; risques déclarés : Zone exposée aux avalanches, Zone "
                  "inondable ; scénarios préparés : Avalanche ; notes : Clé chez la voisine.",
                  "Points, zones et tracés de la carte, du plus proche au plus lointain :",
                  "- Zone « Quartier bas » (inondation), à 1,6 km de « Maison » : Rues inondées ; état : incertain ; "
                  "accès : bateau ; quantité : 50 cm ; contact : Mairie ; itinéraire calculé.",
                  "- Point « Gymnase » (abri), à 391,5 km de « Maison » : accès : à pied ; horaires : 8h - 20h ; chauffé, "
                  "accès PMR.",
                  "- Point « Fontaine » (point d'eau), à 391,5 km de « Maison » : état : résolu.",
                  "- Tracé « Route D12 » : signale un lieu de la carte hors service.",
                  "- Rendez-vous (Près du domicile) « Portail » : trajet jamais fait.",
                  "- Rendez-vous (Hors de la commune) « Stade » : Rue du Stade ; point de la carte « Gymnase » ; lieu « "
                  "Chalet » ; accueil : Tante Jeanne ; trajet déjà fait le 2026-01-10 ; notes : Entrée nord.",
                  "- Établissement « École ».",
                  "- Établissement « Collège Jean Moulin » (Léa) : 04 50 00 00 00.",
              }));

    f.en_anglais();
    // The places loaded before the change of setting are used again, as the territory is stored
    // apart from them.
    const auto en = section_lieux(f.c, foyer::Territoire::royaume_uni, true, lieux, principal);
    EXPECT_EQ(en.titre, "Household places:");
    // Labels and separators change, with no space before colons and semicolons, and so does the
    // decimal mark. Household names, notes and attributes keep the text that was typed, as
    // "chauffé" shows.
    EXPECT_EQ(en.lignes,
              (Lignes{
                  "- Address of « Maison »: 12 rue des Lilas, 75011 Paris.",
                  "- « Chalet » (second home): 74400 Chamonix; apartment, floor 2; garden; solar panels without battery; "
                  "fuel-burning heating; declared risks: avalanche, Flood risk area on the flood maps; scenarios "
                  "prepared: Avalanche; notes: Clé chez la voisine.",
                  "Map points, areas and tracks, nearest first:",
                  "- Area « Quartier bas » (flood), 1.6 km from « Maison »: Rues inondées; status: uncertain; access: "
                  "bateau; quantity: 50 cm; contact: Mairie; calculated route.",
                  "- Point « Gymnase » (shelter), 391.5 km from « Maison »: access: on foot; hours: 8h - 20h; chauffé, "
                  "accès PMR.",
                  "- Point « Fontaine » (water point), 391.5 km from « Maison »: status: resolved.",
                  "- Track « Route D12 »: marks a map place as out of service.",
                  "- Meeting point (near home) « Portail »: route never walked.",
                  "- Meeting point (outside the town) « Stade »: Rue du Stade; map point « Gymnase »; place « Chalet »; "
                  "hosted by: Tante Jeanne; route already walked on 2026-01-10; notes: Entrée nord.",
                  "- School or childcare « École ».",
                  "- School or childcare « Collège Jean Moulin » (Léa): 04 50 00 00 00.",
              }));
}

TEST(FicheSections, FamilyPlanPowerAndChecklistsInBothLanguages) {
    Foyer f;
    const auto lieux = foyer::charger_habitations(f.c);
    // The meeting point and school lines are the same ones the places section prints. Between them
    // and the contacts comes the role, and the communication plan ends the list.
    EXPECT_EQ(section_plan_familial(f.c, false).lignes,
              (Lignes{
                  "- Contact Tante Jeanne (tante), appel n° 1, hors de la zone exposée : téléphone : 06 12 34 56 78 ; "
                  "notes : Appeler le soir.",
                  "- Contact Voisine.",
                  "- Rôle « Couper l'eau » : Marc.",
                  "- Rendez-vous (Près du domicile) « Portail » : trajet jamais fait.",
                  "- Rendez-vous (Hors de la commune) « Stade » : Rue du Stade ; point de la carte « Gymnase » ; lieu « "
                  "Chalet » ; accueil : Tante Jeanne ; trajet déjà fait le 2026-01-10 ; notes : Entrée nord.",
                  "- Établissement « École ».",
                  "- Établissement « Collège Jean Moulin » (Léa) : 04 50 00 00 00.",
                  "- Fréquences locales : 145,500 MHz.",
              }));
    EXPECT_EQ(section_plan_familial(f.c, false).titre, "Plan familial de crise :");

    // The due dates come from the engine's one-year rule instead of a fixed offset: the sweep of
    // 300 days ago is due in 65 days, or 66 when a 29 February lies in between.
    const auto ramonage = *objets::date_un_an_apres(jour(-300));
    const auto entretien = *objets::date_un_an_apres(jour(-200));
    const auto energie = section_energie(f.c, aujourd_hui, false, lieux);
    EXPECT_EQ(energie.titre, "Énergie et chauffage :");
    // Sweeps come first for the places, then boilers, then battery totals, then battery deadlines
    // with the earliest first. The flat has no boiler, so it is absent from the second group.
    EXPECT_EQ(energie.lignes,
              (Lignes{
                  "- « Maison » : chauffage à combustion, dernier ramonage le " + jour(-300) + ", prochain ramonage le " +
                      ramonage + " (" + dans(jours_jusqua(ramonage)) + ").",
                  "- « Chalet » : chauffage à combustion.",
                  "- « Maison » : chaudière au gaz, dernier entretien le " + jour(-200) + ", prochain entretien le " +
                      entretien + " (" + dans(jours_jusqua(entretien)) + ").",
                  "- Piles AA lithium : 2 appareils, 5 dans les appareils, 4 de rechange.",
                  "- Batterie externe (sac de Marc) : batterie à recharger avant le " + jour(-18) +
                      " (dépassé de 18 jours).",
                  "- Lampe à piles (sac de Marc) : piles à changer avant le " + jour(12) + " (dans 12 jours).",
              }));

    const auto listes = section_check_lists(f.c, foyer::Territoire::france, false, lieux);
    EXPECT_EQ(listes.titre, "Check-lists de préparation :");
    // A scenario without tasks still has its line, with 0 out of 0 and no to-do part.
    EXPECT_EQ(listes.lignes, (Lignes{
                                 "- « Inondation », Maison : 1 tâches faites sur 3 ; à faire : Surélever les meubles ; "
                                 "Noter le numéro de la mairie.",
                                 "- « Avalanche », Chalet : 0 tâches faites sur 0.",
                             }));

    // Must follow the French assertions, since it changes the stored setting for the rest of the
    // test.
    f.en_anglais();
    const auto plan = section_plan_familial(f.c, true);
    EXPECT_EQ(plan.titre, "Family emergency plan:");
    EXPECT_EQ(plan.lignes,
              (Lignes{
                  "- Contact Tante Jeanne (tante), call no. 1, outside the exposed area: phone: 06 12 34 56 78; notes: "
                  "Appeler le soir.",
                  "- Contact Voisine.",
                  "- Role « Couper l'eau »: Marc.",
                  "- Meeting point (near home) « Portail »: route never walked.",
                  "- Meeting point (outside the town) « Stade »: Rue du Stade; map point « Gymnase »; place « Chalet »; "
                  "hosted by: Tante Jeanne; route already walked on 2026-01-10; notes: Entrée nord.",
                  "- School or childcare « École ».",
                  "- School or childcare « Collège Jean Moulin » (Léa): 04 50 00 00 00.",
                  "- Local frequencies: 145,500 MHz.",
              }));
    const auto power = section_energie(f.c, aujourd_hui, true, lieux);
    EXPECT_EQ(power.titre, "Power and heating:");
    // Due dates and counts are those of the French run; a past date turns from "dépassé de 18
    // jours" into "18 days ago".
    EXPECT_EQ(power.lignes,
              (Lignes{
                  "- « Maison »: fuel-burning heating, chimney last swept on " + jour(-300) + ", next sweep due " +
                      ramonage + " (" + in(jours_jusqua(ramonage)) + ").",
                  "- « Chalet »: fuel-burning heating.",
                  "- « Maison »: gas boiler, last serviced on " + jour(-200) + ", next service due " + entretien + " (" +
                      in(jours_jusqua(entretien)) + ").",
                  "- AA lithium batteries: 2 devices, 5 in devices, 4 spares.",
                  "- Batterie externe (Marc's bag): battery to recharge by " + jour(-18) + " (18 days ago).",
                  "- Lampe à piles (Marc's bag): batteries to replace by " + jour(12) + " (in 12 days).",
              }));
    const auto checklists = section_check_lists(f.c, foyer::Territoire::royaume_uni, true, lieux);
    EXPECT_EQ(checklists.titre, "Preparedness checklists:");
    // The title follows the territory as well as the language: "Flooding" here, where the American
    // run in a later test expects "Floods and flash floods". The tasks stay joined by " ; " in
    // English too.
    EXPECT_EQ(checklists.lignes, (Lignes{
                                     "- « Flooding », Maison: 1 of 3 tasks done; to do: Surélever les meubles ; Noter "
                                     "le numéro de la mairie.",
                                     "- « Avalanche », Chalet: 0 of 0 tasks done.",
                                 }));
}

TEST(FicheSections, PrescriptionsSuppliesAndBagsInBothLanguages) {
    Foyer f;
    // Papers and bags store a member id; the sections look up names in this list, so it has to be
    // loaded first.
    const auto membres = foyer::charger_membres(f.c);
    const auto estimee = estimee_eau_minerale(f.c);

    // The passport is left out because of its genre, although it belongs to the same person as the
    // first prescription.
    EXPECT_EQ(section_ordonnances(f.c, aujourd_hui, false, membres).lignes,
              (Lignes{"- Ordonnance Dr Martin (Marc), valable jusqu'au " + jour(0) + " (aujourd'hui).",
                      "- Ordonnance pédiatre (Léa)."}));
    const auto prescriptions = section_ordonnances(f.c, aujourd_hui, true, membres);
    EXPECT_EQ(prescriptions.titre, "Prescriptions on file:");
    EXPECT_EQ(prescriptions.lignes, (Lignes{"- Ordonnance Dr Martin (Marc), valid until " + jour(0) + " (today).",
                                            "- Ordonnance pédiatre (Léa)."}));

    // Flags stand for what the question touched on. The categories they select come out in a set
    // order, which the next assertion pins because the stock expectations depend on it.
    DrapeauxQuestion drapeaux;
    drapeaux.eau = drapeaux.nourriture = drapeaux.hygiene = drapeaux.semences = true;
    const auto categories = categories_choisies(drapeaux);
    ASSERT_EQ(categories, (Lignes{"eau", "nourriture", "hygiene", "semences"}));
    const auto stocks = section_stocks(f.c, aujourd_hui, false, categories, false);
    EXPECT_EQ(stocks.titre, "Stocks (catégorie — article : quantité, emplacement, péremption) :");
    // Empty categories are gathered in one opening line. Then come the stocked items, and last the
    // dated food from the bags, told here because water and food are among the categories.
    EXPECT_EQ(stocks.lignes,
              (Lignes{
                  "- Rien en stock en : Hygiène, Semences.",
                  "- Eau — Bidon : 0,04 L, périme le " + jour(45) + " (dans 45 jours).",
                  "- Eau — Eau minérale : 12 L, Cellier, périme au plus tard le " + estimee + " (" +
                      dans(jours_jusqua(estimee)) + ").",
                  "- Nourriture — Riz : 2 kg, périme le " + jour(200) + " (dans 200 jours).",
                  "- Dans le sac de Marc — Barres de céréales : périme le " + jour(10) + " (dans 10 jours).",
              }));
    const auto supplies = section_stocks(f.c, aujourd_hui, true, categories, false);
    EXPECT_EQ(supplies.titre, "Supplies (category — item: quantity, location, expiry):");
    EXPECT_EQ(supplies.lignes,
              (Lignes{
                  "- Nothing in stock for: Hygiene, Seeds.",
                  "- Water — Bidon: 0.04 L, expires " + jour(45) + " (in 45 days).",
                  "- Water — Eau minérale: 12 L, Cellier, expires at the latest " + estimee + " (" +
                      in(jours_jusqua(estimee)) + ").",
                  "- Food — Riz: 2 kg, expires " + jour(200) + " (in 200 days).",
                  "- In Marc's bag — Barres de céréales: expires " + jour(10) + " (in 10 days).",
              }));
    // Go-bag food is told only for a question about stock, water or food.
    EXPECT_EQ(section_stocks(f.c, aujourd_hui, false, {"hygiene"}, false).lignes, Lignes{"- Rien en stock en : Hygiène."});
    // The last argument asks for the bag food even when the chosen categories would not bring it
    // in.
    EXPECT_EQ(section_stocks(f.c, aujourd_hui, false, {"hygiene"}, true).lignes.back(),
              "- Dans le sac de Marc — Barres de céréales : périme le " + jour(10) + " (dans 10 jours).");

    // The weight covers the six items, packed or not: 300 + 200 + 60 + 0 + 150 + 1500 = 2210 g,
    // shown as 2,2 kg. Léa has no bag items and so no line.
    EXPECT_EQ(section_sacs(f.c, false, membres).lignes,
              Lignes{"- Sac de Marc : 6 articles dont 4 prêts, 2,2 kg ; 3 % de son poids ; 1,5 L d'eau ; jamais "
                     "vérifié ; 1 piles à changer ou batteries à recharger. Prêts : Barres de céréales, Lampe à piles, "
                     "Radio à piles, Eau 1,5 L. À compléter : Couverture de survie, Batterie externe."});
    const auto sacs = section_sacs(f.c, true, membres);
    EXPECT_EQ(sacs.titre, "Go-bags:");
    EXPECT_EQ(sacs.lignes,
              Lignes{"- Bag of Marc: 6 items, 4 ready, 2.2 kg; 3 % of their weight; 1.5 L of water; never checked; 1 "
                     "batteries to replace or recharge. Ready: Barres de céréales, Lampe à piles, Radio à piles, Eau 1,5 "
                     "L. Missing: Couverture de survie, Batterie externe."});
    EXPECT_EQ(section_sacs(f.c, false, membres).titre, "Sacs d'évacuation :");
}

TEST(FicheSections, PapersAndLogbookInBothLanguages) {
    Foyer f;
    const auto membres = foyer::charger_membres(f.c);
    // Unlike the prescriptions section, this one takes papers of both genres, so the passport
    // appears next to the two prescriptions.
    EXPECT_EQ(section_papiers(f.c, aujourd_hui, false, membres).lignes,
              (Lignes{"- Passeport (Marc), valable jusqu'au " + jour(2) + " (dans 2 jours).",
                      "- Ordonnance Dr Martin (Marc), valable jusqu'au " + jour(0) + " (aujourd'hui).",
                      "- Ordonnance pédiatre (Léa)."}));
    EXPECT_EQ(section_papiers(f.c, aujourd_hui, true, membres).lignes,
              (Lignes{"- Passeport (Marc), valid until " + jour(2) + " (in 2 days).",
                      "- Ordonnance Dr Martin (Marc), valid until " + jour(0) + " (today).", "- Ordonnance pédiatre (Léa)."}));
    ContexteFiche contexte;
    // Newest entry first. The author is trimmed and joined to the category, a blank one leaves the
    // category alone, and the line break inside the text is folded away. A context left at its
    // defaults gives French.
    EXPECT_EQ(section_carnet(f.c, contexte).lignes,
              (Lignes{"- 2026-01-05 09:30:00 UTC (decision, Marc) : On monte au premier étage",
                      "- 2026-01-05 08:00:00 UTC (meteo) : Vigilance orange crues"}));
    // The language flag changes nothing here but the space before the colon: categories and texts
    // are shown as stored.
    contexte.anglais = true;
    EXPECT_EQ(section_carnet(f.c, contexte).lignes,
              (Lignes{"- 2026-01-05 09:30:00 UTC (decision, Marc): On monte au premier étage",
                      "- 2026-01-05 08:00:00 UTC (meteo): Vigilance orange crues"}));
}

// Takes away one table at a time and expects the database's own message to reach the caller,
// rather than a section that silently comes back shorter.
TEST(FicheSections, DatabaseErrorsComeBackAsTheyAre) {
    struct Cas {
        const char* table;
        // Sections differ in their arguments, so each is wrapped in a call of one shape. The
        // result is dropped, as only the error counts.
        std::function<void(base::Connexion&, const std::vector<foyer::Habitation>&)> section;
    };
    // Sections that read several tables appear once for each table tried. Passing no main place is
    // allowed. In the last case the members are loaded after the drop, which works because their
    // own table is still there.
    const Cas cas[] = {
        {"reglages", [](auto& c, const auto& l) { section_lieux(c, foyer::Territoire::france, false, l, nullptr); }},
        {"elements_carte", [](auto& c, const auto& l) { section_lieux(c, foyer::Territoire::france, false, l, nullptr); }},
        {"plan_contacts", [](auto& c, const auto&) { section_plan_familial(c, false); }},
        {"sac_articles", [](auto& c, const auto& l) { section_energie(c, aujourd_hui, false, l); }},
        {"taches", [](auto& c, const auto& l) { section_check_lists(c, foyer::Territoire::france, false, l); }},
        {"habitation_scenarios", [](auto& c, const auto& l) { section_check_lists(c, foyer::Territoire::france, false, l); }},
        {"papiers", [](auto& c, const auto&) { section_ordonnances(c, aujourd_hui, false, {}); }},
        {"stock_articles", [](auto& c, const auto&) { section_stocks(c, aujourd_hui, false, {"eau"}, false); }},
        {"sac_articles", [](auto& c, const auto&) { section_sacs(c, false, foyer::charger_membres(c)); }},
    };
    for (const auto& k : cas) {
        // A new household for each case, since dropping a table ruins the one before.
        Foyer f;
        // Loaded while the tables are still complete, so that the error can come from the section
        // alone.
        const auto lieux = foyer::charger_habitations(f.c);
        // With foreign keys on, SQLite deletes a table's rows before dropping it, which could fail
        // or cascade through rows that refer to them.
        f.c.executer("PRAGMA foreign_keys = OFF");
        f.c.executer(std::string("DROP TABLE ") + k.table);
        EXPECT_EQ(test::message_de([&] { k.section(f.c, lieux); }), std::string("no such table: ") + k.table) << k.table;
    }
}

TEST(FicheLieux, SortNearestFirstStableAndUndistancedLast) {
    // Two equal distances and two missing ones make a loss of stability visible. The 0.0 checks
    // that being at home counts as a real distance and is not mistaken for a missing one.
    std::vector<ElementTrie> elements{{std::nullopt, "a"}, {2.5, "b"}, {0.5, "c"}, {2.5, "d"}, {std::nullopt, "e"}, {0.0, "f"}};
    trier_par_distance(elements);
    Lignes ordre;
    for (const auto& e : elements) ordre.push_back(e.ligne);
    EXPECT_EQ(ordre, (Lignes{"f", "c", "b", "d", "a", "e"}));
}

// Compares the engine's distances with those of PROJ's geod tool, an independent calculation,
// instead of numbers copied from the engine itself.
TEST(FicheLieux, DistancesEqualGeodOnASphereOf6371Km) {
    // A missing tool fails the test instead of skipping it, so the comparison can't drop out
    // unnoticed.
    ASSERT_EQ(test::lancer("command -v geod >/dev/null").code, 0) << "geod missing (proj-bin): run scripts/installer";
    struct Cas {
        double lat1, lon1, lat2, lon2;
    };
    // Besides ordinary pairs there are exact antipodes, where rounding can carry a formula past
    // the domain of its arcsine, a pair across the 180° meridian that is 0.2° apart and not
    // 359.8°, and two identical points.
    const Cas cas[] = {{48.8566, 2.3522, 45.764, 4.8357},   {48.8566, 2.3522, 48.865, 2.37},
                       {48.8566, 2.3522, -48.8566, -177.6478}, {-33.87, 151.21, 51.5, -0.12},
                       {10, 179.9, 10, -179.9},              {89.9, 0, -89.9, 180},
                       {0, 0, 0, 0},                          {64.1, -21.9, 40.7, -74}};
    std::ostringstream entree;
    // Seventeen significant digits let a double survive the trip through text, so geod works on
    // the same values.
    entree.precision(17);
    for (const auto& k : cas) entree << k.lat1 << ' ' << k.lon1 << ' ' << k.lat2 << ' ' << k.lon2 << '\n';
    // Equal axes turn the ellipsoid into a sphere, and -I asks for the inverse problem: from two
    // points, given latitude first, to two azimuths and a distance in metres.
    const auto sortie = test::lancer("printf '%s' " + test::guillemets(entree.str()) +
                                     " | geod +a=6371000 +b=6371000 -I -f '%.9f' -F '%.6f'");
    ASSERT_EQ(sortie.code, 0);
    std::istringstream lignes(sortie.texte);
    // geod answers line by line in input order, so walking the cases again pairs each with its
    // result. The azimuths are read just to reach the distance.
    for (const auto& k : cas) {
        double az1 = 0, az2 = 0, metres = -1;
        ASSERT_TRUE(lignes >> az1 >> az2 >> metres);
        // The geometry wants the longitude first, the reverse of the home position and of geod's
        // input. std::to_string keeps six decimals, enough for these coordinates, which have four
        // at most.
        const auto e = element_trie(
            foyer::ElementCarte{.genre = "point", .nom = "P", .geometrie = R"({"coordinates":[)" + std::to_string(k.lon2) + "," +
                                                                            std::to_string(k.lat2) + "]}"},
            false, PointDomicile{"Maison", k.lat1, k.lon1});
        ASSERT_TRUE(e.distance_km) << e.ligne;
        // The tolerance is in kilometres, so 1e-6 means one millimetre, even over half the globe.
        EXPECT_NEAR(*e.distance_km, metres / 1000, 1e-6) << k.lat1 << " " << k.lon1 << " " << k.lat2 << " " << k.lon2;
        // The printed figure has to be geod's distance passed through the same short number
        // format, with the French decimal comma.
        EXPECT_NE(e.ligne.find(", à " + nombre_court(false, metres / 1000) + " km de « Maison »"), std::string::npos)
            << e.ligne;
    }
}

TEST(FicheLieux, ElementsWithoutDistanceOrAttributes) {
    const PointDomicile maison{"Maison", 48.8566, 2.3522};
    struct Cas {
        std::string genre, categorie, geometrie;
        std::optional<std::string> infos;
        bool anglais;
        std::optional<PointDomicile> domicile;
        // The complete expected line. The loop also reads from it whether a distance should exist,
        // by looking for " km ".
        const char* ligne;
    };
    // Rows with "{}" as geometry isolate the labels and infos, as they have no position to
    // measure. An unknown genre is shown as a point, and the last row sits exactly at home, which
    // must still print a distance of 0 km.
    const Cas cas[] = {
        // No home position, no coordinates, or coordinates off the globe: no distance.
        {"point", "", R"({"coordinates":[2.4,48.9]})", std::nullopt, false, std::nullopt, "- Point « E »."},
        {"zone", "", R"({"type":"Polygon","coordinates":[]})", std::nullopt, true, maison, "- Area « E »."},
        {"point", "", R"({"coordinates":[1e308,1e308]})", std::nullopt, false, maison, "- Point « E »."},
        {"autre", "", "pas du JSON", std::nullopt, true, maison, "- Point « E »."},
        // A category outside the table shows as it is; infos that are not an
        // object, blank strings, "actif" and arrays without strings add nothing.
        {"trace", "perso", "{}", "[1,2]", false, maison, "- Tracé « E » (perso)."},
        {"trace", "repli", "{}", R"({"etat":"actif","acces":"  ","horaires":7,"attributs":[1,null]})", true, maison,
         "- Track « E » (fallback)."},
        {"point", "barrage", "{}", R"({"etat":"partiel","acces":"velo","attributs":[" a ",""]})", true, maison,
         "- Point « E » (roadblock): status: partial; access: by bike;  a , ."},
        {"point", "hostile", "{}", R"({"etat":"partiel","acces":"bloque"})", false, maison,
         "- Point « E » (présence hostile) : état : partiel ; accès : bloqué."},
        {"point", "soins", "{}", R"({"acces":"voiture","etat":"resolu"})", true, maison,
         "- Point « E » (medical care): status: resolved; access: by car."},
        {"point", "carburant", R"({"coordinates":[2.3522,48.8566]})", std::nullopt, false, maison,
         "- Point « E » (carburant), à 0 km de « Maison »."},
    };
    for (const auto& k : cas) {
        // Designated initialisers must follow the order in which the fields are declared, so
        // geometrie comes before categorie here.
        const auto e = element_trie(foyer::ElementCarte{.genre = k.genre, .nom = "E", .geometrie = k.geometrie,
                                                        .categorie = k.categorie, .infos = k.infos},
                                    k.anglais, k.domicile);
        EXPECT_EQ(e.ligne, k.ligne);
        // Checks the stored distance as well as the text, since the sort uses the former: the two
        // must be present or absent together.
        EXPECT_EQ(e.distance_km.has_value(), std::string(k.ligne).find(" km ") != std::string::npos) << k.ligne;
    }
}

TEST(FicheLieux, SectionEdges) {
    auto c = foyer::ouvrir_base_foyer();
    // No element: no map heading. A main place with only a town: no address line.
    lieu(c, {{"nom", "Maison"}, {"commune", "Lyon"}});
    auto lieux = foyer::charger_habitations(c);
    // The main place gives no line without a street address, because a town alone is not one.
    EXPECT_TRUE(section_lieux(c, foyer::Territoire::france, false, lieux, lieu_principal(lieux)).lignes.empty());

    // Without coordinates at home, elements keep their id order.
    element(c, "point", "Loin", "", R"({"coordinates":[4.8,45.7]})");
    element(c, "point", "Près", "", R"({"coordinates":[2.35,48.85]})");
    EXPECT_EQ(section_lieux(c, foyer::Territoire::france, false, lieux, lieu_principal(lieux)).lignes,
              (Lignes{"Points, zones et tracés de la carte, du plus proche au plus lointain :", "- Point « Loin ».",
                      "- Point « Près »."}));

    // A second place not yet saved has no scenarios to read; no main place at all leaves every place a line.
    foyer::Habitation brouillon;
    brouillon.nom = "Brouillon";
    brouillon.role = "autre";
    // Growing the vector may move its elements, so a main-place pointer taken earlier could not be
    // kept; the calls below pass nullptr.
    lieux.push_back(brouillon);
    // With no main place given, the home is described like the others, with its role in
    // parentheses, instead of being cut down to an address.
    EXPECT_EQ(section_lieux(c, foyer::Territoire::france, true, lieux, nullptr).lignes.front(),
              "- « Maison » (main home): Lyon; house.");
    EXPECT_EQ(section_lieux(c, foyer::Territoire::france, true, lieux, nullptr).lignes[1],
              "- « Brouillon » (fallback place): house.");
    EXPECT_EQ(lieu_principal({}), nullptr);
    std::vector<foyer::Habitation> sans_principal{brouillon, brouillon};
    // When no place has the main role the first one stands in, so a list that isn't empty yields a
    // place. A real main place wins wherever it stands, as the next two lines show.
    EXPECT_EQ(lieu_principal(sans_principal), &sans_principal[0]);
    sans_principal[1].role = "principal";
    EXPECT_EQ(lieu_principal(sans_principal), &sans_principal[1]);
}

TEST(FicheLieux, MeetingPointAndSchoolLines) {
    preparation::RendezVousDetaille r;
    r.rendez_vous.niveau = "ailleurs";
    r.rendez_vous.nom = "Pont";
    // A level outside the known ones, with no label, leaves the parentheses empty in both
    // languages instead of dropping the line.
    EXPECT_EQ(ligne_rendez_vous(r, false), "- Rendez-vous () « Pont » : trajet jamais fait.");
    EXPECT_EQ(ligne_rendez_vous(r, true), "- Meeting point () « Pont »: route never walked.");
    r.rendez_vous.niveau = "base-arriere";
    // French prints this label as it is, while English translates from the level key and ignores
    // it.
    r.libelle_niveau = "Base arrière, hors de la zone exposée";
    // Notes and an address made of nothing but whitespace count as absent and leave no stray
    // separators.
    r.rendez_vous.notes = " ";
    r.rendez_vous.adresse = "\t";
    EXPECT_EQ(ligne_rendez_vous(r, true), "- Meeting point (fallback base outside the exposed area) « Pont »: route never walked.");
    r.rendez_vous.niveau = "quartier";
    r.libelle_niveau = "Hors du quartier";
    EXPECT_EQ(ligne_rendez_vous(r, false), "- Rendez-vous (Hors du quartier) « Pont » : trajet jamais fait.");
    EXPECT_EQ(ligne_rendez_vous(r, true), "- Meeting point (outside the neighbourhood) « Pont »: route never walked.");

    preparation::EtablissementDetaille e;
    e.etablissement.nom = "Crèche";
    e.etablissement.adresse = "1 place\n du  Marché";
    e.etablissement.notes = "Code 1234";
    // Address and notes follow the colon with the missing phone skipped, and the line break in the
    // address is folded into one space.
    EXPECT_EQ(ligne_etablissement(e, false), "- Établissement « Crèche » : 1 place du Marché ; Code 1234.");
    EXPECT_EQ(ligne_etablissement(e, true), "- School or childcare « Crèche »: 1 place du Marché; Code 1234.");
}

TEST(FichePlanEnergie, EmptyPlansRolesWithoutAnyoneAndBoilers) {
    auto c = foyer::ouvrir_base_foyer();
    EXPECT_EQ(section_plan_familial(c, false).lignes, Lignes{"- Plan familial pas encore rempli."});
    EXPECT_EQ(section_plan_familial(c, true).lignes, Lignes{"- Family plan not filled in yet."});
    // Writing the plan replaces all three texts: after the second call below, the instructions
    // given here are gone and the radio times stand alone.
    preparation::ecrire_plan_communication(c, {"Un SMS par personne", "", ""});
    EXPECT_EQ(section_plan_familial(c, false).lignes, Lignes{"- Consignes de communication : Un SMS par personne."});
    preparation::ecrire_plan_communication(c, {"", "20 h", ""});
    EXPECT_EQ(section_plan_familial(c, true).lignes, Lignes{"- Radio listening times: 20 h."});
    // A role whose person is gone, as a synced copy may hold it.
    c.executer("PRAGMA foreign_keys = OFF");
    // Possible just because foreign keys are off: no member has the id 999. Turning them back on
    // does not make SQLite check rows already stored, so the orphan stays.
    c.executer("INSERT INTO plan_roles (tache, precision, membre_id) VALUES ('autre', 'Couper l''eau', 999)");
    c.executer("PRAGMA foreign_keys = ON");
    // The role keeps its line with an empty name. It is the first line because the radio times,
    // still stored, come after it.
    EXPECT_EQ(section_plan_familial(c, false).lignes.front(), "- Rôle « Couper l'eau » : .");

    // Boilers outside the four kinds and heating without sweep dates.
    foyer::Habitation chalet;
    chalet.nom = "Chalet";
    chalet.chauffage_combustion = true;
    chalet.foyer_chauffage = "ferme";
    // An electric boiler is outside the kinds that are told, so this place must give no line even
    // though it has a service date.
    foyer::Habitation atelier;
    atelier.nom = "Atelier";
    atelier.amenagement.chaudiere = "electrique";
    atelier.amenagement.entretien_chaudiere_le = "2025-01-01";
    foyer::Habitation grange;
    grange.nom = "Grange";
    grange.amenagement.chaudiere = "bois";
    // Not a date: the text is shown as it was entered, and the part about the next service is left
    // out. The sweep date below is treated alike.
    grange.amenagement.entretien_chaudiere_le = "hier";
    grange.chauffage_combustion = true;
    grange.foyer_chauffage = "ouvert";
    grange.ramonage_le = "pas une date";
    // A fixed day in place of today makes the day counts below constant.
    const std::int64_t jour_fixe = *foyer::lire_date_iso("2025-06-01");
    EXPECT_EQ(section_energie(c, jour_fixe, false, {chalet, atelier, grange}).lignes,
              (Lignes{"- « Chalet » : chauffage à combustion.",
                      "- « Grange » : chauffage à combustion, dernier ramonage le pas une date.",
                      "- « Grange » : chaudière au bois, dernier entretien le hier."}));
    grange.amenagement.chaudiere = "granules";
    grange.amenagement.entretien_chaudiere_le = "2024-02-29";
    // One year after 29 February 2024 falls on 28 February 2025, as 2025 has no 29th. From there
    // to 1 June is 1 + 31 + 30 + 31 = 93 days.
    EXPECT_EQ(section_energie(c, jour_fixe, true, {grange}).lignes.back(),
              "- « Grange »: pellet boiler, last serviced on 2024-02-29, next service due 2025-02-28 (93 days ago).");
    grange.amenagement.chaudiere = "fioul";
    EXPECT_EQ(section_energie(c, jour_fixe, false, {grange}).lignes.back(),
              "- « Grange » : chaudière au fioul, dernier entretien le 2024-02-29, prochain entretien le 2025-02-28 "
              "(dépassé de 93 jours).");
}

TEST(FichePlanEnergie, ChecklistsCountFirstFiveToDoAndTitles) {
    auto c = foyer::ouvrir_base_foyer();
    const auto maison = lieu(c, {{"nom", "Maison"}});
    foyer::retenir_scenario(c, maison, "inondation");
    // Empties the checklist so that the counts below start from zero.
    for (const auto& t : foyer::taches_habitation(c, maison)) foyer::supprimer_tache(c, t.id);
    std::vector<foyer::Habitation> lieux = foyer::charger_habitations(c);
    EXPECT_EQ(section_check_lists(c, foyer::Territoire::france, false, lieux).lignes,
              Lignes{"- « Inondation », Maison : 0 tâches faites sur 0."});

    // Seven open tasks and a ticked one make 8 in total. The line stops after the fifth open task,
    // while T6 and T7 still count.
    for (int i = 1; i <= 7; ++i) foyer::ajouter_tache(c, maison, "inondation", "T" + std::to_string(i));
    foyer::cocher_tache(c, foyer::ajouter_tache(c, maison, "inondation", "Faite"), true);
    // A scenario the household's tables do not title shows its key; a place
    // not yet saved has no checklist.
    c.executer("INSERT INTO habitation_scenarios (habitation_id, scenario) VALUES (1, 'scenario-maison')");
    lieux.push_back(foyer::Habitation{});
    // The scenarios and tasks are read from the database at each call, so the places loaded before
    // those inserts need no reloading; only their ids and names are used from the list.
    EXPECT_EQ(section_check_lists(c, foyer::Territoire::france, false, lieux).lignes,
              (Lignes{"- « Inondation », Maison : 1 tâches faites sur 8 ; à faire : T1 ; T2 ; T3 ; T4 ; T5.",
                      "- « scenario-maison », Maison : 0 tâches faites sur 0."}));
    EXPECT_EQ(section_check_lists(c, foyer::Territoire::etats_unis, true, lieux).lignes.front(),
              "- « Floods and flash floods », Maison: 1 of 8 tasks done; to do: T1 ; T2 ; T3 ; T4 ; T5.");
}

TEST(FicheStocksSacs, BagCountsWeightsAndChecks) {
    auto c = foyer::ouvrir_base_foyer();
    const auto zoe = membre(c, "Zoé", "adulte", 1990, 65);
    // A member without any bag item, who must not get an empty line in the assertions that follow.
    membre(c, "Sans sac", "adulte", 1990, 65);
    EXPECT_EQ(section_sacs(c, false, foyer::charger_membres(c)).lignes, Lignes{"- Aucun sac d'évacuation rempli."});
    EXPECT_EQ(section_sacs(c, true, foyer::charger_membres(c)).lignes, Lignes{"- No go-bag filled in yet."});

    // 12 planned items, 8 in the bag, 6500 g; a check done today is not due.
    for (int i = 1; i <= 12; ++i) article_sac(c, zoe, "Objet " + std::to_string(i), i == 12 ? 1000 : 500, i <= 8);
    foyer::marquer_sac_verifie(c, zoe);
    // The date of the check is part of the member, so the list has to be loaded again for the
    // section to see it.
    auto membres = foyer::charger_membres(c);
    // The weight includes the four missing items: 11 × 500 + 1000 = 6500 g, which is 10 % of 65
    // kg. The check made today leaves no remark.
    EXPECT_EQ(section_sacs(c, false, membres).lignes,
              Lignes{"- Sac de Zoé : 12 articles dont 8 prêts, 6,5 kg ; 10 % de son poids. Prêts : Objet 1, Objet 2, "
                     "Objet 3, Objet 4, Objet 5, Objet 6, Objet 7, Objet 8. À compléter : Objet 9, Objet 10, Objet 11, "
                     "Objet 12."});
    // A check long ago is due again, with its date.
    c.executer("UPDATE membres SET sac_verifie_le = '2020-01-02', poids_kg = NULL WHERE prenom = 'Zoé'");
    membres = foyer::charger_membres(c);
    // The cut is in bytes, and the é of the name takes two in UTF-8, so 70 bytes end inside the
    // date. With the body weight erased, no percentage is shown.
    EXPECT_EQ(section_sacs(c, true, membres).lignes.front().substr(0, 70),
              "- Bag of Zoé: 12 items, 8 ready, 6.5 kg; check due (last on 2020-01-0");
    EXPECT_NE(section_sacs(c, true, membres).lignes.front().find("6.5 kg; check due (last on 2020-01-02). Ready: Objet 1,"),
              std::string::npos);
    // Only the members the caller loaded, and saved, have a line.
    membres.front().id.reset();
    // Zoé's items are still in the database, but without an id she can't be matched to them, and
    // the other member has none; the section then falls back to its empty wording.
    EXPECT_EQ(section_sacs(c, false, membres).lignes, Lignes{"- Aucun sac d'évacuation rempli."});
}

TEST(FicheStocksSacs, PrescriptionsAndCategories) {
    auto c = foyer::ouvrir_base_foyer();
    const auto cadet = membre(c, "Cadet", "adulte", 1990, 65);
    ordonnance(c, cadet, "identite", "Passeport", jour(-3));
    // The member's one paper is a passport, so the section stays empty and no placeholder line is
    // added.
    EXPECT_TRUE(section_ordonnances(c, aujourd_hui, false, foyer::charger_membres(c)).lignes.empty());
    EXPECT_EQ(section_ordonnances(c, aujourd_hui, false, {}).titre, "Ordonnances enregistrées :");
    ordonnance(c, cadet, "ordonnance", "Kiné", jour(-3));
    // With no members passed in, the owner can't be named and the parentheses stay empty. A
    // prescription already expired is still listed, with the days since.
    EXPECT_EQ(section_ordonnances(c, aujourd_hui, false, {}).lignes,
              Lignes{"- Kiné (), valable jusqu'au " + jour(-3) + " (dépassé de 3 jours)."});

    DrapeauxQuestion stock;
    stock.stock = true;
    // A question about stock in general opens all eight categories, in the order that narrower
    // questions keep too.
    EXPECT_EQ(categories_choisies(stock),
              (Lignes{"eau", "nourriture", "medicaments", "hygiene", "energie", "outillage", "semences", "autre"}));
    DrapeauxQuestion sante;
    sante.sante = true;
    EXPECT_EQ(categories_choisies(sante), Lignes{"medicaments"});
    EXPECT_TRUE(categories_choisies({}).empty());
    // Nothing chosen, nothing to say but the title.
    EXPECT_TRUE(section_stocks(c, aujourd_hui, false, {}, false).lignes.empty());
}

TEST(FicheStocksSacs, SmallStockKeepsItsDigits) {
    auto c = foyer::ouvrir_base_foyer();
    struct Cas {
        double quantite;
        const char *unite, *francais, *anglais;
    };
    // Under 0.05 one decimal would give 0, so further digits are kept, up to four in these cases:
    // 0.00012 becomes 0.0001. From 0.05 up a single decimal is used, with halves rounded upwards,
    // so 2.25 gives 2.3. Whole numbers lose the decimal, and an empty unit leaves no trailing
    // space.
    const Cas cas[] = {{0.04, "L", "0,04 L", "0.04 L"},      {0.00012, "kg", "0,0001 kg", "0.0001 kg"},
                       {0.049, "", "0,049", "0.049"},          {0.05, "L", "0,1 L", "0.1 L"},
                       {2.25, "boîtes \t", "2,3 boîtes", "2.3 boîtes"}, {3, "", "3", "3"}};
    for (const auto& k : cas) {
        // Clears the previous case, so that the section holds exactly one line.
        c.executer("DELETE FROM stock_articles");
        article_stock(c, "outillage", "X", k.quantite, k.unite);
        EXPECT_EQ(section_stocks(c, aujourd_hui, false, {"outillage"}, false).lignes,
                  Lignes{std::string("- Outillage — X : ") + k.francais + "."});
        EXPECT_EQ(section_stocks(c, aujourd_hui, true, {"outillage"}, false).lignes,
                  Lignes{std::string("- Tools — X: ") + k.anglais + "."});
    }
}

}  // namespace
}  // namespace tarvik::assistant
