// Household database costs: the opening chain, as the vault runs it, on an
// empty household and on one of 10,000 objects (the two must stay close:
// an opening should not grow with the household), and one small write with
// its capture triggers.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/objets/migrations_objets.h"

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

// The opening the vault runs, the object migrations included.
void ouvrir(Connexion& c) { tarvik::foyer::preparer_base_foyer(c, tarvik::objets::migrations_des_objets()); }

FichierTemporaire fichier_foyer(const char* nom, int objets) {
    const fs::path p = fs::temp_directory_path() / ("tarvik-banc-" + std::string(nom) + "-" + std::to_string(getpid()) + ".sqlite");
    fs::remove(p);
    auto c = Connexion::ouvrir(p, Connexion::Acces::lecture_ecriture_creation);
    ouvrir(c);
    c.executer("BEGIN; INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal');");
    auto inserer = c.preparer(
        "INSERT INTO objets (habitation_id, genre, nom, quantite, ajoute_le) VALUES (1, 'eau', ?1, 1, '2024-01-01')");
    for (int i = 0; i < objets; ++i) {
        inserer.reinitialiser();
        inserer.lier(1, "objet " + std::to_string(i)).pas();
    }
    c.executer("COMMIT;");
    return {p};
}

fs::path fichier_de_10000_objets() {
    static const FichierTemporaire fichier = fichier_foyer("foyer", 10000);
    return fichier.chemin;
}

fs::path fichier_foyer_vide() {
    static const FichierTemporaire fichier = fichier_foyer("foyer-vide", 0);
    return fichier.chemin;
}

void ouvertures(benchmark::State& etat, const fs::path& chemin) {
    for (auto _ : etat) {
        auto c = Connexion::ouvrir(chemin, Connexion::Acces::lecture_ecriture_creation);
        ouvrir(c);
    }
}

// The same place, no objects: the yardstick of the next one.
void ouverture_foyer_vide(benchmark::State& etat) { ouvertures(etat, fichier_foyer_vide()); }
BENCHMARK(ouverture_foyer_vide)->Unit(benchmark::kMillisecond);

void ouverture_10000_objets(benchmark::State& etat) { ouvertures(etat, fichier_de_10000_objets()); }
BENCHMARK(ouverture_10000_objets)->Unit(benchmark::kMillisecond);

void petite_ecriture_avec_capture(benchmark::State& etat) {
    const auto chemin = fichier_de_10000_objets();
    auto c = Connexion::ouvrir(chemin, Connexion::Acces::lecture_ecriture_creation);
    ouvrir(c);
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
    ouvrir(c);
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
