// The admin packet as it reaches a module on a real line: the station side
// opens the far end of a pty pair as its serial port, and what comes out
// of the near end is split by hand and read by protoc --decode_raw.
#include "radio/poste/reglage_module.h"

#include "radio/meshtastic/client.h"
#include "radio/meshtastic/port_serie.h"
#include "tests/radio/meshtastic/faux_module.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik::radio::poste {
namespace {

namespace mt = meshtastic;

constexpr std::uint32_t noeud_propre = 0x1A2B3C4D;

// Reads the near end until `n` frames have come whole, or 5 s of silence.
std::vector<Octets> lire_trames(int fd, std::size_t n) {
    Octets flux;
    std::vector<Octets> trames;
    while (trames.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5'000) <= 0) break;
        std::uint8_t bloc[1024];
        const ssize_t lu = ::read(fd, bloc, sizeof bloc);
        if (lu <= 0) break;
        flux.insert(flux.end(), bloc, bloc + lu);
        while (flux.size() >= 4) {
            const std::size_t longueur = (std::size_t{flux[2]} << 8) | flux[3];
            if (flux.size() < 4 + longueur) break;
            trames.emplace_back(flux.begin(), flux.begin() + static_cast<std::ptrdiff_t>(4 + longueur));
            flux.erase(flux.begin(), flux.begin() + static_cast<std::ptrdiff_t>(4 + longueur));
        }
    }
    EXPECT_TRUE(flux.empty()) << "bytes left after the frames: " << essai::en_hex(flux);
    return trames;
}

// What protoc shows of a ToRadio carrying the admin packet `id` with `charge`.
std::string attendu(const std::string& id, const std::string& charge) {
    return "1 {\n"
           "  2: 0x1a2b3c4d\n"
           "  4 {\n"
           "    1: 6\n" +
           charge +
           "    3: 1\n"
           "  }\n"
           "  6: " + id + "\n"
           "  10: 1\n"
           "  11: 70\n"
           "}\n";
}

TEST(PaquetAdmin, FramedOnTheSerialLineWithConsecutiveIdsPastTheTop) {
    int maitre = -1, esclave = -1;
    char nom[128] = {};
    ASSERT_EQ(::openpty(&maitre, &esclave, nom, nullptr, nullptr), 0);
    {
        auto port = mt::ouvrir_port_serie(nom);
        LienModuleSerie lien(*port);
        EtatReglageModule etat;
        etat.compteur_paquets = 0xFFFFFFFD;
        envoyer_admin_module(lien, etat, noeud_propre, mt::demander_cle_session());
        envoyer_admin_module(lien, etat, noeud_propre, Octets{'a', 'b', 'c'});
        envoyer_admin_module(lien, etat, noeud_propre, Octets{'d', 'e', 'f'});
        EXPECT_EQ(etat.compteur_paquets, 1u);

        const std::vector<Octets> trames = lire_trames(maitre, 3);
        ASSERT_EQ(trames.size(), 3u);
        for (const Octets& t : trames) {
            EXPECT_EQ(t[0], 0x94);
            EXPECT_EQ(t[1], 0xC3);
            EXPECT_EQ((std::size_t{t[2]} << 8 | t[3]), t.size() - 4);
        }
        const auto charge = [](const Octets& t) { return essai::decode_raw(Octets(t.begin() + 4, t.end())); };
        // The first payload reads as a message of its own (field 5 = 8), the others as text.
        EXPECT_EQ(charge(trames[0]), attendu("0xfffffffe", "    2 {\n      5: 8\n    }\n"));
        EXPECT_EQ(charge(trames[1]), attendu("0xffffffff", "    2: \"abc\"\n"));
        EXPECT_EQ(charge(trames[2]), attendu("0x00000001", "    2: \"def\"\n"));

        // A packet over a frame's 512 bytes is refused by the framing, with
        // its id spent and nothing on the line.
        std::string refus;
        try {
            envoyer_admin_module(lien, etat, noeud_propre, Octets(600, 'x'));
        } catch (const Erreur& e) {
            refus = e.what();
        }
        EXPECT_TRUE(refus.starts_with("message de 6")) << refus;
        EXPECT_TRUE(refus.ends_with(" octets, au-delà des 512 octets admis")) << refus;
        EXPECT_EQ(etat.compteur_paquets, 2u);
        pollfd p{maitre, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 200), 0) << "bytes on the line after a refusal";
    }
    ::close(esclave);
    ::close(maitre);
}

}  // namespace
}  // namespace tarvik::radio::poste
