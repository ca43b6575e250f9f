/*
 * Renders a sample inventory as a flat OpenDocument sheet and lets LibreOffice judge it. The PDF
 * made from it shows the page size, the page count and the printed text; the CSV made from it
 * shows which cells hold real values and which hold text. Both outputs come from the same page in
 * one temporary folder.
 */
#include "moteur/objets/inventaire_imprimable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::objets {
namespace {

using tarvik::test::DossierTemporaire;
using tarvik::test::guillemets;
using tarvik::test::lancer;

constexpr const char* soffice = "/usr/bin/soffice";

// The cells are picked to be easy to get wrong: a code with leading zeros, a decimal comma, ISO
// dates, and a note with <, > and & that would break the XML if left unescaped. The first row of
// each table holds its labels.
InventaireImprimable inventaire() {
    InventaireImprimable i;
    i.titre = "Inventaire pour l'assurance";
    i.entete = {{"Lieu", "Maison de Lyon"}, {"Date", "2026-12-18"}, {"Devise des prix", "EUR (€)"}, {"Valeur totale", "1 245,5"}};
    i.lignes = {{"Objet", "Marque et modèle", "Numéro de série", "Pièce", "Quantité", "Date d'achat", "État",
                 "Prix unitaire", "Valeur", "Acheté chez", "Garantie jusqu'au", "Photo", "Notes"},
                {"Extincteur", "Sicli 6 L", "0042", "Séjour", "2", "2026-11-18", "Neuf", "45,5", "91", "Quincaillerie",
                 "2028-11-18", "oui", "Vérifié <chaque> année & noté"}};
    i.titre_ecartes = "Objets laissés de côté (1)";
    i.ecartes = {{"Objet", "Pièce", "Pourquoi"}, {"Argent liquide", "Bureau", "Argent liquide : pas listé avec les objets"}};
    return i;
}

// A file that cannot be opened gives an empty string, so a missing output fails the searches
// below.
std::string lire(const std::filesystem::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Calc opens the page as it is (no import dialog) and prints it on one
// landscape A4 page, every column's label on it; read back as CSV, the
// numbers and dates are values, the codes with a leading zero text.
TEST(InventaireImprimable, CalcPrintsItOnOneLandscapePageWithEveryColumn) {
    ASSERT_TRUE(std::filesystem::exists(soffice)) << "LibreOffice missing: run scripts/installer";
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/pdftotext")) << "poppler-utils missing: run scripts/installer";
    DossierTemporaire d;
    // The name matters: the converter reuses its stem for inventaire.pdf and inventaire.csv.
    const auto page = d.ecrire("inventaire.fods", inventaire_imprimable_fods(inventaire()));
    const std::string profil = " -env:UserInstallation=file://" + (d / "profil").string() + " --headless";
    auto sortie = lancer(std::string(soffice) + profil + " --convert-to pdf --outdir " + guillemets((d / "pdf").string()) +
                         " " + guillemets(page.string()) + " >/dev/null 2>&1");
    ASSERT_EQ(sortie.code, 0);
    const auto pdf = (d / "pdf/inventaire.pdf").string();
    const auto info = lancer("/usr/bin/pdfinfo " + guillemets(pdf));
    // The line break after the 1 rules out 10 pages or more.
    EXPECT_NE(info.texte.find("Pages:           1\n"), std::string::npos) << info.texte;
    // Landscape A4 in points; the last decimals are left out because they depend on rounding.
    EXPECT_NE(info.texte.find("841.89 x 595.3"), std::string::npos) << info.texte;
    const auto texte = lancer("/usr/bin/pdftotext -layout " + guillemets(pdf) + " -").texte;
    for (const char* attendu : {"Inventaire pour l'assurance", "Maison de Lyon", "EUR (€)", "Numéro de série", "Notes",
                                "Vérifié <chaque> année & noté", "Objets laissés de côté (1)", "Argent liquide : pas listé"})
        EXPECT_NE(texte.find(attendu), std::string::npos) << attendu << "\n" << texte;

    sortie = lancer(std::string(soffice) + profil + " --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,1036' --outdir " +
                    guillemets((d / "csv").string()) + " " + guillemets(page.string()) + " >/dev/null 2>&1");
    ASSERT_EQ(sortie.code, 0);
    const auto csv = lire(d / "csv/inventaire.csv");
    // The sample's 2026-11-18 comes out as 18/11/2026, which happens only if the cell holds a date
    // and not its text. 0042 keeps its zeros because it is text.
    EXPECT_NE(csv.find("Extincteur;Sicli 6 L;0042;Séjour;2;18/11/2026;Neuf;45,5;91;"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Valeur totale;1 245,5"), std::string::npos) << csv;
}

}  // namespace
}  // namespace tarvik::objets
