/*
 * Splits the upload body with lire_envoi_encadre, parses the header strictly, and reduces the
 * object form and the array form to the same two pointers, so that one set of checks serves both.
 */
#include "app/partage/envoi_fichier.h"

#include <nlohmann/json.hpp>

#include "app/commandes/envois.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"

namespace tarvik::app {

EnvoiFichier lire_envoi_fichier(const Octets& corps) {
    const EnvoiEncadre envoi = lire_envoi_encadre(corps, "envoi du fichier incomplet");
    const nlohmann::json entete = lire_json_strict(envoi.entete);
    const nlohmann::json* nom = nullptr;
    const nlohmann::json* vers = nullptr;
    if (entete.is_object()) {
        if (const auto it = entete.find("nom"); it != entete.end()) nom = &*it;
        if (const auto it = entete.find("vers"); it != entete.end()) vers = &*it;
    } else if (entete.is_array() && !entete.empty() && entete.size() <= 2) {
        nom = &entete[0];
        if (entete.size() == 2) vers = &entete[1];
    } else {
        throw Erreur("en-tête du fichier : objet JSON attendu");
    }
    if (!nom) throw Erreur("en-tête du fichier : clé « nom » manquante");
    if (!nom->is_string()) throw Erreur("en-tête du fichier : clé « nom » : texte attendu");
    // `octets` points at the payload, not at a copy, so the result must not outlive the body
    // passed in.
    EnvoiFichier f{nom->get<std::string>(), 0xFFFFFFFF, envoi.charge};
    if (vers && !vers->is_null()) {
        // Reading 64 bits first makes 4294967296 fail here; cast directly, it would wrap to 0.
        // Negative numbers and 5.0 fail the type test.
        if (!vers->is_number_unsigned() || vers->get<std::uint64_t>() > 0xFFFFFFFFu)
            throw Erreur("en-tête du fichier : clé « vers » : numéro d'appareil attendu");
        f.pour = static_cast<std::uint32_t>(vers->get<std::uint64_t>());
    }
    return f;
}

}  // namespace tarvik::app
