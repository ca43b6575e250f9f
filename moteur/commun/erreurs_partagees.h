// Error sentences that several subsystems raise: built here once so that
// every raiser gives the same text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "moteur/commun/erreur.h"

namespace tarvik {

// The French or the English text only, the other discarded.
Erreur erreur_selon_langue(bool anglais, std::string francais, std::string anglais_texte);

// "Voiture introuvable." / "Car not found."
Erreur erreur_voiture_introuvable();
// "Lieu introuvable." / "Place not found.": no place of the household has the id.
Erreur erreur_lieu_introuvable();
// A key read back that is not 32 bytes long. It reads the same in both languages.
Erreur erreur_longueur_cle();
// A key that does not open the database; the database's own error is dropped.
Erreur erreur_cle_incorrecte();
Erreur erreur_gpx_mal_forme(std::size_t octet, std::string_view erreur_xml);
Erreur erreur_irradiance_uk();
// The failed start of the PDF text extractor under its context.
Erreur erreur_pdftotext_absent(const Erreur& cause);
Erreur erreur_registre_personnel(const Erreur& cause);

}  // namespace tarvik
