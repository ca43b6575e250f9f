// The outgoing offer store: what publishing writes and refuses, and which
// folders the listing keeps, in which order.
#include <sys/mman.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/partage/etat_partage.h"
#include "moteur/commun/fichiers.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

// The text comes back as a value so that a test can compare a whole message with one EXPECT_EQ.
// When nothing is thrown the result is "(no failure)", which the accepted case of the size table
// expects. An exception that does not derive from std::exception passes through.
std::string echec(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

// The change callback captures `this`, so a Magasin has to stay where it was built: a copy or a
// move would go on counting in the first object.
struct Magasin {
    test::DossierTemporaire racine;
    EtatPartage etat;
    int notifications = 0;
    Magasin() {
        // The folder is named here but not created. The refusal test relies on this when it checks
        // that nothing exists after a failed publication.
        etat.dossier = racine / "radio/partage";
        etat.changement = [this] { ++notifications; };
    }
    std::vector<std::string> noms() {
        std::vector<std::string> n;
        for (const auto& o : lister_offres_locales(etat.dossier)) n.push_back(o.nom);
        return n;
    }
};

// Untouched pages of an anonymous mapping: a large content that costs no memory.
struct GrandContenu {
    std::size_t taille;
    void* p;
    // The size is kept because munmap needs the same length again. The pages are read-only and
    // read as zeros.
    explicit GrandContenu(std::size_t t) : taille(t), p(::mmap(nullptr, t, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~GrandContenu() { ::munmap(p, taille); }
    std::span<const std::uint8_t> octets() const { return {static_cast<const std::uint8_t*>(p), taille}; }
};

TEST(OffresLocales, PublishedNameFolderDescriptionAndDigest) {
    Magasin m;
    test::HorlogeFixe horloge(1'700'000'000'123);
    const std::string texte = "trace\n";
    // The directories in front of the name must not reach the store: "../../photos/plan.gpx" is
    // listed as "plan.gpx".
    publier_offre_locale(m.etat, "../../photos/plan.gpx", octets_de(texte), 26, horloge);
    EXPECT_EQ(m.notifications, 1);
    const auto offres = lister_offres_locales(m.etat.dossier);
    ASSERT_EQ(offres.size(), 1u);
    const OffreListee& o = offres[0];
    EXPECT_EQ(o.nom, "plan.gpx");
    ASSERT_EQ(o.id.size(), 16u);
    EXPECT_EQ(o.id.find_first_not_of("0123456789abcdef"), std::string::npos);
    const fs::path dossier = m.etat.dossier / "envois" / o.id;
    EXPECT_EQ(o.contenu, dossier / "contenu");
    EXPECT_EQ(lire_fichier(o.contenu), Octets(texte.begin(), texte.end()));
    // The expected digest comes from the external sha256sum, so the store's own hashing is not
    // checked against itself. The first 64 characters of its output are the hex digest; the file
    // path follows them.
    EXPECT_EQ(o.sha256, test::lancer("sha256sum " + test::guillemets(o.contenu.string())).texte.substr(0, 64));
    const auto json = lire_fichier(dossier / "offre.json");
    // The description is compared byte for byte, which fixes the order of the keys and the absence
    // of spaces. "trace\n" counts 6 bytes.
    EXPECT_EQ(std::string(json.begin(), json.end()),
              R"({"id":")" + o.id + R"(","nom":"plan.gpx","octets":6,"sha256":")" + o.sha256 +
                  R"(","pour":26,"le_ms":1700000000123})");
    EXPECT_FALSE(fs::exists(dossier / "offre.provisoire"));
    struct stat s {};
    ASSERT_EQ(::stat(dossier.c_str(), &s), 0);
    // The mask 07777 drops the file type bits from st_mode. What is left must be exactly read,
    // write and search for the owner, with nothing for the group or others.
    EXPECT_EQ(s.st_mode & 07777, 0700u);

    // A name of dots, a clock before 1970.
    test::HorlogeFixe avant(-5);
    // Nothing usable is left of "...", so the name becomes "fichier". The time of -5 is stored as
    // 0, which also puts this offer last in the newest-first list.
    publier_offre_locale(m.etat, "...", octets_de("x"), 0xFFFFFFFF, avant);
    EXPECT_EQ(m.noms(), (std::vector<std::string>{"plan.gpx", "fichier"}));
    EXPECT_EQ(lister_offres_locales(m.etat.dossier)[1].le_ms, 0u);
}

TEST(OffresLocales, RefusedBeforeAnythingIsWritten) {
    const struct {
        // The limit counts in units of 1,000,000 bytes and is inclusive: with 1, a size of
        // 1,000,000 passes and 1,000,001 is refused, though the message rounds it to 1,0. Above
        // the setting stands a fixed ceiling, shown as 1073: 1,073,741,825 is one byte more than
        // 2^30 and is refused even with 5000. The ~0 row would overflow 64 bits if the limit were
        // multiplied without a check.
        std::uint64_t limite_mo;
        std::size_t taille;
        const char* message;  // nullptr: accepted
    } cas[] = {
        {100, 0, "Le fichier est vide."},
        {0, 3, "Fichier de 0,0 Mo, au-delà de la limite de partage (0 Mo, réglable ci-dessous)."},
        {1, 1'000'000, nullptr},
        {1, 1'000'001, "Fichier de 1,0 Mo, au-delà de la limite de partage (1 Mo, réglable ci-dessous)."},
        {100, 250'000'000, "Fichier de 250,0 Mo, au-delà de la limite de partage (100 Mo, réglable ci-dessous)."},
        {1073, 1'073'000'001, "Fichier de 1073,0 Mo, au-delà de la limite de partage (1073 Mo, réglable ci-dessous)."},
        {5000, 1'073'741'825, "Fichier de 1073,7 Mo, au-delà de la limite de partage (1073 Mo, réglable ci-dessous)."},
        {~0ULL, 1'073'741'825, "Fichier de 1073,7 Mo, au-delà de la limite de partage (1073 Mo, réglable ci-dessous)."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.taille);
        Magasin m;
        m.etat.reglages.limite_mo = c.limite_mo;
        // mmap refuses a length of zero, so the empty case maps one byte and first(0) then gives
        // the empty span.
        const GrandContenu contenu(std::max<std::size_t>(c.taille, 1));
        const auto octets = contenu.octets().first(c.taille);
        const std::string texte = echec([&] { publier_offre_locale(m.etat, "a.bin", octets, 1); });
        if (c.message) {
            EXPECT_EQ(texte, c.message);
            // A refusal must come before the first directory is created, so even the root of the
            // store is absent.
            EXPECT_FALSE(fs::exists(m.etat.dossier));
            EXPECT_EQ(m.notifications, 0);
        } else {
            EXPECT_EQ(texte, "(no failure)");
            EXPECT_EQ(m.noms(), (std::vector<std::string>{"a.bin"}));
        }
    }
}

// The id doubles as the name, so noms() shows which folders were kept. The digest "ab" matches
// none of the contents, yet such offers are listed: the listing does not hash the content.
std::string offre(const std::string& id, std::uint64_t octets, std::uint64_t le_ms) {
    return R"({"id":")" + id + R"(","nom":")" + id + R"(","octets":)" + std::to_string(octets) +
           R"(,"sha256":"ab","pour":4294967295,"le_ms":)" + std::to_string(le_ms) + "}";
}

TEST(OffresLocales, TheListingKeepsWholeOffersNewestFirstTiesInFolderOrder) {
    Magasin m;
    const auto ecrire = [&](const std::string& dossier, const std::string& json, std::optional<std::string> contenu) {
        m.racine.ecrire("radio/partage/envois/" + dossier + "/offre.json", json);
        if (contenu) m.racine.ecrire("radio/partage/envois/" + dossier + "/contenu", *contenu);
    };
    ecrire("a", offre("a", 3, 10), "abc");
    ecrire("b", offre("b", 3, 20), "abc");
    ecrire("c", offre("c", 3, 20), "abc");
    // Three bytes are declared and two are present, so the offer is not whole. Its time of 30
    // would put it first if it were kept.
    ecrire("court", offre("court", 3, 30), "ab");
    ecrire("sans", offre("sans", 3, 30), std::nullopt);
    // An array holding the values in field order is accepted as a description. Its last value, 15,
    // is the time, which places it between b and c at 20 and a at 10.
    ecrire("tableau", R"(["tableau","tableau",1,"ab",7,15])", "x");
    // This description and the next two declare one byte and have one, so the size cannot be what
    // excludes them. The reasons are a repeated key, a number given as a string, and 4294967296,
    // one more than 32 bits hold.
    ecrire("double", R"({"id":"d","id":"d","nom":"d","octets":1,"sha256":"","pour":1,"le_ms":1})", "x");
    ecrire("type", R"({"id":"t","nom":"t","octets":"1","sha256":"","pour":1,"le_ms":1})", "x");
    ecrire("pour", R"({"id":"p","nom":"p","octets":1,"sha256":"","pour":4294967296,"le_ms":1})", "x");
    m.racine.ecrire("radio/partage/envois/provisoire/offre.provisoire", offre("provisoire", 1, 99));
    m.racine.ecrire("radio/partage/envois/provisoire/contenu", "x");
    m.racine.ecrire("radio/partage/envois/fichier-seul", offre("seul", 1, 99));
    // The content through a link is followed.
    m.racine.ecrire("ailleurs", "abcd");
    // The declared 4 bytes are those of the link's target, "abcd".
    ecrire("lien", offre("lien", 4, 5), std::nullopt);
    fs::create_symlink(m.racine / "ailleurs", m.racine / "radio/partage/envois/lien/contenu");

    // Ties keep the order the folder gives.
    std::vector<std::string> ordre;
    // The order of directory_iterator is unspecified, so the expected order of b and c is read
    // from the folder instead of being assumed alphabetical.
    for (const auto& e : fs::directory_iterator(m.racine / "radio/partage/envois"))
        if (const auto n = e.path().filename().string(); n == "b" || n == "c") ordre.push_back(n);
    std::vector<std::string> attendu = ordre;
    attendu.insert(attendu.end(), {"tableau", "a", "lien"});
    EXPECT_EQ(m.noms(), attendu);

    EXPECT_TRUE(lister_offres_locales(m.racine / "absent").empty());
}

}  // namespace
}  // namespace tarvik::app

namespace tarvik::app {
namespace {

TEST(OffresLocales, DeliveriesAreRecordedUntilTheOfferIsWithdrawn) {
    Magasin m;
    test::HorlogeFixe horloge(5000);
    publier_offre_locale(m.etat, "a.txt", octets_de("abc"), 0xFFFFFFFF, horloge);
    const std::string id = lister_offres_locales(m.etat.dossier).at(0).id;

    EXPECT_TRUE(noter_envoi(m.etat, 26, id, "", 2, horloge));
    horloge.avancer_ms(10);
    // A second delivery to the same node replaces the first: the amount becomes 3 and the time
    // 5000 + 10 = 5010, with still one entry for node 26.
    EXPECT_TRUE(noter_envoi(m.etat, 26, id, "", 3, horloge));
    EXPECT_TRUE(noter_envoi(m.etat, 255, id, "", 1, horloge));
    // A pack's files, its manifest and signature left out.
    EXPECT_TRUE(noter_envoi(m.etat, 26, "carte-fr", "tuiles/1.zst", 9, horloge));
    EXPECT_TRUE(noter_envoi(m.etat, 26, "carte-fr", "manifeste-pelmun.json", 4, horloge));
    EXPECT_TRUE(noter_envoi(m.etat, 26, "carte-fr", "manifeste-pelmun.sig", 4, horloge));
    const auto remises = remises_offre(m.etat, id, {});
    ASSERT_EQ(remises.size(), 2u);
    EXPECT_EQ(remises[0].noeud, 26u);
    EXPECT_EQ(remises[0].indicatif, "!0000001a");
    EXPECT_EQ(remises[0].fait, 3u);
    EXPECT_EQ(remises[0].le_ms, 5010u);
    EXPECT_EQ(remises[1].indicatif, "!000000ff");
    EXPECT_EQ(m.etat.remises.at({"carte-fr", 26}).octets, (std::map<std::string, std::uint64_t>{{"tuiles/1.zst", 9}}));

    // The description alone makes the offer exist. Once it is gone a delivery is no longer
    // recorded, although the content file is still there.
    fs::remove(m.etat.dossier / "envois" / id / "offre.json");
    EXPECT_FALSE(noter_envoi(m.etat, 26, id, "", 3, horloge));
    EXPECT_FALSE(noter_envoi(m.etat, 7, "../" + id, "", 3, horloge));
    EXPECT_FALSE(m.etat.remises.contains({id, 7}));
}

}  // namespace
}  // namespace tarvik::app
