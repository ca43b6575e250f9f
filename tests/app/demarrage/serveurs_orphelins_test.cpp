#include "app/demarrage/serveurs_orphelins.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "moteur/commun/pid.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;

// A real process whose executable is named `nom` (a copy of /bin/sleep).
pid_t lancer_copie_de_sleep(const test::DossierTemporaire& d, const std::string& nom) {
    const auto exe = d / nom;
    std::filesystem::copy_file("/bin/sleep", exe, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(exe.c_str(), nom.c_str(), "30", nullptr);
        ::_exit(127);
    }
    return pid;
}

// How the process ended: the signal that killed it, 0 when it still runs after a while.
int signal_de_fin(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        int statut = 0;
        if (::waitpid(pid, &statut, WNOHANG) == pid) return WIFSIGNALED(statut) ? WTERMSIG(statut) : -1;
        std::this_thread::sleep_for(5ms);
    }
    return 0;
}

TEST(ServeursOrphelins, KillsLeftoverServersOnlyAndKeepsThoseOfAnotherRunningCopy) {
    test::DossierTemporaire d;
    const auto journaux = d / "donnees/index/journaux";
    std::filesystem::create_directories(journaux);

    const pid_t orphelin = lancer_copie_de_sleep(d, "llama-server-chat");
    const pid_t etranger = lancer_copie_de_sleep(d, "llama");  // a reused pid: not a server of ours
    const pid_t garde = lancer_copie_de_sleep(d, "valhalla_service");
    // Another copy of this program (same executable name), still running.
    const pid_t autre_copie = ::fork();
    if (autre_copie == 0) {
        ::pause();
        ::_exit(0);
    }
    const auto ecrire = [&](const char* nom, const std::string& texte) { return d.ecrire(std::string("donnees/index/journaux/") + nom, texte); };
    ecrire("chat.pid", std::to_string(orphelin) + " 999999999");
    ecrire("ancien.pid", "+" + std::to_string(etranger) + " +999999999 mots en plus");
    ecrire("valhalla.pid", std::to_string(garde) + " " + std::to_string(autre_copie));
    ecrire("lettres.pid", "abc def");
    ecrire("moins.pid", "-1 5");
    ecrire("zero.pid", "0 1");
    ecrire("majuscules.PID", "1 2");
    ecrire(".pid", "1 2");
    ecrire("double.pid.bak", "1 2");

    arreter_serveurs_orphelins(d / "donnees");

    EXPECT_EQ(signal_de_fin(orphelin), SIGKILL);
    EXPECT_EQ(signal_de_fin(etranger), 0) << "a program that is not a server is never signalled";
    EXPECT_EQ(signal_de_fin(garde), 0) << "servers of another running copy are left alone";
    for (const char* parti : {"chat.pid", "ancien.pid", "lettres.pid", "moins.pid", "zero.pid"})
        EXPECT_FALSE(std::filesystem::exists(journaux / parti)) << parti;
    for (const char* reste : {"valhalla.pid", "majuscules.PID", ".pid", "double.pid.bak"})
        EXPECT_TRUE(std::filesystem::exists(journaux / reste)) << reste;

    for (pid_t p : {etranger, garde, autre_copie}) {
        ::kill(p, SIGKILL);
        ::waitpid(p, nullptr, 0);
    }
    EXPECT_NO_THROW(arreter_serveurs_orphelins(d / "absent"));
}

TEST(ServeursOrphelins, AServerStartedAfterItsPidFileWasWrittenHoldsAReusedPid) {
    test::DossierTemporaire d;
    const auto journaux = d / "donnees/index/journaux";
    std::filesystem::create_directories(journaux);
    // A language-model server the user runs apart, which got the pid of one of ours that crashed long ago.
    const pid_t autre_serveur = lancer_copie_de_sleep(d, "llama-server");
    const auto fichier = d.ecrire("donnees/index/journaux/chat.pid", std::to_string(autre_serveur) + " 999999999");
    std::filesystem::last_write_time(fichier, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));

    arreter_serveurs_orphelins(d / "donnees");

    EXPECT_EQ(signal_de_fin(autre_serveur), 0);
    EXPECT_FALSE(std::filesystem::exists(fichier)) << "the stale file goes all the same";
    ::kill(autre_serveur, SIGKILL);
    ::waitpid(autre_serveur, nullptr, 0);
}

TEST(FichierPid, WrittenBesideTheLogAndReadBack) {
    test::DossierTemporaire d;
    const auto journal = d / "index/journaux/valhalla.log";
    ecrire_fichier_pid(journal, 4242);
    EXPECT_EQ(test::lire_texte(d / "index/journaux/valhalla.pid"), "4242 " + std::to_string(::getpid()));
    const auto lu = lire_fichier_pid(d / "index/journaux/valhalla.pid");
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->first, 4242u);
    EXPECT_EQ(std::filesystem::status(d / "index/journaux/valhalla.pid").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(lire_fichier_pid(d.ecrire("a.pid", "1")), std::nullopt);
    EXPECT_EQ(lire_fichier_pid(d.ecrire("b.pid", "4294967296 1")), std::nullopt);
    EXPECT_EQ(lire_fichier_pid(d.ecrire("c.pid", "\xff 1")), std::nullopt);
}

}  // namespace
}  // namespace tarvik::app
