// The household session's frame layer, batches and exchange order over
// bytes in memory, and the presence payload.
#include "radio/reseau/session_foyer.h"

#include "tests/radio/octets_essai.h"
#include "tests/radio/reseau/foyer_essai.h"

#include <gtest/gtest.h>

namespace tarvik::radio::reseau {
namespace {

constexpr std::uint32_t mio = 1u << 20;

using namespace essai;
using radio::essai::chaine;
using radio::essai::varint;
using radio::essai::operator+;

// Returns the text of the Erreur that f throws, or a marker no test mistakes for a failure.
// Another exception type passes through and fails the test.
std::string echec(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.what();
    }
    return "(no failure)";
}

// Counts what the reader took from the stream.
class FluxCompte : public FluxOctets {
public:
    explicit FluxCompte(Octets entree) : memoire_(std::move(entree)) {}
    std::size_t lire(std::span<std::uint8_t> tampon) override {
        const std::size_t n = memoire_.lire(tampon);
        lus += n;
        return n;
    }
    void ecrire(std::span<const std::uint8_t>) override {}
    std::size_t lus = 0;

private:
    FluxMemoire memoire_;
};

TEST(TramesFoyer, EachKindGoesThroughAndTheCountersStartAtOne) {
    const Cle32 cle = cle_de(1);
    SessionChiffree ecrivain = session_memoire(cle, cle);
    const TrameFoyer trames[] = {sommaire({1, 2}), lot({}), lot({0xFF}), fin(), {GenreTrameFoyer::plages, {0x80}, {}},
                                 {GenreTrameFoyer::erreur, {}, "base verrouillée"}};
    for (const TrameFoyer& t : trames) ecrire_trame_foyer(ecrivain, t);
    // The counter holds the number of the last frame sent, so six frames leave 6 and the first
    // went out under 1.
    EXPECT_EQ(ecrivain.compteur_envoi, 6u);
    // The first frame opens with nonce counter 1, the plaintext being the kind byte and the payload.
    const Octets premiere(ecrits(ecrivain).begin(), ecrits(ecrivain).begin() + 4 + 3 + 16);
    EXPECT_EQ(premiere, scelle(cle, 1, {1, 1, 2}));

    SessionChiffree lecteur = session_memoire(cle, cle, ecrits(ecrivain));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lire_trame_foyer(lecteur), trames[i]) << i;
    EXPECT_EQ(echec([&] { lire_trame_foyer(lecteur); }), "l'autre appareil : base verrouillée");
    // The failure frame is opened like the others before its text is thrown, so it takes a counter
    // too: 6, not 5.
    EXPECT_EQ(lecteur.compteur_reception, 6u);
    EXPECT_EQ(echec([&] { lire_trame_foyer(lecteur); }), "connexion coupée par l'autre appareil");
}

TEST(TramesFoyer, PlaintextsTheReaderRefusesOrTakes) {
    const Cle32 cle = cle_de(2);
    const auto lire = [&](const Octets& clair) {
        // Sealed with the right key under counter 1, the plaintext passes the tag check, so a
        // refusal comes from decoding its contents.
        SessionChiffree s = session_memoire(cle, cle, scelle(cle, 1, clair));
        return lire_trame_foyer(s);
    };
    // In the failure frames, 4 is the kind, followed by a varint count and the text. A count of 4
    // with one byte left is cut, 0x80 announces another varint byte that is missing, and the 9
    // after a complete text is ignored.
    const struct {
        const char* cas;
        Octets clair;
        std::string attendu;
    } refus[] = {
        {"empty plaintext", {}, "trame vide"},
        {"kind 0", {0}, "trame du foyer inconnue : 0"},
        {"kind 6", {6, 1}, "trame du foyer inconnue : 6"},
        {"failure text cut", Octets{4} + varint(4) + Octets{'a'}, "message tronqué"},
        {"failure count cut", {4, 0x80}, "varint tronqué"},
        {"failure text not UTF-8", {4, 1, 0xFF}, "texte UTF-8 invalide à l'octet 0"},
        {"failure with bytes after it", Octets{4} + chaine("plus de place") + Octets{9}, "l'autre appareil : plus de place"},
    };
    for (const auto& c : refus) EXPECT_EQ(echec([&] { lire(c.clair); }), c.attendu) << c.cas;
    // Fin carries nothing, so the bytes after its kind are dropped. On the next line, a kind byte
    // alone is a valid summary with an empty payload.
    EXPECT_EQ(lire({3, 7, 7, 7}), fin());
    EXPECT_EQ(lire({1}), sommaire({}));
}

TEST(TramesFoyer, TheLargestFrameGoesThroughAndOneByteMoreIsRefusedByTheWriter) {
    const Cle32 cle = cle_de(3);
    SessionChiffree ecrivain = session_memoire(cle, cle);
    Octets charge(clair_max_trame_foyer - 1, 0x5A);  // the kind byte makes 50,331,632
    ecrire_trame_foyer(ecrivain, lot(charge));
    // 50,331,632 bytes of plaintext and the 16-byte tag make the limit of 50,331,648; the 4 length
    // bytes are not counted in it.
    EXPECT_EQ(ecrits(ecrivain).size(), 4u + longueur_max_trame_foyer);
    charge.push_back(0);
    EXPECT_EQ(echec([&] { ecrire_trame_foyer(ecrivain, lot(charge)); }), "trame du foyer de 50331649 octets, trop longue");
    // The refusal spends no counter. If it did, with no frame going out, the peer would open the
    // next frame under the wrong number.
    EXPECT_EQ(ecrivain.compteur_envoi, 1u);

    // Moved so that 48 MiB can change hands without a copy; the writer's output must not be read
    // after this.
    SessionChiffree lecteur = session_memoire(cle, cle, std::move(ecrits(ecrivain)));
    const TrameFoyer lue = lire_trame_foyer(lecteur);
    EXPECT_EQ(lue.octets.size(), clair_max_trame_foyer - 1);
}

TEST(TramesFoyer, DamagedOrCutStreamsEndTheSession) {
    const Cle32 cle = cle_de(4);
    SessionChiffree ecrivain = session_memoire(cle, cle);
    ecrire_trame_foyer(ecrivain, sommaire({10, 20, 30}));
    ecrire_trame_foyer(ecrivain, fin());
    const Octets bon = ecrits(ecrivain);
    const Octets premiere(bon.begin(), bon.begin() + 4 + 4 + 16);
    // compteur is the number of the last frame the reader is taken to have accepted: with 0, it
    // opens what comes next under counter 1. cle_lecture is the receiving key.
    const auto lire = [&](Octets entree, std::uint64_t compteur = 0, const Cle32& cle_lecture = cle_de(4)) {
        SessionChiffree s = session_memoire(cle, cle_lecture, std::move(entree));
        s.compteur_reception = compteur;
        return echec([&] { lire_trame_foyer(s); });
    };
    const std::string alteree = "trame altérée ou chiffrée avec une autre clé : connexion coupée";
    // First and last ciphertext bytes (4 and 7), then first and last tag bytes (8 and 23). The
    // length bytes are left alone, since a change there is caught on another path.
    for (const std::size_t i : {std::size_t{4}, std::size_t{7}, std::size_t{8}, premiere.size() - 1}) {
        Octets abime = premiere;
        abime[i] ^= 0x01;
        EXPECT_EQ(lire(abime), alteree) << "bit flipped in byte " << i;
    }
    EXPECT_EQ(lire(premiere, 0, cle_de(5)), alteree) << "another key";
    // The second frame read first: a lost or replayed frame fails the tag.
    EXPECT_EQ(lire(Octets(bon.begin() + static_cast<std::ptrdiff_t>(premiere.size()), bon.end())), alteree);
    // The replay: the frame was sealed under 1, but the reader already stands at 1 and opens with
    // 2.
    EXPECT_EQ(lire(premiere, 1), alteree);

    EXPECT_EQ(lire({0, 0}), "connexion coupée par l'autre appareil") << "2 of the 4 length bytes";
    EXPECT_EQ(lire({}), "connexion coupée par l'autre appareil");
    // The length announces 20 bytes and 19 remain. A short body counts as a cut connection, not a
    // damaged frame.
    EXPECT_EQ(lire(Octets(premiere.begin(), premiere.end() - 1)), "connexion coupée par l'autre appareil");
}

TEST(TramesFoyer, AnImpossibleLengthIsRefusedBeforeAnyMoreIsRead) {
    // A sealed frame holds at least its 16-byte tag, so 15 is refused and 16 let through;
    // 50,331,649 is one above the usual limit. borne replaces that limit for one read and is
    // itself allowed: mio passes, mio + 1 does not.
    const struct {
        std::uint32_t longueur;
        std::uint32_t borne;
        bool refusee;
    } cas[] = {
        {0, longueur_max_trame_foyer, true},
        {15, longueur_max_trame_foyer, true},
        {50'331'649, longueur_max_trame_foyer, true},
        {0xFFFFFFFF, longueur_max_trame_foyer, true},
        {16, longueur_max_trame_foyer, false},
        {mio, mio, false},
        {mio + 1, mio, true},
    };
    for (const auto& c : cas) {
        Octets entree{static_cast<std::uint8_t>(c.longueur >> 24), static_cast<std::uint8_t>(c.longueur >> 16),
                      static_cast<std::uint8_t>(c.longueur >> 8), static_cast<std::uint8_t>(c.longueur)};
        // The 64 spare bytes give the reader something to take by mistake; without them, a count
        // of 4 could just mean that the stream had run out.
        entree.resize(entree.size() + 64, 0);
        SessionChiffree s = session_memoire(cle_de(6), cle_de(6));
        auto flux = std::make_unique<FluxCompte>(entree);
        // Taken before the move: the object stays in place while the session becomes its owner, so
        // the reference holds as long as s keeps the stream.
        FluxCompte& compte = *flux;
        s.flux = std::move(flux);
        const std::string e = echec([&] { lire_trame_foyer(s, c.borne); });
        if (c.refusee) {
            EXPECT_EQ(e, "trame altérée : connexion coupée") << c.longueur;
            EXPECT_EQ(compte.lus, 4u) << c.longueur;
        } else {
            // Past the length check: the zero bytes then fail or run short.
            EXPECT_NE(e, "trame altérée : connexion coupée") << c.longueur;
        }
    }
}

TEST(TramesFoyer, DebugFormsNameTheKindAndShowThePayload) {
    EXPECT_EQ(forme_debug(sommaire({1, 2, 255})), "Sommaire([1, 2, 255])");
    EXPECT_EQ(forme_debug(lot({})), "Lot([])");
    EXPECT_EQ(forme_debug(fin()), "Fin");
    EXPECT_EQ(forme_debug({GenreTrameFoyer::plages, {128}, {}}), "Plages([128])");
    EXPECT_EQ(forme_debug({GenreTrameFoyer::erreur, {}, "dit \"non\"\n"}), R"(Erreur("dit \"non\"\n"))");
}

// Batches as the peer reads them from what the sender wrote.
std::vector<TrameFoyer> trames_ecrites(SessionChiffree& ecrivain) {
    SessionChiffree lecteur = session_memoire(ecrivain.cle_envoi, ecrivain.cle_envoi, ecrits(ecrivain));
    std::vector<TrameFoyer> trames;
    for (;;) {
        trames.push_back(lire_trame_foyer(lecteur));
        if (trames.back().genre == GenreTrameFoyer::fin) return trames;
    }
}

TEST(EntreesFoyer, BatchesCoverTheEntriesAndOnlyWhatWasSentIsCounted) {
    // A lot pairs the encoder's bytes with the number of entries they cover. A count of 9 with 2
    // entries left is held to 2. With count 0, {8} is still sent and the walk moves one entry
    // uncounted, so {9} covers the last one and the total is 1. An empty batch of count 2 moves on
    // by 2 without sending, leaving one entry for {6}.
    const struct {
        const char* cas;
        int entrees;
        std::vector<LotFoyer> lots;  // what the encoder answers, call after call
        std::vector<Octets> envoyes;
        std::uint64_t couvertes;
    } cas[] = {
        {"no entries", 0, {}, {}, 0},
        {"two batches", 3, {{{1, 2}, 2}, {{3}, 1}}, {{1, 2}, {3}}, 3},
        {"a count beyond what remains", 2, {{{7}, 9}}, {{7}}, 2},
        // An entry the encoder cannot fit: one step on, nothing sent, not counted.
        {"count 0, no bytes", 3, {{{}, 0}, {{4, 5}, 2}}, {{4, 5}}, 2},
        {"count 0 with bytes", 2, {{{8}, 0}, {{9}, 1}}, {{8}, {9}}, 1},
        {"an empty batch is not sent", 3, {{{}, 2}, {{6}, 1}}, {{6}}, 1},
    };
    for (const auto& c : cas) {
        GestionnaireEssai g;
        g.entrees = c.entrees;
        std::size_t appel = 0;
        std::vector<std::size_t> restantes_vues;
        g.encodeur = [&](std::span<const EntreeFoyer> restantes) {
            restantes_vues.push_back(restantes.size());
            // at() throws if the encoder is called more often than the table foresees, which would
            // show a walk that does not advance as it should.
            return c.lots.at(appel++);
        };
        SessionChiffree s = session_memoire(cle_de(7), cle_de(7));
        EXPECT_EQ(envoyer_entrees_foyer(s, g, Octets{0xAB}), c.couvertes) << c.cas;
        EXPECT_EQ(appel, c.lots.size()) << c.cas;
        ASSERT_EQ(g.sommaires_recus(), (std::vector<Octets>{{0xAB}})) << c.cas;
        const auto trames = trames_ecrites(s);
        // The extra frame is the Fin, sent even when there are no entries. This is an ASSERT
        // because the loop below indexes trames.
        ASSERT_EQ(trames.size(), c.envoyes.size() + 1) << c.cas;
        for (std::size_t i = 0; i < c.envoyes.size(); ++i) EXPECT_EQ(trames[i], lot(c.envoyes[i])) << c.cas << " " << i;
        if (!restantes_vues.empty()) {
            EXPECT_EQ(restantes_vues.front(), static_cast<std::size_t>(c.entrees)) << c.cas;
        }
    }
}

// The serving side's exchange against a connecting side scripted as bytes.
struct Echange {
    // One key per direction: client seals what the client sends, serveur what the server sends.
    // They must be declared before ecrivain_client, whose initializer reads client.
    Cle32 client = cle_de(20), serveur = cle_de(40);
    SessionChiffree ecrivain_client = session_memoire(client, client);

    void envoie(const TrameFoyer& t) { ecrire_trame_foyer(ecrivain_client, t); }
    void envoie_brut(const Octets& clair) {
        const Octets o = scelle(client, ++ecrivain_client.compteur_envoi, clair);
        ecrits(ecrivain_client).insert(ecrits(ecrivain_client).end(), o.begin(), o.end());
    }
    // Serves what the client wrote; answers the failure or "" and the server's frames.
    std::pair<std::string, std::vector<TrameFoyer>> servir(GestionnaireEssai& g, BilanFoyer* bilan = nullptr) {
        SessionChiffree s = session_memoire(serveur, client, ecrits(ecrivain_client));
        std::string e;
        try {
            const BilanFoyer b = servir_echange_foyer(s, g);
            if (bilan) *bilan = b;
        } catch (const Erreur& x) {
            e = x.what();
        }
        SessionChiffree lecteur = session_memoire(serveur, serveur, ecrits(s));
        std::vector<TrameFoyer> trames;
        try {
            // The exception raised at the end of the bytes is the normal way out. A failure frame
            // from the server would end the loop in the same way and so would be absent from the
            // list.
            for (;;) trames.push_back(lire_trame_foyer(lecteur));
        } catch (const Erreur&) {
        }
        return {e, trames};
    }
};

TEST(EchangeFoyer, TheServingSideFollowsTheFixedOrder) {
    Echange x;
    x.envoie(sommaire({0xC1}));
    x.envoie(lot({1, 2, 3}));
    x.envoie(fin());
    GestionnaireEssai g;
    g.sommaire = {0x5E};
    g.entrees = 3;
    BilanFoyer bilan;
    const auto [e, trames] = x.servir(g, &bilan);
    EXPECT_EQ(e, "");
    // The test handler puts entries 0 and 1 in one batch and 2 in the next. After these rows and
    // their Fin comes the server's summary; the last Fin closes the exchange.
    EXPECT_EQ(trames, (std::vector<TrameFoyer>{lot({0, 1}), lot({2}), fin(), sommaire({0x5E}), fin()}));
    EXPECT_EQ(g.sommaires_recus(), (std::vector<Octets>{{0xC1}}));
    EXPECT_EQ(g.lots_recus(), (std::vector<Octets>{{1, 2, 3}}));
    EXPECT_EQ(bilan.envoyees, 3u);
    EXPECT_EQ(bilan.appliquees, 3u);
}

TrameFoyer plages(Octets o) { return {GenreTrameFoyer::plages, std::move(o), {}}; }

TEST(EchangeFoyer, ByRangesBothAnswerInTurnUntilOneClosesThenTheServersRowsGoFirst) {
    // fermeture is the turn at which the test handler closes, with {0x80} as the closing message.
    // With 2, the server answers {1}, then {0x80}. With 5, the client's {0x80} comes first and
    // gets no answer. Either way the server then sends its rows and a Fin, and a second Fin ends
    // the exchange; no summary frame appears.
    const struct {
        const char* cas;
        int fermeture;
        std::vector<TrameFoyer> du_client, attendues;
        std::vector<Octets> messages_recus;
    } cas[] = {
        {"the server closes", 2, {plages({1}), plages({2}), lot({7}), fin()},
         {plages({1}), plages({0x80}), lot({0, 1}), lot({2}), fin(), fin()}, {{1}, {2}}},
        {"the client closes", 5, {plages({1}), plages({0x80}), lot({7}), fin()},
         {plages({1}), lot({0, 1}), lot({2}), fin(), fin()}, {{1}, {0x80}}},
    };
    for (const auto& c : cas) {
        Echange x;
        for (const auto& t : c.du_client) x.envoie(t);
        GestionnaireEssai g;
        g.plages = c.fermeture;
        g.entrees = 3;
        BilanFoyer bilan;
        const auto [e, trames] = x.servir(g, &bilan);
        EXPECT_EQ(e, "") << c.cas;
        EXPECT_EQ(trames, c.attendues) << c.cas;
        EXPECT_EQ(g.sommaires_recus(), c.messages_recus) << c.cas;
        EXPECT_EQ(g.lots_recus(), (std::vector<Octets>{{7}})) << c.cas;
        EXPECT_EQ(bilan.envoyees, 3u) << c.cas;
    }

    // The connecting side: its first message, answers in turn, the server's rows, its own, the closing Fin.
    const Cle32 client = cle_de(20), serveur = cle_de(40);
    // What the server will say is written ahead under the server's key, so the client's session
    // must receive with that key and send with its own.
    SessionChiffree ecrivain = session_memoire(serveur, serveur);
    for (const auto& t : {plages({1}), plages({0x80}), lot({5, 5}), fin(), fin()}) ecrire_trame_foyer(ecrivain, t);
    SessionChiffree s = session_memoire(client, serveur, ecrits(ecrivain));
    GestionnaireEssai g;
    g.plages = 9;
    g.entrees = 1;
    const BilanFoyer b = mener_echange_foyer(s, g, true);
    EXPECT_EQ(b.appliquees, 2u);
    EXPECT_EQ(b.envoyees, 1u);
    SessionChiffree lecteur = session_memoire(client, client, ecrits(s));
    // {0xA0} opens the exchange and {1} answers the server's {1}. The server's {0x80} closes the
    // ranges without an answer, so the client's rows follow directly.
    for (const auto& t : {plages({0xA0}), plages({1}), lot({0}), fin()}) EXPECT_EQ(lire_trame_foyer(lecteur), t);
}

TEST(EchangeFoyer, FramesOutOfOrderAndAnOversizedFirstFrameAreRefused) {
    GestionnaireEssai g;
    {
        Echange x;
        x.envoie(lot({1, 2}));
        EXPECT_EQ(x.servir(g).first, "sommaire attendu, reçu Lot([1, 2])");
    }
    {
        // A device of the summary's form refuses ranges as its first frame.
        Echange x;
        x.envoie(plages({0x81, 0}));
        EXPECT_EQ(x.servir(g).first, "sommaire attendu, reçu Plages([129, 0])");
    }
    {
        // Ranges that never close, or a batch in the middle of them.
        GestionnaireEssai sans_fin;
        sans_fin.plages = 0;
        Echange x;
        // More messages than the exchange tolerates. With too few, the client's bytes would run
        // out first and the failure would be a cut connection instead.
        for (int i = 0; i < 80; ++i) x.envoie(plages({1}));
        EXPECT_EQ(x.servir(sans_fin).first, "rapprochement des journaux sans fin");
        Echange y;
        y.envoie(plages({1}));
        y.envoie(lot({1}));
        EXPECT_EQ(y.servir(sans_fin).first, "plages attendues, reçu Lot([1])");
    }
    {
        Echange x;
        x.envoie(sommaire({}));
        x.envoie(sommaire({9}));
        EXPECT_EQ(x.servir(g).first, "trame inattendue : Sommaire([9])");
    }
    {
        // A large household's summary (100,000 entries take some 4.5 MB) is served.
        Echange x;
        x.envoie(sommaire(Octets(5'000'000, 0)));
        x.envoie(fin());
        EXPECT_EQ(x.servir(g).first, "");
    }
    {
        // Later frames may be large.
        Echange x;
        x.envoie(sommaire({}));
        x.envoie(lot(Octets(2 * mio, 1)));
        x.envoie(fin());
        EXPECT_EQ(x.servir(g).first, "");
    }
}

TEST(EchangeFoyer, TheConnectingSideWantsTheClosingFin) {
    const Cle32 client = cle_de(20), serveur = cle_de(40);
    const auto mener = [&](const std::vector<TrameFoyer>& du_serveur, GestionnaireEssai& g, BilanFoyer* bilan = nullptr) {
        SessionChiffree ecrivain = session_memoire(serveur, serveur);
        for (const TrameFoyer& t : du_serveur) ecrire_trame_foyer(ecrivain, t);
        SessionChiffree s = session_memoire(client, serveur, ecrits(ecrivain));
        return echec([&] {
            const BilanFoyer b = mener_echange_foyer(s, g);
            if (bilan) *bilan = b;
        });
    };
    GestionnaireEssai g;
    g.entrees = 1;
    BilanFoyer bilan;
    EXPECT_EQ(mener({lot({4, 4}), fin(), sommaire({7}), fin()}, g, &bilan), "(no failure)");
    EXPECT_EQ(bilan.appliquees, 2u);
    EXPECT_EQ(bilan.envoyees, 1u);
    // Checked before g is used again, since the next exchange hands it another summary.
    EXPECT_EQ(g.sommaires_recus(), (std::vector<Octets>{{7}}));
    EXPECT_EQ(mener({fin(), sommaire({}), lot({9})}, g), "fin attendue, reçu Lot([9])");
    EXPECT_EQ(mener({fin(), fin()}, g), "sommaire attendu, reçu Fin");
    EXPECT_EQ(mener({{GenreTrameFoyer::erreur, {}, "base verrouillée"}}, g), "l'autre appareil : base verrouillée");
}

TEST(PresenceAppareil, FieldsNameCutAndPortBound) {
    using radio::essai::brut;
    // 35 letters of one byte and 35 of two, so a cut counted in bytes would give another result
    // than one counted in characters.
    std::string soixante_dix;
    for (int i = 0; i < 70; ++i) soixante_dix += i % 2 ? "é" : "a";
    const PresenceAppareil p = lire_presence_appareil(varint(0x1122334455667788) + chaine(soixante_dix) + varint(42) + varint(65535));
    EXPECT_EQ(p.appareil, 0x1122334455667788u);
    EXPECT_EQ(p.nom, soixante_dix.substr(0, 32 * 3));  // 64 characters: 32 of one byte, 32 of two
    EXPECT_EQ(p.marqueur, 42u);
    EXPECT_EQ(p.port, 65535);
    EXPECT_EQ(lire_presence_appareil(varint(1) + chaine("Salon") + varint(0) + varint(48871)),
              (PresenceAppareil{1, "Salon", 0, 48871}));

    // 65536 is one past a 16-bit port. A name announcing 3 bytes with 2 present is cut. 0xC3 opens
    // a two-byte character, but the name's count ends there, and the varint after it is not taken
    // as the second byte.
    const struct {
        Octets octets;
        std::string attendu;
    } refus[] = {
        {varint(1) + chaine("a") + varint(0) + varint(65536), "nombre hors limites : 65536"},
        {varint(1) + chaine("a") + varint(0), "message tronqué"},
        {varint(1) + varint(3) + brut("ab"), "message tronqué"},
        {varint(1) + varint(1) + Octets{0xC3} + varint(0) + varint(1), "texte UTF-8 tronqué à l'octet 0"},
        {{0xFF}, "varint tronqué"},
    };
    for (const auto& c : refus) EXPECT_EQ(echec([&] { lire_presence_appareil(c.octets); }), c.attendu);
}

}  // namespace
}  // namespace tarvik::radio::reseau
