// The household sync service between devices of one process, each on its
// own loopback address inside a network namespace of the test (so the real
// ports are free and nothing reaches the host's network), turn by turn on
// the test's clock.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <fstream>

#include "app/appareils_lies/synchro_foyer.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/synchro_foyer/remplacees.h"
#include "moteur/synchro_foyer/sommaire.h"
#include "radio/reseau/activite_reseau.h"
#include "radio/reseau/constantes.h"
#include "tests/app/appareils_lies/liaison_essai.h"
#include "tests/kit/chemins.h"
#include "tests/kit/outils_externes.h"
#include "tests/radio/reseau/espace_reseau.h"

namespace tarvik::app {
namespace {

namespace rs = radio::reseau;
using test::AppareilEssai;
using test::cle_essai;
using test::HorlogeEssai;

// The text must be a valid address: the result is dereferenced without a check, which suits the
// literals used here.
rs::AdresseSocket adresse(const std::string& texte) { return *rs::AdresseSocket::lire(texte); }

// A device bound to `ip`, announcing to the `vers` addresses on the real ports.
rs::ConfigReseau config(const std::string& ip, std::vector<std::string> vers) {
    rs::ConfigReseau c;
    c.liaison = adresse(ip);
    // Port 0 lets the system pick a free port for the session server; tests read it back with
    // adresse_sessions().port().
    c.port_sessions_foyer = 0;
    // Drops the default destinations, so that announcements go to the listed addresses only. With
    // an empty list the device hears others but announces itself to no one.
    c.destinations.clear();
    for (const auto& v : vers) c.destinations.push_back(adresse(v));
    return c;
}

// With plages false the device takes the part of one that knows only the summary form of the sync.
rs::ConfigReseau avec_plages(rs::ConfigReseau c, bool plages) {
    c.synchro_par_plages = plages;
    return c;
}

struct Poste {
    Poste(const std::string& ip, std::vector<std::string> vers, const Cle32& cle, std::int64_t numero,
          HorlogeEssai horloge, bool plages = true)
        : appareil(avec_plages(config(ip, std::move(vers)), plages), horloge) {
        // The number and the group are in place before the service is built. The service is not
        // started here: Reseau::ajouter calls installer().
        appareil.numeroter(numero);
        appareil.rejoindre(cle);
        service = std::make_unique<ServiceSynchroFoyer>(*appareil.etat, cle.octets(), arret, sessions);
    }
    ~Poste() {
        // Raises the stop flag and cuts open sessions while the members still exist. The service,
        // declared last, is then destroyed first, before the sessions, the flag and the device
        // state it works on.
        arret->store(true);
        sessions->couper_tout();
    }
    std::uint64_t empreinte() {
        const std::lock_guard v(appareil.foyer->verrou);
        return synchro_foyer::empreinte_synchro(appareil.foyer->connexion);
    }
    std::vector<appareils_lies::AppareilConnu> connus() { return groupe_courant(*appareil.etat)->appareils; }

    AppareilEssai appareil;
    std::shared_ptr<std::atomic<bool>> arret = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<rs::SessionsEnCours> sessions = std::make_shared<rs::SessionsEnCours>();
    std::unique_ptr<ServiceSynchroFoyer> service;
};

struct Reseau {
    HorlogeEssai horloge;
    // Held by pointer so that the references returned by ajouter stay good when a later device
    // makes the vector grow.
    std::vector<std::unique_ptr<Poste>> postes;
    Poste& ajouter(const std::string& ip, std::vector<std::string> vers, const Cle32& cle, std::int64_t numero,
                   bool plages = true) {
        postes.push_back(std::make_unique<Poste>(ip, std::move(vers), cle, numero, horloge, plages));
        // A failed set-up marks the test as failed but does not stop it; the text is the last
        // error the device noted.
        EXPECT_TRUE(postes.back()->service->installer()) << postes.back()->appareil.erreur().value_or("");
        return *postes.back();
    }
    // One turn of every device, then 200 ms on the clock; the session a
    // turn opened is served on the server's own thread, so let it end.
    void tour() {
        // Devices take their turn in the order they were added, on the thread of the test, and the
        // clock moves only after the last one. Devices in the same turn therefore start from the
        // same time, unless a wait moves the clock.
        for (auto& p : postes) p->service->tour();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        horloge.avancer(tour_synchro);
    }
    template <class F>
    bool jusqua(F condition, int tours = 100) {
        // Checks before each turn and once more after the last. The default of 100 turns is 20 s
        // on the test clock and at least 2 s of real time. A condition that is always false simply
        // runs the given number of turns, which tests use to let things settle.
        for (int i = 0; i < tours; ++i) {
            if (condition()) return true;
            tour();
        }
        return condition();
    }
};

// A socket of the test that sends as a device of its own.
struct Fantome {
    // Port 0 gives the sender a free source port. The port a device would be reached at is not
    // this one: it travels inside the presence.
    explicit Fantome(const std::string& ip) : udp(rs::ouvrir_port_udp(adresse(ip + ":0"))) {}
    void annoncer(const Cle32& cle, const rs::PresenceAppareil& p, const std::string& vers) {
        // The sealing key and the group identifier both come from the household key, so passing
        // another key makes a sender of another household.
        const auto d = rs::sceller_annonce_foyer(rs::cle_annonce_foyer(cle), rs::identifiant_groupe_foyer(cle), {}, p);
        rs::envoyer_datagramme(udp.fd(), adresse(vers), d);
    }
    rs::Socket udp;
};

TEST(SynchroFoyer, TwoDevicesConvergeOnlyTheSmallerNumberConnectsAndEqualLogsStayQuiet) {
    // When this returns false the body is skipped in this process; addresses and fixed ports below
    // rely on being inside the namespace.
    if (!rs::essai::dans_espace_reseau()) return;
    Reseau r;
    const Cle32 cle = cle_essai(1);
    Poste& a = r.ajouter("127.0.0.2", {"127.0.0.3"}, cle, 1000);
    Poste& b = r.ajouter("127.0.0.3", {"127.0.0.2"}, cle, 2000);
    a.appareil.sql("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte')");
    b.appareil.sql("INSERT INTO membres (prenom, categorie) VALUES ('Bo', 'enfant')");
    a.appareil.etat->synchro_demandee = true;
    b.appareil.etat->synchro_demandee = true;

    ASSERT_TRUE(r.jusqua([&] { return a.appareil.prenoms().size() == 2 && b.appareil.prenoms().size() == 2; }))
        << a.appareil.erreur().value_or("") << b.appareil.erreur().value_or("");
    EXPECT_EQ(a.appareil.prenoms(), (std::vector<std::string>{"Ana", "Bo"}));
    EXPECT_EQ(a.empreinte(), b.empreinte());
    // attente(n) is the time before which device n is not connected to again, or nothing if no
    // session to it was ever tried. Here 1000 is below 2000, so a holds such a time and b holds
    // none. The clock has moved since the session, hence at most the full wait.
    const auto attente = a.service->attente(2000);
    ASSERT_TRUE(attente) << "the smaller number opened the session";
    EXPECT_LE(*attente - r.horloge.maintenant(), attente_apres_succes);
    EXPECT_FALSE(b.service->attente(1000)) << "the larger number never connects";
    EXPECT_GE(a.appareil.compte("foyer-maj"), 1u);
    EXPECT_GE(b.appareil.compte("foyer-maj"), 1u);
    ASSERT_EQ(a.connus().size(), 1u);
    EXPECT_EQ(a.connus()[0].appareil, 2000u);
    EXPECT_TRUE(a.connus()[0].synchro);
    EXPECT_TRUE(b.connus()[0].synchro) << "the served side notes the sync too";
    EXPECT_EQ(a.appareil.erreur(), std::nullopt);

    // Equal logs: announcements only, for a minute.
    r.jusqua([] { return false; }, 10);
    a.appareil.oublier_evenements();
    b.appareil.oublier_evenements();
    // 300 turns of 200 ms make the minute. One liaison-maj from either side would mean that a
    // session ran or a record changed although nothing differs.
    for (int i = 0; i < 300; ++i) r.tour();
    EXPECT_EQ(a.appareil.compte("liaison-maj") + b.appareil.compte("liaison-maj"), 0u);
    {
        const std::lock_guard v(a.appareil.etat->verrou_vus);
        // The peer must still be among those seen: the silence has to come from equal logs, not
        // from a device that was lost.
        EXPECT_EQ(a.appareil.etat->vus.count(2000), 1u);
    }

    // A row added on the smaller side: it applies nothing and says only
    // liaison-maj; the other applies one row and says foyer-maj too.
    a.appareil.sql("INSERT INTO membres (prenom, categorie) VALUES ('Cy', 'adulte')");
    ASSERT_TRUE(r.jusqua([&] { return b.appareil.prenoms().size() == 3; }));
    // Five more turns leave time for a second, unwanted event to show up before the exact counts
    // below, which start from the lists emptied above.
    r.jusqua([] { return false; }, 5);
    EXPECT_EQ(a.appareil.compte("foyer-maj"), 0u);
    EXPECT_GE(a.appareil.compte("liaison-maj"), 1u);
    EXPECT_EQ(b.appareil.compte("foyer-maj"), 1u);
}

TEST(SynchroFoyer, ADeviceOfTheSummaryFormAndOneOfRangesConvergeWhicheverOpensTheSession) {
    if (!rs::essai::dans_espace_reseau()) return;
    // The smaller number, a, is the one that connects. The first round gives a the summary form
    // and b the ranges; the second swaps the forms, so each form is tried as client and as server.
    for (const bool ancien_ouvre : {true, false}) {
        SCOPED_TRACE(ancien_ouvre ? "the earlier version connects" : "the earlier version serves");
        Reseau r;
        const Cle32 cle = cle_essai(1);
        Poste& a = r.ajouter("127.0.0.2", {"127.0.0.3"}, cle, 1000, !ancien_ouvre);
        Poste& b = r.ajouter("127.0.0.3", {"127.0.0.2"}, cle, 2000, ancien_ouvre);
        a.appareil.sql("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte')");
        b.appareil.sql("INSERT INTO membres (prenom, categorie) VALUES ('Bo', 'enfant'), ('Cy', 'adulte')");
        // Three names on each side: Ana from a, Bo and Cy from b. Both sides must hold them before
        // the next step, as a edits a row that came from b and b deletes one that came from a.
        ASSERT_TRUE(r.jusqua([&] { return a.appareil.prenoms().size() == 3 && b.appareil.prenoms().size() == 3; }))
            << a.appareil.erreur().value_or("") << b.appareil.erreur().value_or("");
        // Then an edit and a deletion on each side.
        a.appareil.sql("UPDATE membres SET prenom = 'Bob' WHERE prenom = 'Bo'");
        b.appareil.sql("DELETE FROM membres WHERE prenom = 'Ana'");
        ASSERT_TRUE(r.jusqua([&] {
            return a.appareil.prenoms() == std::vector<std::string>{"Bob", "Cy"} && b.appareil.prenoms() == a.appareil.prenoms();
        })) << a.appareil.erreur().value_or("") << b.appareil.erreur().value_or("");
        // The names can agree while a session is still ending; 20 turns, 4 s, let it finish before
        // the logs themselves are compared.
        r.jusqua([] { return false; }, 20);
        EXPECT_EQ(a.empreinte(), b.empreinte());
        EXPECT_EQ(a.appareil.erreur(), std::nullopt);
        EXPECT_EQ(b.appareil.erreur(), std::nullopt);
    }
}

TEST(SynchroFoyer, TheServedSideKeepsTheTimeOfASessionThatCameBeforeTheClientsAnnouncement) {
    if (!rs::essai::dans_espace_reseau()) return;
    Reseau r;
    const Cle32 cle = cle_essai(6);
    // A announces to no one: B first meets it as the client of a session.
    Poste& a = r.ajouter("127.0.0.2", {}, cle, 1000);
    // b announces to a, so a learns of b and, having the smaller number, opens the session.
    // Nothing tells b about a except that session.
    Poste& b = r.ajouter("127.0.0.3", {"127.0.0.2"}, cle, 2000);
    a.appareil.sql("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte')");
    a.appareil.etat->synchro_demandee = true;
    ASSERT_TRUE(r.jusqua([&] { return b.appareil.prenoms() == std::vector<std::string>{"Ana"}; }));
    r.jusqua([] { return false; }, 3);
    // The row arrived, yet a is not listed: a session alone does not add a device to the record,
    // an announcement does.
    EXPECT_TRUE(b.connus().empty());

    Fantome annonce("127.0.0.4");
    // Speaks for device 1000 with the household key and with a's own fingerprint. Port 1 is never
    // tried, because b has the larger number and does not connect to 1000.
    annonce.annoncer(cle, {1000, "ALPHA", a.empreinte(), 1}, "127.0.0.3:48871");
    r.tour();
    ASSERT_EQ(b.connus().size(), 1u);
    EXPECT_EQ(b.connus()[0].nom, "ALPHA");
    ASSERT_TRUE(b.connus()[0].synchro) << "its first session is not « Jamais synchronisé »";
    // The kept time is that of the earlier session, so it cannot be later than the moment the
    // announcement was heard. A time made up on hearing the announcement would hide that the
    // session had been forgotten.
    EXPECT_LE(*b.connus()[0].synchro, b.connus()[0].vu);
}

// A long first sync: the linked-devices view shows the rows received so
// far from that device after each group of rows, and nothing once it ends.
TEST(SynchroFoyer, ALongFirstSyncShowsTheRowsReceivedSoFarInTheLinkedDevicesView) {
    AppareilEssai a;
    // Starts from an empty record, then writes one that already lists device 2000, since the view
    // read below takes the first device of the list.
    a.etat->groupe.reset();
    enregistrer_groupe(*a.etat, appareils_lies::Enregistre{texte_cle_groupe(cle_essai(1)), true, "",
                                                           {{2000, "Bravo", 1, std::nullopt}}});
    std::vector<nlohmann::json> vues;
    // Replaces the function that fills the event list, so compte() sees nothing in this test. Each
    // liaison-maj instead takes a picture of the view at that very moment, with null when the view
    // gives no number of rows received.
    a.etat->services.emettre = [&](std::string_view e) {
        if (e == "liaison-maj")
            vues.push_back(vue_liaison(*a.etat)["foyer"]["appareils"][0].value("recues", nlohmann::json()));
    };
    // One row above the size of a group, the smallest batch that needs two transactions: a full
    // group, then a group of one row.
    const std::size_t n = synchro_foyer::lignes_par_transaction + 1;
    std::vector<synchro_foyer::LigneSynchro> lignes;
    for (std::size_t i = 0; i < n; ++i)
        lignes.push_back({"m" + std::to_string(i), "membres", 5, 2000,
                          std::vector<std::pair<std::string, synchro_foyer::ValeurSynchro>>{
                              {"prenom", "P" + std::to_string(i)}, {"categorie", std::string("adulte")}}});
    auto gestionnaire = std::make_shared<GestionnaireSynchro>(*a.etat, std::make_shared<std::atomic<bool>>(false));
    {
        // The exchange lives only in this block, so it has ended before the pictures are compared.
        const auto echange = gestionnaire->pour(2000);
        EXPECT_EQ(echange->appliquer_lot(synchro_foyer::encoder_lignes_synchro(lignes)), n);
    }
    // One picture after each of the two groups, with the running total and not the size of the
    // group, then null once the device is no longer receiving.
    EXPECT_EQ(vues, (std::vector<nlohmann::json>{synchro_foyer::lignes_par_transaction, n, nullptr}));
    EXPECT_EQ(a.prenoms().size(), n);
}

TEST(SynchroFoyer, ARowDeletedHereAndEditedThereEndsWithTheGreaterStampOnBoth) {
    if (!rs::essai::dans_espace_reseau()) return;
    // The flag chooses which device deletes: number 10 in the first round, number 20 in the
    // second. It does not settle who wins; that is worked out from the stamps below.
    for (const bool efface_plus_tard : {false, true}) {
        Reseau r;
        const Cle32 cle = cle_essai(2);
        Poste& a = r.ajouter("127.0.0.2", {"127.0.0.3"}, cle, 10);
        Poste& b = r.ajouter("127.0.0.3", {"127.0.0.2"}, cle, 20);
        a.appareil.sql("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte')");
        a.appareil.etat->synchro_demandee = true;
        ASSERT_TRUE(r.jusqua([&] { return b.appareil.prenoms() == std::vector<std::string>{"Ana"}; }));
        r.jusqua([] { return false; }, 20);  // past the waits

        // One side deletes, the other edits, each with its own stamp.
        Poste& efface = efface_plus_tard ? b : a;
        Poste& modifie = efface_plus_tard ? a : b;
        modifie.appareil.sql("UPDATE membres SET prenom = 'Anna'");
        // Two edits come before the deletion, so the deleting side has made three changes against
        // one on the other side.
        efface.appareil.sql("UPDATE membres SET notes = 'x'");
        efface.appareil.sql("UPDATE membres SET notes = 'y'");
        efface.appareil.sql("DELETE FROM membres");
        // Reads the stamp of the only member from the log, where the entry remains after the row
        // itself is deleted. Pairs compare by lamport first and by device number on a tie: (7, 20)
        // is greater than (7, 10).
        const auto tampon = [](Poste& p) {
            const std::lock_guard v(p.appareil.foyer->verrou);
            auto q = p.appareil.foyer->connexion.preparer(
                "SELECT lamport, appareil FROM synchro_lignes WHERE tab = 'membres'");
            EXPECT_TRUE(q.pas());
            return std::pair(q.entier(0), q.entier(1));
        };
        // Has to be read before the next turn: after a session both logs carry the winning stamp
        // and the comparison would say nothing.
        const bool effacement_gagne = tampon(efface) > tampon(modifie);
        a.appareil.etat->synchro_demandee = true;
        b.appareil.etat->synchro_demandee = true;
        ASSERT_TRUE(r.jusqua([&] { return a.empreinte() == b.empreinte(); }));
        // If the deletion wins, no member is left on either side; if the edit wins, the row comes
        // back where it was deleted, under its new name.
        const auto attendu = effacement_gagne ? std::vector<std::string>{} : std::vector<std::string>{"Anna"};
        EXPECT_EQ(a.appareil.prenoms(), attendu) << "deletion later: " << efface_plus_tard;
        EXPECT_EQ(b.appareil.prenoms(), attendu);
    }
}

TEST(SynchroFoyer, AConcurrentEditIsKeptAndToldOnTheSideThatLostAndPutBackOnRequest) {
    if (!rs::essai::dans_espace_reseau()) return;
    Reseau r;
    const Cle32 cle = cle_essai(7);
    Poste& a = r.ajouter("127.0.0.2", {"127.0.0.3"}, cle, 10);
    Poste& b = r.ajouter("127.0.0.3", {"127.0.0.2"}, cle, 20);
    // Replaces the records written by Poste with named ones before any turn runs, so that the
    // announcements carry BRAVO and a can later say by name whose version replaced its own.
    enregistrer_groupe(*b.appareil.etat, appareils_lies::Enregistre{texte_cle_groupe(cle), true, "BRAVO", {}});
    enregistrer_groupe(*a.appareil.etat, appareils_lies::Enregistre{texte_cle_groupe(cle), true, "ALPHA", {}});
    a.appareil.sql("INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement) "
                   "VALUES ('vivres', 'Riz', 5, 'kg', 'cave')");
    a.appareil.etat->synchro_demandee = true;
    // Gives an empty text while the article has not arrived, so it can be polled from the first
    // turn.
    const auto lieu = [](Poste& p) {
        const std::lock_guard v(p.appareil.foyer->verrou);
        auto q = p.appareil.foyer->connexion.preparer("SELECT emplacement FROM stock_articles");
        return q.pas() ? q.texte(0) : std::string();
    };
    ASSERT_TRUE(r.jusqua([&] { return lieu(b) == "cave"; }));
    r.jusqua([] { return false; }, 20);  // past the waits

    // Both edit before any session: bravo, whose clock is no lower and number greater, wins.
    a.appareil.sql("UPDATE stock_articles SET quantite = 10, emplacement = 'cellier'");
    b.appareil.sql("UPDATE stock_articles SET quantite = 2, emplacement = 'garage'");
    a.appareil.etat->synchro_demandee = true;
    b.appareil.etat->synchro_demandee = true;
    ASSERT_TRUE(r.jusqua([&] { return a.empreinte() == b.empreinte(); }));
    EXPECT_EQ(lieu(a), "garage");
    EXPECT_EQ(lieu(b), "garage");
    EXPECT_EQ(vue_liaison(*b.appareil.etat)["foyer"]["remplacees"], nlohmann::ordered_json::array()) << "bravo lost nothing";
    // The loser keeps its own version: avant is what a had written, apres what took its place,
    // each listing the two edited columns, quantity then place. The starting values, 5 and cave,
    // appear in neither.
    const auto remplacees = vue_liaison(*a.appareil.etat)["foyer"]["remplacees"];
    ASSERT_EQ(remplacees.size(), 1u) << remplacees.dump();
    EXPECT_EQ(remplacees[0]["sujet"], "Riz");
    EXPECT_EQ(remplacees[0]["avant"], "10, cellier");
    EXPECT_EQ(remplacees[0]["apres"], "2, garage");
    EXPECT_EQ(remplacees[0]["de_nom"], "BRAVO");

    {
        // The view must be read before this lock is taken, as done above: the identifier of the
        // kept version comes from it.
        const std::lock_guard v(a.appareil.foyer->verrou);
        synchro_foyer::retablir_version_remplacee(a.appareil.foyer->connexion, remplacees[0]["id"].get<std::int64_t>());
    }
    a.appareil.etat->synchro_demandee = true;
    ASSERT_TRUE(r.jusqua([&] { return lieu(b) == "cellier"; })) << "put back, it reaches bravo as a new edit";
    EXPECT_EQ(lieu(a), "cellier");
    EXPECT_TRUE(vue_liaison(*a.appareil.etat)["foyer"]["remplacees"].empty());
    EXPECT_TRUE(vue_liaison(*b.appareil.etat)["foyer"]["remplacees"].empty()) << "a later edit is no conflict";
}

// Fault: rows a device neither applied nor recorded (children of a dwelling
// it refused, rows stamped above 2^52) kept the two logs apart, so the pair
// ran a full session every few seconds for ever and the sender said nothing.
TEST(SynchroFoyer, RowsSetAsideAreToldOnBothSidesAndThePairGoesQuiet) {
    if (!rs::essai::dans_espace_reseau()) return;
    const struct {
        const char* nom;
        const char* sql;         // on the sending device
        // The dwelling itself is refused but is not part of the expected count, which is 30 and
        // not 31.
        const char* non_prises;  // what the other device cannot take, counted on the sender
        // Rows held until the row they depend on arrives: the 30 objects wait for their dwelling,
        // while rows with too high a clock are refused outright and leave nothing waiting.
        std::int64_t en_attente;
        // Looked for inside the message, not compared whole. The second text leaves out the number
        // of rows and the last two digits of the clock: 4503599627370496 + 10 is 4503599627370506,
        // and the insertion may move it a little further.
        const char* refus;
    } cas[] = {
        {"children of a refused dwelling",
         "INSERT INTO habitations (nom, role) VALUES ('Cabane', 'secondaire'); WITH RECURSIVE n(i) AS (SELECT 1 "
         "UNION ALL SELECT i + 1 FROM n WHERE i < 30) INSERT INTO objets (habitation_id, genre) SELECT (SELECT id "
         "FROM habitations WHERE nom = 'Cabane'), 'lampe' FROM n",
         "SELECT count(*) FROM synchro_lignes WHERE tab = 'objets'", 30, "1 ligne reçue refusée : cabane refusée"},
        {"a clock above 2^52",
         "UPDATE synchro_horloge SET lamport = 4503599627370496 + 10; INSERT INTO membres (prenom, categorie) "
         "VALUES ('Ana', 'adulte')",
         "SELECT count(*) FROM synchro_lignes WHERE lamport > 4503599627370496", 0,
         " reçues refusées : horloge hors limites : 45035996273705"},
    };
    // Four runs in all: each case once with the sender connecting and once with the refusing
    // device connecting, since the two roles follow different paths in a session.
    for (const auto& k : cas)
        for (const bool refusant_ouvre : {false, true}) {
            SCOPED_TRACE(std::string(k.nom) + (refusant_ouvre ? ", the refusing device connects" : ", the sender connects"));
            Reseau r;
            const Cle32 cle = cle_essai(9);
            Poste& envoi = r.ajouter("127.0.0.2", {"127.0.0.3"}, cle, refusant_ouvre ? 2000 : 1000);
            // The trigger set below is temporary, so it belongs to this device's own connection:
            // the sender can still insert the dwelling.
            Poste& refus = r.ajouter("127.0.0.3", {"127.0.0.2"}, cle, refusant_ouvre ? 1000 : 2000);
            // This device's version of the schema will not take that dwelling.
            refus.appareil.sql(
                "CREATE TEMP TRIGGER refuser_cabane BEFORE INSERT ON habitations WHEN NEW.nom = 'Cabane' BEGIN "
                "SELECT RAISE(ABORT, 'cabane refusée'); END");
            envoi.appareil.sql(k.sql);
            const auto vue = [](Poste& p) { return vue_liaison(*p.appareil.etat).at("foyer"); };
            // Null until the sender lists the other device and has a figure for it. Null equals no
            // count, so the loop below cannot stop too early.
            const auto non_prises = [&] {
                return vue(envoi).at("appareils").empty() ? nlohmann::json() : vue(envoi).at("appareils")[0].value("non_prises", nlohmann::json());
            };
            const auto compte = [&] {
                const std::lock_guard v(envoi.appareil.foyer->verrou);
                auto q = envoi.appareil.foyer->connexion.preparer(k.non_prises);
                q.pas();
                return q.entier(0);
            };
            // The result is ignored on purpose of the checks that follow, which say which value is
            // wrong if 200 turns, 40 s, were not enough.
            r.jusqua([&] { return non_prises() == compte(); }, 200);
            // Makes sure that the prepared rows exist on the sender, so the equality checked next
            // is not one of two zeros.
            EXPECT_GT(compte(), 0);
            EXPECT_EQ(non_prises(), compte()) << "the sender tells what the other device did not take";
            EXPECT_EQ(vue(refus).value("en_attente", nlohmann::json()), k.en_attente);
            EXPECT_NE(refus.appareil.erreur().value_or("").find(k.refus), std::string::npos)
                << refus.appareil.erreur().value_or("");
            EXPECT_EQ(envoi.appareil.erreur(), std::nullopt);

            r.jusqua([] { return false; }, 20);
            envoi.appareil.oublier_evenements();
            refus.appareil.oublier_evenements();
            // The time of the last session, taken once things have settled. After 100 turns, 20 s,
            // it must be unchanged: a session that ran without emitting an event would still move
            // it.
            const auto synchro = envoi.connus()[0].synchro;
            for (int i = 0; i < 100; ++i) r.tour();
            EXPECT_EQ(envoi.appareil.compte("liaison-maj") + refus.appareil.compte("liaison-maj"), 0u)
                << "20 s without a change and without a session";
            EXPECT_EQ(envoi.connus()[0].synchro, synchro);

            // A change on either side is still carried over.
            refus.appareil.sql("INSERT INTO membres (prenom, categorie) VALUES ('Zoé', 'enfant')");
            EXPECT_TRUE(r.jusqua([&] {
                const auto p = envoi.appareil.prenoms();
                return std::find(p.begin(), p.end(), "Zoé") != p.end();
            }));
        }
}

TEST(SynchroFoyer, OtherHouseholdsAndPublicSendersAreNeverListedNorReached) {
    if (!rs::essai::dans_espace_reseau()) return;
    // The namespace needs this public address of its own, or the second sender below could not
    // bind to it.
    ASSERT_TRUE(rs::essai::ajouter_adresse("198.51.100.7"));
    Reseau r;
    const Cle32 cle = cle_essai(3);
    // The number 100 is below both 500 and 600, so a would be the one to connect if it accepted
    // either announcement.
    Poste& a = r.ajouter("127.0.0.2", {}, cle, 100);
    // A listener that would see a connection, announced as the peer's port.
    rs::Socket ecoute(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    const auto lieu = adresse("127.0.0.9:0");
    ASSERT_EQ(::bind(ecoute.fd(), lieu.sockaddr_(), lieu.taille()), 0);
    ASSERT_EQ(::listen(ecoute.fd(), 4), 0);
    const std::uint16_t port = rs::adresse_liee(ecoute.fd()).port();

    Fantome autre_foyer("127.0.0.9"), publique("198.51.100.7");
    for (int i = 0; i < 10; ++i) {
        // Each sender is wrong in one way only: this one has a local address but another
        // household's key, the next has the right key but a public address.
        autre_foyer.annoncer(cle_essai(4), {500, "Voisin", 1, port}, "127.0.0.2:48871");
        publique.annoncer(cle, {600, "Dehors", 1, port}, "127.0.0.2:48871");
        r.tour();
    }
    EXPECT_TRUE(a.connus().empty());
    {
        const std::lock_guard v(a.appareil.etat->verrou_vus);
        EXPECT_TRUE(a.appareil.etat->vus.empty());
    }
    // A pending connection makes a listening socket readable even before it is accepted, so 0
    // after 100 ms means that none came.
    pollfd p{ecoute.fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 100), 0) << "no connection was opened";

    // A connection of another household gets no hello back.
    try {
        // The caller is consistent with itself, key and group identifier both from key 4, so the
        // refusal comes from belonging to another household and not from a malformed hello.
        rs::ouvrir_session_foyer(adresse("127.0.0.2:" + std::to_string(a.service->adresse_sessions().port())),
                                 cle_essai(4), rs::identifiant_groupe_foyer(cle_essai(4)), 1);
        ADD_FAILURE() << "another household was answered";
    } catch (const Erreur& e) {
        EXPECT_NE(std::string(e.what()).find("a refusé la connexion : appareil d'un autre foyer ?"), std::string::npos)
            << e.what();
    }
}

TEST(SynchroFoyer, ANewDeviceIsAddedOnceAFailedSessionWaits30sAndASuccessfulOne3s) {
    if (!rs::essai::dans_espace_reseau()) return;
    Reseau r;
    const Cle32 cle = cle_essai(5);
    Poste& a = r.ajouter("127.0.0.2", {}, cle, 1000);
    Fantome petit("127.0.0.5"), absent("127.0.0.6");

    // A smaller number: listed, never connected to.
    petit.annoncer(cle, {5, "Tablette", 77, 1}, "127.0.0.2:48871");
    r.tour();
    ASSERT_EQ(a.connus().size(), 1u);
    EXPECT_EQ(a.connus()[0].nom, "Tablette");
    // The time is noted during the turn, and tour() then adds 200 ms, hence the subtraction.
    EXPECT_EQ(a.connus()[0].vu, a.appareil.horloge.liaison().ms() - tour_synchro.count());
    EXPECT_FALSE(a.connus()[0].synchro);
    const auto fichier = tarvik::test::lire_texte(a.appareil.etat->chemin);
    // The text alone would not reveal a file written again with the same content; the write time
    // does.
    const auto ecrit = fs::last_write_time(a.appareil.etat->chemin);
    r.horloge.avancer(std::chrono::seconds(10));
    // Ten seconds later, with another fingerprint, 78 for 77, but the same name: neither the new
    // fingerprint nor the later time is reason enough to write the record.
    petit.annoncer(cle, {5, "Tablette", 78, 1}, "127.0.0.2:48871");
    r.tour();
    EXPECT_EQ(tarvik::test::lire_texte(a.appareil.etat->chemin), fichier) << "same name: not rewritten";
    EXPECT_EQ(fs::last_write_time(a.appareil.etat->chemin), ecrit);
    petit.annoncer(cle, {5, "Tablette rouge", 78, 1}, "127.0.0.2:48871");
    r.tour();
    EXPECT_EQ(a.connus()[0].nom, "Tablette rouge");
    EXPECT_FALSE(a.service->attente(5));

    // A larger number that no one answers for: 30 s before trying again.
    absent.annoncer(cle, {2000, "Fantôme", 77, 9}, "127.0.0.2:48871");
    r.tour();
    const auto attente = a.service->attente(2000);
    ASSERT_TRUE(attente);
    // The wait starts within the turn and the clock then moves one turn: 30 s less 200 ms leaves
    // 29.8 s.
    EXPECT_EQ(*attente - r.horloge.maintenant(), attente_apres_echec - tour_synchro);
    // rfind from position 0 tests the start of the message; the reason given by the system after
    // it is left free.
    EXPECT_EQ(a.appareil.erreur().value_or("").rfind("synchronisation avec Fantôme: connexion à 127.0.0.6:9: ", 0), 0u)
        << a.appareil.erreur().value_or("");
    // Empties the error so that a second attempt would show: it would fail the same way and fill
    // it again. The unchanged time point below says the same, as a new failure would push it
    // further.
    noter_erreur_synchro(*a.appareil.etat, "");
    absent.annoncer(cle, {2000, "Fantôme", 77, 9}, "127.0.0.2:48871");
    r.tour();
    EXPECT_EQ(a.service->attente(2000), attente) << "not tried again while waiting";
    EXPECT_EQ(a.appareil.erreur(), "");
}

TEST(SynchroFoyer, AKeyOf16BytesKeepsTheServiceRetryingEvery30Seconds) {
    AppareilEssai a;
    const Cle32 cle = cle_essai(6);
    auto arret = std::make_shared<std::atomic<bool>>(false);
    // The loop blocks until it is told to stop, so it runs on its own thread; its waits move the
    // test clock, which is why a minute passes quickly.
    std::thread fil([&] {
        boucle_synchro_foyer(*a.etat, cle.octets().first(16), arret, std::make_shared<rs::SessionsEnCours>());
    });
    while (a.horloge.ms->load() < 65'000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    arret->store(true);
    fil.join();
    EXPECT_EQ(a.erreur(), "Clé du foyer de 16 octets au lieu de 32.");
    EXPECT_EQ(a.compte("liaison-maj"), 3u) << "at 0, 30 and 60 s";
}

TEST(SynchroFoyer, ARunningServiceCountsAsOneNetworkActivityUntilItCloses) {
    if (!rs::essai::dans_espace_reseau()) return;
    // Counts are compared with this starting value, not with zero, as the counter is shared by the
    // whole process.
    const std::uint32_t avant = rs::activites_en_cours();
    std::vector<std::uint32_t> entendus;
    // Declared after the list it fills, so it stops listening before that list is destroyed.
    const rs::ObservationActivite observation([&](std::uint32_t n) { entendus.push_back(n); });
    {
        Reseau r;
        const Cle32 cle = cle_essai(8);
        r.ajouter("127.0.0.2", {}, cle, 1);
        r.ajouter("127.0.0.3", {}, cle, 2);
        EXPECT_EQ(rs::activites_en_cours(), avant + 2);
        r.postes[0]->service->fermer();
        // The second closing must change nothing: without that rule the count would fall to avant
        // while the other service still runs.
        r.postes[0]->service->fermer();
        EXPECT_EQ(rs::activites_en_cours(), avant + 1) << "a service ends its activity once";
        EXPECT_TRUE(r.postes[0]->service->installer()) << "set up again";
        EXPECT_EQ(rs::activites_en_cours(), avant + 2);
    }
    EXPECT_EQ(rs::activites_en_cours(), avant);
    // Six changes: two set-ups, one closing, one new set-up, then the two services destroyed with
    // the network. The repeated closing adds no entry.
    EXPECT_EQ(entendus, (std::vector<std::uint32_t>{avant + 1, avant + 2, avant + 1, avant + 2, avant + 1, avant}));

    // A service whose set-up fails never counts.
    AppareilEssai a;
    // The 16-byte key makes installer() fail, as in the test above. The count has to stay as it
    // was, since a failed set-up has no activity to end later.
    ServiceSynchroFoyer courte(*a.etat, cle_essai(9).octets().first(16), std::make_shared<std::atomic<bool>>(false),
                               std::make_shared<rs::SessionsEnCours>());
    a.numeroter(3);
    EXPECT_FALSE(courte.installer());
    EXPECT_EQ(rs::activites_en_cours(), avant);
}

TEST(SynchroFoyer, StoppingCutsASessionThatHangsAndReturnsWithinASecond) {
    if (!rs::essai::dans_espace_reseau()) return;
    // A peer that accepts and never says a word.
    rs::Socket muet(::socket(AF_INET, SOCK_STREAM, 0));
    const auto lieu = adresse("127.0.0.7:0");
    ASSERT_EQ(::bind(muet.fd(), lieu.sockaddr_(), lieu.taille()), 0);
    ASSERT_EQ(::listen(muet.fd(), 4), 0);
    const std::uint16_t port = rs::adresse_liee(muet.fd()).port();

    const Cle32 cle = cle_essai(7);
    AppareilEssai a(config("127.0.0.2", {}));
    // Real time is needed here, as the test measures how long stopping takes. It is set before the
    // launch because the service thread uses the clock as soon as it runs.
    a.etat->services.horloge = horloge_liaison_systeme();
    a.numeroter(1);
    a.rejoindre(cle);
    // Started through the state rather than through Poste, so that arreter_liaison_foyer, the call
    // under test, is what owns the stopping.
    lancer_synchro_foyer(*a.etat);
    Fantome annonceur("127.0.0.7");
    rs::Socket accepte;
    // The service starts on its own thread and may not listen yet when the first announcement
    // leaves, so it is repeated, up to 100 times with 100 ms between, until a connects.
    for (int i = 0; i < 100 && !accepte.ouvert(); ++i) {
        annonceur.annoncer(cle, {50, "Muet", 1, port}, "127.0.0.2:48871");
        pollfd p{muet.fd(), POLLIN, 0};
        // The accepted socket is kept open until the test ends: closing it would end the session
        // by itself and prove nothing about stopping.
        if (::poll(&p, 1, 100) > 0) accepte = rs::Socket(::accept(muet.fd(), nullptr, nullptr));
    }
    ASSERT_TRUE(accepte.ouvert()) << a.erreur().value_or("no session opened");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // waiting for the hello now
    const auto debut = std::chrono::steady_clock::now();
    // The destructor of the device calls this again at the end of the test, so it must bear being
    // called twice.
    arreter_liaison_foyer(*a.etat);
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(1));
}

TEST(SynchroFoyer, AReplayedAnnouncementIsNotFollowedToItsSender) {
    if (!rs::essai::dans_espace_reseau()) return;
    Reseau r;
    const Cle32 cle = cle_essai(9);
    Poste& a = r.ajouter("127.0.0.2", {"127.0.0.3"}, cle, 1000);
    Poste& b = r.ajouter("127.0.0.3", {"127.0.0.2"}, cle, 2000);
    a.appareil.sql("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte')");
    ASSERT_TRUE(r.jusqua([&] { return b.appareil.prenoms().size() == 1; })) << a.appareil.erreur().value_or("");
    ASSERT_EQ(a.connus().size(), 1u);

    // What b announced before the session, sent again by a stranger from
    // its own address, where a listener would see any connection.
    const std::uint16_t port = b.service->adresse_sessions().port();
    rs::Socket piege(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    // Same port as b's session server on another address, so following the replayed announcement
    // would lead straight to this listener.
    const auto lieu = adresse("127.0.0.7:" + std::to_string(port));
    ASSERT_EQ(::bind(piege.fd(), lieu.sockaddr_(), lieu.taille()), 0);
    ASSERT_EQ(::listen(piege.fd(), 4), 0);
    Fantome rejoueur("127.0.0.7");
    // b's number, name and port, with a fingerprint that stands for an older state. As it differs
    // from a's own, it would be a reason to open a session.
    const rs::PresenceAppareil ancienne{2000, a.connus()[0].nom, 12345, port};
    b.appareil.sql("INSERT INTO membres (prenom, categorie) VALUES ('Bo', 'enfant')");
    // The replay leaves before every turn, so it keeps competing with b's own announcements. The
    // new row must still arrive, which shows that a goes on reaching the real b.
    const bool converge = r.jusqua([&] {
        rejoueur.annoncer(cle, ancienne, "127.0.0.2:48871");
        return a.appareil.prenoms().size() == 2;
    });
    EXPECT_TRUE(converge) << a.appareil.erreur().value_or("");
    pollfd p{piege.fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 100), 0) << "a connected to the stranger";
    // Catches an attempt that failed before reaching the listener: the error would name the
    // stranger's address.
    EXPECT_EQ(a.appareil.erreur().value_or("").find("127.0.0.7"), std::string::npos) << *a.appareil.erreur();
}

TEST(SynchroFoyer, ASummaryAbove1MiBComesFromTheAddressTheDeviceIsKnownAt) {
    if (!rs::essai::dans_espace_reseau()) return;
    Reseau r;
    const Cle32 cle = cle_essai(10);
    Poste& a = r.ajouter("127.0.0.2", {"127.0.0.3"}, cle, 1000);
    Poste& b = r.ajouter("127.0.0.3", {"127.0.0.2"}, cle, 2000);
    // 30,000 deletions in the log of the side that connects: a summary of
    // some 1.4 MB, its first frame.
    a.appareil.sql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
        "INSERT INTO synchro_lignes (uid, tab, rid, lamport, appareil) "
        "SELECT printf('membres:%036d', i), 'membres', NULL, 1, 1000 FROM n");
    const auto taille = [](Poste& p) {
        const std::lock_guard v(p.appareil.foyer->verrou);
        return synchro_foyer::sommaire_synchro(p.appareil.foyer->connexion).size();
    };
    // Guards the premise: below the limit the test would pass without trying anything. Each uid
    // has 8 + 36 = 44 characters, so 30,000 of them already make 1,320,000 bytes against 1,048,576
    // for 1 MiB.
    ASSERT_GT(taille(a), std::size_t{rs::longueur_max_premiere_trame});
    a.appareil.etat->synchro_demandee = true;
    // The fingerprints cover the log and not just the members, so they agree only once b has the
    // 30,000 deletions, which no visible row would show.
    ASSERT_TRUE(r.jusqua([&] { return a.empreinte() == b.empreinte(); }, 200)) << a.appareil.erreur().value_or("");
    EXPECT_EQ(a.appareil.erreur(), std::nullopt);
}

TEST(SynchroFoyer, PythonCryptographyOpensACapturedAnnouncement) {
    if (!rs::essai::dans_espace_reseau()) return;
    tarvik::test::exiger_python_cryptography();
    // Bound before the device exists, on the address it announces to and the real port, so the
    // first announcement cannot be missed.
    rs::Socket capture = rs::ouvrir_port_udp(adresse("127.0.0.8:48871"));
    Reseau r;
    const Cle32 cle = cle_essai(8);
    Poste& a = r.ajouter("127.0.0.2", {"127.0.0.8"}, cle, 4242);
    // Set before the turn, since the name is read when the announcement is made. The accents check
    // that it crosses to Python as UTF-8.
    a.appareil.indicatif = "F4ÉTÉ";
    r.tour();
    std::vector<rs::Datagramme> recus;
    // Polls for up to half a second of real time. One turn was run, so exactly one datagram is
    // expected.
    for (int i = 0; i < 50 && recus.empty(); ++i) {
        recus = rs::recevoir_datagramme(capture.fd());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(recus.size(), 1u);
    // Announcements leave from the same fixed port they are received on, not from a port chosen by
    // the system.
    EXPECT_EQ(recus[0].source.texte(), "127.0.0.2:48871");

    tarvik::test::DossierTemporaire d;
    const auto hex = [](std::span<const std::uint8_t> o) { return chiffrement::hex_majuscules(o); };
    // The script gets the household key and the labels to derive the announcement key on its own;
    // cle_annonce is only there to be compared, which cle_identique reports.
    const std::string info_annonce = std::string(rs::libelle_foyer) + std::string(rs::mot_annonce_foyer);
    const nlohmann::json entree{{"cle_foyer", hex(cle.octets())},
                                {"libelle_foyer", hex(octets_de(rs::libelle_foyer))},
                                {"mot_groupe_foyer", hex(octets_de(rs::mot_groupe_foyer))},
                                {"info_annonce", hex(octets_de(info_annonce))},
                                {"cle_annonce", hex(rs::cle_annonce_foyer(cle).octets())},
                                {"datagramme", hex(recus[0].octets)}};
    d.ecrire("entree.json", entree.dump());
    const auto script = fs::path(tarvik::test::donnees_test()).parent_path() / "app/appareils_lies/oracle_annonce.py";
    // Both paths are quoted, as the command is a single line and a temporary folder may contain
    // spaces.
    const auto sortie = tarvik::test::lancer(tarvik::test::programme_python() + " " +
                                             tarvik::test::guillemets(script.string()) + " " +
                                             tarvik::test::guillemets((d / "entree.json").string()));
    ASSERT_EQ(sortie.code, 0) << sortie.texte;
    const auto lu = nlohmann::json::parse(sortie.texte);
    EXPECT_TRUE(lu.at("cle_identique").get<bool>());
    EXPECT_EQ(lu.at("appareil"), 4242);
    EXPECT_EQ(lu.at("nom"), "F4ÉTÉ");
    // Read as an unsigned 64-bit number, because a fingerprint may use the top bit.
    EXPECT_EQ(lu.at("empreinte").get<std::uint64_t>(), a.empreinte());
    EXPECT_EQ(lu.at("port"), a.service->adresse_sessions().port());
    EXPECT_EQ(lu.at("formes"), rs::forme_plages);
}

}  // namespace
}  // namespace tarvik::app
