// The card that comes with a document the user adds: its title, subject,
// language and the name the file had, read strictly from JSON.
#pragma once

#include <string>
#include <string_view>

namespace tarvik::bibliotheque {

// The card sent with a document: every value a JSON string; `editeur`,
// `edition` and `remarques` may be left out, other keys are ignored.
struct FicheDocument {
    std::string titre, domaine, langue, editeur, edition, remarques, nom_fichier;
};

// Reads one JSON object, white space alone after it; a fault gives "fiche
// du document illisible" with the reader's description as its cause.
FicheDocument lire_fiche_document(std::string_view texte);

// The extension that decides the format: after the last full stop of the
// last path component, unless that stop opens the component; lower-cased.
// Empty when there is none.
std::string extension_document(std::string_view nom_fichier);

}  // namespace tarvik::bibliotheque
