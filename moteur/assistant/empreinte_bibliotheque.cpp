// Fingerprint of the shared library index.
#include "moteur/assistant/empreinte_bibliotheque.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <string>

#include "moteur/commun/erreur.h"

namespace tarvik::assistant {

namespace {

struct LibereContexte {
    void operator()(EVP_MD_CTX* contexte) const { EVP_MD_CTX_free(contexte); }
};

class Sha256 {
public:
    Sha256() : contexte_(EVP_MD_CTX_new()) {
        if (!contexte_ || EVP_DigestInit_ex(contexte_.get(), EVP_sha256(), nullptr) != 1) echec();
    }

    void ajouter(const void* octets, std::size_t taille) {
        if (EVP_DigestUpdate(contexte_.get(), octets, taille) != 1) echec();
    }

    std::array<unsigned char, 32> terminer() {
        std::array<unsigned char, 32> condense{};
        unsigned int taille = 0;
        if (EVP_DigestFinal_ex(contexte_.get(), condense.data(), &taille) != 1 || taille != condense.size()) echec();
        return condense;
    }

private:
    [[noreturn]] static void echec() {
        throw Erreur("calcul SHA-256 impossible (OpenSSL)", "SHA-256 computation failed (OpenSSL)");
    }

    std::unique_ptr<EVP_MD_CTX, LibereContexte> contexte_;
};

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
