// The French medicine database files: bytes in any of the accepted
// encodings, split into the four files at form feeds. Whatever they hold,
// the text is valid UTF-8, every product comes from a line of the product
// file, and the lookup of every base-list medicine holds together.
#include "moteur/doses/bdpm.h"
#include "moteur/commun/texte.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    const std::string texte = doses::texte_bdpm(fuzz::texte(donnees, taille));
    if (!est_utf8_valide(texte)) fuzz::defaut("texte décodé non UTF-8");
    auto [compositions, reste] = fuzz::couper(texte, '\f');
    auto [conditions, reste2] = fuzz::couper(reste, '\f');
    auto [generiques, specialites] = fuzz::couper(reste2, '\f');
    const auto index = doses::indexer_bdpm(
        {std::string(compositions), std::string(conditions), std::string(generiques), std::string(specialites)});
    std::size_t lignes = 1;
    for (char c : specialites) lignes += c == '\n';
    if (index.specialites.size() > lignes) fuzz::defaut("plus de produits que de lignes");
    for (const auto& s : index.specialites)
        if (s.compositions.size() != s.compositions_repliees.size()) fuzz::defaut("compositions repliées manquantes");
    std::string question;
    for (const auto& m : doses::medicaments_de_base()) question += std::string(m.noms.front()) + " ";
    const auto equivalents = doses::equivalents_france(replier_accents(question), index, doses::medicaments_de_base());
    for (const auto& e : equivalents)
        if (e.sans_ordonnance > e.commercialisees || e.exemples.size() > 3 || e.exemples.size() > e.commercialisees)
            fuzz::defaut("équivalent incohérent");
    return 0;
}
