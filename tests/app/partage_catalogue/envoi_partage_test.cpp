// Catalogue sharing's file, commands and passes, against a web service on the loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/partage_catalogue/partage_catalogue.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "tests/app/commandes_kit.h"
#include "tests/app/service_web_factice.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;
using O = OrigineObjet;
using tarvik::test::lire_texte;

// Names "Objet 0" to "Objet n-1", all of origin libre, whose keys are written "inventaire:objet 0"
// and so on.
std::vector<ObjetCree> noms(int n) {
    std::vector<ObjetCree> v;
    for (int i = 0; i < n; ++i) v.push_back({"Objet " + std::to_string(i), O::libre, "", std::nullopt});
    return v;
}

// Each test gets a fresh folder, a fixed clock and a local service. The declaration order is
// binding: etat is initialised through nouvel_etat, which reads dossier, horloge and collecte, so
// these three must come before it.
class Partage : public ::testing::Test {
protected:
    Partage() {
        banc.etats.enregistrer(etat);
    }
    // The collector reads *collecte at each call, not once, so a test can change the names or put
    // an error in their place after the state is built.
    std::shared_ptr<EtatPartageCatalogue> nouvel_etat(DelaisPartageCatalogue delais = {}) {
        return std::make_shared<EtatPartageCatalogue>(
            dossier / "partage-catalogue.json", [this]() -> ResultatObjetsCrees { return *collecte; }, horloge,
            std::move(delais));
    }
    void fichier(const PartageCatalogue& p) { ecrire_partage_catalogue(*etat, p); }
    PartageCatalogue lu() { return lire_partage_catalogue(*etat); }
    // Besides counting, checks that each event has the expected name and a null payload. The
    // bridge's lock is held throughout because a pass started by a command emits from another
    // thread.
    std::size_t evenements() {
        auto& p = static_cast<test::PontEnregistreur&>(*banc.pont);
        std::lock_guard v(p.mutex_);
        for (const auto& [nom, charge] : p.evenements) {
            EXPECT_EQ(nom, "partage-catalogue-maj");
            EXPECT_TRUE(charge.is_null());
        }
        return p.evenements.size();
    }
    // The names of each batch received, in order.
    std::vector<std::size_t> lots() {
        std::vector<std::size_t> tailles;
        for (const auto& r : service.recus()) {
            EXPECT_EQ(r.chemin, "/api/objets-crees");
            tailles.push_back(nlohmann::json::parse(r.corps)["objets"].size());
        }
        return tailles;
    }
    // Runs one pass on the calling thread and returns what it wrote to stderr; an empty string
    // means it had nothing to report.
    std::string passe() {
        testing::internal::CaptureStderr();
        partager_objets_crees(*etat, banc.pont);
        return testing::internal::GetCapturedStderr();
    }

    tarvik::test::DossierTemporaire dossier;
    // In milliseconds, while the file stores whole seconds: this instant is recorded as
    // 1,700,000,000, the 123 ms dropped.
    tarvik::test::HorlogeFixe horloge{1'700'000'000'123};
    // Holds either the names with their territory or, when assigned a plain string, the error of a
    // failed collection.
    std::shared_ptr<ResultatObjetsCrees> collecte =
        std::make_shared<ResultatObjetsCrees>(ObjetsCrees{noms(3), "uk"});
    std::shared_ptr<EtatPartageCatalogue> etat = nouvel_etat();
    test::BancCommandes banc;
    test::ServiceWebFactice service;
};

TEST_F(Partage, FileRoundTripsCompactAndBadFilesGiveTheirSentence) {
    fichier({true, "0.1.62", {"inventaire:a b", "sac:c"}, 1'700'000'000});
    // Compared as text, so the order of the keys and the absence of spaces are part of what is
    // checked.
    EXPECT_EQ(lire_texte(etat->chemin),
              R"({"accord":true,"version":"0.1.62","envoyes":["inventaire:a b","sac:c"],"envoye_le":1700000000})");
    EXPECT_EQ(lu(), (PartageCatalogue{true, "0.1.62", {"inventaire:a b", "sac:c"}, 1'700'000'000}));
    // Readable and writable by the owner alone.
    EXPECT_EQ((fs::status(etat->chemin).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);

    dossier.ecrire("partage-catalogue.json", R"({"autre":[1],"accord":null})");
    EXPECT_EQ(lu(), PartageCatalogue{}) << "unknown keys are skipped, the others default";

    // Covers broken syntax, trailing text, a wrong top-level type, a duplicate key and wrong value
    // types, including a fractional time. The last row holds a byte that is not valid UTF-8 and
    // expects the bare sentence, with no detail after it.
    const std::pair<const char*, const char*> cas[] = {
        {"{", "Partage du catalogue illisible : "},
        {"{} x", "Partage du catalogue illisible : "},
        {"[]", "Partage du catalogue illisible : "},
        {R"({"accord":true,"accord":false})", "Partage du catalogue illisible : "},
        {R"({"accord":1})", "Partage du catalogue illisible : "},
        {R"({"envoyes":["a",2]})", "Partage du catalogue illisible : "},
        {R"({"envoye_le":1.5})", "Partage du catalogue illisible : "},
        {R"({"version":3})", "Partage du catalogue illisible : "},
        {"{\"version\":\"\xff\"}", "Partage du catalogue illisible."},
    };
    for (const auto& [texte, debut] : cas) {
        dossier.ecrire("partage-catalogue.json", texte);
        try {
            lu();
            ADD_FAILURE() << texte << " was read";
        } catch (const Erreur& e) {
            const std::string m = e.what();
            // rfind from position 0 tests for a prefix, since the detail that follows depends on
            // the error.
            EXPECT_EQ(m.rfind(debut, 0), 0u) << texte << " → " << m;
            EXPECT_TRUE(m.ends_with(".")) << m;
        }
    }

    // A locked protected folder refuses reading and writing, file or not.
    tarvik::test::DossierTemporaire verrouille;
    chiffrement::enregistrer_dossier_protege(verrouille.chemin(), nullptr);
    const EtatPartageCatalogue ferme(verrouille / "partage-catalogue.json", [] { return ResultatObjetsCrees{}; });
    // Both operations run through the same check, so reading must fail with the locked message
    // even though the file does not exist.
    for (const auto& operation : {std::function<void()>([&] { lire_partage_catalogue(ferme); }),
                                  std::function<void()>([&] { ecrire_partage_catalogue(ferme, {}); })}) {
        try {
            operation();
            ADD_FAILURE() << "a locked folder was used";
        } catch (const Erreur& e) {
            EXPECT_STREQ(e.what(), chiffrement::message_verrouille);
        }
    }
    EXPECT_FALSE(fs::exists(verrouille / "partage-catalogue.json"));
}

TEST(CleObjetCree, OneKeyPerNormalisedNameAndOrigin) {
    // The double space and the capitals vanish in the key, so a and b share one although their
    // genre_proche differs. The same name with another origin, as in c, is a separate object.
    const ObjetCree a{"Groupe  de Secours", O::libre, "", std::nullopt};
    const ObjetCree b{"groupe de secours", O::libre, "", "groupe-electrogene"};
    const ObjetCree c{"Groupe de secours", O::sac, "", std::nullopt};
    const ObjetCree d{"Bougies", O::stock, "fetes", std::nullopt};
    EXPECT_EQ(cle_objet_cree(a), "inventaire:groupe de secours");
    EXPECT_EQ(cle_objet_cree(b), cle_objet_cree(a));
    EXPECT_EQ(cle_objet_cree(c), "sac:groupe de secours");
    EXPECT_EQ(cle_objet_cree(d), "stock:bougies");
    // Of a, c, b, d, the first known key removes a and b; the second matches nothing. The rest
    // keep their order.
    EXPECT_EQ(objets_crees_a_partager({"inventaire:groupe de secours", "stock:autre"}, {a, c, b, d}),
              (std::vector<ObjetCree>{c, d}));
    EXPECT_EQ(objet_cree_en_json(b).dump(),
              R"({"nom":"groupe de secours","origine":"inventaire","categorie":"","genre_proche":"groupe-electrogene"})");
    EXPECT_EQ(objet_cree_en_json(d).dump(), R"({"nom":"Bougies","origine":"stock","categorie":"fetes","genre_proche":null})");
}

TEST_F(Partage, StateWithoutAFileListsEveryNameAndCreatesNothing) {
    const auto r = banc.appeler("etat_partage_catalogue");
    ASSERT_FALSE(r.erreur) << *r.erreur;
    // Here the raw text is compared, key order included. Further down the parsed result is dumped
    // instead, and its keys come out sorted alphabetically.
    EXPECT_EQ(r.texte,
              R"({"accord":null,"a_partager":[)"
              R"({"nom":"Objet 0","origine":"inventaire","categorie":"","genre_proche":null},)"
              R"({"nom":"Objet 1","origine":"inventaire","categorie":"","genre_proche":null},)"
              R"({"nom":"Objet 2","origine":"inventaire","categorie":"","genre_proche":null}],)"
              R"("envoyes":0,"envoye_le":null})");
    // Looking at the state must not create the file, or an unanswered question would leave a
    // trace.
    EXPECT_FALSE(fs::exists(etat->chemin));

    // Neither the consent nor the version filters the view; delivered keys do.
    fichier({false, "0.1.63", {"inventaire:objet 1"}, 12});
    EXPECT_EQ(banc.appeler("etat_partage_catalogue").resultat->dump(),
              R"({"a_partager":[{"categorie":"","genre_proche":null,"nom":"Objet 0","origine":"inventaire"},)"
              R"({"categorie":"","genre_proche":null,"nom":"Objet 2","origine":"inventaire"}],)"
              R"("accord":false,"envoye_le":12,"envoyes":1})");

    *collecte = std::string("lecture de la table objets: disque plein");
    // The collector's error reaches the page as it is, without a prefix; a pass puts one in front
    // of the same text.
    EXPECT_EQ(banc.appeler("etat_partage_catalogue").erreur, "lecture de la table objets: disque plein");
    dossier.ecrire("partage-catalogue.json", "{");
    EXPECT_TRUE(banc.appeler("etat_partage_catalogue").erreur->starts_with("Partage du catalogue illisible : "));
}

TEST_F(Partage, ConsentIsRecordedAndOnlyAYesStartsAPass) {
    auto r = banc.appeler("choisir_partage_catalogue", {{"accord", false}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    // The version stays empty after a refusal, so a later yes still finds this version to be done.
    EXPECT_EQ(lire_texte(etat->chemin), R"({"accord":false,"version":"","envoyes":[],"envoye_le":null})");
    EXPECT_EQ(r.resultat->at("accord"), false);
    EXPECT_EQ(r.resultat->at("a_partager").size(), 3u);

    r = banc.appeler("choisir_partage_catalogue", {{"accord", true}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(r.resultat->at("accord"), true);
    ASSERT_TRUE(service.attendre_recus(1));
    // The request reaches the service before the pass writes its file, so its arrival is not
    // enough. This polls for up to 5 seconds, 500 times 10 ms, until the version appears.
    for (int i = 0; i < 500 && lu().version.empty(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(lu(), (PartageCatalogue{true, "0.1.63", {"inventaire:objet 0", "inventaire:objet 1", "inventaire:objet 2"},
                                      1'700'000'000}));
    EXPECT_EQ(lots(), std::vector<std::size_t>{3}) << "the false answer started no pass";
    // The event gets a wait of its own: the file may already be written when it has not been
    // emitted yet.
    for (int i = 0; i < 500 && evenements() == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(evenements(), 1u);

    EXPECT_TRUE(banc.appeler("choisir_partage_catalogue", {{"oui", true}}).erreur) << "missing argument";
}

TEST_F(Partage, ManyNamesGoInBatchesOf200AndTheVersionMarksTheCompletePass) {
    *collecte = ObjetsCrees{noms(450), "us"};
    fichier({true, "", {}, std::nullopt});
    EXPECT_EQ(passe(), "");
    EXPECT_EQ(lots(), (std::vector<std::size_t>{200, 200, 50}));
    // Parsed with the ordered type because the next checks depend on the order in which the keys
    // were sent; the plain type would sort them.
    const auto premier = nlohmann::ordered_json::parse(service.recus()[0].corps);
    EXPECT_EQ(premier["version"], "0.1.63");
    EXPECT_EQ(premier["territoire"], "us");
    EXPECT_EQ(premier.begin().key() + "," + std::next(premier.begin()).key(), "version,territoire");
    // The third batch starts at name 400, so its index 49 is "Objet 449", the last one.
    EXPECT_EQ(nlohmann::json::parse(service.recus()[2].corps)["objets"][49]["nom"], "Objet 449");
    const PartageCatalogue p = lu();
    EXPECT_EQ(p.envoyes.size(), 450u);
    EXPECT_EQ(p.envoyes[449], "inventaire:objet 449");
    EXPECT_EQ(p.version, "0.1.63");
    EXPECT_EQ(p.envoye_le, 1'700'000'000);
    EXPECT_EQ(evenements(), 1u);

    // Once complete for this version, nothing more goes, even new names.
    *collecte = ObjetsCrees{noms(460), "us"};
    EXPECT_EQ(passe(), "");
    // The ten added names are held back because the recorded version equals the running one; the
    // service still counts the three requests of the first pass.
    EXPECT_EQ(service.recus().size(), 3u);
}

TEST_F(Partage, ABatchNotDeliveredNowKeepsWhatArrivedAndTheNextPassSendsTheRest) {
    *collecte = ObjetsCrees{noms(450), "fr"};
    fichier({true, "0.1.62", {}, std::nullopt});
    // Queued answers: the first batch is accepted, the second gets a 503, which counts as
    // temporary.
    service.repondre({{200, ""}, {503, "<html>indisponible</html>"}});
    EXPECT_TRUE(passe().starts_with("Objets créés pas encore partis : "));
    PartageCatalogue p = lu();
    EXPECT_EQ(p.envoyes.size(), 200u);
    // The old version is kept, and that is what lets the next pass continue; the 200 recorded keys
    // keep it from sending the first batch twice.
    EXPECT_EQ(p.version, "0.1.62");
    EXPECT_EQ(evenements(), 1u);

    horloge.avancer_ms(60'000);
    EXPECT_EQ(passe(), "");
    // The list covers both passes: one batch accepted, one failed, then the failed 200 again and
    // the last 50.
    EXPECT_EQ(lots(), (std::vector<std::size_t>{200, 200, 200, 50}));
    p = lu();
    EXPECT_EQ(p.envoyes.size(), 450u);
    EXPECT_EQ(p.version, "0.1.63");
    // The clock moved 60,000 ms, so the stored time is 60 seconds later than the first pass would
    // have written.
    EXPECT_EQ(p.envoye_le, 1'700'000'060);
    EXPECT_EQ(evenements(), 2u);
}

TEST_F(Partage, ARefusalForGoodCompletesTheVersionWithoutRecordingTheBatch) {
    const std::pair<std::string, std::string> cas[] = {
        {R"({"erreur":"liste trop longue"})", "Objets créés refusés par le serveur : liste trop longue\n"},
        {R"({"erreur":4})", "Objets créés refusés par le serveur : le serveur a refusé l'envoi\n"},
    };
    for (const auto& [corps, ligne] : cas) {
        // Written again for each case: the previous one left the version complete, and the pass
        // would then do nothing.
        fichier({true, "", {"sac:ancien"}, 5});
        service.repondre({{400, corps}});
        EXPECT_EQ(passe(), ligne);
        // The version moves on so the same list is not offered again, but the keys and the time
        // stay as they were because nothing was accepted. The second body's "erreur" is not a
        // string, hence the general sentence.
        EXPECT_EQ(lu(), (PartageCatalogue{true, "0.1.63", {"sac:ancien"}, 5}));
    }
    EXPECT_EQ(evenements(), 0u);
}

TEST_F(Partage, APassDoesNothingWithoutConsentOnTheSameVersionOrOffline) {
    const PartageCatalogue cas[] = {{std::nullopt, "", {}, std::nullopt}, {false, "", {}, std::nullopt},
                                    {true, "0.1.63", {}, std::nullopt}};
    // The service is reachable during this loop, so the empty request list checked at the end
    // shows that these passes chose not to send.
    for (const auto& p : cas) {
        fichier(p);
        EXPECT_EQ(passe(), "");
        EXPECT_EQ(lu(), p);
    }
    const PartageCatalogue hors_ligne{true, "", {}, std::nullopt};
    fichier(hors_ligne);
    // Makes the service unreachable from here to the end of the test; declared earlier, it would
    // hide a wrong send in the loop above.
    const test::ServiceInjoignable hors_reseau;
    EXPECT_EQ(passe(), "");
    EXPECT_EQ(lu(), hors_ligne) << "unreachable: nothing written";
    EXPECT_TRUE(service.recus().empty());
    EXPECT_EQ(evenements(), 0u);
}

TEST_F(Partage, NothingLeftCompletesWithoutNetworkAndFailuresAreOneLine) {
    fichier({true, "", {"inventaire:objet 0", "inventaire:objet 1", "inventaire:objet 2"}, 9});
    // Being offline does not matter here: with each key already delivered, the pass marks the
    // version without any request.
    const test::ServiceInjoignable hors_reseau;  // not asked: nothing to send
    EXPECT_EQ(passe(), "");
    EXPECT_EQ(lu().version, "0.1.63");

    // The version is cleared again, otherwise the pass would end before calling the collector and
    // its error would not show.
    fichier({true, "", {}, std::nullopt});
    *collecte = std::string("lecture de la table objets: disque plein");
    EXPECT_EQ(passe(), "Partage des objets créés : lecture de la table objets: disque plein\n");
    dossier.ecrire("partage-catalogue.json", "{");
    EXPECT_TRUE(passe().starts_with("Partage des objets créés : Partage du catalogue illisible : "));
    EXPECT_EQ(evenements(), 0u);
}

// Thrown from the wait to leave a loop that does not end by itself.
struct Fin {};

TEST_F(Partage, TheThreadPassesAfter45sThenEvery300s) {
    auto durees = std::make_shared<std::vector<std::chrono::milliseconds>>();
    DelaisPartageCatalogue delais;
    // Replaces the real wait: it notes the duration and returns at once, so the test takes no 45
    // seconds. The third call throws, after two passes have run.
    delais.attendre = [durees](std::chrono::milliseconds d) {
        durees->push_back(d);
        if (durees->size() == 3) throw Fin{};
    };
    // Replaces the fixture's state, since the delays are given at construction; it uses the same
    // file, collector and clock.
    etat = nouvel_etat(delais);
    fichier({true, "", {}, std::nullopt});
    EXPECT_THROW(boucle_partage_catalogue(etat, banc.pont), Fin);
    EXPECT_EQ(*durees, (std::vector<std::chrono::milliseconds>{45s, 300s, 300s}));
    EXPECT_EQ(lots(), std::vector<std::size_t>{3}) << "two passes, the second finds the version done";
}

}  // namespace
}  // namespace tarvik::app
