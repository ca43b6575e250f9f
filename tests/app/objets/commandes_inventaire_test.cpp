// The inventory, resources, cellar, photo and access commands through the
// real registry: argument reading, answers' key order, refusals in the
// interface language, uploads and binary answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/chemins/chemins.h"
#include "app/commandes/langue.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/objets/stockage.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/images.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// Google Test builds a new fixture for each test, so the folder, the household base and the place
// id start over every time. Tests reach the commands through the bench and the engine through the
// shared connection, and both see the same rows.
class CommandesInventaire : public ::testing::Test {
protected:
    CommandesInventaire() {
        // The bench holds the same shared pointer as the fixture, so an object written directly by
        // a helper is visible to the next command.
        banc.etats.enregistrer(foyer);
        banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{d / "racine", d / "racine/donnees"}));
        // The connection is used here without a command, so the constructor takes the household
        // lock itself and keeps it until its body ends.
        std::lock_guard verrou(foyer->verrou);
        lieu = foyer::ecrire_habitation(
            foyer->connexion,
            foyer::habitation_depuis_json({{"nom", "Maison"}, {"role", "principal"}, {"commune", "Lyon"},
                                           {"logement", "maison"}, {"etage", 0}, {"espace_refuge", false},
                                           {"chauffage_combustion", false}, {"groupe_electrogene", false},
                                           {"expositions", json::array()}, {"notes", ""}}));
    }
    // Writes through the engine rather than through a command, and answers the new id. The
    // quantity is fixed at 2, which the expected totals rely on. The lock ends with the call, so
    // it is free again before the test sends a command.
    std::int64_t objet(const char* genre) {
        std::lock_guard verrou(foyer->verrou);
        objets::Objet o;
        o.habitation_id = lieu;
        o.genre = genre;
        o.quantite = 2;
        return objets::ecrire_objet(foyer->connexion, o);
    }
    // Sends a raw body with headers, which the photo commands need; the JSON commands go through
    // `banc.appeler` instead.
    test::RepondeurOctets envoyer(const std::string& nom, Corps corps,
                                  std::vector<std::pair<std::string, std::string>> entetes = {}) {
        return banc.envoyer(nom, std::move(corps), std::move(entetes));
    }

    // Declared first, hence destroyed last: the folder outlives the base and the bench declared
    // after it.
    tarvik::test::DossierTemporaire d;
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
    // Zero until the constructor body has written the place.
    std::int64_t lieu = 0;
};

// Key order can only be checked on the answer's text, because plain nlohmann::json keeps object
// keys sorted by name and loses the order they were sent in.
TEST_F(CommandesInventaire, PlaceReadersAnswerInTheirKeyOrder) {
    objet("eau");
    const auto inventaire = banc.appeler("inventaire_lieu", {{"habitationId", lieu}});
    ASSERT_TRUE(inventaire.resultat) << inventaire.erreur.value_or("");
    // A position of 0 makes this a starts-with test: everything up to the first text of
    // `a_prevoir` must match, and what follows is left free.
    EXPECT_EQ(inventaire.texte.find(R"({"lignes":[{"genre":"eau","nom":"","dans_pieces":2.0,"pieces":[{"piece_uid":"",)"
                                    R"("quantite":2.0}],"dans_sacs":0.0,"sacs":[],"peremption":null}],"a_prevoir":[")"),
              0u)
        << inventaire.texte;

    const auto site = banc.appeler("ressources_site", {{"habitationId", lieu}});
    ASSERT_TRUE(site.resultat) << site.erreur.value_or("");
    std::vector<std::string> cles;
    // Parsed again as `ordered_json`, which keeps the keys in the order of the text;
    // `site.resultat` would not.
    const auto lu = nlohmann::ordered_json::parse(site.texte);
    for (const auto& [cle, _] : lu.items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"habitation_id", "personnes", "litres_eau", "litres_stocks", "jours_eau",
                                              "kcal", "kcal_stocks", "jours_vivres", "vivres_sans_kcal", "extincteurs",
                                              "detecteurs", "retards", "proches", "sans_date", "objets", "pieces",
                                              "bouteilles", "a_boire"}));
    // The two units of water saved above count 1.5 litres each: 2 x 1.5 = 3.0.
    EXPECT_EQ((*site.resultat)["litres_eau"], 3.0);
    // The language is set by a free function, outside the fixture, so it is put back to French for
    // the expectations that follow.
    regler_langue_interface(Langue::anglais);
    EXPECT_EQ(banc.appeler("ressources_site", {{"habitationId", 999}}).erreur, "Place not found.");
    regler_langue_interface(Langue::francais);
    EXPECT_EQ(banc.appeler("ressources_site", {{"habitationId", 999}}).erreur, "Lieu introuvable.");

    // A place with nothing late or close still gets its row, with zeros, while the expiry list
    // leaves out the undated water. `jours` has no default: without it the command answers an
    // error.
    EXPECT_EQ(banc.appeler("alertes_sites").texte,
              R"([{"habitation_id":)" + std::to_string(lieu) + R"(,"retards":0,"proches":0}])");
    EXPECT_EQ(banc.appeler("peremptions_lieux", {{"jours", 30}}).texte, "[]");
    EXPECT_TRUE(banc.appeler("peremptions_lieux").erreur);
}

TEST_F(CommandesInventaire, InsuranceExportWritesUnderTheExportsFolder) {
    // The second row starts its cells with "=" and "-", the two cases that the file content below
    // tells apart.
    const auto r = banc.appeler("exporter_inventaire_assurance",
                                {{"nom", "Maison d'été !"}, {"lignes", json::array({json::array({"Objet", "Prix"}), json::array({"=1+1", "-1,5"})})}, {"separateur", ";"}});
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    const std::filesystem::path chemin = r.resultat->get<std::string>();
    EXPECT_EQ(chemin.parent_path(), d / "racine/exports");
    // The space and the apostrophe become hyphens and the accent stays. Only the start of the name
    // is compared, as the command adds its own ending.
    EXPECT_EQ(chemin.filename().string().rfind("Maison-d-été-", 0), 0u);
    const auto octets = lire_fichier(chemin);
    // The file opens with the UTF-8 byte order mark. "=1+1" gets a leading apostrophe, which keeps
    // a spreadsheet from running it as a formula, while "-1,5" is a plain number and stays
    // untouched.
    EXPECT_EQ(std::string(octets.begin(), octets.end()), "\xEF\xBB\xBFObjet;Prix\n'=1+1;-1,5\n");
    struct stat s{};
    ASSERT_EQ(::stat(chemin.c_str(), &s), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(s.st_mode & 0777, 0600u);

    const std::string tete = "Commande exporter_inventaire_assurance : argument « lignes » invalide";
    // Three wrong shapes share one message: a text in place of the list, a text in place of a row,
    // and a number in place of a cell's text.
    for (const json& lignes : {json("a;b"), json::array({"a"}), json::array({json::array({1})})})
        EXPECT_EQ(banc.appeler("exporter_inventaire_assurance", {{"nom", "x"}, {"lignes", lignes}, {"separateur", ";"}}).erreur,
                  tete + " (liste de lignes de textes attendue).");
    // An empty list of rows passes the reading, so the refusal comes from the tab given as
    // separator.
    EXPECT_EQ(banc.appeler("exporter_inventaire_assurance", {{"nom", "x"}, {"lignes", json::array()}, {"separateur", "\t"}}).erreur,
              "séparateur de CSV inconnu");
}

// The page to print goes beside the file: a spreadsheet Calc opens as it
// is, numbers and dates typed (a code with a leading zero stays text), the
// texts escaped, fitted to one landscape A4 width, what was left out listed.
TEST_F(CommandesInventaire, InsuranceExportWritesItsPageToPrintBeside) {
    // The pairs are spelled with `json::array` because nlohmann::json would turn a braced list of
    // two-element lists starting with a text into an object.
    const json imprimable = {{"titre", "Inventaire pour l'assurance"},
                             {"entete", json::array({json::array({"Foyer", "Maison"}), json::array({"Devise", "EUR"}),
                                                     json::array({"Valeur totale", "45,5"})})},
                             {"titre_ecartes", "Laissés de côté"},
                             {"ecartes", json::array({json::array({"Argent liquide", "Non couvert"})})},
                             {"langue", "fr-FR"}};
    // Plain braces are enough here: rows of four cells cannot be taken for key and value pairs, so
    // this stays a list of lists.
    const json lignes = {{"Objet", "Numéro de série", "Prix", "Achat"}, {"Extincteur <A&B>", "0042", "45,5", "2026-01-02"}};
    const auto r = banc.appeler("exporter_inventaire_assurance",
                                {{"nom", "inventaire"}, {"lignes", lignes}, {"separateur", ";"}, {"imprimable", imprimable}});
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    // The command answers the CSV path only; the page has the same name with another extension.
    auto page = std::filesystem::path(r.resultat->get<std::string>()).replace_extension(".fods");
    const auto octets = lire_fichier(page);
    const std::string texte(octets.begin(), octets.end());
    // Each fragment stands for one conversion: "45,5" with its decimal comma becomes the value
    // 45.5, "0042" stays text, and "fr-FR" is split into a language and a country.
    for (const char* attendu :
         {R"(office:value-type="float" office:value="45.5")", R"(office:value-type="string"><text:p>0042<)",
          "Extincteur &lt;A&amp;B&gt;", R"(office:date-value="2026-01-02")", R"(style:scale-to-X="1")",
          R"(fo:page-width="29.7cm")", "<text:p>Laissés de côté</text:p>", "<text:p>Non couvert</text:p>",
          R"(fo:language="fr" fo:country="FR")"})
        EXPECT_NE(texte.find(attendu), std::string::npos) << attendu;
    struct stat s{};
    ASSERT_EQ(::stat(page.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    // Python's parser raises on XML that is not well formed, which gives a non-zero exit code; its
    // error output is merged in so that a failure shows the reason.
    const auto lu = tarvik::test::lancer(tarvik::test::programme_python() +
                                         " -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' " +
                                         tarvik::test::guillemets(page.string()) + " 2>&1");
    EXPECT_EQ(lu.code, 0) << lu.texte;

    EXPECT_EQ(banc.appeler("exporter_inventaire_assurance",
                           {{"nom", "x"}, {"lignes", lignes}, {"separateur", ";"}, {"imprimable", "page"}}).erreur,
              "Commande exporter_inventaire_assurance : argument « imprimable » invalide (page à imprimer illisible).");
    // Without `imprimable` no page is written. The name differs from the earlier exports, so their
    // pages cannot be mistaken for this one.
    const auto seul = banc.appeler("exporter_inventaire_assurance", {{"nom", "seul"}, {"lignes", lignes}, {"separateur", ";"}});
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(seul.resultat->get<std::string>()).replace_extension(".fods")));
}

// One lot is followed through its life: six bottles in, two out, four left, then a deletion
// refused because of the bottles taken out. A second lot with nothing taken out can be deleted.
TEST_F(CommandesInventaire, CellarCommands) {
    const auto entree = banc.appeler(
        "entrer_en_cave", {{"entree", {{"vin", {{"domaine", "Clos"}}}, {"lot", {{"habitation_id", lieu}, {"entrees", 6}}}}}});
    ASSERT_TRUE(entree.resultat) << entree.erreur.value_or("");
    const auto lot = entree.resultat->get<std::int64_t>();
    // An empty entry is readable, so `vin` and `lot` are optional to the reader and the refusal
    // comes from the rule on the wine itself.
    EXPECT_EQ(banc.appeler("entrer_en_cave", {{"entree", json::object()}}).erreur,
              "Notez au moins le domaine, la cuvée ou l'appellation.");
    // A value of the wrong type is refused while the argument is read, and the message names both
    // the argument and the field.
    EXPECT_EQ(banc.appeler("entrer_en_cave", {{"entree", {{"vin", 3}}}}).erreur,
              "Commande entrer_en_cave : argument « entree » invalide: champ « vin »: objet Vin attendu, entier reçu");

    const auto sortie = banc.appeler("sortir_de_cave", {{"sortie", {{"lot_id", lot}, {"bouteilles", 2}, {"motif", "bue"}}}});
    ASSERT_TRUE(sortie.resultat) << sortie.erreur.value_or("");
    EXPECT_EQ(banc.appeler("sortir_de_cave", {{"sortie", {{"lot_id", lot}, {"bouteilles", -1}, {"motif", "bue"}}}}).erreur,
              "Commande sortir_de_cave : argument « sortie » invalide: champ « bouteilles » : entier positif ou nul "
              "attendu, entier négatif reçu");
    // Absent fields take defaults here, so the reason arrives empty and is refused as unknown; the
    // message therefore ends with nothing after the colon.
    EXPECT_EQ(banc.appeler("sortir_de_cave", {{"sortie", json::object()}}).erreur, "motif de sortie inconnu : ");
    // The listing shows what is left; a place without a cellar lists nothing.
    const auto cave = banc.appeler("cave", {{"habitationId", lieu}});
    ASSERT_TRUE(cave.resultat) << cave.erreur.value_or("");
    EXPECT_EQ((*cave.resultat)["lots"][0]["restantes"], 4);
    // An id that matches no place gives an empty listing, not an error.
    EXPECT_TRUE((*banc.appeler("cave", {{"habitationId", lieu + 1000}}).resultat)["lots"].empty());
    const auto liste = banc.appeler("sorties_cave", {{"lotId", lot}});
    ASSERT_TRUE(liste.resultat);
    EXPECT_EQ(liste.resultat->size(), 1u);
    // The comparison stops at the opening quote of `le`: the test gave no date, so the day in the
    // answer depends on when it runs.
    EXPECT_EQ(liste.texte.find(R"([{"id":)" + sortie.resultat->dump() + R"(,"lot_id":)" + std::to_string(lot) + R"(,"le":")"), 0u);

    EXPECT_EQ(banc.appeler("supprimer_lot_cave", {{"lotId", lot}}).erreur,
              "Des bouteilles sont sorties de ce lot : corrigez-le plutôt que de l'effacer.");
    const auto vin = banc.appeler("enregistrer_vin", {{"vin", {{"cuvee", "Seule"}}}});
    ASSERT_TRUE(vin.resultat) << vin.erreur.value_or("");
    // This lot has no exit recorded, which is what lets the deletion below succeed.
    const auto autre = banc.appeler("enregistrer_lot_cave",
                                    {{"lot", {{"vin_id", *vin.resultat}, {"habitation_id", lieu}, {"entrees", 1}}}});
    ASSERT_TRUE(autre.resultat) << autre.erreur.value_or("");
    EXPECT_EQ(banc.appeler("supprimer_lot_cave", {{"lotId", *autre.resultat}}).texte, "null");
}

TEST_F(CommandesInventaire, PhotoUploadAndAccessRecord) {
    const auto lampe = objet("lampe-torche");
    const auto coffre = objet("coffre-fort");
    const auto jpeg = tarvik::test::image_dessinee(d, "jpg");
    // The header is valid here, so only the JSON body can be the cause of the refusal.
    EXPECT_EQ(envoyer("definir_photo_objet", Corps::depuis_json("{}"), {{"objet-id", std::to_string(lampe)}}).erreur,
              "La photo doit être envoyée en binaire.");
    // The whole header must read as a number: an empty text, a trailing letter and a leading space
    // are all refused before any object is looked up.
    for (const char* mauvais : {"", "12a", " 12"})
        EXPECT_EQ(envoyer("definir_photo_objet", Corps::depuis_octets(jpeg), {{"objet-id", mauvais}}).erreur,
                  "Objet de la photo non précisé.")
            << mauvais;
    EXPECT_EQ(envoyer("definir_photo_objet", Corps::depuis_octets(jpeg), {{"objet-id", "999"}}).erreur,
              "Objet introuvable : 999");
    // The header name is matched whatever its case, and a leading plus sign is accepted in the id.
    const auto ok = envoyer("definir_photo_objet", Corps::depuis_octets(jpeg), {{"Objet-Id", "+" + std::to_string(lampe)}});
    EXPECT_EQ(ok.json, "null") << ok.erreur.value_or("");
    const auto photo = envoyer("photo_objet", Corps::depuis_json(R"({"objetId":)" + std::to_string(lampe) + "}"));
    ASSERT_TRUE(photo.octets);
    EXPECT_EQ(*photo.octets, jpeg);
    // Served as the type its bytes announce, the type `file` sees too.
    EXPECT_EQ(type_octets(*photo.octets), "image/jpeg");
    EXPECT_EQ(tarvik::test::type_mime(d, *photo.octets), "image/jpeg");
    EXPECT_EQ(banc.appeler("supprimer_photo_objet", {{"objetId", lampe}}).texte, "null");
    // Once the photo is deleted, reading it answers zero bytes rather than an error.
    EXPECT_EQ(envoyer("photo_objet", Corps::depuis_json(R"({"objetId":)" + std::to_string(lampe) + "}")).octets, Octets{});

    // The code is trimmed before it is stored, and the fields that were not given read back as
    // empty texts.
    EXPECT_EQ(banc.appeler("enregistrer_acces_objet", {{"acces", {{"objet_id", coffre}, {"code", " 1234 "}}}}).texte, "null");
    EXPECT_EQ(banc.appeler("acces_objet", {{"objetId", coffre}}).texte,
              R"({"objet_id":)" + std::to_string(coffre) + R"(,"cles":"","code":"1234","pose":"","contenu":""})");
    EXPECT_EQ(banc.appeler("enregistrer_acces_objet", {{"acces", {{"code", "1"}}}}).erreur,
              "Commande enregistrer_acces_objet : argument « acces » invalide: champ « objet_id » : manquant");
    // The refusal depends on the kind: the torch takes no access record, while the safe above
    // does.
    regler_langue_interface(Langue::anglais);
    EXPECT_EQ(banc.appeler("enregistrer_acces_objet", {{"acces", {{"objet_id", lampe}}}}).erreur,
              "This item has neither a key nor a code.");
    regler_langue_interface(Langue::francais);
}

}  // namespace
}  // namespace tarvik::app
