// The notification engine recomputes every item on each request: the whole
// evaluation on a household of 20,000 objects, 5,000 stock articles and
// 500 reminders, with a running operation, go-bags and consumption logged,
// and the preparation review of every place (without map layers) for the
// priority findings. Counted in full reads of the same household's objects.
#include <benchmark/benchmark.h>

#include <string>

#include "moteur/base/sqlite.h"
#include "moteur/notifications/alertes.h"
#include "moteur/notifications/magasin.h"
#include "moteur/preparation/revue.h"
#include "tests/bancs/foyers_banc.h"
#include "tests/bancs/lectures_banc.h"

namespace {

using tarvik::base::Connexion;
namespace notifications = tarvik::notifications;

Connexion& grand_foyer() {
    static Connexion c = tarvik::bancs::foyer_notifications();
    return c;
}

// Nothing kept (`evaluation_complete`): every fact is read afresh; or one
// object changed since the last evaluation (`evaluation_apres_un_objet`).
void evaluer(benchmark::State& etat, bool tout_oublie) {
    auto& c = grand_foyer();
    notifications::ReglagesMoteurNotifications reglages;
    tarvik::bancs::Lectures lectures(c, etat);
    std::size_t alertes = 0;
    const auto seam = [] {
        return tarvik::preparation::revues_des_lieux(std::nullopt, std::nullopt, std::nullopt, nullptr,
                                                     tarvik::horloge_systeme());
    };
    // The last evaluation, which the one after a change follows.
    if (!tout_oublie) {
        reglages.revue_preparation = seam();
        benchmark::DoNotOptimize(notifications::calculer_notifications(c, reglages));
    }
    for (auto _ : etat) {
        if (!tout_oublie) tarvik::bancs::changer_un_objet(etat, c);
        tarvik::bancs::oublier_si_froid(etat, c, tout_oublie);
        lectures.mesurer([&] {
            // As the board does: one review seam per evaluation.
            reglages.revue_preparation = seam();
            auto resultat = notifications::calculer_notifications(c, reglages);
            alertes = resultat.alertes.size();
            benchmark::DoNotOptimize(resultat);
        });
    }
    etat.counters["alertes"] = static_cast<double>(alertes);
    etat.counters["lectures"] = lectures.lectures();
}
void evaluation_complete(benchmark::State& etat) { evaluer(etat, true); }
BENCHMARK(evaluation_complete)->Unit(benchmark::kMillisecond);
void evaluation_apres_un_objet(benchmark::State& etat) { evaluer(etat, false); }
BENCHMARK(evaluation_apres_un_objet)->Unit(benchmark::kMillisecond);

// One acknowledgement (set, then lifted at the next turn), then the
// evaluation: only the board's own tables changed.
void evaluation_apres_acquittement(benchmark::State& etat) {
    auto& c = grand_foyer();
    notifications::ReglagesMoteurNotifications reglages;
    reglages.revue_preparation = tarvik::preparation::revues_des_lieux(std::nullopt, std::nullopt, std::nullopt,
                                                                       nullptr, tarvik::horloge_systeme());
    const auto premiere = notifications::calculer_notifications(c, reglages).alertes.front();
    notifications::AcquittementNotification item{premiere.cle, premiere.empreinte, premiere.mode, premiere.priorite,
                                                 premiere.categorie, "", ""};
    tarvik::bancs::Lectures lectures(c, etat);
    bool acquittee = false;
    for (auto _ : etat) {
        lectures.mesurer([&] {
            if (acquittee) notifications::effacer_etat_notification(c, item.cle);
            else notifications::acquitter_alerte(c, item);
            acquittee = !acquittee;
            reglages.revue_preparation = tarvik::preparation::revues_des_lieux(
                std::nullopt, std::nullopt, std::nullopt, nullptr, tarvik::horloge_systeme());
            benchmark::DoNotOptimize(notifications::calculer_notifications(c, reglages));
        });
    }
    etat.counters["lectures"] = lectures.lectures();
}
BENCHMARK(evaluation_apres_acquittement)->Unit(benchmark::kMillisecond);

}  // namespace
