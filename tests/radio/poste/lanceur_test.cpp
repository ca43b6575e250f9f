// The station's launcher with the real loop: over a module at the far end
// of a real serial line (a pty pair and the Node fake, module_sur_pty.h),
// or over the port double. The clock is scripted: a wait hands over an
// order that is there at once, else moves the clock by its whole time-out,
// and lets the test act for the module or the user first.
#include "radio/poste/lanceur.h"

#include "moteur/commun/erreur.h"
#include "radio/fragments.h"
#include "radio/meshtastic/client.h"
#include "radio/meshtastic/port_serie_essai.h"
#include "radio/meshtastic/proto.h"
#include "radio/meshtastic/trames.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/radio/meshtastic/module_sur_pty.h"

#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace tarvik::radio::poste {
namespace {

namespace mt = meshtastic;
using essai::ModuleSurPty;
using nlohmann::json;

// Time zero of the scripted clock. It does not fit in 32 bits, which matters where the tests
// expect its low half as a request number.
constexpr std::int64_t debut_ms = 1'700'000'000'000;
constexpr std::uint32_t ami = 0x11223344;

// The sentence the user gets when a serial port cannot be opened. It replaces the system's own
// error text, whatever the cause was.
std::string impossible(const std::string& port) {
    return "Impossible d'ouvrir " + port + " : module débranché, ou port déjà utilisé par une autre application";
}

// One retry as the user sees it: when, and the error shown if any.
struct Reprise {
    // Milliseconds since debut_ms, not a time of day.
    std::uint64_t a_ms = 0;
    std::optional<std::string> erreur;
};

// Test bench that owns everything a station run needs and records what it reports. Members are
// initialised in the order declared, so the channels, status and flags must stay above the two
// contexts built from them. Set script and the context fields before calling lancer, which returns
// once the station has ended.
struct Banc {
    test::DossierTemporaire dossier;
    test::HorlogeFixe horloge{debut_ms};
    std::mutex verrou;
    StatutPoste statut;
    std::atomic<bool> economie{false};
    std::atomic<bool> maintenu{false};
    // First is the sending end, used by the tests as the user's side; second is the end the
    // station receives from.
    std::pair<EmetteurPoste, RecepteurPoste> canal = canal_ordres<OrdrePoste>();
    std::pair<EmetteurRapport, RecepteurOrdres<RapportDemarrage>> rapports = canal_ordres<RapportDemarrage>();
    ContextePoste poste;
    ContexteLanceur lanceur;
    std::vector<Reprise> reprises;
    // Taken on the bench's clock when the launcher calls en_marche. It stays empty until then, so
    // a test that dereferences it relies on the run having ended.
    std::optional<std::uint64_t> fini_a;
    // The same moment on the steady clock, for the test that runs in real time.
    std::chrono::steady_clock::time_point fini_le;
    std::vector<bool> en_marche;
    // At each wait, with its time-out; false sends the stop order.
    std::function<bool(std::uint64_t)> script;

    // With `reel`, the system's clock and the channel's own waits.
    explicit Banc(std::string port, bool reel = false)
        : poste{.dossier_radio = dossier / "radio",
                .verrou = verrou,
                .statut = statut,
                .economie = economie,
                .horloge = reel ? horloge_systeme() : horloge},
          lanceur{.port = std::move(port), .poste = poste, .ordres = canal.second, .rapport = rapports.first,
                  .maintenu = maintenu} {
        // A notification without a message is a change of status; it counts as a retry when the
        // reconnecting flag is up. The mutex is not recursive, so this works only if the caller
        // has let go of it before notifying.
        poste.notifier = [this](const std::optional<MessageRadio>& m) {
            if (m) return;
            std::lock_guard g(verrou);
            if (statut.reconnexion) reprises.push_back({ecoule(), statut.erreur});
        };
        // Every call is kept in the list, so a test can tell that the launcher announced the end
        // once and never anything else.
        lanceur.en_marche = [this](bool b) {
            en_marche.push_back(b);
            fini_a = ecoule();
            fini_le = std::chrono::steady_clock::now();
        };
        // In real time no wait function is installed, and the script is not used.
        if (reel) return;
        // The order of steps matters. The script runs first, so an order it sends is handed over
        // in the same wait, at no cost in time. A false from the script gives the stop at once,
        // ahead of orders still queued. Only when nothing is there does the clock move, by the
        // full time-out.
        poste.attendre_ordre = [this](RecepteurPoste& r, std::uint64_t ms) -> std::optional<OrdrePoste> {
            if (script && !script(ms)) return Arreter{};
            if (auto o = r.essayer()) return o;
            horloge.avancer_ms(static_cast<std::int64_t>(ms));
            return std::nullopt;
        };
    }

    void lancer() { lancer_poste_radio(lanceur); }
    std::uint64_t ecoule() const { return static_cast<std::uint64_t>(poste.horloge.maintenant_ms() - debut_ms); }

    // Adds the message to the status as waiting before sending its order, so the station finds an
    // entry to update when it takes the order. The inner block frees the mutex before the send.
    void suivre(std::uint64_t id, std::uint32_t vers, const char* genre, MessageAir m) {
        {
            std::lock_guard g(verrou);
            statut.messages.push_back({.id = id, .vers = vers, .genre = genre, .etat = "en-attente"});
        }
        canal.first.envoyer(EnvoyerSuivi{id, vers, std::move(m)});
    }
    // Returns a copy made under the mutex. An unknown id gives "absent", so a comparison fails
    // plainly instead of the call failing.
    std::string etat(std::uint64_t id) {
        std::lock_guard g(verrou);
        for (const auto& m : statut.messages)
            if (m.id == id) return m.etat;
        return "absent";
    }
    // Runs f with the mutex held and returns its result by value. f may also change the status, as
    // several tests do, but must not call lire, etat or suivre, which would lock the same mutex
    // again.
    template <class F>
    auto lire(F f) {
        std::lock_guard g(verrou);
        return f(statut);
    }
    // The errors reported, none for a start.
    std::vector<std::optional<std::string>> rapports_recus() {
        // Empties the channel: a second call returns only what was reported in between.
        std::vector<std::optional<std::string>> r;
        while (auto o = rapports.second.essayer()) r.push_back(o->erreur);
        return r;
    }
    // The gap between each retry and the next, with the outage at the first.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ecarts() const {
        // Retries at 500, 3500 and 6500 ms give the pairs (0, 3000) and (3000, 3000). The last
        // retry has no successor and yields no pair; with none or one the list is empty.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> e;
        for (std::size_t i = 0; i + 1 < reprises.size(); ++i)
            e.emplace_back(reprises[i].a_ms - reprises[0].a_ms, reprises[i + 1].a_ms - reprises[i].a_ms);
        return e;
    }
};

// The expected wait by age of the outage, with each limit belonging to the longer wait: 59,999 ms
// gives 3 s, 60,000 gives 15 s, and 600,000 gives 30 s.
std::uint64_t delai_attendu(std::uint64_t panne) { return panne < 60'000 ? 3'000 : panne < 600'000 ? 15'000 : 30'000; }

// ---- Over the port double.

// Hands the launcher a port that forwards to the test's double.
class Renvoi final : public mt::PortSerie {
public:
    // The launcher owns the port it is handed and may destroy it on a loss. This thin object can
    // go while the double stays with the test, which still reads what was written.
    explicit Renvoi(mt::PortSerieEssai& p) : p_(p) {}
    std::size_t lire(std::span<std::uint8_t> t) override { return p_.lire(t); }
    void ecrire(std::span<const std::uint8_t> o) override { p_.ecrire(o); }
    void vider() override { p_.vider(); }

private:
    mt::PortSerieEssai& p_;
};

// Builds a serial frame as the module sends it: two marker bytes, the length on two bytes with the
// high one first, then the payload. The payload 38 01 becomes 94 C3 00 02 38 01.
Octets trame(const Octets& charge) {
    Octets t{0x94, 0xC3, static_cast<std::uint8_t>(charge.size() >> 8), static_cast<std::uint8_t>(charge.size())};
    t.insert(t.end(), charge.begin(), charge.end());
    return t;
}
// One protobuf field holding an integer: field 7 with value 1 gives the bytes 38 01, the tag being
// 7 shifted left by three.
Octets varint(std::uint32_t numero, std::uint64_t valeur) {
    Octets o;
    mt::ecrire_champ_varint(o, numero, valeur);
    return o;
}

// Bench whose serial port is a double in memory. Each successful opening starts from a fresh
// double already loaded with the module's first answers, so a station gets through its start
// without a real line.
struct BancDouble : Banc {
    mt::PortSerieEssai port;
    // Decides whether the next opening succeeds. It says nothing of the port already open, which
    // has its own flag.
    bool branche = true;
    int ouvertures = 0;

    BancDouble() : Banc("/dev/ttyUSB7") {
        lanceur.ouvrir_port = [this](const std::string& chemin) -> std::unique_ptr<mt::PortSerie> {
            EXPECT_EQ(chemin, "/dev/ttyUSB7");
            // Counted before the check below, so failed openings are included.
            ++ouvertures;
            if (!branche) throw Erreur("ouverture de /dev/ttyUSB7: No such file or directory");
            // Clears the loss flag and the bytes written to the previous port. Without it a
            // reopened port would still be unplugged, and textes would mix two connections.
            port = {};
            // The module has given its configuration: texts may leave.
            Octets mon_noeud;
            // The node number is field 1 of a message nested in field 3; the end of the
            // configuration follows as a separate frame.
            mt::ecrire_champ_proto(mon_noeud, 3, varint(1, 0x0A0B0C0D));
            port.a_lire.push_back(trame(mon_noeud));
            port.a_lire.push_back(trame(varint(7, 1)));
            return std::make_unique<Renvoi>(port);
        };
    }
    // Both flags are needed: the first breaks the open port, the second makes later openings
    // throw. With the first alone, the very next retry would succeed.
    void debrancher() {
        port.debranche = true;
        branche = false;
    }
    // The texts the current port was given, in the order written.
    std::vector<std::string> textes() const {
        // Cuts a copy, so the record stays whole and the function can be called at each wait.
        Octets tampon = port.ecrits;
        std::vector<std::string> t;
        // Shared by all the frames, since one text may be spread over several packets.
        EtatReassemblage r;
        for (const Octets& charge : mt::couper_trames(tampon)) {
            // A ToRadio packet (field 1) is a FromRadio packet (field 2) re-tagged.
            mt::LecteurProto l{charge};
            const auto c = mt::lire_champ_proto(l);
            // Leaves out what is not a packet, such as the request for the configuration.
            if (!c || c->numero != 1) continue;
            Octets depuis;
            mt::ecrire_champ_proto(depuis, 2, Octets(c->octets.begin(), c->octets.end()));
            const mt::DepuisRadio lu = mt::decoder_depuis_radio(depuis);
            const auto* p = std::get_if<mt::PaquetRadio>(&lu);
            if (!p || p->portnum != mt::port_prive) continue;
            // Gives nothing until the last piece is in. There is one sender, so a fixed sender
            // number and time are enough.
            const auto complet = reassembler_morceau(r, 1, p->payload, 0);
            if (!complet) continue;
            const MessageAir m = decoder_message_radio(*complet);
            if (const auto* d = std::get_if<TexteDirect>(&m)) t.push_back(d->texte);
        }
        return t;
    }
};

// Each setting here fails before any connection exists. The launcher must report the error once,
// without a start report, show it in the status and end.
TEST(LanceurPoste, WhatTheSettingCannotReachEndsTheFirstConnection) {
    test::DossierTemporaire d;
    const std::string absent = (d / "absent").string();
    class BleMuet final : public ConnecteurBle {
    public:
        std::unique_ptr<TransportPoste> connecter(const std::string&) override {
            throw Erreur("appareil Bluetooth introuvable : AA:BB");
        }
    } muet;
    struct Cas {
        std::string port;
        ConnecteurBle* ble;
        std::string erreur;
    };
    // An identifier made of blanks is treated as no choice at all, even with a connector present.
    // The connector's own error reaches the user word for word, unlike a serial one, which is
    // replaced by the sentence from impossible.
    const Cas cas[] = {
        {absent, nullptr, impossible(absent)},
        {"ble:AA:BB", nullptr, "Le Bluetooth n'est pas disponible sur cet appareil."},
        {"ble: \t ", &muet, "Choisissez le module Bluetooth dans Paramètres, Messagerie."},
        {"ble:AA:BB", &muet, "appareil Bluetooth introuvable : AA:BB"},
        // Without the private channel's key.
        {"wifi", nullptr,
         "Le Wi-Fi local chiffre avec la clé du canal privé : créez ou rejoignez d'abord le canal du groupe."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.port);
        Banc b(c.port);
        b.maintenu = true;  // a first connection is never retried
        b.lanceur.ble = c.ble;
        // A message left waiting beforehand shows that a station which never connected still
        // settles it as not sent, and still writes its message file.
        b.lire([](StatutPoste& s) {
            s.messages.push_back({.id = 1, .etat = "en-attente"});
            return 0;
        });
        b.lancer();
        EXPECT_EQ(b.rapports_recus(), (std::vector<std::optional<std::string>>{c.erreur}));
        EXPECT_TRUE(b.reprises.empty());
        EXPECT_EQ(b.en_marche, std::vector<bool>{false});
        EXPECT_EQ(b.lire([](StatutPoste& s) { return s.erreur; }), c.erreur);
        EXPECT_EQ(b.etat(1), "non-emis");
        EXPECT_TRUE(std::filesystem::exists(b.dossier / "radio/messages.jsonl"));
    }
}

// Root opens a port held under TIOCEXCL all the same: as root, the case
// runs again in a process of its own as an unprivileged user. True when
// the caller is to run the case here.
bool sans_privileges() {
    // An ordinary user runs the case directly. For root, the false return keeps the caller from
    // running it a second time with the wrong rights.
    if (::geteuid() != 0) return true;
    test::relancer_ce_cas("setpriv --reuid=65534 --regid=65534 --clear-groups");
    return false;
}

TEST(LanceurPoste, APortAnotherProgramHoldsIsRefusedAsAlreadyUsed) {
    if (!sans_privileges()) return;
    int maitre = -1, esclave = -1;
    char nom[256] = {};
    ASSERT_EQ(::openpty(&maitre, &esclave, nom, nullptr, nullptr), 0);
    // Copies the name out of the buffer openpty filled.
    const std::string port = nom;
    // The other application: the port open and held exclusively.
    const auto autre = mt::ouvrir_port_serie(port);
    // Without the exclusive hold the launcher would open the port and wait on a silent line.
    ASSERT_EQ(test::message_de([&] { mt::ouvrir_port_serie(port); }),
              "ouverture de " + port + ": " + std::system_category().message(EBUSY));
    // The plain bench leaves the opening function alone, so the launcher opens the real device.
    Banc b(port);
    // Even a station kept alive gives up when its first opening fails, hence the single report
    // below.
    b.maintenu = true;
    b.lancer();
    EXPECT_EQ(b.rapports_recus(), (std::vector<std::optional<std::string>>{impossible(port)}));
    EXPECT_EQ(b.lire([](StatutPoste& s) { return s.erreur; }), impossible(port));
    ::close(esclave);
    ::close(maitre);
}

TEST(LanceurPoste, ABluetoothModuleGetsTheTrimmedIdentifierAndTheRequest) {
    class LienNote final : public LienModule {
    public:
        // Keeps each write as a separate entry, so the first message can be compared alone.
        void ecrire_vers_radio(std::span<const std::uint8_t> m) override { ecrits.emplace_back(m.begin(), m.end()); }
        std::vector<Octets> ecrits;
    };
    class TransportNote final : public TransportPoste {
    public:
        // Only refers to the link, which belongs to the connector: the test reads the link after
        // the station has let go of the transport.
        explicit TransportNote(LienNote& l) : l_(l) {}
        bool a_un_module() const override { return true; }
        LienModule& lien() override { return l_; }
        // The module stays silent, so anything written comes from the station's own start.
        std::vector<Octets> lire_depuis_radio() override { return {}; }
        LienNote& l_;
    };
    class Ble final : public ConnecteurBle {
    public:
        std::unique_ptr<TransportPoste> connecter(const std::string& id) override {
            identifiants.push_back(id);
            return std::make_unique<TransportNote>(lien);
        }
        std::vector<std::string> identifiants;
        LienNote lien;
    } ble;
    Banc b("ble:  F0:0D:12 ");
    b.lanceur.ble = &ble;
    // Stops at the very first wait. The request must therefore have been written before the loop
    // waits for anything.
    b.script = [](std::uint64_t) { return false; };
    b.lancer();
    EXPECT_EQ(ble.identifiants, std::vector<std::string>{"F0:0D:12"});
    ASSERT_FALSE(ble.lien.ecrits.empty());
    // The request number is the start time cut to 32 bits: 1,700,000,000,000 leaves 3,487,918,080.
    EXPECT_EQ(ble.lien.ecrits[0], mt::demander_config_module(static_cast<std::uint32_t>(debut_ms)));
    EXPECT_EQ(b.rapports_recus(), (std::vector<std::optional<std::string>>{std::nullopt}));
}

TEST(LanceurPoste, TheStationsWithoutAModuleRunOnce) {
    // A radio folder that cannot be written ends a run at its first save.
    struct Cas {
        std::string port;
        bool dossier_illisible;
    };
    // Both stations are run with a usable folder and with an unusable one. The first must last
    // until the script stops it, the second ends by its own error.
    const Cas cas[] = {{"wifi", false}, {"simulation", false}, {"wifi", true}, {"simulation", true}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.port + (c.dossier_illisible ? " unwritable" : ""));
        Banc b(c.port);
        b.maintenu = true;  // still never retried
        // Gives the Wi-Fi station the channel key without which it refuses to start: 32 bytes,
        // each of value 9.
        b.poste.canal_prive = [] {
            return std::optional(ReglageModule{.canal = mt::ReglagesCanal{.nom = "Foyer", .cle = Octets(32, 9)}});
        };
        // The parent is a regular file, so the folder cannot be created, even by root, whom access
        // rights would not stop.
        if (c.dossier_illisible) b.poste.dossier_radio = b.dossier.ecrire("fichier", "x") / "radio";
        int tours = 0;
        // The fifth wait returns the stop, which the count of 5 below confirms.
        b.script = [&](std::uint64_t) { return ++tours < 5; };
        b.lancer();
        const auto rapports = b.rapports_recus();
        ASSERT_FALSE(rapports.empty());
        EXPECT_EQ(rapports[0], std::nullopt);
        // A start is reported in both situations; the failed save adds a second report carrying
        // its error.
        EXPECT_EQ(rapports.size(), c.dossier_illisible ? 2u : 1u);
        if (c.dossier_illisible) {
            EXPECT_EQ(b.lire([](StatutPoste& s) { return s.erreur; }), rapports.back());
        } else {
            EXPECT_EQ(tours, 5);
        }
        EXPECT_TRUE(b.reprises.empty());
        EXPECT_EQ(b.en_marche, std::vector<bool>{false});
    }
}

// Two things lead to a retry: the user keeps the station going, or the module was configured less
// than a minute ago. The first shows the error, the second keeps quiet, and when both hold the
// error shows.
TEST(LanceurPoste, TheDecisionAfterAFailedAttempt) {
    struct Cas {
        const char* nom;
        bool maintenu;
        std::optional<std::uint64_t> configure_il_y_a;  // ms before the decision
        bool perdu_en_marche;  // else the first open fails
        std::vector<std::optional<std::string>> montrees;  // per retry; empty: the station ends at once
    };
    // An empty error for a retry that takes place without telling the user.
    const std::optional<std::string> quiet;
    // 59,999 and 60,000 ms sit on either side of the limit, so the minute itself is already too
    // late. Being maintained does not save a first opening that fails, whereas a recent
    // configuration does.
    const Cas cas[] = {
        {"lost, neither maintained nor just configured", false, std::nullopt, true, {}},
        {"lost a minute after a configuration", false, 60'000, true, {}},
        {"lost while maintained: the error shows", true, std::nullopt, true, {mt::liaison_serie_perdue}},
        {"lost while maintained just after a configuration", true, 20'000, true, {mt::liaison_serie_perdue}},
        {"lost just after a configuration", false, 59'999, true, {quiet}},
        {"first open fails just after a configuration", false, 20'000, false, {quiet}},
        {"first open fails, maintained", true, std::nullopt, false, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        BancDouble b;
        b.maintenu = c.maintenu;
        b.branche = c.perdu_en_marche;
        // `plus_tard`: how far the clock goes before the loss is seen.
        const auto configurer = [&](std::uint64_t plus_tard) {
            // Dates the configuration back from the moment of the decision. The clock still moves
            // by the current wait before the loss is seen, so that wait is added first. Otherwise
            // the 59,999 case would be decided past the minute and end the station.
            b.lire([&](StatutPoste& s) {
                s.derniere_configuration_ms =
                    static_cast<std::uint64_t>(debut_ms) + b.ecoule() + plus_tard - *c.configure_il_y_a;
                return 0;
            });
        };
        // A failing first opening comes before any wait, so the script would be too late to set
        // the date.
        if (c.configure_il_y_a && !c.perdu_en_marche) configurer(0);
        int tours = 0;
        bool revenu = false;
        b.script = [&](std::uint64_t ms) {
            ++tours;
            // By the third wait the station is running, so this is a loss and not a failed start.
            if (c.perdu_en_marche && tours == 3) {
                if (c.configure_il_y_a) configurer(ms);
                b.debrancher();
            }
            // Back after the first retry: the station runs again.
            if (!b.reprises.empty() && !b.branche) b.branche = true;
            // Reconnected after a single retry: the case is proved and the run can stop.
            if (b.reprises.size() == 1 && b.lire([](StatutPoste& s) { return s.connecte; })) {
                revenu = true;
                return false;
            }
            // A limit on the number of waits, so that a station which never settles ends the test
            // with a failure instead of looping.
            return tours < 50;
        };
        b.lancer();
        // Must stop on a mismatch, as the loop below indexes both lists together.
        ASSERT_EQ(b.reprises.size(), c.montrees.size());
        for (std::size_t i = 0; i < c.montrees.size(); ++i) EXPECT_EQ(b.reprises[i].erreur, c.montrees[i]) << i;
        // The date is gone from the status at the end of every case, whether it was used or not.
        EXPECT_EQ(b.lire([](StatutPoste& s) { return s.derniere_configuration_ms; }), std::nullopt);
        if (c.montrees.empty()) {
            // A station lost while running reports its start and then the loss; one that never
            // opened reports only the opening error.
            const auto attendu = c.perdu_en_marche
                                     ? std::vector<std::optional<std::string>>{std::nullopt, mt::liaison_serie_perdue}
                                     : std::vector<std::optional<std::string>>{impossible("/dev/ttyUSB7")};
            EXPECT_EQ(b.rapports_recus(), attendu);
            EXPECT_EQ(b.ouvertures, 1);
        } else {
            EXPECT_TRUE(revenu);
            // The station reopens three seconds after the first retry notice and is stopped at its
            // next wait, with no other time spent.
            EXPECT_EQ(b.reprises[0].a_ms + 3'000, *b.fini_a);
            EXPECT_EQ(b.lire([](StatutPoste& s) { return s.erreur; }), std::nullopt);
        }
    }
}

// An SOS or a status outlives the connection: it goes back to waiting and the next run sends it. A
// plain text does not, and stays marked as not sent.
TEST(LanceurPoste, AnSosOrStatusCaughtByTheLossIsSentByTheNextRun) {
    struct Cas {
        const char* genre;
        MessageAir message;
        int tours_avant_perte;  // 0: lost in the turn that takes the order; 1: at its write
        const char* apres_perte;
        const char* a_la_fin;
    };
    const Cas cas[] = {
        {"sos", Sos{7, {}}, 0, "en-attente", "emis"},
        {"sos", Sos{7, {}}, 1, "en-attente", "emis"},
        {"statut", Statut{4, {}}, 1, "en-attente", "emis"},
        {"texte", TexteDirect{1, "perdu"}, 1, "non-emis", "non-emis"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.genre) + " " + std::to_string(c.tours_avant_perte));
        BancDouble b;
        b.maintenu = true;
        int tours = 0;
        std::string apres_perte;
        b.script = [&](std::uint64_t) {
            ++tours;
            // With a delay of 0 the order and the loss fall in the same wait, so the order is
            // taken when the port is already dead. With 1 the port fails a turn later.
            if (tours == 3) b.suivre(5, ami, c.genre, c.message);
            if (tours == 3 + c.tours_avant_perte) b.debrancher();
            // The port is still out only at the first look, so the state is noted once, during the
            // delay, before plugging back in.
            if (b.reprises.size() == 1 && !b.branche) {
                apres_perte = b.etat(5);
                b.branche = true;
            }
            return tours < 20;
        };
        b.lancer();
        ASSERT_EQ(b.reprises.size(), 1u);
        EXPECT_EQ(apres_perte, c.apres_perte);
        EXPECT_EQ(b.etat(5), c.a_la_fin);
        // The first opening and one retry, so the message was sent by the second connection.
        EXPECT_EQ(b.ouvertures, 2);
    }
}

// An order that arrives during a retry delay has no port to go to. The launcher must hold it,
// finish the delay, then give the orders to the next run in the order received.
TEST(LanceurPoste, OrdersDuringADelayAreHeldAndPutBackInOrder) {
    BancDouble b;
    b.maintenu = true;
    int tours = 0;
    std::optional<std::uint64_t> arret_a;
    bool arreter = false;
    b.script = [&](std::uint64_t ms) {
        ++tours;
        if (tours == 2) b.debrancher();
        // A time-out of at least 3 s marks a retry delay. The other conditions make this happen
        // once, in the first outage.
        if (ms >= 3'000 && b.reprises.size() == 1 && b.branche == false && !arreter) {
            // In the delay: three texts, then the module comes back.
            for (const char* t : {"un", "deux", "trois"})
                b.canal.first.envoyer(Envoyer{0, ami, TexteDirect{1, t}});
            b.branche = true;
            return true;
        }
        // All three texts are on the second port, so a second outage can begin to test the stop.
        if (b.textes().size() == 3 && !arreter) {
            b.debrancher();
            arreter = true;
        }
        // A stop in the next delay ends the station with no wait.
        if (arreter && ms >= 3'000 && !arret_a) {
            // The stop goes through the channel, as a user's would, instead of through the
            // script's return value. The launcher must pick it out during the delay.
            arret_a = b.ecoule();
            b.canal.first.envoyer(Arreter{});
        }
        return tours < 80;
    };
    b.lancer();
    EXPECT_EQ(b.ouvertures, 2);
    EXPECT_EQ(b.textes(), (std::vector<std::string>{"un", "deux", "trois"}));
    ASSERT_TRUE(arret_a);
    // Equal times mean that the rest of the delay was not waited out.
    EXPECT_EQ(*b.fini_a, *arret_a);
    // Two starts and no error: losses that are being retried are not reported on this channel.
    EXPECT_EQ(b.rapports_recus(), (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
    EXPECT_FALSE(b.lire([](StatutPoste& s) { return s.reconnexion || s.connecte; }));
}

// ---- Over a real serial line.

TEST(LanceurPosteModule, TheModuleWokenAnswersAndDelivers) {
    // Uses a real line, with the scripted clock still driving the waits. The steps run from the
    // first exchange to a delivered text, then to one the network refuses.
    ModuleSurPty module;
    Banc b(module.lien());
    std::optional<json> reveil, demande;
    int etape = 0;
    b.script = [&](std::uint64_t) {
        if (etape == 0) {
            // Blocks until the fake has seen the wake-up and then the request, before the
            // station's loop goes on.
            reveil = module.attendre([](const json& j) { return j.contains("reveil"); });
            demande = module.attendre([](const json& j) { return j.contains("toRadio"); });
            etape = 1;
        }
        const auto noeud = b.lire([](StatutPoste& s) { return s.noeud; });
        // The node number is known once the module's answer has been read, so a text can be
        // followed from here.
        if (etape == 1 && noeud == essai::noeud_module_pty) {
            b.suivre(1, ami, "texte", TexteDirect{1, "bonjour"});
            etape = 2;
        } else if (etape == 2 && b.etat(1) == "remis") {
            // Has the fake answer the next text with a routing error, which must come back as not
            // delivered along with a readable reason.
            module.commande("erreur_routage 3");
            b.suivre(2, ami, "texte", TexteDirect{2, "encore"});
            etape = 3;
        } else if (etape == 3 && b.etat(2) == "non-remis") {
            return false;
        }
        // Bounds the test in scripted time, five minutes, in case a step never comes.
        return b.ecoule() < 300'000;
    };
    b.lancer();
    ASSERT_TRUE(reveil && demande);
    EXPECT_EQ((*reveil)["reveil"], 32);
    EXPECT_EQ((*demande)["toRadio"], (json{{"wantConfigId", static_cast<std::uint32_t>(debut_ms)}}));
    EXPECT_EQ(b.lire([](StatutPoste& s) { return s.noeud; }), essai::noeud_module_pty);
    EXPECT_EQ(b.etat(1), "remis");
    EXPECT_EQ(b.etat(2), "non-remis");
    // The second text was added last, so the last entry is the refused one.
    EXPECT_EQ(b.lire([](StatutPoste& s) { return s.messages.back().erreur; }), "destinataire hors de portée");
    EXPECT_EQ(b.rapports_recus(), (std::vector<std::optional<std::string>>{std::nullopt}));
}

// The cable pulled out: the fake closes the line and the device's node goes.
void debrancher(ModuleSurPty& module) {
    module.debrancher();
    // With the path gone the retries fail to open, which gives them another error than the loss
    // itself.
    std::filesystem::remove(module.lien());
}

// One long outage of eleven minutes crosses all three retry delays. Messages from before, at and
// during the loss must each end in their proper state.
TEST(LanceurPosteModule, AMaintainedStationRetriesKeepsItsSosAndComesBack) {
    ModuleSurPty module;
    Banc b(module.lien());
    b.maintenu = true;
    int etape = 0, tours = 0;
    std::uint64_t debranche_a = 0;
    std::string texte_apres_perte, sos_apres_perte;
    b.script = [&](std::uint64_t) {
        ++tours;
        if (etape == 0 && b.lire([](StatutPoste& s) { return s.noeud.has_value(); })) {
            // The module's own queue is full: what is queued waits. The
            // position after it shows the loop has read that far.
            module.commande("file 0");
            module.commande(R"(position 4660 {"latitudeI":481234567,"longitudeI":23456789})");
            etape = 1;
        } else if (etape == 1 && b.lire([](StatutPoste& s) { return s.contacts.contains(4660); })) {
            // Both are held back by the full module, so the loss catches them unsent. They differ
            // only in what becomes of them afterwards.
            b.suivre(10, noeud_tous, "sos", Sos{7, {}});
            b.suivre(11, ami, "texte", TexteDirect{1, "perdu"});
            // Counts afresh from the moment the two messages are queued.
            tours = 0;
            etape = 2;
        } else if (etape == 2 && tours == 3) {
            // Queued a turn ago and held there since.
            EXPECT_EQ(b.lire([](StatutPoste& s) { return s.en_attente; }), 2u);
            debranche_a = b.ecoule();
            debrancher(module);
            etape = 3;
        } else if (etape == 3 && !b.reprises.empty()) {
            texte_apres_perte = b.etat(11);
            sos_apres_perte = b.etat(10);
            etape = 4;
        } else if (etape == 4 && b.ecoule() - b.reprises[0].a_ms >= 100'000) {
            b.suivre(12, ami, "texte", TexteDirect{2, "pendant"});
            etape = 5;
        } else if (etape == 5 && b.ecoule() - b.reprises[0].a_ms >= 660'000) {
            module.brancher();
            etape = 6;
        } else if (etape == 6 && b.etat(10) == "emis" && b.etat(12) == "remis") {
            return false;
        }
        return b.ecoule() < 2'000'000;
    };
    b.lancer();
    ASSERT_EQ(etape, 6);
    ASSERT_GT(b.reprises.size(), 2u);
    // Seen at the next read, within one turn.
    EXPECT_LE(b.reprises[0].a_ms - debranche_a, 1'000u);
    // The first retry names the loss; the later ones name the failed opening, since by then there
    // is no device to lose.
    EXPECT_EQ(b.reprises[0].erreur, mt::liaison_serie_perdue);
    for (std::size_t i = 1; i < b.reprises.size(); ++i) EXPECT_EQ(b.reprises[i].erreur, impossible(module.lien())) << i;
    const auto ecarts = b.ecarts();
    for (const auto& [panne, ecart] : ecarts) EXPECT_EQ(ecart, delai_attendu(panne)) << panne;
    EXPECT_EQ(ecarts.front().second, 3'000u);
    EXPECT_EQ(ecarts.back().second, 30'000u);
    // Gaps that start at 0, 3, up to 57 s make 60 / 3 = 20. From 60 s to 600 s there are 540 / 15
    // = 36 of them.
    EXPECT_EQ(std::count_if(ecarts.begin(), ecarts.end(), [](const auto& e) { return e.second == 3'000; }), 20);
    EXPECT_EQ(std::count_if(ecarts.begin(), ecarts.end(), [](const auto& e) { return e.second == 15'000; }), 36);

    EXPECT_EQ(texte_apres_perte, "non-emis");
    EXPECT_EQ(sos_apres_perte, "en-attente");
    EXPECT_EQ(b.etat(10), "emis");
    EXPECT_EQ(b.etat(11), "non-emis");
    EXPECT_EQ(b.etat(12), "remis");
    // Back: the error and the reconnecting flag are gone.
    EXPECT_EQ(b.rapports_recus(), (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(b.lire([](StatutPoste& s) { return s.erreur; }), std::nullopt);
}

// Without being maintained, a station lost just after a configuration retries for a minute with no
// error shown, then gives up and tells the user.
TEST(LanceurPosteModule, QuietRetriesAfterAConfigurationEndAfterAMinute) {
    ModuleSurPty module;
    Banc b(module.lien());
    std::uint64_t debranche_a = 0;
    bool fait = false;
    b.script = [&](std::uint64_t) {
        if (!fait && b.lire([](StatutPoste& s) { return s.noeud.has_value(); })) {
            b.lire([&](StatutPoste& s) {
                // Five seconds before the loss, well inside the minute that allows quiet retries.
                s.derniere_configuration_ms = static_cast<std::uint64_t>(debut_ms) + b.ecoule() - 5'000;
                return 0;
            });
            debranche_a = b.ecoule();
            debrancher(module);
            fait = true;
        }
        // Far beyond the expected end, so the station must stop by itself for the times below to
        // hold.
        return b.ecoule() < 600'000;
    };
    b.lancer();
    ASSERT_TRUE(fait);
    // Retries at 0, 3, up to 57 s after the first make 20. The wait after the last one ends at 60
    // s, where the station gives up.
    ASSERT_EQ(b.reprises.size(), 20u);
    EXPECT_LE(b.reprises[0].a_ms - debranche_a, 1'000u);
    for (const Reprise& r : b.reprises) EXPECT_EQ(r.erreur, std::nullopt);
    for (const auto& [panne, ecart] : b.ecarts()) EXPECT_EQ(ecart, 3'000u) << panne;
    EXPECT_EQ(*b.fini_a - b.reprises[0].a_ms, 60'000u);
    // The start, then the error the quiet retries had kept back.
    EXPECT_EQ(b.rapports_recus(), (std::vector<std::optional<std::string>>{std::nullopt, impossible(module.lien())}));
    EXPECT_EQ(b.lire([](StatutPoste& s) { return s.erreur; }), impossible(module.lien()));
}

// User and system time of the whole process, all threads together, in seconds.
double secondes_processeur() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(LanceurPosteModule, AnUnpluggedStationIdlesAndStopsAtOnce) {
    using namespace std::chrono;
    ModuleSurPty module;
    // Real time here: a scripted clock would hide a loop that spins or a stop that waits.
    Banc b(module.lien(), true);
    b.maintenu = true;
    // The thread refers to the bench and must be joined before the function returns.
    std::thread poste([&] { b.lancer(); });
    // Polls for up to ten seconds and lets go of the mutex between looks, so the station can make
    // progress. The last read gives the answer even when the time has run out.
    const auto attendre = [&](const std::function<bool(StatutPoste&)>& f) {
        const auto fin = steady_clock::now() + seconds(10);
        while (!b.lire(f) && steady_clock::now() < fin) std::this_thread::sleep_for(milliseconds(10));
        return b.lire(f);
    };
    // EXPECT and not ASSERT: leaving early would destroy a thread that has not been joined, which
    // ends the whole program.
    EXPECT_TRUE(attendre([](StatutPoste& s) { return s.connecte; }));
    debrancher(module);
    EXPECT_TRUE(attendre([](StatutPoste& s) { return s.reconnexion; }));

    // Long enough for a retry three seconds after the loss.
    const double cpu = secondes_processeur();
    const auto debut = steady_clock::now();
    std::this_thread::sleep_for(milliseconds(4'000));
    // Processor time divided by real time gives the share of one core. The test's own thread is
    // asleep meanwhile, so it adds next to nothing.
    const double part = (secondes_processeur() - cpu) / duration<double>(steady_clock::now() - debut).count();
    EXPECT_LT(part, 0.01);
    std::printf("unplugged station: %.3f %% of a core\n", part * 100);

    const auto arret = steady_clock::now();
    b.canal.first.envoyer(Arreter{});
    // After the join the station's thread no longer writes to the bench, so the recorded end and
    // the retries can be read.
    poste.join();
    // Ended, before the files are written once more: well inside the three
    // seconds of a retry wait, with room for a loaded sanitised build.
    EXPECT_LT(b.fini_le - arret, milliseconds(1'000));
    std::lock_guard g(b.verrou);
    // One retry at the loss and at least one more within the four seconds measured.
    EXPECT_GE(b.reprises.size(), 2u);
    EXPECT_FALSE(b.statut.reconnexion || b.statut.connecte);
}

}  // namespace
}  // namespace tarvik::radio::poste
