// Household database costs: the opening chain on a household of 10,000
// objects (every opening rebuilds the capture and checks the log), and one
// small write with its capture triggers.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/ouverture.h"

namespace {

namespace fs = std::filesystem;
using tarvik::base::Connexion;

// Removed when the program ends.
struct FichierTemporaire {
    fs::path chemin;
    ~FichierTemporaire() {
        std::error_code ignore;
        fs::remove(chemin, ignore);
        fs::remove(fs::path(chemin.string() + "-journal"), ignore);
    }
};

fs::path fichier_de_10000_objets() {
    static const FichierTemporaire fichier{[] {
        const fs::path p = fs::temp_directory_path() / ("tarvik-banc-foyer-" + std::to_string(getpid()) + ".sqlite");
        fs::remove(p);
        auto c = Connexion::ouvrir(p, Connexion::Acces::lecture_ecriture_creation);
        tarvik::foyer::preparer_base_foyer(c);
        c.executer("BEGIN; INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal');");
        auto inserer = c.preparer(
            "INSERT INTO objets (habitation_id, genre, nom, quantite, ajoute_le) VALUES (1, 'eau', ?1, 1, '2024-01-01')");
        for (int i = 0; i < 10000; ++i) {
            inserer.reinitialiser();
            inserer.lier(1, "objet " + std::to_string(i)).pas();
        }
        c.executer("COMMIT;");
        return p;
    }()};
    return fichier.chemin;
}

void ouverture_10000_objets(benchmark::State& etat) {
    const auto chemin = fichier_de_10000_objets();
    for (auto _ : etat) {
        auto c = Connexion::ouvrir(chemin, Connexion::Acces::lecture_ecriture_creation);
        tarvik::foyer::preparer_base_foyer(c);
    }
}
BENCHMARK(ouverture_10000_objets)->Unit(benchmark::kMillisecond);

void petite_ecriture_avec_capture(benchmark::State& etat) {
    const auto chemin = fichier_de_10000_objets();
    auto c = Connexion::ouvrir(chemin, Connexion::Acces::lecture_ecriture_creation);
    tarvik::foyer::preparer_base_foyer(c);
    auto modifier = c.preparer("UPDATE objets SET quantite = ?1 WHERE id = 5000");
    double q = 1;
    for (auto _ : etat) {
        modifier.reinitialiser();
        modifier.lier(1, q += 1).pas();  // its own transaction: journal file written and deleted
    }
}
BENCHMARK(petite_ecriture_avec_capture)->Unit(benchmark::kMicrosecond);

void petite_ecriture_sans_capture(benchmark::State& etat) {
    const auto chemin = fichier_de_10000_objets();
    auto c = Connexion::ouvrir(chemin, Connexion::Acces::lecture_ecriture_creation);
    tarvik::foyer::preparer_base_foyer(c);
    c.executer("DROP TRIGGER synchro_objets_modif");  // restored at the next opening
    auto modifier = c.preparer("UPDATE objets SET quantite = ?1 WHERE id = 5000");
    double q = 1;
    for (auto _ : etat) {
        modifier.reinitialiser();
        modifier.lier(1, q += 1).pas();
    }
}
BENCHMARK(petite_ecriture_sans_capture)->Unit(benchmark::kMicrosecond);

}  // namespace
