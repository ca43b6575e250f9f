// What the terminal server's tests share: a device with its sharing state,
// the station and key its server loop reads (set by the test), a clock the
// test moves, and a requester speaking to a server on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "app/partage/etat_partage.h"
#include "app/partage/offres_reseau.h"
#include "app/partage/serveur_terminaux.h"
#include "radio/reseau/demande_transfert.h"
#include "tests/kit/kit.h"

namespace tarvik::app::essai {

namespace rr = radio::reseau;

inline Octets cle_essai(std::uint8_t graine = 0xA0) {
    Octets cle;
    for (std::uint8_t i = 0; i < 20; ++i) cle.push_back(static_cast<std::uint8_t>(graine + i));
    return cle;
}

inline std::string echec(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

// A TCP port of 127.0.0.1 free a moment ago.
inline std::uint16_t port_libre() {
    rr::Socket s = rr::ouvrir_ecoute_tcp(*rr::AdresseSocket::lire("127.0.0.1:0"), 1);
    return rr::adresse_liee(s.fd()).port();
}

struct Appareil {
    tarvik::test::DossierTemporaire racine;
    std::shared_ptr<EtatPartage> etat = charger_etat_partage(Chemins{racine.chemin(), racine / "donnees"});
    tarvik::test::HorlogeFixe horloge{1'800'000'000'000};
    std::atomic<int> notifications{0};
    // What the loop reads; a station of none is a link out of service.
    std::optional<Octets> cle = cle_essai();
    std::optional<LectureStation> station;
    std::mutex mutex;

    explicit Appareil(std::uint32_t noeud = 0x1a, std::optional<std::uint16_t> port_ecoute = std::nullopt) {
        etat->changement = [this] { ++notifications; };
        LectureStation s;
        s.noeud = noeud;
        s.wifi.actif = s.wifi.en_service = s.wifi.groupe = true;
        s.wifi.port = static_cast<std::uint16_t>(port_ecoute.value_or(port_libre()) - 1);
        station = s;
    }
    ~Appareil() { arreter_partage_reseau(*etat); }

    SourcesServeur sources(std::string liaison = "127.0.0.1") {
        SourcesServeur s;
        s.cle_groupe = [this] {
            std::lock_guard v(mutex);
            return cle;
        };
        s.station = [this] {
            std::lock_guard v(mutex);
            return station;
        };
        s.liaison = *rr::AdresseSocket::lire(liaison);
        s.horloge = &horloge;
        return s;
    }
    void tour(const SourcesServeur& s) { tour_serveur_terminaux(etat, s); }
    void tour() { tour(sources()); }

    std::uint16_t port_ecoute() const { return static_cast<std::uint16_t>(station->wifi.port + 1); }
    rr::AdresseSocket adresse() const { return *rr::AdresseSocket::lire("127.0.0.1:" + std::to_string(port_ecoute())); }
    // A terminal of the station's Wi-Fi link (its UDP port: the server's - 1).
    void voir_terminal(std::uint32_t noeud, std::string indicatif, std::string ip, std::uint16_t port_serveur) {
        std::lock_guard v(mutex);
        station->wifi.terminaux.push_back({noeud, std::move(indicatif), std::move(ip),
                                           static_cast<std::uint16_t>(port_serveur - 1), 0, false});
    }
    std::shared_ptr<EcouteurTerminaux> ecouteur() {
        std::lock_guard v(etat->verrou);
        return etat->ecouteur;
    }
    const rr::StatistiquesTransfert& stats() { return *ecouteur()->contexte->statistiques; }
    std::optional<std::string> erreur() {
        std::lock_guard v(etat->verrou);
        return etat->erreur;
    }
    // Publishes `contenu` as a file offer and answers its id.
    std::string offrir(std::string nom, std::string_view contenu, std::uint32_t pour = pour_tous) {
        const auto avant = lister_offres_locales(etat->dossier).size();
        publier_offre_locale(*etat, nom, octets_de(contenu), pour, horloge);
        horloge.avancer_ms(1);
        const auto offres = lister_offres_locales(etat->dossier);
        EXPECT_EQ(offres.size(), avant + 1);
        return offres.front().id;  // newest first
    }
};

// The server's answer to Catalogue on an open session.
inline std::vector<rr::Offre> demander_catalogue(rr::SessionTransfert& s) {
    rr::ecrire_bloc_chiffre(s.session, rr::encoder_trame_transfert(rr::trame::Catalogue{}));
    const rr::TrameTransfert t = rr::recevoir_trame_transfert(s.session);
    if (const auto* o = std::get_if<rr::trame::Offres>(&t)) return o->offres;
    throw Erreur("réponse " + rr::forme_debug(t));
}

}  // namespace tarvik::app::essai
