// What a server answers a requester, under a fixed key. The first byte
// picks the largest size accepted (times 16); then frames, each a
// little-endian 16-bit length and that many plaintext bytes, sealed here in
// order; what is left after the last whole frame goes on the stream as it
// is. The answers are read by demander_fichier, then again by
// recuperer_fichier_entier: a refusal, or a size, and a file of exactly the
// announced size within the maximum.
#include "radio/reseau/demande_transfert.h"
#include "tests/fuzz/fuzz.h"

namespace {

using namespace tarvik;
using radio::reseau::SessionTransfert;

SessionTransfert session_sur(radio::Octets entree) {
    SessionTransfert s;
    s.session.cle_envoi = fuzz::cle_fixe();
    s.session.cle_reception = s.session.cle_envoi;
    s.session.flux = std::make_unique<radio::reseau::FluxMemoire>(std::move(entree));
    return s;
}

void verifier_echec(const Erreur& e) {
    if (dynamic_cast<const radio::reseau::ErreurBloc*>(&e)) {
        fuzz::verifier_refus(e);
    } else if (!est_utf8_valide(e.what())) {
        // The peer's own text or a frame quoted by the requester.
        fuzz::defaut("un refus n'est pas UTF-8");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille == 0) return 0;
    const std::uint64_t maximum = std::uint64_t{donnees[0]} * 16;
    const auto reste = fuzz::octets(donnees + 1, taille - 1);

    SessionTransfert scelle = session_sur({});
    std::size_t i = 0;
    while (i + 2 <= reste.size()) {
        const std::size_t n = reste[i] | (std::size_t{reste[i + 1]} << 8);
        if (i + 2 + n > reste.size() || n > radio::reseau::longueur_max_bloc - 16) break;
        radio::reseau::ecrire_bloc_chiffre(scelle.session, std::span(reste).subspan(i + 2, n));
        i += 2 + n;
    }
    radio::Octets flux = static_cast<radio::reseau::FluxMemoire&>(*scelle.session.flux).sortie;
    flux.insert(flux.end(), reste.begin() + static_cast<std::ptrdiff_t>(i), reste.end());

    std::optional<std::uint64_t> annonce;
    try {
        SessionTransfert s = session_sur(flux);
        annonce = radio::reseau::demander_fichier(s, "o", "f", 0);
    } catch (const Erreur& e) {
        verifier_echec(e);
    }
    try {
        SessionTransfert s = session_sur(std::move(flux));
        const radio::Octets fichier = radio::reseau::recuperer_fichier_entier(s, "o", "f", maximum);
        if (!annonce || fichier.size() != *annonce) fuzz::defaut("un fichier d'une autre taille que l'annoncée");
        if (fichier.size() > maximum) fuzz::defaut("un fichier au-delà du maximum");
    } catch (const Erreur& e) {
        verifier_echec(e);
    }
    return 0;
}
