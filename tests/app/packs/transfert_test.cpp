// The download workers against a scripted server on the loopback: resume,
// restarts, the faults a server or a proxy can make, compressed copies,
// the number of workers, cancellation and the retry waits (run at once on
// an injected clock).
#include <gtest/gtest.h>
#include <zstd.h>

#include <condition_variable>
#include <random>
#include <set>
#include <thread>

#include "app/packs/agent_http.h"
#include "app/packs/copie_zst.h"
#include "app/packs/transfert.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/sha256.h"
#include "tests/app/packs/serveur_scripte.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;
using tarvik::test::Comportement;
using tarvik::test::DossierTemporaire;
using tarvik::test::lire_texte;
using tarvik::test::ServeurScripte;
namespace s = tarvik::test;

// A fixed seed gives the same bytes on every run, since the standard defines the sequence of
// mt19937. Bytes this random barely compress, and a piece put at the wrong offset shows in a
// comparison.
std::string aleatoire(std::size_t n, unsigned graine) {
    std::mt19937 g(graine);
    std::string t(n, '\0');
    for (auto& c : t) c = static_cast<char>(g());
    return t;
}

std::string sha256(std::string_view t) {
    Sha256 h;
    h.ajouter(t);
    return h.hexadecimal();
}

// The buffer starts at the largest size the compression can need, then shrinks to the size
// actually written.
std::string zst(const std::string& t) {
    std::string sortie(ZSTD_compressBound(t.size()), '\0');
    sortie.resize(ZSTD_compress(sortie.data(), sortie.size(), t.data(), t.size(), 3));
    return sortie;
}

// Time stands still but for the sleeps, which pass at once and are summed.
struct HorlogeFactice {
    // Guards t and dormi, which several download workers may reach at once. It does not cover
    // en_dormant, so set that only while no download runs.
    std::mutex m;
    std::chrono::steady_clock::time_point t{};
    std::chrono::steady_clock::duration dormi{};
    // Called after each sleep has been counted; may be empty. A test uses it to act exactly during
    // a wait.
    std::function<void()> en_dormant;

    // The returned functions hold a pointer to this object, so it must outlive the download that
    // uses them.
    HorlogeTelechargement horloge() {
        HorlogeTelechargement h;
        h.maintenant = [this] {
            std::lock_guard v(m);
            return t;
        };
        h.dormir = [this](std::chrono::steady_clock::duration d) {
            {
                std::lock_guard v(m);
                t += d;
                dormi += d;
            }
            // Runs once the lock is released: the mutex is not recursive, so a hook that called
            // secondes() under it would block.
            if (en_dormant) en_dormant();
        };
        return h;
    }
    // Sum of the sleeps asked for, not the time elapsed: two workers sleeping 5 s each would give
    // 10. Whole seconds are exact in a double, so the tests compare with EXPECT_EQ.
    double secondes() {
        std::lock_guard v(m);
        return std::chrono::duration<double>(dormi).count();
    }
};

// One call of the progress callback. An empty fichier means the report is about the whole pack.
struct Rapport {
    std::string fichier;
    std::uint64_t fait, total;
};

// gtest builds a new fixture for each test, so nothing passes from one test to the next. Tests
// that loop over cases make their own folder, server and clock for each case and share only
// annuler.
class Transfert : public ::testing::Test {
protected:
    // A file of the pack: on the server (its own content, the manifest's by
    // default) and in the manifest.
    void publier(const std::string& chemin, const std::string& contenu, std::optional<std::string> sur_serveur = {}) {
        // The server is given the path in its URL form, while the manifest keeps it as written.
        // Size and digest come from contenu even when the server holds something else.
        serveur.fichier("/p/" + chemin_en_url(chemin), sur_serveur.value_or(contenu));
        manifeste.fichiers.push_back({chemin, contenu.size(), sha256(contenu)});
    }
    fs::path local(const std::string& chemin) const { return dossier / "dl" / chemin; }
    // Runs the download on the injected clock, so retries cost no real time. The lock keeps
    // rapports whole if several workers report together.
    EmpreintesConnues traiter() {
        return traiter_fichiers_pack(annuler, agent_telechargement, serveur.adresse() + "/p", dossier / "dl", manifeste,
                                     index,
                                     [this](const std::string& f, std::uint64_t fait, std::uint64_t total) {
                                         std::lock_guard v(m);
                                         rapports.push_back({f, fait, total});
                                     },
                                     horloge.horloge());
    }
    // Gives the message of the failure, or an empty string on success, so comparing with an
    // expected message also fails when nothing was thrown. Exceptions other than Erreur pass
    // through and fail the test.
    std::string erreur_de_traiter() {
        try {
            (void)traiter();
        } catch (const Erreur& e) {
            return e.what();
        }
        return {};
    }

    DossierTemporaire dossier;
    ServeurScripte serveur;
    HorlogeFactice horloge;
    std::atomic<bool> annuler{false};
    Manifeste manifeste;
    // Left empty by the tests that use it, so no compressed copy is asked for there.
    IndexZst index;
    std::mutex m;
    std::vector<Rapport> rapports;
};

// 100 000 bytes, so the cuts used below (10 000, 30 000, 40 000 and 60 000) all fall inside the
// file.
const std::string contenu = aleatoire(100'000, 7);
const std::string nom = "donnees/f.bin";
const std::string url = "/p/donnees/f.bin";

// Each row starts from a given state of the downloads folder, plays one server fault or more, and
// checks the requests sent, the time waited and the final file. Every row ends with the right
// content; only the way there differs.
TEST_F(Transfert, MatriceDesPannes) {
    struct Cas {
        std::string nom;
        // No value means no file at all, which is not the same as an empty one.
        std::optional<std::string> partiel;  // in the downloads folder before the call
        // One behaviour per request, in order. When the list is used up the server answers
        // normally, which is how a row with a single 503 succeeds at its second request.
        std::vector<Comportement> script;
        // An empty string stands for a request without Range. The length of the list also fixes
        // the number of requests.
        std::vector<std::string> plages;     // the Range header of each request
        // A failure that left new bytes costs 2 s, one that left none costs 5 s the first time. In
        // the last row 10 000 bytes arrive (2 s), then the wrong range removes them (5 s), which
        // makes 7.
        double attente;                      // seconds waited between attempts
        // True when the file arrived from byte 0 in a single answer, so its digest could be taken
        // on the way. A file continued from a partial is absent from the answer, and the caller
        // cannot count on finding each file there.
        bool hache;                          // the digest is in the answer
    };
    const std::string debut = contenu.substr(0, 40'000);
    const std::vector<Cas> cas = {
        {"206 appended", debut, {}, {"bytes=40000-"}, 0, false},
        {"200 to a Range: from 0", debut, {s::ignorer_plage}, {"bytes=40000-"}, 0, true},
        {"416: removed, then without Range", debut, {s::refuser_plage}, {"bytes=40000-", ""}, 5, true},
        {"short body: kept, resumed after 2 s", {}, {s::couper_apres(30'000)}, {"", "bytes=30000-"}, 2, false},
        {"a byte too many: removed", {}, {s::un_octet_de_trop}, {"", ""}, 5, true},
        {"wrong digest: removed", {}, {s::contenu_faux}, {"", ""}, 5, true},
        {"206 of another range: from 0", debut, {s::autre_plage}, {"bytes=40000-", ""}, 5, true},
        {"larger than listed: removed first", contenu + "de trop", {}, {""}, 0, true},
        {"503, then served", {}, {s::statut(503)}, {"", ""}, 5, true},
        {"short body then 206 of another range", {}, {s::couper_apres(10'000), s::autre_plage},
         {"", "bytes=10000-", ""}, 2 + 5, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        ServeurScripte srv;
        HorlogeFactice h;
        srv.fichier(url, contenu);
        srv.scripter(url, c.script);
        // The partial lies under the file's final name, so the name alone does not tell a complete
        // file from a started one.
        if (c.partiel) d.ecrire("dl/" + nom, *c.partiel);
        Manifeste m{1, "essai", "1", {}, {}, {{nom, contenu.size(), sha256(contenu)}}};
        const auto empreintes = traiter_fichiers_pack(annuler, agent_telechargement, srv.adresse() + "/p", d / "dl", m, {},
                                                      {}, h.horloge());
        EXPECT_EQ(srv.plages(url), c.plages);
        EXPECT_EQ(h.secondes(), c.attente);
        EXPECT_EQ(empreintes.contains(nom), c.hache);
        if (c.hache) {
            EXPECT_EQ(empreintes.at(nom), sha256(contenu));
        }
        // EXPECT_TRUE on the comparison keeps a failure short; EXPECT_EQ would print both
        // contents, 100 000 random bytes each.
        EXPECT_TRUE(lire_texte(d / ("dl/" + nom)) == contenu);
    }
}

// Eight attempts in a row without progress end the download. Between them are seven waits that
// grow by 5 s up to 30, or 135 s in all. In the second case the first body is progress: its 2 s
// wait and one more request come on top, giving 137 s and 9 requests.
TEST_F(Transfert, HuitTentativesSansProgresPuisLEchec) {
    struct Cas {
        std::string nom;
        std::string sur_serveur;
        std::vector<Comportement> script;
        std::string erreur;
        std::size_t requetes;
        double attente;
    };
    const std::vector<Cas> cas = {
        // The household reads the core's sentence, not the client's words and the address.
        {"always 503", contenu, std::vector<Comportement>(20, s::statut(503)),
         "Le serveur de packs répond par une erreur (statut HTTP 503) : le téléchargement s'est arrêté après 8 "
         "essais. Il reprendra là où il s'est arrêté.",
         8, 5 + 10 + 15 + 20 + 25 + 30 + 30},
        // Short, then 416 on its end, then short again: only the first
        // short body was progress, so this ends too.
        {"server file shorter than listed", contenu.substr(0, 60'000), {},
         "{adresse} : fichier incomplet (60000 octets sur 100000).", 9, 2 + 5 + 10 + 15 + 20 + 25 + 30 + 30},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        ServeurScripte srv;
        HorlogeFactice h;
        srv.fichier(url, c.sur_serveur);
        srv.scripter(url, c.script);
        Manifeste m{1, "essai", "1", {}, {}, {{nom, contenu.size(), sha256(contenu)}}};
        try {
            (void)traiter_fichiers_pack(annuler, agent_telechargement, srv.adresse() + "/p", d / "dl", m, {}, {},
                                        h.horloge());
            ADD_FAILURE() << "no failure";
        } catch (const Erreur& e) {
            std::string attendu = c.erreur;
            // The port is known only once the server runs, so the row holds a marker, replaced
            // here by the file's full address. The 9 is the length of "{adresse}".
            if (attendu.starts_with("{adresse}")) attendu = srv.adresse() + url + attendu.substr(9);
            EXPECT_EQ(e.what(), attendu);
        }
        EXPECT_EQ(srv.journal().size(), c.requetes);
        EXPECT_EQ(h.secondes(), c.attente);
    }
}

// A server gone mid-way: every wait is told before it starts (the next
// attempt's number, of eight, and the wait), and the end is the core's
// sentence in both languages, without the address or the client's English.
TEST_F(Transfert, UnServeurPerduAnnonceChaqueNouvelEssaiPuisFinitParSaPhrase) {
    std::string adresse;
    {
        // Destroyed at the end of this block, which leaves an address where nobody answers.
        ServeurScripte parti;
        adresse = parti.adresse();
    }
    HorlogeFactice h;
    struct Reprise {
        std::string fichier;
        unsigned essai, sur;
        std::int64_t secondes;
        // Seconds already slept on the injected clock when the notice came, which shows whether it
        // was given before or after its wait.
        double deja_attendu;
    };
    std::vector<Reprise> reprises;
    Manifeste m{1, "essai", "1", {}, {}, {{nom, contenu.size(), sha256(contenu)}}};
    try {
        (void)traiter_fichiers_pack(annuler, agent_telechargement, adresse + "/p", dossier / "dl", m, {}, {},
                                    h.horloge(), [&](const std::string& f, unsigned essai, unsigned sur, std::chrono::seconds s) {
                                        // Inside this callback s is the wait and hides the
                                        // namespace alias s. No lock is needed, as the manifest
                                        // has one file and so one worker.
                                        reprises.push_back({f, essai, sur, s.count(), h.secondes()});
                                    });
        ADD_FAILURE() << "no failure";
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::francais),
                  "Le serveur de packs ne répond plus : le téléchargement s'est arrêté après 8 essais. Il reprendra là "
                  "où il s'est arrêté.");
        EXPECT_EQ(e.texte(Langue::anglais),
                  "The pack server no longer answers: the download stopped after 8 attempts. It will resume where it "
                  "stopped.");
    }
    // Eight attempts give seven notices: the first attempt is not announced, and the last failure
    // has no wait after it. ASSERT stops here on another count, before the loop indexes the
    // vector.
    ASSERT_EQ(reprises.size(), 7u);
    const std::int64_t attentes[] = {5, 10, 15, 20, 25, 30, 30};
    double attendu = 0;
    for (unsigned i = 0; i < 7; ++i) {
        EXPECT_EQ(reprises[i].fichier, nom);
        // The notice carries the number of the attempt to come: 2 for the first notice, 8 for the
        // seventh.
        EXPECT_EQ(reprises[i].essai, i + 2);
        EXPECT_EQ(reprises[i].sur, 8u);
        EXPECT_EQ(reprises[i].secondes, attentes[i]);
        EXPECT_EQ(reprises[i].deja_attendu, attendu) << "told before the wait";
        // Added after the check, so the total expected at each notice leaves out its own wait: 0,
        // then 5, then 15 and so on.
        attendu += static_cast<double>(attentes[i]);
    }
}

// A server that stops sending mid-file and keeps the connection open: the
// retry is told within ten seconds of the last byte (on the real clock,
// the waits between attempts on the injected one), and the next attempt
// continues the file.
TEST_F(Transfert, UnServeurMuetEnCoursDeFichierEstAnnonceEnMoinsDeDixSecondes) {
    publier(nom, contenu);
    serveur.scripter(url, {s::se_taire_apres(30'000)});
    std::mutex vu;
    std::condition_variable fin;
    // Read and written under vu.
    bool termine = false;
    // Given up after 15 s rather than curl's minute, so that a fault fails quickly.
    std::thread garde([&] {
        std::unique_lock v(vu);
        // wait_for returns the predicate's value, so false means 15 s went by without the end. The
        // predicate is also tested before waiting, so an end signalled before this thread gets
        // here is not lost.
        if (!fin.wait_for(v, 15s, [&] { return termine; })) annuler = true;
    });
    std::vector<std::pair<unsigned, std::chrono::steady_clock::duration>> reprises;
    const auto depart = std::chrono::steady_clock::now();
    std::string echec;
    try {
        (void)traiter_fichiers_pack(annuler, agent_telechargement, serveur.adresse() + "/p", dossier / "dl", manifeste,
                                    {}, {}, horloge.horloge(),
                                    [&](const std::string&, unsigned essai, unsigned, std::chrono::seconds) {
                                        reprises.emplace_back(essai, std::chrono::steady_clock::now() - depart);
                                    });
    } catch (const Erreur& e) {
        // Kept rather than left to escape: the guard thread must be joined below, since destroying
        // a joinable std::thread ends the whole program.
        echec = e.what();
    }
    {
        std::lock_guard v(vu);
        termine = true;
    }
    fin.notify_all();
    garde.join();
    EXPECT_EQ(echec, "");
    ASSERT_EQ(reprises.size(), 1u);
    // The 30 000 bytes received put the count back to zero, so the attempt announced is 1. With a
    // server that never answers, the first notice says 2.
    EXPECT_EQ(reprises[0].first, 1u) << "bytes came: the count starts again";
    // The silence is noticed by the client's read timeout, so the notice cannot come sooner than
    // that. Raising the timeout to ten seconds or more would break the next check.
    EXPECT_GE(reprises[0].second, agent_telechargement.lecture);
    EXPECT_LT(reprises[0].second, 10s);
    EXPECT_EQ(serveur.plages(url), (std::vector<std::string>{"", "bytes=30000-"}));
    EXPECT_TRUE(lire_texte(local(nom)) == contenu);
}

TEST_F(Transfert, UneAnnulationPendantLAttenteGardeLePartielQuiReprendEnsuite) {
    publier(nom, contenu);
    serveur.scripter(url, {s::couper_apres(30'000)});
    // Sets the flag inside the first wait, after the cut at 30 000 bytes and before any second
    // request.
    horloge.en_dormant = [this] { annuler = true; };
    EXPECT_EQ(erreur_de_traiter(), message_annulation);
    EXPECT_EQ(fs::file_size(local(nom)), 30'000u);

    // The flag belongs to the fixture and stays set after a cancelled run; the second run would
    // stop at once without this. The hook must go too, or a wait would cancel again.
    annuler = false;
    horloge.en_dormant = nullptr;
    const auto empreintes = traiter();
    // The journal covers both runs: one request before the cancellation, and one after it that
    // asks only for the rest.
    EXPECT_EQ(serveur.plages(url), (std::vector<std::string>{"", "bytes=30000-"}));
    EXPECT_FALSE(empreintes.contains(nom)) << "continued, not hashed";
    EXPECT_TRUE(lire_texte(local(nom)) == contenu);
}

TEST_F(Transfert, LAnnulationSeVoitEnMoinsDe200ms) {
    // During a wait of the real clock.
    std::atomic<bool> annule{false}, arret{false};
    std::thread annuleur([&] {
        std::this_thread::sleep_for(100ms);
        annule = true;
    });
    const auto debut = std::chrono::steady_clock::now();
    // False means the wait was cut short. Only annule can do that here, as arret stays false, and
    // without it the call would last 30 s.
    EXPECT_FALSE(attendre_sauf_annulation(30s, annule, arret, {}));
    annuleur.join();
    // The 100 ms before the flag is set, then 200 ms to notice it and 50 ms of margin for a loaded
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, 100ms + 250ms);

    // During a transfer that trickles.
    const std::string gros = aleatoire(2 << 20, 8);
    publier(nom, gros);
    serveur.scripter(url, {s::lentement(50ms)});
    std::thread arreteur([&] {
        std::this_thread::sleep_for(400ms);
        annuler = true;
    });
    const auto depart = std::chrono::steady_clock::now();
    EXPECT_EQ(erreur_de_traiter(), message_annulation);
    const auto duree = std::chrono::steady_clock::now() - depart;
    arreteur.join();
    EXPECT_LT(duree, 400ms + 250ms);
    const auto garde = fs::file_size(local(nom));
    EXPECT_GT(garde, 0u);
    // How much came before the stop varies from run to run, so the file is compared with the start
    // of the content, cut at the same length.
    EXPECT_TRUE(lire_texte(local(nom)) == gros.substr(0, garde)) << "what came stays, for the next run";
}

// The copy is asked for first. If it does not expand to the listed file, the plain file is fetched
// instead, with no error for the caller. Either way the copy and the half-expanded file are gone
// at the end.
TEST_F(Transfert, CopiesCompressees) {
    std::string texte;
    while (texte.size() < 300'000) texte += "Une ligne qui se répète, bien compressible. ";
    std::string autre = texte;
    // One flipped bit leaves the size unchanged, so only the digest of the expanded text can
    // reveal the difference.
    autre[5] = static_cast<char>(autre[5] ^ 1);
    struct Cas {
        std::string nom;
        std::string copie;         // served at the file's address + ".zst"
        bool empreinte_de_copie;   // the index gives the copy's digest
        std::vector<std::string> demandes;
        bool hache;
    };
    const std::vector<Cas> cas = {
        {"expanded", zst(texte), true, {"/p/donnees/t.txt.zst"}, true},
        {"empty digest in the index: copy not compared", zst(texte), false, {"/p/donnees/t.txt.zst"}, true},
        {"expands to other bytes: fetched whole", zst(autre), true,
         {"/p/donnees/t.txt.zst", "/p/donnees/t.txt"}, true},
        {"not zstd: fetched whole", std::string(1000, 'z'), true, {"/p/donnees/t.txt.zst", "/p/donnees/t.txt"}, true},
        {"expands past the listed size: fetched whole", zst(texte + texte), true,
         {"/p/donnees/t.txt.zst", "/p/donnees/t.txt"}, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        ServeurScripte srv;
        HorlogeFactice h;
        srv.fichier("/p/donnees/t.txt", texte);
        srv.fichier("/p/donnees/t.txt.zst", c.copie);
        Manifeste m{1, "essai", "1", {}, {}, {{"donnees/t.txt", texte.size(), sha256(texte)}}};
        // The index gives the true size of the copy served, and its true digest when there is one.
        // A bad row therefore fails while expanding or on the expanded result, not on the
        // comparison of the copy itself.
        const IndexZst ix = {{"donnees/t.txt", {c.copie.size(), c.empreinte_de_copie ? sha256(c.copie) : ""}}};
        std::vector<Rapport> vus;
        const auto empreintes = traiter_fichiers_pack(annuler, agent_telechargement, srv.adresse() + "/p", d / "dl", m, ix,
                                                      [&](const std::string& f, std::uint64_t fait, std::uint64_t total) {
                                                          vus.push_back({f, fait, total});
                                                      },
                                                      h.horloge());
        std::vector<std::string> demandes;
        for (const auto& r : srv.journal()) demandes.push_back(r.chemin);
        EXPECT_EQ(demandes, c.demandes);
        EXPECT_TRUE(lire_texte(d / "dl/donnees/t.txt") == texte);
        EXPECT_FALSE(fs::exists(d / "dl/donnees/t.txt.zst"));
        EXPECT_FALSE(fs::exists(d / "dl/donnees/t.txt.decomp"));
        // The digest is that of the expanded text, not of the copy, and it is in the answer
        // whichever way the file came.
        EXPECT_EQ(empreintes.at("donnees/t.txt"), sha256(texte));
        // First and last about the whole pack; the total follows what is fetched.
        ASSERT_GE(vus.size(), 3u);
        EXPECT_EQ(vus.front().fichier, "");
        // The pack's total starts at the number of bytes to fetch, here the copy's size and not
        // the listed one.
        EXPECT_EQ(vus.front().total, c.copie.size());
        EXPECT_EQ(vus.back().fichier, "");
        EXPECT_EQ(vus.back().fait, vus.back().total);
        // One request means the copy was enough and the total stays at its size. Two mean the
        // plain file was fetched, and the total becomes that file's size.
        EXPECT_EQ(vus.back().total, c.demandes.size() == 1 ? c.copie.size() : texte.size());
    }
}

TEST_F(Transfert, UnEtTroisEtDixFichiersPrennentUnTroisEtQuatreOuvriers) {
    for (const auto& [n, ouvriers] : std::vector<std::pair<int, int>>{{1, 1}, {3, 3}, {10, 4}}) {
        SCOPED_TRACE(n);
        DossierTemporaire d;
        ServeurScripte srv;
        // Holding the answers back makes the requests overlap. Files of about 1000 bytes could
        // otherwise be finished before the next worker connects, and the count of simultaneous
        // requests would come out too low.
        srv.retenue_ms = 150;
        Manifeste m{1, "essai", "1", {}, {}, {}};
        for (int i = 0; i < n; ++i) {
            // Each file is one byte larger than the one before, so the order by size has no ties
            // and the last file is the largest.
            const std::string t = aleatoire(1000 + static_cast<std::size_t>(i), static_cast<unsigned>(i));
            srv.fichier("/p/donnees/" + std::to_string(i), t);
            m.fichiers.push_back({"donnees/" + std::to_string(i), t.size(), sha256(t)});
        }
        const auto empreintes = traiter_fichiers_pack(annuler, agent_telechargement, srv.adresse() + "/p", d / "dl", m, {}, {});
        EXPECT_EQ(empreintes.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(srv.simultanees_max(), ouvriers);
        // Largest remaining first: the first requests are the largest files.
        std::set<std::string> premiers, plus_grands;
        for (int i = 0; i < ouvriers; ++i) {
            premiers.insert(srv.journal().at(static_cast<std::size_t>(i)).chemin);
            // With 10 files and 4 workers these are files 9, 8, 7 and 6. Sets are compared because
            // parallel requests may arrive in any order among themselves.
            plus_grands.insert("/p/donnees/" + std::to_string(n - 1 - i));
        }
        EXPECT_EQ(premiers, plus_grands);
    }
}

TEST_F(Transfert, LesRapportsEnCoursAuPlusUnToutesLes400ms) {
    const std::string lent = aleatoire(512 << 10, 10);
    publier(nom, lent);
    serveur.scripter(url, {s::lentement(50ms)});  // 32 pieces over 1.6 s
    // Filled along with vus, so the same index gives a report and its moment.
    std::vector<std::chrono::steady_clock::time_point> quand;
    std::vector<Rapport> vus;
    (void)traiter_fichiers_pack(annuler, agent_telechargement, serveur.adresse() + "/p", dossier / "dl", manifeste, {},
                                [&](const std::string& f, std::uint64_t fait, std::uint64_t total) {
                                    vus.push_back({f, fait, total});
                                    quand.push_back(std::chrono::steady_clock::now());
                                });
    ASSERT_GE(vus.size(), 4u);
    EXPECT_EQ(vus.front().fichier, "");
    EXPECT_EQ(vus.back().fichier, "");
    EXPECT_EQ(vus[vus.size() - 2].fait, lent.size()) << "the file's end is always reported";
    // Between the first report and the file's last, reports keep 400 ms apart. The
    // throttle reads its clock before the callback runs, so a loaded machine can
    // delay one callback and shorten the next gap seen here by a few ms.
    constexpr auto marge = 30ms;
    // The last two reports are left out, since the file's end and the pack's end come when they
    // happen, without regard to the interval. With six reports, the gaps before reports 1, 2 and 3
    // are checked.
    for (std::size_t i = 1; i + 2 < vus.size(); ++i) EXPECT_GE(quand[i] - quand[i - 1], 400ms - marge) << i;
    // Two reports for the pack, one for the file's end, four intervals of 400 ms in 1.6 s, and one
    // to spare: 8 at most.
    EXPECT_LE(vus.size(), 2u + 1 + 1600 / 400 + 1);
}

TEST_F(Transfert, ToutEstDejaLaRienNePartUnSeulRapport) {
    publier(nom, contenu);
    dossier.ecrire("dl/" + nom, contenu);
    // A copy left in the folder is removed even though nothing is fetched and the index does not
    // list it.
    dossier.ecrire("dl/" + nom + ".zst", "vieux");
    // The answer is empty because no file was received in this call, though the pack is complete.
    EXPECT_TRUE(traiter().empty());
    EXPECT_TRUE(serveur.journal().empty());
    ASSERT_EQ(rapports.size(), 1u);
    EXPECT_EQ(rapports[0].fichier, "");
    // Bytes already in the folder count as done.
    EXPECT_EQ(rapports[0].fait, contenu.size());
    EXPECT_FALSE(fs::exists(local(nom + ".zst")));
}

TEST_F(Transfert, EmpreinteEnMajusculesAccepteeEmpreinteFausseRefusee) {
    // The upper-case digest of the other file matches all the same.
    const std::string autre = aleatoire(50'000, 9);
    publier("donnees/autre.bin", autre);
    // back() is the file just published, so this line must stay before the next publier. The cast
    // to unsigned char is needed because std::toupper is undefined for negative values.
    for (auto& c : manifeste.fichiers.back().sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    publier(nom, contenu);
    // Of the usual length, but not the digest of this content, so each download of the file ends
    // in a mismatch.
    manifeste.fichiers.back().sha256 = std::string(64, '0');
    const std::string erreur = erreur_de_traiter();
    EXPECT_EQ(erreur, serveur.adresse() + url + " : empreinte SHA-256 incorrecte, fichier supprimé pour nouvel essai.");
    EXPECT_FALSE(fs::exists(local(nom)));
    // All 100 000 bytes arrive each time, yet none of that counts as progress: a wrong digest
    // removes the file, so the eight attempts run out.
    EXPECT_EQ(serveur.plages(url).size(), 8u);
}

TEST(PlageContenu, PremierOctet) {
    // No value means the header is refused. Accepted are a unit in any case, blanks around the
    // text and an unknown total written as *. Refused are an end before the start, an end not
    // below the total (100 of 100, where the last byte is 99), text after the total, and a start
    // of 2 to the power 64, one more than 64 bits can hold.
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cas = {
        {"bytes 10-99/100", 10},  {" Bytes 0-0/1\r\n", 0},  {"bytes 5-9/*", 5},
        {"bytes */100", {}},      {"bytes 10-9/100", {}},   {"bytes 10-100/100", {}},
        {"bytes=10-99/100", {}},  {"items 1-2/3", {}},      {"bytes 18446744073709551616-1/2", {}},
        {"bytes 1-2/3 x", {}},    {"bytes -2/3", {}},       {"", {}}};
    for (const auto& [texte, attendu] : cas) EXPECT_EQ(debut_plage_contenu(texte), attendu) << texte;
}

}  // namespace
}  // namespace tarvik::app
