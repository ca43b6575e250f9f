// What a peer of a household session sends, under a fixed key. The first
// byte chooses: 0, the rest is the stream as it comes off the socket, read
// frame after frame; otherwise the rest is one frame's plaintext, sealed
// here under the next counter so that the reader gets past the tag. Either
// a refusal in one line, or a frame that, written again, reads back the same.
#include "moteur/chiffrement/primitives.h"
#include "radio/reseau/session_foyer.h"
#include "tests/fuzz/fuzz.h"

namespace {

using namespace tarvik;
using radio::reseau::SessionChiffree;

SessionChiffree session_sur(radio::Octets entree) {
    SessionChiffree s;
    s.cle_envoi = fuzz::cle_fixe();
    s.cle_reception = s.cle_envoi;
    s.flux = std::make_unique<radio::reseau::FluxMemoire>(std::move(entree));
    return s;
}

radio::Octets scelle(std::span<const std::uint8_t> clair) {
    radio::Octets o(4 + clair.size() + 16);
    const std::uint32_t l = static_cast<std::uint32_t>(clair.size() + 16);
    for (int i = 0; i < 4; ++i) o[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(l >> (24 - 8 * i));
    std::copy(clair.begin(), clair.end(), o.begin() + 4);
    std::array<std::uint8_t, 12> nonce{};
    nonce[11] = 1;
    const std::span<std::uint8_t> tout(o);
    chiffrement::sceller_aes_gcm(fuzz::cle_fixe(), nonce, tout.first(4), tout.subspan(4, clair.size()),
                                 tout.last<16>());
    return o;
}

void verifier_relecture(const radio::reseau::TrameFoyer& trame) {
    SessionChiffree ecrite = session_sur({});
    radio::reseau::ecrire_trame_foyer(ecrite, trame);
    SessionChiffree relue = session_sur(static_cast<radio::reseau::FluxMemoire&>(*ecrite.flux).sortie);
    try {
        if (!(radio::reseau::lire_trame_foyer(relue) == trame)) fuzz::defaut("une trame relue diffère de celle écrite");
    } catch (const Erreur&) {
        fuzz::defaut("une trame écrite est refusée");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille == 0) return 0;
    const auto reste = fuzz::octets(donnees + 1, taille - 1);
    SessionChiffree session = session_sur(donnees[0] == 0 ? radio::Octets(reste.begin(), reste.end()) : scelle(reste));
    for (;;) {
        radio::reseau::TrameFoyer trame;
        try {
            trame = radio::reseau::lire_trame_foyer(session);
        } catch (const Erreur& e) {
            // The peer's own failure comes as it wrote it, lines and all.
            if (std::string_view(e.what()).starts_with("l'autre appareil : ")) {
                if (!est_utf8_valide(e.what())) fuzz::defaut("l'échec du pair n'est pas UTF-8");
            } else {
                fuzz::verifier_refus(e, 70'000);
            }
            return 0;
        }
        if (trame.genre == radio::reseau::GenreTrameFoyer::erreur) fuzz::defaut("une trame Erreur rendue comme trame");
        verifier_relecture(trame);
    }
}
