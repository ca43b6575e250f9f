// The installed archives, their listing and the full-text indexing job, on
// archives written by libzim's own writer (python3-libzim).
#include "moteur/wikipedia/index_wikipedia.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "moteur/wikipedia/livres_wikipedia.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/chemins.h"

namespace tarvik::wikipedia {
namespace {

using nlohmann::json;

// The archive writer script is located from the test data folder: its parent directory plus
// moteur/wikipedia.
const fs::path scripts = fs::path(tarvik::test::donnees_test()).parent_path() / "moteur/wikipedia";

// Turns a refusal into its French text so that a test can compare it with EXPECT_EQ. Only Erreur
// is caught: another exception type goes through and fails the test. When nothing is thrown, the
// fixed text in parentheses makes the mismatch readable.
std::string message(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.texte(Langue::francais);
    }
    return "(pas d'erreur)";
}

// Reads the index with the stock sqlite3 program, independently of the project's own connection
// class. Errors are merged into the returned text, and that text keeps its final newline, which is
// why the expected values end in "\n".
std::string sqlite3_cli(const fs::path& base, const std::string& sql) {
    const auto s = test::lancer("/usr/bin/sqlite3 " + test::guillemets(base.string()) + " " + test::guillemets(sql) +
                                " 2>&1");
    EXPECT_EQ(s.code, 0) << sql << "\n" << s.texte;
    return s.texte;
}

// Counts through the project's own read-only connection. The query must give at least one row,
// whose first column is the answer, as a count(*) does.
std::int64_t compter(const fs::path& base, const std::string& sql) {
    auto db = base::Connexion::ouvrir(base, base::Connexion::Acces::lecture_seule);
    auto r = db.preparer(sql);
    EXPECT_TRUE(r.pas());
    return r.entier(0);
}

// The archives are written once; each test copies those it needs into its
// own data folder.
class IndexWikipedia : public testing::Test {
protected:
    // The script reports one JSON object per archive: its name and the list of its front articles.
    // The size of that list is the total the tests expect from an indexing job.
    static void SetUpTestSuite() {
        sources_ = new test::DossierTemporaire;
        for (const auto& l : test::lignes_libzim(scripts / "ecrire_index_libzim.py", sources_->chemin())) {
            const auto j = json::parse(l);
            devant_[j["nom"]] = j["devant"].get<std::vector<std::string>>();
        }
    }
    static void TearDownTestSuite() {
        delete sources_;
        sources_ = nullptr;
    }

    // Copies a source archive into the wikipedia folder, under another file name when sous is
    // given. Overwriting is allowed on purpose: some tests put a different archive under a name
    // that is already installed or indexed.
    fs::path installer(const std::string& nom, const std::string& sous = "") {
        const fs::path cible = dossier_ / "wikipedia" / (sous.empty() ? nom + ".zim" : sous);
        fs::create_directories(cible.parent_path());
        fs::copy_file(*sources_ / (nom + ".zim"), cible, fs::copy_options::overwrite_existing);
        return cible;
    }
    fs::path index_de(const std::string& fichier) {
        return chemin_index_wikipedia(dossier_ / "index", dossier_ / "wikipedia" / fichier);
    }

    // Runs the job, keeping its events.
    EtatIndex indexer(const std::string& fichier, double intervalle = 2.0,
                      std::function<void(const EvenementIndexation&)> apres = nullptr) {
        // Each run gets new outputs, but evenements_ and notes_ keep growing from one run to the
        // next. A test that runs the job twice must clear them before it looks at the second run.
        SortiesIndexation sorties;
        // The event is recorded before the hook runs, so a hook that blocks the job or asks it to
        // stop still leaves its event in the list.
        sorties.signaler = [this, apres](const EvenementIndexation& e) {
            evenements_.push_back(e);
            if (apres) apres(e);
        };
        sorties.noter = [this](const std::string& l) { notes_.push_back(l); };
        // libres_ is read at the time of the call, so a test can replace it between two runs.
        sorties.octets_libres = [this](const fs::path& p) { return libres_(p); };
        // With 0.0 a checkpoint is due at each opportunity, which gives even a short job several
        // of them to observe, stop at or be killed after.
        sorties.intervalle_points = intervalle;
        return indexer_archive(etat_, sorties, fichier);
    }

    // A pointer rather than an object, so that the folder lives exactly from the suite's set-up to
    // its tear-down, across all its tests.
    static inline test::DossierTemporaire* sources_ = nullptr;
    // Keyed by the archive name without ".zim".
    static inline std::map<std::string, std::vector<std::string>> devant_;
    test::DossierTemporaire dossier_;
    // Must stay declared after dossier_: members are initialized in declaration order and this one
    // takes the folder's path. Destruction runs the other way, so the state goes before the
    // folder.
    EtatWikipedia etat_{dossier_.chemin()};
    std::vector<EvenementIndexation> evenements_;
    std::vector<std::string> notes_;
    // By default the job is told that 2^40 bytes are free, so its result does not depend on the
    // disk of the machine running the tests.
    std::function<std::optional<std::uint64_t>(const fs::path&)> libres_ = [](const fs::path&) {
        return std::optional<std::uint64_t>(std::uint64_t{1} << 40);
    };
};

// Beside three real archives, the folder receives entries the listing must leave out: a file that
// is not an archive, a pipe, a hidden file, an upper-case extension, a name without a dot and a
// directory.
TEST_F(IndexWikipedia, SeulesLesArchivesInstalleesSontListeesEtDecrites) {
    for (const char* nom : {"sans_titre", "blanc_2023-11", "images"}) installer(nom);
    dossier_.ecrire("wikipedia/casse.zim", "pas une archive");
    // Opening a pipe for reading blocks until someone writes to it, so a listing that opened each
    // entry blindly would hang here instead of failing.
    ASSERT_EQ(::mkfifo((dossier_ / "wikipedia/tube.zim").c_str(), 0600), 0);
    installer("images", ".cache.zim");
    installer("images", "x.ZIM");
    installer("images", "zim");
    fs::create_directories(dossier_ / "wikipedia/dossier");

    // ordered_json keeps the order in which keys were inserted. With plain json they would come
    // out sorted, and the check on the order of the keys below would mean nothing.
    const nlohmann::ordered_json livres = livres_wikipedia(etat_);
    std::vector<std::string> fichiers;
    for (const auto& l : livres) fichiers.push_back(l["fichier"]);
    EXPECT_EQ(fichiers, (std::vector<std::string>{"blanc_2023-11.zim", "images.zim", "sans_titre.zim"}));

    // The listing is sorted by file name, so images.zim comes second, between blanc_2023-11.zim
    // and sans_titre.zim.
    const auto& images = livres[1];
    std::vector<std::string> cles;
    for (const auto& [cle, _] : images.items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"fichier", "titre", "description", "langue", "date", "createur",
                                              "editeur", "articles", "octets", "images", "index",
                                              "plein_texte_possible", "indexation_en_cours"}));
    EXPECT_EQ(images["titre"], "Images");
    EXPECT_EQ(images["createur"], "Essai");
    EXPECT_EQ(images["editeur"], "Maison");
    EXPECT_EQ(images["date"], "2022-01-15");
    EXPECT_EQ(images["articles"], 1);
    EXPECT_EQ(images["octets"], fs::file_size(dossier_ / "wikipedia/images.zim"));
    EXPECT_EQ(images["images"], true);
    EXPECT_EQ(images["index"], nlohmann::ordered_json({{"etat", "absent"}}));
    // A Title holding only blanks is treated like a missing one: the file name takes its place.
    EXPECT_EQ(livres[0]["titre"], "blanc_2023-11.zim");  // blank Title
    EXPECT_EQ(livres[0]["images"], false);               // svg only
    EXPECT_EQ(livres[2]["titre"], "sans_titre.zim");     // no Title
    EXPECT_EQ(livres[2]["date"], "");

    // This path does lead to an installed archive, yet it is refused with the message of a missing
    // one: a name with a separator is not accepted, whatever it resolves to. The same goes for
    // x.ZIM, which exists on disk but is not listed.
    EXPECT_EQ(message([&] { ouvrir_archive_wikipedia(etat_, "../wikipedia/images.zim"); }),
              "archive Wikipédia absente : ../wikipedia/images.zim");
    EXPECT_EQ(message([&] { ouvrir_archive_wikipedia(etat_, "a\\images.zim"); }),
              "archive Wikipédia absente : a\\images.zim");
    EXPECT_EQ(message([&] { ouvrir_archive_wikipedia(etat_, "x.ZIM"); }), "archive Wikipédia absente : x.ZIM");
}

TEST_F(IndexWikipedia, LaTailleLimiteDuPleinTexte) {
    // The limit is inclusive: 3,000,000,000 bytes can still be indexed, one byte more cannot.
    for (const auto& [nom, taille, possible] : {std::tuple{"juste.zim", 3'000'000'000ULL, true},
                                                std::tuple{"trop.zim", 3'000'000'001ULL, false}}) {
        const auto chemin = installer("images", nom);
        fs::resize_file(chemin, taille);  // sparse, as truncate -s makes it
        const json livres = livres_wikipedia(etat_);
        // The init-capture gives the lambda a variable of its own, since not every compiler
        // accepts capturing a structured binding directly.
        const auto it = std::find_if(livres.begin(), livres.end(), [&, nom = nom](const json& l) { return l["fichier"] == nom; });
        ASSERT_NE(it, livres.end()) << nom;
        EXPECT_EQ((*it)["plein_texte_possible"], possible) << nom;
        EXPECT_EQ((*it)["octets"], taille);
    }
    // The refusal comes before the first event and leaves en_cours false. If the flag stayed set,
    // the job on juste.zim just below would be refused as a second one.
    EXPECT_EQ(message([&] { indexer("trop.zim"); }),
              "archive trop grande pour l'index plein texte : recherche par titre seulement");
    EXPECT_TRUE(evenements_.empty());
    EXPECT_FALSE(etat_.en_cours);
    EXPECT_TRUE(std::holds_alternative<IndexComplet>(indexer("juste.zim")));
}

TEST_F(IndexWikipedia, LeCacheSuitLeFichier) {
    const auto chemin = installer("images");
    const auto premiere = ouvrir_archive_wikipedia(etat_, "images.zim");
    // Pointers are compared, not contents: the same pointer means that the archive came from the
    // cache and was not opened again.
    EXPECT_EQ(ouvrir_archive_wikipedia(etat_, "images.zim"), premiere);

    installer("sans_titre", "images.zim");  // another size
    const auto autre = ouvrir_archive_wikipedia(etat_, "images.zim");
    EXPECT_NE(autre, premiere);
    // The first archive is still readable through its pointer after its file was replaced and its
    // cache entry renewed.
    EXPECT_NE(autre->entete().uuid, premiere->entete().uuid);

    // Same bytes, only touched.
    const auto avant = fs::last_write_time(chemin);
    // Size and content are the same here, so only the modification time can reveal the change.
    // Three seconds is more than the coarse timestamps of some file systems.
    fs::last_write_time(chemin, avant + std::chrono::seconds(3));
    EXPECT_NE(ouvrir_archive_wikipedia(etat_, "images.zim"), autre);

    fs::remove(chemin);
    // Listing also drops the cache entries of files that are gone, which the emptied cache shows
    // below.
    EXPECT_TRUE(livres_wikipedia(etat_).empty());
    // The cache is shared between threads and must be read under its lock.
    std::lock_guard verrou(etat_.verrou_cache);
    EXPECT_TRUE(etat_.cache_archives.empty());
}

TEST_F(IndexWikipedia, PourLAssistantDatesEtLangues) {
    std::vector<fs::path> chemins;
    for (const char* nom : {"blanc_2023-11", "grand", "images", "sans_titre"}) chemins.push_back(installer(nom));
    chemins.push_back(dossier_ / "wikipedia/absente.zim");
    // The path of the absent archive is skipped without an error. The result does not follow the
    // order of the input: the unknown date comes first, then the dates from newest to oldest.
    const auto dispo = wikipedias_disponibles(chemins, dossier_ / "index");
    std::vector<std::tuple<std::string, std::string, std::string>> vus;
    for (const auto& d : dispo) {
        vus.emplace_back(d.fichier, d.date, d.langue);
        // The number comes from the first two bytes of the UUID, low byte first, with the top bit
        // of the second dropped, so it stays within 0 to 32767. Bytes 0x34 and 0xF2 give 52 + 256
        // * 114 = 29236.
        EXPECT_EQ(d.numero, d.archive->entete().uuid[0] + 256 * (d.archive->entete().uuid[1] % 128));
        EXPECT_FALSE(d.index);
    }
    EXPECT_EQ(vus, (std::vector<std::tuple<std::string, std::string, std::string>>{
                       {"sans_titre.zim", "date inconnue", "fr"},
                       {"grand.zim", "2024-05", "en"},     // Date 2024-05-01, Language eng
                       {"blanc_2023-11.zim", "2023-11", "fr"},  // from the file name
                       {"images.zim", "2022-01", "en"},
                   }));
}

TEST_F(IndexWikipedia, LIndexCompletSeLitAvecSqlite3) {
    installer("grand");
    const auto fin = indexer("grand.zim", 0.0);
    const auto index = index_de("grand.zim");
    const std::uint64_t total = devant_["grand"].size();  // front HTML, param MIME included
    ASSERT_TRUE(std::holds_alternative<IndexComplet>(fin));
    EXPECT_EQ(std::get<IndexComplet>(fin).articles, total);
    // Reading the index back from disk must give the same state as the one the job returned.
    EXPECT_EQ(ouvrir_index_wikipedia(index, *ouvrir_archive_wikipedia(etat_, "grand.zim")), EtatIndex(fin));

    // Events: a start, checkpoints with growing counts, one last with termine.
    ASSERT_GE(evenements_.size(), 3u);
    EXPECT_EQ(evenements_.front().fait, 0u);
    for (std::size_t i = 0; i < evenements_.size(); ++i) {
        EXPECT_EQ(evenements_[i].fichier, "grand.zim");
        EXPECT_EQ(evenements_[i].total, total);
        // termine is set on the last event and on no other.
        EXPECT_EQ(evenements_[i].termine, i + 1 == evenements_.size());
        EXPECT_FALSE(evenements_[i].erreur);
        if (i > 0) {
            // Equality is allowed because the closing event can repeat the count of the last
            // checkpoint.
            EXPECT_GE(evenements_[i].fait, evenements_[i - 1].fait);
        }
    }
    EXPECT_EQ(evenements_.back().fait, total);

    // The list of keys is exact: adding one to the state table means changing this line too.
    EXPECT_EQ(sqlite3_cli(index, "SELECT cle FROM etat ORDER BY cle"),
              "dernier_cluster\nfait\nsecondes\ntermine\ntotal\nuuid\n");
    EXPECT_EQ(sqlite3_cli(index, "SELECT count(*) FROM articles"), std::to_string(total) + "\n");
    // Every article's text is kept for the excerpts.
    EXPECT_EQ(sqlite3_cli(index, "SELECT count(*) FROM contenus JOIN articles USING (id)"),
              std::to_string(total) + "\n");
    EXPECT_EQ(sqlite3_cli(index, "SELECT count(*) FROM articles WHERE chemin IN ('Redir','style.css','Cachee')"),
              "0\n");
    EXPECT_EQ(sqlite3_cli(index, "SELECT titre FROM articles WHERE chemin = 'Article_0007'"), "Article 0007\n");
    // The full-text table's own check makes the statement fail when its index is inconsistent, and
    // the output would then no longer be a bare "ok".
    EXPECT_EQ(sqlite3_cli(index, "INSERT INTO textes(textes) VALUES('integrity-check'); SELECT 'ok';"), "ok\n");
    EXPECT_EQ(sqlite3_cli(index, "SELECT valeur FROM etat WHERE cle = 'uuid'"),
              identite_archive(*ouvrir_archive_wikipedia(etat_, "grand.zim")) + "\n");
    for (const auto& [requete, attendu] : std::vector<std::pair<std::string, std::int64_t>>{
             {"ecologie", 3000},        // diacritics ignored
             {"sujet1234", 1},
             {"annexefantome", 0},      // cut with its end section
             {"cachemot", 0},           // text after a leading "Références"
             {"titre:seules", 1},       // ...whose title stays
             {"pagecachee", 0}}) {
        const std::string sql = "SELECT count(*) FROM textes WHERE textes MATCH '" + requete + "'";
        // Each query runs through both the command-line program and the project's connection, so
        // the index must give the same matches outside the program as inside it.
        EXPECT_EQ(sqlite3_cli(index, sql), std::to_string(attendu) + "\n") << requete;
        EXPECT_EQ(compter(index, sql), attendu) << requete;
    }

    // Started again on a complete index: one event, nothing rewritten.
    evenements_.clear();
    // The first run's events are cleared above, so the single event expected here belongs to this
    // run alone. It reports the full count at once.
    EXPECT_EQ(indexer("grand.zim"), EtatIndex(fin));
    ASSERT_EQ(evenements_.size(), 1u);
    EXPECT_TRUE(evenements_[0].termine);
    EXPECT_EQ(evenements_[0].fait, total);
    EXPECT_EQ(evenements_[0].total, total);
}

TEST_F(IndexWikipedia, ArreteApresUnPointPuisRepris) {
    installer("grand");
    const auto partiel = indexer("grand.zim", 0.0, [this](const EvenementIndexation& e) {
        // The stop is asked at the first checkpoint with some progress. The starting event, with
        // fait at 0, is left out because a stop there could leave nothing to resume.
        if (e.fait > 0 && !e.termine) etat_.arret->store(true);
    });
    ASSERT_TRUE(std::holds_alternative<IndexPartiel>(partiel));
    const auto fait = std::get<IndexPartiel>(partiel).fait;
    EXPECT_GT(fait, 0u);
    // The count must lie strictly between 0 and the total, otherwise the second run would not
    // exercise a resume.
    EXPECT_LT(fait, devant_["grand"].size());
    // termine says that the job is over, not that the index is complete: a stopped job sends it
    // too, with its partial count.
    EXPECT_TRUE(evenements_.back().termine);
    EXPECT_EQ(evenements_.back().fait, fait);
    EXPECT_FALSE(etat_.en_cours);
    const json livres = livres_wikipedia(etat_);
    EXPECT_EQ(livres[0]["index"], json({{"etat", "partiel"}, {"fait", fait}, {"total", devant_["grand"].size()}}));

    // The stop request of the last run does not carry over; done clusters
    // are not read again (a second insert would count twice below).
    evenements_.clear();
    const auto fin = indexer("grand.zim", 0.0);
    // The resumed job starts its count where the stopped one left it, not at 0.
    EXPECT_EQ(evenements_.front().fait, fait);
    ASSERT_TRUE(std::holds_alternative<IndexComplet>(fin));
    // 3000 is the count of an uninterrupted run. A lower one would mean a skipped cluster, a
    // higher one a cluster indexed twice.
    EXPECT_EQ(compter(index_de("grand.zim"), "SELECT count(*) FROM textes WHERE textes MATCH 'ecologie'"), 3000);
    EXPECT_EQ(sqlite3_cli(index_de("grand.zim"), "INSERT INTO textes(textes) VALUES('integrity-check'); SELECT 'ok';"),
              "ok\n");
}

TEST_F(IndexWikipedia, UnKillLaisseLeDernierPoint) {
    installer("grand");
    const auto index = index_de("grand.zim");
    // The job runs in a child process so that SIGKILL can end it with no destructor or final
    // commit. The child must leave through _exit: returning would let it carry on with the
    // remaining tests and remove folders the parent still uses.
    const pid_t fils = ::fork();
    ASSERT_GE(fils, 0);
    if (fils == 0) {
        // Slow enough to be killed mid-job.
        try {
            // The pause at each event leaves the parent, which looks every 10 ms, time to see a
            // checkpoint while work remains.
            indexer("grand.zim", 0.0, [](const EvenementIndexation&) { ::usleep(20'000); });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "indexing job failed: %s\n", e.what());
        } catch (...) {
        }
        ::_exit(0);
    }
    // The kill lands once a checkpoint is there, however slow the machine;
    // a child that ended on its own is a failure, not a kill.
    std::uint64_t vu = 0;
    int statut = 0;
    pid_t fini = 0;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Three things end the wait: a checkpoint has been read, the child has ended, or two minutes
    // have passed.
    while (vu == 0 && fini == 0 && std::chrono::steady_clock::now() < limite) {
        ::usleep(10'000);
        // Until the first commit the index may not exist, may have no state table or may be
        // locked. Any such failure counts as "not yet" and is tried again.
        try {
            auto db = base::Connexion::ouvrir(index, base::Connexion::Acces::lecture_seule);
            vu = lire_nombre_etat(db, "fait");
        } catch (...) {
        }
        // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended. In the
        // second case the child is already reaped, so the block below must neither signal nor wait
        // for that pid again.
        fini = ::waitpid(fils, &statut, WNOHANG);
    }
    if (fini == 0) {
        ::kill(fils, SIGKILL);
        ::waitpid(fils, &statut, 0);
    }
    ASSERT_GT(vu, 0u) << "no checkpoint before the job ended or the deadline";
    ASSERT_TRUE(WIFSIGNALED(statut)) << "the job ended before the kill";
    const auto apres = ouvrir_index_wikipedia(index, *ouvrir_archive_wikipedia(etat_, "grand.zim"));
    ASSERT_TRUE(std::holds_alternative<IndexPartiel>(apres));
    // The child may commit further checkpoints between the parent's read and the kill, so the
    // count found can exceed the one seen.
    EXPECT_GE(std::get<IndexPartiel>(apres).fait, vu);
    EXPECT_LT(std::get<IndexPartiel>(apres).fait, devant_["grand"].size());

    // The child worked on its own copy of etat_, so the parent's state knows of no running job and
    // accepts this one.
    ASSERT_TRUE(std::holds_alternative<IndexComplet>(indexer("grand.zim")));
    EXPECT_EQ(compter(index, "SELECT count(*) FROM textes WHERE textes MATCH 'ecologie'"), 3000);
}

// The listing and the search read the index while the job runs: a reader
// there at a commit delays the job, it does not fail it.
TEST_F(IndexWikipedia, UnLecteurRetardeLeTravailSansLeFaireEchouer) {
    installer("grand");
    std::optional<base::Connexion> lecteur;
    std::thread relache;
    EtatIndex fin;
    const auto erreur = message([&] {
        fin = indexer("grand.zim", 0.0, [&](const EvenementIndexation&) {
            // The hook runs at each event, but only the first one opens the reader.
            if (lecteur) return;
            // The first event comes before the first commit.
            lecteur.emplace(base::Connexion::ouvrir(index_de("grand.zim"), base::Connexion::Acces::lecture_seule));
            // BEGIN alone takes no lock in SQLite. The SELECT starts the read transaction, which
            // then stays open until the COMMIT.
            lecteur->executer("BEGIN; SELECT count(*) FROM etat;");
            // The release needs a thread of its own: the hook runs inside the job, which reaches
            // its commit only after the hook has returned.
            relache = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                lecteur->executer("COMMIT");
            });
        });
    });
    // Joined before the first ASSERT, which would leave the test early: destroying a thread that
    // is still joinable ends the whole program. The thread is not joinable if the hook never
    // started it.
    if (relache.joinable()) relache.join();
    ASSERT_EQ(erreur, "(pas d'erreur)");
    ASSERT_TRUE(std::holds_alternative<IndexComplet>(fin));
    EXPECT_FALSE(evenements_.back().erreur);
    EXPECT_EQ(compter(index_de("grand.zim"), "SELECT count(*) FROM textes WHERE textes MATCH 'ecologie'"), 3000);
}

TEST_F(IndexWikipedia, UnSeulTravailALaFoisEtUnAutreUuidReconstruit) {
    installer("grand");
    installer("images");
    std::mutex m;
    std::condition_variable cv;
    bool commence = false, relache = false;
    std::thread travail([&] {
        // The hook holds the job at its first event until relache is set, so the checks below run
        // while a job is surely in progress. Later events pass straight through because the flag
        // stays true.
        indexer("grand.zim", 2.0, [&](const EvenementIndexation& e) {
            if (e.termine) return;
            std::unique_lock v(m);
            commence = true;
            cv.notify_all();
            cv.wait(v, [&] { return relache; });
        });
    });
    {
        std::unique_lock v(m);
        // The predicate covers the case where the job signalled before this wait began.
        cv.wait(v, [&] { return commence; });
    }
    SortiesIndexation muet;
    // The second request is for another archive and is still refused: the limit of one job holds
    // for the whole state, not for each file.
    EXPECT_EQ(message([&] { indexer_archive(etat_, muet, "images.zim"); }), "une indexation est déjà en cours");
    EXPECT_EQ(livres_wikipedia(etat_)[0]["indexation_en_cours"], true);
    {
        // The flag changes under the mutex, so the hook cannot miss the wake-up between testing it
        // and going to sleep.
        std::lock_guard v(m);
        relache = true;
    }
    cv.notify_all();
    travail.join();
    EXPECT_EQ(livres_wikipedia(etat_)[0]["indexation_en_cours"], false);
    EXPECT_EQ(livres_wikipedia(etat_)[0]["index"]["etat"], "complet");

    // Another archive under the same name: the index starts afresh.
    installer("images", "grand.zim");
    const auto refait = indexer("grand.zim");
    ASSERT_TRUE(std::holds_alternative<IndexComplet>(refait));
    // The complete index of the former archive is neither kept nor extended: one article remains,
    // and no text of the old one is found below.
    EXPECT_EQ(std::get<IndexComplet>(refait).articles, 1u);
    EXPECT_EQ(compter(index_de("grand.zim"), "SELECT count(*) FROM textes WHERE textes MATCH 'ecologie'"), 0);
}

// The index is complete before it is compacted: neither a lack of room nor
// a failing VACUUM fails the job.
TEST_F(IndexWikipedia, LeCompactageNeFaitPasEchouerLIndex) {
    installer("grand");
    // Only 1000 bytes are reported free, too few for the compaction. It is skipped with a note and
    // the job still ends complete.
    libres_ = [](const fs::path&) { return std::optional<std::uint64_t>(1000); };
    ASSERT_TRUE(std::holds_alternative<IndexComplet>(indexer("grand.zim")));
    ASSERT_EQ(notes_.size(), 1u);
    EXPECT_NE(notes_[0].find("place insuffisante"), std::string::npos);

    // A reader holding the file makes VACUUM fail with SQLITE_BUSY.
    fs::remove(index_de("grand.zim"));
    notes_.clear();
    std::optional<base::Connexion> lecteur;
    // The free-space callback serves as a hook here: the job calls it before compacting, so the
    // reader opened in it holds its lock when VACUUM runs.
    libres_ = [&](const fs::path&) {
        lecteur.emplace(base::Connexion::ouvrir(index_de("grand.zim"), base::Connexion::Acces::lecture_seule));
        lecteur->executer("BEGIN; SELECT count(*) FROM etat;");
        return std::optional<std::uint64_t>(std::uint64_t{1} << 40);
    };
    const auto fin = indexer("grand.zim");
    // Closing the reader ends its transaction, so the next run is not held up.
    lecteur.reset();
    ASSERT_TRUE(std::holds_alternative<IndexComplet>(fin));
    EXPECT_FALSE(evenements_.back().erreur);
    ASSERT_EQ(notes_.size(), 1u);
    EXPECT_NE(notes_[0].find("non compacté"), std::string::npos);

    notes_.clear();
    fs::remove(index_de("grand.zim"));
    libres_ = [](const fs::path&) { return std::optional<std::uint64_t>(std::uint64_t{1} << 40); };
    indexer("grand.zim");
    // With room and no reader the job has nothing to note, which shows that the two notes above
    // came from the conditions set up there.
    EXPECT_TRUE(notes_.empty());
}

TEST(IndexWikipediaTextes, SansAnnexesEtCheminDIndex) {
    // The text is cut at the first line that is exactly one of the end-section titles, and the
    // newline before it stays. Blanks after the title are ignored, including the no-break space
    // (C2 A0). A space before it or a lower-case initial makes it ordinary text.
    for (const auto& [texte, attendu] : std::vector<std::pair<std::string, std::string>>{
             {"Corps\nVoir aussi\nLiens", "Corps\n"},
             {"Références\ncachee", ""},
             {"Corps\nRéférences \xC2\xA0\t\nx", "Corps\n"},
             {"Corps\nvoir aussi\nsuite", "Corps\nvoir aussi\nsuite"},
             {"Corps\n Voir aussi\n", "Corps\n Voir aussi\n"},
             {"A\nNotes et références", "A\n"},
         })
        EXPECT_EQ(texte_sans_annexes(texte), attendu) << texte;
    EXPECT_EQ(chemin_index_wikipedia("/d/index", "/d/wikipedia/medecine.zim"), "/d/index/wikipedia/medecine.sqlite");
    // Only the last extension is replaced, so b.c.zim gives b.c.sqlite.
    EXPECT_EQ(chemin_index_wikipedia("/i", "/a/b.c.zim"), "/i/wikipedia/b.c.sqlite");
    // A name that only starts with a dot has no extension for std::filesystem, so .zim is kept
    // whole and .sqlite is added to it.
    EXPECT_EQ(chemin_index_wikipedia("/i", "/a/.zim"), "/i/wikipedia/.zim.sqlite");
}

}  // namespace
}  // namespace tarvik::wikipedia
