// The texts the core gives in French only (emergency numbers, the French
// task catalogue and its instructions, the scenarios, the exposures, the
// review findings, the reasons of the law absences, the first-aid guide,
// the toxic plants sheet and the kitchen garden's catalogue) are shown in
// English through the interface's dictionaries: each must be there, word
// for word in French and with an English twin, or an English page shows it
// French.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <set>
#include <span>
#include <string>

#include "moteur/calculs/inventaire_csv.h"
#include "moteur/commun/ressources.h"
#include "moteur/juridiction/lois.h"
#include "moteur/notifications/faits_foyer.h"
#include "moteur/potager/plantes_toxiques.h"
#include "moteur/potager/potager.h"
#include "moteur/preparation/fiches_guide.h"
#include "moteur/preparation/formulation.h"
#include "moteur/preparation/guides_plans_crise.h"
#include "moteur/preparation/numeros_urgence.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/preparation/profils.h"
#include "moteur/preparation/revue.h"
#include "moteur/preparation/verifications_points.h"
#include "moteur/preparation/vocabulaire_plan_familial.h"
#include "tests/kit/dictionnaires.h"
#include "tests/kit/kit.h"

namespace tarvik::preparation {
namespace {

const auto dictionnaire = tarvik::test::dictionnaire_interface;

// Loads both dictionaries afresh for each test. The helpers check from the core towards the
// dictionaries, and the size comparisons in the tests catch the reverse, an entry left behind
// after its text has gone from the core.
class TextesFrancaisDuCoeur : public ::testing::Test {
protected:
    // The French entry must be the core's text; the English one must exist.
    void attendre(const std::string& section, const std::string& cle, std::string_view texte) {
        // A missing key reads as "(none)", so the failure message tells an absent entry from one
        // whose wording differs.
        const auto francais = fr_[section].value(cle, std::string("(none)"));
        EXPECT_EQ(francais, texte) << section << "." << cle;
        EXPECT_TRUE(en_[section].contains(cle)) << section << "." << cle << " has no English";
    }
    // The same for a section whose every entry the loop must have seen.
    void attendre_tout(const std::string& section, const std::set<std::string>& vues) {
        // Comparing sizes is enough: attendre has already reported a seen key that is missing, so
        // a larger section must hold a key that was not seen. It must run after the last key has
        // been added to vues.
        EXPECT_EQ(fr_[section].size(), vues.size()) << section << ": an entry the core no longer has";
    }
    // Not const on purpose of use: operator[] on a missing English section then yields null, whose
    // contains() answers false, and the test reports the key as having no English.
    nlohmann::json fr_ = dictionnaire("fr.json");
    nlohmann::json en_ = dictionnaire("en.json");
};

TEST_F(TextesFrancaisDuCoeur, EmergencyNumbersOfEveryTerritory) {
    // The labels of the three territories are all compared with the French dictionary, under keys
    // prefixed by the territory, as in "us." followed by the number's key.
    const std::pair<foyer::Territoire, std::string> territoires[] = {
        {foyer::Territoire::france, "fr"}, {foyer::Territoire::etats_unis, "us"}, {foyer::Territoire::royaume_uni, "uk"}};
    for (const auto& [territoire, id] : territoires)
        for (const auto& n : numeros_urgence(territoire)) {
            const std::string cle = id + "." + std::string(n.cle);
            attendre("numeros", cle, n.libelle);
            if (n.note) attendre("numeros", cle + ".detail", *n.note);
        }
}

TEST_F(TextesFrancaisDuCoeur, FrenchPreparationTasksAndInstructions) {
    std::size_t taches = 0, consignes = 0;
    // The phase chooses the section: what is done beforehand goes to taches, and the other phases
    // go to consignes.
    for (const auto& t : catalogue_du_territoire(foyer::Territoire::france))
        if (t.phase == Phase::avant) {
            attendre("taches", t.scenario + "." + t.cle, t.texte);
            ++taches;
        } else {
            attendre("consignes", t.scenario + "." + t.cle, t.texte);
            ++consignes;
        }
    // Without these floors an empty catalogue facing an empty section would pass. The size checks
    // also need scenario and key to be unique together, since a repeated pair would be counted
    // twice here and once in the dictionary.
    EXPECT_GT(taches, 0u);
    EXPECT_EQ(fr_["taches"].size(), taches) << "an entry the catalogue no longer has";
    EXPECT_GT(consignes, 0u);
    EXPECT_EQ(fr_["consignes"].size(), consignes) << "an entry the catalogue no longer has";
}

TEST_F(TextesFrancaisDuCoeur, FrenchWaterAssumption) {
    attendre("hypotheses", "eau", notifications::hypothese_eau_territoire(foyer::Territoire::france));
}

TEST_F(TextesFrancaisDuCoeur, FrenchScenarios) {
    for (const auto& s : scenarios_du_territoire(foyer::Territoire::france)) {
        attendre("scenarios", std::string(s.id), s.titre);
        attendre("scenarios", std::string(s.id) + ".resume", s.resume);
    }
    // Two entries per scenario, the title and the summary, so five scenarios would need exactly
    // ten.
    EXPECT_EQ(fr_["scenarios"].size(), 2 * scenarios_du_territoire(foyer::Territoire::france).size());
}

TEST_F(TextesFrancaisDuCoeur, FrenchFamilyPlanTasksAndReminders) {
    for (const auto& t : taches_plan_familial(foyer::Territoire::france)) {
        attendre("taches_plan", std::string(t.id), t.libelle);
        if (!t.detail.empty()) attendre("taches_plan", std::string(t.id) + ".detail", t.detail);
    }
    const auto rappels = rappels_plan_familial(foyer::Territoire::france);
    // Reminders have no key of their own and are numbered by place from r1. Inserting one in the
    // middle shifts the keys after it, and the dictionaries must follow.
    for (std::size_t i = 0; i < rappels.size(); ++i) attendre("rappels_plan", "r" + std::to_string(i + 1), rappels[i].texte);
    EXPECT_EQ(fr_["rappels_plan"].size(), rappels.size()) << "a reminder the core no longer has";
}

TEST_F(TextesFrancaisDuCoeur, FrenchCrisisPlanGuidesAndQuestions) {
    const auto& tables = tables_plans_crise(foyer::Territoire::france);
    std::size_t sections = 0;
    for (const auto& g : tables.guides) {
        // Pointers to the optional parts let one loop handle the four, with the name that ends the
        // dictionary key. The conduct text is not optional and is checked apart.
        const std::pair<const char*, const std::optional<TexteSource>*> parties[] = {
            {"abri", &g.abri}, {"lieux", &g.lieux}, {"parcours", &g.parcours}, {"sans_voiture", &g.sans_voiture}};
        attendre("guides_plans", g.scenario + ".conduite", g.conduite.texte);
        ++sections;
        for (const auto& [nom, partie] : parties)
            if (*partie) {
                attendre("guides_plans", g.scenario + "." + nom, (*partie)->texte);
                ++sections;
            }
    }
    // Counts the parts present, not the guides: one guide with its conduct, a shelter and a route
    // adds three.
    EXPECT_EQ(fr_["guides_plans"].size(), sections) << "an entry the guides no longer have";
    for (const auto& q : tables.questions) attendre("questions_plan", q.scenario + "." + q.cle, q.texte);
    EXPECT_EQ(fr_["questions_plan"].size(), tables.questions.size()) << "a question the core no longer has";
}

// The placeholders of a template, in order.
std::vector<std::string> parametres(const std::string& modele) {
    static const std::regex accolades(R"(\{(\w+)\})");
    std::vector<std::string> noms;
    for (std::sregex_iterator i(modele.begin(), modele.end(), accolades), fin; i != fin; ++i) noms.push_back((*i)[1]);
    // Sorted by name, because English may place them in another order: "{nom} à {lieu}" and
    // "{lieu}: {nom}" both give lieu, nom. A placeholder used twice stays twice, so its twin must
    // repeat it as well.
    std::sort(noms.begin(), noms.end());
    return noms;
}

// A template as the pages read it: its text word for word, each
// placeholder standing for any figure or name.
bool rempli_par(const std::string& modele, const std::string& texte) {
    // The characters with a meaning in a regular expression. Braces are among them, so a
    // placeholder is escaped as well, and place looks for that escaped form.
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    static const std::regex place(R"(\\\{\w+\\\})");
    // Escaping has to come first, or the wildcard put in for a placeholder would itself be
    // escaped. "{n} m (max.)" becomes "\{n\} m \(max\.\)", then "[\s\S]+? m \(max\.\)".
    const auto echappe = std::regex_replace(modele, special, R"(\$&)");
    // The whole text must match, and a placeholder needs at least one character, so an empty name
    // does not fit. The class [\s\S] also accepts line breaks, which a plain dot would not.
    return std::regex_match(texte, std::regex(std::regex_replace(echappe, place, R"([\s\S]+?)")));
}

// The French review of places that between them raise the findings a
// French household meets, each finding and each exposure reason matched
// against the templates of the dictionaries.
TEST_F(TextesFrancaisDuCoeur, FindingsAndExposuresOfAFrenchReview) {
    base::Connexion c = foyer::ouvrir_base_foyer();
    foyer::ecrire_reglage(c, "territoire", "fr");
    // Two homes that differ on purpose of coverage: the first is a flat with a long list of
    // exposures and a smoke detector on level 0 but none on level 1, the second a house with an
    // open hearth and no detector. Neither row gives a position. Changing a row can silence a
    // finding listed at the end of the test.
    c.executer(
        "INSERT INTO membres (id, prenom, categorie, traitements, allergies) VALUES "
        "(1, 'Anne', 'adulte', 'insuline', 'arachide'), (2, 'Lou', 'bebe', '', ''), (3, 'Rex', 'animal', '', '');"
        "INSERT INTO sac_articles (membre_id, nom, present) VALUES (1, 'Eau', 0);"
        "INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement, peremption) VALUES "
        "('eau', 'Eau', 1.5, 'L', 'cave', '2025-02-01'), ('eau', 'Eau', 1, 'L', 'cave', '2025-03-10');"
        "INSERT INTO habitations (id, nom, role, expositions, chauffage_combustion, groupe_electrogene, puits, "
        "logement, etage, pieces) VALUES "
        "(1, 'Maison', 'principal', 'inondation,submersion,feu-foret,seisme,mouvement-terrain,avalanche,ouragan,"
        "volcan,barrage,industriel,nucleaire', 1, 1, 1, 'appartement', 3, "
        "'[{\"niveau\":0,\"usage\":\"sejour\",\"uid\":\"s\",\"equipements\":[\"detecteur-fumee\",\"ordinateur-fixe\"]},"
        "{\"niveau\":1,\"usage\":\"chambre\",\"uid\":\"c\",\"equipements\":[]}]'),"
        "(2, 'Chalet', 'secondaire', '', 1, 0, 0, 'maison', 0, "
        "'[{\"niveau\":0,\"usage\":\"sejour\",\"uid\":\"s\",\"equipements\":[]}]');"
        "UPDATE habitations SET foyer_chauffage = 'ouvert' WHERE id = 2;"
        "INSERT INTO objets (habitation_id, piece_uid, genre, nom, peremption) VALUES "
        "(1, 's', 'lampe-torche', 'Vieille', '2025-02-01'), (1, 's', 'lampe-torche', 'Neuve', '2025-03-10');");
    // 20,148 days of 86,400,000 ms. Counted from the Unix epoch, this falls between the two expiry
    // dates of the fixture: one is 28 days past, the other nine days ahead. A fixed clock keeps
    // the expiry findings the same whatever day the test runs.
    test::HorlogeFixe horloge{20'148LL * 86'400'000};
    std::set<std::string> cles;
    for (std::int64_t lieu : {1, 2}) {
        // The first empty optional stands for no site data, which is not the same as a list
        // without sites.
        const auto b = verifier_preparation(c, lieu, std::optional<std::vector<SiteRisque>>{}, std::nullopt, std::nullopt, nullptr, horloge);
        for (const auto& r : b.recommandations) {
            // Recorded before the template search, so a finding without a template is reported for
            // that and not also as one that was not raised.
            cles.insert(r.cle);
            std::string entree;
            // The search goes by text, not by the finding's key, so one finding may have several
            // templates under other names. The first that fits is kept.
            for (const auto& [cle, francais] : fr_["constats"].items())
                if (rempli_par(francais, r.texte)) {
                    entree = cle;
                    break;
                }
            if (entree.empty()) {
                ADD_FAILURE() << r.cle << " has no template: " << r.texte;
                continue;
            }
            // Must stop the test here: on a missing entry the next line would get null from
            // operator[], and turning null into a string throws.
            ASSERT_TRUE(en_["constats"].contains(entree)) << entree << " has no English";
            EXPECT_EQ(parametres(en_["constats"][entree]), parametres(fr_["constats"][entree])) << entree;
        }
        for (const auto& s : b.scenarios)
            for (const auto& raison : s.raisons) {
                bool trouve = false;
                // Exposure reasons are compared whole, without placeholders, and the entry found
                // must also have its English.
                for (const auto& [cle, francais] : fr_["expositions"].items())
                    if (francais == raison) trouve = en_["expositions"].contains(cle);
                EXPECT_TRUE(trouve) << s.scenario->id << ": " << raison;
            }
    }
    // The fixture must still raise the findings it was written for.
    for (const char* cle : {"refuge", "entretien-chauffage", "ramonage-date", "ascenseur", "debroussaillement",
                            "corne-de-brume", "puits", "groupe-electrogene", "bebe", "traitements", "allergies",
                            "animaux", "sacs-incomplets", "eau", "perimes", "objets-perimes", "ordinateur-sans-onduleur",
                            "detecteur-fumee-niveaux", "detecteur-fumee", "position"})
        EXPECT_TRUE(cles.contains(cle)) << cle;
}

TEST_F(TextesFrancaisDuCoeur, ReasonsOfTheUnitedKingdomLawAbsences) {
    for (const auto& [code, juridiction] : juridiction::lois_uk())
        for (const auto& a : juridiction.absents) {
            bool trouve = false;
            // An absence is looked up by its French reason, and the key found that way leads to
            // the English. Rewording a reason in the core alone therefore breaks the link.
            for (const auto& [cle, francais] : fr_["motifs_loi"].items())
                if (francais == a.motif) {
                    trouve = en_["motifs_loi"].contains(cle);
                    break;
                }
            EXPECT_TRUE(trouve) << code << " " << a.theme << ": " << a.motif;
        }
}

// The stock file names each category as the French page does.
TEST_F(TextesFrancaisDuCoeur, StockCategoriesOfTheInventoryFile) {
    // The loop is driven by the dictionary, so an empty section would pass without checking
    // anything.
    ASSERT_FALSE(fr_["categories_stock"].empty());
    for (const auto& [cle, libelle] : fr_["categories_stock"].items())
        EXPECT_EQ(calculs::libelle_categorie_stock(cle), libelle.get<std::string>()) << cle;
}

// The first-aid guide, keyed by its sheet, step and place in the step, as
// the page looks each text up.
TEST_F(TextesFrancaisDuCoeur, FrenchFirstAidGuide) {
    const auto guide = premiers_secours_json(foyer::Territoire::france);
    std::set<std::string> vues;
    // Checks a text and records its key in one step, so the closing count covers exactly what was
    // looked up.
    const auto voir = [&](const std::string& cle, const nlohmann::ordered_json& texte) {
        attendre("secours_guide", cle, texte.get<std::string>());
        vues.insert(cle);
    };
    for (const auto& f : guide["fiches"]) {
        const std::string id = f["id"];
        voir(id + ".titre", f["titre"]);
        voir(id + ".signes", f["signes"]);
        for (std::size_t i = 0; i < f["etapes"].size(); ++i) {
            const auto& e = f["etapes"][i];
            // Steps and their parts are numbered from 1. The second step's first detail is
            // id.e2.p1 and its first branch id.e2.si1, so moving a step changes the keys of those
            // after it.
            const std::string etape = id + ".e" + std::to_string(i + 1);
            voir(etape, e["texte"]);
            for (std::size_t j = 0; j < e["precisions"].size(); ++j) voir(etape + ".p" + std::to_string(j + 1), e["precisions"][j]);
            for (std::size_t j = 0; j < e["suites"].size(); ++j) voir(etape + ".si" + std::to_string(j + 1), e["suites"][j]["si"]);
        }
        // The guide is const, so operator[] cannot create a missing key: a sheet must carry outil
        // even when it has no label to show.
        if (f["outil"].contains("libelle")) voir(id + ".outil", f["outil"]["libelle"]);
    }
    for (std::size_t i = 0; i < guide["conseils"].size(); ++i) voir("conseil." + std::to_string(i + 1), guide["conseils"][i]["texte"]);
    // The count alone would accept a guide and a dictionary that had shrunk together. This floor
    // does not.
    EXPECT_GT(vues.size(), 100u);
    attendre_tout("secours_guide", vues);
}

TEST_F(TextesFrancaisDuCoeur, FrenchToxicPlantsSheet) {
    const auto fiche = potager::fiche_plantes_toxiques(foyer::Territoire::france);
    std::set<std::string> vues;
    const auto voir = [&](const std::string& cle, const nlohmann::ordered_json& texte) {
        attendre("plantes_toxiques", cle, texte.get<std::string>());
        vues.insert(cle);
    };
    voir("titre", fiche["titre"]);
    voir("avertissement", fiche["avertissement"]);
    // Pairs the list's name in the sheet with its key prefix, since they can differ: the first of
    // consignes is looked up as consigne.1.
    for (const auto& [liste, cle] : {std::pair{"urgence", "urgence"}, std::pair{"consignes", "consigne"}})
        for (std::size_t i = 0; i < fiche[liste].size(); ++i) voir(std::string(cle) + "." + std::to_string(i + 1), fiche[liste][i]["texte"]);
    for (std::size_t i = 0; i < fiche["confusions"].size(); ++i)
        for (const char* champ : {"recherchee", "toxiques", "danger", "differences"})
            voir("confusion." + std::to_string(i + 1) + "." + champ, fiche["confusions"][i][champ]);
    // Gives keys such as liste.2.risque for the risk of the second list.
    for (std::size_t i = 0; i < fiche["listes"].size(); ++i)
        for (const char* champ : {"titre", "risque", "consigne"})
            voir("liste." + std::to_string(i + 1) + "." + champ, fiche["listes"][i][champ]);
    attendre_tout("plantes_toxiques", vues);
}

// The French catalogue's zones, months, messages and assumptions, and the
// week ranges of every month's calendar against their templates.
TEST_F(TextesFrancaisDuCoeur, FrenchKitchenGardenCatalogueAndCalendar) {
    const auto& base = potager::lire_base_potager();
    const auto catalogue = potager::catalogue_potager(base);
    std::set<std::string> vues;
    const auto voir = [&](const std::string& cle, const nlohmann::ordered_json& texte) {
        attendre("potager_coeur", cle, texte.get<std::string>());
        vues.insert(cle);
    };
    // Runs on the catalogue and again on each month's calendar. Assumptions that come back are
    // checked again but counted once, because vues is a set.
    const auto hypotheses = [&](const nlohmann::ordered_json& liste) {
        for (const auto& h : liste) {
            const std::string cle = "hypothese." + h["cle"].get<std::string>();
            voir(cle, h["libelle"]);
            if (h["remarque"].is_string()) voir(cle + ".remarque", h["remarque"]);
            // The dictionary decides whether a unit is compared. Where it has an entry, voir must
            // see it, or the closing count would be one short.
            if (fr_["potager_coeur"].contains(cle + ".unite")) voir(cle + ".unite", h["unite"]);
        }
    };
    for (const auto& z : catalogue["zones"]) {
        voir("zone." + z["id"].get<std::string>(), z["libelle"]);
        voir("zone." + z["id"].get<std::string>() + ".reperes", z["reperes"]);
    }
    for (std::size_t i = 0; i < catalogue["mois"].size(); ++i) voir("mois." + std::to_string(i + 1), catalogue["mois"][i]);
    hypotheses(catalogue["hypotheses"]);
    voir("message.sans_rendements", catalogue["message_surface"]);
    voir("message.non_couverte", catalogue["non_couverte"]);
    // An empty base is passed to obtain the message for a catalogue that has not been imported.
    voir("message.non_importee", potager::calendrier_potager(potager::BasePotager{}, "nord-ouest", 1, std::nullopt)["message"]);
    std::set<std::string> periodes;
    // The twelve months are read for one zone, and the set keeps one copy of a period that several
    // months share.
    for (std::uint64_t mois = 1; mois <= 12; ++mois) {
        const auto calendrier = potager::calendrier_potager(base, "nord-ouest", mois, std::nullopt);
        hypotheses(calendrier["hypotheses"]);
        for (const char* operation : {"semer", "planter", "recolter"})
            for (const auto& e : calendrier[operation])
                for (const auto& p : e["periodes"]) periodes.insert(p.get<std::string>());
    }
    EXPECT_GT(periodes.size(), 50u);
    for (const auto& texte : periodes) {
        // Checks the shape and captures the month names. "semaines 48 à 3 de l'année suivante
        // (novembre à janvier)" gives novembre and janvier, while "semaine 10 (mars)" gives mars
        // and leaves the second group unmatched.
        static const std::regex forme(R"(^semaines? \d+(?: à \d+)?(?: de l'année suivante)? \((\S+)(?: à (\S+))?\)$)");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(texte, m, forme)) << texte;
        bool modele = false;
        // The entry named mois does not count as a template here, so a period has to fit one of
        // the others.
        for (const auto& [cle, francais] : fr_["potager_periodes"].items())
            modele = modele || (cle != "mois" && rempli_par(francais, texte));
        EXPECT_TRUE(modele) << texte;
        for (std::size_t i : {1u, 2u}) {
            // A period within one month has no second name to look up.
            if (!m[i].matched) continue;
            bool nomme = false;
            // Month names are taken from the mois. entries of potager_coeur, the same ones
            // compared with the catalogue above.
            for (const auto& [cle, francais] : fr_["potager_coeur"].items())
                nomme = nomme || (cle.starts_with("mois.") && francais == m[i].str());
            EXPECT_TRUE(nomme) << m[i].str();
        }
    }
    // Placed after the calendars, because their assumptions also add keys to vues.
    attendre_tout("potager_coeur", vues);
    // Every vegetable of the base by its name.
    std::set<std::string> legumes;
    for (const auto& l : base.legumes) {
        // A set, so that two vegetables with the same name need one entry in the dictionary.
        legumes.insert(l.nom);
        bool trouve = false;
        for (const auto& [cle, francais] : fr_["potager_legumes"].items())
            trouve = trouve || (francais == l.nom && en_["potager_legumes"].contains(cle));
        EXPECT_TRUE(trouve) << l.nom;
    }
    EXPECT_EQ(fr_["potager_legumes"].size(), legumes.size()) << "a vegetable the base no longer has";
    // A missing twin reads as an empty text without placeholders, which fails against a French
    // template that has some.
    for (const auto& [cle, francais] : fr_["potager_periodes"].items())
        EXPECT_EQ(parametres(en_["potager_periodes"].value(cle, "")), parametres(francais)) << cle;
}

// The figures of a text in order, decimal commas read as points: "1,5"
// and "1.5" are one figure, "7n - 6" gives 7 and 6.
std::vector<std::string> chiffres(const std::string& texte) {
    // A separator counts when a digit follows it, so "10." at the end of a sentence gives 10. A
    // comma between digits is read as a decimal one: "1,500" gives 1.500, whereas "1 500" gives 1
    // and 500. Twins must group thousands the same way as the French.
    static const std::regex nombre(R"(\d+(?:[.,]\d+)?)");
    std::vector<std::string> liste;
    for (std::sregex_iterator i(texte.begin(), texte.end(), nombre), fin; i != fin; ++i) {
        auto n = i->str();
        std::replace(n.begin(), n.end(), ',', '.');
        liste.push_back(n);
    }
    return liste;
}

// Sentences end at a full stop, a question or an exclamation mark, then a
// space or the end.
std::size_t phrases(const std::string& texte) {
    // The ellipsis is an alternative of its own because it takes several bytes in UTF-8, and a
    // bracket would match them one by one. The lookahead keeps "1.5" from ending a sentence and
    // counts "?!" once. An abbreviation followed by a space, as in "e.g. this", does count, so it
    // can upset the comparison between twins.
    static const std::regex fin(R"((?:[.!?]|…)(?=\s|$))");
    return static_cast<std::size_t>(std::distance(std::sregex_iterator(texte.begin(), texte.end(), fin), std::sregex_iterator()));
}

// These are safety and medical texts: every twin, in British and American
// English, says each figure of the French in the same order and has as many
// sentences, and no French text lacks its twin.
TEST_F(TextesFrancaisDuCoeur, TwinsOfTheGuidesKeepEveryFigureAndSentence) {
    // The regional dictionaries may hold just part of a section, so their entries are checked
    // where they exist, next to the common English one.
    const nlohmann::json variantes[] = {dictionnaire("en-GB.json"), dictionnaire("en-US.json")};
    std::size_t textes = 0;
    for (const char* section : {"secours_guide", "plantes_toxiques", "potager_coeur", "potager_legumes"}) {
        ASSERT_FALSE(fr_[section].empty()) << section;
        for (const auto& [cle, valeur] : fr_[section].items()) {
            const auto francais = valeur.get<std::string>();
            ++textes;
            // Goes on to the next key after a failure, so one run lists the missing twins
            // together.
            if (!en_[section].contains(cle)) {
                ADD_FAILURE() << section << "." << cle << " has no English twin";
                continue;
            }
            std::vector<std::string> anglais{en_[section][cle].get<std::string>()};
            for (const auto& v : variantes)
                if (v.contains(section) && v[section].contains(cle)) anglais.push_back(v[section][cle]);
            for (const auto& texte : anglais) {
                EXPECT_EQ(chiffres(texte), chiffres(francais)) << section << "." << cle << ": " << texte;
                EXPECT_EQ(phrases(texte), phrases(francais)) << section << "." << cle << ": " << texte;
            }
        }
        // The loop has shown that the French keys exist in English, so equal sizes mean that both
        // sides have the same keys.
        EXPECT_EQ(en_[section].size(), fr_[section].size()) << section << ": an English entry without its French";
    }
    EXPECT_GT(textes, 200u);
}

// Why a crisis plan's point or route is threatened, as the core writes it
// for a French household and a finding or an alert quotes it (first letter
// lower-cased): each has a template with the same placeholders in English,
// and the names the core gives inside have their twins.
TEST_F(TextesFrancaisDuCoeur, ThreatsOfACrisisPlanPointOrRoute) {
    const auto fr = Territoire::france;
    ContexteRisques contexte;
    // One site with a radius, one with a name and one with neither, so that the wordings with and
    // without a name can both come up. Points and routes below are set around these three places.
    contexte.sites = std::vector<SiteRisque>{{.nom = "", .genre = "nucleaire", .lon = 0, .lat = 0.05, .rayon_km = 50},
                                             {.nom = "Usine", .genre = "seveso", .lon = 0.03, .lat = 0},
                                             {.nom = "", .genre = "seveso", .lon = 0, .lat = -0.03}};
    // East of longitude 0.5 the four kinds of zone apply at once. Elsewhere the search answers
    // with an empty list, meaning that it ran and found nothing, which differs from no answer.
    contexte.inondation = RechercheInondation([](double lon, double) -> std::optional<std::vector<ZoneInondable>> {
        if (lon > 0.5) return std::vector<ZoneInondable>{{"debordement", "Loire", "", ""}, {"ruissellement", "", "", ""},
                                                         {"submersion", "", "", ""}, {"autre", "", "", ""}};
        return std::vector<ZoneInondable>{};
    });
    // The ground falls gently from 100 at longitude 0 to 94 at 0.6, returns to 100 up to 0.7 and
    // drops to 80 beyond. So 0.65 is level with the home, 0.8 is 20 lower, and a route from 0 to
    // 0.1 goes down by 1.
    contexte.relief = RechercheRelief([](double lon, double) -> std::optional<double> { return lon > 0.7 ? 80.0 : lon > 0.6 ? 100.0 : 100.0 - 10 * lon; });
    const auto trace = [](const nlohmann::json& coordonnees) {
        return foyer::ElementCarte{.genre = "trace", .geometrie = nlohmann::json{{"type", "LineString"}, {"coordinates", coordonnees}}.dump()};
    };
    const Position maison{0.0, 0.0};
    std::vector<Constat> menaces;
    // The checks also return findings in other states. The ones marked as a threat are kept for
    // the template search.
    const auto garder = [&](const std::vector<Constat>& constats) {
        for (const auto& c : constats)
            if (c.etat == EtatConstat::menace) menaces.push_back(c);
    };
    garder(verifier_point_plan("nucleaire", maison, {0, 0.04}, contexte, fr).constats);
    // This point is 0.01 degrees from the named site, and the next one is as close to the unnamed
    // site on the other side.
    garder(verifier_point_plan("industriel", Position{0.2, 0}, {0.04, 0}, contexte, fr).constats);
    garder(verifier_point_plan("industriel", Position{0, -0.2}, {0, -0.04}, contexte, fr).constats);
    // In the flood zones at the home's own height, whereas the submersion point after it is also
    // lower than the home.
    garder(verifier_point_plan("inondation", maison, {0.65, 0}, contexte, fr).constats);
    garder(verifier_point_plan("submersion", maison, {0.8, 0}, contexte, fr).constats);
    garder(verifier_point_plan("barrage", maison, {0.65, 0}, contexte, fr).constats);
    // Ends at 0.6, past the edge of the flood zones at 0.5 and before the ground rises again, so
    // it enters them at a height of 94.
    garder(verifier_itineraire_plan("inondation", trace({{0.0, 0.0}, {0.6, 0.0}}), maison, contexte, fr).constats);
    garder(verifier_itineraire_plan("barrage", trace({{0.0, 0.0}, {0.1, 0.0}}), maison, contexte, fr).constats);
    // Starts at the home, runs right up to the named site at 0.03, then turns back.
    garder(verifier_itineraire_plan("industriel", trace({{0.1, 0.0}, {0.03, 0.0}, {0.1, 0.01}}), Position{0.1, 0}, contexte, fr).constats);
    garder(verifier_itineraire_plan("nucleaire", trace({{0.0, 0.0}, {0.0, 0.005}}), maison, contexte, fr).constats);
    std::set<std::string> modeles;
    for (const auto& c : menaces) {
        // Findings and alerts quote the reason inside a sentence, so the templates are written for
        // the lower-cased form.
        const auto raison = minuscule_initiale(c.texte);
        std::string entree;
        for (const auto& [cle, francais] : fr_["raisons_point"].items())
            if (rempli_par(francais, raison)) entree = cle;
        if (entree.empty()) {
            ADD_FAILURE() << "no template: " << raison;
            continue;
        }
        modeles.insert(entree);
        EXPECT_EQ(parametres(en_["raisons_point"].value(entree, "")), parametres(fr_["raisons_point"][entree])) << entree;
    }
    // Works in both directions: each reason found its template above, and here each template must
    // have been raised at least once. A new entry in raisons_point therefore needs a point or a
    // route that triggers it.
    EXPECT_EQ(modeles.size(), fr_["raisons_point"].size()) << "a template the checks no longer raise";
    // The site and flood zone names the core puts inside.
    for (const auto& s : *contexte.sites) {
        const auto nom = nom_du_site(s, fr);
        bool trouve = false;
        // Matched as a template rather than as plain text, because a site's name may be set inside
        // a longer wording.
        for (const auto& [cle, francais] : fr_["sites_point"].items())
            trouve = trouve || (rempli_par(francais, nom) && en_["sites_point"].contains(cle));
        EXPECT_TRUE(trouve) << nom;
    }
    // The same four kinds as the flood search above returns. A kind added there should be added
    // here too, or its label goes unchecked.
    for (const char* genre : {"debordement", "ruissellement", "submersion", "autre"}) {
        const auto libelle = libelle_zone_inondable(fr, genre);
        bool trouve = false;
        for (const auto& [cle, francais] : fr_["zones_inondables"].items())
            trouve = trouve || (francais == libelle && en_["zones_inondables"].contains(cle));
        EXPECT_TRUE(trouve) << libelle;
    }
}

}  // namespace
}  // namespace tarvik::preparation
