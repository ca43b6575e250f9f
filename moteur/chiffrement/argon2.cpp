/*
 * Derives 32-byte keys with the Argon2 library and converts bytes to and from Base64 with
 * libsodium, keeping no state between calls.
 */
#include "moteur/chiffrement/argon2.h"

#include <argon2.h>
#include <sodium.h>

#include "moteur/commun/erreur.h"

namespace tarvik::chiffrement {

Cle32 argon2id_brut(std::string_view secret, std::span<const std::uint8_t> sel, std::uint32_t memoire_kib,
                    std::uint32_t passes) {
    // Tested before the library is called, since it allocates the requested memory at once.
    if (memoire_kib > memoire_max_kib || passes > passes_max)
        throw Erreur("Argon2 : coût trop élevé pour cet appareil (" + std::to_string(memoire_kib) + " KiB, " +
                     std::to_string(passes) + " passes)");
    Cle32 hache;
    const int r = argon2id_hash_raw(passes, memoire_kib, 1, secret.data(), secret.size(), sel.data(), sel.size(),
                                    hache.data(), 32);
    if (r != ARGON2_OK) throw Erreur(std::string("Argon2 : ") + argon2_error_message(r));
    return hache;
}

std::string base64(std::span<const std::uint8_t> octets) {
    // The length given by libsodium counts the terminating zero: 16 bytes need 24 characters, so
    // 25 here.
    std::string sortie(sodium_base64_ENCODED_LEN(octets.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(sortie.data(), sortie.size(), octets.data(), octets.size(), sodium_base64_VARIANT_ORIGINAL);
    sortie.pop_back();  // the terminating zero
    return sortie;
}

OctetsSecrets depuis_base64(std::string_view texte) {
    // libsodium must not get the null buffer of an empty output.
    if (texte.empty()) return {};
    // Base64 text is longer than what it encodes, so its own length is room enough; only the bytes
    // really decoded are returned.
    OctetsSecrets tampon(texte.size());
    std::size_t taille = 0;
    const char* fin = nullptr;
    // Given an end pointer, libsodium stops at the first foreign character and still reports
    // success, so the end must be compared too.
    if (sodium_base642bin(tampon.data(), tampon.size(), texte.data(), texte.size(), nullptr, &taille, &fin,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        fin != texte.data() + texte.size())
        throw Erreur("base64 invalide");
    return OctetsSecrets(std::span<const std::uint8_t>(tampon.data(), taille));
}

}  // namespace tarvik::chiffrement
