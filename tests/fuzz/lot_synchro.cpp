// Fuzz target of a batch of rows received from another household device:
// any bytes go to recevoir_lot_synchro over an in-memory household with the
// real schema and a few rows. The answer is a count or a refusal; after a
// refusal the database is as it was. Each input runs inside a transaction
// rolled back afterwards, so every input meets the same household.
//
// Seeds in corpus/lot_synchro: batches in the wire format of the encoder (a
// member with a reference, an object of the known dwelling, a deletion, a
// natural setting, a batch cut in its last row).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "moteur/commun/erreur.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/synchro_foyer/fusion.h"
#include "tests/fuzz/fuzz.h"

namespace {

tarvik::foyer::EtatFoyer& foyer() {
    static tarvik::foyer::EtatFoyer etat;
    static const bool rempli = [] {
        etat.connexion.executer(
            "INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte');"
            "INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal');"
            "INSERT INTO objets (habitation_id, genre) VALUES (1, 'lampe');"
            "INSERT INTO reglages VALUES ('territoire', 'fr');"
            "UPDATE synchro_lignes SET uid = 'm1' WHERE tab = 'membres' AND rid = 1;"
            "UPDATE synchro_lignes SET uid = 'h1' WHERE tab = 'habitations' AND rid = 1;"
            "UPDATE synchro_lignes SET uid = 'o1' WHERE tab = 'objets' AND rid = 1;");
        return true;
    }();
    (void)rempli;
    return etat;
}

// What a refused batch must leave as it found it.
std::string etat_de(tarvik::base::Connexion& c) {
    auto r = c.preparer(
        "SELECT (SELECT lamport FROM synchro_horloge), (SELECT count(*) || ':' || total(lamport) || ':' || "
        "count(rid) FROM synchro_lignes), (SELECT count(*) FROM synchro_rejets), (SELECT count(*) FROM "
        "synchro_attentes), (SELECT count(*) FROM synchro_renvois), (SELECT suspendu FROM journal_etat), (SELECT count(*) FROM journal), (SELECT "
        "group_concat(prenom) FROM membres), (SELECT count(*) FROM objets), (SELECT group_concat(valeur) FROM "
        "reglages)");
    std::string s;
    if (r.pas())
        for (int i = 0; i < r.colonnes(); ++i) s += (r.est_nul(i) ? std::string("-") : r.texte(i)) + "|";
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& etat = foyer();
    auto& c = etat.connexion;
    std::atomic<bool> arret{false};
    c.executer("BEGIN");
    const std::string avant = etat_de(c);
    try {
        const auto bilan = tarvik::synchro_foyer::recevoir_lot_synchro(etat, arret, tarvik::fuzz::octets(data, size));
        if (bilan.appliquees < 0 || bilan.refusees < 0 || bilan.en_attente < 0) tarvik::fuzz::defaut("bilan négatif");
        if (c.preparer("SELECT 1 FROM journal_etat WHERE suspendu <> 0").pas())
            tarvik::fuzz::defaut("journal laissé suspendu");
    } catch (const tarvik::Erreur& e) {
        tarvik::fuzz::verifier_refus(e);
        if (etat_de(c) != avant) tarvik::fuzz::defaut("lot refusé qui a changé la base");
    }
    c.executer("ROLLBACK");
    return 0;
}
