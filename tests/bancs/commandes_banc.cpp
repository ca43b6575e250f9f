// Cost of one trivial command through the dispatcher alone, and through the
// whole posting path (invoke key, origin, permissions, dispatch, answer).
#include <benchmark/benchmark.h>

#include "app/noyau/noyau.h"
#include "app/packs/etat_packs.h"

namespace {

using namespace tarvik::app;

class RepondeurMuet final : public Repondeur {
public:
    void reussir(Resultat) override { ++reponses; }
    void echouer(std::string) override { ++reponses; }
    long reponses = 0;
};

void BM_aiguiller_commande(benchmark::State& etat) {
    Noyau noyau(nullptr, "cle");
    noyau.etats().enregistrer(std::make_shared<EtatPacks>());
    auto repondeur = std::make_shared<RepondeurMuet>();
    for (auto _ : etat) {
        Appel appel{"annuler_telechargement_pack", Corps::depuis_json("{}"), {}, "main", Reponse(repondeur)};
        benchmark::DoNotOptimize(noyau.registre().aiguiller_commande_app(std::move(appel), noyau.etats(), noyau.pont(),
                                                                         noyau.execution()));
    }
    if (repondeur->reponses != etat.iterations()) etat.SkipWithError("a call went unanswered");
}
BENCHMARK(BM_aiguiller_commande);

void BM_poster_commande(benchmark::State& etat) {
    const std::string cle = nouvelle_cle_invocation();
    Noyau noyau(nullptr, cle);
    noyau.etats().enregistrer(std::make_shared<EtatPacks>());
    auto repondeur = std::make_shared<RepondeurMuet>();
    for (auto _ : etat) {
        noyau.poster({cle, "interface://app/index.html", "main",
                      Appel{"annuler_telechargement_pack", Corps::depuis_json("{}"), {}, "main", Reponse(repondeur)}});
    }
    if (repondeur->reponses != etat.iterations()) etat.SkipWithError("a call went unanswered");
}
BENCHMARK(BM_poster_commande);

}  // namespace
