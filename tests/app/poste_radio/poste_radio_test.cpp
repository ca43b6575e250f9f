// The radio station from the interface's commands: connecting over the
// simulated base and the Wi-Fi alone, the snapshot, the message list,
// erasing, marking read, questions, the Wi-Fi switch, and a stop that never
// waits behind a start.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "app/notifications/systeme.h"
#include "app/partage/etat_partage.h"
#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/canal_prive.h"
#include "app/poste_radio/connexion_poste.h"
#include "app/poste_radio/etat_radio.h"
#include "app/poste_radio/messages_radio.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "radio/poste/fichiers_poste.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"
#include "tests/kit/locale_francaise.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
namespace rp = radio::poste;
// Puts the commands' shared states in one registry and holds the same objects itself, so a test
// can call a command by name and then read, under its lock, what changed in the radio state. Some
// tests run a whole station over the simulated base, the Wi-Fi or a pseudo-terminal; others put in
// a station without a thread and read the orders the commands queue for it. A real station works
// on its own thread, so its results are awaited by polling. Settings must be saved before
// connecting, because the start reads them.
constexpr std::uint32_t groupe = 0xFFFFFFFF;

class PosteRadio : public ::testing::Test {
protected:
    // Registers the pointers the fixture keeps, not copies, so a command and a test work on the
    // same state.
    PosteRadio() {
        radio->dossier_radio = dossier.chemin() / "donnees/radio";
        banc.etats.enregistrer(foyer);
        banc.etats.enregistrer(parametres);
        banc.etats.enregistrer(radio);
        banc.etats.enregistrer(canal);
        banc.etats.enregistrer(std::make_shared<EtatNotificationsSysteme>());
    }
    // A test may end with its station running; it is stopped here, while the states and the folder
    // it works on still exist.
    ~PosteRadio() override { arreter_poste_radio(*radio); }

    // Changes three fields of the current settings and saves the whole, so the rest stays as it
    // was. A test that names no preset gets a valid one.
    void messagerie(const std::string& port, bool wifi_local, const std::string& prereglage = "long-fast") {
        Parametres p = parametres_courants(*parametres);
        p.messagerie.port = port;
        p.messagerie.wifi_local = wifi_local;
        p.messagerie.prereglage = prereglage;
        enregistrer_reglages(*parametres, p);
    }
    // Empty when the station has started, otherwise the error sentence.
    std::optional<std::string> connecter() { return connecter_poste_radio(banc.etats, banc.pont); }
    template <class F>
    bool attendre(F&& condition, std::chrono::milliseconds limite = std::chrono::seconds(15)) {
        // Looks at the status about every 20 ms until the limit. The condition runs with the lock
        // held, so it must not take it again, as ids() would; the lock is let go before the sleep
        // so that the station can write. A limit of zero gives false without a single look.
        const auto fin = std::chrono::steady_clock::now() + limite;
        while (std::chrono::steady_clock::now() < fin) {
            {
                std::lock_guard verrou(radio->verrou);
                if (condition(radio->statut)) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // A running station of the test's own: what the commands send reaches `ordres`.
    rp::RecepteurPoste poste_factice() {
        // An empty std::thread stands for the station's: only the test reads the orders, and there
        // is nothing to join. The receiver is moved out by hand, since a plain return does not
        // move a structured binding.
        auto [emetteur, recepteur] = rp::canal_ordres<rp::OrdrePoste>();
        std::lock_guard verrou(radio->verrou_poste);
        radio->poste.emplace(PosteEnMarche{emetteur, std::thread(), std::make_shared<std::atomic<bool>>(false)});
        return std::move(recepteur);
    }
    // In these lists a `de` of 0 marks a message of this station, whose node is not known yet.
    static MessageRadio message(std::uint64_t id, std::uint32_t de, std::uint32_t vers, std::string etat,
                                std::optional<std::uint16_t> numero = std::nullopt, bool lu = false) {
        MessageRadio m;
        m.id = id;
        m.de = de;
        m.vers = vers;
        m.genre = "texte";
        m.etat = std::move(etat);
        m.numero = numero;
        m.lu = lu;
        return m;
    }
    std::vector<std::uint64_t> ids() {
        std::lock_guard verrou(radio->verrou);
        std::vector<std::uint64_t> v;
        for (const auto& m : radio->statut.messages) v.push_back(m.id);
        return v;
    }
    void messages(std::vector<MessageRadio> liste) {
        std::lock_guard verrou(radio->verrou);
        radio->statut.messages = std::move(liste);
    }

    // Declared first: the settings and the channel below take their paths from it, and it is
    // destroyed after them.
    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    std::shared_ptr<EtatParametres> parametres = std::make_shared<EtatParametres>(
        dossier.chemin() / "parametres.json", dossier.chemin() / "parametres-personnels.json", Parametres::par_defaut());
    std::shared_ptr<EtatRadio> radio = std::make_shared<EtatRadio>();
    std::shared_ptr<EtatCanalPrive> canal = charger_etat_canal_prive(dossier.chemin() / "donnees");
    test::BancCommandes banc;
};

TEST_F(PosteRadio, OverTheSimulatedBaseAQuestionIsDeliveredAndAnswered) {
    messagerie("simulation", false);
    ASSERT_EQ(connecter(), std::nullopt);
    EXPECT_EQ(connecter(), "Le poste radio est déjà connecté.");
    const auto r = banc.appeler("etat_radio");
    std::vector<std::string> cles;
    // ordered_json keeps the keys as they were written; the plain json type sorts them and would
    // hide a change of order.
    const auto lu = nlohmann::ordered_json::parse(r.texte);
    for (const auto& [cle, v] : lu.items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"connecte", "port", "liaison", "noeud", "en_attente",
                                              "temps_disponible_s", "erreur", "station_de_base", "contacts", "wifi",
                                              "mode_licencie", "batterie_module", "reconnexion", "maintenu"}));
    EXPECT_EQ((*r.resultat)["liaison"], "simulation");
    EXPECT_FALSE(fs::exists(radio->dossier_radio / "poste-maintenu")) << "the simulation is never kept connected";

    // The base is heard, then asked.
    std::uint32_t base = 0;
    ASSERT_TRUE(attendre([&](const StatutPoste& s) {
        // The base's node is not known beforehand: it is picked out by name from the contacts, and
        // 0 means not heard yet.
        for (const auto& [noeud, c] : s.contacts)
            if (c.indicatif == "Base (simulée)") base = noeud;
        return base != 0;
    }));
    const auto q = banc.appeler("envoyer_question_radio", {{"texte", "  Où trouver de l'eau ?  "}, {"vers", base}});
    ASSERT_FALSE(q.erreur) << *q.erreur;
    // Both records must be there in the same look, wherever they stand in the list. The blanks
    // around the question are gone from its record.
    EXPECT_TRUE(attendre([&](const StatutPoste& s) {
        bool remise = false, reponse = false;
        for (const auto& m : s.messages) {
            remise |= m.genre == "question" && m.etat == "remis" && m.texte == "Où trouver de l'eau ?";
            reponse |= m.genre == "reponse" && m.etat == "recu" && m.de == base;
        }
        return remise && reponse;
    })) << json(derniers_messages_radio(*radio, 10).size());

    ASSERT_FALSE(banc.appeler("deconnecter_radio").erreur);
    EXPECT_FALSE(poste_en_marche(*radio));
    EXPECT_FALSE((*banc.appeler("etat_radio").resultat)["connecte"].get<bool>());
}

// The window runs under LANG's locale; under French the report once showed
// the module's 3.95 V as 3 and the base's 6.5 dB as 6.
TEST_F(PosteRadio, TheReportKeepsItsDecimalsUnderTheFrenchLocale) {
    const tarvik::test::LocaleFrancaise francais;
    messagerie("simulation", false);
    ASSERT_EQ(connecter(), std::nullopt);
    // The signal figure and the battery may come in at different times, so the report is read once
    // both are there.
    ASSERT_TRUE(attendre([](const StatutPoste& s) {
        for (const auto& [noeud, c] : s.contacts)
            if (c.snr) return s.batterie_module.has_value();
        return false;
    }));
    const json r = *banc.appeler("etat_radio").resultat;
    // Comparing the written form also catches a number that grew digits, such as 3.9500000477,
    // which a comparison with a tolerance would let through.
    EXPECT_EQ(r["batterie_module"]["tension_v"].dump(), "3.95");
    ASSERT_FALSE(r["contacts"].empty());
    EXPECT_EQ(r["contacts"][0]["snr"].dump(), "6.5");
}

TEST_F(PosteRadio, ThePortTheWifiAndThePresetDecideTheStart) {
    const struct Masque {
        // With 022 a folder made with no stated mode comes out 0755 and a file 0644, so the 0700
        // and 0600 below have to be set by the code. The destructor puts the mask back even when
        // an ASSERT leaves early.
        mode_t avant = ::umask(022);
        ~Masque() { ::umask(avant); }
    } masque;
    // Blanks count as no port, and without the Wi-Fi there is nothing to start.
    messagerie("   ", false, "inconnu");
    EXPECT_EQ(connecter(), "Choisissez d'abord le port du module dans Paramètres, Messagerie.")
        << "the port is checked before the preset";
    messagerie("simulation", true, "inconnu");
    EXPECT_EQ(connecter(), "préréglage radio inconnu : inconnu");
    EXPECT_TRUE(radio->wifi) << "the Wi-Fi flag is set before the preset is read";

    // With no port the Wi-Fi alone may start, but only once a channel gives it a key.
    messagerie("", true);
    EXPECT_EQ(connecter(),
              "Le Wi-Fi local chiffre avec la clé du canal privé : créez ou rejoignez d'abord le canal du groupe.");
    // Stored in the state the commands share, so the next start finds it at once.
    memoriser_lien_canal(*canal, radio::meshtastic::CanalPrive{"Foyer", radio::Octets(32, 7), 0, false});
    ASSERT_EQ(connecter(), std::nullopt);
    EXPECT_EQ((*banc.appeler("etat_radio").resultat)["liaison"], "wifi");
    // Made by the start on a fresh data folder: the owner's alone.
    const auto mode = [](const fs::path& p) { return static_cast<int>(fs::status(p).permissions() & fs::perms::all); };
    EXPECT_EQ(mode(radio->dossier_radio.parent_path()), 0700);
    EXPECT_EQ(mode(radio->dossier_radio), 0700);
    EXPECT_EQ(mode(radio->dossier_radio / "identite.json"), 0600);
    EXPECT_EQ(mode(radio->dossier_radio / "poste-maintenu"), 0600);
    EXPECT_TRUE(fs::exists(radio->dossier_radio / "poste-maintenu"));
    // The two ways down differ: a plain stop leaves the marker, and the command removes it, here
    // with no station running any more.
    arreter_poste_radio(*radio);
    EXPECT_TRUE(fs::exists(radio->dossier_radio / "poste-maintenu")) << "a stop keeps the wish to stay connected";
    EXPECT_FALSE(banc.appeler("deconnecter_radio").erreur);
    EXPECT_FALSE(fs::exists(radio->dossier_radio / "poste-maintenu"));
}

// Each writer of the radio folder on a fresh data folder, under the usual
// umask: every folder it has to make is the owner's alone.
TEST(DossiersRadio, EveryFolderARadioWriterMakesIsTheOwnersAlone) {
    // Each entry gets the path of a data folder that does not exist yet, so it has to make the
    // parents too.
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> ecrivains = {
        {"canal privé",
         [](const fs::path& donnees) {
             memoriser_lien_canal(*charger_etat_canal_prive(donnees),
                                  radio::meshtastic::CanalPrive{"Foyer", radio::Octets(32, 7), 0, false});
         }},
        {"marque d'effacement", [](const fs::path& donnees) { noter_effacement_radio(donnees / "radio", 5); }},
        {"poste maintenu",
         [](const fs::path& donnees) {
             EtatRadio etat;
             etat.dossier_radio = donnees / "radio";
             poste_maintenu(etat, true);
         }},
        {"transferts", [](const fs::path& donnees) { enregistrer_transferts(donnees / "radio/partage", {}); }},
        {"réglages du partage",
         [](const fs::path& donnees) { ecrire_reglages_partage(donnees / "radio/partage", ReglagesPartage{}); }},
    };
    for (const auto& [nom, ecrire] : ecrivains) {
        // A new root for each writer: a folder made by one would hide what the next fails to make.
        tarvik::test::DossierTemporaire racine;
        // The mask belongs to the whole process, so it is put back before the checks.
        const mode_t masque = ::umask(022);
        ecrire(racine / "donnees");
        ::umask(masque);
        // Goes down through the whole tree; the default-built iterator marks its end.
        for (auto it = fs::recursive_directory_iterator(racine.chemin()); it != fs::recursive_directory_iterator(); ++it)
            if (it->is_directory())
                EXPECT_EQ(static_cast<int>(it->status().permissions() & fs::perms::all), 0700) << nom << " " << it->path();
        // Without this a writer that made nothing would pass, the loop having had no folder to
        // look at.
        EXPECT_TRUE(fs::is_directory(racine / "donnees/radio")) << nom;
    }
}

TEST_F(PosteRadio, TheStandByRecordAndTheLinkNames) {
    // Asked for, but with no station: actif follows the flag while en_service stays false.
    radio->wifi = true;
    const json r = *banc.appeler("etat_radio").resultat;
    EXPECT_EQ(r["wifi"], json({{"actif", true}, {"en_service", false}, {"groupe", false}, {"port", 48868},
                               {"erreur", nullptr}, {"terminaux", json::array()}}));
    EXPECT_FALSE(r["station_de_base"].get<bool>());
    EXPECT_TRUE(r["batterie_module"].is_null());
    // The start of the name is enough: ble: needs no identifier after it, and a lone slash already
    // gives usb. The other names stand for themselves.
    const std::pair<const char*, const char*> cas[] = {
        {"ble:", "bluetooth"}, {"ble:6ba1b218", "bluetooth"}, {"/", "usb"}, {"/dev/ttyUSB0", "usb"},
        {"", ""}, {"wifi", "wifi"}, {"simulation", "simulation"}};
    for (const auto& [port, liaison] : cas) EXPECT_EQ(liaison_du_port(port), liaison) << port;
    // The limit counts characters, not bytes: éèàùôî is 12 bytes and keeps its first three
    // letters. The ellipsis comes on top of the limit, a text of just that length is left alone,
    // and 0 means no limit.
    const struct {
        const char* texte;
        std::size_t n;
        const char* attendu;
    } coupes[] = {{"abcdef", 3, "abc…"}, {"abc", 3, "abc"}, {"éèàùôî", 3, "éèà…"}, {"abcdef", 0, "abcdef"}};
    for (const auto& c : coupes) EXPECT_EQ(tronquer_avec_points(c.texte, c.n), c.attendu) << c.texte;
    const auto statuts = *banc.appeler("statuts_radio").resultat;
    ASSERT_EQ(statuts.size(), 10u);
    EXPECT_EQ(statuts[3], json({{"code", 4}, {"libelle", "Besoin d'eau"}}));
}

TEST_F(PosteRadio, ErasingKeepsWhatWaitsAndConversationsGoByPeer) {
    // Made anew for each use, because messages() moves the list away.
    const auto liste = [] {
        return std::vector<MessageRadio>{
            message(1, 0, 5, "en-attente"), message(2, 0, 5, "remis"),   message(3, 5, 0, "recu"),
            message(4, 5, groupe, "recu"),  message(5, 0, groupe, "emis"), message(6, 0, 6, "non-emis"),
            message(7, 6, 0, "recu"),       message(8, 0, groupe, "en-attente")};
    };
    messages(liste());
    ASSERT_FALSE(banc.appeler("effacer_messages_radio").erreur);
    // Of the eight messages only 1 and 8 are still waiting to leave, one to a peer and one to the
    // group.
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{1, 8}));
    EXPECT_TRUE(fs::exists(radio->dossier_radio / "effacement.json"));
    EXPECT_TRUE(fs::exists(radio->dossier_radio / "messages.jsonl"));

    messages(liste());
    // Removed so that the check below tells whether the next command writes it.
    fs::remove(radio->dossier_radio / "effacement.json");
    // Takes 2 and 3. Message 1 is waiting, and 4 comes from 5 but was sent to the group.
    ASSERT_FALSE(banc.appeler("effacer_conversation_radio", {{"avec", 5}}).erreur);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{1, 4, 5, 6, 7, 8})) << "group messages stay, even from 5";
    EXPECT_FALSE(fs::exists(radio->dossier_radio / "effacement.json"));
    // A null peer means the group: 4 and 5 go, 8 waits. This time the mark is written, unlike for
    // a single peer.
    ASSERT_FALSE(banc.appeler("effacer_conversation_radio", {{"avec", nullptr}}).erreur);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{1, 6, 7, 8}));
    EXPECT_TRUE(fs::exists(radio->dossier_radio / "effacement.json"));
}

TEST_F(PosteRadio, MarkingReadOwesReceiptsOnlyToARunningStation) {
    std::vector<MessageRadio> liste;
    // 33 numbers, one more than a receipt takes, so the sending must split them. The group message
    // added next reuses number 7.
    for (std::uint16_t n = 1; n <= 33; ++n) liste.push_back(message(n, 5, 0, "recu", n));
    liste.push_back(message(100, 5, groupe, "recu", 7));
    messages(liste);
    ASSERT_FALSE(banc.appeler("marquer_lus_radio", {{"avec", 5}}).erreur);
    {
        std::lock_guard verrou(radio->verrou);
        EXPECT_TRUE(radio->statut.messages[0].lu);
        EXPECT_EQ(radio->statut.messages[0].numero, 1) << "no station: the numbers wait for the next run";
        EXPECT_FALSE(radio->statut.messages[33].lu) << "a group message is not in the conversation";
    }
    auto ordres = poste_factice();
    // The messages are already read by now; what still makes them owe a receipt is the number they
    // kept.
    ASSERT_FALSE(banc.appeler("marquer_lus_radio", {{"avec", 5}}).erreur);
    std::vector<std::size_t> tailles;
    // essayer does not wait, so the orders have to be queued by the time the command returns.
    while (auto o = ordres.essayer()) {
        const auto& e = std::get<rp::Envoyer>(*o);
        EXPECT_EQ(e.destination, 5u);
        tailles.push_back(std::get<radio::AccuseLecture>(e.message).numeros.size());
    }
    EXPECT_EQ(tailles, (std::vector<std::size_t>{32, 1}));
    std::lock_guard verrou(radio->verrou);
    EXPECT_FALSE(radio->statut.messages[0].numero) << "given up once";
    // The direct message with the same number was acknowledged, yet this one keeps its own: the
    // number alone does not identify a message.
    EXPECT_EQ(radio->statut.messages[33].numero, 7);
}

TEST_F(PosteRadio, QuestionsAreCheckedAndNumbered) {
    // 200 characters in 201 bytes, as é takes two: accepted only if the limit counts characters.
    const std::string deux_cents = std::string(199, 'q') + "é";
    struct Cas {
        std::string texte;
        std::uint32_t vers;
        const char* erreur;
    };
    // No station runs yet, and still the first three get their own error, so the question is
    // checked before the connection. The last one is valid and fails only for want of a station.
    const Cas cas[] = {
        {"   ", 9, "La question est vide."},
        {deux_cents + "x", 9, "Question trop longue pour la radio : 200 caractères au plus."},
        {"Eau ?", groupe, "Choisissez la station de base à interroger."},
        {"Eau ?", 9, "Le poste radio n'est pas connecté."},
    };
    for (const auto& c : cas)
        EXPECT_EQ(banc.appeler("envoyer_question_radio", {{"texte", c.texte}, {"vers", c.vers}}).erreur, c.erreur)
            << c.texte;
    auto ordres = poste_factice();
    {
        std::lock_guard verrou(radio->verrou);
        // The last value of 16 bits: the next question must be number 1, with 0 passed over.
        radio->statut.compteur_question = 65535;
    }
    // 203 characters as typed, 200 once trimmed: the blanks go before the length is checked.
    ASSERT_FALSE(banc.appeler("envoyer_question_radio", {{"texte", "  " + deux_cents + " "}, {"vers", 9}}).erreur);
    const auto o = ordres.essayer();
    ASSERT_TRUE(o);
    const auto& suivi = std::get<rp::EnvoyerSuivi>(*o);
    EXPECT_EQ(std::get<radio::Question>(suivi.message), (radio::Question{1, deux_cents}));
    // The order carries the id of the record, so the sending can be matched to its message.
    EXPECT_EQ(ids(), std::vector<std::uint64_t>{suivi.id});
    {
        std::lock_guard verrou(radio->verrou);
        // The station is still there; the mode alone refuses the question.
        radio->statut.mode_licencie = ModeLicencie::oui;
    }
    EXPECT_EQ(*banc.appeler("envoyer_question_radio", {{"texte", "Feu ?"}, {"vers", 9}}).erreur,
              "Module en mode radioamateur : message non envoyé par radio, le canal y est en clair. Seuls les SOS et "
              "les statuts partent.");
}

TEST_F(PosteRadio, TheWifiSwitchFollowsTheSavedSettings) {
    // No station is needed: the switch sets both the flag and the saved setting.
    ASSERT_FALSE(banc.appeler("regler_wifi_local", {{"actif", true}}).erreur);
    EXPECT_TRUE(radio->wifi);
    EXPECT_TRUE(parametres_courants(*parametres).messagerie.wifi_local);
    // Settings that cannot be saved: the flag does not move.
    std::ofstream(dossier.chemin() / "fichier") << "x";
    // A plain file stands where the settings' folder should be, so nothing can be created under
    // that path.
    auto verrouille = std::make_shared<EtatParametres>(dossier.chemin() / "fichier/parametres.json",
                                                       dossier.chemin() / "fichier/perso.json", Parametres::par_defaut());
    test::BancCommandes autre;
    autre.etats.enregistrer(verrouille);
    // The same radio state, so its flag still holds the true set by the first call.
    autre.etats.enregistrer(radio);
    const auto r = autre.appeler("regler_wifi_local", {{"actif", false}});
    ASSERT_TRUE(r.erreur);
    EXPECT_TRUE(radio->wifi);
}

TEST_F(PosteRadio, AStopDoesNotWaitBehindAStartOrASilentModule) {
    // A pseudo-terminal whose other end the test holds without writing to it: it opens like a
    // serial port, but no module replies.
    int maitre = -1, esclave = -1;
    ASSERT_EQ(::openpty(&maitre, &esclave, nullptr, nullptr, nullptr), 0);
    char nom[64];
    ASSERT_EQ(::ttyname_r(esclave, nom, sizeof nom), 0);
    messagerie(nom, false);
    std::optional<std::string> resultat;
    std::thread depart([&] { resultat = connecter(); });
    // Time for the start to open the port and be waiting when the stop comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto debut = std::chrono::steady_clock::now();
    arreter_poste_radio(*radio);
    depart.join();
    // The time covers the stop and the return of the start, so neither may sit out a silent
    // module.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(1));
    EXPECT_FALSE(poste_en_marche(*radio));
    ::close(esclave);
    ::close(maitre);

    // A stop raised while a start waits for its report: the start gives up at once.
    messagerie("simulation", false);
    *radio->arret_demande = true;
    // The flag is raised beforehand, so the outcome does not hang on a race with a quick start.
    EXPECT_EQ(connecter(), "Le poste radio s'est arrêté au démarrage.");
    *radio->arret_demande = false;
    EXPECT_FALSE(poste_en_marche(*radio));
    // The status may still say connected just after the start gives up, so it is awaited.
    EXPECT_TRUE(attendre([](const StatutPoste& s) { return !s.connecte; }));
}

}  // namespace
}  // namespace tarvik::app
