// Refusals that quote a caller's value: every text a household command
// reads, sent as a whole megabyte or with a line feed, must come back as
// one short line, never the value itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/coffre/coffre.h"
#include "app/commandes/langue.h"
#include "app/demarrage/assemblage.h"
#include "app/entretien/entretien.h"
#include "app/plateforme/trousseau_memoire.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// The answer to one posted command. When erreur is true, texte holds the refusal message.
// Otherwise it holds the result as serialized text, so a number arrives as its digits.
struct Retour {
    bool erreur;
    std::string texte;
};

// The places of every text in `valeur` (nested records and lists included).
void textes(const json& valeur, const json::json_pointer& ici, std::vector<json::json_pointer>& sortie) {
    // Walks the value depth first and collects pointers rather than references, so that verifier
    // can apply each place to a fresh copy. Numbers, booleans and nulls match no branch and are
    // skipped, and keys are not collected. For {"id": 7, "lignes": [["Objet"]]} the single place
    // is /lignes/0/0. An empty text counts as a text.
    if (valeur.is_string()) {
        sortie.push_back(ici);
    } else if (valeur.is_object()) {
        for (const auto& [cle, v] : valeur.items()) textes(v, ici / cle, sortie);
    } else if (valeur.is_array()) {
        for (std::size_t i = 0; i < valeur.size(); ++i) textes(valeur[i], ici / i, sortie);
    }
}

// Builds a small household through the real commands, then lets each test hand verifier a list of
// sample calls. The samples refer to the ids and uids created in SetUp, so a sample whose target
// was not created there would be refused for that reason and its variants would prove nothing.
class ValeursCitees : public ::testing::Test {
protected:
    void SetUp() override {
        // The same cle is given to the kernel here and sent with each call in appeler. The data
        // lives under the temporary folder, so each test starts from an empty household.
        noyau = assembler_noyau({racine.chemin(), racine / "donnees"}, pont, cle, std::make_shared<TrousseauMemoire>());
        // Something for each command to act on, so that each reaches its checks.
        membre = {{"prenom", "Inès"}, {"categorie", "adulte"}, {"traitements", ""}, {"allergies", ""},
                  {"notes", ""}, {"sac_verifie_le", "2020-01-01"}};
        // The member comes first because later samples need its id, such as the avatar, the bag
        // article and the role in the plan.
        m = creer("enregistrer_membre", {{"membre", membre}});
        const json structure = {{"uid", "s1"}, {"genre", "exterieur"}, {"nature", "jardin"}, {"nom", "Jardin"}};
        const json cuisine = {{"niveau", 0}, {"usage", "cuisine"}, {"equipements", {"extincteur"}}, {"nom", "Cuisine"},
                              {"uid", "p1"}};
        // The room p2 names the structure s1 by its uid, so both must travel in the same
        // habitation. The objects and the wine lot below point at the room p1 in the same way.
        const json potager = {{"niveau", 0},      {"usage", "exterieur"}, {"dependance", true},
                              {"structure", "s1"}, {"uid", "p2"}};
        habitation = {{"nom", "Maison"},
                      {"role", "principal"},
                      {"adresse", "1 rue Haute"},
                      {"code_postal", "69001"},
                      {"commune", "Lyon"},
                      {"logement", "maison"},
                      {"etage", 0},
                      {"espace_refuge", true},
                      {"chauffage_combustion", true},
                      {"groupe_electrogene", false},
                      {"foyer_chauffage", "ferme"},
                      {"ramonage_le", "2020-01-01"},
                      {"expositions", {"inondation"}},
                      {"notes", ""},
                      {"chaudiere", "gaz"},
                      {"entretien_chaudiere_le", "2020-01-01"},
                      {"toiture", "tuile"},
                      {"structures", json::array({structure})},
                      {"pieces", json::array({cuisine, potager})},
                      {"toit", {{{"equipement", "antenne-radio"}, {"x", 0.5}, {"y", 0.5}}}}};
        h = creer("enregistrer_habitation", {{"habitation", habitation}});
        // The home sent above had the role principal. Only the sample kept for the tests changes:
        // it carries no id, so verifier sends it as another home beside the first, this time as
        // secondaire.
        habitation["role"] = "secondaire";
        objet = {{"habitation_id", h}, {"genre", "lampe-torche"}, {"nom", "Lampe"}, {"piece_uid", "p1"},
                 {"etiquettes", {"nuit"}}, {"notes", ""}, {"marque", "M"}, {"modele", "X"},
                 {"numero_serie", "1"}, {"acquis_le", "2020-01-01"}, {"mis_en_service_le", "2020-01-02"},
                 {"peremption", "2030-01-01"}, {"entretien_le", "2020-01-03"}, {"etat_achat", "neuf"},
                 {"vendeur", "V"}, {"notice", "N"}};
        o = creer("enregistrer_objet", {{"objet", objet}});
        // The car is what noter_releve_km and noter_entretien act on, and the coffre-fort on the
        // next line is what enregistrer_acces_objet acts on. Neither id can be swapped for the
        // lamp's without changing what those samples ask.
        v = creer("enregistrer_objet", {{"objet", {{"habitation_id", h}, {"genre", "voiture"}}}});
        coffre = creer("enregistrer_objet", {{"objet", {{"habitation_id", h}, {"genre", "coffre-fort"}}}});
        // The nine candles outlast the consommer_objets sample, which takes one per call. It has
        // two texts, genre and nom, so there are 1 + 2 × 3 = 7 calls at most, and the stock
        // suffices even if each of them were accepted.
        creer("enregistrer_objet",
              {{"objet", {{"habitation_id", h}, {"genre", "libre"}, {"nom", "Bougies"}, {"quantite", 9}}}});
        creer("enregistrer_objet", {{"objet", {{"habitation_id", h}, {"genre", "eau"}, {"quantite", 9}}}});
        creer("enregistrer_article_stock", {{"article", article("eau")}});
        // This id is kept because the enregistrer_details_arme sample attaches its details to an
        // article of the category armes. The water article above needs no id, since no sample
        // points at it.
        arme = creer("enregistrer_article_stock", {{"article", article("armes")}});
        vin = {{"domaine", "Clos"}, {"cuvee", "C"}, {"appellation", "A"}, {"region", "R"},
               {"couleur", "rouge"}, {"notes", ""}};
        w = creer("enregistrer_vin", {{"vin", vin}});
        // The lot refers to the wine just created, so the wine must be stored first. Its six
        // bottles leave enough for the sortir_de_cave sample, which takes out one.
        lot = {{"vin_id", w}, {"habitation_id", h}, {"piece_uid", "p1"}, {"emplacement", "E"}, {"entrees", 6},
               {"entre_le", "2024-01-01"}, {"provenance", "P"}, {"notes", ""}};
        l = creer("enregistrer_lot_cave", {{"lot", lot}});
        // This record is not stored by any command here. It is only a value that the three samples
        // acknowledging or postponing notifications share.
        item = {{"cle", "k"}, {"empreinte", "e"}, {"mode", "preparation"}, {"priorite", "info"},
                {"categorie", "c"}, {"titre", "t"}, {"detail", "d"}};
    }
    void TearDown() override {
        // Waits for the data upkeep while the kernel and its folder still exist, because both are
        // destroyed after TearDown.
        attendre_entretien_donnees(*noyau->etats().obtenir<Coffre>("coffre", "test"));
        // The language is set without reference to a kernel, so it would outlast this fixture.
        // Resetting it here keeps English from leaking into the next test if verifier was left by
        // an exception between its two switches.
        regler_langue_interface(Langue::francais);
    }

    // Posts the call as the interface's own page would and blocks until the recorder has its
    // answer. A timeout is recorded as a failure but does not stop the test.
    Retour appeler(const std::string& nom, const json& args) {
        auto r = std::make_shared<test::RepondeurEnregistreur>();
        noyau->poster({cle, "interface://app/index.html", "main", test::appel_json(nom, args, r)});
        EXPECT_TRUE(r->attendre(std::chrono::seconds(60))) << nom;
        if (auto e = r->erreur()) return {true, *e};
        return {false, r->texte()};
    }
    // Suits only commands that answer with a bare integer: the text "3" becomes 3. A refusal marks
    // the test as failed and gives -1, which spares std::stoll a message it could not parse and
    // lets SetUp carry on.
    std::int64_t creer(const std::string& nom, const json& args) {
        const Retour r = appeler(nom, args);
        EXPECT_FALSE(r.erreur) << nom << " : " << r.texte;
        return r.erreur ? -1 : std::stoll(r.texte);
    }

    // Members are destroyed in reverse order of declaration, so the folder, declared first, goes
    // only after the kernel that works in it. Keep noyau below racine.
    tarvik::test::DossierTemporaire racine;
    std::shared_ptr<test::PontEnregistreur> pont = std::make_shared<test::PontEnregistreur>();
    std::string cle = nouvelle_cle_invocation();
    std::unique_ptr<Noyau> noyau;

    // One sample serves both stock categories, so that the water and the weapon articles differ in
    // nothing but categorie.
    static json article(const char* categorie) {
        return json{{"categorie", categorie}, {"nom", "Article"}, {"quantite", 4}, {"unite", "unité"},
                    {"emplacement", "Cave"}, {"peremption", "2030-01-01"}};
    }

    // Each text of each sample, as a whole megabyte and with a line feed:
    // a refusal is one line, and short. The sample itself must pass, so
    // that its variants reach the checks that quote them.
    void verifier(const std::vector<std::pair<std::string, json>>& gabarits) {
        // This is 1,048,576 bytes. Even a refusal that quoted a thousandth of it, about 1,048
        // bytes, would exceed the limit of 400 checked below.
        const std::string megaoctet(1 << 20, 'x');
        for (const auto& [nom, gabarit] : gabarits) {
            // The unchanged sample really runs, so its effects are in place when the variants
            // follow, and samples further down the list see them too. EXPECT rather than ASSERT
            // lets the remaining samples run after one refusal.
            const Retour temoin = appeler(nom, gabarit);
            EXPECT_FALSE(temoin.erreur) << nom << " refuses its own sample: " << temoin.texte;
            std::vector<json::json_pointer> places;
            textes(gabarit, json::json_pointer(), places);
            for (const auto& place : places) {
                // Each place costs three calls: the megabyte in French, then the line feed in
                // French and in English.
                for (const std::string& valeur : {megaoctet, std::string("a\nb")}) {
                    // A twin that quotes what its French does not still shows the line feed.
                    for (const Langue langue : {Langue::francais, Langue::anglais}) {
                        // The text "a\nb" is exactly 3 long and passes, so only the megabyte is
                        // skipped in English.
                        if (langue == Langue::anglais && valeur.size() > 3) continue;
                        regler_langue_interface(langue);
                        // Starting again from the sample changes one text at a time. With two bad
                        // values in one call, the first check to refuse would hide the other.
                        json args = gabarit;
                        args[place] = valeur;
                        const Retour r = appeler(nom, args);
                        // Restored before the checks and before the continue, so that the next
                        // unchanged sample runs in French whatever this call returned.
                        regler_langue_interface(Langue::francais);
                        // Acceptance is a valid outcome, for instance for a free note that may
                        // hold a line feed. Only the wording of refusals is judged.
                        if (!r.erreur) continue;
                        // The size counts bytes, so an accented letter in UTF-8 weighs two. The
                        // failure message shows 160 bytes at most, which keeps an echoed megabyte
                        // out of the test log.
                        EXPECT_LT(r.texte.size(), 400u) << nom << " " << place.to_string() << ": "
                                                        << r.texte.substr(0, 160);
                        EXPECT_EQ(r.texte.find_first_of("\r\n"), std::string::npos)
                            << nom << " " << place.to_string() << ": " << r.texte;
                    }
                }
            }
        }
    }

    json membre, habitation, objet, vin, lot, item;
    // These ids stay 0 until SetUp fills them from creer. The test bodies read them when they
    // build their samples, which is after SetUp.
    std::int64_t m = 0, h = 0, o = 0, v = 0, coffre = 0, arme = 0, w = 0, l = 0;
};

TEST_F(ValeursCitees, MembersPlacesAndOperations) {
    // The samples run in list order, so the task is added after the scenario is activated and
    // before it is deactivated. A null habitationId is not a text and is never varied.
    verifier({
        {"enregistrer_membre", {{"membre", membre}}},
        {"definir_avatar", {{"avatar", {{"membre_id", m}, {"modele", "grand-mere"}, {"origine", "#0a0"}}}}},
        {"enregistrer_habitation", {{"habitation", habitation}}},
        {"activer_scenario", {{"habitationId", h}, {"scenario", "inondation"}}},
        {"ajouter_tache", {{"habitationId", h}, {"scenario", "inondation"}, {"texte", "Photos"}}},
        {"desactiver_scenario", {{"habitationId", h}, {"scenario", "inondation"}}},
        {"reflexes", {{"scenario", "coupure"}, {"habitationId", nullptr}}},
        {"demarrer_operation", {{"scenario", "tempete"}, {"habitationId", nullptr}}},
    });
}

TEST_F(ValeursCitees, ObjectsStocksAndCellar) {
    // Nested lists are covered cell by cell: the insurance export has four cells, a name and a
    // separator, so six places and 1 + 6 × 3 = 19 calls.
    verifier({
        {"enregistrer_objet", {{"objet", objet}}},
        {"deplacer_objet", {{"id", o}, {"habitationId", h}, {"pieceUid", "p1"}, {"x", nullptr}, {"y", nullptr}}},
        {"consommer_objets", {{"habitationId", h}, {"genre", "libre"}, {"nom", "Bougies"}, {"quantite", 1}}},
        {"consommer_reserve", {{"case", {{"habitation_id", h}, {"genre", "eau"}}}, {"quantite", 1}}},
        {"remettre_reserve", {{"case", {{"habitation_id", h}, {"genre", "eau"}}}, {"quantite", 1}}},
        {"regler_objet", {{"reglage", {{"genre", "eau"}, {"notes", "n"}}}}},
        {"definir_objectif", {{"objectif", {{"habitation_id", h}, {"genre", "eau"}, {"quantite", 1}}}}},
        {"enregistrer_acces_objet",
         {{"acces", {{"objet_id", coffre}, {"cles", "k"}, {"code", "1234"}, {"pose", "p"}, {"contenu", "c"}}}}},
        {"noter_releve_km", {{"objetId", v}, {"le", "2024-01-10"}, {"km", 40'000}}},
        {"noter_entretien",
         {{"entretien",
           {{"habitation_id", h}, {"objet_id", v}, {"geste", "vidange"}, {"le", "2024-01-15"}, {"note", "n"}}}}},
        {"enregistrer_article_sac",
         {{"article", {{"membre_id", m}, {"nom", "Lampe"}, {"quantite", 1}, {"present", true},
                       {"peremption", "2030-01-01"}, {"energie_le", "2024-01-01"},
                       {"piles", {{"format", "AAA"}, {"chimie", "alcaline"}, {"par_jeu", 3}, {"rechange", 3}}},
                       {"batterie_modele", "B"}}}}},
        {"remplir_liste_de_depart", {{"membreId", m}, {"formule", "complet"}, {"leger", nullptr}}},
        {"enregistrer_article_stock", {{"article", article("eau")}}},
        {"enregistrer_details_arme",
         {{"details", {{"article_id", arme}, {"classement", ""}, {"type_arme", ""}, {"conservation", "coffre"}}}}},
        {"enregistrer_vin", {{"vin", vin}}},
        {"enregistrer_lot_cave", {{"lot", lot}}},
        {"entrer_en_cave",
         {{"entree", {{"vin", vin}, {"lot", {{"habitation_id", h}, {"entrees", 1}, {"notes", ""}}}}}}},
        {"sortir_de_cave",
         {{"sortie", {{"lot_id", l}, {"bouteilles", 1}, {"motif", "bue"}, {"le", "2024-02-01"}, {"note", ""}}}}},
        {"exporter_inventaire_assurance",
         {{"nom", "Maison"}, {"lignes", json::array({json::array({"Objet", "Prix"}), json::array({"Lampe", "1"})})},
          {"separateur", ";"}}},
    });
}

TEST_F(ValeursCitees, FamilyAndCrisisPlans) {
    // An entry in a list is varied like a field, at /besoins/0 for example. The fields left empty
    // here are varied as well, and noter_fiche runs before notes_fiches so that there is a note to
    // read.
    verifier({
        {"enregistrer_contact_plan",
         {{"contact", {{"nom", "Zoé"}, {"lien", "sœur"}, {"telephone", "0600000000"}, {"autre_telephone", ""},
                       {"indicatif_radio", ""}, {"adresse", ""}, {"role", ""}, {"notes", ""}}}}},
        {"enregistrer_role_plan", {{"role", {{"tache", "autre"}, {"precision", "Volets"}, {"membre_id", m}}}}},
        {"enregistrer_rendez_vous",
         {{"rendezVous",
           {{"niveau", "base-arriere"}, {"nom", "Ferme"}, {"adresse", "a"}, {"trajet_fait_le", "2024-01-01"},
            {"notes", ""}}}}},
        {"enregistrer_etablissement",
         {{"etablissement",
           {{"nom", "École"}, {"membre_id", m}, {"adresse", "a"}, {"telephone", "t"}, {"notes", ""}}}}},
        {"enregistrer_communication_plan",
         {{"communication", {{"consignes", "Appeler"}, {"creneaux_radio", "midi"}, {"frequences", "446.1"}}}}},
        {"enregistrer_plan_crise",
         {{"plan", {{"habitation_id", h}, {"scenario", "inondation"}, {"abri", "Étage"}, {"deplacement", "pied"},
                    {"notes", ""}}}}},
        {"repondre_plan_crise",
         {{"habitationId", h}, {"scenario", "inondation"}, {"cle", "refuge"}, {"reponse", "Grenier"}}},
        {"plan_crise", {{"habitationId", h}, {"scenario", "inondation"}}},
        {"definir_besoins_particuliers", {{"besoins", {"aines"}}}},
        {"definir_conduites", {{"conduites", {"rester"}}}},
        {"noter_fiche", {{"document", "fiche-a"}, {"numero", 1}, {"texte", "un"}}},
        {"notes_fiches", {{"document", "fiche-a"}}},
    });
}

TEST_F(ValeursCitees, NotificationsAndCalculators) {
    // The item's seven texts give 22 calls for each command that takes it alone. Numbers such as
    // minutes or tension_v keep their sample value throughout.
    verifier({
        {"enregistrer_rappel_notification",
         {{"rappel", {{"mode", "preparation"}, {"priorite", "info"}, {"titre", "Eau"}, {"detail", "d"},
                      {"echeance", "2030-01-01"}, {"recurrence", "aucune"}, {"page", "inventaire"}, {"onglet", "o"}}}}},
        {"acquitter_notification", {{"item", item}}},
        {"reporter_notification", {{"item", item}, {"minutes", 0}}},
        {"acquitter_toutes_notifications", {{"items", {item}}}},
        {"publier_notification_systeme",
         {{"demande", {{"id", "x"}, {"mode", "operations"}, {"priorite", "critique"}, {"titre", "t"}, {"corps", "c"},
                       {"page", "stocks"}}}}},
        {"tester_notification", {{"mode", "operations"}, {"titre", "Crue"}, {"corps", "Évacuez"}}},
        {"ressources_simulation", {{"lieu", "domicile"}, {"refugeId", nullptr}, {"jours", 3}}},
        {"dimensionner_solaire",
         {{"demande", {{"appareils", {{{"nom", "Radio"}, {"puissance_w", 5}, {"heures_par_jour", 4}}}},
                       {"ensoleillement", 2}, {"jours_autonomie", 2}, {"tension_v", 12}, {"batterie", "plomb"}}}}},
        {"calendrier_potager", {{"zone", "nord-ouest"}, {"mois", 3}, {"abri", true}}},
    });
}

TEST_F(ValeursCitees, TerritoryAndItsGarden) {
    // The order matters: definir_departement runs before the territory changes, and the two
    // American lookups run after it. Moving either side across choisir_territoire would test it
    // under the other territory.
    verifier({
        {"definir_departement", {{"code", "69"}}},
        {"apercu_changement_territoire", {{"id", "us"}}},
        {"choisir_territoire", {{"id", "us"}, {"etat", "tx"}, {"comte", "Harris County"}}},
        // Under the territory just chosen.
        {"calendrier_potager_us", {{"etat", "wy"}, {"zone", "5b"}, {"mois", 5}}},
        {"zone_rusticite", {{"codeZip", "00501"}}},
    });
}

}  // namespace
}  // namespace tarvik::app
