#include "moteur/commun/json_strict.h"

#include <gtest/gtest.h>

#include "moteur/commun/erreur.h"

namespace tarvik {
namespace {

TEST(JsonStrict, ReadsNestedValuesLikeTheUsualReader) {
    const char* texte = R"( {"a": [1, -2, 3.5, {"b": null}], "c": {"d": "é", "e": true}, "f": 18446744073709551615} )";
    EXPECT_EQ(lire_json_strict(texte), nlohmann::json::parse(texte));
    const auto ordonne = lire_json_strict_ordonne(R"({"z": 1, "a": 2})");
    EXPECT_EQ(ordonne.begin().key(), "z");
}

TEST(JsonStrict, RefusalsSayInWordsWhatIsWrongInBothLanguages) {
    struct Cas {
        std::string texte;
        const char* francais;
        const char* anglais;
    };
    const Cas cas[] = {
        {R"({"titre": "a", "titre": "b"})", "JSON invalide : clé « titre » en double", "invalid JSON: key `titre` given twice"},
        {R"({"x": {"id": 1, "id": 2}})", "JSON invalide : clé « id » en double", "invalid JSON: key `id` given twice"},
        {R"({"a": 1} x)", "JSON invalide à l'octet 9 : texte après la valeur (« x »)",
         "invalid JSON at byte 9: text after the value (`x`)"},
        {R"({"a": 1,})", "JSON invalide à l'octet 8 : syntaxe invalide (« } »)", "invalid JSON at byte 8: invalid syntax (`}`)"},
        {"[{\"niveau\": 0", "JSON invalide à l'octet 13 : texte incomplet", "invalid JSON at byte 13: text ends too early"},
        {"\"\xff\"", "JSON invalide à l'octet 1 : texte non UTF-8 (« \xEF\xBF\xBD\" »)",
         "invalid JSON at byte 1: text is not UTF-8 (`\xEF\xBF\xBD\"`)"},
        {"[1e999]", "JSON invalide à l'octet 1 : nombre hors limites (« 1e999 »)",
         "invalid JSON at byte 1: number out of range (`1e999`)"},
        {"", "JSON invalide : texte vide", "invalid JSON: empty text"},
        {" \n", "JSON invalide : texte vide", "invalid JSON: empty text"},
    };
    for (const Cas& c : cas) {
        try {
            lire_json_strict(c.texte);
            ADD_FAILURE() << c.texte;
        } catch (const Erreur& e) {
            EXPECT_EQ(e.texte(Langue::francais), c.francais) << c.texte;
            EXPECT_EQ(e.texte(Langue::anglais), c.anglais) << c.texte;
            EXPECT_EQ(std::string(e.what()).find("json.exception"), std::string::npos);
        }
    }
    // The same key in two different objects is fine.
    EXPECT_NO_THROW(lire_json_strict(R"([{"id": 1}, {"id": 2}])"));
}

// Copying or comparing a value recurses once per level: nesting is bounded
// for both readers, objects and arrays alike, wherever the deep part lies.
TEST(JsonStrict, NestingIsBoundedAtEveryDepthAndKind) {
    const auto tableaux = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    std::string objets;
    for (std::size_t i = 0; i < profondeur_max_json; ++i) objets += "{\"a\":";
    objets += "1" + std::string(profondeur_max_json, '}');
    struct Cas {
        std::string texte;
        bool lu;
    };
    const Cas cas[] = {
        {tableaux(profondeur_max_json), true},
        {objets, true},
        {tableaux(profondeur_max_json + 1), false},
        {"{\"a\":" + objets + "}", false},
        {tableaux(100000), false},
        {"[1, \"[[[[\", " + tableaux(profondeur_max_json - 1) + "]", true},
        {std::string(100000, '['), false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte.substr(0, 40) + " (" + std::to_string(c.texte.size()) + " bytes)");
        try {
            const nlohmann::json lu = lire_json_strict(c.texte);
            const nlohmann::ordered_json ordonne = lire_json_strict_ordonne(c.texte);
            EXPECT_TRUE(c.lu);
            const nlohmann::json copie = lu;
            EXPECT_EQ(copie, nlohmann::json::parse(c.texte));
        } catch (const Erreur& e) {
            EXPECT_FALSE(c.lu) << e.what();
            const std::string attendu =
                "à l'octet " + std::to_string(profondeur_max_json) + " : plus de 128 niveaux d'imbrication";
            if (c.texte[0] == '[') {
                EXPECT_NE(std::string(e.what()).find(attendu), std::string::npos) << e.what();
            }
        }
    }
}

// The library stops at a NUL byte as at the end of the text; the whole text counts.
TEST(JsonStrict, ANulByteAnywhereIsRefusedWithItsOffset) {
    const std::string cas[] = {
        std::string("{}\0", 3),
        std::string("{}\0{\"a\": 1}", 12),
        std::string("[1,\0 2]", 7),
        std::string("\"a\0b\"", 5),
    };
    for (const std::string& texte : cas) {
        try {
            lire_json_strict(texte);
            ADD_FAILURE() << texte.size();
        } catch (const Erreur& e) {
            EXPECT_STREQ(e.what(), ("JSON invalide à l'octet " + std::to_string(texte.find('\0')) + " : octet nul").c_str());
        }
    }
}

TEST(JsonStrict, OneNamedMapKeepsTheLaterOfTwiceGivenKeys) {
    const auto lu = lire_json_strict_sauf(R"({"serveurs": {"us": "a", "uk": "b", "us": "c"}, "x": 1})", "serveurs");
    EXPECT_EQ(lu["serveurs"], (nlohmann::json{{"us", "c"}, {"uk", "b"}}));
    // Everywhere else a key given twice stays an error: the root, a same-named
    // map deeper down, an object inside the named map.
    for (const char* texte : {R"({"serveurs": {}, "x": 1, "x": 2})",
                              R"({"p": {"serveurs": {"us": "a", "us": "b"}}})",
                              R"({"serveurs": {"us": {"a": 1, "a": 2}}})",
                              R"([{"serveurs": {"us": "a", "us": "b"}}])"}) {
        EXPECT_THROW(lire_json_strict_sauf(texte, "serveurs"), Erreur) << texte;
    }
}

}  // namespace
}  // namespace tarvik
