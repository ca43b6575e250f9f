/*
 * Assembles the application around a test shell, then drives it from the shell's side: resource
 * requests go through the scheme handlers it holds, commands through its poster, and run events
 * through traiter_evenement. Answers may come from other threads, so the helpers wait on a future
 * or a recorder before reading them. The fixture gives each test its own folder, shell and kernel.
 * The last two tests need none of these and call the big-stack runner and the openings cleanup
 * directly.
 */
#include "app/demarrage/application.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <future>
#include <thread>

#include "app/demarrage/arret.h"
#include "app/ouvertures/ouvertures.h"
#include "app/plateforme/coquille_essai.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using test::CoquilleEssai;
using test::RepondeurEnregistreur;

// Turns the single callback of a scheme request into a future. It can answer once only, since a
// second set_value would throw. The thread id goes to a variable outside the object, because the
// handler takes ownership of the responder and may destroy it after answering.
class RepondeurSchemaEssai final : public RepondeurSchema {
public:
    explicit RepondeurSchemaEssai(std::thread::id* f) : fil(f) {}
    void repondre(ReponseSchema r) override {
        *fil = std::this_thread::get_id();  // read once the promise is kept
        promesse.set_value(std::move(r));
    }
    std::promise<ReponseSchema> promesse;
    std::thread::id* fil;
};

class Application : public ::testing::Test {
protected:
    // The tile file is written before the application is assembled. Its ten bytes are their own
    // offsets, which makes a range answer easy to check.
    Application() {
        dossier.ecrire("donnees/carte/tuiles/t.pmtiles", "0123456789");
        noyau = assembler_application(coquille, {dossier.chemin(), dossier / "donnees"}, "cle");
    }
    ReponseSchema demander(const std::string& schema, std::string chemin, Entetes entetes = {}) {
        auto repondeur = std::make_unique<RepondeurSchemaEssai>(&dernier_fil);
        // The future must be taken before the responder is moved into the handler, because the
        // pointer is null afterwards. A scheme that was not registered makes at() throw.
        auto futur = repondeur->promesse.get_future();
        coquille->schemas.at(schema)(RequeteSchema{schema + "://localhost" + chemin, chemin, "GET", std::move(entetes)},
                                     std::move(repondeur));
        EXPECT_EQ(futur.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return futur.get();
    }
    // Returns the refusal, or nothing when the command succeeded. The page is the address the call
    // claims to come from, which the ACL test varies.
    std::optional<std::string> poster(std::string nom, std::string page) {
        auto r = std::make_shared<RepondeurEnregistreur>();
        coquille->poster(AppelPoste{"cle", std::move(page), "main", test::appel_json(std::move(nom), nlohmann::json::object(), r)});
        EXPECT_TRUE(r->attendre());
        return r->erreur();
    }

    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<CoquilleEssai> coquille = std::make_shared<CoquilleEssai>();
    // Declared after the folder and the shell, so the kernel is destroyed before them.
    std::unique_ptr<Noyau> noyau;
    std::thread::id dernier_fil;  // where the last scheme answer came from
};

TEST_F(Application, SchemesAreRegisteredInOrderAndAnswerFromTheirOwnThreads) {
    EXPECT_EQ(coquille->ordre_schemas, (std::vector<std::string>{"pelmun", "wikipedia", "relief"}));
    // Both ends of a byte range are included, so 2-4 yields three bytes and the status 206.
    ReponseSchema tuile = demander("pelmun", "/tuiles/t.pmtiles", {{"range", "bytes=2-4"}});
    EXPECT_EQ(tuile.statut, 206);
    EXPECT_EQ(std::get<Octets>(tuile.corps), (Octets{'2', '3', '4'}));
    EXPECT_EQ(demander("wikipedia", "/A/Eau").statut, 404);
    // Must stay right after the wikipedia request, since the next demander overwrites dernier_fil.
    EXPECT_NE(dernier_fil, std::this_thread::get_id()) << "an archive is never read on the window's thread";
    EXPECT_EQ(demander("relief", "/12/1/2.png").statut, 404);
}

TEST_F(Application, OnlyTheInterfacesOwnPagesReachTheCommands) {
    // Reached the command, which asks for its argument.
    const auto locale = poster("definir_langue", "interface://app/index.html");
    // Stops the test here if the call succeeded, because the next lines dereference the message.
    ASSERT_TRUE(locale);
    EXPECT_NE(locale->find("langue"), std::string::npos) << *locale;
    EXPECT_EQ(locale->find("ACL"), std::string::npos) << *locale;
    for (const char* page : {"wikipedia://localhost/A/Eau", "pelmun://localhost/x.html", "https://exemple.org/"})
        EXPECT_EQ(poster("definir_langue", page), "Command definir_langue not allowed by ACL") << page;
}

TEST_F(Application, RunEventsQueueOpeningsAndStopServicesOnce) {
    traiter_evenement(*noyau, {EvenementExecution::Nature::ouverture, {"file:///x/sortie.gpx", "file:///x/a.pdf"}});
    auto ouvertures = noyau->etats().chercher<EtatOuvertures>();
    ASSERT_TRUE(ouvertures);
    // Two addresses came in, but one is queued and the interface hears a single event.
    EXPECT_EQ(ouvertures->file.size(), 1u);
    ASSERT_EQ(coquille->emis.size(), 1u);
    EXPECT_EQ(coquille->emis[0].first, "ouverture");

    // Each number is the expected place in the stopping order. Registration runs 3, 1, 2, so the
    // result 1, 2, 3 shows that the order follows the service and not the registration.
    std::vector<int> ordre;
    auto services = noyau->etats().chercher<ServicesEnCours>();
    ASSERT_TRUE(services);
    services->inscrire(Service::liaison_foyer, [&] { ordre.push_back(3); });
    services->inscrire(Service::serveurs_modele, [&] { ordre.push_back(1); });
    // A service that throws while stopping must not keep the later ones from being stopped.
    services->inscrire(Service::dictee, [&] { throw Erreur("déjà arrêtée"); });
    services->inscrire(Service::itineraires, [&] { ordre.push_back(2); });
    traiter_evenement(*noyau, {EvenementExecution::Nature::sortie, {}});
    // The second exit must add nothing to ordre.
    traiter_evenement(*noyau, {EvenementExecution::Nature::sortie, {}});
    EXPECT_EQ(ordre, (std::vector<int>{1, 2, 3}));
}

TEST(Demarrage, TheContextIsBuiltOnAnEightMebibyteStack) {
    std::size_t taille = 0;
    // The size is read inside the callback because pthread_self names the thread that runs it.
    executer_sur_grande_pile([&] {
        pthread_attr_t a;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &a), 0);
        pthread_attr_getstacksize(&a, &taille);
        pthread_attr_destroy(&a);
    });
    EXPECT_GE(taille, 8u << 20);
    // An exception thrown on the big stack must reach the caller.
    EXPECT_THROW(executer_sur_grande_pile([] { throw Erreur("contexte"); }), Erreur);
}

TEST(Demarrage, TheOpeningsFolderIsRemovedAndALinkThereOnlyAsALink) {
    tarvik::test::DossierTemporaire tmp;
    tmp.ecrire("tarvik-ouvertures/a/b.gpx", "x");
    // The argument is the parent folder, and the function finds tarvik-ouvertures inside it.
    effacer_dossier_ouvertures(tmp.chemin().string());
    EXPECT_FALSE(std::filesystem::exists(tmp / "tarvik-ouvertures"));
    tmp.ecrire("cible/garde.txt", "x");
    std::filesystem::create_directory_symlink(tmp / "cible", tmp / "tarvik-ouvertures");
    effacer_dossier_ouvertures(tmp.chemin().string());
    // Looks at the link itself, while the next line makes sure its target was not emptied through
    // it.
    EXPECT_FALSE(std::filesystem::is_symlink(tmp / "tarvik-ouvertures"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "cible/garde.txt"));
}

}  // namespace
}  // namespace tarvik::app
