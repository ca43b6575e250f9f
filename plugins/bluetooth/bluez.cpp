// The central over BlueZ on the system bus (DBUS_SYSTEM_BUS_ADDRESS
// honoured). Method calls block their caller with the operation's time
// limit as the call's; signals are taken on the thread of one GLib main
// loop of the process, the shared runtime of the Bluetooth work.
#include <gio/gio.h>

#include <algorithm>
#include <future>
#include <map>
#include <thread>

#include "plugins/bluetooth/ble.h"
#include "plugins/bluetooth/objets_bluez.h"

namespace tarvik::app {

namespace {

constexpr const char* bluez = "org.bluez";
constexpr const char* i_adaptateur = "org.bluez.Adapter1";
constexpr const char* i_appareil = "org.bluez.Device1";
constexpr const char* i_caracteristique = "org.bluez.GattCharacteristic1";
constexpr const char* i_proprietes = "org.freedesktop.DBus.Properties";
// Limit of the calls whose operation takes none from its caller: the object listing, `GetAll` and
// the adapter's methods. The listing made inside `decouvrir_services` uses it too, whatever limit
// was passed there.
constexpr milliseconds delai_bus{10'000};
constexpr milliseconds pas_resolution{100};

// The shared runtime: one main loop on a thread of its own, for the life
// of the process.
class Runtime {
public:
    // The loop is created on the context, so `contexte_` has to stay declared before `boucle_`;
    // the thread starts last, once both exist. Pushing the context as the thread's default is what
    // makes GLib deliver here the signals of subscriptions made on this thread.
    Runtime() : contexte_(g_main_context_new()), boucle_(g_main_loop_new(contexte_, FALSE)) {
        fil_ = std::thread([this] {
            g_main_context_push_thread_default(contexte_);
            g_main_loop_run(boucle_);
            g_main_context_pop_thread_default(contexte_);
        });
    }
    ~Runtime() {
        // The thread uses the loop and the context until it returns, so they are released only
        // after the join.
        g_main_loop_quit(boucle_);
        if (fil_.joinable()) fil_.join();
        g_main_loop_unref(boucle_);
        g_main_context_unref(contexte_);
    }

    // Runs `travail` on the runtime's thread and waits for it.
    void executer(std::function<void()> travail) {
        // A callback already on this thread may call in, for instance by destroying its stream.
        // Queuing the work and waiting would then block the one thread able to run it, so it runs
        // at once.
        if (fil_.get_id() == std::this_thread::get_id()) return travail();
        struct Tache {
            std::function<void()> travail;
            std::promise<void> fait;
        };
        auto* tache = new Tache{std::move(travail), {}};
        // The future is taken before the task is handed over: the runtime's thread may run and
        // delete `tache` before the next call even returns.
        auto fait = tache->fait.get_future();
        g_main_context_invoke_full(
            contexte_, G_PRIORITY_DEFAULT,
            [](gpointer d) -> gboolean {
                auto* t = static_cast<Tache*>(d);
                t->travail();
                t->fait.set_value();
                return G_SOURCE_REMOVE;
            },
            tache, [](gpointer d) { delete static_cast<Tache*>(d); });
        // This wait is what lets callers pass lambdas that capture their locals by reference.
        fait.wait();
    }

private:
    GMainContext* contexte_;
    GMainLoop* boucle_;
    std::thread fil_;
};

// Started by the first stream that needs it. Plain method calls do not go through it, since they
// block on their own thread.
Runtime& runtime() {
    static Runtime r;
    return r;
}

// Consumes `e`: it is freed here and must not be used afterwards. The kind is chosen in two steps,
// first from GLib's own error codes, then from the D-Bus error name sent by the other side, which
// wins when it is one of those listed. For example `org.bluez.Error.NotConnected` has no GLib code
// of its own, so it leaves the first step as `autre` and the second turns it into `non_connecte`.
ErreurBle erreur_de(GError* e) {
    GenreErreurBle genre = GenreErreurBle::autre;
    if (g_error_matches(e, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) || g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
        g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) || g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT))
        genre = GenreErreurBle::delai_depasse;
    else if (g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED))
        genre = GenreErreurBle::permission;
    else if (g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
             g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
        genre = GenreErreurBle::sans_adaptateur;
    if (gchar* nom = g_dbus_error_get_remote_error(e)) {
        const std::string n(nom);
        g_free(nom);
        if (n == "org.freedesktop.DBus.Error.AccessDenied" || n == "org.bluez.Error.NotAuthorized")
            genre = GenreErreurBle::permission;
        else if (n == "org.bluez.Error.NotConnected")
            genre = GenreErreurBle::non_connecte;
        // GLib puts the remote error's name in front of the message; removing it leaves only the
        // text for the description. The name has to be read before this.
        g_dbus_error_strip_remote_error(e);
    }
    ErreurBle erreur(genre, e->message ? e->message : "");
    g_error_free(e);
    return erreur;
}

// Owns one reference and drops it at the end of the scope, also when an exception passes; null is
// accepted. Built as a temporary around a call, it simply discards the reply. Copying is deleted
// because two owners of one reference would release it twice.
struct Variant {
    GVariant* v = nullptr;
    explicit Variant(GVariant* valeur) : v(valeur) {}
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() {
        if (v) g_variant_unref(v);
    }
};

// One connection to the system bus, shared by a central and its objects.
class Bus {
public:
    ~Bus() {
        if (connexion_) g_object_unref(connexion_);
    }

    // Throws ErreurBle (no adapter) when there is no system bus.
    GDBusConnection* connexion() {
        // Callers arrive from several threads, so checking, dropping and reopening the connection
        // happen under one lock. The pointer returned still belongs to the `Bus`: callers must not
        // unref it.
        std::lock_guard v(verrou_);
        if (connexion_ && !g_dbus_connection_is_closed(connexion_)) return connexion_;
        // A closed connection is replaced at the next call, so work can resume after the bus has
        // restarted. The member is set to null first; if opening then fails, the destructor has
        // nothing to release a second time.
        if (connexion_) g_object_unref(std::exchange(connexion_, nullptr));
        GError* e = nullptr;
        gchar* adresse = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &e);
        // Whatever kind `erreur_de` finds, failing to reach the bus is reported as having no
        // adapter, and only the text is kept. `CentralBluez::adaptateurs` relies on that kind to
        // answer with an empty list.
        if (!adresse) throw ErreurBle(GenreErreurBle::sans_adaptateur, erreur_de(e).what());
        connexion_ = g_dbus_connection_new_for_address_sync(
            adresse,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &e);
        g_free(adresse);
        if (!connexion_) throw ErreurBle(GenreErreurBle::sans_adaptateur, erreur_de(e).what());
        // With exit-on-close on, GLib would end the whole process when the bus goes away. Here the
        // loss has to stay an ordinary failure that the callers can handle.
        g_dbus_connection_set_exit_on_close(connexion_, FALSE);
        return connexion_;
    }

    // A method of BlueZ; `parametres` is consumed. Throws ErreurBle.
    GVariant* appeler(const std::string& chemin, const char* interface, const char* methode, GVariant* parametres,
                      const char* reponse, milliseconds delai) {
        GDBusConnection* c = nullptr;
        try {
            c = connexion();
        } catch (...) {
            // `parametres` usually arrives as a floating reference that the D-Bus call would have
            // taken over. No call happens on this path, so it is sunk and released here to keep
            // the promise that it is consumed.
            if (parametres) g_variant_unref(g_variant_ref_sink(parametres));
            throw;
        }
        GError* e = nullptr;
        // Zero means no limit for the callers, and GDBus spells that `G_MAXINT`; a value of -1
        // would instead select its default timeout.
        const gint limite = delai.count() <= 0 ? G_MAXINT : static_cast<gint>(delai.count());
        GVariant* r = g_dbus_connection_call_sync(c, bluez, chemin.c_str(), interface, methode, parametres,
                                                  reponse ? G_VARIANT_TYPE(reponse) : nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                  limite, nullptr, &e);
        if (!r) throw erreur_de(e);
        return r;
    }

    // Returns the value taken out of its `(v)` wrapper, with a reference the caller must release.
    // The wrapper is freed on return, which the value survives. Its type is whatever the peer
    // sent, so callers check it before reading.
    GVariant* propriete(const std::string& chemin, const char* interface, const char* nom, milliseconds delai) {
        Variant r(appeler(chemin, i_proprietes, "Get", g_variant_new("(ss)", interface, nom), "(v)", delai));
        GVariant* v = nullptr;
        g_variant_get(r.v, "(v)", &v);
        return v;
    }

    // Fetches everything BlueZ exports in a single call: adapters, devices, services and
    // characteristics come back mixed in one list, and each caller filters by the fields and paths
    // it needs.
    std::vector<ObjetBluez> objets() {
        Variant r(appeler("/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr, "(a{oa{sa{sv}}})",
                          delai_bus));
        return lire_objets_bluez(r.v);
    }

private:
    std::mutex verrou_;
    GDBusConnection* connexion_ = nullptr;
};

// The signals of one device's stream, taken on the runtime's thread.
struct EtatFlux {
    std::string appareil;
    std::string adaptateur;
    std::map<std::string, std::string> uuids;  // characteristic path → UUID
    std::function<void(const std::string&)> recue;
    std::function<void()> finie;
    std::atomic<bool> fini{false};

    // Several signals can report the same end, such as a disconnection followed by the removal of
    // the device, and `notifications` may call this from another thread than the runtime's. The
    // atomic exchange lets only the first one through to `finie`.
    void finir() {
        if (!fini.exchange(true)) finie();
    }
};

class FluxBluez final : public FluxNotificationsBle {
public:
    FluxBluez(std::shared_ptr<Bus> bus, std::shared_ptr<EtatFlux> etat) : bus_(std::move(bus)), etat_(std::move(etat)) {}
    ~FluxBluez() override {
        GDBusConnection* c = nullptr;
        try {
            c = bus_->connexion();
        } catch (const ErreurBle&) {
            return;
        }
        // Unsubscribing on the runtime's thread: no callback runs after this.
        runtime().executer([&] {
            for (guint id : abonnements) g_dbus_connection_signal_unsubscribe(c, id);
        });
    }
    // Filled by `notifications` on the runtime's thread, one identifier per signal subscribed to.
    std::vector<guint> abonnements;

private:
    std::shared_ptr<Bus> bus_;
    std::shared_ptr<EtatFlux> etat_;
};

void sur_proprietes(GDBusConnection*, const gchar*, const gchar* chemin, const gchar*, const gchar*, GVariant* p,
                    gpointer d) {
    auto& etat = **static_cast<std::shared_ptr<EtatFlux>*>(d);
    // `g_variant_get` needs a value of exactly the type its format describes, so a signal of
    // another shape is dropped before unpacking.
    if (!g_variant_is_of_type(p, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    const gchar* interface = nullptr;
    GVariant* changes = nullptr;
    // The `&s` string is borrowed from `p`, whereas `@a{sv}` hands over a new reference, released
    // at the end of the function.
    g_variant_get(p, "(&s@a{sv}@as)", &interface, &changes, nullptr);
    const std::string c(chemin), i(interface);
    if (i == i_caracteristique) {
        // The subscription covers all object paths, so signals from other devices' characteristics
        // arrive here too. Only paths found in this device's last discovery are passed on.
        const auto it = etat.uuids.find(c);
        // The notified value itself tells nothing the station needs.
        if (GVariant* v = it != etat.uuids.end() ? g_variant_lookup_value(changes, "Value", nullptr) : nullptr) {
            g_variant_unref(v);
            etat.recue(it->second);
        }
    } else if (i == i_appareil && c == etat.appareil) {
        // Starts at TRUE and is changed only when `Connected` is among the changed properties, so
        // a signal about the signal strength alone does not end the stream.
        gboolean connecte = TRUE;
        if (g_variant_lookup(changes, "Connected", "b", &connecte) && !connecte) etat.finir();
    }
    g_variant_unref(changes);
}

void sur_retrait(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p, gpointer d) {
    auto& etat = **static_cast<std::shared_ptr<EtatFlux>*>(d);
    if (!g_variant_is_of_type(p, G_VARIANT_TYPE("(oas)"))) return;
    const gchar* chemin = nullptr;
    g_variant_get(p, "(&oas)", &chemin, nullptr);
    const std::string c(chemin);
    // The path alone decides, whichever interfaces are listed as removed. Losing the adapter ends
    // the stream just as losing the device does.
    if (c == etat.appareil || c == etat.adaptateur) etat.finir();
}

void sur_proprietaire(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p,
                      gpointer d) {
    auto& etat = **static_cast<std::shared_ptr<EtatFlux>*>(d);
    const gchar *nom = nullptr, *ancien = nullptr, *nouveau = nullptr;
    if (!g_variant_is_of_type(p, G_VARIANT_TYPE("(sss)"))) return;
    g_variant_get(p, "(&s&s&s)", &nom, &ancien, &nouveau);
    // An empty new owner means that nobody holds the name any longer, so BlueZ has left the bus
    // and no further device signal can be expected from it. A change that names a new owner does
    // not end the stream here.
    if (std::string_view(nom) == bluez && *nouveau == '\0') etat.finir();
}

// Each subscription holds its own heap-allocated `shared_ptr`, which GLib releases through this
// function when it has finished with the subscription. The state therefore outlives the stream
// object for as long as a callback could need it.
void liberer_etat(gpointer d) { delete static_cast<std::shared_ptr<EtatFlux>*>(d); }

class PeripheriqueBluez final : public PeripheriqueBle {
public:
    PeripheriqueBluez(std::shared_ptr<Bus> bus, std::string chemin, std::string adaptateur, std::string identifiant)
        : bus_(std::move(bus)), chemin_(std::move(chemin)), adaptateur_(std::move(adaptateur)),
          identifiant_(std::move(identifiant)) {}

    std::string identifiant() const override { return identifiant_; }

    std::optional<ProprietesBle> proprietes() override {
        Variant r(bus_->appeler(chemin_, i_proprietes, "GetAll", g_variant_new("(s)", i_appareil), "(a{sv})", delai_bus));
        Variant d(g_variant_get_child_value(r.v, 0));
        ObjetBluez o;
        lire_proprietes_bluez(i_appareil, d.v, o);
        ProprietesBle p;
        p.nom_local = o.nom;
        // Without a name BlueZ makes the alias from the address.
        std::string adresse_tirets = o.adresse.value_or("");
        // For address `AA:BB:CC:DD:EE:FF` the made-up alias is `AA-BB-CC-DD-EE-FF`. An alias equal
        // to that is no name and is left out, so `nom_annonce` is set only when there is something
        // meaningful to show.
        std::replace(adresse_tirets.begin(), adresse_tirets.end(), ':', '-');
        if (o.alias && !o.alias->empty() && *o.alias != adresse_tirets) p.nom_annonce = o.alias;
        if (p.nom_local && p.nom_local->empty()) p.nom_local.reset();
        p.rssi = o.rssi;
        p.services = o.uuids;
        return p;
    }

    bool est_connecte(milliseconds delai) override {
        // A value that is not a boolean counts as not connected, while a failed call throws.
        Variant v(bus_->propriete(chemin_, i_appareil, "Connected", delai));
        return g_variant_is_of_type(v.v, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(v.v);
    }

    void connecter(milliseconds delai) override {
        Variant(bus_->appeler(chemin_, i_appareil, "Connect", nullptr, nullptr, delai));
    }

    void deconnecter(milliseconds delai) override {
        Variant(bus_->appeler(chemin_, i_appareil, "Disconnect", nullptr, nullptr, delai));
    }

    std::vector<CaracteristiqueBle> decouvrir_services(milliseconds delai) override {
        // BlueZ discovers the services by itself after a connection, so this only polls its flag
        // every 100 ms. The flag is read before the deadline is tested: services already resolved
        // succeed at the first pass, without any sleep.
        const auto fin = std::chrono::steady_clock::now() + delai;
        for (;;) {
            Variant v(bus_->propriete(chemin_, i_appareil, "ServicesResolved", delai));
            if (g_variant_is_of_type(v.v, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(v.v)) break;
            if (std::chrono::steady_clock::now() >= fin)
                throw ErreurBle(GenreErreurBle::delai_depasse, "services non résolus");
            std::this_thread::sleep_for(pas_resolution);
        }
        const std::vector<ObjetBluez> objets = bus_->objets();
        // The final slash keeps the match to objects below this device, so that a path which
        // merely begins with the same characters is not taken for one of its children.
        const std::string prefixe = chemin_ + "/";
        // Services are gathered in a pass of their own because the listing may give a
        // characteristic before the service it belongs to. In the second pass, a characteristic
        // whose parent is not among them is skipped.
        std::map<std::string, std::string> services;
        for (const ObjetBluez& o : objets)
            if (o.service && o.uuid && o.chemin.starts_with(prefixe)) services[o.chemin] = *o.uuid;
        std::vector<CaracteristiqueBle> liste;
        caracteristiques_.clear();
        for (const ObjetBluez& o : objets) {
            if (!o.caracteristique || !o.uuid || !o.service_parent || !o.chemin.starts_with(prefixe)) continue;
            const auto s = services.find(*o.service_parent);
            if (s == services.end()) continue;
            liste.push_back({*o.uuid, s->second, o.chemin});
            // Kept for `notifications`, which copies this table to turn signal paths into UUIDs.
            // It is rebuilt at each discovery; streams already open keep the copy they started
            // with.
            caracteristiques_[o.chemin] = *o.uuid;
        }
        return liste;
    }

    void ecrire(const CaracteristiqueBle& c, std::span<const std::uint8_t> valeur, milliseconds delai) override {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        // A `request` is a write with response, so the module has to acknowledge it and a refusal
        // comes back as an error of this call.
        g_variant_builder_add(&options, "{sv}", "type", g_variant_new_string("request"));
        GVariant* octets = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, valeur.data(), valeur.size(), 1);
        Variant(bus_->appeler(c.reference, i_caracteristique, "WriteValue",
                              g_variant_new("(@aya{sv})", octets, &options), nullptr, delai));
    }

    std::vector<std::uint8_t> lire(const CaracteristiqueBle& c, milliseconds delai) override {
        // The null builder stands for an empty options dictionary.
        Variant r(bus_->appeler(c.reference, i_caracteristique, "ReadValue", g_variant_new("(a{sv})", nullptr),
                                "(ay)", delai));
        Variant v(g_variant_get_child_value(r.v, 0));
        gsize n = 0;
        // The pointer leads into memory owned by `v`, hence the copy into a vector before
        // returning. An empty value gives `n` = 0 and an empty vector.
        const auto* d = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(v.v, &n, 1));
        // 512 bytes pass and 513 are refused whole; nothing is truncated.
        if (n > taille_max_attribut_ble)
            throw ErreurBle(GenreErreurBle::autre, "le module a envoyé une valeur de " + std::to_string(n) +
                                                       " octets ; un attribut Bluetooth LE en a au plus " +
                                                       std::to_string(taille_max_attribut_ble) + ".");
        return std::vector<std::uint8_t>(d, d + n);
    }

    void abonner(const CaracteristiqueBle& c, milliseconds delai) override {
        // This only asks BlueZ to turn notifications on. They then arrive as changes of the
        // characteristic's `Value`, which are heard through the stream opened by `notifications`.
        Variant(bus_->appeler(c.reference, i_caracteristique, "StartNotify", nullptr, nullptr, delai));
    }

    // Needs an earlier `decouvrir_services` on this same object, otherwise the path table is empty
    // and `recue` is never called. The time limit is ignored, as adding the subscriptions waits
    // for no reply from BlueZ.
    std::unique_ptr<FluxNotificationsBle> notifications(std::function<void(const std::string&)> recue,
                                                        std::function<void()> finie, milliseconds) override {
        GDBusConnection* c = bus_->connexion();
        auto etat = std::make_shared<EtatFlux>();
        etat->appareil = chemin_;
        etat->adaptateur = adaptateur_;
        etat->uuids = caracteristiques_;
        etat->recue = std::move(recue);
        etat->finie = std::move(finie);
        auto flux = std::make_unique<FluxBluez>(bus_, etat);
        // GLib delivers a subscription's signals to the default context of the thread that made
        // it. Subscribing from the caller's thread would send them to a context that may have no
        // loop running.
        runtime().executer([&] {
            const auto abonner = [&](const char* emetteur, const char* interface, const char* signal, const char* chemin,
                                     GDBusSignalCallback rappel) {
                // The null path given for `PropertiesChanged` matches all objects, so one
                // subscription serves the device and all its characteristics. The other two
                // signals come from a single known object each.
                flux->abonnements.push_back(g_dbus_connection_signal_subscribe(
                    c, emetteur, interface, signal, chemin, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, rappel,
                    new std::shared_ptr<EtatFlux>(etat), liberer_etat));
            };
            abonner(bluez, i_proprietes, "PropertiesChanged", nullptr, sur_proprietes);
            abonner(bluez, "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", "/", sur_retrait);
            abonner("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
                    sur_proprietaire);
        });
        // Gone before the subscriptions took: the stream has already ended.
        if (g_dbus_connection_is_closed(c)) etat->finir();
        return flux;
    }

private:
    std::shared_ptr<Bus> bus_;
    std::string chemin_, adaptateur_, identifiant_;
    std::map<std::string, std::string> caracteristiques_;
};

class AdaptateurBluez final : public AdaptateurBle {
public:
    AdaptateurBluez(std::shared_ptr<Bus> bus, std::string chemin) : bus_(std::move(bus)), chemin_(std::move(chemin)) {}

    EtatAdaptateurBle etat() override {
        Variant v(bus_->propriete(chemin_, i_adaptateur, "Powered", delai_bus));
        if (!g_variant_is_of_type(v.v, G_VARIANT_TYPE_BOOLEAN)) return EtatAdaptateurBle::indetermine;
        return g_variant_get_boolean(v.v) ? EtatAdaptateurBle::allume : EtatAdaptateurBle::eteint;
    }

    void demarrer_recherche(const std::string& service) override {
        GVariantBuilder filtre;
        g_variant_builder_init(&filtre, G_VARIANT_TYPE_VARDICT);
        // GLib needs the closing null here, because a length of -1 makes it count the strings up
        // to it.
        const gchar* uuids[] = {service.c_str(), nullptr};
        g_variant_builder_add(&filtre, "{sv}", "UUIDs", g_variant_new_strv(uuids, -1));
        g_variant_builder_add(&filtre, "{sv}", "Transport", g_variant_new_string("le"));
        // The filter is set before discovery starts, so the scan is limited to the service and to
        // low energy from its beginning.
        Variant(bus_->appeler(chemin_, i_adaptateur, "SetDiscoveryFilter", g_variant_new("(a{sv})", &filtre), nullptr,
                              delai_bus));
        Variant(bus_->appeler(chemin_, i_adaptateur, "StartDiscovery", nullptr, nullptr, delai_bus));
    }

    void arreter_recherche() override {
        Variant(bus_->appeler(chemin_, i_adaptateur, "StopDiscovery", nullptr, nullptr, delai_bus));
    }

    // Lists the devices BlueZ knows under this adapter at this moment, which can include some
    // known from before the scan. Those without an address, or whose address gives no identifier,
    // are left out. Each call builds new objects with an empty characteristic table, so a caller
    // must keep the same object from discovery to notifications.
    std::vector<std::shared_ptr<PeripheriqueBle>> peripheriques() override {
        std::vector<std::shared_ptr<PeripheriqueBle>> liste;
        for (const ObjetBluez& o : bus_->objets()) {
            if (!o.appareil || o.adaptateur_parent != chemin_ || !o.adresse) continue;
            if (auto id = identifiant_depuis_adresse(*o.adresse))
                liste.push_back(std::make_shared<PeripheriqueBluez>(bus_, o.chemin, chemin_, *id));
        }
        return liste;
    }

private:
    std::shared_ptr<Bus> bus_;
    std::string chemin_;
};

class CentralBluez final : public CentralBle {
public:
    std::vector<std::shared_ptr<AdaptateurBle>> adaptateurs() override {
        std::vector<ObjetBluez> objets;
        try {
            objets = bus_->objets();
        } catch (const ErreurBle& e) {
            // Having no bus or no BlueZ is a normal answer, an empty list. Other failures, such as
            // a timeout or a refused permission, still reach the caller.
            if (e.genre == GenreErreurBle::sans_adaptateur) return {};
            throw;
        }
        std::vector<std::string> chemins;
        for (const ObjetBluez& o : objets)
            if (o.adaptateur) chemins.push_back(o.chemin);
        // `adaptateur_en_cache` takes the first adapter, so sorting keeps that choice independent
        // of the order of the reply. The order is that of text: `hci0` comes before `hci1`, but
        // `hci10` before `hci2`.
        std::sort(chemins.begin(), chemins.end());
        std::vector<std::shared_ptr<AdaptateurBle>> liste;
        for (std::string& c : chemins) liste.push_back(std::make_shared<AdaptateurBluez>(bus_, std::move(c)));
        return liste;
    }

private:
    // Shared with each adapter, and through them with peripherals and streams, so the connection
    // lives as long as the last of these.
    std::shared_ptr<Bus> bus_ = std::make_shared<Bus>();
};

}  // namespace

// Does not touch the bus: the connection is opened by the first call that needs it, so creating
// the central cannot fail for lack of Bluetooth.
std::shared_ptr<CentralBle> central_bluez() { return std::make_shared<CentralBluez>(); }

}  // namespace tarvik::app
