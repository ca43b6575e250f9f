// An update package as a stick brings it: the manifest's bytes, then after
// a 0x1E byte the signature file's, examined as the search does. Whatever
// the bytes, the report is valid JSON text, a refusal one line, and every
// accepted destination lies inside donnees/ or outils/ with no ".." in it.
#include <string>

#include "app/mises_a_jour/examen.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "tests/fuzz/fuzz.h"

namespace {

using namespace tarvik;
using namespace tarvik::app;

bool sous(const fs::path& chemin, const fs::path& base) {
    auto c = chemin.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++c)
        if (c == chemin.end() || *c != *b) return false;
    if (c == chemin.end()) return false;
    for (; c != chemin.end(); ++c)
        if (*c == ".." || *c == "." || c->empty()) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const auto [manifeste, signature] = fuzz::couper(fuzz::texte(donnees, taille), '\x1e');
    const fs::path dossier = fuzz::dossier_prive() / "paquet";
    fs::create_directories(dossier);
    fuzz::ecrire("paquet/manifeste-pelmun.json", octets_de(manifeste));
    fuzz::ecrire("paquet/manifeste-pelmun.sig", octets_de(signature));
    const RacinesPaquet racines{"/R", "/D"};
    // The test publisher's key, so that the seeds signed with it take the "valide" road.
    static const EditeursDeConfiance editeurs{
        {"essai", *cle_depuis_hexadecimal("c733c619d22b77ba2273c44affed47ecbc9cf55e5b1befd81bd6fb99b4c551c2")}};
    try {
        const PaquetExamine p = lire_manifeste_paquet(racines, dossier, editeurs);
        const std::string texte = paquet_examine_en_json(p).dump();
        if (p.probleme && p.probleme->find('\n') != std::string::npos) fuzz::defaut("problème sur plusieurs lignes");
        for (const auto& f : p.manifeste.fichiers) {
            try {
                const fs::path destination = politique_chemins_paquet(racines, f.chemin);
                if (!sous(destination, racines.donnees) && !sous(destination, racines.racine / "outils"))
                    fuzz::defaut("destination hors de donnees/ et outils/");
            } catch (const Erreur& e) {
                fuzz::verifier_refus(e);
            }
        }
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    return 0;
}
