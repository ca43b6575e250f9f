// Shared error sentences.
#include "moteur/commun/erreurs_partagees.h"

namespace tarvik {

Erreur erreur_selon_langue(bool anglais, std::string francais, std::string anglais_texte) {
    return Erreur(anglais ? std::move(anglais_texte) : std::move(francais));
}

Erreur erreur_voiture_introuvable() { return message_bilingue("Voiture introuvable.", "Car not found."); }

Erreur erreur_lieu_introuvable() { return message_bilingue("Lieu introuvable.", "Place not found."); }

Erreur erreur_longueur_cle() {
    constexpr std::size_t attendus = 32;
    return Erreur("clé de " + std::to_string(attendus) + " octets attendue");
}

Erreur erreur_cle_incorrecte() { return Erreur("Clé incorrecte, ou base non chiffrée ou endommagée."); }

Erreur erreur_gpx_mal_forme(std::size_t octet, std::string_view erreur_xml) {
    return Erreur("Fichier GPX mal formé (vers l'octet " + std::to_string(octet) + ") : " + std::string(erreur_xml));
}

Erreur erreur_irradiance_uk() {
    return Erreur("Enter the solar irradiance: PVGIS values for places in the UK are not in Tarvik yet.");
}

Erreur erreur_pdftotext_absent(const Erreur& cause) {
    return cause.avec_contexte("pdftotext est introuvable : installer poppler");
}

Erreur erreur_registre_personnel(const Erreur& cause) { return cause.avec_contexte("registre des documents personnels"); }

}  // namespace tarvik
