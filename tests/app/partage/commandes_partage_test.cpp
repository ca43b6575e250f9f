// The sharing commands over a state the tests fill: the view and the packs
// other terminals offer, the state changes of each command, the settings,
// identifiers that must never become paths, and received GPX files, the
// honest ones made by gpsbabel and hostile ones.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "app/mises_a_jour/paquets_installes.h"
#include "app/packs/etat_packs.h"
#include "app/partage/etat_partage.h"
#include "app/poste_radio/etat_radio.h"
#include "moteur/foyer/elements_carte.h"
#include "moteur/foyer/ouverture.h"
#include "radio/poste/json_poste.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using radio::Transfert;
using radio::reseau::GenreOffre;
using radio::reseau::Offre;
using tarvik::test::DossierTemporaire;

// A transfer with 120 of 500 bytes done. The nonzero fait lets a test see whether a command reset
// it or left it alone. chemin, erreur and masque keep their defaults, so a test sets those it
// needs.
Transfert transfert(std::string id, std::string etat, std::uint64_t le_ms = 1000, std::string genre = "fichier") {
    Transfert t;
    t.id = std::move(id);
    t.source = 0x2a;
    t.genre = std::move(genre);
    // Reads t.id, not id: the parameter was moved from three lines above.
    t.offre = t.id;
    t.nom = t.id + ".bin";
    t.octets = 500;
    t.fait = 120;
    t.etat = std::move(etat);
    t.le_ms = le_ms;
    return t;
}

// A pack offer for everyone, with a digest of 64 characters, the length of a SHA-256 in
// hexadecimal. Its le_ms of 5 is later than the file offers of the view test, which matters for
// the order checked there.
Offre offre_pack(std::string id, std::string version = "2026.1") {
    return Offre{.id = std::move(id), .genre = GenreOffre::pack, .nom = "Carte", .version = std::move(version),
                 .octets = 9000, .sha256 = std::string(64, 'a'), .pour = 0xFFFFFFFF, .le_ms = 5};
}

// Builds the sharing state in a temporary root, registers it with the paths, packs and home
// database, and records each change notice. The callback captures this, so a bench must stay where
// it was built and not be copied or moved.
struct Banc : test::BancCommandes {
    Banc() {
        chemins = std::make_shared<Chemins>(Chemins{racine.chemin(), racine / "donnees"});
        fs::create_directories(chemins->donnees);
        // One pack that isn't free and one that is, each with a single witness file. The
        // packs_reseau test relies on both: the file marks guides as installed, and gratuit
        // separates the two when the storage card is absent.
        Catalogue catalogue;
        catalogue.packs.push_back(Pack{.id = "carte-fr", .gratuit = false, .temoins = {"carte/fr.pmtiles"}});
        catalogue.packs.push_back(Pack{.id = "guides", .gratuit = true, .temoins = {"guides/index.json"}});
        packs = std::make_shared<EtatPacks>(*chemins, std::move(catalogue));
        partage = charger_etat_partage(*chemins);
        // Each call adds one entry, true when the lock was free. Comparing the vector with {true,
        // true} therefore checks two things at once: two notices were sent, and neither came under
        // the lock.
        partage->changement = [this] {
            // Called with the state's lock released: taking it must succeed.
            const bool libre = partage->verrou.try_lock();
            if (libre) partage->verrou.unlock();
            notifications.push_back(libre);
        };
        etats.enregistrer(chemins);
        etats.enregistrer(packs);
        etats.enregistrer(partage);
        etats.enregistrer(foyer);
    }

    // Replaces the list in memory and neither saves nor notifies. A transferts.json or a notice
    // seen afterwards is thus the work of a command.
    void remplir(std::vector<Transfert> liste) {
        std::lock_guard v(partage->verrou);
        partage->transferts = std::move(liste);
    }
    // Looks in a copy of the current list. An unknown identifier fails the test but still returns
    // an empty transfer, so the remaining checks run.
    Transfert lu(const std::string& id) {
        for (const Transfert& t : transferts_courants(*partage))
            if (t.id == id) return t;
        ADD_FAILURE() << "no transfer " << id;
        return {};
    }
    // transferts.json as written by the last save.
    std::vector<Transfert> sur_disque() {
        // Keeps the valid entries alone; a record that was saved badly shows up as a wrong size in
        // the tests that compare it.
        return radio::lire_transferts(tarvik::test::lire_texte(partage->dossier / "transferts.json")).valides;
    }
    // Success comes back as "(no error)", so a comparison with a refusal sentence fails with a
    // readable text, and a test can also ask that there was some error.
    std::string erreur(const std::string& commande, const json& arguments) {
        const auto r = appeler(commande, arguments);
        return r.erreur.value_or("(no error)");
    }

    // Declared first, so the folder goes away after the states that point into it. The constructor
    // can register foyer although it is declared lower, because member initialisers run before the
    // constructor's body.
    DossierTemporaire racine;
    std::shared_ptr<Chemins> chemins;
    std::shared_ptr<EtatPacks> packs;
    std::shared_ptr<EtatPartage> partage;
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    std::vector<bool> notifications;
};

// A template because the order depends on the type: nlohmann::json gives keys sorted, ordered_json
// gives them as they were inserted.
template <class Json>
std::vector<std::string> cles(const Json& objet) {
    std::vector<std::string> v;
    for (auto it = objet.begin(); it != objet.end(); ++it) v.push_back(it.key());
    return v;
}

// The keys as the answer sent them.
std::vector<std::string> cles_envoyees(const std::string& texte) {
    // Parsed again from the text: the answer held as plain json has lost the order in which the
    // keys were sent.
    return cles(nlohmann::ordered_json::parse(texte));
}

// Runs one command per row on f1 and checks state, file, notices and stop flag together. f2 stands
// beside it to show that the other transfer isn't touched.
TEST(CommandesPartage, StateChangesOfEachCommand) {
    struct Cas {
        const char* commande;
        const char* etat_avant;
        bool en_cours;  // the running transfer
        const char* etat_apres;
        bool sauve;
    };
    // Receiving restarts what was interrupted, failed or refused, and accepts a finished or
    // running transfer without doing anything. Interrupting refuses a proposal, stops a waiting
    // transfer and leaves a finished one alone. On the running one the state stays en-cours: the
    // command just raises the flag.
    const Cas cas[] = {
        {"recevoir_transfert", "termine", false, "termine", false},
        {"recevoir_transfert", "en-cours", false, "en-cours", false},
        {"recevoir_transfert", "interrompu", false, "en-attente", true},
        {"recevoir_transfert", "erreur", false, "en-attente", true},
        {"recevoir_transfert", "refuse", false, "en-attente", true},
        {"interrompre_transfert", "propose", false, "refuse", true},
        {"interrompre_transfert", "en-attente", false, "interrompu", true},
        {"interrompre_transfert", "termine", false, "termine", false},
        {"interrompre_transfert", "en-cours", true, "en-cours", false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.commande) + " on " + c.etat_avant);
        // A new bench for each row, so the saved file and the notices can come from this row's
        // command alone.
        Banc banc;
        Transfert t = transfert("f1", c.etat_avant);
        // An old error and the hidden mark are set beforehand, to see that a restart clears them
        // and that the other cases keep the error.
        t.erreur = "coupure";
        t.masque = true;
        banc.remplir({t, transfert("f2", "propose")});
        if (c.en_cours) banc.partage->transfert_en_cours = "f1";
        const auto r = banc.appeler(c.commande, {{"id", "f1"}});
        ASSERT_TRUE(r.resultat) << *r.erreur;
        EXPECT_EQ(*r.resultat, json(nullptr));
        const Transfert apres = banc.lu("f1");
        EXPECT_EQ(apres.etat, c.etat_apres);
        EXPECT_EQ(banc.lu("f2").etat, "propose");
        EXPECT_EQ(fs::exists(banc.partage->dossier / "transferts.json"), c.sauve);
        // With round brackets this is a count and a value: one true entry when the row saves, an
        // empty vector when it doesn't.
        EXPECT_EQ(banc.notifications, std::vector<bool>(c.sauve ? 1 : 0, true));
        if (c.sauve) {
            const auto disque = banc.sur_disque();
            ASSERT_EQ(disque.size(), 2u);
            EXPECT_EQ(disque[0].etat, c.etat_apres);
        }
        if (std::string(c.commande) == "recevoir_transfert" && c.sauve) {
            EXPECT_FALSE(apres.erreur);
            EXPECT_FALSE(apres.masque);
            // A restart also gives the transfer an entry in mesures.
            EXPECT_TRUE(banc.partage->mesures.contains("f1"));
        } else {
            EXPECT_EQ(apres.erreur, "coupure");
        }
        EXPECT_EQ(banc.partage->arret_transfert->load(), c.en_cours) << "only the running one is flagged";
    }
}

// Follows abandonment through the record, the partial folder, the saved list and the view, first
// for files and then for a pack.
TEST(CommandesPartage, AbandonHidesKeepsFinishedAndRemovesThePartialFolder) {
    Banc banc;
    banc.remplir({transfert("fini", "termine"), transfert("moitie", "interrompu"), transfert("lance", "en-attente")});
    const fs::path en_cours = banc.partage->dossier / "en-cours";
    banc.racine.ecrire("donnees/radio/partage/en-cours/moitie/partiel", "abc");
    // A finished transfer with a leftover folder: abandoning it must clear the disk too, while its
    // record stays finished.
    banc.racine.ecrire("donnees/radio/partage/en-cours/fini/reste", "abc");
    // Names lance as the running transfer while its record still reads en-attente. Abandoning it
    // is refused until it is interrupted.
    banc.partage->transfert_en_cours = "lance";

    EXPECT_EQ(banc.erreur("abandonner_transfert", {{"id", "lance"}}), "Interrompez d'abord le transfert.");
    EXPECT_EQ(banc.erreur("abandonner_transfert", {{"id", "autre"}}), "Transfert inconnu.");
    ASSERT_TRUE(banc.appeler("abandonner_transfert", {{"id", "fini"}}).resultat);
    ASSERT_TRUE(banc.appeler("abandonner_transfert", {{"id", "moitie"}}).resultat);
    // The finished one keeps termine and its 120 bytes. The half-fetched one becomes refuse with 0
    // bytes, since the bytes it had counted are deleted.
    const Transfert fini = banc.lu("fini"), moitie = banc.lu("moitie");
    EXPECT_EQ(fini.etat, "termine");
    EXPECT_EQ(fini.fait, 120u);
    EXPECT_TRUE(fini.masque);
    EXPECT_EQ(moitie.etat, "refuse");
    EXPECT_EQ(moitie.fait, 0u);
    EXPECT_TRUE(moitie.masque);
    EXPECT_FALSE(fs::exists(en_cours / "moitie"));
    EXPECT_FALSE(fs::exists(en_cours / "fini"));
    EXPECT_TRUE(fs::is_directory(en_cours));
    // Index 1 is moitie: the saved list keeps the order given to remplir.
    EXPECT_EQ(banc.sur_disque()[1].etat, "refuse");
    // Two notices for two successes; the two refusals before them sent none.
    EXPECT_EQ(banc.notifications, (std::vector<bool>{true, true}));

    // A hidden transfer leaves the view; receiving it again brings it back.
    const auto vue = banc.appeler("etat_partage");
    ASSERT_TRUE(vue.resultat) << *vue.erreur;
    ASSERT_EQ((*vue.resultat)["receptions"].size(), 1u);
    EXPECT_EQ((*vue.resultat)["receptions"][0]["id"], "lance");
    // moitie was left in refuse, from which receiving goes back to en-attente and clears masque,
    // so the view now shows two.
    ASSERT_TRUE(banc.appeler("recevoir_transfert", {{"id", "moitie"}}).resultat);
    EXPECT_EQ((*banc.appeler("etat_partage").resultat)["receptions"].size(), 2u);

    // A pack's partial folder lies in the pack storage's downloads.
    Transfert pack = transfert(identifiant_transfert_pack(7, "carte-fr"), "interrompu", 1, "pack");
    // The helper copied the transfer's identifier into offre. A pack's folder is named after the
    // pack, here carte-fr.reseau, so the field has to hold the pack's own identifier.
    pack.offre = "carte-fr";
    banc.remplir({pack});
    banc.racine.ecrire("donnees/telechargements/carte-fr.reseau/x", "1");
    banc.racine.ecrire("donnees/telechargements/carte-fr/y", "1");
    ASSERT_TRUE(banc.appeler("abandonner_transfert", {{"id", pack.id}}).resultat);
    EXPECT_FALSE(fs::exists(banc.racine / "donnees/telechargements/carte-fr.reseau"));
    EXPECT_TRUE(fs::exists(banc.racine / "donnees/telechargements/carte-fr/y")) << "the server download stays";
}

// The transfer's identifier comes from the source and the pack, so asking again finds the same
// record and restarts it instead of adding a second one.
TEST(CommandesPartage, APackFetchedTwiceIsOneTransfer) {
    Banc banc;
    {
        std::lock_guard v(banc.partage->verrou);
        // Terminal 0x1a2b offers a file and a pack. The lock is released at the end of the block,
        // before the commands need it.
        banc.partage->catalogues[0x1a2b] = {1, std::vector{Offre{.id = "doc", .genre = GenreOffre::fichier}, offre_pack("carte-fr")}};
        banc.partage->terminaux[0x1a2b] = "Tablette";
    }
    // doc is offered by this very terminal, but it is a file: the command accepts packs only and
    // answers as if nothing were offered.
    EXPECT_EQ(banc.erreur("recevoir_pack_reseau", {{"source", 0x1a2b}, {"id", "doc"}}),
              "Ce pack n'est plus offert sur le Wi-Fi local.");
    EXPECT_EQ(banc.erreur("recevoir_pack_reseau", {{"source", 99}, {"id", "carte-fr"}}),
              "Ce pack n'est plus offert sur le Wi-Fi local.");
    ASSERT_TRUE(banc.appeler("recevoir_pack_reseau", {{"source", 0x1a2b}, {"id", "carte-fr"}}).resultat);
    auto liste = transferts_courants(*banc.partage);
    ASSERT_EQ(liste.size(), 1u);
    const Transfert t = liste[0];
    // The source in eight hexadecimal digits, a dash, then the pack's identifier: 0x1a2b gives
    // 00001a2b.
    EXPECT_EQ(t.id, "00001a2b-carte-fr");
    EXPECT_EQ(t.source, 0x1a2bu);
    EXPECT_EQ(t.indicatif, "Tablette");
    EXPECT_EQ(t.genre, "pack");
    EXPECT_EQ(t.offre, "carte-fr");
    EXPECT_EQ(t.version, "2026.1");
    EXPECT_EQ(t.octets, 9000u);
    EXPECT_EQ(t.sha256, std::string(64, 'a'));
    EXPECT_EQ(t.etat, "en-attente");
    EXPECT_EQ(t.fait, 0u);
    EXPECT_FALSE(t.chemin);
    // Shows that the time is the wall clock in milliseconds: a value in seconds would be about a
    // thousand times too small.
    EXPECT_GT(t.le_ms, 1'700'000'000'000u);

    {
        std::lock_guard v(banc.partage->verrou);
        // The record is made failed, hidden and old, so the second request has something to reset
        // in each of these fields.
        banc.partage->transferts[0].etat = "erreur";
        banc.partage->transferts[0].erreur = "empreinte";
        banc.partage->transferts[0].masque = true;
        banc.partage->transferts[0].le_ms = 3;
        banc.partage->catalogues.clear();  // no longer offered: the record is reused all the same
    }
    ASSERT_TRUE(banc.appeler("recevoir_pack_reseau", {{"source", 0x1a2b}, {"id", "carte-fr"}}).resultat);
    liste = transferts_courants(*banc.partage);
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_EQ(liste[0].etat, "en-attente");
    EXPECT_FALSE(liste[0].erreur);
    EXPECT_FALSE(liste[0].masque);
    EXPECT_GT(liste[0].le_ms, 3u);
    // The file on disk also holds a single record, so the restart didn't append to it.
    EXPECT_EQ(banc.sur_disque().size(), 1u);
    EXPECT_EQ(banc.notifications, (std::vector<bool>{true, true}));
}

// Checks the limit's two bounds, the object and array forms, what is written to disk, and the
// return to the defaults when the file can't be used.
TEST(CommandesPartage, SettingsBoundsFileAndBothForms) {
    struct Cas {
        json reglages;
        const char* erreur;  // nullptr: accepted
    };
    // 1 and 1073 are accepted, 0 and 1074 refused. The unknown key autre is ignored, and the array
    // gives limite_mo then reception_auto by position.
    const Cas cas[] = {
        {{{"limite_mo", 0}, {"reception_auto", true}}, "Limite de 1 à 1073 Mo."},
        {{{"limite_mo", 1}, {"reception_auto", false}}, nullptr},
        {{{"limite_mo", 1073}, {"reception_auto", true}, {"autre", 5}}, nullptr},
        {{{"limite_mo", 1074}, {"reception_auto", true}}, "Limite de 1 à 1073 Mo."},
        {json::array({250, false}), nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.reglages.dump());
        Banc banc;
        const auto r = banc.appeler("regler_partage", {{"reglages", c.reglages}});
        const fs::path fichier = banc.partage->dossier / "reglages.json";
        if (c.erreur) {
            EXPECT_EQ(r.erreur, c.erreur);
            EXPECT_FALSE(fs::exists(fichier));
            EXPECT_EQ(banc.partage->reglages, ReglagesPartage{});
            continue;
        }
        ASSERT_TRUE(r.resultat) << *r.erreur;
        // Whichever form came in, the file holds the object form: [250,false] is saved with the
        // keys limite_mo and reception_auto.
        const ReglagesPartage attendu = reglages_depuis_json(c.reglages);
        EXPECT_EQ(banc.partage->reglages, attendu);
        EXPECT_EQ(tarvik::test::lire_texte(fichier), reglages_en_json(attendu).dump());
        // The provisional file must be gone once the save is done, which shows it was moved into
        // place or removed.
        EXPECT_FALSE(fs::exists(banc.partage->dossier / "reglages.provisoire"));
        EXPECT_EQ(charger_etat_partage(*banc.chemins)->reglages, attendu) << "read back at the next start";
        // Index 3 is the fourth key of the view, so its place in the answer is fixed as well as
        // its presence.
        EXPECT_EQ(cles_envoyees(banc.appeler("etat_partage").texte)[3], "reglages");
    }
    Banc banc;
    // A negative limit, a missing key, a string for a boolean, an array that is too short, and a
    // bare string. The wording isn't compared, just that each is refused.
    for (const json& mauvais : {json{{"limite_mo", -1}, {"reception_auto", true}}, json{{"limite_mo", 5}},
                                json{{"limite_mo", 5}, {"reception_auto", "oui"}}, json::array({5}), json("5")})
        EXPECT_TRUE(banc.appeler("regler_partage", {{"reglages", mauvais}}).erreur) << mauvais;

    // Missing or unreadable at start-up: the defaults.
    for (const char* texte : {"", "{", R"({"limite_mo":5})", R"({"limite_mo":"5","reception_auto":true})"}) {
        // The file with limite_mo alone isn't half used: its 5 is dropped and both settings take
        // their defaults. A number written as a string is no better.
        banc.racine.ecrire("donnees/radio/partage/reglages.json", texte);
        EXPECT_EQ(charger_etat_partage(*banc.chemins)->reglages, (ReglagesPartage{100, true})) << texte;
    }
    // The array form is also read from disk. The reload fills the existing state object, so the
    // pointers held elsewhere stay good.
    banc.racine.ecrire("donnees/radio/partage/reglages.json", R"([7,false])");
    recharger_etat_partage(*banc.partage);
    EXPECT_EQ(banc.partage->reglages, (ReglagesPartage{7, false})) << "read again after an unlock";
    // Forgetting puts the settings in memory back to the defaults, although the file still says 7
    // and false.
    oublier_etat_partage(*banc.partage);
    EXPECT_EQ(banc.partage->reglages, ReglagesPartage{});
}

// The new state must not stay in memory when it couldn't be saved, or the screen and the disk
// would disagree after a restart.
TEST(CommandesPartage, AFailedSaveLeavesTheStateAsItWas) {
    Banc banc;
    banc.remplir({transfert("f1", "propose")});
    // A folder where the list goes: the rename over it fails.
    fs::create_directories(banc.partage->dossier / "transferts.json/x");
    // The folder holds a child, so it can't be replaced by a file even when the tests run as root,
    // where a read-only folder would not stop the write.
    EXPECT_NE(banc.erreur("interrompre_transfert", {{"id", "f1"}}), "(no error)");
    EXPECT_EQ(banc.lu("f1").etat, "propose");
    EXPECT_NE(banc.erreur("recevoir_transfert", {{"id", "f1"}}), "(no error)");
    EXPECT_EQ(banc.lu("f1").etat, "propose");
    // No notice either: nothing changed for a listener to read again.
    EXPECT_TRUE(banc.notifications.empty());
}

// Every folder below partage, and the pack downloads, as a sorted list.
std::set<std::string> arborescence(const fs::path& racine) {
    // Collects paths relative to the root, as a set, so two trees compare with one ==. It records
    // names and not contents, and the iterator doesn't enter linked folders by default.
    std::set<std::string> vus;
    for (auto it = fs::recursive_directory_iterator(racine); it != fs::recursive_directory_iterator(); ++it)
        vus.insert(fs::relative(it->path(), racine).string());
    return vus;
}

TEST(CommandesPartage, HostileIdentifiersLeaveEveryFolderInPlace) {
    // The explicit length of 3 keeps the zero byte inside the string; built from the bare literal
    // it would stop after x.
    const std::string identifiants[] = {"..", ".", "a/..", "../envois", ".cache", std::string("x\0y", 3), "", "/",
                                        "en-cours/..", "..\\..", "\x1f.."};
    for (const std::string& id : identifiants) {
        // Written as JSON so that a zero byte or a control character is readable in a failure.
        SCOPED_TRACE(json(id).dump());
        Banc banc;
        // Gives the identifiers something to hit: a neighbouring offer, a partial folder, the two
        // state files and a hidden offer folder. ".cache" has a real offre.json under envois and
        // must still be unknown.
        for (const char* f : {"envois/o1/offre.json", "envois/o1/contenu", "en-cours/t1/partiel", "transferts.json",
                              "reglages.json", "envois/.cache/offre.json", "en-cours/envois/x"})
            banc.racine.ecrire(std::string("donnees/radio/partage/") + f, "{}");
        banc.racine.ecrire("donnees/telechargements/carte-fr/z", "1");
        banc.racine.ecrire("donnees/radio/autre", "1");
        // Two records for each identifier, because two fields lead to a folder: id for a file
        // under en-cours, offre for a pack under telechargements.
        Transfert fichier = transfert(id, "interrompu");
        Transfert pack = transfert("p-" + id, "interrompu", 1, "pack");
        pack.offre = id;
        banc.remplir({fichier, pack});
        const auto avant = arborescence(banc.racine / "donnees");

        EXPECT_EQ(banc.erreur("retirer_envoi", {{"id", id}}), "Partage inconnu.");
        for (const std::string& cible : {id, "p-" + id}) {
            // Both outcomes are accepted, success or an unknown transfer. What counts is the
            // comparison of the trees below.
            const auto r = banc.appeler("abandonner_transfert", {{"id", cible}});
            if (r.erreur) {
                EXPECT_EQ(*r.erreur, "Transfert inconnu.");
            }
        }
        // en-cours/envois is not partage/envois: "../envois" cleans to a name inside en-cours.
        auto apres = arborescence(banc.racine / "donnees");
        if (id == "../envois") {
            // The command did remove the folder of that name inside en-cours. Its two paths are
            // put back so that the comparison covers the rest, above all partage/envois.
            EXPECT_FALSE(apres.contains("radio/partage/en-cours/envois"));
            apres.insert({"radio/partage/en-cours/envois", "radio/partage/en-cours/envois/x"});
        }
        // A provisional file of the saved list is left out of the comparison; erasing a name that
        // isn't in the set does nothing.
        apres.erase("radio/partage/transferts.json.provisoire");
        EXPECT_EQ(apres, avant);
    }
}

// Places a link at three depths: as the partial folder itself, inside a real partial folder, and
// as an offer's folder. In each case the files it points to must survive.
TEST(CommandesPartage, RemovalNeverFollowsALink) {
    Banc banc;
    DossierTemporaire ailleurs;
    ailleurs.ecrire("precieux/a", "1");
    fs::create_directories(banc.partage->dossier / "en-cours");
    fs::create_directory_symlink(ailleurs / "precieux", banc.partage->dossier / "en-cours/lien");
    banc.racine.ecrire("donnees/radio/partage/en-cours/vrai/b", "1");
    fs::create_directory_symlink(ailleurs / "precieux", banc.partage->dossier / "en-cours/vrai/dedans");
    fs::create_directories(banc.partage->dossier / "envois");
    fs::create_directory_symlink(ailleurs / "precieux", banc.partage->dossier / "envois/lien");
    // Written after the link was made, so envois/lien now has an offre.json like a real offer. The
    // refusal can't come from a missing description.
    ailleurs.ecrire("precieux/offre.json", "{}");
    banc.remplir({transfert("lien", "interrompu"), transfert("vrai", "interrompu")});

    EXPECT_EQ(banc.erreur("retirer_envoi", {{"id", "lien"}}), "Partage inconnu.");
    // Abandoning through a link succeeds as a command: the record changes, and the files behind
    // the link stay.
    ASSERT_TRUE(banc.appeler("abandonner_transfert", {{"id", "lien"}}).resultat);
    ASSERT_TRUE(banc.appeler("abandonner_transfert", {{"id", "vrai"}}).resultat);
    EXPECT_FALSE(fs::exists(banc.partage->dossier / "en-cours/vrai"));
    EXPECT_TRUE(fs::exists(ailleurs / "precieux/a"));
    EXPECT_TRUE(fs::exists(ailleurs / "precieux/offre.json"));

    // A real offer goes whole.
    banc.racine.ecrire("donnees/radio/partage/envois/0123abcd/offre.json", "{}");
    banc.racine.ecrire("donnees/radio/partage/envois/0123abcd/contenu", "secret");
    // A second name of the same bytes shows what the withdrawal left on disk.
    fs::create_hard_link(banc.partage->dossier / "envois/0123abcd/contenu", ailleurs / "temoin");
    ASSERT_TRUE(banc.appeler("retirer_envoi", {{"id", "0123abcd"}}).resultat);
    EXPECT_FALSE(fs::exists(banc.partage->dossier / "envois/0123abcd"));
    // The hard link still reaches the bytes after the folder is gone. Six zeros for the six
    // letters of secret show that the content was overwritten in place before its name was
    // removed.
    EXPECT_EQ(lire_fichier(ailleurs / "temoin"), Octets(6, 0));
    EXPECT_EQ(banc.erreur("retirer_envoi", {{"id", "0123abcd"}}), "Partage inconnu.");
    // Two abandonments and one withdrawal; the two refused withdrawals sent no notice.
    EXPECT_EQ(banc.notifications, (std::vector<bool>{true, true, true}));
}

// Describes three bytes, which is the size contenu must have for the offer to be listed.
// 4294967295 is 0xFFFFFFFF, everyone.
std::string offre_json(const std::string& id, std::uint64_t le_ms) {
    return json{{"id", id}, {"nom", id + ".pdf"}, {"octets", 3}, {"sha256", std::string(64, 'b')}, {"pour", 4294967295u},
                {"le_ms", le_ms}}
        .dump();
}

// Fills each part of the view with entries that belong and entries that don't, then checks the
// order of the keys, of the received transfers and of the offers.
TEST(CommandesPartage, TheViewInItsOrder) {
    Banc banc;
    // The radio state gives node 7 its name. Nodes 255 and 26 have no contact and are shown by
    // number.
    auto radio = charger_etat_radio(banc.chemins->donnees);
    radio->statut.contacts[7] = radio::Contact{.noeud = 7, .indicatif = "Grange"};
    banc.etats.enregistrer(radio);
    Transfert masque = transfert("cache", "termine", 9000);
    masque.masque = true;
    // masque is the most recent of the four and must still be absent. neuf and egal have the same
    // time, which tests how a tie is settled.
    banc.remplir({transfert("vieux", "termine", 10), masque, transfert("neuf", "propose", 3000),
                  transfert("egal", "erreur", 3000)});
    {
        std::lock_guard v(banc.partage->verrou);
        banc.partage->en_service = true;
        banc.partage->erreur = "port occupé";
        banc.partage->port_liaison = 50000;
        banc.partage->offres_packs = {offre_pack("carte-fr")};
        // Deliveries are keyed by offer and node. This one has two parts, 10 and 5 bytes, which
        // the view adds up to 15.
        banc.partage->remises[{"carte-fr", 7}] = Remise{.octets = {{"a", 10}, {"b", 5}}, .le_ms = 77};
        banc.partage->remises[{"carte-fr", 255}] = Remise{.octets = {{"", 4}}, .le_ms = 78};
        banc.partage->remises[{"o-neuf", 26}] = Remise{.octets = {{"", 3}}, .le_ms = 79};
    }
    banc.racine.ecrire("donnees/radio/partage/envois/o-vieux/offre.json", offre_json("o-vieux", 1));
    banc.racine.ecrire("donnees/radio/partage/envois/o-neuf/offre.json", offre_json("o-neuf", 2));
    banc.racine.ecrire("donnees/radio/partage/envois/o-vieux/contenu", "abc");
    banc.racine.ecrire("donnees/radio/partage/envois/o-neuf/contenu", "abc");
    // One byte short of its description: not an offer.
    banc.racine.ecrire("donnees/radio/partage/envois/o-court/offre.json", offre_json("o-court", 3));
    banc.racine.ecrire("donnees/radio/partage/envois/o-court/contenu", "ab");
    // A description that lacks its other fields, and on the next line a content with no
    // description: neither may appear among the offers.
    banc.racine.ecrire("donnees/radio/partage/envois/o-casse/offre.json", R"({"id":"o-casse"})");
    banc.racine.ecrire("donnees/radio/partage/envois/sans/contenu", "x");
    const auto ecrire_export = [&](const char* nom, std::int64_t secondes) {
        const auto p = banc.racine.ecrire(std::string("exports/") + nom, "12345");
        // File times have their own epoch in the standard library, so the seconds since 1970 go
        // through from_sys first.
        fs::last_write_time(p, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(secondes))));
    };
    ecrire_export("a.gpx", 2'000'000'000);
    ecrire_export("b.csv", 1'000'000'000);
    // A hidden name, the next file dated before 1970 and the folder must all be missing from the
    // exports.
    ecrire_export(".cache", 2'100'000'000);
    ecrire_export("avant-1970.txt", -100);
    fs::create_directories(banc.racine / "exports/dossier");
    fs::create_directories(banc.racine / "recus");

    const auto r = banc.appeler("etat_partage");
    ASSERT_TRUE(r.resultat) << *r.erreur;
    const json& v = *r.resultat;
    EXPECT_EQ(cles_envoyees(r.texte), (std::vector<std::string>{"en_service", "port", "erreur", "reglages", "receptions",
                                                                "envois", "exports", "dossier_recus", "libre"}));
    EXPECT_EQ(v["en_service"], true);
    // One above port_liaison: 50000 gives 50001.
    EXPECT_EQ(v["port"], 50001);
    EXPECT_EQ(v["erreur"], "port occupé");
    EXPECT_EQ(v["reglages"], (json{{"limite_mo", 100}, {"reception_auto", true}}));
    std::vector<std::string> ids;
    for (const auto& t : v["receptions"]) ids.push_back(t["id"]);
    // Latest first, and equal times keep the order of the list: neuf was given before egal.
    EXPECT_EQ(ids, (std::vector<std::string>{"neuf", "egal", "vieux"}));
    // Written out and parsed again so that both sides are plain json, whose comparison doesn't
    // depend on the order of the keys.
    EXPECT_EQ(v["receptions"][0], json::parse(radio::transfert_en_json(transfert("neuf", "propose", 3000)).dump()));
    ASSERT_EQ(v["envois"].size(), 3u);
    EXPECT_EQ(cles(nlohmann::ordered_json::parse(r.texte)["envois"][0]),
              (std::vector<std::string>{"id", "genre", "nom", "octets", "pour", "le_ms", "remises"}));
    // File offers come latest first, 2 before 1, and the pack follows them although its time is 5.
    EXPECT_EQ(v["envois"][0]["id"], "o-neuf");
    EXPECT_EQ(v["envois"][0]["genre"], "fichier");
    // Node 26 is 0x1a, shown as an exclamation mark and eight hexadecimal digits.
    EXPECT_EQ(v["envois"][0]["remises"], (json::array({{{"noeud", 26}, {"indicatif", "!0000001a"}, {"fait", 3}, {"le_ms", 79}}})));
    EXPECT_EQ(v["envois"][1]["id"], "o-vieux");
    EXPECT_EQ(v["envois"][2]["genre"], "pack");
    EXPECT_EQ(v["envois"][2]["remises"],
              (json::array({{{"noeud", 7}, {"indicatif", "Grange"}, {"fait", 15}, {"le_ms", 77}},
                            {{"noeud", 255}, {"indicatif", "!000000ff"}, {"fait", 4}, {"le_ms", 78}}})));
    // The times are in milliseconds: 2,000,000,000 seconds become 2,000,000,000,000.
    EXPECT_EQ(v["exports"], (json::array({{{"nom", "a.gpx"}, {"octets", 5}, {"modifie_le_ms", 2'000'000'000'000}},
                                          {{"nom", "b.csv"}, {"octets", 5}, {"modifie_le_ms", 1'000'000'000'000}}})));
    EXPECT_EQ(v["dossier_recus"], (banc.racine / "recus").string());
    EXPECT_TRUE(v["libre"].is_number_unsigned());

    // Without a Wi-Fi link address, the fixed port; without exports, none.
    fs::remove_all(banc.racine / "exports");
    banc.partage->port_liaison.reset();
    const auto sans = banc.appeler("etat_partage");
    EXPECT_EQ((*sans.resultat)["port"], 48869);
    EXPECT_EQ((*sans.resultat)["exports"], json::array());
}

// Merges what the other terminals offer with what is known here: the catalogue, the installed
// packs, a transfer already begun and the free space.
TEST(CommandesPartage, PacksOfferedByOtherTerminals) {
    Banc banc;
    {
        std::lock_guard v(banc.partage->verrou);
        // Terminal 0x30 is entered before 0x10, but the answer goes by source number, so 0x10
        // comes first. The file offer f must not be listed.
        banc.partage->catalogues[0x30] = {1, std::vector{offre_pack("guides", "3"), Offre{.id = "f", .genre = GenreOffre::fichier}}};
        banc.partage->catalogues[0x10] = {1, std::vector{offre_pack("inconnu"), offre_pack("carte-fr")}};
        banc.partage->terminaux[0x10] = "Salon";
        banc.partage->transferts = {transfert(identifiant_transfert_pack(0x10, "carte-fr"), "interrompu", 4, "pack")};
    }
    // carte-fr by its manifest, guides by its files.
    const std::string manifeste =
        R"({"format":1,"nom":"carte-fr","version":"2025.9","fichiers":[{"chemin":"donnees/carte/fr.pmtiles","octets":1,"sha256":"00"}]})";
    garder_manifeste_installe(banc.chemins->donnees, octets_de(manifeste), std::nullopt);
    // guides has its witness file and no manifest, so it counts as installed with no version to
    // give. carte-fr is the reverse: its manifest gives 2025.9 and the file it lists isn't there.
    banc.racine.ecrire("donnees/guides/index.json", "{}");
    // A package the catalogue does not know, offered under its kept manifest's folder.
    const std::string abris =
        R"({"format":1,"nom":"Abris du val","version":"2026.3","fichiers":[{"chemin":"donnees/abris/val.txt","octets":1,"sha256":"00"}]})";
    garder_manifeste_installe(banc.chemins->donnees, octets_de(abris), std::nullopt);
    const std::string id_abris =
        "paquet-" + dossier_paquet_installe(banc.chemins->donnees, octets_de(abris)).filename().string();
    {
        std::lock_guard v(banc.partage->verrou);
        // Added last because the identifier is built from the folder in which the manifest was
        // kept, a name known only after the manifest is stored.
        banc.partage->catalogues[0x30].offres->push_back(offre_pack(id_abris, "2026.3"));
    }

    const auto r = banc.appeler("packs_reseau");
    ASSERT_TRUE(r.resultat) << *r.erreur;
    const json& l = *r.resultat;
    // Two packs from each terminal, the file offer left out.
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(cles(nlohmann::ordered_json::parse(r.texte)[0]),
              (std::vector<std::string>{"source", "indicatif", "id", "nom", "version", "octets", "connu", "installe",
                                        "version_installee", "libre", "transfert"}));
    EXPECT_EQ(l[0]["source"], 0x10);
    EXPECT_EQ(l[0]["id"], "inconnu");
    EXPECT_EQ(l[0]["indicatif"], "Salon");
    EXPECT_EQ(l[0]["connu"], false);
    EXPECT_EQ(l[0]["installe"], false);
    EXPECT_EQ(l[0]["version_installee"], nullptr);
    EXPECT_EQ(l[0]["transfert"], nullptr);
    EXPECT_TRUE(l[0]["libre"].is_number_unsigned());
    EXPECT_EQ(l[1]["id"], "carte-fr");
    EXPECT_EQ(l[1]["connu"], true);
    EXPECT_EQ(l[1]["installe"], true);
    // The installed version and not the 2026.1 on offer, so the two can be told apart.
    EXPECT_EQ(l[1]["version_installee"], "2025.9");
    // The interrupted transfer is found by the identifier made from source 0x10 and the pack.
    EXPECT_EQ(l[1]["transfert"]["id"], "00000010-carte-fr");
    EXPECT_EQ(l[2]["source"], 0x30);
    EXPECT_EQ(l[2]["indicatif"], "") << "not among the terminals present";
    EXPECT_EQ(l[2]["installe"], true);
    EXPECT_EQ(l[2]["version_installee"], nullptr);
    EXPECT_EQ(l[3]["id"], id_abris);
    EXPECT_EQ(l[3]["installe"], true);
    EXPECT_EQ(l[3]["version_installee"], "2026.3");

    // A chosen card that is absent: no free space to tell.
    banc.racine.ecrire("donnees/stockage.json", json{{"carte", (banc.racine / "carte-absente").string()}}.dump());
    const auto sans_carte = banc.appeler("packs_reseau");
    // carte-fr would go to the card, which isn't there, so its free space is null and not zero:
    // zero would read as a full card.
    EXPECT_EQ((*sans_carte.resultat)[1]["libre"], nullptr);
    EXPECT_TRUE((*sans_carte.resultat)[2]["libre"].is_number_unsigned()) << "a base pack stays inside";

    ASSERT_TRUE(banc.appeler("actualiser_partage").resultat);
    // The command raises a flag and leaves the asking to whatever reads it.
    EXPECT_TRUE(banc.partage->actualiser.load());
}

// A finished file transfer whose file lies in recus.
void recu(Banc& banc, const std::string& id, const fs::path& fichier) {
    // Writes no file and takes the path as given, so a test can also record a path that is missing
    // or lies outside recus.
    Transfert t = transfert(id, "termine");
    t.nom = fichier.filename().string();
    t.chemin = fichier.string();
    // Copies the list, adds to the copy and puts it back through remplir, which takes the lock
    // itself.
    auto liste = transferts_courants(*banc.partage);
    liste.push_back(t);
    banc.remplir(std::move(liste));
}

std::size_t elements_en_base(Banc& banc) { return foyer::lire_elements_carte(banc.foyer->connexion).size(); }

// Has gpsbabel make the file and count its elements, so the expected number doesn't come from the
// importer under test.
TEST(CommandesPartage, AReceivedGpxMadeByGpsbabelImportsAsManyElements) {
    Banc banc;
    const fs::path recus = banc.racine / "recus";
    fs::create_directories(recus);
    const std::string entrees = tarvik::test::donnees_test() + "/gpx/entrees/";
    // Waypoints and track are made separately, then joined into one GPX 1.1 file in recus. The
    // commands are chained with &&, so the exit code is 0 only if all three worked.
    const fs::path w = banc.racine / "w.gpx", t = banc.racine / "t.gpx", gpx = recus / "sortie.gpx";
    using tarvik::test::guillemets;
    ASSERT_EQ(tarvik::test::lancer("gpsbabel -i unicsv -f " + guillemets(entrees + "points.csv") + " -o gpx -F " +
                                   guillemets(w.string()) + " && gpsbabel -t -i unicsv -f " +
                                   guillemets(entrees + "trace-matin.csv") + " -o gpx -F " + guillemets(t.string()) +
                                   " && gpsbabel -i gpx -f " + guillemets(w.string()) + " -f " + guillemets(t.string()) +
                                   " -o gpx,gpxver=1.1 -F " + guillemets(gpx.string()))
                  .code,
              0)
        << "gpsbabel missing: run scripts/installer";
    // gpsbabel's own account of the file: one line per waypoint, route and track.
    const auto compte = tarvik::test::lancer("gpsbabel -w -r -t -i gpx -f " + guillemets(gpx.string()) +
                                             " -o garmin_txt -F - | grep -c -E '^(Waypoint|Route|Track)\t'");
    const std::size_t attendus = std::stoul(compte.texte);
    // Fixes the count as well: a run that produced an empty file would otherwise compare 0 with 0
    // and pass.
    ASSERT_EQ(attendus, 4u);
    recu(banc, "g1", gpx);

    const auto r = banc.appeler("importer_gpx_recu", {{"id", "g1"}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    EXPECT_EQ(*r.resultat, json(attendus));
    EXPECT_EQ(elements_en_base(banc), attendus);
    const auto elements = foyer::lire_elements_carte(banc.foyer->connexion);
    EXPECT_NE(elements.back().notes.find("sortie.gpx"), std::string::npos) << "named after the transfer";

    // Refusals add nothing.
    recu(banc, "ailleurs", banc.racine / "w.gpx");
    recu(banc, "parti", recus / "absent.gpx");
    // The path begins with recus as text but leads out of it. A comparison of prefixes would let
    // it through, and w.gpx is a real file that could be imported.
    recu(banc, "remonte", recus / "../w.gpx");
    fs::create_directory_symlink(banc.racine.chemin(), recus / "lien");
    // No dots this time: the path goes through a link inside recus that points back to the root.
    recu(banc, "par-lien", recus / "lien/w.gpx");
    auto liste = transferts_courants(*banc.partage);
    liste.push_back(transfert("pas-fini", "en-cours"));
    // Finished, with the path of a file that imports well, so nothing but its genre can cause the
    // refusal.
    Transfert p = transfert("pack", "termine", 1, "pack");
    p.chemin = gpx.string();
    liste.push_back(p);
    banc.remplir(liste);
    const std::pair<const char*, const char*> refus[] = {
        {"inconnu", "Transfert inconnu."},
        {"pas-fini", "Ce transfert n'a pas reçu de fichier."},
        {"pack", "Ce transfert n'a pas reçu de fichier."},
        {"ailleurs", "Le fichier reçu n'est plus dans le dossier des fichiers reçus."},
        {"remonte", "Le fichier reçu n'est plus dans le dossier des fichiers reçus."},
        {"par-lien", "Le fichier reçu n'est plus dans le dossier des fichiers reçus."},
        {"parti", "Le fichier reçu n'est plus dans le dossier des fichiers reçus."},
    };
    for (const auto& [id, message] : refus) EXPECT_EQ(banc.erreur("importer_gpx_recu", {{"id", id}}), message) << id;
    // The base still holds the elements of the first import, so no refusal wrote part of a file
    // before giving up.
    EXPECT_EQ(elements_en_base(banc), attendus);
}

// Both the import's answer and the stored elements are checked: the file is accepted, but its
// entity declarations have no effect.
TEST(CommandesPartage, AHostileGpxExpandsNothingAndReadsNoFile) {
    Banc banc;
    const fs::path recus = banc.racine / "recus";
    const auto secret = banc.racine.ecrire("secret.txt", "MOT-DE-PASSE-DU-VOISIN");
    // lol0 is three letters and each level repeats the one before ten times, so &lol9; would be 3
    // × 10^9 letters if it were expanded.
    std::string lol = "<!ENTITY lol0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        lol += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) lol += "&lol" + std::to_string(i - 1) + ";";
        lol += "\">";
    }
    // The secret is named twice, by an ordinary entity used in a waypoint's name and by a
    // parameter entity used inside the DTD itself. Either one would make a parser that loads
    // external entities open the file.
    const std::string fichier = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [" + lol + "<!ENTITY xxe SYSTEM \"file://" +
                                secret.string() + "\"><!ENTITY % dtd SYSTEM \"file://" + secret.string() +
                                "\">%dtd;]>\n<gpx version=\"1.1\" creator=\"x\"><wpt lat=\"1\" lon=\"2\"><name>&xxe;</name>"
                                "</wpt><wpt lat=\"3\" lon=\"4\"><name>&lol9;</name><desc>&amp;</desc></wpt></gpx>";
    banc.racine.ecrire("recus/piege.gpx", fichier);
    recu(banc, "piege", recus / "piege.gpx");
    const auto r = banc.appeler("importer_gpx_recu", {{"id", "piege"}});
    const auto elements = foyer::lire_elements_carte(banc.foyer->connexion);
    ASSERT_TRUE(r.resultat) << *r.erreur;
    // The declarations don't make the file invalid: both waypoints are imported.
    EXPECT_EQ(*r.resultat, json(2)) << "the two waypoints, nothing more";
    ASSERT_EQ(elements.size(), 2u);
    // References to entities of a DTD stay as written.
    EXPECT_EQ(elements[0].nom, "&xxe;");
    EXPECT_EQ(elements[1].nom, "&lol9;");
    for (const auto& e : elements) {
        EXPECT_EQ(e.nom.find("MOT-DE-PASSE"), std::string::npos);
        EXPECT_EQ(e.notes.find("MOT-DE-PASSE"), std::string::npos);
        // A loose bound, far above the names and notes expected here and far below a single
        // expanded level near the top.
        EXPECT_LT(e.nom.size() + e.notes.size(), 200u) << "nothing expanded";
    }
}

// The commands as a shell script drives them: tarvik-commande over a data
// root whose sharing list the test wrote. A lock code opens the vault (this
// machine has no keychain), so the list is saved encrypted; a second run
// unlocks and reads back what the first one saved.
TEST(CommandesPartage, ThroughTarvikCommande) {
    DossierTemporaire racine;
    // The path is kept to read the raw file after the run, when it should no longer be the clear
    // text written on the next line.
    const fs::path liste = racine / "donnees/radio/partage/transferts.json";
    // The times 1 to 4 follow the order of the list, so a view that shows the latest first must
    // give them reversed.
    racine.ecrire("donnees/radio/partage/transferts.json",
                  radio::ecrire_transferts({transfert("fini", "termine", 1), transfert("offert", "propose", 2),
                                            transfert("attente", "en-attente", 3), transfert("cache", "interrompu", 4)}));
    const std::string programme =
        tarvik::test::programme_commande() + " --racine " + tarvik::test::guillemets(racine.chemin().string());
    // Starts each later run: a new process has the vault closed and can't read the encrypted list
    // before this command.
    const std::string ouvrir = R"( deverrouiller '{"code":"code du test"}')";
    const auto lignes_de = [](const std::string& texte) {
        std::vector<std::string> lignes;
        // Takes the lines that end with a newline; text after the last one would be dropped, and
        // the count of lines would show it.
        for (std::size_t debut = 0, fin; (fin = texte.find('\n', debut)) != std::string::npos; debut = fin + 1)
            lignes.push_back(texte.substr(debut, fin - debut));
        return lignes;
    };
    // One process runs the commands from left to right. The code is set before it is used to
    // unlock, and the sharing commands come after both. Messages on the error stream are thrown
    // away, so the text holds the answers alone.
    const auto s = tarvik::test::lancer(programme + R"( definir_code_verrou '{"actuel":null,"nouveau":"code du test"}')" +
                                        ouvrir + R"( recevoir_transfert '{"id":"fini"}' interrompre_transfert '{"id":"offert"}')"
                                        R"( interrompre_transfert '{"id":"attente"}' abandonner_transfert '{"id":"cache"}')"
                                        R"( regler_partage '{"reglages":[1073,false]}' 2>/dev/null)");
    ASSERT_EQ(s.code, 0) << s.texte;
    // Seven commands, seven lines: null for setting the code, the result of unlocking, then null
    // for each of the five sharing commands.
    EXPECT_EQ(lignes_de(s.texte),
              (std::vector<std::string>{"null", R"({"issue":"ouvert"})", "null", "null", "null", "null", "null"}));
    EXPECT_TRUE(tarvik::test::lire_texte(liste).starts_with("TARVIK-CHIFFRE-1\n")) << "the protected-file writer";
    // The settings stay readable as plain JSON even with the vault in use, and the array that was
    // sent is saved as an object.
    EXPECT_EQ(tarvik::test::lire_texte(racine / "donnees/radio/partage/reglages.json"),
              R"({"limite_mo":1073,"reception_auto":false})");

    const auto relu = tarvik::test::lancer(programme + ouvrir + " etat_partage '{}' 2>/dev/null");
    ASSERT_EQ(relu.code, 0) << relu.texte;
    const auto lignes = lignes_de(relu.texte);
    ASSERT_EQ(lignes.size(), 2u);
    const json vue = json::parse(lignes[1]);
    std::vector<std::pair<std::string, std::string>> etats;
    for (const auto& t : vue["receptions"]) etats.emplace_back(t["id"], t["etat"]);
    // Times 3, 2, 1, latest first. The waiting transfer was interrupted and the proposal refused,
    // as in the table of state changes.
    EXPECT_EQ(etats, (std::vector<std::pair<std::string, std::string>>{
                         {"attente", "interrompu"}, {"offert", "refuse"}, {"fini", "termine"}}))
        << "the hidden one is left out";
    EXPECT_EQ(vue["reglages"], (json{{"limite_mo", 1073}, {"reception_auto", false}}));

    const auto refus = tarvik::test::lancer(
        programme + ouvrir + R"( regler_partage '{"reglages":{"limite_mo":1074,"reception_auto":true}}' 2>/dev/null)");
    // A refused command ends the program with code 1, and its sentence is on the standard output,
    // since the error stream is discarded here.
    EXPECT_EQ(refus.code, 1);
    EXPECT_EQ(refus.texte, "{\"issue\":\"ouvert\"}\nLimite de 1 à 1073 Mo.\n");
}

// The free space of the received-files folder as df gives it. The machine's
// own volume moves while other programs write, so the data root lies on a
// small tmpfs of a mount namespace of the test's own, where nothing else writes.
TEST(CommandesPartage, FreeSpaceIsWhatDfGives) {
    DossierTemporaire point;
    // A folder below the mount point, so the data root, recus and what df measures are on the same
    // volume.
    const std::string racine = (point / "r").string();
    using tarvik::test::guillemets;
    // The folders are made after the mount, which would otherwise hide them. df gives bytes with
    // -B1, and tail drops its heading, leaving the view on the first line and the number after it.
    const std::string script = "mount -t tmpfs -o size=64m none " + guillemets(point.chemin().string()) +
                               " && mkdir -p " + guillemets(racine + "/recus") + " && " +
                               tarvik::test::programme_commande() + " --racine " + guillemets(racine) +
                               " etat_partage '{}' 2>/dev/null && df --output=avail -B1 " +
                               guillemets(racine + "/recus") + " | tail -1";
    // -r maps the user to root, which mounting needs, and -m gives the shell its own mounts. The
    // tmpfs disappears with the shell, and the temporary folder outside stays empty.
    const auto s = tarvik::test::lancer("unshare -rm sh -c " + guillemets(script));
    ASSERT_EQ(s.code, 0) << s.texte;
    const auto saut = s.texte.find('\n');
    ASSERT_NE(saut, std::string::npos) << s.texte;
    const json vue = json::parse(s.texte.substr(0, saut));
    // stoull skips leading spaces, so padding in df's column does no harm.
    const std::uint64_t df = std::stoull(s.texte.substr(saut + 1));
    // 64 MiB is 67,108,864 bytes; the margin leaves room for the few files the program writes.
    EXPECT_GT(df, 60'000'000u) << "the tmpfs, not the machine's volume";
    // Equality to the byte is possible because the program has ended by the time df runs and
    // nothing else writes there.
    EXPECT_EQ(vue["libre"], df);
}

}  // namespace
}  // namespace tarvik::app
