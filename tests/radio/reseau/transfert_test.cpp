// A transfer server, in process and as the tarvik-radio tool, against a
// requester written apart in Python (demandeur_transfert.py): the
// catalogue, whole and resumed reads, refusals, the limits of one
// connection and of the server.
#include "radio/reseau/transfert.h"

#include "moteur/commun/sha256.h"
#include "tests/radio/reseau/espace_reseau.h"
#include "tests/radio/reseau/transfert_essai.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <fstream>
#include <random>

namespace tarvik::radio::reseau {
namespace {

using namespace essai;
using nlohmann::json;

constexpr std::uint32_t demandeur = 12;
constexpr std::uint32_t refuse = 666;

// The same size and seed always give the same bytes, so a file changed by one case can be restored
// by another call. An existing file is replaced, a size of 0 makes an empty one, and the temporary
// stream is closed before the function returns.
void ecrire_fichier(const std::filesystem::path& chemin, std::size_t taille, std::uint32_t graine = 1) {
    std::mt19937 alea(graine);
    std::string contenu(taille, '\0');
    for (char& c : contenu) c = static_cast<char>(alea());
    std::ofstream(chemin, std::ios::binary) << contenu;
}

// Hashes the file from an offset to its end, to compare with what a resumed read delivers. With
// the offset at the size, the result is the hash of no bytes, as expected from a read at 200,000.
std::string sha256_queue(const std::filesystem::path& chemin, std::size_t depuis) {
    std::ifstream f(chemin, std::ios::binary);
    f.seekg(static_cast<std::streamoff>(depuis));
    const std::string reste((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Sha256 sha;
    sha.ajouter(reste);
    return sha.hexadecimal();
}

// The files both kinds of server offer: "f" holds fichier.bin (200,000
// bytes, four pieces and a short one), "v" vide.bin (empty), "g" grand.bin
// (16 MiB, shrunk while it is sent).
struct Fichiers {
    // Declared before the paths because their initialisers use it.
    test::DossierTemporaire dossier;
    std::filesystem::path fichier = dossier / "fichier.bin", vide = dossier / "vide.bin", grand = dossier / "grand.bin";
    Fichiers() {
        // 200,000 = 3 × 65,536 + 3,392, so a whole read takes 4 pieces, the last of them short.
        ecrire_fichier(fichier, 200'000);
        ecrire_fichier(vide, 0);
        // 16 MiB must be far more than the server and the sockets can hold ahead. Otherwise the
        // whole file could leave before the requester shortens it, and the check on rep[6] would
        // fail.
        ecrire_fichier(grand, 16 << 20, 2);
    }
};

// The same requests and answers whatever serves them.
void verifier_service(std::uint16_t port, const Fichiers& f) {
    // With "sortie", the requester also saves what it receives, so the copy on disk can be hashed
    // by sha256sum.
    const json lire = {{"lire", {"f", "fichier.bin", 0}}, {"sortie", (f.dossier / "recu.bin").string()}};
    // Four connections: one well-behaved with seven requests, one whose key differs in its first
    // byte (two hexadecimal digits replaced by "ff"), and two that send a raw block length. The
    // last request of the first connection leaves grand.bin empty, so one Fichiers serves for one
    // call of this function.
    const json connexions = {
        {{"demandes",
          {{{"catalogue", true}},
           {{"lire", {"f", "fichier.bin", 200'000}}},
           {{"lire", {"f", "fichier.bin", 200'001}}},
           {{"lire", {"f", "fichier.bin", 150'000}}},
           lire,
           {{"lire", {"v", "vide.bin", 0}}},
           {{"lire", {"g", "grand.bin", 0}}, {"raccourcir", {f.grand.string(), 0}}}}}},
        {{"cle", "ff" + hex_minuscule(cle_groupe_essai()).substr(2)}, {"demandes", {{{"catalogue", true}}}}},
        {{"demandes", {{{"brut", "0000000f"}}}}},
        {{"demandes", {{{"brut", "00010401"}}}}},
    };
    const json r = demander(port, demandeur, connexions);
    ASSERT_EQ(r.size(), connexions.size()) << r.dump();

    const json& a = r[0];
    EXPECT_EQ(a["bonjour"], json({{"magie", std::string("ZQT\x01")}, {"groupe", true}, {"noeud", 77}}));
    // Answers stand in the order of the requests, so rep[2] is the read at 200,001 and rep[6] the
    // shortened file. Getting all seven also shows that the refusal in rep[2] did not end the
    // connection.
    const json& rep = a["reponses"];
    ASSERT_EQ(rep.size(), 7u) << a.dump();
    const json& offres = rep[0]["Offres"];
    ASSERT_EQ(offres.size(), 3u) << rep[0].dump();
    EXPECT_EQ(offres[0]["id"], "f");
    EXPECT_EQ(offres[0]["genre"], "Fichier");
    EXPECT_EQ(offres[0]["nom"], "fichier.bin");
    EXPECT_EQ(offres[0]["octets"], 200'000);
    EXPECT_EQ(offres[0]["sha256"], sha256sum(f.fichier));

    // At the size: Debut then Fin, nothing between.
    EXPECT_EQ(rep[1], json({{"debut", 200'000}, {"octets", 0}, {"morceaux", 0}, {"sha256", sha256_queue(f.fichier, 200'000)},
                            {"fin", "Fin"}}));
    // Beyond it: one Erreur, and the connection goes on.
    EXPECT_EQ(rep[2], json({{"premiere", "Erreur"}, {"valeur", "fichier.bin : reprise au-delà de la fin du fichier."}}));
    // Resumed: the file's tail.
    EXPECT_EQ(rep[3]["octets"], 50'000);
    // The hash covers the 50,000 bytes sent from the offset on, not the whole file.
    EXPECT_EQ(rep[3]["sha256"], sha256_queue(f.fichier, 150'000));
    EXPECT_EQ(rep[3]["fin"], "Fin");
    // Whole: four full pieces and a short one, matching sha256sum and the fingerprint.
    EXPECT_EQ(rep[4]["morceaux"], 4);
    EXPECT_EQ(rep[4]["plus_grand"], 65'536);
    EXPECT_EQ(rep[4]["sha256"], sha256sum(f.fichier));
    EXPECT_EQ(rep[4]["sha256"], empreinte_fichier(f.fichier));
    EXPECT_EQ(sha256sum(f.dossier / "recu.bin"), sha256sum(f.fichier));
    EXPECT_EQ(rep[5]["debut"], 0);
    EXPECT_EQ(rep[5]["fin"], "Fin");
    EXPECT_EQ(rep[5]["sha256"], empreinte_fichier(f.vide));
    // Cut to nothing once Debut had gone: what was read ahead, then the refusal.
    EXPECT_EQ(rep[6]["debut"], 16 << 20);
    // How much was read ahead varies from run to run, so only an upper bound is checked. Debut
    // still gives 16 MiB, because the size was announced before the cut.
    EXPECT_LT(rep[6]["octets"].get<std::uint64_t>(), 16u << 20);
    EXPECT_EQ(rep[6]["erreur"], "grand.bin a raccourci pendant l'envoi.");
    EXPECT_EQ(a["ferme_ensuite"], true);

    // Another group: closed without a hello. Blocks announcing 15 and
    // 66,561 bytes: closed without an answer.
    EXPECT_EQ(r[1], json({{"bonjour", nullptr}, {"reponses", json::array()}}));
    for (int i : {2, 3}) EXPECT_EQ(r[static_cast<std::size_t>(i)]["reponses"], json::array({{{"ferme", true}}})) << i;

    // A terminal the server refuses gets the refusal whatever it asks.
    for (const json& demande : {json{{"catalogue", true}}, json{{"lire", {"f", "fichier.bin", 0}}}}) {
        // A second request follows the refused one, so the answers show both the refusal and the
        // close after it.
        const json refus = demander(port, refuse, {{{"demandes", {demande, {{"catalogue", true}}}}}});
        ASSERT_EQ(refus.size(), 1u);
        const json& reponses = refus[0]["reponses"];
        ASSERT_GE(reponses.size(), 2u) << refus.dump();
        const std::string texte = "Terminal absent du Wi-Fi local de ce poste : connexion refusée.";
        // The requester reports a refusal in one form for a catalogue and in another for a read;
        // the loop covers both requests, so either form is accepted.
        EXPECT_TRUE(reponses[0] == json({{"Erreur", texte}}) || reponses[0] == json({{"premiere", "Erreur"}, {"valeur", texte}}))
            << reponses[0];
        EXPECT_EQ(reponses[1], json({{"ferme", true}}));
    }
}

TEST(Transfert, ServedInProcessToAPythonRequester) {
    test::exiger_python_cryptography();
    Fichiers f;
    // Declared after the files, so it is destroyed first: the server has stopped and drained its
    // connections before the directory goes.
    ServeurTransfert serveur;
    auto& g = *serveur.gestionnaire;
    g.refuses = {refuse};
    for (const auto& [id, chemin] : {std::pair{"f", f.fichier}, {"v", f.vide}, {"g", f.grand}}) {
        const std::string nom = chemin.filename();
        // The offer and the entry in fichiers carry the same id and name, so what a requester
        // reads in the catalogue is what it can ask for.
        g.offres.push_back({id, GenreOffre::fichier, nom, "1", std::filesystem::file_size(chemin), sha256sum(chemin), 0xFFFFFFFF, 5});
        g.fichiers[{id, nom}] = chemin;
    }
    serveur.demarrer();
    verifier_service(serveur.port(), f);

    // verifier_service opens six connections, four as demandeur and two as refuse. The first is
    // accepted, one has another group's key and two are refused terminals. The two with a bad
    // length, together with the close of the first, make the 3 refused exchanges below.
    EXPECT_EQ(serveur.stats().acceptees.load(), 1u);
    EXPECT_EQ(serveur.stats().autre_groupe.load(), 1u);
    // Two bad block lengths, and the first requester closing its session.
    EXPECT_EQ(serveur.stats().echanges_refuses.load(), 3u);
    EXPECT_EQ(serveur.stats().terminaux_refuses.load(), 2u);
    const auto vus = g.vus();
    ASSERT_FALSE(vus.empty());
    // The first connection comes from demandeur; the refused terminal connects only at the end.
    EXPECT_EQ(vus[0], (std::pair<std::string, std::uint32_t>{"127.0.0.1", demandeur}));
}

TEST(Transfert, ServedByTheToolToAPythonRequester) {
    test::exiger_python_cryptography();
    Fichiers f;
    OutilServeurTransfert outil({"--refuser", std::to_string(refuse), "f=" + f.fichier.string(), "v=" + f.vide.string(),
                                 "g=" + f.grand.string()});
    // Port 0 means that the tool printed no port, so the test stops here instead of starting the
    // requester.
    ASSERT_NE(outil.port(), 0);
    verifier_service(outil.port(), f);
    // The tool names only the offer's own file.
    const json r = demander(outil.port(), demandeur, {{{"demandes", {{{"lire", {"f", "vide.bin", 0}}}}}}});
    // vide.bin does exist and is offered, but under "v": the offer and the name must match
    // together.
    EXPECT_EQ(r[0]["reponses"][0]["valeur"], "« vide.bin » n'est pas dans l'offre « f »");
}

// Offers told apart by `pour`; a name of 0 makes an offer of 11 bytes.
Offre offre_de(std::size_t i, std::size_t longueur_nom) {
    // With every text empty and the other numbers at 0, only the seventh value differs from one
    // offer to the next. The catalogue test reads it back as "pour".
    if (longueur_nom == 0) return {"", GenreOffre::fichier, "", "", 0, "", static_cast<std::uint32_t>(i), 0};
    return {"offre-" + std::to_string(i), i % 2 ? GenreOffre::pack : GenreOffre::fichier, std::string(longueur_nom, 'n'),
            "2026.1", i, std::string(64, 'a'), static_cast<std::uint32_t>(i), 1'700'000'000'000 + i};
}

TEST(Transfert, ACatalogueIsCutToTheOffersThatFitOneFrame) {
    test::exiger_python_cryptography();
    // Each case meets a different limit. 1000 offers stay under the count of 4096, so only the
    // byte limit can cut them; 5000 tiny offers exceed the count; 10 short ones reach neither
    // limit and must all arrive.
    const struct {
        const char* cas;
        std::size_t offres, longueur_nom;
    } cas[] = {{"long names", 1000, 200}, {"tiny offers, more than 4096", 5000, 0}, {"all fit", 10, 10}};
    for (const auto& c : cas) {
        ServeurTransfert serveur;
        for (std::size_t i = 0; i < c.offres; ++i) serveur.gestionnaire->offres.push_back(offre_de(i, c.longueur_nom));
        serveur.demarrer();
        const json r = demander(serveur.port(), demandeur, {{{"demandes", {{{"catalogue", true}}}}}});
        ASSERT_EQ(r.size(), 1u) << c.cas;
        const std::size_t recues = r[0]["reponses"][0]["Offres"].size();
        // The longest prefix whose encoding fits, and no more than 4096.
        const auto taille = [&](std::size_t n) {
            // Measured with the real encoder, so the size includes whatever the frame adds around
            // the offers.
            trame::Offres o;
            o.offres.assign(serveur.gestionnaire->offres.begin(), serveur.gestionnaire->offres.begin() + static_cast<std::ptrdiff_t>(n));
            return encoder_trame_transfert(o).size();
        };
        EXPECT_LE(taille(recues), taille_max_catalogue) << c.cas;
        EXPECT_LE(recues, offres_max) << c.cas;
        if (recues < c.offres) {
            // Together with the two checks above, this shows that the cut is the longest possible:
            // the prefix fits, and one more offer would break a limit. The prefix of recues + 1
            // exists because recues is below the number offered.
            EXPECT_TRUE(recues == offres_max || taille(recues + 1) > taille_max_catalogue) << c.cas;
        }
        // Offer i carries i in "pour", so the last one received must carry recues - 1. For 10
        // offers that is 9; another value would mean that offers were skipped or reordered.
        EXPECT_EQ(r[0]["reponses"][0]["Offres"][recues - 1]["pour"], recues - 1) << c.cas;
        if (c.offres == 10) {
            EXPECT_EQ(recues, 10u);
        }
    }
}

TEST(Transfert, TheHandlerOrTheStopFlagEndsASending) {
    test::exiger_python_cryptography();
    test::DossierTemporaire dossier;
    const auto fichier = dossier / "f.bin";
    ServeurTransfert serveur;
    // Only the path is registered here; each case writes the file anew before it reads it.
    serveur.gestionnaire->fichiers[{"f", "f.bin"}] = fichier;
    serveur.demarrer();
    // Sends a read and then a catalogue on one connection, so the second answer tells whether the
    // connection outlived the first. A failed run gives a null value instead of an index out of
    // range.
    const auto lire = [&] {
        const json r = demander(serveur.port(), demandeur, {{{"demandes", {{{"lire", {"f", "f.bin", 0}}}, {{"catalogue", true}}}}}});
        return r.empty() ? json() : r[0]["reponses"];
    };
    const std::string arret = "Envoi arrêté par l'autre terminal.";

    ecrire_fichier(fichier, 300'000);
    // The handler is asked before Debut goes out, so a refusal at the first call makes Erreur the
    // very first answer.
    serveur.gestionnaire->suivi = [](std::uint64_t) { return false; };
    json rep = lire();
    EXPECT_EQ(rep[0], json({{"premiere", "Erreur"}, {"valeur", arret}}));
    EXPECT_EQ(rep[1], json({{"Offres", json::array()}})) << "the connection goes on";

    // 65,536 is below 100,000, so the sending goes on; 131,072 is not, so it ends after two full
    // pieces of a 300,000-byte file.
    serveur.gestionnaire->suivi = [](std::uint64_t position) { return position < 100'000; };
    rep = lire();
    EXPECT_EQ(rep[0]["octets"], 2 * 65'536);
    EXPECT_EQ(rep[0]["erreur"], arret);

    // Shrinking or growing once Debut has gone: the size announced holds.
    for (const auto& [nouvelle, attendu] : {std::pair{70'000, "f.bin a raccourci pendant l'envoi."}, {400'000, ""}}) {
        ecrire_fichier(fichier, 300'000);
        // n is a copy, so the callback does not depend on the loop variable. It stays installed
        // until the next assignment replaces it.
        serveur.gestionnaire->suivi = [&, n = nouvelle](std::uint64_t position) {
            // The size changes after the first piece. Cut to 70,000, the file still yields 4,464
            // bytes, hence 70,000 received and then the refusal. Grown to 400,000, it is sent only
            // up to the 300,000 announced.
            if (position == 65'536) std::filesystem::resize_file(fichier, static_cast<std::uintmax_t>(n));
            return true;
        };
        rep = lire();
        EXPECT_EQ(rep[0]["debut"], 300'000) << nouvelle;
        if (*attendu) {
            EXPECT_EQ(rep[0]["octets"], 70'000) << nouvelle;
            EXPECT_EQ(rep[0]["erreur"], attendu);
        } else {
            EXPECT_EQ(rep[0]["octets"], 300'000) << nouvelle;
            EXPECT_EQ(rep[0]["fin"], "Fin");
        }
    }

    // The stop flag, read before each piece: nothing more once it is set,
    // and the connection closes.
    ecrire_fichier(fichier, 300'000);
    // The callback returns true, so only the flag can end the sending. Nothing clears the flag, so
    // this case must stay the last one on this server.
    serveur.gestionnaire->suivi = [&](std::uint64_t) {
        serveur.contexte->arret->store(true);
        return true;
    };
    rep = lire();
    // A single entry: neither Debut nor the catalogue asked next was answered before the close.
    EXPECT_EQ(rep, json::array({{{"ferme", true}}}));
}

TEST(Transfert, OnlyARegularFileIsSent) {
    test::exiger_python_cryptography();
    test::DossierTemporaire dossier;
    ecrire_fichier(dossier / "vrai.bin", 10);
    // The link leads to an ordinary file, so its refusal comes from being a link, not from its
    // target.
    std::filesystem::create_symlink(dossier / "vrai.bin", dossier / "lien");
    std::filesystem::create_directory(dossier / "dossier");
    // Nobody writes to this pipe, so a plain blocking open for reading would wait for ever and
    // hang the connection.
    ASSERT_EQ(::mkfifo((dossier / "tube").c_str(), 0600), 0);
    ServeurTransfert serveur;
    const struct {
        const char* chemin;
        std::filesystem::path fichier;
        const char* cause;
    } cas[] = {
        {"lien", dossier / "lien", "Too many levels of symbolic links"},
        {"dossier", dossier / "dossier", "Is a directory"},
        {"tube", dossier / "tube", "pas un fichier ordinaire"},
        {"null", "/dev/null", "pas un fichier ordinaire"},
        {"absent", dossier / "absent", "No such file or directory"},
    };
    json demandes = json::array();
    for (const auto& c : cas) {
        serveur.gestionnaire->fichiers[{"o", c.chemin}] = c.fichier;
        demandes.push_back({{"lire", {"o", c.chemin, 0}}});
    }
    // A name that was never registered makes the handler itself throw, unlike the cases above,
    // where it returns a path and reading the file fails.
    demandes.push_back({{"lire", {"o", "inconnu", 0}}});
    serveur.demarrer();
    const json r = demander(serveur.port(), demandeur, {{{"demandes", demandes}}});
    ASSERT_EQ(r.size(), 1u);
    const json& rep = r[0]["reponses"];
    // One answer for every request on the single connection: a file that cannot be read refuses
    // its own request and leaves the connection open.
    ASSERT_EQ(rep.size(), std::size(cas) + 1) << r.dump();
    for (std::size_t i = 0; i < std::size(cas); ++i)
        EXPECT_EQ(rep[i]["valeur"], std::string(cas[i].chemin) + " illisible chez ce terminal: " + cas[i].cause) << cas[i].chemin;
    // The handler's failure goes out with its causes.
    EXPECT_EQ(rep[std::size(cas)]["valeur"], "inconnu: offre introuvable");
}

TEST(Transfert, EightConnectionsAreServedAndTheNinthIsClosedAtOnce) {
    test::exiger_python_cryptography();
    ServeurTransfert serveur;
    serveur.demarrer();
    // Two an address: one address alone holds no more.
    std::vector<Socket> muettes;
    // Four loopback addresses with two connections each fill the 8 places without passing the
    // limit of one address. The sockets send nothing and simply hold their places.
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        for (unsigned i = 0; i < connexions_max_par_source; ++i)
            muettes.push_back(essai::connecter_depuis(source, serveur.ecoute.adresse()));
    // The server counts connections in its own time, after connect has returned, so the test waits
    // up to 5 s for all of them.
    for (int i = 0; i < 500 && serveur.contexte->ouvertes->load() < connexions_max_transfert; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(serveur.contexte->ouvertes->load(), connexions_max_transfert);
    const json catalogue = {{{"demandes", {{{"catalogue", true}}}}}};
    EXPECT_EQ(demander(serveur.port(), demandeur, catalogue)[0]["bonjour"], nullptr);

    muettes.pop_back();
    // The place is free only once the server has noticed the close; asking earlier could meet the
    // full server again.
    for (int i = 0; i < 500 && serveur.contexte->ouvertes->load() == connexions_max_transfert; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(demander(serveur.port(), demandeur, catalogue)[0]["reponses"], json::array({{{"Offres", json::array()}}}));
    // Closes the seven sockets left, so that the count can fall to 0 before the server's
    // destructor checks it.
    muettes.clear();
}

TEST(Transfert, ARequesterThatDripsItsHelloOrABlockLosesItsPlaceInTime) {
    // A byte every 100 ms comes well within the 1 s time-out of each read.
    ServeurTransfert serveur;
    // Set before demarrer(), like the rest of the context.
    serveur.contexte->delai = std::chrono::seconds(1);
    serveur.demarrer();
    const BonjourTransfert bon = ecrire_bonjour_transfert(serveur.contexte->groupe, octets_aleatoires(), 3);
    Octets bloc(4 + 1000, 0x5A);
    bloc[2] = 0x03;  // 1000 bytes announced
    bloc[3] = 0xE8;
    // The first pass drips the hello itself. The second completes the exchange of hellos and then
    // drips a block.
    for (const bool bonjour_entier : {false, true}) {
        FluxSocket flux(connecter_tcp(serveur.ecoute.adresse(), std::chrono::seconds(3)));
        if (bonjour_entier) {
            flux.ecrire(bon);
            BonjourTransfert recu{};
            // The server's hello is read here, so that a reply seen during the drip could only be
            // an answer to the block.
            ASSERT_TRUE(lire_exactement(flux, recu));
        }
        const auto g = essai::goutte_a_goutte(flux.fd(), bonjour_entier ? std::span<const std::uint8_t>(bloc) : bon,
                                              std::chrono::seconds(6));
        // In the hello pass no single read reaches its 1 s, so ending under 2.5 s takes a deadline
        // over the hello as a whole. The extra 1.5 s leaves room for a slow machine.
        EXPECT_LT(g.tenue, std::chrono::milliseconds(2500)) << (bonjour_entier ? "a block" : "the hello");
        EXPECT_FALSE(g.repondu);
    }
}

TEST(Transfert, AServerNeedsAGroupKeyOfSixteenBytes) {
    ServeurTransfert serveur;
    // One byte short of the minimum. The constructor has already derived the group identifier from
    // the full key, so the length of this key is the only thing wrong when demarrer() is called.
    serveur.contexte->cle_groupe = OctetsSecrets(Octets(15, 1));
    try {
        serveur.demarrer();
        // Reached only if nothing was thrown; without it, a server that accepted the key would
        // pass the test.
        ADD_FAILURE() << "a 15-byte key was taken";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "Clé du groupe trop courte pour le transfert de fichiers.");
    }
}

}  // namespace
}  // namespace tarvik::radio::reseau
