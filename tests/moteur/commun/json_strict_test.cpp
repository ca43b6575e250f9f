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
        {R"({"titre": "a", "titre": "b"})", "JSON invalide : clé « titre » en double", "invalid JSON: key \"titre\" given twice"},
        {R"({"x": {"id": 1, "id": 2}})", "JSON invalide : clé « id » en double", "invalid JSON: key \"id\" given twice"},
        {R"({"a": 1} x)", "JSON invalide : caractère inattendu à l'octet 10", "invalid JSON: unexpected character at byte 10"},
        {R"({"a": 1,})", "JSON invalide : caractère inattendu à l'octet 9", "invalid JSON: unexpected character at byte 9"},
        {"[{\"niveau\": 0", "JSON invalide : texte incomplet", "invalid JSON: incomplete text"},
        {"\"\xff\"", "JSON invalide : caractère inattendu à l'octet 2", "invalid JSON: unexpected character at byte 2"},
        {"[1e999]", "JSON invalide : nombre trop grand à l'octet 6", "invalid JSON: number too large at byte 6"},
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
        }
    }
    // The same key in two different objects is fine.
    EXPECT_NO_THROW(lire_json_strict(R"([{"id": 1}, {"id": 2}])"));
}

}  // namespace
}  // namespace tarvik
