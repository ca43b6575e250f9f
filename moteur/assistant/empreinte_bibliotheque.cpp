// Fingerprint of the shared library index.
#include "moteur/assistant/empreinte_bibliotheque.h"

#include <array>
#include <memory>
#include <string>

#include "moteur/commun/sha256.h"

namespace tarvik::assistant {

namespace {

void ajouter_entier(Sha256& sha, std::int64_t valeur) {
    // Little-endian whatever the machine, so every device feeds the same bytes.
    std::array<unsigned char, 8> octets{};
    const auto bits = static_cast<std::uint64_t>(valeur);
    for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = static_cast<unsigned char>(bits >> (8 * i));
    sha.ajouter(octets.data(), octets.size());
}

}  // namespace

std::uint32_t empreinte_bibliotheque(base::Connexion& index) {
    // Personal documents differ from one device to the next and never
    // travel: they stay out of the fingerprint.
    auto r = index.preparer(
        "SELECT document_id, COUNT(*), MIN(id), MAX(id) FROM passages\n"
        "         WHERE substr(document_id, 1, 6) <> ?1 GROUP BY document_id ORDER BY document_id");
    r.lier(1, std::string_view("perso-"));
    Sha256 sha;
    while (r.pas()) {
        const std::string document = r.texte(0);
        sha.ajouter(document.data(), document.size());
        const unsigned char zero = 0;
        sha.ajouter(&zero, 1);
        ajouter_entier(sha, r.entier(1));
        ajouter_entier(sha, r.entier(2));
        ajouter_entier(sha, r.entier(3));
    }
    const auto condense = sha.terminer();
    const std::uint32_t empreinte = (std::uint32_t{condense[0]} << 24) | (std::uint32_t{condense[1]} << 16) |
                                    (std::uint32_t{condense[2]} << 8) | std::uint32_t{condense[3]};
    // Never 0: the devices that compare fingerprints count on a non-zero value.
    return empreinte == 0 ? 1 : empreinte;
}

}  // namespace tarvik::assistant
