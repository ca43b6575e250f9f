/*
 * Finds a Meshtastic module, connects to it and serves the open link, through the adapter and
 * peripheral interfaces of ble.h. Searching and connecting both start at adaptateur_ble, which
 * takes the cached adapter and refuses one that is switched off. Connecting then looks the
 * peripheral up by identifier, discovers its characteristics, opens the notification stream and
 * subscribes, in that order. The stream's callbacks set two atomic flags that the link shares and
 * donnees_signalees polls. A caught ErreurBle becomes an Erreur with a message for the user, or is
 * dropped where the work can go on without the failed call.
 */
#include <algorithm>
#include <thread>

#include "moteur/commun/erreur.h"
#include "plugins/bluetooth/ble.h"

namespace tarvik::app {

const char* const refus_permission_ble =
    "Tarvik n'a pas le droit d'utiliser le Bluetooth : autorisez-le dans les réglages de confidentialité du "
    "système (macOS : Réglages Système, Confidentialité et sécurité, Bluetooth).";
const char* const liaison_ble_perdue =
    "Liaison Bluetooth perdue avec le module : hors de portée, éteint, ou pris par un autre appareil.";
const char* const module_ble_muet = "Le module ne répond pas : est-il allumé et à portée ?";
const char* const module_ble_introuvable =
    "Module Bluetooth introuvable : vérifiez qu'il est allumé, à portée, et qu'il n'est pas déjà relié à un autre "
    "appareil (un module Meshtastic n'accepte qu'une liaison à la fois).";
const char* const pas_un_module_meshtastic =
    "Ce périphérique Bluetooth n'est pas un module Meshtastic, ou son micrologiciel est trop ancien (2.0 au moins).";
// Screenless Meshtastic modules use the fixed PIN 123456 unless it was changed.
const char* const conseil_appairage =
    "Le module refuse l'accès sans appairage : saisissez le code PIN quand le système le demande (code affiché sur "
    "l'écran du module, 123456 s'il n'a pas d'écran), ou appairez-le d'abord dans les réglages Bluetooth de "
    "l'ordinateur, puis reconnectez.";

namespace {

constexpr milliseconds delai_connexion{20'000};
constexpr milliseconds delai_decouverte{20'000};
constexpr milliseconds delai_flux{10'000};
constexpr milliseconds delai_abonnement{10'000};
constexpr milliseconds delai_deconnexion_echec{10'000};
constexpr milliseconds delai_echange{10'000};
constexpr milliseconds delai_liberation{3'000};
// With a 250 ms pause between lookups, 20,000 ms allows at most 81 of them: one at the start and
// one after each of 80 pauses.
constexpr milliseconds duree_recherche_module{20'000};
constexpr milliseconds pas_recherche_module{250};
// donnees_signalees may be polled much faster than this; between two checks it reads only the
// flags.
constexpr milliseconds intervalle_controle{2'000};
// A hung stack must not hold the station or the exit.
constexpr milliseconds delai_est_connecte{10'000};

// Being noreturn, it can end a catch block in a function that must return a value.
[[noreturn]] void echouer(const ErreurBle& e) { throw Erreur(message_erreur_ble(e)); }

// A wait supplied in TempsBle replaces the real sleep, so it should go with the clock supplied
// there: the search loop measures its limit on that clock.
void attendre(const TempsBle& temps, milliseconds d) {
    if (temps.attendre) temps.attendre(d);
    else std::this_thread::sleep_for(d);
}

// Null means that the adapter does not list the device at the moment, which connecter_module_ble
// takes as a reason to search. A failure of the stack is thrown instead.
std::shared_ptr<PeripheriqueBle> peripherique_par_id(AdaptateurBle& adaptateur, const std::string& identifiant) {
    try {
        for (auto& p : adaptateur.peripheriques())
            if (p && p->identifiant() == identifiant) return p;
    } catch (const ErreurBle& e) {
        echouer(e);
    }
    return nullptr;
}

// The service must match as well as the UUID, so the same UUID under another service is passed
// over. The reference points into `liste`: copy it if it must outlive the vector.
const CaracteristiqueBle& caracteristique_ble(const std::vector<CaracteristiqueBle>& liste, const char* uuid) {
    for (const CaracteristiqueBle& c : liste)
        if (c.uuid == uuid && c.service == uuid_service_meshtastic) return c;
    throw Erreur(pas_un_module_meshtastic);
}

// Properties that could not be read count as "not a Meshtastic module".
bool annonce_meshtastic(const std::optional<ProprietesBle>& p) {
    return p && std::find(p->services.begin(), p->services.end(), uuid_service_meshtastic) != p->services.end();
}

// Keeps one unreadable device from failing a whole listing.
std::optional<ProprietesBle> proprietes_ou_rien(PeripheriqueBle& p) {
    try {
        return p.proprietes();
    } catch (const ErreurBle&) {
        return std::nullopt;
    }
}

// Owns the notification stream and keeps the peripheral for the life of the link. The flags are
// held by shared_ptr here and in the callbacks, so a callback that runs late still writes to live
// memory.
class LienBleModule final : public radio::poste::LienBle {
public:
    using Drapeau = std::shared_ptr<std::atomic<bool>>;
    LienBleModule(std::shared_ptr<PeripheriqueBle> peripherique, CaracteristiqueBle vers, CaracteristiqueBle depuis,
                  Drapeau signalees, Drapeau perdu, std::unique_ptr<FluxNotificationsBle> flux,
                  std::shared_ptr<const TempsBle> temps)
        : peripherique_(std::move(peripherique)), vers_(std::move(vers)), depuis_(std::move(depuis)),
          temps_(std::move(temps)), signalees_(std::move(signalees)), perdu_(std::move(perdu)),
          dernier_controle_(temps_->maintenant()), flux_(std::move(flux)) {}

    // The stream is closed explicitly because members are destroyed only after this body, which
    // would be after the disconnection.
    ~LienBleModule() override {
        flux_.reset();
        try {
            // An exception leaving a destructor would end the program, so a failed disconnection
            // is dropped.
            peripherique_->deconnecter(delai_liberation);
        } catch (const ErreurBle&) {
        }
    }

    void ecrire(std::span<const std::uint8_t> octets) override {
        try {
            peripherique_->ecrire(vers_, octets, delai_echange);
        } catch (const ErreurBle& e) {
            echec(e);
        }
    }

    std::vector<std::uint8_t> lire() override {
        try {
            return peripherique_->lire(depuis_, delai_echange);
        } catch (const ErreurBle& e) {
            echec(e);
        }
    }

    // Tells whether something was signalled since the last call. Several notifications between two
    // calls give a single true, so the answer does not say how many packets wait. Throws once the
    // link is lost.
    bool donnees_signalees() override {
        if (perdu_->load()) throw Erreur(liaison_ble_perdue);
        const auto maintenant = temps_->maintenant();
        // With the last check at 1,000 ms, a call at 2,900 ms skips the query and one at 3,000 ms
        // makes it.
        if (maintenant >= dernier_controle_ && maintenant - dernier_controle_ >= intervalle_controle) {
            dernier_controle_ = maintenant;
            // Stays false if the query throws: a state that cannot be read counts as a lost link.
            bool connecte = false;
            try {
                connecte = peripherique_->est_connecte(delai_est_connecte);
            } catch (const ErreurBle&) {
            }
            if (!connecte) {
                // Nothing sets this flag back, so every later poll throws at once and a failed
                // read or write reports the loss too.
                perdu_->store(true);
                throw Erreur(liaison_ble_perdue);
            }
        }
        // Reading and clearing are one atomic step; with a separate load and store, a notification
        // arriving between them would be wiped out.
        return signalees_->exchange(false);
    }

private:
    // Once the loss is known, it replaces whatever error the stack gave for the exchange.
    [[noreturn]] void echec(const ErreurBle& e) {
        if (perdu_->load()) throw Erreur(liaison_ble_perdue);
        echouer(e);
    }

    std::shared_ptr<PeripheriqueBle> peripherique_;
    CaracteristiqueBle vers_, depuis_;
    // Must stay declared before dernier_controle_, whose initialiser calls temps_->maintenant():
    // members are initialised in declaration order, whatever the constructor's list says.
    std::shared_ptr<const TempsBle> temps_;
    Drapeau signalees_, perdu_;
    std::chrono::steady_clock::time_point dernier_controle_;
    std::unique_ptr<FluxNotificationsBle> flux_;
};

}  // namespace

// Only `autre` leaves the switch and shows the stack's own text; the other kinds have a fixed
// sentence.
std::string message_erreur_ble(const ErreurBle& erreur) {
    switch (erreur.genre) {
        case GenreErreurBle::permission: return refus_permission_ble;
        case GenreErreurBle::non_connecte: return liaison_ble_perdue;
        case GenreErreurBle::sans_adaptateur: return refus_sans_adaptateur;
        case GenreErreurBle::delai_depasse: return module_ble_muet;
        case GenreErreurBle::autre: break;
    }
    return std::string("Erreur Bluetooth : ") + erreur.what();
}

// The mutex is free while the system is asked for its adapters, so a slow answer does not block a
// caller who could use the cache. Failures are not cached: the next call asks again.
std::shared_ptr<AdaptateurBle> adaptateur_en_cache(const AccesBle& acces) {
    {
        std::lock_guard v(acces.emplacement->mutex);
        if (acces.emplacement->adaptateur) return acces.emplacement->adaptateur;
    }
    std::vector<std::shared_ptr<AdaptateurBle>> adaptateurs;
    try {
        // Without a central the list stays empty and ends in the same refusal as a computer with
        // no adapter.
        if (acces.central) adaptateurs = acces.central->adaptateurs();
    } catch (const ErreurBle& e) {
        echouer(e);
    }
    if (adaptateurs.empty() || !adaptateurs.front()) throw Erreur(refus_sans_adaptateur);
    std::lock_guard v(acces.emplacement->mutex);
    acces.emplacement->adaptateur = std::move(adaptateurs.front());
    // The returned pointer is copied before the lock is released.
    return acces.emplacement->adaptateur;
}

// The adapter is cached but its state is asked at each call, so switching Bluetooth on takes
// effect at the next try. Only `eteint` is refused; any other state passes.
std::shared_ptr<AdaptateurBle> adaptateur_ble(const AccesBle& acces) {
    auto adaptateur = adaptateur_en_cache(acces);
    EtatAdaptateurBle etat{};
    try {
        etat = adaptateur->etat();
    } catch (const ErreurBle& e) {
        echouer(e);
    }
    if (etat == EtatAdaptateurBle::eteint)
        throw Erreur("Le Bluetooth de l'ordinateur est éteint : allumez-le, puis réessayez.");
    return adaptateur;
}

// A device the adapter already lists skips the search, and one already connected skips the
// connection. On success the returned link takes over the duty to disconnect.
std::unique_ptr<radio::poste::LienBle> connecter_module_ble(const AccesBle& acces, const std::string& identifiant) {
    const auto adaptateur = adaptateur_ble(acces);
    const TempsBle& temps = *acces.temps;
    auto peripherique = peripherique_par_id(*adaptateur, identifiant);
    if (!peripherique) {
        try {
            adaptateur->demarrer_recherche(uuid_service_meshtastic);
        } catch (const ErreurBle& e) {
            echouer(e);
        }
        const auto debut = temps.maintenant();
        try {
            for (;;) {
                peripherique = peripherique_par_id(*adaptateur, identifiant);
                if (peripherique) break;
                // Tested after the lookup, so the last pause is still followed by one more look at
                // the list.
                if (temps.maintenant() - debut >= duree_recherche_module) throw Erreur(module_ble_introuvable);
                attendre(temps, pas_recherche_module);
            }
        } catch (...) {
            // The search must stop whatever ended the loop. The inner catch keeps a failed stop
            // from replacing the first error, which the bare throw passes on.
            try {
                adaptateur->arreter_recherche();
            } catch (const ErreurBle&) {
            }
            throw;
        }
        try {
            adaptateur->arreter_recherche();
        } catch (const ErreurBle&) {
        }
    }

    // A failed query leaves this false, which leads to a connection attempt instead of an error.
    bool connecte = false;
    try {
        connecte = peripherique->est_connecte(delai_est_connecte);
    } catch (const ErreurBle&) {
    }
    if (!connecte) {
        try {
            peripherique->connecter(delai_connexion);
        } catch (const ErreurBle& e) {
            throw Erreur("Connexion Bluetooth impossible : " + message_erreur_ble(e));
        }
    }

    // The device is connected from here on, and the handler at the end, which disconnects it,
    // catches only Erreur. Each ErreurBle inside must therefore be converted first.
    try {
        std::vector<CaracteristiqueBle> caracteristiques;
        try {
            caracteristiques = peripherique->decouvrir_services(delai_decouverte);
        } catch (const ErreurBle& e) {
            echouer(e);
        }
        const CaracteristiqueBle vers = caracteristique_ble(caracteristiques, uuid_vers_radio);
        const CaracteristiqueBle depuis = caracteristique_ble(caracteristiques, uuid_depuis_radio);
        const CaracteristiqueBle numero = caracteristique_ble(caracteristiques, uuid_numero_depuis);
        // Starts true so that the first poll reports data without any notification, and packets
        // queued before the subscription get read.
        auto signalees = std::make_shared<std::atomic<bool>>(true);
        auto perdu = std::make_shared<std::atomic<bool>>(false);
        std::unique_ptr<FluxNotificationsBle> flux;
        try {
            // Opened before the subscription, so that the first notification already has a
            // listener.
            flux = peripherique->notifications(
                [signalees](const std::string& uuid) {
                    if (uuid == uuid_numero_depuis) signalees->store(true);
                },
                [perdu] { perdu->store(true); }, delai_flux);
        } catch (const ErreurBle& e) {
            echouer(e);
        }
        try {
            peripherique->abonner(numero, delai_abonnement);
        } catch (const ErreurBle& e) {
            flux.reset();
            throw Erreur(std::string(conseil_appairage) + " (" + message_erreur_ble(e) + ")");
        }
        return std::make_unique<LienBleModule>(peripherique, vers, depuis, std::move(signalees), std::move(perdu),
                                               std::move(flux), acces.temps);
    } catch (const Erreur&) {
        // A module accepts one link at a time, so one left connected after a failure could refuse
        // the next attempt.
        try {
            peripherique->deconnecter(delai_deconnexion_echec);
        } catch (const ErreurBle&) {
        }
        throw;
    }
}

// Waits the whole `duree` even if a module shows up at once. The result is in the adapter's order;
// trier_modules does the sorting.
std::vector<ModuleTrouve> rechercher_modules_ble(const AccesBle& acces, milliseconds duree) {
    const auto adaptateur = adaptateur_ble(acces);
    try {
        adaptateur->demarrer_recherche(uuid_service_meshtastic);
    } catch (const ErreurBle& e) {
        echouer(e);
    }
    attendre(*acces.temps, duree);
    std::vector<std::shared_ptr<PeripheriqueBle>> liste;
    // Holds a listing error until the search has been stopped; it is thrown just after.
    std::optional<ErreurBle> echec;
    try {
        liste = adaptateur->peripheriques();
    } catch (const ErreurBle& e) {
        echec = e;
    }
    try {
        adaptateur->arreter_recherche();
    } catch (const ErreurBle&) {
    }
    if (echec) echouer(*echec);
    std::vector<ModuleTrouve> modules;
    for (const auto& p : liste) {
        if (!p) continue;
        const auto proprietes = proprietes_ou_rien(*p);
        if (!annonce_meshtastic(proprietes)) continue;
        modules.push_back({p->identifiant(),
                           proprietes->nom_local.value_or(proprietes->nom_annonce.value_or("Module Meshtastic")),
                           proprietes->rssi});
    }
    return modules;
}

// Strongest signal first, modules without a reading last: -60, none, -45 becomes -45, -60, none.
// Equal entries keep their order.
void trier_modules(std::vector<ModuleTrouve>& modules) {
    std::stable_sort(modules.begin(), modules.end(), [](const ModuleTrouve& a, const ModuleTrouve& b) {
        // Two missing readings must compare false both ways, as the sort needs a strict ordering.
        if (!b.rssi) return a.rssi.has_value();
        return a.rssi && *a.rssi > *b.rssi;
    });
}

// A missing adapter is an answer here, the default state, while an adapter that fails when
// questioned throws.
EtatBluetooth etat_bluetooth(const AccesBle& acces) {
    std::shared_ptr<AdaptateurBle> adaptateur;
    try {
        adaptateur = adaptateur_en_cache(acces);
    } catch (const Erreur&) {
        return {};
    }
    EtatBluetooth e{.disponible = true};
    std::vector<std::shared_ptr<PeripheriqueBle>> liste;
    try {
        e.allume = adaptateur->etat() != EtatAdaptateurBle::eteint;
        liste = adaptateur->peripheriques();
    } catch (const ErreurBle& erreur) {
        echouer(erreur);
    }
    for (const auto& p : liste) {
        if (!p) continue;
        bool connecte = false;
        try {
            connecte = p->est_connecte(delai_est_connecte);
        } catch (const ErreurBle&) {
        }
        // Properties are read only for connected devices, as the left operand is tested first.
        if (connecte && annonce_meshtastic(proprietes_ou_rien(*p))) e.connecte = true;
    }
    return e;
}

}  // namespace tarvik::app
