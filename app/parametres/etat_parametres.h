// EtatParametres: the current settings in memory and their two files.
//
// parametres.json holds the whole record with the seven personal fields at
// their defaults and is never encrypted; parametres-personnels.json holds
// the personal fields through the protected-folder helpers. Readers take a
// copy (parametres_courants); the one writer (enregistrer_reglages) stores
// the personal file first, then parametres.json, and only then replaces the
// record in memory. One lock guards the record; the loader and the writer
// hold it across their file work, so readers see the old or the new record.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "app/parametres/parametres.h"

namespace tarvik::app {

class EtatParametres {
public:
    EtatParametres(fs::path chemin_parametres, fs::path chemin_personnels, Parametres courant);

    const fs::path chemin_parametres;  // parametres.json
    const fs::path chemin_personnels;  // parametres-personnels.json

    // A full copy of the current record.
    friend Parametres parametres_courants(EtatParametres& etat);
    // True once the personal file has been taken in and may be written.
    friend bool personnels_disponibles(EtatParametres& etat);
    friend void enregistrer_reglages(EtatParametres& etat, Parametres nouveau);
    friend void charger_parametres(EtatParametres& etat);

private:
    std::mutex mutex_;
    Parametres courant_;
    bool personnels_disponibles_ = false;
};

Parametres parametres_courants(EtatParametres& etat);
bool personnels_disponibles(EtatParametres& etat);

// Saves `nouveau` to both files and makes it the current record. Refused,
// with nothing written, when it changes personal values that are locked
// ("Données personnelles verrouillées : déverrouillez Tarvik.") or holds a
// float that is not finite. A write failure leaves the record in memory.
void enregistrer_reglages(EtatParametres& etat, Parametres nouveau);

// Takes the personal file in (at start-up, after an unlock or a restore),
// and moves personal values still found in parametres.json into it. A
// personal file that exists but cannot be read is never overwritten here:
// an encrypted one without its key leaves the personal part locked, a plain
// damaged one leaves the file as it is until the next save.
void charger_parametres(EtatParametres& etat);

// The start-up steps: recovers an interrupted move (parametres.json.clair),
// reads parametres.json (defaults when it gives nothing), builds the state
// with the default personal part and runs charger_parametres; a loading
// failure is printed as "réglages personnels : …" and the start-up goes on.
std::shared_ptr<EtatParametres> creer_etat_parametres(const fs::path& donnees);

// parametres.json.clair beside parametres.json.
fs::path chemin_parametres_clair(const fs::path& chemin_parametres);

}  // namespace tarvik::app
