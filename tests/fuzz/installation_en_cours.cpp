// The record of an installation cut short, as a start-up finds it in the
// data folder: read from the file as the start-up reads it. Whatever the
// bytes, a refusal is one line, and a record read, written again, reads
// back the same.
#include <string>

#include "app/mises_a_jour/installation_en_cours.h"
#include "moteur/commun/erreur.h"
#include "tests/fuzz/fuzz.h"

namespace {

using namespace tarvik;
using namespace tarvik::app;

bool memes(const EnCours& a, const EnCours& b) {
    return a.mise_en_place == b.mise_en_place && a.racines.racine == b.racines.racine &&
           a.racines.donnees == b.racines.donnees && a.mode == b.mode && a.manifeste == b.manifeste &&
           a.signature == b.signature && a.fichiers == b.fichiers;
}

// Text the writer keeps as it is (it replaces bytes that are not UTF-8).
bool en_utf8(const EnCours& e) {
    if (!est_utf8_valide(e.racines.racine.string()) || !est_utf8_valide(e.racines.donnees.string())) return false;
    for (const auto& f : e.fichiers)
        if (!est_utf8_valide(f.chemin) || !est_utf8_valide(f.attendu) || !est_utf8_valide(f.source.string()))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    fuzz::ecrire(nom_installation_en_cours, fuzz::octets(donnees, taille));
    try {
        const EnCours e = lire_en_cours(fuzz::dossier_prive());
        if (!en_utf8(e)) return 0;
        const std::string texte = texte_en_cours(e);
        try {
            if (!memes(analyser_en_cours(texte), e)) fuzz::defaut("réécrit, l'enregistrement change");
        } catch (const Erreur&) {
            fuzz::defaut("un enregistrement écrit ne se relit pas");
        }
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    return 0;
}
