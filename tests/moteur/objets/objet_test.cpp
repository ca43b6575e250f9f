/*
 * Checks the passage between Objet and its JSON exchange form. objet_en_json writes 46 keys in a
 * fixed order, and objet_depuis_json takes back 33 of them, by name from an object or by position
 * from an array. objet_complet supplies the filled sample, and sans_champs_non_lus resets the 13
 * fields that do not come back, which gives the expected value of a round trip. Refusals arrive as
 * an Erreur with a French and an English text, and the last test covers two small helpers that
 * append to an existing JSON object.
 */
#include "moteur/objets/objet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"

namespace tarvik::objets {
namespace {

using nlohmann::ordered_json;

// The exchange form's keys, in the order the interface expects them.
const std::vector<std::string> cles_attendues = {
    "id", "habitation_id", "piece_uid", "contenant_id", "genre", "nom", "quantite", "x", "y", "etiquettes", "notes",
    "marque", "modele", "numero_serie", "acquis_le", "mis_en_service_le", "peremption", "retire_le", "motif_retrait",
    "photo", "format", "poids_g", "kcal", "entretien_mois", "entretien_le", "montant", "remplissage", "etat_achat",
    "garantie_mois", "prix", "vendeur", "notice", "puissance_w", "longueur_m", "section_mm2", "volume_l",
    "garantie_prevue_mois", "garantie_jusquau", "poids_prevu_g", "kcal_prevues", "volume_prevu_l",
    "entretien_prevu_mois", "prochain_entretien", "ajoute_le", "peremption_estimee", "a_remplacer_le"};

// The keys the interface may set, in array order.
const std::vector<std::string> cles_lues = {
    "id", "habitation_id", "piece_uid", "contenant_id", "genre", "nom", "quantite", "x", "y", "etiquettes", "notes",
    "marque", "modele", "numero_serie", "acquis_le", "mis_en_service_le", "peremption", "format", "poids_g", "kcal",
    "entretien_mois", "entretien_le", "montant", "remplissage", "etat_achat", "garantie_mois", "prix", "vendeur",
    "notice", "puissance_w", "longueur_m", "section_mm2", "volume_l"};

// Every field set, each to a value no other field has.
Objet objet_complet() {
    Objet o;
    o.id = 41;
    o.habitation_id = 3;
    o.piece_uid = "cuisine-1";
    o.contenant_id = 17;
    o.genre = "lampe-torche";
    // Accents and quotation marks here, and the newline in notes, make the round trip go through
    // UTF-8 and JSON escaping.
    o.nom = "Lampe « frontale » de l'entrée";
    o.quantite = 2.5;
    // 0.1 has no exact binary form, so it comes back equal only if enough digits are written.
    o.x = 0.1;
    o.y = 0.75;
    o.etiquettes = {"secours", "été"};
    o.notes = "ligne 1\nligne 2";
    o.marque = "Marque";
    o.modele = "M-2";
    o.numero_serie = "SN 0042";
    o.acquis_le = "2023-04-05";
    o.mis_en_service_le = "2023-04-06";
    o.peremption = "2030-01-31";
    o.retire_le = "2024-02-01";
    o.motif_retrait = "perdu";
    o.photo = true;
    o.format = "aa";
    o.poids_g = 180.25;
    o.kcal = 0.5;
    o.entretien_mois = 6;
    o.entretien_le = "2024-01-10";
    o.montant = 150;
    o.remplissage = 40;
    o.etat_achat = "occasion";
    o.garantie_mois = 24;
    o.prix = 19.99;
    o.vendeur = "Quincaillerie";
    o.notice = "https://example.invalid/notice";
    o.puissance_w = 3.5;
    o.longueur_m = 25;
    o.section_mm2 = 1.5;
    o.volume_l = 0.33;
    o.garantie_prevue_mois = 12;
    o.garantie_jusquau = "2025-04-05";
    o.poids_prevu_g = 200;
    o.kcal_prevues = 1.5;
    o.volume_prevu_l = 0.5;
    o.entretien_prevu_mois = 3;
    o.prochain_entretien = "2024-07-10";
    o.ajoute_le = "2023-04-07";
    o.peremption_estimee = "2031-01-01";
    o.a_remplacer_le = "2033-04-06";
    return o;
}

// What the reader keeps of `o`: the fields it does not read back at their defaults.
Objet sans_champs_non_lus(Objet o) {
    // The defaults are taken from a new Objet, so a changed default needs no edit here. A new
    // field that is written but not read back must be added below, or the comparisons of full
    // objects fail.
    const Objet defaut;
    o.retire_le = defaut.retire_le;
    o.motif_retrait = defaut.motif_retrait;
    o.photo = defaut.photo;
    o.garantie_prevue_mois = defaut.garantie_prevue_mois;
    o.garantie_jusquau = defaut.garantie_jusquau;
    o.poids_prevu_g = defaut.poids_prevu_g;
    o.kcal_prevues = defaut.kcal_prevues;
    o.volume_prevu_l = defaut.volume_prevu_l;
    o.entretien_prevu_mois = defaut.entretien_prevu_mois;
    o.prochain_entretien = defaut.prochain_entretien;
    o.ajoute_le = defaut.ajoute_le;
    o.peremption_estimee = defaut.peremption_estimee;
    o.a_remplacer_le = defaut.a_remplacer_le;
    return o;
}

std::vector<std::string> cles(const ordered_json& j) {
    std::vector<std::string> sortie;
    // An ordered_json is walked in insertion order, which for parsed text is the order of the keys
    // in that text.
    for (const auto& [cle, valeur] : j.items()) sortie.push_back(cle);
    return sortie;
}

TEST(Objet, FullObjectSentAsTextKeepsItsKeyOrderAndReadsBack) {
    const Objet o = objet_complet();
    const std::string texte = objet_en_json(o).dump();
    // The ordered reader is needed to check the order: the plain nlohmann::json sorts its keys by
    // name.
    const ordered_json relu = lire_json_strict_ordonne(texte);
    EXPECT_EQ(cles(relu), cles_attendues);
    // Three of the fields the reader ignores: they must still be written, with their real values.
    EXPECT_EQ(relu["retire_le"], "2024-02-01");
    EXPECT_EQ(relu["photo"], true);
    EXPECT_EQ(relu["a_remplacer_le"], "2033-04-06");
    // Shortest forms that read back to the same value; integers stay integers.
    EXPECT_NE(texte.find(R"("quantite":2.5,)"), std::string::npos) << texte;
    // The comma belongs to the searched text: without it, a longer form such as 19.990000000000002
    // would be found as well.
    EXPECT_NE(texte.find(R"("prix":19.99,)"), std::string::npos) << texte;
    // montant is set from the integer 150 but written as 150.0, so it is a floating-point number,
    // unlike entretien_mois.
    EXPECT_NE(texte.find(R"("montant":150.0,)"), std::string::npos) << texte;
    EXPECT_NE(texte.find(R"("entretien_mois":6,)"), std::string::npos) << texte;

    EXPECT_EQ(objet_depuis_json(relu), sans_champs_non_lus(o));
    // The plain reader has lost the key order and the result is the same, since an object is read
    // by name.
    EXPECT_EQ(objet_depuis_json(lire_json_strict(texte)), sans_champs_non_lus(o));
}

TEST(Objet, ArrayFormHoldsTheReadFieldsInOrder) {
    const ordered_json objet = objet_en_json(objet_complet());
    ordered_json liste = ordered_json::array();
    // An array carries no names, so position alone says which field a value is for: moving one
    // entry of cles_lues would shift values into other fields. objet is const, and operator[] then
    // needs each key to be present.
    for (const auto& cle : cles_lues) liste.push_back(objet[cle]);
    EXPECT_EQ(objet_depuis_json(liste), sans_champs_non_lus(objet_complet()));
}

TEST(Objet, MinimalObjectTakesTheDefaultsAndIsWrittenWhole) {
    // habitation_id and genre are the two keys that cannot be left out.
    const Objet lu = objet_depuis_json(nlohmann::json::parse(R"({"habitation_id": 3, "genre": "lampe-torche"})"));
    Objet attendu;
    attendu.habitation_id = 3;
    attendu.genre = "lampe-torche";
    EXPECT_EQ(lu, attendu);
    // A quantity left out is 1, not 0, while the optional numbers and the expiry date stay empty.
    EXPECT_EQ(lu.quantite, 1.0);
    EXPECT_FALSE(lu.id || lu.contenant_id || lu.x || lu.y || lu.peremption);

    Objet inconnu = attendu;
    // Writing does not refuse a kind outside the catalogue: it gives the same keys, with null
    // where there is nothing to derive, as for a_remplacer_le.
    inconnu.genre = "genre-hors-catalogue";
    const ordered_json ecrit = objet_en_json(inconnu);
    EXPECT_EQ(cles(ecrit), cles_attendues);
    // An empty optional is written as null, an empty text as "" and the quantity as 1.0; no key is
    // dropped for being empty. Only the start of the text is compared.
    const std::string debut = R"({"id":null,"habitation_id":3,"piece_uid":"","contenant_id":null,)"
                              R"("genre":"genre-hors-catalogue","nom":"","quantite":1.0,"x":null,"y":null,)";
    EXPECT_EQ(ecrit.dump().substr(0, debut.size()), debut);
    EXPECT_EQ(ecrit["etiquettes"], ordered_json::array());
    EXPECT_EQ(ecrit["photo"], false);
    EXPECT_TRUE(ecrit["a_remplacer_le"].is_null());
}

TEST(Objet, NumbersThatAreNotFiniteAreWrittenAsNull) {
    Objet o = objet_complet();
    o.quantite = std::numeric_limits<double>::infinity();
    o.poids_g = std::nan("");
    o.kcal_prevues = -std::numeric_limits<double>::infinity();
    const ordered_json ecrit = objet_en_json(o);
    // JSON has no infinity or NaN. The value is looked at before any dump, so the null was put
    // there by objet_en_json and not by the library, which would also print null for such a
    // number.
    EXPECT_TRUE(ecrit["quantite"].is_null());
    EXPECT_TRUE(ecrit["poids_g"].is_null());
    EXPECT_TRUE(ecrit["kcal_prevues"].is_null());
    EXPECT_EQ(cles(ecrit), cles_attendues);
}

TEST(Objet, UnreadKeysUnknownKeysAndNullOptionalsChangeNothing) {
    // The closing brace is left out on purpose: each remainder below adds its keys and closes the
    // object.
    const char* base = R"({"habitation_id": 3, "genre": "lampe-torche")";
    Objet attendu;
    attendu.habitation_id = 3;
    attendu.genre = "lampe-torche";
    // The first two remainders hold keys the reader skips, some with a wrong type, such as a
    // number for prochain_entretien: a skipped key is not type-checked. The third has unknown
    // keys, among them Nom and nöm, which must not pass for nom. The last gives null to optional
    // fields, which equals leaving them out.
    for (const char* reste :
         {R"(, "retire_le": "2024-01-01", "motif_retrait": "perdu", "photo": true})",
          R"(, "ajoute_le": "2020-01-01", "prochain_entretien": 5, "garantie_prevue_mois": "x", "a_remplacer_le": []})",
          R"(, "Nom": "casse", "nöm": "accent", "inconnu": {"a": 1}})",
          R"(, "id": null, "x": null, "y": null, "contenant_id": null, "peremption": null, "volume_l": null})"}) {
        const std::string texte = std::string(base) + reste;
        EXPECT_EQ(objet_depuis_json(lire_json_strict(texte)), attendu) << texte;
    }

    const Objet demi = objet_depuis_json(nlohmann::json::parse(
        R"({"habitation_id": 3, "genre": "g", "x": 0.5, "quantite": 2, "id": -9223372036854775808})"));
    // x may come without y.
    EXPECT_EQ(demi.x, 0.5);
    EXPECT_EQ(demi.y, std::nullopt);  // the pair is checked when saving or moving, not here
    // An integer is accepted where a number is expected; the reverse, 3.0 for an integer, is
    // refused in the next test.
    EXPECT_EQ(demi.quantite, 2.0);
    // The lowest 64-bit integer must pass unchanged, without a detour through a double.
    EXPECT_EQ(demi.id, std::numeric_limits<std::int64_t>::min());
}

TEST(Objet, RefusalsNameTheFieldWhatWasFoundAndWhatItTakes) {
    struct Cas {
        std::string texte;
        const char* francais;
        const char* anglais;
    };
    // 33 values with one of them replaced.
    const auto liste = [](std::size_t i, const char* valeur) {
        ordered_json l = ordered_json::array();
        for (const auto& cle : cles_lues) l.push_back(objet_en_json(objet_complet())[cle]);
        // valeur is JSON text, so a bare 1 gives an integer and a quoted one gives a string.
        l[i] = ordered_json::parse(valeur);
        return l.dump();
    };
    // Made of nulls, which habitation_id would refuse as well. The expected message speaks of the
    // length, so the length has to be checked before any value.
    const std::string trente_deux = [] {
        ordered_json l = ordered_json::array();
        for (int i = 0; i < 32; ++i) l.push_back(nullptr);
        return l.dump();
    }();
    const std::string trente_quatre = [] {
        ordered_json l = ordered_json::array();
        for (int i = 0; i < 34; ++i) l.push_back(nullptr);
        return l.dump();
    }();
    // The order of the checks shows in the messages. With genre 5 and no habitation_id, the wrong
    // type is reported, so the keys present are checked before the missing ones; with nothing
    // present, habitation_id is named first. 9223372036854775808 is one more than the largest
    // signed 64-bit integer and has a wording of its own. Only optional fields take null: nom and
    // quantite refuse it. An element of a list is named by its index from 0, as in etiquettes[1].
    // For 0 values French keeps the singular and English takes the plural.
    const Cas cas[] = {
        {R"({"genre": "lampe-torche"})", "champ « habitation_id » : manquant", "field `habitation_id`: missing"},
        {R"({"habitation_id": 3})", "champ « genre » : manquant", "field `genre`: missing"},
        {R"({})", "champ « habitation_id » : manquant", "field `habitation_id`: missing"},
        {R"({"genre": 5})", "champ « genre » : texte attendu, entier reçu", "field `genre`: string expected, got an integer"},
        {R"({"habitation_id": 3.0, "genre": "g"})", "champ « habitation_id » : entier attendu, nombre décimal reçu",
         "field `habitation_id`: integer expected, got a decimal number"},
        {R"({"habitation_id": "3", "genre": "g"})", "champ « habitation_id » : entier attendu, texte reçu",
         "field `habitation_id`: integer expected, got a string"},
        {R"({"habitation_id": null, "genre": "g"})", "champ « habitation_id » : entier attendu, null reçu",
         "field `habitation_id`: integer expected, got null"},
        {R"({"habitation_id": 9223372036854775808, "genre": "g"})",
         "champ « habitation_id » : entier attendu, entier au-delà de 64 bits reçu",
         "field `habitation_id`: integer expected, got an integer beyond 64 bits"},
        {R"({"habitation_id": 3, "genre": "g", "nom": null})", "champ « nom » : texte attendu, null reçu",
         "field `nom`: string expected, got null"},
        {R"({"habitation_id": 3, "genre": "g", "quantite": "1"})", "champ « quantite » : nombre attendu, texte reçu",
         "field `quantite`: number expected, got a string"},
        {R"({"habitation_id": 3, "genre": "g", "quantite": null})", "champ « quantite » : nombre attendu, null reçu",
         "field `quantite`: number expected, got null"},
        {R"({"habitation_id": 3, "genre": "g", "x": true})", "champ « x » : nombre attendu, booléen reçu",
         "field `x`: number expected, got a boolean"},
        {R"({"habitation_id": 3, "genre": "g", "entretien_mois": 1.5})",
         "champ « entretien_mois » : entier attendu, nombre décimal reçu",
         "field `entretien_mois`: integer expected, got a decimal number"},
        {R"({"habitation_id": 3, "genre": "g", "contenant_id": {}})", "champ « contenant_id » : entier attendu, objet reçu",
         "field `contenant_id`: integer expected, got an object"},
        {R"({"habitation_id": 3, "genre": "g", "acquis_le": 20240101})", "champ « acquis_le » : texte attendu, entier reçu",
         "field `acquis_le`: string expected, got an integer"},
        {R"({"habitation_id": 3, "genre": "g", "etiquettes": "a"})",
         "champ « etiquettes » : liste de textes attendue, texte reçu",
         "field `etiquettes`: array of strings expected, got a string"},
        {R"({"habitation_id": 3, "genre": "g", "etiquettes": ["a", 2]})",
         "champ « etiquettes[1] » : texte attendu, entier reçu", "field `etiquettes[1]`: string expected, got an integer"},
        {R"({"habitation_id": 3, "genre": "g", "volume_l": [1]})", "champ « volume_l » : nombre attendu, liste reçue",
         "field `volume_l`: number expected, got an array"},
        {liste(1, "null"), "champ « habitation_id » : entier attendu, null reçu",
         "field `habitation_id`: integer expected, got null"},
        {liste(17, "1"), "champ « format » : texte attendu, entier reçu", "field `format`: string expected, got an integer"},
        {liste(32, R"("1")"), "champ « volume_l » : nombre attendu, texte reçu",
         "field `volume_l`: number expected, got a string"},
        {trente_deux, "liste de 32 valeurs au lieu de 33", "array of 32 values instead of 33"},
        {trente_quatre, "liste de 34 valeurs au lieu de 33", "array of 34 values instead of 33"},
        {"[3]", "liste de 1 valeur au lieu de 33", "array of 1 value instead of 33"},
        {"[]", "liste de 0 valeur au lieu de 33", "array of 0 values instead of 33"},
        {R"("lampe")", "objet ou liste attendu, texte reçu", "object or array expected, got a string"},
        {"null", "objet ou liste attendu, null reçu", "object or array expected, got null"},
        {"3", "objet ou liste attendu, entier reçu", "object or array expected, got an integer"},
    };
    for (const auto& k : cas) {
        // Each case goes through both readers, which must lead to the same messages although they
        // return different JSON types.
        for (int ordonne = 0; ordonne < 2; ++ordonne) {
            try {
                if (ordonne) objet_depuis_json(lire_json_strict_ordonne(k.texte));
                else objet_depuis_json(lire_json_strict(k.texte));
                // Not an exception, so the catch below does not swallow it; the loop goes on to
                // the next case.
                ADD_FAILURE() << "accepted: " << k.texte;
            } catch (const Erreur& e) {
                // A single thrown Erreur gives both languages, chosen when the text is asked for.
                EXPECT_EQ(e.texte(Langue::francais), k.francais) << k.texte;
                EXPECT_EQ(e.texte(Langue::anglais), k.anglais) << k.texte;
            }
        }
    }
}

TEST(Objet, UsefulnessAndCountPairsAreWrittenInOrderAsIntegers) {
    // Starts with a key already in place, to show that the helpers append after it and leave it
    // alone.
    ordered_json sortie = {{"genre", "lampe-torche"}};
    // The three levels are passed in the order maison, a_pied, voiture, and a level of 0 is
    // written rather than left out.
    serialiser_utilite(sortie, 3, 0, 2);
    // The total comes first, then the number up to date. Both are plain integers, so swapping them
    // would compile and only show in the output.
    serialiser_compte_a_jour(sortie, "extincteurs", 4, 1);
    // A pair of zeros still gets its key.
    serialiser_compte_a_jour(sortie, "detecteurs", 0, 0);
    EXPECT_EQ(sortie.dump(), R"({"genre":"lampe-torche","utilite":{"maison":3,"a_pied":0,"voiture":2},)"
                             R"("extincteurs":{"total":4,"a_jour":1},"detecteurs":{"total":0,"a_jour":0}})");
}

}  // namespace
}  // namespace tarvik::objets
