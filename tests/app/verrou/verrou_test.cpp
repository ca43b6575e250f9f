/*
 * Checks a lock that guards access by a code: the waits imposed after failures, the record kept on
 * disk, the hashing of codes, and the attempts that tie these together. Time comes from a fixed
 * clock that the tests move by hand, so the waits pass without sleeping. Tests of the record write
 * real files in a temporary folder, while those of waits and attempts work on the record in
 * memory. Hashes go through hacher_code and verifier_code, or straight through Argon2 where the
 * parameters must be unusual.
 */
#include "app/verrou/verrou.h"

#include <argon2.h>

#include <gtest/gtest.h>

#include <array>

#include "app/coffre/coffre.h"
#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

TEST(Verrou, WaitsGrowFromTheThirdFailureAndStopAtAnHour) {
    // From the third failure the wait is 30 s doubled for each further one: the ninth gives 1920,
    // the tenth would give 3840 and is cut to 3600.
    const std::uint64_t attendu[] = {0, 0, 30, 60, 120, 240, 480, 960, 1920, 3600, 3600, 3600};
    for (std::uint32_t n = 1; n <= 12; ++n) EXPECT_EQ(delai_apres_echecs(n), attendu[n - 1]) << n;
    // The largest possible count must still give the cap: doubling that many times would overflow.
    EXPECT_EQ(delai_apres_echecs(0xFFFFFFFFu), 3600u);
    EXPECT_EQ(code_incorrect(0), "Code incorrect.");
    EXPECT_EQ(code_incorrect(30), "Code incorrect. Nouvel essai possible dans 30 s.");

    test::HorlogeFixe horloge(1'000'000'000);
    Verrou v("/nulle/part/verrou.json", EnregistrementVerrou{}, horloge);
    // A stored time two hours ahead still reads as a wait of 3600 s, not 7200. Further down, 1 ms
    // left rounds up to 1 s, so a wait that is not over never shows as 0.
    v.enregistrement.prochain_essai_ms = 1'000'000'000 + 2 * 3'600'000;
    EXPECT_EQ(lire_etat_verrou(v, horloge).attente_s, 3600u);
    v.enregistrement.prochain_essai_ms = 1'000'000'001;
    EXPECT_EQ(lire_etat_verrou(v, horloge).attente_s, 1u);
}

TEST(Verrou, FileIsCompactWithFiveKeysAndGoesWhenTheRecordIsEmpty) {
    test::DossierTemporaire d;
    const auto chemin = d / "verrou.json";
    EnregistrementVerrou e;
    e.code = "$argon2id$v=19$m=19456,t=2,p=1$c2VsZGVzZWxkZXNlbA$aGFjaGU";
    e.erreurs = 4294967295u;
    ecrire_verrou(chemin, e);
    EXPECT_EQ(test::lire_texte(chemin),
              "{\"code\":\"$argon2id$v=19$m=19456,t=2,p=1$c2VsZGVzZWxkZXNlbA$aGFjaGU\",\"contrainte\":null,"
              "\"erreurs\":4294967295,\"prochain_essai_ms\":0,\"echecs_biometrie\":0}");
    // The file holds the hash of the code, so its mode must be 0600.
    EXPECT_EQ(std::filesystem::status(chemin).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto relu = lire_verrou(chemin);
    EXPECT_FALSE(relu.endommage);
    EXPECT_EQ(relu.enregistrement.code, e.code);
    EXPECT_EQ(relu.enregistrement.erreurs, 4294967295u);

    ecrire_verrou(chemin, EnregistrementVerrou{});
    EXPECT_FALSE(std::filesystem::exists(chemin));
    EXPECT_NO_THROW(ecrire_verrou(chemin, EnregistrementVerrou{})) << "a missing file is no error";

    // An unknown key is ignored and absent keys take their defaults, without the file counting as
    // damaged.
    d.ecrire("verrou.json", R"({"code":null,"autre":1})");
    EXPECT_TRUE(lire_verrou(chemin).enregistrement.vide());
    EXPECT_FALSE(lire_verrou(chemin).endommage);
    // Cut-off JSON, a negative count, JSON that is not an object, and an empty file.
    for (const char* abime : {R"({"code":"$argon2id$v=19$m=1)", R"({"erreurs":-1})", R"([1,2])", ""}) {
        d.ecrire("verrou.json", abime);
        EXPECT_TRUE(lire_verrou(chemin).endommage) << abime;
    }
}

// A lock record or a vault file that is a FIFO, a device or a huge file is
// read at once as damaged, never as absent and never waited on.
TEST(Verrou, SpecialOrHugeRecordsReadAsDamaged) {
    test::DossierTemporaire d;
    struct Cas {
        const char* nom;
        std::function<void(const fs::path&)> poser;
    };
    // Opening a FIFO without a writer can block, and /dev/zero has no end. The "gros" row is valid
    // JSON after 1 MiB and one byte of spaces, so only its size can condemn it.
    const Cas cas[] = {
        {"fifo", [](const fs::path& p) { test::creer_fifo(p); }},
        {"zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"dossier", [](const fs::path& p) { fs::create_directory(p); }},
        {"gros", [&](const fs::path& p) { d.ecrire(p.lexically_relative(d.chemin()).string(), std::string((1 << 20) + 1, ' ') + "{}"); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const fs::path dossier = d / c.nom;
        fs::create_directory(dossier);
        c.poser(dossier / "verrou.json");
        c.poser(dossier / "coffre.json");
        // 0: both damaged; 1: the lock record is not; 2: the vault file is not.
        const auto statut = test::dans_un_enfant(
            [&] {
                // Runs in a child process with a limit of 10 s, because a blocked read could not
                // be stopped from within the test.
                if (!lire_verrou(dossier / "verrou.json").endommage) return 1;
                try {
                    lire_coffre(dossier);
                    return 2;
                } catch (const Erreur& e) {
                    return std::string(e.what()).rfind("lecture de coffre.json: ", 0) == 0 ? 0 : 3;
                }
            },
            std::chrono::seconds(10));
        ASSERT_TRUE(statut) << "the read never ended";
        EXPECT_EQ(*statut, 0);
    }
}

TEST(Verrou, CodeHashesArePhcStringsCheckedOnTrimmedCodes) {
    const std::string phc = hacher_code("  chat perché  ");
    EXPECT_EQ(phc.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << phc;
    EXPECT_TRUE(verifier_code("chat perché", phc));
    EXPECT_TRUE(verifier_code("\tchat perché\n", phc));
    // Only outer white space is forgiven; a missing accent makes another code.
    EXPECT_FALSE(verifier_code("chat perche", phc));
    EXPECT_FALSE(verifier_code("chat perché", std::nullopt));
    EXPECT_FALSE(verifier_code("chat perché", std::string("")));
    EXPECT_FALSE(verifier_code("chat perché", std::string("pas un hachage")));
    // A crafted record asking for 4 TiB of memory is never hashed.
    EXPECT_FALSE(verifier_code("x", std::string("$argon2id$v=19$m=4294967295,t=2,p=1$c2VsZGVzZWxkZXNlbA$aGFjaGU")));
}

TEST(Verrou, ARecordAskingMoreThanTheBoundsFailsEvenWithTheRightCode) {
    struct Cas {
        std::uint32_t memoire_kib, passes;
        bool accepte;
    };
    const Cas cas[] = {
        {19456, 2, true},  // what hacher_code writes
        {8, 8, true},
        {8, 9, false},
        {256 * 1024 + 1, 1, false},
    };
    const std::uint8_t sel[16] = {1, 2, 3};
    for (const Cas& c : cas) {
        std::array<char, 128> phc{};
        // The hash is made from the right code, so a refusal can only come from the bounds. Argon2
        // takes the passes before the memory, the reverse of Cas.
        ASSERT_EQ(argon2id_hash_encoded(c.passes, c.memoire_kib, 1, "code", 4, sel, sizeof sel, 32, phc.data(), phc.size()),
                  ARGON2_OK);
        EXPECT_EQ(verifier_code(" code ", std::string(phc.data())), c.accepte) << phc.data();
    }
}

TEST(Verrou, AttemptsCountFailuresImposeWaitsAndARightCodeResets) {
    test::HorlogeFixe horloge(1'700'000'000'000);
    Verrou v("/nulle/part/verrou.json", EnregistrementVerrou{hacher_code("bon code 42"), {}, 0, 0, 0}, horloge);
    const std::uint64_t attendu[] = {0, 0, 30, 60, 120};
    for (std::uint64_t w : attendu) {
        const Essai e = tenter_code(v, "mauvais", nullptr);
        EXPECT_FALSE(e.reussi);
        EXPECT_EQ(e.attente_s, w);
        // During the wait even the right code is refused and nothing is counted.
        if (w > 0) {
            const std::uint32_t avant = v.enregistrement.erreurs;
            // One second into a wait of 30 s, 29 remain. The later advance by the full w seconds
            // then passes the end.
            horloge.avancer_ms(1000);
            const Essai pendant = tenter_code(v, "bon code 42", nullptr);
            EXPECT_FALSE(pendant.reussi);
            EXPECT_EQ(pendant.attente_s, w - 1);
            EXPECT_EQ(v.enregistrement.erreurs, avant);
            horloge.avancer_ms(static_cast<std::int64_t>(w) * 1000);
        }
    }
    EXPECT_TRUE(tenter_code(v, "bon code 42", nullptr).reussi);
    EXPECT_EQ(v.enregistrement.erreurs, 0u);
    EXPECT_EQ(v.enregistrement.prochain_essai_ms, 0u);
}

}  // namespace
}  // namespace tarvik::app
