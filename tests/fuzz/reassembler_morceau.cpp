// Radio payloads from several stations into one receiver's store, as the
// station loop hands them over: each is refused in one line, stored, or
// completes a message no longer than the radio carries, and the store never
// holds a part count or slot the headers could not have asked for.
//
// Input: records of one sender byte (four stations), two bytes of clock step
// (big-endian, tens of ms; the top bit steps back), one length byte, then
// that many payload bytes.
#include "radio/fragments.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    radio::EtatReassemblage etat;
    std::uint64_t maintenant = 1'000'000;
    std::size_t i = 0;
    while (i + 4 <= taille) {
        const std::uint32_t emetteur = 0x10 + (donnees[i] & 3);
        const unsigned pas = donnees[i + 1] << 8 | donnees[i + 2];
        const std::uint64_t ecart = std::uint64_t{pas & 0x7FFFu} * 10;
        maintenant = (pas & 0x8000u) ? (maintenant > ecart ? maintenant - ecart : 0) : maintenant + ecart;
        const std::size_t longueur = std::min<std::size_t>(donnees[i + 3], taille - i - 4);
        const auto charge = fuzz::octets(donnees + i + 4, longueur);
        i += 4 + longueur;
        try {
            const auto message = radio::reassembler_morceau(etat, emetteur, charge, maintenant);
            if (message && message->size() > radio::longueur_message_max) fuzz::defaut("message plus long que la radio");
        } catch (const Erreur& e) {
            fuzz::verifier_refus(e);
        }
        for (const auto& [cle, partiel] : etat.partiels) {
            if (partiel.morceaux.empty() || partiel.morceaux.size() > radio::morceaux_max)
                fuzz::defaut("nombre de morceaux hors limites");
            for (const auto& m : partiel.morceaux)
                if (m && m->size() > radio::octets_par_morceau) fuzz::defaut("morceau trop long");
        }
    }
    return 0;
}
