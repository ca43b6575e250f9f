// The household devices' known addresses, on a clock the test moves: a
// replayed announcement from elsewhere is neither followed nor let send a
// large first frame while the device is heard where it authenticated.
#include "radio/reseau/adresses_foyer.h"

#include <gtest/gtest.h>

namespace tarvik::radio::reseau {
namespace {

AdresseSocket a(const char* texte) { return *AdresseSocket::lire(texte); }

std::vector<std::string> textes(const std::vector<AdresseSocket>& liste) {
    std::vector<std::string> t;
    for (const auto& x : liste) t.push_back(x.texte());
    return t;
}

struct Table {
    AdressesAppareils::Instant maintenant{};
    AdressesAppareils adresses{[this] { return maintenant; }};
    void attendre(std::chrono::milliseconds d) { maintenant += d; }
    std::vector<std::string> essais(const char* depuis) { return textes(adresses.a_essayer(7, a(depuis))); }
    bool suivie(const char* ip) { return adresses.suivie(7, a(ip)); }
};

using Liste = std::vector<std::string>;

TEST(AdressesAppareils, UntilASessionAuthenticatesBothAddressesAreTriedTheFirstHeardFirst) {
    Table t;
    EXPECT_EQ(t.essais("10.0.0.2:48871"), Liste{"10.0.0.2:48871"}) << "never heard: followed";
    EXPECT_FALSE(t.suivie("10.0.0.2"));
    t.adresses.entendue(7, a("10.0.0.2:48871"));
    t.adresses.entendue(7, a("10.0.0.9:48871"));
    EXPECT_EQ(t.essais("10.0.0.2:48871"), Liste{"10.0.0.2:48871"});
    EXPECT_EQ(t.essais("10.0.0.9:48871"), (Liste{"10.0.0.2:48871", "10.0.0.9:48871"}));
    EXPECT_TRUE(t.suivie("10.0.0.2:5000")) << "the port of a connecting peer is its own";
    EXPECT_TRUE(t.suivie("10.0.0.9"));
    EXPECT_FALSE(t.suivie("10.0.0.5"));
    EXPECT_FALSE(t.adresses.suivie(8, a("10.0.0.2")));
}

TEST(AdressesAppareils, AnAuthenticatedAddressHeardLatelyOutweighsAnyOther) {
    Table t;
    t.adresses.entendue(7, a("10.0.0.2:48871"));
    t.adresses.authentifiee(7, a("10.0.0.2:48871"));
    const struct {
        std::chrono::milliseconds apres;  // since the known address was last heard
        Liste essais;
        bool suivie;
    } cas[] = {
        {std::chrono::seconds(0), {}, false},
        {std::chrono::milliseconds(14'999), {}, false},
        // Silent for three announcement periods: the device moved.
        {std::chrono::seconds(15), {"10.0.0.9:48871"}, true},
    };
    for (const auto& c : cas) {
        Table u;
        u.adresses.entendue(7, a("10.0.0.2:48871"));
        u.adresses.authentifiee(7, a("10.0.0.2:48871"));
        u.attendre(c.apres);
        u.adresses.entendue(7, a("10.0.0.9:48871"));
        EXPECT_EQ(u.essais("10.0.0.9:48871"), c.essais) << c.apres.count();
        EXPECT_EQ(u.suivie("10.0.0.9"), c.suivie) << c.apres.count();
        EXPECT_TRUE(u.suivie("10.0.0.2"));
    }
    // A replay heard long ago no longer counts once the known address is silent.
    t.adresses.entendue(7, a("10.0.0.9:48871"));
    t.attendre(std::chrono::seconds(20));
    EXPECT_FALSE(t.suivie("10.0.0.9"));
    EXPECT_EQ(t.essais("10.0.0.2:48871"), Liste{"10.0.0.2:48871"});
}

TEST(AdressesAppareils, ASessionThatAuthenticatesElsewhereMovesTheDevice) {
    Table t;
    t.adresses.entendue(7, a("10.0.0.2:48871"));
    t.adresses.authentifiee(7, a("10.0.0.2:48871"));
    t.adresses.entendue(7, a("10.0.0.3:48871"));
    // The connecting side knows the whole address it reached.
    t.adresses.authentifiee(7, a("10.0.0.3:48871"));
    EXPECT_EQ(t.essais("10.0.0.2:48871"), Liste{});
    EXPECT_EQ(t.essais("10.0.0.3:48871"), Liste{"10.0.0.3:48871"});

    // The serving side knows only the peer's IP: the announced port is kept,
    // and an IP never heard from moves nothing.
    t.adresses.entendue(7, a("10.0.0.4:48900"));
    t.adresses.authentifiee(7, a("10.0.0.5:40001"), false);
    EXPECT_EQ(t.essais("10.0.0.3:48871"), Liste{"10.0.0.3:48871"});
    t.adresses.authentifiee(7, a("10.0.0.4:40002"), false);
    EXPECT_EQ(t.essais("10.0.0.4:48900"), Liste{"10.0.0.4:48900"});
    EXPECT_EQ(t.essais("10.0.0.3:48871"), Liste{});
    t.adresses.authentifiee(8, a("10.0.0.4:40003"), false);
    EXPECT_EQ(textes(t.adresses.a_essayer(8, a("10.0.0.6:48871"))), Liste{"10.0.0.6:48871"}) << "8 never heard";
}

}  // namespace
}  // namespace tarvik::radio::reseau
