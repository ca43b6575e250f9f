// The user's settings: the record `Parametres` in six sections, its
// personal part `Personnels`, and the text of the two settings files.
//
// Reading is strict: one wrong value anywhere (a wrong JSON kind, an integer
// with a fraction, negative or too wide, null where no absence is allowed, a
// float that is not finite) makes the whole text unreadable, so a half-read
// file never mixes with defaults. Missing keys take their defaults, unknown
// keys are skipped, and a record may also come as an array read by position.
// Writing puts every key in table order, pretty-printed with two spaces and
// no final newline.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvik::app {

namespace fs = std::filesystem;

struct Messagerie {
    std::string indicatif;  // personal
    std::string port;
    std::string nom_module;
    std::string prereglage = "long-fast";
    bool partager_position = false;
    std::uint32_t intervalle_position_min = 30;
    std::vector<std::string> messages_rapides;  // personal; the defaults come from messagerie_par_defaut
    std::optional<double> latitude;             // personal
    std::optional<double> longitude;            // personal
    std::string port_gps;
    bool station_de_base = false;
    bool wifi_local = false;
    // Written before every channel link shown or handed out; reading takes
    // any text before the last "#".
    std::string prefixe_lien_canal = "https://meshtastic.org/e/#";
    bool operator==(const Messagerie&) const = default;
};

struct Transcription {
    std::string entree;
    float seuil_db = -38.0f;
    std::uint32_t silence_ms = 1200;
    std::uint32_t duree_max_s = 30;
    std::string canal;        // personal (canal_ecoute)
    std::string vocabulaire;  // personal
    bool conserver_audio = false;
    bool operator==(const Transcription&) const = default;
};

struct MisesAJour {
    // Kept in the file for its format; honoured only by development builds
    // (see accepter_non_signes_effectif).
    bool accepter_non_signes = false;
    bool operator==(const MisesAJour&) const = default;
};

struct Packs {
    std::string adresse;  // personal (adresse_packs)
    bool operator==(const Packs&) const = default;
};

struct Securite {
    std::optional<bool> masquer_ecran;  // absent: follow the app lock
    bool operator==(const Securite&) const = default;
};

struct NotificationsPreparation {
    bool actives = true;
    std::uint16_t seuil_peremption_jours = 30;
    std::uint16_t seuil_papiers_jours = 60;
    bool sacs_et_energie = true;
    bool cave = true;
    std::uint16_t sauvegarde_jours = 30;
    bool heures_calmes = true;
    std::string calme_debut = "22:00";
    std::string calme_fin = "07:00";
    bool operator==(const NotificationsPreparation&) const = default;
};

struct NotificationsOperations {
    bool actives = true;
    bool sos_prioritaire = true;
    bool messages_radio = true;
    bool signalements_danger = true;
    bool liaison_radio = true;
    std::uint16_t autonomie_critique_jours = 3;
    std::uint32_t point_situation_min = 120;
    std::uint32_t silence_contact_min = 60;
    bool batterie_faible = true;
    std::uint8_t seuil_batterie_module = 20;
    bool operator==(const NotificationsOperations&) const = default;
};

struct Notifications {
    bool actives = true;
    bool notifications_systeme = true;
    bool mode_discret = false;
    bool son = true;
    bool vibrations = true;
    NotificationsPreparation preparation;
    NotificationsOperations operations;
    bool operator==(const Notifications&) const = default;
};

struct Parametres {
    Messagerie messagerie;
    Transcription transcription;
    MisesAJour mises_a_jour;
    Packs packs;
    Securite securite;
    Notifications notifications;
    bool operator==(const Parametres&) const = default;

    // The default record (five default quick messages included).
    static Parametres par_defaut();
};

// The seven personal fields, in the order of parametres-personnels.json.
struct Personnels {
    std::string indicatif;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::vector<std::string> messages_rapides;
    std::string canal_ecoute;
    std::string vocabulaire;
    std::string adresse_packs;
};

const std::vector<std::string>& messages_rapides_par_defaut();
Messagerie messagerie_par_defaut();
NotificationsPreparation preparation_par_defaut();
Personnels personnels_par_defaut();

Personnels extraire_personnels(const Parametres& p);
void appliquer_personnels(Personnels personnels, Parametres& p);
// Texts byte for byte, lists element by element, positions numerically
// (-0.0 equals 0.0; absent equals only absent).
bool personnels_egaux(const Personnels& a, const Personnels& b);

// Reading a parsed value. A value that breaks the rules throws an Erreur
// naming the setting ("messagerie.latitude") and what was expected.
Parametres parametres_depuis_json(const nlohmann::json& valeur);
Personnels personnels_depuis_json(const nlohmann::json& valeur);

// Reading a file's text: nothing for any defect (a key twice in one object,
// anything but white space after the value, malformed JSON, a wrong value).
std::optional<Parametres> lire_texte_parametres(std::string_view texte);
std::optional<Personnels> lire_texte_personnels(std::string_view texte);

// parametres.json as it lies on disk (never decrypted); nothing when it is
// absent, unreadable, not UTF-8 or not a valid record.
std::optional<Parametres> lire_fichier_parametres(const fs::path& chemin);

// The record as JSON, keys in file order, personal fields as they are.
nlohmann::ordered_json parametres_en_json(const Parametres& p);
nlohmann::ordered_json personnels_en_json(const Personnels& p);

// The files' text: two-space pretty JSON, no final newline. A float that is
// not finite is refused (it would have no readable form).
std::string ecrire_parametres(const Parametres& p);
std::string ecrire_parametres_personnels(const Personnels& p);

// Throws when a float of the record is not finite.
void verifier_nombres_finis(const Parametres& p);

// Whether an unsigned update package may be installed: the setting, and
// only in builds made with TARVIK_DEVELOPPEMENT; release builds never do.
bool accepter_non_signes_effectif(const Parametres& p);

}  // namespace tarvik::app
