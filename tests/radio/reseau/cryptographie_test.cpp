// The household network's keys checked against work nobody here did:
// HKDF-SHA256 against RFC 5869's test cases 1 to 3, AES-256-GCM against
// vectors of NIST's CAVS file gcmEncryptExtIV256.rsp (from gcmtestvectors.zip,
// 96-bit IV, 128-bit tag), and a session captured on 127.0.0.1 re-derived and
// opened by python3-cryptography (oracle_foyer.py).
#include "moteur/chiffrement/primitives.h"
#include "radio/reseau/cles_groupe.h"
#include "radio/reseau/constantes.h"
#include "radio/reseau/session_foyer.h"

#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/radio/reseau/foyer_essai.h"

#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>

namespace tarvik::radio::reseau {
namespace {

using namespace essai;

// The decoded result is unwrapped on the spot, so callers get plain bytes and have no error path
// of their own; the vectors below must therefore be well-formed hex.
Octets hex(std::string_view h) { return chiffrement::octets_depuis_hex(h).value(); }

// Lowercases the library's uppercase hex so it compares equal, as text, to the lowercase vectors
// and to the script's output. The cast to unsigned char matters because std::tolower is undefined
// for negative char values.
std::string en_hex(std::span<const std::uint8_t> o) {
    std::string h = chiffrement::hex_majuscules(o);
    for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return h;
}

// Both ends are included: suite(0xf0, 0xf9) gives ten bytes. The counter is wider than a byte on
// purpose, since suite(0xb0, 0xff) is used below and an 8-bit counter would wrap from 0xff to 0
// and never leave the loop.
Octets suite(std::uint8_t de, std::uint8_t a) {
    Octets o;
    for (unsigned i = de; i <= a; ++i) o.push_back(static_cast<std::uint8_t>(i));
    return o;
}

TEST(Cryptographie, HkdfSha256GivesRfc5869Cases1To3) {
    const struct {
        const char* cas;
        Octets ikm, sel, info;
        const char* okm;
    } cas[] = {
        {"1", Octets(22, 0x0b), suite(0x00, 0x0c), suite(0xf0, 0xf9),
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"2", suite(0x00, 0x4f), suite(0x60, 0xaf), suite(0xb0, 0xff),
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c2f"
         "09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {"3", Octets(22, 0x0b), {}, {}, "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const auto& c : cas) {
        // The expected text sets how much key material is requested, two hex digits per byte: the
        // 84 digits of case 1 ask for 42 bytes. That is more than one 32-byte SHA-256 block, so
        // the expand step has to chain blocks and cut the last one short.
        Octets sortie(std::string_view(c.okm).size() / 2);
        chiffrement::hkdf_sha256(c.ikm, c.sel, c.info, sortie);
        EXPECT_EQ(en_hex(sortie), c.okm) << "case " << c.cas;
    }
}

TEST(Cryptographie, AesGcmGivesNistsGcmEncryptExtIV256Vectors) {
    const struct {
        const char* cas;
        const char *cle, *iv, *aad, *clair, *chiffre, *etiquette;
    } cas[] = {
        {"PTlen=0 AADlen=0 Count=0", "b52c505a37d78eda5dd34f20c22540ea1b58963cf8e5bf8ffa85f9f2492505b4",
         "516c33929df5a3284ff463d7", "", "", "", "bdc1ac884d332457a1d2664f168c76f0"},
        {"PTlen=128 AADlen=0 Count=0", "31bdadd96698c204aa9ce1448ea94ae1fb4a9a0b3c9d773b51bb1822666b8f22",
         "0d18e06c7c725ac9e362e1ce", "", "2db5168e932556f8089a0622981d017d", "fa4362189661d163fcd6a56d8bf0405a",
         "d636ac1bbedd5cc3ee727dc2ab4a9489"},
        {"PTlen=128 AADlen=128 Count=0", "92e11dcdaa866f5ce790fd24501f92509aacf4cb8b1339d50c9c1240935dd08b",
         "ac93a1a6145299bde902f21a", "1e0889016f67601c8ebea4943bc23ad6", "2d71bcfa914e4ac045b2aa60955fad24",
         "8995ae2e6df3dbf96fac7b7137bae67f", "eca5aa77d51d4a0a14d9c51e1da474ab"},
        {"PTlen=104 AADlen=160 Count=1", "97431e565e8370a4879de962746a2fd67eca868b1c8e51eece2c1f94f74af407",
         "17fb63066e2726d282ecc610", "78e7374da7c77be5938de8dd76cf0308618306a9", "e21629cc973fbe40176e621d9d",
         "80dbd469de480389ba6c2fca52", "4e284abb8b4f9f13c7497ae56df05fa5"},
    };
    for (const auto& c : cas) {
        const Octets k = hex(c.cle);
        // The fixed-size span does not check the length at run time, so each key in the table must
        // decode to exactly 32 bytes, and each IV to 12 for the span below. `nonce` is only a
        // view, so `iv` has to stay alive as long as it is used.
        const Cle32 cle(std::span<const std::uint8_t, 32>(k.data(), 32));
        const Octets iv = hex(c.iv);
        const std::span<const std::uint8_t, 12> nonce(iv.data(), 12);
        // One buffer serves the round trip: it goes in as plaintext, holds the ciphertext after
        // sealing, and must hold the plaintext again after opening.
        Octets donnees = hex(c.clair);
        std::array<std::uint8_t, 16> etiquette{};
        chiffrement::sceller_aes_gcm(cle, nonce, hex(c.aad), donnees, etiquette);
        EXPECT_EQ(en_hex(donnees), c.chiffre) << c.cas;
        EXPECT_EQ(en_hex(etiquette), c.etiquette) << c.cas;
        EXPECT_TRUE(chiffrement::ouvrir_aes_gcm(cle, nonce, hex(c.aad), donnees, etiquette)) << c.cas;
        EXPECT_EQ(en_hex(donnees), c.clair) << c.cas;
        etiquette[15] ^= 1;
        EXPECT_FALSE(chiffrement::ouvrir_aes_gcm(cle, nonce, hex(c.aad), donnees, etiquette)) << c.cas;
    }
}

// Forwards one connection to `cible` and keeps both directions' bytes.
struct Relais {
    // Guards the two byte buffers, which the connection handler fills and the test reads.
    std::mutex mutex;
    // `montant` holds what the client sent, `descendant` what the server sent, each in arrival
    // order and regardless of how the reads were split.
    Octets montant, descendant;
    std::atomic<bool> fini{false};
    // Declared last so that it is destroyed first, before the mutex, buffers and flag that its
    // handler reaches through `this`.
    EcouteTcp ecoute;

    // Port 0 lets the system pick a free port, which the test reads back from `ecoute`. The
    // handler copies `cible` because it runs after the constructor's argument may be gone, and it
    // captures `this`, so a Relais must not be moved or copied.
    explicit Relais(const AdresseSocket& cible) {
        ecoute = ecouter_tcp(*AdresseSocket::lire("127.0.0.1:0"), [this, cible](Socket client, const AdresseSocket&) {
            Socket serveur = connecter_tcp(cible, std::chrono::seconds(3));
            pollfd p[2] = {{client.fd(), POLLIN, 0}, {serveur.fd(), POLLIN, 0}};
            // Shares its index with `p`: 0 is the client side and 1 the server side, so bytes read
            // from p[i] belong in traces[i].
            Octets* traces[2] = {&montant, &descendant};
            int ouverts = 2;
            // `ouverts` counts the directions still flowing. The loop also ends when five seconds
            // pass without any event, so a stalled peer cannot hold the handler forever.
            while (ouverts > 0 && ::poll(p, 2, 5000) > 0) {
                for (int i = 0; i < 2; ++i) {
                    if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    std::uint8_t tampon[65536];
                    const ssize_t n = ::recv(p[i].fd, tampon, sizeof tampon, 0);
                    const int autre = i == 0 ? serveur.fd() : client.fd();
                    // End of stream or an error closes one direction only: the other peer is told
                    // no more will come, yet its own bytes keep flowing back. poll ignores a
                    // negative descriptor, so the finished side stops waking the loop.
                    if (n <= 0) {
                        ::shutdown(autre, SHUT_WR);
                        p[i].fd = -1;
                        --ouverts;
                        continue;
                    }
                    {
                        const std::lock_guard verrou(mutex);
                        traces[i]->insert(traces[i]->end(), tampon, tampon + n);
                    }
                    // send may take fewer bytes than offered, so the remainder is offered again.
                    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE
                    // that would kill the test program.
                    for (ssize_t fait = 0; fait < n;) {
                        const ssize_t m = ::send(autre, tampon + fait, static_cast<std::size_t>(n - fait), MSG_NOSIGNAL);
                        if (m <= 0) break;
                        fait += m;
                    }
                }
            }
            // Set only after the loop, so once it reads true nothing more is appended to the
            // buffers.
            fini = true;
        });
    }
};

TEST(Cryptographie, PythonRederivesTheKeysOfACapturedSessionAndOpensItsFrames) {
    test::exiger_python_cryptography();
    auto gestionnaire = std::make_shared<GestionnaireEssai>();
    gestionnaire->sommaire = {0x5E, 0x01};
    gestionnaire->entrees = 3;
    auto contexte = std::make_shared<ContexteServeurFoyer>();
    contexte->cle_foyer = cle_de(0x31);
    contexte->groupe = identifiant_groupe_foyer(contexte->cle_foyer);
    contexte->appareil = 77;
    contexte->gestionnaire = gestionnaire;
    EcouteTcp serveur = ecouter_sessions_foyer(*AdresseSocket::lire("127.0.0.1:0"), contexte);
    Relais relais(serveur.adresse());

    GestionnaireEssai client;
    client.sommaire = {0xC1};
    client.entrees = 1;
    // The client dials the relay, not the server, which is what puts the whole session, first
    // bytes included, into the capture.
    SessionOuverte ouverte = ouvrir_session_foyer(relais.ecoute.adresse(), contexte->cle_foyer, contexte->groupe,
                                                  0xC1C1000000000042, std::chrono::seconds(10));
    mener_echange_foyer(ouverte.session, client);
    // Only the stream is dropped; the session's keys are still needed for the comparisons at the
    // end. Closing the client's side lets the relay see the end of the stream, which the next wait
    // depends on.
    ouverte.session.flux.reset();
    ASSERT_TRUE(attendre([&] { return relais.fini.load(); }));
    ASSERT_TRUE(attendre([&] { return contexte->ouvertes->load() == 0; }));

    const Octets cle_groupe = suite(0x40, 0x4f);
    IdentifiantEmetteur emetteur{};
    for (std::size_t i = 0; i < emetteur.size(); ++i) emetteur[i] = static_cast<std::uint8_t>(0xE0 + i);
    nlohmann::json entree;
    // The script receives the program's own labels, so it checks how keys are derived from them
    // and not their wording.
    for (const auto& [role, valeur] : {std::pair{"libelle_foyer", libelle_foyer}, {"mot_groupe_foyer", mot_groupe_foyer},
                                       {"mot_client", mot_client}, {"mot_serveur", mot_serveur},
                                       {"libelle_wifi", libelle_wifi}, {"mot_groupe_wifi", mot_groupe_wifi},
                                       {"mot_trame_wifi", mot_trame_wifi}})
        entree[role] = en_hex(octets_de(valeur));
    entree["cle_foyer"] = en_hex(contexte->cle_foyer.octets());
    entree["cle_groupe"] = en_hex(cle_groupe);
    entree["emetteur"] = en_hex(emetteur);
    {
        const std::lock_guard verrou(relais.mutex);
        entree["montant"] = en_hex(relais.montant);
        entree["descendant"] = en_hex(relais.descendant);
    }
    test::DossierTemporaire dossier;
    const auto chemin = dossier.ecrire("capture.json", entree.dump());
    const auto script = fs::path(test::donnees_test()).parent_path() / "radio/reseau/oracle_foyer.py";
    const auto sortie = test::lancer(test::programme_python() + " " + test::guillemets(script.string()) + " " +
                                     test::guillemets(chemin.string()));
    // Stops here on failure, showing the script's output, because the parse below needs valid
    // JSON.
    ASSERT_EQ(sortie.code, 0) << sortie.texte;
    const auto oracle = nlohmann::json::parse(sortie.texte);

    EXPECT_EQ(oracle["groupe_foyer"], en_hex(contexte->groupe));
    EXPECT_EQ(oracle["groupe_bonjour_client"], en_hex(contexte->groupe));
    EXPECT_EQ(oracle["groupe_bonjour_serveur"], en_hex(contexte->groupe));
    EXPECT_EQ(oracle["appareil_client"], 0xC1C1000000000042u);
    // Keys are named by sender: what the client sends with is the client key, and what it receives
    // with is the server key.
    EXPECT_EQ(oracle["cle_client"], en_hex(ouverte.session.cle_envoi.octets()));
    EXPECT_EQ(oracle["cle_serveur"], en_hex(ouverte.session.cle_reception.octets()));
    // Kind byte then payload, in the exchange's order.
    EXPECT_EQ(oracle["clairs_montant"], nlohmann::json::array({"01c1", "0200", "03"}));
    // The server's three entries appear as 02 with payload 0001, then 02 with payload 02; its
    // summary 5E 01 appears as 015e01. A bare 03 carries no payload.
    EXPECT_EQ(oracle["clairs_descendant"], nlohmann::json::array({"020001", "0202", "03", "015e01", "03"}));
    // These two use the fixed `cle_groupe` and `emetteur` above, not the captured traffic.
    EXPECT_EQ(oracle["groupe_wifi"], en_hex(identifiant_groupe_wifi(cle_groupe)));
    EXPECT_EQ(oracle["cle_wifi"], en_hex(deriver_cle_wifi(cle_groupe, emetteur).octets()));
}

}  // namespace
}  // namespace tarvik::radio::reseau
