// SPAKE2 on libsodium's Ed25519 operations.
#include "radio/reseau/spake2.h"

#include <sodium.h>

#include <algorithm>

#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"

namespace tarvik::radio::reseau {

// python3-spake2 0.8, ParamsEd25519.M and .N, to_bytes().
const PointEd25519 point_m_spake2 = {
    0x15, 0xcf, 0xd1, 0x8e, 0x38, 0x59, 0x52, 0x98, 0x2b, 0x6a, 0x8f, 0x8c, 0x78, 0x54, 0x96, 0x3b,
    0x58, 0xe3, 0x43, 0x88, 0xc8, 0xe6, 0xda, 0xe8, 0x91, 0xdb, 0x75, 0x64, 0x81, 0xa0, 0x23, 0x12,
};
const PointEd25519 point_n_spake2 = {
    0xf0, 0x4f, 0x2e, 0x7e, 0xb7, 0x34, 0xb2, 0xa8, 0xf8, 0xb4, 0x72, 0xea, 0xf9, 0xc3, 0xc6, 0x32,
    0x57, 0x6a, 0xc6, 0x4a, 0xea, 0x65, 0x0b, 0x49, 0x6a, 0x8a, 0x20, 0xff, 0x00, 0xe5, 0x83, 0xc3,
};

namespace {

// The function-local static calls sodium_init once, even when several threads arrive together, and
// keeps its result. libsodium returns 1 when it is already initialised, so only a negative value
// is a failure.
void initialiser_sodium_spake2() {
    static const int etat = sodium_init();
    if (etat < 0) throw Erreur("libsodium ne s'initialise pas");
}

// HKDF-SHA256 of the password (no salt, info "SPAKE2 pw") into 48 bytes,
// read big-endian and reduced.
Cle32 scalaire_mot_de_passe(std::span<const std::uint8_t> mot_de_passe) {
    std::array<std::uint8_t, 48> etendu{};
    chiffrement::hkdf_sha256(mot_de_passe, {}, octets_de(std::string_view("SPAKE2 pw")), etendu);
    // Reversed into the low 48 bytes, the big-endian number becomes the little-endian one that
    // reduire_scalaire reads; the upper 16 bytes stay zero and add nothing to it.
    std::array<std::uint8_t, 64> petit_boutiste{};
    std::reverse_copy(etendu.begin(), etendu.end(), petit_boutiste.begin());
    Cle32 s = reduire_scalaire(petit_boutiste);
    // Either buffer gives the password scalar away, so both are wiped before they go out of scope.
    effacer_memoire(etendu.data(), etendu.size());
    effacer_memoire(petit_boutiste.data(), petit_boutiste.size());
    return s;
}

// s·P for P in the prime-order group; the neutral element when s is 0.
PointEd25519 multiple(const Cle32& s, const PointEd25519& p) {
    PointEd25519 r{};
    // libsodium reports a zero scalar as a failure, so this case is answered by hand: the neutral
    // element has y = 1, hence a first byte of 1 in little-endian.
    if (sodium_is_zero(s.data(), 32)) {
        r[0] = 1;  // (0, 1)
        return r;
    }
    // The noclamp variant multiplies by the scalar exactly as reduced; clamping would change some
    // of its bits and give another element than s·P.
    if (crypto_scalarmult_ed25519_noclamp(r.data(), s.data(), p.data()) != 0) throw Erreur("SPAKE2 impossible");
    return r;
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> octets) {
    std::array<std::uint8_t, 32> h{};
    crypto_hash_sha256(h.data(), octets.data(), octets.size());
    return h;
}

const PointEd25519& masque(CoteSpake2 cote) { return cote == CoteSpake2::a ? point_m_spake2 : point_n_spake2; }

}  // namespace

Cle32 reduire_scalaire(std::span<const std::uint8_t, 64> octets) {
    initialiser_sodium_spake2();
    Cle32 s;
    crypto_core_ed25519_scalar_reduce(s.data(), octets.data());
    return s;
}

// Side A's element is x·G + pw·M, side B's is y·G + pw·N. The identities do not enter the message;
// they count only in the key that finir_spake2 hashes.
EtatSpake2 demarrer_spake2(CoteSpake2 cote, std::span<const std::uint8_t> mot_de_passe, std::string_view identite_a,
                           std::string_view identite_b, const Cle32& scalaire) {
    initialiser_sodium_spake2();
    EtatSpake2 etat;
    etat.cote = cote;
    etat.mot_de_passe = OctetsSecrets(mot_de_passe);
    etat.identite_a = identite_a;
    etat.identite_b = identite_b;
    etat.scalaire = scalaire;
    PointEd25519 xg{};
    if (crypto_scalarmult_ed25519_base_noclamp(xg.data(), scalaire.data()) != 0) throw Erreur("SPAKE2 impossible");
    const PointEd25519 voile = multiple(scalaire_mot_de_passe(mot_de_passe), masque(cote));
    etat.message[0] = static_cast<std::uint8_t>(cote);
    if (crypto_core_ed25519_add(etat.message.data() + 1, xg.data(), voile.data()) != 0) throw Erreur("SPAKE2 impossible");
    return etat;
}

std::optional<Cle32> finir_spake2(const EtatSpake2& etat, std::span<const std::uint8_t> message_recu) {
    initialiser_sodium_spake2();
    const auto autre = etat.cote == CoteSpake2::a ? CoteSpake2::b : CoteSpake2::a;
    // The size is tested first, so that index 0 exists when the side byte is read.
    if (message_recu.size() != taille_message_spake2 || message_recu[0] != static_cast<std::uint8_t>(autre))
        return std::nullopt;
    PointEd25519 recu{};
    std::copy(message_recu.begin() + 1, message_recu.end(), recu.begin());
    // Checked before the secret scalar touches the point, so that it is not multiplied with an
    // element outside the prime-order group.
    if (crypto_core_ed25519_is_valid_point(recu.data()) != 1) return std::nullopt;
    if (std::equal(recu.begin(), recu.end(), etat.message.begin() + 1)) return std::nullopt;  // reflected

    // K = x·(Y − pw·N) for A, y·(X − pw·M) for B.
    const PointEd25519 voile = multiple(scalaire_mot_de_passe(etat.mot_de_passe.octets()), masque(autre));
    // A wrong password is not noticed here: the subtraction then leaves some other element, and
    // the two sides simply end with different keys.
    PointEd25519 leve{};
    if (crypto_core_ed25519_sub(leve.data(), recu.data(), voile.data()) != 0) return std::nullopt;
    PointEd25519 k{};
    if (crypto_scalarmult_ed25519_noclamp(k.data(), etat.scalaire.data(), leve.data()) != 0) return std::nullopt;

    const std::span<const std::uint8_t> propre(etat.message.data() + 1, 32);
    // The elements are ordered by side, not by who received them, so that both ends hash the same
    // transcript.
    const std::span<const std::uint8_t> x = etat.cote == CoteSpake2::a ? propre : std::span<const std::uint8_t>(recu);
    const std::span<const std::uint8_t> y = etat.cote == CoteSpake2::a ? std::span<const std::uint8_t>(recu) : propre;
    OctetsSecrets transcription;
    // Hashing the password and the identities first gives six pieces of 32 bytes, 192 in all, so
    // identities "ab" and "c" cannot be confused with "a" and "bc".
    transcription.ajouter(sha256(etat.mot_de_passe.octets()));
    transcription.ajouter(sha256(octets_de(etat.identite_a)));
    transcription.ajouter(sha256(octets_de(etat.identite_b)));
    transcription.ajouter(x);
    transcription.ajouter(y);
    transcription.ajouter(k);
    effacer_memoire(k.data(), k.size());
    Cle32 cle;
    crypto_hash_sha256(cle.data(), transcription.octets().data(), transcription.octets().size());
    return cle;
}

}  // namespace tarvik::radio::reseau
