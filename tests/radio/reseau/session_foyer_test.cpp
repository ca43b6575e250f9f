// A household server and its clients on 127.0.0.1, each on its own thread
// with a port the system chooses: the handshake, the six steps, what gets
// no answer, and the limit of open connections.
#include "radio/reseau/session_foyer.h"

#include "tests/radio/reseau/espace_reseau.h"
#include "tests/radio/reseau/foyer_essai.h"

#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

namespace tarvik::radio::reseau {
namespace {

using namespace essai;

// The two ends carry different numbers so that a test can tell whose number came through: the
// client must see the server's, and the server's record of a finished exchange must hold the
// client's.
constexpr std::uint64_t appareil_serveur = 0x5E5E5E5E00000001;
constexpr std::uint64_t appareil_client = 0xC1C1C1C100000002;

// What one call of the context's `fin` reported: the peer's device number and the counts of
// entries sent and applied, as seen from the server.
struct Fin {
    std::uint64_t appareil;
    BilanFoyer bilan;
};

// One serving device, stopped and drained at the end of the test so that no
// connection thread outlives what it points to.
struct Serveur {
    // The household key. The group in the hello is derived from it, so a client opening with
    // another key also presents another group.
    Cle32 cle = cle_de(0x10);
    std::shared_ptr<GestionnaireEssai> gestionnaire = std::make_shared<GestionnaireEssai>();
    std::shared_ptr<ContexteServeurFoyer> contexte = std::make_shared<ContexteServeurFoyer>();
    std::mutex mutex;
    std::vector<Fin> fins;
    EcouteTcp ecoute;

    // Only fills the context and does not listen yet. A test can therefore still set the handler's
    // fields or the known addresses before `demarrer`, with no connection thread reading them at
    // the same time.
    explicit Serveur(std::chrono::milliseconds delai = std::chrono::seconds(10)) {
        contexte->cle_foyer = cle;
        contexte->groupe = identifiant_groupe_foyer(cle);
        contexte->appareil = appareil_serveur;
        contexte->gestionnaire = gestionnaire;
        contexte->delai = delai;
        // Called from a connection's thread while the test thread may be reading, hence the lock.
        // The lambda keeps a bare `this`, so this object must outlive every connection.
        contexte->fin = [this](std::uint64_t appareil, const BilanFoyer& bilan) {
            const std::lock_guard verrou(mutex);
            fins.push_back({appareil, bilan});
        };
    }
    void demarrer() { ecoute = ecouter_sessions_foyer(*AdresseSocket::lire("127.0.0.1:0"), contexte); }
    // The order matters: once the listener has stopped no new connection can raise the count, so
    // waiting for zero is final. Members are destroyed only after this body, which keeps `mutex`
    // and `fins` alive for a late call of `fin`.
    ~Serveur() {
        arreter_ecoute_tcp(ecoute);
        EXPECT_TRUE(attendre([&] { return ouvertes() == 0; })) << "connections still open";
    }
    unsigned ouvertes() const { return contexte->ouvertes->load(); }
    AdresseSocket adresse() const { return ecoute.adresse(); }
    // Returns a copy taken under the lock, so the caller may index it while connection threads go
    // on adding to the original.
    std::vector<Fin> fins_vues() {
        const std::lock_guard verrou(mutex);
        return fins;
    }
};

// The group is computed from the key passed in, not from the server's. Passing a foreign key thus
// gives a hello that is well formed but belongs to another household.
SessionOuverte ouvrir(const Serveur& serveur, const Cle32& cle) {
    return ouvrir_session_foyer(serveur.adresse(), cle, identifiant_groupe_foyer(cle), appareil_client,
                                std::chrono::seconds(10));
}

// Turns an expected failure into text that can be compared. Only `Erreur` is caught; another
// exception goes on to the test framework, and a call that succeeds gives a marker that matches
// none of the expected messages.
std::string echec(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.what();
    }
    return "(no failure)";
}

// A raw connection that sends `octets` and answers everything the server
// sent back until it closed.
Octets reponse_brute(const AdresseSocket& adresse, std::span<const std::uint8_t> octets) {
    Socket s = connecter_tcp(adresse, std::chrono::seconds(3));
    // Bounds each read, so a server that stays silent cannot hang the test. A time-out raises
    // `Erreur` too, and the caller then gets whatever had arrived by that point.
    preparer_session_tcp(s.fd(), std::chrono::seconds(5));
    FluxSocket flux(std::move(s));
    Octets recu;
    try {
        // The half-close after this write tells the server that no more input will come, while the
        // reading direction stays open for its answer. The loop below then runs until `lire`
        // returns 0, the end of the stream.
        flux.ecrire(octets);
        ::shutdown(flux.fd(), SHUT_WR);
        std::uint8_t tampon[256];
        while (const std::size_t n = flux.lire(tampon)) recu.insert(recu.end(), tampon, tampon + n);
    } catch (const Erreur&) {
        // A connection closed at once may be reset: nothing came back.
    }
    return recu;
}

TEST(SessionFoyer, AClientAndAServerRunTheSixStepsWithTheirOwnKeys) {
    Serveur serveur;
    serveur.gestionnaire->sommaire = {0x5E, 0x5E};
    serveur.gestionnaire->entrees = 5;  // sent as [0, 1], [2, 3], [4]
    serveur.demarrer();

    GestionnaireEssai client;
    client.sommaire = {0xC1};
    client.entrees = 3;
    client.par_lot = 3;
    SessionOuverte ouverte = ouvrir(serveur, serveur.cle);
    EXPECT_EQ(ouverte.appareil_pair, appareil_serveur);
    // The hellos are not counted as frames: the counters start at zero once the handshake is done.
    EXPECT_EQ(ouverte.session.compteur_envoi, 0u);
    const BilanFoyer bilan = mener_echange_foyer(ouverte.session, client);
    EXPECT_EQ(bilan.appliquees, 5u);
    EXPECT_EQ(bilan.envoyees, 3u);
    EXPECT_EQ(client.sommaires_recus(), (std::vector<Octets>{{0x5E, 0x5E}}));
    EXPECT_EQ(client.lots_recus(), (std::vector<Octets>{{0, 1}, {2, 3}, {4}}));
    // Sommaire, one Lot, Fin out; three Lots, two Fins, one Sommaire in.
    EXPECT_EQ(ouverte.session.compteur_envoi, 3u);
    EXPECT_EQ(ouverte.session.compteur_reception, 6u);

    // The server records its result on its own thread, possibly after the client has returned, so
    // the test has to wait. It is an ASSERT because `at(0)` on an empty list would throw.
    ASSERT_TRUE(attendre([&] { return !serveur.fins_vues().empty(); }));
    const Fin f = serveur.fins_vues().at(0);
    EXPECT_EQ(f.appareil, appareil_client);
    // The mirror of the client's counts: the 5 entries it applied are the 5 sent here, and the 3
    // it sent are the 3 applied here.
    EXPECT_EQ(f.bilan.envoyees, 5u);
    EXPECT_EQ(f.bilan.appliquees, 3u);
    EXPECT_EQ(serveur.gestionnaire->sommaires_recus(), (std::vector<Octets>{{0xC1}}));
    EXPECT_EQ(serveur.gestionnaire->lots_recus(), (std::vector<Octets>{{0, 1, 2}}));

    // Fresh random bytes in each hello: another session, other keys.
    SessionOuverte autre = ouvrir(serveur, serveur.cle);
    EXPECT_FALSE(autre.session.cle_envoi == ouverte.session.cle_envoi);
    EXPECT_FALSE(autre.session.cle_reception == ouverte.session.cle_reception);
    // Each direction has its own key, so within one session the two must differ as well.
    EXPECT_FALSE(ouverte.session.cle_envoi == ouverte.session.cle_reception);
    mener_echange_foyer(autre.session, client);
}

TEST(SessionFoyer, AHelloOfAnotherHouseholdGetsNoAnswerAtAll) {
    Serveur serveur;
    serveur.demarrer();
    const std::string nom = serveur.adresse().texte();
    // The server closes without a word, so the client has only the missing hello to go by. Its
    // message is therefore phrased as a question.
    EXPECT_EQ(echec([&] { ouvrir(serveur, cle_de(0x77)); }), nom + " a refusé la connexion : appareil d'un autre foyer ?");

    const IdentifiantGroupe groupe = identifiant_groupe_foyer(serveur.cle);
    const Bonjour bon = ecrire_bonjour_foyer(groupe, octets_aleatoires(), 1);
    // The household's own hello is answered with a hello (then, this peer
    // sending no frame, with a failure frame).
    const Octets reponse = reponse_brute(serveur.adresse(), bon);
    ASSERT_GT(reponse.size(), taille_bonjour_foyer);
    // The first 12 bytes are the same in both directions: magic in bytes 0 to 2, version in byte
    // 3, group in bytes 4 to 11. What follows may differ from one hello to the next.
    EXPECT_EQ(Octets(reponse.begin(), reponse.begin() + 12), Octets(bon.begin(), bon.begin() + 12));
    const struct {
        const char* cas;
        std::size_t octet;
    } abimes[] = {{"magic", 0}, {"magic end", 2}, {"version", 3}, {"group", 4}, {"group end", 11}};
    for (const auto& c : abimes) {
        Bonjour b = bon;
        // One flipped bit in a fresh copy: everything else stays valid, so the silence can only
        // come from the field named by the case. First and last bytes are tried to show that the
        // whole field is compared.
        b[c.octet] ^= 0x20;
        EXPECT_TRUE(reponse_brute(serveur.adresse(), b).empty()) << c.cas;
    }
    // Here the half-close in `reponse_brute` matters: the server sees the input end in the middle
    // of the hello.
    EXPECT_TRUE(reponse_brute(serveur.adresse(), std::span(bon).first(51)).empty()) << "a short hello";
    // No result was recorded, not even for the intact hello that was answered, since its peer
    // never carried out an exchange.
    EXPECT_TRUE(serveur.fins_vues().empty());
}

TEST(SessionFoyer, TheConnectingSideNamesWhatWentWrong) {
    Serveur serveur;
    serveur.demarrer();
    const Cle32 cle = serveur.cle;
    const IdentifiantGroupe groupe = identifiant_groupe_foyer(cle);
    // The text is dereferenced without a check, so it must be a readable address. The refusals
    // expected below concern the range of the address, not its syntax.
    const auto ouvrir_vers = [&](const char* texte) {
        return echec([&] { ouvrir_session_foyer(*AdresseSocket::lire(texte), cle, groupe, 1); });
    };
    EXPECT_EQ(ouvrir_vers("8.8.8.8:48871"), "8.8.8.8:48871 n'est pas une adresse du réseau local : synchronisation refusée.");
    // An IPv4 address mapped into IPv6 is refused even when the address inside is loopback.
    EXPECT_EQ(ouvrir_vers("[::ffff:127.0.0.1]:48871"),
              "[::ffff:127.0.0.1]:48871 n'est pas une adresse du réseau local : synchronisation refusée.");

    // A port nobody listens on any more.
    const std::uint16_t libre = [] {
        // The listener lives only as long as this lambda. The port is read before it goes, and
        // connecting to it afterwards is refused by the system.
        EcouteTcp e = ecouter_tcp(*AdresseSocket::lire("127.0.0.1:0"), [](Socket, const AdresseSocket&) {});
        return e.adresse().port();
    }();
    const std::string adresse_libre = "127.0.0.1:" + std::to_string(libre);
    EXPECT_EQ(ouvrir_vers(adresse_libre.c_str()), "connexion à " + adresse_libre + ": " + std::strerror(ECONNREFUSED));

    // A device that answers with a hello of its own group.
    EcouteTcp etranger = ecouter_tcp(*AdresseSocket::lire("127.0.0.1:0"), [](Socket s, const AdresseSocket&) {
        FluxSocket flux(std::move(s));
        Bonjour recu{};
        std::size_t lus = 0;
        // TCP may deliver the hello in pieces, so reading goes on until the array is full; 0 means
        // that the peer has closed. Taking in the whole hello also matters for the reply: closing
        // a socket with unread input can reset the connection and lose what was just sent.
        while (lus < recu.size()) {
            const std::size_t n = flux.lire(std::span(recu).subspan(lus));
            if (n == 0) return;
            lus += n;
        }
        flux.ecrire(ecrire_bonjour_foyer(identifiant_groupe_foyer(cle_de(0x99)), octets_aleatoires(), 9));
    });
    const std::string nom = etranger.adresse().texte();
    EXPECT_EQ(echec([&] { ouvrir_session_foyer(etranger.adresse(), cle, groupe, 1); }), nom + " n'est pas un appareil du foyer.");
}

TEST(SessionFoyer, TheServersFailureReachesTheClientAsOneFrame) {
    Serveur serveur;
    // Makes the server's handler fail when its entries are asked for. The client must receive this
    // text behind the prefix that marks it as the other device's error.
    serveur.gestionnaire->echec_entrees = "base verrouillée";
    serveur.demarrer();
    GestionnaireEssai client;
    {
        SessionOuverte ouverte = ouvrir(serveur, serveur.cle);
        EXPECT_EQ(echec([&] { mener_echange_foyer(ouverte.session, client); }), "l'autre appareil : base verrouillée");
        // The failure frame is the last thing sent: a second read finds the connection closed, not
        // another frame.
        EXPECT_EQ(echec([&] { lire_trame_foyer(ouverte.session); }), "connexion coupée par l'autre appareil");
    }
    {
        SessionOuverte ouverte = ouvrir(serveur, serveur.cle);
        // A batch sent where the summary is due. The server names both what it expected and what
        // it received, which shows that the frame itself was decrypted and read correctly.
        ecrire_trame_foyer(ouverte.session, lot({1, 2}));
        EXPECT_EQ(echec([&] { lire_trame_foyer(ouverte.session); }), "l'autre appareil : sommaire attendu, reçu Lot([1, 2])");
    }
    EXPECT_TRUE(serveur.fins_vues().empty());
}

TEST(SessionFoyer, EightConnectionsAreServedAndTheNinthIsClosedAtOnce) {
    Serveur serveur(std::chrono::seconds(20));
    serveur.demarrer();
    // Eight peers, two an address, that connect and say nothing hold their
    // threads (for the few seconds a hello may take).
    std::vector<Socket> muettes;
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        for (int i = 0; i < 2; ++i) muettes.push_back(connecter_depuis(source, serveur.adresse()));
    // Connections are accepted on the server's side in its own time, so the count is awaited and
    // not read once.
    ASSERT_TRUE(attendre([&] { return serveur.ouvertes() == connexions_max_foyer; })) << serveur.ouvertes();

    const auto debut = std::chrono::steady_clock::now();
    const Bonjour bon = ecrire_bonjour_foyer(identifiant_groupe_foyer(serveur.cle), octets_aleatoires(), 1);
    EXPECT_TRUE(reponse_brute(serveur.adresse(), bon).empty()) << "the ninth was answered";
    // Reads in `reponse_brute` time out only after 5 s, so staying under 3 s tells an immediate
    // close from mere silence.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(3));
    EXPECT_EQ(serveur.ouvertes(), connexions_max_foyer);

    // One leaves: the next one is served.
    muettes.pop_back();
    // The server learns of the departure only when its thread sees the closed stream. Opening the
    // next session before the place is free could get it refused.
    ASSERT_TRUE(attendre([&] { return serveur.ouvertes() == connexions_max_foyer - 1; }));
    GestionnaireEssai client;
    SessionOuverte ouverte = ouvrir(serveur, serveur.cle);
    EXPECT_NO_THROW(mener_echange_foyer(ouverte.session, client));
    muettes.clear();
}

// Whether the peer closed `s` within `delai`.
bool fermee_dans(const Socket& s, std::chrono::milliseconds delai) {
    // A close makes a socket readable just as data does, so poll alone cannot tell them apart; the
    // read below settles it.
    pollfd p{s.fd(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(delai.count())) <= 0) return false;
    std::uint8_t o;
    // 0 is an orderly close and -1 a reset, and both count as closed. A byte received gives 1,
    // meaning that the peer spoke.
    return ::recv(s.fd(), &o, 1, MSG_DONTWAIT) <= 0;
}

TEST(SessionFoyer, OneAddressHoldsTwoPlacesHoweverManyItOpens) {
    Serveur serveur(std::chrono::seconds(20));
    serveur.demarrer();
    std::vector<Socket> muettes;
    for (int i = 0; i < 10; ++i) muettes.push_back(connecter_depuis("127.0.0.2", serveur.adresse()));
    ASSERT_TRUE(attendre([&] { return serveur.ouvertes() == connexions_max_par_source; })) << serveur.ouvertes();
    int fermees = 0;
    // Each closed socket adds 1. The two that are held use up their full 200 ms and add 0, so the
    // sum is 10 - 2 = 8.
    for (const Socket& m : muettes) fermees += fermee_dans(m, std::chrono::milliseconds(200));
    EXPECT_EQ(fermees, 10 - static_cast<int>(connexions_max_par_source)) << "those beyond two closed without a word";
    EXPECT_EQ(serveur.ouvertes(), connexions_max_par_source);

    // Meanwhile a device at another address is served.
    GestionnaireEssai client;
    SessionOuverte ouverte = ouvrir(serveur, serveur.cle);
    EXPECT_NO_THROW(mener_echange_foyer(ouverte.session, client));
}

// A frame header announcing `clair` bytes of plaintext, then that many bytes.
Octets trame_brute(std::size_t clair) {
    // The body is filler that cannot be decrypted; only its length and its pace matter to the
    // tests. For 1000 bytes of plaintext the result is 4 + 1000 + 16 = 1020 bytes.
    Octets o(4 + clair + 16, 0x5A);
    const auto l = static_cast<std::uint32_t>(clair + 16);
    // The length goes out most significant byte first and leaves out its own four bytes: 1016 is
    // written 00 00 03 F8.
    for (int i = 0; i < 4; ++i) o[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(l >> (24 - 8 * i));
    return o;
}

TEST(SessionFoyer, APeerThatDripsItsHelloOrAFrameIsCutAtItsDeadline) {
    // A byte every 100 ms comes well within the 1 s time-out of each read;
    // only the deadline of the whole hello or frame ends it.
    Serveur serveur(std::chrono::seconds(1));
    serveur.demarrer();
    const Bonjour bon = ecrire_bonjour_foyer(identifiant_groupe_foyer(serveur.cle), octets_aleatoires(), 1);
    // A cap on the dripping itself. If the server never cut the connection, the test would fail on
    // the time held instead of running on.
    const auto au_plus = std::chrono::seconds(6);
    {
        Socket s = connecter_tcp(serveur.adresse(), std::chrono::seconds(3));
        const Goutte g = goutte_a_goutte(s.fd(), bon, au_plus);
        EXPECT_FALSE(g.repondu) << "a dripped hello was answered";
        // The lower bound shows that the server did wait for its deadline and did not drop the
        // peer at the first incomplete read. At ten bytes a second the hello would need more than
        // 5 s, so it is far from complete when the 1 s runs out.
        EXPECT_GE(g.tenue, std::chrono::milliseconds(900));
        EXPECT_LT(g.tenue, std::chrono::milliseconds(2500)) << "the hello";
    }
    {
        // Before the peer has shown the key.
        Socket s = connecter_tcp(serveur.adresse(), std::chrono::seconds(3));
        FluxSocket flux(std::move(s));
        flux.ecrire(bon);
        Bonjour recu{};
        // Takes the server's hello off the stream first, so that nothing but its reaction to the
        // dripped frame is left to observe.
        ASSERT_TRUE(lire_exactement(flux, recu));
        const Goutte g = goutte_a_goutte(flux.fd(), trame_brute(1000), au_plus);
        EXPECT_LT(g.tenue, std::chrono::milliseconds(2500)) << "the first frame";
    }
    {
        // After: the client's summary opened, its batches are awaited.
        SessionOuverte ouverte = ouvrir(serveur, serveur.cle);
        GestionnaireEssai client;
        // The client's side of the exchange is played by hand up to the point where its own
        // batches are due: summary out, the server's entries in, then the server's summary in. The
        // order must follow the protocol, or the server would fail for another reason.
        ecrire_trame_foyer(ouverte.session, sommaire({}));
        recevoir_entrees_foyer(ouverte.session, client);
        attendre_sommaire(ouverte.session);
        // Writes to the descriptor directly, past the encryption of the session. The cast holds
        // because the session was opened over a TCP socket stream.
        const Goutte g =
            goutte_a_goutte(static_cast<FluxSocket&>(*ouverte.session.flux).fd(), trame_brute(1000), au_plus);
        EXPECT_LT(g.tenue, std::chrono::milliseconds(2500)) << "a later frame";
    }
    EXPECT_TRUE(serveur.fins_vues().empty());
}

TEST(SessionFoyer, TheConnectingSideLeavesAServerThatDripsItsHelloOrItsFirstFrame) {
    const Cle32 cle = cle_de(0x10);
    const IdentifiantGroupe groupe = identifiant_groupe_foyer(cle);
    const Bonjour bon = ecrire_bonjour_foyer(groupe, octets_aleatoires(), 9);
    const auto au_plus = std::chrono::seconds(6);
    const struct {
        const char* cas;
        bool bonjour_entier;  // the hello at once, then a frame dripped
        std::string attendu;
    } cas[] = {
        {"hello", false, " a refusé la connexion : appareil d'un autre foyer ?"},
        // Cut in the frame's body: the system's error alone.
        {"first frame", true, std::strerror(ETIMEDOUT)},
    };
    for (const auto& c : cas) {
        EcouteTcp faux = ecouter_tcp(*AdresseSocket::lire("127.0.0.1:0"), [&](Socket s, const AdresseSocket&) {
            FluxSocket flux(std::move(s));
            Bonjour recu{};
            // A real server reads the client's hello before answering; returning here closes the
            // connection.
            if (!lire_exactement(flux, recu)) return;
            if (c.bonjour_entier) flux.ecrire(bon);
            // The temporary frame behind the span lives until the end of this statement, so it
            // outlasts the whole dripping.
            goutte_a_goutte(flux.fd(), c.bonjour_entier ? std::span<const std::uint8_t>(trame_brute(1000)) : bon,
                            au_plus);
        });
        const auto debut = std::chrono::steady_clock::now();
        const std::string erreur = echec([&] {
            SessionOuverte ouverte = ouvrir_session_foyer(faux.adresse(), cle, groupe, 1, std::chrono::seconds(1));
            GestionnaireEssai client;
            mener_echange_foyer(ouverte.session, client);
        });
        const auto duree = std::chrono::steady_clock::now() - debut;
        // Only the failure during the hello starts with the server's address; once the session is
        // open the error stands alone.
        EXPECT_EQ(erreur, (c.bonjour_entier ? "" : faux.adresse().texte()) + c.attendu) << c.cas;
        EXPECT_LT(duree, std::chrono::milliseconds(2500)) << c.cas;
    }
}

// The connecting side's handshake from the address `source`, naming `appareil`.
SessionChiffree ouvrir_depuis(const char* source, const Serveur& serveur, std::uint64_t appareil) {
    // The handshake is done by hand because the test has to choose the source address, which
    // `ouvrir_session_foyer` is not given.
    auto flux = std::make_unique<FluxSocket>(connecter_depuis(source, serveur.adresse()));
    preparer_session_tcp(flux->fd(), std::chrono::seconds(5));
    const Bonjour envoye = ecrire_bonjour_foyer(identifiant_groupe_foyer(serveur.cle), octets_aleatoires(), appareil);
    flux->ecrire(envoye);
    Bonjour recu{};
    EXPECT_TRUE(lire_exactement(*flux, recu));
    // Both hellos enter the derivation, the connecting side's first. Swapping them would give keys
    // that do not match the server's.
    ClesFoyer cles = deriver_cles_foyer(serveur.cle, envoye, recu);
    // The connecting side sends with the client key and receives with the server key, and both
    // counters start at zero, as on the server.
    SessionChiffree s{std::move(cles.client), std::move(cles.serveur), 0, 0, std::move(flux)};
    s.delai = std::chrono::seconds(5);
    return s;
}

TEST(SessionFoyer, AFirstFrameAbove1MiBIsTakenOnlyFromTheKnownAddressOfTheDeviceItsHelloNames) {
    Serveur serveur;
    serveur.contexte->adresses = std::make_shared<AdressesAppareils>([] { return std::chrono::steady_clock::now(); });
    serveur.contexte->adresses->entendue(appareil_client, *AdresseSocket::lire("127.0.0.1:48871"));
    serveur.demarrer();
    constexpr std::size_t grand = 2u << 20;  // plaintext of the summary frame, kind byte included
    // The refused length is that of the encrypted frame: 2 MiB of plaintext is 2097152 bytes, and
    // 16 more make 2097168.
    const std::string refus = "l'autre appareil : trame de " + std::to_string(grand + 16) +
                              " octets refusée avant authentification : connexion coupée";
    const struct {
        // The cases change the source and the device one at a time, to show that both must match.
        // The last one matches neither but sits exactly on the limit, since 16 bytes are added to
        // its plaintext, and must pass.
        const char* cas;
        const char* source;
        std::uint64_t appareil;
        std::size_t clair;
        std::string attendu;
    } cas[] = {
        {"the known address", "127.0.0.1", appareil_client, grand, ""},
        {"another address", "127.0.0.2", appareil_client, grand, refus},
        {"another device", "127.0.0.1", appareil_client + 1, grand, refus},
        {"1 MiB from anywhere", "127.0.0.2", appareil_client + 1, longueur_max_premiere_trame - 16, ""},
    };
    for (const auto& c : cas) {
        SessionChiffree session = ouvrir_depuis(c.source, serveur, c.appareil);
        std::string erreur;
        if (c.attendu.empty()) {
            // One byte less than `clair`, because the kind byte is part of the frame's plaintext.
            ecrire_trame_foyer(session, sommaire(Octets(c.clair - 1, 0xC1)));
            // Goes through the rest of the exchange with no entries to send. The last read takes
            // the server's closing frame, so success means that the server got through every step
            // and not merely past the length check.
            erreur = echec([&] {
                GestionnaireEssai client;
                recevoir_entrees_foyer(session, client);
                attendre_sommaire(session);
                envoyer_entrees_foyer(session, client, {});
                lire_trame_foyer(session);
            });
            EXPECT_EQ(erreur, "(no failure)") << c.cas;
            // `back()` is this case's summary: the server handles it before sending its entries,
            // which the client has already received by now.
            EXPECT_EQ(serveur.gestionnaire->sommaires_recus().back().size(), c.clair - 1) << c.cas;
        } else {
            // The length alone: the refusal comes without waiting for the rest.
            const Octets entete = trame_brute(c.clair);
            session.flux->ecrire(std::span(entete).first(4));
            // The refusal can be read with the session's keys, so the handshake had succeeded and
            // only the announced length was at fault.
            EXPECT_EQ(echec([&] { lire_trame_foyer(session); }), c.attendu) << c.cas;
        }
    }
}

TEST(SessionFoyer, APeerOutsideTheLocalRangesIsClosedUnanswered) {
    // Outside a network namespace the test ends here without checking anything, since it must not
    // add a public address to the machine itself.
    if (!dans_espace_reseau()) return;
    // 8.8.8.8 here is an address of the namespace's own loopback.
    ASSERT_TRUE(ajouter_adresse("8.8.8.8"));
    Serveur serveur;
    serveur.ecoute = ecouter_sessions_foyer(*AdresseSocket::lire("0.0.0.0:0"), serveur.contexte);
    const Bonjour bon = ecrire_bonjour_foyer(identifiant_groupe_foyer(serveur.cle), octets_aleatoires(), 1);
    // Reads an address without a port, then gives it the one the system chose for the server.
    const auto vers = [&](const char* ip) { return AdresseSocket::lire(ip)->avec_port(serveur.adresse().port()); };
    // The control case: the same hello is answered over loopback, so the silence below is due to
    // the address alone.
    EXPECT_GT(reponse_brute(vers("127.0.0.1"), bon).size(), taille_bonjour_foyer) << "a local peer is answered";
    EXPECT_TRUE(reponse_brute(vers("8.8.8.8"), bon).empty());
    // The refused peer holds none of the limited places.
    EXPECT_EQ(serveur.ouvertes(), 0u);
}

}  // namespace
}  // namespace tarvik::radio::reseau
