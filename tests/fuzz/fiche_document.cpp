// The card sent with a personal document: any bytes give a card or a
// refusal the interface can show; a card read is made of valid UTF-8, and
// the extension taken from its file name is one plain lower-case name part.
//
// Seeds in corpus/fiche_document: cards as the interface sends them (a
// note, a PDF with every key, one with keys of its own).
#include <algorithm>

#include "moteur/bibliotheque/fiche_document.h"
#include "moteur/commun/texte.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    namespace b = tarvik::bibliotheque;
    b::FicheDocument fiche;
    try {
        fiche = b::lire_fiche_document(fuzz::texte(donnees, taille));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e, 300);
        return 0;
    }
    for (const auto* champ : {&fiche.titre, &fiche.domaine, &fiche.langue, &fiche.editeur, &fiche.edition,
                              &fiche.remarques, &fiche.nom_fichier})
        if (!est_utf8_valide(*champ)) fuzz::defaut("champ de fiche non UTF-8");
    const std::string extension = b::extension_document(fiche.nom_fichier);
    if (extension.find('/') != std::string::npos) fuzz::defaut("extension avec une barre");
    if (std::any_of(extension.begin(), extension.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        fuzz::defaut("extension pas en minuscules");
    std::string nom = fiche.nom_fichier;
    for (auto& c : nom)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!extension.empty() && !nom.ends_with("." + extension)) fuzz::defaut("extension hors du nom");
    return 0;
}
