/*
 * Launches llama-server children through lancer_llama_server and checks what the parent sees and
 * leaves: arguments, pid file, log, key, port and process. FauxLlama stands for the program and
 * records its launches, so a test can read what the child received even when the launch failed. A
 * scenario is set before the launch that has to meet it. The returned server owns its child:
 * arreter_serveur_llama stops it, and so does the end of the object, which is why a test that goes
 * on after the stop keeps the pid first. The last test works on pid files alone, without a
 * process.
 */
#include "moteur/assistant/serveurs_llama.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "moteur/commun/erreur.h"
#include "moteur/commun/pid.h"
#include "tests/moteur/assistant/faux_llama.h"
#include "tests/kit/chemins.h"

namespace tarvik::assistant {
namespace {

using test::FauxLlama;
using test::message_erreur;
using test::port_libre;

// A killed child keeps its /proc entry until its parent has waited for it, so false here means
// reaped as well as dead.
bool processus_existe(pid_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }


// Reads the last recorded launch, so it has to be called before the next one starts. With no
// record it fails the test and returns an empty list, since back() on an empty list would be
// undefined.
std::vector<std::string> argv_enregistre(const FauxLlama& faux) {
    auto lignes = faux.enregistrements();
    EXPECT_FALSE(lignes.empty());
    auto argv = lignes.empty() ? std::vector<std::string>{} : lignes.back()["argv"].get<std::vector<std::string>>();
    if (!argv.empty()) argv.erase(argv.begin());  // the program's own name
    return argv;
}

TEST(ServeursLlama, ArgumentsDesTroisModesTelsQueLeProgrammeLesRecoit) {
    FauxLlama faux;
    const auto p = faux.modele.string();
    OptionsServeur leger;
    leger.contexte_vecteurs = 2048;
    leger.sans_lm = true;
    OptionsServeur fils;
    fils.fils_calcul = 3;
    fils.contexte_discussion = 4096;
    struct Cas {
        ModeServeur mode;
        OptionsServeur options;
        std::vector<std::string> attendu;
    };
    // The comparison is on the whole list, order included. The context size also sets -b and -ub
    // for vectors and reranking (2048 gives "-c 2048 -b 2048 -ub 2048"), while the discussion mode
    // gets -c alone. fils_calcul = 3 fills both -t and -tb; left unset, neither flag appears.
    const Cas cas[] = {
        {ModeServeur::Vecteurs, leger,
         {"-m", p, "--host", "127.0.0.1", "--port", "@", "-ngl", "999", "-lm", "none", "--embedding", "-c", "2048",
          "-b", "2048", "-ub", "2048"}},
        {ModeServeur::Reclassement, {},
         {"-m", p, "--host", "127.0.0.1", "--port", "@", "-ngl", "999", "--reranking", "-c", "8192", "-b", "8192",
          "-ub", "8192"}},
        {ModeServeur::Discussion, fils,
         {"-m", p, "--host", "127.0.0.1", "--port", "@", "-ngl", "999", "-t", "3", "-tb", "3", "-c", "4096",
          "--jinja"}},
    };
    for (const auto& c : cas) {
        const auto port = port_libre();
        auto attendu = c.attendu;
        // Takes the place of "@", counting from "-m" at 0 now that argv_enregistre has dropped the
        // program's name. The port is drawn in the loop, so the table cannot hold it.
        attendu[5] = std::to_string(port);
        auto serveur = lancer_llama_server(faux.modele, port, c.mode, c.options, faux.journal());
        EXPECT_EQ(argv_enregistre(faux), attendu);
        EXPECT_EQ(serveur.url(), "http://127.0.0.1:" + std::to_string(port));
    }
}

TEST(ServeursLlama, FichierPidPendantLaMarcheEtPlusRienApresLArret) {
    FauxLlama faux;
    const auto journal = faux.journal("app-discussion.log");
    auto serveur = lancer_llama_server(faux.modele, port_libre(), ModeServeur::Discussion, {}, journal);
    const pid_t pid = serveur.pid();
    ASSERT_TRUE(serveur_en_vie(serveur));
    // The pid file sits beside the log under the same stem, and holds the child's pid, a space,
    // then the pid of the program that started it: "4242 4100" for child 4242 of parent 4100.
    EXPECT_EQ(test::lire_texte(journal.parent_path() / "app-discussion.pid"),
              std::to_string(pid) + " " + std::to_string(::getpid()));
    arreter_serveur_llama(serveur);
    EXPECT_FALSE(fs::exists(journal.parent_path() / "app-discussion.pid"));
    EXPECT_FALSE(processus_existe(pid)) << "killed and reaped: no zombie left";
    EXPECT_FALSE(serveur_en_vie(serveur));
    EXPECT_TRUE(fs::exists(journal)) << "the log stays";
}

TEST(ServeursLlama, LAbandonDuServeurArreteLEnfant) {
    FauxLlama faux;
    pid_t pid = 0;
    {
        auto serveur = lancer_llama_server(faux.modele, port_libre(), ModeServeur::Vecteurs, {}, faux.journal());
        pid = serveur.pid();
        // Both objects end with this block, deplace first. The moved-from one must then do
        // nothing, or the same pid would be signalled and waited for twice.
        auto deplace = std::move(serveur);  // one owner, who stops it once
        EXPECT_EQ(deplace.pid(), pid);
    }
    EXPECT_FALSE(processus_existe(pid));
    EXPECT_FALSE(fs::exists(chemin_fichier_pid(faux.journal())));
}

TEST(ServeursLlama, SanteEn503PuisPret) {
    FauxLlama faux;
    faux.scenario({{"sante_503_ms", 1200}});
    const auto debut = std::chrono::steady_clock::now();
    auto serveur = lancer_llama_server(faux.modele, port_libre(), ModeServeur::Vecteurs, {}, faux.journal());
    // The clock started before the launch, so the 1200 ms of 503 are inside the measure. A
    // launcher that took any HTTP answer for readiness would return early and fail here.
    EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(1200));
    EXPECT_TRUE(serveur_en_vie(serveur));
}

TEST(ServeursLlama, UnEnfantQuiSortAussitotDonneSonStatutEtNeLaisseRien) {
    FauxLlama faux;
    faux.scenario({{"sortie", 3}});
    const auto journal = faux.journal();
    // The child's exit code 3 comes back in the sentence as "exit status: 3", with the path of the
    // log to read.
    EXPECT_EQ(message_erreur([&] { lancer_llama_server(faux.modele, port_libre(), ModeServeur::Vecteurs, {}, journal); }),
              "llama-server s'est arrêté (exit status: 3), voir " + journal.string());
    // The launch threw, so there is no server object to ask: the pid comes from the child's own
    // record.
    const pid_t pid = faux.enregistrements().at(0)["pid"].get<pid_t>();
    EXPECT_FALSE(processus_existe(pid));
    EXPECT_FALSE(fs::exists(chemin_fichier_pid(journal)));
    EXPECT_NE(test::lire_texte(journal).find("faux llama-server"), std::string::npos) << "stderr goes to the log";
}

TEST(ServeursLlama, ModeleOuProgrammeManquants) {
    FauxLlama faux;
    const auto absent = faux.dossier / "modeles/absent.gguf";
    EXPECT_EQ(message_erreur([&] { lancer_llama_server(absent, port_libre(), ModeServeur::Discussion, {}, faux.journal()); }),
              "modèle introuvable : " + absent.string());
    // The model is checked before the program is started, so the refusal leaves no record.
    EXPECT_TRUE(faux.enregistrements().empty()) << "nothing started";

    {
        test::VariableTemporaire programme("PELMUN_LLAMA_SERVER", (faux.dossier / "rien/llama-server").string());
        // The reason at the end is the system's text for ENOENT, so a failed exec reaches the
        // caller as an error of the launch and not as a child that exited.
        EXPECT_EQ(message_erreur([&] { lancer_llama_server(faux.modele, port_libre(), ModeServeur::Vecteurs, {}, faux.journal()); }),
                  "impossible de lancer " + (faux.dossier / "rien/llama-server").string() + ": No such file or directory");
    }
    {
        test::VariableTemporaire programme("PELMUN_LLAMA_SERVER", std::nullopt);
        // With the variable unset the bare name is looked up on PATH, and this directory holds no
        // such program. The sentence then names "llama-server" without a path.
        test::VariableTemporaire chemin("PATH", (faux.dossier / "rien").string());
        EXPECT_EQ(message_erreur([&] { lancer_llama_server(faux.modele, port_libre(), ModeServeur::Vecteurs, {}, faux.journal()); }),
                  "impossible de lancer llama-server: No such file or directory");
    }
    {
        // Unset: the bare name, found on PATH.
        test::VariableTemporaire programme("PELMUN_LLAMA_SERVER", std::nullopt);
        test::VariableTemporaire chemin("PATH", fs::path(tarvik::test::programme_faux_llama()).parent_path().string());
        auto serveur = lancer_llama_server(faux.modele, port_libre(), ModeServeur::Vecteurs, {}, faux.journal());
        // argv[0] is the bare name, not the path that PATH led to. The failed launches above
        // recorded nothing, so back() is this one.
        EXPECT_EQ(faux.enregistrements().back()["argv"][0], "llama-server");
    }
}

// The entries of /proc/<pid>/environ end with a NUL. Turned into lines, with a newline put in
// front, each variable can be sought whole, the first one too: "A=1\0B=2\0" becomes
// "\nA=1\nB=2\n". Without the leading newline a search could match the tail of a longer name.
std::string environnement(pid_t pid) {
    std::string env = test::lire_texte("/proc/" + std::to_string(pid) + "/environ");
    std::replace(env.begin(), env.end(), '\0', '\n');
    return "\n" + env;
}

TEST(ServeursLlama, DeuxDemarragesDeuxClesDansLEnvironnementDuSeulEnfant) {
    FauxLlama faux;
    auto a = lancer_llama_server(faux.modele, port_libre(), ModeServeur::Vecteurs, {}, faux.journal("a.log"));
    auto b = lancer_llama_server(faux.modele, port_libre(), ModeServeur::Discussion, {}, faux.journal("b.log"));
    const std::regex hex("[0-9a-f]{32}");
    EXPECT_TRUE(std::regex_match(a.cle(), hex)) << a.cle();
    EXPECT_TRUE(std::regex_match(b.cle(), hex)) << b.cle();
    EXPECT_NE(a.cle(), b.cle());
    EXPECT_NE(environnement(a.pid()).find("\nLLAMA_API_KEY=" + a.cle() + "\n"), std::string::npos);
    EXPECT_NE(environnement(b.pid()).find("\nLLAMA_API_KEY=" + b.cle() + "\n"), std::string::npos);
    EXPECT_EQ(environnement(::getpid()).find(a.cle()), std::string::npos) << "never in our own environment";
    for (const auto& nom : {"a.log", "a.pid", "b.log", "b.pid"})
        EXPECT_EQ(test::lire_texte(faux.journal(nom)).find(a.cle()), std::string::npos) << nom;
}

TEST(ServeursLlama, UnPortDejaTenuEstRefuseSansRienEnvoyer) {
    FauxLlama faux;
    const auto port = port_libre();
    // This socket plays the other program: it listens on the port before the launch and never
    // accepts.
    const int intrus = ::socket(AF_INET, SOCK_STREAM, 0);
    const int oui = 1;
    ::setsockopt(intrus, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(intrus, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(intrus, 8), 0);
    EXPECT_EQ(message_erreur([&] { lancer_llama_server(faux.modele, port, ModeServeur::Discussion, {}, faux.journal()); }),
              "le port 127.0.0.1:" + std::to_string(port) + " est déjà occupé par un autre programme");
    // A listening socket becomes readable when a connection waits to be accepted. Zero after 200
    // ms means that the launcher found the port taken without connecting to it, so the stranger
    // received neither a request nor a key.
    pollfd attente{intrus, POLLIN, 0};
    EXPECT_EQ(::poll(&attente, 1, 200), 0) << "the other listener got no connection";
    EXPECT_TRUE(faux.enregistrements().empty());
    // The listener is ours, not a child's: the check after the first 200 tells them apart.
    EXPECT_TRUE(ecoute_tenue_par(::getpid(), port));
    ::close(intrus);
    // Same port once the listener is closed: the refusal was about the listener and leaves nothing
    // that blocks a later launch.
    auto serveur = lancer_llama_server(faux.modele, port, ModeServeur::Discussion, {}, faux.journal());
    EXPECT_TRUE(ecoute_tenue_par(serveur.pid(), port));
    EXPECT_FALSE(ecoute_tenue_par(::getpid(), port));
}

TEST(ServeursLlama, LeJournalNEstLisibleQueParLUtilisateur) {
    FauxLlama faux;
    // The log exists already, readable by others and with old content. A mode given to open()
    // applies only to a file it creates, so the launcher has to tighten this one itself.
    const auto journal = faux.dossier.ecrire("index/journaux/app-vecteurs.log", "ancien");
    fs::permissions(journal, fs::perms(0644));
    // Under 022 a file created with the usual 0666 would end as 0644, so a stricter mask of the
    // user cannot make the test pass by itself. The mask belongs to the whole process, hence its
    // return right after the launch.
    const mode_t masque = ::umask(022);
    auto serveur = lancer_llama_server(faux.modele, port_libre(), ModeServeur::Vecteurs, {}, journal);
    ::umask(masque);
    struct stat s {};
    ASSERT_EQ(::stat(journal.c_str(), &s), 0);
    // st_mode also carries the file type; 0777 keeps the permission bits.
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    EXPECT_EQ(test::lire_texte(journal).find("ancien"), std::string::npos) << "truncated";
}

TEST(ServeursLlama, UneSanteMuetteNeRetientPasAuDelaDeLAttente) {
    FauxLlama faux;
    // The child runs but leaves the health request without an answer, so the launcher's own bound
    // has to end the wait.
    faux.scenario({{"sante_muette", true}});
    DelaisLancement delais;
    delais.attente_max = std::chrono::milliseconds(1500);
    delais.pas = std::chrono::milliseconds(100);
    const auto journal = faux.journal();
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(message_erreur([&] {
                  lancer_llama_server(faux.modele, port_libre(), ModeServeur::Vecteurs, {}, journal, delais);
              }),
              "llama-server n'a pas démarré à temps, voir " + journal.string());
    // The last poll may start just before the bound and run its own 2 s.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(1500 + 2000 + 1000));
    // The launch that ran out of time also clears up after its child: no pid file stays behind.
    EXPECT_FALSE(fs::exists(chemin_fichier_pid(journal)));
}

TEST(ServeursLlama, UnEnfantTueEstVuArrete) {
    FauxLlama faux;
    auto serveur = lancer_llama_server(faux.modele, port_libre(), ModeServeur::Vecteurs, {}, faux.journal());
    ::kill(serveur.pid(), SIGTERM);
    // kill() returns before the child has ended, so the state is polled, for 5 s at most in case
    // the end is never seen.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (serveur_en_vie(serveur) && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // ASSERT, not EXPECT: the next line dereferences the optional.
    ASSERT_TRUE(serveur.statut());
    // SIGTERM is 15. A death by signal reads "signal: 15", where an exit reads "exit status: 3".
    EXPECT_EQ(texte_statut(*serveur.statut()), "signal: 15");
    EXPECT_FALSE(serveur_en_vie(serveur));
}

// Reads the parent-death signal that the child recorded, since trying it for real would mean
// killing the test program itself.
TEST(ServeursLlama, LEnfantMeurtAvecLeProgramme) {
    FauxLlama faux;
    auto serveur = lancer_llama_server(faux.modele, port_libre(), ModeServeur::Vecteurs, {}, faux.journal());
    // Set before the exec and kept through it: a SIGKILL of this program ends the child too.
    EXPECT_EQ(faux.enregistrements().at(0)["signal_mort_parent"], SIGKILL);
}

// A connection the server accepted and still holds when it is killed stays
// on its port (FIN_WAIT, then TIME_WAIT) after the listener has gone.
void tuer_avec_une_connexion_ouverte(ServeurLlama& serveur, std::uint16_t port) {
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // An ASSERT leaves only this function, which must return void for it; the calling test goes
    // on.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // HTTP/1.1 keeps a connection open unless told otherwise, so it is still established after the
    // answer. The client closes last: the side that closes first is the one whose port keeps the
    // TIME_WAIT.
    const std::string requete = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::write(client, requete.data(), requete.size()), static_cast<ssize_t>(requete.size()));
    char tampon[512];
    ASSERT_GT(::read(client, tampon, sizeof tampon), 0);  // answered: the connection is the server's now
    ::kill(serveur.pid(), SIGKILL);
    test::attendre_fin_enfant(serveur.pid());
    arreter_serveur_llama(serveur);
    ::close(client);
}

TEST(ServeursLlama, UnRedemarrageApresUnEnfantTueTrouveLePortLibre) {
    FauxLlama faux;
    const auto port = port_libre();
    auto premier = lancer_llama_server(faux.modele, port, ModeServeur::Vecteurs, {}, faux.journal());
    tuer_avec_une_connexion_ouverte(premier, port);
    // Passes only if the check for an occupied port does not take the first child's leftover
    // connection for a listener.
    auto second = lancer_llama_server(faux.modele, port, ModeServeur::Vecteurs, {}, faux.journal());
    EXPECT_TRUE(ecoute_tenue_par(second.pid(), port));
}

TEST(FichiersPid, EffacerNeRetireQueLeFichierDeCetEnfant) {
    test::DossierTemporaire d;
    const auto journal = d / "app-vecteurs.log";
    ecrire_fichier_pid(journal, 4242);
    // The file names 4242, so the late end of another child with the same log cannot remove it.
    effacer_fichier_pid(journal, 4243);
    EXPECT_TRUE(fs::exists(d / "app-vecteurs.pid"));
    effacer_fichier_pid(journal, 4242);
    EXPECT_FALSE(fs::exists(d / "app-vecteurs.pid"));
    d.ecrire("app-vecteurs.pid", "x 1");
    effacer_fichier_pid(journal, 4242);
    EXPECT_TRUE(fs::exists(d / "app-vecteurs.pid")) << "an unreadable file stays";
}

}  // namespace
}  // namespace tarvik::assistant
