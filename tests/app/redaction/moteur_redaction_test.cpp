// The writing aids' access to the assistant's engine against the fake
// llama-server (an injected start), and the commands' refusals through the
// real registry: no child, log or pid file before a model may run.
#include "app/redaction/moteur_redaction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <future>
#include <map>
#include <thread>

#include "app/assistant/arret_serveurs.h"
#include "app/parametres/etat_parametres.h"
#include "moteur/commun/ressources.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/moteur/assistant/faux_llama.h"

namespace tarvik::ressources {
std::span<const Ressource> dictionnaires_interface();
}

namespace tarvik::app {
namespace {

using nlohmann::json;
using tarvik::test::message_erreur;

const std::vector<redaction::MessageDiscussion> messages{{"system", "Consignes"}, {"user", "Données :\n\"\"\"\nx\n\"\"\""}};

bool processus_existe(pid_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

struct Banc {
    tarvik::test::FauxLlama faux;
    tarvik::test::VariableTemporaire modele{"PELMUN_MODELE", "modeles/modele.gguf"};
    std::shared_ptr<EtatAppareil> appareil =
        std::make_shared<EtatAppareil>(faux.dossier / "appareil.json", ReglagesAppareil{});
    EtatAssistant etat{faux.dossier.chemin(), std::nullopt, appareil};
    int demarrages = 0;
    bool avec_discussion = true;

    Demarreur demarrer = [this](EtatAssistant&, foyer::Territoire) {
        ++demarrages;
        auto vecteurs = assistant::lancer_llama_server(faux.modele, tarvik::test::port_libre(),
                                                       assistant::ModeServeur::Vecteurs, {}, faux.journal());
        std::optional<assistant::ServeurLlama> discussion;
        if (avec_discussion)
            discussion.emplace(assistant::lancer_llama_server(faux.modele, tarvik::test::port_libre(),
                                                              assistant::ModeServeur::Discussion, {},
                                                              faux.journal("app-discussion.log")));
        return assistant::MoteurAssistant{.index = base::Connexion::ouvrir(":memory:", base::Connexion::Acces::lecture_ecriture_creation),
                                          .serveur_vecteurs = std::move(vecteurs),
                                          .serveur_discussion = std::move(discussion),
                                          .modele = "modele",
                                          .palier = Palier::complet};
    };
    std::string rediger(foyer::Territoire territoire = foyer::Territoire::france) {
        return moteur_redaction(etat, territoire, messages, 50, [](const std::string&) {}, demarrer);
    }
    void palier(std::optional<Palier> p) {
        ReglagesAppareil r;
        r.palier_ia = p;
        enregistrer_reglages_appareil(*appareil, r);
    }
};

TEST(MoteurRedaction, DemarreUneFoisPuisRemplaceLeMoteurQuandUnServeurMeurt) {
    Banc b;
    b.faux.scenario({{"discussion", {{"morceaux", {"Bon", "jour"}}}}});
    EXPECT_EQ(b.rediger(), "Bonjour");
    EXPECT_EQ(b.rediger(), "Bonjour");
    EXPECT_EQ(b.demarrages, 1);
    ASSERT_TRUE(b.etat.moteur && b.etat.moteur->serveur_discussion);
    const pid_t discussion = b.etat.moteur->serveur_discussion->pid();
    const pid_t vecteurs = b.etat.moteur->serveur_vecteurs.pid();

    ::kill(discussion, SIGKILL);
    tarvik::test::attendre_fin_enfant(discussion);
    EXPECT_EQ(b.rediger(), "Bonjour");
    EXPECT_EQ(b.demarrages, 2);
    EXPECT_NE(b.etat.moteur->serveur_discussion->pid(), discussion);
    // The whole engine went: its living child too, reaped.
    EXPECT_FALSE(processus_existe(vecteurs));
    EXPECT_FALSE(processus_existe(discussion));
}

TEST(MoteurRedaction, UsageNoteSeulementApresUnFluxComplet) {
    Banc b;
    b.faux.scenario({{"discussion", {{"statut", 500}, {"message", "plus de mémoire"}}}});
    EXPECT_NE(message_erreur([&] { b.rediger(); }).find("plus de mémoire"), std::string::npos);
    EXPECT_FALSE(dernier_usage(b.etat));
    b.faux.scenario({{"discussion", {{"morceaux", {"ok"}}}}});
    const auto avant = std::chrono::steady_clock::now();
    b.rediger();
    ASSERT_TRUE(dernier_usage(b.etat));
    EXPECT_GE(*dernier_usage(b.etat), avant);
}

// A cap set on the state reaches the engine it installs: the drafting asks
// for no more tokens than the cap, and a cap above the budget changes nothing.
TEST(MoteurRedaction, UnPlafondDeJetonsBorneLaGenerationSansLaRelever) {
    Banc b;
    b.faux.scenario({{"discussion", {{"morceaux", {"ok"}}}}});
    const auto max_tokens = [&] {
        return json::parse(b.faux.requetes().back()["corps"].get<std::string>())["max_tokens"].get<int>();
    };
    b.etat.jetons_max_generation = 20;
    b.rediger();
    EXPECT_EQ(max_tokens(), 20);
    arreter_serveur_modele(b.etat);
    b.etat.jetons_max_generation = 80;
    b.rediger();
    EXPECT_EQ(max_tokens(), 50);
}

// The pages show the aids' sentences, which follow the household's
// territory, in the device's language through the interface's
// dictionaries: each must be there word for word in French (placeholders
// filled), with its English twin.
void attendre_au_dictionnaire(const std::string& cle, const std::string& texte,
                              const std::map<std::string, std::string>& valeurs = {}) {
    const auto section = [](std::string_view nom) {
        const Ressource* r = trouver_ressource(ressources::dictionnaires_interface(), nom);
        return r ? json::parse(r->texte())["redaction_coeur"] : json::object();
    };
    static const json fr = section("fr.json"), en = section("en.json");
    std::string modele = fr.value(cle, std::string("(none)"));
    for (const auto& [nom, valeur] : valeurs) modele.replace(modele.find("{" + nom + "}"), nom.size() + 2, valeur);
    EXPECT_EQ(modele, texte) << cle;
    EXPECT_TRUE(en.contains(cle)) << cle << " has no English";
}

// The stop waits for no budget: the drafting ends at the piece after it,
// the engine goes, and a stop asked before a drafting never ends the next.
TEST(MoteurRedaction, UnArretFinitLaRedactionAuMorceauSuivant) {
    Banc b;
    b.faux.scenario({{"discussion", {{"nombre", 40}, {"delai_ms", 100}}}});
    std::atomic<int> morceaux = 0;
    std::promise<void> premier;
    auto resultat = std::async(std::launch::async, [&] {
        return message_erreur([&] {
            moteur_redaction(b.etat, foyer::Territoire::france, messages, 50,
                             [&](const std::string&) {
                                 if (morceaux++ == 0) premier.set_value();
                             },
                             b.demarrer);
        });
    });
    premier.get_future().wait();
    const auto debut = std::chrono::steady_clock::now();
    arreter_serveur_modele(b.etat);
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(2));
    attendre_au_dictionnaire("arretee", resultat.get());
    EXPECT_LT(morceaux, 10);
    EXPECT_FALSE(b.etat.moteur);
    EXPECT_FALSE(dernier_usage(b.etat));

    b.faux.scenario({{"discussion", {{"morceaux", {"Bon", "jour"}}}}});
    EXPECT_EQ(b.rediger(), "Bonjour");
    EXPECT_EQ(b.demarrages, 2);
    arreter_serveur_modele(b.etat);
    EXPECT_EQ(b.rediger(), "Bonjour");

    b.faux.scenario({{"discussion", {{"nombre", 40}, {"delai_ms", 100}}}});
    std::thread arret;
    EXPECT_EQ(message_erreur([&] {
                  moteur_redaction(b.etat, foyer::Territoire::royaume_uni, messages, 50,
                                   [&](const std::string&) {
                                       if (!arret.joinable()) arret = std::thread([&] { arreter_serveur_modele(b.etat); });
                                   },
                                   b.demarrer);
              }),
              "Drafting stopped on request.");
    arret.join();
}

TEST(MoteurRedaction, AucunModeleDeRedaction) {
    const std::string fr =
        "Aucun modèle de rédaction ne tient sur cet appareil : installez le pack Assistant IA, ou choisissez un palier "
        "d'assistant plus élevé dans les Paramètres.";
    // Tier extraits-seuls: refused before any start, nothing left on disk.
    Banc b;
    b.palier(Palier::extraits_seuls);
    EXPECT_EQ(message_erreur([&] { b.rediger(); }), fr);
    EXPECT_EQ(message_erreur([&] { b.rediger(foyer::Territoire::etats_unis); }),
              "No writing model fits this device: install the AI Assistant pack, or choose a higher assistant level in "
              "Settings.");
    EXPECT_EQ(b.demarrages, 0);
    EXPECT_TRUE(b.faux.enregistrements().empty());
    EXPECT_FALSE(std::filesystem::exists(b.faux.dossier / "index"));

    // A tier with a chat model, but the start gave no chat server: the same, after the start.
    Banc sans;
    sans.avec_discussion = false;
    EXPECT_EQ(message_erreur([&] { sans.rediger(); }), fr);
    EXPECT_EQ(sans.demarrages, 1);
}

// The commands through the registry, with the real start: what they refuse
// never reaches it.
struct Installation {
    tarvik::test::FauxLlama faux;
    fs::path donnees = faux.dossier.chemin();
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    std::shared_ptr<EtatAppareil> appareil = std::make_shared<EtatAppareil>(donnees / "appareil.json", ReglagesAppareil{});
    std::shared_ptr<EtatAssistant> assistant = std::make_shared<EtatAssistant>(donnees, std::nullopt, appareil);
    test::BancCommandes banc;

    Installation() {
        banc.etats.enregistrer(foyer);
        banc.etats.enregistrer(assistant);
        banc.etats.enregistrer(std::make_shared<EtatParametres>(donnees / "parametres.json",
                                                                donnees / "parametres-personnels.json",
                                                                Parametres::par_defaut()));
    }
    void territoire(std::optional<std::string> valeur) {
        std::lock_guard verrou(foyer->verrou);
        foyer::ecrire_reglage(foyer->connexion, "territoire", valeur);
    }
    std::string erreur(const std::string& commande, const json& arguments) {
        const auto r = banc.appeler(commande, arguments);
        EXPECT_TRUE(r.erreur) << commande;
        return r.erreur.value_or("");
    }
    bool rien_de_lance() const {
        return faux.enregistrements().empty() && !std::filesystem::exists(donnees / "index");
    }
};

TEST(CommandesRedaction, RefusAvantToutServeur) {
    Installation inst;
    const json lignes_blanches{{"lignes", json::array({{{"heure", "9:00"}, {"texte", " "}}})}, {"auFil", 1}};
    EXPECT_EQ(inst.erreur("point_de_situation", lignes_blanches), "Aucune entrée du carnet à résumer.");
    inst.territoire("xx");
    EXPECT_EQ(inst.erreur("resumer_ecoute", lignes_blanches), "Aucune transcription à résumer.");
    inst.territoire(" UK ");
    EXPECT_EQ(inst.erreur("point_de_situation", lignes_blanches), "No logbook entry to summarise.");
    EXPECT_EQ(inst.erreur("raccourcir_message", {{"texte", std::string(1201, 'a')}, {"prive", false}, {"auFil", 1}}),
              "Message too long to shorten (1201 characters, 1200 at most): split it.");
    EXPECT_EQ(inst.erreur("completer_article_dicte", {{"texte", " "}, {"article", json::object()}, {"aujourdHui", "2026-01-01"}}),
              "Dictate a single item.");
    EXPECT_EQ(inst.erreur("rediger_compte_rendu", {{"note", ""}, {"auFil", 1}}), "Write or dictate the note first.");
    inst.territoire(std::nullopt);

    // Arguments of the wrong shape.
    for (const json& lignes : {json::array({{{"heure", "9:00"}}}), json::array({{{"heure", 9}, {"texte", "a"}}}), json("x")})
        EXPECT_NE(inst.erreur("point_de_situation", {{"lignes", lignes}, {"auFil", 1}}).find("lignes"), std::string::npos)
            << lignes;
    // A repeated field refuses the body.
    auto repondeur = std::make_shared<test::RepondeurEnregistreur>();
    ASSERT_TRUE(inst.banc.registre.aiguiller_commande_app(
        Appel{"point_de_situation",
              Corps::depuis_json(R"({"lignes":[{"heure":"9:00","heure":"9:01","texte":"a"}],"auFil":1})"),
              {}, "main", Reponse(repondeur)},
        inst.banc.etats, inst.banc.pont, inst.banc.execution));
    ASSERT_TRUE(repondeur->attendre());
    EXPECT_TRUE(repondeur->erreur());
    EXPECT_NE(inst.erreur("rediger_reactions",
                          {{"habitationId", 1}, {"scenario", "inondation"}, {"depart", "fuir"}, {"situation", ""}, {"auFil", 1}})
                  .find("depart"),
              std::string::npos);

    // A tier without a writing model: refused before the start.
    ReglagesAppareil r;
    r.palier_ia = Palier::extraits_seuls;
    enregistrer_reglages_appareil(*inst.appareil, r);
    EXPECT_TRUE(inst.erreur("point_de_situation", {{"lignes", json::array({{{"heure", "9:00"}, {"texte", "a"}}})}, {"auFil", 1}})
                    .starts_with("Aucun modèle de rédaction ne tient sur cet appareil"));
    EXPECT_TRUE(inst.rien_de_lance());
}

TEST(CommandesRedaction, LesRefusFrancaisOntLeurJumeauDansLesDictionnaires) {
    Installation inst;
    attendre_au_dictionnaire("note_vide", inst.erreur("rediger_compte_rendu", {{"note", " "}, {"auFil", 1}}));
    attendre_au_dictionnaire("note_longue",
                             inst.erreur("rediger_compte_rendu", {{"note", std::string(4001, 'a')}, {"auFil", 1}}),
                             {{"n", "4001"}, {"max", "4000"}});
    attendre_au_dictionnaire("carnet_vide", inst.erreur("point_de_situation", {{"lignes", json::array()}, {"auFil", 1}}));
    {
        // A chat model but no library: the real start refuses before any server.
        tarvik::test::VariableTemporaire modele{"PELMUN_MODELE", "modeles/modele.gguf"};
        attendre_au_dictionnaire("non_indexee",
                                 inst.erreur("rediger_compte_rendu", {{"note", "On a coupé le gaz."}, {"auFil", 1}}));
        EXPECT_TRUE(inst.rien_de_lance());
    }
    ReglagesAppareil r;
    r.palier_ia = Palier::extraits_seuls;
    enregistrer_reglages_appareil(*inst.appareil, r);
    attendre_au_dictionnaire("aucun_modele",
                             inst.erreur("rediger_compte_rendu", {{"note", "On a coupé le gaz."}, {"auFil", 1}}));

    Banc b;
    b.faux.scenario({{"discussion", {{"morceaux", {"## ", "\"\""}}}}});
    attendre_au_dictionnaire("rien_redige", message_erreur([&] {
        redaction::rediger_avec_modele(generation_assistant(b.etat, foyer::Territoire::france, b.demarrer), false,
                                       "Consignes", "x", 50, [](const std::string&) {});
    }));
}

}  // namespace
}  // namespace tarvik::app
