// The stored plan of a place: the texts of its `pieces` and `structures`
// columns (the input, split at its first NUL byte), read back from an
// in-memory household database as the place list and the place commands
// read them. A plan that reads and passes the save's checks, once saved,
// reads back the same at every later save.
#include "moteur/commun/json_strict.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/ouverture.h"
#include "tests/fuzz/fuzz.h"

namespace {

using namespace tarvik;
using namespace tarvik::foyer;

struct Foyer {
    base::Connexion connexion = ouvrir_base_foyer();
    std::int64_t id = 0;
    Foyer() {
        id = ecrire_habitation(connexion, habitation_depuis_json(lire_json_strict(
                                              R"({"nom":"Maison","role":"principal","commune":"Lyon","logement":"maison",
                                                  "etage":0,"espace_refuge":false,"chauffage_combustion":false,
                                                  "groupe_electrogene":false,"expositions":[],"notes":""})")));
    }
};

// Each run's writes are undone after it: the database stays the one made once.
struct Annulation {
    base::Connexion& c;
    explicit Annulation(base::Connexion& c) : c(c) { c.executer("SAVEPOINT fuzz"); }
    ~Annulation() { c.executer("ROLLBACK TO fuzz; RELEASE fuzz"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    static Foyer foyer;
    auto& c = foyer.connexion;
    const Annulation annulation(c);
    const auto [pieces, structures] = fuzz::couper(fuzz::texte(donnees, taille), '\0');
    auto r = c.preparer("UPDATE habitations SET pieces = ?1, structures = ?2 WHERE id = ?3");
    r.lier(1, std::string(pieces)).lier(2, structures.empty() ? std::string("[]") : std::string(structures)).lier(3, foyer.id);
    r.pas();

    // The list never fails on a plan: an unreadable one comes empty, with its problem.
    const auto liste = charger_habitations(c);
    if (liste.size() != 1) fuzz::defaut("le lieu manque à la liste");
    std::optional<Habitation> h;
    try {
        h = exiger_habitation(c, foyer.id);
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        if (!liste[0].probleme || !liste[0].amenagement.pieces.empty()) fuzz::defaut("plan illisible listé sans son problème");
        return 0;
    }
    if (liste[0].probleme) fuzz::defaut("plan lisible listé avec un problème");
    try {
        ecrire_habitation(c, *h);
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;  // refused by the save's checks, as a hand-edited plan may be
    }
    // A save may mend a plan (a room's uid given twice gets a new one); a
    // plan saved once is kept as it is.
    const Habitation une_fois = exiger_habitation(c, foyer.id);
    ecrire_habitation(c, une_fois);
    if (habitation_en_json(exiger_habitation(c, foyer.id)).dump() != habitation_en_json(une_fois).dump())
        fuzz::defaut("plan enregistré deux fois relu autre");
    return 0;
}
