// The station loop over a fake module and a scripted clock: each wait for
// an order moves the clock by the wait and lets the test speak for the
// module. What the loop writes is read back by Meshtastic's own published
// classes (the Node fake).
#include "radio/poste/boucle.h"
#include "radio/poste/tenue_poste.h"

#include "moteur/commun/erreur.h"
#include "radio/fragments.h"
#include "radio/meshtastic/port_serie_essai.h"
#include "radio/meshtastic/proto.h"
#include "tests/kit/kit.h"
#include "tests/radio/meshtastic/faux_module.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <thread>

namespace tarvik::radio::poste {
namespace {

namespace mt = meshtastic;
using nlohmann::json;

// The scripted clock starts here. propre is the number the fake module gives as its own node, ami
// that of another station.
constexpr std::int64_t debut_ms = 1'700'000'000'000;
constexpr std::uint32_t propre = 0x0A0B0C0D;
constexpr std::uint32_t ami = 0x11223344;

// ---- FromRadio messages as a module sends them.

Octets champ(std::uint32_t numero, const Octets& contenu) {
    Octets o;
    mt::ecrire_champ_proto(o, numero, contenu);
    return o;
}
Octets varint(std::uint32_t numero, std::uint64_t valeur) {
    Octets o;
    mt::ecrire_champ_varint(o, numero, valeur);
    return o;
}
// Protobuf fields can simply be put end to end, so nested messages are built by adding encoded
// fields. The left side is taken by value and serves as the buffer.
Octets operator+(Octets a, const Octets& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Octets mon_noeud(std::uint32_t n) { return champ(3, varint(1, n)); }
Octets config_finie() { return varint(7, 42); }
// The licence flag sits in the user record of the module's own node; it is what puts the loop in
// licensed mode.
Octets info_propre(bool licencie) { return champ(4, varint(1, propre) + champ(2, varint(6, licencie ? 1 : 0))); }
// The key decides whether the loop treats the channel as private: the tests use 16 or 32 bytes for
// a private one and a single byte for a public one.
Octets canal_primaire(const Octets& cle) {
    return champ(10, varint(1, 0) + champ(2, champ(2, cle) + champ(3, Octets{'F', 'o', 'y'})) + varint(3, 1));
}
// A MeshPacket from another node: the ToRadio form re-tagged as FromRadio,
// with its SNR.
Octets paquet_depuis(const mt::PaquetRadio& p, float snr = 6.5f) {
    // The encoder yields a ToRadio whose only field read here is the packet. Its bytes are copied
    // out, the SNR is appended as one more field, and the whole is wrapped under the FromRadio
    // number. The float goes in by its bits, since a fixed32 field carries raw bits.
    const Octets vers = mt::encoder_vers_radio(p);
    mt::LecteurProto l{vers};
    const auto c = mt::lire_champ_proto(l);
    Octets paquet(c->octets.begin(), c->octets.end());
    mt::ecrire_champ_fixe32(paquet, 8, std::bit_cast<std::uint32_t>(snr));
    return champ(2, paquet);
}
// The module's answer about one sent packet, tied to it by request_id. Error 0 is an
// acknowledgement and has an empty payload, since protobuf leaves a zero value out.
Octets routage(std::uint32_t paquet, std::uint32_t erreur) {
    return paquet_depuis({.from = ami, .to = propre, .portnum = mt::port_routage,
                          .payload = erreur ? varint(3, erreur) : Octets{}, .request_id = paquet});
}
// Each radio part of `message` as the module hands it up.
std::vector<Octets> recu_de(std::uint32_t de, const MessageAir& message, std::uint16_t id = 9,
                            std::uint32_t vers = mt::noeud_diffusion) {
    // id ties the parts of one message together. A test that hands in several messages from one
    // sender gives each its own id, or their parts could be taken for the same message.
    std::vector<Octets> o;
    for (Octets& m : fragmenter_message(encoder_message_radio(message), id))
        o.push_back(paquet_depuis({.from = de, .to = vers, .portnum = mt::port_prive, .payload = std::move(m)}));
    return o;
}
// Tells the loop how many of the 16 places in the module's send queue are free.
Octets etat_file(std::uint32_t libres) { return champ(11, varint(2, libres) + varint(3, 16)); }

// ---- The fakes.

class FauxLien final : public LienModule {
public:
    void ecrire_vers_radio(std::span<const std::uint8_t> m) override {
        // Throws before recording, so a refused write leaves nothing in ecrits.
        if (echouer) throw Erreur("écriture refusée");
        ecrits.emplace_back(m.begin(), m.end());
    }
    std::vector<Octets> ecrits;
    bool echouer = false;
};

class FauxTransport final : public TransportPoste {
public:
    bool a_un_module() const override { return module; }
    LienModule& lien() override { return lien_; }
    // Empties the inbox as it reads, so each frame is seen once. What a script gives during a wait
    // is read in the turn that follows.
    std::vector<Octets> lire_depuis_radio() override { return std::exchange(a_lire, {}); }
    // With a module the real base class does the work and writes through FauxLien. Without one it
    // throws, and the text comes back through the promise of a Reconfigurer order.
    void appliquer_reglage(EtatReglageModule& etat, const ReglageModule& r, std::uint64_t maintenant_ms) override {
        if (!module) throw Erreur("Ce moyen de transmission n'a pas de canal à régler.");
        TransportPoste::appliquer_reglage(etat, r, maintenant_ms);
    }
    void donner(const Octets& o) { a_lire.push_back(o); }
    void donner(const std::vector<Octets>& o) { a_lire.insert(a_lire.end(), o.begin(), o.end()); }

    // The packets written, decoded by the loop's own reader.
    std::vector<mt::PaquetRadio> paquets() const {
        // Keeps only the writes whose first field is a packet, so heartbeats and configuration
        // requests are left out. Each is wrapped as a FromRadio because the loop's decoder reads
        // that direction. The list is rebuilt at each call, in the order written.
        std::vector<mt::PaquetRadio> p;
        for (const Octets& o : lien_.ecrits) {
            mt::LecteurProto l{o};
            const auto c = mt::lire_champ_proto(l);
            if (!c || c->numero != 1) continue;
            const mt::DepuisRadio d = mt::decoder_depuis_radio(champ(2, Octets(c->octets.begin(), c->octets.end())));
            if (const auto* paquet = std::get_if<mt::PaquetRadio>(&d)) p.push_back(*paquet);
        }
        return p;
    }
    // The application messages the written packets carry, joined again.
    std::vector<MessageAir> messages() const {
        // Starts from an empty reassembly state at each call, so it can be asked again at any
        // turn. A message appears only once its last part has been written. The time given is a
        // constant 0, so no part can grow old.
        std::vector<MessageAir> m;
        EtatReassemblage r;
        for (const auto& p : paquets())
            if (p.portnum == mt::port_prive)
                if (auto complet = reassembler_morceau(r, propre, p.payload, 0)) m.push_back(decoder_message_radio(*complet));
        return m;
    }

    bool module = true;
    FauxLien lien_;
    std::vector<Octets> a_lire;
};

// A Wi-Fi link that is open and can hand in messages, else the null one.
class FausseLiaison final : public LiaisonWifiNulle {
public:
    FausseLiaison(bool module, bool ouverte) : LiaisonWifiNulle(module, 7), ouverte_(ouverte) {}
    // Hands over the messages put in a_recevoir once, in the loop's next turn, and leaves the
    // status alone.
    TourWifi traiter_wifi_local(StatutPoste&, std::optional<std::uint32_t>, std::uint64_t) override {
        TourWifi t;
        t.recus = std::exchange(a_recevoir, {});
        return t;
    }
    bool ouverte() const override { return ouverte_; }
    std::vector<MessageArrive> a_recevoir;

private:
    bool ouverte_;
};

// Everything one run needs, on the test's own thread: tourner() runs the loop, the loop's wait
// calls the script, and the script feeds the fakes for the next turn. contexte refers to the
// members declared before it and the callbacks capture this, so it must stay last among them and a
// Banc must stay where it was built.
struct Banc {
    test::DossierTemporaire dossier;
    test::HorlogeFixe horloge{debut_ms};
    std::mutex verrou;
    StatutPoste statut;
    std::atomic<bool> economie{false};
    FauxTransport transport;
    std::pair<EmetteurPoste, RecepteurPoste> canal = canal_ordres<OrdrePoste>();
    std::vector<std::optional<MessageRadio>> notifications;
    // A save is stamped at the wait that follows it, before the clock moves, which is the time of
    // the turn that made it.
    std::vector<std::uint64_t> notifie_a, sauve_a;  // ms since the start
    std::vector<std::uint64_t> attentes;
    int sauvegardes = 0;
    bool wifi_ouvert = false;
    // Points into the link the loop owns. It is set when the loop prepares its link, so use it
    // only from a script while the loop runs.
    FausseLiaison* liaison = nullptr;
    std::optional<PositionPoste> position;
    std::vector<std::pair<std::uint32_t, std::string>> questions;
    // Runs at each wait with the number of turns done; answering false stops.
    std::function<bool(int)> script;
    int tours = 0;
    ContextePoste contexte;

    Banc()
        : contexte{.dossier_radio = dossier / "radio",
                   .verrou = verrou,
                   .statut = statut,
                   .economie = economie,
                   .horloge = horloge} {
        // An empty notification says only that the status changed; one with a value announces a
        // message. Tests that count recorded messages count the latter.
        contexte.notifier = [this](const std::optional<MessageRadio>& m) {
            notifications.push_back(m);
            notifie_a.push_back(ecoule());
        };
        // Read at each call, so a script can move the station while the loop runs.
        contexte.position_du_poste = [this] { return position; };
        contexte.repondeur = [this](std::uint32_t de, std::uint16_t, const std::string& t) { questions.emplace_back(de, t); };
        contexte.preparer_liaison = [this](bool module, std::uint64_t) {
            auto l = std::make_unique<FausseLiaison>(module, wifi_ouvert);
            liaison = l.get();
            return l;
        };
        // Stands for the loop's wait and sets the pace of every test. The loop must not hold
        // verrou here, because scripts call message(), which locks it.
        contexte.attendre_ordre = [this](RecepteurPoste& r, std::uint64_t ms) -> std::optional<OrdrePoste> {
            attentes.push_back(ms);
            // remove answers true only if the file was there. Taking it away after each save makes
            // the next save show as a new file.
            if (std::filesystem::remove(dossier / "radio/messages.jsonl")) {
                ++sauvegardes;
                sauve_a.push_back(ecoule());
            }
            // The clock moves before the script runs, so ecoule() in a script already includes
            // this wait: a write made in the turn is seen one wait late.
            horloge.avancer_ms(static_cast<std::int64_t>(ms));
            ++tours;
            // A false answer, or no script at all, stops the run at once; orders still queued then
            // are not taken from here.
            if (!script || !script(tours)) return Arreter{};
            // Does not block, since the waiting time has already passed on the scripted clock.
            return r.essayer();
        };
    }

    void envoyer(OrdrePoste o) { canal.first.envoyer(std::move(o)); }
    // Puts the message in the status before sending its order, under the same id, so that the loop
    // finds an entry whose state it can settle. The lock is released before the order goes.
    void suivre(std::uint64_t id, std::uint32_t vers, MessageAir m) {
        {
            std::lock_guard g(verrou);
            statut.messages.push_back({.id = id, .vers = vers, .genre = "texte", .etat = "en-attente"});
        }
        envoyer(EnvoyerSuivi{id, vers, std::move(m)});
    }
    // The module presents itself: own node, not licensed, private channel, done.
    void presenter(bool licencie = false, Octets cle = Octets(16, 7)) {
        transport.donner(mon_noeud(propre));
        transport.donner(info_propre(licencie));
        transport.donner(canal_primaire(cle));
        transport.donner(config_finie());
    }
    void tourner() { faire_tourner_poste(contexte, transport, canal.second); }
    // Returns a copy taken under the lock. An unknown id fails the test and gives an empty
    // message, since a gtest ASSERT cannot be used in a function that returns a value.
    MessageRadio message(std::uint64_t id) {
        std::lock_guard g(verrou);
        for (const auto& m : statut.messages)
            if (m.id == id) return m;
        ADD_FAILURE() << "no message " << id;
        return {};
    }
    std::uint64_t ecoule() const { return static_cast<std::uint64_t>(horloge.maintenant_ms() - debut_ms); }
};

// The place of the kind in the variant, so the numbers expected from it depend on the order of the
// alternatives.
std::size_t genre_index(const MessageAir& m) { return m.index(); }

// A ToRadio read by Meshtastic's own classes.
json lu_par_meshtastic(const Octets& o) { return json::parse(essai::faux("json", "ToRadio", essai::en_hex(o))); }

// Both orders are queued before the run, the text first. The SOS must leave while the module has
// not even given its node number; the text leaves only after the configuration ends at turn 4,
// although node and channel are known from turn 2.
TEST(BouclePoste, SosLeavesBeforeTheConfigurationAndTextsWaitForIt) {
    Banc b;
    b.envoyer(Envoyer{0, 0x1234, Texte{"à plus"}});
    b.envoyer(Envoyer{0, mt::noeud_diffusion, Sos{7, {}}});
    std::size_t avant_config = 0;
    b.script = [&](int tour) {
        if (tour == 2) {
            // Counted before this turn's reports are given, so only what left without them is in
            // it.
            avant_config = b.transport.lien_.ecrits.size();
            b.transport.donner(mon_noeud(propre));
            b.transport.donner(canal_primaire(Octets(16, 7)));
        }
        if (tour == 4) b.transport.donner(config_finie());
        return tour < 6;
    };
    b.tourner();
    EXPECT_EQ(avant_config, 1u);
    const auto messages = b.transport.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Sos>(messages[0]));
    EXPECT_EQ(messages[1], MessageAir(Texte{"à plus"}));

    // Meshtastic's classes read what was written as meant.
    const json sos = lu_par_meshtastic(b.transport.lien_.ecrits[0])["packet"];
    const json texte = lu_par_meshtastic(b.transport.lien_.ecrits[1])["packet"];
    EXPECT_EQ(sos["to"], 4294967295u);
    EXPECT_EQ(sos["decoded"]["portnum"], "PRIVATE_APP");
    EXPECT_EQ(sos["hopLimit"], 3);
    EXPECT_EQ(sos["priority"], "ALERT");
    // The JSON form leaves out a field at its default, so an absent wantAck means no
    // acknowledgement is asked for.
    EXPECT_FALSE(sos.contains("wantAck"));
    EXPECT_EQ(texte["to"], 0x1234);
    EXPECT_EQ(texte["priority"], "RELIABLE");
    EXPECT_EQ(texte["wantAck"], true);
    EXPECT_EQ(texte["hopLimit"], 3);
    EXPECT_NE(sos["id"], 0);
    // Ids follow the order of leaving, not that of the orders: the text was queued first but takes
    // the id after the SOS.
    EXPECT_EQ(texte["id"].get<std::uint32_t>(), sos["id"].get<std::uint32_t>() + 1);
}

TEST(BouclePoste, EachKindTakesItsPriority) {
    Banc b;
    b.presenter();
    // The rows already run from the highest priority to the lowest, with equal ones side by side,
    // so the packets must come out in table order.
    const std::vector<std::pair<MessageAir, const char*>> cas{
        {Statut{1, {}}, "HIGH"},
        {Question{1, "eau ?"}, "RESPONSE"},
        {Reponse{1, 0, false, {}, "oui"}, "RESPONSE"},
        {TexteDirect{1, "salut"}, "RELIABLE"},
        {TexteGroupe{2, "tous"}, "RELIABLE"},
        {AccuseLecture{{1}}, "BACKGROUND"},
        {Indicatif{"F4ABC"}, "BACKGROUND"},
    };
    b.script = [&](int tour) {
        // Given within one wait, so that all the kinds stand in the queue together and priority
        // decides which goes first.
        if (tour == 1)
            for (const auto& [m, _] : cas) b.envoyer(Envoyer{0, ami, m});
        return tour < 4;
    };
    b.tourner();
    ASSERT_EQ(b.transport.lien_.ecrits.size(), cas.size());
    // Higher priorities leave first; equal ones in order.
    const std::vector<std::size_t> ordre{0, 1, 2, 3, 4, 5, 6};
    std::set<std::uint32_t> ids;
    for (std::size_t i = 0; i < cas.size(); ++i) {
        const json p = lu_par_meshtastic(b.transport.lien_.ecrits[i])["packet"];
        EXPECT_EQ(p["priority"], cas[ordre[i]].second) << i;
        EXPECT_EQ(p["wantAck"], true);
        // Ids must differ from packet to packet and never be 0, or an acknowledgement could not be
        // matched to its packet.
        ids.insert(p["id"].get<std::uint32_t>());
    }
    EXPECT_EQ(ids.size(), cas.size());
    EXPECT_FALSE(ids.contains(0));
}

// The direct text stays unsent in both rounds. The group text counts as sent when the Wi-Fi link
// is open, with a note that the radio was left out, and as unsent otherwise. The status leaves by
// radio each time and is the only message written to the module.
TEST(BouclePoste, LicensedModeRefusesAllButStatusesAndSos) {
    for (const bool wifi : {false, true}) {
        Banc b;
        b.wifi_ouvert = wifi;
        b.presenter(true);
        b.suivre(10, ami, TexteDirect{1, "privé"});
        b.suivre(11, mt::noeud_diffusion, TexteGroupe{2, "tous"});
        b.suivre(12, mt::noeud_diffusion, Statut{1, {}});
        b.script = [&](int tour) { return tour < 4; };
        b.tourner();
        EXPECT_EQ(b.message(10).etat, "non-emis");
        EXPECT_EQ(b.message(10).erreur,
                  "Module en mode radioamateur : message non envoyé par radio, le canal y est en clair. Seuls les SOS "
                  "et les statuts partent.");
        if (wifi) {
            EXPECT_EQ(b.message(11).etat, "emis");
            EXPECT_EQ(b.message(11).erreur,
                      "parti par le Wi-Fi local seulement : module en mode radioamateur, canal radio en clair");
        } else {
            EXPECT_EQ(b.message(11).etat, "non-emis");
        }
        EXPECT_EQ(b.message(12).etat, "emis");
        ASSERT_EQ(b.transport.messages().size(), 1u);
        EXPECT_TRUE(std::holds_alternative<Statut>(b.transport.messages()[0]));
        std::lock_guard g(b.verrou);
        EXPECT_EQ(b.statut.mode_licencie, ModeLicencie::oui);
    }
}

// A text long enough for two radio parts.
MessageAir texte_long() { return TexteDirect{5, std::string(300, 'x')}; }

TEST(BouclePoste, TwoPartsSettleOnBothAcknowledgements) {
    // erreur_a and erreur_b are the module's answers for the first and the second part, given one
    // turn apart; lu_avant puts a read receipt before both.
    struct Cas {
        std::uint32_t erreur_a, erreur_b;
        bool lu_avant;
        const char* etat;
        std::optional<std::string> erreur;
    };
    const Cas cas[] = {
        {0, 0, false, "remis", std::nullopt},
        {0, 1, false, "non-remis", "aucun chemin vers le destinataire"},
        // After an error, the other part's acknowledgement changes nothing.
        {5, 0, false, "non-remis", "destinataire hors de portée"},
        {12, 0, false, "non-remis", "échec de l'envoi"},
        {0, 2, false, "non-remis", "refusé par le destinataire"},
        {7, 0, false, "non-remis", "message trop grand"},
        {8, 0, false, "non-remis", "destinataire hors de portée"},
        {6, 0, false, "non-remis", "échec de l'envoi"},
        {9, 0, false, "non-remis", "temps d'émission épuisé sur le module"},
        {0, 0, true, "lu", std::nullopt},
        {7, 0, true, "lu", std::nullopt},
    };
    for (const Cas& c : cas) {
        Banc b;
        b.presenter();
        b.suivre(20, ami, texte_long());
        std::vector<std::uint32_t> ids;
        std::string entre;
        b.script = [&](int tour) {
            // By turn 2 both parts have been written and their ids can be answered. If there are
            // not two, the run stops and the ASSERT below reports it, instead of indexing past the
            // end.
            if (tour == 2) {
                for (const auto& p : b.transport.paquets()) ids.push_back(p.id);
                if (ids.size() != 2) return false;
                // The receipt is given ahead of the first answer in the same turn. An error that
                // comes after it, such as 7, must not undo \"lu\".
                if (c.lu_avant) b.transport.donner(recu_de(ami, AccuseLecture{{5}}, 1, propre));
                b.transport.donner(routage(ids[0], c.erreur_a));
            }
            if (tour == 3) {
                // The state after the first answer alone. For {0, 1} it is still \"emis\", since
                // one acknowledgement of two proves nothing; for {5, 0} it is already
                // \"non-remis\".
                entre = b.message(20).etat;
                b.transport.donner(routage(ids[1], c.erreur_b));
            }
            return tour < 4;
        };
        {
            // A read receipt names messages by numero, not by id, so the tracked message needs the
            // number 5 that the receipt carries.
            std::lock_guard g(b.verrou);
            b.statut.messages.back().numero = 5;
        }
        b.tourner();
        ASSERT_EQ(ids.size(), 2u);
        EXPECT_EQ(entre, c.erreur_a == 0 && !c.lu_avant ? "emis" : c.etat) << c.erreur_a << c.erreur_b;
        EXPECT_EQ(b.message(20).etat, c.etat) << c.erreur_a << c.erreur_b;
        EXPECT_EQ(b.message(20).erreur, c.erreur) << c.erreur_a << c.erreur_b;
    }
}

TEST(BouclePoste, TheFirstHeartbeatWaitsFiveMinutes) {
    Banc b;
    b.presenter();
    std::vector<std::uint64_t> battements;
    std::size_t vus = 0;
    b.script = [&](int) {
        // vus stays between turns, so each write is looked at once and stamped at the wait after
        // it was made.
        for (; vus < b.transport.lien_.ecrits.size(); ++vus)
            if (b.transport.lien_.ecrits[vus] == mt::encoder_battement()) battements.push_back(b.ecoule());
        // 700 s is long enough for two heartbeats 300 s apart, too short for a third.
        return b.ecoule() < 700'000;
    };
    b.tourner();
    ASSERT_EQ(battements.size(), 2u);
    EXPECT_GE(battements[0], 300'000u);
    // The margin of 1 150 ms is one calm wait of a second plus one busy wait of 150 ms.
    EXPECT_LE(battements[0], 301'150u);  // seen after the turn's wait
    EXPECT_GE(battements[1] - battements[0], 300'000u);
    // A station that has presented itself and has nothing to say writes nothing but its
    // heartbeats.
    EXPECT_EQ(b.transport.lien_.ecrits.size(), 2u);
    EXPECT_EQ(lu_par_meshtastic(b.transport.lien_.ecrits[0]), json::parse(R"({"heartbeat":{}})"));
}

// Holds along a meridian only, so it is added to the latitude: 1 000 m is about 0.009 degrees.
double metres_en_degres(double m) { return m / 111'195.0; }

// The configured interval is 10 minutes in both rounds. Economy mode stretches it to 15, so 1 900
// s hold three sends, near 0, 900 and 1 800 s, and the move at 180 s adds none. Without it the
// move itself causes the second send.
TEST(BouclePoste, EconomyModeSlowsPositionsAndIgnoresMoves) {
    for (const bool economie : {true, false}) {
        Banc b;
        b.contexte.partage_position = true;
        b.contexte.intervalle_position_min = 10;
        b.economie = economie;
        b.position = PositionPoste{45.0, 5.0, 212.4};
        b.presenter();
        std::vector<std::uint64_t> envois;
        b.script = [&](int) {
            const auto messages = b.transport.messages();
            if (messages.size() > envois.size()) envois.push_back(b.ecoule());
            // Sets the same new place at every later turn, so the station moves once, by 1 000 m,
            // and then stands still.
            if (b.ecoule() >= 180'000) b.position = PositionPoste{45.0 + metres_en_degres(1000), 5.0, 212.4};
            return b.ecoule() < 1'900'000;
        };
        b.tourner();
        const auto messages = b.transport.messages();
        ASSERT_FALSE(messages.empty());
        const auto& premiere = std::get<Position>(messages[0]).position;
        // Positions travel in ten-millionths of a degree, so 45.0 becomes 450 000 000. The
        // altitude is a whole number of metres, and with no battery level reported the field holds
        // 255.
        EXPECT_EQ(premiere.latitude, 450'000'000);
        EXPECT_EQ(premiere.altitude, 212);
        EXPECT_EQ(premiere.batterie, 255);
        if (economie) {
            // At the start, then every 900 000 ms; the move sends nothing.
            ASSERT_EQ(envois.size(), 3u);
            EXPECT_NEAR(static_cast<double>(envois[1] - envois[0]), 900'000, 1'200);
            EXPECT_NEAR(static_cast<double>(envois[2] - envois[1]), 900'000, 1'200);
        } else {
            // The move goes at once, then every 600 000 ms.
            ASSERT_GE(envois.size(), 2u);
            EXPECT_NEAR(static_cast<double>(envois[1] - envois[0]), 180'000, 1'200);
        }
    }
}

// A plain text carries no number. Its second copy is dropped only when it comes by the other
// medium and soon enough: after 10 s it is, after 700 s it is not. A group text carries one, here
// 3, and is recognised even after 700 s by either medium.
TEST(BouclePoste, RepeatsAcrossMediaAreRecordedOnce) {
    struct Cas {
        const char* nom;
        MessageAir message;
        bool second_par_wifi;
        std::uint64_t ecart_ms;
        std::size_t consignes;
    };
    const Cas cas[] = {
        {"texte radio puis wifi", Texte{"allô"}, true, 10'000, 1},
        {"texte radio deux fois", Texte{"allô"}, false, 10'000, 2},
        {"texte radio puis wifi tard", Texte{"allô"}, true, 700'000, 2},
        {"groupe radio deux fois tard", TexteGroupe{3, "ok"}, false, 700'000, 1},
        {"groupe radio puis wifi tard", TexteGroupe{3, "ok"}, true, 700'000, 1},
    };
    for (const Cas& c : cas) {
        Banc b;
        b.presenter();
        int donne_au_tour = 0;
        b.script = [&](int tour) {
            if (tour == 1) b.transport.donner(recu_de(ami, c.message, 1));
            // Waits for the scripted time to reach ecart_ms and gives the second copy once;
            // donne_au_tour is 0 until then.
            if (!donne_au_tour && b.ecoule() >= c.ecart_ms) {
                donne_au_tour = tour;
                // The Wi-Fi copy goes in through the link the loop holds. The radio copy takes
                // another fragment id, so that it counts as a new transmission and not as a
                // repeated part.
                if (c.second_par_wifi) b.liaison->a_recevoir.push_back({ami, mt::noeud_diffusion, {}, true, c.message});
                else b.transport.donner(recu_de(ami, c.message, 2));
            }
            // Two more turns, so that the second copy is read and handled before the run ends.
            return !donne_au_tour || tour < donne_au_tour + 2;
        };
        b.tourner();
        std::size_t n = 0;
        for (const auto& m : b.notifications) n += m.has_value();
        EXPECT_EQ(n, c.consignes) << c.nom;
        std::lock_guard g(b.verrou);
        EXPECT_EQ(b.statut.messages.size(), c.consignes) << c.nom;
    }
}

TEST(BouclePoste, ReceivedMessagesUpdateTheSendersContact) {
    Banc b;
    b.contexte.indicatif = "  Base Nord ";
    b.presenter();
    // Without its outer spaces this is 41 characters, 38 plain and 3 accented. The contact keeps
    // the first 40 and an ellipsis, counted in characters and not in bytes.
    const std::string long41 = "  " + std::string(38, 'a') + "éèç ";
    b.script = [&](int tour) {
        if (tour == 1) {
            b.transport.donner(recu_de(ami, Indicatif{long41}, 1));
            b.transport.donner(recu_de(ami, Statut{4, {}}, 2));
            // A battery level of 101 means external power: the contact gets secteur and no level.
            b.transport.donner(recu_de(0x55, Sos{7, {450'000'000, 50'000'000, 0, 0, 101}}, 3));
        }
        return tour < 4;
    };
    {
        std::lock_guard g(b.verrou);
        // A position known beforehand. The status received carries none and must not wipe it.
        b.statut.contacts[ami] = {.noeud = ami, .position = std::array<double, 2>{1, 2}};
    }
    b.tourner();
    std::lock_guard g(b.verrou);
    const Contact& a = b.statut.contacts.at(ami);
    EXPECT_EQ(a.indicatif, std::string(38, 'a') + "éè…");
    EXPECT_EQ(a.statut, "Besoin d'eau");
    EXPECT_EQ(a.position, (std::array<double, 2>{1, 2}));
    EXPECT_TRUE(a.pelmun);
    EXPECT_EQ(a.snr, 6.5f);
    const Contact& s = b.statut.contacts.at(0x55);
    EXPECT_EQ(s.statut, "SOS : Blessé");
    EXPECT_EQ(s.position, (std::array<double, 2>{45, 5}));
    EXPECT_TRUE(s.secteur);
    EXPECT_FALSE(s.batterie);
    // The call sign updates the contact but is not logged as a message; the status and the SOS
    // are.
    ASSERT_EQ(b.statut.messages.size(), 2u);
    EXPECT_EQ(b.statut.messages[0].genre, "statut");
    EXPECT_EQ(b.statut.messages[1].genre, "sos");
    EXPECT_EQ(b.statut.messages[1].etat, "recu");
    // The newcomer gets this station's call sign back.
    std::vector<std::uint32_t> vers;
    // An unsplit message has a header of entete_entier bytes before its content, which is skipped
    // before decoding. Position and texts are not shared here, so call signs are what is looked
    // for.
    for (const auto& p : b.transport.paquets())
        if (decoder_message_radio(std::span(p.payload).subspan(entete_entier)) == MessageAir(Indicatif{"Base Nord"}))
            vers.push_back(p.to);
    EXPECT_EQ(vers, (std::vector<std::uint32_t>{mt::noeud_diffusion, ami}));
}

// Latitude and longitude are signed but go in fixed32 fields, so the cast keeps their bits. temps
// is in seconds; 0 gives no usable time.
Octets position_noeud(std::int32_t lat, std::int32_t lon, std::uint32_t temps) {
    Octets p;
    mt::ecrire_champ_fixe32(p, 1, static_cast<std::uint32_t>(lat));
    mt::ecrire_champ_fixe32(p, 2, static_cast<std::uint32_t>(lon));
    mt::ecrire_champ_varint(p, 3, 150);
    mt::ecrire_champ_fixe32(p, 4, temps);
    return p;
}
// A node report with the name in the user record and the battery level in the device metrics, as
// the module sends for itself and for its neighbours.
Octets info_noeud(std::uint32_t noeud, const std::string& nom, const Octets& position, std::uint32_t niveau) {
    return champ(4, varint(1, noeud) + champ(2, champ(2, Octets(nom.begin(), nom.end()))) + champ(3, position) +
                        champ(6, varint(1, niveau)));
}

TEST(BouclePoste, ModuleReportsFillContactsAndTheModuleStatus) {
    Banc b;
    std::vector<std::tuple<std::uint32_t, double, double, std::int32_t>> fixes;
    b.contexte.noter_position_module = [&](std::uint32_t t, double lat, double lon, std::int32_t alt) {
        fixes.emplace_back(t, lat, lon, alt);
    };
    // One minute before the start and one hour after it. The second is later than now, so the
    // contact must take the present time instead.
    const std::uint32_t passe_s = static_cast<std::uint32_t>(debut_ms / 1000 - 60);
    const std::uint32_t futur_s = static_cast<std::uint32_t>(debut_ms / 1000 + 3600);
    b.presenter();
    // The module's own report goes to noter_position_module and batterie_module and makes no
    // contact. Those of ami and 0x55 do the reverse, so fixes ends with one entry.
    b.transport.donner(info_noeud(propre, "Mon module", position_noeud(450'000'000, 50'000'000, passe_s), 80));
    b.transport.donner(info_noeud(ami, "Voisin", position_noeud(451'000'000, 51'000'000, futur_s), 40));
    b.transport.donner(info_noeud(0x55, "Tiers", position_noeud(452'000'000, 52'000'000, passe_s), 101));
    b.script = [&](int tour) {
        // An older position of the neighbour changes nothing; its battery,
        // reported without a time, counts as now.
        if (tour == 1) b.transport.donner(info_noeud(ami, "Voisin", position_noeud(1, 1, passe_s), 10));
        return tour < 3;
    };
    {
        std::lock_guard g(b.verrou);
        // Marked as one of our stations, so the name \"Tiers\" in the module's report must not
        // replace the one it gave itself.
        b.statut.contacts[0x55] = {.noeud = 0x55, .indicatif = "Pelmun", .pelmun = true};
    }
    b.tourner();
    EXPECT_EQ(fixes, (std::vector<std::tuple<std::uint32_t, double, double, std::int32_t>>{{passe_s, 45, 5, 150}}));
    std::lock_guard g(b.verrou);
    EXPECT_FALSE(b.statut.contacts.contains(propre));
    const Contact& a = b.statut.contacts.at(ami);
    EXPECT_EQ(a.indicatif, "Voisin");
    EXPECT_EQ(a.position, (std::array<double, 2>{45.1, 5.1}));
    EXPECT_EQ(a.position_le_ms, static_cast<std::uint64_t>(debut_ms));  // a report from the future counts as now
    EXPECT_EQ(a.batterie, 10);
    const Contact& t = b.statut.contacts.at(0x55);
    EXPECT_EQ(t.indicatif, "Pelmun");  // a station of ours keeps the name it gave
    EXPECT_EQ(t.position_le_ms, std::uint64_t{passe_s} * 1000);
    EXPECT_TRUE(t.secteur);
    EXPECT_FALSE(t.batterie);
    ASSERT_TRUE(b.statut.batterie_module);
    EXPECT_EQ(b.statut.batterie_module->charge, 80);
    // A single reading gives no slope, so there is a level but no time left.
    EXPECT_FALSE(b.statut.batterie_module->autonomie_min);
}

TEST(BouclePoste, AFloodOfForgedNodesLeavesTheContactsWithinTheirBound) {
    Banc b;
    b.presenter();
    b.script = [&](int tour) {
        // 20,000 made-up nodes, heard later and later, then one real neighbour.
        if (tour < 4)
            for (std::uint32_t n = 0; n < 5'000; ++n) {
                // Each turn has its own range of 5 000 numbers, so no node repeats and the list is
                // pushed far past what it may hold.
                const std::uint32_t forge = 0x2000'0000 + static_cast<std::uint32_t>(tour) * 5'000 + n;
                b.transport.donner(info_noeud(forge, "F", position_noeud(1, 1, 0), 50));
            }
        if (tour == 4) b.transport.donner(info_noeud(ami, "Voisin", position_noeud(1, 1, 0), 40));
        // One more second for each batch, so that later nodes are heard clearly after the earlier
        // ones and age can decide which contacts go.
        b.horloge.avancer_ms(1'000);
        return tour < 5;
    };
    b.tourner();
    std::lock_guard g(b.verrou);
    EXPECT_LE(b.statut.contacts.size(), contacts_max);
    EXPECT_EQ(b.statut.contacts.at(ami).indicatif, "Voisin");
    // The last node of turn 3, 3 × 5 000 + 4 999: one of the most recently heard, so it is kept.
    EXPECT_TRUE(b.statut.contacts.contains(0x2000'0000 + 19'999));
    EXPECT_FALSE(b.statut.contacts.contains(0x2000'0000));
}

TEST(BouclePoste, TheOwnModulesBatteryReportsGiveItsTimeLeft) {
    Banc b;
    b.presenter();
    // 100 % down to 90 % over an hour, a report every 6 minutes.
    b.script = [&](int tour) {
        // The eleventh report, at 90 %, is given at turn 11 and read in the turn after it, so the
        // run stops at 12.
        if (tour > 11) return false;
        // Sets the clock instead of adding to it, so the loop's own waits do not shift the spacing
        // of exactly 6 minutes.
        b.horloge.regler_ms(debut_ms + tour * 360'000);
        b.transport.donner(info_noeud(propre, "Mon module", position_noeud(1, 1, 0), 101 - tour));
        return true;
    };
    b.tourner();
    std::lock_guard g(b.verrou);
    ASSERT_TRUE(b.statut.batterie_module);
    EXPECT_EQ(b.statut.batterie_module->charge, 90);
    // 10 points in 60 minutes is a sixth of a point per minute, and 90 / (1/6) = 540.
    EXPECT_EQ(b.statut.batterie_module->autonomie_min, 540u);
}

TEST(BouclePoste, ReadReceiptsMarkOnlyOwnMessagesAndNeverMoveBack) {
    Banc b;
    b.presenter();
    {
        std::lock_guard g(b.verrou);
        // Three messages share the number 4, which is unique only for one sender. The receipt from
        // ami concerns the first, which this station sent to it; the second came from ami and the
        // third went to another node.
        b.statut.messages.push_back({.id = 1, .vers = ami, .etat = "remis", .numero = 4});
        b.statut.messages.push_back({.id = 2, .de = ami, .vers = propre, .etat = "recu", .numero = 4});
        b.statut.messages.push_back({.id = 3, .vers = 0x99, .etat = "emis", .numero = 4});
    }
    b.script = [&](int tour) {
        if (tour == 1) b.transport.donner(recu_de(ami, AccuseLecture{{4}}, 1, propre));
        return tour < 3;
    };
    b.tourner();
    EXPECT_EQ(b.message(1).etat, "lu");
    EXPECT_EQ(b.message(2).etat, "recu");
    EXPECT_EQ(b.message(3).etat, "emis");
}

TEST(BouclePoste, ReadReceiptsOwedAreSentAtTheStart) {
    Banc b;
    b.presenter();
    {
        std::lock_guard g(b.verrou);
        // These were read while their numbers are still set, which is how a receipt still owed is
        // recognised. 33 of them show that one receipt carries at most 32 numbers and the rest go
        // in a second.
        for (std::uint16_t n = 1; n <= 33; ++n)
            b.statut.messages.push_back({.id = n, .de = ami, .vers = propre, .etat = "recu", .numero = n, .lu = true});
        // Not read yet, so no receipt is due and its number must stay.
        b.statut.messages.push_back({.id = 40, .de = ami, .vers = propre, .etat = "recu", .numero = 40});
    }
    b.script = [&](int tour) { return tour < 3; };
    b.tourner();
    const auto ecrits = b.transport.messages();
    ASSERT_EQ(ecrits.size(), 2u);
    EXPECT_EQ(std::get<AccuseLecture>(ecrits[0]).numeros.size(), 32u);
    EXPECT_EQ(std::get<AccuseLecture>(ecrits[1]).numeros, std::vector<std::uint16_t>{33});
    // Cleared once the receipt has gone, so it is not sent again at the next start.
    EXPECT_FALSE(b.message(1).numero);
    EXPECT_EQ(b.message(40).numero, 40);
}

TEST(BouclePoste, AMessageTooLongForTheRadioFailsAlone) {
    Banc b;
    b.presenter();
    // The failure must be settled in this message's own entry. If it left the loop as an
    // exception, message 31 behind it would never go.
    b.suivre(30, ami, TexteDirect{1, std::string(longueur_message_max, 'x')});
    b.suivre(31, ami, TexteDirect{2, "court"});
    b.script = [&](int tour) { return tour < 3; };
    b.tourner();
    EXPECT_EQ(b.message(30).etat, "non-emis");
    EXPECT_NE(b.message(30).erreur.value_or("").find("trop long pour la radio"), std::string::npos);
    EXPECT_EQ(b.message(31).etat, "emis");
}

TEST(BouclePoste, PartsWaitForRoomInTheModulesQueue) {
    for (const bool nouvel_etat : {true, false}) {
        Banc b;
        b.presenter();
        // One free place is too little for the two parts, and neither may leave: parti_a notes the
        // first packet of all, so a part sent ahead would show as an early time.
        b.transport.donner(etat_file(1));
        b.suivre(40, ami, texte_long());
        std::uint64_t parti_a = 0;
        b.script = [&](int tour) {
            if (tour == 3 && nouvel_etat) b.transport.donner(etat_file(4));
            // 0 stands for not yet sent. It cannot be a real time, as the clock has moved before
            // the first script call.
            if (!parti_a && !b.transport.paquets().empty()) parti_a = b.ecoule();
            return b.ecoule() < 15'000;
        };
        b.tourner();
        EXPECT_EQ(b.transport.paquets().size(), 2u);
        // Once the module has room; without a new report, once the old one is stale.
        if (nouvel_etat) EXPECT_LT(parti_a, 1'000u);
        else EXPECT_GE(parti_a, 10'000u);
    }
}

TEST(BouclePoste, APublicChannelKeepsPositionsObjectsAndRequestsAtHome) {
    for (const bool prive : {false, true}) {
        Banc b;
        b.contexte.partage_position = true;
        b.contexte.indicatif = "Moi";
        b.position = PositionPoste{45, 5, std::nullopt};
        {
            // The station starts with an object of its own still marked to be sent out. Only a
            // private channel may carry it and clear the mark.
            std::lock_guard g(b.verrou);
            b.statut.station_de_base = true;
            b.statut.objets = MagasinObjets(propre);
            const auto& o = b.statut.objets.publier(Zone{0, "Nôtre", {}});
            b.statut.registre[o.id] = {1, 0, true};
        }
        b.presenter(false, prive ? Octets(32, 3) : Octets{1});
        // The id has the maker's node number in its upper 32 bits and a serial number below, so
        // objects of two stations cannot collide.
        const ObjetPartage leur{(std::uint64_t{ami} << 32) | 1, 1, ami, Zone{0, "Leur", {}}};
        b.script = [&](int tour) {
            if (tour == 1) {
                b.transport.donner(recu_de(ami, Indicatif{"Ami"}, 3));
                b.transport.donner(recu_de(ami, Question{3, "eau ?"}, 1, propre));
                b.transport.donner(recu_de(ami, MessageAir(leur), 2));
                b.envoyer(Envoyer{0, mt::noeud_diffusion, Texte{"bonjour"}});
            }
            return tour < 4;
        };
        b.tourner();
        std::vector<std::size_t> genres;
        // Kinds are compared as a sorted list, because what leaves matters here and not in which
        // order.
        for (const auto& m : b.transport.messages()) genres.push_back(genre_index(m) + 1);
        std::sort(genres.begin(), genres.end());
        std::lock_guard g(b.verrou);
        if (prive) {
            // Position, two copies of our object (to all, then to the newcomer), texts, call signs.
            EXPECT_EQ(genres, (std::vector<std::size_t>{1, 4, 5, 5, 8, 8})) << ::testing::PrintToString(genres);
            EXPECT_EQ(b.questions.size(), 1u);
            EXPECT_TRUE(b.statut.objets.trouver(leur.id));
            EXPECT_FALSE(b.statut.registre.begin()->second.a_diffuser);
        } else {
            // The text and one call sign still leave. The position and the object stay, and the
            // newcomer is sent nothing back.
            EXPECT_EQ(genres, (std::vector<std::size_t>{4, 8})) << ::testing::PrintToString(genres);
            EXPECT_TRUE(b.questions.empty());
            EXPECT_FALSE(b.statut.objets.trouver(leur.id));
            // The mark stays, so the object can still go out once the channel is private.
            EXPECT_TRUE(b.statut.registre.begin()->second.a_diffuser);
        }
        // The question is logged either way.
        EXPECT_EQ(b.statut.messages.size(), 1u);
        EXPECT_EQ(b.statut.contacts.at(ami).indicatif, "Ami");
    }
}

TEST(BouclePoste, WithoutModuleOrWifiATrackedMessageCannotLeave) {
    Banc b;
    b.transport.module = false;
    {
        std::lock_guard g(b.verrou);
        b.statut.noeud_identite = 0x77;
    }
    b.suivre(50, ami, TexteDirect{1, "seul"});
    // The loop answers a Reconfigurer through this promise, with the error text here. It must be
    // answered in every case: the test holds its own copy, so an order dropped in silence would
    // leave get() waiting.
    auto promesse = std::make_shared<std::promise<void>>();
    auto futur = promesse->get_future();
    b.envoyer(Reconfigurer{{}, promesse});
    b.script = [&](int tour) { return tour < 3; };
    b.tourner();
    EXPECT_EQ(b.message(50).etat, "non-emis");
    EXPECT_EQ(b.message(50).erreur, "Wi-Fi local hors service, et pas de module radio");
    EXPECT_EQ(test::message_de([&] { futur.get(); }), "Ce moyen de transmission n'a pas de canal à régler.");
    EXPECT_TRUE(b.transport.lien_.ecrits.empty());
    std::lock_guard g(b.verrou);
    // With no module to give a node number, the station uses the one of its identity. The refused
    // configuration leaves no date behind.
    EXPECT_EQ(b.statut.noeud, 0x77u);
    EXPECT_FALSE(b.statut.derniere_configuration_ms);
}

TEST(BouclePoste, TheRunEndsOnStopOnCloseOrOnAFailedWrite) {
    {
        Banc b;
        b.presenter();
        b.envoyer(Envoyer{0, mt::noeud_diffusion, Sos{1, {}}});
        b.transport.lien_.echouer = true;
        b.script = [](int) { return true; };
        // A failed write is not absorbed by the loop: it leaves tourner() with its text, for the
        // caller to handle.
        EXPECT_EQ(test::message_de([&] { b.tourner(); }), "écriture refusée");
    }
    {
        Banc b;
        b.script = [&](int tour) {
            // Assigning over it destroys the only sender. The next try finds the channel empty and
            // closed, and the loop returns as it would after a stop.
            if (tour == 2) b.canal.first = canal_ordres<OrdrePoste>().first;  // the last sender goes
            return true;
        };
        b.tourner();
        EXPECT_EQ(b.tours, 2);
        std::lock_guard g(b.verrou);
        EXPECT_TRUE(b.statut.connecte);
    }
}

// The one-byte key and the missing region start an automatic configuration, which gives the first
// write. The order at turn 2 gives the second, and the reboot at turn 4 makes the loop ask for the
// configuration again, the third.
TEST(BouclePoste, TheModuleIsConfiguredOnceAutomaticallyAndOnOrder) {
    Banc b;
    b.presenter(false, Octets{1});
    b.transport.donner(champ(5, champ(6, varint(1, 1))));  // LoRa settings without a region
    auto promesse = std::make_shared<std::promise<void>>();
    auto reponse = promesse->get_future();
    std::vector<json> ecrits;
    std::uint64_t ordre_ms = 0;
    b.script = [&](int tour) {
        if (tour == 2) {
            // Reported again: the automatic configuration is not tried twice.
            b.transport.donner(champ(5, champ(6, varint(1, 1))));
            b.envoyer(Reconfigurer{{mt::ReglagesCanal{"Foyer", Octets(32, 9)}, 0, false}, promesse});
            // The clock stands still between this line and the handling of the order, so the date
            // of the configuration can be checked to the millisecond.
            ordre_ms = b.ecoule();
        }
        if (tour == 4) b.transport.donner(varint(8, 1));  // rebooted
        return tour < 6;
    };
    b.tourner();
    for (const Octets& o : b.transport.lien_.ecrits) ecrits.push_back(lu_par_meshtastic(o));
    ASSERT_EQ(ecrits.size(), 3u) << json(ecrits).dump();
    // The automatic plan and the order each ask the module for its session key.
    for (int i : {0, 1}) {
        EXPECT_EQ(ecrits[i]["packet"]["decoded"]["portnum"], "ADMIN_APP");
        EXPECT_EQ(ecrits[i]["packet"]["to"], propre);
    }
    // The configuration request draws its number from the same series as the packets.
    EXPECT_EQ(ecrits[2]["wantConfigId"], ecrits[1]["packet"]["id"].get<std::uint32_t>() + 1);
    // The order is answered although the fake module never replies to the key request.
    EXPECT_NO_THROW(reponse.get());
    std::lock_guard g(b.verrou);
    EXPECT_EQ(b.statut.derniere_configuration_ms, static_cast<std::uint64_t>(debut_ms) + ordre_ms);
    EXPECT_FALSE(b.statut.erreur);
}

TEST(BouclePoste, ASaveThatFailsEndsTheRun) {
    Banc b;
    // A plain file stands where the folder should be, so nothing can be saved in it. tours stays 0
    // because the first save comes before the first wait.
    b.contexte.dossier_radio = b.dossier.ecrire("radio", "pas un dossier");
    b.presenter();
    b.script = [](int) { return true; };
    EXPECT_THROW(b.tourner(), Erreur);
    EXPECT_EQ(b.tours, 0);
}

// Nothing has been sent, so this is the whole allowance: 360 s is 10 % of an hour, 720 s is 20 %.
TEST(BouclePoste, TheAirtimeLeftFollowsTheHouseholdsTerritory) {
    for (const auto& [us, secondes] : {std::pair{false, 360u}, std::pair{true, 720u}}) {
        Banc b;
        b.contexte.us = us;
        b.presenter();
        b.script = [](int tour) { return tour < 2; };
        b.tourner();
        std::lock_guard g(b.verrou);
        EXPECT_EQ(b.statut.temps_disponible_s, secondes);
        EXPECT_EQ(b.statut.noeud, propre);
    }
}

// Each value holds its sender in the thousands and its rank in the rest: 2057 is the 58th value of
// thread 2. The threads are joined before reading, so an empty answer means that all has been
// read.
TEST(OrdresPoste, ManySendersOneReceiverClosingWithTheLastSender) {
    auto [emetteur, recepteur] = canal_ordres<int>();
    std::vector<std::thread> fils;
    for (int f = 0; f < 4; ++f)
        fils.emplace_back([e = emetteur, f] {
            for (int i = 0; i < 100; ++i) e.envoyer(f * 1000 + i);
        });
    for (auto& f : fils) f.join();
    std::vector<int> recus;
    while (auto v = recepteur.essayer()) recus.push_back(*v);
    ASSERT_EQ(recus.size(), 400u);
    // Each sender's values in its order.
    std::map<int, int> dernier;
    for (const int v : recus) {
        // -1 stands for a sender not seen yet, so that its rank 0 passes.
        EXPECT_GT(v % 1000, dernier.contains(v / 1000) ? dernier[v / 1000] : -1);
        dernier[v / 1000] = v % 1000;
    }

    const auto avant = std::chrono::steady_clock::now();
    // emetteur is still alive, so an empty channel must wait the full time and must not count as
    // closed.
    EXPECT_FALSE(recepteur.recevoir_pendant(std::chrono::milliseconds(50)));
    EXPECT_GE(std::chrono::steady_clock::now() - avant, std::chrono::milliseconds(50));
    EXPECT_FALSE(recepteur.ferme());

    // The threads above have ended with their copies, so this one receives the last sender. Its
    // end closes the channel, right after the value 7.
    std::thread tardif([e = std::move(emetteur)]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e.envoyer(7);
        auto fin = std::move(e);
    });
    EXPECT_EQ(recepteur.recevoir_pendant(std::chrono::seconds(5)), 7);
    tardif.join();
    const auto attente = std::chrono::steady_clock::now();
    // Asked for 5 s, but a closed and empty channel must answer at once, or a station would be
    // slow to stop.
    EXPECT_FALSE(recepteur.recevoir_pendant(std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - attente, std::chrono::seconds(1));
    EXPECT_TRUE(recepteur.ferme());
}

TEST(OrdresPoste, ASenderKnowsWhenTheReceiverIsGone) {
    auto canal = canal_ordres<int>();
    EXPECT_TRUE(canal.first.envoyer(1));
    { auto parti = std::move(canal.second); }
    // The receiver was destroyed with the block above, so the order cannot be delivered and the
    // sender is told.
    EXPECT_FALSE(canal.first.envoyer(2));
}

TEST(BouclePoste, SavesAndNotificationsKeepTheirPaceOverAnHour) {
    Banc b;
    b.presenter();
    std::uint32_t latitude = 450'000'000;
    b.script = [&](int) {
        // A neighbour's position every turn: contacts change, nothing else.
        mt::PaquetRadio p{.from = ami, .to = mt::noeud_diffusion, .portnum = mt::port_position};
        // A new latitude at each turn makes every packet a real change, the heaviest case for
        // saves and notifications.
        mt::ecrire_champ_fixe32(p.payload, 1, ++latitude);
        mt::ecrire_champ_fixe32(p.payload, 2, 50'000'000);
        b.transport.donner(paquet_depuis(p));
        return b.ecoule() < 3'600'000;
    };
    b.tourner();
    // At once for the module's facts in the first turn, then at most once a
    // minute for the neighbour's moves, and notified at most every 5 s.
    const auto pas = [](const std::vector<std::uint64_t>& t, std::uint64_t minimum) {
        std::size_t trop_tot = 0;
        for (std::size_t i = 2; i < t.size(); ++i) trop_tot += t[i] - t[i - 1] < minimum;
        return trop_tot;
    };
    ASSERT_GE(b.sauve_a.size(), 2u);
    EXPECT_LT(b.sauve_a[0], 1'000u);
    EXPECT_EQ(pas(b.sauve_a, intervalle_enregistrement_ms), 0u);
    // One save at the start and one a minute for 60 minutes.
    EXPECT_NEAR(static_cast<double>(b.sauve_a.size()), 61, 1);
    EXPECT_EQ(pas(b.notifie_a, intervalle_notification_ms), 0u);
    // Turns of 150 ms make the pace 5.1 s.
    EXPECT_NEAR(static_cast<double>(b.notifie_a.size()), 3'600'000 / 5'100.0, 3);
    // Positions change contacts but are not messages, so each notification is empty.
    for (const auto& n : b.notifications) EXPECT_FALSE(n);
    // Busy turns wait 150 ms.
    EXPECT_EQ(b.attentes.back(), attente_active_ms);
    std::lock_guard g(b.verrou);
    EXPECT_EQ(b.statut.contacts.at(ami).position->at(0), (latitude - 1) / 1e7);  // the last one is never read
}

// The wait is 150 ms just after something came from the module and grows to the calm one when
// nothing more does.
TEST(BouclePoste, AQuietStationWaitsASecond) {
    Banc b;
    b.presenter();
    b.script = [&](int) { return b.ecoule() < 20'000; };
    b.tourner();
    ASSERT_GT(b.attentes.size(), 5u);
    EXPECT_EQ(b.attentes[0], attente_active_ms);  // the module's reports just came
    EXPECT_EQ(b.attentes.back(), attente_calme_ms);
}

TEST(TransportSerie, AFullReadIsReadAgainAtOnce) {
    // Four frames across reads: a first read of exactly 1024 bytes, then the rest.
    Octets flux;
    const Octets a(500, 0x41), b(500, 0x42), d(500, 0x43), c = {0x08, 0x01};
    // Each frame is two fixed bytes, the length with its high byte first, then the content. The
    // four take 3 × 504 + 6 = 1 518 bytes, so the cut at 1 024 falls inside the third, which must
    // be joined across the reads.
    for (const Octets* charge : {&a, &b, &d, &c}) {
        flux.insert(flux.end(), {0x94, 0xC3, static_cast<std::uint8_t>(charge->size() >> 8),
                                 static_cast<std::uint8_t>(charge->size() & 0xFF)});
        flux.insert(flux.end(), charge->begin(), charge->end());
    }
    ASSERT_GT(flux.size(), mt::lecture_port_max);
    mt::PortSerieEssai port;
    port.a_lire.emplace_back(flux.begin(), flux.begin() + mt::lecture_port_max);
    port.a_lire.emplace_back(flux.begin() + mt::lecture_port_max, flux.end());
    port.a_lire.push_back({0x94});  // left for the next turn
    TransportSerie t(port);
    const auto trames = t.lire_depuis_radio();
    // A full read suggests that more is waiting, so it is followed by another. The second is short
    // and ends the turn, which leaves the lone byte for later.
    EXPECT_EQ(port.lectures, 2u);
    EXPECT_EQ(trames, (std::vector<Octets>{a, b, d, c}));
    // The first byte of a frame alone gives nothing, without being an error.
    EXPECT_TRUE(t.lire_depuis_radio().empty());
    EXPECT_EQ(port.lectures, 3u);
    port.debranche = true;
    EXPECT_EQ(test::message_de([&] { t.lire_depuis_radio(); }), mt::liaison_serie_perdue);
}

TEST(BouclePoste, AnIdleStationUsesUnderOnePercentOfACore) {
    // Real clock and real waits over a silent module, for 10 s of a
    // station's 60 s idle budget of 600 ms.
    test::DossierTemporaire dossier;
    std::mutex verrou;
    StatutPoste statut;
    std::atomic<bool> economie{false};
    FauxTransport transport;
    auto [emetteur, recepteur] = canal_ordres<OrdrePoste>();
    // No wait and no clock are set here, unlike in Banc, so the loop uses its own.
    ContextePoste contexte{.dossier_radio = dossier / "radio", .verrou = verrou, .statut = statut, .economie = economie};
    double cpu_s = 0;
    std::thread fil([&, &recepteur = recepteur] {
        faire_tourner_poste(contexte, transport, recepteur);
        rusage u{};
        // RUSAGE_THREAD counts the calling thread only, so it is read inside this thread once the
        // loop has returned. The test reads cpu_s after join(), which makes that access ordered.
        getrusage(RUSAGE_THREAD, &u);
        cpu_s = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    });
    std::this_thread::sleep_for(std::chrono::seconds(10));
    emetteur.envoyer(Arreter{});
    fil.join();
    EXPECT_LT(cpu_s / 10, 0.01) << cpu_s << " s of CPU in 10 s";
}

}  // namespace
}  // namespace tarvik::radio::poste
