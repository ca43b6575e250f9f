// The linked-device state and its commands: when the sync service runs,
// this device's name, the view and its order, leaving the household, the
// record written only where it is protected, and sync paused by a restore.
#include <gtest/gtest.h>

#include "app/appareils_lies/synchro_foyer.h"
#include "app/poste_radio/canal_prive.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/foyer/capture.h"
#include "moteur/synchro_foyer/fusion.h"
#include "tests/app/appareils_lies/liaison_essai.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/dictionnaires.h"

namespace tarvik::app {
namespace {

using test::AppareilEssai;
using test::cle_essai;

// The bench must be declared before the device: a is built from the ConfigReseau held in
// banc.etats, and members are initialised in declaration order. The constructor then registers a's
// state, so commands sent through banc.appeler act on the same object the tests read and alter
// through b.a.
struct Banc {
    Banc() { banc.etats.enregistrer(a.etat); }
    test::BancCommandes banc;
    AppareilEssai a{*banc.etats.chercher<radio::reseau::ConfigReseau>()};
    // The running service's own stop flag (a thread's id may be reused once it ended).
    std::optional<const void*> fil() {
        // Takes the service lock because the tests call this while a service may be running. The
        // address is only compared, not followed, so it can be kept after the service that owned
        // the flag has stopped.
        const std::lock_guard v(a.etat->verrou_service);
        return a.etat->service ? std::optional<const void*>(a.etat->service->arret.get()) : std::nullopt;
    }
    std::string lire_fichier() { return tarvik::test::lire_texte(a.etat->chemin); }
};

TEST(LiaisonAppareils, OnlyARecordWithSyncOnAndA32ByteKeyStartsTheService) {
    const std::string valide = texte_cle_groupe(cle_essai(1));
    // 32 bytes in unpadded base64url take 43 characters: 42 carry 252 bits and the last one
    // carries 4. The cases therefore sit just around a good key: one character short, one too
    // many, the right length with a "+" from the ordinary base64 alphabet, and the right length
    // ending in padding. The last case has a good key with sync off.
    const std::vector<std::pair<std::string, bool>> cas{
        {"", true},
        {"k", true},
        {valide.substr(0, 42), true},
        {valide + "A", true},
        {valide.substr(0, 42) + "+", true},
        {valide.substr(0, 42) + "=", true},
        {valide, false},
    };
    for (const auto& [cle, actif] : cas) {
        Banc b;
        // Stores the record directly, so a malformed key can be put in place. The bench is new for
        // each case, so a service started by one case can't be mistaken for the next one's.
        enregistrer_groupe(*b.a.etat, appareils_lies::Enregistre{cle, actif, "", {}});
        lancer_synchro_foyer(*b.a.etat);
        EXPECT_FALSE(b.fil()) << "clé « " << cle << " », actif " << actif;
    }
    Banc b;
    // The positive control: if the service could not start at all on this bench, the refusals
    // above would prove nothing.
    b.a.rejoindre(cle_essai(1));
    lancer_synchro_foyer(*b.a.etat);
    EXPECT_TRUE(b.fil());
}

TEST(LiaisonAppareils, SwitchingSyncOffAndOnRestartsTheServiceAndAnotherCallKeepsIt) {
    Banc b;
    b.a.rejoindre(cle_essai(2));
    lancer_synchro_foyer(*b.a.etat);
    const auto premier = b.fil();
    ASSERT_TRUE(premier);
    lancer_synchro_foyer(*b.a.etat);
    EXPECT_EQ(b.fil(), premier) << "same key, live thread: kept";

    // Switching off has to show in three places: the service is gone, the view returned by the
    // same command says so, and the saved file says so. The file matters because it is what a
    // later start reads. The search relies on the record being written without spaces after
    // colons.
    const auto eteint = b.banc.appeler("regler_synchro_foyer", {{"actif", false}});
    ASSERT_FALSE(eteint.erreur) << *eteint.erreur;
    EXPECT_FALSE(b.fil());
    EXPECT_FALSE(eteint.resultat->at("foyer").at("actif").get<bool>());
    EXPECT_NE(b.lire_fichier().find("\"actif\":false"), std::string::npos);

    ASSERT_FALSE(b.banc.appeler("regler_synchro_foyer", {{"actif", true}}).erreur);
    const auto second = b.fil();
    ASSERT_TRUE(second);
    EXPECT_NE(second, premier);
}

TEST(LiaisonAppareils, TheDeviceNameIsTrimmedAndCutElseTheCallSignElseOrdinateur) {
    Banc b;
    EXPECT_EQ(b.banc.appeler("appareils_lies").texte, R"({"foyer":null,"invitation":null,"groupe":null,"nom":"Ordinateur"})");
    // Two spaces, 50 letters and one space: trimming leaves 50 letters and the cut leaves 40. The
    // call sign is changed after the device was built, so the view has to look it up when asked
    // instead of keeping the earlier "Ordinateur".
    b.a.indicatif = "  " + std::string(50, 'F') + " ";
    ASSERT_FALSE(b.banc.appeler("nommer_appareil", {{"nom", "Cuisine"}}).erreur);
    EXPECT_EQ(b.banc.appeler("appareils_lies").resultat->at("nom"), std::string(40, 'F'))
        << "without a record the name is kept nowhere";
    // Reads the request flag and clears it in one step. Without the clearing, the check at the end
    // of this test would pass on the flag left by this first naming. Naming asks for a sync pass
    // even when there is no record to hold the name.
    EXPECT_TRUE(b.a.etat->synchro_demandee.exchange(false));

    b.a.rejoindre(cle_essai(3));
    // A no-break space in front and a tab behind: trimming has to know more than the ASCII space.
    // The no-break space is two bytes in UTF-8, so a bytewise trim would miss it.
    auto vue = b.banc.appeler("nommer_appareil", {{"nom", "\u00a0 Salon\t"}});
    EXPECT_EQ(vue.resultat->at("nom"), "Salon");
    EXPECT_EQ(vue.resultat->at("foyer").at("nom"), "Salon");
    EXPECT_NE(b.lire_fichier().find("\"nom\":\"Salon\""), std::string::npos);
    std::string long_nom;
    // 60 letters of two bytes make 120 bytes. A cut at 40 characters leaves 80 bytes, while a cut
    // at 40 bytes would leave 20 letters, so the size tells the two apart.
    for (int i = 0; i < 60; ++i) long_nom += "é";
    vue = b.banc.appeler("nommer_appareil", {{"nom", long_nom}});
    EXPECT_EQ(vue.resultat->at("nom").get<std::string>().size(), 80u) << "40 characters, 2 bytes each";
    EXPECT_TRUE(b.a.etat->synchro_demandee.load());
}

TEST(LiaisonAppareils, TheViewListsReachableDevicesFirstThenTheNewestInKeyOrder) {
    Banc b;
    b.a.nom_groupe = "Famille";
    // The last-seen values 100, 300, 200 and 50 follow neither the identifiers nor the names, so
    // the expected order can only come from reachability first and last-seen time second.
    enregistrer_groupe(*b.a.etat, appareils_lies::Enregistre{texte_cle_groupe(cle_essai(4)), false, "Bureau",
                                                              {{1, "cent", 100, std::nullopt},
                                                               {2, "trois-cents", 300, 1'700'000'000'555ull},
                                                               {3, "deux-cents", 200, std::nullopt},
                                                               {4, "a-venir", 50, std::nullopt}}});
    b.a.horloge.avancer(std::chrono::minutes(5));
    {
        const std::lock_guard v(b.a.etat->verrou_vus);
        // Reachable means heard within the last 15 seconds, limit included: 15 s counts and 16 s
        // does not. A time one second ahead of the clock counts as reachable too. Device 3 gets no
        // entry and so is not reachable.
        b.a.etat->vus[1] = b.a.horloge.maintenant() - std::chrono::seconds(15);
        b.a.etat->vus[2] = b.a.horloge.maintenant() - std::chrono::seconds(16);
        b.a.etat->vus[4] = b.a.horloge.maintenant() + std::chrono::seconds(1);
        // Counted per device identifier; the devices without an entry show 0 in the view.
        b.a.etat->non_prises[2] = 7;
    }
    b.a.sql("INSERT INTO synchro_attentes (uid, tab, lamport, appareil, le_ms) VALUES ('o1', 'objets', 5, 9, 0)");
    const auto r = b.banc.appeler("appareils_lies");
    // Comparing the whole text also fixes the order of the keys. Among the devices, 1 and 4 are
    // reachable and come first by last-seen time (100, 50), then 2 and 3 (300, 200). The number of
    // rows is asked of the database, so a change in what a new database holds does not break the
    // comparison.
    EXPECT_EQ(r.texte,
              R"({"foyer":{"nom":"Bureau","actif":false,"appareils":[)"
              R"({"nom":"cent","vu":100,"synchro":null,"joignable":true,"non_prises":0},)"
              R"({"nom":"a-venir","vu":50,"synchro":null,"joignable":true,"non_prises":0},)"
              R"({"nom":"trois-cents","vu":300,"synchro":1700000000555,"joignable":false,"non_prises":7},)"
              R"({"nom":"deux-cents","vu":200,"synchro":null,"joignable":false,"non_prises":0}],"erreur":null,"lignes":)" +
                  std::to_string(foyer::compter_lignes_synchro(b.a.foyer->connexion)) +
                  R"(,"en_attente":1,"remplacees":[]},"invitation":null,"groupe":"Famille","nom":"Bureau"})");
    // The record keeps the devices in their stored order with their identifiers, and has neither
    // reachability nor refused counts: those belong to the running state, and sorting for the view
    // must not leak into the file.
    EXPECT_EQ(b.lire_fichier(),
              R"({"cle":")" + texte_cle_groupe(cle_essai(4)) +
                  R"(","actif":false,"nom":"Bureau","appareils":[{"appareil":1,"nom":"cent","vu":100,"synchro":null},)"
                  R"({"appareil":2,"nom":"trois-cents","vu":300,"synchro":1700000000555},)"
                  R"({"appareil":3,"nom":"deux-cents","vu":200,"synchro":null},)"
                  R"({"appareil":4,"nom":"a-venir","vu":50,"synchro":null}]})");

    // The page says both counts in plain words, in either language.
    const auto fr = tarvik::test::dictionnaire_interface("fr.json")["appareils_lies"];
    const auto en = tarvik::test::dictionnaire_interface("en.json")["appareils_lies"];
    EXPECT_EQ(fr.value("en_attente", ""), "{n} lignes en attente de leur parent");
    EXPECT_EQ(fr.value("en_attente_un", ""), "{n} ligne en attente de son parent");
    // A missing entry yields the empty string, in which "{n}" is not found, so an untranslated
    // text fails here under its own key.
    for (const char* cle : {"en_attente", "en_attente_un", "non_prises", "non_prises_un"}) {
        EXPECT_NE(fr.value(cle, "").find("{n}"), std::string::npos) << cle;
        EXPECT_NE(en.value(cle, "").find("{n}"), std::string::npos) << cle << " has no English";
    }
}

TEST(LiaisonAppareils, LeavingClosesAHouseholdInvitationKeepsARadioOneAndRemovesTheRecord) {
    for (const RoleInvitation role : {RoleInvitation::foyer, RoleInvitation::groupe}) {
        Banc b;
        b.a.rejoindre(cle_essai(5));
        lancer_synchro_foyer(*b.a.etat);
        // Shared between the thread, the invitation and this test, so the flag can still be read
        // once the invitation holding it has been removed.
        auto arret = std::make_shared<std::atomic<bool>>(false);
        {
            const std::lock_guard v(b.a.etat->verrou_invitation);
            b.a.etat->invitation.emplace();
            b.a.etat->invitation->role = role;
            b.a.etat->invitation->numero = "012345";
            b.a.etat->invitation->arret = arret;
            // Stands in for a listening thread and ends only when the flag is set. Code that drops
            // the invitation must set the flag and then join: joining first would wait forever,
            // and destroying a joinable std::thread ends the program.
            b.a.etat->invitation->fil = std::thread([arret] {
                while (!arret->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        }
        // An error left by the old household; leaving has to clear it, or the page would go on
        // showing it with no household behind it.
        noter_erreur_synchro(*b.a.etat, "ancienne erreur");
        const auto r = b.banc.appeler("quitter_foyer");
        ASSERT_FALSE(r.erreur) << *r.erreur;
        EXPECT_TRUE(r.resultat->at("foyer").is_null());
        EXPECT_FALSE(fs::exists(b.a.etat->chemin));
        EXPECT_FALSE(b.fil());
        EXPECT_FALSE(b.a.erreur());
        if (role == RoleInvitation::foyer) {
            EXPECT_TRUE(r.resultat->at("invitation").is_null());
            EXPECT_TRUE(arret->load());
        } else {
            EXPECT_EQ(r.resultat->at("invitation").at("role"), "groupe");
            EXPECT_FALSE(arret->load());
            // The radio invitation survived, so it is closed by its own command, which also lets
            // the polling thread above end.
            EXPECT_TRUE(b.banc.appeler("annuler_invitation").resultat->at("invitation").is_null());
            EXPECT_TRUE(arret->load());
        }
    }
}

TEST(LiaisonAppareils, LeavingForgetsThePrivateChannelUnlessAskedToKeepIt) {
    struct Cas {
        nlohmann::json arguments;
        bool garde;
    };
    // The argument left out and the argument set to false must behave alike: forgetting the
    // channel is the default, and only an explicit true keeps it.
    for (const Cas& cas : {Cas{nlohmann::json::object(), false}, Cas{{{"garderCanal", false}}, false},
                           Cas{{{"garderCanal", true}}, true}}) {
        SCOPED_TRACE(cas.arguments.dump());
        Banc b;
        // Loaded from the device's own folder and registered on the bench, so the leave command
        // finds the same channel object whose memory and file are checked below.
        const auto canal = charger_etat_canal_prive(b.a.dossier.chemin());
        b.banc.etats.enregistrer(canal);
        memoriser_lien_canal(*canal, radio::meshtastic::CanalPrive{"Foyer", radio::Octets(32, 7), 0, false});
        b.a.rejoindre(cle_essai(6));
        {
            const std::lock_guard v(b.a.etat->verrou_invitation);
            b.a.etat->invitation.emplace();
            b.a.etat->invitation->role = RoleInvitation::groupe;
            b.a.etat->invitation->arret = std::make_shared<std::atomic<bool>>(false);
        }
        const auto r = b.banc.appeler("quitter_foyer", cas.arguments);
        ASSERT_FALSE(r.erreur) << *r.erreur;
        EXPECT_TRUE(r.resultat->at("foyer").is_null());
        // Memory, file and radio invitation go together. A file left behind would bring the
        // channel back at the next load, and an open invitation would go on handing out a channel
        // this device has dropped.
        EXPECT_EQ(canal_courant(*canal).has_value(), cas.garde);
        EXPECT_EQ(fs::exists(canal->chemin), cas.garde);
        EXPECT_EQ(r.resultat->at("invitation").is_null(), !cas.garde) << "a radio invitation of a forgotten channel closes";
    }
}

TEST(LiaisonAppareils, AReplacedEditIsListedThenPutBackOrLetGoOnce) {
    // Both commands run on the same setup because they share their bookkeeping and error texts,
    // and differ in whether the old value returns and a sync pass is asked.
    for (const char* commande : {"retablir_version_remplacee", "ecarter_version_remplacee"}) {
        SCOPED_TRACE(commande);
        Banc b;
        b.banc.etats.enregistrer(b.a.foyer);
        b.a.rejoindre(cle_essai(8));
        b.a.sql("INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement) "
                "VALUES ('vivres', 'Riz', 10, 'kg', 'cellier')");
        synchro_foyer::LigneSynchro recue;
        {
            const std::lock_guard v(b.a.foyer->verrou);
            auto& cx = b.a.foyer->connexion;
            auto q = cx.preparer("SELECT uid, lamport FROM synchro_lignes WHERE tab = 'stock_articles'");
            ASSERT_TRUE(q.pas());
            // The received row names the same uid with a Lamport counter one higher than the local
            // one, from device 99. If the local row stands at 3, this one arrives at 4 and wins,
            // so "garage" replaces "cellier" and the old value is put aside in the list.
            recue = {q.texte(0), "stock_articles", q.entier(1) + 1, 99, std::vector<std::pair<std::string, synchro_foyer::ValeurSynchro>>{{"emplacement", std::string("garage")}}};
        }
        std::atomic<bool> arret{false};
        synchro_foyer::recevoir_lot_synchro(*b.a.foyer, arret, synchro_foyer::encoder_lignes_synchro(std::vector{recue}), 99);
        const auto vue = b.banc.appeler("appareils_lies");
        const auto liste = vue.resultat->at("foyer").at("remplacees");
        ASSERT_EQ(liste.size(), 1u);
        EXPECT_EQ(liste[0]["avant"], "cellier");
        const auto id = liste[0]["id"].get<std::int64_t>();
        const auto r = b.banc.appeler(commande, {{"id", id}});
        ASSERT_FALSE(r.erreur) << *r.erreur;
        EXPECT_TRUE(r.resultat->at("foyer").at("remplacees").empty());
        // Putting the old value back is a new local edit that the other devices must receive, so
        // it asks for a sync pass. Letting it go changes no shared row and asks for none.
        EXPECT_EQ(b.a.etat->synchro_demandee.load(), std::string(commande) == "retablir_version_remplacee");
        // A settled entry and an unknown one get different answers. The second call with the same
        // id learns that it was dealt with already, while id + 5 was never given out here.
        EXPECT_EQ(b.banc.appeler(commande, {{"id", id}}).erreur, "Cette version a déjà été remise ou écartée.");
        EXPECT_EQ(b.banc.appeler(commande, {{"id", id + 5}}).erreur,
                  "Version remplacée introuvable : " + std::to_string(id + 5) + ".");
    }
}

TEST(LiaisonAppareils, AnEmptyOrMalformedRecordGivesNoHousehold) {
    for (const char* contenu : {"", "{", R"({"cle":"x"})", R"({"actif":true})", "[]"}) {
        Banc b;
        // Written behind the state's back and then reloaded, as if the file had been damaged
        // between two runs. The contents go from an empty file and cut JSON to well-formed JSON
        // with a field missing or of the wrong shape; each must read as no household instead of
        // throwing.
        b.a.dossier.ecrire("radio/foyer.json", contenu);
        recharger_liaison(*b.a.etat);
        EXPECT_TRUE(b.banc.appeler("appareils_lies").resultat->at("foyer").is_null()) << contenu;
    }
}

TEST(LiaisonAppareils, WhileTheStandInHoldsTheDatabaseTheRecordIsNeverWritten) {
    Banc b;
    b.a.rejoindre(cle_essai(6), false, "Avant");
    const std::string avant = b.lire_fichier();
    b.a.foyer->installer_provisoire();
    const auto r = b.banc.appeler("regler_synchro_foyer", {{"actif", true}});
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(*r.erreur, chiffrement::message_verrouille);
    // The refusal must leave file, memory and service alone. If memory were switched on before the
    // write was refused, the device would sync now and be off again after a restart.
    EXPECT_EQ(b.lire_fichier(), avant);
    EXPECT_FALSE(groupe_courant(*b.a.etat)->actif);
    EXPECT_FALSE(b.fil());
    EXPECT_EQ(*b.banc.appeler("nommer_appareil", {{"nom", "Après"}}).erreur, chiffrement::message_verrouille);

    // A folder that is protected and locked refuses the same way.
    b.a.foyer->installer(foyer::ouvrir_base_foyer());
    // A protected folder registered with a null key is a locked one.
    chiffrement::enregistrer_dossier_protege(b.a.dossier.chemin(), nullptr);
    EXPECT_EQ(*b.banc.appeler("nommer_appareil", {{"nom", "Après"}}).erreur, chiffrement::message_verrouille);
    EXPECT_EQ(b.lire_fichier(), avant);
}

TEST(LiaisonAppareils, ARestorePausesSyncSavesTheRecordOffAndSaysWhy) {
    Banc b;
    b.a.rejoindre(cle_essai(7));
    lancer_synchro_foyer(*b.a.etat);
    ASSERT_TRUE(b.fil());
    // Pausing has to stop the live service and also save the record as off; stopping alone would
    // let the next start resume sync on the restored data.
    reprendre_liaison_apres_restauration(*b.a.etat);
    EXPECT_FALSE(b.fil());
    EXPECT_NE(b.lire_fichier().find("\"actif\":false"), std::string::npos);
    const auto vue = b.banc.appeler("appareils_lies").resultat->at("foyer");
    EXPECT_FALSE(vue.at("actif").get<bool>());
    EXPECT_NE(vue.at("erreur").get<std::string>().find("suspendue après la restauration"), std::string::npos);

    // A record already off stays as it was, without a message.
    Banc c;
    // Sync was already off by choice, so a message about a pause would announce something that did
    // not happen.
    c.a.rejoindre(cle_essai(7), false);
    reprendre_liaison_apres_restauration(*c.a.etat);
    EXPECT_FALSE(c.a.erreur());
}

TEST(LiaisonAppareils, ThePendingLinkIsDroppedAndASyncPassIsAsked) {
    Banc b;
    {
        const std::lock_guard v(b.a.etat->verrou_en_attente);
        // Set by hand, as if an invitation had been read but not yet accepted.
        b.a.etat->en_attente = Charge{RoleInvitation::foyer, std::nullopt, std::nullopt, "Tablette"};
    }
    EXPECT_TRUE(b.banc.appeler("abandonner_liaison").resultat->is_null());
    EXPECT_FALSE(b.a.etat->en_attente);
    EXPECT_TRUE(b.banc.appeler("synchroniser_foyer").resultat->is_null());
    EXPECT_TRUE(b.a.etat->synchro_demandee.load());

    // A bench without the linked-device state: the command must answer with an error, not reach
    // for a state that isn't registered.
    test::BancCommandes sans_etat;
    EXPECT_TRUE(sans_etat.appeler("synchroniser_foyer").erreur);
}

TEST(LiaisonAppareils, RefusedAndOversizedRowsReachTheError) {
    AppareilEssai a;
    rapporter_lignes_synchro(*a.etat, {});
    EXPECT_FALSE(a.erreur()) << "nothing to say";
    // The two refusals are stamped 10 and 20. The message counts both but quotes only the reason
    // of the later one.
    a.sql("INSERT INTO synchro_rejets (uid, tab, lamport, appareil, raison, le_ms) VALUES "
          "('u1', 'membres', 1, 2, 'ancienne', 10), ('u2', 'membres', 1, 2, 'contrainte NOT NULL', 20)");
    rapporter_lignes_synchro(*a.etat, {});
    EXPECT_EQ(a.erreur(), "2 lignes reçues refusées : contrainte NOT NULL");
    // Oversized rows come first and refused ones after, joined by " ; ". Each part agrees in
    // number on its own: one row here, two there.
    rapporter_lignes_synchro(*a.etat, {"papiers_pages abc"});
    EXPECT_EQ(a.erreur(), "1 ligne trop longue pour la synchronisation, non envoyée : papiers_pages abc ; "
                          "2 lignes reçues refusées : contrainte NOT NULL");
    // Three reports but two notices: the first had nothing to say and must not make the page
    // refresh.
    EXPECT_EQ(a.compte("liaison-maj"), 2u);
}

}  // namespace
}  // namespace tarvik::app
