// Usage measurement: the shared state (the path of mesure.json and the
// lock that serialises every read-modify-write of it), the record with its
// reader and writer, the first day taken at start-up, the recording of
// set-up steps, and the anonymous reports to the maker's web service: an
// opening report at most once a UTC day and a journey report of the steps
// reached, from a background thread and 20 s after a burst of steps.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "moteur/commun/horloge.h"

namespace tarvik::app {

namespace fs = std::filesystem;

// The waits of the measurement, and how a wait is made (tests shorten or
// record them instead of sleeping).
struct DelaisMesure {
    std::chrono::milliseconds avant_premiere_verification{std::chrono::seconds(60)};
    std::chrono::milliseconds entre_verifications{std::chrono::seconds(1800)};
    std::chrono::milliseconds avant_signalement_parcours{std::chrono::seconds(20)};
    std::function<void(std::chrono::milliseconds)> attendre;  // empty: sleep, ended early by a stop
};

struct EtatMesure {
    explicit EtatMesure(fs::path chemin, const Horloge& horloge = horloge_systeme(), DelaisMesure delais = {})
        : chemin(std::move(chemin)), horloge(horloge), delais(std::move(delais)) {}
    const fs::path chemin;  // mesure.json
    const Horloge& horloge;  // gives "today"
    const DelaisMesure delais;
    std::mutex mutex;
    std::atomic<bool> signalement_prevu{false};  // a deferred journey report is waiting
};

// Day numbers are whole days since 1970-01-01 UTC.
struct Mesure {
    bool active = true;
    std::optional<std::uint64_t> premier_jour;
    std::optional<std::uint64_t> signale_le;
    bool anterieur = false;
    std::vector<std::string> etapes;
    std::vector<std::string> etapes_signalees;

    bool operator==(const Mesure&) const = default;
};

// The record, or the default one when the file is missing, unreadable,
// not UTF-8 or not a valid record; never fails. Unknown keys are ignored.
Mesure lire_mesure(const fs::path& chemin);
// Compact JSON in the record's key order, through mesure.json.provisoire
// and a rename; creates the folder when missing.
void ecrire_mesure(EtatMesure& etat, const Mesure& mesure);

// 0 before 1970.
std::uint64_t jour_depuis_1970(std::int64_t ms_depuis_1970);

// At start-up, when the record has no first day yet: the day of the oldest
// entry of the data folder (other than mesure.json) when it is before today,
// marking the installation as older than the measurement, else today.
// A write failure is printed on the standard error stream.
void fixer_premier_jour(EtatMesure& etat, const Horloge& horloge);

// Records a set-up step of the journey, under the state's lock: only the
// known steps, once each, and only a journey begun on a first run.
// Answers true when the step was written (a report would then be due).
bool noter_etape_parcours(EtatMesure& etat, const std::string& etape, bool premiere);

// The age bucket of an installation first used on `premier_jour`: "j0",
// "j1", "j2-7", "j8-30" or "j31-plus" (a first day after today is "j0").
std::string anciennete(std::uint64_t aujourd_hui, std::uint64_t premier_jour);

// One check of the opening report: when measurement is on, no report was
// delivered today and the service answers, posts it and, delivered, records
// today. Failures are lines on the standard error stream.
void signaler_ouverture(EtatMesure& etat);

// One journey report attempt: the recorded steps not yet delivered, in
// their order. Failures are lines on the standard error stream.
void signaler_parcours(EtatMesure& etat);

// After a step was recorded: schedules one journey report after the
// deferral, unless one is already waiting (it will carry this step too).
void prevoir_signalement_parcours(const std::shared_ptr<EtatMesure>& etat);

// The measurement thread: the first check after a minute, then one every
// half hour (opening report, then journey report), until `arret` is asked
// (a wait ends at once then).
void boucle_mesure(std::shared_ptr<EtatMesure> etat, std::stop_token arret = {});

}  // namespace tarvik::app
