// A datagram of the Wi-Fi group link once opened, as any station of the
// group may send it: a refusal in one line, or a frame that, written again,
// reads back to the same bytes.
#include "radio/reseau/trames_wifi.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    radio::reseau::TrameWifi trame;
    try {
        trame = radio::reseau::decoder_trame_wifi(fuzz::octets(donnees, taille));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;
    }
    // Points are written under the genre their content calls for: compare
    // the second writing with the first, not with the input.
    const radio::Octets octets = radio::reseau::encoder_trame_wifi(trame);
    radio::reseau::TrameWifi relue;
    try {
        relue = radio::reseau::decoder_trame_wifi(octets);
    } catch (const Erreur&) {
        fuzz::defaut("une trame écrite par l'encodeur est refusée");
    }
    if (relue.index() != trame.index()) fuzz::defaut("une trame relue change de genre");
    if (radio::reseau::encoder_trame_wifi(relue) != octets) fuzz::defaut("une trame réécrite change d'octets");
    return 0;
}
