// A linked device for tests: a household database in memory with the real
// schema, a group record in a temporary data folder, a clock the test moves
// and the events it emitted.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/appareils_lies/etat_liaison.h"
#include "moteur/foyer/ouverture.h"
#include "radio/poste/json_poste.h"
#include "tests/kit/kit.h"

namespace tarvik::app::test {

// Moves only when told to, or by the time a wait asks for.
struct HorlogeEssai {
    // Copies of the clock share this one counter, so every device given a copy sees the same time,
    // and the functions made by liaison() keep it alive.
    std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(0);
    void avancer(std::chrono::milliseconds d) const { *ms += d.count(); }
    std::chrono::steady_clock::time_point maintenant() const {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms->load()));
    }
    // Gives the service three functions over the same counter: a steady time, a wall time in ms
    // that starts at 1,700,000,000,000, and a wait. The wait adds its whole length to the clock
    // but really sleeps 1 ms, so 30 s pass at once while other threads still get to run.
    HorlogeLiaison liaison() const {
        auto m = ms;
        return {[m] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(m->load())); },
                [m] { return static_cast<std::uint64_t>(1'700'000'000'000 + m->load()); },
                [m](std::chrono::milliseconds d) {
                    *m += d.count();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }};
    }
};

inline Cle32 cle_essai(std::uint8_t octet) {
    Cle32 c;
    // Wraps modulo 256: cle_essai(1) holds the bytes 7 to 38. As 7 is odd, two different arguments
    // give different first bytes, hence different keys.
    for (std::size_t i = 0; i < 32; ++i) c.data()[i] = static_cast<std::uint8_t>(octet * 7 + i);
    return c;
}

struct AppareilEssai {
    explicit AppareilEssai(radio::reseau::ConfigReseau reseau = radio::reseau::config_reseau_essai(),
                           HorlogeEssai h = {})
        : horloge(std::move(h)) {
        // Built in the body, once the other members exist, since the functions handed over capture
        // this and read them later. The mutex member makes the device impossible to copy or move,
        // so the captured pointer stays good.
        etat = charger_etat_liaison(
            dossier.chemin(),
            ServicesLiaison{foyer, [this] { return indicatif; },
                            [this]() -> std::optional<std::string> { return nom_groupe; },
                            [this](std::string_view e) {
                                // Events can arrive from the threads of a running service while
                                // the test reads the list.
                                const std::lock_guard v(mutex);
                                evenements.emplace_back(e);
                            },
                            std::move(reseau), horloge.liaison()});
    }
    // Stops the service before the members go, as its functions still use the mutex, the events
    // and the names.
    ~AppareilEssai() { arreter_liaison_foyer(*etat); }

    void rejoindre(const Cle32& cle, bool actif = true, std::string nom = "") {
        enregistrer_groupe(*etat, appareils_lies::Enregistre{texte_cle_groupe(cle), actif, std::move(nom), {}});
    }
    void numeroter(std::int64_t appareil) {
        const std::lock_guard v(foyer->verrou);
        foyer->connexion.executer("UPDATE synchro_horloge SET appareil = " + std::to_string(appareil));
    }
    void sql(const std::string& texte) {
        const std::lock_guard v(foyer->verrou);
        foyer->connexion.executer(texte);
    }
    std::vector<std::string> prenoms() {
        const std::lock_guard v(foyer->verrou);
        std::vector<std::string> liste;
        // The statement lives inside the loop, so it is gone before the lock on the connection is
        // released.
        for (auto r = foyer->connexion.preparer("SELECT prenom FROM membres ORDER BY prenom"); r.pas();)
            liste.push_back(r.texte(0));
        return liste;
    }
    std::size_t compte(std::string_view evenement) {
        const std::lock_guard v(mutex);
        return static_cast<std::size_t>(std::count(evenements.begin(), evenements.end(), evenement));
    }
    void oublier_evenements() {
        const std::lock_guard v(mutex);
        evenements.clear();
    }
    std::optional<std::string> erreur() {
        const std::lock_guard v(etat->verrou_erreur);
        return etat->erreur;
    }

    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    std::string indicatif;
    std::optional<std::string> nom_groupe;
    HorlogeEssai horloge;
    std::mutex mutex;
    std::vector<std::string> evenements;
    std::shared_ptr<EtatLiaison> etat;
};

}  // namespace tarvik::app::test
