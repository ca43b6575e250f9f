/*
 * Builds small folder trees in temporary directories and checks what the route code concludes from
 * them. The stamp line in a zone's text decides which zones are stale; the stale zones of the
 * graph in use then go into a sentence for the user. That graph is picked by which folders hold
 * both tiles and a configuration. The last two tests cover the working folder: where it is placed,
 * depending on the environment, and which existing paths are refused for it.
 */
#include "moteur/carte/itineraires.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"

namespace tarvik::carte {
namespace {

// A stamp is what follows "Construction du graphe : " and its first word names the network; a zone
// is stale when another zone of the same network has a greater stamp. A zone without a stamp gets
// its network from its own name and ranks below the stamped ones.
TEST(ZonesItineraires, AZoneIsSupersededOnlyByANewerBuildOfItsOwnNetwork) {
    struct Cas {
        const char* quoi;
        std::vector<std::pair<std::string, std::string>> zones;
        // Compared as an ordered list, though no case here expects more than one name.
        std::vector<std::string> perimees;
    };
    const std::vector<Cas> cas = {
        {"same network word, the smaller stamp is stale",
         {{"a", "Construction du graphe : europe-2026 build 7\n"}, {"b", "Construction du graphe : europe-2026 build 8\n"}},
         {"a"}},
        {"a stamp that is a prefix of the other is the smaller",
         {{"a", "Construction du graphe : europe 2026\n"}, {"b", "Construction du graphe : europe 2026-01\n"}},
         {"a"}},
        {"other network words are never compared",
         {{"a", "Construction du graphe : europe 2026\n"}, {"b", "Construction du graphe : asie 2027\n"}},
         {}},
        {"an unstamped us- zone is of the network us only",
         {{"us-est", "rien\n"}, {"c", "Construction du graphe : reseau 2026\n"}, {"d", "Construction du graphe : us 2026\n"}},
         {"us-est"}},
        {"an unstamped zone of another name is of the network reseau",
         {{"corse", "rien\n"}, {"c", "Construction du graphe : reseau 2026\n"}},
         {"corse"}},
        {"spaces around the stamp and a final CR do not count",
         {{"a", "Zone\nConstruction du graphe :   europe 2026  \r\n"}, {"b", "Construction du graphe : europe 2026"}},
         {}},
        {"the prefix without its final space is no stamp",
         {{"a", "Construction du graphe :europe 2027\n"}, {"b", "Construction du graphe : reseau 2026\n"}},
         {"a"}},
        {"the first stamp line counts",
         {{"a", "Construction du graphe : europe 1\nConstruction du graphe : europe 9\n"},
          {"b", "Construction du graphe : europe 5\n"}},
         {"a"}},
        {"text that is not UTF-8 counts as empty",
         {{"a", "Construction du graphe : reseau \xff\n"}, {"b", "Construction du graphe : reseau 1\n"}},
         {"a"}},
        {"hidden names are skipped",
         {{".cachee", "Construction du graphe : reseau 9\n"}, {"b", "Construction du graphe : reseau 1\n"}},
         {}},
    };
    for (const Cas& c : cas) {
        // A new folder for each case: files left from an earlier one would count as zones too, and
        // us-est, for instance, would stay stale beside d.
        test::DossierTemporaire dossier;
        fs::create_directories(dossier / "zones");
        for (const auto& [nom, texte] : c.zones) dossier.ecrire("zones/" + nom, texte);
        EXPECT_EQ(zones_perimees(dossier / "zones"), c.perimees) << c.quoi;
    }
    test::DossierTemporaire dossier;
    dossier.ecrire("zones/b", "Construction du graphe : reseau 1\n");
    // Read as empty, the folder has no stamp and falls to the network reseau, where b's stamp
    // outranks it.
    fs::create_directories(dossier / "zones/a-dossier");
    EXPECT_EQ(zones_perimees(dossier / "zones"), std::vector<std::string>{"a-dossier"}) << "a folder reads as empty";
    EXPECT_TRUE(zones_perimees(dossier / "absent").empty());
}

TEST(ZonesItineraires, TheGraphInUseAndTheSentenceOfItsStaleZones) {
    test::DossierTemporaire d;
    const fs::path donnees = d.chemin();
    EXPECT_FALSE(dossier_tuiles_itineraires(donnees));
    EXPECT_FALSE(zones_itineraires_des_packs(donnees, nullptr)) << "no graph, no message";
    // The steps build on each other, so their order matters: reseau has tiles but no valhalla.json
    // yet, which lets france win until the file is added below.
    fs::create_directories(donnees / "carte/itineraires/reseau/tuiles");
    d.ecrire("carte/itineraires/france/valhalla.json", "{}");
    fs::create_directories(donnees / "carte/itineraires/france/tuiles");
    EXPECT_EQ(dossier_tuiles_itineraires(donnees), donnees / "carte/itineraires/france/tuiles")
        << "a tile folder without its configuration is passed over";
    d.ecrire("carte/itineraires/reseau/valhalla.json", "{}");
    // Both graphs are now complete, and reseau is preferred to france.
    EXPECT_EQ(dossier_tuiles_itineraires(donnees), donnees / "carte/itineraires/reseau/tuiles");
    EXPECT_FALSE(zones_itineraires_des_packs(donnees, nullptr)) << "no zone folder";

    d.ecrire("carte/itineraires/reseau/zones/z1", "Construction du graphe : reseau 1\n");
    d.ecrire("carte/itineraires/reseau/zones/z2", "Construction du graphe : reseau 2\n");
    // The callback gives the name of a zone's pack; returning nullopt forces the fallback to the
    // id. Only z1 is named, since z2 has the greater stamp.
    EXPECT_EQ(zones_itineraires_des_packs(donnees, [](std::string_view) { return std::nullopt; }),
              "Les itinéraires installés viennent de deux versions du réseau routier, qui ne se raccordent plus "
              "entre elles. Retéléchargez « z1 » depuis la page Packs pour calculer de nouveau des trajets.")
        << "a zone no pack names is shown by its id";
}

TEST(DossierTravailItineraires, TheUsersRuntimeFolderElseOneOfOursInTheTemporaryFolder) {
    test::DossierTemporaire d;
    {
        // The inner block ends this override before the same variable is overridden again below.
        test::VariableTemporaire runtime("XDG_RUNTIME_DIR", d.chemin().string());
        EXPECT_EQ(dossier_travail_itineraires(), d / "pelmun-valhalla");
    }
    test::VariableTemporaire runtime("XDG_RUNTIME_DIR", std::nullopt);
    test::VariableTemporaire tmp("TMPDIR", (d / "tmp").string());
    fs::create_directories(d / "tmp");
    // The temporary folder can be shared between users, so the effective user id in the name gives
    // each one a separate folder.
    EXPECT_EQ(dossier_travail_itineraires(), d / "tmp" / ("pelmun-valhalla-" + std::to_string(::geteuid())));
}

TEST(DossierTravailItineraires, ALinkAFileOrAnotherUsersFolderIsRefused) {
    test::DossierTemporaire d;
    // Neither a nor a/b exists yet, so the call has to create the parents as well.
    preparer_dossier_prive(d / "a/b/travail");
    struct stat st{};
    ASSERT_EQ(::stat((d / "a/b/travail").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::create_directory(d / "large");
    fs::permissions(d / "large", fs::perms::all);
    preparer_dossier_prive(d / "large");
    ASSERT_EQ(::stat((d / "large").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a folder of ours open to others is closed";

    // The link leads to a folder of our own and is still refused: what counts is the link itself,
    // not its target.
    fs::create_directory_symlink(d / "a", d / "lien");
    EXPECT_THROW(preparer_dossier_prive(d / "lien"), Erreur);
    d.ecrire("fichier", "");
    EXPECT_THROW(preparer_dossier_prive(d / "fichier"), Erreur);
    // Giving a folder to another user takes root's rights, so this case runs only as root; there,
    // owner 65534 differs from our id 0.
    if (::geteuid() == 0) {
        fs::create_directory(d / "autrui");
        ASSERT_EQ(::chown((d / "autrui").c_str(), 65534, 65534), 0);
        EXPECT_THROW(preparer_dossier_prive(d / "autrui"), Erreur);
    }
}

}  // namespace
}  // namespace tarvik::carte
