#include "app/reactions/apercu.h"

#include <gtest/gtest.h>

#include "tests/app/doubles.h"

namespace tarvik::app::reactions {
namespace {

TEST(ApercuReactions, TextSentForEachCase) {
    struct Cas {
        const char* recu;
        bool secours;
        Territoire territoire;
        const char* envoye;
    };
    const Cas cas[] = {
        {"1. Fermer le gaz\n2. Appelez le 18.\n3. Sortir", false, Territoire::france, "1. Fermer le gaz\n2. Sortir"},
        {"1. Fermer le gaz\n2. Appelez le 18.\n3. Sortir", true, Territoire::france,
         "1. Fermer le gaz\n2. Appelez le 18.\n3. Sortir"},
        {"2. Emporter :\n- le kit\n- les papiers", false, Territoire::france, "1. Emporter : le kit, les papiers"},
        {"2. Emporter :\r\n• le kit\n- les papiers", true, Territoire::france, "2. Emporter : le kit, les papiers"},
        {"1. Quitter la maison\npar l'escalier", false, Territoire::france, "1. Quitter la maison. par l'escalier"},
        {"1. Appelez le 15 si quelqu'un est blessé\n2. Sortir", false, Territoire::france,
         "1. Appelez le 15 si quelqu'un est blessé\n2. Sortir"},
        {"1. Call 1-800-222-1222\n2. Call 911 now", false, Territoire::etats_unis, "1. Call 1-800-222-1222"},
        {"1. Call 999\n2. Dial 911", false, Territoire::royaume_uni, "1. Dial 911"},
        {"1. Téléphonez au 112\n2. Rester calme", false, Territoire::france, "1. Rester calme"},
        {"\n  \n\r\n", false, Territoire::france, ""},
        {"**Avant de partir**\n2) Fermer le gaz", false, Territoire::france, "Avant de partir\n1. Fermer le gaz"},
        {"1. **Couper** l'eau", false, Territoire::france, "1. Couper l'eau"},
    };
    for (const Cas& c : cas) EXPECT_EQ(texte_apercu(c.recu, c.secours, c.territoire), c.envoye) << c.recu;
}

TEST(ApercuReactions, SendsOneJsonStringAndIgnoresAFailedSend) {
    using Echec = test::PontEnregistreur::EchecCanal;
    auto pont = std::make_shared<test::PontEnregistreur>();
    const ApercuReactions apercu{Canal(pont, 7), false, Territoire::france};
    apercu("1. Sortir\n2. Appelez le 17");
    ASSERT_EQ(pont->canaux.size(), 1u);
    EXPECT_EQ(pont->canaux[0].first, 7u);
    EXPECT_EQ(pont->canaux[0].second, nlohmann::json("1. Sortir"));

    // A failed send reaches neither the caller nor the next call, which
    // carries the whole text again.
    for (const Echec echec : {Echec::page_partie, Echec::exception}) {
        pont->echec_canal = echec;
        const std::size_t envois = pont->envois_canal;
        EXPECT_NO_THROW(apercu("1. Sortir\n2. Fermer le gaz"));
        EXPECT_EQ(pont->envois_canal, envois + 1) << "the send was tried";
        pont->echec_canal = Echec::aucun;
        apercu("1. Sortir\n2. Fermer le gaz\n3. Partir");
        EXPECT_EQ(pont->canaux.back().second, nlohmann::json("1. Sortir\n2. Fermer le gaz\n3. Partir"));
    }
    EXPECT_EQ(pont->canaux.size(), 3u);

    const ApercuReactions sans_page{Canal(nullptr, 8), false, Territoire::france};
    EXPECT_NO_THROW(sans_page("1. Sortir"));
    EXPECT_NO_THROW(apercu(std::string("\xff\xfe", 2)));  // not UTF-8: nothing reaches the caller either
}

}  // namespace
}  // namespace tarvik::app::reactions
