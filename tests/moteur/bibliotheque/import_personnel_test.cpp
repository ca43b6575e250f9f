/*
 * Runs whole imports of a personal document, from the JSON form and the file's bytes to the
 * encrypted base, the copy on disk and the registry. The Import fixture gives a protected folder
 * and a fake embeddings server that records its starts and requests, so a test can compare what
 * was sent with what was stored. Other tests cover refusals, imports cut short, the shared
 * server's idle stop and the removal. The last two need a real server build.
 */
#include "moteur/bibliotheque/import_personnel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "moteur/assistant/client_llama.h"
#include "moteur/bibliotheque/documents_personnels.h"
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/fichiers.h"
#include "tests/kit/bibliotheque.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/ports.h"
#include "tests/moteur/assistant/faux_llama.h"
#include "tests/moteur/assistant/modeles_reels.h"
#include "tests/kit/chemins.h"

namespace tarvik::bibliotheque {
namespace {

using nlohmann::json;

std::span<const std::uint8_t> octets(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// n distinct words of a few letters each.
std::string mots(int debut, int fin) {
    std::string s;
    for (int i = debut; i < fin; ++i) s += (s.empty() ? "" : " ") + std::string("mot") + std::to_string(i);
    return s;
}

// Builds the JSON form that goes with a file. Domain and language are fixed; the tests vary the
// title, the file name and the edition, from which the year is taken.
std::string fiche(const std::string& titre, const std::string& nom, const std::string& edition = "") {
    return json{{"titre", titre}, {"domaine", "survie"}, {"langue", "fr"}, {"edition", edition}, {"nom_fichier", nom}}
        .dump();
}

// A data folder that is protected and open, with the fake llama-server
// behind PELMUN_LLAMA_SERVER and the import's model file in place.
class Import : public ::testing::Test {
protected:
    // The protection must be registered before an import, because importer passes no key: it has
    // to be found from the folder. A four-byte model file is enough for the fake server.
    Import() {
        cle.data()[0] = 42;
        chiffrement::enregistrer_dossier_protege(donnees(), &cle);
        faux.dossier.ecrire("modeles/bge-m3-Q8_0.gguf", "GGUF");
        options.port = test::port_libre();
        // Events are flattened to text such as "vecteurs 32/70", so a test can compare the whole
        // sequence at once.
        suivi.progression = [this](std::string_view etape, std::uint64_t fait, std::uint64_t total) {
            evenements.push_back(std::string(etape) + " " + std::to_string(fait) + "/" + std::to_string(total));
        };
        suivi.recharger_bibliotheque = [this] { ++rechargements; };
    }
    const fs::path& donnees() const { return faux.dossier.chemin(); }

    Source importer(const std::string& texte_fiche, std::string_view contenu) {
        return importer_document_personnel(donnees(), verrou, texte_fiche, octets(contenu), suivi, options);
    }
    std::string echec(const std::string& texte_fiche, std::string_view contenu) {
        return test::message_erreur([&] { importer(texte_fiche, contenu); });
    }
    // Reads the base with a separate SQLCipher shell, so the checks do not go through the
    // connection code under test. Columns come back joined by a vertical bar, and a row ends with
    // a line break.
    std::string requete(const std::string& sql) {
        return test::requete_shell(chemin_index_personnel(donnees()), sql, chiffrement::cle_sqlcipher_hex(cle));
    }
    // A start is recognised by its command line, recorded under argv.
    bool serveur_lance() const {
        for (const auto& e : faux.enregistrements())
            if (e.contains("argv")) return true;
        return false;
    }

    test::FauxLlama faux;
    Cle32 cle;
    std::mutex verrou;
    OptionsImport options;
    SuiviImport suivi;
    std::vector<std::string> evenements;
    int rechargements = 0;
};

TEST_F(Import, SeventyPassagesGoInBatchesOf32AndStoreTheServersVectors) {
    // The command line is compared below with one made for port_import, so this test gives up the
    // free port.
    options.port = port_import;
    // 70 numbered sections, each one passage; the last one a single word
    // long enough for the 2,000-character cut.
    std::string md;
    // Section n holds words 20n to 20n + 19: section 1 has mot20 to mot39. Word 25 is therefore in
    // one passage alone, which the full-text query below relies on.
    for (int n = 1; n < 70; ++n) md += "## " + std::to_string(n) + ". Partie\n" + mots(n * 20, n * 20 + 20) + "\n";
    const std::string long_mot(2500, 'e');
    md += "## 70. Fin\n" + long_mot + "\n";

    // The title is trimmed. The folder in the file name and the case of its extension do not reach
    // the stored path, which is made from the identifier.
    const auto source = importer(fiche("  Guide de l'été ", "notes/Guide.MD", "2e édition, 2019"), md);
    // 70 passages make batches of 32, 32 and 6; the event gives the running total after each.
    EXPECT_EQ(evenements, (std::vector<std::string>{"demarrage 0/0", "vecteurs 32/70", "vecteurs 64/70",
                                                     "vecteurs 70/70"}));
    EXPECT_EQ(source["id"], "perso-guide-de-l-ete");
    EXPECT_EQ(source["titre"], "Guide de l'été");
    EXPECT_EQ(source["fichier"], "import-personnel/perso-guide-de-l-ete.md");
    EXPECT_EQ(rechargements, 1);

    // The server was started with the import's command line and model.
    const auto debut = faux.enregistrements().front();
    const auto modele = donnees() / "modeles/bge-m3-Q8_0.gguf";
    auto argv = debut["argv"].get<std::vector<std::string>>();
    ASSERT_FALSE(argv.empty());
    // The first entry is the program itself, which arguments_llama_server does not give.
    argv.erase(argv.begin());
    EXPECT_EQ(argv, assistant::arguments_llama_server(modele, port_import, assistant::ModeServeur::Vecteurs,
                                                      options_serveur_import()));
    // One computing thread per core, for the batch as for each token.
    const auto t = std::find(argv.begin(), argv.end(), "-t");
    ASSERT_NE(t, argv.end());
    EXPECT_EQ(*(t + 1), std::to_string(std::thread::hardware_concurrency()));
    EXPECT_EQ(debut["cle"].get<std::string>().size(), 32u);
    const auto requetes = faux.requetes();
    ASSERT_EQ(requetes.size(), 3u);
    EXPECT_EQ(requetes[0]["autorisation"], "Bearer " + debut["cle"].get<std::string>());
    std::vector<std::string> entrees;
    for (const auto& r : requetes) {
        const auto corps = json::parse(r["corps"].get<std::string>());
        for (const auto& t : corps["input"]) entrees.push_back(t);
    }
    ASSERT_EQ(entrees.size(), 70u);
    const auto passages = indexer_fichier_personnel("x", "md", octets(md));
    ASSERT_EQ(passages.size(), 70u);
    for (std::size_t i = 0; i < 69; ++i) EXPECT_EQ(entrees[i], "Guide de l'été \u2014 " + passages[i].texte);
    // Cut at 2,000 characters, not bytes: the title's accents count once.
    EXPECT_EQ(entrees[69], "Guide de l'été \u2014 " + passages[69].texte.substr(0, 2000 - 17));

    // What the base holds: the same vectors the server gives for those inputs.
    const fs::path base = chemin_index_personnel(donnees());
    // A plain SQLite file starts with these 16 bytes, the final zero included, hence the explicit
    // length. Their absence shows that the base is not stored in the clear.
    EXPECT_NE(test::lire_texte(base).substr(0, 16), std::string("SQLite format 3\0", 16));
    // The year 2019 comes from the edition; the 2 of "2e édition" is not mistaken for it.
    EXPECT_EQ(requete("SELECT annee, licence, redistribuable FROM documents;"), "2019|Usage personnel|non\n");
    EXPECT_EQ(requete("SELECT count(*), min(page), max(page) FROM passages;"), "70|1|70\n");
    EXPECT_EQ(requete("SELECT count(*) FROM passages_fts WHERE passages_fts MATCH 'mot25';"), "1\n");
    // A second server, started apart from the import, gives the reference vectors. The import's
    // requests were read above, before this server could add its own.
    auto verification = assistant::lancer_llama_server(faux.modele, test::port_libre(), assistant::ModeServeur::Vecteurs,
                                                       {}, faux.journal("verification.log"));
    const auto attendus = assistant::vecteurs_textes(verification, {entrees[0], entrees[69]});
    auto connexion = ouvrir_index_personnel(donnees(), cle);
    // Pages 1 and 70 are the first and last inputs, and ORDER BY keeps them in the order of
    // attendus.
    auto vecteurs = connexion.preparer("SELECT vecteur FROM passages WHERE page IN (1, 70) ORDER BY page");
    for (const auto& attendu : attendus) {
        ASSERT_TRUE(vecteurs.pas());
        const auto blob = vecteurs.octets(0);
        // Vectors are stored as raw 4-byte floats. memcpy is used because the blob's bytes need
        // not be aligned for float.
        std::vector<float> lu(blob.size() / 4);
        std::memcpy(lu.data(), blob.data(), blob.size());
        EXPECT_EQ(lu, attendu);
    }
}

TEST_F(Import, DocumentsAddedInTurnShareOneServerThatStopsOnceIdle) {
    // Five idle seconds before a stop. The time is passed to arreter_si_repos as an argument, so
    // the test moves the clock forward without sleeping.
    ServeurImport partage(std::chrono::seconds(5));
    options.serveur_partage = &partage;
    const auto lancements = [&] {
        std::size_t n = 0;
        for (const auto& e : faux.enregistrements()) n += e.contains("argv");
        return n;
    };
    importer(fiche("Premier", "a.txt"), mots(0, 300));
    importer(fiche("Second", "b.txt"), mots(300, 600));
    // A refused document gives the server back as well.
    EXPECT_EQ(echec(fiche("Vide", "c.txt"), ""), "Le document est vide.");
    EXPECT_EQ(lancements(), 1u);
    EXPECT_EQ(requete("SELECT count(*) FROM documents;"), "2\n");

    // Taken after the last import, so adding five seconds to it is enough to reach the idle limit,
    // while the instant itself is still too early.
    const auto maintenant = std::chrono::steady_clock::now();
    partage.arreter_si_repos(maintenant);
    EXPECT_TRUE(partage.en_marche());
    partage.arreter_si_repos(maintenant + std::chrono::seconds(5));
    EXPECT_FALSE(partage.en_marche());
    // The next document starts it again.
    importer(fiche("Troisieme", "d.txt"), mots(600, 900));
    EXPECT_EQ(lancements(), 2u);
    EXPECT_TRUE(partage.en_marche());
}

TEST_F(Import, RefusalsNameTheFaultAndLeaveNoDocument) {
    const std::string texte = mots(0, 40);
    // A name such as .pdf has no extension, and the dot in dossier.x belongs to the folder, so
    // both forms of that mistake get the format sentence.
    struct Cas {
        std::string nom, fiche, contenu, attendu;
        // Whether the server was started tells where the fault was found. A form that cannot be
        // read is refused before the start; a fault in the title, the format or the content is
        // reported after it.
        bool apres_demarrage;
    } cas[] = {
        {"sans langue", json{{"titre", "T"}, {"domaine", "d"}, {"nom_fichier", "a.txt"}}.dump(), texte,
         "fiche du document illisible: champ manquant : langue", false},
        {"clé en double", R"({"titre":"T","titre":"U","domaine":"d","langue":"fr","nom_fichier":"a.txt"})", texte,
         "fiche du document illisible", false},
        {"valeur non texte", R"({"titre":1,"domaine":"d","langue":"fr","nom_fichier":"a.txt"})", texte,
         "fiche du document illisible: le champ titre n'est pas un texte", false},
        {"titre vide", fiche("  ", "a.txt"), texte, "Le titre du document est obligatoire.", true},
        {"rapport", fiche("T", "rapport"), texte,
         "Format non pris en charge : seuls les fichiers PDF, TXT et MD peuvent être ajoutés.", true},
        {".pdf", fiche("T", "dossier.x/.pdf"), texte,
         "Format non pris en charge : seuls les fichiers PDF, TXT et MD peuvent être ajoutés.", true},
        {"vide", fiche("T", "a.txt"), "", "Le document est vide.", true},
        {"79 octets", fiche("T", "a.txt"), std::string(79, 'a'),
         "Aucun texte lisible dans ce document. S'il s'agit d'un PDF scanné, il faut d'abord le passer à la "
         "reconnaissance de caractères (OCR).",
         true},
    };
    for (const auto& c : cas) {
        // The fake's record grows from case to case, so it is removed first; otherwise a start by
        // an earlier case would count for this one.
        fs::remove(faux.dossier / "record.jsonl");
        const auto message = echec(c.fiche, c.contenu);
        // A prefix is compared because some of the expected sentences are given here without their
        // ending.
        EXPECT_TRUE(message.starts_with(c.attendu)) << c.nom << ": " << message;
        EXPECT_EQ(serveur_lance(), c.apres_demarrage) << c.nom;
        EXPECT_TRUE(lire_registre_personnel(donnees(), &cle).empty()) << c.nom;
        EXPECT_FALSE(fs::exists(donnees() / "import-personnel/perso-t.txt")) << c.nom;
    }
    EXPECT_EQ(requete("SELECT count(*) FROM documents;"), "0\n");
}

// The household is told which pack to install, not which file is missing.
TEST_F(Import, AMissingModelNamesThePackAfterTheStartEvent) {
    fs::remove(donnees() / "modeles/bge-m3-Q8_0.gguf");
    EXPECT_EQ(echec(fiche("T", "a.txt"), mots(0, 40)),
              "Pour ajouter un document, installez d'abord le pack « Modèles de l'assistant » depuis la page Packs : "
              "il apporte le modèle de recherche par le sens.");
    // The start event comes before the missing model is reported, so a listener that shows
    // progress must still expect an error after it.
    EXPECT_EQ(evenements, std::vector<std::string>{"demarrage 0/0"});
}

TEST_F(Import, ASecondImportOrADeletionDuringAnImportIsRefusedAtOnce) {
    std::unique_lock occupe(verrou);
    EXPECT_EQ(echec(fiche("T", "a.txt"), mots(0, 40)), "Un document est déjà en cours d'ajout.");
    EXPECT_EQ(test::message_erreur([&] { supprimer_document_utilisateur(donnees(), verrou, "perso-t", [] {}); }),
              "Attendre la fin de l'ajout en cours.");
    // The refusal comes before the start event, so the second import sends nothing to the progress
    // callback.
    EXPECT_TRUE(evenements.empty());
}

TEST_F(Import, AFailedReloadAfterTheRegistryIsWrittenStillAnswersTheSource) {
    std::vector<std::string> signales;
    // By the time the reload runs, the document is in the base and the registry. An error here
    // would read as a failed import and invite a second copy, so it goes to rechargement_echoue
    // and the source is returned.
    suivi.recharger_bibliotheque = [] { throw Erreur("assistant indisponible"); };
    suivi.rechargement_echoue = [&](const Erreur& e) { signales.push_back(e.what()); };
    const auto source = importer(fiche("Carnet", "carnet.txt"), mots(0, 40));
    EXPECT_EQ(source["id"], "perso-carnet");
    EXPECT_EQ(signales, std::vector<std::string>{"assistant indisponible"});
    EXPECT_EQ(lire_registre_personnel(donnees(), &cle).size(), 1u);
    // The next one is a new document, not a retry of the first.
    EXPECT_EQ(importer(fiche("Carnet", "carnet.txt"), mots(0, 40))["id"], "perso-carnet-2");
}

TEST_F(Import, AFailedRegistryWriteTakesTheDocumentOutAgain) {
    // A folder at the path of the registry's temporary file makes the write fail, and the x inside
    // keeps that folder from being removed as an empty one. The rows and the copy must then be
    // gone, and no reload asked for.
    fs::create_directories(donnees() / "import-personnel/registre.csv.provisoire/x");
    EXPECT_NE(echec(fiche("Carnet", "carnet.txt"), mots(0, 40)), test::sans_erreur);
    EXPECT_EQ(requete("SELECT count(*) FROM documents; SELECT count(*) FROM passages;"), "0\n0\n");
    EXPECT_FALSE(fs::exists(donnees() / "import-personnel/perso-carnet.txt"));
    EXPECT_EQ(rechargements, 0);
}

// A kill between the personal base's commit and the registry's write left
// the rows and the copy without their registry row: the retry is no second
// copy, and the removal takes such a document away.
TEST_F(Import, WhatAnImportCutShortLeftIsTakenAwayByTheRetryOrTheRemoval) {
    // Imports fully, then empties the registry, which leaves the same state as an import stopped
    // just before its last write.
    const auto coupe = [&] {
        importer(fiche("Carnet", "carnet.txt"), mots(0, 40));
        ecrire_registre_personnel(donnees(), {}, &cle);  // as before the registry's rename
    };
    coupe();
    // The rows left behind are replaced under the same identifier. Had the registry still listed
    // the document, the new one would have become perso-carnet-2.
    EXPECT_EQ(importer(fiche("Carnet", "carnet.txt"), mots(0, 40)).champs[0], "perso-carnet");
    EXPECT_EQ(requete("SELECT group_concat(id) FROM documents;"), "perso-carnet\n");

    coupe();
    supprimer_document_utilisateur(donnees(), verrou, "perso-carnet", [] {});
    EXPECT_EQ(requete("SELECT count(*) FROM documents; SELECT count(*) FROM passages;"), "0\n0\n");
    EXPECT_FALSE(fs::exists(donnees() / "import-personnel/perso-carnet.txt"));
    EXPECT_TRUE(lire_registre_personnel(donnees(), &cle).empty());
}

// The copy and the registry read back, with tools of others, to the
// original bytes and to 13 columns; the removal then takes everything away.
TEST_F(Import, CopyAndRegistryDecryptOutsideAndTheDeletionRemovesAll) {
    test::exiger_python_cryptography();
    // Réserve at the start and zythum at the end are the words searched for in the raw pages
    // further down.
    const std::string texte = "Réserve d'eau " + mots(0, 300) + " zythum";
    const auto source = importer(fiche("Eau", "eau.txt", "sans année"), texte);
    EXPECT_EQ(requete("SELECT annee IS NULL FROM documents;"), "1\n");
    // An encrypted file is 17 bytes of header, a 12-byte nonce (bytes 17 to 28), then the AES-GCM
    // ciphertext with its tag. The header is passed as associated data, so a change in it makes
    // the decryption fail. The file key is derived from the folder's key with HKDF. The arguments
    // are that key in hexadecimal, the copy, the registry and the output for the clear copy.
    const auto script = faux.dossier.ecrire("lire.py", R"(import csv, io, sys
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
cle = AESGCM(HKDF(hashes.SHA256(), 32, b"tarvik", b"tarvik-fichiers-v1").derive(bytes.fromhex(sys.argv[1])))
def clair(chemin):
    d = open(chemin, "rb").read()
    return cle.decrypt(d[17:29], d[29:], d[:17])
open(sys.argv[4], "wb").write(clair(sys.argv[2]))
lignes = list(csv.reader(io.StringIO(clair(sys.argv[3]).decode("utf-8"), newline="")))
print(len(lignes), len(lignes[0]), lignes[1][0], lignes[1][11])
)");
    std::string hex;
    for (auto o : cle.octets()) hex += "0123456789abcdef"[o >> 4], hex += "0123456789abcdef"[o & 15];
    const auto copie = donnees() / source["fichier"];
    const auto r = test::lancer(test::programme_python() + " " + test::guillemets(script.string()) + " " + hex +
                                " " + test::guillemets(copie.string()) + " " +
                                test::guillemets(chemin_registre_personnel(donnees()).string()) + " " +
                                test::guillemets((faux.dossier / "clair").string()) + " 2>&1");
    // Two lines, the column names and one document, of 13 columns; column 0 is the identifier and
    // 11 the path of the copy.
    EXPECT_EQ(r.texte, "2 13 perso-eau import-personnel/perso-eau.txt\n");
    EXPECT_EQ(test::lire_texte(faux.dossier / "clair"), texte);

    // Decrypted pages, free ones included: the words are there, then gone.
    const std::string pages = "SELECT count(*) FROM sqlite_dbpage WHERE instr(data, 'zythum') OR instr(data, 'Réserve');";
    EXPECT_NE(requete(pages), "0\n");
    supprimer_document_utilisateur(donnees(), verrou, "perso-eau", [] {});
    // An ordinary DELETE may free pages and leave their bytes in the file. Zero here means that
    // the removal also overwrote or dropped them.
    EXPECT_EQ(requete(pages), "0\n");
    EXPECT_FALSE(fs::exists(copie));
    EXPECT_EQ(requete("SELECT count(*) FROM passages; SELECT count(*) FROM passages_fts WHERE passages_fts MATCH 'mot7';"),
              "0\n0\n");
    EXPECT_EQ(test::message_erreur([&] { supprimer_document_utilisateur(donnees(), verrou, "perso-eau", [] {}); }),
              "perso-eau n'est pas un document ajouté par l'utilisateur.");
}

// A PDF that ghostscript wrote from PostScript.
std::string pdf_de(const test::DossierTemporaire& d, const std::string& nom, const std::string& postscript) {
    // The caller's PostScript must end its pages with showpage itself; this adds just the header
    // and the font.
    const auto ps = d.ecrire(nom + ".ps", "%!PS\n/Helvetica findfont 8 scalefont setfont\n" + postscript);
    const auto pdf = d / (nom + ".pdf");
    const auto r = test::lancer("/usr/bin/ps2pdf " + test::guillemets(ps.string()) + " " +
                                test::guillemets(pdf.string()) + " 2>&1");
    EXPECT_EQ(r.code, 0) << "ghostscript missing (run scripts/installer): " << r.texte;
    return test::lire_texte(pdf);
}

TEST_F(Import, RealFilesGiveTheirPagesTheirTextOrTheOcrSentence) {
    std::string pages;
    // Words 0-19, 20-39 and 40-59 go on pages 1, 2 and 3, so page 2 must read back as mots(20,
    // 40).
    for (int p = 0; p < 3; ++p) pages += "72 700 moveto (" + mots(p * 20, p * 20 + 20) + ") show showpage\n";
    const auto source = importer(fiche("Trois pages", "Guide.PDF"), pdf_de(faux.dossier, "trois", pages));
    EXPECT_EQ(source["fichier"], "import-personnel/perso-trois-pages.pdf");
    EXPECT_EQ(requete("SELECT page FROM passages ORDER BY id;"), "1\n2\n3\n");
    EXPECT_EQ(requete("SELECT texte FROM passages WHERE page = 2;"), mots(20, 40) + "\n");

    // A page with a drawn line and no text, much like a scan: the extractor finds nothing to give,
    // which leads to the OCR sentence.
    const auto image = pdf_de(faux.dossier, "image", "newpath 100 100 moveto 300 300 lineto 8 setlinewidth stroke showpage\n");
    EXPECT_TRUE(echec(fiche("Scan", "scan.pdf"), image).starts_with("Aucun texte lisible dans ce document."));
    EXPECT_FALSE(fs::exists(donnees() / "import-personnel/perso-scan.pdf"));
    EXPECT_EQ(lire_registre_personnel(donnees(), &cle).size(), 1u);

    // Texts in the encodings iconv writes.
    const std::string clair = "Été : réserve d'eau potable " + mots(0, 20);
    faux.dossier.ecrire("clair.txt", clair);
    for (const char* encodage : {"WINDOWS-1252", "UTF-16"}) {
        const auto sortie = faux.dossier / (std::string(encodage) + ".txt");
        ASSERT_EQ(test::lancer("iconv -f UTF-8 -t " + std::string(encodage) + " " +
                               test::guillemets((faux.dossier / "clair.txt").string()) + " > " +
                               test::guillemets(sortie.string()))
                      .code,
                  0);
        // The encoding's name serves as title, so the two imports get different identifiers and
        // the query finds the text of this one alone.
        const auto id = importer(fiche(encodage, "texte.txt"), test::lire_texte(sortie))["id"];
        EXPECT_EQ(requete("SELECT texte FROM passages WHERE document_id = '" + id + "';"), clair + "\n") << encodage;
    }
}

// The same import through the real llama-server and a tiny embeddings
// model: what we store is what curl gets from that server for the same
// inputs. Skips, saying why, when the build is absent (fails in CI).
TEST_F(Import, TheRealServersVectorsAreStoredAsCurlReadsThem) {
    const fs::path programme = test::dossier_llama() / "bin/llama-server";
    if (!fs::exists(programme)) {
        if (std::getenv("CI")) FAIL() << "no llama-server build (run scripts/llama-server)";
        GTEST_SKIP() << "no llama-server build at " << programme << " (run scripts/llama-server)";
    }
    const auto modeles = faux.dossier / "modeles-essai";
    const auto ecrit = test::sortie_commande(test::programme_python() + " " +
                                             test::guillemets(tarvik::test::dossier_scripts() + "/modeles-llama-essai") + " " +
                                             test::guillemets((test::dossier_llama() / "source").string()) + " " +
                                             test::guillemets(modeles.string()) + " 2>&1");
    ASSERT_TRUE(fs::exists(modeles / "vecteurs.gguf")) << ecrit;
    // Takes the place of the four-byte file the fixture wrote, which a real server could not load.
    fs::copy_file(modeles / "vecteurs.gguf", donnees() / "modeles/bge-m3-Q8_0.gguf",
                  fs::copy_options::overwrite_existing);
    test::VariableTemporaire reel("PELMUN_LLAMA_SERVER", programme.string());

    importer(fiche("Eau potable", "eau.txt"), "Réserve d'eau " + mots(0, 400));
    auto connexion = ouvrir_index_personnel(donnees(), cle);
    auto lus = connexion.preparer("SELECT texte, vecteur FROM passages ORDER BY id");
    std::vector<std::string> entrees;
    std::vector<std::vector<float>> stockes;
    while (lus.pas()) {
        // Rebuilds the text the import sent: the title, a dash, the passage. Passages of about
        // 1200 bytes stay under the 2,000-character cut, so nothing is missing from it.
        entrees.push_back("Eau potable \u2014 " + lus.texte(0));
        const auto blob = lus.octets(1);
        stockes.emplace_back(blob.size() / 4);
        std::memcpy(stockes.back().data(), blob.data(), blob.size());
    }
    ASSERT_GE(entrees.size(), 2u);

    auto serveur = assistant::lancer_llama_server(donnees() / "modeles/bge-m3-Q8_0.gguf", test::port_libre(),
                                                  assistant::ModeServeur::Vecteurs, {}, faux.journal("curl.log"));
    // Sent from a file so that the quotes and accents of the texts do not pass through the shell.
    const auto corps = faux.dossier.ecrire("corps.json", json{{"input", entrees}}.dump());
    const auto reponse = json::parse(test::sortie_commande(
        "curl -sS --noproxy '*' -H 'Authorization: Bearer " + serveur.cle() +
        "' -H 'Content-Type: application/json' --data-binary @" + test::guillemets(corps.string()) + " " +
        serveur.url() + "/v1/embeddings"));
    ASSERT_EQ(reponse["data"].size(), entrees.size()) << reponse.dump();
    for (const auto& item : reponse["data"]) {
        // An item names the input it belongs to, so the comparison does not rely on the order of
        // the answer.
        const auto i = item["index"].get<std::size_t>();
        const auto attendu = item["embedding"].get<std::vector<float>>();
        ASSERT_EQ(attendu.size(), stockes[i].size());
        double ps = 0, na = 0, nb = 0;
        for (std::size_t k = 0; k < attendu.size(); ++k) {
            ps += double(attendu[k]) * stockes[i][k];
            na += double(attendu[k]) * attendu[k];
            nb += double(stockes[i][k]) * stockes[i][k];
        }
        // Cosine similarity, the dot product over the product of the lengths, where 1 means the
        // same direction. The threshold leaves room for rounding between two runs that may batch
        // the texts differently.
        EXPECT_GE(ps / std::sqrt(na * nb), 0.9999) << i;
    }
}

// The small multilingual embeddings model takes 512 tokens a text, fewer
// than a 2,000-character passage of French makes: the text is cut to what
// the server takes, not refused by it.
TEST(ImportModeleReel, UnLongPassageEstCoupeAuContexteDuModeleDEmbeddings) {
    SAUTER_SANS_MODELES_REELS();
    test::DossierTemporaire dossier;
    test::VariableTemporaire programme("PELMUN_LLAMA_SERVER", (test::dossier_llama() / "bin/llama-server").string());
    Cle32 cle;
    cle.data()[0] = 42;
    chiffrement::enregistrer_dossier_protege(dossier.chemin(), &cle);
    fs::create_directories(dossier.chemin() / "modeles");
    // The import looks for its model under this name, so the real one is linked there.
    fs::create_symlink(test::modele_vecteurs_reel(), dossier.chemin() / "modeles/bge-m3-Q8_0.gguf");
    std::string md;
    // The text grows to at least 2100, 4200 and 6300 bytes, one step per section. A passage of
    // 1200 bytes is about 400 codes, so some 800 tokens, well past 512.
    for (int n = 1; n <= 3; ++n) {
        md += "## " + std::to_string(n) + ". Partie\n";
        // Codes of a letter and a digit: about two tokens for three characters.
        for (int k = 0; md.size() < static_cast<std::size_t>(n) * 2100; ++k)
            md += std::string(1, static_cast<char>('a' + k % 26)) + std::to_string(k % 10) + " ";
        md += "\n";
    }
    std::mutex verrou;
    OptionsImport options;
    options.port = test::port_libre();
    const auto source = importer_document_personnel(dossier.chemin(), verrou, fiche("Réserves", "reserves.md"),
                                                    octets(md), {}, options);
    EXPECT_EQ(source["titre"], "Réserves");
    // 384 floats of 4 bytes are 1536. The smallest and largest lengths agree, so no stored vector
    // is shorter than the others; the leading 1 says that the comparison with 3 holds.
    const std::string n = test::requete_shell(chemin_index_personnel(dossier.chemin()),
                                              "SELECT count(*) >= 3, min(length(vecteur)), max(length(vecteur)) FROM passages;",
                                              chiffrement::cle_sqlcipher_hex(cle));
    EXPECT_EQ(n, "1|1536|1536\n") << "every passage with its vector of 384 floats";
}

}  // namespace
}  // namespace tarvik::bibliotheque
