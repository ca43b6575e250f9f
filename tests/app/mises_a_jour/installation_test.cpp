/*
 * Installs signed packages into temporary folders, then looks at the disk: installed bytes and
 * modes, leftover temporary files, the kept manifest and the log. The fixture's roots and progress
 * reports are shared by its helpers, and tests that loop over cases may point racines at a new
 * folder first. For the crash tests a forked child stops at a chosen step, then the parent calls
 * reprendre_installation and expects wholly old or wholly new files. Refusals are compared as text
 * through erreur(), while examiner_ici() gives the same refusal as a value. The last tests take
 * the log line and the record of an installation under way on their own, written and read back.
 */
#include "app/mises_a_jour/installation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "app/mises_a_jour/examen.h"
#include "app/mises_a_jour/paquets_installes.h"
#include "tests/app/mises_a_jour/aide_paquets.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/sha256.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using tarvik::test::DossierTemporaire;
using tarvik::test::lire_texte;
using tarvik::test::message_de;
using namespace tarvik::app::test;

// One progress call. fait adds up over the whole package, not per file: after the three files of
// the first test the last report says 46 of 46.
struct Rapport {
    std::string fichier;
    std::uint64_t fait, total;
    bool operator==(const Rapport&) const = default;
};

// racines is not const because some tests replace it for each case; the helpers read it at the
// time of the call, so they follow the change.
struct Installer : ::testing::Test {
    DossierTemporaire d;
    RacinesPaquet racines{d / "racine", d / "racine/donnees"};
    // Grows over successive installations, so a test that looks at the second one clears it first.
    std::vector<Rapport> rapports;

    // Without empreintes no digest is known beforehand, which in move mode means the files are
    // read again to be checked.
    Installation installer(const Paquet& p, ModeInstallation mode = ModeInstallation::copie,
                           const std::optional<EmpreintesConnues>& empreintes = std::nullopt) {
        return installer_paquet(racines, p.dossier, [this](const std::string& f, std::uint64_t fait, std::uint64_t total) {
            rapports.push_back({f, fait, total});
        }, editeurs_essai(), mode, empreintes);
    }
    // Gives sans_erreur when the installation goes through, so it also serves to install and check
    // success in one call.
    std::string erreur(const Paquet& p, ModeInstallation mode = ModeInstallation::copie,
                       const std::optional<EmpreintesConnues>& empreintes = std::nullopt) {
        return message_de([&] { installer(p, mode, empreintes); });
    }
    PaquetExamine examiner_ici(const Paquet& p) { return examiner_paquet(racines, p.dossier, editeurs_essai()); }
    std::vector<std::string> lignes_journal() {
        std::vector<std::string> lignes;
        // A log that does not exist fails to open and getline stops at once, so the result is an
        // empty list and not an error.
        std::ifstream f(racines.donnees / std::string(nom_journal_installations));
        for (std::string l; std::getline(f, l);) lignes.push_back(l);
        return lignes;
    }
};

// Every file below `racine` whose name ends with the temporary suffix.
std::vector<fs::path> provisoires(const fs::path& racine) {
    std::vector<fs::path> trouves;
    std::error_code ec;
    // ec covers the opening only: a missing folder gives an empty list, while a failure while
    // advancing throws. Links to folders are not followed by default.
    for (auto it = fs::recursive_directory_iterator(racine, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->path().filename().string().ends_with(suffixe_provisoire_maj)) trouves.push_back(it->path());
    return trouves;
}

// lstat looks at the entry itself, so a link would show its own mode and not its target's. The
// mask drops the file type and keeps the permission bits along with setuid, setgid and sticky. On
// failure the zeroed struct gives 0.
mode_t permissions(const fs::path& p) {
    struct stat info {};
    EXPECT_EQ(::lstat(p.c_str(), &info), 0) << p;
    return info.st_mode & 07777;
}

// Runs the command through the shell and collects its standard output only. The exit status is
// dropped, so a failed command shows up as text that differs from the expected one.
std::string sortie_de(const std::string& commande) {
    std::string sortie;
    FILE* f = ::popen(commande.c_str(), "r");
    if (!f) return "<popen>";
    char tampon[512];
    while (const std::size_t n = std::fread(tampon, 1, sizeof tampon, f)) sortie.append(tampon, n);
    ::pclose(f);
    return sortie;
}

// Installs the same package twice: the first pass must write everything, the second must recognise
// the files in place and leave them untouched.
TEST_F(Installer, CopieVerifieePuisSecondPassageSansEcriture) {
    d.ecrire("racine/donnees/carte/a.pmtiles", "ancienne carte");
    Paquet p(d / "cle/paquet");
    p.fichier("donnees/carte/a.pmtiles", "nouvelle carte")
        .fichier("donnees/modeles/m.gguf", "modèle")
        .fichier("outils/essai/dire.sh", "#!/bin/sh\necho installé\n");
    p.ecrire();

    const Installation premiere = installer(p);
    EXPECT_EQ(premiere.nom, "Cartes");
    EXPECT_EQ(premiere.version, "2026.1");
    EXPECT_EQ(premiere.fichiers, 3u);
    // Bytes and not characters: "nouvelle carte" is 14, "modèle" is 7 because è takes two, and the
    // script is 10 + 15 with its é. The total is 46.
    EXPECT_EQ(premiere.octets, 14u + 7u + 25u);
    EXPECT_TRUE(provisoires(d.chemin()).empty());

    // The installed tree against the manifest, checked by sha256sum itself.
    std::ofstream controle(d / "controle.sha256");
    for (const auto& f : p.manifeste["fichiers"])
        controle << f["sha256"].get<std::string>() << "  "
                 << politique_chemins_paquet(racines, f["chemin"].get<std::string>()).string() << "\n";
    // Closed before the check, since lines still in the stream's buffer would be missing from what
    // sha256sum reads.
    controle.close();
    executer("sha256sum --quiet -c '" + (d / "controle.sha256").string() + "'");

    const fs::path outil = racines.racine / "outils/essai/dire.sh";
    // The mode follows the top folder: what lands under outils/ can be run, what lands under
    // donnees/ cannot.
    EXPECT_EQ(permissions(outil), 0755u);
    EXPECT_EQ(permissions(racines.donnees / "modeles/m.gguf"), 0644u);
    EXPECT_EQ(sortie_de("'" + outil.string() + "'"), "installé\n");

    // The kept folder is named by the manifest's digest, as sha256sum gives it.
    const std::string empreinte = Paquet::sha256(p.dossier / std::string(nom_manifeste));
    // The first 16 hexadecimal characters of the digest are enough for the folder name.
    const fs::path garde = racines.donnees / "paquets-installes" / empreinte.substr(0, 16);
    EXPECT_EQ(lire_texte(garde / std::string(nom_manifeste)), lire_texte(p.dossier / std::string(nom_manifeste)));
    EXPECT_EQ(lire_texte(garde / std::string(nom_signature)), lire_texte(p.dossier / std::string(nom_signature)));

    // The inode and the modification time are taken before the second pass: a rename over the file
    // would change the first, rewriting it in place the second.
    struct stat avant {};
    ASSERT_EQ(::stat((racines.donnees / "carte/a.pmtiles").c_str(), &avant), 0);
    rapports.clear();
    const Installation seconde = installer(p);
    // fichiers counts what was written, so 0 here, while octets still gives the size of the whole
    // package.
    EXPECT_EQ(seconde.fichiers, 0u);
    EXPECT_EQ(seconde.octets, premiere.octets);
    ASSERT_FALSE(rapports.empty());
    // Progress must reach the total even when nothing is written, or a display fed by it would
    // stop short.
    EXPECT_EQ(rapports.back().fait, premiere.octets);
    EXPECT_EQ(rapports.back().total, premiere.octets);
    struct stat apres {};
    ASSERT_EQ(::stat((racines.donnees / "carte/a.pmtiles").c_str(), &apres), 0);
    EXPECT_EQ(apres.st_ino, avant.st_ino);
    EXPECT_EQ(apres.st_mtim.tv_nsec, avant.st_mtim.tv_nsec);
    EXPECT_EQ(fs::directory_iterator(racines.donnees / "paquets-installes") != fs::directory_iterator(), true);
    // The same manifest has the same digest and so the same folder: the second pass adds none.
    EXPECT_EQ(std::distance(fs::directory_iterator(racines.donnees / "paquets-installes"), fs::directory_iterator()), 1);

    // The log, one compact record a line, read back by another JSON reader.
    EXPECT_EQ(lignes_journal().size(), 2u);
    const std::string journal = (racines.donnees / std::string(nom_journal_installations)).string();
    // Each line must parse on its own, and list(r) shows the keys in the order they were written.
    EXPECT_EQ(sortie_de(tarvik::test::programme_python() + " -c 'import json,sys\nfor l in open(sys.argv[1]): r = json.loads(l); "
                        "print(list(r), r[\"fichiers\"], r[\"octets\"])' '" + journal + "'"),
              "['le', 'nom', 'version', 'fichiers', 'octets'] 3 46\n"
              "['le', 'nom', 'version', 'fichiers', 'octets'] 0 46\n");
}

TEST_F(Installer, DestinationsDejaLaOuDifferentes) {
    // fichiers is the number of files expected to be written: 0 when the destination already holds
    // the right content, otherwise 1.
    struct Cas {
        const char* nom;
        std::optional<std::string> existant;  // at the destination before installing
        bool majuscules;                      // digests written in upper case
        std::uint64_t fichiers;
    } cas[] = {
        {"rien avant", std::nullopt, false, 1},
        {"même contenu", "contenu!", false, 0},
        {"même taille, autre contenu", "CONTENU!", false, 1},
        {"autre taille", "court", false, 1},
        {"empreintes en majuscules", std::nullopt, true, 1},
        {"majuscules, déjà en place", "contenu!", true, 0},
    };
    for (const auto& c : cas) {
        DossierTemporaire ici;
        // Points the fixture at this case's own folder, so a file installed by the previous case
        // cannot pass for one already in place.
        racines = {ici / "racine", ici / "racine/donnees"};
        if (c.existant) ici.ecrire("racine/donnees/x/f", *c.existant);
        Paquet p(ici / "p");
        p.fichier("donnees/x/f", "contenu!");
        if (c.majuscules)
            for (auto& f : p.manifeste["fichiers"]) {
                std::string s = f["sha256"];
                // The cast to unsigned char is needed because toupper is undefined for negative
                // values, which a plain char can hold.
                for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                f["sha256"] = s;
            }
        // Written and signed only now: changing the digests after signing would make the signature
        // invalid and hide what is tested.
        p.ecrire();
        Installation i;
        // i is assigned inside the lambda because message_de gives back only the text. A failure
        // stops the test before i is read with its default values.
        ASSERT_EQ(message_de([&] { i = installer(p); }), tarvik::test::sans_erreur) << c.nom;
        EXPECT_EQ(i.fichiers, c.fichiers) << c.nom;
        EXPECT_EQ(i.octets, 8u) << c.nom;
        EXPECT_EQ(lire_texte(racines.donnees / "x/f"), "contenu!") << c.nom;
    }
}

// Files 1 and 2 are good and come before the bad one, yet they keep their old content: every
// digest is checked before the first file is put in place.
TEST_F(Installer, EmpreinteFausseDuTroisiemeSurCinqNeChangeRien) {
    Paquet p(d / "p");
    for (int i = 1; i <= 5; ++i) {
        d.ecrire("racine/donnees/f" + std::to_string(i), "ancien " + std::to_string(i));
        p.fichier("donnees/f" + std::to_string(i), "nouveau " + std::to_string(i));
    }
    p.ecrire();
    // Altered after signing, its size kept.
    std::ofstream(p.dossier / "donnees/f3", std::ios::binary) << "NOUVEAU 3";
    EXPECT_EQ(erreur(p), "donnees/f3 ne correspond pas à son empreinte : le paquet est abîmé ou a été modifié.");
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(lire_texte(racines.donnees / ("f" + std::to_string(i))), "ancien " + std::to_string(i));
    EXPECT_TRUE(provisoires(d.chemin()).empty());
    EXPECT_TRUE(lignes_journal().empty());
    // No manifest is kept either, otherwise the package would be listed as installed.
    EXPECT_FALSE(fs::exists(racines.donnees / "paquets-installes"));
}

// Here a missing signature is an error, unlike in the examination, which only notes it.
TEST_F(Installer, RefusAvantToutEcriture) {
    struct Cas {
        const char* nom;
        std::function<void(Paquet&)> preparer;
        std::string attendu;
    } cas[] = {
        {"non signé", [](Paquet& p) { p.fichier("donnees/x", "x").ecrire(false); },
         "Paquet non signé : rien ne garantit son origine, il est refusé."},
        {"signature retirée après la recherche",
         [](Paquet& p) {
             p.fichier("donnees/x", "x").ecrire();
             fs::remove(p.dossier / std::string(nom_signature));
         },
         "Paquet non signé : rien ne garantit son origine, il est refusé."},
        {"données personnelles", [](Paquet& p) { p.fichier("donnees/foyer/foyer.sqlite", "f").ecrire(); },
         "le paquet veut remplacer des données personnelles (donnees/foyer/foyer.sqlite) : refusé"},
        {"signature fausse",
         [](Paquet& p) {
             p.fichier("donnees/x", "x").ecrire();
             // One space after the JSON leaves its meaning as it was, but the signature covers the
             // exact bytes.
             std::ofstream(p.dossier / std::string(nom_manifeste), std::ios::app) << " ";
         },
         "Signature invalide : le paquet a été modifié après sa signature, ou ne vient pas d'un éditeur de confiance."},
    };
    for (const auto& c : cas) {
        DossierTemporaire ici;
        Paquet p(ici / "p");
        c.preparer(p);
        EXPECT_EQ(erreur(p), c.attendu) << c.nom;
        // The fixture's data folder is never created in this test, so its absence shows that a
        // refusal comes before even the first folder is made.
        EXPECT_FALSE(fs::exists(racines.donnees)) << c.nom;
    }
    // The constructor creates the folder but ecrire() is never called, so there is no manifest to
    // read.
    EXPECT_TRUE(erreur(Paquet(d / "vide")).starts_with("aucun manifeste-pelmun.json dans " + (d / "vide").string() + ": "));
}

// Last year's signed package, from a stick or a server on the way, does
// not put its files back over this year's; a newer one, or the same again, does.
TEST_F(Installer, UnPaquetPlusAncienQueCeluiInstalleEstRefuse) {
    // The folder is named after the name and version. Asking for the same pair again rewrites that
    // folder from a fresh Paquet, whose file list starts empty.
    const auto paquet = [&](const std::string& nom, const std::string& version, const std::string& publie,
                            const std::string& contenu) {
        Paquet p(d / ("cle/" + nom + version));
        p.manifeste["nom"] = nom;
        p.manifeste["version"] = version;
        p.manifeste["publie_le"] = publie;
        p.fichier("donnees/doses/tables.json", contenu).ecrire();
        return p;
    };
    ASSERT_EQ(installer(paquet("Doses", "2026.1", "2026-01-10", "tables 2026")).nom, "Doses");
    const Paquet ancien = paquet("Doses", "2025.3", "2025-09-01", "tables 2025");
    // Both versions and both dates appear in the text, so the reader sees which package would
    // replace which.
    const std::string refus = "Paquet plus ancien que celui installé : Doses 2025.3 (2025-09-01) remplacerait "
                              "Doses 2026.1 (2026-01-10). Il est refusé.";
    // The examination announces the refusal that the installation then makes, with the same words.
    EXPECT_EQ(examiner_ici(ancien).probleme, refus);
    EXPECT_EQ(erreur(ancien), refus);
    EXPECT_EQ(lire_texte(racines.donnees / "doses/tables.json"), "tables 2026");
    // Another name is another package; the same one again or a newer one passes.
    EXPECT_EQ(examiner_ici(paquet("Autres", "1", "2020-01-01", "x")).probleme, std::nullopt);
    EXPECT_EQ(examiner_ici(paquet("Doses", "2026.1", "2026-01-10", "tables 2026")).probleme, std::nullopt);
    installer(paquet("Doses", "2026.2", "2026-03-01", "tables mars"));
    EXPECT_EQ(lire_texte(racines.donnees / "doses/tables.json"), "tables mars");
    // This very package was accepted two steps earlier. It is refused now because the March one
    // has been installed since.
    EXPECT_EQ(erreur(paquet("Doses", "2026.1", "2026-01-10", "tables 2026")).rfind("Paquet plus ancien", 0), 0u);
}

// The child process runs `installer` and ends at once, as under kill -9, at
// its n-th step; true when it was killed there, false when it got through.
bool tuer_a_l_etape(int n, const std::function<void()>& installer) {
    // Static because the hook below is a lambda without captures, which can reach only variables
    // of static duration.
    static int reste = 0;
    reste = n;
    // The child gets its own copy of the memory, so the hook it sets and the counter it runs down
    // leave the parent unchanged.
    const pid_t pid = ::fork();
    if (pid == 0) {
        point_d_arret_installation = [] {
            // Tests before decrementing: n = 0 ends at the first step, n = 3 lets three steps pass
            // and ends at the fourth. _exit runs no destructor and flushes no stream, so nothing
            // is tidied up on the way out.
            if (reste-- == 0) ::_exit(42);
        };
        try {
            installer();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int statut = 0;
    EXPECT_EQ(::waitpid(pid, &statut, 0), pid);
    EXPECT_TRUE(WIFEXITED(statut));
    // Status 1 means the installation threw. It is kept apart from 42, killed, and 0, got through,
    // so that an error is not taken for either.
    EXPECT_NE(WEXITSTATUS(statut), 1);
    return WIFEXITED(statut) && WEXITSTATUS(statut) == 42;
}

// Killed at every step, then started again: the old files or the new ones,
// never a mix, and nothing left beside them.
TEST_F(Installer, TueeAChaqueEtapePuisRepriseAncienOuNouveau) {
    for (const ModeInstallation mode : {ModeInstallation::copie, ModeInstallation::deplacement}) {
        int n = 0;
        // Goes one step further each time until the child gets through, so the steps need not be
        // counted beforehand.
        for (bool tuee = true; tuee; ++n) {
            SCOPED_TRACE((mode == ModeInstallation::copie ? "copie, étape " : "déplacement, étape ") + std::to_string(n));
            // Both trees are rebuilt for each step: the last round may have installed files, and
            // move mode takes them out of the package.
            fs::remove_all(d / "racine");
            fs::remove_all(d / "cle");
            d.ecrire("racine/donnees/carte/a", "ancien a");
            d.ecrire("racine/donnees/carte/b", "ancien b");
            Paquet p(d / "cle/p");
            p.fichier("donnees/carte/a", "nouveau a").fichier("donnees/carte/b", "nouveau b");
            p.fichier("donnees/carte/c", "nouveau c").ecrire();
            tuee = tuer_a_l_etape(n, [&] { installer_paquet(racines, p.dossier, nullptr, editeurs_essai(), mode); });
            // Also called after a child that got through, where it must leave the finished
            // installation as it is.
            reprendre_installation(racines.donnees);
            const fs::path carte = racines.donnees / "carte";
            // c did not exist before, so its presence alone tells which of the two states to
            // expect for a and b.
            const bool nouveau = fs::exists(carte / "c");
            EXPECT_EQ(lire_texte(carte / "a"), nouveau ? "nouveau a" : "ancien a");
            EXPECT_EQ(lire_texte(carte / "b"), nouveau ? "nouveau b" : "ancien b");
            if (nouveau) {
                EXPECT_EQ(lire_texte(carte / "c"), "nouveau c");
            }
            // Comparing the exact set of names catches leftovers of every kind, whatever their
            // suffix.
            std::set<std::string> noms;
            for (const auto& e : fs::directory_iterator(carte)) noms.insert(e.path().filename().string());
            EXPECT_EQ(noms, (nouveau ? std::set<std::string>{"a", "b", "c"} : std::set<std::string>{"a", "b"}));
            EXPECT_FALSE(fs::exists(racines.donnees / std::string(nom_installation_en_cours)));
            // Finished at start-up as if never stopped: logged, and its manifest kept.
            EXPECT_EQ(lire_paquets_installes(racines.donnees).size(), nouveau ? 1u : 0u);
            EXPECT_EQ(lignes_journal().size(), nouveau ? 1u : 0u);
        }
        // With k steps the loop ends at n = k + 1, so this asks for at least 7 steps. It guards
        // against hooks that are no longer called, which would let the test pass after one round.
        EXPECT_GE(n, 8);
    }
}

// comparer_publications gives -1 when the first is older, 1 when it is newer and 0 when nothing
// tells them apart.
TEST(Publications, ParDatePuisParVersion) {
    const auto m = [](std::string version, std::optional<std::string> publie) {
        Manifeste x;
        x.nom = "n";
        x.version = std::move(version);
        x.publie_le = std::move(publie);
        return x;
    };
    struct Cas {
        Manifeste a, b;
        int attendu;
    };
    // Version parts compare as numbers: 2026.9 comes before 2026.10, which a comparison of the
    // texts would reverse. A version that only continues another, as 2026.1.1 does 2026.1, is the
    // newer.
    const Cas cas[] = {
        {m("1", "2025-12-31"), m("1", "2026-01-01"), -1},
        {m("9", "2026-01-01T10:00"), m("1", "2025-01-01"), 1},  // the date decides first
        {m("2026.1", "18 décembre 2026"), m("2026.2", "1er janvier 2027"), -1},
        {m("2026.9", "2026-01-01"), m("2026.10", "2026-01-01"), -1},  // same day: the version
        {m("2026.9", "bientôt"), m("2026.10", std::nullopt), -1},     // no date read: the version
        {m("v3", std::nullopt), m("v3", std::nullopt), 0},
        {m("bêta", std::nullopt), m("2", std::nullopt), 0},  // nothing tells: not older
        {m("2026.1", std::nullopt), m("2026.1.1", std::nullopt), -1},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(comparer_publications(c.a, c.b), c.attendu) << c.a.version << " " << c.b.version;
        // Swapping the two must flip the sign, and 0 stays 0, so the order cannot depend on which
        // package is given first.
        EXPECT_EQ(comparer_publications(c.b, c.a), -c.attendu) << c.a.version << " " << c.b.version;
    }
}

// A report comes every 16 MiB and once more at the end for the remaining 8. Three in all also
// shows that checking and copying are not reported as two separate passes.
TEST_F(Installer, QuaranteMioEnUnFichierRapporteA16Puis32Puis40) {
    Paquet p(d / "p");
    p.fichier("donnees/modeles/gros.gguf", std::string(40u << 20, 'g')).ecrire();
    installer(p);
    const std::uint64_t mio = 1u << 20;
    EXPECT_EQ(rapports, (std::vector<Rapport>{{"donnees/modeles/gros.gguf", 16 * mio, 40 * mio},
                                              {"donnees/modeles/gros.gguf", 32 * mio, 40 * mio},
                                              {"donnees/modeles/gros.gguf", 40 * mio, 40 * mio}}));
}

// a is renamed before b fails, so this covers undoing work already done as well as not going on to
// c.
TEST_F(Installer, RenommageEchoueToutRevientALAncien) {
    Paquet p(d / "p");
    for (const char* n : {"a", "b", "c"}) {
        d.ecrire(std::string("racine/donnees/") + n, std::string("ancien ") + n);
        p.fichier(std::string("donnees/") + n, std::string("nouveau ") + n);
    }
    p.ecrire();
    // b cannot be renamed over: a folder that is not empty stands there.
    fs::remove(racines.donnees / "b");
    d.ecrire("racine/donnees/b/dedans", "x");
    EXPECT_TRUE(erreur(p).starts_with("mise en place de " + (racines.donnees / "b").string() + ": "));
    // Rolled back: the file already renamed is the old one again, nothing is left beside them.
    EXPECT_EQ(lire_texte(racines.donnees / "a"), "ancien a");
    EXPECT_EQ(lire_texte(racines.donnees / "c"), "ancien c");
    EXPECT_TRUE(provisoires(racines.racine).empty());
    EXPECT_FALSE(fs::exists(racines.donnees / "a.maj-ancien"));
    // The record must go with the rollback, or the next start would take up an installation that
    // has already been undone.
    EXPECT_FALSE(fs::exists(racines.donnees / std::string(nom_installation_en_cours)));
    EXPECT_TRUE(lignes_journal().empty());
}

TEST_F(Installer, UnLienPoseDansLesDonneesNeDetournePasLEcriture) {
    d.ecrire("ailleurs/garde", "à protéger");
    d.ecrire("cible", "cible intacte");
    fs::create_directories(racines.donnees / "modeles");
    // A link in the middle of the path: following it would write outside the data folder, into
    // ailleurs.
    fs::create_directory_symlink(d / "ailleurs", racines.donnees / "carte");
    fs::create_symlink(d / "cible", racines.donnees / "modeles/m.gguf");

    Paquet dossier_lie(d / "p1");
    dossier_lie.fichier("donnees/carte/garde", "écrasé").ecrire();
    // The error names the linked folder and not the file: the path is refused at carte, before
    // garde is reached.
    EXPECT_TRUE(erreur(dossier_lie).starts_with("ouverture de " + (racines.donnees / "carte").string() + ": "));
    EXPECT_EQ(lire_texte(d / "ailleurs/garde"), "à protéger");
    // Not even a temporary file may have passed through the link.
    EXPECT_TRUE(provisoires(d / "ailleurs").empty());

    // A link at the destination itself is replaced, its target left alone.
    Paquet fichier_lie(d / "p2");
    fichier_lie.fichier("donnees/modeles/m.gguf", "nouveau modèle").ecrire();
    installer(fichier_lie);
    EXPECT_FALSE(fs::is_symlink(racines.donnees / "modeles/m.gguf"));
    EXPECT_EQ(lire_texte(racines.donnees / "modeles/m.gguf"), "nouveau modèle");
    EXPECT_EQ(lire_texte(d / "cible"), "cible intacte");
}

// The first installation is held inside its progress callback while the second starts; the second
// may report only once the first is done.
TEST_F(Installer, DeuxInstallationsALaFoisPassentLUneApresLAutre) {
    Paquet premier(d / "p1"), second(d / "p2");
    premier.fichier("donnees/commun", "premier").ecrire();
    // Another name makes it another package, so the check against an older version does not come
    // into play.
    second.manifeste["nom"] = "Autre";
    second.fichier("donnees/commun", "second!").ecrire();

    std::promise<void> dans_la_premiere;
    // Atomic because both callbacks run in different threads and touch these flags without a lock.
    std::atomic<bool> second_a_commence{false};
    std::atomic<bool> chevauchement{false};
    const auto rapport_premier = [&](const std::string&, std::uint64_t, std::uint64_t) {
        // A promise can be set only once and a second call would throw. One small file gives a
        // single report, so the first package must stay that way.
        dans_la_premiere.set_value();
        // Leaves the second thread time to get in if nothing held it back; without the pause an
        // overlap could go unseen.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (second_a_commence) chevauchement = true;
    };
    const auto rapport_second = [&](const std::string&, std::uint64_t, std::uint64_t) { second_a_commence = true; };
    std::string erreur_premier, erreur_second;
    std::thread t1([&] {
        erreur_premier = message_de(
            [&] { installer_paquet(racines, premier.dossier, rapport_premier, editeurs_essai(), ModeInstallation::copie); });
    });
    // The second thread starts only once the first is known to be inside its installation, which
    // fixes their order.
    dans_la_premiere.get_future().wait();
    std::thread t2([&] {
        erreur_second = message_de(
            [&] { installer_paquet(racines, second.dossier, rapport_second, editeurs_essai(), ModeInstallation::copie); });
    });
    t1.join();
    t2.join();
    EXPECT_EQ(erreur_premier, tarvik::test::sans_erreur);
    EXPECT_EQ(erreur_second, tarvik::test::sans_erreur);
    EXPECT_FALSE(chevauchement);
    // Shows that the second really did report, without which the absence of overlap would prove
    // nothing.
    EXPECT_TRUE(second_a_commence);
    // The second ran last, so its content stays.
    EXPECT_EQ(lire_texte(racines.donnees / "commun"), "second!");
    EXPECT_EQ(lignes_journal().size(), 2u);
}

TEST_F(Installer, JournalImpossibleFichiersEnPlaceQuandMeme) {
    // A folder under the log's name makes the writing of the log fail while everything else can
    // succeed.
    fs::create_directories(racines.donnees / std::string(nom_journal_installations));
    Paquet p(d / "p");
    p.fichier("donnees/x", "x").ecrire();
    ::testing::internal::CaptureStderr();
    // The capture surrounds this call alone. A log that cannot be written gives a line on stderr,
    // not an error, because the files are already in place.
    const std::string message = erreur(p);
    const std::string sortie = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, tarvik::test::sans_erreur);
    EXPECT_TRUE(sortie.starts_with("installation non inscrite dans mises-a-jour.jsonl : écriture de ")) << sortie;
    EXPECT_EQ(lire_texte(racines.donnees / "x"), "x");
    EXPECT_EQ(lire_paquets_installes(racines.donnees).size(), 1u);
}

TEST_F(Installer, ManifesteGardeEstCeluiQuiAEteVerifie) {
    Paquet p(d / "p");
    p.fichier("donnees/x", "x").ecrire();
    // Read before the installation, as the callback below replaces the file.
    const std::string verifie = lire_texte(p.dossier / std::string(nom_manifeste));
    // The medium changes once the files are checked, before the manifest is kept.
    installer_paquet(racines, p.dossier, [&](const std::string&, std::uint64_t, std::uint64_t) {
        // The replacement is a readable manifest with another name, so a second reading from the
        // medium would succeed and keep the wrong one.
        std::ofstream(p.dossier / std::string(nom_manifeste), std::ios::binary)
            << R"({"format":1,"nom":"Autre","version":"0","fichiers":[]})";
    }, editeurs_essai(), ModeInstallation::copie);
    const auto gardes = lire_paquets_installes(racines.donnees);
    ASSERT_EQ(gardes.size(), 1u);
    EXPECT_EQ(std::string(gardes[0].octets.begin(), gardes[0].octets.end()), verifie);
    // The folder's name must come from the checked bytes too, or name and content would disagree.
    EXPECT_EQ(gardes[0].dossier, dossier_paquet_installe(racines.donnees, tarvik::octets_de(verifie)));
}

TEST_F(Installer, DeplacementAvecOuSansEmpreintesConnues) {
    // The damaged file is 10 bytes like the good one, so its size never gives it away. With no
    // known digest it has to be read again; with one, that digest is compared with the manifest's.
    struct Cas {
        const char* nom;
        std::optional<EmpreintesConnues> empreintes;  // "=" stands for the file's own digest
        bool abime;                                   // the downloaded file differs from its manifest
        std::string attendu;
    } cas[] = {
        {"empreinte connue", EmpreintesConnues{{"outils/t/outil", "="}}, false, tarvik::test::sans_erreur},
        {"aucune empreinte connue", std::nullopt, false, tarvik::test::sans_erreur},
        {"abîmé, relu faute d'empreinte", std::nullopt, true,
         "outils/t/outil ne correspond pas à son empreinte : le fichier téléchargé est abîmé, il sera retéléchargé."},
        {"abîmé, empreinte connue différente", EmpreintesConnues{{"outils/t/outil", "00"}}, true,
         "outils/t/outil ne correspond pas à son empreinte : le fichier téléchargé est abîmé, il sera retéléchargé."},
    };
    for (const auto& c : cas) {
        DossierTemporaire ici;
        racines = {ici / "racine", ici / "racine/donnees"};
        Paquet p(ici / "telechargements/pack");
        p.fichier("outils/t/outil", "#!/bin/sh\n").ecrire();
        // A copy, because the case is const and "=" can be replaced only once the package exists
        // and its digest is known.
        auto empreintes = c.empreintes;
        if (empreintes)
            for (auto& [chemin, e] : *empreintes)
                if (e == "=") e = p.manifeste["fichiers"][0]["sha256"];
        // Changed after ecrire(), so the manifest and its signature stay valid and only the file
        // is wrong.
        if (c.abime) std::ofstream(p.dossier / "outils/t/outil", std::ios::binary) << "#!/bin/XX\n";
        EXPECT_EQ(erreur(p, ModeInstallation::deplacement, empreintes), c.attendu) << c.nom;
        // Moved, or deleted so that the download fetches it again.
        EXPECT_FALSE(fs::exists(p.dossier / "outils/t/outil")) << c.nom;
        EXPECT_EQ(fs::exists(racines.racine / "outils/t/outil"), !c.abime) << c.nom;
        if (!c.abime) {
            // A moved file must get the mode of its top folder as a copied one does, instead of
            // keeping the one it was downloaded with.
            EXPECT_EQ(permissions(racines.racine / "outils/t/outil"), 0755u) << c.nom;
        }
    }
}

TEST_F(Installer, DeplacementVersUnAutreVolumePasseParUneCopieVerifiee) {
    // /dev/shm is a memory file system, apart from the temporary folder's disk.
    struct stat shm {}, tmp {};
    // A rename works only within one file system. Where /dev/shm is missing or shares the
    // temporary folder's device, the case cannot be produced and the test is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(d.chemin().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second volume";
    // The process number in the name keeps two runs at the same time from sharing a folder.
    const fs::path ailleurs = fs::path("/dev/shm") / ("tarvik-deplacement-" + std::to_string(::getpid()));
    Paquet p(ailleurs);
    p.fichier("donnees/carte/c.pmtiles", "carte d'ailleurs").ecrire();
    const Installation i = installer(p, ModeInstallation::deplacement);
    EXPECT_EQ(i.fichiers, 1u);
    EXPECT_EQ(lire_texte(racines.donnees / "carte/c.pmtiles"), "carte d'ailleurs");
    EXPECT_EQ(permissions(racines.donnees / "carte/c.pmtiles"), 0644u);
    // The source is deleted after the copy, so the result is the same as for a plain move.
    EXPECT_FALSE(fs::exists(ailleurs / "donnees/carte/c.pmtiles"));
    EXPECT_TRUE(provisoires(d.chemin()).empty());
    // This folder lies outside the fixture's temporary one, so the test removes it itself.
    fs::remove_all(ailleurs);
}

TEST(LigneInstallation, LueCommeEcriteEtLignesAbimeesRefusees) {
    const Installation i{1766000000, "Cartes", "2026.1", 3, 46};
    EXPECT_EQ(ecrire_installation(i).dump(), R"({"le":1766000000,"nom":"Cartes","version":"2026.1","fichiers":3,"octets":46})");
    EXPECT_EQ(lire_installation(ecrire_installation(i).dump()), i);
    // In order: an empty line, one cut before its closing brace, one without octets, a negative
    // time and an array. Each gives nullopt and not an exception.
    for (const char* ligne : {"", R"({"le":1,"nom":"n","version":"v","fichiers":1)", R"({"le":1,"nom":"n","version":"v","fichiers":1})",
                              R"({"le":-1,"nom":"n","version":"v","fichiers":1,"octets":1})", "[1]"})
        EXPECT_EQ(lire_installation(ligne), std::nullopt) << ligne;
}

// A record lying in one data folder but naming another (copied, or
// written by hand) finishes nothing there: the other folder stays as it was.
TEST(ReprendreInstallation, ARecordNamingAnotherDataFolderMovesNothing) {
    DossierTemporaire ici, ailleurs;
    const fs::path source = ailleurs.ecrire("attente/a.bin", "nouveau");
    // The digest and the size of 7 bytes are the true ones, so the file's content cannot be why
    // nothing moves.
    Sha256 h;
    h.ajouter(std::string_view("nouveau"));
    // The state says files were being put in place, so the record would be carried through if the
    // data folder it names were the one it lies in.
    const nlohmann::json record = {
        {"etat", "mise_en_place"}, {"racine", ailleurs.chemin().string()},
        {"donnees", (ailleurs / "donnees").string()}, {"mode", "deplacement"}, {"manifeste", "00"},
        {"signature", nullptr},
        {"fichiers", {{{"chemin", "donnees/a.bin"}, {"sha256", h.hexadecimal()}, {"octets", 7},
                       {"source", source.string()}, {"existait", false}}}}};
    const fs::path donnees = ici / "donnees";
    fs::create_directories(donnees);
    std::ofstream(donnees / nom_installation_en_cours) << record.dump();
    reprendre_installation(donnees);
    EXPECT_FALSE(fs::exists(ailleurs / "donnees/a.bin"));
    EXPECT_TRUE(fs::exists(source));
    // Left there, it would be read and turned down again at every start.
    EXPECT_FALSE(fs::exists(donnees / nom_installation_en_cours)) << "the record goes";
}

// Writes a record, reads it back field by field, then spoils the size in its text to check that
// the reading refuses it.
TEST(EnregistrementEnCours, LuCommeEcritEtTaillesQuiNeSontPasDesOctetsRefusees) {
    EnCours e;
    e.mise_en_place = true;
    e.racines = {"/R", "/R/donnees"};
    e.mode = ModeInstallation::deplacement;
    e.manifeste = {0x7B, 0x7D};
    e.fichiers = {{"donnees/a.bin", std::string(64, 'a'), 7, "/tmp/a.bin", true}};
    const EnCours relu = analyser_en_cours(texte_en_cours(e));
    EXPECT_TRUE(relu.mise_en_place);
    EXPECT_EQ(relu.racines.donnees, "/R/donnees");
    EXPECT_EQ(relu.manifeste, e.manifeste);
    // The signature was never set and must come back as absent, not as an empty one.
    EXPECT_FALSE(relu.signature);
    EXPECT_EQ(relu.fichiers, e.fichiers);
    // Too large for 64 bits, negative, a fraction, and a number given as text: none may be
    // converted quietly into a size.
    for (const char* octets : {"1e125", "-1", "1.5", "\"7\""}) {
        std::string texte = texte_en_cours(e);
        // The text searched for is 10 characters long, the 7 included, and relies on there being
        // no space after the colon. Were it not found, replace would throw outside the try and
        // fail the test.
        texte.replace(texte.find("\"octets\":7"), 10, std::string("\"octets\":") + octets);
        try {
            analyser_en_cours(texte);
            // Reached only if the reading went through; without it a record wrongly accepted would
            // pass unseen.
            ADD_FAILURE() << octets << " read";
        } catch (const std::exception& err) {
            EXPECT_STREQ(err.what(), "enregistrement d'installation illisible") << octets;
        }
    }
}

}  // namespace
}  // namespace tarvik::app
