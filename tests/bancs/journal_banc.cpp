// Journal chain costs: sealing a backlog of 10,000 rows, and verifying
// 100,000 sealed rows, on keyed files. The files and the same statements as
// SQL scripts are left in TARVIK_BANC_JOURNAL (when set) for the sqlcipher
// shell to run side by side (tests/bancs/journal_shell.sh).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/journal/journal.h"

namespace {

namespace fs = std::filesystem;
using tarvik::base::Connexion;

// Times chainer_journal on 10,000 unsealed rows and verifier_chaines on 100,000 sealed ones.
// fichier_non_scelle writes the rows; modele_10000 and scelle_100000 each build their file on
// first use, keep its path in a static and write an SQL script for the shell beside it. Sealing
// changes its file, so each iteration takes a new copy of the model, while verification stays on
// one sealed file. Connections go through ouvrir, which applies this raw 32-byte key.
constexpr const char* cle_banc = "PRAGMA key = \"x'000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F'\";";

struct Dossier {
    fs::path chemin;
    // True when TARVIK_BANC_JOURNAL chose the folder: its files must outlive the program for the
    // shell to use them.
    bool garder;
    ~Dossier() {
        std::error_code ignore;
        if (!garder) fs::remove_all(chemin, ignore);
    }
};

const Dossier& dossier() {
    static const Dossier d = [] {
        const char* choisi = std::getenv("TARVIK_BANC_JOURNAL");
        Dossier x{choisi ? fs::path(choisi) : fs::temp_directory_path() / ("tarvik-banc-journal-" + std::to_string(getpid())),
                  choisi != nullptr};
        fs::create_directories(x.chemin);
        return x;
    }();
    return d;
}

Connexion ouvrir(const fs::path& p) {
    auto c = Connexion::ouvrir(p, Connexion::Acces::lecture_ecriture_creation);
    // SQLCipher needs the key before the first statement that touches the file's contents.
    c.executer(cle_banc);
    return c;
}

// A household file holding `n` unsealed rows of this device, like a
// member's changes (about 200 bytes of JSON each).
fs::path fichier_non_scelle(const std::string& nom, int n) {
    const fs::path p = dossier().chemin / nom;
    // A kept folder may still hold the file of an earlier run, whose rows would add to the n asked
    // for.
    fs::remove(p);
    auto c = ouvrir(p);
    tarvik::foyer::preparer_base_foyer(c);
    c.executer("BEGIN");
    // rang and empreinte are left out, for chainer_journal to fill. ?2 is bound once and used
    // twice, so avant and apres hold the same JSON.
    auto r = c.preparer(
        "INSERT INTO journal (le_ms, appareil, auteur_nom, sujet, sujet_uid, action, avant, apres) "
        "VALUES (?1, (SELECT appareil FROM synchro_horloge), 'Ana', 'membres', lower(hex(randomblob(16))), "
        "'modification', ?2, ?2)");
    for (int i = 0; i < n; ++i) {
        r.reinitialiser();
        r.lier(1, std::int64_t{1714550400000} + i)
            .lier(2, R"({"prenom":"Ana","categorie":"adulte","annee_naissance":1980,"poids_kg":61.5,)"
                     R"("traitements":false,"allergies":true,"notes":false,"sac_verifie_le":null,"porte_par":null})")
            .pas();
    }
    c.executer("COMMIT");
    return p;
}

const fs::path& modele_10000() {
    static const fs::path p = [] {
        const fs::path m = fichier_non_scelle("non-scelle-10000.sqlite", 10000);
        // The shell's script: the very updates the sealing runs, in one transaction.
        const fs::path copie = dossier().chemin / "scelle-10000.sqlite";
        // Sealing runs on a copy because m must stay unsealed: the benchmark copies it for each
        // iteration.
        fs::copy_file(m, copie, fs::copy_options::overwrite_existing);
        auto c = ouvrir(copie);
        tarvik::journal::chainer_journal(c);
        std::ofstream sql(dossier().chemin / "scellement.sql");
        sql << "BEGIN;\n";
        // Reads back what chainer_journal wrote and turns each row into one update with its values
        // spelled out, so the shell has only the writing to do.
        auto r = c.preparer("SELECT rang, empreinte, id FROM journal ORDER BY id");
        while (r.pas())
            sql << "UPDATE journal SET rang = " << r.entier(0) << ", empreinte = '" << r.texte(1) << "' WHERE id = "
                << r.entier(2) << ";\n";
        sql << "COMMIT;\n";
        return m;
    }();
    return p;
}

const fs::path& scelle_100000() {
    static const fs::path p = [] {
        const fs::path f = fichier_non_scelle("scelle-100000.sqlite", 100000);
        auto c = ouvrir(f);
        tarvik::journal::chainer_journal(c);
        std::ofstream sql(dossier().chemin / "verification.sql");
        sql << "SELECT count(*) FROM journal;\nSELECT count(*) FROM journal WHERE empreinte IS NULL;\n"
               "SELECT id, rang, le_ms, appareil, auteur_nom, sujet, sujet_uid, action, avant, apres, empreinte "
               "FROM journal WHERE rang IS NOT NULL ORDER BY appareil, rang;\n";
        return f;
    }();
    return p;
}

void scellement_10000(benchmark::State& etat) {
    const fs::path travail = dossier().chemin / "travail.sqlite";
    for (auto _ : etat) {
        etat.PauseTiming();
        // The first call of modele_10000 builds the files, here with the timer paused.
        fs::copy_file(modele_10000(), travail, fs::copy_options::overwrite_existing);
        {
            auto c = ouvrir(travail);
            c.executer("SELECT count(*) FROM sqlite_master");  // the key checked outside the timing
            etat.ResumeTiming();
            benchmark::DoNotOptimize(tarvik::journal::chainer_journal(c));
            // Paused before the closing brace, so that closing the connection is not timed. The
            // timer is resumed after it because the end of the loop expects it to be running.
            etat.PauseTiming();
        }
        etat.ResumeTiming();
    }
}
BENCHMARK(scellement_10000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening, keying and, on the first call, building the file all come before the loop, so only
// verifier_chaines is timed.
void verification_100000(benchmark::State& etat) {
    auto c = ouvrir(scelle_100000());
    for (auto _ : etat) benchmark::DoNotOptimize(tarvik::journal::verifier_chaines(c));
}
BENCHMARK(verification_100000)->Unit(benchmark::kMillisecond);

}  // namespace
