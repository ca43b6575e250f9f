// Fuzz target of the logbook's readers over rows as a linked device could
// send them: any bytes become logbook rows (any texts, invalid UTF-8, times
// the database cannot read, positions of another storage class, half-set
// incidents) and a filter; then the listing, the incidents and the export
// text run in both languages, and what they promise is checked. A refusal
// (Erreur) is an answer; anything else escaping, or a broken promise, aborts.
//
// Seeds in corpus/carnet: byte strings of ours, one per shape the command
// tests cover (an incident run, a multi-line note, a folded search).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "moteur/base/sqlite.h"
#include "moteur/carnet/carnet.h"
#include "moteur/carnet/export_carnet.h"
#include "moteur/commun/erreur.h"
#include "moteur/foyer/schema.h"
#include "tests/fuzz/fuzz.h"

namespace {

using tarvik::base::Connexion;
using tarvik::fuzz::Lecteur;
namespace carnet = tarvik::carnet;

void exiger(bool condition) {
    if (!condition) std::abort();
}

Connexion& base() {
    static Connexion c = [] {
        auto x = Connexion::ouvrir(":memory:", Connexion::Acces::lecture_ecriture_creation);
        x.executer("CREATE TABLE reglages (cle TEXT PRIMARY KEY, valeur TEXT NOT NULL);");
        x.executer(tarvik::foyer::schema::lot_carnet);
        return x;
    }();
    return c;
}

const char* const categories[] = {"evenement", "decision", "sante", "ressources", "radio", "meteo"};
const char* const debuts[] = {"2024-03-10 06:00:00", "2024-03-31 01:00:00", ""};

void remplir(Connexion& c, Lecteur& l) {
    auto inserer = c.preparer(
        "INSERT INTO carnet_de_bord (le, categorie, texte, lat, lon, auteur, evenement_scenario, evenement_debut) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    for (int ligne = 0; ligne < 32 && !l.fini(); ++ligne) {
        const std::uint8_t d = l.octet(), choix = l.octet();
        inserer.reinitialiser();
        if (d & 1) inserer.lier(1, l.texte());
        else inserer.lier(1, "2024-03-" + std::to_string(1 + choix % 31) + " 0" + std::to_string(choix % 10) + ":30:00");
        inserer.lier(2, std::string_view(d & 2 ? l.texte() : categories[choix % 6]));
        inserer.lier(3, l.texte());
        if (d & 4) {
            inserer.lier(4, static_cast<double>(static_cast<std::int8_t>(l.octet())) / 1.5);
            inserer.lier(5, static_cast<double>(static_cast<std::int8_t>(l.octet())) * 1.25);
        } else if (d & 8) {
            inserer.lier(4, l.texte()).lier_nul(5);  // another storage class, half a position
        } else {
            inserer.lier_nul(4).lier_nul(5);
        }
        inserer.lier(6, l.texte());
        if (d & 0x10) inserer.lier(7, l.texte());
        else if (d & 0x20) inserer.lier(7, std::string_view("inondation"));
        else inserer.lier_nul(7);
        if (d & 0x40) inserer.lier(8, std::string_view(debuts[choix % 3]));
        else if (d & 0x80) inserer.lier(8, l.texte());
        else inserer.lier_nul(8);
        try {
            inserer.pas();
        } catch (const tarvik::Erreur&) {
            // The table's own checks refuse some rows.
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Connexion& c = base();
    c.executer("DELETE FROM carnet_de_bord; DELETE FROM reglages;");
    Lecteur l(data, size);
    carnet::FiltreCarnet filtre;
    const std::uint8_t f = l.octet();
    if (f & 1) filtre.categorie = f & 2 ? l.texte() : std::string(categories[f % 6]);
    if (f & 4) filtre.evenement = f & 8 ? l.texte() : std::string(debuts[f % 3]);
    filtre.recherche = l.texte();
    if (f & 0x10) {
        auto r = c.preparer("INSERT INTO reglages (cle, valeur) VALUES ('territoire', ?1)");
        r.lier(1, l.texte()).pas();
    }
    remplir(c, l);
    try {
        const auto tout = carnet::carnet_recent(c, {});
        const auto liste = carnet::carnet_recent(c, filtre);
        exiger(liste.size() <= tout.size());
        for (std::size_t i = 0; i < liste.size(); ++i) {
            exiger(carnet::passe_filtre(liste[i], filtre));
            exiger(i == 0 || *liste[i - 1].le > *liste[i].le ||
                   (*liste[i - 1].le == *liste[i].le && *liste[i - 1].id > *liste[i].id));
            (void)carnet::entree_en_json(liste[i]).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        }
        const auto evenements = carnet::evenements_carnet(c);
        for (std::size_t i = 1; i < evenements.size(); ++i) exiger(evenements[i - 1].debut > evenements[i].debut);
        for (const auto langue : {tarvik::Langue::francais, tarvik::Langue::anglais}) {
            const auto texte = carnet::texte_export_carnet(c, filtre, langue);
            exiger(!texte.empty() && texte.back() == '\n');
            const std::string compte =
                "\n" + std::to_string(liste.size()) + (langue == tarvik::Langue::francais ? " entrée(s)\n" : " entry(ies)\n");
            exiger(texte.find(compte) != std::string::npos);
        }
    } catch (const tarvik::Erreur&) {
    }
    return 0;
}
