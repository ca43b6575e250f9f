// The offers this device serves (packs complete and signed only, the path
// rules of a request) and the polling of the terminals' catalogues with
// the transfers it creates.
#include <gtest/gtest.h>

#include <thread>

#include "app/mises_a_jour/paquets_installes.h"
#include "tests/app/mises_a_jour/aide_paquets.h"
#include "tests/app/partage/serveur_essai.h"

namespace tarvik::app {
namespace {

using namespace essai;
using rr::GenreOffre;
using rr::Offre;

// A package of two files installed in a data root, its manifest kept, as
// the installer leaves it; `abimer` spoils it before it is kept.
struct Installation {
    tarvik::test::DossierTemporaire racine;
    // These paths are built from `racine`, so it must stay declared above them: members are
    // initialised in declaration order.
    RacinesPaquet racines{racine.chemin(), racine / "donnees"};
    fs::path kept;

    enum class Defaut { aucun, fichier_absent, mauvaise_taille, non_signe, mal_signe };
    explicit Installation(Defaut defaut = Defaut::aucun) {
        test::Paquet p(racine / "paquet");
        p.fichier("donnees/cartes/a.bin", "aaaa").fichier("donnees/cartes/b.bin", "bb");
        p.ecrire(defaut != Defaut::non_signe);
        // The manifest is signed first, then rewritten with another version and not signed again,
        // so the signature no longer matches the text.
        if (defaut == Defaut::mal_signe) {
            p.manifeste["version"] = "2026.2";
            p.ecrire(false);
        }
        for (const char* chemin : {"donnees/cartes/a.bin", "donnees/cartes/b.bin"}) {
            // The manifest path starts with "donnees/", which the path policy maps onto the data
            // root: "donnees/cartes/a.bin" lands in `racines.donnees` as "cartes/a.bin".
            const fs::path cible = politique_chemins_paquet(racines, chemin);
            fs::create_directories(cible.parent_path());
            fs::copy_file(p.dossier / chemin, cible);
        }
        // The installed copy is spoiled, not the package, so the manifest still lists b.bin with 2
        // bytes while the disk has no such file, or one of 3 bytes.
        if (defaut == Defaut::fichier_absent) fs::remove(racines.donnees / "cartes/b.bin");
        if (defaut == Defaut::mauvaise_taille) fs::resize_file(racines.donnees / "cartes/b.bin", 3);
        const Octets manifeste = lire_fichier(p.dossier / nom_manifeste);
        garder_manifeste_installe(racines.donnees, manifeste, lire_signature_paquet(p.dossier));
        // The folder is found again from the manifest's bytes, so these must be the same ones that
        // were handed over to be kept.
        kept = dossier_paquet_installe(racines.donnees, manifeste);
    }
    SourcesOffres sources(std::vector<Pack> catalogue = {}) const {
        return {Chemins{racines.racine, racines.donnees}, std::move(catalogue), test::editeurs_essai()};
    }
};

TEST(OffresReseau, OnlyCompleteAndValidlySignedPackagesAreOffered) {
    using D = Installation::Defaut;
    for (const auto& [defaut, offert] : std::vector<std::pair<D, bool>>{
             {D::aucun, true}, {D::fichier_absent, false}, {D::mauvaise_taille, false}, {D::non_signe, false},
             {D::mal_signe, false}}) {
        Installation i(defaut);
        const auto packs = construire_packs_offerts(i.sources());
        ASSERT_EQ(packs.size(), offert ? 1u : 0u) << static_cast<int>(defaut);
        if (!offert) continue;
        const Offre& o = packs[0].offre;
        // With no built-in pack to match, the id is made from the name of the folder that keeps
        // the manifest.
        EXPECT_EQ(o.id, "paquet-" + i.kept.filename().string());
        EXPECT_EQ(o.genre, GenreOffre::pack);
        EXPECT_EQ(o.nom, "Cartes");
        EXPECT_EQ(o.version, "2026.1");
        // The sizes of the files in the manifest are added up, 4 + 2. The digest stays empty for a
        // pack.
        EXPECT_EQ(o.octets, 6u);
        EXPECT_EQ(o.sha256, "");
        EXPECT_EQ(o.pour, pour_tous);
        EXPECT_GT(o.le_ms, 0u);
    }
    // A built-in pack whose files the package all holds lends its id and name.
    Installation i;
    Pack connu{.id = "cartes-fr", .nom = "Cartes de France"};
    // Built-in packs name their files relative to the data root, without the "donnees/" that the
    // manifest paths carry.
    connu.temoins = {"cartes/a.bin"};
    connu.complements = {"cartes/b.bin"};
    Pack plus_grand{.id = "tout", .nom = "Tout"};
    plus_grand.temoins = {"cartes/a.bin", "cartes/c.bin"};
    // The order matters: the two packs that must not match come first. "tout" also wants c.bin,
    // which the package lacks, and "vide" has no files at all, so a plain "all its files are
    // present" test would accept it.
    const auto packs = construire_packs_offerts(i.sources({plus_grand, Pack{.id = "vide"}, connu}));
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0].offre.id, "cartes-fr");
    EXPECT_EQ(packs[0].offre.nom, "Cartes de France");
}

TEST(OffresReseau, ARequestForAPackFileKeepsToItsManifestAndTheListIsKeptAMinute) {
    Installation i;
    EtatPartage etat;
    etat.dossier = i.racine / "donnees/radio/partage";
    etat.sources_offres = std::make_shared<const SourcesOffres>(i.sources());
    const std::uint64_t t0 = 1'000'000;
    const auto packs = lister_packs_offerts(etat, t0);
    ASSERT_EQ(packs.size(), 1u);
    const std::string id = packs[0].offre.id;
    // Listing also copies the offers into the shared state.
    EXPECT_EQ(etat.offres_packs, std::vector{packs[0].offre}) << "the sharing view shows them";

    // The manifest and its signature are served from the folder that keeps them, while the pack's
    // files come from the data root.
    EXPECT_EQ(ouvrir_offre(etat, 5, id, "manifeste-pelmun.json", t0).chemin, i.kept / "manifeste-pelmun.json");
    EXPECT_EQ(ouvrir_offre(etat, 5, id, "manifeste-pelmun.sig", t0).chemin, i.kept / "manifeste-pelmun.sig");
    EXPECT_EQ(ouvrir_offre(etat, 5, id, "donnees/cartes/a.bin", t0).chemin, i.racines.donnees / "cartes/a.bin");
    // A path must be one the manifest lists, so the one with ".." gets the same answer as an
    // unknown file. An empty path is treated as a request for a single shared file, even with a
    // pack's id, hence the different message.
    for (const auto& [offre, chemin, texte] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {id, "donnees/cartes/c.bin", "donnees/cartes/c.bin ne fait pas partie du pack."},
             {id, "../donnees/cartes/a.bin", "../donnees/cartes/a.bin ne fait pas partie du pack."},
             {"autre", "donnees/cartes/a.bin", "Ce pack n'est plus offert."},
             {id, "", "Ce fichier n'est plus partagé."}})
        EXPECT_EQ(echec([&, offre = offre, chemin = chemin] { ouvrir_offre(etat, 5, offre, chemin, t0); }), texte) << chemin;

    // A file gone: still offered from the list of less than a minute ago, then no more.
    fs::remove(i.racines.donnees / "cartes/b.bin");
    // The list is rebuilt once 60,000 ms have passed, so 59,999 still gives the old one. With
    // unsigned times, t0 - 5 minus t0 would wrap to a huge age and force a rebuild, which would
    // come out empty here.
    EXPECT_EQ(lister_packs_offerts(etat, t0 + 59'999).size(), 1u);
    EXPECT_EQ(lister_packs_offerts(etat, t0 - 5).size(), 1u) << "a clock gone back counts as no time";
    EXPECT_TRUE(lister_packs_offerts(etat, t0 + 60'000).empty());
    EXPECT_TRUE(etat.offres_packs.empty());
}

// The offer's own time is 7, unlike the 1234 given to the call under test, so a transfer that took
// the wrong one would show.
Offre fichier(std::string id, std::uint64_t octets, std::uint32_t pour = pour_tous, std::string nom = "f.txt") {
    return {std::move(id), GenreOffre::fichier, std::move(nom), "", octets, std::string(64, 'a'), pour, 7};
}

TEST(OffresReseau, AnOfferSeenGivesOneTransferWaitingWithinTheLimitElseProposed) {
    const TerminalEnPortee salon{"Salon", *rr::AdresseSocket::lire("192.168.1.20:48869"), 0x26};
    struct Cas {
        ReglagesPartage reglages;
        Offre offre;
        std::optional<std::string> etat;  // none: no transfer
    };
    // Multiplied by 1,000,000 this limit no longer fits in 64 bits. The case that uses it expects
    // even the largest possible size to be within the limit, so the product must not wrap to a
    // small number.
    const std::uint64_t sans_limite = std::numeric_limits<std::uint64_t>::max() / 1000;
    // The local node is 0x1a. The limit is inclusive, at 100 x 1,000,000 bytes. One byte more, a
    // false flag or a limit of 0 still creates the transfer, but only as proposed. An offer meant
    // for node 0x99 creates none, and neither does a pack.
    const std::vector<Cas> cas = {
        {{100, true}, fichier("a", 100'000'000), "en-attente"},
        {{100, true}, fichier("a", 100'000'001), "propose"},
        {{100, false}, fichier("a", 1), "propose"},
        {{0, true}, fichier("a", 1), "propose"},
        {{sans_limite, true}, fichier("a", std::numeric_limits<std::uint64_t>::max()), "en-attente"},
        {{100, true}, fichier("a", 1, 0x1a), "en-attente"},
        {{100, true}, fichier("a", 1, 0x99), std::nullopt},
        {{100, true}, Offre{.id = "p", .genre = GenreOffre::pack, .pour = pour_tous}, std::nullopt},
    };
    for (const Cas& c : cas) {
        EtatPartage etat;
        const bool ajoute = ajouter_transferts_offerts(etat, salon, {c.offre}, 0x1a, c.reglages, 1234);
        ASSERT_EQ(ajoute, c.etat.has_value()) << c.offre.octets << " " << c.offre.pour;
        if (!c.etat) continue;
        ASSERT_EQ(etat.transferts.size(), 1u);
        EXPECT_EQ(etat.transferts[0].etat, *c.etat) << c.offre.octets;
    }

    // Its record, and the same offer again adds nothing.
    EtatPartage etat;
    const Offre o = fichier("0123456789abcdef", 42, pour_tous, "../../photos/plan.gpx");
    ASSERT_TRUE(ajouter_transferts_offerts(etat, salon, {o}, 0x1a, {}, 1234));
    // The offer is given twice in one call, and later than the first time. The transfer is
    // recognised by its id, so nothing is added and the recorded time stays 1234.
    EXPECT_FALSE(ajouter_transferts_offerts(etat, salon, {o, o}, 0x1a, {}, 5678));
    ASSERT_EQ(etat.transferts.size(), 1u);
    const radio::Transfert& t = etat.transferts[0];
    // The id joins the source node, as eight hex digits, to the offer's id, so equal offer ids
    // from two terminals stay apart.
    EXPECT_EQ(t.id, "00000026-0123456789abcdef");
    EXPECT_EQ(t.source, 0x26u);
    EXPECT_EQ(t.indicatif, "Salon");
    EXPECT_EQ(t.genre, "fichier");
    EXPECT_EQ(t.offre, o.id);
    // The name comes from another device, so its directories are dropped before it is recorded.
    EXPECT_EQ(t.nom, "plan.gpx");
    EXPECT_EQ(t.octets, 42u);
    EXPECT_EQ(t.sha256, o.sha256);
    EXPECT_EQ(t.pour, pour_tous);
    EXPECT_EQ(t.fait, 0u);
    EXPECT_EQ(t.le_ms, 1234u);
    EXPECT_EQ(t.erreur, std::nullopt);
    EXPECT_EQ(t.chemin, std::nullopt);
    EXPECT_EQ(t.prochain_essai_ms, 0u);
}

TEST(OffresReseau, TheCataloguesOfTheTerminalsInReachArePolledEveryFifteenSeconds) {
    Appareil a(0x1a), b(0x26);
    b.voir_terminal(0x1a, "Cuisine", "127.0.0.1", a.port_ecoute());
    const std::string pour_tous_id = b.offrir("notes.txt", "pour tous\n");
    const std::string pour_a = b.offrir("plan.gpx", "<gpx/>", 0x1a);
    // This offer is for a third node, so the catalogue that the first device receives holds two
    // offers, not three.
    b.offrir("autre.txt", "x", 0x99);
    b.tour();
    ASSERT_NE(b.ecouteur(), nullptr) << b.erreur().value_or("");
    // The count of connections accepted by the serving device shows whether a turn really polled.
    const auto servies = [&] { return b.stats().acceptees.load(); };

    a.voir_terminal(0x26, "Salon", "127.0.0.1", b.port_ecoute());
    a.tour();
    EXPECT_EQ(servies(), 1u);
    ASSERT_TRUE(a.etat->catalogues.at(0x26).offres);
    EXPECT_EQ(a.etat->catalogues.at(0x26).offres->size(), 2u);
    ASSERT_EQ(a.etat->transferts.size(), 2u);
    // The offer published last comes first in the transfers.
    EXPECT_EQ(a.etat->transferts[0].id, "00000026-" + pour_a);
    EXPECT_EQ(a.etat->transferts[0].indicatif, "Salon");
    EXPECT_EQ(a.etat->transferts[0].etat, "en-attente");
    EXPECT_EQ(a.etat->transferts[1].id, "00000026-" + pour_tous_id);
    // The new transfers are already on disk at the end of the turn that created them.
    EXPECT_NE(tarvik::test::lire_texte(a.etat->dossier / "transferts.json").find(pour_a), std::string::npos);
    EXPECT_GE(a.notifications, 1);

    // Not again before 15 s, unless asked; the same offers add no transfer.
    a.horloge.avancer_ms(14'999);
    a.tour();
    EXPECT_EQ(servies(), 1u);
    // This brings the wait to exactly 15,000 ms, when the next poll is due.
    a.horloge.avancer_ms(1);
    const int avant = a.notifications;
    a.tour();
    EXPECT_EQ(servies(), 2u);
    EXPECT_EQ(a.notifications, avant) << "nothing changed";
    // The request forces a poll without the clock moving, and the turn clears it, so it counts
    // once.
    a.etat->actualiser = true;
    a.tour();
    EXPECT_EQ(servies(), 3u);
    EXPECT_FALSE(a.etat->actualiser);
    EXPECT_EQ(a.etat->transferts.size(), 2u);

    // Another node at the terminal's address: the poll fails, its offers become none.
    a.station->wifi.terminaux[0].noeud = 0x27;
    a.tour();
    EXPECT_EQ(a.etat->catalogues.count(0x26), 0u) << "a terminal gone loses its entry";
    ASSERT_EQ(a.etat->catalogues.count(0x27), 1u);
    // The entry exists but holds no list, which tells a failed poll from an empty catalogue.
    EXPECT_EQ(a.etat->catalogues.at(0x27).offres, std::nullopt);
    // Transfers outlive the catalogue they came from: the two from node 0x26 stay after its entry
    // is removed.
    EXPECT_EQ(a.etat->transferts.size(), 2u);
}

}  // namespace
}  // namespace tarvik::app
