// The Bluetooth LE central for real over D-Bus, against python3-dbusmock's
// BlueZ on a private bus: a Meshtastic module is a mock device whose GATT
// service and characteristics are added through the mock, their reads and
// writes served by the fake module (tests/fakes/module-meshtastic/ble.mjs,
// over Meshtastic's published classes). The connection, the link, the
// plugin's commands and a station over the link.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/notifications/systeme.h"
#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/canal_prive.h"
#include "app/poste_radio/connexion_poste.h"
#include "app/poste_radio/etat_radio.h"
#include "moteur/commun/erreur.h"
#include "moteur/foyer/ouverture.h"
#include "plugins/bluetooth/bluetooth.h"
#include "radio/meshtastic/client.h"
#include "tests/app/commandes_kit.h"
#include "tests/app/plugins/banc_plugins.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"

// posix_spawn below is given this, so the fake module's process inherits the test's own
// environment.
extern char** environ;

namespace tarvik::app {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace rp = radio::poste;

// Reaches the fake module as decimal text, 186515457, and has to come back from it: the link test
// finds it in the first message read, the station test in the radio's status.
constexpr std::uint32_t noeud_module = 0x0B1E0001;
// The object path of the 'hci0' that SetUp adds; the device paths are built below it, so the two
// names must stay in step.
const std::string adaptateur = "/org/bluez/hci0";

// Follows BlueZ's naming, since an element of a D-Bus path may hold letters, digits and
// underscores but no colon: C0:FF:EE:00:00:01 becomes /org/bluez/hci0/dev_C0_FF_EE_00_00_01.
std::string chemin_appareil(const std::string& adresse) {
    std::string n = adresse;
    std::replace(n.begin(), n.end(), ':', '_');
    return adaptateur + "/dev_" + n;
}

// A text as a GVariant text-format string.
std::string entre_guillemets(const std::string& t) {
    // Single quotes go around the text, so a quote or a backslash inside it gets a backslash
    // first: a'b comes out as 'a\'b'. Without that, the Python code passed through here, which is
    // full of quotes, would end the string early.
    std::string r = "'";
    for (char c : t) {
        if (c == '\\' || c == '\'') r += '\\';
        // The Python bodies span several lines; a newline is written as the two characters \n,
        // which g_variant_parse turns back into one.
        if (c == '\n') {
            r += "\\n";
        } else {
            r += c;
        }
    }
    return r + "'";
}

// The fake module behind the characteristics, listening on a Unix socket.
class FauxModuleBle {
public:
    // Starts the Node script with its standard output on a pipe and returns once the script has
    // printed its first line, so that a request made after the constructor finds it listening.
    explicit FauxModuleBle(const std::filesystem::path& dossier) : socket_((dossier / "module.sock").string()) {
        int tube[2];
        EXPECT_EQ(pipe(tube), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // File actions run in the child, in the order added: the pipe's write end becomes
        // descriptor 1, then the read end, which belongs to the parent, is closed.
        posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
        posix_spawn_file_actions_addclose(&actions, tube[0]);
        const std::string node = tarvik::test::programme_node(), script = tarvik::test::faux_module_meshtastic() + "/ble.mjs";
        const std::string noeud = std::to_string(noeud_module);
        // posix_spawn wants an array of non-const char pointers ended by a null one. The pointers
        // lead into the strings above and socket_, which must outlive the call.
        char* argv[] = {const_cast<char*>(node.c_str()), const_cast<char*>(script.c_str()),
                        const_cast<char*>(noeud.c_str()), const_cast<char*>(socket_.c_str()), nullptr};
        EXPECT_EQ(posix_spawn(&pid_, node.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to drop its own write end: as long as it stayed open, a script that died
        // before printing would leave the read below blocked instead of at end of file.
        close(tube[1]);
        std::string ligne;
        char c = 0;
        while (read(tube[0], &c, 1) == 1 && c != '\n') ligne += c;
        close(tube[0]);
        // A script that failed to start, or ended early, gives an empty or different line and
        // fails here, not later as a puzzling Bluetooth error.
        EXPECT_EQ(ligne, R"({"pret":true})");
    }
    // The wait after the signal reaps the child, so no process of one test lingers into the next.
    ~FauxModuleBle() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& socket() const { return socket_; }

    // One connection per request: a line goes out, and the answer is read byte by byte up to its
    // newline, which is left out of the result. The mock's Python code talks to the same socket in
    // the same way, so a test can queue packets or look at what was written while a link is in
    // use.
    std::string demander(const std::string& requete) const {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // sun_path is a short fixed array, so the temporary directory's path must be short enough:
        // snprintf would cut a longer one, and the connect below would fail.
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket_.c_str());
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const std::string l = requete + "\n";
        EXPECT_EQ(write(s, l.data(), l.size()), static_cast<ssize_t>(l.size()));
        std::string r;
        char c = 0;
        while (read(s, &c, 1) == 1 && c != '\n') r += c;
        close(s);
        return r;
    }

private:
    std::string socket_;
    pid_t pid_ = -1;
};

// What a mock module offers.
struct Module {
    std::string adresse;
    // Without a name the device has no Name property, and its Alias becomes the address with
    // dashes, as BlueZ does for a nameless device.
    std::optional<std::string> nom = "Meshtastic 1a2b";
    // Without a value the RSSI property is left out altogether; the plugin's search then reports
    // null and lists the module last.
    std::optional<int> rssi = -60;
    // What the device advertises in UUIDs, apart from what its GATT tree holds: a device can
    // advertise Meshtastic and still carry another `service`, or the reverse.
    bool annonce_service = true;
    // When false, no service or characteristic is added and no fake module is started, which is
    // enough for the tests that only search.
    bool gatt = true;
    std::string service = uuid_service_meshtastic;  // the service holding the three characteristics
    // StartNotify then raises NotPermitted with the text "Not paired", as a module that wants
    // pairing first would.
    bool abonnement_refuse = false;
    // FromRadio's ReadValue in place of the fake module's answer: its Python
    // code (DEV stands for the device's path) and its reply's signature.
    std::optional<std::string> lecture;
    std::string signature_lecture = "ay";
    // The GATT objects' UUIDs and links of the wrong D-Bus types.
    bool types_errones = false;
};

// Each test gets its own adapter, devices and clock, while the mock and its call log live outside
// the test process. Nothing here clears that log, so tests take a count before acting and compare
// the difference. Calls on the mock go over bus_, a connection of the fixture's own, and not
// through the central under test.
class BluezSimule : public ::testing::Test {
protected:
    void SetUp() override {
        // Both variables must be set and equal, which proves that the system bus address seen by
        // this process is the private one; the tests add and remove adapters, and must not do so
        // on a real bus.
        const char* prive = std::getenv("TARVIK_BUS_PRIVE");
        const char* systeme = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        ASSERT_TRUE(prive && systeme && *prive && std::string(prive) == systeme)
            << "run under tests/systeme/bluetooth_systeme.sh only: it must not reach the machine's system bus";
        GError* e = nullptr;
        // The two flags go together for a bus daemon: the first authenticates as a client, the
        // second makes GDBus say Hello and obtain a unique name, without which the bus would
        // refuse the calls.
        bus_ = g_dbus_connection_new_for_address_sync(
            systeme,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &e);
        ASSERT_NE(bus_, nullptr) << (e ? e->message : "");
        // The mock is another process and may still be starting: real time is waited here, up to
        // 100 times 50 ms, or 5 s.
        for (int i = 0; i < 100 && !bluez_present(); ++i) std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(bluez_present());
        appeler("/", "org.bluez.Mock", "AddAdapter", "('hci0', 'Tarvik')");
        acces.central = central_bluez();
        // From here on the central's waits go through the fixture's clock, so a scan of 20 s costs
        // no real time.
        acces.temps = temps_;
    }
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the connection may be
    // missing.
    void TearDown() override {
        if (!bus_) return;
        // Removing the adapter with its devices gives the next test an empty one. The call is
        // allowed to fail, because a test that removes the adapter itself may have stopped before
        // putting it back.
        appeler("/", "org.bluez.Mock", "RemoveAdapterWithDevices", "('hci0',)", false);
        g_object_unref(bus_);
    }

    // Asks the bus daemon, not BlueZ, whether the name has an owner, so the question starts
    // nothing and can be repeated. An error or no answer within 2 s counts as absent.
    bool bluez_present() {
        GVariant* r = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", "org.bluez"),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (!r) return false;
        gboolean present = FALSE;
        g_variant_get(r, "(b)", &present);
        g_variant_unref(r);
        return present;
    }

    // A mock method with its arguments in GVariant text form.
    void appeler(const std::string& chemin, const char* interface, const char* methode, const std::string& arguments,
                 bool requis = true) {
        // The text must be a whole tuple: a single argument needs its trailing comma, as in
        // ('hci0',). Text that does not parse is a fatal failure, but it ends only this helper;
        // the calling test goes on.
        GError* e = nullptr;
        GVariant* p = arguments.empty() ? nullptr : g_variant_parse(nullptr, arguments.c_str(), nullptr, nullptr, &e);
        ASSERT_TRUE(arguments.empty() || p) << arguments << ": " << (e ? e->message : "");
        // The parsed value is a floating reference which the call takes over, so p is not released
        // here. With no expected reply type given, a reply of any signature is accepted.
        GVariant* r = g_dbus_connection_call_sync(bus_, "org.bluez", chemin.c_str(), interface, methode, p, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &e);
        if (requis) {
            EXPECT_NE(r, nullptr) << methode << ": " << (e ? e->message : "");
        }
        if (e) g_error_free(e);
        if (r) g_variant_unref(r);
    }
    // The interface is quoted here, whereas `proprietes` is inserted as it stands and must already
    // be a GVariant dictionary, such as {'Powered': <false>}.
    void mettre(const std::string& chemin, const char* interface, const std::string& proprietes) {
        appeler(chemin, "org.freedesktop.DBus.Mock", "UpdateProperties",
                "(" + entre_guillemets(interface) + ", " + proprietes + ")");
    }
    // False covers more than a false value: a missing object, an unknown property, an error and a
    // value that is not a boolean all end there. A check that expects false therefore also holds
    // for a device that is gone.
    bool propriete_vraie(const std::string& chemin, const char* interface, const char* nom) {
        GVariant* r = g_dbus_connection_call_sync(bus_, "org.bluez", chemin.c_str(), "org.freedesktop.DBus.Properties",
                                                  "Get", g_variant_new("(ss)", interface, nom), G_VARIANT_TYPE("(v)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (!r) return false;
        GVariant* v = nullptr;
        // Get answers with a variant inside a tuple; this unpacks the inner value with a reference
        // of its own, so both are released below.
        g_variant_get(r, "(v)", &v);
        const bool vrai = g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(v);
        g_variant_unref(v);
        g_variant_unref(r);
        return vrai;
    }
    // Each method is four strings: name, input signature, output signature and the Python code the
    // mock runs when it is called.
    void ajouter_objet(const std::string& chemin, const char* interface, const std::string& proprietes,
                       const std::vector<std::array<std::string, 4>>& methodes) {
        // The type prefix is needed for an object without methods, such as the GATT service: the
        // parser cannot infer the element type of a bare [].
        std::string m = "@a(ssss) [";
        for (const auto& x : methodes) {
            // Comparing addresses tells the first element from the others, so commas stand only
            // between entries.
            if (&x != &methodes.front()) m += ", ";
            m += "(" + entre_guillemets(x[0]) + ", " + entre_guillemets(x[1]) + ", " + entre_guillemets(x[2]) + ", " +
                 entre_guillemets(x[3]) + ")";
        }
        m += "]";
        appeler("/", "org.freedesktop.DBus.Mock", "AddObject",
                "(" + entre_guillemets(chemin) + ", " + entre_guillemets(interface) + ", " + proprietes + ", " + m + ")");
    }

    // The Python one of a request to the fake module, its answer in `r`.
    std::string vers_faux(const std::string& requete) const {
        // `requete` is a Python expression evaluated in the mock at each call, not plain text:
        // that is how the bytes of a write get into the request. The result ends with a newline,
        // so the caller can append code that uses `r`; an answer beginning with "erreur" raises a
        // BlueZ error before that code runs.
        return "import socket\n"
               "s = socket.socket(socket.AF_UNIX)\n"
               "s.connect(" + entre_guillemets(faux_->socket()) + ")\n"
               "s.sendall((" + requete + " + '\\n').encode())\n"
               "r = s.makefile().readline().strip()\n"
               "s.close()\n"
               "if r.startswith('erreur'):\n"
               "    raise dbus.exceptions.DBusException(r, name='org.bluez.Error.Failed')\n";
    }

    // A device on the adapter; with `gatt`, its service and characteristics.
    std::string ajouter_module(const Module& m) {
        // Builds the device first, then the service, then its three characteristics, and returns
        // the device's path, from which the tests derive the others.
        const std::string chemin = chemin_appareil(m.adresse);
        std::string alias = m.adresse;
        std::replace(alias.begin(), alias.end(), ':', '-');
        // The device starts disconnected with its services unresolved. The type prefix on UUIDs
        // keeps the list valid when nothing is advertised.
        std::string p = "{'Address': <" + entre_guillemets(m.adresse) + ">, 'Adapter': <objectpath '" + adaptateur +
                        "'>, 'Alias': <" + entre_guillemets(m.nom.value_or(alias)) +
                        ">, 'Connected': <false>, 'ServicesResolved': <false>, 'Paired': <false>, 'UUIDs': <@as [" +
                        (m.annonce_service ? entre_guillemets(uuid_service_meshtastic) : "") + "]>";
        if (m.nom) p += ", 'Name': <" + entre_guillemets(*m.nom) + ">";
        // BlueZ declares RSSI as a signed 16-bit integer, and a bare number would be parsed as
        // 32-bit, hence the explicit type.
        if (m.rssi) p += ", 'RSSI': <int16 " + std::to_string(*m.rssi) + ">";
        p += "}";
        // Connect sets Connected and ServicesResolved in one update, so there is no stretch of
        // time with a connection but no services; Disconnect clears both together.
        ajouter_objet(chemin, "org.bluez.Device1", p,
                      {{"Connect", "", "",
                        "self.UpdateProperties('org.bluez.Device1', {'Connected': dbus.Boolean(True), "
                        "'ServicesResolved': dbus.Boolean(True)})"},
                       {"Disconnect", "", "",
                        "self.UpdateProperties('org.bluez.Device1', {'Connected': dbus.Boolean(False), "
                        "'ServicesResolved': dbus.Boolean(False)})"}});
        if (!m.gatt) return chemin;
        // One process serves all the modules of a test: it starts with the first that has GATT
        // objects, and later modules share its queue and its record of writes.
        if (!faux_) faux_ = std::make_unique<FauxModuleBle>(dossier.chemin());
        const std::string service = chemin + "/service0010", vers = service + "/char0011", depuis = service + "/char0014",
                          numero = service + "/char0017";
        ajouter_objet(service, "org.bluez.GattService1",
                      "{'UUID': <" + (m.types_errones ? "int32 7" : entre_guillemets(m.service)) + ">, 'Device': <" +
                          (m.types_errones ? "uint32 1" : "objectpath '" + chemin + "'") + ">, 'Primary': <true>}",
                      {});
        // The flags are inserted raw, so the caller quotes them. With types_errones each property
        // has a type BlueZ would not use, for instance a list where UUID should be a string.
        const auto carac = [&](const char* uuid, const char* drapeaux) {
            if (m.types_errones)
                return "{'UUID': <[" + entre_guillemets(uuid) + "]>, 'Service': <byte 1>, 'Flags': <int32 3>, 'Notifying': <'non'>, "
                       "'Value': <'rien'>}";
            return "{'UUID': <" + entre_guillemets(uuid) + ">, 'Service': <objectpath '" + service + "'>, 'Flags': <[" +
                   drapeaux + "]>, 'Notifying': <false>, 'Value': <@ay []>}";
        };
        // WriteValue insists on the option type=request, that is, a write the module acknowledges.
        // The bytes go to the fake module as hex and its answer is a number; above zero, the mock
        // signals a new Value on the FromNum characteristic, cut to one byte: 5 gives 5, 300 would
        // give 44.
        ajouter_objet(vers, "org.bluez.GattCharacteristic1", carac(uuid_vers_radio, "'write'"),
                      {{"WriteValue", "aya{sv}", "",
                        "if args[1].get('type') != 'request':\n"
                        "    raise dbus.exceptions.DBusException('not a request', name='org.bluez.Error.Failed')\n" +
                            vers_faux("'ecrire ' + bytes(args[0]).hex()") +
                            "if int(r) > 0:\n"
                            "    objects['" + numero + "'].EmitSignal('org.freedesktop.DBus.Properties', "
                            "'PropertiesChanged', 'sa{sv}as', ['org.bluez.GattCharacteristic1', {'Value': "
                            "dbus.Array([dbus.Byte(int(r) % 256)], signature='y', variant_level=1)}, []])\n"}});
        // A replacement `lecture` is used whole, with DEV turned into the device's path. The line
        // that decodes hex belongs to the fake module's branch alone, as + binds tighter than the
        // conditional. An empty answer decodes to no bytes, which a reader takes as the end of the
        // queue.
        ajouter_objet(depuis, "org.bluez.GattCharacteristic1", carac(uuid_depuis_radio, "'read'"),
                      {{"ReadValue", "a{sv}", m.signature_lecture,
                        m.lecture ? std::regex_replace(*m.lecture, std::regex("DEV"), chemin)
                                  : vers_faux("'lire'") + "ret = bytes.fromhex(r)\n"}});
        // Subscribing sets Notifying, which the tests read back as proof; with abonnement_refuse
        // it raises instead and the property stays false.
        ajouter_objet(numero, "org.bluez.GattCharacteristic1", carac(uuid_numero_depuis, "'read', 'notify'"),
                      {{"StartNotify", "", "",
                        m.abonnement_refuse
                            ? "raise dbus.exceptions.DBusException('Not paired', name='org.bluez.Error.NotPermitted')"
                            : "self.UpdateProperties('org.bluez.GattCharacteristic1', {'Notifying': dbus.Boolean(True)})"},
                       {"StopNotify", "", "", ""},
                       {"ReadValue", "a{sv}", "ay", "ret = b'\\x00'"}});
        return chemin;
    }

    // The calls the mock logged (after its time stamp) that begin with `debut`.
    static std::vector<std::string> journal(const std::string& debut) {
        std::ifstream f(std::getenv("TARVIK_JOURNAL_BLUEZ"));
        std::vector<std::string> lignes;
        for (std::string l; std::getline(f, l);) {
            // Drops all up to the first space, the time stamp; the rest is the method's name and
            // its arguments.
            const std::string appel = l.substr(l.find(' ') + 1);
            // A match must end at a space or at the end of the line, so "Get" does not also count
            // "GetAll", while a longer `debut` can pin down the object and the property too.
            if (appel == debut || appel.starts_with(debut + " ")) lignes.push_back(appel);
        }
        return lignes;
    }
    static int dans_le_journal(const std::string& debut) { return static_cast<int>(journal(debut).size()); }

    std::string id(const std::string& adresse) { return *identifiant_depuis_adresse(adresse); }

    // The injected clock: a wait moves it on at once.
    std::shared_ptr<std::chrono::milliseconds> ecoule_ = std::make_shared<std::chrono::milliseconds>(0);
    // Keeps the length of each wait, so a test can check both the total and how it was divided.
    std::shared_ptr<std::vector<std::chrono::milliseconds>> attentes_ =
        std::make_shared<std::vector<std::chrono::milliseconds>>();
    // The real clock is read once, as a starting point; after that, time moves when attendre is
    // called or when a test adds to *ecoule_. The closures hold shared copies of the two members
    // above, which must be declared before this one because its initialiser uses them.
    std::shared_ptr<TempsBle> temps_ = [this] {
        auto t = std::make_shared<TempsBle>();
        const auto debut = std::chrono::steady_clock::now();
        t->maintenant = [debut, e = ecoule_] { return debut + *e; };
        t->attendre = [e = ecoule_, a = attentes_](std::chrono::milliseconds d) {
            *e += d;
            a->push_back(d);
        };
        return t;
    }();
    // Declared before faux_, whose socket lies in this directory: members are destroyed in reverse
    // order, so the process is stopped before the directory object goes.
    tarvik::test::DossierTemporaire dossier;
    std::unique_ptr<FauxModuleBle> faux_;
    AccesBle acces;
    GDBusConnection* bus_ = nullptr;
};

// Turns an expected failure into its sentence, and success into an empty string, so one comparison
// checks both that it failed and why. Exceptions of other types pass through and fail the test.
std::string echec(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.what();
    }
    return "";
}

TEST_F(BluezSimule, AKnownModuleConnectsWithoutAScanAndAnswersOverItsLink) {
    const std::string chemin = ajouter_module({.adresse = "C0:FF:EE:00:00:01"});
    // The module is already among BlueZ's objects, so connecting to it must leave this count
    // unchanged.
    const int recherches = dans_le_journal("StartDiscovery");
    auto lien = connecter_module_ble(acces, id("C0:FF:EE:00:00:01"));
    EXPECT_EQ(dans_le_journal("StartDiscovery"), recherches);
    EXPECT_TRUE(propriete_vraie(chemin, "org.bluez.Device1", "Connected"));
    EXPECT_TRUE(propriete_vraie(chemin + "/service0010/char0017", "org.bluez.GattCharacteristic1", "Notifying"));

    // The first poll says read, even before any notification.
    const std::string connecte = "Get " + chemin + " org.bluez.Device1.Connected";
    // The mock logs each reading of Connected, which makes the link's own checks countable. The
    // count is taken before the first poll, so any checks made while connecting are left out.
    const int questions = dans_le_journal(connecte);
    EXPECT_TRUE(lien->donnees_signalees());
    EXPECT_FALSE(lien->donnees_signalees());
    EXPECT_EQ(dans_le_journal(connecte), questions) << "checked at most every 2 s";
    *ecoule_ += 2000ms;
    EXPECT_FALSE(lien->donnees_signalees());
    EXPECT_FALSE(lien->donnees_signalees());
    EXPECT_EQ(dans_le_journal(connecte), questions + 1);

    // A write the module answers: the notification of FromNum, then whole FromRadio messages.
    lien->ecrire(radio::meshtastic::demander_config_module(77));
    bool signale = false;
    // The notification comes from another process, so this waits in real time, at most 100 times
    // 20 ms; the injected clock stands still meanwhile.
    for (int i = 0; i < 100 && !(signale = lien->donnees_signalees()); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(signale);
    std::vector<radio::meshtastic::DepuisRadio> lus;
    // Each read gives one whole message, and an empty one ends the queue; decoding each on its own
    // shows that none was split or joined.
    for (auto o = lien->lire(); !o.empty(); o = lien->lire()) lus.push_back(radio::meshtastic::decoder_depuis_radio(o));
    ASSERT_EQ(lus.size(), 5u);
    ASSERT_TRUE(std::holds_alternative<radio::meshtastic::MonNoeud>(lus[0]));
    EXPECT_EQ(std::get<radio::meshtastic::MonNoeud>(lus[0]).noeud, noeud_module);
    // Asks the fake module what it received, which proves the write itself and not just the answer
    // to it.
    EXPECT_NE(faux_->demander("ecrits").find(R"({"wantConfigId":77})"), std::string::npos);

    lien.reset();
    EXPECT_FALSE(propriete_vraie(chemin, "org.bluez.Device1", "Connected")) << "releasing the link disconnects";
}

TEST_F(BluezSimule, AnUnknownModuleIsSearchedForTwentySecondsThenTheScanStops) {
    // This address is not added to the mock, so the search runs its full length and must clean up
    // after failing.
    const int filtres = dans_le_journal("SetDiscoveryFilter"), arrets = dans_le_journal("StopDiscovery");
    EXPECT_EQ(echec([&] { connecter_module_ble(acces, id("C0:FF:EE:00:00:09")); }), module_ble_introuvable);
    EXPECT_EQ(*ecoule_, 20000ms) << "not 19 s";
    // 80 waits in 20,000 ms make 250 ms on average: the search looks again in small steps and does
    // not sleep through in one go.
    EXPECT_EQ(attentes_->size(), 80u);
    const auto filtre = journal("SetDiscoveryFilter");
    ASSERT_EQ(filtre.size(), filtres + 1u);
    EXPECT_NE(filtre.back().find(R"("Transport": "le")"), std::string::npos) << filtre.back();
    EXPECT_NE(filtre.back().find(uuid_service_meshtastic), std::string::npos) << filtre.back();
    EXPECT_EQ(dans_le_journal("StopDiscovery"), arrets + 1);
    EXPECT_FALSE(propriete_vraie(adaptateur, "org.bluez.Adapter1", "Discovering"));
}

// Three ways to fail after the connection is made; in each the device must end up disconnected, or
// the computer would go on holding a module that nothing uses.
TEST_F(BluezSimule, WhatIsNotAMeshtasticModuleOrRefusesTheSubscriptionIsDisconnected) {
    const int deconnexions = dans_le_journal("Disconnect");
    // The device still advertises Meshtastic; it is the service in its GATT tree that differs, so
    // the refusal can only come after connecting.
    const std::string hors = ajouter_module({.adresse = "C0:FF:EE:00:00:02", .service = "0000180f-0000-1000-8000-00805f9b34fb"});
    EXPECT_EQ(echec([&] { connecter_module_ble(acces, id("C0:FF:EE:00:00:02")); }), pas_un_module_meshtastic);
    EXPECT_EQ(dans_le_journal("Disconnect"), deconnexions + 1);
    EXPECT_FALSE(propriete_vraie(hors, "org.bluez.Device1", "Connected"));

    // The refusal on StartNotify must reach the user as the pairing advice followed by BlueZ's own
    // message in brackets.
    const std::string refuse = ajouter_module({.adresse = "C0:FF:EE:00:00:03", .abonnement_refuse = true});
    EXPECT_EQ(echec([&] { connecter_module_ble(acces, id("C0:FF:EE:00:00:03")); }),
              std::string(conseil_appairage) + " (Erreur Bluetooth : Not paired)");
    EXPECT_NE(std::string(conseil_appairage).find("123456 s'il n'a pas d'écran"), std::string::npos);
    EXPECT_FALSE(propriete_vraie(refuse, "org.bluez.Device1", "Connected"));
    EXPECT_EQ(dans_le_journal("Disconnect"), deconnexions + 2);

    // UUIDs, links and flags of unexpected types must read as absent, giving the same sentence as
    // a foreign device and not a crash.
    const std::string errone = ajouter_module({.adresse = "C0:FF:EE:00:00:06", .types_errones = true});
    EXPECT_EQ(echec([&] { connecter_module_ble(acces, id("C0:FF:EE:00:00:06")); }), pas_un_module_meshtastic);
    EXPECT_FALSE(propriete_vraie(errone, "org.bluez.Device1", "Connected"));
}

TEST_F(BluezSimule, SeventyWaitingMessagesAreReadAsSixtyFourThenSixWithoutASignal) {
    ajouter_module({.adresse = "C0:FF:EE:00:00:04"});
    // The transport takes over the link, and one call to lire_depuis_radio stands for one turn of
    // the station's loop.
    rp::TransportBle transport(connecter_module_ble(acces, id("C0:FF:EE:00:00:04")));
    EXPECT_EQ(faux_->demander("paquets 70"), "fait");
    // One turn is capped at 64 messages: of the 70 queued, 6 are left, and the next turn must
    // fetch them although no notification came.
    EXPECT_EQ(transport.lire_depuis_radio().size(), 64u) << "the first poll reads";
    EXPECT_EQ(transport.lire_depuis_radio().size(), 6u) << "a full turn reads on at the next";
    const int lectures = dans_le_journal("ReadValue");
    // Nineteen silent turns must bring no ReadValue; the twentieth, below, brings exactly one, so
    // a lost notification delays messages without blocking them.
    for (int tour = 1; tour < 20; ++tour) EXPECT_TRUE(transport.lire_depuis_radio().empty());
    EXPECT_EQ(dans_le_journal("ReadValue"), lectures) << "a quiet module is read every twentieth turn";
    EXPECT_TRUE(transport.lire_depuis_radio().empty());
    EXPECT_EQ(dans_le_journal("ReadValue"), lectures + 1);
    EXPECT_EQ(faux_->demander("attente"), "0");
}

TEST_F(BluezSimule, ARemovedModuleIsALostLink) {
    const std::string chemin = ajouter_module({.adresse = "C0:FF:EE:00:00:05"});
    auto lien = connecter_module_ble(acces, id("C0:FF:EE:00:00:05"));
    // Uses up the first poll, which says read in any case, so the polls below depend on the state
    // of the link.
    EXPECT_TRUE(lien->donnees_signalees());
    // As BlueZ does, the device's GATT objects go with it.
    for (const char* objet : {"/service0010/char0011", "/service0010/char0014", "/service0010/char0017", "/service0010"})
        appeler("/", "org.freedesktop.DBus.Mock", "RemoveObject", "(objectpath '" + chemin + objet + "',)");
    appeler(adaptateur, "org.bluez.Adapter1", "RemoveDevice", "(objectpath '" + chemin + "',)");
    std::string perdu;
    // The injected clock does not move here, so the periodic check of Connected cannot fall due:
    // the loss has to be learned from BlueZ's signal, for which up to 2 s of real time are
    // allowed.
    for (int i = 0; i < 100 && perdu.empty(); ++i) {
        perdu = echec([&] { lien->donnees_signalees(); });
        if (perdu.empty()) std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(perdu, liaison_ble_perdue) << "without waiting for the next check";
    EXPECT_EQ(echec([&] { lien->ecrire(radio::meshtastic::encoder_battement()); }), liaison_ble_perdue);
    EXPECT_EQ(echec([&] { lien->donnees_signalees(); }), liaison_ble_perdue) << "for good";
}

TEST_F(BluezSimule, HostileReadAnswersEndInOneSentenceAndNoValueOver512BytesIsKept) {
    const std::string trop = "Erreur Bluetooth : le module a envoyé une valeur de ";
    struct Cas {
        // An empty `erreur` means the read succeeds; one ending in ": " is a mere beginning,
        // because the rest is worded by the D-Bus side; any other must match whole. `taille` is
        // the number of bytes that must reach the caller.
        std::string code, signature, erreur;
        std::size_t taille;
    };
    // 512 bytes is the longest value accepted and 513 the shortest refused; 4 << 20 is the 4194304
    // quoted in its message. The entries after those return other D-Bus types than bytes.
    const std::vector<Cas> cas = {
        {"ret = bytes(512)", "ay", "", 512},
        {"ret = bytes(513)", "ay", trop + "513 octets ; un attribut Bluetooth LE en a au plus 512.", 0},
        {"ret = bytes(4 << 20)", "ay", trop + "4194304 octets ; un attribut Bluetooth LE en a au plus 512.", 0},
        {"ret = 'pas des octets'", "s", "Erreur Bluetooth : ", 0},
        {"ret = [b'\\x01', 2]", "(ayi)", "Erreur Bluetooth : ", 0},
        // The device goes while its read is served, as when it is switched off then.
        {"objects['/'].EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesRemoved', 'oas', "
         "[dbus.ObjectPath('DEV'), ['org.bluez.Device1']])\n"
         "self.RemoveObject('DEV')\n"
         "raise dbus.exceptions.DBusException('gone', name='org.freedesktop.DBus.Error.UnknownObject')",
         "ay", "Erreur Bluetooth : ", 0},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.code);
        // A fresh address per case keeps one case's device and link away from the next. The number
        // fills a single digit, which allows ten cases.
        const std::string adresse = "C0:FF:EE:00:01:0" + std::to_string(n++);
        ajouter_module({.adresse = adresse, .lecture = c.code, .signature_lecture = c.signature});
        auto lien = connecter_module_ble(acces, id(adresse));
        std::vector<std::uint8_t> lu;
        // When lire throws, the assignment does not happen and `lu` stays empty, which is how a
        // size of 0 is checked for the refused values.
        const std::string e = echec([&] { lu = lien->lire(); });
        EXPECT_EQ(lu.size(), c.taille);
        if (c.erreur.ends_with(": ")) {
            // Either the expected beginning with some detail after it, or the sentence for a lost
            // link: when the device goes during its read, the failed call and the removal signal
            // may be noticed in either order.
            EXPECT_TRUE(e.starts_with(c.erreur) && e.size() > c.erreur.size() || e == liaison_ble_perdue) << e;
        } else {
            EXPECT_EQ(e, c.erreur);
        }
    }
}

// The plugin's commands, over the same mock.
class CommandesBluetooth : public BluezSimule {
protected:
    void SetUp() override {
        BluezSimule::SetUp();
        banc_ = std::make_unique<test::BancPlugins>();
        // The plugin made its own state when the bench was built; only its clock is replaced, so
        // its waits are recorded in attentes_.
        banc_->noyau.etats().chercher<Bluetooth>()->acces.temps = temps_;
    }
    // The bench goes first, while the adapter and the bus connection are still there for whatever
    // the plugin releases.
    void TearDown() override {
        banc_.reset();
        BluezSimule::TearDown();
    }
    test::Reponse appeler_plugin(const std::string& nom, const json& arguments = json::object()) {
        return banc_->appeler("plugin:bluetooth|" + nom, arguments);
    }
    std::unique_ptr<test::BancPlugins> banc_;
};

TEST_F(CommandesBluetooth, TheSearchListsMeshtasticModulesStrongestFirst) {
    // The three searches show the limits on the duration: 0 is raised to 1000 ms, 60000 is lowered
    // to 30000 ms, and no argument means 4000 ms.
    const auto r = appeler_plugin("rechercher", {{"dureeMs", 0}});
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    EXPECT_EQ(*r.resultat, json::array()) << "nothing found is no error";
    EXPECT_EQ(*attentes_, std::vector{1000ms});
    // Added out of order on purpose: -50 must come before -80, and the module without a signal
    // strength last, under a default name. The headset is the strongest at -30 but does not
    // advertise the service, so it must be missing.
    ajouter_module({.adresse = "C0:FF:EE:00:00:11", .nom = "Noeud", .rssi = -80, .gatt = false});
    ajouter_module({.adresse = "C0:FF:EE:00:00:12", .nom = std::nullopt, .rssi = std::nullopt, .gatt = false});
    ajouter_module({.adresse = "C0:FF:EE:00:00:13", .nom = "Noeud", .rssi = -50, .gatt = false});
    ajouter_module({.adresse = "C0:FF:EE:00:00:14", .nom = "Casque", .rssi = -30, .annonce_service = false, .gatt = false});
    for (const auto& [arguments, attendue] : {std::pair{json{{"dureeMs", 60000}}, 30000ms}, {json::object(), 4000ms}}) {
        // Emptied so that the comparison below sees the wait of this search alone.
        attentes_->clear();
        const auto m = appeler_plugin("rechercher", arguments);
        ASSERT_TRUE(m.resultat) << m.erreur.value_or("");
        EXPECT_EQ(*attentes_, std::vector{attendue}) << arguments.dump();
        EXPECT_EQ(m.resultat->dump(), json::array({
                                          {{"id", id("C0:FF:EE:00:00:13")}, {"nom", "Noeud"}, {"rssi", -50}, {"appaire", nullptr}},
                                          {{"id", id("C0:FF:EE:00:00:11")}, {"nom", "Noeud"}, {"rssi", -80}, {"appaire", nullptr}},
                                          {{"id", id("C0:FF:EE:00:00:12")}, {"nom", "Module Meshtastic"}, {"rssi", nullptr}, {"appaire", nullptr}},
                                      }).dump());
    }
    EXPECT_FALSE(propriete_vraie(adaptateur, "org.bluez.Adapter1", "Discovering"));
    // Compares the totals of the whole log: each scan started so far has also been stopped.
    EXPECT_EQ(dans_le_journal("StartDiscovery"), dans_le_journal("StopDiscovery"));
    EXPECT_EQ(appeler_plugin("etat").texte, R"({"disponible":true,"allume":true,"connecte":false})");
    appeler("/", "org.bluez.Mock", "ConnectDevice", "('hci0', 'C0:FF:EE:00:00:14')");
    EXPECT_EQ(appeler_plugin("etat").texte, R"({"disponible":true,"allume":true,"connecte":false})")
        << "a connected device that is no module";
    // The same call on a device that does advertise the service, even without a name or GATT
    // objects, turns `connecte` to true.
    appeler("/", "org.bluez.Mock", "ConnectDevice", "('hci0', 'C0:FF:EE:00:00:12')");
    EXPECT_EQ(appeler_plugin("etat").texte, R"({"disponible":true,"allume":true,"connecte":true})");
}

TEST_F(CommandesBluetooth, ASwitchedOffAdapterAndNoAdapter) {
    mettre(adaptateur, "org.bluez.Adapter1", "{'Powered': <false>}");
    // A switched-off adapter must be refused before a scan is attempted, hence the count.
    const int recherches = dans_le_journal("StartDiscovery");
    EXPECT_EQ(appeler_plugin("rechercher").erreur, "Le Bluetooth de l'ordinateur est éteint : allumez-le, puis réessayez.");
    EXPECT_EQ(dans_le_journal("StartDiscovery"), recherches);
    EXPECT_EQ(appeler_plugin("etat").texte, R"({"disponible":true,"allume":false,"connecte":false})");

    appeler("/", "org.bluez.Mock", "RemoveAdapterWithDevices", "('hci0',)");
    banc_ = std::make_unique<test::BancPlugins>();  // a fresh slot: this computer has no adapter
    EXPECT_EQ(appeler_plugin("etat").texte, R"({"disponible":false,"allume":false,"connecte":false})");
    EXPECT_EQ(appeler_plugin("rechercher").erreur, refus_sans_adaptateur);
    // Puts back the adapter that TearDown is about to remove.
    appeler("/", "org.bluez.Mock", "AddAdapter", "('hci0', 'Tarvik')");
}

TEST_F(CommandesBluetooth, TheApplicationsSearchTakesFiveSeconds) {
    test::BancCommandes commandes;
    auto bluetooth = std::make_shared<Bluetooth>();
    // Passes on both the central and the injected clock, so the single wait of 5000 ms is recorded
    // and takes no real time.
    bluetooth->acces = acces;
    commandes.etats.enregistrer(bluetooth);
    ajouter_module({.adresse = "C0:FF:EE:00:00:21", .gatt = false});
    const auto r = commandes.appeler("rechercher_modules_bluetooth");
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    EXPECT_EQ(r.resultat->size(), 1u);
    EXPECT_EQ(*attentes_, std::vector{5000ms});
}

// A station on "ble:<id>" through the application's own connection.
TEST_F(BluezSimule, AStationOverBluetoothReachesTheModule) {
    ajouter_module({.adresse = "C0:FF:EE:00:00:31"});
    test::BancCommandes banc;
    const auto radio = std::make_shared<EtatRadio>();
    radio->dossier_radio = dossier.chemin() / "donnees/radio";
    const auto parametres = std::make_shared<EtatParametres>(
        dossier.chemin() / "parametres.json", dossier.chemin() / "parametres-personnels.json", Parametres::par_defaut());
    banc.etats.enregistrer(std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer()));
    banc.etats.enregistrer(parametres);
    banc.etats.enregistrer(radio);
    banc.etats.enregistrer(charger_etat_canal_prive(dossier.chemin() / "donnees"));
    banc.etats.enregistrer(std::make_shared<EtatNotificationsSysteme>());
    auto bluetooth = std::make_shared<Bluetooth>();
    // Only the central is set, not the fixture's clock: the station runs in real time here, unlike
    // the link in the other tests.
    bluetooth->acces.central = central_bluez();
    // Converted to the interface before it is registered, so enregistrer receives a ConnecteurBle
    // and not the plugin's own class.
    banc.etats.enregistrer(std::shared_ptr<rp::ConnecteurBle>(std::make_shared<ConnecteurBluetooth>(bluetooth)));
    Parametres p = parametres_courants(*parametres);
    p.messagerie.port = "ble:" + id("C0:FF:EE:00:00:31");
    // The port has to be saved before connecting, since the connection below is given the states
    // and no port.
    enregistrer_reglages(*parametres, p);

    EXPECT_EQ(connecter_poste_radio(banc.etats, banc.pont), std::nullopt);
    bool connecte = false;
    // nullopt above means that the start was accepted, not that the module has answered; the
    // station gets there in the background, and up to 500 times 20 ms, or 10 s, are allowed.
    for (int i = 0; i < 500 && !connecte; ++i) {
        {
            // The lock covers just the reading of the status and is released before the sleep, so
            // the station can update it in between. The node number must match as well, which
            // shows that the module answered over the link.
            std::lock_guard verrou(radio->verrou);
            connecte = radio->statut.connecte && radio->statut.noeud == noeud_module;
        }
        if (!connecte) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(connecte);
    // Checked straight after: once the stop returns, the link must already be released and the
    // device disconnected.
    arreter_poste_radio(*radio);
    EXPECT_FALSE(propriete_vraie(chemin_appareil("C0:FF:EE:00:00:31"), "org.bluez.Device1", "Connected"));
}

}  // namespace
}  // namespace tarvik::app
