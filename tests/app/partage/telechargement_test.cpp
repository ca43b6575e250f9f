// Receiving transfers against the real serving side on 127.0.0.1: a file
// resumed, checked and placed, the outcomes recorded on the transfer (a
// connection cut mid-way included), and a pack received file by file,
// refused unsigned or altered, resumed after an interruption.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "app/mises_a_jour/paquets_installes.h"
#include "app/partage/reception_pack.h"
#include "app/partage/serveur_terminaux.h"
#include "app/partage/telechargement.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/sha256.h"
#include "radio/poste/json_poste.h"
#include "tests/app/mises_a_jour/aide_paquets.h"
#include "tests/kit/kit.h"
#include "tests/radio/reseau/espace_reseau.h"
#include "tests/radio/reseau/transfert_essai.h"

namespace tarvik::app {
namespace {

using radio::Transfert;
using radio::reseau::AdresseSocket;
using radio::reseau::essai::ServeurTransfert;
using tarvik::test::DossierTemporaire;

// 77 is 4d in hexadecimal, which is why the transfer ids below start with "0000004d". The
// requester is given node 5, and the mismatch case answers as 78.
constexpr std::uint32_t noeud_source = 77;

// Pseudo-random bytes that depend on the seed alone, so a failing run can be repeated with the
// same content. Different seeds keep two files of the same length from sharing a digest. With one
// seed, a shorter content is a prefix of a longer one.
std::string contenu_essai(std::size_t taille, unsigned graine = 1) {
    std::string s(taille, '\0');
    std::uint32_t x = graine * 2654435761u + 1;
    for (char& c : s) {
        // Unsigned arithmetic wraps modulo 2^32 by definition, and the generator relies on it.
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after very short
        // periods; the lowest one simply alternates.
        c = static_cast<char>(x >> 24);
    }
    return s;
}

std::string sha256_de(const std::string& contenu) {
    Sha256 h;
    h.ajouter(reinterpret_cast<const std::uint8_t*>(contenu.data()), contenu.size());
    return h.hexadecimal();
}

// The serving side's requests, (offer path, offset) of each Lire, and a
// hook after each piece sent.
class GestionnaireSuivi : public radio::reseau::essai::GestionnaireTransfertEssai {
public:
    // Runs on the serving side, inside progression, so it acts between two pieces of the file.
    // Left empty, it is skipped.
    std::function<void(std::string_view chemin, std::uint64_t position)> apres_morceau;
    // Notes the request before delegating, so an offer the base class then refuses is listed too.
    // The path is copied because the view belongs to the caller, and the lock is released before
    // the base class runs.
    radio::reseau::FichierOffert chemin_offert(std::uint32_t n, std::string_view o, std::string_view chemin,
                                               std::uint64_t decalage) override {
        {
            std::lock_guard v(m_);
            demandes_.emplace_back(std::string(chemin), decalage);
        }
        return GestionnaireTransfertEssai::chemin_offert(n, o, chemin, decalage);
    }
    bool progression(std::uint32_t n, std::string_view o, std::string_view chemin, std::uint64_t position,
                     std::uint64_t taille) override {
        // The hook runs before the base class answers, so a stop flag it raises is already set
        // when the serving side goes on.
        if (apres_morceau) apres_morceau(chemin, position);
        return GestionnaireTransfertEssai::progression(n, o, chemin, position, taille);
    }
    // Returns a copy made under the lock: the serving thread may still be adding entries while the
    // test compares.
    std::vector<std::pair<std::string, std::uint64_t>> demandes() {
        std::lock_guard v(m_);
        return demandes_;
    }

private:
    std::mutex m_;
    std::vector<std::pair<std::string, std::uint64_t>> demandes_;
};

// A running server with its tracking handler. The handler is installed before demarrer, so the
// first request already goes through it; offers are added to g->fichiers afterwards, before the
// download that needs them.
struct Serveur {
    ServeurTransfert s{noeud_source};
    std::shared_ptr<GestionnaireSuivi> g = std::make_shared<GestionnaireSuivi>();
    Serveur() {
        s.contexte->gestionnaire = g;
        s.demarrer();
    }
    // The connection ends after the piece that reaches `position` (no Fin).
    void couper_a(std::uint64_t position) {
        g->apres_morceau = [this, position](std::string_view, std::uint64_t p) {
            // Uses >= because piece boundaries need not fall on the requested position: the first
            // piece that reaches or passes it triggers the stop.
            if (p >= position) s.contexte->arret->store(true);
        };
    }
};

// The requester's side: a temporary data folder, the sharing state loaded from it, and the stop
// flag handed to each job. The declaration order matters: chemins is built from racine, and the
// folder is destroyed last, after the states that point into it.
struct Banc {
    DossierTemporaire racine;
    Chemins chemins{racine.chemin(), racine / "donnees"};
    std::shared_ptr<EtatPartage> etat;
    std::shared_ptr<EtatPacks> packs;
    std::shared_ptr<std::atomic<bool>> arret = std::make_shared<std::atomic<bool>>(false);
    int notifications = 0;

    Banc() {
        fs::create_directories(chemins.donnees);
        etat = charger_etat_partage(chemins);
        etat->changement = [this] { ++notifications; };
        packs = std::make_shared<EtatPacks>(chemins, Catalogue{});
    }
    // Registers the transfer and marks it as the current one, as if the user had just started it.
    // The id is read before the move, which leaves t unspecified.
    void ajouter(Transfert t) {
        std::lock_guard v(etat->verrou);
        etat->transfert_en_cours = t.id;
        etat->transferts.push_back(std::move(t));
    }
    Transfert lu(const std::string& id) { return trouver_transfert(*etat, id); }
    // Builds the job by hand. The noeud argument is what the terminal list claims about the
    // address, and the default agrees with Serveur; pointing the job at a server with another
    // number produces a mismatch. State, packs and stop flag are shared with the bench, so a test
    // can interrupt the job and read its outcome.
    TacheTelechargement tache(const std::string& id, std::uint16_t port, std::uint32_t noeud = noeud_source) {
        TacheTelechargement t;
        t.id = id;
        t.terminaux.push_back({"F4ABC", *AdresseSocket::lire("127.0.0.1:" + std::to_string(port)), noeud});
        t.cle_groupe = OctetsSecrets(radio::reseau::essai::cle_groupe_essai());
        t.noeud = 5;
        t.arret = arret;
        t.etat = etat;
        t.packs = packs;
        return t;
    }
    // Runs the download on the calling thread and returns when it has ended, so the outcome can be
    // read at once. The current id is set again each time because the previous run cleared it; a
    // second call with the same id is how the tests resume.
    void telecharger(const std::string& id, std::uint16_t port, OctetsLibres libres = {}) {
        {
            std::lock_guard v(etat->verrou);
            etat->transfert_en_cours = id;
        }
        auto t = tache(id, port);
        t.octets_libres = std::move(libres);
        telecharger_transfert(std::move(t));
    }
    // Where the bytes received so far wait for the rest. Tests plant a file here to imitate an
    // earlier run, and measure it to learn the offset the next request must carry.
    fs::path partiel(const std::string& id) { return etat->dossier / "en-cours" / id / "fichier"; }
};

// Size and digest come from the content, so the transfer is consistent unless a test alters a
// field. A different id still asks for offer "f1", which lets one offer be received twice.
Transfert transfert_fichier(const std::string& contenu, std::string id = "0000004d-f1") {
    Transfert t;
    t.id = std::move(id);
    t.source = noeud_source;
    t.indicatif = "F4ABC";
    t.genre = "fichier";
    t.offre = "f1";
    t.nom = "plan.gpx";
    t.octets = contenu.size();
    t.sha256 = sha256_de(contenu);
    t.etat = "en-cours";
    return t;
}

TEST(ReceptionTransfert, ResumesChecksAndPlacesTheFile) {
    const std::string contenu = contenu_essai(10'000);
    struct Cas {
        const char* nom;
        std::optional<std::string> partiel;  // left by an earlier run
        std::uint64_t octets;                // what the transfer expects
        bool majuscules;                     // digest in upper case
        // Free space reported to the download; when absent, no replacement function is passed.
        std::optional<std::uint64_t> libres;
        std::string etat;
        std::string erreur;  // empty: none
        // Requests the server must have seen, in order. An empty list means the outcome was
        // settled without asking for the file.
        std::vector<std::pair<std::string, std::uint64_t>> demandes;
    };
    // The last two rows frame the space limit: 10,000 bytes plus a margin of 67,108,864 makes
    // 67,118,864, so one byte less is refused. The altered partial has exactly the expected
    // length, so its digest alone gives it away. The longer one has 10,007 bytes, cannot be a
    // prefix of the file, and is fetched again from offset 0.
    const std::vector<Cas> cas = {
        {"resume at 4000", contenu.substr(0, 4000), 10'000, false, {}, "termine", "", {{"", 4000}}},
        {"complete partial, no request", contenu, 10'000, false, {}, "termine", "", {}},
        {"complete partial, altered", std::string(10'000, 'x'), 10'000, false, {}, "erreur",
         "« plan.gpx » ne correspond pas à son empreinte SHA-256 : fichier altéré, refusé.", {}},
        {"longer partial deleted", contenu + "de trop", 10'000, false, {}, "termine", "", {{"", 0}}},
        {"size changed there", {}, 9'000, false, {}, "erreur",
         "plan.gpx a changé chez l'autre terminal (10000 octets au lieu de 9000).", {{"", 0}}},
        {"upper-case digest", {}, 10'000, true, {}, "termine", "", {{"", 0}}},
        {"too little space", {}, 10'000, false, 67'118'863, "erreur",
         "Espace insuffisant : 0,0 Mo à recevoir, 67,1 Mo libres.", {}},
        {"just enough space", {}, 10'000, false, 67'118'864, "termine", "", {{"", 0}}},
    };
    for (const Cas& c : cas) {
        // Each row gets its own bench and server, so no partial, request or saved list carries
        // over to the next.
        SCOPED_TRACE(c.nom);
        Banc b;
        Serveur serveur;
        const fs::path offert = b.racine.ecrire("offert/plan.gpx", contenu);
        // A single file is offered under an empty path; packs use the same map with one relative
        // path per file.
        serveur.g->fichiers[{"f1", ""}] = offert;
        Transfert t = transfert_fichier(contenu);
        // Overrides the size alone: the digest still describes the full 10,000 bytes, so the
        // 9,000-byte row fails on length.
        t.octets = c.octets;
        // Digests must compare without regard to case. The cast to unsigned char is needed because
        // toupper is undefined for negative values.
        if (c.majuscules)
            for (char& x : t.sha256) x = static_cast<char>(std::toupper(static_cast<unsigned char>(x)));
        b.ajouter(t);
        if (c.partiel) {
            // The stream does not create folders, so the parent has to exist first, or the partial
            // would silently be missing.
            fs::create_directories(b.partiel(t.id).parent_path());
            // The stream is a temporary: it is flushed and closed at the end of this statement,
            // before the download measures the file.
            std::ofstream(b.partiel(t.id), std::ios::binary) << *c.partiel;
        }
        OctetsLibres libres;
        if (c.libres) libres = [&](const fs::path&) { return c.libres; };
        b.telecharger(t.id, serveur.s.port(), libres);

        const Transfert apres = b.lu(t.id);
        EXPECT_EQ(apres.etat, c.etat);
        EXPECT_EQ(apres.erreur.value_or(""), c.erreur);
        EXPECT_EQ(apres.debit, 0);
        EXPECT_EQ(serveur.g->demandes(), c.demandes);
        // Failure must clear the current download as well as success, or no later transfer could
        // be told apart from a running one.
        EXPECT_FALSE(b.etat->transfert_en_cours);
        EXPECT_GE(b.notifications, 1);
        if (c.etat == "termine") {
            ASSERT_TRUE(apres.chemin);
            EXPECT_EQ(fs::path(*apres.chemin), b.chemins.recus() / "plan.gpx");
            EXPECT_EQ(tarvik::test::lire_texte(*apres.chemin), contenu);
            EXPECT_EQ(apres.fait, 10'000u);
            // The whole folder of the transfer goes, not just the partial, which has become the
            // file in recus.
            EXPECT_FALSE(fs::exists(b.partiel(t.id).parent_path()));
        } else if (c.erreur.find("empreinte") != std::string::npos) {
            EXPECT_FALSE(fs::exists(b.partiel(t.id)));  // a retry starts from zero
        }
        // What the disk says is what memory says.
        const auto sur_disque =
            radio::lire_transferts(tarvik::test::lire_texte(b.etat->dossier / "transferts.json")).valides;
        // Stops here if the list is not of one entry, since the next line indexes it.
        ASSERT_EQ(sur_disque.size(), 1u);
        EXPECT_EQ(sur_disque[0].etat, c.etat);
    }
}

TEST(ReceptionTransfert, FreeSpaceSentence) {
    // The inner function copies n, because the outer call has returned by the time it is used.
    const auto libres = [](std::uint64_t n) { return [n](const fs::path&) { return std::optional<std::uint64_t>(n); }; };
    try {
        // 10,000,000 bytes would hold the file, yet it is refused: with the margin, 5,000,000
        // bytes need 72,108,864 free. The sentence quotes the two raw amounts and leaves the
        // margin out.
        verifier_espace_libre("/", 5'000'000, libres(10'000'000));
        ADD_FAILURE() << "accepted";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "Espace insuffisant : 5,0 Mo à recevoir, 10,0 Mo libres.");
    }
    // The limit is inclusive: exactly the size plus the margin is accepted.
    EXPECT_NO_THROW(verifier_espace_libre("/", 5'000'000, libres(5'000'000 + marge_espace_libre)));
    // Free space that cannot be determined does not block the transfer.
    EXPECT_NO_THROW(verifier_espace_libre("/", 5'000'000, [](const fs::path&) { return std::optional<std::uint64_t>(); }));
    // A Mo is 1,000,000 bytes here, written with one decimal and a comma; dividing by 1,048,576
    // would give 11,9.
    EXPECT_EQ(texte_mega_octets(12'500'000), "12,5 Mo");
    EXPECT_EQ(texte_mega_octets(12'449'999), "12,4 Mo");
}

// The same transfer goes through the first two blocks, so the second also shows that one already
// in error can be tried again and have its sentence replaced.
TEST(ReceptionTransfert, TerminalChecksBeforeAnyByte) {
    Banc b;
    Serveur serveur;
    const std::string contenu = contenu_essai(100);
    b.ajouter(transfert_fichier(contenu));
    // The terminal has left the Wi-Fi.
    {
        auto t = b.tache("0000004d-f1", serveur.s.port());
        // With no terminal listed there is no address to connect to, so the running server plays
        // no part in this refusal.
        t.terminaux.clear();
        telecharger_transfert(std::move(t));
        EXPECT_EQ(b.lu("0000004d-f1").erreur.value_or(""), "Le terminal n'est plus sur le Wi-Fi local.");
    }
    // Another node answers at the terminal's address: listed as 77, it says 78.
    {
        ServeurTransfert autre(78);
        autre.demarrer();
        // The job keeps its default claim of node 77, which the server's own number contradicts.
        // The sentence names the address, not the call sign, since that call sign is not the one
        // answering.
        telecharger_transfert(b.tache("0000004d-f1", autre.port()));
        const Transfert t = b.lu("0000004d-f1");
        EXPECT_EQ(t.etat, "erreur");
        EXPECT_EQ(t.erreur.value_or(""),
                  "Un autre terminal répond à l'adresse de 127.0.0.1:" + std::to_string(autre.port()) + ".");
    }
    // Unknown: nothing recorded, the current download cleared all the same.
    {
        std::lock_guard v(b.etat->verrou);
        b.etat->transfert_en_cours = "inconnu";
    }
    telecharger_transfert(b.tache("inconnu", serveur.s.port()));
    EXPECT_FALSE(b.etat->transfert_en_cours);
    // The unknown id must not have created an entry: the list still holds the one transfer added
    // at the start.
    EXPECT_EQ(transferts_courants(*b.etat).size(), 1u);
}

TEST(ReceptionTransfert, CutMidwayWaitsThenResumesFromThePartialLength) {
    Banc b;
    const std::string contenu = contenu_essai(400'000, 3);
    const fs::path offert = b.racine.ecrire("offert/plan.gpx", contenu);
    const Transfert t = transfert_fichier(contenu);
    b.ajouter(t);
    // Kept outside the block because the second run's request is compared with the length the
    // first one left.
    std::uint64_t recu = 0;
    {
        // The first server lives in this block alone. The second therefore starts with an empty
        // request list, and anything it records belongs to the resumed run.
        Serveur serveur;
        serveur.g->fichiers[{"f1", ""}] = offert;
        serveur.couper_a(131'072);
        const auto avant = horloge_systeme().maintenant_ms();
        b.telecharger(t.id, serveur.s.port());
        const Transfert apres = b.lu(t.id);
        EXPECT_EQ(apres.etat, "en-attente");
        // In the page's words, never the socket's.
        EXPECT_EQ(apres.erreur, "Coupure, reprise automatique : la liaison avec l'autre appareil s'est interrompue.");
        // The retry is set 10 seconds after the failure, whose exact moment is unknown. The clock
        // read before and after the run bounds it from both sides.
        EXPECT_GE(apres.prochain_essai_ms, static_cast<std::uint64_t>(avant) + 10'000);
        EXPECT_LE(apres.prochain_essai_ms, static_cast<std::uint64_t>(horloge_systeme().maintenant_ms()) + 10'000);
        recu = fs::file_size(b.partiel(t.id));
        // What the server sent before stopping must be on disk, not lost with the connection. The
        // upper bound proves the cut really fell inside the file.
        EXPECT_GE(recu, 131'072u);
        EXPECT_LT(recu, contenu.size());
    }
    Serveur serveur;
    serveur.g->fichiers[{"f1", ""}] = offert;
    b.telecharger(t.id, serveur.s.port());
    const Transfert apres = b.lu(t.id);
    EXPECT_EQ(apres.etat, "termine");
    // One request, starting at the partial's length: had 131,072 bytes been kept, it would be ("",
    // 131072).
    EXPECT_EQ(serveur.g->demandes(), (std::vector<std::pair<std::string, std::uint64_t>>{{"", recu}}));
    // The digest covers both runs together, so a gap or an overlap where they meet would show.
    EXPECT_EQ(radio::reseau::essai::sha256sum(*apres.chemin), t.sha256);
}

// In a network namespace of its own: nftables drops what the server sends
// in the middle of the file, so the requester's read times out (no close
// from the other side); once the rule goes, the next run resumes.
TEST(ReceptionTransfert, LinkDroppedByTheFirewallWaitsThenResumes) {
    // Comes first so that the server and the firewall rule belong to the same network namespace.
    // On false the body ends without doing anything.
    if (!radio::reseau::essai::dans_espace_reseau()) return;
    Banc b;
    Serveur serveur;
    const std::string contenu = contenu_essai(2'000'000, 6);
    serveur.g->fichiers[{"f1", ""}] = b.racine.ecrire("offert/plan.gpx", contenu);
    const std::string port = std::to_string(serveur.s.port());
    std::atomic<bool> coupe{false};
    serveur.g->apres_morceau = [&](std::string_view, std::uint64_t p) {
        // The order of the two tests counts. At 65,536 the first one returns and leaves the flag
        // untouched; at 131,072 or beyond, exchange gives false once and the rule is added; later
        // pieces find true and return.
        if (p < 131'072 || coupe.exchange(true)) return;
        // The rule matches the server's port as source, so it drops what the server sends and lets
        // the requester's packets out. The commands are chained because the rule needs its chain
        // and the chain its table.
        const auto nft = tarvik::test::lancer("nft add table inet coupure && nft add chain inet coupure sortie "
                                              "'{ type filter hook output priority 0; }' && nft add rule inet coupure "
                                              "sortie tcp sport " + port + " drop 2>&1");
        EXPECT_EQ(nft.code, 0) << nft.texte;
    };
    const Transfert t = transfert_fichier(contenu);
    b.ajouter(t);
    b.telecharger(t.id, serveur.s.port());
    Transfert apres = b.lu(t.id);
    EXPECT_EQ(apres.etat, "en-attente");
    EXPECT_TRUE(apres.erreur.value_or("").starts_with("Coupure, reprise automatique : ")) << apres.erreur.value_or("");
    const std::uint64_t recu = fs::file_size(b.partiel(t.id));
    EXPECT_GE(recu, 131'072u);
    EXPECT_LT(recu, contenu.size());

    // Removed before the second run, which must reach the end without the hook stepping in.
    serveur.g->apres_morceau = {};
    // Deleting the table takes its chain and rule along, so the link is open again.
    EXPECT_EQ(tarvik::test::lancer("nft delete table inet coupure 2>&1").code, 0);
    b.telecharger(t.id, serveur.s.port());
    apres = b.lu(t.id);
    EXPECT_EQ(apres.etat, "termine") << apres.erreur.value_or("");
    // The same server serves both runs, so its list also holds the first request; the last entry
    // is the resumed one.
    EXPECT_EQ(serveur.g->demandes().back(), (std::pair<std::string, std::uint64_t>{"", recu}));
    EXPECT_EQ(radio::reseau::essai::sha256sum(*apres.chemin), t.sha256);
}

TEST(ReceptionTransfert, InterruptKeepsThePartialWithoutError) {
    Banc b;
    Serveur serveur;
    const std::string contenu = contenu_essai(2'000'000, 4);
    serveur.g->fichiers[{"f1", ""}] = b.racine.ecrire("offert/plan.gpx", contenu);
    // The user interrupts once some pieces have arrived.
    serveur.g->apres_morceau = [&](std::string_view, std::uint64_t p) {
        // This is the requester's own flag, the one its job carries, not the server's as in
        // couper_a. That difference turns the outcome into "interrompu" instead of "en-attente".
        if (p >= 65'536) b.arret->store(true);
    };
    const Transfert t = transfert_fichier(contenu);
    b.ajouter(t);
    b.telecharger(t.id, serveur.s.port());
    const Transfert apres = b.lu(t.id);
    EXPECT_EQ(apres.etat, "interrompu");
    EXPECT_FALSE(apres.erreur);
    EXPECT_GT(fs::file_size(b.partiel(t.id)), 0u);
    // A partial must never appear under its final name among the received files.
    EXPECT_FALSE(fs::exists(b.chemins.recus() / "plan.gpx"));
}

// The program's exit stops a download and waits for its thread, which must
// not outlive what exit tears down; the transfer is taken up after restart.
TEST(ReceptionTransfert, ExitStopsTheDownloadAndLeavesItToResumeAtTheNextStart) {
    Banc b;
    Serveur serveur;
    const std::string contenu = contenu_essai(2'000'000, 5);
    serveur.g->fichiers[{"f1", ""}] = b.racine.ecrire("offert/plan.gpx", contenu);
    // The serving thread may still be sending when the test body ends: the
    // callback owns what it touches.
    auto premier = std::make_shared<std::promise<void>>();
    // A promise accepts one value and throws on a second, while the hook fires for each piece;
    // exchange lets the first qualifying piece through alone.
    auto signale = std::make_shared<std::atomic<bool>>(false);
    serveur.g->apres_morceau = [premier, signale](std::string_view, std::uint64_t p) {
        if (p >= 65'536 && !signale->exchange(true)) premier->set_value();
        // Slows the server so that the download is still under way when exit is called; over the
        // loopback, 2,000,000 bytes could otherwise arrive first.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    const Transfert t = transfert_fichier(contenu);
    b.ajouter(t);
    // The exit path reaches the download through this pointer, so it has to be the very flag the
    // job reads.
    b.etat->arret_transfert = b.arret;
    // Saved by hand because the reload at the end of the test reads the list from disk.
    enregistrer_transferts(b.etat->dossier, b.etat->transferts);
    // The download blocks its caller, so it needs a thread of its own for exit to be called
    // meanwhile.
    std::thread fil([&] { b.telecharger(t.id, serveur.s.port()); });
    premier->get_future().wait();
    arreter_partage_reseau(*b.etat);
    {
        std::lock_guard v(b.etat->verrou);
        // Checked before the join: afterwards the thread would be over in any case, and the check
        // would prove nothing about exit having waited.
        EXPECT_FALSE(b.etat->transfert_en_cours) << "exit returned before the download ended";
    }
    fil.join();
    // Unlike a user's interruption, exit leaves the state as it was. Loading the list again turns
    // "en-cours" into "en-attente", which is how the next start knows to resume it.
    EXPECT_EQ(b.lu(t.id).etat, "en-cours");
    EXPECT_GT(fs::file_size(b.partiel(t.id)), 0u);
    const Transfert repris = trouver_transfert(*charger_etat_partage(b.chemins), t.id);
    EXPECT_EQ(repris.etat, "en-attente");
}

TEST(ReceptionTransfert, ProtectedFolderGetsTheFileEncryptedAndAFailedSaveIsReported) {
    Banc b;
    Serveur serveur;
    const std::string contenu = contenu_essai(5'000, 5);
    serveur.g->fichiers[{"f1", ""}] = b.racine.ecrire("offert/plan.gpx", contenu);
    Cle32 cle;
    for (std::size_t i = 0; i < 32; ++i) cle.data()[i] = static_cast<std::uint8_t>(i + 1);
    // Registering a folder with a key opens it; with a null key, as just below, it counts as
    // locked.
    chiffrement::enregistrer_dossier_protege(b.chemins.recus(), &cle);
    // The sharing folder locked: the list cannot be saved.
    chiffrement::enregistrer_dossier_protege(b.etat->dossier, nullptr);
    b.ajouter(transfert_fichier(contenu));
    b.telecharger("0000004d-f1", serveur.s.port());
    const Transfert t = b.lu("0000004d-f1");
    // The file itself arrived, so the transfer succeeds. The failed save is reported on the shared
    // state, not on the transfer.
    ASSERT_EQ(t.etat, "termine");
    EXPECT_TRUE(chiffrement::fichier_est_chiffre(*t.chemin));
    // The file on disk is encrypted, yet reading it through the sharing state gives back the plain
    // bytes.
    EXPECT_EQ(lire_fichier_recu(*b.etat, t.id), Octets(contenu.begin(), contenu.end()));
    EXPECT_EQ(b.etat->erreur.value_or(""), std::string("Liste des transferts non enregistrée : ") +
                                               chiffrement::message_verrouille);
    // Open again: the next outcome saves and the error goes.
    chiffrement::enregistrer_dossier_protege(b.etat->dossier, &cle);
    b.ajouter(transfert_fichier(contenu, "0000004d-f2"));
    b.telecharger("0000004d-f2", serveur.s.port());
    // The first plan.gpx is still there, so the second takes a numbered name instead of
    // overwriting it.
    EXPECT_EQ(b.lu("0000004d-f2").chemin.value_or(""), (b.chemins.recus() / "plan (2).gpx").string());
    EXPECT_FALSE(b.etat->erreur);
}

// A pack of five files under donnees/cartes, its manifest signed by the
// test publisher unless told otherwise, served as offer "paquet-cartes".
struct PackOffert {
    test::Paquet paquet;
    std::vector<std::string> contenus;
    explicit PackOffert(const fs::path& dossier) : paquet(dossier) {
        for (int i = 1; i <= 5; ++i) {
            // Sizes are 1,000, 2,000, 3,000, 300,000 and 5,000 bytes, 311,000 in all. The fourth
            // is large enough to be stopped part-way, and seeds 11 to 15 make the contents differ.
            contenus.push_back(contenu_essai(i == 4 ? 300'000 : 1'000 * i, 10 + i));
            paquet.fichier("donnees/cartes/" + std::to_string(i) + ".bin", contenus.back());
        }
    }
    // Offers each file under its path relative to the pack, the same paths the manifest lists.
    // Without the signature, its entry is simply absent from the offer.
    void servir(GestionnaireSuivi& g, bool signature = true) {
        g.fichiers[{"paquet-cartes", std::string(nom_manifeste)}] = paquet.dossier / nom_manifeste;
        if (signature) g.fichiers[{"paquet-cartes", std::string(nom_signature)}] = paquet.dossier / nom_signature;
        for (int i = 1; i <= 5; ++i) {
            const std::string p = "donnees/cartes/" + std::to_string(i) + ".bin";
            g.fichiers[{"paquet-cartes", p}] = paquet.dossier / p;
        }
    }
};

// Size, version and digest are left out: the first two are filled in from the manifest, and the
// files are checked against the digests it carries.
Transfert transfert_pack() {
    Transfert t;
    t.id = "0000004d-paquet-cartes";
    t.source = noeud_source;
    t.indicatif = "F4ABC";
    t.genre = "pack";
    t.offre = "paquet-cartes";
    t.nom = "Cartes";
    t.etat = "en-cours";
    return t;
}

TEST(ReceptionPack, InterruptedAfterThreeFilesResumesFromTheFourthsLength) {
    Banc b;
    Serveur serveur;
    PackOffert pack(b.racine / "offert");
    pack.paquet.ecrire();
    pack.servir(*serveur.g);
    serveur.g->apres_morceau = [&](std::string_view chemin, std::uint64_t p) {
        // Filtering on the path matters: each file's position starts again from zero, and the stop
        // must fall in the fourth.
        if (chemin == "donnees/cartes/4.bin" && p >= 65'536) b.arret->store(true);
    };
    b.ajouter(transfert_pack());
    // Files gather here, outside donnees/cartes, until the pack is complete.
    const fs::path staging = b.chemins.donnees / "telechargements" / "paquet-cartes.reseau";

    b.telecharger("0000004d-paquet-cartes", serveur.s.port());
    Transfert t = b.lu("0000004d-paquet-cartes");
    EXPECT_EQ(t.etat, "interrompu");
    EXPECT_EQ(t.octets, 1'000u + 2'000 + 3'000 + 300'000 + 5'000);
    EXPECT_EQ(t.version, "2026.1");
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(fs::file_size(staging / "donnees/cartes" / (std::to_string(i) + ".bin")), 1'000u * i);
    const std::uint64_t partiel = fs::file_size(staging / "donnees/cartes/4.bin");
    EXPECT_GE(partiel, 65'536u);
    EXPECT_LT(partiel, 300'000u);
    // Counts the three whole files, 6,000 bytes, plus the part of the fourth; the fifth has not
    // begun.
    EXPECT_EQ(octets_deja_recus(lire_manifeste(Octets(lire_fichier(staging / nom_manifeste))).fichiers, staging),
              6'000 + partiel);

    // The flag is shared by successive jobs, so it must be lowered or the second run would stop at
    // once.
    b.arret->store(false);
    serveur.g->apres_morceau = {};
    // The request list covers both runs; this count marks where the second begins.
    const auto avant = serveur.g->demandes().size();
    b.telecharger("0000004d-paquet-cartes", serveur.s.port());
    t = b.lu("0000004d-paquet-cartes");
    EXPECT_EQ(t.etat, "termine") << t.erreur.value_or("");
    // A pack has no single file to point to, so chemin holds its name and version instead.
    EXPECT_EQ(t.chemin.value_or(""), "Cartes 2026.1");
    const auto demandes = serveur.g->demandes();
    const std::vector<std::pair<std::string, std::uint64_t>> reprise(demandes.begin() + static_cast<long>(avant),
                                                                      demandes.end());
    // Manifest and signature are fetched again from zero, the three complete files are not asked
    // for, the fourth continues from its length and the fifth starts fresh.
    EXPECT_EQ(reprise, (std::vector<std::pair<std::string, std::uint64_t>>{{std::string(nom_manifeste), 0},
                                                                           {std::string(nom_signature), 0},
                                                                           {"donnees/cartes/4.bin", partiel},
                                                                           {"donnees/cartes/5.bin", 0}}));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(tarvik::test::lire_texte(b.chemins.donnees / "cartes" / (std::to_string(i) + ".bin")),
                  pack.contenus[static_cast<std::size_t>(i - 1)]);
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_EQ(lire_paquets_installes(b.chemins.donnees).size(), 1u);
}

TEST(ReceptionPack, RefusedPacksLeaveNothingInstalled) {
    struct Cas {
        const char* nom;
        // Runs before the pack is served. Alterations come after ecrire, so the signature and
        // digests still describe the original content.
        std::function<void(PackOffert&)> preparer;
        bool signature_servie;
        std::string erreur;
        // A pack refused on its signature leaves no staging folder; one refused on a file's digest
        // keeps it, so the good files need not be fetched again.
        bool staging_reste;
    };
    const std::vector<Cas> cas = {
        {"no signature at the terminal", [](PackOffert& p) { p.paquet.ecrire(false); }, false,
         "Le pack offert par F4ABC n'est pas signé : réception refusée.", false},
        {"manifest changed after signing",
         [](PackOffert& p) {
             p.paquet.ecrire();
             p.paquet.manifeste["version"] = "2027.1";
             std::ofstream(p.paquet.dossier / nom_manifeste, std::ios::binary) << p.paquet.manifeste.dump(2);
         },
         true,
         "La signature du pack offert par F4ABC est invalide : il a été modifié ou ne vient pas de l'éditeur. "
         "Réception refusée.",
         false},
        {"file altered, same size",
         [](PackOffert& p) {
             p.paquet.ecrire();
             // 2,000 bytes is the true size of the second file, so a length check cannot catch the
             // change and the digest has to.
             std::ofstream(p.paquet.dossier / "donnees/cartes/2.bin", std::ios::binary) << std::string(2'000, 'z');
         },
         true, "« donnees/cartes/2.bin » ne correspond pas à son empreinte SHA-256 : fichier altéré, refusé.", true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Banc b;
        Serveur serveur;
        PackOffert pack(b.racine / "offert");
        c.preparer(pack);
        pack.servir(*serveur.g, c.signature_servie);
        b.ajouter(transfert_pack());
        b.telecharger("0000004d-paquet-cartes", serveur.s.port());
        const Transfert t = b.lu("0000004d-paquet-cartes");
        EXPECT_EQ(t.etat, "erreur");
        EXPECT_EQ(t.erreur.value_or(""), c.erreur);
        const fs::path staging = b.chemins.donnees / "telechargements" / "paquet-cartes.reseau";
        EXPECT_EQ(fs::exists(staging), c.staging_reste);
        if (c.staging_reste) {
            // The altered file goes, so the next attempt fetches it again.
            EXPECT_FALSE(fs::exists(staging / "donnees/cartes/2.bin"));
            // The third file is there although the second was refused: one bad file does not
            // prevent the following ones from being received.
            EXPECT_TRUE(fs::exists(staging / "donnees/cartes/3.bin"));
        }
        // Nothing reaches the final folder or the list of installed packs, even when most files
        // were good.
        EXPECT_FALSE(fs::exists(b.chemins.donnees / "cartes"));
        EXPECT_TRUE(lire_paquets_installes(b.chemins.donnees).empty());
    }
}

}  // namespace
}  // namespace tarvik::app
