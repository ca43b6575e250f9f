// tarvik-radio, the codecs' shell tool: each kind's JSON form goes to bytes
// and comes back the same, and failures end as the tool promises.
#include "radio/fragments.h"
#include "radio/messages.h"
#include "radio/temps_antenne.h"

#include "tests/kit/chemins.h"
#include "tests/kit/outils_externes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace tarvik::radio {
namespace {

// The arguments go to the shell as written, so a caller has to quote JSON or text with spaces
// itself; just the program's path is quoted here. Standard error is thrown away, which leaves what
// the tool prints on standard output and lets a usage failure show up as an empty text.
test::Sortie radio(const std::string& arguments) {
    return test::lancer(test::guillemets(test::programme_radio()) + " " + arguments + " 2>/dev/null");
}

// The tool prints its hex as a JSON string, quotes included, so it is parsed rather than trimmed.
// Parsing throws on text that is not JSON, so a test that wants a readable failure checks the exit
// code first.
std::string hex_de(const test::Sortie& s) { return nlohmann::json::parse(s.texte).get<std::string>(); }

TEST(TarvikRadio, EveryKindsJsonGoesToBytesAndBack) {
    // The decoder's own form of each kind: encoding it and decoding the
    // bytes prints the same line.
    const char* messages[] = {
        R"({"genre":"Position","position":{"latitude":488566000,"longitude":-23522000,"altitude":35,"temps":1700000000,"batterie":101}})",
        R"({"genre":"Statut","code":5,"position":null})",
        R"({"genre":"Sos","code":10,"position":{"latitude":1,"longitude":2,"altitude":-3,"temps":4,"batterie":255}})",
        R"({"genre":"Texte","texte":"Tout va bien à la maison"})",
        R"({"genre":"ObjetPartage","objet":{"id":30064771114,"revision":42,"auteur":7,"genre":"Retrait"}})",
        R"({"genre":"ObjetPartage","objet":{"id":1,"revision":2,"auteur":3,"genre":"Point","categorie":1,"latitude":450000000,"longitude":-12000000,"nom":"Puits","notes":"","minutes":0,"etat":0,"gravite":0,"fiabilite":0,"acces":0,"texte1":null,"texte2":null,"texte3":null,"attributs":[]}})",
        R"({"genre":"ObjetPartage","objet":{"id":1,"revision":2,"auteur":3,"genre":"PointDate","categorie":2,"latitude":1,"longitude":2,"nom":"Abri","notes":"sec","minutes":29000000,"etat":0,"gravite":0,"fiabilite":0,"acces":0,"texte1":null,"texte2":null,"texte3":null,"attributs":[]}})",
        R"({"genre":"ObjetPartage","objet":{"id":1,"revision":2,"auteur":3,"genre":"Spot","categorie":1,"latitude":1,"longitude":2,"nom":"Puits","notes":"","minutes":5,"etat":1,"gravite":2,"fiabilite":1,"acces":4,"texte1":"20 L","texte2":null,"texte3":"Paul","attributs":["potable"]}})",
        R"({"genre":"ObjetPartage","objet":{"id":9,"revision":1,"auteur":4294967295,"genre":"Zone","categorie":1,"nom":"Repli","sommets":[[100000000,200000000],[105000000,195000000],[0,0]]}})",
        R"({"genre":"ObjetPartage","objet":{"id":9,"revision":1,"auteur":1,"genre":"TrajetPartage","nom":"Vers l'abri","sommets":[[1,2],[3,4],[5,6]],"profils":[0,3]}})",
        R"({"genre":"ObjetPartage","objet":{"id":9,"revision":1,"auteur":1,"genre":"Contribution","cible":30064771114,"nature":1,"etat":2,"gravite":null,"minutes":5,"commentaire":"vu ce matin"}})",
        R"({"genre":"ObjetPartage","objet":{"id":9,"revision":1,"auteur":1,"genre":"FicheFoyer","nom":"Martin","minutes":29000000,"position":[450000000,-12000000],"membres":[{"prenom":"Léa","categorie":0,"annee_naissance":1990}],"ressources":[{"code":1,"valeur":40}]}})",
        R"({"genre":"Question","numero":3,"texte":"Où trouver de l'eau ?"})",
        R"({"genre":"Reponse","numero":3,"empreinte":3735928559,"refus":false,"passages":[3,3,7],"texte":"Au puits."})",
        R"({"genre":"Indicatif","texte":"F4ABC"})",
        R"({"genre":"TexteDirect","numero":65535,"texte":""})",
        R"({"genre":"AccuseLecture","numeros":[1,300]})",
        R"({"genre":"TexteGroupe","numero":7,"texte":"OK"})",
        R"({"genre":"AccuseReception","entrees":[{"noeud":16909060,"numeros":[1,300]},{"noeud":5,"numeros":[]}]})",
    };
    // The final comparison is on text, not on parsed JSON, so key order, spacing, explicit nulls
    // and unescaped accents all count. An entry added to the list must be in the decoder's own
    // form: passages in ascending order, for example, as [7,3,3] would come back as [3,3,7].
    for (const char* json : messages) {
        const auto encode = radio("message-encoder " + test::guillemets(json));
        // An error comes out as plain text, which hex_de could not parse, so the test stops here
        // and shows the entry with the tool's message.
        ASSERT_EQ(encode.code, 0) << json << "\n" << encode.texte;
        const std::string hex = hex_de(encode);
        const auto decode = radio("message-decoder " + hex);
        ASSERT_EQ(decode.code, 0) << decode.texte;
        EXPECT_EQ(decode.texte, std::string(json) + "\n");
    }
}

TEST(TarvikRadio, WritesTheLayoutsBytesAndReadsHexInEitherCase) {
    // Read by hand: 07 is the kind, 0c the number 12, efbeadde the fingerprint 0xDEADBEEF with its
    // low byte first, 01 the refusal. The passages are sorted to 3, 3, 7 and go as a count, 03,
    // then the first value and the gaps, 03 00 04. The text, 6f6b, runs to the end with no length
    // before it.
    EXPECT_EQ(hex_de(radio("message-encoder " + test::guillemets(R"({"genre":"Reponse","numero":12,"empreinte":3735928559,"refus":true,"passages":[7,3,3],"texte":"ok"})"))),
              "070cefbeadde01030300046f6b");
    // A point with a time and no details goes as a dated point, whatever it is called.
    EXPECT_EQ(hex_de(radio("message-encoder " + test::guillemets(R"({"genre":"ObjetPartage","objet":{"id":1,"revision":1,"auteur":1,"genre":"Spot","nom":"P","minutes":3}})"))),
              "050101010000000400000001500003");
    // The same bytes in capitals. The encoder was given 7, 3, 3 and this prints 3, 3, 7: the order
    // of the passages is lost on the way, the repeated 3 is not.
    const auto decode = radio("message-decoder 070CEFBEADDE01030300046F6B");
    EXPECT_EQ(decode.code, 0);
    EXPECT_EQ(decode.texte,
              R"({"genre":"Reponse","numero":12,"empreinte":3735928559,"refus":true,"passages":[3,3,7],"texte":"ok"})"
              "\n");
}

TEST(TarvikRadio, FingerprintIsSixteenHexDigitsOfTheOriginAndTheEncoding) {
    // The second argument is a whole encoded message: 0b the kind, 07 the number, then BONJOUR in
    // ASCII. It has to stay in step with the TexteGroupe built below, or the two fingerprints
    // differ.
    const auto sortie = radio("empreinte 167772170 0b07424f4e4a4f5552");
    ASSERT_EQ(sortie.code, 0);
    // Sixteen digits and the closing zero. The 016 in the format keeps leading zeros, so a small
    // fingerprint still fills sixteen digits.
    char attendu[17];
    std::snprintf(attendu, sizeof attendu, "%016llx",
                  static_cast<unsigned long long>(empreinte_message({167772170, 0, TexteGroupe{7, "BONJOUR"}})));
    EXPECT_EQ(hex_de(sortie), attendu);
}

// Two lower-case digits a byte, the form the tool prints. The results are compared as text, so
// case and leading zeros matter.
std::string hex_octets(const Octets& o) {
    std::string h;
    char bloc[3];
    for (std::uint8_t b : o) {
        std::snprintf(bloc, sizeof bloc, "%02x", b);
        h += bloc;
    }
    return h;
}

TEST(TarvikRadio, FragmentsGoBackThroughTheReassemblerLineByLine) {
    Octets message(500);
    // As 13 is odd, the values run through all 256 bytes before repeating, so parts cut at
    // different offsets differ and a swapped part would show. Byte 227, where the second part
    // starts, is 227 * 13 mod 256 = 135; the first part starts with 0.
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 13);
    // 4660 is 0x1234 in decimal, the identifier given to fragmenter_message below. At 227 message
    // bytes a part, 500 bytes make three parts: 227, 227 and 46.
    const auto sortie = radio("fragmenter " + hex_octets(message) + " 4660");
    ASSERT_EQ(sortie.code, 0) << sortie.texte;
    const auto charges = nlohmann::json::parse(sortie.texte);
    const auto parts = fragmenter_message(message, 0x1234);
    // The loop below indexes charges by the size of parts, so a shorter list has to stop the test
    // here.
    ASSERT_EQ(charges.size(), parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(charges[i], hex_octets(parts[i])) << i;
    // A message short enough to go whole still comes out as a list, with one payload: 01 00 and
    // then the message, in lower case even when given in capitals.
    EXPECT_EQ(nlohmann::json::parse(radio("fragmenter 0B07 0").texte), nlohmann::json::array({"01000b07"}));

    // Parts 2, 0, 1 from station 7 around other stations' lines and faults.
    const std::string lignes = "7 1000 " + charges[2].get<std::string>() + "\n" +
                               "8 1000 " + charges[0].get<std::string>() + "\n" +
                               "7 1001 " + charges[0].get<std::string>() + "\n" +
                               "9 1002 02\n"
                               "9 1002\n"
                               "sept 1002 0100\n"
                               "9 1002 0b0\n"
                               "7 1003 010112340303\n"
                               "7 1003 01011234000400\n"
                               "7 1004 " + charges[1].get<std::string>() + "\n" +
                               "9 1005 0100\n";
    // printf '%s' passes the lines on unchanged, and the tool answers line for line. Station 7's
    // parts 2 and 0 wait together, apart from station 8's copy of part 0. The piece numbered 3 of
    // 3 is refused because numbers start at 0, and the one announcing 4 pieces contradicts the 3
    // already announced. Neither spoils what is waiting, so part 1 still completes the 500 bytes.
    const auto r = test::lancer("printf '%s' " + test::guillemets(lignes) + " | " +
                                test::guillemets(test::programme_radio()) + " reassembler");
    // A bad line gets an erreur object and reading goes on, so the exit code stays 0. A line
    // without hex counts as an empty payload and is refused, while 0100 is a valid message of no
    // bytes.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.texte, "null\n"
                       "null\n"
                       "null\n"
                       R"({"erreur":"format radio version 2 non pris en charge"})" "\n"
                       R"({"erreur":"charge radio invalide"})" "\n"
                       R"({"erreur":"ligne illisible : « EMETTEUR MAINTENANT_MS HEX » attendu"})" "\n"
                       R"({"erreur":"hexadécimal invalide : nombre impair de chiffres"})" "\n"
                       R"({"erreur":"morceau 3/3 invalide"})" "\n"
                       R"({"erreur":"nombre de morceaux incohérent"})" "\n"
                       R"({"message":")" + hex_octets(message) + "\"}\n"
                       R"({"message":""})" "\n");
}

TEST(TarvikRadio, TimeOnAirOfOnePayloadAndOfAWholeMessage) {
    struct Cas {
        std::string arguments;
        double attendu;
    };
    // The 100 letters make a 101-byte message with the kind and a 103-byte payload with the two
    // bytes in front: 8 + ceil(988 / 40) * 8 = 208 symbols, plus 20.25 of preamble, times 32.768
    // ms, is 7479.296.
    const Cas cas[] = {
        {"temps-antenne long-fast 6", 436.224},
        {"temps-antenne long-slow 6", 2498.56},
        {"temps-antenne medium-fast 0", temps_antenne_trame_ms(0, parametres_prereglage("medium-fast"))},
        {"temps-antenne long-fast 240", temps_antenne_trame_ms(240, parametres_prereglage("long-fast"))},
        {"temps-emission long-fast " + test::guillemets(R"({"genre":"Statut","code":1,"position":null})"), 436.224},
        {"temps-emission long-slow " + test::guillemets(R"({"genre":"Texte","texte":")" + std::string(100, 'x') + "\"}"),
         7479.296},
        {"temps-emission medium-fast " +
             test::guillemets(R"({"genre":"Sos","code":7,"position":{"latitude":481234567,"longitude":64567890,"altitude":342,"temps":1795000000,"batterie":80}})"),
         160.256},
    };
    for (const Cas& c : cas) {
        const auto sortie = radio(c.arguments);
        ASSERT_EQ(sortie.code, 0) << c.arguments << "\n" << sortie.texte;
        EXPECT_NEAR(nlohmann::json::parse(sortie.texte).get<double>(), c.attendu, 1e-9) << c.arguments;
    }
}

TEST(TarvikRadio, FailuresEndWithTheirTextAndBadArgumentsWithTheUsage) {
    // Code 1 goes with a well-formed command whose content or preset is refused, and its message
    // is on standard output. Code 2 is for arguments of the wrong number or shape and for an
    // unknown command; derniere_ligne is then empty.
    struct Cas {
        std::string arguments;
        int code;
        std::string derniere_ligne;
    };
    // empreinte shows both codes: 7 0d fails on the message, sept 0b00 on a sender that is not a
    // number. 65536 is the first identifier too large for 16 bits. 32 parts of 227 bytes hold
    // 7264, so 7265 bytes would need 33; the Texte of 7264 letters reaches that size with its kind
    // byte.
    const Cas cas[] = {
        {"message-decoder 0d", 1, "type de message inconnu : 13"},
        {"message-decoder 0c02", 1, "message tronqué"},
        {"message-decoder 0b0", 1, "hexadécimal invalide : nombre impair de chiffres"},
        {"message-decoder 0bzz", 1, "hexadécimal invalide à la position 2"},
        {"message-encoder " + test::guillemets(R"({"genre":"Statut","code":300})"), 1, "« code » hors limites : 300"},
        {"message-encoder " + test::guillemets(R"({"genre":"Bavardage"})"), 1, "genre inconnu : « Bavardage »"},
        {"empreinte 7 0d", 1, "type de message inconnu : 13"},
        {"empreinte sept 0b00", 2, ""},
        {"message-decoder", 2, ""},
        {"fragmenter " + std::string(7265 * 2, 'a') + " 1", 1, "message de 7265 octets trop long pour la radio (33 morceaux)"},
        {"fragmenter 0b0 1", 1, "hexadécimal invalide : nombre impair de chiffres"},
        {"fragmenter 0b00 65536", 2, ""},
        {"fragmenter 0b00 -1", 2, ""},
        {"fragmenter 0b00", 2, ""},
        {"reassembler 1", 2, ""},
        {"temps-antenne short-fast 6", 1, "préréglage radio inconnu : short-fast"},
        {"temps-antenne long-fast six", 2, ""},
        {"temps-emission short-fast " + test::guillemets(R"({"genre":"Statut","code":1})"), 1,
         "préréglage radio inconnu : short-fast"},
        {"temps-emission long-fast " + test::guillemets(R"({"genre":"Texte","texte":")" + std::string(7264, 'a') + "\"}"), 1,
         "message de 7265 octets trop long pour la radio (33 morceaux)"},
        {"temps-emission long-fast " + test::guillemets(R"({"genre":"Bavardage"})"), 1, "genre inconnu : « Bavardage »"},
        {"dechiffrer 00", 2, ""},
    };
    for (const Cas& c : cas) {
        const auto sortie = radio(c.arguments);
        EXPECT_EQ(sortie.code, c.code) << c.arguments;
        // The usage goes to standard error: nothing on standard output.
        EXPECT_EQ(sortie.texte, c.derniere_ligne.empty() ? "" : c.derniere_ligne + "\n") << c.arguments;
    }
}

}  // namespace
}  // namespace tarvik::radio
