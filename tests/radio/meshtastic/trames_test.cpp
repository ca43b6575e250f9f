// Serial framing: frames cut out of log text, partial reads and false
// starts, and the write of one frame.
#include "radio/meshtastic/trames.h"

#include "moteur/commun/erreur.h"
#include "tests/radio/octets_essai.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik::radio::meshtastic {
namespace {

using essai::operator+;

// Builds the expected frame apart from the code under test: 0x94 0xC3, then the payload length on
// two bytes, high byte first, so 300 bytes give 0x01 0x2C.
Octets trame(const Octets& charge) {
    return Octets{0x94, 0xC3, static_cast<std::uint8_t>(charge.size() >> 8), static_cast<std::uint8_t>(charge.size())} +
           charge;
}

class FluxEssai : public FluxModule {
public:
    Octets ecrit;
    int vidages = 0;
    bool en_panne = false;
    // The failure is raised before the insertion, so a write refused here leaves `ecrit` as it
    // was.
    void ecrire(std::span<const std::uint8_t> o) override {
        if (en_panne) throw Erreur("écriture sur le port : Input/output error");
        ecrit.insert(ecrit.end(), o.begin(), o.end());
    }
    void vider() override { ++vidages; }
};

TEST(TramesModule, DecoupageDuFlux) {
    struct Cas {
        const char* nom;
        Octets tampon;
        std::vector<Octets> charges;
        Octets reste;
    };
    // At 300 bytes, `b` needs both length bytes; a length read from the low byte alone would give
    // 44.
    const Octets a{0x3A, 0x00}, b = essai::repete(0x55, 300);
    // In the first row the header announces 0x0201, or 513 bytes, one more than allowed: it must
    // be dropped as a false start without losing the frame behind it. Log text disappears, but a
    // possible start of frame stays in the buffer.
    const Cas cas[] = {
        {"journal, faux départ, trame", essai::brut("INFO | boot\r\n") + Octets{0x94, 0xC3, 0x02, 0x01} + trame(a), {a}, {}},
        {"0x94 seul à la fin", essai::brut("log") + Octets{0x94}, {}, {0x94}},
        {"texte seul", essai::brut("DEBUG\n"), {}, {}},
        {"deux trames et un début", trame(a) + trame(b) + Octets{0x94, 0xC3, 0x00}, {a, b}, {0x94, 0xC3, 0x00}},
        {"trame partielle", essai::brut("x") + Octets{0x94, 0xC3, 0x00, 0x05, 1, 2}, {}, {0x94, 0xC3, 0x00, 0x05, 1, 2}},
        {"charge vide", trame({}) + trame(a), {{}, a}, {}},
        {"512 octets", trame(essai::repete(7, 512)), {essai::repete(7, 512)}, {}},
        {"0x94 0x94 0xC3", Octets{0x94} + trame(a), {a}, {}},
        {"faux départ suivi d'une paire", Octets{0x94, 0xC3, 0xFF, 0x94, 0xC3, 0x00, 0x01, 9}, {{9}}, {}},
    };
    for (const auto& c : cas) {
        // `couper_trames` removes what it has consumed from its argument, hence a copy of the
        // constant case.
        Octets tampon = c.tampon;
        EXPECT_EQ(couper_trames(tampon), c.charges) << c.nom;
        EXPECT_EQ(tampon, c.reste) << c.nom;
    }
}

TEST(TramesModule, UneTrameSurDeuxLectures) {
    const Octets charge = essai::repete(0xAB, 40);
    const Octets flux = essai::brut("log ") + trame(charge) + trame({1});
    // Both ends are included: at 0 the first call sees an empty buffer, at `flux.size()` the
    // second adds nothing.
    for (std::size_t coupure = 0; coupure <= flux.size(); ++coupure) {
        Octets tampon(flux.begin(), flux.begin() + static_cast<std::ptrdiff_t>(coupure));
        auto charges = couper_trames(tampon);
        // The second read is appended to what the first call left behind, since that remainder may
        // hold half a header or payload.
        tampon.insert(tampon.end(), flux.begin() + static_cast<std::ptrdiff_t>(coupure), flux.end());
        for (auto& c : couper_trames(tampon)) charges.push_back(std::move(c));
        EXPECT_EQ(charges, (std::vector<Octets>{charge, {1}})) << coupure;
        EXPECT_TRUE(tampon.empty()) << coupure;
    }
}

TEST(TramesModule, Ecriture) {
    FluxEssai flux;
    ecrire_trame_module(flux, essai::repete(1, 512));
    EXPECT_EQ(flux.ecrit, trame(essai::repete(1, 512)));
    EXPECT_EQ(flux.vidages, 1);

    FluxEssai refuse;
    try {
        // The size is checked before the port is touched: no byte written, no call to `vider`.
        ecrire_trame_module(refuse, essai::repete(1, 513));
        ADD_FAILURE() << "513 octets écrits";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "message de 513 octets, au-delà des 512 octets admis");
    }
    EXPECT_TRUE(refuse.ecrit.empty());
    EXPECT_EQ(refuse.vidages, 0);

    FluxEssai panne;
    panne.en_panne = true;
    // `vider` comes after the write, so a write that throws must leave the counter at 0.
    EXPECT_THROW(ecrire_trame_module(panne, Octets{0x3A, 0x00}), Erreur);
    EXPECT_EQ(panne.vidages, 0);
}

}  // namespace
}  // namespace tarvik::radio::meshtastic
