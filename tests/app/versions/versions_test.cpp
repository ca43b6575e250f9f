/*
 * Takes the program's self-update through its whole path: a feed announces a signed build, which
 * is checked, downloaded in the background, verified, put in place of the program and followed by
 * a restart. The fixture serves the feed and the builds over HTTP from its own thread, and the
 * minisign command, which must be installed, makes the keys and signatures. A test usually writes
 * a build, signs it, offers it, then leads an Ordinateur through verifier, telecharger,
 * attendre_fin and installer, reading its state and the events it sent. Settings of the fixture
 * must be changed before ordinateur() is called, since it copies them. The last tests need no
 * server: they cover the schedule of checks and the parsing of sizes, signed versions, keys and
 * signatures.
 */
#include "app/versions/versions.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/versions/lecture.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// EVP_EncodeBlock writes a closing NUL after the text, hence the extra byte, which the resize then
// cuts. Five bytes reserve 4 * 2 + 1 = 9 characters and keep 8.
std::string base64(const std::string& octets) {
    std::string sortie(4 * ((octets.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(sortie.data()),
                                  reinterpret_cast<const unsigned char*>(octets.data()), static_cast<int>(octets.size()));
    sortie.resize(static_cast<std::size_t>(n));
    return sortie;
}

// EVP_DecodeBlock counts padding as zero bytes: four characters ending in one "=" give 3, of which
// 2 are real, so the number of "=" signs is taken off. The text must be valid base64.
std::string debase64(const std::string& texte) {
    std::string sortie(texte.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(sortie.data()),
                                  reinterpret_cast<const unsigned char*>(texte.data()), static_cast<int>(texte.size()));
    const auto bourrage = static_cast<std::size_t>(texte.size() - texte.find_last_not_of('=') - 1);
    sortie.resize(static_cast<std::size_t>(n) - bourrage);
    return sortie;
}

// The keys of a JSON object's text, in the order written.
std::vector<std::string> cles_json(const std::string& texte) {
    // The default json type sorts its keys, which would hide a wrong order; ordered_json keeps
    // them as written.
    const auto objet = nlohmann::ordered_json::parse(texte);
    std::vector<std::string> v;
    for (const auto& [cle, valeur] : objet.items()) v.push_back(cle);
    return v;
}

// Kept as a void function because ASSERT_EQ returns from where it stands, which a constructor or a
// function with a result does not allow. A failure marks the test as failed, but the caller goes
// on.
void executer(const std::string& commande) { ASSERT_EQ(std::system(commande.c_str()), 0) << commande; }

// Quotes a path for the shell, so that spaces do no harm. The path itself must hold no single
// quote.
std::string entre_guillemets(const fs::path& p) { return "'" + p.string() + "'"; }

// A minisign key pair made by the real tool, and signatures by it.
struct Cles {
    explicit Cles(const fs::path& dossier) : pub(dossier / "cle.pub"), sec(dossier / "cle.sec") {
        fs::create_directories(dossier);
        // -W makes a key without a password, so that neither this command nor later signing stops
        // at a prompt.
        executer("minisign -G -W -f -p " + entre_guillemets(pub) + " -s " + entre_guillemets(sec) + " >/dev/null 2>&1");
    }
    // The whole key file is encoded, its comment line included, and not only the line that holds
    // the key.
    std::string publique() const { return base64(tarvik::test::lire_texte(pub)); }
    // Signs `fichier` into <fichier>.minisig and answers that path.
    fs::path signer(const fs::path& fichier, const std::string& fiable = "version:0.2.0", bool legacy = false,
                    const std::string& non_fiable = "") const {
        const fs::path sig = fichier.string() + ".minisig";
        // The text after -t is the trusted comment, which minisign signs; the one after -c is not
        // covered by any signature. -l asks for the legacy format.
        executer("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + entre_guillemets(sec) + " -m " +
                 entre_guillemets(fichier) + " -x " + entre_guillemets(sig) + " -t '" + fiable + "'" +
                 (non_fiable.empty() ? "" : " -c '" + non_fiable + "'") + " >/dev/null 2>&1");
        return sig;
    }
    // What Debian's minisign says of the file and its signature.
    bool accepte(const fs::path& fichier, const fs::path& sig) const {
        // Only the exit status counts: 0 means that the tool accepts the file.
        return std::system(("minisign -V -q -p " + entre_guillemets(pub) + " -m " + entre_guillemets(fichier) + " -x " +
                            entre_guillemets(sig) + " >/dev/null 2>&1")
                               .c_str()) == 0;
    }
    fs::path pub, sec;
};

// The feed and the builds, on the loopback.
class Versions : public ::testing::Test {
protected:
    Versions() : cles(dossier / "cles") {
        serveur.Get("/ordinateur/version-linux-x86_64.json", [this](const httplib::Request&, httplib::Response& r) {
            // Counted on arrival, so that a test can prove that a check did or did not reach the
            // feed.
            ++demandes_flux;
            std::lock_guard v(mutex);
            // An empty document stands for "nothing newer" and is answered with 204, which a check
            // turns into the state "a-jour".
            if (document.empty()) r.status = 204;
            else r.set_content(document, "application/json");
        });
        serveur.Get("/build", [this](const httplib::Request& q, httplib::Response& r) {
            ++demandes_build;
            std::lock_guard v(mutex);
            accept = q.get_header_value("Accept");
            r.set_content(build, "application/octet-stream");
        });
        // Held until the test lets it go: a download in progress.
        serveur.Get("/retenu", [this](const httplib::Request&, httplib::Response& r) {
            // Counted before the wait, so a test can see that the request has arrived while its
            // answer is still held back.
            ++demandes_build;
            std::unique_lock v(mutex);
            // The predicate covers both spurious wake-ups and a release that came before the wait
            // began; unlike a bare wait, it cannot miss the notification.
            relache.wait(v, [this] { return relacher; });
            r.set_content(build, "application/octet-stream");
        });
        serveur.Get("/absent", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
        // The port is bound here, before the thread starts, so adresse() knows it at once and an
        // early connection has a socket to reach.
        port = serveur.bind_to_any_port("127.0.0.1");
        fil = std::thread([this] { serveur.listen_after_bind(); });
        fs::create_directories(dossier / "programme");
        ecrire_build("#!/bin/sh\necho nouvelle version\n");
        dossier.ecrire("programme/tarvik", "ancienne version");
    }
    // The order matters: a handler held in /retenu must be let go first, or the server could not
    // finish and the join would never return. The thread must be joined before its members are
    // destroyed.
    ~Versions() override {
        {
            std::lock_guard v(mutex);
            relacher = true;
        }
        relache.notify_all();
        serveur.stop();
        fil.join();
    }
    std::string adresse(const std::string& chemin) const { return "http://127.0.0.1:" + std::to_string(port) + chemin; }
    fs::path programme() const { return dossier / "programme" / "tarvik"; }
    // Keeps the bytes the server sends and the file that gets signed identical. A signature made
    // before this call no longer fits the new contents, which one row of the signature test relies
    // on.
    void ecrire_build(const std::string& contenu) {
        std::lock_guard v(mutex);
        build = contenu;
        fichier_build = dossier.ecrire("build", contenu);
    }
    // Copies `delai` and `taille_maximale` as they are now, so a test must set them beforehand.
    // The placeholders in the address must become "linux" and "x86_64" to match the one path
    // served. The callbacks only count, so no restart takes place, and as they hold `this` the
    // object must not outlive the fixture.
    std::shared_ptr<Ordinateur> ordinateur(bool automatique = true) {
        ReglagesOrdinateur r;
        r.mise_a_jour.adresse = adresse("/ordinateur/version-{{target}}-{{arch}}.json");
        r.mise_a_jour.cle_publique = cles.publique();
        r.version_courante = lire_version("0.1.63");
        r.architecture = "x86_64";
        r.delai_requete = delai;
        r.taille_maximale = taille_maximale;
        r.executable = programme();
        auto o = std::make_shared<Ordinateur>(std::move(r), automatique, pont);
        o->arreter_services = [this] { ++arrets; };
        o->redemarrer = [this] { ++redemarrages; };
        return o;
    }
    // The feed offers `version` at `chemin`, with the signature file's text.
    void offrir(const std::string& version, const fs::path& sig, const std::string& chemin = "/build") {
        // The signature travels as base64 of the complete .minisig text, comment lines included.
        offrir_document(nlohmann::json{{"version", version}, {"url", adresse(chemin)},
                                       {"signature", base64(tarvik::test::lire_texte(sig))}}
                            .dump());
    }
    void offrir_document(std::string texte) {
        std::lock_guard v(mutex);
        document = std::move(texte);
    }
    // Waits for a started download to end; answers the final state.
    nlohmann::json attendre_fin(const std::shared_ptr<Ordinateur>& o, std::chrono::seconds limite = 120s) {
        // Past the limit the state is still "telechargement", so the caller's check fails instead
        // of the test hanging. If no download is running, the current state comes back at once.
        const auto fin = std::chrono::steady_clock::now() + limite;
        while (o->etat()["etat"] == "telechargement" && std::chrono::steady_clock::now() < fin)
            std::this_thread::sleep_for(10ms);
        return o->etat();
    }
    std::size_t nombre_evenements() {
        // A background download can add events while the test reads, so the list is only touched
        // under its own lock.
        std::lock_guard v(pont->mutex_);
        return pont->evenements.size();
    }
    std::vector<nlohmann::json> evenements_depuis(std::size_t debut) {
        // `debut` is a count taken earlier with nombre_evenements(), so only the events sent since
        // then are returned.
        std::lock_guard v(pont->mutex_);
        std::vector<nlohmann::json> e;
        for (std::size_t i = debut; i < pont->evenements.size(); ++i) {
            EXPECT_EQ(pont->evenements[i].first, "tarvik-version-ordinateur");
            e.push_back(pont->evenements[i].second);
        }
        return e;
    }

    // Must stay above `cles`: members are built in the order declared, and the key pair is written
    // inside this folder.
    tarvik::test::DossierTemporaire dossier;
    Cles cles;
    std::shared_ptr<test::PontEnregistreur> pont = std::make_shared<test::PontEnregistreur>();
    std::chrono::seconds delai{30};
    // 1 GiB, or 1073741824 bytes, unless a test lowers it.
    std::uint64_t taille_maximale = 1ull << 30;
    httplib::Server serveur;
    int port = 0;
    std::thread fil;
    std::mutex mutex;
    std::condition_variable relache;
    bool relacher = false;
    std::string document, build, accept;
    fs::path fichier_build;
    // Atomic because the server's threads raise the first two while the test thread reads them.
    std::atomic<int> demandes_flux{0}, demandes_build{0}, arrets{0}, redemarrages{0};
};

TEST_F(Versions, ASignedBuildIsCheckedDownloadedInTheBackgroundInstalledAndRestarted) {
    offrir("0.2.0", cles.signer(fichier_build));
    // A build half-downloaded by an earlier run is gone once the state exists.
    dossier.ecrire("programme/tarvik.telechargement", "reste");
    auto o = ordinateur();
    EXPECT_FALSE(fs::exists(o->fichier_telechargement()));
    EXPECT_EQ(o->etat()["etat"], "inconnu");
    EXPECT_TRUE(o->verifier());
    EXPECT_EQ(o->etat()["etat"], "disponible");
    EXPECT_EQ(o->etat()["version"], "0.2.0");
    EXPECT_GT(o->etat()["verifie_le_ms"].get<std::uint64_t>(), 0u);

    // The call answers while the download is still running, so the file may only be looked at
    // after attendre_fin.
    EXPECT_EQ(o->telecharger()["etat"], "telechargement");
    const nlohmann::json pret = attendre_fin(o);
    EXPECT_EQ(pret["etat"], "prete");
    EXPECT_EQ(accept, "application/octet-stream");
    struct stat s {};
    ASSERT_EQ(::stat(o->fichier_telechargement().c_str(), &s), 0);
    // The waiting build is readable and writable by its owner alone. Installing must change the
    // mode to 0755, or the new program could not be run.
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    EXPECT_EQ(tarvik::test::lire_texte(o->fichier_telechargement()), build);

    o->installer();
    EXPECT_EQ(tarvik::test::lire_texte(programme()), build);
    ASSERT_EQ(::stat(programme().c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0755u);
    EXPECT_FALSE(fs::exists(o->fichier_telechargement()));
    // One installation stops the services once and restarts once.
    EXPECT_EQ(arrets, 1);
    EXPECT_EQ(redemarrages, 1);

    // The state answered and every event carry the record's keys in its order.
    const std::vector<std::string> ordre{"etat", "version", "fait", "total", "message", "verifie_le_ms"};
    EXPECT_EQ(cles_json(o->etat().dump()), ordre);
    std::lock_guard v(pont->mutex_);
    for (const std::string& t : pont->textes_evenements) EXPECT_EQ(cles_json(t), ordre) << t;
}

// Each row takes a fresh state to `depuis` by real steps, then does one thing.
enum class Flux { aucune, nouvelle, panne };
enum class Action { verifier, telecharger, installer };

// `flux` is what the feed offers while the action runs; reaching `depuis` may need another answer
// from it, which the test sets up by itself.
struct Transition {
    const char* depuis;
    Action action;
    Flux flux;
    const char* vers;
    bool evenement;       // the action itself sends the state
    const char* erreur;   // the command's sentence, or null
};

TEST_F(Versions, TheStateMovesAsTheTransitionTableSays) {
    // A failed check does not withdraw an offer: "disponible" stays "disponible" when the feed
    // breaks, while "a-jour" becomes "indisponible". From "telechargement", "prete" and
    // "installation", a check changes nothing and sends nothing.
    const Transition lignes[] = {
        {"manuelle", Action::verifier, Flux::nouvelle, "manuelle", false, nullptr},
        {"manuelle", Action::telecharger, Flux::nouvelle, "manuelle", false, "Aucune nouvelle version à télécharger."},
        {"inconnu", Action::verifier, Flux::aucune, "a-jour", true, nullptr},
        {"inconnu", Action::verifier, Flux::nouvelle, "disponible", true, nullptr},
        {"inconnu", Action::verifier, Flux::panne, "indisponible", true, nullptr},
        {"a-jour", Action::verifier, Flux::panne, "indisponible", true, nullptr},
        {"disponible", Action::verifier, Flux::panne, "disponible", true, nullptr},
        {"disponible", Action::verifier, Flux::aucune, "a-jour", true, nullptr},
        {"echec", Action::verifier, Flux::aucune, "a-jour", true, nullptr},
        {"echec", Action::verifier, Flux::nouvelle, "disponible", true, nullptr},
        {"telechargement", Action::verifier, Flux::aucune, "telechargement", false, nullptr},
        {"prete", Action::verifier, Flux::aucune, "prete", false, nullptr},
        {"disponible", Action::telecharger, Flux::nouvelle, "telechargement", true, nullptr},
        {"echec", Action::telecharger, Flux::nouvelle, "telechargement", true, nullptr},
        {"telechargement", Action::telecharger, Flux::nouvelle, "telechargement", false, nullptr},
        {"inconnu", Action::telecharger, Flux::nouvelle, "inconnu", false, "Aucune nouvelle version à télécharger."},
        {"a-jour", Action::telecharger, Flux::nouvelle, "a-jour", false, "Aucune nouvelle version à télécharger."},
        // A download failed, then a check: the build stays stored but is not offered.
        {"indisponible", Action::telecharger, Flux::nouvelle, "indisponible", false,
         "Aucune nouvelle version à télécharger."},
        {"prete", Action::telecharger, Flux::nouvelle, "prete", false, "Aucune nouvelle version à télécharger."},
        {"disponible", Action::installer, Flux::nouvelle, "disponible", false, "Aucune nouvelle version téléchargée."},
        {"echec", Action::installer, Flux::nouvelle, "echec", false, "Aucune nouvelle version téléchargée."},
        {"prete", Action::installer, Flux::nouvelle, "installation", true, nullptr},
        // The restart double returns: the state stays where a real restart leaves it.
        {"installation", Action::verifier, Flux::aucune, "installation", false, nullptr},
        {"installation", Action::telecharger, Flux::nouvelle, "installation", false,
         "Aucune nouvelle version à télécharger."},
        {"installation", Action::installer, Flux::nouvelle, "installation", false, "Aucune nouvelle version téléchargée."},
    };
    // One signature serves all the rows, because the build does not change in this test.
    const fs::path sig = cles.signer(fichier_build);
    // The three answers are an empty document, a signed offer of 0.2.0 whose build lies at
    // `chemin`, and text that is not valid JSON.
    const auto regler_flux = [&](Flux f, const std::string& chemin = "/build") {
        if (f == Flux::aucune) offrir_document("");
        else if (f == Flux::nouvelle) offrir("0.2.0", sig, chemin);
        else offrir_document("{pas du json");
    };
    for (const Transition& l : lignes) {
        SCOPED_TRACE(std::string(l.depuis) + " -> " + l.vers);
        {
            // The row before left this true; without the reset, /retenu would answer at once and
            // the state "telechargement" could not be held.
            std::lock_guard v(mutex);
            relacher = false;
        }
        // The state "manuelle" comes from switching automatic updates off when the object is made,
        // not from a step.
        auto o = ordinateur(std::string(l.depuis) != "manuelle");
        const std::string depuis = l.depuis;
        if (depuis == "a-jour") regler_flux(Flux::aucune), o->verifier();
        // Reached in two failures: the build's address answers 404, then the next check gets
        // broken JSON. Thus the object has already known a build when the state becomes
        // "indisponible".
        if (depuis == "indisponible") {
            regler_flux(Flux::nouvelle, "/absent");
            o->verifier();
            o->telecharger();
            attendre_fin(o);
            regler_flux(Flux::panne);
            o->verifier();
        }
        if (depuis == "disponible" || depuis == "prete" || depuis == "telechargement" || depuis == "echec" ||
            depuis == "installation") {
            // The address decides how the download will go: /absent makes it fail, /retenu keeps
            // it running and /build lets it finish.
            regler_flux(Flux::nouvelle, depuis == "echec" ? "/absent" : depuis == "telechargement" ? "/retenu" : "/build");
            o->verifier();
        }
        if (depuis == "prete" || depuis == "echec" || depuis == "installation") o->telecharger(), attendre_fin(o);
        if (depuis == "installation") o->installer();
        const int avant_build = demandes_build;
        // Waits until the server has counted the held request. Otherwise it could arrive after
        // `builds_avant` is read and pass for a second download.
        if (depuis == "telechargement") {
            o->telecharger();
            while (demandes_build == avant_build) std::this_thread::sleep_for(5ms);
        }
        // Stops here if the set-up missed its state, as the checks below would then judge another
        // row.
        ASSERT_EQ(o->etat()["etat"], depuis);

        regler_flux(l.flux);
        // The counts are taken after the set-up and just before the action, so that what the
        // set-up sent or asked for is not blamed on the action.
        const std::size_t evenements = nombre_evenements();
        const int flux_avant = demandes_flux;
        const int builds_avant = demandes_build;
        std::optional<std::string> erreur;
        std::string vers;
        try {
            // verifier() answers only whether the check succeeded, so the state is read
            // separately; the two other actions answer the state themselves.
            const nlohmann::json r = l.action == Action::verifier      ? (o->verifier(), o->etat())
                                     : l.action == Action::telecharger ? o->telecharger()
                                                                       : o->installer();
            vers = r["etat"].get<std::string>();
        } catch (const Erreur& e) {
            erreur = e.texte(Langue::francais);
            // The exception leaves no answer to read, so the state is asked for again: a refused
            // command must not have moved it.
            vers = o->etat()["etat"].get<std::string>();
        }
        EXPECT_EQ(vers, l.vers);
        // One comparison covers an error that was not expected, an expected one that did not come,
        // and a wrong sentence.
        EXPECT_EQ(erreur, l.erreur ? std::optional<std::string>(l.erreur) : std::nullopt);
        const auto e = evenements_depuis(evenements);
        if (l.evenement) {
            ASSERT_FALSE(e.empty());
            // Only the first event is compared, since a download just started may already have
            // sent its progress or its end.
            EXPECT_EQ(e.front()["etat"], l.vers);
        } else {
            EXPECT_TRUE(e.empty()) << e.front();
        }
        const nlohmann::json apres = o->etat();
        // A successful check wipes what an earlier failure left behind: coming from "echec", the
        // old message and the progress must be gone.
        if (l.action == Action::verifier && (vers == "a-jour" || vers == "disponible")) {
            EXPECT_EQ(apres["message"], nullptr);
            EXPECT_EQ(apres["fait"], 0);
            EXPECT_EQ(apres["total"], 0);
            EXPECT_EQ(apres["version"], vers == "a-jour" ? nlohmann::json(nullptr) : nlohmann::json("0.2.0"));
        }
        // From these four states no action may contact the feed, whatever the row asks for.
        if (depuis == "manuelle" || depuis == "telechargement" || depuis == "prete" || depuis == "installation") {
            EXPECT_EQ(demandes_flux, flux_avant) << "a check that must not run asked the feed";
        }
        if (depuis == "telechargement") {
            EXPECT_EQ(demandes_build, builds_avant) << "a second download started";
        }
        {
            // Lets a held download go and waits for its end, so that its events and requests do
            // not fall into the next row.
            std::lock_guard v(mutex);
            relacher = true;
        }
        relache.notify_all();
        attendre_fin(o);
    }
}

TEST_F(Versions, AFailedCheckKeepsWhatItDoesNotReplace) {
    auto o = ordinateur();
    offrir("0.2.0", cles.signer(fichier_build));
    ASSERT_TRUE(o->verifier());
    const auto verifie = o->etat()["verifie_le_ms"];
    offrir_document("{pas du json");
    // The broken feed makes the check fail, yet the version offered and the time of the last
    // successful check both stay.
    EXPECT_FALSE(o->verifier());
    EXPECT_EQ(o->etat()["version"], "0.2.0");
    EXPECT_EQ(o->etat()["verifie_le_ms"], verifie);
    // Not newer than the running version: nothing is offered.
    offrir("0.1.63", cles.signer(fichier_build, "version:0.1.63"));
    // True means that the check itself succeeded, not that there is something to install.
    EXPECT_TRUE(o->verifier());
    EXPECT_EQ(o->etat()["etat"], "a-jour");
    EXPECT_EQ(o->etat()["version"], nullptr);
}

// Each row is judged by Debian's minisign and by the whole path of ours
// (check, then download), on the same files.
TEST_F(Versions, SignaturesAreJudgedAsMinisignDoesAndMustNameTheFeedsVersion) {
    struct Ligne {
        const char* cas;
        std::function<fs::path()> signer;  // answers the signature file; may change the build after
        // The verdicts expected from the minisign command and from the updater. They differ where
        // a signature is valid but its trusted comment does not name version 0.2.0.
        bool minisign, nous;
    };
    // Rewrites one line of a signature file in place and answers the same path. Lines count from
    // 0: untrusted comment, signature, trusted comment, then the signature that covers the trusted
    // comment. A number past the end throws through at().
    const auto remplacer_ligne = [](const fs::path& sig, std::size_t numero, const std::function<std::string(std::string)>& f) {
        std::vector<std::string> lignes;
        std::ifstream e(sig);
        for (std::string l; std::getline(e, l);) lignes.push_back(l);
        lignes.at(numero) = f(lignes.at(numero));
        std::ofstream s(sig, std::ios::trunc);
        for (const auto& l : lignes) s << l << "\n";
        return sig;
    };
    const std::vector<Ligne> lignes{
        {"ED", [&] { return cles.signer(fichier_build); }, true, true},
        {"legacy Ed", [&] { return cles.signer(fichier_build, "version:0.2.0", true); }, true, true},
        {"version among other fields",
         [&] { return cles.signer(fichier_build, "timestamp:1766000000\tversion:0.2.0\tfile:tarvik"); }, true, true},
        {"wrong key id",
         [&] {
             return remplacer_ligne(cles.signer(fichier_build), 1, [](std::string l) {
                 std::string brut = debase64(l);
                 // In minisign's format two bytes for the algorithm come first and the key id
                 // follows, so changing byte 2 spoils the id and leaves the signature's own bytes
                 // intact.
                 brut[2] = static_cast<char>(brut[2] ^ 1);
                 return base64(brut);
             });
         },
         false, false},
        {"flipped byte in the build",
         [&] {
             // Signed first and changed afterwards. Byte 3, the "b" of "/bin", becomes "B" both in
             // the file and in what the server sends, so both judges see the same altered build.
             const fs::path sig = cles.signer(fichier_build);
             std::string b = build;
             b[3] = static_cast<char>(b[3] ^ 0x20);
             ecrire_build(b);
             return sig;
         },
         false, false},
        {"altered trusted comment",
         [&] {
             // The signed comment ends with a space and the replacement does not. It still names
             // the right version, so only the signature over the comment can expose the change.
             return remplacer_ligne(cles.signer(fichier_build, "version:0.2.0 "), 2,
                                    [](std::string) { return std::string("trusted comment: version:0.2.0"); });
         },
         false, false},
        {"version only in the untrusted comment",
         [&] { return cles.signer(fichier_build, "tarvik", false, "version:0.2.0"); }, true, false},
        {"another version in the trusted comment", [&] { return cles.signer(fichier_build, "version:0.2.1"); }, true,
         false},
    };
    // A row may alter the build, so the original is put back before each one.
    const std::string original = build;
    for (const Ligne& l : lignes) {
        SCOPED_TRACE(l.cas);
        ecrire_build(original);
        const fs::path sig = l.signer();
        EXPECT_EQ(cles.accepte(fichier_build, sig), l.minisign) << "minisign's verdict is not the row's";
        offrir("0.2.0", sig);
        auto o = ordinateur();
        // A row counts as accepted only if the check succeeds and the download then ends in
        // "prete"; a refusal may come at either step.
        bool accepte = o->verifier();
        if (accepte) {
            o->telecharger();
            accepte = attendre_fin(o)["etat"] == "prete";
        }
        EXPECT_EQ(accepte, l.nous) << o->etat();
        if (!accepte) {
            EXPECT_FALSE(fs::exists(o->fichier_telechargement()));
        }
    }
}

// The download's rows: the server's answer and what the state and the events show.
TEST_F(Versions, DownloadsFollowTheAnnouncedSizeAndReportEachNewPercentage) {
    // `progression` tells whether events are expected between the first and the last one. An empty
    // `message` means that the message is not compared.
    struct Ligne {
        const char* cas;
        std::function<void(httplib::Response&)> repondre;
        const char* etat;
        std::string message;
        bool progression;
    };
    const std::string corps123(123, 'x');
    const std::vector<Ligne> lignes{
        {"no Content-Length",
         [&](httplib::Response& r) {
             // A chunked answer carries no total size. Without one there is no percentage to
             // compute, so no progress is reported, though the download succeeds.
             r.set_chunked_content_provider("application/octet-stream", [&](std::size_t, httplib::DataSink& s) {
                 s.write(corps123.data(), corps123.size());
                 s.done();
                 return true;
             });
         },
         "prete", "", false},
        {"Content-Length 0", [](httplib::Response& r) { r.set_content("", "application/octet-stream"); }, "prete", "",
         false},
        {"Content-Length +123",
         [&](httplib::Response& r) {
             // The leading plus sign is accepted and the size read as 123, which is why this row
             // does expect progress.
             r.set_header("Content-Length", "+123");
             r.body = corps123;
         },
         "prete", "", true},
        {"404", [](httplib::Response& r) { r.status = 404; }, "echec",
         "Téléchargement interrompu : `Download request failed with status: 404 Not Found`", false},
        {"a body past its size",
         [&](httplib::Response& r) {
             // Announces 100 bytes and sends 123. The download must fail on the surplus instead of
             // keeping the first 100.
             r.set_header("Content-Length", "100");
             r.set_chunked_content_provider("application/octet-stream", [&](std::size_t, httplib::DataSink& s) {
                 s.write(corps123.data(), corps123.size());
                 s.done();
                 return true;
             });
         },
         "echec", "Téléchargement interrompu : le serveur envoie plus que les 100 octets annoncés", false},
    };
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const Ligne& l = lignes[i];
        SCOPED_TRACE(l.cas);
        // What is signed must equal what the row sends. An empty build can be signed too, so the
        // row of size 0 ends in "prete".
        const std::string contenu = std::string(l.cas) == "Content-Length 0" ? "" : corps123;
        ecrire_build(contenu);
        const std::string chemin = "/ligne/" + std::to_string(i);
        // The handler holds a reference to the row, so `lignes` must stay alive and unchanged
        // while requests run. Each row has its own path, as earlier handlers stay registered.
        serveur.Get(chemin, [&l](const httplib::Request&, httplib::Response& r) { l.repondre(r); });
        offrir("0.2.0", cles.signer(fichier_build), chemin);
        auto o = ordinateur();
        ASSERT_TRUE(o->verifier());
        // Taken after the check, so that its "disponible" event is not counted as part of the
        // download.
        const std::size_t debut = nombre_evenements();
        o->telecharger();
        const nlohmann::json fin = attendre_fin(o);
        EXPECT_EQ(fin["etat"], l.etat);
        if (!l.message.empty()) {
            EXPECT_EQ(fin["message"], l.message);
        }
        auto e = evenements_depuis(debut);
        // At least the start and the end are sent. Both are removed below, leaving only the
        // progress events.
        ASSERT_GE(e.size(), 2u);
        EXPECT_EQ(e.front()["etat"], "telechargement");
        EXPECT_EQ(e.back(), fin);
        e.erase(e.begin()), e.pop_back();
        EXPECT_EQ(!e.empty(), l.progression);
        // Empty until the first progress event, so that one may carry any percentage, 0 included.
        std::optional<std::uint64_t> dernier;
        for (const auto& p : e) {
            // One event per new whole percentage, rising.
            const std::uint64_t pourcent = p["fait"].get<std::uint64_t>() * 100 / p["total"].get<std::uint64_t>();
            EXPECT_TRUE(!dernier || pourcent > *dernier) << p;
            dernier = pourcent;
        }
        // The end keeps the last progress reported.
        EXPECT_EQ(fin["fait"], e.empty() ? 0 : e.back()["fait"].get<std::uint64_t>());
        EXPECT_EQ(fin["total"], e.empty() ? 0 : e.back()["total"].get<std::uint64_t>());
        if (fin["etat"] == "echec") {
            EXPECT_FALSE(fs::exists(o->fichier_telechargement()));
        }
    }
}

TEST_F(Versions, ABuildPastTheSizeCapOrSilentTooLongIsDroppedButASlowOneCompletes) {
    // Scaled down: a 100-byte cap, 2 s of silence.
    taille_maximale = 100;
    delai = 2s;
    ecrire_build(std::string(123, 'y'));
    // Sent in chunks without a size, so the cap of 100 can only be applied by counting the bytes
    // as they arrive.
    serveur.Get("/gros", [&](const httplib::Request&, httplib::Response& r) {
        r.set_chunked_content_provider("application/octet-stream", [&](std::size_t, httplib::DataSink& s) {
            s.write(build.data(), build.size());
            s.done();
            return true;
        });
    });
    // Announces the 123 bytes, then stays silent for 4 s, twice the limit. The announced size is
    // above the cap too, yet the row expects the message about silence, so the cap is judged on
    // bytes received.
    serveur.Get("/muet", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content_provider(build.size(), "application/octet-stream", [&](std::size_t, std::size_t, httplib::DataSink& s) {
            std::this_thread::sleep_for(4s);
            s.write(build.data(), build.size());
            return true;
        });
    });
    for (const auto& [chemin, message] : {std::pair<std::string, std::string>{"/gros", "la mise à jour dépasse 100 octets"},
                                          {"/muet", "aucun octet reçu depuis 2 s"}}) {
        SCOPED_TRACE(chemin);
        offrir("0.2.0", cles.signer(fichier_build), chemin);
        auto o = ordinateur();
        ASSERT_TRUE(o->verifier());
        o->telecharger();
        const nlohmann::json fin = attendre_fin(o);
        EXPECT_EQ(fin["etat"], "echec");
        EXPECT_EQ(fin["message"], "Téléchargement interrompu : " + message);
        EXPECT_FALSE(fs::exists(o->fichier_telechargement()));
    }

    // One byte every 5 s for 40 s, with the real 30 s: no deadline on the whole body.
    taille_maximale = 1ull << 30;
    delai = 30s;
    ecrire_build("12345678");
    serveur.Get("/lent", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content_provider(build.size(), "application/octet-stream",
                               [&](std::size_t debut, std::size_t, httplib::DataSink& s) {
                                   std::this_thread::sleep_for(5s);
                                   // `debut` is the number of bytes already sent, so each call
                                   // adds the next one. Eight calls take 40 s in all, more than
                                   // the 30 s limit, but no gap is longer than about 5 s.
                                   s.write(build.data() + debut, 1);
                                   return true;
                               });
    });
    offrir("0.2.0", cles.signer(fichier_build), "/lent");
    auto o = ordinateur();
    ASSERT_TRUE(o->verifier());
    o->telecharger();
    // The default limit of 120 s leaves room for this 40 s transfer.
    const nlohmann::json fin = attendre_fin(o);
    EXPECT_EQ(fin["etat"], "prete") << fin;
    EXPECT_EQ(fin["fait"], 8);
    EXPECT_EQ(fin["total"], 8);
}

// Drops write access to a folder for this process, as a user who does not own
// a system-installed program has none; as root, by taking another user's id.
class SansEcriture {
public:
    explicit SansEcriture(fs::path dossier) : dossier_(std::move(dossier)) {
        fs::permissions(dossier_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        // Root can write whatever the mode says, so the effective user id is changed as well. The
        // real id stays 0, which lets the destructor take it back.
        if (::geteuid() == 0) racine_ = ::seteuid(65534) == 0;
    }
    // The id comes back first: user 65534 does not own the folder and could not change its mode.
    // Write access must return so that the temporary folder can be emptied.
    ~SansEcriture() {
        if (racine_) (void)::seteuid(0);
        fs::permissions(dossier_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }

private:
    fs::path dossier_;
    // True only if the id was really changed, so an ordinary user's run never tries to become
    // root.
    bool racine_ = false;
};

TEST_F(Versions, AProgramInAFolderTheUserCannotWriteSaysToUseThePackageManager) {
    const std::string phrase =
        "Tarvik est installé par le système et ne peut pas se mettre à jour lui-même : mettez-le à jour avec le "
        "gestionnaire de paquets du système.";
    offrir("0.2.0", cles.signer(fichier_build));
    auto o = ordinateur();
    ASSERT_TRUE(o->verifier());
    o->telecharger();
    ASSERT_EQ(attendre_fin(o)["etat"], "prete");
    {
        // The build was downloaded while the folder could still be written, so it is the
        // installation itself that fails here. The inner block gives write access back before the
        // last checks.
        SansEcriture sans(dossier / "programme");
        try {
            o->installer();
            ADD_FAILURE() << "installed into a folder it cannot write";
        } catch (const Erreur& e) {
            EXPECT_EQ(e.texte(Langue::francais), phrase);
        }
        EXPECT_EQ(o->etat()["etat"], "echec");
        // The exception carries the bare sentence, while the state puts in front of it which step
        // failed.
        EXPECT_EQ(o->etat()["message"], "Installation impossible : " + phrase);
        // Downloading again cannot even start its file there.
        o->telecharger();
        // A download may start again from "echec". This time it is the download that fails, so the
        // same sentence follows the other prefix.
        EXPECT_EQ(attendre_fin(o)["message"], "Téléchargement interrompu : " + phrase);
    }
    EXPECT_EQ(tarvik::test::lire_texte(programme()), "ancienne version");
    // The refusal must come before the restart, with the old program still in place.
    EXPECT_EQ(redemarrages, 0);
}

TEST_F(Versions, AFailedInstallationDropsTheBuildAndAnswersItsReasonAlone) {
    offrir("0.2.0", cles.signer(fichier_build));
    auto o = ordinateur();
    ASSERT_TRUE(o->verifier());
    o->telecharger();
    ASSERT_EQ(attendre_fin(o)["etat"], "prete");
    // Changed on disk after the download: checked again before it replaces the program.
    { std::ofstream(o->fichier_telechargement(), std::ios::app) << "#"; }
    // The byte added to the file on disk breaks the signature, although the same build had passed
    // when its download ended.
    try {
        o->installer();
        ADD_FAILURE() << "installed a build that no longer verifies";
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::francais), "signature de la mise à jour invalide");
    }
    EXPECT_EQ(o->etat()["message"], "Installation impossible : signature de la mise à jour invalide");
    // The rejected build is deleted, so a second attempt finds nothing to install: the "installer"
    // command below throws.
    EXPECT_FALSE(fs::exists(o->fichier_telechargement()));
    EXPECT_EQ(tarvik::test::lire_texte(programme()), "ancienne version");
    EXPECT_THROW(aiguiller_commande_versions(*o, "installer"), Erreur);
    try {
        aiguiller_commande_versions(*o, "effacer");
        ADD_FAILURE();
    } catch (const Erreur& e) {
        // A command name that is not known is refused with an error that quotes it.
        EXPECT_EQ(e.texte(Langue::francais), "commande inconnue : effacer");
    }
}

TEST(VersionsHorloge, ChecksComeAMinuteAfterStartThenSixHoursOrTenMinutesLater) {
    using std::chrono::steady_clock;
    // Simulated time, moved only by `dormir`, so thirty hours pass without any real waiting.
    steady_clock::time_point t{};
    HorlogeVersions h;
    h.maintenant = [&] { return t; };
    // Thrown from `dormir` to leave boucle_verifications, which the test ends this way once the
    // time passes 30 hours, or 108000 s.
    struct Fin {};
    h.dormir = [&](std::chrono::seconds d) {
        t += d;
        if (t > steady_clock::time_point{} + 30h) throw Fin{};
    };
    std::vector<long> heures;  // seconds since start of each check
    // Results of the first four checks; later ones succeed. After 60 s, a success adds 21600 and
    // gives 21660. Two failures add 600 each, giving 22260 and 22860, then successes lead to
    // 44460, 66060 and 87660. The next would fall at 109260, past the end.
    const std::vector<bool> issues{true, false, false, true};
    try {
        boucle_verifications(
            [&] {
                heures.push_back(std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
                // The current check is already in `heures`, hence the index of size() - 1.
                return heures.size() <= issues.size() ? issues[heures.size() - 1] : true;
            },
            h);
    } catch (const Fin&) {
    }
    // Until the 30th hour: success, two failures, then successes.
    EXPECT_EQ(heures, (std::vector<long>{60, 21660, 22260, 22860, 44460, 66060, 87660}));
}

TEST(VersionsLecture, AnnouncedSizes) {
    // Outer white space and a single plus sign are accepted. The largest 64-bit number is still
    // read, but one more gives no value instead of wrapping round to 0. A minus sign, an inner
    // space, hexadecimal and an empty text give no value either.
    const std::pair<const char*, std::optional<std::uint64_t>> lignes[] = {
        {" 123\r\n", 123}, {"+123", 123}, {"0", 0}, {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt}, {"-1", std::nullopt}, {"++1", std::nullopt}, {"+", std::nullopt},
        {"12 3", std::nullopt}, {"1\x7f", std::nullopt}, {"\xc3\xa9", std::nullopt}, {"0x10", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [texte, attendu] : lignes) EXPECT_EQ(lire_taille_annoncee(texte), attendu) << texte;
    // A status without a known name still gets a complete sentence, with a placeholder for the
    // name.
    EXPECT_EQ(description_statut_refuse(599), "`Download request failed with status: 599 <unknown status code>`");
}

TEST(VersionsLecture, TheSignedVersionIsOneTabSeparatedField) {
    EXPECT_EQ(version_signee("version:0.1.64"), "0.1.64");
    EXPECT_EQ(version_signee("timestamp:1\tversion:0.1.64\tfile:x"), "0.1.64");
    // Only a tab separates fields, so this "version:" after a space belongs to the "file" field
    // and does not count.
    EXPECT_EQ(version_signee("timestamp:1\tfile:x version:0.1.64"), std::nullopt);
    // Two version fields would leave a choice between them, so neither is taken. An empty version
    // likewise counts as none.
    EXPECT_EQ(version_signee("version:0.1.64\tversion:0.1.65"), std::nullopt);
    EXPECT_EQ(version_signee("version:"), std::nullopt);
}

TEST(Signature, MalformedKeysAndSignaturesAreErrors) {
    EXPECT_THROW(lire_cle_publique(""), Erreur);
    // The comment line is there, but the key line is far too short to hold a key.
    EXPECT_THROW(lire_cle_publique("untrusted comment: x\nRWQ=\n"), Erreur);
    // Besides the unusable second line, the trusted comment and its signature are absent.
    EXPECT_THROW(lire_signature("untrusted comment: x\nabc\n"), Erreur);
}

}  // namespace
}  // namespace tarvik::app
