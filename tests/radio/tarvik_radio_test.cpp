// tarvik-radio, the codecs' shell tool: each kind's JSON form goes to bytes
// and comes back the same, and failures end as the tool promises.
#include "radio/messages.h"

#include "tests/kit/chemins.h"
#include "tests/kit/outils_externes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace tarvik::radio {
namespace {

test::Sortie radio(const std::string& arguments) {
    return test::lancer(test::guillemets(test::programme_radio()) + " " + arguments + " 2>/dev/null");
}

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
    for (const char* json : messages) {
        const auto encode = radio("message-encoder " + test::guillemets(json));
        ASSERT_EQ(encode.code, 0) << json << "\n" << encode.texte;
        const std::string hex = hex_de(encode);
        const auto decode = radio("message-decoder " + hex);
        ASSERT_EQ(decode.code, 0) << decode.texte;
        EXPECT_EQ(decode.texte, std::string(json) + "\n");
    }
}

TEST(TarvikRadio, WritesTheLayoutsBytesAndReadsHexInEitherCase) {
    EXPECT_EQ(hex_de(radio("message-encoder " + test::guillemets(R"({"genre":"Reponse","numero":12,"empreinte":3735928559,"refus":true,"passages":[7,3,3],"texte":"ok"})"))),
              "070cefbeadde01030300046f6b");
    // A point with a time and no details goes as a dated point, whatever it is called.
    EXPECT_EQ(hex_de(radio("message-encoder " + test::guillemets(R"({"genre":"ObjetPartage","objet":{"id":1,"revision":1,"auteur":1,"genre":"Spot","nom":"P","minutes":3}})"))),
              "050101010000000400000001500003");
    const auto decode = radio("message-decoder 070CEFBEADDE01030300046F6B");
    EXPECT_EQ(decode.code, 0);
    EXPECT_EQ(decode.texte,
              R"({"genre":"Reponse","numero":12,"empreinte":3735928559,"refus":true,"passages":[3,3,7],"texte":"ok"})"
              "\n");
}

TEST(TarvikRadio, FingerprintIsSixteenHexDigitsOfTheOriginAndTheEncoding) {
    const auto sortie = radio("empreinte 167772170 0b07424f4e4a4f5552");
    ASSERT_EQ(sortie.code, 0);
    char attendu[17];
    std::snprintf(attendu, sizeof attendu, "%016llx",
                  static_cast<unsigned long long>(empreinte_message({167772170, 0, TexteGroupe{7, "BONJOUR"}})));
    EXPECT_EQ(hex_de(sortie), attendu);
}

TEST(TarvikRadio, FailuresEndWithTheirTextAndBadArgumentsWithTheUsage) {
    struct Cas {
        std::string arguments;
        int code;
        std::string derniere_ligne;
    };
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
