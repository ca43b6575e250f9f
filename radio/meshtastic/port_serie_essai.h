// A serial port for tests: hands out the reads a test queued, records what
// is written, and fails on demand, as a pulled-out module or with the
// sentence a test gives it.
#pragma once

#include "moteur/commun/erreur.h"
#include "radio/meshtastic/port_serie.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>

namespace tarvik::radio::meshtastic {

class PortSerieEssai final : public PortSerie {
public:
    // One read takes the first queued block, or as much of it as fits;
    // nothing queued reads as a quiet 20 ms. Once `debranche` is set the
    // queue is left and every call fails as the real port does.
    std::size_t lire(std::span<std::uint8_t> tampon) override {
        if (debranche) throw Erreur(liaison_serie_perdue);
        ++lectures;
        if (a_lire.empty()) return 0;
        Octets& bloc = a_lire.front();
        const std::size_t n = std::min(bloc.size(), tampon.size());
        std::copy_n(bloc.begin(), n, tampon.begin());
        bloc.erase(bloc.begin(), bloc.begin() + static_cast<std::ptrdiff_t>(n));
        if (bloc.empty()) a_lire.pop_front();
        return n;
    }
    void ecrire(std::span<const std::uint8_t> octets) override {
        if (debranche) throw Erreur(liaison_serie_perdue);
        if (echec_ecriture) throw Erreur(*echec_ecriture);
        ecrits.insert(ecrits.end(), octets.begin(), octets.end());
    }
    void vider() override {
        if (debranche) throw Erreur(liaison_serie_perdue);
        ++vidages;
    }

    std::deque<Octets> a_lire;
    Octets ecrits;
    std::optional<std::string> echec_ecriture;
    bool debranche = false;
    std::size_t lectures = 0;
    std::size_t vidages = 0;
};

}  // namespace tarvik::radio::meshtastic
