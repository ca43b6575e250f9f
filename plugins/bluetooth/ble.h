// The Bluetooth LE central the plugin works through, and what it builds on
// it: the adapter access, the error sentences, the connection to a
// Meshtastic module and its link, the search and the adapter state. The
// central's operations block their caller; each takes its own time limit.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugins/bluetooth/identifiant_ble.h"
#include "radio/poste/poste_ble.h"

namespace tarvik::app {

using std::chrono::milliseconds;

inline constexpr const char* uuid_service_meshtastic = "6ba1b218-15a8-461f-9fa8-5dcae273eafd";
inline constexpr const char* uuid_vers_radio = "f75c76d2-129e-4dad-a1dd-7866124401e7";
inline constexpr const char* uuid_depuis_radio = "2c55e69e-4993-11ed-b878-0242ac120002";
inline constexpr const char* uuid_numero_depuis = "ed9da18c-a800-4f66-a670-aa7547e34453";
// The most an attribute value may hold; a longer read is refused, not kept.
inline constexpr std::size_t taille_max_attribut_ble = 512;

inline constexpr const char* refus_sans_adaptateur = "Aucun adaptateur Bluetooth sur cet ordinateur.";
extern const char* const refus_permission_ble;
extern const char* const liaison_ble_perdue;
extern const char* const module_ble_muet;
extern const char* const module_ble_introuvable;
extern const char* const pas_un_module_meshtastic;
extern const char* const conseil_appairage;

// What the central failed with.
enum class GenreErreurBle { permission, non_connecte, sans_adaptateur, delai_depasse, autre };

class ErreurBle : public std::runtime_error {
public:
    ErreurBle(GenreErreurBle genre, const std::string& description) : std::runtime_error(description), genre(genre) {}
    GenreErreurBle genre;
};

// The user's sentence for a central's failure.
std::string message_erreur_ble(const ErreurBle& erreur);

enum class EtatAdaptateurBle { allume, eteint, indetermine };

struct ProprietesBle {
    std::optional<std::string> nom_local, nom_annonce;
    std::optional<std::int64_t> rssi;
    std::vector<std::string> services;  // advertised service UUIDs, lower case
};

struct CaracteristiqueBle {
    std::string uuid, service;  // lower case
    std::string reference;      // the central's own handle
};

// A subscription to a peripheral's notifications; ended when destroyed.
class FluxNotificationsBle {
public:
    virtual ~FluxNotificationsBle() = default;
};

// Time limits: zero means none. Every operation throws ErreurBle.
class PeripheriqueBle {
public:
    virtual ~PeripheriqueBle() = default;
    // 36 characters in the UUID layout, lower case.
    virtual std::string identifiant() const = 0;
    // None when the central has none for it.
    virtual std::optional<ProprietesBle> proprietes() = 0;
    virtual bool est_connecte(milliseconds delai) = 0;
    virtual void connecter(milliseconds delai) = 0;
    virtual void deconnecter(milliseconds delai) = 0;
    // The characteristics of the discovered services.
    virtual std::vector<CaracteristiqueBle> decouvrir_services(milliseconds delai) = 0;
    virtual void ecrire(const CaracteristiqueBle& c, std::span<const std::uint8_t> valeur, milliseconds delai) = 0;
    virtual std::vector<std::uint8_t> lire(const CaracteristiqueBle& c, milliseconds delai) = 0;
    virtual void abonner(const CaracteristiqueBle& c, milliseconds delai) = 0;
    // `recue` gets each notification's characteristic UUID; `finie` is told
    // once when the stream ends (the peripheral gone or disconnected). Both
    // run on the central's own thread.
    virtual std::unique_ptr<FluxNotificationsBle> notifications(std::function<void(const std::string&)> recue,
                                                                std::function<void()> finie,
                                                                milliseconds delai) = 0;
};

class AdaptateurBle {
public:
    virtual ~AdaptateurBle() = default;
    virtual EtatAdaptateurBle etat() = 0;
    virtual void demarrer_recherche(const std::string& service) = 0;
    virtual void arreter_recherche() = 0;
    // One per identifier, in the adapter's order.
    virtual std::vector<std::shared_ptr<PeripheriqueBle>> peripheriques() = 0;
};

class CentralBle {
public:
    virtual ~CentralBle() = default;
    // The system's adapters, in its order; none when it has none.
    virtual std::vector<std::shared_ptr<AdaptateurBle>> adaptateurs() = 0;
};

// The system's central: BlueZ on the system bus. Without a bus or without
// BlueZ it has no adapter.
std::shared_ptr<CentralBle> central_bluez();

// The monotonic clock and the wait of the scans and the link checks.
struct TempsBle {
    std::function<std::chrono::steady_clock::time_point()> maintenant = [] { return std::chrono::steady_clock::now(); };
    std::function<void(milliseconds)> attendre;  // none: the thread sleeps
};

// The slot: a lock guarding the adapter, empty until first used, then kept.
struct EmplacementAdaptateur {
    std::mutex mutex;
    std::shared_ptr<AdaptateurBle> adaptateur;
};

// What every Bluetooth operation of the program shares.
struct AccesBle {
    std::shared_ptr<EmplacementAdaptateur> emplacement = std::make_shared<EmplacementAdaptateur>();
    std::shared_ptr<CentralBle> central;
    std::shared_ptr<const TempsBle> temps = std::make_shared<TempsBle>();
};

// The adapter in the slot, else the central's first one, stored there.
// Throws Erreur with the sentence.
std::shared_ptr<AdaptateurBle> adaptateur_en_cache(const AccesBle& acces);
// The same, refused when switched off (an undetermined state is tried).
std::shared_ptr<AdaptateurBle> adaptateur_ble(const AccesBle& acces);

// The module's link, connected: throws Erreur with the sentence.
std::unique_ptr<radio::poste::LienBle> connecter_module_ble(const AccesBle& acces, const std::string& identifiant);

struct ModuleTrouve {
    std::string id, nom;
    std::optional<std::int64_t> rssi;
};
// Scans for `duree`, then lists the Meshtastic modules in the adapter's
// order. Throws Erreur with the sentence.
std::vector<ModuleTrouve> rechercher_modules_ble(const AccesBle& acces, milliseconds duree);
// Strongest first, those without a signal strength last, ties in order.
void trier_modules(std::vector<ModuleTrouve>& modules);

struct EtatBluetooth {
    bool disponible = false, allume = false, connecte = false;
};
EtatBluetooth etat_bluetooth(const AccesBle& acces);

}  // namespace tarvik::app
