// Fuzz target of the summary another household device sends at the start of
// a session: any bytes go to lignes_a_envoyer over an in-memory household
// with the real schema, a few rows and a deletion. The answer is a list of
// uids of this log, each once, deletions first, or a refusal. Each input runs
// inside a transaction rolled back afterwards (the journal's sealing writes).
//
// Seeds in corpus/sommaire_synchro: this household's own summary, an empty
// one, one with a duplicate uid and newer stamps, a count far above the
// entries given, a summary cut in its last entry.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "moteur/commun/erreur.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/synchro_foyer/sommaire.h"
#include "tests/fuzz/fuzz.h"

namespace {

tarvik::foyer::EtatFoyer& foyer() {
    static tarvik::foyer::EtatFoyer etat;
    static const bool rempli = [] {
        etat.connexion.executer(
            "INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte'), ('Bo', 'enfant');"
            "INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal');"
            "INSERT INTO reglages VALUES ('territoire', 'fr');"
            "DELETE FROM membres WHERE prenom = 'Bo';"
            "UPDATE synchro_lignes SET uid = 'm1' WHERE tab = 'membres' AND rid = 1;"
            "UPDATE synchro_lignes SET uid = 'h1' WHERE tab = 'habitations' AND rid = 1;");
        return true;
    }();
    (void)rempli;
    return etat;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& c = foyer().connexion;
    c.executer("BEGIN");
    try {
        const auto uids = tarvik::synchro_foyer::lignes_a_envoyer(c, tarvik::fuzz::octets(data, size));
        std::set<std::string> vus;
        bool vivante_vue = false;
        for (const auto& uid : uids) {
            if (!vus.insert(uid).second) tarvik::fuzz::defaut("uid choisi deux fois");
            auto r = c.preparer("SELECT rid IS NOT NULL FROM synchro_lignes WHERE uid = ?1");
            r.lier(1, uid);
            if (!r.pas()) tarvik::fuzz::defaut("uid choisi hors du journal");
            const bool vivante = r.entier(0) != 0;
            if (vivante_vue && !vivante) tarvik::fuzz::defaut("effacement après une ligne vivante");
            vivante_vue = vivante_vue || vivante;
        }
    } catch (const tarvik::Erreur& e) {
        tarvik::fuzz::verifier_refus(e);
    }
    c.executer("ROLLBACK");
    return 0;
}
