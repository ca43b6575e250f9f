/*
 * Pins the text form of the settings and of their personal part, both against literal golden files
 * and by round trips through the reader and the writer. Reading yields an empty optional when a
 * text is refused as a whole, while building settings from a JSON value, or writing a non-finite
 * number, throws an Erreur. Other tests move the personal fields out of a full record and back
 * into another one. Equality of whole records carries much of the checking, so a field left out of
 * the comparison would weaken several tests at once.
 */
#include "app/parametres/parametres.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "moteur/commun/erreur.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// The default parametres.json, byte for byte: two-space indentation, keys in
// table order, "[]"-free since the quick messages are listed, no final newline.
constexpr std::string_view parametres_defaut = R"({
  "messagerie": {
    "indicatif": "",
    "port": "",
    "nom_module": "",
    "prereglage": "long-fast",
    "partager_position": false,
    "intervalle_position_min": 30,
    "messages_rapides": [
      "Bien reçu",
      "RAS, tout va bien",
      "En route vers le point de rendez-vous",
      "Arrivé, j'attends",
      "Vacation radio dans une heure"
    ],
    "latitude": null,
    "longitude": null,
    "port_gps": "",
    "station_de_base": false,
    "wifi_local": false,
    "prefixe_lien_canal": "https://meshtastic.org/e/#"
  },
  "transcription": {
    "entree": "",
    "seuil_db": -38.0,
    "silence_ms": 1200,
    "duree_max_s": 30,
    "canal": "",
    "vocabulaire": "",
    "conserver_audio": false
  },
  "mises_a_jour": {
    "accepter_non_signes": false
  },
  "packs": {
    "adresse": ""
  },
  "securite": {
    "masquer_ecran": null
  },
  "notifications": {
    "actives": true,
    "notifications_systeme": true,
    "mode_discret": false,
    "son": true,
    "vibrations": true,
    "preparation": {
      "actives": true,
      "seuil_peremption_jours": 30,
      "seuil_papiers_jours": 60,
      "sacs_et_energie": true,
      "cave": true,
      "sauvegarde_jours": 30,
      "heures_calmes": true,
      "calme_debut": "22:00",
      "calme_fin": "07:00"
    },
    "operations": {
      "actives": true,
      "sos_prioritaire": true,
      "messages_radio": true,
      "signalements_danger": true,
      "liaison_radio": true,
      "autonomie_critique_jours": 3,
      "point_situation_min": 120,
      "silence_contact_min": 60,
      "batterie_faible": true,
      "seuil_batterie_module": 20
    }
  }
})";

// In this raw string, \n and \" are two characters each, the JSON escapes as they stand in the
// file. The coordinate set from the integer 48 is expected as 48.0, so a double keeps a decimal
// part even when it is whole.
constexpr std::string_view personnels_exemple = R"({
  "indicatif": "F4ABC \"base\"",
  "latitude": 48.0,
  "longitude": -0.5,
  "messages_rapides": [],
  "canal_ecoute": "PMR 8",
  "vocabulaire": "Éloïse\nBrocéliande",
  "adresse_packs": "https://packs.example"
})";

TEST(FichiersParametres, DefaultRecordWritesTheGoldenBytes) {
    EXPECT_EQ(ecrire_parametres(Parametres::par_defaut()), parametres_defaut);
    // The reader returns an optional, so this comparison also fails when the golden text is
    // refused.
    EXPECT_EQ(lire_texte_parametres(parametres_defaut), Parametres::par_defaut());
}

TEST(FichiersParametres, PersonalFileGoldenBytesAndRoundTrip) {
    Personnels p;
    p.indicatif = "F4ABC \"base\"";
    p.latitude = 48;
    p.longitude = -0.5;
    p.canal_ecoute = "PMR 8";
    p.vocabulaire = "Éloïse\nBrocéliande";
    p.adresse_packs = "https://packs.example";
    // The quick messages were not set on p, so a default-constructed record must write "[]". The
    // five default messages come from personnels_par_defaut and not from the struct itself.
    EXPECT_EQ(ecrire_parametres_personnels(p), personnels_exemple);
    const auto lu = lire_texte_personnels(personnels_exemple);
    ASSERT_TRUE(lu);
    EXPECT_TRUE(personnels_egaux(*lu, p));
    EXPECT_TRUE(lu->messages_rapides.empty()) << "a present empty list stays empty";

    // Unset coordinates are written as null rather than left out, so the default file shows both
    // keys.
    const std::string defaut = ecrire_parametres_personnels(personnels_par_defaut());
    EXPECT_NE(defaut.find("\"latitude\": null,\n  \"longitude\": null,"), std::string::npos) << defaut;
}

TEST(FichiersParametres, EveryFieldChangedSurvivesARoundTrip) {
    Parametres p = Parametres::par_defaut();
    // These braces fill the members by position, so a field inserted or moved in the struct shifts
    // the values here. Each value differs from its default: a field forgotten by the writer or the
    // reader would come back as the default and break the equality below. The empty second message
    // checks that blank entries are kept.
    p.messagerie = {"F1", "/dev/ttyUSB0", "T-Beam", "long-slow", true, 5, {"a", ""}, 45.123456789012, -1e-7,
                    "/dev/ttyACM0", true, true, "https://exemple.org/canal/#"};
    // -12.3f has no exact binary form: widened to double it would print as -12.300000190734863.
    // The search for "-12.3," below catches a writer that converts before formatting.
    p.transcription = {"Micro USB", -12.3f, 600, 60, "canal 3", "mots", true};
    p.mises_a_jour.accepter_non_signes = true;
    p.packs.adresse = "http://x";
    // The default here is null, so false has to stay distinct from unset through the round trip.
    p.securite.masquer_ecran = false;
    p.notifications = {false, false, true, false, false, {false, 7, 180, false, false, 0, false, "23:30", "06:15"},
                       {false, false, false, false, false, 7, 360, 0, false, 50}};
    const std::string texte = ecrire_parametres(p);
    EXPECT_NE(texte.find("\"seuil_db\": -12.3,"), std::string::npos) << "the float's own shortest form";
    EXPECT_NE(texte.find("\"masquer_ecran\": false"), std::string::npos);
    EXPECT_EQ(lire_texte_parametres(texte), p);
    EXPECT_EQ(texte.back(), '}');
}

// Each text: readable or not as a whole, and what one field then holds.
TEST(FichiersParametres, ReadingRulesTable) {
    // lisible tells only whether the reader returned a record. Unknown keys are skipped, but a
    // duplicate key is refused even inside an unknown object. Integer fields refuse a fraction or
    // an exponent, so 1.2e3 fails although it equals 1200. Numbers must fit their field: 1e39
    // exceeds a float, 1e400 a double. Null passes for the coordinates and masquer_ecran, not for
    // a string, a list or a plain boolean. Arrays are read by position, and seven values are too
    // many for the six sections.
    struct Cas {
        const char* texte;
        bool lisible;
    };
    const Cas cas[] = {
        {"{}", true},
        {"  {}\n\t\r ", true},
        {R"({"inconnu": [1, {"x": null}], "messagerie": {"autre": 3}})", true},
        {R"({"transcription": {"seuil_db": -45}})", true},
        {R"({"messagerie": {"latitude": null, "longitude": 2}})", true},
        {R"({"securite": {"masquer_ecran": null}})", true},
        {R"([{"indicatif": "x"}, ["micro"]])", true},
        {R"({"notifications": [true, true, false, true, true, {}, []]})", true},
        {"{} x", false},
        {"{", false},
        {"", false},
        {"[]", true},
        {"[{}, {}, {}, {}, {}, {}, {}]", false},
        {R"({"messagerie": {"port": "a", "port": "b"}})", false},
        {R"({"x": {"a": 1, "a": 2}})", false},
        {R"({"notifications": {"preparation": {"seuil_peremption_jours": 70000}}})", false},
        {R"({"notifications": {"operations": {"seuil_batterie_module": 300}}})", false},
        {R"({"notifications": {"operations": {"seuil_batterie_module": -1}}})", false},
        {R"({"transcription": {"silence_ms": 1200.5}})", false},
        {R"({"transcription": {"silence_ms": 1.2e3}})", false},
        {R"({"transcription": {"silence_ms": -1}})", false},
        {R"({"transcription": {"seuil_db": 1e39}})", false},
        {R"({"messagerie": {"latitude": 1e400}})", false},
        {R"({"messagerie": {"indicatif": null}})", false},
        {R"({"notifications": {"actives": null}})", false},
        {R"({"messagerie": {"messages_rapides": ["a", 1]}})", false},
        {R"({"messagerie": {"messages_rapides": null}})", false},
        {R"({"messagerie": "x"})", false},
        {R"({"securite": {"masquer_ecran": "oui"}})", false},
        {"\"texte\"", false},
    };
    for (const Cas& c : cas) EXPECT_EQ(lire_texte_parametres(c.texte).has_value(), c.lisible) << c.texte;
}

TEST(FichiersParametres, MissingFieldsTakeTheirDefaultsAndPresentOnesStay) {
    const auto p = lire_texte_parametres(R"({"messagerie": {"prereglage": "long-slow"}})");
    ASSERT_TRUE(p);
    Parametres attendu = Parametres::par_defaut();
    attendu.messagerie.prereglage = "long-slow";
    EXPECT_EQ(*p, attendu);

    const auto q = lire_texte_parametres(R"({"transcription": {"seuil_db": -45}, "messagerie": {"messages_rapides": []}})");
    ASSERT_TRUE(q);
    // The integer -45 is accepted for a float field, although the writer would give it a decimal
    // part.
    EXPECT_EQ(q->transcription.seuil_db, -45.0f);
    EXPECT_EQ(q->transcription.silence_ms, 1200u);
    EXPECT_TRUE(q->messagerie.messages_rapides.empty());
    EXPECT_NE(ecrire_parametres(*q).find("\"messages_rapides\": [],"), std::string::npos);

    // By position, missing trailing values taking their defaults.
    const auto r = lire_texte_parametres(R"([["F1", "simulation"], [], [true]])");
    // The outer array follows the order of the sections: the first inner array fills messagerie,
    // the empty one leaves transcription at its defaults, and [true] sets the single field of
    // mises_a_jour.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->messagerie.indicatif, "F1");
    EXPECT_EQ(r->messagerie.port, "simulation");
    EXPECT_EQ(r->messagerie.prereglage, "long-fast");
    EXPECT_TRUE(r->mises_a_jour.accepter_non_signes);

    // No value is judged here: the users of the setting do that.
    const auto s = lire_texte_parametres(R"({"messagerie": {"prereglage": "turbo", "latitude": 123.0},
                                             "notifications": {"preparation": {"calme_debut": "plus tard"}}})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->messagerie.prereglage, "turbo");
    EXPECT_EQ(s->messagerie.latitude, 123.0);
    EXPECT_EQ(s->notifications.preparation.calme_debut, "plus tard");
}

TEST(FichiersParametres, ACommandArgumentErrorNamesTheSetting) {
    try {
        // The nested braces build one JSON object per level. 70000 exceeds 65535, the top of the
        // field's range, and the error must give the full dotted path, since the last key alone
        // would not tell which section is meant.
        parametres_depuis_json(json{{"notifications", {{"preparation", {{"sauvegarde_jours", 70000}}}}}});
        // Reached only if nothing was thrown; without it the test would pass on a value wrongly
        // accepted.
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::francais),
                  "Réglage « notifications.preparation.sauvegarde_jours » invalide : entier de 0 à 65535 attendu.");
        EXPECT_EQ(e.texte(Langue::anglais),
                  "Setting notifications.preparation.sauvegarde_jours is invalid: an integer from 0 to 65535 expected.");
    }
}

TEST(FichiersParametres, NonFiniteFloatsAreRefusedRatherThanWrittenUnreadable) {
    // JSON has no notation for NaN or infinity, so the writer must throw before producing any
    // text.
    for (float f : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Parametres p = Parametres::par_defaut();
        p.transcription.seuil_db = f;
        EXPECT_THROW(ecrire_parametres(p), Erreur);
    }
    Personnels perso = personnels_par_defaut();
    // A null in place of this infinity would read back as "no longitude" and lose the fault
    // silently, hence the throw here too.
    perso.longitude = -std::numeric_limits<double>::infinity();
    EXPECT_THROW(ecrire_parametres_personnels(perso), Erreur);
}

TEST(PartPersonnelle, SplitAndEquality) {
    Parametres p = Parametres::par_defaut();
    p.messagerie.indicatif = "F1";
    p.messagerie.latitude = -0.0;
    p.transcription.canal = "c";
    p.packs.adresse = "a";
    // The personal part gathers fields from three sections and renames two: transcription.canal
    // becomes canal_ecoute and packs.adresse becomes adresse_packs.
    const Personnels perso = extraire_personnels(p);
    EXPECT_EQ(perso.canal_ecoute, "c");
    EXPECT_EQ(perso.adresse_packs, "a");

    Personnels autre = perso;
    autre.latitude = 0.0;
    EXPECT_TRUE(personnels_egaux(perso, autre)) << "-0.0 equals 0.0";
    autre.latitude.reset();
    EXPECT_FALSE(personnels_egaux(perso, autre)) << "absent equals only absent";
    autre = perso;
    // The list came from the defaults, so it holds five messages and four remain; pop_back needs a
    // non-empty list.
    autre.messages_rapides.pop_back();
    EXPECT_FALSE(personnels_egaux(perso, autre));

    // q starts from the defaults with its own port, which is not a personal field. Applying perso
    // must overwrite the call sign and leave that port alone; extracting again then gives back the
    // same personal part.
    Parametres q = Parametres::par_defaut();
    q.messagerie.port = "simulation";
    appliquer_personnels(perso, q);
    EXPECT_EQ(q.messagerie.indicatif, "F1");
    EXPECT_EQ(q.messagerie.port, "simulation") << "other fields are kept";
    EXPECT_TRUE(personnels_egaux(extraire_personnels(q), perso));
}

TEST(PartPersonnelle, PersonalFileReadingRules) {
    EXPECT_TRUE(lire_texte_personnels(R"({"vocabulaire": "v", "indicatif": "i", "x": [1]})"));
    EXPECT_TRUE(lire_texte_personnels(R"(["i", 1.5])"));
    // The personal record has seven fields, so the eighth value makes the whole array unreadable
    // instead of being dropped.
    EXPECT_FALSE(lire_texte_personnels(R"(["i", 1, 2, [], "", "", "", "trop"])"));
    EXPECT_FALSE(lire_texte_personnels(R"({"indicatif": "a", "indicatif": "b"})"));
    EXPECT_FALSE(lire_texte_personnels(R"({"messages_rapides": null})"));
    EXPECT_FALSE(lire_texte_personnels(R"({"canal_ecoute": null})"));
    const auto p = lire_texte_personnels(R"({"indicatif": "i"})");
    ASSERT_TRUE(p);
    // A missing list takes the default messages, whereas a present "[]" stays empty.
    EXPECT_EQ(p->messages_rapides, messages_rapides_par_defaut());
}

TEST(MisesAJour, UnsignedPackagesStayRefusedInThisBuild) {
    Parametres p = Parametres::par_defaut();
    p.mises_a_jour.accepter_non_signes = true;
    // The stored value and the one acted upon are separate: the round trip keeps true, and
    // accepter_non_signes_effectif then decides according to the TARVIK_DEVELOPPEMENT macro.
    EXPECT_TRUE(lire_texte_parametres(ecrire_parametres(p))->mises_a_jour.accepter_non_signes)
        << "the file keeps the setting";
#ifdef TARVIK_DEVELOPPEMENT
    EXPECT_TRUE(accepter_non_signes_effectif(p));
#else
    EXPECT_FALSE(accepter_non_signes_effectif(p));
#endif
}

}  // namespace
}  // namespace tarvik::app
