// tarvik-radio's household-network verbs: each answers what the library
// answers, and the JSON forms of the Wi-Fi frames come back unchanged.
#include "radio/reseau/cles_groupe.h"
#include "radio/reseau/constantes.h"
#include "radio/reseau/session_foyer.h"

#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/radio/reseau/foyer_essai.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tarvik::radio::reseau {
namespace {

// Runs the tool through a shell and drops its error stream, so refusals are checked on standard
// output and by the exit code. `arguments` is shell text: callers quote JSON and paths themselves,
// while hexadecimal needs no quoting.
test::Sortie radio(const std::string& arguments) {
    return test::lancer(test::guillemets(test::programme_radio()) + " " + arguments + " 2>/dev/null");
}

// Text that is not JSON makes the parse throw, so an unexpected refusal from the tool fails the
// test here.
nlohmann::json json_de(const test::Sortie& s) { return nlohmann::json::parse(s.texte); }

// Two lowercase digits per byte, high half first: 0xac gives "ac". The tool's answers are compared
// as text, so the case matters.
std::string hex(std::span<const std::uint8_t> o) {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string h;
    for (const std::uint8_t b : o) {
        h += chiffres[b >> 4];
        h += chiffres[b & 15];
    }
    return h;
}

TEST(OutilReseau, AddressesConstantsAndKeys) {
    for (const auto& [adresse, attendu] : {std::pair{"172.31.255.255", "true\n"}, {"172.32.0.1", "false\n"},
                                           {"[fe80::1]:48871", "true\n"}, {"::ffff:10.0.0.1", "false\n"}})
        EXPECT_EQ(radio(std::string("adresse-locale ") + test::guillemets(adresse)).texte, attendu) << adresse;
    // Text that is no address is an error with exit code 1, not a "false".
    const auto illisible = radio("adresse-locale machine");
    EXPECT_EQ(illisible.code, 1);
    EXPECT_EQ(illisible.texte, "adresse illisible : « machine »\n");

    const auto constantes = json_de(radio("constantes"));
    // Sizes are in bytes and the tool prints hexadecimal, so the 14 bytes of `libelle_foyer` must
    // come out as 28 digits.
    const std::pair<const char*, std::size_t> tailles[] = {
        {"libelle_foyer", 14},     {"mot_groupe_foyer", 5},   {"mot_client", 6},         {"mot_serveur", 7},
        {"libelle_wifi", 13},      {"mot_groupe_wifi", 6},    {"mot_trame_wifi", 7},     {"libelle_transfert", 18},
        {"mot_passe_liaison", 7},  {"identite_rejoint", 14},  {"identite_invite", 13},   {"libelle_liaison", 16},
        {"mot_graine", 6},
    };
    // Comparing the counts catches a constant that the tool prints but the table does not list.
    ASSERT_EQ(constantes.size(), std::size(tailles));
    for (const auto& [role, taille] : tailles) EXPECT_EQ(constantes[role].get<std::string>().size(), 2 * taille) << role;
    EXPECT_EQ(constantes["libelle_foyer"], hex(octets_de(libelle_foyer)));

    // The key's bytes count up from 9 to 40, so a swapped or dropped byte changes every result
    // derived from it.
    const Cle32 cle = essai::cle_de(9);
    const std::string k = hex(cle.octets());
    EXPECT_EQ(json_de(radio("groupe-foyer " + k)), hex(identifiant_groupe_foyer(cle)));
    EXPECT_EQ(json_de(radio("groupe-wifi 00112233445566778899aabbccddeeff")),
              hex(identifiant_groupe_wifi(Octets{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb,
                                                 0xcc, 0xdd, 0xee, 0xff})));
    IdentifiantEmetteur emetteur{};
    emetteur[15] = 1;
    EXPECT_EQ(json_de(radio("cle-wifi " + k + " " + hex(emetteur))), hex(deriver_cle_wifi(cle.octets(), emetteur).octets()));

    // The hellos contain random bytes, so the expected keys are derived from these same two hellos
    // on each run and not written out as fixed values.
    const Bonjour c = ecrire_bonjour_foyer(identifiant_groupe_foyer(cle), octets_aleatoires(), 1);
    const Bonjour s = ecrire_bonjour_foyer(identifiant_groupe_foyer(cle), octets_aleatoires(), 2);
    const ClesFoyer cles = deriver_cles_foyer(cle, c, s);
    // The order is fixed on both sides: client hello before server hello in the arguments, client
    // key before server key in the answer.
    EXPECT_EQ(json_de(radio("cles-foyer " + k + " " + hex(c) + " " + hex(s))),
              nlohmann::json::array({hex(cles.client.octets()), hex(cles.serveur.octets())}));
    // Dropping two digits removes one byte, which leaves 31 of the 32.
    const auto courte = radio("groupe-foyer " + k.substr(2));
    EXPECT_EQ(courte.code, 1);
    EXPECT_EQ(courte.texte, "clé de 32 octets attendue, 31 reçus\n");
}

TEST(OutilReseau, HouseholdFramesGoOutAndBackUnderTheCounterGiven) {
    const std::string k = hex(essai::cle_de(3).octets());
    // These texts are compared with the tool's output character for character, so they must keep
    // its key order and have no spaces. The second row covers a frame with an empty body.
    for (const char* trame : {R"({"genre":"Sommaire","octets":"0102ff"})", R"({"genre":"Lot","octets":""})",
                              R"({"genre":"Fin"})"}) {
        const auto ecrite = radio("trame-foyer-ecrire " + k + " 41 " + test::guillemets(trame));
        ASSERT_EQ(ecrite.code, 0) << trame;
        const std::string octets = json_de(ecrite);
        EXPECT_EQ(radio("trame-foyer-lire " + k + " 41 " + octets).texte, std::string(trame) + "\n");
        // The counter is part of the nonce, so reading under 40 what was sealed under 41 fails
        // authentication, exactly as a wrong key would.
        EXPECT_EQ(radio("trame-foyer-lire " + k + " 40 " + octets).texte,
                  "trame altérée ou chiffrée avec une autre clé : connexion coupée\n");
    }
    // An `Erreur` frame is written like the others, but reading it back counts as a failure: exit
    // code 1, with the other device's text after a prefix.
    const std::string erreur = json_de(radio("trame-foyer-ecrire " + k + " 0 " + test::guillemets(R"({"genre":"Erreur","texte":"non"})")));
    const auto lue = radio("trame-foyer-lire " + k + " 0 " + erreur);
    EXPECT_EQ(lue.code, 1);
    EXPECT_EQ(lue.texte, "l'autre appareil : non\n");
    // The four bytes announce a length of 15, less than the 16-byte tag that even an empty
    // plaintext carries, so no sealed frame can have it.
    EXPECT_EQ(radio("trame-foyer-lire " + k + " 0 0000000f").texte, "trame altérée : connexion coupée\n");
}

TEST(OutilReseau, EveryWifiKindsJsonGoesToBytesAndBack) {
    // Several values sit at the edge of their type, such as 18446744073709551615 for 64 bits and
    // 4294967295 for 32, and would change if they passed through a floating-point or narrower
    // number. The negative latitude checks that the sign survives. The Remise must stay at index
    // 3, because a check below refers to it by position.
    const char* trames[] = {
        R"({"genre":"Presence","libelle":"Maison","objets":18446744073709551615,"messages":5})",
        R"({"genre":"Echo","octets":"00ff"})",
        R"({"genre":"EchoRetour","octets":""})",
        R"({"genre":"Remise","numero":0,"vers":4294967295,"message":{"genre":"TexteGroupe","numero":7,"texte":"BONJOUR"}})",
        R"({"genre":"AccuseRemise","numero":4294967295})",
        R"({"genre":"SommaireObjets","min":0,"max":9,"entrees":[{"id":30064771114,"revision":42,"auteur":7}]})",
        R"({"genre":"Objets","objets":[{"id":9,"revision":1,"auteur":1,"genre":"Retrait"}]})",
        R"({"genre":"SommaireMessages","min":1,"max":2,"empreintes":[1,2]})",
        R"({"genre":"Messages","messages":[{"origine":5,"le_ms":1700000000000,"message":{"genre":"Texte","texte":"Tout va bien"}}]})",
        R"({"genre":"Terminaux","terminaux":[{"noeud":16909060,"indicatif":"F4ABC","latitude":-488566000,"longitude":23522000,"le_ms":42}]})",
        R"({"genre":"TrameNumeros","a":65535,"b":0,"c":1,"octets":"fffe"})",
    };
    for (const char* trame : trames) {
        const auto encodee = radio("trame-wifi-encoder " + test::guillemets(trame));
        ASSERT_EQ(encodee.code, 0) << trame << "\n" << encodee.texte;
        // The whole line is compared as text, so key order and the spelling of numbers must
        // survive as well as the values.
        EXPECT_EQ(radio("trame-wifi-decoder " + json_de(encodee).get<std::string>()).texte, std::string(trame) + "\n");
    }
    // The first byte gives the kind of frame, and 0x0c is 12.
    const auto refus = radio("trame-wifi-decoder 0c");
    EXPECT_EQ(refus.code, 1);
    EXPECT_EQ(refus.texte, "trame Wi-Fi inconnue : 12\n");
    // A Remise's message given as its bytes is shown decoded; bytes that are
    // no message are named as the Remise's.
    const std::string en_octets = json_de(radio("trame-wifi-encoder " + test::guillemets(
        R"({"genre":"Remise","numero":0,"vers":4294967295,"message":"0b07424f4e4a4f5552"})")));
    // In the inner message, 07 is the number and the seven bytes after it are the letters of
    // BONJOUR. The text has no length before it and runs to the end.
    EXPECT_EQ(radio("trame-wifi-decoder " + en_octets).texte, std::string(trames[3]) + "\n");
    // The final byte, ff, is the type of the inner message, hence 255 in the error.
    const auto illisible = radio("trame-wifi-decoder 04010500000001ff");
    EXPECT_EQ(illisible.code, 1);
    EXPECT_EQ(illisible.texte, "message de la remise: type de message inconnu : 255\n");
    // Device 300, "Salon", marker 7, port 48871.
    EXPECT_EQ(radio("presence ac020553616c6f6e07e7fd02").texte,
              R"({"appareil":300,"nom":"Salon","marqueur":7,"port":48871})" "\n");
}

TEST(OutilReseau, TransferFramesGoToBytesAndBackWithTheirDebugForm) {
    // The second text stands inside a JSON string in the decoder's answer, so its quotes are
    // written here with their backslashes.
    const std::pair<const char*, const char*> trames[] = {
        {R"({"genre":"Catalogue"})", "Catalogue"},
        {R"({"genre":"Lire","offre":"p","chemin":"carte.pmtiles","decalage":65536})",
         R"(Lire {offre: \"p\", chemin: \"carte.pmtiles\", decalage: 65536})"},
        {R"({"genre":"Offres","offres":[{"id":"p","genre":"Pack","nom":"Carte","version":"3","octets":9,"sha256":"00","pour":4294967295,"le_ms":1}]})",
         R"(Offres([Offre {id: \"p\", genre: Pack, nom: \"Carte\", version: \"3\", octets: 9, sha256: \"00\", pour: 4294967295, le_ms: 1}]))"},
        {R"({"genre":"Debut","taille":18446744073709551615})", "Debut {taille: 18446744073709551615}"},
        {R"({"genre":"Donnees","octets":"00ff"})", "Donnees([0, 255])"},
        {R"({"genre":"Fin"})", "Fin"},
        {R"({"genre":"Erreur","texte":"non"})", R"(Erreur(\"non\"))"},
    };
    for (const auto& [trame, debug] : trames) {
        const auto encodee = radio("trame-transfert-encoder " + test::guillemets(trame));
        ASSERT_EQ(encodee.code, 0) << trame << "\n" << encodee.texte;
        // The debug field is inserted just before the closing brace: {"genre":"Fin"} becomes
        // {"genre":"Fin","debug":"Fin"}.
        std::string attendu(trame);
        // The decoder answers the same JSON with the debug form last.
        attendu.insert(attendu.size() - 1, std::string(",\"debug\":\"") + debug + "\"");
        EXPECT_EQ(radio("trame-transfert-decoder " + json_de(encodee).get<std::string>()).texte, attendu + "\n");
    }
    // Inside this loop `hex` is the input text and hides the function of that name. In 03010003, a
    // catalogue of one offer has an empty id and then genre 3. In 03818001, the count is 1 + 0 ×
    // 128 + 1 × 16384 = 16385, and it is refused although no offer follows.
    for (const auto& [hex, refus] : {std::pair{"08", "trame de transfert inconnue : 8"}, {"03010003", "genre d'offre inconnu : 3"},
                                     {"03818001", "catalogue de 16385 offres refusé"}}) {
        const auto r = radio(std::string("trame-transfert-decoder ") + hex);
        EXPECT_EQ(r.code, 1) << hex;
        EXPECT_EQ(r.texte, std::string(refus) + "\n");
    }
    // FIPS 180-2's one-block example.
    test::DossierTemporaire dossier;
    // The file holds just the three bytes "abc", with no line end, which would change the digest.
    EXPECT_EQ(json_de(radio("empreinte-fichier " + test::guillemets(dossier.ecrire("abc", "abc").string()))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace tarvik::radio::reseau
