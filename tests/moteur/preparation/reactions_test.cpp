/*
 * Checks the reaction sheet, which turns a scenario, a decision to stay or leave and a free
 * description into ordered priorities, useful objects and a text of limited length. The fixture
 * fills a database with a household and asks for sheets at a fixed date, so expiry results do not
 * drift. Golden files hold whole texts, while other tests build small households to isolate one
 * rule. A derived fixture cuts French priorities into pieces and matches them against the
 * interface dictionary. The last tests call the cutting and formatting helpers directly, without a
 * database.
 */
#include "moteur/preparation/reactions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <span>
#include <sstream>

#include <nlohmann/json.hpp>

#include "moteur/commun/ressources.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/stockage.h"
#include "moteur/preparation/reflexes.h"
#include "tests/moteur/objets/aide_objets.h"
#include "tests/kit/chemins.h"

namespace tarvik::ressources {
std::span<const Ressource> dictionnaires_interface();
}

namespace tarvik::preparation {
namespace {

using objets::Objet;
using objets::test::horloge_objets;  // 2024-06-15

// Kinds the sheet must hide. The tests that walk the catalogue skip them, or they would wait for
// objects that never appear.
bool arme(std::string_view g) { return g == "munitions" || g == "arme-poing" || g == "arme-longue" || g == "coffre-armes"; }

// Golden texts live under tests/donnees/reactions; TARVIK_REGENERER=1
// rewrites them from the current output (read the diff before committing).
void comparer_au_fichier(const std::string& nom, const std::string& obtenu) {
    const std::string chemin = tarvik::test::donnees_test() + "/reactions/" + nom;
    // Any value of the variable triggers the rewrite, even an empty one or 0. The temporary stream
    // closes at the end of this statement, so the text is written out before it is read back, and
    // the comparison below then passes.
    if (std::getenv("TARVIK_REGENERER")) std::ofstream(chemin, std::ios::binary) << obtenu;
    // Binary for writing and reading, so line ends are compared byte for byte on platforms that
    // would translate them.
    std::ifstream f(chemin, std::ios::binary);
    // A missing file ends this helper only; the calling test goes on to its next sheet.
    ASSERT_TRUE(f) << chemin;
    std::ostringstream attendu;
    attendu << f.rdbuf();
    EXPECT_EQ(obtenu, attendu.str()) << nom;
}

class FicheReactionTest : public objets::test::FoyerAvecLieux {
protected:
    std::int64_t membre(const char* prenom, const char* categorie, std::optional<std::int64_t> annee = std::nullopt,
                        const char* traitements = "") {
        foyer::Membre m;
        m.prenom = prenom;
        m.categorie = categorie;
        m.annee_naissance = annee;
        m.traitements = traitements;
        return foyer::ecrire_membre(c_, m);
    }
    // Builds the SQL as text: litres is passed as a literal, such as 1.5 or NULL, while nom and
    // peremption are put between quotes here, so nom must hold no apostrophe. The item is stored
    // as present.
    void article(std::int64_t membre_id, const std::string& nom, double quantite,
                 const char* peremption = nullptr, const char* litres = "NULL") {
        c_.executer("INSERT INTO sac_articles (membre_id, nom, quantite, present, litres, peremption) VALUES (" +
                    std::to_string(membre_id) + ", '" + nom + "', " + std::to_string(quantite) + ", 1, " + litres +
                    ", " + (peremption ? "'" + std::string(peremption) + "'" : std::string("NULL")) + ")");
    }
    // Without a room, the object keeps the one nouveau() gives it, which shows as the kitchen in
    // the headlamp test. Something in a container is shown in the container's room, so contents
    // need only dans.
    std::int64_t objet(const std::string& genre, const std::string& nom = "", double quantite = 1,
                       std::optional<std::int64_t> dans = std::nullopt, const std::string& piece = "") {
        return nouveau(genre, [&](Objet& o) {
            o.nom = nom;
            o.quantite = quantite;
            o.contenant_id = dans;
            if (!piece.empty()) o.piece_uid = piece;
        });
    }
    FicheReaction fiche(std::string_view scenario, Depart depart, std::string_view situation = "") {
        return fiche_reaction(c_, maison_, scenario, depart, situation, horloge_objets);
    }
    // The pointer leads into f.objets, so the sheet must outlive it. Null when the kind is not on
    // the sheet.
    static const ObjetUtile* trouver(const FicheReaction& f, std::string_view genre) {
        for (const auto& o : f.objets)
            if (o.genre == genre) return &o;
        return nullptr;
    }
    static bool a_priorite(const FicheReaction& f, std::string_view cle) {
        return std::any_of(f.priorites.begin(), f.priorites.end(), [&](const auto& p) { return p.cle == cle; });
    }

    // A household of four with a crisis plan for floods, objects in rooms,
    // in a box and in go-bags, and an out-of-area contact.
    void foyer_complet() {
        const auto alice = membre("Alice", "adulte", 1980, "Insuline,   matin\net soir");
        membre("Léo", "enfant", 2016);
        membre(" Mamie ", "adulte", 1950);
        membre("Rex", "animal");
        foyer::ecrire_reglage(c_, "besoins", "mobilite-reduite");
        objet("eau", "", 12, std::nullopt, cave_);
        objet("lampe-frontale");
        objet("radio", "", 1, std::nullopt, cave_);
        const auto caisse = objet("caisse-rangement", "Caisse rouge", 1, std::nullopt, cave_);
        objet("trousse-secours", "", 1, caisse);
        objet("piles", "", 8);
        objet("libre", "  Sifflet orange ");
        objet("libre", "Souvenir de vacances");
        const auto coffre = objet("coffre-armes", "", 1, std::nullopt, cave_);
        objet("arme-longue", "", 1, coffre);
        article(alice, "Lampe frontale", 1);
        article(alice, "Eau", 2, "2024-06-14", "1.5");
        // The meeting places and the route get fixed ids and go in before the plan, which refers
        // to them: place 1 as destination, place 2 as fallback, route 1 as itinerary.
        c_.executer(R"sql(
INSERT INTO plan_contacts (id, nom, telephone, hors_zone, ordre_appel) VALUES
  (1, 'Bruno', '0600000000', 0, 1), (2, ' Tante Jo ', ' 06 12 34 56 78 ', 1, 2);
INSERT INTO plan_rendez_vous (id, niveau, nom) VALUES (1, 'commune', 'Gymnase Jean Moulin'), (2, 'base-arriere', 'Chez Jo');
INSERT INTO elements_carte (id, genre, nom, geometrie) VALUES
  (1, 'trace', 'Route du plateau', '{"type":"LineString","coordinates":[[4.80,45.70],[4.90,45.80]]}');
)sql");
        c_.executer("INSERT INTO plans_crise (habitation_id, scenario, abri, destination_id, destination_secours_id,"
                    " itineraire_id, deplacement) VALUES (" + std::to_string(maison_) +
                    ", 'inondation', '  Chambre   à l''étage ', 1, 2, 1, 'pied')");
    }
};

// Nine sheets, one file each, such as fr-rester.txt. The household is built once and only the
// territory setting changes, so differences between files come from the territory and the
// decision.
TEST_F(FicheReactionTest, GoldenSheetsPerTerritoryAndDecision) {
    foyer_complet();
    const std::pair<const char*, Depart> departs[] = {
        {"rester", Depart::rester}, {"partir-vite", Depart::partir_vite}, {"partir-trois-jours", Depart::partir_trois_jours}};
    for (const char* territoire : {"fr", "uk", "us"}) {
        foyer::ecrire_reglage(c_, "territoire", territoire);
        for (const auto& [nom, depart] : departs) {
            const auto f = fiche("inondation", depart, "L'eau   monte\ndans la rue");
            comparer_au_fichier(std::string(territoire) + "-" + nom + ".txt", f.source);
            EXPECT_FALSE(f.contre_conduite);
            // Eight records, whatever their quantity: water, headlamp, radio, crate, first-aid
            // kit, batteries and the two free objects. The items in the go-bag are not counted.
            EXPECT_EQ(f.objets_au_lieu, 8u);  // the gun safe and its rifle left out
            EXPECT_FALSE(a_priorite(f, "secours"));
        }
    }
}

TEST_F(FicheReactionTest, JsonMembersInOrder) {
    foyer_complet();
    const auto j = fiche_reaction_en_json(fiche("inondation", Depart::partir_vite));
    std::vector<std::string> cles;
    // items() walks the members in the order the document holds them, so the comparisons below
    // need a JSON type that keeps insertion order.
    for (const auto& [cle, valeur] : j.items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"scenario", "depart", "priorites", "objets_au_lieu", "objets", "manquants",
                                              "contre_conduite", "source"}));
    EXPECT_EQ(j["depart"], "partir-vite");
    EXPECT_EQ(j["scenario"], "Inondation");
    const auto& premier = j["objets"].at(0);
    std::vector<std::string> champs;
    for (const auto& [cle, valeur] : premier.items()) champs.push_back(cle);
    EXPECT_EQ(champs, (std::vector<std::string>{"genre", "nom", "quantite", "emplacements", "perime"}));
    EXPECT_EQ(j["priorites"].at(0).dump().substr(0, 7), R"({"cle":)");
}

TEST_F(FicheReactionTest, ContradictionsFollowTheGuideSections) {
    // The pandemic guide has no shelter and no places: every decision contradicts it.
    for (auto depart : {Depart::rester, Depart::partir_vite, Depart::partir_trois_jours}) {
        const auto f = fiche("pandemie", depart, "Il ne respire plus");
        EXPECT_TRUE(f.contre_conduite);
        // Someone in danger comes before the warning about the decision, so the call for help
        // stays first even when the household goes against the official advice.
        ASSERT_GE(f.priorites.size(), 2u);
        EXPECT_EQ(f.priorites[0].cle, "secours");
        EXPECT_EQ(f.priorites[1].cle, "conduite");
        const auto attention = depart == Depart::rester
                                   ? "Attention : la conduite officielle ne prévoit pas de rester sur place pour ce risque."
                                   : "Attention : la conduite officielle ne prévoit pas de partir pour ce risque.";
        EXPECT_NE(f.source.find(std::string("\n") + attention + "\n"), std::string::npos) << f.source;
    }
    // Storms: a shelter section but no places to go.
    EXPECT_FALSE(fiche("tempete", Depart::rester).contre_conduite);
    EXPECT_TRUE(fiche("tempete", Depart::partir_vite).contre_conduite);
}

// An English page shows a French household's sheet through the interface's
// templates, piece by piece: every title and every piece the core writes
// into a detail must have one, or the page shows it French.
class PrioritesEnAnglais : public FicheReactionTest {
protected:
    // A missing dictionary gives an empty object instead of an exception while the fixture is
    // built; the first assertion of the test then fails on the absent section.
    nlohmann::json fr_ = [] {
        const Ressource* r = trouver_ressource(ressources::dictionnaires_interface(), "fr.json");
        return r ? nlohmann::json::parse(r->texte()) : nlohmann::json::object();
    }();

    // Turns a template into a pattern and matches the whole text. Specials are escaped first,
    // braces included, so {n} is already \{n\} when the second pass replaces it; in the other
    // order the inserted wildcard would be escaped too. "{n} jours (max)" becomes "[\s\S]+? jours
    // \(max\)", which accepts "3 jours (max)" but not " jours (max)", since a placeholder needs at
    // least one character.
    static bool rempli_par(const std::string& modele, const std::string& texte) {
        static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
        static const std::regex place(R"(\\\{\w+\\\})");
        return std::regex_match(texte, std::regex(std::regex_replace(std::regex_replace(modele, special, R"(\$&)"), place,
                                                                     R"([\s\S]+?)")));
    }
    // section must exist in the dictionary: operator[] on a const json object does not add a
    // missing key. One matching template is enough, whatever its key.
    bool dans(const char* section, const std::string& texte) const {
        for (const auto& [cle, francais] : fr_[section].items())
            if (rempli_par(francais, texte)) return true;
        return false;
    }
    // Cut at `sep` outside « quotes » and parentheses, as the page does.
    static std::vector<std::string> decouper(const std::string& texte, const std::string& sep) {
        // With ", " as separator, "a (b, c), d" gives "a (b, c)" and "d": the comma at byte 4 is
        // met at depth 1 and passed over, the one at byte 8 is met at depth 0 and cuts. A text
        // without a separator comes back as one piece, even when empty.
        std::vector<std::string> morceaux;
        int profondeur = 0;
        std::size_t debut = 0;
        for (std::size_t i = 0; i < texte.size(); ++i) {
            // Guillemets take two bytes in UTF-8, hence the two-byte compare. A closing mark with
            // none open leaves the depth at 0; going below would prevent later cuts.
            if (texte.compare(i, 2, "«") == 0 || texte[i] == '(') ++profondeur;
            else if ((texte.compare(i, 2, "»") == 0 || texte[i] == ')') && profondeur > 0) --profondeur;
            else if (profondeur == 0 && texte.compare(i, sep.size(), sep) == 0) {
                morceaux.push_back(texte.substr(debut, i - debut));
                debut = i + sep.size();
                i = debut - 1;
            }
        }
        morceaux.push_back(texte.substr(debut));
        return morceaux;
    }
    bool morceau(const std::string& m) const {
        return dans("morceaux_reaction", m) || dans("guides_plans", m) || dans("consignes", m);
    }
    // A person: a first name, then parts the core wrote up to the
    // treatment, which is the household's own text.
    bool personne(const std::string& p) const {
        const auto ouvre = p.find(" (");
        if (ouvre == std::string::npos || p.back() != ')') return morceau(p);
        // Keeps what lies between " (" and the final ")", which are the 3 bytes taken off. For
        // "Léo (8 ans)", 12 bytes with " (" at 4, this is substr(6, 5), "8 ans".
        for (const auto& part : decouper(p.substr(ouvre + 2, p.size() - ouvre - 3), ", ")) {
            // The treatment ends the check at once: it is free text and may hold commas, as in the
            // insulin entry above, so the pieces after it need not match a template.
            if (part.starts_with("traitement : ")) return true;
            if (!morceau(part)) return false;
        }
        return true;
    }
    void verifier(const FicheReaction& f) {
        for (const auto& p : f.priorites) {
            EXPECT_TRUE(dans("priorites_reaction", p.titre)) << p.titre;
            std::vector<std::string> morceaux = decouper(p.detail, " ; ");
            if (p.cle == "surete" && !morceau(p.detail)) {
                // Leaving: the plan's parts, then the guide's advice on places.
                std::string debut = p.detail;
                // The advice can contain commas itself, so it is taken off whole before the cut at
                // ", ", together with the 2 bytes that join it to the plan's parts.
                for (const auto& [cle, guide] : fr_["guides_plans"].items())
                    if (debut.ends_with(", " + guide.get<std::string>())) debut.resize(debut.size() - guide.get<std::string>().size() - 2);
                morceaux = decouper(debut, ", ");
            }
            for (const auto& m : morceaux)
                EXPECT_TRUE(p.cle == "fragiles" ? personne(m) : morceau(m)) << p.cle << ": «" << m << "» in " << p.detail;
        }
    }
};

TEST_F(PrioritesEnAnglais, EveryPieceOfAFrenchSheetHasATemplate) {
    ASSERT_FALSE(fr_["morceaux_reaction"].empty());
    foyer_complet();
    foyer::ecrire_reglage(c_, "besoins", "mobilite-reduite,aines,sante-electrique,sans-voiture");
    for (auto depart : {Depart::rester, Depart::partir_vite, Depart::partir_trois_jours}) {
        verifier(fiche("inondation", depart, "L'eau monte"));
        verifier(fiche("socle", depart));
        // Against the official advice, someone in danger.
        verifier(fiche("pandemie", depart, "Il ne respire plus"));
    }
}

TEST_F(FicheReactionTest, UnknownScenarioAndPlaceAreRefused) {
    EXPECT_EQ(objets::test::FoyerAvecLieux::refus([&] { fiche("tornade", Depart::rester); }), "Scénario inconnu : tornade");
    EXPECT_EQ(refus([&] { fiche_reaction(c_, 999, "inondation", Depart::rester, "", horloge_objets); }),
              "Lieu d'habitation introuvable.");
}

TEST_F(FicheReactionTest, SituationIsShortenedAndEmergenciesCallForHelp) {
    // Three leading spaces, then 601 characters of two bytes each: the cut must come after the
    // 600th character of the trimmed text, counting neither the spaces nor the bytes.
    const std::string longue = std::string(3, ' ') + tarvik::test::repete("é", 601);
    auto f = fiche("inondation", Depart::rester, longue);
    EXPECT_NE(f.source.find("Ce qui se passe : " + tarvik::test::repete("é", 600) + "…\n"), std::string::npos);
    f = fiche("inondation", Depart::rester, " \n\t ");
    EXPECT_NE(f.source.find("\nCe qui se passe : non précisé.\n"), std::string::npos);
    EXPECT_FALSE(a_priorite(f, "secours"));

    f = fiche("inondation", Depart::rester, "Mon voisin   ne respire plus");
    ASSERT_FALSE(f.priorites.empty());
    EXPECT_EQ(f.priorites[0].cle, "secours");
    EXPECT_EQ(f.priorites[0].titre, "Appeler les secours");
    EXPECT_TRUE(f.priorites[0].detail.starts_with("ce qui se passe met une personne en danger : appelez "));
    EXPECT_TRUE(f.priorites[0].detail.ends_with(" avant tout autre geste."));
    EXPECT_NE(f.source.find("\nPriorités, dans l'ordre :\n1. Appeler les secours : "), std::string::npos);

    // Same household under another territory: the emergency is recognised in English and the
    // number to call becomes 999.
    foyer::ecrire_reglage(c_, "territoire", "uk");
    f = fiche("inondation", Depart::rester, "my husband is not breathing");
    ASSERT_FALSE(f.priorites.empty());
    EXPECT_EQ(f.priorites[0].detail, "what is happening puts someone in danger: call 999 before anything else.");
}

TEST_F(FicheReactionTest, WeaponsAndWhatTheyHoldAreNeverShown) {
    const auto coffre = objet("coffre-armes", "Coffre", 1, std::nullopt, cave_);
    // An ordinary box inside the gun safe, holding the pistol and the ammunition. Hiding has to
    // pass down through containers, so neither this box nor the torch beside it may show.
    const auto boite = objet("caisse-metallique", "Boîte", 1, coffre);
    objet("arme-poing", "", 1, boite);
    objet("munitions", "", 50, boite);
    objet("lampe-torche", "", 1, coffre);
    auto f = fiche("tempete", Depart::rester);
    EXPECT_EQ(f.objets_au_lieu, 0u);
    EXPECT_TRUE(f.objets.empty());
    EXPECT_NE(f.source.find("\nObjets utiles : aucun dans l'inventaire."), std::string::npos);
    // The torch counts as missing: it is held nowhere that shows.
    EXPECT_NE(std::find(f.manquants.begin(), f.manquants.end(), "Lampe torche"), f.manquants.end()) << f.source;
    objet("radio");
    EXPECT_EQ(fiche("tempete", Depart::rester).objets_au_lieu, 1u);
}

TEST_F(FicheReactionTest, HeadlampInFivePlacesShowsThreeAndElsewhere) {
    objet("lampe-frontale");
    const auto boite = objet("caisse-rangement", "", 1, std::nullopt, cave_);
    objet("lampe-frontale", "", 1, boite);
    objet("lampe-frontale", "", 1, std::nullopt, cave_);
    article(membre("Alice", "adulte"), "Lampe frontale", 1);
    article(membre("Bruno", "adulte"), "Lampe frontale", 1);
    const auto f = fiche("tempete", Depart::rester);
    const auto* lampe = trouver(f, "lampe-frontale");
    ASSERT_TRUE(lampe);
    EXPECT_EQ(lampe->quantite, 5);
    // Equal quantities: the first three met, the two bags folded into "ailleurs".
    EXPECT_EQ(lampe->emplacements,
              (std::vector<std::string>{"Cuisine (rez-de-chaussée) (×1)",
                                        "dans « Caisse de rangement », Cave (sous-sol) (×1)", "Cave (sous-sol) (×1)",
                                        "ailleurs"}));
    // Larger quantities come first.
    objet("lampe-frontale", "", 3, std::nullopt, cave_);
    // The three new lamps join the loose one already in the cellar, 1 + 3 = 4, while the boxed one
    // stays a separate place. The sheet is a temporary that lives until the end of this statement,
    // so the pointer must not be kept.
    EXPECT_TRUE(trouver(fiche("tempete", Depart::rester), "lampe-frontale")->emplacements[0].ends_with(" (×4)"));
}

TEST_F(FicheReactionTest, AtMostThirtyUsefulObjects) {
    std::vector<std::string> genres;
    // Takes 31 kinds that are useful when staying, one more than the cap, so exactly one must be
    // dropped.
    for (const auto& c : objets::classes_genres()) {
        const auto* f = objets::fiche_du_genre(c.genre);
        if (f && f->utilite.maison > 0 && !objets::est_contenant(c.genre) && !arme(c.genre))
            genres.emplace_back(c.genre);
        if (genres.size() == 31) break;
    }
    ASSERT_EQ(genres.size(), 31u);
    for (const auto& g : genres) objet(g);
    const auto f = fiche("pandemie", Depart::rester);
    ASSERT_EQ(f.objets.size(), 30u);
    // Expected order: score (4 when listed for the scenario, plus twice the
    // staying level), then catalogue rank; the last one is dropped.
    const auto listes = objets_scenario("pandemie");
    const auto score = [&](const std::string& g) {
        const bool liste = std::find(listes.begin(), listes.end(), g) != listes.end();
        // The bool counts as 0 or 1. A listed kind at staying level 1 scores 4 + 2 = 6; an
        // unlisted one at the same level scores 2 and comes after it.
        return 4 * liste + 2 * objets::fiche_du_genre(g)->utilite.maison;
    };
    std::stable_sort(genres.begin(), genres.end(), [&](const std::string& a, const std::string& b) {
        return score(a) != score(b) ? score(a) > score(b) : objets::rang_catalogue(a) < objets::rang_catalogue(b);
    });
    // With equal scores throughout, catalogue rank alone would explain the order and the score
    // would go untested.
    ASSERT_NE(score(genres.front()), score(genres.back()));
    std::vector<std::string> obtenus;
    for (const auto& o : f.objets) obtenus.push_back(o.genre);
    EXPECT_EQ(obtenus, std::vector<std::string>(genres.begin(), genres.begin() + 30));
    EXPECT_EQ(trouver(f, genres.back()), nullptr) << genres.back();
}

TEST_F(FicheReactionTest, ReadyBagsFollowTheMemberNotTheFirstName) {
    const auto premier = membre("Alex", "adulte");
    // Both members show as Alex once trimmed, but only the first has something in a bag. Matching
    // by name would make both ready or neither.
    membre(" Alex ", "adulte");
    article(premier, "Lampe frontale", 1);
    for (auto depart : {Depart::partir_vite, Depart::partir_trois_jours}) {
        const auto f = fiche("inondation", depart);
        const auto tenir = std::find_if(f.priorites.begin(), f.priorites.end(), [](const auto& p) { return p.cle == "tenir"; });
        ASSERT_NE(tenir, f.priorites.end()) << f.source;
        EXPECT_EQ(tenir->titre, "Emporter");
        EXPECT_EQ(tenir->detail, "sacs prêts : Alex ; sans sac : Alex");
    }
}

TEST_F(FicheReactionTest, MissingItemsAndExpiredGoBagItems) {
    const auto alice = membre("Alice", "adulte");
    // The row gives a name and no kind, so the sheet has to match "Sifflet" to the kind sifflet by
    // its text. An item is still good on its date and past from the next day.
    article(alice, "Sifflet", 1, "2024-06-15");  // today: not past
    article(alice, "Radio", 1, "2024-06-14");    // yesterday: past
    const auto f = fiche("avalanche", Depart::partir_vite);
    // pelle, sifflet, radio, lampe-frontale, couvertures: the two in the bag are not missing.
    EXPECT_EQ(f.manquants, (std::vector<std::string>{"Pelle", "Lampe frontale", "Couvertures"})) << f.source;
    ASSERT_TRUE(trouver(f, "sifflet"));
    EXPECT_FALSE(trouver(f, "sifflet")->perime);
    EXPECT_TRUE(trouver(f, "radio")->perime);
    EXPECT_EQ(trouver(f, "radio")->emplacements, (std::vector<std::string>{"sac de Alice"}));
    EXPECT_NE(f.source.find(" ; date dépassée"), std::string::npos);
}

// The United Kingdom counts food in days to keep, not in kcal: food held at
// home is never "no food stored", and the line gives the guides' days.
TEST_F(FicheReactionTest, UnitedKingdomFoodIsCountedInDaysNotInKcal) {
    foyer::ecrire_reglage(c_, "territoire", "uk");
    membre("Alice", "adulte", 1980);
    objets::ArticleStock riz;
    riz.categorie = "nourriture";
    riz.nom = "Rice";
    riz.quantite = 2;
    riz.unite = "kg";
    const auto id = objets::enregistrer_article_stock(c_, riz);
    const auto detail_tenir = [&] {
        const auto f = fiche("inondation", Depart::rester);
        const auto p = std::find_if(f.priorites.begin(), f.priorites.end(), [](const auto& x) { return x.cle == "tenir"; });
        return p == f.priorites.end() ? std::string("(none)\n" + f.source) : p->detail;
    };
    const std::string jours_uk =
        " Food: Keep non-perishable food for 3 days that does not need refrigeration or cooking. The UK guides count "
        "food in days, not in kcal. No UK source in Tarvik gives a daily food energy figure, so food needs are not "
        "calculated in kcal for the UK.";
    EXPECT_EQ(detail_tenir(), "supplies at this place: no water stored, food stored." + jours_uk);
    objet("eau", "", 12, std::nullopt, cave_);  // 18 litres, 3 a day
    // 12 units make 18 litres; for one member at 3 a day that is 6 days. The food part does not
    // move.
    EXPECT_EQ(detail_tenir(), "supplies at this place: water for 6 days, food stored." + jours_uk);
    objets::supprimer_article_stock(c_, id);
    EXPECT_EQ(detail_tenir(), "supplies at this place: water for 6 days, no food stored." + jours_uk);
}

TEST_F(FicheReactionTest, HouseholdWithoutMembers) {
    const auto f = fiche("inondation", Depart::rester);
    EXPECT_FALSE(a_priorite(f, "fragiles"));
    EXPECT_FALSE(a_priorite(f, "tenir"));
    EXPECT_EQ(f.source.find("\nFoyer : "), std::string::npos);
    // The 72-hour water line depends on the number of people, so with nobody recorded it is left
    // out rather than printed as zero.
    const auto trois = fiche("inondation", Depart::partir_trois_jours);
    EXPECT_EQ(trois.source.find("Eau pour 72 heures"), std::string::npos);
    // Special needs still speak for the most vulnerable.
    foyer::ecrire_reglage(c_, "besoins", "aines,sante-electrique");
    const auto g = fiche("inondation", Depart::rester);
    ASSERT_TRUE(a_priorite(g, "fragiles"));
    EXPECT_NE(g.source.find("Les plus fragiles d'abord : une personne âgée ; une personne qui dépend d'un appareil "
                            "médical électrique"),
              std::string::npos);
}

TEST_F(FicheReactionTest, ObjectsAreCutToFitWithThePrioritiesKept) {
    const std::string long_nom = tarvik::test::repete("x", 300);
    for (const auto& c : objets::classes_genres()) {
        const auto* f = objets::fiche_du_genre(c.genre);
        if (!f || f->utilite.maison == 0 || objets::est_contenant(c.genre) || arme(c.genre)) continue;
        // A box name of 301 characters makes a long location, so thirty entries cannot fit in the
        // 4500 characters allowed.
        const auto boite = objet("caisse-rangement", long_nom + c.genre.data()[0], 1, std::nullopt, cave_);
        objet(std::string(c.genre), "", 1, boite);
    }
    const auto f = fiche("inondation", Depart::rester, "Il ne respire plus");
    ASSERT_EQ(f.objets.size(), 30u);
    const auto debut_bloc = f.source.find("\nPriorités, dans l'ordre :");
    ASSERT_NE(debut_bloc, std::string::npos);
    const std::string bloc = f.source.substr(debut_bloc);
    EXPECT_NE(bloc.find("\n1. Appeler les secours"), std::string::npos);
    EXPECT_LE(nombre_caracteres(f.source), 4500u);
    // Some objects were left out of the text, but the next would not have fit.
    const std::string avant_bloc = f.source.substr(0, debut_bloc);
    std::size_t entrees = 0;
    for (std::size_t p = avant_bloc.find("\n- "); p != std::string::npos; p = avant_bloc.find("\n- ", p + 1)) ++entrees;
    EXPECT_GT(entrees, 0u);
    EXPECT_LT(entrees, 30u);
    // The text lists objects in the order of f.objets, so with n entries printed, index n is the
    // first one left out.
    const auto& suivant = f.objets[entrees];
    const auto entree = "\n- " + suivant.nom + " (1) : " + suivant.emplacements.at(0);
    // The room left is smaller than that entry, which shows the list is not cut earlier than
    // needed.
    EXPECT_GT(nombre_caracteres(f.source) + nombre_caracteres(entree), 4500u);
}

TEST_F(FicheReactionTest, HouseholdInstructionsNameTheirReasons) {
    membre("Léo", "enfant", 2016);
    membre("Rex", "animal");
    const auto f = fiche("chaleur", Depart::rester);
    ASSERT_TRUE(a_priorite(f, "foyer")) << f.source;
    EXPECT_NE(f.source.find("Consignes propres à ce foyer (enfants, animaux) : Faire boire les enfants souvent et les "
                            "garder au frais ; Laisser aux animaux"),
              std::string::npos)
        << f.source;
    // One person in the United States: "1 person", never "1 people".
    foyer::ecrire_reglage(c_, "territoire", "us");
    // The animal is a member but is not counted as a person: 1 gallon × 3 days × 1 child = 3
    // gallons.
    EXPECT_NE(fiche("chaleur", Depart::partir_trois_jours)
                  .source.find("\nWater for 72 hours: 1 gallon per person per day, so 3 gallons for 1 person.\n"),
              std::string::npos);
}

TEST(CouperConsignes, SevenHundredCharactersOverBothLists) {
    const std::string cent(100, 'a');
    // 100 + 100 from the household, then 100 + 400 from the risk, make 700. The household's list
    // is walked first, so it has first claim on the room.
    auto g = couper_consignes({cent, cent}, {cent, std::string(400, 'b'), cent}, 700);
    EXPECT_EQ(g.du_foyer.size(), 2u);
    EXPECT_EQ(g.du_risque.size(), 2u);  // 700 exactly fits; the next one ends the walk
    // The walk ends at the first text that does not fit, although the two after it would: shorter
    // ones do not jump ahead.
    g = couper_consignes({std::string(701, 'a'), cent}, {cent}, 700);
    EXPECT_TRUE(g.du_foyer.empty());
    EXPECT_TRUE(g.du_risque.empty());
    // Counted in characters, not bytes.
    g = couper_consignes({tarvik::test::repete("é", 700)}, {}, 700);
    EXPECT_EQ(g.du_foyer.size(), 1u);
}

TEST(TexteReaction, NumbersCutsAndRooms) {
    // Halves go up on the value in tenths: 1.25 is 12.5 tenths, so 13, written 1.3. 0.35 is stored
    // slightly below its value, and rounding it directly would give 0.3. A zero decimal is
    // dropped, as for 12.96.
    const std::tuple<double, const char*, const char*> nombres[] = {
        {1.5, "1,5", "1.5"}, {2.0, "2", "2"}, {1.25, "1,3", "1.3"}, {0.04, "0", "0"}, {12.96, "13", "13"}, {0.35, "0,4", "0.4"}};
    for (const auto& [x, fr, en] : nombres) {
        EXPECT_EQ(nombre_une_decimale(x, false), fr) << x;
        EXPECT_EQ(nombre_une_decimale(x, true), en) << x;
    }
    EXPECT_EQ(tronquer_texte("  a \n\t b  ", 10), "a b");
    // The ellipsis comes on top of the limit: 3 characters kept, 4 returned.
    EXPECT_EQ(tronquer_texte("abcdef", 3), "abc…");
    EXPECT_EQ(tronquer_texte("ééé", 3), "ééé");
    EXPECT_EQ(tronquer_texte("éééé", 3), "ééé…");
    const std::vector<std::pair<std::string, std::string>> salles{{"p1", "Cuisine (rez-de-chaussée)"}};
    EXPECT_EQ(libelle_piece(false, salles, "p1"), "Cuisine (rez-de-chaussée)");
    EXPECT_EQ(libelle_piece(false, salles, "toit"), "sur le toit");
    EXPECT_EQ(libelle_piece(true, salles, "toit"), "on the roof");
    EXPECT_EQ(libelle_piece(false, salles, ""), "pièce non précisée");
    // An id missing from the rooms is described as unspecified, like an empty one, rather than
    // refused.
    EXPECT_EQ(libelle_piece(true, salles, "p9"), "no specific room");
}

}  // namespace
}  // namespace tarvik::preparation
