// The CSV reader of the personal documents' registry; what it reads,
// written again by our CSV writer, reads back to the same cells (a cell
// that a spreadsheet would run as a formula comes back defused).
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/commun/csv.h"
#include "moteur/commun/erreur.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    std::vector<std::vector<std::string>> lignes;
    try {
        lignes = bibliotheque::lire_csv(fuzz::texte(donnees, taille));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;
    }
    const auto relues = bibliotheque::lire_csv(texte_csv(lignes, ','));
    if (relues.size() != lignes.size()) fuzz::defaut("nombre de lignes relues");
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        if (relues[i].size() != lignes[i].size()) fuzz::defaut("nombre de cellules relues");
        for (std::size_t k = 0; k < lignes[i].size(); ++k)
            if (relues[i][k] != lignes[i][k] && relues[i][k] != "'" + lignes[i][k]) fuzz::defaut("cellule relue autre");
    }
    return 0;
}
