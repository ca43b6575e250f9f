// The journal's hash chains: fingerprints against digests computed apart
// (hashlib), sealing, and the verification of every device's chain.
#include <gtest/gtest.h>

#include "moteur/commun/erreur.h"
#include "moteur/foyer/capture.h"
#include "moteur/journal/journal.h"
#include "tests/kit/outils_externes.h"
#include "tests/moteur/foyer/aide_foyer.h"
#include "tests/kit/chemins.h"

namespace tarvik::journal {
namespace {

using foyer::test::entier;
using foyer::test::lignes;
using tarvik::test::DossierTemporaire;

// An entry of device `appareil` as a sync would have stored it.
EntreeChaine entree_recue(std::int64_t appareil, std::int64_t le_ms = 1000) {
    EntreeChaine e;
    e.le_ms = le_ms;
    e.appareil = appareil;
    e.sujet = "membres";
    e.sujet_uid = "u";
    e.action = "ajout";
    e.apres = "{}";
    return e;
}

void inserer_scellee(base::Connexion& c, const EntreeChaine& e, std::int64_t rang, const std::string& empreinte) {
    auto r = c.preparer(
        "INSERT INTO journal (le_ms, appareil, sujet, sujet_uid, action, apres, rang, empreinte) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    r.lier(1, e.le_ms).lier(2, e.appareil).lier(3, e.sujet).lier(4, *e.sujet_uid).lier(5, e.action).lier(6, *e.apres);
    r.lier(7, rang).lier(8, empreinte).pas();
}

// Digests from Python's hashlib over the parts joined by 0x1F.
TEST(EmpreinteJournal, MatchesDigestsComputedApart) {
    EntreeChaine e;
    e.le_ms = 1714550400000;
    e.appareil = 42;
    e.auteur_nom = "Ana";
    e.sujet = "membres";
    e.action = "ajout";
    e.apres = R"({"prenom":"Ana"})";
    // First rank: empty previous fingerprint, two separators in a row.
    EXPECT_EQ(empreinte_journal(1, "", e), "972d882a16304dfa0b8537124a94703abaef45b4521693a33780692165a30e95");
    // Empty texts where NULLs were: another digest.
    auto vide = e;
    vide.sujet_uid = "";
    vide.avant = "";
    EXPECT_EQ(empreinte_journal(1, "", vide), "61ede0a3c561a0ddb353dc931258a1e182455c928db9f99e7c830832a85fa1e9");
    // Negative numbers keep their sign; the previous fingerprint goes in unchanged.
    EntreeChaine n;
    n.le_ms = -5;
    n.appareil = -42;
    n.sujet = "membres";
    n.sujet_uid = "u1";
    n.action = "retrait";
    n.avant = "{}";
    std::string precedente;
    for (int i = 0; i < 32; ++i) precedente += "ab";
    EXPECT_EQ(empreinte_journal(2, precedente, n), "c003a868a0b934bd4307a547079b1b9e0ab948b8f8e739d445c489fdeb22b41d");
}

class ChaineJournal_ : public ::testing::Test {
protected:
    DossierTemporaire d;
    base::Connexion c = foyer::test::fichier_prepare(d / "foyer.sqlite");

    std::int64_t local() { return appareil_local(c); }

    // Runs the independent recomputation; returns its exit code and lines.
    tarvik::test::Sortie recalculer() {
        return tarvik::test::lancer(tarvik::test::programme_python() + " " +
                                    tarvik::test::guillemets(tarvik::test::donnees_test() +
                                                             "/../outils/empreintes_journal.py") +
                                    " " + tarvik::test::shell_sqlcipher + " " +
                                    tarvik::test::guillemets((d / "foyer.sqlite").string()));
    }

};

TEST_F(ChaineJournal_, SealingRanksFromOneAndEveryFingerprintRecomputesApart) {
    tarvik::test::exiger_sqlcipher();
    c.executer(
        "INSERT INTO membres (prenom, categorie, notes) VALUES ('Ana', 'adulte', 'secret');"
        "UPDATE journal_etat SET auteur = 1;"
        "UPDATE membres SET notes = 'autre' WHERE id = 1;"
        "INSERT INTO membres (prenom, categorie) VALUES ('Bo', 'enfant');"
        "DELETE FROM membres WHERE id = 2;");
    // A notes-only change is a modification showing true on both sides.
    EXPECT_EQ(lignes(c, "SELECT json_extract(avant, '$.notes'), json_extract(apres, '$.notes') FROM journal "
                        "WHERE action = 'modification'"),
              "1|1\n");
    // NULL and empty text in the same places, written as rows of this device.
    auto r = c.preparer(
        "INSERT INTO journal (le_ms, appareil, auteur_nom, sujet, sujet_uid, action, avant, apres) "
        "VALUES (5, ?1, ?2, 'membres', ?3, 'modification', ?3, ?3)");
    r.lier(1, local()).lier(2, std::string("A\x1f") + "B").lier_nul(3).pas();
    r.reinitialiser();
    r.lier(1, local()).lier(2, "").lier(3, "").pas();

    const std::int64_t n = entier(c, "SELECT count(*) FROM journal");
    EXPECT_EQ(chainer_journal(c), n);
    EXPECT_EQ(chainer_journal(c), 0);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM journal WHERE rang = id"), n);

    const auto sortie = recalculer();
    EXPECT_EQ(sortie.code, 0) << sortie.texte;
    EXPECT_EQ(std::count(sortie.texte.begin(), sortie.texte.end(), '\n'), n) << sortie.texte;
    EXPECT_EQ(sortie.texte.find("differe"), std::string::npos) << sortie.texte;

    const auto v = verifier_chaines(c);
    EXPECT_TRUE(v.intact);
    ASSERT_EQ(v.chaines.size(), 1u);
    EXPECT_EQ(v.chaines[0].dernier_rang, n);
}

TEST_F(ChaineJournal_, RowEditedOutsideTheProgramBreaksAtItsRankAndLaterRowsStillVerify) {
    tarvik::test::exiger_sqlcipher();
    c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte');"
               "UPDATE membres SET prenom = 'Anne';"
               "UPDATE membres SET prenom = 'Anna';");
    ASSERT_EQ(chainer_journal(c), 3);
    const auto shell = foyer::test::sqlcipher(d / "foyer.sqlite",
                                              "UPDATE journal_etat SET suspendu = 1;\n"
                                              "UPDATE journal SET avant = '{\"prenom\":\"Zed\"}' WHERE rang = 2;\n"
                                              "UPDATE journal_etat SET suspendu = 0;\n",
                                              d);
    EXPECT_EQ(shell, "");
    const auto v = verifier_chaines(c);
    EXPECT_FALSE(v.intact);
    ASSERT_EQ(v.chaines.size(), 1u);
    EXPECT_EQ(v.chaines[0].rompue_au_rang, 2);
    EXPECT_EQ(v.chaines[0].entrees, 3);

    const auto sortie = recalculer();
    EXPECT_EQ(sortie.code, 1);
    const std::string a = std::to_string(local());
    EXPECT_EQ(sortie.texte, a + " 1 egale\n" + a + " 2 differe\n" + a + " 3 egale\n");
}

TEST_F(ChaineJournal_, EmptyJournalIsIntactWithKeysInOrder) {
    EXPECT_EQ(verification_en_json(verifier_chaines(c)).dump(),
              R"({"entrees":0,"non_scellees":0,"chaines":[],"intact":true})");
}

// Chains as a sync would have stored them. A rank marked "faux" carries a
// fingerprint that does not verify.
TEST(VerificationJournal, ChainsOfEveryDevice) {
    struct Cas {
        const char* nom;
        bool local;
        std::vector<std::pair<std::int64_t, bool>> rangs;  // rank, fingerprint right
        std::int64_t manquantes, dernier_rang;
        std::optional<std::int64_t> rompue_au_rang;
    };
    const std::vector<Cas> cas{
        {"sound chain", false, {{1, true}, {2, true}, {3, true}}, 0, 3, std::nullopt},
        {"gap: rank after it not verified", false, {{1, true}, {2, true}, {5, false}}, 2, 5, std::nullopt},
        {"lowest rank 3", false, {{3, false}, {4, true}}, 2, 4, std::nullopt},
        {"altered middle row", false, {{1, true}, {2, false}, {3, true}}, 0, 3, 2},
        {"repeated rank copying a fingerprint", false, {{1, true}, {2, true}, {2, true}}, 0, 2, 2},
        {"rank 0", false, {{0, true}, {1, true}}, 0, 1, 0},
        {"gap in this device's own chain", true, {{1, true}, {2, true}, {5, true}}, 2, 5, 5},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        DossierTemporaire d;
        auto c = foyer::test::fichier_prepare(d / "foyer.sqlite");
        const std::int64_t appareil = k.local ? appareil_local(c) : appareil_local(c) + 1;
        std::string precedente;
        for (const auto& [rang, juste] : k.rangs) {
            const auto e = entree_recue(appareil, 1000 + rang);
            const std::string empreinte = juste ? empreinte_journal(rang, precedente, e) : std::string(64, '0');
            inserer_scellee(c, e, rang, empreinte);
            precedente = empreinte;
        }
        const auto v = verifier_chaines(c);
        ASSERT_EQ(v.chaines.size(), 1u);
        const auto& ch = v.chaines[0];
        EXPECT_EQ(ch.local, k.local);
        EXPECT_EQ(ch.entrees, static_cast<std::int64_t>(k.rangs.size()));
        EXPECT_EQ(ch.manquantes, k.manquantes);
        EXPECT_EQ(ch.dernier_rang, k.dernier_rang);
        EXPECT_EQ(ch.rompue_au_rang, k.rompue_au_rang);
        EXPECT_EQ(v.intact, !k.rompue_au_rang);
    }
}

TEST_F(ChaineJournal_, OtherDevicesRowsAreNeverSealedHereAndChainsComeByDeviceNumber) {
    c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte')");
    auto r = c.preparer("INSERT INTO journal (le_ms, appareil, sujet, action) VALUES (1, ?1, 'membres', 'ajout')");
    r.lier(1, local() + 7).pas();
    inserer_scellee(c, entree_recue(local() - 3), 1, empreinte_journal(1, "", entree_recue(local() - 3)));
    EXPECT_EQ(chainer_journal(c), 1);
    const auto v = verifier_chaines(c);
    EXPECT_EQ(v.entrees, 3);
    EXPECT_EQ(v.non_scellees, 1);
    ASSERT_EQ(v.chaines.size(), 2u);
    EXPECT_EQ(v.chaines[0].appareil, local() - 3);
    EXPECT_FALSE(v.chaines[0].local);
    EXPECT_TRUE(v.chaines[1].local);
    EXPECT_TRUE(v.intact);
}

// Values of another storage class, or NULL in a required place, stop the
// read instead of being hashed as some other value.
TEST_F(ChaineJournal_, ColumnOfTheWrongStorageClassFailsTheRead) {
    c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte')");
    ASSERT_EQ(chainer_journal(c), 1);
    for (const char* modif : {"le_ms = 'abc'", "empreinte = x'00'", "avant = x'7b7d'", "rang = 1.5"}) {
        SCOPED_TRACE(modif);
        foyer::suspendre_journal(c, true);
        c.executer("SAVEPOINT essai; UPDATE journal SET " + std::string(modif) + ";");
        foyer::suspendre_journal(c, false);
        EXPECT_THROW(verifier_chaines(c), Erreur);
        c.executer("ROLLBACK TO essai; RELEASE essai;");
    }
    // A last link without a fingerprint cannot be continued.
    foyer::suspendre_journal(c, true);
    c.executer("UPDATE journal SET empreinte = NULL");
    foyer::suspendre_journal(c, false);
    c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Bo', 'adulte')");
    EXPECT_THROW(chainer_journal(c), Erreur);
}

TEST_F(ChaineJournal_, MissingDeviceNumberIsAnError) {
    c.executer("DELETE FROM synchro_horloge");
    EXPECT_THROW(appareil_local(c), Erreur);
    EXPECT_THROW(chainer_journal(c), Erreur);
}

// A large backlog is sealed in committed batches; a failure part-way keeps
// every row sealed before it, and the next sealing continues the ranks.
TEST_F(ChaineJournal_, FailedSealingKeepsItsSealedPrefixAndTheNextOneContinues) {
    auto r = c.preparer("INSERT INTO journal (le_ms, appareil, sujet, action) VALUES (?1, ?2, 'membres', 'ajout')");
    c.executer("BEGIN");
    for (int i = 1; i <= 4500; ++i) {
        r.reinitialiser();
        r.lier(1, std::int64_t{i}).lier(2, local()).pas();
    }
    c.executer("COMMIT");
    c.executer("CREATE TEMP TRIGGER panne BEFORE UPDATE ON journal WHEN NEW.id = 2500 "
               "BEGIN SELECT RAISE(ABORT, 'panne'); END;");
    EXPECT_THROW(chainer_journal(c), Erreur);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM journal WHERE rang IS NOT NULL"), 2499);
    EXPECT_EQ(entier(c, "SELECT max(rang) FROM journal"), 2499);
    c.executer("DROP TRIGGER panne");
    EXPECT_EQ(chainer_journal(c), 2001);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM journal WHERE rang = id"), 4500);
    const auto v = verifier_chaines(c);
    EXPECT_TRUE(v.intact);
    EXPECT_EQ(v.chaines.at(0).dernier_rang, 4500);
}

}  // namespace
}  // namespace tarvik::journal
