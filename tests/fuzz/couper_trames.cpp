// Bytes of a serial port cut into frames: fed whole or in slices of any
// size, the same payloads come out in the same order with the same rest,
// and none is longer than a frame allows.
//
// Input: one byte that seeds the slice sizes, then the stream.
#include "radio/meshtastic/trames.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    namespace m = tarvik::radio::meshtastic;
    if (taille == 0) return 0;
    std::uint32_t graine = donnees[0] | 1u;
    const auto flux = fuzz::octets(donnees + 1, taille - 1);

    radio::Octets entier(flux.begin(), flux.end());
    const auto attendues = m::couper_trames(entier);

    radio::Octets tampon;
    std::vector<radio::Octets> obtenues;
    for (std::size_t i = 0; i < flux.size();) {
        graine ^= graine << 13;
        graine ^= graine >> 17;
        graine ^= graine << 5;
        const std::size_t tranche = std::min<std::size_t>(1 + graine % 600, flux.size() - i);
        tampon.insert(tampon.end(), flux.begin() + static_cast<std::ptrdiff_t>(i),
                      flux.begin() + static_cast<std::ptrdiff_t>(i + tranche));
        i += tranche;
        for (auto& c : m::couper_trames(tampon)) obtenues.push_back(std::move(c));
    }
    for (const auto& c : attendues)
        if (c.size() > m::longueur_trame_max) fuzz::defaut("charge au-delà de 512 octets");
    if (obtenues != attendues) fuzz::defaut("les tranches donnent d'autres charges");
    // A rest left by slices may still hold a byte the whole stream dropped
    // before it knew more; what the two keep must end alike.
    if (tampon.size() < entier.size() ||
        !std::equal(entier.rbegin(), entier.rend(), tampon.rbegin()))
        fuzz::defaut("les tranches laissent un autre reste");
    return 0;
}
