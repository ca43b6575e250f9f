// The process-wide interface language: French until `definir_langue`
// chooses another. Every error sentence of the command layer follows it.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "moteur/commun/erreur.h"

namespace tarvik::app {

Langue langue_interface();
void regler_langue_interface(Langue langue);

// "fr" in any case, white space around it ignored, is French; anything else English.
Langue langue_depuis_texte(std::string_view texte);

// The sentence a failed command answers, in the interface language. An
// error that is not a user-facing Erreur is reported and shown as a fixed
// sentence: its text may hold internals that the page must not see.
std::string message_erreur(const std::exception_ptr& erreur, std::string_view commande);

}  // namespace tarvik::app
