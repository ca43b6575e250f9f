#include "app/dotation/dotation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "moteur/commun/fichiers.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using tarvik::test::lire_texte;

// Services that record what they are asked and fail where a test says.
struct Doubles {
    std::vector<std::string> journal;
    int panne_canal = 0;  // 1: the link, 2: the preset, 3: the description
    std::optional<CanalPrive> canal = CanalPrive{"Maison", "3f:a1:09"};
    std::set<std::string> installes;
    std::map<std::string, std::string> echecs;  // pack -> cause
    std::vector<foyer::Territoire> territoires;
    std::vector<std::optional<std::string>> serveurs;
    std::vector<json> avant;                             // the result file as each pack check finds it
    std::vector<std::pair<std::string, json>> pendant;  // and as each download finds it
    fs::path resultat;

    ServicesDotation services() {
        ServicesDotation s;
        s.appliquer_lien_canal = [this](const std::string& lien) { etape(1, "lien " + lien); };
        s.regler_prereglage_radio = [this](const std::string& lien) { etape(2, "préréglage " + lien); };
        s.decrire_canal_prive = [this] {
            etape(3, "description");
            return canal;
        };
        s.pack_installe = [this](const std::string& pack, foyer::Territoire t) {
            avant.push_back(json::parse(lire_texte(resultat)));
            territoires.push_back(t);
            return installes.contains(pack);
        };
        s.installer_pack = [this](const std::string& pack, const std::optional<std::string>& serveur) {
            pendant.emplace_back(pack, json::parse(lire_texte(resultat)));
            serveurs.push_back(serveur);
            if (echecs.contains(pack)) throw Erreur(echecs.at(pack)).avec_contexte("téléchargement de " + pack);
            installes.insert(pack);
            return InstallationPack{3, 48213};
        };
        return s;
    }
    void etape(int numero, std::string quoi) {
        journal.push_back(std::move(quoi));
        if (panne_canal == numero) throw Erreur("région inconnue").avec_contexte("lien refusé");
    }
};

class Profil : public ::testing::Test {
protected:
    Profil() { fs::create_directories(donnees); }

    fs::path fichier() const { return donnees / "dotation.json"; }
    fs::path deposer(const std::string& texte, mode_t droits = 0600) const {
        ecrire_fichier_protege(fichier(), octets_de(texte));
        ::chmod(fichier().c_str(), droits);
        return fichier();
    }
    ContexteDotation contexte(ServicesDotation services) {
        doubles.resultat = donnees / "dotation-resultat.json";
        return {donnees, parametres, foyer, std::move(services)};
    }
    ContexteDotation avec_doubles() { return contexte(doubles.services()); }
    json resultat() const { return json::parse(lire_texte(donnees / "dotation-resultat.json")); }
    bool present(const fs::path& p) const { return fs::exists(fs::symlink_status(p)); }

    tarvik::test::DossierTemporaire dossier;
    fs::path donnees = dossier / "donnees";
    std::shared_ptr<EtatParametres> parametres = creer_etat_parametres(donnees);
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>();
    Doubles doubles;
};

TEST_F(Profil, AnEmptyProfileGivesTheEmptyFinishedRecordInOrder) {
    deposer("  {}\n");
    lire_dotation(avec_doubles());
    EXPECT_EQ(lire_texte(donnees / "dotation-resultat.json"),
              "{\n  \"titulaire\": \"\",\n  \"canal\": null,\n  \"indicatif\": \"\",\n  \"mode_dedie\": null,\n"
              "  \"telechargements\": [],\n  \"erreurs\": [],\n  \"termine\": true\n}");
    EXPECT_FALSE(present(fichier()));
    struct stat info {};
    ASSERT_EQ(::stat((donnees / "dotation-resultat.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the result names the holder";
    EXPECT_TRUE(doubles.journal.empty());
}

TEST_F(Profil, ProfilesThatCannotBeReadAreRemovedWithOneErrorLine) {
    struct Cas {
        std::string texte;
        std::string erreur;  // empty: read and applied
    };
    const Cas cas[] = {
        {R"({"mode_dedie": null, "inconnue": [1, 2]})", ""},
        {R"({"titulaire": "Jeanne")", "dotation illisible: JSON invalide"},
        {R"({"canal": "a", "canal": "b"})", "dotation illisible: JSON invalide : clé « canal » en double"},
        {R"({} {})", "dotation illisible: JSON invalide"},
        {R"([])", "dotation illisible: la dotation doit être un objet JSON"},
        {R"({"packs": "atlas"})", "dotation illisible: « packs » doit être une liste de textes"},
        {R"({"packs": ["atlas", 3]})", "dotation illisible: « packs » doit être une liste de textes"},
        {R"({"titulaire": null})", "dotation illisible: « titulaire » doit être un texte"},
        {R"({"mode_dedie": "oui"})", "dotation illisible: « mode_dedie » doit être vrai ou faux"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        deposer(c.texte);
        lire_dotation(avec_doubles());
        const json r = resultat();
        EXPECT_FALSE(present(fichier())) << "spent either way";
        EXPECT_TRUE(r["termine"].get<bool>());
        EXPECT_EQ(r["titulaire"], "");
        EXPECT_TRUE(r["mode_dedie"].is_null());
        if (c.erreur.empty()) {
            EXPECT_TRUE(r["erreurs"].empty()) << r.dump();
            continue;
        }
        ASSERT_EQ(r["erreurs"].size(), 1u);
        EXPECT_EQ(r["erreurs"][0].get<std::string>().rfind(c.erreur, 0), 0u) << r["erreurs"][0];
    }
}

TEST_F(Profil, AWholeProfileIsAppliedInOrderAndReportedAsItGoes) {
    foyer::ecrire_reglage(foyer->connexion, "territoire", "us");
    doubles.installes = {"carte-base"};
    doubles.echecs = {{"inconnu", "pack inconnu : inconnu"}};
    deposer(R"({"titulaire": "Jeanne Martin", "canal": "  lien-abc\t", "indicatif": " F4XYZ ",
               "packs": ["carte-base", "guides", "guides", "inconnu", "meteo"],
               "serveur_packs": "https://packs.exemple.test/", "mode_dedie": true})");
    lire_dotation(avec_doubles());

    EXPECT_FALSE(present(fichier()));
    EXPECT_EQ(doubles.journal, (std::vector<std::string>{"lien lien-abc", "préréglage lien-abc", "description"}));
    EXPECT_EQ(parametres_courants(*parametres).messagerie.indicatif, "F4XYZ");
    const json r = resultat();
    EXPECT_EQ(r["titulaire"], "Jeanne Martin");
    EXPECT_EQ(r["canal"], "Maison (3f:a1:09)");
    EXPECT_EQ(r["indicatif"], "F4XYZ");
    EXPECT_EQ(r["mode_dedie"], "non activé : Le mode dédié n'existe que sur les terminaux Android.");
    EXPECT_EQ(r["telechargements"], json::parse(R"([
        {"pack": "carte-base", "etat": "déjà installé"},
        {"pack": "guides", "etat": "installé : 3 fichier(s), 48213 octets"},
        {"pack": "guides", "etat": "déjà installé"},
        {"pack": "inconnu", "etat": "échec : téléchargement de inconnu: pack inconnu : inconnu"},
        {"pack": "meteo", "etat": "installé : 3 fichier(s), 48213 octets"}])"));
    EXPECT_TRUE(r["erreurs"].empty());
    EXPECT_TRUE(r["termine"].get<bool>());

    EXPECT_EQ(doubles.territoires, std::vector<foyer::Territoire>(5, foyer::Territoire::etats_unis));
    EXPECT_EQ(doubles.serveurs, std::vector<std::optional<std::string>>(3, "https://packs.exemple.test/"));
    // Before the first pack: the first three steps are on disk, not finished.
    ASSERT_EQ(doubles.avant.size(), 5u);
    EXPECT_EQ(doubles.avant[0]["canal"], "Maison (3f:a1:09)");
    EXPECT_EQ(doubles.avant[0]["indicatif"], "F4XYZ");
    EXPECT_TRUE(doubles.avant[0]["telechargements"].empty());
    EXPECT_EQ(doubles.avant[4]["telechargements"].size(), 4u) << "each pack written when it ends";
    for (const json& vu : doubles.avant) EXPECT_FALSE(vu["termine"].get<bool>());
    // During each download: its own entry, last, reads "en cours".
    ASSERT_EQ(doubles.pendant.size(), 3u);
    for (const auto& [pack, vu] : doubles.pendant) {
        EXPECT_FALSE(vu["termine"].get<bool>());
        EXPECT_EQ(vu["telechargements"].back(), json({{"pack", pack}, {"etat", "en cours"}}));
    }
}

TEST_F(Profil, ABlankServerMeansTheUsualOneAndTheTerritoryDefaultsToFrance) {
    for (const char* serveur : {"", "  "}) {
        doubles.serveurs.clear();
        doubles.territoires.clear();
        deposer(std::string(R"({"packs": ["guides"], "serveur_packs": ")") + serveur + "\"}");
        lire_dotation(avec_doubles());
        doubles.installes.clear();
        EXPECT_EQ(doubles.serveurs, std::vector<std::optional<std::string>>{std::nullopt}) << '"' << serveur << '"';
        EXPECT_EQ(doubles.territoires, std::vector<foyer::Territoire>{foyer::Territoire::france});
    }
}

TEST_F(Profil, AChannelFailureIsOneLineAndTheOtherStepsGoOn) {
    struct Cas {
        std::string canal;
        int panne;
        bool sans_description;
        json attendu;
        std::vector<std::string> journal;
    };
    const std::vector<std::string> trois{"lien x", "préréglage x", "description"};
    const Cas cas[] = {
        {"   ", 1, false, nullptr, {}},
        {" x ", 1, false, nullptr, {"lien x"}},
        {"x", 2, false, nullptr, {"lien x", "préréglage x"}},
        {"x", 3, false, nullptr, trois},
        {"x", 0, true, "", trois},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.canal + " " + std::to_string(c.panne));
        doubles.journal.clear();
        doubles.panne_canal = c.panne;
        doubles.canal = c.sans_description ? std::nullopt : std::optional(CanalPrive{"Maison", "3f"});
        deposer(json({{"canal", c.canal}, {"indicatif", "F1AAA"}}).dump());
        lire_dotation(avec_doubles());
        const json r = resultat();
        EXPECT_EQ(doubles.journal, c.journal);
        EXPECT_EQ(r["canal"], c.attendu);
        EXPECT_EQ(r["indicatif"], "F1AAA");
        const bool echoue = !c.journal.empty() && c.panne;
        EXPECT_EQ(r["erreurs"], echoue ? json({"canal privé : lien refusé: région inconnue"}) : json::array());
    }
}

TEST_F(Profil, ACallSignIsTrimmedAndALockedSaveIsOneLine) {
    struct Cas {
        std::string indicatif;
        bool verrouille;
        std::string attendu;
        json erreurs;
    };
    const Cas cas[] = {
        {"  F4ABC\n", false, "F4ABC", json::array()},
        {" \t ", true, "", json::array()},
        {"F4ABC", true, "", json({"indicatif : Données personnelles verrouillées : déverrouillez Tarvik."})},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.indicatif);
        // Built without taking the personal file in: the personal part stays locked.
        auto verrouille = std::make_shared<EtatParametres>(donnees / "autre.json", donnees / "autre-perso.json",
                                                           Parametres::par_defaut());
        if (c.verrouille) parametres = verrouille;
        deposer(json({{"indicatif", c.indicatif}, {"mode_dedie", true}}).dump());
        lire_dotation(avec_doubles());
        const json r = resultat();
        EXPECT_EQ(r["indicatif"], c.attendu);
        EXPECT_EQ(r["erreurs"], c.erreurs);
        EXPECT_FALSE(r["mode_dedie"].is_null()) << "the following steps still run";
        EXPECT_EQ(parametres_courants(*parametres).messagerie.indicatif, c.attendu);
        EXPECT_TRUE(r["termine"].get<bool>());
    }
}

TEST_F(Profil, WithoutTheServicesAProfileNeedingThemIsKeptWhole) {
    struct Cas {
        std::string texte;
        std::string erreur;  // empty: applied
    };
    const Cas cas[] = {
        {R"({"canal": "lien", "indicatif": "F4ABC"})",
         "Cette version ne sait pas encore rejoindre le canal privé de la dotation : rien n'en est appliqué et "
         "« dotation.json » est gardé pour une version qui le pourra."},
        {R"({"packs": ["guides"], "indicatif": "F4ABC"})",
         "Cette version ne sait pas encore installer les packs de la dotation : rien n'en est appliqué et "
         "« dotation.json » est gardé pour une version qui le pourra."},
        {R"({"canal": "lien", "packs": ["guides"], "indicatif": "F4ABC"})",
         "Cette version ne sait pas encore rejoindre le canal privé ni installer les packs de la dotation : rien "
         "n'en est appliqué et « dotation.json » est gardé pour une version qui le pourra."},
        {R"({"titulaire": "Jeanne", "canal": " ", "packs": [], "serveur_packs": "https://x.test", "indicatif": "F4ABC"})",
         ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        deposer(c.texte);
        lire_dotation(contexte(services_dotation(Etats{}, nullptr)));
        const json r = resultat();
        EXPECT_TRUE(r["termine"].get<bool>());
        if (c.erreur.empty()) {
            EXPECT_FALSE(present(fichier()));
            EXPECT_EQ(r["titulaire"], "Jeanne");
            EXPECT_EQ(r["indicatif"], "F4ABC");
            EXPECT_TRUE(r["erreurs"].empty());
            continue;
        }
        EXPECT_EQ(lire_texte(fichier()), c.texte) << "kept as it was";
        EXPECT_EQ(r["erreurs"], json({c.erreur}));
        EXPECT_EQ(r["indicatif"], "");
        EXPECT_EQ(parametres_courants(*parametres).messagerie.indicatif, "") << "nothing applied";
    }
}

TEST_F(Profil, OnlyAPrivateFileOfThisUserIsTrustedAndARefusedOrUnreadOneStays) {
    struct Cas {
        std::string nom;
        std::function<void(const fs::path&)> preparer;
        std::string erreur;  // empty: applied
    };
    const std::string refus = "dotation refusée: « dotation.json » ";
    const Cas cas[] = {
        {"0644", [](const fs::path& p) { ::chmod(p.c_str(), 0644); }, ""},
        {"0664", [](const fs::path& p) { ::chmod(p.c_str(), 0664); }, refus + "peut être modifié par d'autres utilisateurs"},
        {"0602", [](const fs::path& p) { ::chmod(p.c_str(), 0602); }, refus + "peut être modifié par d'autres utilisateurs"},
        {"folder",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         refus + "n'est pas un fichier ordinaire"},
        {"pipe",  // must not hang waiting for a writer
         [](const fs::path& p) {
             fs::remove(p);
             ::mkfifo(p.c_str(), 0600);
         },
         refus + "n'est pas un fichier ordinaire"},
        {"link to nothing",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_symlink(p.parent_path() / "ailleurs.json", p);
         },
         "lecture de la dotation: No such file or directory"},
        // Owned by this process and private, yet reading its first page fails.
        {"read error",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_symlink("/proc/self/mem", p);
         },
         "lecture de la dotation: Input/output error"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        fs::remove_all(fichier());
        c.preparer(deposer(R"({"indicatif": "F4ABC"})"));
        lire_dotation(avec_doubles());
        const json r = resultat();
        EXPECT_TRUE(r["termine"].get<bool>());
        if (c.erreur.empty()) {
            EXPECT_FALSE(present(fichier()));
            EXPECT_EQ(r["indicatif"], "F4ABC");
            continue;
        }
        EXPECT_TRUE(present(fichier())) << "left for the user to see";
        EXPECT_EQ(r["erreurs"], json({c.erreur}));
        EXPECT_EQ(r["indicatif"], "");
    }
}

TEST_F(Profil, AFileOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
    deposer(R"({"indicatif": "F4ABC"})");
    ASSERT_EQ(::chown(fichier().c_str(), 4242, 4242), 0);
    lire_dotation(avec_doubles());
    EXPECT_TRUE(present(fichier()));
    EXPECT_EQ(resultat()["erreurs"], json({"dotation refusée: « dotation.json » appartient à un autre utilisateur"}));
    EXPECT_EQ(parametres_courants(*parametres).messagerie.indicatif, "");
}

TEST_F(Profil, OnlyARegularFileCountsAsWaiting) {
    struct Cas {
        std::string nom;
        std::function<void(const fs::path&)> preparer;
        bool attendu;
    };
    const Cas cas[] = {
        {"nothing", [](const fs::path&) {}, false},
        {"file", [](const fs::path& p) { ecrire_fichier_protege(p, octets_de("{}")); }, true},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"link to a file",
         [](const fs::path& p) {
             ecrire_fichier_protege(p.parent_path() / "vrai.json", octets_de("{}"));
             fs::create_symlink(p.parent_path() / "vrai.json", p);
         },
         true},
        {"link to a folder", [](const fs::path& p) { fs::create_directory_symlink(p.parent_path(), p); }, false},
        {"link to nothing", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "absent", p); }, false},
    };
    for (const Cas& c : cas) {
        tarvik::test::DossierTemporaire d;
        c.preparer(d / "dotation.json");
        EXPECT_EQ(dotation_en_attente(d.chemin()), c.attendu) << c.nom;
    }
}

}  // namespace
}  // namespace tarvik::app
