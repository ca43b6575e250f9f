// Stations of the Wi-Fi group link inside one test process: real links
// bound to 127.0.0.x on one port, and a hand-driven peer whose datagrams
// the test seals itself and whose socket collects what a link answers.
#pragma once

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "moteur/chiffrement/primitives.h"
#include "radio/wifi/lien_wifi.h"

namespace tarvik::radio::wifi::essai {

inline Octets cle_test(std::size_t taille = 32) {
    Octets cle(taille);
    for (std::size_t i = 0; i < taille; ++i) cle[i] = static_cast<std::uint8_t>(0x40 + i);
    return cle;
}

// A port the system gives now, free on every loopback address for the test.
inline std::uint16_t port_libre() {
    reseau::Socket s = reseau::ouvrir_port_udp(*AdresseSocket::lire("127.0.0.1:0"));
    return reseau::adresse_liee(s.fd()).port();
}

inline AdresseSocket adresse(const std::string& ip, std::uint16_t port) {
    return *AdresseSocket::lire(ip + ":" + std::to_string(port));
}

struct Poste {
    LienWifi lien;
    StatutPoste statut;
    std::optional<Octets> cle = cle_test();
    bool actif = true;
    std::uint32_t noeud = 0;
    std::string nom;
};

inline std::unique_ptr<Poste> poste(const std::string& ip, std::uint16_t port, std::vector<std::string> vers,
                                    std::uint32_t noeud, std::string nom = "Poste") {
    auto p = std::make_unique<Poste>();
    Poste* brut = p.get();
    p->noeud = noeud;
    p->nom = std::move(nom);
    p->lien.source_cle = [brut] { return brut->cle; };
    p->lien.interrupteur = [brut] { return brut->actif; };
    p->lien.reseau.liaison = *AdresseSocket::lire(ip);
    p->lien.reseau.port_wifi = port;
    p->lien.reseau.destinations.clear();
    for (const std::string& v : vers) p->lien.reseau.destinations.push_back(adresse(v, port));
    return p;
}

inline void ouvrir(Poste& p, std::uint64_t t) { ouvrir_wifi_local(p.lien, t, p.noeud, p.nom); }

// Turns of every station at time t, repeated so that answers get answered.
inline void tourner(const std::vector<Poste*>& postes, std::uint64_t t, int fois = 4) {
    for (int i = 0; i < fois; ++i)
        for (Poste* p : postes) {
            ouvrir(*p, t);
            traiter_wifi_local(p->lien, p->statut, p->noeud, t);
        }
}

template <typename T>
std::size_t combien(const std::vector<EvenementWifi>& v) {
    std::size_t n = 0;
    for (const auto& e : v) n += std::holds_alternative<T>(e);
    return n;
}

// One datagram a link sent to the peer, opened with the link's own key.
struct Recu {
    Octets brut;
    std::uint64_t compteur = 0;
    std::uint32_t noeud = 0;
    TrameWifi trame;
};

class FauxPair {
public:
    FauxPair(const std::string& ip, std::uint32_t noeud, std::uint8_t graine)
        : socket_(reseau::ouvrir_port_udp(adresse(ip, 0))), adresse_(reseau::adresse_liee(socket_.fd())),
          noeud_(noeud) {
        instance_.fill(graine);
    }

    const AdresseSocket& ici() const { return adresse_; }
    const IdentifiantEmetteur& instance() const { return instance_; }
    std::uint64_t compteur = 0;

    Octets datagramme(const Octets& cle_groupe, const TrameWifi& trame, std::uint64_t c,
                      std::optional<std::uint32_t> noeud = std::nullopt) const {
        Octets clair;
        ecrire_u32(clair, noeud.value_or(noeud_));
        const Octets e = reseau::encoder_trame_wifi(trame);
        clair.insert(clair.end(), e.begin(), e.end());
        return sceller_wifi(reseau::deriver_cle_wifi(cle_groupe, instance_), reseau::identifiant_groupe_wifi(cle_groupe),
                            instance_, c, clair);
    }

    // Hands one frame to the link as if it came from this peer's socket.
    void envoyer(Poste& p, const TrameWifi& trame, std::uint64_t t, std::optional<std::uint64_t> c = std::nullopt,
                 std::optional<std::uint32_t> noeud = std::nullopt) {
        const std::uint64_t n = c.value_or(++compteur);
        traiter_datagramme_wifi(p.lien, datagramme(*p.cle, trame, n, noeud), adresse_, p.statut, t);
    }

    // Everything the link sent here since the last call.
    std::vector<Recu> recus(const Poste& p) {
        std::vector<Recu> sortie;
        std::vector<std::uint8_t> tampon(70'000);
        for (;;) {
            const ssize_t n = ::recv(socket_.fd(), tampon.data(), tampon.size(), MSG_DONTWAIT);
            if (n < 0) break;
            Recu r;
            r.brut.assign(tampon.begin(), tampon.begin() + n);
            EXPECT_GE(r.brut.size(), taille_min_datagramme_wifi);
            IdentifiantEmetteur inst{};
            std::copy(r.brut.begin() + 12, r.brut.begin() + 28, inst.begin());
            for (std::size_t i = 28; i < 36; ++i) r.compteur = (r.compteur << 8) | r.brut[i];
            Octets corps(r.brut.begin() + 36, r.brut.end() - 16);
            std::array<std::uint8_t, 12> nonce{};
            std::copy(r.brut.begin() + 28, r.brut.begin() + 36, nonce.begin() + 4);
            const bool ouvert = chiffrement::ouvrir_aes_gcm(
                reseau::deriver_cle_wifi(*p.cle, inst), nonce, std::span<const std::uint8_t>(r.brut).first(36), corps,
                std::span<const std::uint8_t, 16>(r.brut.data() + r.brut.size() - 16, 16));
            EXPECT_TRUE(ouvert);
            if (!ouvert) continue;
            LecteurOctets lecteur(corps);
            r.noeud = lire_u32(lecteur);
            r.trame = reseau::decoder_trame_wifi(std::span<const std::uint8_t>(corps).subspan(4));
            sortie.push_back(std::move(r));
        }
        return sortie;
    }

    // Answers the link's challenge, so that it takes every kind from here.
    void se_faire_verifier(Poste& p, std::uint64_t t) {
        envoyer(p, reseau::Echo{Octets(16, 7)}, t);
        for (const Recu& r : recus(p))
            if (const auto* d = std::get_if<reseau::Echo>(&r.trame)) {
                envoyer(p, reseau::EchoRetour{d->octets}, t);
                recus(p);
                return;
            }
        ADD_FAILURE() << "no challenge came";
    }

private:
    reseau::Socket socket_;
    AdresseSocket adresse_;
    std::uint32_t noeud_;
    IdentifiantEmetteur instance_{};
};

template <typename T>
std::vector<T> trames(const std::vector<Recu>& recus) {
    std::vector<T> v;
    for (const Recu& r : recus)
        if (const auto* t = std::get_if<T>(&r.trame)) v.push_back(*t);
    return v;
}

}  // namespace tarvik::radio::wifi::essai
