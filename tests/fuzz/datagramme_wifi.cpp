// Datagrams of the Wi-Fi group link as a group member may send them: the
// harness seals frames drawn by the fuzzer under the group's fixed key for
// four sender instances, with counters, nodes, fragments and challenge
// answers drawn too, and hands them to one open link's nine checks and
// frame handling; time moves and turns run between them. Every datagram
// the link accepts must be refused when it comes again.
//
// Input: records of one operation byte o, then its operands.
//   o % 5 == 0  sealed frame: counter byte, node byte, 2-byte length, frame
//   o % 5 == 1  raw datagram: 2-byte length, bytes
//   o % 5 == 2  the answer to the link's pending challenge of the sender
//   o % 5 == 3  time moves by (byte × 500) ms and the link runs a turn
//   o % 5 == 4  a frame split into fragments: count byte, 2-byte length, frame
// The sender is (o / 5) % 4. A counter byte with its high bit set adds its
// low bits to the sender's last counter, else it is the counter.
#include "radio/wifi/lien_wifi.h"
#include "tests/fuzz/fuzz.h"

#include <cstring>

namespace {

using namespace tarvik;
using namespace tarvik::radio;

struct Lecture {
    std::span<const std::uint8_t> reste;
    bool vide() const { return reste.empty(); }
    std::uint8_t octet() {
        if (reste.empty()) return 0;
        const std::uint8_t o = reste[0];
        reste = reste.subspan(1);
        return o;
    }
    Octets bloc() {
        std::size_t n = octet();
        n |= static_cast<std::size_t>(octet()) << 8;
        n = std::min(n, reste.size());
        Octets b(reste.begin(), reste.begin() + static_cast<std::ptrdiff_t>(n));
        reste = reste.subspan(n);
        return b;
    }
};

const wifi::AdresseSocket& source() {
    // A socket nobody reads: the link's answers land there and are dropped.
    static reseau::Socket puits = reseau::ouvrir_port_udp(*wifi::AdresseSocket::lire("127.0.0.1:0"));
    static const wifi::AdresseSocket adresse = reseau::adresse_liee(puits.fd());
    return adresse;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const Octets cle(32, 0x5C);
    static const reseau::IdentifiantGroupe groupe = reseau::identifiant_groupe_wifi(cle);
    std::array<reseau::IdentifiantEmetteur, 4> instances{};
    std::array<Cle32, 4> cles;
    for (std::size_t i = 0; i < 4; ++i) {
        instances[i].fill(static_cast<std::uint8_t>(0xA0 + i));
        cles[i] = reseau::deriver_cle_wifi(cle, instances[i]);
    }
    std::array<std::uint64_t, 4> derniers{};

    wifi::LienWifi lien;
    lien.source_cle = [&] { return std::optional<Octets>(cle); };
    lien.interrupteur = [] { return true; };
    lien.reseau = reseau::config_reseau_essai();
    lien.reseau.destinations = {source()};
    std::uint8_t graine = 1;
    lien.alea = [&](std::span<std::uint8_t> s) {
        for (auto& o : s) o = graine++;
    };
    std::uint64_t maintenant = 1'700'000'000'000;
    wifi::ouvrir_wifi_local(lien, maintenant, 0x1234, "Poste");
    if (!lien.ouvert) fuzz::defaut("le lien ne s'ouvre pas");
    StatutPoste statut;
    statut.objets.recevoir(ObjetPartage{5, 1, 9, PointPartage{.latitude = 10, .longitude = 20, .nom = "p"}});
    statut.contacts[0x77] = Contact{.noeud = 0x77, .indicatif = "C", .position = std::array{1.0, 2.0},
                                    .pelmun = true, .position_le_ms = 3};

    const auto donner = [&](const Octets& d) {
        const wifi::CompteursWifi avant = lien.ouvert->compteurs;
        wifi::traiter_datagramme_wifi(lien, d, source(), statut, maintenant);
        const wifi::CompteursWifi apres = lien.ouvert->compteurs;
        if (apres.acceptees == avant.acceptees) return;
        // Accepted once: the same bytes again are a replay.
        wifi::traiter_datagramme_wifi(lien, d, source(), statut, maintenant);
        if (lien.ouvert->compteurs.acceptees != apres.acceptees || lien.ouvert->compteurs.rejeux != apres.rejeux + 1)
            fuzz::defaut("un datagramme accepté passe une seconde fois");
    };
    const auto sceller = [&](std::size_t s, std::uint64_t compteur, std::uint32_t noeud, const Octets& trame) {
        Octets clair;
        ecrire_u32(clair, noeud);
        clair.insert(clair.end(), trame.begin(), trame.end());
        return wifi::sceller_wifi(cles[s], groupe, instances[s], compteur, clair);
    };
    const auto compteur_de = [&](std::size_t s, std::uint8_t c) {
        derniers[s] = c & 0x80 ? derniers[s] + (c & 0x7F) : c;
        return derniers[s];
    };

    Lecture l{fuzz::octets(donnees, taille)};
    while (!l.vide()) {
        const std::uint8_t o = l.octet();
        const std::size_t s = (o / 5) % 4;
        switch (o % 5) {
            case 0: {
                const std::uint64_t c = compteur_de(s, l.octet());
                const std::uint32_t noeud = 0x100 + l.octet() % 3;
                donner(sceller(s, c, noeud, l.bloc()));
                break;
            }
            case 1:
                donner(l.bloc());
                break;
            case 2: {
                const auto& e = lien.ouvert->emetteurs;
                const auto it = e.find(std::string(reinterpret_cast<const char*>(instances[s].data()), 16));
                if (it == e.end() || !it->second.defi) break;
                const Octets reponse = reseau::encoder_trame_wifi(
                    reseau::EchoRetour{Octets(it->second.defi->begin(), it->second.defi->end())});
                donner(sceller(s, compteur_de(s, 0x81), it->second.noeud, reponse));
                break;
            }
            case 3:
                maintenant += std::uint64_t{l.octet()} * 500;
                wifi::traiter_wifi_local(lien, statut, 0x1234, maintenant);
                break;
            case 4: {
                const std::uint16_t k = std::max<std::uint16_t>(1, l.octet() % 8);
                const Octets trame = l.bloc();
                const std::size_t part = (trame.size() + k - 1) / k + 1;
                for (std::uint16_t i = 0; i < k; ++i) {
                    const std::size_t d = std::min(trame.size(), i * part), f = std::min(trame.size(), d + part);
                    const reseau::TrameNumeros m{static_cast<std::uint16_t>(s), i, k,
                                                 Octets(trame.begin() + static_cast<std::ptrdiff_t>(d),
                                                        trame.begin() + static_cast<std::ptrdiff_t>(f))};
                    donner(sceller(s, compteur_de(s, 0x81), 0x100 + static_cast<std::uint32_t>(s % 3),
                                   reseau::encoder_trame_wifi(m)));
                }
                break;
            }
        }
        if (lien.ouvert->emetteurs.size() > wifi::emetteurs_max) fuzz::defaut("plus de 64 émetteurs");
    }
    return 0;
}
