// The merge of 100,000 received rows (50,000 stock articles and one
// consumption of each, by reference) into an empty keyed household, and
// beside it, in the same run, the sqlcipher shell replaying the same rows
// as upserts on a copy of the same file, with the same triggers and the
// journal suspended alike. Then a first sync beside copying the file, and
// the cost of one small edit by the household's size, by ranges and by
// whole-log summaries. The files and the shell's script are left in
// TARVIK_BANC_FUSION when it is set.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/capture.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/synchro_foyer/fusion.h"
#include "moteur/synchro_foyer/plages.h"
#include "moteur/synchro_foyer/sommaire.h"
#include "tests/bancs/foyers_banc.h"

namespace {

namespace fs = std::filesystem;
using tarvik::base::Connexion;
namespace sf = tarvik::synchro_foyer;

constexpr const char* cle_banc = "PRAGMA key = \"x'000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F'\";";
constexpr int articles = 50000;

struct Dossier {
    fs::path chemin;
    bool garder;
    ~Dossier() {
        std::error_code ignore;
        if (!garder) fs::remove_all(chemin, ignore);
    }
};

const Dossier& dossier() {
    static const Dossier d = [] {
        const char* choisi = std::getenv("TARVIK_BANC_FUSION");
        Dossier x{choisi ? fs::path(choisi) : fs::temp_directory_path() / ("tarvik-banc-fusion-" + std::to_string(getpid())),
                  choisi != nullptr};
        fs::create_directories(x.chemin);
        return x;
    }();
    return d;
}

Connexion ouvrir(const fs::path& p) {
    auto c = Connexion::ouvrir(p, Connexion::Acces::lecture_ecriture_creation);
    c.executer(cle_banc);
    return c;
}

std::string litteral(const std::string& t) { return tarvik::foyer::litteral_sql(t); }

struct Donnees {
    fs::path vide;                 // the receiving household, empty
    std::vector<std::uint8_t> lot;  // the sender's rows as one batch
    fs::path script;               // the same rows as upserts for the shell
};

const Donnees& donnees() {
    static const Donnees d = [] {
        Donnees x;
        x.vide = dossier().chemin / "vide.sqlite";
        fs::remove(x.vide);
        { auto c = ouvrir(x.vide); tarvik::foyer::preparer_base_foyer(c); }

        const fs::path emetteur = dossier().chemin / "emetteur.sqlite";
        fs::remove(emetteur);
        auto c = ouvrir(emetteur);
        tarvik::foyer::preparer_base_foyer(c);
        c.executer("BEGIN");
        tarvik::foyer::suspendre_journal(c, true);
        auto article = c.preparer(
            "INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement, peremption) VALUES ('eau', ?1, "
            "?2, 'bouteille', 'cellier', '2027-06-01')");
        auto prise = c.preparer("INSERT INTO consommations (article_id, le, quantite) VALUES (?1, '2026-12-01', 1.5)");
        for (int i = 1; i <= articles; ++i) {
            article.reinitialiser();
            article.lier(1, "Eau " + std::to_string(i)).lier(2, 1.0 * (i % 12 + 1)).pas();
            prise.reinitialiser();
            prise.lier(1, std::int64_t{i}).pas();
        }
        tarvik::foyer::suspendre_journal(c, false);
        c.executer("COMMIT");

        // The batch, parents first as the sync service sends it.
        std::vector<std::string> uids;
        for (auto r = c.preparer("SELECT uid FROM synchro_lignes ORDER BY tab = 'consommations', rid"); r.pas();)
            uids.push_back(r.texte(0));
        sf::CacheColonnes cache;
        for (const auto& u : uids) sf::encoder_ligne_synchro(*sf::ligne_a_envoyer(c, u, cache), x.lot);

        // The shell's side: the same rows as upserts, in the same order.
        x.script = dossier().chemin / "upserts.sql";
        std::ofstream sql(x.script);
        sql << "BEGIN;\nPRAGMA secure_delete = ON;\nUPDATE journal_etat SET suspendu = 1;\n";
        for (auto r = c.preparer("SELECT id, nom, quantite FROM stock_articles ORDER BY id"); r.pas();)
            sql << "INSERT INTO stock_articles (id, categorie, nom, quantite, unite, emplacement, peremption) VALUES ("
                << r.entier(0) << ", 'eau', " << litteral(r.texte(1)) << ", " << r.texte(2)
                << ", 'bouteille', 'cellier', '2027-06-01') ON CONFLICT (id) DO UPDATE SET categorie = "
                   "excluded.categorie, nom = excluded.nom, quantite = excluded.quantite, unite = excluded.unite, "
                   "emplacement = excluded.emplacement, peremption = excluded.peremption;\n";
        for (auto r = c.preparer("SELECT id, article_id FROM consommations ORDER BY id"); r.pas();)
            sql << "INSERT INTO consommations (id, article_id, le, quantite) VALUES (" << r.entier(0) << ", "
                << r.entier(1)
                << ", '2026-12-01', 1.5) ON CONFLICT (id) DO UPDATE SET article_id = excluded.article_id, le = "
                   "excluded.le, quantite = excluded.quantite;\n";
        sql << "UPDATE journal_etat SET suspendu = 0;\nCOMMIT;\n";
        return x;
    }();
    return d;
}

void fusion_100000(benchmark::State& etat) {
    const auto& d = donnees();
    const fs::path travail = dossier().chemin / "fusion.sqlite";
    for (auto _ : etat) {
        etat.PauseTiming();
        fs::copy_file(d.vide, travail, fs::copy_options::overwrite_existing);
        {
            tarvik::foyer::EtatFoyer foyer(ouvrir(travail));
            foyer.connexion.executer("PRAGMA foreign_keys = ON; PRAGMA secure_delete = ON; SELECT count(*) FROM sqlite_master");
            std::atomic<bool> arret{false};
            etat.ResumeTiming();
            const auto bilan = sf::recevoir_lot_synchro(foyer, arret, d.lot);
            etat.PauseTiming();
            if (bilan.appliquees != 2 * articles) etat.SkipWithError("rows not all applied");
        }
        etat.ResumeTiming();
    }
}
BENCHMARK(fusion_100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void shell_upserts_100000(benchmark::State& etat) {
    const auto& d = donnees();
    const fs::path copie = dossier().chemin / "shell.sqlite";
    const fs::path entree = dossier().chemin / "shell-entree.sql";
    {
        std::ofstream e(entree);
        e << cle_banc << "\nPRAGMA foreign_keys = ON;\nSELECT count(*) FROM sqlite_master;\n.read " << d.script.string()
          << "\n";
    }
    const std::string commande = "sqlcipher -batch '" + copie.string() + "' < '" + entree.string() + "' > /dev/null";
    for (auto _ : etat) {
        etat.PauseTiming();
        fs::copy_file(d.vide, copie, fs::copy_options::overwrite_existing);
        etat.ResumeTiming();
        if (std::system(commande.c_str()) != 0) etat.SkipWithError("sqlcipher failed");
    }
}
BENCHMARK(shell_upserts_100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A first sync of the notification board's household into an empty keyed
// one, through the session's steps on both databases: the newcomer's
// summary, the choice of the rows it lacks, their batches encoded and
// applied, then the other direction. Beside it, copying the sender's file.
Connexion ouvrir_pour_synchro(const fs::path& p) {
    auto c = ouvrir(p);
    c.executer("PRAGMA foreign_keys = ON; PRAGMA secure_delete = ON; SELECT count(*) FROM sqlite_master");
    return c;
}

fs::path base_vide() { return dossier().chemin / "premiere-vide.sqlite"; }
fs::path base_pleine() { return dossier().chemin / "pleine.sqlite"; }

// The notification board's household (20,000 objects among its rows,
// entered with the journal on) written to a keyed file; then an empty
// household with its own device number.
void preparer_premiere() {
    static const bool fait = [] {
        for (const auto& p : {base_vide(), base_pleine()}) fs::remove(p);
        { auto c = ouvrir(base_vide()); tarvik::foyer::preparer_base_foyer(c); }
        auto memoire = tarvik::bancs::foyer_notifications();
        const std::int64_t version = memoire.version_utilisateur();
        memoire.executer("ATTACH DATABASE " + litteral(base_pleine().string()) +
                         " AS fichier KEY \"x'000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F'\";"
                         "SELECT sqlcipher_export('fichier'); PRAGMA fichier.user_version = " +
                         std::to_string(version) + "; DETACH DATABASE fichier;");
        auto c = ouvrir(base_pleine());
        tarvik::foyer::preparer_base_foyer(c);
        return true;
    }();
    (void)fait;
}

// The rows `uids` of `de` encoded batch by batch and applied to `vers`.
std::int64_t envoyer_lignes(tarvik::foyer::EtatFoyer& de, tarvik::foyer::EtatFoyer& vers, std::span<const std::string> restantes,
                            std::size_t& octets) {
    std::atomic<bool> arret{false};
    std::int64_t appliquees = 0;
    while (!restantes.empty()) {
        sf::LotSynchro lot;
        {
            const std::lock_guard v(de.verrou);
            sf::CacheColonnes cache;
            lot = sf::encoder_lot_synchro(de.connexion, restantes, cache);
        }
        restantes = restantes.subspan(lot.nombre);
        octets += lot.octets.size();
        if (!lot.octets.empty()) appliquees += sf::recevoir_lot_synchro(vers, arret, lot.octets).appliquees;
    }
    return appliquees;
}

// One side's rows sent to the other, batch by batch; the rows applied.
// `octets`, when given, adds up the summary's and the batches' bytes.
std::int64_t envoyer(tarvik::foyer::EtatFoyer& de, tarvik::foyer::EtatFoyer& vers, std::size_t* octets = nullptr) {
    std::vector<std::uint8_t> sommaire;
    {
        const std::lock_guard v(vers.verrou);
        sommaire = sf::sommaire_synchro(vers.connexion);
    }
    std::size_t compte = sommaire.size();
    std::vector<std::string> uids;
    {
        const std::lock_guard v(de.verrou);
        uids = sf::lignes_a_envoyer(de.connexion, sommaire);
    }
    const std::int64_t appliquees = envoyer_lignes(de, vers, uids, compte);
    if (octets) *octets += compte;
    return appliquees;
}

void premiere_synchro_20000(benchmark::State& etat) {
    preparer_premiere();
    const fs::path travail = dossier().chemin / "nouvel-appareil.sqlite";
    for (auto _ : etat) {
        etat.PauseTiming();
        fs::copy_file(base_vide(), travail, fs::copy_options::overwrite_existing);
        {
            tarvik::foyer::EtatFoyer emetteur(ouvrir_pour_synchro(base_pleine()));
            tarvik::foyer::EtatFoyer nouveau(ouvrir_pour_synchro(travail));
            etat.ResumeTiming();
            const std::int64_t recues = envoyer(emetteur, nouveau);
            const std::int64_t rendues = envoyer(nouveau, emetteur);
            etat.PauseTiming();
            if (recues < 20000 || rendues != 0) etat.SkipWithError("rows not all applied");
            etat.counters["lignes"] = static_cast<double>(recues);
        }
        etat.ResumeTiming();
    }
}
BENCHMARK(premiere_synchro_20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same household's file copied, as rsync or cp would on a first sync.
void copie_base_20000(benchmark::State& etat) {
    preparer_premiere();
    const fs::path copie = dossier().chemin / "copie.sqlite";
    for (auto _ : etat) {
        fs::copy_file(base_pleine(), copie, fs::copy_options::overwrite_existing);
        // On disk, as a commit of the merge is.
        const int fd = ::open(copie.c_str(), O_RDONLY);
        if (fd < 0 || ::fsync(fd) != 0) etat.SkipWithError("fsync");
        if (fd >= 0) ::close(fd);
    }
    etat.counters["octets"] = static_cast<double>(fs::file_size(base_pleine()));
}
BENCHMARK(copie_base_20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A session by ranges between two devices: the messages in turn, then each
// side's rows. `octets` adds up the messages' and the batches' bytes.
std::int64_t rapprocher(tarvik::foyer::EtatFoyer& client, tarvik::foyer::EtatFoyer& serveur, std::size_t& octets) {
    const auto index = [](tarvik::foyer::EtatFoyer& f) {
        const std::lock_guard v(f.verrou);
        return sf::IndexJournal::actuel(f.connexion);
    };
    sf::Rapprochement c(index(client)), s(index(serveur));
    std::vector<std::uint8_t> message = c.ouvrir();
    octets += message.size();
    for (sf::Rapprochement* cote = &s;; cote = cote == &s ? &c : &s) {
        auto reponse = cote->repondre(message);
        if (!reponse) break;
        octets += reponse->size();
        message = std::move(*reponse);
    }
    const auto du_serveur = s.lignes_a_envoyer();
    const auto du_client = c.lignes_a_envoyer();
    return envoyer_lignes(serveur, client, du_serveur, octets) + envoyer_lignes(client, serveur, du_client, octets);
}

// One member's note edited on a device of a household of n rows, then the
// session with a device that holds all the rest, by ranges ("plages") and
// by whole-log summaries ("sommaires"): the messages' and batches' bytes,
// and the time of the databases' work.
void petite_modification(benchmark::State& etat) {
    const auto n = static_cast<int>(etat.range(0));
    const bool par_plages = etat.range(1) != 0;
    const fs::path a = dossier().chemin / ("petite-a-" + std::to_string(n) + ".sqlite");
    const fs::path b = dossier().chemin / ("petite-b-" + std::to_string(n) + ".sqlite");
    fs::remove(a);
    {
        auto c = ouvrir(a);
        tarvik::foyer::preparer_base_foyer(c);
        c.executer("BEGIN; INSERT INTO membres (prenom, categorie) VALUES ('Riz', 'adulte');");
        auto article =
            c.preparer("INSERT INTO stock_articles (categorie, nom, quantite, unite) VALUES ('eau', ?1, 1, 'l')");
        for (int i = 1; i < n; ++i) {
            article.reinitialiser();
            article.lier(1, "Eau " + std::to_string(i)).pas();
        }
        c.executer("COMMIT;");
        sf::sommaire_synchro(c);  // the journal sealed, as after a session
    }
    // The other device: the same rows, under a device number of its own.
    fs::copy_file(a, b, fs::copy_options::overwrite_existing);
    ouvrir(b).executer("UPDATE synchro_horloge SET appareil = appareil + 1");
    tarvik::foyer::EtatFoyer de(ouvrir_pour_synchro(a));
    tarvik::foyer::EtatFoyer vers(ouvrir_pour_synchro(b));
    std::size_t octets = 0;
    int note = 0;
    etat.SetLabel(par_plages ? "plages" : "sommaires");
    // A session before, as between devices that have met: the log indexes are kept from it.
    if (par_plages) rapprocher(de, vers, octets);
    for (auto _ : etat) {
        etat.PauseTiming();
        de.connexion.executer("UPDATE membres SET notes = 'note " + std::to_string(++note) + "'");
        octets = 0;
        etat.ResumeTiming();
        const std::int64_t appliquees =
            par_plages ? rapprocher(de, vers, octets) : envoyer(de, vers, &octets) + envoyer(vers, de, &octets);
        if (appliquees < 1 || appliquees > 2)
            etat.SkipWithError("the edit and its journal row did not go across alone");
    }
    etat.counters["octets"] = static_cast<double>(octets);
}
BENCHMARK(petite_modification)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
