// The station over a Bluetooth LE module: each ToRadio is one write of the
// module's link, and FromRadio messages are read one by one when the module
// signalled data, when the station wrote to it, or every twentieth quiet
// turn. The link itself (connection, notifications, loss) is the Bluetooth
// plugin's; here it is only its three operations.
#pragma once

#include "radio/poste/boucle.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <vector>

namespace tarvik::radio::poste {

// A read every this many turns even when nothing was signalled or written.
inline constexpr std::uint32_t tours_sans_lecture_max = 19;
// At most this many FromRadio messages in one turn.
inline constexpr std::size_t lectures_par_tour_max = 64;

// One connected module; releasing it disconnects the module. Every
// operation throws Erreur with the link's own sentence.
class LienBle {
public:
    virtual ~LienBle() = default;
    // One whole ToRadio message.
    virtual void ecrire(std::span<const std::uint8_t> octets) = 0;
    // One FromRadio message; empty when nothing more is waiting.
    virtual Octets lire() = 0;
    // Whether the module signalled data since the last call (the signal is
    // cleared); throws once the link is lost.
    virtual bool donnees_signalees() = 0;
};

class TransportBle final : public TransportPoste {
public:
    explicit TransportBle(std::unique_ptr<LienBle> lien);
    bool a_un_module() const override { return true; }
    LienModule& lien() override { return ecriture_; }
    std::vector<Octets> lire_depuis_radio() override;
    void finir_tour() override;

private:
    std::unique_ptr<LienBle> lien_;
    LienModuleBle ecriture_;
    std::uint32_t tours_sans_lecture_ = 0;
    // A read that failed after taking messages: they are handled first, and
    // the loop ends with this at the end of the turn.
    std::exception_ptr echec_lecture_;
};

}  // namespace tarvik::radio::poste
