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

TEST(JsonStrict, RefusesDuplicatesTrailingTextAndMalformedInput) {
    struct Cas {
        const char* texte;
        const char* message;
    };
    const Cas cas[] = {
        {R"({"titre": "a", "titre": "b"})", "clé « titre » en double"},
        {R"({"x": {"id": 1, "id": 2}})", "clé « id » en double"},
        {R"({"a": 1} x)", "JSON invalide"},
        {R"({"a": 1,})", "JSON invalide"},
        {"", "JSON invalide"},
    };
    for (const Cas& c : cas) {
        try {
            lire_json_strict(c.texte);
            ADD_FAILURE() << c.texte;
        } catch (const Erreur& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The same key in two different objects is fine.
    EXPECT_NO_THROW(lire_json_strict(R"([{"id": 1}, {"id": 2}])"));
}

}  // namespace
}  // namespace tarvik
