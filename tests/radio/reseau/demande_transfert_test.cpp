// The requesting side against the real server and against a scripted one
// on 127.0.0.1: refusals before any connection, another group, answers
// that do not match the request, and a small file fetched whole.
#include "radio/reseau/demande_transfert.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "radio/reseau/cles_groupe.h"
#include "tests/radio/reseau/transfert_essai.h"

namespace tarvik::radio::reseau {
namespace {

using essai::cle_groupe_essai;

// Turns the outcome of `f` into text, so that a refusal and a success can be compared the same
// way. The fixed answer for success matches no expected message, so a call that wrongly succeeds
// shows up as a mismatch.
std::string echec(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

// Answers the first request with `reponses`, then keeps the connection
// until the requester is done, or closes it with `fermer`. Its hello
// carries `groupe`.
struct ServeurScripte {
    std::vector<TrameTransfert> reponses;
    bool fermer = false;
    // The key and the announced group are separate fields, so a test can change the group in the
    // hello while the session keys still come from the right key.
    Octets cle = cle_groupe_essai();
    IdentifiantGroupe groupe = identifiant_groupe_wifi(cle_groupe_essai());
    EcouteTcp ecoute;

    void demarrer() {
        // The handler works through `this`, so the object must stay in place and alive while the
        // listener runs. Tests set the fields before calling `demarrer`.
        ecoute = ecouter_tcp(*AdresseSocket::lire("127.0.0.1:0"), [this](Socket s, const AdresseSocket&) {
            // Failures end here: a requester that hangs up in the middle makes a read or write
            // throw, and the tests judge only what the requester saw.
            try {
                regler_connexion_transfert(s.fd());
                auto flux = std::make_unique<FluxSocket>(std::move(s));
                BonjourTransfert recu{};
                // The requester speaks first. A connection that ends before a whole hello is
                // dropped without an answer.
                if (!lire_exactement(*flux, recu)) return;
                // Node 5 is what the requester must later report as `noeud_serveur`.
                const auto envoye = ecrire_bonjour_transfert(groupe, octets_aleatoires(), 5);
                flux->ecrire(envoye);
                // Both hellos go into the derivation, the requester's first and then the server's,
                // so the answer has to be written before the keys can exist.
                ClesTransfert cles = deriver_cle_transfert(cle, recu, envoye);
                // The server's key comes first and the requester's second, with both numbers
                // starting at 0. The stream is handed over last, once the plain hellos have passed
                // through it.
                SessionChiffree session{std::move(cles.serveur), std::move(cles.demandeur), 0, 0, std::move(flux)};
                (void)lire_bloc_chiffre(session);
                // The request was read but not decoded, so the scripted frames go out whatever was
                // asked.
                for (const auto& r : reponses) ecrire_bloc_chiffre(session, encoder_trame_transfert(r));
                if (!fermer) (void)lire_bloc_chiffre(session);  // until the requester closes
            } catch (const std::exception&) {
            }
        });
    }
    // Stops the listener before the fields its handler reads are destroyed.
    ~ServeurScripte() { arreter_ecoute_tcp(ecoute); }
    AdresseSocket adresse() const { return ecoute.adresse(); }
};

TEST(DemandeTransfert, RefusalsBeforeAnyConnection) {
    const Octets cle = cle_groupe_essai();
    const struct {
        const char* adresse;
        std::size_t cle;
        const char* message;
    } cas[] = {
        {"8.8.8.8:48869", 20, "8.8.8.8:48869 n'est pas une adresse du réseau local : transfert refusé."},
        {"224.0.0.251:48869", 20, "224.0.0.251:48869 n'est pas une adresse du réseau local : transfert refusé."},
        {"[ff02::1]:48869", 20, "[ff02::1]:48869 n'est pas une adresse du réseau local : transfert refusé."},
        {"255.255.255.255:48869", 20,
         "255.255.255.255:48869 n'est pas une adresse du réseau local : transfert refusé."},
        {"172.32.0.1:48869", 20, "172.32.0.1:48869 n'est pas une adresse du réseau local : transfert refusé."},
        {"127.0.0.1:9", 15, "Clé du groupe trop courte pour le transfert de fichiers."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.adresse);
        const auto adresse = AdresseSocket::lire(c.adresse);
        ASSERT_TRUE(adresse);
        EXPECT_EQ(echec([&] { ouvrir_session_transfert(*adresse, std::span(cle).first(c.cle), 3); }), c.message);
    }
}

TEST(DemandeTransfert, AClosedPortAndAnotherGroup) {
    const Octets cle = cle_groupe_essai();
    // A UDP socket reserves a port number on which the test opens no TCP listener, so connecting
    // there fails.
    Socket libre = ouvrir_port_udp(*AdresseSocket::lire("127.0.0.1:0"));
    const AdresseSocket ferme = adresse_liee(libre.fd());
    const std::string texte = echec([&] { ouvrir_session_transfert(ferme, cle, 3); });
    // Only the start of the message is compared, because the system's own error text follows it.
    EXPECT_EQ(texte.rfind("connexion à " + ferme.texte() + ": ", 0), 0u) << texte;

    ServeurScripte autre;
    // One flipped bit makes the announced group differ while the key stays right, so the refusal
    // rests on the hello alone. The change comes before `demarrer`, since the handler reads the
    // field from then on.
    autre.groupe[0] ^= 1;
    autre.demarrer();
    EXPECT_EQ(echec([&] { ouvrir_session_transfert(autre.adresse(), cle, 3); }),
              autre.adresse().texte() + " n'est pas un terminal du groupe.");
}

TEST(DemandeTransfert, AnswersThatDoNotMatchTheRequest) {
    const Octets trois{1, 2, 3};
    // Each row pairs a scripted answer with the `maximum` given to the fetch. `Debut` announces a
    // size that the data must match exactly: with 3 announced, 2 bytes then `Fin` is too short, 2
    // + 2 bytes is too long, and a second `Debut` is out of place. A size equal to the maximum
    // passes, and so does an empty file.
    const struct {
        std::vector<TrameTransfert> reponses;
        std::uint64_t maximum;
        std::string message;  // empty: the fetch gives `trois` or nothing
        // Tells a successful fetch of no bytes from one that gives `trois`, since both have an
        // empty message.
        bool vide = false;
    } cas[] = {
        {{trame::Fin{}}, 10, "réponse inattendue : Fin"},
        {{trame::Offres{}}, 10, "réponse inattendue : Offres([])"},
        {{trame::Erreur{"offre retirée"}}, 10, "offre retirée"},
        {{trame::Debut{3}, trame::Donnees{trois}, trame::Fin{}}, 3, ""},
        {{trame::Debut{4}}, 3, "m.json : 4 octets, au-delà des 3 attendus au plus."},
        {{trame::Debut{0}, trame::Fin{}}, 3, "", true},
        {{trame::Debut{3}, trame::Donnees{{1, 2}}, trame::Fin{}}, 3, "m.json : reçu autre chose que ce qui était annoncé."},
        {{trame::Debut{3}, trame::Donnees{{1, 2}}, trame::Donnees{{3, 4}}}, 3,
         "m.json : reçu autre chose que ce qui était annoncé."},
        {{trame::Debut{3}, trame::Donnees{trois}, trame::Debut{3}}, 3,
         "m.json : reçu autre chose que ce qui était annoncé."},
        {{trame::Debut{3}, trame::Donnees{{1}}}, 3, "connexion fermée par l'autre terminal"},
        // Debut of the largest size: refused from the size alone.
        {{trame::Debut{~0ULL}}, 1ULL << 26,
         "m.json : 18446744073709551615 octets, au-delà des 67108864 attendus au plus."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.message);
        ServeurScripte serveur;
        serveur.reponses = c.reponses;
        // The row is recognised by its message, so this text must stay identical to the one in the
        // table. Without the close, the server would wait for the requester while the requester
        // waits for the two missing bytes.
        serveur.fermer = c.message == "connexion fermée par l'autre terminal";
        serveur.demarrer();
        // The handshake succeeds in every row, so the failures compared below come from the fetch
        // itself.
        auto session = ouvrir_session_transfert(serveur.adresse(), cle_groupe_essai(), 3);
        EXPECT_EQ(session.noeud_serveur, 5u);
        Octets recu;
        const std::string texte = echec([&] { recu = recuperer_fichier_entier(session, "o", "m.json", c.maximum); });
        if (c.message.empty()) {
            EXPECT_EQ(texte, "(no failure)");
            EXPECT_EQ(recu, c.vide ? Octets{} : trois);
        } else {
            EXPECT_EQ(texte, c.message);
        }
    }
}

TEST(DemandeTransfert, AFileOfTheMaximumSizeFromTheRealServer) {
    essai::ServeurTransfert serveur;
    test::DossierTemporaire d;
    const std::string contenu(70'000, 'x');
    // The file is registered under its offer and path before the server starts.
    serveur.gestionnaire->fichiers[{"o", "a.bin"}] = d.ecrire("a.bin", contenu);
    serveur.demarrer();
    const auto adresse = *AdresseSocket::lire("127.0.0.1:" + std::to_string(serveur.port()));
    // One session at a time: the server gives one address two places.
    {
        auto session = ouvrir_session_transfert(adresse, cle_groupe_essai(), 3);
        EXPECT_EQ(session.noeud_serveur, 77u);
        // The maximum equals the file's 70,000 bytes, which is still accepted. The next session
        // allows 69,999 and is refused.
        const Octets recu = recuperer_fichier_entier(session, "o", "a.bin", contenu.size());
        EXPECT_EQ(std::string(recu.begin(), recu.end()), contenu);
    }
    {
        auto deuxieme = ouvrir_session_transfert(adresse, cle_groupe_essai(), 3);
        EXPECT_EQ(echec([&] { recuperer_fichier_entier(deuxieme, "o", "a.bin", contenu.size() - 1); }),
                  "a.bin : 70000 octets, au-delà des 69999 attendus au plus.");
    }
    {
        auto troisieme = ouvrir_session_transfert(adresse, cle_groupe_essai(), 3);
        // The answer is the size of the whole file, not the 1,000 bytes that remain after offset
        // 69,000.
        EXPECT_EQ(demander_fichier(troisieme, "o", "a.bin", 69'000), 70'000u);
    }
    auto quatrieme = ouvrir_session_transfert(adresse, cle_groupe_essai(), 3);
    // The server's own error text reaches the caller unchanged, with nothing put before it.
    EXPECT_EQ(echec([&] { demander_fichier(quatrieme, "o", "absent", 0); }), "absent: offre introuvable");
}

}  // namespace
}  // namespace tarvik::radio::reseau
