// The backup archive as a restore reads it. The input is either a whole
// archive (it starts with the format's line): its header is read as the
// preview reads it, then the archive as the restore reads it with the
// phrase "essai"; or the body of an archive, sealed here under that phrase
// at the lowest Argon2 cost, so that the reading gets past the
// authentication to the entries, the manifest and the transport key.
#include <algorithm>
#include <array>

#include "app/sauvegarde/archive.h"
#include "moteur/chiffrement/argon2.h"
#include "moteur/commun/erreur.h"
#include "tests/fuzz/fuzz.h"

namespace {

using namespace tarvik;
using namespace tarvik::app;
namespace ch = tarvik::chiffrement;

// Argon2 at the costs a real archive names takes a good part of a second:
// an archive asking more than this is read up to its header only.
constexpr std::uint64_t cout_max_fuzz = 64;  // KiB x passes

constexpr std::string_view entete_leger =
    R"({"version":1,"cree_le":"2026-01-01 10:00:00","sel":"AAAAAAAAAAAAAAAAAAAAAA==","memoire_kib":8,"passes":1})";

// An archive of `corps` as sceller_sauvegarde makes one, at the lowest cost.
Octets sceller_leger(std::span<const std::uint8_t> corps) {
    static const Cle32 cle = cle_sauvegarde("essai", std::array<std::uint8_t, 16>{}, 8, 1);
    return sceller_sous_entete(OctetsSecrets(corps), cle, entete_leger);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const auto entree = fuzz::octets(donnees, taille);
    const auto ligne = octets_de(ligne_sauvegarde);
    if (taille >= ligne.size() && std::equal(ligne.begin(), ligne.end(), donnees)) {
        try {
            const EnteteSauvegarde e = lire_entete_sauvegarde(entree);
            const bool refuse = e.memoire_kib > ch::memoire_max_kib || e.passes > ch::passes_max;
            if (refuse || std::uint64_t{e.memoire_kib} * e.passes <= cout_max_fuzz) (void)lire_sauvegarde(entree, "essai");
        } catch (const Erreur& e) {
            fuzz::verifier_refus(e);
        }
        return 0;
    }
    try {
        const ContenuSauvegarde c = lire_sauvegarde(sceller_leger(entree), "  essai ");
        if (!c.entrees.count("manifeste.json") || !c.entrees.count("transport.cle"))
            tarvik::fuzz::defaut("sauvegarde lue sans manifeste ni clé de transport");
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    return 0;
}
