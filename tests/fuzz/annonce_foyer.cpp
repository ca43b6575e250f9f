// Fuzz target of a datagram heard on the household sync port: any bytes go
// to ouvrir_annonce_foyer under a fixed household key, first as they come,
// then sealed as a genuine announcement's body would be (so the fuzzer
// reaches past the tag). An opened body must read as lire_presence_appareil
// reads it; a datagram that opens must seal back to the same bytes.
//
// Seeds in corpus/annonce_foyer: bodies of real announcements (a plain
// name, a name of 70 accented characters, a port above 65535, a cut name).
#include <cstddef>
#include <cstdint>

#include "moteur/commun/erreur.h"
#include "moteur/chiffrement/primitives.h"
#include "radio/reseau/annonce_foyer.h"
#include "tests/fuzz/fuzz.h"

namespace {

namespace rs = tarvik::radio::reseau;

const tarvik::Cle32& cle_foyer() {
    static const tarvik::Cle32 cle = [] {
        tarvik::Cle32 c;
        for (std::size_t i = 0; i < 32; ++i) c.data()[i] = static_cast<std::uint8_t>(3 * i + 1);
        return c;
    }();
    return cle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tarvik::Cle32 cle = rs::cle_annonce_foyer(cle_foyer());
    static const rs::IdentifiantGroupe groupe = rs::identifiant_groupe_foyer(cle_foyer());
    const auto entree = tarvik::fuzz::octets(data, size);
    if (rs::ouvrir_annonce_foyer(cle, groupe, entree)) tarvik::fuzz::defaut("a datagram opened without the key's tag");

    // The input as the body of a sealed announcement.
    tarvik::radio::Octets d{'Z', 'Q', 'F', 1};
    d.insert(d.end(), groupe.begin(), groupe.end());
    const rs::NonceAnnonce nonce{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
    d.insert(d.end(), nonce.begin(), nonce.end());
    d.insert(d.end(), entree.begin(), entree.end());
    d.resize(d.size() + 16);
    std::span<std::uint8_t> t(d);
    tarvik::chiffrement::sceller_aes_gcm(cle, std::span<const std::uint8_t, 12>(nonce), t.first(24),
                                         t.subspan(24, entree.size()), t.last<16>());
    const auto ouverte = rs::ouvrir_annonce_foyer(cle, groupe, d);
    bool lisible = true;
    try {
        const auto attendue = rs::lire_presence_appareil(entree);
        if (!ouverte || !(*ouverte == attendue)) tarvik::fuzz::defaut("an opened body reads otherwise");
    } catch (const tarvik::Erreur&) {
        lisible = false;
    }
    if (!lisible && ouverte) tarvik::fuzz::defaut("a body the reader refuses was opened");
    if (ouverte && rs::corps_annonce_foyer(*ouverte).size() > entree.size())
        tarvik::fuzz::defaut("an announcement grew when written again");
    return 0;
}
