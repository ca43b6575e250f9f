#include "app/mises_a_jour/recherche.h"

#include <gtest/gtest.h>

#include "app/chemins/chemins.h"
#include "app/plateforme/volumes.h"
#include "tests/app/commandes_kit.h"
#include "tests/app/mises_a_jour/aide_paquets.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using tarvik::test::DossierTemporaire;
using namespace tarvik::app::test;

std::vector<std::string> relatifs(const std::vector<fs::path>& chemins, const fs::path& base) {
    std::vector<std::string> r;
    for (const auto& c : chemins) r.push_back(fs::relative(c, base).string());
    return r;
}

void manifeste(const fs::path& dossier) {
    fs::create_directories(dossier);
    std::ofstream(dossier / std::string(nom_manifeste)) << R"({"format":1,"nom":"n","version":"v","fichiers":[]})";
}

TEST(RecherchePaquets, DeuxNiveauxAuPlusSansLiensNiDossiersCaches) {
    DossierTemporaire d;
    const fs::path cle = d / "cle";
    manifeste(cle / "a");
    manifeste(cle / "b/c");
    manifeste(cle / "b/c/d");          // inside a package: not entered
    manifeste(cle / "e/f/g");          // three levels below
    manifeste(cle / ".cache/h");
    manifeste(cle / "\xff\xfe");  // not UTF-8
    manifeste(d / "ailleurs/i");
    fs::create_directory_symlink(d / "ailleurs", cle / "lien");
    fs::create_directories(cle / "j");
    fs::create_directory(cle / "j" / std::string(nom_manifeste));  // a folder is no manifest
    manifeste(cle / "k");
    fs::rename(cle / "k" / std::string(nom_manifeste), d / "m.json");
    fs::create_symlink(d / "m.json", cle / "k" / std::string(nom_manifeste));  // a linked manifest counts
    EXPECT_EQ(relatifs(paquets_sous(cle), cle), (std::vector<std::string>{"a", "b/c", "k"}));

    manifeste(cle / "racine-du-volume");
    EXPECT_EQ(relatifs(paquets_sous(cle / "racine-du-volume"), cle), (std::vector<std::string>{"racine-du-volume"}));
    EXPECT_TRUE(paquets_sous(d / "absent").empty());
    EXPECT_TRUE(paquets_sous(d / "m.json").empty());
}

TEST(RecherchePaquets, UnRapportParDossierCanoniqueDansLOrdreDesCandidats) {
    DossierTemporaire d;
    const RacinesPaquet racines{d / "racine", d / "racine/donnees"};
    Paquet(d / "racine/mises-a-jour/p1").fichier("donnees/x", "x").ecrire();
    Paquet(d / "volumes/cle/p2").fichier("donnees/y", "y").ecrire(false);
    manifeste(d / "volumes/cle/p3");
    std::ofstream(d / "volumes/cle/p3" / std::string(nom_manifeste)) << "{pas du JSON";
    fs::create_directory_symlink(d / "volumes/cle", d / "autre-nom");

    const auto paquets = rechercher_paquets(racines, d / "autre-nom",
                                            {d / "volumes/cle", d / "racine/mises-a-jour"}, editeurs_essai());
    ASSERT_EQ(paquets.size(), 2u);
    EXPECT_EQ(paquets[0].dossier, d / "racine/mises-a-jour/p1");
    EXPECT_EQ(paquets[0].signature, EtatSignature::valide);
    // Found first through the given folder, then again through the volume: listed once, as first found.
    EXPECT_EQ(paquets[1].dossier, d / "autre-nom/p2");
    EXPECT_EQ(paquets[1].signature, EtatSignature::absente);

    EXPECT_TRUE(rechercher_paquets({d / "rien", d / "rien/donnees"}, std::nullopt, {}, editeurs_essai()).empty());
}

class VolumesFixes final : public VolumesMontes {
public:
    explicit VolumesFixes(std::vector<fs::path> v) : v_(std::move(v)) {}
    std::vector<fs::path> volumes() const override { return v_; }

private:
    std::vector<fs::path> v_;
};

TEST(CommandeRechercherMisesAJour, RapportsEnJsonDansLOrdreDesCles) {
    DossierTemporaire d;
    BancCommandes banc;
    banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{d / "racine", d / "racine/donnees"}));
    banc.etats.enregistrer<VolumesMontes>(std::make_shared<VolumesFixes>(std::vector<fs::path>{d / "media/CLE"}));
    Paquet(d / "media/CLE/paquet").fichier("donnees/carte/a.pmtiles", "carte").ecrire();
    Paquet(d / "choisi").fichier("outils/x", "x").ecrire(false);

    const auto r = banc.appeler("rechercher_mises_a_jour", {{"dossier", (d / "choisi").string()}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    const std::string attendu =
        R"([{"dossier":")" + (d / "choisi").string() +
        R"(","manifeste":{"format":1,"nom":"Cartes","version":"2026.1","publie_le":null,"notes":null,"fichiers":[{"chemin":"outils/x","octets":1,"sha256":"2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881"}]},)"
        R"("fichiers":[{"chemin":"outils/x","octets":1,"action":"ajout"}],"octets":1,"signature":"absente","signataire":null,"probleme":null},)"
        R"({"dossier":")" + (d / "media/CLE/paquet").string() +
        R"(","manifeste":{"format":1,"nom":"Cartes","version":"2026.1","publie_le":null,"notes":null,"fichiers":[{"chemin":"donnees/carte/a.pmtiles","octets":5,"sha256":")" +
        Paquet::sha256(d / "media/CLE/paquet/donnees/carte/a.pmtiles") +
        R"J("}]},"fichiers":[{"chemin":"donnees/carte/a.pmtiles","octets":5,"action":"ajout"}],"octets":5,"signature":"valide","signataire":"Équipe Tarvik (2026)","probleme":null}])J";
    EXPECT_EQ(r.texte, attendu);

    const auto sans = banc.appeler("rechercher_mises_a_jour", {{"dossier", nullptr}});
    ASSERT_TRUE(sans.resultat);
    EXPECT_EQ(sans.resultat->size(), 1u);
    EXPECT_EQ(banc.appeler("rechercher_mises_a_jour", {{"dossier", ""}}).resultat->size(), 1u);
    EXPECT_TRUE(banc.appeler("rechercher_mises_a_jour", {{"dossier", 3}}).erreur);
}

// A stick of encyclopaedia archives: not "no package found", but where
// they go, in both languages; packages found beside them come first.
TEST(CommandeRechercherMisesAJour, DesArchivesZimSansPaquetDisentOuLesCopier) {
    DossierTemporaire d;
    BancCommandes banc;
    banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{d / "racine", d / "racine/donnees"}));
    banc.etats.enregistrer<VolumesMontes>(std::make_shared<VolumesFixes>(std::vector<fs::path>{d / "media/CLE"}));
    d.ecrire("media/CLE/wikipedia_fr_medicine.zim", "zim");
    d.ecrire("media/CLE/kiwix/b.zim", "zim");
    d.ecrire("media/CLE/.cache/c.zim", "zim");  // hidden: not looked at
    d.ecrire("media/CLE/notes.txt", "x");
    EXPECT_EQ(relatifs(archives_zim_sous(d / "media/CLE"), d / "media/CLE"),
              (std::vector<std::string>{"kiwix/b.zim", "wikipedia_fr_medicine.zim"}));

    const auto r = banc.appeler("rechercher_mises_a_jour", {{"dossier", nullptr}});
    ASSERT_TRUE(r.erreur);
    const std::string wikipedia = (d / "racine/donnees/wikipedia").string();
    EXPECT_EQ(*r.erreur, "Aucun paquet de mise à jour ici, mais des archives .zim (b.zim, wikipedia_fr_medicine.zim) : "
                         "ce ne sont pas des paquets. Copiez-les dans le dossier wikipedia/ du dossier de données (" +
                             wikipedia + ") ; l'Encyclopédie les liste à sa prochaine ouverture.");
    const Erreur e = archives_zim_sans_paquet({d / "a.zim"}, d / "w");
    EXPECT_EQ(e.texte(Langue::anglais), "No update package here, but .zim archives (a.zim): they are not packages. "
                                        "Copy them into the wikipedia/ folder of the data folder (" +
                                            (d / "w").string() + "); the Encyclopaedia lists them the next time it opens.");

    Paquet(d / "media/CLE/paquet").fichier("donnees/carte/a.pmtiles", "carte").ecrire();
    const auto avec = banc.appeler("rechercher_mises_a_jour", {{"dossier", nullptr}});
    ASSERT_TRUE(avec.resultat) << avec.erreur.value_or("");
    EXPECT_EQ(avec.resultat->size(), 1u);

    // Nothing at all: the empty list the page words itself.
    fs::remove_all(d / "media/CLE");
    const auto rien = banc.appeler("rechercher_mises_a_jour", {{"dossier", nullptr}});
    ASSERT_TRUE(rien.resultat) << rien.erreur.value_or("");
    EXPECT_EQ(rien.texte, "[]");
}

TEST(VolumesMontes, DossiersSousChaqueRacineSansSuivreLesLiens) {
    DossierTemporaire d;
    fs::create_directories(d / "media/alice/CLE");
    fs::create_directories(d / "media/alice/CARTE");
    fs::create_directories(d / "mnt/disque");
    d.ecrire("mnt/fichier", "x");
    fs::create_directory_symlink(d / "media/alice/CLE", d / "mnt/lien");
    EXPECT_EQ(relatifs(dossiers_sous({d / "media/alice", d / "absent", d / "mnt"}), d.chemin()),
              (std::vector<std::string>{"media/alice/CARTE", "media/alice/CLE", "mnt/disque"}));
    EXPECT_EQ(racines_de_montage("alice"),
              (std::vector<fs::path>{"/media/alice", "/run/media/alice", "/media", "/mnt"}));
    EXPECT_EQ(racines_de_montage("../x"), (std::vector<fs::path>{"/media", "/mnt"}));
    EXPECT_EQ(racines_de_montage(""), (std::vector<fs::path>{"/media", "/mnt"}));
}

}  // namespace
}  // namespace tarvik::app
