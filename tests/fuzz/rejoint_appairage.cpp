// Any datagram, from any source, to the joining side's readers of an
// invitation's answers (kind 2 of either form, kind 4, kind 5). The input:
// a source byte (0 local, 1 public, 2 ::1), then the datagram. The attempt's
// identifier is the datagram's bytes 5 to 20, so that headers can match it.
// The readers never crash nor throw: each answer either opens or is ignored.
#include "radio/reseau/appairage.h"
#include "tests/fuzz/fuzz.h"

using namespace tarvik;
using namespace tarvik::radio::reseau;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    static const MotDePasseLiaison mot = lire_numero_liaison("123456");
    static const AdresseSocket sources[] = {*AdresseSocket::lire("127.0.0.1:40000"),
                                            *AdresseSocket::lire("8.8.8.8:40000"),
                                            *AdresseSocket::lire("[::1]:40000")};
    if (taille == 0) return 0;
    const AdresseSocket& source = sources[donnees[0] % 3];
    const auto datagramme = fuzz::octets(donnees + 1, taille - 1);

    RejointAppairage rejoint;
    std::array<std::uint8_t, 32> graine{};
    for (std::size_t i = 0; i < 16 && 5 + i < datagramme.size(); ++i) rejoint.identifiant[i] = datagramme[5 + i];
    rejoint.spake2 = demarrer_appairage_rejoint(mot, graine);
    const std::array<std::uint8_t, 32> octets_cle{7};
    const Cle32 cle_invite{std::span<const std::uint8_t, 32>(octets_cle)};

    (void)lire_reponse_appairage(rejoint, datagramme, source);
    (void)lire_echange_appairage(rejoint, datagramme, source);
    (void)lire_charge_appairage(rejoint.identifiant, cle_invite, datagramme, source);
    (void)lire_avis_appairage(rejoint.identifiant, datagramme, source);
    return 0;
}
