// The pack download from the catalogue's record to the installed files:
// against nginx and python3's http.server on the loopback for real
// servers, the scripted server for what a real one will not do; the
// refusals, the one-at-a-time rule, the space check and the memory card.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "app/assistant/etat_assistant.h"
#include "app/dotation/dotation.h"
#include "app/mises_a_jour/installation.h"
#include "app/packs/telechargement_pack.h"
#include "app/packs/telechargements.h"
#include "app/parametres/etat_parametres.h"
#include "moteur/carte/itineraires.h"
#include "moteur/commun/erreur.h"
#include "tests/app/commandes_kit.h"
#include "tests/app/mises_a_jour/aide_paquets.h"
#include "tests/app/packs/serveur_scripte.h"
#include "tests/app/packs/parametres_packs.h"
#include "tests/app/packs/serveurs_essai.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;
using tarvik::test::DossierTemporaire;
using tarvik::test::guillemets;
using tarvik::test::lancer;
using tarvik::test::lire_texte;
using test::Paquet;

// The name is derived from the id, so pack_de("bg") is "Pack bg", the form the expected refusal
// sentences quote. `gratuit` marks the base pack, which the memory card test needs.
Pack pack_de(std::string id, bool gratuit = false) {
    Pack p;
    p.id = std::move(id);
    p.nom = "Pack " + p.id;
    p.gratuit = gratuit;
    return p;
}

Catalogue catalogue(const std::string& adresse, std::vector<Pack> packs) {
    Catalogue c;
    c.adresse = adresse;
    c.packs = std::move(packs);
    return c;
}

// Stops at the first whole repetition that reaches 400,000 bytes, so the result is slightly longer
// than that. The repetition lets zstd shrink the text a great deal, which makes the compressed
// copy clearly different from the plain file.
std::string texte_long() {
    std::string t;
    while (t.size() < 400'000) t += "Une ligne de guide qui se répète. ";
    return t;
}

// A running routing server standing in: a child that sleeps until it is killed.
pid_t itineraires_endormi() {
    // posix_spawnp wants an array of non-const pointers ended by a null one, hence the cast. A
    // failed spawn gives 0, which the caller must reject before using it as a pid: kill() reads 0
    // as the whole process group.
    const char* argv[] = {"sleep", "60", nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
    return pid;
}

// Shared ground of the tests: an install root and its data folder inside a temporary one, a signed
// pack to publish, callbacks that record what the download asks for, and a check of the installed
// bytes. The members are initialised in declaration order, so `d` has to stay ahead of the paths
// built from it.
class TelechargementPack : public ::testing::Test {
protected:
    // The data folder lies under `racine`, so this one call creates both. The body runs after the
    // members are initialised, so `donnees` is already set.
    TelechargementPack() { fs::create_directories(donnees); }

    // The signed 3-file pack "essai" under www/: a compressed copy for the
    // text, a space in a name, a program under outils/.
    void publier_trois_fichiers() {
        // The files are added before ecrire(), after which the test reads the folder from
        // `p.dossier`. The 70,000 bytes of 'e' let a test make a valid partial copy of any length,
        // since each prefix is made of the same byte.
        Paquet p(d / "www/essai");
        p.fichier("donnees/guides/texte.txt", texte_long())
            .fichier("donnees/carte/nom avec espace.bin", std::string(70'000, 'e'))
            .fichier("outils/llama/llama-server", "#!/bin/sh\necho serveur\n")
            .ecrire();
        // zstd keeps its source, so the plain text and its .zst copy are both published. A failed
        // ASSERT leaves only this helper, not the test that called it, and `manifeste` would then
        // still be null.
        ASSERT_EQ(lancer("zstd -q -19 -o " + guillemets((p.dossier / "donnees/guides/texte.txt.zst").string()) + " " +
                         guillemets((p.dossier / "donnees/guides/texte.txt").string()))
                      .code,
                  0);
        const auto copie = fs::file_size(p.dossier / "donnees/guides/texte.txt.zst");
        // The index gives the size of the compressed copy under the path of the plain file, so it
        // can only be written once zstd has run.
        d.ecrire("www/essai/zst.json", nlohmann::json{{"donnees/guides/texte.txt", {{"octets", copie}, {"sha256", ""}}}}.dump());
        // Kept beyond the life of `p`, for verifier_installe() to compare the installed files with
        // what was published.
        manifeste = p.manifeste;
    }
    // The state gets the fixture's two folders and a catalogue holding these packs. Tests that
    // give the server's address by another way, the settings or the call itself, pass an empty one
    // here.
    std::unique_ptr<EtatPacks> etat_pour(const std::string& adresse, std::vector<Pack> packs = {pack_de("essai")}) {
        return std::make_unique<EtatPacks>(Chemins{racine, donnees}, catalogue(adresse, std::move(packs)));
    }
    // The callbacks capture `this`, so the returned services must not outlive the fixture.
    // `arrets` counts the requests to stop the servers, which lets a test prove that an
    // installation was reached, or was not.
    ServicesTelechargement services() {
        ServicesTelechargement s;
        s.arreter_serveurs = [this] { ++arrets; };
        s.emettre = [this](std::string_view e, const nlohmann::ordered_json& c) {
            // Events can come from a download running in another thread while the test makes a
            // second call, so the list is filled under the lock.
            std::lock_guard v(m);
            evenements.emplace_back(std::string(e), c);
        };
        return s;
    }
    // Turns a download into a string that a test can compare: empty when it succeeded, the
    // sentence of the Erreur otherwise. An exception of another type passes through and fails the
    // test.
    std::string erreur(EtatPacks& etat, const std::string& id, const ServicesTelechargement& s) {
        try {
            (void)telecharger_pack(etat, id, "", "fr", s);
        } catch (const Erreur& e) {
            return e.what();
        }
        return {};
    }
    // Where an unfinished pack is kept, one folder for each id. Tests write here to imitate an
    // earlier attempt, and look here to see what a refusal left.
    fs::path telechargements(const std::string& id = "essai") const { return donnees / "telechargements" / id; }
    // `sha256sum -c` over the manifest's list, run at the install root.
    void verifier_installe(const fs::path& racine_installee) {
        // sha256sum expects the hash, two spaces, then the path. The manifest's paths are
        // relative, so the command first moves to the root being checked, `racine` or the card.
        std::string liste;
        for (const auto& f : manifeste["fichiers"]) liste += f["sha256"].get<std::string>() + "  " + f["chemin"].get<std::string>() + "\n";
        d.ecrire("sommes.txt", liste);
        // The exit code is non-zero when a file is missing or differs. The error stream is merged
        // so that the failure message names the file.
        const auto s = lancer("cd " + guillemets(racine_installee.string()) + " && sha256sum -c " +
                              guillemets((d / "sommes.txt").string()) + " 2>&1");
        EXPECT_EQ(s.code, 0) << s.texte;
    }

    DossierTemporaire d;
    const fs::path racine = d / "racine";
    const fs::path donnees = d / "racine/donnees";
    nlohmann::ordered_json manifeste;
    int arrets = 0;
    std::mutex m;
    std::vector<std::pair<std::string, nlohmann::json>> evenements;
};

// The whole path through the command: the catalogue's address is empty and the nginx one comes
// from the settings. The assistant and the routing server are registered as running, so that the
// test can see both stopped before the files are replaced.
TEST_F(TelechargementPack, PackSigneDeTroisFichiersDepuisNginxParLaCommande) {
    publier_trois_fichiers();
    tarvik::test::ServeurNginx nginx(d / "www", d / "nginx");
    test::BancCommandes banc;
    banc.etats.enregistrer(std::shared_ptr<EtatPacks>(etat_pour("")));
    banc.etats.enregistrer(std::make_shared<foyer::EtatFoyer>());
    banc.etats.enregistrer(test::parametres_serveur_packs(donnees, nginx.adresse()));
    const auto assistant = std::make_shared<EtatAssistant>(donnees, std::nullopt, nullptr);
    assistant->serveurs = ServeursAssistant{"m.gguf", Palier::complet};
    banc.etats.enregistrer(assistant);
    const auto itineraires = std::make_shared<carte::EtatItineraires>(racine, donnees);
    // A real child is needed here: only a real pid can show that the process was killed and waited
    // for.
    const pid_t routage = itineraires_endormi();
    ASSERT_GT(routage, 0);
    itineraires->processus = carte::ProcessusEnfant{d / "valhalla.log", routage, std::nullopt};
    banc.etats.enregistrer(itineraires);

    // A cancellation asked while nothing runs is forgotten by the next download.
    EXPECT_EQ(banc.appeler("annuler_telechargement_pack").texte, "null");
    const auto r = banc.appeler("telecharger_pack", {{"id", "essai"}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ((*r.resultat)["fichiers"], 3);
    // This name is the manifest's. The catalogue entry made by pack_de() is called "Pack essai",
    // so the two cannot be confused.
    EXPECT_EQ((*r.resultat)["nom"], "Cartes");
    verifier_installe(racine);
    EXPECT_FALSE(assistant->serveurs) << "stopped before the installation";
    EXPECT_FALSE(itineraires->processus);
    // Signal 0 delivers nothing and only tests that the pid exists. A child killed but not waited
    // for would still exist as a zombie and give 0, so a failure here proves both steps.
    EXPECT_NE(::kill(routage, 0), 0) << "the routing child is killed and reaped before the installation";
    // An HTTP body carries no file mode, so the right to execute has to be set on this side, or
    // the installed program could not be started.
    EXPECT_NE(fs::status(racine / "outils/llama/llama-server").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists(telechargements())) << "removed after the installation";
    EXPECT_NE(lire_texte(donnees / "mises-a-jour.jsonl").find(R"("nom":"Cartes")"), std::string::npos);

    const auto journal = nginx.journal();
    // rfind with position 0 matches only at the start of the line. The log line begins with the
    // path and the status, so this proves that the compressed copy was the one fetched, and whole.
    EXPECT_NE(std::find_if(journal.begin(), journal.end(),
                           [](const std::string& l) { return l.rfind("/essai/donnees/guides/texte.txt.zst 200", 0) == 0; }),
              journal.end());
    // nginx logs $uri decoded, so the name shows a plain space although the request has to carry
    // it as %20.
    EXPECT_NE(std::find_if(journal.begin(), journal.end(),
                           [](const std::string& l) { return l.rfind("/essai/donnees/carte/nom avec espace.bin 200", 0) == 0; }),
              journal.end());

    const auto& ev = static_cast<test::PontEnregistreur&>(*banc.pont).evenements;
    // Guards front() and back(), which are undefined on an empty list, and stops the test before
    // the checks below if too few events came.
    ASSERT_GE(ev.size(), 3u);
    EXPECT_EQ(ev.front().first, "progression-pack");
    EXPECT_EQ(ev.front().second["fichier"], "");
    EXPECT_EQ(ev.front().second["fait"], 0);
    // Searched from the end because the installation emits its own events after the download's.
    // This finds the last event of the download, which must report everything as done.
    const auto fin = std::find_if(ev.rbegin(), ev.rend(), [](const auto& e) { return e.first == "progression-pack"; });
    EXPECT_EQ(fin->second["fichier"], "");
    EXPECT_EQ(fin->second["fait"], fin->second["total"]);
    EXPECT_EQ(fin->second["pack"], "essai");
    EXPECT_EQ(ev.back().first, "progression-mise-a-jour");
}

// A file interrupted at 30,000 of its 70,000 bytes must be completed by a ranged request, not
// fetched again. curl resumes an identical copy from the same server and serves as the reference
// for the result.
TEST_F(TelechargementPack, UnPartielRepris206EgalACurlReprenantSaCopie) {
    publier_trois_fichiers();
    tarvik::test::ServeurNginx nginx(d / "www", d / "nginx");
    // An earlier attempt kept the manifest and half of one file.
    const std::string nom = "donnees/carte/nom avec espace.bin";
    fs::create_directories(telechargements() / "donnees/carte");
    // The kept manifest is the very one published, so the partial file beside it belongs to the
    // pack about to be downloaded.
    fs::copy_file(d / "www/essai/manifeste-pelmun.json", telechargements() / "manifeste-pelmun.json");
    d.ecrire("racine/donnees/telechargements/essai/" + nom, std::string(30'000, 'e'));
    // Copied before either side resumes, so that curl and the download both start from the same
    // 30,000 bytes.
    fs::copy_file(telechargements() / nom, d / "copie-curl.bin");
    // "-C -" makes curl take the size of its output file as the first byte to ask for, here
    // bytes=30000-. The address is written encoded because a raw space is not valid in a URL.
    const auto curl = lancer("curl -s -C - -o " + guillemets((d / "copie-curl.bin").string()) + " " + nginx.adresse() +
                             "/essai/donnees/carte/nom%20avec%20espace.bin");
    ASSERT_EQ(curl.code, 0);

    auto etat = etat_pour(nginx.adresse());
    ASSERT_EQ(erreur(*etat, "essai", services()), "");
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two contents of 70,000 bytes.
    EXPECT_TRUE(lire_texte(racine / nom) == lire_texte(d / "copie-curl.bin"));
    const auto journal = nginx.journal();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& l) {
                                return l.rfind("/essai/donnees/carte/nom avec espace.bin 206 bytes=30000-", 0) == 0;
                            }),
              2)
        << "curl's and ours";
    // One stop for the pack as a whole, although it installs three files.
    EXPECT_EQ(arrets, 1);
}

// python3 answers 200 with the whole file to a request for its end. Appended to the 50,000 bytes
// already there, the 200,000 received would make 250,000, so the partial file has to be dropped.
// The file step is called directly, without signature or installation.
TEST_F(TelechargementPack, UnServeurQuiIgnoreLaPlageFaitRepartirDeZero) {
    Paquet p(d / "www/essai");
    const std::string contenu(200'000, 'p');
    p.fichier("donnees/f.bin", contenu).ecrire();
    tarvik::test::ServeurPython python(d / "www");
    d.ecrire("dl/donnees/f.bin", std::string(50'000, 'X'));  // not even the right bytes
    Manifeste m;
    // A manifest built by hand with a single entry: path, size and the hash taken from the
    // published pack.
    m.fichiers = {{"donnees/f.bin", contenu.size(), p.manifeste["fichiers"][0]["sha256"].get<std::string>()}};
    const std::atomic<bool> annuler{false};
    const auto empreintes = traiter_fichiers_pack(annuler, agent_telechargement, python.adresse() + "/essai", d / "dl", m, {}, {});
    EXPECT_EQ(empreintes.at("donnees/f.bin"), m.fichiers[0].sha256) << "hashed from its first byte";
    EXPECT_TRUE(lire_texte(d / "dl/donnees/f.bin") == contenu);
}

// Refusals that need only the catalogue entry or the address come first: before the check for a
// running download, before the cancellation flag is cleared and before a request is sent.
TEST_F(TelechargementPack, LesRefusAvantLeReseauNeTouchentPasEnCours) {
    tarvik::test::ServeurScripte serveur;
    // This entry is both not yet available and a bundle, and the next is both a bundle and a
    // function. The sentences expected below therefore also fix which reason wins: availability,
    // then bundle, then function.
    Pack bientot_groupe = pack_de("bg");
    bientot_groupe.bientot = true;
    bientot_groupe.inclut = {"x"};
    Pack groupe = pack_de("g");
    groupe.inclut = {"x"};
    groupe.fonction = true;
    Pack fonction = pack_de("f");
    fonction.fonction = true;
    auto etat = etat_pour(serveur.adresse(), {bientot_groupe, groupe, fonction});
    // An address made of a single space counts as no server at all.
    auto sans_serveur = etat_pour(" ", {pack_de("essai")});
    struct Cas {
        EtatPacks* etat;
        std::string id;
        std::string phrase;
    };
    const std::vector<Cas> cas = {
        {etat.get(), "inconnu", "pack inconnu : inconnu"},
        {etat.get(), "bg", "« Pack bg » n'est pas encore disponible."},
        {etat.get(), "g", "« Pack g » est une offre groupée : téléchargez un à un les packs qu'elle débloque."},
        {etat.get(), "f", "« Pack f » n'a rien à télécharger : il débloque une fonction de Tarvik."},
        {sans_serveur.get(), "essai",
         "Aucun serveur de packs n'est encore en service. Un pack copié sur carte microSD ou clé USB s'installe depuis "
         "Paramètres, Mises à jour."},
    };
    for (const Cas& c : cas) {
        c.etat->en_cours = "autre";  // a running download would answer first, were it reached
        // A cancellation meant for the other download must survive a refused call, or that
        // download would run on.
        c.etat->arret = true;
        EXPECT_EQ(erreur(*c.etat, c.id, services()), c.phrase);
        EXPECT_EQ(c.etat->pack_en_cours(), "autre");
        EXPECT_TRUE(c.etat->arret) << "not reached, not cleared";
    }
    EXPECT_TRUE(serveur.journal().empty());
    // The scripted server knows no file, so the first request gets a 404. The sentence gives the
    // status, unlike the one for a server that does not answer.
    EXPECT_EQ(erreur(*etat_pour(serveur.adresse(), {pack_de("essai")}), "essai", services()),
              "Le serveur de packs répond par une erreur (statut HTTP 404) : le téléchargement n'est pas lancé. "
              "Réessayez plus tard.");

    // A build that trusts no publisher fetches nothing it could not install.
    const std::size_t requetes = serveur.journal().size();
    const EditeursDeConfiance aucun;
    ServicesTelechargement sans_editeur = services();
    // The services keep a pointer to `aucun`, which therefore has to live until the call is over.
    sans_editeur.editeurs = &aucun;
    auto etat_sans = etat_pour(serveur.adresse(), {pack_de("essai")});
    EXPECT_EQ(erreur(*etat_sans, "essai", sans_editeur), sans_editeur_de_confiance().texte(Langue::francais));
    EXPECT_EQ(etat_sans->pack_en_cours(), std::nullopt);
    // The count is the same as before the call, so the missing publisher was noticed before the
    // manifest was asked for.
    EXPECT_EQ(serveur.journal().size(), requetes);
}

// A server that cannot be reached as the download starts, or that falls
// silent after the manifest: the household reads the core's sentence in its
// language, not a signature refusal, nor the address or the client's English.
TEST_F(TelechargementPack, UnServeurInjoignableAuDepartDonneLaPhrase) {
    Paquet p(d / "www/essai");
    p.fichier("donnees/f.bin", "contenu").ecrire();
    // Only the address outlives the inner block: its server is closed there, so a connection to
    // that port finds nobody listening.
    std::string parti;
    {
        tarvik::test::ServeurScripte s;
        parti = s.adresse();
    }
    tarvik::test::ServeurScripte muet;
    muet.fichier("/essai/manifeste-pelmun.json", lire_texte(p.dossier / "manifeste-pelmun.json"));
    muet.fichier("/essai/manifeste-pelmun.sig", lire_texte(p.dossier / "manifeste-pelmun.sig"));
    // Zero bytes of the body: the headers arrive and announce a length, then nothing follows and
    // the connection stays open.
    muet.scripter("/essai/manifeste-pelmun.sig", {tarvik::test::se_taire_apres(0)});
    ServicesTelechargement presse = services();
    // The silent server holds the connection until the client closes it, so the client's own
    // limits end the wait. One second each keeps the test short.
    presse.agent = {1s, 1s};
    for (const std::string& adresse : {parti, muet.adresse()}) {
        SCOPED_TRACE(adresse);
        auto etat = etat_pour(adresse);
        try {
            (void)telecharger_pack(*etat, "essai", "", "fr", presse);
            ADD_FAILURE() << "no failure";
        } catch (const Erreur& e) {
            EXPECT_EQ(e.texte(Langue::francais),
                      "Le serveur de packs ne répond pas : le téléchargement n'est pas lancé. Vérifiez la connexion, "
                      "puis réessayez.");
            EXPECT_EQ(e.texte(Langue::anglais),
                      "The pack server does not answer: the download was not started. Check the connection, then try "
                      "again.");
        }
        // In the silent case the manifest had already arrived, so this also shows that it is not
        // written to the folder before its signature is there.
        EXPECT_FALSE(fs::exists(telechargements())) << "nothing kept";
        EXPECT_EQ(etat->pack_en_cours(), std::nullopt);
    }
    EXPECT_EQ(muet.plages("/essai/manifeste-pelmun.sig").size(), 1u) << "the signature was asked for";
}

// A download slow enough to be caught halfway: a second call made meanwhile is refused at once,
// then the first is cancelled and must leave its partial file in place.
TEST_F(TelechargementPack, DeuxAppelsALaFoisLUnAttendPas) {
    Paquet p(d / "www/a");
    // 2 << 20 is 2,097,152 bytes, or 128 pieces of 16 KiB. With 50 ms after each, the body takes
    // about 6.4 seconds, which leaves time to act while it arrives.
    const std::string gros(2 << 20, 'a');
    p.fichier("donnees/a.bin", gros).ecrire();
    tarvik::test::ServeurScripte serveur;
    for (const char* f : {"manifeste-pelmun.json", "manifeste-pelmun.sig", "donnees/a.bin"})
        serveur.fichier(std::string("/a/") + chemin_en_url(f), lire_texte(p.dossier / f));
    serveur.scripter("/a/donnees/a.bin", {tarvik::test::lentement(50ms)});
    auto etat = etat_pour(serveur.adresse(), {pack_de("a"), pack_de("b")});
    std::string premier;
    std::thread fil([&] { premier = erreur(*etat, "a", services()); });
    const fs::path partiel = telechargements("a") / "donnees/a.bin";
    // Waits until bytes are on the disk, for at most 500 times 10 ms, or 5 seconds. A file not yet
    // created counts as empty.
    for (int i = 0; i < 500 && tarvik::app::taille_fichier_regulier(partiel).value_or(0) == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(erreur(*etat, "b", services()), "Un autre pack est en cours de téléchargement (a).");
    etat->arret = true;  // annuler_telechargement_pack
    // `premier` is written by the other thread, so it may only be read once that thread has been
    // joined.
    fil.join();
    EXPECT_EQ(premier, message_annulation);
    EXPECT_FALSE(etat->pack_en_cours()) << "cleared on the way out";
    EXPECT_GT(taille_fichier_regulier(partiel).value_or(0), 0u) << "kept for the next call";
    // The cancelled download did not reach the installation, so the assistant and routing servers
    // had no reason to be stopped.
    EXPECT_EQ(arrets, 0);
}

// Whatever is wrong with the signature, the folder of the earlier attempt has to keep its old
// manifest and its partial file, and the refused signature must not be added to it.
TEST_F(TelechargementPack, UneSignatureRefuseeLaisseLeDossierCommeIlEtait) {
    Paquet p(d / "www/essai");
    p.fichier("donnees/f.bin", "nouveau").ecrire();
    tarvik::test::ServeurScripte serveur;
    serveur.fichier("/essai/manifeste-pelmun.json", lire_texte(p.dossier / "manifeste-pelmun.json"));
    // What an earlier attempt left: another manifest and a partial file it lists.
    d.ecrire("racine/donnees/telechargements/essai/manifeste-pelmun.json", "ancien");
    d.ecrire("racine/donnees/telechargements/essai/donnees/f.bin", "partiel");
    struct Cas {
        std::optional<std::string> signature;
        std::string phrase;
    };
    const std::string invalide = "La signature du pack est invalide : il a été modifié ou ne vient pas de l'éditeur.";
    // The case without a signature has to come first: the server is shared by all the cases and
    // keeps a signature once it has been given one. The others are a filler of 63 bytes, one of
    // 64, and the true signature with one byte added.
    const std::vector<Cas> cas = {
        {std::nullopt, "Le pack publié sur le serveur n'est pas signé : téléchargement refusé."},
        {std::string(63, 's'), invalide},
        {std::string(64, 's'), invalide},
        {lire_texte(p.dossier / "manifeste-pelmun.sig") + "x", invalide},
    };
    for (const Cas& c : cas) {
        if (c.signature) serveur.fichier("/essai/manifeste-pelmun.sig", *c.signature);
        auto etat = etat_pour(serveur.adresse());
        EXPECT_EQ(erreur(*etat, "essai", services()), c.phrase);
        EXPECT_EQ(lire_texte(telechargements() / "manifeste-pelmun.json"), "ancien");
        EXPECT_EQ(lire_texte(telechargements() / "donnees/f.bin"), "partiel");
        EXPECT_FALSE(fs::exists(telechargements() / "manifeste-pelmun.sig"));
        EXPECT_FALSE(etat->pack_en_cours());
    }
}

// A server on the way replaying last year's signed pack is refused before
// a file is fetched, and the installed files stay.
TEST_F(TelechargementPack, UnPackPlusAncienQueCeluiInstalleEstRefuseAvantLeTelechargement) {
    Paquet neuf(d / "neuf");
    // The version and date are set before ecrire(), so that they are part of the manifest it
    // signs. The same holds for the older pack below.
    neuf.manifeste["version"] = "2026.2";
    neuf.manifeste["publie_le"] = "2026-03-01";
    neuf.fichier("donnees/f.bin", "mars").ecrire();
    // Installed straight from its folder, without the network, to give the download something
    // newer to compare with.
    installer_paquet({racine, donnees}, neuf.dossier, nullptr, test::editeurs_essai(), ModeInstallation::copie);
    Paquet ancien(d / "www/essai");
    ancien.manifeste["version"] = "2025.1";
    ancien.manifeste["publie_le"] = "2025-01-10";
    ancien.fichier("donnees/f.bin", "janvier").ecrire();
    tarvik::test::ServeurScripte serveur;
    // The data file is served too, so its absence afterwards comes from the refusal and not from a
    // 404.
    for (const char* nom : {"manifeste-pelmun.json", "manifeste-pelmun.sig", "donnees/f.bin"})
        serveur.fichier(std::string("/essai/") + nom, lire_texte(ancien.dossier / nom));
    auto etat = etat_pour(serveur.adresse());
    EXPECT_EQ(erreur(*etat, "essai", services()),
              "Paquet plus ancien que celui installé : Cartes 2025.1 (2025-01-10) remplacerait Cartes 2026.2 "
              "(2026-03-01). Il est refusé.");
    EXPECT_EQ(lire_texte(donnees / "f.bin"), "mars");
    EXPECT_FALSE(fs::exists(telechargements() / "donnees/f.bin"));
    EXPECT_FALSE(etat->pack_en_cours());
}

// The signature is valid in each case and only a path is wrong. The list must be checked as soon
// as the manifest is accepted, before the kept folder is touched or a data file requested.
TEST_F(TelechargementPack, UnCheminRefuseOuEnDoubleLaisseLeDossierCommeIlEtait) {
    d.ecrire("racine/donnees/telechargements/essai/manifeste-pelmun.json", "ancien");
    d.ecrire("racine/donnees/telechargements/essai/donnees/f.bin", "partiel");
    struct Cas {
        std::string chemin;  // the second entry, listing f.bin's bytes
        std::string phrase;
    };
    // The first path names the same file as "donnees/f.bin" once its "." is removed, so duplicates
    // cannot be found by comparing the raw text. The ".." path also ends outside donnees/ but gets
    // the sentence for a refused path.
    const std::vector<Cas> cas = {
        {"donnees/./f.bin", "donnees/./f.bin figure deux fois dans le manifeste."},
        {"donnees/foyer/foyer.sqlite", "le paquet veut remplacer des données personnelles (donnees/foyer/foyer.sqlite) : refusé"},
        {"donnees/../f.bin", "chemin refusé dans le manifeste : donnees/../f.bin"},
        {"autre/f.bin", "seuls les dossiers donnees/ et outils/ peuvent être mis à jour : autre/f.bin"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.chemin);
        // Each case publishes its own manifest, so the package of the case before is removed
        // first.
        fs::remove_all(d / "www");
        Paquet p(d / "www/essai");
        p.fichier("donnees/f.bin", "nouveau");
        // The copy keeps the size and hash of the first entry, so the path set on the next line is
        // the only thing that can be refused.
        p.manifeste["fichiers"].push_back(p.manifeste["fichiers"][0]);
        p.manifeste["fichiers"][1]["chemin"] = c.chemin;
        p.ecrire();
        tarvik::test::ServeurScripte serveur;
        for (const char* f : {"manifeste-pelmun.json", "manifeste-pelmun.sig", "donnees/f.bin"})
            serveur.fichier(std::string("/essai/") + f, lire_texte(p.dossier / f));
        auto etat = etat_pour(serveur.adresse());
        EXPECT_EQ(erreur(*etat, "essai", services()), c.phrase);
        EXPECT_EQ(lire_texte(telechargements() / "manifeste-pelmun.json"), "ancien");
        EXPECT_EQ(lire_texte(telechargements() / "donnees/f.bin"), "partiel");
        EXPECT_EQ(serveur.journal().size(), 2u) << "manifest and signature only";
    }
}

TEST_F(TelechargementPack, PlaceInsuffisanteSurLeDisqueOuLaCarte) {
    Paquet p(d / "www/essai");
    p.fichier("donnees/f.bin", std::string(2'400'000, 'f')).ecrire();
    tarvik::test::ServeurNginx nginx(d / "www", d / "nginx");
    fs::create_directories(d / "carte");
    struct Cas {
        bool carte;
        std::optional<std::uint64_t> libre;
        std::string phrase;  // empty: downloaded
    };
    // Sizes are shown in whole millions of bytes: 2,400,000 gives 2 Mo and 1,000,000 gives 1 Mo.
    // The case that downloads comes last, since the refused ones must still need the whole file.
    const std::vector<Cas> cas = {
        {false, 1'000'000,
         "Place insuffisante : « Pack essai » demande encore 2 Mo, il reste 1 Mo sur le disque. Libérez de la place, "
         "puis relancez le téléchargement."},
        {true, 1'000'000,
         "Place insuffisante : « Pack essai » demande encore 2 Mo, il reste 1 Mo sur la carte microSD. Libérez de la "
         "place, puis relancez le téléchargement."},
        {false, std::nullopt, ""},  // unknown: not checked
    };
    for (const Cas& c : cas) {
        // This file is what sends a pack to the card. It is removed for the other cases, so that
        // the setting does not carry over from the one before.
        if (c.carte) d.ecrire("racine/donnees/stockage.json", nlohmann::json{{"carte", (d / "carte").string()}}.dump());
        else fs::remove(donnees / "stockage.json");
        auto s = services();
        s.place_libre = [&c](const fs::path&) { return c.libre; };
        auto etat = etat_pour(nginx.adresse());
        EXPECT_EQ(erreur(*etat, "essai", s), c.phrase);
    }
}

// The base pack is installed first, with the card already configured, and must still go to the
// internal disk. Its files then stand where the second pack, sent to the card, has to put links.
TEST_F(TelechargementPack, CarteMemoireLiensEtPackDeBase) {
    publier_trois_fichiers();
    // A copy of the same signed pack under another name, so the one `manifeste` can verify both
    // installations.
    fs::copy(d / "www/essai", d / "www/base", fs::copy_options::recursive);
    tarvik::test::ServeurNginx nginx(d / "www", d / "nginx");
    const fs::path carte = d / "carte";
    fs::create_directories(carte);
    d.ecrire("racine/donnees/stockage.json", nlohmann::json{{"carte", carte.string()}}.dump());
    auto etat = etat_pour(nginx.adresse(), {pack_de("essai"), pack_de("base", true)});

    // A base pack ignores the card.
    ASSERT_EQ(erreur(*etat, "base", services()), "");
    verifier_installe(racine);
    EXPECT_FALSE(fs::exists(carte / "donnees/guides"));

    ASSERT_EQ(erreur(*etat, "essai", services()), "");
    verifier_installe(carte);
    EXPECT_TRUE(fs::is_symlink(donnees / "guides/texte.txt")) << "the internal copy gives way to a link";
    EXPECT_EQ(fs::read_symlink(donnees / "guides/texte.txt"), carte / "donnees/guides/texte.txt");
    // The program here is still the base pack's regular file: only what lies under donnees/ is
    // linked.
    EXPECT_FALSE(fs::is_symlink(racine / "outils/llama/llama-server")) << "outils/ on the card, no link";
    EXPECT_FALSE(fs::exists(carte / "donnees/telechargements/essai"));
}

TEST_F(TelechargementPack, UnLienImpossibleApresLInstallationResteUnSucces) {
    publier_trois_fichiers();
    tarvik::test::ServeurNginx nginx(d / "www", d / "nginx");
    fs::create_directories(d / "carte");
    d.ecrire("racine/donnees/stockage.json", nlohmann::json{{"carte", (d / "carte").string()}}.dump());
    // A regular file takes the place of the folder that should hold the link, so the link cannot
    // be made although the installation on the card succeeds.
    d.ecrire("racine/donnees/guides", "un fichier où il faudrait un dossier");
    auto etat = etat_pour(nginx.adresse());
    ::testing::internal::CaptureStderr();
    const std::string e = erreur(*etat, "essai", services());
    const std::string sortie = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(e, "");
    verifier_installe(d / "carte");
    // One newline means one line on the error stream: the failure is reported once and nothing
    // else is printed.
    EXPECT_EQ(std::count(sortie.begin(), sortie.end(), '\n'), 1) << sortie;
    EXPECT_NE(sortie.find("pack essai installé, liens à refaire au prochain démarrage : lien "), std::string::npos) << sortie;
    EXPECT_FALSE(fs::exists(d / "carte/donnees/telechargements/essai")) << "not fetched again next time";
}

// Here the address is given in the call, while the catalogue's is empty. The pack must still
// arrive by the same download and installation, with its events sent to `pont`.
TEST_F(TelechargementPack, LaDotationInstalleParLeMemeChemin) {
    publier_trois_fichiers();
    tarvik::test::ServeurNginx nginx(d / "www", d / "nginx");
    Etats etats;
    etats.enregistrer(std::shared_ptr<EtatPacks>(etat_pour("")));
    etats.enregistrer(creer_etat_parametres(donnees));
    etats.enregistrer(std::make_shared<foyer::EtatFoyer>());
    const auto pont = std::make_shared<test::PontEnregistreur>();
    const ServicesDotation services = services_dotation(etats, pont);
    ASSERT_TRUE(services.installer_pack);
    const InstallationPack i = services.installer_pack("essai", nginx.adresse());
    EXPECT_EQ(i.fichiers, 3u);
    verifier_installe(racine);
    EXPECT_FALSE(pont->evenements.empty());
    // With no address in the call, in the catalogue or in the fresh settings, the call has to fail
    // rather than report an installation.
    EXPECT_THROW(services.installer_pack("essai", std::nullopt), Erreur) << "no server otherwise";
}

}  // namespace
}  // namespace tarvik::app
