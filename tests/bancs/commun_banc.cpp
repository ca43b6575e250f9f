// Costs of the shared helpers that sit on hot paths: folding every text a
// search compares, and the atomic write behind every settings save.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "moteur/commun/fichiers.h"
#include "moteur/commun/motifs.h"
#include "moteur/commun/texte.h"

namespace {

const std::string phrase =
    "En cas d'inondation, coupez l'électricité et le gaz, montez à l'étage avec votre kit d'urgence ; "
    "n'allez pas chercher vos enfants à l'école, l'équipe éducative s'en occupe. ";

void BM_minuscules_sans_accents(benchmark::State& etat) {
    const std::string texte = [&] {
        std::string t;
        for (int i = 0; i < etat.range(0); ++i) t += phrase;
        return t;
    }();
    for (auto _ : etat) benchmark::DoNotOptimize(tarvik::minuscules_sans_accents(texte));
    etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations()) * static_cast<int64_t>(texte.size()));
}
BENCHMARK(BM_minuscules_sans_accents)->Arg(1)->Arg(100);

void BM_motif_unicode(benchmark::State& etat) {
    static const tarvik::Motif appel(R"(\b(appel\w*|call\w*|compose\w*)\b)");
    const std::string texte = tarvik::minuscules_sans_accents(phrase + "Appelez le 112.");
    for (auto _ : etat) benchmark::DoNotOptimize(appel.cherche(texte));
}
BENCHMARK(BM_motif_unicode);

void BM_ecrire_fichier_atomique(benchmark::State& etat) {
    const auto dossier = std::filesystem::temp_directory_path() / "tarvik-banc-ecriture";
    std::filesystem::create_directories(dossier);
    const std::string contenu(static_cast<std::size_t>(etat.range(0)), '{');
    for (auto _ : etat) tarvik::ecrire_fichier_protege(dossier / "parametres.json", tarvik::octets_de(contenu));
    std::filesystem::remove_all(dossier);
}
BENCHMARK(BM_ecrire_fichier_atomique)->Arg(2048)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
