// The device's own settings (display, economy, keys, AI tier, text size,
// language, clock, reading aloud), kept in clear in appareil.json: they are not personal
// data, so they are neither encrypted nor erased with the personal data.
// Also the process-wide economy flag that the radio loop and the idle-engine
// reaper read.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "moteur/assistant/reponse.h"

namespace tarvik::app {

namespace fs = std::filesystem;

enum class ModeEconomie { non, oui, batterie };
// The assistant tier the device setting may force.
using assistant::Palier;
enum class LangueAppareil { fr, en };
enum class AffichageHorloge { lisible, groupe_date_heure, masquee };

struct ReglagesAppareil {
    bool nuit = false;
    std::uint8_t intensite_nuit = 60;
    ModeEconomie economie = ModeEconomie::non;
    std::uint8_t seuil_batterie = 20;
    std::uint32_t veille_ia_min = 2;
    std::uint8_t statut_sos = 6;
    bool sos_volume = false;
    std::optional<std::uint32_t> touche_sos;
    std::optional<std::uint32_t> touche_dictee_assistant;
    std::optional<std::uint32_t> touche_dictee_radio;
    bool raccourcis_dictee = false;
    std::uint32_t verrou_arriere_plan_s = 60;
    bool bruitages = true;
    bool vibrations = true;
    bool bip_evenements = true;
    bool vibrations_evenements = true;
    std::optional<Palier> palier_ia;  // absent: chosen automatically
    std::uint16_t taille_texte = 100;
    std::optional<LangueAppareil> langue;  // absent: automatic
    AffichageHorloge horloge = AffichageHorloge::lisible;
    bool horloge_utc = false;
    // The natural voice's speed and voice when a reading names none.
    double vitesse_lecture = 1.0;
    std::uint8_t voix_lecture = 0;
    bool operator==(const ReglagesAppareil&) const = default;
};

// Economy mode in force (relaxed ordering: readers see a change on their next turn).
extern std::atomic<bool> economie_active;

// "complet", "leger", "minimal", "extraits-seuls"; any other text is an
// unknown-variant error.
Palier lire_palier_ia(std::string_view texte);
std::string_view texte_palier_ia(Palier palier);

// A parsed value as the record: missing keys take their defaults, unknown
// keys are skipped; a wrong type, an integer beyond its width or an unknown
// enumeration text throws an Erreur naming the key.
ReglagesAppareil reglages_appareil_depuis_json(const nlohmann::json& valeur);
// The 23 keys in order, an absent optional as null.
nlohmann::ordered_json reglages_appareil_en_json(const ReglagesAppareil& r);
// appareil.json's text: two-space pretty JSON, no final newline.
std::string ecrire_reglages_appareil(const ReglagesAppareil& r);

// The save rules: intensite_nuit into 10..100, seuil_batterie into 5..80,
// veille_ia_min into 1..60, taille_texte into 80..200, vitesse_lecture
// into 0.5..2.0, voix_lecture into 0..9.
ReglagesAppareil borner_reglages_appareil(ReglagesAppareil r);

// appareil.json, or the defaults when it is missing, unreadable or invalid
// (a key twice included).
ReglagesAppareil lire_reglages_appareil(const fs::path& chemin);

class EtatAppareil {
public:
    EtatAppareil(fs::path chemin, ReglagesAppareil reglages) : chemin(std::move(chemin)), reglages_(std::move(reglages)) {}
    const fs::path chemin;  // appareil.json

    friend ReglagesAppareil copier_reglages_appareil(EtatAppareil& etat);
    friend void enregistrer_reglages_appareil(EtatAppareil& etat, ReglagesAppareil valeur);

private:
    std::mutex mutex_;
    ReglagesAppareil reglages_;
};

ReglagesAppareil copier_reglages_appareil(EtatAppareil& etat);

// Bounds `valeur`, writes appareil.json (through appareil.json.provisoire,
// default mode), sets economie_active for modes non and oui, then replaces
// the record. On failure nothing in memory changes.
void enregistrer_reglages_appareil(EtatAppareil& etat, ReglagesAppareil valeur);

// The interface's economy report: with mode batterie, `active` decides;
// otherwise the record's own mode does.
void signaler_economie(EtatAppareil& etat, bool active);

// Start-up: reads appareil.json and sets economie_active from it.
std::shared_ptr<EtatAppareil> creer_etat_appareil(const fs::path& donnees);

}  // namespace tarvik::app
