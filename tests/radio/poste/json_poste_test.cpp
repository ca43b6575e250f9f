/*
 * Checks the JSON readers and writers of the station's records from both ends: text that must come
 * back unchanged, and text that must be refused. Complete records are written as constants, read
 * into structures and written again, then compared as text, so key order, nulls and number format
 * all count. Further tests cover defaults, the array form of a record, lists that drop bad
 * elements, and a writer that must agree with the JSON tree. Floats get special care, since a
 * locale or a widening to double would change their text.
 */
#include "radio/poste/json_poste.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "moteur/commun/erreur.h"
#include "tests/kit/locale_francaise.h"

namespace tarvik::radio {
namespace {

// Keys stand in the order the writer uses, since the comparison is on the text. 4294967295 is the
// largest 32-bit value, and 6.4 has no exact binary form, so it also tests the short float output.
constexpr const char* message_complet =
    R"({"id":7,"le_ms":1700000000000,"de":1,"vers":4294967295,"genre":"reponse","texte":"Oui","position":[48.5,-2.25],)"
    R"("etat":"recu","erreur":null,"question":12,"reponse":{"empreinte_index":9,"passages":[3,4],"refus":false},)"
    R"("snr":6.4,"numero":null,"lu":true,"recu_par":[5,6]})";

// Holds null beside real values, so that the round trip tells an absent position from a present
// battery level.
constexpr const char* contact_complet =
    R"({"noeud":42,"indicatif":"Base","vu_le_ms":100,"position":null,"statut":"OK","pelmun":true,)"
    R"("position_le_ms":null,"snr":-7.25,"batterie":80,"secteur":false,"batterie_le_ms":90})";

constexpr const char* transfert_complet =
    R"({"id":"t1","source":3,"indicatif":"Cuisine","genre":"fichier","offre":"o1","nom":"plan.gpx","version":"1",)"
    R"("octets":2048,"sha256":"ab","pour":4294967295,"fait":1024,"debit":12.5,"etat":"en-cours","erreur":null,)"
    R"("le_ms":77,"chemin":null,"masque":false})";

constexpr const char* groupe_complet =
    R"({"cle":"k","actif":true,"nom":"Maison","appareils":[{"appareil":1,"nom":"A","vu":2,"synchro":null}]})";

// Messages and groups go through functions that return text, contacts and transfers through a JSON
// tree that is then dumped. Both routes must give the same compact text, without spaces.
TEST(JsonPoste, EveryRecordWrittenReadsBackToTheSameText) {
    EXPECT_EQ(ecrire_message_radio(lire_message_radio(message_complet)), message_complet);
    EXPECT_EQ(contact_en_json(lire_contact(contact_complet)).dump(), contact_complet);
    EXPECT_EQ(transfert_en_json(lire_transfert(transfert_complet)).dump(), transfert_complet);
    EXPECT_EQ(ecrire_groupe_appareils(lire_groupe_appareils_texte(groupe_complet)), groupe_complet);
    const std::string objet = R"({"objet":"05a0","de":0,"le_ms":3,"a_diffuser":true})";
    EXPECT_EQ(ecrire_objet_enregistre(lire_objet_enregistre(objet)), objet);
}

TEST(JsonPoste, WritersGiveEveryKeyNullsAndShortFloats) {
    // The recipient is not set here; the 4294967295 expected below is therefore the structure's
    // own default.
    MessageRadio m{.id = 1, .le_ms = 2, .de = 3, .genre = "texte", .texte = "Salut", .etat = "emis"};
    // JSON has no NaN. Only the bad coordinate turns into null, and the array keeps its two
    // places.
    m.position = std::array<double, 2>{NAN, 2.5};
    // Widened plainly to double, 6.4f would print as 6.400000095367432; the expected text has 6.4.
    m.snr = 6.4f;
    EXPECT_EQ(ecrire_message_radio(m),
              R"({"id":1,"le_ms":2,"de":3,"vers":4294967295,"genre":"texte","texte":"Salut","position":[null,2.5],)"
              R"("etat":"emis","erreur":null,"question":null,"reponse":null,"snr":6.4,"numero":null,"lu":false,)"
              R"("recu_par":[]})");
    m.snr = INFINITY;
    EXPECT_NE(ecrire_message_radio(m).find(R"("snr":null)"), std::string::npos);
    Transfert t{.id = "x", .genre = "pack", .etat = "termine"};
    t.debit = NAN;
    EXPECT_NE(ecrire_transferts({t}).find(R"("debit":null)"), std::string::npos);
    EXPECT_EQ(ecrire_contacts({}), "[]");
    // An exact comparison on purpose: 0.1f cast to double is 0.10000000149011612, which differs
    // from 0.1.
    EXPECT_EQ(reel_court(0.1f), 0.1);
}

// The window sets LC_NUMERIC from LANG: under French the module's 3.71 V and
// a contact's 6.5 dB once came out as 3 and 6.
TEST(JsonPoste, FloatsKeepTheirDecimalsUnderTheFrenchLocale) {
    // Must live until the end of the test, as the checks below need the decimal comma in force. A
    // conversion that follows the locale stops at the point and reads 3.71 as 3.
    const test::LocaleFrancaise francais;
    EXPECT_EQ(reel_court(3.71f), 3.71);
    Contact c{.noeud = 1};
    c.snr = 6.5f;
    EXPECT_EQ(contact_en_json(c)["snr"].dump(), "6.5");
    // The comma in the searched text closes the number, so 6.50 or 6.5000001 would not match.
    EXPECT_NE(ecrire_contacts({c}).find(R"("snr":6.5,)"), std::string::npos);
    const EtatModule module{.charge = 80, .tension_v = 3.71f, .le_ms = 5};
    EXPECT_EQ(etat_module_en_json(module).dump(),
              R"({"charge":80,"secteur":false,"tension_v":3.71,"le_ms":5,"autonomie_min":null})");
}

TEST(JsonPoste, MissingOptionalKeysTakeTheirDefaults) {
    const auto m = lire_message_radio(
        R"({"id":1,"le_ms":2,"de":3,"vers":4,"genre":"texte","texte":"a","etat":"lu"})");
    EXPECT_FALSE(m.lu);
    EXPECT_TRUE(m.recu_par.empty());
    // An absent key leaves the optional empty; one filled by mistake makes the whole condition
    // true.
    EXPECT_FALSE(m.position || m.erreur || m.question || m.reponse || m.snr || m.numero);
    const auto c = lire_contact(R"({"noeud":1,"indicatif":"","vu_le_ms":0})");
    EXPECT_FALSE(c.pelmun || c.secteur);
    const auto t = lire_transfert(
        R"({"id":"a","source":1,"indicatif":"b","genre":"pack","offre":"o","nom":"n","version":"v","octets":1,)"
        R"("pour":2,"fait":0,"etat":"en-attente","le_ms":5})");
    EXPECT_EQ(t.sha256, "");
    EXPECT_EQ(t.debit, 0);
    EXPECT_FALSE(t.masque);
    // The keys come in another order than the writer's, which an object allows.
    const auto g = lire_groupe_appareils_texte(R"({"actif":false,"cle":"c"})");
    EXPECT_EQ(g.nom, "");
    EXPECT_TRUE(g.appareils.empty());
}

TEST(JsonPoste, ArrayFormUnknownKeysAndLineEnds) {
    // In the array form a value's place stands for its key, in the writer's order: the eighth is
    // the state, the twelfth the SNR. The last three, numero, lu and recu_par, may be left off.
    const auto m = lire_message_radio(R"([9,2,3,4,"statut","Au calme",null,"remis",null,null,null,1.5])");
    EXPECT_EQ(m.id, 9u);
    EXPECT_EQ(m.etat, "remis");
    EXPECT_EQ(m.snr, 1.5f);
    EXPECT_EQ(lire_contact(R"([5,"Relais",8])").noeud, 5u);
    // An unknown key is skipped with all that is nested under it, so a record with extra fields
    // still reads.
    EXPECT_EQ(lire_contact(R"({"noeud":5,"indicatif":"R","vu_le_ms":8,"futur":{"x":[1]}})").indicatif, "R");
    EXPECT_EQ(lire_contact("{\"noeud\":5,\"indicatif\":\"R\",\"vu_le_ms\":8}\r\n").noeud, 5u);
    EXPECT_EQ(lire_lien_groupe(R"(["https://exemple/#abc"])"), "https://exemple/#abc");
    // Digits are read in either case but written in lower case. An odd count or a character that
    // is not a hexadecimal digit gives an empty result instead of an exception.
    EXPECT_EQ(octets_hexadecimaux("0A0a").value(), (std::vector<std::uint8_t>{10, 10}));
    EXPECT_EQ(en_hexadecimal({0xAB, 0x01}), "ab01");
    EXPECT_FALSE(octets_hexadecimaux("0a0"));
    EXPECT_FALSE(octets_hexadecimaux("0g"));
}

TEST(JsonPoste, InvalidRecordsAreRefused) {
    using Lecteur = std::function<void(std::string_view)>;
    // Each lambda drops the record it reads, so that readers with different return types fit one
    // table.
    const Lecteur message = [](std::string_view t) { lire_message_radio(t); };
    const Lecteur contact = [](std::string_view t) { lire_contact(t); };
    const Lecteur objet = [](std::string_view t) { lire_objet_enregistre(t); };
    const Lecteur transfert = [](std::string_view t) { lire_transfert(t); };
    const Lecteur groupe = [](std::string_view t) { lire_groupe_appareils_texte(t); };
    // Each row breaks one rule. Several sit just past a limit: 4294967296 is one more than 32 bits
    // hold, 65536 one more than 16 bits hold, and the long array has 12 values for a contact's 11
    // keys. 1e300 is a valid double but too large for a float.
    const struct {
        const char* nom;
        Lecteur lire;
        const char* texte;
    } cas[] = {
        {"duplicate key", contact, R"({"noeud":1,"indicatif":"a","vu_le_ms":0,"noeud":2})"},
        {"battery 300", contact, R"({"noeud":1,"indicatif":"a","vu_le_ms":0,"batterie":300})"},
        {"negative node", contact, R"({"noeud":-1,"indicatif":"a","vu_le_ms":0})"},
        {"node above u32", contact, R"({"noeud":4294967296,"indicatif":"a","vu_le_ms":0})"},
        {"missing key", contact, R"({"noeud":1,"vu_le_ms":0})"},
        {"text after the value", contact, R"({"noeud":1,"indicatif":"a","vu_le_ms":0} x)"},
        {"float for integer", contact, R"({"noeud":1.0,"indicatif":"a","vu_le_ms":0})"},
        {"text for bool", contact, R"({"noeud":1,"indicatif":"a","vu_le_ms":0,"pelmun":"oui"})"},
        {"null for bool", contact, R"({"noeud":1,"indicatif":"a","vu_le_ms":0,"secteur":null})"},
        {"position of one number", contact, R"({"noeud":1,"indicatif":"a","vu_le_ms":0,"position":[1]})"},
        {"snr beyond f32", contact, R"({"noeud":1,"indicatif":"a","vu_le_ms":0,"snr":1e300})"},
        {"array too long", contact, R"([1,"a",0,null,null,false,null,null,null,false,null,7])"},
        {"not an object", contact, R"("contact")"},
        {"unknown state", message, R"({"id":1,"le_ms":2,"de":3,"vers":4,"genre":"texte","texte":"a","etat":"perdu"})"},
        {"question above u16", message,
         R"({"id":1,"le_ms":2,"de":3,"vers":4,"genre":"texte","texte":"a","etat":"emis","question":65536})"},
        {"answer without refus", message,
         R"({"id":1,"le_ms":2,"de":3,"vers":4,"genre":"reponse","texte":"a","etat":"recu",)"
         R"("reponse":{"empreinte_index":1,"passages":[]}})"},
        {"object as array", objet, R"(["05",0,1,true])"},
        {"object without a_diffuser", objet, R"({"objet":"05","de":0,"le_ms":1})"},
        {"message state for a transfer", transfert,
         R"({"id":"a","source":1,"indicatif":"b","genre":"pack","offre":"o","nom":"n","version":"v","octets":1,)"
         R"("pour":2,"fait":0,"etat":"lu","le_ms":5})"},
        {"group without cle", groupe, R"({"actif":true})"},
        {"device without vu", groupe, R"({"cle":"c","actif":true,"appareils":[{"appareil":1,"nom":"A"}]})"},
    };
    // EXPECT lets the loop go on after a failure, and the row's name tells which case it was.
    for (const auto& c : cas) EXPECT_THROW(c.lire(c.texte), Erreur) << c.nom;
}

// A bad element costs only itself: battery 300 is dropped and counted, while its neighbours are
// kept, one of them in array form. Text that is not one single list is still refused whole.
TEST(JsonPoste, ListsKeepTheirValidElements) {
    const auto liste = lire_contacts(
        R"( [{"noeud":1,"indicatif":"a","vu_le_ms":0},{"noeud":2,"indicatif":"b","vu_le_ms":0,"batterie":300},)"
        R"([3,"c",0]] )");
    // Stops here on a wrong size, because the next line indexes the second element.
    ASSERT_EQ(liste.valides.size(), 2u);
    EXPECT_EQ(liste.valides[1].noeud, 3u);
    EXPECT_EQ(liste.ecartes, 1u);
    EXPECT_THROW(lire_contacts(R"({"noeud":1})"), Erreur);
    EXPECT_THROW(lire_transferts("[] []"), Erreur);
}

TEST(JsonPoste, IdentityTakesAnObjectOrASingleNumber) {
    // Other keys are ignored in the object form, but the array must hold exactly one number. Zero
    // is refused like a negative or too large value.
    EXPECT_EQ(lire_identite(R"({"noeud":42,"x":1})"), 42u);
    EXPECT_EQ(lire_identite("[42]"), 42u);
    for (const char* t : {R"({"noeud":0})", R"({"noeud":-5})", R"({"x":1})", "[42,43]", "[]", R"({"noeud":42} 1)",
                          R"({"noeud":4294967296})"})
        EXPECT_THROW(lire_identite(t), Erreur) << t;
}

}  // namespace
}  // namespace tarvik::radio

namespace tarvik::radio {
namespace {

// The message line has two writers, one giving text directly and one building a tree. They must
// agree byte for byte, including escapes for control characters, quotes and backslashes.
TEST(JsonPoste, MessageLineMatchesTheJsonTreeForEveryCharacter) {
    // The largest 64-bit value, which a signed or floating conversion would spoil.
    MessageRadio m{.id = 18446744073709551615u, .genre = "texte", .etat = "recu"};
    for (int c = 1; c < 0x80; ++c) m.texte += static_cast<char>(c);
    m.texte += "é€😀";
    m.erreur = "\"guillemets\" \\ barre";
    m.question = 65535;
    m.reponse = ReponseRadio{4294967295u, {}, true};
    // Negative zero equals zero, yet its sign shows in the text, so both writers must treat it
    // alike.
    m.snr = -0.0f;
    m.recu_par = {1, 4294967295u};
    EXPECT_EQ(ecrire_message_radio(m), message_radio_en_json(m).dump());
    // Writing never fails: each byte that is not part of valid UTF-8 (a
    // stray byte, a cut sequence, an encoded surrogate) becomes U+FFFD.
    m.texte = "a\xff\xc3(\xed\xa0\x80z";
    // Traced: FF gives one replacement, C3 without its second byte gives one and the bracket
    // survives, then ED A0 80 gives three, one per byte. The quotes at both ends show that nothing
    // else was added.
    EXPECT_NE(ecrire_message_radio(m).find("\"a\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz\""),
              std::string::npos);
}

}  // namespace
}  // namespace tarvik::radio
